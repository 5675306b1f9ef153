// The computer players of the sample's endless game at its start: with no
// city and no island known, each must sail out to look at the islands rather
// than give up its ship, and the large islands the game rolls from the
// sample's templates must offer a first city a Kontor site.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "assets/text_table.h"
#include "sim/ai/engine.h"
#include "sim/generation/new_game.h"
#include "sim/generation/world_settings.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"

namespace tavro::sim::ai {
namespace {

constexpr std::uint32_t kKontorId = 22101;
// Fixed so that each run starts the same game; the counts the tests expect, such as two large
// islands without a city, are checked against this one world.
constexpr std::uint64_t kEndlessSeed = 7;
// Measured on the world's own clock, which the ticks advance, not in real time.
constexpr std::uint64_t kLookOutMs = 20'000;

// The endless game, or with `players` a world of its own for that many.
std::optional<World> endless_start(std::optional<std::uint8_t> players = std::nullopt) {
    const sample::Installation& sample = sample::Installation::get();
    // A failed load is recorded as a test failure, but the game is still started below, with an
    // empty text table.
    auto texts = assets::TextTable::load(sample.directory);
    EXPECT_TRUE(texts.ok()) << texts.error().message;
    NewGameOptions options;
    options.level = 1;
    options.variant = 0;
    options.player_name = "Anna";
    options.start.seed = kEndlessSeed;
    // Without a player count own_world stays unset and the endless game itself starts. With one,
    // the settings made for that count are kept except for the size, set to 300 by 300.
    if (players) {
        WorldSettings own = settings_for_players(*players);
        own.width = 300;
        own.height = 300;
        options.own_world = own;
    }
    auto started = start_new_game(sample.directory, sample.buildings,
                                  texts.ok() ? texts.value() : assets::TextTable{}, options, nullptr);
    EXPECT_TRUE(started.ok()) << started.error().message;
    // ASSERT_ macros work only in functions returning void, so this helper records the failure
    // with EXPECT_ and hands back nullopt; each caller must check has_value() before using the
    // world.
    if (!started.ok()) return std::nullopt;
    return std::move(started).value();
}

// The pointers lead into the simulation's own records, so after further ticks they show the
// current state. They hold only while the simulation lives and keeps those records in place.
std::vector<AiPlayer*> landless_computers(Simulation& sim, const World& world) {
    std::vector<AiPlayer*> found;
    for (AiPlayer& p : sim.computers.state->players) {
        // The range check must come before the next line, which indexes the world's players by
        // this number.
        if (p.pirate || p.player >= world.players.size()) continue;
        if (world.players[p.player].kind != PlayerKind::computer) continue;
        const bool has_city = std::any_of(world.cities.begin(), world.cities.end(),
                                          [&](const City& c) { return c.owner == p.player; });
        if (!has_city) found.push_back(&p);
    }
    return found;
}

TEST(SampleEndlessComputers, SailOutToLookAtTheIslandsInsteadOfGivingUp) {
    std::optional<World> start = endless_start();
    ASSERT_TRUE(start.has_value());
    // The simulation works on this very world: the loop below ends only because sim.tick() moves
    // world.time_ms on.
    World& world = *start;
    const assets::FigureTable figures = sample::installed_figures();
    Simulation sim(world, sample::Installation::get().buildings, figures, Rules{});
    const std::vector<AiPlayer*> computers = landless_computers(sim, world);
    // With an empty list the loop over the computers would check nothing and the test would still
    // pass.
    ASSERT_GE(computers.size(), 2u);
    while (world.time_ms < kLookOutMs) sim.tick();
    for (AiPlayer* p : computers) {
        SCOPED_TRACE("computer " + std::to_string(p->player));
        // A failed search leaves this flag set together with no_colony_island, so both must be
        // clear here.
        EXPECT_FALSE(p->settlement.exploring) << "its search for an island failed";
        EXPECT_FALSE(p->no_colony_island);
        const Ship* ship = sim.computers.engine->settle_ship(*p);
        ASSERT_NE(ship, nullptr) << "it has no settling ship";
        EXPECT_EQ(ship->owner, p->player);
        // The explored list may be shorter than the number of players, so its size is checked
        // before it is indexed.
        const bool looked = std::any_of(
            world.islands.begin(), world.islands.end(),
            [&](const WorldIsland& i) { return p->player < i.explored.size() && i.explored[p->player]; });
        // Either is enough: a ship that has already reached land may have no target left, and one
        // still under way may not have seen any.
        EXPECT_TRUE(ship->target.kind != Target::kNothing || looked)
            << "its ship neither sails nor has seen land";
    }
}

// A world of its own for the person and two or three computers: every
// computer that takes part plays, its ship sailing out. A seat of Halvoria's
// four beyond the players asked for has no ship and is gone from the start.
TEST(SampleEndlessComputers, InAWorldOfItsOwnEveryComputerPlays) {
    // The count includes the person: 3 players mean two computers and seat 3 gone, 4 mean three
    // computers and no seat left to check.
    for (const std::uint8_t players : {std::uint8_t{3}, std::uint8_t{4}}) {
        SCOPED_TRACE(std::to_string(players) + " players");
        std::optional<World> start = endless_start(players);
        ASSERT_TRUE(start.has_value());
        World& world = *start;
        // Gathered before the first tick, so a computer that drops out while the game runs is
        // still checked below and fails there.
        std::vector<std::uint8_t> computers;
        for (std::size_t id = 0; id < world.players.size(); ++id)
            if (world.players[id].kind == PlayerKind::computer &&
                world.players[id].state != PlayerState::gone)
                computers.push_back(static_cast<std::uint8_t>(id));
        EXPECT_EQ(computers.size(), players - 1u);
        for (std::size_t seat = players; seat < 4; ++seat)
            EXPECT_EQ(world.players[seat].state, PlayerState::gone);
        const assets::FigureTable figures = sample::installed_figures();
        Simulation sim(world, sample::Installation::get().buildings, figures, Rules{});
        while (world.time_ms < kLookOutMs) sim.tick();
        for (const std::uint8_t id : computers) {
            SCOPED_TRACE("computer " + std::to_string(id));
            EXPECT_EQ(world.players[id].state, PlayerState::active);
            const auto record =
                std::find_if(sim.computers.state->players.begin(), sim.computers.state->players.end(),
                             [&](const AiPlayer& p) { return p.player == id && !p.pirate; });
            // Stops the test before the end iterator could be dereferenced.
            ASSERT_NE(record, sim.computers.state->players.end());
            const Ship* ship = sim.computers.engine->settle_ship(*record);
            ASSERT_NE(ship, nullptr) << "it has no settling ship";
            const bool looked =
                std::any_of(world.islands.begin(), world.islands.end(),
                            [&](const WorldIsland& i) { return id < i.explored.size() && i.explored[id]; });
            EXPECT_TRUE(ship->target.kind != Target::kNothing || looked)
                << "its ship neither sails nor has seen land";
        }
    }
}

TEST(SampleEndlessComputers, EveryLargeIslandOffersAFirstCityASite) {
    std::optional<World> start = endless_start();
    ASSERT_TRUE(start.has_value());
    World& world = *start;
    const assets::FigureTable figures = sample::installed_figures();
    Simulation sim(world, sample::Installation::get().buildings, figures, Rules{});
    const std::vector<AiPlayer*> computers = landless_computers(sim, world);
    ASSERT_FALSE(computers.empty());
    const assets::BuildingType* kontor = sample::Installation::get().buildings.by_id(kKontorId);
    ASSERT_NE(kontor, nullptr);
    Engine& engine = *sim.computers.engine;
    // One landless computer stands for all of them; no tick has run, so the islands are judged as
    // the game starts.
    const AiPlayer& settler = *computers.front();
    std::size_t large = 0;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const auto island = static_cast<std::uint16_t>(i);
        // Large means a size class of 2 or more; islands that already hold anyone's city are
        // passed over as well.
        if (engine.island_size(island) < 2) continue;
        if (std::any_of(world.cities.begin(), world.cities.end(),
                        [&](const City& c) { return c.island == island; }))
            continue;
        SCOPED_TRACE("island " + std::to_string(i));
        ++large;
        const std::vector<Region> regions = engine.area_scan(island).regions;
        ASSERT_FALSE(regions.empty());
        // Only the largest region is tried, the first of them on a tie. The assertion above keeps
        // max_element from returning the end of an empty list.
        const Region region = *std::max_element(
            regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.size < b.size; });
        const Engine::SiteRules rules =
            engine.site_rules(settler, island, region, *kontor, engine.site_counts(island));
        EXPECT_TRUE(engine.choose_site(settler, rules).has_value());
    }
    // Guards against a pass in which every island was skipped and no site was ever sought.
    EXPECT_GE(large, 2u);
}

}  // namespace
}  // namespace tavro::sim::ai
