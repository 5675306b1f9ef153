#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/menus/game_settings_menu.h"
#include "app/menus/menu_event.h"
#include "app/menus/mods_menu.h"
#include "app/menus/scenario_lists.h"
#include "app/startup/endless_setup.h"
#include "app/startup/save_slots.h"
#include "app/update/update_menu.h"
#include "assets/campaign_progress.h"
#include "assets/gadget_layout.h"
#include "assets/high_scores.h"
#include "assets/package_scenarios.h"
#include "render/banner.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/panel.h"

namespace tavro::assets {
struct GameDirectory;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::app {

// One of Halvoria's four colours on the colour page: its shield and flag.
struct ColourSlot {
    std::int32_t shield_sprite = 0;
    std::int32_t flag_sprite = 0;
    std::int32_t flag_step = 0;
    bool present = false;
    friend bool operator==(const ColourSlot&, const ColourSlot&) = default;
};

// The front end over the installation's four menu layouts: the main page,
// the scenario and savegame lists, the mission and colour pages, and the
// embedded settings, mods and update pages. It only changes its own state
// and answers input with events; the game screen starts what they ask for.
class MainMenu {
public:
    enum class Page : std::uint8_t {
        main = 0,
        games = 1,
        mission = 2,
        colour = 3,
        settings = 4,
        mods = 5,
        updates = 6
    };

    static constexpr std::size_t kListRows = 14;
    static constexpr std::size_t kModsRows = 11;
    static constexpr std::uint8_t kNoChoice = 255;
    static constexpr std::size_t kNameBytes = 19;

    // Loads BASE.GAD, HOST.GAD, MISSION.GAD and FARBWAHL.GAD; a layout that
    // cannot be loaded leaves its panel absent.
    MainMenu(const assets::GameDirectory& directory, const assets::TextTable* texts);
    // Over layouts already read (absent ones leave their panels absent).
    MainMenu(const assets::GameDirectory& directory, const assets::TextTable* texts,
             std::optional<assets::GadgetLayout> base, std::optional<assets::GadgetLayout> host,
             std::optional<assets::GadgetLayout> mission, std::optional<assets::GadgetLayout> colour);
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    const assets::GameDirectory& directory;
    const assets::TextTable* texts = nullptr;
    std::optional<ui::Panel> main_panel;
    std::optional<ui::Panel> games_panel;
    std::optional<ui::Panel> mission_panel;
    std::optional<ui::Panel> colour_panel;
    bool has_display_button = false;
    std::int32_t mark_sprite = 21;
    Page page = Page::main;
    std::uint8_t list_mode = 0;  // 0 scenarios, 1 savegames
    std::vector<MenuScenario> scenarios;
    std::uint64_t list_top = 0;
    std::uint64_t selected = 0;
    std::uint8_t choice = kNoChoice;
    std::string details;  // Windows-1252
    std::vector<assets::HighScore> high_scores;
    std::uint64_t score_top = 0;
    std::int32_t text_scroll = 0;
    std::int32_t text_max_scroll = 0;
    std::int32_t text_rows = 0;
    SaveSlots slots;
    std::filesystem::path scores_folder;
    std::filesystem::path progress_file;
    std::filesystem::path own_folder;
    std::vector<std::string> reported_left_out;
    assets::CampaignProgress progress;
    std::string player_name;
    GameSettingsMenu settings_menu;
    ModsMenu mods_menu;
    ModsModel mods;
    UpdateMenu update_menu;
    UpdateModel update;
    ui::Form buttons;
    EndlessSetup endless_setup;
    EndlessSetup scenario_setup;
    bool scenario_has_rules = false;
    std::vector<assets::PackageScenario> package_scenarios;
    std::vector<assets::PackageCampaign> package_campaigns;
    std::array<std::optional<ColourSlot>, 4> colour_slots;
    render::BannerTable banners;
    std::uint16_t banner = 0;
    std::uint8_t tutorial_chapter = 0;
    bool replace_name = false;
    bool editing_name = false;
    // The seed of the extra banners' shuffle on the colour page; the system's
    // random device unless a test sets its own.
    std::function<std::uint32_t()> seed_draw;

    void open();
    void set_scale(double scale);
    void set_preview_maker(PreviewMaker maker);
    // The panel behind the page shown; null when its layout is missing.
    ui::Panel* panel();
    const ui::Panel* panel() const;
    std::vector<ui::DrawItem> draw(const ui::Fonts& fonts);
    // A mouse step in pixels relative to the menu's corner.
    std::vector<MenuEvent> mouse(std::int32_t x, std::int32_t y, bool pressed, ui::MouseButton button);
    // Whether the page used the wheel.
    bool wheel(std::int32_t delta);
    // False on the main page, where there is nothing to go back to.
    bool back();
    // Typed Windows-1252 text and editing keys; only while the name is edited.
    void type(std::string_view text);
    std::optional<MenuEvent> key(int code);
    void load_scenarios();

    // The mission and colour pages.
    void select_scenario(std::uint64_t index);
    bool open_mission(std::string_view name);
    std::string tutorial_file(std::uint8_t chapter);
    std::filesystem::path chosen_file() const;
    std::uint32_t campaign_parts_open(const MenuScenario& entry) const;
    void load_details();
    void refresh_mission();
    void refresh_colour();
    void append_level_notes();

    // Line `index` of a section of Halvoria's texts; empty when missing.
    std::string text(std::string_view section, std::size_t index) const;
    static std::string default_name();

private:
    // Construction's steps.
    void make_panels(std::optional<assets::GadgetLayout> base, std::optional<assets::GadgetLayout> host,
                     std::optional<assets::GadgetLayout> mission, std::optional<assets::GadgetLayout> colour);
    void prepare_games_panel();
    void prepare_colour_panel();
    // The colour page's own swatches and labels around the name field.
    static void add_colour_gadgets(assets::GadgetLayout& layout);
    void read_colour_slots();

    // Loading the lists.
    void load_progress();
    void keep_open_missions();
    void append_own_scenarios();

    // The main and games pages.
    void layout_base_form();
    std::size_t list_rows() const;
    void clamp_list_top();
    void refresh_host();
    std::string slot_text(std::size_t slot) const;
    std::vector<MenuEvent> main_buttons_mouse(std::int32_t x, std::int32_t y, bool pressed, bool& taken);
    void main_click(std::int32_t gadget, std::vector<MenuEvent>& events);
    void games_click(std::int32_t gadget, std::vector<MenuEvent>& events);
    void panel_events(std::vector<ui::PanelEvent> panel_events, std::vector<MenuEvent>& events);

    // The embedded pages.
    std::vector<MenuEvent> settings_mouse(std::int32_t x, std::int32_t y, bool pressed,
                                          ui::MouseButton button);
    MenuEvent start_scenario_event();
    MenuEvent start_endless_event();
    std::vector<MenuEvent> mods_mouse(std::int32_t x, std::int32_t y, bool pressed, ui::MouseButton button);
    std::vector<MenuEvent> updates_mouse(std::int32_t x, std::int32_t y, bool pressed,
                                         ui::MouseButton button);
    void leave_settings();

    // The mission page.
    void update_text_scroll(const ui::Fonts& fonts);
    void mission_click(std::int32_t gadget, std::vector<MenuEvent>& events);
    void mission_slide();
    std::optional<MenuEvent> start_entry();
    // The colour page.
    void colour_click(std::int32_t gadget);
    void open_banner_settings(std::uint16_t chosen);
};

}  // namespace tavro::app
