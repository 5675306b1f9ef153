/*
 * Checks how a game setup is chosen, compared and turned into a world. The first tests change an
 * EndlessSetup through choose, choose_next and choose_previous and read it back with setup_choice
 * and setup_value_custom; a value that is on no list has to settle on a listed one at the first
 * step. Later tests compare whole setups, presets and bug flags, often by undoing the expected
 * change and asking for equality. ScopeRules states the screen's rules a second time, by item
 * number, and is held against the real functions for many setups. The last tests derive
 * multiplayer games and world settings.
 */
#include "app/startup/endless_setup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/startup/island_presets.h"
#include "tests/app/random_values.h"

namespace tavro::app {
namespace {

using Item = SetupItem;

std::string item_name(std::size_t item) {
    return "item " + std::to_string(item);
}

// The seed is fixed, so a failing round comes back on the next run. round % 4 casts to the scope
// values 0 to 3, which gives each of them 15 of the 60 random setups.
TEST(SetupChoices, ChoosingAChoiceShowsItAgain) {
    halvkit::core::Random random;
    random.seed(0x5e7, 1);
    for (int round = 0; round < 60; ++round) {
        const EndlessSetup start = tavro_test::random_setup(random, static_cast<SetupScope>(round % 4));
        for (std::size_t index = 0; index < kSetupItemCount; ++index) {
            const auto item = static_cast<Item>(index);
            // With fewer than two choices a step could not change anything, so the test stops here
            // instead of going on with the item.
            ASSERT_GT(setup_choices(item), 1u) << item_name(index);
            for (std::size_t choice = 0; choice < setup_choices(item); ++choice) {
                SCOPED_TRACE(item_name(index) + ", choice " + std::to_string(choice));
                // Each choice starts from a fresh copy; otherwise the side effects of one choice,
                // such as a moved island side, would carry over into the next.
                EndlessSetup setup = start;
                choose(setup, item, choice);
                EXPECT_EQ(setup_choice(setup, item), choice);
                EXPECT_FALSE(setup_value_custom(setup, item));
            }
        }
    }
}

TEST(SetupChoices, CountsOfTheItems) {
    EXPECT_EQ(setup_choices(Item::refund), 5u);
    EXPECT_EQ(setup_choices(Item::size), 10u);
    EXPECT_EQ(setup_choices(Item::players), 11u);
    EXPECT_EQ(setup_choices(Item::gold_islands), 16u);
    EXPECT_EQ(setup_choices(Item::largest_island), 14u);
    EXPECT_EQ(setup_choices(Item::island_preset), 6u);
    EXPECT_EQ(setup_choices(Item::bug_towers_near_enemies), 2u);
    // No item and a number outside the enum both have zero choices, so every choice index is out
    // of range for them and choose leaves the setup alone.
    EXPECT_EQ(setup_choices(Item::none), 0u);
    EXPECT_EQ(setup_choices(static_cast<Item>(200)), 0u);
}

TEST(SetupChoices, ValuesOfTheirOwn) {
    // A value set directly, not through the list: set writes it, shown is the index of the listed
    // choice displayed for it, and check_after_next looks at the value after one step. The lambdas
    // capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*set)(EndlessSetup&);
        Item item;
        std::size_t shown;
        void (*check_after_next)(const EndlessSetup&);
    };
    // The listed value with the smallest difference is shown, and a tie goes to the earlier one:
    // ships 150 is 50 away from both 100 and 200 and shows 100, speed 6 is 2 away from 4 and 8 and
    // shows 4, while speed 7 shows 8. Victory money is the exception: 1 is nearest to 0, but 0
    // means the condition is off, so it shows 100000 and the condition stays on.
    const Case cases[] = {
        {"ships 150 lies as near 100 as 200", [](EndlessSetup& s) { s.rules.ships = 150; }, Item::ships, 1,
         [](const EndlessSetup& s) { EXPECT_EQ(s.rules.ships, 100); }},
        {"refund of 40 percent", [](EndlessSetup& s) { s.rules.refund = 1, s.rules.refund_percent = 40; },
         Item::refund, 2, [](const EndlessSetup& s) { EXPECT_EQ(s.rules.refund_percent, 50); }},
        {"refund of 0 percent counts as 1",
         [](EndlessSetup& s) { s.rules.refund = 1, s.rules.refund_percent = 0; }, Item::refund, 1,
         [](const EndlessSetup& s) { EXPECT_EQ(s.rules.refund_percent, 25); }},
        {"speed 6", [](EndlessSetup& s) { s.rules.game_speed = 6; }, Item::speed, 0,
         [](const EndlessSetup& s) { EXPECT_EQ(s.rules.game_speed, 4); }},
        {"speed 7", [](EndlessSetup& s) { s.rules.game_speed = 7; }, Item::speed, 1,
         [](const EndlessSetup& s) { EXPECT_EQ(s.rules.game_speed, 8); }},
        {"a world of its own size",
         [](EndlessSetup& s) { s.auto_size = 0, s.world.width = 900, s.world.height = 700; }, Item::size, 4,
         [](const EndlessSetup& s) { EXPECT_EQ(s.world.width, 1000u); }},
        {"a tiny world counts as a thousand tiles",
         [](EndlessSetup& s) { s.auto_size = 0, s.world.width = 10, s.world.height = 10; }, Item::size, 1,
         [](const EndlessSetup& s) { EXPECT_EQ(s.world.width, 350u); }},
        {"one player", [](EndlessSetup& s) { s.world.players = 1; }, Item::players, 0,
         [](const EndlessSetup& s) { EXPECT_EQ(s.world.players, 2); }},
        {"cities 20", [](EndlessSetup& s) { s.rules.cities_per_island = 20; }, Item::cities_per_island, 2,
         [](const EndlessSetup& s) { EXPECT_EQ(s.rules.cities_per_island, 16); }},
        {"gold islands 7", [](EndlessSetup& s) { s.world.gold_islands = 7; }, Item::gold_islands, 6,
         [](const EndlessSetup& s) { EXPECT_EQ(s.world.gold_islands, 6); }},
        {"land 12", [](EndlessSetup& s) { s.world.landscape.land = 12; }, Item::land, 0,
         [](const EndlessSetup& s) { EXPECT_EQ(s.world.landscape.land, 10); }},
        {"victory money 1 is no 0", [](EndlessSetup& s) { s.rules.victory.money = 1; }, Item::win_money, 1,
         [](const EndlessSetup& s) { EXPECT_EQ(s.rules.victory.money, 100000); }},
        {"victory balance 3000", [](EndlessSetup& s) { s.rules.victory.balance = 3000; }, Item::win_balance,
         4, [](const EndlessSetup& s) { EXPECT_EQ(s.rules.victory.balance, 2500); }},
        {"own island values",
         [](EndlessSetup& s) {
             // Values that match no preset show choice 0, so a step from here leaves the own
             // shapes and ends at templates rather than at the most similar preset.
             s.world.island_shapes = sim::IslandShapes::own;
             s.world.landscape.lakes = 125;
         },
         Item::island_preset, 0,
         [](const EndlessSetup& s) { EXPECT_EQ(s.world.island_shapes, sim::IslandShapes::templates); }},
        {"mixed shapes show no preset",
         [](EndlessSetup& s) { s.world.island_shapes = sim::IslandShapes::mixed; }, Item::island_preset, 0,
         [](const EndlessSetup& s) { EXPECT_EQ(s.world.island_shapes, sim::IslandShapes::templates); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndlessSetup setup;
        c.set(setup);
        EXPECT_TRUE(setup_value_custom(setup, c.item));
        EXPECT_EQ(setup_choice(setup, c.item), c.shown);
        // The first step from an unlisted value does not move on; it only replaces the value by
        // the choice already shown. Cities 20 is shown as choice 2 and becomes 16.
        EndlessSetup next = setup;
        choose_next(next, c.item);
        c.check_after_next(next);
        EXPECT_FALSE(setup_value_custom(next, c.item));
        // Backwards has to give the same result as forwards, since both directions first settle on
        // the shown choice.
        EndlessSetup previous = setup;
        choose_previous(previous, c.item);
        EXPECT_TRUE(previous == next);
    }
}

TEST(SetupChoices, StepsWrapAround) {
    // Follows the ships through their cycle: 150 settles on 100, then comes 200, and two more
    // steps pass 0 and reach 33. One step back from 33 is therefore 0.
    EndlessSetup setup;
    setup.rules.ships = 150;
    choose_next(setup, Item::ships);
    EXPECT_EQ(setup.rules.ships, 100);
    choose_next(setup, Item::ships);
    EXPECT_EQ(setup.rules.ships, 200);
    choose_next(setup, Item::ships);
    choose_next(setup, Item::ships);
    EXPECT_EQ(setup.rules.ships, 33);
    choose_previous(setup, Item::ships);
    EXPECT_EQ(setup.rules.ships, 0);

    // The players start at 2, so choice 10, the last of the 11, is 12 players, and the next step
    // wraps to choice 0.
    choose(setup, Item::players, 10);
    EXPECT_EQ(setup.world.players, 12);
    choose_next(setup, Item::players);
    EXPECT_EQ(setup.world.players, 2);
}

// The smallest side may not exceed the largest. The side chosen last wins and pulls the other one
// along: a smallest side of 150 raises a largest of 100 to 150, and a largest side of 60 lowers a
// smallest of 100 to 60.
TEST(SetupChoices, IslandSidesStayInOrder) {
    EndlessSetup smallest;
    smallest.world.landscape.max_side = 100;
    choose(smallest, Item::smallest_island, 9);  // 150
    EXPECT_EQ(smallest.world.landscape.min_side, 150);
    EXPECT_EQ(smallest.world.landscape.max_side, 150);

    EndlessSetup largest;
    largest.world.landscape.min_side = 100;
    choose(largest, Item::largest_island, 2);  // 60
    EXPECT_EQ(largest.world.landscape.max_side, 60);
    EXPECT_EQ(largest.world.landscape.min_side, 60);
}

TEST(SetupChoices, ChoicesOutOfRangeChangeNothing) {
    halvkit::core::Random random;
    random.seed(17, 3);
    const EndlessSetup start = tavro_test::random_setup(random, SetupScope::endless);
    // The bound is inclusive, so the number right after the last item takes part as well. Steps
    // are tried for Item::none only, because on a real item they would change the setup.
    for (std::size_t index = 0; index <= kSetupItemCount; ++index) {
        SCOPED_TRACE(item_name(index));
        const auto item = static_cast<Item>(index);
        EndlessSetup setup = start;
        // The number of choices is the first index past the end, the place where an off-by-one
        // would show; 1000 lies far beyond every list.
        choose(setup, item, setup_choices(item));
        choose(setup, item, 1000);
        if (item == Item::none) {
            choose_next(setup, item);
            choose_previous(setup, item);
        }
        EXPECT_TRUE(setup == start);
        // Checked separately because operator== leaves the seed out, see SeedsAreNotCompared.
        EXPECT_EQ(setup.world_seed, start.world_seed);
    }
}

TEST(SetupChoices, SizeAutomaticKeepsTheSides) {
    EndlessSetup setup;
    choose(setup, Item::size, 3);
    EXPECT_EQ(setup.auto_size, 0);
    EXPECT_EQ(setup.world.width, 700u);
    EXPECT_EQ(setup.world.height, 490u);
    // Choice 0 only switches auto_size back on. The width of 700 stays in the setup, but it no
    // longer counts in the comparison below.
    choose(setup, Item::size, 0);
    EXPECT_EQ(setup.auto_size, 1);
    EXPECT_EQ(setup.world.width, 700u);
    // The sides of an automatic size make no other game.
    EXPECT_TRUE(setup == EndlessSetup());
}

// Two setups are the same game even when world_seed, world.seed and world.level differ. The
// landscape's name does count, although it lies in the same world settings.
TEST(SetupEquality, SeedsAreNotCompared) {
    EndlessSetup a;
    EndlessSetup b;
    b.world_seed = 99;
    b.world.seed = 7;
    b.world.level = 3;
    EXPECT_TRUE(a == b);
    b.world.landscape.name = "varied";
    EXPECT_FALSE(a == b);
}

// In a scenario or a savegame the world is already given, so own_world and the number of players
// make no difference there, while they do for the endless and multiplayer scopes.
TEST(SetupEquality, ScenariosAndSavegamesCompareTheRulesOnly) {
    EndlessSetup a;
    EndlessSetup b;
    b.own_world = 1;
    b.world.players = 7;
    for (const SetupScope scope : {SetupScope::scenario, SetupScope::savegame}) {
        EXPECT_TRUE(same_setup(a, b, scope));
    }
    for (const SetupScope scope : {SetupScope::endless, SetupScope::multiplayer}) {
        EXPECT_FALSE(same_setup(a, b, scope));
    }
    // Back to equal setups, so that hunting is the only difference left. This needs a default with
    // hunting switched on.
    b = a;
    b.rules.hunting = false;
    EXPECT_FALSE(same_setup(a, b, SetupScope::savegame));
}

// The scope decides starts_together: it is off by default in an endless game and on in a
// multiplayer game, for the original rules as well.
TEST(SetupStart, DefaultsAndHalvoria) {
    const EndlessSetup defaults = EndlessSetup::defaults(SetupScope::endless);
    EXPECT_TRUE(defaults.rules == sim::Rules());
    EXPECT_FALSE(defaults.world.starts_together);
    EXPECT_TRUE(EndlessSetup::defaults(SetupScope::multiplayer).world.starts_together);
    EXPECT_EQ(defaults.auto_size, 1);
    EXPECT_EQ(defaults.own_world, 0);

    const EndlessSetup original = EndlessSetup::original(SetupScope::multiplayer);
    const sim::Rules& rules = original.rules;
    EXPECT_EQ(rules.moving, 2);
    EXPECT_EQ(rules.ships, 33);
    EXPECT_EQ(rules.units, 100);
    EXPECT_EQ(rules.cities_per_island, 7);
    EXPECT_FALSE(rules.resources);
    EXPECT_EQ(rules.game_speed, 4);
    EXPECT_FALSE(rules.pirate_nests || rules.trader_reach || rules.bread || rules.hunting ||
                 rules.large_ship_holds || rules.ship_purchases || rules.computer_cities ||
                 rules.trade_carts);
    EXPECT_EQ(rules.reveal, sim::Reveal::original);
    // field is a pointer to a member, so the loop reaches every flag listed in kBugEntries without
    // naming them; a new entry is covered at once.
    for (const BugEntry& bug : kBugEntries) EXPECT_TRUE(rules.bugs.*bug.field) << bug.name;
    EXPECT_TRUE(rules.victory == sim::VictoryConditions());
    EXPECT_TRUE(original.world.starts_together);
    EXPECT_FALSE(original == EndlessSetup::defaults(SetupScope::multiplayer));
}

// Each preset function returns a changed copy of the rules. The random start makes it likely that
// an unrelated field holds something other than its default, so that resetting it by mistake would
// be noticed.
TEST(SetupPresets, PagesChangeOnlyTheirFields) {
    halvkit::core::Random random;
    random.seed(4, 4);
    const EndlessSetup setup = tavro_test::random_setup(random, SetupScope::endless);
    sim::Rules disasters = original_disasters(setup.rules);
    EXPECT_EQ(disasters.droughts + disasters.volcanoes + disasters.plagues + disasters.fires, 0);
    // Putting the four disaster values back must restore the start exactly, which shows that
    // original_disasters touched nothing else.
    disasters.droughts = setup.rules.droughts;
    disasters.volcanoes = setup.rules.volcanoes;
    disasters.plagues = setup.rules.plagues;
    disasters.fires = setup.rules.fires;
    EXPECT_TRUE(disasters == setup.rules);

    const sim::Rules halvoria = original_balance(setup.rules);
    const sim::Rules tavrolan = tavrolan_balance(setup.rules);
    EXPECT_EQ(halvoria.cities_per_island, 7);
    EXPECT_EQ(tavrolan.cities_per_island, 16);
    EXPECT_FALSE(halvoria.bread || halvoria.hunting || halvoria.large_ship_holds);
    EXPECT_TRUE(tavrolan.bread && tavrolan.hunting && tavrolan.large_ship_holds);
    // Going through the other balance first leads to the same rules, so tavrolan_balance changes
    // only fields that original_balance sets too.
    EXPECT_TRUE(original_balance(tavrolan) == halvoria);

    // Starts with every listed bug on. page_bugs must clear classic_ai and keep the others, so
    // clearing that one flag by hand has to give the same set.
    sim::OriginalBugs bugs = EndlessSetup::original(SetupScope::endless).rules.bugs;
    const sim::OriginalBugs page = page_bugs(bugs);
    EXPECT_FALSE(page.classic_ai);
    bugs.classic_ai = false;
    EXPECT_TRUE(page == bugs);
}

// bug_of returns an index into kBugEntries, or std::size_t(-1) for an item that switches no bug.
// That value is far out of range and has to be sorted out before it is used as an index.
TEST(SetupBugs, ItemsSwitchTheirBug) {
    EXPECT_EQ(bug_of(Item::classic_ai), 14u);
    EXPECT_EQ(bug_of(Item::bug_fire_risk), 0u);
    EXPECT_EQ(bug_of(Item::bug_towers_near_enemies), 13u);
    EXPECT_EQ(bug_of(Item::refund), std::size_t(-1));
    EXPECT_EQ(bug_of(Item::none), std::size_t(-1));
    for (std::size_t index = 0; index < kSetupItemCount; ++index) {
        const std::size_t bug = bug_of(static_cast<Item>(index));
        if (bug == std::size_t(-1)) continue;
        SCOPED_TRACE(item_name(index));
        EndlessSetup setup;
        choose(setup, static_cast<Item>(index), 1);
        // Starts from the default flags and sets one, so an item that switched a second bug, or
        // the wrong one, would fail here.
        sim::OriginalBugs expected;
        expected.*kBugEntries[bug].field = true;
        EXPECT_TRUE(setup.rules.bugs == expected);
    }
}

// Which items the screen offers, which matter and which may be changed, from
// the rules as the setup screen states them.
struct ScopeRules {
    // Both ends belong to the range.
    static bool in(std::size_t item, std::size_t first, std::size_t last) {
        return item >= first && item <= last;
    }

    // The items are plain numbers on purpose of comparison: a changed order of SetupItem makes
    // this table disagree until its numbers are adapted. Items 52 to 63 come first because a
    // savegame shows them and a scenario does not; item 20 is offered in neither.
    static bool offered(SetupScope scope, std::size_t item) {
        if (in(item, 52, 63)) return scope != SetupScope::scenario;
        if (scope == SetupScope::endless || scope == SetupScope::multiplayer) return true;
        return in(item, 0, 18) || in(item, 29, 35) || in(item, 64, 77);
    }

    static bool used(const EndlessSetup& setup, std::size_t item) {
        const bool own = setup.own_world == 1;
        const bool own_shapes = setup.world.island_shapes == sim::IslandShapes::own;
        const auto& v = setup.rules.victory;
        // Each condition adds 0 or 1, whatever its value. The minutes are left out, since a time
        // limit alone is no condition to combine with others.
        const int conditions = (v.inhabitants != 0) + (v.class_inhabitants != 0) + (v.money != 0) +
                               (v.balance != 0) + v.eliminate + (v.islands != 0) + (v.score != 0) +
                               (v.monument != 0);
        const std::set<std::size_t> world_items = {20, 21, 24, 25, 26, 27, 36, 37};
        if (world_items.count(item)) return own;
        // Items 22 and 23 and items 38 to 48 exclude each other: the first pair matters for shapes
        // that are not own, the second group only for own ones. Both need an own world.
        if (item == 22 || item == 23) return own && !own_shapes;
        if (in(item, 38, 48)) return own && own_shapes;
        if (item == 53) return v.class_inhabitants != 0;
        // Item 62 needs at least two conditions, while item 63 needs just one or a time limit.
        // With only 60 minutes set, 62 is unused and 63 is used.
        if (item == 62) return conditions >= 2;
        if (item == 63) return conditions > 0 || v.minutes != 0;
        return true;
    }

    // An item can be changed only if it is offered and used, and in a savegame nothing can be
    // changed.
    static bool open(const EndlessSetup& setup, SetupScope scope, std::size_t item) {
        if (scope == SetupScope::savegame || !offered(scope, item) || !used(setup, item)) return false;
        if (scope == SetupScope::multiplayer && item == 21) return false;
        // With more than four players multiplayer_setup always makes an own world, so there is
        // nothing left to choose for item 19.
        if (scope == SetupScope::multiplayer && item == 19 && setup.world.players > 4) return false;
        return true;
    }
};

TEST(SetupScopes, OfferedUsedAndOpenFollowTheScreensRules) {
    halvkit::core::Random random;
    random.seed(2024, 28);
    std::vector<EndlessSetup> setups = {EndlessSetup(), EndlessSetup::original(SetupScope::multiplayer)};
    for (int i = 0; i < 40; ++i) setups.push_back(tavro_test::random_setup(random, SetupScope::endless));
    // Reaches the rare branches in one setup: own shapes for items 38 to 48, two victory
    // conditions for item 62, and five players, which close item 19 in multiplayer.
    EndlessSetup own_shapes;
    own_shapes.own_world = 1;
    own_shapes.world.island_shapes = sim::IslandShapes::own;
    own_shapes.world.players = 5;
    own_shapes.rules.victory.class_inhabitants = 100;
    own_shapes.rules.victory.score = 100;
    setups.push_back(own_shapes);
    EndlessSetup only_time;
    only_time.rules.victory.minutes = 60;
    setups.push_back(only_time);

    for (const EndlessSetup& setup : setups) {
        // kSetupScopes is indexed with the value of the enum, so its names have to stay in the
        // order of SetupScope.
        for (std::size_t s = 0; s < kSetupScopes.size(); ++s) {
            const auto scope = static_cast<SetupScope>(s);
            for (std::size_t index = 0; index < kSetupItemCount; ++index) {
                SCOPED_TRACE(std::string(kSetupScopes[s]) + ", " + item_name(index));
                const auto item = static_cast<Item>(index);
                EXPECT_EQ(setup_item_offered(scope, item), ScopeRules::offered(scope, index));
                EXPECT_EQ(setup_item_used(setup, item), ScopeRules::used(setup, index));
                EXPECT_EQ(setup_item_open(setup, scope, item), ScopeRules::open(setup, scope, index));
            }
            EXPECT_FALSE(setup_item_offered(scope, Item::none));
            EXPECT_FALSE(setup_item_used(setup, Item::none));
            EXPECT_FALSE(setup_item_open(setup, scope, Item::none));
        }
    }
}

TEST(SetupScopes, MultiplayerLeavesPlayersToTheSeats) {
    EndlessSetup setup;
    setup.world.players = 4;
    EXPECT_FALSE(setup_item_open(setup, SetupScope::multiplayer, Item::players));
    EXPECT_TRUE(setup_item_open(setup, SetupScope::multiplayer, Item::map));
    setup.world.players = 5;
    EXPECT_FALSE(setup_item_open(setup, SetupScope::multiplayer, Item::map));
    EXPECT_TRUE(setup_item_open(setup, SetupScope::endless, Item::map));
    EXPECT_TRUE(victory_offered(SetupScope::savegame));
    EXPECT_FALSE(victory_offered(SetupScope::scenario));
}

// Unlike the conditions in ScopeRules::used, this count includes the time limit. A monument value
// of 2 still counts once, so the three entries give 3.
TEST(Victory, CountsConditionsAndTheTimeLimit) {
    sim::VictoryConditions victory;
    EXPECT_EQ(victory_count(victory), 0u);
    victory.minutes = 60;
    EXPECT_EQ(victory_count(victory), 1u);
    victory.eliminate = true;
    victory.monument = 2;
    EXPECT_EQ(victory_count(victory), 3u);
}

// Seats are limited to 1 to 12 players and the speed to 1 to 8: 200 seats give 12 players, speed
// 12 becomes 8 and speed -3 becomes 1. From five seats on own_world is switched on.
TEST(MultiplayerSetup, SeatsDecideThePlayers) {
    struct Case {
        std::uint8_t seats;
        std::int32_t speed;
        std::uint8_t players;
        std::uint8_t own_world;
        std::int32_t speed_after;
    };
    const Case cases[] = {
        {6, 12, 6, 1, 8}, {0, 0, 1, 0, 1},    {4, 4, 4, 0, 4},
        {5, 8, 5, 1, 8},  {200, 1, 12, 1, 1}, {2, -3, 2, 0, 1},
    };
    for (const Case& c : cases) {
        // A std::uint8_t would be printed as a character, so it is widened to show the number.
        SCOPED_TRACE(int(c.seats));
        EndlessSetup setup;
        setup.rules.game_speed = c.speed;
        const EndlessSetup made = multiplayer_setup(setup, c.seats);
        EXPECT_EQ(made.world.players, c.players);
        EXPECT_EQ(made.own_world, c.own_world);
        EXPECT_EQ(made.rules.game_speed, c.speed_after);
    }
}

// An automatic size is worked out only in world_settings, from the players and the island preset.
// In both results the height is 0.7 of the width with the fraction dropped: 559 gives 391.3 and so
// 391, 1912 gives 1338.4 and so 1338.
TEST(WorldSettingsOfASetup, AutomaticSizeFollowsThePlayersAndTheIslands) {
    EndlessSetup setup;
    choose(setup, Item::players, 3);  // 5 players
    sim::WorldSettings world = setup.world_settings();
    EXPECT_EQ(world.width, 559u);
    EXPECT_EQ(world.height, 391u);
    EXPECT_EQ(world.players, 5);

    EndlessSetup continents;
    choose(continents, Item::island_preset, 3);
    // The sizes below hold for this preset only, so the test stops if choice 3 is another one.
    ASSERT_EQ(continents.world.landscape.name, "continents");
    world = continents.world_settings();
    EXPECT_EQ(world.width, 1912u);
    EXPECT_EQ(world.height, 1338u);
    EXPECT_EQ(world.landscape.name, "continents");

    choose(continents, Item::size, 2);  // 500 x 350 as chosen, not fitted
    world = continents.world_settings();
    EXPECT_EQ(world.width, 500u);
    EXPECT_EQ(world.height, 350u);
}

TEST(SlowsDown, ByTheEventSpeed) {
    // The four disaster messages are 1, 2, 3 and 94; their neighbours 0, 4, 93 and 95 make sure
    // that the ranges end there.
    for (const std::uint32_t message : {0u, 1u, 2u, 3u, 4u, 93u, 94u, 95u}) {
        SCOPED_TRACE(message);
        const bool disaster = message == 1 || message == 2 || message == 3 || message == 94;
        EXPECT_TRUE(slows_down(EventSpeed::normal, message));
        EXPECT_EQ(slows_down(EventSpeed::attacks, message), !disaster);
        EXPECT_FALSE(slows_down(EventSpeed::keep, message));
        // A speed outside the enum behaves like keep and slows nothing down.
        EXPECT_FALSE(slows_down(static_cast<EventSpeed>(9), message));
    }
}

}  // namespace
}  // namespace tavro::app
