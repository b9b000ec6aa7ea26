// How colours are shown, decided once from the environment and terminfo.
#include <gtest/gtest.h>

#include "platform/terminal/term_caps.h"

namespace {

struct PaletteCase {
    const char* what;
    PaletteFacts facts;
    bool monochrome;
    Palette palette;
};

// Catches a rule applied out of order, an override not honoured (or one
// with an unknown value honoured), or a terminal's own claim ignored.
TEST(PaletteChoice, FirstMatchingRuleWins) {
    const PaletteCase cases[] = {
        {"NO_COLOR", {"1", "vga", "truecolor", 256, true}, true, Palette::TERMINAL},
        {"empty NO_COLOR is unset", {"", nullptr, nullptr, 16, false}, false, Palette::TERMINAL},
        {"fewer than 8 colours", {nullptr, "vga", "truecolor", 2, true}, true, Palette::TERMINAL},
        {"no colours known", {nullptr, nullptr, nullptr, 0, false}, true, Palette::TERMINAL},
        {"QVCONFIG_PALETTE=terminal", {nullptr, "terminal", "truecolor", 256, true}, false, Palette::TERMINAL},
        {"QVCONFIG_PALETTE=vga", {nullptr, "vga", nullptr, 8, false}, false, Palette::DIRECT},
        {"an unknown QVCONFIG_PALETTE is ignored", {nullptr, "VGA", nullptr, 256, false}, false, Palette::CUBE256},
        {"COLORTERM=truecolor", {nullptr, nullptr, "truecolor", 8, false}, false, Palette::DIRECT},
        {"COLORTERM=24bit", {nullptr, nullptr, "24bit", 256, false}, false, Palette::DIRECT},
        {"another COLORTERM", {nullptr, nullptr, "yes", 256, false}, false, Palette::CUBE256},
        {"terminfo RGB or Tc", {nullptr, nullptr, nullptr, 256, true}, false, Palette::DIRECT},
        {"256 colours", {nullptr, nullptr, nullptr, 256, false}, false, Palette::CUBE256},
        {"16 colours", {nullptr, nullptr, nullptr, 16, false}, false, Palette::TERMINAL},
        {"8 colours", {nullptr, nullptr, nullptr, 8, false}, false, Palette::TERMINAL},
    };
    for (const PaletteCase& c : cases) {
        PaletteChoice choice = term_choose_palette(c.facts);
        EXPECT_EQ(choice.monochrome, c.monochrome) << c.what;
        if (!c.monochrome) {
            EXPECT_EQ(choice.palette, c.palette) << c.what;
        }
    }
}

}  // namespace
