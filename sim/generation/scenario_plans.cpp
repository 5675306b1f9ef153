/*
 * Turns a world whose islands are only planned into one with actual islands, then draws crops for
 * islands marked for random fertility. To roll the plan, the world is written out as chunks, the
 * plan is put among them, and the result is loaded again as a new world. Data that must outlast
 * this round trip is then copied from the old world. Rolling comes before the fertility draw,
 * because the copy also restores the marks that the draw consumes. A separate helper supplies a
 * starting plan read from the game directory.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/scenario_chunks.h"
#include "sim/generation/new_game.h"
#include "sim/generation/plan_random.h"
#include "sim/save/savegame.h"
#include "sim/towns/fertility.h"
#include "sim/world/load_world.h"
#include "sim/world/scenario_checks.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace {

// XORed into the seed, this changes its upper half only, so the fertility draws do not start from
// the same value as draws made with the plain seed.
constexpr std::uint64_t kFertilityStream = 0xF3F711A500000000ull;
constexpr std::uint32_t kSugarBit = 0x08;
constexpr std::uint32_t kWineBit = 0x20;

// Stores each value low byte first, whatever the host's byte order: 0x1234 becomes 0x34, 0x12.
std::vector<std::uint8_t> random_table_bytes(const assets::RandomTable& table) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(table.size() * 2);
    for (const std::uint16_t value : table) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

// The payload of the file's last SZENE chunk; empty without one.
std::vector<std::uint8_t> plan_source(const World& world) {
    std::vector<std::uint8_t> bytes;
    if (!world.source) return bytes;
    for (const assets::Chunk& chunk : world.source->chunks) {
        if (chunk.name != "SZENE") continue;
        const auto payload = world.source->payload(chunk);
        bytes.assign(payload.begin(), payload.end());
    }
    return bytes;
}

// The crops an island with random fertility may get.
std::uint32_t allowed_crops(const World& world, const WorldIsland& island) {
    // The world's own climate entry wins; without one, the lowest bit of the island's climate
    // picks between two original crop sets.
    if (const Climate* climate = island_climate(world.balance.climates, island)) return climate->crops;
    return original_climate_crops(static_cast<std::uint8_t>(island.climate & 1));
}

}  // namespace

// Fails if the world has no plan, if the plan breaks a check, or if neither an export nor a source
// file can carry the world. The input world is left unchanged.
hc::Result<World> roll_planned_islands(const World& world, const assets::GameDirectory& directory,
                                       const assets::BuildingTable& buildings, const WorldStart& start,
                                       std::vector<std::string>* warnings) {
    if (!world.planned_islands) return hc::Error{hc::ErrorKind::damaged, "the world plans no islands"};
    const PlannedIslands& planned = *world.planned_islands;
    const std::vector<std::string> problems = check_planned_islands(planned, world.width, world.height);
    if (!problems.empty()) return hc::Error{hc::ErrorKind::damaged, "world plan: " + problems.front()};
    std::optional<std::vector<std::uint8_t>> table;
    if (planned.random_table) table = random_table_bytes(*planned.random_table);
    const std::vector<std::uint8_t> plan = assets::write_scenario_plan(plan_source(world), planned.plan);

    assets::ChunkWriter writer;
    const auto add_plan = [&] {
        writer.add("SZENE", plan);
        if (table) writer.add("RANDTAB", *table);
    };
    // Holds a stand-by error that both branches below replace; a failed export is kept because its
    // message is reused later.
    hc::Result<assets::ChunkFile> exported = hc::Error{hc::ErrorKind::io, ""};
    {
        auto bytes = write_savegame(world, buildings, nullptr);
        if (bytes.ok()) {
            exported = assets::ChunkFile::from_bytes(std::move(bytes).value());
        } else {
            exported = std::move(bytes).error();
        }
    }
    if (exported.ok()) {
        const assets::ChunkFile& file = exported.value();
        bool placed = false;
        for (const assets::Chunk& chunk : file.chunks) {
            // The program's own extension stays out: the rolled world is
            // Halvoria's, and what it must keep is carried over below.
            if (chunk.name == "RANDTAB" || chunk.name == "SZENE" || chunk.name == "TAVRO") continue;
            // The plan goes in once, ahead of the first WIFF chunk: A, WIFF, WIFF becomes A,
            // SZENE, RANDTAB, WIFF, WIFF. Without a WIFF it goes at the end.
            if (chunk.name == "WIFF" && !placed) {
                add_plan();
                placed = true;
            }
            writer.add(chunk.name, file.payload(chunk));
        }
        if (!placed) add_plan();
    } else if (world.source) {
        if (warnings != nullptr) {
            warnings->push_back("the world starts from the original's scenario: " + exported.error().message);
        }
        // These chunks show the world as its source file had it, not its present state; only the
        // plan is taken from the present world.
        for (const assets::Chunk& chunk : world.source->chunks) {
            if (chunk.name == "RANDTAB" || chunk.name == "SZENE") continue;
            writer.add(chunk.name, world.source->payload(chunk));
        }
        add_plan();
    } else {
        return hc::Error{hc::ErrorKind::unsupported,
                         "the islands of the plan need a world the original's files can hold: " +
                             exported.error().message};
    }
    HALVKIT_TRY(const assets::ChunkFile file, assets::ChunkFile::from_bytes(std::move(writer.bytes)));

    WorldStart rolling = start;
    rolling.keep_plan = false;
    if (!planned.random_table) rolling.ignore_random_table = true;
    HALVKIT_TRY(World rolled, load_world(file, buildings, directory, warnings, rolling));

    rolled.scenario_info = world.scenario_info;
    rolled.markers = world.markers;
    rolled.scenario_script = world.scenario_script;
    rolled.balance.climates = world.balance.climates;
    // Islands are matched by number, so those with no counterpart in the old world keep what
    // loading gave them. The flag is only ever raised here, never cleared.
    for (WorldIsland& island : rolled.islands) {
        for (const WorldIsland& old : world.islands) {
            if (old.number != island.number) continue;
            if (old.random_fertility) island.random_fertility = true;
            island.climate_index = old.climate_index;
        }
    }
    // The markers were copied in after loading, so they are checked here against the rolled
    // world's size.
    const std::vector<std::string> marker_problems =
        check_markers(rolled.markers, rolled.width, rolled.height);
    if (!marker_problems.empty())
        return hc::Error{hc::ErrorKind::damaged, "scenario: " + marker_problems.front()};
    return rolled;
}

// Gives each marked island up to two crops. All islands share one generator, so their order
// affects the result. Clearing the mark makes a second call leave the island alone.
void roll_random_fertility(World& world, std::uint64_t seed) {
    PlanRandom random = PlanRandom::from_seed(seed ^ kFertilityStream);
    for (WorldIsland& island : world.islands) {
        if (!island.random_fertility) continue;
        island.random_fertility = false;
        const std::uint32_t allowed = allowed_crops(world, island);
        std::uint32_t chosen = 0;
        for (int round = 0; round < 2; ++round) {
            std::vector<std::uint32_t> candidates;
            // The test for zero ends the loop when the top bit is allowed: shifting past bit 31
            // gives 0, which would otherwise stay below the limit forever.
            for (std::uint32_t bit = 1; bit != 0 && bit <= allowed; bit <<= 1) {
                if ((allowed & bit) == 0 || (chosen & bit) != 0) continue;
                // Sugar and wine exclude each other. With 0x2B allowed and 0x08 drawn first, the
                // second round skips 0x08 and 0x20 and offers 0x01 and 0x02; drawing 0x02 gives
                // 0x0A.
                if ((bit == kSugarBit || bit == kWineBit) && (chosen & (kSugarBit | kWineBit)) != 0) continue;
                candidates.push_back(bit);
            }
            // Nothing left to draw ends the rounds early: 0x28 allowed yields one crop, and 0
            // allowed yields a fertility of 0.
            if (candidates.empty()) break;
            chosen |= candidates[random.below(static_cast<std::uint32_t>(candidates.size()))];
        }
        island.fertility = chosen;
    }
}

hc::Result<World> start_scenario(World world, const assets::GameDirectory& directory,
                                 const assets::BuildingTable& buildings, const WorldStart& start,
                                 std::vector<std::string>* warnings) {
    if (world.planned_islands && !world.planned_islands->plan.islands.empty()) {
        HALVKIT_TRY(world, roll_planned_islands(world, directory, buildings, start, warnings));
    } else if (world.planned_islands) {
        // A plan that lists no islands has nothing to roll, so it is dropped and the world goes on
        // as it is.
        world.planned_islands.reset();
    }
    roll_random_fertility(world, start.seed);
    return world;
}

// Reports no errors: if the file is not found, cannot be loaded or holds no plan, the caller gets
// a default PlannedIslands. Only the plan member is filled from the file.
PlannedIslands blank_plan(const assets::GameDirectory& directory) {
    PlannedIslands blank;
    const auto found = find_endless_file(directory, 0, 0, false);
    if (!found.ok()) return blank;
    const auto file = assets::ChunkFile::load(found.value().path);
    if (!file.ok()) return blank;
    auto plan = assets::load_scenario_plan(file.value());
    if (plan.ok() && plan.value()) blank.plan = std::move(*plan.value());
    return blank;
}

}  // namespace tavro::sim
