/*
 * Lays out the pages for the current selection, the view overlays, sound, test play and the check
 * results, and turns presses on them into requests or page changes. The layout functions place
 * widgets from the top downwards by a running y, mostly through small helpers that work on the
 * panel's form. selection_press decides by id and page whether a press belongs here;
 * press_selection then acts on it and passes check lines to press_check_line. The ranges for
 * players and check lines overlap other ids, so both functions test the page before the id.
 * Volumes run from 0 to 4000 in the model and from 0 to 1 in the slider.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using SelectionTone = ui::Form::Tone;
using SelectionPage = EditorPanel::Page;

constexpr std::int32_t kSelectionBack = 20;
constexpr std::int32_t kSelectionPrevious = 18;
constexpr std::int32_t kSelectionNext = 19;
constexpr std::int32_t kSelectionFirstOverlay = 30;
constexpr std::int32_t kSelectionRename = 86;
constexpr std::int32_t kSelectionStock = 87;
constexpr std::int32_t kSelectionTrade = 188;
constexpr std::int32_t kSelectionOwner = 88;
constexpr std::int32_t kSelectionCargo = 1000;
constexpr std::int32_t kSelectionRoute = 1070;
constexpr std::int32_t kSelectionPatrol = 1130;
constexpr std::int32_t kSelectionPatrolOff = 1131;
constexpr std::int32_t kSelectionMusic = 290;
constexpr std::int32_t kSelectionEffects = 291;
constexpr std::int32_t kSelectionMusicLess = 292;
constexpr std::int32_t kSelectionMusicSlider = 293;
constexpr std::int32_t kSelectionMusicMore = 294;
constexpr std::int32_t kSelectionEffectsLess = 295;
constexpr std::int32_t kSelectionEffectsSlider = 296;
constexpr std::int32_t kSelectionEffectsMore = 297;
constexpr std::int32_t kSelectionTestSound = 298;
constexpr std::int32_t kSelectionFirstPlayer = 100;
// Gives the players ids 100 to 119. layout_test_as stops at the same count, so no button is laid
// out that the presses would not recognise.
constexpr std::int32_t kSelectionMostPlayers = 20;
// Check lines have no upper end to their ids and run over the cargo, route and patrol ids from
// 1000 on. That works because the ids count as lines on the check page alone.
constexpr std::int32_t kSelectionFirstLine = 800;
constexpr std::int32_t kSelectionFullVolume = 4000;
constexpr std::int32_t kSelectionVolumeStep = 200;

std::int32_t selection_half(const EditorPanel& panel) {
    return (panel.width - 6) / 2;
}

void selection_title(EditorPanel& panel, const char* key) {
    panel.form.label({panel.left, panel.top + 6, panel.width, 28}, ui::tr(key), ui::Align::left,
                     SelectionTone::highlight);
}

void selection_back(EditorPanel& panel, std::int32_t y) {
    panel.form.button(kSelectionBack, {panel.left, y, panel.width, 30}, ui::tr("editor.back"), true, false);
}

// Two buttons side by side, each half the width.
void selection_pair(EditorPanel& panel, std::int32_t y, std::int32_t first_id, const char* first_key,
                    bool first_enabled, bool first_on, std::int32_t second_id, const char* second_key,
                    bool second_enabled) {
    // The halves leave a gap of 6 between them. The second button has no on state, so a
    // highlighted one has to be passed first.
    const std::int32_t hw = selection_half(panel);
    panel.form.button(first_id, {panel.left, y, hw, 30}, ui::tr(first_key), first_enabled, first_on);
    panel.form.button(second_id, {panel.left + hw + 6, y, hw, 30}, ui::tr(second_key), second_enabled, false);
}

// The room kept below the properties for the actions of the selected kind.
std::int32_t selection_reserve(const EditorModel& model) {
    // Negative, to be added to the panel's bottom edge. A city needs 6 of gap, 108 for its three
    // rows of buttons and 36 for the back button, together 150. A ship or unit has one row of 36,
    // giving 78, and anything else just the gap and the back button, giving 42. A change to the
    // rows in layout_selection has to be matched here.
    if (model.island || model.placeholder || model.city) return -150;
    if (model.ship || model.unit) return -78;
    return -42;
}

// A slider's value from the form as a volume: clamped to 0..1 first, and
// a value that is not a number counts as 0.
std::int32_t selection_volume_of(double value) {
    // Infinities count as 0 too, instead of as full volume. The test has to come before the clamp,
    // which does not turn a NaN into a number that could be rounded.
    if (!std::isfinite(value)) return 0;
    // Rounds to the nearest step: 0.5 gives 2000 and 0.3333 gives 1333.
    return static_cast<std::int32_t>(std::lround(std::clamp(value, 0.0, 1.0) * kSelectionFullVolume));
}

// The model's volume brought into 0..4000, for a stray value.
std::int32_t selection_volume_in_range(std::int32_t v) {
    return std::clamp(v, 0, kSelectionFullVolume);
}

// Channel 0 is music and 1 is effects. The value is clamped before it becomes unsigned, so a
// negative one is sent as 0 and not as a huge number.
EditorRequest selection_volume_request(std::uint64_t channel, std::int32_t value) {
    EditorRequest request(EditorRequest::Kind::sound_volume);
    request.index = channel;
    request.value = static_cast<std::uint32_t>(selection_volume_in_range(value));
    return request;
}

// What differs between the two channels of the sound page. layout_sound fills it by position, so
// the order of the fields matters: two neighbouring ids swapped would still compile.
struct SelectionVolumeBlock {
    std::int32_t check_id;
    const char* key;
    bool on;
    std::int32_t less_id;
    std::int32_t slider_id;
    std::int32_t more_id;
    std::int32_t volume;
};

// One channel of the sound page at the running y: its switch, its volume
// in percent, and "-", slider and "+". While its slider is held the
// percentage follows the slider rather than the model.
void selection_volume_block(EditorPanel& panel, std::int32_t& y, const SelectionVolumeBlock& block) {
    const std::int32_t left = panel.left;
    const std::int32_t width = panel.width;
    panel.form.check(block.check_id, {left, y, width, 30}, ui::tr(block.key), block.on, true);
    y += 36;

    // The slider is laid out below, so the held press is asked by its id.
    const ui::Form& form = panel.form;
    // Holds only for a press with the left button that began on this slider, so dragging one
    // channel leaves the other channel's percentage alone.
    const bool held =
        form.pressing && form.press_button == ui::MouseButton::left && form.pressed == block.slider_id;
    const std::int32_t shown = held ? selection_volume_of(form.slider_value) : block.volume;
    // Adding 2000, half the divisor, rounds to the nearest percent: 1980 gives 50 and 1979 gives
    // 49. The clamp comes first, so a stray volume still reads between 0 and 100.
    const auto percent =
        (static_cast<std::uint32_t>(selection_volume_in_range(shown)) * 100u + 2000u) / 4000u;
    const SelectionTone tone = block.on ? SelectionTone::normal : SelectionTone::muted;
    panel.form.label({left, y, width, 18}, ui::tr("editor.sound.volume"), ui::Align::left, tone);
    panel.form.label({left, y, width, 18}, ui::tr("editor.sound.percent", {std::to_string(percent)}),
                     ui::Align::right, tone);
    y += 18;

    // The buttons and the slider position use the model's volume even during a drag, because a
    // press on "-" or "+" also steps from the model's value. Each is disabled at its end of the
    // range or while the channel is off.
    panel.form.button(block.less_id, {left, y, 30, 30}, "-", block.volume != 0 && block.on, false);
    panel.form.slider(block.slider_id, {left + 36, y, width - 72, 30},
                      std::min(1.0, block.volume / static_cast<double>(kSelectionFullVolume)), block.on);
    panel.form.button(block.more_id, {left + width - 30, y, 30, 30}, "+",
                      block.volume < kSelectionFullVolume && block.on, false);
    // A block advances y by 96 in all: 36 for the switch, 18 for the label and 42 for the
    // controls.
    y += 42;
}

// The tone of a check line by its kind.
SelectionTone selection_line_tone(const EditorCheckLine& line) {
    switch (line.kind) {
        case EditorCheckLine::fault:
        case EditorCheckLine::warning:
            return SelectionTone::warning;
        case EditorCheckLine::fine:
            return SelectionTone::normal;
        default:
            return SelectionTone::muted;
    }
}

// The row id of check line i, none past the ids an int holds.
bool selection_line_id(std::size_t i, std::int32_t& id) {
    // Compared as an unsigned size before the cast, so the sum below cannot overflow. The last
    // index accepted gives exactly the largest 32-bit id.
    if (i > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - kSelectionFirstLine)) {
        return false;
    }
    id = kSelectionFirstLine + static_cast<std::int32_t>(i);
    return true;
}

}  // namespace

// --- Selection ---------------------------------------------------------------

void EditorPanel::layout_selection(const EditorModel& model) {
    selection_title(*this, "editor.selection.title");
    // An empty title stands for no selection; the back button then moves up under the note and the
    // model's other details are not looked at.
    if (model.selection_title.empty()) {
        form.paragraph({left, top + 36, width, 100}, ui::tr("editor.selection.none"), SelectionTone::muted,
                       20, {});
        selection_back(*this, top + 140);
        return;
    }
    form.paragraph({left, top + 36, width, 48}, model.selection_title, SelectionTone::normal, 24, {});

    // Computed in 64 bits so that adding the edge and the height cannot overflow.
    const std::int64_t limit = std::int64_t{top} + height + selection_reserve(model);
    std::int32_t y = top + 88;
    for (const EditorProperty& property : model.properties) {
        // Properties that do not fit are left out, so that the actions stay within the panel. For
        // a city with top 0 and height 400 the limit is 250: six rows from 88 fit, the actions
        // start at 238 and the back button ends at 376.
        if (std::int64_t{y} + 24 > limit) break;
        form.entry({left, y, width, 24}, property.name, property.value, SelectionTone::muted,
                   SelectionTone::normal);
        y += 24;
    }

    y += 6;
    // The first kind that is set wins. selection_reserve groups the kinds the same way, which
    // keeps the reserved room in step with the branch taken here.
    if (model.island) {
        layout_island_actions(model, y);
    } else if (model.placeholder) {
        layout_placeholder_actions(model, y);
    } else if (model.city) {
        // A city without room keeps its rename and owner buttons, but stock and trade are
        // disabled.
        const bool store = model.city->room != 0;
        selection_pair(*this, y, kSelectionRename, "editor.city.rename", true, false, kSelectionStock,
                       "editor.city.stock", store);
        form.button(kSelectionTrade, {left, y + 36, width, 30}, ui::tr("editor.trade"), store, false);
        form.cycle_button(kSelectionOwner, {left, y + 72, width, 30},
                          ui::tr("editor.city.owner", {model.city->owner}), true);
        y += 108;
    } else if (model.ship) {
        // Cargo needs both something in the ship's cargo list and wares to choose from, and a
        // route needs at least two targets.
        selection_pair(*this, y, kSelectionCargo, "editor.ship.cargo",
                       !model.ship->cargo.empty() && !model.ship->wares.empty(), false, kSelectionRoute,
                       "editor.ship.route", model.ship->targets.size() >= 2);
        y += 36;
    } else if (model.unit) {
        // The patrol button appears switched on while points are being picked, and the off button
        // needs an existing patrol.
        selection_pair(*this, y, kSelectionPatrol, "editor.unit.patrol", true, model.unit->picking,
                       kSelectionPatrolOff, "editor.unit.patrol_off", model.unit->patrols);
        y += 36;
    }
    selection_back(*this, y);
}

// --- View ----------------------------------------------------------------------

void EditorPanel::layout_view(const EditorModel& model) {
    selection_title(*this, "editor.view.title");
    // The three ids follow each other, and press_selection sends their distance from the first as
    // the overlay's index. Reordering the checks would change which overlay is toggled.
    form.check(kSelectionFirstOverlay, {left, top + 40, width, 30}, ui::tr("editor.view.owners"),
               model.show_owners, true);
    form.check(kSelectionFirstOverlay + 1, {left, top + 76, width, 30}, ui::tr("editor.view.island_numbers"),
               model.show_island_numbers, true);
    form.check(kSelectionFirstOverlay + 2, {left, top + 112, width, 30}, ui::tr("editor.view.coordinates"),
               model.show_coordinates, true);
    selection_back(*this, top + 154);
}

// --- Sound -----------------------------------------------------------------------

void EditorPanel::layout_sound(const EditorModel& model) {
    selection_title(*this, "editor.sound.title");
    std::int32_t y = top + 40;
    // The block moves y on by reference. Starting at top + 40, music ends at top + 136 and effects
    // at top + 232, where the test button goes.
    selection_volume_block(*this, y,
                           {kSelectionMusic, "editor.sound.music", model.music_on, kSelectionMusicLess,
                            kSelectionMusicSlider, kSelectionMusicMore, model.music_volume});
    selection_volume_block(
        *this, y,
        {kSelectionEffects, "editor.sound.effects", model.effects_on, kSelectionEffectsLess,
         kSelectionEffectsSlider, kSelectionEffectsMore, model.effects_volume});
    form.button(kSelectionTestSound, {left, y, width, 30}, ui::tr("editor.sound.test"), model.effects_on,
                false);
    y += 42;
    selection_back(*this, y);
}

// --- Test as -----------------------------------------------------------------------

void EditorPanel::layout_test_as(const EditorModel& model) {
    selection_title(*this, "editor.test_as.title");
    form.paragraph({left, top + 38, width, 100}, ui::tr("editor.test_as.note"), SelectionTone::muted, 20, {});
    // The list ends 6 above the back button. With top 0 and height 400 this is 358, so six players
    // fit, the last one at 322.
    const std::int64_t b = std::int64_t{top} + height - 42;
    const std::size_t most = std::min<std::size_t>(model.players.size(), kSelectionMostPlayers);
    for (std::size_t i = 0; i < most; ++i) {
        const auto row = static_cast<std::int32_t>(i);
        const std::int32_t y = top + 142 + 36 * row;
        if (std::int64_t{y} + 30 > b) break;
        const EditorPlayer& player = model.players[i];
        std::string text = player.label;
        text += " (";
        text += ui::tr(player.human ? "editor.players.human" : "editor.players.computer");
        text += ")";
        // The row number equals the player's index in the model, since the list does not scroll;
        // players beyond the bottom get no button.
        form.button(kSelectionFirstPlayer + row, {left, y, width, 30}, std::move(text), true, false);
    }
    form.button(kSelectionBack, {left, top + height - 36, width, 30}, ui::tr("editor.back"), true, false);
}

// --- Check -------------------------------------------------------------------------

void EditorPanel::layout_check(const EditorModel& model) {
    selection_title(*this, "editor.check.title");
    const std::vector<EditorCheckLine>& lines = model.check_lines;
    const std::size_t count = lines.size();
    const std::int32_t y0 = top + 38;
    const std::int32_t line_width = width - 8;

    // Clamps to the last line, so a list that became shorter still shows something. The result is
    // stored in scroll below, so paging goes on from what is really on show.
    const std::size_t first =
        count == 0 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(scroll, count - 1));
    scroll = first;

    // The heights are measured as far as they are needed, each once: the
    // paging test stops as soon as the lines overflow, and the page ends
    // after the lines it shows and the one that follows.
    std::vector<std::int32_t> heights;
    const auto line_h = [&](std::size_t i) {
        // Measures on demand from the first shown line onwards: asking for line first + 2 fills in
        // the two before it as well. Indices below first must not be asked for, as i - first would
        // wrap around.
        while (heights.size() <= i - first)
            heights.push_back(check_line_h(lines[first + heights.size()], line_width));
        return heights[i - first];
    };
    const std::int64_t bottom = std::int64_t{top} + height;
    // A page that does not begin at the first line needs the paging buttons whatever follows, so
    // the measuring loop is skipped for it.
    bool paging = first != 0;
    std::int64_t reach = y0;
    for (std::size_t i = first; i < count && !paging; ++i) {
        reach += line_h(i);
        paging = reach > bottom - 42;
    }
    // The back button takes 42 from the bottom and the paging pair another 36. The test above uses
    // the smaller figure, because the pair is needed only if the lines do not fit without it.
    const std::int64_t limit = paging ? bottom - 78 : bottom - 42;

    std::int64_t y = y0;
    std::size_t stop = count;
    for (std::size_t i = first; i < count; ++i) {
        const EditorCheckLine& line = lines[i];
        const std::int32_t h = line_h(i);
        const bool heading = line.kind == EditorCheckLine::heading;
        // A heading never stands alone at the bottom of a page.
        const std::int64_t needed = h + (heading && i + 1 < count ? line_h(i + 1) : 0);
        // The first line is placed even if it is taller than the page. Otherwise a page could stay
        // empty and paging would never get past that line.
        if (y + needed > limit && i > first) {
            stop = i;
            break;
        }
        // y is summed in 64 bits and capped for the cast, so very tall lines cannot wrap round to
        // a position near the top.
        const auto at =
            static_cast<std::int32_t>(std::min<std::int64_t>(y, std::numeric_limits<std::int32_t>::max()));
        if (heading) {
            form.paragraph({left, at, width, 40}, line.text, SelectionTone::highlight, 20, {});
        } else {
            std::int32_t id = 0;
            // Lines that lead somewhere get a clickable row behind their text. The id comes from
            // the index in the whole list, so press_check_line does not need scroll.
            if (line.target != EditorCheckLine::none && selection_line_id(i, id)) {
                form.row(id, {left, at, width, h - 4}, false);
            }
            form.paragraph({left + 8, at, width - 8, h}, line.text, selection_line_tone(line), 20, {});
        }
        y += h;
    }
    // The number of lines varies with their heights, so it is recorded for each page. At least 1
    // is kept for an empty list, so that a step by this number still moves.
    rows_shown = std::max<std::uint64_t>(1, stop - first);

    const auto b = static_cast<std::int32_t>(bottom);
    if (paging) {
        selection_pair(*this, b - 74, kSelectionPrevious, "editor.previous", first != 0, false,
                       kSelectionNext, "editor.next", stop < count);
    }
    selection_back(*this, b - 38);
}

// --- Presses -----------------------------------------------------------------------

bool EditorPanel::selection_press(std::int32_t id, Page on) {
    if (on == Page::check && id >= kSelectionFirstLine) return true;
    if (on == Page::test_as && id >= kSelectionFirstPlayer &&
        id < kSelectionFirstPlayer + kSelectionMostPlayers)
        return true;
    switch (id) {
        case kSelectionFirstOverlay:
        case kSelectionFirstOverlay + 1:
        case kSelectionFirstOverlay + 2:
        case kSelectionRename:
        case kSelectionStock:
        case kSelectionOwner:
        case kSelectionCargo:
        case kSelectionRoute:
        case kSelectionPatrol:
        case kSelectionPatrolOff:
            return true;
        default:
            // The sound ids 290 to 298 are consecutive and accepted as a range; a new control
            // placed outside them would need a case of its own.
            return id >= kSelectionMusic && id <= kSelectionTestSound;
    }
}

std::optional<EditorRequest> EditorPanel::press_selection(std::int32_t id, const EditorModel& model,
                                                          bool forward) {
    // Follows the order of selection_press, with the ids that depend on the page before the
    // general ones. Returns nothing when only the panel's state changed or the press does not
    // apply.
    if (page == Page::check && id >= kSelectionFirstLine) return press_check_line(id, model);
    if (page == Page::test_as && id >= kSelectionFirstPlayer &&
        id < kSelectionFirstPlayer + kSelectionMostPlayers) {
        const auto i = static_cast<std::size_t>(id - kSelectionFirstPlayer);
        if (i >= model.players.size()) return std::nullopt;
        show_document();
        EditorRequest request(EditorRequest::Kind::test_play);
        // The index is one more than the slot, so slot 0 is sent as 1. Whoever reads the request
        // has to take the one off again.
        request.index = std::uint64_t{model.players[i].slot} + 1;
        return request;
    }
    switch (id) {
        case kSelectionFirstOverlay:
        case kSelectionFirstOverlay + 1:
        case kSelectionFirstOverlay + 2: {
            EditorRequest request(EditorRequest::Kind::view_toggle);
            request.index = static_cast<std::uint64_t>(id - kSelectionFirstOverlay);
            return request;
        }
        case kSelectionRename:
            if (!model.city) return std::nullopt;
            page = Page::city_name;
            text = model.city->name;
            focus_text();
            // The old name is entered as the starting text, with focus_selected set in addition to
            // the focus.
            form.focus_selected = true;
            return std::nullopt;
        case kSelectionStock:
            open_list(Page::city_goods);
            return std::nullopt;
        case kSelectionOwner: {
            EditorRequest request(EditorRequest::Kind::city_owner);
            // The direction of the cycle button travels in the index here, with 1 for forward.
            request.index = forward ? 1 : 0;
            return request;
        }
        case kSelectionCargo:
            page = Page::ship_cargo;
            return std::nullopt;
        case kSelectionRoute:
            page = Page::ship_route;
            route_row = 0;
            return std::nullopt;
        case kSelectionPatrol:
            if (!model.unit) return std::nullopt;
            return EditorRequest(EditorRequest::Kind::unit_patrol);
        case kSelectionPatrolOff:
            // The button is disabled without a patrol; the test is made again because the unit may
            // have changed since the layout.
            if (!model.unit || !model.unit->patrols) return std::nullopt;
            return EditorRequest(EditorRequest::Kind::unit_stop_patrol);
        case kSelectionMusic:
        case kSelectionEffects: {
            const bool music = id == kSelectionMusic;
            EditorRequest request(EditorRequest::Kind::sound_switch);
            request.index = music ? 0 : 1;
            // Sends the wanted state rather than a toggle: if music is on in the model, the value
            // is 0.
            request.value = (music ? model.music_on : model.effects_on) ? 0 : 1;
            return request;
        }
        case kSelectionMusicLess:
        case kSelectionEffectsLess: {
            const std::int32_t v = id == kSelectionMusicLess ? model.music_volume : model.effects_volume;
            // Stepping stops at silence: 150 goes to 0, while 4000 goes to 3800.
            return selection_volume_request(id == kSelectionMusicLess ? 0 : 1,
                                            v < kSelectionVolumeStep ? 0 : v - kSelectionVolumeStep);
        }
        case kSelectionMusicMore:
        case kSelectionEffectsMore: {
            const std::int32_t v = id == kSelectionMusicMore ? model.music_volume : model.effects_volume;
            // Adds in 64 bits so that a stray volume near the integer limit cannot overflow, then
            // caps at full: 3900 goes to 4000.
            return selection_volume_request(
                id == kSelectionMusicMore ? 0 : 1,
                static_cast<std::int32_t>(
                    std::min<std::int64_t>(std::int64_t{v} + kSelectionVolumeStep, kSelectionFullVolume)));
        }
        case kSelectionMusicSlider:
        case kSelectionEffectsSlider:
            // Reads the slider's current position from the form, unlike the buttons, which start
            // from the model's volume.
            return selection_volume_request(id == kSelectionMusicSlider ? 0 : 1,
                                            selection_volume_of(form.slider_value));
        case kSelectionTestSound:
            return EditorRequest(EditorRequest::Kind::test_sound);
        default:
            return std::nullopt;
    }
}

// A click on a check line leads to what it names.
std::optional<EditorRequest> EditorPanel::press_check_line(std::int32_t id, const EditorModel& model) {
    const auto i = static_cast<std::size_t>(id - kSelectionFirstLine);
    // The check may have been run again with fewer results since the page was laid out.
    if (i >= model.check_lines.size()) return std::nullopt;
    const EditorCheckLine& line = model.check_lines[i];
    switch (line.target) {
        case EditorCheckLine::island: {
            EditorRequest request(EditorRequest::Kind::go_to_island);
            request.index = line.value;
            return request;
        }
        case EditorCheckLine::goal:
            page = Page::goals;
            // Taken over as it is; layout_goals brings it into range if that mission no longer
            // exists.
            goal_choice = line.value;
            scroll = 0;
            return std::nullopt;
        case EditorCheckLine::scenario:
            page = Page::scenario;
            return std::nullopt;
        case EditorCheckLine::players:
            open_list(Page::players);
            return std::nullopt;
        case EditorCheckLine::world_size:
            page = Page::world_size;
            // Starts the draft from the world's present size, so the page opens on the current
            // values instead of an earlier draft.
            size_draft = {model.width, model.height};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace tavro::app
