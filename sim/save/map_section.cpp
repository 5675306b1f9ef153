/*
 * Turns the world's islands into bytes and back, and into a shorter one-way form for the state
 * hash. For a save, each tile layer is split into six planes, which go out raw or as runs; reading
 * reverses this and checks sizes and counts before it makes maps from them. For the hash, tiles
 * are packed block by block, and a cached hash stands as long as the block's revision does. Both
 * ways name tiles through tile_name, by building rather than graphic number. The stream carries no
 * field tags, so writer and reader must keep the same order.
 */
#include "sim/save/map_section.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/untraced.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace hc = halvkit::core;

namespace {

// Side of a hash block in tiles; blocks at the right and lower edges of a map may be cut short.
constexpr std::uint32_t kBlock = 16;
constexpr std::size_t kTileBytes = 10;
// Bounds both sides of the world before a World is made. An island may be no larger than its
// world, so this limits islands too.
constexpr std::uint32_t kMaxSide = 4096;
// The smallest island record of each version: its fixed fields, an empty
// chunk name, and (from version 2 on) twelve planes of one run each.
constexpr std::uint64_t kSmallestIsland1 = 54;
// The bytes left are divided by this to refuse an impossible island count before the loop: with
// 490 bytes left, at most 10 islands pass.
constexpr std::uint64_t kSmallestIsland2 = 49;
// The mode byte ahead of each plane from version 2 on. These values are part of the saved form, so
// changing them would make existing saves unreadable.
constexpr std::uint8_t kRaw = 0;
constexpr std::uint8_t kRuns = 1;

hc::Error map_damaged(std::string message) {
    return hc::Error{hc::ErrorKind::damaged, std::move(message)};
}

}  // namespace

// The version goes unused, as only the wide form is written. The save and the state hash share
// this order of fields, and read_island_head must take them in the same order.
void io_header(Writer& out, const assets::IslandHeader& header, std::uint16_t) {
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

namespace {

// Both layers of a whole block.
constexpr std::size_t kBlockBytes = 2 * kBlock * kBlock * kTileBytes;

// What a cell's graphic stands for in the saved map: its building's id and
// its part of it rather than the graphic number, which another installation
// may change; as the low six bytes of a tile's first word.
struct TileName {
    // A fresh TileName already describes an empty cell, so callers need no lookup until a cell
    // shows something else.
    std::uint16_t graphic = MapCell::kEmpty;
    std::uint64_t id_part = 0;
};

// Untraced, as the block hash that asks it for every run of tiles.
HALVKIT_UNTRACED TileName tile_name(const assets::BuildingTable& table, std::uint16_t graphic) {
    TileName name;
    name.graphic = graphic;
    if (graphic != MapCell::kEmpty) {
        if (const assets::BuildingType* type = type_of_graphic(table, graphic)) {
            // The part is the distance from the building's first graphic: with gfx 100, id 7 and
            // graphic 103 the part is 3 and id_part is 0x300000007. A graphic without a building
            // keeps id_part 0, as an empty cell does.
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
    // Swapped on a big-endian machine so that the bytes, and with them the hash, come out the
    // same: id in bytes 0 to 3, part in 4 and 5, then turned and owner.
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(out, &word, sizeof word);
    out[8] = cell.city;
    out[9] = cell.variant;
}

// The tiles are written in place and a run of cells showing the same piece
// looks its building up once: a fresh state hash hashes every block of every
// island, so this is most of its work. Untraced: its loops run alike for any
// tiles of a block's size.
HALVKIT_UNTRACED std::uint64_t block_hash(const IslandMap& map, const assets::BuildingTable& table,
                                          std::uint32_t bx, std::uint32_t by,
                                          std::array<std::uint8_t, kBlockBytes>& bytes) {
    const std::uint32_t x0 = bx * kBlock;
    // Cut at the map's edge: at width 40, block 2 runs from x 32 up to 40, eight columns instead
    // of sixteen.
    const std::uint32_t x1 = std::min(map.width, x0 + kBlock);
    const std::uint32_t y1 = std::min(map.height, (by + 1) * kBlock);
    // Kept across rows and layers, so a lookup happens only where the graphic differs from that of
    // the cell before.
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
    // Hashes just the bytes written. A block cut to 8 x 16 tiles fills 2560 of the 5120; the rest
    // of the buffer is left from an earlier block or was never set.
    return halvkit::core::xxh64(
        std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(out - bytes.data())), 0);
}

}  // namespace

void write_map_fingerprint(Writer& out, const World& world, const assets::BuildingTable& buildings,
                           std::vector<std::vector<BlockHash>>& cache) {
    out.u32(world.width);
    out.u32(world.height);
    out.u32(static_cast<std::uint32_t>(world.islands.size()));
    // The cache goes by an island's place in the list and tells changes by revision alone, so it
    // must stay with one world and one building table.
    cache.resize(world.islands.size());
    std::array<std::uint8_t, kBlockBytes> bytes;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const WorldIsland& island = world.islands[i];
        const IslandMap& map = island.map;
        io_header(out, island, 2);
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
                // Blocks count row by row, here as in map.revisions: with 3 blocks across, bx 2
                // and by 1 give 5.
                const std::size_t at = static_cast<std::size_t>(by) * map.blocks_x() + bx;
                BlockHash& block = blocks[at];
                if (!kept) {
                    // Revision 0 is noted, so that any other revision counts as a change once the
                    // map's revisions fit its size again.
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

namespace {

// One layer of an island in six planes of one value per tile, row by row:
// building id, part, rotation with the cell's byte 3 above it, and the
// cell's bytes 4 to 6.
struct Layer {
    std::vector<std::uint32_t> id;
    std::vector<std::uint16_t> part;
    std::vector<std::uint8_t> turn;
    std::vector<std::uint8_t> owner;
    std::vector<std::uint8_t> city;
    std::vector<std::uint8_t> variant;

    // Each plane gets its full length here, because read_plane takes the number of tiles to read
    // from the vector's size.
    explicit Layer(std::size_t tiles)
        : id(tiles), part(tiles), turn(tiles), owner(tiles), city(tiles), variant(tiles) {}
};

// Tile i of the layer lands at place i of each plane. As in block_hash, a run of equal graphics is
// looked up once.
Layer layer_of(const std::vector<MapCell>& cells, const assets::BuildingTable& table) {
    Layer layer(cells.size());
    TileName name;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const MapCell& cell = cells[i];
        if (cell.graphic != name.graphic) name = tile_name(table, cell.graphic);
        layer.id[i] = static_cast<std::uint32_t>(name.id_part);
        layer.part[i] = static_cast<std::uint16_t>(name.id_part >> 32);
        // The mask keeps the shifted stage within the byte. Stage 5 with rotation 2 gives 22, from
        // which cells_of gets back 22 & 3 = 2 and 22 >> 2 = 5.
        layer.turn[i] = static_cast<std::uint8_t>(cell.rotation | (cell.stage & 0x3F) << 2);
        layer.owner[i] = cell.owner;
        layer.city[i] = cell.city;
        layer.variant[i] = cell.variant;
    }
    return layer;
}

// The plane's value type picks the stored width: four bytes for ids, two for parts, one for the
// others. The reader's take must use the same widths.
template <typename T>
void put(Writer& out, T value) {
    if constexpr (sizeof(T) == 4) {
        out.u32(value);
    } else if constexpr (sizeof(T) == 2) {
        out.u16(value);
    } else {
        out.u8(value);
    }
}

template <typename T>
T take(Reader& in) {
    if constexpr (sizeof(T) == 4) {
        return in.u32();
    } else if constexpr (sizeof(T) == 2) {
        return in.u16();
    } else {
        return in.u8();
    }
}

// Runs pay when their bytes (a u32 length and a value each) come to less
// than the raw values.
template <typename T>
void write_plane(Writer& out, const std::vector<T>& values) {
    std::uint64_t runs = values.empty() ? 0 : 1;
    for (std::size_t i = 1; i < values.size(); ++i) runs += values[i] != values[i - 1] ? 1 : 0;
    const std::uint64_t n = values.size();
    // For a byte plane a run costs 5 bytes: 100 tiles in 20 runs tie at 100 bytes and stay raw,
    // while 19 runs, 95 bytes, go out as runs. An empty plane compares 0 with 0 and is raw.
    if (runs * (4 + sizeof(T)) >= n * sizeof(T)) {
        out.u8(kRaw);
        if constexpr (sizeof(T) == 1) {
            // A byte plane is its own bytes: appended whole, not a byte a call.
            out.out.append(std::span<const std::uint8_t>(values.data(), values.size()));
        } else {
            for (const T value : values) put(out, value);
        }
        return;
    }
    out.u8(kRuns);
    out.u32(static_cast<std::uint32_t>(runs));
    std::size_t start = 0;
    // Goes one step past the last value to write the final run; the size test comes first so that
    // values[i] is not read there. The values 7, 7, 9 give the runs (2, 7) and (1, 9).
    for (std::size_t i = 1; i <= values.size(); ++i) {
        if (i == values.size() || values[i] != values[start]) {
            out.u32(static_cast<std::uint32_t>(i - start));
            put(out, values[start]);
            start = i;
        }
    }
}

// Nothing in the stream names a plane, so read_layer must follow this order exactly.
void write_layer(Writer& out, const Layer& layer) {
    write_plane(out, layer.id);
    write_plane(out, layer.part);
    write_plane(out, layer.turn);
    write_plane(out, layer.owner);
    write_plane(out, layer.city);
    write_plane(out, layer.variant);
}

// A plane into the values the layer holds for it, one per tile; a failure
// clears the reader's flag.
template <typename T>
void read_plane(Reader& in, std::uint16_t version, std::vector<T>& values) {
    // Version 1 planes have no mode byte and are raw.
    const std::uint8_t mode = version >= 2 ? in.u8() : kRaw;
    if (!in.ok()) return;
    if (mode == kRaw) {
        for (T& value : values) value = take<T>(in);
        return;
    }
    if (mode != kRuns) {
        in.fail();
        return;
    }
    const std::uint64_t runs = in.u32();
    // Each run takes its length and value from the stream and covers at least one tile, so a count
    // beyond either limit is refused before the loop.
    if (runs > in.remaining() / (4 + sizeof(T)) || runs > values.size()) {
        in.fail();
        return;
    }
    std::uint64_t at = 0;
    for (std::uint64_t r = 0; r < runs && in.ok(); ++r) {
        const std::uint64_t length = in.u32();
        const T value = take<T>(in);
        // The place reached never passes the plane's end, so the subtraction cannot wrap, and this
        // test keeps fill_n inside the plane.
        if (length == 0 || length > values.size() - at) {
            in.fail();
            return;
        }
        std::fill_n(values.begin() + static_cast<std::ptrdiff_t>(at), length, value);
        at += length;
    }
    // The runs must cover the plane exactly: for 3 tiles, runs of 2 and 1 pass, a single run of 2
    // fails.
    if (at != values.size()) in.fail();
}

void read_layer(Reader& in, std::uint16_t version, Layer& layer) {
    read_plane(in, version, layer.id);
    read_plane(in, version, layer.part);
    read_plane(in, version, layer.turn);
    read_plane(in, version, layer.owner);
    read_plane(in, version, layer.city);
    read_plane(in, version, layer.variant);
}

// The layer's tiles as cells, their graphics looked up by building id.
hc::Result<hc::Ok> cells_of(const Layer& layer, const assets::BuildingTable& table,
                            std::vector<MapCell>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        MapCell& cell = cells[i];
        const std::uint32_t id = layer.id[i];
        // Id 0 stands for an empty cell, whatever the part plane holds.
        if (id == 0) {
            cell.graphic = MapCell::kEmpty;
        } else {
            const assets::BuildingType* type = table.by_id(id);
            if (type == nullptr) {
                return map_damaged("save: building " + std::to_string(id) + " is not in the game's data");
            }
            // Parts count from 0, so a building of 2 x 3 tiles has parts 0 to 5, and part 6 is
            // refused.
            const std::uint64_t tiles = std::uint64_t{type->size_x} * type->size_y;
            if (layer.part[i] >= tiles) {
                return map_damaged("save: part " + std::to_string(layer.part[i]) + " outside building " +
                                   std::to_string(id));
            }
            // Undoes tile_name with the present table: if the building's first graphic has moved
            // from 100 to 140, part 3 becomes graphic 143.
            cell.graphic = static_cast<std::uint16_t>(type->gfx + layer.part[i]);
        }
        cell.rotation = layer.turn[i] & 3;
        cell.stage = (layer.turn[i] >> 2) & 0xF;
        cell.owner = layer.owner[i];
        cell.city = layer.city[i];
        cell.variant = layer.variant[i];
    }
    return hc::Ok{};
}

// For the island's number, width and height, which version 1 stores in one byte each.
std::uint16_t narrow_or_wide(Reader& in, std::uint16_t version) {
    return version >= 2 ? in.u16() : in.u8();
}

// The map's width and height wait here, apart from the header's own, until read_map has checked
// them and can make the map.
struct IslandRecord {
    WorldIsland island;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

void read_island_head(Reader& in, std::uint16_t version, IslandRecord& record) {
    assets::IslandHeader& header = record.island.header();
    in.string(header.chunk);
    header.number = narrow_or_wide(in, version);
    header.width = narrow_or_wide(in, version);
    header.height = narrow_or_wide(in, version);
    header.flags = in.u8();
    header.x = in.u16();
    header.y = in.u16();
    header.template_number = in.u16();
    header.size_class = in.u16();
    header.climate = in.u8();
    header.no_template = in.boolean();
    record.island.x = in.u32();
    record.island.y = in.u32();
    record.width = in.u32();
    record.height = in.u32();
}

}  // namespace

// Writes the version 2 form only: wide header fields and a mode byte before each plane, which
// read_map would misread as version 1.
void write_map(Writer& out, const World& world, const assets::BuildingTable& buildings) {
    out.u32(world.width);
    out.u32(world.height);
    out.u32(static_cast<std::uint32_t>(world.islands.size()));
    for (const WorldIsland& island : world.islands) {
        io_header(out, island, 2);
        out.u32(island.x);
        out.u32(island.y);
        out.u32(island.map.width);
        out.u32(island.map.height);
        write_layer(out, layer_of(island.map.cells, buildings));
        write_layer(out, layer_of(island.map.ground, buildings));
    }
}

hc::Result<World> read_map(Reader& in, const assets::BuildingTable& buildings, std::uint16_t version) {
    const std::uint32_t width = in.u32();
    const std::uint32_t height = in.u32();
    if (!in.ok() || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        return map_damaged("save: impossible world size");
    }
    World world(width, height);
    const std::uint32_t count = in.u32();
    const std::uint64_t smallest = version >= 2 ? kSmallestIsland2 : kSmallestIsland1;
    // A failed count skips the loop below and is reported by the check at the end.
    if (in.remaining() / smallest < count) in.fail();
    // All islands together may cover four times the world's area: 40,000 tiles in a world of 100 x
    // 100. Runs let a few bytes stand for a large plane, so the stream's length alone would not
    // limit the memory used.
    const std::uint64_t most_area = std::uint64_t{4} * width * height;
    std::uint64_t area = 0;
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        IslandRecord record;
        read_island_head(in, version, record);
        const std::uint64_t w = record.width;
        const std::uint64_t h = record.height;
        // The sum so far is at most 4 x 4096 x 4096, so adding the product of two 32-bit sides
        // still fits in 64 bits.
        area += w * h;
        // Must come before the map is made from these sizes. Version 1 needs 20 bytes a tile, ten
        // for each layer, so 50 x 40 tiles need 40,000; version 2 has no such fixed size.
        if (!in.ok() || w == 0 || h == 0 || w > width || h > height || area > most_area ||
            (version < 2 && in.remaining() < w * h * 20)) {
            return map_damaged("save: damaged island");
        }
        IslandMap map(record.width, record.height);
        for (std::vector<MapCell>* cells : {&map.cells, &map.ground}) {
            Layer layer(cells->size());
            read_layer(in, version, layer);
            // Checked before cells_of, so that planes read only in part are not taken for
            // buildings.
            if (!in.ok()) return map_damaged("save: damaged island");
            HALVKIT_TRY(std::ignore, cells_of(layer, buildings, *cells));
        }
        map.touch_all();
        record.island.map = std::move(map);
        HALVKIT_TRY(std::ignore, world.add_island(std::move(record.island), &buildings));
    }
    if (!in.ok()) return map_damaged("save: damaged map");
    return world;
}

namespace {

constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// Takes the first `count` types, or the whole table when it holds fewer. Each type adds 12 bytes,
// and their order and widths decide the result.
std::uint64_t fingerprint_of(const assets::BuildingTable& table, std::size_t count) {
    std::uint64_t hash = kFnvBasis;
    const auto mix = [&hash](std::uint64_t value, int bytes) {
        // Bytes go in from the lowest up, by shifting, so the machine's byte order plays no part:
        // 0x0102 in two bytes mixes 0x02, then 0x01.
        for (int i = 0; i < bytes; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= kFnvPrime;
        }
    };
    for (std::size_t i = 0; i < count && i < table.types.size(); ++i) {
        const assets::BuildingType& type = table.types[i];
        mix(type.id, 4);
        mix(type.gfx, 4);
        mix(type.size_x & 0xFFFF, 2);
        mix(type.size_y & 0xFFFF, 2);
    }
    return hash;
}

}  // namespace

std::uint64_t buildings_fingerprint(const assets::BuildingTable& buildings) {
    return fingerprint_of(buildings, buildings.types.size());
}

// Counts on the installed types standing first in the table; types added after them leave this
// value unchanged.
std::uint64_t original_buildings_fingerprint(const assets::BuildingTable& buildings) {
    return fingerprint_of(buildings, static_cast<std::size_t>(buildings.installed_count));
}

}  // namespace tavro::sim::save
