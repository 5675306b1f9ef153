/*
 * Pins the behaviour of World beyond its indexes: what a new world holds, how islands claim map
 * cells, who has explored them, how factions and seats are resolved, and how packed references
 * become targets. A map cell stores the position of its island in world.islands and the column and
 * row within that island, with 0xFFFF for open sea. Islands have to be added through add_island
 * for the cells to be filled, and a refused island must leave the world as it was. Most tests
 * build a small world with the fixture helpers and run a table of cases on it. The last test
 * covers the records themselves and demands that each member has an initializer.
 */
#include "sim/world/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "sim/rules.h"
#include "sim/towns/cost_building.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::make_city;
using fixture::make_island;
using fixture::make_player;
using halvkit::core::ErrorKind;

TEST(World, ConstructorDefaults) {
    const World world(30, 20);
    EXPECT_EQ(world.width, 30u);
    EXPECT_EQ(world.height, 20u);
    ASSERT_EQ(world.cells.size(), 600u);
    for (const auto& cell : world.cells) {
        // 0xFFFF in the island field means that no island claims the cell.
        ASSERT_EQ(cell, (World::Cell{0xFFFF, 0, 0}));
    }
    EXPECT_EQ(world.factions, base_factions());
    EXPECT_EQ(world.balance.general, kDefaultBalance);
    EXPECT_EQ(world.balance.general[0], 50u);
    EXPECT_EQ(world.balance.general[7], 3791u);
    EXPECT_EQ(world.balance.general[81], 5u);
    EXPECT_TRUE(world.balance.building_values.empty());
    std::vector<std::uint8_t> wares;
    for (std::uint8_t w = 2; w <= 24; ++w) {
        wares.push_back(w);
    }
    EXPECT_EQ(world.goods.wares, wares);
    EXPECT_TRUE(world.goods.own_goods.empty());
    EXPECT_EQ(world.next_ship_id, 1u);
    EXPECT_EQ(world.next_soldier_id, 1u);
    EXPECT_EQ(world.drought_level, 2);
    EXPECT_EQ(world.flags, 0u);
    EXPECT_EQ(world.scenario_value, 1500u);
    EXPECT_EQ(world.tutorial, 0);
    // 5,400,000 ms are 90 minutes of game time; the first eruption below is due after 70 minutes.
    EXPECT_EQ(world.next_drought_ms, 5'400'000u);
    EXPECT_EQ(world.drought_pattern, 0);
    EXPECT_EQ(world.volcanoes.next_eruption_ms, 4'200'000u);
    EXPECT_TRUE(world.volcanoes.eruptions.empty());
    EXPECT_EQ(world.max_cities_per_island, 7);
    EXPECT_EQ(world.house_index.max_load_factor(), 1.0f);
    EXPECT_EQ(world.production_cells.max_load_factor(), 1.0f);
    EXPECT_EQ(world.time_ms, 0u);
    EXPECT_EQ(world.next_disaster_number, 0u);
    EXPECT_FALSE(world.packages.has_value());
    EXPECT_FALSE(world.campaign_part.has_value());
    EXPECT_FALSE(world.scenario_rules.has_value());
    EXPECT_FALSE(world.outcome.has_value());
    EXPECT_EQ(world.source, nullptr);
    EXPECT_TRUE(world.islands.empty());
    EXPECT_TRUE(world.players.empty());
    EXPECT_EQ(world.diplomacy, Diplomacy{});
    EXPECT_EQ(world.rule_copy, RuleCopy{});
    EXPECT_EQ(world.growth.timers[31], 0u);

    // Stream j: start value 1719, stream number 0x5DEECE66D + j.
    const std::pair<std::uint32_t, std::uint32_t> first_draws[9] = {
        {3786732214u, 50979025u},   {3297770148u, 38384810u},  {1415920930u, 1714399038u},
        {2661734819u, 3356694448u}, {459789762u, 3377737503u}, {3833019280u, 1494629740u},
        {1601969830u, 2520619128u}, {968551255u, 505736959u},  {2901747199u, 1202773165u},
    };
    for (std::size_t j = 0; j < 9; ++j) {
        SCOPED_TRACE(j);
        // The draws come from a copy, so the world's own stream does not move.
        halvkit::core::Random stream = world.random[j];
        // The increment is twice the stream number plus one: for j = 0, 2 * 0x5DEECE66D + 1 =
        // 0xBBDD9CCDB. It is therefore odd, and neighbouring streams differ by 2.
        EXPECT_EQ(stream.increment, 0xBBDD9CCDBull + 2 * j);
        EXPECT_EQ(stream.next(), first_draws[j].first);
        EXPECT_EQ(stream.next(), first_draws[j].second);
    }
}

// A world made after others went is open sea all over, whatever the grids
// of those before it held and whatever their sizes.
TEST(World, NewWorldsAreAllSeaAfterOthersWent) {
    // Equal sizes in a row invite the reuse of memory from the world before. The others are
    // smaller, larger or nearly equal: 499 by 351 is 175,149 cells against 175,000 for 500 by 350.
    // The last world has no cells at all.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{500, 350}, {500, 350}, {40, 30}, {600, 400},
                                                             {1, 1},     {499, 351}, {32, 24}, {2100, 2000},
                                                             {500, 350}, {0, 7}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        World world(w, h);
        // Widened before the multiplication, so that the product is not formed in 32 bits.
        ASSERT_EQ(world.cells.size(), std::size_t{w} * h);
        EXPECT_TRUE(std::all_of(world.cells.begin(), world.cells.end(),
                                [](const World::Cell& cell) { return cell == World::Cell{}; }));
        // Leaves marks in the grid just before this world is destroyed. If a later grid took over
        // the memory without clearing it, the check above would find them.
        for (std::size_t i = 0; i < world.cells.size(); i += 7) world.cells[i] = World::Cell{3, 4, 5};
    }
}

TEST(World, CreateRefusesSidesAbove4096) {
    // Both sides are tested by themselves. In the last pair the product wraps to 1 in 32 bits, so
    // a limit on a 32-bit cell count would let it through.
    for (auto [w, h] : {std::pair{4097u, 1u}, std::pair{1u, 4097u}, std::pair{0xFFFFFFFFu, 0xFFFFFFFFu}}) {
        const auto result = World::create(w, h);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, ErrorKind::limit);
    }
    // 4096 itself is still allowed.
    const auto ok = World::create(4096, 2);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().cells.size(), 8192u);
}

// One attempt to add island 9 at the given rectangle. No error means that the island must be
// accepted; otherwise both kind and message must match.
struct ClaimCase {
    const char* name;
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t w;
    std::uint32_t h;
    bool with_table;
    std::optional<ErrorKind> error;
    std::string message;
};

// The bounds check must not wrap in 32 bits. A position of 0xFFFFFFFE plus width 4 would come out
// as 2, and row 2 plus height 0xFFFFFFFF as 1, and both would seem to fit a map of 20 by 20.
// Rectangles are half open: 16 + 4 = 20 just fits, and an island at x 8 touches the first one,
// which ends at column 7, without overlapping it.
TEST(World, ClaimingCells) {
    const auto table = fixture::standard_table();
    const auto& grass = *table.by_id(fixture::kGrass);
    // A first island of land at (4, 4) to (7, 7).
    const ClaimCase cases[] = {
        {"fits the corner exactly", 16, 16, 4, 4, true, std::nullopt, ""},
        {"fits the corner without a table", 16, 16, 4, 4, false, std::nullopt, ""},
        {"one over to the right", 17, 16, 4, 4, true, ErrorKind::invalid, "island 9 leaves the world map"},
        {"one over at the bottom", 16, 17, 4, 4, true, ErrorKind::invalid, "island 9 leaves the world map"},
        {"a position that would wrap", 0xFFFFFFFEu, 0, 4, 4, true, ErrorKind::invalid,
         "island 9 leaves the world map"},
        {"a height that would wrap", 0, 2, 1, 0xFFFFFFFFu, true, ErrorKind::invalid,
         "island 9 leaves the world map"},
        {"no tiles", 3, 3, 0, 2, true, ErrorKind::damaged, "island 9 has no tiles"},
        {"land over land", 6, 6, 4, 4, true, ErrorKind::damaged, "island 9 overlaps another island"},
        {"land over land without a table", 7, 7, 1, 1, false, ErrorKind::damaged,
         "island 9 overlaps another island"},
        {"beside it", 8, 4, 4, 4, true, std::nullopt, ""},
    };
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        World world(20, 20);
        ASSERT_TRUE(world.add_island(make_island(1, 4, 4, 4, 4, &grass), &table).ok());
        WorldIsland island;
        island.number = 9;
        island.x = c.x;
        island.y = c.y;
        // The case with a height of 0xFFFFFFFF cannot have real tiles, so only the size fields are
        // set. add_island must refuse it by its size before it looks at a tile.
        if (c.w < 100 && c.h < 100) {
            island = make_island(9, c.x, c.y, c.w, c.h, &grass);
        } else {
            island.map.width = c.w;
            island.map.height = c.h;
        }
        // Kept to prove that a refusal changes no cell, even when part of the rectangle was free,
        // as with the island at (6, 6) that overlaps in four of its sixteen cells.
        const std::vector<World::Cell> before = world.cells;
        const auto result = world.add_island(island, c.with_table ? &table : nullptr);
        if (!c.error) {
            ASSERT_TRUE(result.ok());
            ASSERT_EQ(world.islands.size(), 2u);
            // The cell holds position 1 in world.islands, not the island's number 9.
            EXPECT_EQ(world.cell(c.x, c.y), (World::Cell{1, 0, 0}));
            // The opposite corner shows that the offsets count from the island's own corner: for
            // the island at (16, 16), map cell (19, 19) holds column 3 and row 3.
            EXPECT_EQ(
                world.cell(c.x + c.w - 1, c.y + c.h - 1),
                (World::Cell{1, static_cast<std::uint16_t>(c.w - 1), static_cast<std::uint16_t>(c.h - 1)}));
            continue;
        }
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, *c.error);
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(world.islands.size(), 1u);
        EXPECT_EQ(world.cells, before);
    }
}

TEST(World, ClaimingAnIslandTooWideForItsNumbers) {
    // The constructor does not apply the limit of 4096 that World::create has. This leaves enough
    // room for the island, so it is refused for its width of 65536, one more than 16 bits can
    // hold, and not for leaving the map.
    World world(70000, 1);
    WorldIsland island;
    island.number = 3;
    island.map.width = 65536;
    island.map.height = 1;
    const auto result = world.add_island(island, nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "island 3 leaves the world map");
}

// With a table add_island can tell sea from land. Land takes a cell that another island holds as
// sea, sea gives way to what is already there, and land on land is an error. The result for a cell
// shared by two sea tiles therefore depends on the order in which the islands are added.
TEST(World, SeaTilesLetOverlappingIslandsShareTheirRectangles) {
    const auto table = fixture::standard_table();
    const auto& grass = *table.by_id(fixture::kGrass);
    const auto& sea = *table.by_id(fixture::kSea);
    // A: (0,0) to (3,3), its right column sea. B: (3,0) to (6,3), its bottom row sea.
    WorldIsland a = make_island(1, 0, 0, 4, 4, &grass);
    WorldIsland b = make_island(2, 3, 0, 4, 4, &grass);
    for (std::int32_t row = 0; row < 4; ++row) {
        ASSERT_TRUE(a.map.load(sea, 3, row, 0, 0, 255, 255, true, 0).ok());
    }
    for (std::int32_t col = 0; col < 4; ++col) {
        ASSERT_TRUE(b.map.load(sea, col, 3, 0, 0, 255, 255, true, 0).ok());
    }
    {
        SCOPED_TRACE("without a table any overlap fails");
        World world(10, 10);
        ASSERT_TRUE(world.add_island(a, nullptr).ok());
        EXPECT_FALSE(world.add_island(b, nullptr).ok());
    }
    World world(10, 10);
    ASSERT_TRUE(world.add_island(a, &table).ok());
    ASSERT_TRUE(world.add_island(b, &table).ok());
    // Column 3, rows 0 to 2: A is sea, B land: B takes them.
    for (std::uint32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(world.cell(3, row), (World::Cell{1, 0, static_cast<std::uint16_t>(row)}));
    }
    // (3, 3): sea in both: it stays with A, added first.
    EXPECT_EQ(world.cell(3, 3), (World::Cell{0, 3, 3}));
    EXPECT_EQ(world.cell(2, 3), (World::Cell{0, 2, 3}));
    // This is a sea tile of B, yet it claims its cell, because no other island held it.
    EXPECT_EQ(world.cell(4, 3), (World::Cell{1, 1, 3}));

    {
        SCOPED_TRACE("the other way round: B's sea is left to A's land");
        World reverse(10, 10);
        // C covers (0, 3) to (3, 6), so it shares the single cell (3, 3) with B. For C that is
        // column 3 of row 0, for B column 0 of row 3.
        WorldIsland c = make_island(3, 0, 3, 4, 4, &grass);  // land under B's bottom row at x 3
        ASSERT_TRUE(reverse.add_island(b, &table).ok());
        ASSERT_TRUE(reverse.add_island(c, &table).ok());
        EXPECT_EQ(reverse.cell(3, 3), (World::Cell{1, 3, 0}));  // C's land takes B's sea
        EXPECT_EQ(reverse.cell(4, 3), (World::Cell{0, 1, 3}));
    }
}

TEST(World, The65536thIslandIsRefused) {
    World world(4, 4);
    // The positions 0 to 65534 are taken. The next would be 65535, which is 0xFFFF, the mark for
    // open sea, so an island there could not be told from water.
    world.islands.resize(65535);
    const auto result = world.add_island(make_island(1, 0, 0, 1, 1), nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ErrorKind::limit);
    EXPECT_EQ(result.error().message, "more than 65535 islands");
    EXPECT_EQ(world.islands.size(), 65535u);
    EXPECT_EQ(world.cell(0, 0).island, 0xFFFF);
}

TEST(World, EmptyWorldHasNoRoomForIslands) {
    World world(0, 0);
    EXPECT_TRUE(world.cells.empty());
    const auto result = world.add_island(make_island(4, 0, 0, 1, 1), nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "island 4 leaves the world map");
}

// Turns an island's number into its position. Numbers may repeat, and then the first island added
// wins.
TEST(World, IslandIndexFindsTheFirstIslandOfANumber) {
    World world(20, 4);
    ASSERT_TRUE(world.add_island(make_island(7, 0, 0, 2, 2), nullptr).ok());
    ASSERT_TRUE(world.add_island(make_island(3, 4, 0, 2, 2), nullptr).ok());
    ASSERT_TRUE(world.add_island(make_island(3, 8, 0, 2, 2), nullptr).ok());
    EXPECT_EQ(world.island_index(3), std::optional<std::uint16_t>{1});
    EXPECT_EQ(world.island_index(7), std::optional<std::uint16_t>{0});
    EXPECT_EQ(world.island_index(8), std::nullopt);
    // Cut to 16 bits this would be 3 and find an island, so the full number has to be compared.
    EXPECT_EQ(world.island_index(0x10003), std::nullopt);
}

// Islands 0 to 4, players: 0 settlers, 1 pirates, 2 natives, 3 faction 200
// (counts as faction 0, settlers). Cities: island 0 settlers, 1 pirates,
// 2 natives, 3 player 3, 4 nobody's.
World reveal_world() {
    World world(40, 4);
    for (std::uint16_t i = 0; i < 5; ++i) {
        WorldIsland island = make_island(static_cast<std::uint16_t>(i + 1), i * 8u, 0, 2, 2);
        // One deposit per island, so that the exploring test can check who knows of it.
        island.deposits.push_back({});
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(world.add_island(island, nullptr).ok());
    }
    world.players = {make_player(PlayerKind::human, 0), make_player(PlayerKind::computer, 2),
                     make_player(PlayerKind::nobody, 3), make_player(PlayerKind::computer, 200)};
    // The last city lies on island 9, which does not exist here. Revealing has to pass over it.
    world.cities = {make_city(0, 0, 0), make_city(1, 0, 1),   make_city(2, 0, 2),
                    make_city(3, 0, 3), make_city(4, 0, 255), make_city(9, 0, 0)};
    return world;
}

// Gives one flag per island and checks that an island is explored by all players or by none. A
// partly filled list fails here, whatever the caller expects.
std::vector<bool> explored_islands(const World& world) {
    std::vector<bool> result;
    for (const auto& island : world.islands) {
        const bool all = island.explored == std::vector<bool>(world.players.size(), true);
        const bool none = island.explored.empty();
        EXPECT_TRUE(all || none);
        // The header packs the same list into bits, one per player: four players give 0xF.
        EXPECT_EQ(island.header().explored, all ? 0xFu : 0u);
        result.push_back(all);
    }
    return result;
}

// An island number limits the reveal to that island, and 0xFFFF stands for no particular one.
// Reveal::original shows the given island if its city belongs to a settlers' player, and nothing
// for 0xFFFF. Reveal::all takes any island whose city has a player as owner, so island 4, whose
// city is nobody's, stays hidden.
TEST(World, RevealIslands) {
    struct Case {
        Reveal reveal;
        std::uint16_t island;
        std::vector<bool> explored;
    };
    const Case cases[] = {
        {Reveal::none, 0xFFFF, {false, false, false, false, false}},
        {Reveal::none, 0, {false, false, false, false, false}},
        {Reveal::original, 0xFFFF, {false, false, false, false, false}},
        {Reveal::original, 0, {true, false, false, false, false}},
        {Reveal::original, 1, {false, false, false, false, false}},
        {Reveal::original, 3, {false, false, false, true, false}},
        {Reveal::original, 4, {false, false, false, false, false}},
        {Reveal::all, 0xFFFF, {true, true, true, true, false}},
        {Reveal::all, 2, {false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reveal " << int(c.reveal) << " island " << c.island);
        World world = reveal_world();
        world.reveal_islands(c.reveal, c.island);
        EXPECT_EQ(explored_islands(world), c.explored);
    }
    World nobody = reveal_world();
    // The cities still name owners 0 to 3, which no longer exist, and there is nobody to set a
    // flag for.
    nobody.players.clear();
    nobody.reveal_islands(Reveal::all, 0xFFFF);
    for (const auto& island : nobody.islands) {
        EXPECT_TRUE(island.explored.empty());
    }
}

// Unlike reveal_islands this ignores who owns the cities, so island 4 is shown too, and it makes
// the deposits known as well.
TEST(World, ExploreIslandsShowsEverythingToEveryPlayer) {
    World world = reveal_world();
    world.explore_islands();
    EXPECT_EQ(explored_islands(world), std::vector<bool>(5, true));
    for (const auto& island : world.islands) {
        for (std::uint64_t p = 0; p < 4; ++p) {
            EXPECT_TRUE(island.deposits[0].known.contains(p));
        }
        // There are four players, 0 to 3. A deposit must not be marked as known to a seat that
        // does not exist.
        EXPECT_FALSE(island.deposits[0].known.contains(4));
    }
}

// A list too short for the player is filled up with false. The second call sets a flag inside the
// list and must not shorten it.
TEST(World, SetPlayerFlagGrowsTheList) {
    std::vector<bool> flags;
    WorldIsland::set_player_flag(flags, 3);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, false, true}));
    WorldIsland::set_player_flag(flags, 1);
    EXPECT_EQ(flags, (std::vector<bool>{false, true, false, true}));
}

TEST(World, Factions) {
    World world(1, 1);
    world.players = {make_player(PlayerKind::human, 0), make_player(PlayerKind::human, 3),
                     make_player(PlayerKind::computer, 200)};
    // first_of gives the seat of the first player with that behaviour, or 255 if there is none.
    EXPECT_EQ(world.first_of(FactionBehaviour::settlers), 0);
    EXPECT_EQ(world.first_of(FactionBehaviour::natives), 1);
    EXPECT_EQ(world.first_of(FactionBehaviour::pirates), 255);
    EXPECT_EQ(world.behaviour_of_player(2), FactionBehaviour::settlers);  // 200 counts as 0

    // The pairs name an old and a new faction. The natives' player moves from faction 3 to 2, the
    // pirates. A pair with an unknown name on either side is skipped, so player 0 remains with the
    // settlers.
    world.replace_factions({{"halvoria:natives", "halvoria:pirates"},
                            {"halvoria:settlers", "package:nowhere"},
                            {"package:nowhere", "halvoria:neutral"}});
    EXPECT_EQ(world.players[1].faction, 2);
    EXPECT_EQ(world.players[0].faction, 0);
    EXPECT_EQ(world.first_of(FactionBehaviour::pirates), 1);

    auto factions = base_factions();
    // Only factions 0 and 1 remain. Players whose number now points past the list, 2 and 200, fall
    // back to faction 0.
    factions.resize(2);
    world.set_factions(factions);
    EXPECT_EQ(world.factions.size(), 2u);
    EXPECT_EQ(world.players[1].faction, 0);
    EXPECT_EQ(world.players[2].faction, 0);
    // An empty list brings back the base factions, so a world is not left without any.
    world.set_factions({});
    EXPECT_EQ(world.factions, base_factions());
}

TEST(World, ValidName) {
    struct Case {
        std::string name;
        std::size_t max;
        bool valid;
    };
    // A name needs at least one character and at most max, and may not hold control characters
    // below 0x20. 0x7F and bytes of 0x80 and above are accepted. The case with a zero byte gives
    // its length of 3, since the plain constructor would stop at the zero and leave the valid name
    // "a".
    const Case cases[] = {
        {"", 20, false},
        {std::string(20, 'a'), 20, true},
        {std::string(21, 'a'), 20, false},
        {"tab\there", 20, false},
        {"K\xC3\xB6nig", 20, true},
        {"x", 1, true},
        {std::string("a\0b", 3), 20, false},
        {"\x7F", 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valid_name(c.name, c.max), c.valid);
    }
}

TEST(World, TargetFromRefForEveryKindByte) {
    World world(4, 4);
    // The numbers 17 and 5 differ from the positions 0 and 1, so a decoder that takes the number
    // in the reference for a position is caught.
    ASSERT_TRUE(world.add_island(make_island(17, 0, 0, 1, 1), nullptr).ok());
    ASSERT_TRUE(world.add_island(make_island(5, 2, 2, 1, 1), nullptr).ok());
    Tower tower;
    tower.island = 1;
    tower.x = 9;
    tower.y = 8;
    tower.spare_tag = 0x0203;
    world.towers.push_back(tower);

    // Byte 1 names island 5; bytes 2 and 3 carry 0x03 and 0x02.
    const std::uint32_t upper = 0x02030500;
    for (std::uint32_t kind = 0; kind < 256; ++kind) {
        SCOPED_TRACE(kind);
        const std::uint32_t ref = upper | kind;
        const Target target = target_from_ref(world, ref);
        EXPECT_EQ(target.extra, ref);
        Target expected;
        switch (kind) {
            case 1:
            case 2:
            case 3:
            case 5:
                expected.kind = Target::kShip;
                expected.id = 0x0203 + 1;
                break;
            case 4:
                expected.kind = Target::kSoldier;
                expected.id = 0x0203 + 1;
                break;
            case 6:
                expected.kind = Target::kBuilding;
                expected.island = 1;
                expected.x = 9;
                expected.y = 8;
                break;
            case 50:
            case 51:
            case 52:
                expected.kind = Target::kBuilding;
                expected.island = 1;
                expected.x = 3;
                expected.y = 2;
                break;
            case 53:
                expected.kind = Target::kCity;
                expected.island = 1;
                expected.city = 3;
                break;
            case 55:
            case 56:
                // (ref >> 8) & 0xF = 5, (ref >> 12) & 0xF = 0
                expected.kind = kind == 55 ? Target::kPoint : Target::kHalfPoint;
                expected.x = 3 + 256 * 5;
                expected.y = 2;
                break;
            default:
                break;
        }
        // expected.extra is not set, yet the two compare equal: equality leaves extra out, which
        // is why it is checked separately above.
        EXPECT_EQ(target, expected);
        EXPECT_EQ(target.kind, expected.kind);
    }
    // Numbers that name nothing give nothing, with the reference kept.
    for (std::uint32_t ref : {0x02040906u, 0x02030935u, 0x02030932u}) {
        const Target target = target_from_ref(world, ref);
        EXPECT_EQ(target, Target{});
        EXPECT_EQ(target.extra, ref);
    }
    // Kind 0x37 is 55, a point. Byte 1 is 0xA5: its low half extends x to 255 + 256 * 5 = 1535,
    // its high half extends y to 255 + 256 * 10 = 2815.
    const Target high = target_from_ref(world, 0xFFFFA537u);
    EXPECT_EQ(high.x, 0xFFu + 256 * 5);
    EXPECT_EQ(high.y, 0xFFu + 256 * 0xA);
}

// The two functions treat player states differently. first_human_player takes the first human who
// is not gone, even a defeated one, then falls back to the first gone human, and gives 255 if
// there is no human. human_players lists active humans alone, so a defeated player in seat 0 is
// the first human but not in the list.
TEST(World, Seats) {
    struct Case {
        const char* name;
        std::vector<Player> players;
        std::uint8_t first_human;
        std::vector<std::uint8_t> humans;
    };
    Player gone = make_player(PlayerKind::human, 0, PlayerState::gone);
    Player defeated = make_player(PlayerKind::human, 0, PlayerState::defeated);
    const Case cases[] = {
        {"no seats", {}, 255, {}},
        {"computers only", {make_player(PlayerKind::computer), make_player(PlayerKind::nobody)}, 255, {}},
        {"first active human",
         {make_player(PlayerKind::computer), gone, make_player(PlayerKind::human),
          make_player(PlayerKind::human)},
         2,
         {2, 3}},
        {"only gone humans", {make_player(PlayerKind::computer), gone, gone}, 1, {}},
        {"defeated counts as present", {defeated, make_player(PlayerKind::human)}, 0, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(1, 1);
        world.players = c.players;
        EXPECT_EQ(first_human_player(world), c.first_human);
        EXPECT_EQ(human_players(world), c.humans);
    }
}

TEST(World, SeatsBeyond255AreNotExamined) {
    World world(1, 1);
    world.players.assign(300, make_player(PlayerKind::computer));
    // Seat numbers have 8 bits and 255 means none. Cut to 8 bits, seat 260 would be reported as
    // seat 4, which is a computer.
    world.players[260].kind = PlayerKind::human;
    EXPECT_EQ(first_human_player(world), 255);
    EXPECT_TRUE(human_players(world).empty());
    EXPECT_EQ(take_single_player(world, 0), 255);
}

TEST(World, TakingSeats) {
    World world(1, 1);
    world.players = {make_player(PlayerKind::computer), make_player(PlayerKind::human, 0, PlayerState::gone),
                     make_player(PlayerKind::human), make_player(PlayerKind::human)};
    world.players[3].player_id = 77;

    World taken = world;
    // Taking a seat writes the player's id there and turns the other humans into computers, even
    // the one who is gone.
    take_player(taken, 2, 55);
    EXPECT_EQ(taken.players[1].kind, PlayerKind::computer);
    EXPECT_EQ(taken.players[2].kind, PlayerKind::human);
    EXPECT_EQ(taken.players[3].kind, PlayerKind::computer);
    EXPECT_EQ(taken.players[2].player_id, 55u);

    World unchanged = world;
    take_player(unchanged, 0, 55);  // a computer seat
    take_player(unchanged, 9, 55);  // no such seat
    EXPECT_EQ(unchanged.players, world.players);
    // An id of 0 means no id, so the seat keeps its 77.
    take_player(unchanged, 3, 0);
    EXPECT_EQ(unchanged.players[3].player_id, 77u);
    EXPECT_EQ(unchanged.players[2].kind, PlayerKind::computer);

    World by_id = world;
    // The seat is chosen in steps: the human with this id, else the first human still present,
    // else the first one who is gone, else 255 with nothing changed.
    EXPECT_EQ(take_single_player(by_id, 77), 3);
    EXPECT_EQ(by_id.players[2].kind, PlayerKind::computer);
    World first_present = world;
    EXPECT_EQ(take_single_player(first_present, 0), 2);
    EXPECT_EQ(first_present.players[3].kind, PlayerKind::computer);
    World unknown_id = world;
    // No seat has id 12, so the first present human is taken and receives that id.
    EXPECT_EQ(take_single_player(unknown_id, 12), 2);
    EXPECT_EQ(unknown_id.players[2].player_id, 12u);
    World all_gone = world;
    all_gone.players[2].state = PlayerState::gone;
    all_gone.players[3].state = PlayerState::gone;
    EXPECT_EQ(take_single_player(all_gone, 0), 1);
    World nobody(1, 1);
    nobody.players = {make_player(PlayerKind::computer)};
    EXPECT_EQ(take_single_player(nobody, 5), 255);
    EXPECT_EQ(nobody.players[0].player_id, 0u);
}

// The records' constructors are out of line, so `T{}` no longer zero-fills
// before they run: every member needs its initializer. Made on memory full of
// other bytes, a record must equal a value-initialized one.
template <typename T>
class RecordDefaults : public ::testing::Test {};
using DefaultedRecords =
    ::testing::Types<City, Player, Ship, WorldIsland, assets::IslandHeader, Rules, CostBuilding>;
// Runs the test below once for each listed type. Another record is covered once it is added to the
// list; it needs a default constructor and operator==.
TYPED_TEST_SUITE(RecordDefaults, DefaultedRecords);

TYPED_TEST(RecordDefaults, EveryMemberHasItsInitializer) {
    alignas(TypeParam) unsigned char storage[sizeof(TypeParam)];
    // The fill has to come before the construction, so that a member without an initializer is
    // likely to keep a value that differs from its default.
    std::memset(storage, 0xA5, sizeof storage);
    // Without parentheses or braces after the type, nothing is zeroed before the constructor runs.
    // Writing TypeParam() could clear the storage for some types and hide a missing initializer.
    auto* made = new (storage) TypeParam;
    EXPECT_TRUE(*made == TypeParam{});
    // Placement new does not own the storage, so the destructor is called by hand and there is no
    // delete.
    made->~TypeParam();
}

}  // namespace
}  // namespace tavro::sim
