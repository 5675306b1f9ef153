// Road 1's game exported to Halvoria's savegame format and read back: the
// same players, islands and ships, the same state and the same first picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/roads/road.h"
#include "tests/roads/road1_game.h"

namespace tavro_test::road {
namespace {

constexpr std::string_view kRoad3Export =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --load road1.tavro --no-sound "
    "--no-videos --size 1024x768 --frames 1 --screenshot road3-before.png --save road3.gam";
constexpr std::string_view kRoad3Back =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --load road3.gam --no-sound "
    "--no-videos --size 1024x768 --frames 1 --screenshot road3-after.png";

// What a run logs of the game it read: its players with their money, the
// count of islands and ships, and its state.
std::vector<std::string> road3_game_told(const std::string& log) {
    std::vector<std::string> told = lines_starting(log, "player ");
    for (const std::string& line : lines(log))
        if (line.find(" islands, ") != std::string::npos) told.push_back(line);
    told.push_back("state hash at start: " + logged(log, "state hash at start: "));
    return told;
}

TEST(Road3, AGameExportedToHalvoriasFormatComesBackTheSame) {
    User user("road3");
    const ChildResult played = run(user, documented(kRoad1NewWorld));
    ASSERT_EQ(played.exit_code, 0) << played.error;
    ASSERT_TRUE(fs::exists(user.work() / "road1.tavro"));

    const ChildResult exported = run(user, documented(kRoad3Export));
    ASSERT_EQ(exported.exit_code, 0) << exported.error;
    EXPECT_TRUE(has_line_with(exported.error, "game saved: road3.gam")) << exported.error;
    // Road 1's game as it was saved, paused.
    EXPECT_EQ(logged(exported.error, "state hash at start: "), logged(played.error, "state hash at end: "))
        << exported.error;

    const ChildResult back = run(user, documented(kRoad3Back));
    ASSERT_EQ(back.exit_code, 0) << back.error;
    const std::vector<std::string> before = road3_game_told(exported.error);
    const std::vector<std::string> after = road3_game_told(back.error);
    EXPECT_GE(before.size(), 5u) << exported.error;
    EXPECT_EQ(after, before) << back.error;

    const auto shot_before = picture(user.work() / "road3-before.png");
    const auto shot_after = picture(user.work() / "road3-after.png");
    ASSERT_TRUE(shot_before && shot_after);
    EXPECT_EQ(shot_after->width, shot_before->width);
    EXPECT_EQ(shot_after->height, shot_before->height);
    EXPECT_TRUE(shot_after->pixels == shot_before->pixels) << "frame 1 looks otherwise";

    report("road 3: road 1's game to road3.gam and back: " + std::to_string(before.size() - 2) +
           " players with their money, \"" + before[before.size() - 2] + "\" and the state hash " +
           logged(back.error, "state hash at start: ") + " equal; frame 1's " +
           std::to_string(shot_after->width) + " x " + std::to_string(shot_after->height) + " pixels equal");
}

}  // namespace
}  // namespace tavro_test::road
