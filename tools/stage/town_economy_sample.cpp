/*
 * Runs two prepared worlds through the simulation and judges the computer player by the orders it
 * gives. A callback on the engine sees each order with its result, prints the kinds of interest
 * and adds to counters owned by the caller. The first world starts in debt and is given gold
 * partway; the second is at war. Each simulation lives in its own block, while the tick and the
 * counters stand outside, since the callback refers to them. The answer is true only when both
 * runs showed what was expected.
 */
#include "tools/stage/town_economy_sample.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tools/stage/town_economy_world.h"

// Named, since the stage's samples share batches of compilation.
namespace town_economy {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace ai = tavro::sim::ai;

constexpr std::uint64_t kMinuteTicks = 60000 / ts::Simulation::kTickMs;

// Prints the computer's switch, demolition, lock and wall orders as they go.
void watch_orders(ai::Engine& engine, const std::uint64_t& tick, std::uint32_t& switches,
                  std::uint32_t& demolitions, std::uint32_t& locks, std::uint32_t& frees,
                  std::uint32_t& walls, std::uint32_t& gates) {
    // Captures by reference: the tick printed is the caller's loop variable as it stands when the
    // order comes, and the counters have to outlive the callback.
    engine.order_watch = [&](const ts::Command& order, const ts::CommandResult& result) {
        const char* outcome = result.accepted || result.demolished > 0 ? "carried out" : "refused";
        const auto at = static_cast<unsigned long long>(tick);
        if (const auto* s = std::get_if<ts::ProductionSwitch>(&order)) {
            std::printf("    tick %llu: switch (%u, %u) %s, %s\n", at, unsigned{s->x}, unsigned{s->y},
                        s->value ? "on" : "off", outcome);
            switches += result.accepted ? 1 : 0;
        } else if (const auto* d = std::get_if<ts::DemolishOrder>(&order)) {
            std::printf("    tick %llu: demolish (%d, %d): %llu removed\n", at, d->from.x, d->from.y,
                        static_cast<unsigned long long>(result.demolished));
            // Counts orders, not buildings: one order that removes three adds 1, and one that
            // removes nothing is printed but not counted.
            demolitions += result.demolished > 0 ? 1 : 0;
        } else if (const auto* c = std::get_if<ts::CityOrder>(&order);
                   c != nullptr && c->kind == ts::CityOrder::kLock) {
            std::printf("    tick %llu: material %s, %s\n", at, c->lock ? "locked" : "freed", outcome);
            (c->lock ? locks : frees) += result.accepted ? 1 : 0;
        } else if (const auto* b = std::get_if<ts::BuildOrder>(&order)) {
            std::string items;
            std::uint32_t pieces = 0;
            std::uint32_t gate_items = 0;
            for (const ts::BuildItem& item : b->items) {
                // A build order may hold other buildings as well; they are left out of the text,
                // and an order with neither wall nor gate prints nothing.
                if (item.building != kWallPiece && item.building != kGate) continue;
                const bool gate = item.building == kGate;
                pieces += gate ? 0 : 1;
                gate_items += gate ? 1 : 0;
                items += std::string(items.empty() ? "" : " ") + (gate ? "gate" : "wall") + "(" +
                         std::to_string(item.x) + "," + std::to_string(item.y) + ")";
            }
            if (items.empty()) return;
            // A result without a plan counts as nothing placed, and such an order adds to neither
            // total.
            const std::uint64_t placed = result.plan ? result.plan->accepted : 0;
            std::printf("    tick %llu: build %s: %llu placed\n", at, items.c_str(),
                        static_cast<unsigned long long>(placed));
            if (placed > 0) {
                walls += pieces;
                gates += gate_items;
            }
        }
    };
}

}  // namespace town_economy

bool show_town_economy() {
    using namespace town_economy;
    const ta::BuildingTable table = economy_table();
    const ta::FigureTable figures;
    ts::Rules rules;
    // Set before the simulations are made from these rules, as both runs work through the engine
    // each one holds.
    rules.computers = ai::Engine::kComputersOn;
    std::uint32_t switches = 0, demolitions = 0, locks = 0, frees = 0, walls = 0, gates = 0;
    std::uint64_t tick = 0;

    bool made = false;
    ts::World indebted = indebted_world(table, made);
    if (!made) {
        std::printf("The computer towns could not be made.\n");
        return false;
    }
    {
        ts::Simulation sim(indebted, table, figures, rules);
        ai::Engine& engine = *sim.computers.engine;
        std::printf("A computer city 6,000 in debt with a woodcutter and three linen makers, two minutes:\n");
        watch_orders(engine, tick, switches, demolitions, locks, frees, walls, gates);
        for (tick = 0; tick < 2 * kMinuteTicks; ++tick) sim.tick();
        std::printf("  and one more with 20,000 gold:\n");
        // Set between two ticks in the world the simulation was made from; it replaces the balance
        // rather than adding to it.
        indebted.players[kComputer].gold = 20000;
        // Goes on from the tick the first loop ended at, so a bound of three minutes means one
        // more.
        for (; tick < 3 * kMinuteTicks; ++tick) sim.tick();
        engine.order_watch = nullptr;
    }
    std::printf("  %u switch(es), %u demolition(s), locked %u time(s), freed %u time(s)\n", switches,
                demolitions, locks, frees);
    // Settled before the second run, which adds to the same counters. Switches on and off count
    // alike, and both a lock and a release are needed. A failure here does not stop the war run;
    // it only shows in the final answer.
    const bool climbed_out = switches >= 2 && demolitions > 0 && locks > 0 && frees > 0;

    ts::World at_war = at_war_world(table, made);
    if (!made) {
        std::printf("The computer town at war could not be made.\n");
        return false;
    }
    {
        ts::Simulation sim(at_war, table, figures, rules);
        ai::Engine& engine = *sim.computers.engine;
        // Rows count from 0, so with 20 city rows the last one owned is row 19.
        std::printf("A computer city at war with the person, its edge at row %u, three minutes:\n",
                    kCityRows - 1);
        watch_orders(engine, tick, switches, demolitions, locks, frees, walls, gates);
        // The tick starts at 0 again, so the printed ticks are this run's own.
        for (tick = 0; tick < 3 * kMinuteTicks; ++tick) sim.tick();
        engine.order_watch = nullptr;
    }
    std::printf("  %u wall piece(s) and %u gate(s) placed\n", walls, gates);
    return climbed_out && walls > 0 && gates > 0;
}
