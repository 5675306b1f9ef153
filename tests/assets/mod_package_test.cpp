#include "assets/mod_package.h"

#include <gtest/gtest.h>

namespace tavro::assets {
namespace {

ModPackage package(std::string id, std::string version, std::uint64_t hash) {
    ModPackage p;
    p.id = std::move(id);
    p.name = p.id;
    p.version = std::move(version);
    p.hash = hash;
    return p;
}

TEST(ModPackages, ContentAndLabels) {
    const std::vector<ModPackage> packages = {package("roads", "1.2", 7), package("ships", "", 9)};
    EXPECT_EQ(content_of(packages), (std::vector<ContentPackage>{{"roads", "1.2", 7}, {"ships", "", 9}}));
    EXPECT_EQ(package_label({"roads", "1.2", 7}), "roads 1.2");
    EXPECT_EQ(package_label({"ships", "", 9}), "ships");
}

TEST(ModPackages, AGamesPackagesAreMatchedByIdAndHash) {
    const std::vector<ModPackage> at_hand = {package("roads", "1.0", 1), package("roads", "2.0", 2),
                                             package("ships", "3", 5)};
    const std::vector<ContentPackage> wanted = {{"roads", "2.0", 2}, {"ships", "4", 6}, {"trees", "", 8}};
    std::vector<std::string> messages;
    const auto used = packages_for(at_hand, wanted, messages);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0], at_hand[1]) << "the same hash wins over an earlier package of the id";
    EXPECT_EQ(used[1], at_hand[2]);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "the game uses the package ships 4; the installed one (ships 3) has other files and "
                  "is used instead",
                  "the game uses the package trees, which is not installed"}));
}

TEST(ModPackages, MissingPackagesKeepTheOrderOfTheFirstList) {
    const std::vector<ContentPackage> first = {{"a", "1", 1}, {"b", "1", 2}, {"c", "", 3}};
    const std::vector<ContentPackage> second = {{"c", "9", 3}, {"a", "1", 4}};
    EXPECT_EQ(missing_packages(first, second), (std::vector<ContentPackage>{{"a", "1", 1}, {"b", "1", 2}}));
    EXPECT_TRUE(missing_packages({}, second).empty());
}

TEST(ModPackages, ScenariosAreFoundByTheirWholeId) {
    std::vector<PackageScenario> scenarios(2);
    scenarios[0].id = "pk:one";
    scenarios[1].id = "pk:two";
    for (PackageScenario& s : scenarios) s.package = "pk";
    ASSERT_TRUE(find_scenario(scenarios, "pk:two").has_value());
    EXPECT_EQ(find_scenario(scenarios, "pk:two")->id, "pk:two");
    EXPECT_FALSE(find_scenario(scenarios, "PK:two").has_value());
    EXPECT_FALSE(find_scenario(scenarios, "two").has_value());
}

TEST(ModPackages, TheBriefingInTheLanguageElseEnglishElseTheFirst) {
    PackageScenario s;
    EXPECT_EQ(s.briefing("de"), "");
    s.briefings = {{"fr", "Bâtissez."}, {"en", "Build."}, {"de", "Baut."}};
    EXPECT_EQ(s.briefing("de"), "Baut.");
    EXPECT_EQ(s.briefing("it"), "Build.");
    s.briefings.erase(s.briefings.begin() + 1);
    EXPECT_EQ(s.briefing("it"), "Bâtissez.");
}

}  // namespace
}  // namespace tavro::assets
