// The compiled library as the program carries it: header, record heads, item
// tables and string areas, checked against the menus' published layout.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "config/menudata.h"

namespace {

uint8_t* bytes() { return cfg_menu_library_data; }
MenuLibrary* lib() { return cfg_menu_library(); }

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Menus in library order, walked by record length without the lookup code.
std::vector<Menu*> records() {
    std::vector<Menu*> out;
    uint8_t* p = bytes() + 104;
    for (int i = 0; i < 12 && p < bytes() + CFG_MENU_LIBRARY_SIZE; ++i) {
        out.push_back(reinterpret_cast<Menu*>(p));
        p += word_at(p + 31);
    }
    return out;
}

Menu* record(const char* name) {
    for (Menu* m : records())
        if (std::strcmp(m->name, name) == 0) return m;
    return nullptr;
}

// Catches a wrong header field, a source name without its zero fill, or reserved bytes lost.
TEST(MenuLibrary, HeaderBytesAreExact) {
    std::array<uint8_t, 104> expected{};
    const char source[] = "c:\\qv\\config\\cfgmenus";
    std::memcpy(expected.data(), source, sizeof source - 1);
    const uint8_t tail[] = {0x1A, 2, 0, 0, 0, 2, 12, 0, 1, 0, 2, 0, 0, 0,
                            0x55, 0x11, 1, 0, 4, 0};  // offsets 63..82; 4437 = 0x1155
    std::memcpy(expected.data() + 63, tail, sizeof tail);
    for (std::size_t i = 0; i < 104; ++i) EXPECT_EQ(bytes()[i], expected[i]) << "header byte " << i;
    EXPECT_EQ(+lib()->menu_count, 12);
    EXPECT_EQ(+lib()->first_menu, 1);
    EXPECT_EQ(+lib()->total_length, 4437);
}

// Catches a menu in the wrong place, with wrong geometry, frame, options, current item,
// result, state or length (the table the menus are laid out by, one row per menu).
TEST(MenuLibrary, EveryRecordHeadMatchesTheMenuTable) {
    struct Row {
        const char* name;
        int left, top, dx, dy, kind, style, options, items, current, result, state, length;
    };
    const Row table[] = {
        {"MAIN", 1, 1, 79, 23, 2, 1, 0x0D, 6, 2, 0xFF01, 0x01, 401},
        {"CONFIG", 1, 1, 79, 23, 1, 1, 0x19, 18, 1, 0xFF01, 0x02, 2664},
        {"PATH", 1, 22, 79, 3, 2, 2, 0x05, 2, 1, 0x0000, 0x01, 109},
        {"FILES", 1, 22, 79, 3, 2, 2, 0x05, 2, 1, 0x0000, 0x01, 125},
        {"FORMSIZE", 1, 22, 79, 3, 2, 2, 0x05, 2, 1, 0x0000, 0x01, 126},
        {"READERR", 1, 12, 79, 3, 2, 2, 0x05, 2, 1, 0x0000, 0x01, 146},
        {"WRITEERR", 1, 12, 79, 3, 2, 2, 0x05, 2, 1, 0x0000, 0x01, 146},
        {"SAVE", 19, 19, 46, 4, 2, 2, 0x05, 3, 2, 0xFF01, 0x02, 110},
        {"QUIT", 19, 19, 46, 4, 2, 2, 0x05, 3, 3, 0xFF02, 0x02, 111},
        {"OPENERR", 1, 12, 79, 3, 2, 2, 0x05, 2, 1, 0x0000, 0x01, 143},
        {"BADVER", 1, 12, 79, 3, 2, 2, 0x05, 2, 1, 0x0000, 0x01, 129},
        {"RESTORE", 19, 19, 46, 4, 2, 2, 0x05, 3, 3, 0xFF02, 0x02, 123},
    };
    auto menus = records();
    ASSERT_EQ(menus.size(), 12u);
    long sum = 104;
    for (std::size_t i = 0; i < 12; ++i) {
        const Row& r = table[i];
        Menu* m = menus[i];
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(m->name, r.name);
        for (std::size_t j = std::strlen(r.name); j < 9; ++j) EXPECT_EQ(m->name[j], 0);
        EXPECT_EQ(m->left, r.left);
        EXPECT_EQ(m->top, r.top);
        EXPECT_EQ(m->dx, r.dx);
        EXPECT_EQ(m->dy, r.dy);
        EXPECT_EQ(m->frame_kind, r.kind);
        EXPECT_EQ(m->frame_style, r.style);
        EXPECT_EQ(m->options, r.options);
        EXPECT_EQ(m->item_count, r.items);
        EXPECT_EQ(m->current, r.current);
        EXPECT_EQ(+m->result, r.result);
        EXPECT_EQ(m->state, r.state);
        EXPECT_EQ(+m->length, r.length);
        // The same in every menu, except hot_attr in CONFIG.
        EXPECT_EQ(m->fill_char, 0x20);
        EXPECT_EQ(m->frame_attr, 1);
        EXPECT_EQ(m->fill_attr, 1);
        EXPECT_EQ(m->title_attr, 0);
        EXPECT_EQ(m->item_attr, 1);
        EXPECT_EQ(m->current_attr, 2);
        EXPECT_EQ(m->inactive_attr, 0);
        EXPECT_EQ(m->pointer_attr, 3);
        EXPECT_EQ(m->hot_attr, std::strcmp(r.name, "CONFIG") == 0 ? 1 : 0);
        EXPECT_EQ(m->attr_bank, 4);
        EXPECT_EQ(m->options2, 0x04);
        EXPECT_EQ(m->reserved[0] | m->reserved[1] | m->reserved[2], 0);
        sum += m->length;
    }
    EXPECT_EQ(sum, 4437);
}

// Catches a broken record: lost marker, result not the current item's value, a stray or
// missing ITEM_DEFAULT, a gap or overlap in the string area, a text running past the record.
TEST(MenuLibrary, EveryRecordKeepsItsInvariants) {
    for (Menu* m : records()) {
        SCOPED_TRACE(m->name);
        EXPECT_EQ(m->marker, 0x1A);
        ASSERT_GE(m->current, 1);
        ASSERT_LE(m->current, m->item_count);
        EXPECT_EQ(+m->result, +menu_item(m, m->current)->value);
        int defaults = 0;
        for (uint8_t i = 1; i <= m->item_count; ++i) {
            MenuItem* it = menu_item(m, i);
            if (it->flags & ITEM_DEFAULT) {
                ++defaults;
                EXPECT_EQ(i, m->current);
            }
            EXPECT_EQ(it->flags & ~(ITEM_SELECTABLE | ITEM_DEFAULT), 0) << "item " << int{i};
            if (it->flags & ITEM_SELECTABLE) {
                EXPECT_NE(+it->value, 0) << "item " << int{i};
            }
        }
        EXPECT_EQ(defaults, 1);

        // Walk the string area: the title block, then the item blocks in offset order,
        // each four zero-terminated strings, ending exactly at length.
        const char* base = reinterpret_cast<const char*>(m);
        std::size_t pos = 38 + 8u * m->item_count;
        auto next_string = [&](std::string* s) {
            std::size_t end = pos;
            while (end < m->length && base[end] != 0) ++end;
            if (end >= m->length) return false;  // not terminated inside the record
            if (s) *s = std::string(base + pos, end - pos);
            pos = end + 1;
            return true;
        };
        std::string title, extra;
        ASSERT_TRUE(next_string(&title));
        ASSERT_TRUE(next_string(&extra));
        EXPECT_EQ(extra, "");
        std::vector<bool> seen(m->item_count + 1u, false);
        for (uint8_t k = 0; k < m->item_count; ++k) {
            uint8_t found = 0;
            for (uint8_t i = 1; i <= m->item_count; ++i)
                if (menu_item(m, i)->text_offset == pos) found = i;
            ASSERT_NE(found, 0) << "no item text begins at " << pos;
            EXPECT_FALSE(seen[found]);
            seen[found] = true;
            std::string text, help, action, fourth;
            ASSERT_TRUE(next_string(&text));
            ASSERT_TRUE(next_string(&help));
            ASSERT_TRUE(next_string(&action));
            ASSERT_TRUE(next_string(&fourth));
            EXPECT_EQ(fourth, "");
            EXPECT_LE(text.size(), menu_item(m, found)->width + 1u) << "item " << int{found};
        }
        EXPECT_EQ(pos, +m->length);
    }
}

// Catches a title or an action declaration lost from MAIN's string area.
TEST(MenuLibrary, MainTitleAndActionAreExact) {
    Menu* m = record("MAIN");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(menu_title(m), "Quorvane  Configuration  Utility                           Version 1.0");
    const char* item2 = menu_item_text(m, 2);
    EXPECT_STREQ(item2 + 36 + 1, "[Popup]   CONFIG");  // empty help, then the action
}

// Catches a reordered string area, an item table written in string order, or an item or text
// offset that moved in any menu: the offsets are worked out by the compiler, so these rows are
// where the layout is held to account.
TEST(MenuLibrary, EveryItemMatchesItsTable) {
    struct Row {
        const char* menu;
        int item, flags, col, row, width, value, offset;
        const char* text;  // nullptr: not checked here
    };
    const Row table[] = {
        {"MAIN", 1, 0x00, 2, 24, 76, 0x0000, 0x009E, "\x1B\x18\x19\x1A Select Function   ENTER Execute"},
        {"MAIN", 2, 0x41, 23, 8, 37, 0xFF01, 0x015A, "Modify Quorvane Configuration Items"},
        {"MAIN", 3, 0x01, 23, 10, 37, 0xFF02, 0x00E7, "Display Color Selection"},
        {"MAIN", 4, 0x01, 23, 12, 37, 0xFF03, 0x00C6, "Restore Default Configuration"},
        {"MAIN", 5, 0x01, 23, 14, 37, 0xFF03, 0x012E, "Save Configuration and Exit"},
        {"MAIN", 6, 0x01, 23, 16, 37, 0xFF04, 0x0102, "Quit Without Saving Changes"},
        {"CONFIG", 1, 0x41, 2, 3, 76, 0xFF01, 0x09D3, nullptr},
        {"CONFIG", 2, 0x01, 2, 4, 76, 0xFF02, 0x039D, nullptr},
        {"CONFIG", 3, 0x01, 2, 5, 76, 0xFF03, 0x0561, nullptr},
        {"CONFIG", 4, 0x01, 2, 6, 76, 0xFF04, 0x00D4, nullptr},
        {"CONFIG", 5, 0x01, 2, 7, 76, 0xFF05, 0x05E1, nullptr},
        {"CONFIG", 6, 0x01, 2, 8, 76, 0xFF06, 0x015B, nullptr},
        {"CONFIG", 7, 0x01, 2, 9, 76, 0xFF07, 0x0440, nullptr},
        {"CONFIG", 8, 0x01, 2, 10, 76, 0xFF08, 0x07B7, nullptr},
        {"CONFIG", 9, 0x01, 2, 11, 76, 0xFF09, 0x030B, nullptr},
        {"CONFIG", 10, 0x01, 2, 12, 76, 0xFF0A, 0x01E3, nullptr},
        {"CONFIG", 11, 0x01, 2, 13, 76, 0xFF0B, 0x04CB, nullptr},
        {"CONFIG", 12, 0x01, 2, 14, 76, 0xFF0C, 0x0701, nullptr},
        {"CONFIG", 13, 0x01, 2, 15, 76, 0xFF0D, 0x0271, nullptr},
        {"CONFIG", 14, 0x01, 2, 16, 76, 0xFF0E, 0x0676, nullptr},
        {"CONFIG", 15, 0x01, 2, 17, 76, 0xFF0E, 0x084F, nullptr},
        {"CONFIG", 16, 0x01, 2, 18, 76, 0xFF0F, 0x08E0, nullptr},
        {"CONFIG", 17, 0x01, 2, 20, 19, 0xFF10, 0x0988, "Return to Main Menu"},
        {"CONFIG", 18, 0x00, 2, 24, 76, 0xFF01, 0x078F, "\x1B\x18\x19\x1A Select Item   ENTER Change Item"},
        {"PATH", 1, 0x40, 4, 1, 54, 0, 0x003E, "Enter new Quorvane directory path"},
        {"PATH", 2, 0x00, 4, 2, 73, 0, 0x0038, "->"},
        {"FILES", 1, 0x40, 4, 1, 54, 0, 0x003E, "Enter new file/directory capacity (100 to 65,535)"},
        {"FILES", 2, 0x00, 4, 2, 73, 0, 0x0038, "->"},
        {"FORMSIZE", 1, 0x40, 4, 1, 54, 0, 0x003E, "Enter new print form length in lines (0 to 65,535)"},
        {"FORMSIZE", 2, 0x00, 4, 2, 73, 0, 0x0038, "->"},
        {"READERR", 1, 0x40, 4, 1, 54, 0, 0x0071, "Error reading QVANE.COM file."},
        {"READERR", 2, 0x00, 4, 2, 60, 0, 0x0038, "File is either corrupted, or is an incorrect version."},
        {"WRITEERR", 1, 0x40, 4, 1, 54, 0, 0x0070, "Error updating QVANE.COM file."},
        {"WRITEERR", 2, 0x00, 4, 2, 60, 0, 0x0038, "File is either corrupted or is an incorrect version."},
        {"OPENERR", 1, 0x40, 4, 1, 54, 0, 0x0071, "Can't open QVANE.COM file."},
        {"OPENERR", 2, 0x00, 4, 2, 60, 0, 0x0038, "This file must be in the default drive and directory."},
        {"BADVER", 1, 0x40, 4, 1, 61, 0, 0x0060, "Error reading QVANE.COM file."},
        {"BADVER", 2, 0x00, 4, 2, 60, 0, 0x0038, "Program version number is incorrect."},
        {"SAVE", 1, 0x00, 9, 1, 28, 0, 0x0047, "Save configuration changes?"},
        {"SAVE", 2, 0x41, 14, 3, 5, 0xFF01, 0x0066, " Yes"},
        {"SAVE", 3, 0x01, 28, 3, 4, 0xFF02, 0x0040, " No"},
        {"QUIT", 1, 0x00, 9, 1, 28, 0, 0x0047, "Quit and throw away changes?"},
        {"QUIT", 2, 0x01, 14, 3, 5, 0xFF01, 0x0067, " Yes"},
        {"QUIT", 3, 0x41, 28, 3, 4, 0xFF02, 0x0040, " No"},
        {"RESTORE", 1, 0x00, 3, 1, 41, 0, 0x0047, "Throw away changes and restore defaults?"},
        {"RESTORE", 2, 0x01, 14, 3, 5, 0xFF01, 0x0073, " Yes"},
        {"RESTORE", 3, 0x41, 28, 3, 4, 0xFF02, 0x0040, " No"},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(std::string(r.menu) + " item " + std::to_string(r.item));
        Menu* m = record(r.menu);
        ASSERT_NE(m, nullptr);
        ASSERT_LE(r.item, m->item_count);
        MenuItem* it = menu_item(m, static_cast<uint8_t>(r.item));
        EXPECT_EQ(it->flags, r.flags);
        EXPECT_EQ(it->col, r.col);
        EXPECT_EQ(it->row, r.row);
        EXPECT_EQ(it->width, r.width);
        EXPECT_EQ(+it->value, r.value);
        EXPECT_EQ(+it->text_offset, r.offset);
        if (r.text) {
            EXPECT_STREQ(menu_item_text(m, static_cast<uint8_t>(r.item)), r.text);
        }
    }
}

// Catches a wrong value-field placeholder or a text that changed length, which would shift
// everything the program rewrites in place.
TEST(MenuLibrary, ConfigItemTextsHaveTheirFixedShape) {
    Menu* m = record("CONFIG");
    ASSERT_NE(m, nullptr);
    const char* t1 = menu_item_text(m, 1);
    EXPECT_STREQ(t1, "Quorvane Path C:\\45678901234567890123456789012345678901234567890123456789012");
    EXPECT_STREQ(t1 + 77, "  Set the path where Quorvane support files are stored.");
    EXPECT_EQ(+menu_item(m, 1)->text_offset, 0x09D3);
    for (uint8_t i = 2; i <= 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::strlen(menu_item_text(m, i)), 76u);
        EXPECT_EQ(menu_item_text(m, i)[55], ' ');  // the label is blank-filled up to the value
    }
    EXPECT_STREQ(menu_item_text(m, 10),
                 "Filename Separator                                      \".\"_________________");
    EXPECT_STREQ(menu_item_text(m, 17), "Return to Main Menu");
    EXPECT_STREQ(menu_title(m), "Quorvane Configuration Items");
}

// Catches a wrong head byte in one of the small boxes (the exact 38 bytes of SAVE).
TEST(MenuLibrary, SaveHeadBytesAreExact) {
    const uint8_t expected[38] = {
        'S', 'A', 'V', 'E', 0, 0, 0, 0, 0,  // name
        0x01, 0xFF,                         // result
        19, 19, 46, 4, 2, 2,                // left top dx dy frame_style frame_kind
        0x20, 0x05,                         // fill_char options
        1, 1, 0, 1, 2, 0, 3, 0,             // frame fill title item current inactive pointer hot
        3, 2, 0x02, 0x1A,                   // item_count current state marker
        110, 0,                             // length
        4, 0x04, 0, 0, 0};                  // attr_bank options2 reserved
    Menu* m = record("SAVE");
    ASSERT_NE(m, nullptr);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(m);
    for (int i = 0; i < 38; ++i) EXPECT_EQ(p[i], expected[i]) << "SAVE byte " << i;
    EXPECT_STREQ(menu_item_text(m, 2), " Yes");
    EXPECT_STREQ(menu_item_text(m, 3), " No");
    EXPECT_EQ(+menu_item(m, 2)->text_offset, 0x0066);
}

}  // namespace
