// menuc: the menu compiler.  Turns a menu description (config/cfgmenus) into
// the exact bytes of a MenuLibrary.
//
//   menuc SOURCE OUTPUT.cpp SIZE.h ITEMS.h   C++ source defining cfg_menu_library_data,
//                                            a header defining CFG_MENU_LIBRARY_SIZE, and
//                                            a header naming the items (below)
//   menuc --bin SOURCE OUTPUT.bin            the raw library, for inspection:
//                                            menuc --bin config/cfgmenus /tmp/menus.bin && xxd /tmp/menus.bin
//   menuc --listing SOURCE OUTPUT.listing    the library as reviewable text (tools/menu_listing.h),
//                                            committed as tests/menulib/cfgmenus.listing
//   menuc --check --listing SOURCE FILE      writes nothing; fails naming FILE when it is
//                                            not what --listing would write
// (the build also has a target for the second form: ninja qv_menudata_bin,
// which writes qv_menudata.bin beside the generated source; tools/regen runs
// the third.)
//
// A bad description is refused with "file:line: problem" on stderr, exit 1,
// and no output file is written, so the build stops at the description.
//
// Description format.  "#" starts a comment.  A line is a keyword followed by
// its arguments; several "field number" pairs may share a line.  Numbers are
// decimal or 0x hex.  Blocks:
//   library            source "...", first_menu
//   every_menu         head fields that every following menu starts from
//   menu NAME          head fields (geometry, frame, options, attributes,
//                      current, state) and title
//   item N             name, flags col row width value, text, help, action
// A text field (source, title, text, help, action) takes the rest of its line:
// quoted strings ("\"" stands for one double quote, any other backslash is
// itself), 0xNN tokens for single characters, and "pad N", which fills with
// blanks up to N characters.  Item blocks are written in the order of their
// texts in the string area.
//
// Names.  "name WORD" on an item (capitals, digits and "_", beginning with a
// capital) names it once for the program: the items header defines
// MENU_WORD as the item's number, e.g. "item 5 name SAVE" in menu MAIN gives
// MAIN_SAVE = 5.  The program dispatches on these names, never on numbers,
// so renumbering items in the description cannot change what a choice does.
// A menu's "current" may be a name of one of its items instead of a number.
// Names are optional, unique within their menu, and leave the library's
// bytes alone.
//
// The description holds only decisions.  Everything that follows from them is
// worked out here and may not be stated: the text offsets, each record's
// length, item count and result, ITEM_DEFAULT (set on item `current`), and the
// library's menu count and total length.  A text can then change length
// without a person recounting anything; the build passes the new library size
// to the program through the generated header.
//
// An item text may be at most width + 1 characters: that is the field the
// menu draws it into, and anything longer would never be seen.  Help texts are
// limited to the help line (dx - 3 cells), a drawn title to the divider span.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "menu/menu.h"
#include "script/box.h"
#include "tools/derived_file.h"
#include "tools/menu_listing.h"

namespace {

struct Refusal : std::runtime_error {
    int line;
    Refusal(int l, const std::string& what) : std::runtime_error(what), line(l) {}
};

struct Number {
    long value;
    int line;
};
struct Text {
    std::string bytes;
    int line;
};

enum class Kind { Library, EveryMenu, Menu, Item };

struct Block {
    Kind kind;
    int line;
    std::string name;  // menu name
    int number = 0;    // item number
    std::map<std::string, Number> numbers;
    std::map<std::string, Text> texts;
    std::vector<Block> items;  // of a menu, in string-area order
    Text item_name;            // of an item: its name for the program, or empty
    Text current_name;         // of a menu: current given as an item's name, or empty
};

// The items header's constants: MENU_NAME and the item's number.
struct ItemName {
    std::string menu;
    std::string constant;
    int number;
};

// A field a description may state, located in its record by the record's own
// struct, so the bytes land where menu/menu.h says they are.
struct Field {
    const char* name;
    std::size_t offset;
    std::size_t size;  // 1 or 2 bytes, low byte first
};
#define MENUC_FIELD(Record, member) \
    Field { #member, offsetof(Record, member), sizeof(Record::member) }

constexpr Field library_fields[] = {MENUC_FIELD(MenuLibrary, first_menu)};

constexpr Field menu_fields[] = {
    MENUC_FIELD(Menu, left),          MENUC_FIELD(Menu, top),
    MENUC_FIELD(Menu, dx),            MENUC_FIELD(Menu, dy),
    MENUC_FIELD(Menu, frame_style),   MENUC_FIELD(Menu, frame_kind),
    MENUC_FIELD(Menu, fill_char),     MENUC_FIELD(Menu, options),
    MENUC_FIELD(Menu, frame_attr),    MENUC_FIELD(Menu, fill_attr),
    MENUC_FIELD(Menu, title_attr),    MENUC_FIELD(Menu, item_attr),
    MENUC_FIELD(Menu, current_attr),  MENUC_FIELD(Menu, inactive_attr),
    MENUC_FIELD(Menu, pointer_attr),  MENUC_FIELD(Menu, hot_attr),
    MENUC_FIELD(Menu, current),       MENUC_FIELD(Menu, state),
    MENUC_FIELD(Menu, attr_bank),     MENUC_FIELD(Menu, options2),
};

constexpr Field item_fields[] = {
    MENUC_FIELD(MenuItem, flags), MENUC_FIELD(MenuItem, col),   MENUC_FIELD(MenuItem, row),
    MENUC_FIELD(MenuItem, width), MENUC_FIELD(MenuItem, value),
};

#undef MENUC_FIELD

constexpr std::size_t bytes_of(std::span<const Field> fields) {
    std::size_t n = 0;
    for (const Field& f : fields) n += f.size;
    return n;
}
// A field added to a record must be either stated or derived here, never left zero unnoticed.
static_assert(sizeof(Menu::name) + bytes_of(menu_fields) + sizeof(Menu::result) + sizeof(Menu::item_count) +
                      sizeof(Menu::marker) + sizeof(Menu::length) + sizeof(Menu::reserved) ==
              sizeof(Menu));
static_assert(bytes_of(item_fields) + sizeof(MenuItem::text_offset) == sizeof(MenuItem));

// Read from the table's declared type: menuc does not link the box drawing.
constexpr std::size_t box_style_count = std::extent_v<decltype(box_styles)>;

// Fields the compiler works out; a description that states one is refused, so
// that no number is kept in two places.
struct Derived {
    const char* name;
    const char* from;
};
const Derived library_derived[] = {
    {"menu_count", "the number of menu blocks"},
    {"total_length", "the header and the records' lengths"},
};
const Derived menu_derived[] = {
    {"result", "the value of item current"},
    {"item_count", "the number of item blocks"},
    {"length", "the item table and the texts"},
};
const Derived item_derived[] = {
    {"text_offset", "the order and lengths of the texts before it"},
};

std::span<const Field> fields_of(Kind kind) {
    switch (kind) {
    case Kind::Library: return library_fields;
    case Kind::EveryMenu:
    case Kind::Menu: return menu_fields;
    case Kind::Item: return item_fields;
    }
    return {};
}

std::span<const Derived> derived_of(Kind kind) {
    switch (kind) {
    case Kind::Library: return library_derived;
    case Kind::EveryMenu:
    case Kind::Menu: return menu_derived;
    case Kind::Item: return item_derived;
    }
    return {};
}

bool is_text_field(Kind kind, const std::string& field) {
    switch (kind) {
    case Kind::Library: return field == "source";
    case Kind::Menu: return field == "title";
    case Kind::Item: return field == "text" || field == "help" || field == "action";
    case Kind::EveryMenu: return false;
    }
    return false;
}

std::string hex(long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%lX", v);
    return buf;
}

// ---- Reading ----------------------------------------------------------------

struct Token {
    std::string text;
    bool quoted;
};

std::vector<Token> split_line(const std::string& line, int lineno) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string s;
            ++i;
            for (;;) {
                if (i >= line.size()) throw Refusal(lineno, "unterminated string");
                unsigned char d = static_cast<unsigned char>(line[i]);
                if (d == '"') break;
                if (d == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
                    s += '"';
                    i += 2;
                    continue;
                }
                if (d < 0x20 || d > 0x7E)
                    throw Refusal(lineno, "character " + hex(d) +
                                              " inside a string; write other characters as 0xNN");
                s += static_cast<char>(d);
                ++i;
            }
            ++i;
            tokens.push_back({s, true});
        } else {
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' &&
                   line[j] != '"' && line[j] != '#')
                ++j;
            tokens.push_back({line.substr(i, j - i), false});
            i = j;
        }
    }
    return tokens;
}

std::optional<long> parse_number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    std::size_t used = 0;
    long v;
    try {
        v = std::stol(s, &used, s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? 16 : 10);
    } catch (...) {
        return std::nullopt;
    }
    if (used != s.size() || v < 0) return std::nullopt;
    return v;
}

long expect_number(const std::vector<Token>& t, std::size_t i, const std::string& after, int lineno) {
    if (i >= t.size() || t[i].quoted) throw Refusal(lineno, "expected a number after " + after);
    auto v = parse_number(t[i].text);
    if (!v) throw Refusal(lineno, "\"" + t[i].text + "\" is not a number (after " + after + ")");
    return *v;
}

std::string read_text(const std::vector<Token>& t, std::size_t i, int lineno) {
    std::string s;
    if (i >= t.size()) throw Refusal(lineno, "expected a text");
    for (; i < t.size(); ++i) {
        if (t[i].quoted) {
            s += t[i].text;
        } else if (t[i].text == "pad") {
            long n = expect_number(t, ++i, "pad", lineno);
            if (static_cast<long>(s.size()) > n)
                throw Refusal(lineno, "text is already " + std::to_string(s.size()) +
                                          " characters, longer than pad " + std::to_string(n));
            s.append(static_cast<std::size_t>(n) - s.size(), ' ');
        } else {
            auto v = parse_number(t[i].text);
            if (!v || t[i].text.size() != 4 || t[i].text[1] != 'x')
                throw Refusal(lineno, "\"" + t[i].text + "\" in a text: expected a string, 0xNN or pad N");
            if (*v == 0) throw Refusal(lineno, "a zero byte would end the text early");
            s += static_cast<char>(*v);
        }
    }
    return s;
}

// Stores one "field number" pair of a line in its block, or refuses it.
void read_number_field(Block& block, const std::vector<Token>& t, std::size_t i, int lineno) {
    const std::string& field = t[i].text;
    for (const Derived& d : derived_of(block.kind))
        if (field == d.name)
            throw Refusal(lineno, field + " is derived from " + d.from + "; remove it");
    const Field* shape = nullptr;
    for (const Field& f : fields_of(block.kind))
        if (field == f.name) shape = &f;
    if (!shape) throw Refusal(lineno, "unknown field \"" + field + "\"");
    long v = expect_number(t, i + 1, field, lineno);
    const long bits = static_cast<long>(8 * shape->size);
    if (v >= 1L << bits)
        throw Refusal(lineno, field + " " + std::to_string(v) + " does not fit in " +
                                  std::to_string(bits) + " bits");
    if (block.numbers.count(field) || (field == "current" && !block.current_name.bytes.empty()))
        throw Refusal(lineno, field + " given twice");
    block.numbers[field] = {v, lineno};
}

// Capitals, digits and "_", beginning with a capital: the name is half of a C++ constant.
bool is_item_name(const std::string& s) {
    if (s.empty() || s[0] < 'A' || s[0] > 'Z') return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Reads "name WORD" of an item, or "current WORD" of a menu; false for any other field.
bool read_name_field(Block& block, const std::vector<Token>& t, std::size_t i, int lineno) {
    const std::string& field = t[i].text;
    const bool item_name = block.kind == Kind::Item && field == "name";
    const bool current_by_name = field == "current" && i + 1 < t.size() && !t[i + 1].quoted &&
                                 !parse_number(t[i + 1].text) && is_item_name(t[i + 1].text);
    if (!item_name && !current_by_name) return false;
    if (i + 1 >= t.size() || t[i + 1].quoted || !is_item_name(t[i + 1].text))
        throw Refusal(lineno, "expected a name after name: capitals, digits and _, beginning with a capital");
    if (current_by_name && block.kind != Kind::Menu)
        throw Refusal(lineno, "current names an item only in a menu block");
    Text& slot = item_name ? block.item_name : block.current_name;
    if (!slot.bytes.empty() || (current_by_name && block.numbers.count("current")))
        throw Refusal(lineno, field + " given twice");
    slot = {t[i + 1].text, lineno};
    return true;
}

std::vector<Block> read_description(std::istream& in) {
    std::vector<Block> blocks;  // library, every_menu and menus, in order
    Block* current = nullptr;   // block that receives fields
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        auto t = split_line(line, lineno);
        if (t.empty()) continue;
        std::size_t i = 0;
        const std::string& key = t[0].text;
        if (t[0].quoted) throw Refusal(lineno, "a line must begin with a keyword");
        if (key == "library" || key == "every_menu") {
            Kind kind = key == "library" ? Kind::Library : Kind::EveryMenu;
            for (const auto& b : blocks) {
                if (b.kind == kind) throw Refusal(lineno, "second " + key + " block");
                if (b.kind == Kind::Menu && kind == Kind::EveryMenu)
                    throw Refusal(lineno, "every_menu must come before the first menu");
            }
            blocks.push_back(Block{kind, lineno, {}, 0, {}, {}, {}, {}, {}});
            current = &blocks.back();
            i = 1;
        } else if (key == "menu") {
            if (t.size() < 2 || t[1].quoted) throw Refusal(lineno, "expected a name after menu");
            const std::string& name = t[1].text;
            if (name.size() >= sizeof(Menu::name))
                throw Refusal(lineno, "menu name \"" + name + "\" is longer than " +
                                          std::to_string(sizeof(Menu::name) - 1) + " characters");
            blocks.push_back(Block{Kind::Menu, lineno, name, 0, {}, {}, {}, {}, {}});
            current = &blocks.back();
            i = 2;
        } else if (key == "item") {
            if (blocks.empty() || blocks.back().kind != Kind::Menu)
                throw Refusal(lineno, "item outside a menu");
            long n = expect_number(t, 1, "item", lineno);
            if (n < 1 || n > 254) throw Refusal(lineno, "item number " + std::to_string(n) + " is not 1 to 254");
            Block& menu = blocks.back();
            for (const auto& it : menu.items)
                if (it.number == n) throw Refusal(lineno, "item " + std::to_string(n) + " given twice");
            menu.items.push_back(Block{Kind::Item, lineno, {}, static_cast<int>(n), {}, {}, {}, {}, {}});
            current = &menu.items.back();
            i = 2;
        }
        if (!current) throw Refusal(lineno, "\"" + key + "\" before any block");
        while (i < t.size()) {
            const std::string& field = t[i].text;
            if (t[i].quoted) throw Refusal(lineno, "expected a field name, found a string");
            if (read_name_field(*current, t, i, lineno)) {
                i += 2;
                continue;
            }
            if (is_text_field(current->kind, field)) {
                if (current->texts.count(field)) throw Refusal(lineno, field + " given twice");
                current->texts[field] = {read_text(t, i + 1, lineno), lineno};
                break;  // a text takes the rest of the line
            }
            read_number_field(*current, t, i, lineno);
            i += 2;
        }
    }
    return blocks;
}

// ---- Building ---------------------------------------------------------------

// Copies every field of the block into its record, low byte first.  A field
// the block lacks is refused, naming the block.
template <class Record>
void store_fields(Record& record, const Block& b, std::span<const Field> fields, const std::string& what) {
    static_assert(std::is_trivially_copyable_v<Record>);
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (const Field& f : fields) {
        auto it = b.numbers.find(f.name);
        if (it == b.numbers.end()) throw Refusal(b.line, what + " has no " + f.name);
        const auto v = static_cast<unsigned long>(it->second.value);
        for (std::size_t k = 0; k < f.size; ++k)
            bytes[f.offset + k] = static_cast<unsigned char>(v >> (8 * k));
    }
}

template <class Record>
void append(std::vector<uint8_t>& out, const Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    const std::size_t at = out.size();
    out.resize(at + sizeof record);
    std::memcpy(out.data() + at, &record, sizeof record);
}

int line_of(const Block& b, const char* field) {
    auto it = b.numbers.find(field);
    return it == b.numbers.end() ? b.line : it->second.line;
}

// The cells an item, a help text or a title may take; more would never be seen.
void check_fits(const std::string& text, long cells, int line, const std::string& what,
                const std::string& limit) {
    if (static_cast<long>(text.size()) > cells)
        throw Refusal(line, what + " is " + std::to_string(text.size()) + " characters, longer than " +
                                limit + std::to_string(cells));
}

// The menu's item names as constants, in item order; resolves a current given by name.
std::vector<ItemName> name_items(Block& menu) {
    std::map<std::string, int> numbers;
    for (const Block& it : menu.items) {
        if (it.item_name.bytes.empty()) continue;
        if (!numbers.insert({it.item_name.bytes, it.number}).second)
            throw Refusal(it.item_name.line, "name " + it.item_name.bytes + " given to two items of menu " + menu.name);
    }
    if (!menu.current_name.bytes.empty()) {
        auto it = numbers.find(menu.current_name.bytes);
        if (it == numbers.end())
            throw Refusal(menu.current_name.line, "current " + menu.current_name.bytes + " names no item of menu " +
                                                      menu.name);
        menu.numbers["current"] = {it->second, menu.current_name.line};
    }
    if (numbers.empty()) return {};
    // The menu's name is the constants' first half.
    bool identifier = !(menu.name[0] >= '0' && menu.name[0] <= '9');
    for (char c : menu.name)
        identifier = identifier && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!identifier)
        throw Refusal(menu.line, "menu " + menu.name + " names items, so its name must be letters, digits and _");
    std::vector<ItemName> names;
    for (const auto& [name, number] : numbers) names.push_back({menu.name, menu.name + "_" + name, number});
    std::sort(names.begin(), names.end(), [](const ItemName& a, const ItemName& b) { return a.number < b.number; });
    return names;
}

std::vector<uint8_t> build_menu(Block menu, const Block* every, std::vector<ItemName>* names) {
    const std::string what = "menu " + menu.name;
    if (menu.name.empty()) throw Refusal(menu.line, "menu without a name");
    const std::vector<ItemName> named = name_items(menu);
    names->insert(names->end(), named.begin(), named.end());
    if (every)
        for (const auto& [field, number] : every->numbers) menu.numbers.insert({field, number});
    Menu head{};
    std::memcpy(head.name, menu.name.data(), menu.name.size());
    store_fields(head, menu, menu_fields, what);
    if (!menu.texts.count("title")) throw Refusal(menu.line, what + " has no title");
    const Text& title = menu.texts.at("title");

    const std::size_t count = menu.items.size();
    if (count == 0) throw Refusal(menu.line, what + " has no items");
    // Items are numbered 1 to count, so count <= 254 already holds.
    std::vector<const Block*> by_number(count + 1, nullptr);
    for (const auto& it : menu.items)
        if (static_cast<std::size_t>(it.number) <= count) by_number[static_cast<std::size_t>(it.number)] = &it;
    for (std::size_t n = 1; n <= count; ++n)
        if (!by_number[n])
            throw Refusal(menu.line, what + " has " + std::to_string(count) + " items but no item " +
                                         std::to_string(n));

    if (head.left < 1 || head.top < 1 || head.left + head.dx > 80 || head.top + head.dy > 25)
        throw Refusal(menu.line, what + " does not fit on the 80 x 25 screen");
    // The display indexes the box style table with it.
    if (head.frame_style < 1 || head.frame_style > box_style_count)
        throw Refusal(line_of(menu, "frame_style"),
                      "frame_style " + std::to_string(head.frame_style) + " is not a box style 1 to " +
                          std::to_string(box_style_count));
    if (head.options2 & ~(OPT2_SIDE_MARKS | OPT2_KEY_HELP | OPT2_WRAP))
        throw Refusal(line_of(menu, "options2"), "options2 has an unknown bit");
    if (head.current < 1 || head.current > count)
        throw Refusal(line_of(menu, "current"), "current is " + std::to_string(head.current) + " but " +
                                                    what + " has items 1 to " + std::to_string(count));
    // The title is drawn only when it fits between the divider ends; refuse one that would vanish.
    if (head.options & OPT_TITLE)
        check_fits(title.bytes, head.frame_kind == 2 ? head.dx - 2 : head.dx, title.line, "title",
                   "the room the frame leaves for it, ");
    const long help_cells = head.dx > 3 ? head.dx - 3 : 0;

    // String area: the title block, then the item blocks in description order.
    std::vector<uint8_t> strings;
    auto put_string = [&strings](const std::string& s) {
        strings.insert(strings.end(), s.begin(), s.end());
        strings.push_back(0);
    };
    put_string(title.bytes);
    put_string("");
    const std::size_t area = sizeof(Menu) + sizeof(MenuItem) * count;
    std::vector<MenuItem> table(count + 1);  // by item number; entry 0 unused
    for (const auto& it : menu.items) {
        const std::string iw = what + " item " + std::to_string(it.number);
        MenuItem& entry = table[static_cast<std::size_t>(it.number)];
        store_fields(entry, it, item_fields, iw);
        if (!it.texts.count("text")) throw Refusal(it.line, iw + " has no text");
        const Text& text = it.texts.at("text");
        if (entry.flags & ITEM_DEFAULT)
            throw Refusal(line_of(it, "flags"), "flags " + hex(entry.flags) +
                                                    " sets ITEM_DEFAULT, which is derived from the "
                                                    "menu's current; remove the bit");
        if (entry.flags & ~(ITEM_SELECTABLE | ITEM_REACHABLE))
            throw Refusal(line_of(it, "flags"), "flags " + hex(entry.flags) + " has an unknown bit");
        if ((entry.flags & ITEM_SELECTABLE) && entry.value == 0)
            throw Refusal(line_of(it, "value"), "a selectable item needs a non-zero value");
        if (head.left + entry.col - 1 < 1 || head.left + entry.col + entry.width > 80 ||
            head.top + entry.row > 25)
            throw Refusal(it.line, iw + " does not fit on the 80 x 25 screen");
        check_fits(text.bytes, entry.width + 1, text.line, "text", "its field of width + 1 = ");
        const std::string help = it.texts.count("help") ? it.texts.at("help").bytes : "";
        if (!help.empty())
            check_fits(help, help_cells, it.texts.at("help").line, "help text", "the help line of ");
        if (it.number == head.current) entry.flags |= ITEM_DEFAULT;

        // Below the record's length, which is refused past 16 bits further down.
        entry.text_offset = static_cast<uint16_t>(area + strings.size());
        put_string(text.bytes);
        put_string(help);
        put_string(it.texts.count("action") ? it.texts.at("action").bytes : "");
        put_string("");
    }

    const std::size_t length = area + strings.size();
    if (length > 0xFFFF)
        throw Refusal(menu.line, what + " is " + std::to_string(length) +
                                     " bytes, more than a 16-bit length holds");
    head.result = table[head.current].value;
    head.item_count = static_cast<uint8_t>(count);
    head.marker = MENU_MARKER;
    head.length = static_cast<uint16_t>(length);

    std::vector<uint8_t> out;
    append(out, head);
    for (std::size_t n = 1; n <= count; ++n) append(out, table[n]);
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

struct Library {
    std::vector<uint8_t> bytes;
    std::vector<ItemName> names;  // by menu, then by item number
};

Library build_library(const std::vector<Block>& blocks, int last_line) {
    const Block* library = nullptr;
    const Block* every = nullptr;
    std::vector<const Block*> menus;
    for (const auto& b : blocks) {
        if (b.kind == Kind::Library) library = &b;
        if (b.kind == Kind::EveryMenu) every = &b;
        if (b.kind == Kind::Menu) menus.push_back(&b);
    }
    if (!library) throw Refusal(last_line, "no library block");
    if (menus.empty()) throw Refusal(last_line, "no menus");
    if (menus.size() > 255) throw Refusal(menus[255]->line, "more than 255 menus");

    MenuLibrary header{};
    if (!library->texts.count("source")) throw Refusal(library->line, "library has no source");
    const Text& source = library->texts.at("source");
    check_fits(source.bytes, sizeof header.source_name - 1, source.line, "source", "its field of ");
    std::memcpy(header.source_name, source.bytes.data(), source.bytes.size());
    store_fields(header, *library, library_fields, "library");
    const std::size_t count = menus.size();
    if (header.first_menu < 1 || header.first_menu > count)
        throw Refusal(line_of(*library, "first_menu"),
                      "first_menu " + std::to_string(header.first_menu) + " is not a menu number 1 to " +
                          std::to_string(count));

    std::vector<uint8_t> body;
    std::vector<ItemName> names;
    for (const Block* m : menus) {
        const std::size_t named_before = names.size();
        auto record = build_menu(*m, every, &names);
        for (std::size_t k = named_before; k < names.size(); ++k)
            for (std::size_t j = 0; j < named_before; ++j)
                if (names[j].constant == names[k].constant)
                    throw Refusal(m->line, "menu " + m->name + " gives a second " + names[k].constant);
        body.insert(body.end(), record.begin(), record.end());
        if (sizeof header + body.size() > 0xFFFF)
            throw Refusal(m->line, "with menu " + m->name + " the library grows past 65535 bytes, "
                                   "more than a 16-bit total_length holds");
    }
    header.marker = MENU_MARKER;
    header.format1 = 2;
    header.format2 = 2;
    header.menu_count = static_cast<uint16_t>(count);
    header.reserved2 = 2;  // reserved words with fixed values
    header.reserved3 = 0;
    header.total_length = static_cast<uint16_t>(sizeof header + body.size());
    header.reserved4 = 1;
    header.reserved5 = 4;

    Library out;
    append(out.bytes, header);
    out.bytes.insert(out.bytes.end(), body.begin(), body.end());
    out.names = std::move(names);
    return out;
}

// ---- Writing ----------------------------------------------------------------

std::string file_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string as_header(std::size_t size, const std::string& source) {
    std::ostringstream s;
    s << "// Generated by menuc from " << source << "; edit the description, not this file.\n"
      << "#pragma once\n\n"
      << "#include <cstddef>\n\n"
      << "// Bytes of the menu library, header included.\n"
      << "inline constexpr std::size_t CFG_MENU_LIBRARY_SIZE = " << size << ";\n";
    return s.str();
}

std::string as_items_header(const std::vector<ItemName>& names, const std::string& source) {
    std::ostringstream s;
    s << "// Generated by menuc from " << source << "; edit the description, not this file.\n"
      << "// The items the program acts on, by the names the description gives them:\n"
      << "// MENU_NAME is the item's number in menu MENU, counted from 1.\n"
      << "#pragma once\n\n"
      << "#include <cstdint>\n";
    std::string menu;
    for (const ItemName& n : names) {
        if (n.menu != menu) s << "\n";
        menu = n.menu;
        s << "inline constexpr uint8_t " << n.constant << " = " << n.number << ";\n";
    }
    return s.str();
}

std::string as_cpp(const std::vector<uint8_t>& data, const std::string& source, const std::string& header) {
    std::ostringstream s;
    s << "// Generated by menuc from " << source << "; edit the description, not this file.\n"
      << "#include \"config/menudata.h\"\n\n"
      << "static_assert(CFG_MENU_LIBRARY_SIZE == " << data.size() << ", \"the " << file_name(header)
      << " on the include path is not the one written with this file\");\n\n"
      << "extern \"C\" { alignas(4) uint8_t cfg_menu_library_data[CFG_MENU_LIBRARY_SIZE] = {\n";
    char buf[8];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "0x%02X,", data[i]);
        s << (i % 16 == 0 ? "    " : " ") << buf << (i % 16 == 15 || i + 1 == data.size() ? "\n" : "");
    }
    s << "}; }\n";
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    enum class Form { Build, Binary, Listing } form = Form::Build;
    bool check = false;
    if (args.size() == 4 && args[0] == "--check" && args[1] == "--listing") {
        check = true;
        args.erase(args.begin());
    }
    if (!args.empty() && (args[0] == "--bin" || args[0] == "--listing")) {
        form = args[0] == "--bin" ? Form::Binary : Form::Listing;
        args.erase(args.begin());
    }
    if (args.size() != (form == Form::Build ? 4u : 2u)) {
        std::cerr << "usage: menuc SOURCE OUTPUT.cpp SIZE.h ITEMS.h\n"
                     "       menuc --bin SOURCE OUTPUT.bin\n"
                     "       menuc [--check] --listing SOURCE OUTPUT.listing\n";
        return 2;
    }
    const std::string& source = args[0];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": cannot open\n";
        return 1;
    }
    Library library;
    try {
        auto blocks = read_description(in);
        int lines = 1;
        in.clear();
        in.seekg(0);
        for (std::string l; std::getline(in, l);) ++lines;
        library = build_library(blocks, lines - 1 > 0 ? lines - 1 : 1);
    } catch (const Refusal& r) {
        std::cerr << source << ":" << r.line << ": " << r.what() << "\n";
        return 1;
    }
    const std::vector<uint8_t>& data = library.bytes;
    struct Output {
        const std::string& path;
        std::string bytes;
    };
    std::vector<Output> outputs;
    switch (form) {
    case Form::Binary: outputs.push_back({args[1], std::string(data.begin(), data.end())}); break;
    case Form::Listing: outputs.push_back({args[1], menu_listing(data.data(), data.size())}); break;
    case Form::Build:
        outputs.push_back({args[1], as_cpp(data, source, args[2])});
        outputs.push_back({args[2], as_header(data.size(), source)});
        outputs.push_back({args[3], as_items_header(library.names, source)});
        break;
    }
    // An unchanged output keeps its time: the build then does not recompile
    // everything that includes the size when only a text changed within its
    // length.
    const std::string made_from = "the library compiled from " + source;
    for (const Output& o : outputs) {
        if (derived_file_put("menuc", o.path, o.bytes, check, made_from)) continue;
        if (check) std::cerr << "menuc: run tools/regen and review the diff\n";
        return 1;
    }
    return 0;
}
