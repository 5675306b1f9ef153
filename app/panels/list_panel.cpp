/*
 * Lists either the local player's ships or the cities that player may see, one page at a time,
 * with a heading that switches the sort order. A refresh rebuilds the rows when they are stale or
 * old enough, pulls first_row back into range, and then draws heading, banners, page buttons and
 * lines from that shared state. Clicks and the wheel only change first_row, order, stale or the
 * pending request, so their effect shows at the next refresh. A click on a name leaves a request
 * that the caller collects with take_request.
 */
#include "app/panels/list_panel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "app/panels/ship_panel_parts.h"
#include "app/windows/display_names.h"
#include "assets/figure_table.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/simulation.h"
#include "sim/world/city.h"
#include "sim/world/faction.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

// Gadget offsets from the layout's first id.
constexpr std::int32_t kHeading = 2, kBannerFrame = 3, kBanner = 4, kNext = 5, kPrevious = 6, kFrames = 11,
                       kNames = 31, kIcons = 51;
// The same page length in two types: the unsigned one for row indexes, the signed one for gadget
// ids.
constexpr std::size_t kPageRows = ListPanel::kLines;
constexpr std::int32_t kPageLines = static_cast<std::int32_t>(kPageRows);
constexpr std::uint64_t kRebuildMs = 500;
// Icons of the ship rows.
constexpr std::int32_t kOnRoute = 0, kIdle = 1, kUnderWay = 2;

// The orders a click on the heading steps through, numbered as in order_key and sort_rows. Both
// arrays need the same length, because clicked picks one of them in a single conditional
// expression.
constexpr std::array<std::uint8_t, 4> kShipOrders = {0, 1, 2, 3};
constexpr std::array<std::uint8_t, 4> kCityOrders = {0, 1, 4, 5};

std::string order_key(std::uint8_t order) {
    switch (order) {
        case 1:
            return "list.order.name";
        case 2:
            return "list.order.idle";
        case 3:
            return "list.order.damaged";
        case 4:
            return "list.order.own";
        case 5:
            return "list.order.largest";
        default:
            return {};
    }
}

// Keeps an icon number within 0 to 2, so that help can use it as an array index.
std::int32_t clamp_icon(std::int32_t icon) {
    return std::clamp(icon, kOnRoute, kUnderWay);
}

// Sort rank for order 2: idle ships first, then those under way, then those on a route.
std::int32_t idle_priority(std::int32_t icon) {
    switch (clamp_icon(icon)) {
        case kIdle:
            return 0;
        case kUnderWay:
            return 1;
        default:
            return 2;
    }
}

// Compares bytes as unsigned, because plain char may be signed and would then put bytes from 0x80
// up before the ASCII letters. Case counts: "Z" sorts before "a".
bool name_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// An active route wins over movement, but only if at least one stop has a target; with nothing but
// empty stops the ship is judged by its activity and its remaining steps.
std::int32_t ship_icon(const sim::Ship& ship) {
    if (ship.route_active && std::any_of(ship.route.stops.begin(), ship.route.stops.end(),
                                         [](const sim::RouteStop& s) { return s.target.kind != 0; }))
        return kOnRoute;
    const bool under_way = ship.activity == 1 || ship.activity == 2 || ship.step_index < ship.steps.size();
    return under_way ? kUnderWay : kIdle;
}

// Health as a share of the figure's full value, at most 1.0: 30 of 120 points give 0.25. Whatever
// cannot be judged, such as missing figures, an unknown type or zero hit points, counts as 1.0 and
// so sorts behind the damaged ships.
double ship_health(const sim::Ship& ship, const PanelContext& context) {
    if (context.figures == nullptr || ship.hit_points == 0) return 1.0;
    if (!context.figures->ship_type_of(ship.figure)) return 1.0;
    const assets::FigureType* figure = assets::defined_figure(*context.figures, ship.figure);
    if (figure == nullptr || figure->health == 0) return 1.0;
    return std::min(1.0, static_cast<double>(ship.hit_points) / static_cast<double>(figure->health));
}

// Whether the local player sees the city in the list.
bool city_listed(const sim::City& city, const PanelContext& context) {
    // The owner and island indexes are used unchecked here; add_city_rows tests both before it
    // calls.
    const sim::World& world = context.world();
    const sim::Player& owner = world.players[city.owner];
    const std::uint8_t player = context.player;
    // A damaged savegame without factions has no pirates to fall back on.
    const sim::Faction* faction = nullptr;
    if (!world.factions.empty())
        faction = owner.faction < world.factions.size() ? &world.factions[owner.faction] : &world.factions[0];
    if (faction != nullptr && faction->behaviour == sim::FactionBehaviour::pirates) {
        const sim::WorldIsland& island = world.islands[city.island];
        const bool explored =
            player == sim::kNoPlayer || (player < island.explored.size() && island.explored[player]);
        // A pirate city is decided here alone, so neither the owner's kind nor a trade treaty
        // matters for it. Without building data it stays off the list.
        return explored && context.buildings != nullptr && sim::kontor_open(world, *context.buildings, city);
    }
    if (owner.kind != sim::PlayerKind::human && owner.kind != sim::PlayerKind::computer) return false;
    // With no local player every city of a human or computer player is listed; otherwise the
    // player's own and those of owners the player may trade with.
    return player == sim::kNoPlayer || player == city.owner || world.diplomacy.may_trade(player, city.owner);
}

std::uint32_t inhabitants_of(const sim::City& city) {
    std::uint64_t sum = 0;
    for (const std::uint32_t n : city.residents) sum += n;
    // A damaged savegame's huge city must not sort as the smallest.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// Each sort is stable, so rows that compare equal keep the order in which they were collected from
// the world. Order 0 and unknown numbers leave the rows as they are.
void sort_rows(std::vector<ListPanel::Row>& rows, std::uint8_t order) {
    using Row = ListPanel::Row;
    switch (order) {
        case 1:
            std::stable_sort(rows.begin(), rows.end(),
                             [](const Row& a, const Row& b) { return name_less(a.name, b.name); });
            break;
        case 2:
            std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
                return idle_priority(a.icon) < idle_priority(b.icon);
            });
            break;
        case 3:
            std::stable_sort(rows.begin(), rows.end(),
                             [](const Row& a, const Row& b) { return a.health < b.health; });
            break;
        case 4:
            std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
                // Own cities come first, then the others by owner number: for player 2, owners 3,
                // 2, 0 become 2, 0, 3. Rows without an owner go last, and testing that first keeps
                // the comparison consistent and the dereference valid.
                if (a.own != b.own) return a.own;
                if (a.owner.has_value() != b.owner.has_value()) return a.owner.has_value();
                return a.owner.has_value() && *a.owner < *b.owner;
            });
            break;
        case 5:
            std::stable_sort(rows.begin(), rows.end(),
                             [](const Row& a, const Row& b) { return a.inhabitants > b.inhabitants; });
            break;
        default:
            break;
    }
}

ListPanel::ListPanel(assets::GadgetLayout layout, bool ships_list)
    : panel_(std::move(layout), 1.0), ships(ships_list), base(ships_list ? 61000 : 63000) {
    // The parameter has been moved from by now, so the layout is read back from the panel. A
    // gadget the layout lacks leaves its sprite member at the default.
    const assets::GadgetLayout& l = panel_.layout();
    if (const assets::Gadget* g = l.find(base + kBanner)) banner_sprite = g->graphic;
    if (const assets::Gadget* g = l.find(base + kIcons)) row_sprite = g->graphic;
}

// Returns to the first page and forces a rebuild at the next refresh; the chosen sort order
// survives.
void ListPanel::opened() {
    first_row = 0;
    stale = true;
}

// Hands out the pending request and clears it in one step, so one click is acted on once.
std::optional<PanelRequest> ListPanel::take_request() {
    return std::exchange(request, std::nullopt);
}

void ListPanel::add_ship_rows(const PanelContext& context) {
    for (const sim::Ship& ship : context.world().ships) {
        // The rows keep no owner, which is how show_lines knows to draw a state icon instead of a
        // banner.
        if (ship.owner != context.player || ship.sunk) continue;
        Row row;
        row.name = ship_name(ship);
        row.icon = ship_icon(ship);
        row.health = ship_health(ship, context);
        row.ship = ship.id;
        row.x = ship.x;
        row.y = ship.y;
        rows.push_back(std::move(row));
    }
}

void ListPanel::add_city_rows(const PanelContext& context) {
    const sim::World& world = context.world();
    for (const sim::City& city : world.cities) {
        if (city.owner >= world.players.size() || city.island >= world.islands.size()) continue;
        if (!city_listed(city, context)) continue;
        const sim::WorldIsland& island = world.islands[city.island];
        Row row;
        row.name = city_name(city);
        row.owner = city.owner;
        row.own = city.owner == context.player;
        row.inhabitants = inhabitants_of(city);
        // The map position is the island's origin plus the kontor's offset, or plus half the
        // island's size when no kontor is set: origin 100 and width 50 give 125.
        row.x = static_cast<double>(island.x) +
                (city.kontor_x ? static_cast<double>(*city.kontor_x) : island.width / 2.0);
        row.y = static_cast<double>(island.y) +
                (city.kontor_y ? static_cast<double>(*city.kontor_y) : island.height / 2.0);
        rows.push_back(std::move(row));
    }
}

void ListPanel::rebuild(const PanelContext& context) {
    const std::uint64_t now = context.world().time_ms;
    // Rows built at 1000 ms are kept at 1400 and rebuilt at 1500. A clock that has gone backwards
    // also rebuilds; the first comparison keeps the unsigned subtraction from wrapping.
    if (!stale && now >= built_ms && now - built_ms < kRebuildMs) return;
    rows.clear();
    if (ships) {
        add_ship_rows(context);
    } else {
        add_city_rows(context);
    }
    sort_rows(rows, order);
    built_ms = now;
    stale = false;
}

void ListPanel::show_heading(const PanelContext& context) {
    const std::string title = panel_detail::bar_line(context, ships ? 214 : 215);
    const std::string count = std::to_string(rows.size());
    // Order 0 has no key in order_key, so it must return before the translated heading is built.
    if (order == 0) {
        panel_.set_text(base + kHeading, title + " (" + count + ")");
        return;
    }
    panel_.set_text(base + kHeading,
                    ui::tr("list.heading.ordered", {title, count, ui::tr(order_key(order))}));
}

void ListPanel::show_banners(const PanelContext& context) {
    for (const std::int32_t id : {base + kBanner, base + kBannerFrame})
        panel_detail::set_player_banner(panel_, id, banner_sprite, context, context.player);
}

void ListPanel::show_page_buttons() {
    panel_.set_visible(base + kNext, first_row + kPageRows < rows.size());
    panel_.set_visible(base + kPrevious, first_row > 0);
}

void ListPanel::show_lines(const PanelContext& context) {
    for (std::int32_t i = 0; i < kPageLines; ++i) {
        const std::size_t r = first_row + static_cast<std::size_t>(i);
        const bool filled = r < rows.size();
        for (const std::int32_t offset : {kFrames, kNames, kIcons})
            panel_.set_visible(base + offset + i, filled);
        if (!filled) continue;
        const Row& row = rows[r];
        panel_.set_text(base + kNames + i, row.name);
        if (row.owner) {
            // City rows take the owner's banner, based four graphics after the row sprite; ship
            // rows add their icon number, 0 to 2, to the same sprite.
            panel_detail::set_player_banner(panel_, base + kIcons + i,
                                            static_cast<std::int32_t>(std::int64_t{row_sprite} + 4), context,
                                            *row.owner);
        } else {
            panel_.set_graphic(base + kIcons + i,
                               static_cast<std::int32_t>(std::int64_t{row_sprite} + row.icon), 0,
                               std::nullopt);
        }
    }
}

void ListPanel::refresh(const Selection&, const PanelContext& context) {
    if (context.simulation == nullptr) return;
    rebuild(context);
    // Rows may have vanished since the last refresh, so first_row is held to the start of the last
    // full page step: with 20 lines and 45 rows that is 40. An empty list is handled apart because
    // size() - 1 would wrap.
    first_row = std::min(first_row, rows.empty() ? 0 : (rows.size() - 1) / kPageRows * kPageRows);
    show_heading(context);
    show_banners(context);
    show_page_buttons();
    show_lines(context);
}

void ListPanel::clicked(const ui::PanelEvent& event, const Selection&, const PanelContext&,
                        std::vector<sim::Command>&) {
    if (event.kind != ui::PanelEvent::Kind::click) return;
    const std::int32_t id = event.id;
    if (id == base + kNext) {
        if (first_row + kPageRows < rows.size()) first_row += kPageRows;
    } else if (id == base + kPrevious) {
        // Stops at 0 after a wheel scroll has left less than one page above, where the unsigned
        // subtraction would wrap.
        first_row = first_row > kPageRows ? first_row - kPageRows : 0;
    } else if (id == base + kHeading) {
        const auto& cycle = ships ? kShipOrders : kCityOrders;
        const auto* at = std::find(cycle.begin(), cycle.end(), order);
        // The last order of the cycle, or one not in it, leads back to 0; for cities the steps are
        // 0, 1, 4, 5, 0.
        order = at == cycle.end() || at + 1 == cycle.end() ? 0 : *(at + 1);
        first_row = 0;
        stale = true;
    } else if (id >= base + kNames && id < base + kNames + kPageLines) {
        const std::size_t r = first_row + static_cast<std::size_t>(id - base - kNames);
        if (r >= rows.size()) return;
        PanelRequest made;
        made.kind = ships ? PanelRequest::go_to_ship : PanelRequest::centre_map;
        made.ship = rows[r].ship;
        made.x = rows[r].x;
        made.y = rows[r].y;
        request = made;
    }
}

bool ListPanel::wheel(std::int32_t steps) {
    // Positive steps scroll towards the top. With 20 lines and 45 rows the wheel stops at 25, but
    // the next button can reach 40; the upper limit then stays at 40, so scrolling down does not
    // jump back up. Signed arithmetic lets the wanted row go below zero before it is clamped.
    const std::int64_t last_start =
        rows.size() > kPageRows ? static_cast<std::int64_t>(rows.size() - kPageRows) : 0;
    const std::int64_t upper = std::max(last_start, static_cast<std::int64_t>(first_row));
    const std::int64_t wanted = static_cast<std::int64_t>(first_row) - std::int64_t{steps};
    first_row = static_cast<std::size_t>(std::clamp<std::int64_t>(wanted, 0, upper));
    return true;
}

std::optional<std::string> ListPanel::help(std::int32_t gadget, const Selection&,
                                           const PanelContext& context) const {
    if (gadget == base + kHeading) return ui::tr(ships ? "list.order.help.ships" : "list.order.help.cities");
    if (gadget >= base + kNames && gadget < base + kNames + kPageLines)
        return panel_detail::bar_line(context, ships ? 221 : 223);
    if (gadget >= base + kIcons && gadget < base + kIcons + kPageLines) {
        if (!ships) return panel_detail::bar_line(context, 222);
        const std::size_t r = first_row + static_cast<std::size_t>(gadget - base - kIcons);
        if (r >= rows.size()) return std::nullopt;
        // Indexed by icon number: on a route, idle, under way.
        static constexpr std::array<std::size_t, 3> kIconLines = {218, 220, 219};
        return panel_detail::bar_line(context,
                                      kIconLines[static_cast<std::size_t>(clamp_icon(rows[r].icon))]);
    }
    return std::nullopt;
}

std::unique_ptr<SelectionPanel> make_list_panel(assets::GadgetLayout layout, bool ships) {
    return std::make_unique<ListPanel>(std::move(layout), ships);
}

}  // namespace tavro::app
