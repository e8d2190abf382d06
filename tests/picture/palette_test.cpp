// SPDX-License-Identifier: BSD-2-Clause
// The named palettes keep every two CPU states, and each state and the background, apart for normal and colour-blind vision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "picture/palettes.h"

namespace {

// ---- A reference of its own: colour-blind vision and the CIEDE2000 difference ----

struct Rgb {
	double r, g, b;  // linear light, 0 to 1
};

struct Lab {
	double l, a, b;
};

double linear_from_srgb(int component)
{
	const double c = component / 255.0;
	return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// "#rrggbb" in linear light; false for any other text.
bool parse_hex(const char *text, Rgb *rgb)
{
	unsigned int r = 0, g = 0, b = 0;
	char rest = '\0';
	if (text == nullptr || strlen(text) != 7 || sscanf(text, "#%2x%2x%2x%c", &r, &g, &b, &rest) != 3)
		return false;
	*rgb = {linear_from_srgb(static_cast<int>(r)), linear_from_srgb(static_cast<int>(g)),
	        linear_from_srgb(static_cast<int>(b))};
	return true;
}

// CIELAB of a linear sRGB colour, D65 white.
Lab lab_from_linear(const Rgb &c)
{
	const double x = 0.4124564 * c.r + 0.3575761 * c.g + 0.1804375 * c.b;
	const double y = 0.2126729 * c.r + 0.7151522 * c.g + 0.0721750 * c.b;
	const double z = 0.0193339 * c.r + 0.1191920 * c.g + 0.9503041 * c.b;
	auto f = [](double t) {
		const double d = 6.0 / 29.0;
		return t > d * d * d ? std::cbrt(t) : t / (3.0 * d * d) + 4.0 / 29.0;
	};
	const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
	return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

enum Vision { NORMAL, PROTANOPIA, DEUTERANOPIA, TRITANOPIA, VISION_COUNT };
const char *const VISION_NAMES[VISION_COUNT] = {"normal", "protanopia", "deuteranopia", "tritanopia"};

// Machado, Oliveira and Fernandes (2009), severity 1.0, on linear RGB.
const double MACHADO[VISION_COUNT][3][3] = {
	{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
	{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
	{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
	{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
};

// What an eye of this vision sees, as CIELAB; out-of-gamut results are clipped to the screen's range.
Lab seen_as(const Rgb &c, Vision vision)
{
	const double in[3] = {c.r, c.g, c.b};
	double out[3];
	for (int row = 0; row < 3; ++row) {
		double sum = 0.0;
		for (int column = 0; column < 3; ++column)
			sum += MACHADO[vision][row][column] * in[column];
		out[row] = sum < 0.0 ? 0.0 : sum > 1.0 ? 1.0 : sum;
	}
	return lab_from_linear({out[0], out[1], out[2]});
}

constexpr double PI = 3.14159265358979323846;

double degrees(double radians)
{
	return radians * 180.0 / PI;
}

double radians(double degrees)
{
	return degrees * PI / 180.0;
}

// Hue angle in degrees, 0 to 360; 0 for a colour without chroma.
double hue(double b, double a_prime)
{
	if (b == 0.0 && a_prime == 0.0)
		return 0.0;
	const double h = degrees(std::atan2(b, a_prime));
	return h < 0.0 ? h + 360.0 : h;
}

// The CIEDE2000 difference (Sharma, Wu and Dalal 2005), kL = kC = kH = 1.
double ciede2000(const Lab &one, const Lab &two)
{
	const double c1 = std::hypot(one.a, one.b), c2 = std::hypot(two.a, two.b);
	const double c_mean7 = std::pow((c1 + c2) / 2.0, 7.0);
	const double g = 0.5 * (1.0 - std::sqrt(c_mean7 / (c_mean7 + std::pow(25.0, 7.0))));
	const double a1 = (1.0 + g) * one.a, a2 = (1.0 + g) * two.a;
	const double cp1 = std::hypot(a1, one.b), cp2 = std::hypot(a2, two.b);
	const double h1 = hue(one.b, a1), h2 = hue(two.b, a2);

	const double delta_l = two.l - one.l;
	const double delta_c = cp2 - cp1;
	double delta_h = 0.0;
	if (cp1 * cp2 != 0.0) {
		delta_h = h2 - h1;
		if (delta_h > 180.0)
			delta_h -= 360.0;
		else if (delta_h < -180.0)
			delta_h += 360.0;
	}
	const double delta_big_h = 2.0 * std::sqrt(cp1 * cp2) * std::sin(radians(delta_h / 2.0));

	const double l_mean = (one.l + two.l) / 2.0;
	const double cp_mean = (cp1 + cp2) / 2.0;
	double h_mean = h1 + h2;
	if (cp1 * cp2 != 0.0) {
		if (std::fabs(h1 - h2) <= 180.0)
			h_mean = (h1 + h2) / 2.0;
		else if (h1 + h2 < 360.0)
			h_mean = (h1 + h2 + 360.0) / 2.0;
		else
			h_mean = (h1 + h2 - 360.0) / 2.0;
	}
	const double t = 1.0 - 0.17 * std::cos(radians(h_mean - 30.0)) + 0.24 * std::cos(radians(2.0 * h_mean)) +
	                 0.32 * std::cos(radians(3.0 * h_mean + 6.0)) - 0.20 * std::cos(radians(4.0 * h_mean - 63.0));
	const double delta_theta = 30.0 * std::exp(-std::pow((h_mean - 275.0) / 25.0, 2.0));
	const double cp_mean7 = std::pow(cp_mean, 7.0);
	const double r_c = 2.0 * std::sqrt(cp_mean7 / (cp_mean7 + std::pow(25.0, 7.0)));
	const double l_offset2 = (l_mean - 50.0) * (l_mean - 50.0);
	const double s_l = 1.0 + 0.015 * l_offset2 / std::sqrt(20.0 + l_offset2);
	const double s_c = 1.0 + 0.045 * cp_mean;
	const double s_h = 1.0 + 0.015 * cp_mean * t;
	const double r_t = -std::sin(radians(2.0 * delta_theta)) * r_c;
	const double l_term = delta_l / s_l, c_term = delta_c / s_c, h_term = delta_big_h / s_h;
	return std::sqrt(l_term * l_term + c_term * c_term + h_term * h_term + r_t * c_term * h_term);
}

TEST(ColourScienceTest, Ciede2000GivesSharmasPublishedDifferences)
{
	// The 34 test pairs of Sharma, Wu and Dalal (2005), Table 1: L, a, b of
	// each colour and the difference, published to four decimals. They reach
	// the hue wrap-around, the mean-hue cases and the blue region's rotation.
	const struct {
		Lab one, two;
		double difference;
	} pairs[] = {
		{{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
		{{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
		{{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
		{{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
		{{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
		{{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
		{{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
		{{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
		{{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
		{{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
		{{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
		{{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
		{{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
		{{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
		{{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
		{{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
		{{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
		{{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
		{{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
		{{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
		{{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
		{{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
		{{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
		{{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
		{{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
		{{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
		{{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
		{{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
		{{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
		{{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
		{{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
		{{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
		{{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
		{{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
	};
	int number = 0;
	for (const auto &pair : pairs) {
		SCOPED_TRACE("pair " + std::to_string(++number));
		EXPECT_NEAR(ciede2000(pair.one, pair.two), pair.difference, 0.00005);
		EXPECT_NEAR(ciede2000(pair.two, pair.one), pair.difference, 0.00005) << "in the other order";
	}
}

TEST(ColourScienceTest, SimulatedVisionsKeepGreysAndReachTheKnownFigures)
{
	// Each simulation leaves white, black and greys as they are: every matrix row adds up to 1.
	for (int vision = 0; vision < VISION_COUNT; ++vision)
		for (const char *grey : {"#000000", "#303030", "#808080", "#ffffff"}) {
			Rgb rgb;
			ASSERT_TRUE(parse_hex(grey, &rgb));
			EXPECT_LT(ciede2000(seen_as(rgb, Vision(vision)), lab_from_linear(rgb)), 0.01)
			    << grey << " under " << VISION_NAMES[vision];
		}
	// Two figures worked out apart from this program: today's teal shades for
	// nice and user (#20b2aa darkened by 1.2 and by 1.4) are about 7.6 apart
	// for normal vision, and the seven Okabe-Ito colours other than black on
	// #303030 keep every two of the eight at least 10.9 apart (to one
	// decimal) under all four visions, tritanopia being the closest.
	Rgb nice, user;
	ASSERT_TRUE(parse_hex("#1a948d", &nice));
	ASSERT_TRUE(parse_hex("#167f79", &user));
	EXPECT_NEAR(ciede2000(lab_from_linear(nice), lab_from_linear(user)), 7.6, 0.05);
	const char *const okabe_ito[] = {"#e69f00", "#56b4e9", "#009e73", "#f0e442",
	                                 "#0072b2", "#d55e00", "#cc79a7", "#303030"};
	double smallest = 1e9;
	for (int vision = 0; vision < VISION_COUNT; ++vision)
		for (size_t i = 0; i < 8; ++i)
			for (size_t j = i + 1; j < 8; ++j) {
				Rgb one, two;
				ASSERT_TRUE(parse_hex(okabe_ito[i], &one) && parse_hex(okabe_ito[j], &two));
				smallest = std::fmin(smallest, ciede2000(seen_as(one, Vision(vision)), seen_as(two, Vision(vision))));
			}
	EXPECT_NEAR(smallest, 10.9, 0.05);
}

// ---- The palettes ---------------------------------------------------------------

// The default background and foreground the palettes are drawn on.
const char *const BACKGROUND = "#303030";
constexpr unsigned FOREGROUND[3] = {0x20, 0xb2, 0xaa};

// The default look's shade of the foreground: each component divided by
// factor in single precision and cut toward zero, as "#rrggbb".
std::string foreground_shade(float factor)
{
	char text[8];
	unsigned shade[3];
	for (int k = 0; k < 3; ++k)
		shade[k] = static_cast<unsigned>(static_cast<float>(FOREGROUND[k]) / factor);
	snprintf(text, sizeof text, "#%02x%02x%02x", shade[0], shade[1], shade[2]);
	return text;
}

// The colour a state gets from a palette on the default background and
// foreground; "" when it is the background itself, as idle's empty well is.
std::string state_colour(const NamedPalette &named, int state)
{
	if (named.colours[state] != nullptr)
		return named.colours[state];
	switch (state) {
	case STATE_USER: return foreground_shade(1.4f);
	case STATE_NICE: return foreground_shade(1.2f);
	case STATE_SYSTEM: return foreground_shade(1.0f);
	case STATE_IDLE: return "";
	default: ADD_FAILURE() << STATE_NAMES[state] << " has no colour in " << named.name; return "";
	}
}

struct Closest {
	double difference;
	std::string between;
};

// The two colours of the palette (states and background) that an eye of this vision sees closest.
Closest closest_pair(const NamedPalette &named, Vision vision)
{
	struct Shown {
		std::string name;
		Lab lab;
	};
	std::vector<Shown> shown;
	Rgb background;
	EXPECT_TRUE(parse_hex(BACKGROUND, &background));
	shown.push_back({"background", seen_as(background, vision)});
	for (int state = 0; state < STATE_COUNT; ++state) {
		const std::string text = state_colour(named, state);
		if (text.empty())
			continue;
		Rgb rgb;
		EXPECT_TRUE(parse_hex(text.c_str(), &rgb)) << named.name << " " << STATE_NAMES[state] << " is " << text
		                                           << ", not #rrggbb";
		shown.push_back({STATE_NAMES[state], seen_as(rgb, vision)});
	}
	Closest closest = {1e9, ""};
	for (size_t i = 0; i < shown.size(); ++i)
		for (size_t j = i + 1; j < shown.size(); ++j) {
			const double difference = ciede2000(shown[i].lab, shown[j].lab);
			if (difference < closest.difference)
				closest = {difference, shown[i].name + "/" + shown[j].name};
		}
	return closest;
}

TEST(PaletteTest, EveryNamedPaletteKeepsEachTwoStatesAndTheBackgroundApartForEveryVision)
{
	// Any two states can meet in a stack (the states between them may have
	// no time), so every pair counts, and every state against the
	// background, which is the empty well and the idle segment's colour.
	printf("smallest CIEDE2000 difference of two states, or of a state and the background #303030:\n");
	printf("%-10s %-14s %8s  %s\n", "palette", "vision", "smallest", "between");
	for (const NamedPalette &named : NAMED_PALETTES) {
		for (int vision = 0; vision < VISION_COUNT; ++vision) {
			const Closest closest = closest_pair(named, Vision(vision));
			printf("%-10s %-14s %8.2f  %s\n", named.name, VISION_NAMES[vision], closest.difference,
			       closest.between.c_str());
			// The default look keeps the colours users know, close teal shades and all.
			if (strcmp(named.name, "default") != 0) {
				EXPECT_GE(closest.difference, 10.0)
				    << named.name << " under " << VISION_NAMES[vision] << ": " << closest.between;
			}
		}
	}
}

TEST(PaletteTest, NamesAreFoundWholeAndTheFirstIsTodaysLook)
{
	ASSERT_STREQ(NAMED_PALETTES[0].name, "default");
	// Today's look: user, nice and system from the foreground, idle the background.
	for (int state : {STATE_USER, STATE_NICE, STATE_SYSTEM, STATE_IDLE}) {
		EXPECT_EQ(NAMED_PALETTES[0].colours[state], nullptr) << STATE_NAMES[state];
	}
	for (const NamedPalette &named : NAMED_PALETTES) {
		EXPECT_EQ(find_palette(named.name), &named) << named.name;
	}
	for (const char *name : {"", "safer", "saf", "Safe", "default ", "def"}) {
		EXPECT_EQ(find_palette(name), nullptr) << '"' << name << '"';
	}
}

}  // namespace
