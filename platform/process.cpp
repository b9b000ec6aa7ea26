#include "platform/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host_text.h"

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

bool Process::is_terminal(ProcessStream stream) {
    return isatty(stream == ProcessStream::STDOUT ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

Process& process() { return *installed; }
void process_install(Process* p) { installed = p != nullptr ? p : &host; }
Process& host_process() { return host; }

void process_show(ProcessStream stream, const char* text) {
    Process& p = process();
    std::size_t length = std::strlen(text);
    std::string escaped;
    if (p.is_terminal(stream)) {
        escaped = HostLocale::user().escape_controls(text, length);
        text = escaped.c_str();
        length = escaped.size();
    }
    if (stream == ProcessStream::STDOUT) p.write_stdout(text, length);
    else p.write_stderr(text, length);
}

void process_exit(int code) {
    process().exit(code);
    std::abort();  // an installed process whose exit returned is broken
}
