// Right clicks at buildings: what land units and ships are sent at, by what
// lies under the point, with Ctrl and in attack mode.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/input/map_input.h"
#include "tests/app/input/map_input_fixture.h"
#include "tests/app/input/mouse_aim.h"

namespace {

using namespace tavro_test::input;

// Island tiles of the Kontors the table clicks at.
constexpr ts::TilePos kOwnKontor{3, 2};
constexpr ts::TilePos kRivalKontor{55, 2};

// What a click should send: move is a plain move order to the tile, go_at and attack are target
// orders at the building without and with the attack flag, and trade is a target order at the city
// instead of the building.
enum class Then : std::uint8_t { move, go_at, attack, trade };

struct RightClickCase {
    const char* what;
    bool ships;
    ts::TilePos at;  // the building's origin; the click lands on its tile
    std::uint8_t mode;
    bool ctrl;
    Then then;
};

// gtest finds this overload by argument-dependent lookup and prints the case's text as the
// parameter in a failure message, instead of the struct's raw bytes.
void PrintTo(const RightClickCase& c, std::ostream* out) {
    *out << c.what;
}

struct RightClicks : InputRig, ::testing::WithParamInterface<RightClickCase> {};

// The expected commands come from the selection's own move_orders and target_orders. So the test
// pins which order a click chooses and with which arguments, while the contents of those orders
// are taken as given.
TEST_P(RightClicks, SendTheSelectionAtWhatLiesUnderThePoint) {
    const RightClickCase& c = GetParam();
    w.furnish(state.world);
    const UnitRef selected =
        c.ships ? UnitRef{UnitRef::kShip, fx::BuildWorld::kShip} : UnitRef{UnitRef::kSoldier, kOwnUnit};
    input->selection.select(world(), selected);
    // The cases hold island tiles but the aim needs world tiles, so the island's origin is added:
    // the own Kontor at 3, 2 becomes kOriginX + 3, kOriginY + 2.
    const tavro::render::TilePos tile{fx::BuildWorld::kOriginX + c.at.x, fx::BuildWorld::kOriginY + c.at.y};
    ASSERT_TRUE(tavro_test::viewer::aim_at_tile(*input, tile));
    const double x = input->mouse_x;
    const double y = input->mouse_y;

    // A building target keeps the island tile from the case; only the move order below takes world
    // coordinates.
    ts::Target building;
    building.kind = ts::Target::kBuilding;
    building.island = 0;
    building.x = static_cast<std::uint32_t>(c.at.x);
    building.y = static_cast<std::uint32_t>(c.at.y);
    ts::Target city;
    city.kind = ts::Target::kCity;
    city.island = 0;
    // Only the trade case passes this target on; the other outcomes ignore the city.
    city.city = c.at == kOwnKontor ? 0 : 1;
    // Only the move order takes this flag from the mode. The attack outcome passes true itself,
    // because Ctrl can lead there in normal mode too.
    const bool attack_mode = c.mode == tapp::MapInput::kAttackOrder;
    std::vector<ts::Command> expected;
    switch (c.then) {
        case Then::move:
            // The half added to both coordinates is the tile's centre: a click at tile 3 must
            // order a move to 3.5, not to the tile's edge.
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
    // Without this check a click that sends nothing would equal an empty expectation and the case
    // would pass without testing anything.
    ASSERT_FALSE(expected.empty());

    input->order_mode = c.mode;
    // SDL keeps the modifier state for the whole process, so each case sets it, also to none;
    // otherwise Ctrl from one case would still be held in the next.
    SDL_SetModState(c.ctrl ? SDL_KMOD_LCTRL : SDL_KMOD_NONE);
    click(SDL_BUTTON_RIGHT, x, y);
    EXPECT_EQ(sent, expected);
    // Attack mode lasts for one order: the click puts the mode back to normal, and a click made in
    // normal mode leaves it there.
    EXPECT_EQ(input->order_mode, tapp::MapInput::kNormalOrder);
}

constexpr std::uint8_t kNormal = tapp::MapInput::kNormalOrder;
constexpr std::uint8_t kAttack = tapp::MapInput::kAttackOrder;

// Ctrl or attack mode turns an own house, a forest or a road into something land units attack.
// Ships differ in places: they move to an own house instead of going at it, and Ctrl at the own
// castle still gives a move, although Ctrl at a forest gives an attack. A Kontor is a trade target
// only when it is the own one; the rival's, without trade, is attacked.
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
        RightClickCase{"units at the own castle", false, kOwnCastle, kNormal, false, Then::go_at},
        RightClickCase{"units at the own castle with Ctrl", false, kOwnCastle, kNormal, true, Then::attack},
        RightClickCase{"units at the own Kontor", false, kOwnKontor, kNormal, false, Then::move},
        RightClickCase{"units at the own blueprint", false, kOwnBlueprint, kNormal, false, Then::move},
        RightClickCase{"a ship at the own Kontor", true, kOwnKontor, kNormal, false, Then::trade},
        RightClickCase{"a ship at a Kontor without trade", true, kRivalKontor, kNormal, false, Then::attack},
        RightClickCase{"a ship at a rival tower", true, kRivalTower, kNormal, false, Then::attack},
        RightClickCase{"a ship at an own house", true, kOwnHouse, kNormal, false, Then::move},
        RightClickCase{"a ship at a forest", true, kForest, kNormal, false, Then::move},
        RightClickCase{"a ship at a forest with Ctrl", true, kForest, kNormal, true, Then::attack},
        RightClickCase{"a ship at the own castle", true, kOwnCastle, kNormal, false, Then::move},
        RightClickCase{"a ship at the own castle with Ctrl", true, kOwnCastle, kNormal, true, Then::move},
        RightClickCase{"a ship at the own blueprint", true, kOwnBlueprint, kNormal, false, Then::move}));

struct UnitClickCase {
    const char* what;
    UnitRef selected;
    UnitRef under;
    std::uint8_t mode;
    bool ctrl;
    bool attack;  // the target order's attack flag
};

void PrintTo(const UnitClickCase& c, std::ostream* out) {
    *out << c.what;
}

struct RightClicksAtUnits : InputRig, ::testing::WithParamInterface<UnitClickCase> {};

// A unit under the point that is not selected is the target: attacked when
// it is not the player's or in attack mode; Ctrl does not matter.
TEST_P(RightClicksAtUnits, TargetTheUnitUnderThePoint) {
    const UnitClickCase& c = GetParam();
    w.furnish(state.world);
    input->selection.select(world(), c.selected);
    const auto [x, y] = centre_of(c.under);
    motion(x, y);
    // Checked before any order is compared, so that a wrong pick at this pixel shows up as such
    // and not as a puzzling difference in commands. The motion has to come first, since
    // unit_at_mouse takes no position of its own.
    ASSERT_EQ(input->unit_at_mouse(), std::optional<UnitRef>(c.under));

    ts::Target target;
    // UnitRef and Target number their kinds separately, so the kind is translated; whatever is not
    // a ship becomes a soldier.
    target.kind = c.under.kind == UnitRef::kShip ? ts::Target::kShip : ts::Target::kSoldier;
    target.id = c.under.id;
    const std::vector<ts::Command> expected =
        input->selection.target_orders(world(), 0, target, false, c.attack);
    ASSERT_FALSE(expected.empty());
    input->order_mode = c.mode;
    SDL_SetModState(c.ctrl ? SDL_KMOD_LCTRL : SDL_KMOD_NONE);
    click(SDL_BUTTON_RIGHT, x, y);
    EXPECT_EQ(sent, expected);
}

constexpr UnitRef kOwnLand{UnitRef::kSoldier, kOwnUnit};
constexpr UnitRef kOwnBoat{UnitRef::kShip, fx::BuildWorld::kShip};
constexpr UnitRef kSecondLand{UnitRef::kSoldier, kSecondOwnUnit};
constexpr UnitRef kTraderBoat{UnitRef::kShip, kTraderShip};

// The first two rows differ only in Ctrl and expect the same order without attack, and the third
// shows that attack mode does set the flag. The free traders' ship is attacked in normal mode, by
// land units and by a ship alike.
INSTANTIATE_TEST_SUITE_P(
    ByUnit, RightClicksAtUnits,
    ::testing::Values(
        UnitClickCase{"units at the second own unit", kOwnLand, kSecondLand, kNormal, false, false},
        UnitClickCase{"units at the second own unit with Ctrl", kOwnLand, kSecondLand, kNormal, true, false},
        UnitClickCase{"units at the second own unit in attack mode", kOwnLand, kSecondLand, kAttack, false,
                      true},
        UnitClickCase{"units at the free traders' ship", kOwnLand, kTraderBoat, kNormal, false, true},
        UnitClickCase{"a ship at the free traders' ship", kOwnBoat, kTraderBoat, kNormal, false, true},
        UnitClickCase{"a ship at the second own unit", kOwnBoat, kSecondLand, kNormal, false, false}));

}  // namespace
