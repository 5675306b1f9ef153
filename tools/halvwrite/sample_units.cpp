// The sample game's land forces and patrol: what the military tab's panels
// show on a started game.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/scenario_records.h"

namespace halvwrite {
namespace {

namespace ta = tavro::assets;

// A saved reference to a world cell.
constexpr std::uint32_t point_ref(std::uint32_t x, std::uint32_t y) {
    return 55u | (x >> 8 & 0xF) << 8 | (y >> 8 & 0xF) << 12 | (x & 0xFF) << 16 | (y & 0xFF) << 24;
}

}  // namespace

void add_sample_units(SampleGame& g) {
    // Two swordsmen, one of them wounded, and a musketeer of the person on
    // the town's south-west ground, far from where the skirmish fights.
    const ta::IslandHeader& town = g.islands[0].header;
    std::uint16_t next_id = kSampleUnitIds;
    const auto soldier_of = [&](std::uint8_t owner, const ta::IslandHeader& on, std::uint16_t figure, int tx,
                                int ty, std::uint16_t health) {
        ta::SoldierRecord r;
        r.x = static_cast<std::uint16_t>(2 * (on.x + tx));
        r.y = static_cast<std::uint16_t>(2 * (on.y + ty) + 1);
        r.figure = figure;
        r.id = next_id++;
        r.owner = owner;
        r.value_4 = health;
        // As the reader gives it back: with its own bytes.
        const Bytes bytes = soldier_record(r);
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(r.raw.size()), r.raw.begin());
        g.state.soldiers.push_back(r);
    };
    const auto soldier = [&](std::uint16_t figure, int tx, int ty, std::uint16_t health) {
        soldier_of(0, town, figure, tx, ty, health);
    };
    soldier(kSampleSwordsman, 1, 10, 0);
    soldier(kSampleSwordsman, 2, 10, kSampleWoundedHealth);
    soldier(kSampleMusketeer, 1, 11, 0);
    // And a swordsman alone on the free island, far west of the town.
    const auto free_island = std::find_if(g.islands.begin(), g.islands.end(), [](const ta::Island& island) {
        return island.header.number == kSampleFreeIsland;
    });
    if (free_island != g.islands.end()) {
        const ta::IslandHeader& outpost = free_island->header;
        soldier(kSampleSwordsman, outpost.x - town.x + kSampleOutpostAt.first,
                outpost.y - town.y + kSampleOutpostAt.second, 0);
    }

    // Bertram's four swordsmen north of Westhafen's Kontor, in his colour.
    const auto second = std::find_if(g.islands.begin(), g.islands.end(), [](const ta::Island& island) {
        return island.header.number == kSampleSecondIsland;
    });
    if (second != g.islands.end()) {
        next_id = kBertramUnitIds;
        for (const auto& [tx, ty] : kBertramSoldiersAt) {
            soldier_of(kSampleRival, second->header, kSampleSwordsman + kSampleRival, tx, ty, 0);
        }
    }

    // The person's third ship patrols north of the town between two cells.
    ta::ShipRecord guard;
    guard.name = "Wache";
    guard.x = kSamplePatrol[0].first;
    guard.y = kSamplePatrol[0].second;
    guard.figure = kSampleSmallShip;
    guard.owner = 0;
    guard.id = kSamplePatrolShip;
    for (std::size_t k = 0; k < kSamplePatrol.size(); ++k)
        guard.stops[k].target = point_ref(kSamplePatrol[k].first, kSamplePatrol[k].second);
    guard.flags = 1 << 1;  // the route runs
    guard.target_b = guard.stops[1].target;
    guard.target_a = guard.target_b;
    g.ships.push_back(guard);
}

}  // namespace halvwrite
