#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <array>
#include <functional>

#include "app/editor/editor_pick.h"
#include "app/hud/hud.h"
#include "app/input/build_tool.h"
#include "app/input/cheat_console.h"
#include "app/screen/zoom_graphics.h"
#include "render/camera.h"
#include "render/draw_command.h"
#include "render/picking.h"
#include "sim/orders/command.h"
#include "ui/key_bindings.h"
#include "ui/unit_selection.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct SubTile;
}

namespace halvkit::platform {
class Window;
}

namespace tavro::app {

class GameSound;
class Hud;
struct CommandSink;
struct GameState;

// The first growing field, in table order, whose ripe stage yields the raw
// material and which `usable` takes: the field a farm of that material plants.
std::optional<std::uint32_t> field_for_raw(const assets::BuildingTable& buildings, std::uint8_t raw,
                                           const std::function<bool(std::uint32_t)>& usable);

// The game screen's handler of mouse and keyboard input on the map. It keeps
// the player's unit selection, turns the mouse wheel into zooming and sends
// the player's orders; clicks and keys come later.
// The direction the mouse at x, y scrolls a window of that size: -1, 0 or
// 1 each way, the low edge winning where both edges are within the margin.
std::pair<int, int> edge_scroll_at(double x, double y, int width, int height, double margin);
// The index of the entry after `current` in a cycle (the first when
// `current` is not listed); none for an empty list.
std::optional<std::size_t> next_idle(const std::vector<ui::UnitRef>& idle,
                                     std::optional<ui::UnitRef> current);
std::optional<std::size_t> next_in_cycle(const std::vector<std::uint64_t>& entries,
                                         std::optional<std::uint64_t> current);
// Names of keys in keys.cfg: SDL's scancode names for keys by place, else
// its key names; empty or none where SDL knows no name. The two are exact
// inverses: a one-character name is that character's key on any layout, and
// a key whose SDL name reads back as another key is written as its number
// ("0x4000009E").
std::string key_name(std::int32_t code, bool place);
std::optional<std::int32_t> key_from_name(std::string_view name, bool place);
// A chord as the player sees it, in Windows-1252: the modifiers, then the
// key that the layout prints at the place.
std::string key_label(const ui::KeyChord& chord);

class MapInput {
public:
    // The last unit group key pressed and when, for double presses.
    struct GroupKey {
        static constexpr std::uint64_t kNone = 255;
        static constexpr std::uint64_t kDoublePressMs = 500;
        std::uint64_t key = kNone;
        std::uint64_t time = 0;
        // True for the second press of the same key within 500 ms.
        bool press(std::uint64_t pressed, std::uint64_t now_ms);
    };
    // What scrolling reads of the keyboard; SDL's state by default, which
    // tests replace since SDL's dummy driver holds no key.
    using KeyboardState = std::function<const bool*(int* count)>;

    // A unit as drawn: draw-order keys (a greater pair is in front) and up
    // to five draw commands.
    struct UnitSprites {
        std::int32_t key_a = 0;
        std::int32_t key_b = 0;
        std::array<render::DrawCommand, 5> commands{};
        std::uint8_t count = 0;
    };

    // A unit's rectangle on the screen.
    struct Box {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
    };

    // A left press on the map that becomes a click, or a rectangle once it
    // moved 5 pixels.
    struct LeftPress {
        double x = 0.0;
        double y = 0.0;
        bool active = false;
        bool moved = false;
        void move(double to_x, double to_y);
    };

    // A right or middle press that drags the map.
    struct MapDrag {
        bool active = false;
        double travelled = 0.0;  // |dx| + |dy| summed
        bool move(double dx, double dy);
    };

    // The side pages of the interface.
    static constexpr std::uint32_t kUnitPage = 30012;
    static constexpr std::uint32_t kInformationPage = 30013;
    static constexpr std::uint32_t kOptionsPage = 30014;

    // The modes of the next map order.
    static constexpr std::uint8_t kNormalOrder = 0;
    static constexpr std::uint8_t kAttackOrder = 1;
    static constexpr std::uint8_t kPatrolOrder = 2;

    // What the map input and the interface ask of the game screen. What the
    // screen cannot do yet does nothing.
    class Host {
    public:
        enum class Stroke : std::uint8_t { begin = 0, extend = 1, end = 2 };

        virtual ~Host() = default;
        // Carries out what the interface answered.
        virtual void apply_hud(const Hud::Action&) {}
        // Zooms by `steps` (positive: the map smaller) about the window point x, y.
        virtual void zoom_by(double steps, double x, double y) = 0;
        virtual void scale_by(int, double, double) {}
        virtual void quick_save() {}
        virtual void quick_load() {}
        virtual void request_screenshot() {}
        virtual void quit() = 0;
        virtual void toggle_owners() = 0;
        virtual void toggle_fertility() {}
        virtual void toggle_fps() = 0;
        virtual void toggle_coordinates() = 0;
        virtual void save_template() {}
        virtual void toggle_unit_arms() = 0;
        virtual void reload_packages() {}
        virtual void toggle_fullscreen() {}
        virtual void toggle_pause_video() {}
        virtual void notify(std::string text, std::string_view log) = 0;
        // The map editor's key actions, picks, placing and brush strokes;
        // true where the editor took what it was handed.
        virtual void editor_key(ui::KeyAction, std::uint8_t) {}
        virtual void editor_pick(const EditorPick&) {}
        virtual bool editor_place(const render::TilePos&) { return false; }
        virtual bool editor_cancel_place() { return false; }
        virtual bool editor_stroke(std::optional<render::TilePos>, Stroke, bool) { return false; }
        // The top-left tile that what is being placed would take for a click
        // at this tile; it may lie off the map.
        virtual std::pair<std::int64_t, std::int64_t> editor_place_origin(const render::TilePos& tile) const {
            return {tile.x, tile.y};
        }
        // The tile the view starts on.
        virtual render::TilePos home_tile() const = 0;
        // The current zoom level's graphics, or null while they are not ready.
        virtual const ZoomGraphics* graphics() const = 0;
        // How a unit is drawn: two draw-order keys and its draw commands.
        // None while the screen draws no figures.
        virtual std::optional<UnitSprites> unit_sprites(const ui::UnitRef&) const { return std::nullopt; }
        // The tiles drawn at world pixel x, y, front-most first; none while
        // the screen keeps no drawn layers.
        virtual void tiles_at_pixel(int, int, std::vector<render::TileHit>& hits) const { hits.clear(); }
    };

    struct Parts {
        Host& host;
        const assets::BuildingTable& buildings;
        const assets::FigureTable& figures;
        GameState* state = nullptr;
        // The local player, read at every use; 255 is none of one's own.
        const std::uint8_t* player = nullptr;
        render::Camera& camera;
        BuildTool& build_tool;
        CommandSink& commands;
        GameSound* sound = nullptr;
        halvkit::platform::Window* window = nullptr;
        Hud* hud = nullptr;
        bool original_mouse = false;
        bool confirm = true;
        std::filesystem::path keys_file;
    };

    explicit MapInput(Parts parts) : parts(std::move(parts)) {}

    // Keys: the default bindings, the keys file read over them at the
    // game screen's start and written after each change in the keys
    // window, and the labels shown beside buttons.
    static ui::KeyBindings default_keys();
    void setup_keys();
    void load_key_settings(const std::filesystem::path& path);
    void save_key_settings() const;
    void update_key_settings();
    std::string key_of(ui::KeyAction action) const;
    std::string editor_keys(ui::KeyAction action) const;
    ui::KeyContext key_context() const;
    // Whether an action works in the map editor.
    static bool editor_key(ui::KeyAction action);
    // The key help's pages of these bindings, in the game or the editor.
    static KeyHelpPages key_help_for(const ui::KeyBindings& keys, bool editor);

    // A key press that no text field took: offered to the open parts of the
    // interface, the cheat entry, then the bindings.
    void handle_key(std::int32_t key, std::int32_t scancode, std::uint16_t modifiers);
    void run_action(const ui::KeyBinding& binding);
    bool cheat_key(std::int32_t key, std::int32_t scancode, std::uint16_t modifiers);
    // Builds the key help from the current bindings and opens it.
    void show_key_help();

    // Every frame: the map scrolls while scroll keys are held, and at the
    // window's edges while that setting is on.
    void scroll_with_keys(std::uint32_t dt_ms);
    void scroll_at_edges(std::uint32_t dt_ms, int speed_percent);
    bool edge_scroll_paused() const;
    // The speed the next speed key changes.
    std::int32_t speed_base();

    void handle_event(const SDL_Event& event);
    // Every order of the local player goes out here. With `ask`, the first
    // order that wants a question parks the whole batch until `answer`;
    // otherwise the orders go, in order, to the command sink, which hands
    // them to the session or the simulation, and with `sound` one
    // acknowledgement plays.
    void submit(std::vector<sim::Command> orders, bool sound, bool ask);
    // `submit`, asking as the program was started to.
    void submit_orders(std::vector<sim::Command> orders, bool sound);
    // The player's answer to the question of the parked orders.
    void answer(bool yes);
    // The local player's number, 255 without one.
    std::uint8_t player() const { return parts.player != nullptr ? *parts.player : 255; }
    // The island spot, the map tile (on an island or not) and the unit under
    // the mouse; none while the interface takes every click.
    std::optional<BuildTool::Spot> spot_at_mouse() const;
    std::optional<render::TilePos> tile_at_mouse() const;
    std::optional<ui::UnitRef> unit_at_mouse() const;
    // Selects the building under the mouse in the interface; a second click
    // on the same building counts a repeat.
    void select_building_at_mouse(const Selection& previous);
    // Hands what lies under the mouse to the map editor.
    void editor_pick_at_mouse();
    void drop_units();
    // Every frame: tells the interface of a changed selection and drops the
    // units that are gone or dead.
    void follow_selection();
    // The side page, through the interface.
    void set_mode(std::uint32_t mode);
    // Escape: clears the order mode, else steps back out of a window, the
    // build page, or the selection.
    void cancel_action();
    // Closes what is open and returns to the information page; true when
    // anything changed.
    bool back_to_status();
    // Undoes one step of building; true when there was one.
    bool cancel_build_step();
    // Every frame: SDL's text input on while the interface takes text.
    void sync_text_input();
    // The blueprint switch of the build tool, and its fall back to off
    // outside the build page (every frame).
    void toggle_blueprint();
    void end_blueprint_outside_build();
    // Opens the blueprint window on the own blueprint under the mouse; false
    // when there is none.
    bool open_blueprint_at_mouse();
    // Map actions of the keys: build the blueprints of the city under the
    // mouse, plant the fields of the selected farm or of the farm at an
    // island cell, open or close the city gates.
    void build_blueprints();
    void plant_fields();
    void plant_fields_at(std::uint16_t island, int x, int y);
    void toggle_gates();
    // After every change of `selection`: the HUD shows a single ship, and
    // land units or a dragged group bring up the unit page.
    void selection_changed(bool from_rectangle);

    // Picking: the ground tile under a screen point, the screen point of a
    // world position in tiles, a unit's screen box, the units whose boxes
    // overlap a rectangle (ships first, weighted by the overlap), the unit
    // drawn at a point and the first building tile that `accept` takes.
    std::optional<render::TilePos> tile_at(double x, double y) const;
    std::pair<double, double> screen_of(double wx, double wy) const;
    std::optional<Box> unit_box(const ui::UnitRef& unit) const;
    std::vector<ui::UnitCandidate> units_in(double x0, double y0, double x1, double y1) const;
    std::optional<ui::UnitRef> unit_at(double x, double y) const;
    std::vector<ui::UnitCandidate> without_carts(std::vector<ui::UnitCandidate> candidates) const;
    using BuildingFilter = std::function<bool(std::uint16_t island, const sim::SubTile&)>;
    std::optional<render::TileHit> building_tile_at(double x, double y, const BuildingFilter& accept) const;

    // Over the drawn map: health bars and group digits of the selected
    // units and the rectangle being dragged, with the window's renderer or
    // the one given.
    void draw_overlay();
    void draw_overlay(SDL_Renderer* renderer);

    // A left release while the build tool was pressed: the placement, copy,
    // pick-up or demolition at the spot under the mouse, counted.
    void place_with_tool();
    // A left click or rectangle on the map.
    void map_left_up(double x, double y, std::uint16_t mods, int clicks);
    // The order of a right click at a screen point.
    void map_order(double x, double y, bool queued, bool ctrl);
    // The selected units to a world position in tiles.
    void order_to_tile(double x, double y, bool queued);
    // Forgets what belonged to the game that another replaces.
    void reset_game();

    Parts parts;
    // The left button is held.
    bool left_down = false;
    std::uint8_t order_mode = kNormalOrder;
    LeftPress press;
    MapDrag drag;
    // Buffer of the pixel tests.
    mutable std::vector<render::TileHit> hits;
    // Buffer of the group digits drawn as sprites.
    std::vector<render::DrawCommand> digit_commands;
    // Wheel notches carried over between wheel events.
    float wheel_rest = 0.0f;
    ui::UnitSelection selection;
    // The orders waiting for the answer to a question.
    std::vector<sim::Command> parked_orders;
    // The last mouse position, in window coordinates.
    double mouse_x = 0.0;
    double mouse_y = 0.0;
    // A right-button stroke of the map editor is under way.
    bool right_stroke = false;
    // The map editor is open; the game screen sets it.
    bool editor_open = false;
    // SDL's text input is on.
    bool text_input = false;

    ui::KeyBindings bindings = default_keys();
    // Where keys.cfg is written after a change; empty until it was read.
    std::filesystem::path keys_path;
    GroupKey group_key;
    // The speed last ordered with the speed keys (0 none) and when, on the
    // platform clock.
    std::int32_t pending_speed = 0;
    std::uint64_t pending_speed_time = 0;
    std::uint8_t formation_style = 0;
    // The index of the city that `next_city` showed last.
    std::optional<std::size_t> last_city;
    CheatConsole cheats;
    KeyboardState keyboard = SDL_GetKeyboardState;

private:
    const sim::World* world() const;
    void button_down(const SDL_MouseButtonEvent& button);
    void button_up(const SDL_MouseButtonEvent& button);
    void wheel(const SDL_MouseWheelEvent& wheel);
    void key_down(const SDL_KeyboardEvent& key);
    // The parts of `handle_key` before the bindings; true when one took the
    // key.
    bool keys_menu_key(const ui::KeyPress& press);
    bool main_menu_key(const ui::KeyPress& press);
    bool help_overlay_key(const ui::KeyPress& press);
    bool question_key(const ui::KeyPress& press);
    bool escape_closes_window(const ui::KeyPress& press);
    // The parts of `run_action`.
    bool run_view_action(const ui::KeyBinding& binding);
    bool run_window_action(ui::KeyAction action);
    bool run_build_action(ui::KeyAction action);
    bool run_unit_action(const ui::KeyBinding& binding);
    bool run_host_action(ui::KeyAction action);
    void change_speed(bool up);
    void toggle_pause();
    void pick_building();
    void next_city();
    void next_idle_unit(bool ships);
    void centre_on_selection();
    void white_flag();
    void delete_units();
    void arrange_units(bool scatter);
    // The middle of the window, about which the view keys zoom and turn.
    std::pair<double, double> window_centre() const;
    // The parts of a press and release: the map editor's and the
    // interface's.
    bool editor_down(std::uint8_t button);
    bool hud_down(std::uint8_t button, double x, double y);
    bool right_click_steps_back();
    // The interface's answer to a mouse step, carried out by the host.
    void apply(const std::optional<Hud::Action>& action);
    // World pixel under a screen point at the current scale.
    std::pair<std::int64_t, std::int64_t> world_pixel(double x, double y) const;
    std::optional<ui::UnitRef> unit_at_drawn(double x, double y) const;
    std::optional<ui::UnitRef> unit_at_nearest(double x, double y) const;
    void place_at(const sim::World& w, const BuildTool::Spot& spot);
    // The parts of a map order: a patrol, ships or land units sent at the
    // building under the point (true when one took the order).
    void patrol_to(const render::TilePos& tile);
    bool ships_at_building(double x, double y, bool queued, bool attack, bool attack_mode);
    bool units_at_building(double x, double y, bool queued, bool attack);
    // Parks the batch behind the first question it asks; true when it did.
    bool ask_first(std::vector<sim::Command>& orders, bool ask);
    // The order sound, from the first selected unit.
    void acknowledge(bool attack);
};

}  // namespace tavro::app
