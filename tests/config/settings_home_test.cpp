// The settings at home: the completion script the build writes and the
// README and manual page, against the program's table of settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "config/settings/settings.h"
#include "tests/support/param_name.h"

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the completion function offers for the line typed so far.  In the C
// locale: bash warns on standard error about a locale of the developer's
// shell that this machine lacks.
std::string complete(const std::string& line) {
    std::string command = "LC_ALL=C bash -c '"
                          "COMP_WORDBREAKS=$\" \\t\\n\\\"\\x27><=;|&(:\"; "
                          "source \"$0\"; COMP_LINE=\"$1\"; COMP_POINT=${#COMP_LINE}; _qvconfig; "
                          "((${#COMPREPLY[@]})) && printf \"%s\\n\" \"${COMPREPLY[@]}\"' " QV_COMPLETION_SCRIPT " \"" + line + "\" 2>&1";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return "(no bash)";
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

struct CompletionCase {
    const char* what;
    const char* line;
    const char* offered;  // every word offered, one a line
};

void PrintTo(const CompletionCase& c, std::ostream* out) { *out << c.what; }

class Completion : public ::testing::TestWithParam<CompletionCase> {};

// Catches a script that offers names or values the program does not take,
// or none where it takes some: options, names after --get and --set, and
// a choice's values after NAME= (blanks escaped as the shell needs them).
TEST_P(Completion, OffersWhatTheProgramTakes) {
    EXPECT_EQ(complete(GetParam().line), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Completion,
    ::testing::Values(CompletionCase{"options", "qvconfig --s", "--show\n--set\n"},
                      CompletionCase{"a name to get", "qvconfig --get sort_o", "sort_order\n"},
                      CompletionCase{"a name to set", "qvconfig --file x --set colour.main_h", "colour.main_highlight_bar=\n"},
                      CompletionCase{"a choice in any case", "qvconfig --set sort_order=asc", "ASCENDING\n"},
                      CompletionCase{"a choice with a blank", "qvconfig --set print_redirection=", "STANDARD\\ OUTPUT\nPRINTER\n"},
                      CompletionCase{"a colour after escaped blanks",
                                     "qvconfig --set monochrome.main_blinking=BLINKING\\ WHITE\\ ON\\ R",
                                     "BLINKING\\ WHITE\\ ON\\ RED\n"},
                      CompletionCase{"a colour from its first word", "qvconfig --set colour.main_upper_case=YELLOW",
                                     "YELLOW\\ ON\\ BLACK\nYELLOW\\ ON\\ BLUE\nYELLOW\\ ON\\ GREEN\nYELLOW\\ ON\\ CYAN\n"
                                     "YELLOW\\ ON\\ RED\nYELLOW\\ ON\\ MAGENTA\nYELLOW\\ ON\\ BROWN\nYELLOW\\ ON\\ LIGHT\\ GREY\n"},
                      CompletionCase{"nothing for a number", "qvconfig --set file_limit=1", ""}),
    NameByWhat());

// Catches a setting added to the table but not to the README or the manual
// page: both name every setting, role and set, and the README every colour.
TEST(Documentation, NamesEverySetting) {
    std::string readme = read_text(QV_SOURCE_DIR "/README.md");
    std::string manual = read_text(QV_SOURCE_DIR "/docs/qvconfig.1");
    for (std::size_t at = manual.find("\\%"); at != std::string::npos; at = manual.find("\\%", at)) manual.erase(at, 2);
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(manual.empty());
    for (const CfgItem& item : cfg_items) {
        EXPECT_NE(readme.find(std::string("`") + item.name + "`"), std::string::npos) << item.name;
        EXPECT_NE(manual.find(item.name), std::string::npos) << item.name;
        for (std::size_t i = 0; i < CFG_SETTING_COUNT; ++i) {
            if (cfg_setting(i).item != &item) continue;
            for (const std::string& choice : cfg_setting_choices(i)) {
                if (choice.size() > 1) {
                    EXPECT_NE(readme.find("`" + choice + "`"), std::string::npos) << choice;
                }
            }
        }
    }
    for (const CfgAttributeRole& role : cfg_attribute_roles) {
        EXPECT_NE(readme.find(std::string("`") + role.name + "`"), std::string::npos) << role.name;
        EXPECT_NE(manual.find(role.name), std::string::npos) << role.name;
    }
    for (const char* colour : cfg_colours) EXPECT_NE(readme.find(std::string("`") + colour + "`"), std::string::npos) << colour;
    for (const CfgAttributeSet& set : cfg_attribute_sets) {
        EXPECT_NE(readme.find(std::string("`") + set.name + ".ROLE`"), std::string::npos) << set.name;
        EXPECT_NE(manual.find(set.name), std::string::npos) << set.name;
    }
}

}  // namespace
