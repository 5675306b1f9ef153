// The updater's side of the game screen: making it at start-up, the update
// page's model and questions every frame, and what the page and the
// questions ask for.
#include <SDL3/SDL.h>

#include <cstdio>
#include <string_view>

#include "app/menus/main_menu.h"
#include "app/screen/map_viewer.h"
#include "app/update/update_target.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/update/http_client.h"
#include "halvkit/update/manifest.h"
#include "halvkit/update/restart.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;
namespace hu = halvkit::update;

namespace {

using Phase = Updater::Phase;
using PageKind = UpdateMenu::Event::Kind;

constexpr std::string_view kManifestPath = "/releases/latest/download/update.toml";
// The tail of kManifestPath, which release_page() cuts off again; the two must keep ending alike,
// or the release page comes out empty.
constexpr std::string_view kDownloadPath = "/download/update.toml";

// One log line of the updater's; its errors mostly carry the area already.
void log_update(const std::string& message) {
    const std::string_view area = "update: ";
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: a message with the area further in still gets it put in front.
    if (message.rfind(area, 0) == 0) {
        std::fprintf(stderr, "%s\n", message.c_str());
    } else {
        std::fprintf(stderr, "update: %s\n", message.c_str());
    }
}

// The program's own file as an update target; a program that cannot find its
// file can still look for new versions.
UpdateTarget own_target() {
    auto program = hu::executable_path();
    if (!program.ok()) {
        log_update(program.error().message);
        return UpdateTarget{};
    }
    return locate_update_target(program.value());
}

Updater::Config updater_config_of_build() {
    Updater::Config config;
    config.version = TAVRO_VERSION;
    config.manifest_url = std::string(update_base()) + std::string(kManifestPath);
    // Derived from the manifest's address as it is now; a seam that later changes manifest_url has
    // to set this one too.
    config.signature_url = config.manifest_url + ".sig";
    const auto keys = release_keys();
    config.keys.assign(keys.begin(), keys.end());
    config.http = [] { return hu::system_http_client(); };
    config.target = own_target();
    return config;
}

}  // namespace

void MapViewer::start_updater() {
    // A run with a frame count or given input gets an updater only when the seam supplies its
    // configuration. Otherwise updater stays null, which the methods below that use it test for.
    const bool automated = options.frames != 0 || !options.input.empty();
    if (!options.menu || (automated && !seams.updater_config)) return;
    Updater::Config config = updater_config_of_build();
    if (seams.updater_config) seams.updater_config(config);
    // Refers into config, so the log line has to come before config is moved into the updater.
    const UpdateTarget& target = config.target;
    std::fprintf(stderr, "update: Tavrolan %s (%s), %s\n", config.version.c_str(),
                 target.platform.empty() ? "own build" : target.platform.c_str(),
                 std::string(kind_log_text(target.kind)).c_str());
    // Destroys an earlier updater first; the assignment alone would build the new one while the
    // old one still lived.
    updater.reset();
    updater = std::make_unique<Updater>(std::move(config));
    updater->clean_up();
    if (settings.update_check == 1) updater->check(true);
}

// Builds the page's model afresh on each call, and asks a question only when nothing else claims
// the player's attention. Without an updater the menu's model is left as it was.
void MapViewer::apply_updates(MainMenu& menu) {
    if (!updater) return;
    const Updater::Config& config = updater->config();
    UpdateModel model;
    model.version = config.version;
    model.status = updater->status();
    model.kind = config.target.kind;
    model.check_at_start = settings.update_check == 1;
    if (menu.page == MainMenu::Page::updates) model.previous = updater->previous_version();
    model.message = update_message;

    // The menu passed in must be the open one of the hud, on its main page, with no question on
    // screen, no video playing and no question of the updater's still waiting for its answer.
    const bool quiet = hud && hud->menu_open && hud->main_menu.get() == &menu &&
                       menu.page == MainMenu::Page::main && !hud->question && (!video || video->idle()) &&
                       update_question == UpdateQuestion::none;
    // In update_check, 0 means the player has not chosen yet, 1 check at start, 2 do not. While it
    // is 0 this branch wins, so an offer can come only after the choice.
    if (quiet && settings.update_check == 0) {
        update_question = UpdateQuestion::check_at_start;
        hud->ask(ui::tr("update.ask_check_at_start"));
    } else if (quiet && !update_offered && model.status.automatic && model.status.phase == Phase::available &&
               model.status.latest != settings.skipped_update) {
        // update_offered keeps the offer from returning every frame after "later". The skipped
        // version is compared by equality: skipping 1.4 silences 1.4, while 1.5 would still be
        // offered.
        update_question = UpdateQuestion::offer;
        update_offered = true;
        const char* middle = model.kind == UpdateTarget::Kind::updates_itself ? "update.offer_install"
                                                                              : "update.offer_download";
        // The order of the options is fixed by answer_update_question(), which takes 1 as the
        // middle one and 2 as skip.
        hud->ask_choice(ui::tr("update.offer", {model.status.latest, model.version}),
                        {Hud::ChoiceOption{ui::tr("update.offer_later"), std::nullopt},
                         Hud::ChoiceOption{ui::tr(middle), std::nullopt},
                         Hud::ChoiceOption{ui::tr("update.offer_skip"), std::nullopt}});
    }
    // Moved only now, since the questions above still read the status and version from the model.
    menu.update = std::move(model);
}

// Returns whether the answer belonged to a question of the updater's, so that the caller can tell
// it from others. The pending question is cleared in either case, which lets apply_updates() ask
// again.
bool MapViewer::answer_update_question(std::int32_t answer) {
    const UpdateQuestion asked = update_question;
    update_question = UpdateQuestion::none;
    if (asked == UpdateQuestion::none || !updater) return false;
    if (asked == UpdateQuestion::check_at_start) {
        settings.update_check = answer != 0 ? 1 : 2;
        save_settings();
        if (answer != 0) updater->check(true);
        return true;
    }
    // Only skip and the middle option do something; "later" (0) changes no setting but still
    // counts as answered.
    if (answer == 2) {
        settings.skipped_update = updater->status().latest;
        save_settings();
    } else if (answer == 1 && hud && hud->main_menu) {
        MainMenu& menu = *hud->main_menu;
        menu.editing_name = false;
        menu.page = MainMenu::Page::updates;
        const bool installs = updater->config().target.kind == UpdateTarget::Kind::updates_itself;
        // Takes the same path as the page's own buttons. The choice repeats the test on kind that
        // picked the option's label in apply_updates(), so both must change together.
        handle_update(menu, installs ? PageKind::install : PageKind::open_release_page);
    }
    return true;
}

void MapViewer::handle_update(MainMenu& menu, UpdateMenu::Event::Kind action) {
    if (!updater) return;
    // Drops the message of the previous action; a failure below sets a new one, and
    // apply_updates() at the end puts it on the page at once.
    update_message.clear();
    switch (action) {
        case PageKind::check_now:
            updater->check(false);
            break;
        case PageKind::install:
            updater->install();
            break;
        case PageKind::cancel:
            updater->cancel();
            break;
        case PageKind::restart:
            // Ignored unless an update is installed. Nothing is started here: the program and its
            // arguments are noted in restart, and running is cleared.
            if (updater->status().phase == Phase::installed) {
                const UpdateTarget& target = updater->config().target;
                restart = Restart{target.restart_program, target.restart_arguments};
                save_settings();
                std::fputs("quit: restart after an update\n", stderr);
                running = false;
            }
            break;
        case PageKind::toggle_check_at_start:
            // Goes 1 to 2, 2 to 1 and also 0 to 1, so using the switch settles the start question
            // as well.
            settings.update_check = settings.update_check == 1 ? 2 : 1;
            save_settings();
            break;
        case PageKind::open_notes: {
            const std::string notes = updater->status().notes;
            // Missing notes are passed over silently, whereas the release page's address goes to
            // open_address() even when empty.
            if (!notes.empty()) open_address(notes);
            break;
        }
        case PageKind::open_release_page:
            open_address(release_page());
            break;
        case PageKind::restore_previous: {
            const auto restored = updater->restore_previous();
            if (!restored.ok()) {
                log_update(restored.error().message);
                update_message = ui::tr("update.restore_failed");
            }
            break;
        }
        case PageKind::back:
            break;
    }
    apply_updates(menu);
}

// Turns the manifest's address into that of the page: base +
// "/releases/latest/download/update.toml" becomes base + "/releases/latest". An address with
// another ending gives an empty string.
std::string MapViewer::release_page() const {
    if (!updater) return {};
    const std::string& manifest = updater->config().manifest_url;
    // The length is tested first because the subtraction is unsigned and would wrap around for a
    // shorter address.
    if (manifest.size() < kDownloadPath.size() ||
        manifest.compare(manifest.size() - kDownloadPath.size(), kDownloadPath.size(), kDownloadPath) != 0) {
        return {};
    }
    return manifest.substr(0, manifest.size() - kDownloadPath.size());
}

void MapViewer::open_address(const std::string& address) {
    // Only an address of the release host's form goes to the system: an
    // empty base must not open whatever the browser makes of a bare path.
    std::string problem;
    if (!hu::is_https_address(address)) {
        problem = "not an https address";
    } else if (seams.open_url) {
        const auto opened = seams.open_url(address);
        if (!opened.ok()) problem = opened.error().message;
    } else if (!SDL_OpenURL(address.c_str())) {
        problem = SDL_GetError();
    }
    if (problem.empty()) return;
    std::fprintf(stderr, "update: cannot open %s: %s\n", address.c_str(), problem.c_str());
    update_message = ui::tr("update.open_failed", {hc::utf8_to_cp1252(address)});
}

}  // namespace tavro::app
