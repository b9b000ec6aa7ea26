// A save against what happens around it: a signal in the middle of its
// write, another run of the program saving the same file, another program
// holding the file's lock.
#include "tests/config/run_program.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/param_name.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace e2e;

namespace {

constexpr std::size_t REC_AUDIBLE_ERROR = 60;
constexpr std::size_t REC_KEEP_FILESPEC = 62;
constexpr std::size_t REC_DISPLAY_FORMAT = 63;

// Waits until the program sits in its key wait having taken every key sent:
// what it shows then is final.  False when it ended instead.
bool settle(VtSession& run, const std::string& keys) {
    run.send(keys);
    return run.wait_idle();
}

bool ended_with(VtSession& run, int code) {
    int status = 0;
    return run.wait_exit(&status) && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}  // namespace

class Saving : public Program {
protected:
    // Disk Logging Method, item 3, from QUICK to STANDARD, then back to the
    // main menu: the keys of the run this was first seen in.
    void change_disk_logging() {
        open_items();
        press(repeat(DOWN, 2) + ENTER);
        expect_row(6, config_row(CONFIG_DISK_LOGGING, "STANDARD"));
        back_to_main_menu();
    }
    void open_items() {
        press("m");
        expect_text(menu_text("CONFIG", CONFIG_RETURN));
    }
    void back_to_main_menu() {
        press(ESC);
        expect_text(menu_text("MAIN", MAIN_SAVE));
    }
    void answer_save() {
        press("s");
        expect_text(menu_text("SAVE", SAVE_QUESTION));
        press(ENTER);
    }
    // A change saved while another program holds the file's lock (the file
    // as written first in *original): true once the save waits for it.
    bool save_while_locked(Bytes* original) {
        *original = write_default_target();
        start_at_main_menu();
        change_disk_logging();
        lock_target();
        answer_save();
        return wait_waiting_for_lock(session_.pid());
    }
    // Another run on the same file, at its main menu: it has read the file.
    void start_second_run(VtSession& run) const {
        ASSERT_TRUE(run.start(options()));
        ASSERT_TRUE(run.wait_for_text(menu_text("MAIN", MAIN_QUIT)));
        ASSERT_TRUE(run.wait_idle());
    }
    // From that run's items editor back to the main menu and Save, Yes.
    static void save_in(VtSession& run) {
        ASSERT_TRUE(settle(run, ESC));
        ASSERT_TRUE(settle(run, "s"));
        EXPECT_TRUE(run.screen_contains(menu_text("SAVE", SAVE_QUESTION)));
        run.send(ENTER);
        EXPECT_TRUE(ended_with(run, 0));
    }
    static Bytes with_disk_logging(Bytes image) {
        image[RECORD_AT + REC_DISK_LOGGING] = 0x01;
        return image;
    }

    // A run with the signal shim loaded.
    VtOptions signalled_in(const std::string& call, bool failing) const {
        VtOptions o = options();
        o.environment["LD_PRELOAD"] = SIGNAL_IN_WRITE;
        o.environment["QVTEST_SIGNAL_IN"] = call;
        if (failing) o.environment["QVTEST_FAIL"] = "1";
        // The sanitizer build's runtime checks that it is the first library
        // loaded; the shim only wraps two calls of the C library.
        const char* asan = std::getenv("ASAN_OPTIONS");
        o.environment["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        return o;
    }

    // Whether this program is waiting for a lock of QVANE.COM, as the
    // kernel lists waiters: "N: -> FLOCK ADVISORY WRITE pid dev:dev:inode ...".
    bool waiting_for_lock(pid_t pid) const {
        struct stat st {};
        if (::stat(target().c_str(), &st) != 0) return false;
        const std::string inode = ":" + std::to_string(st.st_ino);
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            std::istringstream fields(line);
            std::string number, arrow, kind, advisory, mode, who, where;
            fields >> number >> arrow >> kind >> advisory >> mode >> who >> where;
            if (arrow == "->" && kind == "FLOCK" && who == std::to_string(pid) && where.ends_with(inode)) return true;
        }
        return false;
    }
    // Waits for the fact; the deadline only bounds a failure.
    bool wait_waiting_for_lock(pid_t pid) const {
        const int64_t end = vt_now_ns() + 10'000'000'000;
        while (vt_now_ns() < end) {
            if (waiting_for_lock(pid)) return true;
            ::poll(nullptr, 0, 1);
        }
        return false;
    }
    // Another program's exclusive lock of QVANE.COM, until unlock(): a
    // process of its own, since a descriptor of this one would be inherited
    // by the program's shell, which would hold the lock on after unlock().
    void lock_target() {
        int ready[2], release[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
        holder_ = ::fork();
        ASSERT_GE(holder_, 0);
        if (holder_ == 0) {
            int fd = ::open(target().c_str(), O_RDONLY);
            char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'L' : 'x';
            if (::write(ready[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) != 1) ::_exit(1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(byte, 'L') << "the lock was not taken";
    }
    void unlock() {
        if (holder_ <= 0) return;
        char byte = 'u';
        EXPECT_EQ(::write(release_, &byte, 1), 1);
        ::close(release_);
        ::waitpid(holder_, nullptr, 0);
        holder_ = -1;
    }
    void TearDown() override { unlock(); }

private:
    pid_t holder_ = -1;
    int release_ = -1;
};

// --- a signal in the middle of the write ---------------------------------

struct SignalCase {
    const char* what;
    const char* call;  // the call the signal comes in
    bool failing;      // the call then fails
    int code;
};

const SignalCase signal_cases[] = {
    {"in the write", "write", false, 0},
    {"in the flush", "fsync", false, 0},
    {"in a write that fails", "write", true, 2},
    {"in a flush that fails", "fsync", true, 2},
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.what; }

class SignalInTheSave : public Saving, public ::testing::WithParamInterface<SignalCase> {};

// Catches a termination that comes once the write has begun ending the
// program by the signal: a batch file would believe nothing was written
// when the record is there.  The save's own outcome must be the status, 0
// or 2, with the terminal given back.
TEST_P(SignalInTheSave, ScreensEndWithTheSavesCode) {
    const SignalCase& c = GetParam();
    const Bytes original = write_default_target();
    start_at_main_menu(signalled_in(c.call, c.failing));
    change_disk_logging();
    answer_save();
    if (c.code == 0) {
        expect_clean_end(with_disk_logging(original));
        return;
    }
    EXPECT_EQ(exit_code(), c.code);
    EXPECT_TRUE(session_.screen_contains(menu_text("WRITEERR", WRITEERR_MESSAGE)));
    expect_modes_back();
    // A write that failed wrote nothing; a flush that failed came after it.
    EXPECT_EQ(read_target(), std::string(c.call) == "write" ? original : with_disk_logging(original));
}

// Catches the same end by the signal in option mode, which has no terminal
// to give back and so no handler of its own.
TEST_P(SignalInTheSave, OptionModeEndsWithTheSavesCode) {
    const SignalCase& c = GetParam();
    const Bytes original = write_default_target();
    Bytes stored = original;
    const std::string path = "D:\\NEW";
    std::fill(stored.begin() + RECORD_AT + REC_PATH, stored.begin() + RECORD_AT + REC_PATH + 51, 0);
    std::copy(path.begin(), path.end(), stored.begin() + RECORD_AT + REC_PATH);
    VtOptions o = signalled_in(c.call, c.failing);
    o.arguments = {"/H" + path};
    start(o);
    EXPECT_EQ(exit_code(), c.code);
    EXPECT_EQ(read_target(), std::string(c.call) == "write" && c.failing ? original : stored);
}

INSTANTIATE_TEST_SUITE_P(Calls, SignalInTheSave, ::testing::ValuesIn(signal_cases), NameByWhat());

// --- two runs on one file ---------------------------------------------------

// Catches a save that undoes another run's: A and B read the file, A
// changes the audible error indicator and saves, then B changes Keep
// Filespec and saves; the file must hold both changes.
TEST_F(Saving, TwoRunsKeepBothChanges) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    VtSession b;
    start_second_run(b);

    open_items();
    press(repeat(DOWN, 5) + ENTER);  // item 6
    expect_row(9, config_row(CONFIG_AUDIBLE_ERROR, "OFF"));
    back_to_main_menu();
    answer_save();
    EXPECT_EQ(exit_code(), 0);

    ASSERT_TRUE(settle(b, "m"));
    ASSERT_TRUE(settle(b, repeat(DOWN, 7) + ENTER));  // item 8
    EXPECT_EQ(b.row_text(10), config_row(CONFIG_KEEP_FILESPEC, "YES"));
    save_in(b);

    Bytes both = original;
    both[RECORD_AT + REC_AUDIBLE_ERROR] = 0x00;
    both[RECORD_AT + REC_KEEP_FILESPEC] = 0xFF;
    EXPECT_EQ(read_target(), both);
}

// Catches the earlier save winning a setting both runs changed, or the
// later one undoing the earlier one's other change: A sets the print form
// length to 100 and the disk logging method, B then sets the form length to
// 200.
TEST_F(Saving, TheLaterSaveWinsASettingBothChanged) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    VtSession b;
    start_second_run(b);

    open_items();
    press(repeat(DOWN, 2) + ENTER);  // item 3
    expect_row(6, config_row(CONFIG_DISK_LOGGING, "STANDARD"));
    press(repeat(DOWN, 13) + ENTER);  // item 16
    expect_text(menu_text("FORMSIZE", FORMSIZE_PROMPT));
    press(repeat(BACKSPACE, 2) + "100" + ENTER);
    expect_row(19, config_row(CONFIG_FORM_LENGTH, "100"));
    back_to_main_menu();
    answer_save();
    EXPECT_EQ(exit_code(), 0);

    ASSERT_TRUE(settle(b, "m"));
    ASSERT_TRUE(settle(b, repeat(DOWN, 15) + ENTER));  // item 16
    ASSERT_TRUE(settle(b, repeat(BACKSPACE, 2) + "200" + ENTER));
    EXPECT_EQ(b.row_text(18), config_row(CONFIG_FORM_LENGTH, "200"));
    save_in(b);

    Bytes expected = with_disk_logging(original);
    expected[RECORD_AT + REC_FORM_LENGTH] = 200;
    expected[RECORD_AT + REC_FORM_LENGTH + 1] = 0;
    EXPECT_EQ(read_target(), expected);
}

// Catches a script's --set and a person's screens undoing each other: the
// person has read the file, a script sets the sort order and the file
// display format, then the person changes Keep Filespec and the display
// format too, and saves.  The file must hold the script's sort order, the
// person's Keep Filespec and the person's display format (the later save
// wins the setting both changed); a script run after keeps all of them.
TEST_F(Saving, ScriptAndScreensKeepEachOthersChanges) {
    const Bytes original = write_default_target();
    start_at_main_menu();

    qvtest::RunResult script = qvtest::run_program(
        QVCONFIG, {"--set", "sort_order=DESCENDING", "--set", "display_format=ONE COLUMN"}, target().parent_path());
    ASSERT_EQ(script.exit_code, 0) << script.err;

    open_items();
    press(repeat(DOWN, 8) + ENTER);  // item 9, read as THREE COLUMNS
    expect_row(12, config_row(CONFIG_DISPLAY_FORMAT, "TWO COLUMNS"));
    press(std::string(UP) + ENTER);  // item 8
    expect_row(11, config_row(CONFIG_KEEP_FILESPEC, "YES"));
    back_to_main_menu();
    answer_save();
    EXPECT_EQ(exit_code(), 0);

    Bytes expected = original;
    expected[RECORD_AT + REC_SORT_ORDER] = 0x00;
    expected[RECORD_AT + REC_KEEP_FILESPEC] = 0xFF;
    expected[RECORD_AT + REC_DISPLAY_FORMAT] = 1;
    EXPECT_EQ(read_target(), expected);

    script = qvtest::run_program(QVCONFIG, {"--set", "form_length=66"}, target().parent_path());
    ASSERT_EQ(script.exit_code, 0) << script.err;
    expected[RECORD_AT + REC_FORM_LENGTH] = 66;
    EXPECT_EQ(read_target(), expected);
}

// --- another program's lock --------------------------------------------------

// Catches a save that writes while another program holds the file's lock
// (it could come between that program's read and its write): the save
// waits, writes nothing meanwhile, and writes once the lock is let go.
TEST_F(Saving, ScreensSaveWaitsForTheLock) {
    Bytes original;
    ASSERT_TRUE(save_while_locked(&original));
    EXPECT_EQ(read_target(), original);
    unlock();
    expect_clean_end(with_disk_logging(original));
}

// Catches signals held while the save only waits for the lock: nothing is
// written yet, so a termination must still end the program by the signal,
// the terminal given back and the file untouched.
TEST_F(Saving, SignalWhileWaitingForTheLockEndsTheProgram) {
    Bytes original;
    ASSERT_TRUE(save_while_locked(&original));
    expect_ended_by(SIGTERM);
    EXPECT_EQ(read_target(), original);
}

// Catches a save that waits for another program's lock deaf to Ctrl-C (the
// screens read no keys meanwhile): a person could not end it.  Ctrl-C ends
// it at once, as an interrupt, the terminal given back, nothing written.
TEST_F(Saving, CtrlCWhileWaitingForTheLockEndsTheProgram) {
    Bytes original;
    ASSERT_TRUE(save_while_locked(&original));
    press("\x03");
    int status = 0;
    ASSERT_TRUE(session_.wait_exit(&status)) << "Ctrl-C did not end the wait";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << std::hex << status;
    expect_modes_back();
    EXPECT_EQ(read_target(), original);
}

// Catches option mode reading or writing past another program's lock: it
// waits, then stores the path.
TEST_F(Saving, OptionModeWaitsForTheLock) {
    const Bytes original = write_default_target();
    lock_target();
    VtOptions o = options();
    o.arguments = {"/HX:"};
    start(o);
    ASSERT_TRUE(wait_waiting_for_lock(session_.pid()));
    EXPECT_EQ(read_target(), original);
    unlock();
    EXPECT_EQ(exit_code(), 0);
    Bytes stored = original;
    std::fill(stored.begin() + RECORD_AT + REC_PATH, stored.begin() + RECORD_AT + REC_PATH + 51, 0);
    stored[RECORD_AT + REC_PATH] = 'X';
    stored[RECORD_AT + REC_PATH + 1] = ':';
    EXPECT_EQ(read_target(), stored);
}
