// The menu compiler run on tiny descriptions: what it accepts, what it derives,
// and that it refuses a bad description with "file:line: problem" and no output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/menudata.h"

namespace {

struct Outcome {
    int status;
    std::string errors;
    std::vector<uint8_t> bytes;
    bool wrote;
    std::string source;
};

std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

Outcome compile(const std::string& description) {
    static int counter = 0;
    auto dir = std::filesystem::path(::testing::TempDir()) /
               ("menuc_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    auto in = dir / "menus", out = dir / "menus.bin", err = dir / "errors";
    std::ofstream(in, std::ios::binary) << description;
    std::string cmd = std::string("\"") + MENUC_PATH + "\" --bin \"" + in.string() + "\" \"" +
                      out.string() + "\" 2>\"" + err.string() + "\"";
    int raw = std::system(cmd.c_str());
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(err), {}, std::filesystem::exists(out), in.string()};
    if (r.wrote) {
        std::string b = slurp(out);
        r.bytes.assign(b.begin(), b.end());
    }
    std::filesystem::remove_all(dir);
    return r;
}

// A tiny description, built from parts so each case changes one thing.
// Lines: 1 library, 2-3 every_menu, 4 "menu", 5 head, 6 title, 7 extra, 8 on: items.
struct Tiny {
    std::string name = "BOX";
    std::string head = "left 1 top 1 dx 40 dy 4 frame_kind 2 frame_style 2 options 0x05 state 0x01";
    std::string title = "\"\"";
    std::string extra = "current 1";
    std::string items = "item 1 flags 0x41 col 2 row 1 width 5 value 1\n  text \"Hello\"\n";
    std::string library = "first_menu 1";
    std::string text() const {
        return "library " + library + " source \"x\"\n" +
               "every_menu\n  fill_char 0x20 options2 0x04 attr_bank 4 frame_attr 1 fill_attr 1 "
               "title_attr 0 item_attr 1 current_attr 2 inactive_attr 0 pointer_attr 3 hot_attr 0\n" +
               "menu " + name + "\n  " + head + "\n  title " + title + "\n  " + extra + "\n" + items;
    }
};

uint16_t word_at(const std::vector<uint8_t>& b, std::size_t i) {
    return static_cast<uint16_t>(b[i] | b[i + 1] << 8);
}

// Catches wrong derived fields: record length, text offset, result, item count, total length.
TEST(Menuc, DerivesLengthsOffsetsAndResult) {
    Tiny t;
    t.items = "item 1 flags 0x41 col 2 row 1 width 5 value 0x1234\n  text \"Hello\"\n"
              "item 2 flags 0x01 col 2 row 2 width 5 value 7\n  text \"Two\"\n  help \"h\"\n";
    Outcome r = compile(t.text());
    ASSERT_EQ(r.status, 0) << r.errors;
    // Record: 38 head + 16 items + 2 title block = 56; item 1 block 6+1+1+1; item 2 block 4+2+1+1.
    const std::size_t m = 104;
    ASSERT_EQ(r.bytes.size(), 104u + 56 + 9 + 8);
    EXPECT_EQ(word_at(r.bytes, 77), r.bytes.size());           // total_length
    EXPECT_EQ(word_at(r.bytes, 69), 1);                        // menu_count
    EXPECT_EQ(word_at(r.bytes, m + 9), 0x1234);                // result
    EXPECT_EQ(r.bytes[m + 27], 2);                             // item_count
    EXPECT_EQ(r.bytes[m + 30], 0x1A);
    EXPECT_EQ(word_at(r.bytes, m + 31), 56 + 9 + 8);           // length
    EXPECT_EQ(word_at(r.bytes, m + 38 + 6), 56);               // item 1 text_offset
    EXPECT_EQ(word_at(r.bytes, m + 46 + 6), 65);               // item 2 text_offset
    EXPECT_EQ(std::string(r.bytes.begin() + m + 65, r.bytes.begin() + m + 71), std::string("Two\0h\0", 6));
}

// Catches a limit applied one too early: each description sits exactly on an edge.
TEST(Menuc, AcceptsDescriptionsOnTheEdges) {
    Tiny stated;  // derived fields stated correctly are accepted
    stated.extra = "current 1 result 1 item_count 1 length 57";
    stated.library = "first_menu 1 menu_count 1 total_length 161";
    stated.items += "  text_offset 48\n";
    Tiny full_field;  // text of width + 1 characters
    full_field.items = "item 1 flags 0x41 col 2 row 1 width 4 value 1\n  text \"Hello\"\n";
    Tiny long_name;
    long_name.name = "ABCDEFGH";
    Tiny many;  // 254 items
    many.head = "left 1 top 1 dx 10 dy 4 frame_kind 2 frame_style 2 options 0x05 state 0x01";
    many.items.clear();
    for (int i = 1; i <= 254; ++i)
        many.items += "item " + std::to_string(i) + " flags " + (i == 1 ? "0x41" : "0x01") +
                      " col 2 row 1 width 5 value 1\n  text \"x\"\n";
    Tiny quoted;  // \" is one quote, other backslashes are themselves, 0xNN and pad add characters
    quoted.items = "item 1 flags 0x41 col 2 row 1 width 20 value 1\n"
                   "  text \"a\\\"b\\c\" 0x1B pad 8 \"z\"\n";
    for (const Tiny* t : {&stated, &full_field, &long_name, &many, &quoted}) {
        Outcome r = compile(t->text());
        EXPECT_EQ(r.status, 0) << r.errors << "\n" << t->text().substr(0, 400);
    }
    Outcome q = compile(quoted.text());
    ASSERT_EQ(q.status, 0);
    EXPECT_EQ(std::string(q.bytes.begin() + 104 + 48, q.bytes.begin() + 104 + 58), std::string("a\"b\\c\x1B  z\0", 10));
}

// Catches a refusal that is missing, points at the wrong line, or leaves an output file behind.
TEST(Menuc, RefusesBadDescriptionsWithFileAndLine) {
    struct Case {
        const char* what;
        std::string description;
        int line;
        const char* message;
    };
    auto tiny = [](auto change) {
        Tiny t;
        change(t);
        return t.text();
    };
    const std::string item1 = "item 1 flags 0x41 col 2 row 1 width 5 value 1\n  text \"Hello\"\n";
    const std::string item2 = "item 2 flags 0x01 col 2 row 2 width 5 value 2\n  text \"Two\"\n";
    std::string many;
    for (int i = 1; i <= 255; ++i)
        many += "item " + std::to_string(i) + " flags " + (i == 1 ? "0x41" : "0x01") +
                " col 2 row 1 width 5 value 1\n  text \"x\"\n";
    const Case cases[] = {
        {"unknown field", tiny([](Tiny& t) { t.extra = "current 1 colour 3"; }), 7, "unknown field \"colour\""},
        {"unknown item field", tiny([&](Tiny& t) { t.items = item1 + "  hotkey 3\n"; }), 10, "unknown field \"hotkey\""},
        {"text longer than width + 1",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x41 col 2 row 1 width 3 value 1\n  text \"Hello\"\n"; }), 9,
         "longer than its field"},
        {"second ITEM_DEFAULT",
         tiny([&](Tiny& t) { t.items = item1 + "item 2 flags 0x41 col 2 row 2 width 5 value 2\n  text \"Two\"\n"; }), 10,
         "second item with ITEM_DEFAULT"},
        {"current not the default item", tiny([&](Tiny& t) { t.extra = "current 2"; t.items = item1 + item2; }), 7,
         "current is 2 but the ITEM_DEFAULT item is 1"},
        {"no default item",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x01 col 2 row 1 width 5 value 1\n  text \"Hello\"\n"; }), 4,
         "no item with ITEM_DEFAULT"},
        {"record length past 16 bits", tiny([&](Tiny& t) { t.items = item1 + "  action \"\" pad 70000\n"; }), 4,
         "more than a 16-bit length"},
        {"total length past 16 bits",
         tiny([&](Tiny& t) {
             t.items = item1 + "  action \"\" pad 40000\nmenu TWO\n  " + t.head + "\n  title \"\"\n  current 1\n" +
                       item1 + "  action \"\" pad 40000\n";
         }),
         11, "more than a 16-bit total_length"},
        {"more than 254 items", tiny([&](Tiny& t) { t.items = many; }), 8 + 2 * 254, "not 1 to 254"},
        {"a missing item number", tiny([&](Tiny& t) { t.items = item1 + "item 3" + item2.substr(6); }), 4, "no item 2"},
        {"name longer than 8", tiny([](Tiny& t) { t.name = "ABCDEFGHI"; }), 4, "longer than 8 characters"},
        {"stated length disagrees", tiny([](Tiny& t) { t.extra = "current 1 length 58"; }), 7,
         "length is 0x3A here but the menus make it 0x39"},
        {"stated result disagrees", tiny([](Tiny& t) { t.extra = "current 1 result 2"; }), 7, "result is 0x2"},
        {"stated text_offset disagrees", tiny([&](Tiny& t) { t.items = item1 + "  text_offset 47\n"; }), 10,
         "text_offset is 0x2F"},
        {"stated total_length disagrees", tiny([](Tiny& t) { t.library = "first_menu 1 total_length 4437"; }), 1,
         "total_length is 0x1155"},
        {"8-bit field overflow", tiny([](Tiny& t) { t.extra = "current 1 hot_attr 256"; }), 7, "does not fit in 8 bits"},
        {"16-bit field overflow",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x41 col 2 row 1 width 5 value 65536\n  text \"x\"\n"; }), 8,
         "does not fit in 16 bits"},
        {"selectable item with value 0",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x41 col 2 row 1 width 5 value 0\n  text \"x\"\n"; }), 8,
         "non-zero value"},
        {"field given twice",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x41 col 2 row 1 width 5 value 0x80 flags 1\n  text \"x\"\n"; }), 8,
         "flags given twice"},
        {"unknown flag bit",
         tiny([](Tiny& t) { t.items = "item 1 flags 0x45 col 2 row 1 width 5 value 1\n  text \"x\"\n"; }), 8,
         "unknown bit"},
        {"missing head field", tiny([](Tiny& t) { t.head = "left 1 top 1 dx 40 frame_kind 2 frame_style 2 options 0x05 state 0x01"; }), 4,
         "has no dy"},
        {"missing text", tiny([](Tiny& t) { t.items = "item 1 flags 0x41 col 2 row 1 width 5 value 1\n"; }), 8, "has no text"},
        {"unterminated string", tiny([](Tiny& t) { t.title = "\"abc"; }), 6, "unterminated string"},
        {"non-ASCII in a string", tiny([](Tiny& t) { t.title = "\"caf\xC3\xA9\""; }), 6, "write other characters as 0xNN"},
        {"zero byte in a text", tiny([](Tiny& t) { t.items = "item 1 flags 0x41 col 2 row 1 width 5 value 1\n  text \"a\" 0x00\n"; }), 9,
         "zero byte"},
        {"help longer than the help line",
         tiny([&](Tiny& t) { t.items = item1 + "  help \"" + std::string(38, 'h') + "\"\n"; }), 10, "longer than the help line"},
        {"title wider than the frame",
         tiny([](Tiny& t) { t.head = "left 1 top 1 dx 10 dy 4 frame_kind 2 frame_style 2 options 0x0D state 0x01"; t.title = "\"123456789\""; }),
         6, "title is 9 characters"},
        {"menu off the screen", tiny([](Tiny& t) { t.head = "left 41 top 1 dx 40 dy 4 frame_kind 2 frame_style 2 options 0x05 state 0x01"; }),
         4, "does not fit on the 80 x 25 screen"},
        {"first_menu out of range", tiny([](Tiny& t) { t.library = "first_menu 2"; }), 1, "first_menu 2"},
        {"item outside a menu", "library first_menu 1\n  source \"x\"\nitem 1 flags 0\n", 3, "item outside a menu"},
        {"no library", "menu A\n", 1, "no library block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r = compile(c.description);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(r.wrote);
        const std::string where = r.source + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(r.errors.rfind(where, 0), 0u) << r.errors << "expected to begin with " << where;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    }
}

// Catches the dump mode drifting from what the program embeds.
TEST(Menuc, DumpOfTheProgramsDescriptionIsTheEmbeddedLibrary) {
    std::ifstream f(CFGMENUS_PATH, std::ios::binary);
    ASSERT_TRUE(f);
    std::ostringstream s;
    s << f.rdbuf();
    Outcome r = compile(s.str());
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.bytes.size(), CFG_MENU_LIBRARY_SIZE);
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), cfg_menu_library_data));
}

}  // namespace
