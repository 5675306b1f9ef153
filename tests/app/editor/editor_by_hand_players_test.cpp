#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "app/hud/hud.h"
#include "sim/world/world.h"
#include "tests/app/editor/by_hand.h"
#include "tests/app/editor/editor_fixture.h"
#include "ui/catalogue.h"

namespace {

using PlayersHandPage = tavro::app::EditorPanel::Page;

// The players command stands alone in its menu: its title gives it.
constexpr std::int32_t kPlayersTitle = 5;

// The cell of the relations table where the row player meets the column
// player, both counted from the first shown.
constexpr std::int32_t players_hand_cell(std::int32_t row, std::int32_t column) {
    return 500 + 16 * row + column;
}

std::string players_hand_text(tavro::app::Hud& hud, std::int32_t id) {
    hud.place_editor_panel();
    hud.editor_panel->layout(hud.editor_model);
    const tavro::ui::Form::Widget* w = tavro_test::editor_panel::widget(hud.editor_panel->form, id);
    return w != nullptr ? w->text : std::string();
}

}  // namespace

// A fifth player is added to a new map and set to war with the first by
// mouse alone; the map saved under a typed name opens again with it.
TEST(EditorByHandPlayers, FifthPlayerAtWarSavedAndOpenedAgain) {
    using namespace tavro_test::by_hand;
    tavro_test::editing::EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok()) << e.log;
    e.frame();
    tavro::app::Hud& hud = *e.viewer->hud;

    // File ▸ New map ▸ Create, with the four players it starts with.
    choose_from_file_menu(hud, 0);
    click_screen(hud, panel_widget_point(hud, 11));
    e.frame();
    ASSERT_EQ(hud.editor_model.players.size(), 4u) << e.log;

    // Players ▸ Add.
    click_screen(hud, chrome_widget_point(hud, kPlayersTitle));
    ASSERT_EQ(e.panel().page, PlayersHandPage::players);
    ASSERT_TRUE(e.panel().dialog());
    click_screen(hud, panel_widget_point(hud, 98));
    e.frame();
    ASSERT_EQ(hud.editor_model.players.size(), 5u) << e.log;
    EXPECT_EQ(hud.editor_model.notice, tavro::ui::tr("editor.players.added"));
    const std::uint8_t fifth = hud.editor_model.players[4].slot;
    EXPECT_EQ(fifth, 7u);

    // Diplomacy: the fifth row's cell towards player 1, clicked until war.
    click_screen(hud, panel_widget_point(hud, 181));
    ASSERT_EQ(e.panel().page, PlayersHandPage::relations);
    const std::string war = tavro::ui::tr("editor.relations.war");
    for (int i = 0; i < 3 && players_hand_text(hud, players_hand_cell(4, 0)) != war; ++i) {
        click_screen(hud, panel_widget_point(hud, players_hand_cell(4, 0)));
        e.frame();
    }
    ASSERT_EQ(players_hand_text(hud, players_hand_cell(4, 0)), war) << e.log;
    // It holds for both sides.
    EXPECT_EQ(players_hand_text(hud, players_hand_cell(0, 4)), war);
    EXPECT_FALSE(hud.editor_model.players[0].standings[4].peace);

    // Close, File ▸ Save as under a typed name.
    click_screen(hud, panel_widget_point(hud, 20));
    choose_from_file_menu(hud, 3);
    ASSERT_TRUE(hud.takes_text());
    hud.type_text("Five Captains");
    hud.type_key(13);
    e.frame();
    const std::filesystem::path saved = e.viewer->own_scenario_folder() / "Five Captains.tavro";
    ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << e.log;

    // Peace made behind the editor's back goes again when the saved map
    // opens: File ▸ Open, the map's row.
    for (auto [a, b] : {std::pair<std::uint8_t, std::uint8_t>{fifth, 0}, {0, fifth}}) {
        e.world().diplomacy.relation(a, b).peace = tavro::sim::treaty_in_force;
    }
    e.frame();
    ASSERT_TRUE(hud.editor_model.players[4].standings[0].peace);
    choose_from_file_menu(hud, 1);
    e.frame();
    click_screen(hud, panel_widget_point(hud, std::nullopt, "Five Captains"));
    e.frame();
    e.frame();
    EXPECT_TRUE(std::filesystem::equivalent(e.session().file, saved)) << e.log;
    ASSERT_EQ(hud.editor_model.players.size(), 5u) << e.log;
    EXPECT_EQ(hud.editor_model.players[4].slot, fifth);
    EXPECT_FALSE(hud.editor_model.players[4].standings[0].peace);
    EXPECT_FALSE(hud.editor_model.players[0].standings[4].peace);
    EXPECT_TRUE(hud.editor_model.players[1].standings[4].peace);
}
