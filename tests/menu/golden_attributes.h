// The attribute table the menu golden screens are drawn with, shared by the
// golden test's fixture and the generator of the golden screens.
#pragma once

#include <cstdint>

// Bytes of the entries 0-7 of both sets, all different, so that a cell's
// byte tells which entry drew it.  Menus draw under bank 4, so attribute
// numbers 0, 1, 2 and 3 of a menu show as 1E, 1F, 70 and 71; the screen
// cleared under bank 0 is 8F.  In a dump the keys are then 0 = number 0,
// 1 = number 1, 2 = number 2 and 3 = the cleared screen (with 71 present,
// 71 takes key 3 and the cleared screen key 4).
inline constexpr uint8_t TEST_ENTRIES[8] = {0x8F, 0x8E, 0x8D, 0x8C, 0x1E, 0x1F, 0x70, 0x71};
