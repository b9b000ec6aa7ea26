// The one gate to the adapter's text buffer.
//
// On a colour adapter a write while the beam is drawing shows as "snow", so
// while retrace_wait is on each single cell access (one character-and-attribute
// word written, read or copied, or one attribute byte written) waits for the
// start of a horizontal retrace with interrupts off: an interrupt between the
// wait and the access could let the retrace pass.  With the wait off the
// status register is never read and callers move whole runs in one block.
//
// Internal to the screen services, and in use by the program: every buffer
// access of every service goes through vid_access, and the wait is on
// whenever the record says the display is not flicker free.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "screen/video.h"

inline constexpr uint8_t STATUS_RETRACE = 0x01;  // status register bit 0: display in retrace

inline uint8_t* vid_text_buffer() { return platform().text_buffer(video_state.buffer_segment); }

// Runs one buffer access inside the retrace wait when the wait is on, or
// straight away when it is off.
template <typename Access>
inline void vid_access(Access access) {
    if (video_state.retrace_wait == 0) {
        access();
        return;
    }
    Platform& machine = platform();
    machine.disable_interrupts();
    // A retrace already under way may be nearly over: let it end, then catch
    // the start of the next one so the whole retrace is ours.
    while ((machine.read_status_register() & STATUS_RETRACE) != 0) {
    }
    while ((machine.read_status_register() & STATUS_RETRACE) == 0) {
    }
    access();
    machine.enable_interrupts();
}
