// The computer players on the shared computer game (bench/computer_game.h):
// 12,000 ticks (ten game minutes) of the whole Simulation with the root task
// and every town-building task running, the computers' cities given building
// materials and their players gold, each timed with its computers' step on
// its own by the wall clock and in the thread's processor time
// (bench/step_clock.h; the seven computers' step should stay within 0.15 ms
// on the mean, 2 ms at the 99th percentile and 5 ms at its slowest, judged on
// the processor time; the mean per task id, an estimate that shares each
// step among the computers by the task on top of their stacks, is printed
// too, and so is the number of their build orders carried out); the same
// ten minutes and figures for seven computers that found and build their
// towns (bench/seven_rivals.h), which fails when they carry out no build
// order or one founds no town, and prints their cities; saving and
// loading the computers' part of the running state (within 50 µs and
// 150 µs), with its size; on an island of 40 × 40 cells with a road grid,
// the free land (within 5 µs) and the road scan of a city, anew after a
// change (within 30 µs) and from its cache while the island stands (within
// 1 µs); and the rounds' measures: a census of the World's forces (within
// 10 µs), a player's gold budget made afresh (20 µs) and from the tick's
// cache (0.1 µs), one strategy plan (30 µs), one diplomacy round of a
// computer among the eight settlers (20 µs), an island watch step with no
// island due (2 µs), one logistics round of a computer (200 µs) and the
// ships its supply runs want (100 µs), its fleet target (10 µs), the
// weighing of every ship on offer (20 µs) and a scout's look over the 50
// islands (50 µs); and the army's: a recruiting pass (20 µs), on a walled
// town at war the target scan with its island's table of defences made
// (5 µs) and made anew (50 µs), the attack orders of swordsmen outside the
// wall (300 µs) and a ship's choice of a beach to land by it (200 µs).
// Inputs are made before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "bench/compare.h"
#include "bench/computer_game.h"
#include "bench/sample_island.h"
#include "bench/seven_rivals.h"
#include "bench/step_clock.h"
#include "halvkit/core/byte_io.h"
#include "sim/ai/ai_state.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/world/house.h"
#include "tools/halvwrite/sample_game.h"

namespace {

namespace ts = tavro::sim;

constexpr int kComputerTicks = 12000;

std::size_t computers_step_index() {
    const auto names = ts::Simulation::tick_step_names();
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), std::string_view("computers")) -
                                    names.begin());
}

// The scaled game's cities hold no building materials and their computers
// little gold, so that every need would wait for money: given both, the
// needs become build tasks, and their site searches run as in a town that
// builds.
void stock_computers(tavro_bench::ComputerGame& game) {
    constexpr std::uint32_t kMaterials = 40 * 32;
    constexpr std::uint32_t kStore = 100 * 32;
    constexpr std::int32_t kGold = 100000;
    const tavro::assets::BuildingTable& table = game.scaled.buildings;
    for (ts::City& city : game.scaled.world->cities) {
        if (std::find(game.computers.begin(), game.computers.end(), city.owner) == game.computers.end())
            continue;
        for (const std::uint8_t ware :
             {table.wood_ware, table.tools_ware, table.bricks_ware, table.food_ware}) {
            city.ensure_ware(ware);
            city.stock[ware] = std::max(city.stock[ware], kMaterials);
        }
        city.capacity = std::max(city.capacity, kStore);
    }
    for (const std::uint8_t seat : game.computers) {
        game.scaled.world->players[seat].gold = std::max(game.scaled.world->players[seat].gold, kGold);
    }
}

// Ten game minutes of the running Simulation, each tick timed with its
// computers' step on its own; sets the whole-step and per-task counters and
// answers the computers' build orders carried out.
std::uint64_t time_computers(benchmark::State& state, ts::Simulation& sim) {
    const std::size_t step = computers_step_index();
    tavro_bench::StepStats computers;
    tavro_bench::StepStats ticks;
    std::vector<tavro_bench::StepTime> computer_steps;
    computer_steps.reserve(kComputerTicks);
    // By task id: the processor time shared out to it and the turns it had.
    std::array<std::uint64_t, 256> task_ns{};
    std::array<std::uint64_t, 256> task_turns{};
    std::vector<std::uint8_t> tops;
    std::uint64_t builds = 0;
    sim.computers.engine->order_watch = [&builds](const ts::Command& order, const ts::CommandResult& r) {
        if (std::holds_alternative<ts::BuildOrder>(order) && r.accepted) ++builds;
    };
    std::array<std::uint64_t, ts::Simulation::kStepCount> steps{};
    std::array<std::uint64_t, ts::Simulation::kStepCount> steps_cpu{};
    for (int tick = 0; tick < kComputerTicks; ++tick) {
        tops.clear();
        for (const ts::ai::AiPlayer& p : sim.computers.state->players) {
            if (!p.pirate) tops.push_back(p.tasks.empty() ? 0 : p.tasks.back());
        }
        steps.fill(0);
        steps_cpu.fill(0);
        const tavro_bench::StepTimer timer;
        sim.tick_timed(steps, tavro_bench::thread_cpu_ns, steps_cpu, 1u << step);
        ticks.add(timer.elapsed());
        computers.add({steps[step], steps_cpu[step]});
        computer_steps.push_back({steps[step], steps_cpu[step]});
        for (const std::uint8_t top : tops) {
            task_ns[top] += steps_cpu[step] / tops.size();
            ++task_turns[top];
        }
    }
    sim.computers.engine->order_watch = nullptr;
    constexpr auto kUs = tavro_bench::TimeUnit::us;
    tavro_bench::set_time_counters(state, "computers_mean_us", computers.mean(), kUs);
    tavro_bench::set_time_counters(state, "computers_p99_us", tavro_bench::percentile(computer_steps, 0.99),
                                   kUs);
    tavro_bench::set_time_counters(state, "computers_slowest_us", computers.slowest, kUs);
    for (std::size_t id = 0; id < task_ns.size(); ++id) {
        if (task_turns[id] == 0) continue;
        state.counters["task_" + std::to_string(id) + "_cpu_us"] =
            static_cast<double>(task_ns[id]) / static_cast<double>(task_turns[id]) / 1e3;
    }
    tavro_bench::set_time_counters(state, "tick_mean_us", ticks.mean(), kUs);
    state.counters["records"] = static_cast<double>(sim.computers.state->players.size());
    state.counters["builds"] = static_cast<double>(builds);
    return builds;
}

void BM_ComputersTick(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        tavro_bench::ComputerGame game;
        if (!game.error.empty()) {
            state.SkipWithError(game.error.c_str());
            return;
        }
        stock_computers(game);
        state.ResumeTiming();
        time_computers(state, *game.simulation);
    }
}
BENCHMARK(BM_ComputersTick)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole-step figure of computers that build: seven of them, each sailing
// to its island, founding its town from its ship and building it.
void BM_ComputersBuildTowns(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        tavro_bench::SevenRivals game;
        if (!game.error.empty()) {
            state.SkipWithError(game.error.c_str());
            return;
        }
        state.ResumeTiming();
        const std::uint64_t builds = time_computers(state, *game.simulation);
        std::size_t cities = 0;
        for (const ts::City& city : game.world->cities) {
            cities +=
                std::find(game.computers.begin(), game.computers.end(), city.owner) != game.computers.end();
        }
        state.counters["cities"] = static_cast<double>(cities);
        if (builds == 0) {
            state.SkipWithError("the computers carried out no build order");
            return;
        }
        if (cities < tavro_bench::SevenRivals::kComputers) {
            state.SkipWithError("a computer founded no town");
            return;
        }
    }
}
BENCHMARK(BM_ComputersBuildTowns)->Iterations(1)->Unit(benchmark::kMillisecond);

// The computers' part after a game minute.
struct ComputersPlayed {
    tavro_bench::ComputerGame game;
    std::vector<std::uint8_t> bytes;

    ComputersPlayed() {
        if (!game.error.empty()) return;
        for (int tick = 0; tick < 1200; ++tick) game.simulation->tick();
        halvkit::core::ByteWriter out;
        game.simulation->computers.save(out);
        bytes = std::move(out.bytes);
    }
};

void BM_ComputersSave(benchmark::State& state) {
    static ComputersPlayed played;
    if (!played.game.error.empty()) {
        state.SkipWithError(played.game.error.c_str());
        return;
    }
    halvkit::core::ByteWriter out;
    for (auto _ : state) {
        out.bytes.clear();
        played.game.simulation->computers.save(out);
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(out.bytes.size());
    state.counters["records"] = static_cast<double>(played.game.simulation->computers.state->players.size());
}
BENCHMARK(BM_ComputersSave)->Unit(benchmark::kMicrosecond);

void BM_ComputersLoad(benchmark::State& state) {
    static ComputersPlayed played;
    if (!played.game.error.empty()) {
        state.SkipWithError(played.game.error.c_str());
        return;
    }
    ts::ComputerPlayers& computers = played.game.simulation->computers;
    const std::uint16_t version = computers.state_version();
    for (auto _ : state) {
        halvkit::core::ByteReader in(played.bytes);
        const bool loaded = computers.load(in, version).ok();
        benchmark::DoNotOptimize(loaded);
        if (!loaded) {
            state.SkipWithError("the saved part does not load");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(played.bytes.size());
}
BENCHMARK(BM_ComputersLoad)->Unit(benchmark::kMicrosecond);

// One island of 40 × 40 cells of the sample's pieces: beach round its edge,
// grass inside, and for city 0 of the computer (player 1) a road along
// every fifth row and column.
struct RoadGrid {
    static constexpr std::uint32_t kSide = 40;
    static constexpr std::uint32_t kSpacing = 5;
    static constexpr std::uint32_t kIds = 20000;

    tavro::assets::BuildingTable table = tavro_bench::sample_haeuser();
    tavro::assets::FigureTable figures;
    std::unique_ptr<ts::World> world;
    std::unique_ptr<ts::Simulation> simulation;
    ts::ai::AiPlayer player;

    RoadGrid() {
        world = std::make_unique<ts::World>(kSide * 3, kSide * 3);
        tavro_bench::add_square_island(*world, table, kSide, kSide, [&](ts::IslandMap& map) {
            const auto put = [&](std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint8_t city) {
                (void)map.load(*table.by_id(kIds + id), static_cast<int>(x), static_cast<int>(y), 0, 0,
                               city == 255 ? 255 : 1, city, true, 0);
            };
            for (std::uint32_t y = 0; y < kSide; ++y) {
                for (std::uint32_t x = 0; x < kSide; ++x) {
                    const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
                    const bool road = !edge && (x % kSpacing == 2 || y % kSpacing == 2);
                    if (edge) {
                        put(halvwrite::kSampleBeach, x, y, 255);
                    } else if (road) {
                        put(halvwrite::kSampleRoad, x, y, 0);
                    } else {
                        put(halvwrite::kSampleGround, x, y, x < kSide / 2 ? 0 : 255);
                    }
                }
            }
        });
        world->players.resize(2);
        world->players[1].kind = ts::PlayerKind::computer;
        simulation = std::make_unique<ts::Simulation>(*world, table, figures, ts::Rules{});
        player.player = 1;
        player.has_city = true;
        player.city_island = 0;
        player.city_number = 0;
    }

    ts::ai::Engine& engine() { return *simulation->computers.engine; }
};

void BM_FreeLand(benchmark::State& state) {
    static RoadGrid grid;
    ts::ai::Engine& engine = grid.engine();
    std::uint32_t share = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.free_land(0, 0, &share));
        benchmark::DoNotOptimize(share);
    }
}
BENCHMARK(BM_FreeLand)->Unit(benchmark::kMicrosecond);

// Each round changes a cell's block first, so that the island is scanned.
void BM_RoadScanCold(benchmark::State& state) {
    static RoadGrid grid;
    ts::ai::Engine& engine = grid.engine();
    ts::IslandMap& map = grid.world->islands[0].map;
    for (auto _ : state) {
        map.touch(0, 0);
        engine.build_segments(grid.player);
        benchmark::DoNotOptimize(grid.player.segments.data());
    }
    state.counters["segments"] = static_cast<double>(grid.player.segments.size());
}
BENCHMARK(BM_RoadScanCold)->Unit(benchmark::kMicrosecond);

void BM_RoadScanCached(benchmark::State& state) {
    static RoadGrid grid;
    ts::ai::Engine& engine = grid.engine();
    engine.build_segments(grid.player);
    for (auto _ : state) {
        engine.build_segments(grid.player);
        benchmark::DoNotOptimize(grid.player.segments.data());
    }
    state.counters["segments"] = static_cast<double>(grid.player.segments.size());
}
BENCHMARK(BM_RoadScanCached)->Unit(benchmark::kMicrosecond);

// A game a minute in, inside a tick of its computers, with the record of
// the first computer that is no pirate.
struct InsideTick {
    ComputersPlayed played;
    tavro::sim::ai::AiPlayer* player = nullptr;

    InsideTick() {
        if (!played.game.error.empty()) return;
        for (tavro::sim::ai::AiPlayer& p : played.game.simulation->computers.state->players) {
            if (!p.pirate) {
                player = &p;
                break;
            }
        }
        played.game.simulation->computers.engine->in_tick = true;
    }
    tavro::sim::ai::Engine& engine() { return *played.game.simulation->computers.engine; }
};

void BM_Census(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to ask about");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    for (auto _ : state) {
        engine.world_census.valid = false;
        benchmark::DoNotOptimize(engine.census());
    }
    state.counters["soldiers"] = static_cast<double>(inside.played.game.simulation->world.soldiers.size());
    state.counters["ships"] = static_cast<double>(inside.played.game.simulation->world.ships.size());
}
BENCHMARK(BM_Census)->Unit(benchmark::kMicrosecond);

void BM_GoldBudgetFirst(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to ask about");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    for (auto _ : state) {
        engine.budgets.clear();
        benchmark::DoNotOptimize(engine.gold_budget(*inside.player));
    }
}
BENCHMARK(BM_GoldBudgetFirst)->Unit(benchmark::kMicrosecond);

void BM_GoldBudgetCached(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to ask about");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    engine.gold_budget(*inside.player);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.gold_budget(*inside.player));
    }
}
BENCHMARK(BM_GoldBudgetCached)->Unit(benchmark::kNanosecond);

void BM_PlanStrategy(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to plan for");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    engine.census();
    for (auto _ : state) {
        engine.plan_strategy(*inside.player);
        benchmark::DoNotOptimize(inside.player->goal);
    }
}
BENCHMARK(BM_PlanStrategy)->Unit(benchmark::kMicrosecond);

void BM_DiplomacyRound(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to deal with the others");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    // The first round makes the offers; the rounds timed answer them.
    engine.diplomacy(*inside.player);
    for (auto _ : state) {
        engine.diplomacy(*inside.player);
        benchmark::DoNotOptimize(inside.player->moods.data());
    }
    state.counters["players"] = static_cast<double>(inside.played.game.simulation->world.players.size());
}
BENCHMARK(BM_DiplomacyRound)->Unit(benchmark::kMicrosecond);

void BM_IslandWatchIdle(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to watch for");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    for (tavro::sim::ai::IslandWatch& watch : engine.state.island_watch) {
        watch.next_look = std::numeric_limits<std::uint64_t>::max();
    }
    engine.island_controller();
    for (auto _ : state) {
        engine.island_controller();
        benchmark::DoNotOptimize(engine.state.watch_cursor);
    }
    state.counters["islands"] = static_cast<double>(engine.state.island_watch.size());
    state.counters["soldiers"] = static_cast<double>(inside.played.game.simulation->world.soldiers.size());
}
BENCHMARK(BM_IslandWatchIdle)->Unit(benchmark::kMicrosecond);

// The round issues its orders in the first iterations; the others time the
// round of a fleet at work.
void BM_LogisticsRound(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to ship for");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    for (auto _ : state) {
        engine.logistics(*inside.player);
        benchmark::DoNotOptimize(inside.player->ship_notes.data());
    }
    state.counters["notes"] = static_cast<double>(inside.player->ship_notes.size());
}
BENCHMARK(BM_LogisticsRound)->Unit(benchmark::kMicrosecond);

void BM_SupplyShipsWanted(benchmark::State& state) {
    static InsideTick inside;
    const tavro::sim::City* home =
        inside.player == nullptr ? nullptr : inside.engine().home_city(*inside.player);
    if (home == nullptr) {
        state.SkipWithError("no computer with a home city");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    std::uint32_t wanted = 0;
    for (auto _ : state) {
        wanted = engine.supply_ships_wanted(*inside.player, *home);
        benchmark::DoNotOptimize(wanted);
    }
    state.counters["ships"] = static_cast<double>(wanted);
}
BENCHMARK(BM_SupplyShipsWanted)->Unit(benchmark::kMicrosecond);

void BM_UpdateFleetTarget(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to size a fleet for");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    // The cannon race walks every ship too.
    inside.player->built_slots[45] = true;
    for (auto _ : state) {
        engine.update_fleet_target(*inside.player);
        benchmark::DoNotOptimize(inside.player->fleet_target);
    }
    state.counters["target"] = static_cast<double>(inside.player->fleet_target);
    state.counters["ships"] = static_cast<double>(inside.played.game.simulation->world.ships.size());
}
BENCHMARK(BM_UpdateFleetTarget)->Unit(benchmark::kMicrosecond);

// Every other settler's ship is on offer, but the buyer has no gold: each
// offer is weighed to the last test and none is bought.
void BM_BuyShip(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to buy for");
        return;
    }
    ts::World& world = inside.played.game.simulation->world;
    std::size_t offers = 0;
    for (ts::Ship& ship : world.ships) {
        if (ship.owner == inside.player->player || ship.owner >= world.players.size() ||
            world.players[ship.owner].kind == ts::PlayerKind::nobody)
            continue;
        ship.for_sale = true;
        ++offers;
    }
    world.players[inside.player->player].gold = 0;
    tavro::sim::ai::Engine& engine = inside.engine();
    bool bought = false;
    for (auto _ : state) {
        bought = engine.buy_ship(*inside.player);
        benchmark::DoNotOptimize(bought);
    }
    if (bought) state.SkipWithError("a ship was bought");
    state.counters["offers"] = static_cast<double>(offers);
}
BENCHMARK(BM_BuyShip)->Unit(benchmark::kMicrosecond);

// One free ship looks over the 50 islands, none of them explored, for the
// nearest sailable rim cell, and is sent when one is found; its note and
// course are set back for the next iteration.
void BM_Scout(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to scout for");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    tavro::sim::ai::AiPlayer& p = *inside.player;
    ts::World& world = inside.played.game.simulation->world;
    const auto free_again = [&] {
        for (tavro::sim::ai::ShipNote& n : p.ship_notes) {
            n.mission = 0;
            n.reserved = 0;
            if (ts::Ship* ship = world.ship(n.ship)) {
                ship->target = ts::Target{};
                ship->route_active = false;
            }
        }
    };
    // Nothing explored yet: every island without a city of its own is looked at.
    for (ts::WorldIsland& island : world.islands) {
        if (p.player < island.explored.size()) island.explored[p.player] = false;
    }
    for (auto _ : state) {
        free_again();
        engine.scout(p);
        benchmark::DoNotOptimize(p.ship_notes.data());
    }
    std::uint32_t scouting = 0;
    for (const tavro::sim::ai::ShipNote& n : p.ship_notes) scouting += n.mission == 10 ? 1 : 0;
    state.counters["islands"] = static_cast<double>(world.islands.size());
    state.counters["sent"] = scouting;
}
BENCHMARK(BM_Scout)->Unit(benchmark::kMicrosecond);

// The army's rounds on one island of 40 × 40 cells of the sample's pieces:
// beach round its edge, ground inside, and the person's (player 0) walled
// town, city 0: a stone wall rings its Kontor at (4, 18), its market at
// (19, 19) and four houses, and two of the person's soldiers stand guard
// inside. Six swordsmen of the computer (player 1), at war with the person,
// stand outside the wall in the island's north. A second island of the same
// pieces holds the computer's home city, with none of its soldiers near, and
// its armed ship lies at sea between the two.
struct WarGrid {
    static constexpr std::uint32_t kSide = 40;
    static constexpr std::uint32_t kIds = 20000;
    static constexpr std::uint32_t kWall = 611;
    static constexpr std::uint32_t kMarket = 19;
    static constexpr std::uint32_t kKontorX = 4;
    static constexpr std::uint32_t kKontorY = 18;
    // The wall's ring, its sides inclusive.
    static constexpr std::uint32_t kWallLeft = 2;
    static constexpr std::uint32_t kWallTop = 14;
    static constexpr std::uint32_t kWallRight = 25;
    static constexpr std::uint32_t kWallBottom = 24;
    static constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 4> kHouses{
        {{10, 17}, {12, 17}, {10, 21}, {12, 21}}};
    static constexpr std::uint32_t kSoldiers = 6;  // a landing gives up above 7
    static constexpr std::uint32_t kGuards = 2;

    tavro::assets::BuildingTable table = tavro_bench::sample_haeuser();
    tavro::assets::FigureTable figures;
    std::unique_ptr<ts::World> world;
    std::unique_ptr<ts::Simulation> simulation;
    ts::ai::AiPlayer* player = nullptr;
    std::uint32_t ship = 0;
    std::uint32_t town = 0;  // the walled town's index in the World's cities
    std::uint64_t orders = 0;
    std::uint64_t accepted = 0;

    WarGrid() {
        // Room for both islands at their origins (20, 20) and (100, 100).
        world = std::make_unique<ts::World>(kSide * 4, kSide * 4);
        add_island(kSide / 2, true);
        add_island(kSide * 5 / 2, false);
        world->players.resize(2);
        world->players[0].kind = ts::PlayerKind::human;
        world->players[1].kind = ts::PlayerKind::computer;
        world->players[1].gold = 50000;
        world->diplomacy.reset(world->players, world->factions);
        for (std::uint16_t island = 0; island < 2; ++island) {
            ts::City city;
            city.island = island;
            city.number = 0;
            city.owner = island == 0 ? 0 : 1;
            city.kontor_x = kKontorX;
            city.kontor_y = kKontorY;
            city.residents = {200, 0, 0, 0, 0};
            world->add_city(city);
        }
        const auto record = [&](std::uint16_t island, std::uint32_t x, std::uint32_t y) {
            ts::Production p;
            p.island = island;
            p.x = static_cast<std::uint16_t>(x);
            p.y = static_cast<std::uint16_t>(y);
            p.in_use = 1;
            world->productions.push_back(p);
        };
        record(0, kKontorX, kKontorY);
        record(0, kMarket, kMarket);
        record(1, kKontorX, kKontorY);
        for (const auto& [x, y] : kHouses) {
            ts::House house;
            house.island = 0;
            house.x = x;
            house.y = y;
            house.city = 0;
            house.residents = 10 * ts::kResidentUnit;
            world->add_house(house);
        }
        const auto soldier = [&](std::uint8_t owner, std::uint32_t x, std::uint32_t y) {
            ts::Soldier s;
            s.owner = owner;
            s.figure = halvwrite::kSampleSwordsman + 1;
            s.island = 0;
            s.x = static_cast<std::int32_t>((kSide / 2 + x) * 4096 + 2048);
            s.y = static_cast<std::int32_t>((kSide / 2 + y) * 4096 + 2048);
            world->add_soldier(std::move(s));
        };
        for (std::uint32_t k = 0; k < kSoldiers; ++k) soldier(1, 3 + k % 5, 3 + k / 5);
        for (std::uint32_t k = 0; k < kGuards; ++k) soldier(0, 16 + k, 18);
        ts::Ship armed;
        armed.owner = 1;
        armed.figure = halvwrite::kSampleLargeShip;
        armed.x = static_cast<std::uint16_t>(kSide * 2);
        armed.y = static_cast<std::uint16_t>(kSide);
        armed.fine_x = armed.x * 4096 + 2048;
        armed.fine_y = armed.y * 4096 + 2048;
        armed.cannons = 4;
        world->add_ship(armed);
        ship = world->ships.back().id;
        simulation = std::make_unique<ts::Simulation>(*world, table, figures, ts::Rules{});
        world->diplomacy.relation(0, 1).peace = ts::treaty_none;
        world->diplomacy.relation(1, 0).peace = ts::treaty_none;
        for (std::uint32_t i = 0; i < world->cities.size(); ++i) {
            if (world->cities[i].island == 0) town = i;
        }
        for (ts::ai::AiPlayer& p : simulation->computers.state->players) {
            if (p.player == 1) player = &p;
        }
        if (player != nullptr) {
            player->has_home = true;
            player->home_island = 1;
            player->home_number = 0;
        }
        engine().in_tick = true;
        engine().order_watch = [this](const ts::Command&, const ts::CommandResult& result) {
            ++orders;
            if (result.accepted) ++accepted;
        };
    }

    static bool on_wall(std::uint32_t x, std::uint32_t y) {
        const bool across = x >= kWallLeft && x <= kWallRight;
        const bool down = y >= kWallTop && y <= kWallBottom;
        return (across && (y == kWallTop || y == kWallBottom)) ||
               (down && (x == kWallLeft || x == kWallRight));
    }

    void add_island(std::uint32_t origin, bool walled) {
        tavro_bench::add_square_island(*world, table, kSide, origin, [&](ts::IslandMap& map) {
            const auto put = [&](std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint8_t city) {
                (void)map.load(*table.by_id(kIds + id), static_cast<int>(x), static_cast<int>(y), 0, 0,
                               city == 255 ? 255 : (walled ? 0 : 1), city, true, 0);
            };
            const auto within = [](std::uint32_t v, std::uint32_t from, std::uint32_t size) {
                return v >= from && v < from + size;
            };
            for (std::uint32_t y = 0; y < kSide; ++y) {
                for (std::uint32_t x = 0; x < kSide; ++x) {
                    const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
                    const bool kontor = within(x, kKontorX, 2) && within(y, kKontorY, 2);
                    const bool market = walled && within(x, kMarket, 2) && within(y, kMarket, 2);
                    const bool house =
                        walled && std::any_of(kHouses.begin(), kHouses.end(),
                                              [&](const auto& h) { return h.first == x && h.second == y; });
                    if (edge) {
                        put(halvwrite::kSampleBeach, x, y, 255);
                    } else if (walled && on_wall(x, y)) {
                        put(kWall, x, y, 0);
                    } else if (!kontor && !market && !house) {
                        put(halvwrite::kSampleGround, x, y, x >= kWallLeft ? 0 : 255);
                    }
                }
            }
            put(halvwrite::kSampleWarehouse, kKontorX, kKontorY, 0);
            if (walled) {
                put(halvwrite::kSampleMarket, kMarket, kMarket, 0);
                for (const auto& [x, y] : kHouses) put(halvwrite::kSampleHouse, x, y, 0);
            }
        });
    }

    ts::ai::Engine& engine() { return *simulation->computers.engine; }

    // The scan's next city is the walled town.
    void aim_scan() {
        const auto n = static_cast<std::uint32_t>(world->cities.size());
        player->scan_cursor = (town + n - 1) % n;
    }

    // Whether the island's table of defences was made at its current revision.
    bool defences_current() {
        ts::ai::Engine& e = engine();
        return !e.defences.empty() && e.defences[0].valid && e.defences[0].revision == e.island_revision(0);
    }

    // The computer's swordsmen free for new orders, as before the last round sent them off.
    void free_soldiers() {
        for (ts::Soldier& s : world->soldiers) {
            if (s.owner == 1) {
                s.target = ts::Target{};
                s.queue.clear();
            }
        }
    }

    // Why a scan of the town does not read its island's table of defences and
    // leave everything as it was, or null when it does.
    const char* scan_fault() {
        if (player == nullptr) return "no computer";
        engine().defences.clear();
        const std::uint64_t before = orders;
        aim_scan();
        engine().target_scan(*player);
        if (player->scan_cursor != town) return "the scan looked at another city";
        if (!defences_current()) return "the scan did not read the table of defences";
        if (orders != before) return "the scan gave orders";
        return nullptr;
    }

    // Whether the first swordsman was sent to break through the wall.
    bool breaking_in() const {
        const ts::Soldier& s = world->soldiers.front();
        return s.owner == 1 && s.target.kind == ts::Target::kBuilding && s.target.island == 0 &&
               on_wall(s.target.x, s.target.y);
    }
};

// Within 20 µs: one pass of a computer of the shared game a minute in. Its
// counter `orders` says how many orders the passes gave, each pass on
// average: none while its cities have no guard post to send soldiers to.
void BM_RecruitPass(benchmark::State& state) {
    static InsideTick inside;
    if (inside.player == nullptr) {
        state.SkipWithError("no computer to recruit for");
        return;
    }
    tavro::sim::ai::Engine& engine = inside.engine();
    std::uint64_t orders = 0;
    engine.order_watch = [&orders](const ts::Command&, const ts::CommandResult&) { ++orders; };
    for (auto _ : state) {
        engine.recruit(*inside.player);
        benchmark::DoNotOptimize(inside.player->recruit_cursor);
    }
    engine.order_watch = nullptr;
    state.counters["orders"] =
        benchmark::Counter(static_cast<double>(orders), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RecruitPass)->Unit(benchmark::kMicrosecond);

// Within 5 µs with the island's table of defences made, 50 µs making it anew.
// Each round scans the walled town: a city of the enemy, too big to be left
// alone and defended, which the computer would attack if its soldiers stood
// at home; none do, so the round ends after the table and changes nothing.
void BM_TargetScanWarm(benchmark::State& state) {
    static WarGrid grid;
    if (const char* fault = grid.scan_fault()) {
        state.SkipWithError(fault);
        return;
    }
    ts::ai::Engine& engine = grid.engine();
    const std::uint64_t orders = grid.orders;
    for (auto _ : state) {
        grid.aim_scan();
        engine.target_scan(*grid.player);
        benchmark::DoNotOptimize(grid.player->scan_cursor);
    }
    if (grid.orders != orders || !grid.defences_current()) state.SkipWithError("the scans changed the game");
}
BENCHMARK(BM_TargetScanWarm)->Unit(benchmark::kMicrosecond);

// Each round changes a cell of the town's island first, so that the table is made anew.
void BM_TargetScanCold(benchmark::State& state) {
    static WarGrid grid;
    if (const char* fault = grid.scan_fault()) {
        state.SkipWithError(fault);
        return;
    }
    ts::ai::Engine& engine = grid.engine();
    ts::IslandMap& map = grid.world->islands[0].map;
    const std::uint64_t orders = grid.orders;
    for (auto _ : state) {
        map.touch(1, 1);
        grid.aim_scan();
        engine.target_scan(*grid.player);
        // The touched block holds the island's newest revision.
        if (engine.defences[0].revision != map.revisions[0]) {
            state.SkipWithError("the table of defences was not made anew");
            break;
        }
    }
    if (grid.orders != orders) state.SkipWithError("the scans gave orders");
}
BENCHMARK(BM_TargetScanCold)->Unit(benchmark::kMicrosecond);

// Within 300 µs: the swordsmen find no way to the town's buildings behind
// the wall and are sent to break it where that costs least. Each round frees
// them from the last round's order first.
void BM_AttackOrdersWalled(benchmark::State& state) {
    static WarGrid grid;
    if (grid.player == nullptr) {
        state.SkipWithError("no computer");
        return;
    }
    ts::ai::Engine& engine = grid.engine();
    const std::vector<std::uint8_t> enemies{0};
    grid.free_soldiers();
    if (!engine.attack_orders(*grid.player, 0, enemies) || !grid.breaking_in()) {
        state.SkipWithError("the swordsmen were not sent through the wall");
        return;
    }
    for (auto _ : state) {
        grid.free_soldiers();
        if (!engine.attack_orders(*grid.player, 0, enemies)) {
            state.SkipWithError("no attack order was given");
            break;
        }
    }
    if (!grid.breaking_in())
        state.SkipWithError("the last round did not send the swordsmen through the wall");
    state.counters["soldiers"] = static_cast<double>(WarGrid::kSoldiers);
}
BENCHMARK(BM_AttackOrdersWalled)->Unit(benchmark::kMicrosecond);

// Within 200 µs: a ship bound for the walled town chooses the beach by its
// market and is sent there to land.
void BM_PlanLanding(benchmark::State& state) {
    static WarGrid grid;
    ts::Ship* ship = grid.player == nullptr ? nullptr : grid.world->ship(grid.ship);
    if (ship == nullptr) {
        state.SkipWithError("no computer with a ship");
        return;
    }
    constexpr std::uint8_t kChooseLanding = 6;
    constexpr std::uint8_t kLand = 7;
    ts::ai::Engine& engine = grid.engine();
    const ts::City& town = grid.world->cities[grid.town];
    const std::uint32_t key = std::uint32_t{town.island} * 256 + town.number;
    const std::uint64_t accepted = grid.accepted;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        ts::ai::ShipNote& note = ts::ai::Engine::note(*grid.player, grid.ship);
        note.mission = kChooseLanding;
        note.target = key;
        engine.plan_landing(*grid.player, *ship, note);
        if (note.mission != kLand) {
            state.SkipWithError("the ship was not sent to land");
            break;
        }
        ++rounds;
    }
    if (grid.accepted - accepted != static_cast<std::uint64_t>(rounds))
        state.SkipWithError("the ship refused to sail for the beach");
    state.counters["mission"] = ts::ai::Engine::note(*grid.player, grid.ship).mission;
}
BENCHMARK(BM_PlanLanding)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
