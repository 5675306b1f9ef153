/*
 * Watches the orders that computer players give for land units, in two separate runs. The first
 * plays the unchanged sample on two games and compares their recorded order lines; the second
 * prepares a war and follows boarding, landing and attack until the attack order comes or time
 * runs out. Both use a game wrapper whose watcher fills a list of text lines for the whole run and
 * a list of accepted orders for the current tick. Both runs must succeed for a true result.
 */
#include "tools/stage/land_orders_sample.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/forces/military.h"
#include "sim/simulation.h"
#include "tools/halvwrite/war_world.h"

namespace ts = tavro::sim;

// Named so that the stage's other samples, built in one unit with this one,
// keep their own helpers of the same names.
namespace land_orders_view {
namespace {

// 3600 ticks in three minutes make 20 ticks a second, so the 24000 of the war run are 20 game
// minutes.
constexpr std::uint64_t kThreeMinutes = 3600;  // ticks
constexpr std::uint64_t kWarTicks = 24000;

// The text depends on the kind, since different fields matter for each; a kind without its own
// case shows plain coordinates.
std::string target_text(const ts::Target& t) {
    char text[120];
    switch (t.kind) {
        case ts::Target::kNothing:
            return "nothing";
        case ts::Target::kCity:
            std::snprintf(text, sizeof text, "city %u of island %u", t.city, t.island);
            return text;
        case ts::Target::kBuilding:
            std::snprintf(text, sizeof text, "the building at %u,%u of island %u", t.x, t.y, t.island);
            return text;
        case ts::Target::kShip:
            return "ship " + std::to_string(t.id);
        case ts::Target::kHalfPoint:
            std::snprintf(text, sizeof text, "half cell (%u, %u)", t.x, t.y);
            return text;
        default:
            std::snprintf(text, sizeof text, "(%u, %u)", t.x, t.y);
            return text;
    }
}

// Joins the ids without spaces, as in "4,7,9"; no units give an empty text.
std::string units_text(const std::vector<std::uint32_t>& units) {
    std::string text;
    for (const std::uint32_t u : units) text += (text.empty() ? "" : ",") + std::to_string(u);
    return text;
}

// The line of a land order, none for other orders.
std::optional<std::string> land_order_text(const ts::Command& order) {
    // Every line is written with the buffer's size as its bound, so a long list of units is cut
    // short rather than written past the end.
    char text[240];
    if (const auto* o = std::get_if<ts::SoldierOrder>(&order)) {
        std::snprintf(text, sizeof text, "player %u sends soldiers %s %s %s%s", o->player,
                      units_text(o->units).c_str(), o->attack ? "to attack" : "to",
                      target_text(o->target).c_str(), o->attack_move ? " (attack move)" : "");
        return std::string(text);
    }
    if (const auto* c = std::get_if<ts::SoldierCommand>(&order)) {
        std::snprintf(text, sizeof text, "player %u: soldier command %u for soldier %u, slot %u, at %s",
                      c->player, c->kind, c->unit, c->slot, target_text(c->target).c_str());
        return std::string(text);
    }
    if (const auto* c = std::get_if<ts::CastleOrder>(&order)) {
        std::snprintf(text, sizeof text,
                      "player %u: castle at %u,%u of island %u, action %u, figure %u, slot %u, to %s",
                      c->player, c->x, c->y, c->island, c->action, c->figure, c->slot,
                      target_text(c->target).c_str());
        return std::string(text);
    }
    return std::nullopt;
}

// Owns a copy of the world and the simulation that runs on it. The world is declared first because
// members are built in that order and the simulation takes a reference to it; it is also destroyed
// last. The watcher holds the address of this object, so a game must not be moved once built.
struct Game {
    std::unique_ptr<ts::World> world;
    std::unique_ptr<ts::Simulation> sim;
    std::uint64_t ticks = 0;
    std::vector<std::string> lines;
    // Set by the watcher: the tick's accepted orders.
    std::vector<ts::Command> accepted;

    Game(const ts::World& start, const tavro::assets::BuildingTable& buildings,
         const tavro::assets::FigureTable& figures, const ts::Rules& rules)
        : world(std::make_unique<ts::World>(start)),
          sim(std::make_unique<ts::Simulation>(*world, buildings, figures, rules)) {
        sim->computers.engine->order_watch = [this](const ts::Command& order,
                                                    const ts::CommandResult& result) {
            // Accepted orders of every kind are kept, before the filter below, because the war run
            // also looks for ship and unload orders. The text lines hold land orders only, but
            // refused ones too.
            if (result.accepted) accepted.push_back(order);
            const std::optional<std::string> text = land_order_text(order);
            if (!text) return;
            char line[300];
            std::snprintf(line, sizeof line, "    tick %5" PRIu64 ": %s%s", ticks, text->c_str(),
                          result.accepted ? "" : " (refused)");
            lines.emplace_back(line);
        };
    }
    void tick() {
        // Cleared before the simulation runs, so afterwards the list holds this tick's orders
        // alone.
        accepted.clear();
        sim->tick();
        // Counted up after the simulation has run, so orders given during the first tick are
        // labelled 0.
        ++ticks;
    }
};

bool twins_on_the_sample(const ts::World& sample, const tavro::assets::BuildingTable& buildings,
                         const tavro::assets::FigureTable& figures) {
    std::printf("The computers' land orders on the sample scenario over three game minutes, on twins:\n");
    Game first(sample, buildings, figures, ts::Rules{});
    Game second(sample, buildings, figures, ts::Rules{});
    for (std::uint64_t tick = 0; tick < kThreeMinutes; ++tick) {
        first.tick();
        second.tick();
    }
    for (const std::string& line : first.lines) std::printf("%s\n", line.c_str());
    if (first.lines.empty()) std::printf("    none\n");
    // The lines carry tick, order and refusal, so the same order given a tick later already counts
    // as a difference. Two empty lists are equal and pass.
    const bool alike = first.lines == second.lines;
    std::printf("  %zu land order(s); the twins gave the same: %s\n", first.lines.size(),
                alike ? "yes" : "NO");
    return alike;
}

bool war_course(const ts::World& sample, const tavro::assets::BuildingTable& buildings,
                const tavro::assets::FigureTable& figures) {
    std::printf("The war world (Bertram at war with Ilse, an armed ship off Westhafen):\n");
    ts::World start = sample;
    // Changes the copy in place and gives the id of the armed ship, which the loop below uses to
    // pick out that ship's orders.
    const std::optional<std::uint32_t> armed = halvwrite::make_war_world(start);
    if (!armed) {
        std::printf("  the sample lacks what the war world needs\n");
        return false;
    }
    // The rules are set in the world and also handed to the game; both must come from the same
    // source.
    start.scenario_rules = halvwrite::war_rules();
    Game war(start, buildings, figures, halvwrite::war_rules());
    // Read before the first tick, so that only events of this run are counted.
    std::uint64_t military = war.sim->military_events.next_position();
    std::size_t boarded = 0;
    std::size_t landed = 0;
    bool attacked = false;
    // An attack ends the loop after its tick, not within it, so that tick's lines and events are
    // still printed.
    for (std::uint64_t tick = 0; tick < kWarTicks && !attacked; ++tick) {
        // Remembers how many lines were there before, so that only those added by this tick are
        // printed below.
        const std::size_t printed = war.lines.size();
        war.tick();
        for (const ts::Command& order : war.accepted) {
            if (const auto* o = std::get_if<ts::ShipOrder>(&order); o != nullptr && o->ship == *armed) {
                std::printf("    tick %5" PRIu64 ": the armed ship %u sails to %s%s\n", tick, o->ship,
                            target_text(o->target).c_str(), o->attack_move ? " (attack move)" : "");
            }
            if (const auto* u = std::get_if<ts::UnloadOrder>(&order); u != nullptr && u->ship == *armed) {
                std::printf("    tick %5" PRIu64 ": the armed ship %u unloads its soldiers\n", tick, u->ship);
            }
            // Counts only an accepted order to attack a building on the war town's island; an
            // attack on a ship, a city target or another island lets the run go on.
            if (const auto* o = std::get_if<ts::SoldierOrder>(&order);
                o != nullptr && o->attack && o->target.kind == ts::Target::kBuilding &&
                o->target.island == halvwrite::kWarTownIsland) {
                attacked = true;
            }
        }
        for (std::size_t i = printed; i < war.lines.size(); ++i) std::printf("%s\n", war.lines[i].c_str());
        const ts::EventBuffer<ts::MilitaryEvent>& m = war.sim->military_events;
        // Positions count from the start of the buffer's life, while entries holds only what has
        // not been dropped. With 100 dropped, position 105 is entries[5]. Starting no lower than
        // the dropped count keeps the unsigned subtraction from wrapping round.
        for (std::uint64_t at = std::max(military, m.dropped); at < m.next_position(); ++at) {
            const ts::MilitaryEvent& e = m.entries[at - m.dropped];
            // Other players' boardings and landings would otherwise count towards the result.
            if (e.actor_player != halvwrite::kWarRival) continue;
            if (e.kind == ts::MilitaryEvent::Kind::boarded) {
                ++boarded;
                std::printf("    tick %5" PRIu64 ": soldier %u boards ship %u\n", tick, e.actor.id,
                            e.subject.id);
            }
            // The position is printed in whole multiples of 4096, so an x of 43008 shows as 10.
            if (e.kind == ts::MilitaryEvent::Kind::landed) {
                ++landed;
                std::printf("    tick %5" PRIu64
                            ": ship %u lands soldiers at (%d, %d) by a city of player %u\n",
                            tick, e.actor.id, e.x / 4096, e.y / 4096, e.subject_player);
            }
        }
        // Moves the mark past everything read, so no event is counted twice.
        military = m.next_position();
    }
    std::printf("  %zu boarding(s), %zu landing(s), %s, after %" PRIu64 " ticks\n", boarded, landed,
                attacked ? "an attack on Halvstad" : "no attack", war.ticks);
    if (boarded == 0 || landed == 0 || !attacked)
        std::printf("  the war world did not board, land and attack\n");
    // All three must have happened, though their order is not checked.
    return boarded != 0 && landed != 0 && attacked;
}

}  // namespace
}  // namespace land_orders_view

bool show_land_orders(const ts::World& sample, const tavro::assets::BuildingTable& buildings,
                      const tavro::assets::FigureTable& figures) {
    // Both runs finish before the results are joined, so a difference between the twins does not
    // suppress the war report.
    const bool twins = land_orders_view::twins_on_the_sample(sample, buildings, figures);
    const bool war = land_orders_view::war_course(sample, buildings, figures);
    return twins && war;
}
