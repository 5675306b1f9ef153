/*
 * Turns a file on disk into the running game. The file is read into a world, which either replaces
 * the game at once or waits in pending_load until the hud's question of which player to take is
 * answered. Both ways meet in replace_world, which builds the new GameState beside the old one,
 * and in adopt_state, which swaps it in and resets what the screen kept about the old game. The
 * building and figure tables belong to the viewer and are shared by successive games, so a failed
 * start has to put them back.
 */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

#include "app/hud/tutorial.h"
#include "app/menus/scenario_lists.h"
#include "app/screen/map_viewer.h"
#include "app/windows/display_names.h"
#include "assets/chunk_file.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "net/identity.h"
#include "render/figure_sprites.h"
#include "sim/building_values.h"
#include "sim/generation/new_game.h"
#include "sim/world/load_world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

// Cuts at the first colon only: "a:b:c" gives "b:c", and an id without a colon comes back whole.
std::string banner_id_name(std::string_view banner) {
    const std::size_t colon = banner.find(':');
    return std::string(colon == std::string_view::npos ? banner : banner.substr(colon + 1));
}

// An empty list means that no question is needed: the verifier is 0, fewer than two humans play,
// or one of their seats already bears this player's verifier. Otherwise the order of the seats
// matters, since the answer comes back as an index into it.
std::vector<std::uint8_t> MapViewer::player_choice(const sim::World& world) const {
    const std::uint64_t verifier = net::player_verifier(settings.player_id);
    std::vector<std::uint8_t> humans = sim::human_players(world);
    if (verifier == 0 || humans.size() < 2) return {};
    for (const std::uint8_t seat : humans) {
        if (world.players[seat].player_id == verifier) return {};
    }
    return humans;
}

// Ok also covers a load that still waits for the player's answer; until then the old game stays in
// place. Null rules make replace_world fall back on options.rules.
hc::Result<hc::Ok> MapViewer::load_game(const fs::path& file, const sim::Rules* rules) {
    // No save may run while the game is replaced.
    finish_autosave(true);
    HALVKIT_TRY(std::ignore, end_finished_session());
    if (sound) sound->prefill();
    std::size_t problems = 0;
    HALVKIT_TRY(sim::World world, read_world(file, &problems));
    // Dropped only after the new file was read, so a file that cannot be read leaves an earlier
    // question standing.
    pending_load.reset();

    std::vector<std::uint8_t> humans = player_choice(world);
    if (!humans.empty()) {
        PendingLoad pending;
        for (const std::uint8_t seat : humans) {
            const sim::Player& player = world.players[seat];
            Hud::ChoiceOption option;
            option.label = player_name(player);
            // A colour beyond the banner table leaves the label as the bare player name.
            if (player.colour < banners.banners.size()) {
                option.label += " (" + banner_id_name(banners.banners[player.colour].id) + ")";
            }
            option.banner = player.colour;
            pending.options.push_back(std::move(option));
        }
        pending.world = std::move(world);
        pending.file = file;
        // Copied, because the caller's rules may sit in a menu event that is gone by the time the
        // answer comes.
        if (rules) pending.rules = *rules;
        // Clamped rather than cut off: 5000000000 problems would become 4294967295, where a plain
        // cast would give 705032704.
        pending.problems = static_cast<std::uint32_t>(std::min<std::size_t>(problems, UINT32_MAX));
        pending.humans = std::move(humans);
        // Stored before the question is asked, as the hud gets its options from here.
        pending_load = std::move(pending);
        if (hud) {
            hud->ask_choice(ui::tr("dialog.choose_player"), pending_load->options);
        } else {
            // Without a hud nobody can answer, so the first human seat is taken.
            finish_pending_load(0);
        }
        return hc::Ok{};
    }
    HALVKIT_TRY(std::ignore, replace_world(std::move(world), file, rules));
    log_state_hash("after loading");
    report_load_problems(problems);
    return hc::Ok{};
}

void MapViewer::answer_pending_load(std::int32_t value) {
    // A negative answer counts as the first option, so -1 gives index 0.
    finish_pending_load(value < 0 ? 0 : static_cast<std::size_t>(value));
}

void MapViewer::finish_pending_load(std::size_t index) {
    if (!pending_load) return;
    // Taken out and cleared before anything else happens, so that a second answer finds nothing to
    // do.
    PendingLoad pending = std::move(*pending_load);
    pending_load.reset();
    // Guards the index below, where size() - 1 would wrap around for an empty list.
    if (pending.humans.empty()) return;
    // An index past the end picks the last seat: with three humans, 7 becomes 2.
    const std::uint8_t seat = pending.humans[std::min(index, pending.humans.size() - 1)];
    sim::take_player(pending.world, seat, net::player_verifier(settings.player_id));
    const auto replaced =
        replace_world(std::move(pending.world), pending.file, pending.rules ? &*pending.rules : nullptr);
    if (!replaced.ok()) {
        notify(ui::tr("notice.load_failed", {ui::error_text(replaced.error(), "load")}),
               "notice.load_failed");
        return;
    }
    log_state_hash("after loading");
    report_load_problems(pending.problems);
    const std::string path = hc::path_to_utf8(pending.file);
    std::fprintf(stderr, "game loaded as player %u: %s\n", static_cast<unsigned>(seat), path.c_str());
    // The plain notice of success is left out when problems are on record.
    if (load_problems != 0) return;
    const std::string name = hc::path_to_utf8(pending.file.filename());
    notify(ui::tr("notice.game_loaded", {hc::utf8_to_cp1252(name)}), "notice.game_loaded " + name);
}

// Tells the two formats apart by content, not by file name. When the file or its chunks cannot be
// read the function returns early and leaves *warnings unwritten, so the caller sets it
// beforehand.
hc::Result<sim::World> MapViewer::read_world(const fs::path& file, std::size_t* warnings) const {
    HALVKIT_TRY(const std::vector<std::uint8_t> bytes, hc::read_file(file));
    std::vector<std::string> said;
    std::vector<std::string> notes;
    // Only a starting value; both branches below overwrite it or return.
    hc::Result<sim::World> result = hc::Error{hc::ErrorKind::damaged, "unread"};
    if (sim::is_tavrolan_save(bytes)) {
        // An own savegame carries its packages' data itself.
        auto read = sim::read_game(bytes, buildings, &said, &figures);
        if (read.ok()) {
            result = sim::start_scenario(std::move(read).value(), directory, buildings, options.world_start,
                                         &notes);
        } else {
            result = read.error();
        }
    } else {
        HALVKIT_TRY(const assets::ChunkFile chunks, assets::ChunkFile::from_bytes(bytes));
        result = sim::load_world(chunks, buildings, directory, &said, options.world_start);
        if (result.ok()) give_mod_content(result.value());
    }
    for (const std::string& warning : said) std::fprintf(stderr, "warning: %s\n", warning.c_str());
    log_world_notes(notes);
    // Counts what the readers said, not the notes: two warnings and three notes give 2.
    if (warnings != nullptr) *warnings = said.size();
    if (result.ok() && seams.world_read) seams.world_read(result.value());
    return result;
}

// Rebuilds the shared tables from their base versions and the running world's values, for when
// make_state fails after the staged rules or the new world may have changed them.
void MapViewer::restore_tables() {
    if (!state) return;
    const sim::World& world = state->world;
    sim::apply_building_values(buildings, base_buildings, world.balance);
    sim::apply_resident_classes(buildings, base_buildings, world.resident_classes);
    sim::apply_infra_levels(buildings, base_buildings, world.levels);
    // Told after all three passes over the buildings, so that the tool sees the finished table.
    build_tool.table_replaced();
    sim::apply_figure_values(figures, base_figures, world.balance);
}

// The running state is left alone until adopt_state, so an exception while building the new one is
// returned as an error and the old game goes on.
hc::Result<hc::Ok> MapViewer::replace_world(sim::World world, const fs::path& file, const sim::Rules* rules) {
    // In a session the seats are the session's.
    if (!net_session) sim::take_single_player(world, net::player_verifier(settings.player_id));
    // The old game goes with its tables; the new one is made with the staged.
    if (package_rules_staged) apply_package_rules(false);
    std::unique_ptr<GameState> next;
    try {
        next = make_state(std::move(world), rules ? *rules : options.rules, false);
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would also catch bad_alloc.
        restore_tables();
        return hc::Error{hc::ErrorKind::platform, "not enough memory for the game"};
    } catch (const std::exception& failure) {
        restore_tables();
        return hc::Error{hc::ErrorKind::platform, std::string("the game could not start: ") + failure.what()};
    }
    adopt_state(std::move(next), file);
    return hc::Ok{};
}

// The observer sits on one simulation, so every adopted state needs this call. It captures the
// viewer, not the ambient object, and so survives adopt_state assigning a new one.
void MapViewer::observe_ticks() {
    state->simulation.set_tick_observer(
        [this](const sim::World& now) { ambient.tick(now, buildings, figures); });
}

// The order is fixed: clear what refers to the old game, swap, repoint, free the old state, then
// rebuild from the new world. A null state changes nothing.
void MapViewer::adopt_state(std::unique_ptr<GameState> next, const fs::path& file) {
    if (!next) return;
    const auto told = [this](std::string_view step) {
        if (seams.adopting) seams.adopting(step);
    };
    if (test_play) test_play->in_test_game = false;
    // An editor session outlives the change only if the incoming state is itself being edited.
    if (editor_session && !next->editing) {
        editor_session.reset();
        options.editor = false;
        if (input) input->editor_open = false;
        if (hud) hud->set_editing(false);
    }
    if (video) video->reset();
    told("video reset");
    // The previous game's end, and the question of quitting it.
    presenter.pending_end.reset();
    presenter.end_screen_shown = false;
    presenter.announced_rivals.clear();
    told("presenter cleared");
    quit_asked = false;
    if (input) input->reset_game();
    told("input reset_game");
    ship_trail.clear();
    tick_fraction = {1.0, 1.0};
    build_tool.set_mode(BuildTool::Mode::none);
    told("tool mode 0");

    // Nothing may point into the old state once it goes: the sink, the map
    // input and the interface read the new one from the swap on.
    std::swap(state, next);
    commands.simulation = &state->simulation;
    if (input) input->parts.state = state.get();
    if (hud) {
        hud->world = &state->world;
        hud->simulation = &state->simulation;
    }
    // Since the swap this holds the old game. Freed any earlier, commands, input and hud would
    // point at a dead state.
    next.reset();

    const sim::World& world = state->world;
    identity_override.reset();
    if (!file.empty() && !state->editing) {
        if (const auto part = campaign_part_of(file))
            identity_override = std::make_pair(part->first, std::uint32_t{part->second});
    }
    use_game_packages(false);
    options.game_file = file;
    title_clock = 0;
    // Starts at the game's own clock, which need not be zero in a loaded game.
    autosave_clock = state->simulation.clock_ms;
    autosave_interval = -1;
    warn_if_state_damaged();
    state->simulation.offer_names(city_names, ship_names);
    observe_ticks();

    if (state->editing) {
        local_player = sim::kNoPlayer;
    } else {
        local_player = net_session ? net_session->seat : sim::first_human_player(world);
    }
    // A player number outside the table, as may happen while editing, restores no groups.
    if (input && local_player < world.unit_groups.size()) {
        input->selection.restore_groups(world.unit_groups[local_player]);
    }
    building_figures = render::collect_building_figures(world, buildings, figures);
    production_phases.clear();
    stock_notes.notes.clear();
    soldier_figures.reset(world, buildings, figures);
    walker_figures.clear();
    cart_figures = render::CartFigures{};
    ambient = render::Ambient(ambient_config());
    // Fills the new ambient once now instead of waiting for the first simulation tick.
    ambient.tick(world, buildings, figures);
    combat_effects.reset();
    effect_figures.clear();
    figures_cache = FiguresCache{};
    zoom_target = 0.0;
    ++construction_counter;

    if (hud) {
        hud->world = &world;
        hud->simulation = &state->simulation;
        hud->buildings = &buildings;
        hud->figures = &figures;
        hud->player = local_player;
        hud->reset_game();
        told("hud new game and reset_game");
        start_tutorial();
    }
    camera.set_world_size(world.width, world.height);
    camera.center_on(home_tile());
    told("camera size and centre");
}

void MapViewer::start_tutorial() {
    // The chapter comes from the settings, not from the world, so it has to be stored there before
    // the game is loaded.
    if (!hud || state->world.tutorial != 1 || state->editing || net_session) return;
    const std::uint8_t chapter = settings.tutorial_chapter;
    hud->set_tutorial(chapter);
    hud->options_model.mission_window = true;
    if (sound) sound->speak(Tutorial::speech(chapter), 1);
}

sim::GameIdentity MapViewer::game_identity() const {
    sim::GameIdentity identity = sim::game_identity(state->world);
    // An override of campaign 2, mission 5 replaces both numbers, but not where the world's own
    // campaign is 255. A test play can only add no_scores, never clear it.
    if (identity_override && identity.campaign != 255) {
        identity.campaign = static_cast<std::int32_t>(identity_override->first);
        identity.mission = static_cast<std::int32_t>(identity_override->second);
    }
    identity.no_scores = identity.no_scores || test_play.has_value();
    return identity;
}

}  // namespace tavro::app
