// menuc: the menu compiler.  Turns a menu description (config/cfgmenus) into
// the exact bytes of a MenuLibrary.
//
//   menuc SOURCE OUTPUT.cpp        C++ source defining cfg_menu_library_data
//   menuc --bin SOURCE OUTPUT.bin  the raw library, for inspection:
//                                  menuc --bin config/cfgmenus /tmp/menus.bin && xxd /tmp/menus.bin
// (the build also has a target for the second form: ninja qv_menudata_bin,
// which writes qv_menudata.bin beside the generated source.)
//
// A bad description is refused with "file:line: problem" on stderr, exit 1,
// and no output file is written, so the build stops at the description.
//
// Description format.  "#" starts a comment.  A line is a keyword followed by
// its arguments; several "field number" pairs may share a line.  Numbers are
// decimal or 0x hex.  Blocks:
//   library            source "...", first_menu; checked: menu_count, total_length
//   every_menu         head fields that every following menu starts from
//   menu NAME          head fields and title; checked: result, item_count, length
//   item N             flags col row width value, text, help, action; checked: text_offset
// A text field (source, title, text, help, action) takes the rest of its line:
// quoted strings ("\"" stands for one double quote, any other backslash is
// itself), 0xNN tokens for single characters, and "pad N", which fills with
// blanks up to N characters.  Item blocks are written in the order of their
// texts in the string area; that order decides every text_offset.
//
// Derived fields (the "checked" ones) are computed here; a description may
// state them so a reader can compare them with the layout, and a stated value
// that disagrees is refused.
//
// An item text may be at most width + 1 characters: that is the field the
// menu draws it into, and anything longer would never be seen.  Help texts are
// limited to the help line (dx - 3 cells), a drawn title to the divider span.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "menu/menu.h"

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
};

// Field schema: bit width, and whether the field is derived (only checked).
struct FieldShape {
    int bits;
    bool derived;
};

const std::vector<std::string> head_fields = {
    "left",       "top",         "dx",           "dy",        "frame_style",
    "frame_kind", "fill_char",   "options",      "frame_attr", "fill_attr",
    "title_attr", "item_attr",   "current_attr", "inactive_attr", "pointer_attr",
    "hot_attr",   "current",     "state",        "attr_bank", "options2"};

const std::map<std::string, FieldShape>& number_fields(Kind kind) {
    static const std::map<std::string, FieldShape> library = {
        {"first_menu", {16, false}}, {"menu_count", {16, true}}, {"total_length", {16, true}}};
    static const std::map<std::string, FieldShape> menu = [] {
        std::map<std::string, FieldShape> m;
        for (const auto& f : head_fields) m[f] = {8, false};
        m["result"] = {16, true};
        m["item_count"] = {8, true};
        m["length"] = {16, true};
        return m;
    }();
    static const std::map<std::string, FieldShape> every_menu = [] {
        std::map<std::string, FieldShape> m;
        for (const auto& f : head_fields) m[f] = {8, false};
        return m;
    }();
    static const std::map<std::string, FieldShape> item = {
        {"flags", {8, false}}, {"col", {8, false}},    {"row", {8, false}},
        {"width", {8, false}}, {"value", {16, false}}, {"text_offset", {16, true}}};
    switch (kind) {
    case Kind::Library: return library;
    case Kind::EveryMenu: return every_menu;
    case Kind::Menu: return menu;
    case Kind::Item: return item;
    }
    return item;
}

const std::set<std::string>& text_fields(Kind kind) {
    static const std::set<std::string> library = {"source"};
    static const std::set<std::string> menu = {"title"};
    static const std::set<std::string> none = {};
    static const std::set<std::string> item = {"text", "help", "action"};
    switch (kind) {
    case Kind::Library: return library;
    case Kind::Menu: return menu;
    case Kind::Item: return item;
    case Kind::EveryMenu: return none;
    }
    return none;
}

std::string hex(long v) {
    char buf[16];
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
            blocks.push_back(Block{kind, lineno, {}, 0, {}, {}, {}});
            current = &blocks.back();
            i = 1;
        } else if (key == "menu") {
            if (t.size() < 2 || t[1].quoted) throw Refusal(lineno, "expected a name after menu");
            const std::string& name = t[1].text;
            if (name.size() > 8)
                throw Refusal(lineno, "menu name \"" + name + "\" is longer than 8 characters");
            blocks.push_back(Block{Kind::Menu, lineno, name, 0, {}, {}, {}});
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
            menu.items.push_back(Block{Kind::Item, lineno, {}, static_cast<int>(n), {}, {}, {}});
            current = &menu.items.back();
            i = 2;
        }
        if (!current) throw Refusal(lineno, "\"" + key + "\" before any block");
        while (i < t.size()) {
            const std::string& field = t[i].text;
            if (t[i].quoted) throw Refusal(lineno, "expected a field name, found a string");
            if (text_fields(current->kind).count(field)) {
                if (current->texts.count(field)) throw Refusal(lineno, field + " given twice");
                current->texts[field] = {read_text(t, i + 1, lineno), lineno};
                break;  // a text takes the rest of the line
            }
            auto shape = number_fields(current->kind).find(field);
            if (shape == number_fields(current->kind).end())
                throw Refusal(lineno, "unknown field \"" + field + "\"");
            long v = expect_number(t, i + 1, field, lineno);
            long max = shape->second.bits == 8 ? 0xFF : 0xFFFF;
            if (v > max)
                throw Refusal(lineno, field + " " + std::to_string(v) + " does not fit in " +
                                          std::to_string(shape->second.bits) + " bits");
            if (current->numbers.count(field)) throw Refusal(lineno, field + " given twice");
            current->numbers[field] = {v, lineno};
            i += 2;
        }
    }
    return blocks;
}

// ---- Building ---------------------------------------------------------------

void put16(std::vector<uint8_t>& out, long v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// A derived field stated in the description must agree with what the menus make it.
void check_stated(const Block& b, const std::string& field, long derived) {
    auto it = b.numbers.find(field);
    if (it != b.numbers.end() && it->second.value != derived)
        throw Refusal(it->second.line, field + " is " + hex(it->second.value) +
                                           " here but the menus make it " + hex(derived) + " (" +
                                           std::to_string(derived) + ")");
}

long need(const Block& b, const std::string& field, const std::string& what) {
    auto it = b.numbers.find(field);
    if (it == b.numbers.end()) throw Refusal(b.line, what + " has no " + field);
    return it->second.value;
}

std::vector<uint8_t> build_menu(Block menu, const Block* every) {
    const std::string what = "menu " + menu.name;
    if (menu.name.empty()) throw Refusal(menu.line, "menu without a name");
    if (every)
        for (const auto& [field, number] : every->numbers) menu.numbers.insert({field, number});
    std::map<std::string, long> h;
    for (const auto& f : head_fields) h[f] = need(menu, f, what);
    if (!menu.texts.count("title")) throw Refusal(menu.line, what + " has no title");
    const std::string& title = menu.texts["title"].bytes;

    const long count = static_cast<long>(menu.items.size());
    if (count == 0) throw Refusal(menu.line, what + " has no items");
    for (long n = 1; n <= count; ++n) {
        bool found = false;
        for (const auto& it : menu.items) found = found || it.number == n;
        if (!found)
            throw Refusal(menu.line, what + " has " + std::to_string(count) + " items but no item " +
                                         std::to_string(n));
    }
    // Items are numbered 1 to count, so count <= 254 already holds.

    if (h["left"] < 1 || h["top"] < 1 || h["left"] + h["dx"] > 80 || h["top"] + h["dy"] > 25)
        throw Refusal(menu.line, what + " does not fit on the 80 x 25 screen");
    if (h["options2"] & ~long{OPT2_SIDE_MARKS | OPT2_KEY_HELP | OPT2_WRAP})
        throw Refusal(menu.numbers["options2"].line, "options2 has an unknown bit");
    // The title is drawn only when it fits between the divider ends; refuse one that would vanish.
    long span = h["frame_kind"] == 2 ? h["dx"] - 2 : h["dx"];
    if ((h["options"] & OPT_TITLE) && static_cast<long>(title.size()) > span)
        throw Refusal(menu.texts["title"].line,
                      "title is " + std::to_string(title.size()) + " characters, longer than the " +
                          std::to_string(span) + " the frame leaves for it");

    // String area: the title block, then the item blocks in description order.
    std::vector<uint8_t> strings;
    auto put_string = [&strings](const std::string& s) {
        strings.insert(strings.end(), s.begin(), s.end());
        strings.push_back(0);
    };
    put_string(title);
    put_string("");
    const long area = static_cast<long>(MENU_HEAD) + 8 * count;
    std::map<int, long> offset;
    const Block* default_item = nullptr;
    for (const auto& it : menu.items) {
        const std::string iw = what + " item " + std::to_string(it.number);
        long flags = need(it, "flags", iw), col = need(it, "col", iw), row = need(it, "row", iw);
        long width = need(it, "width", iw), value = need(it, "value", iw);
        if (!it.texts.count("text")) throw Refusal(it.line, iw + " has no text");
        const Text& text = it.texts.at("text");
        if (flags & ~long{ITEM_SELECTABLE | ITEM_REACHABLE | ITEM_DEFAULT})
            throw Refusal(it.numbers.at("flags").line, "flags " + hex(flags) + " has an unknown bit");
        if ((flags & ITEM_DEFAULT) && default_item)
            throw Refusal(it.numbers.at("flags").line,
                          "second item with ITEM_DEFAULT in " + what + " (item " +
                              std::to_string(default_item->number) + " has it already)");
        if (flags & ITEM_DEFAULT) default_item = &it;
        if ((flags & ITEM_SELECTABLE) && value == 0)
            throw Refusal(it.numbers.at("value").line, "a selectable item needs a non-zero value");
        if (h["left"] + col - 1 < 1 || h["left"] + col + width > 80 || h["top"] + row > 25)
            throw Refusal(it.line, iw + " does not fit on the 80 x 25 screen");
        if (static_cast<long>(text.bytes.size()) > width + 1)
            throw Refusal(text.line, "text is " + std::to_string(text.bytes.size()) +
                                         " characters, longer than its field of width + 1 = " +
                                         std::to_string(width + 1));
        std::string help = it.texts.count("help") ? it.texts.at("help").bytes : "";
        long help_cells = h["dx"] > 3 ? h["dx"] - 3 : 0;
        if (static_cast<long>(help.size()) > help_cells)
            throw Refusal(it.texts.at("help").line,
                          "help text is " + std::to_string(help.size()) +
                              " characters, longer than the help line of " + std::to_string(help_cells));
        offset[it.number] = area + static_cast<long>(strings.size());
        check_stated(it, "text_offset", offset[it.number]);
        put_string(text.bytes);
        put_string(help);
        put_string(it.texts.count("action") ? it.texts.at("action").bytes : "");
        put_string("");
    }
    if (!default_item) throw Refusal(menu.line, what + " has no item with ITEM_DEFAULT");
    if (h["current"] != default_item->number)
        throw Refusal(menu.numbers["current"].line,
                      "current is " + std::to_string(h["current"]) + " but the ITEM_DEFAULT item is " +
                          std::to_string(default_item->number));

    const long length = area + static_cast<long>(strings.size());
    if (length > 0xFFFF)
        throw Refusal(menu.line, what + " is " + std::to_string(length) +
                                     " bytes, more than a 16-bit length holds");
    const long result = default_item->numbers.at("value").value;
    check_stated(menu, "result", result);
    check_stated(menu, "item_count", count);
    check_stated(menu, "length", length);

    std::vector<uint8_t> out;
    std::string name = menu.name;
    name.resize(9, '\0');
    out.insert(out.end(), name.begin(), name.end());
    put16(out, result);
    for (const char* f : {"left", "top", "dx", "dy", "frame_style", "frame_kind", "fill_char",
                          "options", "frame_attr", "fill_attr", "title_attr", "item_attr",
                          "current_attr", "inactive_attr", "pointer_attr", "hot_attr"})
        out.push_back(static_cast<uint8_t>(h[f]));
    out.push_back(static_cast<uint8_t>(count));
    out.push_back(static_cast<uint8_t>(h["current"]));
    out.push_back(static_cast<uint8_t>(h["state"]));
    out.push_back(MENU_MARKER);
    put16(out, length);
    out.push_back(static_cast<uint8_t>(h["attr_bank"]));
    out.push_back(static_cast<uint8_t>(h["options2"]));
    out.insert(out.end(), 3, 0);
    for (long n = 1; n <= count; ++n) {
        for (const auto& it : menu.items) {
            if (it.number != n) continue;
            out.push_back(static_cast<uint8_t>(it.numbers.at("flags").value));
            out.push_back(static_cast<uint8_t>(it.numbers.at("col").value));
            out.push_back(static_cast<uint8_t>(it.numbers.at("row").value));
            out.push_back(static_cast<uint8_t>(it.numbers.at("width").value));
            put16(out, it.numbers.at("value").value);
            put16(out, offset[it.number]);
        }
    }
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

std::vector<uint8_t> build_library(const std::vector<Block>& blocks, int last_line) {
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
    if (!library->texts.count("source")) throw Refusal(library->line, "library has no source");
    std::string source = library->texts.at("source").bytes;
    if (source.size() > 62) throw Refusal(library->texts.at("source").line, "source is longer than 62 characters");
    const long count = static_cast<long>(menus.size());
    long first = need(*library, "first_menu", "library");
    if (first < 1 || first > count)
        throw Refusal(library->numbers.at("first_menu").line,
                      "first_menu " + std::to_string(first) + " is not a menu number 1 to " +
                          std::to_string(count));

    std::vector<uint8_t> body;
    for (const Block* m : menus) {
        auto record = build_menu(*m, every);
        body.insert(body.end(), record.begin(), record.end());
        if (MENU_LIBRARY_HEADER + body.size() > 0xFFFF)
            throw Refusal(m->line, "with menu " + m->name + " the library grows past 65535 bytes, "
                                   "more than a 16-bit total_length holds");
    }
    const long total = static_cast<long>(MENU_LIBRARY_HEADER + body.size());
    check_stated(*library, "menu_count", count);
    check_stated(*library, "total_length", total);

    std::vector<uint8_t> out;
    source.resize(63, '\0');
    out.insert(out.end(), source.begin(), source.end());
    out.push_back(MENU_MARKER);
    out.push_back(2);  // format bytes at 64 and 68
    out.insert(out.end(), 3, 0);
    out.push_back(2);
    put16(out, count);
    put16(out, first);
    put16(out, 2);  // reserved words with fixed values
    put16(out, 0);
    put16(out, total);
    put16(out, 1);
    put16(out, 4);
    out.insert(out.end(), 21, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// ---- Writing ----------------------------------------------------------------

std::string as_cpp(const std::vector<uint8_t>& data, const std::string& source) {
    std::ostringstream s;
    s << "// Generated by menuc from " << source << "; edit the description, not this file.\n"
      << "#include \"config/menudata.h\"\n\n"
      << "static_assert(CFG_MENU_LIBRARY_SIZE == " << data.size()
      << ", \"the menu description and config/menudata.h disagree on the library size\");\n\n"
      << "extern \"C\" { alignas(4) uint8_t cfg_menu_library_data[CFG_MENU_LIBRARY_SIZE] = {\n";
    char buf[8];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "0x%02X,", data[i]);
        s << (i % 16 == 0 ? "    " : " ") << buf << (i % 16 == 15 || i + 1 == data.size() ? "\n" : "");
    }
    s << "}; }\n";
    return s.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
    // Write beside the target and rename, so a failed run never leaves a half file.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        if (!f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool binary = !args.empty() && args[0] == "--bin";
    if (binary) args.erase(args.begin());
    if (args.size() != 2) {
        std::cerr << "usage: menuc [--bin] SOURCE OUTPUT\n";
        return 2;
    }
    const std::string& source = args[0];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": cannot open\n";
        return 1;
    }
    std::vector<uint8_t> data;
    try {
        auto blocks = read_description(in);
        int lines = 1;
        in.clear();
        in.seekg(0);
        for (std::string l; std::getline(in, l);) ++lines;
        data = build_library(blocks, lines - 1 > 0 ? lines - 1 : 1);
    } catch (const Refusal& r) {
        std::cerr << source << ":" << r.line << ": " << r.what() << "\n";
        return 1;
    }
    std::string bytes = binary ? std::string(data.begin(), data.end()) : as_cpp(data, source);
    if (!write_file(args[1], bytes)) {
        std::cerr << args[1] << ": cannot write\n";
        return 1;
    }
    return 0;
}
