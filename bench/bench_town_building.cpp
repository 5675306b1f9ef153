// The computers' site searches on a large town (bench/town_game.h): one
// engine step of the houses, workshop, farm, market and public building
// searches (their mean should stay within 50 µs and their slowest within
// 0.5 ms, the slowest timed by the wall clock and in the thread's processor
// time, bench/step_clock.h, and judged on the latter: a step of 32 positions
// whose candidates are all refused runs 128 build checks), a whole houses
// search to its end (3 ms), the town zone made anew after a change of the
// island (100 µs) and the cart reach of the town's Kontor and market made
// anew (0.5 ms); the town's survey after a change (100 µs) and without one
// (20 µs), one sweep (30 µs), the road task over its segments (100 µs), the
// first open-water answer on an island of 40 x 40 cells (50 µs) and the
// Kontor site search of a first city on a free one (3 ms); the build choice
// of the grown town where no need acts (60 µs), one stage step of it
// (100 µs) and the develop task's refresh (200 µs); the buy and sell settings
// of that town when nothing changes (30 µs) and the iron mine need over an
// island's eight deposits (20 µs); the area scan and site counts of the
// town's island after a change (150 µs); a full pass of the island choice
// over the shared computer game's islands (50 µs) and the colony plan of a
// computer there, its candidates ranked over the same islands (200 µs); the
// production switches of a town with 200 producers (50 µs) and a sweep that
// collects wall pieces along the town's edge (60 µs); the food chain need
// (30 µs) and the luxury need over the six crop rows (50 µs); one mine search
// step (20 µs), one island scan call of 8 rows (50 µs), one shipyard search
// step (100 µs) and a ground walk over the town's island from its roads
// (200 µs).
// Inputs are made before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bench/computer_game.h"
#include "bench/step_clock.h"
#include "bench/town_game.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/computer_orders.h"

namespace {

namespace ts = tavro::sim;
using tavro_bench::TownGame;

struct TownKind {
    std::uint32_t building;
    std::uint8_t slot;
    std::function<bool(ts::ai::Engine&, ts::ai::AiPlayer&)> step;
};

TownKind town_kind_of(std::int64_t index) {
    switch (index) {
        case 0:
            return {TownGame::kHouse, 9,
                    [](ts::ai::Engine& e, ts::ai::AiPlayer& p) { return e.search_houses(p); }};
        case 1:
            return {TownGame::kWeaver, 30,
                    [](ts::ai::Engine& e, ts::ai::AiPlayer& p) { return e.search_workshop(p, false); }};
        case 2:
            return {TownGame::kSheepFarm, 17,
                    [](ts::ai::Engine& e, ts::ai::AiPlayer& p) { return e.search_farm(p, false); }};
        case 3:
            return {TownGame::kMarket, 8,
                    [](ts::ai::Engine& e, ts::ai::AiPlayer& p) { return e.search_market(p); }};
        default:
            return {TownGame::kChapel, 17,
                    [](ts::ai::Engine& e, ts::ai::AiPlayer& p) { return e.search_public(p); }};
    }
}

void town_start(TownGame& game, const TownKind& kind) {
    game.engine().start_search(*game.player, game.type(kind.building), kind.slot, false);
    game.player->search.mask = 0x10;
}

void BM_TownSearchStep(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    game.engine().plan_of(*game.player, 0, 0);
    const TownKind kind = town_kind_of(state.range(0));
    // The first step makes the island's tiles, zone and cart reach; timed
    // are the warm steps.
    town_start(game, kind);
    (void)kind.step(game.engine(), *game.player);
    town_start(game, kind);
    tavro_bench::StepTime slowest;
    for (auto _ : state) {
        const tavro_bench::StepTimer timer;
        const bool finished = kind.step(game.engine(), *game.player);
        slowest = tavro_bench::slower_of(slowest, timer.elapsed());
        if (finished) {
            state.PauseTiming();
            town_start(game, kind);
            state.ResumeTiming();
        }
    }
    tavro_bench::set_time_counters(state, "slowest_us", slowest, tavro_bench::TimeUnit::us);
}
BENCHMARK(BM_TownSearchStep)->ArgName("kind")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_TownWholeHousesSearch(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    const TownKind kind = town_kind_of(0);
    std::int64_t steps = 0;
    for (auto _ : state) {
        town_start(game, kind);
        while (!kind.step(game.engine(), *game.player)) ++steps;
        benchmark::DoNotOptimize(game.player->search.best_score);
    }
    state.counters["steps"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TownWholeHousesSearch)->Unit(benchmark::kMillisecond);

// One tile of the island changes hands and back, so the island's revision
// moves on and the caches are made again.
void town_touch(TownGame& game, bool& flip) {
    flip = !flip;
    game.world->islands[0].map.set_owner(110, 110, TownGame::kComputer, flip ? 255 : 0);
}

void BM_TownZoneAfterAChange(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        town_touch(game, flip);
        state.ResumeTiming();
        benchmark::DoNotOptimize(game.engine().town_zone(*game.player)->radius);
    }
}
BENCHMARK(BM_TownZoneAfterAChange)->Unit(benchmark::kMicrosecond);

void BM_TownCartReach(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        town_touch(game, flip);
        state.ResumeTiming();
        benchmark::DoNotOptimize(game.engine().cart_reach(*game.player).reached.data());
    }
}
BENCHMARK(BM_TownCartReach)->Unit(benchmark::kMicrosecond);

// The survey of the town: after a change of the island every cell is read
// (within 100 µs), without one only the buildings it found (20 µs).
void BM_TownSurvey(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    const bool changed = state.range(0) != 0;
    game.engine().task_survey(*game.player);
    bool flip = false;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            town_touch(game, flip);
            state.ResumeTiming();
        }
        game.engine().task_survey(*game.player);
    }
    state.counters["buildings"] = static_cast<double>(game.engine().city_scans(0, 0).survey_cells.size());
}
BENCHMARK(BM_TownSurvey)->ArgName("changed")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// One sweep over the town's next 16 buildings (within 30 µs); nothing in
// the town is to be pulled down.
void BM_TownSweep(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    game.engine().task_survey(*game.player);
    for (auto _ : state) game.engine().sweep(*game.player);
    state.counters["row"] = static_cast<double>(game.engine().current_plan(*game.player)->sweep_round);
}
BENCHMARK(BM_TownSweep)->Unit(benchmark::kMicrosecond);

// The road task weighing every segment of the town (within 100 µs); roads
// cost gold and the player has none, so the branch it orders is refused and
// the town stays as it is.
void BM_TownRoadTask(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    game.world->players[TownGame::kComputer].gold = 0;
    const auto road = game.table.id_index[TownGame::kRoad - tavro::assets::id::kFirst];
    game.table.types[static_cast<std::size_t>(road)].cost_money = 10;
    const std::vector<ts::ai::Segment> segments = game.player->segments;
    for (auto _ : state) {
        state.PauseTiming();
        game.player->segments = segments;
        state.ResumeTiming();
        game.engine().task_roads(*game.player);
    }
    state.counters["segments"] = static_cast<double>(segments.size());
}
BENCHMARK(BM_TownRoadTask)->Unit(benchmark::kMicrosecond);

// The first open-water question on an island of 40 x 40 cells, a ring of
// sea round land with a lake (within 50 µs).
void BM_OpenWaterFirst(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    constexpr std::uint32_t kSide = 40;
    ts::World world(64, 64);
    ts::WorldIsland island;
    island.width = kSide;
    island.height = kSide;
    island.x = 10;
    island.y = 10;
    island.header().x = 10;
    island.header().y = 10;
    island.map = ts::IslandMap(kSide, kSide);
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const bool rim = x < 4 || y < 4 || x >= kSide - 4 || y >= kSide - 4;
            const bool lake = x >= 18 && x < 22 && y >= 18 && y < 22;
            const std::uint32_t id = rim || lake ? TownGame::kSea : TownGame::kGround;
            (void)island.map.load(*game.table.by_id(id), static_cast<std::int32_t>(x),
                                  static_cast<std::int32_t>(y), 0, 0, 255, 255, true, 0);
        }
    }
    if (!world.add_island(std::move(island), &game.table).ok()) {
        state.SkipWithError("the island does not fit the world");
        return;
    }
    ts::Simulation sim(world, game.table, game.figures, ts::Rules{});
    ts::ai::Engine& engine = *sim.computers.engine;
    for (auto _ : state) {
        state.PauseTiming();
        engine.open_water_maps.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.open_water(0, 20, 2));
    }
}
BENCHMARK(BM_OpenWaterFirst)->Unit(benchmark::kMicrosecond);

// The Kontor site search of a first city over a free island of 40 x 40
// cells: sea round it, a beach, forest and meadow inland (within 3 ms).
void BM_SettleSite(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    constexpr std::uint32_t kSide = 40;
    constexpr std::uint32_t kBeach = 20630;
    tavro::assets::BuildingTable table = game.table;
    tavro::assets::BuildingType beach;
    beach.id = kBeach;
    beach.size_x = 1;
    beach.size_y = 1;
    beach.kind = 23;
    halvwrite::append_building_type(table, beach);
    tavro::assets::BuildingType& kontor =
        table.types[static_cast<std::size_t>(table.id_index[TownGame::kKontor - tavro::assets::id::kFirst])];
    kontor.beach_flag = true;
    kontor.place_flag = true;
    ts::World world(64, 64);
    ts::WorldIsland island;
    island.width = kSide;
    island.height = kSide;
    island.x = 10;
    island.y = 10;
    island.header().x = 10;
    island.header().y = 10;
    island.size_class = 2;
    island.map = ts::IslandMap(kSide, kSide);
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const std::uint32_t edge = std::min({x, y, kSide - 1 - x, kSide - 1 - y});
            const std::uint32_t id = edge < 3        ? TownGame::kSea
                                     : edge == 3     ? kBeach
                                     : x < kSide / 2 ? TownGame::kForest
                                                     : TownGame::kMeadow;
            (void)island.map.load(*table.by_id(id), static_cast<std::int32_t>(x),
                                  static_cast<std::int32_t>(y), 0, 0, 255, 255, true, 0);
        }
    }
    if (!world.add_island(std::move(island), &table).ok()) {
        state.SkipWithError("the island does not fit the world");
        return;
    }
    for (int p = 0; p < 2; ++p) {
        ts::Player player;
        player.kind = p == 0 ? ts::PlayerKind::human : ts::PlayerKind::computer;
        player.gold = 20000;
        player.unlocked[0] = ~0u;
        world.players.push_back(player);
    }
    world.diplomacy.reset(world.players, world.factions);
    ts::Ship ship;
    ship.owner = TownGame::kComputer;
    ship.x = 5;
    ship.y = 30;
    ship.cargo.resize(4);
    world.add_ship(ship);
    ts::Simulation sim(world, table, game.figures, ts::Rules{});
    ts::ai::Engine& engine = *sim.computers.engine;
    ts::ai::AiPlayer* player = nullptr;
    for (ts::ai::AiPlayer& p : sim.computers.state->players) {
        if (p.player == TownGame::kComputer) player = &p;
    }
    if (player == nullptr) {
        state.SkipWithError("the computer has no record");
        return;
    }
    ts::ai::Settlement& s = player->settlement;
    s.active = true;
    s.island = 0;
    s.need = 1000;
    const std::vector<ts::ai::Region> regions = engine.area_scan(0).regions;
    bool sent = false;
    for (auto _ : state) {
        state.PauseTiming();
        s.regions = regions;
        s.sailing = false;
        player->tasks = {ts::ai::Engine::kSettleSite};
        world.ships.back().cargo.assign(4, ts::CargoSlot{});
        state.ResumeTiming();
        engine.task_settle_site(*player);
        sent = s.sailing;
    }
    if (!sent) state.SkipWithError("no site was found");
}
BENCHMARK(BM_SettleSite)->Unit(benchmark::kMillisecond);

// The settle tasks' caches of the town's island made anew after a change:
// its area scan and its site counts (within 150 µs together).
void BM_AreaScanAndSiteCounts(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        town_touch(game, flip);
        state.ResumeTiming();
        benchmark::DoNotOptimize(game.engine().area_scan(0).area);
        benchmark::DoNotOptimize(game.engine().site_counts(0).free.sums.data());
    }
}
BENCHMARK(BM_AreaScanAndSiteCounts)->Unit(benchmark::kMicrosecond);

}  // namespace

// The build choice of a grown town that has everything its lists ask for:
// every slot built many times over and its market placed, at the stage of
// the citizens2 list (0x21) with too little money to move on.
void grown_town(TownGame& game) {
    ts::ai::CityPlan& plan = game.engine().plan_of(*game.player, 0, 0);
    for (ts::ai::SlotState& slot : plan.slots) slot.built = 1000;
    plan.flags |= ts::ai::CityPlan::kMarketPlaced | ts::ai::CityPlan::kSurveyed;
    plan.stage = 0x21;
    plan.land = 1500;
    game.player->has_home = true;
    game.player->home_island = 0;
    game.player->home_number = 0;
    game.world->players[TownGame::kComputer].gold = 1000;
    game.player->developed_at = static_cast<std::int64_t>(game.world->time_ms);
}

// The walk of the citizens2 list where no need acts (within 60 µs).
void BM_TownFirstNeed(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    grown_town(game);
    ts::ai::Engine& e = game.engine();
    const ts::City& city = *e.current_city(*game.player);
    const ts::ai::CityPlan& plan = *e.current_plan(*game.player);
    const auto needs = ts::order_of(game.world->balance.computer_orders, ts::ComputerList::citizens2);
    bool acted = e.first_need(*game.player, city, plan, 1000, false, needs);
    for (auto _ : state) {
        acted = e.first_need(*game.player, city, plan, 1000, false, needs) || acted;
        benchmark::DoNotOptimize(acted);
    }
    if (acted) state.SkipWithError("a need acted");
    state.counters["needs"] = static_cast<double>(needs.size());
}
BENCHMARK(BM_TownFirstNeed)->Unit(benchmark::kMicrosecond);

// One stage step of that town: the list, the package chains and the idle
// pass (within 100 µs).
void BM_TownStageStep(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    grown_town(game);
    ts::ai::Engine& e = game.engine();
    ts::City& city = *e.current_city(*game.player);
    ts::ai::CityPlan& plan = *e.current_plan(*game.player);
    const std::size_t tasks = game.player->tasks.size();
    e.run_stage(*game.player, city, plan);
    for (auto _ : state) e.run_stage(*game.player, city, plan);
    if (plan.stage != 0x21 || game.player->tasks.size() != tasks) state.SkipWithError("the step acted");
}
BENCHMARK(BM_TownStageStep)->Unit(benchmark::kMicrosecond);

// The develop task's refresh of that town (within 200 µs).
void BM_TownRefresh(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    grown_town(game);
    ts::ai::Engine& e = game.engine();
    e.refresh_city(*game.player);
    for (auto _ : state) e.refresh_city(*game.player);
}
BENCHMARK(BM_TownRefresh)->Unit(benchmark::kMicrosecond);

// The buy and sell settings of that town once its trade list is in line:
// no order is given (within 30 µs).
void BM_TownTradeSettings(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    grown_town(game);
    ts::ai::Engine& e = game.engine();
    ts::City& city = *e.current_city(*game.player);
    ts::ai::CityPlan& plan = *e.current_plan(*game.player);
    e.buy_settings(*game.player, city, plan);
    e.sell_settings(*game.player, city, plan);
    std::uint64_t orders = 0;
    e.order_watch = [&orders](const ts::Command&, const ts::CommandResult&) { ++orders; };
    for (auto _ : state) {
        e.buy_settings(*game.player, city, plan);
        e.sell_settings(*game.player, city, plan);
    }
    e.order_watch = {};
    if (orders != 0) state.SkipWithError("the settings gave orders");
}
BENCHMARK(BM_TownTradeSettings)->Unit(benchmark::kMicrosecond);

// The iron mine need of that town over eight ore deposits that no slope
// lets a mine reach, each scanned in full (within 20 µs).
void BM_TownIronMineNeed(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    grown_town(game);
    ts::ai::Engine& e = game.engine();
    ts::City& city = *e.current_city(*game.player);
    if (city.stock.size() > 2) city.stock[2] = 0;
    ts::ai::CityPlan& plan = *e.current_plan(*game.player);
    std::vector<tavro::assets::IslandHeader::Deposit>& deposits = game.world->islands[city.island].deposits;
    for (std::uint16_t k = 0; k < 8; ++k) {
        tavro::assets::IslandHeader::Deposit d;
        d.kind = 2;
        d.x = static_cast<std::uint16_t>(10 + 12 * k);
        d.y = static_cast<std::uint16_t>(90);
        d.value = 4000;
        deposits.push_back(d);
    }
    bool acted = false;
    for (auto _ : state) {
        plan.slots[22] = ts::ai::SlotState{};
        acted = e.need_iron_mine(*game.player, 1) || acted;
        benchmark::DoNotOptimize(acted);
    }
    if (acted) state.SkipWithError("the need planned a mine");
}
BENCHMARK(BM_TownIronMineNeed)->Unit(benchmark::kMicrosecond);

// A full pass of the island choice over the 50 islands of the shared
// computer game (bench/computer_game.h), inside a tick: a computer with a
// home city and a crop to grow knows every island and none offers the land
// it asks for, so every island is tested, the pass ends and looks for one to
// explore; the attempt is set back before each call (within 50 µs).
void BM_PickIslandPass(benchmark::State& state) {
    static tavro_bench::ComputerGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    ts::ai::Engine& e = *game.simulation->computers.engine;
    ts::ai::AiPlayer* p = nullptr;
    for (ts::ai::AiPlayer& record : game.simulation->computers.state->players) {
        if (!record.pirate && e.home_city(record) != nullptr) {
            p = &record;
            break;
        }
    }
    if (p == nullptr) {
        state.SkipWithError("no computer with a home city");
        return;
    }
    for (ts::WorldIsland& island : game.simulation->world.islands) island.set_explored(p->player);
    ts::ai::Settlement& s = p->settlement;
    const auto open = [&] {
        s.active = true;
        s.crop = 47;
        s.need = 1'000'000;
        s.min_need = 0;
        s.island_cursor = 0xFFFF;
        s.ship = 0;
        p->tasks.clear();
    };
    e.in_tick = true;
    open();
    e.pick_island(*p);
    if (s.island_cursor != 0xFFFF || !p->tasks.empty()) state.SkipWithError("the pass chose an island");
    for (auto _ : state) {
        open();
        e.pick_island(*p);
    }
    e.in_tick = false;
    state.counters["islands"] = static_cast<double>(game.simulation->world.islands.size());
}
BENCHMARK(BM_PickIslandPass)->Unit(benchmark::kMicrosecond);

// The colony plan of a computer of the shared game with a home city, every
// island explored: its candidates ranked, each over the 50 islands, and a
// crop chosen; the plan is set back before each call (within 200 µs).
void BM_ColonyPlan(benchmark::State& state) {
    static tavro_bench::ComputerGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    ts::ai::Engine& e = *game.simulation->computers.engine;
    ts::ai::AiPlayer* p = nullptr;
    for (ts::ai::AiPlayer& record : game.simulation->computers.state->players) {
        if (!record.pirate && e.home_city(record) != nullptr) {
            p = &record;
            break;
        }
    }
    if (p == nullptr) {
        state.SkipWithError("no computer with a home city");
        return;
    }
    for (ts::WorldIsland& island : game.simulation->world.islands) island.set_explored(p->player);
    // Gold enough for any colony.
    game.simulation->world.players[p->player].gold = 1'000'000;
    ts::ai::Settlement& s = p->settlement;
    const auto open = [&] {
        s.active = false;
        s.ship = 0;
        s.colony_crop = 0;
        s.colony_since = 0;
        s.colony_ship = 0;
        if (p->player < e.colony_plan_stamps.size()) e.colony_plan_stamps[p->player] = 0;
    };
    e.in_tick = true;
    open();
    const std::size_t candidates = e.colony_candidates(*p).size();
    e.colony_plan(*p, true);
    if (s.colony_crop == 0) state.SkipWithError("no colony planned");
    for (auto _ : state) {
        open();
        e.colony_plan(*p, true);
        benchmark::DoNotOptimize(s.colony_crop);
    }
    e.in_tick = false;
    state.counters["candidates"] = static_cast<double>(candidates);
    state.counters["islands"] = static_cast<double>(game.simulation->world.islands.size());
}
BENCHMARK(BM_ColonyPlan)->Unit(benchmark::kMicrosecond);

namespace {

// The large town with the producers of the food and luxury chains in its
// table, under a Simulation of its own (the engine finds its producers when
// it is made): a grown home city of 1000 pioneers and 500 settlers who eat
// and want every luxury chain's ware, with no food in store, its island
// fertile for all six luxury crops.
struct ChainsGame {
    static constexpr std::uint8_t kFoodWare = 14;
    static constexpr std::uint8_t kTobaccoWare = 15;
    static constexpr std::uint8_t kSpicesWare = 16;
    static constexpr std::uint8_t kCocoaWare = 17;
    static constexpr std::uint8_t kAlcoholWare = 18;
    static constexpr std::uint8_t kClothWare = 19;
    TownGame town;
    tavro::assets::BuildingTable table;
    std::unique_ptr<ts::Simulation> simulation;
    ts::ai::AiPlayer* player = nullptr;
    std::string error;

    ChainsGame() {
        if (!town.error.empty()) {
            error = town.error;
            return;
        }
        table = town.table;
        // Fisher, butcher, cattle, bakery, mill, grain farm; then the luxury
        // crops' farms and the workshops after them.
        // The three food chains cost 30 a minute each, so that all are near
        // the best and one is drawn.
        const struct {
            std::uint32_t id;
            std::uint8_t ware;
            std::uint8_t raw;
            std::int32_t cost;
        } producers[] = {{20701, 14, 57, 30}, {20702, 14, 7, 10},  {20703, 7, 52, 10},  {20704, 14, 9, 10},
                         {20705, 9, 8, 6},    {20706, 8, 45, 2},   {20707, 16, 47, 10}, {20708, 6, 46, 10},
                         {20709, 15, 6, 10},  {20710, 18, 50, 10}, {20711, 17, 51, 10}, {20712, 4, 49, 10},
                         {20713, 5, 48, 10},  {20714, 18, 5, 10}};
        for (const auto& p : producers) {
            tavro::assets::BuildingType t;
            t.id = p.id;
            t.size_x = 2;
            t.size_y = 2;
            t.kind = 14;
            t.production_kind = 1;
            t.ware = p.ware;
            t.raw = p.raw;
            t.interval = 60;
            t.produce_amount = 20;
            t.running_costs = {p.cost, 5};
            t.cost_money = 100;
            halvwrite::append_building_type(table, t);
        }
        // Pioneers eat and want cloth and drink, settlers the other luxury
        // goods: every chain's ware is wanted.
        tavro::assets::ResidentClass pioneers;
        pioneers.number = 0;
        pioneers.needs = {{kClothWare, 8}, {kAlcoholWare, 8}};
        tavro::assets::ResidentClass settlers;
        settlers.number = 1;
        settlers.service_class = 1;
        settlers.needs = {{kSpicesWare, 8}, {kTobaccoWare, 8}, {kCocoaWare, 8}, {kAlcoholWare, 8}};
        table.classes = {pioneers, settlers};
        table.food_consumption = 4;
        ts::World& world = *town.world;
        world.islands[0].header().fertility = 0x7E;  // crops 46 to 51
        ts::City& city = world.cities[0];
        city.residents = {1000, 500};
        city.stock[14] = 0;
        city.capacity = 100 * 32;
        simulation = std::make_unique<ts::Simulation>(world, table, town.figures, ts::Rules{});
        for (ts::ai::AiPlayer& p : simulation->computers.state->players) {
            if (p.player == TownGame::kComputer) player = &p;
        }
        if (player == nullptr) {
            error = "the computer has no record";
            return;
        }
        player->has_city = true;
        player->city_island = 0;
        player->city_number = 0;
        player->has_home = true;
        player->home_island = 0;
        player->home_number = 0;
        player->era = 3;
        player->top_stage = 32;
        // No push is left: every need is asked, none plans.
        player->push_budget = 0;
        engine().plan_of(*player, 0, 0).land = 1500;
    }
    ts::ai::Engine& engine() { return *simulation->computers.engine; }
};

}  // namespace

// The food chain need of that town short of food: the three ways built,
// scored alike, sorted and drawn from, each asked of its need, none planned
// (within 30 µs).
void BM_TownMoreFood(benchmark::State& state) {
    ChainsGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    ts::ai::Engine& e = game.engine();
    ts::City& city = *e.current_city(*game.player);
    ts::ai::CityPlan& plan = *e.current_plan(*game.player);
    if (!e.food_short(city)) {
        state.SkipWithError("the city is not short of food");
        return;
    }
    auto& asked = e.seam_calls[static_cast<std::size_t>(ts::ai::Engine::Seam::need)];
    const auto& stream = game.simulation->world.random[ts::ai::Engine::kComputerStream];
    const auto drawn_before = stream;
    const std::uint32_t asked_before = asked;
    bool acted = false;
    for (auto _ : state) {
        acted = e.more_food(*game.player, city, plan, false) || acted;
        benchmark::DoNotOptimize(acted);
    }
    if (acted || !game.player->tasks.empty()) state.SkipWithError("a food chain was planned");
    const auto calls = static_cast<std::uint64_t>(state.iterations());
    const std::uint64_t needs = asked - asked_before;
    state.counters["needs_asked"] = calls > 0 ? static_cast<double>(needs) / static_cast<double>(calls) : 0;
    if (calls > 0 && needs != 3 * calls) state.SkipWithError("not every way was asked of its need");
    if (calls > 0 && stream == drawn_before) state.SkipWithError("no way was drawn");
}
BENCHMARK(BM_TownMoreFood)->Unit(benchmark::kMicrosecond);

// The luxury need of that town over all six crop rows, each enabled and
// fertile, sorted by the cities' wants and weighed against the demand ahead;
// every crop has farms enough (within 50 µs).
void BM_TownLuxury(benchmark::State& state) {
    ChainsGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    ts::ai::Engine& e = game.engine();
    ts::ai::CityPlan& plan = *e.current_plan(*game.player);
    for (const std::uint8_t slot : {15, 20, 13, 17, 11, 29}) plan.slots[slot].built = 1000;
    // Every row's ware is wanted, so that each is weighed in full.
    const ts::City& home = *e.home_city(*game.player);
    std::size_t wanted = 0;
    for (const std::uint8_t ware : {ChainsGame::kSpicesWare, ChainsGame::kTobaccoWare,
                                    ChainsGame::kAlcoholWare, ChainsGame::kCocoaWare, ChainsGame::kClothWare})
        wanted += e.demand(home, ware) > 0 ? 1 : 0;
    std::size_t fertile = 0;
    for (std::uint8_t crop = 46; crop <= 51; ++crop) fertile += e.fertility(0, crop) == 128 ? 1 : 0;
    if (wanted != 5 || fertile != 6) {
        state.SkipWithError("a row's ware is not wanted or its crop not sure");
        return;
    }
    bool acted = false;
    for (auto _ : state) {
        acted = e.luxury(*game.player, 4, false) || acted;
        benchmark::DoNotOptimize(acted);
    }
    if (acted) state.SkipWithError("a crop was planned");
    state.counters["wanted_wares"] = static_cast<double>(wanted);
    state.counters["sure_crops"] = static_cast<double>(fertile);
}
BENCHMARK(BM_TownLuxury)->Unit(benchmark::kMicrosecond);

// The production switches of the town with 200 producers, 100 weavers and
// 100 sheep farms, once their states are in line: every one weighed by its
// ware's rule and none switched (within 50 µs).
void BM_TownProductionSwitches(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    constexpr std::int32_t kProducers = 200;
    ts::IslandMap& map = game.world->islands[0].map;
    for (std::int32_t i = 0; i < kProducers; ++i) {
        const std::int32_t x = 20 + 4 * (i % 20);
        const std::int32_t y = 50 + 3 * (i / 20);
        const std::uint32_t id = i % 2 == 0 ? TownGame::kWeaver : TownGame::kSheepFarm;
        if (!map.build(game.type(id), x, y, 0, 0, TownGame::kComputer, 0).ok()) {
            state.SkipWithError("a producer does not fit");
            return;
        }
        ts::Production record;
        record.x = static_cast<std::uint16_t>(x);
        record.y = static_cast<std::uint16_t>(y);
        record.in_use = 1;
        record.on = 1;
        game.world->set_production(record);
    }
    // Their own stores hold 8 t, and hold nothing yet: an empty store is
    // not a full one.
    for (tavro::assets::BuildingType& type : game.table.types) {
        if (type.id == TownGame::kWeaver || type.id == TownGame::kSheepFarm) type.max_store = 8 * 32;
    }
    ts::ai::Engine& e = game.engine();
    ts::City& city = *e.current_city(*game.player);
    city.capacity = 200 * 32;
    e.production_switches(*game.player, city);
    std::uint64_t switches = 0;
    e.order_watch = [&switches](const ts::Command&, const ts::CommandResult&) { ++switches; };
    for (auto _ : state) e.production_switches(*game.player, city);
    e.order_watch = nullptr;
    if (switches != 0) state.SkipWithError("the states were not in line");
    state.counters["producers"] = kProducers;
}
BENCHMARK(BM_TownProductionSwitches)->Unit(benchmark::kMicrosecond);

// A sweep along the town's edge towards open land while a person is at war
// with the computer: 16 cells visited, 5 wall pieces collected and the order
// checked and refused for its bricks (within 60 µs).
void BM_TownSweepWalls(benchmark::State& state) {
    TownGame game(true);
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    game.world->diplomacy.relation(0, TownGame::kComputer).peace = 0;
    game.world->diplomacy.relation(TownGame::kComputer, 0).peace = 0;
    ts::ai::Engine& e = game.engine();
    // Bricks enough for walls against a hostile person: the store the game
    // made holds less.
    e.current_city(*game.player)->stock[game.table.bricks_ware] = 20 * 32;
    e.task_survey(*game.player);
    ts::ai::CityPlan& plan = *e.current_plan(*game.player);
    constexpr std::uint16_t kEdgeRow = TownGame::kSide - TownGame::kOpenRows - 1;
    std::size_t pieces = 0;
    e.order_watch = [&pieces](const ts::Command& order, const ts::CommandResult&) {
        if (const auto* b = std::get_if<ts::BuildOrder>(&order)) pieces = b->items.size();
    };
    for (auto _ : state) {
        plan.sweep_round = kEdgeRow;
        plan.sweep_index = 0;
        e.sweep(*game.player);
    }
    e.order_watch = nullptr;
    if (pieces != 5) state.SkipWithError("the sweep did not collect five wall pieces");
}
BENCHMARK(BM_TownSweepWalls)->Unit(benchmark::kMicrosecond);

// --- the edge searches: one search_mine step along the town's segments
// (within 20 µs), one search_mine_wide call over eight rows with the ring
// road in them (50 µs), and one search_shipyard step of 32 positions on a
// town with no coast, whose walks all run out (100 µs).

// Restarts the search of the type at the first segment.
void edge_start(TownGame& game, std::uint32_t building, std::uint8_t slot, bool from_start) {
    game.engine().start_search(*game.player, game.type(building), slot, from_start);
}

bool edge_walking(const TownGame& game) {
    const ts::ai::AiPlayer& p = *game.player;
    return p.search.segment >= 0 && static_cast<std::size_t>(p.search.segment) < p.segments.size();
}

void BM_MineSearchStep(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    game.engine().plan_of(*game.player, 0, 0);
    edge_start(game, TownGame::kHouse, 22, true);
    (void)game.engine().search_mine(*game.player, 2);
    tavro_bench::StepTime slowest;
    for (auto _ : state) {
        if (!edge_walking(game)) {
            state.PauseTiming();
            edge_start(game, TownGame::kHouse, 22, true);
            state.ResumeTiming();
        }
        const tavro_bench::StepTimer timer;
        benchmark::DoNotOptimize(game.engine().search_mine(*game.player, 2));
        slowest = tavro_bench::slower_of(slowest, timer.elapsed());
    }
    tavro_bench::set_time_counters(state, "slowest_us", slowest, tavro_bench::TimeUnit::us);
}
BENCHMARK(BM_MineSearchStep)->Unit(benchmark::kMicrosecond);

void BM_MineIslandScanCall(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    edge_start(game, TownGame::kHouse, 22, true);
    (void)game.engine().search_mine_wide(*game.player, 2);
    for (auto _ : state) {
        game.player->search.progress = 40;  // rows 40 to 47: the ring road's row 46 and its columns
        benchmark::DoNotOptimize(game.engine().search_mine_wide(*game.player, 2));
    }
}
BENCHMARK(BM_MineIslandScanCall)->Unit(benchmark::kMicrosecond);

void BM_ShipyardSearchStep(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    game.engine().plan_of(*game.player, 0, 0);
    edge_start(game, TownGame::kHouse, 25, false);
    (void)game.engine().search_shipyard(*game.player);
    tavro_bench::StepTime slowest;
    for (auto _ : state) {
        const tavro_bench::StepTimer timer;
        const bool finished = game.engine().search_shipyard(*game.player);
        slowest = tavro_bench::slower_of(slowest, timer.elapsed());
        if (finished) {
            state.PauseTiming();
            edge_start(game, TownGame::kHouse, 25, false);
            state.ResumeTiming();
        }
    }
    tavro_bench::set_time_counters(state, "slowest_us", slowest, tavro_bench::TimeUnit::us);
}
BENCHMARK(BM_ShipyardSearchStep)->Unit(benchmark::kMicrosecond);

// A ground walk over the large town's island from all its roads, every
// reached cell visited (200 µs).
void BM_TownGroundWalk(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    ts::ai::Engine& e = game.engine();
    std::int64_t cells = 0;
    const std::function<void(int, int, int)> visit = [&cells](int, int, int) { ++cells; };
    if (!e.walk_ground(*game.player, e.ground, visit)) state.SkipWithError("no walk");
    for (auto _ : state) {
        cells = 0;
        e.walk_ground(*game.player, e.ground, visit);
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_TownGroundWalk)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
