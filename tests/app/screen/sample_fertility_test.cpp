// The fertility view on the sample game: what it marks as the player
// chooses and points, and the map drawn with it over the grain farm, which
// differs from the same frame without it exactly on the marked tiles, each
// pixel there the mark's colour laid over the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screen/fertility_view.h"
#include "app/screen/map_viewer.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "halvkit/platform/clock.h"
#include "render/camera.h"
#include "tests/app/sample_pixels.h"
#include "tests/app/viewer_fixture.h"
#include "tools/halvwrite/sample_game.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
using tavro::app::BuildTool;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro::app::Selection;
using tavro_test::sample_pixels::keep_on_failure;
using tavro_test::sample_pixels::pixel_at;
using tavro_test::sample_pixels::Rgba;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;

constexpr int kShotWidth = 1024;
constexpr int kShotHeight = 768;
constexpr std::uint16_t kTownIsland = 0;                            // the town's island among the world's
constexpr std::pair<std::uint16_t, std::uint16_t> kFarmTile{7, 8};  // its grain farm's first tile

struct FrozenFrameClock {
    FrozenFrameClock() { halvkit::platform::use_fixed_clock(16); }
    ~FrozenFrameClock() { halvkit::platform::use_fixed_clock(0); }
};

// The building on `island` whose tile `at` is, as the player selects it.
Selection building_at(std::uint16_t island, std::pair<std::uint16_t, std::uint16_t> at) {
    Selection selection;
    selection.kind = Selection::Kind::building;
    selection.island = island;
    selection.x = at.first;
    selection.y = at.second;
    return selection;
}

// The sample game's screen in a window of its own, without the side panel.
std::unique_ptr<MapViewer> fertility_sample_viewer() {
    tavro::app::ViewerOptions options = tavro_test::viewer::sample_options();
    options.window_width = kShotWidth;
    options.window_height = kShotHeight;
    options.panel = false;
    testing::internal::CaptureStderr();
    auto made = MapViewer::create(Sample::get().directory, options);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(made.ok()) << log;
    return made.ok() ? std::move(made).value() : nullptr;
}

// One frame as the window shows it, through the screenshot.
tr::RgbaImage shot_of(MapViewer& viewer, const fs::path& file) {
    viewer.pending_screenshot = std::make_pair(file, false);
    viewer.render();
    EXPECT_FALSE(viewer.screenshot_error);
    auto bytes = hc::read_file(file);
    EXPECT_TRUE(bytes.ok());
    if (!bytes.ok()) return {};
    auto png = hc::decode_png(bytes.value());
    EXPECT_TRUE(png.ok());
    if (!png.ok()) return {};
    return tr::RgbaImage{static_cast<std::int32_t>(png.value().width),
                         static_cast<std::int32_t>(png.value().height), std::move(png.value().pixels)};
}

// A mark's colour over a pixel, as tile marks are mark_blend.
Rgba mark_blend(const Rgba& under, ta::Rgba mark) {
    const auto mix = [a = std::uint32_t{mark.a}](std::uint32_t d, std::uint32_t c) {
        return static_cast<std::uint8_t>((d * (255 - a) + c * a) / 255);
    };
    return {mix(under[0], mark.r), mix(under[1], mark.g), mix(under[2], mark.b), under[3]};
}

// The window pixels of a marked tile: the diamond of the tile's ground, as
// wide as a tile and half as high, round the tile's centre raised by the
// ground's lift; each row two pixels wider on either side than the one
// above it down to the middle, then narrower again.
std::vector<std::pair<std::int64_t, std::int64_t>> marked_tile_pixels(const MapViewer& viewer,
                                                                      const tr::TileMark& mark) {
    const ts::World& world = viewer.state->world;
    const ts::WorldIsland& island = world.islands.at(mark.island);
    const std::uint32_t tx = island.x + mark.x;
    const std::uint32_t ty = island.y + mark.y;
    const tr::WorldView& view = viewer.camera.view;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    tr::world_tile_center(view, tx, ty, cx, cy);
    const std::int32_t lift =
        tr::tile_elevation(world, &viewer.buildings, viewer.local_player, tx, ty, view.zoom);
    const std::int64_t rows = std::int64_t{32} >> tr::zoom_shift(view.zoom);
    const std::int64_t top = cy + rows / 2 - 1 - lift - rows;
    double ox = 0.0;
    double oy = 0.0;
    viewer.camera.screen_origin(ox, oy);
    std::vector<std::pair<std::int64_t, std::int64_t>> pixels;
    for (std::int64_t i = 0; i < rows; ++i) {
        const std::int64_t k = i < rows / 2 ? i : rows - 1 - i;
        for (std::int64_t x = cx - 2 * k - 1; x <= cx + 2 * k; ++x) {
            pixels.emplace_back(x - static_cast<std::int64_t>(ox), top + i - static_cast<std::int64_t>(oy));
        }
    }
    return pixels;
}

TEST(FertilityPixels, TheViewOverTheFarmChangesExactlyTheMarkedTiles) {
    DataFolder data;
    FrozenFrameClock clock;
    std::unique_ptr<MapViewer> viewer = fertility_sample_viewer();
    ASSERT_TRUE(viewer);
    ASSERT_EQ(viewer->camera.scale, 1.0) << "one window pixel per world pixel";
    const ts::World& world = viewer->state->world;
    const ts::WorldIsland& town = world.islands.at(kTownIsland);
    viewer->camera.center_on({town.x + town.map.width / 2, town.y + town.map.height / 2});
    if (viewer->input) tavro_test::viewer::aim_off_map(*viewer->input);
    // The farm selected, the view still off.
    viewer->hud = std::make_unique<Hud>();
    viewer->hud->set_selection(building_at(kTownIsland, kFarmTile));

    const tr::RgbaImage plain = shot_of(*viewer, data.temp.path / "plain.png");
    ASSERT_EQ(plain.width, kShotWidth);
    ASSERT_EQ(plain.height, kShotHeight);
    EXPECT_TRUE(viewer->tile_marks.empty());
    viewer->toggle_fertility();
    ASSERT_TRUE(viewer->view_switches[5]);
    const tr::RgbaImage marked = shot_of(*viewer, data.temp.path / "marked.png");
    ASSERT_EQ(marked.width, plain.width);
    ASSERT_EQ(marked.height, plain.height);

    // The frame's marks are the grain's on the farm's island, green on the
    // grass and red on the stony ground.
    std::vector<tr::TileMark> grain;
    tavro::app::fertility_marks(world, viewer->buildings, viewer->local_player, kTownIsland,
                                halvwrite::kSampleGrain, grain, false);
    const std::vector<tr::TileMark>& marks = viewer->tile_marks;
    ASSERT_EQ(marks.size(), grain.size());
    std::size_t green = 0;
    std::size_t red = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_TRUE(marks[i].island == grain[i].island && marks[i].x == grain[i].x &&
                    marks[i].y == grain[i].y && marks[i].colour == grain[i].colour && marks[i].patterned == 0)
            << i;
        green += marks[i].colour == tavro::app::kGrowsMark;
        red += marks[i].colour == tavro::app::kBarrenMark;
    }
    EXPECT_GT(green, 0u);
    EXPECT_GT(red, 0u);

    // The plain frame with every marked tile's pixels mark_blend; no pixel
    // belongs to two tiles.
    tr::RgbaImage expected = plain;
    std::vector<std::uint8_t> covered(plain.pixels.size() / 4, 0);
    std::size_t on_screen = 0;
    for (const tr::TileMark& mark : marks) {
        for (const auto& [x, y] : marked_tile_pixels(*viewer, mark)) {
            if (x < 0 || y < 0 || x >= expected.width || y >= expected.height) continue;
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(expected.width) +
                                   static_cast<std::size_t>(x);
            ASSERT_EQ(covered[at]++, 0) << "pixel " << x << ", " << y << " lies on two marked tiles";
            const Rgba colour = mark_blend(pixel_at(expected, x, y), mark.colour);
            std::copy(colour.begin(), colour.end(),
                      expected.pixels.begin() + static_cast<std::ptrdiff_t>(4 * at));
            ++on_screen;
        }
    }
    EXPECT_GT(on_screen, 20000u) << "most of the island is in the window";

    std::size_t wrong = 0;
    for (std::int64_t y = 0; y < marked.height; ++y) {
        for (std::int64_t x = 0; x < marked.width; ++x) {
            const Rgba got = pixel_at(marked, x, y);
            const Rgba want = pixel_at(expected, x, y);
            if (got == want) continue;
            if (++wrong <= 8) {
                ADD_FAILURE() << "pixel " << x << ", " << y
                              << (covered[y * marked.width + x] ? " (marked)" : "") << ": " << int{got[0]}
                              << " " << int{got[1]} << " " << int{got[2]} << ", expected " << int{want[0]}
                              << " " << int{want[1]} << " " << int{want[2]};
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
    keep_on_failure(plain, "fertility_plain");
    keep_on_failure(marked, "fertility_marked");
    keep_on_failure(expected, "fertility_expected");
}

// The building types of the sample by their ids as island tiles store them.
const ta::BuildingType& sample_type(const MapViewer& viewer, std::uint32_t tile_id) {
    const ta::BuildingType* type = viewer.buildings.by_id(20000 + tile_id);
    EXPECT_NE(type, nullptr) << tile_id;
    static const ta::BuildingType none;
    return type != nullptr ? *type : none;
}

bool same_tile_marks(const std::vector<tr::TileMark>& a, const std::vector<tr::TileMark>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].island != b[i].island || a[i].x != b[i].x || a[i].y != b[i].y ||
            !(a[i].colour == b[i].colour))
            return false;
    }
    return true;
}

// The sample game's screen with a bare interface to hold the selection and
// the map input pointing through it.
struct SampleView {
    DataFolder data;
    std::unique_ptr<MapViewer> viewer = fertility_sample_viewer();

    SampleView() {
        if (!viewer) return;
        viewer->hud = std::make_unique<Hud>();
        viewer->input->parts.hud = viewer->hud.get();
    }
    ts::World& world() { return viewer->state->world; }
    std::vector<tr::TileMark> marks_of(std::uint16_t island, std::uint8_t crop, bool editor) {
        std::vector<tr::TileMark> marks;
        tavro::app::fertility_marks(world(), viewer->buildings, viewer->local_player, island, crop, marks,
                                    editor);
        return marks;
    }
    // The marks of a frame, as the render step adds them.
    std::vector<tr::TileMark> frame_marks() {
        viewer->tile_marks.clear();
        viewer->add_fertility_marks();
        return viewer->tile_marks;
    }
    void aim(std::uint16_t island, std::int32_t x, std::int32_t y) {
        ASSERT_TRUE(tavro_test::viewer::aim_at_spot(*viewer->input, BuildTool::Spot{island, x, y}));
    }
    // Over the sea north of the town.
    void aim_at_sea() {
        const ts::WorldIsland& town = world().islands.at(kTownIsland);
        ASSERT_TRUE(tavro_test::viewer::aim_at_tile(*viewer->input, tr::TilePos{town.x + 4, town.y - 3}));
        ASSERT_FALSE(viewer->input->spot_at_mouse());
    }
    void select(std::uint16_t island, std::pair<std::uint8_t, std::uint8_t> at) {
        viewer->hud->set_selection(building_at(island, at));
    }
};

std::size_t count_coloured(const std::vector<tr::TileMark>& marks, ta::Rgba colour) {
    return static_cast<std::size_t>(std::count_if(
        marks.begin(), marks.end(), [colour](const tr::TileMark& m) { return m.colour == colour; }));
}

std::optional<ta::Rgba> colour_at(const std::vector<tr::TileMark>& marks,
                                  std::pair<std::uint8_t, std::uint8_t> at) {
    for (const tr::TileMark& m : marks) {
        if (m.x == at.first && m.y == at.second) return m.colour;
    }
    return std::nullopt;
}

TEST(SampleFertility, TheCropsOfTheSamplesBuildings) {
    SampleView s;
    ASSERT_TRUE(s.viewer);
    struct Case {
        std::uint16_t tile_id;
        std::uint8_t crop;
    };
    const Case cases[] = {
        {halvwrite::kSampleFarm, halvwrite::kSampleGrain},
        {halvwrite::kSampleField, halvwrite::kSampleGrain},
        {halvwrite::kSampleFieldRipe, halvwrite::kSampleGrain},
        {halvwrite::kSampleFieldWithered, halvwrite::kSampleGrain},  // its own crop byte
        {halvwrite::kSampleTobaccoField, halvwrite::kSampleTobacco},
        {2003, halvwrite::kSampleTobacco},  // the build menu's tobacco farm
        {halvwrite::kSampleHouse, 0},
        {halvwrite::kSampleGround, 0},
        {halvwrite::kSampleStonyGround, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile_id);
        EXPECT_EQ(int{tavro::app::fertility_crop(s.viewer->buildings, sample_type(*s.viewer, c.tile_id))},
                  int{c.crop});
    }
}

// Grain grows on the town's grass and not on its stony ground; tobacco on
// part of the grass.
TEST(SampleFertility, TheTownsGroundAndCrops) {
    SampleView s;
    ASSERT_TRUE(s.viewer);
    const std::vector<tr::TileMark> grain = s.marks_of(kTownIsland, halvwrite::kSampleGrain, false);
    for (const auto& at : halvwrite::kSampleStonyFields) {
        EXPECT_EQ(colour_at(grain, at), tavro::app::kBarrenMark) << int{at.first} << ", " << int{at.second};
    }
    for (const std::pair<std::uint8_t, std::uint8_t>& at :
         {std::pair<std::uint8_t, std::uint8_t>{2, 8}, {4, 10}}) {
        EXPECT_EQ(colour_at(grain, at), tavro::app::kGrowsMark) << int{at.first} << ", " << int{at.second};
    }
    EXPECT_EQ(colour_at(grain, kFarmTile), std::nullopt) << "the farm itself is no ground for a crop";
    const std::vector<tr::TileMark> tobacco = s.marks_of(kTownIsland, halvwrite::kSampleTobacco, false);
    EXPECT_EQ(tobacco.size(), grain.size());
    EXPECT_GT(count_coloured(tobacco, tavro::app::kGrowsMark), 0u);
    EXPECT_GT(count_coloured(tobacco, tavro::app::kBarrenMark),
              count_coloured(grain, tavro::app::kBarrenMark));

    // The editor's ground view: grass green, stony ground red.
    std::vector<tr::TileMark> ground;
    tavro::app::ground_marks(s.world(), s.viewer->buildings, kTownIsland, ground);
    EXPECT_EQ(colour_at(ground, halvwrite::kSampleStonyFrom), tavro::app::kBarrenMark);
    EXPECT_EQ(colour_at(ground, {1, 7}), tavro::app::kGrowsMark);
    EXPECT_EQ(colour_at(ground, halvwrite::kSampleStonyFields[0]), std::nullopt) << "a field is no ground";
}

TEST(SampleFertility, WhatTheViewMarksAsThePlayerChoosesAndPoints) {
    SampleView s;
    ASSERT_TRUE(s.viewer);
    MapViewer& viewer = *s.viewer;
    // Nothing chosen: the view stays off and says what to choose.
    viewer.toggle_fertility();
    EXPECT_FALSE(viewer.view_switches[5]);
    EXPECT_EQ(viewer.presenter.notice(), tavro::ui::tr("overlay.fertility_none"));

    // The grain farm in the build tool: the island under the mouse.
    viewer.build_tool.set_mode(BuildTool::Mode::build);
    ASSERT_TRUE(viewer.build_tool.select(20000 + halvwrite::kSampleFarm));
    viewer.toggle_fertility();
    ASSERT_TRUE(viewer.view_switches[5]);
    EXPECT_EQ(viewer.fertility_view_crop(),
              (tavro::app::FertilityViewCrop{halvwrite::kSampleGrain, false, 0}));
    s.aim(kTownIsland, 5, 5);
    const std::vector<tr::TileMark> grain = s.marks_of(kTownIsland, halvwrite::kSampleGrain, false);
    ASSERT_FALSE(grain.empty());
    EXPECT_TRUE(same_tile_marks(s.frame_marks(), grain));
    s.aim_at_sea();
    EXPECT_TRUE(s.frame_marks().empty());
    // Westhafen's island, which Ilse has not explored and owns nothing of.
    const std::uint16_t westhafen = 1;
    const std::vector<bool>& explored = s.world().islands.at(westhafen).explored;
    ASSERT_TRUE(explored.empty() || !explored[0]);
    s.aim(westhafen, 5, 4);
    EXPECT_TRUE(s.frame_marks().empty());

    // The tobacco field selected: its island's marks with the mouse over the sea.
    viewer.build_tool.set_mode(BuildTool::Mode::none);
    s.select(kTownIsland, halvwrite::kSampleTobaccoAt);
    EXPECT_EQ(viewer.fertility_view_crop(),
              (tavro::app::FertilityViewCrop{halvwrite::kSampleTobacco, true, kTownIsland}));
    s.aim_at_sea();
    const std::vector<tr::TileMark> tobacco = s.marks_of(kTownIsland, halvwrite::kSampleTobacco, false);
    EXPECT_TRUE(same_tile_marks(s.frame_marks(), tobacco));
    EXPECT_FALSE(same_tile_marks(tobacco, grain));
}

// Other players' tiles stay unmarked in a game once the island is known;
// the editor marks them all; goods that are no field crops mark nothing.
TEST(SampleFertility, OwnersIslandsAndGoods) {
    SampleView s;
    ASSERT_TRUE(s.viewer);
    const std::uint16_t westhafen = 1;
    const ts::IslandMap& map = s.world().islands.at(westhafen).map;
    const auto foreign = [&map](const std::vector<tr::TileMark>& marks) {
        return std::count_if(marks.begin(), marks.end(), [&map](const tr::TileMark& m) {
            const std::uint8_t owner = map.cell(m.x, m.y).owner;
            return owner != 0 && owner != 255;
        });
    };
    EXPECT_TRUE(s.marks_of(westhafen, halvwrite::kSampleGrain, false).empty()) << "unknown, nothing owned";
    const std::vector<tr::TileMark> editor = s.marks_of(westhafen, halvwrite::kSampleGrain, true);
    EXPECT_GT(foreign(editor), 0);
    s.world().islands[westhafen].set_explored(0);
    const std::vector<tr::TileMark> game = s.marks_of(westhafen, halvwrite::kSampleGrain, false);
    EXPECT_FALSE(game.empty()) << "the free land by the bay";
    EXPECT_EQ(foreign(game), 0);
    EXPECT_LT(game.size(), editor.size());

    for (const std::uint8_t good : {44, 52}) {
        SCOPED_TRACE(int{good});
        EXPECT_TRUE(s.marks_of(kTownIsland, good, true).empty());
        EXPECT_TRUE(s.marks_of(kTownIsland, good, false).empty());
    }
}

// The crater on the pirates' island smokes two tiles south-east of its tile.
TEST(SampleFertility, TheCraterOfThePiratesIslandSmokes) {
    SampleView s;
    ASSERT_TRUE(s.viewer);
    const ts::World& world = s.world();
    const auto hideout = std::find_if(world.islands.begin(), world.islands.end(),
                                      [](const ts::WorldIsland& island) { return island.number == 3; });
    ASSERT_NE(hideout, world.islands.end());
    ASSERT_EQ(hideout->craters.size(), 1u);
    s.viewer->collect_effects();
    const auto smoke = std::find_if(s.viewer->effect_figures.begin(), s.viewer->effect_figures.end(),
                                    [](const tr::EffectFigure& f) { return f.figure == 68; });
    ASSERT_NE(smoke, s.viewer->effect_figures.end());
    EXPECT_EQ(smoke->island, static_cast<std::uint16_t>(hideout - world.islands.begin()));
    EXPECT_EQ(smoke->x, hideout->x + halvwrite::kSampleCraterAt.first + 2.0);
    EXPECT_EQ(smoke->y, hideout->y + halvwrite::kSampleCraterAt.second + 2.0);
    EXPECT_EQ(smoke->height, 3.2);
    EXPECT_EQ(smoke->sheet, 6);
}

// At the view a game opens with, coats of arms stand over the town's three
// soldiers; the swordsman alone on the free island lies far left of the map
// and gets none.
TEST(SampleUnitArms, TheSwordsmanFarLeftOfTheViewGetsNone) {
    SampleView s;
    ASSERT_TRUE(s.viewer);
    MapViewer& viewer = *s.viewer;
    viewer.hud->layout(kShotWidth, kShotHeight, 1.0);
    viewer.update(16);
    viewer.view_switches[4] = true;
    const ts::Soldier* outpost = nullptr;
    std::size_t own = 0;
    for (const ts::Soldier& soldier : s.world().soldiers) {
        if (soldier.owner != viewer.local_player) continue;
        ++own;
        const ts::World::Cell& cell = s.world().cell(static_cast<std::uint32_t>(soldier.x / 4096),
                                                     static_cast<std::uint32_t>(soldier.y / 4096));
        if (cell.island < s.world().islands.size() &&
            s.world().islands[cell.island].number == halvwrite::kSampleFreeIsland)
            outpost = &soldier;
    }
    ASSERT_EQ(own, 4u);
    ASSERT_NE(outpost, nullptr);
    const std::optional<tr::FigureInstance> figure = viewer.soldier_figures.find(outpost->id);
    ASSERT_TRUE(figure);
    const double foot = viewer.overlay_point(figure->x, figure->y, figure->height + 1.4).first;
    EXPECT_LT(foot, viewer.hud->regions.map_view.x - 64.0);
    std::vector<Hud::UnitArms> entries;
    viewer.unit_arms(entries);
    EXPECT_EQ(entries.size(), 3u);
}

}  // namespace
