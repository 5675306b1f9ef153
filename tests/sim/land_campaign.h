#pragma once

// The person commands their land forces in a running game on the armed
// skirmish: the castle trains two swordsmen (one paid from its stock, the
// other's swords fetched from the Kontor by a carrier), releases them in
// square formation, they board the ship, land on the rival's island after the
// ship is moved there by hand, and attack the rival's watch tower. Each step
// is one function; every military event is noted with the tick it came in.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "sim/world/building_at.h"
#include "tests/sim/logistics_fixture.h"
#include "tests/sim/skirmish_fixture.h"

namespace tavro::sim::fixture {

struct LandCampaign {
    static constexpr std::uint16_t kPorter = 38;
    static constexpr std::uint16_t kKontorX = 9, kKontorY = 4;
    static constexpr std::uint16_t kLandingX = 40,
                                   kLandingY = 30;  // the ship's place beside the second island

    Skirmish skirmish;
    std::unique_ptr<Simulation> sim;
    std::array<std::vector<std::uint64_t>, 16> event_ticks;
    std::uint64_t ticks = 0;
    // When the castle's request for weapons opened and when it was answered.
    std::vector<std::uint64_t> request_ticks;
    std::vector<std::uint64_t> delivery_ticks;
    bool requesting = false;
    std::function<bool()> after_tick;  // false stops the run

    LandCampaign() {
        skirmish.arm();
        World& w = skirmish.world;
        // Only the castle's units take part.
        w.erase_soldiers([](const Soldier&) { return true; });
        assets::BuildingType& castle_type = type_of(skirmish.table, kFieldCastle);
        castle_type.figure = kPorter;
        castle_type.radius = 12;
        skirmish.figures.types[kPorter] = walker_figure(400, 64, 0);
        // A watch tower that two swordsmen can take.
        type_of(skirmish.table, kFieldTower).max_energy = 96;
        skirmish.figures.types[kTowerFigure].combat_hit = 16;
        for (std::uint32_t y = 2; y < 8; ++y) {
            for (std::uint32_t x = 8; x < 12; ++x) w.islands[0].map.set_owner(x, y, 0, 0);
        }
        skirmish.check(
            w.islands[0]
                .map.load(*skirmish.table.by_id(kFieldKontor), kKontorX, kKontorY, 0, 0, 0, 0, false, 0)
                .ok());
        sim = std::make_unique<Simulation>(w, skirmish.table, skirmish.figures, Rules{});
    }

    World& world() { return skirmish.world; }
    CostBuilding& castle() { return world().cost_buildings.back(); }
    Ship& ship() { return *world().ship(skirmish.ship_id); }
    CommandResult order(const Command& c) { return sim->execute(c); }

    CastleOrder castle_order(std::uint8_t action) const {
        CastleOrder o;
        o.player = 0;
        o.x = Skirmish::kCastleX;
        o.y = Skirmish::kCastleY;
        o.action = action;
        o.figure = kSwordsman;
        return o;
    }
    static SoldierOrder soldiers_to(std::vector<std::uint32_t> ids, const Target& target) {
        SoldierOrder o;
        o.player = 0;
        o.units = std::move(ids);
        o.target = target;
        return o;
    }
    std::vector<std::uint32_t> soldier_ids() const {
        std::vector<std::uint32_t> ids;
        for (const Soldier& s : skirmish.world.soldiers) ids.push_back(s.id);
        return ids;
    }

    // Ticks until `done` or `most` ticks.
    bool run_until(std::uint64_t most, const std::function<bool()>& done) {
        for (std::uint64_t t = 0; t < most; ++t) {
            const std::uint64_t from = sim->military_events.next_position();
            sim->tick();
            ++ticks;
            const EventBuffer<MilitaryEvent>& buffer = sim->military_events;
            for (std::uint64_t at = std::max(from, buffer.dropped); at < buffer.next_position(); ++at) {
                event_ticks[static_cast<std::size_t>(buffer.entries[at - buffer.dropped].kind)].push_back(
                    ticks);
            }
            const bool pending = castle().fetch_pending != 0;
            if (pending != requesting) (pending ? request_ticks : delivery_ticks).push_back(ticks);
            requesting = pending;
            if (after_tick && !after_tick()) return false;
            if (done()) return true;
        }
        return false;
    }

    // The steps, in order.
    bool queue_swordsmen() { return order(castle_order(0)).accepted && order(castle_order(0)).accepted; }
    bool train() {
        return run_until(700, [&] { return castle().queue.size() == 2 && castle().queue[1].training == 0; });
    }
    bool release(const Target& point) {
        CastleOrder o = castle_order(3);
        o.target = point;
        return order(o).accepted;
    }
    bool board() {
        const Target to_ship{Target::kShip, 0, 0, 0, 0, skirmish.ship_id, 0};
        return order(soldiers_to(soldier_ids(), to_ship)).accepted &&
               run_until(3000, [&] { return world().soldiers.empty(); });
    }
    bool land() {
        ship().x = kLandingX;
        ship().y = kLandingY;
        ship().fine_x = kLandingX * 4096 + 2048;
        ship().fine_y = kLandingY * 4096 + 2048;
        return order(UnloadOrder{0, skirmish.ship_id, 255}).accepted && run_until(1, [] { return true; });
    }
    static Target rival_tower() {
        return Target{Target::kBuilding, 1, 0, Skirmish::kRivalTowerX, Skirmish::kRivalTowerY, 0, 0};
    }
    bool tower_standing() const {
        const auto at = building_at(skirmish.world, skirmish.table, 1,
                                    TilePos{Skirmish::kRivalTowerX, Skirmish::kRivalTowerY});
        return at && at->type->id == kFieldTower &&
               at->origin == TilePos{Skirmish::kRivalTowerX, Skirmish::kRivalTowerY} &&
               skirmish.world.islands[1].map.cell(Skirmish::kRivalTowerX, Skirmish::kRivalTowerY).owner ==
                   Skirmish::kRival;
    }
    bool attack() {
        SoldierOrder o = soldiers_to(soldier_ids(), rival_tower());
        o.attack = true;
        o.attack_move = true;
        return order(o).accepted && run_until(1, [] { return true; });
    }
    bool take_tower() {
        return run_until(3000, [&] { return !tower_standing(); });
    }
};

}  // namespace tavro::sim::fixture
