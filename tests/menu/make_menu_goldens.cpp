// Writes the expected screens of the program's menus, tests/golden/menus/*.screen.
//
// Each screen is laid out here from the menu's geometry and texts, as the
// committed listing of the library states them (tests/menulib/cfgmenus.listing),
// by the layout rules of the menu display, written out again below: boxes,
// dividers, the centred title, items in their fields, the help line and the
// hot-key marks.  Nothing here calls the drawing code or looks at what it
// drew, so a fault in either shows as a difference in the golden test.  A
// feature no menu of the library uses is refused, not guessed: lay it out
// here from the rules before a menu uses it.
//
//   make_menu_goldens LISTING FOLDER           writes FOLDER/<menu>.screen, removes stray ones
//   make_menu_goldens --check LISTING FOLDER   writes nothing; names each stale file
//
// tools/regen runs the first form after menuc has written the listing; the
// test suite runs the second.  Review a changed screen cell by cell against
// the layout before committing it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "menu/menu.h"
#include "tests/menu/golden_attributes.h"
#include "tests/support/screen_dump.h"
#include "tools/derived_file.h"
#include "tools/menu_listing.h"

namespace {

namespace fs = std::filesystem;

struct NotLaidOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The four box styles: corners, top and bottom edge, sides, joints.
struct Style {
    uint8_t top_left, top_right, bottom_left, bottom_right, top_edge, bottom_edge, left_edge, right_edge,
        left_joint, right_joint;
};
constexpr Style STYLES[5] = {
    {},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3, 0xC3, 0xB4},  // 1 single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA, 0xCC, 0xB9},  // 2 double line
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDC, 0xDB, 0xDB, 0xDB, 0xDB},  // 3 solid block
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 4 blank
};

// A cleared 80 x 25 page: blanks in entry 0, as vid_reset_screen leaves it.
struct Page {
    uint8_t cells[DUMP_ROWS * DUMP_COLUMNS * 2];
    Page() {
        for (std::size_t i = 0; i < sizeof cells; i += 2) {
            cells[i] = 0x20;
            cells[i + 1] = TEST_ENTRIES[0];
        }
    }
    void put(long row, long column, uint8_t ch, uint8_t attribute) {
        if (row < 1 || row > DUMP_ROWS || column < 1 || column > DUMP_COLUMNS)
            throw NotLaidOut("a cell at row " + std::to_string(row) + ", column " + std::to_string(column) +
                             " is off the page");
        const std::size_t at = static_cast<std::size_t>(((row - 1) * DUMP_COLUMNS + column - 1) * 2);
        cells[at] = ch;
        cells[at + 1] = attribute;
    }
    // `text` from `column` on, then blanks: exactly `cells` cells.
    void field(long row, long column, const std::string& text, long cells_wide, uint8_t attribute) {
        for (long i = 0; i < cells_wide; ++i)
            put(row, column + i, i < static_cast<long>(text.size()) ? static_cast<uint8_t>(text[static_cast<std::size_t>(i)]) : 0x20,
                attribute);
    }
    void run(long row, long first, long last, uint8_t ch, uint8_t attribute) {
        for (long c = first; c <= last; ++c) put(row, c, ch, attribute);
    }
};

const Style& style_of(long number) {
    if (number < 1 || number > 4) throw NotLaidOut("box style " + std::to_string(number));
    return STYLES[number];
}

// The frame on the outline, the inside filled unless `fill` is 0.
void box(Page& page, long left, long top, long right, long bottom, uint8_t frame, uint8_t fill_attribute,
         long fill, const Style& s) {
    page.put(top, left, s.top_left, frame);
    page.run(top, left + 1, right - 1, s.top_edge, frame);
    page.put(top, right, s.top_right, frame);
    for (long r = top + 1; r < bottom; ++r) {
        page.put(r, left, s.left_edge, frame);
        if (fill != 0) page.run(r, left + 1, right - 1, static_cast<uint8_t>(fill), fill_attribute);
        page.put(r, right, s.right_edge, frame);
    }
    page.put(bottom, left, s.bottom_left, frame);
    page.run(bottom, left + 1, right - 1, s.bottom_edge, frame);
    page.put(bottom, right, s.bottom_right, frame);
}

void divider(Page& page, long row, long left, long right, bool top_edge, const Style& s, uint8_t attribute) {
    page.put(row, left, s.left_joint, attribute);
    page.run(row, left + 1, right - 1, top_edge ? s.top_edge : s.bottom_edge, attribute);
    page.put(row, right, s.right_joint, attribute);
}

// The hot key of an item text: its 0-based position and length, or length 0.
std::pair<std::size_t, std::size_t> hot_key(const std::string& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '%') break;
        if (c == ' ' || c == '[' || (c >= 'a' && c <= 'z')) continue;
        if (c == 'F' && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '9')
            return {i, i + 2 < t.size() && t[i + 1] == '1' && t[i + 2] == '0' ? 3 : 2};
        return {i, 1};
    }
    return {0, 0};
}

// The menu as menu_show draws it on a cleared page.
Page lay_out(const ListedMenu& m) {
    const long options = m.number("options"), options2 = m.number("options2");
    const uint8_t unused = OPT_POINTERS | OPT_NO_HELP | OPT_LITERAL | OPT_LOGO;
    if ((options & unused) != 0 || (options2 & (OPT2_SIDE_MARKS | OPT2_KEY_HELP)) != 0)
        throw NotLaidOut("options " + std::to_string(options) + " / options2 " + std::to_string(options2));
    const long bank = m.number("attr_bank");
    auto attribute = [bank](long number) {
        if (number < 0 || number + bank > 7) throw NotLaidOut("attribute number " + std::to_string(number));
        return TEST_ENTRIES[number + bank];
    };
    const long L = m.number("left"), T = m.number("top"), R = L + m.number("dx"), B = T + m.number("dy");
    const long kind = m.number("frame_kind");
    const Style& style = style_of(m.number("frame_style"));
    const uint8_t frame = attribute(m.number("frame_attr")), fill = attribute(m.number("fill_attr"));
    const long fill_char = m.number("fill_char");

    Page page;
    long DL = L, DR = R;
    if (kind == 1) {
        box(page, L, T, R, B, frame, fill, fill_char, style);
    } else if (kind == 2) {
        box(page, L, T, R, B, frame, fill, 0, STYLES[4]);
        box(page, L + 1, T, R - 1, B, frame, fill, fill_char, style);
        DL = L + 1;
        DR = R - 1;
    } else {
        throw NotLaidOut("frame_kind " + std::to_string(kind));
    }
    if (options & OPT_TITLE) {
        divider(page, T + 2, DL, DR, false, style, frame);
        if (fill_char != 0) page.run(T + 1, DL + 1, DR - 1, 0x20, frame);
    }
    if (options & OPT_BOTTOM_DIVIDER) divider(page, B - 2, DL, DR, true, style, frame);
    const long n = static_cast<long>(m.title.size());
    if ((options & OPT_TITLE) && n <= DR - DL)
        page.field(T + 1, DL + 1 + (DR - DL - n) / 2, m.title, n, attribute(m.number("title_attr")));

    const long current = m.number("current");
    auto draw_item = [&](const ListedItem& item) {
        const long row = T + item.numbers.at("row"), col = L + item.numbers.at("col");
        const bool selectable = (item.numbers.at("flags") & ITEM_SELECTABLE) != 0;
        const bool is_current = item.number == current;
        const uint8_t a = attribute(!selectable ? m.number("inactive_attr")
                                    : is_current ? m.number("current_attr")
                                                 : m.number("item_attr"));
        page.put(row, col - 1, 0x20, a);
        page.field(row, col, item.text, item.numbers.at("width") + 1, a);
        if (is_current && !item.help.empty() && m.number("dx") > 3)
            page.field(T + m.number("dy") - 1, L + 2, item.help, m.number("dx") - 3, attribute(m.number("title_attr")));
        if (!is_current && (options & OPT_HOT_MARK) && selectable) {
            const auto [at, length] = hot_key(item.text);
            for (std::size_t k = 0; k < length; ++k)
                page.put(row, col + static_cast<long>(at + k), static_cast<uint8_t>(item.text[at + k]),
                         attribute(m.number("hot_attr")));
        }
    };
    for (const ListedItem& item : m.items)
        if (item.number != current) draw_item(item);
    if (current >= 1 && current <= static_cast<long>(m.items.size()))
        draw_item(m.items[static_cast<std::size_t>(current - 1)]);
    return page;
}

std::string read_text(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 4 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: make_menu_goldens [--check] LISTING FOLDER\n");
        return 64;
    }
    const fs::path listing_path = argv[argc - 2], folder = argv[argc - 1];
    ListedLibrary library;
    std::string error;
    if (!menu_listing_read(read_text(listing_path), &library, &error)) {
        std::fprintf(stderr, "make_menu_goldens: %s: %s\n", listing_path.c_str(), error.c_str());
        return 1;
    }
    bool same = true;
    std::set<std::string> written;
    for (const ListedMenu& m : library.menus) {
        const std::string name = m.bytes.count("name") ? m.bytes.at("name") : "";
        std::string screen;
        try {
            screen = screen_dump(lay_out(m).cells);
        } catch (const NotLaidOut& e) {
            std::fprintf(stderr, "make_menu_goldens: menu %s: %s is not laid out here; add it from the layout rules\n",
                         name.c_str(), e.what());
            return 1;
        }
        const fs::path file = folder / (name + ".screen");
        written.insert(file.filename().string());
        const std::string made_from = "the screen of menu " + name + " in " + listing_path.string();
        if (!derived_file_put("make_menu_goldens", file, screen, check, made_from)) {
            if (!check) return 1;
            same = false;
        }
    }
    // A screen of a menu the library no longer has.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".screen" || written.count(entry.path().filename().string())) continue;
        if (check) {
            std::fprintf(stderr, "make_menu_goldens: %s is stale: the library has no menu of that name\n",
                         entry.path().c_str());
            same = false;
        } else {
            fs::remove(entry.path());
        }
    }
    if (!same) std::fprintf(stderr, "make_menu_goldens: run tools/regen and review the diff\n");
    return same ? 0 : 1;
}
