// The program run as a batch file runs it: /H<path> stores a new support
// directory and reports through its exit code; standard error tells people why.
#include <gtest/gtest.h>
#include <string>
#include <tuple>

#include "config/record.h"
#include "tests/config/damaged_files.h"
#include "tests/config/program_fixture.h"
#include "tests/support/param_name.h"

using namespace qvtest;

namespace {

struct OptionCase {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;  // added to the test's own environment
    int code;
    const char* stored;  // the path stored; nullptr: the file is unchanged
    std::string out;     // standard output
    bool err;            // something on standard error
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.what; }

class Options : public ProgramRun, public ::testing::WithParamInterface<OptionCase> {};

// Catches a wrong path copy (padding, case), a later argument overriding the
// first, a path converted wrongly to code page 437, an option letter or a
// non-option taken for /H, a file written when it must not be, and a wrong
// code or message.  Paths of fifty characters and more are in the command
// line tests, which hold the notice of a cut path.
TEST_P(Options, EndWithTheirCodeAndFile) {
    const OptionCase& c = GetParam();
    write_file(target, original);
    RunResult r = run(c.args, c.env);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.empty(), !c.err) << r.err;
    EXPECT_EQ(read_file(target), c.stored == nullptr ? original : with_path(c.stored));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Options,
    ::testing::Values(
        OptionCase{"path after the option", {"/Hd:\\tools"}, {}, 0, "d:\\tools", "", false},
        OptionCase{"lower case letter and the path's case kept", {"/hC:\\Lower\\Case"}, {}, 0, "C:\\Lower\\Case", "", false},
        OptionCase{"empty path", {"/H"}, {}, 0, "", "", false},
        OptionCase{"only the first argument counts", {"/Hc:\\a", "/Hc:\\b"}, {}, 0, "c:\\a", "", false},
        OptionCase{"the second word is not the path", {"/H", "d:\\tools"}, {}, 0, "", "", false},
        OptionCase{"UTF-8 path stored in code page 437", {"/HC:\\caf\xC3\xA9\\\xC3\x85r"}, UTF8, 0,
                   "C:\\caf\x82\\\x8Fr", "", false},
        OptionCase{"a character code page 437 lacks", {"/HC:\\\xE2\x82\xAC"}, UTF8, 100, nullptr, "", true},
        OptionCase{"the C locale's bytes stored as they are", {"/HC:\\\xE9t\xE9"}, {"LC_ALL=C"}, 0, "C:\\\xE9t\xE9", "", false},
        OptionCase{"slash alone", {"/"}, {}, 100, nullptr, "Invalid option: /\n", false},
        OptionCase{"other letter", {"/Q"}, {}, 100, nullptr, "Invalid option: /Q\n", false},
        OptionCase{"other letter with a path", {"/q:\\x"}, {}, 100, nullptr, "Invalid option: /q:\\x\n", false},
        OptionCase{"longer option", {"/xyz"}, {}, 100, nullptr, "Invalid option: /xyz\n", false},
        OptionCase{"controls as they are for a pipe", {"/X\x1b]0;t\a\x9b"}, UTF8, 100, nullptr,
                   "Invalid option: /X\x1b]0;t\a\x9b\n", false},
        // Interactive mode, which needs a terminal these runs do not have.
        OptionCase{"a word", {"hello"}, {}, 5, nullptr, "", true},
        OptionCase{"a dash", {"-H"}, {}, 5, nullptr, "", true},
        OptionCase{"a path", {"H:\\x"}, {}, 5, nullptr, "", true}),
    NameByWhat());

class DamagedOption : public ProgramRun,
                      public ::testing::WithParamInterface<std::tuple<DamagedFile, const char*>> {};

// Catches a damaged, foreign or missing file being written or created, a
// message on standard output, a reason missing or not the file's own, or the
// option letter looked at before the file is read.
TEST_P(DamagedOption, EndsWithTheFilesCodeAndReason) {
    const auto& [file, argument] = GetParam();
    write_damaged(target, file.damage);
    const bool present = std::filesystem::exists(target);
    const Bytes before = present ? read_file(target) : Bytes{};
    RunResult r = run({argument});
    EXPECT_EQ(r.exit_code, file.code);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qvconfig: QVANE.COM: " + file.reason + "\n");
    EXPECT_EQ(std::filesystem::exists(target), present) << "the program file is never created";
    if (present) {
        EXPECT_EQ(read_file(target), before);
    }
}

std::string damaged_option_name(const ::testing::TestParamInfo<DamagedOption::ParamType>& info) {
    const char* argument = std::get<1>(info.param);
    return param_name(std::string(std::get<0>(info.param).what) + (argument[1] == 'H' ? " store" : " invalid"));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedOption,
                         ::testing::Combine(::testing::ValuesIn(damaged_files), ::testing::Values("/Hx:\\y", "/Q")),
                         damaged_option_name);

}  // namespace
