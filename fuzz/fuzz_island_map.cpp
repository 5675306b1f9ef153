// Islands of a chunk file laid into island maps and a World, the map size
// chunk and the island plan check.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/island_file.h"
#include "sim/generation/planned_islands.h"
#include "sim/save/extension.h"
#include "sim/world/world.h"

namespace {

// A few kinds of every footprint the game knows, on ids the tiles can name.
tavro::assets::BuildingTable small_table() {
    tavro::assets::BuildingTable table;
    // One slot per id from kFirst to kLast inclusive, with -1 where no type is filed.
    table.id_index.assign(tavro::assets::id::kLast - tavro::assets::id::kFirst + 1, -1);
    std::uint32_t gfx = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
        tavro::assets::BuildingType type;
        type.id = 20000 + i;
        type.record = i;
        // Steps through every footprint from 1 by 1 to 4 by 4: i = 6 gives 3 by 2.
        type.size_x = 1 + i % 4;
        type.size_y = 1 + i / 4;
        // No type gets kind 0: the first takes 19, the others 1 to 15.
        type.kind = i == 0 ? 19 : static_cast<std::int32_t>(i);
        type.production_kind = static_cast<std::int32_t>(i * 3 % 34);
        type.ware = static_cast<std::uint8_t>(40 + i);
        type.gfx = gfx;
        // Read before the push_back below, so it is the position this type will have.
        const auto index = static_cast<std::int32_t>(table.types.size());
        gfx += type.size_x * type.size_y;
        // resize fills only the new slots, so earlier owners stay. Type 0 owns sprite 0, type 1 (2
        // by 1) owns 1 and 2, and type 2 starts at 3.
        table.sprite_owner.resize(gfx, index);
        table.record_index.push_back(index);
        table.id_index[i] = index;
        table.types.push_back(type);
    }
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro::assets::BuildingTable table = small_table();
    auto file = tavro::assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!file.ok()) {
        return 0;
    }
    // The two calls below need only the chunks, so they run even for files whose islands then fail
    // to load.
    const auto& chunks = file.value();
    (void)tavro::sim::save::map_size(chunks);
    (void)tavro::sim::plans_islands(chunks);
    auto islands = tavro::assets::load_islands(chunks);
    if (!islands.ok()) {
        return 0;
    }
    // Shared by all islands of the file, so each is added to a world that may already hold earlier
    // ones.
    tavro::sim::World world(512, 512);
    std::vector<std::string> warnings;
    for (const auto& island : islands.value()) {
        // Keep the grids small enough for a fuzzer's memory.
        if (std::uint64_t{island.header.width} * island.header.height > 256 * 256) {
            // Drops this island only. The product is taken in 64 bits so that large sides cannot
            // wrap under the limit; 512 by 128 is exactly 65536 and still passes.
            continue;
        }
        tavro::sim::WorldIsland placed;
        // Assigns just the header base of placed; its map is built separately below.
        static_cast<tavro::assets::IslandHeader&>(placed) = island.header;
        placed.x = island.header.x;
        placed.y = island.header.y;
        placed.map = tavro::sim::IslandMap::from_island(island, table, &warnings, nullptr);
        // Bounds come from the built map, and the walk must finish before placed is moved into the
        // world.
        for (std::uint32_t y = 0; y < placed.map.height; ++y) {
            for (std::uint32_t x = 0; x < placed.map.width; ++x) {
                (void)placed.map.sub_tile(table, x, y);
            }
        }
        (void)tavro::sim::find_craters(placed.map, table);
        (void)world.add_island(std::move(placed), &table);
    }
    return 0;
}
