#include "sim/save/section_stream.h"

#include "sim/save/frame.h"
#include "sim/save/map_section.h"
#include "sim/save/payload.h"
#include "sim/save/player_section.h"
#include "sim/save/rules_section.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint32_t kMapw = tag_code("MAPW");
constexpr std::uint32_t kRule = tag_code("RULE");
constexpr std::uint32_t kPlay = tag_code("PLAY");
constexpr std::uint32_t kBlue = tag_code("BLUE");
constexpr std::uint32_t kSimu = tag_code("SIMU");
constexpr std::uint16_t kSimuVersion = 2;
constexpr std::uint16_t kLegacySimuVersion = 1;

// Kept running-state bytes are of the current layout when they begin with
// its version.
std::uint16_t kept_state_version(const std::vector<std::uint8_t>& bytes) {
    const bool current = halvkit::core::ByteReader(bytes).u16_at(0) == Simulation::kStateVersion;
    return current ? kSimuVersion : kLegacySimuVersion;
}

void write_blueprints(Writer& out, const World& world) {
    out.u32(static_cast<std::uint32_t>(world.blueprints.size()));
    for (const Blueprint& blueprint : world.blueprints) {
        out.u8(blueprint.player);
        out.u16(blueprint.island);
        out.u32(blueprint.building);
        out.i32(blueprint.x);
        out.i32(blueprint.y);
        out.u8(blueprint.rotation);
        out.u8(blueprint.animation);
    }
    out.u32(static_cast<std::uint32_t>(world.blueprint_auto.size()));
    for (const BlueprintAuto& city : world.blueprint_auto) {
        out.u8(city.player);
        out.u16(city.island);
        out.u8(city.city);
    }
}

}  // namespace

// The sections of the World's own records join the stream as their codecs
// are written; today it carries the rules and the running state, and for the
// state hash also the map's fingerprint, the players and the blueprints, so
// that peers whose towns, money or plans differ do not look alike. A
// savegame gains those once its reader knows them.
void encode_sections(halvkit::core::ByteWriter& out, const World& world,
                     const assets::BuildingTable& buildings, const Simulation* simulation, TileMode tiles,
                     std::span<const std::uint8_t>, Origin origin,
                     std::vector<std::vector<BlockHash>>* block_hashes) {
    const bool hashed = origin == Origin::StateHash;
    if (tiles == TileMode::FullMap && block_hashes != nullptr) {
        write_frame(out, kMapw, 2, kRequired, [&] {
            Writer writer{out};
            write_map_fingerprint(writer, world, buildings, *block_hashes);
        });
    }
    const Rules* rules = simulation != nullptr              ? &simulation->rules
                         : world.scenario_rules.has_value() ? &*world.scenario_rules
                                                            : nullptr;
    if (rules != nullptr) {
        write_frame(out, kRule, 1, kRequired, [&] {
            Writer writer{out};
            write_rules(writer, *rules);
        });
    }
    if (hashed) {
        write_frame(out, kPlay, 1, kRequired, [&] {
            Writer writer{out};
            write_players(writer, world);
        });
    }
    if (hashed && (!world.blueprints.empty() || !world.blueprint_auto.empty())) {
        write_frame(out, kBlue, 1, 0, [&] {
            Writer writer{out};
            write_blueprints(writer, world);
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
