#include "tools/stage/town_economy_sample.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <variant>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tools/halvwrite/building_types.h"
#include "tools/stage/stage_buildings.h"

// Named, since the stage's samples share batches of compilation.
namespace town_economy {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace ai = tavro::sim::ai;

constexpr std::uint32_t kGround = 22722;
constexpr std::uint32_t kRoad = 20411;
constexpr std::uint32_t kKontor = 22101;
constexpr std::uint32_t kWoodcutter = 20615;
constexpr std::uint32_t kLinenMaker = 20671;
constexpr std::uint32_t kWallPiece = 22501;
constexpr std::uint32_t kGate = 20304;
constexpr std::uint32_t kSide = 30;
constexpr std::uint32_t kCityRows = 20;  // the rows below are open land of no city
constexpr std::uint8_t kComputer = 1;
constexpr std::uint8_t kPerson = 0;
constexpr std::int32_t kKontorX = 10;
constexpr std::int32_t kKontorY = 5;
constexpr std::int32_t kRoadX = 22;  // a road down to the city's edge and on
constexpr std::uint64_t kMinuteTicks = 60000 / ts::Simulation::kTickMs;

ta::BuildingTable economy_table() {
    ta::BuildingTable table;
    table.id_index.assign(ta::id::kLast - ta::id::kFirst + 1, -1);
    const auto add = [&table](std::uint32_t id, std::uint32_t w, std::uint32_t h, std::int32_t kind,
                              std::int32_t prod, std::uint8_t ware) {
        return &add_stage_type(table, id, w, h, kind, prod, ware);
    };
    add(kGround, 1, 1, ai::town_kind::kGround, 0, 0);
    add(kRoad, 1, 1, ai::town_kind::kRoad, 0, 0);
    add(kKontor, 3, 3, 35, ai::town_prod::kKontor, ai::town_ware::kAll)->radius = 12;
    for (const std::uint32_t id : {kWoodcutter, kLinenMaker}) {
        ta::BuildingType* t =
            add(id, 2, 2, ai::town_kind::kBuilding, 1, id == kWoodcutter ? ai::town_ware::kWood : 30);
        t->max_store = 8 * 32;
        t->running_costs = {40, 6};
        t->cost_money = 100;
        t->cost_wood = 32;
    }
    add(kWallPiece, 1, 1, ai::town_kind::kWall, 0, 0)->cost_bricks = 8;
    add(kGate, 1, 1, 3, 0, 0);
    return table;
}

// A city of the computer on a 30 x 30 island, its Kontor at (10, 5); with
// `open_rows` the last ten rows belong to no city.
ts::World economy_world(const ta::BuildingTable& table, bool open_rows, bool& made) {
    ts::World world(64, 64);
    made = add_stage_town(world, table, kGround, kSide, open_rows ? kCityRows : kSide);
    ts::City city;
    city.island = 0;
    city.number = 0;
    city.owner = kComputer;
    city.stock.assign(64, 0);
    city.capacity = 1000;
    city.kontor_x = static_cast<std::uint16_t>(kKontorX);
    city.kontor_y = static_cast<std::uint16_t>(kKontorY);
    world.set_cities({city});
    ts::IslandMap& map = world.islands[0].map;
    made = made && map.build(*table.by_id(kKontor), kKontorX, kKontorY, 0, 0, kComputer, 0).ok();
    const auto producing = [&](std::uint32_t id, std::int32_t x, std::int32_t y) {
        made = made && map.build(*table.by_id(id), x, y, 0, 0, kComputer, 0).ok();
        ts::Production record;
        record.x = static_cast<std::uint16_t>(x);
        record.y = static_cast<std::uint16_t>(y);
        record.in_use = 1;
        record.on = id == kKontor ? 0 : 1;
        world.set_production(record);
    };
    producing(kKontor, kKontorX, kKontorY);
    return world;
}

// Prints the computer's switch, demolition, lock and wall orders as they go.
void watch_orders(ai::Engine& engine, const std::uint64_t& tick, std::uint32_t& switches,
                  std::uint32_t& demolitions, std::uint32_t& locks, std::uint32_t& frees,
                  std::uint32_t& walls, std::uint32_t& gates) {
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
                if (item.building != kWallPiece && item.building != kGate) continue;
                const bool gate = item.building == kGate;
                pieces += gate ? 0 : 1;
                gate_items += gate ? 1 : 0;
                items += std::string(items.empty() ? "" : " ") + (gate ? "gate" : "wall") + "(" +
                         std::to_string(item.x) + "," + std::to_string(item.y) + ")";
            }
            if (items.empty()) return;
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
    rules.computers = ai::Engine::kComputersOn;
    std::uint32_t switches = 0, demolitions = 0, locks = 0, frees = 0, walls = 0, gates = 0;
    std::uint64_t tick = 0;

    bool made = false;
    ts::World indebted = economy_world(table, false, made);
    if (made) {
        ts::IslandMap& map = indebted.islands[0].map;
        for (const auto& [id, x, y] : {std::tuple{kWoodcutter, 14, 5}, std::tuple{kLinenMaker, 17, 5},
                                       std::tuple{kLinenMaker, 20, 5}, std::tuple{kLinenMaker, 14, 9}}) {
            made = made && map.build(*table.by_id(id), x, y, 0, 0, kComputer, 0).ok();
            ts::Production record;
            record.x = static_cast<std::uint16_t>(x);
            record.y = static_cast<std::uint16_t>(y);
            record.in_use = 1;
            record.on = 1;
            indebted.set_production(record);
        }
        indebted.cities[0].stock[ai::town_ware::kWood] = 640;
        indebted.players[kComputer].gold = -6000;
    }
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
        indebted.players[kComputer].gold = 20000;
        for (; tick < 3 * kMinuteTicks; ++tick) sim.tick();
        engine.order_watch = nullptr;
    }
    std::printf("  %u switch(es), %u demolition(s), locked %u time(s), freed %u time(s)\n", switches,
                demolitions, locks, frees);
    const bool climbed_out = switches >= 2 && demolitions > 0 && locks > 0 && frees > 0;

    ts::World at_war = economy_world(table, true, made);
    ts::IslandMap& map = at_war.islands[0].map;
    for (std::int32_t y = kKontorY + 3; y < static_cast<std::int32_t>(kCityRows); ++y)
        made = made && map.build(*table.by_id(kRoad), kRoadX, y, 0, 0, kComputer, 0).ok();
    for (std::int32_t y = kCityRows; y < static_cast<std::int32_t>(kCityRows) + 2; ++y)
        made = made && map.build(*table.by_id(kRoad), kRoadX, y, 0, 0, 255, 255).ok();
    at_war.cities[0].stock[24] = 30 * 32;  // bricks
    at_war.diplomacy.relation(kPerson, kComputer).peace = 0;
    at_war.diplomacy.relation(kComputer, kPerson).peace = 0;
    if (!made) {
        std::printf("The computer town at war could not be made.\n");
        return false;
    }
    {
        ts::Simulation sim(at_war, table, figures, rules);
        ai::Engine& engine = *sim.computers.engine;
        std::printf("A computer city at war with the person, its edge at row %u, three minutes:\n",
                    kCityRows - 1);
        watch_orders(engine, tick, switches, demolitions, locks, frees, walls, gates);
        for (tick = 0; tick < 3 * kMinuteTicks; ++tick) sim.tick();
        engine.order_watch = nullptr;
    }
    std::printf("  %u wall piece(s) and %u gate(s) placed\n", walls, gates);
    return climbed_out && walls > 0 && gates > 0;
}
