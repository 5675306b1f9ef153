#pragma once

// The war world: the sample scenario made over so that Bertram is at war
// with Ilse, has two more swordsmen by Westhafen's Kontor and an armed ship
// off Westhafen's coast, and knows Halvstad's island; Ilse keeps a garrison
// on the free island, stronger than Bertram's army, her ships are away and
// her yards launch none. Header only, over the simulation's World: the tests
// and the stage make it from the sample they load, and link the simulation
// themselves.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/forces/diplomacy.h"
#include "sim/rules.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_game.h"

namespace halvwrite {

inline constexpr std::uint8_t kWarPerson = 0;
inline constexpr std::uint8_t kWarRival = kSampleRival;
inline constexpr std::uint16_t kWarTownIsland = 0;  // Halvstad's island among the World's
inline constexpr std::uint16_t kWarHomeIsland = 1;  // Westhafen's

// The rules the war runs under: no pirates, whose ships would draw the armed
// ship into a sea fight.
inline tavro::sim::Rules war_rules() {
    tavro::sim::Rules rules;
    rules.pirates = 1;
    return rules;
}

// Makes the loaded sample scenario `w` the war world; the armed ship's id,
// none when `w` lacks Westhafen's island.
inline std::optional<std::uint32_t> make_war_world(tavro::sim::World& w) {
    namespace ts = tavro::sim;
    if (w.islands.size() <= kWarHomeIsland) return std::nullopt;
    for (const auto& [a, b] : {std::pair{kWarPerson, kWarRival}, std::pair{kWarRival, kWarPerson}}) {
        w.diplomacy.relation(a, b).peace = ts::treaty_none;
    }
    // He has seen Ilse's island, so her towns are his targets.
    w.islands[kWarTownIsland].set_explored(kWarRival);
    const ts::WorldIsland& second = w.islands[kWarHomeIsland];
    for (const ts::Soldier& s : std::vector<ts::Soldier>(w.soldiers)) {
        if (s.owner != kWarRival) continue;
        ts::Soldier more = s;
        more.id = 0;
        more.y += 2 * 4096;
        w.add_soldier(more);
    }
    // Ilse's garrison on the free island keeps Bertram to a peace once made.
    for (const ts::Soldier& s : std::vector<ts::Soldier>(w.soldiers)) {
        if (s.owner != kWarPerson || s.island == kWarTownIsland) continue;
        for (int k = 1; k <= 12; ++k) {
            ts::Soldier more = s;
            more.id = 0;
            more.x += (k % 4) * 4096;
            more.y += (k / 4) * 4096;
            w.add_soldier(more);
        }
        break;
    }
    // No sea fight or blocked lane keeps the armed ship from its work.
    w.erase_ships(
        [](const ts::Ship& s) { return s.owner == kWarPerson && s.figure != ts::Ship::kTradeCart; });
    for (ts::CostBuilding& yard : w.cost_buildings) {
        if (yard.kind == ts::CostBuilding::shipyard) yard.order = 255;
    }
    ts::Ship ship;
    for (const ts::Ship& s : w.ships) {
        if (s.figure != kSampleLargeShip) continue;
        ship.hit_points = s.hit_points;
        ship.cargo.assign(s.cargo.size(), ts::CargoSlot{});
    }
    ship.owner = kWarRival;
    ship.figure = kSampleLargeShip;
    ship.name = "Seeadler";
    ship.cannons = 4;
    ship.x = static_cast<std::uint16_t>(second.x + kWesthafenKontor.first);
    ship.y = static_cast<std::uint16_t>(second.y - 2);
    ship.fine_x = ship.x * 4096 + 2048;
    ship.fine_y = ship.y * 4096 + 2048;
    w.add_ship(ship);
    return w.ships.back().id;
}

}  // namespace halvwrite
