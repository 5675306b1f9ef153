// Any bytes as an own savegame read with the sample's tables: a refusal with
// a message, never a partial World; whatever the bytes claim, what is taken
// stays within what they hold. The package list alone, read without tables
// as a guest does before it knows the host's packages, fails with a message
// too, and for a game that reads it is the World's own list.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz/sample_game_world.h"
#include "sim/save/savegame.h"
#include "sim/world/validate.h"
#include "tools/halvwrite/cod_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::SampleGameWorld sample(halvwrite::minimal_figuren_text());
    const std::span<const std::uint8_t> file(data, size);
    std::vector<std::string> warnings;
    const auto read = tavro::sim::read_game(file, sample.buildings, &warnings, &sample.figures);
    const auto named = tavro::sim::game_packages(file);
    if (!named.ok() && named.error().message.empty()) std::abort();
    if (!read.ok()) {
        if (read.error().message.empty()) std::abort();
        return 0;
    }
    // A World that reads is whole: it passed the same checks as any loaded game.
    if (!tavro::sim::validate(read.value()).ok()) std::abort();
    if (!named.ok() || named.value() != read.value().packages) std::abort();
    return 0;
}
