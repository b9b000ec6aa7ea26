#include "tests/terminal/vterm_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <vterm.h>
}

#include "platform/cp437.h"
#include "tests/support/child_environment.h"

namespace {

int64_t now_ms() { return vt_now_ns() / 1000000; }

// What /proc tells of a process: whether it is blocked in poll() without a
// deadline, and how many bytes it has read and written through read/write.
struct ProcessIo {
    bool in_endless_poll = false;
    long long read = 0;
    long long written = 0;
};

bool read_proc(pid_t pid, const char* what, char* text, std::size_t size) {
    std::string path = "/proc/" + std::to_string(pid) + "/" + what;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    ssize_t got = read(fd, text, size - 1);
    close(fd);
    if (got <= 0) return false;
    text[got] = 0;
    return true;
}

bool read_io_counts(pid_t pid, ProcessIo* io) {
    char text[512];
    if (!read_proc(pid, "io", text, sizeof text)) return false;
    const char* rchar = std::strstr(text, "rchar:");
    const char* wchar = std::strstr(text, "wchar:");
    if (rchar == nullptr || wchar == nullptr) return false;
    io->read = std::atoll(rchar + 6);
    io->written = std::atoll(wchar + 6);
    return true;
}

// The system call a process is blocked in, from /proc/PID/syscall: its
// number and arguments ("<SYS_ppoll> fds nfds tmo_p ...", "<SYS_write> fd
// buffer count ..."), or "running" outside a system call.  The kernel
// refuses the read (EAGAIN) when the process changes state meanwhile.
struct BlockedIn {
    long number = -1;  // -1: running, or not known
    unsigned long long args[3] = {};

    // poll(2) is a call of its own only on some architectures; elsewhere
    // the C library's poll is ppoll.
    bool in_poll() const {
#ifdef SYS_poll
        if (number == SYS_poll) return true;
#endif
        return number == SYS_ppoll;
    }
    // A poll without a timeout: poll's is a number (negative: none),
    // ppoll's a pointer (null: none).
    bool in_endless_poll() const {
#ifdef SYS_poll
        if (number == SYS_poll) return static_cast<int>(args[2]) < 0;
#endif
        return number == SYS_ppoll && args[2] == 0;
    }
    bool in_write() const { return number == SYS_write; }
};

BlockedIn blocked_in(pid_t pid) {
    BlockedIn call;
    char text[512];
    if (!read_proc(pid, "syscall", text, sizeof text)) return call;
    char* rest = nullptr;
    long number = std::strtol(text, &rest, 10);
    if (rest == text) return call;
    call.number = number;
    for (unsigned long long& a : call.args) a = std::strtoull(rest, &rest, 16);
    return call;
}

bool process_io(pid_t pid, ProcessIo* io) {
    if (!read_io_counts(pid, io)) return false;
    BlockedIn call = blocked_in(pid);
    bool endless = call.in_endless_poll();
    // The counts belong to this wait only if nothing was read or written
    // between the two looks.
    ProcessIo after;
    if (!read_io_counts(pid, &after)) return false;
    io->in_endless_poll = endless && after.read == io->read && after.written == io->written;
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, utf8_encode(c, bytes));
}

// A colour as VtCell keeps it: a palette index or a direct colour, both left
// at -1 for the terminal's default.
void set_colour(const VTermColor& colour, bool foreground, int* index, int* rgb) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return;
    if (VTERM_COLOR_IS_INDEXED(&colour)) *index = colour.indexed.idx;
    else *rgb = colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue;
}

double ticks_ms(long ticks) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double timeval_ms(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
}

// Reads exactly size bytes from a pipe; false when its end comes first.
bool read_full(int fd, void* to, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t r = read(fd, static_cast<char*>(to) + got, size - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

int64_t vt_now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct VtSession::Impl {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermScreenCallbacks callbacks{};
    std::string* key_bytes = nullptr;  // set while send_key has the emulator encode a key
};

VtSession::VtSession() : impl_(new Impl) {}

VtSession::~VtSession() {
    if (shell_ > 0 && !reaped_) {
        if (pid_ > 0) kill(pid_, SIGKILL);
        kill(shell_, SIGKILL);
        waitpid(shell_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (report_ >= 0) close(report_);
    if (impl_->vt != nullptr) vterm_free(impl_->vt);
    delete impl_;
}

int VtSession::on_settermprop(int prop, void* value, void* user) {
    auto* self = static_cast<VtSession*>(user);
    auto* v = static_cast<VTermValue*>(value);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = v->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = v->number;
    if (prop == VTERM_PROP_MOUSE) self->mouse_mode_ = v->number;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = v->boolean != 0;
    return 1;
}

bool VtSession::start(const VtOptions& options) {
    impl_->vt = vterm_new(options.rows, options.columns);
    vterm_set_utf8(impl_->vt, 1);
    impl_->screen = vterm_obtain_screen(impl_->vt);
    impl_->callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
        return VtSession::on_settermprop(prop, value, user);
    };
    vterm_screen_set_callbacks(impl_->screen, &impl_->callbacks, this);
    // As xterm: a program may keep its screens on the alternate screen.
    vterm_screen_enable_altscreen(impl_->screen, 1);
    vterm_screen_reset(impl_->screen, 1);
    drop_alternate_screen_ = options.ignores_alternate_screen;
    answers_ = options.answers;
    vterm_input_write(impl_->vt, options.shown_before.data(), options.shown_before.size());
    // Replies the emulator owes the program (status reports) go back to it.
    vterm_output_set_callback(
        impl_->vt,
        [](const char* bytes, size_t length, void* user) {
            auto* self = static_cast<VtSession*>(user);
            if (self->impl_->key_bytes != nullptr) {
                self->impl_->key_bytes->append(bytes, length);
            } else if (!self->counting_output_ && !self->passes_answer(bytes, length)) {
                // An answer this terminal does not give, or not yet.
            } else if (self->master_ >= 0) {
                ssize_t written = write(self->master_, bytes, length);
                // A mouse report counts as sent, so that wait_idle waits for it to be read.
                if (self->counting_output_ && written > 0) self->sent_ += static_cast<std::size_t>(written);
            }
        },
        this);

    // A cooked tty as a shell leaves it.
    termios modes{};
    modes.c_iflag = ICRNL | IXON | IUTF8;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_cflag = CS8 | CREAD | B38400;
    modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
    const cc_t defaults[] = {3, 28, 127, 21, 4, 0, 1, 0, 17, 19, 26, 0, 18, 15, 23, 22};
    for (std::size_t i = 0; i < sizeof defaults && i < NCCS; ++i) modes.c_cc[i] = defaults[i];
    cfsetispeed(&modes, B38400);
    cfsetospeed(&modes, B38400);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);

    // The pty's first process plays the shell: it runs the program as a job
    // in its own foreground process group, so that the program can be
    // stopped (a group without a parent in its session would ignore
    // SIGTSTP), and ends as the program ended.
    // The shell tells the test the job's pid and the tty modes it read
    // before the job existed, so "as before" never means "as the program
    // had already made them", and when it forked the job.  At the end it
    // tells when the job ended and its CPU time, which only the job's parent
    // can learn once it has gone.
    int pid_pipe[2];
    if (pipe(pid_pipe) != 0) return false;
    shell_ = forkpty(&master_, nullptr, &modes, &size);
    if (shell_ < 0) return false;
    if (shell_ == 0) {
        close(pid_pipe[0]);
        termios before{};
        tcgetattr(0, &before);
        // Tests end programs with SIGQUIT and SIGABRT: no core files.
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        int64_t forked = vt_now_ns();
        pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(0, getpid());
            signal(SIGTTOU, SIG_DFL);
            close(pid_pipe[1]);
            if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(127);
            for (const char* name : qvtest::child_environment_cleared) unsetenv(name);
            for (const auto& name : options.unset) unsetenv(name.c_str());
            for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
            if (options.nonblocking) fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
            if (options.stdin_null) {
                int null = open("/dev/null", O_RDONLY);
                dup2(null, 0);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(options.program.c_str()));
            for (const auto& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(options.program.c_str(), argv.data());
            _exit(127);
        }
        setpgid(job, job);
        char report[sizeof job + sizeof before + sizeof forked];
        std::memcpy(report, &job, sizeof job);
        std::memcpy(report + sizeof job, &before, sizeof before);
        std::memcpy(report + sizeof job + sizeof before, &forked, sizeof forked);
        ssize_t ignored = write(pid_pipe[1], report, sizeof report);
        (void)ignored;
        for (;;) {
            int status = 0;
            rusage used{};
            if (wait4(job, &status, WUNTRACED, &used) != job) _exit(126);
            if (WIFSTOPPED(status)) continue;  // a stopped job waits for SIGCONT from the test
            VtEnd end;
            end.ended_ns = vt_now_ns();
            end.user_ms = timeval_ms(used.ru_utime);
            end.system_ms = timeval_ms(used.ru_stime);
            ignored = write(pid_pipe[1], &end, sizeof end);
            close(pid_pipe[1]);
            if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
            signal(WTERMSIG(status), SIG_DFL);
            sigset_t all;
            sigemptyset(&all);
            sigaddset(&all, WTERMSIG(status));
            sigprocmask(SIG_UNBLOCK, &all, nullptr);
            kill(getpid(), WTERMSIG(status));
            _exit(125);
        }
    }
    close(pid_pipe[1]);
    char report[sizeof pid_ + sizeof initial_ + sizeof started_ns_];
    if (!read_full(pid_pipe[0], report, sizeof report)) {
        close(pid_pipe[0]);
        return false;
    }
    // Kept for the end; programs started later must not hold it.
    report_ = pid_pipe[0];
    fcntl(report_, F_SETFD, FD_CLOEXEC);
    std::memcpy(&pid_, report, sizeof pid_);
    std::memcpy(&initial_, report + sizeof pid_, sizeof initial_);
    std::memcpy(&started_ns_, report + sizeof pid_ + sizeof initial_, sizeof started_ns_);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool VtSession::pump(int timeout_ms) {
    pollfd ready = {master_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return false;
    const std::size_t before = output_.size();
    read_all_now();
    return output_.size() > before;
}

void VtSession::mouse_button(int row, int column, int button, bool pressed) {
    counting_output_ = true;
    vterm_mouse_move(impl_->vt, row, column, VTERM_MOD_NONE);
    vterm_mouse_button(impl_->vt, button, pressed, VTERM_MOD_NONE);
    counting_output_ = false;
}

namespace {

bool switches_alternate_screen(const std::string& parameter) {
    return parameter == "1049" || parameter == "1047" || parameter == "47";
}

// Takes the alternate-screen switches out of `bytes`; a CSI ? sequence cut
// at the end waits in `held` for the rest.  Other sequences pass as they are.
std::string without_alternate_screen(std::string& held, const char* bytes, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        char c = bytes[i];
        if (held.empty()) {
            if (c == '\x1b') held = c;
            else out += c;
            continue;
        }
        const bool digits = held.size() >= 3;  // after ESC [ ?
        if ((held.size() == 1 && c == '[') || (held.size() == 2 && c == '?') ||
            (digits && ((c >= '0' && c <= '9') || c == ';'))) {
            held += c;
            continue;
        }
        if (digits && (c == 'h' || c == 'l')) {
            std::string kept;
            std::size_t start = 3;
            for (;;) {
                std::size_t end = held.find(';', start);
                std::string parameter = held.substr(start, end == std::string::npos ? end : end - start);
                if (!switches_alternate_screen(parameter)) kept += (kept.empty() ? "" : ";") + parameter;
                if (end == std::string::npos) break;
                start = end + 1;
            }
            if (!kept.empty()) out += "\x1b[?" + kept + c;
            held.clear();
            continue;
        }
        // Not such a sequence: as it came, this byte looked at afresh.
        out += held;
        held.clear();
        --i;
    }
    return out;
}

}  // namespace

void VtSession::take(const char* bytes, std::size_t length) {
    // Timed before the emulator works on it: the time is the pty's.
    int64_t now = vt_now_ns();
    output_.append(bytes, length);
    arrivals_.push_back({now, output_.size()});
    if (drop_alternate_screen_) {
        std::string shown = without_alternate_screen(held_sequence_, bytes, length);
        vterm_input_write(impl_->vt, shown.data(), shown.size());
        return;
    }
    vterm_input_write(impl_->vt, bytes, length);
}

int64_t VtSession::arrival_ns(std::size_t offset) const {
    auto first_after = std::upper_bound(arrivals_.begin(), arrivals_.end(), offset,
                                        [](std::size_t o, const Arrival& a) { return o < a.end; });
    return first_after == arrivals_.end() ? -1 : first_after->ns;
}

void VtSession::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(master_, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                pump(10);
                continue;
            }
            return;
        }
        done += static_cast<std::size_t>(w);
        sent_ += static_cast<std::size_t>(w);
    }
}

void VtSession::send_key(VtKey key) {
    VTermKey code = VTERM_KEY_NONE;
    switch (key) {
        case VtKey::enter: code = VTERM_KEY_ENTER; break;
        case VtKey::escape: code = VTERM_KEY_ESCAPE; break;
        case VtKey::up: code = VTERM_KEY_UP; break;
        case VtKey::down: code = VTERM_KEY_DOWN; break;
    }
    // Through send(), so that the bytes count as keys the program owes a read.
    std::string bytes;
    impl_->key_bytes = &bytes;
    vterm_keyboard_key(impl_->vt, code, VTERM_MOD_NONE);
    impl_->key_bytes = nullptr;
    send(bytes);
}

bool VtSession::wait_for_text(const std::string& text, int timeout_ms) {
    int64_t end = now_ms() + timeout_ms;
    for (;;) {
        if (screen_contains(text)) return true;
        int64_t left = end - now_ms();
        if (left <= 0) return false;
        // A poll that saw a hang-up returns at once: check the program.
        if (!pump(static_cast<int>(left)) && check_exit()) return screen_contains(text);
    }
}

bool VtSession::passes_answer(const char* bytes, std::size_t length) {
    const std::string answer(bytes, length);
    switch (answers_) {
        case VtAnswers::all: return true;
        case VtAnswers::device_attributes:
            // libvterm writes each answer whole: DA1 is CSI ? ... c.
            return answer.starts_with("\x1b[?") && answer.ends_with("c");
        case VtAnswers::none: return false;
        case VtAnswers::held: held_answers_ += answer; return false;
    }
    return false;
}

std::string VtSession::take_held_answers() {
    std::string answers;
    answers.swap(held_answers_);
    return answers;
}

bool VtSession::wait_for_output(const std::string& bytes, int timeout_ms) {
    int64_t end = now_ms() + timeout_ms;
    for (;;) {
        if (output_.find(bytes) != std::string::npos) return true;
        int64_t left = end - now_ms();
        if (left <= 0) return false;
        if (!pump(static_cast<int>(left)) && check_exit()) return output_.find(bytes) != std::string::npos;
    }
}

void VtSession::read_all_now() {
    char bytes[4096];
    for (;;) {
        ssize_t got = read(master_, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EAGAIN: nothing more; EIO: the program's side is closed
        take(bytes, static_cast<std::size_t>(got));
    }
    vterm_screen_flush_damage(impl_->screen);
}

bool VtSession::check_exit() {
    if (!reaped_) {
        int status = 0;
        if (waitpid(shell_, &status, WNOHANG) == shell_) {
            reaped_ = true;
            status_ = status;
        }
    }
    return reaped_;
}

bool VtSession::wait_idle(int timeout_ms) {
    int64_t end = now_ms() + timeout_ms;
    for (;;) {
        while (pump(0)) {
        }
        ProcessIo io;
        if (check_exit() || !process_io(pid_, &io)) return false;
        // Reads of files (terminfo, the target) only make the count larger,
        // so "read at least what was sent" holds once the keys are taken.
        bool keys_taken = idle_read_ < 0 || io.read - idle_read_ >= static_cast<long long>(sent_ - idle_sent_);
        if (io.in_endless_poll && keys_taken) {
            // Everything it wrote was written before it began to wait.  The
            // pty may still be handing it over, but a read of the master
            // finishes that hand-over before it answers "nothing more"
            // (n_tty_read flushes the pending buffer work first).
            read_all_now();
            idle_read_ = io.read;
            idle_sent_ = sent_;
            return true;
        }
        if (now_ms() >= end) return false;
        pump(2);
    }
}

bool VtSession::wait_exit(int* status, int timeout_ms) {
    int64_t end = now_ms() + timeout_ms;
    while (!check_exit()) {
        if (now_ms() >= end) return false;
        // The pty reports output and the hang-up at the end; the poll timeout
        // only bounds how late the end is seen when it wrote nothing.
        pump(10);
    }
    while (pump(0)) {
    }
    *status = status_;
    return true;
}

bool VtSession::wait_exit_unread(int* status, int timeout_ms) {
    int64_t end = now_ms() + timeout_ms;
    while (!check_exit()) {
        if (now_ms() >= end) return false;
        // The shell reports the end on its pipe; until then nothing tells.
        pollfd report = {report_, POLLIN, 0};
        poll(&report, report_ >= 0 ? 1 : 0, 10);
    }
    *status = status_;
    return true;
}

bool VtSession::wait_modes_given_back(int timeout_ms) {
    int64_t end = now_ms() + timeout_ms;
    for (;;) {
        if (vt_same_modes(modes(), initial_) || check_exit()) return true;
        if (now_ms() >= end) return false;
        // No event tells of a change of modes: look again after a poll of nothing.
        poll(nullptr, 0, 1);
    }
}

void VtSession::pause_output(bool paused) {
    // The program's side of the pty: its output stops there.
    int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    tcflow(slave, paused ? TCOOFF : TCOON);
    close(slave);
}

bool VtSession::wait_stopped(int timeout_ms) {
    // The program is the shell's child, not ours: its state is in /proc.
    int64_t end = now_ms() + timeout_ms;
    for (;;) {
        char stat[512];
        if (!read_proc(pid_, "stat", stat, sizeof stat)) return false;
        const char* paren = std::strrchr(stat, ')');
        if (paren != nullptr && paren[1] == ' ' && paren[2] == 'T') break;
        if (now_ms() >= end) return false;
        pump(10);
    }
    while (pump(0)) {
    }
    return true;
}

// Whether the process is held in a write to the terminal: blocked in
// write(2), or (on a non-blocking tty) polling for room to write.
bool output_held(pid_t pid) {
    BlockedIn call = blocked_in(pid);
    if (call.in_write()) return true;
    if (!call.in_poll()) return false;
    unsigned long long fds = call.args[0];
    pollfd first{};
    std::string path = "/proc/" + std::to_string(pid) + "/mem";
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool got = pread(fd, &first, sizeof first, static_cast<off_t>(fds)) == static_cast<ssize_t>(sizeof first);
    close(fd);
    return got && (first.events & POLLOUT) != 0;
}

bool VtSession::wait_output_stalled(int timeout_ms) {
    return wait_writing(LLONG_MAX, timeout_ms) == VtWriting::stalled;
}

VtWriting VtSession::wait_writing(long long written, int timeout_ms) {
    int64_t end = now_ms() + timeout_ms;
    for (;;) {
        if (output_held(pid_)) return VtWriting::stalled;
        long long now = program_written();
        if (now > written) return VtWriting::wrote_past;
        if (now < 0 || now_ms() >= end || check_exit()) return VtWriting::neither;
        // Nothing to read here on purpose, and no event tells of the
        // program's state: look again after a poll of nothing.
        poll(nullptr, 0, 1);
    }
}

bool VtSession::usage(VtUsage* usage) const {
    char text[4096];
    if (!read_proc(pid_, "stat", text, sizeof text)) return false;
    // utime and stime are fields 14 and 15.  Field 2, the command name, may
    // hold blanks: count from the blank after its last ')', the one before
    // field 3.
    const char* field = std::strrchr(text, ')');
    if (field != nullptr) ++field;
    for (int number = 3; number < 14 && field != nullptr; ++number) field = std::strchr(field + 1, ' ');
    if (field == nullptr) return false;
    char* rest = nullptr;
    long utime = std::strtol(field, &rest, 10);
    long stime = std::strtol(rest, nullptr, 10);
    if (!read_proc(pid_, "status", text, sizeof text)) return false;
    VtUsage now;
    now.cpu_ms = ticks_ms(utime + stime);
    // A process that has ended keeps its status without the memory lines.
    bool has_memory = false;
    const char* line = text;
    while (line != nullptr) {
        long value = 0;
        if (std::sscanf(line, "VmHWM: %ld", &value) == 1) now.peak_kb = value, has_memory = true;
        if (std::sscanf(line, "RssAnon: %ld", &value) == 1) now.anon_kb = value;
        if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &value) == 1) now.switches += value;
        if (std::sscanf(line, "nonvoluntary_ctxt_switches: %ld", &value) == 1) now.switches += value;
        line = std::strchr(line, '\n');
        if (line != nullptr) ++line;
    }
    *usage = now;
    return has_memory;
}

bool VtSession::ended(VtEnd* end) {
    if (!reaped_) return false;
    if (report_ >= 0) {
        // The shell has gone, and with it the pipe's only writer: this read
        // finds the report or the pipe's end at once.
        VtEnd heard;
        end_read_ = read_full(report_, &heard, sizeof heard);
        close(report_);
        report_ = -1;
        if (end_read_) end_ = heard;
    }
    if (end_read_) *end = end_;
    return end_read_;
}

long long VtSession::program_written() const {
    ProcessIo io;
    return read_io_counts(pid_, &io) ? io.written : -1;
}

VtCell VtSession::cell(int row, int column) const {
    VTermScreenCell raw{};
    VTermPos pos{row, column};
    vterm_screen_get_cell(impl_->screen, pos, &raw);
    VtCell cell;
    cell.character = raw.chars[0] == 0 ? U' ' : raw.chars[0];
    cell.cp437 = cell.character == U' ' ? 0x20 : cp437_from_unicode(cell.character);
    set_colour(raw.fg, true, &cell.foreground, &cell.foreground_rgb);
    set_colour(raw.bg, false, &cell.background, &cell.background_rgb);
    cell.bold = raw.attrs.bold;
    cell.underline = raw.attrs.underline != 0;
    cell.blink = raw.attrs.blink;
    cell.reverse = raw.attrs.reverse;
    cell.italic = raw.attrs.italic;
    cell.strike = raw.attrs.strike;
    return cell;
}

VtCell VtSession::pen() const {
    VTermState* state = vterm_obtain_state(impl_->vt);
    auto attribute = [state](VTermAttr which) {
        VTermValue v{};
        vterm_state_get_penattr(state, which, &v);
        return v;
    };
    VtCell pen;
    pen.bold = attribute(VTERM_ATTR_BOLD).boolean != 0;
    pen.underline = attribute(VTERM_ATTR_UNDERLINE).number != 0;
    pen.italic = attribute(VTERM_ATTR_ITALIC).boolean != 0;
    pen.blink = attribute(VTERM_ATTR_BLINK).boolean != 0;
    pen.reverse = attribute(VTERM_ATTR_REVERSE).boolean != 0;
    pen.strike = attribute(VTERM_ATTR_STRIKE).boolean != 0;
    set_colour(attribute(VTERM_ATTR_FOREGROUND).color, true, &pen.foreground, &pen.foreground_rgb);
    set_colour(attribute(VTERM_ATTR_BACKGROUND).color, false, &pen.background, &pen.background_rgb);
    return pen;
}

std::string VtSession::row_text(int row) const {
    int rows = 0, columns = 0;
    vterm_get_size(impl_->vt, &rows, &columns);
    return row_text(row, 0, columns - 1);
}

std::string VtSession::row_text(int row, int first_column, int last_column) const {
    std::string text;
    for (int c = first_column; c <= last_column; ++c) append_utf8(text, cell(row, c).character);
    return text;
}

bool VtSession::screen_contains(const std::string& text) const {
    int rows = 0, columns = 0;
    vterm_get_size(impl_->vt, &rows, &columns);
    for (int r = 0; r < rows; ++r)
        if (row_text(r).find(text) != std::string::npos) return true;
    return false;
}

int VtSession::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
    return pos.row;
}

int VtSession::cursor_column() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
    return pos.col;
}

termios VtSession::modes() const {
    termios now{};
    tcgetattr(master_, &now);
    return now;
}

void VtSession::resize(int rows, int columns) {
    vterm_set_size(impl_->vt, rows, columns);
    resize_quietly(rows, columns);
}

void VtSession::resize_quietly(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

bool vt_same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
