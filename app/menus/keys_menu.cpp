/*
 * Shows the actions with their keys and changes the bindings in the model from clicks and key
 * presses. The form is rebuilt from the model for drawing and again for a mouse step, and rows()
 * gives both the same sorted list, so a cell's id is kFirstCell plus its place in that list. A
 * click on a cell fills target and adding and sets waiting; while waiting is set, key() can pass
 * the press on to bind_key() or clear_keys(). A step that alters the bindings returns changed,
 * which tells the owner to take them over.
 */
#include "app/menus/keys_menu.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/hud/key_help.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using ui::KeyAction;
using ui::KeyBinding;
using ui::KeyChord;
using ui::KeyContext;
using Tone = ui::Form::Tone;

constexpr std::size_t kEditorPage = 5;
// The catalogue keys of actions and contexts are these prefixes and the names keys.cfg uses.
constexpr std::string_view kActionPrefix = "keys.action.";
constexpr std::string_view kContextPrefix = "keys.context.";
// Two columns of 18 rows make up kMaxRows, 36; the last row ends at 108 + 30 * 17 + 26 = 644, just
// above the footer text at 652.
constexpr std::size_t kRowsPerColumn = 18;

// The place in this table is the page number, so the editor's entry must stay at kEditorPage and
// the others must follow the page numbers of key_help_place.
constexpr std::array<std::string_view, KeysMenu::kPageCount> kPageTexts = {
    "keys.page.map_game", "keys.page.windows", "keys.page.building",
    "keys.page.units",    "keys.page.view",    "keys.page.editor"};

KeyContext context_of(const KeyRow& row) {
    return static_cast<KeyContext>(row.context);
}
KeyAction action_of(const KeyRow& row) {
    return static_cast<KeyAction>(row.action);
}
KeyRow row_of(const KeyBinding& binding) {
    return KeyRow{static_cast<std::uint8_t>(binding.context), static_cast<std::uint16_t>(binding.action)};
}

// Group keys and editor bookmarks stay on the digits; only keys.cfg moves them.
bool hidden(KeyAction action) {
    return action == KeyAction::group_store || action == KeyAction::group_add ||
           action == KeyAction::group_recall || action == KeyAction::editor_bookmark_set ||
           action == KeyAction::editor_bookmark_go;
}

std::string decimal_name(std::int32_t key, bool) {
    return std::to_string(key);
}

}  // namespace

std::string KeysMenu::action_label(KeyAction action) {
    return ui::tr(std::string(kActionPrefix) + std::string(ui::KeyBindings::name(action)));
}

std::string KeysMenu::chord_label(const KeysModel& model, const KeyChord& chord) {
    if (model.chord_namer) return model.chord_namer(chord);
    return ui::KeyBindings::chord_text(chord, decimal_name);
}

std::string KeysMenu::keys_text(const KeysModel& model, const KeyRow& row) {
    // Number 0 marks the bindings this menu shows and edits; rows() skips the others.
    const std::vector<KeyChord> chords = model.bindings.keys(context_of(row), action_of(row), 0);
    if (chords.empty()) return ui::tr("keys.settings.none");
    std::string text;
    for (const KeyChord& chord : chords) {
        if (!text.empty()) text += ", ";
        text += chord_label(model, chord);
    }
    return text;
}

std::string KeysMenu::action_text(const KeysModel& model, const KeyRow& row, std::size_t page) {
    std::string text = action_label(action_of(row));
    const std::vector<KeyRow> shown = rows(model, page);
    const auto same =
        std::count_if(shown.begin(), shown.end(), [&](const KeyRow& r) { return r.action == row.action; });
    // The row itself is counted too, so 2 is the first count that means the page needs the context
    // to tell rows apart.
    if (same < 2) return text;
    text += " (";
    text += ui::tr(std::string(kContextPrefix) + std::string(ui::KeyBindings::context_name(context_of(row))));
    text += ")";
    return text;
}

std::size_t KeysMenu::page_of(const KeyRow& row) {
    if (context_of(row) == KeyContext::editor) return kEditorPage;
    return key_help_place(action_of(row)) & 0xFFu;
}

std::vector<KeyRow> KeysMenu::rows(const KeysModel& model, std::size_t page) {
    std::vector<KeyRow> found;
    const auto walk = [&](const ui::KeyBindings& bindings) {
        for (const KeyBinding& binding : bindings.list()) {
            if (binding.number != 0 || hidden(binding.action)) continue;
            const KeyRow row = row_of(binding);
            if (page_of(row) != page) continue;
            if (std::find(found.begin(), found.end(), row) == found.end()) found.push_back(row);
        }
    };
    // The defaults keep a row for an action whose keys were all cleared; without them it could not
    // be given a key again here. The current bindings add what the defaults lack.
    walk(model.defaults);
    walk(model.bindings);
    // Sorting by action and context makes the order independent of that of the bindings, so rows
    // do not trade places when a key changes.
    std::stable_sort(found.begin(), found.end(), [](const KeyRow& a, const KeyRow& b) {
        if (a.action != b.action) return a.action < b.action;
        return a.context < b.context;
    });
    return found;
}

void KeysMenu::layout_tabs() {
    form.panel(ui::Rect{0, 0, 980, 748});
    form.label(ui::Rect{24, 14, 932, 40}, ui::tr("keys.settings.title"), ui::Align::left, Tone::highlight);
    for (std::size_t p = 0; p < kPageCount; ++p) {
        const auto x = static_cast<std::int32_t>(24 + 156 * p);
        form.button(static_cast<std::int32_t>(p + 1), ui::Rect{x, 60, 148, 36}, ui::tr(kPageTexts[p]), true,
                    p == page);
    }
}

void KeysMenu::layout_rows(const KeysModel& model) {
    const std::vector<KeyRow> shown = rows(model, page);
    const std::size_t count = std::min(shown.size(), kMaxRows);
    for (std::size_t f = 0; f < count; ++f) {
        const KeyRow& row = shown[f];
        const std::int32_t x = f < kRowsPerColumn ? 24 : 500;
        const auto y = static_cast<std::int32_t>(108 + 30 * (f % kRowsPerColumn));
        form.label(ui::Rect{x, y, 252, 26}, action_text(model, row, page), ui::Align::left, Tone::normal);
        const auto id = static_cast<std::int32_t>(kFirstCell + static_cast<std::int32_t>(f));
        const ui::Rect cell{x + 256, y, 200, 26};
        if (waiting && row == target) {
            form.button(id, cell, ui::tr(adding ? "keys.settings.press_add" : "keys.settings.press"), true,
                        true);
        } else {
            form.cycle_button(id, cell, keys_text(model, row), true);
        }
    }
}

void KeysMenu::layout_footer() {
    if (!notice.empty()) {
        form.paragraph(ui::Rect{24, 652, 932, 44}, notice, Tone::warning, 22, {});
    } else {
        form.paragraph(ui::Rect{24, 652, 932, 44},
                       ui::tr(waiting ? "keys.settings.hint.wait" : "keys.settings.hint"), Tone::muted, 22,
                       {});
    }
    form.button(kDefaults, ui::Rect{24, 700, 240, 40}, ui::tr("keys.settings.defaults"), true, false);
    form.button(kClose, ui::Rect{776, 700, 180, 40}, ui::tr("display.close"), true, false);
}

void KeysMenu::layout(const KeysModel& model) {
    form.clear();
    layout_tabs();
    layout_rows(model);
    layout_footer();
}

std::vector<ui::DrawItem> KeysMenu::draw(const KeysModel& model, const ui::Fonts& fonts) {
    layout(model);
    return form.draw(fonts);
}

int KeysMenu::restore_defaults(KeysModel& model) {
    // The whole set is replaced, so the numbered and hidden bindings that have no row here go back
    // as well.
    model.bindings = model.defaults;
    waiting = false;
    notice = ui::tr("keys.settings.reset");
    return changed;
}

int KeysMenu::click_cell(const KeyRow& row) {
    const bool right = form.click_button == ui::MouseButton::right;
    // A second click on the same cell gives up the wait, whichever button it is; a click on
    // another cell moves the wait there.
    if (waiting && row == target) {
        waiting = false;
    } else {
        target = row;
        // The right button adds a key to the row, another button replaces its keys; the choice
        // takes effect once a key arrives in bind_key.
        adding = right;
        waiting = true;
    }
    notice.clear();
    return nothing;
}

int KeysMenu::mouse(std::int32_t x, std::int32_t y, bool pressed, KeysModel& model, ui::MouseButton button) {
    // The form must match the present page and model before the point is tested, or the ids could
    // belong to an older layout.
    layout(model);
    const std::optional<std::int32_t> id = form.mouse(x, y, pressed, button);
    if (!id) {
        // A click that hits nothing gives up the wait; the row keeps its keys.
        if (form.just_released) waiting = false;
        return nothing;
    }
    if (*id == kDefaults) return restore_defaults(model);
    if (*id == kClose) {
        waiting = false;
        return close;
    }
    if (*id >= 1 && *id <= static_cast<std::int32_t>(kPageCount)) {
        page = static_cast<std::size_t>(*id - 1);
        // The waiting row is out of sight on another page, so the next key must not go to it.
        waiting = false;
        notice.clear();
        return nothing;
    }
    const std::vector<KeyRow> shown = rows(model, page);
    const std::int32_t f = *id - kFirstCell;
    if (f < 0 || static_cast<std::size_t>(f) >= std::min(shown.size(), kMaxRows)) return nothing;
    return click_cell(shown[static_cast<std::size_t>(f)]);
}

int KeysMenu::clear_keys(KeysModel& model) {
    model.bindings.unbind(context_of(target), action_of(target), 0);
    waiting = false;
    notice.clear();
    return changed;
}

int KeysMenu::bind_key(const ui::KeyPress& press, KeysModel& model) {
    const KeyContext context = context_of(target);
    const KeyAction action = action_of(target);
    // The defaults decide, not the present keys, so the choice between scan code and key survives
    // when the row's keys are cleared or replaced. One default by place is enough; with no
    // defaults the key is used.
    const std::vector<KeyChord> defaults = model.defaults.keys(context, action, 0);
    const bool by_place =
        std::any_of(defaults.begin(), defaults.end(), [](const KeyChord& c) { return c.place; });
    const KeyChord chord{by_place ? press.scan : press.key, press.ctrl, press.shift, press.alt, by_place};

    std::optional<KeyAction> loser;
    for (const KeyBinding& binding : model.bindings.list()) {
        // Only the same context counts as a clash. The row's own number 0 binding does not, so
        // pressing a key it already has gives no notice. The search comes before the changes
        // below, while the old owner can still be found.
        if (binding.context == context && binding.chord == chord &&
            (binding.action != action || binding.number != 0))
            loser = binding.action;
    }
    // With keys A and B on the row, pressing C leaves only C after a left click, and A, B and C
    // after a right click.
    if (!adding) model.bindings.unbind(context, action, 0);
    model.bindings.bind(context, chord, action, 0);
    waiting = false;
    notice = loser ? ui::tr("keys.settings.moved", {chord_label(model, chord), action_label(*loser)})
                   : std::string();
    return changed;
}

int KeysMenu::key(const ui::KeyPress& press, KeyKind kind, KeysModel& model) {
    // Cancel thus works in two steps: the first ends a wait, the next closes the window.
    if (!waiting) return kind == KeyKind::cancel ? close : nothing;
    switch (kind) {
        case KeyKind::ignore:
            return nothing;
        case KeyKind::cancel:
            waiting = false;
            return nothing;
        case KeyKind::clear:
            return clear_keys(model);
        case KeyKind::bind:
            break;
    }
    return bind_key(press, model);
}

}  // namespace tavro::app
