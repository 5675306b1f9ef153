/*
 * Stores the map as a difference. The writer rebuilds the islands from the original chunks,
 * compares them with the world cell by cell in both layers, and writes a record for each cell that
 * differs. A graphic is stored as a building id and a part, which the reader turns back into a
 * graphic through the building table it is given. The reader only returns the list and applies
 * nothing to a map.
 */
#include "sim/save/tile_section.h"

#include <unordered_map>
#include <utility>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/island_file.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// One record: island 1, x 2, y 2, layer 1, id 4, part 2 and five single bytes, 17 in all. It has
// to follow write_record and read_tiles.
constexpr std::uint32_t kRecordSize = 17;

// The islands of the chunks in front, each made a map once, by number; the
// first of two islands of one number is kept.
std::unordered_map<std::uint16_t, IslandMap> source_maps(std::span<const std::uint8_t> original,
                                                         const assets::BuildingTable& buildings) {
    // An empty result is no error: without a source to compare with, write_tiles writes the cells
    // in full.
    std::unordered_map<std::uint16_t, IslandMap> maps;
    auto file = assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(original.begin(), original.end()));
    if (!file.ok()) return maps;
    const auto islands = assets::load_islands(file.value());
    if (!islands.ok()) return maps;
    for (const assets::Island& island : islands.value()) {
        // Checked before the map is built, since emplace would throw away a second one anyway.
        if (maps.count(island.header.number) != 0) continue;
        maps.emplace(island.header.number, IslandMap::from_island(island, buildings, nullptr, nullptr));
    }
    return maps;
}

// The building a graphic belongs to and the graphic's place in it; a run
// of cells of one piece looks its building up once.
struct PieceName {
    // The starting values already agree with each other: an empty graphic has id 0 and part 0, so
    // the early return in name() holds for the first cell too.
    std::uint16_t graphic = MapCell::kEmpty;
    std::uint32_t id = 0;
    std::uint16_t part = 0;

    void name(const assets::BuildingTable& buildings, std::uint16_t of) {
        if (of == graphic) return;
        graphic = of;
        // Cleared before the lookup, so a graphic without a building gets id 0 and not the
        // previous piece's name. With a building whose gfx is 100, graphic 103 gets part 3.
        id = 0;
        part = 0;
        if (of == MapCell::kEmpty) return;
        if (const assets::BuildingType* type = type_of_graphic(buildings, of)) {
            id = type->id;
            part = static_cast<std::uint16_t>(of - type->gfx);
        }
    }
};

void write_record(Writer& out, const WorldIsland& island, std::uint32_t x, std::uint32_t y, bool ground,
                  const MapCell& cell, PieceName& piece, const assets::BuildingTable& buildings) {
    piece.name(buildings, cell.graphic);
    out.u8(static_cast<std::uint8_t>(island.number));
    out.u16(static_cast<std::uint16_t>(x));
    out.u16(static_cast<std::uint16_t>(y));
    out.boolean(ground);
    out.u32(piece.id);
    out.u16(piece.part);
    out.u8(cell.rotation);
    out.u8(cell.stage);
    out.u8(cell.owner);
    out.u8(cell.city);
    out.u8(cell.variant);
}

}  // namespace

void write_tiles(Writer& out, const World& world, const assets::BuildingTable& buildings,
                 std::span<const std::uint8_t> original) {
    const std::unordered_map<std::uint16_t, IslandMap> sources = source_maps(original, buildings);
    // The count goes in front once the records are counted.
    const std::size_t count_at = out.out.bytes.size();
    out.u32(0);
    std::uint32_t count = 0;
    PieceName piece;
    for (const WorldIsland& island : world.islands) {
        const IslandMap& map = island.map;
        const auto found = sources.find(island.number);
        // A source of another size is not used, because one index serves both maps: at width 10, x
        // 3 and y 2 give 23 in each. Such an island is written whole, so a 2 by 2 island takes 8
        // records.
        const IslandMap* source =
            found != sources.end() && found->second.width == map.width && found->second.height == map.height
                ? &found->second
                : nullptr;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * map.width + x;
                // The upper layer comes first, then the ground; the flag written is what
                // read_tiles turns into layer 0 or 1.
                for (const bool ground : {false, true}) {
                    const MapCell& cell = (ground ? map.ground : map.cells)[at];
                    // The whole cell is compared, so a change of owner or stage alone also makes a
                    // record.
                    if (source != nullptr && cell == (ground ? source->ground : source->cells)[at]) continue;
                    write_record(out, island, x, y, ground, cell, piece, buildings);
                    ++count;
                }
            }
        }
    }
    // The place is kept as an offset from the start of the buffer, which stays right while the
    // buffer grows and when earlier sections stand before this one.
    out.out.patch_u32(count_at, count);
}

std::vector<Decoded::TileOverride> read_tiles(Reader& in, const assets::BuildingTable& buildings) {
    std::vector<Decoded::TileOverride> tiles;
    in.list(tiles, kRecordSize, [&](Decoded::TileOverride& tile) {
        tile.island = in.u8();
        tile.x = in.u16();
        tile.y = in.u16();
        tile.layer = in.boolean() ? 1 : 0;
        const std::uint32_t id = in.u32();
        const std::uint16_t part = in.u16();
        tile.cell.rotation = in.u8();
        tile.cell.stage = in.u8();
        tile.cell.owner = in.u8();
        tile.cell.city = in.u8();
        tile.cell.variant = in.u8();
        // Id 0 names no building, so the graphic keeps its default. The return comes after all 17
        // bytes are read, which leaves the reader at the next record.
        if (id == 0) return;
        const assets::BuildingType* type = buildings.by_id(id);
        // A building of 2 by 3 has parts 0 to 5, so part 6 fails. The product is formed in 64 bits
        // so that large sizes cannot wrap.
        if (type == nullptr || part >= std::uint64_t{type->size_x} * type->size_y) {
            in.fail();
            return;
        }
        tile.cell.graphic = static_cast<std::uint16_t>(type->gfx + part);
    });
    // All or nothing: one bad record discards those read before it, whereas read_ships keeps them.
    if (!in.ok()) tiles.clear();
    return tiles;
}

}  // namespace tavro::sim::save
