// The towns' economy at scale: the shared scaled game grown to 8 players, 120
// cities, 20,000 houses and 5,000 productions, run for 12,000 ticks (ten game
// minutes) through `tick_timed`. A tick may take 1 ms on average and 5 ms at
// the 99th percentile; the minute tick where the cities, the upkeep and the
// statistics meet may take 20 ms. The services of 2,000 houses and 150
// service buildings may take 2 ms, and closing the goods minute of 120 cities
// of 60 wares 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "assets/game_directory.h"
#include "bench/compare.h"
#include "bench/scaled_game.h"
#include "sim/catchment.h"
#include "sim/goods_statistics.h"
#include "sim/house_services.h"
#include "sim/load_world.h"
#include "sim/simulation.h"
#include "sim/world.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

constexpr std::uint32_t kHouse = 22201;
constexpr std::uint32_t kMarket = 22111;
constexpr std::uint32_t kChapel = 22301;
constexpr std::uint32_t kWorkshop = 21121;
constexpr std::size_t kPlayers = 8;
constexpr std::size_t kCities = 120;
constexpr std::size_t kHouses = 20'000;
constexpr std::size_t kProductions = 5'000;
constexpr std::uint64_t kTicks = 12'000;

// The grown game, made before timing starts.
struct Grown {
    ta::BuildingTable buildings;
    ta::FigureTable figures;
    std::unique_ptr<ts::World> world;
    std::string error;

    Grown() {
        auto table = tavro_bench::sample_buildings();
        auto figure_table = tavro_bench::sample_figures();
        if (!table.ok() || !figure_table.ok()) {
            error = "sample tables";
            return;
        }
        buildings = std::move(table).value();
        figures = std::move(figure_table).value();
        ta::GameDirectory directory;
        directory.root = "/nonexistent/tavro-bench-installation";
        auto loaded = ts::load_world(tavro_bench::scaled_savegame(), buildings, directory, nullptr, {});
        if (!loaded.ok()) {
            error = loaded.error().message;
            return;
        }
        world = std::make_unique<ts::World>(std::move(loaded).value());
        grow();
    }

    bool stand(std::uint16_t island, std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint8_t city) {
        const ta::BuildingType* type = buildings.by_id(id);
        ts::IslandMap& map = world->islands[island].map;
        const ts::City* owner = world->city(island, city);
        if (type == nullptr || owner == nullptr || x + type->size_x > map.width ||
            y + type->size_y > map.height) {
            return false;
        }
        if (!map.build(*type, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, 0, owner->owner,
                       city)
                 .ok()) {
            return false;
        }
        const auto ux = static_cast<std::uint16_t>(x);
        const auto uy = static_cast<std::uint16_t>(y);
        if (type->production_kind == 13) {
            ts::House h;
            h.island = island;
            h.x = ux;
            h.y = uy;
            h.city = city;
            h.residents = 64 * 2;
            h.group = static_cast<std::uint8_t>(world->houses.size() * 7);
            h.market_distance = ts::kNoMarket;
            world->add_house(h);
            ts::raise_residents(*world->city(island, city), 0, 2);
        } else {
            ts::Production p;
            p.island = island;
            p.x = ux;
            p.y = uy;
            p.in_use = 1;
            p.on = 1;
            world->set_production(p);
        }
        return true;
    }

    void grow() {
        while (world->players.size() < kPlayers) world->players.push_back(world->players.front());
        world->diplomacy.reset(world->players, world->factions);
        // New cities on the islands the scaled game left empty, three to an
        // island, then second cities on the settled ones.
        std::vector<std::pair<std::uint16_t, std::uint8_t>> added;
        for (std::uint16_t i = 0; i < world->islands.size() && world->cities.size() < kCities; ++i) {
            const bool settled = world->city(i, 0) != nullptr;
            const std::uint8_t first = settled ? 1 : 0;
            const std::uint8_t last = settled ? 1 : 2;
            for (std::uint8_t n = first; n <= last && world->cities.size() < kCities; ++n) {
                ts::City city = world->cities.front();
                city.island = i;
                city.number = n;
                city.owner = static_cast<std::uint8_t>(world->cities.size() % kPlayers);
                city.residents.assign(city.residents.size(), 0);
                city.ensure_ware(60);
                for (std::uint32_t& s : city.stock) s = 100 * 32;
                city.upgrade_slots.clear();
                world->add_city(std::move(city));
                added.emplace_back(i, n);
            }
        }
        // Each new city owns a band of rows of its island and fills it.
        for (const auto& [island, number] : added) {
            ts::IslandMap& map = world->islands[island].map;
            const std::uint32_t band = world->city(island, 0) != nullptr && number == 1 ? 26 : number * 13;
            const std::uint32_t rows = std::min<std::uint32_t>(13, map.height - band);
            for (std::uint32_t y = band; y < band + rows; ++y) {
                for (std::uint32_t x = 0; x < map.width; ++x) {
                    map.set_owner(x, y, world->city(island, number)->owner, number);
                }
            }
            stand(island, kMarket, 2, band + 1, number);
            stand(island, kChapel, 20, band + 1, number);
            for (std::uint32_t y = band + 4; y < band + rows && world->houses.size() < kHouses; ++y) {
                for (std::uint32_t x = 1; x < map.width - 1 && world->houses.size() < kHouses; x += 1) {
                    if (x % 8 == 0) {
                        if (world->productions.size() < kProductions) stand(island, kWorkshop, x, y, number);
                        continue;
                    }
                    stand(island, kHouse, x, y, number);
                }
            }
        }
        ts::update_services(*world, buildings);
    }
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

void BM_EconomyTenMinutes(benchmark::State& state) {
    Grown grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ts::World world = *grown.world;
        ts::Simulation game(world, grown.buildings, grown.figures, ts::Rules{});
        std::vector<std::uint64_t> steps(ts::Simulation::kStepCount, 0);
        std::vector<double> ticks;
        ticks.reserve(kTicks);
        double minute_ms = 0;
        state.ResumeTiming();
        for (std::uint64_t t = 0; t < kTicks; ++t) {
            const auto before = std::chrono::steady_clock::now();
            game.tick_timed(steps);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
            ticks.push_back(ms);
            if (game.clock_ms % 60'000 == 0) minute_ms = std::max(minute_ms, ms);
        }
        state.PauseTiming();
        double sum = 0;
        for (const double ms : ticks) sum += ms;
        state.counters["mean_ms"] = sum / static_cast<double>(ticks.size());
        state.counters["p99_ms"] = percentile(ticks, 0.99);
        state.counters["minute_ms"] = minute_ms;
        const auto names = ts::Simulation::tick_step_names();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::printf("  %-12s mean %8.1f us\n", std::string(names[i]).c_str(),
                        static_cast<double>(steps[i]) / 1000.0 / static_cast<double>(kTicks));
        }
        state.counters["houses"] = static_cast<double>(world.houses.size());
        state.counters["cities"] = static_cast<double>(world.cities.size());
        state.counters["productions"] = static_cast<double>(world.productions.size());
        state.ResumeTiming();
    }
}

void BM_UpdateServices2000Houses(benchmark::State& state) {
    Grown grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    // The first 2,000 houses and the service buildings of their islands.
    ts::World& world = *grown.world;
    std::vector<ts::House> houses(world.houses.begin(), world.houses.begin() + 2000);
    world.set_houses(std::move(houses));
    std::size_t sources = 0;
    for (ts::Production& p : world.productions) {
        const bool near = p.island <= world.houses.back().island;
        if (!near || sources >= 150) p.in_use = 0;
        sources += near ? 1 : 0;
    }
    for (auto _ : state) {
        ts::update_services(world, grown.buildings);
    }
    state.counters["houses"] = static_cast<double>(world.houses.size());
    state.counters["sources"] = static_cast<double>(std::min<std::size_t>(sources, 150));
}

void BM_CloseGoodsMinute120Cities(benchmark::State& state) {
    Grown grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    ts::World& world = *grown.world;
    for (ts::City& city : world.cities) {
        city.ensure_ware(59);
        for (std::uint8_t w = 0; w < 60; ++w) city.ledger.add(w, ts::GoodsFlow::residents, 3);
    }
    for (auto _ : state) {
        ts::close_goods_minute(world, grown.buildings, nullptr);
    }
    state.counters["cities"] = static_cast<double>(world.cities.size());
}

}  // namespace

BENCHMARK(BM_EconomyTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UpdateServices2000Houses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloseGoodsMinute120Cities)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
