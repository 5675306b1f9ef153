// The selection panels on the scaled game: the stock page of a town with a
// trend under each of its 23 wares and one help line (at most 50 µs), the
// production panel's refresh (at most 10 µs), the next of 64 carts
// (at most 20 µs), the shipyard, castle, house and public building panels'
// refresh with one help each (at most 20 µs each), and the ship panel's first
// page with what lies around the ship and its route editor among 500 ships,
// 20 Kontors and 100 shipyards (at most 100 µs each).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/panels/castle_panel.h"
#include "app/panels/city_panel.h"
#include "app/panels/diplomacy_panel.h"
#include "app/panels/infra_panel.h"
#include "app/panels/production_panel.h"
#include "app/panels/settler_panel.h"
#include "app/panels/ship_panel.h"
#include "app/panels/shipyard_panel.h"
#include "app/windows/display_names.h"
#include "assets/text_table.h"
#include "bench/panel_game.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "sim/towns/cost_building.h"
#include "sim/world/house.h"
#include "sim/world/ship.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace {

namespace ta = tavro::assets;
namespace tp = tavro::app;
namespace ts = tavro::sim;

using tavro_bench::layout_of;

// Times the refresh, help and cart lookup calls of the panels against one loaded game that the
// benchmarks share and add to. Each benchmark takes that game, stops with an error if it lacks
// what is needed, puts its records in place, builds its panel and then times calls with a fixed
// selection and context. Additions to the shared world stay for the benchmarks that follow, so
// setup that must happen once is kept behind a static. The treaty benchmark builds a small world
// of its own and borrows just the tables and the context.
struct PanelGame : tavro_bench::PanelGameBase {
    tp::NameEdit names;

    PanelGame() {
        if (world) start();
    }

    // Hides the base's version and adds the name edit and the goods trend. The result points into
    // this object, so it must not outlive the game; the static in shared_game() sees to that.
    tp::PanelContext context() {
        tp::PanelContext c = PanelGameBase::context();
        c.name_edit = &names;
        c.goods_trend = true;
        return c;
    }

    // A cell of the first town that has one; else the town's island's first
    // cell is given to it.
    std::optional<tp::Selection> kontor() {
        // Reads the world without checking it, so callers test error first.
        if (world->cities.empty()) return std::nullopt;
        const ts::City& city = world->cities.front();
        tp::Selection s;
        s.kind = tp::Selection::Kind::building;
        s.island = city.island;
        s.serial = 1;
        ts::IslandMap& map = world->islands[city.island].map;
        // The selection keeps its default x and y, and BM_StockPageWithTrends finds the town again
        // through the number stored in the map at that position. Repeated calls write the same
        // number.
        map.cell(0, 0).city = city.number;
        return s;
    }
};

PanelGame& shared_game() {
    // Built on the first call and kept until the program ends, so the game is loaded once however
    // often the library calls the benchmark functions.
    static PanelGame game;
    return game;
}

void BM_StockPageWithTrends(benchmark::State& state) {
    PanelGame& g = shared_game();
    const std::optional<tp::Selection> at = g.error.empty() ? g.kontor() : std::nullopt;
    if (!at) {
        state.SkipWithError(g.error.empty() ? "no town" : g.error.c_str());
        return;
    }
    tp::Selection s = *at;
    s.repeat = 1;  // the stock page
    // The town is looked up by island and number together, the number read from the cell that
    // kontor() has just marked.
    ts::City& city = *g.world->city(s.island, g.world->islands[s.island].map.cell(s.x, s.y).city);
    // Ten closed minutes give the trends a past to show. The amounts differ by ware: ware 5 gets
    // 45 produced and 20 for the residents in each minute. The library may call this function
    // several times, and each call adds ten more minutes.
    for (int minute = 0; minute < 10; ++minute) {
        for (const std::uint8_t w : g.world->goods.wares) {
            city.ledger.add(w, ts::GoodsFlow::produced, 40u + w);
            city.ledger.add(w, ts::GoodsFlow::residents, 20u);
        }
        city.ledger.close_minute(city.stock);
    }
    tp::CityPanel panel(layout_of("STADT.GAD"), layout_of("KONTOR.GAD"), layout_of("LAGER.GAD"));
    const tp::PanelContext c = g.context();
    // One refresh before the loop keeps the work of a first showing out of the timing.
    panel.refresh(s, c);
    for (auto _ : state) {
        panel.refresh(s, c);
        benchmark::DoNotOptimize(panel.help(44081 + 5, s, c));
    }
}
BENCHMARK(BM_StockPageWithTrends)->Unit(benchmark::kMicrosecond);

void BM_ProductionPanelRefresh(benchmark::State& state) {
    PanelGame& g = shared_game();
    if (!g.error.empty() || g.world->productions.empty()) {
        state.SkipWithError("no production in the game");
        return;
    }
    std::optional<tp::Selection> workshop;
    for (const ts::Production& p : g.world->productions) {
        tp::Selection s;
        s.kind = tp::Selection::Kind::building;
        s.island = p.island;
        s.x = p.x;
        s.y = p.y;
        // Takes the first production that is in use and whose cell resolves to a building type;
        // without a type the panel would have no building to show.
        if (tp::panel_detail::selected_building(s, g.context()).type != nullptr && p.in_use == 1) {
            workshop = s;
            break;
        }
    }
    if (!workshop) {
        state.SkipWithError("no production with a building");
        return;
    }
    tp::ProductionPanel panel(layout_of("PROD.GAD"), tp::kProd);
    const tp::PanelContext c = g.context();
    for (auto _ : state) {
        panel.refresh(*workshop, c);
        // The refresh returns nothing that is used here, so this makes the compiler treat the
        // panel's writes as seen and keep them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProductionPanelRefresh)->Unit(benchmark::kMicrosecond);

void BM_NextOf64Carts(benchmark::State& state) {
    PanelGame& g = shared_game();
    const std::optional<tp::Selection> at = g.error.empty() ? g.kontor() : std::nullopt;
    if (!at) {
        state.SkipWithError("no town");
        return;
    }
    const ts::WorldIsland& island = g.world->islands[at->island];
    std::vector<std::uint32_t> carts;
    for (std::uint32_t k = 0; k < 64; ++k) {
        ts::Ship cart;
        cart.id = 900000 + k;
        cart.owner = 0;
        cart.figure = ts::Ship::kTradeCart;
        // Spreads the carts over the island, wrapping at its edges so that none lies outside. On
        // an island 50 tiles high, cart 10 gets row 70 % 50 = 20.
        cart.x = static_cast<std::uint16_t>(island.x + k % island.map.width);
        cart.y = static_cast<std::uint16_t>(island.y + (k * 7) % island.map.height);
        g.world->add_ship(cart);
        carts.push_back(cart.id);
    }
    tp::CityPanel panel(layout_of("STADT.GAD"), layout_of("KONTOR.GAD"), layout_of("LAGER.GAD"));
    const tp::PanelContext c = g.context();
    // The cart found is not fed back into the selection, so each call starts from the same
    // building.
    for (auto _ : state) benchmark::DoNotOptimize(panel.next_cart(carts, *at, c));
}
BENCHMARK(BM_NextOf64Carts)->Unit(benchmark::kMicrosecond);

// The cells of the first town's houses: the first shows the house panel,
// the next two stand in for a shipyard and a castle with full records, the
// fourth for a public building.
std::optional<std::vector<tp::Selection>> building_cells(PanelGame& g) {
    if (!g.error.empty() || g.world->cities.empty()) return std::nullopt;
    const ts::City& city = g.world->cities.front();
    std::vector<tp::Selection> cells;
    for (const ts::House& h : g.world->houses) {
        // Both are compared because a town's number is used together with its island throughout,
        // not alone.
        if (h.island != city.island || h.city != city.number) continue;
        tp::Selection s;
        s.kind = tp::Selection::Kind::building;
        s.island = h.island;
        s.x = h.x;
        s.y = h.y;
        s.serial = 1;
        cells.push_back(s);
        if (cells.size() == 4) break;
    }
    // Leaves before a record is added, so a game with too few houses stays unchanged.
    if (cells.size() < 4) return std::nullopt;
    ts::CostBuilding yard;
    yard.kind = ts::CostBuilding::shipyard;
    yard.island = cells[1].island;
    yard.x = cells[1].x;
    yard.y = cells[1].y;
    yard.order = 1;
    yard.progress = 100;
    ts::CostBuilding castle;
    castle.kind = ts::CostBuilding::military;
    castle.island = cells[2].island;
    castle.x = cells[2].x;
    castle.y = cells[2].y;
    // Four filled slots, so that the castle panel has a queue to draw.
    castle.queue.assign(4, ts::CastleSlot{1, 1, 1, 100, 100});
    g.world->cost_buildings.push_back(yard);
    g.world->cost_buildings.push_back(castle);
    return cells;
}

// Takes the panel type as a template parameter, so any panel with this refresh and help signature
// fits without a common base. The caller picks a help number that belongs to its panel.
template <class Panel>
void refresh_with_help(benchmark::State& state, Panel& panel, const tp::Selection& at, std::int32_t help) {
    PanelGame& g = shared_game();
    const tp::PanelContext c = g.context();
    panel.refresh(at, c);
    for (auto _ : state) {
        panel.refresh(at, c);
        benchmark::DoNotOptimize(panel.help(help, at, c));
    }
}

void BM_BuildingPanels(benchmark::State& state) {
    // Static because building_cells() adds a shipyard and a castle to the shared world; calling it
    // for each run would pile up records on the same cells. An empty result is kept as well.
    static const std::optional<std::vector<tp::Selection>> cells = building_cells(shared_game());
    if (!cells) {
        state.SkipWithError("no town with four houses");
        return;
    }
    switch (state.range(0)) {
        case 0: {
            tp::ShipyardPanel panel(layout_of("WERFT.GAD"), layout_of("BAUSHIP.GAD"));
            refresh_with_help(state, panel, (*cells)[1], 39018);
            break;
        }
        case 1: {
            tp::CastlePanel panel(layout_of("MILITAR.GAD"));
            refresh_with_help(state, panel, (*cells)[2], 40092);
            break;
        }
        case 2: {
            tp::SettlerPanel panel(layout_of("SIEDLER.GAD"));
            refresh_with_help(state, panel, (*cells)[0], 36010);
            break;
        }
        default: {
            tp::InfraPanel panel(layout_of("INFRA.GAD"));
            refresh_with_help(state, panel, (*cells)[3], 62002);
            break;
        }
    }
}
// The four arguments match the switch above. A number past 3 would fall into its default and time
// the public building panel again.
BENCHMARK(BM_BuildingPanels)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
// The scaled game topped up to 500 ships and 100 shipyards, with a ship of
// player 0 at rest beside the first town's Kontor and a route of eight stops.
std::optional<tp::Selection> ship_at_rest(PanelGame& g) {
    if (!g.error.empty() || g.world->cities.empty()) return std::nullopt;
    static std::optional<tp::Selection> made;
    // Two benchmarks use this ship and each may be called several times; the kept selection stops
    // a second ship with the same id from being added.
    if (made) return made;
    ts::World& w = *g.world;
    const ts::City& city = w.cities.front();
    const ts::WorldIsland& island = w.islands[city.island];
    // Counts what is already there, including the records of building_cells() if that ran before,
    // so the total stops at 100. The same holds for the 500 ships below and the carts.
    for (std::uint32_t k = 0; w.cost_buildings.size() < 100; ++k) {
        ts::CostBuilding yard;
        yard.island = static_cast<std::uint16_t>(k % w.islands.size());
        yard.x = static_cast<std::uint16_t>(k % 7);
        yard.y = static_cast<std::uint16_t>(k % 5);
        w.add_cost_building(yard);
    }
    for (std::uint32_t k = 0; w.ships.size() < 500; ++k) {
        ts::Ship ship;
        ship.id = 800000 + k;
        ship.owner = static_cast<std::uint8_t>(k % 4);
        ship.figure = 21;
        // Scatters the ships over a square of 400 tiles: ship 31 gets 403 % 400 = 3 and 899 % 400
        // = 99.
        ship.x = static_cast<std::uint16_t>((k * 13) % 400);
        ship.y = static_cast<std::uint16_t>((k * 29) % 400);
        ship.cargo.resize(4);
        w.add_ship(ship);
    }
    ts::Ship ship;
    // Just below the first filler id, 800000, and away from the carts, which start at 900000.
    ship.id = 799999;
    ship.owner = 0;
    ship.figure = 21;
    ship.x = static_cast<std::uint16_t>(island.x + city.kontor_x.value_or(0));
    // Two rows above the island's top edge. The coordinate is unsigned, so an island at row 2 or
    // less gives 0 instead of wrapping round.
    ship.y = static_cast<std::uint16_t>(island.y > 2 ? island.y - 2 : 0);
    ship.cargo.resize(4);
    for (std::size_t stop = 0; stop < ship.route.stops.size(); ++stop) {
        // With fewer towns than stops the route starts over: three towns give 0, 1, 2, 0, 1, 2, 0,
        // 1.
        const ts::City& to = w.cities[stop % w.cities.size()];
        ship.route.stops[stop].target.kind = ts::Target::kCity;
        ship.route.stops[stop].target.island = to.island;
        ship.route.stops[stop].target.city = to.number;
        for (ts::RouteEntry& e : ship.route.stops[stop].entries) e = ts::RouteEntry{19, 1, 800};
    }
    w.add_ship(ship);
    tp::Selection s;
    s.kind = tp::Selection::Kind::ship;
    s.ship = ship.id;
    s.serial = 1;
    made = s;
    return made;
}

tp::ShipLayouts ship_layouts() {
    // The layouts are matched by position, so their order must follow the members of ShipLayouts.
    return tp::ShipLayouts{layout_of("SHIP.GAD"),  layout_of("TRANSFER.GAD"), layout_of("TRADE.GAD"),
                           layout_of("ROUTE.GAD"), layout_of("LAGER.GAD"),    layout_of("HANDEL.GAD"),
                           layout_of("PIRAT.GAD"), layout_of("PIRATORD.GAD"), layout_of("MUSIK.GAD"),
                           layout_of("TRADER.GAD")};
}

void BM_ShipPageWithItsSurroundings(benchmark::State& state) {
    PanelGame& g = shared_game();
    const std::optional<tp::Selection> s = ship_at_rest(g);
    if (!s) {
        state.SkipWithError("no town");
        return;
    }
    const auto panel = tp::make_ship_panel(ship_layouts());
    const tp::PanelContext c = g.context();
    panel->refresh(*s, c);
    for (auto _ : state) {
        panel->refresh(*s, c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShipPageWithItsSurroundings)->Unit(benchmark::kMicrosecond);

void BM_RouteEditorRefresh(benchmark::State& state) {
    PanelGame& g = shared_game();
    const std::optional<tp::Selection> s = ship_at_rest(g);
    if (!s) {
        state.SkipWithError("no town");
        return;
    }
    const auto panel = tp::make_ship_panel(ship_layouts());
    const tp::PanelContext c = g.context();
    panel->refresh(*s, c);
    std::vector<ts::Command> orders;
    // The click comes after a first refresh and before the timing, so the loop measures the page
    // it opens. Commands it may issue land in the local list, which is dropped and never handed to
    // the game.
    panel->clicked(tavro::ui::PanelEvent{tavro::ui::PanelEvent::Kind::click, 38021}, *s, c, orders);
    for (auto _ : state) {
        panel->refresh(*s, c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RouteEditorRefresh)->Unit(benchmark::kMicrosecond);

// The treaty window's strip with 11 computer partners, one offering trade
// and the chosen one's tribute page: at most 20 µs a refresh.
void BM_TreatyWindowRefresh(benchmark::State& state) {
    PanelGame& g = shared_game();
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    ts::World world{64, 64};
    world.players.resize(12);
    // Starts at 1: player 0 is the one looking at the window, and players 1 to 11 are the
    // partners.
    for (std::size_t p = 1; p < world.players.size(); ++p) {
        world.players[p].kind = ts::PlayerKind::computer;
        world.players[p].colour = static_cast<std::uint16_t>(p % 4);
    }
    // Sized after the players, so that the table has room for the relation set on the next line.
    world.diplomacy.resize(world.players.size());
    world.diplomacy.relation(0, 3).trade = ts::treaty_received;
    ts::Simulation game(world, g.buildings, g.figures, ts::Rules{}, ts::Simulation::Parts{});
    tp::PanelContext c = g.context();
    // Replaces just the simulation; the rest of the context still comes from the shared game. The
    // local game outlives the panel's use of this pointer.
    c.simulation = &game;
    const auto panel = tp::make_diplomacy_panel(layout_of("VERTRAG.GAD"), layout_of("TRIBUT.GAD"));
    tp::Selection s;
    s.kind = tp::Selection::Kind::diplomacy;
    // The chosen partner is not player 3, who offers the trade, so the strip and the page show
    // different partners.
    s.player = 5;
    s.serial = 1;
    panel->refresh(s, c);
    for (auto _ : state) {
        panel->refresh(s, c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TreatyWindowRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

// Runs the benchmarks in one process, in the order they are registered unless told otherwise. A
// filter can leave some out, so each has to prepare what it needs itself.
BENCHMARK_MAIN();
