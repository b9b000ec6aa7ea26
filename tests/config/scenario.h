// Runs interactive mode on the headless machine against a real QVANE.COM in
// a scratch folder: the keys come from a script, the end of the process
// comes back as its exit code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/menudata.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "tests/config/test_files.h"
#include "tests/support/param_name.h"
#include "tests/support/screen_dump.h"

namespace qvtest {

// The main menu's hot keys, and the answers of the yes/no boxes.
inline constexpr uint16_t MODIFY = key_named("m");   // Modify Quorvane Configuration Items
inline constexpr uint16_t COLOURS = key_named("d");  // Display Color Selection
inline constexpr uint16_t RESTORE = key_named("r");  // Restore Default Configuration
inline constexpr uint16_t SAVE = key_named("s");     // Save Configuration and Exit
inline constexpr uint16_t QUIT = key_named("q");     // Quit Without Saving Changes
inline constexpr uint16_t YES = key_named("y");
inline constexpr uint16_t NO = key_named("n");

// The key words of a typed text.
std::vector<uint16_t> keys(const char* text);

inline constexpr int RAN_OUT_OF_KEYS = HeadlessRun::WAITING;

class Scenario : public ::testing::Test {
protected:
    TempDir dir;
    InDir in{dir.path()};
    std::filesystem::path target = dir.file("QVANE.COM");
    HeadlessPlatform machine;
    HeadlessProcess proc;
    HeadlessRun installed{machine, proc};

    void SetUp() override;
    void TearDown() override;

    // Writes QVANE.COM holding this record.
    void with_record(const ConfigRecord& record) { write_file(target, target_image(record)); }
    Bytes file() { return read_file(target); }
    // The record QVANE.COM holds now.
    ConfigRecord saved_record() {
        const Bytes b = file();
        ConfigRecord r{};
        std::memcpy(&r, b.data() + CFG_RECORD_OFFSET, sizeof r);
        return r;
    }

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
