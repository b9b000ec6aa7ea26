#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <array>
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
    // Blocked, a signal stays pending and dies with the process: no handler
    // of its own and no default action ever runs for it.
    void hold_ending_signals() override {
        sigset_t ending;
        sigemptyset(&ending);
        for (int s : process_ending_signals()) sigaddset(&ending, s);
        sigprocmask(SIG_BLOCK, &ending, nullptr);
    }
};

HostProcess host;
Process* installed = &host;

// Those of the fixed signals whose default action is to end the process
// (with or without a core); stop, continue, SIGCHLD, SIGURG and SIGWINCH are
// not among them.
constexpr int fixed_ending_signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1,
    SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF,
    SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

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

std::span<const int> process_ending_signals() {
    // The real-time range is known only at run time (the C library keeps
    // some for itself).
    struct List {
        std::array<int, std::size(fixed_ending_signals) + 64> signals{};
        std::size_t count = 0;
    };
    static const List list = [] {
        List l;
        for (int s : fixed_ending_signals) l.signals[l.count++] = s;
        for (int s = SIGRTMIN; s <= SIGRTMAX && l.count < l.signals.size(); ++s) l.signals[l.count++] = s;
        return l;
    }();
    return {list.signals.data(), list.count};
}
