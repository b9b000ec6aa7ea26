// Finding menus by number and by name.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/menudata.h"

namespace {

MenuLibrary* shipped() { return cfg_menu_library(); }
Menu* at(std::size_t offset) { return reinterpret_cast<Menu*>(cfg_menu_library_data + offset); }

// Catches folding applied to the wrong range (only a-z fold; "{" and "`" border it) or a
// prefix taken as a match.
TEST(MenuNameEqual, FoldsOnlyLowerCaseLettersAndComparesTheWholeName) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"MAIN", "MAIN", true},   {"main", "MAIN", true},  {"MAIN", "main", true},
        {"a", "A", true},         {"z", "Z", true},        {"", "", true},
        {"MAI", "MAIN", false},   {"MAIN", "MAI", false},  {"MAINX", "MAIN", false},
        {"", "MAIN", false},      {"{", "[", false},       {"`", "@", false},
        {"\xE1", "\xC1", false},  {"A", "a", true},        {"SAVE", "SAVF", false},
    };
    for (const Case& c : cases) EXPECT_EQ(menu_name_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// Catches a walk that counts from 0, ignores the 8-bit limit, or steps by a fixed size.
TEST(MenuByNumber, WalksRecordsByTheirLengths) {
    EXPECT_EQ(menu_by_number(shipped(), 0), at(104));
    EXPECT_EQ(menu_by_number(shipped(), 1), at(104));
    EXPECT_EQ(menu_by_number(shipped(), 2), at(104 + 401));
    EXPECT_EQ(menu_by_number(shipped(), 3), at(104 + 401 + 2664));
    EXPECT_STREQ(menu_by_number(shipped(), 12)->name, "RESTORE");
    EXPECT_EQ(menu_by_number(shipped(), 256 + 2), at(104 + 401));  // only the low 8 bits count
}

// Catches a case-sensitive search, a prefix match, or an off-by-one in the backward walk.
TEST(MenuFind, FindsTheLibraryMenusByName) {
    EXPECT_EQ(menu_find(shipped(), "MAIN"), at(104));
    EXPECT_EQ(menu_find(shipped(), "main"), at(104));
    EXPECT_EQ(menu_find(shipped(), "Main"), at(104));
    EXPECT_EQ(menu_find(shipped(), "RESTORE"), menu_by_number(shipped(), 12));
    const char* names[] = {"MAIN",    "CONFIG",   "PATH", "FILES", "FORMSIZE", "READERR",
                           "WRITEERR", "SAVE",    "QUIT", "OPENERR", "BADVER", "RESTORE"};
    for (uint16_t n = 1; n <= 12; ++n) EXPECT_EQ(menu_find(shipped(), names[n - 1]), menu_by_number(shipped(), n));
    for (const char* missing : {"MAI", "MAINS", "MAINa", "", "SAVE "}) EXPECT_EQ(menu_find(shipped(), missing), nullptr) << missing;
}

// A hand-built library of three minimal menus: "DUP", "other", "dup".
struct TinyLibrary {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(104, 0);
    TinyLibrary() {
        for (const char* name : {"DUP", "other", "dup"}) {
            std::vector<uint8_t> r(38 + 8 + 2 + 4, 0);  // head, one item, title block, item block
            std::memcpy(r.data(), name, std::strlen(name));
            r[27] = 1;      // item_count
            r[28] = 1;      // current
            r[30] = 0x1A;
            r[31] = static_cast<uint8_t>(r.size());
            r[38] = 0x40;   // ITEM_DEFAULT
            r[44] = 48;     // text_offset
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        bytes[63] = 0x1A;
        bytes[64] = bytes[68] = 2;
        bytes[69] = 3;  // menu_count
        bytes[71] = 1;  // first_menu
    }
    MenuLibrary* lib() { return reinterpret_cast<MenuLibrary*>(bytes.data()); }
    Menu* menu(int n) { return reinterpret_cast<Menu*>(bytes.data() + 104 + 52 * (n - 1)); }
};

// Catches a search that runs first to last (the later of two equal names must win) or that
// folds only the query and not the stored name.
TEST(MenuFind, LaterOfTwoEqualNamesWins) {
    TinyLibrary tiny;
    EXPECT_EQ(menu_find(tiny.lib(), "DUP"), tiny.menu(3));
    EXPECT_EQ(menu_find(tiny.lib(), "dup"), tiny.menu(3));
    EXPECT_EQ(menu_find(tiny.lib(), "OTHER"), tiny.menu(2));
    EXPECT_EQ(menu_find(tiny.lib(), "DU"), nullptr);
}

}  // namespace
