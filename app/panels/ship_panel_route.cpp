/*
 * Edits the stops and wares of a ship's or trade cart's route. The refresh methods show the route
 * in gadgets; the click handlers either change the panel's own state, such as page, detail and
 * armed_stop, or append RouteEdit orders, and the route itself is not written here. Drawing,
 * clicks and help all take their link between gadgets and entries from entry_records, so they
 * agree on what a gadget means. An armed stop or copy mode takes effect in picked, which receives
 * a map position.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/panels/banners.h"
#include "app/panels/ship_panel_parts.h"
#include "app/windows/display_names.h"
#include "assets/goods.h"
#include "render/banner.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/trade_carts.h"
#include "sim/simulation.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"
#include "ui/format_text.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace {

using panel_detail::stock_of;
using panel_detail::trade_of;

// Rows add 0 to 3 to a base id, and the six gadgets of an entry lie 10 apart. From kDetail the
// eight entries of one stop add 0 to 7, so a run of more than ten would overlap the next gadget.
constexpr std::int32_t kRowBackground = 58001, kStopName = 58011, kBannerA = 58021, kBannerB = 58031,
                       kStopButton = 58041, kFirstEntry = 58101, kSecondEntry = 58201, kPlus = 58311,
                       kPlusFrame = 58321, kPlusInner = 58331, kDetail = 58410, kCopyButton = 58301,
                       kPrevious = 58302, kNext = 58303, kToShip = 58304;
constexpr std::uint8_t kStops = 8;

// Route edit operations.
constexpr std::uint8_t kSetStop = 0, kClearStop = 1, kSetEntry = 2, kCopyRoute = 6;

// Null means that the stop number is out of range, that its target is not a city, or that the
// world lookup finds none. Callers treat all three as an empty stop.
const sim::City* stop_city(const sim::Ship& ship, std::uint8_t stop, const PanelContext& context) {
    if (stop >= kStops) return nullptr;
    const sim::Target& t = ship.route.stops[stop].target;
    if (t.kind != sim::Target::kCity) return nullptr;
    return context.world().city(t.island, t.city);
}

// The player's own city needs no treaty. The null test comes first, so a true result also tells
// callers that city may be dereferenced.
bool stop_trades(const sim::City* city, const PanelContext& context) {
    return city != nullptr && (city->owner == context.player ||
                               context.world().diplomacy.may_trade(context.player, city->owner));
}

// Entries with an index at or above this count are shown disabled and cannot be edited. Without
// figure data the count is 3.
std::size_t usable_of(const sim::Ship& ship, const PanelContext& context) {
    return context.figures != nullptr ? sim::usable_route_entries(ship, *context.figures) : 3;
}

std::int64_t entry_limit(const sim::Ship& ship) {
    return ship.figure == sim::Ship::kTradeCart ? sim::kCartSlotSize : sim::kShipSlotSize;
}

sim::RouteEdit route_edit(const sim::Ship& ship, const PanelContext& context, std::uint8_t op,
                          std::uint8_t stop) {
    sim::RouteEdit edit;
    edit.player = context.player;
    edit.ship = ship.id;
    edit.op = op;
    edit.stop = stop;
    edit.once = true;
    return edit;
}

// Sends the whole entry rather than a difference, so callers copy the current entry and change
// just the fields in question. Only bit 0 of unload is passed on.
sim::RouteEdit entry_edit(const sim::Ship& ship, const PanelContext& context, std::uint8_t stop,
                          std::uint8_t slot, const sim::RouteEntry& entry) {
    sim::RouteEdit edit = route_edit(ship, context, kSetEntry, stop);
    edit.slot = slot;
    edit.ware = entry.ware;
    edit.unload = (entry.unload & 1) != 0;
    edit.amount = entry.amount;
    return edit;
}

// Finds the nearest stop with a city on one side of from, without wrapping round. The counter is
// signed so that going back from stop 0 gives -1 and ends the loop; direction must be 1 or -1,
// since 0 would not advance.
std::optional<std::uint8_t> city_stop_towards(const sim::Ship& ship, std::uint8_t from, int direction,
                                              const PanelContext& context) {
    for (int s = from + direction; s >= 0 && s < kStops; s += direction) {
        if (stop_city(ship, static_cast<std::uint8_t>(s), context) != nullptr)
            return static_cast<std::uint8_t>(s);
    }
    return std::nullopt;
}

}  // namespace

namespace panel_detail {

void set_player_banner(ui::Panel& panel, std::int32_t gadget, std::int32_t base, const PanelContext& context,
                       std::uint8_t player) {
    render::BannerArt art;
    art.first = static_cast<std::uint32_t>(std::max(0, base));
    art.stride = 1;
    art.count = 4;
    art.fallback = 3;
    art.package_arms_first = true;
    set_banner_graphic(panel, gadget, art, player_banner(context, player), 0);
}

}  // namespace panel_detail

// Lists the entries on view with their gadget ids: eight of one stop in detail, otherwise the
// first two of four stops. By use, gadget 0 shows the ware, 2 and 4 the amount, 3 opens the ware
// choice and 5 switches between loading and unloading. On route_page 1, row 2 is stop 6, and its
// first entry has the ids 58103, 58113 and so on up to 58153.
std::vector<ShipPanel::EntryRecord> ShipPanel::entry_records() const {
    std::vector<EntryRecord> records;
    records.reserve(8);
    const auto record = [](std::uint8_t stop, std::uint8_t entry, std::int32_t first) {
        EntryRecord r{stop, entry, {}};
        for (std::int32_t j = 0; j < 6; ++j) r.gadgets[static_cast<std::size_t>(j)] = first + 10 * j;
        return r;
    };
    if (detail) {
        for (std::uint8_t k = 0; k < 8; ++k) records.push_back(record(detail_stop, k, kDetail + k));
        return records;
    }
    for (std::uint8_t r = 0; r < 4; ++r) {
        const auto stop = static_cast<std::uint8_t>(4 * route_page + r);
        records.push_back(record(stop, 0, kFirstEntry + r));
        records.push_back(record(stop, 1, kSecondEntry + r));
    }
    return records;
}

// Brings route_page and detail into a valid state before the rows and entries use them as indices.
// A cart stays on page 0, with stops 0 to 3, and detail closes when its stop has lost its city.
void ShipPanel::refresh_route(const sim::Ship& s, const PanelContext& context) {
    if (route_extended) {
        route_page = std::min<std::uint8_t>(route_page, is_cart ? 0 : 1);
        if (detail && stop_city(s, detail_stop, context) == nullptr) detail = false;
    } else {
        route_page = 0;
        detail = false;
    }
    refresh_route_rows(s, context);
    refresh_route_entries(s, context);
    if (route_extended) refresh_route_bottom(s, context);
}

void ShipPanel::refresh_route_rows(const sim::Ship& s, const PanelContext& context) {
    ui::Panel& p = route_page_panel;
    // The name of a row without a city, looked up once for all four rows.
    std::optional<std::string> no_city;
    for (std::int32_t r = 0; r < 4; ++r) {
        const bool shown = !detail || r == 0;
        // In detail only row 0 remains and stands for detail_stop; otherwise page 1 maps the rows
        // to stops 4 to 7.
        const auto stop = static_cast<std::uint8_t>(detail ? detail_stop : 4 * route_page + r);
        for (const std::int32_t id : {kRowBackground, kStopName, kStopButton}) p.set_visible(id + r, shown);
        for (std::int32_t j = 0; j < 6; ++j) {
            p.set_visible(kFirstEntry + r + 10 * j, !detail);
            p.set_visible(kSecondEntry + r + 10 * j, !detail);
        }
        const sim::City* city = shown ? stop_city(s, stop, context) : nullptr;
        p.set_visible(kBannerA + r, city != nullptr);
        p.set_visible(kBannerB + r, city != nullptr);
        const bool plus = route_extended && !detail && city != nullptr;
        std::int32_t used = 0;
        bool first_two = false;
        if (plus) {
            // The plus button leads to the entries after the first two. It reads a bare + when
            // both of those hold a ware and nothing follows; with wares in entries 2 and 5 it
            // reads +2, even if an earlier entry is empty.
            const auto& entries = s.route.stops[stop].entries;
            for (std::size_t k = 2; k < entries.size(); ++k) used += entries[k].ware != 0 ? 1 : 0;
            first_two = entries[0].ware != 0 && entries[1].ware != 0;
        }
        const bool plus_shown = plus && (first_two || used > 0);
        for (const std::int32_t id : {kPlus, kPlusFrame, kPlusInner}) p.set_visible(id + r, plus_shown);
        if (plus_shown) p.set_text(kPlus + r, used == 0 ? std::string("+") : "+" + std::to_string(used));
        if (!shown) continue;
        if (city != nullptr) {
            panel_detail::set_player_banner(p, kBannerA + r, stop_banner_sprite, context, city->owner);
            panel_detail::set_player_banner(p, kBannerB + r, stop_banner_sprite, context, city->owner);
        }
        if (city == nullptr && !no_city) no_city = context.text("GAME", 46);
        std::string name = city != nullptr ? city_name(*city) : *no_city;
        if (route_extended) name = std::to_string(stop + 1) + ". " + name;
        p.set_text(kStopName + r, name);
        p.set_selected(kStopName + r, armed_stop == stop);
        p.set_graphic(kStopButton + r,
                      static_cast<std::int32_t>(std::int64_t{stop_sprite} + (city == nullptr ? 1 : 0)), 0,
                      std::nullopt);
    }
}

void ShipPanel::refresh_route_entries(const sim::Ship& s, const PanelContext& context) {
    ui::Panel& p = route_page_panel;
    // Hiding all detail gadgets first clears them after detail is left, and lets an entry skipped
    // by the loop below stay hidden.
    if (route_extended) {
        for (std::int32_t j = 0; j < 6; ++j) {
            for (std::int32_t k = 0; k < 8; ++k) p.set_visible(kDetail + 10 * j + k, false);
        }
    }
    const std::size_t usable = usable_of(s, context);
    const std::int64_t limit = entry_limit(s);
    for (const EntryRecord& r : entry_records()) {
        const sim::RouteEntry& e = s.route.stops[r.stop].entries[r.entry];
        const bool beyond = r.entry >= usable;
        // An empty entry beyond the usable ones is left out in detail, but one that still holds
        // data is drawn disabled, so its content stays in view.
        if (detail && beyond && e.ware == 0 && e.unload == 0 && e.amount == 0) continue;
        const auto& g = r.gadgets;
        for (const std::size_t j : {0u, 1u, 3u, 4u, 5u}) p.set_visible(g[j], true);
        const sim::City* city = stop_city(s, r.stop, context);
        const bool trades = stop_trades(city, context);
        p.set_graphic(g[0],
                      city != nullptr && e.ware != 0
                          ? ui::ware_sprite(ware_sheet, context.world().goods, e.ware)
                          : empty_ware_sprite,
                      0, std::nullopt);
        p.set_disabled(g[0], beyond);
        // Blocked entries show amount 0 and take no input for amount or mode. A null city always
        // blocks, which is why the later test of city->owner is reached only with a city.
        const bool blocked = city == nullptr || e.ware == 0 || !trades || beyond;
        // The stored amount may exceed the slider's range, so the display is cut to the limit
        // while the route keeps its value.
        const std::int64_t shown = blocked ? 0 : std::min<std::int64_t>(e.amount, limit);
        p.set_visible(g[2], !blocked);
        p.set_slider(g[2], 0, shown, static_cast<std::int32_t>(limit));
        p.set_disabled(g[4], blocked);
        // While the player holds the knob it is not reset to the route's amount, or it would jump
        // back during the drag. The bar in g[2] still follows the route.
        if (p.held() != g[4]) p.set_slider(g[4], 0, shown, static_cast<std::int32_t>(limit));
        p.set_disabled(g[3], !trades || beyond);
        p.set_graphic(g[5], static_cast<std::int32_t>(std::int64_t{mode_sprite} + 2 * (e.unload & 1)), 0,
                      std::nullopt);
        p.set_disabled(g[5], blocked || city->owner != context.player);
    }
}

void ShipPanel::refresh_route_bottom(const sim::Ship& s, const PanelContext& context) {
    ui::Panel& p = route_page_panel;
    // Cleared up front because the detail branch returns before the copy state is applied, and a
    // mark left from copy mode would remain on the back button.
    p.set_selected(kCopyButton, false);
    if (detail) {
        p.set_text(kCopyButton, ui::tr("route.back", {}));
        p.set_disabled(kCopyButton, false);
        p.set_disabled(kPrevious, !city_stop_towards(s, detail_stop, -1, context));
        p.set_disabled(kNext, !city_stop_towards(s, detail_stop, 1, context));
        return;
    }
    p.set_text(kCopyButton, ui::tr("route.copy", {}));
    // clicked_route_bottom uses the same test to enter copy mode, so change both together. If the
    // last city stop goes while copying is on, the mode ends here.
    const bool any_city =
        std::any_of(s.route.stops.begin(), s.route.stops.end(),
                    [](const sim::RouteStop& stop) { return stop.target.kind == sim::Target::kCity; });
    if (!any_city) copy_picking = false;
    p.set_disabled(kCopyButton, !any_city);
    p.set_selected(kCopyButton, copy_picking);
    p.set_disabled(kPrevious, route_page == 0);
    p.set_disabled(kNext, route_page + 1 >= 2 - (is_cart ? 1 : 0));
}

// The city can vanish or the right to trade can end while the ware page is open. The panel then
// returns to the route page and refreshes it at once, since the goods lists need a city to read.
void ShipPanel::refresh_ware_page(const sim::Ship& s, const PanelContext& context) {
    const sim::City* city = stop_city(s, ware_stop, context);
    if (!stop_trades(city, context)) {
        page = route;
        refresh_route(s, context);
        return;
    }
    if (page == own_stock)
        stock.refresh(*city, context.world().goods, true, false);
    else
        lists.refresh(*city, context);
}

// The first handler that recognises the id ends the chain. Slide events reach clicked_route_entry
// alone, because the other two act on clicks.
void ShipPanel::clicked_route(const ui::PanelEvent& event, const sim::Ship& s, const PanelContext& context,
                              std::vector<sim::Command>& orders) {
    const bool click = event.kind == ui::PanelEvent::Kind::click;
    if (click && route_extended && clicked_route_bottom(event.id, s, context)) return;
    if (clicked_route_entry(event, s, context, orders)) return;
    if (click) clicked_route_stop(event.id, s, context, orders);
}

bool ShipPanel::clicked_route_bottom(std::int32_t id, const sim::Ship& s, const PanelContext& context) {
    switch (id) {
        case kPrevious:
        case kNext: {
            const int direction = id == kPrevious ? -1 : 1;
            if (!detail) {
                if (direction < 0 && route_page > 0) --route_page;
                if (direction > 0 && route_page + 1 < 2 - (is_cart ? 1 : 0)) ++route_page;
                return true;
            }
            // With no further city in that direction, detail_stop stays. Arming is dropped because
            // the single visible row may now stand for another stop.
            if (const auto to = city_stop_towards(s, detail_stop, direction, context)) detail_stop = *to;
            armed_stop.reset();
            return true;
        }
        case kCopyButton:
            if (detail) {
                // Returns to the page that holds the stop: stop 6 gives page 1.
                route_page = static_cast<std::uint8_t>(detail_stop / 4);
                detail = false;
            } else if (copy_picking) {
                copy_picking = false;
            } else {
                copy_picking = std::any_of(
                    s.route.stops.begin(), s.route.stops.end(),
                    [](const sim::RouteStop& stop) { return stop.target.kind == sim::Target::kCity; });
            }
            armed_stop.reset();
            return true;
        // Leaving for the ship page also ends arming, copying and chaining, so a later map
        // position does not set a stop or copy a route.
        case kToShip:
            page = ship;
            detail = false;
            armed_stop.reset();
            copy_picking = false;
            chain_stops = false;
            return true;
        default:
            break;
    }
    if (!detail && id >= kPlus && id < kPlus + 4) {
        const auto stop = static_cast<std::uint8_t>(4 * route_page + (id - kPlus));
        if (stop_city(s, stop, context) != nullptr) {
            detail = true;
            detail_stop = stop;
            armed_stop.reset();
            copy_picking = false;
        }
        return true;
    }
    return false;
}

// Returns true for a known gadget even when the edit is refused, which keeps the event from the
// stop rows.
bool ShipPanel::clicked_route_entry(const ui::PanelEvent& event, const sim::Ship& s,
                                    const PanelContext& context, std::vector<sim::Command>& orders) {
    const std::size_t usable = usable_of(s, context);
    for (const EntryRecord& r : entry_records()) {
        const auto& g = r.gadgets;
        if (event.id != g[3] && event.id != g[4] && event.id != g[5]) continue;
        const sim::City* city = stop_city(s, r.stop, context);
        if (!stop_trades(city, context) || r.entry >= usable) return true;
        const sim::RouteEntry& e = s.route.stops[r.stop].entries[r.entry];
        const bool click = event.kind == ui::PanelEvent::Kind::click;
        if (click && event.id == g[3]) {
            ware_stop = r.stop;
            ware_slot = r.entry;
            armed_stop.reset();
            copy_picking = false;
            page = city->owner == context.player ? own_stock : foreign_lists;
        } else if (click && event.id == g[5]) {
            // The direction can be switched in own cities only; elsewhere it follows from the list
            // the ware was picked from.
            if (city->owner != context.player || e.ware == 0) return true;
            sim::RouteEntry flipped = e;
            flipped.unload = static_cast<std::uint8_t>(e.unload ^ 1);
            orders.emplace_back(entry_edit(s, context, r.stop, r.entry, flipped));
        } else if (event.kind == ui::PanelEvent::Kind::slide && event.id == g[4]) {
            if (e.ware == 0) return true;
            const auto limit = static_cast<std::int32_t>(entry_limit(s));
            const auto amount = static_cast<std::uint32_t>(route_page_panel.slider(g[4], 0, limit));
            if (amount == e.amount) return true;
            sim::RouteEntry changed = e;
            changed.amount = amount;
            orders.emplace_back(entry_edit(s, context, r.stop, r.entry, changed));
        }
        return true;
    }
    return false;
}

// The button removes the city from a stop or, on an empty stop, arms it so that picked can supply
// one. The name arms a stop too, and a second name with a city passes that city on to the armed
// stop.
void ShipPanel::clicked_route_stop(std::int32_t id, const sim::Ship& s, const PanelContext& context,
                                   std::vector<sim::Command>& orders) {
    for (std::int32_t r = 0; r < (detail ? 1 : 4); ++r) {
        const auto stop = static_cast<std::uint8_t>(detail ? detail_stop : 4 * route_page + r);
        const bool has_city = stop_city(s, stop, context) != nullptr;
        if (id == kStopButton + r) {
            if (has_city) {
                orders.emplace_back(route_edit(s, context, kClearStop, stop));
            } else {
                armed_stop = stop;
                copy_picking = false;
            }
            return;
        }
        if (id == kStopName + r) {
            copy_picking = false;
            if (armed_stop && *armed_stop != stop && has_city) {
                // With stop 2 armed, a click on the name of stop 0 gives the target of stop 0 to
                // stop 2. Clicking the armed name again, or a stop without a city, just arms the
                // clicked stop.
                sim::RouteEdit edit = route_edit(s, context, kSetStop, *armed_stop);
                edit.target = s.route.stops[stop].target;
                orders.emplace_back(edit);
                armed_stop.reset();
            } else {
                armed_stop = stop;
            }
            return;
        }
    }
}

void ShipPanel::clicked_ware_page(std::int32_t id, const sim::Ship& s, const PanelContext& context,
                                  std::vector<sim::Command>& orders) {
    const sim::City* city = stop_city(s, ware_stop, context);
    // The city or the treaty may have changed since the page was drawn, so the test is repeated,
    // and ware_slot is bounded before it is used as an index.
    if (!stop_trades(city, context) || ware_slot >= 8) return;
    const sim::RouteEntry& old = s.route.stops[ware_stop].entries[ware_slot];
    sim::RouteEntry entry = old;
    const bool cart = s.figure == sim::Ship::kTradeCart;
    if (page == own_stock) {
        const std::optional<std::uint8_t> ware = stock.ware_of(id);
        if (!ware) return;
        entry.ware = *ware;
        entry.amount = *ware == 0 ? 0 : static_cast<std::uint32_t>(entry_limit(s));
        const sim::City::Trade* t = trade_of(*city, *ware);
        // The city's trade settings choose the direction: a ware it buys is unloaded, one it sells
        // is loaded, and buying wins when both are set. With neither, the copied entry keeps its
        // old direction.
        if (t != nullptr && t->buy != 0)
            entry.unload = 1;
        else if (t != nullptr && t->sell != 0)
            entry.unload = 0;
    } else {
        const std::optional<std::pair<std::uint8_t, bool>> ware = lists.ware_of(id);
        if (!ware) return;
        entry.ware = ware->first;
        const bool buy_list = ware->second;
        entry.unload = buy_list ? 1 : 0;
        // In units of 32, as the help text counts, a cart gets 320 / 32 = 10 for unloading or 160
        // / 32 = 5 for loading, and a ship 50 or 25.
        entry.amount = cart ? (buy_list ? 320 : 160) : (buy_list ? 1600 : 800);
    }
    orders.emplace_back(entry_edit(s, context, ware_stop, ware_slot, entry));
    page = route;
}

void ShipPanel::picked(std::uint32_t x, std::uint32_t y, const Selection& selection,
                       const PanelContext& context, std::vector<sim::Command>& orders) {
    // Both modes are consumed before any test, so each early return leaves them off; only the
    // chain at the end arms a stop again.
    const std::optional<std::uint8_t> armed = std::exchange(armed_stop, std::nullopt);
    const bool copying = std::exchange(copy_picking, false);
    if (context.simulation == nullptr) return;
    const sim::World& world = context.world();
    const sim::Ship* found = world.ship(selection.ship);
    if (found == nullptr || found->owner != context.player) return;
    const sim::Ship& s = *found;
    const bool cart = s.figure == sim::Ship::kTradeCart;
    if (copying) {
        const sim::Ship* nearest = nullptr;
        std::int64_t best = 0;
        for (const sim::Ship& other : world.ships) {
            if (other.id == s.id || other.owner != context.player || other.sunk) continue;
            if ((other.figure == sim::Ship::kTradeCart) != cart) continue;
            // Distance is the larger of the two axis differences, in signed 64 bits so that the
            // subtraction cannot wrap. From a click at 10,10 a ship at 12,9 is 2 away and counts;
            // one at 13,10 is 3 away and does not.
            const std::int64_t distance =
                std::max(std::abs(std::int64_t{other.x} - x), std::abs(std::int64_t{other.y} - y));
            // A candidate gives way only to a strictly nearer ship, so on a tie the first in world
            // order stays.
            if (distance >= 3 || (nearest != nullptr && distance >= best)) continue;
            nearest = &other;
            best = distance;
        }
        if (nearest != nullptr) {
            // The order is addressed to the ship found at the click and names the selected ship as
            // its target, the one whose route had to contain a city stop before copy mode could
            // start.
            sim::RouteEdit edit = route_edit(*nearest, context, kCopyRoute, 0);
            edit.target.kind = sim::Target::kShip;
            edit.target.id = s.id;
            orders.emplace_back(edit);
        }
        return;
    }
    if (!armed) return;
    const std::optional<std::uint16_t> island = sim::island_of_cell(world, x, y);
    if (!island || *island >= world.islands.size()) {
        chain_stops = false;
        return;
    }
    const sim::WorldIsland& on = world.islands[*island];
    // Converts to cells of the island's map: x 120 on an island at 100 is column 20. The bounds
    // are tested while the values are signed, since a negative one would wrap in the casts below.
    const std::int64_t cx = std::int64_t{x} - on.x;
    const std::int64_t cy = std::int64_t{y} - on.y;
    const sim::City* city = nullptr;
    if (cx >= 0 && cy >= 0 && cx < on.map.width && cy < on.map.height) {
        const std::uint8_t number =
            on.map.cell(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy)).city;
        city = world.city(*island, number);
    }
    // A city without kontor_x cannot become a stop; the click then sends no order and ends the
    // chain.
    if (city != nullptr && city->kontor_x.has_value()) {
        sim::RouteEdit edit = route_edit(s, context, kSetStop, *armed);
        edit.target.kind = sim::Target::kCity;
        edit.target.island = city->island;
        edit.target.city = city->number;
        orders.emplace_back(edit);
        // With chaining on, a cart gets its four stops from successive clicks: after stops 0, 1
        // and 2 the next one is armed, and after stop 3 the flag is cleared.
        if (chain_stops && cart && *armed <= 2) {
            armed_stop = static_cast<std::uint8_t>(*armed + 1);
            return;
        }
    }
    chain_stops = false;
}

std::optional<std::string> ShipPanel::route_help(std::int32_t gadget, const sim::Ship& s,
                                                 const PanelContext& context) const {
    const auto bar = [&context](std::size_t line) { return panel_detail::bar_line(context, line); };
    if (page == own_stock || page == foreign_lists) {
        const sim::City* city = stop_city(s, ware_stop, context);
        if (city == nullptr) return std::nullopt;
        if (page == own_stock) {
            const std::optional<std::uint8_t> ware = stock.ware_of(gadget);
            if (!ware) return std::nullopt;
            const std::uint32_t amount = stock_of(*city, *ware);
            // Help counts whole units of 32, so a smaller amount would read as 0 and the name
            // stands alone; 95 reads as 2.
            if (amount < 32) return context.text("WARE", *ware);
            const std::string name = context.text("WARE", *ware);
            return ui::format_text(context.text("GAME", 50),
                                   {static_cast<long long>(amount / 32), std::string_view(name)});
        }
        const bool natives =
            city->owner < context.world().players.size() &&
            context.world().behaviour_of_player(city->owner) == sim::FactionBehaviour::natives;
        if (!natives) return lists.help(gadget, *city, context);
        const std::optional<std::pair<std::uint8_t, bool>> ware = lists.ware_of(gadget);
        if (!ware) return std::nullopt;
        const std::string name = context.text("WARE", ware->first);
        const std::uint32_t amount = panel_detail::TradeLists::amount(*city, ware->first, ware->second);
        return ui::format_text(context.text("GAME", 50),
                               {static_cast<long long>(amount / 32), std::string_view(name)});
    }
    const std::uint8_t last_page = is_cart ? 0 : 1;
    const auto stops_text = [](std::int32_t p) {
        return std::to_string(4 * p + 1) + "-" + std::to_string(4 * p + 4);
    };
    if (route_extended) {
        if (gadget == kCopyButton) return ui::tr(detail ? "route.back" : "route.copy_help", {});
        if (gadget == kToShip) return ui::tr("route.back_to_ship", {});
        if (gadget == kPrevious || gadget == kNext) {
            if (!detail) {
                // Clamped to the same range as the click, so at either end the text names the page
                // already shown.
                const std::int32_t to = gadget == kPrevious
                                            ? std::max(route_page - 1, 0)
                                            : std::min<std::int32_t>(route_page + 1, last_page);
                return ui::tr("route.show_stops", {stops_text(to)});
            }
            const auto to = city_stop_towards(s, detail_stop, gadget == kPrevious ? -1 : 1, context);
            if (!to) return std::nullopt;
            return ui::tr("route.show_stop", {std::to_string(*to + 1)});
        }
        if (!detail && gadget >= kPlus && gadget < kPlus + 4)
            return ui::tr("route.stop_wares", {std::to_string(usable_of(s, context))});
    }
    for (std::int32_t r = 0; r < (detail ? 1 : 4); ++r) {
        if (gadget != kStopName + r && gadget != kStopButton + r) continue;
        const auto stop = static_cast<std::uint8_t>(detail ? detail_stop : 4 * route_page + r);
        const bool has_city = stop_city(s, stop, context) != nullptr;
        const std::string line = bar(has_city ? 171 : 170);
        // The mask reduces route_stop to 0 to 7 before the comparison: 9 would match stop 1.
        if (has_city && s.route_active && (s.route_stop & 7) == stop)
            return ui::tr("route.current_stop", {line});
        return line;
    }
    const std::size_t usable = usable_of(s, context);
    for (const EntryRecord& r : entry_records()) {
        const auto& g = r.gadgets;
        if (gadget != g[0] && gadget != g[3] && gadget != g[4] && gadget != g[5]) continue;
        const sim::City* city = stop_city(s, r.stop, context);
        if (city == nullptr) return std::nullopt;
        const sim::RouteEntry& e = s.route.stops[r.stop].entries[r.entry];
        if (r.entry >= usable) {
            // Same condition as the one that hides an entry in refresh_route_entries, so a slot
            // that is not drawn has no help either.
            if (detail && e.ware == 0 && e.unload == 0 && e.amount == 0) return std::nullopt;
            return ui::tr("route.no_hold", {});
        }
        if (e.ware == 0) return std::nullopt;
        const int mode = e.unload & 1;
        const std::size_t line = city->owner == context.player ? static_cast<std::size_t>(51 + 2 * mode)
                                                               : static_cast<std::size_t>(54 + mode);
        const std::string name = context.text("WARE", e.ware);
        return ui::format_text(context.text("GAME", line),
                               {static_cast<long long>(e.amount / 32), std::string_view(name)});
    }
    return std::nullopt;
}

}  // namespace tavro::app
