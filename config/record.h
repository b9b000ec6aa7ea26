// The file manager's start-up settings: a 92-byte record at byte offset 3 of
// its program file, QVANE.COM, in the current directory.  Numbers are
// unsigned and stored low byte first; nothing but these 92 bytes of the file
// is ever read or written.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the record's 16-bit fields are overlaid as host integers");

#pragma pack(push, 1)
struct ConfigRecord {
    uint16_t magic;                  // BEADh
    uint16_t version;                // 0102h
    char support_path[51];           // zero-terminated, at most 50 characters
    uint16_t file_limit;             // 100 to 65535 through the editor
    uint8_t disk_logging;            // 0 QUICK, 1 STANDARD
    uint8_t display_type;            // 00h COMPOSITE, 20h RGB/MONOCHROME
    uint8_t flicker_free;            // 00h NO, FFh YES
    uint8_t audible_error;           // 00h OFF, FFh ON
    uint8_t highlight_bar;           // 00h SCROLLING, FFh FIXED
    uint8_t keep_filespec;           // 00h NO, FFh YES
    uint8_t display_format;          // 0 three, 1 two, 2 one column
    uint8_t name_separator;          // 2Eh "." or 20h blank
    uint8_t small_window_access;     // 00h SELECTABLE, FFh BYPASSED
    uint8_t system_hidden_access;    // 00h NO, FFh YES
    uint8_t sort_criteria;           // 0 name, 1 extension, 2 date, 3 size, 4 unsorted
    uint8_t sort_order;              // 00h DESCENDING, FFh ASCENDING
    uint16_t print_redirection;      // 1 standard output, 4 printer
    uint16_t form_length;            // lines per page; 0: no form feeds
    uint8_t reserved[3];
    uint8_t mono_attributes[8];
    uint8_t colour_attributes[8];
};
#pragma pack(pop)

static_assert(sizeof(ConfigRecord) == 92);
static_assert(offsetof(ConfigRecord, magic) == 0);
static_assert(offsetof(ConfigRecord, version) == 2);
static_assert(offsetof(ConfigRecord, support_path) == 4);
static_assert(offsetof(ConfigRecord, file_limit) == 55);
static_assert(offsetof(ConfigRecord, disk_logging) == 57);
static_assert(offsetof(ConfigRecord, display_type) == 58);
static_assert(offsetof(ConfigRecord, flicker_free) == 59);
static_assert(offsetof(ConfigRecord, audible_error) == 60);
static_assert(offsetof(ConfigRecord, highlight_bar) == 61);
static_assert(offsetof(ConfigRecord, keep_filespec) == 62);
static_assert(offsetof(ConfigRecord, display_format) == 63);
static_assert(offsetof(ConfigRecord, name_separator) == 64);
static_assert(offsetof(ConfigRecord, small_window_access) == 65);
static_assert(offsetof(ConfigRecord, system_hidden_access) == 66);
static_assert(offsetof(ConfigRecord, sort_criteria) == 67);
static_assert(offsetof(ConfigRecord, sort_order) == 68);
static_assert(offsetof(ConfigRecord, print_redirection) == 69);
static_assert(offsetof(ConfigRecord, form_length) == 71);
static_assert(offsetof(ConfigRecord, reserved) == 73);
static_assert(offsetof(ConfigRecord, mono_attributes) == 76);
static_assert(offsetof(ConfigRecord, colour_attributes) == 84);

inline constexpr uint16_t CFG_MAGIC = 0xBEAD;
inline constexpr uint16_t CFG_VERSION = 0x0102;
inline constexpr uint32_t CFG_RECORD_OFFSET = 3;  // in the target file
// magic and version: what tells a file that holds a record of this version
inline constexpr std::size_t CFG_HEAD_BYTES = offsetof(ConfigRecord, support_path);
inline constexpr std::size_t CFG_PATH_MAX = 50;    // characters; byte 54 holds the last terminator
inline constexpr const char* CFG_TARGET_FILE = "QVANE.COM";
// The file the record is read from and written to: CFG_TARGET_FILE unless
// the command line named another (--file).  The path is kept, not copied.
void cfg_set_target_file(const char* path);
const char* cfg_target_file();

// Results of the file operations, and the exit codes they become.
inline constexpr uint16_t CFG_OK = 0;
inline constexpr uint16_t CFG_CANNOT_OPEN = 1;
inline constexpr uint16_t CFG_TRANSFER_FAILED = 2;  // or not a configuration record
inline constexpr uint16_t CFG_WRONG_VERSION = 3;
inline constexpr uint16_t CFG_INVALID_OPTION = 100;

extern ConfigRecord cfg_record;                // the working record
extern ConfigRecord cfg_record_as_read;        // the working record as this run read it
extern const ConfigRecord cfg_default_record;  // the built-in defaults

// Reads the record under a shared lock, so that it never sees half of
// another program's save.
uint16_t cfg_read_record(ConfigRecord* record);

// A save: writes, onto what the file holds at this moment, the settings in
// which `record` differs from `base`, and leaves every other setting as the
// file has it, so that a change another program saved since `base` was read
// is kept (where both changed a setting, this later save wins).  Under an
// exclusive lock, through one handle: read the record, check that the file
// still holds a record of base's magic and version (else nothing is
// written), then write bytes 3 to 94 once and flush them.  From the moment
// the write begins, the ending signals are held (hold_ending_signals in
// platform/process.h): the outcome, not a signal, ends the process.
//
// A setting is written whole or not at all: each field of the record
// (magic, version, the sixteen items, reserved), the path as its whole
// 51-byte area, and each attribute byte of both sets on its own.  A path
// whose text stayed the same (cfg_same_path) is written only over the area
// this run read, never over another run's.
uint16_t cfg_write_changes(const ConfigRecord* record, const ConfigRecord* base);
// For a caller that did not read the file first: every setting counts as
// changed, so the whole record is written, after the same lock and check
// (against the record's own magic and version).
uint16_t cfg_write_record(const ConfigRecord* record);

// The run's own read and save, the same for the screens and the command
// line: the read fills the working record and keeps it as read; the save
// writes what the run changed since (cfg_write_changes against that copy).
// Restoring the defaults thus changes every setting in which they differ
// from the record read.
uint16_t cfg_load_record();
uint16_t cfg_save_record();

// Why the last read or write of the record did not give CFG_OK, as
// one line without its end: the file's name, what was wrong with it and,
// where the system refused a step, the system's own words
// ("QVANE.COM: cannot open: No such file or directory").  Empty after CFG_OK.
const char* cfg_file_fault();

// Length of the stored path: up to its terminator, and never past byte 54,
// whatever the file holds.
std::size_t cfg_path_length(const ConfigRecord* record);
// Whether two records hold the same path: its text up to its terminator.
// What follows the terminator is no part of it (the entry field writes a
// terminator after every key, /H zeros, the defaults blanks).
bool cfg_same_path(const ConfigRecord* a, const ConfigRecord* b);
