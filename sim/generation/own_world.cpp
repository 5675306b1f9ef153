/*
 * Starts a new game on a world planned from the player's settings instead of on the scenario's
 * islands. The scenario is first rewritten without its islands and with its ships on the planned
 * start areas, then islands are generated into it and the result is loaded as a world. Players,
 * climates and island riches are added to that loaded world, in this order. The plan ties the
 * steps together, as ships, map size, islands and added players all follow it.
 */
#include "sim/generation/own_world.h"

#include <algorithm>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "sim/generation/island_generator.h"
#include "sim/generation/island_templates.h"
#include "sim/generation/new_game.h"
#include "sim/generation/new_players.h"
#include "sim/generation/world_plan.h"
#include "sim/generation/world_planner.h"
#include "sim/world/extension.h"
#include "sim/world/load_world.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace {

constexpr std::size_t kShipRecordSize = 436;
constexpr std::size_t kShipOwnerAt = 75;
// Within a ship's record the position is two 16-bit numbers, x at this offset and y two bytes
// later.
constexpr std::size_t kShipTileAt = 28;
constexpr std::uint8_t kShipSeats = 4;
// Halvoria's own world size: a file of it stores no size.
constexpr std::uint32_t kEndlessWidth = 500;
constexpr std::uint32_t kEndlessHeight = 350;

// The endless file's islands would stay where they are on a world planned
// without them.
bool island_chunk(const std::string& name) {
    return name == "INSEL3" || name == "INSEL4" || name == "INSEL5" || name == "INSELHAUS" ||
           name == "TAVROHAUS" || name == "TAVROISL";
}

// Writes the low byte first and drops everything above 16 bits. The two bytes must exist already.
void write_u16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The ships of the seats that start, each on its owner's start area.
std::vector<std::uint8_t> start_ships(std::span<const std::uint8_t> payload, const WorldPlan& plan,
                                      std::uint8_t players) {
    // The owner indexes the start areas below, so the number of areas limits the seats as well: 6
    // players with 3 areas keep the ships of owners 0 to 2.
    const std::size_t seats = std::min<std::size_t>({players, kShipSeats, plan.start_areas.size()});
    std::vector<std::uint8_t> bytes;
    // An incomplete record at the end of the payload is left out.
    for (std::size_t at = 0; at + kShipRecordSize <= payload.size(); at += kShipRecordSize) {
        const std::uint8_t owner = payload[at + kShipOwnerAt];
        if (owner >= seats) continue;
        const StartArea& area = plan.start_areas[owner];
        // An offset rather than a pointer, because the insert may move the buffer.
        const std::size_t record = bytes.size();
        bytes.insert(bytes.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                     payload.begin() + static_cast<std::ptrdiff_t>(at + kShipRecordSize));
        write_u16(bytes, record + kShipTileAt, static_cast<std::uint32_t>(area.x));
        write_u16(bytes, record + kShipTileAt + 2, static_cast<std::uint32_t>(area.y));
    }
    return bytes;
}

// The options must hold own-world settings. Level and seed are taken from the game's options,
// which override those in the settings.
WorldSettings own_settings(const NewGameOptions& options) {
    WorldSettings settings = *options.own_world;
    settings.level = options.level;
    settings.seed = options.start.seed;
    return settings;
}

bool world_unwanted(const WorldStart& start) {
    return start.cancel && start.cancel->load();
}

}  // namespace

hc::Result<assets::ChunkFile> own_world_scenario(const assets::ChunkFile& file, const WorldPlan& plan,
                                                 std::uint8_t players) {
    assets::ChunkWriter writer;
    for (const assets::Chunk& chunk : file.chunks) {
        const std::span<const std::uint8_t> payload = file.payload(chunk);
        if (chunk.name == "SHIP4") {
            writer.add(chunk.name, start_ships(payload, plan, players));
        } else if (chunk.name != "TAVROMAP" && !island_chunk(chunk.name)) {
            writer.add(chunk.name, payload);
        }
    }
    if (plan.plan.width != kEndlessWidth || plan.plan.height != kEndlessHeight) {
        writer.add("TAVROMAP", encode_map_size(plan.plan.width, plan.plan.height));
    }
    return assets::ChunkFile::from_bytes(std::move(writer.bytes));
}

void give_climates(World& world, std::span<const Climate> climates,
                   std::span<const GeneratedIsland> islands) {
    if (climates.empty()) return;
    // Replaces the whole list, so the islands' climate indices must refer to the packages' list
    // from here on.
    world.balance.climates.assign(climates.begin(), climates.end());
    for (const GeneratedIsland& generated : islands) {
        for (WorldIsland& island : world.islands) {
            // Islands are matched by number, since the two lists need not share an order.
            if (island.number == generated.number) island.climate_index = generated.climate;
        }
    }
}

hc::Result<World> start_own_world(const assets::ChunkFile& scenario, const NewGameOptions& options,
                                  const assets::GameDirectory& directory,
                                  const assets::BuildingTable& buildings,
                                  std::vector<std::string>* warnings) {
    const WorldSettings settings = own_settings(options);
    const std::vector<TemplateInfo> templates =
        island_templates(directory, buildings, options.start.package_islands);
    HALVKIT_TRY(const WorldPlan plan, plan_world(settings, templates, warnings));
    HALVKIT_TRY(const assets::ChunkFile own, own_world_scenario(scenario, plan, settings.players));
    WorldStart start = options.start;
    // Set on a copy, so the caller's options stay as they were.
    start.ignore_random_table = true;
    HALVKIT_TRY(const GeneratedWorld generated,
                generate_islands(own, plan, directory, buildings, start, warnings));
    // Checked between generating and loading, so that a cancelled start is spared the load.
    if (world_unwanted(start)) return hc::Error{hc::ErrorKind::cancelled, "the world is no longer wanted"};
    HALVKIT_TRY(World world, load_world(generated.file, buildings, directory, warnings, start));
    // The players can be added only now, as add_players copies a computer player and its ship from
    // the loaded world.
    if (auto added = add_players(world, plan, settings.players); !added.ok()) return std::move(added).error();
    give_climates(world, start.climates, generated.islands);
    enrich_islands(world, start);
    return world;
}

}  // namespace tavro::sim
