#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/forces/pirates.h"
#include "sim/orders/command.h"
#include "tests/sim/ai/strategy_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::kStrategyPerson;
using fixture::kStrategyPlanner;
using fixture::sloop_with;
using fixture::StrategyGame;

constexpr std::uint8_t kSwordsmanAboard = 25;  // the swordsman's ware in a hold

struct Naval {
    StrategyGame s;
    AiPlayer* p = nullptr;
    std::vector<Command> orders;

    explicit Naval(bool pirates = false) : s(1, {}, pirates) {
        p = &s.planner();
        s.e().order_watch = [this](const Command& order, const CommandResult&) { orders.push_back(order); };
    }
    Engine& e() { return s.e(); }
    World& w() { return s.w(); }
    Ship& add(Ship ship) {
        w().add_ship(ship);
        return w().ships.back();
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

TEST(BestArmedShip, AnArmedShipWithRoomForThreeScoringAboveEight) {
    struct Case {
        std::vector<std::uint8_t> holds;
        std::uint8_t cannons;
        std::uint32_t eighths;  // of full health
        bool taken;
    };
    const Case cases[] = {
        {{0, 0}, 1, 8, false},                   // two free holds, nobody aboard
        {{0, 0, kSwordsmanAboard}, 1, 8, true},  // two free and one aboard
        {{0, 0, 0}, 0, 8, false},                // no cannon
        {{0, 0, 0}, 1, 6, false},                // 96 / 16 + 2 = 8
        {{0, 0, 0}, 1, 7, true},                 // 112 / 16 + 2 = 9
    };
    for (const Case& c : cases) {
        Naval n;
        Ship& ship = n.add(sloop_with(kStrategyPlanner, {}, c.cannons));
        ship.cargo.clear();
        for (const std::uint8_t ware : c.holds) {
            CargoSlot hold;
            hold.ware = ware;
            hold.amount = ware == 0 ? 0 : 1;
            ship.cargo.push_back(hold);
        }
        ship.hit_points = fixture::kSloopHealth * c.eighths / 8;
        Target home;
        home.kind = Target::kCity;
        const Ship* best = n.e().best_armed_ship(*n.p, home);
        EXPECT_EQ(best != nullptr, c.taken)
            << c.holds.size() << " holds, " << int{c.cannons} << " cannons, " << c.eighths << "/8";
    }
}

TEST(BestArmedShip, NoneWhileAShipAlreadySailsThereForSoldiers) {
    Naval n;
    const std::uint32_t busy = n.add(sloop_with(kStrategyPlanner, {0, 0, 0}, 1)).id;
    const std::uint32_t second = n.add(sloop_with(kStrategyPlanner, {0, 0, 0}, 2)).id;
    Target home;
    home.kind = Target::kCity;
    EXPECT_EQ(n.e().best_armed_ship(*n.p, home)->id, second);  // the better armed one
    n.w().ship(busy)->order_target = home;
    Engine::note(*n.p, busy).mission = 1;
    EXPECT_EQ(n.e().best_armed_ship(*n.p, home), nullptr);
}

TEST(Missions, ShipSendSetsTheNoteWhateverTheAnswer) {
    Naval n;
    Ship& ship = n.add(sloop_with(kStrategyPlanner, {0, 0, 0}, 1));
    const std::uint32_t id = ship.id;
    Engine::note(*n.p, id).supply_run = true;
    Target far;
    far.kind = Target::kPoint;
    far.x = 60;
    far.y = 60;
    n.e().ship_send(*n.p, ship, far, 5, 513);
    const auto sent = n.given<ShipOrder>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, far);
    EXPECT_FALSE(sent[0].attack);
    EXPECT_TRUE(sent[0].attack_move);  // an attack under the own AI may declare war
    EXPECT_FALSE(sent[0].queued);
    EXPECT_EQ(Engine::note(*n.p, id), (ShipNote{id, 5, 513, 10, 0, false, 0, 0, false}));
}

TEST(Missions, ArrivedShipsUnloadExploreAndLandOrCallTheLandingOff) {
    struct Case {
        std::uint8_t mission;
        bool peace;
        std::uint8_t mission_after;
    };
    for (const Case c : {Case{2, false, 0}, Case{10, false, 0}, Case{7, false, 0}, Case{7, true, 2}}) {
        Naval n;
        Ship& ship = n.add(sloop_with(kStrategyPlanner, {kSwordsmanAboard, kSwordsmanAboard, 0}, 1));
        ship.order_target.kind = Target::kPoint;  // arrived where it was sent
        ship.order_target.x = 30;
        ship.order_target.y = 30;
        const std::uint32_t id = ship.id;
        ShipNote& note = Engine::note(*n.p, id);
        note.mission = c.mission;
        note.target = kStrategyPerson;
        n.p->war_target = kStrategyPerson;
        n.p->war_looks = 3;
        const std::uint8_t treaty = c.peace ? treaty_in_force : treaty_none;
        n.w().diplomacy.relation(kStrategyPlanner, kStrategyPerson).peace = treaty;
        n.w().diplomacy.relation(kStrategyPerson, kStrategyPlanner).peace = treaty;
        n.e().missions(*n.p);
        SCOPED_TRACE(int{c.mission});
        EXPECT_EQ(Engine::note(*n.p, id).mission, c.mission_after);
        const bool unloads = c.mission == 2 || (c.mission == 7 && !c.peace);
        EXPECT_EQ(n.given<UnloadOrder>().size(), unloads ? 1u : 0u);
        if (unloads) {
            EXPECT_EQ(n.given<UnloadOrder>()[0].slot, 255);
        }
        EXPECT_EQ(n.given<ExploreOrder>().size(), c.mission == 10 ? 1u : 0u);
        if (c.mission == 7) {
            EXPECT_EQ(n.p->war_looks, c.peace ? 3 : 0);
        }
        if (c.peace) {
            // Called off: home to unload.
            ASSERT_EQ(n.given<ShipOrder>().size(), 1u);
            EXPECT_EQ(n.given<ShipOrder>()[0].target.kind, Target::kCity);
        }
    }
}

TEST(WaterNear, TheNearestSeaCellTheFirstOfEqualOnes) {
    Naval n;
    const WorldIsland& island = n.w().islands[0];
    // A corner tile: the sea cell straight above comes before the one to its left.
    const Target corner = n.e().water_near(0, 0, 0);
    EXPECT_EQ(corner.kind, Target::kPoint);
    EXPECT_EQ(corner.x, island.x);
    EXPECT_EQ(corner.y, island.y - 1);
    // The middle of the island: east is nearer than west, and comes before south.
    const Target middle = n.e().water_near(0, 4, 4);
    EXPECT_EQ(middle.x, island.x + island.map.width);
    EXPECT_EQ(middle.y, island.y + 4);
}

TEST(PiratePeace, BoughtWhenTheGoldExceedsThePriceByMoreThan9000) {
    for (const bool rich : {false, true}) {
        Naval n(true);
        World& w = n.w();
        const auto pirate = static_cast<std::uint8_t>(w.players.size() - 1);
        // The price follows the payer's gold: look for gold whose price stays.
        std::int64_t price = 0;
        std::int64_t gold = 60000;
        for (int tries = 0; tries < 8; ++tries) {
            w.players[kStrategyPlanner].gold = static_cast<std::int32_t>(gold);
            price = pirate_peace_price(w, pirate, kStrategyPlanner);
            const std::int64_t next = price + (rich ? 9001 : 9000);
            if (next == gold) break;
            gold = next;
        }
        ASSERT_GT(price, 1000);
        ASSERT_EQ(gold, price + (rich ? 9001 : 9000));
        n.e().buy_pirate_peace(*n.p);
        EXPECT_EQ(w.players[kStrategyPlanner].gold, rich ? gold - price : gold);
        bool recorded = false;
        for (const DiplomacyEvent& e : std::as_const(w.diplomacy).events(pirate)) {
            recorded = recorded || (e.type == static_cast<std::uint8_t>(DiplomacyEventType::peace_bought) &&
                                    e.partner == kStrategyPlanner);
        }
        EXPECT_EQ(recorded, rich);
        EXPECT_TRUE(n.orders.empty());
    }
}

}  // namespace
}  // namespace tavro::sim::ai
