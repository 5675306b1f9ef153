/*
 * Lays out the editor's side column and its dialogs from the model, and turns mouse clicks into
 * page changes or requests for the caller. A table describes each page, and the layout reads it to
 * decide between the column and a centred dialog. Both mouse and draw rebuild the form first, so a
 * click is tested against widgets that match the model just passed in. A hit goes by its widget id
 * to press, which changes the panel itself, returns a request, or hands the id to a more special
 * press method. The page layouts share left, top, width and height, which a dialog replaces for
 * the length of one layout.
 */
#include "app/editor_panel/editor_panel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "app/editor/editor_model.h"
#include "app/editor/map_check.h"
#include "ui/catalogue.h"
#include "ui/text_wrap.h"

namespace tavro::app {
namespace {

using Page = EditorPanel::Page;
using PageInfo = EditorPanel::PageInfo;
using Tone = ui::Form::Tone;
using Request = std::optional<EditorRequest>;

// The sizes a dialog asks for, in layout units. dialog_rect_for cuts them down to what the screen
// leaves, so they are not guaranteed.
constexpr std::int32_t kDialogWidth = 560;
constexpr std::int32_t kWideWidth = 980;
constexpr std::int32_t kDialogHeight = 580;
constexpr std::int32_t kWideHeight = 620;
// The screen around a dialog: the tool strip on the left, the title bar
// above and the status line below, each with a margin.
constexpr std::int32_t kMarginX = 58;
constexpr std::int32_t kMarginY = 66;
// The margins follow from EditorChrome: 50 is the strip's 42 plus 8, and 34 is the title bar's 26
// plus 8. The totals above add the far side: 58 is 50 plus 8, and 66 is 34 plus the status line's
// 24 plus 8. A change to the chrome's sizes has to be carried over here by hand.
constexpr std::int32_t kDialogLeft = 50;
constexpr std::int32_t kDialogTop = 34;
// Compared with the inner width of the column or dialog, not with the screen. A dialog loses 36
// units to its margins, so it needs a frame of at least 636 to get the tables.
constexpr std::int32_t kNarrowBelow = 600;
// Lists whose rows keep one height page by this many rows.
constexpr std::uint64_t kPageRows = 12;

// The pages in their order. A dialog height of 0 is the one the layout
// computes from the model.
constexpr PageInfo kPages[EditorPanel::kPageCount] = {
    {.title = "editor.title"},
    {.stays = true, .title = "editor.new.title"},
    {.stays = true, .rows = true, .title = "editor.open.title"},
    {.stays = true, .text = true, .escape = Page::document, .title = "editor.save.title"},
    {.title = "editor.selection.title"},
    {.title = "editor.view.title"},
    {.dialog = true, .height = 0, .rows = true, .title = "editor.check.title"},
    {.title = "editor.islands.title"},
    {.dialog = true, .height = 440, .title = "editor.world_size.title"},
    {.title = "editor.fertility.title"},
    {.rows = true, .title = "editor.islands.load_title"},
    {},
    {},
    {.stays = true, .text = true, .escape = Page::selection, .title = "editor.city.rename_title"},
    {.rows = true},
    {.rows = true},
    {},
    {},
    {},
    {.dialog = true, .wide = true, .height = 620, .narrow = true, .title = "editor.players.title"},
    {.dialog = true,
     .height = 230,
     .stays = true,
     .text = true,
     .escape = Page::players,
     .title = "editor.players.rename_title"},
    {.dialog = true, .wide = true, .height = 620, .narrow = true, .title = "editor.relations.title"},
    {.dialog = true,
     .wide = true,
     .height = 620,
     .narrow = true,
     .rows = true,
     .title = "editor.rules.title"},
    {.dialog = true,
     .wide = true,
     .height = 620,
     .narrow = true,
     .rows = true,
     .title = "editor.random.title"},
    {.dialog = true, .wide = true, .height = 620, .rows = true, .title = "editor.goals.title"},
    {.dialog = true, .height = 330, .stays = true, .text = true, .escape = Page::goals},
    {.dialog = true, .height = 470, .title = "editor.scenario.title"},
    {.dialog = true, .height = 330, .stays = true, .text = true, .escape = Page::scenario},
    {.text = true, .escape = Page::document, .title = "editor.find.title"},
    {.stays = true, .title = "editor.markers.title"},
    {.stays = true, .text = true, .escape = Page::markers, .title = "editor.markers.rename_title"},
    {.dialog = true, .height = 400, .title = "editor.script.title"},
    {.dialog = true, .height = 0, .rows = true, .title = "editor.script.load_title"},
    {.dialog = true, .height = 0, .title = "editor.packages.title"},
    {.dialog = true,
     .height = 360,
     .text = true,
     .escape = Page::scenario,
     .title = "editor.package_save.title"},
    // Takes text only while its new-campaign row is chosen.
    {.dialog = true, .height = 0, .text = true, .escape = Page::document, .title = "editor.campaign.title"},
    {.dialog = true, .wide = true, .height = 620, .narrow = true, .title = "editor.neutrals.title"},
    {.title = "editor.sound.title"},
    {.title = "editor.test_as.title"},
};

// The enum value is the index into kPages, so a page added to Page needs its row at the same
// position in the table.
std::size_t index_of(Page page) {
    return static_cast<std::size_t>(page);
}

// A page's rows vary in height, so it pages by what it showed.
bool pages_by_rows(Page page) {
    // Pages with this flag step back through scroll_history; the others move by a fixed step.
    const PageInfo* info = EditorPanel::page_info(page);
    return info != nullptr && info->rows;
}

// The players' tables have rows of one height and page by what they show,
// so that no row of a long table is out of reach.
std::uint64_t fixed_page_step(Page page, std::uint64_t rows_shown) {
    const bool players_table = page == Page::players || page == Page::relations || page == Page::neutrals;
    return players_table ? rows_shown : kPageRows;
}

// The neutrals tab needs at least one player and one neutral.
bool has_neutral_tab(const EditorModel& model) {
    return !model.players.empty() && !model.neutrals.empty();
}

}  // namespace

// Null for a value past the end of the table, which is why the callers test the result before they
// read a flag.
const EditorPanel::PageInfo* EditorPanel::page_info(Page of) {
    const std::size_t i = index_of(of);
    return i < kPageCount ? &kPages[i] : nullptr;
}

// --- Focus -----------------------------------------------------------------

void EditorPanel::remove_focus() {
    if (form.focus.has_value()) form.focus_selected = false;
    // The selection flag goes together with the focus; left set, it would carry over to the next
    // field that gets the focus.
    form.focus.reset();
    form.focus_selected = false;
}

void EditorPanel::focus_text() {
    // An empty focus also differs from kTextField, so the selection survives only when the text
    // field already had the focus.
    if (form.focus != kTextField) form.focus_selected = false;
    form.focus = kTextField;
}

// --- Page changes ----------------------------------------------------------

bool EditorPanel::dialog() const {
    // Without a known screen size there is nothing to centre a dialog in, so the page is laid out
    // in the side column. The preview takes the column whatever the page is.
    if (screen_width <= 0 || preview) return false;
    const PageInfo* info = page_info(page);
    return info != nullptr && info->dialog;
}

// Goes straight to the document page, not to the page's `escape`. False means the panel was there
// already and nothing changed, not even the focus.
bool EditorPanel::back() {
    if (page == Page::document) return false;
    page = Page::document;
    remove_focus();
    return true;
}

// Unlike back, this drops the focus even when the document page is already shown.
void EditorPanel::show_document() {
    page = Page::document;
    remove_focus();
}

// A page marked `stays`, such as the new map or save page, refuses the change and keeps its focus,
// so that selecting something on the map does not throw away what is being entered.
bool EditorPanel::show_selection() {
    const PageInfo* info = page_info(page);
    if (info != nullptr && info->stays) return false;
    page = Page::selection;
    remove_focus();
    return true;
}

// Opens the new map page with the given settings, while button 1 in press opens it with those
// still held in new_map. Both clamp the players to 1 to 12, so 0 becomes 1 and 20 becomes 12.
void EditorPanel::ask_new(const EditorNewMap& settings) {
    page = Page::new_map;
    new_map = settings;
    new_map.players = std::clamp<std::uint8_t>(new_map.players, 1, 12);
    remove_focus();
}

// --- Layout frame ----------------------------------------------------------

namespace {

// A release on another page than the press must click nothing.
void drop_held_press(EditorPanel& panel) {
    // laid_out_page is the page of the previous layout. Because mouse lays out before it passes
    // the event to the form, a page change between press and release is noticed here in time.
    if (panel.page == panel.laid_out_page) return;
    panel.form.pressing = false;
    panel.form.pressed = -1;
    panel.laid_out_page = panel.page;
}

void add_side_frame(EditorPanel& panel) {
    // The width keeps the frame centred in the 280 units of the side column. With left at 12 it
    // starts at 6 and is 268 wide, so it ends at 274 and leaves 6 on the right as well.
    panel.form.panel({panel.left - 6, panel.top, 292 - 2 * panel.left, panel.height});
}

}  // namespace

// The order matters: the form is emptied before widgets are added, `preview` is stored before
// dialog() reads it, and the computed heights are set before the dialog's frame is worked out.
void EditorPanel::layout(const EditorModel& model) {
    form.clear();
    drop_held_press(*this);
    preview = model.preview;
    if (preview) {
        add_side_frame(*this);
        layout_preview(model);
        return;
    }
    size_dialogs(model);
    if (dialog()) {
        layout_dialog(model);
        return;
    }
    add_side_frame(*this);
    layout_page(model);
}

// Fills in the heights for the pages whose table entry is 0. asked_height returns these members,
// so they must be current before dialog_rect is called.
void EditorPanel::size_dialogs(const EditorModel& model) {
    switch (page) {
        case Page::check: {
            // Only the width is wanted here, and it does not depend on the height passed in, so
            // kDialogHeight can stand in while check_height is still being computed. Of the 44
            // units, 36 are the dialog's inner margins.
            const std::int32_t lines_width = dialog_rect_for(kDialogHeight).w - 44;
            // Starts with the fixed part of the page and adds each line. A heading and a one-line
            // entry give 104 + 42 + 30 = 176, which dialog_rect_for then raises to its minimum of
            // 200. The sum is 64 bits wide and capped, so a very long list cannot overflow the
            // 32-bit height.
            std::int64_t total = 104;
            for (const EditorCheckLine& line : model.check_lines) total += check_line_h(line, lines_width);
            check_height = static_cast<std::int32_t>(std::min<std::int64_t>(total, 1 << 30));
            break;
        }
        case Page::campaign:
            campaign_height = model.package_scenario.empty() ? 180 : 430;
            break;
        case Page::packages: {
            // An empty list still gets the room of one row, 206 in all, and from twelve packages
            // on the height stays at 470.
            const std::size_t n = std::clamp<std::size_t>(model.required_packages.size(), 1, 12);
            packages_height = 182 + 24 * static_cast<std::int32_t>(n);
            break;
        }
        case Page::open_script: {
            // Five rows give 132 + 120 = 252, and twelve or more give 420. With no files the
            // height is a fixed 176 instead.
            const std::uint64_t rows = EditorPanel::file_rows(model);
            script_files_height =
                model.files.empty() ? 176
                                    : 132 + 24 * static_cast<std::int32_t>(std::min<std::uint64_t>(rows, 12));
            break;
        }
        default:
            break;
    }
}

// The page layouts place everything by left, width, top and height and do not know whether they
// are in the column or a dialog. The members are therefore pointed at the inside of the dialog for
// this one call.
void EditorPanel::layout_dialog(const EditorModel& model) {
    const ui::Rect frame = dialog_rect();
    form.panel(frame);
    const std::int32_t old_left = left;
    const std::int32_t old_width = width;
    const std::int32_t old_top = top;
    const std::int32_t old_height = height;
    // 18 units are kept free at each side and 8 above and below, so a frame 560 wide leaves 524
    // for the page.
    left = frame.x + 18;
    width = frame.w - 36;
    top = frame.y + 8;
    height = frame.h - 16;
    layout_page(model);
    // Between layouts these members describe the side column. Without the restore, the next
    // add_side_frame would draw its frame from the dialog's place.
    left = old_left;
    width = old_width;
    top = old_top;
    height = old_height;
}

// Heights computed from the model come first, then the table's, then the default for the dialog's
// width class. The result is only a wish, which dialog_rect_for still limits.
std::int32_t EditorPanel::asked_height() const {
    switch (page) {
        case Page::check:
            return check_height;
        case Page::open_script:
            return script_files_height;
        case Page::packages:
            return packages_height;
        case Page::campaign:
            return campaign_height;
        default:
            break;
    }
    const PageInfo* info = page_info(page);
    if (info != nullptr && info->height > 0) return info->height;
    return info != nullptr && info->wide ? kWideHeight : kDialogHeight;
}

// Centres the dialog in the area inside the margins. On a screen of 1024 by 768 an ordinary dialog
// of height 580 gets x = (1024 - 58 - 560) / 2 + 50 = 253, less side_left, and y = (768 - 66 -
// 580) / 2 + 34 = 95. The minimum of 280 by 200 wins over the screen's limit, so on a very small
// screen the dialog can reach into the margins.
ui::Rect EditorPanel::dialog_rect_for(std::int32_t asked) const {
    const PageInfo* info = page_info(page);
    const std::int32_t asked_width = info != nullptr && info->wide ? kWideWidth : kDialogWidth;
    const std::int32_t w = std::max(280, std::min(asked_width, screen_width - kMarginX));
    const std::int32_t h = std::max(200, std::min(asked, screen_height - kMarginY));
    return {(screen_width - kMarginX - w) / 2 + kDialogLeft - side_left,
            (screen_height - kMarginY - h) / 2 + kDialogTop, w, h};
}

ui::Rect EditorPanel::dialog_rect() const {
    return dialog_rect_for(asked_height());
}

// The height of one line of the check list, in layout units. Text counts as 1 to 8 wrapped lines
// of 20 plus 10 of spacing, so an entry is between 30 and 170 high however long it is.
std::int32_t EditorPanel::check_line_h(const EditorCheckLine& line, std::int32_t line_width) const {
    if (line.kind == EditorCheckLine::heading) return 42;
    std::uint64_t lines = 0;
    if (font != nullptr) {
        // The wrapping works in pixels, hence the font's scale. The bounds keep the value within
        // 32 unsigned bits, since converting a double outside that range is undefined.
        const double pixels = std::max(0.0, (line_width - 16) * font->scale);
        lines = ui::wrap_text(*font, line.text, static_cast<std::uint32_t>(std::min(pixels, 4294967295.0)))
                    .size();
    } else {
        // With no font set, the text is estimated at 8 units a character and the division rounds
        // up. At a width of 516 that is 64 to a line, so 130 bytes take 3 lines and the height is
        // 70.
        const std::uint64_t per_line = static_cast<std::uint64_t>(std::max(20, line_width / 8));
        lines = (line.text.size() + per_line - 1) / per_line;
    }
    return static_cast<std::int32_t>(std::clamp<std::uint64_t>(lines, 1, 8)) * 20 + 10;
}

// --- Page dispatch ---------------------------------------------------------

void EditorPanel::layout_page(const EditorModel& model) {
    // Taken from the width set for this call, so one page can appear as a list in the column and
    // as a table in a wide dialog.
    const bool narrow = width < kNarrowBelow;
    switch (page) {
        case Page::document:
            return layout_document(model);
        case Page::new_map:
            return layout_new(model);
        case Page::open:
        case Page::open_island:
        case Page::open_script:
            return layout_open(model);
        case Page::save:
            return layout_save(model);
        case Page::selection:
            return layout_selection(model);
        case Page::view:
            return layout_view(model);
        case Page::check:
            return layout_check(model);
        case Page::islands:
            return layout_islands(model);
        case Page::world_size:
            return layout_world_size(model);
        case Page::fertility:
            return layout_fertility(model);
        case Page::terrain:
            return layout_terrain(model);
        case Page::objects:
            return layout_objects(model);
        case Page::city_name:
            return layout_city_name(model);
        case Page::city_goods:
            return layout_city_goods(model);
        case Page::city_trade:
            return layout_city_trade(model);
        case Page::city_ware:
            return layout_city_ware(model);
        case Page::ship_cargo:
            return layout_ship_cargo(model);
        case Page::ship_route:
            return layout_ship_route(model);
        case Page::players:
            return narrow ? layout_players(model) : layout_players_table(model);
        case Page::player_name:
            return layout_player_name(model);
        case Page::relations:
            return narrow ? layout_relations(model) : layout_relations_table(model);
        case Page::rules:
            return narrow ? layout_rules(model) : layout_settings_grid(model, true);
        case Page::random:
            return narrow ? layout_random(model) : layout_settings_grid(model, false);
        case Page::goals:
            return layout_goals(model);
        case Page::goal_text:
        case Page::scenario_text:
            return layout_goal_text(model);
        case Page::scenario:
            return layout_scenario(model);
        case Page::find:
            return layout_find(model);
        case Page::markers:
            return layout_markers(model);
        case Page::marker_name:
            return layout_marker_name(model);
        case Page::script:
            return layout_script(model);
        case Page::packages:
            return layout_packages(model);
        case Page::package_save:
            return layout_package_save(model);
        case Page::campaign:
            return layout_campaign(model);
        case Page::neutrals:
            return narrow ? layout_neutrals(model) : layout_neutrals_table(model);
        case Page::sound:
            return layout_sound(model);
        case Page::test_as:
            return layout_test_as(model);
    }
}

// --- Shared pieces ---------------------------------------------------------

void EditorPanel::layout_preview(const EditorModel& model) {
    // The page itself is left untouched while the preview is shown, so the panel returns to it
    // once the model's preview flag is off.
    form.label({left, top + 6, width, 28}, ui::tr("editor.preview.title"), ui::Align::left, Tone::highlight);
    form.label({left, top + 34, width, 24},
               ui::tr("editor.preview.roll",
                      {std::to_string(model.preview_roll), std::to_string(model.preview_islands)}),
               ui::Align::left, Tone::normal);
    form.paragraph({left, top + 62, width, 80}, ui::tr("editor.preview.note"), Tone::muted, 20,
                   ui::tr("editor.preview.note_short"));
    form.button(171, {left, top + 148, width, 30}, ui::tr("editor.preview.again"), true, false);
    form.button(172, {left, top + 184, width, 30}, ui::tr("editor.preview.back"), true, false);
}

// The three tabs are 150 wide with gaps of 6, which makes the 462 units measured from the right
// edge; the title gets the rest less another 6. `current` marks the tab of the page being shown.
void EditorPanel::dialog_tabs(const EditorModel& model, const char* title_key, Page current) {
    form.label({left, top + 6, width - 468, 28}, ui::tr(title_key), ui::Align::left, Tone::highlight);
    form.button(180, {left + width - 462, top + 6, 150, 30}, ui::tr("editor.players.tab_players"), true,
                current == Page::players);
    // Relations need a pair, so this tab is enabled only from two players on.
    form.button(181, {left + width - 306, top + 6, 150, 30}, ui::tr("editor.players.tab_relations"),
                model.players.size() > 1, current == Page::relations);
    form.button(275, {left + width - 150, top + 6, 150, 30}, ui::tr("editor.players.tab_neutrals"),
                has_neutral_tab(model), current == Page::neutrals);
}

void EditorPanel::note_and_back(const EditorModel& model, std::int32_t y, const char* note_key,
                                const char* short_key, std::int32_t id, const char* button_key) {
    // The button sits at the bottom unless the content above already reaches lower; then it
    // follows at y. The note gets the whole lines that fit between, at most 4: a gap of 52 gives
    // (52 - 4) / 20 = 2 lines. With no gap the count is 0 and the note is left out, so it cannot
    // overlap the button.
    const std::int32_t b = std::max(y, top + height - 34);
    const std::int32_t lines = std::min((b - y - 4) / 20, 4);
    if (lines > 0) {
        const ui::Rect where{left, y, width, 20 * lines};
        // A notice from the model takes the place of the page's standing note.
        if (!model.notice.empty()) {
            form.paragraph(where, model.notice, model.notice_problem ? Tone::warning : Tone::muted, 20, {});
        } else {
            form.paragraph(where, ui::tr(note_key), Tone::muted, 20, ui::tr(short_key));
        }
    }
    form.button(id, {left, b, width, 30}, ui::tr(button_key), true, false);
}

// --- Pages still to come: their heading and the way back -------------------

void EditorPanel::layout_heading_and_back(const char* title_key) {
    // A given key wins over the table's title, and the editor's own title is the last resort. The
    // title's first character is read without a null test, so a page without a title must hold an
    // empty string.
    const PageInfo* info = page_info(page);
    const char* key = title_key != nullptr                      ? title_key
                      : info != nullptr && *info->title != '\0' ? info->title
                                                                : "editor.title";
    form.label({left, top + 6, width, 28}, ui::tr(key), ui::Align::left, Tone::highlight);
    // Id 20 leads to show_document in press, in a dialog as in the column; only the label differs.
    form.button(20, {left, top + height - 36, width, 30},
                dialog() ? ui::tr("editor.dialog.close") : ui::tr("editor.back"), true, false);
}

// --- Press frame -----------------------------------------------------------

namespace {

Request ask(EditorRequest::Kind kind) {
    return EditorRequest(kind);
}

}  // namespace

// The single ids are tried first, then the groups, and the first match wins, so a new id must not
// fall into a range tested earlier. Some tests also look at the page, so the same id can mean
// different things on different pages. `forward` is true for the left button and false for the
// others. An empty result means that no request is to be sent, though the panel may have changed.
std::optional<EditorRequest> EditorPanel::press(std::int32_t id, const EditorModel& model, bool forward) {
    switch (id) {
        case 1:
            page = Page::new_map;
            new_map.players = std::clamp<std::uint8_t>(new_map.players, 1, 12);
            remove_focus();
            return std::nullopt;
        case 2:
            open_list(Page::open);
            return ask(EditorRequest::Kind::list_files);
        case 3:
            return ask(EditorRequest::Kind::save);
        case 4:
            ask_name(model.name);
            return std::nullopt;
        case 5:
            return ask(EditorRequest::Kind::undo);
        case 6:
            return ask(EditorRequest::Kind::redo);
        case 7:
            return ask(EditorRequest::Kind::leave);
        case 9:
            open_list(Page::check);
            return ask(EditorRequest::Kind::check);
        case 10:
        case 20:
            show_document();
            return std::nullopt;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 85:
            return press_new_map(id, model, forward);
        case 17:
            return commit_name();
        case 18:
            page_back();
            return std::nullopt;
        case 19:
            page_forward();
            return std::nullopt;
        case 21:
            page = Page::islands;
            return std::nullopt;
        case 89:
            page = Page::selection;
            remove_focus();
            return std::nullopt;
        case 188:
            open_list(Page::city_trade);
            return std::nullopt;
        default:
            break;
    }
    if ((id >= 81 && id <= 84) || (id >= 190 && id <= 195)) return press_objects(id, model, forward);
    if (id >= 268 && id <= 274) return press_packages(id, model, forward);
    if (city_ship_press(page, id)) return press_city_ship(id, model, forward);
    // The goals, description, find, markers and script pages; their list
    // rows come before the file lists' rows.
    if (scenario_press_id(id)) return press_scenario(id, model, forward);
    if (id >= 166 && id <= 172) return press_settings(id, model, forward);
    if ((id >= 22 && id <= 26) || (id >= 40 && id <= 44) || (id >= 46 && id <= 57) ||
        (id >= 60 && id <= 65) || (id >= 71 && id <= 79 && id != 74) || (id >= 173 && id <= 175) ||
        id == 299 || id == 1120) {
        return press_map(id, model, forward);
    }
    if (selection_press(id, page)) return press_selection(id, model, forward);
    // Row ids get here only if none of the tests above has claimed them.
    if (id >= 100 && id <= 119) return press_list_row(id, model, forward);
    if (players_id(id)) return press_players(id, model, forward);
    return std::nullopt;
}

// The rows 100 to 119 are the current page's list.
std::optional<EditorRequest> EditorPanel::press_list_row(std::int32_t id, const EditorModel& model,
                                                         bool forward) {
    // File rows take no direction, and the trade and test-as pages pass a fixed one, so the mouse
    // button makes a difference only on the rules and random pages.
    switch (page) {
        case Page::open:
        case Page::open_island:
        case Page::open_script:
            return press_file_row(id, model);
        case Page::city_trade:
            return press_city_ship(id, model, true);
        case Page::rules:
        case Page::random:
            return press_settings(id, model, forward);
        case Page::test_as:
            return press_selection(id, model, false);
        default:
            return std::nullopt;
    }
}

// scroll_history is not cleared here. Its old entries are all at or above the new scroll of 0, so
// the next page step drops them.
void EditorPanel::open_list(Page to) {
    page = to;
    scroll = 0;
}

// The history holds the first rows of the pages before this one, in rising order. Entries not
// below the present scroll are left over from another list or position and are dropped first.
void EditorPanel::page_back() {
    while (!scroll_history.empty() && scroll_history.back() >= scroll) scroll_history.pop_back();
    if (!pages_by_rows(page)) {
        // The scroll is unsigned, so the step is limited to what is left: from row 5 a step of 12
        // ends at 0 instead of wrapping round.
        scroll -= std::min(scroll, fixed_page_step(page, rows_shown));
        return;
    }
    // Returns to the exact start of the previous page. After pages of 7 and 5 rows the history is
    // 0, 7 and the scroll 12; going back gives 7, then 0.
    if (!scroll_history.empty()) {
        scroll = scroll_history.back();
        scroll_history.pop_back();
        return;
    }
    // With no recorded start, the number of rows now shown serves as an estimate of the previous
    // page's length.
    scroll -= std::min(scroll, rows_shown);
}

void EditorPanel::page_forward() {
    if (!pages_by_rows(page)) {
        scroll += fixed_page_step(page, rows_shown);
        return;
    }
    while (!scroll_history.empty() && scroll_history.back() >= scroll) scroll_history.pop_back();
    // Recorded before the scroll moves, because with rows of varying height the start of this page
    // cannot be worked out afterwards. If no rows were shown the scroll stays, and the equal entry
    // is dropped at the next step.
    scroll_history.push_back(scroll);
    scroll += rows_shown;
}

// --- Mouse and drawing -----------------------------------------------------

std::optional<EditorRequest> EditorPanel::mouse(std::int32_t x, std::int32_t y, bool down,
                                                const EditorModel& model, ui::MouseButton button) {
    // A scale that is not positive counts as 1, which avoids a division by zero. Rounding down
    // keeps points left of or above the origin negative: pixel -1 at scale 2 becomes -1, where
    // truncation would give 0.
    const double s = form.scale > 0.0 ? form.scale : 1.0;
    pointer_x = static_cast<std::int32_t>(std::floor(x / s));
    pointer_y = static_cast<std::int32_t>(std::floor(y / s));
    pointer_known = true;
    if (down) pressed = true;
    // The form must hold the widgets of this page and model before the hit test, or the click
    // could return the id of a widget that is gone.
    layout(model);
    if (const std::optional<std::int32_t> clicked = form.mouse(x, y, down, button)) {
        return press(*clicked, model, form.click_button == ui::MouseButton::left);
    }
    return follow_volume_slider(model);
}

// The volume follows a sound slider while it is dragged.
std::optional<EditorRequest> EditorPanel::follow_volume_slider(const EditorModel& model) const {
    // Called only when the event was not a click. Slider 293 is the music and 296 the effects; any
    // other held widget is ignored.
    if (page != Page::sound) return std::nullopt;
    const ui::Form::Widget* slider = form.held_slider();
    if (slider == nullptr || (slider->id != 293 && slider->id != 296)) return std::nullopt;
    const bool music = slider->id == 293;
    // A value that is not a number counts as 0, as on the slider's release.
    const double at = std::isfinite(form.slider_value) ? std::clamp(form.slider_value, 0.0, 1.0) : 0.0;
    // Maps the slider's 0 to 1 onto whole steps from 0 to 4000, so 0.25 becomes 1000. If the model
    // already has that value no request is made, which keeps small mouse moves from repeating it.
    const auto value = static_cast<std::int32_t>(std::lround(at * 4000.0));
    if (value == (music ? model.music_volume : model.effects_volume)) return std::nullopt;
    EditorRequest request(EditorRequest::Kind::sound_volume);
    request.index = music ? 0 : 1;
    request.value = static_cast<std::uint32_t>(value);
    // Marks the request as one made during the drag, before the slider is released.
    request.live = true;
    return request;
}

std::vector<ui::DrawItem> EditorPanel::draw(const EditorModel& model, const ui::Fonts& fonts) {
    // Set before the layout, since check_line_h measures with this font and falls back to its
    // estimate without one.
    font = form.font(fonts);
    layout(model);
    return form.draw(fonts);
}

}  // namespace tavro::app
