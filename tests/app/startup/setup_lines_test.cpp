/*
 * Checks how an endless game's setup turns into "key = value" lines and back. write_setup writes
 * the values under a prefix, and read_setup applies the lines of one prefix to a setup that
 * already holds values, so whatever no valid line names keeps its former value. The starting setup
 * therefore matters: a value equal to the start would prove nothing. read_setup_line takes a
 * single key and value, and its answer tells whether the key is known, not whether the value was
 * taken.
 */
#include "app/startup/setup_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/random_values.h"

namespace tavro::app {
namespace {

TEST(SetupLines, ReadBackEqualsWrittenUnderEachPrefix) {
    halvkit::core::Random random;
    // The fixed seed repeats the same setups from run to run, so the prefix and round in a
    // failure's trace lead back to one case.
    random.seed(112, 5);
    for (const std::string_view prefix : {"endless.", "scenario.", "multiplayer.", ""}) {
        for (int round = 0; round < 80; ++round) {
            SCOPED_TRACE(std::string(prefix) + " round " + std::to_string(round));
            const auto scope = static_cast<SetupScope>(random.below(4));
            const EndlessSetup setup = tavro_test::random_setup(random, scope);
            const std::string text = write_setup(setup, prefix);
            // Read over the other starting point, so every written line must count.
            EndlessSetup read = EndlessSetup::original(SetupScope::multiplayer);
            read_setup(read, text, prefix);
            EXPECT_TRUE(read == setup) << text;
            // Writing again must give the same text, so saving a setup that was read changes
            // nothing.
            EXPECT_EQ(write_setup(read, prefix), text);
        }
    }
}

TEST(SetupLines, EveryLineCarriesThePrefix) {
    const std::string text = write_setup(EndlessSetup(), "scenario.");
    std::size_t lines = 0;
    // Steps from line start to line start. This relies on the text ending in a line break: the
    // last find then gives size() - 1 and start becomes size(), while npos + 1 would wrap to 0.
    for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
        EXPECT_EQ(text.compare(start, 9, "scenario."), 0) << text.substr(start, 40);
        ++lines;
    }
    // 30 rule lines, 15 bugs, 21 world and island lines (no preset name), 12 victory lines.
    EXPECT_EQ(lines, 30u + 15u + 21u + 12u);
    // The switch rules.bugs.classic_ai is written under two keys. Both lines have to agree, since
    // the later one decides when the text is read.
    EXPECT_NE(text.find("scenario.ai = tavrolan\n"), std::string::npos);
    EXPECT_NE(text.find("scenario.bug.classic_ai = fixed\n"), std::string::npos);
    EXPECT_EQ(text.find("island_preset"), std::string::npos);
}

TEST(SetupLines, Bounds) {
    // A null check means that the setup must stay equal to the default one. That covers refused
    // values and unknown keys, but also an accepted word for the value already held: reveal =
    // players stands for Reveal::original, the default.
    struct Case {
        const char* line;
        bool (*check)(const EndlessSetup&);
    };
    const EndlessSetup base;
    // Limits are tried on both sides of the edge: cities_per_island takes 31 but not 32, ships
    // takes 2147483647 but not 2147483648. Words and keys must match in case, and numbers may have
    // leading zeros but no sign. A refund above 100 is not refused: 150 becomes kind 2, the full
    // refund.
    const Case cases[] = {
        {"refund = 0", [](const EndlessSetup& s) { return s.rules.refund == 0; }},
        {"refund = 40",
         [](const EndlessSetup& s) {
             // 40 is none of the listed refunds, so it is held as kind 1 with its own percentage
             // and counts as custom.
             return s.rules.refund == 1 && s.rules.refund_percent == 40 &&
                    setup_value_custom(s, SetupItem::refund);
         }},
        {"refund = 150",
         [](const EndlessSetup& s) { return s.rules.refund == 2 && s.rules.refund_percent == 50; }},
        {"world = 199x300", nullptr},
        {"world = 300x4001", nullptr},
        {"world = 300 x 300", nullptr},
        {"world = ", nullptr},
        {"world = 300X300", nullptr},
        {"world = 4000x4000",
         [](const EndlessSetup& s) {
             // A size in numbers switches the automatic size off. The largest height taken is
             // 4000, the smallest width 200.
             return s.auto_size == 0 && s.world.width == 4000 && s.world.height == 4000;
         }},
        {"world = 200x300",
         [](const EndlessSetup& s) {
             return s.auto_size == 0 && s.world.width == 200 && s.world.height == 300;
         }},
        {"players = 0", nullptr},
        {"players = 13", nullptr},
        {"players = 1", [](const EndlessSetup& s) { return s.world.players == 1; }},
        {"cities_per_island = 31", [](const EndlessSetup& s) { return s.rules.cities_per_island == 31; }},
        {"cities_per_island = 32", nullptr},
        {"cities_per_island = 0", nullptr},
        {"game_speed = 64", [](const EndlessSetup& s) { return s.rules.game_speed == 64; }},
        {"game_speed = 65", nullptr},
        {"gold_islands = 0", nullptr},
        {"gold_islands = 251", nullptr},
        {"gold_islands = 250", [](const EndlessSetup& s) { return s.world.gold_islands == 250; }},
        {"islands = none", nullptr},
        {"islands = many",
         [](const EndlessSetup& s) { return s.world.islands == sim::WorldSettings::Amount::many; }},
        {"villages = none",
         [](const EndlessSetup& s) { return s.world.villages == sim::WorldSettings::Amount::none; }},
        {"reveal = players", nullptr},
        {"reveal = all", [](const EndlessSetup& s) { return s.rules.reveal == sim::Reveal::all; }},
        {"ore_veins = original", [](const EndlessSetup& s) { return s.rules.ore_veins == 1; }},
        {"Moving = off", nullptr},
        {"moving = Off", nullptr},
        {"moving = off", [](const EndlessSetup& s) { return s.rules.moving == 2; }},
        {"ships = 4294967295", nullptr},
        {"ships = 2147483648", nullptr},
        {"ships = 2147483647", [](const EndlessSetup& s) { return s.rules.ships == 2147483647; }},
        {"ships = -1", nullptr},
        {"ships = +5", nullptr},
        {"units = 0", [](const EndlessSetup& s) { return s.rules.units == 0; }},
        {"victory.money = 4294967295", nullptr},
        {"victory.money = 007", [](const EndlessSetup& s) { return s.rules.victory.money == 7; }},
        {"victory.class = 0", nullptr},
        {"victory.class = 5", nullptr},
        {"victory.class = 1", [](const EndlessSetup& s) { return s.rules.victory.class_ == 1; }},
        {"victory.islands = 101", nullptr},
        {"victory.combine = any", [](const EndlessSetup& s) { return !s.rules.victory.all; }},
        {"victory.monument = both", [](const EndlessSetup& s) { return s.rules.victory.monument == 3; }},
        {"balance = original", [](const EndlessSetup& s) { return !s.rules.bread && !s.rules.hunting; }},
        {"balance = Original", nullptr},
        {"event_speed = keep", nullptr},
        {"bug.gallows = original", [](const EndlessSetup& s) { return s.rules.bugs.gallows; }},
        {"bug.unknown = original", nullptr},
        {"ai = classic", [](const EndlessSetup& s) { return s.rules.bugs.classic_ai; }},
        {"island_min = 150",
         [](const EndlessSetup& s) {
             // With the smallest side read as 150 the largest has to be 150 too, so that the range
             // does not end below its start.
             return s.world.landscape.min_side == 150 && s.world.landscape.max_side == 150;
         }},
        {"island_name = x", nullptr},
        {"island_preset = a\x01", nullptr},
        {"island_preset = pack:isles",
         [](const EndlessSetup& s) { return s.world.landscape.name == "pack:isles"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EndlessSetup setup = base;
        read_setup(setup, c.line, "");
        if (c.check == nullptr) {
            // Compares the whole setup, so a refused world line, for example, must leave auto_size
            // alone as well.
            EXPECT_TRUE(setup == base);
        } else {
            EXPECT_TRUE(c.check(setup));
        }
    }
}

TEST(SetupLines, OldWordsAndTheLaterOfTwoLines) {
    EndlessSetup setup;
    // Moves away from the default first; otherwise the word players could be ignored unnoticed.
    setup.rules.reveal = sim::Reveal::none;
    read_setup(setup, "reveal = players\nore_veins = original\nai = classic\nbug.classic_ai = fixed\n", "");
    EXPECT_EQ(setup.rules.reveal, sim::Reveal::original);
    EXPECT_EQ(setup.rules.ore_veins, 1);
    // ai = classic sets this switch and bug.classic_ai = fixed clears it again, because lines
    // apply in their order.
    EXPECT_FALSE(setup.rules.bugs.classic_ai);
}

// The answer is true for a known key even if its value is refused, as with ships = lots. A bare
// group start such as bug. or island_ is no key, and Ships fails on its capital.
TEST(SetupLines, KnownKeysAnswerTrue) {
    EndlessSetup setup;
    EXPECT_TRUE(read_setup_line(setup, "ships", "lots"));
    EXPECT_TRUE(read_setup_line(setup, "event_speed", "keep"));
    EXPECT_TRUE(read_setup_line(setup, "island_veins", "400"));
    EXPECT_TRUE(read_setup_line(setup, "victory.score", "x"));
    EXPECT_TRUE(read_setup_line(setup, "bug.goldsheep", "x"));
    EXPECT_FALSE(read_setup_line(setup, "victory.unknown", "1"));
    EXPECT_FALSE(read_setup_line(setup, "bug.", "fixed"));
    EXPECT_FALSE(read_setup_line(setup, "island_", "20"));
    EXPECT_FALSE(read_setup_line(setup, "island_name", "x"));
    EXPECT_FALSE(read_setup_line(setup, "Ships", "100"));
    EXPECT_TRUE(setup == EndlessSetup());
}

TEST(SetupLines, OtherPrefixesArePassedOver) {
    EndlessSetup setup;
    // While scenario. is read, a line without a prefix is as foreign as one with another prefix,
    // so ships = 0 is skipped too.
    read_setup(setup, "endless.ships = 33\nmultiplayer.units = 100\nships = 0\n", "scenario.");
    EXPECT_TRUE(setup == EndlessSetup());
    read_setup(setup, "endless.ships = 33\n", "endless.");
    EXPECT_EQ(setup.rules.ships, 33);
}

TEST(SetupLines, TheLobbysTextWithCarriageReturnsAndBlanks) {
    EndlessSetup setup;
    read_setup(setup,
               "  \tships\t = 33 \r\n"
               "units=500\r\n"
               "# a comment = nothing\n"
               "no equals sign\n"
               "\t players =   7\t\r\n"
               "island_preset = \r pack:x\r\n"
               "world = 300x200\r",
               "");
    EXPECT_EQ(setup.rules.ships, 33);
    EXPECT_EQ(setup.rules.units, 500);
    EXPECT_EQ(setup.world.players, 7);
    // A carriage return is dropped at the end of a line but not in front of a value, so the preset
    // line has no effect.
    EXPECT_TRUE(setup.world.landscape.name.empty());
    // The last line counts although no line break follows it.
    EXPECT_EQ(setup.auto_size, 0);
    EXPECT_EQ(setup.world.width, 300u);
    EXPECT_EQ(setup.world.height, 200u);
}

// The number written is the percentage that takes effect, not the stored pair: kind 2 gives 100
// whatever its percentage, and kind 1 is cut off at 100. Reading picks the kind from that number,
// so kind 1 with 0 % comes back as kind 0 and kind 1 with 250 % as kind 2.
TEST(SetupLines, RefundsWrittenAsTheyAct) {
    struct Case {
        std::uint8_t refund;
        std::uint8_t percent;
        const char* written;
        std::uint8_t read_refund;
    };
    const Case cases[] = {
        {0, 50, "refund = 0\n", 0},    {1, 40, "refund = 40\n", 1},   {1, 0, "refund = 0\n", 0},
        {1, 100, "refund = 100\n", 2}, {1, 250, "refund = 100\n", 2}, {2, 50, "refund = 100\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.refund) + "/" + std::to_string(c.percent));
        EndlessSetup setup;
        setup.rules.refund = c.refund;
        setup.rules.refund_percent = c.percent;
        const std::string text = write_setup(setup, "");
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.written);
        EndlessSetup read;
        read_setup(read, text, "");
        EXPECT_EQ(read.rules.refund, c.read_refund);
    }
}

// A stored number past the end of its word list is written as the last word. Moving 9 becomes off,
// which reads back as 2, and monument 200 becomes both, which reads back as 3.
TEST(SetupLines, ValuesBeyondTheWordsTakeTheLastWord) {
    EndlessSetup setup;
    setup.rules.moving = 9;
    setup.rules.cheats = 7;
    setup.rules.victory.monument = 200;
    const std::string text = write_setup(setup, "");
    EXPECT_NE(text.find("moving = off\n"), std::string::npos);
    EXPECT_NE(text.find("cheats = off\n"), std::string::npos);
    EXPECT_NE(text.find("victory.monument = both\n"), std::string::npos);
}

}  // namespace
}  // namespace tavro::app
