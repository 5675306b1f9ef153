// From the main menu to a new world of its own and back: a game started and
// saved in one run is loaded from the menu in the next, the same game.
#include <gtest/gtest.h>

#include <string>

#include "app/startup/save_slots.h"
#include "halvkit/core/files.h"
#include "sim/save/save_info.h"
#include "tests/roads/road.h"
#include "tests/roads/road1_game.h"

namespace tavro_test::road {
namespace {

// Slot 1's line of the slot list: its number, its humans and its name.
bool road1_lists(const fs::path& slots, std::string_view line) {
    const auto bytes = halvkit::core::read_file(slots);
    if (!bytes.ok()) return false;
    return has_line_with(std::string(bytes.value().begin(), bytes.value().end()), line);
}

TEST(Road1, ANewWorldSavedFromTheGameLoadsFromTheMenu) {
    User user("road1");
    const ChildResult played = run(user, documented(kRoad1NewWorld));
    ASSERT_EQ(played.exit_code, 0) << played.error;
    EXPECT_TRUE(has_line_with(played.error, "menu: started a new endless game of level 0")) << played.error;
    const std::string saved = logged(played.error, "state hash at quick save: ");
    ASSERT_FALSE(saved.empty()) << played.error;
    // Paused before saving: the slot holds the game of the quick save.
    EXPECT_EQ(logged(played.error, "state hash at saving slot 1: "), saved) << played.error;

    // The slot as the save window lists it: its name, one human, and the
    // details its savegame's head gives.
    const fs::path saves = user.data() / "saves";
    EXPECT_TRUE(road1_lists(saves / "slots.cfg", "1 1 Road"));
    const auto head = halvkit::core::read_file(tavro::app::slot_file(saves, 1));
    ASSERT_TRUE(head.ok());
    const auto info = tavro::sim::save_info(head.value());
    ASSERT_TRUE(info.ok() && info.value().meta) << (info.ok() ? "no details" : info.error().message);
    const tavro::sim::SaveMeta& meta = *info.value().meta;
    EXPECT_EQ(meta.width, 500u);
    EXPECT_EQ(meta.height, 350u);
    EXPECT_EQ(meta.player_name, "Ann");
    EXPECT_GE(meta.game_time, 180000u) << "three game minutes";
    EXPECT_LT(meta.game_time, 190000u);

    const ChildResult loaded = run(user, documented(kRoad1Load));
    ASSERT_EQ(loaded.exit_code, 0) << loaded.error;
    EXPECT_TRUE(has_line_with(loaded.error, "menu: started " + tavro::app::slot_file(saves, 1).string()))
        << loaded.error;
    EXPECT_EQ(logged(loaded.error, "state hash after loading: "), saved) << loaded.error;
    // The save window with the slot's details in the notice line.
    const auto shot = picture(user.work() / "road1-saves.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 1024u);
    EXPECT_EQ(shot->height, 768u);

    report("road 1: menu -> own world of 3 players (seed 7); after " + std::to_string(meta.game_time / 1000) +
           " game s the quick save's hash " + saved +
           " = slot 1's = after loading it from the menu; the slot \"Road\" of 1 human, " + meta.player_name +
           ", " + std::to_string(meta.width) + " x " + std::to_string(meta.height));
}

}  // namespace
}  // namespace tavro_test::road
