// The updater's road. The program trusts only its build's release keys,
// release host and the system's certificates, and scripted runs make no
// updater; so the program itself shows only that a copy unpacked beside its
// release marker updates itself. The rest runs the game screen in this test
// program, its updater pointed at a release host of the test's own on
// 127.0.0.1: the update page refuses a release of a foreign key, an older
// release and a package changed after signing, each leaving the copy as it
// was, then installs a signed newer release into the copy, and the restart
// starts the installed program, which tells its version.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "app/screen/map_viewer.h"
#include "app/startup/restart_after_update.h"
#include "app/update/update_menu.h"
#include "app/update/update_target.h"
#include "app/update/updater.h"
#include "halvkit/update/version.h"
#include "tests/app/update/release_fixture.h"
#include "tests/app/viewer_fixture.h"
#include "tests/halvkit/update/test_keys.h"
#include "tests/roads/road.h"
#include "tests/support/gzip_builder.h"
#include "tests/support/https_server.h"
#include "tests/support/own_network.h"
#include "tests/support/tar_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_snapshot.h"
#include "ui/catalogue.h"
#include "ui/form.h"

namespace {

namespace fs = std::filesystem;
namespace hu = halvkit::update;
namespace road = tavro_test::road;
using tavro::app::Hud;
using tavro::app::MainMenu;
using tavro::app::MapViewer;
using tavro::app::UpdateMenu;
using tavro::app::Updater;

using namespace std::chrono_literals;

constexpr char road8_copy_word[] = "road8/tavrolan";
constexpr char road8_start_line[] = "road8/tavrolan --game-dir build/play/sample-installation --menu";
constexpr char road8_copy_line[] =
    "mkdir -p road8 && cp build/play/app/tavrolan road8/ && echo 'platform = \"linux-x86_64\"' > "
    "road8/release.toml";
constexpr char road8_manifest_path[] = "/releases/latest/download/update.toml";

// The copy as the README's line makes it (a hard link where the volume
// allows: the updater renames over the file, never writes into it).
void road8_make_copy(const fs::path& folder) {
    fs::create_directories(folder);
    std::error_code linked;
    fs::create_hard_link(TAVRO_PROGRAM, folder / "tavrolan", linked);
    if (linked) fs::copy_file(TAVRO_PROGRAM, folder / "tavrolan");
    tavro_test::put_file(folder / "release.toml", "platform = \"linux-x86_64\"\n");
}

// The copy started as the README says, ended by SIGTERM once it has told what
// it is; the version it says it is, empty unless it updates itself.
std::string road8_copy_says(const road::User& user, const fs::path& program) {
    road::readme_holds(road8_copy_line);
    const road::Command command = road::documented_copy(road8_start_line, road8_copy_word, program);
    road::Running running = road::start(user, command, user.home() / "copy.log");
    const bool told = road::wait_for_line(running, "update: Tavrolan ", 180s);
    const bool shown = told && road::wait_for_line(running, "renderer: ", 120s);
    running.signal(SIGTERM);
    const int code = running.wait();
    const std::string log = running.text();
    EXPECT_TRUE(told && shown) << log;
    EXPECT_EQ(code, 0) << log;
    EXPECT_FALSE(road::has_line_with(log, "update: cannot")) << log;
    const std::string start = "update: Tavrolan ";
    const std::string end = " (linux-x86_64), updates itself";
    for (const std::string& line : road::lines(log)) {
        if (line.rfind(start, 0) == 0 && line.size() > start.size() + end.size() &&
            line.compare(line.size() - end.size(), end.size(), end) == 0) {
            return line.substr(start.size(), line.size() - start.size() - end.size());
        }
    }
    ADD_FAILURE() << "the copy did not say that it updates itself:\n" << log;
    return {};
}

// A version below the running one, empty when there is none.
std::string road8_older(const hu::Version& running) {
    if (running.patch > 0) return hu::to_string({running.major, running.minor, running.patch - 1});
    if (running.minor > 0) return hu::to_string({running.major, running.minor - 1, 0});
    if (running.major > 0) return hu::to_string({running.major - 1, 0, 0});
    return {};
}

// The newer release's program: it writes its version and the path it was
// started as into `report` (whole or not at all).
std::string road8_program(const std::string& version, const fs::path& report) {
    return "#!/bin/sh\nprintf 'Tavrolan %s, started as %s\\n' '" + version + "' \"$0\" > '" +
           report.string() + ".part'\nmv '" + report.string() + ".part' '" + report.string() + "'\n";
}

std::string road8_news(const std::string& version) {
    return "what is new in " + version + "\n";
}

// The newer release's package: its program and its news below one top folder.
std::vector<std::uint8_t> road8_package(const std::string& version, const fs::path& report) {
    const std::string top = "tavrolan-" + version;
    return tavro_test::make_gzip(tavro_test::make_tar({
        tavro_test::tar_file_entry(top + "/", "", 0755, '5'),
        tavro_test::tar_file_entry(top + "/tavrolan", road8_program(version, report), 0755),
        tavro_test::tar_file_entry(top + "/NEWS", road8_news(version), 0644),
    }));
}

// The release host's files: the manifest of `version` for `package`, its
// signature by `signer`, and `served` as the package's file.
void road8_publish(const fs::path& root, const tavro_test::HttpsServer& server, const hu::KeyPair& signer,
                   const std::string& version, std::span<const std::uint8_t> package,
                   std::span<const std::uint8_t> served) {
    tavro_test::ReleaseManifest manifest;
    manifest.version = version;
    manifest.url = server.url("/download/tavrolan-" + version + ".tar.gz");
    manifest.package = package;
    manifest.notes = server.url("/notes/" + version);
    const std::string text = tavro_test::manifest_text(manifest);
    tavro_test::put_file(root / fs::path(road8_manifest_path).relative_path(), text);
    tavro_test::put_file(root / fs::path(std::string(road8_manifest_path) + ".sig").relative_path(),
                         tavro_test::signature_text(signer, text));
    tavro_test::put_file(root / "download" / ("tavrolan-" + version + ".tar.gz"),
                         tavro_test::text_of(served));
}

// One frame of the game screen under its main menu, as its frame loop runs it.
void road8_frame(MapViewer& viewer) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) viewer.dispatch_event(event);
    viewer.apply_menu();
    viewer.render();
}

const tavro::ui::Form::Widget* road8_button(const tavro::ui::Form& form, const std::string& text) {
    for (const tavro::ui::Form::Widget& w : form.widgets) {
        if (w.kind == tavro::ui::Form::Widget::Kind::button && w.enabled && w.text == text) return &w;
    }
    return nullptr;
}

// Whether a widget of the form shows the text (an entry's value too).
bool road8_shows(const tavro::ui::Form& form, const std::string& text) {
    for (const tavro::ui::Form::Widget& w : form.widgets) {
        if (w.text == text || w.detail == text) return true;
    }
    return false;
}

// A click on the enabled button showing `text` of a form drawn with its
// corner at (x, y), through the screen's scripted input, then a frame.
bool road8_click(MapViewer& viewer, const tavro::ui::Form& form, std::int32_t x, std::int32_t y,
                 const std::string& text) {
    const tavro::ui::Form::Widget* w = road8_button(form, text);
    if (w == nullptr) return false;
    const auto px = static_cast<float>(x + (w->rect.x + w->rect.w / 2.0) * form.scale);
    const auto py = static_cast<float>(y + (w->rect.y + w->rect.h / 2.0) * form.scale);
    viewer.options.input.clear();
    for (const std::uint8_t kind : {0, 1, 2}) {
        tavro::app::ViewerOptions::ScriptedInput step;
        step.kind = kind;  // a move, the left button down, up
        step.x = px;
        step.y = py;
        viewer.options.input.push_back(step);
    }
    viewer.push_scripted_input(0);
    viewer.options.input.clear();
    road8_frame(viewer);
    return true;
}

// A click on a button of the page the main menu shows.
bool road8_click_page(MapViewer& viewer, const std::string& text) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    viewer.hud->menu_origin(x, y);
    MainMenu& menu = *viewer.hud->main_menu;
    return road8_click(viewer, menu.page == MainMenu::Page::updates ? menu.update_menu.form : menu.buttons, x,
                       y, text);
}

// Frames until the page shows the updater at rest (at most two minutes).
void road8_settle(MapViewer& viewer) {
    const MainMenu& menu = *viewer.hud->main_menu;
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    road8_frame(viewer);
    while (Updater::is_busy(menu.update.status.phase) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
        road8_frame(viewer);
    }
    road8_frame(viewer);
    ASSERT_FALSE(Updater::is_busy(menu.update.status.phase));
}

// What the user data, the copy and the release host of the journey are.
struct Road8World {
    const road::User& user;
    fs::path copy;
    fs::path certificates;
    fs::path report;
};

// The game screen of the user, over the sample and into the main menu, its
// updater acting for the copy against the test's release host.
std::unique_ptr<MapViewer> road8_screen(const Road8World& world, const tavro_test::HttpsServer& server,
                                        const hu::KeyPair& key) {
    ::setenv("HOME", world.user.home().c_str(), 1);
    ::setenv("XDG_DATA_HOME", world.user.home().c_str(), 1);
    tavro::app::ViewerOptions options = tavro_test::viewer::sample_options();
    options.menu = true;
    options.window_width = 1024;
    options.window_height = 768;
    MapViewer::Seams seams;
    seams.updater_config = [&world, &server, &key](Updater::Config& config) {
        // Found as the program finds its own file's release marker.
        config.target = tavro::app::locate_update_target(world.copy / "tavrolan");
        config.manifest_url = server.url(road8_manifest_path);
        config.signature_url = config.manifest_url + ".sig";
        config.keys = {key.public_key};
        config.http = tavro_test::trusting_http_maker(server.ca_file());
    };
    auto made = MapViewer::create(tavro_test::viewer::Sample::get().directory, options, std::move(seams));
    EXPECT_TRUE(made.ok()) << made.error().message;
    if (!made.ok()) return nullptr;
    return std::move(made).value();
}

// Each release the page must refuse, with what the page then says.
struct Road8Refusal {
    const char* name;
    bool foreign_key;
    bool older;
    bool changed_package;
    std::string says;
};

void road8_journey(const Road8World& world, std::string& checked) {
    road8_make_copy(world.copy);
    const std::string version = road8_copy_says(world.user, world.copy / "tavrolan");
    const std::optional<hu::Version> running = hu::parse_version(version);
    ASSERT_TRUE(running) << version;
    const std::string newer = hu::to_string({running->major, running->minor, running->patch + 1});
    const std::string older = road8_older(*running);
    ASSERT_FALSE(older.empty()) << "no version below " << version;
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(world.copy);

    const fs::path root = world.certificates / "served";
    fs::create_directories(root);
    std::string error;
    const std::unique_ptr<tavro_test::HttpsServer> server = tavro_test::HttpsServer::start(
        world.certificates, root, tavro_test::ServerCertificate::address, error);
    ASSERT_NE(server, nullptr) << error;
    const hu::KeyPair key = tavro_test::random_key_pair();
    const hu::KeyPair foreign = tavro_test::random_key_pair();
    const std::vector<std::uint8_t> package = road8_package(newer, world.report);
    std::vector<std::uint8_t> changed = package;
    changed[changed.size() / 2] ^= 0x20;

    std::unique_ptr<MapViewer> viewer = road8_screen(world, *server, key);
    ASSERT_TRUE(viewer && viewer->hud && viewer->hud->main_menu && viewer->updater);
    Hud& hud = *viewer->hud;
    MainMenu& menu = *hud.main_menu;
    road8_frame(*viewer);

    // The first start on the main menu asks whether to look at every start.
    ASSERT_TRUE(hud.question);
    EXPECT_EQ(*hud.question, tavro::ui::tr("update.ask_check_at_start"));
    const tavro::ui::Rect box = hud.layout_question();
    ASSERT_TRUE(road8_click(*viewer, hud.question_form, box.x, box.y, tavro::ui::tr("dialog.no")));
    EXPECT_FALSE(hud.question);
    ASSERT_TRUE(road8_click_page(*viewer, tavro::ui::tr("menu.updates")));
    ASSERT_EQ(menu.page, MainMenu::Page::updates);
    EXPECT_TRUE(road8_shows(menu.update_menu.form, version)) << "the installed version";
    const tavro_test::TreeSnapshot data = tavro_test::snapshot_tree(world.user.data());
    ASSERT_TRUE(data.count("settings.cfg")) << "the answer is kept";

    const Road8Refusal refusals[] = {
        {"a release signed with a foreign key", true, false, false,
         UpdateMenu::problem_text(Updater::Problem::not_genuine)},
        {"an older release", false, true, false, tavro::ui::tr("update.state_up_to_date")},
        {"a package changed after signing", false, false, true,
         UpdateMenu::problem_text(Updater::Problem::damaged)},
    };
    for (const Road8Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        road8_publish(root, *server, refusal.foreign_key ? foreign : key, refusal.older ? older : newer,
                      package, refusal.changed_package ? changed : package);
        ASSERT_TRUE(road8_click_page(*viewer, tavro::ui::tr("update.check")));
        road8_settle(*viewer);
        if (refusal.changed_package) {
            EXPECT_TRUE(road8_shows(menu.update_menu.form, tavro::ui::tr("update.state_available", {newer})));
            ASSERT_TRUE(road8_click_page(*viewer, tavro::ui::tr("update.install")));
            road8_settle(*viewer);
        }
        EXPECT_TRUE(road8_shows(menu.update_menu.form, refusal.says)) << UpdateMenu::state_text(menu.update);
        EXPECT_EQ(road8_button(menu.update_menu.form, tavro::ui::tr("update.install")), nullptr);
        EXPECT_EQ(tavro_test::snapshot_tree(world.copy), before) << "the copy is as it was";
    }

    road8_publish(root, *server, key, newer, package, package);
    ASSERT_TRUE(road8_click_page(*viewer, tavro::ui::tr("update.check")));
    road8_settle(*viewer);
    ASSERT_TRUE(road8_click_page(*viewer, tavro::ui::tr("update.install")));
    road8_settle(*viewer);
    EXPECT_TRUE(road8_shows(menu.update_menu.form, tavro::ui::tr("update.state_installed", {newer})))
        << UpdateMenu::state_text(menu.update);
    EXPECT_NE(road8_button(menu.update_menu.form, tavro::ui::tr("update.restore", {version})), nullptr)
        << "the replaced version is kept";
    tavro_test::TreeSnapshot updated = tavro_test::without_staging(before);
    updated["tavrolan"] = {fs::file_type::regular, road8_program(newer, world.report), 0755};
    updated["NEWS"] = {fs::file_type::regular, road8_news(newer), 0644};
    EXPECT_EQ(tavro_test::without_staging(tavro_test::snapshot_tree(world.copy)), updated);
    EXPECT_EQ(tavro_test::snapshot_tree(world.user.data()), data) << "settings, saves and mods untouched";

    ASSERT_TRUE(road8_click_page(*viewer, tavro::ui::tr("update.restart")));
    EXPECT_FALSE(viewer->running) << "the frame loop ends";
    // As the program's start-up does: the new version starts once this one
    // has let go of its window, its sound and its files.
    const std::optional<tavro::app::UpdateRestart> restart = std::move(viewer->restart);
    viewer.reset();
    ASSERT_TRUE(restart);
    ASSERT_TRUE(tavro::app::restart_after_update(*restart));
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(world.report) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(20ms);
    std::ifstream in(world.report);
    std::string said;
    std::getline(in, said);
    EXPECT_EQ(said, "Tavrolan " + newer + ", started as " + (world.copy / "tavrolan").string());
    checked = "road 8: the copy beside release.toml says Tavrolan " + version +
              " updates itself; over local HTTPS the update page refused a foreign key's signature, " +
              older + " and a changed package with the copy unchanged, installed the signed " + newer + " (" +
              version + " kept) and its restart started it";
}

TEST(Road8, AReleaseCopyRefusesWhatIsNotGenuineOrNewerAndUpdatesItself) {
    road::sample();
    const road::User user("road8");
    const tavro_test::TempFolder certificates("road8_host");
    const Road8World world{user, user.work() / "road8", certificates.path, user.home() / "restarted.txt"};
    std::string why_not;
    const std::optional<int> ran = tavro_test::in_own_network(
        [&world] {
            std::string checked;
            road8_journey(world, checked);
            if (testing::Test::HasFailure()) return 1;
            road::report(checked);
            return 0;
        },
        why_not);
    if (!ran) GTEST_SKIP() << why_not;
    EXPECT_EQ(*ran, 0) << "the journey failed; its failures are printed above";
}

}  // namespace
