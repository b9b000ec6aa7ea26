// Interactive mode from start to end: the error boxes, the main menu's five
// choices, and when the user is asked before changes are thrown away.
#include "tests/config/faulty_files.h"
#include "tests/config/scenario.h"

using namespace qvtest;

namespace {

constexpr uint16_t YES = 0x1579;  // "y"
constexpr uint16_t NO = 0x316E;   // "n"
constexpr uint16_t RESTORE = 0x1372;  // "r": Restore Default Configuration
constexpr uint16_t SAVE = 0x1F73;     // "s": Save Configuration and Exit
constexpr uint16_t QUIT = 0x1071;     // "q": Quit Without Saving Changes
constexpr uint16_t MODIFY = 0x326D;   // "m": Modify Quorvane Configuration Items
constexpr uint16_t COLOURS = 0x2064;  // "d": Display Color Selection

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

// Catches a wrong box or code for each read error, or a box that vanishes.
TEST_F(MainLoop, ReadErrorsShowTheirBoxAndEnd) {
    ConfigRecord old_version = cfg_default_record;
    old_version.version = 0x0101;
    ConfigRecord foreign = cfg_default_record;
    foreign.magic = 0x0000;
    struct Case {
        const char* what;
        bool present;
        ConfigRecord record;
        int code;
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {"absent", false, cfg_default_record, 1, "Can't open QVANE.COM file.",
         "This file must be in the default drive and directory."},
        {"not a record", true, foreign, 2, "Error reading QVANE.COM file.",
         "File is either corrupted, or is an incorrect version."},
        {"old version", true, old_version, 3, "Error reading QVANE.COM file.",
         "Program version number is incorrect."},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.present) with_record(c.record); else std::filesystem::remove(target);
        EXPECT_EQ(run(), c.code) << c.what;
        EXPECT_EQ(machine.keys_left(), 0u);
        // The message box, rows 12 to 15, stays for the user to read.
        EXPECT_EQ(row(13).substr(4, std::strlen(c.line1)), c.line1) << c.what;
        EXPECT_EQ(row(14).substr(4, std::strlen(c.line2)), c.line2) << c.what;
        EXPECT_TRUE(cursor_shown_at_row24_column1(machine)) << c.what;
        EXPECT_EQ(machine.key_reads, 0u) << c.what << ": no key is waited for";
    }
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
    EXPECT_EQ(row(20).substr(27, 28), "Quit and throw away changes?");
}

// Catches Restore asking when nothing changed, or its copy not marking a change.
TEST_F(MainLoop, RestoreAtOnceCopiesWithoutAsking) {
    ConfigRecord r = cfg_default_record;
    r.sort_order = 0x00;
    r.version = 0x0102;
    with_record(r);
    type({RESTORE, SAVE, YES});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(file(), target_image(cfg_default_record));
}

// Catches the RESTORE box opening on Yes, or No changing the record.
TEST_F(MainLoop, RestoreAfterAChangeAsksAndOpensOnNo) {
    ConfigRecord r = cfg_default_record;
    std::strcpy(r.support_path, "E:\\KEEP");
    with_record(r);
    type({COLOURS, KEY_F2, KEY_ENTER, RESTORE});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    // " No" is current: row 22, columns 46 to 51 in the highlight.
    EXPECT_EQ(row(20).substr(21, 40), "Throw away changes and restore defaults?");
    EXPECT_EQ(screen()[(21 * 80 + 46) * 2 + 1], 0x70) << "No is highlighted";
    EXPECT_EQ(screen()[(21 * 80 + 32) * 2 + 1], 0x03) << "Yes is not";

    SetUp();
    with_record(r);
    type({COLOURS, KEY_F2, KEY_ENTER, RESTORE, KEY_ENTER, RESTORE, KEY_ESC, SAVE, YES});
    EXPECT_EQ(run(), 0);
    ConfigRecord expected = r;
    expected.colour_attributes[0] = 0x0F;  // F2 on 0Eh
    EXPECT_EQ(file(), target_image(expected));
}

// Catches Save skipping its question when nothing changed, or writing on No.
TEST_F(MainLoop, SaveAlwaysAsks) {
    Bytes before = file();
    type({SAVE});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_EQ(row(20).substr(27, 27), "Save configuration changes?");

    SetUp();
    type({SAVE, KEY_ENTER});  // the SAVE box opens on Yes
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(file(), before);
    EXPECT_TRUE(screen_is_blank(screen(), 0x0E));
    EXPECT_TRUE(cursor_shown_at_row24_column1(machine));

    SetUp();
    with_record(cfg_default_record);
    type({SAVE, KEY_ESC, SAVE, NO, SAVE, YES});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(machine.keys_left(), 0u);
}

// Catches a failed save reported as success, or the wrong box and code.
TEST_F(MainLoop, SaveErrorsShowTheirBoxAndCode) {
    struct Case {
        FileStep step;
        int code;
        const char* line1;
    };
    const Case cases[] = {
        {FileStep::open_write, 1, "Can't open QVANE.COM file."},
        {FileStep::seek_write, 2, "Error updating QVANE.COM file."},
        {FileStep::short_write, 2, "Error updating QVANE.COM file."},
        {FileStep::sync, 2, "Error updating QVANE.COM file."},
        {FileStep::close, 2, "Error updating QVANE.COM file."},
    };
    for (const Case& c : cases) {
        SetUp();
        Bytes before = file();
        FaultyFiles faulty(c.step);
        files_install(&faulty);
        type({SAVE, YES});
        EXPECT_EQ(run(), c.code);
        EXPECT_EQ(row(13).substr(4, std::strlen(c.line1)), c.line1);
        EXPECT_TRUE(cursor_shown_at_row24_column1(machine));
        EXPECT_EQ(faulty.open_handles, 0);
        files_install(nullptr);
        EXPECT_EQ(file(), before);
    }
}

// Catches a failing step of the start-up read shown with the wrong box or
// code, or a failed close after a good read taken for an error.
TEST_F(MainLoop, ReadFailuresAtStartShowTheirBox) {
    struct Case {
        FileStep step;
        int code;
        const char* line1;
    };
    const Case cases[] = {
        {FileStep::open_read, 1, "Can't open QVANE.COM file."},
        {FileStep::seek, 2, "Error reading QVANE.COM file."},
        {FileStep::read, 2, "Error reading QVANE.COM file."},
        {FileStep::short_read, 2, "Error reading QVANE.COM file."},
        {FileStep::close, RAN_OUT_OF_KEYS, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        Bytes before = file();
        FaultyFiles faulty(c.step);
        files_install(&faulty);
        EXPECT_EQ(run(), c.code) << static_cast<int>(c.step);
        if (c.line1 != nullptr) {
            EXPECT_EQ(row(13).substr(4, std::strlen(c.line1)), c.line1);
        }
        EXPECT_EQ(faulty.open_handles, 0);
        files_install(nullptr);
        EXPECT_EQ(file(), before);
    }
}

// Catches a read-only program file being written, or the wrong code.
TEST_F(MainLoop, SaveOntoReadOnlyFileGivesOpenError) {
    Bytes before = file();
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    type({SAVE, YES});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(row(13).substr(4, 26), "Can't open QVANE.COM file.");
    EXPECT_EQ(file(), before);
}

// Catches the flicker-free setting not deciding the retrace wait, or the
// wait switched on for the monochrome adapter.
TEST_F(MainLoop, FlickerFreeDecidesTheRetraceWait) {
    ConfigRecord r = cfg_default_record;
    r.flicker_free = 0x00;
    for (uint8_t mode : {3, 7}) {
        SetUp();
        machine.set_reported_mode(mode, 0);
        with_record(r);
        EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
        EXPECT_EQ(video_state.retrace_wait_wanted, 0xFF);
        EXPECT_EQ(video_state.retrace_wait, mode == 3 ? 0xFF : 0x00) << int(mode);
    }
    SetUp();
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_EQ(video_state.retrace_wait, 0x00) << "flicker free: no wait";
}

// Catches a static the reset forgets, so that one run leaks into the next:
// after a run that changed the record, the menus, the colours and the
// number format, everything is as loaded.
TEST_F(MainLoop, ResetPutsEveryStaticBackAsLoaded) {
    type({COLOURS, KEY_F1, KEY_ENTER, MODIFY, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_DOWN});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    ASSERT_NE(std::memcmp(cfg_menu_library_data, cfg_menu_library_as_built(), CFG_MENU_LIBRARY_SIZE), 0);
    ASSERT_EQ(changes_made, 1);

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
