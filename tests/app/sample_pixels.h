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
// check what the interface drew on a software surface. Compiled once
// (sample_pixels.cpp).
namespace tavro_test::sample_pixels {

using Rgba = std::array<std::uint8_t, 4>;

inline constexpr int kSideX = 1024 - 256;  // the side panel's left edge at 1024 × 768

tavro::assets::Palette sample_colours();

Rgba palette_colour(std::size_t index);

// A sprite of the full-size interface sheet `slot` (0 TOOLS, 1 START), decoded.
tavro::assets::IndexedImage interface_sprite(unsigned slot, std::uint32_t index);

// A sprite of the full-size TOOLS sheet, decoded.
tavro::assets::IndexedImage tools_sprite(std::uint32_t index);

// The one colour of the main menu's background `which` (0 the main page,
// 1 the games, 2 the mission, 3 the colour page) on the START sheet.
Rgba menu_background_colour(std::uint32_t which);

// The one colour of a flat sprite of the full-size TOOLS sheet.
Rgba sprite_colour(std::uint32_t index);

// The pixel at (x, y) of a drawn picture; transparent black outside it.
Rgba pixel_at(const tavro::render::RgbaImage& picture, std::int64_t x, std::int64_t y);

// Keeps the picture as NAME.png in the test's temporary folder when the
// running test has failed, to look at what was drawn.
void keep_on_failure(const tavro::render::RgbaImage& picture, const std::string& name);

// The picture as NAME.png in the folder the environment variable names, for
// a person to look at; nothing when it names none.
void keep_picture_in(const char* variable, const tavro::render::RgbaImage& picture, const std::string& name);

// Every picture goes to the folder TAVRO_EDITOR_PICTURES names; a failing
// case keeps its picture in the test's folder.
void keep_editor_picture(const tavro::render::RgbaImage& picture, const std::string& name);

// The menus' pictures go to the folder TAVRO_MENU_PICTURES names.
void keep_menu_picture(const tavro::render::RgbaImage& picture, const std::string& name);

}  // namespace tavro_test::sample_pixels
