#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/menus/game_settings_menu.h"
#include "app/menus/host_setup.h"
#include "app/menus/multiplayer_event.h"
#include "app/menus/scenario_lists.h"
#include "app/startup/endless_setup.h"
#include "app/windows/chat_line.h"
#include "net/lan.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::net {
class Session;
}

namespace tavro::app {

// One banner as the menu shows it: colours as a swatch takes them.
struct MenuBanner {
    std::int32_t swatch = 0;
    std::string name;         // the banner's content id
    std::int32_t speech = 0;  // legible on the menu's panels
    friend bool operator==(const MenuBanner&, const MenuBanner&) = default;
};

// What the game screen gives the menu each frame; the menu only reads it.
struct MultiplayerModel {
    std::string player_name;
    std::vector<net::FoundGame> games;                             // empty while no search runs
    std::vector<std::string> level_names;                          // the four levels of an endless game
    std::vector<MenuScenario> scenarios;                           // heading rows included
    std::vector<std::pair<std::uint64_t, std::string>> savegames;  // (slot, name)
    EndlessSetup setup = EndlessSetup::defaults(SetupScope::multiplayer);  // the remembered one
    const net::Session* session = nullptr;
    bool hosting = false;
    bool everyone_ready = false;
    std::uint16_t port = net::kGamePort;  // of the lobby this program hosts
    std::deque<ChatLine> chat;            // oldest first, at most 100
    std::uint8_t join_stage = 0;          // 0 none, 1 the host prepares, 2 receiving, 3 loading
    std::uint64_t received_bytes = 0;
    std::uint64_t total_bytes = 0;  // 0 while unknown
};

// The front-end menu in which a player finds or creates a multiplayer game,
// waits in its lobby and watches the connection being made. It lays itself
// out on a 1024 × 768 canvas that its owner centres and scales; input comes in
// window pixels relative to the canvas origin and goes out as events.
class MultiplayerMenu {
public:
    enum class Page : std::uint8_t { browse = 0, create = 1, lobby = 2, connecting = 3, settings = 4 };

    // A found game as a row of the browse page.
    struct BrowseRow {
        std::string address;  // the game's address, ":" and its port
        const net::FoundGame* game = nullptr;
    };

    // One wrapped row of the lobby's chat.
    struct ChatRow {
        std::uint64_t line = 0;  // index into the model's chat
        std::uint64_t serial = 0;
        std::string text;
        bool first = false;  // the first row of its line
        friend bool operator==(const ChatRow&, const ChatRow&) = default;
    };

    // The wrapped chat and what it was made for.
    struct ChatCache {
        std::vector<ChatRow> rows;
        std::uint64_t first_serial = 0;
        std::uint64_t last_serial = 0;
        std::size_t count = 0;
        const ui::Font* font = nullptr;
        bool made = false;
    };

    // Text fields.
    static constexpr std::int32_t kNameField = 1;
    static constexpr std::int32_t kAddressField = 2;
    static constexpr std::int32_t kPasswordField = 3;
    static constexpr std::int32_t kSeedField = 40;
    static constexpr std::int32_t kTitleField = 42;
    static constexpr std::int32_t kHostPasswordField = 43;
    static constexpr std::int32_t kPortField = 48;
    static constexpr std::int32_t kChatField = 60;
    static constexpr std::int32_t kSettingsButton = 80;
    static constexpr std::size_t kBrowseRows = 14;
    static constexpr std::size_t kListRows = 11;

    explicit MultiplayerMenu(ui::FormStyle style = {});
    MultiplayerMenu(const MultiplayerMenu&) = delete;
    MultiplayerMenu& operator=(const MultiplayerMenu&) = delete;

    ui::Form form;
    Page page = Page::browse;
    std::vector<MenuBanner> banners;   // by banner number; the HUD fills it
    std::uint8_t fallback_colour = 0;  // palette colour of a banner outside `banners`
    std::string status;
    std::string connecting_to;
    std::string name;
    bool name_loaded = false;
    std::string address;
    std::string password;
    std::optional<std::string> selected;
    std::size_t browse_top = 0;
    HostSetup host_setup;
    std::string default_title;
    std::string seed_text;
    std::string port_text = "17190";
    std::size_t list_top = 0;
    std::uint64_t chosen = 0;
    bool has_chosen = false;
    bool setup_loaded = false;
    GameSettingsMenu settings_menu;
    Page return_page = Page::create;
    std::string chat_input;
    bool ready = false;

    // The lobby page's state.
    std::size_t chat_back = 0;
    std::size_t chat_visible = 0;
    std::uint64_t last_serial = 0;
    const ui::Font* chat_font = nullptr;
    ChatCache chat_cache;
    std::uint8_t banner_seat = 255;
    bool banner_open = false;
    std::vector<std::uint16_t> shown_banners;
    std::vector<std::pair<std::uint64_t, std::string>> kick_list;  // (member index, name)
    std::size_t seat_top = 0;
    std::size_t seat_visible = 0;
    std::size_t seat_count = 0;
    ui::Rect seat_area;
    std::size_t start_top = 0;
    std::size_t start_visible = 0;
    ui::Rect start_area;

    std::array<std::int32_t, 2> pointer{};  // the last mouse position in UI units
    double scale = 1.0;                     // the UI scale; not above 0 counts as 1

    // New world numbers, 0 to 99999: a draw from the system's random device
    // unless tests set their own.
    std::function<std::uint32_t()> random_draw;
    // The last world number rolled, the fallback of an unreadable field.
    std::uint32_t rolled_world_number = 0;

    // --- what the game screen calls ------------------------------------------

    void open(std::string_view new_status);
    void show_connecting(std::string_view to);
    void show_lobby();
    void open_settings(const EndlessSetup& setup, SetupScope scope, GameSettingsMenu::Mode mode,
                       std::uint8_t level, bool may_reroll);
    void close_settings();
    void set_preview_maker(PreviewMaker maker);

    // --- what the HUD routes -------------------------------------------------

    std::vector<ui::DrawItem> draw(const MultiplayerModel& model, const ui::Fonts& fonts);
    void layout(const MultiplayerModel& model);
    std::vector<MultiplayerEvent> mouse(const MultiplayerModel& model, std::int32_t x, std::int32_t y,
                                        bool pressed, ui::MouseButton button);
    // The editing codes: 1 Ctrl+A, 8 Backspace, 9 Tab, 13 Enter, 27 Escape.
    std::vector<MultiplayerEvent> key(const MultiplayerModel& model, int code);
    // Windows-1252 text, one byte per character, for the focused field.
    void type(std::string_view text);
    // Positive steps scroll towards the top; true when the wheel was used.
    bool wheel(const MultiplayerModel& model, int steps);
    std::optional<MultiplayerEvent> back();

    // --- the pages' parts ----------------------------------------------------

    static std::vector<BrowseRow> browse_rows(const MultiplayerModel& model);
    std::optional<MultiplayerEvent> join_event(std::string_view text, bool watch) const;
    static std::string state_text(const net::GameInfo& info);
    // The text of a field of the current page; nothing for other ids.
    std::optional<std::string> field_text(std::int32_t id) const;
    // The byte limit of a field; 0 for other ids.
    static std::size_t field_limit(std::int32_t id);
    // The rules line and the settings button of the create and lobby pages.
    void settings_button(std::int32_t y, const EndlessSetup& setup, bool may_change);
    // A fresh world number into the host setup and its field.
    void roll_world_number();
    // A scroll position moved by wheel steps (positive ones towards the top)
    // and held to 0 … largest.
    static std::size_t scrolled(std::size_t value, int steps, std::size_t largest);

    void layout_browse(const MultiplayerModel& model);
    void layout_connecting();
    void layout_create(const MultiplayerModel& model);
    void layout_lobby(const MultiplayerModel& model);
    // The lobby's upper lists; each gives the height it used.
    std::int32_t layout_seats(const MultiplayerModel& model);
    std::int32_t layout_start_list(const MultiplayerModel& model);
    void layout_banner_choice(const MultiplayerModel& model, std::int32_t y);
    void layout_join_progress(const MultiplayerModel& model, ui::Rect area);
    const std::vector<ChatRow>& chat_rows(const MultiplayerModel& model);
    bool may_choose_banner(const MultiplayerModel& model, std::uint8_t seat) const;
    std::string banner_label(std::uint16_t banner) const;
    // The `host` event of the create page: a finished copy of the host setup.
    MultiplayerEvent host_event(const MultiplayerModel& model) const;

    void click(const MultiplayerModel& model, std::int32_t id, std::vector<MultiplayerEvent>& events);
    void click_browse(const MultiplayerModel& model, std::int32_t id, std::vector<MultiplayerEvent>& events);
    void click_create(const MultiplayerModel& model, std::int32_t id, std::vector<MultiplayerEvent>& events);
    void click_lobby(const MultiplayerModel& model, std::int32_t id, std::vector<MultiplayerEvent>& events);
    bool wheel_create(const MultiplayerModel& model, int steps);
    bool wheel_lobby(const MultiplayerModel& model, int steps);
    // Whether an id is a text field of the current page.
    bool is_page_field(std::int32_t id) const;
};

}  // namespace tavro::app
