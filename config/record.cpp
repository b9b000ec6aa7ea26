#include "config/record.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "platform/process.h"

ConfigRecord cfg_record;
ConfigRecord cfg_record_as_read;

namespace {
const char* target_file = CFG_TARGET_FILE;
}  // namespace

void cfg_set_target_file(const char* path) { target_file = path; }
const char* cfg_target_file() { return target_file; }

const ConfigRecord cfg_default_record = {
    CFG_MAGIC,
    CFG_VERSION,
    // "C:\QVANE", its terminator, then blanks to the end of the field: the
    // file manager's own default, blanks included, byte for byte.
    {'C', ':', '\\', 'Q', 'V', 'A', 'N', 'E', 0,   ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    18000,       // file_limit
    0,           // disk_logging: QUICK
    0x20,        // display_type: RGB/MONOCHROME
    0xFF,        // flicker_free: YES
    0xFF,        // audible_error: ON
    0x00,        // highlight_bar: SCROLLING
    0x00,        // keep_filespec: NO
    0,           // display_format: THREE COLUMNS
    0x2E,        // name_separator: "."
    0x00,        // small_window_access: SELECTABLE
    0x00,        // system_hidden_access: NO
    0,           // sort_criteria: NAME
    0xFF,        // sort_order: ASCENDING
    4,           // print_redirection: PRINTER
    55,          // form_length
    {0, 0, 0},
    {0x0F, 0x07, 0x70, 0x8F, 0x0F, 0x07, 0x70, 0x8F},
    {0x0E, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E},
};

namespace {

// The reason of the last failure, kept whole: the system's text is copied at
// the failing step, before a close or another call can change it.  Room for
// the longest path a system takes (--file) and the reason after it.
char fault_text[4096 + 160];

uint16_t fault(uint16_t code, const char* reason, const char* system = nullptr) {
    if (system != nullptr) {
        std::snprintf(fault_text, sizeof fault_text, "%s: %s: %s", target_file, reason, system);
    } else {
        std::snprintf(fault_text, sizeof fault_text, "%s: %s", target_file, reason);
    }
    return code;
}

uint16_t wrong_version(uint16_t found) {
    char reason[48];
    std::snprintf(reason, sizeof reason, "record version is %04Xh, not %04Xh", unsigned{found},
                  unsigned{CFG_VERSION});
    return fault(CFG_WRONG_VERSION, reason);
}

uint16_t no_longer_holds(uint16_t version) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "no longer holds a record of version %04Xh; not written",
                  unsigned{version});
    return fault(CFG_TRANSFER_FAILED, reason);
}

// What a save writes as one: a setting this run changed is written whole,
// one it did not change keeps what the file holds.  A number's bytes belong
// together, and so does the path's whole area, blanks after the terminator
// included: half of one run's value over half of another's would be a value
// neither chose.  Each attribute byte stands alone: it is the colour of one
// role, chosen apart from the others.
struct SaveUnit {
    std::size_t offset;
    std::size_t size;
    // The path: the bytes after its terminator are no part of its text
    // (the entry field writes a terminator after every key, /H zeros, the
    // defaults blanks).  Where only they changed, the area is written only
    // if the file still holds the area this run read, so a save alone
    // writes its working record exactly and never undoes another run's path.
    bool text = false;
};

#define CFG_FIELD(name) SaveUnit{offsetof(ConfigRecord, name), sizeof(ConfigRecord::name)}

constexpr auto save_units = [] {
    constexpr SaveUnit fields[] = {
        CFG_FIELD(magic),
        CFG_FIELD(version),
        SaveUnit{offsetof(ConfigRecord, support_path), sizeof(ConfigRecord::support_path), true},
        CFG_FIELD(file_limit),
        CFG_FIELD(disk_logging),
        CFG_FIELD(display_type),
        CFG_FIELD(flicker_free),
        CFG_FIELD(audible_error),
        CFG_FIELD(highlight_bar),
        CFG_FIELD(keep_filespec),
        CFG_FIELD(display_format),
        CFG_FIELD(name_separator),
        CFG_FIELD(small_window_access),
        CFG_FIELD(system_hidden_access),
        CFG_FIELD(sort_criteria),
        CFG_FIELD(sort_order),
        CFG_FIELD(print_redirection),
        CFG_FIELD(form_length),
        CFG_FIELD(reserved),
    };
    constexpr std::size_t attributes = sizeof(ConfigRecord::mono_attributes) + sizeof(ConfigRecord::colour_attributes);
    std::array<SaveUnit, std::size(fields) + attributes> units{};
    std::size_t n = 0;
    for (SaveUnit field : fields) units[n++] = field;
    for (std::size_t k = 0; k < attributes; ++k) units[n++] = {offsetof(ConfigRecord, mono_attributes) + k, 1};
    return units;
}();

#undef CFG_FIELD

// Every byte of the record in exactly one unit, in order: a byte left out
// would never be saved, one in two units would be written by either.
constexpr bool units_cover_the_record() {
    std::size_t next = 0;
    for (SaveUnit u : save_units) {
        if (u.offset != next || u.size == 0) return false;
        next += u.size;
    }
    return next == sizeof(ConfigRecord);
}
static_assert(units_cover_the_record());

// The record to write: what the file holds, with the units in which record
// differs from base (all of them when there is no base) taken from record.
ConfigRecord merged(const ConfigRecord& held, const ConfigRecord* record, const ConfigRecord* base) {
    ConfigRecord out = held;
    auto* to = reinterpret_cast<unsigned char*>(&out);
    const auto* from = reinterpret_cast<const unsigned char*>(record);
    const auto* before = reinterpret_cast<const unsigned char*>(base);
    for (SaveUnit u : save_units) {
        if (base != nullptr) {
            if (std::memcmp(from + u.offset, before + u.offset, u.size) == 0) continue;
            if (u.text && cfg_same_path(record, base) && std::memcmp(to + u.offset, before + u.offset, u.size) != 0)
                continue;
        }
        std::memcpy(to + u.offset, from + u.offset, u.size);
    }
    return out;
}

}  // namespace

const char* cfg_file_fault() { return fault_text; }

uint16_t cfg_read_record(ConfigRecord* record) {
    fault_text[0] = 0;
    FileService& fs = files();
    int handle = fs.open_existing(target_file, FileAccess::read_only);
    if (handle < 0) return fault(CFG_CANNOT_OPEN, "cannot open", fs.last_error());

    uint16_t result = CFG_OK;
    long got = 0;
    if (!fs.lock(handle, FileLock::shared)) {
        result = fault(CFG_TRANSFER_FAILED, "cannot lock the file", fs.last_error());
    } else if (!fs.seek(handle, CFG_RECORD_OFFSET)) {
        result = fault(CFG_TRANSFER_FAILED, "cannot seek to the record", fs.last_error());
    } else if ((got = fs.read(handle, record, sizeof(ConfigRecord))) < 0) {
        result = fault(CFG_TRANSFER_FAILED, "cannot read the record", fs.last_error());
    } else if (got != static_cast<long>(sizeof(ConfigRecord))) {
        result = fault(CFG_TRANSFER_FAILED, "shorter than 95 bytes");
    } else if (record->magic != CFG_MAGIC) {
        result = fault(CFG_TRANSFER_FAILED, "holds no configuration record");
    } else if (record->version != CFG_VERSION) {
        result = wrong_version(record->version);
    }
    fs.close(handle);  // nothing was changed, so a failed close loses nothing
    return result;
}

uint16_t cfg_write_changes(const ConfigRecord* record, const ConfigRecord* base) {
    fault_text[0] = 0;
    FileService& fs = files();
    int handle = fs.open_existing(target_file, FileAccess::read_write);
    if (handle < 0) return fault(CFG_CANNOT_OPEN, "cannot open for writing", fs.last_error());

    // From the lock to the close no other save comes between what is read
    // here and what is written.  Between the read at start and now the name
    // may have come to mean another file (emptied, replaced, a link to
    // something else, another version): write only into a file that still
    // holds a record of the magic and version read at its place, and never
    // past its end.
    const ConfigRecord& expected = base != nullptr ? *base : *record;
    ConfigRecord held{};
    uint16_t result = CFG_OK;
    long size = 0;
    long written = 0;
    if (!fs.lock(handle, FileLock::exclusive)) {
        result = fault(CFG_TRANSFER_FAILED, "cannot lock the file", fs.last_error());
    } else if ((size = fs.size(handle)) < 0) {
        result = fault(CFG_TRANSFER_FAILED, "cannot tell its length", fs.last_error());
    } else if (size < static_cast<long>(CFG_RECORD_OFFSET + sizeof(ConfigRecord))) {
        result = no_longer_holds(expected.version);
    } else if (!fs.seek(handle, CFG_RECORD_OFFSET)) {
        result = fault(CFG_TRANSFER_FAILED, "cannot seek to the record", fs.last_error());
    } else if (fs.read(handle, &held, sizeof held) != static_cast<long>(sizeof held)) {
        result = fault(CFG_TRANSFER_FAILED, "cannot read the record", fs.last_error());
    } else if (std::memcmp(&held, &expected, CFG_HEAD_BYTES) != 0) {
        result = no_longer_holds(expected.version);
    } else {
        const ConfigRecord out = merged(held, record, base);
        // Past this point the file may change: a signal must no longer end
        // the program before it can tell what became of the write.
        process().hold_ending_signals();
        if (!fs.seek(handle, CFG_RECORD_OFFSET)) {
            result = fault(CFG_TRANSFER_FAILED, "cannot seek to the record", fs.last_error());
        } else if ((written = fs.write(handle, &out, sizeof out)) < 0) {
            result = fault(CFG_TRANSFER_FAILED, "cannot write the record", fs.last_error());
        } else if (written != static_cast<long>(sizeof out)) {
            result = fault(CFG_TRANSFER_FAILED, "wrote only part of the record", fs.last_error());
        } else if (!fs.sync(handle)) {
            // Reporting success for bytes still in the page cache would let a
            // crash or a full disk lose a save the user saw succeed.
            result = fault(CFG_TRANSFER_FAILED, "cannot flush the record to the disk", fs.last_error());
        }
    }
    if (!fs.close(handle)) {
        // An earlier failure says more than the close that followed it.
        if (result == CFG_OK) fault(CFG_TRANSFER_FAILED, "cannot close it after writing", fs.last_error());
        return CFG_TRANSFER_FAILED;
    }
    return result;
}

uint16_t cfg_write_record(const ConfigRecord* record) { return cfg_write_changes(record, nullptr); }

uint16_t cfg_load_record() {
    uint16_t result = cfg_read_record(&cfg_record);
    cfg_record_as_read = cfg_record;
    return result;
}

uint16_t cfg_save_record() { return cfg_write_changes(&cfg_record, &cfg_record_as_read); }

std::size_t cfg_path_length(const ConfigRecord* record) {
    return strnlen(record->support_path, sizeof record->support_path);
}

bool cfg_same_path(const ConfigRecord* a, const ConfigRecord* b) {
    std::size_t n = cfg_path_length(a);
    return cfg_path_length(b) == n && std::memcmp(a->support_path, b->support_path, n) == 0;
}
