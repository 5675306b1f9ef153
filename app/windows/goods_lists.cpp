// The producers, trade and routes pages: scrollable lists of the scope.

#include <algorithm>

#include "app/panels/production_panel.h"
#include "app/windows/display_names.h"
#include "app/windows/goods_layout.h"
#include "app/windows/goods_window.h"
#include "assets/building_table.h"
#include "halvkit/core/saturate.h"
#include "sim/paths/catchment.h"
#include "sim/towns/goods_statistics.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;
using namespace goods_layout;
using sim::FlowTotals;
using sim::GoodsFlow;

// One kind of production building of the producers page.
struct Kind {
    // The key of an entry: gather_kinds looks an entry up by it, so a building type has at most
    // one row.
    std::int32_t type_id = 0;
    // The ware the type makes. It gives the row its icon, its place in the list and its entry in
    // row_wares.
    std::uint8_t output = 0;
    // Equals running plus switched_off, since a counted building goes into exactly one of the two.
    std::uint32_t count = 0;
    // Buildings that are switched on and have a rate other than 0. Together with short_of_raw it
    // can stay below running, as a building at rate 0 with enough raw material is in neither.
    std::uint32_t working = 0;
    std::uint32_t short_of_raw = 0;
    std::uint32_t switched_off = 0;
    // Sum over the buildings switched on. It becomes an average when producer_cells divides it by
    // running.
    std::uint64_t utilisation_sum = 0;
    std::uint32_t running = 0;
    // Running costs, taken from a different entry of the type's table for a building that is on
    // than for one that is off.
    std::int64_t costs = 0;
};

// A ware with its totals for the period, kept so that trade_cells can draw the row without summing
// the ledger a second time.
struct TradeLine {
    std::uint8_t ware = 0;
    FlowTotals totals;
};

// A ship's route as the page shows it. The pointer refers into world.ships, so a line must not
// outlive the layout call that built it.
struct RouteLine {
    const sim::Ship* ship = nullptr;
    std::string name;
    // Names of the stops at cities, in route order. Stops of another kind have no entry, so
    // positions here can differ from those in the ship's route.
    std::vector<std::string> stops;
    // Index into stops above, not into the ship's own route.
    std::size_t next = 0;
    // Distinct wares in the order in which the route first names them, without ware 0.
    std::vector<std::uint8_t> wares;
    bool trouble = false;
};

// The place of a ware in the order of the fixed groups; others after them
// by number.
std::size_t place_of(std::uint8_t ware) {
    // Counts through the groups one after the other. With groups of 3 and 2 wares, the second ware
    // of the second group gets place 4.
    std::size_t place = 0;
    for (const goods_parts::Group& group : goods_parts::groups()) {
        for (const std::uint8_t w : group.wares) {
            if (w == ware) return place;
            ++place;
        }
    }
    // Here place is the number of grouped wares, so the result is never below a grouped ware's
    // place. With 5 grouped wares, an ungrouped ware 7 gets 12.
    return place + ware;
}

// A row's band, stripe and click area; its texts stand at y.
std::int32_t row_top(std::uint64_t r) {
    // r is the place on the screen, not the index in the list: the first visible row stands at 140
    // and the third at 200, however far the list is scrolled.
    return static_cast<std::int32_t>(140 + 30 * r);
}

// Walks all production records, keeps those whose map cell belongs to a city of the scope, and
// adds them up by building type. The result is sorted, so its index can serve as the row number.
std::vector<Kind> gather_kinds(const sim::World& world, const assets::BuildingTable& buildings,
                               const assets::FigureTable& figures, const sim::GoodsScope& scope) {
    std::vector<Kind> kinds;
    for (const sim::Production& p : world.productions) {
        // The island index is checked here because the next line uses it to index world.islands.
        if (p.in_use != 1 || p.island >= world.islands.size()) continue;
        const sim::IslandMap& map = world.islands[p.island].map;
        // Must come before map.cell, which is asked for this position.
        if (p.x >= map.width || p.y >= map.height) continue;
        const sim::MapCell& cell = map.cell(p.x, p.y);
        const assets::BuildingType* type = sim::type_of_cell(buildings, cell);
        // The null test has to stand first, as the other tests read through the pointer. Types
        // outside production kinds 1 to 6, or whose ware is not a trade good, get no row.
        if (type == nullptr || type->production_kind < 1 || type->production_kind > 6 ||
            !world.goods.is_trade(type->ware)) {
            continue;
        }
        // The owner comes from the city the cell belongs to, not from the production record. A
        // cell without a city is left out.
        const sim::City* city = world.city(p.island, cell.city);
        if (city == nullptr || city->owner != scope.player ||
            (scope.one_island && city->island != scope.island))
            continue;
        const auto id = static_cast<std::int32_t>(type->id);
        auto kind = std::find_if(kinds.begin(), kinds.end(), [id](const Kind& k) { return k.type_id == id; });
        if (kind == kinds.end()) {
            // Sets the type and the ware; the counters start at their defaults of 0.
            kinds.push_back(Kind{id, type->ware});
            // push_back may move the vector's storage and make the old iterator invalid, so it is
            // taken anew before the counting below.
            kind = kinds.end() - 1;
        }
        ++kind->count;
        if (p.on != 0) {
            kind->costs += type->running_costs[0];
            if (p.rate != 0) {
                ++kind->working;
            } else if (world.goods.is_trade(type->raw) && p.input1 < type->raw_amount) {
                ++kind->short_of_raw;
            }
            // Added for a building at rate 0 too, so idle but switched-on buildings are part of
            // the average.
            kind->utilisation_sum += production_utilisation(p, *type, figures);
            ++kind->running;
        } else {
            ++kind->switched_off;
            // A building that is off is charged the second cost entry in place of the first.
            kind->costs += type->running_costs[1];
        }
    }
    // Orders by the ware's place and then by type number. Type numbers are unique in the list, so
    // no two entries tie and the unstable sort gives the same order at each layout.
    std::sort(kinds.begin(), kinds.end(), [](const Kind& a, const Kind& b) {
        const std::size_t pa = place_of(a.output);
        const std::size_t pb = place_of(b.output);
        return pa != pb ? pa < pb : a.type_id < b.type_id;
    });
    return kinds;
}

// Collects the player's ships under way on a route with at least one city stop, in the order of
// world.ships. order_routes sorts them afterwards.
std::vector<RouteLine> gather_routes(const sim::World& world, const sim::GoodsScope& scope) {
    std::vector<RouteLine> lines;
    for (const sim::Ship& ship : world.ships) {
        // A ship that has sunk or whose route is not active is left out even if it still has stops
        // stored.
        if (ship.owner != scope.player || ship.sunk || !ship.route_active) continue;
        const auto& stops = ship.route.stops;
        // A quick test before any names are built. It lets through kinds above kCity as well; the
        // loop below takes kCity alone, and the check after it drops a line that ends up without
        // stops.
        if (std::none_of(stops.begin(), stops.end(),
                         [](const sim::RouteStop& s) { return s.target.kind >= sim::Target::kCity; })) {
            continue;
        }
        RouteLine line;
        line.ship = &ship;
        line.name = ship_name(ship);
        bool on_island = false;
        for (std::size_t i = 0; i < stops.size(); ++i) {
            const sim::RouteStop& stop = stops[i];
            if (stop.target.kind != sim::Target::kCity) continue;
            const sim::City* city = world.city(stop.target.island, stop.target.city);
            // Turns the route's stop number into an index into line.stops. It must run before the
            // push, while the size is still the index this stop will get. With the stops city,
            // other, city and route_stop 2, next ends as 1.
            if (i <= ship.route_stop) line.next = line.stops.size();
            // A city that can't be found still takes its place in the list, so that next keeps
            // pointing at the right name.
            line.stops.push_back(city != nullptr ? city_name(*city) : std::string("?"));
            // Noted for any scope, but it matters only when the scope is one island.
            if (stop.target.island == scope.island) on_island = true;
            for (const sim::RouteEntry& entry : stop.entries) {
                // The linear search keeps a ware that is loaded at one stop and unloaded at
                // another from showing twice.
                if (entry.ware != 0 &&
                    std::find(line.wares.begin(), line.wares.end(), entry.ware) == line.wares.end())
                    line.wares.push_back(entry.ware);
            }
        }
        // With one island chosen, a route stays if at least one of its city stops is there; its
        // other stops are still listed.
        if (line.stops.empty() || (scope.one_island && !on_island)) continue;
        line.trouble = ship.route_fail_rounds != 0 || ship.route_failed;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Returns a reference and so copies no text. The fallback is static because a reference to a local
// string would dangle. Lines from gather_routes have at least one stop and a valid next, so they
// do not reach it.
const std::string& next_stop(const RouteLine& line) {
    static const std::string none;
    return line.next < line.stops.size() ? line.stops[line.next] : none;
}

// The order number is the index of the heading in route_headings, so the cases here and the
// headings there must stay in step. The sorts are stable: lines that compare equal keep the order
// of world.ships.
void order_routes(std::vector<RouteLine>& lines, std::uint8_t order) {
    switch (order) {
        case 0:
            std::stable_sort(lines.begin(), lines.end(),
                             [](const RouteLine& a, const RouteLine& b) { return a.name < b.name; });
            break;
        case 1:
            // Compares the lists name by name: first stops decide, then second stops, and a route
            // that is the beginning of a longer one comes before it.
            std::stable_sort(lines.begin(), lines.end(),
                             [](const RouteLine& a, const RouteLine& b) { return a.stops < b.stops; });
            break;
        case 2:
            std::stable_sort(lines.begin(), lines.end(), [](const RouteLine& a, const RouteLine& b) {
                return next_stop(a) < next_stop(b);
            });
            break;
        case 3:
            // Ships in trouble come first. Within the two halves the order stays as gathered.
            std::stable_sort(lines.begin(), lines.end(),
                             [](const RouteLine& a, const RouteLine& b) { return a.trouble && !b.trouble; });
            break;
        // An unknown order number leaves the lines as gathered.
        default:
            break;
    }
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes before each name but the first, so three stops give "A - B - C" with
        // nothing trailing.
        if (i != 0) text += " - ";
        text += names[i];
    }
    return text;
}

// The row of a kind: its good's icon, name, count, utilisation, states and costs.
void producer_cells(const GoodsWindow& window, const sim::World& world, const Kind& k, std::int32_t y,
                    GoodsWindow::Painter& back, GoodsWindow::Painter& front) {
    const GoodsStyle& style = window.style;
    // The square is one unit larger than the icon on each side, which leaves a thin edge around
    // it.
    back.fill({16, y + 2, 30, 26}, style.edge, false);
    front.sprite({17, y + 3, 28, 24}, window.ware_icon(world, k.output));
    // building_name may be unset, and calling an empty std::function would throw. Without a name
    // the row shows the name of the ware it makes.
    std::string name = window.building_name ? window.building_name(static_cast<unsigned>(k.type_id)) : "";
    if (name.empty()) name = window.ware_name(world, k.output);
    // Shared by the text columns: same row height and size, right-aligned unless told otherwise,
    // so that figures line up by their last digit.
    const auto cell = [&](std::int32_t x, std::int32_t w, std::string text, int tone,
                          ui::Align align = ui::Align::right) {
        front.text({x, y, w, 30}, std::move(text), align, tone, 3);
    };
    cell(54, 176, std::move(name), ink(style), ui::Align::left);
    cell(240, 60, std::to_string(k.count), ink(style));
    // The mean over the buildings switched on, guarded against division by zero. Three buildings
    // at 90, 60 and 30 sum to 180 and give 60, which is drawn in the medium colour.
    const std::uint64_t p = k.running == 0 ? 0 : k.utilisation_sum / k.running;
    const std::uint8_t colour = p >= 75 ? style.gain : (p >= 40 ? style.medium : style.loss);
    // The frame is 96 wide and leaves 94 units inside, so 60 percent fills 60 * 94 / 100 = 56 of
    // them. The limit of 1000 keeps the value small before it is cast and multiplied.
    draw_bar(style, {316, y + 9, 96, 12},
             static_cast<std::int64_t>(std::min<std::uint64_t>(p, 1000)) * 94 / 100, colour, back, front);
    // With no building on there is no average, so a dash stands in place of a misleading 0 %.
    if (k.running == 0) {
        cell(416, 46, "-", ink(style));
    } else {
        // Uses the same limit of 40 as the bar's loss colour, so text and bar turn bad together.
        cell(416, 46, std::to_string(p) + " %", p < 40 ? kBad : ink(style));
    }
    cell(470, 50, std::to_string(k.working), ink(style));
    // A dimmed dash for zero lets the rows with a shortage stand out.
    if (k.short_of_raw == 0) {
        cell(574, 50, "-", dim(style));
    } else {
        cell(574, 50, std::to_string(k.short_of_raw), kBad);
    }
    if (k.switched_off == 0) {
        cell(626, 36, "-", dim(style));
    } else {
        cell(626, 36, std::to_string(k.switched_off), ink(style));
    }
    cell(666, 56, std::to_string(k.costs), ink(style));
}

// The right-aligned headings end where the figures in producer_cells end: 230 + 70 and 240 + 60
// both give 300, and 664 + 58 and 666 + 56 both give 722. A column must be moved in both places.
void producer_headings(const GoodsStyle& style, GoodsWindow::Painter& front) {
    const auto heading = [&](std::string_view key, std::int32_t x, std::int32_t w, ui::Align align) {
        front.text({x, 114, w, 20}, ui::tr(key), align, dim(style), 1);
    };
    heading("stats.prod.building", 16, 200, ui::Align::left);
    heading("stats.prod.count", 230, 70, ui::Align::right);
    heading("stats.prod.utilisation", 316, 146, ui::Align::left);
    heading("stats.prod.working", 454, 66, ui::Align::right);
    heading("stats.prod.short", 524, 100, ui::Align::right);
    heading("stats.prod.off", 622, 40, ui::Align::right);
    heading("stats.prod.costs", 664, 58, ui::Align::right);
}

// The gold of every good's totals, whether or not the good gets a row.
struct TradeGold {
    // Taken to include the trader's share below; trade_partners subtracts that share to get the
    // gold of the other players.
    std::int64_t earned = 0;
    std::int64_t paid = 0;
    std::int64_t trader_earned = 0;
    std::int64_t trader_paid = 0;
};

// The goods bought or sold at the scope's Kontors in the period, in the
// groups' order.
std::vector<TradeLine> gather_trade(const sim::World& world, const sim::GoodsScope& scope,
                                    std::uint32_t minutes, TradeGold& gold) {
    std::vector<TradeLine> lines;
    for (const goods_parts::Group& group : goods_parts::groups_of(world, scope.player)) {
        for (const std::uint8_t ware : group.wares) {
            FlowTotals totals = sim::goods_totals(world, scope, ware, minutes);
            // The sums are built before the test for a row, so gold of a ware that gets no row
            // still reaches the totals at the foot of the page.
            gold.earned = hc::saturating_add(gold.earned, flow(totals, GoodsFlow::earned));
            gold.paid = hc::saturating_add(gold.paid, flow(totals, GoodsFlow::paid));
            gold.trader_earned =
                hc::saturating_add(gold.trader_earned, flow(totals, GoodsFlow::earned_from_traders));
            gold.trader_paid = hc::saturating_add(gold.trader_paid, flow(totals, GoodsFlow::paid_to_traders));
            // Tests the raw amounts, not whole tons, so a ware with less than a ton traded still
            // gets its row.
            if (flow(totals, GoodsFlow::bought) != 0 || flow(totals, GoodsFlow::sold) != 0)
                lines.push_back(TradeLine{ware, totals});
        }
    }
    return lines;
}

void trade_headings(const GoodsStyle& style, GoodsWindow::Painter& front) {
    front.text({16, 114, 120, 20}, ui::tr("stats.col.good"), ui::Align::left, dim(style), 1);
    // The x positions and the width of 80 are those of the cells in trade_cells. The price key
    // stands twice, once for buying and once for selling.
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 6> kHeadings = {{
        {"stats.trade.bought", 224},
        {"stats.trade.paid", 304},
        {"stats.trade.price", 384},
        {"stats.trade.sold", 484},
        {"stats.trade.earned", 564},
        {"stats.trade.price", 642},
    }};
    for (const auto& [key, x] : kHeadings)
        front.text({x, 114, 80, 20}, ui::tr(key), ui::Align::right, dim(style), 1);
}

// A good's tons and gold bought and sold, with the average prices a ton.
void trade_cells(const GoodsWindow& window, const sim::World& world, const TradeLine& line, std::int32_t y,
                 GoodsWindow::Painter& back, GoodsWindow::Painter& front) {
    const GoodsStyle& style = window.style;
    back.fill({16, y + 2, 30, 26}, style.edge, false);
    front.sprite({17, y + 3, 28, 24}, window.ware_icon(world, line.ware));
    front.text({54, y, 170, 30}, window.ware_name(world, line.ware), ui::Align::left, ink(style), 3);
    // When shown is false the value and tone are ignored and a dimmed dash is drawn.
    const auto cell = [&](std::int32_t x, bool shown, std::int64_t value, int tone) {
        if (shown) {
            front.text({x, y, 80, 30}, std::to_string(value), ui::Align::right, tone, 3);
        } else {
            front.text({x, y, 80, 30}, "-", ui::Align::right, dim(style), 3);
        }
    };
    const std::int64_t bought = flow(line.totals, GoodsFlow::bought);
    const std::int64_t sold = flow(line.totals, GoodsFlow::sold);
    const std::int64_t paid = flow(line.totals, GoodsFlow::paid);
    const std::int64_t earned = flow(line.totals, GoodsFlow::earned);
    // Amounts are counted in 32nds of a ton. A recorded 80 is shown as 2, the remainder being
    // dropped.
    cell(224, bought != 0, bought / 32, ink(style));
    cell(304, bought != 0, paid, kBad);
    // Multiplies before dividing to keep precision: 200 gold for a recorded 80 gives 200 * 32 / 80
    // = 80 a ton. Below one ton no price is shown. The test is repeated inside the argument
    // because arguments are computed before the call, and bought may be 0.
    cell(384, bought >= 32, bought >= 32 ? hc::saturating_mul(paid, 32) / bought : 0, ink(style));
    cell(484, sold != 0, sold / 32, ink(style));
    cell(564, sold != 0, earned, kGood);
    cell(642, sold >= 32, sold >= 32 ? hc::saturating_mul(earned, 32) / sold : 0, ink(style));
}

// Gold with the free trader, with the other players' ships and in all.
void trade_partners(const GoodsStyle& style, const TradeGold& gold, GoodsWindow::Painter& back,
                    GoodsWindow::Painter& front) {
    // The block has a fixed place below the list: 13 rows of 30 from 140 end at 530, above this
    // line.
    back.fill({14, 544, 716, 1}, style.line, false);
    front.text({20, 548, 260, 22}, ui::tr("stats.trade.partner"), ui::Align::left, dim(style), 1);
    front.text({320, 548, 100, 22}, ui::tr("stats.trade.earned"), ui::Align::right, dim(style), 1);
    front.text({440, 548, 100, 22}, ui::tr("stats.trade.paid"), ui::Align::right, dim(style), 1);
    front.text({560, 548, 100, 22}, ui::tr("stats.trade.balance"), ui::Align::right, dim(style), 1);
    const auto partner = [&](std::int32_t y, std::string_view key, std::int64_t in, std::int64_t out) {
        front.text({20, y, 260, 22}, ui::tr(key), ui::Align::left, ink(style), 3);
        front.text({320, y, 100, 22}, std::to_string(in), ui::Align::right, in != 0 ? kGood : dim(style), 3);
        front.text({440, y, 100, 22}, std::to_string(out), ui::Align::right, out != 0 ? kBad : dim(style), 3);
        const std::int64_t balance = hc::saturating_sub(in, out);
        // std::to_string writes the minus itself, so only a positive balance needs a sign put
        // before it.
        front.text({560, y, 100, 22}, (balance > 0 ? "+" : "") + std::to_string(balance), ui::Align::right,
                   balance > 0 ? kGood : (balance < 0 ? kBad : dim(style)), 3);
    };
    partner(570, "stats.trade.trader", gold.trader_earned, gold.trader_paid);
    // What did not pass through the free trader is counted as trade with players: 500 earned in
    // all and 300 from the trader leave 200.
    partner(592, "stats.trade.players", hc::saturating_sub(gold.earned, gold.trader_earned),
            hc::saturating_sub(gold.paid, gold.trader_paid));
    back.fill({20, 614, 640, 1}, style.line, false);
    // Uses the whole sums, so the two lines above add up to this one as long as no sum has reached
    // the i64 limit.
    partner(614, "stats.trade.total", gold.earned, gold.paid);
}

// The headings, each a row that orders the list by its column.
void route_headings(const GoodsStyle& style, std::uint8_t order, ui::Form& form,
                    GoodsWindow::Painter& front) {
    // The click area reaches two units beyond the text on each side.
    struct Heading {
        std::string_view key;
        ui::Rect row;
        ui::Rect text;
    };
    static constexpr std::array<Heading, 4> kHeadings = {{
        {"stats.routes.ship", {14, 112, 176, 22}, {16, 114, 172, 20}},
        {"stats.routes.stops", {194, 112, 252, 22}, {196, 114, 248, 20}},
        {"stats.routes.next", {450, 112, 110, 22}, {452, 114, 106, 20}},
        {"stats.routes.goods", {564, 112, 148, 22}, {566, 114, 144, 20}},
    }};
    // The index is both the order number that order_routes understands and the offset of the form
    // id, so the four headings take ids 60 to 63.
    for (std::size_t c = 0; c < kHeadings.size(); ++c) {
        const bool sorted = c == order;
        form.row(kFirstRouteHeading + static_cast<std::int32_t>(c), kHeadings[c].row, sorted);
        front.text(kHeadings[c].text, ui::tr(kHeadings[c].key), ui::Align::left,
                   sorted ? ink(style) : dim(style), 1);
    }
}

// A ship's name, its stops, where it sails and the first six of its goods.
void route_cells(const GoodsWindow& window, const sim::World& world, const RouteLine& line, std::int32_t y,
                 GoodsWindow::Painter& back, GoodsWindow::Painter& front) {
    const GoodsStyle& style = window.style;
    front.text({16, y, 172, 30}, line.name, ui::Align::left, line.trouble ? kBad : ink(style), 3);
    front.text({196, y, 248, 30}, joined(line.stops), ui::Align::left, ink(style), 3);
    front.text({452, y, 106, 30}, next_stop(line), ui::Align::left, ink(style), 3);
    // The sixth icon starts at 566 + 24 * 5 = 686 and ends at 708. A seventh would end at 732,
    // past the row's right edge at 720.
    for (std::size_t k = 0; k < std::min<std::size_t>(6, line.wares.size()); ++k) {
        const auto x0 = static_cast<std::int32_t>(566 + 24 * k);
        back.fill({x0, y + 4, 22, 22}, style.edge, false);
        front.sprite({x0 + 1, y + 5, 20, 20}, window.ware_icon(world, line.wares[k]));
    }
}

}  // namespace

// Gathers the full list first, then draws the part the scroll position shows. The list is rebuilt
// at each call, so nothing in it has to be kept up to date between calls.
void GoodsWindow::layout_producers(const sim::World& world, const assets::BuildingTable& buildings,
                                   const assets::FigureTable& figures, std::uint8_t player, Painter& back,
                                   Painter& front) {
    const std::vector<Kind> kinds = gather_kinds(world, buildings, figures, scope(player));
    // Filled for the whole list, hidden rows included, and in the same order, so an entry's index
    // equals the offset of its row id from kFirstProducerRow.
    row_wares.clear();
    for (const Kind& k : kinds) row_wares.push_back(k.output);
    // The loop below indexes kinds by way of rows, so the new length must be handed over before it
    // runs. Sixteen rows of 30 fill the space from 140 to 620.
    set_rows(kinds.size(), 16);

    producer_headings(style, front);
    layout_list_rule(back);
    if (kinds.empty())
        front.text({14, 160, 716, 30}, ui::tr("stats.prod.empty"), ui::Align::centre, dim(style), 0);
    for (std::uint64_t r = 0; r < visible_rows && scroll + r < rows; ++r) {
        const std::uint64_t i = scroll + r;
        const std::int32_t y = row_top(r);
        // Striped by list index and not by screen place, so a row keeps its stripe while the list
        // scrolls.
        if (i % 2 == 1) back.fill({14, y + 1, 706, 28}, style.stripe, true);
        // The id is built from the list index: entry 3 gets 403 wherever it stands on the screen.
        // The sum is made in 64 bits and clamped to fit the form's 32-bit ids.
        form.row(hc::clamp_i32(kFirstProducerRow + static_cast<std::int64_t>(i)), {14, y + 1, 706, 28},
                 false);
        producer_cells(*this, world, kinds[static_cast<std::size_t>(i)], y, back, front);
    }

    layout_scroll_bar(back);
    // Added up over the full list, so the line at the bottom does not change with scrolling.
    std::uint64_t count = 0;
    std::int64_t costs = 0;
    for (const Kind& k : kinds) {
        count += k.count;
        costs += k.costs;
    }
    layout_list_end(ui::tr("stats.prod.hint", {std::to_string(count), std::to_string(costs)}), back, front);
}

// Sums the trade of the scope for the chosen period, draws the visible wares and puts the gold by
// partner below them.
void GoodsWindow::layout_trade(const sim::World& world, std::uint8_t player, Painter& back, Painter& front) {
    // Read once, so that the sums and the hint at the bottom speak of the same period.
    const std::uint32_t minutes = period_minutes();
    TradeGold gold;
    const std::vector<TradeLine> lines = gather_trade(world, scope(player), minutes, gold);
    // Three rows fewer than on the other two lists, to make room for the block drawn by
    // trade_partners.
    set_rows(lines.size(), 13);

    trade_headings(style, front);
    layout_list_rule(back);
    if (lines.empty())
        front.text({14, 160, 716, 30}, ui::tr("stats.trade.empty"), ui::Align::centre, dim(style), 0);
    for (std::uint64_t r = 0; r < visible_rows && scroll + r < rows; ++r) {
        const std::uint64_t i = scroll + r;
        const TradeLine& line = lines[static_cast<std::size_t>(i)];
        const std::int32_t y = row_top(r);
        if (i % 2 == 1) back.fill({14, y + 1, 706, 28}, style.stripe, true);
        // This id carries the ware itself, not the list index, so it needs no lookup table. Ware
        // 255 gives 355, which is kLastGoodRow.
        form.row(kFirstGoodRow + line.ware, {14, y + 1, 706, 28}, false);
        trade_cells(*this, world, line, y, back, front);
    }

    layout_scroll_bar(back);
    // Drawn for an empty list as well, since gold can be recorded without a ware having a row.
    trade_partners(style, gold, back, front);
    layout_list_end(ui::tr("stats.trade.hint", {std::to_string(minutes)}), back, front);
}

// Collects the routes, sorts them by the chosen heading and draws the visible ones. The sorting
// has to come before the targets and rows are made, because both use the sorted index.
void GoodsWindow::layout_routes(const sim::World& world, std::uint8_t player, Painter& back, Painter& front) {
    std::vector<RouteLine> lines = gather_routes(world, scope(player));
    order_routes(lines, route_order);
    // Rebuilt in the sorted order for the full list, so the target at index i belongs to row id
    // kFirstShipRow + i. The id and position are copied, which leaves no pointer into the world
    // behind.
    ship_targets.clear();
    for (const RouteLine& line : lines) {
        ship_targets.push_back(
            ShipTarget{line.ship->id, static_cast<double>(line.ship->x), static_cast<double>(line.ship->y)});
    }
    set_rows(lines.size(), 16);

    route_headings(style, route_order, form, front);
    layout_list_rule(back);
    if (lines.empty())
        front.text({14, 160, 716, 30}, ui::tr("stats.routes.empty"), ui::Align::centre, dim(style), 0);
    for (std::uint64_t r = 0; r < visible_rows && scroll + r < rows; ++r) {
        const std::uint64_t i = scroll + r;
        const std::int32_t y = row_top(r);
        if (i % 2 == 1) back.fill({14, y + 1, 706, 28}, style.stripe, true);
        form.row(hc::clamp_i32(kFirstShipRow + static_cast<std::int64_t>(i)), {14, y + 1, 706, 28}, false);
        route_cells(*this, world, lines[static_cast<std::size_t>(i)], y, back, front);
    }

    layout_scroll_bar(back);
    // Counts hidden lines too, so the hint covers the whole list.
    const auto troubled = static_cast<std::uint64_t>(
        std::count_if(lines.begin(), lines.end(), [](const RouteLine& line) { return line.trouble; }));
    // A single route has a text of its own; zero routes use the general one.
    const std::string_view hint = lines.size() == 1 ? "stats.routes.hint.one" : "stats.routes.hint";
    layout_list_end(ui::tr(hint, {std::to_string(lines.size()), std::to_string(troubled)}), back, front);
}

}  // namespace tavro::app
