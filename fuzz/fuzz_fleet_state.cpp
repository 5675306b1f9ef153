// Any bytes as the fleet's saved part, loaded into a fleet of three ships: a
// clean refusal, or a fleet that saves to bytes that load again to the same
// bytes, whose ships may then sail a few ticks without harm.
//
// The first byte picks the part version (1 to 5); the rest is the payload.
//
// Every input's game is the same sea of 32 x 32 cells without islands, and
// loading the fleet changes no coast, so the sailing fleet is lent the sea
// map made once for that game: making it afresh for each input's first plan
// was a fourteenth of the run. It is also handed one planner kept across
// inputs, as a game keeps its fleet's between plans: a new one allocated,
// zeroed and first touched its window of 161 x 161 cells and its cost lists
// for every input, a thirtieth of the run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/fleet/fleet.h"
#include "sim/world/world.h"
#include "tests/sim/ship_figures.h"

namespace {

using tavro::sim::Fleet;
using tavro::sim::Ship;
using tavro::sim::World;

std::vector<std::uint8_t> saved(const Fleet& fleet) {
    halvkit::core::ByteWriter out;
    fleet.save(out);
    return out.bytes;
}

struct Game {
    tavro::assets::BuildingTable buildings;
    tavro::assets::FigureTable figures = tavro::sim::fixture::ship_figures();
    tavro::sim::Rules rules;
    World world{32, 32};
    std::unique_ptr<Fleet> fleet;

    Game() {
        world.players.resize(2);
        world.diplomacy.reset(world.players, world.factions);
        for (std::uint16_t i = 0; i < 3; ++i) {
            Ship ship;
            ship.owner = static_cast<std::uint8_t>(i % 2);
            ship.figure = tavro::sim::fixture::kSloop;
            ship.x = static_cast<std::uint16_t>(4 + 8 * i);
            ship.y = 10;
            ship.fine_x = ship.x * 4096 + 2048;
            ship.fine_y = ship.y * 4096 + 2048;
            ship.target.kind = tavro::sim::Target::kPoint;
            ship.target.x = 30u - ship.x;
            ship.target.y = 20;
            world.add_ship(ship);
        }
        fleet = std::make_unique<Fleet>(world, buildings, figures, rules);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const Game sea_source;
    static const tavro::sim::SeaMap& sea = sea_source.fleet->sea_map();
    const auto version = static_cast<std::uint16_t>(data[0] % Fleet::kMaxStateVersion + 1);
    Game game;
    game.fleet->lend_sea_map(sea);
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data + 1, size - 1));
    if (!game.fleet->load(in, version).ok()) {
        return 0;
    }
    const std::vector<std::uint8_t> first = saved(*game.fleet);
    Game again;
    halvkit::core::ByteReader reread{std::span<const std::uint8_t>(first)};
    if (!again.fleet->load(reread, game.fleet->state_version()).ok() || saved(*again.fleet) != first) {
        std::abort();
    }
    static tavro::sim::SeaPlanner planner;
    game.fleet->planner = std::move(planner);
    for (int tick = 0; tick < 8; ++tick) {
        game.fleet->tick(50);
    }
    planner = std::move(game.fleet->planner);
    return 0;
}
