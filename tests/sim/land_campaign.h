#pragma once

// The person commands their land forces in a running game on the sample
// installation's skirmish (Szenes/Skirmish.szs): Halvstad's castle trains two
// swordsmen (one paid from its 1 t of swords, the other's swords fetched from
// the Kontor by a carrier), releases them in square formation, they board the
// ship off the east coast, land on the second island after the ship is moved
// there by hand, and attack Westhafen's watch tower. Each step is one
// function; every military event is noted with the tick it came in.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_castle.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/skirmish_game.h"

namespace tavro::sim::fixture {

struct LandCampaign {
    static constexpr std::uint8_t kPerson = 0;
    static constexpr std::uint8_t kRival = halvwrite::kSkirmishRival;
    static constexpr std::uint16_t kTownIsland = 0;   // among the World's islands
    static constexpr std::uint16_t kRivalIsland = 1;  // Westhafen's
    static constexpr std::uint8_t kSwords = halvwrite::kSampleSwords;
    static constexpr std::uint16_t kSwordsman = halvwrite::kSampleSwordsman;
    // Where the released units go: open ground east of the town's houses, on
    // the way to the ship (half cells of the world).
    static constexpr std::uint32_t kMusterX = 61, kMusterY = 49;
    // The ship's place beside the second island, south of Westhafen's tower.
    static constexpr std::uint16_t kLandingX = 66, kLandingY = 39;

    const assets::BuildingTable& buildings;
    const assets::FigureTable& figures;
    std::unique_ptr<World> start;  // the running World, the skirmish without its soldiers
    std::unique_ptr<Simulation> sim;
    std::uint32_t ship_id = 0;
    bool found = false;  // the skirmish has its castle, its ship and the rival's tower
    std::array<std::vector<std::uint64_t>, 16> event_ticks;  // the person's events by kind
    std::uint64_t ticks = 0;
    // When the castle's request for weapons opened and when it was answered.
    std::vector<std::uint64_t> request_ticks;
    std::vector<std::uint64_t> delivery_ticks;
    bool requesting = false;
    std::function<bool()> after_tick;  // false stops the run

    LandCampaign(const World& skirmish, const assets::BuildingTable& table,
                 const assets::FigureTable& figure_table)
        : buildings(table), figures(figure_table), start(std::make_unique<World>(skirmish)) {
        // Only the castle's units take part.
        start->erase_soldiers([](const Soldier&) { return true; });
        for (const Ship& s : start->ships) {
            if (s.owner == kPerson && s.x == halvwrite::kSkirmishShipAt.first &&
                s.y == halvwrite::kSkirmishShipAt.second) {
                ship_id = s.id;
                found = true;
            }
        }
        found = found && castle_of(*start) != nullptr && tower_standing_in(*start);
        sim = std::make_unique<Simulation>(*start, buildings, figures, Rules{});
    }

    // Westhafen's tower has been shelled before the swordsmen attack it: it
    // has kTowerLeft points (in 32nds) of its energy left, so that two
    // swordsmen take it before its marksman fells them both.
    static constexpr std::uint32_t kTowerLeft = 64;
    void weaken_tower() {
        const TilePos at{halvwrite::kSkirmishRivalTower.first, halvwrite::kSkirmishRivalTower.second};
        const auto tower = building_at(world(), buildings, kRivalIsland, at);
        if (!tower) return;
        const std::uint32_t energy = tower->type->max_energy;
        std::erase_if(world().building_damage, [&](const BuildingDamage& d) {
            return d.island == kRivalIsland && d.x == at.x && d.y == at.y;
        });
        world().building_damage.push_back(BuildingDamage{kRivalIsland, static_cast<std::uint16_t>(at.x),
                                                         static_cast<std::uint16_t>(at.y),
                                                         energy > kTowerLeft ? energy - kTowerLeft : 0});
    }

    World& world() { return sim->world; }
    const World& world() const { return sim->world; }
    static CostBuilding* castle_of(World& w) {
        for (CostBuilding& b : w.cost_buildings) {
            if (b.kind == CostBuilding::military && b.island == kTownIsland &&
                b.x == halvwrite::kSampleCastleAt.first && b.y == halvwrite::kSampleCastleAt.second) {
                return &b;
            }
        }
        return nullptr;
    }
    CostBuilding& castle() { return *castle_of(world()); }
    Ship& ship() { return *world().ship(ship_id); }
    CommandResult order(const Command& c) { return sim->execute(c); }

    CastleOrder castle_order(std::uint8_t action) const {
        CastleOrder o;
        o.player = kPerson;
        o.island = kTownIsland;
        o.x = halvwrite::kSampleCastleAt.first;
        o.y = halvwrite::kSampleCastleAt.second;
        o.action = action;
        o.figure = kSwordsman;
        return o;
    }
    static SoldierOrder soldiers_to(std::vector<std::uint32_t> ids, const Target& target) {
        SoldierOrder o;
        o.player = kPerson;
        o.units = std::move(ids);
        o.target = target;
        return o;
    }
    std::vector<std::uint32_t> soldier_ids() const {
        std::vector<std::uint32_t> ids;
        for (const Soldier& s : world().soldiers) ids.push_back(s.id);
        return ids;
    }
    static Target muster_point() { return Target{Target::kHalfPoint, 0, 0, kMusterX, kMusterY, 0, 0}; }

    // Ticks until `done` or `most` ticks.
    bool run_until(std::uint64_t most, const std::function<bool()>& done) {
        for (std::uint64_t t = 0; t < most; ++t) {
            const std::uint64_t from = sim->military_events.next_position();
            sim->tick();
            ++ticks;
            const EventBuffer<MilitaryEvent>& buffer = sim->military_events;
            for (std::uint64_t at = std::max(from, buffer.dropped); at < buffer.next_position(); ++at) {
                // The person's own: the native village's castle trains its
                // warriors on the second island meanwhile.
                const MilitaryEvent& event = buffer.entries[at - buffer.dropped];
                if (event.actor_player != kPerson) continue;
                event_ticks[static_cast<std::size_t>(event.kind)].push_back(ticks);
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
    bool release() { return release(muster_point()); }
    bool board() {
        const Target to_ship{Target::kShip, 0, 0, 0, 0, ship_id, 0};
        return order(soldiers_to(soldier_ids(), to_ship)).accepted &&
               run_until(3000, [&] { return world().soldiers.empty(); });
    }
    bool land() {
        ship().x = kLandingX;
        ship().y = kLandingY;
        ship().fine_x = kLandingX * 4096 + 2048;
        ship().fine_y = kLandingY * 4096 + 2048;
        ship().steps.clear();
        return order(UnloadOrder{kPerson, ship_id, 255}).accepted && run_until(1, [] { return true; });
    }
    static Target rival_tower() {
        return Target{Target::kBuilding,
                      kRivalIsland,
                      0,
                      halvwrite::kSkirmishRivalTower.first,
                      halvwrite::kSkirmishRivalTower.second,
                      0,
                      0};
    }
    bool tower_standing_in(const World& w) const {
        const TilePos at{halvwrite::kSkirmishRivalTower.first, halvwrite::kSkirmishRivalTower.second};
        const auto found_at = building_at(w, buildings, kRivalIsland, at);
        return found_at && found_at->type->id == assets::id::kFirst + halvwrite::kSampleTower &&
               found_at->origin == at && w.islands[kRivalIsland].map.cell(at.x, at.y).owner == kRival;
    }
    bool tower_standing() const { return tower_standing_in(world()); }
    bool attack() {
        weaken_tower();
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
