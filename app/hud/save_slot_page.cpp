// The options page's save slots: a scrolling column of named slots with
// their players, the name of the chosen slot typed in place, and the save,
// load and quit buttons.

#include <algorithm>
#include <utility>

#include "app/hud/options_panel.h"
#include "halvkit/core/saturate.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

constexpr std::int32_t kSave = 48011;
constexpr std::int32_t kLoad = 48012;
constexpr std::int32_t kQuit = 48013;
constexpr std::int32_t kOwnScrollDown = 48016;
constexpr std::int32_t kOwnScrollUp = 48017;
// Row i uses each of the three row bases plus i. The bases lie 20 apart, so twelve rows of names,
// players and buttons never share an id.
constexpr std::int32_t kRowName = 48021;
constexpr std::int32_t kLastRow = 48032;
constexpr std::int32_t kRowPlayers = 48041;
constexpr std::int32_t kRowButton = 48061;
// These ids differ from the layout's own scroll ids, so has_own_scroll stays false for an extended
// layout and set_up_slots knows that the last row gave up its place.
constexpr std::int32_t kAddedScrollDown = 48081;
constexpr std::int32_t kAddedScrollUp = 48082;
constexpr std::int32_t kMusicDown = 49011;
constexpr std::int32_t kMusicUp = 49012;
constexpr std::int32_t kFewPlayersSprites = 4;

constexpr int kBackspace = 8;
constexpr int kReturn = 13;
constexpr int kEscape = 27;

// Both buttons must be there; a layout with just one is treated as having none.
bool has_own_scroll(const assets::GadgetLayout& disk) {
    return disk.find(kOwnScrollDown) != nullptr && disk.find(kOwnScrollUp) != nullptr;
}

// `index` is the place the button will take in the gadget list, so callers pass the list's size
// before they append it.
assets::Gadget scroll_button(const assets::Gadget& model, std::int32_t id, std::int64_t y,
                             std::size_t index) {
    assets::Gadget button = model;
    button.id = id;
    button.position[1] = hc::clamp_i32(y);
    button.base = hc::clamp_i32(static_cast<std::int64_t>(std::min<std::size_t>(index, INT32_MAX)));
    return button;
}

// The row's index when the gadget is one of a row's, below `rows`.
std::optional<std::uint64_t> row_of(std::int32_t id, std::int32_t first, std::uint64_t rows) {
    // An id of 48063 with first 48061 is row 2; ids below the first or from `rows` on belong to no
    // row.
    if (id < first) return std::nullopt;
    const auto row = static_cast<std::uint64_t>(std::int64_t{id} - first);
    return row < rows ? std::optional(row) : std::nullopt;
}

}  // namespace

assets::GadgetLayout disk_layout(assets::GadgetLayout disk, const assets::GadgetLayout& musik) {
    if (has_own_scroll(disk)) return disk;
    const assets::Gadget* last_row = disk.find(kLastRow);
    const assets::Gadget* down = musik.find(kMusicDown);
    if (last_row == nullptr || down == nullptr) return disk;
    // The music page's arrows where the last row was, in their own arrangement.
    const std::int64_t shift = std::int64_t{last_row->position[1]} - down->position[1];
    // Built before anything is appended, since a growing list may move its gadgets and leave
    // last_row pointing nowhere; the shift is worked out early for the same reason.
    const assets::Gadget down_button =
        scroll_button(*down, kAddedScrollDown, last_row->position[1], disk.gadgets.size());
    disk.gadgets.push_back(down_button);
    // With the last row at 400 and the music arrows at 300 (down) and 280 (up), the shift is 100
    // and the up arrow lands at 380.
    if (const assets::Gadget* up = musik.find(kMusicUp)) {
        disk.gadgets.push_back(
            scroll_button(*up, kAddedScrollUp, std::int64_t{up->position[1]} + shift, disk.gadgets.size()));
    }
    return disk;
}

void OptionsPanel::set_up_slots() {
    const assets::GadgetLayout& disk = slots.layout();
    slot_rows = 0;
    // Rows are counted up to the first missing name id, so a gap in the numbering ends the list.
    while (slot_rows < kMostSlotRows && disk.find(kRowName + static_cast<std::int32_t>(slot_rows)) != nullptr)
        ++slot_rows;
    players_sprite = 507;
    if (const assets::Gadget* players = disk.find(kRowPlayers)) players_sprite = players->graphic;
    if (has_own_scroll(disk)) {
        scroll_down = kOwnScrollDown;
        scroll_up = kOwnScrollUp;
        visible_rows = slot_rows;
    } else {
        scroll_down = kAddedScrollDown;
        scroll_up = kAddedScrollUp;
        // The last row lies under the added arrows and is never shown: twelve rows leave eleven
        // visible.
        visible_rows = slot_rows > 0 ? slot_rows - 1 : 0;
    }
}

// The furthest scroll position that still fills the page: 20 slots with 11 visible rows give 9.
// The comparison keeps the unsigned subtraction from wrapping when there are fewer slots than
// rows.
std::uint64_t OptionsPanel::last_first_slot(const OptionsModel& model) const {
    const std::uint64_t n = model.slot_names.size();
    return n > visible_rows ? n - visible_rows : 0;
}

void OptionsPanel::refresh_slots(const OptionsModel& model) {
    // The list may have become shorter since the last frame, so the position is pulled back before
    // the rows read it.
    first_slot = std::min(first_slot, last_first_slot(model));
    for (std::uint64_t i = 0; i < slot_rows; ++i) refresh_slot_row(i, model);
    const std::uint64_t n = model.slot_names.size();
    const bool scrolls = n > visible_rows;
    slots.set_visible(scroll_down, scrolls);
    slots.set_visible(scroll_up, scrolls);
    slots.set_disabled(scroll_up, first_slot == 0);
    slots.set_disabled(scroll_down, first_slot + visible_rows >= n);
    // slot_click makes the same test before it saves; the two must agree.
    slots.set_disabled(kSave, selected_slot < model.first_savable);
    slots.set_visible(kLoad, true);
}

void OptionsPanel::refresh_slot_row(std::uint64_t row, const OptionsModel& model) {
    const auto i = static_cast<std::int32_t>(row);
    const std::uint64_t s = first_slot + row;
    const bool shown = s < model.slot_names.size() && row < visible_rows;
    slots.set_visible(kRowName + i, shown);
    slots.set_visible(kRowButton + i, shown);
    // The return also guards what follows, which reads slot_names at s.
    if (!shown) {
        slots.set_visible(kRowPlayers + i, false);
        return;
    }
    // The players list may be shorter than the names; a missing entry counts as no players.
    const std::uint64_t players = s < model.slot_players.size() ? model.slot_players[s] : 0;
    const bool chosen = s == selected_slot;
    const bool edited = editing && chosen;
    // A typed name stays on show after Return has ended the editing, until it is saved or dropped.
    std::string name = name_pending && chosen ? edit_name : model.slot_names[s];
    if (edited) {
        name += "_";
    } else {
        // There are pictures for up to four players only, so a higher number is written into the
        // name instead.
        if (players > kFewPlayersSprites)
            name = ui::tr("options.slot.humans", {name, std::to_string(players)});
        if (name.empty()) name = ui::tr("options.slot.empty");
    }
    slots.set_text(kRowName + i, std::move(name));
    std::optional<std::int32_t> width;
    const auto name_at = slots.position(kRowName + i);
    const auto players_at = slots.position(kRowPlayers + i);
    // The name may reach as far as the players' picture: at 40 and 200 it gets 160. Without a
    // picture to its right, or while being typed, it gets no width.
    if (players > 1 && name_at && players_at && players_at->first > name_at->first)
        width = hc::clamp_i32(std::int64_t{players_at->first} - name_at->first);
    slots.set_fit(kRowName + i, !edited, edited ? std::nullopt : width);
    slots.set_visible(kRowPlayers + i, players > 1);
    if (players > 1) {
        // With the default sprite, 3 players give 509, and 4 or more give 510.
        const std::int64_t sprite =
            std::int64_t{players_sprite} + std::min<std::uint64_t>(players, kFewPlayersSprites) - 1;
        slots.set_graphic(kRowPlayers + i, hc::clamp_i32(sprite), 0, std::nullopt);
    }
    slots.set_selected(kRowButton + i, chosen);
    slots.set_hidden(kRowButton + i, !chosen);
}

void OptionsPanel::slot_click(std::int32_t id, const OptionsModel& model, std::vector<OptionsEvent>& out) {
    const std::uint64_t n = model.slot_names.size();
    if (const std::optional<std::uint64_t> row = row_of(id, kRowButton, visible_rows)) {
        const std::uint64_t s = first_slot + *row;
        if (s >= n) return;
        // Choosing a slot drops an unsaved name typed for the one before; a click on a row without
        // a slot returned above and leaves it alone.
        editing = false;
        name_pending = false;
        selected_slot = s;
        // Slots that cannot be saved are only selected, as for loading, and take no typing.
        if (s < model.first_savable) return;
        edit_name = model.slot_names[s];
        // Remembered for key(), where Return saves at once only if the slot had no name.
        started_empty = edit_name.empty();
        editing = true;
        name_pending = true;
        return;
    }
    // Scrolling does not disturb the typing, because selected_slot is a slot number and not a row.
    if (id == scroll_up) {
        if (first_slot > 0) --first_slot;
    } else if (id == scroll_down) {
        if (first_slot + visible_rows < n) ++first_slot;
    } else if (id == kQuit) {
        // name_pending is kept, so the typed name is still there for the save button if the player
        // does not quit after all.
        editing = false;
        out.push_back(OptionsEvent{OptionsEvent::quit, 0, {}});
    } else if (id == kLoad) {
        editing = false;
        name_pending = false;
        out.push_back(OptionsEvent{OptionsEvent::load, selected_slot, {}});
    } else if (id == kSave && selected_slot >= model.first_savable) {
        // Read before name_pending is cleared below: the typed name comes first, then the slot's
        // present one, and a slot past the end of the list gets an empty name.
        std::string name = name_pending        ? edit_name
                           : selected_slot < n ? model.slot_names[selected_slot]
                                               : std::string{};
        editing = false;
        name_pending = false;
        out.push_back(OptionsEvent{OptionsEvent::save, selected_slot, std::move(name)});
    }
}

std::optional<OptionsEvent> OptionsPanel::key(int code) {
    if (!editing) return std::nullopt;
    switch (code) {
        case kEscape:
            editing = false;
            // Dropping the pending name brings the stored one back into the row.
            name_pending = false;
            return std::nullopt;
        case kReturn:
            // On the early return below name_pending stays set, so the save button still picks up
            // the typed name.
            editing = false;
            // A slot that had a name is saved only by the save button, so a
            // typing slip cannot overwrite a game.
            if (!started_empty || edit_name.empty()) return std::nullopt;
            name_pending = false;
            return OptionsEvent{OptionsEvent::save, selected_slot, edit_name};
        case kBackspace:
            // Each character is one byte in Windows-1252, so removing a byte removes a whole
            // character.
            if (!edit_name.empty()) edit_name.pop_back();
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void OptionsPanel::type(std::string_view typed) {
    if (!editing) return;
    for (const char c : typed) {
        // Control characters are left out. Without the cast, letters from 128 up would be negative
        // where char is signed and would be dropped too.
        if (static_cast<unsigned char>(c) < 32) continue;
        // Input past the limit is discarded, but a longer stored name is not cut.
        if (edit_name.size() >= kMostNameBytes) return;
        edit_name.push_back(c);
    }
}

std::optional<std::string> OptionsPanel::slot_help(std::int32_t id, const std::vector<std::string>& lines,
                                                   const OptionsModel& model) const {
    const auto line = [&lines](std::size_t n) -> std::optional<std::string> {
        if (n >= lines.size()) return std::nullopt;
        return lines[n];
    };
    switch (id) {
        case kSave:
            return line(173);
        case kLoad:
            return line(172);
        case kQuit:
            return line(174);
        default:
            break;
    }
    if (id == scroll_down || id == scroll_up) return line(182);
    if (row_of(id, kRowPlayers, kMostSlotRows)) return line(176);
    if (const std::optional<std::uint64_t> row = row_of(id, kRowButton, kMostSlotRows)) {
        const std::uint64_t s = first_slot + *row;
        // The slot's own details win; a missing or empty entry falls back to the general line.
        if (s < model.slot_details.size() && !model.slot_details[s].empty()) return model.slot_details[s];
        return line(175);
    }
    return std::nullopt;
}

}  // namespace tavro::app
