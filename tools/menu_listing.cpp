// The listing is read off the bytes through the records' own structs, never
// from the description or the compiler's view of it, so that it shows what
// the program carries.  Fields are listed in record order, a few to a line;
// the string area is walked as the display reads it: the title block, then
// each item's block of four strings at the item's text_offset.  Empty help,
// action and fourth strings are left out (a block always has the four).
#include "tools/menu_listing.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

#include "menu/menu.h"

namespace {

// How a value is spelled. Decimal and the two hex forms are bare tokens, Bytes a quoted string,
// and menu_listing_read sorts them into its numbers and bytes maps by the quotes alone.
enum class Shown { Decimal, Hex2, Hex4, Bytes };

struct ListedField {
    const char* name;
    std::size_t offset;
    std::size_t size;
    Shown shown;
};
// The member's own name becomes the listed name and later the key in the maps read back, so
// renaming a member changes the listing and breaks lookups by the old name.
#define LISTED(Record, member, shown) \
    ListedField { #member, offsetof(Record, member), sizeof(Record::member), Shown::shown }

using FieldLine = std::initializer_list<ListedField>;

// The header after its source name, and a record head after its name, in lines.
const FieldLine header_lines[] = {
    {LISTED(MenuLibrary, marker, Hex2), LISTED(MenuLibrary, format1, Decimal),
     LISTED(MenuLibrary, reserved1, Bytes), LISTED(MenuLibrary, format2, Decimal),
     LISTED(MenuLibrary, menu_count, Decimal), LISTED(MenuLibrary, first_menu, Decimal)},
    {LISTED(MenuLibrary, reserved2, Decimal), LISTED(MenuLibrary, reserved3, Decimal),
     LISTED(MenuLibrary, total_length, Decimal), LISTED(MenuLibrary, reserved4, Decimal),
     LISTED(MenuLibrary, reserved5, Decimal), LISTED(MenuLibrary, reserved6, Bytes)},
};
const FieldLine head_lines[] = {
    {LISTED(Menu, result, Hex4), LISTED(Menu, left, Decimal), LISTED(Menu, top, Decimal), LISTED(Menu, dx, Decimal),
     LISTED(Menu, dy, Decimal), LISTED(Menu, frame_style, Decimal), LISTED(Menu, frame_kind, Decimal),
     LISTED(Menu, fill_char, Hex2), LISTED(Menu, options, Hex2)},
    {LISTED(Menu, frame_attr, Decimal), LISTED(Menu, fill_attr, Decimal), LISTED(Menu, title_attr, Decimal),
     LISTED(Menu, item_attr, Decimal), LISTED(Menu, current_attr, Decimal), LISTED(Menu, inactive_attr, Decimal),
     LISTED(Menu, pointer_attr, Decimal), LISTED(Menu, hot_attr, Decimal)},
    {LISTED(Menu, item_count, Decimal), LISTED(Menu, current, Decimal), LISTED(Menu, state, Hex2),
     LISTED(Menu, marker, Hex2), LISTED(Menu, length, Decimal), LISTED(Menu, attr_bank, Decimal),
     LISTED(Menu, options2, Hex2), LISTED(Menu, reserved, Bytes)},
};
const FieldLine item_line = {LISTED(MenuItem, flags, Hex2), LISTED(MenuItem, col, Decimal),
                             LISTED(MenuItem, row, Decimal), LISTED(MenuItem, width, Decimal),
                             LISTED(MenuItem, value, Hex4), LISTED(MenuItem, text_offset, Hex4)};
#undef LISTED

// Every byte of the records is listed: a field added to a struct must be added here.
constexpr std::size_t bytes_of(std::initializer_list<FieldLine> lines) {
    std::size_t n = 0;
    for (const FieldLine& line : lines)
        for (const ListedField& f : line) n += f.size;
    return n;
}
// clang reads no initializer list's backing array in a constant expression,
// so the fuzz build (clang) leaves the check to the GCC builds.
#if !defined(__clang__)
static_assert(sizeof(MenuLibrary::source_name) + bytes_of({header_lines[0], header_lines[1]}) ==
              sizeof(MenuLibrary));
// The name is added apart because menu_listing prints it on the menu's own line. Only sizes are
// summed: padding or a field left out fails the build, while record order is kept by hand in the
// tables above.
static_assert(sizeof(Menu::name) + bytes_of({head_lines[0], head_lines[1], head_lines[2]}) == sizeof(Menu));
static_assert(bytes_of({item_line}) == sizeof(MenuItem));
#endif

std::string hex(unsigned long v, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*lX", digits, v);
    return buf;
}

// In double quotes: \" and \\ for those two, \xNN for every byte outside 20h-7Eh.
std::string quoted(const uint8_t* p, std::size_t n) {
    std::string s = "\"";
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c >= 0x20 && c <= 0x7E) {
            s += static_cast<char>(c);
        } else {
            char buf[8];
            // Two digits even for small values, 07h as \x07, because listing_tokens takes exactly
            // two after the x; a digit that follows in the text then stays text.
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        }
    }
    return s + "\"";
}

// A fixed-size byte field, its trailing zero bytes left out.
std::string quoted_field(const uint8_t* p, std::size_t n) {
    while (n > 0 && p[n - 1] == 0) --n;
    return quoted(p, n);
}

// Numbers are put together low byte first, whatever the host's order: bytes 34h 12h give 34h + 12h
// * 256 = 1234h, shown as 0x1234 under Hex4 and as 4660 under Decimal. The size comes from the
// struct, so one-byte and two-byte members take the same path.
std::string field_text(const uint8_t* record, const ListedField& f) {
    const uint8_t* p = record + f.offset;
    if (f.shown == Shown::Bytes) return quoted_field(p, f.size);
    unsigned long v = 0;
    for (std::size_t k = 0; k < f.size; ++k) v |= static_cast<unsigned long>(p[k]) << (8 * k);
    switch (f.shown) {
    case Shown::Hex2: return hex(v, 2);
    case Shown::Hex4: return hex(v, 4);
    default: return std::to_string(v);
    }
}

void list_fields(std::string& out, const uint8_t* record, const FieldLine& line) {
    for (const ListedField& f : line) out += std::string("  ") + f.name + " " + field_text(record, f);
}

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Lists the string area of a record that fits inside the library.
void list_strings(std::string& out, const uint8_t* m) {
    // The caller has checked that the record's length covers the item table and stays inside the
    // library, so the string area runs from pos up to length; if the two are equal there are no
    // strings.
    const uint8_t count = m[offsetof(Menu, item_count)];
    const std::size_t length = word_at(m + offsetof(Menu, length));
    std::size_t pos = sizeof(Menu) + sizeof(MenuItem) * count;
    // The next zero-terminated string inside the record, or false.
    auto next = [&](std::string* s) {
        // The search is bounded by the record, so a string that lacks its zero is not read on into
        // the next menu. On false pos stays where it was; a string of 4 characters moves it by 5.
        const void* end = pos < length ? std::memchr(m + pos, 0, length - pos) : nullptr;
        if (end == nullptr) return false;
        const std::size_t n = static_cast<std::size_t>(static_cast<const uint8_t*>(end) - (m + pos));
        *s = quoted(m + pos, n);
        pos += n + 1;
        return true;
    };
    // The offset shown counts from the start of the record, as text_offset does, not from the
    // start of the library.
    auto raw_rest = [&] {
        if (pos < length) out += "  raw " + hex(pos, 4) + " " + quoted(m + pos, length - pos) + "\n";
    };
    std::string title, subtitle;
    if (!next(&title) || !next(&subtitle)) return raw_rest();
    out += "  title " + title + "\n";
    if (subtitle != "\"\"") out += "  subtitle " + subtitle + "\n";
    while (pos < length) {
        // Blocks lie in string-area order, which need not be item order, so the owner is found by
        // looking for the item whose text_offset is pos. If two items share an offset the lower
        // number is taken; if none matches, item stays 0 and the rest goes out raw.
        int item = 0;
        for (int i = 1; i <= count && item == 0; ++i)
            if (word_at(m + sizeof(Menu) + sizeof(MenuItem) * static_cast<std::size_t>(i - 1) +
                        offsetof(MenuItem, text_offset)) == pos)
                item = i;
        // Kept because a block may break off after some of its strings have been read: going back
        // lists it raw from its first byte.
        const std::size_t block = pos;
        std::string s[4];
        if (item == 0 || !next(&s[0]) || !next(&s[1]) || !next(&s[2]) || !next(&s[3])) {
            pos = block;
            return raw_rest();
        }
        const char* kinds[4] = {"text", "help", "action", "extra"};
        // The text is printed even when empty, so each block leaves a line; an absent help, action
        // or extra line stands for an empty string.
        for (int k = 0; k < 4; ++k)
            if (k == 0 || s[k] != "\"\"")
                out += std::string("  ") + kinds[k] + " " + std::to_string(item) + " " + s[k] + "\n";
    }
}

}  // namespace

uint64_t menu_digest(const uint8_t* bytes, std::size_t size) {
    uint64_t h = 0xCBF29CE484222325u;
    for (std::size_t i = 0; i < size; ++i) {
        // The xor comes before the multiplication, which is what makes it FNV-1a and not FNV-1.
        // The product wraps modulo 2^64 by unsigned arithmetic, and a size of 0 returns the
        // starting value.
        h ^= bytes[i];
        h *= 0x100000001B3u;
    }
    return h;
}

std::string menu_listing(const uint8_t* bytes, std::size_t size) {
    std::string out =
        "# The menu library the program carries, byte for byte, read off the bytes\n"
        "# menuc compiles from config/cfgmenus.  Written by tools/regen: review a\n"
        "# change here as a change of the program's data; never edit it by hand.\n"
        "# Strings are quoted, with \\\" \\\\ and \\xNN; a fixed-size field is shown\n"
        "# without its trailing zero bytes; empty help, action and extra strings are\n"
        "# left out.\n";
    char digest[24];
    std::snprintf(digest, sizeof digest, "0x%016llX", static_cast<unsigned long long>(menu_digest(bytes, size)));
    out += "library  size " + std::to_string(size) + "  fnv1a64 " + digest + "\n";
    if (size < sizeof(MenuLibrary)) {
        out += "  raw 0x0000 " + quoted(bytes, size) + "\n";
        return out;
    }
    out += "  source_name " + quoted_field(bytes, sizeof(MenuLibrary::source_name)) + "\n";
    for (const FieldLine& line : header_lines) {
        list_fields(out, bytes, line);
        out += "\n";
    }
    std::size_t pos = sizeof(MenuLibrary);
    const uint16_t count = word_at(bytes + offsetof(MenuLibrary, menu_count));
    // A record is taken only when its head fits, its length covers the item table and it ends
    // inside the library. The first that fails ends the walk, since the place of the next is known
    // only from this length. Each accepted one is at least sizeof(Menu) long, so pos moves on.
    for (uint16_t k = 1; k <= count && pos < size; ++k) {
        const uint8_t* m = bytes + pos;
        const bool head_fits = size - pos >= sizeof(Menu);
        const std::size_t length = head_fits ? word_at(m + offsetof(Menu, length)) : 0;
        const std::size_t table = head_fits ? sizeof(Menu) + sizeof(MenuItem) * m[offsetof(Menu, item_count)] : 0;
        if (!head_fits || length < table || length > size - pos) break;
        out += "\nmenu " + std::to_string(k) + "  name " + quoted_field(m, sizeof(Menu::name)) + "\n";
        for (const FieldLine& line : head_lines) {
            list_fields(out, m, line);
            out += "\n";
        }
        for (int i = 1; i <= m[offsetof(Menu, item_count)]; ++i) {
            out += "  item " + std::to_string(i);
            list_fields(out, m + sizeof(Menu) + sizeof(MenuItem) * static_cast<std::size_t>(i - 1), item_line);
            out += "\n";
        }
        list_strings(out, m);
        pos += length;
    }
    // Bytes after the last counted menu, or from the first record refused above. menu_listing_read
    // rejects a listing with such a line.
    if (pos < size) out += "\nraw " + hex(pos, 4) + " " + quoted(bytes + pos, size - pos) + "\n";
    return out;
}

// ---- Reading --------------------------------------------------------------

long ListedMenu::number(const char* field) const {
    auto it = numbers.find(field);
    return it == numbers.end() ? 0 : it->second;
}

namespace {

// The flag is kept because the text has lost its quotes: the string "12" and the number 12 would
// otherwise look the same.
struct ListingToken {
    std::string text;
    bool quoted;
};

struct BadListing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<ListingToken> listing_tokens(std::string_view line) {
    std::vector<ListingToken> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
        } else if (line[i] == '"') {
            std::string s;
            for (++i;; ++i) {
                if (i >= line.size()) throw BadListing("unterminated string");
                if (line[i] == '"') break;
                if (line[i] != '\\') {
                    s += line[i];
                } else if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    s += line[++i];
                } else if (i + 3 < line.size() && line[i + 1] == 'x') {
                    // For \x1B, i is on the backslash: the two characters from i + 2 give 27, i +=
                    // 3 lands on the B and the loop's own step passes it. The test above makes
                    // sure that both places are on the line.
                    s += static_cast<char>(std::stoi(std::string(line.substr(i + 2, 2)), nullptr, 16));
                    i += 3;
                } else {
                    throw BadListing("bad escape in a string");
                }
            }
            ++i;
            tokens.push_back({s, true});
        } else {
            const std::size_t end = std::min(line.find(' ', i), line.size());
            tokens.push_back({std::string(line.substr(i, end - i)), false});
            i = end;
        }
    }
    return tokens;
}

long listing_number(const ListingToken& t) {
    if (t.quoted) throw BadListing("expected a number, found a string");
    std::size_t used = 0;
    long v = 0;
    try {
        // Base 0 lets the prefix decide, so 0x001A and 26 both read as 26; a decimal with a
        // leading zero would be taken as octal. stol stops at the first character it cannot use,
        // hence the test of used: 12ab stops after 2.
        v = std::stol(t.text, &used, 0);
    } catch (const std::exception&) {
        throw BadListing("\"" + t.text + "\" is not a number");
    }
    if (used != t.text.size()) throw BadListing("\"" + t.text + "\" is not a number");
    return v;
}

const std::string& listing_string(const std::vector<ListingToken>& t, std::size_t i) {
    if (i >= t.size() || !t[i].quoted) throw BadListing("expected a string");
    return t[i].text;
}

// "field value" pairs from token i on.
void read_pairs(const std::vector<ListingToken>& t, std::size_t i, std::map<std::string, long>& numbers,
                std::map<std::string, std::string>& bytes) {
    for (; i < t.size(); i += 2) {
        if (t[i].quoted || i + 1 >= t.size()) throw BadListing("expected field and value pairs");
        // The value's quotes pick the map. A field given again replaces its earlier value.
        if (t[i + 1].quoted) bytes[t[i].text] = t[i + 1].text;
        else numbers[t[i].text] = listing_number(t[i + 1]);
    }
}

}  // namespace

// Reads line by line, the first word saying where the values go: the library line, header fields
// until the first menu line, then that menu's fields, items and strings. It stops at the first
// problem, and *library then holds what was read up to there. Size and digest are stored, not
// checked against the rest.
bool menu_listing_read(std::string_view text, ListedLibrary* library, std::string* error) {
    *library = ListedLibrary{};
    int lineno = 0;
    try {
        ListedMenu* menu = nullptr;
        bool seen_library = false;
        while (!text.empty()) {
            const std::size_t end = std::min(text.find('\n'), text.size());
            const std::string_view line = text.substr(0, end);
            // The last line may lack its newline: end is then the size, and end + 1 would reach
            // past it.
            text.remove_prefix(std::min(end + 1, text.size()));
            ++lineno;
            if (line.empty() || line[0] == '#') continue;
            const auto t = listing_tokens(line);
            if (t.empty()) continue;
            const std::string& key = t[0].text;
            if (key == "library") {
                if (t.size() != 5 || t[1].text != "size" || t[3].text != "fnv1a64")
                    throw BadListing("expected library size N fnv1a64 0xN");
                library->size = listing_number(t[2]);
                library->digest = std::stoull(t[4].text, nullptr, 16);
                seen_library = true;
                continue;
            }
            if (!seen_library) throw BadListing("expected the library line first");
            if (key == "raw") throw BadListing("the library holds bytes its listing could not place");
            if (key == "menu") {
                library->menus.emplace_back();
                // Set anew for each menu, since emplace_back may move the earlier ones and leave
                // the old pointer dangling.
                menu = &library->menus.back();
                // The new menu is already counted, so menu k must come k-th and lands at [k - 1].
                if (t.size() < 2 || listing_number(t[1]) != static_cast<long>(library->menus.size()))
                    throw BadListing("menus out of order");
                read_pairs(t, 2, menu->numbers, menu->bytes);
                continue;
            }
            if (menu == nullptr) {  // the header's fields
                read_pairs(t, 0, library->numbers, library->bytes);
                continue;
            }
            if (key == "item") {
                ListedItem item;
                item.number = static_cast<int>(listing_number(t.at(1)));
                if (item.number != static_cast<int>(menu->items.size()) + 1) throw BadListing("items out of order");
                // Takes any quoted value on an item line, which is then dropped: ListedItem keeps
                // only numbers from it.
                std::map<std::string, std::string> none;
                read_pairs(t, 2, item.numbers, none);
                menu->items.push_back(item);
            } else if (key == "title" || key == "subtitle") {
                (key == "title" ? menu->title : menu->subtitle) = listing_string(t, 1);
            } else if (key == "text" || key == "help" || key == "action" || key == "extra") {
                const long n = listing_number(t.at(1));
                // Item lines must come before the strings, as menu_listing writes them. The
                // strings may name the items in any order, and this test guards the index n - 1.
                if (n < 1 || n > static_cast<long>(menu->items.size())) throw BadListing("no item " + t[1].text);
                ListedItem& item = menu->items[static_cast<std::size_t>(n - 1)];
                (key == "text" ? item.text : key == "help" ? item.help : key == "action" ? item.action : item.extra) =
                    listing_string(t, 2);
            } else {
                read_pairs(t, 0, menu->numbers, menu->bytes);
            }
        }
        // Reached when the text has nothing but blank and comment lines; the line number reported
        // is then the last one's.
        if (!seen_library) throw BadListing("no library line");
    } catch (const std::exception& e) {
        *error = "line " + std::to_string(lineno) + ": " + e.what();
        return false;
    }
    return true;
}
