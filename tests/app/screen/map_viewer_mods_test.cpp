// The game screen's content packages: reading them again, switching them,
// taking in received ones, and the mods page's model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/screen/map_viewer.h"
#include "app/startup/app_settings.h"
#include "assets/received_packages.h"
#include "halvkit/core/files.h"
#include "sim/ai/engine.h"
#include "tests/app/viewer_fixture.h"
#include "tests/assets/package_fixture.h"
#include "tools/halvwrite/rival_game.h"
#include "tools/halvwrite/sample_packages.h"
#include "tools/halvwrite/zip_writer.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using namespace tavro_test::viewer;
using tavro_test::put_text;
using tavro_test::text_bytes;
using Entry = ModsModel::Entry;

// Keeps the order of the list, so the comparisons below check the order in which packages load as
// well as which ones are there.
std::vector<std::string> ids(const std::vector<assets::ModPackage>& packages) {
    std::vector<std::string> out;
    for (const assets::ModPackage& p : packages) out.push_back(p.id);
    return out;
}

// A mods folder of roads, quays, harbours (which needs both), a folder whose
// mod.toml does not parse and the zip package bridges; graphics that a test
// counts the preparations of.
struct Mods {
    // First among the members because mods and cache are built from its path.
    DataFolder data;
    fs::path mods = data.path / "mods";
    fs::path cache = data.path / "mods-cache";
    std::shared_ptr<std::atomic<int>> prepared = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<MapViewer> viewer;

    Mods() {
        // The packages are on disk before the viewer is made at the end, so it finds the folder
        // complete whenever it reads it.
        put_text(mods / "roads" / "mod.toml", "name = \"Roads\"\nversion = \"1.0\"\n");
        put_text(mods / "quays" / "mod.toml", "name = \"Quays\"\nversion = \"2.0\"\n");
        // Both needs are met as the folder stands: roads is 1.0 where at least 1.0 is asked for,
        // and quays is 2.0 where 1 would do.
        put_text(mods / "harbours" / "mod.toml",
                 "name = \"Harbours\"\nversion = \"1.1\"\ndescription = \"Cranes\"\n"
                 "depends.roads = \">=1.0\"\ndepends.quays = \">=1\"\n");
        put_text(mods / "broken" / "mod.toml", "name = \"unclosed\n");
        const auto zip = halvwrite::make_zip(halvwrite::ZipArchive(
            {halvwrite::zip_file("mod.toml", "name = \"Bridges\"\nversion = \"0.5\"\n")}));
        EXPECT_TRUE(halvkit::core::write_file(mods / "bridges.zip", zip).ok());
        MapViewer::Seams seams;
        // The seam gets its own share of the counter and not a pointer to this object, so it can
        // be called for as long as the viewer keeps it. The cancelled error it returns spares the
        // test any real graphics.
        const auto count = prepared;
        seams.prepare_graphics = [count](render::Zoom, const std::atomic<bool>&) {
            ++*count;
            return halvkit::core::Error{halvkit::core::ErrorKind::cancelled, "not in this test"};
        };
        viewer = bare_viewer(small_world(), data.temp.path / "Halvoria", {}, std::move(seams));
    }

    // A received package in the cache, with a folder of its own files.
    assets::ModPackage receive(const std::string& id, const std::string& manifest) {
        const std::vector<assets::PackageFile> files = {{"mod.toml", text_bytes(manifest)}};
        std::vector<std::string> warnings;
        // The manifest is parsed here to learn the version, which the cache needs together with
        // the id and the hash of the files to store the package.
        const assets::ModPackage read = [&] {
            assets::ModPackage p;
            p.id = id;
            EXPECT_TRUE(assets::read_manifest(p, manifest, warnings).ok());
            return p;
        }();
        auto stored = assets::store_package(cache, {id, read.version, tavro_test::files_hash(files)}, files);
        EXPECT_TRUE(stored.ok()) << (stored.ok() ? "" : stored.error().message);
        // The cache is listed anew after each store, so the viewer knows the package as it would
        // after receiving it from a host.
        viewer->cached_packages = assets::cached_packages(cache, warnings);
        // Searched from the back because one id can be in the cache in several versions, as
        // lighthouses is with 1.0 and 2.0. The last one listed is taken, and an empty package is
        // returned when there is none.
        const auto found = std::find_if(viewer->cached_packages.rbegin(), viewer->cached_packages.rend(),
                                        [&](const assets::ModPackage& p) { return p.id == id; });
        return found != viewer->cached_packages.rend() ? *found : assets::ModPackage{};
    }

    // Reads the file and not the viewer's settings, so a test can tell a choice that was saved
    // from one that was only changed in memory.
    std::vector<std::string> saved_off() const {
        return parse_settings(data.read("settings.cfg"), AppSettings()).disabled_mods;
    }

    template <typename F>
    auto quietly(F f) {
        // f has to return a value, since its result is stored before the capture ends. That is why
        // the callers that run a void method such as reload_mods() return a 0 of their own. Each
        // call replaces the log of the one before.
        testing::internal::CaptureStderr();
        auto result = f();
        log = testing::internal::GetCapturedStderr();
        return result;
    }
    std::string log;
};

// Asks for the state as well as the id because one id can be listed twice, such as bridges from
// the mods folder and bridges as received. The pointer leads into the model, so with a temporary
// model it may be compared with null but not read later.
const Entry* entry_of(const ModsModel& model, const std::string& id, std::uint8_t state) {
    for (const Entry& e : model.entries) {
        if (e.id == id && e.state == state) return &e;
    }
    return nullptr;
}

TEST(ModsOfTheScreen, SwitchingOnTurnsOnWhatItNeedsAndNamesIt) {
    Mods m;
    // All four readable packages start switched off, so whatever is on afterwards was turned on by
    // this one call.
    m.viewer->settings.disabled_mods = {"harbours", "roads", "quays", "bridges"};
    const std::string message = m.quietly([&] { return m.viewer->toggle_mod("harbours"); });
    // The helpers are named in alphabetical order, Quays before Roads, although the manifest of
    // harbours names roads first.
    EXPECT_EQ(message, "Harbours is on, and with it what it needs: Quays, Roads.");
    EXPECT_NE(m.log.find("mods: harbours turned on with what it needs\n"), std::string::npos) << m.log;
    EXPECT_EQ(m.viewer->settings.disabled_mods, (std::vector<std::string>{"bridges"}));
    EXPECT_EQ(m.saved_off(), (std::vector<std::string>{"bridges"}));
    // What is needed comes before what needs it: harbours is last although its name sorts first. A
    // package's rules can thus build on those of the packages it depends on.
    EXPECT_EQ(ids(m.viewer->active_packages), (std::vector<std::string>{"quays", "roads", "harbours"}));

    EXPECT_EQ(m.quietly([&] { return m.viewer->toggle_mod("bridges"); }), "") << "it needs nothing";
    EXPECT_NE(m.log.find("mods: bridges turned on\n"), std::string::npos) << m.log;
    EXPECT_TRUE(m.saved_off().empty());
    // Four and not five: the folder with the unreadable mod.toml does not count as a known
    // package.
    EXPECT_EQ(m.viewer->known_packages().size(), 4u);
}

TEST(ModsOfTheScreen, SwitchingOffTakesWhatNeedsItAlong) {
    Mods m;
    EXPECT_EQ(m.quietly([&] { return m.viewer->toggle_mod("roads"); }),
              "Roads is off. Without it these are not loaded: Harbours.");
    // harbours is written into the list too and not merely left unloaded. Turning roads on again
    // will therefore not bring it back by itself.
    EXPECT_EQ(m.viewer->settings.disabled_mods, (std::vector<std::string>{"roads", "harbours"}));
    EXPECT_EQ(ids(m.viewer->active_packages), (std::vector<std::string>{"bridges", "quays"}));

    // Only harbours is off here, so roads and quays count as on again and quays can be switched
    // off without taking anything along.
    m.viewer->settings.disabled_mods = {"harbours"};
    EXPECT_EQ(m.quietly([&] { return m.viewer->toggle_mod("quays"); }), "")
        << "the one that needs it is off already";
    EXPECT_EQ(m.viewer->settings.disabled_mods, (std::vector<std::string>{"harbours", "quays"}));
    EXPECT_EQ(m.saved_off(), (std::vector<std::string>{"harbours", "quays"}));
}

// The bare screen's installation has no tables: the reading goes on with
// the ones it had, and the running world stays as it was made.
TEST(ModsOfTheScreen, ReadingAgainKeepsTheWorldAndTheTablesItCannotLoad) {
    Mods m;
    // The hash stands for the whole simulation state, so an equal hash after the reading means
    // that the running game was not touched. The count and the package list are copies for the
    // same reason: references would change along with the viewer.
    const std::uint64_t hash = m.viewer->state->simulation.state_hash();
    const auto types = m.viewer->base_buildings.types.size();
    const auto world_packages = m.viewer->state->world.packages;
    m.quietly([&] {
        m.viewer->reload_mods(false);
        return 0;
    });
    // The bare installation makes the table loading fail. The reading has to report that and go
    // on, so the folder's packages still become active further down.
    EXPECT_NE(m.log.find("the table loaded before is kept"), std::string::npos) << m.log;
    EXPECT_NE(m.log.find("mods: broken"), std::string::npos) << "every message is logged: " << m.log;
    EXPECT_EQ(m.viewer->base_buildings.types.size(), types);
    EXPECT_EQ(m.viewer->buildings.types.size(), types);
    EXPECT_EQ(m.viewer->state->simulation.state_hash(), hash);
    EXPECT_EQ(m.viewer->state->world.packages, world_packages);
    EXPECT_EQ(ids(m.viewer->active_packages),
              (std::vector<std::string>{"bridges", "quays", "roads", "harbours"}));
}

TEST(ModsOfTheScreen, OnlyChangedGraphicsOrAReloadPrepareTheMapAgain) {
    Mods m;
    m.viewer->start_preloading();
    // Kept to compare addresses: a new preparation puts another preloader in its place, so the
    // same pointer means that the graphics were left alone.
    const render::GraphicsPreloader* first = m.viewer->preloader.get();
    m.quietly([&] { return m.viewer->toggle_mod("bridges"); });
    EXPECT_EQ(m.viewer->preloader.get(), first) << "no package brings graphics";
    EXPECT_FALSE(m.viewer->graphics_reload_pending);

    // An image that no package in the folder brings. Reading again drops it, the list goes from
    // one image to none, and that difference is what calls for a new preparation.
    m.viewer->package_images.push_back(assets::PackageImage{"old:image", 40000, 1, 8, 8, {}});
    m.quietly([&] {
        m.viewer->reload_mods(false);
        return 0;
    });
    EXPECT_NE(m.viewer->preloader.get(), first) << "the images went";
    EXPECT_TRUE(m.viewer->package_images.empty());
    const render::GraphicsPreloader* second = m.viewer->preloader.get();

    m.quietly([&] {
        m.viewer->reload_packages();
        return 0;
    });
    // No image changed since the last preparation, so only the reload itself can be the reason for
    // the new preloader.
    EXPECT_NE(m.viewer->preloader.get(), second) << "a reload always prepares anew";
    EXPECT_TRUE(m.viewer->graphics_reload_pending);
    EXPECT_TRUE(m.log.starts_with("mods: reading the packages again\n")) << m.log;
    EXPECT_NE(m.log.find("notice: notice.packages_reloaded\n"), std::string::npos) << m.log;
    EXPECT_EQ(m.viewer->presenter.notice(), "The mods' files were read again. The log names their problems.");
}

TEST(ModsOfTheScreen, TheModelListsEveryPackageWithItsState) {
    Mods m;
    // With quays off, harbours lacks something it needs. It is listed as broken and not as off,
    // since the player did not turn it off.
    m.viewer->settings.disabled_mods = {"quays"};
    put_text(m.mods / "lighthouses" / "mod.toml", "name = \"Lighthouses\"\nversion = \"1.0\"\n");
    // The same id, version and files as the folder's package, so it must not appear a second time.
    // Version 2.0 in the next line is a different package and gets an entry as received.
    m.receive("lighthouses", "name = \"Lighthouses\"\nversion = \"1.0\"\n");
    m.receive("lighthouses", "name = \"Lighthouses\"\nversion = \"2.0\"\n");
    m.receive("bridges", "name = \"Bridges\"\nversion = \"0.6\"\n");
    m.receive("beacons", "name = \"Beacons\"\nversion = \"3\"\ndescription = \"Fires on the cliffs\"\n");
    const ModsModel model = m.viewer->mods_model();

    std::vector<std::pair<std::string, int>> listed;
    for (const Entry& e : model.entries) listed.emplace_back(e.id, e.state);
    // The mods folder's packages come first and the received ones after them, each group sorted by
    // id. The numbers are the states on 0, off 1, broken 2 and received 3.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, int>>{{"bridges", 0},
                                                                {"broken", 2},
                                                                {"harbours", 2},
                                                                {"lighthouses", 0},
                                                                {"quays", 1},
                                                                {"roads", 0},
                                                                {"beacons", 3},
                                                                {"bridges", 3},
                                                                {"lighthouses", 3}}))
        << "the equal lighthouses is listed once";
    EXPECT_EQ(model.message, "");

    const Entry* bridges = entry_of(model, "bridges", Entry::on);
    EXPECT_EQ(bridges->path, halvkit::core::path_to_utf8(m.mods / "bridges.zip"));
    EXPECT_EQ(bridges->name, "Bridges");
    EXPECT_EQ(bridges->version, "0.5");
    const Entry* broken = entry_of(model, "broken", Entry::broken);
    EXPECT_EQ(broken->name, "broken") << "under its folder's name";
    EXPECT_EQ(broken->path, halvkit::core::path_to_utf8(m.mods / "broken"));
    EXPECT_EQ(broken->short_problem, "Not loaded (see the log)");
    EXPECT_EQ(broken->problem, "Not loaded: its file mod.toml cannot be read (the log says why).");
    const Entry* harbours = entry_of(model, "harbours", Entry::broken);
    EXPECT_EQ(harbours->short_problem, "Needs quays");
    EXPECT_EQ(harbours->problem, "Not loaded: it needs quays, which is turned off.");
    EXPECT_EQ(harbours->description, "Cranes");
    // turned_on tells the player's choice and state what came of it. harbours is wanted but cannot
    // load, so the two differ here.
    EXPECT_TRUE(harbours->turned_on);
    const Entry* quays = entry_of(model, "quays", Entry::off);
    EXPECT_FALSE(quays->turned_on);
    EXPECT_TRUE(quays->problem.empty());

    const Entry* beacons = entry_of(model, "beacons", Entry::received);
    EXPECT_TRUE(beacons->adoptable);
    EXPECT_EQ(beacons->description, "Fires on the cliffs");
    // Relies on beacons being the first package listed in the cache, ahead of bridges and
    // lighthouses.
    EXPECT_EQ(beacons->path, halvkit::core::path_to_utf8(m.viewer->cached_packages[0].folder));
    EXPECT_FALSE(entry_of(model, "bridges", Entry::received)->adoptable) << "a zip of its id";
    EXPECT_FALSE(entry_of(model, "lighthouses", Entry::received)->adoptable) << "a folder of its id";
    EXPECT_EQ(entry_of(model, "lighthouses", Entry::received)->version, "2.0");
}

// A package of a host's game that brings a building of its own: the game
// from the host is read with it, so its rules must be in the tables from the
// moment it is stored until another game starts here.
TEST(ModsOfTheScreen, AReceivedPackagesRulesHoldUntilAnotherGameStarts) {
    Mods m;
    const std::vector<assets::PackageFile> files = {
        {"mod.toml", text_bytes("name = \"Mills\"\nversion = \"1.0\"\n")},
        {"own_buildings.toml", text_bytes("[mill]\nlike = \"halvoria:20503\"\n")}};
    // The hash is computed from the very files handed over with it, so the identity and the
    // content of the package agree.
    const assets::ContentPackage mills{"mills", "1.0", tavro_test::files_hash(files)};
    const auto types = m.viewer->base_buildings.types.size();
    const auto has_mill = [&] {
        const std::vector<assets::OwnBuilding>& own = m.viewer->own_buildings;
        // The full id joins the package's id and the section name of its file: [mill] in the
        // package mills becomes mills:mill.
        return std::any_of(own.begin(), own.end(),
                           [](const assets::OwnBuilding& b) { return b.id == "mills:mill"; });
    };
    ASSERT_TRUE(m.quietly([&] { return m.viewer->install_package(mills, files); })) << m.log;
    EXPECT_TRUE(has_mill()) << m.log;
    // base_buildings takes the new type at once, while the table of the running game stays as it
    // is until replace_world() below. Two counts are therefore checked after each step.
    EXPECT_EQ(m.viewer->base_buildings.types.size(), types + 1);
    // The running game points into its tables: they change only with the
    // next world, the host's.
    EXPECT_EQ(m.viewer->buildings.types.size(), types);
    ASSERT_TRUE(m.quietly([&] { return m.viewer->replace_world(small_world(), {}, nullptr).ok(); })) << m.log;
    EXPECT_EQ(m.viewer->buildings.types.size(), types + 1);
    // The flag marks rules that wait for the next world. It has to be off once that world has
    // them.
    EXPECT_FALSE(m.viewer->package_rules_staged);
    // Received again, it is there once; reading the mods folder keeps it.
    ASSERT_TRUE(m.quietly([&] { return m.viewer->install_package(mills, files); })) << m.log;
    m.quietly([&] {
        m.viewer->reload_mods(false);
        return 0;
    });
    // Installing the same package twice and reading the mods folder in between must not list it
    // twice, or its mill would be counted twice in the table.
    EXPECT_EQ(ids(m.viewer->session_packages), (std::vector<std::string>{"mills"}));
    EXPECT_EQ(m.viewer->base_buildings.types.size(), types + 1);
    // The rules come from the folder's active packages, followed by the received ones whose ids
    // are not among them.
    EXPECT_EQ(ids(m.viewer->rule_packages()),
              (std::vector<std::string>{"bridges", "quays", "roads", "harbours", "mills"}));

    // Another game here plays by the mods folder's packages alone; the
    // received one stays known.
    ASSERT_TRUE(m.quietly([&] { return m.viewer->end_finished_session().ok(); }));
    // The session's end takes the mill out of the base tables immediately, though the package
    // itself stays in the cache and among the known ones.
    EXPECT_FALSE(has_mill());
    EXPECT_EQ(m.viewer->base_buildings.types.size(), types);
    EXPECT_TRUE(m.viewer->session_packages.empty());
    EXPECT_EQ(m.viewer->known_packages().back().id, "mills");
    // The running tables follow with the next world once more, which brings their count back to
    // the one at the start.
    ASSERT_TRUE(m.quietly([&] { return m.viewer->replace_world(small_world(), {}, nullptr).ok(); })) << m.log;
    EXPECT_EQ(m.viewer->buildings.types.size(), types);
}

TEST(ModsOfTheScreen, AReceivedPackageRulesInThePlaceOfAnInstalledOneOfItsId) {
    Mods m;
    // Fills active_packages from the folder, so that the copy taken below is a complete package
    // with its needs.
    m.quietly([&] {
        m.viewer->reload_mods(false);
        return 0;
    });
    ASSERT_EQ(ids(m.viewer->active_packages),
              (std::vector<std::string>{"bridges", "quays", "roads", "harbours"}));
    // Index 1 is quays by the assertion above. The copy gets another folder and version so that
    // the two can be told apart in the result.
    assets::ModPackage quays = m.viewer->active_packages[1];
    quays.folder = m.cache / "quays-elsewhere";
    quays.version = "2.5";
    m.viewer->session_packages = {quays};
    const std::vector<assets::ModPackage> rules = m.viewer->rule_packages();
    // The received quays takes over place 1 and is not added at the end. It has to stay ahead of
    // harbours, which needs it.
    EXPECT_EQ(ids(rules), (std::vector<std::string>{"bridges", "quays", "roads", "harbours"}));
    EXPECT_EQ(rules[1].version, "2.5");
    EXPECT_EQ(rules[1].folder, quays.folder);
}

TEST(ModsOfTheScreen, AdoptingCopiesTurnsOnAndSaves) {
    Mods m;
    const assets::ModPackage beacons = m.receive("beacons", "name = \"Beacons\"\nversion = \"3\"\n");
    m.viewer->settings.disabled_mods = {"beacons", "roads"};
    // A folder that is not among the received packages gives an empty message. The disabled list
    // is still as set above when the real adoption follows.
    EXPECT_EQ(m.quietly([&] { return m.viewer->adopt_mod(m.cache / "nothing"); }), "");

    EXPECT_EQ(m.quietly([&] { return m.viewer->adopt_mod(beacons.folder); }),
              "Beacons is in your mods folder now and turned on.");
    EXPECT_NE(m.log.find("mods: beacons added to the mods folder\n"), std::string::npos) << m.log;
    EXPECT_TRUE(fs::is_regular_file(m.mods / "beacons" / "mod.toml"));
    // Adopting takes just the adopted id off the list: roads was switched off by the player and
    // stays so.
    EXPECT_EQ(m.viewer->settings.disabled_mods, (std::vector<std::string>{"roads"}));
    EXPECT_EQ(m.saved_off(), (std::vector<std::string>{"roads"}));
    const std::vector<std::string> active = ids(m.viewer->active_packages);
    EXPECT_NE(std::find(active.begin(), active.end(), "beacons"), active.end());
    EXPECT_EQ(entry_of(m.viewer->mods_model(), "beacons", Entry::received), nullptr)
        << "now one of the folder's";
}

TEST(ModsOfTheScreen, AFailedAdoptionChangesNoSetting) {
    Mods m;
    // The cached roads has the id of a folder that already stands in mods, so it cannot be copied
    // there. The name is split after \xB6 because a hex escape takes in all hex digits that
    // follow, and the a and d of "ads" would count as such.
    const assets::ModPackage roads = m.receive("roads",
                                               "name = \"R\xC3\xB6"
                                               "ads\"\nversion = \"9\"\n");
    m.viewer->settings.disabled_mods = {"roads"};
    const std::string message = m.quietly([&] { return m.viewer->adopt_mod(roads.folder); });
    EXPECT_TRUE(
        message.starts_with("R\xF6"
                            "ads could not be copied: "))
        << message;
    EXPECT_GT(message.size(), std::string("R\xF6"
                                          "ads could not be copied: ")
                                  .size())
        << "the error is named";
    EXPECT_TRUE(m.log.starts_with("mods: ")) << m.log;
    EXPECT_EQ(m.viewer->settings.disabled_mods, (std::vector<std::string>{"roads"}));
    // Nothing wrote the file before, so its absence proves that the failed adoption did not save.
    // A mere comparison of the list in memory would not show that.
    EXPECT_FALSE(fs::exists(m.data.path / "settings.cfg")) << "nothing saved";
}

// The computer players of a running game keep what they know of the
// building table; a package that adds buildings makes the table larger, and
// they must find the new table's kinds, not the old storage's.
TEST(ModsOfTheScreen, ComputersPlayOnWhenAPackageAddsBuildings) {
    const DataFolder data;
    ASSERT_TRUE(halvwrite::write_sample_packages(data.path / "mods").ok());
    // The game has to begin without harbour, so that its buildings arrive while the computer
    // players are already at work.
    data.write("settings.cfg", "disabled_mod = harbour\ndisabled_mod = banners\n");
    ViewerOptions options = sample_options();
    options.game_file = Sample::get().root / halvwrite::kRivalScenarioPath;
    const auto viewer = sample_viewer(options);
    ASSERT_NE(viewer, nullptr);
    // Makes sure that the setting was read. Had harbour been on from the start, the toggle would
    // remove buildings and the test would check the wrong direction.
    ASSERT_EQ(
        std::count(viewer->settings.disabled_mods.begin(), viewer->settings.disabled_mods.end(), "harbour"),
        1);
    // This reference is used across the toggle and the reload, so both have to keep the viewer's
    // game state in place and may not replace it.
    sim::Simulation& simulation = viewer->state->simulation;
    const auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i) simulation.tick();
    };
    const std::uint64_t start = viewer->state->world.time_ms;
    // Lets the computers play first, so that they have knowledge of the old table which the larger
    // one could leave outdated.
    ticks(1200);
    const std::size_t before = viewer->buildings.types.size();
    testing::internal::CaptureStderr();
    (void)viewer->toggle_mod("harbour");
    (void)testing::internal::GetCapturedStderr();
    // Unlike a package received from a host, one switched on here changes the running game's own
    // table at once.
    EXPECT_EQ(viewer->buildings.types.size(), before + 2) << "the pearl diver and the chapel";
    const auto diver =
        std::find_if(viewer->own_buildings.begin(), viewer->own_buildings.end(),
                     [](const assets::OwnBuilding& b) { return b.id == "harbour:pearl_diver"; });
    ASSERT_NE(diver, viewer->own_buildings.end());
    // Looked up only now, since the toggle may have moved the table's storage and an older pointer
    // would no longer lead to it.
    const assets::BuildingType* pearls = viewer->buildings.by_id(diver->building);
    ASSERT_NE(pearls, nullptr);
    // Compares addresses and not contents. An engine still pointing into the old storage could
    // hold an equal looking type and yet fail here.
    EXPECT_EQ(simulation.computers.engine->producer(pearls->ware, pearls->raw), pearls)
        << "the computers know the new kind where the new table holds it";
    ticks(1200);
    testing::internal::CaptureStderr();
    viewer->reload_packages();
    (void)testing::internal::GetCapturedStderr();
    ticks(1200);
    // Three runs of 1200 ticks make 3600, each worth kTickMs. The sum also shows that neither the
    // toggle nor the reload set the clock back or moved it on.
    EXPECT_EQ(viewer->state->world.time_ms - start, 3600u * sim::Simulation::kTickMs);
}

// The sample's harbour counts the seconds in its saved state: read again,
// its new script goes on counting where the old one was.
TEST(ModsOfTheScreen, AReloadsScriptsGoOnFromTheOldOnesStates) {
    const DataFolder data;
    ASSERT_TRUE(halvwrite::write_sample_packages(data.path / "mods").ok());
    const auto viewer = sample_viewer();
    ASSERT_NE(viewer, nullptr);
    GameState& state = *viewer->state;
    ASSERT_NE(state.scripts, nullptr);
    // The clock is set by hand to 1000, 2000 and 3000 ms with one call of the scripts each, so the
    // harbour script has counted to 3 without 3 seconds of simulation.
    for (const std::uint64_t second : {1, 2, 3}) {
        state.world.time_ms = second * 1000;
        state.scripts->after_tick(state.simulation, {});
    }
    (void)state.scripts->take_notes();
    // The package's script changes on disk; only a new script says so.
    const fs::path script = data.path / "mods" / "harbour" / "script.lua";
    auto text = halvkit::core::read_file(script);
    ASSERT_TRUE(text.ok());
    std::string lua(text.value().begin(), text.value().end());
    const std::string said = "\" seconds\"";
    // The search includes the quotes of the Lua string, so the replacement hits that literal alone
    // and the script stays valid. If the sample's wording changes, the assertion after it stops
    // the test.
    const std::size_t at = lua.find(said);
    ASSERT_NE(at, std::string::npos);
    lua.replace(at, said.size(), "\" seconds again\"");
    ASSERT_TRUE(
        halvkit::core::write_file_atomic(script, std::vector<std::uint8_t>(lua.begin(), lua.end())).ok());

    testing::internal::CaptureStderr();
    viewer->reload_packages();
    (void)testing::internal::GetCapturedStderr();
    ASSERT_NE(state.scripts, nullptr);
    // The fourth second. A script that took over the old state says 4, while one that began afresh
    // would say 1.
    state.world.time_ms = 4000;
    state.scripts->after_tick(state.simulation, {});
    std::vector<std::string> harbour;
    for (const script::ScriptNote& note : state.scripts->take_notes()) {
        // Other packages may have notes of their own, so only harbour's are gathered. The list
        // must then hold exactly one, in the new script's words.
        if (note.package == "harbour") harbour.push_back(note.text);
    }
    EXPECT_EQ(harbour, (std::vector<std::string>{"4 seconds again"})) << "no second opening";
}

}  // namespace
}  // namespace tavro::app
