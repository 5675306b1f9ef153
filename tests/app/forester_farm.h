#pragma once

// The smallest farm: the forester, whose raw ware becomes what the ripe
// tree bears, and a build menu that offers the growing tree as its field.

#include <cstdint>
#include <utility>

#include "tests/sim/world_fixture.h"
#include "ui/build_menu.h"

namespace tavro_test {

inline constexpr std::uint8_t kTreeWare = 53;  // trees

// The ripe tree bears `ware`, which the forester needs: trees (53) for one
// that plants, any other number for one no field serves.
inline void make_forester_a_farm(tavro::sim::fixture::BuildWorld& w, std::uint8_t ware = kTreeWare) {
    w.type(tavro::sim::fixture::kPineRipe).ware = ware;
    w.type(tavro::sim::fixture::kForester).raw = ware;
}

// The build menu of one category holding only the growing tree, for as long
// as it lives; then the menu before it.
class PineMenu {
public:
    PineMenu() : before_(tavro::ui::build_menu()) {
        tavro::ui::BuildButton pine;
        pine.building = tavro::sim::fixture::kPine;
        tavro::ui::BuildCategory farms;
        farms.id = 1;
        farms.rows = {{pine}};
        tavro::ui::BuildMenuDefinition menu;
        menu.categories = {farms};
        tavro::ui::set_build_menu(std::move(menu));
    }
    ~PineMenu() { tavro::ui::set_build_menu(std::move(before_)); }
    PineMenu(const PineMenu&) = delete;
    PineMenu& operator=(const PineMenu&) = delete;

private:
    tavro::ui::BuildMenuDefinition before_;
};

}  // namespace tavro_test
