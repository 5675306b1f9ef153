/*
 * Checks how players are written to and read from their section, where one code byte stands for
 * both the kind and the faction of a seat. Cases that need faulty or unusual bytes build the
 * payload by hand with play_entry and players_payload, while the others let write_players produce
 * it from a World. The code is chosen by the behaviour of the faction, so the World of coded_world
 * carries package factions behind the base ones. Reading knows the base factions only, which means
 * that a package faction does not survive the way there and back.
 */
#include "sim/save/player_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/world/world.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One entry as its fields come: kind code, banner, money, name, unlock word,
// castle and cathedral, arches and monuments.
void play_entry(Writer& out, std::uint8_t code, const std::string& name = "") {
    out.u8(code);
    out.u16(0x0102);
    out.i32(-5);
    out.string(name);
    out.u32(0xA0B0C0D0);
    out.u8(1);
    out.u8(0);
    out.u16(2);
    out.u16(1);
    out.u16(4);
    out.u16(3);
}

// The claimed count and the number of entries present are given apart, so that a case can claim
// more players than it holds. An entry without a name takes 25 bytes: 1 + 2 + 4 for code, banner
// and money, 4 for the name's length, 4 for the unlock word, 2 single bytes and 4 x 2 for the
// limits and counts.
Bytes players_payload(std::uint32_t count, std::uint32_t entries, std::uint8_t code = 0) {
    return fixture::payload_of([&](Writer& w) {
        w.u32(count);
        for (std::uint32_t i = 0; i < entries; ++i) play_entry(w, code);
    });
}

fixture::ReadBack<std::vector<Player>> players_read(const Bytes& payload) {
    return fixture::read_payload(payload, [](Reader& in) { return read_players(in); });
}

// The count of players fills bytes 0 to 3, so the first entry's code is byte 4. The World needs at
// least one player, or at() throws.
std::uint8_t first_code(const World& world) {
    return fixture::payload_of([&](Writer& w) { write_players(w, world); }).at(4);
}

// The factions of the cases: the base five, a package pirates faction (5)
// and a package settlers faction (6).
World coded_world() {
    World world(8, 8);
    std::vector<Faction> factions = base_factions();
    Faction corsairs;
    corsairs.id = "pkg:corsairs";
    corsairs.behaviour = FactionBehaviour::pirates;
    factions.push_back(corsairs);
    factions.push_back(Faction{"pkg:guild", FactionBehaviour::settlers, {}, {}, 4, true, {}});
    world.set_factions(std::move(factions));
    return world;
}

// The behaviour of the faction goes before the kind: a computer of faction 5, which behaves as
// pirates, gets code 3 and not 1. Only for settlers does the kind decide, and there everything but
// a computer gets 0. An index beyond the list, such as 9 of 7 factions, is taken as faction 0.
TEST(PlayerSection, EachSeatIsWrittenWithItsKindCode) {
    const struct {
        const char* what;
        PlayerKind kind;
        std::uint8_t faction;
        std::uint8_t code;
    } cases[] = {
        {"a person", PlayerKind::human, 0, 0},
        {"a computer", PlayerKind::computer, 0, 1},
        {"a party of the settlers counts as a person", PlayerKind::nobody, 0, 0},
        {"the free trader", PlayerKind::nobody, 1, 2},
        {"the pirates", PlayerKind::nobody, 2, 3},
        {"a computer of a package pirates faction", PlayerKind::computer, 5, 3},
        {"the natives", PlayerKind::nobody, 3, 4},
        {"the neutral player", PlayerKind::nobody, 4, 5},
        {"a computer of a package settlers faction", PlayerKind::computer, 6, 1},
        {"a computer of a faction beyond the list", PlayerKind::computer, 9, 1},
        {"a party of a faction beyond the list", PlayerKind::nobody, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World world = coded_world();
        world.players = {fixture::make_player(c.kind, c.faction)};
        EXPECT_EQ(first_code(world), c.code);
    }
}

// Codes above 5 are not refused but read as a person of the first faction. Code 3 gives faction 2
// even if a package faction of index 5 was written.
TEST(PlayerSection, EachKindCodeReadsAsAKindAndABaseFaction) {
    const struct {
        std::uint8_t code;
        PlayerKind kind;
        std::uint8_t faction;
    } cases[] = {
        {0, PlayerKind::human, 0},  {1, PlayerKind::computer, 0}, {2, PlayerKind::nobody, 1},
        {3, PlayerKind::nobody, 2}, {4, PlayerKind::nobody, 3},   {5, PlayerKind::nobody, 4},
        {6, PlayerKind::human, 0},  {255, PlayerKind::human, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.code});
        const auto read = players_read(players_payload(1, 1, c.code));
        ASSERT_TRUE(read.whole);
        ASSERT_EQ(read.value.size(), 1u);
        const Player& player = read.value[0];
        EXPECT_EQ(player.kind, c.kind);
        EXPECT_EQ(player.faction, c.faction);
        // Everything the section does not carry stays at its default.
        Player expected;
        // These values are the ones play_entry writes. Comparing whole players also shows a field
        // that the reader set without having data for it.
        expected.kind = c.kind;
        expected.faction = c.faction;
        expected.colour = 0x0102;
        expected.gold = -5;
        expected.unlocked[0] = 0xA0B0C0D0;
        expected.built_once_a = 1;
        expected.group13_limit = 2;
        expected.group13_count = 1;
        expected.group14_limit = 4;
        expected.group14_count = 3;
        EXPECT_EQ(player, expected);
    }
}

TEST(PlayerSection, NamesAreTakenByteForByte) {
    World world = coded_world();
    Player odd;
    // The length is passed along because the string would otherwise end at the zero byte and lose
    // the z.
    odd.name = std::string("\xE4\x80\x00z", 4);  // Windows-1252 and a zero byte, as the World keeps them
    world.players = {odd, Player{}};
    const Bytes payload = fixture::payload_of([&](Writer& w) { write_players(w, world); });
    // The count, then code, banner and money, then the name's length and bytes.
    EXPECT_EQ(Bytes(payload.begin() + 11, payload.begin() + 19), (Bytes{4, 0, 0, 0, 0xE4, 0x80, 0, 'z'}));
    // The second entry starts at byte 33: the count (4), code, banner and money (7), the name with
    // its length (4 + 4), the unlock word (4), two single bytes and four numbers of two bytes (8).
    // Its name length stands seven bytes further on, at 40 to 43.
    const std::size_t second = 4 + 7 + 8 + 4 + 2 + 8;
    EXPECT_EQ(Bytes(payload.begin() + second + 7, payload.begin() + second + 11), (Bytes{0, 0, 0, 0}));
    const auto read = players_read(payload);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value[0].name, odd.name);
    EXPECT_EQ(read.value[1].name, "");
}

TEST(PlayerSection, CountsAndShortData) {
    EXPECT_TRUE(players_read(players_payload(255, 255)).whole);
    EXPECT_EQ(players_read(players_payload(255, 255)).value.size(), 255u);
    // The 256 entries are all present, so only the limit of 255 refuses them. In the second case
    // two entries leave 2 x 25 = 50 bytes, and 50 / 8 is 6, which a count of 7 exceeds.
    const struct {
        const char* what;
        Bytes payload;
    } damaged[] = {
        {"256 players", players_payload(256, 256)},
        {"a count above the bytes left by eight", players_payload(7, 2)},
        {"an entry cut short",
         [] {
             Bytes b = players_payload(2, 2);
             b.pop_back();
             return b;
         }()},
        {"a byte behind the last entry",
         [] {
             Bytes b = players_payload(1, 1);
             b.push_back(0);
             return b;
         }()},
        {"no count", Bytes{1, 0, 0}},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(players_read(c.payload).whole);
    }
    // A count the bytes cannot hold reads no player at all.
    EXPECT_TRUE(players_read(players_payload(0xFFFFFFFF, 1)).value.empty());
}

TEST(PlayerSection, ANeutralPlayer) {
    World world = coded_world();
    // Neither a person nor a computer of a pirates faction makes a neutral player.
    world.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer, 5)};
    EXPECT_FALSE(has_neutral_player(world));
    world.players.push_back(fixture::make_player(PlayerKind::nobody, 4));
    EXPECT_TRUE(has_neutral_player(world));
    // A faction beyond the list counts as the first.
    world.players.pop_back();
    world.players.push_back(fixture::make_player(PlayerKind::nobody, 40));
    EXPECT_FALSE(has_neutral_player(world));
    std::vector<Faction> neutral_first = world.factions;
    // With the neutral faction moved to the front, the same index 40 now falls back to it, so the
    // answer follows the list of the World and not a fixed index.
    std::swap(neutral_first[0], neutral_first[4]);
    world.factions = neutral_first;
    world.players = {fixture::make_player(PlayerKind::nobody, 40)};
    EXPECT_TRUE(has_neutral_player(world));
}

}  // namespace
}  // namespace tavro::sim::save
