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
#include "tests/app/sample_folders.h"
#include "tests/app/saved_game_run.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
using tavro_test::viewer::Sample;

// Nothing is edited between open and save, so the file the program gets holds what the document
// itself writes for the sample scenario. Each step needs the value of the one before, so a failed
// result ends the test there with its message.
TEST(EditedScenario, TheSavedSampleScenarioStartsInTheProgram) {
    const tavro_test::TempFolder temp("edited_scenario");
    const Sample& sample = Sample::get();
    const auto buildings = tavro::assets::BuildingTable::load(sample.directory);
    ASSERT_TRUE(buildings.ok()) << buildings.error().message;
    const auto file = hc::read_file(sample.scenario());
    ASSERT_TRUE(file.ok()) << file.error().message;
    // The document is opened with the same building table that save takes below.
    auto opened =
        tavro::editor::Document::open(file.value(), buildings.value(), &sample.directory, nullptr, nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    auto saved = opened.value().save(buildings.value());
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const fs::path scenario = temp.path / "edited.tavro";
    // The program reads the scenario from disk, so the saved bytes must be written before the run.
    ASSERT_TRUE(hc::write_file_atomic(scenario, saved.value()).ok());

    // A fatal failure inside the helper only returns from the helper; the macro makes it end this
    // test too.
    ASSERT_NO_FATAL_FAILURE(
        tavro_test::expect_game_plays(sample.root, scenario, temp.path, "60", temp.path / "edited.png"));
}

}  // namespace
