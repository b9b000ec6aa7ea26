// Names of parameterised test cases, taken from the case's own words, so
// that a failure names the case a person wrote ("colour 80, wait off"
// becomes colour_80_wait_off) and the same case has the same name in every
// build: ctest's names, --gtest_filter and a failure report all agree.
//
// Every case type also gets a PrintTo that writes the same words.  GoogleTest
// prints the parameter beside the name (in --gtest_list_tests, which ctest
// reads, and in "where GetParam() = ..."), and without a PrintTo it prints
// the struct's bytes, pointers included, which change from build to build.
// A case type with a `what` prints it; one without writes what its fields
// mean ("row 1, column 81") and is named by that text.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <ostream>
#include <string>

// A case's words as a test name: each run of anything but letters and
// digits becomes one underscore, and none is left at either end.  An empty
// or duplicate name is refused by GoogleTest when the tests are registered,
// with the name and the INSTANTIATE_TEST_SUITE_P's file and line.
inline std::string param_name(const std::string& text) {
    std::string name;
    bool gap = false;
    for (char ch : text) {
        if (std::isalnum(static_cast<unsigned char>(ch)) && (ch & 0x80) == 0) {
            if (gap && !name.empty()) name += '_';
            name += ch;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

namespace param_name_detail {
// Declared so that the call below finds a case's own PrintTo by
// argument-dependent lookup alone, not GoogleTest's fallback.
void PrintTo();

template <typename Case>
concept has_print_to = requires(const Case& c, std::ostream* out) { PrintTo(c, out); };

template <typename Case>
concept has_what = requires(const Case& c) { std::string(c.what); };
}  // namespace param_name_detail

// For INSTANTIATE_TEST_SUITE_P: names each case by its `what`, or, for a
// case without one, by what its PrintTo writes.
struct NameByWhat {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        if constexpr (param_name_detail::has_what<Case>) {
            return param_name(info.param.what);
        } else {
            static_assert(param_name_detail::has_print_to<Case>,
                          "a case without a `what` is named by its PrintTo: write one beside the case");
            return param_name(::testing::PrintToString(info.param));
        }
    }
};

// For a case that is a signal number: its name without SIG ("HUP",
// "RTMIN_2"), the same on every machine, where the number is not.
struct NameBySignal {
    std::string operator()(const ::testing::TestParamInfo<int>& info) const {
        const int signal = info.param;
        if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "RTMIN_" + std::to_string(signal - SIGRTMIN);
        const char* name = sigabbrev_np(signal);
        return name != nullptr ? std::string(name) : "signal_" + std::to_string(signal);
    }
};
