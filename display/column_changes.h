// SPDX-License-Identifier: BSD-2-Clause
// Which rows of one bar or history column change their pixel between what a window shows and what it should show.
#pragma once
#include <cstdint>

#include "picture/picture.h"
#include "states/cpu_states.h"

// The colours of runs that paint no state: the empty face, and the no-reading look.
constexpr int FACE_COLOUR = STATE_COUNT;
constexpr int NO_READING_COLOUR = STATE_COUNT + 1;

// Every colour a run can have.
constexpr int RUN_COLOURS = STATE_COUNT + 2;

// The colours of a stack: the shown states from the top of the well down
// (idle first), and the pixel of each colour a run can have: each state's,
// the well's empty face, which an empty column shows from top to bottom,
// and the no-reading look, which a column without a reading shows so.
struct StackColours {
	int count;
	CpuState order[STATE_COUNT];
	unsigned long pixels[RUN_COLOURS];  // the states in the order of CpuState, then FACE_COLOUR and NO_READING_COLOUR
};

// Rows top to top + rows - 1 of a column (0 is the well's first row), to be
// painted in colour: a CpuState, FACE_COLOUR or NO_READING_COLOUR.
struct RowRun {
	int top;
	int rows;
	int colour;
};

// A column has at most STATE_COUNT segments and the face below them before
// and after; their boundaries cut it into at most 2 * STATE_COUNT + 1 pieces.
constexpr int MAX_ROW_RUNS = 2 * STATE_COUNT + 1;

// The rows of a column of usable_height rows whose pixel differs between
// the column it shows and the column it should show, top down, as runs of
// the colour it should show there. Rows whose
// pixel stays are left out even where the state changes (two states, or a
// state and the face, may share a pixel), and neighbouring runs of one pixel
// are one run, of the upper one's colour. Stacks whose heights add up to
// less than usable_height show the face below; rows beyond it are cut off.
// Returns the number of runs put into runs.
int column_changes(const ColumnPicture &shown, const ColumnPicture &wanted, uint32_t usable_height,
                   const StackColours &colours, RowRun runs[MAX_ROW_RUNS]);
