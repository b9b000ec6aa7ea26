// The README and the manual page quote the screens' texts in their prose;
// these tests hold each quote to the built menu library, so that a text
// changed in config/cfgmenus fails here, naming the line to change, until
// the documents say what the screens say.
//
// What counts as a quoted screen text: in either document, a text in double
// quotes that begins with a capital letter and holds a blank ("Save
// configuration changes?"); in the README also a bold text of two words or
// more whose every word of four letters or more begins with a capital and
// that does not end in a full stop (**Restore Default Configuration**).
// Quotes of other kinds (key names, messages on standard error, which begin
// in lower case, one-word quotes) are not looked at; nor is code.  A screen
// text is a menu's title, or an item or help text, whole or one of its parts
// between runs of two or more blanks, with the blanks around it left out.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/menudata.h"

namespace {

std::string slurp(const char* path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Every text the screens can show, whole and in its parts.
std::set<std::string> screen_texts() {
    std::set<std::string> texts;
    auto add = [&texts](const std::string& s) {
        texts.insert(trimmed(s));
        for (std::size_t start = s.find_first_not_of(' '); start != std::string::npos;) {
            const std::size_t gap = s.find("  ", start);
            texts.insert(trimmed(s.substr(start, gap == std::string::npos ? gap : gap - start)));
            start = gap == std::string::npos ? gap : s.find_first_not_of(' ', gap);
        }
    };
    MenuLibrary* library = cfg_menu_library();
    for (uint16_t k = 1; k <= library->menu_count; ++k) {
        Menu* m = menu_by_number(library, k);
        add(menu_title(m));
        for (uint8_t i = 1; i <= m->item_count; ++i) {
            const char* text = menu_item_text(m, i);
            add(text);
            add(text + std::strlen(text) + 1);  // the help text
        }
    }
    texts.erase("");
    return texts;
}

struct Quote {
    int line;
    std::string text;
};

// Blanks, tabs and line ends as one blank.
std::string collapsed(const std::string& s) {
    std::string out;
    for (char c : s) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!(space && !out.empty() && out.back() == ' ')) out += space ? ' ' : c;
    }
    return out;
}

bool quoted_screen_text(const std::string& s) {
    return !s.empty() && std::isupper(static_cast<unsigned char>(s[0])) && s.find(' ') != std::string::npos;
}

bool bold_screen_text(const std::string& s) {
    if (s.empty() || s.back() == '.' || s.find(' ') == std::string::npos) return false;
    std::istringstream words(s);
    for (std::string w; words >> w;)
        if (w.size() >= 4 && !std::isupper(static_cast<unsigned char>(w[0]))) return false;
    return true;
}

// The README's quotes and bold texts outside code, with the line each begins on.
std::vector<Quote> readme_quotes(const std::string& text) {
    std::vector<Quote> quotes;
    int line = 1;
    bool fenced = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool line_start = i == 0 || text[i - 1] == '\n';
        if (line_start && text.compare(i, 3, "```") == 0) fenced = !fenced;
        if (text[i] == '\n') {
            ++line;
            continue;
        }
        if (fenced) continue;
        if (text[i] == '`') {  // a code span, to its closing backtick on the same line
            const std::size_t end = text.find_first_of("`\n", i + 1);
            if (end != std::string::npos && text[end] == '`') i = end;
            continue;
        }
        const bool bold = text.compare(i, 2, "**") == 0;
        if (text[i] != '"' && !bold) continue;
        const std::string close = bold ? "**" : "\"";
        const std::size_t from = i + close.size();
        const std::size_t end = text.find(close, from);
        // A quote ends within its paragraph.
        if (end == std::string::npos || text.substr(from, end - from).find("\n\n") != std::string::npos) continue;
        const std::string quoted = collapsed(text.substr(from, end - from));
        if (bold ? bold_screen_text(quoted) : quoted_screen_text(quoted)) quotes.push_back({line, quoted});
        for (std::size_t k = i; k < end; ++k) line += text[k] == '\n';
        i = end + close.size() - 1;
    }
    return quotes;
}

// The manual page's section headings (.SH and .SS), which its text refers
// to in quotes ("see EXIT STATUS").
std::set<std::string> manual_headings(const std::string& text) {
    std::set<std::string> headings;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind(".SH ", 0) != 0 && l.rfind(".SS ", 0) != 0) continue;
        std::string heading;
        for (char c : l.substr(4))
            if (c != '"') heading += c;
        headings.insert(heading);
    }
    return headings;
}

// The manual page's double-quoted texts, roff escapes read, outside comments
// and the title line, less those that name one of its own sections.
std::vector<Quote> manual_quotes(const std::string& text) {
    std::vector<Quote> quotes;
    const std::set<std::string> headings = manual_headings(text);
    std::istringstream in(text);
    int line = 0;
    for (std::string l; std::getline(in, l);) {
        ++line;
        if (l.rfind(".\\\"", 0) == 0 || l.rfind(".TH", 0) == 0) continue;
        for (std::size_t i = l.find('"'); i != std::string::npos; i = l.find('"', i + 1)) {
            const std::size_t end = l.find('"', i + 1);
            if (end == std::string::npos) break;
            std::string q;
            for (std::size_t k = i + 1; k < end; ++k) {
                if (l[k] == '\\' && k + 1 < end) {
                    const char e = l[++k];
                    if (e == 'e') q += '\\';
                    else if (e == '(' && l.compare(k + 1, 2, "aq") == 0) q += '\'', k += 2;
                    else q += e;  // \- and "\ " stand for the character itself
                } else {
                    q += l[k];
                }
            }
            if (quoted_screen_text(q) && !headings.count(q)) quotes.push_back({line, q});
            i = end;
        }
    }
    return quotes;
}

void expect_on_screens(const std::vector<Quote>& quotes, const char* file) {
    const std::set<std::string> texts = screen_texts();
    for (const Quote& q : quotes)
        if (!texts.count(q.text))
            ADD_FAILURE() << file << ":" << q.line << ": \"" << q.text
                          << "\" is quoted as a screen text, but no menu of the library shows it "
                             "(config/cfgmenus): quote the text the screen shows";
}

// Catches a README that still quotes a screen text after the text was changed.
TEST(Docs, ReadmeQuotesOnlyTextsTheScreensShow) {
    const auto quotes = readme_quotes(slurp(README_PATH));
    EXPECT_GE(quotes.size(), 5u) << "the README's quotes were not found";
    expect_on_screens(quotes, README_PATH);
}

// Catches a manual page that still quotes a screen text after the text was changed.
TEST(Docs, ManualPageQuotesOnlyTextsTheScreensShow) {
    const auto quotes = manual_quotes(slurp(MANUAL_PATH));
    EXPECT_GE(quotes.size(), 3u) << "the manual page's quotes were not found";
    expect_on_screens(quotes, MANUAL_PATH);
}

// Catches a checker that finds nothing wrong: a quote of a text the library lacks, and a
// screen text split over two lines, are found with their lines; other quotes are left alone.
TEST(Docs, FindsQuotedScreenTextsAndTheirLines) {
    const auto quotes = readme_quotes("# Title\n\nSay \"Save the\n  changes?\" or `\"Code Span\"`.\n"
                                      "```\n\"In A Block\"\n```\n- **Quit Now** and **Main menu.**, \"cannot open\"\n");
    ASSERT_EQ(quotes.size(), 2u);
    EXPECT_EQ(quotes[0].line, 3);
    EXPECT_EQ(quotes[0].text, "Save the changes?");
    EXPECT_EQ(quotes[1].line, 8);
    EXPECT_EQ(quotes[1].text, "Quit Now");
    const auto manual = manual_quotes(".\\\" \"A Comment\"\n.TH X 1 \"\" \"User Commands\"\n.IR \"Don\\(aqt Go\\-On\" ,\n");
    ASSERT_EQ(manual.size(), 1u);
    EXPECT_EQ(manual[0].line, 3);
    EXPECT_EQ(manual[0].text, "Don't Go-On");
    EXPECT_FALSE(screen_texts().count("Save the changes?"));
}

}  // namespace
