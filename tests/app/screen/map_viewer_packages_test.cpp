/*
 * Checks how the viewer turns its enabled and received packages, together with the list a world
 * carries, into folders, icons, scripts, language texts, scenarios and starts for new worlds. The
 * tests on the Packages fixture fill the viewer's lists by hand, call use_game_packages and
 * compare everything it printed to stderr. The tests on the sample write real packages into the
 * user data folder and only then create a viewer, because creating it is what reads them. Icons
 * and island presets are asked of free functions, not of the viewer, so that state is shared by
 * the whole process.
 */
#include <gtest/gtest.h>

#include "app/startup/island_presets.h"
#include "assets/package_icons.h"
#include "halvkit/core/files.h"
#include "tests/app/viewer_fixture.h"
#include "tools/halvwrite/sample_packages.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace {

using namespace tavro_test::viewer;

// Makes a package record without writing files, so the folder is only a path to compare. The hash
// is an arbitrary number that a test repeats or changes in the world's list to make a match or a
// mismatch.
assets::ModPackage package(const std::string& id, const std::string& version, std::uint64_t hash,
                           const fs::path& folder) {
    assets::ModPackage made;
    made.id = id;
    made.name = id;
    made.version = version;
    made.hash = hash;
    made.folder = folder;
    return made;
}

// The members depend on their order: the viewer's initialiser uses temp.path, and the viewer is
// destroyed before the data folder and the temporary folder.
struct Packages {
    tavro_test::TempFolder temp{"viewer_packages"};
    DataFolder data;
    std::unique_ptr<MapViewer> viewer = bare_viewer(small_world(), temp.path / "Halvoria");

    // Returns only what this one call printed, so comparing with an empty string proves that it
    // was silent. With force set, the work that depends on the packages is repeated even if they
    // are the same as last time.
    std::string use(bool force) {
        testing::internal::CaptureStderr();
        viewer->use_game_packages(force);
        return testing::internal::GetCapturedStderr();
    }
};

TEST(GamePackages, AWorldWithoutAListUsesTheEnabledPackages) {
    Packages p;
    p.viewer->active_packages = {package("roads", "1.0", 1, p.temp.path / "roads"),
                                 package("ships", "", 2, p.temp.path / "ships")};
    // The world names no packages, so this received one must stay out of the folders expected
    // below, which hold just the two enabled ones.
    p.viewer->cached_packages = {package("trees", "", 3, p.temp.path / "trees")};
    EXPECT_EQ(p.use(false), "");
    EXPECT_EQ(p.viewer->package_folders,
              (std::vector<fs::path>{p.temp.path / "roads", p.temp.path / "ships"}));
    EXPECT_EQ(p.viewer->presenter.notice(), "");
    EXPECT_EQ(ui::build_menu(), ui::original_build_menu());
    EXPECT_EQ(ui::package_icons().size(), ui::builtin_icons().size()) << "the built-in icons stay";
    EXPECT_EQ(p.viewer->state->scripts, nullptr) << "no package brings a script";
}

TEST(GamePackages, AGamesListIsMatchedAndWhatIsMissingNoticedOnce) {
    Packages p;
    p.viewer->active_packages = {package("roads", "1.0", 1, p.temp.path / "roads")};
    p.viewer->cached_packages = {package("ships", "2", 7, p.temp.path / "cache" / "ships")};
    // Each entry takes a different path. Ships has hash 7 and matches the received package; roads
    // asks for hash 9 but the enabled one has 1, so that is used and reported; trees and walls are
    // found nowhere. Walls has no version, so its name is printed alone.
    p.viewer->state->world.packages = std::vector<assets::ContentPackage>{
        {"ships", "2", 7}, {"roads", "1.1", 9}, {"trees", "0.3", 4}, {"walls", "", 5}};
    const std::string log = p.use(false);
    EXPECT_EQ(log,
              "mods: the game uses the package roads 1.1; the installed one (roads 1.0) has other files and "
              "is used "
              "instead\n"
              "mods: the game uses the package trees 0.3, which is not installed\n"
              "mods: the game uses the package walls, which is not installed\n"
              "notice: notice.packages roads 1.1, trees 0.3, walls\n");
    EXPECT_EQ(p.viewer->package_folders,
              (std::vector<fs::path>{p.temp.path / "cache" / "ships", p.temp.path / "roads"}))
        << "the received package is used, in the game's order";
    // The log shows the text's key and its argument, while the presenter holds the finished
    // sentence. Roads is named with the game's version 1.1, not the installed 1.0, although the
    // installed one stands in for it.
    EXPECT_EQ(p.viewer->presenter.notice(),
              "The game uses mods that are not installed: roads 1.1, trees 0.3, walls");
}

// No package is enabled here, so the received one has to satisfy the world's list by itself.
TEST(GamePackages, AReceivedPackageWithTheRightHashIsNotMissing) {
    Packages p;
    p.viewer->cached_packages = {package("ships", "2", 7, p.temp.path / "cache" / "ships")};
    p.viewer->state->world.packages = std::vector<assets::ContentPackage>{{"ships", "2", 7}};
    EXPECT_EQ(p.use(false), "");
    EXPECT_EQ(p.viewer->presenter.notice(), "");
}

TEST(GamePackages, TheLanguageIsAppliedAgainOnlyWhenItWasAppliedBefore) {
    Packages p;
    p.viewer->active_packages = {package("roads", "1.0", 1, p.temp.path / "roads")};
    // This call also makes roads the package set in use, which is why the unforced call further
    // down counts as unchanged.
    EXPECT_EQ(p.use(true), "") << "never applied for the first time here";
    EXPECT_FALSE(p.viewer->language_applied);

    p.viewer->options.language = "en";
    // The first application prints too. Its output is captured and dropped here, and the capture
    // must end before use() starts its own, since GoogleTest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    p.viewer->apply_language();
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.use(false), "") << "the same packages";
    EXPECT_EQ(p.use(true), "language: en\n");
    p.viewer->active_packages.push_back(package("ships", "", 2, p.temp.path / "ships"));
    EXPECT_EQ(p.use(false), "language: en\n") << "other packages";
}

TEST(GamePackages, ScriptsOfAMissingScenarioAndOfTheWorldItself) {
    Packages p;
    // The world names a package scenario that is not there and also carries a script of its own.
    // Only the first is reported; the second still gets a host, under the package name "scenario".
    p.viewer->state->world.package_scenario = "pk:isle";
    p.viewer->state->world.scenario_script = "print('hello')";
    EXPECT_EQ(p.use(false), "mods: pk:isle: the game's scenario is not installed; its script does not run\n");
    ASSERT_NE(p.viewer->state->scripts, nullptr);
    EXPECT_EQ(p.viewer->state->scripts->packages(), (std::vector<std::string>{"scenario"}));
    // The print stands outside any function, so it runs while the script is loaded and its note is
    // there before any tick.
    EXPECT_EQ(p.viewer->state->scripts->take_notes(),
              (std::vector<script::ScriptNote>{{"scenario", "hello", false}}));

    sim::World saved = small_world();
    saved.scenario_script = "print('hello')";
    // Replacing the state drops the host made above, so the null pointer checked below comes from
    // this use() call and is no leftover.
    p.viewer->state = p.viewer->make_state(std::move(saved), sim::Rules{}, true);
    EXPECT_EQ(p.use(false), "");
    EXPECT_EQ(p.viewer->state->scripts, nullptr) << "not for a saved running state";
}

// A new host replaces the running one after its states went into the World,
// so the script goes on where it was; an empty list leaves no host.
TEST(GameScripts, UseScriptsSavesTheRunningStatesBeforeTheNewHost) {
    auto viewer = bare_viewer();
    GameState& state = *viewer->state;
    // The counter lives in the script's `state` table, which is what the World keeps between
    // hosts. The two prints tell a fresh start from a continued one.
    const std::vector<script::PackageScript> scripts = {
        {"pk",
         "state = {n = 0}\nfunction on_start() print('start') end\n"
         "function on_second() state.n = state.n + 1 print(state.n) end",
         ""}};
    state.use_scripts(scripts);
    ASSERT_NE(state.scripts, nullptr);
    // The state owns the host and the simulation only points to it, so both must change together
    // whenever the scripts are replaced or removed.
    EXPECT_EQ(state.simulation.script_host, state.scripts.get());
    // With the clock at one second, a single after_tick runs on_start and then on_second, which
    // raises n from 0 to 1.
    state.world.time_ms = 1000;
    state.scripts->after_tick(state.simulation, {});
    EXPECT_EQ(state.scripts->take_notes(),
              (std::vector<script::ScriptNote>{{"pk", "start", false}, {"pk", "1", false}}));

    state.use_scripts(scripts);
    ASSERT_EQ(state.world.scripts.size(), 1u);
    EXPECT_EQ(state.world.scripts[0].package, "pk");
    // The new host begins with the saved n = 1, so its on_second prints 2; a host without the
    // saved state would print "start" and 1 again.
    state.scripts->after_tick(state.simulation, {});
    EXPECT_EQ(state.scripts->take_notes(), (std::vector<script::ScriptNote>{{"pk", "2", false}}))
        << "restored: no second start, and the count goes on";

    state.use_scripts({});
    EXPECT_EQ(state.scripts, nullptr);
    EXPECT_EQ(state.simulation.script_host, nullptr);
}

TEST(GamePackages, ScenariosAndCampaignsOfTheEnabledPackages) {
    Packages p;
    p.viewer->active_packages = {package("roads", "1.0", 1, p.temp.path / "roads")};
    assets::PackageScenario declared;
    // An entry left from a package that is not enabled. Loading must rebuild the list, not add to
    // it, for this one to be gone afterwards.
    declared.id = "x:y";
    declared.package = "x";
    p.viewer->package_scenarios = {declared};
    testing::internal::CaptureStderr();
    p.viewer->load_package_scenarios();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(p.viewer->package_scenarios.empty()) << "the package offers none";
    EXPECT_TRUE(p.viewer->package_campaigns.empty());
}

// The sample's packages in the user data folder: banners gives the red
// banner harbour's anchor as its coat of arms, and draws it in place of the
// tools sheet's sprite 12.
TEST(GamePackages, TheSamplePackagesIconsReachTheInterface) {
    const DataFolder data;
    ASSERT_TRUE(halvwrite::write_sample_packages(data.path / "mods").ok());
    const auto viewer = sample_viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->active_packages.size(), 3u);

    const auto icons = ui::package_icons();
    ASSERT_EQ(icons.size(), 8u) << "the six built-in icons, harbour's anchor and pearl";
    // The anchor answers to 100006, the same number that package_arms_sprite returns below, so an
    // icon can be named where a sprite number is expected.
    const assets::PackageIcon* anchor = assets::package_icon_at(icons, 100006);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->id, "harbour:anchor");
    EXPECT_TRUE(anchor->tint);
    EXPECT_EQ(assets::package_icon_at(icons, 100007)->id, "harbour:pearl");

    EXPECT_EQ(ui::package_arms_sprite("halvoria:red"), 100006);
    EXPECT_EQ(ui::package_arms_sprite("halvoria:blue"), std::nullopt);
    // Pointers are compared: the replacement must be the very icon in the list, not an equal copy.
    EXPECT_EQ(ui::package_sprite(0, 12), anchor);
    EXPECT_EQ(ui::package_sprite(0, 15), nullptr) << "not the re-released edition";
    EXPECT_EQ(ui::package_sprite(2, 12), nullptr);
}

// Reefs' atolls, an archipelago of smaller islands without lakes, follow the
// five built-in presets among the island choices.
TEST(GamePackages, TheSamplePackagesLandscapeFollowsTheBuiltInPresets) {
    const DataFolder data;
    ASSERT_TRUE(halvwrite::write_sample_packages(data.path / "mods").ok());
    const auto viewer = sample_viewer();
    ASSERT_NE(viewer, nullptr);
    const auto& built_in = sim::landscape_presets();
    ASSERT_EQ(island_preset_count(), built_in.size() + 1);
    // There is one choice more than there are presets, because choice 0 is no preset. With five
    // built-in ones, the package's landscape is preset 5 but choice 6.
    EXPECT_EQ(landscape_choices(), 1 + built_in.size() + 1);
    // The expected landscape is the built-in archipelago with just the side limit, the lakes and
    // the name changed, so every other field must be inherited from it.
    sim::WorldSettings::Landscape atolls = built_in[1].landscape;
    ASSERT_EQ(atolls.name, "archipelago");
    atolls.max_side = 40;
    atolls.lakes = 0;
    atolls.name = "reefs:atolls";
    EXPECT_EQ(island_preset_landscape(built_in.size()), atolls);
    EXPECT_EQ(landscape_choice_name(built_in.size() + 1),
              ui::current_language() == "de" ? "Atolle" : "Atolls");

    sim::WorldSettings settings;
    apply_landscape_choice(settings, built_in.size() + 1);
    EXPECT_EQ(settings.island_shapes, sim::IslandShapes::own);
    EXPECT_EQ(settings.landscape, atolls);
    // Reading the choice back from the settings gives the number that was applied, so a menu can
    // show the current selection.
    EXPECT_EQ(island_preset(settings), built_in.size() + 1);
    // The presets are held outside the viewer, so they are emptied by hand for later tests in the
    // same process.
    set_package_island_presets({});
}

// The sample's packages, reefs with a climate of its own: the world the screen
// starts with, a new game or the game file, and every later one start from
// the package islands and the climates, which are read once.
TEST(GamePackages, EveryWorldStartsFromThePackagesIslandsAndClimates) {
    const DataFolder data;
    const fs::path mods = data.path / "mods";
    ASSERT_TRUE(halvwrite::write_sample_packages(mods).ok());
    const auto island_ids = [](const sim::WorldStart& start) {
        std::vector<std::string> ids;
        for (const sim::PackageIsland& island : start.package_islands) ids.push_back(island.id);
        return ids;
    };
    const auto climate_ids = [](const sim::WorldStart& start) {
        std::vector<std::string> ids;
        for (const sim::Climate& climate : start.climates) ids.push_back(climate.id);
        return ids;
    };
    const std::vector<std::string> islands = {"reefs:atoll", "reefs:lagoon"};
    const std::vector<std::string> warm = {"reefs:warm"};
    for (const bool new_game : {false, true}) {
        SCOPED_TRACE(new_game ? "a new game" : "the game file");
        ViewerOptions options = sample_options();
        if (new_game) options.new_game = sim::NewGameOptions{};
        std::optional<sim::WorldStart> first;
        MapViewer::Seams seams;
        // Called while the viewer is being created; it copies the start, so the first world's
        // values can be compared with those kept in the options afterwards.
        seams.first_world_start = [&](const sim::WorldStart& start) { first = start; };
        testing::internal::CaptureStderr();
        const auto viewer = MapViewer::create(Sample::get().directory, options, std::move(seams));
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(first);
        EXPECT_EQ(island_ids(*first), islands);
        EXPECT_EQ(climate_ids(*first), warm);
        EXPECT_EQ(first->package_islands[1].climate, 1);
        EXPECT_EQ(first->package_islands[1].package_climate, "reefs:warm");
        EXPECT_EQ(first->package_islands[0].size_class, 1);
        EXPECT_EQ(first->package_islands[1].size_class, 2);
        // Both open, the new game from the sample's endless file.
        ASSERT_TRUE(viewer.ok()) << viewer.error().message;
        EXPECT_EQ(island_ids(viewer.value()->options.world_start), islands);
        EXPECT_EQ(climate_ids(viewer.value()->options.world_start), warm);
        // A second reading that appended its climates would give two here.
        EXPECT_EQ(viewer.value()->balance.climates.size(), 1u);
        EXPECT_EQ(log.find("mods: reefs/"), std::string::npos) << log;
    }
}

TEST(GamePackages, EachWarningOfAnIslandsFileIsPrintedOnce) {
    const DataFolder data;
    const fs::path mods = data.path / "mods";
    ASSERT_TRUE(halvwrite::write_sample_packages(mods).ok());
    const std::string_view broken = "[Bad]\n[lost]\nsize = 1\n";
    ASSERT_TRUE(halvkit::core::write_file(
                    mods / "reefs" / "islands.toml",
                    std::span(reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()))
                    .ok());
    testing::internal::CaptureStderr();
    const auto viewer = MapViewer::create(Sample::get().directory, sample_options());
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(viewer.ok()) << log;
    // The faulty entries cost only the islands; the viewer itself still opens.
    EXPECT_TRUE(viewer.value()->options.world_start.package_islands.empty());
    std::vector<std::string> reefs;
    for (const std::string& line : lines_of(log)) {
        if (line.starts_with("mods: reefs/")) reefs.push_back(line);
    }
    EXPECT_EQ(reefs,
              (std::vector<std::string>{
                  "mods: reefs/islands.toml line 1: [Bad]: an island's name holds only lower case "
                  "letters, digits and '_'",
                  "mods: reefs/islands.toml line 3: 'size' is no field of an island and is passed over",
                  "mods: reefs/islands.toml line 2: reefs:lost has no island file ('file'); it is "
                  "passed over",
              }))
        << log;
}

}  // namespace
}  // namespace tavro::app
