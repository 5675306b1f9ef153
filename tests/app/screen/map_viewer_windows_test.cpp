/*
 * Drives a MapViewer built on sample data through its blueprint and template window updates, and
 * checks what each leaves behind in the interface models, sent orders, template folder, notices
 * and standard error. Two fixtures share one pattern: a test queues requests on the Hud, runs the
 * viewer's update once, then compares the results with a table row. Both constructors return early
 * when the sample viewer cannot be built, so a test has to assert the viewer before it touches
 * anything else. The rows of a table share one viewer, so each row first puts back the state that
 * the row before it may have changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <variant>

#include "app/screen/map_viewer.h"
#include "halvkit/platform/clock.h"
#include "sim/construction/build_check.h"
#include "sim/world/world.h"
#include "tests/app/hud/build_page_fixture.h"
#include "tests/app/viewer_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace ts = tavro::sim;
namespace ta = tavro::assets;
using namespace tavro::app;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_options;

// The sample game with a stand-in interface, two blueprints in one city and
// one in another, and the orders the window sends.
struct Window {
    DataFolder data;
    std::unique_ptr<MapViewer> viewer;
    const ta::BuildingType* house = nullptr;
    std::vector<ts::BlueprintOrder> sent;
    std::uint8_t city = 0;

    Window() {
        MapViewer::Seams seams;
        seams.make_hud = [] { return std::make_unique<Hud>(); };
        viewer = tavro_test::viewer::sample_viewer(sample_options(), std::move(seams));
        if (!viewer) return;
        // The code below uses hud without checking it, so one is put in if the viewer came back
        // without any.
        if (!viewer->hud) viewer->hud = std::make_unique<Hud>();
        for (const ta::BuildingType& type : viewer->buildings.types) {
            // The first 2 by 2 type is taken because the tests need a footprint with tiles besides
            // its own corner: placed at (2, 2) it also covers (3, 3).
            if (type.id != 0 && type.size_x == 2 && type.size_y == 2) {
                house = &type;
                break;
            }
        }
        // The callback keeps a pointer to this fixture, so a Window must stay where it was built.
        // Commands other than blueprint orders are passed over and never reach sent.
        viewer->commands.watch = [this](const ts::Command& order) {
            if (const auto* blueprint = std::get_if<ts::BlueprintOrder>(&order)) sent.push_back(*blueprint);
        };
        ts::IslandMap& map = world().islands[0].map;
        // Blueprints at (2, 2) and (6, 2) on land of city 0, one at (2, 8) on city 1's.
        for (std::uint32_t y = 0; y < map.height; ++y) {
            // Ownership is written for the whole island, so a blueprint's city follows from its
            // row alone: y = 2 falls to city 0 and y = 8 to city 1.
            for (std::uint32_t x = 0; x < map.width; ++x)
                map.set_owner(x, y, viewer->local_player, y < 6 ? 0 : 1);
        }
        const std::uint8_t player = viewer->local_player;
        // Without a house there is nothing to place, and the window stays as the viewer made it.
        // Tests assert house together with viewer for this reason.
        if (house == nullptr) return;
        // Only the first two should count for the window's city: the third stands on city 1's land
        // and the fourth belongs to the next player number.
        world().blueprints = {{player, 0, house->id, 2, 2, 0, 0},
                              {player, 0, house->id, 6, 2, 0, 0},
                              {player, 0, house->id, 2, 8, 0, 0},
                              {static_cast<std::uint8_t>(player + 1), 0, house->id, 8, 8, 0, 0}};
        tavro::app::BlueprintWindow& window = viewer->hud->blueprint_window;
        viewer->hud->blueprint_open = true;
        window.island = 0;
        window.tile = {2, 2};
    }
    ts::World& world() { return viewer->state->world; }
    tavro::app::BlueprintWindow& window() { return viewer->hud->blueprint_window; }
    BlueprintModel& model() { return viewer->hud->blueprint_model; }
    // The window's answers since the last frame, by their numbers.
    void answered(const std::vector<std::uint8_t>& clicks) {
        // Clicks left from an earlier step are dropped first, so the next update sees exactly the
        // given numbers in the given order.
        viewer->hud->blueprint_requests.clear();
        for (const std::uint8_t click : clicks)
            viewer->hud->blueprint_requests.push_back(
                static_cast<tavro::app::BlueprintWindow::Result>(click));
    }
    std::vector<std::uint8_t> unanswered() const {
        // Turned back into plain numbers so that a test can compare them with the list it passed
        // to answered().
        std::vector<std::uint8_t> clicks;
        for (const auto request : viewer->hud->blueprint_requests)
            clicks.push_back(static_cast<std::uint8_t>(request));
        return clicks;
    }
};

TEST(BlueprintWindow, TheModelComesFromTheWorld) {
    Window w;
    ASSERT_TRUE(w.viewer && w.house);
    w.viewer->update_blueprint_window();
    const BlueprintModel& model = w.model();
    ASSERT_TRUE(model.shown);
    EXPECT_TRUE(w.viewer->hud->blueprint_open);
    // Of the four blueprints, (2, 2) and (6, 2) count. (2, 8) is the player's own but lies in city
    // 1, and (8, 8) is another player's.
    EXPECT_EQ(model.count, 2u) << "the city's own blueprints";
    EXPECT_EQ(model.bill.money, w.house->cost_money);
    EXPECT_EQ(model.bill.wood, w.house->cost_wood);
    // The single bill is checked against the type's own cost fields, the city's against
    // build_costs() for one house, doubled because both blueprints in the city are houses.
    const ts::BuildBill each = ts::build_costs(w.viewer->buildings, *w.house);
    EXPECT_EQ(model.city_bill.money, 2 * each.money);
    EXPECT_EQ(model.city_bill.tools, 2 * each.tools);
    EXPECT_FALSE(model.automatic);
    EXPECT_TRUE(w.sent.empty());
}

// Clicks since the last frame become orders in the order clicked; the
// automatic switch sends the opposite of what the world holds now.
TEST(BlueprintWindow, ClicksBecomeOrders) {
    Window w;
    ASSERT_TRUE(w.viewer && w.house);
    const std::uint8_t player = w.viewer->local_player;
    // Clicks 2 and 5 give orders bound to the window's tile, with 255 where the orders for clicks
    // 3 and 4 carry 0. Click 3 sends the same order number as click 2 but with empty tile fields.
    // Clicks 0 and 1 send nothing, and in {5, 1, 2} the 1 in the middle does not keep the 2 from
    // being sent.
    const struct {
        std::vector<std::uint8_t> clicks;
        bool automatic;
        std::vector<ts::BlueprintOrder> orders;
    } cases[] = {
        {{2, 5},
         false,
         {{player, 2, 0, {}, {2, 2}, {2, 2}, 255, false}, {player, 1, 0, {}, {2, 2}, {2, 2}, 255, false}}},
        {{5, 1, 2},
         false,
         {{player, 1, 0, {}, {2, 2}, {2, 2}, 255, false}, {player, 2, 0, {}, {2, 2}, {2, 2}, 255, false}}},
        {{3}, false, {{player, 2, 0, {}, {}, {}, 0, false}}},
        {{4}, false, {{player, 3, 0, {}, {}, {}, 0, true}}},
        {{4}, true, {{player, 3, 0, {}, {}, {}, 0, false}}},
        {{1, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.clicks));
        w.sent.clear();
        w.world().blueprint_auto.clear();
        // An entry in blueprint_auto means the switch is on, an empty list means off. Click 4
        // therefore sends true in the row without an entry and false in the row with one.
        if (c.automatic) w.world().blueprint_auto.push_back({player, 0, 0});
        w.answered(c.clicks);
        w.viewer->update_blueprint_window();
        EXPECT_EQ(w.sent, c.orders);
        EXPECT_TRUE(w.unanswered().empty());
        // The update only sends the order and leaves the world alone, so the model still shows the
        // state the row set up, even after click 4. For the same reason the blueprint at (2, 2) is
        // still there for the next row.
        EXPECT_EQ(w.model().automatic, c.automatic);
    }
}

// Of two blueprints at the window's tile the one placed later is shown.
TEST(BlueprintWindow, TheLaterOfTwoBlueprintsAtItsTile) {
    Window w;
    ASSERT_TRUE(w.viewer && w.house);
    const ta::BuildingType* other = nullptr;
    for (const ta::BuildingType& type : w.viewer->buildings.types) {
        // The money cost has to differ from the house's, or the bill could not tell which of the
        // two blueprints is shown.
        if (type.id != 0 && type.id != w.house->id && type.cost_money != w.house->cost_money) {
            other = &type;
            break;
        }
    }
    ASSERT_NE(other, nullptr);
    // Appending to the list is what makes this blueprint the later one. It shares tile (2, 2) with
    // the first house.
    w.world().blueprints.push_back({w.viewer->local_player, 0, other->id, 2, 2, 0, 0});
    w.viewer->update_blueprint_window();
    ASSERT_TRUE(w.model().shown);
    EXPECT_EQ(w.model().bill.money, other->cost_money);
    // Both blueprints on the shared tile count, along with the one at (6, 2).
    EXPECT_EQ(w.model().count, 3u);
}

// A window closed, or whose blueprint is gone or only covers its tile, sends
// nothing.
TEST(BlueprintWindow, AVanishedBlueprintClosesTheWindow) {
    Window w;
    ASSERT_TRUE(w.viewer && w.house);
    // A closed window has its clicks consumed without an order, unlike the open windows below,
    // whose clicks stay queued when no blueprint is found.
    w.viewer->hud->blueprint_open = false;
    w.answered({2});
    w.viewer->update_blueprint_window();
    EXPECT_TRUE(w.unanswered().empty()) << "a closed window drops its clicks";
    EXPECT_TRUE(w.sent.empty());

    // A blueprint matches by its own tile, not its footprint: the house at (2, 2) covers (3, 3),
    // yet a window on (3, 3) finds nothing.
    const struct {
        ts::TilePos tile;
        const char* why;
    } cases[] = {{{3, 3}, "a tile the blueprint only covers"},
                 {{8, 8}, "another player's blueprint"},
                 {{0, 0}, "none"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The row before closed the window and cleared shown, so both are set again. Otherwise the
        // checks below would pass without the update doing anything.
        w.viewer->hud->blueprint_open = true;
        w.window().tile = c.tile;
        w.model().shown = true;
        w.answered({2});
        w.viewer->update_blueprint_window();
        EXPECT_FALSE(w.viewer->hud->blueprint_open);
        EXPECT_FALSE(w.model().shown);
        EXPECT_EQ(w.unanswered(), std::vector<std::uint8_t>{2}) << "the clicks stay";
        // sent is not cleared between rows, so this also covers the rows before.
        EXPECT_TRUE(w.sent.empty());
    }
}

// The sample game with a stand-in interface and two stored templates:
// "Farm" of a building the game knows and "Strange" of one it does not.
struct Templates {
    DataFolder data;
    std::unique_ptr<MapViewer> viewer;
    BuildTool::Layout farm;
    // Initialised from data.path, so data has to stay declared above it.
    std::filesystem::path folder = data.path / "templates";

    Templates() {
        MapViewer::Seams seams;
        seams.make_hud = [] { return std::make_unique<Hud>(); };
        viewer = tavro_test::viewer::sample_viewer(sample_options(), std::move(seams));
        if (!viewer) return;
        if (!viewer->hud) viewer->hud = std::make_unique<Hud>();
        for (const ta::BuildingType& type : viewer->buildings.types) {
            if (type.id != 0) {
                // One item in a layout of width 2. The width is wider than an item needs to show
                // later that a list entry takes it from the layout.
                farm = {{{type.id, 0, 0, 0, 1, 1}}, 2, 1, 0, 0};
                break;
            }
        }
    }

    // The files, the tool and the interface as each case starts.
    void reset(std::uint32_t page) {
        // Files of the row before would otherwise remain, such as a saved 3.txt or the directory
        // that blocks a save.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // With 1.txt and 2.txt in use, the next template saved goes to 3.txt, which the save test
        // relies on.
        std::ofstream(folder / "1.txt", std::ios::binary) << write_template({"Farm", farm, {}});
        std::ofstream(folder / "2.txt", std::ios::binary)
            << write_template({"Strange", {{{4000000000u, 0, 0, 0, 1, 1}}, 1, 1, 0, 0}, {}});
        // The store held from the row before is dropped, so template_store() answers from the
        // files just written.
        viewer->templates.reset();
        viewer->build_tool = BuildTool(viewer->buildings);
        viewer->presenter.notify({}, {}, 0);
        viewer->template_notice_until = 0;
        // One selected unit makes it visible whether a request drops the selection.
        viewer->input->selection.units = {{tavro::ui::UnitRef::kShip, 1}};
        Hud& hud = *viewer->hud;
        hud.mode = page;
        hud.build_panel = std::make_unique<tavro::app::BuildPanel>(tavro_test::build_page::sample_bau(),
                                                                   tavro::ui::build_menu(), nullptr);
        hud.template_window.open_list();
        // A single entry named "stale" marks the list as untouched: it is still there afterwards
        // unless the update rebuilt the list.
        hud.templates_model = {};
        hud.templates_model.entries.resize(1);
        hud.templates_model.entries[0].name = "stale";
    }

    // Carries the requests out; what went to standard error.
    std::string run(std::vector<TemplateRequest> requests) {
        viewer->hud->template_requests = std::move(requests);
        // Capture starts right before the update and ends right after it, so the log holds only
        // what the update wrote. googletest allows one such capture at a time.
        testing::internal::CaptureStderr();
        viewer->update_template_window();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(viewer->hud->template_requests.empty());
        return log;
    }

    std::vector<std::string> names() {
        std::vector<std::string> names;
        for (const BuildTemplate& entry : viewer->template_store().templates) names.push_back(entry.name);
        return names;
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (const TemplateEntry& entry : viewer->hud->templates_model.entries) names.push_back(entry.name);
        return names;
    }
};

TEST(TemplateRequests, TheStoreIsTheDataFoldersTemplates) {
    Templates t;
    ASSERT_TRUE(t.viewer);
    t.reset(0);
    EXPECT_EQ(t.viewer->template_store().folder, t.folder);
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Farm", "Strange"}));
}

// Taking a template switches to the build page (answering what the page
// asks), holds its layout in the copy tool and closes the window.
TEST(TemplateRequests, TakeHoldsTheLayout) {
    Templates t;
    ASSERT_TRUE(t.viewer);
    // The index counts in the store's list: 0 is Farm, 1 is Strange and 2 is one past the end.
    // Strange exists but its only building is unknown, so taking it still switches the page before
    // it is refused, while index 2 changes nothing at all.
    const struct {
        const char* what;
        std::uint32_t page;
        std::uint64_t index;
        bool switched;  // to the build page
        bool held;
        bool refused;
    } cases[] = {
        {"from another page", Hud::kInformationPage, 0, true, true, false},
        {"on the build page", Hud::kBuildPage, 0, false, true, false},
        {"nothing this game knows", Hud::kInformationPage, 1, true, false, true},
        {"no such template", Hud::kInformationPage, 2, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t.reset(c.page);
        const std::string log = t.run({{TemplateRequest::kTake, c.index, {}}});
        const Hud& hud = *t.viewer->hud;
        const BuildTool& tool = t.viewer->build_tool;
        EXPECT_EQ(hud.mode, c.switched ? Hud::kBuildPage : c.page);
        // A refused template leaves the tool in copy mode with nothing held, so the mode alone
        // does not tell that a layout was taken.
        EXPECT_EQ(tool.mode, c.held || c.refused ? BuildTool::Mode::copy : BuildTool::Mode::none);
        EXPECT_EQ(tool.held, c.held ? std::optional(t.farm) : std::nullopt);
        ASSERT_TRUE(hud.build_panel);
        EXPECT_EQ(hud.build_panel->copy(), c.held);
        // The window closes only on success. After a refusal it stays open.
        EXPECT_EQ(hud.template_window.is_open(), !c.held);
        // Switching to the build page takes up its building, which drops the units too.
        EXPECT_EQ(t.viewer->input->selection.units.empty(), c.held || c.switched);
        EXPECT_EQ(t.viewer->presenter.notice(), c.refused ? tavro::ui::tr("template.unknown") : "");
        EXPECT_EQ(log, c.refused ? "notice: template holds nothing this game knows\n" : "");
        // Taking a template sets no deadline, even when it shows a notice. Only the save test
        // expects one.
        EXPECT_EQ(t.viewer->template_notice_until, 0u);
    }
}

// Renaming and removing change the store and refresh the window's list,
// also when the store refused.
TEST(TemplateRequests, RenameAndRemoveRefreshTheList) {
    Templates t;
    ASSERT_TRUE(t.viewer);
    const std::string failed = tavro::ui::tr("template.failed");
    // Renaming to blanks or at a missing index gives a notice and a log line, while removing a
    // missing index is silent. All of them refresh the list. Request number 9 matches no known
    // kind and leaves even the "stale" entry in place.
    const struct {
        const char* what;
        TemplateRequest request;
        std::vector<std::string> names;
        bool refreshed;
        std::string notice;
        std::string log;
    } cases[] = {
        {"rename", {TemplateRequest::kRename, 0, "Barn"}, {"Barn", "Strange"}, true, "", ""},
        {"rename sorts", {TemplateRequest::kRename, 0, "Zoo"}, {"Strange", "Zoo"}, true, "", ""},
        {"rename to blanks",
         {TemplateRequest::kRename, 1, "  "},
         {"Farm", "Strange"},
         true,
         failed,
         "notice: template not renamed\n"},
        {"rename no template",
         {TemplateRequest::kRename, 2, "Barn"},
         {"Farm", "Strange"},
         true,
         failed,
         "notice: template not renamed\n"},
        {"remove", {TemplateRequest::kRemove, 0, {}}, {"Strange"}, true, "", ""},
        {"remove no template", {TemplateRequest::kRemove, 2, {}}, {"Farm", "Strange"}, true, "", ""},
        {"an unknown request", {9, 0, "Barn"}, {"Farm", "Strange"}, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t.reset(Hud::kBuildPage);
        const std::string log = t.run({c.request});
        EXPECT_EQ(t.names(), c.names);
        EXPECT_EQ(t.listed(), c.refreshed ? c.names : std::vector<std::string>{"stale"});
        EXPECT_EQ(t.viewer->presenter.notice(), c.notice);
        EXPECT_EQ(log, c.log);
        // What the store holds is what the folder holds.
        TemplateStore reread;
        reread.folder = t.folder;
        reread.load();
        EXPECT_EQ(reread.templates, t.viewer->template_store().templates);
    }
}

// Only a layout in the copy tool's hand is saved; the notice of a save
// outlasts the tool's own status text for three seconds.
TEST(TemplateRequests, SaveStoresTheHeldLayout) {
    Templates t;
    ASSERT_TRUE(t.viewer);
    const struct {
        const char* what;
        BuildTool::Mode mode;
        bool holding;
        bool blocked;  // the new file cannot be written
        bool saved;
        std::string notice;
        std::string log;
    } cases[] = {
        {"saved", BuildTool::Mode::copy, true, false, true, tavro::ui::tr("template.saved", {"Mill"}),
         "notice: template saved\n"},
        {"fails", BuildTool::Mode::copy, true, true, false, tavro::ui::tr("template.failed"),
         "notice: template not saved\n"},
        {"nothing held", BuildTool::Mode::copy, false, false, false, "", ""},
        {"not copying", BuildTool::Mode::build, true, false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t.reset(Hud::kBuildPage);
        BuildTool& tool = t.viewer->build_tool;
        if (c.holding) {
            ASSERT_TRUE(tool.hold_layout(t.farm));
        }
        // Set after hold_layout() so that the row's mode stands whatever mode holding a layout
        // leaves. This is how the last row holds a layout without copying.
        tool.mode = c.mode;
        // A directory with something in it takes the name of the temporary file, so the save can
        // neither open it as a file nor replace it with a plain remove.
        if (c.blocked) std::filesystem::create_directories(t.folder / "3.txt.tmp" / "x");
        // The clock is read on both sides of the update because its own reading is unknown. With
        // 1000 before and 1004 after, the deadline must lie between 4000 and 4004.
        const std::uint64_t before = halvkit::platform::ticks_ms();
        const std::string log = t.run({{TemplateRequest::kSave, 0, "Mill"}});
        const std::uint64_t after = halvkit::platform::ticks_ms();
        const std::vector<std::string> kept = {"Farm", "Strange"};
        // Mill is written to 3.txt but sorts by name, between Farm and Strange.
        const std::vector<std::string> added = {"Farm", "Mill", "Strange"};
        EXPECT_EQ(t.names(), c.saved ? added : kept);
        if (c.saved) {
            std::ifstream file(t.folder / "3.txt", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // Reading the file back has to yield the same name and layout, with the third member
            // empty.
            EXPECT_EQ(read_template(text), std::optional(BuildTemplate{"Mill", t.farm, {}}));
            EXPECT_GE(t.viewer->template_notice_until, before + 3000);
            EXPECT_LE(t.viewer->template_notice_until, after + 3000);
        } else {
            // A failed save shows its notice too, but sets no deadline, so the 0 from reset()
            // remains.
            EXPECT_EQ(t.viewer->template_notice_until, 0u);
        }
        EXPECT_EQ(t.viewer->presenter.notice(), c.notice);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(t.listed(), std::vector<std::string>{"stale"}) << "a save leaves the list to the window";
        EXPECT_EQ(tool.held.has_value(), c.holding) << "the tool keeps its layout";
    }
}

}  // namespace

namespace {

// The list's entries come with their previews and costs; what the game does
// not know is left out of them.
TEST(TemplateRequests, TheListShowsWhatEachTemplateHolds) {
    Templates t;
    ASSERT_TRUE(t.viewer);
    t.reset(Hud::kBuildPage);
    // Called directly, without a request. It replaces the "stale" entry with one for each stored
    // template.
    t.viewer->show_templates();
    const TemplatesModel& model = t.viewer->hud->templates_model;
    ASSERT_EQ(model.entries.size(), 2u);
    const TemplateEntry& farm = model.entries[0];
    EXPECT_EQ(farm, template_entry("Farm", t.farm, t.viewer->buildings));
    ASSERT_EQ(farm.pieces.size(), 1u);
    EXPECT_EQ(farm.width, 2);
    const ta::BuildingType* type = t.viewer->buildings.by_id(t.farm.items[0].id);
    ASSERT_NE(type, nullptr);
    // The layout holds one building, so the entry's bill is that type's costs, in the order tools,
    // wood, bricks, cannons, money.
    EXPECT_EQ(farm.bill, (ts::BuildBill{type->cost_tools, type->cost_wood, type->cost_bricks,
                                        type->cost_cannons, type->cost_money}));
    const TemplateEntry& strange = model.entries[1];
    EXPECT_EQ(strange.name, "Strange");
    // The width is the layout's own and stays 1, although its only piece is left out as unknown.
    // Pieces, building count and bill come out empty.
    EXPECT_EQ(strange.width, 1);
    EXPECT_TRUE(strange.pieces.empty());
    EXPECT_EQ(strange.buildings, 0u);
    EXPECT_EQ(strange.bill, ts::BuildBill{});
    EXPECT_EQ(model.pending, TemplateEntry{}) << "the tool holds nothing";

    // pending describes the layout in the tool's hand. It is filled only when the list is shown
    // again, and has an empty name because the layout is not stored yet.
    ASSERT_TRUE(t.viewer->build_tool.hold_layout(t.farm));
    t.viewer->show_templates();
    EXPECT_EQ(t.viewer->hud->templates_model.pending, template_entry("", t.farm, t.viewer->buildings));
}

}  // namespace
