#include "assets/package_figures.h"

#include "assets/goods.h"

namespace tavro::assets {

std::string OwnUnit::name(std::string_view language) const {
    return name_in(names, language, id);
}

std::string OwnShip::name(std::string_view language) const {
    return name_in(names, language, id);
}

const OwnShip* find_own_ship(std::span<const OwnShip> ships, std::uint32_t figure) {
    for (const OwnShip& ship : ships) {
        if (ship.figure == figure) return &ship;
    }
    return nullptr;
}

const OwnUnit* find_own_unit(std::span<const OwnUnit> units, std::uint32_t figure) {
    for (const OwnUnit& unit : units) {
        if (unit.figure == figure) return &unit;
    }
    return nullptr;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> tint_template_sprites(const std::vector<OwnUnit>&,
                                                                           const FigureTable&,
                                                                           const std::vector<OwnShip>&) {
    return {};
}

}  // namespace tavro::assets
