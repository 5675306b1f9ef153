/*
 * Holds a gadget layout in UI units, answers the mouse on it and turns it into pixel draw items.
 * Setters look an Id up in a hash table and get a place that indexes both layout_.gadgets and
 * states, so the two must stay equally long. A mouse step is converted to units, resolved by hit
 * and run through hovered_, held_ and pressing_, which carry a press from one call to the next.
 * Drawing changes nothing: it walks the gadgets in layout order and reads the states, sliders and
 * held gadget those calls left behind.
 */
#include "ui/panel.h"

#include <algorithm>
#include <cmath>

#include "halvkit/core/saturate.h"
#include "ui/interface_sprites.h"
#include "ui/text_wrap.h"

namespace tavro::ui {

namespace {

using halvkit::core::clamp_i32;
using halvkit::core::saturate_i32;

// For lengths and offsets. Unlike to_pixels it adds no half unit, so 0 units stay 0 pixels at any
// finite scale.
std::int32_t scaled(std::int64_t units, double scale) {
    return saturate_i32(static_cast<double>(units) * scale);
}

// Null for a block outside 0 to 3, which would index past the four fonts; callers must check
// before using the result.
const Font* font_of(const Fonts& fonts, std::int32_t block) {
    if (block < 0 || block > 3) return nullptr;
    return fonts[static_cast<std::size_t>(block)];
}

// A width in UI units as font pixels for wrapping.
std::uint32_t font_pixels(std::int64_t units, const Font& font) {
    const double w = static_cast<double>(units) * font.scale;
    // Written as a negation so that NaN is caught too. Converting a double that does not fit the
    // integer type is undefined, hence the cap on the next line.
    if (!(w > 0)) return 0;
    if (w >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(w);
}

// The gadget's Pos and Size box in pixels, where fills, bars' backgrounds and
// shades lie.
Rect box_of(const assets::Gadget& g, double scale) {
    return Rect{to_pixels(g.position[0], scale), to_pixels(g.position[1], scale), scaled(g.size[0], scale),
                scaled(g.size[1], scale)};
}

}  // namespace

// The pixel holding the unit's centre: rounded down, so that units left of
// or above the origin (dialogs reaching left of the side column) land on the
// pixels the mouse finds them at.
std::int32_t to_pixels(std::int64_t units, double scale) {
    // At scale 0.5 unit -1 gives floor(-0.25) = -1 while unit 0 gives 0; cutting toward zero would
    // put both on pixel 0.
    return saturate_i32(std::floor((static_cast<double>(units) + 0.5) * scale));
}

Rect to_pixels(const Rect& rect, double scale) {
    const std::int32_t x = to_pixels(rect.x, scale);
    const std::int32_t y = to_pixels(rect.y, scale);
    const std::int64_t right = to_pixels(std::int64_t{rect.x} + rect.w, scale);
    const std::int64_t bottom = to_pixels(std::int64_t{rect.y} + rect.h, scale);
    return Rect{x, y, clamp_i32(right - x), clamp_i32(bottom - y)};
}

ScreenRegions screen_regions(std::int32_t width, std::int32_t height) {
    return screen_regions(width, height, width / 1024.0);
}

// The side panel takes the full height and the bars share the width left of it. For 2048 by 1536
// at scale 2 the side is 513 wide, the bottom bar 69 high from y 1467, and the upper bar 281 high
// from y 1186. The map view ends at the bottom bar, so the upper bar lies over its lower part.
ScreenRegions screen_regions(std::int32_t width, std::int32_t height, double scale) {
    const std::int64_t side = saturate_i32(256.5 * scale);
    const std::int64_t bar = saturate_i32(34.5 * scale);
    const std::int64_t band = saturate_i32(140.5 * scale);
    const std::int64_t w = width;
    const std::int64_t h = height;
    ScreenRegions r;
    r.scale = scale;
    r.side_panel = Rect{clamp_i32(w - side), 0, clamp_i32(side), height};
    r.bottom_bar = Rect{0, clamp_i32(h - bar), clamp_i32(w - side), clamp_i32(bar)};
    r.upper_bar = Rect{0, clamp_i32(h - bar - band), clamp_i32(w - side), clamp_i32(band)};
    r.screen = Rect{0, 0, width, height};
    r.map_view = Rect{0, 0, clamp_i32(w - side), clamp_i32(h - bar)};
    return r;
}

// The states are sized from the parameter before it is moved from, which holds because members are
// initialised in the order the class declares them: states stands before layout_.
Panel::Panel(assets::GadgetLayout layout, double panel_scale)
    : states(layout.gadgets.size()), scale(panel_scale), layout_(std::move(layout)) {
    // Owners set states by Id every frame on layouts of thousands of
    // gadgets, so the Ids are hashed once into an open table at most half full.
    std::size_t slots = 8;
    while (slots < 2 * layout_.gadgets.size()) slots *= 2;
    // The slot count is a power of two, as the masks in the probing loops require; 5 gadgets get
    // 16 slots. The half left empty is also what ends a search for an unknown Id.
    ids_.assign(slots, IdSlot{});
    for (std::size_t i = 0; i < layout_.gadgets.size(); ++i) {
        const assets::Gadget& g = layout_.gadgets[i];
        // Gadgets of kind 0 get no slot, so they neither answer to their Id nor hide a later
        // gadget that shares it.
        if (g.kind == 0) continue;
        ++drawn_;
        for (std::size_t h = slot_of(g.id);; h = (h + 1) & (ids_.size() - 1)) {
            if (ids_[h].index == 0) {
                ids_[h] = IdSlot{g.id, static_cast<std::uint32_t>(i + 1)};
                break;
            }
            if (ids_[h].id == g.id) break;  // the first of an Id wins
        }
        // Filled in rising order, which the binary search in file_hittable and the backward walk
        // in hit both rely on.
        if (g.size[0] > 0 && g.size[1] > 0) hittable_.push_back(static_cast<std::uint32_t>(i));
    }
}

// Brings hittable_ back in step after a gadget's size changed. It inserts at the sorted place
// instead of appending, because hit takes the order of the list for the order of the layout.
void Panel::file_hittable(std::size_t index) {
    const assets::Gadget& g = layout_.gadgets[index];
    const auto at = std::lower_bound(hittable_.begin(), hittable_.end(), index);
    const bool filed = at != hittable_.end() && *at == index;
    const bool can_meet = g.kind != 0 && g.size[0] > 0 && g.size[1] > 0;
    if (can_meet && !filed) hittable_.insert(at, static_cast<std::uint32_t>(index));
    if (!can_meet && filed) hittable_.erase(at);
}

std::size_t Panel::slot_of(std::int32_t id) const {
    // The Id is made unsigned so that negative Ids and the overflowing product are well defined.
    // The multiplier is odd, so Ids that differ in the bits kept by the mask start at different
    // slots.
    return (static_cast<std::uint32_t>(id) * 0x9E3779B1u) & (ids_.size() - 1);
}

// Follows the same probe order as the constructor. The first empty slot proves the Id absent,
// since slots are filled once and not emptied afterwards.
std::optional<std::size_t> Panel::index_of(std::int32_t id) const {
    for (std::size_t h = slot_of(id);; h = (h + 1) & (ids_.size() - 1)) {
        const IdSlot& slot = ids_[h];
        if (slot.index == 0) return std::nullopt;
        if (slot.id == id) return slot.index - 1;
    }
}

const assets::Gadget* Panel::find(std::int32_t id) const {
    const auto index = index_of(id);
    return index ? &layout_.gadgets[*index] : nullptr;
}

Panel::State* Panel::state(std::int32_t id) {
    const auto index = index_of(id);
    return index ? &states[*index] : nullptr;
}

const Panel::State* Panel::state(std::int32_t id) const {
    const auto index = index_of(id);
    return index ? &states[*index] : nullptr;
}

void Panel::set_text(std::int32_t id, std::string text) {
    if (State* s = state(id)) s->text = std::move(text);
}

// Without a width, draw_gadget fits the text to the gadget's own width, provided that is above 0.
void Panel::set_fit(std::int32_t id, bool fit, std::optional<std::int32_t> width) {
    if (State* s = state(id)) {
        s->fit = fit;
        s->fit_width = width;
    }
}

void Panel::set_selected(std::int32_t id, bool on) {
    if (State* s = state(id)) s->selected = on;
}

bool Panel::selected(std::int32_t id) const {
    const State* s = state(id);
    return s != nullptr && s->selected;
}

// Stops the drawing alone. hit does not look at this flag, so a hidden gadget goes on taking the
// mouse; set_visible changes both.
void Panel::set_hidden(std::int32_t id, bool on) {
    if (State* s = state(id)) s->hidden = on;
}

// Overwrites whatever set_no_select set before: showing a gadget also gives it the mouse back,
// unless the layout itself refuses it.
void Panel::set_visible(std::int32_t id, bool on) {
    if (State* s = state(id)) s->hidden = s->no_select = !on;
}

// Works beside the layout's own no_select flag, so passing false here does not lift that one.
void Panel::set_no_select(std::int32_t id, bool on) {
    if (State* s = state(id)) s->no_select = on;
}

// Lets hit find a gadget that the layout keeps from the mouse, while a press on it holds nothing
// and reports no event. The no_select of the state still wins over it.
void Panel::set_hover_only(std::int32_t id, bool on) {
    if (State* s = state(id)) s->hover_only = on;
}

// Adds an overlay when drawn; hit and mouse do not consult it.
void Panel::set_disabled(std::int32_t id, bool on) {
    if (State* s = state(id)) s->disabled = on;
}

void Panel::set_faded(std::int32_t id, bool on) {
    if (State* s = state(id)) s->faded = on;
}

void Panel::set_rows(std::int32_t id, std::int32_t first, std::int32_t count) {
    if (State* s = state(id)) s->rows = {std::max(first, 0), std::max(count, 0)};
}

void Panel::set_columns(std::int32_t id, std::int32_t first, std::int32_t count) {
    if (State* s = state(id)) s->columns = {std::max(first, 0), std::max(count, 0)};
}

// Replaces the layout's sprite and press step together. The tint is passed on with such a
// replacement, not with the layout's own sprite.
void Panel::set_graphic(std::int32_t id, std::int32_t base, std::int32_t step,
                        std::optional<ColourTint> tint) {
    if (State* s = state(id)) {
        s->graphic = std::array<std::int32_t, 2>{base, step};
        s->tint = tint;
    }
}

// There is no upper limit here, as the number of lines depends on the fonts. Past the last line
// the box draws no rows, so callers can take max_scroll as the limit.
void Panel::set_scroll(std::int32_t id, std::int32_t line) {
    if (State* s = state(id)) s->scroll = std::max(line, 0);
}

void Panel::set_slider(std::int32_t id, int axis, std::int64_t value, std::int32_t range) {
    const auto index = index_of(id);
    if (!index || (axis != 0 && axis != 1) || range <= 0) return;
    const std::int64_t size = layout_.gadgets[*index].slider_size[static_cast<std::size_t>(axis)];
    // A value beyond the range lands at the end either way; clamping it first
    // keeps the product far inside 64 bits.
    const std::int64_t v = std::clamp<std::int64_t>(value, 0, range);
    // Adding half the range rounds to the nearest unit: value 2 of range 3 on a size of 100 gives
    // (200 + 1) / 3 = 67.
    const std::int64_t position = (v * size + range / 2) / range;
    states[*index].sliders[static_cast<std::size_t>(axis)] =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, std::max<std::int64_t>(size, 0)));
}

std::int32_t Panel::slider(std::int32_t id, int axis, std::int32_t range) const {
    const auto index = index_of(id);
    if (!index || (axis != 0 && axis != 1)) return 0;
    const std::int64_t size = layout_.gadgets[*index].slider_size[static_cast<std::size_t>(axis)];
    // Guards the division, and reads a gadget without a slider size as 0. Otherwise the inverse of
    // set_slider: place 67 of 100 with range 3 gives (201 + 50) / 100 = 2.
    if (size <= 0) return 0;
    const std::int64_t position = states[*index].sliders[static_cast<std::size_t>(axis)];
    return clamp_i32((std::int64_t{range} * position + size / 2) / size);
}

void Panel::set_offset(std::int32_t id, std::int32_t x, std::int32_t y) {
    const auto index = index_of(id);
    if (!index) return;
    // The layout keeps offsets in 16 bits; clamping turns 40000 into 32767 where a bare cast would
    // wrap to a negative offset. For a text box of kind 10 the y offset is its line height, so
    // setting it changes the spacing and the row count.
    const auto to_i16 = [](std::int32_t v) {
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
    };
    layout_.gadgets[*index].position_offset = {to_i16(x), to_i16(y)};
}

// hittable_ needs no update here: it depends on kind and size, and hit reads the position afresh.
void Panel::set_position(std::int32_t id, std::int32_t x, std::int32_t y) {
    if (const auto index = index_of(id)) layout_.gadgets[*index].position = {x, y};
}

std::optional<std::pair<std::int32_t, std::int32_t>> Panel::position(std::int32_t id) const {
    const auto index = index_of(id);
    if (!index) return std::nullopt;
    const assets::Gadget& g = layout_.gadgets[*index];
    return std::pair{g.position[0], g.position[1]};
}

void Panel::set_size(std::int32_t id, std::int32_t w, std::int32_t h) {
    if (const auto index = index_of(id)) {
        layout_.gadgets[*index].size = {w, h};
        file_hittable(*index);
    }
}

std::optional<Panel::Flow> Panel::flow_lines(std::size_t index, const Fonts& fonts) const {
    if (index >= layout_.gadgets.size()) return std::nullopt;
    const assets::Gadget& g = layout_.gadgets[index];
    const Font* font = font_of(fonts, g.block);
    const std::int32_t line_height = g.position_offset[1];
    const std::string& text = states[index].text;
    // In kind 10 the y offset serves as line height, so it must be above 0 before the division
    // below.
    if (g.kind != 10 || font == nullptr || line_height <= 0 || text.empty()) return std::nullopt;
    Flow flow;
    flow.lines = wrap_text(*font, text, font_pixels(g.size[0], *font));
    // A row that fits in part is not counted: a height of 50 with lines of 12 gives 4 rows.
    flow.rows = g.size[1] / line_height;
    return flow;
}

std::int32_t Panel::max_scroll(std::int32_t id, const Fonts& fonts) const {
    const auto index = index_of(id);
    if (!index) return 0;
    const auto flow = flow_lines(*index, fonts);
    if (!flow) return 0;
    // With 7 wrapped lines and 4 rows the last useful first line is 3; a text that fits gives 0.
    return clamp_i32(std::max<std::int64_t>(0, static_cast<std::int64_t>(flow->lines.size()) - flow->rows));
}

// Unlike flow_lines this needs neither font nor text, so an empty box still reports its rows.
std::int32_t Panel::flow_rows(std::int32_t id) const {
    const auto index = index_of(id);
    if (!index) return 0;
    const assets::Gadget& g = layout_.gadgets[*index];
    if (g.kind != 10 || g.position_offset[1] <= 0) return 0;
    return g.size[1] / g.position_offset[1];
}

std::optional<std::size_t> Panel::hit(std::int32_t x, std::int32_t y) const {
    // Walked from the end because later gadgets are drawn over earlier ones, so the topmost
    // answers first.
    for (auto at = hittable_.rbegin(); at != hittable_.rend(); ++at) {
        const std::size_t i = *at;
        const assets::Gadget& g = layout_.gadgets[i];
        // The place first: most gadgets lie elsewhere, and it needs no state.
        const bool inside_x = x >= g.position[0] && x < std::int64_t{g.position[0]} + g.size[0];
        // The far edge is excluded: a gadget at 10 with size 5 takes 10 to 14, so touching gadgets
        // do not share a point. The 64-bit sum keeps a large position from overflowing.
        const bool inside_y = y >= g.position[1] && y < std::int64_t{g.position[1]} + g.size[1];
        if (!inside_x || !inside_y) continue;
        const State& s = states[i];
        if (s.no_select || (g.no_select && !s.hover_only)) continue;
        return i;
    }
    return std::nullopt;
}

// The point is measured from the slider's origin, position plus slider offset, and clamped to its
// size, so a drag beyond the end stops there. The y value is turned round to count from the
// bottom: 10 units below the top of a slider of 50 stores 40.
void Panel::slide(std::size_t index, std::int32_t x, std::int32_t y) {
    if (index >= layout_.gadgets.size()) return;
    const assets::Gadget& g = layout_.gadgets[index];
    const std::int64_t size_x = std::max<std::int64_t>(g.slider_size[0], 0);
    const std::int64_t size_y = std::max<std::int64_t>(g.slider_size[1], 0);
    State& s = states[index];
    s.sliders[0] = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{x} - (std::int64_t{g.slider_offset[0]} + g.position[0]), 0, size_x));
    s.sliders[1] = static_cast<std::int32_t>(
        g.slider_size[1] -
        std::clamp<std::int64_t>(std::int64_t{y} - (std::int64_t{g.slider_offset[1]} + g.position[1]), 0,
                                 size_y));
}

// Gadgets with row_flag and the same base form a group in which one is selected at a time. The
// clearing loop also meets the gadget itself, so its own flag must be set afterwards.
void Panel::select(std::size_t index) {
    const assets::Gadget& g = layout_.gadgets[index];
    if (g.row_flag) {
        for (std::size_t j = 0; j < layout_.gadgets.size(); ++j) {
            const assets::Gadget& other = layout_.gadgets[j];
            if (other.row_flag && other.base == g.base) states[j].selected = false;
        }
    }
    states[index].selected = true;
}

std::vector<PanelEvent> Panel::mouse(std::int32_t x, std::int32_t y, bool down) {
    std::vector<PanelEvent> events;
    std::int32_t px = x;
    std::int32_t py = y;
    if (scale > 0) {
        px = saturate_i32(x / scale);
        py = saturate_i32(y / scale);
    }
    // Looked up on each step, whatever the button does, since the drag, press and release branches
    // all compare against it.
    hovered_ = hit(px, py);
    if (down && pressing_) {
        // A held slider follows the mouse even when it has left the gadget; hovered_ plays no part
        // in this branch.
        if (held_ && layout_.gadgets[*held_].slider) {
            slide(*held_, px, py);
            // While the button stays down, the hold and the selection pass to a select_move gadget
            // the mouse enters, even if the press began on empty ground. The release then clicks
            // that gadget.
            events.push_back(PanelEvent{PanelEvent::Kind::slide, layout_.gadgets[*held_].id});
        } else if (hovered_ && hovered_ != held_ && layout_.gadgets[*hovered_].select_move) {
            held_ = hovered_;
            select(*hovered_);
        }
        return events;
    }
    if (down) {
        // Set even when the press hits nothing, so that the next step with the button down counts
        // as a drag and not as a new press.
        pressing_ = true;
        held_.reset();
        if (!hovered_ || states[*hovered_].hover_only) return events;
        held_ = hovered_;
        const assets::Gadget& g = layout_.gadgets[*held_];
        // For a gadget with both flags the press event precedes the slide event, and owners
        // receive them in that order.
        if (g.menu_flag) events.push_back(PanelEvent{PanelEvent::Kind::press, g.id});
        if (g.select_move) select(*held_);
        if (g.slider) {
            slide(*held_, px, py);
            events.push_back(PanelEvent{PanelEvent::Kind::slide, g.id});
        }
        return events;
    }
    if (!pressing_) return events;
    pressing_ = false;
    // Releasing elsewhere than on the held gadget cancels the click.
    if (held_ && held_ == hovered_) {
        const assets::Gadget& g = layout_.gadgets[*held_];
        // A flip gadget toggles on its click; when it also has row_flag, flipping wins and the
        // rest of its row is left alone.
        if (g.flip_flag) {
            states[*held_].selected = !states[*held_].selected;
        } else if (g.row_flag) {
            select(*held_);
        }
        events.push_back(PanelEvent{PanelEvent::Kind::click, g.id});
    }
    held_.reset();
    return events;
}

// Tells what the last mouse step found; moving, resizing or hiding gadgets since then does not
// refresh it.
std::optional<std::int32_t> Panel::hovered() const {
    if (!hovered_) return std::nullopt;
    return layout_.gadgets[*hovered_].id;
}

std::optional<std::int32_t> Panel::held() const {
    if (!pressing_ || !held_) return std::nullopt;
    return layout_.gadgets[*held_].id;
}

// The held gadget keeps its pressed look while the mouse is off it, because hovered_ is not asked.
int Panel::state_of(std::size_t index) const {
    if (pressing_ && held_ == index) return 1;
    return index < states.size() && states[index].selected ? 1 : 0;
}

// Appends the items of one gadget by its kind. The state s comes from the caller and not from
// state_of, since draw also uses this for a base gadget, which must take on the look of the gadget
// lying over it. Text, sliders and overlay still come from the gadget's own state.
void Panel::draw_gadget(std::vector<DrawItem>& items, std::size_t index, int s, const Fonts& fonts) const {
    if (index >= layout_.gadgets.size()) return;
    const assets::Gadget& g = layout_.gadgets[index];
    const State& state = states[index];
    const std::size_t which = s == 1 ? 1 : 0;
    std::int64_t x = to_pixels(std::int64_t{g.position_offset[0]} + g.position[0], scale);
    std::int64_t y = to_pixels(std::int64_t{g.position_offset[1]} + g.position[1], scale);
    // Kept from before the knob is moved: a bar of kind 9 starts at the gadget's place, while
    // other kinds travel with the slider.
    const std::int32_t bar_x = static_cast<std::int32_t>(x);
    const std::int32_t bar_y = static_cast<std::int32_t>(y);
    if (g.slider_horizontal) x += scaled(std::int64_t{g.slider_offset[0]} + state.sliders[0], scale);
    if (g.slider_vertical) {
        // The stored value counts from the bottom, so it is taken from the size: 40 of 50 puts the
        // knob 10 units below the top, the inverse of slide.
        y += scaled(std::int64_t{g.slider_offset[1]} + g.slider_size[1] - state.sliders[1], scale);
    }
    DrawItem item;
    item.x = clamp_i32(x);
    item.y = clamp_i32(y);
    item.colour = static_cast<std::uint32_t>(g.colour[which]);
    item.sheet = g.block;
    // Two separate effects: faded follows the layout's alpha_flag, while the state's faded flag
    // ends up in dithered.
    item.faded = g.alpha_flag ? 1 : 0;
    item.dithered = state.faded ? 1 : 0;
    item.body_colour = -1;
    const std::int32_t base = state.graphic ? (*state.graphic)[0] : g.graphic;
    const std::int32_t step = state.graphic ? (*state.graphic)[1] : g.press_step;
    switch (g.kind) {
        case 2: {
            item.kind = DrawItem::Kind::sprite;
            // The pressed or selected picture lies one step on: base 40 with step 2 draws 40, then
            // 42.
            item.index = clamp_i32(std::int64_t{s} * step + base);
            if (state.graphic) item.tint = state.tint;
            item.crop_top = state.rows[0];
            item.crop_height = state.rows[1];
            item.crop_left = state.columns[0];
            item.crop_width = state.columns[1];
            if (const assets::PackageIcon* icon = package_sprite(g.block, item.index)) {
                const bool wider = std::int64_t{icon->width} > std::max(g.size[0], 1);
                const bool taller = std::int64_t{icon->height} > std::max(g.size[1], 1);
                // A size is set when the icon exceeds the gadget's box in either direction; a
                // smaller icon, or no icon at all, leaves w and h untouched. A box size of 0
                // counts as 1 in the comparison.
                if (wider || taller) {
                    item.w = scaled(g.size[0], scale);
                    item.h = scaled(g.size[1], scale);
                }
            }
            items.push_back(item);
            break;
        }
        case 3:
        case 4:
            item.kind = g.kind == 3 ? DrawItem::Kind::hatch : DrawItem::Kind::shadow;
            item.index = base;
            items.push_back(item);
            break;
        case 5:
        case 6:
        case 7: {
            // Leaves the switch, not the method, so a disabled gadget without text still gets its
            // shade below.
            if (state.text.empty()) break;
            item.kind = DrawItem::Kind::text;
            // Kinds 5, 6 and 7 map to the Align values 0, 1 and 2, so that enumeration must keep
            // its order.
            item.align = static_cast<Align>(g.kind - 5);
            const Font* font = font_of(fonts, g.block);
            const std::optional<std::int64_t> width =
                state.fit_width ? std::optional<std::int64_t>(*state.fit_width)
                                : (g.size[0] > 0 ? std::optional<std::int64_t>(g.size[0]) : std::nullopt);
            if (state.fit && font != nullptr && width) {
                // The text starts at the x offset, which uses up part of the width: 100 units with
                // an offset of 8 leave room for 92.
                const double room =
                    static_cast<double>(std::max<std::int64_t>(0, *width - g.position_offset[0]));
                item.text = fit_text(font, state.text, room, false);
            } else {
                item.text = state.text;
            }
            items.push_back(std::move(item));
            break;
        }
        case 8: {
            item.kind = DrawItem::Kind::fill;
            place(item, box_of(g, scale));
            items.push_back(item);
            break;
        }
        case 9: {
            item.kind = DrawItem::Kind::fill;
            item.x = bar_x;
            item.y = bar_y;
            item.w = g.slider_horizontal ? scaled(std::int64_t{g.slider_offset[0]} + state.sliders[0], scale)
                                         : scaled(g.size[0], scale);
            const std::int32_t full = scaled(g.size[1], scale);
            item.h = full;
            if (g.slider_vertical) {
                // The bar grows from the bottom of its box.
                item.h = scaled(state.sliders[1], scale);
                // Moves the top down by the part not filled: at scale 1 a box 100 high with the
                // slider at 30 is filled from 70 to its lower edge.
                item.y = clamp_i32(std::int64_t{bar_y} + full - item.h);
            }
            items.push_back(item);
            break;
        }
        case 10: {
            const auto flow = flow_lines(index, fonts);
            if (!flow) break;
            const std::int32_t line_height = g.position_offset[1];
            item.kind = DrawItem::Kind::text;
            item.align = Align::left;
            item.x = to_pixels(g.position[0], scale);
            for (std::int32_t i = 0; i < flow->rows; ++i) {
                const std::int64_t line = std::int64_t{state.scroll} + i;
                // Ends the box early when the scrolled text has fewer lines left than there are
                // rows.
                if (line >= static_cast<std::int64_t>(flow->lines.size())) break;
                DrawItem row = item;
                // The first row stands one line height below the top: at y 100 with lines of 12
                // the rows lie at 112, 124 and so on. Each is converted from units by itself, so
                // rounding does not add up down the box.
                row.y = to_pixels(std::int64_t{line_height} * (i + 1) + g.position[1], scale);
                row.text = flow->lines[static_cast<std::size_t>(line)];
                items.push_back(std::move(row));
            }
            break;
        }
        default:
            break;
    }
    if (!state.disabled) return;
    DrawItem overlay;
    // Kind 2 has just appended its sprite whatever its state, so back() is that item; the copy
    // keeps its place, sheet and index.
    if (g.kind == 2) {
        // A checkerboard of palette colour 0 over the picture.
        overlay = items.back();
        overlay.kind = DrawItem::Kind::hatch;
        overlay.colour = 0;
        overlay.w = overlay.h = 0;
        overlay.faded = overlay.dithered = 0;
        overlay.tint.reset();
        overlay.crop_top = overlay.crop_height = overlay.crop_left = overlay.crop_width = 0;
    } else {
        overlay.kind = DrawItem::Kind::shade;
        place(overlay, box_of(g, scale));
    }
    items.push_back(std::move(overlay));
}

std::vector<DrawItem> Panel::draw(const Fonts& fonts) const {
    std::vector<DrawItem> items;
    // Most gadgets make one item: the list grown item by item moved every
    // text it held again at each step.
    items.reserve(drawn_);
    for (std::size_t i = 0; i < layout_.gadgets.size(); ++i) {
        const assets::Gadget& g = layout_.gadgets[i];
        if (g.kind == 0 || g.no_draw || states[i].hidden) continue;
        const int s = state_of(i);
        // A base must be another gadget inside the layout, because the index is used without a
        // search by Id.
        const bool base_valid = g.base >= 0 && static_cast<std::size_t>(g.base) < layout_.gadgets.size() &&
                                static_cast<std::size_t>(g.base) != i;
        // Drawn first so that the gadget lies over its base. With base_when_selected this happens
        // in state 1 alone. The base's own hidden and no_draw flags are not asked here, and a base
        // of the base is not followed.
        if (g.base_flag && base_valid && (s == 1 || !g.base_when_selected)) {
            draw_gadget(items, static_cast<std::size_t>(g.base), s, fonts);
        }
        draw_gadget(items, i, s, fonts);
    }
    return items;
}

}  // namespace tavro::ui
