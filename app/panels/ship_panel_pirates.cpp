/*
 * Lets a ship deal with the owner of the city in trade_city: buy peace, or pay for an attack on a
 * third player. The first page sets bribe, which selects the variant of the deal page. Both
 * refreshes rebuild bribe_targets, and target_row is an index into that list, so clicks rely on
 * the list left by the latest refresh. Paying appends a diplomacy order and takes no gold here.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/panels/ship_panel_parts.h"
#include "sim/forces/pirates.h"
#include "sim/simulation.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"

namespace tavro::app {
namespace {

constexpr std::int32_t kPeace = 54004, kAttack = 54005;
constexpr std::int32_t kPay = 55004, kDealPriceLabel = 55005, kDealPrice = 55006, kTitle = 55011,
                       kQuestion = 55012, kPeaceNote = 55013, kBanners = 55021, kDealRows = 55031,
                       kLeft = 55041, kRight = 55042;
constexpr std::int32_t kDealShownRows = 3;
constexpr std::uint8_t kBuyPeace = 4, kBuyAttack = 5;

// Collects the indices of active human and computer players other than the panel's own. The bound
// keeps an index within a byte and leaves 255 free, which the pay order sends as third when there
// is no target.
void rebuild_targets(std::vector<std::uint8_t>& targets, const PanelContext& context) {
    targets.clear();
    const sim::World& world = context.world();
    for (std::size_t p = 0; p < world.players.size() && p < 255; ++p) {
        const sim::Player& player = world.players[p];
        if (p == context.player || player.state != sim::PlayerState::active) continue;
        if (player.kind != sim::PlayerKind::human && player.kind != sim::PlayerKind::computer) continue;
        targets.push_back(static_cast<std::uint8_t>(p));
    }
}

// The greatest offset that still fills the rows: 5 targets give 2, while 2 targets give -1, raised
// to 0.
std::int32_t last_scroll(std::size_t count) {
    return std::max<std::int32_t>(0, static_cast<std::int32_t>(count) - kDealShownRows);
}

}  // namespace

// Gives 0 for a missing city and for a row without a target, so 0 does not prove that a deal
// exists; clicked_pirates checks both itself before it compares gold.
std::uint32_t ShipPanel::deal_price(const PanelContext& context) const {
    if (!trade_city) return 0;
    const sim::World& world = context.world();
    const sim::City* city = world.city(trade_city->island, trade_city->number);
    if (city == nullptr) return 0;
    if (!bribe) return sim::pirate_peace_price(world, city->owner, context.player);
    if (target_row < 0 || static_cast<std::size_t>(target_row) >= bribe_targets.size()) return 0;
    return sim::pirate_bribe_price(world, city->owner, context.player,
                                   bribe_targets[static_cast<std::size_t>(target_row)]);
}

void ShipPanel::refresh_pirates(const PanelContext& context) {
    rebuild_targets(bribe_targets, context);
    pirates_page.set_visible(kAttack, !bribe_targets.empty());
}

void ShipPanel::refresh_deal(const PanelContext& context) {
    rebuild_targets(bribe_targets, context);
    ui::Panel& p = deal_page;
    p.set_text(kTitle, context.text("GAME", bribe ? 39 : 41));
    p.set_text(kQuestion, context.text("GAME", bribe ? 40 : 42));
    p.set_visible(kPeaceNote, !bribe);
    p.set_text(kPeaceNote, context.text("GAME", 43));
    p.set_text(kDealPriceLabel, context.text("GAME", 45));
    const auto n = static_cast<std::int32_t>(bribe_targets.size());
    // The list may have shrunk since the last refresh, so row and scroll return to range before
    // the rows and the price read them. With no targets the row becomes 0, which deal_price still
    // rejects because 0 >= 0.
    if (target_row >= n) target_row = 0;
    target_scroll = std::clamp(target_scroll, 0, last_scroll(bribe_targets.size()));
    for (std::int32_t k = 0; k < kDealShownRows; ++k) {
        const std::int32_t e = target_scroll + k;
        const bool shown = bribe && e < n;
        p.set_visible(kBanners + k, shown);
        p.set_visible(kDealRows + k, shown);
        p.set_selected(kDealRows + k, e == target_row);
        if (shown)
            panel_detail::set_player_banner(p, kBanners + k, deal_banner_sprite, context,
                                            bribe_targets[static_cast<std::size_t>(e)]);
    }
    p.set_visible(kLeft, bribe && n > kDealShownRows);
    p.set_visible(kRight, bribe && n > kDealShownRows);
    p.set_disabled(kLeft, target_scroll == 0);
    p.set_disabled(kRight, target_scroll + kDealShownRows >= n);
    p.set_text(kDealPrice, std::to_string(deal_price(context)));
}

void ShipPanel::clicked_pirates(std::int32_t id, const sim::Ship& s, const PanelContext& context,
                                std::vector<sim::Command>& orders) {
    if (page == pirates) {
        if (id == kPeace || (id == kAttack && !bribe_targets.empty())) {
            bribe = id == kAttack;
            page = pirate_deal;
        }
        return;
    }
    if (id >= kDealRows && id < kDealRows + kDealShownRows) {
        target_row = target_scroll + (id - kDealRows);
        return;
    }
    if (id == kLeft || id == kRight) {
        const std::int32_t moved = target_scroll + (id == kLeft ? -1 : 1);
        target_scroll = std::clamp(moved, 0, last_scroll(bribe_targets.size()));
        // Keeps the choice inside the visible window: with 5 targets and row 0 chosen, scrolling
        // from 0 to 1 makes row 1 the target, which also changes the price.
        target_row = std::clamp(target_row, target_scroll, target_scroll + kDealShownRows - 1);
        return;
    }
    if (id != kPay || !trade_city) return;
    const sim::World& world = context.world();
    const sim::City* city = world.city(trade_city->island, trade_city->number);
    if (city == nullptr) return;
    const bool target_ok = target_row >= 0 && static_cast<std::size_t>(target_row) < bribe_targets.size();
    if (bribe && !target_ok) return;
    // A player index outside the list counts as having no gold.
    const std::int64_t money = context.player < world.players.size() ? world.players[context.player].gold : 0;
    if (money < std::int64_t{deal_price(context)}) return;
    sim::DiplomacyOrder order;
    order.player = context.player;
    order.other = city->owner;
    order.kind = bribe ? kBuyAttack : kBuyPeace;
    order.level = 1;
    order.friendly = true;
    order.ship = s.id;
    order.third = bribe ? bribe_targets[static_cast<std::size_t>(target_row)] : 255;
    orders.emplace_back(order);
    page = ship;
}

}  // namespace tavro::app
