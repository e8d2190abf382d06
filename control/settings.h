// SPDX-License-Identifier: BSD-2-Clause
// The one record of everything the user can choose, and the only way text enters it.
#pragma once
#include <cstdint>

#include "picture/tile_geometry.h"
#include "states/cpu_states.h"

// Widths of the text fields, counting the terminating NUL.
enum : uint32_t {
	COLOR_WIDTH = 50,       // every colour
	TEXT_WIDTH = 50,        // the title and the position
	DISPLAY_WIDTH = 256,    // display_name: room for a host name of 255 characters
	DEVICE_WIDTH = 256,     // stat_device
	COMMAND_WIDTH = 252,    // a click command: 251 characters, the limit users know
	RULE_WIDTH = 1024,      // remote_rule: a recording rule's name or a PromQL expression
};

// Intervals in the bar's moving average when -samples gives none or too few.
constexpr int64_t DEFAULT_SAMPLES = 60;

struct Settings {
	int64_t update_interval;         // seconds between updates, >= 1
	int64_t history;                 // updates per history column, >= 1
	int64_t samples;                 // intervals in the bar's moving average, >= 1
	int32_t nonice;                  // 1: nice time counts as idle time
	int32_t cpu;                     // CPU shown: -1 for all together, else 0..MAX_CPUS-1
	char stat_device[DEVICE_WIDTH];  // counter file read by the Linux counter layer
	char bg_color[COLOR_WIDTH];      // frame shades, window background, default idle colour
	char fg_color[COLOR_WIDTH];      // default system colour, source of nice and user shades
	int32_t withdrawn;               // 1: start withdrawn, for docking
	int32_t iconic;                  // 1: start iconic
	char exe_command[COMMAND_WIDTH]; // the click command as given; empty runs nothing
	int32_t state_color_given[STATE_COUNT];  // 1: that state's colour came from the command line
	char title[TEXT_WIDTH];          // window name and icon name
	char display_name[DISPLAY_WIDTH]; // empty: Xlib's default display
	char position[TEXT_WIDTH];       // X geometry text, empty for none
	char state_colors[STATE_COUNT][COLOR_WIDTH];  // each state's colour (-user, -nice, -sys, -idle), in the order of CpuState
	int32_t pushed_in;               // 1: sunken frame, 0: raised (-standout)
	int32_t wait_for_events;         // 1: between ticks, sleep until an X event or the next update (-wait)
	int32_t tile_width;              // the tile's size in tile pixels (-size), each side 8..256
	int32_t tile_height;
	int32_t scale;                   // each tile pixel drawn as a scale x scale block, 1..4; a tray icon with too little room for it lowers it
	int32_t cores;                   // 1: the history well shows each CPU's last interval
	int32_t tooltip;                 // 1: the figures pop up while the pointer is over the tile
	char left_command[COMMAND_WIDTH];   // button 1's own command, when left_given
	char middle_command[COMMAND_WIDTH]; // button 2's, when middle_given
	char right_command[COMMAND_WIDTH];  // button 3's, when right_given
	int32_t left_given;                 // 1: button 1 runs left_command (empty: nothing), not exe_command
	int32_t middle_given;
	int32_t right_given;
	int32_t nowheel;                    // 1: the wheel (buttons 4 and 5) runs nothing
	char instance_name[TEXT_WIDTH];     // WM_CLASS instance, and the name resources are looked up under
	char palette_name[TEXT_WIDTH];      // the named colour set for the states state_colors leaves open
	int32_t tray;                       // 1: an icon in the system tray instead of the tile windows
	int32_t sni;                        // 1: a StatusNotifierItem on the D-Bus session bus, and no X connection
	char remote_rule[RULE_WIDTH];       // what a Prometheus server is asked for instead of the rates (-rule); empty: the rates
	char auth_file[DEVICE_WIDTH]; // the file of a remote source's user:password or Bearer token; empty: none
};

extern Settings settings;

// Writes every default, the empty click commands and the *_given flags at 0 included.
void set_defaults();

// Copies source into a buffer of width bytes (width >= 1), always terminated,
// cutting silently to width - 1 characters. Returns destination.
char *copy_bounded(char *destination, const char *source, uint32_t width);

// copy_bounded for a text shown to people: when source is valid UTF-8 the cut
// falls before the character that would not fit whole, else where
// copy_bounded puts it. Returns destination.
char *copy_bounded_characters(char *destination, const char *source, uint32_t width);

// True when text is well-formed UTF-8: no stray or missing continuation
// bytes, no overlong form, no surrogate, nothing past U+10FFFF.
bool is_valid_utf8(const char *text);
