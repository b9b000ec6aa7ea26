/*
 * Runs a program in a forked child with its standard streams redirected, and hands back what it
 * wrote and how it ended. The parent first writes the whole input and closes that pipe, then drain
 * gathers both outputs until they end, and only then is the child waited for. Reading before
 * waiting matters: a child blocked on a full output pipe would never exit.
 */
#include "tests/config/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/child_environment.h"

namespace qvtest {

namespace {

void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open = 2;
    char buf[4096];
    while (open > 0) {
        // The 10 seconds start anew at each poll, so they limit silence and not the whole run.
        if (::poll(fds, 2, 10000) <= 0) break;  // a program that hangs fails the test, not the suite
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the
            // read that follows returns the 0 that ends this stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                // poll skips a negative descriptor, so the other stream can go on alone.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? out : err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
}

}  // namespace

RunResult run_program(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd, const std::vector<std::string>& env,
                      const std::string* input) {
    int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1};
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    if (input != nullptr && ::pipe(in_pipe) != 0) throw std::runtime_error("pipe");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::setsid();  // no controlling terminal, as under a batch job
        ::signal(SIGPIPE, SIG_DFL);  // an ignored signal would stay ignored across exec
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(input != nullptr ? in_pipe[0] : null, 0);
        // While the child held this write end itself, its standard input would never come to an
        // end.
        if (input != nullptr) ::close(in_pipe[1]);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        // Clearing comes before the caller's entries, so env can set one of these names again.
        for (const char* name : child_environment_cleared) ::unsetenv(name);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (input != nullptr) {
        // Test inputs are a page of text, well within what a pipe holds; a
        // program that ends without reading them must not end the test.
        ::signal(SIGPIPE, SIG_IGN);
        ::close(in_pipe[0]);
        std::size_t done = 0;
        while (done < input->size()) {
            ssize_t n = ::write(in_pipe[1], input->data() + done, input->size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(in_pipe[1]);
    }
    RunResult result;
    drain(out_pipe[0], err_pipe[0], result.out, result.err);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // For a child killed by a signal, exit_code keeps its -1 and signal tells which.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace qvtest
