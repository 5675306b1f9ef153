// Sending walkers for the productions' requests: which walker a request
// sends, where carts and carriers go and what they reserve, store
// capacities, and the ore a mine digs.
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

// --- dispatch ------------------------------------------------------------------------

TEST(LogisticsHandle, EachRequestSendsItsWalker) {
    // A row runs in three steps: prepare changes a fresh chain, event builds the request from its
    // sites, and then the walkers and the ore are checked. The rows that expect nothing are as
    // important as the others, since they show which requests handle leaves alone.
    struct Case {
        const char* name;
        std::function<void(ChainLogistics&)> prepare;
        std::function<ProductionEvent(const ChainSites&)> event;
        std::optional<WalkerKind> kind;  // nothing sent when empty
        // Compared only when kind is set; the 0 in the other rows is a filler.
        std::uint16_t figure;
        // Compared in every row, so the rows with a walker also show that no ore was dug for them.
        std::uint64_t ore;
    };
    const auto nothing = [](ChainLogistics&) {};
    // Puts 64 units at both producers. The rows that use this and still expect no walker are then
    // refused for the request itself and not because these two stood empty.
    const auto stocked = [](ChainLogistics& c) {
        c.production(c.sites.plantation).output = 64;
        c.production(c.sites.workshop).output = 64;
    };
    const std::vector<Case> cases = {
        {"a store asks for all wares", [](ChainLogistics& c) { c.production(c.sites.workshop).output = 64; },
         [](const ChainSites& s) { return ChainLogistics::wanted(s.kontor, f::kAllWares); }, WalkerKind::cart,
         f::kCart, 0},
        {"a workshop's input", stocked,
         [](const ChainSites& s) { return ChainLogistics::wanted(s.workshop, f::kLeafWare); },
         WalkerKind::carrier, f::kPorter, 0},
        {"a workshop's second input", stocked,
         [](const ChainSites& s) { return ChainLogistics::wanted(s.tailor, f::kGoodsWare); },
         WalkerKind::carrier, f::kPorter, 0},
        {"another building's second input takes the game's carrier",
         [&](ChainLogistics& c) {
             // The event asks for kGoodsWare, so the plantation's type must name it as its work
             // ware. The carrier here is kCarrier, where the workshop and the tailor above send
             // kPorter: the figure depends on the building that asks, not only on the ware being a
             // second input.
             stocked(c);
             c.type(f::kChainPlantation).work_ware = f::kGoodsWare;
             c.type(f::kChainPlantation).radius = 10;
         },
         [](const ChainSites& s) { return ChainLogistics::wanted(s.plantation, f::kGoodsWare); },
         WalkerKind::carrier, f::kCarrier, 0},
        {"a plantation's crop", nothing,
         [](const ChainSites& s) { return ChainLogistics::wanted(s.plantation, f::kCropWare); },
         WalkerKind::farmer, f::kFarmer, 0},
        {"a pasture's grass", nothing,
         [](const ChainSites& s) { return ChainLogistics::wanted(s.pasture, f::kGrassWare); },
         WalkerKind::grazer, f::kGrazer, 0},
        {"a fishery's fish", nothing,
         [](const ChainSites& s) { return ChainLogistics::wanted(s.fishery, f::kFishWare); },
         WalkerKind::fisher, f::kFisher, 0},
        {"a mine digs", nothing,
         [](const ChainSites& s) { return ChainLogistics::wanted(s.mine, f::kOreWare); }, std::nullopt, 0,
         64},
        {"a mine digs whatever it is asked", nothing,
         [](const ChainSites& s) { return ChainLogistics::wanted(s.mine, 0); }, std::nullopt, 0, 64},
        {"no ware", stocked, [](const ChainSites& s) { return ChainLogistics::wanted(s.workshop, 0); },
         std::nullopt, 0, 0},
        {"all wares for a workshop", stocked,
         [](const ChainSites& s) { return ChainLogistics::wanted(s.workshop, f::kAllWares); }, std::nullopt,
         0, 0},
        {"another kind of event", stocked,
         [](const ChainSites& s) {
             // This is the event of the row "a workshop's input", which does send a porter. Only
             // its kind is changed afterwards, so the kind alone accounts for the missing walker.
             ProductionEvent e = ChainLogistics::wanted(s.workshop, f::kLeafWare);
             e.kind = ProductionEvent::Kind::cycle_stopped;
             return e;
         },
         std::nullopt, 0, 0},
        {"a record that is not in use", stocked,
         [](const ChainSites&) { return ChainLogistics::wanted(4000, f::kLeafWare); }, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        c.prepare(chain);
        // prepare writes stocks and types directly, so the storage is brought up to date after it
        // and before the request is handled. The other tests that send walkers keep the same
        // order.
        chain.logistics.update_storage();
        chain.logistics.handle(c.event(chain.sites));
        const auto walkers = chain.live();
        if (c.kind) {
            ASSERT_EQ(walkers.size(), 1u);
            EXPECT_EQ(walkers[0]->kind, *c.kind);
            EXPECT_EQ(walkers[0]->figure, c.figure);
            // The production is read from the walker itself, so one check serves stores, workshops
            // and raw producers alike: whoever sent the walker has exactly one job counted.
            EXPECT_EQ(chain.logistics.jobs(walkers[0]->production), 1);
        } else {
            EXPECT_TRUE(walkers.empty());
        }
        // Outside the branches on purpose: a mine sends nobody but digs 64 at once, so its rows
        // are told apart from a refused request only by this count.
        EXPECT_EQ(chain.logistics.ore_mined, c.ore);
        f::expect_balanced_economy(chain.logistics, chain.world, c.name);
    }
}

// The well asks through the same event as a production would, with ware 0, and no walker may come
// of it. The placement is asserted first, because a missing building would also give an empty
// result.
TEST(LogisticsHandle, RespondersGoOnlyToADisaster) {
    ChainLogistics chain;
    const auto well = chain.place(f::kFireWell, 12, 12);
    ASSERT_TRUE(well);
    chain.logistics.handle(ChainLogistics::wanted(*well, 0));
    EXPECT_TRUE(chain.live().empty());
}

// --- carts -----------------------------------------------------------------------------

struct CartCase {
    const char* name;
    std::function<void(ChainLogistics&)> prepare;
    std::optional<TilePos> target;  // none: no cart
    // Expected in four places at once: the cart's reserved and incoming, the producer's promised,
    // and the rise of the city's incoming.
    std::uint16_t amount;
};

// The rows fix the rule for a cart's load. It is the smallest of the goods still free at the
// producer, the cart's 128 and the room left in the store, and for finished goods no cart goes for
// less than 32. Raw goods wait for a full building: 63 is refused and 64 goes.
TEST(LogisticsCarts, GoWhereTheGoodsAreAndReserveThem) {
    // A second workshop far down the road, the same kind as the first.
    const auto second = [](ChainLogistics& c) { return *c.place(f::kChainWorkshop, 26, 6); };
    const std::vector<CartCase> cases = {
        {"finished goods as soon as 32 are free",
         [](ChainLogistics& c) { c.production(c.sites.workshop).output = 40; }, ChainSites::kWorkshop, 40},
        {"fewer than 32 free",
         [](ChainLogistics& c) {
             // Free means output less what is already promised: 40 - 9 = 31, one short of 32.
             c.production(c.sites.workshop).output = 40;
             // The check for refused rows finds this one by its name to expect the 9 still in
             // place. Change the name or the number here and that check has to change with it.
             c.production(c.sites.workshop).promised = 9;
         },
         std::nullopt, 0},
        {"at most what the cart carries",
         [](ChainLogistics& c) { c.production(c.sites.workshop).output = 200; }, ChainSites::kWorkshop, 128},
        {"raw goods only from a full building",
         [](ChainLogistics& c) { c.production(c.sites.plantation).output = 63; }, std::nullopt, 0},
        {"raw goods from a full building",
         [](ChainLogistics& c) { c.production(c.sites.plantation).output = 64; }, ChainSites::kPlantation,
         64},
        {"the fuller producer even when farther",
         [&](ChainLogistics& c) {
             // The nearer workshop's 40 would be enough for a cart by itself, so the choice of the
             // 60 farther away shows that the amount comes before the distance.
             c.production(c.sites.workshop).output = 40;
             c.production(second(c)).output = 60;
         },
         TilePos{26, 6}, 60},
        {"equal scores to the nearer",
         [&](ChainLogistics& c) {
             // With 60 on both sides the amounts no longer decide, and the distance breaks the
             // tie.
             c.production(c.sites.workshop).output = 60;
             c.production(second(c)).output = 60;
         },
         ChainSites::kWorkshop, 60},
        {"only 10 free in the store",
         [](ChainLogistics& c) {
             // The producer has plenty; the store is the limit. Its capacity is 960, so 960 - 950
             // leaves room for 10, which is below 32.
             c.production(c.sites.workshop).output = 60;
             c.city().stock[f::kGoodsWare] = 950;
         },
         std::nullopt, 0},
        {"no more than the store's room",
         [](ChainLogistics& c) {
             // Room for 960 - 900 = 60 of the 100 finished. The cart reserves just those 60, and
             // the other 40 stay unpromised at the workshop.
             c.production(c.sites.workshop).output = 100;
             c.city().stock[f::kGoodsWare] = 900;
         },
         ChainSites::kWorkshop, 60},
        {"room taken by goods on their way",
         [](ChainLogistics& c) {
             // Goods on their way count as if they were already stored: 960 - 880 - 50 = 30, again
             // below 32. Without the 50 there would be room for 80 and a cart would go.
             c.production(c.sites.workshop).output = 100;
             c.city().stock[f::kGoodsWare] = 880;
             c.city().incoming[f::kGoodsWare] = 50;
         },
         std::nullopt, 0},
        {"delivery switched off",
         [](ChainLogistics& c) {
             // The same 60 send a cart in the row of equal scores, so the flag is what holds it
             // back here. It is set with |= to leave the record's other flags as they were.
             c.production(c.sites.workshop).output = 60;
             c.production(c.sites.workshop).flags |= 0x10;
         },
         std::nullopt, 0},
        {"no road to the producer",
         [](ChainLogistics& c) {
             // The goods stay ready, but two road tiles turn to grass and cut the way from the
             // store to the workshop. A cart needs a path, not just a producer with goods.
             c.production(c.sites.workshop).output = 60;
             for (const std::int32_t x : {12, 13}) {
                 (void)c.map().load(*c.table.by_id(fixture::kGrass), x, ChainSites::kRoadY, 0, 0, 0, 0, true,
                                    0);
             }
         },
         std::nullopt, 0},
        {"a store without room at all",
         [](ChainLogistics& c) {
             // Changes the type after the chain was built, so the new size counts only once
             // update_storage has run below.
             c.production(c.sites.workshop).output = 60;
             c.type(f::kChainKontor).max_store = 0;
         },
         std::nullopt, 0},
    };
    for (const CartCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        c.prepare(chain);
        chain.logistics.update_storage();
        // Read after prepare and before the send, so that the check at the end measures only what
        // the cart adds. The baseline is for kGoodsWare: a row that seeds incoming and expects a
        // cart has to seed it for that ware.
        const std::uint32_t incoming = chain.city().incoming[f::kGoodsWare];
        chain.logistics.send_cart(chain.sites.kontor);
        const auto walkers = chain.live();
        if (!c.target) {
            EXPECT_TRUE(walkers.empty());
            EXPECT_EQ(chain.logistics.carts_sent, 0u);
            // Nothing was reserved for a cart that did not go.
            EXPECT_EQ(chain.production(chain.sites.workshop).promised,
                      std::string(c.name) == "fewer than 32 free" ? 9 : 0);
            // Ends the row here, since the checks below take the first walker and the optional
            // target without looking again.
            continue;
        }
        // An assertion and not an expectation, because the next line takes the first element.
        ASSERT_EQ(walkers.size(), 1u);
        const Walker& cart = *walkers[0];
        EXPECT_EQ(cart.target, *c.target);
        EXPECT_EQ(cart.reserved, c.amount);
        // The load is booked at both ends when the cart leaves: reserved at the producer, so that
        // nobody else takes the goods, and incoming at the store, so that the room is not given
        // away twice.
        EXPECT_EQ(cart.incoming, c.amount);
        // The cart starts at the store's tile and goes to the producer; the path's last tile is
        // only compared by row with the target.
        EXPECT_EQ(cart.pos, (TilePos{3, 3}));
        EXPECT_EQ(cart.path.back().y, c.target->y);
        EXPECT_EQ(chain.production(*cart.source).promised, c.amount);
        EXPECT_EQ(chain.city().incoming[cart.ware], incoming + c.amount);
        EXPECT_EQ(chain.logistics.carts_sent, 1u);
    }
}

// Three producers hold 128 each, 384 together against a store of 960, so goods and room would
// allow a third cart. Four calls still leave two carts, which makes the number of carts the limit.
TEST(LogisticsCarts, AStoreSendsNoMoreCartsThanItsFigureCount) {
    ChainLogistics chain;
    chain.production(chain.sites.workshop).output = 128;
    chain.production(chain.sites.tailor).output = 128;
    (void)chain.place(f::kChainWorkshop, 26, 6);
    // The record is looked up by island and tile, since the index returned by the placement was
    // dropped. It is filled only now because the building did not exist before.
    chain.production(*chain.world.production_index(0, 26, 6)).output = 128;
    chain.logistics.update_storage();
    for (int i = 0; i < 4; ++i) {
        chain.logistics.send_cart(chain.sites.kontor);
    }
    EXPECT_EQ(chain.live().size(), 2u);
    EXPECT_EQ(chain.logistics.jobs(chain.sites.kontor), 2);
    f::expect_balanced_economy(chain.logistics, chain.world, "two carts");
}

// --- carriers ------------------------------------------------------------------------

TEST(LogisticsCarriers, TakeFromTheFirstSourceWithEnough) {
    // A source has enough when it holds half the carrier's load, or 64 if half would be more. For
    // 30 the bar is 15, so 20 goes and 10 does not; for 200 half would be 100, but 64 would do,
    // and 63 is just short. What is taken is the smaller of the source's goods and the load.
    struct Case {
        const char* name;
        std::uint32_t carry;
        std::uint32_t store;     // of kLeafWare in the city's store
        std::uint16_t produced;  // at the plantation
        std::optional<TilePos> target;
        // What the carrier reserves at its source; with an empty target it is not looked at.
        std::uint16_t amount;
        // Tells the two kinds of source apart: true when the goods come out of the city's stock,
        // false when they come from a producer's output.
        bool from_store;
    };
    // The plantation lies nearer to the workshop's door than the Kontor.
    // clang-format off
    const std::vector<Case> cases = {
        {"a store's 20 for a carrier of 30",       30,  20,  0,  ChainSites::kKontor,     20, true},
        {"a store's 10 is below half of 30",       30,  10,  0,  std::nullopt,            0,  false},
        {"the nearer source first",                30,  500, 40, ChainSites::kPlantation, 30, false},
        {"on past a producer with too little",     30,  20,  10, ChainSites::kKontor,     20, true},
        {"at most the carrier's load",             64,  500, 0,  ChainSites::kKontor,     64, true},
        {"at least 64 of a big carrier",           200, 63,  0,  std::nullopt,            0,  false},
        {"nobody has the ware",                    64,  0,   0,  std::nullopt,            0,  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        // The load belongs to the figure's type, so each row sets it before the carrier is sent.
        chain.figures.types[f::kPorter].max_carry = c.carry;
        // The rows need both the plantation and the Kontor as possible sources, so the workshop's
        // radius is widened before the search.
        chain.type(f::kChainWorkshop).radius = 16;
        chain.city().stock[f::kLeafWare] = c.store;
        chain.production(chain.sites.plantation).output = c.produced;
        chain.logistics.update_storage();
        chain.logistics.send_carrier(chain.sites.workshop, f::kLeafWare, f::kPorter);
        const auto walkers = chain.live();
        // Stands before the branch so that the books are also audited in rows where no carrier
        // left.
        f::expect_balanced_economy(chain.logistics, chain.world, c.name);
        if (!c.target) {
            EXPECT_TRUE(walkers.empty());
            continue;
        }
        ASSERT_EQ(walkers.size(), 1u);
        const Walker& carrier = *walkers[0];
        EXPECT_EQ(carrier.target, *c.target);
        EXPECT_EQ(carrier.reserved, c.amount);
        EXPECT_EQ(carrier.from_store, c.from_store);
        EXPECT_EQ(carrier.pos, (TilePos{15, 6}));  // the door
        EXPECT_EQ(chain.logistics.carriers_sent, 1u);
    }
}

// The store's 500 would fill several carriers of 64, so the second call is refused because one is
// already out. The reserved amount shows that the refused call booked nothing: 64 and not 128.
TEST(LogisticsCarriers, OneCarrierAtATime) {
    ChainLogistics chain;
    chain.type(f::kChainWorkshop).radius = 16;
    chain.city().stock[f::kLeafWare] = 500;
    chain.logistics.update_storage();
    chain.logistics.send_carrier(chain.sites.workshop, f::kLeafWare, f::kPorter);
    chain.logistics.send_carrier(chain.sites.workshop, f::kLeafWare, f::kPorter);
    EXPECT_EQ(chain.live().size(), 1u);
    EXPECT_EQ(chain.city().reserved[f::kLeafWare], 64u);
}

// --- capacities ------------------------------------------------------------------------

TEST(StoreCapacities, FollowTheLargestStoreAndTheCount) {
    // The capacities follow one sum: the largest store's size plus 320 for each counted store
    // after the first. Three Kontors give 960 + 2 * 320 = 1600. A market adds to the count but has
    // no size, so beside a Kontor it gives 1280 and alone 0. With no counted store the 320 is
    // taken off instead: 400 - 320 = 80.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> stores;
        std::uint32_t capacity;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"three counted Kontors of 960",      {f::kChainKontor, f::kChainKontor, f::kChainKontor}, 1600},
        {"one uncounted store of 400",        {f::kChainDepot},                                   80},
        {"a market only",                     {f::kChainMarket},                                  0},
        {"a Kontor and a market",             {f::kChainKontor, f::kChainMarket},                 1280},
        {"a Kontor and an uncounted store",   {f::kChainKontor, f::kChainDepot},                  960},
        {"headquarters",                      {f::kChainHeadquarters},                            960},
        {"no store",                          {},                                                 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f::ChainWorld chain;
        // A value that no row expects, so a capacity that was never written shows up, even in the
        // rows that expect 0.
        chain.city().capacity = 12345;
        for (std::size_t i = 0; i < c.stores.size(); ++i) {
            // Five tiles apart along one row, at x 2, 7 and 12, so that the stores do not overlap.
            ASSERT_TRUE(chain.place(c.stores[i], static_cast<std::int32_t>(2 + 5 * i), 2));
        }
        // Building the Logistics is enough to set the capacity; update_storage is not called here.
        Logistics logistics(chain.world, chain.table, chain.figures, &chain.rules);
        EXPECT_EQ(chain.city().capacity, c.capacity);
        const auto capacities = city_capacities(chain.world, chain.table);
        // A city is listed as soon as it has a store, even a market with capacity 0. Without one
        // the map stays empty, although the city's own capacity is still set to 0 above.
        EXPECT_EQ(capacities.size(), c.stores.empty() ? 0u : 1u);
    }
}

// The second Kontor adds 320, and 0xFFFFFFF0 + 320 is 0x100000130. Kept in 32 bits this would wrap
// to 304 and leave the city almost without room; the result has to stop at the largest value
// instead.
TEST(StoreCapacities, SumInSixtyFourBitsAndStopAtTheTopOfThirtyTwo) {
    f::ChainWorld chain;
    chain.type(f::kChainKontor).max_store = 0xFFFFFFF0u;
    ASSERT_TRUE(chain.place(f::kChainKontor, 2, 2));
    ASSERT_TRUE(chain.place(f::kChainKontor, 8, 2));
    const auto capacities = city_capacities(chain.world, chain.table);
    ASSERT_EQ(capacities.size(), 1u);
    EXPECT_EQ(capacities.begin()->second, 0xFFFFFFFFu);
}

// --- mines -----------------------------------------------------------------------------

TEST(Mines, DigTheirVeinUnderTheRules) {
    // A vein that shrinks loses 64 a dig, and one that cannot fill another dig is removed. From
    // 200 it goes to 136 and 72; the third dig leaves 8, too little to keep, so the vein is gone
    // with 192 mined. Where a vein is endless the mine still gets its 64 while the value stands
    // still.
    struct Case {
        const char* name;
        std::uint16_t vein;
        std::uint8_t size;  // 1: a small mountain
        std::uint8_t ware;
        std::uint8_t owner;  // 0 a person, 1 a computer
        bool classic_ai;
        std::uint8_t ore_veins;
        std::vector<std::uint16_t> left;  // after each of three digs; 0: removed
        // The total over the three digs: 64 when the vein is gone after the first, otherwise 3 *
        // 64 = 192.
        std::uint64_t mined;
    };
    // The mine digs 64 a cycle.
    // clang-format off
    const std::vector<Case> cases = {
        {"a small vein of exactly one dig",         64,   0, f::kOreWare,  0, false, 0, {0, 0, 0},            64},
        {"a small vein shrinks",                    200,  0, f::kOreWare,  0, false, 0, {136, 72, 0},        192},
        {"endless veins by the rules",              64,   0, f::kOreWare,  0, false, 2, {64, 64, 64},        192},
        {"a computer's small vein under classic",   64,   0, f::kOreWare,  1, true,  0, {0, 0, 0},            64},
        {"a big vein shrinks for a person",         4000, 0, f::kOreWare,  0, false, 0, {3936, 3872, 3808},  192},
        {"a small mountain counts as big",          1000, 1, f::kOreWare,  1, true,  0, {1000, 1000, 1000},  192},
        {"a computer's big vein low under classic", 1279, 1, f::kOreWare,  1, true,  0, {1279, 1279, 1279},  192},
        {"not under the new rules",                 1279, 1, f::kOreWare,  1, false, 0, {1215, 1151, 1087},  192},
        {"a gold vein of 3840 never shrinks",       3840, 0, f::kGoldWare, 0, false, 0, {3840, 3840, 3840},  192},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        // Makes the owner column work: city owner 1 now stands for a computer, while player 0
        // stays a person.
        chain.world.players[1].kind = PlayerKind::computer;
        chain.city().owner = c.owner;
        chain.rules.bugs.classic_ai = c.classic_ai;
        chain.rules.ore_veins = c.ore_veins;
        const std::uint32_t mine = chain.sites.mine;
        // The mine's type and the deposit get the same ware, so that the mine finds its vein in
        // the gold row too.
        chain.type(f::kChainMine).ware = c.ware;
        // This reference is good only until the first dig, because a used up vein is taken out of
        // the vector. The loop below therefore reads the list anew each time and checks for empty
        // first.
        auto& deposit = chain.world.islands[0].deposits[0];
        deposit.kind = c.ware;
        deposit.value = c.vein;
        deposit.flag = c.size;
        for (std::size_t dig = 0; dig < c.left.size(); ++dig) {
            chain.logistics.mine_ore(mine);
            const auto& deposits = chain.world.islands[0].deposits;
            EXPECT_EQ(deposits.empty() ? 0 : deposits[0].value, c.left[dig]) << "dig " << dig;
        }
        EXPECT_EQ(chain.logistics.ore_mined, c.mined);
        // No production cycle runs in between, so all the ore dug is still lying in the mine's
        // input.
        EXPECT_EQ(chain.production(mine).input1, c.mined);
    }
}

// The waits from 0 to 5 carry the mine past its idle limit without naming it. Each value is tried
// twice, so a report that is repeated on the next call would show as a second entry.
TEST(Mines, AMineWithoutAVeinReportsOnceAfterItsIdleLimit) {
    ChainLogistics chain;
    chain.world.islands[0].deposits.clear();
    for (std::uint8_t wait = 0; wait < 6; ++wait) {
        chain.production(chain.sites.mine).wait = wait;
        chain.logistics.mine_ore(chain.sites.mine);
        chain.logistics.mine_ore(chain.sites.mine);
    }
    // Compares the whole list, so a second report of the same mine fails as well as a missing one.
    EXPECT_EQ(chain.logistics.exhausted_mines, std::vector<std::uint32_t>{chain.sites.mine});
    EXPECT_NE(chain.production(chain.sites.mine).flags & 0x20, 0);
    EXPECT_EQ(chain.logistics.ore_mined, 0u);
}

}  // namespace
}  // namespace tavro::sim
