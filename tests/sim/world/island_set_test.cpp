/*
 * Checks the World calls that change the set of islands or the map's size: joining, taking out,
 * copying, resizing and finding a free number. Records name an island by its place in
 * World::islands, so a join or a removal has to shift the records of later islands, while an
 * island's number stays with it and is what overlap errors show. EditWorld and JoinWorld supply
 * populated worlds; for a refused call the tests hand over a copy taken beforehand, so that it can
 * be compared with the world afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tests/sim/island_edit_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using fixture::EditWorld;
using fixture::expect_placed;
using fixture::expect_refused;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

// --- joining -------------------------------------------------------------------

TEST(MergeIslands, Refusals) {
    struct Case {
        std::uint64_t a, b;
        const char* text;
        ErrorKind kind;
        // This type fills the cells that a join adds. Open sea is the default; the last case asks
        // for land, which turns the gap between the islands into ground that collides.
        std::uint32_t fill = fixture::kEditSea;
    };
    // EditWorld has six islands, so 6 and 9 are past the end, and an island cannot be joined to
    // itself. The used island may be either argument: island 4, where a unit stands, comes first
    // in one case and second in another. The last text says 14 because that is the number of the
    // island at index 4.
    const Case cases[] = {
        {3, 3, "no two islands to join", ErrorKind::invalid},
        {3, 6, "no two islands to join", ErrorKind::invalid},
        {9, 3, "no two islands to join", ErrorKind::invalid},
        {3, 0, "the islands cannot be joined: a city lies on it", ErrorKind::unsupported},
        {4, 1, "the islands cannot be joined: units stand on it", ErrorKind::unsupported},
        {5, 4, "the islands cannot be joined: units stand on it", ErrorKind::unsupported},
        // Island 4 lies between: the land grown on island 3 would cover its land.
        {3, 5, "island 14 overlaps another island", ErrorKind::damaged, fixture::kEditLand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        EditWorld e;
        const World before = e.world;
        expect_refused(e.world.merge_islands(c.a, c.b, e.type(c.fill), &e.table), c.kind, c.text, before,
                       e.world);
    }
}

// Land cells (not open sea), deposits and craters of an island.
struct Holdings {
    // Craters are kept twice, in the island's own list and in its header, so both are counted; a
    // join that carried over just one of the lists would show.
    std::size_t land = 0;
    std::size_t deposits = 0;
    std::size_t craters = 0;
    std::size_t header_craters = 0;
    friend bool operator==(const Holdings&, const Holdings&) = default;
};
Holdings holdings(const WorldIsland& isle, const assets::BuildingTable& table) {
    Holdings h;
    for (const MapCell& cell : isle.map.cells) {
        const assets::BuildingType* type =
            cell.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(table, cell.graphic);
        h.land += type != nullptr && type->kind != fixture::kKindSea ? 1 : 0;
    }
    h.deposits = isle.deposits.size();
    h.craters = isle.craters.size();
    h.header_craters = isle.header().craters.size();
    return h;
}
Holdings operator+(Holdings a, const Holdings& b) {
    // The values follow the order of the members above, so a member added there needs its sum
    // added here in the same place.
    return {a.land + b.land, a.deposits + b.deposits, a.craters + b.craters,
            a.header_craters + b.header_craters};
}

// Island 0 at (20, 5), 6 x 4; island 1 to its left at (4, 8), 5 x 5, with a
// sea bay; island 2 far away.
struct JoinWorld {
    assets::BuildingTable table = fixture::edit_table();
    World world{60, 30};
    JoinWorld() {
        const assets::BuildingType& land = *table.by_id(fixture::kEditLand);
        WorldIsland a = fixture::make_island(1, 20, 5, 6, 4, &land);
        a.deposits.push_back({1, 2, 2, {}, 0, 5});
        a.slots[0] = {1, 1, 1, 1};
        WorldIsland b = fixture::make_island(2, 4, 8, 5, 5, &land);
        (void)b.map.load(*table.by_id(fixture::kEditSea), 4, 4, 0, 0, 255, 255, true, 0);
        b.deposits.push_back({2, 3, 1, {}, 0, 6});
        b.craters.push_back(Crater{1, 3, 0});
        b.header().craters.push_back({1, 3, 0});
        b.slots[3] = {1, 2, 2, 9};
        (void)world.add_island(std::move(a), &table);
        (void)world.add_island(std::move(b), &table);
        (void)world.add_island(fixture::make_island(3, 40, 20, 3, 3, &land), &table);
        world.players = {fixture::make_player(PlayerKind::human)};
        // The animal, the growth entry, the eruption and the last-eruption fields all name island
        // 1, which is joined into island 0, so each has to change its island and move with that
        // island's cells.
        world.animals.push_back(Animal{1, 2, 3, 1, 0});
        world.growth.entries.push_back(GrowthEntry{1, 0, 0, 1, 0, 0});
        world.volcanoes.eruptions.push_back(Eruption{1, 1, 3, 2, 0, 0});
        world.volcanoes.last_island = 1;
        world.volcanoes.last_x = 1;
        world.volcanoes.last_y = 3;
        world.volcanoes.last_recorded = true;
        LavaLump lump;
        lump.island = 1;
        world.volcanoes.lumps.push_back(lump);
        world.towers.push_back(Tower{1, 0, 1});
        // The unit stands on the third island, since a unit on either joined island would make the
        // call refuse. Its position is in 4096ths of a cell: 41 * 4096 is column 41, inside the
        // island's columns 40 to 42.
        Soldier unit;
        unit.island = 2;
        unit.x = 41 * 4096;
        unit.y = 21 * 4096;
        unit.target = fixture::island_target(Target::kBuilding, 2);
        world.add_soldier(unit);
    }
};

TEST(MergeIslands, GrowsToTheLeftAndKeepsBothIslandsHoldings) {
    JoinWorld j;
    const Holdings sum = holdings(j.world.islands[0], j.table) + holdings(j.world.islands[1], j.table);
    ASSERT_TRUE(j.world.merge_islands(0, 1, *j.table.by_id(fixture::kEditSea), &j.table).ok());
    expect_placed(j.world, &j.table);
    ASSERT_EQ(j.world.islands.size(), 2u);
    const WorldIsland& joined = j.world.islands[0];
    // The joined rectangle spans both islands: x from 4 up to 26 gives a width of 22, and y from 5
    // up to 13 a height of 8. Island 0's contents move 20 - 4 = 16 columns right, and island 1's
    // move 8 - 5 = 3 rows down.
    EXPECT_EQ(joined.x, 4u);
    EXPECT_EQ(joined.y, 5u);
    EXPECT_EQ(joined.map.width, 22u);
    EXPECT_EQ(joined.map.height, 8u);
    EXPECT_EQ(holdings(joined, j.table), sum);
    // b lies at (0, 3) of the joined island.
    EXPECT_EQ(joined.deposits[1].x, 3);
    EXPECT_EQ(joined.deposits[1].y, 4);
    EXPECT_EQ(joined.craters[0], (Crater{1, 6, 0}));
    EXPECT_EQ(joined.header().craters[0].y, 6);
    EXPECT_EQ(joined.slots[0].x, 17);  // a's spot, moved by the growth
    EXPECT_EQ(joined.slots[1].x, 2);   // b's, in a's first free spot
    EXPECT_EQ(joined.slots[1].y, 5);
    EXPECT_EQ(j.world.animals[0], (Animal{0, 2, 6, 1, 0}));
    EXPECT_EQ(j.world.growth.entries[0].island, 0);
    EXPECT_EQ(j.world.growth.entries[0].y, 3);
    EXPECT_EQ(j.world.volcanoes.eruptions[0].island, 0);
    EXPECT_EQ(j.world.volcanoes.last_island, 0);
    EXPECT_EQ(j.world.volcanoes.last_y, 6);
    // The lava lump and the tower stood on island 1; they are dropped and not moved, unlike the
    // eruption.
    EXPECT_TRUE(j.world.volcanoes.lumps.empty());
    EXPECT_TRUE(j.world.towers.empty());
    // The far island is now island 1, for its unit too.
    EXPECT_EQ(j.world.islands[1].number, 3);
    EXPECT_EQ(j.world.soldiers[0].island, 1);
    EXPECT_EQ(j.world.soldiers[0].target.island, 1);
}

TEST(MergeIslands, AFullSetOfDeerSpotsKeepsItsOwn) {
    JoinWorld j;
    // All eight spots are taken on both islands, and the remainders keep them inside 6 columns and
    // 5 rows. The two sets differ in their last value, 1 against 2.
    for (std::size_t s = 0; s < 8; ++s) {
        j.world.islands[0].slots[s] = {1, static_cast<std::uint16_t>(s % 6), 0, 1};
        j.world.islands[1].slots[s] = {1, 0, static_cast<std::uint16_t>(s % 5), 2};
    }
    ASSERT_TRUE(j.world.merge_islands(0, 1, *j.table.by_id(fixture::kEditSea), &j.table).ok());
    for (std::size_t s = 0; s < 8; ++s) {
        // Island 1's spots find no free place and are lost; none of them overwrites a spot of
        // island 0.
        EXPECT_EQ(j.world.islands[0].slots[s].time_ms, 1) << s;
    }
}

TEST(MergeIslands, WithoutATableTheGrownIslandCannotBePlaced) {
    // Without a table no island may overlap another, so the join itself fails
    // at its placement and leaves everything as it was.
    JoinWorld j;
    const World before = j.world;
    expect_refused(j.world.merge_islands(0, 1, *j.table.by_id(fixture::kEditSea), nullptr),
                   ErrorKind::damaged, "island 2 overlaps another island", before, j.world);
}

// The islands of the records `Records` gives of a World, in their order: a
// plain function per list, where a wrapping lambda held in a std::function
// compiled some twenty functions of its own.
template <typename Records>
std::vector<std::uint32_t> islands_of_records(const World& world) {
    // Records{} makes the lambda afresh from its type, which works only for a lambda without
    // captures. The lambdas passed here return a copy of the list, and the range-for keeps that
    // copy alive for the whole loop.
    std::vector<std::uint32_t> out;
    for (const auto& record : Records{}(world)) {
        out.push_back(record.island);
    }
    return out;
}

// --- taking out ----------------------------------------------------------------

TEST(RemoveIsland, RenumbersEveryRecordAfterIt) {
    // Taking out island 3 leaves indices below 3 alone and lowers those above it by one, so a 5
    // must end as 4. EditWorld brings an animal and a growth entry on island 3 itself, which must
    // vanish from their lists, while a Target naming that island is cleared in place.
    EditWorld e;
    World& w = e.world;
    // Records naming islands 2 and 5 (and 4 for what a unit makes used).
    w.add_city(fixture::make_city(5, 1, 0));
    w.add_house(House{5, 2, 2});
    w.set_production(Production{5, 6, 6});
    w.towers.push_back(Tower{5, 1, 1});
    w.building_damage.push_back(BuildingDamage{5, 1, 1, 1});
    w.disasters.push_back(Disaster{Disaster::fire, 5, 1, 1});
    CostBuilding castle;
    castle.kind = CostBuilding::military;
    castle.island = 5;
    castle.x = 3;
    castle.y = 3;
    w.add_cost_building(castle);
    w.blueprints.push_back(Blueprint{0, 5});
    w.blueprint_auto.push_back(BlueprintAuto{0, 5, 1});
    w.volcanoes.eruptions.push_back(Eruption{5, 1, 1});
    w.volcanoes.last_island = 5;
    Soldier& unit = w.soldiers[0];
    unit.target = fixture::island_target(Target::kBuilding, 5);
    // patrol[0] names the island taken out through a city and is cleared. patrol[1] is a point and
    // keeps its 5, as does the ship target below: the renumbering applies to city and building
    // targets.
    unit.patrol[0] = fixture::island_target(Target::kCity, 3);
    unit.patrol[1] = fixture::island_target(Target::kPoint, 5);
    unit.queue = {fixture::island_target(Target::kCity, 2),
                  fixture::island_target(Target::kBuilding, 0xFFFF)};
    w.hits.push_back(PendingHit{0, fixture::island_target(Target::kBuilding, 4), 0, 0, 0,
                                fixture::island_target(Target::kCity, 3)});
    Ship& ship = w.ships[0];
    ship.order_target = fixture::island_target(Target::kCity, 4);
    ship.previous_target = fixture::island_target(Target::kShip, 5);
    ship.route.stops[7].target = fixture::island_target(Target::kBuilding, 5);
    ship.queue = {fixture::island_target(Target::kBuilding, 3)};
    // 0xFFFF stands for no island. It is greater than 3, so a plain count-down would turn it into
    // 65534; it has to stay, here and in the unit's queue above.
    w.ships[1].near_island = 0xFFFF;
    // Renumbering changes the island in a production but not its slot, so the list of free slots
    // must stay as it is.
    const std::vector<std::uint32_t> free_slots = w.free_productions;

    ASSERT_TRUE(w.remove_island(3, &e.table).ok());
    expect_placed(w, &e.table);
    ASSERT_EQ(w.islands.size(), 5u);
    EXPECT_EQ(w.islands[3].number, 14);

    struct Row {
        const char* name;
        std::vector<std::uint32_t> (*islands)(const World&);
        std::vector<std::uint32_t> expected;
    };
    // Turns a lambda into a plain function pointer: the parameter serves only for its type, which
    // picks the islands_of_records instance whose address goes into the row.
    const auto each = []<typename Records>(Records) -> std::vector<std::uint32_t> (*)(const World&) {
        return &islands_of_records<Records>;
    };
    // A Target's kind and island in one number; static, so that the rows use
    // it without capturing it.
    static const auto target = [](const Target& t) { return std::uint32_t{t.kind} * 100000 + t.island; };
    const Row rows[] = {
        {"cities", each([](const World& x) { return x.cities; }), {0, 4}},
        {"houses", each([](const World& x) { return x.houses; }), {0, 4}},
        {"productions", each([](const World& x) { return x.productions; }), {0, 4, 4}},
        {"animals", each([](const World& x) { return x.animals; }), {4}},
        {"growth", each([](const World& x) { return x.growth.entries; }), {4}},
        {"towers", each([](const World& x) { return x.towers; }), {2, 4}},
        {"damage", each([](const World& x) { return x.building_damage; }), {1, 4}},
        {"disasters", each([](const World& x) { return x.disasters; }), {1, 4}},
        {"cost buildings", each([](const World& x) { return x.cost_buildings; }), {1, 4}},
        {"blueprints", each([](const World& x) { return x.blueprints; }), {2, 4}},
        {"automatic building", each([](const World& x) { return x.blueprint_auto; }), {2, 4}},
        {"eruptions", each([](const World& x) { return x.volcanoes.eruptions; }), {4}},
        {"lava", each([](const World& x) { return x.volcanoes.lumps; }), {4}},
        {"last eruption",
         [](const World& x) { return std::vector<std::uint32_t>{x.volcanoes.last_island}; },
         {4}},
        {"unit's island",
         [](const World& x) { return std::vector<std::uint32_t>{x.soldiers[0].island}; },
         {3}},
        {"unit's targets",
         [](const World& x) {
             const Soldier& u = x.soldiers[0];
             return std::vector<std::uint32_t>{target(u.home),      target(u.target),   target(u.patrol[0]),
                                               target(u.patrol[1]), target(u.queue[0]), target(u.queue[1])};
         },
         {200000, 400004, 0, 100005, 200002, 400000 + 0xFFFF}},
        {"hits",
         [](const World& x) {
             // The hit outlives its target: the shooter goes from island 4 to 3, and the victim, a
             // city on the island taken out, is cleared.
             return std::vector<std::uint32_t>{target(x.hits[0].shooter), target(x.hits[0].victim)};
         },
         {400003, 0}},
        {"ship's targets",
         [](const World& x) {
             const Ship& s = x.ships[0];
             return std::vector<std::uint32_t>{target(s.target),
                                               target(s.order_target),
                                               target(s.previous_target),
                                               target(s.route.stops[7].target),
                                               target(s.route.stops[0].target),
                                               target(s.queue[0])};
         },
         {400004, 200003, 300005, 400004, 0, 0}},
        {"ships' own island",
         [](const World& x) {
             return std::vector<std::uint32_t>{x.ships[0].near_island, x.ships[1].near_island};
         },
         {0xFFFF, 0xFFFF}},
        {"missions",
         [](const World& x) {
             // The two lists are joined with 0xEEEE between them, so that an entry ending up in
             // the wrong list would show.
             const auto& first = x.missions[0].islands[0].islands;
             std::vector<std::uint32_t> out(first.begin(), first.end());
             out.push_back(0xEEEE);
             out.insert(out.end(), x.missions[0].islands[1].islands.begin(),
                        x.missions[0].islands[1].islands.end());
             return out;
         },
         {4, 0xEEEE, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.islands(w), row.expected);
    }
    EXPECT_EQ(w.free_productions, free_slots);
    // The lookups must answer under the new index too; one that still went by island 5 would fail
    // here even if the records in the rows above were right.
    ASSERT_NE(w.city(4, 1), nullptr);
    EXPECT_EQ(w.city(4, 1)->island, 4);
    ASSERT_NE(w.house(4, 2, 2), nullptr);
    ASSERT_TRUE(w.production_index(4, 6, 6).has_value());
    EXPECT_EQ(w.productions[*w.production_index(4, 6, 6)].island, 4);
}

TEST(RemoveIsland, AShipOfALaterIslandFollowsIt) {
    EditWorld e;
    ASSERT_TRUE(e.world.remove_island(3, &e.table).ok());
    EXPECT_EQ(e.world.ships[0].near_island, 0xFFFF);
    EXPECT_EQ(e.world.ships[1].near_island, 4);
}

TEST(RemoveIsland, RefusesAnUsedIsland) {
    EditWorld e;
    const World before = e.world;
    expect_refused(e.world.remove_island(0, &e.table), ErrorKind::unsupported,
                   "the island cannot be taken out: a city lies on it", before, e.world);
    expect_refused(e.world.remove_island(6, &e.table), ErrorKind::invalid, "no island 6", before, e.world);
}

// --- copying -------------------------------------------------------------------

TEST(CopyIsland, AddsAnIslandWithoutHistory) {
    EditWorld e;
    const World before = e.world;
    expect_refused(e.world.copy_island(3, 30, 26, 12, &e.table), ErrorKind::damaged,
                   "an island has the number 12", before, e.world);
    expect_refused(e.world.copy_island(0, 30, 26, 99, &e.table), ErrorKind::unsupported,
                   "the island cannot be copied: a city lies on it", before, e.world);
    expect_refused(e.world.copy_island(3, 60, 8, 99, &e.table), ErrorKind::damaged,
                   "island 99 overlaps another island", before, e.world);

    ASSERT_TRUE(e.world.copy_island(3, 30, 26, 99, &e.table).ok());
    expect_placed(e.world, &e.table);
    ASSERT_EQ(e.world.islands.size(), 7u);
    const WorldIsland& source = e.world.islands[3];
    const WorldIsland& copy = e.world.islands[6];
    EXPECT_EQ(copy.number, 99);
    EXPECT_EQ(copy.x, 30u);
    EXPECT_EQ(copy.header().y, 26);
    EXPECT_TRUE(copy.map == source.map);
    EXPECT_TRUE(copy.explored.empty());
    EXPECT_TRUE(copy.player_bits.empty());
    EXPECT_EQ(copy.header().explored, 0u);
    EXPECT_EQ(copy.header().player_bits, 0);
    EXPECT_EQ(copy.drought, 0);
    EXPECT_EQ(copy.drought_end_ms, 0u);
    EXPECT_EQ(copy.flag2, 0);
    EXPECT_TRUE(copy.deposits[1].known == assets::SlotSet{});
    EXPECT_EQ(copy.deposits[1].value, source.deposits[1].value);
    EXPECT_EQ(copy.craters[0], (Crater{6, 1, 0}));
    EXPECT_EQ(copy.header().craters[0].value, 0);
    EXPECT_EQ(copy.slots, source.slots);
    EXPECT_EQ(copy.claims, source.claims);
    ASSERT_EQ(e.world.animals.size(), 3u);
    // Only the source island's records are copied: the world had two animals and two growth
    // entries, and one of each is added, naming island 6.
    EXPECT_EQ(e.world.animals[2], (Animal{6, 4, 4, 1, 0}));
    ASSERT_EQ(e.world.growth.entries.size(), 3u);
    EXPECT_EQ(e.world.growth.entries[2], (GrowthEntry{6, 3, 6, 1, 0, 0}));

    // Taking the copy out gives the World back.
    ASSERT_TRUE(e.world.remove_island(6, &e.table).ok());
    // The copy was last in the list, so taking it out shifts no other island; its animal and
    // growth entry have to go with it.
    EXPECT_EQ(fixture::world_differences(before, e.world), std::vector<std::string>{});
}

// --- resizing ------------------------------------------------------------------

TEST(Resize, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        void (*setup)(World&);
        std::uint32_t width, height;
        ErrorKind kind;
        const char* text;
    };
    const auto none = [](World&) {};
    // Sides of 0 and 4097 are refused, while 4096 passes in the test below. Ships are placed in
    // whole tiles and units in 4096ths, so 150 and 150 * 4096 are the same column. A height of 33
    // ends at row 32, which leaves the marker in row 33 just outside. The last case clears the
    // markers because that one would lie outside at a height of 30 too.
    const Case cases[] = {
        {"no width", none, 0, 100, ErrorKind::invalid, "a map of 0 x 100 tiles"},
        {"too wide", none, 4097, 100, ErrorKind::invalid, "a map of 4097 x 100 tiles"},
        {"too high", none, 100, 4097, ErrorKind::invalid, "a map of 100 x 4097 tiles"},
        {"a running game", [](World& w) { w.simulation_state = {1}; }, 160, 40, ErrorKind::damaged,
         "the size of a running game's map stays"},
        {"an island", none, 135, 40, ErrorKind::invalid, "an island would lie outside the map"},
        {"a ship", [](World& w) { w.ships[1].x = 150; }, 140, 40, ErrorKind::invalid,
         "a ship would lie outside the map"},
        {"a unit to the west", [](World& w) { w.soldiers[0].x = -1; }, 160, 40, ErrorKind::invalid,
         "a land unit would stand outside the map"},
        {"a unit to the east", [](World& w) { w.soldiers[0].x = 150 * 4096; }, 140, 40, ErrorKind::invalid,
         "a land unit would stand outside the map"},
        {"a marker one cell beyond", none, 160, 33, ErrorKind::invalid,
         "the marker harbour would lie outside the map"},
        {"a planned island", [](World& w) { w.markers.clear(); }, 160, 30, ErrorKind::invalid,
         "an island of the world plan would lie outside the map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditWorld e;
        c.setup(e.world);
        // The copy is taken after setup, so that the case's own changes do not count as made by
        // resize.
        const World before = e.world;
        expect_refused(e.world.resize(c.width, c.height, &e.table), c.kind, c.text, before, e.world);
    }
}

TEST(Resize, SetsTheSizeAndPlacesTheIslands) {
    EditWorld e;
    ASSERT_TRUE(e.world.resize(4096, 4096, &e.table).ok());
    EXPECT_EQ(e.world.width, 4096u);
    EXPECT_EQ(e.world.cells.size(), 4096u * 4096u);
    expect_placed(e.world, &e.table);
    // This is the tightest fit for EditWorld: a width of 135 and a height of 33 are refused in the
    // test above.
    ASSERT_TRUE(e.world.resize(136, 34, &e.table).ok());
    EXPECT_EQ(e.world.height, 34u);
    expect_placed(e.world, &e.table);
}

// --- free island numbers ---------------------------------------------------------

TEST(FreeIslandNumber, LowestNumberNeitherIslandsNorThePlanUse) {
    World world(10, 10);
    EXPECT_EQ(world.free_island_number(), std::optional<std::uint16_t>{0});
    // The islands go straight into the list, all at (0, 0), because only their numbers count here.
    // They leave a gap at 2, which must be found before 4.
    for (std::uint16_t number : {0, 1, 3}) {
        world.islands.push_back(fixture::make_island(number, 0, 0, 1, 1));
    }
    EXPECT_EQ(world.free_island_number(), std::optional<std::uint16_t>{2});
    PlannedIslands plan;
    // The fourth value is the planned number. The plan takes 2 and 4 and the islands 0, 1 and 3,
    // so 5 is the lowest one left.
    plan.plan.islands.push_back({0, 0, 0, 2, 0xFFFF, 0, 0});
    plan.plan.islands.push_back({0, 0, 0, 4, 0xFFFF, 0, 0});
    world.set_planned_islands(plan);
    EXPECT_EQ(world.free_island_number(), std::optional<std::uint16_t>{5});

    World full(10, 10);
    PlannedIslands low;
    // Planned numbers have 8 bits and cover 0 to 255; the 65536 - 256 = 65280 islands then take
    // 256 to 65535, which uses up the 16-bit range.
    for (std::uint32_t n = 0; n < 256; ++n) {
        low.plan.islands.push_back({0, 0, 0, static_cast<std::uint8_t>(n), 0xFFFF, 0, 0});
    }
    full.set_planned_islands(low);
    full.islands.resize(65536 - 256);
    for (std::size_t i = 0; i < full.islands.size(); ++i) {
        full.islands[i].number = static_cast<std::uint16_t>(256 + i);
    }
    EXPECT_EQ(full.free_island_number(), std::nullopt);
    // The last island had 65535; giving it 300, which another island already has, frees just that
    // one number.
    full.islands.back().number = 300;
    EXPECT_EQ(full.free_island_number(), std::optional<std::uint16_t>{65535});
}

}  // namespace
}  // namespace tavro::sim
