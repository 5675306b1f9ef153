// A ship lying at an island explores it: one step every 1.5 s of game time,
// its owner learns the island's crops, half of its ore, the rest of the ore
// and its gold. Moving the ship or losing it ends the exploring early.

#include <algorithm>
#include <limits>

#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint8_t kExploreRunning = 1;
constexpr std::uint8_t kExploreTurning = 2;
// The counter runs from 11 down to 1, one step per 1.5 s, and the step constants below are values
// of it. After a start at time 0, crops (10) come at 3 s, half the ore (7) at 7.5 s, the rest (5)
// at 10.5 s, gold (2) at 15 s and the end (1) at 16.5 s.
constexpr std::uint8_t kExploreSteps = 11;
constexpr std::int64_t kStepMs = 1500;
constexpr std::uint8_t kOre = 2;
constexpr std::uint8_t kGold = 3;
constexpr std::uint8_t kCropsStep = 10;
constexpr std::uint8_t kHalfOreStep = 7;
constexpr std::uint8_t kRestOreStep = 5;
constexpr std::uint8_t kGoldStep = 2;

// A player beyond the stored bits counts as not knowing the crops.
bool knows_crops(const WorldIsland& island, std::uint8_t player) {
    return player < island.player_bits.size() && island.player_bits[player];
}

bool unknown_deposit(const assets::IslandHeader::Deposit& d, std::uint8_t kind, std::uint8_t player) {
    return d.kind == kind && !d.known.contains(player);
}

// Adding to a due time near the largest value would overflow a signed number, so it stops at the
// maximum instead.
std::int64_t saturated_step(std::int64_t due) {
    return due > std::numeric_limits<std::int64_t>::max() - kStepMs ? std::numeric_limits<std::int64_t>::max()
                                                                    : due + kStepMs;
}

}  // namespace

std::optional<std::uint16_t> Fleet::island_at_ship(const Ship& ship) const {
    // The test uses the island's whole map rectangle, far edges excluded, so a ship on water
    // inside it counts as being at the island. The first match in list order wins.
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const WorldIsland& island = world.islands[i];
        if (island.x <= ship.x && ship.x < std::uint64_t{island.x} + island.map.width && island.y <= ship.y &&
            ship.y < std::uint64_t{island.y} + island.map.height) {
            return static_cast<std::uint16_t>(i);
        }
    }
    return std::nullopt;
}

std::uint8_t Fleet::explore_state(const Ship& ship, std::uint8_t player) const {
    // Only 0 lets explore start. The others give the reason against it: 5 for a sunk ship, a cart
    // or a foreign ship, 1 when already exploring, 3 when running or turning, 4 away from an
    // island and 2 when nothing is left to learn. kNoPlayer skips the owner check.
    if (ship.sunk || ship.figure == Ship::kTradeCart || (player != kNoPlayer && player != ship.owner))
        return 5;
    if (ship.exploring != 0) return 1;
    if (ship.activity == kExploreRunning || ship.activity == kExploreTurning) return 3;
    const std::optional<std::uint16_t> at = island_at_ship(ship);
    if (!at) return 4;
    const WorldIsland& island = world.islands[*at];
    if (!knows_crops(island, ship.owner)) return 0;
    const bool left = std::any_of(island.deposits.begin(), island.deposits.end(), [&](const auto& d) {
        return unknown_deposit(d, kOre, ship.owner) || unknown_deposit(d, kGold, ship.owner);
    });
    return left ? 0 : 2;
}

bool Fleet::explore(const ExploreOrder& o) {
    Ship* ship = world.ship(o.ship);
    if (ship == nullptr || explore_state(*ship, o.player) != 0) return false;
    ship->exploring = kExploreSteps;
    ship->explore_due_ms = static_cast<std::int64_t>(world.time_ms) + kStepMs;
    return true;
}

void Fleet::stop_exploring(Ship& ship) {
    // Calling this for a ship that is not exploring does nothing, so change_owner can call it
    // without causing a stray event.
    if (ship.exploring == 0) return;
    ship.exploring = 0;
    record(ShipEvent::Kind::exploring_ended, ship, kNoIsland);
}

void Fleet::explore_tick() {
    for (Ship& ship : world.ships) {
        if (ship.exploring == 0) continue;
        if (ship.activity == kExploreRunning || ship.activity == kExploreTurning || ship.sunk) {
            stop_exploring(ship);
            continue;
        }
        // A jump in game time is caught up step by step: with a step due at 1500 and the time at
        // 4600, three steps run, for 1500, 3000 and 4500. The loop ends because explore_step
        // lowers the counter or clears it.
        while (ship.exploring != 0 && static_cast<std::int64_t>(world.time_ms) >= ship.explore_due_ms) {
            explore_step(ship);
        }
    }
}

void Fleet::explore_step(Ship& ship) {
    const std::optional<std::uint16_t> at = island_at_ship(ship);
    if (!at) {
        stop_exploring(ship);
        return;
    }
    WorldIsland& island = world.islands[*at];
    const std::uint8_t c = ship.exploring;
    if (c == kCropsStep && !knows_crops(island, ship.owner)) {
        island.set_settled(ship.owner);
        // Crops concern the whole island, so the finding is placed at the middle of its map.
        record_finding(ShipEvent::Kind::crops_explored, ship, *at, 0, island.map.width / 2,
                       island.map.height / 2);
    }
    if (c == kHalfOreStep || c == kRestOreStep || c == kGoldStep) {
        const std::uint8_t kind = c == kGoldStep ? kGold : kOre;
        // Counted anew at each of these steps, so deposits learned in the meantime are not counted
        // twice.
        const auto unknown = static_cast<std::size_t>(std::count_if(
            island.deposits.begin(), island.deposits.end(),
            [&](const assets::IslandHeader::Deposit& d) { return unknown_deposit(d, kind, ship.owner); }));
        // The half is rounded up: of 5 unknown ore deposits this step finds 3 and the later one 2,
        // and a single deposit is found at once.
        std::size_t left = c == kHalfOreStep ? (unknown + 1) / 2 : unknown;
        // Runs from the end of the list, so the last unknown deposits are found first.
        for (std::size_t i = island.deposits.size(); i-- > 0 && left > 0;) {
            assets::IslandHeader::Deposit& d = island.deposits[i];
            if (!unknown_deposit(d, kind, ship.owner)) continue;
            d.known.insert(ship.owner);
            record_finding(ShipEvent::Kind::deposit_found, ship, *at, kind, d.x, d.y);
            --left;
        }
    }
    if (c < 2) {
        ship.exploring = 0;
        // A finished exploration names the island in its event, while one broken off by
        // stop_exploring carries kNoIsland.
        record(ShipEvent::Kind::exploring_ended, ship, *at);
        return;
    }
    ship.exploring = static_cast<std::uint8_t>(c - 1);
    // Counted from the old due time, not from now, so a late tick does not stretch the rhythm.
    ship.explore_due_ms = saturated_step(ship.explore_due_ms);
}

void Fleet::record_finding(ShipEvent::Kind kind, const Ship& ship, std::uint16_t island, std::uint8_t detail,
                           std::uint32_t x, std::uint32_t y) {
    ShipEvent event;
    event.kind = kind;
    event.ship = ship.id;
    event.player = ship.owner;
    event.island = island;
    event.detail = detail;
    event.x = static_cast<std::uint16_t>(x);
    event.y = static_cast<std::uint16_t>(y);
    events.push_back(event);
}

}  // namespace tavro::sim
