// The settings document: TOML for people and version control, JSON for
// tools, both written and read by toml++, the one translation unit of the
// program that includes it (header-only: the program links no library of
// it).  Each setting is one line, after a comment saying what it does and
// what it takes; a value the screens never write is shown as its number
// with a comment saying so, and reading it back refuses that line.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_YAML 0
#include <toml++/toml.h>

#include <algorithm>
#include <sstream>

#include "config/settings/settings.h"
#include "platform/cp437.h"
#include "platform/cp437_host.h"

namespace {

constexpr const char* FORMAT_KEY = "format";
constexpr const char* NEVER_WRITTEN = "  # a value the screens never write";

// Strings stay on one line; outside a UTF-8 locale every character beyond
// ASCII is written as \uXXXX, since a TOML document is UTF-8 whatever the
// locale and must stay readable in it.  The path is written in single
// quotes where it can be, so that its backslashes stay single; a path with
// a control character in it (line breaks included, which toml++ would put
// in single quotes as they are) is written in double quotes with escapes.
toml::format_flags value_flags(const CfgShownValue& value) {
    toml::format_flags flags = toml::format_flags::none;
    bool controls = false;
    for (char c : value.text) controls = controls || static_cast<uint8_t>(c) < 0x20 || c == 0x7F;
    if (value.path && !controls) flags |= toml::format_flags::allow_literal_strings;
    if (host_locale_is_utf8()) flags |= toml::format_flags::allow_unicode_strings;
    return flags;
}

// The path's code page 437 bytes as UTF-8: bytes below 80h as the ASCII
// they are (the way /H takes them in), the rest as the glyph they show.
std::string path_utf8(const std::string& cp437) {
    std::string out;
    char buffer[4];
    for (char c : cp437) {
        auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80) out += c;
        else out.append(buffer, cp437_to_utf8(byte, buffer));
    }
    return out;
}

void insert_value(toml::table& table, std::string_view key, std::size_t index, const ConfigRecord& record) {
    CfgShownValue v = cfg_setting_value(index, record);
    if (v.number) table.insert(key, static_cast<int64_t>(std::stoll(v.text)));
    else if (v.path) table.insert(key, path_utf8(v.text));
    else table.insert(key, v.text);
}

std::string key_of(const CfgSetting& s) { return s.item != nullptr ? s.item->name : cfg_attribute_roles[s.role].name; }

void write_comment(std::ostringstream& out, const std::string& text) { out << "# " << text << '\n'; }

}  // namespace

std::string cfg_document_write(const ConfigRecord& record) {
    std::ostringstream out;
    // Nothing here names the file, so that two files' documents differ only
    // where their settings do.
    out << "# Settings of the Quorvane file manager, as qvconfig --show writes them.\n"
        << "# qvconfig --apply takes them back; settings left out keep the file's values.\n"
        << FORMAT_KEY << " = " << CFG_DOCUMENT_FORMAT << '\n';
    for (std::size_t i = 0; i < CFG_SETTING_COUNT; ++i) {
        CfgSetting s = cfg_setting(i);
        if (s.item == nullptr && s.role == 0) {
            const CfgAttributeSet& set = cfg_attribute_sets[s.set];
            out << "\n# The colours " << set.description
                << ": \"FOREGROUND ON BACKGROUND\", BLINKING before them for blinking text.\n"
                << "# Colours: BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHT GREY (the eight\n"
                << "# backgrounds), DARK GREY, LIGHT BLUE, LIGHT GREEN, LIGHT CYAN, LIGHT RED,\n"
                << "# LIGHT MAGENTA, YELLOW, WHITE.\n"
                << '[' << set.name << "]\n";
        } else if (i == 0) {
            out << '\n';
        }
        write_comment(out, cfg_setting_description(i));
        const CfgShownValue value = cfg_setting_value(i, record);
        toml::table line;
        insert_value(line, key_of(s), i, record);
        out << toml::toml_formatter{line, value_flags(value)};
        if (!value.screens_write) out << NEVER_WRITTEN;
        out << '\n';
    }
    return out.str();
}

std::string cfg_document_json(const ConfigRecord& record) {
    toml::table document;
    document.insert(FORMAT_KEY, CFG_DOCUMENT_FORMAT);
    for (std::size_t i = 0; i < CFG_SETTING_COUNT; ++i) {
        CfgSetting s = cfg_setting(i);
        toml::table* into = &document;
        if (s.item == nullptr) {
            const char* set = cfg_attribute_sets[s.set].name;
            if (!document.contains(set)) document.insert(set, toml::table{});
            into = document.get_as<toml::table>(set);
        }
        insert_value(*into, key_of(s), i, record);
    }
    std::ostringstream out;
    out << toml::json_formatter{document} << '\n';
    return out.str();
}

std::string cfg_value_json(std::size_t index, const ConfigRecord& record) {
    toml::table t;
    insert_value(t, "value", index, record);
    std::ostringstream out;
    out << toml::json_formatter{*t.get("value")} << '\n';
    return out.str();
}

namespace {

struct Reader {
    CfgPatch* patch;
    std::vector<CfgDocumentError> errors;

    void error(const toml::source_region& at, std::string reason) {
        errors.push_back({at.begin.line, at.begin.column, std::move(reason)});
    }

    void setting(const toml::key& key, const toml::node& node, const std::string& name) {
        std::size_t index = 0;
        if (!cfg_setting_find(name, &index)) {
            error(key.source(), "no setting is named " + name);
            return;
        }
        std::string reason;
        if (const auto* text = node.as_string()) {
            std::string value = text->get();
            if (cfg_setting(index).item != nullptr && cfg_setting(index).item->kind == CfgItemKind::PATH) {
                std::string path;
                reason = cfg_path_from_utf8(value, &path);
                if (reason.empty()) reason = cfg_patch_text(patch, index, path);
            } else if (cfg_setting(index).item != nullptr && cfg_setting(index).item->kind == CfgItemKind::NUMBER) {
                reason = name + " is a number, written without quotes";
            } else {
                reason = cfg_patch_text(patch, index, value);
            }
        } else if (const auto* number = node.as_integer()) {
            reason = cfg_patch_number(patch, index, number->get());
        } else {
            reason = name + " takes " +
                     (cfg_setting(index).item != nullptr && cfg_setting(index).item->kind == CfgItemKind::NUMBER
                          ? "a whole number"
                          : "a text in quotes");
        }
        if (!reason.empty()) error(node.source(), reason);
    }

    void set_table(const toml::key& key, const toml::table& table) {
        for (auto&& [role, node] : table) {
            const std::string name = std::string(key.str()) + "." + std::string(role.str());
            if (node.is_table()) error(role.source(), "no setting is named " + name);
            else setting(role, node, name);
        }
    }

    bool format(const toml::table& document) {
        const toml::node* node = document.get(FORMAT_KEY);
        if (node == nullptr) return true;  // a document written by hand may leave it out
        const auto* number = node->as_integer();
        if (number == nullptr || number->get() < 1) {
            error(node->source(), "format is a whole number: 1");
            return false;
        }
        if (number->get() != CFG_DOCUMENT_FORMAT) {
            error(node->source(), "format " + std::to_string(number->get()) +
                                      " is newer than this qvconfig reads (format 1); nothing was read");
            return false;
        }
        return true;
    }
};

}  // namespace

std::vector<CfgDocumentError> cfg_document_read(std::string_view text, const char* source, CfgPatch* patch) {
    Reader reader{patch, {}};
    toml::parse_result parsed = toml::parse(text, std::string_view(source));
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        // TOML's word for a key given twice; say it in the document's terms.
        std::string reason(e.description());
        const std::string twice = "cannot redefine existing ";
        std::size_t at = reason.find(twice), quote = reason.find('\'', at);
        if (at != std::string::npos && quote != std::string::npos && reason.back() == '\'')
            reason = reason.substr(quote + 1, reason.size() - quote - 2) + " is given twice";
        reader.error(e.source(), reason);
        return reader.errors;
    }
    const toml::table& document = parsed.table();
    if (!reader.format(document)) return reader.errors;
    for (auto&& [key, node] : document) {
        if (key.str() == FORMAT_KEY) continue;
        bool is_set = false;
        for (const CfgAttributeSet& set : cfg_attribute_sets) is_set = is_set || key.str() == set.name;
        if (is_set && node.is_table()) reader.set_table(key, *node.as_table());
        else if (is_set) reader.error(node.source(), std::string(key.str()) + " is a table of colours, [" + std::string(key.str()) + "]");
        else reader.setting(key, node, std::string(key.str()));
    }
    // The document's tables are kept in name order; report in the reader's.
    std::stable_sort(reader.errors.begin(), reader.errors.end(), [](const CfgDocumentError& a, const CfgDocumentError& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return reader.errors;
}
