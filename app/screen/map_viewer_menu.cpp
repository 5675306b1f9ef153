// What the player asked of the main menu, carried out once per frame: the
// end screen's answer, the menu's slot lists and every menu event.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "app/menus/main_menu.h"
#include "app/menus/multiplayer_menu.h"
#include "app/menus/scenario_lists.h"
#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "app/startup/save_slots.h"
#include "halvkit/core/files.h"
#include "sim/world/game_identity.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

using Started = hc::Result<hc::Ok>;

// What an event that starts nothing leaves as its result.
Started nothing_started() {
    return hc::Error{hc::ErrorKind::not_found, "nothing started"};
}

// Points into the event, so it is valid only as long as the event is.
const sim::Rules* rules_of(const MenuEvent& event) {
    return event.setup ? &event.setup->rules : nullptr;
}

// What the log calls the game an event started from `file`.
std::string started_game(const MenuEvent& event, const std::filesystem::path& file) {
    if (event.kind == MenuEvent::Kind::new_endless_game)
        return "a new endless game of level " + std::to_string(event.level);
    if (!event.package_scenario.empty()) return "the package scenario " + event.package_scenario;
    return hc::path_to_utf8(file);
}

}  // namespace

// An open end screen comes first and holds back the menu's events. Otherwise updates, display,
// keys and slots are brought up to date before the events that may depend on them.
void MapViewer::apply_menu() {
    if (!hud) return;
    if (hud->end_screen_open) {
        answer_end_screen();
        return;
    }
    if (!hud->main_menu) return;
    MainMenu& menu = *hud->main_menu;
    apply_updates(menu);
    if (hud->display_changed) {
        // Cleared before the settings are applied, so one change is applied once.
        hud->display_changed = false;
        apply_display(hud->display_model.settings);
    }
    exchange_keys();
    give_menu_slots(menu);
    if (hud->multiplayer_shown()) apply_multiplayer_menu();
    // Moved into a local list, because handling an event can change the hud while the loop runs.
    // The clear that follows is needed since a moved-from vector has no promised content.
    std::vector<MenuEvent> events = std::move(hud->menu_events);
    hud->menu_events.clear();
    for (const MenuEvent& event : events) {
        // True means the menu's turn is over; the remaining events of this frame are dropped.
        if (apply_menu_event(event)) return;
    }
}

void MapViewer::answer_end_screen() {
    if (!hud->end_choice) return;
    const EndScreen::Choice choice = *hud->end_choice;
    // Consumed at once, so that one answer is not carried out again in the next frame.
    hud->end_choice.reset();
    hud->close_end_screen(choice);
    if (choice == EndScreen::Choice::keep_playing) return;
    // Leaving a test play goes back to the editor.
    if (in_test_game()) {
        editor_end_test_play();
        return;
    }
    end_session();
    if (choice != EndScreen::Choice::mission || !hud->main_menu) return;
    const auto& players = state->world.players;
    // Humans who are gone do not count: two humans of whom one has left make 1, and the mission
    // list may open; two still present make 2, and it stays shut.
    const auto humans = std::count_if(players.begin(), players.end(), [](const sim::Player& player) {
        return player.kind == sim::PlayerKind::human && player.state != sim::PlayerState::gone;
    });
    if (humans != 1) return;
    // The lists show a scenario under its file's name, which its own NAME
    // need not be.
    MainMenu& menu = *hud->main_menu;
    if (!menu.open_mission(sim::game_identity(state->world).name)) {
        const std::string stem = listed_stem(options.game_file);
        if (!stem.empty()) menu.open_mission(stem);
    }
}

// Copies the slot list only when it changed or when another menu object asks, instead of once per
// frame. Whoever changes slots must therefore also change slot_generation.
void MapViewer::give_menu_slots(MainMenu& menu) {
    if (slots_menu == &menu && slots_menu_generation == slot_generation) return;
    menu.slots = slots;
    slots_menu = &menu;
    slots_menu_generation = slot_generation;
}

// Returns true when apply_menu should stop handling events, which is the case after a successful
// start. A failed start returns false, and the next event is still tried.
bool MapViewer::apply_menu_event(const MenuEvent& event) {
    using Kind = MenuEvent::Kind;
    switch (event.kind) {
        case Kind::quit:
            quit_asked = true;
            if (options.confirm) {
                hud->ask(ui::tr("dialog.quit_halv"));
            } else {
                // Without confirmation the answer 1 is given directly, along the same path as a
                // hud answer.
                apply_hud(Hud::Action{.kind = Hud::Action::Kind::answer, .value = 1});
            }
            // Still running means that the quit is open or was not carried out, so the other
            // events go on.
            return !running;
        case Kind::first_video:
            // The credits, in the menu's own rectangle.
            if (video) video->request(10, 0, false, false, true);
            return false;
        case Kind::second_video:
            if (video) video->request(58, 0, false, true, false);
            return false;
        case Kind::new_endless_game:
            return finish_menu_start(event, start_menu_endless(event));
        case Kind::start_game:
            return finish_menu_start(event, start_menu_game(event));
        case Kind::load_slot:
            // No rules come with a savegame slot, so the load falls back on options.rules.
            return finish_menu_start(event, load_game(slot_file(save_folder(), event.slot), nullptr));
        case Kind::load_last_game:
            // The last game is the one kept in slot 0.
            return finish_menu_start(event, load_game(slot_file(save_folder(), 0), nullptr));
        case Kind::speech:
            if (sound) sound->speak(107, 5);
            return false;
        case Kind::multiplayer:
            open_multiplayer_menu();
            return true;
        case Kind::display:
            open_display_menu();
            return false;
        case Kind::mods:
            hud->main_menu->mods = mods_model();
            return false;
        case Kind::toggle_mod:
        case Kind::adopt_mod: {
            // The change is made before the model is built, so that the model shows its outcome;
            // the message is then put into the fresh model, which would otherwise replace it.
            std::string message =
                event.kind == Kind::toggle_mod ? toggle_mod(event.name) : adopt_mod(event.file);
            ModsModel model = mods_model();
            model.message = std::move(message);
            if (hud && hud->main_menu) hud->main_menu->mods = std::move(model);
            return false;
        }
        case Kind::editor:
            return open_menu_editor();
        case Kind::update_action:
            if (event.update_action) {
                handle_update(*hud->main_menu, *event.update_action);
            } else {
                // The page opened: its message, and the menu's copy of it, go.
                update_message.clear();
                hud->main_menu->update.message.clear();
            }
            return !running;
    }
    // Every case above returns, so only a kind without a case gets here.
    menu_start_failed(nothing_started().error());
    return false;
}

// An event without a setup uses the remembered one. A new setup is remembered only after the game
// has started, so a failed start leaves the settings as they were.
hc::Result<hc::Ok> MapViewer::start_menu_endless(const MenuEvent& event) {
    const EndlessSetup setup = event.setup.value_or(settings.endless_setup);
    auto started = start_endless(event.level, event.banner, event.name, setup);
    if (started.ok() && !(setup == settings.endless_setup)) {
        settings.endless_setup = setup;
        save_settings();
    }
    return started;
}

hc::Result<hc::Ok> MapViewer::start_menu_game(const MenuEvent& event) {
    // Has to come before the start, since start_tutorial reads the chapter from the settings while
    // the new state is adopted. It stays stored even if the start fails.
    if (event.remember_chapter) {
        settings.tutorial_chapter = event.chapter;
        save_settings();
        hud->main_menu->tutorial_chapter = event.chapter;
    }
    // A package scenario takes precedence over the event's file.
    auto started = !event.package_scenario.empty()
                       ? start_package_scenario(event.package_scenario, rules_of(event),
                                                event.package_campaign, event.level)
                       : load_game(event.file, rules_of(event));
    if (!started.ok()) return started;
    // Rules marked as own_rules are used for this game but not remembered, and equal rules cause
    // no write.
    if (event.setup && !event.own_rules && !(event.setup->rules == settings.scenario_setup.rules)) {
        settings.scenario_setup = *event.setup;
        save_settings();
    }
    if (!event.name.empty()) commands.submit(sim::PlayerRename{local_player, event.name});
    return started;
}

// The common end of every menu start. On failure the menu stays open with a message; on success
// the name is remembered if it is new and not empty, and the menu closes.
bool MapViewer::finish_menu_start(const MenuEvent& event, const hc::Result<hc::Ok>& started) {
    if (!started.ok()) {
        menu_start_failed(started.error());
        return false;
    }
    std::fprintf(stderr, "menu: started %s\n", started_game(event, options.game_file).c_str());
    if (!event.name.empty() && event.name != settings.player_name) {
        settings.player_name = event.name;
        save_settings();
    }
    if (hud) {
        hud->menu_open = false;
        // Changing the mode can hand back an action, which would be lost if it were not carried
        // out here.
        if (const auto action = hud->set_mode(static_cast<std::int32_t>(Hud::kInformationPage)))
            apply_hud(*action);
    }
    return true;
}

void MapViewer::menu_start_failed(const hc::Error& error) {
    if (!hud || !hud->main_menu) return;
    MainMenu& menu = *hud->main_menu;
    // The message has its place on the settings page only; on another page the failure is not
    // shown here.
    if (menu.page != MainMenu::Page::settings) return;
    menu.settings_menu.message = ui::tr("menu.start_failed", {ui::error_text(error, "menu")});
}

bool MapViewer::open_menu_editor() {
    // During a test play the editor already has a map, so this goes back to it instead of making a
    // new sea world of 500 by 350.
    if (test_play) {
        editor_end_test_play();
        return true;
    }
    const auto entered = enter_editor(sea_world(500, 350), {}, std::nullopt);
    if (!entered.ok()) {
        menu_start_failed(entered.error());
        return false;
    }
    // Offered only once the editor has been entered, so a failed entry asks nothing.
    editor_offer_recovery();
    return true;
}

// Hands the menu copies, which do not follow later changes by themselves; start_menu_game, for
// one, sets the menu's tutorial_chapter along with the setting.
void MapViewer::fill_main_menu() {
    if (!hud || !hud->main_menu) return;
    MainMenu& menu = *hud->main_menu;
    menu.slots = slots;
    const std::filesystem::path data = data_folder();
    menu.scores_folder = data / "scores";
    menu.progress_file = data / "progress.cfg";
    menu.own_folder = own_scenario_folder();
    menu.player_name = settings.player_name;
    menu.endless_setup = settings.endless_setup;
    menu.scenario_setup = settings.scenario_setup;
    menu.set_preview_maker(preview_maker(false));
    menu.package_scenarios = package_scenarios;
    menu.package_campaigns = package_campaigns;
    menu.tutorial_chapter = settings.tutorial_chapter;
    // A multiplayer world's preview comes from the multiplayer games' files.
    if (hud->multiplayer_menu) hud->multiplayer_menu->set_preview_maker(preview_maker(true));
}

}  // namespace tavro::app
