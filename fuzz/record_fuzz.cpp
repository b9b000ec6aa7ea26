// Arbitrary file contents through cfg_read_record and, when a record is
// read, through the items editor's formatting of all sixteen values.
//
// Checked beyond what ASan and UBSan see: the read gives the code the
// file's length, magic and version call for and never changes the file;
// formatting changes nothing in the menu library but the characters of the
// CONFIG item texts, each of which keeps its 76 characters (so the help
// texts that follow them stay whole); the path item keeps its label; and
// writing back the record just read leaves the file exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/config.h"
#include "config/menudata.h"
#include "fuzz/fuzz_support.h"
#include "platform/headless.h"
#include "screen/video.h"

using qvfuzz::Bytes;
using qvfuzz::check;

namespace {

constexpr std::size_t RECORD_END = CFG_RECORD_OFFSET + sizeof(ConfigRecord);  // 95

uint16_t expected_result(const uint8_t* data, std::size_t size) {
    if (size < RECORD_END) return CFG_TRANSFER_FAILED;
    if (data[3] != 0xAD || data[4] != 0xBE) return CFG_TRANSFER_FAILED;
    if (data[5] != 0x02 || data[6] != 0x01) return CFG_WRONG_VERSION;
    return CFG_OK;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::library_learn();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const Bytes before(data, data + size);
    qvfuzz::ScratchFiles& files = qvfuzz::ScratchFiles::instance();
    files.put(before);

    cfg_reset_program();
    files_install(&files);
    // A save holds the ending signals; in the fuzzer's own process that
    // would keep its timeout and Ctrl-C from ever arriving.
    HeadlessProcess proc;
    process_install(&proc);

    uint16_t result = cfg_read_record(&cfg_record);
    check(result == expected_result(data, size), "the read gave the wrong code for the file");
    check(files.get() == before, "reading changed QVANE.COM");

    if (result == CFG_OK) {
        cfg_menus.config = menu_find(cfg_menu_library(), "CONFIG");
        check(cfg_menus.config != nullptr, "the CONFIG menu cannot be found");
        for (uint8_t item = 1; item <= CFG_ITEM_COUNT; ++item) cfg_format_item(item);
        qvfuzz::library_check();
        for (uint8_t item = 1; item <= CFG_ITEM_COUNT; ++item)
            check(std::strlen(menu_item_text(cfg_menus.config, item)) == 76, "a CONFIG item text changed length");
        check(std::memcmp(menu_item_text(cfg_menus.config, 1), "Quorvane Path ", 14) == 0,
              "the path item lost its label");

        check(cfg_write_record(&cfg_record) == CFG_OK, "writing back the record just read failed");
        check(files.get() == before, "writing back the record just read changed QVANE.COM");
    }
    check(files.open_handles == 0, "a handle of QVANE.COM was left open");
    files_install(nullptr);
    process_install(nullptr);
    return 0;
}
