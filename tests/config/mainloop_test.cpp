// Interactive mode from start to end: the error boxes, the main menu's five
// choices, and when the user is asked before changes are thrown away.
#include "tests/config/damaged_files.h"
#include "tests/config/faulty_files.h"
#include "tests/config/menu_texts.h"
#include "tests/config/scenario.h"

using namespace qvtest;

namespace {

bool cursor_shown_at_row24_column1(HeadlessPlatform& m) {
    return (m.cursor_shape() & CURSOR_HIDDEN_BIT) == 0 && m.cursor_position(0) == 0x1700;
}

bool screen_is_blank(uint8_t* buffer, uint8_t attribute) {
    for (int i = 0; i < 4000; i += 2)
        if (buffer[i] != ' ' || buffer[i + 1] != attribute) return false;
    return true;
}

}  // namespace

class MainLoop : public Scenario {};

class DamagedAtStart : public Scenario, public ::testing::WithParamInterface<DamagedFile> {};

// Catches a wrong box or code for a file that cannot be read, a box that
// vanishes, or a key waited for before the end.
TEST_P(DamagedAtStart, ShowsItsBoxAndEnds) {
    const DamagedFile& c = GetParam();
    write_damaged(target, c.damage);
    const bool present = std::filesystem::exists(target);
    const Bytes before = present ? file() : Bytes{};
    EXPECT_EQ(run(), c.code);
    // The message box, rows 12 to 15, stays for the user to read.
    const std::string message = menu_text(c.box->menu, c.box->message), detail = menu_text(c.box->menu, c.box->detail);
    EXPECT_EQ(row(13).substr(4, message.size()), message);
    EXPECT_EQ(row(14).substr(4, detail.size()), detail);
    EXPECT_TRUE(cursor_shown_at_row24_column1(machine));
    EXPECT_EQ(machine.key_reads, 0u) << "no key is waited for";
    EXPECT_EQ(std::filesystem::exists(target), present) << "the file is never created";
    if (present) {
        EXPECT_EQ(file(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedAtStart, ::testing::ValuesIn(damaged_files), NameByWhat());

struct FailingStep {
    const char* what;
    FileStep step;
    bool at_save;       // the failure comes when saving (s, y), else at start
    int code;           // RAN_OUT_OF_KEYS: no failure, the main menu waits
    const ErrorBox* box;  // the box left on the screen, when there is one
};

void PrintTo(const FailingStep& c, std::ostream* out) { *out << c.what; }

class FailingFileStep : public Scenario, public ::testing::WithParamInterface<FailingStep> {};

// Catches a failed step taken for success or shown with the wrong box or
// code, a failed close after a good read taken for an error, a handle left
// open, or the file changed by a save that failed.
TEST_P(FailingFileStep, ShowsItsBoxAndCode) {
    const FailingStep& c = GetParam();
    const Bytes before = file();
    FaultyFiles faulty(c.step);
    files_install(&faulty);
    if (c.at_save) type({SAVE, YES});
    EXPECT_EQ(run(), c.code);
    if (c.box != nullptr) {
        const std::string message = menu_text(c.box->menu, c.box->message);
        EXPECT_EQ(row(13).substr(4, message.size()), message);
        EXPECT_TRUE(cursor_shown_at_row24_column1(machine));
    }
    EXPECT_EQ(faulty.open_handles, 0);
    files_install(nullptr);
    EXPECT_EQ(file(), before);
}

constexpr const ErrorBox* OPEN_ERROR = &OPENERR_BOX;
constexpr const ErrorBox* READ_ERROR = &READERR_BOX;
constexpr const ErrorBox* WRITE_ERROR = &WRITEERR_BOX;

INSTANTIATE_TEST_SUITE_P(
    Steps, FailingFileStep,
    ::testing::Values(FailingStep{"open at start", FileStep::open_read, false, 1, OPEN_ERROR},
                      FailingStep{"seek at start", FileStep::seek, false, 2, READ_ERROR},
                      FailingStep{"read at start", FileStep::read, false, 2, READ_ERROR},
                      FailingStep{"short read at start", FileStep::short_read, false, 2, READ_ERROR},
                      FailingStep{"close after a good read", FileStep::close, false, RAN_OUT_OF_KEYS, nullptr},
                      FailingStep{"lock at start", FileStep::lock, false, 2, READ_ERROR},
                      FailingStep{"open at save", FileStep::open_write, true, 1, OPEN_ERROR},
                      FailingStep{"lock at save", FileStep::lock_write, true, 2, WRITE_ERROR},
                      FailingStep{"seek at save", FileStep::seek_write, true, 2, WRITE_ERROR},
                      FailingStep{"write at save", FileStep::write, true, 2, WRITE_ERROR},
                      FailingStep{"short write at save", FileStep::short_write, true, 2, WRITE_ERROR},
                      FailingStep{"flush at save", FileStep::sync, true, 2, WRITE_ERROR},
                      FailingStep{"close at save", FileStep::close, true, 2, WRITE_ERROR}),
    NameByWhat());

// Catches a read-only program file being written, or the wrong code.
TEST_F(MainLoop, SaveOntoReadOnlyFileGivesOpenError) {
    Bytes before = file();
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    type({SAVE, YES});
    EXPECT_EQ(run(), 1);
    const std::string message = menu_text("OPENERR", OPENERR_MESSAGE);
    EXPECT_EQ(row(13).substr(4, message.size()), message);
    EXPECT_EQ(file(), before);
}

// Catches a question asked when nothing changed, or the file written on quit.
TEST_F(MainLoop, EscAtOnceEndsWithoutAQuestion) {
    Bytes before = file();
    type({KEY_ESC});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(screen_is_blank(screen(), 0x0E));
    EXPECT_TRUE(cursor_shown_at_row24_column1(machine));
    EXPECT_EQ(file(), before);
}

// Catches changes_made set by merely visiting the editor.
TEST_F(MainLoop, VisitingTheEditorChangesNothing) {
    type({MODIFY, KEY_ESC, QUIT});
    EXPECT_EQ(run(), 0);
}

// Catches changes_made cleared when a value comes back to where it was.
TEST_F(MainLoop, ChoosingAnItemTwiceStillAsksBeforeQuitting) {
    Bytes before = file();
    // Disk Logging Method is item 3: two steps down from item 1.  Without
    // the QUIT box the first Esc in the main menu would end the program.
    type({KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_ESC, KEY_ESC, NO, QUIT, YES});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(machine.keys_left(), 0u);
    EXPECT_EQ(file(), before);
}

// Catches the colour screen's steps not counting as a change when thrown away.
TEST_F(MainLoop, ColourStepThenEscStillAsks) {
    type({COLOURS, KEY_F1, KEY_ESC, QUIT});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    const std::string question = menu_text("QUIT", QUIT_QUESTION);
    EXPECT_EQ(row(20).substr(27, question.size()), question);
}

// Catches Restore asking when nothing changed, or its copy not marking a change.
TEST_F(MainLoop, RestoreAtOnceCopiesWithoutAsking) {
    ConfigRecord r = cfg_default_record;
    r.sort_order = 0x00;
    with_record(r);
    type({RESTORE, SAVE, YES});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(file(), target_image(cfg_default_record));
}

class Restore : public Scenario {
protected:
    // A record of its own, and a colour step so that Restore must ask.
    void SetUp() override {
        Scenario::SetUp();
        std::strcpy(kept.support_path, "E:\\KEEP");
        with_record(kept);
        type({COLOURS, KEY_F2, KEY_ENTER, RESTORE});
    }
    ConfigRecord kept = cfg_default_record;
};

// Catches the RESTORE box opening on Yes.
TEST_F(Restore, AfterAChangeAsksAndOpensOnNo) {
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    // " No" is current: row 22, columns 46 to 51 in the highlight.
    const std::string question = menu_text("RESTORE", RESTORE_QUESTION);
    EXPECT_EQ(row(20).substr(21, question.size()), question);
    EXPECT_EQ(screen()[(21 * 80 + 46) * 2 + 1], 0x70) << "No is highlighted";
    EXPECT_EQ(screen()[(21 * 80 + 32) * 2 + 1], 0x03) << "Yes is not";
}

// Catches No or Esc in the RESTORE box changing the record.
TEST_F(Restore, NoAndEscKeepTheRecord) {
    type({KEY_ENTER, RESTORE, KEY_ESC, SAVE, YES});
    EXPECT_EQ(run(), 0);
    ConfigRecord expected = kept;
    expected.colour_attributes[0] = 0x0F;  // F2 on 0Eh
    EXPECT_EQ(file(), target_image(expected));
}

// Catches Save skipping its question when nothing changed.
TEST_F(MainLoop, SaveAsksEvenWhenNothingChanged) {
    type({SAVE});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    const std::string question = menu_text("SAVE", SAVE_QUESTION);
    EXPECT_EQ(row(20).substr(27, question.size()), question);
}

// Catches the SAVE box opening on No, or a save that does not end cleanly
// (a signal could still end it after the write, instead of its code).
TEST_F(MainLoop, SaveOpensOnYesAndEnds) {
    Bytes before = file();
    type({SAVE, KEY_ENTER});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(file(), before);
    EXPECT_TRUE(screen_is_blank(screen(), 0x0E));
    EXPECT_TRUE(cursor_shown_at_row24_column1(machine));
    EXPECT_TRUE(proc.ending_signals_held);
}

// Passes every call to the host's; the first open for writing first puts
// another run's save in the file, as if it came between this run's start
// and its save.
class AnotherSaveFirst final : public FileService {
public:
    AnotherSaveFirst(std::filesystem::path target, const ConfigRecord& saved) : target_(target), saved_(saved) {}
    int open_existing(const char* name, FileAccess access) override {
        if (access == FileAccess::read_write && !done_) {
            done_ = true;
            write_file(target_, target_image(saved_));
        }
        return host_files().open_existing(name, access);
    }
    bool lock(int handle, FileLock kind) override { return host_files().lock(handle, kind); }
    long size(int handle) override { return host_files().size(handle); }
    bool seek(int handle, uint32_t offset) override { return host_files().seek(handle, offset); }
    long read(int handle, void* buffer, std::size_t length) override { return host_files().read(handle, buffer, length); }
    long write(int handle, const void* buffer, std::size_t length) override {
        return host_files().write(handle, buffer, length);
    }
    bool sync(int handle) override { return host_files().sync(handle); }
    bool close(int handle) override { return host_files().close(handle); }

private:
    std::filesystem::path target_;
    ConfigRecord saved_;
    bool done_ = false;
};

// Catches Restore's save writing the whole record over another run's save:
// the defaults go only where they differ from the record this run read, and
// the other run's changes to the rest stay.
TEST_F(MainLoop, RestoreThenSaveKeepsAnotherRunsChanges) {
    ConfigRecord kept = cfg_default_record;
    std::strcpy(kept.support_path, "E:\\KEEP");
    kept.sort_order = 0x00;
    with_record(kept);
    ConfigRecord other = kept;
    other.audible_error = 0x00;
    other.form_length = 66;
    other.sort_order = 0xFF;
    AnotherSaveFirst another(target, other);
    files_install(&another);
    type({RESTORE, SAVE, YES});
    EXPECT_EQ(run(), 0);
    ConfigRecord expected = cfg_default_record;
    expected.audible_error = 0x00;
    expected.form_length = 66;
    EXPECT_EQ(file(), target_image(expected));
}

// Catches Esc or No in the SAVE box ending the program.
TEST_F(MainLoop, SaveDeclinedGoesBackToTheMenu) {
    type({SAVE, KEY_ESC, SAVE, NO, SAVE, YES});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(machine.keys_left(), 0u);
}

struct RetraceCase {
    const char* what;
    uint8_t flicker_free;
    uint8_t mode;
    uint8_t wanted;  // retrace_wait_wanted
    uint8_t wait;    // retrace_wait, the wait in force
};

void PrintTo(const RetraceCase& c, std::ostream* out) { *out << c.what; }

class RetraceFromTheRecord : public Scenario, public ::testing::WithParamInterface<RetraceCase> {};

// Catches the flicker-free setting not deciding the retrace wait, or the
// wait switched on for the monochrome adapter.
TEST_P(RetraceFromTheRecord, DecidesTheWait) {
    const RetraceCase& c = GetParam();
    ConfigRecord r = cfg_default_record;
    r.flicker_free = c.flicker_free;
    with_record(r);
    machine.set_reported_mode(c.mode, 0);
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_EQ(video_state.retrace_wait_wanted, c.wanted);
    EXPECT_EQ(video_state.retrace_wait, c.wait);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RetraceFromTheRecord,
    ::testing::Values(RetraceCase{"not flicker free on colour", 0x00, 3, 0xFF, 0xFF},
                      RetraceCase{"not flicker free on mono", 0x00, 7, 0xFF, 0x00},
                      RetraceCase{"flicker free on colour", 0xFF, 3, 0x00, 0x00},
                      RetraceCase{"any other value is flicker free", 0x01, 3, 0x00, 0x00}),
    NameByWhat());

// Catches a static the reset forgets, so that one run leaks into the next:
// after a run that changed the record, the menus, the colours and the
// number format, everything is as loaded.
TEST_F(MainLoop, ResetPutsEveryStaticBackAsLoaded) {
    type({COLOURS, KEY_F1, KEY_ENTER, MODIFY, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_DOWN});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    ASSERT_NE(std::memcmp(cfg_menu_library_data, cfg_menu_library_as_built(), CFG_MENU_LIBRARY_SIZE), 0);
    ASSERT_EQ(changes_made, 1);
    number_format.width = 9;

    cfg_reset_program();

    const ConfigRecord zero{};
    EXPECT_EQ(std::memcmp(&cfg_record, &zero, sizeof zero), 0);
    EXPECT_EQ(changes_made, 0);
    EXPECT_EQ(cfg_menus.main, nullptr);
    EXPECT_EQ(cfg_menus.restore, nullptr);
    EXPECT_EQ(std::memcmp(cfg_menu_library_data, cfg_menu_library_as_built(), CFG_MENU_LIBRARY_SIZE), 0);
    EXPECT_EQ(std::memcmp(&video_state, &VIDEO_STATE_INITIAL, sizeof video_state), 0);
    EXPECT_EQ(attribute_table.entries[32], 0x0E);
    EXPECT_EQ(number_format.width, NUMBER_FORMAT_INITIAL.width);
    EXPECT_EQ(cfg_number_buffer[0], 0);
}
