#pragma once

// The sample installation's object table and map sprites, and small worlds
// built from them in code, for the tests of the world's drawing. Expected
// pictures are made here from the sheets' decoded sprites, pasted where the
// tests' own arithmetic puts each tile.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/sprite_sheet.h"
#include "render/animation.h"
#include "render/camera.h"
#include "render/draw_command.h"
#include "render/sprite_atlas.h"
#include "sim/world/world.h"
#include "tests/render/render_fixture.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_test::render {

namespace ts = tavro::sim;
namespace ss = halvwrite::sample_sprites;

inline constexpr std::uint32_t kIds = 20000;

// One zoom level of the sample's map art: the object table, the sheet, its
// atlas and every sprite decoded through the palette.
struct SampleArt {
    ta::BuildingTable buildings;
    ta::Palette palette;
    ta::SpriteSheet sheet;
    tr::SpriteAtlas atlas;
    std::vector<Bytes> rgba;
    std::vector<unsigned> width;
    std::vector<unsigned> height;

    explicit SampleArt(unsigned zoom) {
        buildings = ta::BuildingTable::from_cod(
                        ta::cod::parse(halvwrite::sample_haeuser_text(), ta::cod_predefined_haeuser()))
                        .value();
        palette.colours = halvwrite::sample_palette();
        const auto records = halvwrite::sample_map_sprites(zoom);
        sheet = sheet_of(records);
        atlas = tr::SpriteAtlas::build(sheet, palette, 2048).value();
        for (std::size_t i = 0; i < sheet.sprites.size(); ++i) {
            const ta::IndexedImage image = sheet.decode(i, 0).value();
            rgba.push_back(image.to_rgba(palette));
            width.push_back(image.width);
            height.push_back(image.height);
        }
    }

    static const SampleArt& at(unsigned zoom) {
        static const std::array<std::unique_ptr<SampleArt>, 3> art = {
            std::make_unique<SampleArt>(0), std::make_unique<SampleArt>(1), std::make_unique<SampleArt>(2)};
        return *art[zoom];
    }

    const ta::BuildingType& type(std::uint32_t id) const { return *buildings.by_id(id); }
};

// A piece laid on an island: id (without 20000), island cell, quarter turn, owner.
struct Piece {
    std::uint16_t id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t rotation = 0;
    std::uint8_t owner = 255;
};

// A world of w × h tiles with one island of iw × ih cells at (ix, iy): ground
// pieces lie on both layers, buildings on the building layer only.
inline ts::World scene_world(const ta::BuildingTable& table, std::uint32_t w, std::uint32_t h,
                             std::uint32_t ix, std::uint32_t iy, std::uint32_t iw, std::uint32_t ih,
                             const std::vector<Piece>& ground, const std::vector<Piece>& buildings) {
    ts::World world(w, h);
    ts::WorldIsland island;
    island.number = 1;
    island.width = static_cast<std::uint16_t>(iw);
    island.height = static_cast<std::uint16_t>(ih);
    island.header().x = static_cast<std::uint16_t>(ix);
    island.header().y = static_cast<std::uint16_t>(iy);
    island.x = ix;
    island.y = iy;
    island.map = ts::IslandMap(iw, ih);
    for (const Piece& p : ground) {
        EXPECT_TRUE(
            island.map.load(*table.by_id(kIds + p.id), p.x, p.y, p.rotation, 0, 255, 255, true, 0).ok());
    }
    for (const Piece& p : buildings) {
        EXPECT_TRUE(
            island.map.load(*table.by_id(kIds + p.id), p.x, p.y, p.rotation, 0, p.owner, 0, false, 0).ok());
    }
    EXPECT_TRUE(world.add_island(std::move(island), &table).ok());
    return world;
}

// Grass on every cell of the island but those listed in `except`.
inline std::vector<Piece> grass(std::uint32_t iw, std::uint32_t ih, const std::vector<Piece>& except = {}) {
    std::vector<Piece> out;
    for (std::uint32_t y = 0; y < ih; ++y) {
        for (std::uint32_t x = 0; x < iw; ++x) {
            bool taken = false;
            for (const Piece& p : except)
                taken = taken || (p.x == static_cast<std::int32_t>(x) && p.y == static_cast<std::int32_t>(y));
            if (!taken)
                out.push_back(Piece{halvwrite::kSampleGround, static_cast<std::int32_t>(x),
                                    static_cast<std::int32_t>(y)});
        }
    }
    for (const Piece& p : except) out.push_back(p);
    return out;
}

// The rotated frame of world tile (x, y), written out from the view's table.
inline void frame_tile(std::uint8_t rotation, std::uint32_t w, std::uint32_t h, std::uint32_t x,
                       std::uint32_t y, std::int64_t& ia, std::int64_t& ib) {
    switch (rotation & 3) {
        case 0:
            ia = x, ib = y;
            break;
        case 1:
            ia = h - 1 - y, ib = x;
            break;
        case 2:
            ia = w - 1 - x, ib = h - 1 - y;
            break;
        default:
            ia = y, ib = w - 1 - x;
            break;
    }
}

// Pastes a decoded sheet sprite with its bottom edge at (x, y) of the draw
// list, into an image whose top-left pixel is draw-list pixel (ox, oy).
inline void paste(tr::RgbaImage& image, const SampleArt& art, std::uint32_t sprite, std::int64_t x,
                  std::int64_t y, std::int64_t ox, std::int64_t oy, std::uint8_t dim = 255) {
    ASSERT_LT(sprite, art.rgba.size());
    const unsigned w = art.width[sprite];
    const unsigned h = art.height[sprite];
    for (unsigned r = 0; r < h; ++r) {
        for (unsigned c = 0; c < w; ++c) {
            const std::uint8_t* s = art.rgba[sprite].data() + 4 * (std::size_t{r} * w + c);
            if (s[3] == 0) continue;
            const std::int64_t px = x + c - ox;
            const std::int64_t py = y - h + r - oy;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            std::uint8_t* d = image.pixels.data() + 4 * (py * image.width + px);
            for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(s[k] * dim / 255);
            d[3] = s[3];
        }
    }
}

inline tr::RgbaImage blank(int w, int h) {
    tr::RgbaImage image{w, h, Bytes(static_cast<std::size_t>(w) * h * 4, 0)};
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

// Writes both pictures for a person to look at when they differ.
inline void expect_same_picture(const tr::RgbaImage& actual, const tr::RgbaImage& expected,
                                const std::string& name, int tolerance = 0) {
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        if (std::abs(int{actual.pixels[i]} - int{expected.pixels[i]}) > tolerance) ++differ;
    }
    if (differ == 0) return;
    const auto folder = std::filesystem::temp_directory_path();
    std::string file = name;
    for (char& c : file) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    const auto a = folder / ("tavro_" + file + "_actual.png");
    const auto e = folder / ("tavro_" + file + "_expected.png");
    (void)halvkit::core::write_png_rgba(a, static_cast<std::uint32_t>(actual.width),
                                        static_cast<std::uint32_t>(actual.height), actual.pixels);
    (void)halvkit::core::write_png_rgba(e, static_cast<std::uint32_t>(expected.width),
                                        static_cast<std::uint32_t>(expected.height), expected.pixels);
    ADD_FAILURE() << name << ": " << differ << " bytes differ; see " << a << " and " << e;
}

// The golden scene: a 7 × 7 world, an island of 4 × 4 cells at (1, 1) with a
// coast corner, grass, the warehouse turned once, two houses and before them
// the chapel; sea around it.
inline ts::World golden_world(const ta::BuildingTable& table) {
    const std::vector<Piece> corner = {Piece{halvwrite::kSampleCoastOuter, 0, 0, 2}};
    const std::vector<Piece> buildings = {
        Piece{halvwrite::kSampleWarehouse, 2, 0, 1, 0}, Piece{halvwrite::kSampleHouse, 1, 2, 0, 0},
        Piece{halvwrite::kSampleHouse, 2, 2, 0, 0}, Piece{halvwrite::kSampleChapel, 1, 3, 0, 0}};
    return scene_world(table, 7, 7, 1, 1, 4, 4, grass(4, 4, corner), buildings);
}

// The picture a world must give at a zoom and rotation with the sea at clock
// frame `sea_frame`, worked out here: every tile's sprites by the sheet's
// numbering, pasted in draw order (rows of the rotated frame, flat pieces
// before tall ones, along the row), into an image whose top-left pixel is
// draw-list pixel (ox, oy).
// `dimmed` (when given) names the world tiles drawn at 158/255 of their colour.
inline tr::RgbaImage expected_world(const SampleArt& art, const ts::World& world, unsigned zoom,
                                    std::uint8_t rotation, std::uint32_t sea_frame, int w, int h, int ox,
                                    int oy,
                                    const std::function<bool(std::uint32_t, std::uint32_t)>& dimmed = {}) {
    struct Drawn {
        std::int64_t row, pass, ia;
        std::vector<std::pair<std::uint32_t, std::int64_t>> sprites;  // sprite, bottom y
        std::int64_t left;
        std::uint8_t dim = 255;
    };
    const std::int64_t tw = 64 >> zoom, hw = 32 >> zoom, hh = 16 >> zoom;
    const bool odd = (rotation & 1) != 0;
    const std::int64_t b_extent = odd ? world.width : world.height;
    std::vector<Drawn> tiles;
    for (std::uint32_t y = 0; y < world.height; ++y) {
        for (std::uint32_t x = 0; x < world.width; ++x) {
            std::int64_t ia = 0, ib = 0;
            frame_tile(rotation, world.width, world.height, x, y, ia, ib);
            Drawn d{ia + ib, 0, ia, {}, (b_extent - 1 + ia - ib) * hw, 255};
            if (dimmed && dimmed(x, y)) d.dim = 158;
            const std::int64_t base = (ia + ib) * hh + hw - 1;
            const auto lift = [tw](const ta::BuildingType& t) { return tw * t.pos_offset / 64; };
            const auto sprite_of = [&](const ts::MapCell& c, const ta::BuildingType& t) {
                return static_cast<std::uint32_t>(c.graphic + ((c.rotation + rotation) & 3) * t.rotations);
            };
            const ts::World::Cell& wc = world.cell(x, y);
            const ts::MapCell* cell = nullptr;
            if (wc.island != ts::kNoIsland) {
                cell = &world.islands[wc.island].map.cell(wc.x, wc.y);
                if (cell->graphic == ts::MapCell::kEmpty) cell = nullptr;
            }
            if (cell == nullptr) {
                const ta::BuildingType& sea = art.type(20101);
                d.sprites.emplace_back(sea.gfx + (y + 3 * x + sea_frame) % sea.anim_count, base - lift(sea));
            } else {
                const ta::BuildingType& t = *ts::type_of_graphic(art.buildings, cell->graphic);
                d.pass = t.high_flag ? 1 : 0;
                const ts::MapCell& ground = world.islands[wc.island].map.ground_cell(wc.x, wc.y);
                if (t.ground_flag && ground.graphic != ts::MapCell::kEmpty) {
                    const ta::BuildingType& g = *ts::type_of_graphic(art.buildings, ground.graphic);
                    d.sprites.emplace_back(sprite_of(ground, g), base - lift(g));
                }
                d.sprites.emplace_back(sprite_of(*cell, t), base - lift(t));
            }
            tiles.push_back(d);
        }
    }
    std::sort(tiles.begin(), tiles.end(), [](const Drawn& a, const Drawn& b) {
        if (a.row != b.row) return a.row < b.row;
        if (a.pass != b.pass) return a.pass < b.pass;
        return a.ia < b.ia;
    });
    tr::RgbaImage image = blank(w, h);
    for (const Drawn& d : tiles) {
        for (const auto& [sprite, bottom] : d.sprites)
            paste(image, art, sprite, d.left, bottom, ox, oy, d.dim);
    }
    return image;
}

}  // namespace tavro_test::render
