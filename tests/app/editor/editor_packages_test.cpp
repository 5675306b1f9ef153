#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_packages.h"
#include "app/menus/main_menu.h"
#include "assets/mod_package.h"
#include "halvkit/core/data_file.h"
#include "halvkit/core/files.h"
#include "sim/save/savegame.h"
#include "tests/app/editor/editor_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ta = tavro::assets;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tavro_test::editing::EditorScreen;

// The scenario table of the folder package: comments, two other tables and
// the table of "bay" with a French title, all with CRLF line ends.
const std::string kPackScenarios =
    "# the north sea's scenarios\r\n"
    "[harbour]\r\n"
    "file = \"maps/harbour.tavro\"\r\n"
    "name.en = \"Harbour\"\r\n"
    "\r\n"
    "[bay]\r\n"
    "# written by hand\r\n"
    "file = \"maps/old.tavro\"\r\n"
    "name.de = \"Die Bucht\"\r\n"
    "name.fr = \"La baie\"\r\n"
    "\r\n"
    "[isle]  # the last\r\n"
    "file = \"maps/isle.tavro\"\r\n";

// One campaign of four parts.
const std::string kPackCampaigns =
    "# the campaigns\n"
    "[voyage]\n"
    "name.en = \"The voyage\"\n"
    "part.1 = \"harbour\"\n"
    "part.2 = \"isle\"\n"
    "part.3 = \"cape\"\n"
    "part.4 = \"reef\"\n";

void pack_write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(hc::write_file(file, std::vector<std::uint8_t>(text.begin(), text.end())).ok()) << file;
}

std::string pack_read(const fs::path& file) {
    const auto bytes = hc::read_file(file);
    if (!bytes.ok()) return "(missing)";
    return std::string(bytes.value().begin(), bytes.value().end());
}

// A folder package "north_sea" with maps for its scenarios, an archive
// package "zipped" with a maps folder, and a folder package "broken" whose
// scenarios.toml has a syntax error on line 3; an editor on a sea map
// titled in English only.
struct PackScreen {
    EditorScreen e;
    fs::path north;
    fs::path zipped;
    fs::path broken;

    PackScreen() {
        if (!e.viewer) return;
        const fs::path mods = e.data.temp.path / "mods";
        north = mods / "north_sea";
        zipped = mods / "zipped";
        broken = mods / "broken";
        pack_write(north / "scenarios.toml", kPackScenarios + "[cape]\r\nfile = \"maps/cape.tavro\"\r\n" +
                                                 "[reef]\r\nfile = \"maps/reef.tavro\"\r\n");
        pack_write(north / "campaigns.toml", kPackCampaigns);
        for (const char* map : {"harbour", "isle", "cape", "reef", "old"})
            pack_write(north / "maps" / (std::string(map) + ".tavro"), "map");
        pack_write(zipped / "maps" / "deep.tavro", "map");
        pack_write(broken / "scenarios.toml", "[one]\nfile = \"maps/one.tavro\"\nname.en = \"unclosed\n");
        tapp::MapViewer& viewer = *e.viewer;
        viewer.active_packages = {package("zipped", zipped, true), package("north_sea", north),
                                  package("broken", broken)};
        viewer.load_package_scenarios();
        ts::World world = e.sea(500, 350);
        world.scenario_info = ts::ScenarioInfo{};
        world.scenario_info->names = {{"en", "North Sea"}};
        world.scenario_info->difficulty = 3;
        EXPECT_TRUE(e.enter(std::move(world)).ok()) << e.log;
    }

    static ta::ModPackage package(const char* id, const fs::path& folder, bool archive = false) {
        ta::ModPackage p;
        p.id = id;
        p.folder = folder;
        p.version = "1.0";
        if (archive) p.archive = folder.parent_path() / (std::string(id) + ".zip");
        p.hash = ta::package_hash(folder);
        return p;
    }
    const ta::ModPackage& loaded(const std::string& id) const {
        for (const ta::ModPackage& p : e.viewer->active_packages)
            if (p.id == id) return p;
        return e.viewer->active_packages.front();
    }
    bool lists_scenario(const std::string& id) const {
        const auto& listed = e.viewer->package_scenarios;
        return std::any_of(listed.begin(), listed.end(),
                           [&](const ta::PackageScenario& s) { return s.id == id; });
    }
    void save(const std::string& package, const std::string& name) {
        testing::internal::CaptureStderr();
        e.viewer->editor_save_to_package(package, name);
        e.log = testing::internal::GetCapturedStderr();
    }
    void campaign(const std::string& name, bool add) {
        testing::internal::CaptureStderr();
        e.viewer->editor_campaign(name, add);
        e.log = testing::internal::GetCapturedStderr();
    }
};

}  // namespace

// A map in the maps folder of a folder package is its scenario; one of an
// archive package, one whose stem is no scenario name, one of another
// ending and one outside a maps folder are not.
TEST(EditorPackages, WhichPackageAFileIsOf) {
    PackScreen p;
    ASSERT_TRUE(p.e.viewer);
    using Found = std::optional<std::pair<std::string, std::string>>;
    const struct {
        fs::path path;
        Found found;
    } cases[] = {
        {p.north / "maps" / "isle.tavro", Found({"north_sea", "isle"})},
        {p.north / "maps" / ".." / "maps" / "reef.tavro", Found({"north_sea", "reef"})},
        {p.zipped / "maps" / "deep.tavro", std::nullopt},
        {p.north / "maps" / "North Sea 2.tavro", std::nullopt},
        {p.north / "maps" / "isle.szs", std::nullopt},
        {p.north / "isle.tavro", std::nullopt},
        {p.north / "maps" / "sub" / "isle.tavro", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(p.e.viewer->editor_package_of(c.path), c.found) << c.path;
}

// Names made from any text: ASCII letters and digits in lower case, one
// "_" for every run of other bytes but none at the start or the end, at
// most 64 bytes after that.
TEST(EditorPackages, ScenarioNamesFromText) {
    const struct {
        std::string text;
        std::string name;
    } cases[] = {
        {"North Sea 2", "north_sea_2"},
        {"\xDC"
         "ber die See",
         "ber_die_see"},
        {"\xC3\x9C"
         "ber die See",
         "ber_die_see"},
        {"  --a--b--  ", "a_b"},
        {"", ""},
        {"***", ""},
        {std::string(70, 'A'), std::string(64, 'a')},
        {std::string(63, 'a') + " b", std::string(63, 'a') + "_"},
    };
    for (const auto& c : cases) EXPECT_EQ(tapp::MapViewer::scenario_name_of(c.text), c.name) << c.text;
}

// The proposal: the bound name, else the file's stem, else the new map's
// name, else the first title that gives a name.
TEST(EditorPackages, TheProposedName) {
    PackScreen p;
    ASSERT_TRUE(p.e.viewer);
    tapp::MapViewer::EditorSession& session = p.e.session();
    session.name = "";
    session.file.clear();
    session.document.world->scenario_info->names = {{"fr", "***"},
                                                    {"de",
                                                     "\xC3\x9C"
                                                     "ber die See"}};
    EXPECT_EQ(p.e.viewer->editor_model().package_scenario_name, "ber_die_see");
    session.name = "My Map";
    EXPECT_EQ(p.e.viewer->editor_model().package_scenario_name, "my_map");
    session.file = p.e.data.temp.path / "North Sea 2.tavro";
    EXPECT_EQ(p.e.viewer->editor_model().package_scenario_name, "north_sea_2");
    session.package = "north_sea";
    session.package_scenario = "isle";
    EXPECT_EQ(p.e.viewer->editor_model().package_scenario_name, "isle");
}

// The model's package members: the needed packages with their state, the
// folder packages and the bound one's place, every loaded scenario, the
// map's own key only while a loaded scenario has it, and the campaigns of
// the bound package by their short names.
TEST(EditorPackages, TheModelsPackageMembers) {
    PackScreen p;
    ASSERT_TRUE(p.e.viewer);
    p.e.world().packages =
        std::vector<ta::ContentPackage>{{"north_sea", "1.0", 1}, {"broken", "0.9", 2}, {"gone", "2.0", 3}};
    p.e.viewer->active_packages[2].version.clear();
    tapp::EditorModel model = p.e.viewer->editor_model();
    EXPECT_EQ(model.required_packages,
              (std::vector<tapp::EditorRule>{{"north_sea 1.0", "installed", true, {}},
                                             {"broken 0.9", "installed in version -", true, {}},
                                             {"gone 2.0", "missing", false, {}}}));
    EXPECT_EQ(model.folder_packages, (std::vector<std::string>{"north_sea", "broken"}));
    EXPECT_EQ(model.package_index, 0u);
    EXPECT_EQ(model.package_scenarios,
              (std::vector<std::string>{"north_sea:harbour", "north_sea:bay", "north_sea:isle",
                                        "north_sea:cape", "north_sea:reef"}));
    EXPECT_TRUE(model.package_scenario.empty());
    EXPECT_TRUE(model.campaigns.empty()) << "no binding, no campaigns";

    p.e.session().package = "north_sea";
    p.e.session().package_scenario = "isle";
    model = p.e.viewer->editor_model();
    EXPECT_EQ(model.package_scenario, "north_sea:isle");
    EXPECT_EQ(model.campaigns,
              (std::vector<tapp::EditorModel::Campaign>{
                  {"voyage", {"north_sea:harbour", "north_sea:isle", "north_sea:cape", "north_sea:reef"}}}));
    p.e.session().package = "broken";
    p.e.session().package_scenario = "one";
    model = p.e.viewer->editor_model();
    EXPECT_EQ(model.package_index, 1u);
    EXPECT_TRUE(model.package_scenario.empty()) << "a binding no loaded scenario has";
}

// A save writes the map and rewrites only its table: the keys in order,
// the French title and the comment kept, the German title dropped, CRLF
// kept, every other table as it was; the binding, the hash and the lists
// (the main menu's among them) follow.
TEST(EditorPackages, SavingIntoAFolderPackage) {
    PackScreen p;
    ASSERT_TRUE(p.e.viewer);
    const std::uint64_t hash_before = p.loaded("north_sea").hash;
    p.save("north_sea", "bay");
    EXPECT_FALSE(p.e.session().notice_problem) << p.e.session().notice;
    EXPECT_EQ(p.e.session().notice, tavro::ui::tr("editor.package_save.saved", {"north_sea:bay"}));
    EXPECT_NE(p.e.log.find("saved as the package's scenario north_sea:bay"), std::string::npos) << p.e.log;

    std::string want =
        "# the north sea's scenarios\r\n"
        "[harbour]\r\n"
        "file = \"maps/harbour.tavro\"\r\n"
        "name.en = \"Harbour\"\r\n"
        "\r\n"
        "[bay]\r\n"
        "# written by hand\r\n"
        "file = \"maps/bay.tavro\"\r\n"
        "stars = 3\r\n"
        "name.en = \"North Sea\"\r\n"
        "name.fr = \"La baie\"\r\n"
        "\r\n"
        "[isle]  # the last\r\n"
        "file = \"maps/isle.tavro\"\r\n"
        "[cape]\r\nfile = \"maps/cape.tavro\"\r\n"
        "[reef]\r\nfile = \"maps/reef.tavro\"\r\n";
    const std::string written = pack_read(p.north / "scenarios.toml");
    EXPECT_EQ(written, want);

    const auto bytes = hc::read_file(p.north / "maps" / "bay.tavro");
    ASSERT_TRUE(bytes.ok());
    std::vector<std::string> warnings;
    const auto read = ts::read_game(bytes.value(), p.e.viewer->buildings, &warnings, &p.e.viewer->figures);
    ASSERT_TRUE(read.ok()) << read.error().message;
    ASSERT_TRUE(read.value().scenario_info);
    EXPECT_EQ(read.value().scenario_info->names, p.e.world().scenario_info->names);

    EXPECT_EQ(p.e.session().package, "north_sea");
    EXPECT_EQ(p.e.session().package_scenario, "bay");
    EXPECT_EQ(p.e.session().file, fs::weakly_canonical(p.north / "maps" / "bay.tavro"));
    EXPECT_NE(p.loaded("north_sea").hash, hash_before);
    EXPECT_EQ(p.loaded("north_sea").hash, ta::package_hash(p.north));
    EXPECT_TRUE(p.lists_scenario("north_sea:bay"));
    const tapp::MainMenu* menu = p.e.viewer->hud ? p.e.viewer->hud->main_menu.get() : nullptr;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->package_scenarios, p.e.viewer->package_scenarios);
    EXPECT_EQ(p.e.viewer->editor_model().package_scenario, "north_sea:bay");

    // A bound map saves into its package again; a new scenario is appended.
    p.e.world().scenario_info.reset();
    p.save("north_sea", "north_sea_2");
    const std::string again = pack_read(p.north / "scenarios.toml");
    EXPECT_EQ(again, want + "\r\n[north_sea_2]\r\nfile = \"maps/north_sea_2.tavro\"\r\n") << again;
    EXPECT_TRUE(fs::exists(p.north / "maps" / "north_sea_2.tavro"));
}

// Refusals before anything is written: a name with a capital or a blank or
// one that would leave the maps folder, an archive or unknown package, a
// damaged or oversized scenarios.toml; a failed map save writes no table.
TEST(EditorPackages, RefusedSavesWriteNothing) {
    PackScreen p;
    ASSERT_TRUE(p.e.viewer);
    const std::string bad_name = "the name is not one of lower case letters, digits and _";
    const std::string not_folder = "the package is not installed as a folder";
    const struct {
        std::string package;
        std::string name;
        std::string message;
    } cases[] = {
        {"north_sea", "North", bad_name},
        {"north_sea", "north sea", bad_name},
        {"north_sea", "", bad_name},
        {"north_sea", "../../evil", bad_name},
        {"north_sea", std::string(65, 'a'), bad_name},
        {"zipped", "deep", not_folder},
        {"nowhere", "deep", not_folder},
        {"broken", "two", "scenarios.toml: line 3"},
    };
    const std::string scenarios_before = pack_read(p.north / "scenarios.toml");
    const std::string broken_before = pack_read(p.broken / "scenarios.toml");
    for (const auto& c : cases) {
        p.save(c.package, c.name);
        EXPECT_TRUE(p.e.session().notice_problem) << c.name;
        EXPECT_NE(p.e.session().notice.find(c.message), std::string::npos)
            << c.name << ": " << p.e.session().notice;
        EXPECT_NE(p.e.log.find("saving into package " + c.package + " failed: " + c.message),
                  std::string::npos)
            << p.e.log;
    }
    EXPECT_EQ(pack_read(p.north / "scenarios.toml"), scenarios_before);
    EXPECT_EQ(pack_read(p.broken / "scenarios.toml"), broken_before);
    EXPECT_FALSE(fs::exists(p.broken / "maps")) << "the damaged table stops before the map";
    EXPECT_FALSE(fs::exists(p.e.data.temp.path / "evil.tavro"));
    EXPECT_TRUE(p.e.session().package.empty());

    // Over 4 MiB: a read error before the map is written.
    pack_write(p.broken / "scenarios.toml", std::string(tapp::kPackageTableLimit + 1, '#'));
    p.save("broken", "two");
    EXPECT_NE(p.e.session().notice.find("file too large"), std::string::npos) << p.e.session().notice;
    EXPECT_FALSE(fs::exists(p.broken / "maps"));

    // The maps folder is a file: the map cannot be saved, the table stays.
    pack_write(p.broken / "scenarios.toml", "");
    pack_write(p.broken / "maps", "not a folder");
    p.save("broken", "two");
    EXPECT_TRUE(p.e.session().notice_problem);
    EXPECT_EQ(pack_read(p.broken / "scenarios.toml"), "");
    EXPECT_TRUE(p.e.session().package.empty());
}

// Campaigns: a fifth part added to the four, a sixth refused; a new
// campaign takes the map's titles; only the last part, and never the only
// one, is taken out; the lists follow every write.
TEST(EditorPackages, CampaignParts) {
    PackScreen p;
    ASSERT_TRUE(p.e.viewer);
    p.e.world().scenario_info->names = {{"fr", "Mer"}, {"de", "Nordsee"}, {"en", "North Sea"}};
    p.save("north_sea", "bay");
    ASSERT_FALSE(p.e.session().notice_problem) << p.e.session().notice;

    p.campaign("voyage", true);
    EXPECT_FALSE(p.e.session().notice_problem) << p.e.session().notice;
    EXPECT_EQ(p.e.session().notice, tavro::ui::tr("editor.campaign.added", {"north_sea:voyage", "5"}));
    EXPECT_NE(p.e.log.find("added to campaign north_sea:voyage"), std::string::npos) << p.e.log;
    EXPECT_EQ(pack_read(p.north / "campaigns.toml"), kPackCampaigns + "part.5 = \"bay\"\n");
    const auto voyage = ta::find_campaign(p.e.viewer->package_campaigns, "north_sea:voyage");
    ASSERT_TRUE(voyage);
    EXPECT_EQ(voyage->parts.back(), "north_sea:bay");
    const tapp::MainMenu* menu = p.e.viewer->hud ? p.e.viewer->hud->main_menu.get() : nullptr;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->package_campaigns, p.e.viewer->package_campaigns);
    EXPECT_EQ(p.loaded("north_sea").hash, ta::package_hash(p.north));

    const std::string full = pack_read(p.north / "campaigns.toml");
    p.campaign("voyage", true);
    EXPECT_TRUE(p.e.session().notice_problem);
    EXPECT_NE(
        p.e.log.find("north_sea:voyage not changed: the scenario is a part already, or the campaign is full"),
        std::string::npos)
        << p.e.log;
    EXPECT_EQ(pack_read(p.north / "campaigns.toml"), full);

    p.campaign("coast", true);
    EXPECT_FALSE(p.e.session().notice_problem) << p.e.session().notice;
    EXPECT_EQ(pack_read(p.north / "campaigns.toml"),
              full +
                  "\n[coast]\npart.1 = \"bay\"\nname.de = \"Nordsee (Kampagne)\"\n"
                  "name.en = \"North Sea (campaign)\"\n");
    p.campaign("coast", false);
    EXPECT_TRUE(p.e.session().notice_problem) << "the only part stays";
    EXPECT_NE(p.e.log.find("only the last part, and not the first, is taken out"), std::string::npos);

    p.campaign("voyage", false);
    EXPECT_FALSE(p.e.session().notice_problem) << p.e.session().notice;
    EXPECT_EQ(p.e.session().notice, tavro::ui::tr("editor.campaign.removed", {"north_sea:voyage", "5"}));
    const auto shorter = ta::find_campaign(p.e.viewer->package_campaigns, "north_sea:voyage");
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->parts.size(), 4u);

    // Bound to the second part: not the last, so it stays.
    p.e.session().package_scenario = "isle";
    p.campaign("voyage", false);
    EXPECT_TRUE(p.e.session().notice_problem);
    p.campaign("Bad Name", true);
    EXPECT_NE(p.e.log.find("no campaign of a package installed as a folder"), std::string::npos) << p.e.log;

    // Without a binding nothing happens at all.
    p.e.session().package.clear();
    p.e.session().notice.clear();
    p.campaign("voyage", true);
    EXPECT_TRUE(p.e.session().notice.empty());
}

// The table rewrite on its own: a damaged text fails naming the file; a
// map without description drops all four title keys.
TEST(EditorPackages, TheTableRewrite) {
    const tapp::PackageTable none = tapp::scenario_table("bay", nullptr);
    EXPECT_EQ(none.removed, (std::vector<std::string>{"name.de", "name.en", "briefing.de", "briefing.en"}));
    ASSERT_EQ(none.lines.size(), 1u);
    EXPECT_EQ(none.lines[0].key, "file");
    const auto rewritten = tapp::rewrite_package_table(
        "scenarios.toml", "[bay]\nname.de = \"x\"\nname.it = \"y\"\n", "bay", none);
    ASSERT_TRUE(rewritten.ok());
    EXPECT_EQ(rewritten.value(), "[bay]\nfile = \"maps/bay.tavro\"\nname.it = \"y\"\n");
    const auto damaged = tapp::rewrite_package_table("scenarios.toml", "[bay\n", "bay", none);
    ASSERT_FALSE(damaged.ok());
    EXPECT_EQ(damaged.error().message.rfind("scenarios.toml: line 1", 0), 0u) << damaged.error().message;
}

// The panel's requests reach the package functions: a package_save by the
// folder package's place, the campaign's add and remove by name, and a
// plain save of a bound map into its package again.
TEST(EditorPackages, ThePanelsRequests) {
    PackScreen p;
    ASSERT_TRUE(p.e.viewer);
    using Kind = tapp::EditorRequest::Kind;
    tapp::EditorRequest save(Kind::package_save);
    save.index = 0;
    save.text = "gulf";
    tapp::EditorRequest far(Kind::package_save);
    far.index = 2;
    far.text = "never";
    p.e.frame({far});
    EXPECT_FALSE(fs::exists(p.north / "maps" / "never.tavro")) << "no third folder package";
    p.e.frame({save});
    EXPECT_EQ(p.e.session().package_scenario, "gulf") << p.e.session().notice;
    EXPECT_TRUE(p.lists_scenario("north_sea:gulf"));

    tapp::EditorRequest add(Kind::campaign_add);
    add.text = "voyage";
    p.e.frame({add});
    const auto voyage = ta::find_campaign(p.e.viewer->package_campaigns, "north_sea:voyage");
    ASSERT_TRUE(voyage);
    EXPECT_EQ(voyage->parts.back(), "north_sea:gulf");
    tapp::EditorRequest remove(Kind::campaign_remove);
    remove.text = "voyage";
    p.e.frame({remove});
    EXPECT_EQ(ta::find_campaign(p.e.viewer->package_campaigns, "north_sea:voyage")->parts.size(), 4u);

    fs::remove(p.north / "maps" / "gulf.tavro");
    p.e.frame({tapp::EditorRequest(Kind::save)});
    EXPECT_TRUE(fs::exists(p.north / "maps" / "gulf.tavro"));
    EXPECT_EQ(p.e.session().notice, tavro::ui::tr("editor.package_save.saved", {"north_sea:gulf"}));
}
