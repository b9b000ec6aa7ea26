/*
 * Gives each interactive test a reset program and a QVANE.COM with the default record, and feeds
 * typed text to the machine as one key word per character.
 */
#include "tests/config/scenario.h"

namespace qvtest {

std::vector<uint16_t> keys(const char* text) {
    std::vector<uint16_t> out;
    for (; *text != 0; ++text) out.push_back(key_of_char(static_cast<uint8_t>(*text)));
    return out;
}

void Scenario::SetUp() {
    cfg_reset_program();
    with_record(cfg_default_record);
}

void Scenario::TearDown() { files_install(nullptr); }

void Scenario::type(const std::vector<uint16_t>& k) { machine.push_keys(k); }

int Scenario::run() { return installed.run(cfg_interactive); }

}  // namespace qvtest
