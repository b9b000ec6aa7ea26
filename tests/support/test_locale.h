// Locales outside UTF-8 that tests need and a machine may lack (zh_TW.BIG5,
// zh_CN.GBK, ja_JP.SJIS, a Latin-1 one).  Where the system has none by that
// name, localedef makes it once per test process from the character map
// into a scratch folder, found there through LOCPATH: no root is needed.
// The locale's character handling is the character map's alone (the C
// library converts through it), so the neutral POSIX definitions are built
// on it, which is quick.  Without the character maps (Debian: the package
// locales) the locale cannot be had, and `missing` says so.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host_text.h"

namespace qvtest {

struct TestLocale {
    std::string name;     // for LC_ALL and newlocale: "zh_TW.BIG5"
    std::string locpath;  // the folder for LOCPATH; empty when the system has it
    std::string missing;  // why it cannot be had; empty when it can

    // "LC_ALL=<name>", and "LOCPATH=<folder>" where it was made here: for a
    // program the test starts.
    std::vector<std::string> environment() const;
};

// charmap: the character map it is made from ("BIG5", "SHIFT_JIS").
const TestLocale& test_locale(const std::string& name, const std::string& charmap);

// The locales the tests use, by name.  The first two every system has.
const TestLocale& c_locale();
const TestLocale& utf8_locale();  // C.UTF-8
const TestLocale& big5_locale();
const TestLocale& gbk_locale();
const TestLocale& sjis_locale();
const TestLocale& latin1_locale();

// The locale opened in this process; nullptr when it cannot be had.
std::unique_ptr<HostLocale> open_test_locale(const TestLocale& locale);

// A parameterised test whose case names its locale (`locale`, a function
// giving the TestLocale): the locale is opened for each case, or the case
// is skipped with the reason it cannot be had.
template <typename Case>
class InLocale : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const TestLocale& l = this->GetParam().locale();
        if (!l.missing.empty()) GTEST_SKIP() << l.missing;
        locale_ = open_test_locale(l);
        ASSERT_NE(locale_, nullptr) << l.name;
    }
    std::unique_ptr<HostLocale> locale_;
};

// LOCPATH set for the locale while the object lives (for a test that opens
// the locale in its own process), and put back after.
class LocpathFor {
public:
    explicit LocpathFor(const TestLocale& locale);
    ~LocpathFor();
    LocpathFor(const LocpathFor&) = delete;
    LocpathFor& operator=(const LocpathFor&) = delete;

private:
    bool set_ = false;
    bool had_ = false;
    std::string previous_;
};

}  // namespace qvtest
