#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/editor/editor_files.h"
#include "app/editor/editor_model.h"
#include "app/editor/editor_request.h"
#include "app/editor/editor_session.h"
#include "app/hud/hud.h"
#include "app/hud/stock_notes.h"
#include "app/input/build_tool.h"
#include "app/input/command_sink.h"
#include "app/input/map_input.h"
#include "app/menus/game_settings_menu.h"
#include "app/menus/host_setup.h"
#include "app/menus/mods_menu.h"
#include "app/menus/multiplayer_event.h"
#include "app/menus/multiplayer_texts.h"
#include "app/screen/catchment_display.h"
#include "app/screen/fertility_view.h"
#include "app/screen/game_state.h"
#include "app/sound/game_sound.h"
#include "app/startup/app_settings.h"
#include "app/startup/endless_setup.h"
#include "app/startup/restart_after_update.h"
#include "app/startup/save_slots.h"
#include "app/startup/viewer_options.h"
#include "app/update/update_menu.h"
#include "app/update/updater.h"
#include "app/video/video_controller.h"
#include "app/windows/event_presenter.h"
#include "app/windows/message_table.h"
#include "app/windows/template_store.h"
#include "assets/building_table.h"
#include "assets/campaign_progress.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/goods.h"
#include "assets/interface_sprite.h"
#include "assets/mod_package.h"
#include "assets/package_figures.h"
#include "assets/package_images.h"
#include "assets/package_scenarios.h"
#include "assets/sprite_sheet.h"
#include "assets/text_table.h"
#include "editor/special_pieces.h"
#include "editor/units.h"
#include "halvkit/core/result.h"
#include "halvkit/platform/mouse_cursors.h"
#include "halvkit/platform/window.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "net/lan.h"
#include "net/session.h"
#include "render/ambient.h"
#include "render/animation.h"
#include "render/banner.h"
#include "render/building_figure.h"
#include "render/camera.h"
#include "render/cart_figures.h"
#include "render/combat_effects.h"
#include "render/graphics_preloader.h"
#include "render/sdl/sdl_map_canvas.h"
#include "render/ship_trail.h"
#include "render/soldier_figures.h"
#include "render/walker_figures.h"
#include "render/world_draw_list.h"
#include "sim/balance.h"
#include "sim/construction/build_plan.h"
#include "sim/generation/new_game.h"
#include "sim/save/savegame.h"
#include "sim/towns/upkeep.h"
#include "sim/world/faction.h"
#include "sim/world/game_identity.h"

namespace tavro::app {

class MainMenu;
struct MultiplayerModel;
struct MenuEvent;

// One 32-bit draw of a random source; an error when it cannot be read.
using RandomDraw32 = std::function<halvkit::core::Result<std::uint32_t>()>;

// Draws from the system's random device, "/dev/urandom", opened for each draw.
halvkit::core::Result<std::uint32_t> system_random_draw();

// Fills a new endless game's options from the setup: a copy of the world
// start with the seed and the setup's rule bytes, the variant (the seed mod
// 3), and for an own world its settings with at most twelve players.
void endless_world(sim::NewGameOptions& options, const sim::WorldStart& start, const EndlessSetup& setup,
                   std::uint64_t seed);

// One island map cell as it was before a preview wrote into it.
struct SavedCell {
    std::uint16_t island = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    sim::MapCell cell;
};

// The autosave's encoding, packing and writing, as one replaceable unit.
struct AutosaveIo {
    std::function<halvkit::core::Result<std::vector<std::uint8_t>>(
        const sim::World&, const assets::BuildingTable&, const sim::Simulation*)>
        encode = sim::encode_game;
    std::function<halvkit::core::Result<std::vector<std::uint8_t>>(const std::vector<std::uint8_t>&,
                                                                   const sim::SaveOptions&)>
        pack = sim::pack_game;
    std::function<halvkit::core::Result<halvkit::core::Ok>(const std::filesystem::path&,
                                                           std::span<const std::uint8_t>)>
        write;  // empty: write_save_file
};

class MapViewer;

// What a test may put in place of the real parts.
struct ViewerSeams {
    // Made in place of Hud::create when set.
    std::function<std::unique_ptr<Hud>()> make_hud;
    // Told of each part the destructor releases explicitly, in order.
    std::function<void(std::string_view)> released;
    AutosaveIo autosave;
    // Prepares a zoom level in place of the installation's sheets when set.
    render::GraphicsPreloader::Preparer prepare_graphics;
    // The steady clock the tick gate reads, when a test sets one.
    std::function<std::chrono::steady_clock::time_point()> steady_now;
    // Called by the tick gate and by render's previews, to let a test look on.
    std::function<void()> before_tick;
    // Told of each step of a frame's multiplayer work, in order.
    std::function<void(std::string_view)> multiplayer_step;
    std::function<void()> during_preview;
    // Answers the build previews' checks in place of the build check when set:
    // the order, whether it is a blueprint plan, the plan to fill.
    std::function<void(const sim::BuildOrder&, bool, sim::BuildPlan&)> plan_build;
    // Told of every event that goes on to the map input.
    std::function<void(const SDL_Event&)> input_seen;
    // Told of each kind of event the frame takes, in order, and of each
    // island whose building figures are gathered again.
    std::function<void(std::string_view, std::size_t)> events_taken;
    // Told of each list of the presenter's results the screen plays.
    std::function<void(std::size_t)> notices_shown;
    std::function<void(std::uint16_t)> figures_rebuilt;
    // Told as each step of the start-up ends, for measuring it: "tables"
    // (before the screen exists, so with none), "world", "window",
    // "preloading", for every zoom level installed "installing GFX" and
    // "installed GFX" (or MGFX, SGFX), and "presented" after every frame shown.
    std::function<void(MapViewer*, std::string_view)> milestone;
    // Called by make_state once the live tables carry the new game's
    // values, before the state is built; a test may throw from it.
    std::function<void()> making_state;
    // Given every world that read_world made, before it is used; a test may
    // seat persons in it (no game file keeps the seats' player ids yet).
    std::function<void(sim::World&)> world_read;
    // Told of each outside call of adopting a game, in order.
    std::function<void(std::string_view)> adopting;
    // The running game's identity for its results, in place of the world's.
    std::function<sim::GameIdentity()> game_identity;
    // Given the world start that the first world (a new game or the game
    // file of the options) is made from, before it is made.
    std::function<void(const sim::WorldStart&)> first_world_start;
    // The real clock in ms that the editor's recovery file is timed by, in
    // place of SDL's when set.
    std::function<std::uint64_t()> real_ms;
    // Adjusts the updater's configuration before it is made; when set, the
    // updater is made also for runs with a frame count or scripted input.
    std::function<void(Updater::Config&)> updater_config;
    // Opens an https address in the browser in place of SDL_OpenURL.
    std::function<halvkit::core::Result<halvkit::core::Ok>(const std::string&)> open_url;
    // The seed of the editor's dice preview, in place of the system's
    // random device when set.
    std::function<std::uint64_t()> dice_seed;
    // Told of each compile the script page's model makes of the map script.
    std::function<void()> script_check;
};

// The frame's gate before each tick: the first tick always runs; later ones
// only before the deadline, unless the clock is the fixed one.
struct TickGate {
    bool first = true;
    bool limited = true;
    std::chrono::steady_clock::time_point deadline;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void()> capture;

    bool operator()();
};

// The mouse cursor's shape: hidden under a covering video, the picking
// cursor while the game's interface picks a target, else the pointer.
halvkit::platform::MouseCursors::Shape cursor_shape(bool video_covers, Hud* hud);

// A mouse-wheel, key or button event of the scripted input, as SDL gets it.
SDL_Event scripted_event(const ViewerOptions::ScriptedInput& entry);

// The map canvas's pixel budget for a w x h window: TAVRO_MAP_CANVAS's whole
// decimal value v as v x w x h (0 when v is 0 or below), else (2 - software)
// x w x h; at most 16,777,216 and never overflowing.
std::int64_t canvas_budget(std::optional<std::string_view> setting, bool software, std::int64_t width,
                           std::int64_t height);

// The arms flag of a soldier from the screen points at its foot, the
// flag's top and its tip: none for a point that is not finite or a soldier
// beyond the map's sides (by a box width) or its top and bottom.
std::optional<Hud::UnitArms> arms_entry(double foot_x, double foot_y, double top_y, double tip_y,
                                        const ui::Rect& map);

// The program's central object: the installation and its tables, the
// packages' data, the running game, the window with its graphics, the sound,
// the interface and the map input. One exists per run, made by `create` and
// destroyed by main.
class MapViewer final : public MapInput::Host {
public:
    using Seams = ViewerSeams;
    using EditorSession = app::EditorSession;
    using IslandPlacing = app::IslandPlacing;
    // The program that starts after the frame loop ended for an update.
    using Restart = UpdateRestart;
    // The update question that the question box shows.
    enum class UpdateQuestion : std::uint8_t { none = 0, check_at_start = 1, offer = 2 };
    // Called by a preview for every island tile before it writes into it.
    using SaveTile = std::function<void(std::uint16_t island, std::uint32_t x, std::uint32_t y)>;

    // A loaded game that waits for the local person to choose a seat.
    struct PendingLoad {
        sim::World world{0, 0};
        std::filesystem::path file;
        std::optional<sim::Rules> rules;  // none: the file's own stand
        std::uint32_t problems = 0;
        std::vector<std::uint8_t> humans;  // the human seats, in the world's order
        std::vector<Hud::ChoiceOption> options;
    };

    // The autosave under way: its writer's result and what it was started with.
    struct AutosaveJob {
        std::future<halvkit::core::Result<halvkit::core::Ok>> result;
        std::uint8_t humans = 0;
        std::int32_t minutes = 0;
        std::uint64_t encode_us = 0;
        std::chrono::steady_clock::time_point started;
    };

    static halvkit::core::Result<std::unique_ptr<MapViewer>> create(const assets::GameDirectory& installation,
                                                                    const ViewerOptions& options,
                                                                    Seams seams = {});

    MapViewer(assets::GameDirectory installation, assets::BuildingTable building_table, sim::World world,
              assets::Palette colours, assets::FigureTable figure_table, ViewerOptions viewer_options,
              Seams seams = {});
    ~MapViewer() override;
    MapViewer(const MapViewer&) = delete;
    MapViewer& operator=(const MapViewer&) = delete;

    // Writes the line "player_id" of settings.cfg.
    static void remember_player_id(std::uint64_t id);
    static void log_world_notes(const std::vector<std::string>& notes);

    // A game state over the world; the tables' values are applied anew from
    // the base tables. Unless restoring, or the world brings its own rules,
    // the rules' values join the world's balance first.
    std::unique_ptr<GameState> make_state(sim::World world, const sim::Rules& rules, bool restoring);
    void warn_if_state_damaged() const;
    // Loads a savegame or scenario, with `rules` when given, and makes it the
    // running game; an error leaves the running game as it was. A game of
    // several persons that does not know the local one waits in
    // `pending_load` for the choice of seat.
    halvkit::core::Result<halvkit::core::Ok> load_game(const std::filesystem::path& file,
                                                       const sim::Rules* rules);
    // Finishes the pending load with the human seat at `index` of its list
    // (beyond it: the last); nothing without a pending load.
    void finish_pending_load(std::size_t index);
    // The question box's answer for the pending load: below 0 the first seat.
    void answer_pending_load(std::int32_t value);
    // The human seats the local person must choose among; empty when the
    // world knows the person, has fewer than two or no id is set.
    std::vector<std::uint8_t> player_choice(const sim::World& world) const;
    // A game file of either format as a world, its warnings logged and
    // counted through `warnings` when given.
    halvkit::core::Result<sim::World> read_world(const std::filesystem::path& file,
                                                 std::size_t* warnings) const;
    // Makes the running game of `world` (with the default rules when `rules`
    // is null) and adopts it; a failure leaves the running game and its
    // tables as they were.
    halvkit::core::Result<halvkit::core::Ok> replace_world(sim::World world,
                                                           const std::filesystem::path& file,
                                                           const sim::Rules* rules);
    // The running game's tables take its world's values again.
    void restore_tables();
    // The packages' content every world of this screen carries.
    void give_mod_content(sim::World& world) const;
    // Installs `next` as the running game, played from `file`, and resets all
    // that belonged to the game before; the old state is destroyed here.
    void adopt_state(std::unique_ptr<GameState> next, const std::filesystem::path& file);
    // The simulation's tick observer: the ambient life after every tick.
    void observe_ticks();
    // The running game's identity, with the campaign part of its file and
    // a test play marked.
    sim::GameIdentity game_identity() const;
    // A tutorial world (not in the editor) starts the tutorial at the
    // settings' chapter with the mission strip open and its speech.
    void start_tutorial();
    void load_cursors();

    // New games the front-end asks for. Either leaves the running game as it
    // was on failure.
    // A package scenario by its full id, possibly as part `part` (from 0) of
    // the package campaign `campaign`, with the carry-over of the part before.
    halvkit::core::Result<halvkit::core::Ok> start_package_scenario(const std::string& scenario,
                                                                    const sim::Rules* rules,
                                                                    const std::string& campaign,
                                                                    std::uint8_t part);
    // An endless game of Halvoria's endless file of that kind (at most 3), or
    // on a world of its own, with the player's banner and name.
    halvkit::core::Result<halvkit::core::Ok> start_endless(std::uint8_t endless_kind, std::uint16_t banner,
                                                           const std::string& name,
                                                           const EndlessSetup& setup);
    // Records a won package campaign part and leaves its carry file for the
    // next part; a write failure is only logged.
    void record_campaign_part(assets::CampaignProgress& progress, const sim::World::CampaignPart& part);
    // What the menus compute their world previews with, on worker threads:
    // it owns copies of the installation, the live building table and the
    // world start as they are now.
    PreviewMaker preview_maker(bool multiplayer) const;
    // The carry files of package campaigns.
    std::filesystem::path campaign_folder() const;

    // Content packages.
    void use_game_packages(bool force);
    void load_package_scenarios();
    // The packages of the mods folder, then the received ones.
    std::vector<assets::ModPackage> known_packages() const;
    // The packages whose rules make the tables: the mods folder's, each
    // replaced by a package of its id received for a joined game, then the
    // other packages received for it.
    std::vector<assets::ModPackage> rule_packages() const;
    // The tables, lists, sounds and (when `graphics`, or when they changed)
    // the graphics made anew from the installation's tables and the rules of
    // `rule_packages()`; the running world keeps what it was made with.
    void apply_package_rules(bool graphics);
    // Only the unchanged tables and the lists made anew, for the next world
    // to read and be made with; the running game's tables, sounds and
    // graphics follow when that world replaces it, since the running game
    // points into its tables.
    void stage_package_rules();
    // Reads the mods folder again and rebuilds the tables, lists, sounds and
    // (when `graphics`, or when they changed) the graphics made from it; the
    // running world keeps what it was made with.
    void reload_mods(bool graphics);
    // Reads every package again and gives the running game the new ones.
    void reload_packages() override;
    // Switches a package on or off with what it needs or what needs it;
    // gives the mods page's message.
    std::string toggle_mod(const std::string& id);
    // Copies the received package of that cache folder into the mods folder
    // and turns it on; gives the mods page's message.
    std::string adopt_mod(const std::filesystem::path& folder);
    // The mods page's model: the mods folder's packages, then the received ones.
    ModsModel mods_model() const;
    void apply_language();

    // Options, notices and quitting.
    void load_options();
    void report_load_problems(std::size_t count);
    bool announce(std::string_view id, const MessageTable::Fields& fields,
                  std::optional<std::pair<double, double>> point = std::nullopt,
                  std::optional<std::uint8_t> banner = std::nullopt);
    // The presenter's output in order: announcements to the sound (and their
    // videos), videos, and results to the high scores and campaign progress.
    void show_notices(const std::vector<PresenterOutput>& notices);
    // The scripts' notes to the log (failures also as notices) and their
    // messages to the local player.
    void apply_script_output();
    void lay_out();

    // Saving.
    void save_settings();
    halvkit::core::Result<halvkit::core::Ok> save_game(const std::filesystem::path& path);
    halvkit::core::Result<halvkit::core::Ok> save_slot(std::size_t slot, std::string name);
    void apply_display(const DisplaySettings& display);
    halvkit::core::Result<std::filesystem::path> prepare_save(const std::filesystem::path& path);
    void autosave_if_due();
    void finish_autosave(bool wait);
    std::filesystem::path save_folder() const;
    std::uint8_t human_players() const;
    void remember_slot(std::size_t slot, std::string name, std::uint8_t humans);

    // A game's results: the scores of `player` (255: none) and of every
    // active human into the high scores, and a won game into the campaign
    // progress. `humans` counts the humans not gone.
    void update_high_scores(std::uint8_t player);
    void record_progress();
    std::size_t humans() const;

    // Tells the milestone seam that a step of the start-up ended.
    void reached(std::string_view step);

    // The graphics of the three zoom levels.
    render::GraphicsOptions graphics_options() const;
    void start_preloading();
    halvkit::core::Result<halvkit::core::Ok> ensure_graphics(render::Zoom zoom);
    halvkit::core::Result<halvkit::core::Ok> install_graphics(render::Zoom zoom,
                                                              render::PreparedLevel prepared);
    // One more page texture of a level not yet installed, once its atlas is
    // planned; false when none was made.
    bool make_texture_ahead(render::Zoom zoom);
    void adopt_preloaded_graphics();

    // The frame loop.
    int run();
    void handle_event(const SDL_Event& event);
    void push_scripted_input(std::int32_t frame);
    void update_title(double fps);
    void update_cursor(bool video_covers);
    void follow_mouse_grab(bool video_covers);
    // One polled event: first to the video controller, which may keep it.
    void dispatch_event(const SDL_Event& event);
    // A full-window video drawn in place of the game, and shown.
    void draw_video();
    void check_end_screen(std::uint64_t now_ms);
    // Opens the end screen with the game's summary for the local player; one
    // not asked for by the player marks the game's end screen as shown.
    void show_end_screen(sim::GameOutcome outcome, bool on_request);
    // The local player's outcome as the end screen shows it on request.
    sim::GameOutcome local_outcome() const;
    // Pauses or resumes the game with the pause video.
    void toggle_pause_video() override;
    void toggle_fullscreen() override;
    // The player's own scenarios, the folder made when missing.
    std::filesystem::path own_scenario_folder() const;
    // What the sound tells of every message it announces: a slowing message
    // brings a fast game back to speed 1, and the interface lists it.
    void hear_message(std::uint32_t message, std::uint16_t flags,
                      std::optional<std::pair<double, double>> place, std::optional<std::uint8_t> banner,
                      std::string_view text);
    // Whether the local player may build the type now; never without a seat.
    bool building_allowed(std::uint32_t id) const;
    // The display menu's model from the settings and the window.
    DisplayModel display_model() const;
    void open_display_menu();
    void follow_display_scale();
    void remember_window_size();
    void recreate_textures();
    void recreate_renderer();
    void reload_graphics();
    std::string game_title() const;
    std::string session_title() const;
    // The long title of TAVRO_DEBUG_TITLE: the view, the tile under the
    // mouse, the selection, the build tool and the drawing, in UTF-8.
    std::string debug_title(double fps) const;
    std::string title_view() const;
    std::string title_tile() const;
    std::string title_selection() const;
    std::string title_ship(const sim::Ship& ship) const;
    // " (" + the player's label + ")", empty for no player of the world.
    std::string title_owner(std::uint8_t owner) const;

    // The per-frame update, zoom and present.
    void update(unsigned dt_ms);
    void animate_zoom(unsigned dt_ms);
    void show_magnification(double magnification, double x, double y);
    void scale_by(int direction, double x, double y) override;
    void place_listener();
    TickGate tick_gate();
    void capture_figures();
    // `dt_ms` of real time, `game_ms` of game time.
    void advance_figures(unsigned dt_ms, unsigned game_ms);
    void present();

    // The game's events handed on once per frame.
    void apply_production_events();
    // The clock of the stock notes in ms: the world's clock at its last tick
    // and the part of the next tick that has passed.
    double stock_note_time() const;
    // The settings' time between sea creatures, in milliseconds.
    std::uint32_t ambient_config() const;
    void apply_game_events();
    void update_ambient();
    void apply_construction();
    void rebuild_building_figures(std::uint16_t island);

    // Drawing.
    void render();
    // Fills `layers` for the zoom level; its lists keep their room between frames.
    void world_layers(const ZoomGraphics& level, render::WorldLayers& layers) const;
    void draw_map(ZoomGraphics& level);
    void collect_effects();
    // The fertility view: the crop it shows, and its marks of this frame;
    // in the editor the ground view.
    void toggle_fertility() override;
    FertilityViewCrop fertility_view_crop() const;
    void add_fertility_marks();
    // The crop of the building the editor's object tool holds, 0 for none.
    std::uint8_t editor_object_crop() const;
    // The overlays over the drawn map, and the resource bar's values.
    render::WorldView overlay_view() const;
    // The window point above a world position at a height, before flooring.
    std::pair<double, double> overlay_point(double x, double y, double height) const;
    void unit_arms(std::vector<Hud::UnitArms>& entries) const;
    void draw_unit_arms();
    std::vector<ui::DrawItem> stock_note_items(double now) const;
    void draw_stock_notes();
    std::vector<ui::DrawItem> corner_items() const;
    void draw_corner_info();
    Hud::Resources resources() const;
    // The map's previews of the build tool and the blueprints: they write
    // into the island maps, saving each cell first, and fill the marks, the
    // tinted tiles, the preview text and cost.
    void preview_build(std::vector<SavedCell>& saved);
    void preview_copy_selection();
    void preview_move(const BuildTool::Spot& spot, const SaveTile& save_tile);
    void preview_demolish();
    void preview_blueprints(std::vector<SavedCell>& saved);
    // The editor's terrain tool under the mouse, as a stroke that render
    // cancels once the draw list is built.
    void preview_terrain(std::optional<editor::TerrainStroke>& stroke);
    // Which tiles the map shows lit this frame: in the editor its own
    // lighting; while placing or on the build page the selected building's
    // circles or the player's territory, on the selection page the selected
    // building's circles or a trade partner's harbour, else nothing.
    render::TileLighting tile_lighting() const;
    // The circles of a selected building, worked out again only for another
    // selection or after construction; none when it has none.
    std::optional<render::TileLighting> building_lighting(const Selection& selection) const;
    // The island's catchment moved to world tiles.
    sim::Catchment world_catchment(std::uint16_t island, sim::Catchment catchment) const;
    // What lies under the mouse on the map: a unit, else an island tile.
    std::string tile_status() const;
    // The status line's text at `now`: a notice, else the tool's preview
    // text, else what lies under the mouse, made anew at most every 100 ms
    // unless the mouse moves.
    const std::string& status_line(std::uint64_t now);
    // What the interface is told every frame before it is drawn.
    void update_hud();
    // Paints the interface over the map with the view's corners in tiles.
    void draw_hud(std::uint64_t now);

    // --- the map editor ---
    // Makes `world`, read from `path` (empty for a new map) or from the
    // savegame `slot`, the game and opens the editor on it. Refused while a
    // multiplayer game runs, and when memory runs out, the game kept.
    halvkit::core::Result<halvkit::core::Ok> enter_editor(sim::World world, const std::filesystem::path& path,
                                                          std::optional<std::uint64_t> slot);
    // Entering, in its steps: the old session's state dropped, the new
    // session made, the screen switched to editing, the view on the first
    // human's city.
    void end_editor_state();
    void start_session(const std::filesystem::path& path, std::optional<std::uint64_t> slot);
    void switch_to_editor();
    void centre_on_home_city();
    // The command line's editor: its file, else an empty sea map.
    void start_editor();
    // Gives the screen back to the main menu; without a HUD the run ends.
    void leave_editor();
    // Once a frame while the editor is open, in place of the HUD's orders;
    // after the requests the selection, the patrol picking and the placing
    // follow the panel's page, and the HUD is given the new snapshots.
    void apply_editor();
    void keep_selection_to_page();
    void follow_patrol_picking();
    void drop_placing_off_page();
    void move_editor_models();
    // Logs "editor: " + `log`; with a session the text becomes its notice.
    void editor_notice(std::string text, bool problem, std::string_view log);
    // Performs an edit through the undo history, or shows its refusal.
    bool editor_perform(halvkit::core::Result<std::unique_ptr<editor::Operation>> result);
    // An all-sea world for a new map, with the packages' content and the
    // empty island plan.
    sim::World sea_world(std::uint32_t width, std::uint32_t height) const;
    static std::string editor_building_name(const assets::BuildingType& type,
                                            const assets::BuildingTable& table,
                                            const assets::TextTable* texts);
    // The edited map differs from the state last saved.
    bool editor_map_changed() const;
    // Keeps the screen in step after the edited world's islands changed.
    void editor_islands_changed();
    // One request of the panel or the editor's keys; `confirmed` when it
    // comes back after the discard question was answered yes. In its
    // steps: the dice preview lets few kinds past, a changed map asks
    // before it is thrown away, then the kind decides.
    void editor_request(const EditorRequest& request, bool confirmed);
    bool editor_request_past_preview(const EditorRequest& request);
    bool editor_may_discard(const EditorRequest& request, bool confirmed);
    void serve_editor_request(const EditorRequest& request);
    // The kinds the dispatcher serves itself.
    void editor_new_map(const EditorNewMap& map);
    void editor_open_listed(std::uint64_t index);
    void editor_save_request();
    void editor_save_as(std::string_view text);
    // Undo, or redo when `forward`, with a notice naming the step.
    void editor_step(bool forward);
    void editor_view_toggle(std::uint64_t index);
    void editor_world_size(std::uint32_t width, std::uint32_t height);
    void editor_fertility(const EditorRequest& request);
    void list_island_files();
    void editor_load_listed_island(std::uint64_t index, std::uint8_t climate);
    void editor_copy_terrain();
    void editor_go_to_island(std::uint64_t index);
    // The whole map at scale 2 as a picture in the screenshots folder.
    void editor_map_image();
    void editor_go_to_found(std::uint64_t index);
    void editor_package_request(const EditorRequest& request);
    void editor_sound_request(const EditorRequest& request);
    // The snapshots the editor panel and the chrome draw from: the defaults
    // without a session, an empty chrome without the map input. The
    // selection's title and rows are left as they are when nothing matches.
    EditorModel editor_model() const;
    void editor_properties(EditorModel& model) const;
    EditorChromeModel editor_chrome() const;
    // The object palette: the build tool's groups (the special group is the
    // index past them) and a group as shown, the building, special piece,
    // template and figure in hand, the figure lists of the ship and unit
    // tools, the chosen owner (255 for none) and the owners' labels, the
    // objects page's members and the lighting of the building in hand.
    std::vector<const ui::BuildCategory*> object_groups() const;
    bool special_group(std::uint64_t group) const;
    const ui::BuildCategory& editor_group(const ui::BuildCategory& category,
                                          const assets::BuildingTable& table) const;
    const assets::BuildingType* editor_object_piece() const;
    std::optional<editor::SpecialPiece> editor_special_piece() const;
    // The island and island tile of the special piece's top-left corner when
    // map tile (x, y) is its centre.
    std::optional<std::pair<std::uint16_t, sim::TilePos>> editor_special_origin(std::int64_t x,
                                                                                std::int64_t y) const;
    editor::SpecialRefusal editor_special_fits(std::int64_t x, std::int64_t y) const;
    const BuildTemplate* editor_template() const;
    std::vector<std::uint16_t> editor_figures(EditorObjects::Tool tool) const;
    std::uint16_t editor_figure() const;
    bool editor_cart() const;
    // A land unit kind's name, or empty.
    std::string editor_unit_name(std::uint16_t figure) const;
    std::uint8_t editor_object_owner() const;
    std::string owner_label(const sim::World& world, std::uint8_t slot) const;
    void editor_object_model(EditorModel& model) const;
    // The answer to the question a pending request waits for; false when
    // none waits.
    bool answer_editor_question(std::int32_t value);
    // The quit key with a changed map asks first; false when it need not.
    bool editor_quit_asked();
    // One result of the find page: its label, what selecting it picks and
    // where the view goes.
    struct Found {
        std::string label;
        EditorPick pick;
        render::TilePos tile;
    };
    std::vector<Found> editor_find(const std::string& text) const;
    // The ids of the packages a map may be saved into, in package order.
    std::vector<std::string> editor_package_candidates() const;
    // The editor's map input: its key actions (`slot` the binding's number),
    // a pick that becomes the selection, a click that puts down what is
    // being placed, the right click that cancels, and where the placed thing
    // would lie.
    void editor_key(ui::KeyAction action, std::uint8_t slot) override;
    void editor_pick(const EditorPick& pick) override;
    bool editor_place(const render::TilePos& tile) override;
    bool editor_cancel_place() override;
    std::pair<std::int64_t, std::int64_t> editor_place_origin(const render::TilePos& tile) const override;
    // The package id and scenario name of a map file in the maps folder of
    // a package installed as a folder; none for any other file.
    std::optional<std::pair<std::string, std::string>> editor_package_of(
        const std::filesystem::path& path) const;
    void editor_find_script_file();
    // Before a save: the script file the map refers to kept beside it.
    void editor_keep_script_file();
    // The world's entry of the package the path belongs to takes the
    // installed package's version and content hash.
    void refresh_package_entry(sim::World& world, const std::filesystem::path& path) const;
    void editor_keep_recovery(bool now);
    // The recovery file in the data folder, and the real clock it keeps to.
    std::filesystem::path editor_recovery_file() const;
    std::uint64_t recovery_clock() const;
    void drop_editor_recovery();
    void editor_offer_recovery();
    void editor_recover();
    void editor_end_stroke();
    // The map's markers and script: the markers page's and script page's
    // part of the model, the panel's requests for both, the selection kept
    // on its marker across an undo or redo, and a file loaded as the script
    // (false when its size or encoding refuses it).
    void editor_markers_model(EditorModel& model) const;
    void editor_script_model(EditorModel& model) const;
    void editor_script_request(const EditorRequest& request);
    void editor_markers_stepped(const std::vector<sim::ScenarioMarker>& before);
    bool editor_load_script(const std::filesystem::path& path);
    std::string editor_hover_refusal(std::int64_t x, std::int64_t y) const;
    // The players of the map: the label every page names a player by (its
    // banner's default name while it has no name of its own), the players
    // part of the model and the requests that change players, their
    // relations and how they stand with the neutral parties.
    std::string editor_player_label(const sim::Player& player) const;
    void editor_players_model(EditorModel& model) const;
    // The map's own rules and its random elements: their part of the model,
    // the requests that change them, and the dice preview, which rolls the
    // island plan as a game start would and shows the roll in the plan's
    // place until the user goes back (or leaves the editor).
    void editor_rules_model(EditorModel& model) const;
    void editor_roll();
    void editor_end_preview();
    // The map's missions and its description: their parts of the model (a
    // goal field's shown value among them); their requests are served below.
    void editor_goals_model(EditorModel& model) const;
    std::string editor_goal_text(const sim::Mission& mission, unsigned long field) const;
    void editor_scenario_model(EditorModel& model) const;
    std::optional<std::uint64_t> editor_slot_of(const std::filesystem::path& path) const;
    // The object tool's order for the building in hand at a map tile.
    std::optional<sim::BuildOrder> editor_object_order(std::int64_t x, std::int64_t y) const;
    // The handlers of the editor's requests.
    void editor_island_request(const EditorRequest& request);
    void editor_placeholder_request(const EditorRequest& request);
    void editor_terrain_request(const EditorRequest& request);
    void editor_objects_request(const EditorRequest& request);
    void editor_city_request(const EditorRequest& request);
    void editor_ship_request(const EditorRequest& request);
    void editor_unit_request(const EditorRequest& request);
    void editor_players_request(const EditorRequest& request);
    void editor_rules_request(const EditorRequest& request);
    void editor_goals_request(const EditorRequest& request);
    void editor_scenario_request(const EditorRequest& request);
    void editor_markers_request(const EditorRequest& request);
    // The selected city, ship or cart and land unit as the panel's pages
    // show them; the city of the selected building, null when none is
    // selected or found; the cities a ship's or cart's route may visit.
    void editor_city_model(EditorModel& model) const;
    void editor_ship_model(EditorModel& model) const;
    void editor_unit_model(EditorModel& model) const;
    const sim::City* editor_picked_city() const;
    std::vector<sim::Target> editor_route_targets(const sim::Ship& ship) const;
    halvkit::core::Result<halvkit::core::Ok> editor_new(const EditorNewMap& map);
    halvkit::core::Result<halvkit::core::Ok> editor_open(const std::filesystem::path& path,
                                                         std::optional<std::uint64_t> slot);
    bool editor_save(const std::filesystem::path& path);
    void editor_save_game();
    void list_editor_files();
    std::vector<EditorCheckLine> editor_check() const;
    void editor_save_island(std::uint64_t index);
    void editor_load_island(const std::filesystem::path& path, std::uint8_t south);
    // The own island files' folder in the data folder, made when missing.
    std::filesystem::path own_island_folder() const;
    void editor_test_play(std::optional<std::uint8_t> player);
    // Packages and campaigns: the model's package members, the map saved as
    // a scenario of a package installed as a folder, the map added to or
    // taken out of a campaign of its package, and what depends on a
    // package's files refreshed after a write.
    void editor_packages_model(EditorModel& model) const;
    void editor_required_packages(EditorModel& model) const;
    std::string editor_proposed_scenario_name() const;
    void editor_save_to_package(const std::string& package, const std::string& name);
    void editor_campaign(const std::string& campaign, bool add);
    void package_written(const std::string& id);
    void package_written(assets::ModPackage& package);
    // A valid scenario name made from any text, possibly empty.
    static std::string scenario_name_of(std::string_view text);

    // The terrain page's tools: its settings, the chosen piece, the map's
    // strokes routed by page, and the pipette, area, paste and turn key.
    const assets::BuildingType* editor_terrain_piece() const;
    bool editor_stroke(std::optional<render::TilePos> tile, Stroke stroke, bool right) override;
    bool editor_terrain_stroke(std::optional<render::TilePos> tile, Stroke stroke, bool right);
    void editor_start_terrain(const render::TilePos& tile, bool right);
    void editor_fill(std::uint32_t x, std::uint32_t y);
    void editor_paint_land(editor::TerrainStroke& stroke, std::int64_t x, std::int64_t y, bool land);
    void editor_pipette(std::uint32_t x, std::uint32_t y);
    bool editor_select(std::int64_t x, std::int64_t y);
    void editor_paste(std::int64_t x, std::int64_t y);
    void editor_rotate_tool();
    // Before land is painted in the brush square (world tiles, inclusive):
    // grows the nearest island, joins free neighbours or makes a sea island,
    // each applied into the stroke under way.
    void editor_make_room(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    // One round: a join gives the joined island's number (from 1), and
    // another round follows.
    std::optional<std::uint64_t> editor_join_round(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                                   std::int64_t y1);
    void editor_grow_island(std::uint16_t island, bool in_use, std::optional<std::uint16_t> neighbour,
                            std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    void editor_new_sea_island(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    void editor_apply_room(std::unique_ptr<editor::Operation> operation);
    void editor_report_unjoined(std::uint16_t island, bool in_use, std::optional<std::uint16_t> neighbour);
    // The object and marker tools' strokes, the end of an object stroke, the
    // building at a tile as object settings and the patrol target's click.
    bool editor_objects_stroke(std::optional<render::TilePos> tile, Stroke stroke);
    void editor_start_objects(const render::TilePos& tile);
    void editor_extend_objects(const render::TilePos& tile);
    bool editor_marker_stroke(std::optional<render::TilePos> tile, Stroke stroke);
    void editor_end_objects();
    // Placing and removing with the object tools. The chosen party or the
    // neutral owner joins the map first; a building, special piece or city
    // land goes into the stroke under way, a template, figure, resource or
    // removal straight into the history. Every refusal shows its text.
    void editor_neutral_owner();
    std::optional<sim::BuildOrder> editor_template_order(std::int64_t x, std::int64_t y) const;
    bool editor_place_object(std::int64_t x, std::int64_t y, bool report);
    void editor_place_template(std::int64_t x, std::int64_t y);
    void editor_place_figure(std::int64_t x, std::int64_t y);
    void editor_place_resource(const render::TilePos& tile);
    void editor_remove_object(const render::TilePos& tile);
    void editor_claim(std::int64_t x, std::int64_t y, bool report);
    // The owner's first city on the tile's island: island and city number.
    std::optional<std::pair<std::uint16_t, std::uint8_t>> editor_claim_city(std::int64_t x,
                                                                            std::int64_t y) const;
    editor::UnitRefusal editor_figure_fits(std::int64_t x, std::int64_t y) const;
    std::string editor_figure_refusal(editor::UnitRefusal refusal, std::string_view message) const;
    static std::string build_refusal(sim::BuildRefusal refusal);
    static std::string special_refusal(editor::SpecialRefusal refusal);
    // The name of a city founded for a party or the neutral owner; empty for
    // players, whose cities take the game's names.
    static std::string own_city_name(const sim::World& world, std::uint8_t owner);
    // The object in hand at the front of the recent list, once.
    void editor_remember_object();
    std::optional<EditorObjects> editor_object_at(std::int64_t x, std::int64_t y) const;
    void editor_set_patrol(const render::TilePos& tile);

    // The editor's part of the map: the building the object tool would place
    // under the mouse, one brush dab into a stroke, its lighting and marks.
    void editor_object_ghost(const SaveTile& save_tile);
    void editor_paint(editor::TerrainStroke& stroke, std::int64_t x, std::int64_t y, bool continuing);
    std::optional<render::TileLighting> editor_lighting() const;
    void draw_editor_marks();

    // The blueprint window's model from the world, and its clicks as orders.
    void update_blueprint_window();
    // The template window's requests carried out on the store and the build tool.
    void update_template_window();
    // Made over the data folder's "templates" and loaded on first use.
    TemplateStore& template_store();
    // The template window's list from the store and the layout in hand.
    void show_templates();

    // The main menu's wishes, and the interface's answers.
    void apply_menu();
    // The end screen's answer: back to the game, to the editor, to the menu
    // or to the won game's mission page.
    void answer_end_screen();
    // The save slots go to the menu when it is another one or they changed.
    void give_menu_slots(MainMenu& menu);
    // One menu event carried out; true when it started something, so the
    // events after it are dropped.
    bool apply_menu_event(const MenuEvent& event);
    halvkit::core::Result<halvkit::core::Ok> start_menu_endless(const MenuEvent& event);
    halvkit::core::Result<halvkit::core::Ok> start_menu_game(const MenuEvent& event);
    // The ending every start shares: a failure told on the settings page,
    // a started game shown on its information page.
    bool finish_menu_start(const MenuEvent& event, const halvkit::core::Result<halvkit::core::Ok>& started);
    void menu_start_failed(const halvkit::core::Error& error);
    // The editor on a new sea world, or the end of its test play; whether
    // it opened or ended one.
    bool open_menu_editor();
    // What the main menu is given from the settings, the slots, the folders
    // and the packages.
    void fill_main_menu();
    // The updater, made for a start into the main menu outside automated
    // runs; it tidies up after an earlier install and may check at once.
    void start_updater();
    // The updater's part of the main menu, and its page's actions.
    void apply_updates(MainMenu& menu);
    void handle_update(MainMenu& menu, UpdateMenu::Event::Kind action);
    // The question box's answer when it belonged to an update question.
    bool answer_update_question(std::int32_t answer);
    // The release page of the newest release; empty when the manifest's
    // address is not one of a release host's.
    std::string release_page() const;
    // Hands an https address to the browser; a failure is told on the page.
    void open_address(const std::string& address);
    // Opens the multiplayer menu in place of the main menu.
    void open_multiplayer_menu();
    void apply_options();
    // Hands the keys window its model and takes the changed keys back.
    void exchange_keys();
    void apply_options_event(const OptionsEvent& event);
    // The options page's model from the settings, the sound and the slots.
    void fill_options_model();
    void show_slots();
    void apply_hud(const Hud::Action& action) override;
    // The question box's answer to whichever question is open.
    void answer_question(std::int32_t value);
    // The answer to the question whether to quit; false when it was not asked.
    bool answer_quit(std::int32_t value);
    // The answer to a load that waits for the choice of a seat; false when
    // none waits.
    bool answer_seat(std::int32_t value);
    // Back to the main menu after a game was left; the run ends without one.
    void return_to_main_menu();
    // The tutorial goes on after the chapter just played, or back to the menu.
    void next_tutorial_chapter(std::int32_t played);
    // Centres on the ship's tile and selects the ship when it still exists.
    void go_to_ship(const Hud::Action& action);
    // Turns, zooms or moves the view as the interface asked; false for
    // other actions.
    bool apply_view_action(const Hud::Action& action);
    // Takes up the build page's tool or building in the build tool; false
    // for other actions.
    bool apply_build_action(const Hud::Action& action);
    // The template list read again from its folder, shown in its window.
    void open_templates();
    // The save page for the layout in hand, else the template list.
    void save_template() override;

    // Screenshots.
    void request_screenshot() override;
    std::filesystem::path next_screenshot_path() const;
    halvkit::core::Result<halvkit::core::Ok> save_screenshot(const std::filesystem::path& file);

    // The map input's host.
    void zoom_by(double steps, double x, double y) override;
    void quit() override;
    // The quick savegame in the save folder; the outcome shows as a notice.
    void quick_save() override;
    void quick_load() override;
    std::filesystem::path quick_save_path() const;
    // A scripted run tells the state of each game it saves or loads, so that
    // a run that saved and one that loaded can be compared.
    void log_state_hash(std::string_view when) const;
    // Ends the editor's test play; the editor takes its map back once it
    // can test-play.
    void editor_end_test_play();
    // The building and figure tables take the world's values, from the base
    // tables.
    void apply_world_values(const sim::World& world);
    // The test game's world made from the editor's map.
    halvkit::core::Result<sim::World> test_world(const sim::World& map,
                                                 std::optional<std::uint8_t> player) const;
    // Whether the running game is the editor's test game.
    bool in_test_game() const { return test_play && test_play->in_test_game; }
    void toggle_owners() override { view_switches[0] = !view_switches[0]; }
    void toggle_fps() override { view_switches[2] = !view_switches[2]; }
    void toggle_coordinates() override { view_switches[3] = !view_switches[3]; }
    void toggle_unit_arms() override { view_switches[4] = !view_switches[4]; }
    void notify(std::string text, std::string_view log) override;
    render::TilePos home_tile() const override;
    const ZoomGraphics* graphics() const override;
    std::optional<MapInput::UnitSprites> unit_sprites(const ui::UnitRef& unit) const override;
    void tiles_at_pixel(int x, int y, std::vector<render::TileHit>& hits) const override;
    // The current level's layers for the pixel tests; null while its
    // graphics are not ready.
    const render::WorldLayers* picking_layers() const;

    // --- installation and tables ---
    std::uint32_t pixel_scale = 1;
    double zoom_target = 0.0;
    std::pair<double, double> zoom_anchor{0.0, 0.0};
    assets::GameDirectory directory;
    assets::BuildingTable buildings;
    assets::BuildingTable base_buildings;
    assets::Palette palette;
    assets::FigureTable figures;
    assets::FigureTable base_figures;
    // The installation's tables, data fixes applied, before the packages'
    // additions: a reading of the packages that cannot load them anew starts
    // from these.
    assets::BuildingTable installed_buildings;
    assets::FigureTable installed_figures;
    render::BannerTable banners;
    MessageTable messages;
    std::vector<sim::Faction> factions = sim::base_factions();

    // --- the packages' data ---
    std::vector<sim::FactionReplacement> faction_replacements;
    std::vector<assets::OwnBuilding> own_buildings;
    std::vector<assets::OwnFigure> own_figures;
    std::vector<assets::OwnUnit> own_units;
    std::vector<assets::OwnShip> own_ships;
    assets::Goods goods;
    std::vector<assets::ResidentClass> resident_classes;
    std::vector<assets::InfraLevel> infra_levels;
    std::vector<assets::PackageImage> package_images;
    std::vector<assets::FigureLook> figure_looks;
    std::vector<assets::SpriteRedirect> sprite_redirects;
    std::vector<assets::PackageFlag> package_flags;
    std::vector<std::filesystem::path> package_folders;
    bool language_applied = false;
    std::vector<assets::ModPackage> active_packages;
    std::vector<assets::ModPackage> cached_packages;
    // The packages a host sent for the game joined, in arrival order: that
    // game is read and played with their rules, so they make the tables
    // beside the mods folder's until another game starts here.
    std::vector<assets::ModPackage> session_packages;
    // The unchanged tables hold rules the running game's do not yet.
    bool package_rules_staged = false;
    std::vector<assets::PackageScenario> package_scenarios;
    std::vector<assets::PackageCampaign> package_campaigns;
    sim::Balance balance;

    // --- drawn from the world, and identity ---
    std::vector<render::BuildingFigure> building_figures;
    std::vector<std::string> city_names;
    std::vector<std::string> ship_names;
    std::vector<std::string> campaign_texts;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> identity_override;
    std::uint8_t local_player = 255;
    render::SoldierFigures soldier_figures;
    render::WalkerFigures walker_figures;
    render::CartFigures cart_figures;
    render::ShipTrail ship_trail;
    std::pair<double, double> tick_fraction{1.0, 1.0};
    // The notes rising over the local player's producing buildings, and the
    // GAME texts they are made of; also the colours' player names (PLAYCOL).
    StockNotes stock_notes;
    assets::TextTable note_texts;
    std::uint64_t title_refreshed = 0;
    std::uint64_t title_clock = 0;
    double title_fps = 0.0;
    std::string last_title;  // as the window was given it
    std::uint64_t autosave_clock = 0;
    std::int32_t autosave_interval = -1;
    std::optional<AutosaveJob> autosave_job;
    bool debug_title_wanted = false;
    ViewerOptions options;
    std::unique_ptr<GameState> state;
    EventPresenter presenter;

    // --- orders ---
    CommandSink commands;

    // --- platform and graphics ---
    std::unique_ptr<halvkit::platform::SdlSystem> sdl;
    std::unique_ptr<halvkit::platform::Window> window;
    std::unique_ptr<render::SdlMapCanvas> map_canvas;
    bool software_renderer = false;
    bool graphics_reload_pending = false;
    std::unique_ptr<halvkit::platform::MouseCursors> cursors;
    std::array<std::optional<ZoomGraphics>, 3> zoom_graphics;
    std::unique_ptr<render::GraphicsPreloader> preloader;
    // While a level is waited for, its page textures are made as soon as its
    // atlas is planned, in renderers that installing it then fills.
    std::shared_ptr<render::PlannedPages> planned_pages;
    std::uint32_t planned_page_size = 0;
    std::array<std::unique_ptr<render::SdlSpriteRenderer>, 3> renderers_ahead;
    render::Camera camera;
    render::AnimationClock animation_clock;

    // --- the frame's drawing ---
    std::vector<render::TileMark> tile_marks;
    render::TintedTiles ghost_tiles;
    render::TintedTiles hatch_tiles;
    render::TileLighting lighting;
    render::WorldLayers frame_layers;
    std::string preview_text;
    bool wood_shortage = false;
    sim::BuildBill preview_cost;
    BuildTool build_tool{buildings};
    std::optional<TemplateStore> templates;
    // Until then a template notice stays in the status line, although the
    // copy tool's own text would take its place.
    std::uint64_t template_notice_until = 0;
    sim::BuildPlan preview_plan;
    std::vector<IslandTile> preview_joins;
    std::vector<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>> preview_places;
    std::vector<render::DrawCommand> draw_list;
    std::vector<SavedCell> saved_cells;
    // The circles last worked out for a selected building, and for which
    // selection and construction count.
    struct CatchmentCache {
        Selection selection;
        std::uint64_t counter = 0;
        bool valid = false;
        std::optional<CatchmentCircles> circles;
    };
    mutable CatchmentCache catchment_cache;
    // The tile status last made, when and for which mouse position; the
    // position (-1, -1) marks it stale.
    struct StatusCache {
        std::string text;
        std::uint64_t made = 0;
        double mouse_x = -1.0;
        double mouse_y = -1.0;
    };
    StatusCache status_cache;
    // The local player's figures and points, refreshed once a second while
    // the selection page is shown.
    struct FiguresCache {
        sim::PlayerFigures figures;
        std::int64_t points = 0;
        std::optional<std::uint64_t> refreshed;
    };
    FiguresCache figures_cache;
    render::DrawListScratch draw_scratch;
    std::vector<render::EffectFigure> effect_figures;
    std::uint64_t drawn_sprites = 0;
    std::uint64_t drawn_batches = 0;
    // The last map went through the off-screen canvas.
    bool canvas_drawn = false;
    // The render step's previews set a cost this frame.
    bool preview_costed = false;
    std::vector<Hud::UnitArms> arms_entries;
    mutable render::WorldLayers hit_layers;
    std::uint64_t construction_counter = 0;
    std::vector<std::uint8_t> production_phases;
    std::pair<render::Point, render::Point> visible_box;
    std::optional<std::pair<std::filesystem::path, bool>> pending_screenshot;  // path, notify
    std::optional<std::string> screenshot_error;

    // --- screen switches and services ---
    bool running = true;
    // Owner view, editor marks, frame rate, coordinates, unit arms, fertility view.
    std::array<bool, 6> view_switches{};
    bool quit_asked = false;
    // The game waits for the local player to choose one of these seats, each
    // shown with its banner's swatch; the world does not run meanwhile.
    std::optional<PendingLoad> pending_load;
    // The editor put aside while its map is test-played: its game state, its
    // session, its view and the game file then; whether the running game is
    // still the test game.
    struct TestPlay {
        std::unique_ptr<GameState> state;
        EditorSession session;
        render::Camera camera;
        std::filesystem::path game_file;
        bool in_test_game = false;
    };
    std::optional<TestPlay> test_play;
    AppSettings settings;
    SaveSlots slots;
    std::uint64_t slot_generation = 0;
    // The menu last given the slots, and their generation then.
    const MainMenu* slots_menu = nullptr;
    std::uint64_t slots_menu_generation = 0;
    std::uint64_t load_problems = 0;
    render::Ambient ambient;
    render::AmbientView ambient_view;  // kept so that its island list is reused
    render::CombatEffects combat_effects;
    std::unique_ptr<GameSound> sound;
    std::unique_ptr<Hud> hud;
    std::unique_ptr<MapInput> input;
    std::unique_ptr<VideoController> video;
    // Present while the map editor is open.
    std::optional<EditorSession> editor_session;
    // The build category the object palette shows last, with its houses:
    // each screen keeps its own.
    mutable EditorGroupCache object_group_cache;
    // The editor's recovery file: since when the map is changed (ms of real
    // time, 0 none), the serial last written and whether a file is written.
    std::uint64_t recovery_since = 0;
    std::uint64_t recovery_serial = 0;
    bool recovery_written = false;
    // The editor's request that waits for the answer to a question.
    std::optional<EditorRequest> pending_request;
    // The files the editor's open, island and script pages list.
    std::vector<std::filesystem::path> editor_files;
    std::vector<EditorFile> editor_entries;
    EditorNewMap last_new_map;
    // The multiplayer session.
    // The seat a host gave this computer, asked for again on the next join
    // to the same address; its token is kept in memory only.
    struct RejoinSeat {
        std::string host;
        std::uint16_t port = 0;
        std::uint8_t seat = 255;
        std::uint64_t token = 0;
    };
    // A refused join that waits for the player's answer to a package offer.
    struct PackageJoin {
        std::string host;
        std::uint16_t port = 0;
        std::string password;
        std::string refusal;  // shown when the offer is declined
        bool watch = false;
    };
    // The values every session made here starts from.
    net::SessionConfig session_config() const;
    // Connects to a host and makes the client session; fails while another
    // session still runs.
    halvkit::core::Result<halvkit::core::Ok> join_game(const std::string& host, std::uint16_t port,
                                                       const std::string& password, bool download,
                                                       bool watch);
    // Puts the address at the front of the remembered hosts, eight kept.
    void remember_host(const std::string& host, std::uint16_t port);
    // The name a Hello carries: the menu's field, the command line, the
    // settings, then the catalogue's default.
    std::string hello_name() const;
    // Reads and installs the game the host sent; null when it cannot.
    sim::Simulation* load_from_host(std::span<const std::uint8_t> bytes);
    // Reads the game the host sent (on the loading thread); the function
    // returned installs it on the main thread, reading it again there when
    // it names packages of the cache whose rules the tables lack.
    std::function<sim::Simulation*()> prepare_host_game(std::vector<std::uint8_t> bytes);
    sim::Simulation* start_host_game(halvkit::core::Result<sim::World> world,
                                     const std::vector<std::string>& warnings);
    std::uint64_t content_fingerprint() const;
    // The seats' names joined with ", ": lobby name, player name, number.
    std::string seat_names(const std::vector<std::uint8_t>& seats) const;
    // Leaves the multiplayer menu for the game.
    void close_lobby();
    // Drops the session and all multiplayer state.
    void end_session();
    // Before another game: ends a session whose game is over, and fails
    // while one still runs; the packages of a joined game no longer rule.
    halvkit::core::Result<halvkit::core::Ok> end_finished_session();
    void forget_session_packages();
    // Leaves the session on the player's wish (moving the game on first).
    void leave_session();
    // The frame's multiplayer work, in its order, with or without a session.
    void update_multiplayer(std::uint32_t ms, const std::function<bool()>& go_on);
    net::HostSession* host_session() const;
    net::ClientSession* client_session() const;

    std::unique_ptr<net::Session> net_session;
    bool loaded_from_host = false;
    std::string last_host;
    std::uint16_t last_port = net::kGamePort;
    std::string last_password;
    bool last_download = false;
    bool last_watch = false;
    std::optional<RejoinSeat> rejoin;
    std::optional<PackageJoin> pending_package_join;
    bool migrating = false;
    std::string new_host_name;
    std::unique_ptr<net::LanBeacon> lan_beacon;
    std::unique_ptr<net::LanBrowser> lan_browser;
    // The games the browser lists, as "address:port"; one that joins the
    // list is logged.
    std::vector<std::string> found_games;
    void log_found_games();
    std::uint64_t last_search_ms = 0;
    std::uint64_t last_menu_ms = 0;
    std::optional<HostSetup> host_setup;
    std::optional<sim::World> lobby_world;
    std::vector<std::uint8_t> seen_player_kinds;
    // Where the LAN browser and beacon come from; tests open them elsewhere.
    std::function<halvkit::core::Result<std::unique_ptr<net::LanBrowser>>()> lan_browser_opener = [] {
        return net::LanBrowser::open(net::kLanPort);
    };
    std::function<halvkit::core::Result<std::unique_ptr<net::LanBeacon>>()> lan_beacon_opener = [] {
        return net::LanBeacon::open(net::kLanPort);
    };
    // Hosting, and the host leaving.
    // Hosts the running game or joins a host, as the command line asks.
    halvkit::core::Result<halvkit::core::Ok> start_multiplayer();
    // Opens a lobby for a new endless game, a scenario or a savegame; fails
    // while another session still runs.
    halvkit::core::Result<halvkit::core::Ok> host_lobby(const HostSetup& setup);
    // The lobby of a setup, and for a scenario or savegame the world read.
    halvkit::core::Result<net::Lobby> lobby_of(const HostSetup& setup,
                                               std::optional<sim::World>& world) const;
    // Builds the lobby's game, seats its players and starts it.
    halvkit::core::Result<halvkit::core::Ok> start_hosted_game();
    halvkit::core::Result<sim::World> new_lobby_world(const HostSetup& setup, const EndlessSetup& game,
                                                      std::uint8_t seat, const net::Lobby& lobby);
    // Seat i of the lobby decides over player i of the world.
    void seat_players(sim::World& world, const net::Lobby& lobby, bool new_world) const;
    // The packages a host offers: the known ones, in order.
    std::vector<net::SharedPackage> shared_packages() const;
    // The beacon answers searches with the lobby as it is now.
    void update_lan_beacon();
    // Moves the game to the host's successor; false when it cannot.
    bool migrate();
    // Saves the game as "hostleft" and tells the player.
    void save_after_host_left();
    // Ends the session and shows the multiplayer menu with the status line.
    void leave_session(std::string status);
    // Where host sessions draw their salts and tokens from.
    net::HostSession::Draw host_random = net::system_random;
    // A host logs whom it refused and why.
    static void log_refusals(net::HostSession& host);
    // A scripted run logs every state hash its session closes, so that the
    // runs of one game can be compared frame by frame.
    void log_session_hash();
    std::uint64_t logged_hash_frame = 0;
    // Opens the connection to a successor host; tests reach no address.
    std::function<halvkit::core::Result<std::unique_ptr<halvkit::net::Transport>>(const std::string&,
                                                                                  std::uint16_t)>
        successor_connect = halvkit::net::enet_connect;
    // Session events, chat and package offers.
    // Turns the events the session collected this frame into lines, notices
    // and menu pages, and takes the road an ended session leads to.
    void apply_session_events();
    // A received chat message into the history, with its receivers' label.
    void chat_line(const net::SessionEvent& event);
    // A translated line of the session itself, logged by its key.
    void session_line(MpText key, std::string_view argument, std::uint8_t seat);
    // A ready-made line; the log text is written when it is not empty.
    void session_line(std::string text, std::string_view log, std::uint8_t seat);
    // The chat window's model, and the typed lines sent.
    void update_chat();
    // A line for every person the computer took over since the last frame.
    void announce_take_overs();
    // Ends the session and asks whether the missing packages should come
    // from the host.
    void offer_packages(std::span<const assets::ContentPackage> packages, std::uint64_t bytes,
                        std::string refusal);
    void answer_package_offer(bool yes);
    // A failed join, lobby or start as the menu and the chat tell it: the
    // error's own words, which name the network's reason, after logging them.
    static std::string session_error_text(const halvkit::core::Error& error);
    // Stores a package the host sent into "mods-cache"; false when it could
    // not be stored.
    bool install_package(const assets::ContentPackage& package, std::span<const assets::PackageFile> files);
    // A stored package of the host's joins the packages whose rules make the
    // tables, replacing one of its id.
    void use_received_rules(const assets::ModPackage& package);
    // The packages of "mods-cache" that the host's game names and the tables
    // lack join them, as if received again; true when any did, and the game
    // is to be read anew.
    bool use_cached_rules(std::span<const assets::ContentPackage> named);
    // The multiplayer menu's side.
    // Each frame while the menu is shown: the LAN search, the model and the
    // menu's events.
    void apply_multiplayer_menu();
    void handle_multiplayer(const MultiplayerEvent& event);
    // The join's progress into the menu's model.
    void join_to_model();
    static void remembered_to_model(MultiplayerModel& model, const AppSettings& settings,
                                    const std::string& name);
    // The browse page's search: a browser opened while the page is shown,
    // a search every few seconds, the answers taken in.
    void search_lan_games(std::uint64_t now, std::uint32_t elapsed);
    // The session's state into the menu's model.
    void session_to_model();
    // The menu's name field becomes the settings' player name.
    void remember_typed_name();
    void remember_multiplayer_setup(const EndlessSetup& setup);
    // A lobby host's new game settings, before its game runs.
    void change_lobby_settings(const EndlessSetup& setup);
    // Self-updating: the worker, the question asked, whether the offer came
    // in this run, the page's message, and the start after the frame loop.
    std::unique_ptr<Updater> updater;
    UpdateQuestion update_question = UpdateQuestion::none;
    bool update_offered = false;
    std::string update_message;
    std::optional<Restart> restart;

    Seams seams;
    // Where new games draw their seeds and ids from.
    RandomDraw32 random_draw = system_random_draw;

private:
    // The identity the results are recorded under.
    sim::GameIdentity results_identity() const;
    // The setup items a map's own rules offer, in item order.
    static std::vector<SetupItem> scenario_items();
};

// The player's text for a refusal of the build check.
std::string refusal_text(sim::BuildRefusal code);

// Creates the path's folder when it has one (a failure there is passed
// over) and writes the bytes atomically.
halvkit::core::Result<halvkit::core::Ok> write_save_file(const std::filesystem::path& path,
                                                         std::span<const std::uint8_t> bytes);

// "player <index>", its banner's name and, in brackets, its role or, for a
// neutral party, its faction.
std::string player_label(const sim::Player& player, std::uint8_t index, const render::BannerTable& banners,
                         const sim::World& world);
// The name of a banner as the banner table gives it, after its prefix.
std::string banner_id_name(std::string_view banner);

}  // namespace tavro::app
