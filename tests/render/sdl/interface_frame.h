#pragma once

// The sample's interface files alone, and a frame of interface items drawn
// from them, for the UI renderer's benchmark, allocation test and fuzz
// target. No test framework here.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"
#include "tools/halvwrite/font_writer.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_interface.h"
#include "ui/draw_item.h"

namespace tavro_test::render {

// The sample installation's interface sheets and fonts in a folder of their
// own below the temporary folder (or `base`), removed with the object.
struct InterfaceFiles {
    std::filesystem::path folder;
    tavro::assets::GameDirectory directory;
    tavro::assets::Palette palette;

    explicit InterfaceFiles(const std::string& name)
        : InterfaceFiles(name, std::filesystem::temp_directory_path()) {}
    InterfaceFiles(const std::string& name, const std::filesystem::path& base) {
        folder = base / (name + "_" + std::to_string(::getpid()));
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        if (!halvwrite::write_sample_interface(folder).ok() || !halvwrite::write_sample_fonts(folder).ok()) {
            std::abort();
        }
        directory.root = folder;
        palette.colours = halvwrite::sample_palette();
    }
    ~InterfaceFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    InterfaceFiles(const InterfaceFiles&) = delete;
    InterfaceFiles& operator=(const InterfaceFiles&) = delete;
};

// A busy frame of a 1280 × 800 screen: sprites of the tools and build sheets
// (some faded, dithered, silhouetted, fitted or tinted) and texts of every
// font in several colours.
inline std::vector<tavro::ui::DrawItem> interface_frame(std::size_t sprites, std::size_t texts) {
    namespace si = halvwrite::sample_interface;
    using Item = tavro::ui::DrawItem;
    std::vector<Item> items;
    items.reserve(sprites + texts);
    for (std::size_t i = 0; i < sprites; ++i) {
        Item item;
        const bool build = i % 3 == 0;
        item.sheet = build ? 3 : 0;
        item.index =
            build ? static_cast<std::int32_t>(si::kBuildingPictures.first + i % si::kBuildingPictures.count)
                  : static_cast<std::int32_t>(si::kControlPictures.first + i % si::kControlPictures.count);
        item.x = static_cast<std::int32_t>(i * 37 % 1240);
        item.y = static_cast<std::int32_t>(i * 53 % 760);
        switch (i % 8) {
            case 1:
                item.faded = 1;
                break;
            case 2:
                item.dithered = 1;
                break;
            case 3:
                item.kind = Item::Kind::shadow;
                item.colour = 20;
                break;
            case 4:
                item.kind = Item::Kind::hatch;
                item.colour = 0;
                break;
            case 5:
                item.w = 30;
                item.h = 30;
                break;
            case 6: {
                item.sheet = 0;
                item.index = static_cast<std::int32_t>(si::kVariants.first);
                tavro::ui::ColourTint tint;
                tint.colour = {static_cast<std::uint8_t>(i % 4 * 60), 90, 200, 255};
                tint.variant_step = 1;
                tint.variant_count = static_cast<std::uint8_t>(si::kVariants.count);
                tint.reference_variant = 1;
                item.tint = tint;
                break;
            }
            default:
                break;
        }
        items.push_back(item);
    }
    static const char* const kWords[] = {"Cloth",   "Tools",  "Wood", "Bricks",
                                         "Tobacco", "Spices", "Gold", "Ore"};
    for (std::size_t i = 0; i < texts; ++i) {
        Item item;
        item.kind = Item::Kind::text;
        item.sheet = static_cast<std::int32_t>(i % 4);
        item.colour = static_cast<std::uint32_t>(i % 16);
        item.body_colour = i % 5 == 0 ? 0x01FFC040 : -1;
        item.align = static_cast<tavro::ui::Align>(i % 3);
        item.text = std::string(kWords[i % 8]) + " " + std::to_string(i * 7 % 1000) + " t";
        item.x = static_cast<std::int32_t>(40 + i * 91 % 1200);
        item.y = static_cast<std::int32_t>(30 + i * 29 % 760);
        items.push_back(item);
    }
    return items;
}

}  // namespace tavro_test::render
