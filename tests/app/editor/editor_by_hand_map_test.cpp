#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/input/map_input.h"
#include "editor/terrain_pieces.h"
#include "tests/app/editor/by_hand.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/app/editor_panel/form_probe.h"
#include "ui/form.h"

namespace {

namespace tu = tavro::ui;
using MapHandPage = tavro::app::EditorPanel::Page;
using tavro::app::EditorChrome;
using tavro::app::EditorTool;
using tavro::app::Hud;
using Point = std::pair<float, float>;

// The editor on the sample game, worked with mouse events as the window
// hands them to the map input: the interface takes those over it, the map
// the rest, and each click is followed by one frame of the editor.
struct MapByHand {
    tavro_test::editing::EditorScreen e;

    bool open() {
        if (!e.viewer || !e.enter(e.game_world()).ok()) return false;
        e.frame();
        return e.viewer->hud && e.viewer->hud->editor_panel && e.viewer->input;
    }
    Hud& hud() { return *e.viewer->hud; }
    tavro::app::MapInput& input() { return *e.viewer->input; }

    void send(Uint32 type, Uint8 button, Point at) {
        testing::internal::CaptureStderr();
        input().handle_event(tavro_test::by_hand::mouse_event(type, at, button, true));
        e.log += testing::internal::GetCapturedStderr();
    }
    void click(Point at) {
        ASSERT_GE(at.first, 0.0F);
        send(SDL_EVENT_MOUSE_MOTION, 0, at);
        send(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, at);
        send(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, at);
        e.frame();
    }
    // A press at `from`, the mouse moved to `to` with the button held, and
    // the release there.
    void drag(Point from, Point to) {
        send(SDL_EVENT_MOUSE_MOTION, 0, from);
        send(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, from);
        for (int step = 1; step <= 4; ++step) {
            const float f = static_cast<float>(step) / 4.0F;
            send(SDL_EVENT_MOUSE_MOTION, SDL_BUTTON_LEFT,
                 {from.first + (to.first - from.first) * f, from.second + (to.second - from.second) * f});
        }
        send(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, to);
        e.frame();
    }

    Point chrome(std::int32_t id) {
        EditorChrome& chrome = *hud().editor_chrome;
        chrome.layout(hud().editor_model, hud().chrome_model, std::nullopt);
        const tu::Form::Widget* w = tavro_test::editor_panel::widget(chrome.form, id);
        if (w == nullptr) return {-1.0F, -1.0F};
        const auto [x, y] = tavro_test::editor_panel::centre(chrome.form, w->rect);
        return {static_cast<float>(x), static_cast<float>(y)};
    }
    Point tool(EditorTool t) { return chrome(EditorChrome::kFirstTool + static_cast<std::int32_t>(t)); }
    Point panel(std::int32_t id) {
        hud().place_editor_panel();
        tavro::app::EditorPanel& panel = *hud().editor_panel;
        panel.layout(hud().editor_model);
        const tu::Form::Widget* w = tavro_test::editor_panel::widget(panel.form, id);
        if (w == nullptr || !w->enabled) return {-1.0F, -1.0F};
        const auto [x, y] = tavro_test::editor_panel::centre(panel.form, w->rect);
        return {static_cast<float>(x + hud().regions.side_panel.x),
                static_cast<float>(y + hud().regions.side_panel.y)};
    }
    // The map brought round the tile, and the screen point that shows it.
    Point map(std::uint32_t x, std::uint32_t y) {
        e.viewer->camera.center_on({x, y});
        const auto [sx, sy] = input().screen_of(x + 0.5, y + 0.5);
        return {static_cast<float>(sx), static_cast<float>(sy)};
    }
    // A point of the map beside `from` by whole tiles.
    Point map_beside(std::uint32_t x, std::uint32_t y, std::uint32_t dx) {
        const auto [sx, sy] = input().screen_of(x + dx + 0.5, y + 0.5);
        return {static_cast<float>(sx), static_cast<float>(sy)};
    }

    // A free island and a tile of its land with open land to the right.
    std::optional<std::pair<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>>> free_island_land() {
        const tavro::sim::World& world = e.world();
        for (std::uint64_t i = 0; i < world.islands.size(); ++i) {
            if (world.island_use(i) != 0) continue;
            const tavro::sim::WorldIsland& island = world.islands[i];
            const std::uint32_t cx = island.x + island.map.width / 2;
            const std::uint32_t cy = island.y + island.map.height / 2;
            bool land = true;
            for (std::uint32_t dx = 0; dx < 4 && land; ++dx) {
                land = cx + dx < world.width && cy < world.height && world.cell(cx + dx, cy).island == i &&
                       piece_id(cx + dx, cy).has_value();
            }
            if (land) return std::pair{i, std::pair{cx, cy}};
        }
        return std::nullopt;
    }
    // The middle of a square of open sea `side` tiles across, no ship on it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> open_sea(std::uint32_t side) {
        const tavro::sim::World& world = e.world();
        for (std::uint32_t y0 = 2; y0 + side + 2 <= world.height; y0 += 2) {
            for (std::uint32_t x0 = 2; x0 + side + 2 <= world.width; x0 += 2) {
                bool sea = true;
                for (std::uint32_t y = y0; y < y0 + side && sea; ++y) {
                    for (std::uint32_t x = x0; x < x0 + side && sea; ++x) {
                        sea = world.cell(x, y).island >= world.islands.size();
                    }
                }
                for (const tavro::sim::Ship& ship : world.ships) {
                    if (ship.x >= x0 && ship.x < x0 + side && ship.y >= y0 && ship.y < y0 + side) sea = false;
                }
                if (sea) return std::pair{x0 + side / 2, y0 + side / 2};
            }
        }
        return std::nullopt;
    }
    // The islands tool, the smallest size, Place, and a click on open sea:
    // the new island, selected.
    std::optional<std::uint64_t> place_island() {
        click(tool(EditorTool::island));
        if (e.panel().page != MapHandPage::islands) return std::nullopt;
        while (e.panel().island_draft.size_class != 0) click(panel(24));
        const std::size_t before = e.world().islands.size();
        click(panel(26));
        if (!hud().editor_model.placing) return std::nullopt;
        const auto at = open_sea(40);
        if (!at) return std::nullopt;
        click(map(at->first, at->second));
        if (e.world().islands.size() != before + 1) return std::nullopt;
        return before;
    }
    std::vector<tavro::sim::MapCell> ground(std::uint64_t island) {
        return e.world().islands.at(island).map.ground;
    }
    std::optional<std::uint32_t> piece_id(std::uint32_t x, std::uint32_t y) {
        const auto on = tavro::editor::terrain_at(e.world(), e.viewer->buildings, x, y);
        return on ? std::optional<std::uint32_t>(on->id) : std::nullopt;
    }
};

}  // namespace

// An island placed from the islands page into the sample game's sea is
// free: clicked on the map, turned from the selection, and the Edit menu's
// Undo brings it back as it was; Crops ticks a crop of it.
TEST(EditorByHandMap, IslandTurnedUndoneAndGivenACrop) {
    MapByHand h;
    ASSERT_TRUE(h.open()) << h.e.log;
    const std::optional<std::uint64_t> placed = h.place_island();
    ASSERT_TRUE(placed) << h.e.log;
    EXPECT_EQ(h.e.panel().page, MapHandPage::selection) << "what was put down is selected";
    h.click(h.tool(EditorTool::select));
    const auto found = h.free_island_land();
    ASSERT_TRUE(found) << "the sample game has a free island";
    const auto [index, tile] = *found;
    EXPECT_EQ(index, *placed);
    const std::vector<tavro::sim::MapCell> before = h.ground(index);
    const auto size = std::pair{h.e.world().islands[index].map.width, h.e.world().islands[index].map.height};

    const Point on_island = h.map(tile.first, tile.second);
    ASSERT_FALSE(h.hud().covers(static_cast<double>(on_island.first), static_cast<double>(on_island.second)));
    h.click(on_island);
    ASSERT_EQ(h.e.panel().page, MapHandPage::selection);
    ASSERT_TRUE(h.hud().editor_model.island.has_value()) << h.e.log;
    EXPECT_EQ(h.hud().editor_model.island->index, index);
    ASSERT_TRUE(h.hud().editor_model.island->free);

    h.click(h.panel(41));
    EXPECT_NE(h.ground(index), before) << "Turn changed the island " << h.e.log;
    EXPECT_EQ((std::pair{h.e.world().islands[index].map.height, h.e.world().islands[index].map.width}), size);
    EXPECT_TRUE(h.hud().editor_model.can_undo);

    h.click(h.chrome(2));  // the Edit menu
    ASSERT_TRUE(h.hud().editor_chrome->menu_open);
    h.click(h.chrome(EditorChrome::kFirstEntry));  // Undo
    EXPECT_EQ(h.ground(index), before) << "undo brought it back " << h.e.log;

    // Crops, then the first crop's box: the island's crop bits change by it.
    h.click(on_island);
    ASSERT_TRUE(h.hud().editor_model.island.has_value());
    h.click(h.panel(52));
    ASSERT_EQ(h.e.panel().page, MapHandPage::fertility);
    if (h.hud().editor_model.island->random_fertility) {
        h.click(h.panel(299));
        ASSERT_FALSE(h.hud().editor_model.island->random_fertility) << h.e.log;
    }
    const std::uint32_t crops = h.hud().editor_model.island->crops;
    h.click(h.panel(60));
    EXPECT_EQ(h.hud().editor_model.island->crops, crops ^ 0b10u) << "tobacco ticked or cleared " << h.e.log;
    EXPECT_EQ(h.e.panel().page, MapHandPage::fertility);
}

// The brush tool from the tool strip paints its piece along a drag; the
// terrain page's Kind and Piece change the piece the next drag lays.
TEST(EditorByHandMap, BrushKindAndPieceChangeWhatADragPaints) {
    MapByHand h;
    ASSERT_TRUE(h.open()) << h.e.log;
    ASSERT_TRUE(h.place_island()) << h.e.log;
    const auto found = h.free_island_land();
    ASSERT_TRUE(found);
    const auto [index, tile] = *found;
    const auto [x, y] = tile;

    h.click(h.tool(EditorTool::brush));
    ASSERT_EQ(h.e.panel().page, MapHandPage::terrain);
    ASSERT_EQ(h.hud().editor_model.terrain.tool, 0);
    ASSERT_NE(h.hud().editor_model.piece_count, 0u);
    const std::uint32_t first = h.hud().editor_model.piece_id;
    h.drag(h.map(x, y), h.map_beside(x, y, 1));
    EXPECT_EQ(h.piece_id(x, y), first) << h.e.log;

    h.click(h.panel(71));  // Kind: the next group
    EXPECT_EQ(h.hud().editor_model.terrain.group, 1);
    h.click(h.panel(72));  // Piece: the group's second
    ASSERT_GT(h.hud().editor_model.piece_count, 1u);
    EXPECT_EQ(h.hud().editor_model.terrain.piece, 1u);
    const std::uint32_t chosen = h.hud().editor_model.piece_id;
    EXPECT_NE(chosen, first);
    h.drag(h.map(x + 2, y), h.map_beside(x + 2, y, 1));
    EXPECT_EQ(h.piece_id(x + 2, y), chosen) << h.e.log;
    EXPECT_EQ(h.piece_id(x, y), first) << "the first drag's piece stays";
    EXPECT_LT(index, h.e.world().islands.size());
}

// The Map menu's map-size dialog: "+ 50" on the width and Apply make the
// sample game's map wider and keep its height; Cancel closes the dialog.
TEST(EditorByHandMap, MapSizeDialogWidensTheMap) {
    MapByHand h;
    ASSERT_TRUE(h.open()) << h.e.log;
    const std::uint32_t width = h.e.world().width;
    const std::uint32_t height = h.e.world().height;
    h.click(h.chrome(4));  // the Map menu
    ASSERT_TRUE(h.hud().editor_chrome->menu_open);
    h.click(h.chrome(EditorChrome::kFirstEntry + 1));  // Change map size
    ASSERT_EQ(h.e.panel().page, MapHandPage::world_size);
    h.hud().place_editor_panel();
    EXPECT_TRUE(h.e.panel().dialog());
    EXPECT_EQ(h.e.panel().size_draft, (std::array<std::uint32_t, 2>{width, height}));

    h.click(h.panel(47));
    EXPECT_EQ(h.e.panel().size_draft[0], width + 50);
    h.click(h.panel(51));
    EXPECT_EQ(h.e.world().width, width + 50) << h.e.log;
    EXPECT_EQ(h.e.world().height, height);
    EXPECT_EQ(h.hud().editor_model.width, width + 50);
    h.click(h.panel(10));
    EXPECT_EQ(h.e.panel().page, MapHandPage::document);
}
