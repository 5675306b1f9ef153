/*
 * Fills the information page's gadgets and turns its clicks into requests. The constructor first
 * passes the layout through `info_layout`, so the panel already holds the added button when the
 * fixed labels are written, and then keeps the banner and trend sprites as the layout names them.
 * `refresh` starts from those stored sprites whenever it draws the figures. `set_points` leaves
 * its permission in `rating_allowed`, which `mouse` and `help` read later. A click either returns
 * a view to open or raises a request flag, which nothing here lowers again.
 */
#include "app/hud/info_panel.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "app/panels/banners.h"
#include "halvkit/core/saturate.h"
#include "render/banner.h"
#include "sim/towns/upkeep.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

// The row labels and the line of "GAME" each shows.
constexpr std::array<std::pair<std::int32_t, std::size_t>, 8> kInfoRows{{
    {57005, 15},
    {57008, 19},
    {57011, 18},
    {57014, 72},
    {57017, 64},
    {57020, 65},
    {57023, 80},
    {57026, 82},
}};
// The seven figures in the order of `PlayerFigures`.
constexpr std::array<std::int32_t, 7> kFigureGadgets{57006, 57009, 57012, 57015, 57018, 57021, 57024};
constexpr std::size_t kTitleLine = 38;

// Saturates instead of wrapping: 40000 becomes 32767.
std::int16_t clamp_i16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// Both ends of the id range are included. The subtraction runs in 64 bits, so it cannot overflow
// before the clamp.
void move_up(assets::GadgetLayout& layout, std::int32_t first, std::int32_t last, std::int64_t by) {
    for (assets::Gadget& g : layout.gadgets) {
        if (g.id >= first && g.id <= last) g.position[1] = hc::clamp_i32(std::int64_t{g.position[1]} - by);
    }
}

}  // namespace

assets::GadgetLayout info_layout(assets::GadgetLayout layout) {
    const assets::Gadget* points = layout.find(InfoPanel::kPointsLabel);
    if (points == nullptr) return layout;
    // Copied by value before the moves: the button's place derives from the label's old position,
    // and `push_back` may reallocate the list that `points` looks into. A label at y 300 goes to
    // 290 and the button to 327.
    const assets::Gadget model = *points;
    // The balance row rises by 5 and the points row by 10, so each of the two gaps shrinks by 5.
    move_up(layout, 57023, 57025, 5);
    move_up(layout, 57026, 57028, 10);
    assets::Gadget button = model;
    button.id = InfoPanel::kGoodsBalance;
    button.kind = 5;
    button.colour = {6, 3};
    button.no_select = false;
    button.position_offset[1] = clamp_i16(std::int64_t{model.position_offset[1]} - 7);
    button.position[1] = hc::clamp_i32(std::int64_t{model.position[1]} + 27);
    button.size = {190, 24};
    layout.gadgets.push_back(button);
    return layout;
}

InfoPanel::InfoPanel(assets::GadgetLayout layout, const assets::TextTable* texts)
    : panel(info_layout(std::move(layout)), 1.0) {
    // Without texts the section stays empty and `game_line` returns empty labels.
    if (texts != nullptr) game_texts = texts->section("GAME");
    panel.set_text(kTitle, game_line(kTitleLine));
    for (const auto& [gadget, line] : kInfoRows) panel.set_text(gadget, game_line(line));
    // `refresh` replaces the graphics on the panel, so the layout's numbers are kept apart as the
    // base to count from. They stay 0 if the gadget is absent.
    if (const assets::Gadget* banner = panel.layout().find(kBanner)) banner_sprite = banner->graphic;
    if (const assets::Gadget* trend = panel.layout().find(kTrend)) trend_sprite = trend->graphic;
}

std::string InfoPanel::game_line(std::size_t line) const {
    return line < game_texts.size() ? game_texts[line] : std::string{};
}

void InfoPanel::set_points(std::int64_t points, bool allowed) {
    panel.set_text(kPoints, std::to_string(points));
    panel.set_disabled(kRating, !allowed);
    rating_allowed = allowed;
}

std::optional<Selection::Kind> InfoPanel::mouse(std::int32_t x, std::int32_t y, bool down) {
    std::optional<Selection::Kind> kind;
    for (const ui::PanelEvent& event : panel.mouse(x, y, down)) {
        if (event.kind != ui::PanelEvent::Kind::click) continue;
        switch (event.id) {
            case kTreaties:
                kind = Selection::Kind::diplomacy;
                break;
            case kShips:
                kind = Selection::Kind::ship_list;
                break;
            case kTowns:
                kind = Selection::Kind::city_list;
                break;
            case kRating:
                // The panel draws the button disabled but still reports it.
                if (rating_allowed) rating_requested = true;
                break;
            case kGoodsBalance:
                stats_requested = true;
                break;
            default:
                break;
        }
    }
    // Read after the events, so the highlight follows the pointer's newest position.
    const std::optional<std::int32_t> hovered = panel.hovered();
    panel.set_selected(kGoodsBalance, hovered && *hovered == kGoodsBalance);
    return kind;
}

std::optional<std::string> InfoPanel::help(const std::vector<std::string>& lines) const {
    const std::optional<std::int32_t> hovered = panel.hovered();
    if (!hovered) return std::nullopt;
    const auto line = [&lines](std::size_t n) -> std::optional<std::string> {
        if (n >= lines.size()) return std::nullopt;
        return lines[n];
    };
    switch (*hovered) {
        case kRating:
            return rating_allowed ? line(217) : std::optional<std::string>(ui::tr("info.rating_alone"));
        case kTreaties:
            return line(216);
        case kShips:
            return line(214);
        case kTowns:
            return line(215);
        case kGoodsBalance:
            return ui::tr("stats.open_help");
        default:
            return std::nullopt;
    }
}

void InfoPanel::refresh(const sim::PlayerFigures& figures, const render::Banner* banner) {
    // The order must match `kFigureGadgets`, as both are walked by the same index: the balance is
    // entry 6 and lands in 57024.
    const std::array<std::int64_t, 7> values{
        figures.inhabitants,  figures.taxes,          figures.running_costs, figures.upkeep,
        figures.trade_income, figures.trade_expenses, figures.balance};
    for (std::size_t k = 0; k < values.size(); ++k)
        panel.set_text(kFigureGadgets[k], std::to_string(values[k]));
    panel.set_visible(kBannerBack, banner != nullptr);
    panel.set_visible(kBanner, banner != nullptr);
    // A negative sprite number would turn into a huge unsigned one, so it is raised to 0 first.
    const render::BannerArt art{static_cast<std::uint32_t>(std::max(banner_sprite, 0)), 1, 4, 3, {}, true};
    set_banner_graphic(panel, kBannerBack, art, banner, 0);
    set_banner_graphic(panel, kBanner, art, banner, 0);
    // A negative balance takes the sprite after the layout's own, while zero keeps it: with base
    // 120, a balance of -5 shows 121. Widening first keeps the + 1 from overflowing.
    const std::int64_t trend = figures.balance < 0 ? std::int64_t{trend_sprite} + 1 : trend_sprite;
    panel.set_graphic(kTrend, hc::clamp_i32(trend), 0, std::nullopt);
    panel.set_text(kGoodsBalance, ui::tr("stats.open"));
}

}  // namespace tavro::app
