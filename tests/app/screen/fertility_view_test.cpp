/*
 * Checks the view that marks where a crop grows, and the editor's view that tints ground by its
 * share. The Fields fixture builds a two-island world and a viewer without drawing anything; tests
 * choose a crop through the build tool, the selection or the editor's object tool, aim the mouse
 * and collect the marks a frame would get. expected_marks works the same marks out tile by tile,
 * and same_marks compares the two lists in order. View switch 5 turns both views on and off.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screen/fertility_view.h"
#include "app/screen/map_viewer.h"
#include "sim/towns/fertility.h"
#include "tests/app/viewer_fixture.h"
#include "tests/sim/world_fixture.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace tr = tavro::render;
namespace fx = tavro::sim::fixture;
using tavro::app::BuildTool;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro::app::Selection;

// Ground kinds of the shares the ground view tells apart.
constexpr std::uint32_t kPoorGround = 22730;   // share 47
// One above the poor ground's 47, so the two lie on either side of a step in ground_tint. The ids
// from kPoorGround to kGoodGround run on without a gap because EditorNoticesAndMarks uses id -
// kPoorGround as the column.
constexpr std::uint32_t kThinGround = 22731;   // share 48
constexpr std::uint32_t kHalfGround = 22732;   // share 64
constexpr std::uint32_t kGoodGround = 22733;   // share 96
constexpr std::uint32_t kStoneGround = 22734;  // share 0: nothing grows
// A field whose growing stage has no ripe stage after it, and its crop.
constexpr std::uint32_t kOddField = 20360;
// Has to lie among the field crops: OwnersIslandsAndCrops shows that 44 and 52 are already outside
// them.
constexpr std::uint8_t kOddCrop = 48;
// The plantation's crop.
constexpr std::uint8_t kCrop = fx::kCropWare;

// The standard table with grounds of every share, the plantation in the
// build menu and a field that names its own crop.
ta::BuildingTable fertility_table() {
    fx::TableBuilder builder(fx::standard_table());
    for (const auto& [id, share] :
         {std::pair{kPoorGround, 47}, std::pair{kThinGround, 48}, std::pair{kHalfGround, 64},
          std::pair{kGoodGround, 96}, std::pair{kStoneGround, 0}}) {
        ta::BuildingType ground = fx::building_type(id, 1, 1, fx::kKindGround, 0);
        // edge_growth carries the share, the value that the ground view passes to ground_tint.
        ground.edge_growth = static_cast<std::uint8_t>(share);
        builder.add(ground);
    }
    ta::BuildingType odd = fx::building_type(kOddField, 1, 1, fx::kKindBuilding, fx::kProdGrowing);
    odd.ware = kOddCrop;
    builder.add(odd);
    // The id right after the odd field is a house, so a look at the next type finds no ripe stage
    // and the field's own ware has to name the crop.
    builder.add(20361, 1, 1, fx::kKindBuilding, fx::kProdHouse);
    ta::BuildingType& plantation = fx::type_of(builder.table, fx::kPlantation);
    plantation.cost_money = 100;
    plantation.build_gfx = 1;
    return builder.table;
}

// Player 0 farms island 0: a plantation, two ripe fields, a withered one
// and a house of its own, a field of player 1 and a strip of stony ground
// of nobody's. Island 1 is unknown to player 0 and it owns nothing there.
struct Fields {
    std::unique_ptr<MapViewer> viewer;

    Fields() {
        ta::BuildingTable table = fertility_table();
        ts::World world(64, 64);
        world.set_factions(ts::base_factions());
        world.players.push_back(fx::make_player(ts::PlayerKind::human));
        world.players.push_back(fx::make_player(ts::PlayerKind::human));
        const ta::BuildingType* grass = table.by_id(fx::kGrass);
        // The islands start at columns 10 and 40 and are 16 wide, so they cover columns 10 to 25
        // and 40 to 55 and leave sea between them. Each has 16 * 12 = 192 tiles.
        for (const auto& [number, x] : {std::pair{0, 10}, std::pair{1, 40}}) {
            ts::WorldIsland island = fx::make_island(static_cast<std::uint16_t>(number),
                                                     static_cast<std::uint32_t>(x), 20, 16, 12, grass);
            island.header().fertility = 0xFF;
            EXPECT_TRUE(world.add_island(std::move(island), &table).ok());
        }
        world.islands[0].set_explored(0);
        ts::IslandMap& map = world.islands[0].map;
        // Uses the local table and a reference into the local world, so it must run before both
        // are moved into the viewer below.
        const auto put = [&](std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t owner) {
            EXPECT_TRUE(map.build(*table.by_id(id), x, y, 0, 0, owner, 0).ok());
        };
        put(fx::kPlantation, 2, 2, 0);
        put(fx::kFieldRipe, 5, 2, 0);
        put(fx::kFieldRipe, 6, 2, 0);
        put(fx::kFieldWithered, 7, 2, 0);
        put(fx::kHouse, 10, 6, 0);
        put(fx::kFieldRipe, 12, 2, 1);
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_TRUE(map.load(*table.by_id(kStoneGround), x, 10, 0, 0, 255, 255, true, 0).ok());
        viewer = std::make_unique<MapViewer>(ta::GameDirectory{}, std::move(table), std::move(world),
                                             ta::Palette{}, tavro_test::viewer::small_figures(),
                                             tavro::app::ViewerOptions{});
        viewer->local_player = 0;
        viewer->hud = std::make_unique<Hud>();
        viewer->hud->layout(800, 600, 1.0);
        // The input is given a raw pointer to the HUD, so the HUD has to exist and be laid out
        // first.
        viewer->input = tavro_test::viewer::player_input(*viewer, viewer->hud.get());
    }

    ts::World& world() { return viewer->state->world; }
    // A failed ASSERT in these helpers leaves the helper alone; the calling test is marked as
    // failed but goes on.
    void aim(std::uint16_t island, std::int32_t x, std::int32_t y) {
        ASSERT_TRUE(tavro_test::viewer::aim_at_spot(*viewer->input, BuildTool::Spot{island, x, y}));
    }
    // World tile (2, 2) lies left of and above both islands. The second check makes sure that the
    // mouse is then over no island, which the tests with empty marks depend on.
    void aim_at_sea() {
        ASSERT_TRUE(tavro_test::viewer::aim_at_tile(*viewer->input, tr::TilePos{2, 2}));
        ASSERT_FALSE(viewer->input->spot_at_mouse());
    }
    void choose_plantation() {
        viewer->build_tool.set_mode(BuildTool::Mode::build);
        ASSERT_TRUE(viewer->build_tool.select(fx::kPlantation));
    }
    // Sets the selection directly and does not look at the tile, so a test can select bare ground
    // or an island that does not exist.
    void select(std::uint16_t island, std::uint16_t x, std::uint16_t y) {
        Selection selection;
        selection.kind = Selection::Kind::building;
        selection.island = island;
        selection.x = x;
        selection.y = y;
        viewer->hud->set_selection(selection);
    }
    // The marks of a frame, as the render step adds them.
    std::vector<tr::TileMark> marks() {
        // Emptied first, because a call that adds nothing would otherwise leave the marks of the
        // frame before.
        viewer->tile_marks.clear();
        viewer->add_fertility_marks();
        return viewer->tile_marks;
    }
};

// The marks fertility_marks gives the crop on island 0, worked out tile by tile.
std::vector<tr::TileMark> expected_marks(const ts::World& world, const ta::BuildingTable& table,
                                         std::uint16_t island, std::uint8_t crop, bool every_owner) {
    std::vector<tr::TileMark> marks;
    const ts::IslandMap& map = world.islands[island].map;
    // Rows outside, columns inside: same_marks compares by position, so this order has to be the
    // one in which the viewer's marks come.
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const ts::MapCell& cell = map.cell(x, y);
            // In a game the tiles of player 0 and of nobody (255) count; another player's field is
            // passed over unless every owner is asked for.
            if (!every_owner && cell.owner != 0 && cell.owner != 255) continue;
            const ta::BuildingType* type = ts::type_of_graphic(table, cell.graphic);
            const bool crop_tile =
                type != nullptr && (type->id == fx::kFieldRipe || type->id == fx::kFieldWithered ||
                                    type->kind == fx::kKindGround);
            if (!crop_tile) continue;
            const bool grows = ts::tile_fertile_at(world, table, island, crop, static_cast<std::int32_t>(x),
                                                   static_cast<std::int32_t>(y), 0);
            marks.push_back({island, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                             grows ? tavro::app::kGrowsMark : tavro::app::kBarrenMark, 0, 0});
        }
    }
    return marks;
}

// Two lists are the same if they have equal length and equal marks at each place, so the same
// marks in another order do not match.
bool same_marks(const std::vector<tr::TileMark>& a, const std::vector<tr::TileMark>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].island != b[i].island || a[i].x != b[i].x || a[i].y != b[i].y ||
            !(a[i].colour == b[i].colour) || a[i].patterned != b[i].patterned || a[i].in_row != b[i].in_row)
            return false;
    }
    return true;
}

TEST(FertilityView, SwitchingOnWithNothingChosenStaysOff) {
    Fields f;
    // With neither a tool nor a selection there is no crop to show, so the switch must stay off
    // and a notice say why. Once the plantation is chosen, the same call turns it on and the next
    // one off.
    f.viewer->toggle_fertility();
    EXPECT_FALSE(f.viewer->view_switches[5]);
    EXPECT_EQ(f.viewer->presenter.notice(), tavro::ui::tr("overlay.fertility_none"));
    EXPECT_TRUE(f.marks().empty());

    f.choose_plantation();
    f.viewer->toggle_fertility();
    EXPECT_TRUE(f.viewer->view_switches[5]);
    f.viewer->toggle_fertility();
    EXPECT_FALSE(f.viewer->view_switches[5]);
}

TEST(FertilityView, TheCropOfToolAndSelection) {
    struct Case {
        const char* what;
        bool tool;
        std::optional<std::array<std::uint16_t, 3>> selected;
        // Holds the crop, whether it came from the selection, and the selection's island. A house
        // gives {0, true, 0}: the selection is on a real island but names no crop, unlike island
        // 9, which gives the default.
        tavro::app::FertilityViewCrop expected;
    };
    const Case cases[] = {
        {"nothing", false, std::nullopt, {}},
        {"the plantation in the build tool", true, std::nullopt, {kCrop, false, 0}},
        {"the tool wins over a selection", true, std::array<std::uint16_t, 3>{0, 5, 2}, {kCrop, false, 0}},
        {"a selected field", false, std::array<std::uint16_t, 3>{0, 5, 2}, {kCrop, true, 0}},
        {"a selected plantation", false, std::array<std::uint16_t, 3>{0, 3, 3}, {kCrop, true, 0}},
        {"a selected house", false, std::array<std::uint16_t, 3>{0, 10, 6}, {0, true, 0}},
        {"a selected bare tile", false, std::array<std::uint16_t, 3>{0, 0, 0}, {0, true, 0}},
        {"a selection on no island", false, std::array<std::uint16_t, 3>{9, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so no tool or selection carries over.
        Fields f;
        if (c.tool) f.choose_plantation();
        if (c.selected) f.select((*c.selected)[0], (*c.selected)[1], (*c.selected)[2]);
        EXPECT_EQ(f.viewer->fertility_view_crop(), tavro::app::FertilityViewCrop{}) << "with the view off";
        // Set directly, since toggle_fertility refuses to switch on without a crop and the cases
        // without one could not be reached.
        f.viewer->view_switches[5] = true;
        EXPECT_EQ(f.viewer->fertility_view_crop(), c.expected);
    }
}

TEST(FertilityView, MarksFollowTheMouseOrTheSelection) {
    Fields f;
    const std::vector<tr::TileMark> island0 = expected_marks(f.world(), f.viewer->buildings, 0, kCrop, false);
    // Guards the comparisons below, which two empty lists would also pass.
    ASSERT_FALSE(island0.empty());
    // Fertile grass and stony ground both show.
    EXPECT_NE(std::count_if(island0.begin(), island0.end(),
                            [](const tr::TileMark& m) { return m.colour == tavro::app::kBarrenMark; }),
              0);
    EXPECT_NE(std::count_if(island0.begin(), island0.end(),
                            [](const tr::TileMark& m) { return m.colour == tavro::app::kGrowsMark; }),
              0);

    // The plantation in the build tool: the island under the mouse, nothing over the sea.
    f.choose_plantation();
    f.viewer->toggle_fertility();
    ASSERT_TRUE(f.viewer->view_switches[5]);
    f.aim(0, 8, 8);
    EXPECT_TRUE(same_marks(f.marks(), island0));
    f.aim_at_sea();
    EXPECT_TRUE(f.marks().empty());
    // An island the player does not know and owns nothing on.
    f.aim(1, 4, 4);
    EXPECT_TRUE(f.marks().empty());
    // Exploring the island is enough to show it, although player 0 still owns nothing there.
    f.world().islands[1].set_explored(0);
    EXPECT_TRUE(same_marks(f.marks(), expected_marks(f.world(), f.viewer->buildings, 1, kCrop, false)));

    // A selected field marks its island with the mouse over the sea.
    Fields g;
    g.select(0, 6, 2);
    g.viewer->toggle_fertility();
    ASSERT_TRUE(g.viewer->view_switches[5]);
    // With the mouse over no island the marks can come from the selection alone. This second
    // fixture has the same layout, so the list worked out for the first still holds.
    g.aim_at_sea();
    EXPECT_TRUE(same_marks(g.marks(), island0));
}

TEST(FertilityView, OwnersIslandsAndCrops) {
    Fields f;
    const ts::World& world = f.world();
    const ta::BuildingTable& table = f.viewer->buildings;
    std::vector<tr::TileMark> marks;
    // Player 1's field is left out in a game, marked in the editor.
    tavro::app::fertility_marks(world, table, 0, 0, kCrop, marks, false);
    EXPECT_TRUE(same_marks(marks, expected_marks(world, table, 0, kCrop, false)));
    // Tile (12, 2) carries player 1's ripe field, the one tile on which the game and the editor
    // differ here.
    EXPECT_EQ(std::count_if(marks.begin(), marks.end(),
                            [](const tr::TileMark& m) { return m.x == 12 && m.y == 2; }),
              0);
    marks.clear();
    tavro::app::fertility_marks(world, table, 0, 0, kCrop, marks, true);
    EXPECT_TRUE(same_marks(marks, expected_marks(world, table, 0, kCrop, true)));
    EXPECT_EQ(std::count_if(marks.begin(), marks.end(),
                            [](const tr::TileMark& m) { return m.x == 12 && m.y == 2; }),
              1);
    // The unknown island is marked in the editor and once player 0 owns a tile there.
    marks.clear();
    tavro::app::fertility_marks(world, table, 0, 1, kCrop, marks, false);
    EXPECT_TRUE(marks.empty());
    tavro::app::fertility_marks(world, table, 0, 1, kCrop, marks, true);
    // Island 1 is bare grass, so all its 192 tiles are marked.
    EXPECT_EQ(marks.size(), 16u * 12u);
    marks.clear();
    // One owned tile opens the whole island, not just itself: the count is 192 again although the
    // island is still unexplored.
    f.world().islands[1].map.set_owner(3, 3, 0, 0);
    tavro::app::fertility_marks(world, table, 0, 1, kCrop, marks, false);
    EXPECT_EQ(marks.size(), 16u * 12u);
    // Goods outside the field crops and islands that do not exist mark nothing.
    for (const std::uint8_t crop : {44, 52}) {
        marks.clear();
        tavro::app::fertility_marks(world, table, 0, 0, crop, marks, true);
        EXPECT_TRUE(marks.empty()) << int{crop};
    }
    tavro::app::fertility_marks(world, table, 0, 7, kCrop, marks, true);
    EXPECT_TRUE(marks.empty());
}

TEST(FertilityView, CropsOfBuildingTypes) {
    const ta::BuildingTable table = fertility_table();
    struct Case {
        std::uint32_t id;
        std::uint8_t crop;
    };
    // The growing field takes the crop of the ripe stage after it, while the odd field has none
    // there and falls back to its own ware. A withered field names no crop as a type, though its
    // tile is marked when the crop comes from elsewhere.
    const Case cases[] = {
        {fx::kPlantation, kCrop}, {fx::kFieldGrowing, kCrop},
        {fx::kFieldRipe, kCrop},  {fx::kFieldWithered, 0},
        {kOddField, kOddCrop},    {fx::kHouse, 0},
        {fx::kMeadow, 0},         {fx::kGrass, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(int{tavro::app::fertility_crop(table, *table.by_id(c.id))}, int{c.crop});
    }
}

TEST(GroundView, TintsByShare) {
    struct Case {
        std::uint8_t share;
        ta::Rgba colour;
    };
    // The cases take both ends of each band: 0 to 47, 48 to 63, 64 to 95, 96 to 127 and 128 to
    // 255. Moving a limit by one breaks a case.
    const Case cases[] = {
        {0, {220, 40, 40, 110}},   {47, {220, 40, 40, 110}},   {48, {235, 130, 30, 110}},
        {63, {235, 130, 30, 110}}, {64, {235, 210, 40, 110}},  {95, {235, 210, 40, 110}},
        {96, {150, 210, 40, 110}}, {127, {150, 210, 40, 110}}, {128, {40, 200, 40, 110}},
        {255, {40, 200, 40, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.share});
        EXPECT_EQ(tavro::app::ground_tint(c.share), c.colour);
    }
}

TEST(GroundView, EditorNoticesAndMarks) {
    Fields f;
    ts::IslandMap& map = f.world().islands[0].map;
    const ta::BuildingTable& table = f.viewer->buildings;
    // Lays the four grounds in row 11 at columns 0 to 3, in the order of their shares 47, 48, 64
    // and 96. The stony strip stays in row 10 above them.
    for (const std::uint32_t id : {kPoorGround, kThinGround, kHalfGround, kGoodGround})
        ASSERT_TRUE(map.load(*table.by_id(id), static_cast<std::int32_t>(id - kPoorGround), 11, 0, 0, 255,
                             255, true, 0)
                        .ok());
    tavro_test::viewer::open_session(*f.viewer);
    testing::internal::CaptureStderr();
    // With an editor session open the switch needs no crop, since it can show the ground instead;
    // the game refuses at this point.
    f.viewer->toggle_fertility();
    EXPECT_TRUE(f.viewer->view_switches[5]);
    EXPECT_EQ(f.viewer->presenter.notice(), tavro::ui::tr("overlay.ground_on"));
    f.viewer->toggle_fertility();
    EXPECT_FALSE(f.viewer->view_switches[5]);
    EXPECT_EQ(f.viewer->presenter.notice(), tavro::ui::tr("overlay.ground_off"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("notice: editor ground view"), std::string::npos) << log;
    EXPECT_TRUE(f.marks().empty());

    // Every ground tile of every island, in its share's colour.
    f.viewer->view_switches[5] = true;
    const std::vector<tr::TileMark> marks = f.marks();
    std::vector<tr::TileMark> expected;
    // Both islands count, the unexplored one too: the editor's view does not ask what a player
    // knows.
    for (std::uint16_t island = 0; island < 2; ++island) {
        const ts::IslandMap& m = f.world().islands[island].map;
        for (std::uint32_t y = 0; y < m.height; ++y) {
            for (std::uint32_t x = 0; x < m.width; ++x) {
                const ta::BuildingType* type = ts::type_of_graphic(table, m.cell(x, y).graphic);
                if (type == nullptr || type->kind != fx::kKindGround) continue;
                expected.push_back({island, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                    tavro::app::ground_tint(type->edge_growth), 0, 0});
            }
        }
    }
    EXPECT_TRUE(same_marks(marks, expected));
    // Gives the default colour for a tile without a mark, so a missing mark fails the comparisons
    // below.
    const auto at = [&marks](std::uint16_t x, std::uint16_t y) {
        for (const tr::TileMark& m : marks) {
            if (m.island == 0 && m.x == x && m.y == y) return m.colour;
        }
        return ta::Rgba{};
    };
    EXPECT_EQ(at(0, 11), (ta::Rgba{220, 40, 40, 110}));
    EXPECT_EQ(at(1, 11), (ta::Rgba{235, 130, 30, 110}));
    EXPECT_EQ(at(2, 11), (ta::Rgba{235, 210, 40, 110}));
    EXPECT_EQ(at(3, 11), (ta::Rgba{150, 210, 40, 110}));
    // Column 4 was not replaced and is still the grass of the island, whose share falls in the
    // highest band.
    EXPECT_EQ(at(4, 11), (ta::Rgba{40, 200, 40, 110}));

    // The object tool holding a field shows its crop on the island under the
    // mouse; the menu is the process's own and is put back.
    struct MenuKept {
        tavro::ui::BuildMenuDefinition kept = tavro::ui::build_menu();
        // Runs however the test ends, so a failed ASSERT cannot leave the changed menu to later
        // tests in the process.
        ~MenuKept() { tavro::ui::set_build_menu(kept); }
    } kept;
    tavro::ui::BuildMenuDefinition menu;
    menu.categories.emplace_back();
    menu.categories.back().id = 31006;
    menu.categories.back().rows = {{tavro::ui::BuildButton{fx::kFieldGrowing, 0, -1, {}, {}}}};
    tavro::ui::set_build_menu(menu);
    // Made after the menu was set, whose single button is the growing field, so the new object
    // tool holds that field. Its crop then takes the place of the ground view, with player 1's
    // field marked as well.
    f.viewer->editor_session->objects = tavro::app::EditorObjects{};
    f.aim(0, 8, 8);
    EXPECT_TRUE(same_marks(f.marks(), expected_marks(f.world(), table, 0, kCrop, true)));
    // Another tool holds no building.
    f.viewer->editor_session->objects.tool = tavro::app::EditorObjects::Tool::ship;
    EXPECT_EQ(f.viewer->editor_object_crop(), 0);
}

}  // namespace
