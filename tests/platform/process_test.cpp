// The process services' hold on the ending signals, in a child of the test
// (the hold lasts until the process ends).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/process.h"

namespace {

// The signals the hold has left open, as a nonzero status naming the
// first that it should not have: a fault blocked, or a signal from outside
// let in.
[[noreturn]] void hold_and_report() {
    host_process().hold_ending_signals();
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    for (int s : process_ending_signals()) {
        bool should_block = !process_fault_signal(s);
        if (sigismember(&blocked, s) != (should_block ? 1 : 0)) {
            std::fprintf(stderr, "signal %d %s\n", s, should_block ? "let in" : "blocked");
            _exit(1);
        }
    }
    _exit(0);
}

}  // namespace

// Catches a save's hold blocking the faults (a crash then ends the program
// with no terminal given back) or letting a signal from outside end it
// while the record is written.
TEST(Process, HoldKeepsOutSignalsNotFaults) {
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) EXPECT_TRUE(process_fault_signal(fault)) << fault;
    for (int outside : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGPIPE, SIGRTMIN})
        EXPECT_FALSE(process_fault_signal(outside)) << outside;
    EXPECT_EXIT(hold_and_report(), ::testing::ExitedWithCode(0), "");
}
