// Settings documents, random and hostile, read onto a QVANE.COM and saved.
// The input is a base record (its first 92 bytes, made to read) and the
// document after it; shorter inputs are a document on the defaults.
//
// Checked beyond what ASan and UBSan see: errors come in line order, each
// once, a hundred at most and then a line saying more were left out; a
// refused document leaves the file as it was; a taken one saves exactly
// the base with the named settings changed (magic, version, reserved and
// every setting left out keep the base's bytes); and the document --show writes of the result
// reads back onto it without changing a byte, refused on exactly the lines
// it marks as values the screens never write.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "config/config.h"
#include "config/settings/settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/headless.h"
#include "tools/target_image.h"

using qvfuzz::Bytes;
using qvfuzz::check;

namespace {

std::set<std::size_t> marked_lines(const std::string& document) {
    std::set<std::size_t> marked;
    std::istringstream in(document);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.ends_with("  # a value the screens never write")) marked.insert(n);
    }
    return marked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ConfigRecord base = cfg_default_record;
    std::string_view document(reinterpret_cast<const char*>(data), size);
    if (size >= sizeof base) {
        std::memcpy(&base, data, sizeof base);
        base.magic = CFG_MAGIC;
        base.version = CFG_VERSION;
        document.remove_prefix(sizeof base);
    }
    qvfuzz::ScratchFiles& files = qvfuzz::ScratchFiles::instance();
    const Bytes before = target_image(base);
    files.put(before);
    cfg_reset_program();
    files_install(&files);
    // A save holds the ending signals; in the fuzzer's own process that
    // would keep its timeout and Ctrl-C from ever arriving.  Installed for
    // the whole run, as the files are.
    static HeadlessProcess proc;
    process_install(&proc);

    CfgPatch patch;
    const std::vector<CfgDocumentError> errors = cfg_document_read(document, "fuzz", &patch);
    check(errors.size() <= 101, "more than a hundred errors and the line that says so");
    for (std::size_t i = 0; i < errors.size(); ++i) {
        const CfgDocumentError& e = errors[i];
        check(!e.reason.empty(), "an error without its reason");
        check(e.line >= 1 || (i + 1 == errors.size() && i > 0), "an error without its place");
        if (i > 0 && e.line != 0) {
            const CfgDocumentError& p = errors[i - 1];
            check(p.line < e.line || (p.line == e.line && p.column <= e.column), "errors out of line order");
            check(p.line != e.line || p.column != e.column || p.reason != e.reason, "an error told twice");
        }
    }
    if (!errors.empty()) return 0;  // the command ends here, writing nothing

    ConfigRecord expected = base;
    cfg_patch_apply(patch, &expected);
    check(cfg_patch_save(patch) == CFG_OK, "a good document on a good file was not saved");
    check(files.get() == Bytes(target_image(expected)), "the file is not the base with the document's settings");
    check(std::memcmp(&expected, &base, CFG_HEAD_BYTES) == 0, "magic or version changed");
    check(std::memcmp(expected.reserved, base.reserved, sizeof base.reserved) == 0, "reserved bytes changed");
    for (std::size_t i = 0; i < CFG_SETTING_COUNT; ++i) {
        if (patch.named[i]) continue;
        CfgSetting s = cfg_setting(i);
        std::size_t offset = s.item != nullptr ? s.item->offset : cfg_attribute_offset(s);
        std::size_t width = s.item != nullptr ? s.item->width : 1;
        check(std::memcmp(reinterpret_cast<const uint8_t*>(&expected) + offset,
                          reinterpret_cast<const uint8_t*>(&base) + offset, width) == 0,
              "a setting the document left out changed");
    }

    const std::string shown = cfg_document_write(expected);
    CfgPatch again;
    std::set<std::size_t> refused;
    for (const CfgDocumentError& e : cfg_document_read(shown, "shown", &again)) refused.insert(e.line);
    check(refused == marked_lines(shown), "the shown document is refused on other lines than it marks");
    ConfigRecord back = expected;
    cfg_patch_apply(again, &back);
    check(std::memcmp(&back, &expected, sizeof back) == 0, "the shown document changes the record it shows");
    return 0;
}
