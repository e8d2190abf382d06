// SPDX-License-Identifier: BSD-2-Clause
// An update of every statistic the tile shows, with or without a reading, and the figures handed to the picture.
#include "stats/figures.h"

#include "stats/bar.h"
#include "stats/cores.h"
#include "stats/history.h"

bool well_shows_cores = false;

// An update found no reading since the last interval was formed.
static bool reading_gap = false;

void update_stats()
{
	if (reading_gap) {
		reading_gap = false;
		if (well_shows_cores)
			cores_without_reading();
		else
			history_without_reading(true);
		bar_without_reading();
		return;
	}
	if (well_shows_cores)
		update_cores();
	else
		update_history();
	update_bar();
}

void update_without_reading()
{
	reading_gap = true;
	if (well_shows_cores)
		cores_without_reading();
	else
		history_without_reading(false);
	bar_without_reading();
}

TileFigures kept_figures()
{
	TileFigures figures = {};
	figures.bar_look = bar_look;
	bar_amounts(figures.bar_amounts, &figures.bar_total);
	figures.cores = well_shows_cores;
	figures.history = &history_columns;
	figures.cores_look = cores_view.look;
	figures.cpu_amounts = cores_view.cpu_amounts;
	figures.cpu_count = static_cast<uint32_t>(cores_view.cpu_count);
	return figures;
}

void reset_stats()
{
	reset_bar();
	reset_history();
	reset_cores();
	well_shows_cores = false;
	reading_gap = false;
}
