/*
 * Feeds short TOML texts to the readers of building and figure values and compares the entries and
 * the warnings they leave with exact lists. Reading settles names, numbers and limits without the
 * game's tables, so an id that no table has still gets through. The last test covers the later
 * step, which takes the tables and drops the values of ids they lack. Both steps work on a Balance
 * and append their warnings to a list the caller owns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/building_values.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace value_files_test {
namespace {

// Field numbers as they stand in the second place of a BuildingValue or FigureValue. Buildings and
// figures number their fields separately, which is why kProduce and kSpeed can both be 0.
constexpr std::uint8_t kProduce = 0;
constexpr std::uint8_t kCostMoney = 7;
constexpr std::uint8_t kRadius = 12;
constexpr std::uint8_t kSpeed = 0;
constexpr std::uint8_t kHealth = 3;
constexpr std::uint8_t kHolds = 10;

// The keys carry the package's prefix, and only the full key matches: [mill] and [clipper] without
// it are refused in the cases below.
const std::vector<assets::OwnBuilding> kOwnBuildings = {{"pk:mill", 23001}, {"pk:barn", 23002}};
const std::vector<assets::OwnFigure> kOwnFigures = {{"pk:clipper", 200}, {"pk:marines", 204}};

struct Read {
    Balance balance;
    std::vector<std::string> warnings;
};

// Starts from a fresh Balance, so no case sees the entries of another. The "p" comes back as the
// folder in front of the file name in each warning.
Read buildings_file(std::string_view text) {
    Read out;
    apply_buildings_file(out.balance, "p", text, out.warnings, kOwnBuildings);
    return out;
}

Read figures_file(std::string_view text) {
    Read out;
    apply_figures_file(out.balance, "p", text, out.warnings, kOwnFigures);
    return out;
}

TEST(BuildingsFile, NamesTheBuildingAndSetsValidEntries) {
    const std::string none =
        ": names none of the original's buildings (halvoria:<number or name>) and none a package added";
    // 0x5017 is 20503, so the name, the decimal and the hexadecimal key all lead to one entry. In
    // the limits case three tables therefore address the same building: 0, 65 and the quoted "2"
    // are each refused for produce, while cost_money from the first table stays. A refused field
    // costs only itself, but a refused table name costs the whole table and gives a single
    // warning. When two tables set the same field, the later value replaces the earlier, so radius
    // 9 then 12 leaves one entry.
    const struct {
        const char* what;
        const char* text;
        std::vector<BuildingValue> values;
        std::vector<std::string> warnings;
    } cases[] = {
        {"by name", "[\"halvoria:bakery\"]\nproduce = 2\n", {{20503, kProduce, 2}}, {}},
        {"by number", "[\"halvoria:20503\"]\nproduce = 2\n", {{20503, kProduce, 2}}, {}},
        {"in hexadecimal", "[\"halvoria:0x5017\"]\nproduce = 2\n", {{20503, kProduce, 2}}, {}},
        {"an id the table may lack", "[\"halvoria:99999\"]\nradius = 3\n", {{99999, kRadius, 3}}, {}},
        {"no number and no name",
         "[\"halvoria:baker\"]\nproduce = 2\n[\"halvoria:0x\"]\nproduce = 2\n[\"halvoria:-5\"]\nproduce = "
         "2\n",
         {},
         {"p/buildings.toml line 1: [halvoria:baker]: 'baker' is no number and no name of the original's "
          "buildings",
          "p/buildings.toml line 3: [halvoria:0x]: '0x' is no number and no name of the original's buildings",
          "p/buildings.toml line 5: [halvoria:-5]: '-5' is no number and no name of the original's "
          "buildings"}},
        {"a bare name is not completed",
         "[bakery]\nproduce = 2\n[mill]\nproduce = 2\n",
         {},
         {"p/buildings.toml line 1: [bakery]" + none, "p/buildings.toml line 3: [mill]" + none}},
        {"a package's building by its full id", "[\"pk:mill\"]\nproduce = 3\n", {{23001, kProduce, 3}}, {}},
        {"limits",
         "[\"halvoria:bakery\"]\nproduce = 0\ncost_money = 100000\nsmell = 1\n[\"halvoria:20503\"]\n"
         "produce = 65\n[\"halvoria:0x5017\"]\nproduce = \"2\"\n",
         {{20503, kCostMoney, 100000}},
         {"p/buildings.toml line 2: 'produce' must be a number from 1 to 64",
          "p/buildings.toml line 4: unknown field 'smell'",
          "p/buildings.toml line 6: 'produce' must be a number from 1 to 64",
          "p/buildings.toml line 8: 'produce' must be a number from 1 to 64"}},
        {"a later table wins",
         "[\"halvoria:hunters_hut\"]\nradius = 9\n[\"halvoria:22003\"]\nradius = 12\n[\"pk:barn\"]\nradius = "
         "2\n",
         {{22003, kRadius, 12}, {23002, kRadius, 2}},
         {}},
        {"fields before the first table",
         "radius = 3\n",
         {},
         {"p/buildings.toml line 1: fields before the first [table] belong to none and are passed over"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = buildings_file(c.text);
        EXPECT_EQ(got.balance.building_values, c.values);
        EXPECT_EQ(got.warnings, c.warnings);
        // The balance must stay valid even after a file that gave warnings, since the refused
        // values may not leave a trace in it.
        EXPECT_TRUE(valid(got.balance));
    }
    const Read broken = buildings_file("[\"halvoria:bakery\"]\nproduce = 2\n[x\n");
    ASSERT_EQ(broken.warnings.size(), 1u);
    EXPECT_TRUE(broken.warnings[0].starts_with("p/buildings.toml line 3")) << broken.warnings[0];
    EXPECT_TRUE(broken.balance.building_values.empty());
}

TEST(FiguresFile, NamesTheFiguresAndSetsValidEntries) {
    // One soldier name spreads into four entries, figures 1 to 4, while a package's figure sets
    // only the number it was registered with. The expected entries run by figure number and not by
    // their order in the file: marines (204) come first in the text, yet clipper (200) leads the
    // result.
    const struct {
        const char* what;
        const char* text;
        std::vector<FigureValue> values;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a soldier's name stands for four colours",
         "[\"halvoria:swordsman\"]\nhealth = 50\n",
         {{1, kHealth, 50}, {2, kHealth, 50}, {3, kHealth, 50}, {4, kHealth, 50}},
         {}},
        {"a ship by name and number",
         "[\"halvoria:large_warship\"]\nholds = 9\n[\"halvoria:27\"]\nholds = 8\n[\"halvoria:0x17\"]\nholds "
         "= 7\n",
         {{23, kHolds, 7}, {27, kHolds, 8}},
         {"p/figures.toml line 2: 'holds' must be a number from 1 to 8"}},
        {"a package figure gives its first number alone",
         "[\"pk:marines\"]\nspeed = 600\n[\"pk:clipper\"]\nspeed = 700\n",
         {{200, kSpeed, 700}, {204, kSpeed, 600}},
         {}},
        {"names of nothing",
         "[\"halvoria:swordsmen\"]\nspeed = 1\n[clipper]\nspeed = 1\n",
         {},
         {"p/figures.toml line 1: [halvoria:swordsmen]: 'swordsmen' is no number and no name of the "
          "original's "
          "figures",
          "p/figures.toml line 3: [clipper]: names none of the original's figures (halvoria:<number or "
          "name>) "
          "and none a package added"}},
        {"a building key",
         "[\"halvoria:21\"]\nproduce = 2\n",
         {},
         {"p/figures.toml line 2: unknown field 'produce'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = figures_file(c.text);
        EXPECT_EQ(got.balance.figure_values, c.values);
        EXPECT_EQ(got.warnings, c.warnings);
        EXPECT_TRUE(valid(got.balance));
    }
}

TEST(UnknownValues, AreDroppedWithOneWarningEachAndTheRestKeepTheirOrder) {
    fixture::TableBuilder builder;
    builder.add(20503, 1, 1);
    builder.add(22003, 1, 1);
    Balance balance;
    for (const BuildingValue& value : std::vector<BuildingValue>{{20503, kProduce, 2},
                                                                 {22003, kRadius, 12},
                                                                 {99999, kProduce, 1},
                                                                 {99999, kRadius, 4},
                                                                 {99999, 14, 5}})
        set_building_value(balance, value);
    assets::FigureTable figures;
    figures.types.resize(30);
    // Gives two ways for a figure to be unknown: 25 has a place in the table but is not present,
    // and 30 lies just past the end of the 30 types, 0 to 29.
    for (std::size_t i = 0; i < figures.types.size(); ++i) figures.types[i].present = i != 25;
    for (const FigureValue& value :
         std::vector<FigureValue>{{23, kHolds, 8}, {25, kHolds, 7}, {27, kHolds, 6}, {30, kSpeed, 9}})
        set_figure_value(balance, value);

    std::vector<std::string> warnings;
    drop_unknown_buildings(balance, builder.table, warnings);
    drop_unknown_figures(balance, figures, warnings);
    // The dropped figure 25 sat between 23 and 27, so the removal has to close a gap without
    // changing the order of the others.
    EXPECT_EQ(balance.building_values,
              (std::vector<BuildingValue>{{20503, kProduce, 2}, {22003, kRadius, 12}}));
    EXPECT_EQ(balance.figure_values, (std::vector<FigureValue>{{23, kHolds, 8}, {27, kHolds, 6}}));
    // Expected three times, because each dropped value warns for itself, even when all three
    // belong to the same building.
    const std::string building =
        "balance.toml: haeuser.cod has no building halvoria:99999, its values are passed over";
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  building, building, building,
                  "figures.toml: figuren.cod has no figure halvoria:25, its values are passed over",
                  "figures.toml: figuren.cod has no figure halvoria:30, its values are passed over"}));
}

}  // namespace
}  // namespace value_files_test
}  // namespace tavro::sim
