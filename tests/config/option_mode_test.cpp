// The program run as a batch file runs it: /H<path> stores a new support
// directory and reports only through its exit code.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "config/record.h"
#include "tests/config/run_program.h"
#include "tests/config/test_files.h"

using namespace qvtest;

namespace {

class OptionMode : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path target = dir.file("QVANE.COM");
    Bytes original = target_image(cfg_default_record);

    void SetUp() override { write_file(target, original); }

    RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        return run_program(QVCONFIG_BINARY, args, dir.path(), env);
    }

    // The file as it must be after storing this exact 51-byte path area.
    Bytes with_path_area(const char (&area)[51]) {
        ConfigRecord r = cfg_default_record;
        std::memcpy(r.support_path, area, 51);
        return target_image(r);
    }
    Bytes with_path(const std::string& path) {
        char area[51] = {};
        std::memcpy(area, path.data(), std::min<std::size_t>(path.size(), 50));
        return with_path_area(area);
    }
};

}  // namespace

// Catches a wrong path copy: padding, truncation, terminator at byte 54, case kept.
TEST_F(OptionMode, StoresThePathThatFollowsTheOption) {
    struct Case {
        std::string argument;
        std::string stored;
    };
    const Case cases[] = {
        {"/Hd:\\tools", "d:\\tools"},
        {"/hC:\\Lower\\Case", "C:\\Lower\\Case"},
        {"/H", ""},
        {"/H" + std::string(50, 'x'), std::string(50, 'x')},
        {"/H" + std::string(40, 'a') + std::string(20, 'b'), std::string(40, 'a') + std::string(10, 'b')},
    };
    for (const Case& c : cases) {
        write_file(target, original);
        RunResult r = run({c.argument});
        EXPECT_EQ(r.exit_code, 0) << c.argument;
        EXPECT_EQ(r.out, "") << c.argument;
        // Only a path that was cut is told, on standard error.
        EXPECT_EQ(r.err.empty(), c.stored.size() + 2 == c.argument.size()) << c.argument << ": " << r.err;
        EXPECT_EQ(read_file(target), with_path(c.stored)) << c.argument;
    }
}

// Catches a later argument overriding the first, or "/H d:\x" taking the second word.
TEST_F(OptionMode, OnlyTheFirstArgumentCounts) {
    RunResult r = run({"/Hc:\\a", "/Hc:\\b"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(target), with_path("c:\\a"));

    write_file(target, original);
    r = run({"/H", "d:\\tools"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(target), with_path(""));
}

// Catches the option letter being checked before the file, or a wrong message.
TEST_F(OptionMode, InvalidOptionAfterAReadableFile) {
    for (const char* argument : {"/", "/Q", "/q:\\x", "/xyz"}) {
        RunResult r = run({argument});
        EXPECT_EQ(r.exit_code, 100) << argument;
        EXPECT_EQ(r.out, std::string("Invalid option: ") + argument + "\n");
        EXPECT_EQ(read_file(target), original) << argument;
    }
    std::filesystem::remove(target);
    RunResult r = run({"/Q"});
    EXPECT_EQ(r.exit_code, 1) << "the file is read before the letter is looked at";
    EXPECT_EQ(r.out, "");
}

// Catches a damaged or foreign file being written, or a message printed.
TEST_F(OptionMode, ReadErrorsEndSilentlyWithTheirCodes) {
    ConfigRecord old_version = cfg_default_record;
    old_version.version = 0x0101;
    ConfigRecord foreign = cfg_default_record;
    foreign.magic = 0;
    struct Case {
        const char* what;
        Bytes file;
        int code;
    };
    const Case cases[] = {
        {"version 0x0101", target_image(old_version), 3},
        {"not a configuration record", target_image(foreign), 2},
        {"94 bytes", Bytes(original.begin(), original.begin() + 94), 2},
    };
    for (const Case& c : cases) {
        write_file(target, c.file);
        for (const char* argument : {"/Hx:\\y", "/Q"}) {
            RunResult r = run({argument});
            EXPECT_EQ(r.exit_code, c.code) << c.what << " " << argument;
            EXPECT_EQ(r.out, "") << c.what;
            EXPECT_EQ(read_file(target), c.file) << c.what;
        }
    }
    std::filesystem::remove(target);
    RunResult r = run({"/Hx:\\y"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(std::filesystem::exists(target)) << "the program file must never be created";
}

// Catches a failed write reported as success.
TEST_F(OptionMode, ReadOnlyFileGivesOne) {
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    RunResult r = run({"/Hx:\\y"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_file(target), original);
}

// Catches locale text stored as raw UTF-8 bytes, or a character silently replaced.
TEST_F(OptionMode, PathCharactersBecomeCodePage437) {
    RunResult r = run({"/HC:\\caf\xC3\xA9\\\xC3\x85r"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(target), with_path("C:\\caf\x82\\\x8Fr"));

    write_file(target, original);
    r = run({"/HC:\\\xE2\x82\xAC"}, {"LC_ALL=C.UTF-8"});  // the euro sign has no code page 437 byte
    EXPECT_EQ(r.exit_code, 100);
    EXPECT_NE(r.err, "");
    EXPECT_EQ(read_file(target), original);

    write_file(target, original);
    r = run({"/HC:\\\xE9t\xE9"}, {"LC_ALL=C"});  // outside a UTF-8 locale bytes pass as they are
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(target), with_path("C:\\\xE9t\xE9"));
}

// Catches a non-option argument being taken for an option and writing the file.
TEST_F(OptionMode, ArgumentsWithoutSlashAreNotOptions) {
    for (const char* argument : {"hello", "-H", "H:\\x"}) {
        RunResult r = run({argument});
        EXPECT_NE(r.exit_code, 0) << argument << ": interactive mode needs a terminal";
        EXPECT_EQ(r.out, "") << argument;
        EXPECT_EQ(read_file(target), original) << argument;
    }
}
