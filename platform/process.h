// Process services: standard output for the one message the program prints,
// and the end of the process with an exit code (the caller sees its low 8 bits).
//
// The host process is installed by default.  The real terminal wraps it so
// that the terminal is put back before the process ends; tests install one
// that turns the end into a C++ exception they can catch.
#pragma once

#include <cstddef>

class Process {
public:
    virtual ~Process() = default;
    virtual void write_stdout(const char* text, std::size_t length) = 0;
    virtual void write_stderr(const char* text, std::size_t length) = 0;
    // Flushes the standard streams and ends the process.
    [[noreturn]] virtual void exit(int code) = 0;
};

Process& process();
void process_install(Process* process);
Process& host_process();  // the real one, for wrappers to delegate to

// process().exit(code), for callers that must not return.
[[noreturn]] void process_exit(int code);
