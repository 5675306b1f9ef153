// Any bytes as land orders carried out on the armed skirmish (soldiers of three
// players, the person's castle with queued units, a ship with units aboard, a
// rival's town) two ticks in, its first clashes' ways planned, then two ticks:
// nothing reads out of bounds, an order that is refused changes neither the
// land forces, castles, ships, diplomacy and players nor the towns' records
// (their sections' fingerprint), castle queues and holds stay in their
// bounds, and the state hash the Simulation kept from the input's start
// equals one made afresh. The first tick plans the ordered units' ways (or
// lands them, or starts the castle's work) and the second moves them on: the
// orders' first effects; hashing the whole game around every order cost more
// than the orders themselves.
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
    // The skirmish two ticks in: its soldiers' first clashes planned once.
    ts::World settled{skirmish.world};

    Armed() {
        skirmish.arm();
        if (!skirmish.built) std::abort();
        ts::CostBuilding& castle = skirmish.world.cost_buildings.back();
        castle.queue = {ts::CastleSlot{fx::kSwordsman, 0, 1, 320, 320},
                        ts::CastleSlot{fx::kMusketeer, 1, 0, 320, 100}};
        ts::Ship& ship = skirmish.world.ships.back();
        ship.cargo[0] = ts::CargoSlot{25, 1600, 0, 0};
        ship.cargo[1] = ts::CargoSlot{37, 800, 0, 0};
        settled = skirmish.world;
        const ts::SeaMap sea = tavro_fuzz::sea_map_of(skirmish.world, skirmish.table, skirmish.figures);
        tavro_fuzz::settle_world(settled, skirmish.table, skirmish.figures, sea, 2);
    }
};

// What a land order may change.
struct Forces {
    std::vector<ts::Soldier> soldiers;
    std::vector<ts::CostBuilding> castles;
    std::vector<ts::Ship> ships;
    ts::Diplomacy diplomacy;
    std::vector<ts::Player> players;
    std::uint64_t towns = 0;

    explicit Forces(const ts::World& w)
        : soldiers(w.soldiers),
          castles(w.cost_buildings),
          ships(w.ships),
          diplomacy(w.diplomacy),
          players(w.players),
          towns(tavro_fuzz::towns_print(w)) {}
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
    static ts::World world = armed.settled;
    const tavro_fuzz::GiveBack give_back{world, armed.settled};
    ts::Simulation game(world, base.table, base.figures, ts::Rules{}, ts::Simulation::LentSeaMap{sea});
    // Keeps the map's block hashes from here on, so that the last hash is
    // made from them and checked against one made afresh.
    (void)game.state_hash();
    // The records after one order are those before the next.
    std::optional<Forces> before;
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
        if (!before) before.emplace(world);
        const ts::CommandResult result = game.execute(*order);
        Forces after(world);
        if (!result.accepted && !(after == *before)) {
            std::abort();
        }
        before = std::move(after);
        if (!bounded(world, base.table)) {
            std::abort();
        }
    }
    for (int tick = 0; tick < 2; ++tick) {
        game.tick();
    }
    if (!bounded(world, base.table) || game.state_hash() != game.state_hash_anew()) {
        std::abort();
    }
    return 0;
}
