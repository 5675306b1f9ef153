/*
 * Gathers what identifies a scenario game from the chunks of its file; a World passes on its
 * source file. The scenario header is read first, and a long enough TIMERS chunk may then correct
 * the numbers. `edited` and `no_scores` keep their defaults.
 */
#include "sim/world/game_identity.h"

#include <algorithm>

#include "assets/chunk_file.h"
#include "assets/scenario_chunks.h"
#include "halvkit/core/byte_io.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

std::optional<std::uint32_t> u32_at(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    return halvkit::core::ByteReader(bytes).u32_at(at);
}

}  // namespace

GameIdentity game_identity(const World& world) {
    if (!world.source) return GameIdentity{};
    return game_identity(*world.source);
}

GameIdentity game_identity(const assets::ChunkFile& file) {
    GameIdentity identity;
    if (const assets::Chunk* name = file.find("NAME")) {
        const std::span<const std::uint8_t> text = file.payload(*name);
        // The name ends at the first zero byte, or with the payload when there is none.
        const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
        identity.name.assign(text.begin(), end);
    }
    identity.custom = file.find("CUSTOM") != nullptr;
    const assets::ScenarioHeader header = assets::load_scenario_header(file);
    identity.mission = static_cast<std::int32_t>(header.mission_number);
    identity.campaign = static_cast<std::int32_t>(header.campaign);
    identity.game_id = static_cast<std::int32_t>(header.game_id);
    const bool ranked = file.find("SZENE_RANKING") != nullptr;
    if (ranked) identity.ranking = header.ranking;
    if (const assets::Chunk* timers = file.find("TIMERS")) {
        const std::span<const std::uint8_t> bytes = file.payload(*timers);
        const std::uint64_t size = bytes.size();
        if (size >= 176) {
            // A stored 0 leaves the header's id in place.
            if (const auto id = u32_at(bytes, 172); id && *id != 0)
                identity.game_id = static_cast<std::int32_t>(*id);
        }
        // Only a mission the header left at 255 is taken from here.
        if (size >= 168 && identity.mission == 255) identity.mission = bytes[167];
        // A u32 at 188 needs 192 bytes; with 188 to 191 the ranking is 0.
        if (!ranked && size >= 188) identity.ranking = size >= 192 ? u32_at(bytes, 188).value_or(0) : 0;
    }
    return identity;
}

}  // namespace tavro::sim
