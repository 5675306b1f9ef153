// The program as a whole, run as the play script runs it: dummy drivers, a
// private user data folder, the sample installation.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "tests/app/viewer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
using tavro_test::viewer::Sample;

struct Program {
    tavro_test::TempFolder temp{"tavrolan_program"};

    std::vector<std::string> environment() const {
        std::vector<std::string> variables = tavro_test::sanitizer_environment();
        variables.push_back("SDL_VIDEO_DRIVER=dummy");
        variables.push_back("SDL_AUDIO_DRIVER=dummy");
        variables.push_back("XDG_DATA_HOME=" + temp.path.string());
        variables.push_back("HOME=" + temp.path.string());
        return variables;
    }
    std::vector<std::string> play(std::vector<std::string> more) const {
        std::vector<std::string> arguments = {TAVRO_PROGRAM, "--game-dir",        Sample::get().root.string(),
                                              "--scenario",  "Szenes/Sample.szs", "--no-panel",
                                              "--no-sound",  "--no-videos"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    tavro_test::ChildResult run(std::vector<std::string> more) const {
        return tavro_test::run_child(play(std::move(more)), environment());
    }
};

hc::PngImage read_png(const fs::path& path) {
    auto bytes = hc::read_file(path);
    EXPECT_TRUE(bytes.ok());
    if (!bytes.ok()) return {};
    auto image = hc::decode_png(bytes.value());
    EXPECT_TRUE(image.ok());
    return image.ok() ? std::move(image).value() : hc::PngImage{};
}

TEST(TavrolanProgram, PlaysTheSampleHeadlessAndKeepsTheLastFrame) {
    const Program program;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const char* name : {"first.png", "second.png"}) {
        const fs::path shot = program.temp.path / name;
        const auto result = program.run(
            {"--seed", "1", "--size", "640x480", "--frames", "200", "--screenshot", shot.string()});
        EXPECT_EQ(result.exit_code, 0) << result.error;
        EXPECT_NE(result.error.find("2 islands, 2 ships"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("renderer: "), std::string::npos);
        EXPECT_NE(result.error.find("GFX: "), std::string::npos);
        EXPECT_NE(result.error.find("\n200 frames in "), std::string::npos) << result.error;
        const hc::PngImage image = read_png(shot);
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 480u);
        bool opaque = true;
        bool all_black = true;
        for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
            opaque = opaque && image.pixels[i + 3] == 255;
            all_black =
                all_black && image.pixels[i] == 0 && image.pixels[i + 1] == 0 && image.pixels[i + 2] == 0;
        }
        EXPECT_TRUE(opaque);
        EXPECT_FALSE(all_black);
        auto bytes = hc::read_file(shot);
        ASSERT_TRUE(bytes.ok());
        pictures.push_back(std::move(bytes).value());
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(TavrolanProgram, ExitCodes) {
    const Program program;
    const auto bad = program.run({"--no-such-option"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.error.find("tavrolan: "), std::string::npos);
    EXPECT_NE(bad.error.find("usage: tavrolan"), std::string::npos);

    std::vector<std::string> nowhere = {TAVRO_PROGRAM, "--game-dir", (program.temp.path / "none").string(),
                                        "--frames", "3"};
    const auto missing = tavro_test::run_child(nowhere, program.environment());
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.error.find("(set HALVORIA_DIR or pass --game-dir)"), std::string::npos)
        << missing.error;

    const auto own = program.run({"--frames", "2", "--save", (program.temp.path / "x.tavro").string()});
    EXPECT_EQ(own.exit_code, 1);
    EXPECT_NE(own.error.find("\n2 frames in "), std::string::npos) << own.error;
    EXPECT_NE(own.error.find("\nerror: savegame: this version cannot save games yet\n"), std::string::npos)
        << own.error;

    const auto original = program.run({"--frames", "2", "--save", (program.temp.path / "x.GAM").string()});
    EXPECT_EQ(original.exit_code, 1);
    EXPECT_NE(original.error.find("error: --save "), std::string::npos) << original.error;
    EXPECT_EQ(original.error.find("frames in"), std::string::npos) << original.error;
}

TEST(TavrolanProgram, ATerminationSignalEndsTheRunInOrder) {
    const Program program;
    const fs::path log = program.temp.path / "stderr.txt";
    std::vector<std::string> arguments = program.play({"--size", "320x240"});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = program.environment();
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        ::closefrom(3);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // The loop runs once the current zoom's graphics are installed.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::string text;
    while (text.find("GFX: ") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(log);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_TRUE(fs::exists(program.temp.path / "Tavrolan" / "settings.cfg"));
}

}  // namespace
