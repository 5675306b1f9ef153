#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "app/hud/hud.h"
#include "sim/world/world.h"
#include "tests/app/editor/by_hand.h"
#include "tests/app/editor/editor_fixture.h"

// A fifth player is added to a new map and set to war with the first by
// mouse alone; the map saved under a typed name opens again with it.
TEST(EditorByHandPlayers, FifthPlayerAtWarSavedAndOpenedAgain) {
    using namespace tavro_test::by_hand;
    tavro_test::editing::EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok()) << e.log;
    e.frame();
    tavro::app::Hud& hud = *e.viewer->hud;

    ASSERT_NO_FATAL_FAILURE(create_new_map(e));
    std::uint8_t fifth = 0;
    ASSERT_NO_FATAL_FAILURE(add_fifth_player_at_war(e, fifth));

    // File ▸ Save as under a typed name.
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
