#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/input/build_tool.h"
#include "app/screen/zoom_graphics.h"
#include "render/camera.h"
#include "sim/orders/command.h"
#include "ui/unit_selection.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace halvkit::platform {
class Window;
}

namespace tavro::app {

class GameSound;
class Hud;
struct CommandSink;
struct GameState;

// The game screen's handler of mouse and keyboard input on the map. For now
// it keeps what it is made from and the player's unit selection, and turns
// the mouse wheel into zooming; clicks, keys and orders come later.
class MapInput {
public:
    // What the map input and the interface ask of the game screen.
    class Host {
    public:
        virtual ~Host() = default;
        // Zooms by `steps` (positive: the map smaller) about the window point x, y.
        virtual void zoom_by(double steps, double x, double y) = 0;
        virtual void quit() = 0;
        virtual void toggle_owners() = 0;
        virtual void toggle_fps() = 0;
        virtual void toggle_coordinates() = 0;
        virtual void toggle_unit_arms() = 0;
        virtual void notify(std::string text, std::string_view log) = 0;
        // The tile the view starts on.
        virtual render::TilePos home_tile() const = 0;
        // The current zoom level's graphics, or null while they are not ready.
        virtual const ZoomGraphics* graphics() const = 0;
    };

    struct Parts {
        Host& host;
        const assets::BuildingTable& buildings;
        const assets::FigureTable& figures;
        GameState* state = nullptr;
        std::uint8_t player = 255;
        render::Camera& camera;
        CommandSink& commands;
        GameSound* sound = nullptr;
        halvkit::platform::Window* window = nullptr;
        Hud* hud = nullptr;
        bool original_mouse = false;
        bool confirm = true;
        std::filesystem::path keys_file;
    };

    explicit MapInput(Parts parts) : parts(std::move(parts)) {}

    void handle_event(const SDL_Event& event);
    // Hands the orders on, in order, to the session or the simulation, which
    // checks each when it carries it out.
    void submit_orders(std::vector<sim::Command> orders);
    // The build spot under the mouse, if any.
    std::optional<BuildSpot> spot_at_mouse() const { return spot; }
    // The map tile under the mouse, on an island or not.
    std::optional<render::TilePos> tile_at_mouse() const { return tile; }
    // The unit under the mouse, if any.
    std::optional<ui::UnitRef> unit_at_mouse() const { return unit; }
    void drop_units() { selection.clear(); }

    Parts parts;
    // The left button went down on the map and has not come up yet.
    bool left_held = false;
    ui::UnitSelection selection;
    std::optional<BuildSpot> spot;
    std::optional<render::TilePos> tile;
    std::optional<ui::UnitRef> unit;
    // The last mouse position, in window coordinates.
    double mouse_x = 0.0;
    double mouse_y = 0.0;
};

}  // namespace tavro::app
