/*
 * Writes one island of a world as a savegame of its own and reads an island back from such a
 * savegame or from one of Halvoria's chunk files. Saving strips a copy of the island, puts it
 * alone into a world of exactly its size, validates that world and only then turns it into bytes.
 * Loading lets the bytes decide the reader. Either way the island handed out stands at 0, 0 with
 * its deposits known to nobody, ready to be placed in another world.
 */
#include "editor/island_file.h"

#include <limits>
#include <utility>

#include "assets/chunk_file.h"
#include "editor/document.h"
#include "editor/new_island.h"
#include "sim/save/savegame.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Result;

namespace {

// The index plus one in decimal, also for the highest index.
std::string island_ordinal(std::uint64_t index) {
    // Adding one to the highest index would wrap to 0, so its ordinal is spelled out.
    if (index == std::numeric_limits<std::uint64_t>::max()) return "18446744073709551616";
    return std::to_string(index + 1);
}

void forget_finders(std::vector<assets::IslandHeader::Deposit>& deposits) {
    for (assets::IslandHeader::Deposit& deposit : deposits) deposit.known = {};
}

// The island of one of Halvoria's island files, which needs no installation.
Result<sim::WorldIsland> original_island(std::span<const std::uint8_t> bytes,
                                         const assets::BuildingTable& buildings,
                                         std::vector<std::string>* warnings, std::uint8_t climate) {
    HALVKIT_TRY(assets::ChunkFile file,
                assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    HALVKIT_TRY(assets::Island record, first_island(file, "island file"));
    // Only bit 0 counts, so a climate of 3 is stored as 1.
    record.header.climate = climate & 1;
    record.header.no_template = true;
    forget_finders(record.header.deposits);
    sim::WorldIsland island;
    // The map is built from the whole record, so this comes before the header is moved out of it.
    island.map = sim::IslandMap::from_island(record, buildings, warnings, nullptr);
    island.header() = std::move(record.header);
    island.x = 0;
    island.y = 0;
    return island;
}

}  // namespace

sim::WorldIsland detach_island(const sim::WorldIsland& island) {
    sim::WorldIsland detached = island;
    detached.header().x = 0;
    detached.header().y = 0;
    detached.x = 0;
    detached.y = 0;
    // Several values exist both in the header and in the island itself, and both have to be
    // cleared or the two would disagree.
    detached.header().player_bits = 0;
    detached.player_bits.clear();
    detached.header().drought = 0;
    detached.drought = 0;
    detached.header().explored = 0;
    detached.explored.clear();
    detached.drought_time = 0;
    detached.drought_end_ms = 0;
    detached.header().drought_start = 0;
    detached.drought_start = 0;
    // Only this one bit goes; the other flags stay with the island.
    detached.flags &= static_cast<std::uint8_t>(~kDroughtStartBit);
    forget_finders(detached.deposits);
    return detached;
}

Result<std::vector<std::uint8_t>> save_island(const sim::World& world, std::uint64_t island,
                                              const assets::BuildingTable& buildings) {
    if (island >= world.islands.size())
        return Error{ErrorKind::not_found, "no island " + island_ordinal(island)};
    if (world.island_use(island) != 0) return Error{ErrorKind::damaged, "the island is in use"};
    sim::WorldIsland detached = detach_island(world.islands[island]);
    HALVKIT_TRY(sim::World alone, sim::World::create(detached.map.width, detached.map.height));
    HALVKIT_TRY(std::ignore, alone.add_island(std::move(detached), &buildings));
    // A world that fails validation comes back as an error, never as bytes.
    HALVKIT_TRY(std::ignore, sim::validate(alone));
    return sim::write_game(alone, buildings, nullptr, sim::SaveOptions{true, false});
}

Result<sim::WorldIsland> load_island(std::span<const std::uint8_t> bytes,
                                     const assets::BuildingTable& buildings,
                                     const assets::GameDirectory* game, std::vector<std::string>* warnings,
                                     std::uint8_t climate) {
    if (!sim::is_tavrolan_save(bytes)) return original_island(bytes, buildings, warnings, climate);
    HALVKIT_TRY(sim::World world, Document::read(bytes, buildings, game, warnings, nullptr));
    if (world.islands.empty()) return Error{ErrorKind::damaged, "the file holds no island"};
    return detach_island(world.islands.front());
}

}  // namespace tavro::editor
