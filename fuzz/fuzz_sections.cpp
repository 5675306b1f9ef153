// Any bytes as a section stream applied to the sample game's World: a
// refusal leaves the World exactly as it was, member by member.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz/sample_game_world.h"
#include "sim/save/reading_driver.h"
#include "tests/sim/world_compare.h"
#include "tools/halvwrite/cod_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavro::sim;
    static const tavro_fuzz::SampleGameWorld sample(halvwrite::minimal_figuren_text());
    // One World for the run, given the sample's back after each input.
    static World world = *sample.world;
    std::vector<std::string> warnings;
    const auto applied =
        save::apply_sections(world, sample.buildings, std::span<const std::uint8_t>(data, size), &warnings);
    if (!applied.ok() && !fixture::world_differences(world, *sample.world).empty()) std::abort();
    world = *sample.world;
    return 0;
}
