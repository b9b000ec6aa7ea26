// File services on an existing file named by a bare name in the current
// directory: open for reading only or for writing (never creating or
// truncating), lock it against other programs' saves, tell its size, move
// the file pointer from the start, read, write, flush to the disk, close.
//
// The host implementation is installed by default; tests install one that
// fails any chosen step.
#pragma once

#include <cstddef>
#include <cstdint>

// A file is opened for writing with reading allowed too, so that what is
// about to be overwritten can be checked through the very handle that writes.
enum class FileAccess : uint8_t { read_only = 0, read_write = 1 };

// Shared while the record is read, exclusive for a save's read, check and
// write, so that two saves never interleave and no read sees half a save.
enum class FileLock : uint8_t { shared, exclusive };

class FileService {
public:
    virtual ~FileService() = default;
    // A handle (>= 0), or -1 when the file cannot be opened.  Only regular
    // files open; for writing, the file must carry a write permission bit
    // whoever the caller is (the read-only attribute of the original system).
    virtual int open_existing(const char* name, FileAccess access) = 0;
    // Waits until the handle holds the lock on the whole file; false when it
    // cannot be had.  Advisory: it keeps out only programs that lock too.
    // Closing the handle releases it.
    virtual bool lock(int handle, FileLock kind) = 0;
    // The open file's length in bytes, or -1 when it cannot be told.
    virtual long size(int handle) = 0;
    virtual bool seek(int handle, uint32_t offset) = 0;
    // Bytes transferred, or -1 on an error.
    virtual long read(int handle, void* buffer, std::size_t length) = 0;
    virtual long write(int handle, const void* buffer, std::size_t length) = 0;
    // Makes what was written durable; false when the disk did not take it.
    virtual bool sync(int handle) = 0;
    virtual bool close(int handle) = 0;
    // Why the last call failed, in the system's words ("No such file or
    // directory", "read-only"), or null when there are none: the call
    // succeeded, or the failure was not the system's (a short read at the end
    // of the file).  Valid until the next call.  Services that cannot tell
    // keep the default.
    virtual const char* last_error() { return nullptr; }
};

FileService& files();
void files_install(FileService* service);
FileService& host_files();
