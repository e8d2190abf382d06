// SPDX-License-Identifier: BSD-2-Clause
// Colour texts to 8-bit RGB without an X server, as a 24-bit TrueColor server gives them, and the shades made from them.
//
// Xlib makes a 16-bit value of each component, and a TrueColor server with
// 8 bits a component keeps its top 8 bits: so "#abc" is a0b0c0 (each digit is
// the top of its component), while "rgb:a/b/c" is aabbcc (each field is
// scaled to the whole range). Names come from X's own table, and the server
// makes an 8-bit value v of rgb.txt into v * 257, whose top 8 bits are v.
#include "picture/colour.h"

#include <cstring>

#include "picture/colour_names.h"

namespace {

// The value of a hex digit, or -1.
int hex_digit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// The value of digits hex digits from text, or -1 when one is not a digit.
long hex_value(const char *text, size_t digits)
{
	long value = 0;
	for (size_t k = 0; k < digits; k++) {
		const int digit = hex_digit(text[k]);
		if (digit < 0)
			return -1;
		value = value * 16 + digit;
	}
	return value;
}

// "#" and 3, 6, 9 or 12 hex digits: each component's digits are the top of its 16 bits.
bool parse_hash(const char *digits, Rgb *colour)
{
	const size_t length = strlen(digits);
	if (length != 3 && length != 6 && length != 9 && length != 12)
		return false;
	const size_t width = length / 3;
	uint8_t components[3];
	for (size_t k = 0; k < 3; k++) {
		const long value = hex_value(digits + k * width, width);
		if (value < 0)
			return false;
		const unsigned sixteen = static_cast<unsigned>(value) << (16 - 4 * width);
		components[k] = static_cast<uint8_t>(sixteen >> 8);
	}
	*colour = Rgb{components[0], components[1], components[2]};
	return true;
}

// "rgb:" and three fields of 1 to 4 hex digits parted by "/", each scaled to
// 16 bits. As in Xlib, anything after the third field is not looked at.
bool parse_rgb_fields(const char *fields, Rgb *colour)
{
	uint8_t components[3];
	const char *field = fields;
	for (int k = 0; k < 3; k++) {
		size_t width = 0;
		while (field[width] != '/' && field[width] != '\0')
			width++;
		if (width == 0 || width > 4)
			return false;
		const long value = hex_value(field, width);
		if (value < 0)
			return false;
		const unsigned long most = (1UL << (4 * width)) - 1;
		const unsigned long sixteen = static_cast<unsigned long>(value) * 0xffffUL / most;
		components[k] = static_cast<uint8_t>(sixteen >> 8);
		if (field[width] == '\0' && k < 2)
			return false;
		field += width + 1;
	}
	*colour = Rgb{components[0], components[1], components[2]};
	return true;
}

// text against a table name in lower case, text in any case.
int compare_name(const char *text, const char *name)
{
	for (;; text++, name++) {
		char c = *text;
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
		if (c != *name)
			return static_cast<unsigned char>(c) < static_cast<unsigned char>(*name) ? -1 : 1;
		if (c == '\0')
			return 0;
	}
}

bool find_name(const char *text, Rgb *colour)
{
	unsigned low = 0;
	unsigned high = COLOUR_NAME_COUNT;
	while (low < high) {
		const unsigned middle = low + (high - low) / 2;
		const int order = compare_name(text, COLOUR_NAMES[middle].name);
		if (order == 0) {
			*colour = COLOUR_NAMES[middle].rgb;
			return true;
		}
		if (order < 0)
			high = middle;
		else
			low = middle + 1;
	}
	return false;
}

// Whether text begins with prefix in any case.
bool has_prefix(const char *text, const char *prefix)
{
	for (; *prefix != '\0'; text++, prefix++) {
		const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
		if (c != *prefix)
			return false;
	}
	return true;
}

// A component scaled by factor, truncated toward zero and held at 255.
uint8_t shade_component(uint8_t component, float factor, bool brighter)
{
	const float value = brighter ? static_cast<float>(component) * factor : static_cast<float>(component) / factor;
	const int whole = static_cast<int>(value);
	return static_cast<uint8_t>(whole > 255 ? 255 : whole);
}

}  // namespace

bool parse_colour(const char *text, Rgb *colour)
{
	if (text[0] == '#')
		return parse_hash(text + 1, colour);
	if (has_prefix(text, "rgb:"))
		return parse_rgb_fields(text + 4, colour);
	return find_name(text, colour);
}

Rgb darker_shade(Rgb colour, float factor)
{
	return Rgb{shade_component(colour.red, factor, false), shade_component(colour.green, factor, false),
	           shade_component(colour.blue, factor, false)};
}

Rgb brighter_shade(Rgb colour, float factor)
{
	return Rgb{shade_component(colour.red, factor, true), shade_component(colour.green, factor, true),
	           shade_component(colour.blue, factor, true)};
}
