// Key words from the keyboard BIOS.
#include <gtest/gtest.h>

#include "screen/keyboard.h"
#include "tests/support/headless_screen.h"

namespace {

using KeyboardTest = HeadlessScreenTest;

// Catches Ctrl+Break (0000h) handed out as a key, or ending the wait.
TEST_F(KeyboardTest, BreakWordIsSwallowed) {
    machine.push_keys({KEY_BREAK, KEY_BREAK, KEY_ENTER});
    EXPECT_EQ(kbd_get_key(), KEY_ENTER);
    EXPECT_EQ(machine.keys_left(), 0u);
}

// Catches keys typed ahead lost, reordered, or changed on the way: the words
// come out exactly as the BIOS gave them.
TEST_F(KeyboardTest, TypedAheadKeysInOrder) {
    const uint16_t typed[] = {KEY_F1, KEY_TAB, KEY_SHIFT_TAB, key_named("a"), KEY_ESC};
    for (uint16_t key : typed) machine.push_keys({key});
    for (uint16_t key : typed) EXPECT_EQ(kbd_get_key(), key) << key_name(key);
}

// Catches a poll that waits, takes nothing on 0000h, or a peek that takes the key.
TEST_F(KeyboardTest, PollAndWaitingDoNotBlock) {
    constexpr uint16_t UNTOUCHED = 0x1234;
    uint16_t key = UNTOUCHED;
    EXPECT_FALSE(kbd_key_waiting());
    EXPECT_FALSE(kbd_poll_key(&key));
    EXPECT_EQ(key, UNTOUCHED);

    machine.push_keys({KEY_BREAK, KEY_DOWN});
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

// Catches a click typed into a key-only wait, or clicks and keys reordered
// for the screens that take both.
TEST_F(KeyboardTest, MouseWordsOnlyWhereAskedForInOrder) {
    const uint16_t click = mouse_word(MOUSE_LEFT_CLICK, 4, 9);
    const uint16_t wheel = mouse_word(MOUSE_WHEEL_DOWN, 0, 0x41);  // low byte 'A'
    machine.push_keys({click, key_named("a"), wheel, KEY_BREAK, KEY_ENTER});
    EXPECT_EQ(kbd_get_input(), click);
    EXPECT_EQ(kbd_get_input(), key_named("a"));
    EXPECT_EQ(kbd_get_key(), KEY_ENTER);  // the wheel and the break word passed over
    EXPECT_EQ(machine.keys_left(), 0u);

    uint16_t key = 0;
    machine.push_keys({click, KEY_UP});
    EXPECT_FALSE(kbd_poll_key(&key));  // taken, and dropped
    EXPECT_TRUE(kbd_poll_key(&key));
    EXPECT_EQ(key, KEY_UP);
}

}  // namespace
