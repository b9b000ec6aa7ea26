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
    // of its own and no default action ever runs for it.  A fault cannot
    // wait: raised while blocked, the kernel ends the process with its
    // default action at once, past the handler that gives the terminal back.
    void hold_ending_signals() override {
        sigset_t ending;
        sigemptyset(&ending);
        for (int s : process_ending_signals())
            if (!process_fault_signal(s)) sigaddset(&ending, s);
        sigprocmask(SIG_BLOCK, &ending, nullptr);
    }
};

HostProcess host;
Process* installed = &host;

// Those of the fixed signals whose default action is to end the process
// (with or without a core); stop, continue, SIGCHLD, SIGURG and SIGWINCH are
// not among them.  A fault is raised by the instruction that failed, in the
// thread that ran it; the others come from outside, at any moment (SIGABRT
// too: abort() unblocks it itself).
enum class Kind { from_outside, fault };
struct EndingSignal {
    int number;
    Kind kind;
};
constexpr EndingSignal fixed_ending_signals[] = {
    {SIGHUP, Kind::from_outside},
    {SIGINT, Kind::from_outside},
    {SIGQUIT, Kind::from_outside},
    {SIGILL, Kind::fault},
    {SIGTRAP, Kind::fault},
    {SIGABRT, Kind::from_outside},
    {SIGBUS, Kind::fault},
    {SIGFPE, Kind::fault},
    {SIGUSR1, Kind::from_outside},
    {SIGSEGV, Kind::fault},
    {SIGUSR2, Kind::from_outside},
    {SIGPIPE, Kind::from_outside},
    {SIGALRM, Kind::from_outside},
    {SIGTERM, Kind::from_outside},
    {SIGXCPU, Kind::from_outside},
    {SIGXFSZ, Kind::from_outside},
    {SIGVTALRM, Kind::from_outside},
    {SIGPROF, Kind::from_outside},
    {SIGIO, Kind::from_outside},
    {SIGSYS, Kind::fault},
#ifdef SIGSTKFLT
    {SIGSTKFLT, Kind::from_outside},
#endif
#ifdef SIGPWR
    {SIGPWR, Kind::from_outside},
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

void process_tell(const char* text) {
    static const char name[] = "qvconfig: ";
    process().write_stderr(name, sizeof name - 1);
    process_show(ProcessStream::STDERR, text);
    process().write_stderr("\n", 1);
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
        for (EndingSignal s : fixed_ending_signals) l.signals[l.count++] = s.number;
        for (int s = SIGRTMIN; s <= SIGRTMAX && l.count < l.signals.size(); ++s) l.signals[l.count++] = s;
        return l;
    }();
    return {list.signals.data(), list.count};
}

bool process_fault_signal(int signal_number) {
    for (EndingSignal s : fixed_ending_signals)
        if (s.number == signal_number) return s.kind == Kind::fault;
    return false;
}
