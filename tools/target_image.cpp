/*
 * Builds sample program images in memory and moves whole files between memory and disk. The
 * overloads that take a ConfigRecord end in the span version, which alone lays out the bytes.
 */
#include "tools/target_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr uint8_t JUMP_NEAR = 0xE9;  // jmp near, to just past the record

}  // namespace

TargetImage target_image(std::span<const uint8_t> record, std::span<const uint8_t> tail) {
    // Sized once and filled in place: GCC 12 takes inserts that grow a
    // three-byte vector for writes past its end (-Warray-bounds at -O3).
    TargetImage image(CFG_RECORD_OFFSET + record.size() + tail.size());
    image[0] = JUMP_NEAR;
    // The displacement counts from offset 3, where the jump ends: 92 leads to offset 95, the first
    // tail byte after a full-size record.
    image[1] = static_cast<uint8_t>(sizeof(ConfigRecord));
    image[2] = 0x00;
    auto rest = std::copy(record.begin(), record.end(), image.begin() + CFG_RECORD_OFFSET);
    std::copy(tail.begin(), tail.end(), rest);
    return image;
}

TargetImage target_image(const ConfigRecord& record, std::span<const uint8_t> tail) {
    return target_image(std::span(reinterpret_cast<const uint8_t*>(&record), sizeof record), tail);
}

TargetImage target_image(const ConfigRecord& record, std::size_t tail_length) {
    return target_image(record, target_filler(tail_length));
}

TargetImage target_filler(std::size_t length) {
    TargetImage tail(length);
    // 37 is odd, so i * 37 takes 256 different low bytes before repeating, and the XOR keeps them
    // distinct: A5h, 80h, EFh for i = 0, 1, 2.
    for (std::size_t i = 0; i < length; ++i) tail[i] = static_cast<uint8_t>(0xA5 ^ (i * 37));
    return tail;
}

TargetImage read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TargetImage(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_bytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out buffered write errors while they can still be returned; an earlier
    // failure to open or write also stays in the stream's state and gives false.
    return static_cast<bool>(out.flush());
}
