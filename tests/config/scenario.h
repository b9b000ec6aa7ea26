// Runs interactive mode on the headless machine against a real QVANE.COM in
// a scratch folder: the keys come from a script, the end of the process
// comes back as its exit code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "config/config.h"
#include "config/menudata.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "tests/config/test_files.h"
#include "tests/support/screen_dump.h"

namespace qvtest {

// The key word of a typed character, with its US-layout scan code.
uint16_t key(char c);
// The key words of a typed text.
std::vector<uint16_t> keys(const char* text);

inline constexpr int RAN_OUT_OF_KEYS = -1;

class Scenario : public ::testing::Test {
protected:
    TempDir dir;
    InDir in{dir.path()};
    std::filesystem::path target = dir.file("QVANE.COM");
    HeadlessPlatform machine;
    HeadlessProcess proc;

    void SetUp() override;
    void TearDown() override;

    // Writes QVANE.COM holding this record.
    void with_record(const ConfigRecord& record) { write_file(target, target_image(record)); }
    Bytes file() { return read_file(target); }

    void type(std::initializer_list<uint16_t> k) { machine.push_keys(k); }
    void type(const std::vector<uint16_t>& k);
    void type(const char* text) { type(keys(text)); }

    // Runs interactive mode until it ends (its exit code) or the scripted
    // keys run out (RAN_OUT_OF_KEYS: the program was waiting for a key).
    int run();

    uint8_t* screen() { return machine.text_buffer(video_state.buffer_segment); }
    // Row r (1-based) as its 80 code page 437 bytes, so that index i is column i + 1.
    std::string row(int r) {
        std::string s;
        for (int c = 0; c < 80; ++c) s += static_cast<char>(screen()[((r - 1) * 80 + c) * 2]);
        return s;
    }
};

}  // namespace qvtest
