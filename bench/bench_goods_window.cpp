// The goods window's draw on the scaled game, every city with 70 game
// minutes of goods and money history: each of the six pages and the detail of
// a good, laid out from the World and drawn into items (target 1 ms each).
// The time of each page is its benchmark's line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/windows/goods_window.h"
#include "assets/chunk_file.h"
#include "assets/sprite_sheet.h"
#include "bench/scaled_game.h"
#include "sim/towns/goods_ledger.h"
#include "sim/world/world.h"
#include "tools/halvwrite/font_writer.h"
#include "ui/catalogue.h"
#include "ui/font.h"

namespace {

namespace ta = tavro::assets;
namespace tp = tavro::app;
namespace ts = tavro::sim;
namespace tu = tavro::ui;
namespace hw = halvwrite;

// Runs the sample font's bytes through chunk file and sprite sheet once; the reference stays valid
// for the rest of the run, which matters because draw_goods_page keeps its address.
const tu::Font& goods_font() {
    static const tu::Font font = [] {
        auto file = ta::ChunkFile::from_bytes(hw::font_file(hw::sample_font_glyphs(hw::kSampleFonts[5])));
        auto sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value());
        return tu::Font::from_sheet(sheet.value()).value();
    }();
    return font;
}

// The scaled game with 70 minutes booked in every city: each trade ware
// made, used, bought and sold, and a history of gold and residents.
struct GoodsGame : tavro_bench::ScaledGame {
    // The player whose windows are drawn: the owner of the first city, or 0 when there is none.
    std::uint8_t player = 0;
    GoodsGame() {
        // Without a world nothing is booked; draw_goods_page then reports the base's error.
        if (!world) return;
        if (!world->cities.empty()) player = world->cities.front().owner;
        ts::CitySample sample;
        sample.figures = {120, 40, 30, 20, 2000};
        // The four filled classes add up to 2000, the same as the last of the figures. The sample
        // is the same for each minute.
        sample.classes = {800, 600, 400, 200, 0, 0, 0, 0};
        for (int minute = 0; minute < 70; ++minute) {
            for (ts::City& city : world->cities) {
                for (std::uint8_t ware = 2; ware <= 24; ++ware) {
                    // Varies by ware and in a cycle of seven minutes, from 2 to 30. Ware 14 in
                    // minute 10 has 14 + 3 = 17: 51 produced, 34 used, 35 demanded, 17 bought for
                    // 4 and 17 sold for 5. The divisions round down, so ware 2 in minute 0 books
                    // no money at all.
                    const auto amount = static_cast<std::uint32_t>(ware + minute % 7);
                    city.ledger.add(ware, ts::GoodsFlow::produced, 3 * amount);
                    city.ledger.add(ware, ts::GoodsFlow::residents, 2 * amount);
                    city.ledger.add(ware, ts::GoodsFlow::demanded, 2 * amount + 1);
                    city.ledger.add(ware, ts::GoodsFlow::bought, amount);
                    city.ledger.add(ware, ts::GoodsFlow::paid, amount / 4);
                    city.ledger.add(ware, ts::GoodsFlow::sold, amount);
                    city.ledger.add(ware, ts::GoodsFlow::earned, amount / 3);
                }
                // Closed after the bookings, so that they belong to this minute; the stock at that
                // moment goes in with them.
                city.ledger.close_minute(city.stock);
                city.history.close_minute(sample);
            }
        }
    }
};

// Built on the first call, which draw_goods_page makes ahead of its timed loop, and then shared by
// the seven benchmarks.
GoodsGame& goods_game() {
    static GoodsGame game;
    return game;
}

void draw_goods_page(benchmark::State& state, std::uint8_t tab, bool detail) {
    GoodsGame& g = goods_game();
    if (!g.world) {
        // The return is needed: the code below dereferences the world.
        state.SkipWithError(g.error.c_str());
        return;
    }
    tu::set_language("en", {}, {});
    const tu::Font& font = goods_font();
    // One font fills all four slots.
    const tu::Fonts fonts{&font, &font, &font, &font};
    std::vector<std::string> names;
    // Sixty names, so the booked wares 2 to 24 all have one.
    for (int w = 0; w < 60; ++w) names.push_back("Ware " + std::to_string(w));
    tp::GoodsWindow window(tp::GoodsStyle{}, std::move(names), 192,
                           [](unsigned building) { return "Building " + std::to_string(building); });
    window.tab = tab;
    window.detail = detail;
    // One of the booked wares, so that the detail has a history to show.
    window.detail_ware = 14;
    // A first draw outside the timing, so that work done only once is not counted in the loop.
    std::size_t items = window.draw(*g.world, g.buildings, g.figures, g.player, fonts).size();
    for (auto _ : state) {
        items = window.draw(*g.world, g.buildings, g.figures, g.player, fonts).size();
        benchmark::DoNotOptimize(items);
    }
    // The item count of the last draw, to set the page's time against how much it lays out.
    state.counters["items"] = static_cast<double>(items);
}

void BM_GoodsPage(benchmark::State& state) {
    draw_goods_page(state, 0, false);
}
void BM_ProducersPage(benchmark::State& state) {
    draw_goods_page(state, 1, false);
}
void BM_PopulationPage(benchmark::State& state) {
    draw_goods_page(state, 2, false);
}
void BM_TradePage(benchmark::State& state) {
    draw_goods_page(state, 3, false);
}
void BM_RoutesPage(benchmark::State& state) {
    draw_goods_page(state, 4, false);
}
void BM_FinancesPage(benchmark::State& state) {
    draw_goods_page(state, 5, false);
}
// The detail is opened over tab 0, so it differs from BM_GoodsPage only in the flag.
void BM_GoodDetail(benchmark::State& state) {
    draw_goods_page(state, 0, true);
}
BENCHMARK(BM_GoodsPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProducersPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PopulationPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TradePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutesPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinancesPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GoodDetail)->Unit(benchmark::kMicrosecond);

}  // namespace

// The stock main is enough here, since the game and the font are made on first use, ahead of the
// timed loop.
BENCHMARK_MAIN();
