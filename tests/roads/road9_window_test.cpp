// Road 1's first game minute once more in a real window: SDL's X11 driver on
// an X server of the test's own, the menu kept with the screenshot key and
// the game at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/roads/road.h"
#include "tests/support/x_server.h"

namespace tavro_test::road {
namespace {

// Road 1's clicks to its new world, the screenshot key (F12) on the
// settings page before the start, and one game minute at the highest speed.
constexpr std::string_view kRoad9Window =
    "SDL_VIDEO_DRIVER=x11 build/play/app/tavrolan --game-dir build/play/sample-installation --menu "
    "--no-sound --no-videos --size 1024x768 --seed 7 --frames 530 --input \"down 512,184@5;up 512,184@6;"
    "down 580,233@10;up 580,233@11;down 840,700@15;up 840,700@16;text Ann@20;key 13@24;down 334,320@28;"
    "up 334,320@29;down 882,127@33;up 882,127@34;rdown 882,183@38;rup 882,183@39;key 1073741893@41;"
    "down 892,712@43;up 892,712@44;key 43@55;key 43@58;key 43@61\" --screenshot road9-game.png";

// The user's environment on that server. Xlib keeps tables it never frees,
// in a library SDL loads and unloads, so the leak check is off; the same
// run on the dummy driver (road 1) checks the program's own memory.
std::vector<std::string> road9_environment(const User& user, const Command& command, const XServer& server) {
    std::vector<std::string> variables = user.environment(command);
    variables.push_back("DISPLAY=" + server.display());
    bool asan = false;
    for (std::string& variable : variables) {
        if (variable.rfind("ASAN_OPTIONS=", 0) != 0) continue;
        variable += ":detect_leaks=0";
        asan = true;
    }
    if (!asan) variables.push_back("ASAN_OPTIONS=detect_leaks=0");
    return variables;
}

TEST(Road9, TheMenuAndTheGameInARealWindow) {
    const Command command = documented(kRoad9Window);
    XServer server;
    if (!server.running()) GTEST_SKIP() << "no X server: Xvfb is not installed";
    User user("road9");
    std::vector<std::string> arguments = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", user.work().string()};
    arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
    const ChildResult played = run_child(arguments, road9_environment(user, command, server));
    ASSERT_EQ(played.exit_code, 0) << played.error;
    EXPECT_TRUE(has_line_with(played.error, "notice: notice.screenshot_saved tavrolan-")) << played.error;
    EXPECT_TRUE(has_line_with(played.error, "menu: started a new endless game of level 0")) << played.error;
    const std::string renderer = logged(played.error, "renderer: ");

    // The menu's picture in the screenshots folder, the game's at the end.
    std::vector<fs::path> kept;
    ASSERT_TRUE(fs::is_directory(user.data() / "screenshots"));
    for (const auto& entry : fs::directory_iterator(user.data() / "screenshots"))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    const auto menu = picture(kept.front());
    const auto game = picture(user.work() / "road9-game.png");
    ASSERT_TRUE(menu && game);
    for (const auto* shot : {&*menu, &*game}) {
        EXPECT_EQ(shot->width, 1024u);
        EXPECT_EQ(shot->height, 768u);
    }
    EXPECT_FALSE(menu->pixels == game->pixels);

    report("road 9: under X11 on " + server.display() + " (renderer " + renderer +
           "): the menu's settings page kept with F12 as " + kept.front().filename().string() +
           ", then a game minute on the new world, road9-game.png");
}

}  // namespace
}  // namespace tavro_test::road
