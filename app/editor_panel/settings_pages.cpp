/*
 * Lays out the rules and random-count settings of the editor panel, as narrow lists or as a
 * two-column grid, and turns presses on them into requests. Each layout stores rows_shown and a
 * clamped scroll in the panel, and press_settings later uses that scroll and the current page to
 * trace a row button back to its list entry. A layout therefore has to run before its row presses
 * are judged. The model is only read: changes to it leave as an EditorRequest, while page switches
 * act on the panel at once.
 */
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using SettingsTone = ui::Form::Tone;
using SettingsKind = EditorRequest::Kind;

// These fixed ids must stay clear of the row ids, which run from 100 to 119.
constexpr std::int32_t kSettingsSourceId = 166;
constexpr std::int32_t kSettingsOriginalId = 167;
constexpr std::int32_t kSettingsDefaultId = 168;
constexpr std::int32_t kSettingsRandomId = 169;
constexpr std::int32_t kSettingsRulesId = 170;
constexpr std::int32_t kSettingsRollId = 171;
constexpr std::int32_t kSettingsDiceBackId = 172;
// Row ids count positions on the visible page, not list entries: the third visible row has id 102
// whatever the scroll.
constexpr std::int32_t kSettingsFirstRow = 100;
constexpr std::uint64_t kSettingsMostRows = 20;
// A tip shows once the pointer has rested longer than half a second.
constexpr std::uint64_t kSettingsTipDelay = 499'999'999;

// Where the rules-source choices of the request lead.
constexpr std::uint64_t kSourcePlayers = 0;
constexpr std::uint64_t kSourceOriginal = 1;
constexpr std::uint64_t kSourceDefault = 2;
// Requested by the source button while the rules are not the map's own; the same button asks for
// kSourcePlayers once they are.
constexpr std::uint64_t kSourceCopy = 3;

bool settings_row_active(const EditorModel& model, const EditorRule& rule) {
    return model.rules_own && rule.used;
}

const char* settings_source_key(const EditorModel& model) {
    return model.rules_own ? "editor.rules.own" : "editor.rules.players";
}

// The original flag counts only together with own rules, so the button is not lit while the
// players' rules apply.
bool settings_original_on(const EditorModel& model) {
    return model.rules_own && model.rules_original;
}

std::string settings_random_value(const EditorRandom& row) {
    return ui::tr("editor.random.value", {std::to_string(row.at_random), std::to_string(row.fixed)});
}

// The rows a page of `room` units shows, `row_height` each, one to twenty.
std::uint64_t settings_rows_in(std::int32_t room, std::int32_t row_height) {
    // Division drops a partly fitting row: 282 units at 50 each give 5. Without room the result is
    // 0, which the clamp raises to 1, so callers may divide by it.
    const std::int32_t n = room > 0 ? room / row_height : 0;
    return std::clamp<std::uint64_t>(static_cast<std::uint64_t>(n), 1, kSettingsMostRows);
}

// The first row of the last page whenever scroll lies beyond it, so that a
// shrinking list never leaves an empty page.
std::uint64_t settings_clamped_scroll(std::uint64_t scroll, std::uint64_t rows, std::uint64_t shown) {
    // An empty list needs its own answer, since rows - 1 would wrap around.
    if (rows == 0) return 0;
    // With 23 rows and 10 shown the last page starts at 22 - 22 % 10 = 20, so a scroll of 30
    // becomes 20 and one of 10 stays. shown must not be zero.
    return std::min(scroll, (rows - 1) - (rows - 1) % shown);
}

// The rows of a list from `scroll` on that fit; scroll is clamped already.
std::uint64_t settings_rows_from(std::uint64_t scroll, std::uint64_t rows, std::uint64_t shown) {
    // The last page may be short: 23 rows from scroll 20 with 10 shown leave 3.
    return scroll < rows ? std::min(shown, rows - scroll) : 0;
}

// The row a list button stands for, none beyond the list.
std::optional<std::uint64_t> settings_row_of(std::int32_t id, std::uint64_t scroll, std::size_t rows) {
    // An id below the first row turns into a huge unsigned number here and fails the range test
    // that follows.
    const auto i = static_cast<std::uint64_t>(id - kSettingsFirstRow);
    // Testing scroll first keeps rows - scroll from wrapping. With scroll 20 and 23 rows, id 102
    // gives entry 22 and id 103 gives none.
    if (scroll >= rows || i >= rows - scroll) return std::nullopt;
    return scroll + i;
}

EditorRequest settings_request(SettingsKind kind, std::uint64_t index, std::uint32_t value) {
    EditorRequest request(kind);
    request.index = index;
    request.value = value;
    return request;
}

}  // namespace

// Only differences between two readings mean anything, as the clock's starting point is
// unspecified; it does not jump when the system time is set.
std::uint64_t EditorPanel::steady_nanoseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

// --- Narrow pages ----------------------------------------------------------

void EditorPanel::layout_rules(const EditorModel& model) {
    // The right button of a pair takes what is left after half and the gap, so odd widths fill up
    // too: 201 splits into 97, 6 and 98.
    const std::int32_t half = (width - 6) / 2;
    const std::int32_t bottom = top + height;
    form.label({left, top + 6, width, 28}, ui::tr("editor.rules.title"), ui::Align::left,
               SettingsTone::highlight);
    form.cycle_button(kSettingsSourceId, {left, top + 34, width, 30}, ui::tr(settings_source_key(model)),
                      true);
    form.button(kSettingsOriginalId, {left, top + 70, half, 30}, ui::tr("editor.rules.original"), true,
                settings_original_on(model));
    form.button(kSettingsDefaultId, {left + half + 6, top + 70, width - half - 6, 30},
                ui::tr("editor.rules.tavrolan"), true, false);
    form.button(kSettingsRandomId, {left, top + 106, width, 30}, ui::tr("editor.random.edit"), model.has_plan,
                false);

    const std::uint64_t rows = model.rules.size();
    // The 76 units kept at the bottom hold two button lines of 30 with a gap of 6, and 10 below
    // them. A height of 500 leaves 282 for the list, so 5 rows.
    rows_shown = settings_rows_in(bottom - 76 - (top + 142), 50);
    scroll = settings_clamped_scroll(scroll, rows, rows_shown);
    std::int32_t y = top + 142;
    const std::uint64_t n = settings_rows_from(scroll, rows, rows_shown);
    for (std::uint64_t i = 0; i < n; ++i) {
        const EditorRule& rule = model.rules[scroll + i];
        object_row(y, kSettingsFirstRow + static_cast<std::int32_t>(i), rule.label, rule.value,
                   settings_row_active(model, rule));
    }
    // The buttons sit at the bottom edge, but move down when the list, which keeps at least one
    // row even without room, reaches further.
    const std::int32_t y1 = std::max(bottom - 76, y + 2);
    form.button(18, {left, y1, half, 30}, ui::tr("editor.previous"), scroll > 0, false);
    form.button(19, {left + half + 6, y1, width - half - 6, 30}, ui::tr("editor.next"),
                scroll + rows_shown < rows, false);
    form.button(20, {left, y1 + 36, width, 30}, ui::tr("editor.back"), true, false);
}

void EditorPanel::layout_random(const EditorModel& model) {
    // Without a plan there are no counts to show. The page is changed along with the layout
    // because press_settings picks the list by page.
    if (!model.has_plan) {
        page = Page::rules;
        layout_rules(model);
        return;
    }
    const std::int32_t half = (width - 6) / 2;
    const std::int32_t bottom = top + height;
    form.label({left, top + 6, width, 28}, ui::tr("editor.random.title"), ui::Align::left,
               SettingsTone::highlight);
    form.paragraph({left, top + 34, width, 40}, ui::tr("editor.random.note"), SettingsTone::muted, 20,
                   ui::tr("editor.random.note_short"));

    const std::uint64_t rows = model.random.size();
    // One button line more than on the rules page, hence 112 instead of 76 units kept free.
    rows_shown = settings_rows_in(bottom - 112 - (top + 78), 50);
    scroll = settings_clamped_scroll(scroll, rows, rows_shown);
    std::int32_t y = top + 78;
    const std::uint64_t n = settings_rows_from(scroll, rows, rows_shown);
    for (std::uint64_t i = 0; i < n; ++i) {
        const EditorRandom& row = model.random[scroll + i];
        object_row(y, kSettingsFirstRow + static_cast<std::int32_t>(i), row.label, settings_random_value(row),
                   true);
    }
    const std::int32_t y1 = std::max(bottom - 112, y + 2);
    form.button(18, {left, y1, half, 30}, ui::tr("editor.previous"), scroll > 0, false);
    form.button(19, {left + half + 6, y1, width - half - 6, 30}, ui::tr("editor.next"),
                scroll + rows_shown < rows, false);
    form.button(kSettingsRollId, {left, y1 + 36, width, 30}, ui::tr("editor.random.roll"), true, false);
    form.button(kSettingsRulesId, {left, y1 + 72, width, 30}, ui::tr("editor.random.back"), true, false);
}

// --- Settings grid ---------------------------------------------------------

namespace {

// The grid's geometry for a page area: column width, rows a column, the
// first line's y.
struct SettingsGrid {
    std::int32_t column_width = 0;
    std::uint64_t per_column = 1;
    std::int32_t first_y = 0;
};

// Stores the page size in rows_shown as well as returning the geometry. The 40 units kept free
// make room for the bottom row; each line takes 34, a cell of 30 and a gap of 4.
SettingsGrid settings_grid(std::int32_t width, std::int32_t height, std::int32_t top, std::int32_t offset,
                           std::uint64_t& rows_shown) {
    const std::int32_t room = height - offset - 40;
    const std::uint64_t per_column = std::max<std::uint64_t>(1, room > 0 ? room / 34 : 0);
    // Both limits are even and at least 2, so halving below is exact and per_column is never zero.
    // A room of 700 would fit 20 lines a column, but the cap of 20 rows makes that 10.
    rows_shown = std::min<std::uint64_t>(2 * per_column, kSettingsMostRows);
    return {(width - 12) / 2, rows_shown / 2, top + offset};
}

// A tip is shown once the pointer has rested on its rule for more than
// half a second, and not again after a click until another tip is hovered.
void settings_tooltip(EditorPanel& panel, const std::string& hovered, const std::optional<ui::Rect>& cell) {
    // The panel's own clock goes first when one is set; both readings must come from the same
    // source to be comparable.
    const auto now = [&panel] { return panel.clock ? panel.clock() : EditorPanel::steady_nanoseconds(); };
    // The wait restarts when the text changes, and an empty text counts as a change: leaving a
    // rule and coming back also lifts the block set by a click. Neighbours with equal tips share
    // one wait.
    if (hovered != panel.hover_text) {
        panel.hover_text = hovered;
        panel.hover_since = now();
        panel.pressed = false;
    }
    if (hovered.empty() || !cell || panel.pressed) return;
    const std::uint64_t at = now();
    // An earlier reading than hover_since would wrap in the subtraction and show the tip at once.
    // The first difference to pass is 500,000,000. The wait is checked only during a layout, so
    // the tip needs one after the delay.
    if (at < panel.hover_since || at - panel.hover_since <= kSettingsTipDelay) return;
    // The form starts at the side column, the tip's box keeps to the screen.
    if (panel.screen_width > 0) {
        panel.form.screen = {-panel.side_left, 0, panel.screen_width, panel.screen_height};
    }
    panel.form.tooltip(*cell, hovered);
}

void settings_bottom_row(EditorPanel& panel, bool rules, std::uint64_t rows) {
    const std::int32_t left = panel.left;
    const std::int32_t width = panel.width;
    const std::int32_t b = panel.top + panel.height - 34;
    // Four equal parts with three gaps of 6; the two paging buttons share the first. A width of
    // 618 gives q = 150 and h = 72.
    const std::int32_t q = (width - 18) / 4;
    const std::int32_t h = (q - 6) / 2;
    ui::Form& form = panel.form;
    // Paging can be left out when all rows fit, because the clamped scroll is then 0 and no
    // earlier rows are hidden.
    if (rows > panel.rows_shown) {
        form.button(18, {left, b, h, 30}, "<", panel.scroll > 0, false);
        form.button(19, {left + h + 6, b, q - h - 6, 30}, ">", panel.scroll + panel.rows_shown < rows, false);
    }
    if (!rules) {
        form.button(kSettingsRulesId, {left + q + 6, b, q, 30}, ui::tr("editor.random.back"), true, false);
        form.button(kSettingsRollId, {left + 2 * q + 12, b, q, 30}, ui::tr("editor.random.roll"), true,
                    false);
    }
    // Measured from the right edge, so that the remainder of the division by four falls into the
    // gap before it.
    form.button(20, {left + width - q, b, q, 30}, ui::tr("editor.dialog.close"), true, false);
}

}  // namespace

void EditorPanel::layout_settings_grid(const EditorModel& model, bool rules) {
    // Both page and the local flag change, so the rest of this layout and later presses agree on
    // the rules list.
    if (!rules && !model.has_plan) {
        page = Page::rules;
        rules = true;
    }
    form.label({left, top + 6, width, 28}, ui::tr(rules ? "editor.rules.title" : "editor.random.title"),
               ui::Align::left, SettingsTone::highlight);
    std::int32_t offset = 60;
    if (rules) {
        // Three gaps of 6 come off first, then the source button takes about two fifths and the
        // others one each. It also absorbs the remainder: a width of 520 gives 202 and three times
        // 100.
        const std::int32_t u = width - 18;
        const std::int32_t c = u / 5;
        const std::int32_t first = u - 3 * c;
        form.cycle_button(kSettingsSourceId, {left, top + 36, first, 30}, ui::tr(settings_source_key(model)),
                          true);
        form.button(kSettingsOriginalId, {left + first + 6, top + 36, c, 30}, ui::tr("editor.rules.original"),
                    true, settings_original_on(model));
        form.button(kSettingsDefaultId, {left + first + c + 12, top + 36, c, 30},
                    ui::tr("editor.rules.tavrolan"), true, false);
        form.button(kSettingsRandomId, {left + first + 2 * c + 18, top + 36, c, 30},
                    ui::tr("editor.random.edit"), model.has_plan, false);
        offset = 76;
    } else {
        form.paragraph({left, top + 36, width, 20}, ui::tr("editor.random.note_short"), SettingsTone::muted,
                       20, {});
    }

    // Has to come before the clamping, which relies on the rows_shown set here.
    const SettingsGrid grid = settings_grid(width, height, top, offset, rows_shown);
    const std::uint64_t rows = rules ? model.rules.size() : model.random.size();
    scroll = settings_clamped_scroll(scroll, rows, rows_shown);
    const std::uint64_t n = settings_rows_from(scroll, rows, rows_shown);
    // The label side gets 55 percent less a gap of 6: a column of 300 has a label of 159 and a
    // button of 135.
    const std::int32_t label_width = grid.column_width * 55 / 100;
    std::string hovered;
    std::optional<ui::Rect> hovered_cell;
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto column = static_cast<std::int32_t>(i / grid.per_column);
        const auto line = static_cast<std::int32_t>(i % grid.per_column);
        const ui::Rect cell{left + column * (grid.column_width + 12), grid.first_y + 34 * line,
                            grid.column_width, 30};
        const std::int32_t id = kSettingsFirstRow + static_cast<std::int32_t>(i);
        const ui::Rect label{cell.x, cell.y, label_width - 6, 30};
        const ui::Rect button{cell.x + label_width, cell.y, cell.w - label_width, 30};
        if (rules) {
            const EditorRule& rule = model.rules[scroll + i];
            const bool active = settings_row_active(model, rule);
            form.label(label, rule.label, ui::Align::left,
                       active ? SettingsTone::normal : SettingsTone::muted);
            form.cycle_button(id, button, rule.value, active);
            // The whole cell counts, including the label and the gap before the button. The right
            // and lower edges are outside.
            const bool inside = pointer_known && pointer_x >= cell.x && pointer_x < cell.x + cell.w &&
                                pointer_y >= cell.y && pointer_y < cell.y + cell.h;
            if (inside && !rule.tip.empty()) {
                hovered = rule.tip;
                hovered_cell = cell;
            }
        } else {
            const EditorRandom& row = model.random[scroll + i];
            form.label(label, row.label, ui::Align::left, SettingsTone::normal);
            form.cycle_button(id, button, settings_random_value(row), true);
        }
    }
    // Called for the random page too, where the text stays empty and so ends a wait begun on the
    // rules page.
    settings_tooltip(*this, hovered, hovered_cell);
    settings_bottom_row(*this, rules, rows);
}

// --- Presses ---------------------------------------------------------------

std::optional<EditorRequest> EditorPanel::press_settings(std::int32_t id, const EditorModel& model,
                                                         bool forward) {
    // Fixed ids come first; those that only switch pages return no request, since the model does
    // not change.
    switch (id) {
        case kSettingsSourceId:
            return settings_request(SettingsKind::rules_source,
                                    model.rules_own ? kSourcePlayers : kSourceCopy, 0);
        case kSettingsOriginalId:
            return settings_request(SettingsKind::rules_source, kSourceOriginal, 0);
        case kSettingsDefaultId:
            return settings_request(SettingsKind::rules_source, kSourceDefault, 0);
        case kSettingsRandomId:
            // Without a plan the press is ignored; the random layouts would lead straight back to
            // the rules.
            if (model.has_plan) open_list(Page::random);
            return std::nullopt;
        case kSettingsRulesId:
            open_list(Page::rules);
            return std::nullopt;
        case kSettingsRollId:
            return EditorRequest(SettingsKind::dice_roll);
        case kSettingsDiceBackId:
            return EditorRequest(SettingsKind::dice_back);
        default:
            break;
    }
    // Ids outside 100 to 119 get no request here, among them 18, 19 and 20 of the paging and
    // closing buttons.
    if (id < kSettingsFirstRow || id >= kSettingsFirstRow + static_cast<std::int32_t>(kSettingsMostRows)) {
        return std::nullopt;
    }
    const std::uint32_t value = forward ? 1 : 0;
    if (page == Page::rules) {
        // Single rules can be changed only while the map has its own; the source buttons above
        // work either way.
        if (!model.rules_own) return std::nullopt;
        // Checked against the model's present size, so a button whose entry has since gone does
        // nothing.
        const std::optional<std::uint64_t> row = settings_row_of(id, scroll, model.rules.size());
        if (!row) return std::nullopt;
        return settings_request(SettingsKind::rule, *row, value);
    }
    if (page == Page::random) {
        const std::optional<std::uint64_t> row = settings_row_of(id, scroll, model.random.size());
        if (!row) return std::nullopt;
        return settings_request(SettingsKind::random_count, *row, value);
    }
    // On other pages the same row ids do not stand for settings.
    return std::nullopt;
}

}  // namespace tavro::app
