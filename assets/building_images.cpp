/*
 * Lets a package give installed buildings new pictures: each table of its building_images.toml
 * that passes the checks becomes one SpriteRedirect. apply_building_images_file takes the tables
 * in file order through named_building, table_image and image_fits, and set_redirect then stores
 * the result. A table that fails a check leaves a warning and is skipped, and the others still
 * count. The helpers share one ImageReading, which carries the label, the images and the caller's
 * list of warnings.
 */
#include "assets/building_images.h"

#include <algorithm>
#include <variant>

#include "assets/building_table.h"
#include "assets/data_file_frame.h"
#include "assets/original_names.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::string_view kBuildingImagesFile = "building_images.toml";

// What reading a table needs besides the table.
struct ImageReading {
    // A view of a string held by the caller, which must outlive the reading.
    std::string_view label;
    std::span<const PackageImage> images;
    std::vector<std::string>& warnings;
};

// Step 3: the building the table names, or null after its warning.
const BuildingType* named_building(const hc::DataTable& table, const BuildingTable& buildings,
                                   ImageReading& reading) {
    const std::optional<std::uint32_t> id = original_building_id(table.name);
    // Two cases end in the same warning: a name that stands for no id, and an id the table does
    // not hold.
    const BuildingType* building = id ? buildings.by_id(*id) : nullptr;
    if (building == nullptr) {
        reading.warnings.push_back(table_prefix(reading.label, table) + "[" + table.name +
                                   "]: names no building of the original (halvoria:<name or number>)");
    }
    return building;
}

// Steps 4 to 6: the table's image, or null when it is passed over. An image
// refused once costs the table, even if a later entry names a good one.
const PackageImage* table_image(const hc::DataTable& table, ImageReading& reading) {
    const PackageImage* image = nullptr;
    bool failed = false;
    // Runs to the end even after a refusal, so each bad entry gets its own warning. With several
    // good images the last one counts.
    for (const hc::DataEntry& entry : table.entries) {
        if (entry.key != "image") {
            reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                       "is no field of a building's image and is passed over");
            continue;
        }
        // A value that is not a string is refused like an unknown image.
        const auto* id = std::get_if<std::string>(&entry.value);
        image = id != nullptr ? find_package_image(reading.images, *id) : nullptr;
        if (image == nullptr) {
            reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                       "names no image of a package (graphics.toml, <package>:<name>)");
            failed = true;
        }
    }
    if (failed) return nullptr;
    if (image == nullptr) {
        reading.warnings.push_back(table_prefix(reading.label, table) + "[" + table.name +
                                   "] needs an 'image'");
    }
    return image;
}

// Steps 7 and 8.
bool image_fits(const hc::DataTable& table, const BuildingType& building, const PackageImage& image,
                ImageReading& reading) {
    const std::uint64_t drawn = building_sprite_count(building);
    const std::string prefix = table_prefix(reading.label, table) + "[" + table.name + "]";
    // Spare sprites in the image do no harm; only too few are refused.
    if (image.count < drawn) {
        reading.warnings.push_back(prefix + ": its image " + image.id + " holds " +
                                   std::to_string(image.count) + " sprites, the building draws " +
                                   std::to_string(drawn));
        return false;
    }
    if (building.gfx >= kFirstPackageSprite) {
        reading.warnings.push_back(prefix + ": the building draws a package's image already");
        return false;
    }
    return true;
}

// Step 9: the later redirect of a building wins and goes to the end.
void set_redirect(std::vector<SpriteRedirect>& redirects, const BuildingType& building,
                  const PackageImage& image) {
    // Compares first sprite numbers, so two buildings that share one also share a redirect, and
    // the later table decides for both.
    std::erase_if(redirects, [&](const SpriteRedirect& r) { return r.first == building.gfx; });
    // The image holds at least this many sprites, so the count fits in 32 bits.
    redirects.push_back(
        {building.gfx, static_cast<std::uint32_t>(building_sprite_count(building)), image.first});
}

}  // namespace

// A 2 x 3 building with rotation step 6, 4 animation frames and step 24 needs 6 + 3 * 6 + 3 * 24 =
// 96 sprites. With fewer than two frames the last part is left out, which also keeps anim_count -
// 1 from wrapping at 0.
std::uint64_t building_sprite_count(const BuildingType& building) {
    const std::uint32_t view = building.size_x * building.size_y;
    std::uint64_t count = std::uint64_t{view} + 3 * std::uint64_t{building.rotations};
    if (building.anim_count >= 2) count += std::uint64_t{building.anim_count - 1} * building.anim_add;
    return count;
}

void apply_building_images_file(std::vector<SpriteRedirect>& redirects, std::string_view package,
                                std::string_view text, std::span<const PackageImage> images,
                                const BuildingTable& buildings, std::vector<std::string>& warnings) {
    const std::string label = file_label(package, kBuildingImagesFile);
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    ImageReading reading{label, images, warnings};
    for (const hc::DataTable& table : *tables) {
        const BuildingType* building = named_building(table, buildings, reading);
        if (building == nullptr) continue;
        const PackageImage* image = table_image(table, reading);
        // The null test comes first because image_fits reads the image.
        if (image == nullptr || !image_fits(table, *building, *image, reading)) continue;
        set_redirect(redirects, *building, *image);
    }
}

}  // namespace tavro::assets
