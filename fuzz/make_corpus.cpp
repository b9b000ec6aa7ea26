// Writes the seed corpus of the fuzz targets into fuzz/corpus/, the key
// dictionary fuzz/keys.dict and the settings dictionary fuzz/settings.dict,
// from the one record layout, the one image helper, the one key vocabulary
// and the one table of settings the program and its tests use.
//
// Each seed is a path through the program a person would take, so the fuzzer
// starts from inputs that reach every screen and both ends of every file
// operation, and mutates from there.  Run it again after changing a seed and
// commit what it writes; the test suite runs it with --check, which fails
// when the committed files are not what it would write.
//
//   make_corpus <fuzz folder>            writes the seeds and the dictionary
//   make_corpus --check <fuzz folder>    only compares
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/record.h"
#include "config/settings/settings.h"
#include "platform/keys.h"
#include "tools/target_image.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Keys = std::vector<uint16_t>;

Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Keys times(std::size_t n, uint16_t key) { return Keys(n, key); }

Keys typed(const std::string& text) {
    Keys out;
    for (char c : text) out.push_back(key_of_char(static_cast<uint8_t>(c)));
    return out;
}

// The program target's input: the record stored in QVANE.COM, the key words
// low byte first, and a last odd byte 01h for the monochrome adapter.
Bytes program_input(const ConfigRecord& record, const Keys& keys, bool mono = false) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    Bytes data(bytes, bytes + sizeof record);
    for (uint16_t k : keys) {
        data.push_back(key_char(k));
        data.push_back(key_scan(k));
    }
    if (mono) data.push_back(0x01);
    return data;
}

// The record fuzz target's input: a whole QVANE.COM.
constexpr std::size_t TAIL_BYTES = 32;

ConfigRecord with_path(const char* path, std::size_t length) {
    ConfigRecord r = cfg_default_record;
    std::memcpy(r.support_path, path, length);
    return r;
}

template <typename Change>
ConfigRecord changed(Change change) {
    ConfigRecord r = cfg_default_record;
    change(r);
    return r;
}

// Values the items editor must cope with though it never writes them.
const ConfigRecord ODD = changed([](ConfigRecord& r) {
    r.display_type = 0x10;
    r.sort_criteria = 9;
    r.flicker_free = 0x01;
    r.print_redirection = 7;
    r.name_separator = 0x41;
    r.file_limit = 7;
    std::memcpy(r.support_path, "D:", 2);
    std::memset(r.support_path + 2, 'X', 49);
});

using Seeds = std::vector<std::pair<const char*, Bytes>>;

Seeds program_seeds() {
    const ConfigRecord& plain = cfg_default_record;
    const Keys MODIFY = {KEY_ENTER};  // MAIN opens on Modify
    // Items 3 to 15, each chosen once.
    Keys every_item = {KEY_DOWN, KEY_DOWN};
    for (int i = 0; i < 13; ++i) every_item = every_item + Keys{KEY_ENTER, KEY_DOWN};
    const Keys F1_TO_F8 = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8};
    const Keys SAVE_YES = typed("sy");
    ConfigRecord unterminated = plain;
    std::memset(unterminated.support_path, 'P', sizeof unterminated.support_path);
    return {
        {"esc_at_once", program_input(plain, {KEY_ESC})},
        {"quit_hot_key", program_input(plain, typed("q"))},
        {"every_item_then_save", program_input(plain, MODIFY + every_item + Keys{KEY_ESC} + SAVE_YES)},
        {"every_item_twice_then_quit",
         program_input(plain, MODIFY + every_item + Keys{KEY_HOME} + every_item + Keys{KEY_ESC, KEY_ESC} + typed("y"))},
        {"path_entry", program_input(plain, MODIFY + Keys{KEY_ENTER} + times(6, KEY_BACKSPACE) + typed("TOOLS\\QV") +
                                                Keys{KEY_ENTER, KEY_ESC} + SAVE_YES)},
        {"path_fifty",
         program_input(plain, MODIFY + Keys{KEY_ENTER} + typed(std::string(60, 'Y')) + Keys{KEY_ENTER, KEY_ESC} + SAVE_YES)},
        {"file_limit_refused_then_taken",
         program_input(plain, MODIFY + typed("f") + times(6, KEY_BACKSPACE) + typed("50") + Keys{KEY_ENTER} +
                                  times(2, KEY_BACKSPACE) + typed("70000") + Keys{KEY_ENTER} + times(5, KEY_BACKSPACE) +
                                  typed("1,234") + Keys{KEY_ENTER, KEY_ESC} + SAVE_YES)},
        {"form_length_empty", program_input(plain, MODIFY + Keys{KEY_END, KEY_UP, KEY_ENTER} + times(3, KEY_BACKSPACE) +
                                                       Keys{KEY_ENTER, KEY_ESC} + SAVE_YES)},
        {"colours_kept", program_input(plain, typed("d") + F1_TO_F8 + F1_TO_F8 + Keys{KEY_ENTER} + SAVE_YES)},
        {"colours_thrown_away", program_input(plain, typed("d") + times(20, KEY_F7) + Keys{KEY_ESC} + typed("qy"))},
        {"colours_mono", program_input(plain, typed("d") + F1_TO_F8 + Keys{KEY_ENTER} + SAVE_YES, true)},
        {"restore_asked", program_input(plain, MODIFY + Keys{KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ESC} + typed("r") +
                                                   Keys{KEY_LEFT, KEY_ENTER} + typed("sn") + Keys{KEY_ESC, KEY_TAB})},
        {"restore_at_once", program_input(ODD, typed("rm") + Keys{KEY_PGDN, KEY_ESC} + SAVE_YES)},
        {"odd_values_edited", program_input(ODD, MODIFY + times(3, KEY_DOWN) + Keys{KEY_ENTER} + times(9, KEY_DOWN) +
                                                     Keys{KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ESC} + SAVE_YES)},
        {"no_terminator_path",
         program_input(unterminated, MODIFY + Keys{KEY_ENTER, KEY_BACKSPACE, KEY_ENTER, KEY_ESC} + SAVE_YES)},
        {"retrace_wait_toggled", program_input(changed([](ConfigRecord& r) { r.flicker_free = 0; }),
                                               MODIFY + times(4, KEY_DOWN) +
                                                   Keys{KEY_ENTER, KEY_ENTER, KEY_ESC, KEY_ESC} + typed("y"))},
        {"save_declined_then_quit",
         program_input(plain, typed("s") + Keys{KEY_RIGHT, KEY_ENTER, KEY_PGUP, KEY_END, KEY_ENTER})},
        {"wrong_magic", program_input(changed([](ConfigRecord& r) { r.magic = 0xBEAE; }), {KEY_ESC})},
        {"wrong_version", program_input(changed([](ConfigRecord& r) { r.version = 0x0101; }), {KEY_ESC})},
    };
}

Seeds record_seeds() {
    const Bytes exactly_95 = target_image(cfg_default_record, 0);
    char path_21[51] = "C:\\";  // and 18 letters
    std::memset(path_21 + 3, 'A', 18);
    char no_terminator[51];
    std::memset(no_terminator, 0xFF, sizeof no_terminator);
    return {
        {"default", target_image(cfg_default_record, TAIL_BYTES)},
        {"exactly_95", exactly_95},
        {"short_94", Bytes(exactly_95.begin(), exactly_95.end() - 1)},
        {"empty", {}},
        {"wrong_magic", target_image(changed([](ConfigRecord& r) { r.magic = 0x1234; }), TAIL_BYTES)},
        {"wrong_version", target_image(changed([](ConfigRecord& r) { r.version = 0x0101; }), TAIL_BYTES)},
        {"odd_values", target_image(ODD, TAIL_BYTES)},
        {"no_terminator_path", target_image(with_path(no_terminator, sizeof no_terminator), TAIL_BYTES)},
        {"path_21", target_image(with_path(path_21, sizeof path_21), TAIL_BYTES)},
        {"largest_numbers", target_image(changed([](ConfigRecord& r) {
                                             r.file_limit = 65535;
                                             r.form_length = 65535;
                                             r.disk_logging = 1;
                                             r.display_format = 2;
                                             r.sort_criteria = 4;
                                         }),
                                         TAIL_BYTES)},
        {"zero_numbers", target_image(changed([](ConfigRecord& r) {
                                          r.file_limit = 0;
                                          r.form_length = 0;
                                          r.display_type = 0;
                                          r.name_separator = 0x20;
                                          r.print_redirection = 1;
                                      }),
                                      TAIL_BYTES)},
    };
}

// The settings target's input: a base record, then a document.
Bytes settings_input(const ConfigRecord& base, const std::string& document) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&base);
    Bytes data(bytes, bytes + sizeof base);
    data.insert(data.end(), document.begin(), document.end());
    return data;
}

Seeds settings_seeds() {
    const std::string defaults = cfg_document_write(cfg_default_record);
    return {
        {"defaults_onto_odd", settings_input(ODD, defaults)},
        {"odd_shown", settings_input(cfg_default_record, cfg_document_write(ODD))},
        {"subset", settings_input(ODD, "sort_order = \"descending\"\nfile_limit = 100\n"
                                       "support_path = 'D:\\TOOLS'\n[monochrome]\nmain_blinking = \"blinking red on blue\"\n")},
        {"escapes_and_glyphs", settings_input(cfg_default_record, "support_path = \"C:\\\\caf\\u00E9\\t\u2591\"\n")},
        {"errors", settings_input(cfg_default_record, "format = 1\nbogus = 1\nfile_limit = 99\nsort_order = 255\n"
                                                      "[colour]\nmain_upper_case = \"PINK ON BLUE\"\n")},
        {"given_twice", settings_input(cfg_default_record, "sort_order = \"NAME\"\nsort_order = \"NAME\"\n")},
        {"newer_format", settings_input(cfg_default_record, "format = 2\n")},
        // Once undefined behaviour in toml++'s character classes.
        {"letter_after_value", settings_input(cfg_default_record, "sort_order = \"NAME\" \u00E9\nform_length = 1\u3001\n")},
        {"nested", settings_input(cfg_default_record, "colour = { main_upper_case = [[[[1]]]] }\nx.y.z = 1.5e300\n")},
    };
}

// The settings target's dictionary: every name, choice and colour word.
std::string settings_dictionary() {
    std::string out =
        "# The names and values of the settings document, for the settings fuzz\n"
        "# target.  Written by make_corpus: change it there.\n";
    std::vector<std::string> words = {"format", "[colour]", "[monochrome]", "BLINKING", " ON ", "LIGHT ", "GREY"};
    for (std::size_t i = 0; i < CFG_SETTING_COUNT; ++i) {
        CfgSetting s = cfg_setting(i);
        words.push_back(s.item != nullptr ? s.item->name : cfg_attribute_roles[s.role].name);
        for (const std::string& choice : cfg_setting_choices(i)) words.push_back('"' + choice + '"');
    }
    for (int fore = 0; fore < 16; ++fore) words.push_back(cfg_colour_name(static_cast<uint8_t>(fore)));
    std::size_t n = 0;
    for (const std::string& word : words) {
        out += "w" + std::to_string(n++) + "=\"";
        for (char c : word) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += "\"\n";
    }
    return out;
}

// The program target's dictionary: the keys the program acts on, low byte
// first, and the two words a record must begin with.
std::string keys_dictionary() {
    const std::pair<const char*, const char*> keys[] = {
        {"enter", "Enter"},   {"ctrl_enter", "Ctrl+Enter"}, {"esc", "Esc"},      {"backspace", "Backspace"},
        {"tab", "Tab"},       {"shift_tab", "Shift+Tab"},   {"space", "Space"},  {"up", "Up"},
        {"down", "Down"},     {"left", "Left"},             {"right", "Right"},  {"home", "Home"},
        {"end", "End"},       {"page_up", "PgUp"},          {"page_down", "PgDn"}, {"f1", "F1"},
        {"f2", "F2"},         {"f3", "F3"},                 {"f4", "F4"},        {"f5", "F5"},
        {"f6", "F6"},         {"f7", "F7"},                 {"f8", "F8"},        {"yes", "y"},
        {"no", "n"},          {"modify", "m"},              {"colours", "d"},    {"restore", "r"},
        {"save", "s"},        {"quit", "q"},                {"comma", ","},      {"digit_0", "0"},
        {"digit_9", "9"},
    };
    std::string out =
        "# Key words of the keys the program acts on, low byte first as the program\n"
        "# fuzz target reads them, and the two words a record must begin with.\n"
        "# Written by make_corpus: change it there.\n";
    auto entry = [&out](const char* name, uint16_t word) {
        char line[64];
        std::snprintf(line, sizeof line, "%s=\"\\x%02X\\x%02X\"\n", name, word & 0xFF, word >> 8);
        out += line;
    };
    for (const auto& [name, key] : keys) {
        const int word = key_from_name(key);
        if (word < 0) {
            std::fprintf(stderr, "make_corpus: no key is named %s\n", key);
            std::exit(2);
        }
        entry(name, static_cast<uint16_t>(word));
    }
    entry("magic", CFG_MAGIC);
    entry("version", CFG_VERSION);
    return out;
}

// Writes, or only compares; true when the file holds these bytes already.
bool put(const fs::path& path, const Bytes& bytes, bool check) {
    const bool same = fs::exists(path) && read_bytes(path) == bytes;
    if (check) {
        if (!same) std::fprintf(stderr, "make_corpus: %s is not what make_corpus writes\n", path.c_str());
        return same;
    }
    fs::create_directories(path.parent_path());
    if (!write_bytes(path, bytes)) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_corpus [--check] <fuzz folder>\n");
        return 64;
    }
    const fs::path folder = argv[argc - 1];
    bool same = true;
    for (const auto& [target, seeds] : {std::pair{"program", program_seeds()}, std::pair{"record", record_seeds()},
                                        std::pair{"settings", settings_seeds()}}) {
        for (const auto& [name, data] : seeds) same = put(folder / "corpus" / target / name, data, check) && same;
    }
    const std::string dictionary = keys_dictionary();
    same = put(folder / "keys.dict", Bytes(dictionary.begin(), dictionary.end()), check) && same;
    const std::string words = settings_dictionary();
    same = put(folder / "settings.dict", Bytes(words.begin(), words.end()), check) && same;
    return same ? 0 : 1;
}
