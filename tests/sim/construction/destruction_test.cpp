/*
 * Checks what destroying, capturing and giving up buildings does to map cells, city records,
 * events and random streams. A test starts from a fresh settlement world, shapes it through the
 * fixture's helpers, calls the functions under test and reads the cells, cities and events back.
 * Cases that must be refused compare the whole world with a copy, so that copy has to come after
 * the last setup edit. Draws are counted by advancing a copy of the ruin stream and comparing it
 * with the world's. The last test reaches giving up through a running simulation's ticks.
 */
#include "sim/construction/destruction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/construction/builder.h"
#include "sim/construction/demolition.h"
#include "sim/simulation.h"
#include "tests/sim/build_site.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using namespace fixture;
using Kind = ConstructionEvent::Kind;
using S = Settlements;

// Index in world.random of the stream the ruin tests watch. A ruin draw taken from another stream
// would leave this one unmoved and fail their comparisons.
constexpr std::size_t kRuinStream = 4;

bool has(const std::vector<ConstructionEvent>& events, Kind kind, std::uint8_t city) {
    return std::any_of(events.begin(), events.end(),
                       [&](const ConstructionEvent& e) { return e.kind == kind && e.city == city; });
}

// The stream as it is after `draws` draws of `below(n)`.
halvkit::core::Random drawn(halvkit::core::Random random, std::uint32_t draws, std::uint32_t n = 1) {
    // The stream arrives by value, so the caller's one stays put and only the returned copy moves.
    // The drawn numbers are dropped; with the default bound of 1 the comparisons rely on a draw
    // advancing the state equally far whatever bound the code under test passes.
    for (std::uint32_t i = 0; i < draws; ++i) (void)random.below(n);
    return random;
}

// --- destroying one building ------------------------------------------------------------

TEST(DestroyBuilding, OnlyAtTheOriginOfABuilding) {
    struct Case {
        const char* name;
        std::uint16_t island;
        TilePos tile;
    } const cases[] = {
        {"a tile of the Kontor that is not its origin", 0, {5, 5}},
        {"a tile with nothing on it", 0, {14, 12}},
        {"off the map", 0, {30, 3}},
        {"an island the world lacks", 1, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settlements s;
        s.map().cell(14, 12).graphic = MapCell::kEmpty;
        const World before = s.world;
        std::vector<ConstructionEvent> events;
        EXPECT_FALSE(destroy_building(s.world, s.table, c.island, c.tile, &events));
        EXPECT_EQ(world_differences(before, s.world), std::vector<std::string>{});
        EXPECT_TRUE(events.empty());
    }
}

TEST(DestroyBuilding, WithoutARuinTheGroundComesBackWithoutADraw) {
    Settlements s;
    s.ground(kTreeGrowing, 9, 1);
    s.stand(kLookout, 9, 1, S::kHome);
    const halvkit::core::Random before = s.world.random[kRuinStream];
    std::vector<ConstructionEvent> events;
    ASSERT_TRUE(destroy_building(s.world, s.table, 0, {9, 1}, &events));
    EXPECT_EQ(s.type_at(9, 1)->id, kGrass) << "forest under it comes back as grass";
    EXPECT_EQ(s.cell(9, 1).city, S::kHome);
    // An equal state means that not a single number was drawn, so later ruins get the same
    // sequence whether or not this building fell.
    EXPECT_EQ(s.world.random[kRuinStream], before);
    EXPECT_EQ(events.front().kind, Kind::removed);
    EXPECT_EQ(events.front().type, s.table.by_id(kLookout));
    EXPECT_TRUE(s.sound());
}

// A 3 x 3 building whose ruin has its size leaves that ruin, registered as one
// building; one whose ruin comes only in single pieces leaves nine of them.
TEST(DestroyBuilding, ARuinOfTheSameSizeOrOnePiecePerTile) {
    Settlements s;
    s.stand(kHall, 1, 0, S::kHome);
    // Beach under the right-hand column of the shipyard, which covers x 7 to 9 and y 0 to 2, so
    // that one destruction has to yield both forms of the single-piece ruin.
    for (std::int32_t y = 0; y <= 2; ++y) s.ground(kBeachPiece, 9, y);
    s.stand(kShipyard, 7, 0, S::kHome);
    ASSERT_TRUE(s.sound());

    // One reference runs through both destructions: it stands 1 draw on after the hall and 1 + 9 =
    // 10 draws on after the shipyard, so a surplus draw in the first would also upset the second
    // comparison.
    halvkit::core::Random reference = s.world.random[kRuinStream];
    ASSERT_TRUE(destroy_building(s.world, s.table, 0, {1, 0}, nullptr));
    reference = drawn(reference, 1);
    EXPECT_EQ(s.world.random[kRuinStream], reference) << "one draw for the ruin";
    // Origin, far corner and centre of the 3 x 3 ruin lead back to the same origin, which is what
    // makes it one building.
    for (const TilePos tile : {TilePos{1, 0}, TilePos{3, 2}, TilePos{2, 1}}) {
        const BuildingAt ruin = s.at(tile.x, tile.y);
        EXPECT_EQ(ruin.type->id, kRuinHall);
        EXPECT_EQ(ruin.origin, (TilePos{1, 0}));
    }

    ASSERT_TRUE(destroy_building(s.world, s.table, 0, {7, 0}, nullptr));
    reference = drawn(reference, 9);
    EXPECT_EQ(s.world.random[kRuinStream], reference) << "one draw per piece";
    for (std::int32_t y = 0; y <= 2; ++y) {
        for (std::int32_t x = 7; x <= 9; ++x) {
            // Reads as x then y: 92 is the tile (9, 2).
            SCOPED_TRACE(x * 10 + y);
            const BuildingAt piece = s.at(x, y);
            EXPECT_EQ(piece.type->id, x == 9 ? kRuinShore : kRuin);
            EXPECT_EQ(piece.origin, (TilePos{x, y}));
            EXPECT_EQ(s.cell(x, y).city, S::kHome);
        }
    }
    EXPECT_TRUE(s.world.cost_buildings.empty());
    EXPECT_TRUE(s.sound());
}

TEST(DestroyBuilding, OnEveryKindOfBeachTheBeachFormOfTheRuin) {
    for (const std::uint32_t beach :
         {kBeachPiece, kBeachMouthPiece, kBeachCornerPiece, kBeachInnerPiece, kBeachVariantPiece, kGrass}) {
        SCOPED_TRACE(beach);
        Settlements s;
        // One beach tile, under the tavern's origin, is enough: the ruin read at (10, 2), away
        // from that tile, must be the shore form.
        s.ground(beach, 9, 1);
        s.stand(kTavern, 9, 1, S::kHome);
        // Zero draws give a plain copy of the stream, so the coming number can be looked up
        // without using it up: 0 leads to kRuinLarge, 1 to kRuinLarge2. On a beach the value plays
        // no part in the expected ruin.
        const std::uint32_t variant = drawn(s.world.random[kRuinStream], 0).below(2);
        ASSERT_TRUE(destroy_building(s.world, s.table, 0, {9, 1}, nullptr));
        const std::uint32_t ruin =
            beach == kGrass ? (variant == 0 ? kRuinLarge : kRuinLarge2) : kRuinLargeShore;
        EXPECT_EQ(s.at(10, 2).type->id, ruin);
        EXPECT_TRUE(s.sound());
    }
}

// The village outlives its last watch tower while a hut stands; with the hut
// it goes, its other buildings fall to ruins and its land and claims are free.
TEST(DestroyBuilding, ANativeVillageFallsWithItsLastHut) {
    Settlements s;
    std::vector<ConstructionEvent> events;
    ASSERT_TRUE(destroy_building(s.world, s.table, 0, S::kTower, &events));
    EXPECT_NE(s.world.city(0, S::kVillage), nullptr);
    EXPECT_FALSE(native_village_gone(s.world, s.table, 0, S::kVillage));
    EXPECT_TRUE(has(events, Kind::territory_changed, S::kVillage));
    EXPECT_FALSE(has(events, Kind::city_dissolved, S::kVillage));

    events.clear();
    ASSERT_TRUE(destroy_building(s.world, s.table, 0, S::kHut, &events));
    EXPECT_EQ(s.world.city(0, S::kVillage), nullptr);
    EXPECT_TRUE(has(events, Kind::city_dissolved, S::kVillage));
    EXPECT_EQ(s.type_at(19, 4)->id, kRuin) << "the hut in pieces";
    EXPECT_EQ(s.type_at(21, 4)->id == kRuinLarge || s.type_at(21, 4)->id == kRuinLarge2, true)
        << "the tavern in ruins";
    // The village's land, 6 x 8 tiles. City and owner sit in the cell while claims are a separate
    // array indexed row by row, so a dissolution that frees one and forgets the other is noticed;
    // 255 stands for nobody.
    for (std::uint32_t y = 0; y <= 7; ++y) {
        for (std::uint32_t x = 18; x <= 23; ++x) {
            EXPECT_EQ(s.map().cell(x, y).city, 255) << x << "," << y;
            EXPECT_EQ(s.map().cell(x, y).owner, 255) << x << "," << y;
            EXPECT_EQ(s.world.islands[0].claims[y * Site::kWidth + x], 255);
        }
    }
    EXPECT_NE(s.world.city(0, S::kTown), nullptr);
    EXPECT_TRUE(s.sound());
}

// A Kontor that falls to the razed Kontor: a computer's town without houses
// is given up with it, a person's city never, and with `native_land` nobody's.
TEST(DestroyBuilding, ATownGivenUpByItsOwnersKind) {
    // The first row is the one that dissolves; each later row alters a single condition of it and
    // must keep the town.
    struct Case {
        const char* name;
        std::uint8_t owner;
        bool houses;
        bool native_land;
        bool dissolved;
    } const cases[] = {
        {"a computer's town without houses", S::kComputer, false, false, true},
        {"a computer's town with houses", S::kComputer, true, false, false},
        {"a person's city", S::kPerson, false, false, false},
        {"a computer's town under native_land", S::kComputer, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settlements s;
        s.world.city(0, S::kTown)->owner = c.owner;
        // Cells hold an owner beside their city, so after the change of owner the town's land is
        // assigned anew to bring the two into line.
        s.own(12, 0, 17, 7, S::kTown);
        if (!c.houses) {
            for (const TilePos house : {TilePos{13, 4}, TilePos{15, 4}})
                ASSERT_TRUE(destroy_building(s.world, s.table, 0, house, nullptr));
        }
        ASSERT_NE(s.world.city(0, S::kTown), nullptr);
        s.world.rule_copy.bugs.native_land = c.native_land;
        std::vector<ConstructionEvent> events;
        ASSERT_TRUE(destroy_building(s.world, s.table, 0, S::kTownKontorAt, &events));
        EXPECT_EQ(s.world.city(0, S::kTown) == nullptr, c.dissolved);
        EXPECT_EQ(has(events, Kind::city_dissolved, S::kTown), c.dissolved);
        if (!c.dissolved) {
            EXPECT_EQ(s.at(14, 2).type->id, kKontorRuin);
            EXPECT_EQ(s.world.city(0, S::kTown)->kontor_x, std::optional<std::uint16_t>{13})
                << "the razed Kontor stays the city's Kontor";
        }
        EXPECT_TRUE(s.sound());
    }
}

TEST(DestroyBuilding, NativeLandKeepsAVillageWithoutHuts) {
    Settlements s;
    s.world.rule_copy.bugs.native_land = true;
    ASSERT_TRUE(destroy_building(s.world, s.table, 0, S::kTower, nullptr));
    ASSERT_TRUE(destroy_building(s.world, s.table, 0, S::kHut, nullptr));
    // The question of whether anything holds the village takes no account of the rule: it answers
    // that the village is gone, while the city record checked next is kept.
    EXPECT_TRUE(native_village_gone(s.world, s.table, 0, S::kVillage));
    EXPECT_NE(s.world.city(0, S::kVillage), nullptr);
    EXPECT_EQ(s.cell(19, 4).city, S::kVillage) << "the ruins keep its land";
    EXPECT_TRUE(s.sound());
}

// --- what holds a town ------------------------------------------------------------------

TEST(TownGone, WatchTowersStandingStoresAndDwellingsHoldIt) {
    Settlements s;
    EXPECT_FALSE(native_village_gone(s.world, s.table, 0, S::kVillage));
    EXPECT_FALSE(computer_city_gone(s.world, s.table, 0, S::kTown)) << "its houses and its Kontor";
    // An unknown city or island counts as not gone, so a caller acting on true does not set out to
    // dissolve something that does not exist.
    EXPECT_FALSE(native_village_gone(s.world, s.table, 0, 9)) << "no such city";
    EXPECT_FALSE(native_village_gone(s.world, s.table, 1, S::kVillage)) << "no such island";

    // Only the razed trading post and the tavern: nothing holds the village.
    Builder builder(s.world, s.table, 0, nullptr);
    // Builder takes the buildings away without ruins and without dissolving the village, which
    // destroy_building would do when the hut falls. The city therefore still exists when the two
    // questions are put. Each building is looked up before its removal, as its origin, size and
    // city are needed afterwards for the ground.
    for (const TilePos at : {S::kTower, S::kHut}) {
        const BuildingAt b = s.at(at.x, at.y);
        builder.remove(b);
        builder.restore_ground({b.origin.x, b.origin.y, b.width, b.height}, b.city);
    }
    EXPECT_TRUE(native_village_gone(s.world, s.table, 0, S::kVillage));
    // The same city serves both questions: this one goes by the buildings too and does not turn
    // the village away for its owner.
    EXPECT_TRUE(computer_city_gone(s.world, s.table, 0, S::kVillage));

    // A hut holds a village, a house a town; neither when razed.
    s.stand(kNativeHut, 20, 6, S::kVillage);
    EXPECT_FALSE(native_village_gone(s.world, s.table, 0, S::kVillage));
    EXPECT_TRUE(computer_city_gone(s.world, s.table, 0, S::kVillage));
    s.stand(kHouse, 18, 6, S::kVillage);
    EXPECT_FALSE(computer_city_gone(s.world, s.table, 0, S::kVillage));
    // The flag belongs to the building type in the table, so buildings already on the map cease to
    // count without being touched.
    s.edit(kNativeHut).destroy_flag = true;
    s.edit(kHouse).destroy_flag = true;
    EXPECT_TRUE(native_village_gone(s.world, s.table, 0, S::kVillage));
    EXPECT_TRUE(computer_city_gone(s.world, s.table, 0, S::kVillage));
}

// --- capture ----------------------------------------------------------------------------

TEST(Capture, ANeutralBuildingWhollyInsideASettlersTerritoryChangesHands) {
    Settlements s;
    const std::vector<std::uint32_t> cover = territory_coverage(s.world, s.table, 0, {}, true);
    const auto covered = [&](std::int32_t x, std::int32_t y) {
        return (cover[static_cast<std::size_t>(y) * Site::kWidth + static_cast<std::size_t>(x)] & 1u) != 0;
    };
    // The house covers (3, 9) to (4, 10), and a capture needs every one of its tiles inside. If
    // the fixture's territory moves, this stops the test before a misleading failure.
    ASSERT_TRUE(covered(3, 9) && covered(4, 9) && covered(3, 10) && covered(4, 10));
    ASSERT_TRUE(covered(4, 13) && !covered(4, 14)) << "the fixture's edge house straddles the border";

    const std::uint32_t home_before = s.world.city(0, S::kHome)->residents[0];
    std::vector<ConstructionEvent> events;
    ASSERT_TRUE(capture_neutral_building(s.world, s.table, 0, S::kCoveredHouse, S::kPerson, &events));
    for (const TilePos tile : {TilePos{3, 9}, TilePos{4, 10}}) {
        EXPECT_EQ(s.cell(tile.x, tile.y).city, S::kHome);
        EXPECT_EQ(s.cell(tile.x, tile.y).owner, S::kPerson);
    }
    const House* house = s.world.house(0, 3, 9);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->city, S::kHome) << "its residents move with it";
    EXPECT_EQ(s.world.city(0, S::kHome)->residents[0], home_before + 5);
    EXPECT_TRUE(has(events, Kind::territory_changed, S::kHome));
    EXPECT_EQ(s.cell(5, 9).city, S::kNeutralTown) << "the rest of the town stays";
    EXPECT_TRUE(s.sound());
}

TEST(Capture, RefusedWithoutChange) {
    // Where the origin is kCoveredHouse the building itself could be taken, as the test before
    // shows, so the refusal comes from the attacker. The tile (4, 10) belongs to that same house
    // and fails for not being its origin.
    struct Case {
        const char* name;
        TilePos origin;
        std::uint8_t attacker;
    } const cases[] = {
        {"half outside the territory", S::kEdgeHouse, S::kPerson},
        {"a tile of the house that is not its origin", {4, 10}, S::kPerson},
        {"a natives' attacker", S::kCoveredHouse, S::kNatives},
        {"a pirates' attacker", S::kCoveredHouse, S::kPirates},
        {"a neutral attacker", S::kCoveredHouse, S::kNeutral},
        {"an unknown attacker", S::kCoveredHouse, 9},
        {"a computer whose towns do not reach it", S::kCoveredHouse, S::kComputer},
        {"a building that is not neutral", S::kTownKontorAt, S::kPerson},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settlements s;
        const World before = s.world;
        std::vector<ConstructionEvent> events;
        EXPECT_FALSE(capture_neutral_building(s.world, s.table, 0, c.origin, c.attacker, &events));
        EXPECT_EQ(world_differences(before, s.world), std::vector<std::string>{});
        EXPECT_TRUE(events.empty());
    }
}

// --- razed cities -----------------------------------------------------------------------

// The computer's town with its Kontor razed and its houses gone, as a loaded
// game may hold it: nothing has given it up yet.
struct RazedTown : Settlements {
    // Taken apart with Builder because destroy_building would dissolve the town together with its
    // Kontor, and the state wanted here is a town that outlived it.
    RazedTown() {
        for (const TilePos origin : {TilePos{13, 4}, TilePos{15, 4}, kTownKontorAt}) {
            Builder builder(world, table, 0, nullptr);
            const BuildingAt b = at(origin.x, origin.y);
            builder.remove(b);
            builder.restore_ground({b.origin.x, b.origin.y, b.width, b.height}, b.city);
        }
        stand(kKontorRuin, kTownKontorAt.x, kTownKontorAt.y, kTown);
        City& town = *world.city(0, kTown);
        // The position is what leads from the city to its razed Kontor; with kontor_x unset the
        // town is passed over, as a row below shows.
        town.kontor_x = static_cast<std::uint16_t>(kTownKontorAt.x);
        town.kontor_y = static_cast<std::uint16_t>(kTownKontorAt.y);
    }
};

TEST(GiveUpRazedCities, AComputersTownWhoseKontorLiesRazedAndNothingHoldsIt) {
    struct Case {
        const char* name;
        std::function<void(RazedTown&)> change;
        std::uint64_t given_up;
    };
    const Case cases[] = {
        {"as it is", [](RazedTown&) {}, 1},
        {"a house left", [](RazedTown& t) { t.stand(kHouse, 15, 4, S::kTown); }, 0},
        {"a person's", [](RazedTown& t) { t.world.city(0, S::kTown)->owner = S::kPerson; }, 0},
        {"a neutral computer's", [](RazedTown& t) { t.world.city(0, S::kTown)->owner = S::kNeutral; }, 0},
        {"its Kontor standing",
         [](RazedTown& t) {
             // The razed Kontor has to leave the tiles before the standing one can take them.
             Builder builder(t.world, t.table, 0, nullptr);
             builder.remove(t.at(13, 1));
             t.stand(kTownKontor, 13, 1, S::kTown);
         },
         0},
        {"without a Kontor position", [](RazedTown& t) { t.world.city(0, S::kTown)->kontor_x.reset(); }, 0},
        {"under native_land", [](RazedTown& t) { t.world.rule_copy.bugs.native_land = true; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RazedTown t;
        c.change(t);
        std::vector<ConstructionEvent> events;
        EXPECT_EQ(give_up_razed_cities(t.world, t.table, &events), c.given_up);
        EXPECT_EQ(t.world.city(0, S::kTown) == nullptr, c.given_up == 1);
        EXPECT_EQ(has(events, Kind::city_dissolved, S::kTown), c.given_up == 1);
        if (c.given_up == 1) {
            EXPECT_EQ(t.cell(14, 2).city, 255);
            EXPECT_EQ(t.type_at(14, 2)->id, kGrass) << "the razed Kontor leaves no ruin of its own";
        }
        EXPECT_NE(t.world.city(0, S::kVillage), nullptr);
        EXPECT_TRUE(t.sound());
    }
}

// In a running game the town is given up by the cities step at the next
// 10 s mark, and the game hands the dissolution on. The computers are off:
// their sweep would clear the ruin sooner.
TEST(GiveUpRazedCities, ARunningGameGivesTheTownUpAtTheNextTenSecondMark) {
    RazedTown t;
    // Set before the Simulation is built, since that takes its clock from the world. From 7000 the
    // next multiple of 10000 is 3 s away, so the town must last through the ticks in between.
    t.world.time_ms = 7000;
    Rules rules;
    rules.computers = 1;  // off
    t.simulation = std::make_unique<Simulation>(t.world, t.table, t.figures, rules, Simulation::Parts{});
    Simulation& game = t.game();
    ASSERT_EQ(game.clock_ms, 7000u);
    while (t.world.city(0, S::kTown) != nullptr && game.clock_ms < 20000) {
        // The event list grows from tick to tick, so its length before the tick marks where this
        // tick's own entries begin.
        const std::size_t seen = game.construction_events.entries.size();
        game.tick();
        if (t.world.city(0, S::kTown) == nullptr) {
            EXPECT_EQ(game.clock_ms, 10000u);
            const std::vector<ConstructionEvent> tick(
                game.construction_events.entries.begin() + static_cast<std::ptrdiff_t>(seen),
                game.construction_events.entries.end());
            EXPECT_TRUE(has(tick, Kind::city_dissolved, S::kTown)) << "handed on to the computer players";
        }
    }
    EXPECT_EQ(t.world.city(0, S::kTown), nullptr);
    EXPECT_TRUE(t.sound());
}

}  // namespace
}  // namespace tavro::sim
