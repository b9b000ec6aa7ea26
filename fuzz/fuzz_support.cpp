#include "fuzz/fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "config/menudata.h"
#include "menu/menu.h"
#include "platform/process.h"
#include "tools/target_image.h"

namespace qvfuzz {

// --- The target file --------------------------------------------------------

namespace {

char scratch_folder[240];

void remove_scratch() {
    char file[256];
    std::snprintf(file, sizeof file, "%s/QVANE.COM", scratch_folder);
    ::unlink(file);
    ::rmdir(scratch_folder);
}

}  // namespace

ScratchFiles& ScratchFiles::instance() {
    static ScratchFiles files;
    return files;
}

ScratchFiles::ScratchFiles() {
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(scratch_folder, sizeof scratch_folder, "%s/qvfuzz.XXXXXX",
                  tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp");
    if (::mkdtemp(scratch_folder) == nullptr) fail("cannot make the scratch folder");
    std::snprintf(path_, sizeof path_, "%s/QVANE.COM", scratch_folder);
    std::atexit(remove_scratch);
}

void ScratchFiles::put(const Bytes& image) {
    if (!write_bytes(path_, image)) fail("cannot write the scratch QVANE.COM");
}

Bytes ScratchFiles::get() const { return read_bytes(path_); }

int ScratchFiles::open_existing(const char* name, FileAccess access) {
    check(std::strcmp(name, "QVANE.COM") == 0, "a file other than QVANE.COM was opened");
    if (access == FileAccess::read_write) {
        ++write_opens;
        if (on_write_open != nullptr) on_write_open();
    }
    int handle = host_files().open_existing(path_, access);
    if (handle >= 0) ++open_handles;
    return handle;
}

bool ScratchFiles::seek(int handle, uint32_t offset) { return host_files().seek(handle, offset); }

long ScratchFiles::read(int handle, void* buffer, std::size_t length) {
    return host_files().read(handle, buffer, length);
}

long ScratchFiles::write(int handle, const void* buffer, std::size_t length) {
    // A save holds the ending signals before it writes.  Held for real in the
    // fuzzer's own process, they would keep its timeout, its Ctrl-C and the
    // sanitizers' crash reports away for the rest of the run.
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    for (int s : process_ending_signals())
        check(!sigismember(&blocked, s), "a save held the fuzzer's own signals: install a HeadlessProcess");
    return host_files().write(handle, buffer, length);
}

bool ScratchFiles::close(int handle) {
    check(open_handles > 0, "a handle was closed twice");
    --open_handles;
    return host_files().close(handle);
}

// --- The menu library -------------------------------------------------------

namespace {

enum class Byte : uint8_t {
    fixed,  // must keep its value
    free,   // a menu's current, state or result
    text,   // a character of a CONFIG item text: any value but a terminator
};
std::array<Byte, CFG_MENU_LIBRARY_SIZE> kind;

struct MenuPlace {
    std::size_t offset;  // of the record in the library
    uint8_t item_count;
};
std::vector<MenuPlace> menus;

}  // namespace

void library_learn() {
    kind.fill(Byte::fixed);
    menus.clear();
    // Walked on a copy, so that the map stays right whatever a run does.
    alignas(4) std::array<uint8_t, CFG_MENU_LIBRARY_SIZE> walk;
    std::memcpy(walk.data(), cfg_menu_library_as_built(), walk.size());
    auto* library = reinterpret_cast<MenuLibrary*>(walk.data());
    for (uint16_t n = 1; n <= library->menu_count; ++n) {
        Menu* menu = menu_by_number(library, n);
        check(menu != nullptr, "a menu of the library cannot be found");
        std::size_t at = static_cast<std::size_t>(reinterpret_cast<uint8_t*>(menu) - walk.data());
        menus.push_back({at, menu->item_count});
        for (std::size_t field : {offsetof(Menu, result), offsetof(Menu, result) + 1, offsetof(Menu, current),
                                  offsetof(Menu, state)})
            kind[at + field] = Byte::free;
        if (menu_name_equal(menu->name, "CONFIG")) {
            // The value texts of the sixteen configuration items; never
            // their terminators, and never the help texts that follow.
            for (uint8_t i = 1; i <= 16; ++i) {
                std::size_t text = at + menu_item(menu, i)->text_offset;
                std::size_t length = std::strlen(menu_item_text(menu, i));
                check(length == 76, "a CONFIG item text of the library as built is not 76 long");
                for (std::size_t k = 0; k < length; ++k) kind[text + k] = Byte::text;
            }
        }
    }
}

void library_check() {
    const uint8_t* as_built = cfg_menu_library_as_built();
    for (std::size_t i = 0; i < CFG_MENU_LIBRARY_SIZE; ++i) {
        if (kind[i] == Byte::free) continue;
        if (kind[i] == Byte::text) {
            check(cfg_menu_library_data[i] != 0, "a CONFIG item text got shorter");
            continue;
        }
        if (cfg_menu_library_data[i] != as_built[i]) {
            std::fprintf(stderr, "qvfuzz: library byte %zu changed from %02X to %02X\n", i, as_built[i],
                         cfg_menu_library_data[i]);
            fail("the menu library changed outside the bytes a run may change");
        }
    }
    for (const MenuPlace& m : menus) {
        auto* menu = reinterpret_cast<Menu*>(cfg_menu_library_data + m.offset);
        check(menu->current >= 1 && menu->current <= m.item_count, "a menu's current names no item");
    }
}

}  // namespace qvfuzz
