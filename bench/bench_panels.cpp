// The selection panels on the scaled game: the stock page of a town with a
// trend under each of its 23 wares and one help line (at most 50 µs), the
// production panel's refresh (at most 10 µs), and the next of 64 carts
// (at most 20 µs).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/panels/city_panel.h"
#include "app/panels/production_panel.h"
#include "app/windows/display_names.h"
#include "assets/text_table.h"
#include "bench/scaled_game.h"
#include "sim/simulation.h"
#include "sim/world/ship.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace {

namespace ta = tavro::assets;
namespace tp = tavro::app;
namespace ts = tavro::sim;

ta::GadgetLayout layout_of(std::string_view name) {
    for (const halvwrite::SampleLayout& l : halvwrite::sample_panel_layouts()) {
        if (l.name == name) return ta::parse_gad(l.text, [](std::string_view) { return std::nullopt; });
    }
    return {};
}

struct PanelGame : tavro_bench::ScaledGame {
    std::unique_ptr<ts::Simulation> game;
    ta::TextTable texts;
    tp::NameEdit names;

    PanelGame() {
        if (!world) return;
        game = std::make_unique<ts::Simulation>(*world, buildings, figures, ts::Rules{},
                                                ts::Simulation::Parts{});
        for (const halvwrite::TextSection& s : halvwrite::sample_text_sections())
            texts.sections[s.name] = s.lines;
    }

    tp::PanelContext context() {
        tp::PanelContext c;
        c.simulation = game.get();
        c.buildings = &buildings;
        c.figures = &figures;
        c.texts = &texts;
        c.player = 0;
        c.name_edit = &names;
        c.goods_trend = true;
        c.now_ms = 1000;
        return c;
    }

    // A cell of the first town that has one; else the town's island's first
    // cell is given to it.
    std::optional<tp::Selection> kontor() {
        if (world->cities.empty()) return std::nullopt;
        const ts::City& city = world->cities.front();
        tp::Selection s;
        s.kind = tp::Selection::Kind::building;
        s.island = city.island;
        s.serial = 1;
        ts::IslandMap& map = world->islands[city.island].map;
        map.cell(0, 0).city = city.number;
        return s;
    }
};

PanelGame& shared_game() {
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
    ts::City& city = *g.world->city(s.island, g.world->islands[s.island].map.cell(s.x, s.y).city);
    for (int minute = 0; minute < 10; ++minute) {
        for (const std::uint8_t w : g.world->goods.wares) {
            city.ledger.add(w, ts::GoodsFlow::produced, 40u + w);
            city.ledger.add(w, ts::GoodsFlow::residents, 20u);
        }
        city.ledger.close_minute(city.stock);
    }
    tp::CityPanel panel(layout_of("STADT.GAD"), layout_of("KONTOR.GAD"), layout_of("LAGER.GAD"));
    const tp::PanelContext c = g.context();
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
        cart.x = static_cast<std::uint16_t>(island.x + k % island.map.width);
        cart.y = static_cast<std::uint16_t>(island.y + (k * 7) % island.map.height);
        g.world->add_ship(cart);
        carts.push_back(cart.id);
    }
    tp::CityPanel panel(layout_of("STADT.GAD"), layout_of("KONTOR.GAD"), layout_of("LAGER.GAD"));
    const tp::PanelContext c = g.context();
    for (auto _ : state) benchmark::DoNotOptimize(panel.next_cart(carts, *at, c));
}
BENCHMARK(BM_NextOf64Carts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
