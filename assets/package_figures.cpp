#include "assets/package_figures.h"

#include <algorithm>

#include "assets/data_file_frame.h"
#include "assets/figure_table.h"
#include "assets/goods.h"
#include "assets/original_names.h"

namespace tavro::assets {

namespace {

constexpr std::string_view kOwnFiguresFile = "own_figures.toml";
constexpr std::string_view kOriginalFigures = "halvoria:";
// A unit family: one figure per player colour.
constexpr std::uint32_t kColours = 4;

}  // namespace

std::string OwnUnit::name(std::string_view language) const {
    return name_in(names, language, id);
}

std::string OwnShip::name(std::string_view language) const {
    return name_in(names, language, id);
}

const OwnShip* find_own_ship(std::span<const OwnShip> ships, std::uint32_t number) {
    for (const OwnShip& ship : ships) {
        if (ship.number == number) return &ship;
    }
    return nullptr;
}

const OwnUnit* find_own_unit(std::span<const OwnUnit> units, std::uint32_t number) {
    for (const OwnUnit& unit : units) {
        if (unit.number == number) return &unit;
    }
    return nullptr;
}

const OwnFigure* find_own_figure(std::span<const OwnFigure> own_figures, std::string_view id) {
    for (const OwnFigure& figure : own_figures) {
        if (figure.id == id) return &figure;
    }
    return nullptr;
}

std::optional<std::uint32_t> unit_family_number(std::span<const OwnFigure> own_figures,
                                                std::string_view name) {
    if (const OwnFigure* own = find_own_figure(own_figures, name)) return own->number;
    if (!name.starts_with(kOriginalFigures)) return std::nullopt;
    const OriginalName* row =
        find_original_name(original_figure_names(), name.substr(kOriginalFigures.size()));
    if (row == nullptr || row->count != kColours) return std::nullopt;
    return row->number;
}

std::optional<std::uint32_t> figure_number(std::span<const OwnFigure> own_figures, const FigureTable& figures,
                                           std::string_view name) {
    if (const OwnFigure* own = find_own_figure(own_figures, name)) return own->number;
    if (!name.starts_with(kOriginalFigures)) return std::nullopt;
    const std::string_view rest = name.substr(kOriginalFigures.size());
    std::optional<std::uint32_t> number;
    if (const OriginalName* row = find_original_name(original_figure_names(), rest)) {
        if (row->count != 1) return std::nullopt;
        number = row->number;
    } else if (rest.starts_with("0x")) {
        number = hexadecimal_number(rest.substr(2));
    } else {
        number = decimal_number(rest);
    }
    if (!number || defined_figure(figures, *number) == nullptr) return std::nullopt;
    return number;
}

void apply_own_figures_file(FigureTable& figures, std::vector<OwnFigure>& own_figures,
                            std::string_view package, std::string_view text,
                            std::vector<std::string>& warnings, std::span<const PackageImage> images,
                            std::span<const PackageSound> sounds, std::vector<OwnUnit>* units,
                            std::vector<OwnShip>* ships) {
    const std::string label = file_label(package, kOwnFiguresFile);
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    static_cast<void>(figures), static_cast<void>(own_figures), static_cast<void>(images);
    static_cast<void>(sounds), static_cast<void>(units), static_cast<void>(ships);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> tint_template_sprites(
    const std::vector<OwnUnit>& units, const FigureTable& figures, const std::vector<OwnShip>& ships) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sprites;
    const auto add = [&](std::uint64_t number) {
        const FigureType* figure = defined_figure(figures, number);
        if (figure == nullptr || figure->block != 0 || figure->gfx < kFirstPackageSprite) return;
        const std::pair<std::uint32_t, std::uint32_t> pair{figure->gfx, figure_sprite_count(*figure)};
        if (std::find(sprites.begin(), sprites.end(), pair) == sprites.end()) sprites.push_back(pair);
    };
    for (const OwnUnit& unit : units) {
        if (!unit.tint) continue;
        for (std::uint64_t colour = 0; colour < kColours; ++colour) add(std::uint64_t{unit.number} + colour);
    }
    for (const OwnShip& ship : ships) {
        if (ship.tint) add(ship.number);
    }
    return sprites;
}

}  // namespace tavro::assets
