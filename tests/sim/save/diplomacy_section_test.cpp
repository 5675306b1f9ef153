/*
 * Writes a World's diplomacy to a payload in version 1 or 2, reads it back and checks the values
 * and byte counts. A payload is a four-byte player count, then for each player its relation to
 * every player, itself included, and a block of fixed size. Some tests change the World or the
 * finished bytes between the two steps. The result carries a `whole` flag, which the tests assert
 * before they compare any values.
 */
#include "sim/save/diplomacy_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The version is the caller's choice and not taken from diplomacy_version, so a test can write a
// World in a narrower version than it asks for.
Bytes diplomacy_payload(const World& world, std::uint16_t version) {
    return fixture::payload_of([&](Writer& w) { write_diplomacy(w, world, version); });
}

fixture::ReadBack<Diplomacy> read_diplomacy_back(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_diplomacy(in, version); });
}

TEST(DiplomacySection, TheRelationsEventsAndLastAttackersComeBack) {
    const fixture::ForcesWorld forces;
    const World& world = forces.world;
    ASSERT_EQ(diplomacy_version(world), 2);
    const auto read = read_diplomacy_back(diplomacy_payload(world, 2), 2);
    ASSERT_TRUE(read.whole);
    Diplomacy expected = world.diplomacy;
    // The section does not carry player_link: the reader sets 255 for each player, so the expected
    // copy needs the same before whole tables are compared.
    expected.player_link.assign(world.players.size(), 255);
    EXPECT_EQ(read.value, expected);
    EXPECT_EQ(read.value.relation(0, 0), world.diplomacy.relation(0, 0));  // a player with itself
}

// 22 bytes a relation, 23 once some pair is allied or offers it.
TEST(DiplomacySection, AnAllianceWidensEveryRelation) {
    World world(8, 8);
    world.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer),
                     fixture::make_player(PlayerKind::computer)};
    world.diplomacy.reset(world.players, world.factions);
    EXPECT_EQ(diplomacy_version(world), 1);
    const std::size_t block = 32 * 10 + 1;
    // Three players have nine relations: 4 + 3 * (66 + 321) = 1165 bytes here and 4 + 3 * (69 +
    // 321) = 1174 in version 2, one more byte for each relation.
    EXPECT_EQ(diplomacy_payload(world, 1).size(), 4 + 3 * (3 * 22 + block));
    // One direction of one pair is set, and only as an offer; that is enough to ask for version 2.
    world.diplomacy.relation(2, 1).alliance = treaty_offered;
    EXPECT_EQ(diplomacy_version(world), 2);
    EXPECT_EQ(diplomacy_payload(world, 2).size(), 4 + 3 * (3 * 23 + block));
    const auto read = read_diplomacy_back(diplomacy_payload(world, 2), 2);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.relation(2, 1).alliance, treaty_offered);
    // Version 1 leaves alliances out.
    const auto first = read_diplomacy_back(diplomacy_payload(world, 1), 1);
    ASSERT_TRUE(first.whole);
    EXPECT_EQ(first.value.relation(2, 1).alliance, treaty_none);
}

TEST(DiplomacySection, StatesAreMaskedAndUnknownEventsEmptied) {
    World world(8, 8);
    world.players = {fixture::make_player(PlayerKind::human)};
    world.diplomacy.reset(world.players, world.factions);
    DiplomacyEvents events{};
    // Type 14 reads back as 0 while 13 survives, so the limit of known types lies between them.
    events[0] = DiplomacyEvent{14, 0, 5};
    events[1] = DiplomacyEvent{13, 0, 6};
    world.diplomacy.set_events(0, events);
    Bytes payload = diplomacy_payload(world, 2);
    // The count fills bytes 0 to 3, so relation (0, 0) starts at 4 and its alliance byte is at 6.
    // Two bits of each are kept: 7 & 3 = 3 and 0xFE & 3 = 2.
    payload[4] = 7;  // the peace state
    payload[6] = 0xFE;
    const auto read = read_diplomacy_back(payload, 2);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.relation(0, 0).peace, 3);
    EXPECT_EQ(read.value.relation(0, 0).alliance, 2);
    EXPECT_EQ(read.value.events(0)[0].type, 0);
    EXPECT_EQ(read.value.events(0)[1].type, 13);
}

TEST(DiplomacySection, CountsAndLengthsThatAreRefused) {
    const World none(8, 8);
    EXPECT_EQ(diplomacy_payload(none, 1), Bytes(4, 0));
    const auto empty = read_diplomacy_back(Bytes(4, 0), 1);
    ASSERT_TRUE(empty.whole);
    EXPECT_EQ(empty.value.player_count, 0u);
    EXPECT_FALSE(read_diplomacy_back(Bytes{0, 1, 0, 0}, 1).whole);  // 256 players
    EXPECT_FALSE(read_diplomacy_back(Bytes{0, 0}, 1).whole);
    World one(8, 8);
    one.players = {fixture::make_player(PlayerKind::human)};
    one.diplomacy.reset(one.players, one.factions);
    Bytes payload = diplomacy_payload(one, 1);
    EXPECT_TRUE(read_diplomacy_back(payload, 1).whole);
    // The length has to match the count exactly: one byte less and one byte more both fail.
    EXPECT_FALSE(read_diplomacy_back(Bytes(payload.begin(), payload.end() - 1), 1).whole);
    payload.push_back(0);
    EXPECT_FALSE(read_diplomacy_back(payload, 1).whole);
}

// A table never sized for the World's players is written for them, each
// pair as the table answers it.
TEST(DiplomacySection, ATableNotSizedForThePlayersIsWrittenForThem) {
    // There is no diplomacy.reset here, so the count of 2 has to come from world.players.
    World world(8, 8);
    world.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer)};
    const auto read = read_diplomacy_back(diplomacy_payload(world, 1), 1);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.player_count, 2u);
    EXPECT_EQ(read.value.relation(0, 1), Relation{});
    EXPECT_EQ(read.value.last_attacker, (std::vector<std::uint8_t>{255, 255}));
}

}  // namespace
}  // namespace tavro::sim::save
