#include "sim/save/map_section.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "assets/building_table.h"
#include "halvkit/core/checksums.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint32_t kBlock = 16;
constexpr std::size_t kTileBytes = 10;

void write_header(Writer& out, const assets::IslandHeader& header) {
    out.string(header.chunk);
    out.u16(header.number);
    out.u16(header.width);
    out.u16(header.height);
    out.u8(header.flags);
    out.u16(header.x);
    out.u16(header.y);
    out.u16(header.template_number);
    out.u16(header.size_class);
    out.u8(header.climate);
    out.boolean(header.no_template);
}

// A cell as the saved map keeps it: its building's id and its part of it
// rather than the graphic number, which another installation may change.
void append_tile(std::vector<std::uint8_t>& bytes, const assets::BuildingTable& table, const MapCell& cell) {
    std::uint32_t id = 0;
    std::uint16_t part = 0;
    if (cell.graphic != MapCell::kEmpty) {
        if (const assets::BuildingType* type = type_of_graphic(table, cell.graphic)) {
            id = type->id;
            part = static_cast<std::uint16_t>(cell.graphic - type->gfx);
        }
    }
    const std::array<std::uint8_t, kTileBytes> tile = {
        static_cast<std::uint8_t>(id),
        static_cast<std::uint8_t>(id >> 8),
        static_cast<std::uint8_t>(id >> 16),
        static_cast<std::uint8_t>(id >> 24),
        static_cast<std::uint8_t>(part),
        static_cast<std::uint8_t>(part >> 8),
        static_cast<std::uint8_t>((cell.stage << 2) | cell.rotation),
        cell.owner,
        cell.city,
        cell.variant,
    };
    bytes.insert(bytes.end(), tile.begin(), tile.end());
}

std::uint64_t block_hash(const IslandMap& map, const assets::BuildingTable& table, std::uint32_t bx,
                         std::uint32_t by, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const std::uint32_t x1 = std::min(map.width, (bx + 1) * kBlock);
    const std::uint32_t y1 = std::min(map.height, (by + 1) * kBlock);
    for (const std::vector<MapCell>* layer : {&map.cells, &map.ground}) {
        for (std::uint32_t y = by * kBlock; y < y1; ++y) {
            for (std::uint32_t x = bx * kBlock; x < x1; ++x) {
                append_tile(bytes, table, (*layer)[static_cast<std::size_t>(y) * map.width + x]);
            }
        }
    }
    return halvkit::core::xxh64(bytes, 0);
}

}  // namespace

void write_map_fingerprint(Writer& out, const World& world, const assets::BuildingTable& buildings,
                           std::vector<std::vector<BlockHash>>& cache) {
    out.u32(world.width);
    out.u32(world.height);
    out.u32(static_cast<std::uint32_t>(world.islands.size()));
    cache.resize(world.islands.size());
    thread_local std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const WorldIsland& island = world.islands[i];
        const IslandMap& map = island.map;
        write_header(out, island);
        out.u32(island.x);
        out.u32(island.y);
        out.u32(map.width);
        out.u32(map.height);
        std::vector<BlockHash>& blocks = cache[i];
        const std::size_t count = static_cast<std::size_t>(map.blocks_x()) * map.blocks_y();
        blocks.resize(count);
        // A map whose revisions do not match its size cannot tell what
        // changed: every block is hashed anew.
        const bool kept = map.revisions.size() == count;
        for (std::uint32_t by = 0; by < map.blocks_y(); ++by) {
            for (std::uint32_t bx = 0; bx < map.blocks_x(); ++bx) {
                const std::size_t at = static_cast<std::size_t>(by) * map.blocks_x() + bx;
                BlockHash& block = blocks[at];
                if (!kept) {
                    block = BlockHash{0, block_hash(map, buildings, bx, by, bytes)};
                } else if (block.revision != map.revisions[at]) {
                    block.revision = map.revisions[at];
                    block.hash = block_hash(map, buildings, bx, by, bytes);
                }
                out.u64(block.hash);
            }
        }
    }
}

}  // namespace tavro::sim::save
