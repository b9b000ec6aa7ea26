// Fixtures for the menu tests: a headless screen with an attribute table
// whose entries all differ (so a cell's byte tells which entry drew it), the
// program's menu library put back after each test (runs change it in place),
// and small menus built in a test for the features no library menu uses.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "config/menudata.h"
#include "menu/menu.h"
#include "tests/menu/golden_attributes.h"
#include "tests/support/headless_screen.h"
#include "tests/support/screen_dump.h"

inline constexpr uint8_t MENU_ATTR_0 = 0x1E;
inline constexpr uint8_t MENU_ATTR_1 = 0x1F;
inline constexpr uint8_t MENU_ATTR_2 = 0x70;
inline constexpr uint8_t MENU_ATTR_3 = 0x71;
inline constexpr uint8_t CLEARED_ATTR = 0x8F;

class MenuScreenTest : public HeadlessScreenTest {
protected:
    void SetUp() override {
        HeadlessScreenTest::SetUp();
        std::memcpy(saved_library_, cfg_menu_library_data, sizeof saved_library_);
        start_display(3);
        for (int i = 0; i < 8; ++i) {
            attribute_table.entries[i] = TEST_ENTRIES[i];
            attribute_table.entries[32 + i] = TEST_ENTRIES[i];
        }
        vid_reset_screen();
    }
    void TearDown() override {
        std::memcpy(cfg_menu_library_data, saved_library_, sizeof saved_library_);
        HeadlessScreenTest::TearDown();
    }

    static Menu* library_menu(const char* name) {
        Menu* menu = menu_find(cfg_menu_library(), name);
        EXPECT_NE(menu, nullptr) << name;
        return menu;
    }

    uint8_t char_at(int row, int column) { return screen()[((row - 1) * 80 + column - 1) * 2]; }
    uint8_t attr_at(int row, int column) { return screen()[((row - 1) * 80 + column - 1) * 2 + 1]; }

private:
    uint8_t saved_library_[CFG_MENU_LIBRARY_SIZE];
};

struct TestItem {
    uint8_t flags;
    uint8_t col;
    uint8_t row;
    uint8_t width;
    uint16_t value;
    const char* text;
    const char* help = "";
};

// A menu record laid out as the library lays one out: head, item table,
// title block, then one block of four strings per item.  Head fields take the
// library's usual values and can be changed through menu() afterwards.
class TestMenu {
public:
    TestMenu(uint8_t left, uint8_t top, uint8_t dx, uint8_t dy, const char* title,
             std::initializer_list<TestItem> items) {
        std::memset(bytes_, 0, sizeof bytes_);
        Menu* m = menu();
        std::strcpy(m->name, "TEST");
        m->left = left;
        m->top = top;
        m->dx = dx;
        m->dy = dy;
        m->frame_style = 1;
        m->frame_kind = 1;
        m->fill_char = 0x20;
        m->options = OPT_ALWAYS;
        m->frame_attr = 1;
        m->fill_attr = 1;
        m->title_attr = 0;
        m->item_attr = 1;
        m->current_attr = 2;
        m->inactive_attr = 0;
        m->pointer_attr = 3;
        m->hot_attr = 0;
        m->item_count = static_cast<uint8_t>(items.size());
        m->current = 1;
        m->marker = MENU_MARKER;
        m->attr_bank = 4;
        m->options2 = OPT2_WRAP;
        std::size_t at = MENU_HEAD + sizeof(MenuItem) * items.size();
        at = put(at, title);
        at = put(at, "");
        uint8_t i = 1;
        for (const TestItem& item : items) {
            MenuItem* e = menu_item(m, i++);
            e->flags = item.flags;
            e->col = item.col;
            e->row = item.row;
            e->width = item.width;
            e->value = item.value;
            e->text_offset = static_cast<uint16_t>(at);
            at = put(at, item.text);
            at = put(at, item.help);
            at = put(at, "");
            at = put(at, "");
        }
        m->length = static_cast<uint16_t>(at);
    }
    Menu* menu() { return reinterpret_cast<Menu*>(bytes_); }

private:
    std::size_t put(std::size_t at, const char* text) {
        const std::size_t n = std::strlen(text) + 1;
        if (at + n > sizeof bytes_) {
            ADD_FAILURE() << "test menu too large";
            return at;
        }
        std::memcpy(bytes_ + at, text, n);
        return at + n;
    }
    alignas(4) uint8_t bytes_[2048];
};
