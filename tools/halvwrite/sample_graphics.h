#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "assets/sprite_sheet.h"
#include "halvkit/core/result.h"
#include "tools/halvwrite/pe_writer.h"
#include "tools/halvwrite/sample_shapes.h"
#include "tools/halvwrite/sprite_writer.h"

namespace halvwrite {

// Where the sample installation's map sprites lie in its "stadtfld.bsh" sheets
// (the same numbers at every zoom level).
struct SpriteRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

namespace sample_sprites {
// Ground tiles: diamonds of 64 × 31 pixels at zoom 0, 32 × 15 at 1, 16 × 7 at 2.
inline constexpr SpriteRange kGrass{0, 8};
inline constexpr SpriteRange kSand{8, 2};
inline constexpr SpriteRange kEarth{10, 2};
inline constexpr SpriteRange kWater{12, 8};  // frames of the waves
// Coast, each kind in four quarter turns, clockwise on the screen: land on
// the north-west, north-east, south-east, south-west half; land in only the
// north, east, south, west corner; water in only the south, west, north,
// east corner.
inline constexpr SpriteRange kCoast{20, 12};
// Buildings, each as tall as its roof: a house on one tile; a warehouse on
// 2 × 2 tiles seen from four sides, each side cut into the four 64-pixel
// columns of its tiles (piece a + 2b of side r is sprite first + 4r + a + 2b);
// a tall chapel on one tile; and two trees.
inline constexpr SpriteRange kHouse{32, 1};
inline constexpr SpriteRange kWarehouse{33, 16};
inline constexpr SpriteRange kChapel{49, 1};
inline constexpr SpriteRange kTrees{50, 2};
// A walking carrier: 8 directions (clockwise from north) of 4 frames each.
inline constexpr SpriteRange kCarrier{52, 32};
// Furrowed fields: a ripe one, golden, and a withered one, brown.
inline constexpr SpriteRange kCrops{84, 2};
// Three more buildings on 2 × 2 tiles, in pieces from four sides as the
// warehouse: a grain farm's timber barn under thatch, a weaver's plaster
// workshop, its door to the south, and a stone distillery under timber.
inline constexpr SpriteRange kFarm{86, 16};
inline constexpr SpriteRange kWeaver{102, 16};
inline constexpr SpriteRange kDistillery{118, 16};
// And a market hall, low, of timber under a cloth awning.
inline constexpr SpriteRange kMarket{134, 16};
// A stone watch tower on one tile, and a clinic of plaster under tiles
// on 2 × 2 tiles in pieces from four sides.
inline constexpr SpriteRange kTower{150, 1};
inline constexpr SpriteRange kClinic{151, 16};
// A shipyard on 3 × 1 tiles seen from four sides, a piece per tile (piece a
// of side r is sprite first + 3r + a): a timber shed at either end and the
// tall slipway hall under a sailcloth roof between them.
inline constexpr SpriteRange kShipyard{167, 12};
// A stone castle on 3 × 3 tiles seen from one side, a piece per tile (piece
// a + 3b): towers at the corners, walls between them, the keep in the middle.
inline constexpr SpriteRange kCastle{179, 9};
// Halvstad's mine, a low stone adit under timber, and its smithy, plaster
// under a stone roof, one tile each.
inline constexpr SpriteRange kMine{188, 1};
inline constexpr SpriteRange kSmithy{189, 1};
// The native village's castle on 3 × 3 tiles, pieces as the stone castle's:
// timber watch posts at the corners, a palisade between them and a long hall
// under thatch in the middle.
inline constexpr SpriteRange kVillageCastle{190, 9};
// What the tutorial's settling chapter asks to build on one tile each: a
// forester's lodge of timber, a fisher's hut under thatch, a dirt road and a
// sheep farm's low barn.
inline constexpr SpriteRange kSettling{199, 4};
// Stony ground, grey earth strewn with stones, where little grows; and a
// ripe tobacco field, rows of broad green leaves on dark earth.
inline constexpr SpriteRange kStonyGround{203, 1};
inline constexpr SpriteRange kTobacco{204, 1};
// The pieces of islands of their own shape: a run for each kind of
// kShapeKinds, copies of the sprites above (trees set on grass).
inline constexpr SpriteRange kShapes{kShapeSpritesFirst, kShapeSprites};
static_assert(kShapes.first == kTobacco.first + kTobacco.count,
              "the island shapes' runs follow the sample's own");
// The town's buildings by the ids the computers build: a settler's house of
// plaster under blue-grey slates and a woodcutter's timber lodge under thatch, each on
// 2 x 2 tiles in pieces from four sides as the warehouse; a marketplace on
// 4 x 3 tiles seen from one side, a piece per tile (piece a + 4b): stalls
// under yellow and tan awnings round a cobbled middle; a cobbled road, a
// paved plaza and a fisher's hut under dark red tiles on the beach, one tile
// each.
inline constexpr SpriteRange kTownHouse{kShapes.first + kShapes.count, 16};
inline constexpr SpriteRange kWoodcutter{kTownHouse.first + kTownHouse.count, 16};
inline constexpr SpriteRange kMarketplace{kWoodcutter.first + kWoodcutter.count, 12};
inline constexpr SpriteRange kPavedRoad{kMarketplace.first + kMarketplace.count, 1};
inline constexpr SpriteRange kSquare{kPavedRoad.first + kPavedRoad.count, 1};
inline constexpr SpriteRange kFisher{kSquare.first + kSquare.count, 1};
// What a running game makes of the sample's own: a young tree on grass where
// a woodcutter felled one, and the house of the second class that a house of
// the first becomes, stone under red tiles, one tile each.
inline constexpr SpriteRange kSapling{kFisher.first + kFisher.count, 1};
inline constexpr SpriteRange kUpperHouse{kSapling.first + kSapling.count, 1};
inline constexpr std::uint32_t kCount = kUpperHouse.first + kUpperHouse.count;
// The palette indexes of the settler's house's slates, the shades 3 to 11 of
// the foam's ramp, which no other sprite of the map draws: a picture of the
// map shows by them where such a house stands.
inline constexpr std::uint8_t kTownHouseRoofFirst = 14 * 16 + 3;
inline constexpr std::uint8_t kTownHouseRoofLast = 14 * 16 + 11;
// Likewise the fisher's hut's tiles, the shades 2 to 7 of the red cloth's
// ramp, and the marketplace's tan awnings, the shades 0 to 5 of the sand's.
inline constexpr std::uint8_t kFisherRoofFirst = 12 * 16 + 2;
inline constexpr std::uint8_t kFisherRoofLast = 12 * 16 + 7;
inline constexpr std::uint8_t kMarketplaceAwningFirst = 3 * 16 + 0;
inline constexpr std::uint8_t kMarketplaceAwningLast = 3 * 16 + 5;
}  // namespace sample_sprites

// The cursor groups of the sample installation's "LANGUAGE.DLL": the arrow
// and the picking cross.
inline constexpr std::uint16_t kSampleArrowCursor = 122;
inline constexpr std::uint16_t kSamplePickCursor = 125;

// The palette of the map sprites: 16 ramps of 16 shades, dark to light.
std::array<tavro::assets::Rgba, 256> sample_palette();

// The map sprites of one zoom level (0, 1 or 2), numbered as above.
std::vector<SpriteRecord> sample_map_sprites(unsigned zoom);

// The sprites of the walkers' own sheets, numbered from 0 in each: the
// carrier and the handcart in "TRAEGER.BSH", the farm worker walking and
// working in "MAEHER.BSH", the shadow ellipse in "SCHATTEN.BSH", smoke and
// the status sign in "EFFEKTE.BSH". Each walker's animation is 8 directions
// (0 north, clockwise) of 4 frames.
namespace sample_figure_sprites {
inline constexpr SpriteRange kCarrier{0, 32};
inline constexpr SpriteRange kCart{32, 32};
inline constexpr SpriteRange kFarmWorkerWalking{0, 32};
inline constexpr SpriteRange kFarmWorkerWorking{32, 32};
inline constexpr SpriteRange kShadow{0, 1};
inline constexpr SpriteRange kSmoke{0, 8};         // "EFFEKTE.BSH": frames of a chimney's smoke
inline constexpr SpriteRange kStatusSign{8, 3};    // stopped, idle, halted
inline constexpr SpriteRange kHitBurst{11, 5};     // a musket ball's hit
inline constexpr SpriteRange kWreck{16, 16};       // a wreck's four phases of four frames
inline constexpr SpriteRange kTowerFlash{32, 24};  // "SHIP.BSH", after the hulls: 8 directions of 3 frames
// "SHIP.BSH", after the flash: a broadside's smoke, 8 directions of 4 frames.
inline constexpr SpriteRange kCannonSmoke{56, 32};
// "TRAEGER.BSH", after the cart: the townsfolk (figures 93 to 100), each 8
// directions of 4 frames, 32 sprites a figure.
inline constexpr SpriteRange kTownsfolk{64, 256};
}  // namespace sample_figure_sprites

// The sheets of the life at sea ("FISCHE.BSH") and of the juggler
// ("GAUKLER.BSH"), numbered from 0 in each, every figure 8 directions (0
// north, clockwise) with its animations' frames side by side in each
// direction: the whale's 4 frames, the dolphin's three animations (swimming,
// leaping, diving) of 4 frames, the kraken's 4 frames; the juggler's five
// tricks of 4 frames.
namespace sample_life_sprites {
inline constexpr SpriteRange kWhale{0, 32};
inline constexpr SpriteRange kDolphin{32, 96};
inline constexpr SpriteRange kKraken{128, 32};
inline constexpr std::uint32_t kFishCount = 160;
inline constexpr std::uint32_t kJugglerTricks = 5;
inline constexpr SpriteRange kJuggler{0, 8 * kJugglerTricks * 4};
}  // namespace sample_life_sprites

// "SOLDAT.BSH": the four built-in unit families (swordsman, rider,
// musketeer, cannon), each in the four colour blocks that a banner's tint
// reads (red, blue, yellow, grey), one block after the other. A block holds
// 8 directions of walking, standing, shooting and falling.
namespace sample_soldier_sprites {
inline constexpr std::uint32_t kFrames[4] = {4, 1, 4, 4};
inline constexpr std::uint32_t kOffsets[4] = {0, 4, 5, 9};
inline constexpr std::uint32_t kPerDirection = 13;
inline constexpr std::uint32_t kBlock = 8 * kPerDirection;
inline constexpr std::uint32_t kFamily = 4 * kBlock;
// The first sprite of a family's colour block.
inline constexpr std::uint32_t first(std::uint32_t family, std::uint32_t colour) {
    return family * kFamily + colour * kBlock;
}
}  // namespace sample_soldier_sprites

std::vector<SpriteRecord> sample_soldier_sheet(unsigned zoom);
std::vector<SpriteRecord> sample_carrier_sheet(unsigned zoom);
std::vector<SpriteRecord> sample_mower_sheet(unsigned zoom);
// The ships: four kinds of eight directions, one hull each; then a tower's
// muzzle flash.
std::vector<SpriteRecord> sample_ship_sheet(unsigned zoom);
std::vector<SpriteRecord> sample_shadow_sheet(unsigned zoom);
std::vector<SpriteRecord> sample_effects_sheet(unsigned zoom);
// The townsfolk of "TRAEGER.BSH" and the cannon smoke of "SHIP.BSH", which
// those sheets hold after the sprites above; the sea life's and the
// juggler's own sheets.
std::vector<SpriteRecord> sample_townsfolk_sprites(unsigned zoom);
std::vector<SpriteRecord> sample_cannon_smoke_sprites(unsigned zoom);
std::vector<SpriteRecord> sample_fish_sheet(unsigned zoom);
std::vector<SpriteRecord> sample_juggler_sheet(unsigned zoom);

// The whole of a 2 × 2 building (kWarehouse, kFarm, kWeaver, kDistillery, kMarket, kClinic, kTownHouse or
// kWoodcutter) seen from side r (0 to 3), which its four pieces make.
Picture sample_large_building(unsigned zoom, SpriteRange kind, unsigned side);
// Where piece (a, b) of a 2 × 2 building seen from side r lies among its
// tiles: the tile's step along the rotated frame's two axes, 0 or 1 each.
void large_piece_tile(unsigned side, unsigned a, unsigned b, unsigned& ia, unsigned& ib);
// The same for a building of `tiles` × `tiles` tiles: steps from 0 to tiles - 1.
void building_piece_tile(unsigned tiles, unsigned side, unsigned a, unsigned b, unsigned& ia, unsigned& ib);

// A PE32 library holding the arrow cursor (hot spot at its tip) and the
// picking cross (hot spot where its bars cross), both white with a black
// border.
Bytes sample_cursor_dll();

// Writes the sample installation's palette ("TOOLGFX/STADTFLD.COL"), map
// sheets ("GFX/", "MGFX/", "SGFX/" + "STADTFLD.BSH", "SOLDAT.BSH", "TRAEGER.BSH",
// "MAEHER.BSH", "SHIP.BSH", "SCHATTEN.BSH", "EFFEKTE.BSH", "FISCHE.BSH" and
// "GAUKLER.BSH") and
// cursor library ("LANGUAGE.DLL") into the installation folder `root`.
halvkit::core::Result<halvkit::core::Ok> write_sample_graphics(const std::filesystem::path& root);

}  // namespace halvwrite
