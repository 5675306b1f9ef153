/*
 * Works out the colours a test expects from the data the sample installation is made of, and reads
 * and keeps the pictures that were drawn. A flat sprite's colour comes from decoding the sprite to
 * palette indices and looking its first pixel up in the sample palette. The keep functions write
 * PNG files and differ in when they do so: after a failure, or when an environment variable names
 * a folder.
 */
#include "tests/app/sample_pixels.h"

namespace tavro_test::sample_pixels {

tavro::assets::Palette sample_colours() {
    tavro::assets::Palette palette;
    palette.colours = halvwrite::sample_palette();
    return palette;
}

Rgba palette_colour(std::size_t index) {
    const tavro::assets::Rgba c = sample_colours().colours[index];
    return {c.r, c.g, c.b, 255};
}

tavro::assets::IndexedImage interface_sprite(unsigned slot, std::uint32_t index) {
    const auto records = halvwrite::sample_interface_sheet(slot, 2);
    // A sheet of this one record is written and read back, so the sprite sits at place 0 whatever
    // its index was. at() throws for an index beyond the records.
    std::vector<halvwrite::SpriteRecord> one = {records.at(index)};
    auto file = tavro::assets::ChunkFile::from_bytes(halvwrite::sprite_sheet_file(one));
    const tavro::assets::SpriteSheet sheet =
        tavro::assets::SpriteSheet::from_chunk_file(std::move(file).value()).value();
    return sheet.decode(0, 0).value();
}

tavro::assets::IndexedImage tools_sprite(std::uint32_t index) {
    return interface_sprite(0, index);
}

Rgba menu_background_colour(std::uint32_t which) {
    return palette_colour(
        interface_sprite(1, halvwrite::sample_interface::kMenuBackgrounds.first + which).pixels.at(0));
}

Rgba sprite_colour(std::uint32_t index) {
    return palette_colour(tools_sprite(index).pixels.at(0));
}

Rgba pixel_at(const tavro::render::RgbaImage& picture, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return {};
    // Four bytes a pixel, row by row: in a picture 10 wide, (3, 2) starts at byte 4 * (2 * 10 + 3)
    // = 92.
    const std::uint8_t* p = picture.pixels.data() + 4 * (static_cast<std::size_t>(y) * picture.width + x);
    return {p[0], p[1], p[2], p[3]};
}

void keep_on_failure(const tavro::render::RgbaImage& picture, const std::string& name) {
    if (!testing::Test::HasFailure()) return;
    const auto png =
        halvkit::core::encode_png_rgba(static_cast<std::uint32_t>(picture.width),
                                       static_cast<std::uint32_t>(picture.height), picture.pixels);
    (void)halvkit::core::write_file(std::filesystem::path(testing::TempDir()) / (name + ".png"), png);
}

void keep_picture_in(const char* variable, const tavro::render::RgbaImage& picture, const std::string& name) {
    const char* folder = std::getenv(variable);
    // An unset and an empty variable both mean that no picture is kept.
    if (folder == nullptr || *folder == '\0') return;
    const auto png =
        halvkit::core::encode_png_rgba(static_cast<std::uint32_t>(picture.width),
                                       static_cast<std::uint32_t>(picture.height), picture.pixels);
    (void)halvkit::core::write_file(std::filesystem::path(folder) / (name + ".png"), png);
}

void keep_editor_picture(const tavro::render::RgbaImage& picture, const std::string& name) {
    keep_on_failure(picture, name);
    keep_picture_in("TAVRO_EDITOR_PICTURES", picture, name);
}

void keep_menu_picture(const tavro::render::RgbaImage& picture, const std::string& name) {
    keep_picture_in("TAVRO_MENU_PICTURES", picture, name);
}

}  // namespace tavro_test::sample_pixels
