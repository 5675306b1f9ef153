#pragma once

#include <cstdint>
#include <vector>

#include "render/world_draw_list.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::app {

// The crop the fertility view shows, and on which island when the crop
// comes from a selected building there.
struct FertilityViewCrop {
    std::uint8_t crop = 0;  // 0: none
    bool has_island = false;
    std::uint16_t island = 0;
    friend bool operator==(const FertilityViewCrop&, const FertilityViewCrop&) = default;
};

inline constexpr assets::Rgba kGrowsMark{40, 200, 40, 110};
inline constexpr assets::Rgba kBarrenMark{220, 40, 40, 110};

// Whether a good is one of the crops of fields and plantations.
bool is_crop(std::uint8_t good);

// The crop a building type grows: that of a crop stage, else the own crop
// byte of a field, or the raw crop of a farm; 0 for none.
std::uint8_t fertility_crop(const assets::BuildingTable& buildings, const assets::BuildingType& type);

// Green or red marks on the tiles of one island where the crop could stand:
// crop buildings, withered crops and bare ground. In a game only the
// player's and nobody's tiles, and only on an island whose crops the player
// knows or where it owns a tile.
void fertility_marks(const sim::World& world, const assets::BuildingTable& buildings, std::uint8_t player,
                     std::uint16_t island, std::uint8_t crop, std::vector<render::TileMark>& marks,
                     bool editor);

// The colour of a ground share, 128 standing for the whole of the island's
// fertility.
assets::Rgba ground_tint(std::uint8_t share);

// Every ground tile of the island in the colour of its ground share.
void ground_marks(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                  std::vector<render::TileMark>& marks);

}  // namespace tavro::app
