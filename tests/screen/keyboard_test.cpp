// Key words from the keyboard BIOS.
#include <gtest/gtest.h>

#include "screen/keyboard.h"
#include "tests/support/headless_screen.h"

namespace {

using KeyboardTest = HeadlessScreenTest;

// Catches Ctrl+Break (0000h) handed out as a key, or ending the wait.
TEST_F(KeyboardTest, BreakWordIsSwallowed) {
    machine.push_keys({0x0000, 0x0000, KEY_ENTER});
    EXPECT_EQ(kbd_get_key(), KEY_ENTER);
    EXPECT_EQ(machine.keys_left(), 0u);
}

// Catches keys typed ahead lost, reordered, or changed on the way: the words
// come out exactly as the BIOS gave them.
TEST_F(KeyboardTest, TypedAheadKeysInOrder) {
    machine.push_keys({KEY_F1, KEY_TAB, KEY_SHIFT_TAB, 0x1E61 /* a */, KEY_ESC});
    EXPECT_EQ(kbd_get_key(), 0x3B00);
    EXPECT_EQ(kbd_get_key(), 0x0F09);
    EXPECT_EQ(kbd_get_key(), 0x0F00);
    EXPECT_EQ(kbd_get_key(), 0x1E61);
    EXPECT_EQ(kbd_get_key(), 0x011B);
}

// Catches a poll that waits, takes nothing on 0000h, or a peek that takes the key.
TEST_F(KeyboardTest, PollAndWaitingDoNotBlock) {
    uint16_t key = 0x1234;
    EXPECT_FALSE(kbd_key_waiting());
    EXPECT_FALSE(kbd_poll_key(&key));
    EXPECT_EQ(key, 0x1234);

    machine.push_keys({0x0000, KEY_DOWN});
    EXPECT_TRUE(kbd_key_waiting());
    EXPECT_FALSE(kbd_poll_key(&key));  // the break word is taken all the same
    EXPECT_EQ(machine.keys_left(), 1u);
    EXPECT_TRUE(kbd_key_waiting());
    EXPECT_EQ(machine.keys_left(), 1u);
    EXPECT_TRUE(kbd_poll_key(&key));
    EXPECT_EQ(key, KEY_DOWN);
}

// Catches a wait that spins on the poll instead of parking in the platform,
// and a test that would hang when its keys run out.
TEST_F(KeyboardTest, WaitParksInThePlatform) {
    machine.push_keys({KEY_UP});
    EXPECT_EQ(kbd_get_key(), KEY_UP);
    EXPECT_EQ(machine.key_idles, 1u);
    EXPECT_THROW(kbd_get_key(), HeadlessKeysExhausted);
}

// Catches the shift state read from anywhere but the BIOS.
TEST_F(KeyboardTest, ShiftStatePassesThrough) {
    machine.shift_state = 0x43;
    EXPECT_EQ(kbd_shift_state(), 0x43);
}

}  // namespace
