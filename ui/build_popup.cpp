/*
 * Turns one build category into the gadget list of its popup, laid out upward from the anchor's y.
 * shown_rows picks the rows first, and the frame, patches, pictures and press gadgets are all
 * placed by that choice. The order of the list matters, because add_presses stores the position of
 * the first press gadget in the others. Gadget ids carry the button's index over all rows of the
 * category, hidden ones included, so a press leads back to the same button in the BuildCategory.
 */
#include "ui/build_popup.h"

#include <algorithm>

#include "halvkit/core/saturate.h"
#include "ui/panel.h"

namespace tavro::ui {

namespace {

using halvkit::core::clamp_i32;

// show_popup_patches goes through as many ids, kPopupPatch to kPopupPatch + 5, and has to change
// along with this.
constexpr std::size_t kMaxShownRows = 6;
constexpr std::size_t kButtonsPerRow = 4;
// Distance between rows. The strips are 60 high, so neighbours overlap by one unit and leave no
// gap.
constexpr std::int64_t kRowStep = 59;

struct ShownRow {
    std::size_t first = 0;  // index of its first button over all rows
    std::size_t count = 0;
};

// A list shorter than the category counts the buttons beyond its end as locked.
bool is_available(const std::vector<bool>& available, std::size_t index) {
    return index < available.size() && available[index];
}

// Adds in 64 bits and clamps, so a large base cannot overflow.
std::int32_t offset(std::int32_t base, std::int64_t by) {
    return clamp_i32(std::int64_t{base} + by);
}

// Fills in what the popup's gadgets share, above all the sheet of the build icons; flags are left
// to the caller.
assets::Gadget piece(std::int64_t id, std::uint8_t kind, std::int64_t x, std::int64_t y, std::int32_t w,
                     std::int32_t h, std::int32_t graphic) {
    assets::Gadget g;
    g.id = clamp_i32(id);
    g.kind = kind;
    g.position = {clamp_i32(x), clamp_i32(y)};
    g.size = {w, h};
    g.graphic = graphic;
    g.block = kBuildIconSheet;
    return g;
}

// Rows with something to build, the lowest first; all locked, the last row.
std::vector<ShownRow> shown_rows(const BuildCategory& category, const std::vector<bool>& available) {
    std::vector<ShownRow> rows;
    std::size_t index = 0;
    for (const auto& row : category.rows) {
        bool any = false;
        for (std::size_t l = 0; l < row.size(); ++l) any = any || is_available(available, index + l);
        if (!row.empty() && any) rows.push_back(ShownRow{index, row.size()});
        // Hidden rows count too, so that an index still fits the category and the available list.
        index += row.size();
    }
    if (rows.empty() && !category.rows.empty()) {
        // The index now stands behind the last button. MILITAR has 10 buttons and 3 in its last
        // row, so that row starts at 10 - 3 = 7.
        rows.push_back(ShownRow{index - category.rows.back().size(), category.rows.back().size()});
    }
    if (rows.size() > kMaxShownRows) rows.resize(kMaxShownRows);
    return rows;
}

// A gadget over the whole 1024 by 768 area, put into the list before the rest of the popup.
void add_catcher(assets::GadgetLayout& layout) {
    assets::Gadget g = piece(kPopupCatcher, 1, 0, 0, 1024, 768, 0);
    g.menu_flag = true;
    layout.gadgets.push_back(g);
}

// The frame's top edge, one strip per row and the bottom edge: first as a
// hatched shadow 4 units off, then the frame itself.
void add_frame(assets::GadgetLayout& layout, std::size_t n, std::int64_t y, std::int32_t base) {
    // The shadow pass comes first, so that all shadow pieces stand before the frame in the list.
    for (const bool shadow : {true, false}) {
        const std::int64_t d = shadow ? 4 : 0;
        const std::uint8_t kind = shadow ? 3 : 2;
        const auto add = [&](std::int64_t id, std::int64_t top, std::int32_t h, std::int32_t graphic) {
            assets::Gadget g = piece(id, kind, 8 + d, top + d, 241, h, graphic);
            g.no_select = true;
            layout.gadgets.push_back(g);
        };
        // With y = 400 and two rows the strips begin at 341 and 282, and the top edge at 400 - 118
        // - 5 = 277 ends where the upper strip begins. The bottom edge lies at 401.
        add(shadow ? kPopupTopShadow : kPopupTop, y - kRowStep * static_cast<std::int64_t>(n) - 5, 5, base);
        for (std::size_t k = 0; k < n; ++k) {
            const std::int64_t row = static_cast<std::int64_t>(k);
            add((shadow ? kPopupStripShadow : kPopupStrip) + row, y - kRowStep - kRowStep * row, 60,
                offset(base, 1));
        }
        add(shadow ? kPopupBottomShadow : kPopupBottom, y + 1, 4, offset(base, 2));
    }
}

// Rows of one or two buttons get a piece of strip that closes them off.
void add_patches(assets::GadgetLayout& layout, const std::vector<ShownRow>& rows, std::int64_t y,
                 std::int32_t base) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (rows[k].count > 2) continue;
        const std::int64_t row = static_cast<std::int64_t>(k);
        // The left edge at -60 brings column 180, the first one that show_popup_patches leaves
        // visible, to x = 120. The third button would begin at 130.
        assets::Gadget g =
            piece(kPopupPatch + row, 2, -60, y - kRowStep - kRowStep * row, 241, 60, offset(base, 1));
        g.no_select = true;
        layout.gadgets.push_back(g);
    }
}

// The pictures; their press gadgets are returned for after all pictures.
std::vector<assets::Gadget> add_buttons(assets::GadgetLayout& layout, const BuildCategory& category,
                                        const std::vector<ShownRow>& rows, const std::vector<bool>& available,
                                        std::int64_t y, std::int32_t base, std::int32_t locked) {
    std::vector<assets::Gadget> presses;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::int64_t top = y - 54 - kRowStep * static_cast<std::int64_t>(k);
        // Places beyond the fourth have no room in the frame, so a longer row is cut here.
        for (std::size_t l = 0; l < std::min(rows[k].count, kButtonsPerRow); ++l) {
            const std::size_t i = rows[k].first + l;
            const std::int64_t x = 16 + 57 * static_cast<std::int64_t>(l);
            const bool open = is_available(available, i);
            const BuildButton* button = category.button_at(i);
            // A locked button shows the common locked picture, and its press gadget below cannot
            // be selected.
            const std::int32_t graphic =
                open && button != nullptr ? button->sprite(base) : offset(base, locked);
            assets::Gadget picture =
                piece(kPopupPicture + static_cast<std::int64_t>(i), 2, x, top, 53, 50, graphic);
            picture.no_select = true;
            layout.gadgets.push_back(picture);
            assets::Gadget press =
                piece(kPopupButton + static_cast<std::int64_t>(i), 2, x, top, 53, 50, offset(base, 3));
            press.no_select = !open;
            press.select_move = true;
            press.press_step = 1;
            presses.push_back(press);
        }
    }
    return presses;
}

// The press gadgets form one radio row: pressing one deselects the others.
void add_presses(assets::GadgetLayout& layout, std::vector<assets::Gadget> presses) {
    // Taken before the first press gadget is added, so it is that gadget's index in the list. One
    // row of four open buttons gives 1 catcher, 6 frame pieces and 4 pictures, hence 11. Nothing
    // may be inserted ahead of it later.
    const std::int32_t first = clamp_i32(static_cast<std::int64_t>(layout.gadgets.size()));
    for (assets::Gadget& g : presses) {
        g.row_flag = true;
        g.base = first;
        layout.gadgets.push_back(g);
    }
}

}  // namespace

assets::GadgetLayout build_popup(const BuildCategory& category, const std::vector<bool>& available,
                                 const assets::Gadget& anchor, std::int32_t base, std::int32_t locked) {
    const std::vector<ShownRow> rows = shown_rows(category, available);
    const std::int64_t y = anchor.position[1];
    assets::GadgetLayout layout;
    add_catcher(layout);
    add_frame(layout, rows.size(), y, base);
    add_patches(layout, rows, y, base);
    // add_buttons puts the pictures into the layout before add_presses starts to count.
    add_presses(layout, add_buttons(layout, category, rows, available, y, base, locked));
    return layout;
}

// Covers the ids of all possible rows, whichever of them have a patch in the popup at hand.
void show_popup_patches(Panel& panel) {
    for (std::int32_t id = kPopupPatch; id <= kPopupPatch + 5; ++id) panel.set_columns(id, 180, 20);
}

}  // namespace tavro::ui
