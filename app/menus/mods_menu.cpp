/*
 * Shows the list of packages as a scrolling table with a details area, and turns clicks into
 * events for the caller. Both draw and mouse first rebuild the whole form from the model, so
 * pictures and click areas come from the same scroll position and selection. Between calls the
 * menu keeps just its own view state, the first visible row and the selected entry, which are
 * fitted to the entry count on each rebuild. The model is never changed here: switching a package
 * on or off, adopting one and leaving are reported as events carrying the entry's index.
 */
#include "app/menus/mods_menu.h"

#include <algorithm>

#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using Tone = ui::Form::Tone;
using Kind = assets::PackageProblemKind;
using State = ModsModel::Entry::State;

// Rows are 32 high, so a pitch of 34 leaves a gap of 2; row 3 starts at 186 + 3 * 34 = 288.
constexpr std::int32_t kRowHeight = 34;
constexpr std::int32_t kFirstRowY = 186;

// Packages that are off or merely received are both muted; broken ones get the warning tone.
Tone tone_of(std::uint8_t state) {
    if (state == State::on) return Tone::normal;
    if (state == State::broken) return Tone::warning;
    return Tone::muted;
}

}  // namespace

// An unknown state gives an empty string, leaving the column blank.
std::string ModsMenu::state_text(std::uint8_t state) {
    switch (state) {
        case State::on:
            return ui::tr("mods.state_on");
        case State::off:
            return ui::tr("mods.state_off");
        case State::broken:
            return ui::tr("mods.state_broken");
        case State::received:
            return ui::tr("mods.state_received");
        default:
            return {};
    }
}

// Gives the brief form for the state column. The four kinds that concern another package share one
// text naming it; problem_text tells them apart.
std::string ModsMenu::short_problem_text(const assets::PackageProblem& problem) {
    switch (problem.kind) {
        case Kind::turned_off:
            return ui::tr("mods.state_off");
        case Kind::unreadable:
            return ui::tr("mods.state_broken");
        case Kind::circle:
            return ui::tr("mods.state_circle");
        case Kind::missing:
        case Kind::wrong_version:
        case Kind::needs_turned_off:
        case Kind::needs_not_loaded:
            return ui::tr("mods.state_needs", {halvkit::core::utf8_to_cp1252(problem.other)});
        default:
            return {};
    }
}

std::string ModsMenu::problem_text(const assets::PackageProblem& problem) {
    std::string needed = problem.other;
    // The wanted version is joined to the package's name, so "base" and "2.0" become "base 2.0";
    // without one the name stands alone. Conversion to Windows-1252 comes after joining and so
    // covers both.
    if (!problem.needed.empty()) needed += " " + problem.needed;
    needed = halvkit::core::utf8_to_cp1252(needed);
    switch (problem.kind) {
        case Kind::unreadable:
            return ui::tr("mods.problem_unreadable");
        case Kind::missing:
            return ui::tr("mods.problem_missing", {needed});
        case Kind::wrong_version:
            // An empty found version gets its own sentence, as there is nothing to quote.
            if (problem.found.empty()) return ui::tr("mods.problem_no_version", {needed});
            return ui::tr("mods.problem_version", {needed, halvkit::core::utf8_to_cp1252(problem.found)});
        case Kind::needs_turned_off:
            return ui::tr("mods.problem_off", {needed});
        case Kind::needs_not_loaded:
            return ui::tr("mods.problem_broken", {needed});
        case Kind::circle:
            return ui::tr("mods.problem_circle");
        default:
            return {};
    }
}

// Fits the view to a list that may have shrunk since the last call. The scroll stops where the
// last page is full: with kRows + 3 entries first_row is at most 3. A selection past the end is
// dropped, and the layout methods rely on that when they index the entries.
void ModsMenu::clamp(std::size_t count) {
    const std::uint64_t last = count > kRows ? count - kRows : 0;
    first_row = std::min(first_row, last);
    if (has_selection && selected_row >= count) has_selection = false;
}

void ModsMenu::layout_heads(std::size_t count) {
    form.panel(ui::Rect{40, 40, 944, 688});
    form.label(ui::Rect{64, 54, 896, 40}, ui::tr("mods.title"), ui::Align::left, Tone::highlight);
    form.paragraph(ui::Rect{64, 98, 896, 48}, ui::tr("mods.hint"), Tone::muted, 22, {});
    form.label(ui::Rect{108, 150, 380, 30}, ui::tr("mods.col_name"), ui::Align::left, Tone::highlight);
    form.label(ui::Rect{564, 150, 130, 30}, ui::tr("mods.col_version"), ui::Align::left, Tone::highlight);
    form.label(ui::Rect{704, 150, 250, 30}, ui::tr("mods.col_state"), ui::Align::left, Tone::highlight);
    if (count == 0) form.paragraph(ui::Rect{108, 192, 852, 66}, ui::tr("mods.none"), Tone::muted, 22, {});
}

void ModsMenu::layout_rows(const ModsModel& model) {
    const std::size_t count = model.entries.size();
    for (std::size_t i = 0; i < kRows && first_row + i < count; ++i) {
        const std::uint64_t e = first_row + i;
        const ModsModel::Entry& entry = model.entries[e];
        const auto row = static_cast<std::int32_t>(i);
        const std::int32_t y = kFirstRowY + kRowHeight * row;
        // Gadget ids follow the visible row, not the entry, so mouse has to add first_row to get
        // back to the entry.
        form.row(kFirstRow + row, ui::Rect{64, y, 896, 32}, has_selection && selected_row == e);
        // A received package has no on/off switch; it is offered through the adopt button instead.
        if (entry.state != State::received) {
            form.check(kFirstCheck + row, ui::Rect{70, y + 2, 30, 28}, {}, entry.turned_on, true);
        }
        const Tone tone = tone_of(entry.state);
        form.label(ui::Rect{108, y, 444, 32}, entry.name, ui::Align::left, tone);
        form.label(ui::Rect{564, y, 128, 32}, entry.version, ui::Align::left, tone);
        // A specific problem replaces the general state text when there is one.
        form.label(ui::Rect{704, y, 248, 32},
                   entry.short_problem.empty() ? state_text(entry.state) : entry.short_problem,
                   ui::Align::left, tone);
    }
}

// The arrows exist only when the list is longer than the table, and each is disabled at its end of
// the list.
void ModsMenu::layout_scroll(std::size_t count) {
    if (count <= kRows) return;
    form.button(kScrollUp, ui::Rect{868, 564, 44, 32}, "^", first_row > 0, false);
    form.button(kScrollDown, ui::Rect{916, 564, 44, 32}, "v", first_row + kRows < count, false);
}

void ModsMenu::layout_details(const ModsModel& model) {
    if (has_selection) {
        const ModsModel::Entry& entry = model.entries[selected_row];
        // A problem takes the upper part and pushes the description into a smaller area below;
        // without a problem the description gets the full height.
        if (!entry.problem.empty()) {
            form.paragraph(ui::Rect{64, 602, 896, 40}, entry.problem, Tone::warning, 22, {});
            if (!entry.description.empty()) {
                form.paragraph(ui::Rect{64, 644, 896, 46}, entry.description, Tone::normal, 22, {});
            }
        } else if (!entry.description.empty()) {
            form.paragraph(ui::Rect{64, 602, 896, 88}, entry.description, Tone::normal, 22, {});
        }
    }
    if (!model.message.empty())
        form.paragraph(ui::Rect{64, 610, 896, 44}, model.message, Tone::warning, 22, {});
}

void ModsMenu::layout_buttons(const ModsModel& model) {
    bool adoptable = false;
    if (has_selection) {
        const ModsModel::Entry& entry = model.entries[selected_row];
        // Adopting needs a selected entry that was received and is marked adoptable; otherwise the
        // button is drawn disabled.
        adoptable = entry.state == State::received && entry.adoptable;
    }
    form.button(kAdopt, ui::Rect{64, 664, 300, 44}, ui::tr("mods.adopt"), adoptable, false);
    form.button(kBack, ui::Rect{760, 664, 200, 44}, ui::tr("mods.back"), true, false);
}

void ModsMenu::layout(const ModsModel& model) {
    const std::size_t count = model.entries.size();
    // Must come before the rows and details, which use first_row and selected_row as indices.
    clamp(count);
    form.clear();
    layout_heads(count);
    layout_rows(model);
    layout_scroll(count);
    layout_details(model);
    layout_buttons(model);
}

std::vector<ui::DrawItem> ModsMenu::draw(const ModsModel& model, const ui::Fonts& fonts) {
    layout(model);
    return form.draw(fonts);
}

// Selects the entry in either case, so ticking a check box also moves the selection. Only a toggle
// produces an event; a plain row click returns nullopt although the selection has changed.
std::optional<ModsMenu::Event> ModsMenu::select(std::uint64_t entry, std::size_t count, bool toggle) {
    if (entry >= count) return std::nullopt;
    selected_row = entry;
    has_selection = true;
    if (!toggle) return std::nullopt;
    return Event{Event::toggle, entry};
}

std::optional<ModsMenu::Event> ModsMenu::mouse(const ModsModel& model, std::int32_t x, std::int32_t y,
                                               bool pressed, ui::MouseButton button) {
    // The form is rebuilt before the click is tested, so that ids and positions match the current
    // model and scroll.
    layout(model);
    const std::optional<std::int32_t> id = form.mouse(x, y, pressed, button);
    if (!id) return std::nullopt;
    const std::size_t count = model.entries.size();
    const std::int32_t clicked = *id;
    if (clicked == kScrollUp) {
        // Compared before subtracting because first_row is unsigned; a step that would pass the
        // top lands on 0.
        first_row = first_row <= kRows - 1 ? 0 : first_row - kRows;
        return std::nullopt;
    }
    if (clicked == kScrollDown) {
        // Moves one page on but no further than the last full page, the same limit as in clamp.
        const std::uint64_t last = count > kRows ? count - kRows : 0;
        first_row = std::min<std::uint64_t>(first_row + kRows, last);
        return std::nullopt;
    }
    if (clicked == kAdopt) {
        if (!has_selection || selected_row >= count) return std::nullopt;
        return Event{Event::adopt, selected_row};
    }
    // The index 0 is just a filler here, as going back concerns no entry.
    if (clicked == kBack) return Event{Event::back, 0};
    const auto rows = static_cast<std::int32_t>(kRows);
    if (clicked >= kFirstRow && clicked < kFirstRow + rows) {
        // Visible row 2 with first_row 5 is entry 7. The check boxes below are resolved in the
        // same way but ask for a toggle.
        return select(first_row + static_cast<std::uint64_t>(clicked - kFirstRow), count, false);
    }
    if (clicked >= kFirstCheck && clicked < kFirstCheck + rows) {
        return select(first_row + static_cast<std::uint64_t>(clicked - kFirstCheck), count, true);
    }
    return std::nullopt;
}

}  // namespace tavro::app
