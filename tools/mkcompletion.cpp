// Writes the bash completion script of qvconfig from the program's own table
// of settings: the options, every setting's name, and the values of each
// choice and colour, so that the script never names a setting the program
// does not have.  Run by the build; installed as
// share/bash-completion/completions/qvconfig.
//
//   mkcompletion <output file>
#include <cstdio>
#include <string>
#include <vector>

#include "config/settings/settings.h"

namespace {

// A word as bash reads it inside double quotes.
std::string quoted(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        // These four characters keep a special meaning inside double quotes, so each gets a
        // backslash: the word a$b comes out as "a\$b". A blank needs none, since the quotes keep
        // the word whole.
        if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string script() {
    std::string names;
    std::string cases;
    for (std::size_t i = 0; i < CFG_SETTING_COUNT; ++i) {
        // Appended piece by piece: GCC 12 at -O3 takes "literal" + string
        // for an overlapping copy (-Wrestrict) where there is none.
        if (i) names += ' ';
        // Names go in unquoted, as one blank-separated string that compgen -W splits again, so a
        // name must not hold a blank or a character special inside double quotes.
        names += cfg_setting_name(i);
        std::vector<std::string> choices = cfg_setting_choices(i);
        // A setting without choices gets no case arm, but its name is still offered after --get
        // and --set.
        if (choices.empty()) continue;
        cases += "        ";
        cases += cfg_setting_name(i);
        // A setting n with the choices a and "b c" yields the arm n) values=("a" "b c") ;; and the
        // quotes keep "b c" a single array element.
        cases += ") values=(";
        for (std::size_t k = 0; k < choices.size(); ++k) {
            if (k) cases += ' ';
            cases += quoted(choices[k]);
        }
        cases += ") ;;\n";
    }
    std::string options;
    // The blank after each word also parts the last one from --help.
    for (const CfgTextOption& option : cfg_text_options) options += std::string(option.word) + " ";
    options += "--help --version";
    std::string colours;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int a = 0; a < 256; ++a) {
        if (a) colours += ' ';
        colours += quoted(cfg_colour_name(static_cast<uint8_t>(a)));
    }

    return "# bash completion for qvconfig: options, setting names and their values.\n"
           "# Written by mkcompletion from the program's table of settings: change it there.\n"
           "_qvconfig() {\n"
           "    # The line up to the cursor, split at blanks not escaped only, so that\n"
           "    # NAME=VALUE stays one word whatever COMP_WORDBREAKS holds.\n"
           "    local line=${COMP_LINE:0:COMP_POINT} cur= i\n"
           "    for ((i = ${#line} - 1; i >= 0; i--)); do\n"
           "        [[ ${line:i:1} == [[:space:]] ]] && ((i == 0)) && break\n"
           "        [[ ${line:i:1} == [[:space:]] && ${line:i-1:1} != \\\\ ]] && break\n"
           "        cur=${line:i:1}$cur\n"
           "    done\n"
           "    local -a words=(${line:0:i+1})\n"
           "    local prev=${words[${#words[@]}-1]}\n"
           "    local names=\"" + names + "\"\n"
           "    COMPREPLY=()\n"
           "    case $prev in\n"
           "    --file|--apply)\n"
           "        compopt -o default 2>/dev/null\n"
           "        return ;;\n"
           "    --get)\n"
           "        COMPREPLY=($(compgen -W \"$names\" -- \"$cur\"))\n"
           "        return ;;\n"
           "    --set)\n"
           "        if [[ $cur != *=* ]]; then\n"
           "            compopt -o nospace 2>/dev/null\n"
           "            COMPREPLY=($(compgen -S = -W \"$names\" -- \"$cur\"))\n"
           "            return\n"
           "        fi\n"
           "        local name=${cur%%=*} value=${cur#*=} prefix=\n"
           "        value=${value//\\\\ / }\n"
           "        # Bash replaces only what follows the last word break.\n"
           "        [[ $COMP_WORDBREAKS == *=* ]] || prefix=$name=\n"
           "        local -a values=()\n"
           "        case $name in\n" +
           cases +
           "        colour.*|monochrome.*) values=(" + colours + ") ;;\n"
           "        esac\n"
           "        local v\n"
           "        for v in \"${values[@]}\"; do\n"
           "            [[ ${v^^} == \"${value^^}\"* ]] && COMPREPLY+=(\"$prefix$(printf '%q' \"$v\")\")\n"
           "        done\n"
           "        return ;;\n"
           "    esac\n"
           "    COMPREPLY=($(compgen -W \"" + options + "\" -- \"$cur\"))\n"
           "}\n"
           "complete -F _qvconfig qvconfig\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkcompletion <output file>\n");
        return 64;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    const std::string text = script();
    // The order matters: the null test guards the write, and fclose comes last because buffered
    // text may fail to reach the disk only then. A failed run can leave an empty or partial output
    // file behind.
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "mkcompletion: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
