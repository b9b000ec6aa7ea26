// A test fixture that installs a fresh headless machine and puts the screen
// services back to their load-time state, so each test starts as a program
// would.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "screen/video.h"

class HeadlessScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform_install(&machine);
        screen_reset_state();
    }
    void TearDown() override { platform_install(nullptr); }

    // Starts the display as the program does, on a machine found in the given
    // mode, then forgets the calls and counts made so far.
    void start_display(uint8_t mode = 3, bool retrace_wait = false) {
        machine.set_reported_mode(mode, 0);
        video_state.retrace_wait_wanted = retrace_wait ? 0xFF : 0;
        vid_init();
        machine.clear_calls();
        machine.clear_counts();
    }

    // The buffer the services write to after start_display.
    uint8_t* screen() { return machine.text_buffer(video_state.buffer_segment); }

    HeadlessPlatform machine;
};
