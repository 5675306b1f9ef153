#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <deque>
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
#include "ui/panel.h"

namespace tavro::assets {
struct BuildingTable;
struct GameDirectory;
struct Palette;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::ui {
class UnitSelection;
}

namespace tavro::render {
class SdlUiRenderer;
struct BannerTable;
}  // namespace tavro::render

namespace tavro::sim {
struct World;
}

namespace tavro::app {

class MessageTable;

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

    bool has_main_menu = false;    // the interface holds the main menu
    bool main_menu_shown = false;  // and shows it
    std::optional<std::string> question;
    std::vector<std::string> question_choices;
    // The save slots' lists that the options panel and the main menu show.
    std::vector<std::string> slot_names;
    std::vector<std::uint8_t> slot_humans;
    std::vector<std::string> slot_details;

    std::vector<MenuEvent> menu_events;

    // The end screen of a game and the player's answer to it: 0 and 1 leave
    // the game (1 to the mission's page of the main menu), 2 keeps playing.
    bool end_screen_shown = false;
    std::optional<std::uint8_t> end_screen_answer;
    void close_end_screen(std::uint8_t) { end_screen_shown = false; }
    // The outcome the end screen was opened with; a preview leaves the game's
    // own end screen to come.
    std::optional<sim::GameOutcome> end_screen_outcome;
    void open_end_screen(sim::GameOutcome outcome, bool) {
        end_screen_shown = true;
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
    bool display_menu_shown = false;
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
        bool open = false;
        std::uint16_t island = 0;
        sim::TilePos tile;
        std::vector<std::uint8_t> actions;
        BlueprintModel model;
    };
    BlueprintWindow blueprint_window;
    // The template window, its list, and its requests since the last frame.
    TemplateWindow template_window;
    TemplatesModel templates_model;
    std::vector<TemplateRequest> template_requests;
    BuildPanel build_panel;
    // Halvoria's texts of the interface, when they could be read.
    const assets::TextTable* texts = nullptr;

    // A click on the map is to pick a target.
    bool picking = false;
    // Orders the interface's panels gave since the game screen last took them.
    std::vector<sim::Command> orders;

    std::function<bool(std::uint32_t)> available;
    const ui::UnitSelection* units = nullptr;
    Selection selection;
    std::int32_t selection_serial = 0;

    // The part of the window the map shows through, in pixels.
    ui::Rect map_view;
    // What the game screen tells the interface every frame: the status
    // line, the two rotations and, for the tutorial, whether buildings are
    // being placed and one of them lacks wood.
    std::string status_text;
    std::uint8_t view_rotation = 0;
    std::uint8_t tool_rotation = 0;
    bool placing = false;
    bool lacks_wood = false;

    std::unique_ptr<InfoPanel> info_panel;

    // The control panel over CTRL.GAD (the minimap's place is its gadget
    // 30005) and the bottom bar over LEIST.GAD; absent until they are given.
    std::optional<ui::Panel> ctrl_panel;
    std::optional<ui::Panel> bar_panel;
    // The regions of the last layout.
    ui::ScreenRegions regions;
    // The map editor's layout is in force.
    bool editing = false;
    // The local player; 255 shows every island with its owners.
    std::uint8_t player = 255;
    // The game's messages; none until the game screen gives its table.
    const MessageTable* messages = nullptr;
    std::string language;

    // One message of the game as the bottom bar's buttons show it.
    struct Event {
        std::uint32_t number = 0;
        std::uint16_t banner = 0;
        std::optional<std::pair<double, double>> place;  // world tiles
        std::uint64_t time = 0;                          // platform clock, ms
        std::string text;
        friend bool operator==(const Event&, const Event&) = default;
    };
    static constexpr std::size_t kMessages = 3;
    static constexpr std::uint64_t kMessageLife = 45000;
    // The newest message first; at most three.
    std::deque<Event> events;
    // An announcement of the game; a repeat only refreshes its time.
    void message(std::uint32_t number, std::uint16_t banner, std::optional<std::pair<double, double>> place,
                 std::uint64_t time, std::string_view text);
    // Drops the messages not announced within the last 45 seconds.
    void expire_messages(std::uint64_t now);
    // The place of the newest message that has one.
    std::optional<std::pair<double, double>> last_message_tile() const;

    // The minimap: the world at one pixel per cell (RGBA), and that picture
    // shrunk to the minimap's rectangle.
    std::vector<std::uint8_t> minimap_pixels;
    std::vector<std::uint8_t> minimap_shrunk;
    std::int32_t shrunk_width = 0;
    std::int32_t shrunk_height = 0;
    std::uint64_t upload_time = 0;
    bool minimap_rebuild = true;
    bool minimap_upload = false;
    bool minimap_changed = false;
    std::uint64_t minimap_islands = 0;
    std::uint32_t minimap_width = 0;
    std::uint32_t minimap_height = 0;
    std::uint64_t next_island = 0;
    static constexpr std::uint64_t kUploadInterval = 500;

    void build_minimap(const sim::World& world, const assets::BuildingTable& buildings,
                       const render::BannerTable& banners);
    // Recomputes island i's cells; whether a pixel changed.
    bool refresh_minimap_island(const sim::World& world, const assets::BuildingTable& buildings,
                                const render::BannerTable& banners, std::uint64_t island);
    // A whole build on a new world size or island count, else one island;
    // the picture goes up at most every 500 ms.
    void update_minimap(const sim::World& world, const assets::BuildingTable& buildings,
                        const render::BannerTable& banners, std::uint64_t now);
    void shrink_minimap(int width, int height);
    // The world tile under a screen point of the minimap.
    std::optional<std::pair<double, double>> minimap_tile(int x, int y) const;
    // The minimap's place on the screen: gadget 30005 of the control panel.
    ui::Rect minimap_rect() const;
    ui::Rect minimap_image() const;
};

}  // namespace tavro::app
