// SPDX-License-Identifier: BSD-2-Clause
// The tile's colours as RGB, chosen once from the colour texts: the frame's shades, each state's colour and the no-reading look.
#include "picture/tile_colours.h"

#include <cstdio>
#include <cstring>

#include "picture/palettes.h"
#include "states/shown_states.h"

TileColours tile_colours;

namespace {

// The shades of the frame, as the background divided or multiplied by these.
constexpr float SUNKEN_DARKER = 1.6f;    // a sunken frame's top and left edges
constexpr float SUNKEN_BRIGHTER = 2.8f;  // its bottom and right edges
constexpr float RAISED_DARKER = 1.2f;    // a raised frame's bottom and right edges
constexpr float RAISED_BRIGHTER = 2.5f;  // its top and left edges

// The colour a state gets when neither the command line nor the palette
// gives it one: the background or the foreground colour, as it is (darker_by
// 0) or darkened by darker_by.
struct DefaultColour {
	bool from_background;
	float darker_by;
};

// In the order of CpuState.
constexpr DefaultColour DEFAULT_COLOURS[] = {
	{false, 1.4f},  // user: a darker shade of the foreground
	{false, 1.2f},  // nice: a shade less dark than user's
	{false, 0.0f},  // system: the foreground itself
	{false, 0.0f},  // irq, steal and iowait: every palette has colours for them,
	{false, 0.0f},  // so these stand only for a palette that would lack one
	{false, 0.0f},
	{true, 0.0f},   // idle: the background, so idle time shows as empty well
};
static_assert(sizeof DEFAULT_COLOURS / sizeof DEFAULT_COLOURS[0] == STATE_COUNT, "a default colour for each state");

// The colour of text, reported when it is none; every look-up of a bad
// text is reported, as X's look-ups always were.
TileColour colour_of_text(const char *text)
{
	TileColour colour = {};
	snprintf(colour.text, sizeof colour.text, "%s", text);
	colour.parsed = parse_colour(text, &colour.rgb);
	if (!colour.parsed)
		printf("dovik: can't parse %s\n", text);
	return colour;
}

// A shade made from a colour: named by its "#rrggbb". A shade of a text that
// is no colour is the shade of black, which is black.
TileColour shade_of(const char *text, float factor, bool brighter)
{
	const TileColour base = colour_of_text(text);
	TileColour shade = {};
	shade.rgb = brighter ? brighter_shade(base.rgb, factor) : darker_shade(base.rgb, factor);
	shade.parsed = true;
	snprintf(shade.text, sizeof shade.text, "#%.2x%.2x%.2x", shade.rgb.red, shade.rgb.green, shade.rgb.blue);
	return shade;
}

// The palette -palette names; a name that none has is reported, and the
// default look stands.
const NamedPalette &chosen_palette(const char *name)
{
	const NamedPalette *named = find_palette(name);
	if (named == nullptr) {
		printf("dovik: there is no palette called %s; the default colours stand\n", name);
		named = &NAMED_PALETTES[0];
	}
	return *named;
}

// True when the colour given for state asks for the palette's: the word
// "palette" given to -irq, -steal or -iowait, which show a state only when
// given a colour. The four other states take the palette's when none is given.
bool asks_for_palette_colour(const ColourChoice &choice, CpuState state)
{
	const bool optional = state == STATE_IRQ || state == STATE_STEAL || state == STATE_IOWAIT;
	return optional && strcmp(choice.state_texts[state], "palette") == 0;
}

// A colour given for the state wins over the palette's; where the palette
// has none either, the default look derives it.
TileColour state_colour(const ColourChoice &choice, CpuState state, const NamedPalette &named)
{
	if (choice.state_given[state] && !asks_for_palette_colour(choice, state))
		return colour_of_text(choice.state_texts[state]);
	if (named.colours[state] != nullptr)
		return colour_of_text(named.colours[state]);
	const DefaultColour &colour = DEFAULT_COLOURS[state];
	const char *base = colour.from_background ? choice.background : choice.foreground;
	if (colour.darker_by == 0.0f)
		return colour_of_text(base);
	return shade_of(base, colour.darker_by, false);
}

}  // namespace

void choose_frame_colours(const ColourChoice &choice)
{
	TileColours &colours = tile_colours;
	colours.background = colour_of_text(choice.background);
	colours.foreground = colour_of_text(choice.foreground);
	// The darker shade first, then the brighter one, in either style.
	if (choice.pushed_in) {
		colours.top_left = shade_of(choice.background, SUNKEN_DARKER, false);
		colours.bottom_right = shade_of(choice.background, SUNKEN_BRIGHTER, true);
		colours.no_reading = colours.bottom_right;
	} else {
		colours.bottom_right = shade_of(choice.background, RAISED_DARKER, false);
		colours.top_left = shade_of(choice.background, RAISED_BRIGHTER, true);
		colours.no_reading = colours.top_left;
	}
	colours.face = colours.background;
}

void choose_state_colours(const ColourChoice &choice)
{
	const NamedPalette &named = chosen_palette(choice.palette_name);
	for (int place = 0; place < shown_states.count; place++) {
		const CpuState state = shown_state_at(place);
		tile_colours.states[state] = state_colour(choice, state, named);
	}
}

void reset_tile_colours()
{
	tile_colours = TileColours{};
}
