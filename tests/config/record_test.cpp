// The record's file operations against real files in a scratch folder, and
// against a file service that fails one chosen step.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "config/record.h"
#include "tests/config/faulty_files.h"
#include "tests/config/test_files.h"
#include "tests/support/param_name.h"

using namespace qvtest;

namespace {

class RecordFileTest : public ::testing::Test {
protected:
    TempDir dir;
    InDir in{dir.path()};
    std::filesystem::path target = dir.file("QVANE.COM");

    void TearDown() override { files_install(nullptr); }
};

}  // namespace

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
};

class InjectedFailure : public RecordFileTest, public ::testing::WithParamInterface<InjectedCase> {};

// Catches a failure reported as success, a handle left open, or a failing
// step left without a reason of its own, at any step.  This file service,
// like a fuzz target's, gives no words for its failures: the reason must then
// be neither blank nor "(null)".  A failed read followed by a good save also
// catches the read's reason still shown after the save.
TEST_P(InjectedFailure, GivesItsCodes) {
    const InjectedCase& c = GetParam();
    write_file(target, target_image(cfg_default_record));
    FaultyFiles faulty(c.step);
    files_install(&faulty);
    ConfigRecord r{};
    EXPECT_EQ(cfg_read_record(&r), c.read_result);
    EXPECT_STREQ(cfg_file_fault(), c.read_fault) << "after reading";
    ConfigRecord w = cfg_default_record;
    EXPECT_EQ(cfg_write_record(&w), c.write_result);
    EXPECT_STREQ(cfg_file_fault(), c.write_fault) << "after writing";
    EXPECT_EQ(faulty.open_handles, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InjectedFailure,
    ::testing::Values(
        InjectedCase{"none", FileStep::none, CFG_OK, "", CFG_OK, ""},
        InjectedCase{"open for reading", FileStep::open_read, CFG_CANNOT_OPEN, "QVANE.COM: cannot open", CFG_OK, ""},
        InjectedCase{"open for writing", FileStep::open_write, CFG_OK, "", CFG_CANNOT_OPEN,
                     "QVANE.COM: cannot open for writing"},
        InjectedCase{"size", FileStep::size, CFG_OK, "", CFG_TRANSFER_FAILED, "QVANE.COM: cannot tell its length"},
        InjectedCase{"seek", FileStep::seek, CFG_TRANSFER_FAILED, "QVANE.COM: cannot seek to the record",
                     CFG_TRANSFER_FAILED, "QVANE.COM: cannot seek to the record"},
        InjectedCase{"seek for writing", FileStep::seek_write, CFG_OK, "", CFG_TRANSFER_FAILED,
                     "QVANE.COM: cannot seek to the record"},
        // Writing reads the record's head first: a failed read writes nothing.
        InjectedCase{"read", FileStep::read, CFG_TRANSFER_FAILED, "QVANE.COM: cannot read the record",
                     CFG_TRANSFER_FAILED, "QVANE.COM: cannot read the record"},
        InjectedCase{"short read", FileStep::short_read, CFG_TRANSFER_FAILED, "QVANE.COM: shorter than 95 bytes",
                     CFG_TRANSFER_FAILED, "QVANE.COM: cannot read the record"},
        InjectedCase{"write", FileStep::write, CFG_OK, "", CFG_TRANSFER_FAILED, "QVANE.COM: cannot write the record"},
        InjectedCase{"short write", FileStep::short_write, CFG_OK, "", CFG_TRANSFER_FAILED,
                     "QVANE.COM: wrote only part of the record"},
        InjectedCase{"flush", FileStep::sync, CFG_OK, "", CFG_TRANSFER_FAILED,
                     "QVANE.COM: cannot flush the record to the disk"},
        // A failed close after reading loses nothing; after writing it may have.
        InjectedCase{"close", FileStep::close, CFG_OK, "", CFG_TRANSFER_FAILED,
                     "QVANE.COM: cannot close it after writing"}),
    NameByWhat());

// Catches reading outside bytes 4 to 54 for a path without a terminator.
TEST(RecordPath, LengthNeverPassesTheField) {
    ConfigRecord r = cfg_default_record;
    EXPECT_EQ(cfg_path_length(&r), 8u);
    std::memset(r.support_path, 'A', sizeof r.support_path);
    EXPECT_EQ(cfg_path_length(&r), 51u);
    r.support_path[50] = 0;
    EXPECT_EQ(cfg_path_length(&r), 50u);
}
