// The QVANE.COM files the program must refuse, shared by the interactive
// and the option-mode tests: each ends both modes with the same code, in
// option mode with its reason on standard error and nothing on standard
// output, in interactive mode with its box.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

#include "tests/config/menu_texts.h"
#include "tests/config/test_files.h"

namespace qvtest {

enum class Damage { absent, not_a_record, old_version, short_file };

struct DamagedFile {
    const char* what;
    Damage damage;
    int code;
    const ErrorBox* box;  // the box interactive mode leaves on the screen
    std::string reason;  // option mode's, after "qvconfig: QVANE.COM: "
};

inline void PrintTo(const DamagedFile& f, std::ostream* out) { *out << f.what; }

// A damaged file with the argument option mode is run with.  It is here, in
// DamagedFile's namespace, because only there does GoogleTest find it; its
// own printing of the pair shows the argument's address.
inline void PrintTo(const std::tuple<DamagedFile, const char*>& c, std::ostream* out) {
    *out << std::get<0>(c).what << ", " << std::get<1>(c);
}

inline const DamagedFile damaged_files[] = {
    {"absent", Damage::absent, 1, &OPENERR_BOX, "cannot open: " + std::string(std::strerror(ENOENT))},
    {"not a record", Damage::not_a_record, 2, &READERR_BOX, "holds no configuration record"},
    {"old version", Damage::old_version, 3, &BADVER_BOX, "record version is 0101h, not 0102h"},
    {"94 bytes", Damage::short_file, 2, &READERR_BOX, "shorter than 95 bytes"},
};

// Puts the damaged file at path (for absent: makes sure there is none).
inline void write_damaged(const std::filesystem::path& path, Damage damage) {
    ConfigRecord r = cfg_default_record;
    switch (damage) {
        case Damage::absent: std::filesystem::remove(path); return;
        case Damage::not_a_record: r.magic = 0x0000; break;
        case Damage::old_version: r.version = 0x0101; break;
        case Damage::short_file: {
            const Bytes full = target_image(r, 0);
            write_file(path, Bytes(full.begin(), full.end() - 1));
            return;
        }
    }
    write_file(path, target_image(r));
}

}  // namespace qvtest
