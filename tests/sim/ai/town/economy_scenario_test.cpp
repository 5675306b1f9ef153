// The stage's town economy worlds in a running game under each AI. The city
// 6,000 in debt switches its full and idle producers off, tears down the
// linen makers nobody needs and locks its building materials, every change
// by an order whose effect the World shows; with its money back it switches
// its woodcutter on again and frees the materials. Under the classic AI only
// the switches run. The city at war with the person walls its edge in five
// pieces a sweep, with a gate on its road under the own AI and the road
// pulled down for a wall piece under the classic one. Both run alike in
// twins, a codec-fed twin and a game reloaded halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/world/island_map.h"
#include "tests/sim/twin_harness.h"
#include "tools/stage/town_economy_world.h"

namespace tavro::sim::ai::economy_scenario_test {
namespace {

namespace te = ::town_economy;

constexpr std::uint64_t kMinuteTicks = 60000 / Simulation::kTickMs;
constexpr std::int32_t kMoneyBack = 20000;
constexpr std::int32_t kEdgeRow = static_cast<std::int32_t>(te::kCityRows) - 1;
constexpr std::uint8_t kAcrossNorthSouth = 1;  // a gate's rotation across a road running north to south

Rules playing(bool classic) {
    Rules rules;
    rules.computers = Engine::kComputersOn;
    rules.bugs.classic_ai = classic;
    return rules;
}

struct Point {
    std::int32_t x;
    std::int32_t y;
    friend bool operator==(const Point&, const Point&) = default;
};

// What the computer ordered and had carried out, with the tick.
struct Orders {
    std::vector<std::pair<std::uint64_t, ProductionSwitch>> switches;
    std::vector<Point> demolished;
    std::vector<bool> locks;
    std::vector<BuildOrder> builds;
    std::uint64_t refused = 0;
};

struct EconomyGame {
    assets::BuildingTable table = te::economy_table();
    assets::FigureTable figures;
    World world{1, 1};
    std::optional<Simulation> sim;
    Orders orders;
    std::uint64_t tick = 0;

    // Without `running` only the World is made, for twins to start from.
    EconomyGame(bool classic, bool at_war, bool running = true) {
        bool made = false;
        world = at_war ? te::at_war_world(table, made) : te::indebted_world(table, made);
        EXPECT_TRUE(made);
        if (!running) return;
        sim.emplace(world, table, figures, playing(classic));
        sim->computers.engine->order_watch = [this](const Command& order, const CommandResult& result) {
            if (!result.accepted && result.demolished == 0) {
                ++orders.refused;
                return;
            }
            if (const auto* s = std::get_if<ProductionSwitch>(&order)) orders.switches.emplace_back(tick, *s);
            if (const auto* d = std::get_if<DemolishOrder>(&order))
                orders.demolished.push_back({d->from.x, d->from.y});
            if (const auto* c = std::get_if<CityOrder>(&order); c != nullptr && c->kind == CityOrder::kLock)
                orders.locks.push_back(c->lock);
            if (const auto* b = std::get_if<BuildOrder>(&order)) orders.builds.push_back(*b);
        };
    }
    void run_to(std::uint64_t end) {
        for (; tick < end; ++tick) sim->tick();
    }
    const City& city() const { return world.cities[0]; }
    // The building type whose origin is the cell, none for another cell.
    const assets::BuildingType* origin_at(const World& w, std::int32_t x, std::int32_t y) const {
        const SubTile at =
            w.islands[0].map.sub_tile(table, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        if (at.type == nullptr || at.x != static_cast<std::uint32_t>(x) ||
            at.y != static_cast<std::uint32_t>(y))
            return nullptr;
        return at.type;
    }
    // The switches ordered for the producer at (x, y), in order.
    std::vector<bool> switched(std::int32_t x, std::int32_t y, std::uint64_t from = 0) const {
        std::vector<bool> values;
        for (const auto& [at, s] : orders.switches) {
            if (at >= from && s.x == x && s.y == y) values.push_back(s.value);
        }
        return values;
    }
};

constexpr Point kWoodcutterAt{14, 5};
constexpr Point kLinenMakersAt[] = {{17, 5}, {20, 5}, {14, 9}};

const Production* record_at(const World& world, Point at) {
    const std::optional<std::uint32_t> index =
        world.production_index(0, static_cast<std::uint16_t>(at.x), static_cast<std::uint16_t>(at.y));
    return index ? &world.productions[*index] : nullptr;
}

// Every producer's state is the one its last switch order set, every one
// missing was pulled down by an order, and the lock is the last lock
// order's: nothing changed but by orders.
void only_by_orders(const EconomyGame& g) {
    std::vector<Point> producers{kWoodcutterAt};
    producers.insert(producers.end(), std::begin(kLinenMakersAt), std::end(kLinenMakersAt));
    for (const Point at : producers) {
        SCOPED_TRACE(testing::Message() << "producer at " << at.x << "," << at.y);
        const bool pulled = std::find(g.orders.demolished.begin(), g.orders.demolished.end(), at) !=
                            g.orders.demolished.end();
        const assets::BuildingType* type = g.origin_at(g.world, at.x, at.y);
        EXPECT_EQ(type == nullptr || type->id == te::kGround, pulled) << "the building stands";
        const Production* record = record_at(g.world, at);
        ASSERT_EQ(record == nullptr, pulled);
        if (record == nullptr) continue;
        const std::vector<bool> values = g.switched(at.x, at.y);
        EXPECT_EQ(record->on != 0, values.empty() || values.back());
    }
    EXPECT_EQ(g.city().material_lock, !g.orders.locks.empty() && g.orders.locks.back());
}

TEST(EconomyScenario, TheIndebtedCitySwitchesShedsAndLocksByOrdersAndClimbsOutWithItsMoney) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        EconomyGame g(classic, false);
        g.run_to(2 * kMinuteTicks);
        only_by_orders(g);
        // The classic AI's gifts may pay its debts.
        if (!classic) {
            EXPECT_LT(g.world.players[te::kComputer].gold, 0);
        }
        // The linen fills the store: both AIs switch its makers off.
        for (const Point at : kLinenMakersAt) EXPECT_EQ(g.switched(at.x, at.y), std::vector<bool>{false});
        if (classic) {
            EXPECT_TRUE(g.switched(kWoodcutterAt.x, kWoodcutterAt.y).empty()) << "no debt rule";
            EXPECT_TRUE(g.orders.demolished.empty());
            EXPECT_TRUE(g.orders.locks.empty());
        } else {
            // 20 t of wood is plenty while in debt; the linen nobody needs goes.
            EXPECT_EQ(g.switched(kWoodcutterAt.x, kWoodcutterAt.y), std::vector<bool>{false});
            EXPECT_EQ(g.orders.demolished,
                      std::vector<Point>(std::begin(kLinenMakersAt), std::end(kLinenMakersAt)));
            EXPECT_EQ(g.orders.locks, std::vector<bool>{true}) << "no food for the inhabitants";
        }

        const std::uint64_t back = g.tick;
        const std::size_t demolitions = g.orders.demolished.size();
        g.world.players[te::kComputer].gold = kMoneyBack;
        g.run_to(3 * kMinuteTicks);
        only_by_orders(g);
        EXPECT_EQ(g.orders.demolished.size(), demolitions) << "nothing more is torn down";
        EXPECT_FALSE(g.city().material_lock);
        if (classic) {
            EXPECT_TRUE(g.orders.locks.empty());
            EXPECT_TRUE(g.switched(kWoodcutterAt.x, kWoodcutterAt.y, back).empty());
        } else {
            EXPECT_EQ(g.orders.locks, (std::vector<bool>{true, false}));
            EXPECT_EQ(g.switched(kWoodcutterAt.x, kWoodcutterAt.y, back), std::vector<bool>{true});
        }
        EXPECT_EQ(g.orders.refused, 0u);
    }
}

// The wall items of the accepted build orders, each order's apart.
std::vector<std::vector<BuildItem>> wall_orders(const Orders& orders) {
    std::vector<std::vector<BuildItem>> found;
    for (const BuildOrder& order : orders.builds) {
        std::vector<BuildItem> items;
        for (const BuildItem& item : order.items) {
            if (item.building == te::kWallPiece || item.building == te::kGate) items.push_back(item);
        }
        if (!items.empty()) found.push_back(std::move(items));
    }
    return found;
}

// The edge row is closed from one side of the island to the other: a gate on
// the road where `gate`, wall pieces elsewhere, and no wall piece or gate
// in any other row.
void walled_edge(const EconomyGame& g, const World& world, bool gate) {
    const IslandMap& map = world.islands[0].map;
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(map.height); ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(map.width); ++x) {
            const assets::BuildingType* type = g.origin_at(world, x, y);
            const std::uint32_t id = type == nullptr ? 0 : type->id;
            if (y != kEdgeRow) {
                EXPECT_NE(id, te::kWallPiece) << x << "," << y;
                EXPECT_NE(id, te::kGate) << x << "," << y;
                continue;
            }
            const bool road = x == te::kRoadX;
            EXPECT_EQ(id, road && gate ? te::kGate : te::kWallPiece) << x << "," << y;
            if (road && gate) {
                EXPECT_EQ(map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).rotation,
                          kAcrossNorthSouth);
            }
        }
    }
    // The road goes on beyond the wall.
    for (std::int32_t y = kEdgeRow + 1; y <= kEdgeRow + 2; ++y) {
        const assets::BuildingType* type = g.origin_at(world, te::kRoadX, y);
        EXPECT_TRUE(type != nullptr && type->id == te::kRoad) << "road at row " << y;
    }
}

TEST(EconomyScenario, TheCityAtWarWithThePersonIsWalledOverSeveralSweepsWithAGateOnItsRoad) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        EconomyGame g(classic, true);
        g.run_to(3 * kMinuteTicks);
        EXPECT_EQ(g.world.players[te::kPerson].state, PlayerState::active) << "the war goes on";
        const std::vector<std::vector<BuildItem>> orders = wall_orders(g.orders);
        std::size_t items = 0;
        for (const std::vector<BuildItem>& order : orders) {
            EXPECT_LE(order.size(), 5u) << "a sweep collects at most five";
            items += order.size();
        }
        EXPECT_GE(orders.size(), 6u) << "the edge of 30 cells takes several sweeps";
        EXPECT_EQ(items, te::kSide);
        walled_edge(g, g.world, !classic);
        // The classic AI pulls the road piece down for its wall piece.
        const Point crossing{te::kRoadX, kEdgeRow};
        const bool pulled = std::find(g.orders.demolished.begin(), g.orders.demolished.end(), crossing) !=
                            g.orders.demolished.end();
        EXPECT_EQ(pulled, classic);
        EXPECT_EQ(g.orders.refused, 0u);
    }
}

TEST(EconomyScenario, DebtAndWallsRunAlikeInTwinsAndAfterReloading) {
    for (const bool at_war : {false, true}) {
        SCOPED_TRACE(at_war ? "the city at war" : "the indebted city");
        const EconomyGame g(false, at_war, false);
        fixture::TwinRun run(g.world, g.table, g.figures, playing(false));
        // With its money back the city climbs out in every game, the
        // reloaded one too; the city of no inhabitants is given up later.
        std::size_t climbed_out = 0;
        if (!at_war) {
            run.at(2 * kMinuteTicks,
                   [](Simulation& sim) { sim.world.players[te::kComputer].gold = kMoneyBack; });
            run.at(7 * kMinuteTicks, [&climbed_out](Simulation& sim) {
                const Production* woodcutter = record_at(sim.world, kWoodcutterAt);
                const bool linen_gone =
                    std::none_of(std::begin(kLinenMakersAt), std::end(kLinenMakersAt),
                                 [&sim](Point at) { return record_at(sim.world, at) != nullptr; });
                if (woodcutter != nullptr && woodcutter->on == 1 && linen_gone &&
                    !sim.world.cities[0].material_lock)
                    ++climbed_out;
            });
        }
        // The orders' results are compared every tick, the Worlds every tenth.
        run.compare_every(10);
        run.run(10 * kMinuteTicks, 5 * kMinuteTicks);
        ASSERT_EQ(run.games(), 4u);
        if (at_war) {
            walled_edge(g, run.world(), true);
        } else {
            EXPECT_EQ(climbed_out, 4u);
        }
    }
}

}  // namespace
}  // namespace tavro::sim::ai::economy_scenario_test
