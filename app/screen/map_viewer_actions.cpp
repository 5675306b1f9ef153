/*
 * Turns what the player does on the interface into camera moves, answers, menu changes and end
 * screens. apply_hud is the entrance: an action is offered to the view handler, then to the build
 * handler, and what both refuse goes to its own switch. Answers run down a chain in which the
 * first open question takes the value; a quit that is confirmed there can lead on to
 * return_to_main_menu. The camera, the input, the presenter and the settings are shared members.
 * hud may be null, so the methods that use it check it first.
 */
#include <algorithm>
#include <cstdio>
#include <limits>

#include "app/menus/main_menu.h"
#include "app/screen/map_viewer.h"
#include "app/startup/save_slots.h"
#include "halvkit/core/files.h"
#include "sim/outcome/score_sheet.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

// An interface position as the whole tile it lies on: each side raised to 0
// and cut towards zero, the largest column beyond the last.
render::TilePos action_tile(double x, double y) {
    // The first test is a negation so that NaN gives 0 too, and the upper bound is checked before
    // the cast, which is undefined for a value out of range. So 12.9 gives 12, -3.5 gives 0 and
    // 1e12 gives 4294967295.
    const auto cell = [](double v) {
        if (!(v > 0.0)) return std::uint32_t{0};
        constexpr std::uint32_t kLast = std::numeric_limits<std::uint32_t>::max();
        return v >= static_cast<double>(kLast) ? kLast : static_cast<std::uint32_t>(v);
    };
    return render::TilePos{cell(x), cell(y)};
}

}  // namespace

void MapViewer::apply_hud(const Hud::Action& action) {
    using Kind = Hud::Action::Kind;
    if (apply_view_action(action) || apply_build_action(action)) return;
    switch (action.kind) {
        case Kind::answer:
            answer_question(action.value);
            return;
        case Kind::go_to_ship:
            go_to_ship(action);
            return;
        case Kind::end_screen:
            // true marks a look on request, so the game's ticks are not stopped by it.
            show_end_screen(local_outcome(), true);
            return;
        case Kind::tutorial_chapter:
            next_tutorial_chapter(action.value);
            return;
        default:
            // Kinds beyond the last ask for nothing.
            return;
    }
}

bool MapViewer::apply_view_action(const Hud::Action& action) {
    // Turns and zooms are given the middle of the visible map. With an interface that is the
    // middle of its map region: x 200 and width 1000 give 700.
    double cx = camera.screen_width / 2.0;
    double cy = camera.screen_height / 2.0;
    if (hud) {
        const ui::Rect& map = hud->regions.map_view;
        cx = map.x + map.w / 2.0;
        cy = map.y + map.h / 2.0;
    }
    switch (action.kind) {
        case Hud::Action::Kind::rotate_left:
        case Hud::Action::Kind::rotate_right: {
            // Rotation has the four values 0 to 3, so a left turn is three right turns. From 0,
            // left gives (0 + 3) & 3 = 3; from 3, right gives (3 + 1) & 3 = 0.
            const int turn = action.kind == Hud::Action::Kind::rotate_left ? 3 : 1;
            camera.set_rotation(static_cast<std::uint8_t>((camera.view.rotation + turn) & 3), cx, cy);
            return true;
        }
        case Hud::Action::Kind::zoom_in:
            zoom_by(-2.0, cx, cy);
            return true;
        case Hud::Action::Kind::zoom_out:
            zoom_by(2.0, cx, cy);
            return true;
        case Hud::Action::Kind::minimap_centre:
        case Hud::Action::Kind::centre_on:
            camera.center_on(action_tile(action.x, action.y));
            return true;
        default:
            return false;
    }
}

void MapViewer::go_to_ship(const Hud::Action& action) {
    camera.center_on(action_tile(action.x, action.y));
    // The camera has moved by now, so an id the world does not know still shows the place but
    // leaves the selection alone.
    if (!input || state->world.ship(action.id) == nullptr) return;
    input->selection.select(state->world, ui::UnitRef{ui::UnitRef::kShip, action.id});
    input->selection_changed(false);
}

void MapViewer::answer_question(std::int32_t value) {
    // The question is cleared before the handlers run; clearing it afterwards would also wipe a
    // new question opened by one of them.
    if (hud) {
        hud->question.reset();
        hud->choices.clear();
    }
    // An update question takes its answer first, then a host's package offer.
    if (answer_update_question(value)) return;
    if (pending_package_join) {
        answer_package_offer(value != 0);
        return;
    }
    if (answer_editor_question(value)) return;
    if (answer_quit(value)) return;
    if (answer_seat(value)) return;
    // What no other question takes belongs to the orders parked behind it.
    if (input) input->answer(value != 0);
}

bool MapViewer::answer_quit(std::int32_t value) {
    // The flag is taken down before anything else, so one question is answered once. Without it
    // the value is refused and passes on to answer_seat; a 0 is taken and changes nothing.
    const bool asked = quit_asked;
    quit_asked = false;
    if (!asked) return false;
    if (value == 0) return true;
    if (hud && hud->main_menu && hud->menu_open) {
        std::fputs("quit: \"Beenden\" in the main menu\n", stderr);
        running = false;
        return true;
    }
    if (in_test_game()) {
        editor_end_test_play();
        return true;
    }
    // The game left is kept, so a failed save must not keep the player in it.
    const auto saved = save_slot(0, kLastGameName);
    if (!saved.ok()) std::fprintf(stderr, "lastgame: %s\n", saved.error().message.c_str());
    end_session();
    return_to_main_menu();
    return true;
}

bool MapViewer::answer_seat(std::int32_t value) {
    if (!pending_load) return false;
    // The value is handed on whole, not as yes or no like the package offer's.
    answer_pending_load(value);
    return true;
}

void MapViewer::return_to_main_menu() {
    presenter.pending_end.reset();
    if (hud && hud->main_menu) {
        hud->menu_open = true;
        hud->display_open = false;
        hud->main_menu->open();
        return;
    }
    // Without a main menu there is nothing to return to, so the program's loop is told to end.
    running = false;
}

void MapViewer::next_tutorial_chapter(std::int32_t played) {
    if (sound) sound->stop_voices();
    std::optional<std::uint8_t> next;
    // The range is checked before the cast, which would turn 300 into chapter 44. A number outside
    // 0 to 255 leaves next empty, and so leads to the menu.
    if (played >= 0 && played <= std::numeric_limits<std::uint8_t>::max()) {
        next = Tutorial::next_chapter(static_cast<std::uint8_t>(played));
    }
    // Progress is saved before the next chapter is loaded, so a failed load does not lose it. 0 is
    // stored when no chapter follows.
    settings.tutorial_chapter = next.value_or(0);
    save_settings();
    if (!hud || !hud->main_menu) {
        return_to_main_menu();
        return;
    }
    hud->main_menu->tutorial_chapter = settings.tutorial_chapter;
    if (next) {
        const std::string file = hud->main_menu->tutorial_file(*next);
        if (file.empty()) {
            std::fputs("tutorial: no such chapter\n", stderr);
        } else {
            const auto loaded = load_game(hc::path_from_utf8(file), nullptr);
            if (loaded.ok()) return;
            std::fprintf(stderr, "tutorial: %s\n", loaded.error().message.c_str());
        }
    }
    return_to_main_menu();
}

sim::GameOutcome MapViewer::local_outcome() const {
    const sim::World& world = state->world;
    // A win counts before a defeat. A player with neither has lost once the world has an outcome;
    // for a seat outside the list that outcome alone decides.
    if (local_player < world.players.size()) {
        const sim::Player& player = world.players[local_player];
        if (player.won != 0) return sim::kGameWon;
        if (player.state == sim::PlayerState::defeated) return sim::kGameLost;
    }
    return world.outcome ? sim::kGameLost : sim::kGameOpen;
}

void MapViewer::show_end_screen(sim::GameOutcome outcome, bool on_request) {
    if (!hud) return;
    // The end that comes by itself also stops the ticks; a look at the
    // rating during the game does not.
    if (!on_request) presenter.end_screen_shown = true;
    hud->open_end_screen(sim::end_screen_summary(state->world, buildings, local_player, outcome), on_request);
}

}  // namespace tavro::app
