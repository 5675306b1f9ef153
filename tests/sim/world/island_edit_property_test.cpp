// Island operations on small random worlds: an accepted edit leaves a world
// that validates with the grid its islands give, a refused one changes
// nothing, and copying, moving and joining keep what they promise.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tests/sim/island_edit_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

// Each sequence takes its index as seed, builds one world and applies the edits one after another,
// so later edits also meet what earlier ones left.
constexpr int kSequences = 2000;
constexpr int kEditsPerSequence = 4;

// A generated world together with the generator that made it, so world and edits follow from one
// seed. The constructor draws the world's size from random, so random must stay declared before
// world: members are initialised in that order. The table is held by reference and must outlive
// the struct.
struct RandomWorld {
    const assets::BuildingTable& table;
    std::mt19937 random;
    World world;

    // Gives 0 to n - 1, and 0 for an n of 0, which would otherwise divide by zero.
    std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(random() % n); }
    // Both ends are included: between(16, 64) is 16 plus 0 to 48. It needs hi to be at least lo.
    std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(hi - lo + 1); }

    RandomWorld(const assets::BuildingTable& t, std::uint32_t seed)
        : table(t), random(seed), world(between(16, 64), between(16, 64)) {
        world.players = {fixture::make_player(PlayerKind::human)};
        // An island whose number is taken or that add_island refuses is dropped, so the world may
        // end with fewer islands than tries. Records come after the islands, as they name an
        // island by index, and ships last, as they look for open sea in the grid.
        const std::uint32_t tries = between(1, 6);
        for (std::uint32_t i = 0; i < tries; ++i) {
            add_island();
        }
        for (std::uint16_t i = 0; i < world.islands.size(); ++i) {
            add_records(i);
        }
        if (!world.islands.empty() && below(4) == 0) {
            world.add_city(fixture::make_city(0, 0, 0));
        }
        for (std::uint32_t s = below(3); s > 0; --s) {
            add_ship();
        }
    }

    // Sides of 1 to 10 cells fit the smallest world of 16, and the corner is drawn so that the
    // island ends within it: width 16 and w 10 give x 0 to 6.
    void add_island() {
        const std::uint32_t w = between(1, 10);
        const std::uint32_t h = between(1, 10);
        WorldIsland isle =
            fixture::make_island(static_cast<std::uint16_t>(below(40)), below(world.width - w + 1),
                                 below(world.height - h + 1), w, h);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t roll = below(10);
                const std::uint32_t id = roll < 7   ? fixture::kEditLand
                                         : roll < 9 ? fixture::kEditSea
                                                    : fixture::kEditFill;
                (void)isle.map.load(*table.by_id(id), static_cast<std::int32_t>(x),
                                    static_cast<std::int32_t>(y), static_cast<std::uint8_t>(below(4)), 0, 255,
                                    255, true, 0);
            }
        }
        const auto cell = [&] {
            return std::pair{static_cast<std::uint16_t>(below(w)), static_cast<std::uint16_t>(below(h))};
        };
        for (std::uint32_t d = below(3); d > 0; --d) {
            const auto [x, y] = cell();
            isle.deposits.push_back({2, x, y, {}, 0, 10});
        }
        if (below(2) == 0) {
            const auto [x, y] = cell();
            // A crater is kept in the island and in its header, here on the same cell; sides of at
            // most 10 fit the header's bytes.
            isle.craters.push_back(Crater{x, y, 1});
            isle.header().craters.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 1});
        }
        for (std::uint32_t s = below(3); s > 0; --s) {
            const auto [x, y] = cell();
            // A slot drawn twice keeps the later entry.
            isle.slots[below(8)] = {1, x, y, 0};
        }
        if (below(2) == 0) {
            isle.claims.assign(static_cast<std::size_t>(w) * h, 255);
            isle.claims[below(w * h)] = 1;
        }
        if (!world.island_index(isle.number)) {
            (void)world.add_island(std::move(isle), &table);
        }
    }

    void add_records(std::uint16_t i) {
        const IslandMap& map = world.islands[i].map;
        const auto x = static_cast<std::uint16_t>(below(map.width));
        const auto y = static_cast<std::uint16_t>(below(map.height));
        if (below(2) == 0) world.animals.push_back(Animal{i, x, y, 1, 0});
        if (below(2) == 0) world.growth.entries.push_back(GrowthEntry{i, x, y, 1, 0, 0});
        // add_island loads just land, sea and fill pieces, so this record has no tower under it
        // and counts as fallen.
        if (below(4) == 0) world.towers.push_back(Tower{i, x, y});
        if (below(6) == 0) world.volcanoes.eruptions.push_back(Eruption{i, x, y, 1, 0, 0});
        if (below(8) == 0) {
            Soldier unit;
            unit.island = i;
            // Units are placed in world coordinates, 4096 to a cell: column 3 of an island at x 20
            // gives 23 * 4096 = 94208.
            unit.x = static_cast<std::int32_t>((world.islands[i].x + x) * 4096);
            unit.y = static_cast<std::int32_t>((world.islands[i].y + y) * 4096);
            world.add_soldier(unit);
        }
    }

    // A ship on a cell of open sea, at rest.
    void add_ship() {
        const std::uint32_t x = below(world.width);
        const std::uint32_t y = below(world.height);
        if (world.cell(x, y).island != kNoIsland) {
            return;
        }
        Ship ship;
        ship.x = static_cast<std::uint16_t>(x);
        ship.y = static_cast<std::uint16_t>(y);
        ship.fine_x = static_cast<std::int32_t>(x * 4096);
        ship.fine_y = static_cast<std::int32_t>(y * 4096);
        ship.run_start_x = ship.fine_x;
        ship.run_start_y = ship.fine_y;
        world.add_ship(ship);
    }

    // One past the last index comes up too, so that edits of an island that does not exist are
    // tried.
    std::uint64_t island() { return below(static_cast<std::uint32_t>(world.islands.size()) + 1); }
};

using fixture::placed;

std::string differences(const World& a, const World& b) {
    std::string text;
    for (const std::string& name : fixture::world_differences(a, b)) {
        text += name + " ";
    }
    return text;
}

// One random edit: an accepted one validates, a refused one changes nothing
// but, for a turn or growth of a free island, its fallen towers.
void random_edit(RandomWorld& r) {
    World& world = r.world;
    const World before = world;
    // What the world must equal if the edit is refused. It is settled before the edit runs, as
    // island_use is asked about the world as it stands now.
    World refused = before;
    const std::uint32_t op = r.below(7);
    const std::uint64_t index = r.island();
    if ((op == 1 || op == 2) && index < world.islands.size() && world.island_use(index) == 0) {
        std::erase_if(refused.towers, [index](const Tower& t) { return t.island == index; });
    }
    const assets::BuildingType& fill =
        *r.table.by_id(r.below(3) == 0 ? fixture::kEditFill : fixture::kEditSea);
    halvkit::core::Result<halvkit::core::Ok> result = halvkit::core::Ok{};
    switch (op) {
        case 0:
            // The target may be any cell of the map, whatever the island's size, so some places
            // hang over an edge and must be refused.
            result = world.move_island(index, r.below(world.width), r.below(world.height), &r.table);
            break;
        case 1:
            result = world.rotate_island(index, &r.table);
            break;
        case 2:
            result = world.grow_island(index, r.below(4), r.below(4), r.below(4), r.below(4), fill, &r.table);
            break;
        case 3:
            result = world.merge_islands(index, r.island(), fill, &r.table);
            break;
        case 4:
            result = world.remove_island(index, &r.table);
            break;
        case 5:
            result = world.copy_island(index, r.below(world.width), r.below(world.height),
                                       static_cast<std::uint16_t>(r.below(40)), &r.table);
            break;
        default:
            // Generated worlds have 16 to 64 cells a side, so both shrinking and growing come up.
            result = world.resize(r.between(8, 70), r.between(8, 70), &r.table);
            break;
    }
    SCOPED_TRACE("edit " + std::to_string(op) + " of island " + std::to_string(index));
    if (result.ok()) {
        EXPECT_TRUE(placed(world, &r.table));
    } else {
        EXPECT_EQ(differences(refused, world), "") << result.error().message;
    }
}

// Land cells (not open sea), deposits and both crater lists of an island.
std::size_t holdings_count(const WorldIsland& isle, const assets::BuildingTable& table) {
    std::size_t land = 0;
    for (const MapCell& cell : isle.map.cells) {
        const assets::BuildingType* type =
            cell.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(table, cell.graphic);
        land += type != nullptr && type->kind != fixture::kKindSea ? 1 : 0;
    }
    // Packs four counts into one number that adds up field by field: 12 land cells, 2 deposits, 1
    // crater and 1 header crater give 12002011. The fields stay apart below 1000 deposits, 100
    // craters and 10 header craters.
    return land * 1'000'000 + isle.deposits.size() * 1000 + isle.craters.size() * 10 +
           isle.header().craters.size();
}

void copy_and_take_out(RandomWorld& r) {
    World& world = r.world;
    const World before = world;
    const auto number = world.free_island_number();
    ASSERT_TRUE(number.has_value());
    if (world.copy_island(r.island(), r.below(world.width), r.below(world.height), *number, &r.table).ok()) {
        // A copy is appended as the last island, so taking out the last index leaves the indexes
        // of the others alone.
        ASSERT_TRUE(world.remove_island(world.islands.size() - 1, &r.table).ok());
        EXPECT_EQ(differences(before, world), "");
    }
}

// Away and back gives the World back; the generated ships are at rest already.
void move_away_and_back(RandomWorld& r) {
    World& world = r.world;
    const std::uint64_t index = r.island();
    if (index >= world.islands.size()) {
        return;
    }
    const WorldIsland& isle = world.islands[index];
    // Read before the move, since isle refers into the world and changes with it.
    const std::uint32_t x = isle.x;
    const std::uint32_t y = isle.y;
    const std::uint32_t nx = r.below(world.width);
    const std::uint32_t ny = r.below(world.height);
    // A foreign ship at the new place would come back with the island.
    for (const Ship& ship : world.ships) {
        // The far edge is not part of the place: with nx 20 and a width of 10 a ship at x 29 is in
        // the way, one at x 30 is not.
        if (ship.x >= nx && ship.y >= ny && ship.x - nx < isle.map.width && ship.y - ny < isle.map.height) {
            return;
        }
    }
    const World before = world;
    if (world.move_island(index, nx, ny, &r.table).ok()) {
        ASSERT_TRUE(world.move_island(index, x, y, &r.table).ok());
        EXPECT_EQ(differences(before, world), "");
    }
}

void join_keeps_holdings(RandomWorld& r) {
    World& world = r.world;
    const std::uint64_t a = r.island();
    const std::uint64_t b = r.island();
    if (a >= world.islands.size() || b >= world.islands.size()) {
        return;
    }
    const std::size_t sum =
        holdings_count(world.islands[a], r.table) + holdings_count(world.islands[b], r.table);
    // Sea fills the space between the two, and holdings_count leaves sea out; land as filling
    // would raise the count.
    if (world.merge_islands(a, b, *r.table.by_id(fixture::kEditSea), &r.table).ok()) {
        // The joined island keeps a's place and b's entry goes, so the index drops by one when b
        // stood before a: a 3 and b 1 give 2, a 1 and b 3 give 1.
        EXPECT_EQ(holdings_count(world.islands[b < a ? a - 1 : a], r.table), sum);
        EXPECT_TRUE(placed(world, &r.table));
    }
}

TEST(IslandEditProperties, RandomEditsOnRandomWorlds) {
    const assets::BuildingTable table = fixture::edit_table();
    for (int seed = 0; seed < kSequences; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomWorld r(table, static_cast<std::uint32_t>(seed));
        ASSERT_TRUE(placed(r.world, &table));
        // These two run on the world as generated, before random edits change it; the join comes
        // last and so also meets edited islands.
        copy_and_take_out(r);
        move_away_and_back(r);
        for (int edit = 0; edit < kEditsPerSequence; ++edit) {
            random_edit(r);
        }
        join_keeps_holdings(r);
        // A failed ASSERT in a helper ends just that helper, so the loop is stopped here, at the
        // first failing seed.
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace tavro::sim
