/*
 * Turns a key or mouse word into its readable name, trying the special names, the key layout, the
 * mouse words and finally a hexadecimal form.
 */
#include "platform/keys.h"

#include <cstdio>

std::string key_name(uint16_t word) {
    // Must come before the layout, where 0 marks a missing key: word 0000h would otherwise match
    // the empty Ctrl column of row "1".
    for (const KeyName& other : key_other_names)
        if (word == other.word) return other.name;
    // Column by column, so that a word several columns share (Enter, Space)
    // is called by the key alone.
    static constexpr const char* prefixes[] = {"", "Shift+", "Ctrl+", "Alt+"};
    for (int column = 0; column < 4; ++column) {
        for (const KeyLayoutRow& row : key_layout) {
            const uint16_t words[] = {row.normal, row.shift, row.ctrl, row.alt};
            if (words[column] != word) continue;
            const bool typewriter = row.name[0] != 0 && row.name[1] == 0;
            // 1051h gives "Q" from its low byte; 1011h, in the Ctrl column, gives "Ctrl+Q".
            if (typewriter && column < 2) return std::string(1, static_cast<char>(key_char(word)));
            return std::string(prefixes[column]) + row.name;
        }
    }
    if (is_mouse_word(word)) {
        static constexpr const char* actions[] = {"Left click", "Right click", "Wheel up", "Wheel down"};
        char where[16];
        std::snprintf(where, sizeof where, " %u,%u", mouse_row(word) + 1u, mouse_column(word) + 1u);
        return std::string(actions[mouse_action(word)]) + where;
    }
    char text[10];
    if (key_scan(word) == 0) std::snprintf(text, sizeof text, "Char %02Xh", key_char(word));
    else std::snprintf(text, sizeof text, "%04Xh", word);
    return text;
}
