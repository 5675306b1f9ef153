/*
 * Keeps a list of widgets laid out in UI units, turns mouse events into widget ids, and turns the
 * list into draw items in pixels. Widgets are added bottom first: drawing goes through the list
 * forwards and hit testing backwards, so what is drawn on top is what the mouse meets first.
 * Press, hover and slider state is held by widget id rather than in the widgets, and drawing reads
 * it to pick highlights and the knob's place. Drawing changes nothing in the form; a painter
 * scales the boxes to pixels and appends the items.
 */
#include "ui/form.h"

#include <algorithm>
#include <cmath>

#include "halvkit/core/saturate.h"
#include "ui/panel.h"
#include "ui/text_wrap.h"

namespace tavro::ui {

namespace {

using halvkit::core::clamp_i32;
using halvkit::core::saturate_i32;

// Written as a negated comparison so that a NaN also gives 0.
double clamp01(double v) {
    if (!(v > 0)) return 0.0;
    return std::min(v, 1.0);
}

// Font pixels for a width in UI units, for wrapping.
std::uint32_t wrap_width(double units, const Font& font) {
    const double w = units * font.scale;
    if (!(w > 0)) return 0;
    if (w >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(w);
}

// The items of one form, made in UI units and emitted in pixels.
class Painter {
public:
    Painter(const Form& form, const Font* font, std::vector<DrawItem>& items)
        : form_(form), font_(font), items_(items) {}

    // An item over the box, in pixels.
    DrawItem& boxed(DrawItem::Kind kind, Rect r) {
        // The reference is good only until the next item is appended, which may move the whole
        // vector.
        DrawItem& item = items_.emplace_back();
        item.kind = kind;
        place(item, to_pixels(r, form_.scale));
        return item;
    }

    void fill(Rect r, std::int32_t colour, bool faded) {
        DrawItem& item = boxed(DrawItem::Kind::fill, r);
        item.colour = static_cast<std::uint32_t>(colour);
        item.faded = faded ? 1 : 0;
    }

    void frame(Rect r, std::uint8_t colour) {
        const std::uint8_t edge = form_.style.frame;
        const bool translucent = form_.style.translucent != 0;
        // A translucent body would show an edge fill lying under it, so the border is then four
        // strips round the body. A box of 100 by 30 gets strips of 100 by 2 at top and bottom,
        // sides of 2 by 26 and a body of 96 by 26. An opaque body simply covers the middle of a
        // full edge fill.
        if (translucent) {
            fill(Rect{r.x, r.y, r.w, 2}, edge, false);
            fill(Rect{r.x, clamp_i32(std::int64_t{r.y} + r.h - 2), r.w, 2}, edge, false);
            fill(Rect{r.x, clamp_i32(std::int64_t{r.y} + 2), 2, clamp_i32(std::int64_t{r.h} - 4)}, edge,
                 false);
            fill(Rect{clamp_i32(std::int64_t{r.x} + r.w - 2), clamp_i32(std::int64_t{r.y} + 2), 2,
                      clamp_i32(std::int64_t{r.h} - 4)},
                 edge, false);
        } else {
            fill(r, edge, false);
        }
        fill(inset(r, 2), colour, translucent);
    }

    // One text item in the box, shortened to fit; returns it for the speech's split.
    DrawItem& text(Rect r, std::string_view s, Align align, std::uint32_t colour, bool keep_end) {
        DrawItem item;
        item.kind = DrawItem::Kind::text;
        // A centred text that fits inside the frame only by using the padding
        // keeps it whole: a small button's "+" is better than its "...".
        const double room = static_cast<double>(std::max<std::int64_t>(0, std::int64_t{r.w} - 16));
        const double inner = static_cast<double>(std::max<std::int64_t>(0, std::int64_t{r.w} - 4));
        const double whole = text_units(font_, s);
        // room leaves 8 units free on each side, inner only the 2 of the frame. In a button 30
        // wide these are 14 and 26, so a centred text 20 wide is kept whole and one 27 wide is
        // shortened to 14.
        const bool padded = align == Align::centre && whole > room && whole <= inner;
        item.text = padded ? std::string(s) : fit_text(font_, s, room, keep_end);
        std::int64_t anchor = std::int64_t{r.x} + 8;
        if (align == Align::centre) anchor = std::int64_t{r.x} + r.w / 2;
        if (align == Align::right) anchor = std::int64_t{r.x} + r.w - 8;
        item.x = to_pixels(anchor, form_.scale);
        item.y = to_pixels(text_bottom(font_, r.y, r.h), form_.scale);
        item.align = align;
        item.sheet = static_cast<std::int32_t>(std::min<std::uint32_t>(form_.style.font, 4));
        item.colour = colour;
        item.body_colour = -1;
        items_.push_back(std::move(item));
        return items_.back();
    }

    void shade(Rect r) { boxed(DrawItem::Kind::shade, r); }

    static Rect inset(Rect r, std::int32_t by) {
        return Rect{clamp_i32(std::int64_t{r.x} + by), clamp_i32(std::int64_t{r.y} + by),
                    clamp_i32(std::int64_t{r.w} - 2 * by), clamp_i32(std::int64_t{r.h} - 2 * by)};
    }

    double width(std::string_view s) const { return text_units(font_, s); }
    const Font* font() const { return font_; }
    std::vector<DrawItem>& items() { return items_; }

private:
    const Form& form_;
    const Font* font_;
    std::vector<DrawItem>& items_;
};

}  // namespace

Form::Widget& Form::add(Widget::Kind kind, Rect rect) {
    Widget& w = widgets.emplace_back();
    w.kind = kind;
    w.rect = rect;
    return w;
}

Form::Widget* Form::panel(Rect rect) {
    return &add(Widget::Kind::panel, rect);
}

void Form::swatch(Rect rect, std::int32_t colour) {
    add(Widget::Kind::swatch, rect).colour = colour;
}

void Form::label(Rect rect, std::string text, Align align, Tone tone) {
    Widget& w = add(Widget::Kind::label, rect);
    w.text = std::move(text);
    w.align = align;
    w.tone = tone;
}

// draw joins name and message with nothing between them, so a separator has to be part of one of
// the strings.
void Form::speech(Rect rect, std::string name, std::int32_t name_colour, std::string message, Tone tone) {
    Widget& w = add(Widget::Kind::speech, rect);
    w.text = std::move(name);
    w.name_colour = name_colour;
    w.detail = std::move(message);
    w.tone = tone;
}

void Form::entry(Rect rect, std::string label, std::string value, Tone tone, Tone value_tone) {
    Widget& w = add(Widget::Kind::entry, rect);
    w.text = std::move(label);
    w.detail = std::move(value);
    w.tone = tone;
    w.detail_tone = value_tone;
}

void Form::paragraph(Rect rect, std::string text, Tone tone, std::int32_t line_height,
                     std::string alternative) {
    Widget& w = add(Widget::Kind::paragraph, rect);
    w.text = std::move(text);
    w.tone = tone;
    w.line_height = std::max(line_height, 1);
    w.detail = std::move(alternative);
}

Form::Widget* Form::button(std::int32_t id, Rect rect, std::string text, bool enabled, bool on) {
    Widget& w = add(Widget::Kind::button, rect);
    w.id = id;
    w.text = std::move(text);
    w.align = Align::centre;
    w.enabled = enabled;
    w.on = on;
    return &w;
}

void Form::cycle_button(std::int32_t id, Rect rect, std::string text, bool enabled) {
    button(id, rect, std::move(text), enabled, false)->right_click = true;
}

// A masked text is replaced by one star per byte before it is stored, so the widget and the items
// drawn from it hold just its length.
void Form::field(std::int32_t id, Rect rect, std::string text, bool masked) {
    Widget& w = add(Widget::Kind::field, rect);
    w.id = id;
    w.text = masked ? std::string(text.size(), '*') : std::move(text);
    w.on = masked;
}

void Form::check(std::int32_t id, Rect rect, std::string text, bool ticked, bool enabled) {
    Widget& w = add(Widget::Kind::check, rect);
    w.id = id;
    w.text = std::move(text);
    w.on = ticked;
    w.enabled = enabled;
}

void Form::row(std::int32_t id, Rect rect, bool selected) {
    Widget& w = add(Widget::Kind::row, rect);
    w.id = id;
    w.on = selected;
}

void Form::slider(std::int32_t id, Rect rect, double value, bool enabled) {
    Widget& w = add(Widget::Kind::slider, rect);
    w.id = id;
    w.value = clamp01(value);
    w.enabled = enabled;
}

void Form::progress(Rect rect, double fraction) {
    add(Widget::Kind::progress, rect).value = clamp01(fraction);
}

void Form::tooltip(Rect rect, std::string text) {
    add(Widget::Kind::tooltip, rect).text = std::move(text);
}

double Form::units(std::int32_t v) const {
    return scale > 0 ? v / scale : static_cast<double>(v);
}

const Form::Widget* Form::topmost(std::int32_t x, std::int32_t y) const {
    // The unit under the pixel, rounded down like the drawing's pixels, also
    // left of or above the form's origin.
    const std::int64_t px = saturate_i32(std::floor(units(x)));
    const std::int64_t py = saturate_i32(std::floor(units(y)));
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        // Widgets without an id and disabled ones let the mouse through to whatever lies beneath
        // them.
        if (it->id < 0 || !it->enabled) continue;
        const Rect& r = it->rect;
        // The right and bottom edges are outside: x 10 with width 20 covers units 10 to 29. The
        // 64-bit sums cannot overflow for a box near the integer limit.
        if (px >= r.x && px < std::int64_t{r.x} + r.w && py >= r.y && py < std::int64_t{r.y} + r.h)
            return &*it;
    }
    return nullptr;
}

std::optional<std::int32_t> Form::hit(std::int32_t x, std::int32_t y, MouseButton button) const {
    const Widget* w = topmost(x, y);
    // A topmost widget that does not take the right button swallows it.
    if (w == nullptr || (button == MouseButton::right && !w->right_click)) return std::nullopt;
    return w->id;
}

// Looks the slider up by id, so a press outlives widgets that are built anew as long as the id is
// kept. A slider held with the right button does not count.
const Form::Widget* Form::held_slider() const {
    if (!pressing || press_button != MouseButton::left || pressed < 0) return nullptr;
    for (const Widget& w : widgets) {
        if (w.kind == Widget::Kind::slider && w.id == pressed) return &w;
    }
    return nullptr;
}

double Form::slider_position(const Widget& widget, std::int32_t x) const {
    // The knob is 14 units wide, so its middle travels over the width less 14, starting 7 in. For
    // a slider at 100 with width 114, unit 157 gives (157 − 100 − 7) / 100 = 0.5. Below width 15
    // there is no travel to divide by.
    if (widget.rect.w < 15) return 0.0;
    return clamp01((units(x) - widget.rect.x - 7) / (static_cast<double>(widget.rect.w) - 14));
}

std::uint32_t Form::colour_of(Tone tone) const {
    const auto n = static_cast<std::uint8_t>(tone);
    return n >= 1 && n <= 3 ? style.tone_colours[n] : style.tone_colours[0];
}

const Font* Form::font(const Fonts& fonts) const {
    return style.font <= 3 ? fonts[style.font] : nullptr;
}

// Takes one mouse state at a time and reports an id only on release: a press remembers its target
// and button, further calls with the button down are a drag, and the release counts as a click if
// it ends on the widget where it began. Hover follows the mouse throughout; each call clears
// just_released, and one that ends a press sets it.
std::optional<std::int32_t> Form::mouse(std::int32_t x, std::int32_t y, bool down, MouseButton button) {
    const Widget* under = topmost(x, y);
    hovered = under != nullptr ? std::optional<std::int32_t>(under->id) : std::nullopt;
    just_released = false;
    // While one button is held, events of the other change nothing beyond the hover and
    // just_released.
    if (pressing && button != press_button) return std::nullopt;
    const std::optional<std::int32_t> target = hit(x, y, button);
    const auto slider_pressed = [&]() -> const Widget* {
        if (pressed < 0 || press_button != MouseButton::left) return nullptr;
        for (const Widget& w : widgets) {
            if (w.kind == Widget::Kind::slider && w.id == pressed) return &w;
        }
        return nullptr;
    };
    if (down) {
        if (!pressing) {
            // A press on nothing is kept as −1. No hit gives that id, so dragging from empty space
            // onto a button and letting go there does not click it.
            pressed = target.value_or(-1);
            pressing = true;
            press_button = button;
        }
        if (const Widget* s = slider_pressed()) slider_value = slider_position(*s, x);
        return std::nullopt;
    }
    if (!pressing) return std::nullopt;
    if (const Widget* s = slider_pressed()) {
        // A slider reports its release wherever the mouse has gone.
        slider_value = slider_position(*s, x);
        pressing = false;
        just_released = true;
        click_button = button;
        return s->id;
    }
    pressing = false;
    just_released = true;
    if (target && *target == pressed) {
        click_button = button;
        return target;
    }
    return std::nullopt;
}

std::vector<DrawItem> Form::draw(const Fonts& fonts) const {
    std::vector<DrawItem> items;
    Painter p(*this, font(fonts), items);
    const Widget* dragged = held_slider();
    for (const Widget& w : widgets) {
        const Rect& r = w.rect;
        const bool hot = hovered && *hovered == w.id && w.id >= 0 && w.enabled;
        switch (w.kind) {
            case Widget::Kind::panel:
                p.frame(r, style.face);
                break;
            case Widget::Kind::swatch:
                p.fill(r, w.colour, false);
                break;
            case Widget::Kind::label:
                p.text(r, w.text, w.align, colour_of(w.tone), false);
                break;
            case Widget::Kind::speech: {
                // Name and message are shortened as one text and split afterwards, so the cut
                // falls where the whole line runs out of room.
                DrawItem& line = p.text(r, w.text + w.detail, Align::left, colour_of(w.tone), false);
                line.body_colour = w.name_colour;
                if (line.text.size() < w.text.size() || line.text.compare(0, w.text.size(), w.text) != 0) {
                    break;  // the name itself was cut: one line in the name's colour
                }
                std::string rest = line.text.substr(w.text.size());
                line.text.resize(w.text.size());
                if (rest.empty()) break;
                // Copied before the push_back below, which may move the items and leave line
                // dangling.
                DrawItem second = line;
                second.text = std::move(rest);
                second.body_colour = -1;
                const double shift = std::round(p.width(w.text) * scale);
                second.x = clamp_i32(std::int64_t{line.x} + saturate_i32(shift));
                items.push_back(std::move(second));
                break;
            }
            case Widget::Kind::entry: {
                const double room = static_cast<double>(std::max<std::int64_t>(0, std::int64_t{r.w} - 16));
                const std::string value = fit_text(p.font(), w.detail, room, false);
                p.text(r, value, Align::right, colour_of(w.detail_tone), false);
                // The value is fitted first and the label gets what is left. With width 200 and a
                // value 51 wide the label's box is 137; after the padding of 8 that text leaves on
                // each side, the label ends at 129 at most and the value begins at 141, 12 units
                // apart.
                const double narrowed = std::max(0.0, r.w - std::ceil(p.width(value)) - 12);
                p.text(Rect{r.x, r.y, saturate_i32(narrowed), r.h}, w.text, Align::left, colour_of(w.tone),
                       false);
                break;
            }
            case Widget::Kind::paragraph: {
                const auto wrap = [&](const std::string& text) {
                    if (p.font() == nullptr) return std::vector<std::string>{text};
                    return wrap_text(*p.font(), text, wrap_width(std::max(0.0, r.w - 16.0), *p.font()));
                };
                std::vector<std::string> lines = wrap(w.text);
                // Whole lines only: a box 50 high with lines of 22 takes 2. If the text needs more
                // and there is an alternative, that is wrapped instead, without a second test; the
                // loop below drops the lines that do not fit.
                const std::int64_t fitting = w.line_height > 0 ? r.h / w.line_height : 0;
                if (static_cast<std::int64_t>(lines.size()) > fitting && !w.detail.empty())
                    lines = wrap(w.detail);
                if (w.line_height > r.h) break;
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const std::int64_t top = std::int64_t{r.y} + static_cast<std::int64_t>(i) * w.line_height;
                    if (top + w.line_height > std::int64_t{r.y} + r.h) break;
                    p.text(Rect{r.x, clamp_i32(top), r.w, w.line_height}, lines[i], Align::left,
                           colour_of(w.tone), false);
                }
                break;
            }
            case Widget::Kind::button: {
                const bool held = hot && pressing && pressed == w.id;
                p.frame(r, w.on || held ? style.active : (hot ? style.hot : style.face));
                std::uint32_t colour = w.on ? style.tone_colours[1] : style.tone_colours[0];
                // A disabled button shows it in one of two ways: by its text colour in a
                // translucent style, otherwise by a shade laid over the finished button.
                if (!w.enabled && style.translucent != 0) colour = style.tone_colours[2];
                p.text(r, w.text, Align::centre, colour, false);
                if (!w.enabled && style.translucent == 0) p.shade(r);
                break;
            }
            case Widget::Kind::field: {
                const bool focused = focus && *focus == w.id;
                const bool selected = focused && focus_selected && !w.text.empty();
                p.frame(r, selected ? style.active : style.well);
                // The underscore is the caret, and a focused field asks for its end to be kept
                // when it is shortened, since the caret stands there. A selected text shows the
                // active fill in place of the caret.
                p.text(r, focused && !selected ? w.text + "_" : w.text, Align::left, style.tone_colours[0],
                       focused);
                break;
            }
            case Widget::Kind::check: {
                const Rect box{r.x, clamp_i32(std::int64_t{r.y} + (std::int64_t{r.h} - 18) / 2), 18, 18};
                p.frame(box, hot ? style.hot : style.well);
                if (w.on) p.fill(Rect{box.x + 5, box.y + 5, 8, 8}, style.frame, false);
                p.text(Rect{clamp_i32(std::int64_t{r.x} + 18), r.y, clamp_i32(std::int64_t{r.w} - 18), r.h},
                       w.text, Align::left, w.enabled ? style.tone_colours[0] : style.tone_colours[2], false);
                break;
            }
            case Widget::Kind::row:
                if (hot || w.on) p.fill(r, w.on ? style.active : style.hot, style.translucent != 0);
                break;
            case Widget::Kind::slider: {
                // While it is dragged, a slider shows the position under the mouse, not the value
                // it was added with.
                const double v = dragged == &w ? slider_value : w.value;
                p.frame(Rect{r.x, clamp_i32(std::int64_t{r.y} + (std::int64_t{r.h} - 6) / 2), r.w, 6},
                        style.well);
                const double knob = std::round(v * (static_cast<double>(r.w) - 14));
                p.fill(Rect{clamp_i32(std::int64_t{r.x} + saturate_i32(knob)), r.y, 14, r.h}, style.frame,
                       false);
                if (!w.enabled) p.shade(r);
                break;
            }
            case Widget::Kind::progress: {
                p.frame(r, style.well);
                // The bar keeps 4 units clear on every side, 2 of them frame, so 108 wide at 0.25
                // gives 25. Widths under 8 count as 8 so that the bar cannot turn negative.
                const double bar = std::round((std::max<std::int64_t>(r.w, 8) - 8) * w.value);
                const std::int32_t b = saturate_i32(bar);
                if (b > 0) {
                    p.fill(Rect{clamp_i32(std::int64_t{r.x} + 4), clamp_i32(std::int64_t{r.y} + 4), b,
                                clamp_i32(std::max<std::int64_t>(r.h, 8) - 8)},
                           style.frame, false);
                }
                break;
            }
            case Widget::Kind::tooltip: {
                const Font* f = p.font();
                const std::vector<std::string> lines = f != nullptr
                                                           ? wrap_text(*f, w.text, wrap_width(400.0, *f))
                                                           : wrap_lines(nullptr, w.text, 400.0);
                double widest = 0;
                for (const std::string& line : lines) widest = std::max(widest, p.width(line));
                const std::int64_t tw = std::min<std::int64_t>(saturate_i32(std::ceil(widest)), 399);
                const std::int64_t n = static_cast<std::int64_t>(lines.size());
                // text takes 16 units of padding from a box already 4 narrower than the tooltip,
                // so 21 more than tw leaves tw + 1. That is why a line of the full 400 still fits
                // when tw stops at 399.
                const std::int64_t bw = tw + 21;
                const std::int64_t bh = 22 * n + 16;
                const std::int64_t sx = screen.x;
                const std::int64_t sy = screen.y;
                // The right limit keeps 4 units inside the screen: 25 + tw is the box width and
                // that margin. With tw 179 on a screen from 0 to 800 the box is 200 wide and
                // starts at 596 at the latest.
                const std::int64_t bx =
                    r.x < sx + 4 ? sx + 4 : std::min<std::int64_t>(r.x, sx + screen.w - 25 - tw);
                std::int64_t by = std::int64_t{r.y} + r.h + 4;
                // Below the widget first, 4 units away. If that comes too near the bottom of the
                // screen the box goes above the widget, and if there is no room there either it is
                // pinned 4 units from the top and may cover the widget.
                if (by + bh >= sy + screen.h - 3) {
                    by = std::int64_t{r.y} - bh - 4;
                    if (by < sy + 5) by = sy + 4;
                }
                const Rect box{clamp_i32(bx), clamp_i32(by), clamp_i32(bw), clamp_i32(bh)};
                // Filled directly and not through frame, so a tooltip is opaque in a translucent
                // style too.
                p.fill(box, style.frame, false);
                p.fill(Painter::inset(box, 2), style.face, false);
                for (std::int64_t i = 0; i < n; ++i) {
                    p.text(Rect{clamp_i32(bx + 2), clamp_i32(by + 8 + 22 * i), clamp_i32(bw - 4), 22},
                           lines[static_cast<std::size_t>(i)], Align::left, style.tone_colours[0], false);
                }
                break;
            }
        }
    }
    return items;
}

}  // namespace tavro::ui
