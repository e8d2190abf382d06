// SPDX-License-Identifier: BSD-2-Clause
// Start-up after the command line: the display, the statistics and the counters, made ready in a fixed order.
#include "control/startup.h"

#include "control/resources.h"
#include "control/settings.h"
#include "control/shutdown.h"
#include "control/status_front.h"
#include "control/tile_size.h"
#include "display/colour.h"
#include "display/dock_surface.h"
#include "display/frame.h"
#include "display/tooltip.h"
#include "display/tray_icon.h"
#include "sampling/cpu_counters.h"
#include "sampling/kernel_record.h"
#include "states/shown_states.h"
#include "stats/bar.h"
#include "stats/history.h"
#if !defined(__FreeBSD__)
#include "sampling/linux_counter_file.h"
#endif

// Sampling and the statistics read no settings of their own accord: what they
// need of them they are handed here, once the command line and the
// resources have both had their say. The bar's samples go with its ring.
void hand_out_settings()
{
	counter_choice.cpu = settings.cpu;
	counter_choice.cores = settings.cores != 0;
	nice_as_idle = settings.nonice != 0;
#if !defined(__FreeBSD__)
	counter_file_path = settings.stat_device;
#endif
	updates_per_column = settings.history;
	// Every step from here on sizes its work by the states the tile shows.
	choose_shown_states(settings.state_color_given, kernel_counts_steal_and_iowait());
}

void start_up(int argc, char **argv)
{
	open_display();
	Display *display = dock.display;
	// Resources live on the server, so they can only come now; nothing so far
	// has read a setting they may give.
	apply_x_resources(display, dock.screen);
	// The sni resource asks for the panel's status icon, which needs no display.
	if (settings.sni != 0) {
		XCloseDisplay(display);
		dock.display = nullptr;
		run_as_status_item();
	}
	hand_out_settings();

	palette.bg_pixel = alloc_named_color(settings.bg_color, display, dock.root_window);
	palette.fg_pixel = alloc_named_color(settings.fg_color, display, dock.root_window);
	plan_tile();
	if (!create_frame_pixmap(display, dock.root_window))
		shutdown(1);
	// Before the windows: a tile without a bevel paints its empty wells in
	// the idle colour as soon as there is a graphics context to paint with.
	alloc_segment_pixels(display, dock.root_window);

	create_dock_windows(argc, argv);
	if (settings.tooltip)
		setup_tooltip();
	// With -tray the tile windows stay unmapped, whatever -withdrawn or
	// -iconic say: they only carry the names and the command line, and the
	// tray icon is a window of its own.
	if (settings.tray)
		setup_tray_icon();
	else
		XMapWindow(display, dock.main_window);

	if (!allocate_average_ring(settings.samples))
		shutdown(1);
	bind_counter_sources();
	read_cpu_counters();
	await_first_event();
	show_tooltip_if_pointer_on_tile();
}
