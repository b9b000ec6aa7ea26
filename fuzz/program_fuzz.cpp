// Arbitrary record bytes and key words through the whole interactive
// program, on the headless machine.
//
// Input: the first 92 bytes are the record stored in QVANE.COM; the rest are
// key words, low byte first; a last odd byte chooses the adapter (bit 0 set:
// monochrome).  Each input runs on a fresh machine with the program's state
// as loaded, until the program ends or the keys run out.
//
// Checked after every run, beyond what ASan and UBSan see:
//  - the menu library changed only in the bytes a run may change, and every
//    CONFIG item text kept its length;
//  - QVANE.COM was opened for writing only straight after the key that
//    answered Yes in the SAVE box, and then the program ended with 0;
//  - after a save the file holds the working record at bytes 3 to 94 and is
//    otherwise unchanged; without one it is unchanged altogether;
//  - a record the program must refuse ends it with the right code before
//    any key is read; every handle opened was closed.
// The text buffers are fenced too (FencedMachine), so that ASan sees a cell
// written outside the screen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "config/config.h"
#include "config/menudata.h"
#include "fuzz/fuzz_support.h"
#include "platform/headless.h"
#include "qv_menudata_items.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "tools/target_image.h"

using qvfuzz::Bytes;
using qvfuzz::check;

namespace {

constexpr std::size_t RECORD_BYTES = sizeof(ConfigRecord);
constexpr std::size_t TAIL_BYTES = 32;

// The headless machine keeps both text buffers inside one object, where
// ASan cannot see a cell written past the end of one of them.  This one
// hands out buffers of exactly 4000 bytes on the heap, each fenced by ASan.
class FencedMachine final : public HeadlessPlatform {
public:
    explicit FencedMachine(uint8_t mode) : HeadlessPlatform(mode) {
        fill(mono_.get(), ' ', VIDEO_BLANK_ATTRIBUTE);
        fill(colour_.get(), ' ', VIDEO_BLANK_ATTRIBUTE);
    }
    uint8_t* text_buffer(uint16_t segment) override {
        return segment == MONO_SEGMENT ? mono_.get() : colour_.get();
    }
    void video_set_mode(uint8_t mode) override {
        HeadlessPlatform::video_set_mode(mode);
        fill(mode == VIDEO_MODE_MONO ? mono_.get() : colour_.get(), ' ', VIDEO_BLANK_ATTRIBUTE);
    }

private:
    std::unique_ptr<uint8_t[]> mono_ = std::make_unique<uint8_t[]>(TEXT_BUFFER_BYTES);
    std::unique_ptr<uint8_t[]> colour_ = std::make_unique<uint8_t[]>(TEXT_BUFFER_BYTES);
};

// What the write check needs to see of the run under way.
std::vector<uint16_t> keys;
HeadlessPlatform* machine = nullptr;

void on_write_open() {
    std::size_t used = keys.size() - machine->keys_left();
    check(used > 0, "QVANE.COM was opened for writing before any key");
    uint16_t last = keys[used - 1];
    uint8_t c = key_char(last);
    // A click answers a box as Enter does.
    const bool click = is_mouse_word(last) && mouse_action(last) == MOUSE_LEFT_CLICK;
    check(key_scan(last) == key_scan(KEY_ENTER) || c == 'y' || c == 'Y' || click,
          "QVANE.COM was opened for writing after a key that answers nothing");
    // SAVE keeps current and state between runs, and opens on Yes; only a
    // run that ended on Yes leaves both, and such a run always writes.
    check(cfg_menus.save != nullptr && cfg_menus.save->current == SAVE_YES &&
              (cfg_menus.save->state & STATE_DONE) != 0,
          "QVANE.COM was opened for writing without Yes chosen in the SAVE box");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::library_learn();
    qvfuzz::ScratchFiles::instance().on_write_open = on_write_open;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < RECORD_BYTES) return 0;
    // The bytes around the record must come through every run untouched.
    const Bytes before = target_image(std::span(data, RECORD_BYTES), target_filler(TAIL_BYTES));
    qvfuzz::ScratchFiles& files = qvfuzz::ScratchFiles::instance();
    files.put(before);
    files.write_opens = 0;

    keys.clear();
    std::size_t at = RECORD_BYTES;
    for (; at + 1 < size; at += 2) keys.push_back(static_cast<uint16_t>(data[at] | (data[at + 1] << 8)));
    bool mono = at < size && (data[at] & 1) != 0;

    cfg_reset_program();
    auto owned = std::make_unique<FencedMachine>(mono ? VIDEO_MODE_MONO : VIDEO_MODE_COLOUR80);
    machine = owned.get();
    machine->push_keys(keys);
    HeadlessProcess proc;
    files_install(&files);
    const int code = HeadlessRun(*machine, proc).run(cfg_interactive);
    const bool ended = code >= 0;
    files_install(nullptr);

    qvfuzz::library_check();
    check(files.open_handles == 0, "a handle of QVANE.COM was left open");

    ConfigRecord stored;
    std::memcpy(&stored, data, RECORD_BYTES);
    if (stored.magic != CFG_MAGIC || stored.version != CFG_VERSION) {
        int refused = stored.magic != CFG_MAGIC ? CFG_TRANSFER_FAILED : CFG_WRONG_VERSION;
        check(ended && code == refused, "a bad record did not end the program with its code");
        check(machine->key_reads == 0, "a key was read after the record was refused");
    } else {
        check(!ended || code == 0, "a program on a good record ended with a code other than 0");
    }

    const Bytes after = files.get();
    if (files.write_opens == 0) {
        check(after == before, "QVANE.COM changed without a save");
    } else {
        check(files.write_opens == 1 && ended && code == 0, "a save did not end the program with 0");
        check(after.size() == before.size(), "a save changed the length of QVANE.COM");
        check(std::memcmp(after.data(), before.data(), CFG_RECORD_OFFSET) == 0 &&
                  std::memcmp(after.data() + CFG_RECORD_OFFSET + RECORD_BYTES,
                              before.data() + CFG_RECORD_OFFSET + RECORD_BYTES,
                              before.size() - CFG_RECORD_OFFSET - RECORD_BYTES) == 0,
              "a save changed QVANE.COM outside bytes 3 to 94");
        check(std::memcmp(after.data() + CFG_RECORD_OFFSET, &cfg_record, RECORD_BYTES) == 0,
              "a save wrote something other than the working record");
    }
    // For checking what a seed reaches: QVFUZZ_VERBOSE=1 fuzz_program <files>.
    static const bool verbose = std::getenv("QVFUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "qvfuzz: %s %d, %u save(s), %zu of %zu keys read\n", ended ? "ended with" : "waiting, code",
                     code, files.write_opens, keys.size() - machine->keys_left(), keys.size());
    machine = nullptr;
    return 0;
}
