#include "assets/package_figures.h"

namespace tavro::assets {

void apply_figure_looks(FigureTable&, const FigureTable&, const std::vector<FigureLook>&) {}

std::vector<std::pair<std::uint32_t, std::uint32_t>> tint_template_sprites(const std::vector<OwnUnit>&,
                                                                           const FigureTable&,
                                                                           const std::vector<OwnShip>&) {
    return {};
}

}  // namespace tavro::assets
