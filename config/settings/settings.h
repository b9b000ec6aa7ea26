// The settings as text: every setting of the record by name, its value as
// the screens show it, and the checks the screens make, for the command
// line (--show, --get, --set, --apply).  A layer above the screens' core:
// it reads the record, the table of items and the save path, and nothing in
// the core knows of it.  Unlike the core it allocates (std::string).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/items.h"
#include "config/record.h"

// The two attribute sets of the record, by the name they go by.
struct CfgAttributeSet {
    const char* name;  // "colour", "monochrome"
    uint8_t offset;    // of its 8 bytes in ConfigRecord
    const char* description;
};
// The eight attribute numbers of a set, named by the role the colour screen
// gives them.
struct CfgAttributeRole {
    const char* name;  // "main_highlight_bar"
    const char* description;
};
extern const CfgAttributeSet cfg_attribute_sets[2];
extern const CfgAttributeRole cfg_attribute_roles[8];

// Settings are numbered in the order a document lists them: the sixteen
// items, then each set's eight attributes.
inline constexpr std::size_t CFG_ATTRIBUTE_ROLES = 8;
inline constexpr std::size_t CFG_SETTING_COUNT = CFG_ITEM_COUNT + 2 * CFG_ATTRIBUTE_ROLES;

struct CfgSetting {
    const CfgItem* item;  // null for an attribute
    uint8_t set;          // attribute: index into cfg_attribute_sets
    uint8_t role;         // attribute: its number, 0 to 7
};
CfgSetting cfg_setting(std::size_t index);
// "sort_order", "colour.main_highlight_bar".
std::string cfg_setting_name(std::size_t index);
// The setting of that name; false when there is none.
bool cfg_setting_find(std::string_view name, std::size_t* index);
// Byte offset of an attribute setting in the record.
std::size_t cfg_attribute_offset(const CfgSetting& setting);

// The PC's sixteen colours, by number; the first eight are the backgrounds.
extern const char* const cfg_colours[16];
// The PC's name of a display attribute: "YELLOW ON BLUE", "BLINKING WHITE
// ON RED"; and the way back, in any case and spacing.
std::string cfg_colour_name(uint8_t attribute);
bool cfg_colour_parse(std::string_view name, uint8_t* attribute);

// A setting's value as --show and --get write it.
struct CfgShownValue {
    std::string text;  // a choice's or colour's text, a number, or the path's code page 437 bytes
    bool number;       // text is a decimal number
    bool path;         // text is the path (code page 437)
    bool screens_write;  // false: a stored value the screens never write
};
CfgShownValue cfg_setting_value(std::size_t index, const ConfigRecord& record);
// Every text a choice accepts, as a person writes it (for help and completion).
std::vector<std::string> cfg_setting_choices(std::size_t index);
// A one-line description with the values it takes, for comments and help.
std::string cfg_setting_description(std::size_t index);

// The changes asked for: values in a record of their own, and which
// settings they name.  Each cfg_patch_ call checks a value as the screens
// check it and returns "" when it is taken, or why it is refused.
struct CfgPatch {
    ConfigRecord values{};
    bool named[CFG_SETTING_COUNT]{};
};
// A value as text: a choice's screen text (any case), a colour's name, a
// number as the entry field takes it (thousands separators allowed), or the
// path in code page 437 bytes.
std::string cfg_patch_text(CfgPatch* patch, std::size_t index, std::string_view text);
// A number (a choice or colour given as a number is refused).
std::string cfg_patch_number(CfgPatch* patch, std::size_t index, int64_t number);
// Writes the named settings into record.  The path is stored as /H stores
// it (the rest of its area zeroed), and only when it is another path, so
// that a record whose path is the one asked for keeps its bytes.
void cfg_patch_apply(const CfgPatch& patch, ConfigRecord* record);

// Reads the record from the target file, writes the named settings onto it
// and saves it as the screens save; the code of the file operation that
// ended it (CFG_OK when the record was written).
uint16_t cfg_patch_save(const CfgPatch& patch);

// Text of the user's locale as code page 437 for the path: "" and the path
// in *out, or why it is refused.
std::string cfg_path_from_host(const char* text, std::string* out);
// Text in UTF-8 (a document's) as code page 437 for the path.
std::string cfg_path_from_utf8(std::string_view text, std::string* out);

// The document: what --show writes and --apply reads (TOML), and JSON.
inline constexpr int64_t CFG_DOCUMENT_FORMAT = 1;
std::string cfg_document_write(const ConfigRecord& record);
std::string cfg_document_json(const ConfigRecord& record);
// One value alone, as JSON.
std::string cfg_value_json(std::size_t index, const ConfigRecord& record);
struct CfgDocumentError {
    std::size_t line;    // from 1; 0: the document as a whole
    std::size_t column;
    std::string reason;
};
// Reads a document into patch; every error, in the order of the document,
// each once.  At most the first hundred are told (fewer in a document so
// long that reading on to them would take seconds), then one error of
// line 0 says that more were left out.
std::vector<CfgDocumentError> cfg_document_read(std::string_view text, const char* source, CfgPatch* patch);

// The options of the settings as text, one row each, read by the command
// line and the completion script.
enum class CfgTextOptionId { TARGET, SHOW, JSON, DEFAULTS, GET, SET, APPLY };
struct CfgTextOption {
    CfgTextOptionId id;
    const char* word;  // "--file"
    bool takes_value;  // "--file PATH" or "--file=PATH"
};
extern const CfgTextOption cfg_text_options[7];

// The command line beyond the screens and /H.  Returns only when the
// arguments are none of the text options (the screens or /H start as they
// always have, through cfg_start).
void cfg_settings_command_line(int argc, char** argv);
