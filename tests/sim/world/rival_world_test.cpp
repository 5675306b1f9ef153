// The sample's rival game as the program loads it: the large free island
// Neuland with its bay, forest and meadow, a person with one ship and a
// computer player with gold and a settling ship, and landing sites on the
// bay's shores where a Kontor may be founded with the ship's cargo.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/construction/build_check.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/sea_map.h"
#include "sim/orders/command.h"
#include "sim/towns/fertility.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/rival_game.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

constexpr std::uint32_t kKontor = 22101;
constexpr std::uint8_t kTreesWare = 53;
constexpr std::uint8_t kSpices = 47;

// GoogleTest builds a new fixture for each test, so each one loads the scenario afresh. The load
// may end in an error, and the helpers below read loaded.value() without looking, so a test must
// assert loaded.ok() before it calls any of them.
struct RivalWorld : testing::Test {
    sample::Loaded loaded = sample::load_installed(halvwrite::kRivalScenarioPath);
    const assets::BuildingTable& buildings = sample::Installation::get().buildings;

    const World& world() const { return loaded.value(); }
    const WorldIsland& neuland() const { return world().islands.front(); }
    // Takes cells counted from the island's own corner, not world cells. The casts would turn -1
    // into 4294967295, so callers keep x and y on the map first. The result may be null and is
    // checked before use.
    const assets::BuildingType* type_at(std::int32_t x, std::int32_t y) const {
        const IslandMap& map = neuland().map;
        return type_of_graphic(
            buildings, map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).graphic);
    }
    // The trees in the square of radius r round (x, y).
    int trees_near(std::int32_t x, std::int32_t y, std::int32_t r) const {
        int trees = 0;
        // Both ends are included, so the side is 2r + 1: r = 12 looks at 25 by 25 = 625 cells,
        // fewer where the square hangs over the map's edge.
        for (std::int32_t ty = y - r; ty <= y + r; ++ty) {
            for (std::int32_t tx = x - r; tx <= x + r; ++tx) {
                if (tx < 0 || ty < 0 || tx >= halvwrite::kRivalWidth || ty >= halvwrite::kRivalHeight)
                    continue;
                const assets::BuildingType* t = type_at(tx, ty);
                trees += t != nullptr && t->ware == kTreesWare ? 1 : 0;
            }
        }
        return trees;
    }
    // Gives the first match in list order, or null when the owner has no ship. The pointer leads
    // into the loaded world and lives no longer than the fixture.
    const Ship* ship_of(std::uint8_t owner) const {
        for (const Ship& s : world().ships) {
            if (s.owner == owner) return &s;
        }
        return nullptr;
    }
};

TEST_F(RivalWorld, NeulandIsOneLargeFreeIslandKnownToBothPlayers) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // neuland() takes the front of this list, so the count must hold before the island is read.
    ASSERT_EQ(world().islands.size(), 1u);
    const WorldIsland& island = neuland();
    EXPECT_GE(island.map.width, 64u);
    EXPECT_GE(island.map.height, 56u);
    EXPECT_EQ(island.x, halvwrite::kRivalIslandAt.first);
    EXPECT_EQ(island.y, halvwrite::kRivalIslandAt.second);
    EXPECT_TRUE(world().cities.empty());
    EXPECT_EQ(island_fertility({}, island, kSpices), 128);
    // The player numbers index this list below, so its length is asserted rather than expected.
    ASSERT_GE(island.explored.size(), 2u);
    EXPECT_TRUE(island.explored[halvwrite::kRivalPerson]);
    EXPECT_TRUE(island.explored[halvwrite::kRivalComputer]);
    for (std::uint32_t y = 0; y < island.map.height; ++y) {
        for (std::uint32_t x = 0; x < island.map.width; ++x) EXPECT_EQ(island.map.cell(x, y).city, 255);
    }
    // Only the person and the computer play.
    ASSERT_EQ(world().players.size(), 2u);
    EXPECT_EQ(world().players[halvwrite::kRivalPerson].kind, PlayerKind::human);
    EXPECT_EQ(world().players[halvwrite::kRivalComputer].kind, PlayerKind::computer);
    EXPECT_EQ(world().players[halvwrite::kRivalComputer].gold, halvwrite::kRivalGold);
}

TEST_F(RivalWorld, EachPlayerHasOneShipTheComputersWithClothAndThreeEmptyHolds) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const Ship* person = ship_of(halvwrite::kRivalPerson);
    const Ship* computer = ship_of(halvwrite::kRivalComputer);
    ASSERT_NE(person, nullptr);
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(person->x, halvwrite::kRivalPersonShipAt.first);
    EXPECT_EQ(computer->x, halvwrite::kRivalComputerShipAt.first);
    // Ship and island positions are both in world cells, with x growing eastwards, so a smaller x
    // than the island's left edge lies west of it.
    EXPECT_LT(computer->x, neuland().x) << "west of the island";
    const assets::FigureTable figures = sample::installed_figures();
    ASSERT_EQ(usable_holds(*computer, figures), 4u);
    EXPECT_EQ(computer->cargo[0].ware, halvwrite::kSampleCloth);
    EXPECT_EQ(computer->cargo[0].amount, halvwrite::kRivalCloth);
    // Runs over the whole cargo array, not just the four usable holds, so goods left in a slot
    // beyond them would fail too.
    for (std::size_t i = 1; i < computer->cargo.size(); ++i) EXPECT_EQ(computer->cargo[i].amount, 0u) << i;
}

TEST_F(RivalWorld, TheBaysSeaIsOpenToTheIslandsEdgesAndFullOfFish) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    SeaMap sea;
    // The map is derived from the world and the building table, so it has to be rebuilt before
    // sailable is read.
    sea.rebuild(world(), buildings);
    const WorldIsland& island = neuland();
    // The block runs from the bay's top row to the island's last row and from column 0, so it
    // touches the south and west edges. That is what makes the bay open to the sea.
    for (std::int32_t y = halvwrite::kRivalBayTop; y < halvwrite::kRivalHeight; ++y) {
        for (std::int32_t x = 0; x <= halvwrite::kRivalBayRight; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // The sea map is addressed in world cells, hence the island's origin is added here,
            // while type_at below takes the bare x and y.
            EXPECT_EQ(sea.sailable[sea.index(island.x + x, island.y + y)], 1);
            const assets::BuildingType* t = type_at(x, y);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->ware, 57) << "fish";
        }
    }
    // Columns count from 0, so the width is the last column plus one: six cells need
    // kRivalBayRight to be 5 or more.
    EXPECT_GE(halvwrite::kRivalBayRight + 1, 6) << "six cells wide";
}

// A Kontor on the bay's north shore looks south over it, one on its east
// shore west over it; only the costs are missing before the ship comes.
TEST_F(RivalWorld, KontorsMayBeFoundedOnTheBaysShoresWithTreesAndLandBehind) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // x and y are the cell given in the build order, rotation is what the plan should answer, and
    // run_dx, run_dy is the step that leads inland, away from the water.
    struct Site {
        const char* what;
        std::int32_t x, y;
        std::uint8_t rotation;
        std::int32_t run_dx, run_dy;
    };
    const std::int32_t north_y = halvwrite::kRivalBayTop - 3;
    const std::int32_t east_x = halvwrite::kRivalBayRight + 2;
    const Site sites[] = {
        {"north shore", 4, north_y, 1, 0, -1},
        {"east shore", east_x, halvwrite::kRivalBayTop + 8, 2, 1, 0},
    };
    for (const Site& site : sites) {
        SCOPED_TRACE(site.what);
        BuildOrder order;
        order.player = halvwrite::kRivalComputer;
        order.island = 0;
        // The order carries zeros after the position, yet the plan must come back with rotation 1
        // or 2, so the turn towards the water is found by plan_build.
        order.items = {BuildItem{kKontor, site.x, site.y, 0, 0}};
        const BuildPlan plan = plan_build(world(), buildings, order);
        ASSERT_FALSE(plan.items.empty());
        const BuildRefusal refusal = plan.items.front().refusal;
        // Accepts a span of the enum, so it depends on the cost refusals standing side by side
        // from no_gold to no_bricks. A refusal outside that span, other than ok, fails the site.
        EXPECT_TRUE(refusal == BuildRefusal::ok ||
                    (refusal >= BuildRefusal::no_gold && refusal <= BuildRefusal::no_bricks))
            << static_cast<int>(refusal);
        EXPECT_EQ(plan.items.front().rotation, site.rotation);
        // Behind the Kontor a road runs over 22 tiles of free land or more,
        // and 61 trees or more stand within 12 tiles of it.
        std::int32_t x = site.x + (site.run_dx > 0 ? 2 : 0) + (site.run_dy != 0 ? 1 : 0);
        // The north site at (4, top - 3) starts its run at (5, top - 4) and goes up. The east site
        // at (right + 2, top + 8) starts at (right + 4, top + 9) and goes right.
        std::int32_t y = site.y + (site.run_dy < 0 ? -1 : 1);
        if (site.run_dx != 0) y = site.y + 1;
        int run = 0;
        // The bounds come first because type_at must not see a cell off the map. They also cap the
        // run: going north from row top - 4 there are top - 3 rows, so 22 tiles need a bay top of
        // at least 25.
        while (x >= 0 && y >= 0 && x < halvwrite::kRivalWidth && y < halvwrite::kRivalHeight) {
            const assets::BuildingType* t = type_at(x, y);
            // The first tile of another kind ends the count, so run is an unbroken stretch and not
            // a total of free tiles.
            if (t == nullptr || (t->kind != 10 && t->kind != 11)) break;
            ++run;
            x += site.run_dx;
            y += site.run_dy;
        }
        EXPECT_GE(run, 22);
        EXPECT_GE(trees_near(site.x + 1, site.y + 1, 12), 61);
    }
}

}  // namespace
}  // namespace tavro::sim
