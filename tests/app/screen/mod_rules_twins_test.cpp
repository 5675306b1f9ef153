/*
 * Plays the sample scenario with the sample packages' rules in several games side by side, which
 * have to stay equal. The order of the steps matters: load_mod_rules extends the tables, the
 * changed values are applied to them, and the World gets the same rules before a place for the
 * pearl diver is sought, since each place is tried against those tables and that World.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/screen/mod_rules.h"
#include "assets/mod_package.h"
#include "sim/building_values.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_packages.h"

namespace tavro::app {
namespace mod_rules_twins_test {
namespace {

namespace sample = sim::sample;

// The first place on the island, scanning rows, where the player may build
// the building now.
std::optional<sim::BuildOrder> first_place(const sim::World& world, const assets::BuildingTable& buildings,
                                           const assets::FigureTable& figures, std::uint32_t building) {
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            // Each try works on a copy, so neither a refused nor an accepted order changes the
            // world the caller goes on with.
            sim::World probe = world;
            sim::Simulation game(probe, buildings, figures, sim::Rules{});
            sim::BuildOrder order;
            order.player = 0;
            order.island = 0;
            order.face_road = false;
            order.items = {sim::BuildItem{building, x, y, 0, 0}};
            if (game.execute(order).accepted) return order;
        }
    }
    return std::nullopt;
}

// The sample scenario with the sample packages' rules in its World, as the
// game screen starts it: harbour's pearls in the home town's store, its
// pearl diver ordered, and its balance numbers. Twins, the codec-fed twin
// and the reloaded twin stay equal every tick.
TEST(ModRulesTwins, TheSamplePackagesRulesPlayAlike) {
    tavro_test::TempFolder temp{"mod_rules_twins"};
    ASSERT_TRUE(halvwrite::write_sample_packages(temp.path / "mods").ok());
    std::vector<std::string> warnings;
    const std::vector<assets::ModPackage> packages =
        assets::load_mod_packages(temp.path / "mods", warnings, {});
    ASSERT_EQ(packages.size(), 3u);
    assets::BuildingTable buildings = sample::Installation::get().buildings;
    assets::FigureTable figures = sample::installed_figures();
    ModRules rules = load_mod_rules(packages, buildings, figures, warnings);
    // Copied after the packages' own types were added and before any value is applied, so the
    // apply functions have the unchanged values beside the tables the games will use.
    const assets::BuildingTable installed_buildings = buildings;
    const assets::FigureTable installed_figures = figures;
    sim::apply_building_values(buildings, installed_buildings, rules.balance);
    sim::apply_figure_values(figures, installed_figures, rules.balance);
    // diver and pearls point into rules, so its lists must stay unchanged for as long as the two
    // are used.
    const assets::OwnBuilding* diver = assets::find_own_building(rules.own_buildings, "harbour:pearl_diver");
    const assets::OwnGood* pearls = rules.goods.own("harbour:pearls");
    ASSERT_TRUE(diver != nullptr && pearls != nullptr);
    ASSERT_EQ(rules.balance.trader_max_held(), 80u);

    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    sim::World start = loaded.value();
    start.balance = rules.balance;
    start.set_own_buildings(rules.own_buildings);
    start.set_own_figures(rules.own_figures);
    start.set_goods(rules.goods);
    start.set_resident_classes(rules.classes);
    start.set_infra_levels(rules.levels);
    sim::City* home = nullptr;
    for (sim::City& city : start.cities) {
        // There is no break: if several cities match, the last one is taken. home points into
        // start.cities, so the stock has to be filled before start is handed to the games.
        if (city.owner == 0 && city.kontor_x) home = &city;
    }
    ASSERT_NE(home, nullptr);
    home->ensure_ware(pearls->ware);
    home->stock[pearls->ware] = 12 * 32;
    const std::optional<sim::BuildOrder> order = first_place(start, buildings, figures, diver->building);
    ASSERT_TRUE(order.has_value()) << "no place for the pearl diver";

    sim::fixture::TwinRun run(start, buildings, figures, sim::Rules{});
    run.orders(3, [order](const sim::World&) { return std::vector<sim::Command>{*order}; });
    run.run(800, 400);
    // Two twins, the codec-fed one and the reloaded one make four; fewer would mean that a
    // comparison did not take place.
    EXPECT_EQ(run.games(), 4u);
    // Without an accepted order the games could agree without the pearl diver ever being built.
    EXPECT_EQ(run.builds_accepted(), 1u);
    EXPECT_EQ(run.world().balance, rules.balance);
}

}  // namespace
}  // namespace mod_rules_twins_test
}  // namespace tavro::app
