// SPDX-License-Identifier: BSD-2-Clause
// The idle icon as the panels' tests look for it: its colours, its picture at each size, and where a colour is on a screen.
#include "tests/sni/idle_icon.h"

#include <cstdio>

Pixels expected_idle_icon(int side, uint32_t idle_colour)
{
	Pixels picture;
	picture.width = side;
	picture.height = side;
	picture.rgb.assign(static_cast<size_t>(side * side), idle_colour);
	// Only column 2 turns dark, so columns 0 and 1 and the last one keep the idle colour, and
	// find_colour's box around a drawn icon still spans the full side.
	if (side >= 20)
		for (int y = 0; y < side; ++y)
			picture.rgb[static_cast<size_t>(y * side + 2)] = DARK_EDGE;
	return picture;
}

Found find_colour(const Pixels &screen, uint32_t colour)
{
	// The edges start inside out, so the first match sets all four; right stays -1 only when
	// nothing matched.
	int left = screen.width, top = screen.height, right = -1, bottom = -1, count = 0;
	for (int y = 0; y < screen.height; ++y)
		for (int x = 0; x < screen.width; ++x)
			if (screen.rgb[static_cast<size_t>(y * screen.width + x)] == colour) {
				left = x < left ? x : left;
				right = x > right ? x : right;
				top = y < top ? y : top;
				bottom = y > bottom ? y : bottom;
				++count;
			}
	if (right < 0)
		return Found{};
	// Both edges are inclusive, hence the 1: columns 10 to 33 are 24 wide. Separate patches of the
	// colour share one box.
	return Found{left, top, right - left + 1, bottom - top + 1, count};
}

// The box must lie within the screen, as indexes go unchecked; an empty Found gives an empty
// picture.
Pixels cut_out(const Pixels &screen, const Found &box)
{
	Pixels part;
	part.width = box.width;
	part.height = box.height;
	for (int y = box.y; y < box.y + box.height; ++y)
		for (int x = box.x; x < box.x + box.width; ++x)
			part.rgb.push_back(screen.rgb[static_cast<size_t>(y * screen.width + x)]);
	return part;
}

void print_shown_after(const char *host, const char *when, std::chrono::steady_clock::time_point started)
{
	const auto ms =
	    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
	printf("[ figures  ] %s, %s: shown after %lld ms\n", host, when, static_cast<long long>(ms));
}
