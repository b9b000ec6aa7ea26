// Runs the built program as a batch file would: in a chosen folder, with no
// terminal, standard input from /dev/null, output captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

struct RunResult {
    int exit_code = -1;  // -1 when it did not exit normally
    int signal = 0;
    std::string out;
    std::string err;
};

// env entries are "NAME=value" added to the test's own environment, less the
// names that change the program's behaviour (tests/support/child_environment.h):
// without LC_ALL or LANG among them it runs in the C locale.  With input, standard input is a pipe that gives it and ends.
RunResult run_program(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd, const std::vector<std::string>& env = {},
                      const std::string* input = nullptr);

}  // namespace qvtest
