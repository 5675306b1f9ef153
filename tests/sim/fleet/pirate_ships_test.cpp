/*
 * Exercises the pirates' half of the fleet rules: how many nests and ships they may have, when a
 * ship comes in and is armed, what a nest eats and sells, where a pirate ship heads and what a
 * plunder leaves behind. The tests shape a PirateSea first, then let start() build the Fleet over
 * it, and call steps by hand. Arrivals and arming alternate through pirates_armed and
 * pirate_cooldown, so tests set these two to reach the phase they want. The pirates draw from
 * world.random[3]: a copy taken before a call is advanced by the expected draws and compared, so
 * one draw too many or too few fails even when the visible result is right.
 */
#include "sim/fleet/pirate_ships.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "halvkit/core/random.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/diplomacy.h"
#include "sim/rules.h"
#include "sim/world/world.h"
#include "tests/sim/fleet_fixture.h"

namespace tavro::sim {
namespace {

using fixture::FleetWorld;

// An index into world.players: the PirateSea constructor appends the pirates after two humans. A
// test that inserts players before them moves the seat and must use its own number, and
// pirate_ships() no longer finds their ships.
constexpr std::uint8_t kPirates = 2;  // the pirates' seat in these worlds
// An index into world.factions that happens to equal the seat number; the two are not
// interchangeable.
constexpr std::uint8_t kPiratesFaction = 2;
// This bit and the next are read from a player's unlocked[0]. They allow two and four pirate ships
// per nest and also raise the number of cannons.
constexpr std::uint32_t kLevel2Bit = 1u << 24;  // unlock item 25
constexpr std::uint32_t kLevel4Bit = 1u << 30;  // unlock item 31

// An open sea with two human players, the pirates and the pirate ship figure.
struct PirateSea : FleetWorld {
    // Changes to rules, figures or players belong between this constructor and start(), as the
    // tests below do it.
    explicit PirateSea(std::uint32_t width = 120, std::uint32_t height = 80,
                       const std::vector<Placed>& islands = {})
        : FleetWorld(width, height, islands) {
        world.players.push_back(fixture::make_player(PlayerKind::nobody, kPiratesFaction));
        // The relations are set up again after the pirates have joined, so that the table has
        // entries for their seat as well.
        world.diplomacy.reset(world.players, world.factions);
        assets::FigureType& pirate = figures.types[kPirateShipFigure];
        pirate.number = kPirateShipFigure;
        pirate.present = true;
        pirate.speed = 500;
        // Health counts in 32nds, so this is 2560; a ship that comes in is expected to carry the
        // same number as hit points. The four holds likewise become its four cargo slots.
        pirate.health = 32 * 80;
        pirate.holds = 4;
        pirate.cannons = 6;
        // One player at level 2 is enough for pirates_step to act. Tests of a quiet sea have to
        // take this bit away or switch the pirates off.
        world.players[0].unlocked[0] = kLevel2Bit;
        world.seed_random(1719);
    }

    // Sunk ships are included, since they stay in world.ships. The pointers lead into that vector,
    // so fetch them anew after a step that may add a ship.
    std::vector<const Ship*> pirate_ships() const {
        std::vector<const Ship*> out;
        for (const Ship& s : world.ships) {
            if (s.owner == kPirates) out.push_back(&s);
        }
        return out;
    }
};

// The spawn's draws as a reference generator makes them on an all-sea map:
// the first try's tile is taken when there is one region.
TilePos reference_first_spawn(halvkit::core::Random& ref, std::uint32_t w, std::uint32_t h) {
    // One draw gives both edge and position: the two low bits choose the edge, the rest the place
    // along it.
    const std::uint32_t r = ref.next();
    // Bit 1 is set for the west and east edges, which run along the height. On a 120 by 80 map r =
    // 522 has low bits 2, and 130 % 80 = 50 gives the tile (0, 50).
    const std::uint32_t v = (r >> 2) % ((r & 2) != 0 ? h : w);
    switch (r & 3) {
        case 0:
            return {static_cast<std::int32_t>(v), 0};
        case 1:
            return {static_cast<std::int32_t>(v), static_cast<std::int32_t>(h - 1)};
        case 2:
            return {0, static_cast<std::int32_t>(v)};
        default:
            return {static_cast<std::int32_t>(w - 1), static_cast<std::int32_t>(v)};
    }
}

// The scaling's numbers stand in the order base, players per nest, from, min, max, as the case
// names show. Nine players at four per nest give 3 and not 2, so a started group counts. Whatever
// the limits say, the answer does not fall below one.
TEST(PirateNumbers, NestsFollowTheFactionAndThePlayers) {
    struct Case {
        const char* name;
        bool rule;
        std::size_t players;
        Scaling nests;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"one nest by the rule", false, 9, {0, 4, 0, 1, 3}, 1},
        {"nine players, four per nest, at most three", true, 9, {0, 4, 0, 1, 3}, 3},
        {"below from", true, 3, {0, 4, 4, 1, 3}, 1},
        {"at from", true, 4, {0, 4, 4, 0, 65535}, 1},
        {"per 0 leaves the base", true, 8, {2, 0, 0, 0, 65535}, 2},
        {"base 65535", true, 1, {65535, 1, 0, 0, 65535}, 65535},
        {"max 0 still one", true, 9, {0, 1, 0, 0, 0}, 1},
        {"min lifts", true, 2, {0, 4, 0, 5, 65535}, 5},
        {"from 65535", true, 9, {0, 1, 65535, 0, 65535}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PirateSea sea;
        // The constructor's pirates are cut off here and put back after the computers, so that
        // they again hold the last seat.
        sea.world.players.resize(2);
        while (sea.world.players.size() < c.players)
            sea.world.players.push_back(fixture::make_player(PlayerKind::computer));
        sea.world.players.push_back(fixture::make_player(PlayerKind::nobody, kPiratesFaction));
        sea.world.factions[kPiratesFaction].nest_scaling = c.nests;
        sea.rules.pirate_nests = c.rule;
        EXPECT_EQ(pirate_nests(sea.world, sea.rules), c.expected);
    }
    // Base 5 and min 5 would give at least five nests if the scaling were read; without a pirate
    // player it is not.
    PirateSea none;
    none.world.players.pop_back();
    none.world.factions[kPiratesFaction].nest_scaling = {5, 1, 0, 5, 65535};
    EXPECT_EQ(pirate_nests(none.world, none.rules), 1u) << "no pirate player";
}

// The highest of the bits 18, 24, 29 and 30 counts, for 1, 2, 3 and 4 ships; the neighbours 17 and
// 31 count for nothing. Computers push the pirates on as humans do, but a seat of kind nobody does
// not.
TEST(PirateNumbers, ShipsPerNestFollowTheFurthestPlayer) {
    struct Case {
        std::uint32_t bits;
        PlayerKind kind;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0, PlayerKind::human, 0},
        {1u << 18, PlayerKind::human, 1},
        {1u << 24, PlayerKind::computer, 2},
        {1u << 29 | 1u << 18, PlayerKind::human, 3},
        {1u << 30, PlayerKind::human, 4},
        {1u << 30, PlayerKind::nobody, 0},
        {1u << 31 | 1u << 17, PlayerKind::human, 0},
    };
    for (const Case& c : cases) {
        PirateSea sea;
        // Clears the constructor's level 2 bit, which would otherwise hide the lower results of
        // player 1.
        sea.world.players[0].unlocked[0] = 0;
        sea.world.players[1].unlocked[0] = c.bits;
        sea.world.players[1].kind = c.kind;
        EXPECT_EQ(pirate_max_ships(sea.world), c.expected) << c.bits;
    }
}

// The map is cut into equal stripes across its longer side, and the other coordinate does not
// matter. 300 tiles in three parts make stripes of 100, so x = 99 is in region 0 and x = 100 in
// region 1. Positions past the edge fall into the last stripe.
TEST(PirateNumbers, RegionsCutTheLongerSide) {
    PirateSea wide(300, 200);
    for (const auto& [x, region] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {299, 2}, {5000, 2}}) {
        EXPECT_EQ(pirate_region(wide.world, x, 150, 3), region) << x;
    }
    PirateSea tall(50, 100);
    EXPECT_EQ(pirate_region(tall.world, 49, 10, 2), 0u);
    EXPECT_EQ(pirate_region(tall.world, 0, 50, 2), 1u);
    EXPECT_EQ(pirate_region(tall.world, 0, 99, 1), 0u);
    PirateSea empty(0, 0);
    EXPECT_EQ(pirate_region(empty.world, 7, 7, 4), 3u) << "a side of 0 counts as 1";
}

// Rule 0 leaves the decision to the world's flag, 1 switches the pirates off, and 2 switches them
// on even against the flag.
TEST(PirateNumbers, EnabledByRuleOrFlag) {
    PirateSea sea;
    for (const auto& [rule, flag, expected] : std::vector<std::tuple<std::uint8_t, bool, bool>>{
             {0, false, true}, {0, true, false}, {1, false, false}, {2, true, true}}) {
        sea.rules.pirates = rule;
        sea.world.flags = flag ? World::kNoPiratesFlag : 0;
        EXPECT_EQ(pirates_enabled(sea.world, sea.rules), expected);
    }
}

// A pirate town with a trading post on a small island; its city index.
std::uint32_t add_nest(PirateSea& sea, std::uint16_t island, std::uint16_t kx, std::uint16_t ky) {
    City nest = fixture::make_city(island, static_cast<std::uint8_t>(sea.world.cities.size()), kPirates);
    // The post's place is counted from the island's corner: (1, 1) on an island at (10, 10) is the
    // map tile (11, 11).
    nest.kontor_x = kx;
    nest.kontor_y = ky;
    nest.capacity = 32 * 1000;
    sea.world.add_city(nest);
    // This is the position in world.cities, not the city's number. Targets are built from the
    // number, so tests look it up through this index.
    return static_cast<std::uint32_t>(sea.world.cities.size() - 1);
}

// A rock with an empty middle tile: a trading post there has no building
// to give a sell limit, so a nest offers six wares.
const std::vector<std::string> kRock = {"ggg", "g g", "ggg"};

TEST(PirateBases, TheNearestBaseAndAlwaysOneDraw) {
    PirateSea sea(120, 80, {{10, 10, kRock}, {100, 60, kRock}});
    const std::uint32_t west = add_nest(sea, 0, 1, 1);
    City other = fixture::make_city(1, 5, 0);
    other.kontor_x = 1;
    other.kontor_y = 1;
    sea.world.add_city(other);  // not the pirates'
    Fleet& fleet = sea.start();
    EXPECT_EQ(fleet.pirate_bases(), std::vector<std::uint32_t>{west});

    Ship far;
    far.x = 110;
    far.y = 70;
    // pirate_base_for picks by distance, yet it also draws below the number of bases. The copy
    // follows these draws, below(1) here and below(2) for each of the later two calls.
    halvkit::core::Random ref = sea.world.random[3];
    EXPECT_EQ(fleet.pirate_base_for(far, fleet.pirate_bases()), west);
    (void)ref.below(1);
    EXPECT_EQ(sea.world.random[3], ref) << "one base still draws";

    // This nest is founded after start(), so the next call shows that pirate_bases reads the
    // cities afresh and keeps no list from the start.
    const std::uint32_t east = add_nest(sea, 1, 1, 1);
    const std::vector<std::uint32_t> bases = fleet.pirate_bases();
    ASSERT_EQ(bases.size(), 2u);
    EXPECT_EQ(fleet.pirate_base_for(far, bases), east);
    Ship near;
    near.x = 5;
    near.y = 5;
    EXPECT_EQ(fleet.pirate_base_for(near, bases), west);
    (void)ref.below(2);
    (void)ref.below(2);
    EXPECT_EQ(sea.world.random[3], ref);
}

// Level 1 allows one ship per nest by pirate_max_ships, but the step itself needs level 2. Below
// it, or switched off, the step leaves the ships, the random stream and pirates_armed as they
// were.
TEST(PiratesStep, NothingBelowLevelTwoOrWhenSwitchedOff) {
    for (const int variant : {0, 1, 2}) {
        PirateSea sea;
        if (variant == 0) sea.world.players[0].unlocked[0] = 1u << 18;
        if (variant == 1) sea.world.flags = World::kNoPiratesFlag;
        if (variant == 2) sea.rules.pirates = 1;
        Fleet& fleet = sea.start();
        // With 1 the next thing due is an arrival, so a step that wrongly ran would show itself by
        // a ship and a changed phase.
        fleet.pirates_armed = 1;
        const halvkit::core::Random before = sea.world.random[3];
        fleet.pirates_step();
        EXPECT_TRUE(sea.pirate_ships().empty()) << variant;
        EXPECT_EQ(sea.world.random[3], before);
        EXPECT_EQ(fleet.pirates_armed, 1) << variant;
    }
}

TEST(PiratesStep, AShipComesInThenGetsItsCannons) {
    PirateSea sea;
    // The wait between arrivals in seconds; the fleet turns it into a cooldown of 120'000 ms.
    sea.world.scenario_value = 120;
    // The step reads this field as the difficulty that decides the number of cannons.
    sea.world.drought_level = 0;
    Fleet& fleet = sea.start();

    // The first step finds nobody armed-and-waiting: it arms and waits.
    fleet.pirates_tick(10'000);
    EXPECT_TRUE(sea.pirate_ships().empty());
    EXPECT_EQ(fleet.pirates_armed, 1);
    EXPECT_EQ(fleet.pirate_cooldown, 120'000u);

    // The cooldown runs down with the ticks; steps come every 10 s.
    for (int i = 0; i < 11; ++i) fleet.pirates_tick(10'000);
    // Eleven ticks take 110 s off the 120 s, so no ship yet. The twelfth brings the cooldown to 0
    // before its step runs, and the ship comes in at that same tick, 130 s after the start.
    EXPECT_TRUE(sea.pirate_ships().empty());
    EXPECT_EQ(fleet.pirate_cooldown, 10'000u);
    halvkit::core::Random ref = sea.world.random[3];
    fleet.events.clear();
    fleet.pirates_tick(10'000);
    const TilePos tile = reference_first_spawn(ref, 120, 80);
    // The facing is a second draw, made after the tile; swapping the two would give another ship
    // from the same seed.
    const std::uint8_t facing = static_cast<std::uint8_t>(ref.next() & 7);
    EXPECT_EQ(sea.world.random[3], ref);
    ASSERT_EQ(sea.pirate_ships().size(), 1u);
    const Ship& ship = *sea.pirate_ships()[0];
    EXPECT_EQ(ship.figure, kPirateShipFigure);
    EXPECT_EQ(ship.x, tile.x);
    EXPECT_EQ(ship.y, tile.y);
    // A tile has 4096 fine units, and 2048 puts the ship at its middle: tile 5 gives 22528.
    EXPECT_EQ(ship.fine_x, tile.x * 4096 + 2048);
    EXPECT_EQ(ship.direction, facing);
    EXPECT_EQ(ship.cannons, 0);
    EXPECT_EQ(ship.hit_points, 32u * 80);
    EXPECT_EQ(ship.cargo.size(), 4u);
    ASSERT_EQ(fleet.events.size(), 1u);
    EXPECT_EQ(fleet.events[0].kind, ShipEvent::Kind::pirate_appeared);
    EXPECT_EQ(fleet.events[0].ship, ship.id);
    EXPECT_EQ(fleet.events[0].player, kPirates);
    // The arrival sets the phase back to 0, which makes the next step an arming one.
    EXPECT_EQ(fleet.pirates_armed, 0);
    EXPECT_EQ(fleet.pirate_cooldown, 120'000u);

    // Arming does not wait for the cooldown, which still has 110 s to run here. It starts the full
    // 120 s again, so the next arrival is counted from the arming.
    fleet.pirates_tick(10'000);
    EXPECT_EQ(sea.pirate_ships()[0]->cannons, 1) << "difficulty 0 gives one cannon";
    EXPECT_EQ(fleet.pirates_armed, 1);
    EXPECT_EQ(fleet.pirate_cooldown, 120'000u);
}

TEST(PiratesStep, CannonsByDifficulty) {
    struct Case {
        std::uint8_t difficulty;
        std::uint32_t level_bit;
        std::uint8_t figure_max;
        std::uint8_t expected;
    };
    // The figure's number is a limit: at difficulty 255 a limit of 6 gives 6. A limit of 0 does
    // not mean an unarmed ship, for at difficulty 3 and level 4 it gives 10, where a limit of 20
    // gives 12.
    const Case cases[] = {
        {0, kLevel4Bit, 6, 1},  {1, kLevel2Bit, 6, 1},   {1, kLevel4Bit, 6, 2},
        {2, kLevel2Bit, 6, 4},  {2, kLevel4Bit, 6, 6},   {3, kLevel2Bit, 0, 8},
        {3, kLevel4Bit, 0, 10}, {3, kLevel4Bit, 20, 12}, {255, kLevel4Bit, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.difficulty));
        PirateSea sea;
        sea.world.drought_level = c.difficulty;
        sea.world.players[0].unlocked[0] = c.level_bit;
        sea.figures.types[kPirateShipFigure].cannons = c.figure_max;
        const std::uint32_t armed = sea.add(kPirates, 50, 40, kPirateShipFigure);
        const std::uint32_t sunk = sea.add(kPirates, 52, 40, kPirateShipFigure);
        const std::uint32_t keeps = sea.add(kPirates, 54, 40, kPirateShipFigure);
        sea.ship(sunk).sunk = true;
        sea.ship(keeps).cannons = 3;
        // A new fleet begins with pirates_armed at 0, so one step is enough to arm. It gives
        // cannons to a ship that has none and is afloat; the sunk one stays at 0 and the one with
        // three is not topped up.
        Fleet& fleet = sea.start();
        fleet.pirates_step();
        EXPECT_EQ(sea.ship(armed).cannons, c.expected);
        EXPECT_EQ(sea.ship(sunk).cannons, 0);
        EXPECT_EQ(sea.ship(keeps).cannons, 3);
    }
}

TEST(PiratesStep, NoMoreShipsThanNestsTimesLevelAndASunkShipFreesAPlace) {
    PirateSea sea;
    // Level 4 and one nest allow four ships, just the number added below.
    sea.world.players[0].unlocked[0] = kLevel4Bit;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(sea.add(kPirates, 20 + 4 * i, 40, kPirateShipFigure));
    Fleet& fleet = sea.start();
    fleet.pirates_armed = 1;
    fleet.pirates_step();
    EXPECT_EQ(sea.pirate_ships().size(), 4u);
    sea.ship(ids[0]).sunk = true;
    // Phase and cooldown are set by hand so that this step goes straight to an arrival instead of
    // arming or waiting.
    fleet.pirates_armed = 1;
    fleet.pirate_cooldown = 0;
    fleet.pirates_step();
    // Five are listed, but one of them is sunk, so four are afloat and the limit still holds.
    EXPECT_EQ(sea.pirate_ships().size(), 5u);
}

TEST(PiratesStep, ANestIsNeededWhenTheFlagSaysSo) {
    PirateSea sea(120, 80, {{10, 10, kRock}});
    sea.world.flags = World::kPiratesNeedNestFlag;
    Fleet& fleet = sea.start();
    fleet.pirates_armed = 1;
    fleet.pirates_step();
    EXPECT_TRUE(sea.pirate_ships().empty());
    EXPECT_EQ(fleet.pirates_armed, 1) << "armed already: the step only waits";
    add_nest(sea, 0, 1, 1);
    // Clears the wait, so that the new nest is what lets the ship come in now.
    fleet.pirate_cooldown = 0;
    fleet.pirates_step();
    EXPECT_EQ(sea.pirate_ships().size(), 1u);
}

TEST(PiratesStep, SpawnTriesPreferTheEmptiestRegion) {
    // Four players: with a nest per four players and base 0 that is two
    // nests, so two stripes and 32 tries.
    PirateSea sea(200, 50);
    // The two computers go in before the pirates, whose seat moves from 2 to 4. The relations must
    // then be set up again for the new seats.
    sea.world.players.insert(sea.world.players.begin() + 2, 2, fixture::make_player(PlayerKind::computer));
    sea.world.diplomacy.reset(sea.world.players, sea.world.factions);
    const std::uint8_t pirates = 4;
    // Base 0 and one nest for every two players: four players give 4 / 2 = 2.
    sea.world.factions[kPiratesFaction].nest_scaling = {0, 2, 0, 1, 65535};
    ASSERT_EQ(pirate_nests(sea.world, sea.rules), 2u);
    sea.add(pirates, 10, 25, kPirateShipFigure);  // region 0 holds one
    Fleet& fleet = sea.start();
    fleet.pirates_armed = 1;
    halvkit::core::Random ref = sea.world.random[3];
    fleet.pirates_step();
    std::optional<TilePos> expected;
    for (int i = 0; i < 32 && !expected; ++i) {
        const std::uint32_t r = ref.next();
        const std::uint32_t v = (r >> 2) % ((r & 2) != 0 ? 50u : 200u);
        const TilePos t = (r & 3) == 0   ? TilePos{static_cast<std::int32_t>(v), 0}
                          : (r & 3) == 1 ? TilePos{static_cast<std::int32_t>(v), 49}
                          : (r & 3) == 2 ? TilePos{0, static_cast<std::int32_t>(v)}
                                         : TilePos{199, static_cast<std::int32_t>(v)};
        // The stripe with fewer pirate ships is region 1, from x = 100 on. The first 24 tries (i
        // from 0 to 23) accept a tile only there; from i = 24 on any edge tile will do, so a run
        // of bad draws cannot keep the ship away.
        if (i > 23 || pirate_region(sea.world, t.x, t.y, 2) == 1) expected = t;
    }
    ASSERT_TRUE(expected);
    (void)ref.next();
    EXPECT_EQ(sea.world.random[3], ref);
    const Ship& added = sea.world.ships.back();
    EXPECT_EQ(added.owner, pirates);
    EXPECT_EQ((TilePos{added.x, added.y}), *expected);
}

// With both sides 0 there is no edge to draw a position on, and the step has to notice this before
// it takes a remainder by the width or height.
TEST(PiratesStep, NoTileOnAnEmptyMapDrawsNothing) {
    PirateSea sea(0, 0);
    Fleet& fleet = sea.start();
    fleet.pirates_armed = 1;
    const halvkit::core::Random before = sea.world.random[3];
    fleet.pirates_step();
    EXPECT_TRUE(sea.pirate_ships().empty());
    EXPECT_EQ(sea.world.random[3], before);
    EXPECT_EQ(fleet.pirates_armed, 0) << "the step still counts as an arrival";
    EXPECT_EQ(fleet.pirate_cooldown, 1'500'000u);
}

TEST(PiratesStep, TheNestEatsAndOffersItsBestGoods) {
    PirateSea sea(120, 80, {{10, 10, kRock}});
    const std::uint32_t nest = add_nest(sea, 0, 1, 1);
    City& city = sea.world.cities[nest];
    city.stock.assign(25, 0);
    // 801 is the least stock from which the nest eats. It takes 320, which is 10 t at 32 to the
    // ton, and leaves 481, so the second step takes nothing.
    city.stock[14] = 801;
    city.stock[2] = 32 * 5;   // ore 90: 14400
    city.stock[3] = 32 * 1;   // gold 700: 22400
    city.stock[7] = 32 * 40;  // 10: 12800
    sea.add(kPirates, 50, 40, kPirateShipFigure);
    Fleet& fleet = sea.start();
    fleet.pirates_armed = 1;
    // Armed and with time left on the cooldown, the step neither arms nor brings a ship, but it
    // still feeds the nest and renews its offers.
    fleet.pirate_cooldown = 5;
    fleet.pirates_step();
    EXPECT_EQ(city.stock[14], 481u);
    // What was eaten is also booked as a residents' flow, so that the ledger explains the missing
    // stock.
    EXPECT_EQ(city.ledger.ware(14).running[static_cast<std::size_t>(GoodsFlow::residents)], 320u);
    ASSERT_GT(city.trade.size(), 24u);
    // Food too: 481 * 26 is the dearest stock now, then gold, ore, wood.
    EXPECT_EQ(city.trade[3].sell, 1);
    // The price is 51/128 of the ware's value, rounded down: 700 * 51 = 35700, divided by 128
    // gives 278.
    EXPECT_EQ(city.trade[3].sell_price, 700 * 51 / 128);
    EXPECT_EQ(city.trade[2].sell, 1);
    EXPECT_EQ(city.trade[7].sell, 1);
    EXPECT_EQ(city.trade[14].sell, 1);
    EXPECT_EQ(city.trade[5].sell, 0) << "nothing in stock, nothing offered";
    fleet.pirates_step();
    EXPECT_EQ(city.stock[14], 481u) << "below 801 the nest does not eat";
}

TEST(PirateNestOffer, OnlyStockedWaresUpToTheSlots) {
    PirateSea sea;
    City city = fixture::make_city(0, 0, kPirates);
    city.stock.assign(25, 0);
    for (std::uint8_t ware = 2; ware <= 9; ++ware) city.stock[ware] = 32;
    // The trade list is shorter than the stock and holds an old buying order: the offer must
    // lengthen it to 25 entries and clear the order.
    city.trade.resize(3);
    city.trade[2].buy = 1;
    pirate_nest_offer(sea.world, sea.table, city);
    ASSERT_EQ(city.trade.size(), 25u);
    std::vector<int> sold;
    for (std::size_t w = 0; w < city.trade.size(); ++w) {
        EXPECT_EQ(city.trade[w].buy, 0);
        if (city.trade[w].sell != 0) sold.push_back(static_cast<int>(w));
    }
    // Values 90, 700, 24, 30, 35, 10, 5, 10 per ton: the six dearest, the
    // earlier of the two tens.
    EXPECT_EQ(sold, (std::vector<int>{2, 3, 4, 5, 6, 7}));
    City few = fixture::make_city(0, 0, kPirates);
    // Here the stock list itself is short, with four entries, and a single unit of one ware is
    // enough for an offer.
    few.stock.assign(4, 0);
    few.stock[3] = 1;
    pirate_nest_offer(sea.world, sea.table, few);
    EXPECT_EQ(
        std::count_if(few.trade.begin(), few.trade.end(), [](const City::Trade& t) { return t.sell != 0; }),
        1);
}

// Moves the stream until its next draw & 3 is (or is not) 0.
void steer(halvkit::core::Random& random, bool hunt) {
    while (((random.peek() & 3) == 0) != hunt) (void)random.next();
}

TEST(PirateChoose, HuntsADislikedPlayerOnTheOpenSea) {
    PirateSea sea(120, 80, {{10, 10, kRock}});
    const std::uint32_t pirate = sea.add(kPirates, 60, 40, kPirateShipFigure);
    const std::uint32_t coast = sea.add(0, 14, 11);
    const std::uint32_t open = sea.add(0, 90, 70);
    const std::uint32_t flagged = sea.add(1, 30, 30);
    sea.ship(flagged).white_flag = true;
    sea.world.diplomacy.relation(kPirates, 0).peace = treaty_none;
    Fleet& fleet = sea.start();
    // These three lines check the setting and not the choice: one ship is near the coast, one is
    // on the open sea, and the pirates' mood towards player 0 is low enough for a hunt.
    ASSERT_NE(sea.ship(coast).near_island, Fleet::kNoIsland);
    ASSERT_EQ(sea.ship(open).near_island, Fleet::kNoIsland);
    ASSERT_LE(sea.world.diplomacy.mood(sea.world, kPirates, 0, 0, sea.world.time_ms), 0);
    steer(sea.world.random[3], true);
    // A pirate ship under a white flag or in repair drops both when it chooses a new goal.
    sea.ship(pirate).white_flag = true;
    sea.ship(pirate).in_repair = 1;
    fleet.pirate_choose(sea.ship(pirate));
    EXPECT_FALSE(sea.ship(pirate).white_flag);
    EXPECT_EQ(sea.ship(pirate).in_repair, 0);
    const Target& t = sea.ship(pirate).target;
    EXPECT_EQ(t.kind, Target::kPoint);
    // Player 1 shows only a white flag: the victim is player 0's ship, the
    // open-sea one unless four picks all fell on the coast.
    EXPECT_TRUE((t.x == 90 && t.y == 70) || (t.x == 14 && t.y == 11));
    // A hunt records the victim's position as the order too, whereas a wandering ship has a target
    // but no order.
    EXPECT_EQ(sea.ship(pirate).order_target, t);
}

TEST(PirateChoose, LastingPeaceSparesAndWanderingStaysAtSea) {
    PirateSea sea;
    const std::uint32_t pirate = sea.add(kPirates, 60, 40, kPirateShipFigure);
    sea.add(0, 90, 70);
    // The trait and the treaty in force together spare player 0. Player 1 has no ship, so the hunt
    // finds no victim and turns into wandering.
    sea.world.players[0].set_character(Player::kLastingPiratePeace);
    sea.world.diplomacy.relation(kPirates, 0).peace = treaty_in_force;
    Fleet& fleet = sea.start();
    steer(sea.world.random[3], true);
    halvkit::core::Random ref = sea.world.random[3];
    fleet.pirate_choose(sea.ship(pirate));
    (void)ref.next();
    // x is drawn before y, each up to 90 tiles away in steps of two and then held on the map. From
    // x = 60 a draw of 45 stays at 60, and a draw of 10 gives 130, which becomes 119.
    const std::int64_t x = std::clamp<std::int64_t>(60 + 90 - 2 * std::int64_t{ref.below(90)}, 0, 119);
    const std::int64_t y = std::clamp<std::int64_t>(40 + 90 - 2 * std::int64_t{ref.below(90)}, 0, 79);
    EXPECT_EQ(sea.world.random[3], ref) << "no victim draws: the only player is spared";
    EXPECT_EQ(sea.ship(pirate).target,
              fixture::point_target(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    EXPECT_EQ(sea.ship(pirate).order_target.kind, Target::kNothing);
}

TEST(PirateChoose, HomeWhenEveryTryFallsOnLand) {
    // The rock covers the whole map, so no drawn point can be open sea.
    PirateSea sea(3, 3, {{0, 0, kRock}});
    const std::uint32_t nest = add_nest(sea, 0, 1, 1);
    const std::uint32_t pirate = sea.add(kPirates, 1, 1, kPirateShipFigure);
    Fleet& fleet = sea.start();
    steer(sea.world.random[3], false);
    halvkit::core::Random ref = sea.world.random[3];
    fleet.pirate_choose(sea.ship(pirate));
    (void)ref.next();
    // Three tries with two draws each, then the draw pirate_base_for makes for the single nest.
    for (int i = 0; i < 6; ++i) (void)ref.below(90);
    (void)ref.below(1);
    EXPECT_EQ(sea.world.random[3], ref);
    EXPECT_EQ(sea.ship(pirate).target, fixture::city_target(0, sea.world.cities[nest].number));
    sea.world.cities.clear();
    // The city index must be rebuilt after the list was emptied. With no nest to go home to, the
    // ship is left without a target.
    sea.world.index_cities();
    sea.ship(pirate).target = Target{};
    fleet.pirate_choose(sea.ship(pirate));
    EXPECT_EQ(sea.ship(pirate).target.kind, Target::kNothing);
}

std::vector<DiplomacyEventType> events_of(const World& world, std::uint8_t player, std::uint8_t partner) {
    std::vector<DiplomacyEventType> out;
    for (const DiplomacyEvent& e : world.diplomacy.events(player)) {
        // Type 0 marks an unused entry. The rest keep their stored order, which the comparisons
        // rely on.
        if (e.type != 0 && e.partner == partner) out.push_back(static_cast<DiplomacyEventType>(e.type));
    }
    return out;
}

// At most six wares are taken, in the order of the holds. Food is passed over without using up a
// place, so the sixth is ware 13, and 21 and 22 stay aboard.
TEST(Plunder, ValuableWaresGoHomeByRoute) {
    PirateSea sea(120, 80, {{10, 10, kRock}});
    const std::uint32_t nest = add_nest(sea, 0, 1, 1);
    const std::uint32_t pirate = sea.add(kPirates, 60, 40, kPirateShipFigure);
    const std::uint32_t victim = sea.add(0, 61, 40);
    Ship& v = sea.ship(victim);
    v.cargo.assign(9, CargoSlot{});
    // Cloth (15, 100), food (14, 26, too cheap), ore, gold, tools (10), wine (20),
    // cannons (13), spices (21), the last one beyond six.
    const std::uint8_t wares[] = {15, 14, 2, 3, 10, 20, 13, 21, 22};
    for (std::size_t i = 0; i < 9; ++i) v.cargo[i] = CargoSlot{wares[i], 320, 0, 0};
    v.white_flag = true;
    sea.world.diplomacy.relation(kPirates, 0).peace = treaty_none;
    sea.world.time_ms = 77'000;
    Fleet& fleet = sea.start();
    fleet.events.clear();
    EXPECT_TRUE(fleet.plunder(sea.ship(pirate), sea.ship(victim)));
    const Ship& p = sea.ship(pirate);
    EXPECT_TRUE(p.route_active);
    EXPECT_TRUE(p.route_once);
    EXPECT_EQ(p.route_stop, 0);
    EXPECT_EQ(p.target, fixture::ship_target(victim));
    EXPECT_EQ(p.route.stops[0].target, fixture::ship_target(victim));
    EXPECT_EQ(p.route.stops[1].target, fixture::ship_target(victim));
    EXPECT_EQ(p.route.stops[2].target, fixture::city_target(0, sea.world.cities[nest].number));
    EXPECT_EQ(p.route.stops[3].target, p.route.stops[2].target);
    const std::uint8_t taken[] = {15, 2, 3, 10, 20, 13};
    for (std::size_t k = 0; k < 6; ++k) {
        // A stop handles three wares, so six need two stops at the victim and two at the nest.
        // Ware 20 (k = 4) is loaded at stop 1, entry 1, and unloaded at stop 3, entry 1. The
        // middle number of an entry is 0 for loading and 1 for unloading.
        const std::size_t stop = k < 3 ? 0 : 1;
        EXPECT_EQ(p.route.stops[stop].entries[k % 3], (RouteEntry{taken[k], 0, 1600})) << k;
        EXPECT_EQ(p.route.stops[stop + 2].entries[k % 3], (RouteEntry{taken[k], 1, 1600})) << k;
    }
    EXPECT_EQ(p.route.stops[0].entries[3].ware, 0);
    EXPECT_TRUE(sea.ship(victim).plundered);
    EXPECT_EQ(sea.world.diplomacy.relation(kPirates, 0).peace, treaty_in_force);
    EXPECT_EQ(events_of(sea.world, kPirates, 0),
              (std::vector<DiplomacyEventType>{DiplomacyEventType::plunder_done,
                                               DiplomacyEventType::plunder_victim}));
    // The other player is told of the plunder as well, but the plunder_victim entry stands only
    // with the player who was robbed.
    EXPECT_EQ(events_of(sea.world, kPirates, 1),
              std::vector<DiplomacyEventType>{DiplomacyEventType::plunder_done});
    ASSERT_EQ(fleet.events.size(), 1u);
    EXPECT_EQ(fleet.events[0].kind, ShipEvent::Kind::plundered);
    EXPECT_EQ(fleet.events[0].ship, victim);
    EXPECT_EQ(fleet.events[0].player, 0);
    EXPECT_EQ(fleet.events[0].detail, 1);
}

TEST(Plunder, CheapCargoGivesNothingButPeace) {
    for (const PlayerKind kind : {PlayerKind::human, PlayerKind::computer}) {
        PirateSea sea(120, 80, {{10, 10, kRock}});
        sea.world.players[0].kind = kind;
        add_nest(sea, 0, 1, 1);
        const std::uint32_t pirate = sea.add(kPirates, 60, 40, kPirateShipFigure);
        const std::uint32_t victim = sea.add(0, 61, 40);
        sea.ship(victim).cargo[0] = CargoSlot{14, 320, 0, 0};
        sea.ship(victim).white_flag = true;
        sea.ship(victim).target = fixture::point_target(5, 5);
        // A target and steps are set so that it can be seen whether the plunder stops the ship.
        sea.ship(victim).steps = {1, 2};
        sea.world.diplomacy.relation(kPirates, 0).peace = treaty_none;
        Fleet& fleet = sea.start();
        fleet.events.clear();
        EXPECT_FALSE(fleet.plunder(sea.ship(pirate), sea.ship(victim)));
        EXPECT_FALSE(sea.ship(pirate).route_active);
        EXPECT_EQ(sea.ship(pirate).target.kind, Target::kNothing);
        EXPECT_TRUE(sea.ship(victim).plundered);
        EXPECT_EQ(sea.world.diplomacy.relation(kPirates, 0).peace, treaty_in_force);
        // A computer's ship lowers its flag and keeps its target, while a human's ship keeps the
        // flag, loses target and steps, and waits for new orders.
        if (kind == PlayerKind::computer) {
            EXPECT_FALSE(sea.ship(victim).white_flag);
            EXPECT_EQ(sea.ship(victim).target.kind, Target::kPoint);
        } else {
            EXPECT_TRUE(sea.ship(victim).white_flag);
            EXPECT_EQ(sea.ship(victim).target.kind, Target::kNothing);
            EXPECT_TRUE(sea.ship(victim).steps.empty());
        }
        ASSERT_EQ(fleet.events.size(), 1u);
        // The detail tells whether goods were taken: 0 here, 1 when a route home was set up.
        EXPECT_EQ(fleet.events[0].detail, 0);
    }
}

TEST(Plunder, WithoutANestNoEventsAndNoRoute) {
    PirateSea sea;
    const std::uint32_t pirate = sea.add(kPirates, 60, 40, kPirateShipFigure);
    const std::uint32_t victim = sea.add(0, 61, 40);
    // Gold would be worth taking, so the missing nest alone is why no route is made.
    sea.ship(victim).cargo[0] = CargoSlot{3, 320, 0, 0};
    Fleet& fleet = sea.start();
    const halvkit::core::Random before = sea.world.random[3];
    EXPECT_FALSE(fleet.plunder(sea.ship(pirate), sea.ship(victim)));
    // With no base to choose from, not even the base draw is made. The ship still counts as
    // plundered and the peace still comes, only without diplomacy events.
    EXPECT_EQ(sea.world.random[3], before);
    EXPECT_TRUE(sea.ship(victim).plundered);
    EXPECT_TRUE(events_of(sea.world, kPirates, 0).empty());
    EXPECT_EQ(sea.world.diplomacy.relation(kPirates, 0).peace, treaty_in_force);
}

}  // namespace
}  // namespace tavro::sim
