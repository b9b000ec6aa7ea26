// The record's file operations against real files in a scratch folder, and
// against a file service that fails one chosen step.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "config/record.h"
#include "platform/process.h"
#include "tests/config/faulty_files.h"
#include "tests/config/test_files.h"
#include "tests/support/param_name.h"

using namespace qvtest;

namespace {

// Notes the hold a save asks for, in the log given, instead of blocking the
// test program's signals.
class NotingProcess final : public Process {
public:
    std::vector<std::string>* log = nullptr;
    bool held = false;
    void write_stdout(const char*, std::size_t) override {}
    void write_stderr(const char*, std::size_t) override {}
    [[noreturn]] void exit(int) override { std::abort(); }
    void hold_ending_signals() override {
        held = true;
        if (log != nullptr) log->push_back("hold");
    }
};

bool sigterm_blocked() {
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, SIGTERM) == 1;
}

class RecordFileTest : public ::testing::Test {
protected:
    TempDir dir;
    InDir in{dir.path()};
    std::filesystem::path target = dir.file("QVANE.COM");
    NotingProcess proc;

    void SetUp() override { process_install(&proc); }
    void TearDown() override {
        files_install(nullptr);
        process_install(nullptr);
        EXPECT_FALSE(sigterm_blocked()) << "a test left the ending signals held in the test program";
    }
};


// Catches a layout or default value that differs from what the file manager reads.
TEST(DefaultRecord, BytesAsTheFileManagerExpectsThem) {
    Bytes b = record_bytes(cfg_default_record);
    Bytes expected = {0xAD, 0xBE, 0x02, 0x01, 'C', ':', '\\', 'Q', 'V', 'A', 'N', 'E', 0x00};
    expected.insert(expected.end(), 42, 0x20);
    Bytes settings = {0x50, 0x46, 0x00, 0x20, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x2E, 0x00,
                      0x00, 0x00, 0xFF, 0x04, 0x00, 0x37, 0x00, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), settings.begin(), settings.end());
    Bytes attrs = {0x0F, 0x07, 0x70, 0x8F, 0x0F, 0x07, 0x70, 0x8F,
                   0x0E, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E};
    expected.insert(expected.end(), attrs.begin(), attrs.end());
    ASSERT_EQ(expected.size(), 92u);
    EXPECT_EQ(b, expected);
}

struct ContentCase {
    const char* what;
    Bytes file;
    uint16_t expected;
};

void PrintTo(const ContentCase& c, std::ostream* out) { *out << c.what; }

class ReadByContent : public RecordFileTest, public ::testing::WithParamInterface<ContentCase> {};

// Catches wrong result codes and the order of the magic and version tests.
TEST_P(ReadByContent, GivesItsResult) {
    const ContentCase& c = GetParam();
    write_file(target, c.file);
    ConfigRecord r{};
    EXPECT_EQ(cfg_read_record(&r), c.expected);
    if (c.expected == CFG_OK) {
        EXPECT_EQ(std::memcmp(&r, &cfg_default_record, sizeof r), 0);
    }
    EXPECT_EQ(read_file(target), c.file) << "reading changed the file";
}

const Bytes exactly_95 = target_image(cfg_default_record, 0);

INSTANTIATE_TEST_SUITE_P(
    Files, ReadByContent,
    ::testing::Values(
        ContentCase{"exactly 95 bytes", exactly_95, CFG_OK},
        ContentCase{"94 bytes with magic and version right", Bytes(exactly_95.begin(), exactly_95.end() - 1),
                    CFG_TRANSFER_FAILED},
        ContentCase{"empty file", {}, CFG_TRANSFER_FAILED},
        ContentCase{"wrong magic", target_image(with_version(0xBEAE, CFG_VERSION)), CFG_TRANSFER_FAILED},
        ContentCase{"wrong version 01 01", target_image(with_version(CFG_MAGIC, 0x0101)), CFG_WRONG_VERSION},
        ContentCase{"both wrong: magic tested first", target_image(with_version(0x1234, 0x0101)),
                    CFG_TRANSFER_FAILED},
        ContentCase{"long file", target_image(cfg_default_record, 60000), CFG_OK}),
    NameByWhat());

// Catches opening things that are not files: a FIFO would hang the program,
// a device or directory would be read or written as if it were the record.
TEST_F(RecordFileTest, OnlyRegularFilesOpen) {
    ConfigRecord r = cfg_default_record;

    EXPECT_EQ(cfg_read_record(&r), CFG_CANNOT_OPEN) << "absent";
    EXPECT_EQ(cfg_write_record(&r), CFG_CANNOT_OPEN) << "absent; and it must not be created";
    EXPECT_FALSE(std::filesystem::exists(target));

    std::filesystem::create_directory(target);
    EXPECT_EQ(cfg_read_record(&r), CFG_CANNOT_OPEN) << "directory";
    EXPECT_EQ(cfg_write_record(&r), CFG_CANNOT_OPEN) << "directory";
    std::filesystem::remove(target);

    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    EXPECT_EQ(cfg_read_record(&r), CFG_CANNOT_OPEN) << "FIFO with no writer";
    EXPECT_EQ(cfg_write_record(&r), CFG_CANNOT_OPEN) << "FIFO with no reader";
    std::filesystem::remove(target);

    std::filesystem::create_symlink("/dev/full", target);
    EXPECT_EQ(cfg_read_record(&r), CFG_CANNOT_OPEN) << "device";
    EXPECT_EQ(cfg_write_record(&r), CFG_CANNOT_OPEN) << "device";
    std::filesystem::remove(target);

    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, target.c_str(), sizeof addr.sun_path - 1);
    if (target.string().size() < sizeof addr.sun_path &&
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        EXPECT_EQ(cfg_read_record(&r), CFG_CANNOT_OPEN) << "socket";
        EXPECT_EQ(cfg_write_record(&r), CFG_CANNOT_OPEN) << "socket";
    }
    ::close(s);
}

// Catches a symlinked program file being replaced instead of written through.
TEST_F(RecordFileTest, SymlinkToRegularFileIsFollowed) {
    Bytes image = target_image(cfg_default_record);
    write_file(dir.file("real.com"), image);
    std::filesystem::create_symlink("real.com", target);
    ConfigRecord r = cfg_default_record;
    r.form_length = 66;
    EXPECT_EQ(cfg_write_record(&r), CFG_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(target));
    EXPECT_EQ(read_file(dir.file("real.com")), target_image(r));
}

// Catches writing a read-only file, which root could otherwise do.
TEST_F(RecordFileTest, ReadOnlyFileReadsButRefusesWriting) {
    Bytes image = target_image(cfg_default_record);
    write_file(target, image);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ConfigRecord r{};
    EXPECT_EQ(cfg_read_record(&r), CFG_OK);
    r.form_length = 12;
    EXPECT_EQ(cfg_write_record(&r), CFG_CANNOT_OPEN);
    EXPECT_EQ(read_file(target), image);
}

// Catches stray bytes: only bytes 3 to 94 change; length, mode and the rest stay.
TEST_F(RecordFileTest, WriteTouchesOnlyTheRecord) {
    Bytes image = target_image(cfg_default_record, 1000);
    write_file(target, image);
    ::chmod(target.c_str(), 0640);
    ConfigRecord r = cfg_default_record;
    std::memset(r.support_path, 0, sizeof r.support_path);
    std::strcpy(r.support_path, "D:\\TOOLS");
    r.sort_criteria = 3;
    r.colour_attributes[0] = 0x1E;
    ASSERT_EQ(cfg_write_record(&r), CFG_OK);
    Bytes after = read_file(target);
    Bytes expected = image;
    Bytes body = record_bytes(r);
    std::copy(body.begin(), body.end(), expected.begin() + 3);
    EXPECT_EQ(after, expected);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Catches a save into whatever the name means at save time: a file emptied,
// replaced by another file, swapped for a link to an unrelated one, or of
// another version must be refused (code 2) and left exactly as it is, with a
// reason naming the version the save looked for, not the one it found; and
// that reason still shown after a save or a read that succeeded.
TEST_F(RecordFileTest, WriteRefusesAFileThatNoLongerHoldsTheRecord) {
    const std::string refused = "QVANE.COM: no longer holds a record of version 0102h; not written";
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes unrelated(260);
    for (std::size_t i = 0; i < unrelated.size(); ++i) unrelated[i] = static_cast<unsigned char>(i * 7 + 1);
    Bytes short_one = target_image(cfg_default_record, 0);
    short_one.pop_back();  // 94 bytes: the record would reach past the end
    const Case cases[] = {
        {"emptied", {}},
        {"a few bytes", {1, 2, 3, 4, 5}},
        {"an unrelated file", unrelated},
        {"a newer version", target_image(with_version(CFG_MAGIC, 0x0103))},
        {"an older version", target_image(with_version(CFG_MAGIC, 0x0101))},
        {"one byte short", short_one},
    };
    for (const Case& c : cases) {
        write_file(target, c.file);
        ConfigRecord r = cfg_default_record;
        r.form_length = 66;
        EXPECT_EQ(cfg_write_record(&r), CFG_TRANSFER_FAILED) << c.what;
        EXPECT_EQ(cfg_file_fault(), refused) << c.what;
        EXPECT_EQ(read_file(target), c.file) << c.what;
    }

    // The record back in its place, right after a refusal.
    write_file(target, target_image(cfg_default_record));
    EXPECT_EQ(cfg_write_record(&cfg_default_record), CFG_OK);
    EXPECT_STREQ(cfg_file_fault(), "") << "after a save";
    ConfigRecord read_back{};
    EXPECT_EQ(cfg_read_record(&read_back), CFG_OK);
    EXPECT_STREQ(cfg_file_fault(), "") << "after a read";

    // The same refusal through a link put in the file's place.
    std::filesystem::remove(target);
    Bytes victim = {'k', 'e', 'e', 'p', ' ', 'm', 'e', ' ', 'a', 's', ' ', 'I', ' ', 'a', 'm', '.', '.', '.', '\n'};
    write_file(dir.file("victim.txt"), victim);
    std::filesystem::create_symlink("victim.txt", target);
    EXPECT_EQ(cfg_write_record(&cfg_default_record), CFG_TRANSFER_FAILED);
    EXPECT_EQ(cfg_file_fault(), refused) << "through a link";
    EXPECT_EQ(read_file(dir.file("victim.txt")), victim);
}

// Catches the check refusing what it must take: a file of exactly 95 bytes,
// and a copy of the program put in the file's place (a reinstall) that
// holds a record of the same version.
TEST_F(RecordFileTest, WriteTakesAnyFileHoldingARecordOfThisVersion) {
    ConfigRecord r = cfg_default_record;
    r.sort_order = 0;
    write_file(target, target_image(cfg_default_record, 0));
    EXPECT_EQ(cfg_write_record(&r), CFG_OK);
    EXPECT_EQ(read_file(target), target_image(r, 0));

    write_file(dir.file("copy.com"), target_image(cfg_default_record, 300));
    std::filesystem::rename(dir.file("copy.com"), target);
    EXPECT_EQ(cfg_write_record(&r), CFG_OK);
    EXPECT_EQ(read_file(target), target_image(r, 300));
}

struct InjectedCase {
    const char* what;
    FileStep step;
    uint16_t read_result;
    const char* read_fault;  // cfg_file_fault() after the read
    uint16_t write_result;
    const char* write_fault;  // and after the save that follows it
    bool held = false;        // the save had begun to write: signals held
};

void PrintTo(const InjectedCase& c, std::ostream* out) { *out << c.what; }

class InjectedFailure : public RecordFileTest, public ::testing::WithParamInterface<InjectedCase> {};

// Catches a failure reported as success, a handle left open, or a failing
// step left without a reason of its own, at any step.  This file service,
// like a fuzz target's, gives no words for its failures: the reason must then
// be neither blank nor "(null)".  A failed read followed by a good save also
// catches the read's reason still shown after the save.  Also catches the
// ending signals held by a save that never began to write (a signal could
// then no longer end a program that has written nothing), or not held by
// one that did, and a file changed by a save that failed before writing.
TEST_P(InjectedFailure, GivesItsCodes) {
    const InjectedCase& c = GetParam();
    const Bytes before = target_image(cfg_default_record);
    write_file(target, before);
    FaultyFiles faulty(c.step);
    files_install(&faulty);
    ConfigRecord r{};
    EXPECT_EQ(cfg_read_record(&r), c.read_result);
    EXPECT_STREQ(cfg_file_fault(), c.read_fault) << "after reading";
    EXPECT_FALSE(proc.held) << "a read holds nothing";
    ConfigRecord w = cfg_default_record;
    w.form_length = 66;
    EXPECT_EQ(cfg_write_changes(&w, &cfg_default_record), c.write_result);
    EXPECT_STREQ(cfg_file_fault(), c.write_fault) << "after writing";
    EXPECT_EQ(faulty.open_handles, 0);
    EXPECT_EQ(proc.held, c.held);
    if (!c.held) {
        EXPECT_EQ(read_file(target), before) << "a save that never wrote changed the file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InjectedFailure,
    ::testing::Values(
        InjectedCase{"none", FileStep::none, CFG_OK, "", CFG_OK, "", true},
        InjectedCase{"open for reading", FileStep::open_read, CFG_CANNOT_OPEN, "QVANE.COM: cannot open", CFG_OK, "",
                     true},
        InjectedCase{"open for writing", FileStep::open_write, CFG_OK, "", CFG_CANNOT_OPEN,
                     "QVANE.COM: cannot open for writing"},
        InjectedCase{"lock", FileStep::lock, CFG_TRANSFER_FAILED, "QVANE.COM: cannot lock the file",
                     CFG_TRANSFER_FAILED, "QVANE.COM: cannot lock the file"},
        InjectedCase{"lock for writing", FileStep::lock_write, CFG_OK, "", CFG_TRANSFER_FAILED,
                     "QVANE.COM: cannot lock the file"},
        InjectedCase{"size", FileStep::size, CFG_OK, "", CFG_TRANSFER_FAILED, "QVANE.COM: cannot tell its length"},
        InjectedCase{"seek", FileStep::seek, CFG_TRANSFER_FAILED, "QVANE.COM: cannot seek to the record",
                     CFG_TRANSFER_FAILED, "QVANE.COM: cannot seek to the record"},
        InjectedCase{"seek for writing", FileStep::seek_write, CFG_OK, "", CFG_TRANSFER_FAILED,
                     "QVANE.COM: cannot seek to the record"},
        // A save reads the record before it writes: a failed read writes nothing.
        InjectedCase{"read", FileStep::read, CFG_TRANSFER_FAILED, "QVANE.COM: cannot read the record",
                     CFG_TRANSFER_FAILED, "QVANE.COM: cannot read the record"},
        InjectedCase{"short read", FileStep::short_read, CFG_TRANSFER_FAILED, "QVANE.COM: shorter than 95 bytes",
                     CFG_TRANSFER_FAILED, "QVANE.COM: cannot read the record"},
        InjectedCase{"write", FileStep::write, CFG_OK, "", CFG_TRANSFER_FAILED, "QVANE.COM: cannot write the record",
                     true},
        InjectedCase{"short write", FileStep::short_write, CFG_OK, "", CFG_TRANSFER_FAILED,
                     "QVANE.COM: wrote only part of the record", true},
        InjectedCase{"flush", FileStep::sync, CFG_OK, "", CFG_TRANSFER_FAILED,
                     "QVANE.COM: cannot flush the record to the disk", true},
        // A failed close after reading loses nothing; after writing it may have.
        InjectedCase{"close", FileStep::close, CFG_OK, "", CFG_TRANSFER_FAILED,
                     "QVANE.COM: cannot close it after writing", true}),
    NameByWhat());


// Passes every call to the host's and logs it, with the lock another
// program's open of the file would meet at that moment: "ex" (it could take
// none), "sh" (a shared one only) or "-".
class LoggedFiles final : public FileService {
public:
    explicit LoggedFiles(std::vector<std::string>& log) : log_(log) {}

    int open_existing(const char* name, FileAccess access) override {
        log_.push_back(access == FileAccess::read_only ? "open" : "open for writing");
        return host_files().open_existing(name, access);
    }
    bool lock(int handle, FileLock kind) override {
        note(kind == FileLock::shared ? "lock shared" : "lock exclusive");
        return host_files().lock(handle, kind);
    }
    long size(int handle) override { return note("size"), host_files().size(handle); }
    bool seek(int handle, uint32_t offset) override { return note("seek"), host_files().seek(handle, offset); }
    long read(int handle, void* buffer, std::size_t length) override {
        return note("read"), host_files().read(handle, buffer, length);
    }
    long write(int handle, const void* buffer, std::size_t length) override {
        return note("write"), host_files().write(handle, buffer, length);
    }
    bool sync(int handle) override { return note("sync"), host_files().sync(handle); }
    bool close(int handle) override { return note("close"), host_files().close(handle); }

private:
    void note(const char* step) {
        std::string held = "-";
        int other = ::open(CFG_TARGET_FILE, O_RDONLY | O_CLOEXEC);
        if (other >= 0) {
            if (::flock(other, LOCK_SH | LOCK_NB) != 0) held = "ex";
            else if (::flock(other, LOCK_EX | LOCK_NB) != 0) held = "sh";
            ::close(other);
        }
        log_.push_back(std::string(step) + " " + held);
    }
    std::vector<std::string>& log_;
};


// Catches a read or a save not under its lock (another save could come
// between a save's check and its write, or a read see half a save), and
// ending signals held too early (a save waiting for another's lock, or one
// refused, could no longer be ended by a signal) or too late (a signal in
// the write would end the program before it could tell what it wrote).
TEST_F(RecordFileTest, LocksAndHoldComeInTheirOrder) {
    using Log = std::vector<std::string>;
    Log log;
    LoggedFiles logged(log);
    files_install(&logged);
    proc.log = &log;
    write_file(target, target_image(cfg_default_record));

    ConfigRecord r{};
    ASSERT_EQ(cfg_read_record(&r), CFG_OK);
    EXPECT_EQ(log, (Log{"open", "lock shared -", "seek sh", "read sh", "close sh"}));

    log.clear();
    r.sort_order = 0;
    ASSERT_EQ(cfg_write_changes(&r, &cfg_default_record), CFG_OK);
    EXPECT_EQ(log, (Log{"open for writing", "lock exclusive -", "size ex", "seek ex", "read ex", "hold", "seek ex",
                        "write ex", "sync ex", "close ex"}));

    log.clear();
    proc.held = false;
    write_file(target, target_image(with_version(CFG_MAGIC, 0x0103)));
    ASSERT_EQ(cfg_write_changes(&r, &cfg_default_record), CFG_TRANSFER_FAILED);
    EXPECT_EQ(log, (Log{"open for writing", "lock exclusive -", "size ex", "seek ex", "read ex", "close ex"}));
    EXPECT_FALSE(proc.held);
}


using Change = std::function<void(ConfigRecord&)>;

void set_path(ConfigRecord& r, const char* path) {
    std::memset(r.support_path, 0, sizeof r.support_path);
    std::strcpy(r.support_path, path);
}

struct MergeCase {
    const char* what;
    Change read;   // the record as this run read it: the defaults, changed so
    Change other;  // what another run saved since: the record read, changed so
    Change mine;   // this run's record: the record read, changed so
    Change saved;  // what the file must hold: the record read, changed so
};

ConfigRecord changed(const Change& change, ConfigRecord r = cfg_default_record) {
    if (change) change(r);
    return r;
}

void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.what; }

class SaveOntoAnotherSave : public RecordFileTest, public ::testing::WithParamInterface<MergeCase> {};


// Catches a save that undoes what another run saved since this one read
// the file, one that loses its own change to it, and settings merged in
// pieces: half of one path or number over half of another's.
TEST_P(SaveOntoAnotherSave, KeepsTheOtherRunsChanges) {
    const MergeCase& c = GetParam();
    const ConfigRecord read = changed(c.read);
    const ConfigRecord other = changed(c.other, read);
    const ConfigRecord mine = changed(c.mine, read);
    write_file(target, target_image(other, 500));
    EXPECT_EQ(cfg_write_changes(&mine, &read), CFG_OK) << cfg_file_fault();
    const ConfigRecord expected = changed(c.saved, read);
    EXPECT_EQ(read_file(target), target_image(expected, 500));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveOntoAnotherSave,
    ::testing::Values(
        MergeCase{"different settings: both kept", nullptr, [](ConfigRecord& r) { r.audible_error = 0x00; },
                  [](ConfigRecord& r) { r.keep_filespec = 0xFF; },
                  [](ConfigRecord& r) {
                      r.audible_error = 0x00;
                      r.keep_filespec = 0xFF;
                  }},
        MergeCase{"the same setting: the later save wins", nullptr, [](ConfigRecord& r) { r.form_length = 100; },
                  [](ConfigRecord& r) { r.form_length = 200; }, [](ConfigRecord& r) { r.form_length = 200; }},
        MergeCase{"nothing changed here: the other save stays whole", nullptr,
                  [](ConfigRecord& r) {
                      set_path(r, "D:\\ELSEWHERE");
                      r.colour_attributes[3] = 0x1F;
                      r.reserved[1] = 7;
                  },
                  nullptr,
                  [](ConfigRecord& r) {
                      set_path(r, "D:\\ELSEWHERE");
                      r.colour_attributes[3] = 0x1F;
                      r.reserved[1] = 7;
                  }},
        // The other run made "C:\QVANE" "C:\QVANE\OLD", this one "D:\QVANE":
        // byte by byte the file would hold "D:\QVANE\OLD", which nobody chose.
        MergeCase{"the path is written whole", nullptr, [](ConfigRecord& r) { std::memcpy(r.support_path + 8, "\\OLD", 5); },
                  [](ConfigRecord& r) { r.support_path[0] = 'D'; }, [](ConfigRecord& r) { r.support_path[0] = 'D'; }},
        // The entry field ends the path at every key: a character typed and
        // erased leaves a terminator where the default had a blank.  The
        // path is the same, so the other run's stays.
        MergeCase{"a path typed and erased is no change", nullptr,
                  [](ConfigRecord& r) { set_path(r, "D:\\ELSEWHERE"); },
                  [](ConfigRecord& r) { r.support_path[9] = 0; },
                  [](ConfigRecord& r) { set_path(r, "D:\\ELSEWHERE"); }},
        // With nobody else saving, the save writes its working record exactly,
        // the bytes after the terminator included.
        MergeCase{"a path typed and erased, alone, is saved as it stands", nullptr, nullptr,
                  [](ConfigRecord& r) { r.support_path[9] = 0; }, [](ConfigRecord& r) { r.support_path[9] = 0; }},
        // /H stores zeros after the terminator, the defaults have blanks: the
        // defaults restored over a path /H wrote keep the other run's path.
        MergeCase{"the defaults restored over the same path are no change",
                  [](ConfigRecord& r) { set_path(r, "C:\\QVANE"); },
                  [](ConfigRecord& r) { set_path(r, "D:\\ELSEWHERE"); },
                  [](ConfigRecord& r) { r = cfg_default_record; },
                  [](ConfigRecord& r) { set_path(r, "D:\\ELSEWHERE"); }},
        // 18000 is 4650h: the other run changed its low byte, this one its
        // high byte; byte by byte the file would hold 4751h, which nobody chose.
        MergeCase{"a number is written whole", nullptr, [](ConfigRecord& r) { r.file_limit = 0x4651; },
                  [](ConfigRecord& r) { r.file_limit = 0x4750; }, [](ConfigRecord& r) { r.file_limit = 0x4750; }},
        MergeCase{"each attribute byte on its own", nullptr,
                  [](ConfigRecord& r) {
                      r.colour_attributes[0] = 0x1E;
                      r.mono_attributes[2] = 0x07;
                  },
                  [](ConfigRecord& r) {
                      r.colour_attributes[1] = 0x13;
                      r.colour_attributes[5] = 0x13;
                  },
                  [](ConfigRecord& r) {
                      r.colour_attributes[0] = 0x1E;
                      r.mono_attributes[2] = 0x07;
                      r.colour_attributes[1] = 0x13;
                      r.colour_attributes[5] = 0x13;
                  }},
        // The defaults over a record of the user's own: every setting where
        // they differ from it is this run's; the rest keep the other save.
        MergeCase{"the defaults restored",
                  [](ConfigRecord& r) {
                      set_path(r, "E:\\KEEP");
                      r.sort_order = 0x00;
                      r.mono_attributes[0] = 0x70;
                  },
                  [](ConfigRecord& r) {
                      r.sort_order = 0xFF;
                      r.audible_error = 0x00;
                      r.form_length = 66;
                  },
                  [](ConfigRecord& r) { r = cfg_default_record; },
                  [](ConfigRecord& r) {
                      r = cfg_default_record;
                      r.audible_error = 0x00;
                      r.form_length = 66;
                  }}),
    NameByWhat());

// Catches a save of changes written into a file that now holds another
// version (the check must hold for the changes too, and leave the file as it
// is), and a caller that read nothing not writing its whole record.
TEST_F(RecordFileTest, ChangesAreCheckedAgainstTheRecordRead) {
    ConfigRecord read = cfg_default_record;
    read.form_length = 66;
    ConfigRecord other = read;
    other.version = 0x0103;
    other.audible_error = 0x00;
    const Bytes newer = target_image(other);
    write_file(target, newer);
    EXPECT_EQ(cfg_write_changes(&cfg_default_record, &read), CFG_TRANSFER_FAILED);
    EXPECT_EQ(read_file(target), newer);

    // Without a record read, every setting is the caller's.
    other.version = CFG_VERSION;
    write_file(target, target_image(other));
    EXPECT_EQ(cfg_write_record(&read), CFG_OK);
    EXPECT_EQ(read_file(target), target_image(read));
}

// Catches reading outside bytes 4 to 54 for a path without a terminator.
TEST(RecordPath, LengthNeverPassesTheField) {
    ConfigRecord r = cfg_default_record;
    EXPECT_EQ(cfg_path_length(&r), 8u);
    std::memset(r.support_path, 'A', sizeof r.support_path);
    EXPECT_EQ(cfg_path_length(&r), 51u);
    r.support_path[50] = 0;
    EXPECT_EQ(cfg_path_length(&r), 50u);
}

}  // namespace
