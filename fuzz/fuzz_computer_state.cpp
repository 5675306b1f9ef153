// Any bytes as the computers' saved part, loaded into the sample game's
// computer players: a clean refusal, or a state that saves to bytes that load
// again to the same bytes, and that still fits the world after 20 ticks.
//
// The first two bytes are the part's version (little-endian); the rest is the
// payload.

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

constexpr std::uint32_t kFuzzComputerStateLeadIn = 20;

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
    static ts::World under_way =
        tavro_fuzz::sample_game_played_on(sample, *sample.world, sea, kFuzzComputerStateLeadIn);
    if (size < 2) {
        return 0;
    }
    const auto version = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    static ts::World world = under_way;
    const tavro_fuzz::GiveBackKeepingGrid give_back{world, under_way};
    ts::Simulation game(world, sample.buildings, sample.figures, ts::Rules{}, sea);
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data + 2, size - 2));
    if (!game.computers.load(in, version).ok()) {
        return 0;
    }
    const std::vector<std::uint8_t> first = computers_saved(game.computers);
    {
        static ts::World again_world = under_way;
        const tavro_fuzz::GiveBackKeepingGrid give_back_again{again_world, under_way};
        ts::Simulation again(again_world, sample.buildings, sample.figures, ts::Rules{},
                             ts::Simulation::Parts{});
        halvkit::core::ByteReader reread{std::span<const std::uint8_t>(first)};
        if (!again.computers.load(reread, game.computers.state_version()).ok() || reread.remaining() != 0 ||
            computers_saved(again.computers) != first) {
            std::abort();
        }
    }
    for (int tick = 0; tick < 20; ++tick) {
        game.tick();
    }
    if (!game.computers.engine->accepts(*game.computers.state) || !game.computers.state->ready) {
        std::abort();
    }
    return 0;
}
