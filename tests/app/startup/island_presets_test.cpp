/*
 * Checks how the landscape choices of an endless game map to world settings and back. Choice 0
 * stands for the island templates, 1 to 5 for the built-in presets and 6 upwards for presets from
 * packages, so a built-in preset's index is its choice minus one. apply_landscape_choice and
 * choose write a choice into the settings; island_preset works it out again from the island
 * shapes, the landscape's name and its values. The package list and the current language outlive a
 * single call, so both are put back after use.
 */
#include "app/startup/island_presets.h"

#include <gtest/gtest.h>

#include "app/startup/endless_setup.h"
#include "tests/support/temp_folder.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using Landscape = sim::WorldSettings::Landscape;

sim::PackageLandscape package_preset(std::string name, std::uint16_t lakes) {
    sim::PackageLandscape preset;
    preset.name = std::move(name);
    preset.landscape.lakes = lakes;
    // The parameter has been moved from by now, so the copy comes from preset.name. island_preset
    // recognises a package preset by this name inside the landscape.
    preset.landscape.name = preset.name;
    return preset;
}

// The package list is the program's one; every test leaves it empty.
class IslandPresets : public testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops early leaves no presets to the next
    // one.
    void TearDown() override { set_package_island_presets({}); }
};

TEST_F(IslandPresets, WithoutPackagesSixChoices) {
    EXPECT_EQ(landscape_choices(), 6u);
    EXPECT_EQ(setup_choices(SetupItem::island_preset), 6u);
    EXPECT_EQ(island_preset_count(), 5u);
    sim::WorldSettings settings;
    // A choice past the end becomes the last one: 9 turns into 5, the preset at index 4.
    apply_landscape_choice(settings, 9);
    EXPECT_EQ(settings.island_shapes, sim::IslandShapes::own);
    EXPECT_EQ(settings.landscape, sim::landscape_presets()[4].landscape);
    EXPECT_EQ(island_preset(settings), 5u);
}

TEST_F(IslandPresets, ANameOfItsOwnShowsNoPreset) {
    sim::WorldSettings settings;
    settings.island_shapes = sim::IslandShapes::own;
    settings.landscape = sim::landscape_presets()[2].landscape;
    // An unknown name outweighs matching values. Once the name is empty the values decide, and
    // index 2 gives choice 3.
    settings.landscape.name = "mine";
    EXPECT_EQ(island_preset(settings), std::nullopt);
    settings.landscape.name.clear();
    EXPECT_EQ(island_preset(settings), 3u);
    settings.island_shapes = sim::IslandShapes::mixed;
    EXPECT_EQ(island_preset(settings), std::nullopt);
    settings.island_shapes = sim::IslandShapes::templates;
    EXPECT_EQ(island_preset(settings), 0u);
}

TEST_F(IslandPresets, ChoosingTemplatesKeepsTheValues) {
    EndlessSetup setup;
    setup.world.island_shapes = sim::IslandShapes::own;
    setup.world.landscape.lakes = 125;
    // Choice 0 changes the shapes and leaves the landscape alone, so the 125 lakes survive; choice
    // 2 replaces them.
    choose(setup, SetupItem::island_preset, 0);
    EXPECT_EQ(setup.world.island_shapes, sim::IslandShapes::templates);
    EXPECT_EQ(setup.world.landscape.lakes, 125);
    choose(setup, SetupItem::island_preset, 2);
    EXPECT_EQ(setup.world.island_shapes, sim::IslandShapes::own);
    EXPECT_EQ(setup.world.landscape, sim::landscape_presets()[1].landscape);
    EXPECT_EQ(setup.world.landscape.name, "archipelago");
}

TEST_F(IslandPresets, PackagePresetsComeAfterTheBuiltInOnes) {
    set_package_island_presets({package_preset("pack:wet", 300), package_preset("pack:varied", 100)});
    EXPECT_EQ(landscape_choices(), 8u);
    EXPECT_EQ(setup_choices(SetupItem::island_preset), 8u);

    sim::WorldSettings settings;
    apply_landscape_choice(settings, 6);
    EXPECT_EQ(settings.landscape.lakes, 300);
    EXPECT_EQ(settings.landscape.name, "pack:wet");
    EXPECT_EQ(island_preset(settings), 6u);
    // With two package presets the last choice is 7, so 50 ends there.
    apply_landscape_choice(settings, 50);
    EXPECT_EQ(settings.landscape.name, "pack:varied");
    // Its islands are those of "varied"; its name tells them apart.
    EXPECT_EQ(island_preset(settings), 7u);
    // Without the name both "varied" and "pack:varied" fit the values, and the built-in choice 1
    // is the answer.
    settings.landscape.name.clear();
    EXPECT_EQ(island_preset(settings), 1u);

    set_package_island_presets({});
    EXPECT_EQ(landscape_choices(), 6u);
    // The name now belongs to no listed preset, so settings made with a package that is gone show
    // no choice.
    settings.landscape = package_preset("pack:wet", 300).landscape;
    EXPECT_EQ(island_preset(settings), std::nullopt);
}

TEST_F(IslandPresets, NamesOfTheChoices) {
    const char* names[] = {
        "Halvoria's island templates", "Varied", "Archipelago", "Continents", "Giants", "Even"};
    for (std::size_t choice = 0; choice < 6; ++choice) {
        SCOPED_TRACE(choice);
        EXPECT_EQ(landscape_choice_name(choice), names[choice]);
    }
    EXPECT_EQ(landscape_choice_name(9), "Even");
}

TEST_F(IslandPresets, PackagePresetsByTheirTitleInTheCurrentLanguage) {
    sim::PackageLandscape wet = package_preset("pack:wet", 300);
    wet.titles = {{"", "Wet isles"}, {"de", "Nasse Inseln"}};
    set_package_island_presets({wet, package_preset("pack:plain", 200)});
    EXPECT_EQ(landscape_choice_name(6), "Wet isles");
    EXPECT_EQ(landscape_choice_name(7), "pack:plain");
    EXPECT_EQ(landscape_choice_name(70), "pack:plain");

    tavro_test::TempFolder locale("island_preset_names");
    ASSERT_TRUE(ui::set_language("de", locale.path, {}));
    // The title is picked at the time of the call: the list was set before the language changed
    // and is not set again.
    EXPECT_EQ(landscape_choice_name(6), "Nasse Inseln");
    EXPECT_EQ(landscape_choice_name(3), "Kontinente");
    EXPECT_EQ(landscape_choice_name(5), "Gleichm\xe4\xdfig");  // Windows-1252 for the fonts
    ASSERT_TRUE(ui::set_language("en", locale.path, {}));
    EXPECT_EQ(landscape_choice_name(6), "Wet isles");
}

}  // namespace
}  // namespace tavro::app
