// The menu compiler run on tiny descriptions: what it accepts, what it derives,
// and that it refuses a bad description with "file:line: problem" and no output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/menudata.h"
#include "qv_menudata_items.h"

namespace {

struct Outcome {
    int status;
    std::string errors;
    std::vector<uint8_t> bytes;         // --bin: the library
    std::string source, header, items;  // otherwise: the C++ source, the size and the items header
    bool wrote;                  // any output file exists
    std::string path;            // of the description, as the compiler names it
};

std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

enum class Form { Binary, Cpp };

Outcome compile(const std::string& description, Form form = Form::Binary) {
    static int counter = 0;
    auto dir = std::filesystem::path(::testing::TempDir()) /
               ("menuc_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    auto in = dir / "menus", bin = dir / "menus.bin", cpp = dir / "menus.cpp", h = dir / "menus_size.h",
         items = dir / "menus_items.h", err = dir / "errors";
    std::ofstream(in, std::ios::binary) << description;
    const std::string outputs =
        form == Form::Binary ? "\"" + bin.string() + "\""
                             : "\"" + cpp.string() + "\" \"" + h.string() + "\" \"" + items.string() + "\"";
    std::string cmd = std::string("\"") + MENUC_PATH + "\" " + (form == Form::Binary ? "--bin " : "") +
                      "\"" + in.string() + "\" " + outputs + " 2>\"" + err.string() + "\"";
    int raw = std::system(cmd.c_str());
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
              slurp(err),
              {},
              slurp(cpp),
              slurp(h),
              slurp(items),
              std::filesystem::exists(bin) || std::filesystem::exists(cpp) || std::filesystem::exists(h) ||
                  std::filesystem::exists(items),
              in.string()};
    const std::string b = slurp(bin);
    r.bytes.assign(b.begin(), b.end());
    std::filesystem::remove_all(dir);
    return r;
}

// A tiny description, built from parts so each case changes one thing.
// Lines: 1 library, 2-3 every_menu, 4 "menu", 5 head, 6 title, 7 extra, 8 on: items.
struct Tiny {
    std::string name = "BOX";
    std::string head = "left 1 top 1 dx 40 dy 4 frame_kind 2 frame_style 2 options 0x05 state 0x01";
    std::string title = "\"\"";
    std::string extra = "current 1";
    std::string items = "item 1 flags 0x01 col 2 row 1 width 5 value 1\n  text \"Hello\"\n";
    std::string library = "first_menu 1";
    std::string every = "fill_char 0x20 options2 0x04 attr_bank 4 frame_attr 1 fill_attr 1 "
                        "title_attr 0 item_attr 1 current_attr 2 inactive_attr 0 pointer_attr 3 hot_attr 0";
    std::string text() const {
        return "library " + library + " source \"x\"\n" + "every_menu\n  " + every + "\n" + "menu " + name + "\n  " + head + "\n  title " + title + "\n  " + extra + "\n" + items;
    }
};

uint16_t word_at(const std::vector<uint8_t>& b, std::size_t i) {
    return static_cast<uint16_t>(b[i] | b[i + 1] << 8);
}

// Catches wrong derived fields: record length, text offset, result, item count, total
// length, and ITEM_DEFAULT on some item other than current.
TEST(Menuc, DerivesLengthsOffsetsResultAndDefault) {
    Tiny t;
    t.extra = "current 2";
    t.items = "item 1 flags 0x01 col 2 row 1 width 5 value 0x1234\n  text \"Hello\"\n"
              "item 2 flags 0x00 col 2 row 2 width 5 value 7\n  text \"Two\"\n  help \"h\"\n";
    Outcome r = compile(t.text());
    ASSERT_EQ(r.status, 0) << r.errors;
    // Record: 38 head + 16 items + 2 title block = 56; item 1 block 6+1+1+1; item 2 block 4+2+1+1.
    const std::size_t m = 104;
    ASSERT_EQ(r.bytes.size(), 104u + 56 + 9 + 8);
    EXPECT_EQ(word_at(r.bytes, 77), r.bytes.size());           // total_length
    EXPECT_EQ(word_at(r.bytes, 69), 1);                        // menu_count
    EXPECT_EQ(word_at(r.bytes, m + 9), 7);                     // result: item 2's value
    EXPECT_EQ(r.bytes[m + 27], 2);                             // item_count
    EXPECT_EQ(r.bytes[m + 28], 2);                             // current
    EXPECT_EQ(r.bytes[m + 30], 0x1A);
    EXPECT_EQ(word_at(r.bytes, m + 31), 56 + 9 + 8);           // length
    EXPECT_EQ(r.bytes[m + 38], 0x01);                          // item 1 flags as written
    EXPECT_EQ(r.bytes[m + 46], 0x40);                          // item 2 gains ITEM_DEFAULT
    EXPECT_EQ(word_at(r.bytes, m + 38 + 6), 56);               // item 1 text_offset
    EXPECT_EQ(word_at(r.bytes, m + 46 + 6), 65);               // item 2 text_offset
    EXPECT_EQ(std::string(r.bytes.begin() + m + 65, r.bytes.begin() + m + 71), std::string("Two\0h\0", 6));
}

// Catches a limit applied one too early: each description sits exactly on an edge.
TEST(Menuc, AcceptsDescriptionsOnTheEdges) {
    Tiny single_line;  // the first and the last box style
    single_line.head = "left 1 top 1 dx 40 dy 4 frame_kind 2 frame_style 1 options 0x05 state 0x01";
    Tiny blank_style;
    blank_style.head = "left 1 top 1 dx 40 dy 4 frame_kind 2 frame_style 4 options 0x05 state 0x01";
    Tiny full_field;  // text of width + 1 characters
    full_field.items = "item 1 flags 0x01 col 2 row 1 width 4 value 1\n  text \"Hello\"\n";
    Tiny long_name;
    long_name.name = "ABCDEFGH";
    Tiny many;  // 254 items
    many.head = "left 1 top 1 dx 10 dy 4 frame_kind 2 frame_style 2 options 0x05 state 0x01";
    many.items.clear();
    for (int i = 1; i <= 254; ++i)
        many.items += "item " + std::to_string(i) + " flags 0x01"
                      " col 2 row 1 width 5 value 1\n  text \"x\"\n";
    Tiny quoted;  // \" is one quote, other backslashes are themselves, 0xNN and pad add characters
    quoted.items = "item 1 flags 0x01 col 2 row 1 width 20 value 1\n"
                   "  text \"a\\\"b\\c\" 0x1B pad 8 \"z\"\n";
    for (const Tiny* t : {&single_line, &blank_style, &full_field, &long_name, &many, &quoted}) {
        Outcome r = compile(t->text());
        EXPECT_EQ(r.status, 0) << r.errors << "\n" << t->text().substr(0, 400);
    }
    Outcome q = compile(quoted.text());
    ASSERT_EQ(q.status, 0);
    EXPECT_EQ(std::string(q.bytes.begin() + 104 + 48, q.bytes.begin() + 104 + 58), std::string("a\"b\\c\x1B  z\0", 10));
}

// Catches a refusal that is missing, points at the wrong line, or leaves an output file behind.
TEST(Menuc, RefusesBadDescriptionsWithFileAndLine) {
    struct Case {
        const char* what;
        std::string description;
        int line;
        const char* message;
    };
    auto tiny = [](auto change) {
        Tiny t;
        change(t);
        return t.text();
    };
    const std::string item1 = "item 1 flags 0x01 col 2 row 1 width 5 value 1\n  text \"Hello\"\n";
    const std::string item2 = "item 2 flags 0x01 col 2 row 2 width 5 value 2\n  text \"Two\"\n";
    std::string many;
    for (int i = 1; i <= 255; ++i)
        many += "item " + std::to_string(i) + " flags 0x01"
                " col 2 row 1 width 5 value 1\n  text \"x\"\n";
    const Case cases[] = {
        {"unknown field", tiny([](Tiny& t) { t.extra = "current 1 colour 3"; }), 7, "unknown field \"colour\""},
        {"unknown item field", tiny([&](Tiny& t) { t.items = item1 + "  hotkey 3\n"; }), 10, "unknown field \"hotkey\""},
        {"text longer than width + 1",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x01 col 2 row 1 width 3 value 1\n  text \"Hello\"\n"; }), 9,
         "longer than its field"},
        {"ITEM_DEFAULT stated",
         tiny([&](Tiny& t) { t.items = item1 + "item 2 flags 0x41 col 2 row 2 width 5 value 2\n  text \"Two\"\n"; }), 10,
         "flags 0x41 sets ITEM_DEFAULT, which is derived from the menu's current; remove the bit"},
        {"current past the last item", tiny([&](Tiny& t) { t.extra = "current 3"; t.items = item1 + item2; }), 7,
         "current is 3 but menu BOX has items 1 to 2"},
        {"current 0", tiny([](Tiny& t) { t.extra = "current 0"; }), 7, "current is 0"},
        {"no current", tiny([](Tiny& t) { t.extra = ""; }), 4, "menu BOX has no current"},
        {"record length past 16 bits", tiny([&](Tiny& t) { t.items = item1 + "  action \"\" pad 70000\n"; }), 4,
         "more than a 16-bit length"},
        {"total length past 16 bits",
         tiny([&](Tiny& t) {
             t.items = item1 + "  action \"\" pad 40000\nmenu TWO\n  " + t.head + "\n  title \"\"\n  current 1\n" +
                       item1 + "  action \"\" pad 40000\n";
         }),
         11, "more than a 16-bit total_length"},
        {"more than 254 items", tiny([&](Tiny& t) { t.items = many; }), 8 + 2 * 254, "not 1 to 254"},
        {"a missing item number", tiny([&](Tiny& t) { t.items = item1 + "item 3" + item2.substr(6); }), 4, "no item 2"},
        {"name longer than 8", tiny([](Tiny& t) { t.name = "ABCDEFGHI"; }), 4, "longer than 8 characters"},
        // Derived numbers are refused even when right, so no number is kept in two places.
        {"length stated", tiny([](Tiny& t) { t.extra = "current 1 length 57"; }), 7, "length is derived"},
        {"result stated", tiny([](Tiny& t) { t.extra = "current 1 result 1"; }), 7, "result is derived"},
        {"item_count stated", tiny([](Tiny& t) { t.extra = "current 1 item_count 1"; }), 7, "item_count is derived"},
        {"length stated for every menu", tiny([](Tiny& t) { t.every += " length 57"; }), 3, "length is derived"},
        {"text_offset stated", tiny([&](Tiny& t) { t.items = item1 + "  text_offset 48\n"; }), 10,
         "text_offset is derived from the order and lengths of the texts before it; remove it"},
        {"total_length stated", tiny([](Tiny& t) { t.library = "first_menu 1 total_length 161"; }), 1,
         "total_length is derived"},
        {"menu_count stated", tiny([](Tiny& t) { t.library = "first_menu 1 menu_count 1"; }), 1, "menu_count is derived"},
        // The display indexes the box style table with frame_style.
        {"frame_style 0", tiny([](Tiny& t) { t.head = "left 1 top 1 dx 40 dy 4 frame_kind 2 frame_style 0 options 0x05 state 0x01"; }),
         5, "frame_style 0 is not a box style 1 to 4"},
        {"frame_style 5", tiny([](Tiny& t) { t.head = "left 1 top 1 dx 40 dy 4 frame_kind 2 frame_style 5 options 0x05 state 0x01"; }),
         5, "frame_style 5 is not a box style 1 to 4"},
        {"frame_style 0 for every menu",
         tiny([](Tiny& t) { t.every += " frame_style 0"; t.head = "left 1 top 1 dx 40 dy 4 frame_kind 2 options 0x05 state 0x01"; }),
         3, "frame_style 0 is not a box style"},
        {"8-bit field overflow", tiny([](Tiny& t) { t.extra = "current 1 hot_attr 256"; }), 7, "does not fit in 8 bits"},
        {"16-bit field overflow",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x01 col 2 row 1 width 5 value 65536\n  text \"x\"\n"; }), 8,
         "does not fit in 16 bits"},
        {"selectable item with value 0",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x01 col 2 row 1 width 5 value 0\n  text \"x\"\n"; }), 8,
         "non-zero value"},
        {"field given twice",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x01 col 2 row 1 width 5 value 0x80 flags 1\n  text \"x\"\n"; }), 8,
         "flags given twice"},
        {"unknown flag bit",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x05 col 2 row 1 width 5 value 1\n  text \"x\"\n"; }), 8,
         "unknown bit"},
        {"missing head field", tiny([](Tiny& t) { t.head = "left 1 top 1 dx 40 frame_kind 2 frame_style 2 options 0x05 state 0x01"; }), 4,
         "has no dy"},
        {"missing text", tiny([](Tiny& t) { t.items = "item 1 flags 0x01 col 2 row 1 width 5 value 1\n"; }), 8, "has no text"},
        {"unterminated string", tiny([](Tiny& t) { t.title = "\"abc"; }), 6, "unterminated string"},
        {"non-ASCII in a string", tiny([](Tiny& t) { t.title = "\"caf\xC3\xA9\""; }), 6, "write other characters as 0xNN"},
        {"zero byte in a text", tiny([](Tiny& t) { t.items = "item 1 flags 0x01 col 2 row 1 width 5 value 1\n  text \"a\" 0x00\n"; }), 9,
         "zero byte"},
        {"help longer than the help line",
         tiny([&](Tiny& t) { t.items = item1 + "  help \"" + std::string(38, 'h') + "\"\n"; }), 10, "longer than the help line"},
        {"title wider than the frame",
         tiny([](Tiny& t) { t.head = "left 1 top 1 dx 10 dy 4 frame_kind 2 frame_style 2 options 0x0D state 0x01"; t.title = "\"123456789\""; }),
         6, "title is 9 characters"},
        {"menu off the screen", tiny([](Tiny& t) { t.head = "left 41 top 1 dx 40 dy 4 frame_kind 2 frame_style 2 options 0x05 state 0x01"; }),
         4, "does not fit on the 80 x 25 screen"},
        {"first_menu out of range", tiny([](Tiny& t) { t.library = "first_menu 2"; }), 1, "first_menu 2"},
        {"item outside a menu", "library first_menu 1\n  source \"x\"\nitem 1 flags 0\n", 3, "item outside a menu"},
        // Names are half of a C++ constant and must name one item each.
        {"a name in lower case",
         tiny([](Tiny& t) { t.items = "item 1 name one flags 0x01 col 2 row 1 width 5 value 1\n  text \"x\"\n"; }), 8,
         "expected a name after name"},
        {"a name given twice to an item",
         tiny([](Tiny& t) { t.items = "item 1 name ONE name TWO flags 0x01 col 2 row 1 width 5 value 1\n  text \"x\"\n"; }),
         8, "name given twice"},
        {"one name for two items",
         tiny([](Tiny& t) {
             t.items = "item 1 name ONE flags 0x01 col 2 row 1 width 5 value 1\n  text \"x\"\n"
                       "item 2 name ONE flags 0x01 col 2 row 2 width 5 value 2\n  text \"y\"\n";
         }),
         10, "name ONE given to two items of menu BOX"},
        {"current names no item", tiny([](Tiny& t) { t.extra = "current NONE"; }), 7, "current NONE names no item of menu BOX"},
        {"current as a number and a name", tiny([](Tiny& t) { t.extra = "current 1 current ONE"; }), 7, "current given twice"},
        {"current by name for every menu", tiny([](Tiny& t) { t.every += " current ONE"; }), 3,
         "current names an item only in a menu block"},
        {"named items in a menu whose name is no identifier",
         tiny([](Tiny& t) {
             t.name = "A-B";
             t.items = "item 1 name ONE flags 0x01 col 2 row 1 width 5 value 1\n  text \"x\"\n";
         }),
         4, "must be letters, digits and _"},
        {"one constant from two menus",
         tiny([](Tiny& t) {
             t.name = "A_B";
             t.items = "item 1 name C flags 0x01 col 2 row 1 width 5 value 1\n  text \"x\"\nmenu A\n  " + t.head +
                       "\n  title \"\"\n  current 1\nitem 1 name B_C flags 0x01 col 2 row 1 width 5 value 1\n  text \"x\"\n";
         }),
         10, "menu A gives a second A_B_C"},
        {"no library", "menu A\n", 1, "no library block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r = compile(c.description);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(r.wrote);
        const std::string where = r.path + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(r.errors.rfind(where, 0), 0u) << r.errors << "expected to begin with " << where;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    }
}

// Catches the dump mode drifting from what the program embeds.
TEST(Menuc, DumpOfTheProgramsDescriptionIsTheEmbeddedLibrary) {
    const std::string description = slurp(CFGMENUS_PATH);
    ASSERT_FALSE(description.empty());
    Outcome r = compile(description);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.bytes.size(), CFG_MENU_LIBRARY_SIZE);
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), cfg_menu_library_data));
}

Menu head_at(const std::vector<uint8_t>& b, std::size_t at) {
    Menu m;
    std::memcpy(&m, b.data() + at, sizeof m);
    return m;
}
MenuItem item_at(const std::vector<uint8_t>& b, std::size_t menu_at, std::size_t i) {
    MenuItem it;
    std::memcpy(&it, b.data() + menu_at + sizeof(Menu) + sizeof(MenuItem) * (i - 1), sizeof it);
    return it;
}

// Where the block of an item begins and ends in a description: from its "item" line to the
// next item, comment or menu, found by the menu's and the item's names alone.
struct Span {
    std::size_t begin = std::string::npos, end = std::string::npos;
};
Span item_block(const std::string& d, const std::string& menu, const std::string& name) {
    std::smatch m;
    const std::regex menu_line("(^|\\n)menu +" + menu + " *\\n");
    if (!std::regex_search(d, m, menu_line)) return {};
    const std::size_t menu_at = static_cast<std::size_t>(m.position(0) + m.length(0));
    const std::size_t menu_end = std::min(d.find("\nmenu ", menu_at), d.size());
    const std::string body = d.substr(menu_at, menu_end - menu_at);
    if (!std::regex_search(body, m, std::regex("(^|\\n)( *item +[0-9]+ +name +" + name + "\\b)"))) return {};
    Span span;
    span.begin = menu_at + static_cast<std::size_t>(m.position(2));
    std::smatch next;
    const std::string rest = d.substr(span.begin + 1, menu_end - span.begin - 1);
    span.end = std::regex_search(rest, next, std::regex("\\n *(item|#|menu) "))
                   ? span.begin + 1 + static_cast<std::size_t>(next.position(0)) + 1
                   : menu_end;
    return span;
}

// The description with item `name` of `menu` renumbered.
std::string renumbered(std::string d, const std::string& menu, const std::string& name, int number) {
    const Span b = item_block(d, menu, name);
    if (b.begin == std::string::npos) {
        ADD_FAILURE() << "no item " << name << " in menu " << menu;
        return d;
    }
    const std::string block = d.substr(b.begin, b.end - b.begin);
    return d.replace(b.begin, b.end - b.begin,
                     std::regex_replace(block, std::regex("item +[0-9]+"), "item " + std::to_string(number),
                                        std::regex_constants::format_first_only));
}

// Catches a derived number still kept by hand somewhere: one character more in a main menu
// text must move exactly the texts after it, grow that record and the library by one byte,
// and leave every other byte as it was.
TEST(Menuc, ALongerTextShiftsWhatFollowsItAndGrowsTheLibrary) {
    const std::string before_text = slurp(CFGMENUS_PATH);
    const Span restore_block = item_block(before_text, "MAIN", "RESTORE");
    ASSERT_NE(restore_block.begin, std::string::npos);
    const std::size_t text_line = before_text.find("text \"", restore_block.begin);
    ASSERT_LT(text_line, restore_block.end);
    std::string after_text = before_text;
    after_text.insert(before_text.rfind('"', before_text.find('\n', text_line)), "s");

    Outcome before = compile(before_text), after = compile(after_text);
    ASSERT_EQ(before.status, 0) << before.errors;
    ASSERT_EQ(after.status, 0) << after.errors;
    ASSERT_EQ(after.bytes.size(), before.bytes.size() + 1);
    MenuLibrary header;
    std::memcpy(&header, after.bytes.data(), sizeof header);
    EXPECT_EQ(+header.total_length, after.bytes.size());

    const std::size_t main_at = sizeof(MenuLibrary);  // MAIN is the first record
    const Menu was = head_at(before.bytes, main_at), is = head_at(after.bytes, main_at);
    ASSERT_STREQ(is.name, "MAIN");
    EXPECT_EQ(+is.length, was.length + 1);
    const uint16_t restore = item_at(before.bytes, main_at, MAIN_RESTORE).text_offset;
    for (std::size_t i = 1; i <= is.item_count; ++i) {
        SCOPED_TRACE(i);
        const uint16_t old_offset = item_at(before.bytes, main_at, i).text_offset;
        EXPECT_EQ(+item_at(after.bytes, main_at, i).text_offset, old_offset + (old_offset > restore ? 1 : 0));
    }
    const char* text = reinterpret_cast<const char*>(after.bytes.data() + main_at + restore);
    EXPECT_EQ(std::string(text), reinterpret_cast<const char*>(before.bytes.data() + main_at + restore) + std::string("s"));

    // Nothing else moved: the header but for total_length, MAIN's head but for length, its
    // item table but for the offsets, and every later record, one byte further on.
    auto same = [](const std::vector<uint8_t>& a, std::size_t from_a, const std::vector<uint8_t>& b,
                   std::size_t from_b, std::size_t n) {
        return std::equal(a.begin() + static_cast<std::ptrdiff_t>(from_a),
                          a.begin() + static_cast<std::ptrdiff_t>(from_a + n),
                          b.begin() + static_cast<std::ptrdiff_t>(from_b));
    };
    EXPECT_TRUE(same(before.bytes, 0, after.bytes, 0, offsetof(MenuLibrary, total_length)));
    EXPECT_TRUE(same(before.bytes, offsetof(MenuLibrary, reserved4), after.bytes, offsetof(MenuLibrary, reserved4),
                     sizeof(MenuLibrary) - offsetof(MenuLibrary, reserved4)));
    EXPECT_TRUE(same(before.bytes, main_at, after.bytes, main_at, offsetof(Menu, length)));
    const std::size_t next = main_at + was.length;
    EXPECT_TRUE(same(before.bytes, next, after.bytes, next + 1, before.bytes.size() - next));
}

// Catches the size header disagreeing with the library written beside it, and a refused
// description leaving either file behind for the build to pick up.
TEST(Menuc, SourceFormWritesTheLibraryAndItsSizeOrNothing) {
    Tiny t;
    Outcome r = compile(t.text(), Form::Cpp);
    ASSERT_EQ(r.status, 0) << r.errors;
    Outcome bin = compile(t.text());
    ASSERT_EQ(bin.status, 0) << bin.errors;
    EXPECT_NE(r.header.find("inline constexpr std::size_t CFG_MENU_LIBRARY_SIZE = " +
                            std::to_string(bin.bytes.size()) + ";\n"),
              std::string::npos)
        << r.header;
    EXPECT_NE(r.source.find("cfg_menu_library_data[CFG_MENU_LIBRARY_SIZE]"), std::string::npos);
    // The first and last bytes of the library as the source spells them.
    EXPECT_NE(r.source.find("= {\n    0x78, 0x00,"), std::string::npos) << r.source.substr(0, 400);  // "x"
    char last[16];
    std::snprintf(last, sizeof last, " 0x%02X,\n}; }", bin.bytes.back());
    EXPECT_NE(r.source.find(last), std::string::npos);

    t.head = "left 1 top 1 dx 40 dy 4 frame_kind 2 frame_style 0 options 0x05 state 0x01";
    Outcome refused = compile(t.text(), Form::Cpp);
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(refused.wrote);
}

// Catches a name that moves a byte of the library, a named item missing from the items
// header, or a current given by name that opens the menu elsewhere than by number.
TEST(Menuc, NamesGoToTheItemsHeaderAndLeaveTheBytesAlone) {
    Tiny numbered;
    numbered.extra = "current 2";
    numbered.items = "item 1 flags 0x01 col 2 row 1 width 5 value 1\n  text \"One\"\n"
                     "item 2 flags 0x01 col 2 row 2 width 5 value 2\n  text \"Two\"\n";
    Tiny named = numbered;
    named.extra = "current TWO";
    named.items = "item 1 name ONE flags 0x01 col 2 row 1 width 5 value 1\n  text \"One\"\n"
                  "item 2 name TWO flags 0x01 col 2 row 2 width 5 value 2\n  text \"Two\"\n";
    Outcome a = compile(numbered.text()), b = compile(named.text());
    ASSERT_EQ(a.status, 0) << a.errors;
    ASSERT_EQ(b.status, 0) << b.errors;
    EXPECT_EQ(a.bytes, b.bytes);

    Outcome header = compile(named.text(), Form::Cpp);
    ASSERT_EQ(header.status, 0) << header.errors;
    EXPECT_NE(header.items.find("inline constexpr uint8_t BOX_ONE = 1;\ninline constexpr uint8_t BOX_TWO = 2;\n"),
              std::string::npos)
        << header.items;
    EXPECT_EQ(compile(numbered.text(), Form::Cpp).items.find("constexpr"), std::string::npos);
}

// The constants of an items header, by name.
std::map<std::string, int> constants_of(const std::string& header) {
    std::map<std::string, int> out;
    const std::regex constant("inline constexpr uint8_t (\\w+) = (\\d+);");
    for (std::sregex_iterator it(header.begin(), header.end(), constant), end; it != end; ++it)
        out[(*it)[1]] = std::stoi((*it)[2]);
    return out;
}

// The menu a constant belongs to: the longest menu name it begins with, then "_".
Menu* menu_of(std::vector<uint8_t>& bytes, const std::string& constant) {
    auto* library = reinterpret_cast<MenuLibrary*>(bytes.data());
    Menu* found = nullptr;
    for (uint16_t k = 1; k <= library->menu_count; ++k) {
        Menu* m = menu_by_number(library, k);
        const std::string prefix = std::string(m->name) + "_";
        if (constant.rfind(prefix, 0) == 0 && (!found || std::strlen(found->name) < std::strlen(m->name))) found = m;
    }
    return found;
}

// Catches the program's names following item numbers instead of texts: with two main menu
// items renumbered, and the Yes and No of SAVE renumbered and their blocks reordered, every
// name still gives the item with the text it gave before, and SAVE still opens on Yes.
TEST(Menuc, RenumberedItemsKeepTheirNames) {
    const std::string before_text = slurp(CFGMENUS_PATH);
    std::string after_text = renumbered(before_text, "MAIN", "RESTORE", MAIN_SAVE);
    after_text = renumbered(after_text, "MAIN", "SAVE", MAIN_RESTORE);
    after_text = renumbered(after_text, "SAVE", "YES", SAVE_NO);
    after_text = renumbered(after_text, "SAVE", "NO", SAVE_YES);
    // SAVE's No block moves behind its Yes block, and so in the string area.
    const Span no = item_block(after_text, "SAVE", "NO");
    ASSERT_NE(no.begin, std::string::npos);
    const std::string no_block = after_text.substr(no.begin, no.end - no.begin);
    after_text.erase(no.begin, no.end - no.begin);
    const Span yes = item_block(after_text, "SAVE", "YES");
    ASSERT_NE(yes.begin, std::string::npos);
    after_text.insert(yes.end, no_block);

    Outcome before = compile(before_text, Form::Cpp), after = compile(after_text, Form::Cpp);
    Outcome before_bin = compile(before_text), after_bin = compile(after_text);
    ASSERT_EQ(after.status, 0) << after.errors;
    ASSERT_EQ(after_bin.status, 0) << after_bin.errors;
    const auto names_before = constants_of(before.items), names_after = constants_of(after.items);
    ASSERT_FALSE(names_before.empty());
    for (const char* moved : {"MAIN_SAVE", "MAIN_RESTORE", "SAVE_YES", "SAVE_NO"})
        EXPECT_NE(names_before.at(moved), names_after.at(moved)) << moved << " was not renumbered";
    EXPECT_EQ(names_after.size(), names_before.size());
    for (const auto& [constant, number] : names_before) {
        SCOPED_TRACE(constant);
        ASSERT_TRUE(names_after.count(constant));
        Menu* was = menu_of(before_bin.bytes, constant);
        Menu* is = menu_of(after_bin.bytes, constant);
        ASSERT_TRUE(was && is);
        EXPECT_STREQ(menu_item_text(is, static_cast<uint8_t>(names_after.at(constant))),
                     menu_item_text(was, static_cast<uint8_t>(number)));
    }
    Menu* save_box = menu_of(after_bin.bytes, "SAVE_YES");
    ASSERT_NE(save_box, nullptr);
    EXPECT_EQ(save_box->current, names_after.at("SAVE_YES"));
    EXPECT_STREQ(menu_item_text(save_box, save_box->current), " Yes");
}

// Catches a stale listing passing the check, or a failure that does not say which file is
// stale and how to make it again.
TEST(Menuc, ListingCheckNamesAStaleListing) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("menuc_listing_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto listing = dir / "menus.listing", err = dir / "errors";
    const std::string menuc = std::string("\"") + MENUC_PATH + "\" ";
    const std::string source = std::string(" \"") + CFGMENUS_PATH + "\" \"" + listing.string() + "\" 2>\"" +
                               err.string() + "\"";
    auto run = [&](const char* mode) {
        const int raw = std::system((menuc + mode + source).c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    ASSERT_EQ(run("--listing"), 0) << slurp(err);
    EXPECT_NE(slurp(listing).find("menu 1  name \"MAIN\""), std::string::npos);
    EXPECT_EQ(run("--check --listing"), 0) << slurp(err);
    std::ofstream(listing, std::ios::app) << "\n";
    EXPECT_EQ(run("--check --listing"), 1);
    const std::string errors = slurp(err);
    EXPECT_NE(errors.find(listing.string() + " is stale"), std::string::npos) << errors;
    EXPECT_NE(errors.find("run tools/regen"), std::string::npos) << errors;
    std::filesystem::remove_all(dir);
}

}  // namespace
