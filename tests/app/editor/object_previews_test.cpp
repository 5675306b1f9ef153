/*
 * Checks how the map editor reacts to the tile under the pointer: picking up a building that
 * stands there, drawing the held one as a ghost, and putting a refusal into words. Each test opens
 * its own PaletteScreen on a built world, sets the object settings or puts buildings straight into
 * the island map, then asks the view about world tiles. Expected values come mostly from the
 * loaded building table, so the tests look up suitable types first and stop if there is none. Two
 * tests also replace the build menu, which is set through a free function and not through the
 * screen.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/construction/build_check.h"
#include "sim/towns/growth.h"
#include "tests/app/editor/object_palette_fixture.h"
#include "tests/sim/world_compare.h"
#include "ui/catalogue.h"

namespace tavro_test::editing {
namespace {

namespace ta = tavro::assets;
using Tool = tapp::EditorObjects::Tool;

// Tool number handed to TerrainScreen::tool when the pipette stroke is set up.
constexpr std::uint8_t kPipette = 7;

// The island's land lies over its own tiles 10..29 in both directions.
struct Placed {
    // Not owned: it points at the record the caller passed, here one in the screen's building
    // table, so it must not outlive the screen.
    const ta::BuildingType* type = nullptr;
    std::uint32_t x = 0;  // the world tile of its origin
    std::uint32_t y = 0;
};

// Builds directly in the map of island 0, so no editor tool or menu is involved. Input is in
// island tiles, the result in world tiles: local 12 on an island at x 60 gives 72. A failed build
// is recorded with EXPECT, as ASSERT cannot be used in a function that returns a value, and the
// Placed still comes back.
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
    // The field and the button must be different records: the growing type goes on the map, while
    // the menu below lists only its ripe one.
    const ta::BuildingType* growing = find_type(table, [&table](const ta::BuildingType& type) {
        return type.production_kind == 10 && !type.dry_flag &&
               tavro::sim::ripe_record(table, type) != nullptr;
    });
    ASSERT_NE(growing, nullptr);
    const ta::BuildingType* ripe = tavro::sim::ripe_record(table, *growing);
    // Two houses of one class: the other one stands on the map.
    std::vector<ta::BuildingType*> houses;
    // Writes into the screen's own table, so that all these houses share class 1 whatever the data
    // says. The by_id test drops a record whose id resolves to another one, because a pick that
    // goes through ids could not lead back to it.
    for (ta::BuildingType& type : table.types) {
        if (type.production_kind == 13 && type.id != 20605 && table.by_id(type.id) == &type) {
            type.resident_class = 1;
            houses.push_back(&type);
        }
    }
    ASSERT_GE(houses.size(), 2u) << "the sample has two houses besides the house button";
    // Asked only after the loop has changed the classes; earlier the answer could be another
    // house. The house put on the map is then one that differs from it, so finding the button
    // takes a step through the class.
    const ta::BuildingType* first_of_class = table.first_house(1);
    const ta::BuildingType* upper = houses[0] == first_of_class ? houses[1] : houses[0];
    tavro::ui::BuildMenuDefinition menu;
    // The positions here give the expected indices: the ripe kind is the second entry of the first
    // category, hence group 0 and piece 1. The houses are in the second category, hence group 1.
    menu.categories = {menu_category(31006, {{20101, ripe->id}}), menu_category(31008, {{20605}})};
    tavro::ui::set_build_menu(menu);

    const Placed field = put_on_island(p, growing, 12, 12, 0, 255);
    // Turn 3 shows that the pick carries the rotation over, but a type without rotations can only
    // be built with 0.
    const std::uint8_t turn = upper->rotations != 0 ? 3 : 0;
    const Placed house = put_on_island(p, upper, 20, 20, turn, 1);
    // Owner, ship and brush get values of their own, so comparing the whole struct shows which
    // settings a pick replaces and which it leaves alone.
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

    // Asks at the footprint's far tile instead of its origin. A house of 2 by 2 built at local 20,
    // 20 is picked from local 21, 21.
    const std::optional<tapp::EditorObjects> on_house =
        p.v().editor_object_at(house.x + upper->size_x - 1, house.y + upper->size_y - 1);
    ASSERT_TRUE(on_house);
    // The piece index is looked up in the group as the editor presents it, since the menu itself
    // names just the one house button.
    const tavro::ui::BuildCategory& homes = p.v().editor_group(*p.v().object_groups()[1], table);
    expected.group = 1;
    expected.piece = *homes.index_of(first_of_class->id);
    expected.rotation = turn;
    expected.owner = 1;  // the computer's place in the owner list
    EXPECT_EQ(*on_house, expected) << "the house button of its class";

    // Four misses: a tile to the right of the field, one off the island, a negative column and a
    // row far beyond the map. The pairs are signed 64-bit, so -1 arrives as -1 and does not wrap
    // to a large tile number.
    for (const auto& [x, y] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {field.x + 5, field.y}, {5, 5}, {-1, 3}, {3, 100000}}) {
        EXPECT_FALSE(p.v().editor_object_at(x, y)) << x << ", " << y;
    }
    // Nothing of the menu holds the building: no pick.
    tavro::ui::set_build_menu(tavro::ui::BuildMenuDefinition{});
    // The same tile gave a pick above, so the emptied menu is the only reason for the missing
    // result.
    EXPECT_FALSE(p.v().editor_object_at(field.x, field.y));
}

TEST(ObjectPreviews, ThePipetteOnABuildingPutsItInHand) {
    MenuKept kept;
    PaletteScreen p;
    ASSERT_TRUE(p.open(p.seated_world()));
    const ta::BuildingTable& table = p.v().buildings;
    // Any house but the button's own id will do, because this menu lists the house directly and no
    // class lookup is needed.
    const ta::BuildingType* upper = find_type(
        table, [](const ta::BuildingType& type) { return type.production_kind == 13 && type.id != 20605; });
    ASSERT_NE(upper, nullptr);
    tavro::ui::BuildMenuDefinition menu;
    menu.categories = {menu_category(31008, {{upper->id}})};
    tavro::ui::set_build_menu(menu);
    const Placed house = put_on_island(p, upper, 20, 20, 0, 0);
    // The pipette is a tool of the terrain page, so the pick has to work from there and not just
    // from the objects page.
    p.t.e.panel().page = tapp::EditorPanel::Page::terrain;
    p.t.settings(TerrainScreen::tool(kPipette));
    (void)p.t.stroke({{house.x, house.y}});
    EXPECT_EQ(p.t.session().notice, tavro::ui::tr("editor.objects.picked"));
    EXPECT_FALSE(p.t.session().notice_problem);
    EXPECT_NE(p.t.e.log.find("building picked"), std::string::npos);

    // Beside it the pipette takes the terrain.
    (void)p.t.stroke({{house.x + 4, house.y + 4}});
    // Only the notice is compared: four tiles off in both directions the stroke must not report a
    // picked building again.
    EXPECT_NE(p.t.session().notice, tavro::ui::tr("editor.objects.picked"));
}

// Gives the first match of find_type, which may be null; both callers assert on it before use.
const ta::BuildingType* kontor_type(const ta::BuildingTable& table) {
    return find_type(table, [](const ta::BuildingType& type) { return type.production_kind == 8; });
}

// The building's footprint as placed, row by row, in island tiles.
std::vector<std::pair<std::uint32_t, std::uint32_t>> planned_tiles(const ta::BuildingType& type,
                                                                   const ts::BuildItem& item) {
    // Rotations 1 and 3 swap the sides: a type of size 2 by 3 with rotation 1 covers 3 columns and
    // 2 rows.
    const bool odd = (item.rotation & 1) != 0;
    const std::uint32_t w = odd ? type.size_y : type.size_x;
    const std::uint32_t d = odd ? type.size_x : type.size_y;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
    for (std::uint32_t y = 0; y < d; ++y) {
        for (std::uint32_t x = 0; x < w; ++x)
            tiles.emplace_back(static_cast<std::uint32_t>(item.x) + x,
                               static_cast<std::uint32_t>(item.y) + y);
    }
    return tiles;
}

TEST(ObjectPreviews, TheGhostShowsAKontorWhereItSnapsTo) {
    PaletteScreen p;
    ASSERT_TRUE(p.open(p.seated_world()));
    const ta::BuildingTable& table = p.v().buildings;
    const ta::BuildingType* kontor = kontor_type(table);
    ASSERT_NE(kontor, nullptr);
    ASSERT_TRUE(p.hold(kontor->id));
    // A land tile where the Kontor held there does not stand, but a spot
    // near it takes it.
    const ts::WorldIsland& island = p.world().islands[0];
    // Doubles as the stop signal: once it is set, both loop conditions fail and the search ends
    // with the first match.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> tile;
    std::optional<ts::BuildOrder> snapped;
    for (std::uint32_t y = 60; y < 80 && !tile; ++y) {
        for (std::uint32_t x = 70; x < 90 && !tile; ++x) {
            const std::optional<ts::BuildOrder> order = p.v().editor_object_order(x, y);
            if (!order) continue;
            const bool odd = (order->items.front().rotation & 1) != 0;
            const auto w = static_cast<std::int32_t>(odd ? kontor->size_y : kontor->size_x);
            // An order that did not snap has rotation 0 and is centred on the pointer. With a
            // width of 3, pointing at island column 15 gives an origin of 15 - 1 = 14; any other x
            // means it moved. A shift in y alone is not counted, which only makes the search pass
            // over some tiles.
            const bool moved =
                order->items.front().x != static_cast<std::int32_t>(x - island.x) - (w - 1) / 2 ||
                order->items.front().rotation != 0;
            // Moving is not enough, as a search that found no spot could also return an order; the
            // plan has to accept it too.
            const ts::BuildPlan plan = ts::plan_build(p.world(), table, *order);
            if (moved && plan.accepted != 0) {
                tile = std::pair{x, y};
                snapped = order;
            }
        }
    }
    ASSERT_TRUE(tile) << "no tile near the coast sends the Kontor looking";
    ASSERT_TRUE(p.aim(tile->first, tile->second));
    // A full copy taken before the ghost writes to the map; every later comparison in this test is
    // made against it.
    const ts::World before = p.world();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reported;
    p.v().editor_object_ghost([&](std::uint16_t at, std::uint32_t x, std::uint32_t y) {
        EXPECT_EQ(at, 0);
        reported.emplace_back(x, y);
    });
    const ts::BuildItem& item = snapped->items.front();
    // Comparing vectors also checks the row by row order and that no tile is reported twice.
    EXPECT_EQ(reported, planned_tiles(*kontor, item));
    const ts::SubTile shown = p.world().islands[0].map.sub_tile(table, static_cast<std::uint32_t>(item.x),
                                                                static_cast<std::uint32_t>(item.y));
    EXPECT_EQ(shown.type, kontor) << "the ghost is written into the island map";
    // A frame puts back every tile the ghost wrote.
    p.t.world() = before;
    p.v().render();
    EXPECT_TRUE(tavro::sim::fixture::world_differences(p.world(), before).empty());

    // Past the island map's edge nothing is reported or written, though the
    // check took it.
    p.v().seams.plan_build = [&table](const ts::BuildOrder& order, bool, ts::BuildPlan& plan) {
        plan = {};
        for (const ts::BuildItem& planned : order.items) {
            ts::PlannedBuild accepted;
            accepted.type = table.by_id(planned.building);
            accepted.position = {planned.x, planned.y};
            accepted.rotation = planned.rotation;
            plan.items.push_back(accepted);
        }
    };
    // The footprint at the map's last tile reaches past its edge.
    for (const auto& [x, y] : {std::pair{island.x + island.map.width - 1, island.y + island.map.height - 1},
                               std::pair{island.x + island.map.width - 1, island.y + 20}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        reported.clear();
        ASSERT_TRUE(p.aim(x, y));
        p.v().editor_object_ghost([&](std::uint16_t, std::uint32_t at_x, std::uint32_t at_y) {
            reported.emplace_back(at_x, at_y);
        });
        EXPECT_TRUE(reported.empty());
        EXPECT_TRUE(tavro::sim::fixture::world_differences(p.world(), before).empty());
    }
}

TEST(ObjectPreviews, TheHoverRefusalSaysWhyTheToolWouldRefuse) {
    PaletteScreen p;
    ASSERT_TRUE(p.open(p.seated_world()));
    const ta::BuildingTable& table = p.v().buildings;
    const ta::BuildingType* kontor = kontor_type(table);
    ASSERT_NE(kontor, nullptr);
    const std::string none;
    const auto text = [](const char* key) { return tavro::ui::tr(key); };
    struct Case {
        const char* name;
        // Receives the freshly reset settings and changes them directly, or ignores them and takes
        // a building in hand through the screen.
        std::function<void(tapp::EditorObjects&)> set;
        std::uint32_t x;
        std::uint32_t y;
        // Empty means that the hover says nothing.
        std::string refusal;
    };
    // One past the last menu group: with three groups, 0 to 2 are menu groups and 3 selects the
    // special pieces.
    const std::size_t special = p.v().object_groups().size();
    const Case cases[] = {
        {"remove on the sea", [](tapp::EditorObjects& o) { o.tool = Tool::remove; }, 5, 5, none},
        {"remove on land", [](tapp::EditorObjects& o) { o.tool = Tool::remove; }, 80, 70, none},
        {"template on the sea", [](tapp::EditorObjects& o) { o.tool = Tool::building_template; }, 5, 5, none},
        {"template on land", [](tapp::EditorObjects& o) { o.tool = Tool::building_template; }, 80, 70, none},
        {"a Kontor inland", [&](tapp::EditorObjects&) { EXPECT_TRUE(p.hold(kontor->id)); }, 80, 70,
         text("editor.objects.refused.coast")},
        {"a building on the sea", [&](tapp::EditorObjects&) { EXPECT_TRUE(p.hold(kontor->id)); }, 5, 5,
         text("editor.objects.refused.island")},
        {"a special piece on the sea", [&](tapp::EditorObjects& o) { o.group = special; }, 5, 5,
         text("editor.objects.refused.island")},
        {"a resource on the sea", [](tapp::EditorObjects& o) { o.tool = Tool::resource; }, 5, 5,
         text("editor.objects.refused.resource.0")},
        {"a vein in open land", [](tapp::EditorObjects& o) { o.tool = Tool::resource; }, 80, 70,
         text("editor.objects.refused.resource.1")},
        {"deer past the list in open land",
         [](tapp::EditorObjects& o) {
             o.tool = Tool::resource;
             o.resource = 12;
         },
         80, 70, text("editor.objects.refused.resource.3")},
        {"city land without a city", [](tapp::EditorObjects& o) { o.tool = Tool::territory; }, 80, 70,
         text("editor.objects.refused.territory")},
        {"a ship on land", [](tapp::EditorObjects& o) { o.tool = Tool::ship; }, 80, 70,
         text("editor.objects.refused.water")},
        {"a unit on the sea", [](tapp::EditorObjects& o) { o.tool = Tool::unit; }, 5, 5,
         text("editor.objects.refused.ground")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from default settings, otherwise the tool or building of the case
        // before would carry over.
        p.objects() = tapp::EditorObjects{};
        c.set(p.objects());
        EXPECT_EQ(p.v().editor_hover_refusal(c.x, c.y), c.refusal);
    }
    // Nothing is said during a stroke, on another page, while an island is
    // placed or off the map.
    p.objects() = tapp::EditorObjects{};
    ASSERT_TRUE(p.hold(kontor->id));
    // Proves that this tile does give a refusal, so each empty answer below comes from the one
    // condition changed for it.
    ASSERT_FALSE(p.v().editor_hover_refusal(80, 70).empty());
    EXPECT_EQ(p.v().editor_hover_refusal(-1, 70), none);
    EXPECT_EQ(p.v().editor_hover_refusal(80, 100000), none);
    p.t.session().stroke_active = true;
    EXPECT_EQ(p.v().editor_hover_refusal(80, 70), none);
    // Each condition is undone before the next is tried, or the earlier one could hide a failure
    // of the later. The page comes last and stays changed, as this screen is not used again.
    p.t.session().stroke_active = false;
    p.t.session().placing.emplace();
    EXPECT_EQ(p.v().editor_hover_refusal(80, 70), none);
    p.t.session().placing.reset();
    p.t.e.panel().page = tapp::EditorPanel::Page::terrain;
    EXPECT_EQ(p.v().editor_hover_refusal(80, 70), none);

    // Without players every placing tool says so.
    PaletteScreen empty;
    ASSERT_TRUE(empty.open(empty.island_world()));
    // With players, city land on this tile is refused for want of a city; here the missing players
    // must be named instead.
    for (const Tool tool : {Tool::build, Tool::territory}) {
        empty.objects().tool = tool;
        EXPECT_EQ(empty.v().editor_hover_refusal(80, 70), text("editor.objects.note.no_players"));
    }
    empty.objects().tool = Tool::unit;
    // The cart is the last unit in the list. The list must not be empty, since size() - 1 would
    // wrap around; the assertion on editor_cart() then confirms the choice.
    empty.objects().unit = empty.v().editor_figures(Tool::unit).size() - 1;
    ASSERT_TRUE(empty.v().editor_cart());
    EXPECT_EQ(empty.v().editor_hover_refusal(80, 70), text("editor.objects.note.no_players"));
}

}  // namespace
}  // namespace tavro_test::editing
