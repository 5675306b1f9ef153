#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/fleet/fleet.h"
#include "sim/simulation.h"
#include "tests/sim/ai/supply_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::SupplyGame;

constexpr std::uint8_t kSpices = 47;
constexpr std::uint8_t kIronOre = 2;
constexpr std::uint8_t kGold = 3;
constexpr std::uint64_t kMinute = 60'000;

// The supply world's three 8 x 8 grass islands at world (1, 1), (11, 1) and
// (21, 1) and a fourth at (1, 11), all known to the computer and of size
// class 2 unless a test says otherwise; the computer, rich and without a
// city, has a sloop far out at sea and opens an attempt that asks for the 64
// tiles such an island has. Every order the engine gives is kept.
struct Choice {
    SupplyGame t;
    std::vector<Command> orders;

    explicit Choice(Rules rules = {}, std::uint64_t time_ms = 100 * kMinute) : t(std::move(rules), time_ms) {
        t.island(1, 11);
        t.w().players[SupplyGame::kComputer].gold = 1'000'000;
        t.ship(SupplyGame::kComputer, 40, 40);
        for (std::uint16_t i = 0; i < t.w().islands.size(); ++i) {
            sized(i, 2);
            t.w().islands[i].set_explored(SupplyGame::kComputer);
        }
        open(0, 64);
        t.e().order_watch = [this](const Command& order, const CommandResult&) { orders.push_back(order); };
    }
    Engine& e() { return t.e(); }
    AiPlayer& p() { return t.p(); }
    Settlement& s() { return p().settlement; }
    WorldIsland& isle(std::uint16_t island) { return t.w().islands[island]; }

    // An attempt as the root task opens it, the cursor before the first
    // island; by default a pass may ask for less all the way down.
    void open(std::uint8_t crop, std::int32_t need, std::int32_t least_need = 0) {
        s().active = true;
        s().crop = crop;
        s().need = need;
        s().min_need = least_need;
        s().island_cursor = 0xFFFF;
    }
    void sized(std::uint16_t island, std::uint16_t size_class) {
        isle(island).template_number = 1;
        isle(island).size_class = size_class;
    }
    // An island of open sea (its rim sailable) of size class 2 that the
    // computer has never seen; its index.
    std::uint16_t sea(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        const auto number = static_cast<std::uint16_t>(t.w().islands.size() + 1);
        WorldIsland isle = fixture::make_island(number, x, y, w, h, t.g.game.buildings.by_id(fixture::kSea));
        isle.template_number = 1;
        isle.size_class = 2;
        EXPECT_TRUE(t.w().add_island(std::move(isle), &t.g.game.buildings).ok());
        return static_cast<std::uint16_t>(t.w().islands.size() - 1);
    }
    void no_ships() {
        t.w().erase_ships([](const Ship&) { return true; });
        s().ship = 0;
    }
    void fertile(std::uint16_t island, std::uint8_t crop) {
        isle(island).header().fertility |= std::uint32_t{1} << (crop - 45);
    }
    assets::IslandHeader::Deposit& deposit(std::uint16_t island, std::uint8_t kind, std::uint8_t small,
                                           std::uint16_t value) {
        assets::IslandHeader::Deposit d;
        d.kind = kind;
        d.x = 6;
        d.y = 6;
        d.flag = small;
        d.value = value;
        return isle(island).deposits.emplace_back(d);
    }
    // The island a call chose, none when it pushed nothing.
    std::optional<std::uint16_t> pick() {
        p().tasks.clear();
        e().pick_island(p());
        if (p().tasks.empty()) return std::nullopt;
        EXPECT_EQ(p().tasks, (std::vector<std::uint8_t>{Engine::kSettleArea}));
        return static_cast<std::uint16_t>(s().island);
    }
    template <typename T>
    std::vector<T> given() const {
        std::vector<T> list;
        for (const Command& c : orders) {
            if (const T* o = std::get_if<T>(&c)) list.push_back(*o);
        }
        return list;
    }
};

// --- what the player knows and wants ----------------------------------------------

TEST(IslandChoice, AnIslandIsKnownSeenExploredOrByACityAndAlwaysByTheClassicAI) {
    Choice f;
    WorldIsland& unknown = f.isle(3);
    unknown.explored.clear();
    EXPECT_FALSE(f.e().knows_island(f.p(), 3));
    unknown.set_settled(SupplyGame::kComputer);
    EXPECT_TRUE(f.e().knows_island(f.p(), 3));
    unknown.player_bits.clear();
    f.t.city(3, 0, SupplyGame::kComputer);
    EXPECT_TRUE(f.e().knows_island(f.p(), 3));
    EXPECT_TRUE(f.e().knows_island(f.p(), 1));  // explored
    EXPECT_FALSE(f.e().knows_island(f.p(), 9));

    Choice classic(fixture::classic_ai_rules());
    classic.isle(3).explored.clear();
    EXPECT_TRUE(classic.e().knows_island(classic.p(), 3));
}

TEST(IslandChoice, TheGoalAsksForGoldOrOreUnlessACityHasIt) {
    struct Case {
        const char* name;
        std::uint8_t goal;
        std::uint8_t home_deposit;  // on the computer's city's island, 0 none
        std::uint8_t small;
        std::uint8_t crop;
    };
    const Case cases[] = {
        {"economy", Goal::economy, 0, 0, 0},
        {"gold", Goal::gold, 0, 0, kGold},
        {"gold, a small deposit at home", Goal::gold, kGold, 1, kGold},
        {"gold, a large deposit at home", Goal::gold, kGold, 0, 0},
        {"military", Goal::military, 0, 0, kIronOre},
        {"military, a small vein at home", Goal::military, kIronOre, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choice f;
        f.t.city(0, 0, SupplyGame::kComputer);
        if (c.home_deposit != 0) f.deposit(0, c.home_deposit, c.small, 100);
        f.p().goal = c.goal;
        EXPECT_EQ(f.e().goal_crop(f.p()), c.crop);
    }
    Choice classic(fixture::classic_ai_rules());
    classic.p().goal = Goal::gold;
    EXPECT_EQ(classic.e().goal_crop(classic.p()), 0);
}

TEST(IslandChoice, ADepositIsFreeWhileItLastsAndNoCityHoldsItsTile) {
    Choice f;
    assets::IslandHeader::Deposit& d = f.deposit(1, kIronOre, 0, 100);
    EXPECT_TRUE(f.e().free_deposit(1, kIronOre));
    EXPECT_FALSE(f.e().free_deposit(1, kGold));
    d.value = 0;
    EXPECT_FALSE(f.e().free_deposit(1, kIronOre));
    d.value = 1;
    f.isle(1).map.cell(6, 6).city = 0;
    EXPECT_FALSE(f.e().free_deposit(1, kIronOre));
    EXPECT_FALSE(f.e().free_deposit(7, kIronOre));
}

// --- the tests an island must pass ---------------------------------------------

// Only island 1 would do; islands 2 and 3 take the partner's other cities.
TEST(IslandChoice, SmallRivalsKeepAnIslandUnlessItsDepositIsContested) {
    struct Case {
        const char* name;
        std::uint32_t partner_cities;  // the first on island 1
        bool gold_goal;                // crop and goal gold, a free gold deposit on island 1
        std::uint8_t stance;
        bool chosen;
    };
    const Case cases[] = {
        {"a rival with 2 cities", 2, false, Stance::neutral, false},
        {"a rival with 3 cities", 3, false, Stance::neutral, true},
        {"contested for its gold", 2, true, Stance::neutral, true},
        {"not against a friend", 2, true, Stance::friendly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choice f;
        f.sized(0, 0);
        for (std::uint32_t i = 0; i < c.partner_cities; ++i)
            f.t.city(static_cast<std::uint16_t>(1 + i), 0, SupplyGame::kPartner);
        for (std::uint16_t island = 2; island < 4; ++island) f.sized(island, 0);
        if (c.gold_goal) {
            f.p().goal = Goal::gold;
            f.open(kGold, 64);
            f.deposit(1, kGold, 0, 100);
        }
        f.p().stances.assign(f.t.w().players.size(), Stance::neutral);
        f.p().stances[SupplyGame::kPartner] = c.stance;
        EXPECT_EQ(f.e().island_contested(f.p(), 1), c.gold_goal && c.stance == Stance::neutral);
        EXPECT_EQ(f.pick(), c.chosen ? std::optional<std::uint16_t>(1) : std::nullopt);
    }
    // Natives are no rivals.
    Choice f;
    f.sized(0, 0);
    f.sized(2, 0);
    f.sized(3, 0);
    f.t.city(1, 0, SupplyGame::kVillagers);
    EXPECT_EQ(f.pick(), std::optional<std::uint16_t>(1));
}

TEST(IslandChoice, AnIslandGivenUpLatelyIsSkippedFor45Minutes) {
    for (const std::uint64_t minutes : {44u, 46u}) {
        SCOPED_TRACE(minutes);
        Choice f;
        f.t.home(f.t.city(0, 0, SupplyGame::kComputer));
        const std::uint64_t now = f.t.w().time_ms;
        f.p().left_islands = {{3, now - 50 * kMinute}, {1, now - minutes * kMinute}, {2, now - kMinute}};
        // From the home on island 0 the search takes 1, 3 and 2.
        const std::optional<std::uint16_t> chosen = f.pick();
        if (minutes == 44) {
            EXPECT_EQ(chosen, std::optional<std::uint16_t>(3));
            EXPECT_EQ(f.p().left_islands.size(), 2u);  // 50 minutes ago is forgotten
            EXPECT_EQ(f.pick(), std::nullopt);         // 2 was given up a minute ago
        } else {
            EXPECT_EQ(chosen, std::optional<std::uint16_t>(1));
            EXPECT_EQ(f.pick(), std::optional<std::uint16_t>(3));
            EXPECT_EQ(f.p().left_islands,
                      (std::vector<std::pair<std::uint16_t, std::uint64_t>>{{2, now - kMinute}}));
        }
    }
}

TEST(IslandChoice, TheColonysCropOreOrGoldMustBeThere) {
    struct Case {
        const char* name;
        std::uint8_t goal;
        std::uint8_t crop;
        std::uint8_t deposit;  // its kind, 0 none
        std::uint8_t small;
        std::uint16_t value;
        bool fertile;  // for the crop
        bool crops_known;
        bool chosen;
    };
    const Case cases[] = {
        {"spices where they grow", Goal::economy, kSpices, 0, 0, 0, true, true, true},
        {"spices where they do not", Goal::economy, kSpices, 0, 0, 0, false, true, false},
        {"spices, the crops unknown", Goal::economy, kSpices, 0, 0, 0, true, false, false},
        {"ore for the army: a small free vein", Goal::military, kIronOre, kIronOre, 1, 100, false, true,
         true},
        {"ore for the army: the vein used up", Goal::military, kIronOre, kIronOre, 1, 0, false, true, false},
        {"ore for the army: no vein", Goal::military, kIronOre, 0, 0, 0, false, true, false},
        {"ore without the goal: a small vein", Goal::economy, kIronOre, kIronOre, 1, 100, false, true, false},
        {"ore without the goal: a large vein used up", Goal::economy, kIronOre, kIronOre, 0, 0, false, true,
         true},
        {"gold for the goal: a large free deposit", Goal::gold, kGold, kGold, 0, 100, false, true, true},
        {"gold for the goal: a small one", Goal::gold, kGold, kGold, 1, 100, false, true, false},
        {"gold for the goal: used up", Goal::gold, kGold, kGold, 0, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choice f;
        for (const std::uint16_t other : {0, 2, 3}) f.sized(other, 0);
        f.p().goal = c.goal;
        f.open(c.crop, 64);
        if (c.deposit != 0) f.deposit(1, c.deposit, c.small, c.value);
        if (c.fertile) f.fertile(1, c.crop);
        if (!c.crops_known) {
            f.isle(1).explored.clear();
            f.isle(1).set_settled(SupplyGame::kComputer);  // seen, not explored
        }
        EXPECT_EQ(f.pick(), c.chosen ? std::optional<std::uint16_t>(1) : std::nullopt);
    }
}

TEST(IslandChoice, AFirstCityWantsALargeIslandWithTheLandAskedFor) {
    struct Case {
        const char* name;
        std::uint16_t size_class;
        std::uint32_t cities;
        std::int32_t need;
        bool chosen;
    };
    const Case cases[] = {
        {"size class 2", 2, 0, 64, true},
        {"size class 1, the first city", 1, 0, 64, false},
        {"size class 1, the third city", 1, 2, 64, true},
        {"size class 0, the third city", 0, 2, 64, false},
        {"65 tiles asked for", 2, 0, 65, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choice f;
        for (const std::uint16_t other : {0, 2, 3}) f.sized(other, 0);
        f.sized(1, c.size_class);
        f.p().city_count = c.cities;
        f.open(0, c.need);
        EXPECT_EQ(f.pick(), c.chosen ? std::optional<std::uint16_t>(1) : std::nullopt);
    }
    Choice unknown;
    for (const std::uint16_t other : {0, 2, 3}) unknown.sized(other, 0);
    unknown.isle(1).explored.clear();
    EXPECT_EQ(unknown.pick(), std::nullopt);
}

// --- the order and the passes -----------------------------------------------------

TEST(IslandChoice, TheSearchGoesNearestFirstAndOnBehindItsChoice) {
    Choice f;
    // The Kontor at world (4, 4): island 0 lies 2 away, islands 1 and 3 both
    // 122 (the first by number first), island 2 442.
    f.t.home(f.t.city(0, 0, SupplyGame::kComputer, 3, 3));
    EXPECT_EQ(f.pick(), std::optional<std::uint16_t>(1));
    EXPECT_EQ(f.s().island_cursor, 1);
    EXPECT_EQ(f.pick(), std::optional<std::uint16_t>(3));
    EXPECT_EQ(f.pick(), std::optional<std::uint16_t>(2));
    EXPECT_EQ(f.pick(), std::nullopt);  // the pass is over
    EXPECT_EQ(f.s().island_cursor, 0xFFFF);
    EXPECT_EQ(f.s().need, 64 - 50);
    EXPECT_EQ(f.pick(), std::optional<std::uint16_t>(1));

    // The classic AI takes them by number.
    Choice classic(fixture::classic_ai_rules());
    classic.t.home(classic.t.city(0, 0, SupplyGame::kComputer, 3, 3));
    EXPECT_EQ(classic.pick(), std::optional<std::uint16_t>(1));
    EXPECT_EQ(classic.pick(), std::optional<std::uint16_t>(2));
    EXPECT_EQ(classic.pick(), std::optional<std::uint16_t>(3));
}

TEST(IslandChoice, ACursorBeyondTheIslandsEndsThePass) {
    Choice f;
    f.s().island_cursor = 10;  // a random start in a world of four islands
    EXPECT_EQ(f.pick(), std::nullopt);
    EXPECT_EQ(f.s().island_cursor, 0xFFFF);
    EXPECT_EQ(f.s().need, 64 - 50);
    EXPECT_EQ(f.pick(), std::optional<std::uint16_t>(0));
}

TEST(IslandChoice, PassesAskForLessThenForNoCropThenGiveUp) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        Choice f(classic ? fixture::classic_ai_rules() : Rules{});
        for (std::uint16_t i = 0; i < 4; ++i) f.sized(i, 0);
        f.open(kSpices, Engine::kColonyNeed, Engine::kLeastNeed);
        f.s().last_crop = 45;
        for (int pass = 1; pass <= 30; ++pass) EXPECT_EQ(f.pick(), std::nullopt);
        EXPECT_EQ(f.s().need, 300);
        EXPECT_EQ(f.s().crop, kSpices);
        EXPECT_EQ(f.pick(), std::nullopt);
        EXPECT_EQ(f.s().need, 1800);
        EXPECT_EQ(f.s().crop, 0);
        EXPECT_EQ(f.s().last_crop, kSpices);
        EXPECT_EQ(f.s().min_need, 300);
        for (int pass = 1; pass <= 30; ++pass) EXPECT_EQ(f.pick(), std::nullopt);
        EXPECT_EQ(f.s().need, 300);
        EXPECT_FALSE(f.s().exploring);
        EXPECT_FALSE(f.p().no_colony_island);
        f.t.w().time_ms += 5000;
        EXPECT_EQ(f.pick(), std::nullopt);
        EXPECT_TRUE(f.s().exploring);
        EXPECT_TRUE(f.p().no_colony_island);
        EXPECT_EQ(f.s().last_crop, 0);
        EXPECT_EQ(f.s().changed_at, static_cast<std::int64_t>(f.t.w().time_ms));
        EXPECT_TRUE(f.given<ShipOrder>().empty());  // every island known
    }
}

TEST(IslandChoice, NothingWithoutIslandsOrShips) {
    fixture::AiGame g({fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer)},
                      {}, 0, [](fixture::Game& game) {
                          while (!game.world.islands.empty())
                              EXPECT_TRUE(game.world.remove_island(0, &game.buildings).ok());
                      });
    g.world().add_ship(fixture::sloop_with(1, {0}, 0, 30, 30));
    AiPlayer& p = g.record(0);
    p.settlement.active = true;
    p.settlement.island_cursor = 3;
    const AiPlayer before = p;
    g.engine().pick_island(p);
    EXPECT_EQ(p, before);

    Choice shipless;
    shipless.no_ships();
    const AiPlayer kept = shipless.p();
    shipless.e().pick_island(shipless.p());
    EXPECT_EQ(shipless.p(), kept);
}

// --- exploring ------------------------------------------------------------------

TEST(IslandChoice, APassWithoutAnIslandSendsTheShipToTheNearestUnknownOne) {
    Choice f;
    // Two sea islands the computer has not seen, their rims at equal distance
    // from the ship at (40, 40): (40, 33) of the first, (40, 47) of the second.
    f.sea(37, 27, 7, 7);
    f.sea(37, 47, 7, 7);
    f.open(0, 65);  // no island is large enough
    EXPECT_EQ(f.pick(), std::nullopt);
    const std::vector<ShipOrder> sent = f.given<ShipOrder>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].player, SupplyGame::kComputer);
    EXPECT_EQ(sent[0].ship, f.s().ship);
    EXPECT_EQ(sent[0].target, (Target{Target::kPoint, 0, 0, 40, 33, 0, 0}));
    EXPECT_FALSE(sent[0].attack || sent[0].attack_move || sent[0].queued);
    EXPECT_NE(f.s().ship, 0u);  // the first ship became the settling ship
    EXPECT_EQ(f.s().need, 65 - 50);
    // While it sails the search waits.
    EXPECT_TRUE(f.e().exploring(f.p()));
    const std::uint16_t cursor = f.s().island_cursor;
    EXPECT_EQ(f.pick(), std::nullopt);
    EXPECT_EQ(f.s().island_cursor, cursor);
}

TEST(IslandChoice, ExploringLooksAtUnknownCropsOnlyOfIslandsFreeOfSmallRivals) {
    struct Case {
        const char* name;
        std::uint8_t crop;
        bool seen;  // the island's settled bit only
        bool partner_city;
        bool sent;
    };
    const Case cases[] = {
        {"never seen", 0, false, false, true},
        {"never seen, a rival there", 0, false, true, true},
        {"seen, no crop asked for", 0, true, false, false},
        {"seen, a crop asked for", kSpices, true, false, true},
        {"seen, a crop asked for, a rival there", kSpices, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choice f;
        const std::uint16_t island = f.sea(37, 27, 7, 7);
        if (c.seen) f.isle(island).set_settled(SupplyGame::kComputer);
        if (c.partner_city) f.t.city(island, 0, SupplyGame::kPartner);
        f.open(c.crop, 64);
        EXPECT_EQ(f.e().explore_next(f.p()), c.sent);
        EXPECT_EQ(f.given<ShipOrder>().size(), c.sent ? 1u : 0u);
    }
    // Too small for a first city.
    Choice f;
    f.sized(f.sea(37, 27, 7, 7), 1);
    EXPECT_FALSE(f.e().explore_next(f.p()));
    f.p().city_count = 2;
    EXPECT_TRUE(f.e().explore_next(f.p()));
    // No ship at all.
    f.no_ships();
    EXPECT_FALSE(f.e().explore_next(f.p()));
}

TEST(IslandChoice, AShipLyingAtAnUnexploredIslandIsOrderedToExploreItOnce) {
    Choice f;
    const std::uint16_t island = f.sea(37, 30, 8, 8);
    Ship& ship = f.t.w().ships.front();
    f.s().ship = ship.id;
    ship.x = 40;
    ship.y = 33;
    EXPECT_TRUE(f.e().exploring(f.p()));
    EXPECT_TRUE(f.e().exploring(f.p()));
    EXPECT_EQ(f.given<ExploreOrder>(), (std::vector<ExploreOrder>{{SupplyGame::kComputer, ship.id}}));
    EXPECT_EQ(f.pick(), std::nullopt);  // the search waits for it
    EXPECT_EQ(f.s().island_cursor, 0xFFFF);

    // An island it explored, or one a small rival holds, is not explored.
    for (const bool rival : {false, true}) {
        SCOPED_TRACE(rival ? "a rival's island" : "an explored island");
        Choice g;
        ASSERT_EQ(g.sea(37, 30, 8, 8), island);
        if (rival) {
            g.t.city(island, 0, SupplyGame::kPartner);
        } else {
            g.isle(island).set_explored(SupplyGame::kComputer);
        }
        Ship& at = g.t.w().ships.front();
        g.s().ship = at.id;
        at.x = 40;
        at.y = 33;
        EXPECT_FALSE(g.e().exploring(g.p()));
        EXPECT_TRUE(g.given<ExploreOrder>().empty());
    }
    // A ship that is no longer the player's is forgotten.
    Choice lost;
    lost.s().ship = lost.t.w().ships.front().id;
    lost.t.w().ships.front().owner = SupplyGame::kPartner;
    EXPECT_FALSE(lost.e().exploring(lost.p()));
    EXPECT_EQ(lost.s().ship, 0u);
}

// --- the pirate -------------------------------------------------------------------

struct PirateChoice : Choice {
    explicit PirateChoice(std::uint16_t nests) {
        t.w().factions[fixture::kPirates].nest_scaling = Scaling{nests, 0, 0, nests, nests};
        t.w().add_ship(fixture::sloop_with(SupplyGame::kPirate, {0}, 0, 50, 50));
        for (std::uint16_t i = 0; i < t.w().islands.size(); ++i) sized(i, 3);
    }
    AiPlayer& pirate() {
        for (AiPlayer& record : t.g.state().players) {
            if (record.player == SupplyGame::kPirate) return record;
        }
        ADD_FAILURE() << "no pirate record";
        return t.g.state().players.front();
    }
    std::optional<std::uint16_t> pirate_pick() {
        AiPlayer& q = pirate();
        q.tasks.clear();
        e().pick_island(q);
        if (q.tasks.empty()) return std::nullopt;
        return static_cast<std::uint16_t>(q.settlement.island);
    }
};

TEST(IslandChoice, ThePirateTakesLargerIslandsPassByPass) {
    PirateChoice f(1);
    f.sized(2, 1);
    f.sized(3, 2);
    Settlement& s = f.pirate().settlement;
    s.island_cursor = 0xFFFF;
    // The first pass takes only an island of size class 0 or 1.
    EXPECT_EQ(f.pirate_pick(), std::optional<std::uint16_t>(2));
    EXPECT_EQ(s.rounds, 0u);
    EXPECT_EQ(s.island_cursor, 2);
    // Without it, island 3 of size class 2 waits for the second completed
    // pass: two passes of the call go by without a choice.
    f.sized(2, 3);
    f.t.w().time_ms += 1000;
    EXPECT_EQ(f.pirate_pick(), std::nullopt);
    EXPECT_EQ(s.rounds, 2u);
    EXPECT_EQ(s.changed_at, static_cast<std::int64_t>(f.t.w().time_ms));
    EXPECT_EQ(f.pirate_pick(), std::optional<std::uint16_t>(3));
    EXPECT_EQ(s.rounds, 2u);
}

TEST(IslandChoice, ThePirateKeepsAwayFromItsNestsRegionsForSixPasses) {
    // Two regions split at x 32: islands 0 to 3 in the first, a fifth island
    // at (41, 11) in the second.
    PirateChoice f(2);
    f.t.island(41, 11);
    f.sized(4, 3);
    f.t.city(1, 0, SupplyGame::kPirate);
    Settlement& s = f.pirate().settlement;
    s.island_cursor = 0xFFFF;
    std::optional<std::uint16_t> chosen;
    for (int call = 0; call < 10 && !chosen; ++call) chosen = f.pirate_pick();
    // The far island's class 3 waits for the third pass; the nest's own
    // island is never taken.
    EXPECT_EQ(chosen, std::optional<std::uint16_t>(4));
    EXPECT_EQ(s.rounds, 3u);

    PirateChoice one(1);
    one.t.city(1, 0, SupplyGame::kPirate);
    Settlement& only = one.pirate().settlement;
    only.island_cursor = 0xFFFF;
    chosen.reset();
    for (int call = 0; call < 10 && !chosen; ++call) {
        chosen = one.pirate_pick();
        if (!chosen) {
            EXPECT_LE(only.rounds, 7u);
        }
    }
    // Its only region holds the nest: from the seventh completed pass on the
    // other islands are taken, the nest's own never.
    EXPECT_EQ(chosen, std::optional<std::uint16_t>(0));
    EXPECT_EQ(only.rounds, 7u);
}

}  // namespace
}  // namespace tavro::sim::ai
