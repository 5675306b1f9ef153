/*
 * Checks how a World's factions go into the FACT section and come back out of it. Some tests write
 * a World with write_factions and read the bytes back with read_factions; others build the payload
 * by hand, to give the reader wrong counts and values. faction_header takes the longer way through
 * encode_sections and looks only at the frame, because the version and flags stand there and not
 * in the payload. A read gives two results, the value and whether the section was whole, and
 * damage shows as whole being false.
 */
#include "sim/save/faction_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/save/frame.h"
#include "sim/save/section_stream.h"
#include "sim/world/world.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The FACT section's version and flags in the stream of the World, if it has one.
struct FactionHeader {
    std::uint16_t version = 0;
    std::uint16_t flags = 0;
    // The tests compare whole optionals of this type, which needs an equality of its own.
    friend bool operator==(const FactionHeader&, const FactionHeader&) = default;
};

// Walks the frames of a complete savegame stream until the tag matches. An empty result means that
// the section was left out altogether, which is not the same as a section with version 0 and flags
// 0.
std::optional<FactionHeader> faction_header(const World& world, const assets::BuildingTable& table) {
    const Bytes stream = encode_sections(world, table, nullptr, TileMode::FullMap, {}, Origin::Savegame);
    halvkit::core::ByteReader in(stream);
    while (const auto frame = read_frame(in)) {
        if (frame->tag == tag_code("FACT")) return FactionHeader{frame->version, frame->flags};
    }
    return std::nullopt;
}

fixture::ReadBack<Decoded::FactionPart> factions_read(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_factions(in, version); });
}

Bytes factions_written(const World& world, std::uint16_t version) {
    return fixture::payload_of([&](Writer& w) { write_factions(w, world, version); });
}

// A faction entry of version 1 with that behaviour, then the players' bytes.
Bytes faction_payload(std::uint32_t count, std::uint8_t behaviour, const Bytes& players) {
    // An entry is the string, the behaviour byte and eleven 16-bit numbers, so 23 bytes follow the
    // string. The entries all share the string "f"; the 255 of them accepted at the end of
    // DamagedPayloads show that a repeat is no damage.
    return fixture::payload_of([&](Writer& w) {
        w.u32(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            w.string("f");
            w.u8(behaviour);
            for (int k = 0; k < 11; ++k) w.u16(1);
        }
        w.u8s(players);
    });
}

TEST(FactionSection, WrittenOnlyForFactionsOfTheGamesOwn) {
    const assets::BuildingTable table = fixture::standard_table();
    World world(16, 16);
    // The second argument is the player's faction. The kind nobody does not call for the section
    // by itself: with faction 2 there is none, with faction 4 below there is one.
    world.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::nobody, 2)};
    EXPECT_FALSE(has_own_factions(world));
    EXPECT_EQ(faction_header(world, table), std::nullopt);

    // The base factions and a neutral player: version 1, and a reader that
    // does not know it must refuse.
    world.players.push_back(fixture::make_player(PlayerKind::nobody, 4));
    EXPECT_TRUE(has_own_factions(world));
    EXPECT_EQ(faction_header(world, table), (FactionHeader{1, 1}));

    // A package faction without a neutral player may be skipped.
    world.players.pop_back();
    std::vector<Faction> more = base_factions();
    more.push_back(Faction{"pkg:guild", FactionBehaviour::settlers, {}, {}, 4, false, {}});
    world.set_factions(more);
    EXPECT_EQ(faction_header(world, table), (FactionHeader{1, 0}));

    // A scripted one needs version 2, always required.
    more.back().scripted = true;
    world.set_factions(more);
    EXPECT_EQ(factions_version(world), 2);
    EXPECT_EQ(faction_header(world, table), (FactionHeader{2, 1}));

    // A base faction that differs by one name only: the factions are the
    // game's own, but their names stay behind.
    std::vector<Faction> named = base_factions();
    named[1].names = {{"en", "Merchants"}};
    world.set_factions(named);
    EXPECT_TRUE(has_own_factions(world));
    const auto read = factions_read(factions_written(world, 1), 1);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.factions, base_factions());
}

TEST(FactionSection, FactionsCompareByEveryMemberAndTheirNamesInOrder) {
    // A faction of default values reads back as the default faction.
    World defaults(4, 4);
    defaults.set_factions({Faction{}});
    EXPECT_EQ(factions_read(factions_written(defaults, 2), 2).value.factions,
              std::vector<Faction>{Faction{}});

    Faction a;
    a.names = {{"en", "Guild"}, {"de", "Gilde"}};
    // b goes back to a before each change, so that a single difference has to make the two
    // unequal.
    Faction b = a;
    EXPECT_EQ(a, b);
    std::swap(b.names[0], b.names[1]);
    EXPECT_NE(a, b);
    b = a;
    b.names[1].second = "Zunft";
    EXPECT_NE(a, b);
    b = a;
    b.ship_scaling.max = 9;
    EXPECT_NE(a, b);
    b = a;
    b.scripted = true;
    EXPECT_NE(a, b);
}

TEST(FactionSection, EveryValueReadsBackAndVersionOneKnowsNoScripts) {
    const fixture::PlayersWorld game;
    const World& world = game.world;
    const auto v2 = factions_read(factions_written(world, 2), 2);
    ASSERT_TRUE(v2.whole);
    EXPECT_EQ(v2.value.factions, world.factions);
    EXPECT_EQ(v2.value.player_factions, (Bytes{0, 0, 1, 5, 3, 4, 6}));

    const Bytes v1 = factions_written(world, 1);
    // Version 2 adds one byte to each faction, the scripted flag, so the two payloads of one World
    // differ by exactly the number of factions.
    EXPECT_EQ(v1.size() + world.factions.size(), factions_written(world, 2).size());
    const auto read = factions_read(v1, 1);
    ASSERT_TRUE(read.whole);
    std::vector<Faction> unscripted = world.factions;
    for (Faction& f : unscripted) f.scripted = false;
    EXPECT_EQ(read.value.factions, unscripted);
    // Any byte but 0 is scripted.
    Bytes odd = factions_written(world, 2);
    // Counted from the end: one byte for each player, the four bytes of the player count, then the
    // scripted byte that closes the last faction. With the seven players of this World that is
    // index size - 12.
    const std::size_t guild_scripted = odd.size() - 4 - world.players.size() - 1;
    odd[guild_scripted] = 7;
    EXPECT_TRUE(factions_read(odd, 2).value.factions.back().scripted);
}

// A player whose faction lies beyond the list is saved with the faction the
// World counts it as.
TEST(FactionSection, APlayerOfAFactionBeyondTheListIsSavedWithTheFirst) {
    World world(4, 4);
    world.players = {fixture::make_player(PlayerKind::nobody, 4),
                     fixture::make_player(PlayerKind::human, 70)};
    const auto read = factions_read(factions_written(world, 1), 1);
    ASSERT_TRUE(read.whole);
    // Faction 4 is inside the list and stays, 70 becomes 0. The reader refuses an index beyond the
    // list, so a 70 written as it stands would damage the section.
    EXPECT_EQ(read.value.player_factions, (Bytes{4, 0}));
}

TEST(FactionSection, DamagedPayloads) {
    Bytes trailing = faction_payload(1, 0, {0});
    trailing.push_back(0);
    // The player count still says 2 once the last player's byte is gone.
    Bytes cut = faction_payload(2, 0, {0, 1});
    cut.pop_back();
    const struct {
        const char* what;
        Bytes payload;
    } cases[] = {
        {"a behaviour above neutral", faction_payload(1, 5, {0})},
        {"no faction", faction_payload(0, 0, {})},
        {"256 factions", faction_payload(256, 0, {})},
        {"a player of a faction that is not there", faction_payload(2, 0, {0, 2})},
        {"a count of factions above the bytes by 23", fixture::payload_of([](Writer& w) {
             // The count promises two factions, but the bytes end after one entry, without even a
             // player count.
             w.u32(2);
             w.string("f");
             w.u8(0);
             for (int k = 0; k < 11; ++k) w.u16(1);
         })},
        {"more players than bytes", fixture::payload_of([](Writer& w) {
             w.u32(1);
             w.string("f");
             w.u8(0);
             for (int k = 0; k < 11; ++k) w.u16(1);
             // Three players are announced and one byte follows.
             w.u32(3);
             w.u8(0);
         })},
        {"cut short", cut},
        {"a byte behind the players", trailing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(factions_read(c.payload, 1).whole);
    }
    // The largest values that still pass, next to the refused ones above: 255 factions against
    // 256, behaviour 4 against 5, and a player of faction 254, the last index in a list of 255.
    EXPECT_TRUE(factions_read(faction_payload(255, 4, {254, 0}), 1).whole);
}

}  // namespace
}  // namespace tavro::sim::save
