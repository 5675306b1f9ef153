// What walkers do at the ends of their walks: picking up and delivering,
// farm work, the way home, removed buildings and the carriers of yards. Every
// walk is audited after every tick.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/logistics/logistics.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/logistics_fixture.h"

namespace tavro::sim {
namespace {

using fixture::ChainLogistics;
using fixture::ChainSites;
namespace f = fixture;

// A bound that a working walk stays below, so a walker that never gets home fails the test instead
// of hanging it.
constexpr std::uint32_t kLongEnough = 2000;

// Runs the chain's walkers out, auditing the books after every tick; `during`
// sees each walker still out after each tick.
void run_audited(ChainLogistics& chain, const std::function<void(ChainLogistics&)>& during = {}) {
    std::uint32_t tick = 0;
    // The callback runs after each tick, first making the test's own change and then auditing, so
    // the books must also balance right after that change.
    const std::uint32_t ticks = chain.run_out(kLongEnough, [&] {
        ++tick;
        // The default argument is an empty function, and calling that would throw.
        if (during) {
            during(chain);
        }
        f::expect_balanced_economy(chain.logistics, chain.world, "tick " + std::to_string(tick));
    });
    EXPECT_LT(ticks, kLongEnough) << "the walkers never came home";
}

std::uint32_t lost(const City& city, std::uint8_t ware) {
    // The ledger may hold fewer wares than the one asked for; a ware beyond its end has had
    // nothing booked, so it counts as 0 lost.
    return ware < city.ledger.wares.size()
               ? city.ledger.wares[ware].running[static_cast<std::size_t>(GoodsFlow::lost)]
               : 0;
}

// --- carts ---------------------------------------------------------------------------

TEST(CartArrivals, BringWhatTheyCanAndBookTheRest) {
    struct Case {
        const char* name;
        // Runs once, when the cart is out and has its goods promised, whereas the other function
        // runs after every tick. The changes thus hit a claim that already exists.
        std::function<void(ChainLogistics&)> after_sending;
        std::function<void(ChainLogistics&)> during;
        std::uint32_t stored;  // goods of kGoodsWare in the store at the end
        std::uint32_t lost;
        // Goods the cart does not take stay here, so a refused pick-up leaves all 64. In the case
        // with 70 the cart takes all that is there on arrival, 6 more than when it was sent, and
        // leaves 0.
        std::uint16_t left;  // at the workshop
    };
    const auto none = [](ChainLogistics&) {};
    const std::vector<Case> cases = {
        {"a full trip", none, {}, 64, 0, 0},
        {"a store filled while the cart comes back", none,
         [](ChainLogistics& c) {
             const auto walkers = c.live();
             if (!walkers.empty() && walkers[0]->returning) {
                 // The store is filled as soon as the cart has turned for home, after the pick-up.
                 // The 64 on board find no room, so the stock stays at 960 and the ledger books 64
                 // as lost.
                 c.city().stock[f::kGoodsWare] = 960;
             }
         },
         960, 64, 0},
        {"delivery switched off after sending",
         [](ChainLogistics& c) { c.production(c.sites.workshop).flags |= 0x10; },
         {},
         0,
         0,
         64},
        {"the source replaced by another ware",
         [](ChainLogistics& c) { c.type(f::kChainWorkshop).ware = f::kClothWare; },
         {},
         0,
         0,
         64},
        {"more goods made meanwhile",
         [](ChainLogistics& c) { c.production(c.sites.workshop).output = 70; },
         {},
         70,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        chain.production(chain.sites.workshop).output = 64;
        chain.logistics.update_storage();
        chain.logistics.send_cart(chain.sites.kontor);
        // If no cart set out, the cases that expect the goods to stay at the workshop would pass
        // without testing anything.
        ASSERT_EQ(chain.live().size(), 1u);
        c.after_sending(chain);
        run_audited(chain, c.during);
        EXPECT_EQ(chain.city().stock[f::kGoodsWare], c.stored);
        EXPECT_EQ(lost(chain.city(), f::kGoodsWare), c.lost);
        EXPECT_EQ(chain.production(chain.sites.workshop).output, c.left);
        EXPECT_EQ(chain.logistics.jobs(chain.sites.kontor), 0);
    }
}

// --- carriers --------------------------------------------------------------------------

TEST(CarrierArrivals, FillTheInputTheWareBelongsTo) {
    struct Case {
        const char* name;
        std::uint32_t home;  // a site's production, by member
        std::uint8_t ware;
        std::uint16_t input1;
        std::uint16_t input2;
    };
    // Serves merely to read the site numbers for the table. They fit the chain made for each case
    // because both are set up in the same way.
    ChainLogistics sites_only;
    // clang-format off
    const std::vector<Case> cases = {
        {"a workshop's first input",   sites_only.sites.workshop, f::kLeafWare,  64, 0},
        {"the tailor's first input",   sites_only.sites.tailor,   f::kLeafWare,  64, 0},
        {"the tailor's second input",  sites_only.sites.tailor,   f::kGoodsWare, 0,  64},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        // Both possible sources are stocked in every case, so it is the ware asked for that
        // decides where the carrier goes and which input it fills.
        chain.production(chain.sites.plantation).output = 64;
        chain.production(chain.sites.workshop).output = 64;
        // The wide radius brings the sources within reach of both homes, so no case fails for
        // distance.
        chain.type(f::kChainWorkshop).radius = 16;
        chain.type(f::kChainTailor).radius = 16;
        Production& home = chain.production(c.home);
        // The delivery cuts the running wait short: the 30 still to go are taken off the time, 100
        // − 30 = 70, and the countdown drops to 0.
        home.countdown = 30;
        home.time = 100;
        chain.logistics.update_storage();
        chain.logistics.send_carrier(c.home, c.ware, f::kPorter);
        ASSERT_EQ(chain.live().size(), 1u);
        run_audited(chain);
        EXPECT_EQ(home.input1, c.input1);
        EXPECT_EQ(home.input2, c.input2);
        // With no cycle running, the building tries one at its next step.
        EXPECT_EQ(home.time, 70);
        EXPECT_EQ(home.countdown, 0);
        EXPECT_EQ(chain.logistics.delivered_to_buildings, 64u);
    }
}

TEST(CarrierArrivals, AWalkerAtItsHomeTileArrivesAtItsNextTurn) {
    ChainLogistics chain;
    Walker carrier;
    carrier.kind = WalkerKind::carrier;
    carrier.figure = f::kPorter;
    carrier.city = 0;
    carrier.production = chain.sites.workshop;
    carrier.home = TilePos{15, 6};
    carrier.pos = carrier.home;
    // A path is needed because a walker without one would be finished at launch. The single step
    // leads nowhere, so the walk ends on the home tile itself.
    carrier.path = {carrier.home};  // one step onto its own tile
    carrier.load = 32;
    carrier.ware = f::kLeafWare;
    const Handle h = chain.logistics.launch(carrier);
    std::uint32_t ticks = 0;
    // The lookup is followed without a null test, which holds because the carrier turns in one
    // tick and is finished in a later one. The bound inside the loop catches a carrier that never
    // turns.
    while (!chain.logistics.walkers.find(h)->returning) {
        chain.logistics.tick();
        ++ticks;
        ASSERT_LT(ticks, 100u);
    }
    const Walker& turned = *chain.logistics.walkers.find(h);
    EXPECT_TRUE(turned.path.empty());
    // The carrier has turned on its home tile with nothing left to walk, but the load is not
    // handed over yet. That happens in the next tick, which also ends the walker, so the reference
    // above must not be used after it.
    EXPECT_EQ(chain.production(chain.sites.workshop).input1, 0);
    chain.logistics.tick();
    EXPECT_EQ(chain.logistics.walkers.find(h), nullptr);
    EXPECT_EQ(chain.production(chain.sites.workshop).input1, 32);
}

// --- farm workers ----------------------------------------------------------------------

TEST(FarmWork, WorkersHarvestTheirTilesAndBringTheLoadHome) {
    struct Case {
        const char* name;
        // A pointer to the member rather than a number, so the site is read from the chain that
        // each case creates for itself.
        std::uint32_t ChainSites::*home;
        std::uint8_t ware;
        // A field, a meadow or a catch yields 32. The farmer goes home after one, the grazer adds
        // both meadows to 64, and the fisher keeps on until it carries 64.
        std::uint16_t input;  // brought home by one walk
        std::uint64_t harvested;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"a farmer goes home after one field",       &ChainSites::plantation, f::kCropWare,  32, 32},
        {"a grazer grazes both meadows",             &ChainSites::pasture,    f::kGrassWare, 64, 64},
        {"a fisher fishes until it is full",         &ChainSites::fishery,    f::kFishWare,  64, 64},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        const std::uint32_t home = chain.sites.*c.home;
        chain.logistics.send_worker(home, c.ware,
                                    c.ware == f::kCropWare    ? WalkerKind::farmer
                                    : c.ware == f::kGrassWare ? WalkerKind::grazer
                                                              : WalkerKind::fisher);
        ASSERT_EQ(chain.live().size(), 1u);
        // Sending a worker reserves one tile, even where the walk will go on to another; by the
        // end no reservation may be left.
        EXPECT_EQ(chain.logistics.reserved_tiles.size(), 1u);
        run_audited(chain);
        EXPECT_EQ(chain.production(home).input1, c.input);
        EXPECT_EQ(chain.logistics.harvested, c.harvested);
        EXPECT_TRUE(chain.logistics.reserved_tiles.empty());
    }
}

TEST(FarmWork, TwoWorkersNeverTakeTheSameTile) {
    ChainLogistics chain;
    // With three workers allowed, it is the lack of a third free meadow that stops the last one
    // and not the pasture's own limit.
    chain.type(f::kChainPasture).figure_count = 3;
    for (int i = 0; i < 3; ++i) {
        chain.logistics.send_worker(chain.sites.pasture, f::kGrassWare, WalkerKind::grazer);
    }
    // Two meadows: the third grazer finds nothing free.
    EXPECT_EQ(chain.live().size(), 2u);
    EXPECT_EQ(chain.logistics.reserved_tiles.size(), 2u);
    f::expect_balanced_economy(chain.logistics, chain.world, "two grazers");
}

TEST(FarmWork, AFisherNeverCrossesSurfFacingItsFishery) {
    struct Case {
        std::uint8_t rotation;
        PathFinder::Cell cell;
    };
    // The fishery's home tile has rotation 0: surf turned to 1 is blocked.
    // clang-format off
    const std::vector<Case> cases = {
        {0, PathFinder::Cell::open},
        {1, PathFinder::Cell::blocked},
        {2, PathFinder::Cell::open},
        {3, PathFinder::Cell::open},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rotation));
        ChainLogistics chain;
        (void)chain.place(f::kChainSurf, 21, 13, c.rotation);
        // The lookup can come back empty, and the building is dereferenced below, so the test
        // stops here if the fishery is not found.
        const auto home = chain.logistics.building_of(chain.sites.fishery);
        ASSERT_TRUE(home);
        Walker fisher;
        fisher.kind = WalkerKind::fisher;
        fisher.city = 0;
        fisher.home = TilePos{20, 12};
        fisher.pos = fisher.home;
        fisher.ware = f::kFishWare;
        // The fisher is never launched: this call marks the cells of the path finder around the
        // home, and the test reads them directly. That shows the rule for the surf apart from the
        // route that would be chosen.
        chain.logistics.prepare_area(fisher, *home, chain.figures.types[f::kFisher], true);
        EXPECT_EQ(chain.logistics.finder.cell(TilePos{21, 13}), c.cell);
        // The fishing tile stays a goal in every rotation, so a blocked surf tile is the effect of
        // its turn and not of an area that was never prepared.
        EXPECT_EQ(chain.logistics.finder.cell(TilePos{20, 14}), PathFinder::Cell::goal);
    }
}

// --- removed buildings -----------------------------------------------------------------

TEST(RemovedBuildings, EndTheirWalkersInTheOrderOfRemoval) {
    struct Walk {
        std::uint32_t production;
        std::optional<std::uint32_t> source;
        WalkerKind kind;
        // Its x serves as the walker's number, 1 to 5, since finishing a walker that has a yard
        // leaves a report naming that yard.
        TilePos yard;  // tells the finished walkers apart
    };
    struct Case {
        const char* name;
        bool goldsheep;
        std::vector<std::uint32_t> removed;
        // A walker ends with the first removed building that it names as production or source, and
        // those of one building end in launch order. Removing 3 and then 1 ends walkers 3 and 4
        // for the tailor, then 2 and 5 for the plantation; walker 3 also names the plantation but
        // is already gone.
        std::vector<std::int32_t> finished;  // yard x of the walkers finished, in order
    };
    // Productions 0 (the Kontor) and 1 (the plantation) and 3 (the tailor).
    const std::vector<Walk> walks = {
        {0, std::nullopt, WalkerKind::cart, {1, 0}},   {1, std::nullopt, WalkerKind::farmer, {2, 0}},
        {3, 1, WalkerKind::carrier, {3, 0}},           {kNoProduction, 3, WalkerKind::carrier, {4, 0}},
        {1, std::nullopt, WalkerKind::doctor, {5, 0}},
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"one removal",                 false, {1},       {2, 3, 5}},
        {"the first removed goes first", false, {3, 1},   {3, 4, 2, 5}},
        {"the other way round",          false, {1, 3},   {2, 3, 5, 4}},
        {"listed twice",                 false, {0, 1, 0}, {1, 2, 3, 5}},
        {"nothing removed",              false, {},        {}},
        {"goldsheep spares all but responders", true, {1, 3}, {5}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        chain.world.rule_copy.bugs.goldsheep = c.goldsheep;
        for (const Walk& walk : walks) {
            Walker w;
            w.kind = walk.kind;
            w.city = 0;
            w.production = walk.production;
            w.source = walk.source;
            w.reserved = walk.source ? 32 : 0;
            if (walk.source) {
                // The promise is booked at the source to match the 32 the walker holds, or the
                // audit at the end would find a difference that the removal did not cause.
                chain.production(*walk.source).promised += 32;
            }
            w.yard = walk.yard;
            // One tile to walk is enough to get the walker into the pool; with an empty path it
            // would be finished at launch and reported too early.
            w.path = {TilePos{1, 1}};
            (void)chain.logistics.launch(w);
        }
        // The records go first, as when the buildings are demolished.
        for (const std::uint32_t p : c.removed) {
            const Production& record = chain.production(p);
            (void)chain.world.remove_production(record.island, record.x, record.y);
        }
        chain.logistics.buildings_removed(c.removed);
        std::vector<std::int32_t> finished;
        // The reports are appended as the walkers are finished, so their order is the order of
        // finishing. No tick has run, so they come from the removal alone.
        for (const auto& delivery : chain.logistics.yard_deliveries) {
            finished.push_back(delivery.yard.x);
        }
        EXPECT_EQ(finished, c.finished);
        for (const std::uint32_t p : c.removed) {
            // This holds with goldsheep too: the farmer of production 1 walks on but is no longer
            // counted as its job.
            EXPECT_EQ(chain.logistics.jobs(p), 0);
        }
        // With goldsheep the walkers live on but hold nothing of a removed source.
        f::expect_balanced_economy(chain.logistics, chain.world, c.name);
    }
}

// --- yards -------------------------------------------------------------------------------

TEST(YardCarriers, FetchFromAStoreAndReportTheDelivery) {
    struct Case {
        const char* name;
        std::uint32_t stock;
        bool sent;
        bool demolish;  // the yard is gone when the carrier comes back
        // The amount in the report, which is not always what left the store. With the yard gone,
        // the 64 are taken from the stock, 500 − 64 = 436, but 0 is reported as delivered.
        std::uint32_t delivered;
        std::uint32_t stock_after;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"a round trip",                 500, true,  false, 64, 436},
        {"the store has too little",     20,  false, false, 0,  20},
        {"the yard gone meanwhile",      500, true,  true,  0,  436},
    };
    // clang-format on
    const TilePos yard{3, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        ASSERT_TRUE(chain.place(f::kChainYard, yard.x, yard.y));
        chain.city().stock[f::kLeafWare] = c.stock;
        chain.logistics.update_storage();
        // The answer tells whether a carrier set out. With 20 in stock none does, and the stock
        // stays untouched.
        EXPECT_EQ(chain.logistics.send_yard_carrier(0, yard, f::kLeafWare, f::kCarrier), c.sent);
        if (c.demolish) {
            // The yard covers three by three tiles, and overwriting them with grass removes it
            // while the carrier is out. The carrier has to notice this when it comes back.
            for (std::int32_t y = yard.y; y < yard.y + 3; ++y) {
                for (std::int32_t x = yard.x; x < yard.x + 3; ++x) {
                    (void)chain.map().load(*chain.table.by_id(f::kGrass), x, y, 0, 0, 0, 0, true, 0);
                }
            }
        }
        run_audited(chain);
        EXPECT_EQ(chain.city().stock[f::kLeafWare], c.stock_after);
        if (!c.sent) {
            // A refused order leaves no report, so the caller has to go by the returned value and
            // must not wait for a delivery.
            EXPECT_TRUE(chain.logistics.yard_deliveries.empty());
            continue;
        }
        // A carrier that was sent gives exactly one report, even when the yard is gone, so an
        // order waiting for it can be closed.
        ASSERT_EQ(chain.logistics.yard_deliveries.size(), 1u);
        EXPECT_EQ(chain.logistics.yard_deliveries[0],
                  (Logistics::YardDelivery{0, yard, f::kLeafWare, c.delivered}));
    }
}

}  // namespace
}  // namespace tavro::sim
