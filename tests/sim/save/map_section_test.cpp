#include "sim/save/map_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/checksums.h"
#include "tests/sim/build_site.h"

namespace tavro::sim {
namespace {

// A block's hash as the fingerprint defines it: the building layer, then the
// ground layer, row by row, each tile as its building's id (u32), its part
// of it (u16), stage << 2 | rotation, owner, city and variant.
std::uint64_t expected_block(const IslandMap& map, const assets::BuildingTable& table, std::uint32_t bx,
                             std::uint32_t by) {
    halvkit::core::ByteWriter out;
    for (const std::vector<MapCell>* layer : {&map.cells, &map.ground}) {
        for (std::uint32_t y = by * 16; y < std::min(map.height, by * 16 + 16); ++y) {
            for (std::uint32_t x = bx * 16; x < std::min(map.width, bx * 16 + 16); ++x) {
                const MapCell& cell = (*layer)[static_cast<std::size_t>(y) * map.width + x];
                const assets::BuildingType* type =
                    cell.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(table, cell.graphic);
                out.u32(type != nullptr ? type->id : 0);
                out.u16(static_cast<std::uint16_t>(type != nullptr ? cell.graphic - type->gfx : 0));
                out.u8(static_cast<std::uint8_t>((cell.stage << 2) | cell.rotation));
                out.u8(cell.owner);
                out.u8(cell.city);
                out.u8(cell.variant);
            }
        }
    }
    return halvkit::core::xxh64(out.bytes, 0);
}

// Every field of a tile set somewhere, in both blocks (the second a narrow
// one) and both layers, with an empty cell and a graphic no building owns
// between ordinary ones.
TEST(MapFingerprint, EachBlockHashesItsTilesTenBytesEach) {
    fixture::Settlements s;
    s.stand(fixture::kHouse, 8, 1, fixture::Settlements::kHome);
    IslandMap& map = s.map();
    const auto at = [&](std::vector<MapCell>& layer, std::uint32_t x, std::uint32_t y) -> MapCell& {
        return layer[static_cast<std::size_t>(y) * map.width + x];
    };
    at(map.cells, 5, 3).variant = 17;
    at(map.cells, 5, 3).stage = 9;
    at(map.cells, 5, 3).rotation = 3;
    at(map.cells, 20, 4).graphic = 0xFFF0;
    at(map.cells, 18, 2).graphic = MapCell::kEmpty;
    at(map.ground, 23, 15).variant = 31;
    at(map.ground, 2, 14).stage = 15;
    at(map.ground, 2, 14).owner = 4;
    at(map.ground, 3, 14).city = 3;

    std::vector<std::vector<BlockHash>> cache;
    halvkit::core::ByteWriter bytes;
    save::Writer out{bytes};
    save::write_map_fingerprint(out, s.world, s.table, cache);

    ASSERT_EQ(cache.size(), 1u);
    ASSERT_EQ(cache[0].size(), static_cast<std::size_t>(map.blocks_x()) * map.blocks_y());
    ASSERT_EQ(cache[0].size(), 2u);
    for (std::uint32_t bx = 0; bx < map.blocks_x(); ++bx) {
        SCOPED_TRACE(bx);
        EXPECT_EQ(cache[0][bx].hash, expected_block(map, s.table, bx, 0));
    }
}

}  // namespace
}  // namespace tavro::sim
