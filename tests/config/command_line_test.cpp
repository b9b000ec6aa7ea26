// The command line as a person at a shell meets it: --help and --version
// answer without QVANE.COM or a terminal, and a failing /H names its reason
// in one line on standard error, while standard output and every exit code
// stay what batch files already rely on.
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>

#include "config/record.h"
#include "config/settings/settings.h"
#include "tests/config/program_fixture.h"
#include "tests/support/param_name.h"
#include "tests/support/repeat.h"
#include "tests/support/test_locale.h"

using namespace qvtest;

namespace {

const std::string CUT_NOTICE = "qvconfig: the path is longer than 50 characters: its first 50 were stored\n";
const std::string REFUSED = "qvconfig: the path has a character that QVANE.COM cannot store (code page 437)\n";

using CommandLine = ProgramRun;


// Catches --help reading QVANE.COM or taking the terminal (there is neither
// here: either would end with 1 or 5), the usage on the wrong stream, a
// topic a user looks for missing, or a line too wide for 80 columns.
TEST_F(CommandLine, HelpAnswersWithoutTheFileOrATerminal) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"--help", "/Hx"}}) {
        RunResult r = run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        for (const char* topic : {"qvconfig /H<path>", "--version", "Enter", "Esc", "F1-F8", "Ctrl-C", "TERM",
                                  "NO_COLOR", "LC_ALL", "LANG"}) {
            EXPECT_NE(r.out.find(topic), std::string::npos) << topic;
        }
        for (const char* code : {"0", "1", "2", "3", "5", "100"}) {
            EXPECT_TRUE(std::regex_search(r.out, std::regex(std::string("\n +") + code + " +[a-zA-Z]")))
                << "exit code " << code;
        }
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    }
    EXPECT_FALSE(std::filesystem::exists(target));
}

// Catches a text option the program takes that --help leaves out (a new row
// in the option table and no line for it): each is named as a word of its
// own, not as the start of a longer one.
TEST_F(CommandLine, HelpNamesEveryTextOption) {
    RunResult r = run({"--help"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const CfgTextOption& option : cfg_text_options) {
        const std::string word = option.word;
        EXPECT_TRUE(std::regex_search(r.out, std::regex("[ \\[]" + word + "[ =\\]\n]"))) << word;
    }
}

// Catches a version other than the build's, or anything a script would
// have to strip from the one line.
TEST_F(CommandLine, VersionIsOneLineWithTheBuildsNumber) {
    RunResult r = run({"--version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "qvconfig " QVCONFIG_VERSION "\n");
    EXPECT_TRUE(std::regex_match(r.out, std::regex("qvconfig [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(target));
}

// Catches a loose match making near misses into --help or --version (they
// start the screens, which need a terminal: 5), and /? turned into help.
TEST_F(CommandLine, OnlyTheExactWordsAreInformational) {
    write_file(target, original);
    for (const char* argument : {"-h", "-help", "--HELP", "--help=all", "--versions", "-V", "--"}) {
        RunResult r = run({argument});
        EXPECT_EQ(r.exit_code, 5) << argument;
        EXPECT_EQ(r.out, "") << argument;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/?"}, std::vector<std::string>{"/?", "--help"}}) {
        RunResult r = run(args);
        EXPECT_EQ(r.exit_code, 100);
        EXPECT_EQ(r.out, "Invalid option: /?\n");
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(read_file(target), original);
}

// Catches a failure without its reason, a reason on standard output (where a
// batch file may parse), more than one line, the system's text missing where
// the system refused, a failed write reported as success, or an exit code or
// file changed by the reporting.  The damaged files of both modes have their
// reasons in damaged_files.h.
TEST_F(CommandLine, FailingOptionSaysWhyOnStandardError) {
    const std::string prefix = "qvconfig: QVANE.COM: ";
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        int code;
        std::string line;
    };
    const Case cases[] = {
        {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, 1,
         "cannot open: not a regular file"},
        {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, 1,
         "cannot open: not a regular file"},
        {"magic with its bytes swapped",
         [](const std::filesystem::path& p) { write_file(p, target_image(with_version(0xBEAE, CFG_VERSION))); }, 2,
         "holds no configuration record"},
        {"read-only",
         [&](const std::filesystem::path& p) {
             write_file(p, original);
             std::filesystem::permissions(p, std::filesystem::perms::owner_read);
         },
         1, "cannot open for writing: read-only"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(target);
        c.make(target);
        const bool regular = std::filesystem::is_regular_file(target);
        const Bytes before = regular ? read_file(target) : Bytes{};
        RunResult r = run({"/Hx:\\y"});
        EXPECT_EQ(r.exit_code, c.code) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, prefix + c.line + "\n") << c.what;
        if (regular) {
            EXPECT_EQ(read_file(target), before) << c.what;
        }
    }
}

// Catches a cut path going untold, a notice where nothing was cut, other
// characters than the first fifty kept, a path of fifty left without its
// terminator, characters counted as bytes, the 51st character refusing a path
// it is not part of, the notice changing the exit code, or a second line
// beside a failure's reason.
TEST_F(CommandLine, ACutPathIsToldAndStillStored) {
    const std::string e_acute = "\xC3\xA9";  // code page 437: 82h
    struct Case {
        const char* what;
        std::string path;
        std::vector<std::string> env;
        std::string stored;
        bool cut;
    };
    const Case cases[] = {
        {"fifty characters", std::string(50, 'x'), {}, std::string(50, 'x'), false},
        {"fifty-one characters", std::string(51, 'x'), {}, std::string(50, 'x'), true},
        {"sixty characters", std::string(60, 'y'), {}, std::string(50, 'y'), true},
        {"sixty characters, the first fifty kept", std::string(40, 'a') + std::string(20, 'b'), {},
         std::string(40, 'a') + std::string(10, 'b'), true},
        {"fifty two-byte characters", repeat(e_acute, 50), UTF8, std::string(50, '\x82'), false},
        {"fifty-one two-byte characters", repeat(e_acute, 51), UTF8, std::string(50, '\x82'), true},
        {"a euro sign past the fiftieth", std::string(50, 'z') + "\xE2\x82\xAC", UTF8, std::string(50, 'z'), true},
    };
    for (const Case& c : cases) {
        write_file(target, original);
        RunResult r = run({"/H" + c.path}, c.env);
        EXPECT_EQ(r.exit_code, 0) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, c.cut ? CUT_NOTICE : "") << c.what;
        EXPECT_EQ(read_file(target), with_path(c.stored)) << c.what;
    }

    write_file(target, original);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    RunResult r = run({"/H" + std::string(60, 'y')});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "qvconfig: QVANE.COM: cannot open for writing: read-only\n") << "nothing was stored";
}


struct LocaleCase {
    const char* what;
    const TestLocale& (*locale)();
    std::string path;
    std::optional<std::string> stored;  // none: refused, the file unchanged
    bool cut;
};

void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.what; }

const std::string a49(49, 'a');
const std::string a50(50, 'a');
const LocaleCase locale_cases[] = {
    {"Latin-1 e acute", latin1_locale, "C:\\caf\xE9", "C:\\caf\x82", false},
    {"Latin-1 three quarters", latin1_locale, "C:\\\xBE", std::nullopt, false},
    {"Latin-1 C1 control", latin1_locale, "C:\\\x9B", std::nullopt, false},
    {"Big5 degree sign", big5_locale, "C:\\\xA2\x58", "C:\\\xF8", false},
    {"Big5 character code page 437 lacks", big5_locale, "C:\\\xA5\x44", std::nullopt, false},
    {"Big5 lead byte alone", big5_locale, "C:\\\xA5", std::nullopt, false},
    {"Big5 49 and a double-byte one", big5_locale, a49 + "\xA2\x58", a49 + "\xF8", false},
    {"Big5 49 and one code page 437 lacks", big5_locale, a49 + "\xA5\x44", std::nullopt, false},
    {"Big5 50 and one more", big5_locale, a50 + "\xA5\x44", a50, true},
    {"GBK double line", gbk_locale, "C:\\\xA8\x54", "C:\\\xCD", false},
    {"GBK character code page 437 lacks", gbk_locale, "C:\\\x81\x44", std::nullopt, false},
    {"Shift-JIS plus-minus between separators", sjis_locale, "C:\\\x81\x7D\\x", "C:\\\xF1\\x", false},
};

// Each case on its own: a locale this machine cannot have skips its cases
// alone, with the reason.
class StoredIn : public ProgramRun, public ::testing::WithParamInterface<LocaleCase> {
protected:
    void SetUp() override {
        const TestLocale& l = GetParam().locale();
        if (!l.missing.empty()) GTEST_SKIP() << l.missing;
    }
};


// Catches a character of a Latin-1 or double-byte locale stored byte by byte:
// é of Latin-1 stored as its own byte (Θ in code page 437), the second byte
// of a double-byte character stored as a letter, its lead byte kept alone at
// the end of the room; a character code page 437 lacks, or a broken one,
// stored instead of refused; or the path separator of Shift-JIS changed.
TEST_P(StoredIn, EachCharacterOfTheLocaleIsStoredWhole) {
    const LocaleCase& c = GetParam();
    write_file(target, original);
    RunResult r = run({"/H" + c.path}, c.locale().environment());
    const bool refused = !c.stored.has_value();
    EXPECT_EQ(r.exit_code, refused ? 100 : 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, refused ? REFUSED : c.cut ? CUT_NOTICE : "");
    EXPECT_EQ(read_file(target), refused ? original : with_path(*c.stored));
}

INSTANTIATE_TEST_SUITE_P(Locales, StoredIn, ::testing::ValuesIn(locale_cases), NameByWhat());

}  // namespace
