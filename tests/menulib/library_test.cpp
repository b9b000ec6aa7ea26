// The compiled library as the program carries it.  Its exact bytes are held
// to account by the committed listing (tests/menulib/cfgmenus.listing),
// which tools/regen writes and a person reviews whenever it changes; the
// other tests here check what must hold of any library the compiler writes,
// whatever the description says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/menudata.h"
#include "qv_menudata_items.h"
#include "tools/menu_listing.h"

namespace {

uint8_t* bytes() { return cfg_menu_library_data; }
MenuLibrary* lib() { return cfg_menu_library(); }

// Menus in library order, walked by record length without the lookup code,
// as far as the records stay inside the library.
std::vector<Menu*> records() {
    std::vector<Menu*> out;
    std::size_t at = sizeof(MenuLibrary);
    for (int i = 0; i < lib()->menu_count && at + sizeof(Menu) <= CFG_MENU_LIBRARY_SIZE; ++i) {
        Menu* m = reinterpret_cast<Menu*>(bytes() + at);
        if (m->length < sizeof(Menu) + sizeof(MenuItem) * m->item_count || at + m->length > CFG_MENU_LIBRARY_SIZE)
            break;
        out.push_back(m);
        at += m->length;
    }
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Catches a shipped library that is not the reviewed one: any byte that
// differs from the committed listing, shown as the first listed line that differs.
TEST(MenuLibrary, ShippedBytesAreTheReviewedListing) {
    std::ifstream in(LISTING_PATH, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << LISTING_PATH;
    std::ostringstream committed;
    committed << in.rdbuf();
    const std::string shipped = menu_listing(bytes(), CFG_MENU_LIBRARY_SIZE);
    if (shipped == committed.str()) return;
    // The lines that differ, up to a few: the size and digest line first, then what moved.
    const auto want = lines_of(committed.str()), got = lines_of(shipped);
    std::ostringstream differences;
    int shown = 0;
    for (std::size_t n = 0; n < std::max(want.size(), got.size()) && shown < 4; ++n) {
        const std::string listed = n < want.size() ? want[n] : "(nothing)", built = n < got.size() ? got[n] : "(nothing)";
        if (listed == built) continue;
        differences << "\nline " << n + 1 << "\n  listed:  " << listed << "\n  shipped: " << built;
        ++shown;
    }
    ADD_FAILURE() << "the library differs from " << LISTING_PATH << differences.str()
                  << "\nRun tools/regen and review the diff.";
}

// Catches a header that lost one of its fixed bytes or the zero fill of its
// source name, or a menu count or total length that disagrees with the records.
TEST(MenuLibrary, HeaderAgreesWithTheRecords) {
    const MenuLibrary* h = lib();
    // The name the program's library is known by, then zero bytes to the end of the field.
    const char source[] = "c:\\qv\\config\\cfgmenus";
    EXPECT_EQ(std::memcmp(h->source_name, source, sizeof source), 0);
    for (std::size_t i = sizeof source; i < sizeof h->source_name; ++i) EXPECT_EQ(h->source_name[i], 0) << i;
    EXPECT_EQ(h->marker, MENU_MARKER);
    EXPECT_EQ(h->format1, 2);
    EXPECT_EQ(h->format2, 2);
    EXPECT_EQ(+h->reserved2, 2);
    EXPECT_EQ(+h->reserved3, 0);
    EXPECT_EQ(+h->reserved4, 1);
    EXPECT_EQ(+h->reserved5, 4);
    for (uint8_t b : h->reserved1) EXPECT_EQ(b, 0);
    for (uint8_t b : h->reserved6) EXPECT_EQ(b, 0);

    const auto menus = records();
    EXPECT_EQ(menus.size(), +h->menu_count) << "a record runs past the library or is shorter than its item table";
    EXPECT_GE(+h->first_menu, 1);
    EXPECT_LE(+h->first_menu, +h->menu_count);
    EXPECT_EQ(+h->total_length, CFG_MENU_LIBRARY_SIZE);
    std::size_t sum = sizeof(MenuLibrary);
    for (Menu* m : menus) {
        EXPECT_EQ(reinterpret_cast<uint8_t*>(m), bytes() + sum) << m->name << ": the records are not end to end";
        sum += m->length;
    }
    EXPECT_EQ(sum, +h->total_length);
}

// Catches a broken record: a name without its zero fill or given twice, a lost marker, a
// result not the current item's value, a stray or missing ITEM_DEFAULT, a text offset outside
// the string area or not at the start of its block, a gap or overlap in the string area, a
// string running past the record, or a text, help text or item off the screen or past its field.
TEST(MenuLibrary, EveryRecordKeepsItsInvariants) {
    std::set<std::string> names;
    for (Menu* m : records()) {
        SCOPED_TRACE(m->name);
        const std::size_t name_length = strnlen(m->name, sizeof m->name);
        ASSERT_LT(name_length, sizeof m->name);
        EXPECT_GT(name_length, 0u);
        for (std::size_t j = name_length; j < sizeof m->name; ++j) EXPECT_EQ(m->name[j], 0);
        EXPECT_TRUE(names.insert(m->name).second) << "a second menu of this name";
        EXPECT_EQ(m->marker, MENU_MARKER);
        EXPECT_EQ(m->reserved[0] | m->reserved[1] | m->reserved[2], 0);
        EXPECT_GE(m->left, 1);
        EXPECT_GE(m->top, 1);
        EXPECT_LE(m->left + m->dx, 80);
        EXPECT_LE(m->top + m->dy, 25);
        ASSERT_GE(m->current, 1);
        ASSERT_LE(m->current, m->item_count);
        EXPECT_EQ(+m->result, +menu_item(m, m->current)->value);
        int defaults = 0;
        for (uint8_t i = 1; i <= m->item_count; ++i) {
            MenuItem* it = menu_item(m, i);
            SCOPED_TRACE("item " + std::to_string(i));
            if (it->flags & ITEM_DEFAULT) {
                ++defaults;
                EXPECT_EQ(i, m->current);
            }
            EXPECT_EQ(it->flags & ~(ITEM_SELECTABLE | ITEM_DEFAULT), 0);
            if (it->flags & ITEM_SELECTABLE) {
                EXPECT_NE(+it->value, 0);
            }
            EXPECT_GE(m->left + it->col - 1, 1);
            EXPECT_LE(m->left + it->col + it->width, 80);
            EXPECT_LE(m->top + it->row, 25);
        }
        EXPECT_EQ(defaults, 1);

        // Walk the string area: the title block, then the item blocks in offset order,
        // each four zero-terminated strings, ending exactly at length.
        const char* base = reinterpret_cast<const char*>(m);
        const std::size_t area = sizeof(Menu) + sizeof(MenuItem) * m->item_count;
        for (uint8_t i = 1; i <= m->item_count; ++i) {
            EXPECT_GE(+menu_item(m, i)->text_offset, area) << "item " << int{i};
            EXPECT_LT(+menu_item(m, i)->text_offset, +m->length) << "item " << int{i};
        }
        std::size_t pos = area;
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
        EXPECT_EQ(title, menu_title(m));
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
            EXPECT_EQ(text, menu_item_text(m, found));
            EXPECT_LE(text.size(), menu_item(m, found)->width + 1u) << "item " << int{found};
            if (!help.empty()) {
                EXPECT_LE(help.size(), m->dx - 3u) << "item " << int{found};
            }
        }
        EXPECT_EQ(pos, +m->length);
    }
}

// Catches a CONFIG item text of another length or with its label running into the value
// field: the program writes the values in place, at fixed characters of these texts.
TEST(MenuLibrary, ConfigItemTextsHaveTheShapeTheEditorWritesInto) {
    Menu* m = menu_find(lib(), "CONFIG");
    ASSERT_NE(m, nullptr);
    for (uint8_t i = 1; i <= CFG_ITEM_COUNT; ++i) {
        SCOPED_TRACE(i);
        const char* text = menu_item_text(m, i);
        EXPECT_EQ(std::strlen(text), CFG_VALUE_COLUMN + 20u);  // the value field is 20 characters
        // The path's label ends at character 13, the others' before the value column.
        EXPECT_EQ(text[i == CONFIG_PATH ? 13 : CFG_VALUE_COLUMN - 1], ' ');
    }
    EXPECT_GT(CONFIG_RETURN, CFG_ITEM_COUNT);
}

}  // namespace
