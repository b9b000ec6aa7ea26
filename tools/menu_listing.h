// The menu library as reviewable text: every field of the header, of each
// record's head and item table, and every string of each string area, read
// off the bytes, plus the library's size and digest.  The committed listing
// (tests/menulib/cfgmenus.listing) is what proves the shipped library byte
// for byte, and a change of one byte shows in its diff as the field or text
// that moved.  The golden screen generator reads the menus' geometry and
// texts from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The listing of a library of `size` bytes.  Malformed bytes (a string not
// ended inside its record, a record running past the end) are listed as raw
// strings, so the listing never hides a byte.
std::string menu_listing(const uint8_t* bytes, std::size_t size);

// FNV-1a, 64 bits: the listing's digest of the whole library.
uint64_t menu_digest(const uint8_t* bytes, std::size_t size);

// A listing read back: numbers by field name, byte strings by field name.
struct ListedItem {
    int number = 0;
    std::map<std::string, long> numbers;  // flags, col, row, width, value, text_offset
    std::string text, help, action, extra;
};
struct ListedMenu {
    std::map<std::string, long> numbers;       // every numeric head field
    std::map<std::string, std::string> bytes;  // name, reserved
    std::string title, subtitle;
    std::vector<ListedItem> items;  // item i at [i - 1]
    long number(const char* field) const;  // 0 when absent
};
struct ListedLibrary {
    long size = 0;
    uint64_t digest = 0;
    std::map<std::string, long> numbers;
    std::map<std::string, std::string> bytes;  // source_name, reserved fields
    std::vector<ListedMenu> menus;
};

// False with "line N: problem" when the text is not a listing menu_listing writes.
bool menu_listing_read(std::string_view text, ListedLibrary* library, std::string* error);
