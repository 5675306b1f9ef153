/*
 * Lets a computer player found a colony in a copy of the sample world and prints the steps on the
 * way. The copy is first arranged in his favour, with a stocked home, residents, gold, idle ships
 * and an added island. A Simulation is then built on it, his record there is tied to the home
 * city, and a watch is set on the engine's orders. The loop runs tick by tick, asks for a colony
 * once a game second and reports what changed in his settlement record. The result is true only if
 * his number of cities grew.
 */
#include "tools/stage/colony_sample.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tools/halvwrite/sample_game.h"

namespace ts = tavro::sim;
namespace ai = tavro::sim::ai;

// Named so that the stage's other samples, built in one unit with this one,
// keep their own helpers of the same names.
namespace colony_view {
namespace {

// Serves both as the index into the world's players and as the owner number of cities and ships.
constexpr std::uint8_t kBertram = 1;
constexpr std::uint16_t kWesthafenIsland = 1;
constexpr std::uint8_t kTopStage = 0x15;
// Stock is counted in 32nds of a ton, so this is 1600 units for 50 t; the printed amounts are
// divided by 32 again.
constexpr std::uint32_t kLoad = 50 * 32;
constexpr std::int32_t kGold = 60000;
// Game time, not real time: with ticks of 100 ms a minute would be 600 ticks and the whole run
// 1800.
constexpr std::uint64_t kMinuteTicks = 60000 / ts::Simulation::kTickMs;
constexpr std::uint64_t kMinutes = 3;
constexpr std::uint64_t kSecondTicks = 1000 / ts::Simulation::kTickMs;
constexpr std::uint8_t kLuxuryMode = 4;
constexpr std::uint32_t kEveryCrop = 0xFF;
constexpr std::uint32_t kGap = 10;
constexpr std::uint32_t kNeulandX = 90;
constexpr std::uint32_t kNeulandY = 5;
constexpr std::uint16_t kNeulandNumber = 40;

std::size_t own_cities(const ts::World& world) {
    std::size_t n = 0;
    for (const ts::City& c : world.cities) n += c.owner == kBertram;
    return n;
}

}  // namespace
}  // namespace colony_view

bool show_colony(const ts::World& sample, const ts::WorldIsland& neuland,
                 const tavro::assets::BuildingTable& buildings, const tavro::assets::FigureTable& figures) {
    using namespace colony_view;
    std::printf("A computer's colony: Bertram's Westhafen as his home city, run for %" PRIu64
                " game minutes:\n",
                kMinutes);
    // The caller's sample stays as it was. `home` points into this copy and is used only until the
    // world is resized below.
    auto world = std::make_unique<ts::World>(sample);
    ts::City* home = world->city(kWesthafenIsland, halvwrite::kWesthafenCity);
    if (home == nullptr || world->players.size() <= kBertram) {
        std::printf("  the sample has no Westhafen\n");
        return false;
    }
    for (const std::uint8_t ware : {buildings.wood_ware, buildings.tools_ware, buildings.bricks_ware}) {
        // Comes before the assignment, which needs an entry for the ware to write to.
        home->ensure_ware(ware);
        home->stock[ware] = kLoad;
    }
    // Residents of each class who pay their taxes and ask for what grows
    // elsewhere: every island without a city grows every crop.
    const std::size_t classes = std::max<std::size_t>(buildings.classes.size(), 1);
    // Residents, satisfaction and tax rates all get one entry per class, and at least one even if
    // the table lists no classes.
    home->residents.assign(classes, 0);
    // Halved from class to class: 200, 100 and 50; further classes stay at 0.
    for (std::size_t c = 0; c < classes && c < 3; ++c) home->residents[c] = 200u >> c;
    home->class_satisfaction.assign(classes, 128);
    home->tax_rates.assign(classes, 128);
    world->players[kBertram].gold = kGold;
    // His ships leave their trade routes, free for a colony.
    for (ts::Ship& ship : world->ships) {
        if (ship.owner != kBertram) continue;
        // Ending the route alone would leave the ship its destinations, so both targets are reset
        // too.
        ship.route_active = false;
        ship.target = ts::Target{};
        ship.order_target = ts::Target{};
    }
    // The sample's islands are small: the rival game's Neuland lies east
    // of them, free for a colony.
    ts::WorldIsland land = neuland;
    land.x = kNeulandX;
    land.y = kNeulandY;
    // Position and number are held in the island and again in its header, so each is written twice
    // to keep the two in step.
    land.header().x = static_cast<std::uint16_t>(land.x);
    land.header().y = static_cast<std::uint16_t>(land.y);
    land.number = kNeulandNumber;
    land.header().number = kNeulandNumber;
    // The world must grow before the island is added, and never shrinks: an island 50 wide at x 90
    // needs 90 + 50 + 10 = 150, so a width of 100 becomes 150 and one of 200 stays. If resizing
    // fails, the island is not added.
    if (!world
             ->resize(std::max(world->width, land.x + land.width + kGap),
                      std::max(world->height, land.y + land.height + kGap), &buildings)
             .ok() ||
        !world->add_island(std::move(land), &buildings).ok()) {
        std::printf("  Neuland could not be added\n");
        return false;
    }
    for (std::size_t i = 0; i < world->islands.size(); ++i) {
        ts::WorldIsland& island = world->islands[i];
        island.set_explored(kBertram);
        bool settled = false;
        // A city names its island by the position in this list, not by the island's number. The
        // island just added is in the list and counts as unsettled.
        for (const ts::City& c : world->cities) settled = settled || c.island == i;
        if (!settled) island.header().fertility |= kEveryCrop;
    }
    ts::Simulation sim(*world, buildings, figures, ts::Rules{});
    ai::AiPlayer* bertram = nullptr;
    // Found by player number, as the place in this list need not be the same.
    for (ai::AiPlayer& p : sim.computers.state->players) {
        if (p.player == kBertram) bertram = &p;
    }
    if (bertram == nullptr) {
        std::printf("  Bertram has no record\n");
        return false;
    }
    bertram->has_home = true;
    bertram->home_island = kWesthafenIsland;
    bertram->home_number = halvwrite::kWesthafenCity;
    bertram->top_stage = kTopStage;
    // The stage is kept in the record and in the home city's plan; both get the same value.
    for (ai::CityPlan& plan : bertram->plans) {
        if (plan.island == kWesthafenIsland && plan.number == halvwrite::kWesthafenCity)
            plan.stage = kTopStage;
    }
    // Declared ahead of the watch, which holds it by reference and so prints the loop's current
    // tick.
    std::uint64_t tick = 0;
    // Ship 0 stands for none; without that test an empty field in the settlement would match it.
    const auto colony_ship = [bertram](std::uint32_t ship) {
        return ship != 0 && (ship == bertram->settlement.ship || ship == bertram->settlement.colony_ship);
    };
    // Trade settings are printed for every player, cargo transfers and ship orders only for
    // Bertram's colony ship, and other orders not at all. Refused orders are shown too, and
    // marked.
    sim.computers.engine->order_watch = [&](const ts::Command& order, const ts::CommandResult& result) {
        const char* done = result.accepted ? "" : " (refused)";
        if (const auto* t = std::get_if<ts::TradeSetting>(&order)) {
            const std::string amount = t->amount ? std::to_string(*t->amount / 32) + " t" : std::string("-");
            // The joined strings are temporaries, which last until printf has returned.
            std::printf("    tick %5" PRIu64 ": Kontor of player %u on island %u: ware %u %s%s\n", tick,
                        t->player, t->island, t->ware,
                        t->mode == 2   ? ("bought up to " + amount).c_str()
                        : t->mode == 1 ? ("sold above " + amount).c_str()
                                       : "not traded",
                        done);
        } else if (const auto* c = std::get_if<ts::CargoTransfer>(&order)) {
            if (c->player != kBertram || !colony_ship(c->ship)) return;
            std::printf("    tick %5" PRIu64 ": ship %u %s %u t of ware %u%s\n", tick, c->ship,
                        c->to_ship ? "loads" : "unloads", c->amount / 32, c->ware, done);
        } else if (const auto* s = std::get_if<ts::ShipOrder>(&order)) {
            if (s->player != kBertram || !colony_ship(s->ship)) return;
            if (s->target.kind == ts::Target::kCity) {
                std::printf("    tick %5" PRIu64 ": the colony ship %u is sent to the city on island %u%s\n",
                            tick, s->ship, s->target.island, done);
            } else {
                std::printf("    tick %5" PRIu64 ": the colony ship %u is sent to (%u, %u)%s\n", tick,
                            s->ship, s->target.x, s->target.y, done);
            }
        }
    };
    // A copy by value, since the record itself changes during the run.
    ai::Settlement last = bertram->settlement;
    const std::size_t cities = own_cities(*world);
    bool founded = false;
    for (tick = 0; tick < kMinutes * kMinuteTicks; ++tick) {
        sim.tick();
        if (tick % kSecondTicks == 0) {
            ai::Engine& e = *sim.computers.engine;
            // The flag is up only for this call, made after the tick has ended, and is down again
            // before the next one.
            e.in_tick = true;
            (void)e.want_colony(*bertram, kLuxuryMode, false, false);
            e.in_tick = false;
        }
        // Compared once a tick, so a change undone within the same tick does not show.
        const ai::Settlement& s = bertram->settlement;
        if (s.colony_crop != last.colony_crop)
            std::printf("    tick %5" PRIu64 ": colony plan: crop %u\n", tick, unsigned{s.colony_crop});
        if (s.colony_ship != last.colony_ship)
            std::printf("    tick %5" PRIu64 ": colony plan: ship %u\n", tick, s.colony_ship);
        // Only a new non-zero value is reported; the return to 0 passes silently.
        if (s.load_started != last.load_started && s.load_started != 0)
            std::printf("    tick %5" PRIu64 ": the colony ship is sent home to load\n", tick);
        if (s.active != last.active)
            std::printf("    tick %5" PRIu64 ": settlement %s (ship %u)\n", tick,
                        s.active ? "opened" : "closed", s.ship);
        last = s;
        // Reported once, for the first city gained. Taking the last entry relies on new cities
        // being appended to the list.
        if (!founded && own_cities(*world) > cities) {
            founded = true;
            const ts::City& c = world->cities.back();
            std::printf("    tick %5" PRIu64 ": Bertram founds a city on Neuland (island %u)\n", tick,
                        c.island);
        }
    }
    // The watch refers to locals declared after the simulation, which are destroyed before it, so
    // it is removed while they still exist.
    sim.computers.engine->order_watch = nullptr;
    std::printf("  Bertram holds %zu cities%s\n", own_cities(*world), founded ? ", one of them new" : "");
    return founded;
}
