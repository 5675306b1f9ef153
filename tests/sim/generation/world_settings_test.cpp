/*
 * Pins the rules for the settings of a generated world. Texts go through set_landscape, which
 * either stores a value in a Landscape or refuses it and leaves the Landscape alone;
 * landscape_name and same_islands then relate the values to the presets. The last tests cover the
 * world size, first as settings_for_players derives it from the number of players and then as
 * fit_landscape enlarges it for big islands. Most checks are tables of cases, each run under a
 * trace that names the case.
 */
#include "sim/generation/world_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro::sim {
namespace {

using Landscape = WorldSettings::Landscape;

Landscape with_sides(std::uint16_t min_side, std::uint16_t max_side) {
    Landscape landscape;
    landscape.min_side = min_side;
    landscape.max_side = max_side;
    return landscape;
}

TEST(SetLandscape, KeepsTheSidesInOrder) {
    Landscape raised = with_sides(30, 100);
    // A new minimum above the maximum pulls the maximum along: 120 against 100 makes both 120.
    // Below, a maximum of 20 pulls the minimum of 30 down in the same way, so min_side never ends
    // up above max_side.
    EXPECT_TRUE(set_landscape(raised, "min", "120"));
    EXPECT_EQ(raised.min_side, 120);
    EXPECT_EQ(raised.max_side, 120);

    Landscape lowered = with_sides(30, 100);
    EXPECT_TRUE(set_landscape(lowered, "max", "20"));
    EXPECT_EQ(lowered.min_side, 20);
    EXPECT_EQ(lowered.max_side, 20);
}

TEST(SetLandscape, TakesOnlyValuesOfTheirRange) {
    struct Case {
        const char* key;
        const char* value;
        bool taken;
    };
    // Numbers must be bare decimal digits within the range of their key, so signs, blanks and a
    // percent sign are refused, while leading zeros pass. 99999999999 does not fit in 32 bits and
    // must be refused, not wrapped into range. Keys and words are matched with their case, and a
    // word counts only for a key that knows it: mountains takes "much" but not "many". The name
    // cannot be set this way.
    const Case cases[] = {
        {"min", "15", false},          {"min", "16", true},         {"min", "1001", false},
        {"land", "4", false},          {"land", "46", false},       {"land", "045", true},
        {"land", "+20", false},        {"land", "-20", false},      {"land", " 20", false},
        {"land", "20 ", false},        {"land", "20%", false},      {"land", "", false},
        {"lakes", "301", false},       {"lakes", "0", true},        {"veins", "300", true},
        {"mountains", "0", true},      {"mountains", "300", true},  {"mountains", "little", true},
        {"mountains", "normal", true}, {"mountains", "much", true}, {"mountains", "301", false},
        {"mountains", "many", false},  {"spread", "1", false},      {"spread", "Even", false},
        {"spread", "giants", true},    {"forest", "much", true},    {"outline", "branched", true},
        {"coast", "rugged", true},     {"gap", "wide", true},       {"name", "varied", false},
        {"island_land", "20", false},  {"Land", "20", false},       {"land", "99999999999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = '" + c.value + "'");
        Landscape landscape;
        landscape.name = "kept";
        const Landscape before = landscape;
        EXPECT_EQ(set_landscape(landscape, c.key, c.value), c.taken);
        // A refusal must leave every compared field untouched, including the side that a new
        // minimum or maximum would have pulled along. What an accepted value stores is checked in
        // StoresWhatItTakes.
        if (!c.taken) {
            EXPECT_EQ(landscape, before);
        }
        EXPECT_EQ(landscape.name, "kept");
    }
}

TEST(SetLandscape, StoresWhatItTakes) {
    Landscape landscape;
    // The leading zero does not mean octal: the result is 45, where octal would give 37.
    ASSERT_TRUE(set_landscape(landscape, "land", "045"));
    ASSERT_TRUE(set_landscape(landscape, "mountains", "much"));
    ASSERT_TRUE(set_landscape(landscape, "lakes", "0"));
    ASSERT_TRUE(set_landscape(landscape, "spread", "giants"));
    ASSERT_TRUE(set_landscape(landscape, "outline", "long"));
    ASSERT_TRUE(set_landscape(landscape, "forest", "little"));
    EXPECT_EQ(landscape.land, 45);
    // Words for amounts end up as plain numbers: "much" mountains are 200 and "little" forest is
    // 0.
    EXPECT_EQ(landscape.mountains, 200);
    EXPECT_EQ(landscape.lakes, 0);
    EXPECT_EQ(landscape.spread, Landscape::Spread::giants);
    EXPECT_EQ(landscape.outline, Landscape::Outline::long_);
    EXPECT_EQ(landscape.forest, 0);
}

TEST(LandscapeNames, NameOrPresetOrNothing) {
    const Landscape plain;
    EXPECT_TRUE(plain.name.empty());
    EXPECT_EQ(landscape_name(plain), "varied");

    Landscape changed;
    // With 125 lakes the values match no preset, and without a name of its own the landscape has
    // none to show.
    changed.lakes = 125;
    EXPECT_EQ(landscape_name(changed), "");

    Landscape named = changed;
    named.name = "mine";
    EXPECT_EQ(landscape_name(named), "mine");

    Landscape continents = landscape_presets()[2].landscape;
    // The values alone must find the preset here, because the cleared name no longer equals the
    // preset's.
    continents.name.clear();
    EXPECT_EQ(landscape_name(continents), "continents");
}

TEST(LandscapeNames, SameIslandsIgnoresTheName) {
    Landscape a;
    Landscape b;
    b.name = "other";
    EXPECT_TRUE(same_islands(a, b));
    // Equality includes the name, so two landscapes that make the same islands can still differ.
    EXPECT_FALSE(a == b);
    b.veins = 99;
    EXPECT_FALSE(same_islands(a, b));
}

TEST(LandscapeNames, WhichTextsAreNames) {
    EXPECT_FALSE(is_landscape_name(""));
    EXPECT_FALSE(is_landscape_name(std::string(193, 'a')));
    EXPECT_FALSE(is_landscape_name("a\tb"));
    EXPECT_FALSE(is_landscape_name("a\x7f"));
    // The limit counts bytes: 192 pass and 193 do not. The tilde, 0x7e, is the last printable
    // ASCII character; 0x7f after it is a control character and refused, as the tab is. Bytes from
    // 0x80 up pass, which lets UTF-8 names through.
    EXPECT_TRUE(is_landscape_name(std::string(192, '~')));
    EXPECT_TRUE(is_landscape_name("pack:gr\xc3\xbcne Inseln"));
}

TEST(LandscapePresets, FiveInTheirOrderNamedAfterThemselves) {
    const auto& presets = landscape_presets();
    const char* names[] = {"varied", "archipelago", "continents", "giants", "even"};
    // The loop runs to the size of the presets, so a new preset needs its entry in names as well,
    // at the same index.
    for (std::size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(presets[i].name, names[i]);
        EXPECT_EQ(presets[i].landscape.name, names[i]);
    }
    EXPECT_EQ(presets[3].landscape.min_side, 25);
    EXPECT_EQ(presets[3].landscape.max_side, 500);
    EXPECT_EQ(presets[1].landscape.coast, shapes::Roughness::rugged);
    EXPECT_EQ(presets[4].landscape.coast, shapes::Roughness::smooth);
    EXPECT_TRUE(same_islands(presets[0].landscape, Landscape()));
}

TEST(LandscapeFill, FollowsLandAndOutline) {
    Landscape landscape;
    landscape.land = 5;
    // From land 5 to 45 the fill rises by 180, and at land 45 a branched outline lowers it by 120.
    EXPECT_EQ(landscape.fill(), 560u);
    landscape.land = 45;
    EXPECT_EQ(landscape.fill(), 740u);
    landscape.outline = Landscape::Outline::branched;
    EXPECT_EQ(landscape.fill(), 620u);
}

TEST(SettingsForPlayers, GrowWithTheSquareRootAboveFour) {
    struct Case {
        std::uint8_t players;
        std::uint32_t width;
        std::uint32_t height;
    };
    // Up to four players the size stays at 500 x 350; above that each side is multiplied by the
    // square root of players / 4, which keeps the area per player about equal. For 8 players the
    // factor is 1.4142: 707.1 gives 707 and 494.97 gives 495, so sides are rounded to the nearest
    // cell.
    const Case cases[] = {{1, 500, 350}, {4, 500, 350}, {5, 559, 391},
                          {8, 707, 495}, {9, 750, 525}, {12, 866, 606}};
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a std::uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.players));
        const WorldSettings settings = settings_for_players(c.players);
        EXPECT_EQ(settings.players, c.players);
        EXPECT_EQ(settings.width, c.width);
        EXPECT_EQ(settings.height, c.height);
        EXPECT_EQ(settings.islands, WorldSettings::Amount::normal);
        EXPECT_EQ(settings.island_shapes, IslandShapes::templates);
    }
}

WorldSettings own_shapes(std::uint32_t width, std::uint32_t height, std::uint16_t largest) {
    WorldSettings settings;
    settings.width = width;
    settings.height = height;
    settings.island_shapes = IslandShapes::own;
    settings.landscape.max_side = largest;
    return settings;
}

TEST(FitLandscape, EnlargesForTheLargestIslands) {
    struct Case {
        const char* name;
        WorldSettings settings;
        std::uint32_t width;
        std::uint32_t height;
    };
    WorldSettings templates = own_shapes(500, 350, 1000);
    templates.island_shapes = IslandShapes::templates;
    WorldSettings mixed = templates;
    mixed.island_shapes = IslandShapes::mixed;
    // From 500 x 350, a largest side of 400 multiplies both sides by about 3.82 and one of 500 by
    // about 4.78. At 1000 the height still grows about 9.56 times, to 3346, while the width stops
    // at 4000 instead of 4780. That limit never shrinks a side that was already longer.
    const Case cases[] = {
        {"default sizes stay", own_shapes(500, 350, 100), 500, 350},
        {"continents", own_shapes(500, 350, 400), 1912, 1338},
        {"giants", own_shapes(500, 350, 500), 2390, 1673},
        {"largest side 1000", own_shapes(500, 350, 1000), 4000, 3346},
        {"a side of zero", own_shapes(0, 350, 1000), 0, 350},
        {"templates", templates, 500, 350},
        {"mixed shapes", mixed, 500, 350},
        {"a side beyond 4000 is kept", own_shapes(5000, 300, 1000), 5000, 1539},
        {"largest islands beyond 1000 count as 1000", own_shapes(500, 350, 65535), 4000, 3346},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorldSettings fitted = fit_landscape(c.settings);
        EXPECT_EQ(fitted.width, c.width);
        EXPECT_EQ(fitted.height, c.height);
        // The landscape comes back as it was given: 65535 counts as 1000 for the size but stays
        // 65535 in the settings.
        EXPECT_EQ(fitted.landscape, c.settings.landscape);
    }
}

}  // namespace
}  // namespace tavro::sim
