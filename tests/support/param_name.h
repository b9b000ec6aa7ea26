// Names of parameterised test cases, taken from the case's own words, so
// that a failure names the case a person wrote ("colour 80, wait off"
// becomes colour_80__wait_off).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

inline std::string param_name(std::string text) {
    for (char& ch : text) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return text;
}

// For INSTANTIATE_TEST_SUITE_P: names each case by its `what`.
struct NameByWhat {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return param_name(info.param.what);
    }
};
