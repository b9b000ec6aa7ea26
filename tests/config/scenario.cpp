#include "tests/config/scenario.h"

namespace qvtest {

uint16_t key(char c) {
    static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static const uint8_t first_scan[] = {0x02, 0x10, 0x1E, 0x2B};
    char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (int r = 0; r < 4; ++r) {
        const char* p = std::strchr(rows[r], lower);
        if (p != nullptr && lower != 0)
            return static_cast<uint16_t>(((first_scan[r] + (p - rows[r])) << 8) | static_cast<uint8_t>(c));
    }
    if (c == ' ') return KEY_SPACE;
    if (c == ':') return 0x273A;
    return static_cast<uint8_t>(c);
}

std::vector<uint16_t> keys(const char* text) {
    std::vector<uint16_t> out;
    for (; *text != 0; ++text) out.push_back(key(*text));
    return out;
}

void Scenario::SetUp() {
    cfg_reset_program();
    platform_install(&machine);
    process_install(&proc);
    with_record(cfg_default_record);
}

void Scenario::TearDown() {
    process_install(nullptr);
    platform_install(nullptr);
    files_install(nullptr);
}

void Scenario::type(const std::vector<uint16_t>& k) {
    for (uint16_t w : k) machine.push_keys({w});
}

int Scenario::run() {
    try {
        cfg_interactive();
    } catch (const ProcessExited& e) {
        return e.code;
    } catch (const HeadlessKeysExhausted&) {
        return RAN_OUT_OF_KEYS;
    }
    return -2;  // cfg_interactive returned, which it never may
}

}  // namespace qvtest
