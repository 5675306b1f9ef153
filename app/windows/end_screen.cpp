/*
 * Drives the score sheet: the constructor takes pictures and the cell count from the layout, adds
 * the arrows and builds the panel, and open derives the tables the rest relies on. Those tables
 * use two kinds of index that must not be mixed: a row is a place in summary.rows, a position is a
 * place in the ranked strip, and `order` turns a position into a row. show and step change the
 * selected row, scroll_strip and the arrows change `offset`, and both paths end by refreshing the
 * cells. draw adds ranks and the hint over the panel, while mouse and back hand a choice to the
 * caller.
 */
#include "app/windows/end_screen.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/panels/banners.h"
#include "halvkit/core/saturate.h"
#include "render/banner.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

// The ids of the layout's live gadgets, sorted, to count the strip's cells
// without a scan per cell.
std::vector<std::int32_t> live_ids(const assets::GadgetLayout& layout) {
    std::vector<std::int32_t> ids;
    for (const assets::Gadget& g : layout.gadgets) {
        // A gadget of kind 0 is not live, so its id is left out and ends the run of cells there.
        if (g.kind != 0) ids.push_back(g.id);
    }
    // take_graphics looks these up with a binary search, which needs them in order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The big banner's and the strip's pictures, and how many cells follow 36051.
void take_graphics(const assets::GadgetLayout& layout, std::int32_t& banner_graphic,
                   std::int32_t& cell_graphic, std::int32_t& cell_press, std::uint64_t& cells) {
    // A gadget the layout lacks leaves its outputs untouched, so the members keep the 0 they start
    // with.
    if (const assets::Gadget* banner = layout.find(EndScreen::kBanner)) banner_graphic = banner->graphic;
    if (const assets::Gadget* cell = layout.find(EndScreen::kFirstCell)) {
        cell_graphic = cell->graphic;
        cell_press = cell->press_step;
    }
    const std::vector<std::int32_t> ids = live_ids(layout);
    // The cells are the unbroken run of ids from 36051: with 36051 to 36054 live and 36055 not,
    // the count is 4. A gap ends it even when later ids exist.
    cells = 0;
    while (std::binary_search(ids.begin(), ids.end(),
                              hc::clamp_i32(std::int64_t{EndScreen::kFirstCell} + cells)))
        ++cells;
}

std::int32_t vertical_centre(const assets::Gadget& g) {
    return hc::clamp_i32(std::int64_t{g.position[1]} + std::int64_t{g.size[1]} / 2);
}

// The arrows for a strip longer than its cells: copies of the transfer
// layout's arrows beside the first and the last cell.
void add_arrows(assets::GadgetLayout& layout, const assets::GadgetLayout* extra, std::uint64_t cells) {
    // Without cells there is nothing to stand beside, and without `extra` nothing to copy.
    if (cells == 0 || extra == nullptr) return;
    const assets::Gadget* first = layout.find(EndScreen::kFirstCell);
    // The last cell's id is one less than first plus count: four cells give 36051 - 1 + 4 = 36054.
    const assets::Gadget* last = layout.find(
        hc::clamp_i32(std::int64_t{EndScreen::kFirstCell} - 1 + static_cast<std::int64_t>(cells)));
    const assets::Gadget* left = extra->find(EndScreen::kLeftModel);
    if (first == nullptr || last == nullptr || left == nullptr) return;
    // Everything is read before the first copy is added: adding may move
    // the layout's gadgets.
    const std::int64_t centre = vertical_centre(*first);
    // Each arrow keeps 6 units from the strip. With the first cell at x 100 and an arrow 20 wide,
    // the left one stands at 100 - 20 - 6 = 74; the right one starts 6 past the last cell's right
    // edge.
    const std::int64_t left_x = std::int64_t{first->position[0]} - left->size[0] - 6;
    const std::int64_t right_x = std::int64_t{last->position[0]} + last->size[0] + 6;
    assets::Gadget arrow = *left;
    // The copy takes the end screen's own id, since mouse and update_strip address the arrows by
    // it.
    arrow.id = EndScreen::kLeftArrow;
    arrow.position = {hc::clamp_i32(left_x), hc::clamp_i32(centre - std::int64_t{arrow.size[1]} / 2)};
    layout.gadgets.push_back(arrow);
    const assets::Gadget* right = extra->find(EndScreen::kRightModel);
    if (right == nullptr) return;
    arrow = *right;
    arrow.id = EndScreen::kRightArrow;
    arrow.position = {hc::clamp_i32(right_x), hc::clamp_i32(centre - std::int64_t{arrow.size[1]} / 2)};
    layout.gadgets.push_back(arrow);
}

// The big banner and the strip's cells both get their art here, so they differ only in the first
// sprite.
render::BannerArt banner_art_of(std::int32_t sprite) {
    render::BannerArt art;
    art.first = static_cast<std::uint32_t>(sprite);
    art.stride = 1;
    art.count = 4;
    art.fallback = 3;
    art.package_arms_first = true;
    return art;
}

// Takes x and y in UI units and turns them into pixels, so callers must not scale them beforehand.
ui::DrawItem centred_text(std::string text, std::int32_t font, std::int64_t x, std::int64_t y, double scale) {
    ui::DrawItem item;
    item.kind = ui::DrawItem::Kind::text;
    item.sheet = font;
    item.colour = 4;
    item.body_colour = -1;
    item.align = ui::Align::centre;
    item.x = ui::to_pixels(x, scale);
    item.y = ui::to_pixels(y, scale);
    item.text = std::move(text);
    return item;
}

}  // namespace

EndScreen::EndScreen(std::optional<assets::GadgetLayout> layout, const assets::GadgetLayout* extra) {
    // Without a layout `panel` stays empty, and the methods that use it test for that.
    if (!layout) return;
    // The cells must be counted before the arrows are added: with ten cells, 36051 to 36060, the
    // new ids 36061 and 36062 would otherwise count as cells eleven and twelve.
    take_graphics(*layout, banner_graphic, cell_graphic, cell_press, cells);
    add_arrows(*layout, extra, cells);
    has_arrows = layout->find(kLeftArrow) != nullptr;
    // The layout is moved away here, so whatever reads it has to come earlier.
    panel.emplace(std::move(*layout), scale);
}

void EndScreen::open(sim::EndScreenSummary given, bool is_preview) {
    // The order of these steps matters: ranks need the sorted order, and show reads strip_mode,
    // order and offset. `banners` should be set by now, because the page and the strip look up
    // their pictures while they are filled.
    summary = std::move(given);
    preview = is_preview;
    bool beyond_colours = false;
    fill_colour_rows(beyond_colours);
    sort_order();
    rank_rows();
    // With four cells, a fifth row or a single row with banner 4 or above switches to the strip,
    // as the colour cells have no place for it.
    strip_mode = summary.rows.size() > cells || beyond_colours;
    offset = 0;
    if (!panel) {
        selected = 0;
        return;
    }
    show_buttons();
    if (strip_mode) {
        update_strip();
    } else {
        show_colour_cells();
    }
    // Opens on the summary's first row, not on the leader; in strip mode the strip then scrolls to
    // wherever that row ranks.
    show(0);
}

void EndScreen::fill_colour_rows(bool& beyond_colours) {
    // Keeps the first row of each colour: banners 2, 0, 2 give colour 2 row 0 and colour 0 row 1.
    // The flag is only ever raised here, so the caller passes it in as false.
    colour_rows.fill(std::nullopt);
    for (std::size_t row = 0; row < summary.rows.size(); ++row) {
        const std::uint16_t banner = summary.rows[row].banner;
        if (banner >= colour_rows.size()) {
            beyond_colours = true;
        } else if (!colour_rows[banner]) {
            colour_rows[banner] = row;
        }
    }
}

void EndScreen::sort_order() {
    // Sorts indices and leaves summary.rows alone, because `selected` and colour_rows hold places
    // in it. The stable sort keeps equal totals in summary order: totals 50, 80, 50 give the order
    // 1, 0, 2.
    order.resize(summary.rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return summary.rows[a].sheet.total > summary.rows[b].sheet.total;
    });
}

void EndScreen::rank_rows() {
    // Equal totals share a rank and the next one skips ahead: 80, 50, 50, 30 rank as 1, 2, 2, 4.
    // Comparing neighbours is enough only because `order` is already sorted. The result is indexed
    // by row, not by position.
    ranks.assign(summary.rows.size(), 0);
    for (std::size_t p = 0; p < order.size(); ++p) {
        const bool tied =
            p > 0 && summary.rows[order[p]].sheet.total == summary.rows[order[p - 1]].sheet.total;
        ranks[order[p]] = tied ? ranks[order[p - 1]] : p + 1;
    }
}

void EndScreen::show_buttons() {
    // A running game offers just the way back into it, a finished one the menu and the mission.
    panel->set_visible(kMenuButton, !preview);
    panel->set_visible(kMissionButton, !preview);
    panel->set_visible(kKeepButton, preview);
}

void EndScreen::show_colour_cells() {
    if (cells == 0) return;
    const bool several = summary.rows.size() >= 2;
    for (std::uint64_t i = 0; i < cells; ++i) {
        const std::int32_t id = hc::clamp_i32(std::int64_t{kFirstCell} + static_cast<std::int64_t>(i));
        // The picture is set on each open, since an earlier strip may have left other banners in
        // these cells. Cell i shows the i-th picture after the first.
        panel->set_graphic(id, hc::clamp_i32(std::int64_t{cell_graphic} + static_cast<std::int64_t>(i)),
                           cell_press, std::nullopt);
        // The size test comes first because a layout may have more cells than there are colours.
        const bool shown = i < colour_rows.size() && !preview && colour_rows[i] && several;
        panel->set_visible(id, shown);
    }
    panel->set_visible(kLeftArrow, false);
    panel->set_visible(kRightArrow, false);
}

void EndScreen::show(std::uint64_t row) {
    // `row` is a place in summary.rows. One out of range changes nothing, so an empty summary
    // leaves the page as it was.
    if (!panel || row >= summary.rows.size()) return;
    selected = row;
    show_page(summary.rows[row]);
    follow_selection();
}

void EndScreen::show_page(const sim::EndScreenRow& row) {
    const sim::ScoreSheet& s = row.sheet;
    // Gadgets 36011 to 36021 take the figures themselves, 36031 to 36039 the points.
    const std::pair<std::int32_t, std::string> numbers[] = {
        {36011, std::to_string(s.cities)},
        {36012, std::to_string(s.inhabitants)},
        {36013, std::to_string(s.monuments)},
        {36014, std::to_string(s.gold)},
        {36015, std::to_string(s.islands)},
        {36016, std::to_string(s.units_killed)},
        {36017, std::to_string(s.units_lost)},
        {36018, std::to_string(s.ships_sunk)},
        {36019, std::to_string(s.ships_lost)},
        {36020, std::to_string(s.victories)},
        {36021, std::to_string(s.bonus_percent) + "%"},
        {36031, std::to_string(s.city_points)},
        {36032, std::to_string(s.class_points)},
        {36033, std::to_string(s.monument_points)},
        {36034, std::to_string(s.gold_points)},
        {36035, std::to_string(s.land_points)},
        {36036, std::to_string(s.battle_points)},
        {36037, std::to_string(s.naval_points)},
        {36038, std::to_string(s.victory_points)},
        {36039, std::to_string(s.bonus_points)},
        {kScore, std::to_string(s.total)},
    };
    for (const auto& [id, text] : numbers) panel->set_text(id, text);
    // A nameless row is called by its number counted from 1, so player 2 reads as 3.
    panel->set_text(
        kName, row.name.empty() ? ui::tr("end.player", {std::to_string(int{row.player} + 1)}) : row.name);
    const render::Banner* banner =
        banners != nullptr && row.banner < banners->banners.size() ? &banners->banners[row.banner] : nullptr;
    set_banner_graphic(*panel, kBanner, banner_art_of(banner_graphic), banner, 0);
}

void EndScreen::follow_selection() {
    if (strip_mode) {
        if (const auto p = position_of(selected)) {
            // Scrolls no further than needed, and not at all when the row is in view. With 4 cells
            // and offset 0, position 6 moves the offset to 6 - 4 + 1 = 3, which shows positions 3
            // to 6.
            if (*p < offset) offset = *p;
            if (cells != 0 && *p >= offset + cells) offset = *p - cells + 1;
        }
        update_strip();
        return;
    }
    for (std::uint64_t i = 0; i < cells; ++i) {
        const std::int32_t id = hc::clamp_i32(std::int64_t{kFirstCell} + static_cast<std::int64_t>(i));
        panel->set_selected(id, i < colour_rows.size() && colour_rows[i] && *colour_rows[i] == selected);
    }
}

void EndScreen::update_strip() {
    if (!panel || !strip_mode) return;
    const std::uint64_t rows = summary.rows.size();
    // Neither a preview nor a lone row has anything to switch between, so the whole strip stays
    // hidden.
    const bool shown = !preview && rows >= 2;
    const render::BannerArt art = banner_art_of(cell_graphic);
    for (std::uint64_t i = 0; i < cells; ++i) {
        const std::int32_t id = hc::clamp_i32(std::int64_t{kFirstCell} + static_cast<std::int64_t>(i));
        const std::uint64_t position = offset + i;
        // Cells past the last row are hidden, not left with the banner they had.
        if (!shown || position >= order.size()) {
            panel->set_visible(id, false);
            continue;
        }
        const sim::EndScreenRow& row = summary.rows[order[position]];
        const render::Banner* banner = banners != nullptr && row.banner < banners->banners.size()
                                           ? &banners->banners[row.banner]
                                           : nullptr;
        panel->set_visible(id, true);
        set_banner_graphic(*panel, id, art, banner, cell_press);
        panel->set_selected(id, order[position] == selected);
    }
    if (!has_arrows) return;
    const bool arrows = shown && rows > cells;
    panel->set_visible(kLeftArrow, arrows);
    panel->set_visible(kRightArrow, arrows);
    panel->set_disabled(kLeftArrow, offset == 0);
    // At the end of the list the right arrow is off: 4 cells at offset 3 reach all of 7 rows.
    panel->set_disabled(kRightArrow, cells + offset >= rows);
}

std::uint64_t EndScreen::largest_offset() const {
    const std::uint64_t rows = summary.rows.size();
    // The comparison keeps the unsigned difference from wrapping when the rows fit: 7 rows in 4
    // cells give 3, 2 rows give 0.
    return rows > cells ? rows - cells : 0;
}

std::optional<std::size_t> EndScreen::position_of(std::uint64_t row) const {
    // The reverse of `order`, found by a linear search; none when the row is not listed.
    const auto found = std::find(order.begin(), order.end(), row);
    if (found == order.end()) return std::nullopt;
    return static_cast<std::size_t>(found - order.begin());
}

void EndScreen::scroll_strip(std::uint64_t position) {
    // Moves only the view; the selected row stays selected and may scroll out of sight.
    offset = std::min(position, largest_offset());
    update_strip();
}

void EndScreen::step(int direction) {
    const std::uint64_t n = summary.rows.size();
    if (n < 2 || preview) return;
    // Going back is adding n - 1 before the modulo, which avoids a negative: of 5 rows, one back
    // from 0 is (0 + 4) % 5 = 4. The strip is walked by rank, the colour cells by summary row.
    const std::uint64_t by = direction >= 0 ? 1 : n - 1;
    if (strip_mode) {
        const std::uint64_t p = position_of(selected).value_or(0);
        show(order[(p + by) % n]);
    } else {
        show((selected + by) % n);
    }
}

void EndScreen::set_scale(double value) {
    // The panel holds its own copy, so both have to change together.
    scale = value;
    if (panel) panel->scale = value;
}

std::optional<EndScreen::Choice> EndScreen::mouse(std::int32_t x, std::int32_t y, bool down) {
    if (!panel) return std::nullopt;
    std::optional<Choice> choice;
    for (const ui::PanelEvent& event : panel->mouse(x, y, down)) {
        // Strip clicks are dealt with on the spot and give no choice; only the three buttons do.
        // Should one call bring several button clicks, the last one counts.
        if (event.kind != ui::PanelEvent::Kind::click) continue;
        const std::int32_t id = event.id;
        if (id == kMenuButton) {
            choice = Choice::main_menu;
        } else if (id == kMissionButton) {
            choice = Choice::mission;
        } else if (id == kKeepButton) {
            choice = Choice::keep_playing;
        } else if (id == kLeftArrow) {
            if (offset > 0) {
                offset = std::min(offset - 1, largest_offset());
                update_strip();
            }
        } else if (id == kRightArrow) {
            offset = std::min(offset + 1, largest_offset());
            update_strip();
        } else if (id >= kFirstCell && std::int64_t{id} - kFirstCell < static_cast<std::int64_t>(cells)) {
            // A cell's number is a position relative to the offset in strip mode, but a colour
            // otherwise: 36053 is position offset + 2 or colour 2.
            const auto i = static_cast<std::uint64_t>(id - kFirstCell);
            if (strip_mode) {
                if (offset + i < order.size()) show(order[offset + i]);
            } else if (i < colour_rows.size() && colour_rows[i]) {
                show(*colour_rows[i]);
            }
        }
    }
    return choice;
}

std::optional<EndScreen::Choice> EndScreen::back() const {
    if (preview || summary.outcome == sim::kGameWon) return Choice::keep_playing;
    // Without the layout there is no button to leave a lost game by.
    if (!panel) return Choice::main_menu;
    return std::nullopt;
}

std::vector<ui::DrawItem> EndScreen::draw(const ui::Fonts& fonts) const {
    std::vector<ui::DrawItem> items;
    if (panel) {
        items = panel->draw(fonts);
        // The same condition under which update_strip shows banners, so no rank stands under a
        // hidden cell.
        if (strip_mode && !preview && summary.rows.size() >= 2) draw_ranks(items);
    }
    // Stands outside the panel test, so a won game shows the hint even without a layout.
    if (!preview && summary.outcome == sim::kGameWon)
        items.push_back(centred_text(ui::tr("end.continue_hint"), 0, kHintX, hint_bottom(), scale));
    return items;
}

void EndScreen::draw_ranks(std::vector<ui::DrawItem>& items) const {
    if (!panel) return;
    if (const assets::Gadget* name = panel->find(kName); name != nullptr && selected < ranks.size()) {
        const std::string line =
            ui::tr("end.rank", {std::to_string(ranks[selected]), std::to_string(summary.rows.size())});
        items.push_back(centred_text(line, 1, name->position[0],
                                     std::int64_t{name->position[1]} + name->position_offset[1] + 19, scale));
    }
    // Bounded by cells and rows alike, as the strip may be longer than the list.
    for (std::uint64_t i = 0; i < cells && offset + i < order.size(); ++i) {
        const assets::Gadget* cell =
            panel->find(hc::clamp_i32(std::int64_t{kFirstCell} + static_cast<std::int64_t>(i)));
        if (cell == nullptr) continue;
        const std::string place = ui::tr("end.place", {std::to_string(ranks[order[offset + i]])});
        items.push_back(centred_text(place, 1,
                                     std::int64_t{cell->position[0]} + std::int64_t{cell->size[0]} / 2,
                                     std::int64_t{cell->position[1]} + cell->size[1] + 18, scale));
    }
}

std::int32_t EndScreen::hint_bottom() const {
    if (!panel) return kHintBottom;
    const assets::Gadget* score = panel->find(kScore);
    const assets::Gadget* button = panel->find(kMenuButton);
    if (score == nullptr || button == nullptr) return kHintBottom;
    // The hint goes midway between the score's lower edge and the menu button's top, plus 8: edges
    // at 620 and 660 give 648. When they touch or overlap there is no gap, and the fixed place is
    // used.
    const std::int64_t b = std::int64_t{score->position[1]} + score->size[1];
    const std::int64_t t = button->position[1];
    if (b >= t) return kHintBottom;
    return hc::clamp_i32((b + t) / 2 + 8);
}

}  // namespace tavro::app
