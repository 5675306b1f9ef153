/*
 * Checks how the texts of scenarios.toml and campaigns.toml become lists of scenarios and
 * campaigns, and how a campaign's carry record is named, written and read back. The two readers
 * get their text directly, append what they accept to a list and put warnings beside it, so TOML
 * files are written to disk only for the two load functions. Maps and scripts named in the text
 * are looked up in a package folder that the fixtures create. Campaign parts refer to scenarios,
 * so the scenario list has to be finished before the campaigns are read.
 */
#include "assets/package_scenarios.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/assets/package_fixture.h"
#include "tests/support/temp_folder.h"

namespace tavro::assets {
namespace {

namespace fs = std::filesystem;
using Warnings = std::vector<std::string>;

// A package "pk" with a few maps, a script, a text file and a folder named
// like a map.
struct ScenarioPackage {
    tavro_test::TempFolder temp;
    ModPackage package;

    explicit ScenarioPackage(const std::string& name) : temp(name) {
        package.id = "pk";
        package.folder = temp.path / "pk";
        tavro_test::put_text(package.folder / "maps" / "bay.szm", "map");
        tavro_test::put_text(package.folder / "maps" / "BIG.SZS", "map");
        tavro_test::put_text(package.folder / "maps" / "notes.txt", "text");
        tavro_test::put_text(package.folder / "bay.lua", "print('bay')");
        // Lies beside the package folder, so "../outside.szm" names a map that exists and is
        // refused for its place, not for being absent.
        tavro_test::put_text(temp.path / "outside.szm", "map");
        // The right ending isn't enough: 'file' has to lead to a file, and this folder is refused.
        fs::create_directories(package.folder / "maps" / "folder.szm");
    }

    // No scenarios.toml is needed since the text comes from the caller, but the files it names
    // have to exist under package.folder.
    std::vector<PackageScenario> read(std::string_view text, Warnings& warnings) const {
        std::vector<PackageScenario> scenarios;
        read_scenarios_file(scenarios, package, text, warnings);
        return scenarios;
    }
};

TEST(PackageScenarios, AFileAloneIsAScenarioWithNothingElse) {
    const ScenarioPackage p("scenario_file_alone");
    Warnings warnings;
    const auto scenarios = p.read("[bay]\nfile = \"maps/bay.szm\"\n", warnings);
    // gtest evaluates the message only when the check fails, so front() is reached only with a
    // warning in the list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(scenarios.size(), 1u);
    const PackageScenario& s = scenarios[0];
    EXPECT_EQ(s.id, "pk:bay");
    EXPECT_EQ(s.package, "pk");
    EXPECT_EQ(s.map, p.package.folder / "maps" / "bay.szm");
    EXPECT_EQ(s.stars, 0);
    EXPECT_FALSE(s.money);
    EXPECT_EQ(s.goals, ScenarioGoals{});
    EXPECT_TRUE(s.slots.empty());
    EXPECT_TRUE(s.script.empty());
    EXPECT_EQ(s.name("de"), "pk:bay");
    EXPECT_EQ(s.briefing("de"), "");
}

TEST(PackageScenarios, EveryFieldIsKept) {
    const ScenarioPackage p("scenario_every_field");
    Warnings warnings;
    // Several numbers sit at the end of their range, such as 65535 for 'goal.defeated', where
    // 65536 is refused below. An empty briefing is valid, unlike an empty name, and a goal set to
    // false gives no warning.
    const auto scenarios = p.read(
        "[bay]\nfile = \"maps/BIG.SZS\"\nscript = \"bay.lua\"\nstars = 5\nmoney = -2147483648\n"
        "name.en = \"Bay\"\nname.de = \"Bucht\"\nbriefing.en = \"\"\nbriefing.de = \"F\xC3\xBCr dich\"\n"
        "slot.007 = \"smugglers\"\nslot.1 = \"halvoria:settlers\"\nslot.01 = \"x:y\"\n"
        "goal.inhabitants = 2147483647\ngoal.cities = 1\ngoal.balance = -2147483648\n"
        "goal.trade_balance = 2147483647\ngoal.defeated = 65535\ngoal.castle = true\ngoal.cathedral = false\n"
        "goal.goods.tools = 134217727\ngoal.goods.pearls = 1\ngoal.city.class = 255\n"
        "goal.city.count = 0\n",
        warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(scenarios.size(), 1u);
    const PackageScenario& s = scenarios[0];
    EXPECT_EQ(s.map, p.package.folder / "maps" / "BIG.SZS");
    EXPECT_EQ(s.script, p.package.folder / "bay.lua");
    EXPECT_EQ(s.stars, 5);
    EXPECT_EQ(s.money, -2147483648);
    EXPECT_EQ(s.name("de"), "Bucht");
    EXPECT_EQ(s.name("fr"), "Bay");
    // The file is UTF-8, but the text is kept with one byte for this letter: C3 BC becomes FC.
    EXPECT_EQ(s.briefing("de"), "F\xFCr dich");
    // The English briefing is empty but given, so it is still the fallback. If the reader dropped
    // it, the German text would be shown here.
    EXPECT_EQ(s.briefing("fr"), "");
    // Slots count from 1 in the file and from 0 here, and leading zeros don't matter: 'slot.007'
    // gives 6. 'slot.1' and 'slot.01' name the same slot, and both entries are kept in file order.
    // An id without a colon gets the package's prefix, so "smugglers" becomes "pk:smugglers".
    EXPECT_EQ(s.slots, (std::vector<std::pair<std::uint8_t, std::string>>{
                           {6, "pk:smugglers"}, {0, "halvoria:settlers"}, {0, "x:y"}}));
    ScenarioGoals goals;
    goals.inhabitants = 2147483647;
    goals.cities = 1;
    goals.balance = -2147483648;
    goals.trade_balance = 2147483647;
    goals.defeated = 65535;
    goals.castle = true;
    // Goods written without a colon can end up with either prefix: tools belongs to "halvoria",
    // pearls to "pk".
    goals.goods = {{"halvoria:tools", 134217727}, {"pk:pearls", 1}};
    // The second value is the class and the third the count; the first has no key in the text and
    // stays 0.
    goals.city = ScenarioGoals::CityGoal{0, 255, 0};
    EXPECT_EQ(s.goals, goals);
}

TEST(PackageScenarios, FaultyEntriesKeepTheScenarioOut) {
    const std::string bay = "[bay]\nfile = \"maps/bay.szm\"\n";
    const std::string label = "pk/scenarios.toml line ";
    // A fault doesn't end the reading of its table: each gets its own warning in line order, and a
    // last one tells that the scenario is dropped. Without a usable map that last warning names
    // the map instead, even if another field was at fault. Unknown fields cost the scenario too,
    // unlike in graphics.toml.
    const struct {
        // In the goods case, ore with 0 tons is refused and takes up no place, so tools and wool
        // are the two goals allowed and iron is the one too many. The 4294967297 for 'goal.cities'
        // is 2^32 + 1, which would pass as 1 if it were cut to 32 bits before the check.
        std::string text;
        Warnings warnings;
    } cases[] = {
        {bay + "stars = 6\n",
         {label + "3: 'stars' is a number from 0 to 5", label + "1: pk:bay is passed over"}},
        {bay + "stars = -1\n",
         {label + "3: 'stars' is a number from 0 to 5", label + "1: pk:bay is passed over"}},
        {bay + "stars = \"two\"\n",
         {label + "3: 'stars' is a number from 0 to 5", label + "1: pk:bay is passed over"}},
        {"[bay]\nstars = 9\nname.en = \"Bay\"\n",
         {label + "2: 'stars' is a number from 0 to 5",
          label + "1: pk:bay has no map ('file'); the scenario is passed over"}},
        {"[bay]\nfile = \"maps/notes.txt\"\n",
         {label + "2: 'file' names no map of the package (a .szs, .szm or .tavro file in its folder)",
          label + "1: pk:bay has no map ('file'); the scenario is passed over"}},
        {"[bay]\nfile = \"maps/folder.szm\"\n",
         {label + "2: 'file' names no map of the package (a .szs, .szm or .tavro file in its folder)",
          label + "1: pk:bay has no map ('file'); the scenario is passed over"}},
        {"[bay]\nfile = \"maps/gone.szm\"\n",
         {label + "2: 'file' names no map of the package (a .szs, .szm or .tavro file in its folder)",
          label + "1: pk:bay has no map ('file'); the scenario is passed over"}},
        {"[bay]\nfile = \"../outside.szm\"\n",
         {label + "2: 'file' names no map of the package (a .szs, .szm or .tavro file in its folder)",
          label + "1: pk:bay has no map ('file'); the scenario is passed over"}},
        {"[bay]\nfile = 3\n",
         {label + "2: 'file' names no map of the package (a .szs, .szm or .tavro file in its folder)",
          label + "1: pk:bay has no map ('file'); the scenario is passed over"}},
        {bay + "script = \"gone.lua\"\n",
         {label + "3: 'script' names no file of the package", label + "1: pk:bay is passed over"}},
        {bay + "money = 2147483648\n",
         {label + "3: 'money' is a whole number", label + "1: pk:bay is passed over"}},
        {bay + "name.en = \"\"\n", {label + "3: 'name.en' is a text", label + "1: pk:bay is passed over"}},
        {bay + "name.EN = \"Bay\"\n",
         {label + "3: 'name.EN' is no field of a scenario and is passed over",
          label + "1: pk:bay is passed over"}},
        {bay + "\"briefing.\" = \"x\"\n",
         {label + "3: 'briefing.' is no field of a scenario and is passed over",
          label + "1: pk:bay is passed over"}},
        {bay + "briefing.en = 1\n",
         {label + "3: 'briefing.en' is a text", label + "1: pk:bay is passed over"}},
        {bay + "goal.goods.tools = 1\ngoal.goods.ore = 0\ngoal.goods.wool = 2\ngoal.goods.iron = 3\n",
         {label + "4: 'goal.goods.ore' is the tons, a number from 1",
          label + "6: 'goal.goods.iron' is one goods goal too many: a mission has at most two",
          label + "1: pk:bay is passed over"}},
        {bay + "slot.0 = \"a\"\nslot.256 = \"a\"\nslot.1a = \"a\"\n\"slot.\" = \"a\"\n\"slot.+1\" = "
               "\"a\"\nslot.2 = \"\"\n",
         {label + "3: 'slot.0' is no player slot: slots are numbered 1 to 255",
          label + "4: 'slot.256' is no player slot: slots are numbered 1 to 255",
          label + "5: 'slot.1a' is no player slot: slots are numbered 1 to 255",
          label + "6: 'slot.' is no player slot: slots are numbered 1 to 255",
          label + "7: 'slot.+1' is no player slot: slots are numbered 1 to 255",
          label + "8: 'slot.2' is the id of a faction", label + "1: pk:bay is passed over"}},
        {bay + "goal.inhabitants = 0\ngoal.cities = 4294967297\ngoal.balance = -2147483649\n"
               "goal.defeated = 65536\ngoal.castle = 1\ngoal.city.class = 256\ngoal.city.count = -1\n"
               "goal.city.inhabitants = 0\ngoal.palace = true\n",
         {label + "3: 'goal.inhabitants' is a whole number from 1",
          label + "4: 'goal.cities' is a whole number from 1",
          label + "5: 'goal.balance' is a whole number from -2147483648",
          label + "6: 'goal.defeated' is a number from 1 to 65535",
          label + "7: 'goal.castle' is true or false",
          label + "8: 'goal.city.class' is a class number from 0",
          label + "9: 'goal.city.count' is a whole number from 0",
          label + "10: 'goal.city.inhabitants' is a whole number from 1",
          label + "11: 'goal.palace' is no goal of a scenario and is passed over",
          label + "1: pk:bay is passed over"}},
        {bay + "size = 3\n",
         {label + "3: 'size' is no field of a scenario and is passed over",
          label + "1: pk:bay is passed over"}},
        {"[Bay]\nfile = \"maps/bay.szm\"\n[two]\nfile = \"maps/bay.szm\"\n",
         {label + "1: [Bay]: a scenario's name holds only lower case letters, digits and '_'"}},
        {"file = \"maps/bay.szm\"\n[two]\nfile = \"maps/bay.szm\"\n",
         {label + "0: []: a scenario's name holds only lower case letters, digits and '_'"}},
        {"[bay\n", {"pk/scenarios.toml line 1: unterminated table header"}},
    };
    for (const auto& c : cases) {
        const ScenarioPackage p("scenario_faults");
        Warnings warnings;
        const auto scenarios = p.read(c.text, warnings);
        // In these two cases only the first table is at fault, so "two" behind it has to come
        // through.
        if (c.text.starts_with("[Bay]") || c.text.starts_with("file")) {
            ASSERT_EQ(scenarios.size(), 1u) << c.text;
            EXPECT_EQ(scenarios[0].id, "pk:two");
        } else {
            EXPECT_TRUE(scenarios.empty()) << c.text;
        }
        // A header without its closing bracket gives one warning and no scenario. Only the place
        // is compared here, not the wording after it.
        if (c.text == "[bay\n") {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_TRUE(warnings[0].starts_with("pk/scenarios.toml line 1: ")) << warnings[0];
        } else {
            EXPECT_EQ(warnings, c.warnings) << c.text;
        }
    }
}

TEST(PackageScenarios, TheCityGoalComesWithItsFirstKeyAndAGoodWithAColonStaysAsWritten) {
    const ScenarioPackage p("scenario_city_goal");
    Warnings warnings;
    // The count alone brings the city goal into being, with the values not given at 0. The goods
    // key is quoted as a whole because a bare TOML key can't hold a colon; it is still read as
    // 'goal.goods.' and a name.
    const auto scenarios = p.read(
        "[bay]\nfile = \"maps/bay.szm\"\ngoal.city.count = 3\n\"goal.goods.other:silk\" = 4\n", warnings);
    ASSERT_EQ(scenarios.size(), 1u);
    EXPECT_EQ(scenarios[0].goals.city, (ScenarioGoals::CityGoal{0, 0, 3}));
    EXPECT_EQ(scenarios[0].goals.goods,
              (std::vector<std::pair<std::string, std::uint32_t>>{{"other:silk", 4}}));
}

TEST(PackageScenarios, PackagesAreReadInOrderAndFoundByTheirExactId) {
    const ScenarioPackage p("scenario_packages");
    ModPackage second = p.package;
    second.id = "zz";
    second.folder = p.temp.path / "zz";
    tavro_test::put_text(second.folder / "m.tavro", "map");
    // The three bytes before the header are the UTF-8 byte order mark, which must not be taken for
    // part of the table's line.
    tavro_test::put_text(second.folder / "scenarios.toml", "\xEF\xBB\xBF[one]\nfile = \"m.tavro\"\n");
    tavro_test::put_text(p.package.folder / "scenarios.toml", "[bay]\nfile = \"maps/bay.szm\"\n");
    ModPackage none = p.package;
    none.id = "none";
    none.folder = p.temp.path / "none";
    // A folder in the place of the file: the package counts as one without scenarios, and no
    // warning is given.
    fs::create_directories(none.folder / "scenarios.toml");
    // "none" stands in the middle, so a loader that stopped there would lose "zz:one". The
    // scenarios follow this order, not the order in which the files were written.
    const std::vector<ModPackage> packages = {p.package, none, second};
    Warnings warnings;
    const auto scenarios = load_package_scenarios(packages, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(scenarios.size(), 2u);
    EXPECT_EQ(scenarios[0].id, "pk:bay");
    EXPECT_EQ(scenarios[1].id, "zz:one");
    EXPECT_EQ(find_scenario(scenarios, "zz:one"), scenarios[1]);
    EXPECT_FALSE(find_scenario(scenarios, "ZZ:one"));
    EXPECT_FALSE(find_scenario(scenarios, "one"));
}

TEST(PackageScenarios, TheBriefingInTheLanguageElseEnglishElseTheFirst) {
    PackageScenario s;
    EXPECT_EQ(s.briefing("de"), "");
    s.briefings = {{"fr", "B\xE2tissez."}, {"en", "Build."}, {"de", "Baut."}};
    EXPECT_EQ(s.briefing("de"), "Baut.");
    EXPECT_EQ(s.briefing("it"), "Build.");
    // Takes out the English text. With neither Italian nor English in the list, its first entry is
    // used, here the French one.
    s.briefings.erase(s.briefings.begin() + 1);
    EXPECT_EQ(s.briefing("it"), "B\xE2tissez.");
}

// --- campaigns ---------------------------------------------------------------------

struct CampaignPackage : ScenarioPackage {
    // Ends up with pk:bay, pk:cove, pk:reef and other:isle. The table "broken" is refused for its
    // 7 stars, so a part can name it without finding it here.
    std::vector<PackageScenario> scenarios;

    explicit CampaignPackage(const std::string& name) : ScenarioPackage(name) {
        Warnings warnings;
        scenarios = read(
            "[bay]\nfile = \"maps/bay.szm\"\n[cove]\nfile = \"maps/bay.szm\"\n"
            "[reef]\nfile = \"maps/bay.szm\"\n[broken]\nfile = \"maps/bay.szm\"\nstars = 7\n",
            warnings);
        // In the list but of another package, so a part "other:isle" shows that being listed isn't
        // enough.
        PackageScenario other;
        other.id = "other:isle";
        other.package = "other";
        scenarios.push_back(other);
    }

    std::vector<PackageCampaign> campaigns(std::string_view text, Warnings& warnings) const {
        std::vector<PackageCampaign> out;
        read_campaigns_file(out, package, scenarios, text, warnings);
        return out;
    }
};

TEST(PackageCampaigns, OnePartAloneIsACampaign) {
    const CampaignPackage p("campaign_one_part");
    Warnings warnings;
    const auto campaigns = p.campaigns("[tour]\npart.1 = \"bay\"\n", warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(campaigns.size(), 1u);
    const PackageCampaign& c = campaigns[0];
    EXPECT_EQ(c.id, "pk:tour");
    EXPECT_EQ(c.package, "pk");
    EXPECT_EQ(c.parts, (std::vector<std::string>{"pk:bay"}));
    EXPECT_EQ(c.stars, 0);
    EXPECT_FALSE(c.carry_money);
    EXPECT_EQ(c.name("de"), "pk:tour");
    EXPECT_EQ(c.briefing("de"), "");
}

TEST(PackageCampaigns, EveryFieldIsKept) {
    const CampaignPackage p("campaign_every_field");
    Warnings warnings;
    // The parts are written in the order 2, 1, 3 and have to come out sorted by number, as full
    // ids.
    const auto campaigns = p.campaigns(
        "[tour]\npart.2 = \"cove\"\npart.1 = \"bay\"\npart.3 = \"reef\"\nstars = 5\n"
        "carry.money = true\nname.en = \"Tour\"\nname.de = \"Reise\"\nbriefing.de = \"\"\n",
        warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(campaigns.size(), 1u);
    EXPECT_EQ(campaigns[0].parts, (std::vector<std::string>{"pk:bay", "pk:cove", "pk:reef"}));
    EXPECT_EQ(campaigns[0].stars, 5);
    EXPECT_TRUE(campaigns[0].carry_money);
    EXPECT_EQ(campaigns[0].name("fr"), "Tour");
    EXPECT_EQ(find_campaign(campaigns, "pk:tour"), campaigns[0]);
    EXPECT_FALSE(find_campaign(campaigns, "pk:Tour"));
}

TEST(PackageCampaigns, FaultyTablesArePassedOver) {
    const std::string label = "pk/campaigns.toml line ";
    // Faults in single fields are reported first and closed with "is passed over". Gaps and
    // missing parts are reported only for a table without such faults: one with just 'stars = 6'
    // isn't told that it has no parts. A lone 'part.2' counts as a gap, since the numbering has to
    // begin at 1.
    const struct {
        std::string text;
        Warnings warnings;
    } cases[] = {
        {"[tour]\npart.1 = \"bay\"\npart.3 = \"cove\"\n",
         {label + "1: pk:tour misses a part between its first and its last; the campaign is passed over"}},
        {"[tour]\npart.2 = \"bay\"\n",
         {label + "1: pk:tour misses a part between its first and its last; the campaign is passed over"}},
        {"[tour]\nname.en = \"Tour\"\n",
         {label + "1: pk:tour has no parts ('part.1'); the campaign is passed over"}},
        {"[tour]\nstars = 6\n",
         {label + "2: 'stars' is a number from 0 to 5", label + "1: pk:tour is passed over"}},
        {"[tour]\npart.1 = \"bay\"\npart.6 = \"cove\"\n",
         {label + "3: 'part.6' is no part: parts are numbered 1 to 5", label + "1: pk:tour is passed over"}},
        {"[tour]\npart.1 = \"bay\"\npart.0 = \"bay\"\npart.10 = \"bay\"\npart.x = \"bay\"\n\"part.\" = "
         "\"bay\"\n",
         {label + "3: 'part.0' is no part: parts are numbered 1 to 5",
          label + "4: 'part.10' is no part: parts are numbered 1 to 5",
          label + "5: 'part.x' is no part: parts are numbered 1 to 5",
          label + "6: 'part.' is no part: parts are numbered 1 to 5", label + "1: pk:tour is passed over"}},
        {"[tour]\npart.1 = \"other:isle\"\npart.2 = \"broken\"\npart.3 = 4\n",
         {label + "2: 'part.1' names no scenario of the package (scenarios.toml)",
          label + "3: 'part.2' names no scenario of the package (scenarios.toml)",
          label + "4: 'part.3' names no scenario of the package (scenarios.toml)",
          label + "1: pk:tour is passed over"}},
        {"[tour]\npart.1 = \"bay\"\nstars = -1\ncarry.money = 1\n",
         {label + "3: 'stars' is a number from 0 to 5", label + "4: 'carry.money' is true or false",
          label + "1: pk:tour is passed over"}},
        {"[tour]\npart.1 = \"bay\"\nstars = \"x\"\n",
         {label + "3: 'stars' is a number from 0 to 5", label + "1: pk:tour is passed over"}},
        {"[tour]\npart.1 = \"bay\"\nname.de = \"\"\nbriefing.en = \"\"\nmoney = 4\n",
         {label + "3: 'name.de' is a text", label + "5: 'money' is no field of a campaign and is passed over",
          label + "1: pk:tour is passed over"}},
        {"[Tour]\npart.1 = \"bay\"\n",
         {label + "1: [Tour]: a campaign's name holds only lower case letters, digits and '_'"}},
    };
    for (const auto& c : cases) {
        const CampaignPackage p("campaign_faults");
        Warnings warnings;
        EXPECT_TRUE(p.campaigns(c.text, warnings).empty()) << c.text;
        EXPECT_EQ(warnings, c.warnings) << c.text;
    }
}

TEST(PackageCampaigns, LoadedFromEachPackageAfterItsScenarios) {
    const CampaignPackage p("campaign_load");
    tavro_test::put_text(p.package.folder / "campaigns.toml", "[tour]\npart.1 = \"cove\"\n");
    Warnings warnings;
    const std::vector<ModPackage> packages = {p.package};
    // The folder holds no scenarios.toml, so "cove" can be found only in the list handed in.
    const auto campaigns = load_package_campaigns(packages, p.scenarios, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(campaigns.size(), 1u);
    EXPECT_EQ(campaigns[0].parts, (std::vector<std::string>{"pk:cove"}));
}

TEST(CampaignCarry, FileNamesStayOneNameInTheFolder) {
    // The part index counts from 0 but the number in the file name from 1, and each colon becomes
    // '_'.
    EXPECT_EQ(campaign_carry_file("abc:tour", 0), fs::path("abc_tour.1.carry"));
    EXPECT_EQ(campaign_carry_file("a:b:c", 4), fs::path("a_b_c.5.carry"));
    // Used as they are, these ids could lead into another folder. A path equals its own filename()
    // only if it is a single component, so a separator left in would fail the check. The backslash
    // is a separator on Windows only.
    for (const std::string_view id : {"../x:tour", "..:..", "a/b:c", "a\\b:c"}) {
        const fs::path file = campaign_carry_file(id, 1);
        EXPECT_EQ(file.filename(), file) << id;
        EXPECT_FALSE(file.has_parent_path()) << id;
        EXPECT_NE(file, fs::path("..")) << id;
    }
}

TEST(CampaignCarry, RecordsReadBackAndOthersAreNone) {
    // 1 << 40 doesn't fit into 32 bits and -7 needs its sign, so the money has to keep its full
    // 64-bit value.
    for (const std::int64_t money : {std::int64_t{0}, std::int64_t{-7}, std::int64_t{1} << 40}) {
        const CampaignCarry carry{money, {1, 2, 255}};
        const auto bytes = write_campaign_carry(carry);
        // 4 bytes of letters, 1 byte that has to be 1, 8 bytes of money and one byte for each of
        // the three values: 4 + 1 + 8 + 3 = 16.
        EXPECT_EQ(bytes.size(), 16u);
        EXPECT_EQ(read_campaign_carry(bytes), carry);
    }
    std::vector<std::uint8_t> bytes = write_campaign_carry({-1, {}});
    // With no values the record ends after the money, at 13 bytes. That is still complete, while
    // the 12 bytes tried below are refused.
    EXPECT_EQ(bytes,
              (std::vector<std::uint8_t>{'T', 'V', 'R', 'C', 1, 255, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(read_campaign_carry(bytes), (CampaignCarry{-1, {}}));
    EXPECT_FALSE(read_campaign_carry(std::span(bytes).first(12)));
    bytes[4] = 2;
    EXPECT_FALSE(read_campaign_carry(bytes));
    // Set back to 1, so that the next read can fail only because of the changed first letter.
    bytes[4] = 1;
    bytes[0] = 't';
    EXPECT_FALSE(read_campaign_carry(bytes));
}

}  // namespace
}  // namespace tavro::assets
