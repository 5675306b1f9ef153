#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "assets/chunk_file.h"
#include "assets/sprite_sheet.h"
#include "tools/halvwrite/font_writer.h"
#include "ui/font.h"

namespace tavro_test::ui {

// Entry n of the sample installation's fonts, made from its glyphs without
// writing an installation, at scale 1.
inline const tavro::ui::Font& sample_font(std::size_t n) {
    constexpr std::size_t kCount = std::size(halvwrite::kSampleFonts);
    static std::array<std::unique_ptr<tavro::ui::Font>, kCount> fonts;
    if (!fonts[n]) {
        auto file = tavro::assets::ChunkFile::from_bytes(
            halvwrite::font_file(halvwrite::sample_font_glyphs(halvwrite::kSampleFonts[n])));
        auto sheet = tavro::assets::SpriteSheet::from_chunk_file(std::move(file).value());
        fonts[n] = std::make_unique<tavro::ui::Font>(tavro::ui::Font::from_sheet(sheet.value()).value());
    }
    return *fonts[n];
}

}  // namespace tavro_test::ui
