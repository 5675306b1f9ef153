/*
 * Draws the page that picks what the editor places on the map and turns presses on it into
 * `object_brush` requests. `layout_objects` only reads the model; `press_objects` copies the
 * model's `EditorObjects`, changes the copy and sends it whole, so a choice shows up here only
 * once the model reflects it. Both take the tool from `shown_tool`, and both reach its list
 * position through `own_index`, which keeps the label and the stepping on the same field. The
 * control ids tie a drawn row to its case in the press handler.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "app/editor_panel/terrain_texts.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using ObjectTool = EditorObjects::Tool;
using ObjectTone = ui::Form::Tone;

// Has to equal the number of tools: it sizes the three tables and is the modulus in `shown_tool`.
constexpr std::size_t kObjectToolCount = 7;

// By tool, in the order of `EditorObjects::Tool`.
constexpr std::array<const char*, kObjectToolCount> kObjectToolTitles = {
    "editor.tool.build",    "editor.tool.template", "editor.tool.ship",     "editor.tool.unit",
    "editor.tool.resource", "editor.tool.remove",   "editor.tool.territory"};
// Each text is filled with two arguments, the position in the list and its length, or two dashes
// when there is nothing to choose.
constexpr std::array<const char*, kObjectToolCount> kObjectPieceLabels = {
    "editor.objects.building", "editor.objects.template", "editor.objects.ship", "editor.objects.unit",
    "editor.objects.resource", "editor.objects.piece",    "editor.objects.brush"};
constexpr std::array<const char*, kObjectToolCount> kObjectToolNotes = {
    "editor.objects.note.build",    "editor.objects.note.template", "editor.objects.note.ship",
    "editor.objects.note.unit",     "editor.objects.note.resource", "editor.objects.note.remove",
    "editor.objects.note.territory"};

constexpr std::int32_t kGroupId = 81;
constexpr std::int32_t kEntryId = 82;
constexpr std::int32_t kRotationId = 83;
constexpr std::int32_t kOwnerId = 84;
// The recent rows take consecutive ids from here, 190 to 195 for six rows, and `press_objects`
// subtracts this to get the row back. Other controls of the page must stay out of that range.
constexpr std::int32_t kFirstRecentId = 190;
constexpr std::uint64_t kMostRecent = 6;

// The game screen keeps the tool in range; a stray value is taken modulo
// the tools so that every table lookup stays inside its table.
ObjectTool shown_tool(const EditorObjects& objects) {
    // A stray 9, for instance, becomes 9 % 7 = 2, the ship tool.
    return static_cast<ObjectTool>(static_cast<std::size_t>(objects.tool) % kObjectToolCount);
}

std::size_t tool_index(ObjectTool tool) {
    return static_cast<std::size_t>(tool);
}

// The tool's own position in its list: the build and remove tools share
// the piece, the territory tool's list is its brush sizes.
std::uint64_t& own_index(EditorObjects& objects, ObjectTool tool) {
    // The returned reference points into `objects`, so writing through it changes that object and
    // it must not outlive it.
    switch (tool) {
        case ObjectTool::building_template:
            return objects.building_template;
        case ObjectTool::ship:
            return objects.ship;
        case ObjectTool::unit:
            return objects.unit;
        case ObjectTool::resource:
            return objects.resource;
        case ObjectTool::territory:
            return objects.brush;
        case ObjectTool::build:
        case ObjectTool::remove:
            break;
    }
    return objects.piece;
}

std::uint64_t own_index(const EditorObjects& objects, ObjectTool tool) {
    // The overload above needs an object it may change, so this one looks the value up in a copy
    // and returns it by value.
    EditorObjects copy = objects;
    return own_index(copy, tool);
}

// One step within a list of `count`, backwards for a right click; 0 in an
// empty list. The value is brought into range first, so no sum overflows.
std::uint64_t step_within(std::uint64_t value, std::uint64_t count, bool forward) {
    if (count == 0) return 0;
    const std::uint64_t v = value % count;
    // Adding `count - 1` steps back without going below zero in unsigned arithmetic. In a list of
    // 3, forwards from 2 gives 0 and backwards from 0 gives (0 + 2) % 3 = 2.
    return forward ? (v + 1) % count : (v + count - 1) % count;
}

bool entry_live(const EditorModel& model, ObjectTool tool) {
    // The remove tool shares the build tool's piece index but offers no entry to choose, so its
    // row stays disabled even when the list is not empty.
    return model.object_count != 0 && tool != ObjectTool::remove;
}

bool turns(const EditorModel& model, ObjectTool tool) {
    switch (tool) {
        case ObjectTool::building_template:
        case ObjectTool::ship:
        case ObjectTool::unit:
            return true;
        case ObjectTool::build:
            // For the build tool it depends on the chosen piece, so the model answers.
            return model.object_turns;
        case ObjectTool::resource:
        case ObjectTool::remove:
        case ObjectTool::territory:
            break;
    }
    return false;
}

bool takes_owner(const EditorModel& model, ObjectTool tool) {
    // A special piece has no owner to choose, and without players there is nobody to step through.
    if (model.object_owners == 0 || model.object_special) return false;
    return tool != ObjectTool::resource && tool != ObjectTool::remove;
}

std::string entry_label(const EditorModel& model, ObjectTool tool) {
    const char* key = kObjectPieceLabels[tool_index(tool)];
    if (!entry_live(model, tool)) return ui::tr(key, {"-", "-"});
    // `entry_live` has ruled out an empty list, where `object_count - 1` would wrap to a huge
    // number. An index past the end shows as the last entry: index 9 of 5 reads min(9, 4) + 1 = 5.
    const std::uint64_t shown = std::min(own_index(model.objects, tool), model.object_count - 1) + 1;
    return ui::tr(key, {std::to_string(shown), std::to_string(model.object_count)});
}

std::string owner_value(const EditorModel& model) {
    // Tested first, because a special piece is ownerless even when the scenario has players.
    if (model.object_special) return ui::tr("editor.objects.ownerless");
    if (model.object_owners != 0) return model.object_owner_label;
    return ui::tr("editor.objects.no_owner");
}

// What the tool does with the palette as it is, or why it cannot place.
const char* note_key(const EditorModel& model, ObjectTool tool) {
    // The first match wins, so the order ranks the reasons: a special piece makes the questions
    // about owners below irrelevant, and the tool's ordinary note appears only when nothing else
    // applies.
    if (model.object_special) return "editor.objects.note.special";
    const bool needs_no_owner = tool == ObjectTool::resource || tool == ObjectTool::remove;
    if (!needs_no_owner && model.object_owners == 0) return "editor.objects.note.no_players";
    if (tool == ObjectTool::build && model.object_owner_neutral) return "editor.objects.note.neutral";
    if (tool == ObjectTool::building_template && model.object_count == 0) {
        return "editor.objects.note.no_templates";
    }
    return kObjectToolNotes[tool_index(tool)];
}

// The message line takes the room left above the back button: less on a
// short panel, at most four lines.
std::int32_t message_height(std::int32_t room) {
    // The 34 is the gap of 4 plus the back button's 30, so the height grows without a jump: room
    // 94 gives 60, room 113 gives 79 and from 114 on it stays 80. Lines are 20 high, so that is
    // three to four lines.
    if (room < 94) return 60;
    if (room < 114) return room - 34;
    return 80;
}

}  // namespace

// Draws a caption with a cycling button below it and moves `y` past both, 18 + 32 = 50 in all, so
// that calls can follow one another without counting rows.
void EditorPanel::object_row(std::int32_t& y, std::int32_t id, const std::string& label,
                             const std::string& value, bool enabled) {
    form.label({left, y, width, 18}, label, ui::Align::left,
               enabled ? ObjectTone::normal : ObjectTone::muted);
    y += 18;
    form.cycle_button(id, {left, y, width, 30}, value, enabled);
    y += 32;
}

void EditorPanel::layout_objects(const EditorModel& model) {
    const ObjectTool tool = shown_tool(model.objects);
    form.label({left, top + 6, width, 28}, ui::tr(kObjectToolTitles[tool_index(tool)]), ui::Align::left,
               ObjectTone::highlight);
    std::int32_t y = top + 34;

    // Only the build tool's pieces come in groups; for the other tools the row is shown but
    // disabled.
    object_row(y, kGroupId, ui::tr("editor.objects.group"), model.object_group_label,
               model.object_groups != 0 && tool == ObjectTool::build);
    const bool live = entry_live(model, tool);
    object_row(y, kEntryId, entry_label(model, tool),
               live ? model.object_label : ui::tr("editor.terrain.no_piece"), live);
    // The remainder keeps the table index within 0 to 3 whatever the model holds.
    object_row(y, kRotationId, ui::tr("editor.objects.rotation"),
               ui::tr(kTerrainRotationTexts[model.objects.rotation % 4]), turns(model, tool));
    object_row(y, kOwnerId, ui::tr("editor.objects.owner"), owner_value(model), takes_owner(model, tool));

    const std::int32_t bottom = top + height - 4;
    if (!model.recent_objects.empty()) {
        // The 112 is set aside for the caption, the message and the back button, and a recent row
        // takes 26. With 200 left, (200 - 112) / 26 gives 3 rows. The sum is signed and cut off at
        // 0, because a negative value would turn into a huge count in the unsigned `min` below.
        const std::int64_t room = std::max<std::int64_t>(0, (std::int64_t{bottom} - y - 112) / 26);
        const std::uint64_t n = std::min({static_cast<std::uint64_t>(model.recent_objects.size()),
                                          static_cast<std::uint64_t>(room), kMostRecent});
        // Without room for a single row the caption is left out too.
        if (n > 0) {
            form.label({left, y, width, 18}, ui::tr("editor.objects.recent"), ui::Align::left,
                       ObjectTone::normal);
            y += 18;
            for (std::uint64_t i = 0; i < n; ++i) {
                const auto row = static_cast<std::int32_t>(i);
                form.button(kFirstRecentId + row, {left, y + 26 * row, width, 24},
                            model.recent_objects[i].label, true, false);
            }
            y += 26 * static_cast<std::int32_t>(n) + 2;
        }
    }

    const std::int32_t h = message_height(bottom - y);
    const ui::Rect message{left, y, width, h};
    // The message area shows one text at a time: why the hovered spot is refused comes before a
    // notice, and the tool's note fills in when there is neither.
    if (!model.hover_refusal.empty()) {
        form.paragraph(message, model.hover_refusal, ObjectTone::warning, 20, {});
    } else if (!model.notice.empty()) {
        form.paragraph(message, model.notice, model.notice_problem ? ObjectTone::warning : ObjectTone::muted,
                       20, {});
    } else {
        form.paragraph(message, ui::tr(note_key(model, tool)), ObjectTone::muted, 20, {});
    }
    y += h + 4;
    form.button(20, {left, y, width, 30}, ui::tr("editor.back"), true, false);
}

std::optional<EditorRequest> EditorPanel::press_objects(std::int32_t id, const EditorModel& model,
                                                        bool forward) {
    const ObjectTool tool = shown_tool(model.objects);
    EditorObjects objects = model.objects;
    switch (id) {
        case kGroupId:
            objects.group = step_within(objects.group, model.object_groups, forward);
            // The piece is a position within the group, so it means nothing in the new one and
            // starts over, together with its rotation.
            objects.piece = 0;
            objects.rotation = 0;
            break;
        case kEntryId: {
            // A reference into the local copy, so the assignment below changes what the request
            // will carry.
            std::uint64_t& index = own_index(objects, tool);
            index = step_within(index, model.object_count, forward);
            if (tool == ObjectTool::build) objects.rotation = 0;
            break;
        }
        case kRotationId:
            // Adding 3 modulo 4 is one step back without a negative value: from 0 a right click
            // gives 3.
            objects.rotation = static_cast<std::uint8_t>((objects.rotation % 4 + (forward ? 1 : 3)) % 4);
            break;
        case kOwnerId:
            objects.owner = step_within(objects.owner, model.object_owners, forward);
            break;
        default: {
            const auto i = static_cast<std::size_t>(id - kFirstRecentId);
            // An id below the first recent one would give a huge index after the cast, so both
            // bounds are checked before `i` is used.
            if (id < kFirstRecentId || i >= model.recent_objects.size()) return std::nullopt;
            objects = model.recent_objects[i].objects;
            // A recent entry brings back its tool, piece and rotation, but the owner stays the one
            // chosen now, so that reusing a piece does not switch players.
            objects.owner = model.objects.owner;
            page = Page::objects;
            break;
        }
    }
    EditorRequest request(EditorRequest::Kind::object_brush);
    request.object = objects;
    return request;
}

}  // namespace tavro::app
