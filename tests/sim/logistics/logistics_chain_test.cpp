// The goods chain in running games: carts, carriers and farm workers sent
// for the buildings' requests, with demolitions and delivery switches given
// as orders. Twin games must agree every tick, also one reloaded from the
// saved running state halfway, and the books balance after every tick in
// every game.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/figure_table.h"
#include "sim/construction/construction.h"
#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/logistics_fixture.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

using fixture::ChainLogistics;
using fixture::ChainSites;
namespace f = fixture;

constexpr std::uint64_t kTicks = 2400;
constexpr std::uint64_t kAskEvery = 20;  // a game second
// Asking stops 600 ticks, or 30 game seconds, before the end, so that walkers still out can
// finish: the test expects none live after the last tick.
constexpr std::uint64_t kAskUntil = 1800;
// The reload falls after the last scheduled demolition or order, at tick 400, and while requests
// are still coming, so the reloaded game has to carry on with the work rather than start from
// rest.
constexpr std::uint64_t kReloadAt = 700;

struct ChainGame : f::ChainWorld {
    ChainSites sites = f::build_chain(*this);
};

// Stands in for the production cycle's requests, once a game second.
void ask(Simulation& sim, const ChainSites& s) {
    // The fixed order decides who gets a ware that two buildings want: the Kontor asks for
    // everything, the workshop's goods included, before the tailor asks for them.
    for (const auto& [production, ware] :
         std::vector<std::pair<std::uint32_t, std::uint8_t>>{{s.workshop, f::kLeafWare},
                                                             {s.kontor, f::kAllWares},
                                                             {s.tailor, f::kGoodsWare},
                                                             {s.plantation, f::kCropWare},
                                                             {s.pasture, f::kGrassWare},
                                                             {s.fishery, f::kFishWare}}) {
        sim.logistics.handle(ChainLogistics::wanted(production, ware));
    }
}

// Takes a 2 x 2 building down as a demolition does: grass where it stood,
// its record freed, and the construction event handed to the game.
void demolish(Simulation& sim, const assets::BuildingTable& table, TilePos origin) {
    const auto x = static_cast<std::uint16_t>(origin.x);
    const auto y = static_cast<std::uint16_t>(origin.y);
    ConstructionEvent removed;
    removed.kind = ConstructionEvent::Kind::removed;
    removed.x = origin.x;
    removed.y = origin.y;
    removed.city = 0;
    // Read before the grass goes down, since afterwards the tile would give the grass's type.
    removed.type = sim.world.islands[0].map.sub_tile(table, x, y).type;
    for (std::int32_t dy = 0; dy < 2; ++dy) {
        for (std::int32_t dx = 0; dx < 2; ++dx) {
            (void)sim.world.islands[0].map.load(*table.by_id(f::kGrass), origin.x + dx, origin.y + dy, 0, 0,
                                                0, 0, true, 0);
        }
    }
    // What remove_production returns goes into the event, and the event is handed over last, so
    // the game handles it with the tiles and the record already gone.
    removed.production = sim.world.remove_production(0, x, y);
    sim.handle(std::vector<ConstructionEvent>{removed}, 0);
}

// Off and on differ in `value` alone; `second` is true for both, so that they work the same
// switch.
ProductionSwitch delivery(TilePos origin, bool on) {
    ProductionSwitch order;
    order.player = 0;
    order.island = 0;
    order.x = static_cast<std::uint16_t>(origin.x);
    order.y = static_cast<std::uint16_t>(origin.y);
    order.value = on;
    order.second = true;
    return order;
}

// One course of the chain game. Demolitions are done to the world directly at their tick, while
// orders go in as commands and are counted when accepted. `check` runs once, on the first twin,
// after the final tick.
struct Variant {
    const char* name;
    bool goldsheep;
    std::vector<std::pair<std::uint64_t, TilePos>> demolitions;
    std::vector<std::pair<std::uint64_t, Command>> orders;
    std::function<void(const Simulation&, const ChainSites&)> check;
};

// A missing city or a ware beyond the stock reads as 0, so a check for a least amount fails
// instead of reading out of range.
std::uint32_t store_of(const Simulation& sim, std::uint8_t ware) {
    const City* city = sim.world.city(0, 0);
    return city != nullptr && ware < city->stock.size() ? city->stock[ware] : 0;
}

// What the city's ledger holds of a ware's flow: the closed minutes and the
// running one.
std::uint64_t booked(const Simulation& sim, std::uint8_t ware, GoodsFlow flow) {
    const City* city = sim.world.city(0, 0);
    if (city == nullptr || ware >= city->ledger.wares.size()) {
        return 0;
    }
    const auto f = static_cast<std::size_t>(flow);
    return city->ledger.totals(ware, GoodsLedger::kMinuteRing).flows[f] + city->ledger.wares[ware].running[f];
}

TEST(GoodsChain, RunsInTwinGamesWithTheBooksBalanced) {
    const std::vector<Variant> variants = {
        {"the chain",
         false,
         {},
         {},
         [](const Simulation& sim, const ChainSites& s) {
             // The workshop's goods reached the store; the plantation made
             // leaves of the fields' crop and the workshop worked them up.
             (void)s;
             // The tailor asks for the same goods, so the store is held to 32 only, a quarter of
             // the 128 the workshop starts with.
             EXPECT_GE(store_of(sim, f::kGoodsWare), 32u);
             EXPECT_GT(booked(sim, f::kLeafWare, GoodsFlow::produced), 0u);
             EXPECT_GT(booked(sim, f::kGoodsWare, GoodsFlow::produced), 0u);
             EXPECT_GT(booked(sim, f::kLeafWare, GoodsFlow::workshops), 0u);
             EXPECT_GT(sim.logistics.delivered_to_stores, 0u);
             EXPECT_GT(sim.logistics.delivered_to_buildings, 0u);
             EXPECT_GT(sim.logistics.harvested, 0u);
         }},
        {"the workshop demolished while its carrier is out",
         false,
         {{30, ChainSites::kWorkshop}},
         {},
         [](const Simulation& sim, const ChainSites& s) {
             // Requests for the workshop keep coming until tick 1780 under its old index, so the
             // run also covers requests that name a building no longer there.
             EXPECT_FALSE(sim.logistics.building_of(s.workshop).has_value());
             // Leaves promised to the lost carrier must be free again, or the plantation would
             // hold them back for nobody.
             EXPECT_EQ(sim.world.productions[s.plantation].promised, 0);
         }},
        {"the workshop moved while its carrier is out",
         false,
         {},
         {{30, MoveOrder{0, 0, ChainSites::kWorkshop, 14, 9, 0, false}}},
         [](const Simulation& sim, const ChainSites&) {
             // It works on at its new place.
             EXPECT_EQ(sim.world.production_index(0, 14, 6), std::nullopt);
             // Looked up by place, so the check holds whether or not the move kept the record's
             // index.
             const std::optional<std::uint32_t> moved = sim.world.production_index(0, 14, 9);
             ASSERT_TRUE(moved.has_value());
             EXPECT_EQ(sim.world.productions[*moved].in_use, 1);
         }},
        {"the delivery switched off and on again",
         false,
         {},
         {{10, delivery(ChainSites::kWorkshop, false)}, {400, delivery(ChainSites::kWorkshop, true)}},
         [](const Simulation& sim, const ChainSites& s) {
             // Carriers take no notice of the switch: the workshop's first
             // 128 and what it made since left it for the store or the tailor.
             EXPECT_GE(store_of(sim, f::kGoodsWare) + sim.world.productions[s.tailor].input2 +
                           booked(sim, f::kGoodsWare, GoodsFlow::workshops),
                       128u);
         }},
        {"goldsheep keeps the walkers of a demolished workshop",
         true,
         {{30, ChainSites::kWorkshop}, {60, ChainSites::kPlantation}},
         {},
         [](const Simulation&, const ChainSites&) {}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        // Catches a failed `check` of the round before, which runs after that round's last
        // assertion, and spares the remaining long runs.
        if (::testing::Test::HasFailure()) {
            return;
        }
        ChainGame game;
        // With goods ready at the start, walkers can go out on the requests of ticks 0 and 20. The
        // variants that demolish or move the workshop at tick 30 need its carrier to be out by
        // then.
        game.production(game.sites.workshop).output = 128;
        game.production(game.sites.plantation).output = 64;
        Rules rules;
        rules.bugs.goldsheep = v.goldsheep;
        f::TwinRun run(game.world, game.table, game.figures, rules);
        const ChainSites sites = game.sites;
        // The closures run later, inside run.run, so each holds its own tick and a copy of the
        // sites. The books are read before the tick's requests are added and so show what the
        // previous tick left.
        for (std::uint64_t tick = 0; tick < kTicks; ++tick) {
            run.at(tick, [tick, sites](Simulation& sim) {
                f::expect_balanced_economy(sim.logistics, sim.world, "before tick " + std::to_string(tick));
                // Gives 90 rounds of requests, at ticks 0, 20, 40 and so on up to 1780.
                if (tick % kAskEvery == 0 && tick < kAskUntil) {
                    ask(sim, sites);
                }
            });
        }
        const assets::BuildingTable& table = game.table;
        for (const auto& [tick, origin] : v.demolitions) {
            run.at(tick, [&table, origin = origin](Simulation& sim) {
                // The variant tests what its name says only if the carrier is away at this moment,
                // which one open job shows.
                if (origin == ChainSites::kWorkshop) {
                    // Its carrier is out.
                    EXPECT_EQ(sim.logistics.jobs(*sim.world.production_index(0, 14, 6)), 1);
                }
                demolish(sim, table, origin);
            });
        }
        for (const auto& [tick, order] : v.orders) {
            if (std::holds_alternative<MoveOrder>(order)) {
                // The workshop is looked up at its old place, (14, 6), so this has to run before
                // the move order of the same tick; afterwards the lookup would be empty.
                run.at(tick, [](Simulation& sim) {
                    EXPECT_EQ(sim.logistics.jobs(*sim.world.production_index(0, 14, 6)), 1)
                        << "its carrier is out";
                });
            }
            run.orders(tick, [order = order](const World&) { return std::vector<Command>{order}; });
        }
        run.run(kTicks, kReloadAt);
        ASSERT_FALSE(::testing::Test::HasFailure());
        // Demolitions are not orders and do not count here: the expected numbers are 0, 0, 1, 2
        // and 0 through the variants.
        EXPECT_EQ(run.orders_accepted(), v.orders.size());
        const Simulation& sim = run.first();
        // Idle at the end: nobody out, nothing held.
        EXPECT_EQ(sim.logistics.walkers.live, 0u);
        // An errand can leave holds in several places: promised goods at a building, reserved and
        // incoming amounts in the city, and a reserved field tile. With no walker left to release
        // it, a hold found here would stay for good.
        for (const Production& p : sim.world.productions) {
            EXPECT_EQ(p.promised, 0);
        }
        for (const City& city : sim.world.cities) {
            for (const std::uint32_t amount : city.reserved) EXPECT_EQ(amount, 0u);
            for (const std::uint32_t amount : city.incoming) EXPECT_EQ(amount, 0u);
        }
        EXPECT_TRUE(sim.logistics.reserved_tiles.empty());
        v.check(sim, sites);
    }
}

TEST(GoodsChain, OneWareRacedByCartAndCarrierIsTakenOnce) {
    for (const bool cart_first : {true, false}) {
        SCOPED_TRACE(cart_first ? "the cart first" : "the carrier first");
        ChainGame game;
        game.production(game.sites.workshop).output = 64;
        game.type(f::kChainTailor).radius = 16;
        Simulation sim(game.world, game.table, game.figures, Rules{});
        const auto cart = [&] {
            sim.logistics.handle(ChainLogistics::wanted(game.sites.kontor, f::kAllWares));
        };
        const auto carrier = [&] {
            sim.logistics.handle(ChainLogistics::wanted(game.sites.tailor, f::kGoodsWare));
        };
        if (cart_first) {
            cart();
            carrier();
        } else {
            carrier();
            cart();
        }
        // Both requests were handled with no tick between them, so the second met the claim of the
        // first while the goods still lay in the workshop. The first claims all 64 and the other
        // sends nobody.
        EXPECT_EQ(sim.logistics.walkers.live, 1u);
        for (std::uint64_t tick = 0; tick < kTicks && sim.logistics.walkers.live != 0; ++tick) {
            sim.tick();
            f::expect_balanced_economy(sim.logistics, sim.world, "tick " + std::to_string(tick));
        }
        const std::uint32_t stored = store_of(sim, f::kGoodsWare);
        const std::uint32_t fetched = sim.world.productions[game.sites.tailor].input2;
        // The sum shows that nothing was lost or taken twice. The next line says where it went: 64
        // stored and 0 fetched with the cart first, the reverse with the carrier first.
        EXPECT_EQ(stored + fetched, 64u);
        EXPECT_EQ(cart_first ? stored : fetched, 64u);
        EXPECT_EQ(sim.world.productions[game.sites.workshop].output, 0);
    }
}

// A game loaded without its walkers keeps none of their reservations.
TEST(GoodsChain, AGameStartedWithoutWalkersHoldsNothing) {
    ChainGame game;
    game.production(game.sites.workshop).promised = 40;
    game.city().reserved[f::kLeafWare] = 20;
    game.city().incoming[f::kGoodsWare] = 30;
    // Copied before the first Simulation is made, because its constructor clears the holds in
    // game.world itself.
    World parts_only = game.world;
    Simulation sim(game.world, game.table, game.figures, Rules{});
    EXPECT_EQ(game.production(game.sites.workshop).promised, 0);
    EXPECT_EQ(game.city().reserved[f::kLeafWare], 0u);
    EXPECT_EQ(game.city().incoming[f::kGoodsWare], 0u);
    f::expect_balanced_economy(sim.logistics, game.world, "started");
    // Given Parts, even empty ones, the constructor leaves the holds as they are, so the 40
    // promised stay.
    Simulation parts(parts_only, game.table, game.figures, Rules{}, Simulation::Parts{});
    EXPECT_EQ(parts_only.productions[game.sites.workshop].promised, 40);
}

// The sample savegame's own chain: its farmer harvests the ripe fields, the
// distillery's carrier and the weaver's fetch their inputs, and the
// warehouse's carts bring the spirits in within a game minute, the books
// balanced after every tick.
TEST(GoodsChain, TheSampleGamesCartsDeliverWithinAGameMinute) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::BuildingTable& table = sample::Installation::get().buildings;
    auto figures = assets::FigureTable::load(sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    World world = loaded.value();
    // No request is made by hand here, unlike in the tests on ChainGame: whatever moves was set
    // going by the simulation itself.
    Simulation sim(world, table, figures.value(), Rules{});
    // At 20 ticks a game second this makes 1200 ticks.
    constexpr std::uint64_t kMinute = 60000 / Simulation::kTickMs;
    for (std::uint64_t tick = 0; tick < kMinute; ++tick) {
        sim.tick();
        // Ends at the first imbalance, which the following ticks would otherwise be likely to
        // report again.
        if (!f::expect_balanced_economy(sim.logistics, sim.world, "after tick " + std::to_string(tick))) {
            return;
        }
    }
    EXPECT_GT(sim.logistics.workers_sent, 0u);
    EXPECT_GT(sim.logistics.harvested, 0u);
    EXPECT_GT(sim.logistics.carriers_sent, 0u);
    EXPECT_GT(sim.logistics.carts_sent, 0u);
    EXPECT_GT(sim.logistics.delivered_to_stores, 0u);
    const std::uint8_t spirits = table.by_id(20000u + halvwrite::kSampleDistillery)->ware;
    const City& city = sim.world.cities.front();
    // Guards the index below, as the ware comes from the building table and not from the city.
    ASSERT_LT(spirits, city.stock.size());
    EXPECT_GE(city.stock[spirits], 32u);
}

}  // namespace
}  // namespace tavro::sim
