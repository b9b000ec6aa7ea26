// Loaded into the real program (LD_PRELOAD) by the tests of a save's end: a
// signal that comes in the middle of the record's write, where no timing
// from outside could be sure to land.
//
// QVTEST_SIGNAL_IN names the call, "write" or "fsync".  The first such call
// on a file named QVANE.COM sends the program itself SIGTERM before it is
// made; with QVTEST_FAIL set, the call then fails with EIO instead.  Every
// other call passes straight through.
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);
using FsyncCall = int (*)(int);

WriteCall real_write = nullptr;
FsyncCall real_fsync = nullptr;
// Read once at load: the calls below may come from a signal handler.
const char* signal_in = "";
bool failing = false;
volatile sig_atomic_t struck = 0;

__attribute__((constructor)) void load() {
    real_write = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
    real_fsync = reinterpret_cast<FsyncCall>(dlsym(RTLD_NEXT, "fsync"));
    const char* in = std::getenv("QVTEST_SIGNAL_IN");
    signal_in = in != nullptr ? in : "";
    failing = std::getenv("QVTEST_FAIL") != nullptr;
}

bool is_target(int fd) {
    char link[32];
    char name[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, name, sizeof name - 1);
    if (n < 0) return false;
    name[n] = 0;
    const char* base = std::strrchr(name, '/');
    return base != nullptr && std::strcmp(base + 1, "QVANE.COM") == 0;
}

// True when this call is to fail.
bool strike(const char* call, int fd) {
    if (struck || std::strcmp(signal_in, call) != 0 || !is_target(fd)) return false;
    struck = 1;
    kill(getpid(), SIGTERM);
    if (!failing) return false;
    errno = EIO;
    return true;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t length) {
    if (strike("write", fd)) return -1;
    return real_write(fd, buffer, length);
}

extern "C" int fsync(int fd) {
    if (strike("fsync", fd)) return -1;
    return real_fsync(fd);
}
