// Stand-ins for the file manager's program file, QVANE.COM, as the sample
// tool, the tests, the fuzz targets and the screenshots make them: a near
// jump over the configuration record (E9h 5Ch 00h, as a .COM program
// begins), the 92 record bytes at offset 3, then program bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/record.h"

using TargetImage = std::vector<uint8_t>;

// mov ax,4C00h; int 21h: program bytes that end the program at once, so that
// a sample file is a program that runs.
inline constexpr uint8_t TARGET_EXIT_PROGRAM[] = {0xB8, 0x00, 0x4C, 0xCD, 0x21};

// The file: jump, these record bytes, then the tail.
TargetImage target_image(std::span<const uint8_t> record, std::span<const uint8_t> tail);
TargetImage target_image(const ConfigRecord& record, std::span<const uint8_t> tail);
// The file with a tail of target_filler(tail_length).
TargetImage target_image(const ConfigRecord& record, std::size_t tail_length = 200);

// Program bytes each unlike the ones beside it (and, up to 256, unlike every
// other), so that a byte written outside the record shows.
TargetImage target_filler(std::size_t length);

// A file's bytes, whole (empty when it cannot be read), and the bytes
// written as the whole file (false when that failed): for the tools and
// tests that put images on disk and read them back.
TargetImage read_bytes(const std::string& path);
bool write_bytes(const std::string& path, std::span<const uint8_t> bytes);
