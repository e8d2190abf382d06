// SPDX-License-Identifier: BSD-2-Clause
// Colour texts to RGB as a 24-bit TrueColor X server gives them, and the frame's shades, against values worked out by hand.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "picture/colour.h"
#include "picture/colour_names.h"

namespace {

struct ParseCase {
	const char *text;
	bool parses;
	uint32_t rgb;  // 0xrrggbb
};

uint32_t packed(Rgb colour)
{
	return static_cast<uint32_t>(colour.red) << 16 | static_cast<uint32_t>(colour.green) << 8 | colour.blue;
}

TEST(ParseColour, TakesEveryFormAsXDoes)
{
	// What Xvfb's XParseColor and XAllocColor give on a 24-bit TrueColor
	// screen: each "#" digit is the top of its 16 bits, each "rgb:" field is
	// scaled to the whole range (v * 0xffff / (16^n - 1)), and a name is
	// found in any case but with its spaces as they are.
	const ParseCase cases[] = {
	    {"#abc", true, 0xa0b0c0},          // a000 b000 c000
	    {"#ABC", true, 0xa0b0c0},
	    {"#aabbcc", true, 0xaabbcc},
	    {"#aaabbbccc", true, 0xaabbcc},    // aaa0 bbb0 ccc0
	    {"#aaaabbbbcccc", true, 0xaabbcc},
	    {"#12345", false, 0},              // 5 digits are no form
	    {"#12345g", false, 0},
	    {"rgb:1/0/0", true, 0x110000},     // 1 * 0xffff / 15 = 0x1111
	    {"rgb:a/b/c", true, 0xaabbcc},
	    {"rgb:ab/cd/ef", true, 0xabcdef},
	    {"rgb:abc/def/123", true, 0xabde12},  // 0xabc * 0xffff / 0xfff = 0xabca
	    {"RGB:1/2/3", true, 0x112233},
	    {"rgb:1/2/3/4", true, 0x112233},   // Xlib looks no further than the third field
	    {"rgb:1/2", false, 0},
	    {"rgb:/1/2", false, 0},
	    {"rgb:12345/1/2", false, 0},
	    {"Light Blue", true, 0xadd8e6},    // rgb.txt: 173 216 230
	    {"lightblue", true, 0xadd8e6},
	    {"LIGHTBLUE", true, 0xadd8e6},
	    {"light  blue", false, 0},
	    {"lig htblue", false, 0},
	    {" red", false, 0},
	    {"gray50", true, 0x7f7f7f},
	    {"DarkSlateGray", true, 0x2f4f4f},
	    {"no-such-colour", false, 0},
	    {"", false, 0},
	};
	for (const ParseCase &c : cases) {
		Rgb colour = {1, 2, 3};
		EXPECT_EQ(parse_colour(c.text, &colour), c.parses) << '"' << c.text << '"';
		if (c.parses)
			EXPECT_EQ(packed(colour), c.rgb) << '"' << c.text << '"';
		else
			EXPECT_EQ(packed(colour), 0x010203u) << "a text that is no colour leaves it untouched: " << c.text;
	}
}

// Every name of the table is found again, in upper case too: the table is
// in the order its search takes.
TEST(ParseColour, FindsEveryNameOfTheTable)
{
	for (unsigned k = 0; k < COLOUR_NAME_COUNT; k++) {
		std::string upper = COLOUR_NAMES[k].name;
		for (char &c : upper)
			c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
		Rgb colour = {};
		ASSERT_TRUE(parse_colour(upper.c_str(), &colour)) << upper;
		EXPECT_EQ(colour, COLOUR_NAMES[k].rgb) << upper;
	}
}

TEST(Shades, AreTruncatedTowardZeroAndHeldAt255)
{
	const struct {
		uint32_t base;
		bool brighter;
		float factor;
		uint32_t shade;
	} cases[] = {
	    // The default background #303030 (48): 48 / 1.6 = 30, 48 * 2.8 = 134.4,
	    // 48 / 1.2 = 40, 48 * 2.5 = 120.
	    {0x303030, false, 1.6f, 0x1e1e1e},
	    {0x303030, true, 2.8f, 0x868686},
	    {0x303030, false, 1.2f, 0x282828},
	    {0x303030, true, 2.5f, 0x787878},
	    // The default foreground #20b2aa (32, 178, 170): / 1.4 is 22.9, 127.1
	    // and 121.4; / 1.2 is 26.7, 148.3 and 141.7.
	    {0x20b2aa, false, 1.4f, 0x167f79},
	    {0x20b2aa, false, 1.2f, 0x1a948d},
	    // 0x80 * 2.5 = 320 and 0xff * 2.5 are held at 255; 0x10 * 2.5 = 40.
	    {0x80ff10, true, 2.5f, 0xffff28},
	};
	for (const auto &c : cases) {
		const Rgb base = {static_cast<uint8_t>(c.base >> 16), static_cast<uint8_t>(c.base >> 8),
		                  static_cast<uint8_t>(c.base)};
		const Rgb shade = c.brighter ? brighter_shade(base, c.factor) : darker_shade(base, c.factor);
		EXPECT_EQ(packed(shade), c.shade) << std::hex << c.base << (c.brighter ? " * " : " / ") << c.factor;
	}
}

}  // namespace
