#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screen/selection.h"
#include "app/startup/display_settings.h"
#include "app/windows/template_window.h"
#include "audio/audio_settings.h"
#include "sim/construction/construction.h"
#include "sim/orders/command.h"
#include "sim/outcome/game_outcome.h"
#include "sim/world/tile_pos.h"
#include "ui/draw_item.h"

namespace tavro::assets {
struct GameDirectory;
struct Palette;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::ui {
class UnitSelection;
}

namespace tavro::render {
class SdlUiRenderer;
}

namespace tavro::app {

// What the blueprint window shows of one planned building.
struct BlueprintModel {
    bool present = false;
    std::string building;  // Windows-1252, as the text table holds it
    std::string city;
    sim::BuildBill bill;
    std::uint64_t count = 0;  // the player's blueprints in the city
    sim::BuildBill city_bill;
    bool automatic = false;
};

// The information page: the player's points and whether its rating sheet
// may open.
struct InfoPanel {
    std::int64_t points = 0;
    bool rating_allowed = true;
    void set_points(std::int64_t shown, bool allowed) {
        points = shown;
        rating_allowed = allowed;
    }
};

// The side panel's build page; of its tools only which one it shows so far
// (0 demolish, 1 copy).
struct BuildPanel {
    std::optional<std::uint8_t> tool;
    void show_tool(std::uint8_t shown) { tool = shown; }
    // Blueprints are planned instead of buildings placed.
    bool blueprint_mode = false;
    // The buildings the build menu was asked to open on; each one opens.
    std::vector<std::uint32_t> shown;
    bool show(std::uint32_t id) {
        shown.push_back(id);
        return true;
    }
};

// The in-game interface. Its panels, menus and layouts do not exist yet:
// `create` makes none and the game runs without one. What the game screen
// reads and writes of it is here, so that a test may hand the screen one.
class Hud {
public:
    // What a click or key in the interface asks the game screen to do.
    struct Action {
        static constexpr std::uint8_t kAnswer = 16;  // the question box; value 1 yes, 0 no
        std::uint8_t kind = 0;
        std::uint32_t value = 0;
        double x = 0.0;
        double y = 0.0;
    };

    // What the main menu recorded; only quitting (kind 0) is carried out yet.
    struct MenuEvent {
        std::uint8_t kind = 0;
    };

    // None: the interface cannot be made yet.
    static std::unique_ptr<Hud> create(SDL_Renderer* renderer, const assets::GameDirectory& installation,
                                       const assets::Palette& palette, const assets::TextTable* texts,
                                       bool data_fixes);

    Hud();
    ~Hud();
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    // Draws every item list of the interface; the game screen starts its
    // frames, drops its textures with the renderer's and makes it forget
    // the package icons when they change. None until the interface draws.
    std::unique_ptr<render::SdlUiRenderer> ui;

    // Lays the interface out; the map area in pixels, here all of it.
    std::pair<std::int32_t, std::int32_t> layout(std::int32_t width, std::int32_t height, double ui_scale);

    void set_available(std::function<bool(std::uint32_t)> available);
    // Keeps the serial number while the same thing stays selected, else
    // gives the selection the next one.
    void set_selection(const Selection& next);

    bool has_main_menu = false;  // the interface holds the main menu
    bool menu_open = false;      // and shows it
    std::optional<std::string> question;
    std::vector<std::string> question_choices;
    // The save slots' lists that the options panel and the main menu show.
    std::vector<std::string> slot_names;
    std::vector<std::uint8_t> slot_humans;
    std::vector<std::string> slot_details;

    std::vector<MenuEvent> menu_events;

    // The end screen of a game and the player's answer to it: 0 and 1 leave
    // the game (1 to the mission's page of the main menu), 2 keeps playing.
    bool end_screen_open = false;
    std::optional<std::uint8_t> end_screen_answer;
    void close_end_screen(std::uint8_t) { end_screen_open = false; }
    // The outcome the end screen was opened with; a preview leaves the game's
    // own end screen to come.
    std::optional<sim::GameOutcome> end_screen_outcome;
    void open_end_screen(sim::GameOutcome outcome, bool) {
        end_screen_open = true;
        end_screen_outcome = outcome;
    }
    // The main menu's mission page, opened with a game's name.
    std::optional<std::string> mission_page;
    void open_mission(std::string name) { mission_page = std::move(name); }

    // What the options panel recorded: 0 save, 1 load, 2 quit, 3 full
    // screen, 4 display menu, 5 sound, 6 play a track, 7 test the effects,
    // 8 the mission window.
    struct OptionsEvent {
        std::uint8_t kind = 0;
        std::uint64_t number = 0;
        std::string text;
    };
    // What the options panel shows and lets the player change.
    struct OptionsModel {
        std::string playing;
        bool fullscreen = false;
        audio::AudioSettings audio;
        std::vector<std::string> tracks;
        bool mission_window = false;
    };
    std::vector<OptionsEvent> options_events;
    OptionsModel options;
    // The display menu: what it shows, whether it is open, and whether the
    // player changed a setting since the game screen last looked.
    DisplayModel display_model;
    bool display_open = false;
    bool display_changed = false;

    // The side panel's page; a page that asks the game screen for something
    // answers with an action. No page asks anything yet; a test may give the
    // answer.
    static constexpr std::uint32_t kBuildPage = 30011;
    static constexpr std::uint32_t kInformationPage = 30013;
    std::uint32_t mode = 0;
    std::optional<Action> page_answer;
    std::optional<Action> set_mode(std::uint32_t page) {
        mode = page;
        return page_answer;
    }

    // The blueprint window: the tile of the blueprint it shows and the
    // buttons clicked since the last frame (1 close, 2 build, 3 build all of
    // the city, 4 automatic building, 5 remove).
    struct BlueprintWindow {
        std::uint16_t island = 0;
        sim::TilePos tile;
        std::vector<std::uint8_t> actions;
        BlueprintModel model;
    };
    BlueprintWindow blueprint_window;
    bool blueprint_open = false;
    // The template window, its list, and its requests since the last frame.
    TemplateWindow template_window;
    TemplatesModel templates_model;
    std::vector<TemplateRequest> template_requests;
    BuildPanel build_panel;
    // Halvoria's texts of the interface, when they could be read.
    const assets::TextTable* texts = nullptr;

    // A click on the map is to pick a target.
    bool picks_target = false;
    bool picking() const { return picks_target; }

    // What the map input reads of the interface and asks it. The panels do
    // not take the mouse yet: these record the calls and answer what a test
    // sets.
    struct MouseCall {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool down = false;
        bool left = false;
        friend bool operator==(const MouseCall&, const MouseCall&) = default;
    };
    std::vector<MouseCall> mouse_calls;
    std::optional<Action> mouse_answer;  // what a press or release returns
    std::optional<Action> mouse(std::int32_t x, std::int32_t y, bool down, bool left) {
        mouse_calls.push_back({x, y, down, left});
        return mouse_answer;
    }
    // The panels' rectangles over the map.
    std::vector<ui::Rect> panels;
    bool covers(double x, double y) const {
        for (const ui::Rect& r : panels) {
            if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return true;
        }
        return false;
    }
    // A question, the help pages or a window that takes every click is open.
    bool goods_open = false;
    bool help_pages = false;
    bool modal() const { return question.has_value() || help_pages || display_open || goods_open; }
    // The minimap's world position in tiles under a window point.
    std::optional<ui::Rect> minimap;
    std::pair<double, double> minimap_origin;  // the tile at the minimap's top left
    std::optional<std::pair<double, double>> minimap_tile(double x, double y) const {
        if (!minimap || x < minimap->x || y < minimap->y || x >= minimap->x + minimap->w ||
            y >= minimap->y + minimap->h) {
            return std::nullopt;
        }
        return std::pair<double, double>{minimap_origin.first + (x - minimap->x),
                                         minimap_origin.second + (y - minimap->y)};
    }
    // Steps back out of an open window or panel; true when one closed.
    std::uint32_t step_backs = 0;
    bool step_back_closes = false;
    bool step_back() {
        ++step_backs;
        return step_back_closes;
    }
    // A text field has the keyboard; the keys and text it was given.
    bool text_entry = false;
    bool takes_text() const { return text_entry; }
    std::vector<int> typed_keys;
    void type_key(int key) { typed_keys.push_back(key); }
    std::vector<std::string> typed_texts;
    void type_text(std::string text) { typed_texts.push_back(std::move(text)); }
    // The goods window's button is held.
    bool goods_pressed = false;
    // A category of the build menu is open; closing it answers true.
    bool build_category_open = false;
    bool deselect_build_category() { return std::exchange(build_category_open, false); }
    // Wheel steps a panel under the mouse took; none takes them unless a
    // test says so.
    bool panel_takes_wheel = false;
    std::vector<std::int32_t> panel_wheels;
    bool panel_wheel(double, double, std::int32_t steps) {
        if (!panel_takes_wheel) return false;
        panel_wheels.push_back(steps);
        return true;
    }
    // The player founds a city: the build page shows the Kontor alone.
    bool founding_kontor = false;
    // Map clicks handed to a panel that waits for a pick.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> map_clicks;
    void map_click(std::uint32_t x, std::uint32_t y) { map_clicks.emplace_back(x, y); }
    // Wheel notches the goods window took.
    std::vector<std::int32_t> goods_wheel;
    // Orders the interface's panels gave since the game screen last took them.
    std::vector<sim::Command> orders;

    std::function<bool(std::uint32_t)> available;
    const ui::UnitSelection* units = nullptr;
    Selection selection;
    std::int32_t selection_serial = 0;

    // The part of the window the map shows through, in pixels.
    struct Regions {
        ui::Rect map;
    };
    Regions regions;
    // What the game screen tells the interface every frame: the status
    // line, the two rotations and, for the tutorial, whether buildings are
    // being placed and one of them lacks wood.
    std::string status_text;
    std::uint8_t view_rotation = 0;
    std::uint8_t tool_rotation = 0;
    bool placing = false;
    bool lacks_wood = false;

    std::unique_ptr<InfoPanel> info_panel;
};

}  // namespace tavro::app
