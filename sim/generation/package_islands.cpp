#include "sim/generation/package_islands.h"

#include "assets/island_templates.h"

namespace tavro::sim {

namespace {

namespace tt = tavro::assets::templates;

}  // namespace

std::string PackageIsland::name(std::string_view language) const {
    for (const auto& [code, text] : names) {
        if (code == language) return text;
    }
    for (const auto& [code, text] : names) {
        if (code == "en") return text;
    }
    return names.empty() ? id : names.front().second;
}

std::optional<std::uint8_t> size_class_of(std::uint32_t width, std::uint32_t height) {
    for (std::size_t c = 0; c < tt::kClassWidth.size(); ++c) {
        if (width <= static_cast<std::uint32_t>(tt::kClassWidth[c]) &&
            height <= static_cast<std::uint32_t>(tt::kClassHeight[c])) {
            return static_cast<std::uint8_t>(c);
        }
    }
    return std::nullopt;
}

std::uint16_t package_template_number(std::span<const PackageIsland> islands, std::size_t index) {
    const PackageIsland& island = islands[index];
    const std::uint8_t size_class = island.size_class > 4 ? 4 : island.size_class;
    std::uint32_t number = tt::kTemplateCount[island.climate & 1][size_class];
    for (std::size_t i = 0; i < index; ++i) {
        if (islands[i].climate == island.climate && islands[i].size_class == island.size_class) ++number;
    }
    return static_cast<std::uint16_t>(number);
}

const PackageIsland* package_template(std::span<const PackageIsland> islands, std::uint8_t climate,
                                      std::uint8_t size_class, std::uint16_t number) {
    if (climate >= 2 || size_class >= 5 || number < tt::kTemplateCount[climate][size_class]) return nullptr;
    std::uint32_t next = tt::kTemplateCount[climate][size_class];
    for (const PackageIsland& island : islands) {
        if (island.climate != climate || island.size_class != size_class) continue;
        if (next == number) return &island;
        ++next;
    }
    return nullptr;
}

}  // namespace tavro::sim
