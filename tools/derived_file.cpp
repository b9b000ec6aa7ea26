/*
 * Brings a file up to date with the bytes given, or only reports that it differs. The present
 * content is compared first, and a match ends the work in both modes; otherwise check mode prints
 * and fails, and the other mode replaces the file.
 */
#include "tools/derived_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool holds(const fs::path& path, std::string_view bytes) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened counts as different: stale under check, written otherwise.
    if (!in) return false;
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return held == bytes;
}

bool write(const fs::path& path, std::string_view bytes) {
    // Ignored because without the directory the open below fails, and the caller reports that.
    std::error_code ignored;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    fs::path beside = path;
    beside += ".tmp";
    {
        std::ofstream out(beside, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    }
    std::error_code error;
    fs::rename(beside, path, error);
    return !error;
}

}  // namespace

bool derived_file_put(const char* tool, const fs::path& path, std::string_view bytes, bool check,
                      std::string_view made_from) {
    if (holds(path, bytes)) return true;
    if (check) {
        std::fprintf(stderr, "%s: %s is stale: it is not %.*s\n", tool, path.c_str(), static_cast<int>(made_from.size()),
                     made_from.data());
        return false;
    }
    if (write(path, bytes)) return true;
    std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
    return false;
}
