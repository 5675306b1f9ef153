/*
 * Fills the ship page and the trade cart page from a ship's state, and turns input on them into
 * simulation commands. The refresh methods read the ship and a Context and set visibility, texts,
 * sliders and positions. The click methods append to an orders list and leave the ship itself
 * unchanged, so their effect appears when a later refresh reads the new state. Cart clicks are
 * translated to ship page ids and then share one handler. Store and route buttons also switch the
 * panel's own page, hold and row members, which the trade, transfer and route pages work from.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "app/panels/ship_panel_parts.h"
#include "app/windows/display_names.h"
#include "assets/figure_table.h"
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

// The ship page.
constexpr std::int32_t kName = 38002, kRepair = 38003, kSale = 38004, kTradeButton = 38005, kUnmount = 38006,
                       kCannons = 38007, kCondition = 38009, kSaleFirst = 38011, kFactor = 38012,
                       kCheaper = 38013, kDearer = 38014, kPriceLabel = 38015, kPrice = 38016, kFound = 38017,
                       kTransferButton = 38018, kPiratesButton = 38019, kRouteSwitch = 38020,
                       kRouteEditor = 38021, kStop = 38022, kExplore = 38023, kExploreProgress = 38024,
                       kScuttle = 38025, kShipIcons = 38051, kShipBars = 38071, kShipButtons = 38091;
// The cart page.
constexpr std::int32_t kCartName = 59002, kCartTrade = 59003, kCartTransfer = 59004, kCartRoute = 59005,
                       kCartSwitch = 59006, kCartStop = 59007, kCartIcons = 59051, kCartBars = 59071,
                       kCartButtons = 59091;
// Upper end of the sale factor slider and the limit for the cheaper and dearer buttons, so both
// ways of setting the factor share the range 0 to 384.
constexpr std::int32_t kMaxFactor = 384;
// The condition slider runs from 0 to this value whatever the ship's full health is, so types with
// different health share one scale.
constexpr std::int32_t kConditionScale = 1000;
// A hold with this ware can be mounted by pressing it, see hold_press.
constexpr std::uint8_t kCannonWare = 13;
// Value in assets::kWareGroups for holds that are named without an amount and unloaded by a press.
constexpr std::uint8_t kLandUnits = 2;

// ShipCommand kinds.
constexpr std::uint8_t kMount = 0, kUnmountKind = 1, kOffer = 4, kWithdraw = 5, kBuyKind = 6,
                       kScuttleKind = 8;

// The defaults stand for a figure that is no ship or can't be looked up. Health starts at 1
// because refresh_ship divides by it, and with that value damaged() comes out false.
struct ShipType {
    bool is_ship = false;
    std::uint32_t health = 1;
    std::uint32_t cannons = 0;
};

// is_ship can be true while the figure has no definition. Health and cannons then stay at 1 and 0,
// so such a ship shows as undamaged and gets no hint about mounting cannons.
ShipType type_of(const sim::Ship& ship, const PanelContext& context) {
    ShipType type;
    if (context.figures == nullptr) return type;
    type.is_ship = context.figures->ship_type_of(ship.figure).has_value();
    const assets::FigureType* figure = assets::defined_figure(*context.figures, ship.figure);
    if (type.is_ship && figure != nullptr) {
        // A health of 0 in the table is raised to 1 to keep the division in refresh_ship defined.
        type.health = std::max<std::uint32_t>(1, figure->health);
        type.cannons = figure->cannons;
    }
    return type;
}

// Zero hit points count as undamaged, the same reading as in refresh_ship, which draws them as
// full condition. With a health of 200, a ship with 150 is damaged, while one with 0 or 200 is
// not.
bool damaged(const sim::Ship& ship, const ShipType& type) {
    return ship.hit_points != 0 && ship.hit_points < type.health;
}

// Sets the fields that the command kinds have in common. Slot, count and price_factor keep their
// defaults, so a caller that needs them must set them before queueing the command.
sim::ShipCommand ship_command(const sim::Ship& ship, const PanelContext& context, std::uint8_t kind) {
    sim::ShipCommand c;
    c.player = context.player;
    c.ship = ship.id;
    c.kind = kind;
    return c;
}

// With a name edit present, the edit picks the text from the target and the stored name. Without
// one the stored name is shown as it is.
std::string name_shown(const sim::Ship& ship, const PanelContext& context) {
    const std::string name = ship_name(ship);
    return context.name_edit != nullptr ? context.name_edit->shown(NameTarget::of(ship), name) : name;
}

// A gadget that is absent from the layout counts as height 0, so place_buttons can add the result
// without a test of its own.
std::int32_t height_of(const ui::Panel& panel, std::int32_t id) {
    const assets::Gadget* g = panel.layout().find(id);
    return g != nullptr ? g->size[1] : 0;
}

}  // namespace

namespace panel_detail {

// A hold counts as empty if either its ware or its amount is 0. Other goods than land units are
// given in whole tons of 32 units, rounded down, so 80 units read as 2. The ware must be a valid
// index into kWareGroups.
std::string hold_help(const sim::CargoSlot& hold, const PanelContext& context) {
    if (hold.ware == 0 || hold.amount == 0) return context.text("WARE", 0);
    if (assets::kWareGroups[hold.ware] == kLandUnits) return context.text("WARE", hold.ware);
    const std::string name = context.text("WARE", hold.ware);
    return ui::format_text(context.text("GAME", 50),
                           {static_cast<long long>(hold.amount / 32), std::string_view(name)});
}

// The longer text wraps the plain line instead of replacing it, so the base sentence is the same
// with and without mounted cannons.
std::string unmount_cannon_help(const PanelContext& context, bool mounted) {
    const std::string line = bar_line(context, 119);
    return mounted ? ui::tr("ship.cannons_unmount", {line}) : line;
}

// The early return for zero cannons comes before the ownership test, so an unarmed ship gets the
// same text whoever owns it.
std::string mounted_cannons_help(const PanelContext& context, std::uint32_t count, bool own) {
    if (count == 0) return context.text("GAME", 24);
    const std::string text = ui::format_text(context.text("GAME", 23), {static_cast<long long>(count)});
    return own ? ui::tr("ship.cannons_mounted", {text}) : text;
}

}  // namespace panel_detail

// Shared by the ship, cart, transfer and trade pages. The caller passes the first ids of three
// runs of eight gadgets, and hold i uses each first id plus i. With shown false the whole grid is
// hidden.
void ShipPanel::holds(ui::Panel& p, const sim::Ship& ship, const PanelContext& context,
                      const HoldGadgets& gadgets, bool shown) const {
    // Without a figure table the usable holds can't be worked out, so the cargo slots are counted
    // instead, up to the eight gadgets of the grid.
    const std::size_t n = context.figures != nullptr ? sim::usable_holds(ship, *context.figures)
                                                     : std::min<std::size_t>(ship.cargo.size(), 8);
    const std::int64_t limit = ship.figure == sim::Ship::kTradeCart ? sim::kCartSlotSize : sim::kShipSlotSize;
    for (std::int32_t i = 0; i < 8; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const bool usable = shown && at < n;
        p.set_visible(gadgets.icons + i, usable);
        p.set_visible(gadgets.buttons + i, usable);
        // The number of usable holds isn't taken as proof that a cargo entry exists, so the index
        // is tested before the slot is read. A usable hold without an entry is drawn as empty.
        const bool loaded =
            usable && at < ship.cargo.size() && ship.cargo[at].ware != 0 && ship.cargo[at].amount != 0;
        p.set_visible(gadgets.bars + i, loaded);
        if (!usable) continue;
        const std::int32_t sprite =
            loaded ? ui::ware_sprite(ware_sheet, context.world().goods, ship.cargo[at].ware)
                   : empty_ware_sprite;
        p.set_graphic(gadgets.icons + i, sprite, 0, std::nullopt);
        // The amount is cut to the slot size, so an overfull slot draws a full bar and not one
        // beyond its end.
        if (loaded)
            panel_detail::set_bar(p, gadgets.bars + i, std::min<std::int64_t>(ship.cargo[at].amount, limit),
                                  limit);
    }
}

// Two conditions steer most buttons: own, and resting, which also needs the ship not to be under
// way. Visibility is set again on each refresh in both directions, because the same panel serves
// one ship after another.
void ShipPanel::refresh_ship(const sim::Ship& s, const Context& around, const PanelContext& context) {
    const bool own = !around.foreign;
    const bool resting = own && !around.under_way;
    const ShipType type = type_of(s, context);
    ui::Panel& p = ship_page;
    p.set_text(kName, name_shown(s, context));
    p.set_no_select(kName, !can_rename(context.world(), context.player, NameTarget::of(s)));
    p.set_visible(kTradeButton, resting && around.trade_store);
    p.set_visible(kTransferButton, resting && around.own_store);
    p.set_visible(kPiratesButton, resting && around.pirate_store);
    p.set_visible(kFound, resting && around.can_found);
    p.set_visible(kStop, own && around.under_way);
    // This rule lets a ship under way keep its repair button. Damage and a known repair yard are
    // needed in either case.
    const bool remote_repair = context.world().rule_copy.bugs.remote_repair;
    p.set_visible(kRepair, own && (!around.under_way || remote_repair) && damaged(s, type) &&
                               around.repair_yard.has_value());
    p.set_selected(kRepair, s.in_repair != 0);
    p.set_visible(kExplore, own && around.explore_state <= 1);
    p.set_visible(kExploreProgress, own && around.explore_state == 1);
    // The pictures are picked backwards: progress 0 gives ship_sheet + 39, progress 11 gives
    // ship_sheet + 28, and higher progress stays on that last one.
    p.set_graphic(
        kExploreProgress,
        static_cast<std::int32_t>(std::int64_t{ship_sheet} - std::min<std::int64_t>(s.exploring, 11) + 39), 0,
        std::nullopt);
    // Sale.
    p.set_visible(kSale, own || s.for_sale);
    // Selected marks the player's own standing offer. On a foreign ship for sale the button is
    // visible but unselected, and clicked_root takes a click on it as a purchase.
    p.set_selected(kSale, own && s.for_sale);
    // The loop relies on the ids 38011 to 38014 being one run that ends with the slider and the
    // two arrow buttons.
    for (std::int32_t id = kSaleFirst; id <= kDearer; ++id) p.set_visible(id, own && s.for_sale);
    p.set_visible(kPriceLabel, s.for_sale);
    p.set_visible(kPrice, s.for_sale);
    if (s.for_sale) {
        p.set_text(kPriceLabel, context.text("GAME", 10));
        p.set_text(kPrice, "$ " + std::to_string(context.simulation->fleet.sale_price(s)));
        // A held slider is left alone. Setting it from sale_factor, which still has the old value
        // until the queued offer is carried out, would pull it back while the player drags it.
        if (p.held() != kFactor)
            p.set_slider(kFactor, 0, std::min<std::int32_t>(s.sale_factor, kMaxFactor), kMaxFactor);
    }
    // Condition and cannons.
    for (std::int32_t id = kUnmount; id <= 38010; ++id) p.set_visible(id, own);
    // Zero hit points are drawn as full condition, and 150 of 200 gives 150 * 1000 / 200 = 750 on
    // the slider. The 64-bit type keeps the product from overflowing.
    const std::int64_t condition =
        s.hit_points == 0 ? type.health : std::min<std::uint32_t>(s.hit_points, type.health);
    p.set_slider(kCondition, 0, condition * kConditionScale / type.health, kConditionScale);
    p.set_text(kCannons, std::to_string(s.cannons));
    p.set_disabled(kUnmount, s.cannons == 0);
    // The route.
    for (const std::int32_t id : {kRouteSwitch, kRouteEditor, kScuttle})
        p.set_visible(id, own && !s.for_sale);
    // The switch is drawn selected while the route is off, the reverse of the flag.
    p.set_selected(kRouteSwitch, !s.route_active);
    place_buttons(s, around, context);
    // A foreign ship shows its holds while it is for sale, so a buyer can see the cargo. Otherwise
    // they stay hidden.
    holds(p, s, context, {kShipIcons, kShipBars, kShipButtons}, own || s.for_sale);
}

// When the explore button shares the page with the repair or pirates button, those two move up
// under the header and the explore button goes below them. With header_bottom 100 they sit at 102,
// and a repair button 30 high pushes explore to 132, unless its layout position is lower still. In
// other cases the layout positions are put back, since the panel would keep those set for the last
// ship.
void ShipPanel::place_buttons(const sim::Ship& s, const Context& around, const PanelContext& context) {
    ui::Panel& p = ship_page;
    const bool own = !around.foreign;
    const bool resting = own && !around.under_way;
    const bool pirates_shown = resting && around.pirate_store;
    const bool repair_shown = resting && damaged(s, type_of(s, context)) && around.repair_yard.has_value();
    std::int64_t explore_y = explore_at[1];
    if (own && around.explore_state <= 1 && (pirates_shown || repair_shown)) {
        const std::int32_t top = static_cast<std::int32_t>(std::int64_t{header_bottom} + 2);
        p.set_position(kRepair, repair_at[0], top);
        p.set_position(kPiratesButton, pirates_at[0], top);
        if (repair_shown)
            explore_y = std::max<std::int64_t>(explore_y, std::int64_t{top} + height_of(p, kRepair));
        if (pirates_shown)
            explore_y = std::max<std::int64_t>(explore_y, std::int64_t{top} + height_of(p, kPiratesButton));
    } else {
        p.set_position(kRepair, repair_at[0], repair_at[1]);
        p.set_position(kPiratesButton, pirates_at[0], pirates_at[1]);
    }
    // The sums are made in 64 bits and clamped before narrowing, so extreme layout values can't
    // wrap around.
    const auto y = static_cast<std::int32_t>(std::clamp<std::int64_t>(explore_y, INT32_MIN, INT32_MAX));
    p.set_position(kExplore, explore_at[0], y);
    // The progress picture keeps its layout distance from the button. If the layout has them at
    // 200 and 230 and the button moves to 240, the picture lands at 270.
    const std::int64_t below = std::int64_t{y} + progress_at[1] - explore_at[1];
    p.set_position(kExploreProgress, progress_at[0],
                   static_cast<std::int32_t>(std::clamp<std::int64_t>(below, INT32_MIN, INT32_MAX)));
}

// Needs cart_page to be present, as it is dereferenced without a test. The buttons follow the same
// own and resting conditions as on the ship page, but the holds are shown for the player's own
// cart alone, as this page has no sale.
void ShipPanel::refresh_cart(const sim::Ship& s, const Context& around, const PanelContext& context) {
    ui::Panel& p = *cart_page;
    const bool own = !around.foreign;
    const bool resting = own && !around.under_way;
    p.set_text(kCartName, name_shown(s, context));
    p.set_no_select(kCartName, !can_rename(context.world(), context.player, NameTarget::of(s)));
    p.set_visible(kCartStop, own && around.under_way);
    p.set_visible(kCartTransfer, resting && around.own_store);
    p.set_visible(kCartTrade, resting && around.trade_store);
    p.set_visible(kCartSwitch, own);
    p.set_visible(kCartRoute, own);
    p.set_selected(kCartSwitch, !s.route_active);
    holds(p, s, context, {kCartIcons, kCartBars, kCartButtons}, own);
}

// Without a store city it returns false and changes nothing. The pirates page leaves hold and
// sale_row as they were, while trade and transfer start on the fullest hold and the first sale
// row. Without a figure table they start on hold 0.
bool ShipPanel::open_store_page(std::int32_t id, const sim::Ship& s, const Context& around,
                                const PanelContext& context) {
    if (!around.store_city) return false;
    trade_city = around.store_city;
    if (id == kPiratesButton) {
        page = pirates;
        return true;
    }
    page = id == kTradeButton ? trade : transfer;
    hold = context.figures != nullptr ? static_cast<std::int32_t>(sim::fullest_hold(s, *context.figures)) : 0;
    sale_row = 0;
    return true;
}

// Opening the editor first queues a clear for each stop whose target is neither empty nor a city.
// The ship's route isn't edited directly, so the stops are still there until those orders are
// carried out.
void ShipPanel::open_route(const sim::Ship& s, const PanelContext& context,
                           std::vector<sim::Command>& orders) {
    for (std::uint8_t stop = 0; stop < s.route.stops.size(); ++stop) {
        const std::uint8_t kind = s.route.stops[stop].target.kind;
        if (kind == sim::Target::kNothing || kind == sim::Target::kCity) continue;
        sim::RouteEdit edit;
        edit.player = context.player;
        edit.ship = s.id;
        edit.op = sim::RouteEdit::kClearStop;
        edit.stop = stop;
        edit.once = true;
        orders.emplace_back(edit);
    }
    page = route;
    detail = false;
    // An active extended route opens on the page with the current stop, four stops to a page: stop
    // 3 gives page 0 and stop 5 gives page 1. The mask keeps the stop below 8, so the page is 0 or
    // 1.
    route_page = route_extended && s.route_active ? static_cast<std::uint8_t>((s.route_stop & 7) / 4) : 0;
}

// Two kinds of hold react to a press: land units are unloaded, and cannons are mounted if there
// are at least 32 units, one full ton. An index outside the cargo list is ignored, since the grid
// has eight buttons whatever the list's length.
void ShipPanel::hold_press(std::int32_t i, const sim::Ship& s, const PanelContext& context,
                           std::vector<sim::Command>& orders) const {
    if (i < 0 || static_cast<std::size_t>(i) >= s.cargo.size()) return;
    const sim::CargoSlot& h = s.cargo[static_cast<std::size_t>(i)];
    if (assets::kWareGroups[h.ware] == kLandUnits && h.amount != 0) {
        orders.emplace_back(sim::UnloadOrder{context.player, s.id, static_cast<std::uint8_t>(i)});
        return;
    }
    if (h.ware != kCannonWare || h.amount < 32) return;
    sim::ShipCommand c = ship_command(s, context, kMount);
    // Shift asks for up to 255 cannons from whichever slots hold them, a plain press for one from
    // the pressed slot.
    c.slot = context.shift ? sim::kAllSlots : static_cast<std::uint8_t>(i);
    c.count = context.shift ? 255 : 1;
    orders.emplace_back(c);
}

// Ownership is settled first: on another player's ship the one input that counts is a click on the
// sale button while the ship is on offer. Clicks from the cart page arrive here too, already
// translated to ship page ids.
void ShipPanel::clicked_root(const ui::PanelEvent& event, const sim::Ship& s, const PanelContext& context,
                             std::vector<sim::Command>& orders) {
    const bool click = event.kind == ui::PanelEvent::Kind::click;
    if (s.owner != context.player) {
        if (click && event.id == kSale && s.for_sale) orders.emplace_back(ship_command(s, context, kBuyKind));
        return;
    }
    const Context around = context_of(s, context);
    if (event.kind == ui::PanelEvent::Kind::slide) {
        if (event.id != kFactor) return;
        const std::int32_t value = ship_page.slider(kFactor, 0, kMaxFactor);
        // A slide that ends on the stored factor queues nothing. Other values lie between 0 and
        // 384, so the cast to 16 bits below loses nothing.
        if (value == s.sale_factor) return;
        sim::ShipCommand c = ship_command(s, context, kOffer);
        c.price_factor = static_cast<std::uint16_t>(value);
        orders.emplace_back(c);
        return;
    }
    if (!click) return;
    const std::int32_t id = event.id;
    if (id >= kShipButtons && id < kShipButtons + 8) {
        hold_press(id - kShipButtons, s, context, orders);
        return;
    }
    switch (id) {
        case kName:
            context.start_rename(NameTarget::of(s), orders);
            return;
        case kTradeButton:
        case kTransferButton:
        case kPiratesButton:
            open_store_page(id, s, around, context);
            return;
        case kRouteEditor:
            open_route(s, context, orders);
            return;
        case kRepair:
            if (around.repair_yard) {
                sim::ShipyardOrder order;
                order.player = context.player;
                order.island = around.repair_yard->island;
                order.x = around.repair_yard->x;
                order.y = around.repair_yard->y;
                order.action = 3;
                // The button is a toggle: a ship not in repair asks for it to begin, and one in
                // repair asks for it to end.
                order.active = s.in_repair == 0;
                order.repair_ship = s.id;
                orders.emplace_back(order);
            }
            return;
        case kSale:
            // One button both offers and withdraws. It sets no price_factor, unlike the offers
            // sent by the slider and the arrow buttons.
            orders.emplace_back(ship_command(s, context, s.for_sale ? kWithdraw : kOffer));
            return;
        case kUnmount:
        case kCannons:
            // The cannon count reacts to a click with shift and then asks for 255. The unmount
            // button asks for one, or for 255 with shift.
            if (s.cannons == 0 || (id == kCannons && !context.shift)) return;
            {
                sim::ShipCommand c = ship_command(s, context, kUnmountKind);
                c.count = context.shift ? 255 : 1;
                orders.emplace_back(c);
            }
            return;
        case kCheaper:
        case kDearer: {
            sim::ShipCommand c = ship_command(s, context, kOffer);
            const std::int32_t change = id == kCheaper ? -1 : 1;
            // The clamp works on a signed 32-bit value, so a factor of 0 made cheaper stays 0 and
            // doesn't wrap in the 16-bit field, and 384 made dearer stays 384.
            c.price_factor =
                static_cast<std::uint16_t>(std::clamp<std::int32_t>(s.sale_factor + change, 0, kMaxFactor));
            orders.emplace_back(c);
            return;
        }
        case kFound: {
            sim::DiplomacyOrder order;
            order.player = context.player;
            order.other = 255;
            order.kind = sim::DiplomacyOrder::kFoundingQuestion;
            order.level = 1;
            order.friendly = true;
            order.ship = s.id;
            order.third = 255;
            orders.emplace_back(order);
            // The click has two results: the order goes to the simulation, and the request stored
            // in the panel names the ship that is to found the city.
            PanelRequest r;
            r.kind = PanelRequest::found_city;
            r.ship = s.id;
            request = r;
            return;
        }
        case kRouteSwitch: {
            sim::RouteEdit edit;
            edit.player = context.player;
            edit.ship = s.id;
            edit.op = s.route_active ? 4 : 3;
            orders.emplace_back(edit);
            return;
        }
        case kStop: {
            sim::ShipOrder order;
            order.player = context.player;
            order.ship = s.id;
            orders.emplace_back(order);
            return;
        }
        case kExplore:
            orders.emplace_back(sim::ExploreOrder{context.player, s.id});
            return;
        case kScuttle:
            orders.emplace_back(ship_command(s, context, kScuttleKind));
            return;
        default:
            return;
    }
}

// The cart's hold buttons have no entry in the table, so pressing them does nothing. A new cart
// button needs a pair here as well as an id.
void ShipPanel::clicked_cart(const ui::PanelEvent& event, const sim::Ship& s, const PanelContext& context,
                             std::vector<sim::Command>& orders) {
    if (event.kind != ui::PanelEvent::Kind::click || s.owner != context.player) return;
    static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 6> kAsShip = {
        {{kCartName, kName},
         {kCartTrade, kTradeButton},
         {kCartTransfer, kTransferButton},
         {kCartRoute, kRouteEditor},
         {kCartSwitch, kRouteSwitch},
         {kCartStop, kStop}}};
    const auto found =
        std::find_if(kAsShip.begin(), kAsShip.end(), [&](const auto& m) { return m.first == event.id; });
    if (found == kAsShip.end()) return;
    clicked_root(ui::PanelEvent{event.kind, found->second}, s, context, orders);
    if (event.id != kCartRoute) return;
    // Arms the first empty stop among the first three, or 3 if they are all taken. With stops 0
    // and 1 set and stop 2 empty, it is 2.
    std::uint8_t armed = 3;
    for (std::uint8_t stop = 0; stop < 3; ++stop) {
        if (s.route.stops[stop].target.kind == sim::Target::kNothing) {
            armed = stop;
            break;
        }
    }
    armed_stop = armed;
    copy_picking = false;
    chain_stops = true;
}

// Gives no text for gadgets it doesn't know. A cart without a page of its own is shown on the ship
// page, so it uses the second half of the method, where the help for the name still tells it from
// a ship.
std::optional<std::string> ShipPanel::ship_help(std::int32_t gadget, const sim::Ship& s,
                                                const PanelContext& context) const {
    const bool own = s.owner == context.player;
    const auto bar = [&context](std::size_t line) { return panel_detail::bar_line(context, line); };
    const bool cart_page_shown = is_cart && has_cart_page;
    if (cart_page_shown) {
        if (gadget >= kCartButtons && gadget < kCartButtons + 8) {
            const auto i = static_cast<std::size_t>(gadget - kCartButtons);
            if (i >= s.cargo.size()) return std::nullopt;
            return panel_detail::hold_help(s.cargo[i], context);
        }
        switch (gadget) {
            case kCartName:
                return ui::tr("cart.name_help", {});
            case kCartTrade:
                return bar(167);
            case kCartTransfer:
                return bar(166);
            case kCartRoute:
                return bar(168);
            case kCartStop:
                return bar(169);
            case kCartSwitch:
                return bar(s.route_active ? 110 : 111);
            default:
                return std::nullopt;
        }
    }
    if (gadget >= kShipButtons && gadget < kShipButtons + 8) {
        const auto i = static_cast<std::size_t>(gadget - kShipButtons);
        if (i >= s.cargo.size()) return std::nullopt;
        const sim::CargoSlot& h = s.cargo[i];
        std::string line = panel_detail::hold_help(h, context);
        const ShipType type = type_of(s, context);
        // The mounting hint needs an own ship, a full ton of cannons in the hold and a free mount.
        // With 10 mounted on a type that takes 10, the plain line is returned.
        if (h.ware == kCannonWare && h.amount >= 32 && own && type.is_ship && s.cannons < type.cannons)
            return ui::tr("ship.cannon_hold", {line});
        return line;
    }
    switch (gadget) {
        case kName:
            return is_cart ? ui::tr("cart.name_help", {}) : bar(10);
        case kRepair:
            return bar(103);
        case kSale:
            return bar(own ? (s.for_sale ? 106 : 105) : 107);
        case kTradeButton:
            return bar(108);
        case kUnmount:
            return own ? panel_detail::unmount_cannon_help(context, s.cannons != 0) : bar(119);
        case kCannons:
            return panel_detail::mounted_cannons_help(context, s.cannons, own);
        case 38010:
            return bar(121);
        case kFactor:
            return bar(118);
        case kCheaper:
            return bar(116);
        case kDearer:
            return bar(117);
        case kFound:
            return bar(122);
        case kTransferButton:
            return bar(123);
        case kPiratesButton:
            return bar(104);
        case kRouteSwitch:
            return bar(s.route_active ? 110 : 111);
        case kRouteEditor:
            return bar(109);
        case kStop:
            return bar(127);
        case kExplore:
            return bar(125);
        case kScuttle:
            return bar(238);
        default:
            return std::nullopt;
    }
}

}  // namespace tavro::app
