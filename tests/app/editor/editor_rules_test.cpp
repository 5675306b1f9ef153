#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/startup/endless_setup.h"
#include "app/startup/setup_texts.h"
#include "editor/random_elements.h"
#include "render/camera.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/app/viewer_fixture.h"
#include "tests/sim/world_compare.h"
#include "tools/halvwrite/planned_game.h"
#include "ui/catalogue.h"

namespace {

namespace ed = tavro::editor;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorModel;
using tapp::EditorRequest;
using tapp::SetupItem;
using tapp::SetupScope;
using tavro_test::editing::EditorScreen;
using Kind = EditorRequest::Kind;

constexpr std::uint64_t kDiceSeed = 42;

// The seed of every dice preview fixed, so that rolls repeat.
tapp::MapViewer::Seams fixed_dice() {
    tapp::MapViewer::Seams seams;
    seams.dice_seed = [] { return kDiceSeed; };
    return seams;
}

EditorRequest rules_request(Kind kind, std::uint64_t index = 0, std::uint32_t value = 0) {
    EditorRequest request(kind);
    request.index = index;
    request.value = value;
    return request;
}

std::optional<ts::Rules> map_rules(EditorScreen& e) {
    return ed::scenario_rules(e.world());
}

ts::Rules halvoria_rules() {
    return tapp::EndlessSetup::original(SetupScope::scenario).rules;
}

// The player's rules for scenarios made different from both rule sets the
// map may take, so that every source is told apart.
void give_player_rules(EditorScreen& e) {
    tapp::EndlessSetup setup = tapp::EndlessSetup::defaults(SetupScope::scenario);
    tapp::choose_next(setup, SetupItem::refund);
    tapp::choose_next(setup, SetupItem::ships);
    e.viewer->settings.scenario_setup = setup;
    ASSERT_NE(setup.rules, halvoria_rules());
    ASSERT_NE(setup.rules, tapp::EndlessSetup::defaults(SetupScope::scenario).rules);
}

// The rows of the rules page: the forty offered items with the editor's
// own labels for five of them, each with its setup tip; a map without rules
// of its own shows the player's.
TEST(EditorRules, TheRows) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    give_player_rules(e);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    const EditorModel model = e.viewer->editor_model();
    EXPECT_FALSE(model.rules_own);
    EXPECT_FALSE(model.rules_original);
    ASSERT_EQ(model.rules.size(), 40u);
    std::vector<SetupItem> items;
    for (unsigned i = 0; i <= 18; ++i) items.push_back(static_cast<SetupItem>(i));
    for (unsigned i = 29; i <= 35; ++i) items.push_back(static_cast<SetupItem>(i));
    for (unsigned i = 64; i <= 77; ++i) items.push_back(static_cast<SetupItem>(i));
    const std::vector<std::pair<SetupItem, std::string>> own_labels = {
        {SetupItem::trade_carts, "Traders per island"},
        {SetupItem::computer_cities, "AI cities"},
        {SetupItem::large_ships, "Ship holds"},
        {SetupItem::ship_purchases, "AI buys ships"},
        {SetupItem::reveal, "Known at start"}};
    for (std::size_t row = 0; row < items.size(); ++row) {
        const SetupItem item = items[row];
        SCOPED_TRACE(row);
        std::string label = tapp::setup_label(item);
        for (const auto& [own, text] : own_labels) {
            if (own == item) label = text;
        }
        EXPECT_EQ(model.rules[row].label, label);
        EXPECT_EQ(model.rules[row].value, tapp::setup_value(e.viewer->settings.scenario_setup, item));
        const std::string tip_key = std::string(tapp::setup_label_key(item)) + ".tip";
        EXPECT_TRUE(tavro::ui::has_text(tip_key)) << tip_key;
        EXPECT_EQ(model.rules[row].tip, tavro::ui::tr(tip_key));
    }
    EXPECT_NE(model.rules[0].value,
              tapp::setup_value(tapp::EndlessSetup::defaults(SetupScope::scenario), SetupItem::refund));
}

// The rules' sources: the player's copy, Halvoria's and the program's own,
// each one undo step named "scenario"; choosing what the map holds already
// records nothing and logs nothing, though the notice still goes.
TEST(EditorRules, OwnRulesOnAndOff) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    give_player_rules(e);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    const auto steps = [&] { return e.session().document.history.undo_list().size(); };

    e.frame({rules_request(Kind::rules_source, 0)});
    EXPECT_EQ(steps(), 0u) << "no rules to give up";
    EXPECT_FALSE(map_rules(e));

    struct Case {
        std::uint64_t source;
        std::optional<ts::Rules> rules;
        bool original;
        const char* log;
    };
    const std::vector<Case> cases = {
        {3, e.viewer->settings.scenario_setup.rules, false, "editor: rules of the scenario changed"},
        {1, halvoria_rules(), true, "editor: rules as in the original"},
        {2, tapp::EndlessSetup::defaults(SetupScope::scenario).rules, false,
         "editor: rules of the scenario changed"},
        {7, e.viewer->settings.scenario_setup.rules, false, "editor: rules of the scenario changed"},
        {0, std::nullopt, false, "editor: rules of the player"},
    };
    std::size_t expected_steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        e.frame({rules_request(Kind::rules_source, c.source)});
        EXPECT_EQ(map_rules(e), c.rules);
        EXPECT_EQ(steps(), ++expected_steps);
        EXPECT_EQ(e.session().document.history.next_undo(), "scenario");
        EXPECT_NE(e.log.find(c.log), std::string::npos) << e.log;
        const EditorModel model = e.viewer->editor_model();
        EXPECT_EQ(model.rules_own, c.rules.has_value());
        EXPECT_EQ(model.rules_original, c.original);
    }

    e.frame({rules_request(Kind::rules_source, 1)});
    const std::size_t before = steps();
    e.session().notice = "earlier";
    e.session().notice_problem = true;
    e.frame({rules_request(Kind::rules_source, 1)});
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(e.log.empty()) << e.log;
    EXPECT_TRUE(e.session().notice.empty());
    EXPECT_FALSE(e.session().notice_problem);
}

// A rule steps on the map's own rules as the setup steps it; a map without
// rules of its own, or a row past the last, stays as it is.
TEST(EditorRules, SteppingARule) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    const ts::World before = e.world();
    e.frame({rules_request(Kind::rule, 0, 1)});
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), before).empty());
    EXPECT_TRUE(e.session().document.history.undo_list().empty());

    e.frame({rules_request(Kind::rules_source, 1)});
    for (const std::uint32_t forward : {1u, 0u}) {
        SCOPED_TRACE(forward);
        for (const std::uint64_t row : {0u, 6u, 39u}) {
            tapp::EndlessSetup setup = tapp::EndlessSetup::defaults(SetupScope::scenario);
            setup.rules = *map_rules(e);
            const SetupItem item = row == 0   ? SetupItem::refund
                                   : row == 6 ? SetupItem::ships
                                              : SetupItem::bug_towers_near_enemies;
            if (forward != 0) {
                tapp::choose_next(setup, item);
            } else {
                tapp::choose_previous(setup, item);
            }
            e.frame({rules_request(Kind::rule, row, forward)});
            EXPECT_EQ(map_rules(e), setup.rules) << row;
        }
    }
    const ts::World now = e.world();
    e.frame({rules_request(Kind::rule, 40, 1)});
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), now).empty());
}

// --- random elements --------------------------------------------------------

// Building types of the table made to stand for the wares a plan names:
// iron ore, gold, grain, tobacco, cocoa, treasure.
struct PlanWares {
    std::uint32_t iron = 0;
    std::uint32_t gold = 0;
    std::uint32_t grain = 0;
    std::uint32_t tobacco = 0;
    std::uint32_t cocoa = 0;
    std::uint32_t treasure = 0;
};

PlanWares lend_wares(tavro::assets::BuildingTable& table) {
    PlanWares wares;
    const std::vector<std::pair<std::uint32_t*, std::uint8_t>> wanted = {
        {&wares.iron, 2},     {&wares.gold, 3},   {&wares.grain, 45},
        {&wares.tobacco, 46}, {&wares.cocoa, 51}, {&wares.treasure, 58}};
    std::size_t next = table.types.size();
    for (const auto& [id, ware] : wanted) {
        tavro::assets::BuildingType& type = table.types[--next];
        type.ware = ware;
        *id = type.id;
    }
    return wares;
}

// A plan of two placeholders with an entry of every random kind: villages
// in the north and the south, a big iron vein, a small one and gold, the
// crops grain, tobacco and cocoa, a treasure.
void plan_every_kind(ts::World& world, const PlanWares& wares) {
    ts::PlannedIslands planned;
    planned.plan.islands.push_back({0, 1, 0, 40, 0xFFFF, 5, 5});
    planned.plan.islands.push_back({1, 2, 0, 41, 0xFFFF, 30, 20});
    planned.plan.value_64 = 99;
    planned.plan.value_68 = 0;
    planned.plan.goods[0] = {wares.iron, 4, 0};
    planned.plan.goods[1] = {wares.iron, 2, 1};
    planned.plan.goods[3] = {wares.gold, 1, 0};
    planned.plan.goods[4] = {wares.grain, 3, 0};
    planned.plan.goods[5] = {wares.tobacco, 5, 0};
    planned.plan.goods[15] = {wares.cocoa, 6, 0};
    planned.plan.goods[17] = {wares.treasure, 7, 0};
    world.set_planned_islands(planned);
}

// The random page's rows, each with its label and counts; a count steps
// round from 99 to 0 and back, one undo step each.
TEST(EditorRandom, RowsAndSteppedCounts) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    const PlanWares wares = lend_wares(e.viewer->buildings);
    ts::World world = e.sea();
    plan_every_kind(world, wares);
    ASSERT_TRUE(e.enter(world).ok());
    const EditorModel model = e.viewer->editor_model();
    const auto crop = [](const char* key) {
        return tavro::ui::tr("editor.random.crop", {tavro::ui::tr(key)});
    };
    const std::vector<tapp::EditorRandom> rows = {
        {"Villages in the north", 99, 0},
        {"Villages in the south", 0, 0},
        {"Iron ore, big vein", 4, 0},
        {"Iron ore, small vein", 2, 0},
        {"Gold", 1, 0},
        {"Fertile: 45", 3, 0},
        {crop("editor.crop.tobacco"), 5, 0},
        {crop("editor.crop.cocoa"), 6, 0},
        {"Treasure", 7, 0},
    };
    EXPECT_EQ(model.random, rows);
    EXPECT_EQ(crop("editor.crop.cocoa"), "Fertile: Cocoa");

    struct Step {
        std::uint64_t row;
        std::uint32_t forward;
        std::uint32_t count;
    };
    const std::vector<Step> steps = {{0, 1, 0}, {0, 0, 99}, {1, 0, 99}, {1, 1, 0}, {8, 1, 8}, {8, 0, 7}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.row) + " " + std::to_string(s.forward));
        e.frame({rules_request(Kind::random_count, s.row, s.forward)});
        EXPECT_EQ(e.viewer->editor_model().random[s.row].at_random, s.count);
        EXPECT_NE(e.log.find("editor: random element " + std::to_string(s.row) + " now " +
                             std::to_string(s.count) + " at random"),
                  std::string::npos)
            << e.log;
        EXPECT_EQ(e.session().document.history.next_undo(), "random_count");
    }
    EXPECT_EQ(e.session().document.history.undo_list().size(), steps.size());

    const ts::World now = e.world();
    e.frame({rules_request(Kind::random_count, rows.size(), 1)});
    EXPECT_TRUE(e.log.empty()) << e.log;
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), now).empty());

    world.planned_islands.reset();
    ASSERT_TRUE(e.enter(world).ok());
    EXPECT_TRUE(e.viewer->editor_model().random.empty());
}

// --- the dice preview -------------------------------------------------------

struct PlannedMap {
    EditorScreen e{fixed_dice()};

    // The planned sample scenario opened in the editor.
    bool open() {
        testing::internal::CaptureStderr();
        const auto opened = e.viewer->editor_open(
            tavro_test::viewer::Sample::get().root / halvwrite::kPlannedScenarioPath, std::nullopt);
        e.log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(opened.ok()) << opened.error().message;
        return opened.ok() && e.world().planned_islands && !e.world().planned_islands->plan.islands.empty();
    }
};

// Rolling shows a roll in the plan's place, rolling again keeps the first
// plan aside, and going back gives the plan exactly as it was.
TEST(DicePreview, RollAgainAndBack) {
    PlannedMap m;
    EditorScreen& e = m.e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(m.open()) << e.log;
    const ts::World plan = e.world();
    e.session().notice = "earlier";

    e.frame({EditorRequest(Kind::dice_roll)});
    ASSERT_TRUE(e.session().plan) << e.log;
    EXPECT_TRUE(ts::fixture::world_differences(*e.session().plan, plan).empty());
    EXPECT_GT(e.world().islands.size(), plan.islands.size());
    EXPECT_FALSE(e.world().planned_islands) << "the placeholders became islands";
    EXPECT_EQ(e.session().roll, 1u);
    EXPECT_TRUE(e.session().notice.empty());
    EXPECT_NE(e.log.find("editor: dice preview, roll 1, " + std::to_string(e.world().islands.size()) +
                         " islands, "),
              std::string::npos)
        << e.log;
    EditorModel model = e.viewer->editor_model();
    EXPECT_TRUE(model.preview);
    EXPECT_EQ(model.preview_roll, 1u);
    EXPECT_EQ(model.preview_islands, e.world().islands.size());
    EXPECT_TRUE(e.session().document.history.undo_list().empty()) << "a roll is no edit";
    const ts::World first_roll = e.world();

    e.frame({EditorRequest(Kind::dice_roll)});
    EXPECT_EQ(e.session().roll, 2u);
    ASSERT_TRUE(e.session().plan);
    EXPECT_TRUE(ts::fixture::world_differences(*e.session().plan, plan).empty())
        << "the plan, not the first roll";
    // The file in Halvoria's format that a roll goes through is written
    // anew each time; what the preview shows is rolled the same.
    EXPECT_EQ(ts::fixture::world_differences(e.world(), first_roll), std::vector<std::string>{"source"})
        << "the same seed rolls the same";

    e.frame({EditorRequest(Kind::dice_back)});
    EXPECT_FALSE(e.session().plan);
    EXPECT_EQ(e.session().roll, 0u);
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), plan).empty());
    EXPECT_NE(e.log.find("editor: dice preview ended, the plan back"), std::string::npos) << e.log;
    model = e.viewer->editor_model();
    EXPECT_FALSE(model.preview);
    EXPECT_EQ(model.preview_roll + model.preview_islands, 0u);

    e.frame({EditorRequest(Kind::dice_back)});
    EXPECT_TRUE(e.log.empty()) << "no preview to end: " << e.log;
}

// While the roll shows, edits are refused, a stroke on the map does
// nothing, and leaving the editor brings the plan back under the menu.
TEST(DicePreview, EditsWaitAndLeavingEndsIt) {
    PlannedMap m;
    EditorScreen& e = m.e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(m.open()) << e.log;
    const ts::World plan = e.world();
    e.frame({rules_request(Kind::rules_source, 1)});
    const ts::World ruled = e.world();
    e.frame({EditorRequest(Kind::dice_roll)});
    ASSERT_TRUE(e.session().plan) << e.log;
    const ts::World rolled = e.world();

    for (const Kind kind :
         {Kind::undo, Kind::rules_source, Kind::random_count, Kind::add_player, Kind::world_size}) {
        SCOPED_TRACE(static_cast<int>(kind));
        e.frame({rules_request(kind, 0, 1)});
        EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.preview.busy"));
        EXPECT_TRUE(ts::fixture::world_differences(e.world(), rolled).empty());
    }
    e.panel().page = tapp::EditorPanel::Page::terrain;
    const tavro::render::TilePos tile{e.world().islands[0].x + 2, e.world().islands[0].y + 2};
    EXPECT_FALSE(e.viewer->editor_stroke(tile, tavro::app::MapInput::Host::Stroke::begin, false));
    EXPECT_FALSE(e.session().stroke);
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), rolled).empty());

    e.frame({EditorRequest(Kind::leave)});
    ASSERT_TRUE(e.viewer->pending_request) << "the rules changed the map, so leaving asks";
    EXPECT_FALSE(e.session().plan) << "the preview ended before the question";
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), ruled).empty());
    EXPECT_TRUE(e.viewer->answer_editor_question(1));
    EXPECT_FALSE(e.viewer->editor_session);
    EXPECT_TRUE(ts::fixture::world_differences(e.viewer->state->world, ruled).empty());
    EXPECT_FALSE(ts::fixture::world_differences(e.viewer->state->world, plan).empty());
}

// Without an island plan a roll does nothing; a roll that fails tells why
// and leaves what was shown, the plan or the earlier roll.
TEST(DicePreview, NoPlanAndFailedRolls) {
    PlannedMap m;
    EditorScreen& e = m.e;
    ASSERT_TRUE(e.viewer);
    ts::World sea = e.sea();
    sea.planned_islands.reset();
    ASSERT_TRUE(e.enter(sea).ok());
    e.frame({EditorRequest(Kind::dice_roll)});
    EXPECT_FALSE(e.session().plan);
    EXPECT_TRUE(e.session().notice.empty());
    EXPECT_TRUE(e.log.empty()) << e.log;

    ASSERT_TRUE(m.open()) << e.log;
    ts::World& world = e.world();
    const std::vector<tavro::assets::ScenarioPlan::Island> entries = world.planned_islands->plan.islands;
    // A size class no template has.
    world.planned_islands->plan.islands.push_back({0, 9, 0, 60, 0xFFFF, 10, 10});
    const ts::World broken = world;
    e.frame({EditorRequest(Kind::dice_roll)});
    EXPECT_FALSE(e.session().plan);
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_EQ(e.session().notice.rfind(tavro::ui::tr("editor.preview.failed", {""}), 0), 0u)
        << e.session().notice;
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), broken).empty());

    e.world().planned_islands->plan.islands = entries;
    e.frame({EditorRequest(Kind::dice_roll)});
    ASSERT_TRUE(e.session().plan) << e.log;
    const ts::World rolled = e.world();
    e.session().plan->planned_islands->plan.islands.push_back({0, 9, 0, 60, 0xFFFF, 10, 10});
    e.frame({EditorRequest(Kind::dice_roll)});
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_EQ(e.session().roll, 1u);
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), rolled).empty());
}

// A roll whose islands all lie off the screen brings the first of them
// into view; one with an island in view leaves the view alone.
TEST(DicePreview, TheViewFindsTheRolledIslands) {
    PlannedMap m;
    EditorScreen& e = m.e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(m.open()) << e.log;
    const std::vector<tavro::assets::ScenarioPlan::Island> entries = e.world().planned_islands->plan.islands;
    e.frame({EditorRequest(Kind::dice_roll)});
    ASSERT_TRUE(e.session().plan) << e.log;
    std::vector<tavro::render::TilePos> middles;
    for (const ts::WorldIsland& island : e.world().islands) {
        for (const auto& entry : entries) {
            if (entry.number == island.number)
                middles.push_back({island.x + island.map.width / 2, island.y + island.map.height / 2});
        }
    }
    ASSERT_FALSE(middles.empty());
    tavro::render::Camera& camera = e.viewer->camera;
    const auto in_view = [&](const tavro::render::TilePos& tile) {
        const tavro::render::Point pixel = tavro::render::world_pixel_of(camera.view, tile.x, tile.y);
        double x = 0;
        double y = 0;
        camera.world_to_screen(pixel.x, pixel.y, x, y);
        return x >= 0 && y >= 0 && x < camera.screen_width && y < camera.screen_height;
    };
    e.frame({EditorRequest(Kind::dice_back)});

    // The corner of the map farthest from the first island's middle.
    const tavro::render::TilePos corner{middles.front().x < e.world().width / 2 ? e.world().width - 1 : 0,
                                        middles.front().y < e.world().height / 2 ? e.world().height - 1 : 0};
    camera.center_on(corner);
    const bool none_in_view = std::none_of(middles.begin(), middles.end(), in_view);
    if (none_in_view) {
        e.frame({EditorRequest(Kind::dice_roll)});
        EXPECT_TRUE(in_view(middles.front()));
        e.frame({EditorRequest(Kind::dice_back)});
    }

    camera.center_on(middles.back());
    const tavro::render::Camera before = camera;
    e.frame({EditorRequest(Kind::dice_roll)});
    EXPECT_EQ(camera.center_x, before.center_x);
    EXPECT_EQ(camera.center_y, before.center_y);
    EXPECT_TRUE(none_in_view) << "the screen shows every island: the first case proves nothing";
}

}  // namespace
