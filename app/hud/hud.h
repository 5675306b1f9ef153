#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor/editor_request.h"
#include "app/editor_panel/editor_chrome.h"
#include "app/editor_panel/editor_panel.h"
#include "app/hud/blueprint_window.h"
#include "app/hud/build_panel.h"
#include "app/hud/info_panel.h"
#include "app/hud/key_help.h"
#include "app/hud/options_panel.h"
#include "app/hud/tutorial.h"
#include "app/menus/keys_menu.h"
#include "app/menus/menu_event.h"
#include "app/menus/multiplayer_event.h"
#include "app/panels/diplomacy.h"
#include "app/panels/panel_set.h"
#include "app/screen/selection.h"
#include "app/startup/display_menu.h"
#include "app/startup/display_settings.h"
#include "app/windows/chat_window.h"
#include "app/windows/display_names.h"
#include "app/windows/end_screen.h"
#include "app/windows/goods_window.h"
#include "app/windows/template_window.h"
#include "assets/gadget_layout.h"
#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "audio/audio_settings.h"
#include "sim/construction/construction.h"
#include "sim/orders/command.h"
#include "sim/outcome/game_outcome.h"
#include "sim/outcome/score_sheet.h"
#include "sim/world/tile_pos.h"
#include "ui/draw_item.h"
#include "ui/form.h"
#include "ui/key_bindings.h"
#include "ui/panel.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
struct OwnShip;
struct OwnUnit;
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
class Simulation;
struct PlayerFigures;
}  // namespace tavro::sim

namespace tavro::app {

class MainMenu;
class MessageTable;
class MultiplayerMenu;
struct MultiplayerModel;

// The in-game interface over the map: the control panel, the bottom bar,
// the resource bar, the minimap and the message buttons, with the windows
// drawn over the map. A Hud made with the plain constructor has no panels
// and draws nothing but what a test hands it.
class Hud {
public:
    // What a click or key in the interface asks the game screen to do; the
    // kind says which fields mean something, the others stay 0.
    struct Action {
        enum class Kind : std::uint8_t {
            rotate_left = 0,
            rotate_right = 1,
            zoom_in = 2,
            zoom_out = 3,
            minimap_centre = 4,
            centre_on = 5,
            choose_building = 6,
            demolish_tool = 7,
            copy_tool = 8,
            move_tool = 9,
            blueprint_tool = 10,
            templates = 11,
            rotate_building = 12,
            tool_off = 13,
            set_plant_fields = 14,
            found_kontor = 15,
            answer = 16,  // value 1 yes, 0 no, or the chosen option
            go_to_ship = 17,
            end_screen = 18,
            tutorial_chapter = 19,
        };
        Kind kind = Kind::rotate_left;
        double x = 0.0;
        double y = 0.0;
        std::uint32_t building = 0;
        std::int32_t value = 0;
        std::uint32_t id = 0;
        friend bool operator==(const Action&, const Action&) = default;
    };

    // One button of the question box: its text and a banner's swatch.
    struct ChoiceOption {
        std::string label;
        std::optional<std::uint16_t> banner;
        friend bool operator==(const ChoiceOption&, const ChoiceOption&) = default;
    };

    // The resource bar's values of one frame; absent values are flagged.
    struct Resources {
        std::int64_t money = 0;
        bool has_money = false;
        std::int64_t money_change = 0;
        bool has_money_change = false;
        std::array<std::uint64_t, 3> materials{};
        bool has_materials = false;
        std::array<std::uint64_t, 3> material_changes{};
        bool has_material_changes = false;
        std::uint64_t population = 0;
        bool has_population = false;
        std::int32_t owner_banner = -1;
        bool owner_natives = false;
        std::uint8_t shortage = 0;
    };

    // One arms flag over a unit, in screen pixels.
    struct UnitArms {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t pole_x = 0;
        std::int32_t pole_top = 0;
        std::int32_t pole_bottom = 0;
    };

    // A gadget of the mission strip's right-hand column.
    struct TutorGadget {
        std::int32_t id = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        friend bool operator==(const TutorGadget&, const TutorGadget&) = default;
    };

    // The control panel's and the bottom bar's layouts as the interface
    // takes them, the bar with its offer buttons; none when CTRL.GAD or
    // LEIST.GAD does not load.
    struct PanelLayouts {
        assets::GadgetLayout control;
        assets::GadgetLayout bar;
    };
    static std::optional<PanelLayouts> load_panels(const assets::GameDirectory& installation);

    // None when CTRL.GAD, LEIST.GAD or the interface sheet is missing.
    static std::unique_ptr<Hud> create(SDL_Renderer* renderer, const assets::GameDirectory& installation,
                                       const assets::Palette& palette, const assets::TextTable* texts,
                                       bool data_fixes);
    // The same drawing with `ui`, made before for this renderer from the same
    // installation, palette and data fixes, so that a caller making many Huds
    // loads the sheets and fonts once; `ui` is taken only when a Hud is made.
    static std::unique_ptr<Hud> create(SDL_Renderer* renderer, const assets::GameDirectory& installation,
                                       const assets::Palette& palette, const assets::TextTable* texts,
                                       bool data_fixes, std::unique_ptr<render::SdlUiRenderer>&& ui);

    Hud();
    Hud(SDL_Renderer* renderer, const assets::GameDirectory& installation, const assets::Palette& palette,
        assets::GadgetLayout control, assets::GadgetLayout bar, const assets::TextTable* texts,
        bool data_fixes);
    // The same with `given_ui` (none makes one) for its UI renderer.
    Hud(SDL_Renderer* renderer, const assets::GameDirectory& installation, const assets::Palette& palette,
        assets::GadgetLayout control, assets::GadgetLayout bar, const assets::TextTable* texts,
        bool data_fixes, std::unique_ptr<render::SdlUiRenderer> given_ui);
    ~Hud();
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    // Borrowed; the minimap and its marks are drawn on it directly.
    SDL_Renderer* renderer = nullptr;
    std::optional<assets::GameDirectory> directory;
    assets::Palette palette{};
    // Draws every item list of the interface; the game screen starts its
    // frames, drops its textures with the renderer's and makes it forget
    // the package icons when they change. None on a Hud without panels.
    std::unique_ptr<render::SdlUiRenderer> ui;

    // Lays the interface out for a window and a UI scale; the map's rectangle.
    ui::Rect layout(std::int32_t width, std::int32_t height, double requested);
    // Whether a screen point belongs to the interface; a point between
    // pixels belongs to the pixel it lies in.
    bool covers(std::int32_t x, std::int32_t y) const;
    bool covers(double x, double y) const;
    // Windows over the map that take the mouse; none opens one yet, a test
    // may give their rectangles.
    std::vector<ui::Rect> panels;
    // Switches between the game's and the editor's layout.
    void set_editing(bool on);
    std::int32_t screen_width = 0;
    std::int32_t screen_height = 0;
    double requested_scale = 0.0;
    double menu_scale = 1.0;

    void set_available(std::function<bool(std::uint32_t)> available);
    // Keeps the serial number while the same thing stays selected, else
    // gives the selection the next one.
    void set_selection(const Selection& next);

    // The front end, made only where its BASE.GAD and HOST.GAD load, and
    // whether it (or the end screen) is shown instead of the game.
    std::unique_ptr<MainMenu> main_menu;
    bool menu_open = false;
    // The multiplayer menu, made with the main menu, and whether it stands
    // in the main menu's place; what the game screen shows in it (always
    // there: it holds the one chat history, which the chat window shows as
    // well); and what the menu asked for since the game screen last looked.
    std::unique_ptr<MultiplayerMenu> multiplayer_menu;
    std::unique_ptr<MultiplayerModel> multiplayer_model;
    bool multiplayer_open = false;
    std::vector<MultiplayerEvent> multiplayer_events;
    // Shows the multiplayer menu's browse page with that status line in the
    // menu layer; nothing without a main menu.
    void open_multiplayer(std::string_view status);
    // The multiplayer menu is the menu shown.
    bool multiplayer_shown() const;

    // The map editor's side panel and the frame round the map (title bar,
    // tool strip, status line), made with the menus; the requests of the
    // panel and the editor's keys, which the game screen takes every frame.
    std::unique_ptr<EditorPanel> editor_panel;
    std::unique_ptr<EditorChrome> editor_chrome;
    std::vector<EditorRequest> editor_requests;
    // Hands the panel its place under the minimap and the screen's size,
    // before every mouse step and draw.
    void place_editor_panel();
    // A command of the editor's menus, and the choice of a tool with an
    // object setting to take over (none for the tool's own).
    void editor_command(EditorCommand command);
    void editor_tool(EditorTool tool, const EditorObjects* preset);
    // What the panel and the chrome draw, replaced by the game screen every
    // frame after it applied the requests.
    EditorModel editor_model;
    EditorChromeModel chrome_model;

    // The question box: open while it holds a text, whose first line is the
    // title; no choices make it a yes/no question.
    std::optional<std::string> question;
    std::vector<ChoiceOption> choices;
    // Rebuilt by every layout of the question box.
    ui::Form question_form;
    // The look of the program's own windows, made whether or not the menus exist.
    ui::FormStyle window_style;
    // Every banner's colour packed as 0x01RRGGBB, for the choices' swatches,
    // and the grey of a banner beyond them.
    std::vector<std::int32_t> banner_colours;
    std::uint8_t grey = 0;
    // A new question replaces the open one, unanswered.
    void ask(std::string text);
    void ask_choice(std::string text, std::vector<ChoiceOption> options);
    // The box's screen origin and its size in pixels.
    ui::Rect layout_question();
    void draw_question();
    std::optional<Action> question_mouse(std::int32_t x, std::int32_t y, bool down);

    // The display window, centred in the map (in the screen while the menu
    // is shown), the keys window and the goods window, in pixels.
    ui::Rect display_rect() const;
    ui::Rect keys_rect() const;
    ui::Rect goods_rect() const;
    void draw_display();
    // The 1024 x 768 menu frame's top left corner, and where menu videos play.
    void menu_origin(std::int32_t& x, std::int32_t& y) const;
    ui::Rect menu_video_rect() const;
    // Draws the menu layer instead of the game.
    void draw_menu();
    std::vector<MenuEvent> menu_events;

    // The end screen of a game, shown in the menu layer, and the player's
    // answer to it, waiting for the game screen.
    EndScreen end_screen;
    bool end_screen_open = false;
    std::optional<EndScreen::Choice> end_choice;
    // A preview is the rating asked for during the game.
    void open_end_screen(sim::EndScreenSummary summary, bool preview);
    // Back to the game for keeping on playing or without a main menu, else
    // to the main menu.
    void close_end_screen(EndScreen::Choice choice);
    // The mission strip's page.
    std::int32_t mission_page = 0;

    // The options page, made only where all four of its layouts load, what
    // it edits and what it asked for since the game screen last looked.
    using OptionsEvent = app::OptionsEvent;
    using OptionsModel = app::OptionsModel;
    std::unique_ptr<OptionsPanel> options_panel;
    std::vector<OptionsEvent> options_events;
    OptionsModel options_model;
    // The display menu: what it shows, whether it is open, and whether the
    // player changed a setting since the game screen last looked. The window
    // exists only where the menus' layouts do.
    std::unique_ptr<DisplayMenu> display_menu;
    DisplayModel display_model;
    bool display_open = false;
    bool display_changed = false;
    // The goods window, made with the menus, and whether it is shown.
    std::unique_ptr<GoodsWindow> goods_window;
    bool goods_open = false;
    // Opens the window on its overview or closes it (the goods key and the
    // information page's line).
    void toggle_goods();
    // Opens the window on a good's detail for one island (a Kontor's stock).
    void open_goods(std::uint8_t ware, std::uint16_t island);
    // Escape in the window: a detail closes first, then the window.
    void goods_back();

    // The side panel's page: the control panel's tab gadget that shows it.
    static constexpr std::uint32_t kBuildPage = 30011;
    static constexpr std::uint32_t kUnitsPage = 30012;
    static constexpr std::uint32_t kInformationPage = 30013;
    static constexpr std::uint32_t kOptionsPage = 30014;
    std::uint32_t mode = kInformationPage;
    // Switches the side page; nothing for a gadget that is no tab.
    std::optional<Action> set_mode(std::int32_t gadget);
    // The action that matches what the build page shows.
    std::optional<Action> build_tool_action();
    // Shows a list window or the treaties on the information page; the kind
    // already shown there closes.
    std::optional<Action> toggle_window(Selection::Kind kind);
    std::optional<Action> open_diplomacy(std::uint8_t with);
    // The build page on the Kontor, founded from that ship.
    void found_kontor(std::uint32_t ship, std::uint32_t kontor_type);
    std::uint32_t kontor_ship = 0;

    // The blueprint window, aimed at the blueprint it shows, its model of
    // every frame and what it answered since, other than closing. It stands
    // in the map's upper left corner at `blueprint_rect()`, in pixels.
    BlueprintWindow blueprint_window;
    ui::Rect blueprint_rect() const;
    void draw_blueprint();
    bool blueprint_open = false;
    BlueprintModel blueprint_model;
    std::vector<BlueprintWindow::Result> blueprint_requests;
    // The template window, its list, and its requests since the last frame.
    // It stands in the map's upper right corner at `templates_rect()`, in
    // pixels, as tall as its page.
    TemplateWindow template_window;
    TemplatesModel templates_model;
    std::vector<TemplateRequest> template_requests;
    ui::Rect templates_rect() const;
    void draw_templates();
    // The build page over BAU.GAD; none when the layout cannot be read.
    std::unique_ptr<BuildPanel> build_panel;
    // Halvoria's texts of the interface, when they could be read: the
    // Hud's own copy when it was made with them.
    const assets::TextTable* texts = nullptr;
    std::optional<assets::TextTable> own_texts;
    std::vector<std::string> bar_texts;      // LEISTE
    std::vector<std::string> message_texts;  // MELDUNG
    std::vector<std::string> tutor_texts;    // TUTOR

    // The side page's panel waits for a click on the map to pick a target.
    bool picking();
    // Hands a picked map tile to that panel; whether it took it.
    bool map_click(std::uint32_t x, std::uint32_t y);

    // One mouse step in screen pixels, `down` whether the button is held
    // after it: the part of the interface on top takes it.
    std::optional<Action> mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button);
    // The key help's pages while the overlay is open, and the page shown.
    std::optional<KeyHelpPages> help_pages;
    std::uint8_t help_page = 0;
    // A press began on the open help overlay; only a release after it counts.
    bool overlay_pressed = false;
    // The overlay's box and the rectangle of one of its five tabs, in pixels.
    ui::Rect help_box() const;
    ui::Rect help_tab(const ui::Rect& box, std::size_t index) const;
    void draw_help();
    // The box for the fonts that measure the lines: font 1 of the overlay's scale.
    ui::Rect help_box(const ui::Font* font) const;
    // The overlay's texts relative to the box's corner, in pixels.
    std::vector<ui::DrawItem> help_items(const ui::Rect& box, const ui::Fonts& fonts) const;
    // A question, the help pages or a window that takes every click is open.
    bool modal() const {
        return question.has_value() || help_pages.has_value() || display_open || goods_open;
    }
    // The side page's panel steps back out of what it shows; true when it did.
    bool step_back();
    // Escape: closes or steps back out of the topmost thing open; true when
    // something closed.
    bool back();
    // The keys window: asked for by the display window, handed its model by
    // the game screen, and changed by the player; its menu takes the keys
    // while it is shown.
    std::unique_ptr<KeysMenu> keys_menu;
    bool keys_open = false;
    bool keys_requested = false;
    bool keys_changed = false;
    KeysModel keys_model;
    void open_keys(KeysModel model);
    // The chat of a multiplayer game, made with the menus: what the game
    // screen tells of the session every frame, and the lines typed since it
    // last took them. The history is the multiplayer model's.
    std::unique_ptr<ChatWindow> chat_window;
    ChatModel chat_model;
    std::vector<ChatSay> chat_says;
    // Opens the chat window while a session offers chat; whether it opened.
    bool open_chat();
    // The full window is shown: open, and in a session.
    bool chat_open() const;
    // The window in the map's lower left corner, in pixels, as tall as its
    // recipient rows make it.
    ui::Rect chat_rect() const;
    // The open window, or the newest lines over the map while it is closed.
    void draw_chat(std::uint64_t now);
    // Some entry of the interface has the keyboard.
    bool takes_text() const;
    // The editor panel shows a page that takes typed text.
    bool editor_takes_text() const { return editing && editor_panel && editor_panel->takes_text(); }
    // The editing keys (1 Ctrl+A, 8, 9, 10 Shift+Return, 13, 27) and typed
    // Windows-1252 text for the one entry that has the keyboard.
    void type_key(int key);
    void type_text(std::string_view text);
    // The build page lets go of its category; whether it had one.
    bool deselect_build_category();
    // Whether the interface took a wheel step at that screen point.
    bool panel_wheel(std::int32_t x, std::int32_t y, std::int32_t steps);
    // The player founds a city: the build page shows the Kontor alone.
    bool founding_kontor = false;
    // Orders the interface's panels gave since the game screen last took them.
    std::vector<sim::Command> orders;

    std::function<bool(std::uint32_t)> available;
    ui::UnitSelection* units = nullptr;
    Selection selection;
    std::int32_t selection_serial = 0;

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
    // The mission strip and the tutorial's bubbles, where their layouts load.
    std::optional<ui::Panel> tutor_panel;
    std::vector<TutorGadget> tutor_gadgets;
    std::array<std::int32_t, 2> mission_text_size{};
    std::int32_t mission_text_x = 0;
    std::int32_t mission_column_x = std::numeric_limits<std::int32_t>::max();
    std::optional<ui::Panel> bubble_panel;
    // Makes the mission strip and the bubbles again over these layouts (none:
    // the layout did not load) with the TUTOR and BUBBLES sections of `given`
    // (null: no texts); the rest of the interface stays as it is.
    void remake_strip(std::optional<assets::GadgetLayout> strip, std::optional<assets::GadgetLayout> bubble,
                      const assets::TextTable* given);
    // Makes the control panel and the bottom bar again over these layouts,
    // laid out as the last layout was; the rest of the interface stays.
    void remake_panels(PanelLayouts layouts);
    // The running tutorial, absent outside tutorial games; this frame's
    // bubbles, and the facts of its last computation with their frame time
    // (0 for none).
    std::optional<Tutorial> tutorial;
    std::vector<std::uint8_t> bubbles;
    TutorialFacts tutorial_facts;
    std::uint64_t facts_time = 0;
    // Starts the chapter anew over the interface's simulation; no chapter,
    // or no simulation, ends the tutorial.
    void set_tutorial(std::optional<std::uint8_t> chapter);
    // What the interface shows, as the tutorial reads it.
    TutorialView tutorial_view(const std::function<bool(std::uint32_t)>& available_now);
    // The tutorial's step of the frame: its page and this frame's bubbles.
    void step_tutorial(const std::function<bool(std::uint32_t)>& available_now, std::uint64_t now);
    // The mission strip: the tutorial's page, else the mission and the
    // victory conditions.
    void draw_mission(const sim::World& world);
    void draw_bubbles();
    // First sprites of the resource bar's icons, the goods' icons and the
    // mission strip's background.
    static constexpr std::int32_t kBaumatSprite = 46;
    static constexpr std::int32_t kWareSprite = 192;
    std::int32_t gfx_baumat = kBaumatSprite;
    std::int32_t gfx_ware = kWareSprite;
    static constexpr std::int32_t kTutorSprite = 645;
    std::int32_t gfx_tutor = kTutorSprite;
    // The goods window's background and shadow, made with the menus.
    std::vector<std::uint8_t> parchment;
    std::uint8_t shadow_colour = 0;
    // The running game's tables, borrowed from the game screen.
    const render::BannerTable* banners = nullptr;
    const assets::BuildingTable* buildings = nullptr;
    const sim::World* world = nullptr;
    // The running game whose world the panels read, and the package ships
    // and units; borrowed like the tables.
    const sim::Simulation* simulation = nullptr;
    const assets::FigureTable* figures = nullptr;
    std::span<const assets::OwnShip> package_ships;
    std::span<const assets::OwnUnit> package_units;
    // The display setting that shows the stock's trends a minute.
    bool goods_trend = false;
    Resources resources;

    // The selection's side panels, where their layouts load, and the one
    // renaming of a ship or city.
    std::unique_ptr<SelectionPanels> selection_panels;
    NameEdit name_edit;
    // The panel of the side page shown, with the context to call it with;
    // null on other pages, without a selection or without the game's tables.
    SelectionPanel* selection_panel(std::optional<PanelContext>& context);

    // Paints the interface over the map: `view` holds the map corners in
    // tiles, `now` is the program clock in ms, `figures` the local player's
    // counts for the information page, `banner` the local player's banner
    // index.
    void draw(const sim::World& world, const assets::BuildingTable& buildings,
              const render::BannerTable& banners, const std::array<std::pair<double, double>, 4>& view,
              std::uint64_t now, const sim::PlayerFigures& figures, std::uint8_t banner);
    // The resource bar's items in UI units, and drawing them.
    std::vector<ui::DrawItem> resource_items() const;
    void draw_resources();
    // The items of the unit arms flags, in pixels, and drawing them.
    std::vector<ui::DrawItem> unit_arms_items(const std::vector<UnitArms>& arms, std::uint16_t banner) const;
    void draw_unit_arms(const std::vector<UnitArms>& arms, std::uint16_t banner);
    // The interface sprite that shows a good.
    std::int32_t shortage_icon(std::uint8_t good) const;
    // What the status line shows this frame: a hovered gadget's text, else
    // the game screen's.
    std::string frame_status() const;
    // The status line's text and its place at the bar's right end.
    void place_status_line(const std::string& status);
    // Shows the newest messages on the bar's buttons.
    void show_messages(const render::BannerTable* table);
    // The offer buttons of the frame; the hover text of the one under the
    // mouse, if any.
    std::optional<std::string> show_offers(const sim::World& world, const render::BannerTable* table);
    // The view frame's black and white squares and the ships' blue ones, in
    // screen pixels; empty without a minimap or a world size.
    struct MinimapMarks {
        std::vector<ui::Rect> black;
        std::vector<ui::Rect> white;
        std::vector<ui::Rect> blue;
    };
    MinimapMarks minimap_marks(const sim::World& world,
                               const std::array<std::pair<double, double>, 4>& view) const;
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

    // This frame's open diplomacy offers, one per offer button.
    std::vector<diplomacy::Offer> offers;
    // Clears what belongs to one game before another is adopted.
    void reset_game();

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
    // The minimap picture made larger in both directions (factors in 16.16).
    void grow_minimap(std::uint64_t w, std::uint64_t h, std::uint64_t fx, std::uint64_t fy);
    // The world tile under a screen point of the minimap.
    std::optional<std::pair<double, double>> minimap_tile(int x, int y) const;
    // The minimap's place on the screen: gadget 30005 of the control panel.
    ui::Rect minimap_rect() const;
    ui::Rect minimap_image() const;

private:
    // The construction's steps, in order.
    void make_panels(assets::GadgetLayout control, assets::GadgetLayout bar, bool data_fixes,
                     std::unique_ptr<render::SdlUiRenderer> given_ui);
    void set_panels(assets::GadgetLayout control, assets::GadgetLayout bar);
    void make_end_screen();
    void take_texts(const assets::TextTable* given);
    void hide_bar_buttons();
    void make_main_menu();
    void make_menus();
    void make_strip(std::optional<assets::GadgetLayout> strip);
    void make_bubbles(std::optional<assets::GadgetLayout> layout, const assets::TextTable* given);
    void prepare_control_panel();
    void make_info_panel(const assets::GadgetLayout* info);
    void make_options_panel();
    void make_banner_colours();
    // The editor's layout: the side column full height, the status line
    // under the map, no mission strip.
    void editor_regions(std::int32_t width, std::int32_t height, double s);
    // The steps of the mouse routing, in their order of precedence; each
    // says whether it took the step.
    bool display_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button);
    // The editor's chrome takes a left step first; whether it used it up.
    bool editor_chrome_mouse(std::int32_t x, std::int32_t y, bool down);
    void editor_panel_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button);
    bool window_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button,
                      std::optional<Action>& result);
    bool blueprint_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button);
    bool template_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button);
    void help_mouse(std::int32_t x, std::int32_t y, bool down);
    bool strip_mouse(std::int32_t x, std::int32_t y, bool down, std::optional<Action>& result);
    void end_screen_mouse(std::int32_t x, std::int32_t y, bool down);
    bool chat_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button);
    bool menu_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button);
    // A field of the multiplayer menu's page has the keyboard.
    bool multiplayer_takes_text() const;
    void make_multiplayer_menu(const ui::FormStyle& style);
    std::optional<Action> side_page_mouse(std::int32_t x, std::int32_t y, bool down);
    // True when the build page's open popup took the step, which then ends there.
    bool build_page_mouse(std::int32_t x, std::int32_t y, bool down, std::optional<Action>& result);
    // Everything every building counts as available where no test is set.
    BuildPanel::Available availability() const;
    void make_build_panel();
    void draw_build_page(const ui::Fonts& fonts, std::string& status, const assets::BuildingTable& table);
    std::optional<Action> selection_page_mouse(std::int32_t x, std::int32_t y, bool down);
    std::optional<Action> info_page_mouse(std::int32_t x, std::int32_t y, bool down);
    void options_page_mouse(std::int32_t x, std::int32_t y, bool down);
    std::optional<Action> control_mouse(std::int32_t x, std::int32_t y, bool down,
                                        std::optional<Action> result);
    std::optional<Action> minimap_mouse(std::int32_t x, std::int32_t y, bool down,
                                        std::optional<Action> result);
    // The information page over the tab, the build popup closed.
    std::optional<Action> show_information_page();
    void show_tab(std::uint32_t page);
    void clear_selection();
    void make_goods_window();
    void draw_goods(const sim::World& world, const assets::BuildingTable& buildings);
    // The selection's panel over the side region; its help becomes the status.
    void draw_selection_panel(const ui::Fonts& fonts, std::string& status, const sim::World& world,
                              const render::BannerTable& banner_table, const sim::PlayerFigures& figures,
                              std::uint8_t banner);
    // The editor's panel at the side region's origin, and its chrome.
    void draw_editor_panel(const ui::Fonts& fonts);
    void draw_editor_chrome(const ui::Fonts& fonts, const std::string& status);
    // The options page over the side region; its help becomes the status.
    void draw_options_page(const ui::Fonts& fonts, std::string& status);
    // The minimap's background, picture, view frame and ships.
    void draw_minimap(const sim::World& game, const std::array<std::pair<double, double>, 4>& view);
};

}  // namespace tavro::app
