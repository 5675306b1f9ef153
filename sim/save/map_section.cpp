#include "sim/save/map_section.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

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

// Both layers of a whole block.
constexpr std::size_t kBlockBytes = 2 * kBlock * kBlock * kTileBytes;

// What a cell's graphic stands for in the saved map: its building's id and
// its part of it rather than the graphic number, which another installation
// may change; as the low six bytes of a tile's first word.
struct TileName {
    std::uint16_t graphic = MapCell::kEmpty;
    std::uint64_t id_part = 0;
};

TileName tile_name(const assets::BuildingTable& table, std::uint16_t graphic) {
    TileName name;
    name.graphic = graphic;
    if (graphic != MapCell::kEmpty) {
        if (const assets::BuildingType* type = type_of_graphic(table, graphic)) {
            const auto part = static_cast<std::uint16_t>(graphic - type->gfx);
            name.id_part = std::uint64_t{type->id} | std::uint64_t{part} << 32;
        }
    }
    return name;
}

// A tile's ten bytes: id, part, stage and rotation, owner, city, variant.
void write_tile(std::uint8_t* out, const TileName& name, const MapCell& cell) {
    const auto turned = static_cast<std::uint8_t>((cell.stage << 2) | cell.rotation);
    std::uint64_t word = name.id_part | std::uint64_t{turned} << 48 | std::uint64_t{cell.owner} << 56;
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(out, &word, sizeof word);
    out[8] = cell.city;
    out[9] = cell.variant;
}

// The tiles are written in place and a run of cells showing the same piece
// looks its building up once: a fresh state hash hashes every block of every
// island, so this is most of its work.
std::uint64_t block_hash(const IslandMap& map, const assets::BuildingTable& table, std::uint32_t bx,
                         std::uint32_t by, std::array<std::uint8_t, kBlockBytes>& bytes) {
    const std::uint32_t x0 = bx * kBlock;
    const std::uint32_t x1 = std::min(map.width, x0 + kBlock);
    const std::uint32_t y1 = std::min(map.height, (by + 1) * kBlock);
    TileName name;
    std::uint8_t* out = bytes.data();
    for (const std::vector<MapCell>* layer : {&map.cells, &map.ground}) {
        for (std::uint32_t y = by * kBlock; y < y1; ++y) {
            const MapCell* row = layer->data() + static_cast<std::size_t>(y) * map.width;
            for (std::uint32_t x = x0; x < x1; ++x) {
                const MapCell& cell = row[x];
                if (cell.graphic != name.graphic) {
                    name = tile_name(table, cell.graphic);
                }
                write_tile(out, name, cell);
                out += kTileBytes;
            }
        }
    }
    return halvkit::core::xxh64(
        std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(out - bytes.data())), 0);
}

}  // namespace

void write_map_fingerprint(Writer& out, const World& world, const assets::BuildingTable& buildings,
                           std::vector<std::vector<BlockHash>>& cache) {
    out.u32(world.width);
    out.u32(world.height);
    out.u32(static_cast<std::uint32_t>(world.islands.size()));
    cache.resize(world.islands.size());
    std::array<std::uint8_t, kBlockBytes> bytes;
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
