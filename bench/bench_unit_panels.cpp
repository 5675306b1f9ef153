// The ship and city lists and the group panel on the scaled game: a ship
// list of 2,000 ships rebuilt and sorted by name (at most 2 ms), a city list
// of 500 cities rebuilt (at most 1 ms), and the group panel's refresh over
// 1,000 selected land units (at most 100 µs).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/panels/list_panel.h"
#include "app/panels/unit_panels.h"
#include "assets/text_table.h"
#include "bench/panel_game.h"
#include "sim/simulation.h"
#include "sim/world/ship.h"
#include "sim/world/soldier.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/text_cod_writer.h"
#include "ui/unit_selection.h"

namespace {

namespace ta = tavro::assets;
namespace tp = tavro::app;
namespace ts = tavro::sim;
namespace tu = tavro::ui;

using tavro_bench::layout_of;

// The scaled game with 2,000 ships and 1,000 land units of the player, named
// so that their order is far from the World's, and 500 cities.
struct UnitGame : tavro_bench::PanelGameBase {
    tu::UnitSelection units;

    UnitGame() {
        if (!world || world->islands.size() < 2) return;
        for (std::uint32_t i = 0; i < 2000; ++i) {
            ts::Ship s;
            s.id = 100000 + i;
            s.name = "Ship " + std::to_string((i * 7919U) % 2000U);
            s.x = static_cast<std::uint16_t>(i % 200);
            s.y = static_cast<std::uint16_t>(i / 200);
            s.owner = 0;
            s.figure = 21;
            s.hit_points = i;
            s.cargo.resize(4);
            world->add_ship(s);
        }
        for (std::uint32_t i = 0; world->cities.size() < 500; ++i) {
            ts::City city = world->cities.front();
            city.island = static_cast<std::uint16_t>(i / 200);
            city.number = static_cast<std::uint8_t>(i % 200 + 20);
            city.owner = 0;
            city.name = "City " + std::to_string((i * 7919U) % 500U);
            world->cities.push_back(std::move(city));
        }
        std::vector<tu::UnitRef> refs;
        for (std::uint32_t i = 0; i < 1000; ++i) {
            ts::Soldier s;
            s.id = 200000 + i;
            s.figure = static_cast<std::uint16_t>(1 + 8 * (i % 2));
            s.owner = 0;
            s.x = static_cast<std::int32_t>(2048 * (i % 100));
            s.y = static_cast<std::int32_t>(2048 * (i / 100));
            world->add_soldier(s);
            refs.push_back({tu::UnitRef::kSoldier, s.id});
        }
        start();
        units.set(*world, std::move(refs));
    }

    tp::PanelContext context() {
        tp::PanelContext c = PanelGameBase::context();
        c.units = &units;
        return c;
    }
};

UnitGame& shared_unit_game() {
    static UnitGame game;
    return game;
}

// A list's refresh as it is opened, over the whole scaled game.
void run_list(benchmark::State& state, tp::ListPanel& list) {
    UnitGame& g = shared_unit_game();
    if (!g.game) {
        state.SkipWithError("the scaled game did not load");
        return;
    }
    const tp::PanelContext c = g.context();
    for (auto _ : state) {
        list.opened();
        list.refresh(tp::Selection{}, c);
        benchmark::DoNotOptimize(list.rows.data());
    }
    state.counters["rows"] = static_cast<double>(list.rows.size());
}

void BM_ShipListByName(benchmark::State& state) {
    tp::ListPanel list(layout_of("SHIPLIST.GAD"), true);
    list.order = 1;
    run_list(state, list);
}
BENCHMARK(BM_ShipListByName)->Unit(benchmark::kMicrosecond);

void BM_CityList(benchmark::State& state) {
    tp::ListPanel list(layout_of("STADTLST.GAD"), false);
    run_list(state, list);
}
BENCHMARK(BM_CityList)->Unit(benchmark::kMicrosecond);

void BM_GroupPanelOverAThousandUnits(benchmark::State& state) {
    UnitGame& g = shared_unit_game();
    if (!g.game) {
        state.SkipWithError("the scaled game did not load");
        return;
    }
    const std::unique_ptr<tp::SelectionPanel> panel = tp::make_group_panel(layout_of("MKSOLDAT.GAD"), false);
    const tp::PanelContext c = g.context();
    for (auto _ : state) panel->refresh(tp::Selection{}, c);
    state.counters["units"] = static_cast<double>(g.units.units.size());
}
BENCHMARK(BM_GroupPanelOverAThousandUnits)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
