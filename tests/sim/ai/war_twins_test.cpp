// A war between two computers runs alike in twins, a codec-fed twin and a
// game reloaded halfway: the conqueror declares it at once and looks at it
// twice, ten and twenty minutes on, while the island watch, the diplomacy
// rounds and the pirates' step go on; the notices they push are compared
// too, which the Worlds' comparison leaves out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::ai {
namespace {

constexpr std::uint8_t kTwinPerson = 0;
constexpr std::uint8_t kConqueror = 1;
constexpr std::uint8_t kVictim = 2;
constexpr std::uint8_t kTwinPirates = 3;

// The person on island 2, the two computers on islands 0 and 1 with eight
// swordsmen and one at home, and the pirates with a sloop at sea.
fixture::Game war_game() {
    fixture::Game game(3, 0);
    World& w = game.world;
    game.figures = fixture::army_figures();
    w.factions = base_factions();
    w.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer),
                 fixture::make_player(PlayerKind::computer),
                 fixture::make_player(PlayerKind::nobody, fixture::kPirates)};
    w.players[kTwinPerson].unlocked[0] = 1u << 24;  // ship step 2: the pirates may found a nest
    w.players[kConqueror].gold = 20000;
    w.players[kVictim].gold = 5000;
    w.diplomacy.reset(w.players, w.factions);
    w.add_city(fixture::make_city(0, 0, kConqueror));
    w.add_city(fixture::make_city(1, 0, kVictim));
    w.add_city(fixture::make_city(2, 0, kTwinPerson));
    for (std::int32_t i = 0; i < 8; ++i)
        w.add_soldier(fixture::soldier_at(kConqueror, fixture::kSwordsman, 0, 3 + i % 4, 4 + i / 4));
    w.add_soldier(fixture::soldier_at(kVictim, fixture::kSwordsman, 1, 14, 4));
    w.add_ship(fixture::sloop_with(kTwinPirates, {0, 0}));
    return game;
}

AiPlayer* record_of(Simulation& game, std::uint8_t player) {
    for (AiPlayer& p : game.computers.state->players) {
        if (p.player == player) return &p;
    }
    return nullptr;
}

struct Seen {
    std::vector<DiplomacyNotice> notices;
    std::vector<std::uint8_t> computers;  // the saved part
    friend bool operator==(const Seen&, const Seen&) = default;
};

TEST(WarTwins, AWarAndTwoLooksAtItAreTheSameInEveryGame) {
    const fixture::Game game = war_game();
    fixture::TwinRun run(game.world, game.buildings, game.figures, Rules{});
    run.compare_every(2000);
    // A conqueror grown enough for war, whose first step comes at once.
    run.at(0, [](Simulation& s) {
        AiPlayer* p = record_of(s, kConqueror);
        ASSERT_NE(p, nullptr);
        p->character = Character::conqueror;
        p->top_stage = 31;
        p->step_timer = 0;
    });
    std::vector<Seen> seen;
    constexpr std::uint64_t kTicks = 24100;
    run.at(kTicks - 1, [&](Simulation& s) {
        halvkit::core::ByteWriter out;
        s.computers.save(out);
        seen.push_back(Seen{s.world.diplomacy.notices.entries, out.bytes});
    });
    run.run(kTicks, 12000);
    ASSERT_EQ(run.games(), 4u);
    ASSERT_EQ(seen.size(), 4u);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        // The fourth game came back from a savegame halfway, which keeps no
        // notices (events for the interface): the war's were told before.
        if (i != 3) {
            EXPECT_EQ(seen[i].notices, seen[0].notices);
        }
        EXPECT_EQ(seen[i].computers, seen[0].computers);
    }
    const AiPlayer* conqueror = record_of(run.first(), kConqueror);
    ASSERT_NE(conqueror, nullptr);
    EXPECT_EQ(conqueror->war_target, kVictim);
    EXPECT_EQ(conqueror->war_looks, 2);
    EXPECT_EQ(std::as_const(run.world().diplomacy).relation(kConqueror, kVictim).peace, treaty_none);
    EXPECT_FALSE(seen[0].notices.empty());
    // The pirates set out for a nest.
    const AiPlayer* pirates = record_of(run.first(), kTwinPirates);
    ASSERT_NE(pirates, nullptr);
    EXPECT_TRUE(pirates->settlement.active);
}

}  // namespace
}  // namespace tavro::sim::ai
