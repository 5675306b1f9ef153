// Right clicks at buildings: what land units and ships are sent at, by what
// lies under the point, with Ctrl and in attack mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input/map_input.h"
#include "tests/app/input/map_input_fixture.h"
#include "tests/app/input/mouse_aim.h"

namespace {

using namespace tavro_test::input;

// Island tiles of what the table clicks at.
constexpr ts::TilePos kRivalTower{56, 8};
constexpr ts::TilePos kRivalRoad{57, 8};
constexpr ts::TilePos kOwnHouse{24, 24};
constexpr ts::TilePos kForest{26, 28};
constexpr ts::TilePos kOwnKontor{3, 2};
constexpr ts::TilePos kRivalKontor{55, 2};

enum class Then : std::uint8_t { move, go_at, attack, trade };

struct RightClickCase {
    const char* what;
    bool ships;
    ts::TilePos at;  // the building's origin; the click lands on its tile
    std::uint8_t mode;
    bool ctrl;
    Then then;
};

void PrintTo(const RightClickCase& c, std::ostream* out) {
    *out << c.what;
}

struct RightClicks : InputRig, ::testing::WithParamInterface<RightClickCase> {
    void place_buildings() {
        ts::IslandMap& map = state.world.islands[0].map;
        state.world.islands[0].set_explored(0);
        (void)map.build(*w.table.by_id(fx::kTower), kRivalTower.x, kRivalTower.y, 0, 0, 1, 1);
        (void)map.build(*w.table.by_id(fx::kRoad), kRivalRoad.x, kRivalRoad.y, 0, 0, 1, 1);
        (void)map.build(*w.table.by_id(fx::kHouseB), kOwnHouse.x, kOwnHouse.y, 0, 0, 0, 0);
        (void)map.build(*w.table.by_id(fx::kPine), kForest.x, kForest.y, 0, 0, 255, 255);
    }
};

TEST_P(RightClicks, SendTheSelectionAtWhatLiesUnderThePoint) {
    const RightClickCase& c = GetParam();
    place_buildings();
    const UnitRef selected =
        c.ships ? UnitRef{UnitRef::kShip, fx::BuildWorld::kShip} : UnitRef{UnitRef::kSoldier, kOwnUnit};
    input->selection.select(world(), selected);
    const tavro::render::TilePos tile{fx::BuildWorld::kOriginX + c.at.x, fx::BuildWorld::kOriginY + c.at.y};
    ASSERT_TRUE(tavro_test::viewer::aim_at_tile(*input, tile));
    const double x = input->mouse_x;
    const double y = input->mouse_y;

    ts::Target building;
    building.kind = ts::Target::kBuilding;
    building.island = 0;
    building.x = static_cast<std::uint32_t>(c.at.x);
    building.y = static_cast<std::uint32_t>(c.at.y);
    ts::Target city;
    city.kind = ts::Target::kCity;
    city.island = 0;
    city.city = c.at == kOwnKontor ? 0 : 1;
    const bool attack_mode = c.mode == tapp::MapInput::kAttackOrder;
    std::vector<ts::Command> expected;
    switch (c.then) {
        case Then::move:
            expected =
                input->selection.move_orders(world(), 0, tile.x + 0.5, tile.y + 0.5, false, attack_mode);
            break;
        case Then::go_at:
            expected = input->selection.target_orders(world(), 0, building, false, false);
            break;
        case Then::attack:
            expected = input->selection.target_orders(world(), 0, building, false, true);
            break;
        case Then::trade:
            expected = input->selection.target_orders(world(), 0, city, false, false);
            break;
    }
    ASSERT_FALSE(expected.empty());

    input->order_mode = c.mode;
    SDL_SetModState(c.ctrl ? SDL_KMOD_LCTRL : SDL_KMOD_NONE);
    click(SDL_BUTTON_RIGHT, x, y);
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(input->order_mode, tapp::MapInput::kNormalOrder);
}

constexpr std::uint8_t kNormal = tapp::MapInput::kNormalOrder;
constexpr std::uint8_t kAttack = tapp::MapInput::kAttackOrder;

INSTANTIATE_TEST_SUITE_P(
    ByThing, RightClicks,
    ::testing::Values(
        RightClickCase{"units at a rival tower", false, kRivalTower, kNormal, false, Then::attack},
        RightClickCase{"units at an own house", false, kOwnHouse, kNormal, false, Then::go_at},
        RightClickCase{"units at an own house in attack mode", false, kOwnHouse, kAttack, false,
                       Then::attack},
        RightClickCase{"units at a forest", false, kForest, kNormal, false, Then::move},
        RightClickCase{"units at a forest with Ctrl", false, kForest, kNormal, true, Then::attack},
        RightClickCase{"units at a rival road", false, kRivalRoad, kNormal, false, Then::move},
        RightClickCase{"units at a rival road with Ctrl", false, kRivalRoad, kNormal, true, Then::attack},
        RightClickCase{"units at a rival road in attack mode", false, kRivalRoad, kAttack, false,
                       Then::attack},
        RightClickCase{"a ship at the own Kontor", true, kOwnKontor, kNormal, false, Then::trade},
        RightClickCase{"a ship at a Kontor without trade", true, kRivalKontor, kNormal, false, Then::attack},
        RightClickCase{"a ship at a rival tower", true, kRivalTower, kNormal, false, Then::attack},
        RightClickCase{"a ship at an own house", true, kOwnHouse, kNormal, false, Then::move},
        RightClickCase{"a ship at a forest", true, kForest, kNormal, false, Then::move},
        RightClickCase{"a ship at a forest with Ctrl", true, kForest, kNormal, true, Then::attack}));

}  // namespace
