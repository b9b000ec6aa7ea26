// The settings as text on the built program, as a script runs it: each
// option with a good and a bad case, checking the exit code, standard
// output, standard error and the file, byte for byte where nothing may
// change.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "config/record.h"
#include "config/settings/settings.h"
#include "tests/config/program_fixture.h"
#include "tests/support/param_name.h"

using namespace qvtest;

namespace {

// Taken from strerror, so the expected messages follow the wording of the C library the tests run
// on.
const std::string NO_FILE = std::strerror(ENOENT);
// Expected wherever a command line leads to the screens: run_program gives the child pipes for its
// output and no terminal for its input, so interactive mode ends with this text and code 5.
const std::string NO_TERMINAL =
    "qvconfig: interactive mode needs a terminal: standard input and output must be a terminal (use /H<path> to set "
    "the support directory without one)\n";

// The state of QVANE.COM before the command runs. DEFAULTS and READ_ONLY start from the same bytes
// and differ only in the file's permissions; MISSING leaves the folder without the file.
enum class Start { DEFAULTS, READ_ONLY, MISSING, OLD_VERSION, CHANGED };

// The record of Start::CHANGED: what a person made of the defaults.
ConfigRecord changed_record() {
    // This record is both a starting state and the result that "set several" and "apply from a
    // pipe" must reach. A value changed here must also change in the options and document text of
    // those cases, and in the answers the --get cases expect.
    ConfigRecord r = cfg_default_record;
    r.sort_order = 0x00;
    r.file_limit = 1000;
    // Entry 2 is colour.main_highlight_bar. In 0x4F the high digit 4 is the red background and the
    // low digit F the white foreground, which gives WHITE ON RED; 0xCF would be the same colours
    // blinking.
    r.colour_attributes[2] = 0x4F;
    return r;
}

// One row of the table below. Rows are filled by position, so a field added or moved here shifts
// the meaning of every row; only the last field has a default and may be left out.
struct CommandCase {
    const char* what;
    Start start;
    std::vector<std::string> args;
    // Without a value the program reads /dev/null. An empty string is something else: a pipe that
    // ends at once.
    std::optional<std::string> input;  // standard input, a pipe, when given
    int code;
    std::string out;
    std::string err;
    // The record the file must hold after; nullopt: byte for byte as before.
    std::function<std::optional<ConfigRecord>()> after = [] { return std::nullopt; };
};

// Builds an expected record from a copy of the defaults, so a case spells out just the fields that
// differ and the shared default record stays as it is.
ConfigRecord defaults_with(const std::function<void(ConfigRecord&)>& change) {
    ConfigRecord r = cfg_default_record;
    change(r);
    return r;
}

// GoogleTest finds this overload by the argument's type and shows the case's name in its output,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.what; }

// WithParamInterface adds the parameter to a fixture that is already a test, so the table's cases
// and the plain TEST_F at the end share the same ProgramRun set-up.
class Command : public ProgramRun, public ::testing::WithParamInterface<CommandCase> {};

// Catches a mode that writes when it must not (or not all it must), says
// anything on standard output beyond what was asked, tells a failure in
// other words than one line naming the file, setting or line, or ends with
// another code.
TEST_P(Command, EndsWithItsCodeOutputAndFile) {
    const CommandCase& c = GetParam();
    switch (c.start) {
        case Start::MISSING: break;
        // The magic is right and only the version differs, so the refusal must come from the
        // version check: the cases expect code 3 and a message with 0101h.
        case Start::OLD_VERSION: write_file(target, target_image(with_version(CFG_MAGIC, 0x0101))); break;
        case Start::CHANGED: write_file(target, target_image(changed_record())); break;
        case Start::DEFAULTS:
        case Start::READ_ONLY: write_file(target, original); break;
    }
    // The permission is taken away only after the write above, which needs a writable file.
    if (c.start == Start::READ_ONLY) std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    // Both facts are read from the disk before the program starts, since they are what the result
    // is measured against.
    const bool present = std::filesystem::exists(target);
    const Bytes before = present ? read_file(target) : Bytes{};

    // The scratch folder is the working directory, which is why the expected messages name plain
    // QVANE.COM with no folder before it. A null input selects /dev/null.
    RunResult r = run_program(QVCONFIG_BINARY, c.args, dir.path(), UTF8, c.input ? &*c.input : nullptr);
    // The program's own error text goes with a wrong code, so the failure shows the reason it
    // gave.
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // This has to stop the test and not just mark it failed: the comparison below reads the file,
    // which must be there if it was there before.
    ASSERT_EQ(std::filesystem::exists(target), present) << "the program file is never created";
    if (!present) return;
    std::optional<ConfigRecord> after = c.after();
    // The whole file is compared, not only the record, so a stray change to the program's bytes
    // around it fails too. When the case expects no record, the bytes from before the run are the
    // measure, which also covers the commands that must be refused without writing.
    EXPECT_EQ(read_file(target), after ? Bytes(target_image(*after)) : before);
}

// Made by the same writer the program uses, so the cases with it check that the text arrives whole
// on standard output; the wording of the format is pinned by the handwritten document in
// settings_test.cpp. It also serves as input, to bring a changed file back to the defaults.
const std::string DEFAULT_DOCUMENT = cfg_document_write(cfg_default_record);

// A document of n unknown names, and what --apply tells of them.
std::string unknown_names(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "bogus" + std::to_string(i) + " = 1\n";
    return text;
}
// The messages for the first n of those names. Each name begins its line, so the column is 1: for
// n = 2 the places are 1:1 and 2:1. The case with 101 names expects 100 of these and then the
// closing line about the rest.
std::string unknown_names_told(int n) {
    std::string told;
    for (int i = 1; i <= n; ++i)
        told += "qvconfig: (standard input):" + std::to_string(i) + ":1: no setting is named bogus" + std::to_string(i) + "\n";
    return told;
}

// The codes follow one scheme: 0 for success, 1 when the program file cannot be opened or written,
// 3 for a record of another version, 5 when the screens lack a terminal, and 100 for a wrong
// command line or document. Some rows also fix the order of the checks: a bad document for a
// read-only file ends with 100 and not 1, so the document is judged first. A row without a last
// function expects the file unchanged, so a new case that writes must give its record.
INSTANTIATE_TEST_SUITE_P(
    Options, Command,
    ::testing::Values(
        // --show and --json
        CommandCase{"show", Start::DEFAULTS, {"--show"}, {}, 0, DEFAULT_DOCUMENT, ""},
        CommandCase{"show missing file", Start::MISSING, {"--show"}, {}, 1, "",
                    "qvconfig: QVANE.COM: cannot open: " + NO_FILE + "\n"},
        CommandCase{"show old version", Start::OLD_VERSION, {"--show"}, {}, 3, "",
                    "qvconfig: QVANE.COM: record version is 0101h, not 0102h\n"},
        CommandCase{"json", Start::CHANGED, {"--show", "--json"}, {}, 0, cfg_document_json(changed_record()), ""},
        CommandCase{"json with set", Start::DEFAULTS, {"--json", "--set", "sort_order=NAME"}, {}, 100, "",
                    "qvconfig: --json goes with --show or --get\n"},
        // --defaults
        CommandCase{"defaults without a file", Start::MISSING, {"--show", "--defaults"}, {}, 0, DEFAULT_DOCUMENT, ""},
        CommandCase{"defaults cannot be set", Start::DEFAULTS, {"--defaults", "--set", "sort_order=NAME"}, {}, 100, "",
                    "qvconfig: --defaults goes with --show, --get or --json\n"},
        // --get
        CommandCase{"get a choice", Start::CHANGED, {"--get", "sort_order"}, {}, 0, "DESCENDING\n", ""},
        CommandCase{"get a colour as JSON", Start::CHANGED, {"--get=colour.main_highlight_bar", "--json"}, {}, 0,
                    "\"WHITE ON RED\"\n", ""},
        CommandCase{"get a default number", Start::MISSING, {"--get", "file_limit", "--defaults"}, {}, 0, "18000\n", ""},
        CommandCase{"get unknown name", Start::DEFAULTS, {"--get", "sort"}, {}, 100, "",
                    "qvconfig: no setting is named sort (qvconfig --show lists them)\n"},
        CommandCase{"get without a name", Start::DEFAULTS, {"--get"}, {}, 100, "", "qvconfig: --get needs a value\n"},
        // --set
        CommandCase{"set several", Start::DEFAULTS,
                    {"--set", "sort_order=descending", "--set=file_limit=1,000", "--set", "colour.main_highlight_bar=white on red"},
                    {}, 0, "", "", [] { return std::optional(changed_record()); }},
        CommandCase{"set a UTF-8 path", Start::DEFAULTS, {"--set", "support_path=C:\\caf\xC3\xA9"}, {}, 0, "", "",
                    [] { return std::optional(defaults_with([](ConfigRecord& r) {
                             // The default path is longer than the new one and has blanks after
                             // it; without clearing the field, the expected record would keep
                             // those bytes behind the new path.
                             std::memset(r.support_path, 0, sizeof r.support_path);
                             // The two UTF-8 bytes C3 A9 of the typed letter become the single
                             // code page 437 byte 82, so the 8 bytes of the option are stored as
                             // 7.
                             std::memcpy(r.support_path, "C:\\caf\x82", 7);
                         })); }},
        CommandCase{"set out of range", Start::DEFAULTS, {"--set", "file_limit=99"}, {}, 100, "",
                    "qvconfig: file_limit is a number of 100 to 65,535, not \"99\"\n"},
        CommandCase{"set one bad among good ones", Start::DEFAULTS,
                    {"--set", "sort_order=DESCENDING", "--set", "keep_filespec=MAYBE", "--set", "audible_error=OFF"}, {},
                    100, "", "qvconfig: keep_filespec is \"NO\" or \"YES\", not \"MAYBE\"\n"},
        CommandCase{"set every problem at once", Start::DEFAULTS,
                    {"--set", "sort=NAME", "--set", "form_length=x", "--set", "sort_order"}, {}, 100, "",
                    "qvconfig: no setting is named sort (qvconfig --show lists them)\n"
                    "qvconfig: form_length is a number of 0 to 65,535, not \"x\"\n"
                    "qvconfig: --set sort_order: write NAME=VALUE\n"},
        CommandCase{"set a path outside code page 437", Start::DEFAULTS, {"--set", "support_path=C:\\\xE2\x82\xAC"}, {},
                    100, "", "qvconfig: support_path has a character that QVANE.COM cannot store (code page 437)\n"},
        CommandCase{"set twice", Start::DEFAULTS, {"--set", "sort_order=NAME", "--set", "sort_order=ASCENDING"}, {}, 100, "",
                    "qvconfig: sort_order is \"DESCENDING\" or \"ASCENDING\", not \"NAME\"\n"
                    "qvconfig: sort_order is given twice\n"},
        CommandCase{"set on a read-only file", Start::READ_ONLY, {"--set", "sort_order=DESCENDING"}, {}, 1, "",
                    "qvconfig: QVANE.COM: cannot open for writing: read-only\n"},
        CommandCase{"set on a missing file", Start::MISSING, {"--set", "sort_order=DESCENDING"}, {}, 1, "",
                    "qvconfig: QVANE.COM: cannot open: " + NO_FILE + "\n"},
        CommandCase{"set on an old version", Start::OLD_VERSION, {"--set", "sort_order=DESCENDING"}, {}, 3, "",
                    "qvconfig: QVANE.COM: record version is 0101h, not 0102h\n"},
        // --apply
        CommandCase{"apply from a pipe", Start::DEFAULTS, {"--apply", "-"},
                    "sort_order = \"DESCENDING\"\nfile_limit = 1000\n[colour]\nmain_highlight_bar = \"WHITE ON RED\"\n", 0,
                    "", "", [] { return std::optional(changed_record()); }},
        CommandCase{"apply the defaults back", Start::CHANGED, {"--apply=-"}, DEFAULT_DOCUMENT, 0, "", "",
                    [] { return std::optional(cfg_default_record); }},
        CommandCase{"apply a newer format", Start::DEFAULTS, {"--apply", "-"}, "format = 2\nsort_order = \"NAME\"\n", 100, "",
                    "qvconfig: (standard input):1:10: format 2 is newer than this qvconfig reads (format 1); nothing was read\n"},
        CommandCase{"apply every error at once", Start::DEFAULTS, {"--apply", "-"},
                    "sort_order = \"DESCENDING\"\nbogus = 1\nfile_limit = 70000\n", 100, "",
                    "qvconfig: (standard input):2:1: no setting is named bogus\n"
                    "qvconfig: (standard input):3:14: file_limit is a number of 100 to 65,535, not 70000\n"},
        CommandCase{"apply errors after a syntax error and a name given twice", Start::CHANGED, {"--apply", "-"},
                    "file_limit = 5\nsort_order = \"UP\"\nbogus = 1\nfile_limit = 7\nform_length =\n"
                    "[colour]\nmain_upper_case = 1\n",
                    100, "",
                    "qvconfig: (standard input):1:14: file_limit is a number of 100 to 65,535, not 5\n"
                    "qvconfig: (standard input):2:14: sort_order is \"DESCENDING\" or \"ASCENDING\", not \"UP\"\n"
                    "qvconfig: (standard input):3:1: no setting is named bogus\n"
                    "qvconfig: (standard input):4:14: file_limit is given twice\n"
                    "qvconfig: (standard input):5:14: Error while parsing key-value pair: expected value, saw '\\n'\n"
                    "qvconfig: (standard input):7:19: colour.main_upper_case is a colour such as \"YELLOW ON BLUE\", not a "
                    "number\n"},
        CommandCase{"apply past a hundred errors", Start::DEFAULTS, {"--apply", "-"}, unknown_names(101), 100, "",
                    unknown_names_told(100) + "qvconfig: (standard input): more errors follow; only the first 100 are told\n"},
        CommandCase{"apply a missing document", Start::DEFAULTS, {"--apply", "none.toml"}, {}, 100, "",
                    "qvconfig: none.toml: cannot open: " + NO_FILE + "\n"},
        CommandCase{"apply on a read-only file", Start::READ_ONLY, {"--apply", "-"}, "sort_order = \"NAME\"\n", 100, "",
                    "qvconfig: (standard input):1:14: sort_order is \"DESCENDING\" or \"ASCENDING\", not \"NAME\"\n"},
        CommandCase{"apply a good document on a read-only file", Start::READ_ONLY, {"--apply", "-"},
                    "sort_order = \"DESCENDING\"\n", 1, "", "qvconfig: QVANE.COM: cannot open for writing: read-only\n"},
        // --file
        CommandCase{"file names the missing path", Start::DEFAULTS, {"--file", "sub/OTHER.COM", "--show"}, {}, 1, "",
                    "qvconfig: sub/OTHER.COM: cannot open: " + NO_FILE + "\n"},
        CommandCase{"file twice", Start::DEFAULTS, {"--file=a", "--file=b", "--show"}, {}, 100, "",
                    "qvconfig: --file is given twice\n"},
        CommandCase{"file with the screens needs a terminal", Start::DEFAULTS, {"--file", "QVANE.COM"}, {}, 5, "",
                    NO_TERMINAL},
        // The command line around the new options.
        CommandCase{"two modes", Start::DEFAULTS, {"--show", "--get", "sort_order"}, {}, 100, "",
                    "qvconfig: --show, --get, --set and --apply go one at a time\n"},
        CommandCase{"unknown word after an option", Start::DEFAULTS, {"--show", "--verbose"}, {}, 100, "",
                    "qvconfig: unknown option --verbose (qvconfig --help lists the options)\n"},
        CommandCase{"a value given to an option that takes none", Start::DEFAULTS, {"--show=all"}, {}, 100, "",
                    "qvconfig: unknown option --show=all (qvconfig --help lists the options)\n"},
        CommandCase{"a word no option starts stays the screens'", Start::DEFAULTS, {"--shows"}, {}, 5, "",
                    NO_TERMINAL}),
    NameByWhat());

// Catches --file being ignored by a mode, or the default file written in
// its place: every mode works on the file named, and /H after --file too.
TEST_F(ProgramRun, FileNamesTheFileEveryModeWorksOn) {
    // Two files with different records make a mix-up visible: QVANE.COM sorts ASCENDING and the
    // one in the sub folder DESCENDING, so each answer tells which file was read.
    std::filesystem::create_directory(dir.file("sub"));
    const std::filesystem::path other = dir.file("sub") / "OTHER.COM";
    write_file(target, original);
    write_file(other, target_image(changed_record()));

    RunResult got = run({"--file", "sub/OTHER.COM", "--get", "sort_order"});
    EXPECT_EQ(got.out, "DESCENDING\n");
    RunResult shown = run({"--file=sub/OTHER.COM", "--show"});
    EXPECT_EQ(shown.out, cfg_document_write(changed_record()));

    // The file holds DESCENDING at this point, so setting ASCENDING is a real change. The /H run
    // then works on the result, and the final bytes must show both.
    EXPECT_EQ(run({"--file", "sub/OTHER.COM", "--set", "sort_order=ASCENDING"}).exit_code, 0);
    EXPECT_EQ(run({"--file", "sub/OTHER.COM", "/Hd:\\x"}).exit_code, 0);
    // Starting from the changed record also demands that the file limit and the colour, which
    // neither command names, come through both writes.
    ConfigRecord expected = changed_record();
    expected.sort_order = 0xFF;
    // /H stores the path with zeros to the end of the field, so the four characters are laid over
    // a cleared one.
    std::memset(expected.support_path, 0, sizeof expected.support_path);
    std::memcpy(expected.support_path, "d:\\x", 4);
    EXPECT_EQ(read_file(other), Bytes(target_image(expected)));
    EXPECT_EQ(read_file(target), original) << "QVANE.COM is not touched";
}

}  // namespace
