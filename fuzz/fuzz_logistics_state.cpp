// Any bytes as the walkers' saved state, loaded into a game: a clean
// refusal, or a state that saves to bytes that load again to the same bytes,
// whose walkers may then walk a few ticks without harm.
//
// The first byte picks the part version (bit 0 set: 1, clear: 2) and the
// game (bit 1 clear: the goods chain; set: the troubled town, with deer, a
// lodge, a fire well, a clinic and a crater); the rest is the payload.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/simulation.h"
#include "tests/sim/logistics_fixture.h"
#include "tests/sim/trouble_town.h"

namespace {

namespace f = tavro::sim::fixture;

std::vector<std::uint8_t> saved(const tavro::sim::Logistics& logistics) {
    halvkit::core::ByteWriter out;
    logistics.save(out);
    return out.bytes;
}

struct ChainGame : f::ChainWorld {
    f::ChainSites sites = f::build_chain(*this);
    tavro::sim::Simulation simulation{world, table, figures, rules, tavro::sim::Simulation::Parts{}};
};

struct TroubleGame : f::TroubledTown {
    tavro::sim::Simulation simulation{world, table, figures, rules, tavro::sim::Simulation::Parts{}};
};

// The loading and the round trip run on one game per kind kept for the
// process: a load replaces every part of the state it saves and reads the
// world only, and that game never ticks, so it answers as a fresh one would.
// Only a state that loads gets a fresh game of its own to walk in, as the
// walkers change the world; building a game was most of an input's time.
template <typename Game>
void walk(std::span<const std::uint8_t> payload, std::uint16_t version) {
    static Game probe;
    halvkit::core::ByteReader in(payload);
    if (!probe.simulation.logistics.load(in, version).ok()) {
        return;
    }
    const std::vector<std::uint8_t> first = saved(probe.simulation.logistics);
    halvkit::core::ByteReader reread{std::span<const std::uint8_t>(first)};
    if (!probe.simulation.logistics.load(reread, 2).ok() || saved(probe.simulation.logistics) != first) {
        std::abort();
    }
    Game game;
    halvkit::core::ByteReader again(payload);
    if (!game.simulation.logistics.load(again, version).ok() || saved(game.simulation.logistics) != first) {
        std::abort();
    }
    game.simulation.logistics.recount_reservations();
    for (int tick = 0; tick < 8; ++tick) {
        game.simulation.logistics.tick();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint16_t version = (data[0] & 1) != 0 ? 1 : 2;
    const std::span<const std::uint8_t> payload(data + 1, size - 1);
    if ((data[0] & 2) != 0) {
        walk<TroubleGame>(payload, version);
    } else {
        walk<ChainGame>(payload, version);
    }
    return 0;
}
