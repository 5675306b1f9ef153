// Any bytes as land orders carried out on the armed skirmish (soldiers of three
// players, the person's castle with queued units, a ship with units aboard, a
// rival's town), then a few ticks: nothing reads out of bounds, an order that
// is refused changes neither the state hash nor the land forces, castles and
// ships, and castle queues and holds stay in their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "assets/goods.h"
#include "fuzz/sample_game_world.h"
#include "halvkit/core/byte_io.h"
#include "sim/orders/command_codec.h"
#include "sim/simulation.h"
#include "tests/sim/skirmish_fixture.h"

namespace {

namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

struct Armed {
    fx::Skirmish skirmish;

    Armed() {
        skirmish.arm();
        if (!skirmish.built) std::abort();
        ts::CostBuilding& castle = skirmish.world.cost_buildings.back();
        castle.queue = {ts::CastleSlot{fx::kSwordsman, 0, 1, 320, 320},
                        ts::CastleSlot{fx::kMusketeer, 1, 0, 320, 100}};
        ts::Ship& ship = skirmish.world.ships.back();
        ship.cargo[0] = ts::CargoSlot{25, 1600, 0, 0};
        ship.cargo[1] = ts::CargoSlot{37, 800, 0, 0};
    }
};

// What a land order may change.
struct Forces {
    std::vector<ts::Soldier> soldiers;
    std::vector<ts::CostBuilding> castles;
    std::vector<ts::Ship> ships;
    ts::Diplomacy diplomacy;
    std::vector<ts::Player> players;

    explicit Forces(const ts::World& w)
        : soldiers(w.soldiers),
          castles(w.cost_buildings),
          ships(w.ships),
          diplomacy(w.diplomacy),
          players(w.players) {}
    bool operator==(const Forces&) const = default;
};

bool bounded(const ts::World& world, const tavro::assets::BuildingTable& table) {
    const std::uint32_t slots = table.by_id(fx::kFieldCastle)->max_ware[0];
    for (const ts::CostBuilding& c : world.cost_buildings) {
        if (c.queue.size() > slots) return false;
    }
    for (const ts::Ship& ship : world.ships) {
        for (const ts::CargoSlot& slot : ship.cargo) {
            if (tavro::assets::kWareGroups[slot.ware] == 2 && slot.amount == 0) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Armed armed;
    const fx::Skirmish& base = armed.skirmish;
    // Charting the skirmish's sea costs more than most inputs' orders.
    static const ts::SeaMap sea = tavro_fuzz::sea_map_of(base.world, base.table, base.figures);
    static ts::World world = base.world;
    const tavro_fuzz::GiveBack give_back{world, base.world};
    ts::Simulation game(world, base.table, base.figures, ts::Rules{}, sea);
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data, size));
    while (in.remaining() > 0) {
        const std::optional<ts::Command> order = ts::read_command(in);
        if (!order) {
            break;
        }
        // Only the land forces' orders: other kinds have their own targets.
        if (!std::holds_alternative<ts::SoldierOrder>(*order) &&
            !std::holds_alternative<ts::SoldierCommand>(*order) &&
            !std::holds_alternative<ts::CastleOrder>(*order) &&
            !std::holds_alternative<ts::UnloadOrder>(*order)) {
            continue;
        }
        const std::uint64_t hash = game.state_hash();
        const Forces before(world);
        const ts::CommandResult result = game.execute(*order);
        if (!result.accepted && (game.state_hash() != hash || !(Forces(world) == before))) {
            std::abort();
        }
        if (!bounded(world, base.table)) {
            std::abort();
        }
    }
    for (int tick = 0; tick < 20; ++tick) {
        game.tick();
    }
    if (!bounded(world, base.table) || game.state_hash() != game.state_hash_anew()) {
        std::abort();
    }
    return 0;
}
