// The sample game's town as the side panels need it, loaded into a World:
// Halvstad's mine, two-input smithy and stopped distillery, its Kontor's
// slots and trade list, Ilse's two carts (one with a two-stop route), her
// damaged ship in reach of the Kontor and the shipyard, the rival's and the
// pirates' Kontors in reach of the sea, and a free Kontor site.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/fleet/harbour_reach.h"
#include "sim/fleet/trade_carts.h"
#include "sim/forces/diplomacy.h"
#include "sim/towns/cost_building.h"
#include "sim/world/city.h"
#include "sim/world/world.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

// The fixture loads the game that sample_game() returns, anew for each test. The helpers hand out
// pointers into that world and read loaded.value() unchecked, so a test asserts loaded.ok() before
// using them.
struct SampleTown : testing::Test {
    sample::Loaded loaded = sample::load(halvwrite::sample_game());
    const assets::BuildingTable& buildings = sample::Installation::get().buildings;

    const World& world() const { return loaded.value(); }
    // Finds the owner's first city that has a Kontor and passes over those without one, since
    // sea_in_reach dereferences the Kontor's position. The tests dereference the result at once,
    // so the sample must keep such a city for players 0 and 1 and for the pirates.
    const City* city(std::uint8_t owner) const {
        for (const City& c : world().cities) {
            if (c.owner == owner && c.kontor_x) return &c;
        }
        return nullptr;
    }
    // Subtracts addresses, so c must be the element inside world().cities itself. A copy of a city
    // would give a meaningless index, which is why the tests hold cities by reference.
    std::size_t index_of(const City& c) const { return static_cast<std::size_t>(&c - world().cities.data()); }
    const Ship* ship(const char* name) const {
        for (const Ship& s : world().ships) {
            if (s.name == name) return &s;
        }
        return nullptr;
    }
    // Whether any open sea cell (off every island) lies within reach of the city's Kontor.
    bool sea_in_reach(const City& c) const {
        const WorldIsland& island = world().islands[c.island];
        // The Kontor's position is counted from its island's corner. Adding the island's origin
        // gives the world cell that the reach functions expect.
        const std::int32_t kx = static_cast<std::int32_t>(island.x + *c.kontor_x);
        const std::int32_t ky = static_cast<std::int32_t>(island.y + *c.kontor_y);
        // Scans 14 by 14 cells, six before the Kontor's cell and seven after it: for a Kontor at x
        // = 20 the columns are 14 to 27.
        for (std::int32_t y = ky - 6; y <= ky + 7; ++y) {
            for (std::int32_t x = kx - 6; x <= kx + 7; ++x) {
                // The optional itself is tested, not the number in it, so a cell on island 0 is
                // skipped like one on any other island.
                if (island_of_cell(world(), x, y)) continue;
                // Comparing with this city's index keeps a neighbour's Kontor from counting when
                // it is the one in reach of the cell.
                if (kontor_in_reach(world(), buildings, x, y) == index_of(c)) return true;
            }
        }
        return false;
    }
};

TEST_F(SampleTown, HalvstadHasAMineATwoInputSmithyAndAStoppedDistillery) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const City& town = *city(0);
    // One row per workshop: where it stands, its building number, and the running state and first
    // input it should have after loading.
    struct Case {
        std::pair<std::uint8_t, std::uint8_t> at;
        std::uint16_t id;
        std::int32_t production_kind;
        bool on;
        std::uint32_t input1;
    };
    // The distillery is the only row with on = false, and it still holds grain, so its stop is not
    // explained by an empty input.
    const Case cases[] = {
        {halvwrite::kSampleMineAt, halvwrite::kSampleMine, 3, true, 0},
        {halvwrite::kSampleSmithyAt, halvwrite::kSampleSmithy, 1, true, halvwrite::kSampleSmithyOre},
        {halvwrite::kSampleStoppedStillAt, halvwrite::kSampleDistillery, 1, false,
         halvwrite::kSampleStillGrain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Production* p = world().production(town.island, c.at.first, c.at.second);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->on != 0, c.on);
        EXPECT_EQ(p->input1, c.input1);
        EXPECT_EQ(p->output, 0u);
        // The building table is keyed by the sample's number plus 20000, so a number 501 would be
        // looked up as 20501.
        const assets::BuildingType& type = *buildings.by_id(20000u + c.id);
        EXPECT_EQ(type.production_kind, c.production_kind);
    }
    const assets::BuildingType& smithy = *buildings.by_id(20000u + halvwrite::kSampleSmithy);
    EXPECT_EQ(smithy.ware, halvwrite::kSampleTools);
    // Two inputs means that both the raw ware and the work ware are set, the latter with an
    // amount. Were either zero, the smithy would no longer serve as the two-input case.
    EXPECT_NE(smithy.raw, 0);
    EXPECT_NE(smithy.work_ware, 0);
    EXPECT_NE(smithy.work_amount, 0u);
    const assets::BuildingType& kontor = *buildings.by_id(20000u + halvwrite::kSampleWarehouse);
    // The extra parentheses are needed: without them the preprocessor would split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(kontor.max_ware, (std::array<std::uint8_t, 2>{4, 3}));
}

TEST_F(SampleTown, HalvstadSellsClothAndBuysToolsAndTradesWithWesthafen) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const City& town = *city(0);
    // The list is indexed by ware number, so it must reach past the tools' number before that
    // entry is read.
    ASSERT_GT(town.trade.size(), std::size_t{halvwrite::kSampleTools});
    const City::Trade& cloth = town.trade[halvwrite::kSampleCloth];
    EXPECT_EQ(cloth.sell, 1);
    EXPECT_EQ(cloth.buy, 0);
    EXPECT_EQ(cloth.keep, halvwrite::kHalvstadKeepsCloth);
    EXPECT_EQ(cloth.sell_price, halvwrite::kHalvstadClothPrice);
    const City::Trade& tools = town.trade[halvwrite::kSampleTools];
    EXPECT_EQ(tools.buy, 1);
    EXPECT_EQ(tools.sell, 0);
    EXPECT_EQ(tools.buy_up_to, halvwrite::kHalvstadBuysTools);
    EXPECT_EQ(tools.buy_price, halvwrite::kHalvstadToolsPrice);
    // The stock stays as it was: 16 t of each.
    EXPECT_EQ(town.stock[halvwrite::kSampleCloth], 16u * 32);
    EXPECT_EQ(town.stock[halvwrite::kSampleTools], 16u * 32);
    // The rival's town keeps a list of its own, and the two players trade.
    const City& rival = *city(1);
    ASSERT_GT(rival.trade.size(), std::size_t{halvwrite::kSampleTools});
    // The rival's list mirrors Halvstad's: it buys the cloth that Halvstad sells and sells the
    // tools that Halvstad buys, so goods have a reason to go both ways.
    EXPECT_EQ(rival.trade[halvwrite::kSampleCloth].buy, 1);
    EXPECT_EQ(rival.trade[halvwrite::kSampleTools].sell, 1);
    // Relations are kept per direction, so 0 towards 1 and 1 towards 0 are looked up separately.
    EXPECT_NE(world().diplomacy.relation(0, 1).trade, 0);
    EXPECT_NE(world().diplomacy.relation(1, 0).trade, 0);
}

TEST_F(SampleTown, IlseKeepsTwoCartsOnTheTownsIslandTheFirstWithATwoStopRoute) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const City& town = *city(0);
    const std::vector<std::uint32_t> carts = trade_carts_of(world(), 0, town.island);
    ASSERT_EQ(carts.size(), 2u);
    EXPECT_EQ(cart_places(world(), buildings, 0, town.island), 2u);
    // Carts are kept among the world's ships and found by id. The test relies on the cart with the
    // route coming first in the list.
    const Ship& first = *world().ship(carts[0]);
    EXPECT_EQ(first.route.stops[0].target.kind, Target::kCity);
    EXPECT_EQ(first.route.stops[1].target.kind, Target::kCity);
    // An unused stop is recognised by the kind of a default Target, so the test needs no name for
    // it. Together with the two city stops above this fixes the route's length at two.
    EXPECT_EQ(first.route.stops[2].target.kind, Target{}.kind);
    // The route is laid down but not started.
    EXPECT_FALSE(first.route_active);
    for (const std::uint32_t id : carts) {
        const Ship& cart = *world().ship(id);
        EXPECT_EQ(island_of_cell(world(), cart.x, cart.y), town.island) << cart.name;
    }
}

TEST_F(SampleTown, KormoranRestsDamagedInReachOfTheKontorAndTheShipyard) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const City& town = *city(0);
    const Ship* kormoran = ship("Kormoran");
    ASSERT_NE(kormoran, nullptr);
    EXPECT_EQ(kormoran->owner, 0);
    // The ship must float on a sea cell for the reach checks below to speak of a ship at sea and
    // not of something on land.
    EXPECT_FALSE(island_of_cell(world(), kormoran->x, kormoran->y).has_value()) << "off the island";
    EXPECT_EQ(kontor_in_reach(world(), buildings, kormoran->x, kormoran->y), index_of(town));
    const CostBuilding* yard = nullptr;
    // There is no break, so with several shipyards on the island the last one in the list would be
    // used.
    for (const CostBuilding& b : world().cost_buildings) {
        if (b.kind == CostBuilding::shipyard && b.island == town.island) yard = &b;
    }
    ASSERT_NE(yard, nullptr);
    EXPECT_TRUE(
        building_in_reach(world(), buildings, yard->island, yard->x, yard->y, kormoran->x, kormoran->y));
    EXPECT_EQ(kormoran->hit_points, halvwrite::kSampleDamagedHitPoints);
    EXPECT_EQ(kormoran->cannons, halvwrite::kSampleDamagedCannons);
    EXPECT_FALSE(kormoran->route_active);
    ASSERT_GE(kormoran->cargo.size(), 3u);
    EXPECT_EQ(kormoran->cargo[0], (CargoSlot{halvwrite::kSampleCloth, halvwrite::kSampleDamagedCloth, 0, 0}));
    EXPECT_EQ(kormoran->cargo[1], (CargoSlot{13, 32, 0, 0}));
    // Only a lower bound is tested: ware numbers from 25 up are taken as land units, whichever
    // unit it is.
    EXPECT_GE(kormoran->cargo[2].ware, 25) << "a land unit";
    // A second own ship besides the carts.
    std::size_t own = 0;
    // Trade carts sit in the same list and have the same owner, so they are left out by their
    // figure. The Kormoran counts as one, hence two means one more ship beside it.
    for (const Ship& s : world().ships) own += s.owner == 0 && s.figure != Ship::kTradeCart ? 1 : 0;
    EXPECT_GE(own, 2u);
}

TEST_F(SampleTown, ForeignKontorsLieByTheSeaAndAFreeSiteWaits) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const City& rival = *city(1);
    EXPECT_TRUE(sea_in_reach(rival));
    const City& pirates = *city(halvwrite::kSamplePirates);
    EXPECT_TRUE(sea_in_reach(pirates));
    EXPECT_TRUE(kontor_open(world(), buildings, pirates));
    // From the bay of the fourth island, owned by nobody, a crew finds free land to found a Kontor on.
    const auto [fx, fy] = halvwrite::kSampleFreeIslandAt;
    // The search starts four cells right and four down from kSampleFreeIslandAt, which is the
    // crew's place in the bay.
    const std::optional<KontorSite> site = kontor_site_near(world(), buildings, fx + 4, fy + 4);
    ASSERT_TRUE(site.has_value());
    // site->island is a position in the world's list, while kSampleFreeIsland is the island's own
    // number, so the two are compared through the island's entry.
    EXPECT_EQ(world().islands[site->island].number, halvwrite::kSampleFreeIsland);
    for (const City& c : world().cities) EXPECT_FALSE(c.island == site->island && c.owner == 0);
}

}  // namespace
}  // namespace tavro::sim
