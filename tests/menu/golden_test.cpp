// Every menu of the library as menu_show draws it on a cleared screen,
// compared with the reviewed screens in tests/golden/menus (written by
// make_menu_goldens from the library's listing and the layout rules alone;
// tools/regen runs it).
#include <cstring>
#include <string>
#include <vector>

#include "tests/menu/menu_test_support.h"
#include "tests/support/param_name.h"

namespace {

// The names of the library's menus, in library order.
std::vector<std::string> library_menus() {
    std::vector<std::string> names;
    for (uint16_t k = 1; k <= cfg_menu_library()->menu_count; ++k)
        names.push_back(menu_by_number(cfg_menu_library(), k)->name);
    return names;
}

class MenuGolden : public MenuScreenTest, public ::testing::WithParamInterface<std::string> {};

// Catches any misplaced frame, divider, title, item, hot-key mark or help
// text, and any cell drawn under the wrong attribute bank or number.
TEST_P(MenuGolden, DrawsAsLaidOut) {
    Menu* menu = library_menu(GetParam().c_str());
    ASSERT_NE(menu, nullptr);
    uint8_t before[CFG_MENU_LIBRARY_SIZE];
    std::memcpy(before, cfg_menu_library_data, sizeof before);

    menu_show(menu);

    expect_screen(screen(), (std::string("menus/") + GetParam()).c_str());
    // Drawing reads the record only, and hands the caller's bank back.
    EXPECT_EQ(std::memcmp(before, cfg_menu_library_data, sizeof before), 0);
    EXPECT_EQ(video_state.attribute_bank, 0);
}

INSTANTIATE_TEST_SUITE_P(Library, MenuGolden, ::testing::ValuesIn(library_menus()),
                         [](const auto& p) { return param_name(p.param); });

// Catches an entry box that leaves another attribute for the entry field
// drawn after it: the prompt's number 0 under the menu's bank stays in use.
TEST_F(MenuScreenTest, EntryBoxLeavesItsPromptAttributeInUse) {
    menu_show(library_menu("PATH"));
    EXPECT_EQ(video_state.attribute, MENU_ATTR_0);
    EXPECT_EQ(video_state.attribute_number, 0);
    EXPECT_EQ(video_state.attribute_bank, 0);
}

}  // namespace
