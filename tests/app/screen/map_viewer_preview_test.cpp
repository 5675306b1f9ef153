#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>

#include "app/screen/map_viewer.h"
#include "editor/terrain_pieces.h"
#include "halvkit/core/checksums.h"
#include "halvkit/platform/clock.h"
#include "sim/construction/build_check.h"
#include "sim/construction/builder.h"
#include "sim/construction/moving.h"
#include "sim/towns/growth.h"
#include "tests/app/viewer_fixture.h"
#include "ui/build_menu.h"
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

constexpr ta::Rgba kRefused{202, 172, 52, 255};
constexpr ta::Rgba kCopy{96, 160, 232, 110};
constexpr ta::Rgba kGhost{90, 150, 255, 100};

std::uint64_t preview_cells_hash(const ts::World& world) {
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

struct PreviewClock {
    PreviewClock() { hp::use_fixed_clock(16); }
    ~PreviewClock() { hp::use_fixed_clock(0); }
    void to(std::uint64_t ms) {
        hp::use_fixed_clock(16);
        for (std::uint64_t t = 0; t < ms; t += 16) hp::advance_fixed_clock();
    }
};

// Every cell of both layers of every island map, as one number.
std::uint64_t island_layers_hash(const ts::World& world) {
    std::vector<std::uint8_t> bytes;
    for (const ts::WorldIsland& island : world.islands) {
        for (const std::vector<ts::MapCell>* layer : {&island.map.cells, &island.map.ground}) {
            for (const ts::MapCell& cell : *layer) {
                bytes.insert(bytes.end(), {static_cast<std::uint8_t>(cell.graphic),
                                           static_cast<std::uint8_t>(cell.graphic >> 8), cell.rotation,
                                           cell.stage, cell.owner, cell.city, cell.variant});
            }
        }
    }
    return hc::xxh64(bytes, 0);
}

// The sample game with a build tool whose checks answer with the refusals a
// test lists, one per item of the order, in order.
struct Preview {
    DataFolder data;
    PreviewClock clock;
    std::unique_ptr<MapViewer> viewer;
    const ta::BuildingType* house = nullptr;
    const ta::BuildingType* road = nullptr;
    std::vector<Refusal> refusals;
    std::optional<bool> planned_as_blueprint;

    Preview() {
        ViewerOptions options = sample_options();
        options.window_width = 320;
        options.window_height = 240;
        testing::internal::CaptureStderr();
        auto made = MapViewer::create(Sample::get().directory, options);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(made.ok()) << log;
        if (!made.ok()) return;
        viewer = std::move(made).value();
        // Types the build tool lists, so that it can choose them.
        for (const ta::BuildingType* listed : viewer->build_tool.buildings) {
            const ta::BuildingType& type = *listed;
            if (house == nullptr && type.size_x == 2 && type.size_y == 2 && type.cross_base <= 0 &&
                ts::ripe_record(viewer->buildings, type) == nullptr) {
                house = &type;
            }
            if (road == nullptr && type.kind == ts::building_kind::kRoad && type.size_x == 1) road = &type;
        }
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
            plan.bill.money = 1234;
        };
        EXPECT_TRUE(tavro_test::viewer::aim_at_spot(*viewer->input, BuildTool::Spot{0, 4, 4}));
    }
    ts::World& world() { return viewer->state->world; }
    ts::IslandMap& map() { return world().islands[0].map; }

    // The tool builds `type`: dragged from `from` to `to`, or a click at `to`.
    void build(const ta::BuildingType& type, std::optional<ts::TilePos> from, ts::TilePos to,
               std::uint16_t island = 0) {
        BuildTool& tool = viewer->build_tool;
        tool.set_mode(BuildTool::Mode::build);
        EXPECT_TRUE(tool.select(type.id));
        if (from) tool.press({island, from->x, from->y});
        EXPECT_TRUE(tavro_test::viewer::aim_at_spot(*viewer->input, BuildTool::Spot{island, to.x, to.y}));
    }

    // The tool holds a layout of `type` at the positions, aimed so that it
    // lands on them.
    void copy(const ta::BuildingType& type, const std::vector<ts::TilePos>& at) {
        BuildTool::Layout layout;
        std::int32_t left = at.front().x;
        std::int32_t top = at.front().y;
        std::int32_t right = left;
        std::int32_t bottom = top;
        const auto w = static_cast<std::int32_t>(type.size_x);
        const auto h = static_cast<std::int32_t>(type.size_y);
        for (const ts::TilePos& tile : at) {
            left = std::min(left, tile.x);
            top = std::min(top, tile.y);
            right = std::max(right, tile.x + w - 1);
            bottom = std::max(bottom, tile.y + h - 1);
        }
        for (const ts::TilePos& tile : at)
            layout.items.push_back({type.id, tile.x - left, tile.y - top, 0, w, h});
        layout.width = right - left + 1;
        layout.height = bottom - top + 1;
        EXPECT_TRUE(viewer->build_tool.hold_layout(layout));
        EXPECT_TRUE(tavro_test::viewer::aim_at_spot(
            *viewer->input,
            BuildTool::Spot{0, left + (layout.width - 1) / 2, top + (layout.height - 1) / 2}));
    }

    // Renders a frame and checks that the world holds no trace of it.
    void render() {
        const std::uint64_t before = island_layers_hash(world());
        viewer->render();
        EXPECT_EQ(island_layers_hash(world()), before) << "the preview stayed in the world";
    }

    // The first piece of the local player's with that status, on any island.
    std::optional<ts::MovablePiece> piece_with(std::uint8_t status) {
        for (std::uint16_t i = 0; i < world().islands.size(); ++i) {
            const ts::IslandMap& map = world().islands[i].map;
            for (std::int32_t y = 0; y < static_cast<std::int32_t>(map.height); ++y) {
                for (std::int32_t x = 0; x < static_cast<std::int32_t>(map.width); ++x) {
                    ts::MovablePiece piece =
                        ts::movable_at(world(), viewer->buildings, viewer->local_player, i, {x, y});
                    if (piece.status == status) {
                        piece_island = i;
                        piece_tile = {x, y};
                        return piece;
                    }
                }
            }
        }
        return std::nullopt;
    }
    std::uint16_t piece_island = 0;
    ts::TilePos piece_tile;

    // The tool holds the piece and would set it down at (x, y): the mouse is
    // over the tile where a building of up to 2 x 2 is centred.
    void hold(const ts::MovablePiece& piece, std::int64_t x, std::int64_t y, std::uint8_t rotation = 0) {
        BuildTool& tool = viewer->build_tool;
        tool.set_mode(BuildTool::Mode::move);
        tool.moving = BuildTool::Moving{piece_island, piece.origin, piece.type};
        tool.rotation = rotation;
        EXPECT_TRUE(tavro_test::viewer::aim_at_spot(
            *viewer->input,
            BuildTool::Spot{piece_island, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}));
        const std::optional<ts::MoveOrder> order = move();
        EXPECT_TRUE(order && order->to_x == x && order->to_y == y);
    }
    // The move the tool orders at the spot under the mouse.
    std::optional<ts::MoveOrder> move() const {
        const std::optional<BuildTool::Spot> spot = viewer->input->spot_at_mouse();
        return spot ? viewer->build_tool.move_order(viewer->local_player, *spot) : std::nullopt;
    }

    bool marked(std::uint32_t x, std::uint32_t y, ta::Rgba colour, std::uint8_t patterned,
                std::uint8_t in_row, std::uint16_t island = 0) const {
        return std::any_of(viewer->tile_marks.begin(), viewer->tile_marks.end(), [&](const auto& m) {
            return m.island == island && m.x == x && m.y == y && m.colour == colour &&
                   m.patterned == patterned && m.in_row == in_row;
        });
    }
    bool in(const tavro::render::TintedTiles& set, std::uint32_t x, std::uint32_t y,
            std::uint16_t index = 0) {
        const ts::WorldIsland& island = world().islands[index];
        return std::any_of(set.tiles.begin(), set.tiles.end(),
                           [&](const auto& t) { return t.x == island.x + x && t.y == island.y + y; });
    }
};

std::string text(std::string_view key, std::initializer_list<std::string_view> args = {}) {
    return args.size() == 0 ? tavro::ui::tr(key) : tavro::ui::tr(key, args);
}

// A drag mixing placements refused for the ground with placements short of
// wood names the first shortage, hides the ground's refusals and raises the
// wood flag.
TEST(BuildPreview, AMultiDragNamesTheFirstShortageOnly) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    // A row of houses: (2, 2), (4, 2) and (6, 2).
    const_cast<ta::BuildingType&>(*p.house).production_kind = ts::production_kind::kHouse;
    p.refusals = {Refusal::terrain, Refusal::no_bricks, Refusal::no_wood};
    p.build(*p.house, ts::TilePos{2, 2}, {6, 2});
    ASSERT_TRUE(p.viewer->build_tool.multi_drag());
    p.render();
    EXPECT_EQ(p.viewer->preview_text, refusal_text(Refusal::no_bricks));
    EXPECT_TRUE(p.viewer->wood_shortage);
    for (std::uint32_t y = 2; y < 4; ++y) {
        for (std::uint32_t x = 2; x < 4; ++x) {
            EXPECT_FALSE(p.marked(x, y, kRefused, 1, 0)) << x << "," << y;
            EXPECT_FALSE(p.in(p.viewer->hatch_tiles, x, y));
            EXPECT_TRUE(p.in(p.viewer->hatch_tiles, x + 2, y)) << "short of goods, even period";
            EXPECT_TRUE(p.in(p.viewer->hatch_tiles, x + 4, y));
        }
    }
    EXPECT_EQ(p.viewer->preview_cost.money, 1234);

    // Without a multi-drag the ground's refusal is named and marked.
    p.build(*p.house, std::nullopt, {2, 2});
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
    p.build(*p.house, std::nullopt, {2, 2});
    const struct {
        std::uint64_t ms;
        bool shown;
    } cases[] = {{0, true}, {288, true}, {304, false}, {592, false}, {608, true}, {896, true}, {912, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        p.clock.to(c.ms);
        const std::uint16_t graphic = p.map().cell(2, 2).graphic;
        bool written = false;
        p.viewer->seams.during_preview = [&] { written = p.map().cell(2, 2).graphic != graphic; };
        p.render();
        EXPECT_EQ(written, c.shown);
        EXPECT_EQ(p.in(p.viewer->hatch_tiles, 3, 3), c.shown);
        EXPECT_FALSE(p.marked(2, 2, kRefused, 1, 0)) << "a shortage is not a refused tile";
        EXPECT_EQ(p.viewer->preview_text, refusal_text(Refusal::no_gold));
    }
}

// A refusal for territory or fertility names the original reading's text
// while its switch is off.
TEST(BuildPreview, TerritoryAndFertilityTexts) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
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
    p.build(*p.house, std::nullopt, {2, 2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        p.refusals = {c.refusal};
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
    const std::int64_t gold = ts::build_costs(p.viewer->buildings, *p.house).money;

    p.refusals = {};
    p.build(*p.house, std::nullopt, {2, 2});
    p.render();
    EXPECT_EQ(p.viewer->preview_text, text("build.cost", {"1234"}));
    EXPECT_EQ(p.planned_as_blueprint, false);

    p.refusals = {Refusal::ok, Refusal::no_wood, Refusal::ok, Refusal::no_tools};
    p.copy(*p.house, {{0, 6}, {2, 6}, {4, 6}, {6, 6}});
    p.render();
    EXPECT_EQ(p.viewer->preview_text, text("build.copy.cost", {"2", "4", "1234"}) + ", " +
                                          text("build.copy.planned", {"2"}) + " - " +
                                          refusal_text(Refusal::no_wood));

    // A blueprint preview counts the free placements and their own gold.
    ta::BuildingType& house = const_cast<ta::BuildingType&>(*p.house);
    house.production_kind = ts::production_kind::kHouse;
    p.viewer->build_tool.blueprints = true;
    p.refusals = {Refusal::ok, Refusal::terrain};
    p.build(*p.house, ts::TilePos{2, 2}, {4, 2});
    p.render();
    EXPECT_EQ(p.planned_as_blueprint, true);
    EXPECT_EQ(p.viewer->preview_text, text("build.blueprint.cost", {"1", "2", std::to_string(gold)}));
    EXPECT_TRUE(p.in(p.viewer->ghost_tiles, 3, 3));
    EXPECT_TRUE(p.marked(3, 3, kGhost, 0, 1));
    EXPECT_FALSE(p.in(p.viewer->hatch_tiles, 3, 3));

    // A single refused blueprint placement names its refusal and no cost.
    p.refusals = {Refusal::terrain};
    p.build(*p.house, std::nullopt, {2, 2});
    p.render();
    EXPECT_EQ(p.viewer->preview_text, refusal_text(Refusal::terrain));

    // A ship paying for the order makes it a plain build preview.
    house.kind = ts::building_kind::kHq;
    p.map().set_owner(2, 2, 255, 255);
    ts::Ship ship;
    ship.id = 4000;
    ship.owner = p.viewer->local_player;
    p.world().add_ship(ship);
    p.viewer->build_tool.kontor_ship = ship.id;
    p.render();
    EXPECT_EQ(p.planned_as_blueprint, false);
}

// The blueprint preview checks as the blueprint order will: a Kontor that
// would found a city is refused as outside the city.
TEST(BuildPreview, ABlueprintOfAKontorIsOutsideTheCity) {
    Preview p;
    ASSERT_TRUE(p.viewer);
    p.viewer->seams.plan_build = nullptr;
    p.viewer->build_tool.blueprints = true;
    // No ship of the player's would pay for it.
    const std::uint8_t me = p.viewer->local_player;
    p.world().erase_ships([me](const ts::Ship& ship) { return ship.owner == me; });
    // The sample's warehouse keeps the goods of a town but is no Kontor of
    // the kind that founds one: made one here, it may found a city anywhere.
    ta::BuildingType* kontor = nullptr;
    for (ta::BuildingType& type : p.viewer->buildings.types) {
        if (type.id != 0 && type.production_kind == 8) {
            kontor = &type;
            break;
        }
    }
    ASSERT_NE(kontor, nullptr);
    kontor->kind = 35;
    kontor->place_flag = true;
    // A place on the second island where the plain check would found a city.
    std::optional<ts::TilePos> site;
    const ts::IslandMap& map = p.world().islands[1].map;
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(map.height) && !site; ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(map.width) && !site; ++x) {
            ts::BuildOrder order;
            order.player = p.viewer->local_player;
            order.island = 1;
            order.items = {ts::BuildItem{kontor->id, x, y, 0, 0}};
            ts::BuildPlan plan;
            ts::plan_blueprint(p.world(), p.viewer->buildings, order, plan);
            if (plan.items.front().refusal == Refusal::ok) site = ts::TilePos{x, y};
        }
    }
    ASSERT_TRUE(site.has_value());
    p.build(*kontor, std::nullopt, *site, 1);
    p.render();
    EXPECT_EQ(p.viewer->preview_plan.items.front().refusal, Refusal::outside_city);
    EXPECT_EQ(p.viewer->preview_text, refusal_text(Refusal::outside_city));
}

// A blueprint that a preview covers is marked, not drawn as a ghost.
TEST(BuildPreview, ABlueprintUnderThePreviewIsMarked) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    const std::uint8_t player = p.viewer->local_player;
    p.world().blueprints = {{player, 0, p.house->id, 2, 2, 0, 0}, {player, 0, p.house->id, 8, 2, 0, 0}};
    p.build(*p.house, std::nullopt, {3, 3});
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
        if (type.kind == ts::building_kind::kRoad) type.cross_base = static_cast<std::int32_t>(type.record);
    }
    // An empty patch with one road in it.
    for (std::uint32_t y = 4; y < 8; ++y) {
        for (std::uint32_t x = 4; x < 7; ++x) p.map().cell(x, y).graphic = ts::MapCell::kEmpty;
    }
    {
        ts::Builder builder(p.world(), p.viewer->buildings, 0, nullptr);
        builder.write(*p.road, 5, 5, 0, 0, p.map().cell(5, 5).city);
    }
    const ts::MapCell old = p.map().cell(5, 5);
    ts::MapCell during = old;
    p.viewer->seams.during_preview = [&] { during = p.map().cell(5, 5); };
    p.build(*p.road, std::nullopt, {5, 6});
    p.render();
    EXPECT_NE(std::make_pair(during.graphic, during.rotation), std::make_pair(old.graphic, old.rotation));
    EXPECT_EQ(p.map().cell(5, 5).graphic, old.graphic);
    EXPECT_EQ(p.map().cell(5, 5).rotation, old.rotation);

    p.viewer->seams.during_preview = [] { throw std::runtime_error("mid-preview"); };
    const std::uint64_t before = preview_cells_hash(p.world());
    EXPECT_THROW(p.viewer->render(), std::runtime_error);
    EXPECT_EQ(preview_cells_hash(p.world()), before);
}

// A crop drag marks the dragged spots and writes nothing.
TEST(BuildPreview, AHatchedDragMarksItsSpots) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    // An area of fields from (-1, 2) to (4, 2).
    const_cast<ta::BuildingType&>(*p.house).production_kind = ts::production_kind::kGrowing;
    p.build(*p.house, ts::TilePos{-1, 2}, {4, 2});
    ASSERT_TRUE(p.viewer->build_tool.hatched_drag());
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
    const std::uint8_t player = p.viewer->local_player;
    // A copy dragged over the whole first island marks what it would take.
    tool.set_mode(BuildTool::Mode::copy);
    tool.press({0, 0, 0});
    const BuildTool::Spot corner{0, static_cast<std::int32_t>(p.map().width) - 1,
                                 static_cast<std::int32_t>(p.map().height) - 1};
    ASSERT_TRUE(tavro_test::viewer::aim_at_spot(*p.viewer->input, corner));
    const std::vector<ts::TilePos> copied = tool.copy_preview(p.world(), player, corner);
    ASSERT_FALSE(copied.empty()) << "the sample's town has buildings to copy";
    p.render();
    for (const ts::TilePos& tile : copied) EXPECT_TRUE(p.marked(tile.x, tile.y, kCopy, 0, 1));
    EXPECT_EQ(p.viewer->preview_text, text("build.copy.select"));

    p.world().blueprints = {{player, 0, p.house->id, 6, 6, 0, 0}, {player, 0, p.house->id, 9, 6, 0, 0}};
    tool.set_mode(BuildTool::Mode::demolish);
    // Corners in either order: the rectangle touches the first blueprint only.
    tool.press({0, 8, 9});
    ASSERT_TRUE(tavro_test::viewer::aim_at_spot(*p.viewer->input, BuildTool::Spot{0, 7, 5}));
    const std::vector<ts::TilePos> cleared = tool.demolish_preview(p.world(), player, {0, 7, 5});
    p.render();
    for (const ts::TilePos& tile : cleared) EXPECT_TRUE(p.marked(tile.x, tile.y, kRefused, 1, 1));
    EXPECT_TRUE(p.viewer->preview_text.empty());
    EXPECT_TRUE(p.marked(6, 6, kGhost, 0, 1));
    EXPECT_TRUE(p.marked(6, 6, kRefused, 1, 1));
    EXPECT_TRUE(p.marked(9, 6, kGhost, 0, 1));
    EXPECT_FALSE(p.marked(9, 6, kRefused, 1, 1));

    tavro_test::viewer::aim_off_map(*p.viewer->input);
    p.render();
    for (const ts::TilePos& tile : cleared) EXPECT_FALSE(p.marked(tile.x, tile.y, kRefused, 1, 1));
    EXPECT_FALSE(p.marked(6, 6, kRefused, 1, 1)) << "no spot, no demolish rectangle";
    EXPECT_TRUE(p.marked(6, 6, kGhost, 0, 1));
}

// Over a building with nothing in hand: the player's own movable building is
// marked as such, one that may not move is marked and named, anything else is
// left alone.
TEST(MovePreview, TheBuildingUnderTheMouse) {
    using MP = ts::MovablePiece;
    struct Case {
        const char* name;
        std::uint8_t found;  // the status of the piece the case starts from
        std::function<void(Preview&, const MP&)> setup;
        std::uint8_t status;
        const char* key;
    };
    const auto nothing = [](Preview&, const MP&) {};
    const Case cases[] = {
        {"the player's own house", MP::movable, nothing, MP::movable, "build.move.select"},
        {"a building that holds the land", MP::holds_land, nothing, MP::holds_land, "build.move.holds"},
        {"a road", MP::fixed, nothing, MP::fixed, "build.move.select"},
        {"a burning house", MP::movable,
         [](Preview& p, const MP& piece) {
             ts::Disaster fire;
             fire.island = p.piece_island;
             fire.x = static_cast<std::uint16_t>(piece.origin.x);
             fire.y = static_cast<std::uint16_t>(piece.origin.y);
             p.world().disasters.push_back(fire);
         },
         MP::disaster, "build.move.disaster"},
        {"a yard at work", MP::movable,
         [](Preview& p, const MP& piece) {
             ts::CostBuilding yard;
             yard.island = p.piece_island;
             yard.x = static_cast<std::uint16_t>(piece.origin.x);
             yard.y = static_cast<std::uint16_t>(piece.origin.y);
             yard.order = 2;
             p.world().add_cost_building(yard);
         },
         MP::shipyard_busy, "build.move.busy"},
        {"another player's building", MP::movable,
         [](Preview& p, const MP&) {
             p.viewer->local_player = static_cast<std::uint8_t>(p.viewer->local_player + 1);
         },
         MP::none, "build.move.select"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preview q;
        ASSERT_TRUE(q.viewer);
        const std::optional<MP> piece = q.piece_with(c.found);
        ASSERT_TRUE(piece) << "the sample has no such piece";
        c.setup(q, *piece);
        q.viewer->build_tool.mode = BuildTool::Mode::move;
        EXPECT_TRUE(tavro_test::viewer::aim_at_spot(
            *q.viewer->input, BuildTool::Spot{q.piece_island, q.piece_tile.x, q.piece_tile.y}));
        q.render();
        EXPECT_EQ(q.viewer->preview_text, text(c.key));
        const bool marks = c.status != MP::none && c.status != MP::fixed;
        const bool movable = c.status == MP::movable;
        EXPECT_EQ(q.viewer->tile_marks.size(), marks ? std::size_t(piece->width * piece->height) : 0u);
        for (std::int32_t y = piece->origin.y; y < piece->origin.y + piece->height; ++y) {
            for (std::int32_t x = piece->origin.x; x < piece->origin.x + piece->width; ++x) {
                EXPECT_EQ(q.marked(x, y, movable ? kCopy : kRefused, movable ? 0 : 1, 1, q.piece_island),
                          marks);
            }
        }
        EXPECT_TRUE(q.viewer->hatch_tiles.tiles.empty());
    }
}

// A building in hand: taken from its old place and shown at the new one for
// the frame, with the cost and refund of the rules or the check's refusal.
TEST(MovePreview, ABuildingInHand) {
    Preview p;
    ASSERT_TRUE(p.viewer);
    const std::optional<ts::MovablePiece> found = p.piece_with(ts::MovablePiece::movable);
    ASSERT_TRUE(found);
    const ts::MovablePiece piece = *found;
    ts::IslandMap& map = p.world().islands[p.piece_island].map;
    ts::Rules& rules = p.viewer->state->simulation.rules;
    const std::int64_t price = ts::build_costs(p.viewer->buildings, *piece.type).money;
    const std::uint32_t x0 = static_cast<std::uint32_t>(piece.origin.x);
    const std::uint32_t y0 = static_cast<std::uint32_t>(piece.origin.y);

    struct Case {
        const char* name;
        std::uint8_t moving;
        std::uint8_t refund;
        std::uint8_t percent;
        std::int64_t refunded;
    };
    const Case cases[] = {
        {"free", 0, 2, 50, 0},
        {"paid, full refund", 1, 2, 50, price},
        {"paid, half refunded", 1, 1, 50, price * 50 / 100},
        {"paid, 150 % counts as all", 1, 1, 150, price},
        {"paid, no refund", 1, 0, 50, 0},
    };
    ts::MapCell at_old{};
    ts::MapCell at_new{};
    p.viewer->seams.during_preview = [&] {
        at_old = map.cell(x0, y0);
        at_new = map.cell(x0 + 1, y0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules.moving = c.moving;
        rules.refund = c.refund;
        rules.refund_percent = c.percent;
        // One tile to the right: the old and the new place share tiles.
        p.hold(piece, piece.origin.x + 1, piece.origin.y);
        const ts::BuildPlan plan = ts::plan_move(p.world(), p.viewer->buildings, *p.move(), c.moving == 1);
        ASSERT_EQ(plan.items.size(), 1u);
        ASSERT_EQ(plan.items[0].refusal, Refusal::ok);
        p.render();
        EXPECT_EQ(at_old.graphic, map.ground_cell(x0, y0).graphic) << "the old place shows its ground";
        EXPECT_EQ(ts::type_of_graphic(p.viewer->buildings, at_new.graphic), piece.type);
        EXPECT_TRUE(p.viewer->tile_marks.empty());
        EXPECT_EQ(p.viewer->hatch_tiles.tiles.size(), std::size_t(piece.width * piece.height));
        EXPECT_TRUE(p.in(p.viewer->hatch_tiles, x0 + piece.width, y0, p.piece_island));
        EXPECT_FALSE(p.in(p.viewer->hatch_tiles, x0, y0, p.piece_island));
        if (c.moving == 1) {
            EXPECT_EQ(p.viewer->preview_cost, plan.bill);
            EXPECT_EQ(p.viewer->preview_text,
                      text("build.move.cost", {std::to_string(plan.bill.money), std::to_string(c.refunded)}));
        } else {
            EXPECT_EQ(p.viewer->preview_cost, ts::BuildBill{});
            EXPECT_EQ(p.viewer->preview_text, text("build.move.free"));
        }
    }

    // Short of gold: it blinks, marks nothing and names the shortage.
    rules.moving = 1;
    p.world().players[p.viewer->local_player].gold = 0;
    p.hold(piece, piece.origin.x, piece.origin.y);
    for (const std::uint64_t ms : {0, 304, 608}) {
        SCOPED_TRACE(ms);
        p.clock.to(ms);
        p.render();
        EXPECT_EQ(p.viewer->preview_text, refusal_text(Refusal::no_gold));
        EXPECT_TRUE(p.viewer->tile_marks.empty());
        EXPECT_EQ(p.viewer->hatch_tiles.tiles.empty(), ms == 304);
    }

    // Half over the island's edge: the tiles on the island are marked, the
    // others not, and nothing is drawn.
    rules.moving = 0;
    const std::int64_t edge = static_cast<std::int64_t>(map.width) - 1;
    p.hold(piece, edge, piece.origin.y);
    const ts::BuildPlan off = ts::plan_move(p.world(), p.viewer->buildings, *p.move(), false);
    ASSERT_NE(off.items[0].refusal, Refusal::ok);
    p.render();
    EXPECT_EQ(p.viewer->preview_text, refusal_text(off.items[0].refusal));
    EXPECT_TRUE(p.viewer->hatch_tiles.tiles.empty());
    EXPECT_EQ(p.viewer->tile_marks.size(), std::size_t(piece.height));
    for (std::int32_t y = piece.origin.y; y < piece.origin.y + piece.height; ++y) {
        EXPECT_TRUE(p.marked(static_cast<std::uint32_t>(edge), y, kRefused, 1, 0, p.piece_island));
    }

    // A building that may no longer move, or no order at the spot: nothing.
    p.hold(piece, piece.origin.x + 1, piece.origin.y);
    p.viewer->build_tool.moving->type = nullptr;
    p.render();
    EXPECT_TRUE(p.viewer->preview_text.empty());
    EXPECT_TRUE(p.viewer->hatch_tiles.tiles.empty());
}

using Place = std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>;

// The tiles of a footprint, row by row.
std::vector<Place> footprint(std::uint16_t island, std::int64_t x0, std::int64_t y0, std::int64_t w,
                             std::int64_t h) {
    std::vector<Place> tiles;
    for (std::int64_t y = y0; y < y0 + h; ++y) {
        for (std::int64_t x = x0; x < x0 + w; ++x)
            tiles.emplace_back(island, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }
    return tiles;
}

// The building the editor's object tool holds: the only button of a build
// menu of one category, for the local player. The menu is the process's own
// and goes back when this goes.
struct ObjectInHand {
    tavro::ui::BuildMenuDefinition kept = tavro::ui::build_menu();
    ObjectInHand(MapViewer& viewer, std::uint32_t building) {
        tavro::ui::BuildMenuDefinition menu;
        menu.categories.emplace_back();
        menu.categories.back().id = 31008;
        menu.categories.back().rows = {{tavro::ui::BuildButton{building, 0, -1, {}, {}}}};
        tavro::ui::set_build_menu(menu);
        EditorObjects& objects = viewer.editor_session->objects;
        objects = EditorObjects{};
        const std::vector<std::uint8_t> owners = object_owners(viewer.state->world, false, false, false);
        const auto at = std::find(owners.begin(), owners.end(), viewer.local_player);
        EXPECT_NE(at, owners.end());
        objects.owner = static_cast<std::uint64_t>(at - owners.begin());
        viewer.hud->editor_panel->page = EditorPanel::Page::objects;
    }
    ~ObjectInHand() { tavro::ui::set_build_menu(kept); }
    ObjectInHand(const ObjectInHand&) = delete;
    ObjectInHand& operator=(const ObjectInHand&) = delete;
};

// Within a frame the move preview writes first, then the editor's object
// ghost, then the blueprints, which yield to both.
TEST(PreviewOrder, MoveThenEditorGhostThenBlueprints) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    const std::optional<ts::MovablePiece> found = p.piece_with(ts::MovablePiece::movable);
    ASSERT_TRUE(found);
    const ts::MovablePiece piece = *found;
    const std::uint16_t home = p.piece_island;
    // The piece goes where it stands, and the ghost of the building in hand
    // shows under the mouse too: both over the piece's origin.
    tavro_test::viewer::open_session(*p.viewer);
    const ObjectInHand in_hand(*p.viewer, p.house->id);
    // The view centred on the piece, so that the interface does not cover it.
    const ts::WorldIsland& on = p.world().islands[home];
    p.viewer->camera.center_on({on.x + static_cast<std::uint32_t>(piece.origin.x),
                                on.y + static_cast<std::uint32_t>(piece.origin.y)});
    p.hold(piece, piece.origin.x, piece.origin.y);
    ASSERT_TRUE(home != 0 || piece.origin.y + std::max<std::int64_t>(piece.height, 2) <= 6)
        << "the sample's house lies in the way";
    // A blueprint on an open place of island 0 and one under the ghost.
    const std::uint8_t player = p.viewer->local_player;
    p.world().blueprints = {{player, home, p.house->id, piece.origin.x + 1, piece.origin.y + 1, 0, 0},
                            {player, 0, p.house->id, 6, 6, 0, 0}};

    std::vector<Place> saved;
    p.viewer->seams.during_preview = [&] {
        saved.clear();
        for (const SavedCell& cell : p.viewer->saved_cells) saved.emplace_back(cell.island, cell.x, cell.y);
    };
    p.render();
    std::vector<Place> expected = footprint(home, piece.origin.x, piece.origin.y, piece.width, piece.height);
    const std::vector<Place> again = expected;
    expected.insert(expected.end(), again.begin(), again.end());
    for (const auto& part : {footprint(home, piece.origin.x, piece.origin.y, 2, 2), footprint(0, 6, 6, 2, 2)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(saved, expected);
    EXPECT_TRUE(p.marked(piece.origin.x + 1, piece.origin.y + 1, kRefused, 1, 1, home))
        << "the blueprint under the ghost is marked";
    EXPECT_FALSE(p.in(p.viewer->ghost_tiles, piece.origin.x + 1, piece.origin.y + 1, home));
    EXPECT_TRUE(p.in(p.viewer->ghost_tiles, 6, 6));
}

// The ghost of the building in hand shows under the mouse, hatched, only
// where the check accepts it and only whole on the island's map.
TEST(PreviewOrder, TheEditorGhostShowsWhereTheBuildingWouldStand) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.house);
    tavro_test::viewer::open_session(*p.viewer);
    const ObjectInHand in_hand(*p.viewer, p.house->id);
    p.viewer->build_tool.set_mode(BuildTool::Mode::none);
    ASSERT_TRUE(tavro_test::viewer::aim_at_spot(*p.viewer->input, BuildTool::Spot{0, 2, 6}));
    std::vector<Place> saved;
    p.viewer->seams.during_preview = [&] {
        saved.clear();
        for (const SavedCell& cell : p.viewer->saved_cells) saved.emplace_back(cell.island, cell.x, cell.y);
    };
    p.render();
    EXPECT_EQ(saved, footprint(0, 2, 6, 2, 2));
    EXPECT_TRUE(p.in(p.viewer->hatch_tiles, 2, 6)) << "the ghost is hatched";
    EXPECT_TRUE(p.in(p.viewer->hatch_tiles, 3, 7));

    p.refusals = {Refusal::terrain};
    p.render();
    EXPECT_TRUE(saved.empty()) << "a refused building shows no ghost";
    EXPECT_FALSE(p.in(p.viewer->hatch_tiles, 2, 6));
    p.refusals = {};

    // On the map's last column the footprint would cross its edge.
    const std::int32_t last = static_cast<std::int32_t>(p.map().width) - 1;
    ASSERT_TRUE(tavro_test::viewer::aim_at_spot(*p.viewer->input, BuildTool::Spot{0, last, 6}));
    p.render();
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(p.in(p.viewer->hatch_tiles, static_cast<std::uint32_t>(last), 6));

    // Another page, another tool or the special group show none.
    ASSERT_TRUE(tavro_test::viewer::aim_at_spot(*p.viewer->input, BuildTool::Spot{0, 2, 6}));
    EditorObjects& objects = p.viewer->editor_session->objects;
    for (const auto& [name, change] : std::vector<std::pair<const char*, std::function<void(bool)>>>{
             {"the terrain page",
              [&](bool on) {
                  p.viewer->hud->editor_panel->page =
                      on ? EditorPanel::Page::terrain : EditorPanel::Page::objects;
              }},
             {"the territory tool",
              [&](bool on) {
                  objects.tool = on ? EditorObjects::Tool::territory : EditorObjects::Tool::build;
              }},
             {"the special group", [&](bool on) { objects.group = on ? 2 : 0; }},
         }) {
        SCOPED_TRACE(name);
        change(true);
        p.render();
        EXPECT_TRUE(saved.empty());
        change(false);
        p.render();
        EXPECT_EQ(saved, footprint(0, 2, 6, 2, 2));
    }
    p.viewer->editor_session.reset();
}

// A land tile of no city on an island, with two terrain pieces of one tile
// that lie on land and differ from what is there.
struct OpenLand {
    std::uint16_t island = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    const ta::BuildingType* planned = nullptr;
    const ta::BuildingType* brushed = nullptr;
    tavro::editor::TerrainGroup group{};
    std::uint64_t index = 0;
};

// Opens the editor on its terrain page.
MapViewer::EditorSession& open_terrain_page(Preview& p) {
    MapViewer::EditorSession& session = tavro_test::viewer::open_session(*p.viewer);
    p.viewer->hud->editor_panel->page = EditorPanel::Page::terrain;
    return session;
}

std::optional<OpenLand> open_land(Preview& p) {
    const ta::BuildingTable& table = p.viewer->buildings;
    const ts::World& world = p.world();
    for (std::uint16_t i = 0; i < world.islands.size(); ++i) {
        const ts::WorldIsland& island = world.islands[i];
        for (std::uint32_t y = 0; y < island.map.height; ++y) {
            for (std::uint32_t x = 0; x < island.map.width; ++x) {
                const ts::MapCell& cell = island.map.cell(x, y);
                const ta::BuildingType* there = ts::type_of_graphic(table, cell.graphic);
                if (cell.city != 255 || there == nullptr || !tavro::editor::is_terrain(table, *there) ||
                    tavro::editor::terrain_level(*there) != 2 ||
                    world.cell(island.x + x, island.y + y).island != i) {
                    continue;
                }
                OpenLand land{i, x, y};
                for (const auto group :
                     {tavro::editor::TerrainGroup::ground, tavro::editor::TerrainGroup::forest,
                      tavro::editor::TerrainGroup::rock}) {
                    const auto pieces = tavro::editor::terrain_pieces(table, group);
                    for (std::size_t k = 0; k < pieces.size(); ++k) {
                        const ta::BuildingType* piece = pieces[k];
                        if (piece == there || piece->size_x != 1 || piece->size_y != 1) continue;
                        if (land.planned == nullptr) {
                            land.planned = piece;
                        } else if (land.brushed == nullptr && piece != land.planned) {
                            land.brushed = piece;
                            land.group = group;
                            land.index = k;
                        }
                    }
                }
                if (land.brushed != nullptr) return land;
            }
        }
    }
    return std::nullopt;
}

// The terrain preview runs after the blueprints and is taken back before the
// saved cells are: a brush dab over a blueprint of terrain shows the dab, and
// afterwards both layers hold what they held, also when an exception leaves
// the frame.
TEST(TerrainPreview, TheStrokeGoesBeforeTheSavedCells) {
    Preview p;
    ASSERT_TRUE(p.viewer);
    p.world().simulation_state.clear();
    const std::optional<OpenLand> land = open_land(p);
    ASSERT_TRUE(land) << "the sample has no open land";
    const ts::WorldIsland& island = p.world().islands[land->island];
    p.world().blueprints = {{p.viewer->local_player, land->island, land->planned->id,
                             static_cast<std::int32_t>(land->x), static_cast<std::int32_t>(land->y), 0, 0}};
    MapViewer::EditorSession& session = open_terrain_page(p);
    session.terrain.tool = EditorTerrain::kBrush;
    session.terrain.group = static_cast<std::uint8_t>(land->group);
    session.terrain.piece = land->index;
    EXPECT_TRUE(tavro_test::viewer::aim_at_tile(
        *p.viewer->input, tavro::render::TilePos{island.x + land->x, island.y + land->y}));

    std::uint16_t during = 0;
    p.viewer->seams.during_preview = [&] { during = island.map.cell(land->x, land->y).graphic; };
    p.render();
    EXPECT_EQ(during, land->brushed->gfx);

    // Without the terrain page, with a stroke under way or another tool, the
    // blueprint shows.
    EditorPanel& panel = *p.viewer->hud->editor_panel;
    const std::function<void(MapViewer::EditorSession&)> idle[] = {
        [&panel](MapViewer::EditorSession&) { panel.page = EditorPanel::Page::document; },
        [&p](MapViewer::EditorSession& s) {
            s.stroke = std::make_unique<tavro::editor::TerrainStroke>(p.world(), p.viewer->buildings);
        },
        [](MapViewer::EditorSession& s) { s.terrain.tool = 1; },
        [](MapViewer::EditorSession& s) { s.terrain.tool = EditorTerrain::kPaste; },
    };
    for (const auto& change : idle) {
        const EditorTerrain kept = session.terrain;
        change(session);
        p.render();
        EXPECT_EQ(during, land->planned->gfx);
        session.terrain = kept;
        session.stroke.reset();
        panel.page = EditorPanel::Page::terrain;
    }

    const std::uint64_t before = island_layers_hash(p.world());
    p.viewer->seams.during_preview = [] { throw std::runtime_error("mid-preview"); };
    EXPECT_THROW(p.viewer->render(), std::runtime_error);
    EXPECT_EQ(island_layers_hash(p.world()), before);
}

// A paste previews the clip centred on the mouse tile; off the islands it is
// refused.
TEST(TerrainPreview, PasteCentredOnTheMouse) {
    Preview p;
    ASSERT_TRUE(p.viewer);
    p.world().simulation_state.clear();
    const std::optional<OpenLand> land = open_land(p);
    ASSERT_TRUE(land);
    const ts::WorldIsland& island = p.world().islands[land->island];
    MapViewer::EditorSession& session = open_terrain_page(p);
    session.terrain.tool = EditorTerrain::kPaste;
    session.clip.width = 3;
    session.clip.height = 4;
    session.clip.land.assign(12, 1);
    session.clip.pieces = {{land->brushed->id, 0, 1, 1}};
    EXPECT_TRUE(tavro_test::viewer::aim_at_tile(
        *p.viewer->input, tavro::render::TilePos{island.x + land->x, island.y + land->y}));
    std::uint16_t during = 0;
    p.viewer->seams.during_preview = [&] { during = island.map.cell(land->x, land->y).graphic; };
    p.render();
    EXPECT_EQ(during, land->brushed->gfx);
    EXPECT_FALSE(session.paste_refused);

    // The open sea: no island under the mouse.
    std::optional<tavro::render::TilePos> sea;
    for (std::uint32_t y = 0; y < p.world().height && !sea; ++y) {
        for (std::uint32_t x = 0; x < p.world().width && !sea; ++x) {
            if (p.world().cell(x, y).island >= p.world().islands.size()) sea = tavro::render::TilePos{x, y};
        }
    }
    ASSERT_TRUE(sea);
    EXPECT_TRUE(tavro_test::viewer::aim_at_tile(*p.viewer->input, *sea));
    p.render();
    EXPECT_TRUE(session.paste_refused);
    tavro_test::viewer::aim_off_map(*p.viewer->input);
    p.render();
    EXPECT_FALSE(session.paste_refused) << "cleared every frame";
}

// Frames with random tool states (builds, copies, demolitions and moves of any
// type, place and rotation, overlapping or half off the map), random
// blueprints, some of another player, and now and then an open editor with
// its object ghost, brush and paste, leave every cell of both layers of every
// island as it was, also when an exception leaves the preview half done.
TEST(Render, RandomToolStatesLeaveNoTrace) {
    Preview p;
    ASSERT_TRUE(p.viewer);
    ts::World& world = p.world();
    world.simulation_state.clear();  // an edited map: the editor's strokes may write
    const ta::BuildingTable& table = p.viewer->buildings;
    std::vector<std::uint32_t> types;
    std::vector<std::uint32_t> terrain;
    for (const auto& type : table.types) {
        if (type.id == 0) continue;
        types.push_back(type.id);
        if (tavro::editor::is_terrain(table, type)) terrain.push_back(type.id);
    }
    std::vector<std::pair<std::uint16_t, ts::MovablePiece>> movable;
    for (std::uint16_t i = 0; i < world.islands.size(); ++i) {
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(world.islands[i].map.height); ++y) {
            for (std::int32_t x = 0; x < static_cast<std::int32_t>(world.islands[i].map.width); ++x) {
                const ts::MovablePiece piece =
                    ts::movable_at(world, table, p.viewer->local_player, i, {x, y});
                if (piece.status == ts::MovablePiece::movable && piece.origin == ts::TilePos{x, y})
                    movable.emplace_back(i, piece);
            }
        }
    }
    ASSERT_FALSE(types.empty());
    ASSERT_FALSE(terrain.empty());
    ASSERT_FALSE(movable.empty());
    // The world tiles of land of no city, where the editor's terrain tools
    // may write.
    std::vector<tavro::render::TilePos> open;
    for (const ts::WorldIsland& island : world.islands) {
        for (std::uint32_t y = 0; y < island.map.height; ++y) {
            for (std::uint32_t x = 0; x < island.map.width; ++x) {
                const ta::BuildingType* there = ts::type_of_graphic(table, island.map.cell(x, y).graphic);
                if (island.map.cell(x, y).city == 255 && there != nullptr &&
                    tavro::editor::is_terrain(table, *there) && tavro::editor::terrain_level(*there) == 2) {
                    open.push_back(tavro::render::TilePos{island.x + x, island.y + y});
                }
            }
        }
    }
    ASSERT_FALSE(open.empty());

    const std::uint64_t before = island_layers_hash(world);
    const auto ground_hash = [&] {
        std::vector<std::uint8_t> bytes;
        for (const ts::WorldIsland& island : world.islands) {
            for (const ts::MapCell& cell : island.map.ground) {
                bytes.insert(bytes.end(), {static_cast<std::uint8_t>(cell.graphic),
                                           static_cast<std::uint8_t>(cell.graphic >> 8), cell.rotation});
            }
        }
        return hc::xxh64(bytes, 0);
    };
    const std::uint64_t ground_before = ground_hash();
    int terrain_frames = 0;
    std::mt19937 random(31);
    const auto below = [&](std::uint64_t n) { return static_cast<std::uint32_t>(random() % n); };
    const auto any_of = [&](const std::vector<std::uint32_t>& list) { return list[below(list.size())]; };
    const Refusal refusals[] = {Refusal::ok,      Refusal::terrain, Refusal::outside_city,
                                Refusal::no_wood, Refusal::no_gold, Refusal::overlaps};
    // An island (sometimes one the world lacks) and a place on it, up to two
    // tiles off its map.
    const auto somewhere = [&](std::uint16_t& island, std::int32_t& x, std::int32_t& y) {
        island = static_cast<std::uint16_t>(below(world.islands.size() + (below(8) == 0 ? 1 : 0)));
        const std::uint32_t w = island < world.islands.size() ? world.islands[island].map.width : 8;
        const std::uint32_t h = island < world.islands.size() ? world.islands[island].map.height : 8;
        x = static_cast<std::int32_t>(below(w + 4)) - 2;
        y = static_cast<std::int32_t>(below(h + 4)) - 2;
    };
    for (int frame = 0; frame < 120; ++frame) {
        SCOPED_TRACE(frame);
        world.blueprints.clear();
        for (std::uint32_t n = below(12); n > 0; --n) {
            ts::Blueprint blueprint{};
            blueprint.player = below(4) == 0 ? static_cast<std::uint8_t>(p.viewer->local_player + 1)
                                             : p.viewer->local_player;
            somewhere(blueprint.island, blueprint.x, blueprint.y);
            blueprint.building = any_of(below(3) == 0 ? terrain : types);
            blueprint.rotation = static_cast<std::uint8_t>(below(4));
            world.blueprints.push_back(blueprint);
        }
        p.refusals.clear();
        for (int i = 0; i < 4; ++i) p.refusals.push_back(refusals[below(std::size(refusals))]);

        BuildTool& tool = p.viewer->build_tool;
        tool = BuildTool(p.viewer->buildings);
        ts::BuildOrder order;
        order.player = p.viewer->local_player;
        std::int32_t x = 0;
        std::int32_t y = 0;
        somewhere(order.island, x, y);
        for (std::uint32_t n = 1 + below(4); n > 0; --n) {
            order.items.push_back(ts::BuildItem{any_of(types), x + static_cast<std::int32_t>(below(6)),
                                                y + static_cast<std::int32_t>(below(6)),
                                                static_cast<std::uint8_t>(below(4)), 0});
        }
        const auto mode = static_cast<BuildTool::Mode>(below(5));
        if (mode == BuildTool::Mode::copy && below(2) == 0) {
            BuildTool::Layout layout;
            for (const ts::BuildItem& item : order.items) {
                const ta::BuildingType& type = *table.by_id(item.building);
                layout.items.push_back({item.building, item.x - x, item.y - y, item.rotation,
                                        static_cast<std::int32_t>(type.size_x),
                                        static_cast<std::int32_t>(type.size_y)});
            }
            layout.width = 8;
            layout.height = 8;
            (void)tool.hold_layout(layout);
        } else {
            tool.set_mode(mode);
        }
        tool.index = below(tool.buildings.size());
        tool.rotation = static_cast<std::uint8_t>(below(4));
        tool.blueprints = below(3) == 0;
        if (below(2) == 0) {
            BuildTool::Spot start;
            somewhere(start.island, start.x, start.y);
            tool.press(start);
        }
        if (mode == BuildTool::Mode::move && below(4) != 0) {
            const auto& [island, piece] = movable[below(movable.size())];
            tool.moving = BuildTool::Moving{island, piece.origin, below(5) != 0 ? piece.type : nullptr};
        }
        p.viewer->state->simulation.rules.moving = static_cast<std::uint8_t>(below(3));
        std::uint16_t spot_island = 0;
        somewhere(spot_island, x, y);
        // The mouse over the spot, an open tile, any tile or nothing.
        const bool at_spot = below(5) != 0;
        std::optional<tavro::render::TilePos> at_tile;
        if (below(2) == 0) {
            at_tile = open[below(open.size())];
        } else if (below(2) == 0) {
            at_tile = tavro::render::TilePos{below(world.width), below(world.height)};
        }
        tavro_test::viewer::aim_off_map(*p.viewer->input);
        if (at_tile) {
            (void)tavro_test::viewer::aim_at_tile(*p.viewer->input, *at_tile);
        } else if (at_spot) {
            (void)tavro_test::viewer::aim_at_spot(*p.viewer->input, BuildTool::Spot{spot_island, x, y});
        }

        p.viewer->editor_session.reset();
        if (below(3) != 0) {
            MapViewer::EditorSession& session = tavro_test::viewer::open_session(*p.viewer);
            // Any object setting of the palette; the ghost shows on the
            // objects page.
            session.objects.tool = static_cast<tavro::app::EditorObjects::Tool>(below(3) == 0 ? below(7) : 0);
            session.objects.group = below(12);
            session.objects.piece = below(8);
            session.objects.rotation = static_cast<std::uint8_t>(below(4));
            session.objects.owner = below(6);
            const std::uint32_t page = below(4);
            p.viewer->hud->editor_panel->page = page == 0   ? EditorPanel::Page::document
                                                : page == 1 ? EditorPanel::Page::objects
                                                            : EditorPanel::Page::terrain;
            if (below(6) == 0) {
                session.stroke =
                    std::make_unique<tavro::editor::TerrainStroke>(p.world(), p.viewer->buildings);
            }
            session.stroke_counter = random();
            session.terrain.tool = below(2) == 0 ? EditorTerrain::kBrush : EditorTerrain::kPaste;
            session.terrain.group = static_cast<std::uint8_t>(below(below(4) == 0 ? 8 : 2));
            session.terrain.piece = below(below(4) == 0 ? 3 : 2);
            session.terrain.brush = static_cast<std::uint8_t>(below(8));
            session.terrain.rotation = static_cast<std::uint8_t>(below(4));
            session.terrain.paste_exact = static_cast<std::uint8_t>(below(2));
            session.clip.width = below(6);
            session.clip.height = below(6);
            session.clip.land.assign(std::size_t{session.clip.width} * session.clip.height, 1);
            for (std::uint32_t n = below(6); n > 0 && session.clip.width > 0 && session.clip.height > 0;
                 --n) {
                session.clip.pieces.push_back({any_of(terrain), static_cast<std::uint8_t>(below(4)),
                                               below(session.clip.width), below(session.clip.height)});
            }
        }

        const bool fail = below(3) == 0;
        p.viewer->seams.during_preview = [&, fail] {
            // Only the editor's strokes write the ground layer.
            if (ground_hash() != ground_before) ++terrain_frames;
            if (fail) throw std::runtime_error("mid-preview");
        };
        if (fail) {
            EXPECT_THROW(p.viewer->render(), std::runtime_error);
        } else {
            p.viewer->render();
        }
        ASSERT_EQ(island_layers_hash(world), before);
    }
    EXPECT_GT(terrain_frames, 2) << "the editor's strokes were tried";
}

// A brush dab of a one-tile piece covers the brush's square about the mouse
// tile where the land takes it.
TEST(TerrainPreview, TheBrushCoversItsSquare) {
    Preview p;
    ASSERT_TRUE(p.viewer);
    p.world().simulation_state.clear();
    const std::optional<OpenLand> land = open_land(p);
    ASSERT_TRUE(land);
    const ts::WorldIsland& island = p.world().islands[land->island];
    MapViewer::EditorSession& session = open_terrain_page(p);
    session.terrain.group = static_cast<std::uint8_t>(land->group);
    session.terrain.piece = land->index;
    session.terrain.brush = 2;  // three tiles
    const std::uint32_t x = land->x + 1;
    const std::uint32_t y = land->y + 1;
    EXPECT_TRUE(tavro_test::viewer::aim_at_tile(*p.viewer->input,
                                                tavro::render::TilePos{island.x + x, island.y + y}));
    const ts::IslandMap before = island.map;
    ts::IslandMap during;
    p.viewer->seams.during_preview = [&] { during = island.map; };
    p.render();
    std::size_t changed = 0;
    for (std::uint32_t ty = 0; ty < before.height; ++ty) {
        for (std::uint32_t tx = 0; tx < before.width; ++tx) {
            if (during.cell(tx, ty) == before.cell(tx, ty)) continue;
            ++changed;
            EXPECT_TRUE(tx + 1 >= x && tx <= x + 1 && ty + 1 >= y && ty <= y + 1) << tx << "," << ty;
            EXPECT_EQ(during.cell(tx, ty).graphic, land->brushed->gfx);
            EXPECT_EQ(during.ground_cell(tx, ty), during.cell(tx, ty));
            EXPECT_EQ(before.cell(tx, ty).city, 255);
        }
    }
    EXPECT_GT(changed, 0u);
}

// In the editor the editor's lighting replaces the game's; the open editor
// has none yet.
TEST(TerrainPreview, TheEditorLightsNothingOfTheGame) {
    Preview p;
    ASSERT_TRUE(p.viewer);
    p.viewer->hud = std::make_unique<Hud>();
    p.viewer->hud->mode = Hud::kBuildPage;
    p.render();
    EXPECT_EQ(p.viewer->lighting.mode, tavro::render::TileLighting::territory_mode);
    tavro_test::viewer::open_session(*p.viewer);
    p.render();
    EXPECT_EQ(p.viewer->lighting.mode, tavro::render::TileLighting::off);
}

TEST(RefusalText, BeyondTheLastValueIsUnknown) {
    EXPECT_EQ(refusal_text(static_cast<Refusal>(26)), text("build.refusal.unknown"));
    EXPECT_EQ(refusal_text(Refusal::no_gold), text("build.refusal.money"));
}

}  // namespace

namespace {

// The sample game with a road dragged in hand: the frame hatches exactly the
// dragged tiles, in the build preview's colour.
TEST(BuildPreview, ARoadDragHatchesItsTiles) {
    Preview p;
    ASSERT_TRUE(p.viewer && p.road);
    p.viewer->seams.plan_build = nullptr;
    BuildTool& tool = p.viewer->build_tool;
    const std::uint8_t me = p.viewer->local_player;
    // A line of four tiles the simulation would build now.
    std::optional<std::pair<BuildTool::Spot, BuildTool::Spot>> drag;
    const ts::IslandMap& map = p.map();
    tool.set_mode(BuildTool::Mode::build);
    ASSERT_TRUE(tool.select(p.road->id));
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(map.height) && !drag; ++y) {
        for (std::int32_t x = 0; x + 3 < static_cast<std::int32_t>(map.width) && !drag; ++x) {
            tool.press({0, x, y});
            const auto order = tool.build_order(p.world(), me, {0, x + 3, y});
            if (!order || order->items.size() != 4) continue;
            const ts::BuildPlan plan = ts::plan_build(p.world(), p.viewer->buildings, *order);
            if (std::all_of(plan.items.begin(), plan.items.end(),
                            [](const ts::PlannedBuild& item) { return item.refusal == Refusal::ok; })) {
                drag.emplace(BuildTool::Spot{0, x, y}, BuildTool::Spot{0, x + 3, y});
            }
        }
    }
    ASSERT_TRUE(drag) << "no free line for a road in the sample's town";
    tool.press(drag->first);
    ASSERT_TRUE(tavro_test::viewer::aim_at_spot(*p.viewer->input, drag->second));
    p.render();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> hatched;
    for (const auto& tile : p.viewer->hatch_tiles.tiles) hatched.emplace_back(tile.x, tile.y);
    std::sort(hatched.begin(), hatched.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> dragged;
    const ts::WorldIsland& island = p.world().islands[0];
    for (std::int32_t x = drag->first.x; x <= drag->second.x; ++x)
        dragged.emplace_back(island.x + static_cast<std::uint32_t>(x),
                             island.y + static_cast<std::uint32_t>(drag->first.y));
    std::sort(dragged.begin(), dragged.end());
    EXPECT_EQ(hatched, dragged);
    EXPECT_EQ(p.viewer->hatch_tiles.colour, kRefused) << "the preview's mark colour";
    EXPECT_EQ(p.viewer->preview_text,
              text("build.cost", {std::to_string(p.viewer->preview_plan.bill.money)}));
}

}  // namespace
