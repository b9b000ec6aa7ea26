/*
 * Finds the locales tests ask for, building those the system lacks with localedef, and opens them
 * in this process. test_locale settles each name once and keeps the outcome, failures included;
 * the other functions work from that record. A locale built here is found only while LOCPATH names
 * the scratch folder, so LocpathFor surrounds each attempt to open one.
 */
#include "tests/support/test_locale.h"

#include <locale.h>
#include <stdlib.h>

#include <filesystem>
#include <map>

namespace qvtest {

namespace {

// The answer depends on LOCPATH at the time of the call, which is why test_locale asks again after
// setting it.
bool opens(const std::string& name) {
    locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return false;
    freelocale(locale);
    return true;
}

// The folder the locales are made in, removed when the tests end.
struct Scratch {
    // Empty until the folder exists, so the destructor has nothing to remove if none was made.
    std::string dir;
    ~Scratch() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    bool make() {
        if (!dir.empty()) return true;
        // mkdtemp replaces the X's in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "qvconfig-locales-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return false;
        dir = pattern;
        return true;
    }
};

}  // namespace

std::vector<std::string> TestLocale::environment() const {
    std::vector<std::string> env = {"LC_ALL=" + name};
    if (!locpath.empty()) env.push_back("LOCPATH=" + locpath);
    return env;
}

// Results are kept by name alone: a later call with another charmap gets the first result.
// References stay valid as the map grows, since std::map does not move its elements.
const TestLocale& test_locale(const std::string& name, const std::string& charmap) {
    static std::map<std::string, TestLocale> made;
    static Scratch scratch;
    auto known = made.find(name);
    if (known != made.end()) return known->second;

    TestLocale locale;
    locale.name = name;
    if (!opens(name)) {
        if (!scratch.make()) {
            locale.missing = "no scratch folder for making the locale " + name;
        } else {
            // -c: Shift-JIS is not ASCII-compatible, which localedef only
            // warns about; whether the result opens is what counts.
            std::string command = "localedef -c -i POSIX -f '" + charmap + "' '" + scratch.dir + "/" + name +
                                  "' >/dev/null 2>&1";
            int status = std::system(command.c_str());
            (void)status;
            // Must be set before LocpathFor is constructed, which does nothing when locpath is
            // empty.
            locale.locpath = scratch.dir;
            LocpathFor here(locale);
            if (!opens(name))
                locale.missing = "this machine has no locale " + name + " and localedef cannot make it from the "
                                 "character map " + charmap + " (Debian: the package locales has the maps)";
        }
    }
    return made.emplace(name, locale).first->second;
}

const TestLocale& c_locale() {
    static const TestLocale locale{"C", "", ""};
    return locale;
}
const TestLocale& utf8_locale() {
    static const TestLocale locale{"C.UTF-8", "", ""};
    return locale;
}
const TestLocale& big5_locale() { return test_locale("zh_TW.BIG5", "BIG5"); }
const TestLocale& gbk_locale() { return test_locale("zh_CN.GBK", "GBK"); }
const TestLocale& sjis_locale() { return test_locale("ja_JP.SJIS", "SHIFT_JIS"); }
const TestLocale& latin1_locale() { return test_locale("en_US.ISO-8859-1", "ISO-8859-1"); }

std::unique_ptr<HostLocale> open_test_locale(const TestLocale& locale) {
    if (!locale.missing.empty()) return nullptr;
    // LOCPATH is put back on return, so it covers only the opening.
    LocpathFor path(locale);
    auto opened = std::make_unique<HostLocale>(locale.name.c_str());
    if (!opened->found()) return nullptr;
    return opened;
}

LocpathFor::LocpathFor(const TestLocale& locale) {
    if (locale.locpath.empty()) return;
    const char* previous = getenv("LOCPATH");
    had_ = previous != nullptr;
    // Copied because setenv may invalidate the pointer from getenv.
    if (had_) previous_ = previous;
    setenv("LOCPATH", locale.locpath.c_str(), 1);
    set_ = true;
}

LocpathFor::~LocpathFor() {
    if (!set_) return;
    // A variable that was set but empty is restored as empty, not removed.
    if (had_) setenv("LOCPATH", previous_.c_str(), 1);
    else unsetenv("LOCPATH");
}

}  // namespace qvtest
