/*
 * Tests the editor's pages for missions, goal values and the scenario description, and the helpers
 * that turn description texts into data lines. Most tests enter the editor with a prepared world,
 * queue requests, run one frame and then look at the world, the model built from it, the notice,
 * the log and the number of undo steps. An accepted change is expected to add one step, a refused
 * or ignored one none. Texts arrive in Windows-1252; a mission keeps those bytes, while the
 * description stores UTF-8. The last tests call the text helpers directly, without a screen.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_goals.h"
#include "app/editor/editor_model.h"
#include "assets/goods.h"
#include "assets/text_table.h"
#include "editor/mission_goals.h"
#include "halvkit/core/data_file.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/sim/world_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace ed = tavro::editor;
namespace hc = halvkit::core;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorModel;
using tapp::EditorRequest;
using tavro_test::editing::EditorScreen;
using Kind = EditorRequest::Kind;
using ScenarioRow = tapp::EditorScenarioRow;
using GoalField = ed::GoalField;

// A human in slot 0 and computers in slots 1 to 3, with `missions` empty
// missions of the kind a new one is.
ts::World mission_world(const EditorScreen& e, std::size_t missions) {
    ts::World world = e.sea();
    world.players = {ts::fixture::make_player(ts::PlayerKind::human),
                     ts::fixture::make_player(ts::PlayerKind::computer),
                     ts::fixture::make_player(ts::PlayerKind::computer),
                     ts::fixture::make_player(ts::PlayerKind::computer)};
    // Mission 255 means that the player holds none, so every holder button starts out off. A test
    // that wants a holder sets the player's mission itself.
    for (std::uint16_t slot = 0; slot < world.players.size(); ++slot) {
        world.players[slot].colour = slot;
        world.players[slot].mission = 255;
    }
    // Diplomacy is built from the player list, so this has to come after the list is filled; a
    // test that adds a player later calls it again.
    world.diplomacy.reset(world.players, world.factions);
    for (std::size_t i = 0; i < missions; ++i) {
        ts::Mission mission;
        // The number in the text tells the missions apart once a removal has moved them to other
        // indexes.
        mission.text = "mission " + std::to_string(i);
        world.missions.push_back(std::move(mission));
    }
    return world;
}

// The index is the mission's. The value depends on the kind: for a holder button it is the
// player's position, for a step 1 means forward. Kinds that use neither, such as undo, leave both
// at 0.
EditorRequest goal_request(Kind kind, std::uint64_t index = 0, std::uint32_t value = 0) {
    EditorRequest request(kind);
    request.index = index;
    request.value = value;
    return request;
}

// The row travels as its number, which is also its position in the model's scenario_rows and
// scenario_texts. For a step on the stars, value 1 goes up and 0 goes down.
EditorRequest scenario_request(Kind kind, ScenarioRow row, std::string text = {}, std::uint32_t value = 0) {
    EditorRequest request(kind);
    request.index = static_cast<std::uint64_t>(row);
    request.text = std::move(text);
    request.value = value;
    return request;
}

// Entering the editor starts this count at 0 again, so a test that enters twice counts from the
// second entry.
std::size_t recorded_steps(EditorScreen& e) {
    return e.session().document.history.undo_list().size();
}

// The log holds just the output of the last enter or frame, as each of them replaces it. A line
// has to be looked for before the next frame runs.
bool log_shows(const EditorScreen& e, const std::string& line) {
    return e.log.find(line) != std::string::npos;
}

// The refusal every goal and description request shows.
void expect_refused(EditorScreen& e, const std::string& reason) {
    // The player sees one general notice, whatever the cause; the exact reason goes to the log
    // alone, which is why both are checked.
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.goals.refused"));
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_TRUE(log_shows(e, "editor: " + reason)) << e.log;
}

// --- missions ---------------------------------------------------------------

// The first mission goes to index 0 of an empty list and is one undo step;
// a seventeenth is refused and leaves the world as it was.
TEST(EditorGoals, MissionsAreAddedUpToTheLimit) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(mission_world(e, 0)).ok()) << e.log;
    EditorModel model = e.viewer->editor_model();
    EXPECT_TRUE(model.missions.empty());
    EXPECT_EQ(model.mission_limit, 16u);

    e.frame({goal_request(Kind::add_goal)});
    ASSERT_EQ(e.world().missions.size(), 1u);
    // The whole mission is compared, so a new one may differ from a default Mission in nothing but
    // these two fields. Target 255 stands for any opponent.
    ts::Mission fresh;
    fresh.target = 255;
    fresh.message = ed::kMessageDone;
    EXPECT_EQ(e.world().missions[0], fresh);
    EXPECT_TRUE(log_shows(e, "editor: missions changed (1)\n")) << e.log;
    EXPECT_TRUE(e.session().notice.empty());
    EXPECT_EQ(recorded_steps(e), 1u);
    model = e.viewer->editor_model();
    ASSERT_EQ(model.missions.size(), 1u);
    // One entry for each goal field, 0 to 31, in the order of GoalField; tests read a field's
    // shown value by that number.
    ASSERT_EQ(model.missions[0].goals.size(), 32u);
    const tapp::EditorRule& level = model.missions[0].goals[15];
    EXPECT_EQ(level.label, "\x85 of them from level") << "catalogue texts are Windows-1252";
    EXPECT_FALSE(level.used) << "no city goal asks for a level yet";
    EXPECT_TRUE(level.tip.empty());
    EXPECT_EQ(model.missions[0].goals[0], (tapp::EditorRule{"Number of cities", "Off", true, {}}));
    // One entry per player in the slot list, all off: a new mission belongs to nobody until a
    // holder button is used.
    EXPECT_EQ(model.missions[0].holders, std::vector<bool>(4, false));

    // The second entry swaps in a world that is already full, so the refusal is tested without
    // adding sixteen missions one by one, and the undo list is empty again.
    ASSERT_TRUE(e.enter(mission_world(e, 16)).ok()) << e.log;
    const ts::World before = e.world();
    e.frame({goal_request(Kind::add_goal)});
    expect_refused(e, "no more missions");
    EXPECT_EQ(e.world().missions, before.missions);
    EXPECT_EQ(recorded_steps(e), 0u);
}

// Removing takes the mission out and the later ones move up; an index past
// the list is refused with its number.
TEST(EditorGoals, MissionsAreRemoved) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(mission_world(e, 16)).ok()) << e.log;
    e.frame({goal_request(Kind::remove_goal, 3)});
    ASSERT_EQ(e.world().missions.size(), 15u);
    // Mission 4 has moved up into the gap at index 3, which its text shows.
    EXPECT_EQ(e.world().missions[3].text, "mission 4");
    EXPECT_TRUE(log_shows(e, "editor: missions changed (15)\n")) << e.log;

    // Fifteen missions are left, so the valid indexes end at 14.
    e.frame({goal_request(Kind::remove_goal, 20)});
    expect_refused(e, "no mission 20");
    EXPECT_EQ(e.world().missions.size(), 15u);
}

// A holder button takes the mission from the player who holds it and moves
// a player who holds another one to it; a position past the slot list (the
// gone player of slot 4 is not in it) changes nothing, and a mission past
// the list is refused.
TEST(EditorGoals, HolderButtonsToggleAndMove) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = mission_world(e, 2);
    world.players[1].mission = 0;
    // The world now has five players but the holder lists keep four entries, since a player who is
    // gone gets no button.
    world.players.push_back(ts::fixture::make_player(ts::PlayerKind::computer, 0, ts::PlayerState::gone));
    world.diplomacy.reset(world.players, world.factions);
    ASSERT_TRUE(e.enter(std::move(world)).ok()) << e.log;
    // Builds the model anew on each call, so it reflects the world after the latest frame and not
    // an earlier snapshot.
    const auto holders = [&](std::size_t mission) {
        return e.viewer->editor_model().missions[mission].holders;
    };
    EXPECT_EQ(holders(0), (std::vector<bool>{false, true, false, false}));

    e.frame({goal_request(Kind::goal_holder, 0, 1)});
    EXPECT_EQ(e.world().players[1].mission, 255) << "a click on the holder takes the mission away";
    EXPECT_EQ(holders(0), std::vector<bool>(4, false));

    // Player 1 holds nothing at this point. The first request gives mission 1, the second replaces
    // it with mission 0 directly, without a click that frees the player in between. With the click
    // above that makes three undo steps, so a move counts as one.
    e.frame({goal_request(Kind::goal_holder, 1, 1)});
    e.frame({goal_request(Kind::goal_holder, 0, 1)});
    EXPECT_EQ(e.world().players[1].mission, 0) << "the player moves from mission 1 to mission 0";
    EXPECT_EQ(holders(0), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(holders(1), std::vector<bool>(4, false));
    EXPECT_EQ(recorded_steps(e), 3u);

    // Position 4 would be the gone player. The request is dropped quietly: no step, no log line
    // and no notice, unlike the unknown mission below.
    e.frame({goal_request(Kind::goal_holder, 0, 4)});
    EXPECT_EQ(recorded_steps(e), 3u);
    EXPECT_FALSE(log_shows(e, "missions changed")) << e.log;
    EXPECT_TRUE(e.session().notice.empty());

    // The two missions have the indexes 0 and 1, so 2 is the first one past the list.
    e.frame({goal_request(Kind::goal_holder, 2, 0)});
    expect_refused(e, "no mission 2");
}

// A goal is stepped in a copy of the mission; a field past the goals or an
// index past the missions does nothing and shows nothing.
TEST(EditorGoals, GoalsAreStepped) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(mission_world(e, 1)).ok()) << e.log;
    EditorRequest step = goal_request(Kind::goal_step, 0, 1);
    // The field travels as its number. The same request is used again below with another field,
    // still on mission 0 and still stepping forward.
    step.goal_field = static_cast<std::uint64_t>(GoalField::message);
    e.frame({step});
    EXPECT_EQ(e.world().missions[0].message, ed::kMessageColour);
    EXPECT_EQ(e.viewer->editor_model().missions[0].goals[31].value,
              tavro::ui::tr("editor.goals.message.colour"));

    step.goal_field = static_cast<std::uint64_t>(GoalField::cities);
    e.frame({step});
    const ts::Mission stepped = e.world().missions[0];
    EXPECT_EQ(e.viewer->editor_model().missions[0].goals[0].value, "1");
    EXPECT_EQ(recorded_steps(e), 2u);

    EditorRequest past_field = step;
    // The fields end at 31, so 32 is the first number past them. Both bad requests go into one
    // frame, and the empty log covers them together.
    past_field.goal_field = 32;
    EditorRequest past_mission = step;
    past_mission.index = 1;
    e.frame({past_field, past_mission});
    EXPECT_EQ(e.world().missions[0], stepped);
    EXPECT_EQ(recorded_steps(e), 2u);
    EXPECT_EQ(e.log, "");
}

// A mission's text is kept byte for byte as typed; the game's limit of 1000
// bytes and its rule on control characters refuse the rest.
TEST(EditorGoals, MissionTextsAreKeptAsTyped) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(mission_world(e, 1)).ok()) << e.log;
    EditorRequest text = goal_request(Kind::goal_text);
    // The literal is split because a hex escape takes in every hex digit that follows, and the 'e'
    // of the next word part is one.
    text.text =
        "Baue eine gro\xDF"
        "e Stadt\nund halte sie.";
    e.frame({text});
    EXPECT_EQ(e.world().missions[0].text, text.text);
    EXPECT_EQ(e.viewer->editor_model().missions[0].text, text.text);

    // Each of these characters is one byte as typed, so 1000 of them just fit. Converted to UTF-8
    // they would be 2000 bytes, so this also shows that a mission's text is measured and stored
    // unconverted.
    text.text = std::string(1000, '\xE4');
    e.frame({text});
    EXPECT_EQ(e.world().missions[0].text, text.text) << "1000 stored bytes fit";
    // One byte over the limit, and a tab. The line feed in the first text was accepted, so not
    // every control character is refused. After each refusal the earlier text must still be there.
    for (const std::string& refused : {std::string(1001, 'a'), std::string("tab\there")}) {
        SCOPED_TRACE(refused.size());
        text.text = refused;
        e.frame({text});
        expect_refused(e, "a mission's text the game cannot show");
        EXPECT_EQ(e.world().missions[0].text, std::string(1000, '\xE4'));
    }
    // The request still carries the refused text with the tab, yet nothing is logged: a mission
    // that does not exist is passed over without a complaint about its text.
    EditorRequest past = text;
    past.index = 1;
    e.frame({past});
    EXPECT_EQ(e.log, "");
}

// --- goal values --------------------------------------------------------------

// How each kind of goal field shows its value.
TEST(EditorGoals, GoalValueTexts) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_NE(e.viewer->hud->texts, nullptr);
    ts::World world = mission_world(e, 0);
    // Player 2 is the one whom the defeat and target goals below reach after three steps, so these
    // goals have a name to show.
    world.players[2].name = "Greta";
    tavro::assets::OwnGood saffron;
    saffron.id = "spices:saffron";
    saffron.price = 300;
    saffron.names = {{"en", "Saffron"}, {"de", "Safran"}};
    // The good has to be in the world before the editor is entered, as the steps below pick from
    // the goods of the entered world.
    ASSERT_TRUE(world.goods.add(saffron).ok());
    ASSERT_TRUE(e.enter(world).ok()) << e.log;
    const std::vector<std::string>& wares = e.viewer->hud->texts->section("WARE");
    // The table below reads entry 5, so the section must have at least six.
    ASSERT_GT(wares.size(), 5u);
    namespace ui = tavro::ui;

    // Asked goals are made the way the page makes them, by stepping.
    const auto stepped = [&](GoalField field, std::uint32_t steps = 1) {
        // Starts from a default mission and steps one field forward the given number of times. It
        // reads the entered world, because the choices depend on its players and goods, so it may
        // be called only after enter has succeeded.
        ts::Mission mission;
        for (std::uint32_t i = 0; i < steps; ++i) ed::step_goal(e.world(), mission, field, true);
        return mission;
    };
    ts::Mission tobacco = stepped(GoalField::islands1);
    // Checks that the first step on the islands field lands on 46, the number shown as tobacco.
    // The asserts after the other steps likewise make sure that each case starts from the value
    // its row names.
    ASSERT_EQ(tobacco.islands[0].resource, 46);
    ts::Mission seven = tobacco;
    // A resource that has no crop name here, so the number itself is shown.
    seven.islands[0].resource = 7;
    ts::Mission colour;
    colour.message = ed::kMessageColour;
    ts::Mission done;
    done.message = ed::kMessageDone;
    ts::Mission other_message;
    other_message.message = 3;
    ts::Mission greta = stepped(GoalField::defeat_player, 3);
    ASSERT_EQ(greta.defeat, std::vector<std::uint8_t>{2});
    ts::Mission nobody = greta;
    // The world has players 0 to 3, so 9 matches none and the text for nobody is shown instead of
    // a name.
    nobody.defeat = {9};
    ts::Mission goods = stepped(GoalField::goods1, 4);
    ASSERT_EQ(goods.goods[0].ware, 5);
    ts::Mission package_good;
    // A single step backward from a goal that is off reaches the package's good, whose number is
    // the first one given to goods that are not the game's own.
    ed::step_goal(e.world(), package_good, GoalField::goods2, false);
    ASSERT_EQ(package_good.goods[1].ware, tavro::assets::kFirstOwnWare);
    ts::Mission level;
    // The level is shown modulo 5: 7 % 5 = 2, so the text of class 2 is expected.
    level.city_goals[0].class_ = 7;
    ts::Mission target = stepped(GoalField::target, 3);
    ASSERT_EQ(target.target, 2);

    struct Case {
        const char* what;
        ts::Mission mission;
        GoalField field;
        std::string shown;
    };
    const ts::Mission empty;
    // Asked and off are different states even at the value 0: one step on the balance asks for 0
    // per minute, while the untouched mission shows that goal as off. Any message number but the
    // colour one shows as done, here 84 and 3. The amount of the stepped goods goal is shown as 10
    // tons, although only the ware was stepped.
    const std::vector<Case> cases = {
        {"islands1 46", tobacco, GoalField::islands1, ui::tr("editor.crop.tobacco")},
        {"islands1 7", seven, GoalField::islands1, "7"},
        {"islands2 off", tobacco, GoalField::islands2, ui::tr("editor.goals.off")},
        {"message 107", colour, GoalField::message, ui::tr("editor.goals.message.colour")},
        {"message 84", done, GoalField::message, ui::tr("editor.goals.message.done")},
        {"message 3", other_message, GoalField::message, ui::tr("editor.goals.message.done")},
        {"cities asked", stepped(GoalField::cities, 2), GoalField::cities, "2"},
        {"cities off", empty, GoalField::cities, ui::tr("editor.goals.off")},
        {"balance 0 asked", stepped(GoalField::balance), GoalField::balance,
         ui::tr("editor.goals.per_minute", {"0"})},
        {"balance off", empty, GoalField::balance, ui::tr("editor.goals.off")},
        {"defeat named player", greta, GoalField::defeat_player, "Greta"},
        {"defeat nobody", nobody, GoalField::defeat_player, ui::tr("editor.goals.nobody")},
        {"castle asked", stepped(GoalField::castle), GoalField::castle, ui::tr("editor.goals.yes")},
        {"castle off", empty, GoalField::castle, ui::tr("editor.goals.no")},
        {"a game good", goods, GoalField::goods1, wares[5]},
        {"a package good", package_good, GoalField::goods2, "Saffron"},
        {"tons", goods, GoalField::goods1_amount, ui::tr("editor.goals.tons", {"10"})},
        {"level 7 mod 5", level, GoalField::city1_class, ui::tr("editor.goals.class.2")},
        {"count off", empty, GoalField::city1_count, ui::tr("editor.goals.off")},
        {"any opponent", empty, GoalField::target, ui::tr("editor.goals.any_opponent")},
        {"target", target, GoalField::target, "Greta"},
        {"past the fields", empty, GoalField::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(e.viewer->editor_goal_text(c.mission, static_cast<unsigned long>(c.field)), c.shown);
    }
    // The cases above take their expected texts from the same catalogue as the code under test.
    // These two lines tie the catalogue to real English words.
    EXPECT_EQ(ui::tr("editor.goals.message.colour"), "Win in the player's colour");
    EXPECT_EQ(ui::tr("editor.crop.tobacco"), "Tobacco");

    // The HUD's texts are taken away for one call and put back before the expectation, so the
    // viewer has them again for whatever follows. The goal asks for ware 5, hence the bare number.
    const tavro::assets::TextTable* texts = std::exchange(e.viewer->hud->texts, nullptr);
    const std::string bare = e.viewer->editor_goal_text(goods, static_cast<unsigned long>(GoalField::goods1));
    e.viewer->hud->texts = texts;
    EXPECT_EQ(bare, "5") << "without the game's texts the number";
}

// --- the description --------------------------------------------------------

std::optional<ts::ScenarioInfo>& stored_info(EditorScreen& e) {
    // Returns a reference into the running world, so a caller may also clear the description
    // through it. It may be empty; check it before reading a field.
    return e.world().scenario_info;
}

// A map without a description (as a savegame's is) shows empty rows; the
// first typed text makes the description, in UTF-8, and undoing takes it
// away again.
TEST(EditorScenario, TheFirstTextMakesTheDescription) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(mission_world(e, 0)).ok()) << e.log;
    // Changed directly in the world and not by a request, so no undo step is recorded and the
    // count below starts at 0.
    stored_info(e).reset();
    EditorModel model = e.viewer->editor_model();
    ASSERT_EQ(model.scenario_rows.size(), 8u);
    ASSERT_EQ(model.scenario_texts.size(), 8u);
    // Rows 4 and 7 are left out because they hold the stars and the limits switch. Without a
    // description these show their lowest values, 0 stars and No, and not the text for an empty
    // row.
    for (const std::size_t row : {0u, 1u, 2u, 3u, 5u, 6u}) {
        EXPECT_EQ(model.scenario_rows[row].value, tavro::ui::tr("editor.scenario.empty")) << row;
        EXPECT_TRUE(model.scenario_rows[row].used);
    }
    EXPECT_EQ(model.scenario_rows[4].value, "0 of 5 stars");
    EXPECT_EQ(model.scenario_rows[7].value, "No");
    EXPECT_EQ(model.scenario_rows[1].label, "Name (English)");

    e.frame({scenario_request(Kind::scenario_text, ScenarioRow::name_de, "M\xFChleninsel")});
    ASSERT_TRUE(stored_info(e));
    // The typed byte FC is stored as the two bytes C3 BC, and the model turns it back into FC for
    // display. Only a German entry is made; no empty English one appears beside it.
    EXPECT_EQ(stored_info(e)->names, (std::vector<ts::ScenarioText>{{"de", "M\xC3\xBChleninsel"}}));
    EXPECT_TRUE(log_shows(e, "editor: scenario description changed\n")) << e.log;
    model = e.viewer->editor_model();
    EXPECT_EQ(model.scenario_texts[0], "M\xFChleninsel");
    EXPECT_EQ(model.scenario_rows[0].value, "M\xFChleninsel");

    e.frame({scenario_request(Kind::scenario_text, ScenarioRow::name_de, "M\xFChleninsel")});
    EXPECT_EQ(recorded_steps(e), 1u) << "the same text records nothing";
    EXPECT_FALSE(log_shows(e, "changed")) << e.log;

    // Undo has to restore the absence of a description, not leave an empty one behind. Just one
    // step is recorded, so a single undo is enough.
    e.frame({goal_request(Kind::undo)});
    EXPECT_FALSE(stored_info(e)) << "the description was made by the edit";
}

// Every text row reaches its own text; the shown value has blanks for line
// feeds while the full text keeps them.
TEST(EditorScenario, TextRows) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(mission_world(e, 0)).ok()) << e.log;
    // Five requests in one frame are carried out in order and give five undo steps; they are not
    // merged into one.
    e.frame({scenario_request(Kind::scenario_text, ScenarioRow::name_en, "Mill Island"),
             scenario_request(Kind::scenario_text, ScenarioRow::briefing_de, "Zeile 1\nZeile 2"),
             scenario_request(Kind::scenario_text, ScenarioRow::briefing_en, "Line"),
             scenario_request(Kind::scenario_text, ScenarioRow::author, "J\xF6rg"),
             scenario_request(Kind::scenario_text, ScenarioRow::version, "1.2")});
    ASSERT_TRUE(stored_info(e));
    // Taken after the frame and the check above, since the description does not exist before the
    // first request makes it.
    const ts::ScenarioInfo& info = *stored_info(e);
    EXPECT_EQ(info.names, (std::vector<ts::ScenarioText>{{"en", "Mill Island"}}));
    EXPECT_EQ(info.briefings, (std::vector<ts::ScenarioText>{{"de", "Zeile 1\nZeile 2"}, {"en", "Line"}}));
    EXPECT_EQ(info.author, "J\xC3\xB6rg");
    EXPECT_EQ(info.version, "1.2");
    EXPECT_EQ(recorded_steps(e), 5u);
    const EditorModel model = e.viewer->editor_model();
    // Index 2 is the German briefing. The texts are what an input field would edit, so they keep
    // the line feed, whereas the row is a single line.
    EXPECT_EQ(model.scenario_texts[2], "Zeile 1\nZeile 2");
    EXPECT_EQ(model.scenario_rows[2].value, "Zeile 1 Zeile 2");
    EXPECT_EQ(model.scenario_texts[5], "J\xF6rg");
    // The stars and limits rows keep their place in the list with an empty text, so that row
    // numbers and text positions stay the same.
    EXPECT_EQ(model.scenario_texts[4], "");
    EXPECT_EQ(model.scenario_texts[7], "");

    // Rows that hold no text, and rows past the last, take none.
    e.frame({scenario_request(Kind::scenario_text, ScenarioRow::stars, "3"),
             scenario_request(Kind::scenario_text, static_cast<ScenarioRow>(8), "x")});
    // Neither request records a step or logs a refusal. The rows are numbered 0 to 7, so 8 is the
    // first past the last.
    EXPECT_EQ(recorded_steps(e), 5u);
    EXPECT_EQ(e.log, "");
}

// The stars cycle through 0 to 5 both ways, and the limits switch flips.
TEST(EditorScenario, StarsAndLimits) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = mission_world(e, 0);
    world.scenario_info = ts::ScenarioInfo{};
    // Starting at the top lets one step up show the wrap from 5 to 0, and the next step down the
    // wrap from 0 back to 5.
    world.scenario_info->difficulty = 5;
    ASSERT_TRUE(e.enter(std::move(world)).ok()) << e.log;
    e.frame({scenario_request(Kind::scenario_step, ScenarioRow::stars, {}, 1)});
    EXPECT_EQ(stored_info(e)->difficulty, 0);
    e.frame({scenario_request(Kind::scenario_step, ScenarioRow::stars, {}, 0)});
    EXPECT_EQ(stored_info(e)->difficulty, 5);
    e.frame({scenario_request(Kind::scenario_step, ScenarioRow::stars, {}, 0)});
    EXPECT_EQ(stored_info(e)->difficulty, 4);
    EXPECT_EQ(e.viewer->editor_model().scenario_rows[4].value, "4 of 5 stars");

    // The request's value is 0, which means down for the stars, but the switch still goes from off
    // to on.
    e.frame({scenario_request(Kind::scenario_step, ScenarioRow::limits)});
    EXPECT_TRUE(stored_info(e)->limits);
    EXPECT_EQ(e.viewer->editor_model().scenario_rows[7].value, "Yes");
    // Three steps on the stars and one on the limits; the wraps count like other steps.
    EXPECT_EQ(recorded_steps(e), 4u);

    e.frame({scenario_request(Kind::scenario_step, ScenarioRow::author, {}, 1)});
    EXPECT_EQ(recorded_steps(e), 4u) << "a text row does not step";
}

// An empty German name takes only the German entry away; a name stored
// under "DE" is in neither row.
TEST(EditorScenario, LanguagesOfTheNames) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = mission_world(e, 0);
    world.scenario_info = ts::ScenarioInfo{};
    world.scenario_info->names = {{"fr", "Moulin"}, {"de", "M\xC3\xBChle"}, {"en", "Mill"}};
    // The world is passed as a copy, so the local one stays usable and is changed for the second
    // entry below.
    ASSERT_TRUE(e.enter(world).ok()) << e.log;
    e.frame({scenario_request(Kind::scenario_text, ScenarioRow::name_de, "")});
    // The French entry has no row of its own in the editor, so an edit must leave it and the order
    // of the rest untouched.
    EXPECT_EQ(stored_info(e)->names, (std::vector<ts::ScenarioText>{{"fr", "Moulin"}, {"en", "Mill"}}));

    world.scenario_info->names = {{"DE", "Gro\xC3\x9F"}, {"en", "Big"}};
    ASSERT_TRUE(e.enter(world).ok()) << e.log;
    const EditorModel model = e.viewer->editor_model();
    // Language codes are compared with their case, so "DE" does not fill the German row, while the
    // English name beside it is still found.
    EXPECT_EQ(model.scenario_rows[0].value, tavro::ui::tr("editor.scenario.empty"));
    EXPECT_EQ(model.scenario_texts[0], "");
    EXPECT_EQ(model.scenario_texts[1], "Big");
}

// The check measures the stored UTF-8: 200 typed umlauts are 400 bytes, too
// many for an author; the refusal changes nothing.
TEST(EditorScenario, TheCheckRefusesOnStoredBytes) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(mission_world(e, 0)).ok()) << e.log;
    // The same number of characters in plain ASCII is 200 bytes and is accepted. This gives the
    // refusal below an earlier author and one recorded step to leave alone.
    e.frame({scenario_request(Kind::scenario_text, ScenarioRow::author, std::string(200, 'a'))});
    ASSERT_TRUE(stored_info(e));
    e.frame({scenario_request(Kind::scenario_text, ScenarioRow::author, std::string(200, '\xE4'))});
    expect_refused(e, "the author is too long, not UTF-8 or has a control character");
    EXPECT_EQ(stored_info(e)->author, std::string(200, 'a'));
    EXPECT_EQ(recorded_steps(e), 1u);
}

// --- the texts of a list ------------------------------------------------------

TEST(ScenarioTexts, SetText) {
    using Texts = std::vector<ts::ScenarioText>;
    // The result is the whole list after the call, so a case also shows that the other entries and
    // their order are kept.
    struct Case {
        const char* what;
        Texts texts;
        const char* language;
        std::string text;
        Texts result;
    };
    // An empty text means removal, and a language not in the list is appended at the end. With a
    // doubled language only the first entry is replaced, and the second stays as it was.
    const std::vector<Case> cases = {
        {"replaced in place", {{"de", "a"}, {"en", "b"}}, "de", "c", {{"de", "c"}, {"en", "b"}}},
        {"appended", {{"de", "a"}}, "en", "b", {{"de", "a"}, {"en", "b"}}},
        {"the first of two", {{"de", "a"}, {"de", "b"}}, "de", "c", {{"de", "c"}, {"de", "b"}}},
        {"removed, order kept",
         {{"fr", "x"}, {"de", "a"}, {"en", "b"}},
         "de",
         "",
         {{"fr", "x"}, {"en", "b"}}},
        {"nothing to remove", {{"en", "b"}}, "de", "", {{"en", "b"}}},
        {"case matters", {{"DE", "a"}}, "de", "b", {{"DE", "a"}, {"de", "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // set_text changes the list it is given, so it works on a copy of the constant case.
        Texts texts = c.texts;
        tapp::set_text(texts, c.language, c.text);
        EXPECT_EQ(texts, c.result);
    }
}

using Lines = std::vector<std::pair<std::string, std::string>>;

// Keeps just the key and the value of each line, as pairs that can be compared with a written-out
// list.
Lines line_pairs(const std::vector<hc::DataLine>& lines) {
    Lines pairs;
    for (const hc::DataLine& line : lines) pairs.emplace_back(line.key, line.value);
    return pairs;
}

// The lines of a package scenario's table, byte for byte: usable entries in
// their order, quoted as data strings, and the German and English keys left
// without a text to be taken out.
TEST(ScenarioTexts, ScenarioLines) {
    // Only three of these give a line. "DE" fails for its capitals, "fr" for its empty text, "x_y"
    // for the underscore, the next for its empty code and the 17 letters for their length; 16
    // letters are still accepted.
    const std::vector<ts::ScenarioText> names = {{"en", "The \"Mill\" Isle"},
                                                 {"DE", "Gro\xC3\x9F"},
                                                 {"fr", ""},
                                                 {"pt-br", "Ilha\\Moinho"},
                                                 {"x_y", "bad"},
                                                 {"", "none"},
                                                 {std::string(17, 'a'), "long"},
                                                 {std::string(16, 'a'), "ok"}};
    const std::vector<ts::ScenarioText> briefings = {{"de", "Zeile 1\nZeile 2\t!"}, {"en", "Line"}};
    std::vector<hc::DataLine> lines;
    std::vector<std::string> removed;
    // Both calls append to the same two lists, so the names come before the briefings in the
    // result and the second call must not clear what the first one wrote.
    tapp::scenario_lines("name", &names, lines, removed);
    tapp::scenario_lines("briefing", &briefings, lines, removed);
    // The values are already quoted and escaped: a quote, a backslash, a line feed and a tab each
    // become a backslash and one character, so each text stays on one line of the table.
    EXPECT_EQ(line_pairs(lines), (Lines{
                                     {"name.en", "\"The \\\"Mill\\\" Isle\""},
                                     {"name.pt-br", "\"Ilha\\\\Moinho\""},
                                     {"name.aaaaaaaaaaaaaaaa", "\"ok\""},
                                     {"briefing.de", "\"Zeile 1\\nZeile 2\\t!\""},
                                     {"briefing.en", "\"Line\""},
                                 }));
    // English has a usable name and both languages have a briefing, so those keys are not listed.
    // The unusable French name is not listed either, as only German and English keys are ever
    // taken out.
    EXPECT_EQ(removed, std::vector<std::string>{"name.de"}) << "the upper-case code is no German";

    std::vector<hc::DataLine> none;
    std::vector<std::string> both;
    // A null list stands for no texts at all: it gives no lines, and both keys are to be removed.
    tapp::scenario_lines("briefing", nullptr, none, both);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(both, (std::vector<std::string>{"briefing.de", "briefing.en"}));

    // What the table of a package scenario becomes with them.
    const auto table = hc::set_data_table("[scenario]\nname.de = \"Alt\"\nname.fr = \"Vieux\"\nstars = 2\n",
                                          "scenario", lines, removed);
    // The old table has a German name, which is in the removed list, and a French one, which is
    // not. So "Alt" goes, the five new lines stand in its place, and "Vieux" and the stars follow
    // unchanged.
    ASSERT_TRUE(table.ok()) << table.error().message;
    EXPECT_EQ(
        table.value(),
        "[scenario]\nname.en = \"The \\\"Mill\\\" Isle\"\nname.pt-br = \"Ilha\\\\Moinho\"\n"
        "name.aaaaaaaaaaaaaaaa = \"ok\"\nbriefing.de = \"Zeile 1\\nZeile 2\\t!\"\nbriefing.en = \"Line\"\n"
        "name.fr = \"Vieux\"\nstars = 2\n")
        << "the lines take the place of the German name";
}

}  // namespace
