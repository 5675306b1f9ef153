/*
 * Lays out the panel's document, new-map, file-list and save pages, and turns presses on new-map
 * settings and file rows into requests. The layout functions fill the shared form from the model
 * and the panel's drafts, and some pull a stored value back into range as they go. The press
 * functions change a draft, which the next layout shows, or return a request; an empty result
 * leaves nothing to carry out. A file row's id counts from the scroll position, so scroll must
 * stay the same between laying out a list and handling a press on it.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using Page = EditorPanel::Page;
using Tone = ui::Form::Tone;
using Kind = EditorRequest::Kind;

// The ids of the map's own pages.
constexpr std::int32_t kCancelButton = 10;
constexpr std::int32_t kCreateButton = 11;
constexpr std::int32_t kSizeSwitch = 12;
constexpr std::int32_t kIslandsSwitch = 13;
constexpr std::int32_t kPlayersSwitch = 14;
constexpr std::int32_t kRerollButton = 15;
constexpr std::int32_t kConfirmButton = 17;
constexpr std::int32_t kPreviousRows = 18;
constexpr std::int32_t kNextRows = 19;
constexpr std::int32_t kIslandCancel = 21;
constexpr std::int32_t kLandscapeSwitch = 85;
constexpr std::int32_t kScriptCancel = 266;
// Row ids count up from here. A page holds at most 11 files, since at least one of its 12 lines is
// a heading, so ids 100 to 110 are in use.
constexpr std::int32_t kFirstFileRow = 100;

// A file list shows at most this many lines, files and headings together.
constexpr std::uint64_t kFileLines = 12;
// Where the paging buttons of a list longer than one page stay put.
constexpr std::int32_t kFixedPagingY = 326;
constexpr std::uint8_t kMostPlayers = 12;

// Indexed by new_map.islands, so the order matters: layout_new takes 0 as open sea and greys out
// the settings that need islands.
constexpr std::array<const char*, 4> kIslandTexts = {
    "editor.new.islands.none",
    "editor.new.islands.few",
    "editor.new.islands.normal",
    "editor.new.islands.many",
};

// The seed's step, so that "another world" walks one fixed sequence.
constexpr std::uint64_t kSeedMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kSeedIncrement = 1442695040888963407ULL;

// Two buttons side by side across the page's width.
struct HalfButtons {
    std::int32_t width;
    std::int32_t right_x;
};

// The gap is 6 units: a width of 200 gives two buttons of 97, the right one at left + 103 and
// ending flush. An odd width loses its last unit to the integer division.
HalfButtons half_buttons(std::int32_t left, std::int32_t width) {
    const std::int32_t hw = (width - 6) / 2;
    return {hw, left + hw + 6};
}

std::string size_text(const EditorNewMap& draft) {
    const auto [w, h] = draft.dimensions();
    std::string text = ui::tr("editor.size", {std::to_string(w), std::to_string(h)});
    // The remainder keeps the test valid for a stored size past the end of the table; the first
    // entry gets the extra wording.
    if (draft.size % EditorNewMap::kSizes.size() == 0) text = ui::tr("editor.new.size_original", {text});
    return text;
}

}  // namespace

// --- Document page ---------------------------------------------------------

void EditorPanel::layout_document(const EditorModel& model) {
    form.label({left, top + 4, width, 24}, ui::tr("editor.title"), ui::Align::left, Tone::highlight);
    std::string name = model.name.empty() ? ui::tr("editor.untitled") : model.name;
    if (model.changed) name += " *";
    form.label({left, top + 30, width, 24}, std::move(name), ui::Align::left, Tone::normal);

    // Planned islands take precedence: with even one placeholder its count is shown and
    // island_count is left out.
    const std::string islands =
        model.placeholder_count != 0
            ? ui::tr("editor.islands_planned", {std::to_string(model.placeholder_count)})
            : std::to_string(model.island_count);
    form.entry({left, top + 54, width, 24}, ui::tr("editor.map_size"),
               ui::tr("editor.size", {std::to_string(model.width), std::to_string(model.height)}),
               Tone::muted, Tone::normal);
    form.entry({left, top + 78, width, 24}, ui::tr("editor.islands"), islands, Tone::muted, Tone::normal);
    form.entry({left, top + 102, width, 24}, ui::tr("editor.players"), std::to_string(model.player_count),
               Tone::muted, Tone::normal);

    std::int32_t y = top + 130;
    if (model.from_slot) {
        form.paragraph({left, y, width, 80}, ui::tr("editor.document.savegame"), Tone::normal, 20, {});
        // 130 for the start, 80 for the savegame note and a gap of 4 put the hint at 214.
        y = top + 214;
    }
    // What is left under the hint decides whether the last notice fits.
    const std::int32_t room = top + height - y - 4;
    // The room can be negative on a low panel, so the height is held between 0 and 100. With a
    // panel height of 400 and no savegame note the room is 266 and the hint gets the full 100.
    form.paragraph({left, y, width, std::max(0, std::min(room, 100))}, ui::tr("editor.document.hint"),
                   Tone::muted, 20, ui::tr("editor.document.hint_short"));
    // The notice starts 108 below the hint, so a room of 148 leaves it at least 40 units of
    // height.
    if (!model.notice.empty() && room >= 148) {
        form.paragraph({left, y + 108, width, room - 108}, model.notice,
                       model.notice_problem ? Tone::warning : Tone::muted, 20, {});
    }
}

// --- New-map page ----------------------------------------------------------

void EditorPanel::layout_new(const EditorModel& model) {
    form.label({left, top + 6, width, 28}, ui::tr("editor.new.title"), ui::Align::left, Tone::highlight);
    std::int32_t y = top + 34;
    // Each call takes 60 units, 24 for the label, 30 for the button and 6 of gap, and moves y on,
    // so the order of the calls is the order on the page.
    const auto setting = [&](std::int32_t id, const char* key, std::string value, bool enabled) {
        form.label({left, y, width, 24}, ui::tr(key), ui::Align::left, enabled ? Tone::normal : Tone::muted);
        form.cycle_button(id, {left, y + 24, width, 30}, std::move(value), enabled);
        y += 60;
    };
    const bool islands = new_map.islands != 0;
    setting(kSizeSwitch, "editor.new.size", size_text(new_map), true);
    setting(kIslandsSwitch, "editor.new.islands", ui::tr(kIslandTexts[new_map.islands % kIslandTexts.size()]),
            true);
    // Without landscapes the switch is left out and what follows moves up. Otherwise the draft's
    // index is clamped before it reads the list: 7 with three landscapes becomes 2.
    if (!model.landscapes.empty()) {
        new_map.landscape = std::min<std::uint64_t>(new_map.landscape, model.landscapes.size() - 1);
        setting(kLandscapeSwitch, "editor.new.landscape", model.landscapes[new_map.landscape], islands);
    }
    // Like the landscape, seed and reroll rows, this one goes grey for open sea, while creating
    // the map stays possible.
    setting(kPlayersSwitch, "editor.new.players", std::to_string(new_map.players), islands);

    form.entry({left, y, width, 24}, ui::tr("editor.new.seed"), std::to_string(new_map.seed),
               islands ? Tone::normal : Tone::muted, Tone::muted);
    y += 26;
    form.button(kRerollButton, {left, y, width, 30}, ui::tr("editor.new.reroll"), islands, false);
    y += 40;
    const HalfButtons half = half_buttons(left, width);
    form.button(kCreateButton, {left, y, half.width, 30}, ui::tr("editor.new.create"), true, false);
    form.button(kCancelButton, {half.right_x, y, half.width, 30}, ui::tr("editor.cancel"), true, false);
    y += 36;

    // With the landscape switch shown y is now top + 376, so the note needs a panel at least 420
    // high; without the switch 360 is enough.
    const std::int32_t room = top + height - y - 4;
    if (room >= 40) {
        form.paragraph({left, y, width, std::min(room, 80)},
                       ui::tr(islands ? "editor.new.note_islands" : "editor.new.note_sea"), Tone::muted, 20,
                       {});
    }
}

// The settings change the draft in place, and creating is the one press that yields a request. An
// id with no case here, such as cancel, gives an empty result.
std::optional<EditorRequest> EditorPanel::press_new_map(std::int32_t id, const EditorModel& model,
                                                        bool forward) {
    switch (id) {
        case kSizeSwitch: {
            const std::uint64_t n = EditorNewMap::kSizes.size();
            // Stepping back adds n - 1 instead of subtracting 1, which would wrap below zero in
            // unsigned arithmetic. With n = 4, index 0 goes back to (0 + 3) % 4 = 3.
            new_map.size = (new_map.size % n + (forward ? 1 : n - 1)) % n;
            break;
        }
        case kIslandsSwitch: {
            const std::uint8_t n = kIslandTexts.size();
            new_map.islands = static_cast<std::uint8_t>((new_map.islands % n + (forward ? 1 : n - 1)) % n);
            break;
        }
        case kLandscapeSwitch: {
            // An empty list counts as one entry, which avoids a remainder by zero and leaves the
            // index at 0.
            const std::uint64_t n = std::max<std::uint64_t>(model.landscapes.size(), 1);
            new_map.landscape = (new_map.landscape % n + (forward ? 1 : n - 1)) % n;
            break;
        }
        case kPlayersSwitch: {
            // Players run from 1, not 0, so the wrap is written out. A value outside 1 to 12 is
            // clamped first; then 12 steps forward to 1 and 1 steps back to 12.
            const std::uint8_t p = std::clamp<std::uint8_t>(new_map.players, 1, kMostPlayers);
            if (forward) {
                new_map.players = p == kMostPlayers ? 1 : static_cast<std::uint8_t>(p + 1);
            } else {
                new_map.players = p == 1 ? kMostPlayers : static_cast<std::uint8_t>(p - 1);
            }
            break;
        }
        case kRerollButton:
            // The product and the sum wrap modulo 2^64 by the rules of unsigned arithmetic, and
            // the same seed leads to the same next seed.
            new_map.seed = new_map.seed * kSeedMultiplier + kSeedIncrement;
            break;
        case kCreateButton: {
            show_document();
            EditorRequest request(Kind::new_map);
            request.new_map = new_map;
            return request;
        }
        default:
            break;
    }
    return std::nullopt;
}

// --- File lists ------------------------------------------------------------

std::uint64_t EditorPanel::file_rows(const EditorModel& model) {
    // Counts the lines the whole list would take on a single page: groups A, A, B give three files
    // and two headings, so 5. A group that returns after another one is counted again.
    // layout_file_lines starts its headings by the same rule, and the two must agree.
    std::uint64_t rows = 0;
    // Null and not an empty string, so that a first group with an empty name still gets its
    // heading.
    const std::string* group = nullptr;
    for (const EditorFile& file : model.files) {
        if (group == nullptr || file.group != *group) {
            group = &file.group;
            ++rows;
        }
        ++rows;
    }
    return rows;
}

// Serves the map, island and script lists. They differ in their texts and in the cancel button's
// id, so a press on cancel shows which list it came from.
void EditorPanel::layout_open(const EditorModel& model) {
    const char* title = page == Page::open_island   ? "editor.islands.load_title"
                        : page == Page::open_script ? "editor.script.load_title"
                                                    : "editor.open.title";
    form.label({left, top + 6, width, 28}, ui::tr(title), ui::Align::left, Tone::highlight);
    // Twelve lines of 24 units end at top + 38 + 288 = top + 326, which is kFixedPagingY, so the
    // fixed buttons clear a full page.
    std::int32_t y = top + 38;
    const std::int32_t cancel_id = page == Page::open_island   ? kIslandCancel
                                   : page == Page::open_script ? kScriptCancel
                                                               : kCancelButton;
    std::int32_t cancel_y = top + 122;
    if (model.files.empty()) {
        const char* empty = page == Page::open_island   ? "editor.islands.no_files"
                            : page == Page::open_script ? "editor.script.no_files"
                                                        : "editor.open.empty";
        form.paragraph({left, y, width, 80}, ui::tr(empty), Tone::muted, 20, {});
    } else {
        // The call clamps scroll and moves y below the last line, so both may be read only after
        // it. end is one past the last file shown, and rows_shown counts files without their
        // headings.
        const std::uint64_t end = layout_file_lines(model, y);
        rows_shown = std::max<std::uint64_t>(end - scroll, 1);
        // A list longer than a page keeps its buttons in one place while it
        // pages; a shorter one has them right under it.
        const std::int32_t paging_y = file_rows(model) <= kFileLines ? y : top + kFixedPagingY;
        const HalfButtons half = half_buttons(left, width);
        form.button(kPreviousRows, {left, paging_y + 4, half.width, 30}, ui::tr("editor.previous"),
                    scroll != 0, false);
        form.button(kNextRows, {half.right_x, paging_y + 4, half.width, 30}, ui::tr("editor.next"),
                    end < model.files.size(), false);
        cancel_y = paging_y + 40;
    }
    form.button(cancel_id, {left, cancel_y, width, 30}, ui::tr("editor.cancel"), true, false);
}

// The list must not be empty, or n - 1 would wrap; layout_open checks that first. Clamping scroll
// keeps at least one file in view after the list has shrunk: 30 with 20 files becomes 19.
std::uint64_t EditorPanel::layout_file_lines(const EditorModel& model, std::int32_t& y) {
    const std::uint64_t n = model.files.size();
    scroll = std::min(scroll, n - 1);
    std::uint64_t lines = 0;
    // Unset at the start of a page, so a page that begins inside a group repeats its heading. One
    // group of 20 files at scroll 0 gives the heading and 11 files, and 11 is returned.
    const std::string* group = nullptr;
    std::uint64_t file = scroll;
    for (; file < n; ++file) {
        const EditorFile& shown = model.files[file];
        if (group == nullptr || shown.group != *group) {
            // A heading with no file under it would only waste the last line.
            if (lines >= kFileLines - 1) break;
            form.label({left, y, width, 24}, shown.group, ui::Align::left, Tone::highlight);
            group = &shown.group;
            y += 24;
            ++lines;
        } else if (lines >= kFileLines) {
            break;
        }
        form.row(kFirstFileRow + static_cast<std::int32_t>(file - scroll), {left, y, width, 22}, false);
        form.label({left + 4, y, width - 8, 22}, shown.name, ui::Align::left, Tone::normal);
        y += 24;
        ++lines;
    }
    return file;
}

// Undoes the numbering of layout_file_lines: with scroll at 11, row id 103 is file 14. The id must
// not be below kFirstFileRow, because the difference is converted to unsigned.
std::optional<EditorRequest> EditorPanel::press_file_row(std::int32_t id, const EditorModel& model) {
    const std::uint64_t file = scroll + static_cast<std::uint64_t>(id - kFirstFileRow);
    // The list may have shrunk since it was laid out.
    if (file >= model.files.size()) return std::nullopt;
    switch (page) {
        case Page::open: {
            show_document();
            EditorRequest request(Kind::open_map);
            request.index = file;
            return request;
        }
        case Page::open_island: {
            page = Page::islands;
            EditorRequest request(Kind::load_island);
            request.index = file;
            // The island draft travels with the request, because the index names no more than the
            // file.
            request.island_shape = island_draft.own_shape ? 1 : 0;
            request.island_placeholder = island_draft.placeholder;
            request.island_climate = island_draft.climate;
            request.island_size = island_draft.size_class;
            request.island_template = island_draft.number;
            return request;
        }
        case Page::open_script: {
            page = Page::script;
            EditorRequest request(Kind::script_load);
            request.index = file;
            return request;
        }
        default:
            return std::nullopt;
    }
}

// --- Save page -------------------------------------------------------------

void EditorPanel::layout_save(const EditorModel& model) {
    form.label({left, top + 6, width, 28}, ui::tr("editor.save.title"), ui::Align::left, Tone::highlight);
    form.label({left, top + 40, width, 24}, ui::tr("editor.save.name"), ui::Align::left, Tone::normal);
    form.field(kTextField, {left, top + 64, width, 32}, text, false);
    // The cleaned name decides, not the typed one: input that cleans to nothing cannot be
    // confirmed and is not reported as taken.
    const std::string cleaned = clean_name(text);
    const bool taken = !cleaned.empty() && name_taken(model, cleaned);
    form.paragraph({left, top + 102, width, 80}, ui::tr(taken ? "editor.save.taken" : "editor.save.where"),
                   taken ? Tone::warning : Tone::muted, 20, {});
    const HalfButtons half = half_buttons(left, width);
    // A taken name does not block saving. The button changes its text but keeps its id, so the id
    // alone does not tell a new save from a replacement.
    form.button(kConfirmButton, {left, top + 186, half.width, 30},
                ui::tr(taken ? "editor.save.replace" : "editor.save"), !cleaned.empty(), false);
    form.button(kCancelButton, {half.right_x, top + 186, half.width, 30}, ui::tr("editor.cancel"), true,
                false);
}

}  // namespace tavro::app
