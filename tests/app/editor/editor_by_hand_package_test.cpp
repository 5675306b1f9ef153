#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "assets/mod_package.h"
#include "editor/random_elements.h"
#include "sim/world/world.h"
#include "tests/app/editor/by_hand.h"
#include "tests/app/editor/editor_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
using tavro::app::EditorCommand;
using tavro_test::by_hand::HandPage;
using tavro_test::by_hand::HandScreen;

std::string package_hand_read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rules ▸ the player's rules taken as the map's own, then the first rule
// that can be stepped clicked once. Gives the map's rules afterwards.
void package_hand_own_rules(HandScreen& e, tavro::sim::Rules& own) {
    using namespace tavro_test::by_hand;
    tavro::app::Hud& hud = *e.viewer->hud;
    choose_command(hud, EditorCommand::rules);
    ASSERT_EQ(e.panel().page, HandPage::rules);
    for (std::int32_t id = 100; id < 120; ++id) {
        const tavro::ui::Form::Widget* row = panel_widget(hud, id);
        if (row != nullptr) {
            EXPECT_FALSE(row->enabled) << "no own rules yet: row " << id;
        }
    }
    click_screen(hud, panel_widget_point(hud, 166));
    e.frame();
    ASSERT_TRUE(hud.editor_model.rules_own) << e.log;
    const std::optional<tavro::sim::Rules> copied = tavro::editor::scenario_rules(e.world());
    ASSERT_TRUE(copied.has_value());
    std::int32_t live = -1;
    for (std::int32_t id = 100; id < 120 && live < 0; ++id) {
        const tavro::ui::Form::Widget* row = panel_widget(hud, id);
        if (row != nullptr && row->enabled) live = id;
    }
    ASSERT_GE(live, 100);
    const std::string before = panel_text(hud, live);
    click_screen(hud, panel_widget_point(hud, live));
    e.frame();
    EXPECT_NE(panel_text(hud, live), before) << e.log;
    const std::optional<tavro::sim::Rules> stepped = tavro::editor::scenario_rules(e.world());
    ASSERT_TRUE(stepped.has_value());
    EXPECT_NE(*stepped, *copied) << "the rule was stepped";
    own = *stepped;
    click_screen(hud, panel_widget_point(hud, 20));
}

}  // namespace

// The whole scenario by mouse and keyboard alone, on the sample game with a
// content package installed as a folder: missions, names, a marker, a
// script, a fifth player at war and own rules; the map saved as the
// package's scenario "north_sea_2" and made the first part of a new
// campaign "coast". The package's tables list both, and the map opened
// again from the package's maps folder has all of it.
TEST(EditorByHandPackage, ScenarioSavedIntoPackageAndCampaignOpensAgain) {
    using namespace tavro_test::by_hand;
    HandScreen e({{"mods/north_sea/mod.toml", "name = \"North Sea\"\nversion = \"1.0\"\n"}}, {});
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok()) << e.log;
    e.frame();
    tavro::app::Hud& hud = *e.viewer->hud;
    ASSERT_EQ(hud.editor_model.folder_packages, std::vector<std::string>{"north_sea"}) << e.log;
    const fs::path package = tavro::app::data_folder() / "mods" / "north_sea";

    ASSERT_NO_FATAL_FAILURE(create_new_map(e));
    HandMissions made;
    ASSERT_NO_FATAL_FAILURE(add_two_missions(e, made));
    tavro::sim::ScenarioInfo named;
    ASSERT_NO_FATAL_FAILURE(name_in_two_languages(e, named));
    ASSERT_NO_FATAL_FAILURE(set_and_rename_marker(e));
    const std::vector<tavro::sim::ScenarioMarker> markers = e.world().markers;
    const std::string script = "-- the coast\nlocal harbour = game.marker(\"harbour_1\")\n";
    ASSERT_NO_FATAL_FAILURE(load_user_script(e, script));
    std::uint8_t fifth = 0;
    ASSERT_NO_FATAL_FAILURE(add_fifth_player_at_war(e, fifth));
    tavro::sim::Rules own;
    ASSERT_NO_FATAL_FAILURE(package_hand_own_rules(e, own));

    // The description's "Save into a package": the only folder package,
    // the proposed name replaced by the typed one.
    choose_command(hud, EditorCommand::scenario);
    ASSERT_EQ(e.panel().page, HandPage::scenario);
    click_screen(hud, panel_widget_point(hud, 269));
    ASSERT_EQ(e.panel().page, HandPage::package_save);
    ASSERT_TRUE(hud.takes_text());
    hud.type_text("north_sea_2");
    ASSERT_EQ(e.panel().text, "north_sea_2");
    click_screen(hud, panel_widget_point(hud, 17));
    e.frame();
    const fs::path map = package / "maps" / "north_sea_2.tavro";
    ASSERT_TRUE(fs::is_regular_file(map)) << e.log;
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.package_save.saved", {"north_sea:north_sea_2"}));
    EXPECT_EQ(hud.editor_model.package_scenario, "north_sea:north_sea_2");
    const std::string scenarios = package_hand_read(package / "scenarios.toml");
    for (const char* line : {"[north_sea_2]", "file = \"maps/north_sea_2.tavro\"", "name.de = \"Nordsee\"",
                             "name.en = \"North Sea\""}) {
        EXPECT_NE(scenarios.find(line), std::string::npos) << line << " in\n" << scenarios;
    }

    // The campaign page: no campaign yet, so a new one's name is typed and
    // added; the page then chooses the campaign the package lists.
    choose_command(hud, EditorCommand::campaign);
    ASSERT_EQ(e.panel().page, HandPage::campaign);
    ASSERT_TRUE(hud.takes_text());
    hud.type_text("coast");
    click_screen(hud, panel_widget_point(hud, 273));
    e.frame();
    EXPECT_FALSE(e.session().notice_problem) << e.session().notice << e.log;
    EXPECT_EQ(package_hand_read(package / "campaigns.toml"),
              "[coast]\npart.1 = \"north_sea_2\"\nname.de = \"Nordsee (Kampagne)\"\n"
              "name.en = \"North Sea (campaign)\"\n");
    ASSERT_EQ(hud.editor_model.campaigns.size(), 1u) << e.log;
    EXPECT_EQ(hud.editor_model.campaigns[0].parts, std::vector<std::string>{"north_sea:north_sea_2"});
    EXPECT_EQ(panel_text(hud, 272), "coast");
    EXPECT_TRUE(e.panel().campaign_text.empty());
    EXPECT_FALSE(panel_widget(hud, 273)->enabled) << "the map is a part already";
    click_screen(hud, panel_widget_point(hud, 20));

    // All of it taken from the world behind the editor's back, then File ▸
    // Open on the map in the package's group.
    e.world().missions.clear();
    e.world().markers.clear();
    e.world().scenario_script.clear();
    e.world().scenario_info.reset();
    for (auto [a, b] : {std::pair<std::uint8_t, std::uint8_t>{fifth, 0}, {0, fifth}}) {
        e.world().diplomacy.relation(a, b).peace = tavro::sim::treaty_in_force;
    }
    e.frame();
    choose_command(hud, EditorCommand::open);
    e.frame();
    ASSERT_EQ(e.panel().page, HandPage::open);
    click_screen(hud, panel_widget_point(hud, std::nullopt, "north_sea_2.tavro"));
    e.frame();
    e.frame();
    ASSERT_TRUE(fs::equivalent(e.session().file, map)) << e.log;
    EXPECT_EQ(e.session().package, "north_sea");
    EXPECT_EQ(e.session().package_scenario, "north_sea_2");
    EXPECT_EQ(e.world().missions, made.missions);
    EXPECT_EQ(e.world().players[hud.editor_model.players[0].slot].mission, made.first_holder);
    EXPECT_EQ(e.world().players[hud.editor_model.players[1].slot].mission, made.second_holder);
    ASSERT_TRUE(e.world().scenario_info.has_value());
    EXPECT_EQ(e.world().scenario_info->names, named.names);
    EXPECT_EQ(tavro::editor::scenario_rules(e.world()), std::optional<tavro::sim::Rules>(own));
    EXPECT_EQ(e.world().markers, markers);
    EXPECT_EQ(e.world().scenario_script, script);
    ASSERT_EQ(hud.editor_model.players.size(), 5u) << e.log;
    EXPECT_EQ(hud.editor_model.players[4].slot, fifth);
    EXPECT_FALSE(hud.editor_model.players[4].standings[0].peace);
    EXPECT_FALSE(hud.editor_model.players[0].standings[4].peace);
    EXPECT_EQ(hud.editor_model.package_scenario, "north_sea:north_sea_2");
}
