// Writes the seed corpus of the fuzz targets into fuzz/corpus/, the key
// dictionary fuzz/keys.dict (key words, for the program target), the
// terminal dictionary fuzz/terminal.dict (terminal bytes, for the keys
// target) and the settings dictionary fuzz/settings.dict, from the one record
// layout, the one image helper, the one key vocabulary and the one table of
// settings the program and its tests use.
//
// Each program seed is a path through the program a person would take, so
// the fuzzer starts from inputs that reach every screen and both ends of
// every file operation, and mutates from there; each keys seed is what a
// family of terminals sends.  Run it again after changing a seed and commit
// what it writes; the test suite runs it with --check, which fails when the
// committed files are not what it would write.
//
//   make_corpus <fuzz folder>            writes the seeds and the dictionary
//   make_corpus --check <fuzz folder>    only compares
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/record.h"
#include "config/settings/settings.h"
#include "platform/keys.h"
#include "tools/derived_file.h"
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
        // Errors that stop toml++, each in a value over several lines or a
        // table given again, with more after them.
        {"broken_statements",
         settings_input(cfg_default_record, "file_limit = [1,\n  2 3,\nbogus = 1\nsupport_path = \"\"\"C:\\\n\\q\"\"\"\n"
                                            "colour.main_blinking = \"RED ON BLUE\"\n[colour]\nmain_blinking = 1\n"
                                            "[monochrome]\n[[colour]]\n['colour']\nsort_order = '''\n")},
        // Once an assumption toml++ made and did not check.
        {"header_without_name", settings_input(cfg_default_record, "[+]\n[\nsort_order = 1\n")},
    };
}

// The settings target's dictionary: every name, choice and colour word,
// and the TOML that makes a statement long.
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
    // What makes a statement run over lines or give a table again.
    for (const char* word : {"\"\"\"", "'''", "[[colour]]", "colour.", "= ["}) words.push_back(word);
    std::size_t n = 0;
    for (const std::string& word : words) {
        out += 'w';
        out += std::to_string(n++);
        out += "=\"";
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

// The keys target's input: four bytes that seed its pauses and cut points
// (low byte first), then what the terminal sent.
Bytes terminal_input(uint32_t seed, const std::string& sent) {
    Bytes data;
    for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<uint8_t>(seed >> shift));
    for (char c : sent) data.push_back(static_cast<uint8_t>(c));
    return data;
}

std::string repeated(const std::string& piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

Seeds keys_seeds() {
    return {
        {"arrow_burst",
         terminal_input(0x12345678, repeated("\x1b[A\x1b[B\x1bOC\x1bOD\x1b[1;5A\x1b[1;2D", 25))},
        {"esc_forms", terminal_input(3, "\x1b\x1bx\x1b\x1b[A\x1b[M !!z\x1b[[A\x1b")},
        {"long_csi", terminal_input(0xDEADBEEF, "\x1b[" + repeated("1;", 40) + "5~q\x1b[15;5~\x1b[27;5;13~")},
        {"osc_answer", terminal_input(0x9E3779B9, "a\x1b]11;rgb:0000/0000/aaaa\x1b\\b\x1b]10;rgb:aaaa/aaaa/aaaa\x07"
                                                   "c\x1bP1$r0m\x1b\\d\x1b[?62;22c\x1b[12;40R")},
        {"sgr_mouse", terminal_input(5, "\x1b[<0;10;9M\x1b[<0;10;9m\x1b[<2;80;25m\x1b[<64;1;1M\x1b[<65;1;1M"
                                        "\x1b[<0;81;1m\x1b[<0;1;26m\x1b[<1;5;5m\x1b[<32;5;5M\x1b[<0;5m"
                                        "\x1b[<0:1;5;5m\x1b[<;5;5mq\x1b[<0;99999999;5m\x1b[<0;5")},
        {"utf8_split", terminal_input(7, "\xc3\xa9\xe2\x82\xac\xc3\xbc\xf0\x9f\x98\x80x\xc3")},
        // Esc with the next key in one read, as GNU screen sends it.
        {"esc_then_key", terminal_input(11, "\x1b\x1b[B\x1b\x03\x1bq\x1b[\x1b\x1bO\x1b\r\x1b\\\x1b\x7f")},
        // Reports: an intermediate, a first parameter no key has, malformed.
        {"reports", terminal_input(13, "\x1b[?2026;2$yq\x1b[2026;2$y\x1b[5;1R\x1b[12;1P\x1b[1;1R\x1b[<0;30;9$m"
                                       "\x1b[1;2$5A\x1b[>41;379;0c\x1b[2$\x1b[8;25;80t")},
        // Answers to questions about the terminal's colours.
        {"replies", terminal_input(17, "\x1bP1+r524742=382F382F38\x1b\\\x1bP1$r0;1m\x1b\\\x1bP0$r\x1b\\"
                                       "\x1b[?62;22c\x1bP1+r" + std::string(300, '4') + "\x1b\\")},
        // 8-bit introducers and their UTF-8 forms, and 9Ch inside characters.
        {"eight_bit", terminal_input(19, "\x9b" "A\x8fP\x9b?2026;2$y\x9d" "11;rgb:0/0/0\x9c\x90" "1$r0m\x9c"
                                         "\x98s\x9c\x9e" "p\x9c\x9f" "a\x9c\x9cx\xc2\x9b" "B\xc2\x9d" "0;t\xc2\x9c"
                                         "\x1b]0;\xc5\x9cq\x07\xe2\x95\x9b")},
        // X10 reports in the UTF-8 form, sub-parameters, controls inside.
        {"x10_and_sub_parameters", terminal_input(23, "\x1b[M \xc2\x80\xc2\x81q\x1b[M !\xc3q\x1b[97:65;2u"
                                                      "\x1b[97;5:3u\x1b[1;5:3A\x1b[<0:1;5;5m\x1b[1;\x03"
                                                      "\x1b]11;rg\x03\x1b[[\x03")},
    };
}

// The keys target's dictionary: pieces of what terminals send.
std::string terminal_dictionary() {
    const std::pair<const char*, std::string> pieces[] = {
        {"csi", "\x1b["},          {"ss3", "\x1bO"},          {"osc", "\x1b]"},
        {"dcs", "\x1bP"},          {"apc", "\x1b_"},          {"pm", "\x1b^"},
        {"sos", "\x1bX"},          {"st", "\x1b\\"},          {"bel", "\x07"},
        {"esc", "\x1b"},           {"esc_esc", "\x1b\x1b"},   {"linux_f", "\x1b[["},
        {"mouse", "\x1b[M"},       {"sgr_mouse", "\x1b[<"},   {"sgr_press", "M"},
        {"sgr_release", "m"},      {"sgr_left", "0;"},        {"sgr_right", "2;"},
        {"sgr_wheel", "64;"},      {"sgr_drag", "32;"},       {"modifier", "1;5"},
        {"modify_other", "27;5;"}, {"private", "\x1b[?"},     {"tilde", "~"},
        {"rxvt_shift", "$"},       {"rxvt_ctrl", "^"},        {"kitty", "u"},
        {"up", "\x1b[A"},          {"f5", "\x1b[15~"},        {"ctrl_up", "\x1b[1;5A"},
        {"keypad", "\x1bOp"},      {"answer", "rgb:0000/0000/0000"},
        {"two_bytes", "\xc3\xa9"}, {"three_bytes", "\xe2\x82\xac"}, {"four_bytes", "\xf0\x9f\x98\x80"},
        {"ctrl_c", "\x03"},        {"esc_ctrl_c", "\x1b\x03"}, {"esc_letter", "\x1bq"},
        {"c1_csi", "\x9b"},        {"c1_ss3", "\x8f"},        {"c1_osc", "\x9d"},
        {"c1_dcs", "\x90"},        {"c1_sos", "\x98"},        {"c1_pm", "\x9e"},
        {"c1_apc", "\x9f"},        {"c1_st", "\x9c"},         {"utf8_csi", "\xc2\x9b"},
        {"utf8_st", "\xc2\x9c"},   {"continued_9c", "\xc5\x9c"},
        {"intermediate", "$y"},    {"mode_report", "\x1b[?2026;2$y"},
        {"cursor_report", "\x1b[5;1R"}, {"f1_report", "\x1b[12;1P"},
        {"da1", "\x1b[?62;22c"},   {"da2", "\x1b[>41;379;0c"},
        {"malformed_mouse", "\x1b[<0;30;9$m"}, {"sub_parameter", ":"},
        {"kitty_shifted", "\x1b[97:65;2u"}, {"release", ":3"},
        {"xtgettcap", "\x1bP1+r"}, {"decrqss", "\x1bP1$r"},  {"x10_utf8", "\x1b[M\xc2\x80"},
    };
    std::string out =
        "# Pieces of what terminals send, for the keys target: the introducers of\n"
        "# control sequences and strings (7-bit, 8-bit and in UTF-8), their\n"
        "# terminators, parameters and finals, reports and replies.\n"
        "# Written by make_corpus: change it there.\n";
    for (const auto& [name, bytes] : pieces) {
        out += name;
        out += "=\"";
        for (char c : bytes) {
            const auto b = static_cast<uint8_t>(c);
            char escaped[8];
            if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') std::snprintf(escaped, sizeof escaped, "%c", c);
            else std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
            out += escaped;
        }
        out += "\"\n";
    }
    return out;
}

// Writes, or only compares; true when the file holds these bytes already.
bool put(const fs::path& path, const Bytes& bytes, bool check) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (derived_file_put("make_corpus", path, text, check, "what make_corpus writes")) return true;
    if (!check) std::exit(1);
    return false;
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
                                        std::pair{"keys", keys_seeds()}, std::pair{"settings", settings_seeds()}}) {
        for (const auto& [name, data] : seeds) same = put(folder / "corpus" / target / name, data, check) && same;
    }
    for (const auto& [file, text] : {std::pair{"keys.dict", keys_dictionary()},
                                     std::pair{"terminal.dict", terminal_dictionary()},
                                     std::pair{"settings.dict", settings_dictionary()}})
        same = put(folder / file, Bytes(text.begin(), text.end()), check) && same;
    return same ? 0 : 1;
}
