#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor_files.h"
#include "app/editor/editor_request.h"
#include "app/editor_panel/editor_tools.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::app {

struct EditorModel;
struct EditorCheckLine;
struct EditorMission;

// The map editor's side panel: a column under the minimap and a set of
// modal dialogs over the map, one page at a time. It reads only the
// editor's snapshot and answers with requests, so it never touches the
// world; its own state is the page, list positions and drafts not yet sent.
struct EditorPanel {
    enum class Page : std::uint8_t {
        document = 0,
        new_map = 1,
        open = 2,
        save = 3,
        selection = 4,
        view = 5,
        check = 6,
        islands = 7,
        world_size = 8,
        fertility = 9,
        open_island = 10,
        terrain = 11,
        objects = 12,
        city_name = 13,
        city_goods = 14,
        city_trade = 15,
        city_ware = 16,
        ship_cargo = 17,
        ship_route = 18,
        players = 19,
        player_name = 20,
        relations = 21,
        rules = 22,
        random = 23,
        goals = 24,
        goal_text = 25,
        scenario = 26,
        scenario_text = 27,
        find = 28,
        markers = 29,
        marker_name = 30,
        script = 31,
        open_script = 32,
        packages = 33,
        package_save = 34,
        campaign = 35,
        neutrals = 36,
        sound = 37,
        test_as = 38,
    };
    static constexpr std::size_t kPageCount = 39;

    // How a page is shown and left: in a dialog (wide or not) with the
    // height it asks for (0 where the layout computes it), with a narrow
    // variant for small screens, whether it survives a selection change,
    // takes typed text, pages its rows by their varying heights, where
    // Escape leads from a text page, and its heading's catalogue key.
    struct PageInfo {
        bool dialog = false;
        bool wide = false;
        std::int32_t height = 0;
        bool narrow = false;
        bool stays = false;
        bool text = false;
        bool rows = false;
        Page escape = Page::document;
        const char* title = "";
    };

    // The islands page's choices, sent with its requests: a template or an
    // own shape, an island or a placeholder, the climate (0 north, 1 south,
    // from 2 the world's climates), the size class and the template number
    // or the own shape's seed.
    struct IslandDraft {
        bool own_shape = false;
        bool placeholder = false;
        std::uint8_t climate = 0;
        std::uint8_t size_class = 2;
        std::uint64_t number = 0;

        friend bool operator==(const IslandDraft&, const IslandDraft&) = default;
    };

    // The id of every name page's text field.
    static constexpr std::int32_t kTextField = 16;

    ui::Form form;
    Page page = Page::document;
    // The content area of the page in layout units; a dialog replaces all
    // four while its page is laid out.
    std::int32_t left = 12;
    std::int32_t width = 256;
    std::int32_t top = 0;
    std::int32_t height = 400;
    // What is being typed on a name page, and the find text.
    std::string text;
    std::uint64_t marker_choice = 0;
    std::uint64_t package_choice = 0;
    // The row after the last campaign stands for a new campaign.
    std::uint64_t campaign_choice = 0;
    bool new_campaign = false;
    // A campaign just created, chosen once the model lists it.
    std::string campaign_text;
    EditorNewMap new_map;
    IslandDraft island_draft;
    std::array<std::uint32_t, 2> size_draft{};  // width, height
    // The first row shown of the current page's list.
    std::uint64_t scroll = 0;
    // Taken at every draw, to measure check-list lines.
    const ui::Font* font = nullptr;
    // Rows the current page showed at its last layout, for pages whose rows
    // vary in height.
    std::uint64_t rows_shown = 1;
    std::uint64_t player_row = 0;
    std::uint64_t goal_choice = 0;
    std::uint64_t scenario_field = 0;
    std::uint64_t city_good = 0;
    std::uint64_t route_row = 0;
    std::uint64_t other_player = 0;
    std::optional<std::uint64_t> marker_seen;
    std::uint64_t first_column = 0;
    // Set by the HUD before every mouse call and draw; form coordinates
    // start at the side column's left edge.
    std::int32_t screen_width = 0;
    std::int32_t screen_height = 0;
    std::int32_t side_left = 0;
    Page laid_out_page = Page::document;
    // Earlier first rows, to page back through rows of varying height.
    std::vector<std::uint64_t> scroll_history;
    std::int32_t check_height = 580;
    std::int32_t script_files_height = 0;
    std::int32_t packages_height = 0;
    std::int32_t campaign_height = 480;
    // The dice preview shows: it overrides every page.
    bool preview = false;
    std::int32_t pointer_x = 0;
    std::int32_t pointer_y = 0;
    bool pointer_known = false;
    // Hover state for delayed tool tips.
    std::string hover_text;
    std::uint64_t hover_since = 0;
    bool pressed = false;

    // The page table's row, none above the last page.
    static const PageInfo* page_info(Page of);

    // Rebuilds the form for the current page.
    void layout(const EditorModel& model);
    std::vector<ui::DrawItem> draw(const EditorModel& model, const ui::Fonts& fonts);
    // x and y in pixels relative to the side column's origin.
    std::optional<EditorRequest> mouse(std::int32_t x, std::int32_t y, bool down, const EditorModel& model,
                                       ui::MouseButton button);
    // The action of the widget with that id; `forward` is false for a right
    // click, which steps value switches backwards.
    std::optional<EditorRequest> press(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> command(EditorCommand what, const EditorModel& model);
    std::optional<EditorRequest> choose_tool(EditorTool tool, const EditorModel& model);
    std::optional<EditorTool> active_tool(const EditorModel& model) const;

    // The page shows as a modal dialog over the map.
    bool dialog() const;
    ui::Rect dialog_rect() const;
    // Steps back to the document; false when it shows already.
    bool back();
    void show_document();
    // The map's selection changed: whether the panel turned to show it.
    bool show_selection();
    void ask_new(const EditorNewMap& settings);
    // The page takes typed text: a name page, or the campaign page while
    // its new-campaign row is chosen.
    bool takes_text() const;
    // The typed text while the find page shows, else empty.
    const std::string& find_text() const;
    // The name page, to save the map under a name.
    void ask_name(std::string_view name);
    // The name made fit for a file name: no control byte, none of the nine
    // bytes file systems refuse, no dot or blank at either end, at most 60
    // bytes.
    static std::string clean_name(std::string_view name);
    // An own scenario of that name exists already, whatever the case of
    // its ASCII letters.
    static bool name_taken(const EditorModel& model, std::string_view name);
    // The confirm action of the current text page: the page's request once
    // its check passes, else none with everything left as it was.
    std::optional<EditorRequest> commit_name();
    // An editing key of a text page: 1 select all, 8 Backspace, 9 Tab,
    // 10 a new line, 13 Return, 27 Escape.
    std::optional<EditorRequest> key(int code);
    // Typed Windows-1252 text for the current text page.
    void type(std::string_view typed);
    // The most bytes the current page's text holds.
    std::size_t text_limit() const;
    // The page's text may hold line breaks.
    bool takes_new_lines() const;

    // The focus rules of every page change: removing it clears the
    // whole-text selection, and focusing the text field keeps that
    // selection only when the field had the focus already.
    void remove_focus();
    void focus_text();

    // Pieces several pages share.
    void dialog_tabs(const EditorModel& model, const char* title_key, Page current);
    void note_and_back(const EditorModel& model, std::int32_t y, const char* note_key, const char* short_key,
                       std::int32_t id, const char* button_key);
    std::int32_t check_line_h(const EditorCheckLine& line, std::int32_t line_width) const;
    void layout_preview(const EditorModel& model);

    void layout_page(const EditorModel& model);
    void layout_document(const EditorModel& model);
    void layout_new(const EditorModel& model);
    void layout_open(const EditorModel& model);
    void layout_save(const EditorModel& model);
    void layout_selection(const EditorModel& model);
    void layout_view(const EditorModel& model);
    void layout_check(const EditorModel& model);
    void layout_islands(const EditorModel& model);
    void layout_world_size(const EditorModel& model);
    void layout_fertility(const EditorModel& model);
    void layout_terrain(const EditorModel& model);
    void layout_objects(const EditorModel& model);
    void layout_city_name(const EditorModel& model);
    void layout_city_goods(const EditorModel& model);
    void layout_city_trade(const EditorModel& model);
    void layout_city_ware(const EditorModel& model);
    void layout_ship_cargo(const EditorModel& model);
    void layout_ship_route(const EditorModel& model);
    void layout_players_table(const EditorModel& model);
    void layout_players(const EditorModel& model);
    void layout_player_name(const EditorModel& model);
    void layout_relations_table(const EditorModel& model);
    void layout_relations(const EditorModel& model);
    void layout_settings_grid(const EditorModel& model, bool rules);
    void layout_rules(const EditorModel& model);
    void layout_random(const EditorModel& model);
    void layout_goals(const EditorModel& model);
    void layout_goal_text(const EditorModel& model);
    void layout_scenario(const EditorModel& model);
    void layout_find(const EditorModel& model);
    void layout_markers(const EditorModel& model);
    void layout_marker_name(const EditorModel& model);
    void layout_script(const EditorModel& model);
    void layout_packages(const EditorModel& model);
    void layout_package_save(const EditorModel& model);
    void layout_campaign(const EditorModel& model);
    void layout_neutrals_table(const EditorModel& model);
    void layout_neutrals(const EditorModel& model);
    void layout_sound(const EditorModel& model);
    void layout_test_as(const EditorModel& model);

    // The frame's steps.
    void size_dialogs(const EditorModel& model);
    void layout_dialog(const EditorModel& model);
    std::int32_t asked_height() const;
    ui::Rect dialog_rect_for(std::int32_t asked) const;
    // The layout of a page whose own widgets are still to come.
    void layout_heading_and_back(const char* title_key);
    void open_list(Page to);
    // The lines a file list needs for all its files: each file and a
    // heading wherever the group changes.
    static std::uint64_t file_rows(const EditorModel& model);
    // Lays out the files from `scroll` on at y, moving y under them; gives
    // the file after the last one shown.
    std::uint64_t layout_file_lines(const EditorModel& model, std::int32_t& y);
    std::optional<EditorRequest> press_new_map(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> press_list_row(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> press_file_row(std::int32_t id, const EditorModel& model);
    void page_back();
    void page_forward();
    std::optional<EditorRequest> follow_volume_slider(const EditorModel& model) const;
    // The objects page's pieces: a label over a cycle button, and its presses.
    void object_row(std::int32_t& y, std::int32_t id, const std::string& label, const std::string& value,
                    bool enabled);
    std::optional<EditorRequest> press_objects(std::int32_t id, const EditorModel& model, bool forward);
    // The packages, package-save and campaign pages: their presses.
    std::optional<EditorRequest> press_packages(std::int32_t id, const EditorModel& model, bool forward);
    // The city and ship pages: whether the id is one of the current page's
    // own widgets, and their presses.
    static bool city_ship_press(Page at, std::int32_t id);
    std::optional<EditorRequest> press_city_ship(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> press_city_goods(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> press_city_trade(std::int32_t id, const EditorModel& model);
    std::optional<EditorRequest> press_city_ware(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> press_ship_cargo(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> press_ship_route(std::int32_t id, const EditorModel& model, bool forward);
    // The goals, description, find, markers and script pages' pieces: the
    // goals dialog's tabs, holders and goal rows, the markers list, and
    // their presses (rows 100 to 119 only while one of them shows).
    void layout_goal_tabs(const EditorModel& model, std::int32_t t);
    std::int32_t layout_goal_holders(const EditorModel& model, const EditorMission& mission);
    void layout_goal_rows(const EditorMission& mission, std::int32_t y, std::int32_t q);
    std::int32_t layout_marker_rows(const EditorModel& model);
    bool scenario_press_id(std::int32_t id) const;
    std::optional<EditorRequest> press_scenario(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> press_scenario_row(std::uint64_t j, const EditorModel& model, bool forward);
    // The players, relations and neutral parties pages: whether an id is
    // theirs, their presses, a table cell of the players table, and one
    // step of a player's standing towards a neutral party.
    static bool players_id(std::int32_t id);
    std::optional<EditorRequest> press_players(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> press_player_cell(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> press_neutral(const EditorModel& model, std::size_t row, std::size_t code,
                                               bool forward) const;

    // The rules and random-element pages: their presses, and the clock of
    // the settings grid's tooltip delay in nanoseconds of the steady clock,
    // a member so that tests step the delay instead of sleeping.
    std::optional<EditorRequest> press_settings(std::int32_t id, const EditorModel& model, bool forward);
    static std::uint64_t steady_nanoseconds();
    std::function<std::uint64_t()> clock = steady_nanoseconds;
    // The map pages (islands, map size, fertility, terrain): the action
    // blocks of a selected island or open placeholder, laid out at y and
    // moving y below them, and the pages' presses.
    void layout_island_actions(const EditorModel& model, std::int32_t& y);
    void layout_placeholder_actions(const EditorModel& model, std::int32_t& y);
    std::optional<EditorRequest> press_map(std::int32_t id, const EditorModel& model, bool forward);
    // The selection, view, sound, test-as and check pages: whether an id is
    // theirs on that page, their presses, a check line's press, and the map
    // pages' action blocks that the selection page shows.
    static bool selection_press(std::int32_t id, Page on);
    std::optional<EditorRequest> press_selection(std::int32_t id, const EditorModel& model, bool forward);
    std::optional<EditorRequest> press_check_line(std::int32_t id, const EditorModel& model);
};

}  // namespace tavro::app
