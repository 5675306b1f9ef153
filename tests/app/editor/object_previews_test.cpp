#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/towns/growth.h"
#include "tests/app/editor/object_palette_fixture.h"
#include "ui/catalogue.h"

namespace tavro_test::editing {
namespace {

namespace ta = tavro::assets;
using Tool = tapp::EditorObjects::Tool;

constexpr std::uint8_t kPipette = 7;

// The island's land lies over its own tiles 10..29 in both directions.
struct Placed {
    const ta::BuildingType* type = nullptr;
    std::uint32_t x = 0;  // the world tile of its origin
    std::uint32_t y = 0;
};

Placed put_on_island(PaletteScreen& p, const ta::BuildingType* type, std::uint32_t local_x,
                     std::uint32_t local_y, std::uint8_t rotation, std::uint8_t owner) {
    ts::WorldIsland& island = p.t.world().islands.at(0);
    const auto built = island.map.build(*type, static_cast<std::int32_t>(local_x),
                                        static_cast<std::int32_t>(local_y), rotation, 0, owner, 255);
    EXPECT_TRUE(built.ok());
    return Placed{type, island.x + local_x, island.y + local_y};
}

TEST(ObjectPreviews, ThePickFindsTheButtonThatPutsTheBuildingInHand) {
    MenuKept kept;
    PaletteScreen p;
    ASSERT_TRUE(p.open(p.seated_world()));
    ta::BuildingTable& table = p.v().buildings;
    const ta::BuildingType* growing = find_type(table, [&table](const ta::BuildingType& type) {
        return type.production_kind == 10 && !type.dry_flag &&
               tavro::sim::ripe_record(table, type) != nullptr;
    });
    ASSERT_NE(growing, nullptr);
    const ta::BuildingType* ripe = tavro::sim::ripe_record(table, *growing);
    // Two houses of one class: the other one stands on the map.
    std::vector<ta::BuildingType*> houses;
    for (ta::BuildingType& type : table.types) {
        if (type.production_kind == 13 && type.id != 20605 && table.by_id(type.id) == &type) {
            type.resident_class = 1;
            houses.push_back(&type);
        }
    }
    ASSERT_GE(houses.size(), 2u) << "the sample has two houses besides the house button";
    const ta::BuildingType* first_of_class = table.first_house(1);
    const ta::BuildingType* upper = houses[0] == first_of_class ? houses[1] : houses[0];
    tavro::ui::BuildMenuDefinition menu;
    menu.categories = {menu_category(31006, {{20101, ripe->id}}), menu_category(31008, {{20605}})};
    tavro::ui::set_build_menu(menu);

    const Placed field = put_on_island(p, growing, 12, 12, 0, 255);
    const std::uint8_t turn = upper->rotations != 0 ? 3 : 0;
    const Placed house = put_on_island(p, upper, 20, 20, turn, 1);
    tapp::EditorObjects before;
    before.tool = Tool::territory;
    before.owner = 3;
    before.ship = 5;
    before.brush = 2;
    p.objects() = before;

    const std::optional<tapp::EditorObjects> on_field = p.v().editor_object_at(field.x, field.y);
    ASSERT_TRUE(on_field) << "a growing field picks the button of its ripe kind";
    tapp::EditorObjects expected = before;
    expected.tool = Tool::build;
    expected.group = 0;
    expected.piece = 1;
    EXPECT_EQ(*on_field, expected) << "no owner on the field: the owner setting stays";

    const std::optional<tapp::EditorObjects> on_house =
        p.v().editor_object_at(house.x + upper->size_x - 1, house.y + upper->size_y - 1);
    ASSERT_TRUE(on_house);
    const tavro::ui::BuildCategory& homes = p.v().editor_group(*p.v().object_groups()[1], table);
    expected.group = 1;
    expected.piece = *homes.index_of(first_of_class->id);
    expected.rotation = turn;
    expected.owner = 1;  // the computer's place in the owner list
    EXPECT_EQ(*on_house, expected) << "the house button of its class";

    for (const auto& [x, y] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {field.x + 5, field.y}, {5, 5}, {-1, 3}, {3, 100000}}) {
        EXPECT_FALSE(p.v().editor_object_at(x, y)) << x << ", " << y;
    }
    // Nothing of the menu holds the building: no pick.
    tavro::ui::set_build_menu(tavro::ui::BuildMenuDefinition{});
    EXPECT_FALSE(p.v().editor_object_at(field.x, field.y));
}

TEST(ObjectPreviews, ThePipetteOnABuildingPutsItInHand) {
    MenuKept kept;
    PaletteScreen p;
    ASSERT_TRUE(p.open(p.seated_world()));
    const ta::BuildingTable& table = p.v().buildings;
    const ta::BuildingType* upper = find_type(
        table, [](const ta::BuildingType& type) { return type.production_kind == 13 && type.id != 20605; });
    ASSERT_NE(upper, nullptr);
    tavro::ui::BuildMenuDefinition menu;
    menu.categories = {menu_category(31008, {{upper->id}})};
    tavro::ui::set_build_menu(menu);
    const Placed house = put_on_island(p, upper, 20, 20, 0, 0);
    p.t.e.panel().page = tapp::EditorPanel::Page::terrain;
    p.t.settings(TerrainScreen::tool(kPipette));
    (void)p.t.stroke({{house.x, house.y}});
    EXPECT_EQ(p.t.session().notice, tavro::ui::tr("editor.objects.picked"));
    EXPECT_FALSE(p.t.session().notice_problem);
    EXPECT_NE(p.t.e.log.find("building picked"), std::string::npos);

    // Beside it the pipette takes the terrain.
    (void)p.t.stroke({{house.x + 4, house.y + 4}});
    EXPECT_NE(p.t.session().notice, tavro::ui::tr("editor.objects.picked"));
}

}  // namespace
}  // namespace tavro_test::editing
