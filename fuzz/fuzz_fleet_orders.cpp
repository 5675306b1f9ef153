// Any bytes as ship orders, ship commands, yard and explore orders carried
// out on the sample game one tick in (the computer's ship already under way),
// whose player's ship carries cannons and whose town has a shipyard record on
// its coast, then two ticks: an order that is refused changes neither the
// ships, yards, players and islands nor the towns' records (their sections'
// fingerprint); holds and yards stay in their bounds; and after the ticks the
// World is consistent and the map's block hashes, taken from those made once
// for the start, equal the blocks hashed afresh (a tile changed behind its
// block's revision would leave the state hash kept apart from a fresh one).
// Only the map is hashed: the rest of the state hash's stream is written
// anew by both sides of that comparison, and writing it twice cost over a
// fourth of an input; fleet orders change no tile, so the grid given back is
// compared rather than copied. An order's first effects need no more ticks: the first
// plans the ordered ship's way (the planner's window and its plans per tick
// bound that search) or starts the yard's work, the second moves it on;
// hashing the whole game around every order cost more than the orders
// themselves. Each input's fleet is handed one sea planner kept for the run,
// as a game keeps its fleet's between plans: a new one allocated, zeroed and
// first touched its window and cost lists for every input that sails.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "fuzz/sample_game_runs.h"
#include "fuzz/sample_game_world.h"
#include "sim/orders/command_codec.h"
#include "sim/simulation.h"
#include "sim/world/validate.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace ts = tavro::sim;

constexpr std::uint8_t kCannonWare = 13;

struct FleetSample : tavro_fuzz::SampleGameWorld {
    FleetSample() : SampleGameWorld(halvwrite::sample_figuren_text()) {
        if (world->ships.empty() || world->islands.empty()) std::abort();
        world->ships.front().cargo.front() = ts::CargoSlot{kCannonWare, 96, 0, 0};
        // A yard record on the town's warehouse: its type has no yard's
        // amounts, which the yard has to bear too.
        const ts::City* town = world->city(0, 0);
        if (town == nullptr || !town->kontor_x || !town->kontor_y) std::abort();
        ts::CostBuilding yard;
        yard.kind = ts::CostBuilding::shipyard;
        yard.island = 0;
        yard.x = static_cast<std::uint16_t>(*town->kontor_x);
        yard.y = static_cast<std::uint16_t>(*town->kontor_y);
        world->add_cost_building(yard);
        tavro_fuzz::settle_world(*world, buildings, figures, tavro_fuzz::sample_sea_map(*this), 1);
    }
};

// What the fleet's orders may change: the towns (sold goods, ships bought
// from their yards) by the fingerprint of their sections, whose copies cost
// more than all the rest.
struct Fleetwide {
    std::vector<ts::Ship> ships;
    std::vector<ts::CostBuilding> yards;
    std::vector<ts::Player> players;
    std::vector<ts::WorldIsland> islands;
    std::uint64_t towns = 0;

    explicit Fleetwide(const ts::World& w)
        : ships(w.ships),
          yards(w.cost_buildings),
          players(w.players),
          islands(w.islands),
          towns(tavro_fuzz::towns_print(w)) {}
    bool operator==(const Fleetwide&) const = default;
};

bool fleet_order(const ts::Command& order) {
    return std::holds_alternative<ts::ShipOrder>(order) || std::holds_alternative<ts::ShipCommand>(order) ||
           std::holds_alternative<ts::ShipyardOrder>(order) ||
           std::holds_alternative<ts::ExploreOrder>(order);
}

bool fleet_sound(const ts::World& world) {
    for (const ts::Ship& ship : world.ships) {
        if (ship.queue.size() > 16 || ship.exploring > 11) return false;
        for (const ts::CargoSlot& slot : ship.cargo) {
            if (slot.amount > 1600 || (slot.ware == 0 && slot.amount != 0)) return false;
        }
    }
    for (const ts::CostBuilding& yard : world.cost_buildings) {
        if (yard.rate > 128 || yard.short_cycles > 15 || (yard.order != 255 && yard.order > 3)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FleetSample sample;
    static const ts::SeaMap sea = tavro_fuzz::sample_sea_map(sample);
    static ts::World start = *sample.world;
    static const auto start_blocks =
        tavro_fuzz::block_hashes_of(start, sample.buildings, sample.figures, sea);
    static ts::World world = start;
    const tavro_fuzz::GiveBackKeepingGrid give_back{world, start};
    ts::Simulation game(world, sample.buildings, sample.figures, ts::Rules{},
                        ts::Simulation::LentSeaMap{sea});
    game.keep_block_hashes(start_blocks);
    static ts::SeaPlanner planner;
    game.fleet.planner = std::move(planner);
    // The records after one order are those before the next.
    std::optional<Fleetwide> before;
    tavro_fuzz::decode_orders(data, size, [&](const ts::Command& order) {
        if (!fleet_order(order)) return;
        if (!before) before.emplace(world);
        const ts::CommandResult result = game.execute(order);
        Fleetwide after(world);
        if (!result.accepted && !(after == *before)) std::abort();
        before = std::move(after);
        if (!fleet_sound(world)) std::abort();
    });
    for (int tick = 0; tick < 2; ++tick) {
        game.tick();
        if (!fleet_sound(world)) std::abort();
    }
    if (!ts::validate(world).ok() || !game.block_hashes_in_step()) std::abort();
    planner = std::move(game.fleet.planner);
    return 0;
}
