// The sample installation's skirmish scenario in a running Simulation: the
// person's soldiers and watch tower against the pirates' troop, the goods
// chain's books balanced after every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "assets/chunk_file.h"
#include "assets/figure_table.h"
#include "sim/paths/land_map.h"
#include "sim/simulation.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/land_order_source.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_castle.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/skirmish_game.h"

namespace tavro::sim {
namespace {

// Figures and world as the sample installation delivers them. The checks in the constructor do not
// stop a test: after a failed load the world stays the placeholder, and the tests' own assertions
// on soldiers, ships or results have to catch that.
struct SampleSkirmish {
    assets::FigureTable figures;
    World world{1, 1};  // the loaded one replaces it

    SampleSkirmish() : figures(sample::installed_figures()) {
        sample::Loaded loaded = sample::load_installed(halvwrite::kSkirmishScenarioPath);
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
        // Moves the world out of the load result, which must not be read for it afterwards.
        if (loaded.ok()) world = std::move(loaded.world).value();
    }
    const assets::BuildingTable& buildings() const { return sample::Installation::get().buildings; }
};

// Runs the Simulation a tick at a time with the books audited after each;
// `each` sees the events of the tick. False once the books do not balance.
struct AuditedRun {
    // Borrowed: the Simulation has to outlive the run, and its state can be read directly once
    // run() returns.
    Simulation& sim;
    std::uint32_t most_plans = 0;  // in one tick

    template <typename Each>
    bool run(std::uint64_t ticks, Each each) {
        for (std::uint64_t tick = 0; tick < ticks; ++tick) {
            // Taken before the tick, so that the loop below starts at the tick's first event.
            // Positions count all events ever written, while entries holds those not yet dropped.
            const std::uint64_t from = sim.military_events.next_position();
            sim.tick();
            most_plans = std::max(most_plans, sim.military.plans_this_tick());
            const EventBuffer<MilitaryEvent>& buffer = sim.military_events;
            // The position less the dropped count gives the index: with 100 dropped, from at 120
            // and the next position at 130, entries 20 to 29 are visited. Starting no lower than
            // dropped keeps the subtraction from wrapping below zero.
            for (std::uint64_t at = std::max(from, buffer.dropped); at < buffer.next_position(); ++at) {
                each(buffer.entries[at - buffer.dropped]);
            }
            // The audit comes after the events were handed out, so `each` has also seen those of
            // the tick that fails. The remaining ticks are then not run.
            if (!fixture::expect_balanced_economy(sim.logistics, sim.world,
                                                  "after tick " + std::to_string(tick))) {
                return false;
            }
        }
        return true;
    }
};

// Looks at the owner alone, so a dying soldier counts until it is taken out of the world.
std::uint32_t soldiers_of(const World& world, std::uint8_t owner) {
    return static_cast<std::uint32_t>(std::count_if(world.soldiers.begin(), world.soldiers.end(),
                                                    [owner](const Soldier& s) { return s.owner == owner; }));
}

constexpr std::uint8_t kSkirmishHuman = 0;
constexpr std::uint8_t kSkirmishPirates = halvwrite::kSamplePirates;

// Takes a tile counted from the first island's corner, which is how the clinic and the tower of
// the scenario are given.
Target tile_target(std::pair<std::uint8_t, std::uint8_t> tile) {
    return Target{Target::kBuilding, 0, 0, tile.first, tile.second, 0, 0};
}

TEST(SampleSkirmish, ThePiratesFallWithinSixHundredTicksTheBooksBalanced) {
    SampleSkirmish game;
    ASSERT_EQ(soldiers_of(game.world, kSkirmishHuman), 5u);
    ASSERT_EQ(soldiers_of(game.world, kSkirmishPirates), 5u);
    // The town's tower, and Westhafen's on the second island.
    ASSERT_EQ(game.world.towers.size(), 2u);
    EXPECT_EQ(game.world.towers[0].figure, halvwrite::kSampleTowerFigure);
    EXPECT_EQ(game.world.towers[1].owner, halvwrite::kSkirmishRival);
    Simulation sim(game.world, game.buildings(), game.figures, Rules{});
    // Indexed by the numeric value of the event kind, so the checks on 0, 1 and 2 below depend on
    // the order of the enumerators. The modulo keeps a larger kind inside the array.
    std::array<std::uint32_t, 16> kinds{};
    std::uint32_t tower_shots = 0;
    AuditedRun audited{sim};
    ASSERT_TRUE(audited.run(600, [&](const MilitaryEvent& e) {
        ++kinds[static_cast<std::size_t>(e.kind) % kinds.size()];
        // Adds 1 when the shooter is a building, which tells the tower's shots from those of
        // soldiers.
        tower_shots += e.kind == MilitaryEvent::Kind::fired && e.actor.kind == Target::kBuilding;
    }));
    EXPECT_GT(kinds[0], 0u);  // fired
    EXPECT_GT(kinds[1], 0u);  // landed
    EXPECT_GT(kinds[2], 0u);  // killed
    EXPECT_GT(tower_shots, 0u);
    EXPECT_GT(audited.most_plans, 0u);
    EXPECT_LE(audited.most_plans, Military::kPlansPerTick);
    // Zero means the pirates have left the world, not merely that they are dying.
    EXPECT_EQ(soldiers_of(sim.world, kSkirmishPirates), 0u);
    EXPECT_GT(sim.world.players[kSkirmishHuman].scores[0], 0u);
    // scores[0] counts kills and scores[1] losses; the five losses are the five pirates counted at
    // the start.
    EXPECT_EQ(sim.world.players[kSkirmishPirates].scores[1], 5u);
    EXPECT_EQ(sim.world.diplomacy.last_attacker[kSkirmishPirates], kSkirmishHuman);
}

TEST(SampleSkirmish, AHurtSoldierSentToTheClinicHeals) {
    SampleSkirmish game;
    // Without the pirates nothing calls it away.
    game.world.erase_soldiers([](const Soldier& s) { return s.owner == kSkirmishPirates; });
    Simulation sim(game.world, game.buildings(), game.figures, Rules{});
    Soldier& hurt = sim.world.soldiers.front();
    // The id is kept because the reference above may not survive the ticks, in which the list of
    // soldiers can change. After the run the soldier is looked up again.
    const std::uint32_t id = hurt.id;
    hurt.health = 100;
    hurt.target = tile_target(halvwrite::kSkirmishClinic);
    // Idle makes the soldier decide anew, and so take up the target just set, instead of finishing
    // what it was doing.
    hurt.activity = Military::kIdle;
    bool healed = false;
    ASSERT_TRUE(AuditedRun{sim}.run(1200, [&](const MilitaryEvent& e) {
        // Once set, the flag stays set; the id keeps another soldier's healing from counting.
        healed = healed || (e.kind == MilitaryEvent::Kind::soldier_healed && e.actor.id == id);
    }));
    EXPECT_TRUE(healed);
    ASSERT_NE(sim.world.soldier(id), nullptr);
    EXPECT_EQ(sim.world.soldier(id)->health, game.figures.types[halvwrite::kSampleSwordsman].combat_health);
}

TEST(SampleSkirmish, TheTowerTargetedByHandFalls) {
    SampleSkirmish game;
    game.world.erase_soldiers([](const Soldier& s) { return s.owner == kSkirmishHuman; });
    // With the person's soldiers gone, every soldier left is sent against the tower, which is
    // still there to shoot back.
    for (Soldier& s : game.world.soldiers) {
        s.target = tile_target(halvwrite::kSkirmishTower);
        s.activity = Military::kIdle;
    }
    const WorldIsland& town = game.world.islands[0];
    // The land map is asked in world tiles, so the island's corner is added to the tower's tile.
    const std::int32_t wx = static_cast<std::int32_t>(town.x) + halvwrite::kSkirmishTower.first;
    const std::int32_t wy = static_cast<std::int32_t>(town.y) + halvwrite::kSkirmishTower.second;
    Simulation sim(game.world, game.buildings(), game.figures, Rules{});
    const LandMap land(sim.world, game.buildings());
    // The standing tower blocks its tile. The same map object is asked again after the run without
    // being rebuilt, so it has to read the live world.
    EXPECT_NE(land.tile(wx, wy, 0, nullptr, kSkirmishPirates), LandMap::kWalkable);
    // Remembered before the first tick so that the search below covers changes made during the run
    // and none from before it.
    const std::uint64_t first_change = sim.construction_events.next_position();
    bool destroyed = false;
    ASSERT_TRUE(AuditedRun{sim}.run(1200, [&](const MilitaryEvent& e) {
        destroyed = destroyed || (e.kind == MilitaryEvent::Kind::building_destroyed &&
                                  e.subject == tile_target(halvwrite::kSkirmishTower));
    }));
    ASSERT_TRUE(destroyed);
    // A destroyed tower must leave the world's tower list as well, not just raise an event.
    ASSERT_EQ(sim.world.towers.size(), 1u);  // Westhafen's stands
    EXPECT_EQ(sim.world.towers[0].owner, halvwrite::kSkirmishRival);
    EXPECT_EQ(land.tile(wx, wy, 0, nullptr, kSkirmishPirates), LandMap::kWalkable);
    const EventBuffer<ConstructionEvent>& changes = sim.construction_events;
    bool removed = false;
    for (std::uint64_t at = std::max(first_change, changes.dropped); at < changes.next_position(); ++at) {
        const ConstructionEvent& e = changes.entries[at - changes.dropped];
        // The military event alone would not show that the building was taken down; the
        // construction side has to report the removal of the same tile.
        removed =
            removed || (e.kind == ConstructionEvent::Kind::removed &&
                        e.x == halvwrite::kSkirmishTower.first && e.y == halvwrite::kSkirmishTower.second);
    }
    EXPECT_TRUE(removed);
}

// Twins fight alike, and a game reloaded halfway, while four soldiers of
// twelve sent off in one tick wait for their plans, joins them.
TEST(SampleSkirmish, TwinsAndAReloadedGameFightAlike) {
    SampleSkirmish game;
    fixture::TwinRun twins(game.world, game.buildings(), game.figures, Rules{});
    const WorldIsland& town = game.world.islands[0];
    // Half-tile cells: an island corner at tile 10 is cell 20.
    const std::int32_t hx = 2 * static_cast<std::int32_t>(town.x);
    const std::int32_t hy = 2 * static_cast<std::int32_t>(town.y);
    // The callback runs later, inside the twin run, so the corner is captured by value. Twelve
    // requests against eight plans a tick leave four soldiers waiting.
    twins.at(599, [hx, hy](Simulation& sim) {
        // Twelve swordsmen on the north ground, each sent to the south of the tower.
        for (int k = 0; k < 12; ++k) {
            Soldier s;
            s.owner = kSkirmishHuman;
            s.figure = halvwrite::kSampleSwordsman;
            // k / 2 * 2 + k % 2 comes to k, so the twelve stand side by side from cell hx + 6 to
            // hx + 17. A cell is 2048 units wide, and 1024 puts the soldier in its middle.
            s.x = (hx + 6 + k / 2 * 2 + k % 2) * 2048 + 1024;
            s.y = (hy + 2) * 2048 + 1024;
            s.island = 0;
            s.target = Target{Target::kHalfPoint,
                              0,
                              0,
                              static_cast<std::uint32_t>(hx + 20),
                              static_cast<std::uint32_t>(hy + 14),
                              0,
                              0};
            sim.world.add_soldier(s);
        }
    });
    // Confirms that somebody is still waiting for a plan at the reload; otherwise the run would
    // not cover the saving of that state.
    twins.at(600, [](Simulation& sim) { EXPECT_NE(sim.military.resume_id, Military::kNobody); });
    twins.compare_every(50);
    twins.run(1200, 600);
    EXPECT_EQ(twins.games(), 4u);
}

// Land orders of every kind on the skirmish, a few every six ticks: for the
// person's soldiers, Halvstad's castle and the ship off the east coast, and
// the order stream's refused and hostile ones. The plain, the codec-fed and
// the reloaded twin agree on every result.
TEST(SampleSkirmish, TwinsCommandTheLandForcesAlike) {
    SampleSkirmish game;
    // Stays 0 when no ship matches, so the assertion after the loop depends on 0 being nobody's
    // id.
    std::uint32_t ship = 0;
    for (const Ship& s : game.world.ships) {
        if (s.owner == kSkirmishHuman && s.x == halvwrite::kSkirmishShipAt.first &&
            s.y == halvwrite::kSkirmishShipAt.second) {
            ship = s.id;
        }
    }
    ASSERT_NE(game.world.ship(ship), nullptr);
    // The ship must start unloaded: it may have cargo slots, but with amount 0 in each.
    ASSERT_TRUE(game.world.ship(ship)->cargo.empty() ||
                std::all_of(game.world.ship(ship)->cargo.begin(), game.world.ship(ship)->cargo.end(),
                            [](const CargoSlot& c) { return c.amount == 0; }));
    const WorldIsland& town = game.world.islands[0];
    constexpr std::uint16_t kNoUnit = 200;  // outside the figure table
    // The last four values span the island in cells with a margin of 4 on each side. An island 20
    // tiles wide at tile 10 covers cells 20 to 59, and the span runs from 16 for 48 cells, up to
    // 63.
    fixture::LandOrders orders(fixture::LandOrderPlaces{
        ship,
        0,
        halvwrite::kSampleCastleAt.first,
        halvwrite::kSampleCastleAt.second,
        {halvwrite::kSampleSwordsman, halvwrite::kSampleMusketeer, halvwrite::kSampleCannon, kNoUnit},
        2 * town.x - 4,
        2 * town.y - 4,
        2 * town.map.width + 8,
        2 * town.map.height + 8});
    fixture::TwinRun twins(game.world, game.buildings(), game.figures, Rules{});
    // Orders fall on ticks 0, 6, 12 and so on up to 894. The lambda holds the generator by
    // reference, so it must live until the run is over.
    for (std::uint64_t tick = 0; tick < 900; tick += 6) {
        twins.orders(tick, [&orders](const World& world) { return orders(world); });
    }
    twins.compare_every(30);
    twins.run(900, 450);
    EXPECT_EQ(twins.games(), 4u);
    // Twins that refused everything would agree too, so at least one order of each of these kinds
    // has to be accepted. The last check asks for refusals as well.
    for (const std::size_t kind : {9u, 10u, 11u}) {
        EXPECT_GT(twins.accepted_of(kind), 0u) << kind;
    }
    EXPECT_LT(twins.orders_accepted(), twins.orders_submitted());
}

}  // namespace
}  // namespace tavro::sim
