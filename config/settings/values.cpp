// Settings by name, their values as text and back, with the checks the
// screens make: the items from the table of items, the attributes by the
// roles the colour screen gives them.
#include <cstring>

#include "config/config.h"
#include "config/settings/settings.h"
#include "platform/cp437.h"
#include "platform/host_text.h"

// The offset is kept in one byte, so both attribute arrays must begin within the first 256 bytes
// of ConfigRecord; the cast would cut a larger offset without a word.
const CfgAttributeSet cfg_attribute_sets[2] = {
    {"colour", static_cast<uint8_t>(offsetof(ConfigRecord, colour_attributes)), "on a colour display"},
    {"monochrome", static_cast<uint8_t>(offsetof(ConfigRecord, mono_attributes)), "on a monochrome display"},
};

// The place in this table is the attribute's number: role 2 is the third byte of either set.
// Reordering rows would make the names point at other bytes, and a renamed row is no longer found
// in documents written under the old name, since cfg_setting_find compares names exactly.
const CfgAttributeRole cfg_attribute_roles[8] = {
    {"main_upper_case", "upper-case text of the main screen (F1, F2)"},
    {"main_lower_case_and_borders", "titles, lower-case text and borders of the main screen (F5, F6)"},
    {"main_highlight_bar", "highlight bar of the main screen (F7, F8)"},
    {"main_blinking", "blinking text of the main screen (not on the colour screen)"},
    {"global_upper_case", "upper-case text of the showall/global screen (F3, F4)"},
    {"global_lower_case_and_borders", "lower-case text and borders of the showall/global screen (F5, F6)"},
    {"global_highlight_bar", "highlight bar of the showall/global screen (F7, F8)"},
    {"global_blinking", "blinking text of the showall/global screen (not on the colour screen)"},
};

// The index is the number stored in the attribute byte, so the order is fixed. cfg_colour_parse
// takes only entries 0 to 7 as backgrounds.
const char* const cfg_colours[16] = {
    "BLACK",     "BLUE",       "GREEN",       "CYAN",       "RED",      "MAGENTA",       "BROWN",  "LIGHT GREY",
    "DARK GREY", "LIGHT BLUE", "LIGHT GREEN", "LIGHT CYAN", "LIGHT RED", "LIGHT MAGENTA", "YELLOW", "WHITE",
};

namespace {

constexpr uint8_t ATTR_BLINK = 0x80;
// Three bits, so a background is 0 to 7; the bit above them is the blink bit, not a brighter
// background.
constexpr uint8_t ATTR_BACKGROUND = 0x70;
constexpr uint8_t ATTR_FOREGROUND = 0x0F;
constexpr const char* BLINKING = "BLINKING";

// Changes only ASCII letters and does not depend on the locale, so bytes from 80h up pass through
// as they are.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper case, blanks at the ends dropped and runs of blanks made one; "GRAY"
// is taken for "GREY".
std::string normal_form(std::string_view text) {
    std::string words;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered here and written when the next word starts, which is how
            // blanks at the end vanish; with nothing written yet it is forgotten, which drops
            // those at the start.
            blank = !words.empty();
            continue;
        }
        if (blank) words += ' ';
        blank = false;
        words += upper(c);
    }
    for (std::size_t at = words.find("GRAY"); at != std::string::npos; at = words.find("GRAY", at))
        words.replace(at, 4, "GREY");
    return words;
}

// Blanks count here, unlike in normal_form, so a choice that is a single space can still be told
// from an empty text.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// A screen text in double quotes (the separator's "." and " ") is written
// without them: they are the screen's way of showing a lone character.
std::string readable(const char* screen_text) {
    std::size_t n = std::strlen(screen_text);
    // The length check keeps a text that is one lone quote from being taken as both its opening
    // and its closing quote.
    if (n >= 2 && screen_text[0] == '"' && screen_text[n - 1] == '"') return std::string(screen_text + 1, n - 2);
    return screen_text;
}

// Three texts come out as "A", "B" or "C", two as "A" or "B", and an empty list as an empty
// string.
std::string quoted_list(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += i + 1 == texts.size() ? " or " : ", ";
        out += '"' + texts[i] + '"';
    }
    return out;
}

std::string grouped(uint32_t value) { return cfg_number_text(value); }

std::string number_range(const CfgItem& item) { return grouped(item.lowest) + " to " + grouped(item.to); }

// The setting must be an attribute. An item carries set 0 and role 0, which would lead to the
// first colour attribute instead.
uint8_t* attribute_byte(ConfigRecord* record, const CfgSetting& s) {
    return reinterpret_cast<uint8_t*>(record) + cfg_attribute_offset(s);
}

// For number items only: the item pointer is used without a check, and an attribute has none.
std::string refuse_number(std::size_t index, const std::string& given) {
    const CfgItem& item = *cfg_setting(index).item;
    return cfg_setting_name(index) + " is a number of " + number_range(item) + ", not " + given;
}

}  // namespace

// Past the items, the quotient picks the set and the remainder the role: with sixteen items, index
// 26 gives k = 10, so set 1, role 2, monochrome.main_highlight_bar. The index is not checked and
// must be below CFG_SETTING_COUNT, or the set would run past the table of two.
CfgSetting cfg_setting(std::size_t index) {
    if (index < CFG_ITEM_COUNT) return {&cfg_items[index], 0, 0};
    std::size_t k = index - CFG_ITEM_COUNT;
    return {nullptr, static_cast<uint8_t>(k / CFG_ATTRIBUTE_ROLES), static_cast<uint8_t>(k % CFG_ATTRIBUTE_ROLES)};
}

std::string cfg_setting_name(std::size_t index) {
    CfgSetting s = cfg_setting(index);
    if (s.item != nullptr) return s.item->name;
    return std::string(cfg_attribute_sets[s.set].name) + "." + cfg_attribute_roles[s.role].name;
}

// The match is exact, case included, and goes through cfg_setting_name so that the two cannot
// disagree. When nothing matches, *index is left as it was.
bool cfg_setting_find(std::string_view name, std::size_t* index) {
    for (std::size_t i = 0; i < CFG_SETTING_COUNT; ++i) {
        if (cfg_setting_name(i) == name) {
            *index = i;
            return true;
        }
    }
    return false;
}

std::size_t cfg_attribute_offset(const CfgSetting& s) { return cfg_attribute_sets[s.set].offset + s.role; }

// Every byte value has a name, and cfg_colour_parse turns that name back into the same byte. For
// 9Eh the blink bit is set, the foreground is 14 and the background 1: "BLINKING YELLOW ON BLUE".
std::string cfg_colour_name(uint8_t attribute) {
    std::string name = (attribute & ATTR_BLINK) ? std::string(BLINKING) + " " : std::string();
    name += cfg_colours[attribute & ATTR_FOREGROUND];
    name += " ON ";
    name += cfg_colours[(attribute & ATTR_BACKGROUND) >> 4];
    return name;
}

// "blinking white on red" becomes blink 80h, foreground 15 and background 4, which makes CFh.
// *attribute is written only on success, and cfg_patch_text relies on this when it passes a byte
// of the patch directly.
bool cfg_colour_parse(std::string_view text, uint8_t* attribute) {
    std::string words = normal_form(text);
    uint8_t blink = 0;
    // A view into words, which must therefore stay unchanged while the parts are compared.
    std::string_view rest = words;
    const std::string blinking = std::string(BLINKING) + " ";
    if (rest.starts_with(blinking)) {
        blink = ATTR_BLINK;
        rest.remove_prefix(blinking.size());
    }
    std::size_t on = rest.find(" ON ");
    if (on == std::string_view::npos) return false;
    std::string_view fore = rest.substr(0, on), back = rest.substr(on + 4);
    int f = -1, b = -1;
    for (int i = 0; i < 16; ++i) {
        if (fore == cfg_colours[i]) f = i;
        // A bright background such as YELLOW leaves b at -1 and is refused below, as its number
        // would spill into the blink bit.
        if (i < 8 && back == cfg_colours[i]) b = i;
    }
    if (f < 0 || b < 0) return false;
    *attribute = static_cast<uint8_t>(blink | b << 4 | f);
    return true;
}

CfgShownValue cfg_setting_value(std::size_t index, const ConfigRecord& record) {
    CfgSetting s = cfg_setting(index);
    if (s.item == nullptr) {
        // Any byte is a valid attribute with a name, so attributes are always marked as something
        // the screens write.
        uint8_t byte = reinterpret_cast<const uint8_t*>(&record)[cfg_attribute_offset(s)];
        return {cfg_colour_name(byte), false, false, true};
    }
    const CfgItem& item = *s.item;
    switch (item.kind) {
        case CfgItemKind::PATH: {
            std::size_t n = cfg_path_length(&record);
            // Without a terminator in its 51 bytes the path is one the screens never store.
            return {std::string(record.support_path, n), false, true, n <= CFG_PATH_MAX};
        }
        case CfgItemKind::NUMBER: {
            uint16_t value = cfg_item_value(&record, item);
            // A number out of range is still shown as stored, only marked; cfg_patch_number
            // refuses it when it is read back.
            return {std::to_string(value), true, false, value >= item.lowest && value <= item.to};
        }
        case CfgItemKind::CHOICE: {
            uint16_t value = cfg_item_value(&record, item);
            if (const char* text = cfg_item_value_text(item, value)) return {readable(text), false, false, true};
            // No text belongs to the stored value, so the bare number is shown. Number and text
            // therefore depend on the value, not only on the kind of item.
            return {std::to_string(value), true, false, false};
        }
    }
    return {};
}

std::vector<std::string> cfg_setting_choices(std::size_t index) {
    std::vector<std::string> out;
    CfgSetting s = cfg_setting(index);
    if (s.item != nullptr) {
        for (const CfgValueText& v : s.item->values) out.push_back(readable(v.text));
    }
    return out;
}

std::string cfg_setting_description(std::size_t index) {
    CfgSetting s = cfg_setting(index);
    if (s.item == nullptr) return cfg_attribute_roles[s.role].description;
    std::string text = s.item->description;
    if (s.item->kind == CfgItemKind::CHOICE) text += ": " + quoted_list(cfg_setting_choices(index));
    return text;
}

std::string cfg_path_from_host(const char* text, std::string* out) {
    char path[CFG_PATH_MAX + 1];
    const char* rest = nullptr;
    if (!cp437_from_host_text(text, path, sizeof path, &rest))
        return std::string("support_path ") + CFG_PATH_NOT_CP437;
    // Text left over after the conversion means the path did not fit in the buffer.
    if (*rest != 0) return "support_path is longer than 50 characters";
    *out = path;
    return "";
}

// On refusal *out may hold the part converted so far, so callers must look at the returned reason
// first.
std::string cfg_path_from_utf8(std::string_view text, std::string* out) {
    out->clear();
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        char32_t c = 0;
        std::size_t n = utf8_decode(s, left, &c);
        // Stopping on a length of zero also guarantees that each round of the loop moves forward.
        if (n == 0 || c == UTF8_INVALID) return "support_path is not UTF-8 text";
        int byte = c < 0x80 ? static_cast<int>(c) : cp437_from_unicode(c);
        // Zero is refused along with characters that have no code page 437 byte, since a zero byte
        // would end the stored path early.
        if (byte <= 0) return std::string("support_path ") + CFG_PATH_NOT_CP437;
        *out += static_cast<char>(byte);
        s += n;
        left -= n;
    }
    // Counted after conversion, so an accented letter that takes two bytes in UTF-8 counts as one.
    if (out->size() > CFG_PATH_MAX) return "support_path is longer than 50 characters";
    return "";
}

// A setting is marked as named only after its value has been stored. A refused text returns
// earlier and leaves any value taken before in place.
std::string cfg_patch_text(CfgPatch* patch, std::size_t index, std::string_view text) {
    CfgSetting s = cfg_setting(index);
    const std::string name = cfg_setting_name(index);
    if (s.item == nullptr) {
        if (!cfg_colour_parse(text, attribute_byte(&patch->values, s)))
            return name + " is a colour such as \"YELLOW ON BLUE\" or \"BLINKING WHITE ON RED\", not \"" +
                   std::string(text) + "\"";
        patch->named[index] = true;
        return "";
    }
    const CfgItem& item = *s.item;
    switch (item.kind) {
        case CfgItemKind::PATH:
            // Checked before the copy, so that at least one zero byte always remains after the
            // path.
            if (text.size() > CFG_PATH_MAX || text.find('\0') != std::string_view::npos)
                return "support_path is longer than 50 characters";
            // Stored as /H stores it: the rest of the area zeroed.
            std::memset(patch->values.support_path, 0, sizeof patch->values.support_path);
            std::memcpy(patch->values.support_path, text.data(), text.size());
            break;
        case CfgItemKind::NUMBER: {
            // The view need not end in a zero byte, so a copy is made for the parser, which takes
            // a C string.
            std::string digits(text);
            uint16_t value = 0;
            if (cfg_parse_number(digits.c_str(), &value) != 1 || value < item.lowest)
                return refuse_number(index, "\"" + digits + "\"");
            cfg_set_item_value(&patch->values, item, value);
            break;
        }
        case CfgItemKind::CHOICE: {
            const CfgValueText* found = nullptr;
            // Both spellings are taken: the separator's "." with its quotes, as on the screen, and
            // the bare character, as readable writes it.
            for (const CfgValueText& v : item.values)
                if (same_text(text, v.text) || same_text(text, readable(v.text))) found = &v;
            if (found == nullptr)
                return name + " is " + quoted_list(cfg_setting_choices(index)) + ", not \"" + std::string(text) + "\"";
            cfg_set_item_value(&patch->values, item, found->value);
            break;
        }
    }
    patch->named[index] = true;
    return "";
}

std::string cfg_patch_number(CfgPatch* patch, std::size_t index, int64_t number) {
    CfgSetting s = cfg_setting(index);
    const std::string name = cfg_setting_name(index);
    if (s.item == nullptr) return name + " is a colour such as \"YELLOW ON BLUE\", not a number";
    const CfgItem& item = *s.item;
    switch (item.kind) {
        case CfgItemKind::PATH: return "support_path is a text, not a number";
        case CfgItemKind::CHOICE:
            // The bounds come before the cast, or 65536 would wrap to 0 and be looked up as that
            // value. A number without a text gets its own message, which suits a line that
            // cfg_document_write marked as never written by the screens.
            if (number >= 0 && number <= 0xFFFF && cfg_item_value_text(item, static_cast<uint16_t>(number)) == nullptr)
                return name + ": " + std::to_string(number) + " is no value the screens write; it is " +
                       quoted_list(cfg_setting_choices(index));
            return name + " is " + quoted_list(cfg_setting_choices(index)) + ", not a number";
        case CfgItemKind::NUMBER:
            // Compared at full width before narrowing to 16 bits; otherwise 65537 would pass as 1.
            if (number < item.lowest || number > item.to) return refuse_number(index, std::to_string(number));
            cfg_set_item_value(&patch->values, item, static_cast<uint16_t>(number));
            patch->named[index] = true;
            return "";
    }
    return "";
}

void cfg_patch_apply(const CfgPatch& patch, ConfigRecord* record) {
    for (std::size_t i = 0; i < CFG_SETTING_COUNT; ++i) {
        // Values not named are just the zeros the patch began with and must not reach the record.
        if (!patch.named[i]) continue;
        CfgSetting s = cfg_setting(i);
        if (s.item == nullptr) {
            *attribute_byte(record, s) = reinterpret_cast<const uint8_t*>(&patch.values)[cfg_attribute_offset(s)];
        } else if (s.item->kind == CfgItemKind::PATH) {
            if (!cfg_same_path(record, &patch.values))
                std::memcpy(record->support_path, patch.values.support_path, sizeof record->support_path);
        } else {
            // Copied through the item's own accessors, so only this item's value is carried over
            // from the patch.
            cfg_set_item_value(record, *s.item, cfg_item_value(&patch.values, *s.item));
        }
    }
}

// Loading comes first because the patch holds only the named settings; the others must come from
// the file. If loading fails, nothing is applied or saved. The work is done in the shared
// cfg_record, which keeps the changes even when saving fails.
uint16_t cfg_patch_save(const CfgPatch& patch) {
    uint16_t result = cfg_load_record();
    if (result != CFG_OK) return result;
    cfg_patch_apply(patch, &cfg_record);
    return cfg_save_record();
}
