/*
 * Checks how the computer's planner raises and uses its army: it picks guard posts, sends units to
 * them, dismisses soldiers it cannot pay or has no room for, queues and releases units at castles,
 * and looks for a tower site by a market. The Recruiting fixture writes what a survey would have
 * found straight into the plan and the player, then a test calls one engine step and reads the
 * recorded orders. Map cells, building records and plan counts have to agree, which is why markets
 * and castles are placed through the helpers. TowerSite extends the fixture with tower types and a
 * filled island.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/forces/military.h"
#include "sim/orders/command.h"
#include "sim/world/house.h"
#include "tests/sim/ai/strategy_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::Game;
using fixture::kStrategyPlanner;
using fixture::soldier_at;
using fixture::StrategyGame;

// The slot constants index CityPlan::slots. Their built counts tell the planner what the city has,
// so a test can grant a workshop by setting a count without placing a building.
constexpr std::uint8_t kMarketSlot = 8;
constexpr std::uint8_t kShipyardSlot = 25;
constexpr std::uint8_t kSwordsSlot = 43;
constexpr std::uint8_t kMusketsSlot = 44;
// An index into the city's stock, which must be resized to at least 13 entries before this one is
// written.
constexpr std::uint8_t kMusketWare = 12;

// The planner settled in its home city on island 0, every order it gives
// recorded.
struct Recruiting {
    StrategyGame s;
    // Points at the planner inside s, so it is valid only as long as this fixture lives.
    AiPlayer* p = nullptr;
    std::vector<Command> orders;

    // The prepare function is handed on to the game's constructor, which lets a derived fixture
    // change the game's tables; TowerSite adds its building types this way.
    explicit Recruiting(Rules rules = {}, const std::function<void(Game&)>& prepare = {})
        : s(1, rules, false, prepare) {
        p = &s.planner();
        s.e().order_watch = [this](const Command& order, const CommandResult&) { orders.push_back(order); };
    }
    Engine& e() { return s.e(); }
    World& w() { return s.w(); }
    City& home() { return *w().city(0, 0); }
    CityPlan& plan() { return e().plan_of(*p, 0, 0); }

    // A market of the home city with its origin at (x, y).
    void market(std::uint16_t x, std::uint16_t y) {
        const assets::BuildingType& type = *s.g.game.buildings.by_id(fixture::kMarket);
        // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on without the
        // market.
        ASSERT_TRUE(w().islands[0].map.build(type, x, y, 0, 0, kStrategyPlanner, 0).ok());
        // The planner finds a market through its production record and then checks the cells, so
        // both are needed: a record without the building on the map is no post.
        Production prod;
        prod.island = 0;
        prod.x = x;
        prod.y = y;
        prod.in_use = 1;
        w().set_production(prod);
        ++plan().slots[kMarketSlot].built;
    }
    // A castle of the planner on island 0 at (x, y), recorded as the survey
    // would, releasing towards (2, 2).
    void castle(std::uint16_t x, std::uint16_t y) {
        const assets::BuildingType& type = *s.g.game.buildings.by_id(fixture::kCastle);
        ASSERT_TRUE(w().islands[0].map.build(type, x, y, 0, 0, kStrategyPlanner, 0).ok());
        // The record carries the training queue. Tests reach it as cost_buildings.back(), which is
        // the castle placed last.
        CostBuilding c;
        c.kind = CostBuilding::military;
        c.island = 0;
        c.x = x;
        c.y = y;
        w().add_cost_building(c);
        p->castle_island = 0;
        // The entry holds the castle's origin followed by the cell its units are released towards.
        p->castles.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 2, 2});
    }
    // Room for units, a person whose army gives an army target, and a market
    // as the guard post.
    void ready_to_arm() {
        // 64 residents give room for four units.
        home().residents = {64};
        for (int i = 0; i < 2; ++i) w().add_soldier(soldier_at(0, fixture::kSwordsman, 2, 2, 2));
        market(0, 5);
    }
    std::vector<std::uint16_t> queued_figures() const {
        std::vector<std::uint16_t> figures;
        for (const CastleOrder& o : given<CastleOrder>()) {
            // Action 0 puts a unit into the queue and action 1 releases one, so releases are left
            // out here.
            if (o.action == 0) figures.push_back(o.figure);
        }
        return figures;
    }
    template <typename T>
    std::vector<T> given() const {
        return fixture::orders_of<T>(orders);
    }
};

TEST(GuardPosts, MarketsInTurnThenTheShipyardThenTheFirstMarketAgain) {
    Recruiting r;
    r.market(0, 5);
    r.market(3, 5);
    r.market(5, 0);
    r.p->has_yard = true;
    r.p->yard_island = 0;
    r.p->yard_x = 6;
    r.p->yard_y = 3;
    // The yard is named in two places, its position on the player and its count in the plan, and
    // the test fills in both.
    r.plan().slots[kShipyardSlot].built = 1;

    std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, bool>> posts;
    // Five calls for four posts: the cursor kept in the plan moves on with each call, passes the
    // three markets and the yard, and starts over at the first market.
    for (int i = 0; i < 5; ++i) {
        std::int32_t x = -1;
        std::int32_t y = -1;
        bool yard = false;
        ASSERT_TRUE(r.e().guard_post(*r.p, r.home(), r.plan(), x, y, yard));
        posts.push_back({{x, y}, yard});
    }
    using Post = std::pair<std::pair<std::int32_t, std::int32_t>, bool>;
    EXPECT_EQ(posts,
              (std::vector<Post>{
                  {{0, 5}, false}, {{3, 5}, false}, {{5, 0}, false}, {{6, 3}, true}, {{0, 5}, false}}));
    EXPECT_EQ(r.plan().markets.size(), 3u);
}

TEST(GuardPosts, NoneWithoutMarketOrShipyardAndTheListIsKeptWhileValid) {
    Recruiting r;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Starts as true so that the check below shows the flag being cleared even when no post is
    // found.
    bool yard = true;
    EXPECT_FALSE(r.e().guard_post(*r.p, r.home(), r.plan(), x, y, yard));
    EXPECT_FALSE(yard);

    // A post the city has no market at any more: the list is looked at again.
    r.market(0, 5);
    r.plan().markets = {{0, 5}, {7, 7}};
    // The cursor points at the stale entry (7, 7). Once the list is made anew it has one entry, so
    // index 1 is past its end and the search has to start again at (0, 5).
    r.plan().market_cursor = 1;
    ASSERT_TRUE(r.e().guard_post(*r.p, r.home(), r.plan(), x, y, yard));
    EXPECT_EQ(r.plan().markets, (std::vector<GuardPost>{{0, 5}}));
    EXPECT_EQ(std::pair(x, y), std::pair(0, 5));
}

TEST(GuardPosts, SeventyMarketsKeepSixtyFourEntries) {
    Recruiting r;
    // Markets are only looked for on the cells; records beyond 64 are not taken.
    const assets::BuildingType& type = *r.s.g.game.buildings.by_id(fixture::kMarket);
    ASSERT_TRUE(r.w().islands[0].map.build(type, 0, 0, 0, 0, kStrategyPlanner, 0).ok());
    for (std::uint16_t i = 0; i < 70; ++i) {
        Production prod;
        prod.island = 0;
        // The market covers 3 x 2 cells from (0, 0), so x from 0 to 2 and y from 0 to 1 always
        // fall on it.
        prod.x = static_cast<std::uint16_t>(i % 3);
        prod.y = static_cast<std::uint16_t>(i % 2);
        prod.in_use = 1;
        prod.countdown = i;  // distinct records over the same market's cells
        // Added directly to the list, because the positions repeat every six records: numbers 0
        // and 6 both lie at (0, 0).
        r.w().productions.push_back(prod);
    }
    r.plan().slots[kMarketSlot].built = 70;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool yard = false;
    ASSERT_TRUE(r.e().guard_post(*r.p, r.home(), r.plan(), x, y, yard));
    EXPECT_EQ(r.plan().markets.size(), 64u);
    const std::vector<GuardPost> first = r.plan().markets;
    // Entry 1 was (1, 1), from record 1. (2, 1) is a cell of the same market and so still valid,
    // and it would turn back into (1, 1) if the list were made again. The count of 70 against 64
    // entries must not cause that.
    r.plan().markets[1] = {2, 1};  // changed by hand: a list not remade keeps it
    ASSERT_TRUE(r.e().guard_post(*r.p, r.home(), r.plan(), x, y, yard));
    EXPECT_EQ(r.plan().markets[1], (GuardPost{2, 1}));
    // Two calls have moved the cursor from 0 to 2, so the second one used the changed entry.
    EXPECT_EQ(r.plan().market_cursor, 2);
}

TEST(Guard, KeepsEightNearTheCastleAndSharesTheIslandBetweenPosts) {
    // With eight to be kept, 8 units send none and 9 send one. Without that rule all 3 go. With 12
    // units and four posts the share is 12 / 4 = 3: 3 at the post still draw the other 12 - 3 = 9,
    // while 4 there draw none.
    struct Case {
        std::uint32_t near;
        bool keep_eight;
        std::uint32_t posts;
        std::uint32_t already_there;
        std::size_t sent;  // 0: no order
    };
    for (const Case c : {Case{8, true, 1, 0, 0}, Case{9, true, 1, 0, 1}, Case{3, false, 1, 0, 3},
                         Case{12, false, 4, 4, 0}, Case{12, false, 4, 3, 9}}) {
        Recruiting r;
        for (std::uint32_t i = 0; i < c.near; ++i)
            r.w().add_soldier(soldier_at(kStrategyPlanner, 1, 0, 3, 3));
        const Target post = [&] {
            Target t;
            t.kind = Target::kHalfPoint;
            // Half points count two to a cell, and the added 1 gives the middle of it: cell 4 on
            // an island at world x 1 becomes 2 * (1 + 4) + 1 = 11.
            t.x = 2 * (r.w().islands[0].x + 4) + 1;
            t.y = 2 * (r.w().islands[0].y + 5) + 1;
            return t;
        }();
        // A unit counts as being at the post by its target. These soldiers still stand at (3, 3)
        // with the rest.
        for (std::uint32_t i = 0; i < c.already_there; ++i) r.w().soldiers[i].target = post;
        r.e().guard(*r.p, r.home(), 4, 5, c.posts, c.keep_eight);
        const auto sent = r.given<SoldierOrder>();
        if (c.sent == 0) {
            EXPECT_TRUE(sent.empty()) << c.near << " near, " << c.posts << " posts";
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.near << " near";
        EXPECT_EQ(sent[0].units.size(), c.sent) << c.near << " near";
        EXPECT_EQ(sent[0].target, post);
        EXPECT_EQ(sent[0].formation, 255);
        EXPECT_FALSE(sent[0].attack);
        EXPECT_FALSE(sent[0].queued);
    }
}

TEST(Recruit, DeepInDebtDismissesOneSoldierAPass) {
    // The limit is strict: a debt of 1000 is borne, 1001 costs a soldier. Three soldiers are
    // there, yet one pass dismisses one.
    struct Case {
        std::int32_t gold;
        std::size_t dismissed;
    };
    for (const Case c : {Case{-1001, 1}, Case{-1000, 0}}) {
        Recruiting r;
        r.w().players[kStrategyPlanner].gold = c.gold;
        for (int i = 0; i < 3; ++i)
            r.w().add_soldier(soldier_at(kStrategyPlanner, fixture::kSwordsman, 2, 2, 2));
        r.e().recruit(*r.p);
        const auto commands = r.given<SoldierCommand>();
        ASSERT_EQ(commands.size(), c.dismissed) << c.gold;
        EXPECT_TRUE(r.given<CastleOrder>().empty());
        if (c.dismissed == 0) continue;
        SoldierCommand expected;
        expected.player = kStrategyPlanner;
        expected.unit = r.w().soldiers[0].id;
        // Kind 1 switched on is the dismissal; the first soldier in the list is the one to go.
        expected.kind = 1;
        expected.on = true;
        EXPECT_EQ(commands[0], expected);
    }
}

TEST(Recruit, DebtSparesClassesWithoutUpkeepOrTooDearToDismiss) {
    // Swordsmen cost 4 a minute: dismissing one may cost up to 120.
    struct Case {
        std::uint16_t figure;
        std::int32_t price;
        bool dismissed;
    };
    // The limit is 30 minutes of upkeep, 30 * 4 = 120, and is still allowed at exactly that price.
    // The musketeer has no upkeep, so even a free dismissal would save nothing.
    for (const Case c : {Case{fixture::kSwordsman, 120, true}, Case{fixture::kSwordsman, 121, false},
                         Case{fixture::kMusketeer, 0, false}}) {
        Recruiting r;
        // Entry 0 is the price for the infantry class, to which the swordsman belongs.
        r.s.g.game.figures.soldier_disband_cost[0] = c.price;
        r.w().players[kStrategyPlanner].gold = -5000;
        // The swordsmen make the upkeep that puts the player in the red.
        r.w().add_soldier(soldier_at(kStrategyPlanner, c.figure, 2, 2, 2));
        if (c.figure != fixture::kSwordsman) {
            // The musketeer brings no upkeep, so a rider supplies it. He is healing, which keeps
            // him from being chosen for dismissal himself.
            r.w().add_soldier(soldier_at(kStrategyPlanner, fixture::kRider, 2, 2, 2, Military::kHealing));
        }
        r.e().recruit(*r.p);
        EXPECT_EQ(r.given<SoldierCommand>().size(), c.dismissed ? 1u : 0u) << c.figure << " at " << c.price;
    }
}

// Used by the castle tests that check the rhythm of the passes, the 32 musket threshold, the
// waiting rule and the releases; the tests on room and on unit families run under the default
// rules.
Rules classic_rules() {
    Rules rules;
    rules.bugs.classic_ai = true;
    return rules;
}

// The results fit a turn counter that runs 1, 2, 0 over the three passes, with castle entry 0
// queueing at turn 0 and entry 1 at turn 1. One castle therefore gives 0, 0, 3 orders and two give
// 3, 0, 3.
TEST(Castles, AnEntryQueuesInEveryThirdPassTwoEntriesInTwoOfThree) {
    for (const std::size_t entries : {std::size_t{1}, std::size_t{2}}) {
        Recruiting r(classic_rules());
        r.ready_to_arm();
        r.castle(4, 1);
        if (entries == 2) r.castle(4, 4);
        r.plan().slots[kSwordsSlot].built = 1;
        std::vector<std::size_t> per_pass;
        for (int pass = 0; pass < 3; ++pass) {
            // Emptied before each pass, so that the count taken after it belongs to that pass
            // alone.
            r.orders.clear();
            r.e().recruit(*r.p);
            per_pass.push_back(r.queued_figures().size());
        }
        // Swords and nothing better: cavalry, infantry, cavalry again.
        EXPECT_EQ(per_pass,
                  (entries == 1 ? std::vector<std::size_t>{0, 0, 3} : std::vector<std::size_t>{3, 0, 3}))
            << entries << " entries";
        // Three passes bring the counter round to its starting value.
        EXPECT_EQ(r.p->recruit_turn, 0);
    }
}

TEST(Castles, MusketeersFromThirtyTwoUnitsOfMuskets) {
    for (const std::uint32_t muskets : {31u, 32u}) {
        Recruiting r(classic_rules());
        r.ready_to_arm();
        r.castle(4, 1);
        r.plan().slots[kMusketsSlot].built = 1;
        // Index 12 has to exist before it is written, hence the size of 12 + 1.
        r.home().stock.resize(std::size_t{kMusketWare} + 1);
        r.home().stock[kMusketWare] = muskets;
        r.p->recruit_turn = 2;  // the next pass may queue in the first castle
        r.e().recruit(*r.p);
        EXPECT_EQ(r.queued_figures(),
                  (muskets == 32 ? std::vector<std::uint16_t>{9} : std::vector<std::uint16_t>{}))
            << muskets;
    }
}

TEST(Castles, ASecondInfantryWaitsButASecondMusketeerIsQueued) {
    Recruiting r(classic_rules());
    r.castle(4, 1);
    // One swordsman still in training is enough to make queue_unit refuse another infantry unit,
    // returning false and giving no order.
    CastleSlot waiting;
    waiting.figure = fixture::kSwordsman;
    waiting.training = 1;
    r.w().cost_buildings.back().queue = {waiting};
    EXPECT_FALSE(r.e().queue_unit(*r.p, r.p->castles[0], 1));
    EXPECT_TRUE(r.given<CastleOrder>().empty());
    // The same queue with a musketeer in it: figure 9 may be queued behind one already waiting.
    r.w().cost_buildings.back().queue[0].figure = fixture::kMusketeer;
    r.e().queue_unit(*r.p, r.p->castles[0], 9);
    ASSERT_EQ(r.queued_figures(), (std::vector<std::uint16_t>{9}));
    const CastleOrder order = r.given<CastleOrder>()[0];
    EXPECT_EQ(std::pair(order.x, order.y), std::pair(std::uint16_t{4}, std::uint16_t{1}));
    // A queueing order leaves slot and target at their defaults; they carry a meaning in a
    // release, as the next test shows.
    EXPECT_EQ(order.slot, 0);
    EXPECT_EQ(order.target, Target{});
}

TEST(Castles, TrainedUnitsAreReleasedAndLostCastlesForgotten) {
    Recruiting r(classic_rules());
    r.ready_to_arm();
    r.castle(4, 1);
    CastleSlot training;
    training.figure = fixture::kSwordsman;
    training.training = 1;
    CastleSlot trained = training;
    trained.training = 0;
    // A slot whose training has reached 0 is ready. Two are, but one pass releases a single unit
    // from a castle, the first ready one, which is slot 1 behind the unit still training.
    r.w().cost_buildings.back().queue = {training, trained, trained};
    r.p->castles.push_back({7, 7, 2, 2});  // no castle stands there
    r.e().recruit(*r.p);
    ASSERT_EQ(r.p->castles.size(), 1u);
    std::vector<CastleOrder> releases;
    for (const CastleOrder& o : r.given<CastleOrder>()) {
        if (o.action == 1) releases.push_back(o);
    }
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].slot, 1);
    EXPECT_EQ(releases[0].target.kind, Target::kHalfPoint);
    EXPECT_EQ(releases[0].target.x, 2 * (r.w().islands[0].x + 2) + 1);

    // The building stays and only its owner changes. That is enough to drop the entry, and with
    // the last castle gone the castle island is cleared too.
    r.w().islands[0].map.set_owner(4, 1, 3, 0);  // the castle changed hands
    r.e().recruit(*r.p);
    EXPECT_TRUE(r.p->castles.empty());
    EXPECT_FALSE(r.p->castle_island.has_value());
}

TEST(Castles, WithoutRoomAnInfantrySoldierOfTheIslandMakesWayForMuskets) {
    Recruiting r;
    r.market(0, 5);
    r.plan().slots[kMusketsSlot].built = 1;
    r.home().stock.resize(std::size_t{kMusketWare} + 1);
    r.home().stock[kMusketWare] = 1;
    // Four soldiers, of whom only the last fits: the first is cavalry, the second stands on island
    // 1 and the third is healing. The dismissal must therefore name soldiers[3].
    r.w().add_soldier(soldier_at(kStrategyPlanner, fixture::kRider, 0, 3, 3));
    r.w().add_soldier(soldier_at(kStrategyPlanner, fixture::kSwordsman, 1, 3, 3));
    r.w().add_soldier(soldier_at(kStrategyPlanner, fixture::kSwordsman, 0, 3, 3, Military::kHealing));
    r.w().add_soldier(soldier_at(kStrategyPlanner, fixture::kSwordsman, 0, 3, 3));
    r.e().recruit(*r.p);  // nobody lives in the city: no room for a unit
    const auto commands = r.given<SoldierCommand>();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].unit, r.w().soldiers[3].id);
    EXPECT_EQ(commands[0].kind, 1);
}

TEST(Castles, TheFamilyIsDrawnAmongTheFamiliesOfItsClass) {
    Recruiting r;
    assets::FigureTable& figures = r.s.g.game.figures;
    // The table has to reach beyond 44 before entries 40 and 44 are written.
    figures.types.resize(60);
    for (const std::uint32_t first : {40u, 44u}) {
        figures.unit_families.push_back(first);
        figures.types[first].present = true;
        figures.types[first].kind = 1;  // infantry
    }
    r.castle(4, 1);
    std::vector<std::uint16_t> expected;
    for (int i = 0; i < 12; ++i) {
        // A copy of the stream foretells the draw without using it up. It is taken anew before
        // each call, because queue_unit moves the real stream on.
        halvkit::core::Random stream = r.w().random[Engine::kComputerStream];
        const std::uint16_t candidates[] = {1, 40, 44};
        expected.push_back(candidates[stream.next() % 3]);
        r.e().queue_unit(*r.p, r.p->castles[0], 1);
    }
    EXPECT_EQ(r.queued_figures(), expected);
    // Makes sure that at least one of the twelve draws falls on an added family; otherwise the
    // comparison would say nothing about them.
    EXPECT_NE(
        std::count(expected.begin(), expected.end(), 40) + std::count(expected.begin(), expected.end(), 44),
        0);
}

TEST(Castles, TheUnitsRuleLimitsTheArmyAndZeroMeansNoLimit) {
    // Three soldiers are present. A limit of 3 is thus already reached, while 250 leaves the
    // people's room of four as the tighter bound and lets one more in.
    struct Case {
        std::int32_t units;
        bool room;
    };
    for (const Case c : {Case{0, true}, Case{250, true}, Case{3, false}}) {
        Rules rules;
        rules.units = c.units;
        Recruiting r(rules);
        r.market(0, 5);
        r.home().residents = {64};  // room for four units by the people
        // The muskets are there to make a lack of room visible: they give the planner a reason to
        // dismiss a swordsman, so a dismissal means no room.
        r.plan().slots[kMusketsSlot].built = 1;
        r.home().stock.resize(std::size_t{kMusketWare} + 1);
        r.home().stock[kMusketWare] = 1;
        for (int i = 0; i < 3; ++i)
            r.w().add_soldier(soldier_at(kStrategyPlanner, fixture::kSwordsman, 0, 3, 3));
        r.e().recruit(*r.p);
        // Without room a swordsman makes way for the muskets in stock.
        EXPECT_EQ(r.given<SoldierCommand>().size(), c.room ? 0u : 1u) << "units " << c.units;
    }
}

// The stone tower's building type. The plain fixture's table does not have it, which the first
// tower test relies on.
constexpr std::uint32_t kTower = 20305;

constexpr std::int32_t kWatchTowerKind = 16;

// The home city's market at (3, 3) on meadow of the city, with the stone
// tower in the table; a watch tower right of it when asked.
struct TowerSite : Recruiting {
    explicit TowerSite(bool watch = false)
        : Recruiting({}, [](Game& game) {
              // The table is moved into the builder, extended and moved back, so pointers to
              // building types must be fetched again afterwards, as the constructor body does.
              fixture::TableBuilder b(std::move(game.buildings));
              b.add(fixture::building_type(kTower, 1, 1, fixture::kKindBuilding));
              b.add(fixture::building_type(fixture::kWatchTower, 1, 1, fixture::kKindBuilding,
                                           kWatchTowerKind));
              game.buildings = std::move(b.table);
          }) {
        const assets::BuildingTable& table = s.g.game.buildings;
        for (std::uint16_t y = 0; y < 8; ++y) {
            for (std::uint16_t x = 0; x < 8; ++x) {
                // Leaves out x 3 to 5 and y 3 to 4, the 3 x 2 cells that the market takes up at
                // the end of the constructor.
                if (x >= 3 && x < 6 && y >= 3 && y < 5) continue;
                // The market ends at x 5, so (6, 3) touches its right side.
                const bool tower = watch && x == 6 && y == 3;
                const assets::BuildingType& type =
                    *table.by_id(tower ? fixture::kWatchTower : fixture::kMeadow);
                EXPECT_TRUE(w().islands[0].map.build(type, x, y, 0, 0, kStrategyPlanner, 0).ok());
            }
        }
        market(3, 3);
    }
};

TEST(MarketTower, NoTowerWithoutABuildingOrWithoutTheTowerType) {
    Recruiting plain;
    plain.market(3, 3);
    EXPECT_FALSE(plain.e().market_tower(*plain.p, plain.home(), 3, 3));  // no tower type
    EXPECT_TRUE(plain.given<BuildOrder>().empty());

    TowerSite site;
    // The tower type exists here and (8, 20) lies outside the 8 x 8 cells, so the refusal comes
    // from the missing building and not from the table.
    EXPECT_FALSE(site.e().market_tower(*site.p, site.home(), 8, 20));  // off the grid: no building
    EXPECT_TRUE(site.given<BuildOrder>().empty());
}

TEST(MarketTower, CellsOfOtherCitiesAreNeverOffered) {
    TowerSite site;
    // Both rings round the 3 x 2 market belong to another city.
    IslandMap& map = site.w().islands[0].map;
    // Two rings round the market reach from 3 - 2 = 1 to 5 + 2 = 7 in x and from 3 - 2 = 1 to 4 +
    // 2 = 6 in y.
    for (std::uint32_t y = 1; y <= 6; ++y) {
        for (std::uint32_t x = 1; x <= 7; ++x) {
            if (x >= 3 && x < 6 && y >= 3 && y < 5) continue;
            // Only the city number changes. The cells still belong to the planner, so it takes the
            // comparison of cities to rule them out.
            map.cell(x, y).city = 7;
        }
    }
    EXPECT_FALSE(site.e().market_tower(*site.p, site.home(), 3, 3));
    EXPECT_TRUE(site.given<BuildOrder>().empty());
}

TEST(MarketTower, AWatchTowerBesideTheMarketStopsTheSearchWithoutBuilding) {
    // The cells round the market are the city's own meadow apart from the watch tower, so it is
    // the tower that ends the search.
    TowerSite site(true);
    EXPECT_FALSE(site.e().market_tower(*site.p, site.home(), 3, 3));
    EXPECT_TRUE(site.given<BuildOrder>().empty());
}

}  // namespace
}  // namespace tavro::sim::ai
