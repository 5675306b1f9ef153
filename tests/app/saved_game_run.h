// Starts the program on a saved game as a player would with --load,
// headless, with its data folder in `home`, for some frames and a
// screenshot (and what `extra` adds): it must end well and leave a picture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "tests/support/child_process.h"

namespace tavro_test {

inline void expect_game_plays(const std::filesystem::path& game_dir, const std::filesystem::path& game,
                              const std::filesystem::path& home, const std::string& frames,
                              const std::filesystem::path& picture,
                              const std::vector<std::string>& extra = {}) {
    std::vector<std::string> environment = sanitizer_environment();
    environment.push_back("SDL_VIDEO_DRIVER=dummy");
    environment.push_back("SDL_AUDIO_DRIVER=dummy");
    environment.push_back("XDG_DATA_HOME=" + home.string());
    environment.push_back("HOME=" + home.string());
    std::vector<std::string> arguments = {TAVRO_PROGRAM, "--game-dir",   game_dir.string(), "--load",
                                          game.string(), "--no-sound",   "--no-videos",     "--frames",
                                          frames,        "--screenshot", picture.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const auto run = run_child(arguments, environment);
    ASSERT_EQ(run.exit_code, 0) << run.error;
    const auto png = halvkit::core::read_file(picture);
    ASSERT_TRUE(png.ok()) << run.error;
    const auto image = halvkit::core::decode_png(png.value());
    ASSERT_TRUE(image.ok()) << image.error().message;
    EXPECT_GT(image.value().width, 0u);
}

}  // namespace tavro_test
