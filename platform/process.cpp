#include "platform/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

class HostProcess final : public Process {
public:
    void write_stdout(const char* text, std::size_t length) override {
        std::fwrite(text, 1, length, stdout);
    }
    void write_stderr(const char* text, std::size_t length) override {
        std::fwrite(text, 1, length, stderr);
    }
    [[noreturn]] void exit(int code) override {
        std::fflush(stdout);
        std::fflush(stderr);
        std::exit(code & 0xFF);
    }
};

HostProcess host;
Process* installed = &host;

}  // namespace

Process& process() { return *installed; }
void process_install(Process* p) { installed = p != nullptr ? p : &host; }
Process& host_process() { return host; }

void process_exit(int code) {
    process().exit(code);
    std::abort();  // an installed process whose exit returned is broken
}
