// Two game screens in one process on loopback, where only the host has a
// content package that its game needs: the other screen is offered the
// package when it joins, and either fetches it into its "mods-cache" and
// plays, or declines and stays out. Each screen has its own user data folder.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "app/menus/multiplayer_texts.h"
#include "app/screen/map_viewer.h"
#include "assets/received_packages.h"
#include "halvkit/platform/clock.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "net/lan.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/screen/loopback_screens.h"
#include "tests/app/viewer_fixture.h"
#include "tests/net/free_port.h"
#include "tests/support/package_builder.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_packages.h"

namespace package_join_cases {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ta = tavro::assets;
namespace tn = tavro::net;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro::app::MultiplayerEvent;
using tavro::app::MultiplayerMenu;
using tavro_test::viewer::DataFolder;
using PkgjoinKind = MultiplayerEvent::Kind;

constexpr unsigned kPkgjoinFrameMs = 16;

// A package of quays: a manifest and a data file, written into a mods folder.
void pkgjoin_write_quays(const fs::path& mods) {
    const tavro_test::PackageBuilder quays("quays", mods / "quays");
    quays.text("mod.toml", "name = \"Quays\"\nversion = \"1.2\"\ndescription = \"Stone quays\"\n");
    quays.text("notes/readme.txt", "Quays along every coast.\n");
}

// The sample's harbour package, whose buildings, figures and script change
// the game's rules.
void pkgjoin_write_harbour(const fs::path& mods) {
    const tavro_test::PackageBuilder harbour("harbour", mods / "harbour");
    for (const halvwrite::PackageFileBytes& file : halvwrite::sample_harbour_files())
        harbour.bytes(file.path,
                      std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
}

// One game screen over the sample installation with the menus, its own user
// data folder filled by `prepare` before the screen reads it, and its log.
struct PkgjoinSide {
    tavro_test::TempFolder temp;
    fs::path data = temp.path / "Tavrolan";
    std::unique_ptr<MapViewer> viewer;
    std::string log;
    std::map<std::uint64_t, std::uint64_t> hashes;

    PkgjoinSide(const std::string& name, const std::function<void(const fs::path&)>& prepare)
        : temp("pkgjoin_" + name) {
        fs::create_directories(data);
        if (prepare) prepare(data);
        enter();
        viewer = tavro_test::viewer::sample_viewer();
        if (!viewer) return;
        viewer->hud = std::make_unique<Hud>();
        Hud& hud = *viewer->hud;
        tavro_test::main_menu::give_main_menu(hud);
        hud.multiplayer_menu = std::make_unique<MultiplayerMenu>();
        viewer->lan_browser_opener = tavro_test::loopback::open_no_games;
        viewer->lan_beacon_opener = []() -> hc::Result<std::unique_ptr<tn::LanBeacon>> {
            return hc::Error{hc::ErrorKind::io, "no local network in this test"};
        };
        viewer->open_multiplayer_menu();
        hud.open_multiplayer({});
        hud.multiplayer_menu->name = name;
    }
    // The user data folder is read from the environment where it is used.
    void enter() const { SDL_setenv_unsafe("XDG_DATA_HOME", temp.path.c_str(), 1); }
    Hud& hud() const { return *viewer->hud; }
    void push(MultiplayerEvent event) const { viewer->hud->multiplayer_events.push_back(std::move(event)); }
    void frame() {
        enter();
        testing::internal::CaptureStderr();
        if (hud().multiplayer_shown()) viewer->apply_multiplayer_menu();
        viewer->update(kPkgjoinFrameMs);
        log += testing::internal::GetCapturedStderr();
        if (viewer->state && viewer->net_session && viewer->net_session->lobby.running)
            hashes[viewer->state->simulation.clock_ms] = viewer->state->simulation.state_hash();
    }
    fs::path cache() const { return data / "mods-cache"; }
};

MultiplayerEvent pkgjoin_event(PkgjoinKind kind) {
    MultiplayerEvent event;
    event.kind = kind;
    return event;
}

bool pkgjoin_has(const std::string& log, const std::string& text) {
    return log.find(text) != std::string::npos;
}

// The received packages below a "mods-cache" folder: the folders holding a
// manifest.
std::vector<fs::path> pkgjoin_cached(const fs::path& cache) {
    std::vector<fs::path> found;
    if (!fs::is_directory(cache)) return found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(cache))
        if (entry.path().filename() == "mod.toml") found.push_back(entry.path().parent_path());
    std::sort(found.begin(), found.end());
    return found;
}

// The host with the quays package, the guest without, on one clock.
struct PkgjoinGame {
    // The program's data folder, given back at the end.
    DataFolder before;
    tavro_test::loopback::FixedClock clock{kPkgjoinFrameMs};
    PkgjoinSide host;
    PkgjoinSide guest;
    std::uint16_t port = 0;

    explicit PkgjoinGame(void (*write_package)(const fs::path&) = pkgjoin_write_quays,
                         const std::function<void(const fs::path&)>& prepare_guest = {})
        : host("Hostess", [write_package](const fs::path& data) { write_package(data / "mods"); }),
          guest("Guest", prepare_guest) {}

    bool run(int frames, const std::function<bool()>& done) {
        return tavro_test::loopback::run_both(host, guest, frames, done);
    }
    std::string logs() const { return "host:\n" + host.log + "guest:\n" + guest.log; }

    bool open_lobby() { return tavro_test::loopback::open_lobby(host, port, "Quayside"); }

    // The host's running game, hosted from the command line on a free port.
    bool host_running_game() {
        for (int attempt = 0; attempt < 3 && !host.viewer->host_session(); ++attempt) {
            port = tn::fixture::free_udp_port();
            host.viewer->options.multiplayer =
                tavro::app::ViewerOptions::Multiplayer{false, "", port, "Hilde", ""};
            host.enter();
            testing::internal::CaptureStderr();
            const auto hosted = host.viewer->start_multiplayer();
            host.log += testing::internal::GetCapturedStderr();
            if (!hosted.ok()) host.viewer->end_session();
        }
        host.hud().menu_open = false;
        host.hud().multiplayer_open = false;
        return host.viewer->host_session() != nullptr;
    }

    // The guest joins by address and is asked whether to fetch the package.
    bool join_until_offer() {
        guest.hud().multiplayer_menu->page = MultiplayerMenu::Page::browse;
        MultiplayerEvent join = pkgjoin_event(PkgjoinKind::join);
        join.host = "127.0.0.1";
        join.port = port;
        guest.push(join);
        return run(600, [&] { return guest.viewer->pending_package_join.has_value(); });
    }

    // The answer through the question box's button.
    void answer(bool yes) {
        guest.enter();
        testing::internal::CaptureStderr();
        guest.viewer->apply_hud(Hud::Action{.kind = Hud::Action::Kind::answer, .value = yes ? 1 : 0});
        guest.log += testing::internal::GetCapturedStderr();
    }

    bool sit_and_ready() { return tavro_test::loopback::sit_and_ready(host, guest, 600); }

    bool start() {
        host.push(pkgjoin_event(PkgjoinKind::start));
        return run(3000, [&] {
            return !host.hud().menu_open && !guest.hud().menu_open && guest.viewer->loaded_from_host &&
                   pkgjoin_has(host.log, "it begins") && pkgjoin_has(guest.log, "it begins");
        });
    }
};

// A package that is only files, and the sample's harbour, whose buildings,
// figures and script the host's game is read and played with.
struct PkgjoinPackage {
    const char* id;
    void (*write)(const fs::path& mods);
};
const PkgjoinPackage kPkgjoinPackages[] = {{"quays", pkgjoin_write_quays},
                                           {"harbour", pkgjoin_write_harbour}};

std::string pkgjoin_case_name(const testing::TestParamInfo<PkgjoinPackage>& info) {
    return info.param.id;
}

// The guest plays the host's game with the package received now (or in an
// earlier game): the package is once in its cache and known once, in use,
// with the host's tables, and 300 frames later both worlds hash alike at
// every tick both reached.
void pkgjoin_expect_playing_alike(PkgjoinGame& game, const std::string& id, bool received_now = true) {
    MapViewer& guest = *game.guest.viewer;
    EXPECT_EQ(pkgjoin_has(game.guest.log, "mods: received " + id), received_now) << game.guest.log;
    EXPECT_EQ(guest.local_player, guest.client_session()->seat);
    const std::vector<fs::path> cached = pkgjoin_cached(game.guest.cache());
    ASSERT_EQ(cached.size(), 1u) << game.guest.log;
    const std::vector<ta::ModPackage> known = guest.known_packages();
    EXPECT_EQ(std::count_if(known.begin(), known.end(), [&](const ta::ModPackage& p) { return p.id == id; }),
              1);
    ASSERT_TRUE(guest.state->world.packages);
    EXPECT_TRUE(ta::missing_packages(*guest.state->world.packages, ta::content_of(known)).empty());
    EXPECT_NE(std::find(guest.package_folders.begin(), guest.package_folders.end(), cached.front()),
              guest.package_folders.end());
    EXPECT_EQ(guest.buildings.types.size(), game.host.viewer->buildings.types.size());
    EXPECT_EQ(guest.own_buildings, game.host.viewer->own_buildings);
    EXPECT_EQ(guest.own_figures, game.host.viewer->own_figures);

    game.host.hashes.clear();
    game.guest.hashes.clear();
    game.run(300, [] { return false; });
    std::size_t common = 0;
    for (const auto& [clock_ms, hash] : game.host.hashes) {
        const auto there = game.guest.hashes.find(clock_ms);
        if (there == game.guest.hashes.end()) continue;
        ++common;
        EXPECT_EQ(hash, there->second) << "at " << clock_ms << " ms";
    }
    EXPECT_GT(common, 50u) << game.logs();
    EXPECT_FALSE(pkgjoin_has(game.guest.log, "diverged")) << game.guest.log;
    EXPECT_FALSE(pkgjoin_has(game.host.log, "diverged")) << game.host.log;
}

class PkgjoinLobby : public testing::TestWithParam<PkgjoinPackage> {};

TEST_P(PkgjoinLobby, AGuestFetchesTheHostsPackageIntoItsCacheSitsAndPlays) {
    const PkgjoinPackage& package = GetParam();
    PkgjoinGame game(package.write);
    ASSERT_TRUE(game.host.viewer && game.guest.viewer);
    const std::vector<ta::ModPackage> hosts = game.host.viewer->known_packages();
    ASSERT_TRUE(
        std::any_of(hosts.begin(), hosts.end(), [&](const ta::ModPackage& p) { return p.id == package.id; }));
    ASSERT_TRUE(game.open_lobby()) << game.logs();
    ASSERT_TRUE(game.join_until_offer()) << game.logs();
    ASSERT_TRUE(game.guest.hud().question);
    EXPECT_NE(game.guest.hud().question->find(package.id), std::string::npos) << *game.guest.hud().question;
    EXPECT_TRUE(pkgjoin_cached(game.guest.cache()).empty());

    game.answer(true);
    ASSERT_TRUE(game.sit_and_ready()) << game.logs();
    ASSERT_TRUE(game.start()) << game.logs();
    pkgjoin_expect_playing_alike(game, package.id);
    game.host.viewer->end_session();
    game.guest.viewer->end_session();
}

INSTANTIATE_TEST_SUITE_P(PackageJoin, PkgjoinLobby, testing::ValuesIn(kPkgjoinPackages), pkgjoin_case_name);

class PkgjoinRunning : public testing::TestWithParam<PkgjoinPackage> {};

TEST_P(PkgjoinRunning, AGuestFetchesThePackageOfARunningGameAndPlaysASeat) {
    const PkgjoinPackage& package = GetParam();
    PkgjoinGame game(package.write);
    ASSERT_TRUE(game.host.viewer && game.guest.viewer);
    ASSERT_TRUE(game.host_running_game()) << game.logs();
    ASSERT_TRUE(game.join_until_offer()) << game.logs();
    game.answer(true);
    const auto playing = [&] {
        const tn::ClientSession* client = game.guest.viewer->client_session();
        return client && game.guest.viewer->loaded_from_host && client->simulation && !client->ended &&
               client->seat != tn::kNoSeat && !game.guest.hud().menu_open;
    };
    ASSERT_TRUE(game.run(3000, playing)) << game.logs();
    pkgjoin_expect_playing_alike(game, package.id);
    game.host.viewer->end_session();
    game.guest.viewer->end_session();
}

INSTANTIATE_TEST_SUITE_P(PackageJoin, PkgjoinRunning, testing::ValuesIn(kPkgjoinPackages), pkgjoin_case_name);

// A guest that fetched the harbour for an earlier game names it in its Hello
// from its cache, so the host sends nothing; the host's game, which only the
// harbour's tables read, is read and played with the cached package's rules.
TEST(PackageJoin, AGuestWithThePackageCachedByAnEarlierGameIsSentNothingAndPlays) {
    tavro_test::TempFolder kept("pkgjoin_kept");
    {
        PkgjoinGame earlier(pkgjoin_write_harbour);
        ASSERT_TRUE(earlier.host.viewer && earlier.guest.viewer);
        ASSERT_TRUE(earlier.open_lobby()) << earlier.logs();
        ASSERT_TRUE(earlier.join_until_offer()) << earlier.logs();
        earlier.answer(true);
        ASSERT_TRUE(earlier.run(600, [&] {
            const tn::ClientSession* client = earlier.guest.viewer->client_session();
            return client && client->welcomed;
        })) << earlier.logs();
        ASSERT_EQ(pkgjoin_cached(earlier.guest.cache()).size(), 1u) << earlier.guest.log;
        fs::copy(earlier.guest.cache(), kept.path / "mods-cache", fs::copy_options::recursive);
        earlier.host.viewer->end_session();
        earlier.guest.viewer->end_session();
    }
    PkgjoinGame game(pkgjoin_write_harbour, [&](const fs::path& data) {
        fs::copy(kept.path / "mods-cache", data / "mods-cache", fs::copy_options::recursive);
    });
    ASSERT_TRUE(game.host.viewer && game.guest.viewer);
    const std::vector<ta::ModPackage> known = game.guest.viewer->known_packages();
    ASSERT_TRUE(
        std::any_of(known.begin(), known.end(), [](const ta::ModPackage& p) { return p.id == "harbour"; }));
    ASSERT_TRUE(game.open_lobby()) << game.logs();
    game.guest.hud().multiplayer_menu->page = MultiplayerMenu::Page::browse;
    MultiplayerEvent join = pkgjoin_event(PkgjoinKind::join);
    join.host = "127.0.0.1";
    join.port = game.port;
    game.guest.push(join);
    ASSERT_TRUE(game.sit_and_ready()) << game.logs();
    EXPECT_FALSE(game.guest.viewer->pending_package_join);
    ASSERT_TRUE(game.start()) << game.logs();
    EXPECT_TRUE(pkgjoin_has(game.guest.log, "from the cache for the host's game")) << game.guest.log;
    pkgjoin_expect_playing_alike(game, "harbour", false);
    game.host.viewer->end_session();
    game.guest.viewer->end_session();
}

// The received package's rules wait for the host's game: a guest that
// leaves the lobby before the start plays on its own game with the tables
// that game was made with.
TEST(PackageJoin, AGuestLeavingBeforeTheHostsGameKeepsPlayingItsOwn) {
    PkgjoinGame game(pkgjoin_write_harbour);
    ASSERT_TRUE(game.host.viewer && game.guest.viewer);
    MapViewer& guest = *game.guest.viewer;
    const std::size_t types = guest.buildings.types.size();
    ASSERT_TRUE(game.open_lobby()) << game.logs();
    ASSERT_TRUE(game.join_until_offer()) << game.logs();
    game.answer(true);
    ASSERT_TRUE(game.run(600, [&] {
        const tn::ClientSession* client = guest.client_session();
        return client && client->welcomed;
    })) << game.logs();
    EXPECT_GT(guest.base_buildings.types.size(), types) << "the host's game would be read with the package";

    game.guest.push(pkgjoin_event(PkgjoinKind::leave));
    ASSERT_TRUE(game.run(60, [&] { return !guest.net_session; })) << game.logs();
    const std::uint64_t clock_ms = guest.state->simulation.clock_ms;
    game.run(600, [] { return false; });
    EXPECT_GT(guest.state->simulation.clock_ms, clock_ms + 5000) << game.guest.log;
    EXPECT_EQ(guest.buildings.types.size(), types);
    game.host.viewer->end_session();
}

TEST(PackageJoin, AGuestThatDeclinesStaysOutWithTheRefusalAndFetchesNothing) {
    PkgjoinGame game;
    ASSERT_TRUE(game.host.viewer && game.guest.viewer);
    ASSERT_TRUE(game.open_lobby()) << game.logs();
    ASSERT_TRUE(game.join_until_offer()) << game.logs();
    const std::vector<ta::ModPackage> before = game.guest.viewer->known_packages();

    game.answer(false);
    game.run(60, [] { return false; });
    EXPECT_FALSE(game.guest.viewer->net_session);
    EXPECT_FALSE(game.guest.viewer->pending_package_join);
    EXPECT_FALSE(game.guest.hud().question);
    MultiplayerMenu& menu = *game.guest.hud().multiplayer_menu;
    EXPECT_EQ(menu.page, MultiplayerMenu::Page::browse);
    EXPECT_NE(menu.status.find("quays"), std::string::npos) << menu.status;
    EXPECT_EQ(game.guest.viewer->known_packages().size(), before.size());
    EXPECT_TRUE(pkgjoin_cached(game.guest.cache()).empty());
    EXPECT_FALSE(pkgjoin_has(game.guest.log, "mods: received")) << game.guest.log;
    // The host has nobody in its lobby but itself.
    const tn::HostSession* hosting = game.host.viewer->host_session();
    ASSERT_NE(hosting, nullptr);
    EXPECT_EQ(std::count_if(hosting->members.begin(), hosting->members.end(),
                            [](const tn::Member& member) { return member.seat != tn::kNoSeat; }),
              1);
    game.host.viewer->end_session();
}

}  // namespace package_join_cases
