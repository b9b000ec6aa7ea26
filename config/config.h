// The configuration program: start-up, the main menu loop, the items editor,
// text and number entry, and the colour selection screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/items.h"
#include "config/record.h"
#include "menu/menu.h"
#include "screen/numfmt.h"

// Program entry: option mode (/H) or interactive mode.  Never returns.
[[noreturn]] void cfg_start(int argc, char** argv);
// Option mode on its argument ("/Hd:\tools"): reads the record, stores the
// path, writes the record and ends.
[[noreturn]] void cfg_option_mode(const char* argument);

// What the command line writes: standard output as it is, and the end on a
// file operation's code, its fault (cfg_file_fault) told on standard error
// when it failed.  Other lines for people go through process_tell.
void cfg_write_out(std::string_view text);
[[noreturn]] void cfg_end_with(uint16_t result);
// Why a path is refused, after the name of what holds it.
inline constexpr const char* CFG_PATH_NOT_CP437 = "has a character that QVANE.COM cannot store (code page 437)";

// Main menu loop.
struct CfgMenus {
    Menu* main;
    Menu* config;
    Menu* path;
    Menu* files;
    Menu* formsize;
    Menu* readerr;
    Menu* save;
    Menu* writeerr;
    Menu* quit;
    Menu* openerr;
    Menu* badver;
    Menu* restore;
};
extern CfgMenus cfg_menus;
extern uint16_t changes_made;

[[noreturn]] void cfg_interactive();
[[noreturn]] void cfg_exit(uint16_t code);
uint16_t cfg_run_menu(Menu* menu);
uint16_t cfg_show_and_run_menu(Menu* menu);
void cfg_set_retrace_wait(uint16_t on);

// Configuration items editor.
inline constexpr uint8_t CFG_VALUE_COLUMN = 56;
void cfg_edit_items();
void cfg_format_item(uint8_t item);
void cfg_set_item_text(Menu* menu, uint8_t item, uint8_t position, const char* text);
void cfg_cycle_value(uint8_t* byte, uint8_t reset, uint8_t highest);
void cfg_redraw_item(Menu* menu, uint8_t item);

// Text and number entry.
void cfg_edit_line(uint8_t row, uint8_t column, char* text, uint8_t max);
int cfg_parse_number(const char* text, uint16_t* value);
void cfg_prompt_number(uint8_t row, uint8_t column, uint16_t* value);
const char* cfg_number_text(uint32_t value);
extern char cfg_number_buffer[NUMBER_TEXT_SIZE];  // the last cfg_number_text result

// Colour selection screen.
void cfg_color_selection();

// For running the program many times in one process (tests, the fuzz
// targets, the screenshot tool): puts every static of the program back as
// it was when loaded, from the working record and changes_made through the
// menu library's bytes down to the screen services' state.  The installed
// platform services are left alone.
void cfg_reset_program();
// The menu library's bytes as built, before any run changed them.
const uint8_t* cfg_menu_library_as_built();
