/*
 * Builds the list of island templates by loading each template's file and summing up what stands
 * on the island. Installed templates are looked up in the game directory, package islands are read
 * from their own files, and both pass through the same loader and the same feature count. A
 * template that does not load is passed over without a message, so an entry's place in the list
 * says nothing about its number. The list is not kept between calls: each call reads the files
 * again.
 */
#include "sim/generation/island_templates.h"

#include <filesystem>
#include <optional>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/island_file.h"
#include "assets/island_shape_ids.h"
#include "sim/world/island_map.h"

namespace tavro::sim {

namespace {

namespace ta = tavro::assets;

// A building is an ore mountain only when both this production kind and the ware below match.
constexpr std::int32_t kOreKind = 12;  // ROHSTERZ
constexpr std::uint8_t kOreWare = 55;  // ERZE

// The first island of a chunk file, or none when the file does not load or
// holds no island. No chunk file is kept beyond this.
std::optional<ta::Island> first_island(const std::filesystem::path& path) {
    auto file = ta::ChunkFile::load(path);
    if (!file.ok()) return std::nullopt;
    auto islands = ta::load_islands(file.value());
    // The empty test has to come before front(), which needs at least one island.
    if (!islands.ok() || islands.value().empty()) return std::nullopt;
    return std::move(islands.value().front());
}

std::optional<ta::Island> template_island(const ta::GameDirectory& directory, std::uint8_t climate,
                                          std::uint8_t size_class, std::uint16_t number, bool native) {
    const auto path = directory.resolve(templates::template_path(climate, size_class, number, native));
    if (!path) return std::nullopt;
    return first_island(*path);
}

void add_installed_templates(std::vector<TemplateInfo>& list, const ta::GameDirectory& directory,
                             const ta::BuildingTable& buildings) {
    for (std::uint8_t climate = 0; climate < 2; ++climate) {
        for (std::uint8_t size_class = 0; size_class < 5; ++size_class) {
            for (std::uint16_t number = 0; number < templates::kTemplateCount[climate][size_class];
                 ++number) {
                const auto island = template_island(directory, climate, size_class, number, false);
                // The numbers keep their gaps: when number 3 of a class does not load, its entries
                // go from 2 to 4.
                if (!island) continue;
                TemplateInfo info;
                info.climate = climate;
                info.size_class = size_class;
                info.number = number;
                info.width = island->header.width;
                info.height = island->header.height;
                if (const auto native = template_island(directory, climate, size_class, number, true)) {
                    // The variant counts only at exactly the plain island's size: a 50 by 52
                    // variant of a 50 by 50 island leaves this 0. The features below come from the
                    // plain island alone.
                    info.native = native->header.width == info.width && native->header.height == info.height;
                }
                count_template_features(info, *island, buildings);
                list.push_back(info);
            }
        }
    }
}

void add_package_templates(std::vector<TemplateInfo>& list, const ta::BuildingTable& buildings,
                           std::span<const PackageIsland> package_islands) {
    for (std::size_t i = 0; i < package_islands.size(); ++i) {
        const PackageIsland& package_island = package_islands[i];
        const auto island = first_island(package_island.file);
        if (!island) continue;
        TemplateInfo info;
        info.climate = package_island.climate;
        info.size_class = package_island.size_class;
        // Numbered by the index in the whole span, not by the entries kept, so an island that is
        // skipped does not shift the later ones.
        info.number = package_template_number(package_islands, i);
        info.width = package_island.width;
        info.height = package_island.height;
        info.package = 1;
        count_template_features(info, *island, buildings);
        list.push_back(info);
    }
}

}  // namespace

std::vector<TemplateInfo> island_templates(const assets::GameDirectory& directory,
                                           const assets::BuildingTable& buildings,
                                           std::span<const PackageIsland> package_islands) {
    std::vector<TemplateInfo> list;
    add_installed_templates(list, directory, buildings);
    add_package_templates(list, buildings, package_islands);
    return list;
}

std::vector<TemplateInfo> package_island_templates(const assets::BuildingTable& buildings,
                                                   std::span<const PackageIsland> package_islands) {
    std::vector<TemplateInfo> list;
    add_package_templates(list, buildings, package_islands);
    return list;
}

// The mountain counters are raised, not reset, so `info` should come in with them at zero.
void count_template_features(TemplateInfo& info, const assets::Island& island,
                             const assets::BuildingTable& buildings) {
    const IslandMap map = IslandMap::from_island(island, buildings, nullptr, nullptr);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const SubTile sub = map.sub_tile(buildings, x, y);
            // A building that covers several cells is taken only at the cell it reports as its
            // position: one at (5, 7) that also covers (6, 7) is passed over there, since sub.x is
            // 5.
            if (sub.type == nullptr || sub.x != x || sub.y != y) continue;
            if (sub.type->id == ta::id::island_shape::kVolcano) info.volcano = 1;
            if (sub.type->production_kind == kOreKind && sub.type->ware == kOreWare) {
                if (sub.type->ore_mountain == 0) ++info.large_mountains;
                if (sub.type->ore_mountain == 1) ++info.small_mountains;
            }
        }
    }
}

}  // namespace tavro::sim
