// The sample scenario's grounds (see sample_game.h): stony ground under two
// of the farm's fields, a tobacco field and a crater.

#include <algorithm>
#include <cstdint>

#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/scenario_records.h"
#include "tools/halvwrite/trouble_game.h"

namespace halvwrite {
namespace {

namespace ta = tavro::assets;

ta::Island& island_numbered(SampleGame& g, std::uint16_t number) {
    return *std::find_if(g.islands.begin(), g.islands.end(),
                         [number](const ta::Island& island) { return island.header.number == number; });
}

// Turns the grass of a 2 x 2 patch into stony ground in every ground layer,
// keeping each piece's owner.
void lay_stony_ground(ta::Island& town) {
    const auto [x0, y0] = kSampleStonyFrom;
    for (std::size_t layer = 0; layer + 1 < town.layers.size(); ++layer) {
        for (ta::IslandTile& tile : town.layers[layer]) {
            const bool inside = tile.x >= x0 && tile.x < x0 + 2 && tile.y >= y0 && tile.y < y0 + 2;
            if (inside && tile.id == kSampleGround) tile.id = kSampleStonyGround;
        }
    }
}

}  // namespace

void add_sample_grounds(SampleGame& g) {
    ta::Island& town = island_numbered(g, 1);
    lay_stony_ground(town);
    auto& buildings = town.layers.back();
    const std::uint32_t halvstad = tile_bits(0, 0);
    for (const auto& [x, y] : kSampleStonyFields)
        buildings.push_back(ta::IslandTile{kSampleField, x, y, halvstad});
    buildings.push_back(
        ta::IslandTile{kSampleTobaccoField, kSampleTobaccoAt.first, kSampleTobaccoAt.second, halvstad});

    ta::Island& hideout = island_numbered(g, 3);
    hideout.layers.back().push_back(
        ta::IslandTile{kSampleCrater, kSampleCraterAt.first, kSampleCraterAt.second, tile_bits(7, 7)});
    // An hour of game time (in tenths of a second) before the crater first erupts.
    constexpr std::uint32_t kQuietTenths = 36000;
    g.state.volcano_time = g.state.clock.value_or(0) + kQuietTenths;
}

}  // namespace halvwrite
