// SPDX-License-Identifier: BSD-2-Clause
// For tests that run the program's start-up and updates in their own process: a load of a few CPUs and the main window read back.
#pragma once
// gtest first: X11's None and Bool macros would break its templates.
#include "tests/e2e/harness.h"

#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "control/events.h"
#include "display/dock_surface.h"
#include "display/render.h"

// The counters of CPUS CPUs growing by uneven steps, the same every run: a
// small linear congruential generator stands in for a real machine's load.
// With every_state, irq, steal and iowait grow too.
template <int CPUS>
struct TestLoad {
	uint32_t state;
	bool every_state;
	CpuTimes cpus[CPUS] = {};

	uint32_t next(uint32_t range)
	{
		state = state * 1103515245u + 12345u;
		return (state >> 16) % range;
	}

	void grow()
	{
		for (CpuTimes &times : cpus) {
			times.user += next(60);
			times.nice += next(12);
			times.system += next(40);
			if (every_state) {
				times.irq += next(10);
				times.steal += next(8);
				times.iowait += next(15);
			}
			times.idle += next(150);
		}
	}

	std::string file() const
	{
		CpuTimes total = {};
		for (const CpuTimes &times : cpus) {
			total.user += times.user;
			total.nice += times.nice;
			total.system += times.system;
			total.irq += times.irq;
			total.steal += times.steal;
			total.iowait += times.iowait;
			total.idle += times.idle;
		}
		std::string text = stat_line("cpu", total);
		for (int cpu = 0; cpu < CPUS; ++cpu)
			text += stat_line("cpu" + std::to_string(cpu), cpus[cpu]);
		return text + "intr 1 0\nctxt 2\n";
	}
};

// The tile as the main window shows it after a refresh, as the tick would
// make it, as 0xRRGGBB values (a 24-bit TrueColor screen): the window's
// top-left corner of the tile's size.
inline Pixels surface_pixels()
{
	XSync(dock.display, False);
	process_events();
	refresh_windows();
	XSync(dock.display, False);
	Pixels pixels;
	pixels.width = static_cast<int>(dock.surface_width);
	pixels.height = static_cast<int>(dock.surface_height);
	XImage *image = XGetImage(dock.display, dock.main_window, 0, 0, dock.surface_width, dock.surface_height,
	                          AllPlanes, ZPixmap);
	if (image == nullptr)
		return Pixels{};
	for (int y = 0; y < pixels.height; ++y)
		for (int x = 0; x < pixels.width; ++x)
			pixels.rgb.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff));
	XDestroyImage(image);
	return pixels;
}

// How many different colours a picture has: a well that kept only its face
// and one colour would prove nothing.
inline size_t colour_count(const Pixels &pixels)
{
	std::vector<uint32_t> seen;
	for (uint32_t rgb : pixels.rgb) {
		bool known = false;
		for (uint32_t colour : seen)
			known = known || colour == rgb;
		if (!known)
			seen.push_back(rgb);
	}
	return seen.size();
}
