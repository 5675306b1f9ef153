/*
 * Follows one ship, Seeadler, through two runs and tells what the computers order meanwhile. Each
 * run is a Game that owns a copy of its World and a Simulation over it, and whose order watch
 * turns each order into a line of text as the computers give it. The first run is compared tick by
 * tick to see the ship sent home and its cargo go; the second starts from a changed copy of the
 * sample and is read through the ship's route and its trade events. Both must succeed for a true
 * result.
 */
#include "tools/stage/logistics_sample.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "halvkit/core/text_encoding.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/ai/supply_world.h"

namespace ts = tavro::sim;

// Named so that the stage's other samples, built in one unit with this one,
// keep their own helpers of the same names.
namespace logistics_view {
namespace {
using tavro::sim::fixture::SupplyWorld;

constexpr std::uint64_t kThreeMinutes = 3600;  // ticks
// At 20 ticks a second this allows five game minutes; the supply run ends sooner once two trades
// are seen.
constexpr std::uint64_t kSupplyTicks = 6000;
constexpr std::uint64_t kTenSeconds = 200;  // ticks

// Without such a city the text falls back to its numbers, such as "city 1/2". Names are kept in
// code page 1252 and turned into UTF-8 for the terminal.
std::string city_name(const ts::World& world, std::uint16_t island, std::uint8_t number) {
    const ts::City* city = world.city(island, number);
    return city == nullptr ? "city " + std::to_string(island) + "/" + std::to_string(number)
                           : halvkit::core::cp1252_to_utf8(city->name);
}

std::string target_text(const ts::World& world, const ts::Target& t) {
    switch (t.kind) {
        case ts::Target::kNothing:
            return "nothing";
        case ts::Target::kCity:
            return city_name(world, t.island, t.city);
        case ts::Target::kBuilding:
            return "the building at " + std::to_string(t.x) + "," + std::to_string(t.y) + " of island " +
                   std::to_string(t.island);
        default:
            return "(" + std::to_string(t.x) + ", " + std::to_string(t.y) + ")";
    }
}

std::string order_text(const ts::World& world, const ts::Command& order) {
    // One variant alternative after another is tried; a kind without a text of its own ends as its
    // index in the variant. Amounts count 1/32 t, so 64 prints as 2 t, and a rest below a ton is
    // cut off.
    char text[200];
    if (const auto* o = std::get_if<ts::ShipOrder>(&order)) {
        return "ship " + std::to_string(o->ship) + " sails to " + target_text(world, o->target);
    }
    if (const auto* e = std::get_if<ts::RouteEdit>(&order)) {
        switch (e->op) {
            case 0:
                return "route of ship " + std::to_string(e->ship) + ": stop " + std::to_string(e->stop) +
                       " at " + target_text(world, e->target);
            case 1:
                return "route of ship " + std::to_string(e->ship) + ": stops cleared";
            case 2:
                std::snprintf(text, sizeof text, "route of ship %u: stop %u, slot %u: %s %u t of ware %u",
                              e->ship, e->stop, e->slot, e->unload ? "unload" : "load", e->amount / 32,
                              e->ware);
                return text;
            case 3:
                return "route of ship " + std::to_string(e->ship) + " starts";
            case 4:
                return "route of ship " + std::to_string(e->ship) + " stops";
            case 5:
                return "route of ship " + std::to_string(e->ship) + (e->once ? " runs once" : " runs round");
            default:
                return "route edit " + std::to_string(e->op);
        }
    }
    if (const auto* c = std::get_if<ts::ShipCommand>(&order)) {
        return "ship command " + std::to_string(c->kind) + " for ship " + std::to_string(c->ship);
    }
    if (const auto* y = std::get_if<ts::ShipyardOrder>(&order)) {
        if (y->action == 0) {
            return "a ship of type " + std::to_string(y->size) + " ordered at the yard on island " +
                   std::to_string(y->island);
        }
        return std::string(y->active ? "repair of ship " : "repair stopped of ship ") +
               std::to_string(y->repair_ship);
    }
    if (const auto* r = std::get_if<ts::CartRequest>(&order)) {
        return "a trade cart for " + city_name(world, r->island, r->city);
    }
    return "order of kind " + std::to_string(order.index());
}

// Every computer ship's note: its mission, patrol, supply run and legs.
void print_notes(const ts::Simulation& sim, std::uint64_t ticks) {
    for (const tavro::sim::ai::AiPlayer& p : sim.computers.state->players) {
        for (const tavro::sim::ai::ShipNote& n : p.ship_notes) {
            std::printf(
                "    tick %5" PRIu64 ": player %u ship %u: mission %u, %s, supply run %s, legs %u\n", ticks,
                p.player, n.ship, n.mission,
                n.patrol ? ("patrol round island " + std::to_string(n.patrol_island)).c_str() : "no patrol",
                n.supply_run ? "yes" : "no", n.timer);
        }
    }
}

// A Game must stay where it was made: the order watch captures `this`. The World stands before the
// Simulation because members are built in that order and the Simulation is built over the World.
struct Game {
    std::unique_ptr<ts::World> world;
    std::unique_ptr<ts::Simulation> sim;
    std::uint64_t ticks = 0;

    Game(const ts::World& start, const tavro::assets::BuildingTable& buildings,
         const tavro::assets::FigureTable& figures)
        : world(std::make_unique<ts::World>(start)),
          sim(std::make_unique<ts::Simulation>(*world, buildings, figures, ts::Rules{})) {
        // The watch is called while a tick runs, before `ticks` is raised, so an order given in
        // the very first tick is printed with tick 0.
        sim->computers.engine->order_watch = [this](const ts::Command& order,
                                                    const ts::CommandResult& result) {
            std::printf("    tick %5" PRIu64 ": %s%s\n", ticks, order_text(*world, order).c_str(),
                        result.accepted ? "" : " (refused)");
        };
    }
    void tick() {
        sim->tick();
        ++ticks;
    }
};

}  // namespace
}  // namespace logistics_view

bool show_logistics(const ts::World& sample, const tavro::assets::BuildingTable& buildings,
                    const tavro::assets::FigureTable& figures) {
    using namespace logistics_view;
    std::printf("Bertram's logistics on the sample scenario over three game minutes:\n");
    // This pointer leads into the unchanged sample and still gives the starting tile after the
    // run; the moving ship is looked up by id in the game's own copy.
    const ts::Ship* seeadler = SupplyWorld::seeadler(sample);
    if (seeadler == nullptr) {
        std::printf("  the sample has no Seeadler\n");
        return false;
    }
    const std::uint32_t id = seeadler->id;
    Game game(sample, buildings, figures);
    bool sent_home = false;
    bool unloaded = false;
    for (std::uint64_t tick = 0; tick < kThreeMinutes; ++tick) {
        // The first cargo slot is read before the tick and again after it, so that the change from
        // some cloth to none marks the very tick of unloading.
        const bool loaded =
            !game.world->ship(id)->cargo.empty() && game.world->ship(id)->cargo[0].amount != 0;
        game.tick();
        const ts::Ship& ship = *game.world->ship(id);
        const bool home =
            ship.target.kind == ts::Target::kCity && ship.target.island == SupplyWorld::kWesthafenIsland;
        // One tick with Westhafen's island as target is enough; the flag stays set when the target
        // changes later.
        sent_home = sent_home || home;
        if (loaded && ship.cargo[0].amount == 0) {
            unloaded = true;
            std::printf("    tick %5" PRIu64 ": Seeadler unloads its cloth at Westhafen\n", game.ticks);
        }
        if (game.ticks % kTenSeconds == 0) print_notes(*game.sim, game.ticks);
    }
    const ts::Ship& end = *game.world->ship(id);
    std::printf("  Seeadler lies at (%u, %u), having started at (%u, %u)\n", end.x, end.y, seeadler->x,
                seeadler->y);

    std::printf("The supply world (Westhafen without cloth, Halvstad selling 48 t of it):\n");
    // The supply world is made in a copy, since the sample itself has to stay as it is for the
    // caller.
    ts::World start = sample;
    if (!SupplyWorld::make(start)) {
        std::printf("  the sample lacks what the supply world needs\n");
        return false;
    }
    Game supply(start, buildings, figures);
    std::size_t trades = 0;
    bool shown = false;
    // A single tick can bring several trades, so the count may pass two before the loop ends.
    for (std::uint64_t tick = 0; tick < kSupplyTicks && trades < 2; ++tick) {
        supply.tick();
        const ts::Ship& ship = *supply.world->ship(id);
        // The route is printed once, at the first tick it is found active. Stops without a target
        // and entries of ware 0 are empty places and are left out.
        if (ship.route_active && !shown) {
            shown = true;
            std::printf("  the route of Seeadler:\n");
            for (std::size_t i = 0; i < ship.route.stops.size(); ++i) {
                const ts::RouteStop& stop = ship.route.stops[i];
                if (stop.target.kind == ts::Target::kNothing) continue;
                std::printf("    stop %zu at %s:", i, target_text(*supply.world, stop.target).c_str());
                for (const ts::RouteEntry& e : stop.entries) {
                    if (e.ware != 0)
                        std::printf(" %s %u t of ware %u", e.unload != 0 ? "unload" : "load", e.amount / 32,
                                    e.ware);
                }
                std::printf("\n");
            }
        }
        // A positive value is cargo taken aboard and a negative one cargo given away, in 1/32 t:
        // -64 prints as "unloads 2 t".
        for (const ts::ShipEvent& e : supply.sim->take_ship_events()) {
            if (e.ship != id || e.kind != ts::ShipEvent::Kind::traded) continue;
            ++trades;
            const bool bought = e.value > 0;
            std::printf(
                "    tick %5" PRIu64 ": Seeadler %s %" PRId64 " t of ware %u %s %s for %" PRId64 " gold\n",
                supply.ticks, bought ? "buys" : "unloads", (bought ? e.value : -e.value) / 32, e.detail,
                bought ? "at" : "in", city_name(*supply.world, e.island, e.other).c_str(), e.money);
        }
    }
    std::printf("  Bertram's gold: %d, Westhafen's cloth: %u t\n",
                supply.world->players[SupplyWorld::kBertram].gold,
                supply.world->city(SupplyWorld::kWesthafenIsland, SupplyWorld::kWesthafenCity)
                        ->stock[SupplyWorld::kCloth] /
                    32);
    if (!sent_home || !unloaded) std::printf("  Seeadler was not sent home and unloaded\n");
    if (trades < 2) std::printf("  the supply route traded nothing\n");
    return sent_home && unloaded && trades >= 2;
}
