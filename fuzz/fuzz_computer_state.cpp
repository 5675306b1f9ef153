// Any bytes as the computers' saved part, loaded into the sample game's
// computer players: a clean refusal, or a state that saves to bytes that load
// again, into the sample game under way, to the same bytes, and that still
// fits the world after 20 ticks of that game.
//
// The first two bytes are the part's version (little-endian); the rest is the
// payload.
//
// The input is first read by computer players made without the game's sea
// map and running state, which a refusal never needs; and the game it then
// runs in was played on past its ships' first route plans once per process
// (more than a hundred later ticks' worth of work, and none of it the
// computers'), so that an input pays for the reading and its own 20 ticks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/sample_game_runs.h"
#include "fuzz/sample_game_world.h"
#include "halvkit/core/byte_io.h"
#include "sim/ai/ai_state.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace ts = tavro::sim;

constexpr int kFuzzComputerStateLeadIn = 20;

struct ComputersSample : tavro_fuzz::SampleGameWorld {
    ComputersSample() : SampleGameWorld(halvwrite::minimal_figuren_text()) {}
};

std::vector<std::uint8_t> computers_saved(const ts::ComputerPlayers& computers) {
    halvkit::core::ByteWriter out;
    computers.save(out);
    return out.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ComputersSample sample;
    static const ts::SeaMap sea = tavro_fuzz::sample_sea_map(sample);
    static ts::World under_way = [] {
        ts::World w = *sample.world;
        tavro_fuzz::settle_world(w, sample.buildings, sample.figures, sea, kFuzzComputerStateLeadIn);
        return w;
    }();
    if (size < 2) {
        return 0;
    }
    const auto version = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    static ts::World world = under_way;
    const tavro_fuzz::GiveBackKeepingGrid give_back{world, under_way};
    // The input is read by computer players of their parts alone: a refusal
    // needs neither the sea map nor the game's running state.
    std::vector<std::uint8_t> first;
    std::uint16_t first_version = 0;
    {
        ts::Simulation reader(world, sample.buildings, sample.figures, ts::Rules{}, ts::Simulation::Parts{});
        halvkit::core::ByteReader in(std::span<const std::uint8_t>(data + 2, size - 2));
        if (!reader.computers.load(in, version).ok()) {
            return 0;
        }
        first = computers_saved(reader.computers);
        first_version = reader.computers.state_version();
    }
    // The game under way takes the saved state in place of its own, and saves
    // it to the same bytes.
    ts::Simulation game(world, sample.buildings, sample.figures, ts::Rules{},
                        ts::Simulation::LentSeaMap{sea});
    halvkit::core::ByteReader reread{std::span<const std::uint8_t>(first)};
    if (!game.computers.load(reread, first_version).ok() || reread.remaining() != 0 ||
        computers_saved(game.computers) != first) {
        std::abort();
    }
    for (int tick = 0; tick < 20; ++tick) {
        game.tick();
    }
    if (!game.computers.engine->accepts(*game.computers.state) || !game.computers.state->ready) {
        std::abort();
    }
    return 0;
}
