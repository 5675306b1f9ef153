#include "app/menus/scenario_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "assets/package_scenarios.h"
#include "halvkit/core/files.h"
#include "tests/app/menus/menu_fixture.h"
#include "tests/app/sample_folders.h"
#include "tools/halvwrite/endless_games.h"
#include "tools/halvwrite/sample_menus.h"
#include "tools/halvwrite/sample_results.h"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;
namespace tm = tavro_test::menu;

const std::array<std::string, 4> kListHeadings = {"-M-", "-C-", "-S-", "-X-"};

// A row as the tests compare it: a heading's text in brackets, else the
// name with its mission, campaign and ranking.
std::string row_text(const MenuScenario& row) {
    if (row.heading) return "[" + row.name + "]";
    return row.name + " m" + std::to_string(row.mission) + " c" + std::to_string(row.campaign) + " r" +
           std::to_string(row.ranking);
}

std::vector<std::string> rows_of(const std::vector<MenuScenario>& list) {
    std::vector<std::string> rows;
    for (const MenuScenario& row : list) rows.push_back(row_text(row));
    return rows;
}

struct ListFile {
    const char* file;
    std::string name;  // the NAME chunk
    assets::ScenarioHeader header;
    bool with_header = true;
};

void write_list_files(const fs::path& folder, const std::vector<ListFile>& files) {
    fs::create_directories(folder);
    for (const ListFile& f : files) tm::write_scenario(folder / f.file, f.name, f.header, f.with_header);
}

// The installation folders of the list's rules: grouping, the extension
// test, the three buckets and their order.
TEST(ScenarioList, GroupsAndBuckets) {
    const struct Case {
        const char* what;
        std::vector<ListFile> files;
        std::vector<std::string> rows;
    } cases[] = {
        {"name1, name2 and NAME form one group read from name2",
         {{"Name1.szs", "", tm::header_of(255)},
          {"name2.szs", "", tm::header_of(7)},
          {"NAME.szs", "", tm::header_of(255)}},
         {"[-M-]", "NAME m7 c255 r2"}},
        {"no base, another extension",
         {{"123.szs", "", tm::header_of(3)},
          {"Map.SZS", "", tm::header_of(3)},
          {"Other.szm", "", tm::header_of(3)}},
         {"[-M-]", "Map m3 c255 r2"}},
        {"missions, campaigns and the rest, each in its order",
         {{"Zeta.szs", "", tm::header_of(5)},
          {"Alpha.szs", "", tm::header_of(5)},
          {"First.szs", "", tm::header_of(2)},
          {"Coast0.szs", "", tm::header_of(255, 4, 1)},
          {"Bay0.szs", "", tm::header_of(255, 3, 1)},
          {"Early0.szs", "", tm::header_of(255, 9, 0)},
          {"Hard.szs", "", tm::header_of(255, 255, 4)},
          {"Easy.szs", "", tm::header_of(255, 255, 0)},
          {"Broken.szs", "", {}, false}},
         {"[-M-]", "First m2 c255 r2", "Alpha m5 c255 r2", "Zeta m5 c255 r2", "[-C-]", "Early m255 c9 r0",
          "Bay m255 c3 r1", "Coast m255 c4 r1", "[-S-]", "Easy m255 c255 r0", "Broken m255 c255 r2",
          "Hard m255 c255 r4"}},
        {"header-less files under the third heading alone",
         {{"One.szs", "", {}, false}, {"Two.szs", "", {}, false}},
         {"[-S-]", "One m255 c255 r2", "Two m255 c255 r2"}},
        {"an empty folder", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tavro_test::TempFolder temp("scenario_list");
        write_list_files(temp.path / "Szenes", c.files);
        EXPECT_EQ(rows_of(scenario_list(temp.path / "Szenes", kListHeadings, nullptr)), c.rows);
    }
    EXPECT_TRUE(scenario_list("/nonexistent/Szenes", kListHeadings, nullptr).empty());
}

// The group is named by its highest number, its files sorted by number, and
// a file that is no chunk file keeps the new values.
TEST(ScenarioList, AGroupsFilesAndName) {
    const tavro_test::TempFolder temp("scenario_group");
    write_list_files(temp.path, {{"Name1.szs", "", tm::header_of(255)},
                                 {"name2.szs", "", tm::header_of(7)},
                                 {"NAME.szs", "", tm::header_of(255)}});
    const std::vector<MenuScenario> list = scenario_list(temp.path, kListHeadings, nullptr);
    ASSERT_EQ(list.size(), 2u);
    const MenuScenario& group = list[1];
    EXPECT_EQ(group.name, "NAME");
    EXPECT_EQ(group.stem, "NAME");
    ASSERT_EQ(group.files.size(), 3u);
    const std::vector<std::pair<std::uint8_t, fs::path>> files = {
        {1, temp.path / "Name1.szs"}, {2, temp.path / "name2.szs"}, {255, temp.path / "NAME.szs"}};
    EXPECT_EQ(group.files, files);

    const tavro_test::TempFolder other("scenario_group_digits");
    write_list_files(other.path,
                     {{"Harbour12.szs", "", tm::header_of(255)}, {"harbour3.szs", "", tm::header_of(255)}});
    ASSERT_TRUE(
        halvkit::core::write_file_atomic(other.path / "Junk.szs", std::vector<std::uint8_t>{1, 2, 3}).ok());
    const std::vector<MenuScenario> two = scenario_list(other.path, kListHeadings, nullptr);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[1].name, "harbour") << "3 is above the 1 of Harbour12";
    EXPECT_EQ(two[1].stem, "harbour");
    EXPECT_EQ(two[1].files.front().first, 1);
    EXPECT_EQ(row_text(two[2]), "Junk m255 c255 r2");
}

// The sample installation's games page: the tutorial's five chapters and
// the endless levels as groups, the numbered scenarios, the campaign and
// the free scenarios under their headings.
TEST(ScenarioList, TheSampleInstallation) {
    const auto& sample = tavro_test::viewer::Sample::get();
    const std::vector<MenuScenario> list =
        scenario_list(sample.root / "Szenes", kListHeadings, &sample.directory);
    const auto find = [&list](const std::string& name) -> const MenuScenario* {
        for (const MenuScenario& row : list) {
            if (row.name == name) return &row;
        }
        return nullptr;
    };
    const std::vector<std::string> rows = rows_of(list);
    const auto at = [&rows](const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) - rows.begin();
    };
    // Missions in their order, the campaign under the second heading (read
    // from Coast1), the free scenarios under the third.
    EXPECT_EQ(at("[-M-]"), 0);
    EXPECT_LT(at("Tutorial m0 c255 r2"), at("Endlosspiel m1 c255 r2"));
    EXPECT_LT(at("Endlosspiel m1 c255 r2"), at("Sample m2 c255 r2"));
    EXPECT_LT(at("Sample m2 c255 r2"), at("Lagoon m3 c255 r2"));
    EXPECT_EQ(at("Lagoon m3 c255 r2") + 1, at("Reef m4 c255 r2"));
    EXPECT_EQ(at("Reef m4 c255 r2") + 1, at("[-C-]"));
    EXPECT_EQ(at("[-C-]") + 1, at("Coast m255 c1 r1"));
    EXPECT_EQ(at("Coast m255 c1 r1") + 1, at("[-S-]"));
    EXPECT_LT(at("Skirmish m255 c255 r2"), static_cast<std::ptrdiff_t>(rows.size()));

    const MenuScenario* tutorial = find("Tutorial");
    const MenuScenario* endless = find("Endlosspiel");
    ASSERT_TRUE(tutorial && endless);
    std::vector<std::uint8_t> chapters, levels;
    for (const auto& [number, path] : tutorial->files) chapters.push_back(number);
    for (const auto& [number, path] : endless->files) levels.push_back(number);
    EXPECT_EQ(chapters, (std::vector<std::uint8_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(levels.size(), std::size_t{halvwrite::kEndlessLevels} * halvwrite::kEndlessVariants);
    EXPECT_EQ(levels.front(), 0);
    EXPECT_EQ(levels.back(), halvwrite::kEndlessLevels - 1);
}

std::vector<MenuScenario> taken_names(const std::vector<std::string>& names) {
    std::vector<MenuScenario> taken;
    taken.push_back(MenuScenario{});
    taken.back().heading = true;
    taken.back().name = "Bay";  // a heading takes no name
    for (const std::string& name : names) {
        taken.emplace_back();
        taken.back().name = name;
    }
    return taken;
}

// The own list: grouped ".szs" files and ".tavro" files, names the
// installation list has (or an earlier own entry) left out and reported; a
// savegame is shown under its scenario's name, but its file's stem is what
// the test for taken names uses.
TEST(OwnScenarioList, LeavesOutTakenNames) {
    const struct Case {
        const char* what;
        std::vector<std::string> taken;
        std::vector<std::string> rows;
        std::vector<std::string> dropped;  // sorted
    } cases[] = {
        {"Harbour against harbour",
         {"harbour"},
         {"[own]", "Bay m255 c255 r255", "Isle m255 c255 r2"},
         {"Harbour", "isle"}},
        {"the scenario's name is not tested",
         {"Bay"},
         {"[own]", "Bay m255 c255 r255", "Harbour m255 c255 r255", "Isle m255 c255 r2"},
         {"isle"}},
        {"nothing taken",
         {},
         {"[own]", "Bay m255 c255 r255", "Harbour m255 c255 r255", "Isle m255 c255 r2"},
         {"isle"}},
        {"all taken", {"HARBOUR", "isle", "cove"}, {}, {"Cove", "Harbour", "Isle", "isle"}},
    };
    const tavro_test::TempFolder temp("own_scenarios");
    tm::write_scenario(temp.path / "Isle.szs", "", tm::header_of(255));
    tm::write_own_scenario(temp.path / "Cove.tavro", "Bay", "", 0, false);
    tm::write_own_scenario(temp.path / "Harbour.tavro", "", "", 0, false);
    // After the ".szs" groups: a second entry of that name.
    tm::write_own_scenario(temp.path / "isle.TAVRO", "", "", 0, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> dropped;
        const std::vector<MenuScenario> list =
            own_scenario_list(temp.path, "own", taken_names(c.taken), &dropped);
        EXPECT_EQ(rows_of(list), c.rows);
        std::sort(dropped.begin(), dropped.end());
        EXPECT_EQ(dropped, c.dropped);
    }
    EXPECT_TRUE(own_scenario_list({}, "own", {}, nullptr).empty());
    EXPECT_TRUE(own_scenario_list(temp.path / "Isle.szs", "own", {}, nullptr).empty());
}

// The test data's own folder beside the sample installation: its
// savegame listed as Bay with its stars and briefing, the scenario whose
// name the installation has left out.
TEST(OwnScenarioList, TheMenusOwnFolder) {
    const tm::MenuData data("own_savegame");
    const std::vector<MenuScenario> list = own_scenario_list(data.own_folder(), "own", {}, nullptr);
    ASSERT_EQ(rows_of(list), (std::vector<std::string>{"[own]", "Bay m255 c255 r2", "Isle m255 c255 r2",
                                                       "sample m255 c255 r2"}));
    const MenuScenario& bay = list[1];
    EXPECT_EQ(bay.stem, "Cove");
    EXPECT_EQ(bay.briefing, tm::MenuData::kOwnBriefing);
    ASSERT_EQ(bay.files.size(), 1u);
    EXPECT_EQ(bay.files[0].first, 255);
    EXPECT_EQ(bay.files[0].second, data.own_folder() / tm::MenuData::kOwnSavegame);

    std::vector<std::string> dropped;
    const auto& sample = tavro_test::viewer::Sample::get();
    const std::vector<MenuScenario> installed =
        scenario_list(sample.root / "Szenes", kListHeadings, &sample.directory);
    EXPECT_EQ(rows_of(own_scenario_list(data.own_folder(), "own", installed, &dropped)),
              (std::vector<std::string>{"[own]", "Bay m255 c255 r2", "Isle m255 c255 r2"}));
    EXPECT_EQ(dropped, std::vector<std::string>{"sample"});
}

assets::PackageScenario package_scenario(const std::string& id, std::uint8_t stars) {
    assets::PackageScenario s;
    s.id = id;
    s.package = id.substr(0, id.find(':'));
    s.map = "/mods/" + s.package + "/" + id.substr(id.find(':') + 1) + ".tavro";
    s.names = {{"en", "Name of " + id}, {"de", "Name von " + id}};
    s.briefings = {{"en", "Briefing of " + id}};
    s.stars = stars;
    return s;
}

// The packages' list: campaigns first, their parts up to the first that no
// package offers, then every scenario again on its own.
TEST(PackageScenarioList, CampaignsThenScenarios) {
    EXPECT_TRUE(package_scenario_list({}, {}, "en", "----Mods----").empty());

    const std::vector<assets::PackageScenario> scenarios = {package_scenario("isles:one", 0),
                                                            package_scenario("isles:two", 3)};
    assets::PackageCampaign campaign;
    campaign.id = "isles:tour";
    campaign.names = {{"en", "The tour"}};
    campaign.stars = 1;
    campaign.parts = {"isles:one", "isles:gone", "isles:two"};
    const std::vector<MenuScenario> list = package_scenario_list(
        scenarios, std::vector<assets::PackageCampaign>{campaign}, "de", "----Mods----");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(list[0].heading);
    EXPECT_EQ(list[0].name, "----Mods----");

    const MenuScenario& tour = list[1];
    EXPECT_EQ(tour.name, "The tour");
    EXPECT_EQ(tour.stem, "isles_tour");
    EXPECT_EQ(tour.package_campaign, "isles:tour");
    EXPECT_EQ(tour.ranking, 0u);
    EXPECT_EQ(tour.mission, 255u);
    EXPECT_EQ(tour.campaign, 255u);
    ASSERT_EQ(tour.parts.size(), 1u);
    EXPECT_EQ(tour.parts[0], (MenuScenario::Part{"isles:one", "Briefing of isles:one"}));
    ASSERT_EQ(tour.files.size(), 1u);
    EXPECT_EQ(tour.files[0].first, 0);
    EXPECT_EQ(tour.files[0].second, scenarios[0].map);

    EXPECT_EQ(list[2].name, "Name von isles:one");
    EXPECT_EQ(list[2].ranking, 255u) << "no stars";
    EXPECT_EQ(list[2].package_scenario, "isles:one");
    EXPECT_EQ(list[2].files, (std::vector<std::pair<std::uint8_t, fs::path>>{{255, scenarios[0].map}}));
    EXPECT_EQ(list[3].stem, "isles_two");
    EXPECT_EQ(list[3].ranking, 2u);
}

// A file's campaign and part come from its folder's groups: a file without
// a digit is part 0, a file outside a campaign has none.
TEST(CampaignPartOf, FromTheFoldersGroups) {
    const tavro_test::TempFolder temp("campaign_part");
    write_list_files(temp.path, {{"Name.szs", "", tm::header_of(255, 6, 0)},
                                 {"Name2.szs", "", tm::header_of(255, 6, 2)},
                                 {"Free.szs", "", tm::header_of(255)}});
    const struct {
        const char* file;
        std::optional<std::pair<std::uint32_t, std::uint8_t>> part;
    } cases[] = {{"Name.szs", std::pair<std::uint32_t, std::uint8_t>{6, 0}},
                 {"Name2.szs", std::pair<std::uint32_t, std::uint8_t>{6, 2}},
                 {"name2.szs", std::nullopt},
                 {"Free.szs", std::nullopt},
                 {"Missing.szs", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(campaign_part_of(temp.path / c.file), c.part);
    }
    const auto& sample = tavro_test::viewer::Sample::get();
    EXPECT_EQ(campaign_part_of(sample.root / halvwrite::kSampleCampaignPaths[1]),
              (std::pair<std::uint32_t, std::uint8_t>{halvwrite::kSampleCampaign, 1}));
}

// The name a scenario file is listed under: its stem without the trailing
// digits, only for an installation scenario.
TEST(ListedStem, OnlyOfAScenarioFile) {
    const struct {
        const char* file;
        const char* stem;
    } cases[] = {{"Szenes/Lone.szs", "Lone"},
                 {"Szenes/Tutorial3.SZS", "Tutorial"},
                 {"123.szs", ""},
                 {"saves/Lone.tavro", ""},
                 {"Lone.szm", ""},
                 {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(listed_stem(c.file), c.stem);
    }
}

// Only an own savegame fixes rules, and only one whose scenario has them.
TEST(ScenarioRulesOf, OnlyAnOwnScenariosRules) {
    const tavro_test::TempFolder temp("scenario_rules");
    tm::write_own_scenario(temp.path / "Ruled.tavro", "Ruled", "", 2, true);
    tm::write_own_scenario(temp.path / "Free.tavro", "Free", "", 2, false);
    ASSERT_TRUE(
        halvkit::core::write_file_atomic(temp.path / "Junk.tavro", std::vector<std::uint8_t>(100, 7)).ok());
    // A ".szs" is not opened: one that cannot be read gives nothing either.
    fs::create_directories(temp.path / "Folder.szs");
    EXPECT_EQ(scenario_rules_of(temp.path / "Ruled.tavro"), tm::own_rules());
    EXPECT_FALSE(scenario_rules_of(temp.path / "Free.tavro").has_value());
    EXPECT_FALSE(scenario_rules_of(temp.path / "Junk.tavro").has_value());
    EXPECT_FALSE(scenario_rules_of(temp.path / "Missing.tavro").has_value());
    EXPECT_FALSE(scenario_rules_of(temp.path / "Folder.szs").has_value());
}

}  // namespace
}  // namespace tavro::app
