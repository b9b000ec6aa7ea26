// A piece of text written several times over: bursts of keys, runs of frame
// glyphs.
#pragma once

#include <string>

inline std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}
