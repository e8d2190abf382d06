// SPDX-License-Identifier: BSD-2-Clause
// What dovik writes for -V, for help or a bad argument, and for a CPU past its limit, written out by hand.
// The command line test and the command line fuzz target both check the parser against these.
#pragma once

// Spells out three whole messages as character arrays, each closed by its own newline, so output
// can be compared with them byte for byte. They are plain literals that take nothing from the
// program's constants, so a changed option, wording or limit has to be repeated here by hand.
// sizeof on an array counts the closing NUL, one more than the text's length.
inline constexpr char VERSION_TEXT[] = "dovik : Quellmark CPU usage statistics monitor version 1.11\n";
// The pieces join into one string, so each needs its own newline or two options would run
// together. Tabs and spaces are mixed but line up at 8-column stops: "-nonice" is 7 wide and two
// tabs take it to 16, just as 14 spaces do after "-V". Swapping one for the other looks the same
// on a terminal but changes the bytes. The last piece adds an empty line.
inline constexpr char USAGE_TEXT[] =
	"Usage : dovik [options ...]\n"
	"\n"
	"-V              print version and exit\n"
	"-h -H -help     print this message\n"
	"-title <name>\tset the window/icon title to this name\n"
	"-u <secs>       the update interval in seconds\n"
	"-cpu <num>      the CPU number to show\n"
	"-samples <num>  the number of samples in the average\n"
	"-history <num> \tthe number of samples for the running history\n"
	"-nonice\t\tshow nice CPU time as idle time\n"
	"-display <name> the name of the display to use\n"
	"-position <xy>  position on the screen (geometry)\n"
	"-withdrawn      start in withdrawn shape (for WindowMaker)\n"
	"-iconic         start iconized\n"
	"-standout       standing out rather than being pushed in\n"
	"-exe <command>\texecute command on mouse click\n"
	"-dev <device>\tuse the specified file as stat device\n"
	"\n"
	"-bg <color>\tbackground color\n"
	"-fg <color>\tbase foreground color\n"
	"-sys <color>\tcolor for system CPU time\n"
	"-nice <color>\tcolor for nice CPU time\n"
	"-user <color>\tcolor for user CPU time\n"
	"-idle <color>\tcolor for idle CPU time\n"
	"-wait           sleep until an event or the next update instead of every 10 ms\n"
	"-scale <num>    draw the tile this many times larger (1 to 4)\n"
	"-cores          show each CPU's last interval in the history area\n"
	"-tooltip        show the figures while the pointer is on the tile\n"
	"-name <name>    the instance name, for WM_CLASS and X resources\n"
	"-xrm <resource> an X resource line, as in ~/.Xresources\n"
	"-left <cmd>     execute command on a left click instead\n"
	"-middle <cmd>   execute command on a middle click instead\n"
	"-right <cmd>    execute command on a right click instead\n"
	"-nowheel        the mouse wheel executes no command\n"
	"-palette <name> state colours: default, or safe for colour-blind eyes\n"
	"-tray           an icon in the panel's system tray instead of the tile\n"
	"-size <WxH|N>   draw the tile at this size in pixels, 8 to 256 a side\n"
	"-irq <color>    show interrupt time apart ('palette': the palette's color)\n"
	"-steal <color>  show steal time apart ('palette': the palette's color)\n"
	"-iowait <color> show I/O wait time apart ('palette': the palette's color)\n"
	"-sni            an icon in the panel's status notifier area, over D-Bus, with no X\n"
	"--version       print version and exit, as -V does\n"
	"--help          print this message, as -h does\n"
	"\n";
// The 16 is part of the literal and follows no constant.
inline constexpr char CPU_LIMIT_TEXT[] =
	"dovik: The maximum number of CPUs supported was restricted to 16 at compilation\n";
