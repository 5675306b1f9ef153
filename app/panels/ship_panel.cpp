/*
 * Builds the panel of a selected ship or trade cart, decides which of its pages is showing and
 * passes refreshes, presses and help requests to that page's own functions. At construction the
 * route and deal layouts first get extra gadgets cloned from others, then sprite numbers and
 * positions are read from the finished layouts. A refresh notes the selection, works out what lies
 * around the ship, falls back to the ship page when the current page is no longer allowed, and
 * then fills the page. Presses and help go by the `page` value left behind by the refresh or press
 * before them.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/panels/ship_panel_parts.h"
#include "assets/building_table.h"
#include "halvkit/core/saturate.h"
#include "sim/construction/build_check.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/fleet/trade_carts.h"
#include "sim/simulation.h"
#include "sim/world/building_at.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"

namespace tavro::app {
namespace {

namespace hc = halvkit::core;

// The ship page.
constexpr std::int32_t kHeader = 38001, kSavedRepair = 38003, kSavedPirates = 38019, kSavedExplore = 38023,
                       kSavedProgress = 38024, kHiddenFrame = 38111;
// The route editor's extension.
constexpr std::int32_t kRouteTopRow = 58154, kFirstName = 58011, kFirstStop = 58041, kFirstBanner = 58031,
                       kFirstMode = 58151, kNewCopy = 58301, kNewPrevious = 58302, kNewNext = 58303,
                       kNewToShip = 58304, kMusicNext = 49011, kMusicPrevious = 49012;
// The pirate deal's extension.
constexpr std::int32_t kDealRow = 55031, kDealRowEnd = 55033, kDealBanner = 55021, kLeftArrow = 55041,
                       kRightArrow = 55042, kTransferLeft = 45007, kTransferRight = 45008;

// Saturates to 32 bits. Positions are worked out in 64 bits first, so a huge layout value ends at
// the limit instead of wrapping round.
std::int32_t at(std::int64_t value) {
    return hc::clamp_i32(value);
}

// Adds a gadget at the layout's next free record number.
void add_gadget(assets::GadgetLayout& layout, assets::Gadget gadget) {
    // The record number is the index the gadget is about to get, so it is read before the push:
    // with 12 gadgets present the new one gets 12. Growing the list can move its elements, so
    // callers copy what find() gave them before they add to the same layout.
    gadget.base = at(static_cast<std::int64_t>(layout.gadgets.size()));
    layout.gadgets.push_back(gadget);
}

void place(assets::Gadget& g, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    g.position = {at(x), at(y)};
    g.size = {at(w), at(h)};
}

// Gives {0, 0} for a missing gadget, so an incomplete layout needs no special handling by the
// caller.
std::array<std::int32_t, 2> saved_position(const assets::GadgetLayout& layout, std::int32_t id) {
    const assets::Gadget* g = layout.find(id);
    return g != nullptr ? g->position : std::array<std::int32_t, 2>{};
}

std::int32_t graphic_or(const assets::GadgetLayout& layout, std::int32_t id, std::int32_t fallback) {
    const assets::Gadget* g = layout.find(id);
    return g != nullptr ? g->graphic : fallback;
}

// Rows of the route overview sit closer together.
void tighten_route_rows(assets::GadgetLayout& route) {
    for (assets::Gadget& g : route.gadgets) {
        // Takes ids 58001 to 58299 and skips kind 0. The last digit is the row: row 1 stays, rows
        // 2, 3 and 4 move up by 4, 8 and 12, so 58154 at y 300 ends at 288. Other digits are left
        // alone.
        if (g.kind == 0 || g.id <= 58000 || g.id >= 58300) continue;
        const std::int32_t d = g.id % 10;
        if (d >= 1 && d <= 4) g.position[1] = at(std::int64_t{g.position[1]} - 4 * (d - 1));
    }
}

// The bottom row: back to the ship, the copy / back text button and the two arrows.
void add_route_bottom(assets::GadgetLayout& route, const assets::GadgetLayout& music) {
    // Copies, because add_gadget below grows the list these two sit in. extend_route has already
    // checked that they exist, and the two music arrows dereferenced further down as well.
    const assets::Gadget top_row = *route.find(kRouteTopRow);
    const assets::Gadget name = *route.find(kFirstName);
    // The new row begins 4 below the top row, whose y must already be tightened; run before
    // tighten_route_rows, this could put the whole row 12 too low.
    const std::int64_t top = std::int64_t{top_row.position[1]} + top_row.size[1] + 4;
    const std::int64_t right = std::int64_t{name.position[0]} + name.size[0];
    std::int64_t start = std::int64_t{name.position[0]} + 4;
    // Without a stop gadget there is no back button and the text starts 4 right of the name's left
    // edge. With one at x 10 the button spans 10 to 46 and the text starts at 48.
    if (const assets::Gadget* stop = route.find(kFirstStop)) {
        assets::Gadget back = *stop;
        back.id = kNewToShip;
        back.press_step = 2;
        back.position_offset = {0, 0};
        back.graphic = at(std::int64_t{route.constant("GFXSHIPLIST").value_or(620)} + 2);
        place(back, stop->position[0], top, 36, 25);
        start = std::int64_t{stop->position[0]} + 38;
        // `stop` points into the list that grows here, so its position is read for the last time
        // above.
        add_gadget(route, back);
    }
    const assets::Gadget next_template = *music.find(kMusicNext);
    const assets::Gadget previous_template = *music.find(kMusicPrevious);
    assets::Gadget next = next_template;
    next.id = kNewNext;
    // Flush right with the name and centred in a row 26 high: an arrow 16 high sits (26 - 16) / 2
    // = 5 below the top.
    next.position = {at(right - next.size[0]), at(top + (26 - std::int64_t{next.size[1]}) / 2)};
    add_gadget(route, next);
    assets::Gadget previous = previous_template;
    previous.id = kNewPrevious;
    // Keeps 4 between the arrows: with `right` at 300 and both arrows 20 wide, next starts at 280
    // and previous at 256.
    const std::int64_t previous_x =
        right - std::int64_t{next_template.size[0]} - std::int64_t{previous_template.size[0]} - 4;
    previous.position = {at(previous_x), at(top + (26 - std::int64_t{previous.size[1]}) / 2)};
    add_gadget(route, previous);
    assets::Gadget text = name;
    text.id = kNewCopy;
    text.kind = 5;
    text.block = 0;
    text.position_offset = {0, 21};
    // The text button fills what remains before the previous arrow, less a gap of 4. With start 48
    // and the arrow at 256 it is 204 wide and ends at 252.
    place(text, start, top, previous_x - start - 4, 26);
    add_gadget(route, text);
}

// The plus button beside each stop row's second entry, with its frame.
void add_plus_buttons(assets::GadgetLayout& route) {
    const assets::Gadget name = *route.find(kFirstName);
    // A row whose second entry is missing gets no button. The three offsets keep the new ids
    // apart: 58201 yields plus 58311, frame 58321 and inner field 58331, beyond the ids that
    // tighten_route_rows moves.
    for (std::int32_t q = 58201; q <= 58204; ++q) {
        const assets::Gadget* found = route.find(q);
        if (found == nullptr) continue;
        // A copy, since three gadgets are added below while the box is still being measured.
        const assets::Gadget box = *found;
        const std::int64_t x = std::int64_t{box.position[0]} + box.size[0];
        assets::Gadget frame;
        frame.id = q + 120;
        frame.kind = 8;
        frame.colour = {238, 238};
        frame.no_select = true;
        place(frame, x - 26, box.position[1], 26, 18);
        add_gadget(route, frame);
        assets::Gadget inner;
        inner.id = q + 130;
        inner.kind = 8;
        inner.colour = {173, 173};
        inner.no_select = true;
        // One in from the frame on each side: 26 by 18 outside becomes 24 by 16 inside.
        place(inner, x - 25, std::int64_t{box.position[1]} + 1, 24, 16);
        add_gadget(route, inner);
        assets::Gadget plus = name;
        plus.id = q + 110;
        plus.position_offset = {14, 19};
        plus.block = 1;
        place(plus, x - 26, box.position[1], 26, 18);
        add_gadget(route, plus);
    }
}

// The detail view's eight entries, copied from the overview's two.
void add_detail_entries(assets::GadgetLayout& route) {
    for (std::int32_t i = 0; i < 8; ++i) {
        for (std::int32_t j = 0; j < 6; ++j) {
            // Even i copies the first entry and odd i the second, and each further pair sits 76
            // lower. With i = 5 and j = 2, gadget 58221 becomes 58435, moved down by 2 * 76 = 152.
            const std::int32_t from = (i % 2 == 0 ? 58101 : 58201) + 10 * j;
            const assets::Gadget* found = route.find(from);
            if (found == nullptr) continue;
            assets::Gadget entry = *found;
            entry.id = 58410 + 10 * j + i;
            entry.position[1] = at(std::int64_t{entry.position[1]} + std::int64_t{i / 2} * 76);
            add_gadget(route, entry);
        }
    }
}

}  // namespace

// Returns the layout unchanged unless both music arrows, the top row and the first name are there,
// because the later steps dereference them. Tightening comes first, as the other steps measure
// from the moved rows. `layouts.route` may already be moved out by the time this runs; just the
// music is read from `layouts`.
assets::GadgetLayout ShipPanel::extend_route(assets::GadgetLayout route, const ShipLayouts& layouts) {
    const bool music = layouts.music && layouts.music->find(kMusicNext) != nullptr &&
                       layouts.music->find(kMusicPrevious) != nullptr;
    if (!music || route.find(kRouteTopRow) == nullptr || route.find(kFirstName) == nullptr) return route;
    tighten_route_rows(route);
    add_route_bottom(route, *layouts.music);
    add_plus_buttons(route);
    add_detail_entries(route);
    return route;
}

// Borrows the transfer page's two arrows and sets them at either end of the deal row, centred on
// its height. If the row, its end or the left arrow is missing the layout comes back as it was; a
// missing right arrow leaves out that one alone.
assets::GadgetLayout ShipPanel::extend_deal(assets::GadgetLayout deal, const assets::GadgetLayout& transfer) {
    const assets::Gadget* row_found = deal.find(kDealRow);
    const assets::Gadget* end_found = deal.find(kDealRowEnd);
    const assets::Gadget* left_found = transfer.find(kTransferLeft);
    if (row_found == nullptr || end_found == nullptr || left_found == nullptr) return deal;
    // Copied because adding the left arrow grows `deal` before `end` is used for the right one.
    const assets::Gadget row = *row_found;
    const assets::Gadget end = *end_found;
    const std::int64_t middle = std::int64_t{row.position[1]} + row.size[1] / 2;
    assets::Gadget left = *left_found;
    left.id = kLeftArrow;
    // Ends at the row's left edge but does not go below 0: a row at x 10 and an arrow 16 wide give
    // 0, not -6.
    left.position = {at(std::max<std::int64_t>(0, std::int64_t{row.position[0]} - left.size[0])),
                     at(middle - left.size[1] / 2)};
    add_gadget(deal, left);
    if (const assets::Gadget* right_found = transfer.find(kTransferRight)) {
        assets::Gadget right = *right_found;
        right.id = kRightArrow;
        // Overlaps the end gadget by 3: one at x 200 and 40 wide puts the arrow at 237.
        right.position = {at(std::int64_t{end.position[0]} + end.size[0] - 3),
                          at(middle - right.size[1] / 2)};
        add_gadget(deal, right);
    }
    return deal;
}

// Members are initialised in the order the class declares them, so transfer_page is complete when
// deal_page takes arrows from its layout. The music layout is not moved and stays readable for
// extend_route.
ShipPanel::ShipPanel(ShipLayouts layouts)
    // Each layout is moved into its page, not copied; what is read of one
    // later is read from its page, whose layout the making leaves as it was.
    : ship_page(std::move(layouts.ship), 1.0),
      transfer_page(std::move(layouts.transfer), 1.0),
      trade_page(std::move(layouts.trade), 1.0),
      route_page_panel(extend_route(std::move(layouts.route), layouts), 1.0),
      pirates_page(std::move(layouts.pirates), 1.0),
      deal_page(extend_deal(std::move(layouts.deal), transfer_page.layout()), 1.0),
      stock(std::move(layouts.stock)),
      lists(std::move(layouts.lists)) {
    if (layouts.cart) {
        cart_page.emplace(std::move(*layouts.cart), 1.0);
        has_cart_page = true;
    }
    // extend_route adds the copy button whenever it extends the layout, so finding that button
    // tells the rest of the panel whether the extra gadgets exist.
    route_extended = route_page_panel.layout().find(kNewCopy) != nullptr;
    read_bases();
    ship_page.set_hidden(kHiddenFrame, true);
    transfer_page.set_selected(45003, true);
    transfer_page.set_selected(45141, true);
    trade_page.set_selected(33003, true);
}

// Reads the layouts held by the pages, so the pages, stock and lists must be built first. Missing
// gadgets and constants fall back to fixed numbers. The two ware sprite values are passed on at
// the end, once both are settled.
void ShipPanel::read_bases() {
    const assets::GadgetLayout& route = route_page_panel.layout();
    const assets::GadgetLayout& ship = ship_page.layout();
    stop_sprite = graphic_or(route, kFirstStop, 612);
    stop_banner_sprite = graphic_or(route, kFirstBanner, 548);
    mode_sprite = graphic_or(route, kFirstMode, 605);
    deal_banner_sprite = graphic_or(deal_page.layout(), kDealBanner, 548);
    ware_sheet = ship.constant("GFXWARE").value_or(192);
    const std::optional<std::int32_t> empty = ship.constant("GFXWARELEER");
    // The 5 is added to a value from the layout, not to the fallback: a constant of 200 gives 205,
    // no constant gives 193.
    empty_ware_sprite = empty ? at(std::int64_t{*empty} + 5) : 193;
    ship_sheet = ship.constant("GFXSHIP").value_or(363);
    repair_at = saved_position(ship, kSavedRepair);
    pirates_at = saved_position(ship, kSavedPirates);
    explore_at = saved_position(ship, kSavedExplore);
    progress_at = saved_position(ship, kSavedProgress);
    const assets::Gadget* header = ship.find(kHeader);
    header_bottom = header != nullptr ? at(std::int64_t{header->position[1]} + header->size[1]) : 384;
    stock.ware_sheet = ware_sheet;
    stock.empty_sprite = empty_ware_sprite;
    lists.ware_sheet = ware_sheet;
    lists.empty_sprite = empty_ware_sprite;
}

std::unique_ptr<SelectionPanel> make_ship_panel(ShipLayouts layouts) {
    return std::make_unique<ShipPanel>(std::move(layouts));
}

// A panel left out of this list would keep its old scale when the others change. The cart page is
// handled apart because it may not exist.
void ShipPanel::set_scale(double scale) {
    for (ui::Panel* p : {&ship_page, &transfer_page, &trade_page, &route_page_panel, &pirates_page,
                         &deal_page, &stock.panel, &lists.panel})
        p->scale = scale;
    if (cart_page) cart_page->scale = scale;
}

// A trade cart without a layout of its own is shown on the ship page. `is_cart` is set by refresh,
// so the answer for a newly selected cart is right only after that.
ui::Panel& ShipPanel::panel() {
    switch (page) {
        case transfer:
            return transfer_page;
        case trade:
            return trade_page;
        case route:
            return route_page_panel;
        case own_stock:
            return stock.panel;
        case foreign_lists:
            return lists.panel;
        case pirates:
            return pirates_page;
        case pirate_deal:
            return deal_page;
        default:
            return is_cart && has_cart_page ? *cart_page : ship_page;
    }
}

// Returns the request and empties it in one step, so it is delivered once and a second call gives
// nothing until another is set.
std::optional<PanelRequest> ShipPanel::take_request() {
    return std::exchange(request, std::nullopt);
}

// --- what lies around the ship ---

namespace {

// Steps still to do count as moving whatever the activity: with 3 steps, index 2 is under way,
// while index 3 leaves the decision to the activity.
bool is_under_way(const sim::Ship& ship) {
    return ship.activity == 1 || ship.activity == 2 || ship.step_index < ship.steps.size();
}

// A city of the cart's owner beats a trading partner wherever it stands in the list: it overwrites
// the city, clears trade_store and ends the search. Among partners the first one found stays.
void cart_stores(const sim::Ship& ship, const PanelContext& context, ShipPanel::Context& out) {
    const sim::World& world = context.world();
    std::vector<std::size_t> near;
    sim::cities_near_cart(world, *context.buildings, ship.x, ship.y, 1, near);
    for (const std::size_t index : near) {
        const sim::City& city = world.cities[index];
        if (city.owner == ship.owner) {
            out.store_city = CityKey{city.island, city.number};
            out.own_store = true;
            out.trade_store = false;
            return;
        }
        if (!out.trade_store && world.diplomacy.may_trade(ship.owner, city.owner)) {
            out.store_city = CityKey{city.island, city.number};
            out.trade_store = true;
        }
    }
}

bool may_found_at(const sim::City& city, const sim::Ship& ship, const PanelContext& context) {
    const sim::World& world = context.world();
    // Refuses a city the ship may trade with. The kontor's coordinates are tested here because the
    // next statement dereferences them.
    if (world.diplomacy.may_trade(ship.owner, city.owner) || !city.kontor_x || !city.kontor_y) return false;
    const auto building = sim::building_at(world, *context.buildings, city.island,
                                           sim::TilePos{*city.kontor_x, *city.kontor_y});
    // Needs a building on the kontor's tile whose type carries destroy_flag; a tile without a
    // building refuses too.
    if (!building || !building->type->destroy_flag) return false;
    // The bound on the owner must come before the index into players on the next line.
    if (city.owner == ship.owner || city.owner >= world.players.size()) return false;
    const sim::PlayerKind kind = world.players[city.owner].kind;
    if (kind != sim::PlayerKind::human && kind != sim::PlayerKind::computer) return false;
    return sim::city_defenceless(world, *context.buildings, city.island, city.number);
}

// A kontor in reach settles the result by itself. A free site is looked for only when there is
// none.
void kontor_stores(const sim::Ship& ship, const PanelContext& context, ShipPanel::Context& out) {
    const sim::World& world = context.world();
    const std::optional<std::size_t> index = sim::kontor_in_reach(world, *context.buildings, ship.x, ship.y);
    if (index) {
        const sim::City& city = world.cities[*index];
        // Set before the open test, so a closed kontor still names its city while the three store
        // flags stay false.
        out.store_city = CityKey{city.island, city.number};
        if (sim::kontor_open(world, *context.buildings, city)) {
            if (city.owner == ship.owner) {
                out.own_store = true;
            } else {
                // Pirates and trading rights are asked separately, so one city can set both flags.
                if (world.behaviour_of_player(city.owner) == sim::FactionBehaviour::pirates)
                    out.pirate_store = true;
                out.trade_store = world.diplomacy.may_trade(ship.owner, city.owner);
            }
        }
        out.can_found = may_found_at(city, ship, context);
        return;
    }
    const std::optional<sim::KontorSite> site =
        sim::kontor_site_near(world, *context.buildings, ship.x, ship.y);
    if (!site) return;
    // A single city of the ship's owner on the site's island is enough to refuse; cities of others
    // there do not matter.
    out.can_found = std::none_of(world.cities.begin(), world.cities.end(), [&](const sim::City& c) {
        return c.island == site->island && c.owner == ship.owner;
    });
}

// Gives the first matching yard in list order, not the nearest. The owner comes from the map cell
// under the yard, so the island index and both coordinates are checked before that cell is read.
std::optional<sim::CostBuilding> repair_yard_of(const sim::Ship& ship, const PanelContext& context) {
    const sim::World& world = context.world();
    for (const sim::CostBuilding& yard : world.cost_buildings) {
        if (yard.kind != sim::CostBuilding::shipyard || yard.island >= world.islands.size()) continue;
        const sim::WorldIsland& island = world.islands[yard.island];
        if (yard.x >= island.map.width || yard.y >= island.map.height) continue;
        if (island.map.cell(yard.x, yard.y).owner != ship.owner) continue;
        if (sim::building_in_reach(world, *context.buildings, yard.island, yard.x, yard.y, ship.x, ship.y))
            return yard;
    }
    return std::nullopt;
}

}  // namespace

// Works from its arguments alone and keeps nothing in the panel. A foreign ship, or a context
// without buildings, gets just the flags set up to that point. The simulation pointer must be set;
// refresh returns before this call when it is null.
ShipPanel::Context ShipPanel::context_of(const sim::Ship& ship, const PanelContext& context) {
    Context out;
    out.foreign = ship.owner != context.player;
    out.under_way = is_under_way(ship);
    out.explore_state = context.simulation->fleet.explore_state(ship, context.player);
    if (out.foreign || context.buildings == nullptr) return out;
    const bool cart = ship.figure == sim::Ship::kTradeCart;
    if (cart) {
        // A cart gets stores but no founding and no repair yard, and stores only while it stands
        // still.
        if (!out.under_way) cart_stores(ship, context, out);
        return out;
    }
    const bool remote_repair = context.world().rule_copy.bugs.remote_repair;
    // The remote_repair rule lets a moving ship go on to the yard search. Stores are still limited
    // to a ship that has stopped, by the next test.
    if (out.under_way && !remote_repair) return out;
    if (!out.under_way) kontor_stores(ship, context, out);
    out.repair_yard = repair_yard_of(ship, context);
    return out;
}

// --- the frame ---

void ShipPanel::remember(const Selection& selection) {
    // An unchanged selection returns here, so the open page survives repeated refreshes; a
    // difference in one field is enough to start again at the ship page. last_valid makes the
    // first call go through, when `last` has not been filled yet.
    if (last_valid && last.serial == selection.serial && last.kind == selection.kind &&
        last.island == selection.island && last.x == selection.x && last.y == selection.y &&
        last.ship == selection.ship)
        return;
    last = selection;
    last_valid = true;
    page = ship;
    hold = 0;
    sale_row = 0;
    route_page = 0;
    detail = false;
    chain_stops = false;
}

bool ShipPanel::page_allowed(const Context& context, const PanelContext& panel_context) const {
    // Under the remote_trade rule a remembered trade_city stands in for a store in reach, so
    // transfer and trade stay open after the ship has left. The pirate pages get no such
    // exception.
    const bool remote = panel_context.world().rule_copy.bugs.remote_trade && trade_city.has_value();
    switch (page) {
        case transfer:
            return remote || context.own_store;
        case trade:
            return remote || context.trade_store;
        case pirates:
        case pirate_deal:
            return context.pirate_store;
        default:
            return true;
    }
}

// Ends a pending pick too, otherwise picking() would stay true after its page is gone.
void ShipPanel::to_ship_page() {
    page = ship;
    armed_stop.reset();
    copy_picking = false;
}

void ShipPanel::refresh(const Selection& selection, const PanelContext& context) {
    remember(selection);
    if (context.simulation == nullptr) return;
    const sim::Ship* found = context.world().ship(selection.ship);
    if (found == nullptr) return;
    const sim::Ship& s = *found;
    // Set before the pages are filled, since panel() and wheel() rely on it as well.
    is_cart = s.figure == sim::Ship::kTradeCart;
    const Context around = context_of(s, context);
    // Comes before the switch, so a page whose store has gone out of reach is not filled once
    // more. A foreign ship is held to the ship page.
    if (around.foreign || !page_allowed(around, context)) to_ship_page();
    const sim::City* city =
        trade_city ? context.world().city(trade_city->island, trade_city->number) : nullptr;
    // An unset key and a city that no longer exists both give null, and the transfer and trade
    // cases below dereference the pointer.
    if ((page == transfer || page == trade) && city == nullptr) page = ship;
    switch (page) {
        case transfer:
            refresh_transfer(s, *city, context);
            return;
        case trade:
            refresh_trade(s, *city, context);
            return;
        case route:
            refresh_route(s, context);
            return;
        case own_stock:
        case foreign_lists:
            refresh_ware_page(s, context);
            return;
        case pirates:
            refresh_pirates(context);
            return;
        case pirate_deal:
            refresh_deal(context);
            return;
        default:
            break;
    }
    if (is_cart && has_cart_page)
        refresh_cart(s, around, context);
    else
        refresh_ship(s, around, context);
}

void ShipPanel::clicked(const ui::PanelEvent& event, const Selection& selection, const PanelContext& context,
                        std::vector<sim::Command>& orders) {
    if (context.simulation == nullptr) return;
    const sim::Ship* found = context.world().ship(selection.ship);
    if (found == nullptr) return;
    const sim::Ship& s = *found;
    // The route, ship and cart pages receive the whole event and handle other kinds themselves;
    // the remaining pages react to plain clicks alone.
    const bool click = event.kind == ui::PanelEvent::Kind::click;
    switch (page) {
        case transfer:
            if (click) clicked_transfer(event.id, s, context, orders);
            return;
        case trade:
            if (click) clicked_trade(event.id, s, context, orders);
            return;
        case route:
            clicked_route(event, s, context, orders);
            return;
        case own_stock:
        case foreign_lists:
            if (click) clicked_ware_page(event.id, s, context, orders);
            return;
        case pirates:
        case pirate_deal:
            if (click) clicked_pirates(event.id, s, context, orders);
            return;
        default:
            break;
    }
    if (is_cart && has_cart_page)
        clicked_cart(event, s, context, orders);
    else
        clicked_root(event, s, context, orders);
}

std::optional<std::string> ShipPanel::help(std::int32_t gadget, const Selection& selection,
                                           const PanelContext& context) const {
    if (context.simulation == nullptr) return std::nullopt;
    const sim::Ship* found = context.world().ship(selection.ship);
    if (found == nullptr) return std::nullopt;
    // The ware pages share the route's help. Both pirate pages fall to the default and have none.
    switch (page) {
        case ship:
            return ship_help(gadget, *found, context);
        case transfer:
        case trade:
            return trade_help(gadget, *found, context);
        case route:
        case own_stock:
        case foreign_lists:
            return route_help(gadget, *found, context);
        default:
            return std::nullopt;
    }
}

// --- the page machine ---

bool ShipPanel::back() {
    // Each call undoes one step, innermost first: a pending pick, then the detail view, then the
    // page. False comes back only on the ship page with no pick pending.
    if (armed_stop) {
        // A cart's stops set one after another end here as well.
        armed_stop.reset();
        chain_stops = false;
        return true;
    }
    if (copy_picking) {
        copy_picking = false;
        chain_stops = false;
        return true;
    }
    switch (page) {
        case ship:
            return false;
        case route:
            if (detail) {
                // Returns to the overview page that holds the stop, four stops to a page: stop 3
                // gives page 0, stop 5 gives page 1.
                route_page = static_cast<std::uint8_t>(detail_stop / 4);
                detail = false;
            } else {
                page = ship;
            }
            return true;
        case own_stock:
        case foreign_lists:
            // `detail` is left as it is, so the route reappears in the view from which the ware
            // page was opened.
            page = route;
            return true;
        case pirate_deal:
            page = pirates;
            return true;
        default:
            page = ship;
            return true;
    }
}

bool ShipPanel::steps_back() const {
    // Narrower than back(), which also leaves the transfer, trade and pirate pages although this
    // gives false for them.
    return armed_stop.has_value() || copy_picking || page == route || page == own_stock ||
           page == foreign_lists;
}

bool ShipPanel::wheel(std::int32_t steps) {
    if (page != route || detail || !route_extended || steps == 0) return false;
    // Positive steps go towards the first page. The sum is made in 64 bits and clamped before the
    // narrowing cast: page 1 with 3 steps is -2 and becomes 0, where a bare cast would give 254.
    const std::int64_t wanted = std::int64_t{route_page} - steps;
    // A ship has pages 0 and 1, a cart just page 0. The wheel counts as handled even when the
    // clamp leaves the page where it was.
    route_page = static_cast<std::uint8_t>(std::clamp<std::int64_t>(wanted, 0, is_cart ? 0 : 1));
    return true;
}

void ShipPanel::describe(TutorialView& view) const {
    switch (page) {
        case ship:
            view.ship_page = 0;
            return;
        case transfer: {
            view.ship_page = 1;
            view.consumer_goods = current_tab() == 2;
            // goods_row is written only for a selected row; if several are selected the last one
            // wins, and with none the caller's value stays.
            for (std::int32_t i = 0; i < 4; ++i) {
                if (transfer_page.selected(45031 + i)) view.goods_row = kontor_ware(i);
            }
            return;
        }
        case trade:
            view.ship_page = 2;
            return;
        default:
            // The route, ware and pirate pages are reported alike as 3.
            view.ship_page = 3;
            return;
    }
}

}  // namespace tavro::app
