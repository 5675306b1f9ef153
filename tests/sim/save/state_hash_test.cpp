#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/simulation.h"
#include "tests/sim/build_site.h"

namespace tavro::sim {
namespace {

using namespace fixture;
using S = Settlements;

// The state hash tells twins apart in every part of the game it carries:
// each change below, made to one of two equal games, gives a hash of its own,
// and the kept hash (its block hashes cached between calls) agrees with one
// made anew.
TEST(StateHash, EachPartATwinCanDifferInChangesIt) {
    const struct {
        const char* part;
        void (*change)(S&);
    } cases[] = {
        {"a player's money", [](S& s) { s.world.players[S::kPerson].gold += 5; }},
        {"a player's name", [](S& s) { s.world.players[S::kComputer].name = "Other"; }},
        {"a player's unlocked groups", [](S& s) { s.world.players[S::kPerson].unlocked[0] ^= 4; }},
        {"a player's special buildings", [](S& s) { ++s.world.players[S::kPerson].group14_count; }},
        {"a road laid",
         [](S& s) { ASSERT_TRUE(s.map().build(s.type(kRoad), 6, 1, 0, 0, 0, S::kHome).ok()); }},
        {"a house standing", [](S& s) { s.stand(kHouse, 8, 1, S::kHome); }},
        {"a tile's rotation",
         [](S& s) { ASSERT_TRUE(s.map().build(s.type(kRoad), 6, 1, 1, 0, 0, S::kHome).ok()); }},
        {"a tile changing hands", [](S& s) { s.map().set_owner(2, 2, S::kComputer, S::kTown); }},
        {"a tile of the last, narrow block", [](S& s) { s.map().set_owner(23, 15, S::kPerson, S::kHome); }},
        {"a piece of the ground layer", [](S& s) { s.ground(kRoad, 10, 14); }},
        {"a blueprint",
         [](S& s) {
             s.world.blueprints.push_back({S::kPerson, 0, kHouse, 6, 5, 0, 0});
         }},
        {"a blueprint's rotation",
         [](S& s) {
             s.world.blueprints.push_back({S::kPerson, 0, kHouse, 6, 5, 0, 0});
             s.world.blueprints.back().rotation = 1;
         }},
        {"a city building automatically",
         [](S& s) {
             s.world.blueprint_auto.push_back({S::kPerson, 0, S::kHome});
         }},
        {"a player's defeats", [](S& s) { ++s.world.players[S::kPerson].victories; }},
        {"a player's gate mode", [](S& s) { s.world.players[S::kComputer].gates_closed() = 1; }},
        {"a faction of a package",
         [](S& s) {
             std::vector<Faction> more = s.world.factions;
             more.push_back(Faction{"pkg:guild", FactionBehaviour::settlers, {}, {}, 4, false, {}});
             s.world.set_factions(more);
         }},
        {"a random draw", [](S& s) { (void)s.world.random[3].next(); }},
        {"a house cycle", [](S& s) { s.world.house_clocks[2] += 50; }},
        {"the next disaster's number", [](S& s) { ++s.world.next_disaster_number; }},
        {"the pirates' period", [](S& s) { s.world.scenario_value += 60; }},
        {"an island's epoch", [](S& s) { s.world.islands[0].epoch ^= 1; }},
        {"the rules", [](S& s) { s.game().rules.moving = 2; }},
        {"the running state", [](S& s) { s.game().production_clock += 50; }},
    };
    S base;
    const std::uint64_t before = base.game().state_hash();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        S twin;
        ASSERT_EQ(twin.game().state_hash(), before) << "equal games hash alike";
        c.change(twin);
        const std::uint64_t kept = twin.game().state_hash();
        EXPECT_NE(kept, before);
        EXPECT_EQ(kept, twin.game().state_hash_anew());
    }
}

// The map's block hashes are made once and reused while the blocks stay as
// they were: hashing twice gives the same hash, and so does a twin whose
// cache is new.
TEST(StateHash, KeptBlockHashesMatchFreshOnes) {
    S a;
    S b;
    const std::uint64_t first = a.game().state_hash();
    EXPECT_EQ(a.game().state_hash(), first);
    a.map().set_owner(0, 0, S::kComputer, S::kTown);
    b.map().set_owner(0, 0, S::kComputer, S::kTown);
    b.map().set_owner(1, 0, S::kComputer, S::kTown);
    b.map().set_owner(1, 0, S::kPerson, S::kHome);
    EXPECT_NE(a.game().state_hash(), first);
    EXPECT_EQ(a.game().state_hash(), b.game().state_hash());
    EXPECT_EQ(a.game().state_hash(), a.game().state_hash_anew());
}

// The checked hash is the kept one, and it and the check of the map alone
// tell a kept block hash gone stale: block hashes handed over from a twin
// serve for the blocks neither changed, and a cell changed behind its block's
// revision is found where the kept hash alone would go on unchanged.
TEST(StateHash, TheCheckedHashFindsAKeptBlockHashGoneStale) {
    struct Case {
        const char* name;
        void (*change)(S&);
        bool in_step;
    };
    const Case cases[] = {
        {"nothing changed", [](S&) {}, true},
        {"a tile changing hands", [](S& s) { s.map().set_owner(1, 0, S::kComputer, S::kTown); }, true},
        {"a road laid", [](S& s) { ASSERT_TRUE(s.map().build(s.type(kRoad), 6, 1, 0, 0, 0, S::kHome).ok()); },
         true},
        {"a cell changed behind its revision", [](S& s) { s.map().cell(2, 2).owner = S::kComputer; }, false},
    };
    S source;
    (void)source.game().state_hash();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S twin;
        twin.world = source.world;  // the same blocks at the same revisions
        twin.game().keep_block_hashes(source.game().block_hashes());
        c.change(twin);
        EXPECT_EQ(twin.game().block_hashes_in_step(), c.in_step);
        const Simulation::CheckedHash checked = twin.game().state_hash_checked();
        EXPECT_EQ(checked.blocks_in_step, c.in_step);
        EXPECT_EQ(checked.hash, twin.game().state_hash());
        EXPECT_EQ(checked.hash == twin.game().state_hash_anew(), c.in_step);
    }
}

}  // namespace
}  // namespace tavro::sim
