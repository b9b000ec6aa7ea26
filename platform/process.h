// Process services: standard output for the one message the program prints,
// the end of the process with an exit code (the caller sees its low 8 bits),
// and the signals that would end it.
//
// The host process is installed by default.  The real terminal wraps it so
// that the terminal is put back before the process ends; tests install one
// that turns the end into a C++ exception they can catch.
#pragma once

#include <cstddef>
#include <span>

enum class ProcessStream { STDOUT, STDERR };

class Process {
public:
    virtual ~Process() = default;
    virtual void write_stdout(const char* text, std::size_t length) = 0;
    virtual void write_stderr(const char* text, std::size_t length) = 0;
    // Whether the stream goes to a terminal (the host asks isatty).
    virtual bool is_terminal(ProcessStream stream);
    // Flushes the standard streams and ends the process.
    [[noreturn]] virtual void exit(int code) = 0;
    // From now until the process ends, no signal sent to it ends it: every
    // signal of process_ending_signals() but the faults is held, never runs,
    // and the end is the exit with the code the program decides.  Once a
    // save has begun to write, its outcome, not a signal, must be what the
    // caller learns.
    virtual void hold_ending_signals() = 0;
    // Around a wait for something other than a key that may be long
    // (another program's lock of the file): Ctrl-C must still end the
    // program meanwhile, nothing written.  Where Ctrl-C is already the
    // terminal's interrupt (no screens), there is nothing to do.
    virtual void waiting_on_another_program(bool waiting) { static_cast<void>(waiting); }
};

Process& process();
void process_install(Process* process);
Process& host_process();  // the real one, for wrappers to delegate to

// Writes text that came from outside (an argument, the system's words) for a
// person to read.  On a terminal its controls are shown as escapes
// (HostLocale::escape_controls: \e, \a, \x9b), so that the terminal does not
// act on them; to a file or a pipe the bytes go as they are, since batch
// files may read them.
void process_show(ProcessStream stream, const char* text);
// One line on standard error, for a person (batch files go by the exit
// code): "qvconfig: ", the text as process_show writes it, the line's end.
void process_tell(const char* text);

// process().exit(code), for callers that must not return.
[[noreturn]] void process_exit(int code);

// Every signal whose default action ends the process, the real-time ones
// included: the one list the terminal gives itself back on and a save holds.
std::span<const int> process_ending_signals();
// Whether the signal reports a fault of the instruction that raised it
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS).  Such a signal cannot
// be held: blocked, it ends the process at once with its default action.
bool process_fault_signal(int signal_number);
