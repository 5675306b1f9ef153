// Construction: building a road of 4,096 pieces in one order (target 5 ms);
// on a large island, demolishing the last market of one of 31 cities on a
// 500 x 500 island with the finishing step that recomputes the island's
// territories (target 5 ms), and the loss that order would cause (target
// 5 ms). Blueprints: adding an order of 4,096 items for a player holding
// 19,000 (target 50 ms), and dropping those under a batch of 4,096 road pieces
// among 20,000 (target 20 ms). A dragged road line to a tile 257 steps away on
// a 500 x 500 island (target 2 ms: it runs whenever the preview changes).
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "bench/compare.h"
#include "sim/construction/blueprint.h"
#include "sim/construction/builder.h"
#include "sim/construction/demolition.h"
#include "sim/construction/drag_path.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"
#include "tests/sim/tile_table.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

constexpr std::uint32_t kSide = 500;
constexpr std::uint8_t kCities = 31;
constexpr std::uint8_t kTarget = 5;  // the city whose market comes down (cities above 7 keep their land)
constexpr std::int32_t kSpacing = 80;

// 31 cities on a grid, each with a Kontor, a market to its east and a street
// of houses and roads reaching through both territories; every city holds
// exactly the land its buildings cover.
struct LargeIsland {
    ta::BuildingTable table = fx::tile_table();
    std::unique_ptr<ts::World> world;
    ts::TilePos market;

    LargeIsland() {
        world = std::make_unique<ts::World>(kSide + 4, kSide + 4);
        (void)world->add_island(fx::make_island(1, 2, 2, kSide, kSide, table.by_id(fx::kGrass)), &table);
        world->players = {fx::make_player(ts::PlayerKind::human), fx::make_player(ts::PlayerKind::computer)};
        world->diplomacy.reset(world->players, world->factions);
        for (std::uint8_t c = 0; c < kCities; ++c) {
            const std::int32_t cx = 40 + kSpacing * (c % 6);
            const std::int32_t cy = 40 + kSpacing * (c / 6);
            ts::City city = fx::make_city(0, c, c % 2);
            city.kontor_x = static_cast<std::uint16_t>(cx);
            city.kontor_y = static_cast<std::uint16_t>(cy);
            city.residents = {0};
            world->add_city(city);
            place(fx::kKontor, cx, cy, c);
            place(fx::kMarket, cx + 12, cy, c);
            if (c == kTarget) market = {cx + 12, cy};
            for (std::int32_t x = cx - 6; x <= cx + 20; ++x) place(fx::kRoadStraight, x, cy + 3, c);
            for (std::int32_t x = cx - 6; x <= cx + 18; x += 2) place(fx::kHouse, x, cy + 4, c);
        }
        ts::IslandMap& map = world->islands[0].map;
        const std::vector<std::uint32_t> cover = ts::territory_coverage(*world, table, 0, {}, false);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                const std::uint32_t bits = cover[static_cast<std::size_t>(y) * kSide + x];
                const auto c = static_cast<std::uint8_t>(bits == 0 ? 255 : std::countr_zero(bits));
                map.set_owner(x, y, c == 255 ? 255 : world->city(0, c)->owner, c);
            }
        }
    }

    void place(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t c) {
        const ta::BuildingType& type = *table.by_id(id);
        (void)world->islands[0].map.build(type, x, y, 0, 0, c % 2, c);
        const auto ux = static_cast<std::uint16_t>(x);
        const auto uy = static_cast<std::uint16_t>(y);
        if (type.production_kind == fx::kProdHouse) {
            ts::House house;
            house.x = ux;
            house.y = uy;
            house.city = c;
            house.residents = 64;
            world->add_house(house);
            ++world->city(0, c)->residents[0];
        } else if (type.production_kind != 0) {
            ts::Production production;
            production.x = ux;
            production.y = uy;
            production.in_use = 1;
            production.on = 1;
            world->set_production(production);
        }
    }

    ts::DemolishOrder order() const { return ts::DemolishOrder{kTarget % 2, 0, market, market}; }
};

// A city of player 0 holding the whole of a square island with its Kontor in
// a corner; the order lays a road over a 64 x 64 square, row by row, so that
// every piece is refitted to its neighbours.
struct RoadSite {
    static constexpr std::int32_t kSquare = 64;
    ta::BuildingTable table = fx::tile_table();
    std::unique_ptr<ts::World> world;
    ts::BuildOrder order;

    explicit RoadSite(std::uint32_t side = 70) {
        world = std::make_unique<ts::World>(side + 4, side + 4);
        (void)world->add_island(fx::make_island(1, 2, 2, side, side, table.by_id(fx::kGrass)), &table);
        world->players = {fx::make_player(ts::PlayerKind::human)};
        world->players[0].gold = 1'000'000;
        world->diplomacy.reset(world->players, world->factions);
        ts::City city = fx::make_city(0, 0, 0);
        city.kontor_x = 0;
        city.kontor_y = 0;
        world->add_city(city);
        ts::IslandMap& map = world->islands[0].map;
        (void)map.build(*table.by_id(fx::kKontor), 0, 0, 0, 0, 0, 0);
        ts::Production kontor;
        kontor.in_use = 1;
        kontor.on = 1;
        world->set_production(kontor);
        for (std::uint32_t y = 0; y < side; ++y) {
            for (std::uint32_t x = 0; x < side; ++x) map.set_owner(x, y, 0, 0);
        }
        order.player = 0;
        order.island = 0;
        order.face_road = false;
        for (std::int32_t y = 0; y < kSquare; ++y) {
            for (std::int32_t x = 0; x < kSquare; ++x)
                order.items.push_back({fx::kRoadStraight, 3 + x, 3 + y, 0, 0});
        }
    }
};

// A 200 x 200 island of one city whose player holds `count` blueprints of
// road pieces, one a tile row by row from the corner, so that those under the
// 64 x 64 square of the road order are replaced or covered.
struct BlueprintSite : RoadSite {
    static constexpr std::uint32_t kSide = 200;
    explicit BlueprintSite(std::size_t count) : RoadSite(kSide) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto x = static_cast<std::int32_t>(i % (kSide - 20)) + 1;
            const auto y = static_cast<std::int32_t>(i / (kSide - 20)) + 1;
            world->blueprints.push_back(ts::Blueprint{0, 0, fx::kRoadStraight, x, y, 0, 0});
        }
    }
};

void BM_BuildRoadOf4096Pieces(benchmark::State& state) {
    const RoadSite site;
    const std::vector<std::string> names;
    std::vector<ts::ConstructionEvent> events;
    std::uint64_t accepted = 0;
    auto world = std::make_unique<ts::World>(*site.world);
    for (auto _ : state) {
        state.PauseTiming();
        *world = *site.world;
        events.clear();
        state.ResumeTiming();
        const ts::BuildPlan plan = ts::execute_build(*world, site.table, site.order, names, &events);
        benchmark::DoNotOptimize(plan);
        accepted = plan.accepted;
    }
    if (accepted != site.order.items.size()) state.SkipWithError("the road was not built whole");
    state.counters["pieces"] = static_cast<double>(accepted);
}

void BM_DemolishLastMarket(benchmark::State& state) {
    const LargeIsland island;
    std::uint64_t removed = 0;
    std::uint64_t events = 0;
    std::vector<ts::ConstructionEvent> batch;
    // The copy is assigned over the same World each time, so that its storage
    // (and the heap around it) is reused as in a running game.
    auto world = std::make_unique<ts::World>(*island.world);
    for (auto _ : state) {
        state.PauseTiming();
        *world = *island.world;
        batch.clear();
        state.ResumeTiming();
        const ts::DemolishResult result =
            ts::execute_demolish(*world, island.table, island.order(), &batch, 50);
        benchmark::DoNotOptimize(result);
        removed = result.removed;
        events = batch.size();
    }
    if (removed != 1) state.SkipWithError("the market was not demolished");
    state.counters["events"] = static_cast<double>(events);
}

void BM_DemolishLoss(benchmark::State& state) {
    const LargeIsland island;
    ts::DemolishLoss loss;
    for (auto _ : state) {
        loss = ts::demolish_loss(*island.world, island.table, island.order());
        benchmark::DoNotOptimize(loss);
    }
    if (loss.houses == 0) state.SkipWithError("no house would lose its land");
    state.counters["houses"] = static_cast<double>(loss.houses);
    state.counters["buildings"] = static_cast<double>(loss.buildings);
}

void BM_AddBlueprintsOver19000(benchmark::State& state) {
    const BlueprintSite site(19'000);
    ts::BlueprintOrder add;
    add.player = 0;
    add.island = 0;
    add.items = site.order.items;
    const std::vector<std::string> names;
    std::size_t added = 0;
    auto world = std::make_unique<ts::World>(*site.world);
    for (auto _ : state) {
        state.PauseTiming();
        *world = *site.world;
        state.ResumeTiming();
        added = ts::execute_blueprints(*world, site.table, add, names, nullptr);
        benchmark::DoNotOptimize(added);
    }
    if (added != add.items.size()) state.SkipWithError("not every item became a blueprint");
    state.counters["blueprints"] = static_cast<double>(world->blueprints.size());
}

void BM_DropBlueprintsUnderARoad(benchmark::State& state) {
    const BlueprintSite site(20'000);
    auto built = std::make_unique<ts::World>(*site.world);
    std::vector<ts::ConstructionEvent> events;
    (void)ts::execute_build(*built, site.table, site.order, {}, &events);
    std::erase_if(
        events, [](const ts::ConstructionEvent& e) { return e.kind != ts::ConstructionEvent::Kind::placed; });
    built->blueprints = site.world->blueprints;
    const std::vector<ts::Blueprint> blueprints = built->blueprints;
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        built->blueprints = blueprints;
        state.ResumeTiming();
        ts::drop_covered_blueprints(*built, site.table, events);
        left = built->blueprints.size();
        benchmark::DoNotOptimize(left);
    }
    if (events.size() != site.order.items.size() || left + site.order.items.size() != blueprints.size())
        state.SkipWithError("the road did not cover its blueprints");
    state.counters["pieces"] = static_cast<double>(events.size());
}

void BM_DragRoad257Steps(benchmark::State& state) {
    const RoadSite site(500);
    std::size_t steps = 0;
    for (auto _ : state) {
        const std::vector<ts::DragStep> line =
            ts::drag_path(*site.world, site.table, 0, ts::DragLine::road, {10, 250}, {267, 250}, 0);
        steps = line.size();
        benchmark::DoNotOptimize(line);
    }
    if (steps != 258) state.SkipWithError("the line did not reach its end");
    state.counters["steps"] = static_cast<double>(steps);
}

BENCHMARK(BM_BuildRoadOf4096Pieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddBlueprintsOver19000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropBlueprintsUnderARoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragRoad257Steps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemolishLastMarket)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemolishLoss)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
