#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "assets/island_file.h"
#include "halvkit/core/result.h"
#include "tools/halvwrite/output.h"

namespace halvwrite {

// Width and height of the templates of each size class.
using TemplateSizes = std::array<std::pair<std::uint16_t, std::uint16_t>, 5>;

// The sample installation's: as small as their class allows, so that the
// sample stays quick to write, and each wider than the largest island of the
// class below, since a game file's island takes its class from its width.
inline constexpr TemplateSizes kSampleTemplateSizes = {{{20, 20}, {34, 24}, {44, 24}, {58, 24}, {78, 24}}};
// The rectangles a world plans for each class, the largest islands of a class.
inline constexpr TemplateSizes kClassTemplateSizes = {{{30, 30}, {40, 40}, {50, 52}, {70, 60}, {100, 90}}};

// The sample's native variants: numbers 0 to kSampleNativeNumbers - 1 of the
// classes from kSampleNativeClasses.first to .second, in both climates; the
// one of kSampleOldCityVariant (climate, class, number) keeps its city in the
// old STADT3 chunk.
inline constexpr std::uint16_t kSampleNativeNumbers = 4;
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleNativeClasses{1, 3};
inline constexpr std::array<std::uint16_t, 3> kSampleOldCityVariant = {1, 3, 3};

// A template's island: coast all round, the climate's meadow, a patch of its
// forest, one to three ore mountains by number (large ones first, then
// alternating), and a volcano on number 0 of class 3.
tavro::assets::Island template_island(std::uint8_t climate, std::uint8_t size_class, std::uint16_t number,
                                      std::uint16_t width, std::uint16_t height);
// The same island with a native village (Kontor, castle, road) on it.
tavro::assets::Island native_template_island(std::uint8_t climate, std::uint8_t size_class,
                                             std::uint16_t number, std::uint16_t width, std::uint16_t height);

// A template file holding the island; a native variant also holds the
// village's state chunks (STADT3 in the place of STADT4 with `old_city`).
Bytes template_file(const tavro::assets::Island& island);
Bytes native_template_file(const tavro::assets::Island& island, bool old_city);

// Every template that the template tables name, of the given sizes, into
// "Nord" and "Sued"; native variants into "NordNat" and "SuedNat": of every
// template with `every_native`, else the sample's.
halvkit::core::Result<halvkit::core::Ok> write_templates(const std::filesystem::path& root,
                                                         const TemplateSizes& sizes, bool every_native);
halvkit::core::Result<halvkit::core::Ok> write_sample_templates(const std::filesystem::path& root);

}  // namespace halvwrite
