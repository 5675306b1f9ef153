#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/sprite_atlas.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_interface.h"

// The sample installation's colours and interface sprites, for tests that
// check what the interface drew on a software surface.
namespace tavro_test::sample_pixels {

using Rgba = std::array<std::uint8_t, 4>;

inline constexpr int kSideX = 1024 - 256;  // the side panel's left edge at 1024 × 768

inline tavro::assets::Palette sample_colours() {
    tavro::assets::Palette palette;
    palette.colours = halvwrite::sample_palette();
    return palette;
}

inline Rgba palette_colour(std::size_t index) {
    const tavro::assets::Rgba c = sample_colours().colours[index];
    return {c.r, c.g, c.b, 255};
}

// A sprite of the full-size interface sheet `slot` (0 TOOLS, 1 START), decoded.
inline tavro::assets::IndexedImage interface_sprite(unsigned slot, std::uint32_t index) {
    const auto records = halvwrite::sample_interface_sheet(slot, 2);
    std::vector<halvwrite::SpriteRecord> one = {records.at(index)};
    auto file = tavro::assets::ChunkFile::from_bytes(halvwrite::sprite_sheet_file(one));
    const tavro::assets::SpriteSheet sheet =
        tavro::assets::SpriteSheet::from_chunk_file(std::move(file).value()).value();
    return sheet.decode(0, 0).value();
}

// A sprite of the full-size TOOLS sheet, decoded.
inline tavro::assets::IndexedImage tools_sprite(std::uint32_t index) {
    return interface_sprite(0, index);
}

// The one colour of the main menu's background `which` (0 the main page,
// 1 the games, 2 the mission, 3 the colour page) on the START sheet.
inline Rgba menu_background_colour(std::uint32_t which) {
    return palette_colour(
        interface_sprite(1, halvwrite::sample_interface::kMenuBackgrounds.first + which).pixels.at(0));
}

// The one colour of a flat sprite of the full-size TOOLS sheet.
inline Rgba sprite_colour(std::uint32_t index) {
    return palette_colour(tools_sprite(index).pixels.at(0));
}

// The pixel at (x, y) of a drawn picture; transparent black outside it.
inline Rgba pixel_at(const tavro::render::RgbaImage& picture, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return {};
    const std::uint8_t* p = picture.pixels.data() + 4 * (static_cast<std::size_t>(y) * picture.width + x);
    return {p[0], p[1], p[2], p[3]};
}

// Keeps the picture as NAME.png in the test's temporary folder when the
// running test has failed, to look at what was drawn.
inline void keep_on_failure(const tavro::render::RgbaImage& picture, const std::string& name) {
    if (!testing::Test::HasFailure()) return;
    const auto png =
        halvkit::core::encode_png_rgba(static_cast<std::uint32_t>(picture.width),
                                       static_cast<std::uint32_t>(picture.height), picture.pixels);
    (void)halvkit::core::write_file(std::filesystem::path(testing::TempDir()) / (name + ".png"), png);
}

// The picture as NAME.png in the folder the environment variable names, for
// a person to look at; nothing when it names none.
inline void keep_picture_in(const char* variable, const tavro::render::RgbaImage& picture,
                            const std::string& name) {
    const char* folder = std::getenv(variable);
    if (folder == nullptr || *folder == '\0') return;
    const auto png =
        halvkit::core::encode_png_rgba(static_cast<std::uint32_t>(picture.width),
                                       static_cast<std::uint32_t>(picture.height), picture.pixels);
    (void)halvkit::core::write_file(std::filesystem::path(folder) / (name + ".png"), png);
}

// Every picture goes to the folder TAVRO_EDITOR_PICTURES names; a failing
// case keeps its picture in the test's folder.
inline void keep_editor_picture(const tavro::render::RgbaImage& picture, const std::string& name) {
    keep_on_failure(picture, name);
    keep_picture_in("TAVRO_EDITOR_PICTURES", picture, name);
}

// The menus' pictures go to the folder TAVRO_MENU_PICTURES names.
inline void keep_menu_picture(const tavro::render::RgbaImage& picture, const std::string& name) {
    keep_picture_in("TAVRO_MENU_PICTURES", picture, name);
}

}  // namespace tavro_test::sample_pixels
