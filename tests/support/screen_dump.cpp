/*
 * Turns an 80 by 25 text buffer into a ScreenImage, writes an image as text and reads that text
 * back, so a screen can be compared with a stored or literal one. The buffer goes through
 * screen_image and the expected text through parse_screen. Both images meet in screen_diff, whose
 * empty result is what counts as a match. Images are compared rather than texts, so which key
 * stands for which attribute makes no difference. Nothing is kept between calls except the
 * candidate file written when a golden one cannot be opened.
 */
#include "tests/support/screen_dump.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/cp437.h"
#include "platform/platform.h"

namespace {

// Has no trailing blank: the writers add one, and the parser's token reading skips it.
constexpr std::string_view LEGEND_PREFIX = "attributes:";
// Keys for attribute bytes in the order they are handed out (by byte value).
// Neither '=' nor a blank, so the legend stays readable and parseable.
constexpr std::string_view KEYS =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&*+-./:;<>?@^_~|";

// Four bytes hold the longest UTF-8 sequence. The array is passed by address and filled before
// append's body reads it, and the returned length means no terminator is needed.
void append_utf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, utf8_encode(c, bytes));
}

std::string to_utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        append_utf8(out, c);
    }
    return out;
}

// On failure, out keeps the characters decoded so far.
bool from_utf8(std::string_view text, std::u32string* out) {
    out->clear();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        std::size_t used = utf8_decode(bytes + i, text.size() - i, &c);
        // A zero length has to stop the loop as well, since i would never advance.
        if (used == 0 || c == UTF8_INVALID) {
            return false;
        }
        out->push_back(c);
        i += used;
    }
    return true;
}

// A final newline does not add an empty line: "a\n" gives one line, "a\n\n" two, and empty text
// none. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// A key listed twice keeps its last value. A legend with no entries passes here; parse_screen then
// fails at the first key it looks up.
bool parse_legend(std::string_view line, std::map<char, uint8_t>* legend, std::string* error) {
    if (line.substr(0, LEGEND_PREFIX.size()) != LEGEND_PREFIX) {
        *error = "line 26 should begin with \"attributes:\"";
        return false;
    }
    std::istringstream tokens{std::string(line.substr(LEGEND_PREFIX.size()))};
    std::string token;
    while (tokens >> token) {
        unsigned value = 0;
        char tail = 0;
        // The trailing %c catches leftovers: "1=0E" converts one item and passes, while "1=7G"
        // converts 7 and then G, returns 2 and is refused.
        if (token.size() != 4 || token[1] != '=' ||
            std::sscanf(token.c_str() + 2, "%2x%c", &value, &tail) != 1) {
            *error = "legend entry \"" + token + "\" is not of the form k=HH";
            return false;
        }
        (*legend)[token[0]] = static_cast<uint8_t>(value);
    }
    return true;
}

}  // namespace

// Each cell is two bytes, the character and then its attribute, so zero-based row 1, column 2
// starts at (80 + 2) * 2 = 164. The buffer must hold all 4000 bytes. Bytes 00h and 20h both become
// a blank, so screens differing only in those compare equal.
ScreenImage screen_image(const uint8_t* buffer) {
    ScreenImage image;
    for (int row = 0; row < DUMP_ROWS; ++row) {
        for (int column = 0; column < DUMP_COLUMNS; ++column) {
            const uint8_t* cell = buffer + (row * DUMP_COLUMNS + column) * 2;
            image.glyphs[row].push_back(cp437_to_unicode[cell[0]]);
            image.attributes[row][column] = cell[1];
        }
    }
    return image;
}

// Keys follow the sorted attribute values, so equal images give identical text: a screen using 70,
// 07 and 0E gets the legend 0=07 1=0E 2=70.
std::string format_screen(const ScreenImage& image) {
    std::vector<uint8_t> used;
    for (const auto& row : image.attributes) {
        used.insert(used.end(), std::begin(row), std::end(row));
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    // There are 82 keys. This must come before the legend loop, which would otherwise index past
    // the end of KEYS.
    if (used.size() > KEYS.size()) {
        throw std::runtime_error("screen dump: more attribute bytes than keys");
    }
    // Indexed by attribute byte. Entries for unused bytes stay zero and are not read, because the
    // key rows come from the same attributes that were collected above.
    char key_of[256] = {};
    std::string out;
    for (const auto& row : image.glyphs) {
        out += to_utf8(row);
        out += '\n';
    }
    out += LEGEND_PREFIX;
    for (std::size_t i = 0; i < used.size(); ++i) {
        key_of[used[i]] = KEYS[i];
        out += ' ';
        out += KEYS[i];
        out += '=';
        out += hex2(used[i]);
    }
    out += '\n';
    for (const auto& row : image.attributes) {
        for (uint8_t attribute : row) {
            out += key_of[attribute];
        }
        out += '\n';
    }
    return out;
}

std::string screen_dump(const uint8_t* buffer) { return format_screen(screen_image(buffer)); }

// Stops at the first problem, leaving image partly filled, so its contents count only when the
// result is true.
bool parse_screen(std::string_view text, ScreenImage* image, std::string* error) {
    const std::vector<std::string_view> lines = split_lines(text);
    // Checked first because the fixed line indexes below rely on it: 0 to 24 are glyph rows, 25 is
    // the legend and 26 to 50 are key rows.
    if (lines.size() != 2 * DUMP_ROWS + 1) {
        *error = "expected 51 lines (25 glyph rows, the legend, 25 key rows), found " +
                 std::to_string(lines.size());
        return false;
    }
    for (int row = 0; row < DUMP_ROWS; ++row) {
        if (!from_utf8(lines[static_cast<std::size_t>(row)], &image->glyphs[static_cast<std::size_t>(row)])) {
            *error = "row " + std::to_string(row + 1) + " is not valid UTF-8";
            return false;
        }
        // Counts decoded characters, not bytes: a frame glyph such as ╔ takes three bytes in UTF-8
        // but fills one column.
        if (image->glyphs[static_cast<std::size_t>(row)].size() != DUMP_COLUMNS) {
            *error = "row " + std::to_string(row + 1) + " has " +
                     std::to_string(image->glyphs[static_cast<std::size_t>(row)].size()) + " glyphs, not 80";
            return false;
        }
    }
    std::map<char, uint8_t> legend;
    if (!parse_legend(lines[static_cast<std::size_t>(DUMP_ROWS)], &legend, error)) {
        return false;
    }
    for (int row = 0; row < DUMP_ROWS; ++row) {
        const std::string_view keys = lines[static_cast<std::size_t>(DUMP_ROWS + 1 + row)];
        // Keys are single bytes, so here the byte length is the column count.
        if (keys.size() != DUMP_COLUMNS) {
            *error = "key row " + std::to_string(row + 1) + " has " + std::to_string(keys.size()) +
                     " keys, not 80";
            return false;
        }
        for (int column = 0; column < DUMP_COLUMNS; ++column) {
            const auto found = legend.find(keys[static_cast<std::size_t>(column)]);
            if (found == legend.end()) {
                *error = "key '" + std::string(1, keys[static_cast<std::size_t>(column)]) + "' at row " + std::to_string(row + 1) +
                         ", column " + std::to_string(column + 1) + " is not in the legend";
                return false;
            }
            image->attributes[row][column] = found->second;
        }
    }
    return true;
}

std::string screen_diff(const ScreenImage& expected, const ScreenImage& actual) {
    std::string out;
    for (int row = 0; row < DUMP_ROWS; ++row) {
        const std::string label = "row " + std::to_string(row + 1);
        if (expected.glyphs[row] != actual.glyphs[row]) {
            std::string carets;
            // Rows of unequal length are compared to the end of the longer one, and the columns
            // missing from the shorter one get carets.
            const std::size_t width = std::max(expected.glyphs[row].size(), actual.glyphs[row].size());
            for (std::size_t c = 0; c < width; ++c) {
                const bool same = c < expected.glyphs[row].size() && c < actual.glyphs[row].size() &&
                                  expected.glyphs[row][c] == actual.glyphs[row][c];
                carets += same ? ' ' : '^';
            }
            while (!carets.empty() && carets.back() == ' ') {
                carets.pop_back();
            }
            out += label + " glyphs:\n";
            out += "  expected |" + to_utf8(expected.glyphs[row]) + "|\n";
            out += "  actual   |" + to_utf8(actual.glyphs[row]) + "|\n";
            // The twelve blanks match the width of "  expected |", which puts each caret under its
            // column.
            out += "            " + carets + "\n";
        }
        for (int column = 0; column < DUMP_COLUMNS;) {
            const uint8_t want = expected.attributes[row][column];
            const uint8_t got = actual.attributes[row][column];
            if (want == got) {
                ++column;
                continue;
            }
            int last = column;
            // A run goes on only while both the expected and the actual byte stay the same. If 07
            // is expected throughout and the actual bytes go from 70 to 71, two runs are reported.
            while (last + 1 < DUMP_COLUMNS && expected.attributes[row][last + 1] == want &&
                   actual.attributes[row][last + 1] == got) {
                ++last;
            }
            // Columns are printed one-based: indexes 9 to 11 read "columns 10-12", and index 9
            // alone "column 10".
            out += label + " attributes: column" +
                   (last == column ? " " + std::to_string(column + 1)
                                   : "s " + std::to_string(column + 1) + "-" + std::to_string(last + 1)) +
                   " expected " + hex2(want) + ", actual " + hex2(got) + "\n";
            column = last + 1;
        }
    }
    return out;
}

// Row must be 1 to 25, as it is used unchecked as an index. The whole buffer is converted to get
// the one row.
std::string screen_row_text(const uint8_t* buffer, int row) {
    return to_utf8(screen_image(buffer).glyphs[row - 1]);
}

std::string screen_row_attributes(const uint8_t* buffer, int row) {
    std::string out;
    for (int column = 0; column < DUMP_COLUMNS; ++column) {
        if (column != 0) {
            out += ' ';
        }
        // The + 1 selects the attribute half of the cell: row 2, first column is byte (80 + 0) * 2
        // + 1 = 161.
        out += hex2(buffer[((row - 1) * DUMP_COLUMNS + column) * 2 + 1]);
    }
    return out;
}

// The legend has to define pad_key whenever padding is used, or parse_screen rejects the result.
// Rows after the 25th in either list are left out.
std::string screen_text(std::initializer_list<std::string_view> glyph_rows,
                        std::initializer_list<std::string_view> key_rows, std::string_view legend,
                        char pad_key) {
    std::string out;
    auto glyph = glyph_rows.begin();
    for (int row = 0; row < DUMP_ROWS; ++row) {
        std::u32string line;
        if (glyph != glyph_rows.end()) {
            if (!from_utf8(*glyph++, &line)) {
                throw std::invalid_argument("screen_text: glyph row is not valid UTF-8");
            }
        }
        // Taking the larger size pads short rows but never cuts long ones, so a literal that is
        // too wide reaches parse_screen and is reported there.
        line.resize(std::max<std::size_t>(line.size(), DUMP_COLUMNS), U' ');
        out += to_utf8(line) + "\n";
    }
    out += std::string(LEGEND_PREFIX) + " " + std::string(legend) + "\n";
    auto keys = key_rows.begin();
    for (int row = 0; row < DUMP_ROWS; ++row) {
        std::string line = keys != key_rows.end() ? std::string(*keys++) : std::string();
        line.resize(std::max<std::size_t>(line.size(), DUMP_COLUMNS), pad_key);
        out += line + "\n";
    }
    return out;
}

::testing::AssertionResult screen_matches_text(const uint8_t* buffer, std::string_view expected) {
    ScreenImage want;
    std::string error;
    // A mistake in the expected text gets its own message, so it is not taken for a wrong screen.
    if (!parse_screen(expected, &want, &error)) {
        return ::testing::AssertionFailure() << "expected screen is malformed: " << error;
    }
    const std::string diff = screen_diff(want, screen_image(buffer));
    if (!diff.empty()) {
        return ::testing::AssertionFailure() << "screen differs from the expected one:\n" << diff;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult screen_matches_golden(const uint8_t* buffer, const char* name,
                                                 const char* directory) {
    namespace fs = std::filesystem;
    const fs::path path = fs::path(directory) / (std::string(name) + ".screen");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // concat keeps the first extension, giving "name.screen.new", which does not match the
        // path opened above.
        const fs::path candidate = fs::path(path).concat(".new");
        std::error_code ignored;
        // An error here can be ignored because the write below then fails and is reported.
        fs::create_directories(candidate.parent_path(), ignored);  // names may hold a folder
        std::ofstream out(candidate, std::ios::binary);
        out << screen_dump(buffer);
        // Flushing brings out write errors before the message says that the candidate was written.
        if (!out.flush()) {
            return ::testing::AssertionFailure()
                   << "no golden screen " << path << ", and the candidate " << candidate
                   << " could not be written";
        }
        return ::testing::AssertionFailure()
               << "no golden screen " << path << "; wrote the candidate " << candidate
               << ": check it against the layout by hand before renaming it to .screen";
    }
    std::ostringstream text;
    text << file.rdbuf();
    ::testing::AssertionResult result = screen_matches_text(buffer, text.str());
    if (!result) {
        return ::testing::AssertionFailure() << path << ": " << result.message();
    }
    return result;
}

// Uses the default golden directory. A mismatch is a non-fatal failure, so the test carries on.
void expect_screen(const uint8_t* buffer, const char* golden_name) {
    EXPECT_TRUE(screen_matches_golden(buffer, golden_name));
}

// The glyph is a string because it may take several bytes. A count of zero or less gives empty
// text.
std::string glyph_run(const char* glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
}
