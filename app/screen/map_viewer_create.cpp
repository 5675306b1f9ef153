/*
 * Builds a running screen from an installation and the start options. MapViewer::create runs the
 * steps in a fixed order: tables and settings, content packages, the first world, then the viewer,
 * and after it window, sound, interface with input, saved options, camera and graphics. The early
 * helpers fill plain structs because no viewer exists yet; their contents are moved into it
 * afterwards. Later helpers rely on members set by earlier ones, as MapInput takes bare pointers
 * to the window, the sound and the interface. An error from a required step ends create, while
 * missing cursors or panel files are merely reported.
 */
#include <cstdio>

#include "app/menus/main_menu.h"
#include "app/menus/multiplayer_menu.h"
#include "app/screen/map_viewer.h"
#include "app/screen/mod_rules.h"
#include "app/startup/data_folder.h"
#include "app/startup/endless_setup.h"
#include "app/startup/file_names.h"
#include "app/startup/island_presets.h"
#include "app/video/video_player.h"
#include "app/windows/display_names.h"
#include "assets/chunk_file.h"
#include "assets/cursor.h"
#include "assets/received_packages.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/platform/clock.h"
#include "net/identity.h"
#include "render/figure_sprites.h"
#include "sim/construction/ownership.h"
#include "sim/generation/new_game.h"
#include "sim/generation/package_islands.h"
#include "sim/world/load_world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hp = halvkit::platform;

namespace {

void print_mods(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) std::fprintf(stderr, "mods: %s\n", warning.c_str());
}

// The packages' content every world of this screen carries.
void give_package_content(sim::World& world, const ModRules& rules) {
    world.set_own_buildings(rules.own_buildings);
    world.set_own_figures(rules.own_figures);
    world.set_goods(rules.goods);
    world.set_resident_classes(rules.classes);
    world.set_infra_levels(rules.levels);
}

// A file that cannot be read gives nothing rather than an error, so callers fall back: to default
// settings at the start, and to an empty text in remember_player_id.
std::optional<std::string> read_text(const fs::path& path) {
    auto bytes = hc::read_file(path);
    if (!bytes.ok()) return std::nullopt;
    return std::string(bytes.value().begin(), bytes.value().end());
}

// The world the screen starts with: a placeholder for the main menu and for
// joining a host, a new game, or a game file.
hc::Result<sim::World> starting_world(const assets::GameDirectory& installation, const ViewerOptions& options,
                                      const assets::BuildingTable& buildings,
                                      const assets::FigureTable& figures, const ModRules& rules,
                                      std::span<const assets::ModPackage> packages, const ViewerSeams& seams,
                                      std::vector<std::string>& warnings, std::vector<std::string>& notes) {
    // The placeholder takes the packages' content but neither factions nor balance, and no game
    // file is read for it. It also wins over a new game when the options ask for both the menu and
    // a new game.
    const bool joining = options.multiplayer && options.multiplayer->join;
    if (options.menu || joining) {
        sim::World world(500, 350);
        world.packages = assets::content_of(packages);
        give_package_content(world, rules);
        return world;
    }
    // A Result has to hold something before the branches choose a world. Each of them replaces
    // this error or returns early with its own.
    hc::Result<sim::World> world = hc::Error{hc::ErrorKind::not_found, "no game"};
    bool halvoria_file = true;
    // The hook runs before the world is built and sees the start that the building will use: the
    // new game's own, or the one meant for game files.
    if (seams.first_world_start)
        seams.first_world_start(options.new_game ? options.new_game->start : options.world_start);
    if (options.new_game) {
        HALVKIT_TRY(const assets::TextTable texts, assets::TextTable::load(installation));
        world = sim::start_new_game(installation, buildings, texts, *options.new_game, &notes);
        if (world.ok()) name_more_players(world.value());
    } else {
        HALVKIT_TRY(const std::vector<std::uint8_t> bytes, hc::read_file(options.game_file));
        // The kind of file is told from its bytes, not from its name.
        if (sim::is_tavrolan_save(bytes)) {
            // An own savegame carries its packages' data itself.
            halvoria_file = false;
            world = sim::read_game(bytes, buildings, &warnings, &figures);
            // The scenario start consumes the world just read, so it may run only on a successful
            // read. Its own result, error included, takes the place of that world.
            if (world.ok()) {
                world = sim::start_scenario(std::move(world).value(), installation, buildings,
                                            options.world_start, &notes);
            }
        } else {
            HALVKIT_TRY(const assets::ChunkFile file, assets::ChunkFile::from_bytes(bytes));
            // The list may already hold warnings, and took_extension is to see those of this load
            // alone. With 2 before and 3 added by load_world, subspan(2) views the last 3.
            const std::size_t warned = warnings.size();
            world = sim::load_world(file, buildings, installation, &warnings, options.world_start);
            // A game this program exported carries its rules in its extension,
            // as an own savegame does; only a file without it takes today's.
            halvoria_file = !world.ok() || !sim::took_extension(
                                               file, std::span<const std::string>(warnings).subspan(warned));
        }
    }
    // Here the active packages' rules are laid over the world. A game that carries its own keeps
    // them, as replacing them would change the rules of a game already under way.
    if (world.ok() && halvoria_file) {
        sim::World& made = world.value();
        made.set_factions(rules.factions);
        made.replace_factions(rules.faction_replacements);
        made.balance = rules.balance;
        made.packages = assets::content_of(packages);
        give_package_content(made, rules);
    }
    return world;
}

// What the start-up reads before the screen exists.
struct StartTables {
    assets::BuildingTable buildings;
    assets::FigureTable figures;
    AppSettings local;
    // 0 stands for a player without an id yet.
    std::uint64_t player_id = 0;
    bool data_fixes = false;
};

// The tables, the local settings, the player id and the data fixes.
hc::Result<StartTables> load_tables_and_settings(const assets::GameDirectory& installation,
                                                 const ViewerOptions& options) {
    HALVKIT_TRY(assets::BuildingTable buildings, assets::BuildingTable::load(installation));
    HALVKIT_TRY(assets::FigureTable figures, assets::FigureTable::load(installation));
    StartTables tables{std::move(buildings), std::move(figures), AppSettings()};
    // Without a readable settings file, tables.local keeps its defaults and the start goes on.
    if (const auto text = read_text(data_folder() / "settings.cfg"))
        tables.local = parse_settings(*text, AppSettings());
    tables.player_id = tables.local.player_id;
    // A new id is written to the settings at once, so that the next start finds the same one.
    // remember_player_id can be called here because it needs no viewer.
    if (tables.player_id == 0) {
        tables.player_id = new_player_id();
        MapViewer::remember_player_id(tables.player_id);
    }
    // Both must agree: the setting has to be on, and the options must not ask for the original
    // data.
    tables.data_fixes = tables.local.data_fixes && !options.original_data;
    if (tables.data_fixes) {
        for (const std::string_view fix : assets::fixes::fix_buildings(tables.buildings)) {
            std::fprintf(stderr, "data fix %.*s\n", static_cast<int>(fix.size()), fix.data());
        }
        for (const std::string_view fix : assets::fixes::fix_figures(tables.figures)) {
            std::fprintf(stderr, "data fix %.*s\n", static_cast<int>(fix.size()), fix.data());
        }
    }
    return tables;
}

// What load_packages hands on. Parts of it go into the first world and the world starts as copies
// before take_packages moves the rest into the viewer.
struct StartPackages {
    // The installation's tables before the packages' additions, which a
    // reading of the packages later starts from again.
    assets::BuildingTable installed_buildings;
    assets::FigureTable installed_figures;
    std::vector<assets::ModPackage> packages;
    ModRules rules;
    std::vector<sim::PackageIsland> islands;
};

// The user's content packages, the rules they bring, which change the
// tables, and their islands. The islands are read here, once: the first
// world and every later one start from the same list, so that a game made
// from the same seed and packages comes out alike however it was started.
StartPackages load_packages(StartTables& tables) {
    std::vector<std::string> warnings;
    StartPackages loaded;
    loaded.packages = assets::load_mod_packages(data_folder() / "mods", warnings, tables.local.disabled_mods);
    print_mods(warnings);
    for (const assets::ContentPackage& package : assets::content_of(loaded.packages)) {
        std::fprintf(stderr, "mods: package %s\n", assets::package_label(package).c_str());
    }
    // The copies must be taken before logged_mod_rules, which changes the tables in place; after
    // it they would already hold the packages' additions.
    loaded.installed_buildings = tables.buildings;
    loaded.installed_figures = tables.figures;
    loaded.rules = logged_mod_rules(loaded.packages, tables.buildings, tables.figures);
    loaded.islands = logged_islands(loaded.packages);
    return loaded;
}

// The options with the packages' islands and climates in every world start:
// the first world's and the one later worlds of the screen start from.
ViewerOptions with_package_worlds(const ViewerOptions& options, const StartPackages& loaded) {
    // The caller's options stay untouched; create uses this copy from here on, for the first world
    // as well as for the viewer.
    ViewerOptions started = options;
    const auto give = [&](sim::WorldStart& start) {
        start.package_islands = loaded.islands;
        start.climates = loaded.rules.balance.climates;
    };
    give(started.world_start);
    // A new game has a start of its own beside world_start, so both are filled.
    if (started.new_game) give(started.new_game->start);
    return started;
}

// The seat of this player, the load warnings and world notes, the players
// and the size of the world.
void report_start(sim::World& world, const ViewerOptions& options, std::uint64_t player_id,
                  const std::vector<std::string>& warnings, const std::vector<std::string>& notes) {
    const bool joining = options.multiplayer && options.multiplayer->join;
    // A joining program has only a placeholder world, so no seat is taken in it. Otherwise the
    // seat receives a verifier made from the player id, not the id itself.
    if (!joining) sim::take_single_player(world, net::player_verifier(player_id));
    for (const std::string& warning : warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
    MapViewer::log_world_notes(notes);
    // This table serves the labels below and is gone afterwards; the screen's own banners are made
    // later in set_up_game.
    render::BannerTable report = render::BannerTable::original(nullptr, render::BannerOptions{});
    report.add_more_players();
    for (std::size_t i = 0; i < world.players.size(); ++i) {
        const sim::Player& player = world.players[i];
        const std::string label = player_label(player, static_cast<std::uint8_t>(i), report, world);
        // A seat that takes no part is told as such, without the role it
        // would play (a single player's other seats are all computers').
        if (player.state == sim::PlayerState::gone) {
            // The label is cut at its last " (", so one like "Blue (computer)" prints as "Blue".
            // Without that mark rfind gives npos and the whole label stays.
            std::fprintf(stderr, "%s, gone\n", label.substr(0, label.rfind(" (")).c_str());
        } else {
            std::fprintf(stderr, "%s, money %d\n", label.c_str(), player.gold);
        }
    }
    std::fprintf(stderr, "%zu islands, %zu ships\n", world.islands.size(), world.ships.size());
}

hc::Result<assets::Palette> load_palette(const assets::GameDirectory& installation) {
    const auto palette_file = installation.resolve("toolgfx/stadtfld.col");
    // Without the palette the viewer cannot be constructed, so the miss ends create.
    if (!palette_file) return hc::Error{hc::ErrorKind::not_found, "toolgfx/stadtfld.col not found"};
    return assets::Palette::load(*palette_file);
}

// The packages' rules and content become the screen's, with the scenarios,
// island presets and received packages they bring.
void take_packages(MapViewer& v, StartPackages& loaded) {
    // The fields are moved out one by one, so they must not be read from loaded afterwards. The
    // music and the sounds stay behind for start_sound_and_video.
    ModRules& rules = loaded.rules;
    v.factions = std::move(rules.factions);
    v.faction_replacements = std::move(rules.faction_replacements);
    v.balance = std::move(rules.balance);
    v.own_buildings = std::move(rules.own_buildings);
    v.own_figures = std::move(rules.own_figures);
    v.own_units = std::move(rules.own_units);
    v.own_ships = std::move(rules.own_ships);
    v.goods = std::move(rules.goods);
    v.resident_classes = std::move(rules.classes);
    v.infra_levels = std::move(rules.levels);
    v.package_images = std::move(rules.images);
    v.sprite_redirects = std::move(rules.building_images);
    v.package_flags = std::move(rules.flags);
    v.figure_looks = std::move(rules.figure_looks);
    // This needs the looks moved in just above, and works on the viewer's own figure table.
    assets::apply_figure_looks(v.figures, v.base_figures, v.figure_looks);
    v.installed_buildings = std::move(loaded.installed_buildings);
    v.installed_figures = std::move(loaded.installed_figures);
    v.active_packages = std::move(loaded.packages);
    // From here the packages are read through active_packages, since loaded.packages has been
    // moved from. The scenarios and the landscapes therefore have to follow that move.
    v.load_package_scenarios();
    set_package_island_presets(logged_landscapes(v.active_packages));
    std::vector<std::string> cache_warnings;
    v.cached_packages = assets::cached_packages(data_folder() / "mods-cache", cache_warnings);
    print_mods(cache_warnings);
}

// Banners, the figures of buildings and soldiers, the local player and the
// names the game gives cities and ships.
void set_up_game(MapViewer& v, const assets::GameDirectory& installation, const ViewerOptions& options,
                 std::uint64_t player_id) {
    // The banner table is given the address of the viewer's figures, not of the start-up table,
    // which was moved from when the viewer was made.
    v.banners = render::BannerTable::original(&v.figures, render::BannerOptions{options.original_flags});
    v.banners.add_more_players();
    sim::World& game = v.state->world;
    v.building_figures = render::collect_building_figures(game, v.buildings, v.figures);
    // Later steps rely on this seat: the interface, the input's unit groups and the player's name.
    v.local_player = sim::first_human_player(game);
    v.settings.player_id = player_id;
    // Texts that cannot be loaded are no error here; the names simply stay unset and none are
    // offered to the simulation.
    if (auto texts = assets::TextTable::load(installation); texts.ok()) {
        v.city_names = texts.value().section("STAEDTE");
        v.ship_names = texts.value().section("SHIPS");
        v.campaign_texts = texts.value().section("KAMPAGNE");
        v.note_texts.sections["PLAYCOL"] = texts.value().section("PLAYCOL");
        v.note_texts.sections["GAME"] = texts.value().section("GAME");
        v.presenter.set_ware_names(texts.value().section("WARE"));
        v.state->simulation.offer_names(v.city_names, v.ship_names);
    }
    v.soldier_figures.reset(game, v.buildings, v.figures);
    v.view_switches[0] = options.show_owners;
}

// SDL, the window sized from the options or the display settings, the map
// canvas and the cursors.
hc::Result<hc::Ok> open_window(MapViewer& v, const ViewerOptions& options, const DisplaySettings& display) {
    // SDL has to be up before the window and the cursors are created below.
    HALVKIT_TRY(v.sdl, hp::SdlSystem::init(hp::AppInfo{"Tavrolan", "0.6.0", "org.tavrolan.Tavrolan"}));
    v.settings.display = display;
    hp::WindowConfig config;
    config.title = "Tavrolan";
    std::tie(config.icon, config.icon_2x) = app_icon();
    // A width from the options wins, then a saved one of at least 1, then 1280.
    config.width = options.window_width > 0 ? options.window_width
                                            : (display.window.width >= 1 ? display.window.width : 1280);
    // The height option counts only together with a width. A given width of 1600 without a height,
    // beside a saved 1024 by 768, makes a window of 1600 by 768.
    config.height = options.window_width > 0 && options.window_height > 0
                        ? options.window_height
                        : (display.window.height >= 1 ? display.window.height : 800);
    config.vsync = display.vsync;
    // A width asked for means a window, so it overrides the saved fullscreen setting.
    config.fullscreen = display.fullscreen && options.window_width <= 0;
    HALVKIT_TRY(v.window, hp::Window::create(config));
    v.map_canvas = std::make_unique<render::SdlMapCanvas>(v.window->renderer());
    v.software_renderer = v.window->renderer_name() == "software";
    v.cursors = std::make_unique<hp::MouseCursors>();
    // The cursor images are set on the object made one line above, so it must exist first.
    v.load_cursors();
    return hc::Ok{};
}

// The game's sound, the packages' music and sounds, and the videos asked
// for at the start.
void start_sound_and_video(MapViewer& v, const assets::GameDirectory& installation,
                           const ViewerOptions& options, ModRules& rules) {
    // The sound is made before the interface and the input because MapInput receives a pointer to
    // it.
    v.sound = std::make_unique<GameSound>(installation, options.sound, options.music);
    v.use_game_packages(false);
    // The screen's table is rebuilt in place when its packages change, so the
    // sound may keep pointing at it.
    v.sound->set_messages(&v.messages);
    v.sound->set_package_music(std::move(rules.music));
    v.sound->set_package_sounds(rules.sounds);
    std::unique_ptr<VideoPlayer> player;
    // Without videos the player stays null, but the controller is made all the same, so v.video
    // can be used without a check.
    if (options.videos)
        player = std::make_unique<VideoPlayer>(v.window ? v.window->renderer() : nullptr, v.directory);
    v.video = std::make_unique<VideoController>(std::move(player), v.sound.get());
    v.video->set_package_videos(v.messages.package_videos);
    if (!options.videos) return;
    // The check keeps a bare pointer to the controller, so replacing v.video would need a new
    // check set on the sound.
    VideoController* video = v.video.get();
    v.sound->set_video_check([video](std::uint16_t number) { return video->available(number); });
    if (options.intro) {
        // The three requests go in as a queue in this order.
        for (const std::uint16_t number : {8, 9, 58}) video->request(number, 0, false, true, false);
        video->frame(hp::ticks_ms(), false);
    }
    if (options.video) {
        const std::uint16_t number = *options.video;
        // The fourth argument is true for the same three numbers as in the opening queue above, so
        // a video asked for by number is requested just as it is there.
        video->request(number, 0, false, number == 8 || number == 9 || number == 58, false);
    }
}

// The interface, when the options ask for the panel, and the map input with
// the unit groups it restores; the sound's listener slows a fast game down.
void make_interface_and_input(MapViewer& v, const assets::GameDirectory& installation,
                              const ViewerOptions& options, bool data_fixes) {
    if (options.panel) {
        // Missing texts do not stop the interface; it is then created with a null pointer in their
        // place.
        const auto texts = assets::TextTable::load(installation);
        v.hud = v.seams.make_hud ? v.seams.make_hud()
                                 : Hud::create(v.window->renderer(), installation, v.palette,
                                               texts.ok() ? &texts.value() : nullptr, data_fixes);
        // The start goes on without an interface, which is why the steps after this one check
        // v.hud before using it.
        if (!v.hud) std::fputs("no panel: the interface's files are missing\n", stderr);
    }
    // The callbacks below keep this bare pointer. It holds because create makes the viewer on the
    // heap, so handing over its unique_ptr does not move the object.
    MapViewer* screen = &v;
    if (v.hud) {
        // The game it shows from the start (the frames point it anew).
        v.hud->world = &v.state->world;
        v.hud->simulation = &v.state->simulation;
        v.hud->buildings = &v.buildings;
        v.hud->figures = &v.figures;
        v.hud->player = v.local_player;
        v.hud->set_available([screen](std::uint32_t id) { return screen->building_allowed(id); });
    }
    // The parts are bare pointers and references into the viewer, so the window, the sound and the
    // interface have to be in their final place by now; one made later would be unknown to the
    // input.
    v.input = std::make_unique<MapInput>(
        MapInput::Parts{v, v.buildings, v.figures, v.state.get(), &v.local_player, v.camera, v.build_tool,
                        v.commands, v.sound.get(), v.window.get(), v.hud.get(), options.original_mouse,
                        options.confirm, options.keys_file});
    v.input->load_key_settings(data_folder() / "keys.cfg");
    const sim::World& game = v.state->world;
    // A world may hold fewer groups than seats, so the seat is checked before its groups are
    // restored.
    if (v.local_player < game.unit_groups.size()) {
        v.input->selection.restore_groups(game.unit_groups[v.local_player]);
    }
    // Interface and input point at each other: the input took the interface above, and the
    // interface gets the input's selection only now that it exists.
    if (v.hud) v.hud->units = &v.input->selection;
    v.sound->set_listener(
        [screen](std::uint32_t message, std::uint16_t flags, std::optional<std::pair<double, double>> place,
                 std::optional<std::uint8_t> banner,
                 std::string_view text) { screen->hear_message(message, flags, place, banner, text); });
}

// The saved options, the player's name in a new game, the main menu, the
// message asked for and the renderer line.
void apply_options_and_names(MapViewer& v, const ViewerOptions& options, std::size_t load_warnings) {
    v.load_options();
    // Loading the options may bring the saved fullscreen back, so a width from the command line
    // turns it off again, in step with open_window.
    if (options.window_width > 0) v.settings.display.fullscreen = false;
    // The count was taken from the list filled while the first world was read, before this viewer
    // existed.
    v.report_load_problems(load_warnings);
    sim::World& game = v.state->world;
    // The name is filled in only for a fresh game at time 0 whose options left it empty. The saved
    // name is used, or the translated default when there is none.
    if (options.new_game && options.new_game->player_name.empty() && game.time_ms == 0 &&
        v.local_player < game.players.size()) {
        game.players[v.local_player].name =
            v.settings.player_name.empty() ? ui::tr("menu.default_name") : v.settings.player_name;
    }
    v.start_updater();
    if (options.menu && v.hud && v.hud->main_menu) {
        v.hud->menu_open = true;
        v.hud->main_menu->open();
    }
    // A tutorial world given on the command line starts its chapter as a
    // loaded one does.
    if (!(v.hud && v.hud->menu_open)) v.start_tutorial();
    // announce is reached only with a text to look up; a false from it means that the message is
    // unknown, which is reported and otherwise ignored.
    if (!options.message.empty() && !v.announce(options.message, {})) {
        std::fprintf(stderr, "--message: there is no message %s\n", options.message.c_str());
    }
    std::fprintf(stderr, "renderer: %s, max texture %d\n", v.window->renderer_name().c_str(),
                 static_cast<int>(v.window->max_texture_size()));
}

// The camera over the window, the ambient life's first tick, and what the
// options select.
void set_up_view(MapViewer& v, const ViewerOptions& options) {
    int width = 0;
    int height = 0;
    // The size is asked of the window rather than taken from the options, as it may have come out
    // differently, in fullscreen for one.
    v.window->output_size(width, height);
    v.pixel_scale = static_cast<std::uint32_t>(render::pixel_scale_for(v.window->display_scale(), 4));
    const sim::World& game = v.state->world;
    // World size and screen size are set before the zoom and the centring, which work on that
    // camera.
    v.camera.set_world_size(game.width, game.height);
    v.camera.set_screen(width, height, v.pixel_scale);
    v.lay_out();
    // The zoom option is capped before the cast, so 5 becomes 2 and no value beyond the third
    // level is made.
    v.camera.set_zoom(static_cast<render::Zoom>(std::min<std::uint8_t>(options.zoom, 2)), width / 2.0,
                      height / 2.0);
    v.camera.center_on(v.home_tile());
    v.observe_ticks();
    v.ambient.tick(game, v.buildings, v.figures);
    if (options.select_building && v.hud) {
        const ViewerOptions::BuildingRef& at = *options.select_building;
        // The island's index is tested first because the size tests after it read that island.
        if (at.island < game.islands.size() && at.x < game.islands[at.island].map.width &&
            at.y < game.islands[at.island].map.height) {
            const sim::WorldIsland& island = game.islands[at.island];
            // The option counts tiles from the island's corner, while the camera wants tiles of
            // the world. Tile 7, 3 on an island at 100, 50 is world tile 107, 53.
            v.camera.center_on({island.x + at.x, island.y + at.y});
            Selection chosen;
            chosen.kind = Selection::Kind::building;
            chosen.island = at.island;
            chosen.x = at.x;
            chosen.y = at.y;
            v.hud->set_selection(chosen);
        }
    }
    // --select names ships and land units by their place in the game's lists.
    const auto index = [](std::int32_t n, std::size_t size) {
        return n >= 0 && static_cast<std::size_t>(n) < size;
    };
    if (options.select_ship && index(*options.select_ship, game.ships.size())) {
        const sim::Ship& ship = game.ships[static_cast<std::size_t>(*options.select_ship)];
        // The place in the list serves only to find the ship; the selection holds its id.
        v.input->selection.select(game, ui::UnitRef{ui::UnitRef::kShip, ship.id});
        v.camera.center_on({ship.x, ship.y});
    }
    if (options.select_unit && index(*options.select_unit, game.soldiers.size())) {
        const sim::Soldier& unit = game.soldiers[static_cast<std::size_t>(*options.select_unit)];
        v.input->selection.select(game, ui::UnitRef{ui::UnitRef::kSoldier, unit.id});
        // A soldier's position is divided by 4096 to give the tile, so 40960 is tile 10. A
        // negative one is raised to 0 first, as it would wrap round in the unsigned type.
        v.camera.center_on({static_cast<std::uint32_t>(std::max(unit.x, 0) / 4096),
                            static_cast<std::uint32_t>(std::max(unit.y, 0) / 4096)});
    }
}

// The graphics, the current level first and waited for unless the main menu
// is shown; then multiplayer.
hc::Result<hc::Ok> load_graphics_and_multiplayer(MapViewer& v, const ViewerOptions& options) {
    v.reached("preloading");
    v.start_preloading();
    // This call can fail and then ends create. Under an open menu it is skipped, and the
    // preloading started above goes on by itself.
    if (!(v.hud && v.hud->menu_open)) {
        HALVKIT_TRY(std::ignore, v.ensure_graphics(v.camera.view.zoom));
    }
    if (!options.multiplayer) return hc::Ok{};
    // Multiplayer comes last, when the interface that shows its progress is in place.
    HALVKIT_TRY(std::ignore, v.start_multiplayer());
    // A joining program shows how far the connection has come.
    if (v.client_session() && v.hud && v.hud->multiplayer_menu) {
        v.hud->open_multiplayer("");
        v.hud->multiplayer_menu->show_connecting(options.multiplayer->host + ":" +
                                                 std::to_string(options.multiplayer->port));
    }
    return hc::Ok{};
}

}  // namespace

// Changes the one line with the id and writes the text back, so other settings in the file
// survive. A file that cannot be read counts as empty and is made anew.
void MapViewer::remember_player_id(std::uint64_t id) {
    const fs::path folder = data_folder();
    const std::string text =
        set_setting_line(read_text(folder / "settings.cfg").value_or(""), "player_id", player_id_text(id));
    std::error_code ignored;
    // The error is ignored on purpose: if the folder is really missing, the write below fails and
    // is reported.
    fs::create_directories(folder, ignored);
    const auto written = hc::write_file_atomic(
        folder / "settings.cfg", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written.ok()) std::fprintf(stderr, "settings: %s\n", written.error().message.c_str());
}

void MapViewer::log_world_notes(const std::vector<std::string>& notes) {
    for (const std::string& note : notes) std::fprintf(stderr, "new world: %s\n", note.c_str());
}

void MapViewer::load_cursors() {
    const auto library = directory.resolve("Language.dll");
    // Missing or unreadable cursors leave the ones already in use; the start does not depend on
    // them.
    if (!library) {
        std::fputs("cursors: Language.dll is missing\n", stderr);
        return;
    }
    const auto bytes = hc::read_file(*library);
    if (!bytes.ok()) {
        std::fprintf(stderr, "cursors: %s\n", bytes.error().message.c_str());
        return;
    }
    const std::pair<std::uint16_t, hp::MouseCursors::Shape> wanted[] = {
        {122, hp::MouseCursors::Shape::pointer}, {125, hp::MouseCursors::Shape::pick}};
    for (const auto& [resource, shape] : wanted) {
        const auto cursor = assets::read_cursor(bytes.value(), resource);
        if (!cursor.ok()) {
            std::fprintf(stderr, "cursors: %s\n", cursor.error().message.c_str());
            // One cursor that cannot be read does not keep the other from being tried.
            continue;
        }
        const assets::CursorImage& image = cursor.value();
        if (!cursors->set_image(shape, image.width, image.height, image.hot_x, image.hot_y, image.rgba)) {
            std::fprintf(stderr, "cursors: %s\n", SDL_GetError());
        }
    }
}

// The order of the steps matters: packages change the tables before a world is made from them, and
// the viewer takes over both. On an error after the viewer is made, its unique_ptr releases what
// has been built so far.
hc::Result<std::unique_ptr<MapViewer>> MapViewer::create(const assets::GameDirectory& installation,
                                                         const ViewerOptions& given, Seams seams) {
    HALVKIT_TRY(StartTables tables, load_tables_and_settings(installation, given));
    StartPackages loaded = load_packages(tables);
    const ViewerOptions options = with_package_worlds(given, loaded);
    // No viewer exists at this point, so the hook gets null; later milestones go through
    // v.reached.
    if (seams.milestone) seams.milestone(nullptr, "tables");
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    HALVKIT_TRY(sim::World world, starting_world(installation, options, tables.buildings, tables.figures,
                                                 loaded.rules, loaded.packages, seams, warnings, notes));
    report_start(world, options, tables.player_id, warnings, notes);

    HALVKIT_TRY(assets::Palette palette, load_palette(installation));
    // The tables, the world and the seams are moved in here, so the local ones must not be used
    // after this. What is still read from tables below is the player id, the local settings and
    // the data fixes flag.
    auto viewer = std::make_unique<MapViewer>(installation, std::move(tables.buildings), std::move(world),
                                              palette, std::move(tables.figures), options, std::move(seams));
    MapViewer& v = *viewer;
    // The rules must reach the viewer before set_up_game, which reads its buildings and figures
    // after the packages' looks have been applied.
    take_packages(v, loaded);
    set_up_game(v, installation, options, tables.player_id);
    v.reached("world");

    HALVKIT_TRY(std::ignore, open_window(v, options, tables.local.display));
    v.reached("window");
    // loaded.rules is used once more here, for the music and sounds that take_packages left in it.
    start_sound_and_video(v, installation, options, loaded.rules);
    make_interface_and_input(v, installation, options, tables.data_fixes);
    apply_options_and_names(v, options, warnings.size());
    set_up_view(v, options);
    HALVKIT_TRY(std::ignore, load_graphics_and_multiplayer(v, options));
    return viewer;
}

}  // namespace tavro::app
