#include "sim/save/section_stream.h"

#include "sim/save/frame.h"
#include "sim/save/payload.h"
#include "sim/save/rules_section.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint32_t kRule = tag_code("RULE");
constexpr std::uint32_t kSimu = tag_code("SIMU");
constexpr std::uint16_t kSimuVersion = 2;
constexpr std::uint16_t kLegacySimuVersion = 1;

// Kept running-state bytes are of the current layout when they begin with
// its version.
std::uint16_t kept_state_version(const std::vector<std::uint8_t>& bytes) {
    const bool current = halvkit::core::ByteReader(bytes).u16_at(0) == Simulation::kStateVersion;
    return current ? kSimuVersion : kLegacySimuVersion;
}

}  // namespace

// The sections of the World's own records join the stream as their codecs
// are written; today it carries the rules and the running state.
void encode_sections(halvkit::core::ByteWriter& out, const World& world, const assets::BuildingTable&,
                     const Simulation* simulation, TileMode, std::span<const std::uint8_t>, Origin,
                     std::vector<std::vector<BlockHash>>*) {
    const Rules* rules = simulation != nullptr              ? &simulation->rules
                         : world.scenario_rules.has_value() ? &*world.scenario_rules
                                                            : nullptr;
    if (rules != nullptr) {
        write_frame(out, kRule, 1, kRequired, [&] {
            Writer writer{out};
            write_rules(writer, *rules);
        });
    }
    if (simulation != nullptr) {
        write_frame(out, kSimu, kSimuVersion, kRequired, [&] { simulation->save_state(out); });
    } else if (!world.simulation_state.empty()) {
        write_frame(out, kSimu, kept_state_version(world.simulation_state), kRequired, [&] {
            out.bytes.insert(out.bytes.end(), world.simulation_state.begin(), world.simulation_state.end());
        });
    }
}

std::vector<std::uint8_t> encode_sections(const World& world, const assets::BuildingTable& buildings,
                                          const Simulation* simulation, TileMode tiles,
                                          std::span<const std::uint8_t> original, Origin origin) {
    halvkit::core::ByteWriter out;
    encode_sections(out, world, buildings, simulation, tiles, original, origin, nullptr);
    return std::move(out.bytes);
}

}  // namespace tavro::sim::save
