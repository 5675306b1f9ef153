/*
 * Runs the two pages on which a ship exchanges goods with a city: plain transfer, and trade at the
 * city's prices. The refresh methods draw stock, offers and holds, and the click methods turn the
 * current selection into CargoTransfer orders built in one place. The selected hold and sale row
 * are members shared by drawing, clicks and help, while tab, goods row and step size are read back
 * from the panel's selected gadgets. refresh_trade must have run before a purchase, because it
 * fills the list of wares that the sale rows index. Amounts are in units of 32 to the ton.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "app/panels/ship_panel_parts.h"
#include "app/windows/display_names.h"
#include "assets/building_table.h"
#include "assets/goods.h"
#include "sim/fleet/cargo.h"
#include "sim/simulation.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"
#include "ui/format_text.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace {

using panel_detail::reserved_of;
using panel_detail::stock_of;
using panel_detail::trade_of;

// The transfer page.
constexpr std::int32_t kLoad = 45001, kUnload = 45002, kTransferSteps = 45003, kScrollUp = 45007,
                       kScrollDown = 45008, kRowIcons = 45011, kRows = 45031, kRowBars = 45131,
                       kTransferIcons = 45051, kTransferBars = 45091, kTransferHolds = 45071,
                       kTransferShip = 45122, kTransferCity = 45124, kTabs = 45141;
// The trade page.
constexpr std::int32_t kBuy = 33001, kSell = 33002, kTradeSteps = 33003, kSaleIcons = 33011,
                       kSaleButtons = 33031, kSaleBars = 33131, kTradeIcons = 33051, kTradeBars = 33091,
                       kTradeHolds = 33071, kSaleName = 33111, kSalePrice = 33112, kSaleLabel = 33113,
                       kBuysName = 33114, kBuysPrice = 33115, kBuysLabel = 33116, kTradeShip = 33122,
                       kTradeCity = 33124;
// Goods rows visible at once on the transfer page; longer tabs scroll.
constexpr std::int32_t kRowCount = 4;
constexpr std::int32_t kSaleRows = 8;

// Both ends belong to the tab. Code that takes last - first therefore gets one less than the
// number of wares, which is why it compares with 3 although four rows are shown.
struct Tab {
    std::int32_t first = 0;
    std::int32_t last = 0;
};
// The goods tabs of the transfer page, by scroll index.
constexpr std::array<Tab, 4> kTabWares = {{{22, 24}, {11, 13}, {14, 21}, {2, 10}}};

// The tabs aren't in order of ware number, so the ranges are searched. A ware outside them falls
// back to tab 0.
std::int32_t tab_of(std::uint8_t ware) {
    for (std::int32_t t = 0; t < 4; ++t) {
        if (ware >= kTabWares[t].first && ware <= kTabWares[t].last) return t;
    }
    return 0;
}

// The owner is checked against the player list first, so a city whose owner number lies outside it
// counts as not native and isn't looked up.
bool natives_city(const sim::City& city, const PanelContext& context) {
    const sim::World& world = context.world();
    return city.owner < world.players.size() &&
           world.behaviour_of_player(city.owner) == sim::FactionBehaviour::natives;
}

// Returns null for an index outside the cargo list, which can happen because the pages have eight
// hold buttons whatever the list's length. The pointer refers into the ship and is valid as long
// as its cargo isn't changed.
const sim::CargoSlot* hold_at(const sim::Ship& ship, std::int32_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= ship.cargo.size()) return nullptr;
    return &ship.cargo[static_cast<std::size_t>(i)];
}

// Accepts the null that hold_at may return, so callers can pass its result on directly and use the
// pointer once this is true.
bool carries_trade_ware(const sim::CargoSlot* hold, const PanelContext& context) {
    return hold != nullptr && hold->amount != 0 && context.world().goods.is_trade(hold->ware);
}

std::string ship_name_line(const sim::Ship& ship, const PanelContext& context) {
    return ship.figure == sim::Ship::kTradeCart ? ui::tr("cart.name_help", {})
                                                : panel_detail::bar_line(context, 10);
}

// Drops what doesn't make a full ton but doesn't round the rest: 31 gives 0, 50 stays 50. Negative
// differences also become 0, so callers can subtract without testing first.
std::uint32_t below_ton_is_none(std::int64_t amount) {
    return amount < 32 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(amount, UINT32_MAX));
}

std::string ware_line(const PanelContext& context, std::int64_t amount, std::uint8_t ware) {
    const std::string name = context.text("WARE", ware);
    return ui::format_text(context.text("GAME", 50),
                           {static_cast<long long>(amount / 32), std::string_view(name)});
}

}  // namespace

// What the city parts with is its stock less the reserved and the kept amount. With 320 in stock,
// 64 reserved and 200 to keep, 56 are left; with 240 to keep, the remaining 16 are under a ton and
// give 0. The 64-bit sum may go negative without wrapping.
std::uint32_t ShipPanel::sellable(const sim::City& city, std::uint8_t ware) {
    const sim::City::Trade* t = trade_of(city, ware);
    if (t == nullptr || t->sell == 0) return 0;
    return below_ton_is_none(std::int64_t{stock_of(city, ware)} - reserved_of(city, ware) - t->keep);
}

std::uint32_t ShipPanel::buyable(const sim::City& city, std::uint8_t ware) {
    const sim::City::Trade* t = trade_of(city, ware);
    if (t == nullptr || t->buy == 0) return 0;
    const std::int64_t stock = stock_of(city, ware);
    // Reserved goods don't count towards the target, so they are added to what is wanted. With
    // buy_up_to 320, stock 200 and 40 reserved, the city wants 160; a capacity of 300 leaves room
    // for 100, so the result is 100.
    const std::int64_t wanted = std::int64_t{t->buy_up_to} - stock + reserved_of(city, ware);
    const std::int64_t room = below_ton_is_none(std::int64_t{city.capacity} - stock);
    return below_ton_is_none(std::min(wanted, room));
}

// The panel's selected gadget is the one record of the open tab, so there is no member to keep in
// step. With none selected, tab 0 is used.
std::int32_t ShipPanel::current_tab() const {
    for (std::int32_t t = 0; t < 4; ++t) {
        if (transfer_page.selected(kTabs + t)) return t;
    }
    return 0;
}

// Returns 0 for a row past the end of the tab, which the callers treat as an empty row. Tab 0 has
// the wares 22 to 24, so its row 3 would be 25 and gives 0.
std::uint8_t ShipPanel::kontor_ware(std::int32_t row) const {
    const std::int32_t tab = current_tab();
    const Tab& wares = kTabWares[static_cast<std::size_t>(tab)];
    const std::int64_t ware = std::int64_t{wares.first} + tab_scroll[static_cast<std::size_t>(tab)] + row;
    return ware >= wares.first && ware <= wares.last ? static_cast<std::uint8_t>(ware) : 0;
}

// Reads the first selected of four neighbouring step buttons, on whichever page is passed. With
// none selected the first step applies.
std::uint32_t ShipPanel::step(const ui::Panel& page_panel, std::int32_t first) const {
    for (std::int32_t i = 0; i < 4; ++i) {
        if (page_panel.selected(first + i)) return kSteps[static_cast<std::size_t>(i)];
    }
    return kSteps[0];
}

// Brings a ware into view and selects its row. The tab and the scroll must be set before the row
// loop, because kontor_ware works from both.
void ShipPanel::show_ware(std::uint8_t ware) {
    const std::int32_t tab = tab_of(ware);
    for (std::int32_t t = 0; t < 4; ++t) transfer_page.set_selected(kTabs + t, t == tab);
    const Tab& wares = kTabWares[static_cast<std::size_t>(tab)];
    const std::int32_t count = wares.last - wares.first;
    // Puts the ware in the second row where the ends allow it. In the tab from 14 to 21, ware 18
    // gives a scroll of 3 and rows 17 to 20; ware 14 gives 0 and ware 21 gives 4, the furthest
    // scroll. Tabs with up to four wares don't scroll.
    if (count > 3)
        tab_scroll[static_cast<std::size_t>(tab)] =
            std::clamp<std::int32_t>(ware - wares.first - 1, 0, count - 3);
    for (std::int32_t i = 0; i < kRowCount; ++i)
        transfer_page.set_selected(kRows + i, kontor_ware(i) == ware);
}

void ShipPanel::refresh_transfer(const sim::Ship& s, const sim::City& city, const PanelContext& context) {
    ui::Panel& p = transfer_page;
    p.set_text(kTransferShip, ship_name(s));
    p.set_text(kTransferCity, city_name(city));
    const std::int32_t tab = current_tab();
    const Tab& wares = kTabWares[static_cast<std::size_t>(tab)];
    const std::int32_t count = wares.last - wares.first;
    const std::int32_t scroll = tab_scroll[static_cast<std::size_t>(tab)];
    // The arrows vanish at the ends of the list. For the wares 2 to 10 the count is 8, so the down
    // arrow shows until the scroll reaches 5, when the last row is ware 10.
    p.set_visible(kScrollUp, scroll > 0 && count > 3);
    p.set_visible(kScrollDown, scroll < count - 3 && count > 3);
    // Serves as the full length of the bars, so it is kept at 1 or more even for a city with no
    // capacity.
    const std::int64_t capacity = std::max<std::int64_t>(1, city.capacity);
    for (std::int32_t i = 0; i < kRowCount; ++i) {
        const std::uint8_t ware = kontor_ware(i);
        p.set_visible(kRowIcons + i, true);
        p.set_visible(kRows + i, ware != 0);
        p.set_visible(kRowBars + i, ware != 0);
        // A row past the end keeps an empty icon but loses its button and bar. Its icon is enabled
        // again in case the ware shown there before had no stock.
        if (ware == 0) {
            p.set_graphic(kRowIcons + i, empty_ware_sprite, 0, std::nullopt);
            p.set_disabled(kRowIcons + i, false);
            continue;
        }
        const std::uint32_t stock = stock_of(city, ware);
        p.set_graphic(kRowIcons + i, ui::ware_sprite(ware_sheet, context.world().goods, ware), 0,
                      std::nullopt);
        p.set_disabled(kRowIcons + i, stock == 0);
        // Stock above the capacity draws a full bar.
        panel_detail::set_bar(p, kRowBars + i, std::min<std::int64_t>(capacity, stock), capacity);
    }
    holds(p, s, context, {kTransferIcons, kTransferBars, kTransferHolds}, true);
    for (std::int32_t i = 0; i < 8; ++i) p.set_selected(kTransferHolds + i, i == hold);
}

void ShipPanel::refresh_trade(const sim::Ship& s, const sim::City& city, const PanelContext& context) {
    ui::Panel& p = trade_page;
    const sim::World& world = context.world();
    panel_detail::set_city_plate(p, city, context);
    p.set_text(kTradeShip, ship_name(s));
    p.set_text(kTradeCity, city_name(city));
    std::int32_t rows = kSaleRows;
    if (const assets::BuildingType* kontor =
            context.buildings != nullptr ? sim::kontor_of(world, *context.buildings, city) : nullptr) {
        // The number of sale rows follows the first max_ware value, up to eight. If both values
        // are 0, or no kontor is found, the eight rows stay.
        if (kontor->max_ware[0] != 0 || kontor->max_ware[1] != 0)
            rows = static_cast<std::int32_t>(std::min<std::int64_t>(kSaleRows, kontor->max_ware[0]));
    }
    // Rebuilt on each refresh in the order of the goods list. Clicks and help look wares up here
    // by row number, so the list has to match what the rows display.
    sale_wares.clear();
    for (const std::uint8_t w : world.goods.wares) {
        if (sellable(city, w) != 0) sale_wares.push_back(w);
    }
    const bool natives = natives_city(city, context);
    // The sale bars are measured against the city's whole capacity, so they can be compared with
    // one another.
    const std::int64_t capacity = std::max<std::int64_t>(1, city.capacity);
    for (std::int32_t i = 0; i < kSaleRows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const bool shown = i < rows;
        const bool listed = shown && at < sale_wares.size();
        p.set_visible(kSaleIcons + i, shown);
        p.set_visible(kSaleButtons + i, shown);
        p.set_selected(kSaleButtons + i, i == sale_row);
        p.set_visible(kSaleBars + i, listed);
        if (!shown) continue;
        if (!listed) {
            p.set_graphic(kSaleIcons + i, empty_ware_sprite, 0, std::nullopt);
            continue;
        }
        const std::uint8_t w = sale_wares[at];
        p.set_graphic(kSaleIcons + i, ui::ware_sprite(ware_sheet, world.goods, w), 0, std::nullopt);
        panel_detail::set_bar(p, kSaleBars + i, std::min<std::int64_t>(capacity, sellable(city, w)),
                              capacity);
    }
    // The selected row may lie beyond the list once a ware has sold out. The selection is then
    // kept, but the offer is hidden and the buy button disabled.
    const bool offered = sale_row >= 0 && static_cast<std::size_t>(sale_row) < sale_wares.size();
    p.set_visible(kSaleName, offered);
    // Prices are left out in a natives' city, while the name of the ware still appears.
    p.set_visible(kSalePrice, offered && !natives);
    p.set_visible(kSaleLabel, offered && !natives);
    p.set_disabled(kBuy, !offered);
    if (offered) {
        const std::uint8_t w = sale_wares[static_cast<std::size_t>(sale_row)];
        p.set_text(kSaleName, context.text("WARE", w));
        const sim::City::Trade* t = trade_of(city, w);
        p.set_text(kSalePrice, std::to_string(t != nullptr ? t->sell_price : 0));
    }
    holds(p, s, context, {kTradeIcons, kTradeBars, kTradeHolds}, true);
    // A hold number that doesn't fit this ship goes back to 0. The max before the cast keeps a
    // negative number from turning into a huge index.
    if (static_cast<std::size_t>(std::max(hold, 0)) >= s.cargo.size() || hold < 0) hold = 0;
    for (std::int32_t i = 0; i < 8; ++i) p.set_selected(kTradeHolds + i, i == hold);
    const sim::CargoSlot* h = hold_at(s, hold);
    // An empty hold may still name a ware, so the amount decides whether there is anything to
    // sell.
    const std::uint8_t ware = h != nullptr && h->amount != 0 ? h->ware : 0;
    const sim::City::Trade* t = trade_of(city, ware);
    // Tells whether the city takes the ware in the selected hold. It includes the null test for t,
    // so the price can be read below without another one.
    const bool bought =
        world.goods.is_trade(ware) && t != nullptr && t->buy != 0 && buyable(city, ware) >= 32;
    p.set_visible(kBuysName, bought);
    p.set_visible(kBuysPrice, bought && !natives);
    p.set_visible(kBuysLabel, bought && !natives);
    p.set_disabled(kSell, !bought);
    if (bought) {
        p.set_text(kBuysName, context.text("WARE", ware));
        p.set_text(kBuysPrice, std::to_string(t->buy_price));
    }
}

// Direction is given by to_ship. When unloading, the slot names the hold to empty; when loading,
// the callers pass kAllSlots. The city fields keep their defaults if no trade city is set.
sim::CargoTransfer ShipPanel::transfer_order(const sim::Ship& s, const PanelContext& context,
                                             std::uint8_t ware, bool to_ship, std::uint32_t amount,
                                             std::uint8_t slot) const {
    sim::CargoTransfer order;
    order.player = context.player;
    order.ship = s.id;
    order.ware = ware;
    order.to_ship = to_ship;
    order.amount = amount;
    order.slot = slot;
    if (trade_city) {
        order.city_island = trade_city->island;
        order.city = trade_city->number;
    }
    return order;
}

// Tabs and goods rows have no branch here, as their state is read from the panel when it is
// needed.
void ShipPanel::clicked_transfer(std::int32_t id, const sim::Ship& s, const PanelContext& context,
                                 std::vector<sim::Command>& orders) {
    const std::int32_t tab = current_tab();
    const Tab& wares = kTabWares[static_cast<std::size_t>(tab)];
    const std::int32_t count = wares.last - wares.first;
    // A reference, so the arrow buttons change the stored scroll. Each tab has its own, and
    // returning to a tab finds it where it was left.
    std::int32_t& scroll = tab_scroll[static_cast<std::size_t>(tab)];
    if (id == kScrollUp) {
        scroll = std::max(0, scroll - 1);
    } else if (id == kScrollDown) {
        scroll = std::min(std::max(0, count - 3), scroll + 1);
    } else if (id >= kTransferHolds && id < kTransferHolds + 8) {
        hold = id - kTransferHolds;
        const sim::CargoSlot* h = hold_at(s, hold);
        // Selecting a loaded hold also turns the goods list to its ware, so that the city's stock
        // of it is in view.
        if (carries_trade_ware(h, context)) show_ware(h->ware);
    } else if (id == kUnload) {
        const sim::CargoSlot* h = hold_at(s, hold);
        if (!carries_trade_ware(h, context)) return;
        show_ware(h->ware);
        // The step is cut to what the hold has: 50 units with a step of 320 give an order for 50.
        // The cast is sound because hold_at has already accepted the index.
        orders.emplace_back(transfer_order(s, context, h->ware, false,
                                           std::min(h->amount, step(transfer_page, kTransferSteps)),
                                           static_cast<std::uint8_t>(hold)));
    } else if (id == kLoad) {
        std::uint8_t ware = 0;
        // The ware is worked out from the selected row at the moment of the click, so it follows
        // any scrolling or change of tab since the row was selected. The full step is ordered,
        // without comparing it with the stock here.
        for (std::int32_t i = 0; i < kRowCount; ++i) {
            if (transfer_page.selected(kRows + i)) ware = kontor_ware(i);
        }
        if (!context.world().goods.is_trade(ware)) return;
        orders.emplace_back(
            transfer_order(s, context, ware, true, step(transfer_page, kTransferSteps), sim::kAllSlots));
    }
}

// Row and hold buttons just move the selection; the details beside them follow with the next
// refresh_trade.
void ShipPanel::clicked_trade(std::int32_t id, const sim::Ship& s, const PanelContext& context,
                              std::vector<sim::Command>& orders) {
    if (id >= kSaleButtons && id < kSaleButtons + kSaleRows) {
        sale_row = id - kSaleButtons;
    } else if (id >= kTradeHolds && id < kTradeHolds + 8) {
        hold = id - kTradeHolds;
    } else if (id == kSell) {
        const sim::CargoSlot* h = hold_at(s, hold);
        if (!carries_trade_ware(h, context)) return;
        orders.emplace_back(transfer_order(s, context, h->ware, false,
                                           std::min(h->amount, step(trade_page, kTradeSteps)),
                                           static_cast<std::uint8_t>(hold)));
    } else if (id == kBuy) {
        // The list may have become shorter since the row was chosen, so the row is tested before
        // it is used as an index.
        if (sale_row < 0 || static_cast<std::size_t>(sale_row) >= sale_wares.size()) return;
        orders.emplace_back(transfer_order(s, context, sale_wares[static_cast<std::size_t>(sale_row)], true,
                                           step(trade_page, kTradeSteps), sim::kAllSlots));
    }
}

// The city is looked up again for each call and may be null, so texts that need its stock or
// prices are skipped or replaced by simpler ones.
std::optional<std::string> ShipPanel::trade_help(std::int32_t gadget, const sim::Ship& s,
                                                 const PanelContext& context) const {
    const auto bar = [&context](std::size_t line) { return panel_detail::bar_line(context, line); };
    const sim::City* city =
        trade_city ? context.world().city(trade_city->island, trade_city->number) : nullptr;
    if (gadget == kTransferShip || gadget == kTradeShip) return ship_name_line(s, context);
    if (gadget == kTransferCity || gadget == kTradeCity) return bar(11);
    const bool on_transfer = page == transfer;
    const std::int32_t holds_first = on_transfer ? kTransferHolds : kTradeHolds;
    if (gadget >= holds_first && gadget < holds_first + 8) {
        const sim::CargoSlot* h = hold_at(s, gadget - holds_first);
        if (h == nullptr) return std::nullopt;
        // Empty holds and land units have no trade terms, so they get the same help as on the ship
        // page.
        const bool plain = h->ware == 0 || h->amount == 0 || assets::kWareGroups[h->ware] == 2;
        if (on_transfer || plain || city == nullptr) return panel_detail::hold_help(*h, context);
        const std::string name = context.text("WARE", h->ware);
        const auto tons = static_cast<long long>(h->amount / 32);
        // On the trade page the text depends on the city's demand. With 96 units in the hold and
        // 160 wanted, it gives 3 tons, the name, 5 tons and the price. If nothing is wanted now, a
        // different text tells whether the city buys the ware at all.
        const std::uint32_t wanted = buyable(*city, h->ware);
        const sim::City::Trade* t = trade_of(*city, h->ware);
        if (wanted > 0 && t != nullptr) {
            return ui::format_text(context.text("GAME", natives_city(*city, context) ? 69 : 70),
                                   {tons, std::string_view(name), static_cast<long long>(wanted / 32),
                                    static_cast<long long>(t->buy_price)});
        }
        const bool buys = t != nullptr && t->buy != 0;
        return ui::format_text(context.text("GAME", buys ? 67 : 68), {tons, std::string_view(name)});
    }
    if (on_transfer) {
        if (gadget == kLoad) return bar(158);
        if (gadget == kUnload) return bar(160);
        if (gadget == kScrollUp || gadget == kScrollDown) return bar(165);
        if (gadget >= kTransferSteps && gadget < kTransferSteps + 4)
            return bar(static_cast<std::size_t>(49 + gadget - kTransferSteps));
        if (gadget >= kTabs && gadget < kTabs + 4) return bar(static_cast<std::size_t>(161 + gadget - kTabs));
        if (gadget >= kRows && gadget < kRows + kRowCount) {
            const std::uint8_t ware = kontor_ware(gadget - kRows);
            if (ware == 0 || city == nullptr) return std::nullopt;
            const std::uint32_t stock = stock_of(*city, ware);
            // Less than a ton would read as 0 tons, so the ware is then given by name alone.
            return stock >= 32 ? ware_line(context, stock, ware) : context.text("WARE", ware);
        }
        return std::nullopt;
    }
    const bool natives = city != nullptr && natives_city(*city, context);
    if (gadget == kBuy) return bar(natives ? 47 : 45);
    if (gadget == kSell) return bar(natives ? 48 : 46);
    if (gadget >= kTradeSteps && gadget < kTradeSteps + 4)
        return bar(static_cast<std::size_t>(49 + gadget - kTradeSteps));
    if (gadget >= kSaleButtons && gadget < kSaleButtons + kSaleRows && city != nullptr) {
        const auto k = static_cast<std::size_t>(gadget - kSaleButtons);
        if (k >= sale_wares.size()) return std::nullopt;
        // The ware comes from the last refresh, but the amount is worked out anew, so the help can
        // be ahead of the bar.
        return ware_line(context, sellable(*city, sale_wares[k]), sale_wares[k]);
    }
    return std::nullopt;
}

}  // namespace tavro::app
