// Temporary working folders holding a target file, for tests that run the
// record operations or the program against real files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/record.h"
#include "tools/target_image.h"

namespace qvtest {

using Bytes = std::vector<unsigned char>;

// A fresh folder under the system's temporary folder; removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Makes the given folder the current one for the life of the object.
class InDir {
public:
    explicit InDir(const std::filesystem::path& dir);
    ~InDir();
    InDir(const InDir&) = delete;
    InDir& operator=(const InDir&) = delete;

private:
    std::filesystem::path previous_;
};

Bytes record_bytes(const ConfigRecord& record);
// The default record with this magic and version, for files of another kind or version.
ConfigRecord with_version(uint16_t magic, uint16_t version);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);

}  // namespace qvtest
