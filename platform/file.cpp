// Files on the host.  The original system's open of an existing file maps to
// open(2) without O_CREAT or O_TRUNC.  Two differences of the host are
// covered here so that the program behaves as its users expect:
//  - only regular files open: a directory, FIFO, device or socket named
//    QVANE.COM is "cannot be opened", and a FIFO never blocks the open;
//  - the read-only attribute is a file with no write permission bit, which
//    refuses writing even to root (who could otherwise write anywhere).
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process.h"

namespace {

class HostFiles final : public FileService {
public:
    int open_existing(const char* name, FileAccess access) override {
        clear_error();
        // Writing opens for reading too: the record's place is checked
        // through the very handle that then writes it.
        int flags = (access == FileAccess::read_only ? O_RDONLY : O_RDWR);
        // O_NONBLOCK keeps an open of a FIFO from waiting for a writer; it is
        // refused below anyway, and regular files ignore the flag.
        int fd = ::open(name, flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // A user other than root is refused by open(2) itself; name it
            // as root is told, so that the reason does not depend on who asks.
            if (errno == EACCES && access == FileAccess::read_write && names_read_only_file(name)) {
                fail(READ_ONLY);
            } else {
                fail(errno);
            }
            return -1;
        }
        struct stat st {};
        bool refused = true;
        if (::fstat(fd, &st) != 0) {
            fail(errno);
        } else if (!S_ISREG(st.st_mode)) {
            fail(NOT_REGULAR);
        } else if (access == FileAccess::read_write && !writable(st)) {
            fail(READ_ONLY);
        } else {
            refused = false;
        }
        if (refused) {
            ::close(fd);
            return -1;
        }
        int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        return fd;
    }

    // flock(2): a lock of the open file itself, which other programs' opens
    // of the same file meet whatever name they used, and which the close
    // (or the end of the process) releases.  A signal that ends the program
    // ends the wait with it; one whose handler returns (a resize) does not.
    bool lock(int handle, FileLock kind) override {
        clear_error();
        const int operation = kind == FileLock::shared ? LOCK_SH : LOCK_EX;
        if (::flock(handle, operation | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            fail(errno);
            return false;
        }
        // Another program holds it, for as long as it likes.
        process().waiting_on_another_program(true);
        bool held = true;
        while (::flock(handle, operation) != 0) {
            if (errno != EINTR) {
                fail(errno);
                held = false;
                break;
            }
        }
        process().waiting_on_another_program(false);
        return held;
    }

    long size(int handle) override {
        clear_error();
        struct stat st {};
        if (::fstat(handle, &st) != 0) {
            fail(errno);
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            fail(NOT_REGULAR);
            return -1;
        }
        return static_cast<long>(st.st_size);
    }

    bool seek(int handle, uint32_t offset) override {
        clear_error();
        off_t reached = ::lseek(handle, static_cast<off_t>(offset), SEEK_SET);
        if (reached < 0) fail(errno);
        return reached == static_cast<off_t>(offset);
    }

    long read(int handle, void* buffer, std::size_t length) override {
        // One transfer may come back in pieces; gather it as the original
        // single read would have delivered it.
        clear_error();
        std::size_t done = 0;
        while (done < length) {
            ssize_t n = ::read(handle, static_cast<char*>(buffer) + done, length - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(errno);
                return -1;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<long>(done);
    }

    long write(int handle, const void* buffer, std::size_t length) override {
        clear_error();
        std::size_t done = 0;
        while (done < length) {
            ssize_t n = ::write(handle, static_cast<const char*>(buffer) + done, length - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(errno);  // also when part was written: it says why the rest was not
                return done > 0 ? static_cast<long>(done) : -1;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<long>(done);
    }

    bool sync(int handle) override {
        clear_error();
        while (::fsync(handle) != 0) {
            if (errno != EINTR) {
                fail(errno);
                return false;
            }
        }
        return true;
    }

    bool close(int handle) override {
        clear_error();
        // After close(2) fails with EINTR the descriptor is gone on Linux;
        // retrying could close someone else's.
        if (::close(handle) == 0) return true;
        fail(errno);
        return false;
    }

    const char* last_error() override {
        if (error_ != nullptr) return error_;
        return errno_ != 0 ? std::strerror(errno_) : nullptr;
    }

private:
    // What the host lets pass but the program refuses, in its own words.
    static constexpr const char* NOT_REGULAR = "not a regular file";
    static constexpr const char* READ_ONLY = "read-only";

    static bool writable(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }
    static bool names_read_only_file(const char* name) {
        struct stat st {};
        return ::stat(name, &st) == 0 && S_ISREG(st.st_mode) && !writable(st);
    }

    void clear_error() {
        error_ = nullptr;
        errno_ = 0;
    }
    void fail(int error_number) { errno_ = error_number; }
    void fail(const char* reason) { error_ = reason; }

    // Why the last call failed: the program's own reason, else the errno.
    const char* error_ = nullptr;
    int errno_ = 0;
};

HostFiles host;
FileService* installed = &host;

}  // namespace

FileService& files() { return *installed; }
void files_install(FileService* service) { installed = service != nullptr ? service : &host; }
FileService& host_files() { return host; }
