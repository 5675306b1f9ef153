// The person commands their land forces in a running game: the castle trains
// two swordsmen (one paid from its stock, the other's swords fetched from
// the Kontor by a carrier), releases them in square formation, they board the
// ship, land on the rival's island and take its watch tower, which ends the
// peace. The books of the goods chain balance after every tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "sim/world/building_at.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/logistics_fixture.h"
#include "tests/sim/skirmish_fixture.h"

namespace tavro::sim {
namespace {

namespace fx = tavro::sim::fixture;

constexpr std::uint16_t kCampaignPorter = 38;
constexpr std::uint16_t kCampaignKontorX = 9, kCampaignKontorY = 4;

CastleOrder castle_command(std::uint8_t action) {
    CastleOrder o;
    o.player = 0;
    o.x = fx::Skirmish::kCastleX;
    o.y = fx::Skirmish::kCastleY;
    o.action = action;
    return o;
}

SoldierOrder soldiers_to(std::vector<std::uint32_t> ids, const Target& target) {
    SoldierOrder o;
    o.player = 0;
    o.units = std::move(ids);
    o.target = target;
    return o;
}

struct Campaign {
    fx::Skirmish skirmish;
    std::unique_ptr<Simulation> sim;
    std::vector<std::uint64_t> event_ticks[16];
    std::uint64_t tick_count = 0;

    Campaign() {
        skirmish.arm();
        World& world = skirmish.world;
        // Only the castle's units take part.
        world.erase_soldiers([](const Soldier&) { return true; });
        assets::BuildingType& castle = fx::type_of(skirmish.table, fx::kFieldCastle);
        castle.figure = kCampaignPorter;
        castle.radius = 12;
        skirmish.figures.types[kCampaignPorter] = fx::walker_figure(400, 64, 0);
        // A watch tower that two swordsmen can take.
        fx::type_of(skirmish.table, fx::kFieldTower).max_energy = 96;
        skirmish.figures.types[fx::kTowerFigure].combat_hit = 16;
        for (std::uint32_t y = 2; y < 8; ++y) {
            for (std::uint32_t x = 8; x < 12; ++x) world.islands[0].map.set_owner(x, y, 0, 0);
        }
        skirmish.check(world.islands[0]
                           .map
                           .load(*skirmish.table.by_id(fx::kFieldKontor), kCampaignKontorX, kCampaignKontorY,
                                 0, 0, 0, 0, false, 0)
                           .ok());
        sim = std::make_unique<Simulation>(world, skirmish.table, skirmish.figures, Rules{});
    }

    World& world() { return skirmish.world; }
    CostBuilding& castle() { return world().cost_buildings.back(); }

    CommandResult order(const Command& c) { return sim->execute(c); }

    // Ticks until `done` or `most` ticks; every military event is noted with its tick.
    bool run_until(std::uint64_t most, const std::function<bool()>& done) {
        for (std::uint64_t t = 0; t < most; ++t) {
            const std::uint64_t from = sim->military_events.next_position();
            sim->tick();
            ++tick_count;
            const EventBuffer<MilitaryEvent>& buffer = sim->military_events;
            for (std::uint64_t at = std::max(from, buffer.dropped); at < buffer.next_position(); ++at) {
                event_ticks[static_cast<std::size_t>(buffer.entries[at - buffer.dropped].kind)].push_back(
                    tick_count);
            }
            if (!fx::expect_balanced_economy(sim->logistics, world(), "tick " + std::to_string(tick_count))) {
                return false;
            }
            if (done()) return true;
        }
        return false;
    }
};

TEST(LandCampaign, TrainBoardLandAndTakeTheRivalsTower) {
    Campaign c;
    ASSERT_TRUE(c.skirmish.built);
    const std::uint8_t rival = fx::Skirmish::kRival;
    CastleOrder queue = castle_command(0);
    queue.figure = fx::kSwordsman;
    ASSERT_TRUE(c.order(queue).accepted);
    ASSERT_TRUE(c.order(queue).accepted);
    EXPECT_EQ(c.castle().queue[0].paid, 1);
    EXPECT_EQ(c.castle().queue[1].paid, 0);
    EXPECT_EQ(
        c.world().cities[0].ledger.ware(fx::kSwords).running[static_cast<std::size_t>(GoodsFlow::military)],
        32u);

    // Cycles run in the castle seconds 1, 11, 21 and 31 (ticks 20, 220, 420,
    // 620) with 160 points each: the first unit is ready in the second cycle,
    // the second in the fourth, once its swords have come.
    ASSERT_TRUE(
        c.run_until(700, [&] { return c.castle().queue.size() == 2 && c.castle().queue[1].training == 0; }));
    EXPECT_EQ(c.event_ticks[9], (std::vector<std::uint64_t>{220, 620}));
    EXPECT_EQ(c.castle().fetch_pending, 0);
    EXPECT_EQ(c.castle().queue[1].paid, 1);
    // The carrier took between one and two tons from the Kontor's town.
    EXPECT_LT(c.world().cities[0].stock[fx::kSwords], 128u - 31);

    // Released toward a point, two units apart around it.
    CastleOrder release = castle_command(3);
    release.target = Target{Target::kHalfPoint, 0, 0, 40, 24, 0, 0};
    ASSERT_TRUE(c.order(release).accepted);
    ASSERT_EQ(c.world().soldiers.size(), 2u);
    EXPECT_TRUE(c.castle().queue.empty());
    EXPECT_EQ(c.world().soldiers[0].target, (Target{Target::kHalfPoint, 0, 0, 39, 24, 0, 0}));
    EXPECT_EQ(c.world().soldiers[1].target, (Target{Target::kHalfPoint, 0, 0, 41, 24, 0, 0}));
    const std::vector<std::uint32_t> ids = {c.world().soldiers[0].id, c.world().soldiers[1].id};
    EXPECT_EQ(c.sim->military.army_size(0), 2u);

    // To the ship: they board, and the army stays as large.
    SoldierOrder to_ship = soldiers_to(ids, Target{Target::kShip, 0, 0, 0, 0, c.skirmish.ship_id, 0});
    ASSERT_TRUE(c.order(to_ship).accepted);
    ASSERT_TRUE(c.run_until(3000, [&] { return c.world().soldiers.empty(); }));
    EXPECT_EQ(c.event_ticks[12].size(), 2u);
    EXPECT_EQ(c.sim->military.army_size(0), 2u);
    Ship& ship = *c.world().ship(c.skirmish.ship_id);
    EXPECT_EQ(ship.cargo[0].ware, 25);
    EXPECT_EQ(ship.cargo[1].ware, 25);

    // The ship moved by hand beside the second island lands them there.
    ship.x = 40;
    ship.y = 30;
    ship.fine_x = 40 * 4096 + 2048;
    ship.fine_y = 30 * 4096 + 2048;
    ASSERT_TRUE(c.order(UnloadOrder{0, c.skirmish.ship_id, 255}).accepted);
    ASSERT_EQ(c.world().soldiers.size(), 2u);
    EXPECT_EQ(c.world().soldiers[0].island, 1);
    ASSERT_TRUE(c.run_until(1, [] { return true; }));
    ASSERT_EQ(c.event_ticks[11].size(), 1u);  // the rival's one city there

    // The attack on the rival's tower ends the peace, and the tower falls.
    EXPECT_NE(c.world().diplomacy.relation(0, rival).peace, treaty_none);
    const Target tower{Target::kBuilding, 1, 0, fx::Skirmish::kRivalTowerX, fx::Skirmish::kRivalTowerY, 0, 0};
    std::vector<std::uint32_t> landed;
    for (const Soldier& s : c.world().soldiers) landed.push_back(s.id);
    SoldierOrder attack = soldiers_to(landed, tower);
    attack.attack = true;
    attack.attack_move = true;
    ASSERT_TRUE(c.order(attack).accepted);
    EXPECT_EQ(c.world().diplomacy.relation(0, rival).peace, treaty_none);
    const auto tower_standing = [&] {
        const auto at = building_at(c.world(), c.skirmish.table, 1,
                                    TilePos{fx::Skirmish::kRivalTowerX, fx::Skirmish::kRivalTowerY});
        return at && at->type->id == fx::kFieldTower &&
               at->origin == TilePos{fx::Skirmish::kRivalTowerX, fx::Skirmish::kRivalTowerY} &&
               c.world().islands[1].map.cell(fx::Skirmish::kRivalTowerX, fx::Skirmish::kRivalTowerY).owner ==
                   rival;
    };
    ASSERT_TRUE(c.run_until(1, [] { return true; }));
    EXPECT_EQ(c.event_ticks[8].size(), 1u);
    EXPECT_TRUE(c.run_until(3000, [&] { return !tower_standing(); }));
    EXPECT_EQ(c.event_ticks[3].size() + c.event_ticks[14].size(), 1u);  // destroyed or taken
}

}  // namespace
}  // namespace tavro::sim
