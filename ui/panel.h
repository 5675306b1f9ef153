#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/gadget_layout.h"
#include "ui/draw_item.h"
#include "ui/font.h"

namespace tavro::ui {

// UI units to pixels: truncate((units + 0.5) × scale), saturating, NaN → 0.
std::int32_t to_pixels(std::int64_t units, double scale);
// A rectangle converted corner by corner, so neighbouring boxes share edges.
Rect to_pixels(const Rect& rect, double scale);

// The screen's parts in pixels for a UI scale.
struct ScreenRegions {
    double scale = 1.0;
    Rect side_panel;
    Rect bottom_bar;
    Rect upper_bar;
    Rect screen;
    Rect map_view;
    friend bool operator==(const ScreenRegions&, const ScreenRegions&) = default;
};

// At the scale width ÷ 1024, or at the one given.
ScreenRegions screen_regions(std::int32_t width, std::int32_t height);
ScreenRegions screen_regions(std::int32_t width, std::int32_t height, double scale);

// What a mouse step did to a panel's gadget.
struct PanelEvent {
    enum class Kind : std::uint8_t { press = 0, click = 1, slide = 2 };
    Kind kind = Kind::press;
    std::int32_t id = 0;
    friend bool operator==(const PanelEvent&, const PanelEvent&) = default;
};

// One of the installation's gadget layouts with what the file cannot hold:
// a state per gadget, the UI scale and the mouse. Its owner writes the states,
// passes the mouse on, acts on the events and draws the items.
class Panel {
public:
    struct State {
        bool selected = false;
        bool hidden = false;
        bool disabled = false;
        bool faded = false;
        bool no_select = false;
        bool hover_only = false;
        std::array<std::int32_t, 2> sliders{};  // UI units along the slider size; y counts up from the bottom
        std::int32_t scroll = 0;                // a text box's first visible line
        std::string text;
        bool fit = false;
        std::optional<std::int32_t> fit_width;
        std::optional<std::array<std::int32_t, 2>> graphic;  // sprite base and step per state
        std::optional<ColourTint> tint;
        std::array<std::int32_t, 2> rows{};  // first and count, UI units; a count of 0 takes all
        std::array<std::int32_t, 2> columns{};
    };

    Panel(assets::GadgetLayout layout, double scale);

    const assets::GadgetLayout& layout() const { return layout_; }
    // The first gadget of that Id whose kind is not 0, found without a scan.
    const assets::Gadget* find(std::int32_t id) const;

    std::vector<State> states;
    double scale = 1.0;

    // Setters and queries by Id act on the first gadget of that Id whose
    // kind is not 0, and do nothing for an Id no gadget has.
    void set_text(std::int32_t id, std::string text);
    void set_fit(std::int32_t id, bool fit, std::optional<std::int32_t> width);
    void set_selected(std::int32_t id, bool on);
    bool selected(std::int32_t id) const;
    void set_hidden(std::int32_t id, bool on);
    void set_visible(std::int32_t id, bool on);
    void set_no_select(std::int32_t id, bool on);
    void set_hover_only(std::int32_t id, bool on);
    void set_disabled(std::int32_t id, bool on);
    void set_faded(std::int32_t id, bool on);
    void set_rows(std::int32_t id, std::int32_t first, std::int32_t count);
    void set_columns(std::int32_t id, std::int32_t first, std::int32_t count);
    void set_graphic(std::int32_t id, std::int32_t base, std::int32_t step, std::optional<ColourTint> tint);
    void set_scroll(std::int32_t id, std::int32_t line);
    // Places the slider at value ÷ range of its size, rounded; range above 0.
    void set_slider(std::int32_t id, int axis, std::int64_t value, std::int32_t range);
    // The slider's place read back as 0 to range, rounded.
    std::int32_t slider(std::int32_t id, int axis, std::int32_t range) const;
    void set_offset(std::int32_t id, std::int32_t x, std::int32_t y);
    void set_position(std::int32_t id, std::int32_t x, std::int32_t y);
    std::optional<std::pair<std::int32_t, std::int32_t>> position(std::int32_t id) const;
    void set_size(std::int32_t id, std::int32_t w, std::int32_t h);

    // A text box's lines beyond those it shows.
    std::int32_t max_scroll(std::int32_t id, const Fonts& fonts) const;
    struct Flow {
        std::vector<std::string> lines;
        std::int32_t rows = 0;
    };
    // A text box's wrapped lines and visible rows.
    std::optional<Flow> flow_lines(std::size_t index, const Fonts& fonts) const;
    std::int32_t flow_rows(std::int32_t id) const;

    // The last gadget in layout order that takes the mouse at the point in UI units.
    std::optional<std::size_t> hit(std::int32_t x, std::int32_t y) const;
    // Moves a slider's knob to the point in UI units.
    void slide(std::size_t index, std::int32_t x, std::int32_t y);
    // One mouse step in pixels; `down` is whether the button is down after it.
    std::vector<PanelEvent> mouse(std::int32_t x, std::int32_t y, bool down);

    // The Id under the mouse; the Id held down while the button is.
    std::optional<std::int32_t> hovered() const;
    std::optional<std::int32_t> held() const;
    std::optional<std::size_t> hovered_index() const { return hovered_; }
    std::optional<std::size_t> held_index() const { return held_; }
    bool pressing() const { return pressing_; }
    // Forgets the press in progress, so that its release clicks nothing.
    void forget_press() {
        pressing_ = false;
        held_.reset();
    }

    // 1 while the gadget is held down, else whether it is selected.
    int state_of(std::size_t index) const;
    void draw_gadget(std::vector<DrawItem>& items, std::size_t index, int state, const Fonts& fonts) const;
    std::vector<DrawItem> draw(const Fonts& fonts) const;

private:
    State* state(std::int32_t id);
    const State* state(std::int32_t id) const;
    std::optional<std::size_t> index_of(std::int32_t id) const;
    void select(std::size_t index);

    assets::GadgetLayout layout_;
    struct IdSlot {
        std::int32_t id = 0;
        std::uint32_t index = 0;  // the gadget's place + 1; 0: an empty slot
    };
    std::size_t slot_of(std::int32_t id) const;

    std::vector<IdSlot> ids_;  // open addressing: the first live gadget of each Id
    // The gadgets a point can meet, in layout order: of a kind other than 0
    // and of a size above 0 both ways. A layout may number thousands of
    // records that are absent or unsized, and every mouse step asks.
    std::vector<std::uint32_t> hittable_;
    void file_hittable(std::size_t index);
    std::size_t drawn_ = 0;  // the gadgets of a kind other than 0, which may draw
    std::optional<std::size_t> held_;
    std::optional<std::size_t> hovered_;
    bool pressing_ = false;
};

}  // namespace tavro::ui
