/*
 * Renders frames of the sample game with a build tool set up by hand and checks what the previews
 * leave behind: marks, hatched and ghost tiles, texts and costs. A fake planner answers each order
 * with refusals chosen by the test, so no case depends on the sample's terrain or stock. Previews
 * are written into the world for the length of a frame, and hashes taken around the rendering
 * check that the map cells come back unchanged. Time stands still unless a test moves it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/map_viewer.h"
#include "halvkit/core/checksums.h"
#include "halvkit/platform/clock.h"
#include "sim/build_check.h"
#include "sim/builder.h"
#include "sim/growth.h"
#include "tests/app/viewer_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace hc = halvkit::core;
namespace hp = halvkit::platform;
namespace ts = tavro::sim;
namespace ta = tavro::assets;
using namespace tavro::app;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_options;
using Refusal = ts::BuildRefusal;

// Marks are compared with these colours exactly, alpha included. `kRefused` is also the colour of
// dragged crop spots, of tiles to be demolished and of a blueprint that a preview covers.
constexpr ta::Rgba kRefused{202, 172, 52, 255};
constexpr ta::Rgba kCopy{96, 160, 232, 110};
constexpr ta::Rgba kGhost{90, 150, 255, 100};

// Each cell adds seven bytes, the graphic as low byte then high byte. Copying field by field keeps
// padding out of the hash. A change to a cell field not listed here goes unnoticed.
std::uint64_t island_cells_hash(const ts::World& world) {
    std::vector<std::uint8_t> bytes;
    for (const ts::WorldIsland& island : world.islands) {
        for (const ts::MapCell& cell : island.map.cells) {
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(cell.graphic),
                                       static_cast<std::uint8_t>(cell.graphic >> 8), cell.rotation,
                                       cell.stage, cell.owner, cell.city, cell.variant});
        }
    }
    return hc::xxh64(bytes, 0);
}

struct FixedClock {
    // The fixed clock is shared by the whole process, so the destructor switches it off again for
    // later tests.
    FixedClock() { hp::use_fixed_clock(16); }
    ~FixedClock() { hp::use_fixed_clock(0); }
    // Starts the clock again and steps it in units of 16 ms, so `ms` counts from zero and not from
    // the last call. A time that is no multiple of 16 is rounded up: 300 would take 19 steps and
    // end at 304.
    void to(std::uint64_t ms) {
        hp::use_fixed_clock(16);
        for (std::uint64_t t = 0; t < ms; t += 16) hp::advance_fixed_clock();
    }
};

// The sample game with a build tool whose checks answer with the refusals a
// test lists, one per item of the order, in order.
struct Preview {
    // The folder and the clock are declared before the viewer, so they outlive it when the members
    // are destroyed in reverse order.
    DataFolder data;
    FixedClock clock;
    std::unique_ptr<MapViewer> viewer;
    // Both point into the viewer's own building list and are valid as long as that list is neither
    // resized nor replaced. They stay null when no type fits, so tests assert the ones they use.
    const ta::BuildingType* house = nullptr;
    const ta::BuildingType* road = nullptr;
    // Items beyond the end of the list count as `ok`; an empty list therefore allows the whole
    // order.
    std::vector<Refusal> refusals;
    // Empty until the planner has been called, then the blueprint flag of the latest call.
    std::optional<bool> planned_as_blueprint;

    Preview() {
        ViewerOptions options = sample_options();
        options.window_width = 320;
        options.window_height = 240;
        // The log is held back and printed only if the viewer cannot be made.
        testing::internal::CaptureStderr();
        auto made = MapViewer::create(Sample::get().directory, options);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(made.ok()) << log;
        // A constructor cannot use the fatal assertions, so it returns with `viewer` null and each
        // test checks that first.
        if (!made.ok()) return;
        viewer = std::move(made).value();
        for (const ta::BuildingType& type : viewer->buildings.types) {
            if (type.id == 0) continue;
            // The tests count on a footprint of exactly 2 by 2 tiles. Types with joining pieces or
            // a ripe record are passed over, which leaves a plain building.
            if (house == nullptr && type.size_x == 2 && type.size_y == 2 && type.cross_base <= 0 &&
                ts::ripe_record(viewer->buildings, type) == nullptr) {
                house = &type;
            }
            if (road == nullptr && type.kind == ts::building_kind::kRoad && type.size_x == 1) road = &type;
        }
        // Stands in for the real check. It captures `this`, so a Preview must stay where it was
        // made. The plan is cleared first, because items are appended and a reused plan would grow
        // with each frame.
        viewer->seams.plan_build = [this](const ts::BuildOrder& order, bool blueprint, ts::BuildPlan& plan) {
            planned_as_blueprint = blueprint;
            plan = {};
            for (std::size_t i = 0; i < order.items.size(); ++i) {
                const ts::BuildItem& item = order.items[i];
                ts::PlannedBuild placed;
                placed.refusal = i < refusals.size() ? refusals[i] : Refusal::ok;
                placed.type = viewer->buildings.by_id(item.building);
                placed.position = {item.x, item.y};
                placed.rotation = item.rotation;
                plan.items.push_back(placed);
            }
            // A fixed bill whatever the order holds, so a text showing 1234 is known to come from
            // the plan.
            plan.bill.money = 1234;
        };
        // Tool previews need a spot under the mouse, as the last test shows by removing it. The
        // positions of the order come from `place`, not from this spot.
        viewer->input->spot = BuildSpot{0, 4, 4};
    }
    ts::World& world() { return viewer->state->world; }
    ts::IslandMap& map() { return world().islands[0].map; }

    // The tool places `type` at each position.
    void place(BuildTool::Mode mode, const ta::BuildingType& type,
               std::vector<std::pair<std::int32_t, std::int32_t>> at) {
        // Sets the mode, type and order but leaves `multi`, `hatched` and `blueprint_placement`
        // alone. Those keep their value from one call to the next.
        BuildTool& tool = viewer->build_tool;
        tool.mode = mode;
        tool.chosen = type.id;
        tool.layout_held = mode == BuildTool::Mode::copy;
        ts::BuildOrder order;
        order.player = viewer->local_player;
        order.island = 0;
        for (const auto& [x, y] : at) order.items.push_back(ts::BuildItem{type.id, x, y, 0, 0});
        tool.order = order;
    }

    // Renders a frame and checks that the world holds no trace of it.
    void render() {
        // Taken anew for every frame, so changes a test makes to the map between frames do not
        // count as traces.
        const std::uint64_t before = island_cells_hash(world());
        viewer->render();
        EXPECT_EQ(island_cells_hash(world()), before) << "the preview stayed in the world";
    }

    // All fields have to match, so a mark with the right colour but another pattern or row flag
    // does not count. Positions are relative to island 0.
    bool marked(std::uint32_t x, std::uint32_t y, ta::Rgba colour, std::uint8_t patterned,
                std::uint8_t in_row) const {
        return std::any_of(viewer->tile_marks.begin(), viewer->tile_marks.end(), [&](const auto& m) {
            return m.island == 0 && m.x == x && m.y == y && m.colour == colour && m.patterned == patterned &&
                   m.in_row == in_row;
        });
    }
    // Tinted tiles are kept in world positions, unlike the marks, so the island's origin is added
    // before comparing.
    bool in(const tavro::render::TintedTiles& set, std::uint32_t x, std::uint32_t y) {
        const ts::WorldIsland& island = world().islands[0];
        return std::any_of(set.tiles.begin(), set.tiles.end(),
                           [&](const auto& t) { return t.x == island.x + x && t.y == island.y + y; });
    }
};

// Without arguments the plain lookup is used, so callers need not care which form a text takes.
std::string text(std::string_view key, std::initializer_list<std::string_view> args = {}) {
    return args.size() == 0 ? tavro::ui::tr(key) : tavro::ui::tr(key, args);
}

// A drag mixing placements refused for the ground with placements short of
// wood names the first shortage, hides the ground's refusals and raises the
// wood flag.
TEST(BuildPreview, AMultiDragNamesTheFirstShortageOnly) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    p.viewer->build_tool.multi = true;
    // The ground refusal comes first, yet the second item supplies the text. The third is not
    // named but still raises the wood flag.
    p.refusals = {Refusal::terrain, Refusal::no_bricks, Refusal::no_wood};
    p.place(BuildTool::Mode::build, *p.house, {{2, 2}, {6, 2}, {10, 2}});
    p.render();
    EXPECT_EQ(p.viewer->preview_text, refusal_text(Refusal::no_bricks));
    EXPECT_TRUE(p.viewer->wood_shortage);
    // Covers the whole footprint of the first house. The other two stand 4 and 8 tiles further
    // right, hence the offsets. The clock is at zero, when placements short of goods are visible.
    for (std::uint32_t y = 2; y < 4; ++y) {
        for (std::uint32_t x = 2; x < 4; ++x) {
            EXPECT_FALSE(p.marked(x, y, kRefused, 1, 0)) << x << "," << y;
            EXPECT_FALSE(p.in(p.viewer->hatch_tiles, x, y));
            EXPECT_TRUE(p.in(p.viewer->hatch_tiles, x + 4, y)) << "short of goods, even period";
            EXPECT_TRUE(p.in(p.viewer->hatch_tiles, x + 8, y));
        }
    }
    EXPECT_EQ(p.viewer->preview_cost.money, 1234);

    // Without a multi-drag the ground's refusal is named and marked.
    p.viewer->build_tool.multi = false;
    // The same order and refusals again; only the drag flag has changed, and now the first refusal
    // of any kind is named.
    p.render();
    EXPECT_EQ(p.viewer->preview_text, refusal_text(Refusal::terrain));
    EXPECT_TRUE(p.marked(2, 2, kRefused, 1, 0));
    EXPECT_TRUE(p.marked(3, 3, kRefused, 1, 0));
}

// A placement short of goods shows in the even 300 ms periods only.
TEST(BuildPreview, AShortagePlacementBlinks) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    p.refusals = {Refusal::no_gold};
    p.place(BuildTool::Mode::build, *p.house, {{2, 2}});
    // The period is the time divided by 300, rounded down: 288 gives 0 and is shown, 304 and 592
    // give 1 and are hidden, 608 and 896 give 2, 912 gives 3. All times are multiples of the
    // clock's 16 ms step, the closest it can get to each change.
    const struct {
        std::uint64_t ms;
        bool shown;
    } cases[] = {{0, true}, {288, true}, {304, false}, {592, false}, {608, true}, {896, true}, {912, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        p.clock.to(c.ms);
        const std::uint16_t graphic = p.map().cell(2, 2).graphic;
        bool written = false;
        // Runs while the preview is in the world, the one moment when a written cell can be seen;
        // after the frame it has been restored.
        p.viewer->seams.during_preview = [&] { written = p.map().cell(2, 2).graphic != graphic; };
        p.render();
        EXPECT_EQ(written, c.shown);
        EXPECT_EQ(p.in(p.viewer->hatch_tiles, 3, 3), c.shown);
        EXPECT_FALSE(p.marked(2, 2, kRefused, 1, 0)) << "a shortage is not a refused tile";
        // The text stays in hidden periods too; only the tiles blink.
        EXPECT_EQ(p.viewer->preview_text, refusal_text(Refusal::no_gold));
    }
}

// A refusal for territory or fertility names the original reading's text
// while its switch is off.
TEST(BuildPreview, TerritoryAndFertilityTexts) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    // With its switch off, a territory refusal takes the original text only if a tile of the
    // footprint belongs to the player. The fertility text depends on the switch alone, so its
    // cases own no tile.
    const struct {
        Refusal refusal;
        bool switch_on;
        bool own_tile;
        const char* key;
    } cases[] = {
        {Refusal::outside_city, false, true, "build.refusal.territory.original"},
        {Refusal::outside_city, false, false, "build.refusal.territory"},
        {Refusal::outside_city, true, true, "build.refusal.territory"},
        {Refusal::outside_city, true, false, "build.refusal.territory"},
        {Refusal::does_not_grow, false, false, "build.refusal.infertile.original"},
        {Refusal::does_not_grow, true, false, "build.refusal.infertile"},
    };
    p.place(BuildTool::Mode::build, *p.house, {{2, 2}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        p.refusals = {c.refusal};
        // The switches and tile owners outlive a case, so each round sets them all again, with 255
        // for nobody.
        p.world().rule_copy.bugs.building_radius = c.switch_on;
        p.world().rule_copy.bugs.infertile_fields = c.switch_on;
        for (std::uint32_t y = 2; y < 4; ++y) {
            for (std::uint32_t x = 2; x < 4; ++x) p.map().set_owner(x, y, 255, 255);
        }
        // One tile of the footprint is the player's own.
        if (c.own_tile) p.map().set_owner(3, 3, p.viewer->local_player, 0);
        p.render();
        EXPECT_EQ(p.viewer->preview_text, text(c.key));
        EXPECT_TRUE(p.marked(2, 2, kRefused, 1, 0));
    }
}

// The text under a build, a copy and a blueprint preview.
TEST(BuildPreview, CostTexts) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    // The price of one house from the real cost table, needed for the blueprint text, which does
    // not use the plan's bill.
    const std::int64_t gold = ts::build_costs(p.viewer->buildings, *p.house).money;

    p.refusals = {};
    p.place(BuildTool::Mode::build, *p.house, {{2, 2}});
    p.render();
    EXPECT_EQ(p.viewer->preview_text, text("build.cost", {"1234"}));
    EXPECT_EQ(p.planned_as_blueprint, false);

    // Two of four placements are free, which gives the 2 and the 4. The two short of goods count
    // as planned, and the first of them, wood, is the one named.
    p.refusals = {Refusal::ok, Refusal::no_wood, Refusal::ok, Refusal::no_tools};
    p.place(BuildTool::Mode::copy, *p.house, {{0, 6}, {2, 6}, {4, 6}, {6, 6}});
    p.render();
    EXPECT_EQ(p.viewer->preview_text, text("build.copy.cost", {"2", "4", "1234"}) + ", " +
                                          text("build.copy.planned", {"2"}) + " - " +
                                          refusal_text(Refusal::no_wood));

    // A blueprint preview counts the free placements and their own gold.
    p.viewer->build_tool.blueprint_placement = true;
    // One of two placements is free, so the text shows 1, 2 and the gold of a single house, not
    // the 1234 of the bill.
    p.refusals = {Refusal::ok, Refusal::terrain};
    p.place(BuildTool::Mode::build, *p.house, {{2, 2}, {6, 2}});
    p.render();
    EXPECT_EQ(p.planned_as_blueprint, true);
    EXPECT_EQ(p.viewer->preview_text, text("build.blueprint.cost", {"1", "2", std::to_string(gold)}));
    // The far corner of the free house shows that the whole footprint is covered: a ghost tile
    // with a ghost mark and no hatching.
    EXPECT_TRUE(p.in(p.viewer->ghost_tiles, 3, 3));
    EXPECT_TRUE(p.marked(3, 3, kGhost, 0, 1));
    EXPECT_FALSE(p.in(p.viewer->hatch_tiles, 3, 3));

    // A single refused blueprint placement names its refusal and no cost.
    p.refusals = {Refusal::terrain};
    p.place(BuildTool::Mode::build, *p.house, {{2, 2}});
    p.render();
    EXPECT_EQ(p.viewer->preview_text, refusal_text(Refusal::terrain));

    // A ship paying for the order makes it a plain build preview.
    p.viewer->build_tool.order->ship = 7;
    p.render();
    EXPECT_EQ(p.planned_as_blueprint, false);
}

// A blueprint that a preview covers is marked, not drawn as a ghost.
TEST(BuildPreview, ABlueprintUnderThePreviewIsMarked) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    const std::uint8_t player = p.viewer->local_player;
    // The house at 3, 3 meets the first blueprint on one tile only, yet all four of its tiles must
    // be marked. The second lies 6 tiles to the right, out of reach.
    p.world().blueprints = {{player, 0, p.house->id, 2, 2, 0, 0}, {player, 0, p.house->id, 8, 2, 0, 0}};
    p.place(BuildTool::Mode::build, *p.house, {{3, 3}});
    p.render();
    for (std::uint32_t y = 2; y < 4; ++y) {
        for (std::uint32_t x = 2; x < 4; ++x) {
            SCOPED_TRACE(x * 10 + y);
            EXPECT_TRUE(p.marked(x, y, kRefused, 1, 1));
            EXPECT_FALSE(p.in(p.viewer->ghost_tiles, x, y));
            EXPECT_TRUE(p.in(p.viewer->ghost_tiles, x + 6, y)) << "the other blueprint is a ghost";
            EXPECT_TRUE(p.marked(x + 6, y, kGhost, 0, 1));
        }
    }
}

// A road previewed below a road changes that road's piece in the picture
// only.
TEST(BuildPreview, ARoadJoinsItsNeighbourForTheFrameOnly) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.road);
    // The road is its own set of pieces: joined, it only turns.
    for (ta::BuildingType& type : p.viewer->buildings.types) {
        // Pointing each road type at its own record means that a joined road stays within pieces
        // the sample has.
        if (type.kind == ts::building_kind::kRoad) type.cross_base = static_cast<std::int32_t>(type.record);
    }
    // An empty patch with one road in it.
    for (std::uint32_t y = 4; y < 8; ++y) {
        // Other roads or buildings nearby could join the road as well, so the cells around it are
        // emptied first.
        for (std::uint32_t x = 4; x < 7; ++x) p.map().cell(x, y).graphic = ts::MapCell::kEmpty;
    }
    {
        ts::Builder builder(p.world(), p.viewer->buildings, 0, nullptr);
        builder.write(*p.road, 5, 5, 0, 0, p.map().cell(5, 5).city);
    }
    const ts::MapCell old = p.map().cell(5, 5);
    ts::MapCell during = old;
    // Copies the neighbour's cell while the preview is in place, for comparison with the copy
    // taken before.
    p.viewer->seams.during_preview = [&] { during = p.map().cell(5, 5); };
    p.place(BuildTool::Mode::build, *p.road, {{5, 6}});
    p.render();
    // Joining may change the piece, its rotation or both, so the two are compared as a pair.
    EXPECT_NE(std::make_pair(during.graphic, during.rotation), std::make_pair(old.graphic, old.rotation));
    EXPECT_EQ(p.map().cell(5, 5).graphic, old.graphic);
    EXPECT_EQ(p.map().cell(5, 5).rotation, old.rotation);

    // The frame must also put the world back when something throws halfway through, so the
    // restoring cannot depend on reaching the end of the function.
    p.viewer->seams.during_preview = [] { throw std::runtime_error("mid-preview"); };
    const std::uint64_t before = island_cells_hash(p.world());
    // Calls the viewer directly, since the hash check in the rig's `render` would be skipped by
    // the exception.
    EXPECT_THROW(p.viewer->render(), std::runtime_error);
    EXPECT_EQ(island_cells_hash(p.world()), before);
}

// A crop drag marks the dragged spots and writes nothing.
TEST(BuildPreview, AHatchedDragMarksItsSpots) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    p.viewer->build_tool.hatched = true;
    // The last position lies off the map, which the frame has to survive. Of a house at 2, 2 only
    // that tile is marked; 3, 3 stays free because a crop drag marks spots, not footprints.
    p.place(BuildTool::Mode::build, *p.house, {{2, 2}, {4, 2}, {-1, 2}});
    p.render();
    EXPECT_TRUE(p.marked(2, 2, kRefused, 1, 0));
    EXPECT_TRUE(p.marked(4, 2, kRefused, 1, 0));
    EXPECT_FALSE(p.marked(3, 3, kRefused, 1, 0));
    EXPECT_TRUE(p.viewer->hatch_tiles.tiles.empty());
}

// The copy selection, the demolish preview and the rectangle a demolish
// would clear over a blueprint; nothing without a spot under the mouse.
TEST(ToolPreview, CopyAndDemolishMarks) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    BuildTool& tool = p.viewer->build_tool;
    tool.mode = BuildTool::Mode::copy;
    // Each entry is the island, then x and y. No order is set here; the selected tiles alone
    // produce the marks and the text.
    tool.copy_tiles = {{0, 1, 1}, {0, 2, 1}};
    p.render();
    EXPECT_TRUE(p.marked(1, 1, kCopy, 0, 1));
    EXPECT_TRUE(p.marked(2, 1, kCopy, 0, 1));
    EXPECT_EQ(p.viewer->preview_text, text("build.copy.select"));

    const std::uint8_t player = p.viewer->local_player;
    p.world().blueprints = {{player, 0, p.house->id, 6, 6, 0, 0}, {player, 0, p.house->id, 9, 6, 0, 0}};
    tool.mode = BuildTool::Mode::demolish;
    tool.demolish_tiles = {{0, 3, 3}};
    // Corners in either order: the rectangle touches the first blueprint only.
    tool.demolish = ts::DemolishOrder{player, 0, {8, 9}, {7, 5}};
    p.render();
    EXPECT_TRUE(p.marked(3, 3, kRefused, 1, 1));
    EXPECT_TRUE(p.viewer->preview_text.empty());
    // The corners span x 7 to 8 and y 5 to 9. The first blueprint covers x 6 to 7 and is touched
    // at 7, so even its tile at 6, 6, outside the rectangle, is marked and keeps its ghost mark
    // too. The second starts at x 9, just beyond.
    EXPECT_TRUE(p.marked(6, 6, kGhost, 0, 1));
    EXPECT_TRUE(p.marked(6, 6, kRefused, 1, 1));
    EXPECT_TRUE(p.marked(9, 6, kGhost, 0, 1));
    EXPECT_FALSE(p.marked(9, 6, kRefused, 1, 1));

    // The tool still holds its tiles and its order, so the marks vanish because of the missing
    // spot alone. Ghost marks belong to the blueprints and stay.
    p.viewer->input->spot.reset();
    p.render();
    EXPECT_FALSE(p.marked(3, 3, kRefused, 1, 1));
    EXPECT_FALSE(p.marked(6, 6, kRefused, 1, 1)) << "no spot, no demolish rectangle";
    EXPECT_TRUE(p.marked(6, 6, kGhost, 0, 1));
}

}  // namespace
