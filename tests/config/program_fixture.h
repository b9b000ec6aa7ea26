// The built program run in a scratch folder that may hold QVANE.COM, for the
// tests of its command line.  The including target defines QVCONFIG_BINARY.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/record.h"
#include "tests/config/run_program.h"
#include "tests/config/test_files.h"

namespace qvtest {

// For runs whose arguments are UTF-8: without it the program runs in the C
// locale, whatever the developer's shell names.
inline const std::vector<std::string> UTF8 = {"LC_ALL=C.UTF-8"};

// The folder starts empty: a test that needs QVANE.COM writes it.
class ProgramRun : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path target = dir.file("QVANE.COM");
    Bytes original = target_image(cfg_default_record);

    RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        return run_program(QVCONFIG_BINARY, args, dir.path(), env);
    }
};

// The file as it must be after storing these path bytes: zeros fill the rest
// of the path area, its last byte included.
inline Bytes with_path(const std::string& stored) {
    ConfigRecord r = cfg_default_record;
    std::memset(r.support_path, 0, sizeof r.support_path);
    std::memcpy(r.support_path, stored.data(), std::min(stored.size(), CFG_PATH_MAX));
    return target_image(r);
}

}  // namespace qvtest
