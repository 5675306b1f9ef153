#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "halvkit/core/result.h"
#include "tools/halvwrite/painting.h"
#include "tools/halvwrite/sprite_writer.h"

namespace halvwrite {

// The sprites of the full-size installation: as many per sheet and zoom level
// as a real installation holds, at the sizes a real one draws them. Sprite
// numbers are the same at every zoom level; the sample's sprites come first in
// every sheet, so the sample's tables draw the same pictures here.

// A ground kind of "stadtfld.bsh": `frames` sprites from `gfx` (waves) or,
// for coast, one sprite per quarter turn.
struct FullGround {
    enum class Look : std::uint8_t { grass, sand, earth, water, coast, meadow };
    std::uint32_t gfx = 0;
    std::uint32_t frames = 1;
    Look look = Look::grass;
    int seed = 0;
};

// A tree standing on one tile, swaying in `frames` sprites.
struct FullTree {
    std::uint32_t gfx = 0;
    std::uint32_t frames = 1;
    int kind = 0;  // 0 leafy, 1 fir
};

// A building of `tiles` × `tiles` tiles seen from four sides, cut into the
// 64-pixel columns of its tiles: piece a + tiles × b of side r of frame f is
// sprite gfx + (f × 4 + r) × tiles² + a + tiles × b.
struct FullBuilding {
    std::uint32_t gfx = 0;
    std::uint32_t tiles = 1;
    std::uint32_t frames = 1;
    paint::Building look{};
};

struct FullMapCatalogue {
    std::vector<FullGround> ground;
    std::vector<FullTree> trees;
    std::vector<FullBuilding> buildings;
    std::uint32_t count = 0;  // sprites of the sheet
};

// What "stadtfld.bsh" holds past the sample's sprites: 750 ground kinds, 120
// trees and the buildings that bring the sheet to at least 6,000 sprites.
const FullMapCatalogue& full_map_catalogue();
std::vector<SpriteRecord> full_map_sprites(unsigned zoom);

// A figure of the full-size figure sheets. Every animation is drawn in eight
// directions (0 north, clockwise); the figure's sprites lie direction by
// direction, each direction holding every animation's frames in turn: frame f
// of animation k in direction d is sprite gfx + d × rotate + offset(k) + f,
// where rotate is the sum of the animations' frames.
struct FullFigure {
    enum class Look : std::uint8_t {
        person,
        worker,
        soldier,
        rider,
        cannon,
        animal,
        whale,
        ship,
        flag,
        bow,
        effect,
        shadow,
        fish,
        juggler,
        digit
    };
    std::string name;  // the figure's symbol in figuren.cod
    std::uint8_t sheet = 0;
    std::uint32_t gfx = 0;
    Look look = Look::person;
    std::uint32_t width = 0;  // at zoom 0
    std::uint32_t height = 0;
    int ramp = paint::kClothBlue;
    std::vector<std::uint32_t> anims;  // frames of each animation
    std::uint32_t rotate() const;
    std::uint32_t count() const { return 8 * rotate(); }
};

// The figures drawn past the sample's walkers, numbered after them in each
// sheet; the soldiers' four colour blocks of a family follow each other.
const std::vector<FullFigure>& full_figures();

// The sheet files of one zoom level ("SOLDAT.BSH", "SHIP.BSH", …), each with
// the sample's sprites of that sheet first; 10,000 sprites or more in all.
std::vector<std::pair<std::string, std::vector<SpriteRecord>>> full_figure_sheets(unsigned zoom);

// Writes the palette, the cursor library and every sheet of the three zoom
// levels below `root`.
halvkit::core::Result<halvkit::core::Ok> write_full_graphics(const std::filesystem::path& root);

}  // namespace halvwrite
