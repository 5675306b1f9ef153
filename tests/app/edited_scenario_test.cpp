// A map saved as a scenario by the editor's document plays like any own
// savegame: the program starts it and draws its islands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "editor/document.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "tests/app/viewer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
using tavro_test::viewer::Sample;

TEST(EditedScenario, TheSavedSampleScenarioStartsInTheProgram) {
    const tavro_test::TempFolder temp("edited_scenario");
    const Sample& sample = Sample::get();
    const auto buildings = tavro::assets::BuildingTable::load(sample.directory);
    ASSERT_TRUE(buildings.ok()) << buildings.error().message;
    const auto file = hc::read_file(sample.scenario());
    ASSERT_TRUE(file.ok()) << file.error().message;
    auto opened =
        tavro::editor::Document::open(file.value(), buildings.value(), &sample.directory, nullptr, nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    auto saved = opened.value().save(buildings.value());
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const fs::path scenario = temp.path / "edited.tavro";
    ASSERT_TRUE(hc::write_file_atomic(scenario, saved.value()).ok());

    std::vector<std::string> environment = tavro_test::sanitizer_environment();
    environment.push_back("SDL_VIDEO_DRIVER=dummy");
    environment.push_back("SDL_AUDIO_DRIVER=dummy");
    environment.push_back("XDG_DATA_HOME=" + temp.path.string());
    environment.push_back("HOME=" + temp.path.string());
    const fs::path picture = temp.path / "edited.png";
    const auto run = tavro_test::run_child(
        {TAVRO_PROGRAM, "--game-dir", sample.root.string(), "--load", scenario.string(), "--no-sound",
         "--no-videos", "--frames", "60", "--screenshot", picture.string()},
        environment);
    ASSERT_EQ(run.exit_code, 0) << run.error;
    const auto png = hc::read_file(picture);
    ASSERT_TRUE(png.ok()) << run.error;
    const auto image = hc::decode_png(png.value());
    ASSERT_TRUE(image.ok()) << image.error().message;
    EXPECT_GT(image.value().width, 0u);
}

}  // namespace
