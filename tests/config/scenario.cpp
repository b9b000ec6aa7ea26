#include "tests/config/scenario.h"

namespace qvtest {

std::vector<uint16_t> keys(const char* text) {
    std::vector<uint16_t> out;
    for (; *text != 0; ++text) out.push_back(key_of_char(static_cast<uint8_t>(*text)));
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
