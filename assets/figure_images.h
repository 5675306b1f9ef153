#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_images.h"

namespace tavro::assets {

struct FigureType;
struct FigureTable;

// A figure of the installed game that draws a package image.
struct FigureLook {
    std::uint32_t figure = 0;
    std::uint32_t sprite = 0;  // the image's first sprite number
    bool shadow = true;        // false: the figure is drawn without its shadow
    friend bool operator==(const FigureLook&, const FigureLook&) = default;
};

// The sprites a figure draws from its first sprite number on, up to the last
// direction of its furthest animation frame. Summed in 64 bits and held at
// the largest 32-bit number, so that no table value wraps it round to a
// small count that a too small image would pass.
std::uint32_t figure_sprite_count(const FigureType& figure);

// Reads a package's "figure_images.toml": each table makes a figure, or the
// four figures of a soldier family, draw a package image. A valid table
// replaces the looks of its figures and puts them at the end of `looks`.
// Never fails; each fault is a warning and costs its table.
void apply_figure_images_file(std::vector<FigureLook>& looks, std::string_view package, std::string_view text,
                              std::span<const PackageImage> images, const FigureTable& figures,
                              std::vector<std::string>& warnings);

// Gives every figure the first sprite number, sprite block and shadow of
// `installed` back, then applies the looks, so that a call leaves nothing of
// an earlier one.
void apply_figure_looks(FigureTable& figures, const FigureTable& installed,
                        std::span<const FigureLook> looks);

}  // namespace tavro::assets
