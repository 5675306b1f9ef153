#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/orders/command.h"
#include "sim/world/house.h"
#include "tests/sim/ai/strategy_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::ai {

namespace {

using fixture::Game;
using fixture::kStrategyOther;
using fixture::kStrategyPerson;
using fixture::kStrategyPlanner;
using fixture::make_city;
using fixture::sloop_with;
using fixture::soldier_at;
using fixture::StrategyGame;

constexpr std::uint8_t kBoardMission = 5;
constexpr std::int32_t kWatchTowerKind = 16;

// The planner at home on island 0 and at war with the person, whose town on
// island 1 has a market at (3, 3) and `buildings` buildings in all.
struct Scan {
    StrategyGame s;
    AiPlayer* p = nullptr;
    std::vector<Command> orders;

    explicit Scan(std::size_t computers = 1)
        : s(computers, {}, false, [](Game& game) {
              fixture::TableBuilder b(std::move(game.buildings));
              b.add(fixture::building_type(fixture::kWatchTower, 1, 1, fixture::kKindBuilding,
                                           kWatchTowerKind));
              game.buildings = std::move(b.table);
          }) {
        p = &s.planner();
        s.e().order_watch = [this](const Command& order, const CommandResult&) { orders.push_back(order); };
        City town = make_city(1, 0, kStrategyPerson);
        town.kontor_x = 0;
        town.kontor_y = 0;
        w().add_city(town);
        s.war(kStrategyPlanner, kStrategyPerson);
        const assets::BuildingType& market = *s.g.game.buildings.by_id(fixture::kMarket);
        EXPECT_TRUE(w().islands[1].map.build(market, 3, 3, 0, 0, kStrategyPerson, 0).ok());
    }
    Engine& e() { return s.e(); }
    World& w() { return s.w(); }
    const City& town() { return *w().city(1, 0); }
    // Production records on the market's cells: one building each.
    void buildings(std::uint16_t n) {
        for (std::uint16_t i = 0; i < n; ++i) {
            Production prod;
            prod.island = 1;
            prod.x = static_cast<std::uint16_t>(3 + i % 3);
            prod.y = static_cast<std::uint16_t>(3 + i / 3);
            prod.in_use = 1;
            prod.countdown = i;
            w().productions.push_back(prod);
        }
    }
    void near_home(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i)
            w().add_soldier(soldier_at(kStrategyPlanner, fixture::kSwordsman, 0, 2, 3));
    }
    void on_town_island(std::uint32_t n) {
        const WorldIsland& island = w().islands[1];
        for (std::uint32_t i = 0; i < n; ++i) {
            w().add_soldier(soldier_at(kStrategyPlanner, fixture::kSwordsman, 1,
                                       static_cast<std::int32_t>(island.x) + 6,
                                       static_cast<std::int32_t>(island.y) + 6));
        }
    }
    template <typename T>
    std::vector<T> given() const {
        return fixture::orders_of<T>(orders);
    }
};

TEST(AttackOk, SoldiersOnTheIslandBuildingsAndSoldiersNearHome) {
    struct Case {
        std::uint32_t on_island;
        std::uint16_t buildings;
        std::uint32_t near_home;
        bool ok;
    };
    for (const Case c : {Case{9, 5, 4, true}, Case{10, 5, 4, false}, Case{0, 4, 4, false},
                         Case{0, 5, 3, false}, Case{0, 5, 4, true}}) {
        Scan t;
        t.buildings(c.buildings);
        t.near_home(c.near_home);
        t.on_town_island(c.on_island);
        EXPECT_EQ(t.e().attack_ok(*t.p, t.town()), c.ok) << c.on_island << " on the island, " << c.buildings
                                                         << " buildings, " << c.near_home << " near home";
    }
}

TEST(Defences, AWatchTowerDefendsAndTheTableIsMadeAgainAfterTheIslandChanged) {
    Scan t;
    EXPECT_FALSE(t.e().defenceless(1, 0));  // its market
    EXPECT_TRUE(t.e().defenceless(1, 1));
    EXPECT_FALSE(t.e().defenceless(99, 0));  // no such island

    // A watch tower of city 1 written behind the revision's back: the kept
    // table does not see it until the island's tiles count as changed.
    IslandMap& map = t.w().islands[1].map;
    const std::uint64_t before = t.e().island_revision(1);
    const MapCell tower = [&] {
        IslandMap scratch(8, 8);
        EXPECT_TRUE(
            scratch.build(*t.s.g.game.buildings.by_id(fixture::kWatchTower), 0, 0, 0, 0, kStrategyPerson, 1)
                .ok());
        return scratch.cell(0, 0);
    }();
    map.cell(7, 7) = tower;
    ASSERT_EQ(t.e().island_revision(1), before);
    EXPECT_TRUE(t.e().defenceless(1, 1));
    map.touch_all();
    EXPECT_FALSE(t.e().defenceless(1, 1));
}

TEST(StartAttack, TheBestArmedShipBoardsAtHomeAndOnlyOneAttackAtATime) {
    Scan t;
    t.near_home(4);
    t.w().add_ship(sloop_with(kStrategyPlanner, {0, 0, 0}, 2));
    const std::uint32_t ship = t.w().ships.back().id;
    t.e().start_attack(*t.p, t.town());
    const auto sailing = t.given<ShipOrder>();
    ASSERT_EQ(sailing.size(), 1u);
    EXPECT_EQ(sailing[0].target.kind, Target::kCity);
    EXPECT_EQ(sailing[0].target.island, 0);  // boards at home
    const ShipNote& note = Engine::note(*t.p, ship);
    EXPECT_EQ(note.mission, kBoardMission);
    EXPECT_EQ(note.target, 256u);  // island 1, city 0
    EXPECT_EQ(note.timer, 80);
    // The soldiers at home gather at its Kontor, (2, 2) of island 0.
    const auto gathering = t.given<SoldierOrder>();
    ASSERT_EQ(gathering.size(), 1u);
    EXPECT_EQ(gathering[0].units.size(), 4u);
    EXPECT_EQ(gathering[0].target.kind, Target::kHalfPoint);
    EXPECT_EQ(gathering[0].target.x, 2 * (t.w().islands[0].x + 2) + 1);

    // A second ship: no second attack while the first one runs.
    t.w().add_ship(sloop_with(kStrategyPlanner, {0, 0, 0}, 2));
    t.orders.clear();
    t.e().start_attack(*t.p, t.town());
    EXPECT_TRUE(t.orders.empty());
}

TEST(TargetScan, NeverAComputerThatIsNotTheWarTarget) {
    for (const bool war_target : {false, true}) {
        Scan t(2);
        t.w().islands[1].set_explored(kStrategyPlanner);  // it knows the island
        t.w().city(1, 0)->owner = kStrategyOther;
        t.s.war(kStrategyPlanner, kStrategyOther);
        t.buildings(5);
        t.near_home(4);
        t.w().add_ship(sloop_with(kStrategyPlanner, {0, 0, 0}, 2));
        t.p->war_target = war_target ? kStrategyOther : 255;
        t.p->scan_cursor = 0;
        t.e().target_scan(*t.p);
        EXPECT_EQ(t.given<ShipOrder>().size(), war_target ? 1u : 0u) << war_target;
    }
    // A city on an island the computer does not know is no target.
    Scan t(2);
    t.w().city(1, 0)->owner = kStrategyOther;
    t.s.war(kStrategyPlanner, kStrategyOther);
    t.buildings(5);
    t.near_home(4);
    t.w().add_ship(sloop_with(kStrategyPlanner, {0, 0, 0}, 2));
    t.p->war_target = kStrategyOther;
    t.p->scan_cursor = 0;
    t.e().target_scan(*t.p);
    EXPECT_TRUE(t.given<ShipOrder>().empty());
}

TEST(IslandEnemies, PlayersAtWarWithSoldiersOrACityThereInPlayerOrder) {
    Scan t(2);
    // The person has a city on island 1; the other computer is no enemy while
    // at peace, and a soldier of it on the island makes it one at war.
    EXPECT_EQ(t.e().island_enemies(*t.p, 1), (std::vector<std::uint8_t>{kStrategyPerson}));
    t.w().add_soldier(soldier_at(kStrategyOther, fixture::kSwordsman, 1, 13, 3));
    t.s.war(kStrategyPlanner, kStrategyOther);
    EXPECT_EQ(t.e().island_enemies(*t.p, 1), (std::vector<std::uint8_t>{kStrategyPerson, kStrategyOther}));
    EXPECT_TRUE(t.e().island_enemies(*t.p, 2).empty());
}

TEST(TargetScan, AnOutpostOnASmallIslandSharedWithTheComputerIsRaidedByShip) {
    for (const bool guarded : {false, true}) {
        Scan t;
        t.w().add_city(make_city(1, 1, kStrategyPlanner));  // its own city on the island
        t.buildings(1);                                     // the market, and a house
        House house;
        house.island = 1;
        house.city = 0;
        t.w().houses.push_back(house);
        if (guarded) t.w().add_soldier(soldier_at(kStrategyPerson, fixture::kSwordsman, 1, 13, 3));
        t.w().add_ship(sloop_with(kStrategyPlanner, {0, 0, 0}, 2));
        const std::uint32_t ship = t.w().ships.back().id;
        t.p->scan_cursor = 0;  // the person's town comes next
        t.e().target_scan(*t.p);
        const auto sailing = t.given<ShipOrder>();
        if (guarded) {
            EXPECT_TRUE(sailing.empty());
            continue;
        }
        ASSERT_EQ(sailing.size(), 1u);
        EXPECT_EQ(sailing[0].target.kind, Target::kBuilding);
        EXPECT_EQ(sailing[0].target.island, 1);
        EXPECT_EQ(sailing[0].target.x, 0u);  // its Kontor
        EXPECT_EQ(Engine::note(*t.p, ship).mission, 3);
        EXPECT_EQ(Engine::note(*t.p, ship).target, 256u);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
