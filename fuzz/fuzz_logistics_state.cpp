// Any bytes as the walkers' saved state, loaded into the goods chain's game:
// a clean refusal, or a state that saves to bytes that load again to the
// same bytes, whose walkers may then walk a few ticks without harm.
//
// The first byte picks the part version (odd: 1, even: 2); the rest is the
// payload.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/simulation.h"
#include "tests/sim/logistics_fixture.h"

namespace {

std::vector<std::uint8_t> saved(const tavro::sim::Logistics& logistics) {
    halvkit::core::ByteWriter out;
    logistics.save(out);
    return out.bytes;
}

struct Game : tavro::sim::fixture::ChainWorld {
    tavro::sim::fixture::ChainSites sites = tavro::sim::fixture::build_chain(*this);
    tavro::sim::Simulation simulation{world, table, figures, rules, tavro::sim::Simulation::Parts{}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint16_t version = (data[0] & 1) != 0 ? 1 : 2;
    Game game;
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data + 1, size - 1));
    if (!game.simulation.logistics.load(in, version).ok()) {
        return 0;
    }
    const std::vector<std::uint8_t> first = saved(game.simulation.logistics);
    Game again;
    halvkit::core::ByteReader reread{std::span<const std::uint8_t>(first)};
    if (!again.simulation.logistics.load(reread, 2).ok() || saved(again.simulation.logistics) != first) {
        std::abort();
    }
    game.simulation.logistics.recount_reservations();
    for (int tick = 0; tick < 8; ++tick) {
        game.simulation.logistics.tick();
    }
    return 0;
}
