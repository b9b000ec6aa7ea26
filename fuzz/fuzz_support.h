// What both fuzz targets share: a QVANE.COM of their own in a scratch
// folder, and the guard on the menu library.  Each input starts from
// cfg_reset_program, the program as loaded.
//
// The library is one writable block the program changes in place.  ASan sees
// only its outer edges, so a write that runs from one item text into the
// next, or into a record's item table, would go unnoticed.  The guard knows
// which bytes a run may change (each menu's current, state and result, the
// characters of the CONFIG value texts) and checks that nothing else moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/invariant.h"
#include "platform/file.h"

namespace qvfuzz {

using Bytes = std::vector<uint8_t>;

// Stops the run with a message; libFuzzer keeps the input as a finding.
[[noreturn]] inline void fail(const char* what) { failf("%s", what); }
inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// --- The target file --------------------------------------------------------

// Passes every call to the host's, on the one scratch QVANE.COM.
class ScratchFiles : public FileService {
public:
    // Makes the scratch folder (under TMPDIR) once per process.
    static ScratchFiles& instance();

    void put(const Bytes& image);  // the whole file, as given
    Bytes get() const;

    int open_existing(const char* name, FileAccess access) override;
    bool lock(int handle, FileLock kind) override { return host_files().lock(handle, kind); }
    long size(int handle) override { return host_files().size(handle); }
    bool seek(int handle, uint32_t offset) override;
    long read(int handle, void* buffer, std::size_t length) override;
    long write(int handle, const void* buffer, std::size_t length) override;
    // Durability means nothing for a file thrown away after the input, and
    // an fsync per save would cost more than the rest of the run.
    bool sync(int) override { return true; }
    bool close(int handle) override;

    unsigned write_opens = 0;
    unsigned open_handles = 0;
    // Called at every open for writing, before it happens.
    void (*on_write_open)() = nullptr;

private:
    ScratchFiles();
    char path_[256];
};

// --- The menu library -------------------------------------------------------

// Learns which bytes of the library as built a run may change.
void library_learn();
// Aborts unless the library differs from the library as built only where a
// run may change it, every CONFIG item text kept its length, and every menu's
// current names one of its items.
void library_check();

}  // namespace qvfuzz
