// The decision log's lines of the island choice, in the program CTest runs
// with TAVRO_AI_LOG set: the passes that find nothing, and in the sample game
// the two treaty partners, who find no island for a first city and give
// their ships to the pirates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/supply_fixture.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim::ai {
namespace {

using log_test::logged;

using fixture::SupplyGame;

// The supply world's three small islands, all known: no pass finds one.
TEST(IslandLog, PassesThatFindNothingAskForLessAndAtLastGiveUp) {
    SupplyGame t;
    t.w().players[SupplyGame::kComputer].gold = 1'000'000;
    for (WorldIsland& isle : t.w().islands) isle.set_explored(SupplyGame::kComputer);
    t.ship(SupplyGame::kComputer, 40, 40);
    Settlement& s = t.p().settlement;
    s.active = true;
    s.crop = 0;
    s.need = 350;
    s.min_need = 300;
    s.island_cursor = 0xFFFF;
    EXPECT_TRUE(logged([&] { t.e().pick_island(t.p()); }).empty());
    EXPECT_EQ(s.need, 300);
    EXPECT_EQ(logged([&] { t.e().pick_island(t.p()); }),
              (std::vector<std::string>{"[ai 1 100s] no island found for a colony"}));

    // An unknown sea island of size class 2 is explored for at the pass's end.
    SupplyGame u;
    u.w().players[SupplyGame::kComputer].gold = 1'000'000;
    WorldIsland sea = fixture::make_island(4, 37, 27, 7, 7, u.g.game.buildings.by_id(fixture::kSea));
    sea.template_number = 1;
    sea.size_class = 2;
    ASSERT_TRUE(u.w().add_island(std::move(sea), &u.g.game.buildings).ok());
    u.ship(SupplyGame::kComputer, 40, 40);
    Settlement& v = u.p().settlement;
    v.active = true;
    v.crop = 47;
    v.need = 1800;
    v.min_need = 300;
    v.island_cursor = 0xFFFF;
    EXPECT_EQ(logged([&] { u.e().pick_island(u.p()); }),
              (std::vector<std::string>{"[ai 1 100s] exploring for an island (need 1800, crop 47)"}));

    // A choice names the island.
    SupplyGame w;
    w.w().islands[2].set_explored(SupplyGame::kComputer);
    w.w().islands[2].template_number = 1;
    w.w().islands[2].size_class = 2;
    w.ship(SupplyGame::kComputer, 40, 40);
    Settlement& c = w.p().settlement;
    c.active = true;
    c.need = 64;
    c.island_cursor = 0xFFFF;
    EXPECT_EQ(logged([&] { w.e().pick_island(w.p()); }),
              (std::vector<std::string>{"[ai 1 100s] settles island 2 (need 64, crop 0)"}));
}

// The partners' ships, each with its owner, at the start.
struct PartnerShip {
    std::uint8_t owner = 0;
    std::uint32_t ship = 0;
};

TEST(IslandLog, TheSamplesTreatyPartnersFindNoIslandAndGiveTheirShipsToThePirates) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    World world = loaded.value();
    const assets::FigureTable figures = sample::installed_figures();
    Simulation sim(world, sample::Installation::get().buildings, figures, Rules{});
    const std::uint8_t pirates = world.first_of(FactionBehaviour::pirates);
    ASSERT_LT(pirates, world.players.size());

    std::vector<PartnerShip> partners;
    for (const AiPlayer& p : sim.computers.state->players) {
        if (p.pirate || p.has_home) continue;
        for (const Ship& ship : world.ships) {
            if (ship.owner == p.player && Engine::usable_ship(ship)) partners.push_back({p.player, ship.id});
        }
    }
    ASSERT_EQ(partners.size(), 2u);
    const auto handed_over = [&] {
        return std::all_of(partners.begin(), partners.end(), [&](const PartnerShip& s) {
            const Ship* ship = world.ship(s.ship);
            return ship != nullptr && ship->owner == pirates;
        });
    };
    const std::uint64_t start = world.time_ms;
    std::uint64_t ticks = 0;
    const std::vector<std::string> lines = logged([&] {
        for (; ticks < 7200 && !handed_over(); ++ticks) sim.tick();
    });
    ASSERT_TRUE(handed_over());
    EXPECT_LT(world.time_ms - start, 6u * 60'000);  // within the first game minutes

    for (const PartnerShip& s : partners) {
        SCOPED_TRACE(static_cast<int>(s.owner));
        const std::string player = "[ai " + std::to_string(s.owner) + " ";
        const auto from = [&](const std::string& text) {
            return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.rfind(player, 0) == 0 && line.find("] " + text) != std::string::npos;
            });
        };
        const auto failed = from("no island found for a colony");
        const auto gone =
            from("no island for a city: ship " + std::to_string(s.ship) + " goes to the pirates");
        ASSERT_NE(failed, lines.end());
        ASSERT_NE(gone, lines.end());
        EXPECT_LT(failed, gone);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
