// The command line of the settings as text.  It is looked at only when the
// first argument is one of its options, so every command line that meant
// something before (the screens, /H, --help, --version, a first argument
// that the screens ignore) means what it meant.
//
// Everything the command line asks is checked before QVANE.COM is read:
// the options, each setting's name and value, the whole document.  A
// refusal is one line per problem on standard error and exit code 100, and
// nothing is written.  Then the file is read (codes 1 to 3 as always) and a
// change is saved the way the screens save.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/settings/settings.h"
#include "platform/host_text.h"
#include "platform/process.h"

namespace {

// A document is a page of text; more than this is not one (and an endless
// pipe must not hold the program).
constexpr std::size_t DOCUMENT_LIMIT = 1 << 20;
constexpr const char* STANDARD_INPUT = "(standard input)";

struct Request {
    const char* file = nullptr;
    bool show = false;
    bool json = false;
    bool defaults = false;
    const char* get = nullptr;
    std::vector<const char*> sets;
    const char* apply = nullptr;
    const char* slash_option = nullptr;  // /H... after --file
    std::vector<std::string> errors;
};

// One line each on standard error.  They may carry what the user typed (a
// name, a value, a file name), whose controls process_tell shows as escapes
// on a terminal.
[[noreturn]] void refuse(const std::vector<std::string>& problems) {
    for (const std::string& p : problems) process_tell(p.c_str());
    process_exit(CFG_INVALID_OPTION);
}

// The option arg names, "--word" or "--word=..." (for a word that takes no
// value too, so that "--show=x" is refused rather than taken for the
// screens'); null when it names none.
const CfgTextOption* text_option(const char* arg) {
    for (const CfgTextOption& option : cfg_text_options) {
        const std::size_t n = std::strlen(option.word);
        if (std::strncmp(arg, option.word, n) == 0 && (arg[n] == 0 || arg[n] == '=')) return &option;
    }
    return nullptr;
}

// The value of "--word VALUE" or "--word=VALUE"; moves i past what it takes.
const char* option_value(const CfgTextOption& option, int argc, char** argv, int* i, Request* r) {
    const char* equals = std::strchr(argv[*i], '=');
    if (equals != nullptr) return equals + 1;
    if (*i + 1 >= argc) {
        r->errors.push_back(std::string(option.word) + " needs a value");
        return "";
    }
    return argv[++*i];
}

void once(const char** slot, const char* value, const char* name, Request* r) {
    if (*slot != nullptr) r->errors.push_back(std::string(name) + " is given twice");
    *slot = value;
}

Request parse(int argc, char** argv) {
    Request r;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const CfgTextOption* option = text_option(arg);
        if (option != nullptr && !option->takes_value && std::strchr(arg, '=') != nullptr) option = nullptr;
        if (option == nullptr) {
            if (arg[0] == '/' && !r.show && !r.json && !r.defaults && !r.get && r.sets.empty() && !r.apply) {
                // /H on the file named before it; what follows is ignored, as
                // /H always ignored the arguments after it.
                r.slash_option = arg;
                break;
            }
            r.errors.push_back(std::string("unknown option ") + arg + " (qvconfig --help lists the options)");
            continue;
        }
        const char* value = option->takes_value ? option_value(*option, argc, argv, &i, &r) : nullptr;
        switch (option->id) {
            case CfgTextOptionId::TARGET: once(&r.file, value, option->word, &r); break;
            case CfgTextOptionId::SHOW: r.show = true; break;
            case CfgTextOptionId::JSON: r.json = true; break;
            case CfgTextOptionId::DEFAULTS: r.defaults = true; break;
            case CfgTextOptionId::GET: once(&r.get, value, option->word, &r); break;
            case CfgTextOptionId::SET: r.sets.push_back(value); break;
            case CfgTextOptionId::APPLY: once(&r.apply, value, option->word, &r); break;
        }
    }
    // --json alone is --show --json.
    if (r.json && r.get == nullptr && r.sets.empty() && r.apply == nullptr) r.show = true;
    const int modes = (r.show ? 1 : 0) + (r.get ? 1 : 0) + (r.sets.empty() ? 0 : 1) + (r.apply ? 1 : 0);
    if (modes > 1) r.errors.push_back("--show, --get, --set and --apply go one at a time");
    if (r.defaults && r.file) r.errors.push_back("--defaults reads no file: leave out --file");
    if (r.defaults && (!r.sets.empty() || r.apply)) r.errors.push_back("--defaults goes with --show, --get or --json");
    if (r.defaults && modes == 0) r.errors.push_back("--defaults goes with --show, --get or --json");
    if (r.json && (!r.sets.empty() || r.apply)) r.errors.push_back("--json goes with --show or --get");
    return r;
}

// The record to show: the built-in defaults, or the file's.
ConfigRecord record_to_show(const Request& r) {
    if (r.defaults) return cfg_default_record;
    uint16_t result = cfg_load_record();
    if (result != CFG_OK) cfg_end_with(result);
    return cfg_record;
}

std::size_t setting_named(const char* name, std::vector<std::string>* errors) {
    std::size_t index = 0;
    if (!cfg_setting_find(name, &index)) {
        errors->push_back(std::string("no setting is named ") + name + " (qvconfig --show lists them)");
        return CFG_SETTING_COUNT;
    }
    return index;
}

[[noreturn]] void get(const Request& r) {
    std::vector<std::string> errors;
    std::size_t index = setting_named(r.get, &errors);
    if (!errors.empty()) refuse(errors);
    ConfigRecord record = record_to_show(r);
    if (r.json) {
        cfg_write_out(cfg_value_json(index, record));
    } else {
        // The path may hold controls (/H stores them): a terminal is shown
        // them as escapes, a pipe gets them as they are.
        CfgShownValue v = cfg_setting_value(index, record);
        const std::string text = v.path ? HostLocale::user().from_cp437(v.text.data(), v.text.size()) : v.text;
        process_show(ProcessStream::STDOUT, text.c_str());
        cfg_write_out("\n");
    }
    process_exit(0);
}

[[noreturn]] void show(const Request& r) {
    ConfigRecord record = record_to_show(r);
    cfg_write_out(r.json ? cfg_document_json(record)
                     : cfg_document_write(record));
    process_exit(0);
}

// Reads the named settings' file, changes them and saves as the screens do.
[[noreturn]] void save(const CfgPatch& patch) {
    uint16_t result = cfg_patch_save(patch);
    if (result != CFG_OK) cfg_end_with(result);
    process_exit(0);
}

[[noreturn]] void set(const Request& r) {
    CfgPatch patch;
    std::vector<std::string> errors;
    bool given[CFG_SETTING_COUNT] = {};
    for (const char* assignment : r.sets) {
        const char* equals = std::strchr(assignment, '=');
        if (equals == nullptr) {
            errors.push_back(std::string("--set ") + assignment + ": write NAME=VALUE");
            continue;
        }
        std::string name(assignment, equals);
        std::size_t index = setting_named(name.c_str(), &errors);
        if (index == CFG_SETTING_COUNT) continue;
        if (given[index]) {
            errors.push_back(name + " is given twice");
            continue;
        }
        given[index] = true;
        std::string reason;
        const CfgSetting s = cfg_setting(index);
        if (s.item != nullptr && s.item->kind == CfgItemKind::PATH) {
            std::string path;
            reason = cfg_path_from_host(equals + 1, &path);
            if (reason.empty()) reason = cfg_patch_text(&patch, index, path);
        } else {
            reason = cfg_patch_text(&patch, index, equals + 1);
        }
        if (!reason.empty()) errors.push_back(reason);
    }
    if (!errors.empty()) refuse(errors);
    save(patch);
}

bool read_all(const char* name, std::string* text, std::string* problem) {
    bool from_stdin = std::strcmp(name, "-") == 0;
    std::FILE* f = from_stdin ? stdin : std::fopen(name, "rb");
    if (f == nullptr) {
        *problem = std::string(name) + ": cannot open: " + std::strerror(errno);
        return false;
    }
    char buffer[8192];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text->append(buffer, got);
        if (text->size() > DOCUMENT_LIMIT) {
            *problem = std::string(from_stdin ? STANDARD_INPUT : name) + ": longer than a settings document can be (1 MiB)";
            break;
        }
    }
    if (problem->empty() && std::ferror(f)) *problem = std::string(name) + ": cannot read: " + std::strerror(errno);
    if (!from_stdin) std::fclose(f);
    return problem->empty();
}

[[noreturn]] void apply(const Request& r) {
    std::string text, problem;
    if (!read_all(r.apply, &text, &problem)) refuse({problem});
    const char* source = std::strcmp(r.apply, "-") == 0 ? STANDARD_INPUT : r.apply;
    CfgPatch patch;
    std::vector<CfgDocumentError> errors = cfg_document_read(text, source, &patch);
    if (!errors.empty()) {
        std::vector<std::string> lines;
        for (const CfgDocumentError& e : errors) {
            // Appended piece by piece: GCC 12 at -O3 takes ":" + string for
            // an overlapping copy (-Wrestrict) where there is none.
            std::string line = source;
            if (e.line != 0) {
                line += ':';
                line += std::to_string(e.line);
                line += ':';
                line += std::to_string(e.column);
            }
            line += ": ";
            line += e.reason;
            lines.push_back(line);
        }
        refuse(lines);
    }
    save(patch);
}

}  // namespace

const CfgTextOption cfg_text_options[7] = {
    {CfgTextOptionId::TARGET, "--file", true},
    {CfgTextOptionId::SHOW, "--show", false},
    {CfgTextOptionId::JSON, "--json", false},
    {CfgTextOptionId::DEFAULTS, "--defaults", false},
    {CfgTextOptionId::GET, "--get", true},
    {CfgTextOptionId::SET, "--set", true},
    {CfgTextOptionId::APPLY, "--apply", true},
};

void cfg_settings_command_line(int argc, char** argv) {
    if (argc < 2 || text_option(argv[1]) == nullptr) return;
    Request r = parse(argc, argv);
    if (!r.errors.empty()) refuse(r.errors);
    if (r.file != nullptr) cfg_set_target_file(r.file);
    if (r.get != nullptr) get(r);
    if (r.show) show(r);
    if (!r.sets.empty()) set(r);
    if (r.apply != nullptr) apply(r);
    if (r.slash_option != nullptr) cfg_option_mode(r.slash_option);
    cfg_interactive();
}
