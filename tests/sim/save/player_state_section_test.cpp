/*
 * Checks the section that holds the further state of each player, in its five versions. Each
 * version appends fields to the entry of the one before, and player_state_version picks the lowest
 * that loses nothing of any player. Writer and reader are both told the version, because the
 * payload itself does not name it; a wrong one would split the bytes at the wrong places.
 */
#include "sim/save/player_state_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/world/world.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

fixture::ReadBack<std::vector<Player>> states_read(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_player_state(in, version); });
}

Bytes states_written(const World& world, std::uint16_t version) {
    return fixture::payload_of([&](Writer& w) { write_player_state(w, world, version); });
}

// The entry grows from 23 bytes by 10 for the mood, 1 for the gate mode, 8 for the player id and 1
// for the cheat switch, which makes 33, 34, 42 and 43.
TEST(PlayerStateSection, TheLowestVersionThatHoldsThePlayersAndItsEntrySize) {
    const struct {
        const char* what;
        void (*change)(Player&);
        std::uint16_t version;
        std::size_t entry;
    } cases[] = {
        {"nothing but the first fields", [](Player& p) { p.victories = 9; }, 1, 23},
        {"mood flags", [](Player& p) { p.set_character(Player::kOwnSizeRule); }, 2, 33},
        {"a mood size", [](Player& p) { p.own_size_target() = 1; }, 2, 33},
        {"a mood level", [](Player& p) { p.partner_development_limit() = 1; }, 2, 33},
        {"gate mode alone", [](Player& p) { p.gates_closed() = 1; }, 3, 34},
        {"a player id alone", [](Player& p) { p.player_id = 77; }, 4, 42},
        {"a cheat switch", [](Player& p) { p.cheat_switch() = 1; }, 5, 43},
        {"a cheat switch and everything before",
         [](Player& p) {
             p.cheat_switch() = 2;
             p.player_id = 1;
             p.gates_closed() = 1;
             p.state_int = 3;
         },
         5, 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World world(4, 4);
        world.players.resize(3);
        // Only the middle one of three players is changed. That is enough to raise the version for
        // all, and the untouched first must still read back as a default player.
        c.change(world.players[1]);
        ASSERT_EQ(player_state_version(world), c.version);
        const Bytes payload = states_written(world, c.version);
        EXPECT_EQ(payload.size(), 4 + 3 * c.entry);
        const auto read = states_read(payload, c.version);
        ASSERT_TRUE(read.whole);
        ASSERT_EQ(read.value.size(), 3u);
        EXPECT_EQ(read.value[1], world.players[1]);
        EXPECT_EQ(read.value[0], Player{});
    }
    // Without players nothing asks for more than version 1.
    EXPECT_EQ(player_state_version(World(4, 4)), 1);
}

TEST(PlayerStateSection, TheFieldsInTheirOrder) {
    World world(4, 4);
    Player p;
    p.mission = 2;
    p.state = PlayerState::defeated;
    p.won = 1;
    p.victories = 0x0102;
    p.bankrupt_rounds = 3;
    p.empty_rounds = 4;
    p.purchases = -2;
    p.sales = 0x0506;
    p.set_character(0x00010010);
    p.state_short_a = 0x0708;
    p.state_short_b = 0x090A;
    // The four bytes do not stay together: the first two belong to version 2, the third is the
    // gate mode of version 3, and the fourth is the cheat switch of version 5, behind the player
    // id.
    p.state_bytes = {0x0B, 0x0C, 1, 2};
    p.player_id = 0x0D;
    world.players = {p};
    // The player id comes before the cheat switch.
    const Bytes expected = {1,    0,    0,    0,    2,    1, 1,    2, 1, 3, 4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 6,    5,    0, 0,    0, 0, 0, 0, 0x10, 0,    1,    0,    8,
                            7,    0x0A, 0x09, 0x0B, 0x0C, 1, 0x0D, 0, 0, 0, 0, 0,    0,    0,    2};
    EXPECT_EQ(states_written(world, 5), expected);
    EXPECT_EQ(states_read(expected, 5).value, world.players);
}

TEST(PlayerStateSection, ReadingTakesFlagsAsOneAndRefusesAStandingAboveThree) {
    World world(4, 4);
    world.players.resize(1);
    world.players[0].gates_closed() = 1;
    Bytes payload = states_written(world, 3);
    // Offsets count from the entry's start behind the four bytes of the count. The state is byte
    // 1, won is byte 2, and the gate mode is byte 33, right after the 33 bytes of version 2.
    payload[4 + 2] = 7;   // won
    payload[4 + 33] = 9;  // gate mode
    auto read = states_read(payload, 3);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value[0].won, 1);
    EXPECT_EQ(read.value[0].gates_closed(), 1);
    for (const std::uint8_t state : {0, 1, 2}) {
        payload[4 + 1] = state;
        read = states_read(payload, 3);
        EXPECT_TRUE(read.whole);
        EXPECT_EQ(read.value[0].state, static_cast<PlayerState>(state));
    }
    // 3 is the first value refused; 0 to 2 were read just before from the same payload.
    payload[4 + 1] = 3;
    EXPECT_FALSE(states_read(payload, 3).whole);
}

// The count is bounded by the entry size of the version read: a count that
// fits the smaller entries of version 1 is too large for version 5's.
TEST(PlayerStateSection, TheCountFitsTheEntriesOfItsVersion) {
    World world(4, 4);
    world.players.resize(2);
    const Bytes first = states_written(world, 1);  // 4 + 2 x 23 bytes
    Bytes claimed = first;
    // Three entries would need 69 bytes where 46 follow the count.
    claimed[0] = 3;
    EXPECT_FALSE(states_read(claimed, 1).whole);
    Bytes two_of_five = first;
    EXPECT_FALSE(states_read(two_of_five, 5).whole);  // 46 bytes hold one entry of 43
    EXPECT_TRUE(states_read(two_of_five, 5).value.empty());
    // A byte left over behind the last entry refuses the section as well.
    Bytes left = first;
    left.push_back(0);
    EXPECT_FALSE(states_read(left, 1).whole);
    EXPECT_FALSE(states_read(Bytes{2, 0}, 1).whole);
    // Default players fit every version, so each layout must read back what was written in it.
    for (std::uint16_t version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        EXPECT_TRUE(states_read(states_written(world, version), version).whole);
    }
}

}  // namespace
}  // namespace tavro::sim::save
