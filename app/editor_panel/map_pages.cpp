/*
 * Lays out the editor panel's pages for islands, map size, fertility and terrain, and turns
 * presses on their buttons into editor requests. The layout methods read an EditorModel and place
 * widgets downwards from the panel's top; the id given to a widget is what press_map later
 * switches on, so the two sides must change together. Choices for a new island and a new map size
 * stay in the panel's drafts until a placing or apply button sends them. Terrain settings work
 * differently: a press copies the model's settings, changes the copy and returns it whole as a
 * request.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "app/editor_panel/terrain_texts.h"
#include "editor/terrain_pieces.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using MapPage = EditorPanel::Page;
using MapTone = ui::Form::Tone;
using MapKind = EditorRequest::Kind;

// By size class.
constexpr std::array<const char*, 5> kIslandSizeTexts = {"editor.islands.size.0", "editor.islands.size.1",
                                                         "editor.islands.size.2", "editor.islands.size.3",
                                                         "editor.islands.size.4"};
// By a placeholder's climate: north, south, or as its place on the map says.
constexpr std::array<const char*, 3> kPlaceholderClimateTexts = {"editor.prop.north", "editor.prop.south",
                                                                 "editor.placeholder.by_place"};
// The crops an island grows, and their goods; a crop's bit in an island's
// crop bits is its good less 45.
constexpr std::array<const char*, 6> kCropTexts = {"editor.crop.tobacco", "editor.crop.spices",
                                                   "editor.crop.sugar",   "editor.crop.cotton",
                                                   "editor.crop.wine",    "editor.crop.cocoa"};
// Runs parallel to kCropTexts: entry i of both describes the same crop, and the same i gives the
// check box id 60 + i on the fertility page. Reordering one table alone would make a box toggle a
// different crop than its text names.
constexpr std::array<std::uint8_t, 6> kCropWares = {46, 47, 48, 49, 50, 51};
// By terrain tool: brush, land, water, coast, random fill, fill, replace,
// pipette, area selection, paste.
constexpr std::array<const char*, 10> kTerrainToolTitles = {
    "editor.tool.brush",  "editor.tool.land", "editor.tool.water",   "editor.tool.coast",
    "editor.tool.random", "editor.tool.fill", "editor.tool.replace", "editor.tool.pipette",
    "editor.tool.area",   "editor.tool.paste"};
// Indexed by the same tool number as kTerrainToolTitles. terrain_shown reduces the number by the
// size of the title table alone, so this table needs at least as many entries.
constexpr std::array<const char*, 10> kTerrainToolNotes = {
    "editor.terrain.note.brush",   "editor.terrain.note.land",    "editor.terrain.note.water",
    "editor.terrain.note.coast",   "editor.terrain.note.random",  "editor.terrain.note.fill",
    "editor.terrain.note.replace", "editor.terrain.note.pipette", "editor.terrain.note.select",
    "editor.terrain.note.paste"};
// By terrain group.
constexpr std::array<const char*, 8> kTerrainGroupTexts = {
    "editor.terrain.group.ground", "editor.terrain.group.forest", "editor.terrain.group.rock",
    "editor.terrain.group.slope",  "editor.terrain.group.river",  "editor.terrain.group.beach",
    "editor.terrain.group.coast",  "editor.terrain.group.sea"};
// By brush shape.
constexpr std::array<const char*, 3> kBrushShapeTexts = {
    "editor.terrain.shape.square", "editor.terrain.shape.round", "editor.terrain.shape.diamond"};

// These numbers are positions in the title and note tables above. The page also compares them as
// ranges (land to coast, brush to random, area and up), so renumbering a tool changes which blocks
// it gets, not just its text.
constexpr std::uint8_t kMapToolLand = 1;
constexpr std::uint8_t kMapToolCoast = 3;
constexpr std::uint8_t kMapToolRandom = 4;
constexpr std::uint8_t kMapToolPipette = 7;
constexpr std::uint8_t kMapToolArea = 8;
// Derived from the size table, so the slider, the "+" button and the clamping in press_map follow
// when a brush size is added.
constexpr std::uint8_t kMapLastBrush = static_cast<std::uint8_t>(editor::kBrushSizes.size() - 1);
constexpr std::uint32_t kMapMostSize = 4096;
constexpr std::uint32_t kMapSizeStep = 50;

// The own shape's seeds walk this generator, so "another one" gives a
// fixed sequence of shapes.
constexpr std::uint64_t kShapeMultiplier = 6364136223846793005ULL;
// The next seed is seed * multiplier + increment. The multiplier is an unsigned 64-bit value, so
// the arithmetic wraps around instead of overflowing, and the same starting number leads to the
// same run of shapes.
constexpr std::uint64_t kShapeIncrement = 1442695040888963407ULL;

// One step of a cycle of `count` values, backwards for a right click; the
// value is brought into range first.
std::uint64_t map_step(std::uint64_t value, std::uint64_t count, bool forward) {
    // A count of 0, such as an empty piece list, would otherwise divide by zero below.
    if (count == 0) return 0;
    const std::uint64_t v = value % count;
    // Going back adds count - 1 rather than subtracting 1, since an unsigned 0 would wrap to a
    // huge number. With 3 values, 0 backwards gives (0 + 2) % 3 = 2, and 2 forwards gives 0.
    return forward ? (v + 1) % count : (v + count - 1) % count;
}

// The shape choice as one value: 0 template, 1 own shape, 2 placeholder.
std::uint64_t shape_choice(const EditorPanel::IslandDraft& draft, bool has_plan) {
    // The placeholder flag wins over own_shape, but counts only while the map has a plan; without
    // one the choice falls back to template or own shape.
    if (has_plan && draft.placeholder) return 2;
    return draft.own_shape ? 1 : 0;
}

// The climate choices: north and south, and for an island the world's
// climates as well; a choice is a byte, so there are at most 256.
std::uint64_t climate_choices(const EditorPanel::IslandDraft& draft, const EditorModel& model) {
    // A drafted placeholder has north and south only. The third text of kPlaceholderClimateTexts
    // is offered for a placeholder already on the map, where press_map cycles through three
    // values.
    if (draft.placeholder) return 2;
    return std::min<std::uint64_t>(2 + static_cast<std::uint64_t>(model.climates.size()), 256);
}

// Choices 0 and 1 are the fixed climates, so choice 2 is the model's climate 0, choice 3 its
// climate 1 and so on. A choice past the list gives an empty text instead of reading out of
// bounds.
std::string climate_text(const EditorModel& model, std::uint8_t choice) {
    if (choice == 0) return ui::tr("editor.prop.north");
    if (choice == 1) return ui::tr("editor.prop.south");
    const std::size_t i = choice - 2u;
    return i < model.climates.size() ? model.climates[i] : std::string();
}

// Goes through shape_choice rather than the raw flags, so the text on the button agrees with the
// value that the next press steps from.
const char* shape_key(const EditorPanel::IslandDraft& draft, bool has_plan) {
    switch (shape_choice(draft, has_plan)) {
        case 2:
            return "editor.islands.shape.placeholder";
        case 1:
            return "editor.islands.shape.own";
        default:
            return "editor.islands.shape.template";
    }
}

// The request of the islands page with its choices in the five fields.
EditorRequest with_island_draft(MapKind kind, const EditorPanel::IslandDraft& draft) {
    // The placeholder flag is copied as it stands, without looking at has_plan; layout_islands
    // clears it for maps that have no plan.
    EditorRequest request(kind);
    request.island_shape = draft.own_shape ? 1 : 0;
    request.island_placeholder = draft.placeholder;
    request.island_climate = draft.climate;
    request.island_size = draft.size_class;
    request.island_template = draft.number;
    return request;
}

// A drafted side after "-" or "+": never below what the map holds (nor 1),
// which wins over the largest size, worked out in 64 bits.
std::uint32_t stepped_side(std::uint32_t side, std::uint32_t used, bool more) {
    // The test before the subtraction keeps an unsigned side below 50 from wrapping: 30 less one
    // step becomes 0 here, and the lower bound then raises it.
    const std::uint64_t v =
        more ? std::uint64_t{side} + kMapSizeStep : (side < kMapSizeStep ? 0 : side - kMapSizeStep);
    const std::uint64_t low = std::max<std::uint64_t>(used, 1);
    // The cap is applied first and the lower bound last, so used land is never cut off, even where
    // it is larger than the cap. A side of 120 with 100 used steps down to 70 and is raised to
    // 100; 4080 steps up to 4130 and is capped at 4096.
    return static_cast<std::uint32_t>(std::max(low, std::min<std::uint64_t>(v, kMapMostSize)));
}

// "Fit to content": the used side with a margin, in whole tens.
std::uint32_t fitted_side(std::uint32_t used) {
    // Adding 17 and rounding down to a ten leaves a margin of 8 to 17 tiles: 42 becomes 59 and
    // then 50, while 43 becomes 60. The cap can shrink that margin: 4090 gives 4100 and ends at
    // 4096.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>((std::uint64_t{used} + 17) / 10 * 10, kMapMostSize));
}

// The argument is a row of the crop tables and must be below 6. Row 0 has good 46 and so bit 1
// (value 2), row 5 has good 51 and bit 6 (value 64); bit 0 belongs to no crop here.
std::uint32_t crop_bit(std::size_t crop) {
    return std::uint32_t{1} << (kCropWares[crop] - 45u);
}

// The terrain tool's facts that decide what the page offers.
struct TerrainShown {
    std::uint8_t tool = 0;  // within the ten tools
    bool outline = false;   // land, water, coast
    bool single = false;    // the piece covers one tile
    bool pieces = false;    // a piece can be chosen for the tool
};

// Worked out once per layout and handed to the block functions, so that they agree on what is
// enabled. The tool is reduced to 0..9 first because it indexes the text tables.
TerrainShown terrain_shown(const EditorModel& model) {
    TerrainShown t;
    t.tool = static_cast<std::uint8_t>(model.terrain.tool % kTerrainToolTitles.size());
    t.outline = t.tool >= kMapToolLand && t.tool <= kMapToolCoast;
    t.single = model.piece_width == 1 && model.piece_height == 1;
    // Of the tools that show piece rows, this leaves brush, fill and replace, and those only when
    // there is a piece to choose. It is also true for area and paste, but their page shows the
    // copy block instead.
    t.pieces = model.piece_count != 0 && t.tool != kMapToolRandom && t.tool != kMapToolPipette && !t.outline;
    return t;
}

// A piece without a name is shown by its id. The position is stored from 0 and shown from 1, so
// the first of 12 pieces reads as 1 and 12.
std::string piece_text(const EditorModel& model) {
    if (model.piece_count == 0) return ui::tr("editor.terrain.no_piece");
    const std::string name = model.piece_name.empty() ? std::to_string(model.piece_id) : model.piece_name;
    return ui::tr("editor.terrain.piece_value",
                  {name, std::to_string(model.terrain.piece + 1), std::to_string(model.piece_count)});
}

// A terrain request: the session's settings whole, with one value changed.
EditorRequest terrain_request(const EditorTerrain& terrain) {
    // Callers pass a changed copy of the model's settings. Since the page draws from the model, a
    // press shows only once the model carries the new values.
    EditorRequest request(MapKind::terrain_brush);
    request.terrain = terrain;
    return request;
}

// The brush slider's value as a size index; not a number counts as 0.
std::uint8_t brush_from_slider(double value) {
    // Infinities count as 0 as well, because the finite test comes before the clamp. Both tests
    // are needed: clamp would let a NaN through to lround.
    const double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    // Undoes the division by kMapLastBrush in brush_block, with rounding, so a slider left at a
    // size's own position gives that size back. If the last index were 4, a value of 0.6 would be
    // 2.4 and choose index 2.
    return static_cast<std::uint8_t>(std::lround(v * kMapLastBrush));
}

// The islands page's row: a label over a cycle button.
void islands_row(EditorPanel& panel, std::int32_t& y, std::int32_t id, const char* label_key,
                 const std::string& value) {
    // The row takes 24 for the label, 30 for the button and a gap of 6. y comes in by reference
    // and is moved past the row, so the order of the calls is the order on the page.
    panel.form.label({panel.left, y, panel.width, 24}, ui::tr(label_key), ui::Align::left, MapTone::normal);
    panel.form.cycle_button(id, {panel.left, y + 24, panel.width, 30}, value, true);
    y += 60;
}

// The map-size page's row: a label over "- 50" and "+ 50".
void size_row(EditorPanel& panel, std::int32_t& y, const char* label_key, std::int32_t less_id,
              std::int32_t more_id, std::uint32_t value, std::uint32_t minimum) {
    panel.form.label({panel.left, y, panel.width, 24}, ui::tr(label_key), ui::Align::left, MapTone::normal);
    const std::int32_t hw = (panel.width - 6) / 2;
    const std::string step = std::to_string(kMapSizeStep);
    // "Less" is enabled under the same lower bound that stepped_side applies, the used side but at
    // least 1, so an enabled button does change the value. The step may then be shorter than the
    // 50 in its text.
    panel.form.button(less_id, {panel.left, y + 24, hw, 30}, ui::tr("editor.world_size.less", {step}),
                      std::max<std::uint32_t>(minimum, 1) < value, false);
    panel.form.button(more_id, {panel.left + hw + 6, y + 24, hw, 30},
                      ui::tr("editor.world_size.more", {step}), value < kMapMostSize, false);
    y += 60;
}

// The terrain page's row: a label over a cycle button, both dimmed when off.
void terrain_row(EditorPanel& panel, std::int32_t& y, std::int32_t id, const char* label_key,
                 const std::string& value, bool enabled) {
    // Unlike islands_row, the label is 18 high and the gap 2, so a row takes 50. Dimming also
    // turns the button off, which keeps its id from being offered while the setting has no effect.
    panel.form.label({panel.left, y, panel.width, 18}, ui::tr(label_key), ui::Align::left,
                     enabled ? MapTone::normal : MapTone::muted);
    panel.form.cycle_button(id, {panel.left, y + 18, panel.width, 30}, value, enabled);
    y += 50;
}

// The placing note with its cancel button, as both action blocks show it.
void placing_block(EditorPanel& panel, std::int32_t& y, const char* note_key) {
    // Replaces the whole action block while something is being placed. The cancel button has the
    // same id 44 as on the islands page, and both lead to cancel_placing.
    panel.form.paragraph({panel.left, y, panel.width, 60}, ui::tr(note_key), MapTone::muted, 20, {});
    y += 64;
    panel.form.button(44, {panel.left, y, panel.width, 30}, ui::tr("editor.cancel"), true, false);
    y += 36;
}

void map_title(EditorPanel& panel, const std::string& title) {
    panel.form.label({panel.left, panel.top + 6, panel.width, 28}, title, ui::Align::left,
                     MapTone::highlight);
}

}  // namespace

// --- Islands page ------------------------------------------------------------

void EditorPanel::layout_islands(const EditorModel& model) {
    // Draws the island draft and also repairs it: values that the current map does not allow are
    // reset before they are shown, so a placing press after this layout sends what the page
    // displays.
    map_title(*this, ui::tr("editor.islands.title"));
    std::int32_t y = top + 34;

    // Has to come before the rows, since the climate choices, the "other" button and the note all
    // read this flag directly, without checking for a plan. It may be left over from a map that
    // had one.
    if (!model.has_plan) island_draft.placeholder = false;
    islands_row(*this, y, 22, "editor.islands.shape", ui::tr(shape_key(island_draft, model.has_plan)));

    // The number of choices depends on the shape. An island drafted with climate 4 that is
    // switched to a placeholder has two choices left, so the climate goes back to north.
    if (island_draft.climate >= climate_choices(island_draft, model)) island_draft.climate = 0;
    islands_row(*this, y, 23, "editor.islands.climate", climate_text(model, island_draft.climate));
    islands_row(*this, y, 24, "editor.islands.size", ui::tr(kIslandSizeTexts[island_draft.size_class % 5]));

    // A placeholder has neither a template nor a seed to step to, so this button is off for it.
    // The drafting rows above stay usable during placing; this and the two buttons below do not.
    form.button(25, {left, y, width, 30}, ui::tr("editor.islands.other"),
                !model.placing && !island_draft.placeholder, false);
    y += 36;
    if (!island_draft.own_shape && !island_draft.placeholder && !model.template_text.empty()) {
        form.label({left, y, width, 24}, model.template_text, ui::Align::left, MapTone::muted);
        y += 26;
    }

    form.button(26, {left, y, width, 30}, ui::tr("editor.islands.place"), !model.placing, false);
    y += 36;
    form.button(55, {left, y, width, 30}, ui::tr("editor.islands.load"), !model.placing, false);
    y += 36;

    const std::int64_t room = std::int64_t{top} + height - y;
    // The note is dropped on a short panel so that the buttons keep their place. It takes 64 and
    // the back button 30, which leaves 10 to spare in 104; the cancel button shown while placing
    // adds 36, giving 140. The sum is done in 64 bits.
    if (room >= (model.placing ? 140 : 104)) {
        const char* note = !model.placing             ? "editor.islands.note"
                           : island_draft.placeholder ? "editor.placeholder.placing"
                                                      : "editor.islands.placing";
        form.paragraph({left, y, width, 60}, ui::tr(note), MapTone::muted, 20, {});
        y += 64;
    }
    if (model.placing) {
        form.button(44, {left, y, width, 30}, ui::tr("editor.cancel"), true, false);
        y += 36;
    }
    form.button(20, {left, y, width, 30}, ui::tr("editor.back"), true, false);
}

// --- Action blocks of the selection page -------------------------------------

void EditorPanel::layout_island_actions(const EditorModel& model, std::int32_t& y) {
    if (model.placing) return placing_block(*this, y, "editor.islands.placing");
    // Turning, copying, removing and saving depend on the island's free flag; moving and the
    // fertility page do not. With no island in the model the flag counts as false.
    const bool free = model.island.has_value() && model.island->free;
    const std::int32_t hw = (width - 6) / 2;
    const std::int32_t right = left + hw + 6;
    form.button(40, {left, y, hw, 30}, ui::tr("editor.islands.move"), true, false);
    form.button(41, {right, y, hw, 30}, ui::tr("editor.islands.rotate"), free, false);
    y += 36;
    form.button(42, {left, y, hw, 30}, ui::tr("editor.islands.copy"), free, false);
    form.button(43, {right, y, hw, 30}, ui::tr("editor.islands.remove"), free, false);
    y += 36;
    form.button(52, {left, y, hw, 30}, ui::tr("editor.fertility.edit"), true, false);
    form.button(54, {right, y, hw, 30}, ui::tr("editor.islands.save"), free, false);
    y += 36;
}

void EditorPanel::layout_placeholder_actions(const EditorModel& model, std::int32_t& y) {
    if (model.placing) return placing_block(*this, y, "editor.placeholder.placing");
    // Without a placeholder in the model the block is still drawn, with default values. The
    // remainders below keep the text lookups in range for any stored climate or size.
    const EditorModel::Placeholder shown = model.placeholder.value_or(EditorModel::Placeholder{});
    const std::int32_t hw = (width - 6) / 2;
    form.button(40, {left, y, hw, 30}, ui::tr("editor.islands.move"), true, false);
    form.button(43, {left + hw + 6, y, hw, 30}, ui::tr("editor.islands.remove"), true, false);
    y += 36;
    form.cycle_button(56, {left, y, width, 30}, ui::tr(kPlaceholderClimateTexts[shown.climate % 3]), true);
    y += 36;
    form.cycle_button(57, {left, y, width, 30}, ui::tr(kIslandSizeTexts[shown.size_class % 5]), true);
    y += 36;
}

// --- Map-size page -------------------------------------------------------------

void EditorPanel::layout_world_size(const EditorModel& model) {
    // Compares the map's present size with the drafted one. The buttons change size_draft alone;
    // the map's size is requested when the apply button sends both sides together.
    map_title(*this, ui::tr("editor.world_size.title"));
    std::int32_t y = top + 34;
    form.entry({left, y, width, 24}, ui::tr("editor.world_size.now"),
               ui::tr("editor.size", {std::to_string(model.width), std::to_string(model.height)}),
               MapTone::muted, MapTone::normal);
    y += 24;
    form.entry({left, y, width, 24}, ui::tr("editor.world_size.new"),
               ui::tr("editor.size", {std::to_string(size_draft[0]), std::to_string(size_draft[1])}),
               MapTone::normal, MapTone::normal);
    y += 28;
    size_row(*this, y, "editor.world_size.width", 46, 47, size_draft[0], model.used_width);
    size_row(*this, y, "editor.world_size.height", 48, 49, size_draft[1], model.used_height);
    form.button(50, {left, y, width, 30}, ui::tr("editor.world_size.fit"), true, false);
    y += 36;
    form.paragraph({left, y, width, 80}, ui::tr("editor.world_size.note"), MapTone::muted, 20, {});
    y += 84;
    // Apply stays dimmed while the draft equals the present size, so stepping away and back again
    // leaves nothing to apply.
    const bool changed = size_draft[0] != model.width || size_draft[1] != model.height;
    form.button(51, {left, y, width, 30}, ui::tr("editor.world_size.apply"), changed, false);
    y += 36;
    form.button(10, {left, y, width, 30}, ui::tr("editor.cancel"), true, false);
}

// --- Fertility page ------------------------------------------------------------

void EditorPanel::layout_fertility(const EditorModel& model) {
    // The page needs an island. If the selection no longer holds one, the panel switches to the
    // selection page and lays that out in the same call, so no empty page is shown.
    if (!model.island) {
        page = Page::selection;
        return layout_selection(model);
    }
    const EditorModel::Island& island = *model.island;
    map_title(*this, ui::tr("editor.fertility.title"));
    form.label({left, top + 34, width, 24}, model.selection_title, ui::Align::left, MapTone::normal);
    form.check(299, {left, top + 62, width, 30}, ui::tr("editor.fertility.random"), island.random_fertility,
               true);
    for (std::size_t i = 0; i < kCropTexts.size(); ++i) {
        const std::uint32_t bit = crop_bit(i);
        const bool grows = (island.crops & bit) != 0;
        const std::string name = ui::tr(kCropTexts[i]);
        // A crop that the island lacks but its climate bits include gets the "half" text. Sugar,
        // for example, is row 2 with good 48 and bit value 8: with that bit in climate_crops and
        // not in crops, its box is unchecked and its name is wrapped in that text.
        const std::string text =
            !grows && (island.climate_crops & bit) != 0 ? ui::tr("editor.fertility.half", {name}) : name;
        const auto row = static_cast<std::int32_t>(i);
        // The boxes are locked while fertility is random, and press_map refuses their ids in that
        // state too. Six rows of 36 from top + 98 end at top + 308, just above the paragraph at
        // 314; a seventh crop would need everything below moved down.
        form.check(60 + row, {left, top + 98 + 36 * row, width, 30}, text, grows, !island.random_fertility);
    }
    form.paragraph({left, top + 314, width, 120},
                   ui::tr(island.random_fertility ? "editor.fertility.random_note" : "editor.fertility.note"),
                   MapTone::muted, 20, {});
    form.button(53, {left, top + 438, width, 30}, ui::tr("editor.fertility.back"), true, false);
}

// --- Terrain page --------------------------------------------------------------

namespace {

// The copy, its turn and mirror, and how it is pasted.
void clip_block(EditorPanel& panel, const EditorModel& model, std::int32_t& y) {
    // Copying needs a selected area, while turning, mirroring and the paste mode need an existing
    // copy, so the buttons follow two separate conditions. A copy counts as present only if both
    // its sides are non-zero.
    const std::int32_t l = panel.left;
    const std::int32_t w = panel.width;
    const bool copied = model.clip_width != 0 && model.clip_height != 0;
    const MapTone tone = copied ? MapTone::normal : MapTone::muted;
    panel.form.label({l, y, w, 18},
                     copied ? ui::tr("editor.terrain.copy_size",
                                     {std::to_string(model.clip_width), std::to_string(model.clip_height)})
                            : ui::tr("editor.terrain.no_copy"),
                     ui::Align::left, tone);
    y += 18;
    panel.form.button(75, {l, y, w, 30}, ui::tr("editor.terrain.copy"), model.area_selected, false);
    y += 34;
    panel.form.button(76, {l, y, w, 30}, ui::tr("editor.terrain.turn"), copied, false);
    y += 34;
    panel.form.button(77, {l, y, w, 30}, ui::tr("editor.terrain.mirror"), copied, false);
    y += 34;
    panel.form.label({l, y, w, 18}, ui::tr("editor.terrain.paste_mode"), ui::Align::left, tone);
    y += 18;
    panel.form.cycle_button(
        175, {l, y, w, 30},
        ui::tr(model.terrain.paste_exact != 0 ? "editor.terrain.paste_exact" : "editor.terrain.paste_land"),
        copied);
    y += 62;
}

// The piece and its turn, for the tools that lay pieces.
void piece_rows(EditorPanel& panel, const EditorModel& model, const TerrainShown& t, std::int32_t& y) {
    // The rotation row has a further condition: a piece that does not turn leaves it dimmed
    // although the piece row above stays usable.
    terrain_row(panel, y, 72, "editor.terrain.piece", piece_text(model), t.pieces);
    terrain_row(panel, y, 73, "editor.terrain.rotation",
                ui::tr(kTerrainRotationTexts[model.terrain.rotation % 4]), t.pieces && model.piece_turns);
}

// The brush size as "-", slider and "+", and the brush's shape; a large
// piece sets its own size, so the brush tool's block is off for it.
void brush_block(EditorPanel& panel, const EditorModel& model, const TerrainShown& t, std::int32_t& y) {
    const std::int32_t l = panel.left;
    const std::int32_t w = panel.width;
    // The tool test comes first because a large piece matters to the brush tool alone. Land,
    // water, coast and random fill keep their brush size whatever piece is chosen.
    const bool sized = t.tool != EditorTerrain::kBrush || t.single;
    const MapTone tone = sized ? MapTone::normal : MapTone::muted;
    const std::uint8_t brush = static_cast<std::uint8_t>(model.terrain.brush % editor::kBrushSizes.size());
    const std::string s = std::to_string(editor::kBrushSizes[brush]);
    panel.form.label({l, y, w, 18}, ui::tr("editor.terrain.brush"), ui::Align::left, tone);
    panel.form.label({l, y, w, 18}, ui::tr("editor.size", {s, s}), ui::Align::right, tone);
    y += 18;
    panel.form.button(78, {l, y, 30, 30}, "-", sized && model.terrain.brush != 0, false);
    // The size index is spread evenly over 0 to 1, so the slider moves by position in the size
    // table and not by the size in tiles. brush_from_slider turns the value back into an index.
    panel.form.slider(174, {l + 36, y, w - 72, 30}, static_cast<double>(brush) / kMapLastBrush, sized);
    panel.form.button(79, {l + w - 30, y, 30, 30}, "+", sized && model.terrain.brush != kMapLastBrush, false);
    y += 32;
    // The shape row is left out rather than dimmed, and y is then not moved on, so what follows
    // sits higher on the page.
    if (sized) {
        terrain_row(panel, y, 173, "editor.terrain.shape", ui::tr(kBrushShapeTexts[model.terrain.shape % 3]),
                    true);
    }
}

}  // namespace

void EditorPanel::layout_terrain(const EditorModel& model) {
    // Chooses blocks by tool number. Area and paste get the copy block; brush, fill and replace
    // get group and piece; random fill gets the group without a piece; brush to random fill get
    // the brush size; land adds the map edge. The pipette has just its note.
    const TerrainShown t = terrain_shown(model);
    map_title(*this, ui::tr(kTerrainToolTitles[t.tool]));
    std::int32_t y = top + 34;
    std::string note = ui::tr(kTerrainToolNotes[t.tool]);

    if (t.tool >= kMapToolArea) {
        clip_block(*this, model, y);
    } else {
        if (t.tool != kMapToolPipette && !t.outline) {
            terrain_row(*this, y, 71, "editor.terrain.group",
                        ui::tr(kTerrainGroupTexts[model.terrain.group % 8]), true);
        }
        if (t.tool == EditorTerrain::kBrush || t.tool == 5 || t.tool == 6) piece_rows(*this, model, t, y);
        if (t.tool <= kMapToolRandom) brush_block(*this, model, t, y);
        if (t.tool == kMapToolLand) {
            terrain_row(*this, y, 1120, "editor.terrain.map_edge",
                        ui::tr(model.terrain.open_edge != 0 ? "editor.terrain.map_edge.open"
                                                            : "editor.terrain.map_edge.coast"),
                        true);
        }
        // The general note gives way to one naming the piece's size when a piece covers more than
        // one tile, which for the brush tool also explains the dimmed size block.
        if (t.pieces && !t.single) {
            note = ui::tr("editor.terrain.note.large",
                          {std::to_string(model.piece_width), std::to_string(model.piece_height)});
        }
    }

    // Land, water, coast, random fill and the pipette reserve 120 for their note, the others 80.
    // The height is fixed by the tool and not by the text, so the back button does not jump when a
    // notice replaces the note.
    const bool tall = (t.tool >= kMapToolLand && t.tool <= kMapToolRandom) || t.tool == kMapToolPipette;
    const std::int32_t n = tall ? 120 : 80;
    const ui::Rect hint{left, y, width, n};
    // A notice from the model takes the place of the tool's note in the same rectangle, so the two
    // are never shown together.
    if (!model.notice.empty()) {
        form.paragraph(hint, model.notice, model.notice_problem ? MapTone::warning : MapTone::muted, 20, {});
    } else {
        form.paragraph(hint, note, MapTone::muted, 20, {});
    }
    y += n + 4;
    form.button(20, {left, y, width, 30}, ui::tr("editor.back"), true, false);
}

// --- Presses -------------------------------------------------------------------

std::optional<EditorRequest> EditorPanel::press_map(std::int32_t id, const EditorModel& model, bool forward) {
    // Move and remove share ids 40 and 43 between islands and placeholders. If the model holds
    // both, the island wins. An empty result from this method means that no request is needed,
    // either because the press changed the panel itself or because it had nothing to act on.
    const bool placeholder_only = model.placeholder.has_value() && !model.island.has_value();
    EditorTerrain terrain = model.terrain;
    switch (id) {
        case 22: {
            // Without a plan the cycle has two values, so the placeholder cannot be reached. Both
            // flags are then set from the one value, which keeps them from being true together. A
            // right click on "template" with a plan goes from 0 to 2, the placeholder.
            const std::uint64_t shape =
                map_step(shape_choice(island_draft, model.has_plan), model.has_plan ? 3 : 2, forward);
            island_draft.own_shape = shape == 1;
            island_draft.placeholder = shape == 2;
            return std::nullopt;
        }
        case 23:
            island_draft.climate = static_cast<std::uint8_t>(
                map_step(island_draft.climate, climate_choices(island_draft, model), forward));
            return std::nullopt;
        case 24:
            island_draft.size_class =
                static_cast<std::uint8_t>(map_step(island_draft.size_class, 5, forward));
            return std::nullopt;
        case 25:
            // One number serves both shapes: a seed for an own shape, a running template number
            // otherwise. Changing the shape keeps the number, so it is carried over into its other
            // meaning.
            island_draft.number = island_draft.own_shape
                                      ? island_draft.number * kShapeMultiplier + kShapeIncrement
                                      : island_draft.number + 1;
            return std::nullopt;
        case 26:
            return with_island_draft(MapKind::place_island, island_draft);
        case 55:
            open_list(Page::open_island);
            return EditorRequest(MapKind::island_files);
        case 44:
            return EditorRequest(MapKind::cancel_placing);
        case 40:
        case 43: {
            if (placeholder_only) {
                EditorRequest request(id == 40 ? MapKind::place_placeholder : MapKind::remove_placeholder);
                request.index = model.placeholder->index;
                return request;
            }
            // A press can arrive when the model has no island; returning here avoids reading the
            // index of an empty optional.
            if (!model.island) return std::nullopt;
            EditorRequest request(id == 40 ? MapKind::move_island : MapKind::remove_island);
            request.index = model.island->index;
            return request;
        }
        case 41:
        case 42:
        case 54:
        case 52: {
            if (!model.island) return std::nullopt;
            if (id == 52) {
                page = Page::fertility;
                return std::nullopt;
            }
            EditorRequest request(id == 41   ? MapKind::turn_island
                                  : id == 42 ? MapKind::copy_island
                                             : MapKind::save_island);
            request.index = model.island->index;
            return request;
        }
        case 56:
        case 57: {
            if (!model.placeholder) return std::nullopt;
            const EditorModel::Placeholder& p = *model.placeholder;
            EditorRequest request(MapKind::change_placeholder);
            request.index = p.index;
            // The request carries climate and size together, so the value that was not pressed is
            // filled in from the model. Otherwise a climate change would also send a size of its
            // own.
            request.island_climate =
                id == 56 ? static_cast<std::uint8_t>(map_step(p.climate, 3, forward)) : p.climate;
            request.island_size =
                id == 57 ? static_cast<std::uint8_t>(map_step(p.size_class, 5, forward)) : p.size_class;
            return request;
        }
        case 46:
        case 47:
            // The id decides the direction, not the mouse button: both clicks on "+ 50" make the
            // side larger.
            size_draft[0] = stepped_side(size_draft[0], model.used_width, id == 47);
            return std::nullopt;
        case 48:
        case 49:
            size_draft[1] = stepped_side(size_draft[1], model.used_height, id == 49);
            return std::nullopt;
        case 50:
            size_draft = {fitted_side(model.used_width), fitted_side(model.used_height)};
            return std::nullopt;
        case 51: {
            EditorRequest request(MapKind::world_size);
            request.width = size_draft[0];
            request.height = size_draft[1];
            return request;
        }
        case 299: {
            if (!model.island) return std::nullopt;
            EditorRequest request(MapKind::random_fertility);
            request.index = model.island->index;
            // The new state is the opposite of the model's and is sent in both fertility and
            // value.
            request.fertility = model.island->random_fertility ? 0 : 1;
            request.value = request.fertility;
            return request;
        }
        case 53:
            page = Page::selection;
            return std::nullopt;
        case 71:
            terrain.group =
                static_cast<std::uint8_t>(map_step(terrain.group, kTerrainGroupTexts.size(), forward));
            // A position in the old group's list means nothing in the new group, so the choice
            // starts at the first piece, unturned.
            terrain.piece = 0;
            terrain.rotation = 0;
            return terrain_request(terrain);
        case 72:
            // An empty list gives piece 0 through map_step. The rotation is reset because the next
            // piece may not turn.
            terrain.piece = map_step(terrain.piece, model.piece_count, forward);
            terrain.rotation = 0;
            return terrain_request(terrain);
        case 73:
            terrain.rotation = static_cast<std::uint8_t>(map_step(terrain.rotation, 4, forward));
            return terrain_request(terrain);
        case 78:
            // Brings an index beyond the size table back to its last entry before stepping down,
            // so one press is enough to leave an invalid value.
            terrain.brush = static_cast<std::uint8_t>(std::min(terrain.brush, kMapLastBrush));
            if (terrain.brush > 0) --terrain.brush;
            return terrain_request(terrain);
        case 79:
            // The sum is an int, so an index of 255 becomes 256 and is capped instead of wrapping
            // to 0.
            terrain.brush = static_cast<std::uint8_t>(std::min<int>(terrain.brush + 1, kMapLastBrush));
            return terrain_request(terrain);
        case 174:
            // The slider's position is not part of the press arguments; it is read from the form,
            // which must still hold the value of this press.
            terrain.brush = brush_from_slider(form.slider_value);
            return terrain_request(terrain);
        case 173:
            terrain.shape =
                static_cast<std::uint8_t>(map_step(terrain.shape, kBrushShapeTexts.size(), forward));
            return terrain_request(terrain);
        case 175:
            terrain.paste_exact = terrain.paste_exact != 0 ? 0 : 1;
            return terrain_request(terrain);
        case 1120:
            terrain.open_edge = terrain.open_edge != 0 ? 0 : 1;
            return terrain_request(terrain);
        case 75:
            return EditorRequest(MapKind::copy_terrain);
        case 76:
            return EditorRequest(MapKind::turn_terrain);
        case 77:
            return EditorRequest(MapKind::mirror_terrain);
        default:
            break;
    }
    if (id >= 60 && id <= 65) {
        if (!model.island || model.island->random_fertility) return std::nullopt;
        EditorRequest request(MapKind::fertility);
        request.index = model.island->index;
        // Sends the island's complete crop bits with one flipped, not just the change. With crops
        // 10 (values 2 and 8), a press on id 62 flips 8 and sends 2; pressing it again from there
        // sends 10.
        request.fertility = model.island->crops ^ crop_bit(static_cast<std::size_t>(id - 60));
        return request;
    }
    return std::nullopt;
}

}  // namespace tavro::app
