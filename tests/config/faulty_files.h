// A file service that passes every call to the host's, except the one step
// a test chooses to fail.  Shared by the record tests and the scenario tests.
#pragma once

#include <cstddef>

#include "platform/file.h"

enum class FileStep {
    none, open_read, open_write, lock, lock_write, size, seek, seek_write, read, short_read, write, short_write, sync, close
};

class FaultyFiles final : public FileService {
public:
    explicit FaultyFiles(FileStep failing) : failing_(failing) {}

    int open_existing(const char* name, FileAccess access) override {
        if ((access == FileAccess::read_only && failing_ == FileStep::open_read) ||
            (access == FileAccess::read_write && failing_ == FileStep::open_write))
            return -1;
        int handle = host_files().open_existing(name, access);
        if (handle >= 0) ++open_handles;
        last_access_ = access;
        return handle;
    }
    bool lock(int handle, FileLock kind) override {
        if (failing_ == FileStep::lock || (failing_ == FileStep::lock_write && kind == FileLock::exclusive))
            return false;
        return host_files().lock(handle, kind);
    }
    long size(int handle) override { return failing_ == FileStep::size ? -1 : host_files().size(handle); }
    bool seek(int handle, uint32_t offset) override {
        if (failing_ == FileStep::seek_write && last_access_ == FileAccess::read_write) return false;
        return failing_ != FileStep::seek && host_files().seek(handle, offset);
    }
    long read(int handle, void* buffer, std::size_t length) override {
        if (failing_ == FileStep::read) return -1;
        if (failing_ == FileStep::short_read && length > 0) --length;
        return host_files().read(handle, buffer, length);
    }
    long write(int handle, const void* buffer, std::size_t length) override {
        if (failing_ == FileStep::write) return -1;
        if (failing_ == FileStep::short_write && length > 0) --length;  // a disk that filled up
        return host_files().write(handle, buffer, length);
    }
    bool sync(int handle) override { return failing_ != FileStep::sync && host_files().sync(handle); }
    bool close(int handle) override {
        --open_handles;
        bool closed = host_files().close(handle);  // the descriptor is released either way
        return failing_ != FileStep::close && closed;
    }

    int open_handles = 0;  // a leak shows as a count left above zero

private:
    FileStep failing_;
    FileAccess last_access_ = FileAccess::read_only;
};
