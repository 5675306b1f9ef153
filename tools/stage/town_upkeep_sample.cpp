/*
 * Builds a small world in which a computer player owns a city with a Kontor and a stray piece of
 * road, then ticks a simulation over it for a minute of game time. Two views of the run are
 * printed: the orders, through a watch hung on the engine, and the tasks, by comparing the
 * player's task stack before and after a tick. Afterwards the map and the city's plan are read to
 * see whether the road, plaza, survey and sweep came about. The simulation changes the same world
 * object that these last checks read.
 */
#include "tools/stage/town_upkeep_sample.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tools/halvwrite/building_types.h"
#include "tools/stage/stage_buildings.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace ai = tavro::sim::ai;

constexpr std::uint32_t kGround = 22722;
constexpr std::uint32_t kRoad = 20411;
constexpr std::uint32_t kSquare = 20421;
constexpr std::uint32_t kKontor = 22101;
constexpr std::uint32_t kSide = 30;
constexpr std::uint8_t kComputer = 1;
constexpr std::int32_t kKontorX = 10;
constexpr std::int32_t kKontorY = 10;
constexpr std::int32_t kLoneX = 20;  // a road piece that meets nothing
constexpr std::int32_t kLoneY = 1;

// The few kinds the town needs, under the ids the computers build.
ta::BuildingTable town_table() {
    ta::BuildingTable table;
    // The + 1 makes room for both end ids, and entries start at -1 until a type is added.
    table.id_index.assign(ta::id::kLast - ta::id::kFirst + 1, -1);
    const auto add = [&table](std::uint32_t id, std::uint32_t w, std::uint32_t h, std::int32_t kind,
                              std::int32_t prod, std::uint8_t ware, std::uint8_t radius) {
        add_stage_type(table, id, w, h, kind, prod, ware).radius = radius;
    };
    add(kGround, 1, 1, ai::town_kind::kGround, 0, 0, 0);
    add(kRoad, 1, 1, ai::town_kind::kRoad, 0, 0, 0);
    add(kSquare, 1, 1, ai::town_kind::kSquare, 0, 0, 0);
    // The Kontor has to be added last, since the next statement reaches it through types.back().
    add(kKontor, 3, 3, 35, ai::town_prod::kKontor, ai::town_ware::kAll, 12);
    // The Kontor sells up to four wares and buys up to three.
    table.types.back().max_ware = {4, 3};
    return table;
}

ts::World kontor_world(const ta::BuildingTable& table, bool& made) {
    ts::World world(64, 64);
    made = add_stage_town(world, table, kGround, kSide, kSide);
    ts::City city;
    city.island = 0;
    city.number = 0;
    city.owner = kComputer;
    city.stock.assign(64, 50 * 32);
    city.kontor_x = static_cast<std::uint16_t>(kKontorX);
    city.kontor_y = static_cast<std::uint16_t>(kKontorY);
    world.set_cities({city});
    ts::IslandMap& map = world.islands[0].map;
    // The && keeps an earlier failure: once `made` is false, no further building is tried.
    made = made && map.build(*table.by_id(kKontor), kKontorX, kKontorY, 0, 0, kComputer, 0).ok() &&
           map.build(*table.by_id(kRoad), kLoneX, kLoneY, 0, 0, kComputer, 0).ok();
    // The production record repeats the Kontor's corner, as do the city's kontor_x and kontor_y
    // and the building on the map, so moving the Kontor means changing them together through the
    // two constants.
    ts::Production record;
    record.x = static_cast<std::uint16_t>(kKontorX);
    record.y = static_cast<std::uint16_t>(kKontorY);
    record.in_use = 1;
    world.set_production(record);
    return world;
}

// Order kinds without a name of their own come out as plain "order", and the watch then has no
// details to add.
const char* order_name(const ts::Command& order) {
    if (std::holds_alternative<ts::BuildOrder>(order)) return "build";
    if (std::holds_alternative<ts::DemolishOrder>(order)) return "demolish";
    if (std::holds_alternative<ts::TradeSetting>(order)) return "trade setting";
    return "order";
}

std::string stack_text(const std::vector<std::uint8_t>& tasks) {
    std::string text;
    // The space goes before a number only when text is already there, so {3, 7} gives "[3 7]" and
    // an empty stack "[]". The top of the stack is the last number.
    for (const std::uint8_t t : tasks) text += (text.empty() ? "" : " ") + std::to_string(t);
    return "[" + text + "]";
}

std::uint32_t id_at(const ts::World& world, const ta::BuildingTable& table, std::int32_t x, std::int32_t y) {
    const ts::MapCell& cell =
        world.islands[0].map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    const ta::BuildingType* type = ts::type_of_graphic(table, cell.graphic);
    // A graphic without a type gives 0, which matches none of the ids used here, so such a cell
    // counts neither as road nor as plaza.
    return type == nullptr ? 0 : type->id;
}

}  // namespace

bool show_town_upkeep() {
    const ta::BuildingTable table = town_table();
    const ta::FigureTable figures;
    bool made = false;
    // kontor_world sets `made` through its reference, so the flag means something only after this
    // call.
    ts::World world = kontor_world(table, made);
    if (!made) {
        std::printf("The computer town with only its Kontor could not be made.\n");
        return false;
    }
    ts::Rules rules;
    // The computers are switched on before the simulation is built, because it takes the rules in
    // its constructor.
    rules.computers = ai::Engine::kComputersOn;
    ts::Simulation sim(world, table, figures, rules);
    ai::Engine& engine = *sim.computers.engine;
    std::printf("A computer city with only its Kontor at (%d, %d), run for one game minute:\n", kKontorX,
                kKontorY);
    // Declared outside the loop because the watch below captures it by reference and prints the
    // tick in which an order is given.
    std::uint64_t tick = 0;
    engine.order_watch = [&tick](const ts::Command& order, const ts::CommandResult& result) {
        std::string what;
        if (const auto* b = std::get_if<ts::BuildOrder>(&order)) {
            // Only the first item's place and id are shown, with dashes if the order has none. Two
            // road pieces starting at (9, 11) would read "2 item(s) from (9, 11), id 20411: 2
            // placed" if both were accepted; a result without a plan counts as 0 placed.
            what = std::to_string(b->items.size()) + " item(s) from (" +
                   (b->items.empty() ? std::string("-")
                                     : std::to_string(b->items[0].x) + ", " + std::to_string(b->items[0].y)) +
                   "), id " + (b->items.empty() ? std::string("-") : std::to_string(b->items[0].building)) +
                   ": " + std::to_string(result.plan ? result.plan->accepted : 0) + " placed";
        } else if (const auto* d = std::get_if<ts::DemolishOrder>(&order)) {
            what = "(" + std::to_string(d->from.x) + ", " + std::to_string(d->from.y) +
                   "): " + std::to_string(result.demolished) + " removed";
        } else if (const auto* t = std::get_if<ts::TradeSetting>(&order)) {
            const std::string amount = t->amount ? std::to_string(*t->amount) : std::string("-");
            // Mode 2 buys and mode 1 sells; with another mode the amount is left out. A missing
            // amount shows as a dash.
            what = "ware " + std::to_string(t->ware) +
                   (t->mode == 2   ? ": buy up to " + amount
                    : t->mode == 1 ? ": sell keeping " + amount
                                   : ": not traded");
        }
        std::printf("    tick %llu: %s %s, %s\n", static_cast<unsigned long long>(tick), order_name(order),
                    what.c_str(), result.accepted ? "carried out" : "refused");
    };
    const ai::AiPlayer* computer = nullptr;
    // The pointer leads into the simulation's own list of players and is read again after later
    // ticks, so it relies on that record staying where it is.
    for (const ai::AiPlayer& p : sim.computers.state->players) {
        if (p.player == kComputer) computer = &p;
    }
    if (computer == nullptr) {
        std::printf("  the computer has no record\n");
        return false;
    }
    // Both limits are derived from the tick length, so they still mean 60 and 10 seconds if it
    // changes; a tick of 100 ms, for instance, would give 600 and 100.
    constexpr std::uint64_t kMinuteTicks = 60000 / ts::Simulation::kTickMs;
    constexpr std::uint64_t kShownTicks = 10000 / ts::Simulation::kTickMs;
    std::size_t develop_runs = 0;
    std::size_t task_runs = 0;
    for (tick = 0; tick < kMinuteTicks; ++tick) {
        // A copy, because the tick changes the stack in place. A tick that leaves the stack equal
        // is skipped, even if a task ran in it.
        const std::vector<std::uint8_t> before = computer->tasks;
        sim.tick();
        if (computer->tasks == before) continue;
        // The task credited with the change is the one on top before the tick; an empty stack
        // gives 0.
        const std::uint8_t top = before.empty() ? 0 : before.back();
        // The develop task is still to be written: its runs, and the root
        // task's pushes of it, are counted.
        if (top == ai::Engine::kDevelop ||
            (top == ai::Engine::kRootTask &&
             computer->tasks == std::vector<std::uint8_t>{ai::Engine::kDevelop})) {
            // Adds 1 when the develop task itself was on top. When the root task merely left it as
            // the whole stack, this adds 0, and either way the tick stays out of task_runs.
            develop_runs += top == ai::Engine::kDevelop ? 1 : 0;
            continue;
        }
        // After the first ten seconds the same rounds come again: counted.
        ++task_runs;
        // The count above comes first, so task_runs covers the whole minute while the printed
        // lines stop after ten seconds.
        if (tick >= kShownTicks) continue;
        std::printf("    tick %llu: task %u ran, stack %s -> %s\n", static_cast<unsigned long long>(tick),
                    unsigned{top}, stack_text(before).c_str(), stack_text(computer->tasks).c_str());
    }
    // The watch refers to the local `tick`, which goes out of scope before the simulation that
    // owns the engine, so it is taken off here.
    engine.order_watch = nullptr;
    // The loops cover x and y from 9 to 13: the Kontor's 3 by 3 cells and the ring of 16 around
    // them. The Kontor's own cells carry another id and add nothing.
    std::uint32_t squares = 0;
    for (std::int32_t y = kKontorY - 1; y <= kKontorY + 3; ++y) {
        for (std::int32_t x = kKontorX - 1; x <= kKontorX + 3; ++x)
            squares += id_at(world, table, x, y) == kSquare;
    }
    // The front is the cell at (9, 11), next to the middle of the Kontor's side with the lower x.
    const bool front = id_at(world, table, kKontorX - 1, kKontorY + 1) == kRoad;
    // Anything other than a road at (20, 1) counts as swept, whether the cell is bare or built
    // over.
    const bool swept = id_at(world, table, kLoneX, kLoneY) != kRoad;
    const ai::CityPlan* plan = nullptr;
    for (const ai::CityPlan& p : computer->plans) {
        if (p.island == 0 && p.number == 0) plan = &p;
    }
    // Without a plan for city 0 on island 0 this is false, and the summary prints 0 for slot 0
    // instead of reading through the null pointer.
    const bool surveyed = plan != nullptr && (plan->flags & ai::CityPlan::kSurveyed) != 0;
    std::printf(
        "  %zu other task run(s) in all, the develop task %zu; a road from the Kontor's front: %s; %u plaza "
        "piece(s); "
        "surveyed: %s, slot 0 %u; the lone road piece swept: %s\n",
        task_runs, develop_runs, front ? "yes" : "no", squares, surveyed ? "yes" : "no",
        plan == nullptr ? 0u : unsigned{plan->slots[0].built}, swept ? "yes" : "no");
    return front && squares > 0 && surveyed && swept;
}
