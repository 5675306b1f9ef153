// Two copies of the program play one game: one hosts the sample, the other
// joins it by the command line. Both run inside a network namespace of their
// own with only the loopback interface up, so that nothing they open answers
// or reaches another computer.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "tests/app/sample_folders.h"
#include "tests/net/free_port.h"
#include "tests/support/child_process.h"
#include "tests/support/own_network.h"
#include "tests/support/temp_folder.h"

namespace session_run_tests {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

struct SessionRunSide {
    fs::path data;
    fs::path log;
    fs::path screenshot;
};

std::vector<std::string> session_run_environment(const fs::path& data) {
    std::vector<std::string> variables = tavro_test::sanitizer_environment();
    variables.push_back("SDL_VIDEO_DRIVER=dummy");
    variables.push_back("SDL_AUDIO_DRIVER=dummy");
    variables.push_back("XDG_DATA_HOME=" + data.string());
    variables.push_back("HOME=" + data.string());
    return variables;
}

// Runs the program and keeps its standard error in the side's log file.
void session_run_play(const SessionRunSide& side, std::vector<std::string> more) {
    std::vector<std::string> arguments = {
        TAVRO_PROGRAM, "--game-dir",  tavro_test::viewer::Sample::get().root.string(),
        "--no-sound",  "--no-videos", "--size",
        "320x240"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.insert(arguments.end(), {"--screenshot", side.screenshot.string()});
    const tavro_test::ChildResult result =
        tavro_test::run_child(arguments, session_run_environment(side.data));
    std::ofstream(side.log) << result.error << "exit " << result.exit_code << "\n";
}

std::string session_run_read(const fs::path& file) {
    const auto bytes = hc::read_file(file);
    return bytes.ok() ? std::string(bytes.value().begin(), bytes.value().end()) : std::string();
}

std::size_t session_run_colours(const fs::path& file) {
    const auto bytes = hc::read_file(file);
    if (!bytes.ok()) return 0;
    const auto image = hc::decode_png(bytes.value());
    if (!image.ok()) return 0;
    std::set<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>> colours;
    const std::vector<std::uint8_t>& pixels = image.value().pixels;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        colours.emplace(pixels[i], pixels[i + 1], pixels[i + 2]);
    return colours.size();
}

TEST(GameScreenSessionRun, AGuestJoinsTheHostsGameAndHostsItWhenTheHostEnds) {
    tavro_test::TempFolder temp{"session_run"};
    const SessionRunSide host{temp.path / "host", temp.path / "host.log", temp.path / "host.png"};
    const SessionRunSide guest{temp.path / "guest", temp.path / "guest.log", temp.path / "guest.png"};
    fs::create_directories(host.data);
    fs::create_directories(guest.data);
    // Written before the child starts, so both programs share it.
    std::ignore = tavro_test::viewer::Sample::get();
    const fs::path port_file = temp.path / "port";

    std::string why_not;
    const std::optional<int> ran = tavro_test::in_own_network(
        [&] {
            // A fresh namespace: any port is free, none of the game's own is used.
            const std::uint16_t port = tavro::net::fixture::free_udp_port();
            std::ofstream(port_file) << port;
            const std::string number = std::to_string(port);
            // Both run on the real clock, 60 frames a second. The host plays
            // long enough for the guest to start, join and load (the guest is
            // in about 3 s after the host starts, both on one loaded core);
            // the guest plays on 8 s after the host has ended, where it hosts
            // the game within a tenth of a second. Both keep room for a
            // slower machine: a late guest fails the test.
            std::thread hosting([&] {
                session_run_play(
                    host, {"--scenario", "Szenes/Sample.szs", "--host", "--port", number, "--frames", "600"});
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            session_run_play(guest, {"--join", "127.0.0.1:" + number, "--name", "Guest", "--frames", "1080"});
            hosting.join();
            return 0;
        },
        why_not);
    if (!ran) GTEST_SKIP() << why_not;
    ASSERT_EQ(*ran, 0);

    const std::string port = session_run_read(port_file);
    const std::string host_log = session_run_read(host.log);
    const std::string guest_log = session_run_read(guest.log);
    EXPECT_NE(host_log.find("multiplayer: hosting on UDP port " + port + " as player 0\n"), std::string::npos)
        << host_log;
    EXPECT_NE(host_log.find("multiplayer: net.player_joined Guest"), std::string::npos) << host_log;
    EXPECT_NE(host_log.find("exit 0\n"), std::string::npos) << host_log;
    EXPECT_NE(guest_log.find("multiplayer: in as player "), std::string::npos) << guest_log;
    EXPECT_NE(guest_log.find("multiplayer: game from the host loaded at frame "), std::string::npos)
        << guest_log;
    // The host ended first, and the guest was told.
    EXPECT_NE(guest_log.find("multiplayer: the connection to the host ended\n"), std::string::npos)
        << guest_log;
    // The only other person of the game hosts it on, on the old port.
    EXPECT_NE(guest_log.find("multiplayer: the host left; hosting the game on UDP port " + port + "\n"),
              std::string::npos)
        << guest_log;
    EXPECT_NE(guest_log.find("exit 0\n"), std::string::npos) << guest_log;
    // The guest draws the host's islands and towns, not the empty sea it
    // started with.
    EXPECT_GT(session_run_colours(guest.screenshot), 40u);
}

}  // namespace session_run_tests
