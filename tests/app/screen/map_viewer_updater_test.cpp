// The game screen's side of updating, through a fake release host: the
// questions at start, the offer, the page's model and its actions, and the
// runs that make no updater.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/menus/main_menu.h"
#include "app/screen/map_viewer.h"
#include "app/update/update_menu.h"
#include "app/update/updater.h"
#include "app/video/video_controller.h"
#include "app/video/video_player.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "halvkit/update/installation.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/viewer_fixture.h"
#include "tests/halvkit/update/test_keys.h"
#include "tests/support/fake_http.h"
#include "tests/support/temp_folder.h"
#include "ui/catalogue.h"

namespace map_viewer_updater_cases {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hu = halvkit::update;
namespace mm = tavro_test::main_menu;
using tavro::app::Hud;
using tavro::app::MainMenu;
using tavro::app::MapViewer;
using tavro::app::MenuEvent;
using tavro::app::UpdateMenu;
using tavro::app::UpdateModel;
using tavro::app::Updater;
using tavro::app::UpdateTarget;
using tavro_test::FakeHttp;
using tavro_test::viewer::DataFolder;
using PageKind = UpdateMenu::Event::Kind;
using Phase = Updater::Phase;
using Question = MapViewer::UpdateQuestion;

const std::string kBase = "https://releases.invalid/tavrolan";
// The address of the release page is expected to follow from this one: it is what stands before
// "/download/update.toml", so kBase + "/releases/latest".
const std::string kManifest = kBase + "/releases/latest/download/update.toml";
const std::string kPackage = "https://releases.invalid/tavrolan/package.tar.gz";
constexpr char kRunning[] = "1.2.0";

// Builds the manifest for one platform. The notes must be written before the [linux-x86_64]
// header, because in TOML a key after a table header belongs to that table. Empty notes leave the
// key out altogether.
std::string manifest_text(const std::string& version, const std::string& notes = {}) {
    std::string text = "format = 1\nversion = \"" + version + "\"\n";
    if (!notes.empty()) text += "notes = \"" + notes + "\"\n";
    text += "\n[linux-x86_64]\nurl = \"" + kPackage + "\"\nsize = 64\nsha256 = \"" + std::string(64, '0') +
            "\"\n";
    return text;
}

// A target of the given kind over a folder of the test; only a copy that
// updates itself may install or bring a version back.
UpdateTarget target_of(UpdateTarget::Kind kind, const fs::path& folder) {
    UpdateTarget target;
    target.kind = kind;
    target.platform = "linux-x86_64";
    // Filled in for each kind, so targets of two kinds over the same folder differ in the kind
    // alone, not in what they know of the folder.
    target.installation = hu::Installation{folder, folder / ".update", false};
    target.restart_program = folder / "tavrolan";
    target.restart_arguments = {"--menu"};
    return target;
}

// A game screen started into the main menu with the updater's configuration
// pointed at the fake host, and a bare interface showing the main menu.
struct UpdateScreen {
    // A reference, so the folder must outlive the screen. Several screens can follow one another
    // over the same folder, and settings.cfg then carries what one run saved into the next.
    const DataFolder& data;
    // Must stay declared before target, whose initialiser reads install.path; members are
    // initialised in the order of their declaration.
    tavro_test::TempFolder install{"update_screen_install"};
    std::shared_ptr<FakeHttp> http;
    hu::KeyPair pair;
    UpdateTarget target;
    std::vector<std::string> opened;
    std::optional<hc::Error> open_error;
    // Declared after the members that the seams' lambdas read, so those are ready when it is made
    // and still there while it is destroyed. The lambdas hold this, so an UpdateScreen must stay
    // where it was built and not be copied or moved.
    std::unique_ptr<MapViewer> viewer;
    std::string log;

    UpdateScreen(const DataFolder& data_, std::shared_ptr<FakeHttp> http_, const hu::KeyPair& pair_,
                 UpdateTarget::Kind kind = UpdateTarget::Kind::updates_itself, bool seam = true,
                 tavro::app::ViewerOptions options = tavro_test::viewer::sample_options())
        : data(data_), http(std::move(http_)), pair(pair_), target(target_of(kind, install.path)) {
        // Overrides whatever the caller passed, so a test that wants a start without the menu has
        // to undo it afterwards.
        options.menu = true;
        MapViewer::Seams seams;
        // Without the seam the viewer is left to decide by itself whether the run gets an updater,
        // which the last test relies on.
        if (seam) {
            seams.updater_config = [this](Updater::Config& config) {
                config.version = kRunning;
                config.target = target;
                config.manifest_url = kManifest;
                config.signature_url = kManifest + ".sig";
                config.keys = {pair.public_key};
                config.http = tavro_test::fake_http_maker(http);
            };
        }
        seams.open_url = [this](const std::string& address) -> hc::Result<hc::Ok> {
            // The address is noted before the error is returned, so a test can see which address
            // was tried even when opening it fails.
            opened.push_back(address);
            if (open_error) return *open_error;
            return hc::Ok{};
        };
        viewer = tavro_test::viewer::sample_viewer(options, std::move(seams));
        // A viewer that could not be made leaves the pointer null; tests must check it before they
        // use menu() or the other helpers, which dereference it.
        if (!viewer) return;
        // Replaces any interface the viewer came with, so each test starts from an open menu and
        // no question.
        viewer->hud = std::make_unique<Hud>();
        mm::give_main_menu(*viewer->hud);
        viewer->hud->menu_open = true;
    }
    MainMenu& menu() { return *viewer->hud->main_menu; }
    // Waits for the updater's worker to finish what it is doing.
    void settle() {
        if (!viewer->updater) return;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (viewer->updater->busy() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(viewer->updater->busy());
    }
    // One frame of the main menu's handling, its log kept.
    void frame() {
        testing::internal::CaptureStderr();
        viewer->apply_menu();
        log += testing::internal::GetCapturedStderr();
    }
    // Hands the page's event straight to the handler and so bypasses hud->menu_events; tests that
    // need the whole path put an event there and call frame.
    void page(PageKind kind) {
        testing::internal::CaptureStderr();
        viewer->handle_update(menu(), kind);
        log += testing::internal::GetCapturedStderr();
    }
    // The value is 0 for No and 1 for Yes in a yes/no question. For the offer it is the position
    // of the choice: 0 later, 1 install or download, 2 skip.
    void answer(std::int32_t value) {
        testing::internal::CaptureStderr();
        viewer->answer_question(value);
        log += testing::internal::GetCapturedStderr();
    }
    // Writes the status directly, with no worker and no request behind it, so a phase can be shown
    // that would otherwise pass too quickly. It needs an updater.
    void set_phase(Phase phase, const std::string& latest = "1.3.0") {
        viewer->updater->set([&](Updater::Status& status) {
            status.phase = phase;
            status.latest = latest;
        });
    }
};

// The release host's files for a release of that version, signed.
void publish(FakeHttp& http, const hu::KeyPair& pair, const std::string& version,
             const std::string& notes = {}) {
    // The same string is served and signed, since the signature covers the exact bytes of the
    // manifest. Publishing again replaces both answers, which is how a newer release appears.
    const std::string text = manifest_text(version, notes);
    http.answer(kManifest, text);
    http.answer(kManifest + ".sig", tavro_test::signature_text(pair, text));
}

// The fake host is shared, so the test can read its requests while the screens' updaters use it.
// The key pair is random for each Host: publish and UpdateScreen must be given the same one, or
// the signature would not match the configured key.
struct Host {
    std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();
    hu::KeyPair pair = tavro_test::random_key_pair();
};

std::size_t manifest_requests(const FakeHttp& http) {
    std::size_t count = 0;
    // The signature has an address of its own and is not counted, so one check gives 1 here
    // although it makes two requests.
    for (const auto& request : http.requests()) count += request.url == kManifest ? 1 : 0;
    return count;
}

// Three frames are each held back by a different obstacle, another page, another question and a
// waiting video, before a frame with none of them asks. Each obstacle is removed before the next
// is tried, so each is tested alone.
TEST(UpdateQuestions, TheFirstStartAsksOnceTheMainPageIsIdleAndNoSavesOff) {
    DataFolder data;
    Host host;
    publish(*host.http, host.pair, "1.3.0");
    UpdateScreen s(data, host.http, host.pair);
    ASSERT_TRUE(s.viewer);
    ASSERT_TRUE(s.viewer->updater);
    EXPECT_EQ(s.viewer->settings.update_check, 0) << "ask, the default";

    s.menu().page = MainMenu::Page::games;
    s.frame();
    EXPECT_FALSE(s.viewer->hud->question) << "not on another page";
    s.menu().page = MainMenu::Page::main;
    s.viewer->hud->question = "another question";
    s.frame();
    // hud->question is set by the test itself here, so the viewer's own state has to show that
    // nothing was asked.
    EXPECT_EQ(s.viewer->update_question, Question::none) << "not while the box shows another question";
    s.viewer->hud->question.reset();
    // The sample viewer may have no window; the player is then made with a null renderer, which is
    // enough because nothing is played.
    SDL_Renderer* renderer = s.viewer->window ? s.viewer->window->renderer() : nullptr;
    s.viewer->video = std::make_unique<tavro::app::VideoController>(
        std::make_unique<tavro::app::VideoPlayer>(renderer, s.viewer->directory), nullptr);
    // A request in the queue is enough to hold the question back; no video has to be running.
    s.viewer->video->queue().pending.push_back(tavro::app::VideoRequest{});
    s.frame();
    EXPECT_FALSE(s.viewer->hud->question) << "not while a video waits";
    s.viewer->video.reset();

    s.frame();
    ASSERT_TRUE(s.viewer->hud->question);
    EXPECT_EQ(*s.viewer->hud->question, tavro::ui::tr("update.ask_check_at_start"));
    EXPECT_TRUE(s.viewer->hud->choices.empty()) << "a yes/no question";
    EXPECT_EQ(s.viewer->update_question, Question::check_at_start);
    s.frame();
    EXPECT_EQ(s.viewer->update_question, Question::check_at_start) << "asked once";

    // No is stored as 2. The setting has three values: 0 still to ask, 1 on, 2 off, and the file
    // writes the last two as words.
    s.answer(0);
    EXPECT_FALSE(s.viewer->hud->question);
    EXPECT_EQ(s.viewer->settings.update_check, 2);
    EXPECT_NE(data.read("settings.cfg").find("update_check = off"), std::string::npos);
    // Gives a check that was started by mistake the time to reach the host; without the wait the
    // empty request list below would prove little.
    s.settle();
    s.frame();
    EXPECT_FALSE(s.viewer->hud->question);
    EXPECT_TRUE(host.http->requests().empty()) << "No checks nothing";
}

TEST(UpdateQuestions, YesTurnsTheCheckOnAndChecksAtOnceThenOffersOnce) {
    DataFolder data;
    Host host;
    publish(*host.http, host.pair, "1.3.0");
    UpdateScreen s(data, host.http, host.pair);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    s.frame();
    // The offer can come only after this question is answered: until then the setting is 0 and no
    // check has run.
    ASSERT_EQ(s.viewer->update_question, Question::check_at_start);
    s.answer(1);
    EXPECT_EQ(s.viewer->settings.update_check, 1);
    EXPECT_NE(data.read("settings.cfg").find("update_check = on"), std::string::npos);
    s.settle();
    EXPECT_EQ(manifest_requests(*host.http), 1u) << "a check at once";
    // A check that follows from the setting counts as automatic, also when it runs right after the
    // answer. This separates it from Check now, whose result is not offered.
    EXPECT_TRUE(s.viewer->updater->status().automatic);

    s.frame();
    ASSERT_EQ(s.viewer->update_question, Question::offer);
    EXPECT_TRUE(s.viewer->update_offered);
    ASSERT_TRUE(s.viewer->hud->question);
    EXPECT_EQ(*s.viewer->hud->question, tavro::ui::tr("update.offer", {"1.3.0", kRunning}));
    // None of the three choices carries a value, so the answer has to be told by its position.
    const std::vector<Hud::ChoiceOption> choices = {{tavro::ui::tr("update.offer_later"), std::nullopt},
                                                    {tavro::ui::tr("update.offer_install"), std::nullopt},
                                                    {tavro::ui::tr("update.offer_skip"), std::nullopt}};
    EXPECT_EQ(s.viewer->hud->choices, choices);
    s.answer(0);
    EXPECT_EQ(s.viewer->update_question, Question::none);
    // Another frame on the same idle main page, with the question box free again, so that nothing
    // but the offer already made can hold a second one back.
    s.frame();
    EXPECT_FALSE(s.viewer->hud->question) << "one offer per run";
    EXPECT_TRUE(s.viewer->settings.skipped_update.empty()) << "Later skips nothing";
}

TEST(UpdateQuestions, ASkippedVersionIsNotOfferedAgainButALaterOneIs) {
    DataFolder data;
    // With the check already on there is no question at start, and the updater begins its check
    // while the screen is being built; settle waits for it.
    data.write("settings.cfg", "update_check = on\n");
    Host host;
    publish(*host.http, host.pair, "1.3.0");
    {
        // The block ends this run before the next one starts, so the second screen knows of the
        // skip only through settings.cfg.
        UpdateScreen s(data, host.http, host.pair);
        ASSERT_TRUE(s.viewer && s.viewer->updater);
        s.settle();
        EXPECT_EQ(manifest_requests(*host.http), 1u) << "the check at start";
        s.frame();
        ASSERT_EQ(s.viewer->update_question, Question::offer);
        // Position 2 is Skip, which stores the version itself and not just a flag; a later version
        // can therefore still be told apart.
        s.answer(2);
        EXPECT_EQ(s.viewer->settings.skipped_update, "1.3.0");
        EXPECT_NE(data.read("settings.cfg").find("skipped_update = 1.3.0"), std::string::npos);
    }
    {
        UpdateScreen s(data, host.http, host.pair);
        ASSERT_TRUE(s.viewer && s.viewer->updater);
        s.settle();
        // The skipped version is still found and reported as available. The skip acts on the offer
        // and leaves the check alone, so the update page can go on showing it.
        EXPECT_EQ(s.viewer->updater->status().phase, Phase::available);
        s.frame();
        EXPECT_EQ(s.viewer->update_question, Question::none) << "the skipped version at the next start";
        EXPECT_FALSE(s.viewer->update_offered);
    }
    // The stored skip is 1.3.0 and the host now has 1.4.0. The two differ, so the offer comes
    // back.
    publish(*host.http, host.pair, "1.4.0");
    UpdateScreen s(data, host.http, host.pair);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    s.settle();
    s.frame();
    ASSERT_EQ(s.viewer->update_question, Question::offer);
    EXPECT_EQ(*s.viewer->hud->question, tavro::ui::tr("update.offer", {"1.4.0", kRunning}));
}

// Starts with the check off, so the one request for the manifest comes from the page's own action,
// and the result must stay on the page.
TEST(UpdateQuestions, CheckNowNeverOffersAndThePageShowsInstall) {
    DataFolder data;
    data.write("settings.cfg", "update_check = off\n");
    Host host;
    publish(*host.http, host.pair, "1.3.0");
    UpdateScreen s(data, host.http, host.pair);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    s.settle();
    EXPECT_TRUE(host.http->requests().empty()) << "no check at start when off";
    s.page(PageKind::check_now);
    s.settle();
    s.frame();
    EXPECT_EQ(s.viewer->update_question, Question::none);
    EXPECT_FALSE(s.viewer->hud->question);
    // A reference to the model inside the menu, which a frame fills from the updater's status; it
    // goes on showing the newest state after later frames.
    const UpdateModel& model = s.menu().update;
    EXPECT_EQ(model.status.phase, Phase::available);
    EXPECT_FALSE(model.status.automatic);
    EXPECT_EQ(UpdateMenu::state_text(model), "Version 1.3.0 is available.");
    // The widgets exist only after layout has built them from the model, so it has to run before
    // the search for the Install button.
    s.menu().update_menu.layout(model);
    bool install = false;
    for (const auto& w : s.menu().update_menu.form.widgets) install = install || w.id == UpdateMenu::kInstall;
    EXPECT_TRUE(install);
}

TEST(UpdateQuestions, ACopyThatCannotWriteItsFolderOffersTheReleasePage) {
    DataFolder data;
    data.write("settings.cfg", "update_check = on\n");
    Host host;
    publish(*host.http, host.pair, "1.3.0");
    UpdateScreen s(data, host.http, host.pair, UpdateTarget::Kind::read_only);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    s.settle();
    s.frame();
    ASSERT_EQ(s.viewer->update_question, Question::offer);
    ASSERT_EQ(s.viewer->hud->choices.size(), 3u);
    // The second choice changes its label with the kind of copy: download for a folder that cannot
    // be written, install for a copy that updates itself.
    EXPECT_EQ(s.viewer->hud->choices[1].label, tavro::ui::tr("update.offer_download"));
    // Set by hand to show that moving to the update page ends the typing of a name begun on the
    // main page.
    s.menu().editing_name = true;
    s.answer(1);
    EXPECT_EQ(s.menu().page, MainMenu::Page::updates);
    EXPECT_FALSE(s.menu().editing_name);
    // The configuration holds no address for the page itself; this one is derived from the
    // manifest's address by cutting its last two parts.
    EXPECT_EQ(s.opened, std::vector<std::string>{kBase + "/releases/latest"});
    EXPECT_EQ(s.menu().update.kind, UpdateTarget::Kind::read_only);
    EXPECT_TRUE(s.menu().update.message.empty());
    EXPECT_EQ(host.http->requests().size(), 2u) << "the manifest and its signature, no package";
}

TEST(UpdatePageActions, DownloadingShowsItsTextsAndCancelReturnsToAvailable) {
    DataFolder data;
    data.write("settings.cfg", "update_check = off\n");
    Host host;
    publish(*host.http, host.pair, "1.3.0");
    // The last argument makes the fake hold this answer back, which keeps the download under way
    // until the test cancels it. The 64 bytes match the size in the manifest.
    host.http->answer(kPackage, std::string(64, 'x'), true);
    UpdateScreen s(data, host.http, host.pair);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    s.menu().page = MainMenu::Page::updates;
    s.page(PageKind::check_now);
    s.settle();
    s.page(PageKind::install);
    // The worker runs on its own thread; only when it waits at the held answer is the phase sure
    // to be downloading.
    ASSERT_TRUE(host.http->wait_until_held());
    s.frame();
    const UpdateModel& model = s.menu().update;
    EXPECT_EQ(model.status.phase, Phase::downloading);
    // Just the beginning is compared, because the rest of the text depends on how far the download
    // has come.
    EXPECT_EQ(UpdateMenu::state_text(model).rfind("Downloading version 1.3.0", 0), 0u)
        << UpdateMenu::state_text(model);
    s.menu().update_menu.layout(model);
    for (const auto& w : s.menu().update_menu.form.widgets) {
        if (w.id == UpdateMenu::kBack) {
            EXPECT_TRUE(w.enabled) << "Back stays enabled while downloading";
        }
    }
    s.page(PageKind::cancel);
    // The worker has to notice the cancel first. After that the update is available again and no
    // problem is reported, since stopping was the player's wish.
    s.settle();
    EXPECT_EQ(s.viewer->updater->status().phase, Phase::available);
    EXPECT_EQ(s.viewer->updater->status().problem, Updater::Problem::none);

    // The texts before and after the package's size is known.
    s.viewer->updater->set([](Updater::Status& status) {
        status.phase = Phase::downloading;
        // With 1 MB as 1048576 bytes, 1572864 is 1.5 MB. A total of 0 means the size is not known
        // yet, and the text then names no amount at all, not even the bytes received.
        status.received = 1572864;
        status.total = 0;
    });
    s.frame();
    // The closing mark is the single byte 0x85, so the interface's text is compared in a one-byte
    // encoding and not in UTF-8.
    EXPECT_EQ(UpdateMenu::state_text(s.menu().update), "Downloading version 1.3.0 \x85");
    // Only the total changes; the 1572864 bytes received remain from the step before. 3145728 /
    // 1048576 gives the 3.0 MB.
    s.viewer->updater->set([](Updater::Status& status) { status.total = 3145728; });
    s.frame();
    EXPECT_EQ(UpdateMenu::state_text(s.menu().update), "Downloading version 1.3.0: 1.5 MB of 3.0 MB");
    // No worker stands behind the downloading phase set above, so the phase is put back before the
    // screen is destroyed.
    s.viewer->updater->set([](Updater::Status& status) { status.phase = Phase::available; });
}

// Nothing is published and no check runs; each phase is set by hand, which makes the short
// installing phase testable.
TEST(UpdatePageActions, BackIsDisabledWhileInstallingAndRestartWorksOnlyWhenInstalled) {
    DataFolder data;
    data.write("settings.cfg", "update_check = off\n");
    Host host;
    UpdateScreen s(data, host.http, host.pair);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    s.menu().page = MainMenu::Page::updates;
    s.set_phase(Phase::installing);
    s.frame();
    s.menu().update_menu.layout(s.menu().update);
    for (const auto& w : s.menu().update_menu.form.widgets) {
        if (w.id == UpdateMenu::kBack) {
            EXPECT_FALSE(w.enabled);
        }
    }
    // In these phases a restart event must do nothing: it sets no restart request and does not end
    // the frame loop.
    for (const Phase phase : {Phase::idle, Phase::available, Phase::installing, Phase::failed}) {
        SCOPED_TRACE(static_cast<int>(phase));
        s.set_phase(phase);
        s.page(PageKind::restart);
        EXPECT_FALSE(s.viewer->restart);
        EXPECT_TRUE(s.viewer->running);
    }
    // The file is removed so that finding it again further down proves that the restart itself
    // wrote the settings.
    fs::remove(data.path / "settings.cfg");
    s.set_phase(Phase::installed);
    s.log.clear();
    // This time the event takes the whole path, from the interface's event list through apply_menu
    // to the page's handler.
    s.viewer->hud->menu_events = {[] {
        MenuEvent event;
        event.kind = MenuEvent::Kind::update_action;
        event.update_action = PageKind::restart;
        return event;
    }()};
    s.frame();
    ASSERT_TRUE(s.viewer->restart);
    // Program and arguments come from the target given in the updater's configuration, so the new
    // version starts again with "--menu".
    EXPECT_EQ(s.viewer->restart->program, s.target.restart_program);
    EXPECT_EQ(s.viewer->restart->arguments, s.target.restart_arguments);
    EXPECT_FALSE(s.viewer->running) << "the frame loop ends";
    EXPECT_NE(s.log.find("quit: restart after an update\n"), std::string::npos) << s.log;
    EXPECT_TRUE(fs::exists(data.path / "settings.cfg")) << "the settings are saved first";
}

TEST(UpdatePageActions, TheCheckBoxGoesFromAskToOnToOff) {
    DataFolder data;
    Host host;
    UpdateScreen s(data, host.http, host.pair);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    // The setting is still 0, so the viewer could want to ask its own question; a box already in
    // use holds that back while the check box is clicked.
    s.viewer->hud->question = "something else";
    // From 0 the first click goes to 1, and later clicks switch between 1 and 2. The value 0 does
    // not come back, so a player who has used the box is not asked again.
    for (const std::uint8_t expected : {1, 2, 1}) {
        s.page(PageKind::toggle_check_at_start);
        EXPECT_EQ(s.viewer->settings.update_check, expected);
        EXPECT_EQ(s.menu().update.check_at_start, expected == 1);
        EXPECT_NE(data.read("settings.cfg").find(expected == 1 ? "update_check = on" : "update_check = off"),
                  std::string::npos);
    }
    // Unlike the answer Yes, which checks at once, turning the setting on here sends nothing.
    EXPECT_TRUE(host.http->requests().empty()) << "the box only switches";
}

TEST(UpdatePageActions, BrowserAndRestoreFailuresAreThePagesMessage) {
    DataFolder data;
    data.write("settings.cfg", "update_check = off\n");
    Host host;
    publish(*host.http, host.pair, "1.3.0", "https://releases.invalid/notes");
    UpdateScreen s(data, host.http, host.pair, UpdateTarget::Kind::not_packaged);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    s.menu().page = MainMenu::Page::updates;
    // The address of the notes comes with the manifest. Before the first check there is none, and
    // the event does nothing.
    s.page(PageKind::open_notes);
    EXPECT_TRUE(s.opened.empty()) << "no notes known yet";
    s.page(PageKind::check_now);
    s.settle();
    // Makes the seam fail from here on. The address still appears in opened, because the seam
    // records it before it returns the error.
    s.open_error = hc::Error{hc::ErrorKind::io, "no browser here"};
    s.page(PageKind::open_notes);
    EXPECT_EQ(s.opened, std::vector<std::string>{"https://releases.invalid/notes"});
    EXPECT_EQ(s.menu().update.message,
              tavro::ui::tr("update.open_failed", {"https://releases.invalid/notes"}));
    EXPECT_NE(s.log.find("update: cannot open https://releases.invalid/notes: no browser here\n"),
              std::string::npos)
        << s.log;
    s.page(PageKind::check_now);
    // Looked at before settle: the message goes when the event is handled and does not wait for
    // the check's result.
    EXPECT_TRUE(s.menu().update.message.empty()) << "every page event empties the message";
    s.settle();

    // Nothing was installed into this folder, so no previous version is kept and the restore has
    // to fail, with the reason in the log.
    s.page(PageKind::restore_previous);
    EXPECT_EQ(s.menu().update.message, tavro::ui::tr("update.restore_failed"));
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(s.log, "update: ")) << s.log;

    // The restore's message is still standing here, so this event has something to empty. It goes
    // through the event list because the page is opened there and not in handle_update.
    s.viewer->hud->menu_events = {mm::event_of(14)};
    s.frame();
    // The viewer keeps the message and the model gets a copy of it in each frame; both are
    // checked, since a stale original would come back with the next one.
    EXPECT_TRUE(s.viewer->update_message.empty()) << "opening the page empties the message";
    EXPECT_TRUE(s.menu().update.message.empty());
}

TEST(UpdatePageActions, AnAddressThatIsNotHttpsIsNeverHandedOver) {
    DataFolder data;
    data.write("settings.cfg", "update_check = off\n");
    Host host;
    UpdateScreen s(data, host.http, host.pair, UpdateTarget::Kind::read_only);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    // As a build with an empty release address would make it.
    s.viewer->updater.reset();
    Updater::Config config;
    // Keys and transport stay unset, because this updater is asked for its release page and not
    // for a check.
    config.version = kRunning;
    // Cutting "/download/update.toml" leaves "/releases/latest", which has no scheme and so is
    // refused as not https.
    config.manifest_url = "/releases/latest/download/update.toml";
    s.viewer->updater = std::make_unique<Updater>(std::move(config));
    s.page(PageKind::open_release_page);
    // The refusal comes before the seam is called: nothing is recorded, while the player still
    // gets the same message as for a browser that fails.
    EXPECT_TRUE(s.opened.empty());
    EXPECT_NE(s.log.find("update: cannot open /releases/latest: not an https address\n"), std::string::npos)
        << s.log;
    EXPECT_EQ(s.menu().update.message, tavro::ui::tr("update.open_failed", {"/releases/latest"}));
}

// Without the seam the address goes to the system's opener, here a script
// on the path that records it. SDL does not wait for the opener, so its
// record is awaited.
TEST(UpdatePageActions, TheReleasePageGoesToTheSystemsOpener) {
    DataFolder data;
    data.write("settings.cfg", "update_check = off\n");
    Host host;
    UpdateScreen s(data, host.http, host.pair, UpdateTarget::Kind::read_only);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    // The screen's constructor installs the recording seam, so it has to be taken out again for
    // the address to reach SDL.
    s.viewer->seams.open_url = nullptr;
    tavro_test::TempFolder bin("update_opener");
    const fs::path record = bin.path / "opened.txt";
    const fs::path opener = bin.path / "xdg-open";
    // The script writes to a .part file and then renames it within the same folder. The record
    // therefore appears with its whole content, and the wait below, which looks only for the name,
    // cannot read half of it.
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + record.string() + ".part'\nmv '" +
                               record.string() + ".part' '" + record.string() + "'\n";
    ASSERT_TRUE(hc::write_file(opener, std::vector<std::uint8_t>(script.begin(), script.end())).ok());
    // write_file makes a plain file; without the right to execute it the script would not be run
    // as a program.
    fs::permissions(opener, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // Copied into a string before setenv is called, since changing the variable can invalidate the
    // pointer that getenv returned. An unset PATH counts as empty.
    const std::string before = path != nullptr ? path : "";
    ::setenv("PATH", (bin.path.string() + ":" + before).c_str(), 1);
    // The script's folder comes first on the path, so its xdg-open is found before one installed
    // on the machine. The old path is put back right after the call, as the process shares it with
    // later tests.
    s.page(PageKind::open_release_page);
    ::setenv("PATH", before.c_str(), 1);
    EXPECT_TRUE(s.menu().update.message.empty()) << s.log;
    // Waits up to 30 seconds, looking every 5 milliseconds. If the record never appears, the read
    // below fails and prints the log.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto recorded = hc::read_file(record);
    ASSERT_TRUE(recorded.ok()) << s.log;
    // The line end at the close is the one the script's printf adds after the address.
    EXPECT_EQ(std::string(recorded.value().begin(), recorded.value().end()), kBase + "/releases/latest\n");
}

// The previous version kept by an install comes back; the entry of the main
// page then names no newer version.
TEST(UpdatePageActions, ARestoredVersionLeavesNoNewestVersion) {
    DataFolder data;
    data.write("settings.cfg", "update_check = off\n");
    Host host;
    publish(*host.http, host.pair, "1.3.0");
    UpdateScreen s(data, host.http, host.pair);
    ASSERT_TRUE(s.viewer && s.viewer->updater);
    ASSERT_TRUE(hc::write_file(s.install.path / "tavrolan", std::vector<std::uint8_t>{'o', 'l', 'd'}).ok());
    const std::vector<hu::PackageFile> files = {{"tavrolan", {'n', 'e', 'w'}, true}};
    // Installs "new" over "old" and keeps "old" as version 1.1.0. The three-letter contents make
    // it visible below which version lies in the folder.
    ASSERT_TRUE(hu::install_files(s.target.installation, files, "1.1.0").ok());

    s.page(PageKind::check_now);
    s.settle();
    s.frame();
    // The main page is shown in this frame, so the model does not name the kept version yet,
    // although it is already on disk.
    EXPECT_FALSE(s.menu().update.previous) << "only while the page is shown";
    s.menu().draw({});
    // The third button of the main page leads to the updates. Its text is set when the menu is
    // drawn, hence the draw before it is read.
    EXPECT_EQ(s.menu().buttons.widgets[2].text, tavro::ui::tr("menu.update_available", {"1.3.0"}));
    EXPECT_TRUE(s.menu().buttons.widgets[2].on);

    s.menu().page = MainMenu::Page::updates;
    s.frame();
    EXPECT_EQ(s.menu().update.previous, std::optional<std::string>("1.1.0"));
    s.page(PageKind::restore_previous);
    EXPECT_TRUE(s.menu().update.message.empty()) << s.log;
    // The file's content is compared, not just the reported state: the restore must really have
    // brought the old bytes back.
    EXPECT_EQ(hc::read_file(s.install.path / "tavrolan").value(), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // A restore ends in the same phase as an install, so a restart is offered after both; the
    // state text is what tells them apart.
    EXPECT_EQ(s.menu().update.status.phase, Phase::installed);
    EXPECT_EQ(UpdateMenu::state_text(s.menu().update), tavro::ui::tr("update.state_restored"));

    s.menu().page = MainMenu::Page::main;
    s.frame();
    s.menu().draw({});
    // The check had found 1.3.0, and the entry named it before. After going back on purpose the
    // entry must not advertise it again, so the plain text returns.
    EXPECT_EQ(s.menu().buttons.widgets[2].text, tavro::ui::tr("menu.updates"));
    EXPECT_TRUE(s.menu().buttons.widgets[2].on);
}

// A picture of the update page at each step of an update, in a window of the
// menu's own size; written into TAVRO_UPDATE_PICTURES when that names a folder.
TEST(UpdatePagePictures, TheBarTheWarningAndTheRestoreButtonShow) {
    // Takes five screenshots of the page with the status set by hand, then compares chosen
    // rectangles between them. No reference pictures are needed: each part is proved by its
    // difference from the idle page, or by a difference within one picture.
    DataFolder data;
    data.write("settings.cfg", "update_check = off\n");
    Host host;
    tavro_test::TempFolder install{"update_pictures_install"};
    const UpdateTarget target = target_of(UpdateTarget::Kind::updates_itself, install.path);
    MapViewer::Seams seams;
    // Has no keys, unlike the seam in UpdateScreen; the phases are set directly and no manifest is
    // checked here.
    seams.updater_config = [&](Updater::Config& config) {
        config.version = kRunning;
        config.target = target;
        config.manifest_url = kManifest;
        config.signature_url = kManifest + ".sig";
        config.http = tavro_test::fake_http_maker(host.http);
    };
    tavro::app::ViewerOptions options = tavro_test::viewer::sample_options();
    options.menu = true;
    options.window_width = 1024;
    options.window_height = 768;
    testing::internal::CaptureStderr();
    // Made by create itself and with a window size, because this test needs the real interface and
    // menu to be drawn, not the bare ones of UpdateScreen.
    auto made = MapViewer::create(tavro_test::viewer::Sample::get().directory, options, std::move(seams));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made.ok()) << log;
    std::unique_ptr<MapViewer> viewer = std::move(made).value();
    ASSERT_TRUE(viewer->hud && viewer->hud->main_menu && viewer->updater);
    Hud& hud = *viewer->hud;
    hud.menu_open = true;
    hud.main_menu->page = MainMenu::Page::updates;
    // Scale and origin turn the menu's own coordinates into pixels of the screenshot; the pixel
    // lambda below applies them.
    const double scale = hud.menu_scale;
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    hud.menu_origin(ox, oy);

    struct Shot {
        const char* name;
        Phase phase;
        bool previous;
    };
    const Shot shots[] = {{"idle", Phase::idle, false},
                          {"available", Phase::available, false},
                          {"downloading", Phase::downloading, false},
                          {"failed", Phase::failed, false},
                          {"installed", Phase::installed, true}};
    const char* keep = std::getenv("TAVRO_UPDATE_PICTURES");
    std::vector<hc::PngImage> pictures;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        // The kept version is made just before the last picture. The four pictures before it are
        // taken without one, so they must show no restore button.
        if (shot.previous) {
            ASSERT_TRUE(hc::write_file(install.path / "tavrolan", std::vector<std::uint8_t>{'o'}).ok());
            const std::vector<hu::PackageFile> files = {{"tavrolan", {'n', 'e', 'w'}, true}};
            ASSERT_TRUE(hu::install_files(target.installation, files, "1.1.0").ok());
        }
        viewer->updater->set([&](Updater::Status& status) {
            status.phase = shot.phase;
            status.problem = shot.phase == Phase::failed ? Updater::Problem::offline : Updater::Problem::none;
            status.latest = shot.phase == Phase::idle ? "" : "1.3.0";
            status.notes = shot.phase == Phase::idle ? "" : "https://releases.invalid/notes";
            // 2097152 of 4194304 bytes is one half, which the check of the bar further down
            // depends on. The numbers are set for each phase, so the idle picture also proves that
            // the bar belongs to downloading alone.
            status.received = 2097152;
            status.total = 4194304;
        });
        testing::internal::CaptureStderr();
        // Copies the status into the page's model; without this step the render below would still
        // draw the state of the previous picture.
        viewer->apply_menu();
        const fs::path file = data.temp.path / (std::string(shot.name) + ".png");
        // The screenshot is only requested here. The render that follows writes the file, so the
        // order of the two lines matters.
        viewer->pending_screenshot = std::make_pair(file, false);
        viewer->render();
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(viewer->screenshot_error) << *viewer->screenshot_error;
        auto image = hc::decode_png(hc::read_file(file).value());
        ASSERT_TRUE(image.ok());
        if (keep != nullptr)
            fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);
        pictures.push_back(std::move(image).value());
    }
    ASSERT_EQ(pictures.size(), 5u);
    // Gives the four bytes of the pixel at a point in menu coordinates, which must lie within the
    // picture. With scale 1, origin 0, 0 and a width of 1024, the point 64, 334 starts at byte
    // (334 * 1024 + 64) * 4 = 1368320.
    const auto pixel = [&](const hc::PngImage& image, double x, double y) {
        const std::size_t px = static_cast<std::size_t>(ox + x * scale);
        const std::size_t py = static_cast<std::size_t>(oy + y * scale);
        const std::size_t at = (py * image.width + px) * 4;
        return std::vector<std::uint8_t>(image.pixels.begin() + at, image.pixels.begin() + at + 4);
    };
    // Each part compared across pictures by the pixels of its rectangle.
    const auto region_differs = [&](const hc::PngImage& a, const hc::PngImage& b, tavro::ui::Rect r) {
        // Looks at every second pixel in both directions and stops at the first difference. For a
        // button of 220 by 44 that is at most 110 * 22 = 2420 points.
        for (std::int32_t y = r.y; y < r.y + r.h; y += 2) {
            for (std::int32_t x = r.x; x < r.x + r.w; x += 2) {
                if (pixel(a, x, y) != pixel(b, x, y)) return true;
            }
        }
        return false;
    };
    const auto reddish = [&](const hc::PngImage& image, tavro::ui::Rect r) {
        // One pixel is enough, and each is looked at because letters are thin. Red must be above
        // 150 and more than 80 above both green and blue: 200, 100, 90 counts, while 200, 130, 90
        // does not, since 130 + 80 is 210.
        for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
            for (std::int32_t x = r.x; x < r.x + r.w; ++x) {
                const std::vector<std::uint8_t> p = pixel(image, x, y);
                if (p[0] > 150 && p[0] > p[1] + 80 && p[0] > p[2] + 80) return true;
            }
        }
        return false;
    };
    const hc::PngImage& idle = pictures[0];
    EXPECT_TRUE(reddish(pictures[3], {64, 250, 896, 66})) << "the problem in the warning tone";
    // The same rectangle without a problem has no such pixel, so the red found above comes from
    // the warning and not from the background.
    EXPECT_FALSE(reddish(idle, {64, 250, 896, 66}));
    const hc::PngImage& downloading = pictures[2];
    // The bar starts at 64 and is 896 wide, so half full it ends at 512. The points compared are
    // 288, within the filled part, and 736, beyond it.
    EXPECT_NE(pixel(downloading, 64 + 896 * 0.25, 334), pixel(downloading, 64 + 896 * 0.75, 334))
        << "the bar filled to its half";
    // Without a bar both points show the same background, so the difference above is not already
    // part of the page's picture.
    EXPECT_EQ(pixel(idle, 64 + 896 * 0.25, 334), pixel(idle, 64 + 896 * 0.75, 334)) << "no bar";
    EXPECT_TRUE(region_differs(idle, pictures[1], {64, 664, 220, 44})) << "Install in place of Check now";
    EXPECT_TRUE(region_differs(idle, pictures[3], {64, 250, 896, 66})) << "the problem's text";
    EXPECT_TRUE(region_differs(idle, pictures[4], {64, 564, 440, 44})) << "the restore button";
    // The failed picture differs from the idle one elsewhere but not here, which ties the button
    // to the kept version and not to a change of phase.
    EXPECT_FALSE(region_differs(idle, pictures[3], {64, 564, 440, 44}))
        << "no restore button without a kept version";
}

// Automated runs, and starts into a game, ask nobody anything.
TEST(UpdateRuns, WithoutTheSeamAnAutomatedRunMakesNoUpdaterAndThePageDoesNothing) {
    // One data folder serves all cases. It has no settings file at the start, so the update
    // setting is still 0 at the end of each case unless a page action changed it.
    DataFolder data;
    Host host;
    struct Case {
        const char* name;
        bool seam;
        bool menu;
        std::int32_t frames;
        bool scripted;
        // Whether an updater is expected. The fake configuration lifts the ban for automated runs,
        // as the last case shows, but not the one for a start into a named game.
        bool made;
    };
    const Case cases[] = {
        {"a fixed frame count", false, true, 3, false, false},
        {"scripted input", false, true, 0, true, false},
        {"a named game", true, false, 0, false, false},
        {"the seam and a frame count", true, true, 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavro::app::ViewerOptions options = tavro_test::viewer::sample_options();
        options.frames = c.frames;
        // A single empty entry is enough to make the run count as scripted.
        if (c.scripted) options.input.push_back({});
        UpdateScreen s(data, host.http, host.pair, UpdateTarget::Kind::updates_itself, c.seam, options);
        ASSERT_TRUE(s.viewer);
        if (!c.menu) {
            // The constructor of UpdateScreen forces the menu on and so has already made an
            // updater. It is dropped, and start_updater decides again with the menu off.
            s.viewer->options.menu = false;
            s.viewer->updater.reset();
            s.viewer->start_updater();
        }
        EXPECT_EQ(s.viewer->updater != nullptr, c.made);
        // The rest is about runs without an updater, so the case that has one ends here.
        if (c.made) continue;
        s.menu().page = MainMenu::Page::updates;
        for (const PageKind kind : {PageKind::check_now, PageKind::toggle_check_at_start,
                                    PageKind::open_release_page, PageKind::restore_previous}) {
            // With no updater to ask, each of these must return without effect; the check box in
            // particular must not change the setting.
            s.page(kind);
        }
        // Back on the idle main page, where a first start would put its question, since the
        // setting is 0.
        s.menu().page = MainMenu::Page::main;
        s.frame();
        // Compared with a model fresh from its constructor, so a single field filled in by the
        // actions above would show.
        EXPECT_EQ(s.menu().update, UpdateModel{}) << "the never-filled page";
        EXPECT_EQ(UpdateMenu::state_text(s.menu().update), tavro::ui::tr("update.state_idle"));
        EXPECT_EQ(UpdateMenu::kind_text(s.menu().update.kind), tavro::ui::tr("update.kind_not_packaged"));
        EXPECT_FALSE(s.viewer->hud->question);
        EXPECT_EQ(s.viewer->settings.update_check, 0);
        EXPECT_TRUE(s.opened.empty());
        EXPECT_TRUE(host.http->requests().empty());
    }
}

}  // namespace map_viewer_updater_cases
