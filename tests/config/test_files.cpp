/*
 * Gives tests a private folder, a way to work inside it, and raw record bytes to write there and
 * compare. Declare an InDir after the TempDir it enters, so the old current folder is back before
 * the temporary one is removed.
 */
#include "tests/config/test_files.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tools/target_image.h"

namespace qvtest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern then holds the
    // real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Filesystem errors go here because an exception leaving a destructor would end the whole test
    // program.
    std::error_code ignored;
    // A test may have left a read-only file or folder behind.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

InDir::InDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

InDir::~InDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

Bytes record_bytes(const ConfigRecord& record) {
    Bytes bytes(sizeof record);
    // Copies the object's memory as it stands, so multi-byte fields keep the host's byte order.
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

ConfigRecord with_version(uint16_t magic, uint16_t version) {
    ConfigRecord r = cfg_default_record;
    r.magic = magic;
    r.version = version;
    return r;
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    // Throwing stops a test whose setup failed before it checks a missing or stale file.
    if (!write_bytes(path, bytes)) throw std::runtime_error("cannot write " + path.string());
}

Bytes read_file(const std::filesystem::path& path) { return read_bytes(path); }

}  // namespace qvtest
