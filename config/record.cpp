#include "config/record.h"

#include <cstdio>
#include <cstring>

#include "platform/file.h"

ConfigRecord cfg_record;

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

}  // namespace

const char* cfg_file_fault() { return fault_text; }

uint16_t cfg_read_record(ConfigRecord* record) {
    fault_text[0] = 0;
    FileService& fs = files();
    int handle = fs.open_existing(target_file, FileAccess::read_only);
    if (handle < 0) return fault(CFG_CANNOT_OPEN, "cannot open", fs.last_error());

    uint16_t result = CFG_OK;
    long got = 0;
    if (!fs.seek(handle, CFG_RECORD_OFFSET)) {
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

uint16_t cfg_write_record(const ConfigRecord* record) {
    fault_text[0] = 0;
    FileService& fs = files();
    int handle = fs.open_existing(target_file, FileAccess::read_write);
    if (handle < 0) return fault(CFG_CANNOT_OPEN, "cannot open for writing", fs.last_error());

    // Between the read at start and now the name may have come to mean
    // another file (emptied, replaced, a link to something else, another
    // version).  Write only into a file that still holds a record of the
    // magic and version in hand at its place, and never past its end.
    uint8_t head[CFG_HEAD_BYTES];
    uint16_t result = CFG_OK;
    long size = fs.size(handle);
    long written = 0;
    if (size < 0) {
        result = fault(CFG_TRANSFER_FAILED, "cannot tell its length", fs.last_error());
    } else if (size < static_cast<long>(CFG_RECORD_OFFSET + sizeof(ConfigRecord))) {
        result = no_longer_holds(record->version);
    } else if (!fs.seek(handle, CFG_RECORD_OFFSET)) {
        result = fault(CFG_TRANSFER_FAILED, "cannot seek to the record", fs.last_error());
    } else if (fs.read(handle, head, sizeof head) != static_cast<long>(sizeof head)) {
        result = fault(CFG_TRANSFER_FAILED, "cannot read the record", fs.last_error());
    } else if (std::memcmp(head, record, sizeof head) != 0) {
        result = no_longer_holds(record->version);
    } else if (!fs.seek(handle, CFG_RECORD_OFFSET)) {
        result = fault(CFG_TRANSFER_FAILED, "cannot seek to the record", fs.last_error());
    } else if ((written = fs.write(handle, record, sizeof(ConfigRecord))) < 0) {
        result = fault(CFG_TRANSFER_FAILED, "cannot write the record", fs.last_error());
    } else if (written != static_cast<long>(sizeof(ConfigRecord))) {
        result = fault(CFG_TRANSFER_FAILED, "wrote only part of the record", fs.last_error());
    } else if (!fs.sync(handle)) {
        // Reporting success for bytes still in the page cache would let a
        // crash or a full disk lose a save the user saw succeed.
        result = fault(CFG_TRANSFER_FAILED, "cannot flush the record to the disk", fs.last_error());
    }
    if (!fs.close(handle)) {
        // An earlier failure says more than the close that followed it.
        if (result == CFG_OK) fault(CFG_TRANSFER_FAILED, "cannot close it after writing", fs.last_error());
        return CFG_TRANSFER_FAILED;
    }
    return result;
}

std::size_t cfg_path_length(const ConfigRecord* record) {
    return strnlen(record->support_path, sizeof record->support_path);
}
