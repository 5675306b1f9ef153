/*
 * Turns the setup of a game, with its rules, world and victory conditions, into a numbered choice
 * for each setup item, and turns a picked number back into values. Reading goes through
 * setup_choice, which gives an index even for a value that the tables do not hold;
 * setup_value_custom tells when a table value is shown only by its nearest entry. Writing goes
 * through choose, which checks the index once and passes it on until one group of items takes it.
 * Whether a scope shows an item or lets it change is answered separately, and choose does not ask,
 * so a caller has to check setup_item_open itself. The functions keep no state of their own:
 * everything lives in the EndlessSetup handed in.
 */
#include "app/startup/endless_setup.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "app/startup/island_presets.h"
#include "sim/outcome/victory.h"

namespace tavro::app {

namespace {

using sim::IslandShapes;
using sim::IslandSizes;
using sim::Reveal;
using Amount = sim::WorldSettings::Amount;
using Landscape = sim::WorldSettings::Landscape;
using Item = SetupItem;

// kChoiceCounts is indexed by item number, and setup_item_offered and setup_item_used test ranges
// of items, so the order of the enum matters. These four anchors stop the build when an item slips
// in ahead of one of them. For example, island_preset must stay at 36 to meet the 0 in the row
// that starts at 30.
static_assert(static_cast<int>(Item::map) == 19 && static_cast<int>(Item::island_preset) == 36 &&
              static_cast<int>(Item::win_inhabitants) == 52 && static_cast<int>(Item::bug_fire_risk) == 64);

// The largest size_t, which no entry of kBugEntries can have as its index. Compare with it before
// using a result of bug_of.
constexpr std::size_t kNoBug = static_cast<std::size_t>(-1);
// From this item to the end of the enum every item is a bug switch, and its distance from here is
// its index in kBugEntries.
constexpr std::size_t kFirstBugItem = static_cast<std::size_t>(Item::bug_fire_risk);
// The classic_ai item sits at 30, outside the closing block of bug items. That block takes the
// indexes 0 to 13, so this switch comes after it at 14.
constexpr std::size_t kClassicAi = 14;

// The areas of kSizes in whole thousands of tiles.
constexpr std::array<std::uint32_t, 9> kSizeAreas = {87, 175, 343, 700, 1372, 2800, 5488, 11200, 16000};

// clang-format off
constexpr std::array<std::uint8_t, kSetupItemCount> kChoiceCounts = {
    5, 3, 2, 2, 3, 2, 4, 4, 2, 2,      // refund .. computer_cities
    2, 5, 4, 3, 3, 2, 2, 2, 5, 2,      // fertile_fields .. map
    10, 11, 3, 3, 4, 4, 16, 2, 2, 3,   // size .. computers
    2, 2, 3, 2, 3, 3, 0, 3, 3, 3,      // classic_ai .. outline (island_preset counts its presets)
    8, 11, 14, 3, 3, 13, 13, 3, 13, 2, // land .. climate_crops
    2, 2, 7, 4, 7, 6, 5, 6, 2, 6,      // big_ore_veins .. win_score
    4, 7, 2, 2,                        // win_monument .. win_computers
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
// clang-format on

// The index of the entry nearest to the value. An entry 0 stands only for the
// value 0; of equally near entries the first wins.
template <typename T, std::size_t N>
std::size_t nearest(const std::array<T, N>& table, std::uint64_t value) {
    // An exact 0 is looked for first. When the table has no entry 0, the value goes on to the
    // distance search and ends at the smallest entry.
    if (value == 0) {
        for (std::size_t i = 0; i < N; ++i) {
            if (table[i] == 0) return i;
        }
    }
    std::size_t best = 0;
    std::uint64_t best_distance = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < N; ++i) {
        // Skipped even where 0 would be nearer: with entries 0 and 100, a value of 1 gives the
        // entry 100.
        if (table[i] == 0) continue;
        const std::uint64_t entry = table[i];
        const std::uint64_t distance = value > entry ? value - entry : entry - value;
        // Strictly less, so a tie keeps the earlier entry. In kSizeAreas, 259 lies 84 from both
        // 175 and 343 and gives index 1, the entry 175.
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// The exact counterpart of nearest: true only when the value itself is in the table. A value can
// therefore have a nearest entry and still not be listed.
template <typename T, std::size_t N>
bool listed(const std::array<T, N>& table, std::uint64_t value) {
    return std::any_of(table.begin(), table.end(), [&](T entry) { return entry == value; });
}

// Signed counts and limits of the rules compare as their 32-bit patterns.
std::uint32_t bits(std::int32_t value) {
    // A negative number becomes a very large one, -1 for instance 4294967295. In nearest it then
    // lies by the largest entries instead of by 0, and an entry with the same pattern matches it
    // exactly.
    return static_cast<std::uint32_t>(value);
}

// For enums whose numeric values are also their choice numbers. Reordering such an enum changes
// which choice is shown.
template <typename E>
std::size_t index_of(E value) {
    return static_cast<std::size_t>(value);
}

// Holds a stored number within the item's choices, so a value of 7 for pirates, which has three
// choices, shows as 2. Do not use it for island_preset: its table count is 0, and 0 - 1 wraps to a
// huge limit that limits nothing.
std::size_t limited(std::size_t value, Item item) {
    return std::min(value, std::size_t{kChoiceCounts[static_cast<std::size_t>(item)]} - 1);
}

// Reaches the switch through the member pointer in kBugEntries and returns a reference, so choose
// can assign to it. The index must come from bug_of and must not be kNoBug.
bool& bug_switch(sim::OriginalBugs& bugs, std::size_t index) {
    return bugs.*(kBugEntries[index].field);
}
bool bug_switch(const sim::OriginalBugs& bugs, std::size_t index) {
    return bugs.*(kBugEntries[index].field);
}

// Multiplies in 64 bits, so large sides cannot overflow, and drops the remainder: 500 by 500 tiles
// give 250. Below a thousand tiles the result is raised to 1. The unit has to stay that of
// kSizeAreas, against which setup_choice measures it.
std::uint64_t size_area(const sim::WorldSettings& world) {
    const std::uint64_t thousands = std::uint64_t{world.width} * world.height / 1000;
    return std::max<std::uint64_t>(thousands, 1);
}

// Marks the victory items that hold a free number taken from a table. It guards victory_number and
// with_victory_table, which both treat an item they do not name as win_time. A new number item has
// to be added in all three, or it would silently read the minutes.
bool is_victory_number(Item item) {
    switch (item) {
        case Item::win_inhabitants:
        case Item::win_class_inhabitants:
        case Item::win_money:
        case Item::win_balance:
        case Item::win_islands:
        case Item::win_score:
        case Item::win_time:
            return true;
        default:
            return false;
    }
}

// The value of a victory number item and the table of its choices.
std::uint64_t victory_number(const sim::VictoryConditions& victory, Item item) {
    switch (item) {
        case Item::win_inhabitants:
            return bits(victory.inhabitants);
        case Item::win_class_inhabitants:
            return bits(victory.class_inhabitants);
        case Item::win_money:
            return bits(victory.money);
        case Item::win_balance:
            return bits(victory.balance);
        case Item::win_islands:
            return victory.islands;
        case Item::win_score:
            return bits(victory.score);
        default:
            return bits(victory.minutes);
    }
}

// The tables may differ in length and so in type, which is why the caller passes a generic
// function instead of getting a table back. That function must return the same type for every
// table, since the return type is deduced from all branches.
template <typename F>
auto with_victory_table(Item item, F&& use) {
    switch (item) {
        case Item::win_inhabitants:
            return use(kWinInhabitants);
        case Item::win_class_inhabitants:
            return use(kWinClassInhabitants);
        case Item::win_money:
            return use(kWinMoney);
        case Item::win_balance:
            return use(kWinBalance);
        case Item::win_islands:
            return use(kWinIslands);
        case Item::win_score:
            return use(kWinScore);
        default:
            return use(kWinMinutes);
    }
}

// A time limit is tested on its own here because victory_count also adds it apart from the bits of
// victory_required.
bool any_victory_condition(const sim::VictoryConditions& victory) {
    return sim::victory_required(victory) != 0 || victory.minutes != 0;
}

}  // namespace

// Scenario, savegame and endless scopes start from the same values; only multiplayer sets
// starts_together.
EndlessSetup EndlessSetup::defaults(SetupScope scope) {
    EndlessSetup setup;
    setup.world.starts_together = scope == SetupScope::multiplayer;
    return setup;
}

// Only the rules are replaced, after the defaults are in place, so the world still follows the
// scope.
EndlessSetup EndlessSetup::original(SetupScope scope) {
    EndlessSetup setup = defaults(scope);
    sim::use_halvoria_rules(setup.rules);
    return setup;
}

// The settings to build the world from. With an automatic size the stored sides are ignored and
// those for the number of players are used, so a later change of players changes the size too.
// Only a copy is altered: the stored sides stay in the setup.
sim::WorldSettings EndlessSetup::world_settings() const {
    if (auto_size == 0) return world;
    sim::WorldSettings settings = world;
    const sim::WorldSettings sized = sim::settings_for_players(world.players);
    settings.width = sized.width;
    settings.height = sized.height;
    // Runs after the new sides are set, because it is the sized world that the landscape has to
    // fit.
    return sim::fit_landscape(std::move(settings));
}

// World fields are compared one by one, so a new field makes a difference only once it is added
// here. They count even while own_world is 0.
bool operator==(const EndlessSetup& a, const EndlessSetup& b) {
    const sim::WorldSettings& x = a.world;
    const sim::WorldSettings& y = b.world;
    // An automatic size replaces the world's own sides, so they make no other
    // game.
    const bool same_sides =
        (a.auto_size != 0 && b.auto_size != 0) || (x.width == y.width && x.height == y.height);
    return a.rules == b.rules && a.own_world == b.own_world && a.auto_size == b.auto_size && same_sides &&
           x.players == y.players && x.islands == y.islands && x.island_sizes == y.island_sizes &&
           x.villages == y.villages && x.volcano_islands == y.volcano_islands &&
           x.gold_islands == y.gold_islands && x.starts_together == y.starts_together &&
           x.island_shapes == y.island_shapes && x.landscape == y.landscape;
}

// In a scenario or a savegame only the rules can tell two setups apart; differences in the world
// or its size are passed over.
bool same_setup(const EndlessSetup& a, const EndlessSetup& b, SetupScope scope) {
    if (scope == SetupScope::scenario || scope == SetupScope::savegame) return a.rules == b.rules;
    return a == b;
}

// Gives 0 for an item beyond the table. The callers here rely on that: choose then refuses every
// index, and choose_next and choose_previous return before dividing by it.
std::size_t setup_choices(SetupItem item) {
    if (item == Item::island_preset) return landscape_choices();
    const auto index = static_cast<std::size_t>(item);
    return index < kSetupItemCount ? kChoiceCounts[index] : 0;
}

// Bug switches and victory numbers are answered before the switch, so the default branch at the
// end is not reached for them. For values outside the tables the result is the nearest or last
// choice; setup_value_custom tells the difference for the items it checks.
std::size_t setup_choice(const EndlessSetup& setup, SetupItem item) {
    const sim::Rules& rules = setup.rules;
    const sim::VictoryConditions& victory = rules.victory;
    const sim::WorldSettings& world = setup.world;
    const Landscape& landscape = world.landscape;
    if (const std::size_t bug = bug_of(item); bug != kNoBug) return bug_switch(rules.bugs, bug) ? 1 : 0;
    if (is_victory_number(item)) {
        return with_victory_table(
            item, [&](const auto& table) { return nearest(table, victory_number(victory, item)); });
    }
    switch (item) {
        case Item::refund:
            if (rules.refund == 0) return 0;
            if (rules.refund != 1) return 4;
            // Choices 1 to 3 are the percentages, hence the added 1. A percentage of 0 is raised
            // to 1 so that nearest goes by distance and cannot stop at an entry 0.
            return 1 + nearest(kRefundPercents, std::max<std::uint8_t>(rules.refund_percent, 1));
        case Item::moving:
            return limited(rules.moving, item);
        case Item::trader:
            return rules.trader_prices ? 1 : 0;
        case Item::trader_reach:
            return rules.trader_reach ? 1 : 0;
        case Item::ore_veins:
            return limited(rules.ore_veins, item);
        case Item::trade_carts:
            return rules.trade_carts ? 1 : 0;
        case Item::ships:
            return nearest(kShips, bits(rules.ships));
        case Item::units:
            return nearest(kUnits, bits(rules.units));
        case Item::speed:
            // Compared as a signed number, so 0 and negative speeds fall to choice 0. A speed of 6
            // is as far from 4 as from 8 and also gives 0, while 7 gives 1.
            return rules.game_speed > 6 ? 1 : 0;  // strictly nearer to 8 than to 4
        case Item::computer_cities:
            return rules.computer_cities ? 1 : 0;
        case Item::fertile_fields:
            return rules.fertile_fields ? 1 : 0;
        case Item::droughts:
            return limited(rules.droughts, item);
        case Item::volcanoes:
            return limited(rules.volcanoes, item);
        case Item::plagues:
            return limited(rules.plagues, item);
        case Item::fires:
            return limited(rules.fires, item);
        case Item::bread:
            return rules.bread ? 1 : 0;
        case Item::hunting:
            return rules.hunting ? 1 : 0;
        case Item::large_ships:
            return rules.large_ship_holds ? 1 : 0;
        case Item::cities_per_island:
            return nearest(kCitiesPerIsland, bits(rules.cities_per_island));
        case Item::map:
            return setup.own_world != 0 ? 1 : 0;
        case Item::size:
            // Choice 0 is the automatic size, so the listed sizes start at 1. A world of 500 by
            // 500 has an area of 250, which is nearest to 175 at index 1, and shows as choice 2.
            return setup.auto_size != 0 ? 0 : 1 + nearest(kSizeAreas, size_area(world));
        case Item::players:
            // Choices 0 to 10 stand for 2 to 12 players. A single player shows as choice 0 and 20
            // players as choice 10, and both are reported as custom.
            return std::clamp<std::size_t>(world.players, 2, 12) - 2;
        case Item::islands:
            // Any amount other than many or normal shows as choice 0.
            return world.islands == Amount::many ? 2 : world.islands == Amount::normal ? 1 : 0;
        case Item::island_sizes:
            return limited(index_of(world.island_sizes), item);
        case Item::villages:
            return limited(index_of(world.villages), item);
        case Item::volcano_islands:
            return limited(index_of(world.volcano_islands), item);
        case Item::gold_islands:
            return nearest(kGoldIslands, world.gold_islands);
        case Item::starts:
            return world.starts_together ? 1 : 0;
        case Item::resources:
            // Turned round: choice 0 means that resources is on. The items win_all and
            // win_computers below work the same way, and choose_rule and choose_victory turn them
            // back with !on.
            return rules.resources ? 0 : 1;
        case Item::computers:
            return limited(rules.computers, item);
        case Item::ship_purchases:
            return rules.ship_purchases ? 1 : 0;
        case Item::pirates:
            return limited(rules.pirates, item);
        case Item::pirate_nests:
            return rules.pirate_nests ? 1 : 0;
        case Item::reveal:
            return limited(index_of(rules.reveal), item);
        case Item::cheats:
            return limited(rules.cheats, item);
        case Item::island_preset:
            // A world that matches no preset also shows as choice 0, so ask setup_value_custom
            // before taking 0 for the first preset.
            return island_preset(world).value_or(0);
        case Item::island_shapes:
            return limited(index_of(world.island_shapes), item);
        case Item::coast:
            return limited(index_of(landscape.coast), item);
        case Item::outline:
            return limited(index_of(landscape.outline), item);
        case Item::land:
            return nearest(kLandShares, landscape.land);
        case Item::smallest_island:
            return nearest(kSmallest, landscape.min_side);
        case Item::largest_island:
            return nearest(kLargest, landscape.max_side);
        case Item::size_spread:
            return limited(index_of(landscape.spread), item);
        case Item::island_gap:
            return limited(index_of(landscape.gap), item);
        case Item::ore_mountains:
            return nearest(kTerrainPercents, landscape.mountains);
        case Item::lakes:
            return nearest(kTerrainPercents, landscape.lakes);
        case Item::forest:
            return limited(landscape.forest, item);
        case Item::veins:
            return nearest(kTerrainPercents, landscape.veins);
        case Item::climate_crops:
            return rules.climate_crops ? 1 : 0;
        case Item::big_ore_veins:
            return rules.big_ore_veins ? 1 : 0;
        case Item::reveal_resources:
            return rules.reveal_resources ? 1 : 0;
        case Item::win_class:
            // Classes 1 to 4 are choices 0 to 3. A class of 0 shares choice 0 with class 1, and
            // the test for it keeps 0 - 1 from wrapping round.
            return victory.class_ == 0 ? 0 : std::min<std::size_t>(victory.class_, 4) - 1;
        case Item::win_eliminate:
            return victory.eliminate ? 1 : 0;
        case Item::win_monument:
            return limited(victory.monument, item);
        case Item::win_all:
            return victory.all ? 0 : 1;
        case Item::win_computers:
            return victory.computers ? 0 : 1;
        default:
            return 0;
    }
}

// Tells whether the choice from setup_choice is only an approximation, in which case choose_next
// and choose_previous first settle on that choice. Items read through limited are not checked
// here: pirates at 7 shows as choice 2 and counts as an ordinary value.
bool setup_value_custom(const EndlessSetup& setup, SetupItem item) {
    const sim::Rules& rules = setup.rules;
    const sim::WorldSettings& world = setup.world;
    const Landscape& landscape = world.landscape;
    if (is_victory_number(item)) {
        const std::uint64_t value = victory_number(rules.victory, item);
        // A victory number of 0 is not custom, whether or not the table lists it.
        return value != 0 &&
               !with_victory_table(item, [&](const auto& table) { return listed(table, value); });
    }
    switch (item) {
        case Item::refund:
            // The percentage matters only while refund is 1; with 0 or 2 a leftover number does
            // not make the item custom.
            return rules.refund == 1 && !listed(kRefundPercents, rules.refund_percent);
        case Item::ships:
            return !listed(kShips, bits(rules.ships));
        case Item::units:
            return !listed(kUnits, bits(rules.units));
        case Item::speed:
            return !listed(kSpeeds, bits(rules.game_speed));
        case Item::cities_per_island:
            return !listed(kCitiesPerIsland, bits(rules.cities_per_island));
        case Item::gold_islands:
            return !listed(kGoldIslands, world.gold_islands);
        case Item::land:
            return !listed(kLandShares, landscape.land);
        case Item::smallest_island:
            return !listed(kSmallest, landscape.min_side);
        case Item::largest_island:
            return !listed(kLargest, landscape.max_side);
        case Item::ore_mountains:
            return !listed(kTerrainPercents, landscape.mountains);
        case Item::lakes:
            return !listed(kTerrainPercents, landscape.lakes);
        case Item::veins:
            return !listed(kTerrainPercents, landscape.veins);
        case Item::size:
            // Both sides must match a listed size exactly, although setup_choice goes by area. A
            // world with the area of a listed size but other sides is therefore custom.
            return setup.auto_size == 0 && std::none_of(kSizes.begin(), kSizes.end(), [&](WorldSize size) {
                       return size.width == world.width && size.height == world.height;
                   });
        case Item::players:
            return world.players < 2 || world.players > 12;
        case Item::island_preset:
            return !island_preset(world).has_value();
        default:
            return false;
    }
}

namespace {

// Each group of items writes its own part of the setup; false for an item
// of another group.
bool choose_rule(sim::Rules& rules, SetupItem item, std::size_t choice) {
    // The choice is already below setup_choices when it gets here, and so fits in a byte and
    // serves as a table index without another check. The other group functions rely on this as
    // well.
    const auto byte = static_cast<std::uint8_t>(choice);
    const bool on = choice != 0;
    switch (item) {
        case Item::refund:
            // Choices 1 to 3 store refund 1 and the entry of kRefundPercents one place lower, so
            // choice 3 takes entry 2. Choices 0 and 4 put the percentage at 50, so that no number
            // from an earlier choice is left behind.
            rules.refund = choice == 0 ? 0 : choice == 4 ? 2 : 1;
            rules.refund_percent = rules.refund == 1 ? kRefundPercents[choice - 1] : 50;
            return true;
        case Item::moving:
            rules.moving = byte;
            return true;
        case Item::trader:
            rules.trader_prices = on;
            return true;
        case Item::trader_reach:
            rules.trader_reach = on;
            return true;
        case Item::ore_veins:
            rules.ore_veins = byte;
            return true;
        case Item::trade_carts:
            rules.trade_carts = on;
            return true;
        case Item::ships:
            rules.ships = static_cast<std::int32_t>(kShips[choice]);
            return true;
        case Item::units:
            rules.units = static_cast<std::int32_t>(kUnits[choice]);
            return true;
        case Item::speed:
            rules.game_speed = static_cast<std::int32_t>(kSpeeds[choice]);
            return true;
        case Item::computer_cities:
            rules.computer_cities = on;
            return true;
        case Item::fertile_fields:
            rules.fertile_fields = on;
            return true;
        case Item::droughts:
            rules.droughts = byte;
            return true;
        case Item::volcanoes:
            rules.volcanoes = byte;
            return true;
        case Item::plagues:
            rules.plagues = byte;
            return true;
        case Item::fires:
            rules.fires = byte;
            return true;
        case Item::bread:
            rules.bread = on;
            return true;
        case Item::hunting:
            rules.hunting = on;
            return true;
        case Item::large_ships:
            rules.large_ship_holds = on;
            return true;
        case Item::cities_per_island:
            rules.cities_per_island = static_cast<std::int32_t>(kCitiesPerIsland[choice]);
            return true;
        case Item::resources:
            rules.resources = !on;
            return true;
        case Item::computers:
            rules.computers = byte;
            return true;
        case Item::ship_purchases:
            rules.ship_purchases = on;
            return true;
        case Item::pirates:
            rules.pirates = byte;
            return true;
        case Item::pirate_nests:
            rules.pirate_nests = on;
            return true;
        case Item::reveal:
            rules.reveal = static_cast<Reveal>(choice);
            return true;
        case Item::cheats:
            rules.cheats = byte;
            return true;
        case Item::climate_crops:
            rules.climate_crops = on;
            return true;
        case Item::big_ore_veins:
            rules.big_ore_veins = on;
            return true;
        case Item::reveal_resources:
            rules.reveal_resources = on;
            return true;
        default:
            return false;
    }
}

// Choice 0 sizes the world for its players; the others are the listed sizes.
void choose_size(EndlessSetup& setup, std::size_t choice) {
    // Choosing the automatic size leaves the old sides in the world; world_settings and the
    // comparison both ignore them from then on. Choice 2 takes entry 1 of kSizes, so kSizes and
    // kSizeAreas must keep the same order.
    setup.auto_size = choice == 0 ? 1 : 0;
    if (choice != 0) {
        setup.world.width = kSizes[choice - 1].width;
        setup.world.height = kSizes[choice - 1].height;
    }
}

bool choose_world(EndlessSetup& setup, SetupItem item, std::size_t choice) {
    sim::WorldSettings& world = setup.world;
    const auto byte = static_cast<std::uint8_t>(choice);
    const bool on = choice != 0;
    switch (item) {
        case Item::map:
            setup.own_world = byte;
            return true;
        case Item::size:
            choose_size(setup, choice);
            return true;
        case Item::players:
            // Undoes the shift by two in setup_choice: choice 2 means four players. With an
            // automatic size this also changes the sides that world_settings returns.
            world.players = static_cast<std::uint8_t>(choice + 2);
            return true;
        case Item::islands:
            world.islands = static_cast<Amount>(kIslandAmounts[choice]);
            return true;
        case Item::island_sizes:
            world.island_sizes = static_cast<IslandSizes>(choice);
            return true;
        case Item::villages:
            // setup_choice reads villages and volcano_islands back by the number of the enum
            // value, so kAmounts has to list the amounts in the order of their numbers, starting
            // from 0.
            world.villages = static_cast<Amount>(kAmounts[choice]);
            return true;
        case Item::volcano_islands:
            world.volcano_islands = static_cast<Amount>(kAmounts[choice]);
            return true;
        case Item::gold_islands:
            world.gold_islands = static_cast<std::uint8_t>(kGoldIslands[choice]);
            return true;
        case Item::starts:
            world.starts_together = on;
            return true;
        case Item::island_preset:
            apply_landscape_choice(world, choice);
            return true;
        case Item::island_shapes:
            world.island_shapes = static_cast<IslandShapes>(choice);
            return true;
        default:
            return false;
    }
}

// A smallest island above the largest raises the largest to fit, and a
// largest island below the smallest lowers the smallest.
void choose_smallest_island(Landscape& landscape, std::size_t choice) {
    landscape.min_side = static_cast<std::uint16_t>(kSmallest[choice]);
    // Equal sides are allowed. Only when the two cross does the search take the first entry of
    // kLargest that is big enough, which is the closest one while the table ascends. The result is
    // used without a check, so kLargest must reach at least the last entry of kSmallest.
    if (landscape.min_side > landscape.max_side) {
        landscape.max_side = static_cast<std::uint16_t>(
            *std::find_if(kLargest.begin(), kLargest.end(),
                          [&](std::uint32_t side) { return side >= landscape.min_side; }));
    }
}

void choose_largest_island(Landscape& landscape, std::size_t choice) {
    landscape.max_side = static_cast<std::uint16_t>(kLargest[choice]);
    // Mirrors choose_smallest_island by searching kSmallest from its end, so that the smallest
    // side drops no further than needed. This calls for an entry of kSmallest no larger than the
    // least entry of kLargest.
    if (landscape.max_side < landscape.min_side) {
        landscape.min_side = static_cast<std::uint16_t>(
            *std::find_if(kSmallest.rbegin(), kSmallest.rend(),
                          [&](std::uint32_t side) { return side <= landscape.max_side; }));
    }
}

// Writes the landscape even while the island shapes are not the setup's own; setup_item_used tells
// whether these values take part in the game.
bool choose_landscape(Landscape& landscape, SetupItem item, std::size_t choice) {
    const auto byte = static_cast<std::uint8_t>(choice);
    switch (item) {
        case Item::coast:
            landscape.coast = static_cast<sim::shapes::Roughness>(choice);
            return true;
        case Item::outline:
            landscape.outline = static_cast<Landscape::Outline>(choice);
            return true;
        case Item::land:
            landscape.land = static_cast<std::uint8_t>(kLandShares[choice]);
            return true;
        case Item::smallest_island:
            choose_smallest_island(landscape, choice);
            return true;
        case Item::largest_island:
            choose_largest_island(landscape, choice);
            return true;
        case Item::size_spread:
            landscape.spread = static_cast<Landscape::Spread>(choice);
            return true;
        case Item::island_gap:
            landscape.gap = static_cast<Landscape::Gap>(choice);
            return true;
        case Item::ore_mountains:
            landscape.mountains = static_cast<std::uint16_t>(kTerrainPercents[choice]);
            return true;
        case Item::lakes:
            landscape.lakes = static_cast<std::uint16_t>(kTerrainPercents[choice]);
            return true;
        case Item::forest:
            landscape.forest = byte;
            return true;
        case Item::veins:
            landscape.veins = static_cast<std::uint16_t>(kTerrainPercents[choice]);
            return true;
        default:
            return false;
    }
}

bool choose_victory(sim::VictoryConditions& victory, SetupItem item, std::size_t choice) {
    const auto byte = static_cast<std::uint8_t>(choice);
    const bool on = choice != 0;
    switch (item) {
        case Item::win_inhabitants:
            victory.inhabitants = static_cast<std::int32_t>(kWinInhabitants[choice]);
            return true;
        case Item::win_class:
            // The lowest class written is 1, so a class of 0 does not come back once the player
            // has picked a choice.
            victory.class_ = static_cast<std::uint8_t>(choice + 1);
            return true;
        case Item::win_class_inhabitants:
            victory.class_inhabitants = static_cast<std::int32_t>(kWinClassInhabitants[choice]);
            return true;
        case Item::win_money:
            victory.money = static_cast<std::int32_t>(kWinMoney[choice]);
            return true;
        case Item::win_balance:
            victory.balance = static_cast<std::int32_t>(kWinBalance[choice]);
            return true;
        case Item::win_islands:
            victory.islands = static_cast<std::uint8_t>(kWinIslands[choice]);
            return true;
        case Item::win_eliminate:
            victory.eliminate = on;
            return true;
        case Item::win_score:
            victory.score = static_cast<std::int32_t>(kWinScore[choice]);
            return true;
        case Item::win_monument:
            victory.monument = byte;
            return true;
        case Item::win_time:
            victory.minutes = static_cast<std::int32_t>(kWinMinutes[choice]);
            return true;
        case Item::win_all:
            victory.all = !on;
            return true;
        case Item::win_computers:
            victory.computers = !on;
            return true;
        default:
            return false;
    }
}

}  // namespace

// The groups are tried in turn, and the first to return true ends the chain, so an item should be
// handled in one group only. An item that no group knows changes nothing.
void choose(EndlessSetup& setup, SetupItem item, std::size_t choice) {
    // The one range check for all tables used below. It also takes in items without choices, whose
    // count is 0.
    if (choice >= setup_choices(item)) return;
    if (const std::size_t bug = bug_of(item); bug != kNoBug) {
        bug_switch(setup.rules.bugs, bug) = choice != 0;
        return;
    }
    (void)(choose_rule(setup.rules, item, choice) || choose_world(setup, item, choice) ||
           choose_landscape(setup.world.landscape, item, choice) ||
           choose_victory(setup.rules.victory, item, choice));
}

// The last choice is followed by the first: with 12 players the choice is 10 of 11, and (10 + 1) %
// 11 gives 0, two players. A custom value first moves to the choice it was shown as, so a 500 by
// 500 world becomes the size at choice 2, and the next call goes on to 3.
void choose_next(EndlessSetup& setup, SetupItem item) {
    const std::size_t count = setup_choices(item);
    if (count == 0) return;
    const std::size_t current = setup_choice(setup, item);
    choose(setup, item, setup_value_custom(setup, item) ? current : (current + 1) % count);
}

void choose_previous(EndlessSetup& setup, SetupItem item) {
    const std::size_t count = setup_choices(item);
    if (count == 0) return;
    const std::size_t current = setup_choice(setup, item);
    // The count is added before 1 is taken away, because 0 - 1 would wrap in an unsigned number.
    // With 11 choices, 0 goes to (0 + 11 - 1) % 11 = 10.
    choose(setup, item, setup_value_custom(setup, item) ? current : (current + count - 1) % count);
}

// Endless and multiplayer games offer every item. A scenario or a savegame leaves out the items of
// the world and offers the rules up to cities_per_island, those from computers to cheats, which
// include classic_ai, and the bug switches.
bool setup_item_offered(SetupScope scope, SetupItem item) {
    const auto index = static_cast<std::size_t>(item);
    if (index >= kSetupItemCount) return false;
    // Decided before the scopes are told apart, so a savegame still shows its victory conditions
    // although they lie outside the ranges below.
    if (item >= Item::win_inhabitants && item <= Item::win_computers) return scope != SetupScope::scenario;
    if (scope == SetupScope::endless || scope == SetupScope::multiplayer) return true;
    return item <= Item::cities_per_island || (item >= Item::computers && item <= Item::cheats) ||
           index >= kFirstBugItem;
}

// Tells whether an item has any effect given the other values, whatever the scope. The value of an
// unused item is kept and counts again once the item is back in use.
bool setup_item_used(const EndlessSetup& setup, SetupItem item) {
    const bool own_world = setup.own_world != 0;
    const bool own_shapes = setup.world.island_shapes == IslandShapes::own;
    const sim::VictoryConditions& victory = setup.rules.victory;
    switch (item) {
        case Item::size:
        case Item::players:
        case Item::villages:
        case Item::volcano_islands:
        case Item::gold_islands:
        case Item::starts:
        case Item::island_preset:
        case Item::island_shapes:
            return own_world;
        case Item::islands:
        case Item::island_sizes:
            // With own shapes the landscape items from coast to veins take the place of these two,
            // so the two sets are not in use together.
            return own_world && !own_shapes;
        case Item::win_class:
            return victory.class_inhabitants != 0;
        case Item::win_all:
            // All or any makes a difference only with two or more required conditions. The time
            // limit is not among the bits counted here, so one condition with a time limit is not
            // enough.
            return std::popcount(sim::victory_required(victory)) >= 2;
        case Item::win_computers:
            return any_victory_condition(victory);
        case Item::none:
            return false;
        default:
            // A range test on the enum: a landscape item placed outside coast to veins would count
            // as used in every world.
            if (item >= Item::coast && item <= Item::veins) return own_world && own_shapes;
            return static_cast<std::size_t>(item) < kSetupItemCount;
    }
}

// Decides whether the player may change the item. A savegame shows its items but keeps them all
// closed.
bool setup_item_open(const EndlessSetup& setup, SetupScope scope, SetupItem item) {
    if (scope == SetupScope::savegame) return false;
    if (!setup_item_offered(scope, item) || !setup_item_used(setup, item)) return false;
    if (scope == SetupScope::multiplayer) {
        // The seats decide the players; five or more need a world of their own.
        if (item == Item::players) return false;
        // Matches multiplayer_setup, which turns own_world on above four players; with the item
        // open, the player could turn it off again.
        if (item == Item::map && setup.world.players >= 5) return false;
    }
    return true;
}

// Has to agree with setup_item_offered, which leaves the victory items out of a scenario alone.
bool victory_offered(SetupScope scope) {
    return scope != SetupScope::scenario;
}

// Each required condition is one bit, and a time limit adds one more: two bits and a limit of 60
// minutes give 3.
std::size_t victory_count(const sim::VictoryConditions& victory) {
    return static_cast<std::size_t>(std::popcount(sim::victory_required(victory))) +
           (victory.minutes != 0 ? 1 : 0);
}

// Fits a copy of the setup to the seats: 0 seats give one player, 15 give 12. From five players on
// own_world is switched on, and going back to four does not switch it off. The speed is brought
// into 1 to 8, so a 0 becomes 1.
EndlessSetup multiplayer_setup(EndlessSetup setup, std::uint8_t seats) {
    if (seats == 0) {
        setup.world.players = 1;
    } else {
        setup.world.players = std::min<std::uint8_t>(seats, 12);
        if (setup.world.players > 4) setup.own_world = 1;
    }
    setup.rules.game_speed = std::clamp(setup.rules.game_speed, 1, 8);
    return setup;
}

// The first bug item, 64, gives 0 and item 66 gives 2. classic_ai has to be tested first, since
// its number lies below the block and would give kNoBug.
std::size_t bug_of(SetupItem item) {
    if (item == Item::classic_ai) return kClassicAi;
    const auto index = static_cast<std::size_t>(item);
    if (index >= kFirstBugItem && index < kSetupItemCount) return index - kFirstBugItem;
    return kNoBug;
}

// Takes classic_ai out of the set whatever its value, since its item lies apart from the block of
// bug items. The caller's own switches stay as they are, because this works on a copy.
sim::OriginalBugs page_bugs(sim::OriginalBugs bugs) {
    bugs.classic_ai = false;
    return bugs;
}

// Like the two functions after it, this changes a copy and returns it, so a caller can compare the
// result with its own rules or take it over.
sim::Rules original_disasters(sim::Rules rules) {
    sim::use_halvoria_disasters(rules);
    return rules;
}

sim::Rules original_balance(sim::Rules rules) {
    sim::use_halvoria_balance(rules);
    return rules;
}

sim::Rules tavrolan_balance(sim::Rules rules) {
    sim::use_tavrolan_balance(rules);
    return rules;
}

bool slows_down(EventSpeed speed, std::uint32_t message) {
    switch (speed) {
        case EventSpeed::normal:
            return true;
        case EventSpeed::attacks:
            // Works by exclusion: any message not listed in kDisasterMessages slows the game down,
            // so a new kind of message does so too until it is added to that table.
            return !listed(kDisasterMessages, message);
        default:
            return false;
    }
}

}  // namespace tavro::app
