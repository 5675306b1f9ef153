// The mine needs and land claims, the shipyard and colony savings, the
// checks that tie a city to the home city, and the unloading of ships.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/world/world.h"
#include "tests/sim/ai/town/mines_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::mines;
using fixture::make_city;

// The tests call single decisions of the AI engine on a small town whose land, deposits, gold and
// slots they set by hand. A test builds a town, bends its state, calls one engine method and reads
// the answer together with the traces it leaves: pushed tasks, the running search, reserved gold
// and the fails of a slot. The change has to come before the call, since the engine judges the
// state it finds. Table tests build a new town for each case, so no reservation or task carries
// over. Several tables run under both rule sets and expect the classic AI to decline.
Rules mines_classic() {
    Rules rules;
    rules.bugs.classic_ai = true;
    return rules;
}

using Searched = std::pair<std::uint32_t, std::uint8_t>;
// Slot numbers are not task numbers: a mine planned for slot 22 pushes task 30, and one for slot
// 48 pushes task 52. The tests use the slot to reach built and fails, and the task to check what
// was pushed.
constexpr std::uint8_t kIronSlot = 22;
constexpr std::uint8_t kGoldSlot = 48;

// --- the deposit test ------------------------------------------------------------

TEST(ReachableDeposit, AccessDecidesUnderTheOwnAiOnly) {
    struct Case {
        const char* what;
        std::uint16_t y;  // 9 touches the city, 20 lies outside, 25 has no slope
        bool classic;
        bool reachable;
        // The claim point goes in and out by reference, with -1 for none. For the deposit at (10,
        // 20) an open point comes back as (9, 20), the free slope left of the mountain.
        std::int32_t x_before, x_after, y_after;
    };
    const Case cases[] = {
        {"a slope of the city", 9, false, true, -1, -1, -1},
        {"a market brings it in", 20, false, false, -1, 9, 20},
        {"the first claim point stays", 20, false, false, 5, 5, -1},
        {"no slope at all", 25, false, false, -1, -1, -1},
        {"the classic AI reaches any", 25, true, true, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MineTown t(c.classic ? mines_classic() : Rules{});
        std::int32_t x = c.x_before;
        // y enters as -1 in each case, so the third case, with x at 5, shows that a set x alone is
        // enough to leave both values as they were.
        std::int32_t y = -1;
        EXPECT_EQ(t.e().reachable_deposit(t.p(), deposit(kIronOre, 10, c.y, kBigVein), x, y), c.reachable);
        EXPECT_EQ(x, c.x_after);
        EXPECT_EQ(y, c.y_after);
    }
}

// --- the iron mine ------------------------------------------------------------------

TEST(IronMine, PlansTheMineAtADepositInTheCitysLand) {
    MineTown t;
    t.inside();
    EXPECT_TRUE(t.e().need_iron_mine(t.p(), 1));
    EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{30});
    EXPECT_EQ(t.searched(), (Searched{kOreMine, kIronSlot}));
    // Planning the mine also sets its price aside, so a later need in the same round cannot spend
    // that gold again.
    EXPECT_EQ(t.p().reservation.gold, kMineCost);
    // The same through the build list's need.
    MineTown u;
    u.inside();
    // A fresh town is needed here, because the first one already holds a task and a reservation
    // that would blur the result.
    EXPECT_TRUE(u.e().need(u.p(), kIronSlot, 1, false));
    EXPECT_EQ(u.tasks(), std::vector<std::uint8_t>{30});
}

// Stock counts 32 units to the ton, so eight tons are 256. At 256 the need fails and writes the
// slot off; at 255, one unit less, the same deposit is mined.
TEST(IronMine, EightTonsOfOreGiveTheSlotUpEvenWithADepositInReach) {
    MineTown t;
    t.inside();
    t.stock(kIronOre) = 256;
    EXPECT_FALSE(t.e().need_iron_mine(t.p(), 1));
    EXPECT_EQ(t.slot(kIronSlot).fails, 2);
    EXPECT_TRUE(t.tasks().empty());
    t.stock(kIronOre) = 255;
    // The first call left fails at 2, and that value alone keeps the mine back, so it has to be
    // cleared before the lower stock can show any effect.
    t.slot(kIronSlot).fails = 0;
    EXPECT_TRUE(t.e().need_iron_mine(t.p(), 1));
}

// The order asks for three mines. With one standing, only level 2 lets the need go on; at levels 0
// and 1 the order is cut down to a single mine. With none standing, each level plans the first.
TEST(IronMine, BelowLevelTwoOneMineWhateverTheOrderAsks) {
    for (const std::uint32_t level : {0u, kLevel1, kLevel2}) {
        SCOPED_TRACE(level);
        MineTown t;
        t.inside();
        // This replaces the whole first unlock word, so the level under test and the small-vein
        // bit are the only bits left in it. Other levels cannot slip in from the fixture.
        t.unlocks() = level | kSmallVeinUnlock;
        t.slot(kIronSlot).built = 1;
        EXPECT_EQ(t.e().need_iron_mine(t.p(), 3), level == kLevel2);
        t.slot(kIronSlot).built = 0;
        EXPECT_TRUE(t.e().need_iron_mine(t.p(), 3));
    }
}

// The limit lies between 3839 and 3840. Below it a vein needs the unlock bit, unless the deposit
// carries flag 1, which counts at any amount above zero. An amount of zero counts for nothing,
// even with both the flag and the unlock.
TEST(IronMine, SmallVeinsWaitForTheirUnlock) {
    struct Case {
        const char* what;
        std::uint16_t amount;
        std::uint8_t flag;
        bool unlock;
        bool plans;
    };
    const Case cases[] = {
        {"3839 without the unlock", kSmallVein, 0, false, false},
        {"3839 with it", kSmallVein, 0, true, true},
        {"3840 always", kBigVein, 0, false, true},
        {"a small mountain always", kSmallVein, 1, false, true},
        {"an empty deposit never", 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MineTown t;
        t.deposits({deposit(kIronOre, 10, 9, c.amount, c.flag)});
        // The town starts with the unlock, so the cases without it clear just that bit and leave
        // the mine type itself unlocked.
        if (!c.unlock) t.unlocks() &= ~kSmallVeinUnlock;
        EXPECT_EQ(t.e().need_iron_mine(t.p(), 1), c.plans);
        // A deposit that does not count leaves nothing to reach: the slot gives up.
        EXPECT_EQ(t.slot(kIronSlot).fails, c.plans ? 0 : 2);
    }
}

// When no deposit is in reach but a market would bring one in, the need answers true by starting a
// claim instead of a mine. The search then looks for a marketplace site but keeps the iron slot,
// so the claim stays tied to the need that caused it.
TEST(IronMine, ADepositOnlyAClaimReachesMakesTheNeedClaimTheLand) {
    MineTown t;
    t.outside();
    EXPECT_TRUE(t.e().need_iron_mine(t.p(), 1));
    EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{Engine::kClaimLand});
    EXPECT_EQ(t.searched(), (Searched{kMarketplace, kIronSlot}));
    // The target is set after the search started, which clears it.
    EXPECT_EQ(t.p().search.claim_x, 9);
    EXPECT_EQ(t.p().search.claim_y, 20);
    // The distance kept with the target is the one measured from the claim point (9, 20), not from
    // the deposit at (10, 20), so later sites are compared with the right tile.
    EXPECT_EQ(t.p().search.market_distance, t.e().market_distance(t.p(), 9, 20));
    // The claim market is reserved like any building.
    EXPECT_EQ(t.p().reservation.gold, kCost);
    // Reserved gold has already left the player's purse, so purse and reservation together still
    // make up the starting sum.
    EXPECT_EQ(t.gold(), kDevelopGold - kCost);
    // A deposit in reach wins over one a claim would bring in.
    MineTown u;
    // The deposit that needs a claim is listed first on purpose. The engine has to look on through
    // the list for one in reach before it settles for a claim.
    u.deposits({deposit(kIronOre, 10, 20, kBigVein), deposit(kIronOre, 10, 9, kBigVein)});
    EXPECT_TRUE(u.e().need_iron_mine(u.p(), 1));
    EXPECT_EQ(u.tasks(), std::vector<std::uint8_t>{30});
}

// Two kinds of refusal are kept apart. Without a deposit the slot is written off with fails at 2,
// while a lack of gold, unlock or city leaves fails at 0, so the need can succeed once that
// changes. An empty push budget is neither: the need holds, yet nothing is pushed or reserved.
TEST(IronMine, WhatKeepsTheMineBack) {
    struct Case {
        const char* what;
        std::function<void(MineTown&)> change;
        bool holds;
        std::uint16_t fails;
    };
    const Case cases[] = {
        {"no deposit", [](MineTown& t) { t.deposits({}); }, false, 2},
        {"attempts used", [](MineTown& t) { t.slot(kIronSlot).fails = 2; }, false, 2},
        {"enough mines", [](MineTown& t) { t.slot(kIronSlot).built = 1; }, false, 0},
        {"not unlocked", [](MineTown& t) { t.lock(kOreMine); }, false, 0},
        {"not affordable", [](MineTown& t) { t.gold() = kMineCost - 1; }, false, 0},
        {"no plan of a city", [](MineTown& t) { t.p().has_city = false; }, false, 0},
        {"no task pushed still holds", [](MineTown& t) { t.p().push_budget = 0; }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MineTown t;
        t.inside();
        // The change runs after inside(), so a case can take away the deposit as well as alter the
        // slot, the gold or the player.
        c.change(t);
        EXPECT_EQ(t.e().need_iron_mine(t.p(), 1), c.holds);
        EXPECT_EQ(t.slot(kIronSlot).fails, c.fails);
        EXPECT_TRUE(t.tasks().empty());
        EXPECT_EQ(t.p().reservation.gold, 0);
    }
}

// The gold mine skips two tests of the iron mine: a vein of 3839 is taken although the small-vein
// unlock is cleared, and a stock of 5000, far above the 256 that stops iron, does not matter.
TEST(GoldMine, OnePerCityAtAGoldDepositWithoutAStockTest) {
    MineTown t;
    t.inside(kSmallVein, 3);
    t.unlocks() &= ~kSmallVeinUnlock;
    t.stock(3) = 5000;
    EXPECT_TRUE(t.e().need_gold_mine(t.p()));
    EXPECT_EQ(t.searched(), (Searched{kGoldMine, kGoldSlot}));
    EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{52});

    // One gold mine is the limit for the city, so a second is refused even with a big vein in
    // reach.
    MineTown built;
    built.inside(kBigVein, 3);
    built.slot(kGoldSlot).built = 1;
    EXPECT_FALSE(built.e().need_gold_mine(built.p()));

    // Iron in reach is no use to the gold slot. It is written off just as if the island had no
    // deposit at all.
    MineTown ore_only;
    ore_only.inside(kBigVein, kIronOre);
    EXPECT_FALSE(ore_only.e().need_gold_mine(ore_only.p()));
    EXPECT_EQ(ore_only.slot(kGoldSlot).fails, 2);

    MineTown claim;
    claim.outside(kBigVein, 3);
    EXPECT_TRUE(claim.e().need_gold_mine(claim.p()));
    EXPECT_EQ(claim.tasks(), std::vector<std::uint8_t>{Engine::kClaimLand});
    // The market search carries the gold slot here, where the iron claim carries the iron slot, so
    // the two claims can be told apart.
    EXPECT_EQ(claim.searched(), (Searched{kMarketplace, kGoldSlot}));
}

// --- land claims ------------------------------------------------------------------------

TEST(LandClaim, NeedsAnAffordableMarketAndAPush) {
    {
        MineTown t;
        EXPECT_TRUE(t.e().claim_land(t.p(), 3, 20, 25));
        EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{Engine::kClaimLand});
        EXPECT_EQ(t.p().search.slot, 3);
        EXPECT_EQ(std::make_pair(t.p().search.claim_x, t.p().search.claim_y), std::make_pair(20, 25));
    }
    {
        MineTown t;
        t.gold() = kCost - 1;
        EXPECT_FALSE(t.e().claim_land(t.p(), 3, 20, 25));
    }
    {
        // An empty push budget makes the claim itself fail, although the iron mine's need still
        // holds in that state. No gold may stay reserved for a task that was never pushed.
        MineTown t;
        t.p().push_budget = 0;
        EXPECT_FALSE(t.e().claim_land(t.p(), 3, 20, 25));
        EXPECT_EQ(t.p().reservation.gold, 0);
    }
    {
        MineTown t;
        t.p().has_city = false;
        EXPECT_FALSE(t.e().claim_land(t.p(), 3, 20, 25));
    }
}

TEST(LandClaim, FieldsClaimNothingWithoutOpenLand) {
    MineTown t;
    // The forest of no city below the town is its only open land.
    for (std::int32_t y = 14; y < 30; ++y) {
        // City 255 keeps the new ground free of any owner. Unclaimed land is therefore still
        // there, and its mere presence does not make a claim for fields worthwhile.
        for (std::int32_t x = 22; x < 40; ++x) t.paint(fixture::town::kGround, x, y, 255);
    }
    EXPECT_FALSE(t.e().claim_fields(t.p(), 3));
    EXPECT_TRUE(t.tasks().empty());
}

// --- savings ------------------------------------------------------------------------------

TEST(YardSavings, TheSmallYardsCostUntilTheFleetOrTheYardIsThere) {
    // Each row changes one thing in a town that does save, so a zero can be traced to that change.
    // The yard's slot is given up at the fourth miss, not the third, and a building in slot 12
    // serves as well as one in slot 35.
    struct Case {
        const char* what;
        std::function<void(MineTown&)> change;
        std::int64_t savings;
    };
    const Case cases[] = {
        {"saves for a yard", [](MineTown&) {}, kCost},
        {"has a yard", [](MineTown& t) { t.p().has_yard = true; }, 0},
        {"no home city", [](MineTown& t) { t.p().has_home = false; }, 0},
        {"ships enough", [](MineTown& t) { t.p().fleet_target = 0; }, 0},
        {"a yard is built", [](MineTown& t) { t.slot(25).built = 1; }, 0},
        {"three misses still save", [](MineTown& t) { t.slot(25).fails = 3; }, kCost},
        {"four misses", [](MineTown& t) { t.slot(25).fails = 4; }, 0},
        {"no weaver", [](MineTown& t) { t.slot(35).built = 0; }, 0},
        {"a weaving hut", [](MineTown& t) { t.slot(35).built = 0, t.slot(12).built = 1; }, kCost},
        {"the yard locked", [](MineTown& t) { t.lock(kSmallYard); }, 0},
    };
    for (const bool classic : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (classic ? ", classic" : ""));
            MineTown t(classic ? mines_classic() : Rules{});
            t.at_home();
            // A target of one ship leaves the fleet short, which is what makes the yard worth
            // saving for. The row that sets it to 0 takes that reason away again.
            t.p().fleet_target = 1;
            t.slot(35).built = 1;
            c.change(t);
            // The classic AI has to answer 0 even in the rows where the own AI saves kCost.
            EXPECT_EQ(t.e().yard_savings(t.p()), classic ? 0 : c.savings);
        }
    }
}

// A planned crop, a settlement under way or a ship chosen for it is each enough to save.
// Exploring, piracy and the ban on further cities override them.
TEST(ColonySavings, TheColonyMoneyWhileAColonyIsPlannedOrUnderWay) {
    struct Case {
        const char* what;
        std::function<void(MineTown&)> change;
        bool saves;
    };
    const Case cases[] = {
        {"nothing planned", [](MineTown&) {}, false},
        {"a crop planned", [](MineTown& t) { t.p().settlement.colony_crop = 47; }, true},
        {"a colony without a crop", [](MineTown& t) { t.p().settlement.colony_crop = 255; }, true},
        {"settling", [](MineTown& t) { t.p().settlement.active = true; }, true},
        {"a settling ship", [](MineTown& t) { t.p().settlement.ship = 9; }, true},
        {"exploring",
         [](MineTown& t) {
             // Settling is switched on as well, because the sum would be 0 without it and the row
             // would not show that exploring overrides it.
             t.p().settlement.active = true;
             t.p().settlement.exploring = true;
         },
         false},
        {"a pirate",
         [](MineTown& t) {
             t.p().settlement.active = true;
             t.p().pirate = true;
         },
         false},
        {"no further cities",
         [](MineTown& t) {
             t.p().settlement.active = true;
             t.w().players[kComputer].no_further_cities = true;
         },
         false},
    };
    for (const bool classic : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (classic ? ", classic" : ""));
            MineTown t(classic ? mines_classic() : Rules{});
            c.change(t);
            // The sum is asked from the engine after the change, so the test fixes when the money
            // is saved and not how much it is.
            const std::int64_t money = t.e().colony_money(t.p());
            EXPECT_EQ(t.e().colony_savings(t.p()), !classic && c.saves ? money : 0);
        }
    }
}

// --- the colony checks ---------------------------------------------------------------------

TEST(ColonyKontor, UpgradedBelowTheHomeCitysLevel) {
    // The upgrade needs a higher Kontor in the other city, a cushion of 2000 over the price, and
    // either wealth or a full store. Full means three quarters: of 3200 that is 2400, so 2399 is
    // too little. A capacity of 0 refuses even a rich player.
    struct Case {
        const char* what;
        std::uint32_t home_level;
        std::int32_t gold;
        std::uint32_t capacity;
        std::uint32_t cloth;  // the stock that may fill the store
        bool holds;
    };
    constexpr std::int32_t kEnough = kCost + 2000;
    const Case cases[] = {
        {"rich", 2, 8000, 3200, 0, true},
        {"a full store", 2, kEnough, 3200, 2400, true},
        {"neither rich nor full", 2, kEnough, 3200, 2399, false},
        {"the home city's level", 1, 8000, 3200, 0, false},
        {"no other Kontor", 0, 8000, 3200, 0, false},
        {"too little for the cushion", 3, kEnough - 1, 3200, 2400, false},
        {"no store", 2, 8000, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MineTown t;
        // Level 0 adds the second city without a Kontor, so there is nothing for the colony to
        // catch up with.
        t.second_city(c.home_level);
        t.gold() = c.gold;
        t.city().capacity = c.capacity;
        // The stock is emptied so that the cloth alone decides how full the store is.
        t.city().stock.assign(64, 0);
        t.stock(kCloth) = c.cloth;
        EXPECT_EQ(t.e().colony_kontor(t.p(), t.city()), c.holds);
        const std::vector<std::uint8_t> upgrade = {Engine::kKontorUpgrade};
        EXPECT_EQ(t.tasks(), c.holds ? upgrade : std::vector<std::uint8_t>{});
    }
}

// The base town has 310 residents, 60 of them in the second class, and lacks alcohol. Grapes or
// sugar on the island, either one alone, ends the lack.
TEST(ColonyCrop, AHomeCityLackingALuxuryNoCityGrows) {
    struct Case {
        const char* what;
        std::function<void(MineTown&)> change;
        bool missing;
    };
    const Case cases[] = {
        {"alcohol lacks", [](MineTown&) {}, true},
        {"grapes grow here", [](MineTown& t) { t.fertile(50); }, false},
        {"sugar grows here", [](MineTown& t) { t.fertile(48); }, false},
        {"no demand ahead",
         [](MineTown& t) {
             // There are still 310 residents, but none in the second class, so the head count
             // alone does not call for a colony.
             t.city().residents = {310, 0};
         },
         false},
        {"299 residents",
         [](MineTown& t) {
             // 239 and 60 make 299, one short of the 300 needed, while the second class stays as
             // large as in the base town.
             t.city().residents = {239, 60};
         },
         false},
        {"no home city", [](MineTown& t) { t.p().has_home = false; }, false},
        {"settling", [](MineTown& t) { t.p().settlement.active = true; }, false},
        {"exploring", [](MineTown& t) { t.p().settlement.exploring = true; }, false},
        {"a pirate", [](MineTown& t) { t.p().pirate = true; }, false},
        {"no further cities", [](MineTown& t) { t.w().players[kComputer].no_further_cities = true; }, false},
        {"as many cities as allowed",
         [](MineTown& t) {
             // set_cities takes a whole list, so the existing cities are copied first and the
             // three new ones are added to the copy.
             std::vector<City> cities = t.w().cities;
             for (std::uint8_t n = 2; n < 5; ++n) cities.push_back(make_city(kIsland, n, kComputer));
             t.w().set_cities(cities);
         },
         false},
    };
    for (const bool classic : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (classic ? ", classic" : ""));
            MineTown t(classic ? mines_classic() : Rules{});
            t.at_home();
            t.city().residents = {250, 60};
            c.change(t);
            EXPECT_EQ(t.e().colony_crop_missing(t.p()), !classic && c.missing);
        }
    }
}

// The crop has to be fertile on an island with a suitable city. The own AI accepts its own city
// only, while the classic AI is also content with the city of another computer.
TEST(CropAvailable, AComputersCityWhereItGrowsTheOwnAiOnlyItsOwn) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        MineTown t(classic ? mines_classic() : Rules{});
        EXPECT_FALSE(t.e().crop_available(t.p(), 47));
        t.fertile(47);
        EXPECT_TRUE(t.e().crop_available(t.p(), 47));
        // Another computer's city there.
        t.city().owner = 0;
        // The new owner is made a computer, since that is the case on which the two AIs differ.
        t.w().players[0].kind = PlayerKind::computer;
        EXPECT_EQ(t.e().crop_available(t.p(), 47), classic);
        // Ore grows where a small deposit gives half the fertility.
        EXPECT_FALSE(t.e().grows(kIsland, kIronOre));
        t.deposits({deposit(kIronOre, 10, 9, kSmallVein, 1)});
        EXPECT_TRUE(t.e().grows(kIsland, kIronOre));
    }
}

// The home city eats 5/4 of its food demand; a second city of the player
// has a fisher whose catch it does not eat.
struct ShortTown : MineTown {
    // The second city is emptied of residents so that its whole catch is surplus. The production
    // record names the same tile, (35, 25), on which the fisher is built.
    ShortTown() {
        at_home();
        city().residents = {250, 60};
        City& other = second_city(0);
        other.residents.clear();
        auto& fisher = const_cast<assets::BuildingType&>(type(kFisher));
        fisher.interval = 30;
        fisher.produce_amount = 12;
        EXPECT_TRUE(map().build(fisher, 35, 25, 0, 0, kComputer, 2).ok());
        Production record;
        record.island = kIsland;
        record.x = 35;
        record.y = 25;
        record.in_use = 1;
        w().set_production(record);
    }
};

// The result is demand plus a quarter, less what the other city has to spare. With a demand of 100
// and a surplus of 40 that would be 100 + 25 - 40 = 85. It stays 0 until a food slot has two
// strikes.
TEST(HomeShortfall, WhatNoCityCoversOnceTheFarmsAreGivenUp) {
    ShortTown t;
    const std::uint8_t food = ai::town_ware::kFood;
    const std::uint32_t demand = t.e().demand(t.city(), food);
    const std::uint32_t surplus = t.e().supply(*t.w().city(kIsland, 2), food);
    ASSERT_GT(demand, 0u);
    ASSERT_GT(surplus, 0u);
    // The values are unsigned, so a surplus below the demand also keeps the expected subtraction
    // from wrapping round.
    ASSERT_LT(surplus, demand);
    EXPECT_EQ(t.e().home_shortfall(t.p(), food), 0u) << "the farms still try";
    t.slot(18).strikes = 2;
    EXPECT_EQ(t.e().home_shortfall(t.p(), food), demand + demand / 4 - surplus);
    // Slot 18 is cleared before slot 3 is struck out, which shows that either of them alone is
    // enough.
    t.slot(18).strikes = 0;
    t.slot(3).strikes = 2;
    EXPECT_EQ(t.e().home_shortfall(t.p(), food), demand + demand / 4 - surplus);
    // Cloth with its own farms given up; no other city makes it.
    const std::uint32_t cloth = t.e().demand(t.city(), kCloth);
    EXPECT_EQ(t.e().home_shortfall(t.p(), kCloth), 0u);
    t.slot(28).strikes = 2;
    // Cloth is asked for at the plain demand, without the extra quarter that food gets.
    EXPECT_EQ(t.e().home_shortfall(t.p(), kCloth), cloth);
    EXPECT_EQ(t.e().home_shortfall(t.p(), 18), 0u) << "only food and cloth";
    // More surplus than shortfall leaves none.
    const_cast<assets::BuildingType&>(t.type(kFisher)).produce_amount = 1200;
    // Slot 3 still has its two strikes, so this 0 comes from the larger catch: the result stops at
    // zero instead of wrapping.
    EXPECT_EQ(t.e().home_shortfall(t.p(), food), 0u);
    t.city().residents = {0, 0};
    EXPECT_EQ(t.e().home_shortfall(t.p(), kCloth), 0u) << "no residents";
}

// The stages do not follow a range: 32 gives 6 fields while its neighbours 31 and 33 give 4. A
// stage outside the listed groups, 255 included, falls back to 8.
TEST(ColonyFields, ByTheHighestStage) {
    const std::pair<std::uint8_t, std::uint32_t> cases[] = {
        {21, 4},  {30, 4},  {31, 4}, {33, 4}, {32, 6}, {40, 6},  {41, 6},
        {50, 10}, {51, 10}, {1, 8},  {22, 8}, {52, 8}, {255, 8},
    };
    for (const auto& [stage, fields] : cases) EXPECT_EQ(Engine::colony_fields(stage), fields) << int{stage};
}

// The amounts of the island's iron deposits are added up, even that of the one at (10, 20) outside
// the city. 2000 + 559 = 2559 is running out, 2000 + 560 = 2560 is not.
TEST(OreRunningOut, TheOreLeftUnderTheCitysMines) {
    struct Case {
        const char* what;
        std::vector<assets::IslandHeader::Deposit> deposits;
        bool out;
    };
    const Case cases[] = {
        {"2559 left", {deposit(kIronOre, 10, 9, 2000), deposit(kIronOre, 10, 20, 559)}, true},
        {"2560 left", {deposit(kIronOre, 10, 9, 2000), deposit(kIronOre, 10, 20, 560)}, false},
        {"gold does not count", {deposit(3, 10, 9, 5000), deposit(kIronOre, 10, 20, 100)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MineTown t;
        t.slot(kIronSlot).built = 1;
        t.w().islands[kIsland].deposits = c.deposits;
        EXPECT_EQ(t.e().ore_running_out(t.p()), c.out);
        // For the pirate the answer is no whatever is left, so the rows that were running out must
        // turn as well.
        t.p().pirate = true;
        EXPECT_FALSE(t.e().ore_running_out(t.p()));
    }
    // A large vein never runs out for deep mines where veins are endless.
    for (const std::uint8_t veins : {0, 1, 2}) {
        for (const bool flag : {false, true}) {
            SCOPED_TRACE(testing::Message() << "veins " << int{veins} << ", world flag " << flag);
            Rules rules;
            rules.ore_veins = veins;
            MineTown t(rules);
            if (flag) t.w().flags |= World::kEndlessVeinsFlag;
            t.w().players[kComputer].deep_mines = true;
            t.slot(kIronSlot).built = 1;
            t.deposits({deposit(kIronOre, 10, 9, 100), deposit(kIronOre, 10, 20, 100, 1)});
            // A setting of 0 leaves the choice to the world flag, 1 means veins end whatever the
            // flag says, and 2 means they are endless. The large vein is the one without the
            // deposit flag; its amount of 100 plays no part.
            const bool endless = veins == 2 || (veins == 0 && flag);
            EXPECT_EQ(t.e().ore_running_out(t.p()), !endless);
            t.deposits({deposit(kIronOre, 10, 20, 100, 1)});
            EXPECT_TRUE(t.e().ore_running_out(t.p())) << "a small vein runs out";
        }
    }
}

// Without a mine there is no remaining ore to add up, so the player's top stage decides. At stage
// 32 an island without iron counts as running out, and a deposit on it ends that.
TEST(OreRunningOut, WithoutAMineAGrownPlayerWithoutOre) {
    MineTown t;
    t.deposits({});
    EXPECT_FALSE(t.e().ore_running_out(t.p())) << "a young player";
    t.p().top_stage = 32;
    EXPECT_TRUE(t.e().ore_running_out(t.p()));
    t.inside();
    EXPECT_FALSE(t.e().ore_running_out(t.p())) << "ore on its island";
    MineTown classic(mines_classic());
    classic.p().top_stage = 32;
    classic.slot(kIronSlot).built = 1;
    EXPECT_FALSE(classic.e().ore_running_out(classic.p()));
}

// --- unloading ---------------------------------------------------------------------------

TEST(UnloadShip, TheFirstLoadedFreeShipAtTheKontor) {
    // The ships are added so that those to be passed over come before the first fitting one. Each
    // of them fails for a single reason: an order, empty holds, the settlement or its distance.
    // Unloading the wrong one would show in its cargo.
    MineTown t;
    const std::uint8_t tools = 22;
    const std::uint32_t sent = t.ship(7, 13, {tools});
    t.w().ship(sent)->target.kind = 1;
    const std::uint32_t empty = t.ship(7, 13, {0, 0});
    const std::uint32_t settling = t.ship(7, 13, {tools});
    t.p().settlement.ship = settling;
    const std::uint32_t away = t.ship(37, 13, {tools});
    const std::uint32_t first = t.ship(7, 13, {tools, kCloth});
    const std::uint32_t second = t.ship(7, 13, {tools});
    const std::uint32_t before = t.stock(tools);
    t.e().unload_ship(t.p(), t.city());
    // One call empties one ship. The stock rises by 32 and not by 64, and the second fitting ship
    // keeps its load for a later call.
    EXPECT_EQ(t.stock(tools), before + 32);
    EXPECT_EQ(t.w().ship(first)->cargo[0].ware, 0);
    EXPECT_EQ(t.w().ship(second)->cargo[0].amount, 32u);
    for (const std::uint32_t kept : {sent, settling, away}) EXPECT_EQ(t.w().ship(kept)->cargo[0].amount, 32u);
    EXPECT_EQ(t.w().ship(empty)->cargo.size(), 2u);
    // The second ship would be next in turn, so its untouched cargo shows that a city without a
    // Kontor position unloads nothing.
    t.city().kontor_x.reset();
    t.e().unload_ship(t.p(), t.city());
    EXPECT_EQ(t.w().ship(second)->cargo[0].amount, 32u) << "no Kontor known";
}

}  // namespace
}  // namespace tavro::sim::ai
