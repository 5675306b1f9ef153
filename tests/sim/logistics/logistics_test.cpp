// The walkers' pool, their movement through a tick, and what launching and
// finishing a walker give and take back.
#include "sim/logistics/logistics.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sim/economy_audit.h"
#include "tests/sim/logistics_fixture.h"

namespace tavro::sim {
namespace {

using fixture::audit_economy;
using fixture::ChainWorld;
using fixture::make_city;

// The logistics are built from members of the base, which is constructed before them and destroyed
// after them, so what they refer to outlives them.
struct Chain : ChainWorld {
    Logistics logistics{world, table, figures, &rules};
};

// Home is set to the start tile and the city to 0. The figure is left alone, so a test that
// depends on the walking speed sets it afterwards.
Walker walker_at(TilePos pos, std::vector<TilePos> path, WalkerKind kind = WalkerKind::carrier) {
    Walker w;
    w.kind = kind;
    w.pos = pos;
    w.home = pos;
    w.city = 0;
    w.path = std::move(path);
    return w;
}

// A straight row of tiles from (x0, y) on, `count` long.
std::vector<TilePos> row(std::int32_t x0, std::int32_t y, std::int32_t count) {
    // Counting starts at 1, because a path lists the tiles to step onto and not the one the walker
    // stands on: row(0, 0, 2) gives (1, 0) and (2, 0).
    std::vector<TilePos> tiles;
    for (std::int32_t i = 1; i <= count; ++i) {
        tiles.push_back(TilePos{x0 + i, y});
    }
    return tiles;
}

// --- the pool -----------------------------------------------------------------------

TEST(WalkerPool, ReusesTheLowestFreeSlotWithTheNextGeneration) {
    // The handle expected for the fifth walker shows both pool rules at once. A removal raises the
    // slot's generation by one, and the lowest empty index is filled before a new slot is opened.
    // With 3, 0 and 1 removed, the walker goes to slot 0 with generation 1; with nothing removed
    // it opens slot 4 with generation 0.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> removed;  // indexes removed after adding four
        std::uint32_t index;                 // where the fifth walker goes
        std::uint32_t generation;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"none free",        {},        4, 0},
        {"one free",         {2},       2, 1},
        {"lowest of three",  {3, 0, 1}, 0, 1},
        {"removed twice",    {1, 1},    1, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool;
        std::vector<Handle> handles;
        for (int i = 0; i < 4; ++i) {
            handles.push_back(pool.add(Walker{}));
            EXPECT_EQ(handles.back(), (Handle{static_cast<std::uint32_t>(i), 0}));
        }
        // The handles are those from before any removal, so in the case that lists index 1 twice
        // the second call carries a stale handle. It must change nothing: a second raise would
        // give generation 2, and a second entry in the free list would hand the slot out twice.
        for (const std::uint32_t index : c.removed) {
            pool.remove(handles[index]);
        }
        // Read after the removals rather than worked out from their number, since a repeated index
        // removes one walker and not two: there 3 are left, and 4 after the add.
        const std::uint64_t live = pool.live;
        const Handle added = pool.add(Walker{});
        EXPECT_EQ(added, (Handle{c.index, c.generation}));
        EXPECT_EQ(pool.live, live + 1);
        for (const std::uint32_t index : c.removed) {
            // The handle from before the removal names nothing any more.
            EXPECT_EQ(pool.find(handles[index]), nullptr);
        }
        // The free list runs from the highest index down, so the lowest one sits at the back,
        // ready to be taken. Removing 3, 0 and 1 gives {3, 1, 0}, and the add leaves {3, 1}. Read
        // backwards, the list must therefore be ascending.
        EXPECT_TRUE(std::is_sorted(pool.free.rbegin(), pool.free.rend()));
    }
}

TEST(WalkerPool, StaleHandlesFindNothingAndRemoveNothing) {
    Pool pool;
    const Handle first = pool.add(Walker{});
    Walker second_walker;
    // The ware marks this walker, so that the test can tell at the end that the stale removals
    // left its contents alone.
    second_walker.ware = 7;
    const Handle second = pool.add(second_walker);
    pool.remove(first);
    // Takes slot 0 again, now with generation 1. From here on the first handle has the index of a
    // live walker but the wrong generation, which is the case a check of the index alone would
    // miss.
    const Handle reused = pool.add(Walker{});
    // clang-format off
    const std::vector<std::pair<const char*, Handle>> stale = {
        {"old generation",      first},
        {"beyond the slots",    Handle{9, 0}},
        {"none",                kNoWalker},
        {"later generation",    Handle{0, 5}},
    };
    // clang-format on
    for (const auto& [name, handle] : stale) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pool.find(handle), nullptr);
        pool.remove(handle);
        // The two live walkers are the second and the reused one. A removal that ignored the
        // generation would lower this count and free a slot still in use.
        EXPECT_EQ(pool.live, 2u);
    }
    ASSERT_NE(pool.find(reused), nullptr);
    ASSERT_NE(pool.find(second), nullptr);
    EXPECT_EQ(pool.find(second)->ware, 7);
    EXPECT_EQ(Handle::unpacked(reused.packed()), reused);
    // The generation fills the upper 32 bits and the index the lower 32, so slot 0 with generation
    // 1 packs to 1 × 2^32 + 0.
    EXPECT_EQ(reused.packed(), std::uint64_t{1} << 32);
}

TEST(WalkerPool, RestoreKeepsGenerationsAndFillsTheLowestEmptySlotFirst) {
    // The pool starts with a walker of its own, so the live count of 2 after the restore also
    // proves that the old contents are replaced and not added to.
    Pool pool;
    (void)pool.add(Walker{});
    Pool::Saved saved;
    // Each saved entry pairs a slot's walker, or nothing for an empty slot, with its generation.
    // The position in the list is the slot's index, so empty slots have to be saved too or later
    // handles would shift.
    saved.emplace_back(std::nullopt, 3);
    saved.emplace_back(Walker{}, 2);
    saved.emplace_back(std::nullopt, 7);
    saved.emplace_back(Walker{}, 0);
    pool.restore(saved);
    EXPECT_EQ(pool.live, 2u);
    EXPECT_EQ(pool.free, (std::vector<std::uint32_t>{2, 0}));
    EXPECT_NE(pool.find(Handle{1, 2}), nullptr);
    // The generation matches the one saved for slot 0, yet the slot is empty, so a matching
    // generation alone must not make a handle valid.
    EXPECT_EQ(pool.find(Handle{0, 3}), nullptr);
    // An empty slot's saved generation is the one its next walker receives, with no further raise:
    // slot 0 gives 3 and slot 2 gives 7. With both filled, a new slot 4 opens at generation 0.
    EXPECT_EQ(pool.add(Walker{}), (Handle{0, 3}));
    EXPECT_EQ(pool.add(Walker{}), (Handle{2, 7}));
    EXPECT_EQ(pool.add(Walker{}), (Handle{4, 0}));
}

// --- movement ---------------------------------------------------------------------

TEST(WalkerMovement, StepSpeedIsFormedInSixtyFourBitsAndCapped) {
    struct Case {
        std::uint32_t speed;
        std::uint8_t ground;
        // The fraction is dropped: speed 8192 on ground 32 gives 134,217.7 and is expected as
        // 134,217. In 32 bits that product, exactly 2^32, would wrap to 0 and come out as the
        // least speed, 1.
        std::uint32_t expected;
    };
    // speed × 2^19 / (ground × 1000), at least 1, at most 2^32 − 1; from
    // speed 8192 on the product no longer fits 32 bits.
    // clang-format off
    const std::vector<Case> cases = {
        {400,        32, 6553},        // 209,715,200 / 32,000
        {400,        16, 13107},
        {400,        0,  209715},      // ground 0 counts as 1
        {400,        1,  209715},
        {8191,       32, 134201},
        {8192,       32, 134217},
        {0,          32, 1},
        {0xFFFFFFFF, 32, 0xFFFFFFFF},
        {0xFFFFFFFF, 1,  0xFFFFFFFF},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + " on " + std::to_string(c.ground));
        EXPECT_EQ(step_speed(fixture::walker_figure(c.speed, 0, 0), c.ground), c.expected);
    }
}

TEST(WalkerMovement, StepsTakeTheirLengthOverTheSpeed) {
    struct Case {
        const char* name;
        WalkerKind kind;
        std::uint16_t figure;
        TilePos next;
        // A tick lasts 50 ms, and a wait uses it up before any movement. After a wait of 30 ms, 20
        // of the 50 remain, so the walker covers 65,536 × 20 / 50 = 26,214 units. A wait of 50
        // leaves nothing, so no step is even begun and its length stays 0.
        std::uint32_t wait_ms;
        // A straight step measures 65,536 units and a diagonal one 92,682, which is 65,536 times
        // the square root of 2. At 65,536 a tick the straight step is done in one tick, while the
        // diagonal one is still under way.
        std::uint32_t length;    // of the step begun
        std::uint32_t progress;  // after one tick
        std::uint32_t step;      // path index after one tick
    };
    // Figure 60 walks one straight tile per whole tick (speed 4000 on ground 32).
    // clang-format off
    const std::vector<Case> cases = {
        {"straight",              WalkerKind::hunter, 60, {1, 0}, 0,  65536, 0,     1},
        {"diagonal",              WalkerKind::hunter, 60, {1, 1}, 0,  92682, 65536, 0},
        {"wait 30 leaves 26,214", WalkerKind::hunter, 60, {1, 0}, 30, 65536, 26214, 0},
        {"wait 50 does not move", WalkerKind::hunter, 60, {1, 0}, 50, 0,     0,     0},
        {"wait 60 still waits",   WalkerKind::hunter, 60, {1, 0}, 60, 0,     0,     0},
        {"no figure: speed 1",    WalkerKind::hunter, 99, {1, 0}, 0,  65536, 1,     0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        chain.figures.types[60] = fixture::walker_figure(4000, 0, 0);
        // A figure marked as not present has no speed to read, so the walker must fall back to 1
        // unit a tick instead of standing still for good.
        chain.figures.types[99].present = false;
        // The second tile keeps the path going after a straight step is completed, so the walker
        // is still in the pool when it is looked up.
        Walker w = walker_at({0, 0}, {c.next, {c.next.x + 1, c.next.y}}, c.kind);
        w.figure = c.figure;
        w.wait_ms = c.wait_ms;
        const Handle h = chain.logistics.launch(w);
        chain.logistics.tick();
        const Walker* moved = chain.logistics.walkers.find(h);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->step, c.step);
        EXPECT_EQ(moved->progress, c.progress);
        // The length in the table is that of the first step, so it is compared just where the
        // walker is still on that step.
        if (c.step == 0) {
            EXPECT_EQ(moved->step_length, c.length);
        }
        // The wait is unsigned, so the subtraction is made only above 50; a wait of 60 leaves 10
        // for the next tick.
        EXPECT_EQ(moved->wait_ms, c.wait_ms > 50 ? c.wait_ms - 50 : 0);
    }
}

TEST(WalkerMovement, AFastWalkerMovesAtMostSixtyFourTilesATick) {
    struct Case {
        std::uint32_t speed;
        std::uint32_t tiles;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {0xFFFFFFFF, 64},  // 2 units of the budget a step: the step cap holds it
        {8192,       2},   // 134,217 a tick: two whole steps and a part
        {400,        0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Chain chain;
        chain.figures.types[60] = fixture::walker_figure(c.speed, 0, 0);
        // The path is longer than 64 tiles, so what stops the fastest walker is the cap and not
        // the end of its way.
        Walker w = walker_at({0, 0}, row(0, 0, 100), WalkerKind::hunter);
        w.figure = 60;
        const Handle h = chain.logistics.launch(w);
        chain.logistics.tick();
        const Walker* moved = chain.logistics.walkers.find(h);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->step, c.tiles);
        // The row starts beside x 0, so the tile's x equals the number of steps done. At speed
        // 8192 the tick's 134,217 units pay for two steps of 65,536 and leave 3,145 for the third.
        EXPECT_EQ(moved->pos, (TilePos{static_cast<std::int32_t>(c.tiles), 0}));
    }
}

TEST(WalkerMovement, GroundSpeedsApplyToCarriersButNotToFarmWorkers) {
    // A fast road (16) halves a carrier's time on it; a farmer keeps 32.
    for (const WalkerKind kind : {WalkerKind::carrier, WalkerKind::farmer}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Chain chain;
        // The road covers x 2 to 6 and the walk ends at x 5, so the walker is on the road from its
        // first tile to its last.
        chain.road(2, 2, 6, 2);
        Walker w = walker_at({2, 2}, row(2, 2, 3), kind);
        w.figure = fixture::kCarrier;
        w.phase = 1;
        const Handle h = chain.logistics.launch(w);
        chain.logistics.tick();
        const Walker* moved = chain.logistics.walkers.find(h);
        ASSERT_NE(moved, nullptr);
        const std::uint8_t ground = kind == WalkerKind::carrier ? 16 : 32;
        EXPECT_EQ(moved->ground, ground);
        EXPECT_EQ(moved->speed, step_speed(chain.figures.types[fixture::kCarrier], ground));
        // Without a wait the whole tick goes into the first step, so the progress equals the speed
        // formed for this ground.
        EXPECT_EQ(moved->progress, moved->speed);
    }
}

TEST(WalkerMovement, DrawingPositionFollowsTheStep) {
    Walker w = walker_at({3, 4}, {{4, 5}});
    // With no step begun the step length is 0, and the position is the middle of the walker's own
    // tile; the progress must not be divided by that length.
    EXPECT_EQ(walker_position(w), (std::pair<double, double>{3.5, 4.5}));
    w.step_length = 92682;
    // Half of the way from the middle of (3, 4), at 3.5 and 4.5, to the middle of (4, 5), at 4.5
    // and 5.5, gives 4.0 and 5.0.
    w.progress = 92682 / 2;
    const auto [x, y] = walker_position(w);
    EXPECT_NEAR(x, 4.0, 1e-4);
    EXPECT_NEAR(y, 5.0, 1e-4);
}

// --- launching and finishing ---------------------------------------------------------

TEST(WalkerLaunch, AWalkerWithNothingToDoIsNeverPooledAndGivesBackAtOnce) {
    Chain chain;
    const auto kontor = chain.place(fixture::kChainKontor, 2, 2);
    const auto plantation = chain.place(fixture::kChainPlantation, 10, 2);
    ASSERT_TRUE(kontor && plantation);
    // The claims are booked by hand before the launch, at the plantation and at the city, to match
    // what the cart says it holds. Giving back 40 of 40 must bring both books to 0.
    chain.production(*plantation).promised = 40;
    chain.city().ensure_ware(fixture::kLeafWare);
    chain.city().incoming[fixture::kLeafWare] = 40;
    // An empty path is what leaves the cart with nothing to do. A launch that merely refused it
    // would leave both claims standing with no walker to release them.
    Walker cart = walker_at({3, 3}, {}, WalkerKind::cart);
    cart.production = *kontor;
    cart.source = *plantation;
    cart.ware = fixture::kLeafWare;
    cart.reserved = 40;
    cart.incoming = 40;
    EXPECT_EQ(chain.logistics.launch(cart), kNoWalker);
    EXPECT_EQ(chain.logistics.walkers.live, 0u);
    EXPECT_EQ(chain.production(*plantation).promised, 0);
    EXPECT_EQ(chain.city().incoming[fixture::kLeafWare], 0u);
    // The cart names the Kontor as its production, so a job counted for it at launch would stay
    // counted, since no walker remains that could finish it.
    EXPECT_EQ(chain.logistics.jobs(*kontor), 0);
}

TEST(WalkerLaunch, JobCountsStopAt255) {
    Chain chain;
    // Starting at 254 saves that many launches. The first launch reaches 255 and the next two must
    // leave it there; a count kept in one byte that wrapped would end at 1.
    chain.logistics.jobs(3) = 254;
    for (int i = 0; i < 3; ++i) {
        Walker w = walker_at({0, 0}, row(0, 0, 2));
        w.production = 3;
        (void)chain.logistics.launch(w);
    }
    EXPECT_EQ(chain.logistics.jobs(3), 255);
}

TEST(WalkerFinish, GivesBackEachThingItHolds) {
    struct Case {
        const char* name;
        bool pooled;
        // Runs before the launch and sets both sides of a claim, the walker's own field and the
        // book it stands in. The check runs after the walker is finished and looks at the book
        // alone.
        std::function<void(Walker&, Chain&)> hold;
        std::function<void(const Chain&)> check;
    };
    const auto city_reserved = [](const Chain& c) { return c.world.cities[0].reserved[fixture::kLeafWare]; };
    const std::vector<Case> cases = {
        {"a yard delivery becomes a cancellation", true,
         [](Walker& w, Chain&) {
             w.yard = TilePos{5, 6};
             w.ware = 9;
             // The load does not count as delivered: the report expected below carries the amount
             // 0, so the yard learns that its order has ended without goods.
             w.load = 30;
         },
         [](const Chain& c) {
             EXPECT_EQ(c.logistics.yard_deliveries,
                       (std::vector<Logistics::YardDelivery>{{0, TilePos{5, 6}, 9, 0}}));
         }},
        {"a work tile", true,
         [](Walker& w, Chain& c) {
             w.work_tile = TilePos{7, 8};
             c.logistics.reserved_tiles.insert(tile_key(0, {7, 8}));
         },
         [](const Chain& c) {
             EXPECT_FALSE(c.logistics.field_reserved(0, {7, 8}));
         }},
        {"goods promised by a production", true,
         [](Walker& w, Chain& c) {
             w.source = 0;
             w.reserved = 32;
             // The walker holds 32 of the 50 promised, so 18 belong to others and must remain.
             c.world.productions[0].promised = 50;
         },
         [](const Chain& c) { EXPECT_EQ(c.world.productions[0].promised, 18); }},
        {"a promise larger than the books", true,
         [](Walker& w, Chain& c) {
             w.source = 0;
             w.reserved = 64;
             // Giving back 64 of 10 has to stop at 0; a plain subtraction in an unsigned book
             // would wrap to a huge promise.
             c.world.productions[0].promised = 10;
         },
         [](const Chain& c) { EXPECT_EQ(c.world.productions[0].promised, 0); }},
        {"goods reserved in the store", true,
         [](Walker& w, Chain& c) {
             // This flag decides which book the reservation stands in: the city's reserved goods
             // of the ware, and not a production's promise. Of 40 reserved, 32 go back and 8 stay.
             w.from_store = true;
             w.ware = fixture::kLeafWare;
             w.reserved = 32;
             c.city().ensure_ware(fixture::kLeafWare);
             c.city().reserved[fixture::kLeafWare] = 40;
         },
         [&](const Chain& c) { EXPECT_EQ(city_reserved(c), 8u); }},
        {"goods announced to the store", true,
         [](Walker& w, Chain& c) {
             w.ware = fixture::kLeafWare;
             w.incoming = 32;
             c.city().ensure_ware(fixture::kLeafWare);
             // One more than the walker announced, so the expected 1 shows that its own 32 are
             // taken off and the book is not simply cleared.
             c.city().incoming[fixture::kLeafWare] = 33;
         },
         [](const Chain& c) { EXPECT_EQ(c.world.cities[0].incoming[fixture::kLeafWare], 1u); }},
        {"a job", true, [](Walker& w, Chain&) { w.production = 0; },
         [](const Chain& c) { EXPECT_EQ(c.logistics.job_counts[0], 0); }},
        {"a job but never pooled", false,
         [](Walker& w, Chain& c) {
             w.production = 0;
             // The launch is what counts a job, so a walker finished without ever being pooled
             // must not take one off; this 1 belongs to another walker.
             c.logistics.jobs(0) = 1;
         },
         [](const Chain& c) { EXPECT_EQ(c.logistics.job_counts[0], 1); }},
        {"a partner that named it", true,
         [](Walker& w, Chain& c) {
             // The partner is launched here, before the walker under test, and so takes slot 0 of
             // the fresh pool. The two handles can then be written out in the checks.
             Walker partner = walker_at({0, 0}, row(0, 0, 1), WalkerKind::robber);
             const Handle other = c.logistics.launch(partner);
             w.partner = other;
             // The walker itself goes into slot 1.
             c.logistics.walkers.find(other)->partner = Handle{1, 0};
         },
         [](const Chain& c) {
             EXPECT_TRUE(c.logistics.walkers.find(Handle{0, 0})->partner.none());
         }},
        {"a partner that named another", true,
         [](Walker& w, Chain& c) {
             Walker partner = walker_at({0, 0}, row(0, 0, 1), WalkerKind::robber);
             const Handle other = c.logistics.launch(partner);
             w.partner = other;
             // The link names some other walker, so finishing this one must leave it alone.
             // Clearing it without a comparison would cut a pair that does not involve this
             // walker.
             c.logistics.walkers.find(other)->partner = Handle{7, 0};
         },
         [](const Chain& c) {
             EXPECT_EQ(c.logistics.walkers.find(Handle{0, 0})->partner, (Handle{7, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        // The workshop provides production 0, which the cases use as source and employer.
        ASSERT_TRUE(chain.place(fixture::kChainWorkshop, 10, 10));
        Walker w = walker_at({0, 0}, row(0, 0, 2));
        c.hold(w, chain);
        if (c.pooled) {
            const Handle h = chain.logistics.launch(w);
            Walker& pooled = *chain.logistics.walkers.find(h);
            // The reference points into the pool's slot, which this call empties, so nothing may
            // be read through it afterwards.
            chain.logistics.finish(h, pooled);
            EXPECT_EQ(chain.logistics.walkers.find(h), nullptr);
        } else {
            chain.logistics.finish(kNoWalker, w);
            // The walker's own claims are cleared along with the books, so they no longer stand
            // for goods already given back.
            EXPECT_EQ(w.reserved, 0);
            EXPECT_EQ(w.incoming, 0);
        }
        c.check(chain);
    }
}

// A city that is dissolved takes its store's books with it: its walkers'
// reservations and announcements there are forgotten, a production's
// promise is kept, and the books balance without the city.
TEST(WalkerBooks, ADissolvedCityLeavesNoReservationBehind) {
    Chain chain;
    const std::optional<std::uint32_t> workshop = chain.place(fixture::kChainWorkshop, 10, 10);
    ASSERT_TRUE(workshop);
    chain.city().ensure_ware(fixture::kLeafWare);
    Walker fetcher = walker_at({0, 0}, row(0, 0, 2));
    // The fetcher has one claim, on the store of the city. The bringer below has two, 16 announced
    // to the store and 8 promised by the workshop, so the test can see one dropped and the other
    // kept.
    fetcher.from_store = true;
    fetcher.ware = fixture::kLeafWare;
    fetcher.reserved = 32;
    chain.city().reserved[fixture::kLeafWare] = 32;
    Walker bringer = walker_at({0, 0}, row(0, 0, 2));
    bringer.ware = fixture::kLeafWare;
    bringer.incoming = 16;
    bringer.source = *workshop;
    bringer.reserved = 8;
    chain.production(*workshop).promised = 8;
    const Handle f = chain.logistics.launch(fetcher);
    const Handle b = chain.logistics.launch(bringer);
    chain.city().incoming[fixture::kLeafWare] = 16;
    ASSERT_TRUE(audit_economy(chain.logistics, chain.world).empty());

    chain.world.remove_city(0, 0);
    // Between the two calls the walkers still claim goods of a city that is gone, and the audit
    // has to notice. Removing a city must therefore be followed by city_dissolved before the books
    // are judged.
    EXPECT_FALSE(audit_economy(chain.logistics, chain.world).empty());
    chain.logistics.city_dissolved(0, 0);
    EXPECT_EQ(audit_economy(chain.logistics, chain.world), std::vector<std::string>{});
    EXPECT_EQ(chain.logistics.walkers.find(f)->reserved, 0);
    EXPECT_EQ(chain.logistics.walkers.find(b)->incoming, 0);
    EXPECT_EQ(chain.logistics.walkers.find(b)->reserved, 8);

    // A city founded later under the same number starts with clean books.
    chain.world.add_city(make_city(0, 0, 0));
    // The fetcher's claim was already forgotten, so its finish must not take 32 from the new
    // city's empty book. The bringer's finish still returns its 8 to the workshop.
    chain.logistics.finish(f, *chain.logistics.walkers.find(f));
    chain.logistics.finish(b, *chain.logistics.walkers.find(b));
    EXPECT_EQ(chain.production(*workshop).promised, 0);
    EXPECT_EQ(audit_economy(chain.logistics, chain.world), std::vector<std::string>{});
}

TEST(WalkerBooks, TheAuditNamesTheCityWareWhoseBooksDisagree) {
    const std::string ware = std::to_string(fixture::kLeafWare);
    struct Case {
        const char* name;
        std::function<void(Chain&)> spoil;
        // An I2 line compares the store's reservations with the sum held by walkers, and an I3
        // line does so for announced goods. For a missing city the books count as 0.
        std::vector<std::string> failures;
    };
    const std::vector<Case> cases = {
        {"a store reservation booked short",
         [](Chain& c) { c.city().reserved[fixture::kLeafWare] = 30; },
         {"I2 city 0/0 ware " + ware + ": books 30, walkers 32"}},
        {"goods coming in booked short",
         [](Chain& c) { c.city().incoming[fixture::kLeafWare] = 10; },
         {"I3 city 0/0 ware " + ware + ": books 10, walkers 16"}},
        {"the city gone",
         [](Chain& c) { c.world.remove_city(0, 0); },
         {"I2 missing city 0/0 ware " + ware + ": books 0, walkers 32",
          "I3 missing city 0/0 ware " + ware + ": books 0, walkers 16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        chain.city().ensure_ware(fixture::kLeafWare);
        Walker fetcher = walker_at({0, 0}, row(0, 0, 2));
        fetcher.from_store = true;
        fetcher.ware = fixture::kLeafWare;
        fetcher.reserved = 32;
        Walker bringer = walker_at({0, 0}, row(0, 0, 2));
        bringer.ware = fixture::kLeafWare;
        bringer.incoming = 16;
        chain.city().reserved[fixture::kLeafWare] = 32;
        chain.city().incoming[fixture::kLeafWare] = 16;
        chain.logistics.launch(fetcher);
        chain.logistics.launch(bringer);
        // The books have to balance before they are spoiled, or the lines found afterwards could
        // stem from the setup.
        ASSERT_EQ(audit_economy(chain.logistics, chain.world), std::vector<std::string>{});
        c.spoil(chain);
        EXPECT_EQ(audit_economy(chain.logistics, chain.world), c.failures);
    }
}

}  // namespace
}  // namespace tavro::sim
