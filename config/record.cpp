#include "config/record.h"

#include <cstring>

#include "platform/file.h"

ConfigRecord cfg_record;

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

uint16_t cfg_read_record(ConfigRecord* record) {
    FileService& fs = files();
    int handle = fs.open_existing(CFG_TARGET_FILE, FileAccess::read_only);
    if (handle < 0) return CFG_CANNOT_OPEN;

    uint16_t result = CFG_TRANSFER_FAILED;
    if (fs.seek(handle, CFG_RECORD_OFFSET)) {
        long got = fs.read(handle, record, sizeof(ConfigRecord));
        if (got == static_cast<long>(sizeof(ConfigRecord)) && record->magic == CFG_MAGIC) {
            result = record->version == CFG_VERSION ? CFG_OK : CFG_WRONG_VERSION;
        }
    }
    fs.close(handle);  // nothing was changed, so a failed close loses nothing
    return result;
}

uint16_t cfg_write_record(const ConfigRecord* record) {
    FileService& fs = files();
    int handle = fs.open_existing(CFG_TARGET_FILE, FileAccess::write_only);
    if (handle < 0) return CFG_CANNOT_OPEN;

    // Between the read at start and now the name may have come to mean
    // another file (emptied, replaced, a link to something else, another
    // version).  Write only into a file that still holds a record of the
    // magic and version in hand at its place, and never past its end.
    uint8_t head[CFG_HEAD_BYTES];
    bool holds_record = fs.size(handle) >= static_cast<long>(CFG_RECORD_OFFSET + sizeof(ConfigRecord)) &&
                        fs.seek(handle, CFG_RECORD_OFFSET) &&
                        fs.read(handle, head, sizeof head) == static_cast<long>(sizeof head) &&
                        std::memcmp(head, record, sizeof head) == 0;

    uint16_t result = CFG_TRANSFER_FAILED;
    if (holds_record && fs.seek(handle, CFG_RECORD_OFFSET) &&
        fs.write(handle, record, sizeof(ConfigRecord)) == static_cast<long>(sizeof(ConfigRecord)) &&
        // Reporting success for bytes still in the page cache would let a
        // crash or a full disk lose a save the user saw succeed.
        fs.sync(handle)) {
        result = CFG_OK;
    }
    if (!fs.close(handle)) return CFG_TRANSFER_FAILED;
    return result;
}

std::size_t cfg_path_length(const ConfigRecord* record) {
    return strnlen(record->support_path, sizeof record->support_path);
}
