// The key words and their names: the words the keyboard services hand out,
// and the names tests, tools and the fuzz corpus call them by.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

static_assert(key_named("Ctrl+Enter") == KEY_CTRL_ENTER);
static_assert(key_named("q") == 0x1071 && key_named("Q") == 0x1051);

// Catches a key word that differs from the PC BIOS word the program's keys
// are specified by (US layout, int 16h function 00h).
TEST(KeyWords, TheProgramsKeysAsTheBiosGivesThem) {
    const struct {
        uint16_t word;
        uint16_t bios;
    } cases[] = {
        {KEY_ESC, 0x011B},   {KEY_ENTER, 0x1C0D}, {KEY_BACKSPACE, 0x0E08}, {KEY_TAB, 0x0F09},
        {KEY_SHIFT_TAB, 0x0F00}, {KEY_SPACE, 0x3920}, {KEY_F1, 0x3B00},    {KEY_F8, 0x4200},
        {KEY_F9, 0x4300},    {KEY_F10, 0x4400},   {KEY_HOME, 0x4700},      {KEY_UP, 0x4800},
        {KEY_PGUP, 0x4900},  {KEY_LEFT, 0x4B00},  {KEY_RIGHT, 0x4D00},     {KEY_END, 0x4F00},
        {KEY_DOWN, 0x5000},  {KEY_PGDN, 0x5100},  {KEY_BREAK, 0x0000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.word, c.bios) << key_name(c.word);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(key_from_name("F" + std::to_string(n + 1)), 0x3B00 + (n << 8)) << "F" << n + 1;
}

// Catches two keys given one name, or a name that does not lead back to its
// word: every word the layout and the other names hold, in every column.
TEST(KeyNames, EveryWordHasOneNameThatLeadsBack) {
    std::map<std::string, uint16_t> seen;
    auto check = [&](uint16_t word) {
        const std::string name = key_name(word);
        EXPECT_EQ(key_from_name(name), word) << name;
        auto [at, added] = seen.emplace(name, word);
        EXPECT_TRUE(added || at->second == word) << name << " names two words";
    };
    for (const KeyLayoutRow& row : key_layout) {
        for (uint16_t word : {row.normal, row.shift, row.ctrl, row.alt})
            if (word != 0) check(word);
    }
    for (const KeyName& other : key_other_names) check(other.word);
}

// Catches names read wrongly: modifiers, typed characters, the keypad, and
// characters without a key.
TEST(KeyNames, NamesAsAPersonWritesThem) {
    const struct {
        const char* name;
        int word;
    } cases[] = {
        {"y", 0x1579},          {"Y", 0x1559},          {"!", 0x0221},
        {" ", KEY_SPACE},       {"*", 0x092A},          {"+", 0x0D2B},  // not the keypad's
        {"Keypad *", 0x372A},   {"Keypad 8", KEY_PAD_8}, {"Alt+Q", 0x1000},
        {"Ctrl+[", 0x1A1B},     {"Ctrl+C", 0x2E03},     {"Ctrl+2", 0x0300},
        {"Shift+Tab", KEY_SHIFT_TAB}, {"Shift+Enter", KEY_ENTER}, {"Alt+Esc", KEY_ALT_ESC},
        {"Ctrl+Break", 0x0000}, {"Char 82h", 0x0082},   {"Shift+1", 0x0221},
        // No such key.
        {"Ctrl+q", -1},  {"F13", -1},  {"Ctrl+1", -1}, {"Alt+Centre", -1},
        {"Char 00h", -1}, {"Char 8g", -1}, {"", -1},    {"Shift+", -1}, {"enter", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(key_from_name(c.name), c.word) << '"' << c.name << '"';
    EXPECT_EQ(key_name(0x0082), "Char 82h");
    EXPECT_EQ(key_name(0x3B31), "3B31h") << "a word no key gives";
}

}  // namespace
