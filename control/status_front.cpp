// SPDX-License-Identifier: BSD-2-Clause
// The applet as a StatusNotifierItem: start-up without any X connection, and the loop over the wait list.
//
// With -sni the tile lives on the D-Bus session bus (sni/): no display is
// opened, so the applet runs where there is no X server at all, such as a
// Wayland session without Xwayland. Start-up hands out the settings, binds
// the counters and draws the first look; then the bus is joined. The loop
// runs a due update first, then sleeps in poll() over the wait list (the
// bus descriptor, and a deadline when the library has a timeout) for 10 ms,
// or with -wait until the next update is due, and hands what arrived to
// the front; the clicks the hosts asked for then run like clicks on the tile.
#include "control/status_front.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>

#include "control/events.h"
#include "control/main_loop.h"
#include "control/settings.h"
#include "control/startup.h"
#include "control/tick_wait.h"
#include "control/tile_size.h"
#include "display/tooltip_text.h"
#include "sampling/cpu_counters.h"
#include "sampling/kernel_record.h"
#include "sni/status_item.h"
#include "states/shown_states.h"
#include "stats/bar.h"
#include "waiting/wait_list.h"

namespace {

constexpr int TICK_MS = 10;
// A -wait sleep looks at the clock at least this often, so that a wall clock
// set meanwhile delays an update by a second at most.
constexpr int LONGEST_WAIT_MS = 1000;

// An RGB colour of "#rrggbb" or "#rgb"; fallback for any other text.
uint32_t parse_rgb(const char *text, uint32_t fallback)
{
	if (text == nullptr || text[0] != '#')
		return fallback;
	const size_t length = strlen(text + 1);
	char *end = nullptr;
	const unsigned long value = strtoul(text + 1, &end, 16);
	if (end == nullptr || *end != '\0')
		return fallback;
	if (length == 6)
		return static_cast<uint32_t>(value);
	if (length == 3) {
		const uint32_t r = (value >> 8) & 0xf, g = (value >> 4) & 0xf, b = value & 0xf;
		return (r * 0x11) << 16 | (g * 0x11) << 8 | b * 0x11;
	}
	return fallback;
}

// Each state's colour: the one given, else the default look's.
void choose_state_rgb(uint32_t rgb[STATE_COUNT])
{
	const uint32_t background = parse_rgb(settings.bg_color, 0x303030);
	const uint32_t foreground = parse_rgb(settings.fg_color, 0x20b2aa);
	const uint32_t defaults[STATE_COUNT] = {0x177f79, 0x1a948d, foreground, 0xd55e00, 0xf0e442, 0xe69f00, background};
	for (int state = 0; state < STATE_COUNT; ++state)
		rgb[state] = settings.state_color_given[state] ? parse_rgb(settings.state_colors[state], defaults[state])
		                                               : defaults[state];
}

void put_pixel(uint8_t *pixel, uint32_t rgb)
{
	pixel[0] = 0xff;
	pixel[1] = static_cast<uint8_t>(rgb >> 16);
	pixel[2] = static_cast<uint8_t>(rgb >> 8);
	pixel[3] = static_cast<uint8_t>(rgb);
}

// Each icon as one stack of the bar's shares, idle at the top and user
// time at the bottom, a row for each share of the side.
void draw_icons(const float percentages[STATE_COUNT])
{
	uint32_t rgb[STATE_COUNT];
	choose_state_rgb(rgb);
	for (int index = 0; index < STATUS_ICON_COUNT; ++index) {
		const int side = STATUS_ICON_SIDES[index] * settings.scale;
		status_look.sides[index] = side;
		int row = 0;
		for (int place = 0; place < shown_states.count; ++place) {
			const CpuState state = shown_state_at(place);
			int rows = static_cast<int>(percentages[state] * static_cast<float>(side) / 100.0f + 0.5f);
			if (place == shown_states.count - 1 || row + rows > side)
				rows = side - row;
			for (int end = row + rows; row < end; ++row)
				for (int x = 0; x < side; ++x)
					put_pixel(&status_look.icons[index][(row * side + x) * 4], rgb[state]);
		}
	}
}

// The figures as text, a line for each shown state and one for the busiest CPU.
void write_tooltip_text(const TooltipFigures &figures)
{
	TooltipText text = {};
	format_tooltip_text(&text, figures.percentages, figures.busiest_cpu, figures.busy_percentage);
	char *out = status_look.tooltip_text;
	size_t room = sizeof status_look.tooltip_text;
	out[0] = '\0';
	for (int line = 0; line < text.line_count; ++line) {
		const int written = snprintf(out, room, line == 0 ? "%s" : "\n%s", text.lines[line]);
		if (written < 0 || static_cast<size_t>(written) >= room)
			break;
		out += written;
		room -= static_cast<size_t>(written);
	}
}

// Draws the look of the latest figures and tells the hosts what changed.
void present_latest()
{
	const TooltipFigures figures = tooltip_figures();
	draw_icons(figures.percentages);
	write_tooltip_text(figures);
	present_status_item();
}

void run_requested_clicks()
{
	StatusClick click;
	while (take_status_click(&click))
		run_click_command(click.button, click.activation_token);
}

int64_t monotonic_ms()
{
	timespec now = {};
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How long the next sleep may last: 10 ms, or with -wait until the next
// update is due; never past the soonest deadline of the wait list, and not
// at all while the library holds messages it has read.
int sleep_ms()
{
	if (status_item_messages_queued())
		return 0;
	int64_t ms = TICK_MS;
	if (settings.wait_for_events != 0) {
		timespec wall = {};
		clock_gettime(CLOCK_REALTIME, &wall);
		const int64_t seconds = seconds_until_due(wall.tv_sec);
		if (seconds == 0)
			return 0;
		const timespec aim = aim_wake_up(wall.tv_sec, seconds, wall, 0);
		const int64_t ns = (static_cast<int64_t>(aim.tv_sec) - wall.tv_sec) * 1000000000 + (aim.tv_nsec - wall.tv_nsec);
		ms = (ns + 999999) / 1000000;
		if (ms > LONGEST_WAIT_MS)
			ms = LONGEST_WAIT_MS;
	}
	const int64_t deadline = soonest_wait_deadline();
	if (deadline != NO_DEADLINE) {
		const int64_t until = deadline - monotonic_ms();
		ms = until < 0 ? 0 : until < ms ? until : ms;
	}
	return static_cast<int>(ms);
}

// Sleeps in poll() over the wait list's descriptors and notes in each entry what arrived.
void wait_on_list(int ms)
{
	pollfd fds[MAX_WAIT_ENTRIES];
	int map[MAX_WAIT_ENTRIES];
	nfds_t count = 0;
	for (int index = 0; index < wait_list.count; ++index) {
		WaitEntry &entry = wait_list.entries[index];
		entry.arrived = 0;
		if (entry.fd < 0)
			continue;
		fds[count].fd = entry.fd;
		fds[count].events = static_cast<short>(((entry.wanted & WAIT_READABLE) != 0 ? POLLIN : 0) |
		                                       ((entry.wanted & WAIT_WRITABLE) != 0 ? POLLOUT : 0));
		fds[count].revents = 0;
		map[count] = index;
		++count;
	}
	if (poll(fds, count, ms) <= 0)
		return;
	for (nfds_t slot = 0; slot < count; ++slot) {
		const short got = fds[slot].revents;
		WaitEntry &entry = wait_list.entries[map[slot]];
		entry.arrived = static_cast<uint16_t>(((got & POLLIN) != 0 ? WAIT_READABLE : 0) |
		                                      ((got & POLLOUT) != 0 ? WAIT_WRITABLE : 0) |
		                                      ((got & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? WAIT_HANGUP : 0));
	}
}

} // namespace

void run_as_status_item()
{
	if (!status_item_built_in()) {
		puts("dovik: -sni is not built in: this dovik was built without D-Bus (libdbus-1)");
		exit(1);
	}
	// The panel's icon stands for the tile, the tray icon and the docks:
	// their options have nothing to do, and the hosts show the tooltip.
	settings.tray = 0;
	settings.tooltip = 0;
	hand_out_settings();
	plan_tile();
	if (!allocate_average_ring(settings.samples))
		exit(1);
	bind_counter_sources();
	read_cpu_counters();
	present_latest();
	start_status_item();
	for (;;) {
		if (take_due_update()) {
			run_update();
			present_latest();
		}
		wait_on_list(sleep_ms());
		handle_status_item_bus();
		run_requested_clicks();
	}
}
