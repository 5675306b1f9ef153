/*
 * Checks that a fleet written to bytes and read back is the same fleet, that each of the five row
 * layouts loads, and that a refused load leaves the fleet as it was. The bytes do not carry their
 * version, so a test asks state_version() and hands the answer to load() together with them. Apart
 * from the exploring state the bytes hold nothing of the ships, so the reading fleet needs a world
 * that already has them. Snapshots taken before and after, or from two fleets, are compared as a
 * whole.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/fleet/fleet.h"
#include "tests/sim/fleet_fixture.h"
#include "tests/sim/voyage_fixture.h"

namespace tavro::sim {
namespace {

using fixture::FleetWorld;
using halvkit::core::ByteReader;
using halvkit::core::ByteWriter;
using halvkit::core::ErrorKind;
using Bytes = std::vector<std::uint8_t>;

// A fleet with every saved field set and two exploring ships.
struct SavedFleet {
    FleetWorld sea{64, 64};
    std::uint32_t scout = 0;
    std::uint32_t idle = 0;

    // The ships and their exploring state go in before start(); the fleet's own values follow it,
    // since building a fleet sets some of them, such as the name cursor. The flag decides whether
    // there are visits, and with them whether the fleet saves as version 5 or 4.
    explicit SavedFleet(bool visited) {
        scout = sea.add(0, 10, 10);
        idle = sea.add(0, 12, 10);
        const std::uint32_t second = sea.add(1, 14, 10);
        sea.ship(scout).exploring = 3;
        sea.ship(scout).explore_due_ms = -5;
        sea.ship(second).exploring = 1;
        sea.ship(second).explore_due_ms = 123456789012;
        Fleet& fleet = sea.start();
        fleet.trader_clock = 9999;
        fleet.yard_clock = 999;
        fleet.tools_boost = 7;
        fleet.tools_boost_limit = 6400;
        fleet.name_cursor = 0xDEADBEEF;
        fleet.pirate_clock = 1234;
        fleet.pirate_cooldown = 99;
        fleet.pirates_armed = 1;
        // The second market uses the ends of the unsigned 64-bit range, so a value cut to 32 bits
        // or clamped as a signed one would not come back equal.
        fleet.markets = {{1, 2, 3, 4}, {~0ull, 1ull << 63, 0, 5}};
        if (visited) {
            fleet.visit_count = 3;
            fleet.visits = {{256 + 1, 2}, {5, 3}};
        }
    }

    Bytes bytes() const {
        ByteWriter out;
        sea.fleet->save(out);
        return out.bytes;
    }
};

// Everything of the fleet that its saved part carries, and the ships' exploring state.
struct Snapshot {
    std::vector<std::uint32_t> clocks;
    std::vector<Fleet::Market> markets;
    std::map<std::uint32_t, std::uint32_t> visits;
    // One pair for each ship in the world's order, idle ones included, so two snapshots match only
    // if both worlds list their ships alike.
    std::vector<std::pair<std::uint8_t, std::int64_t>> exploring;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const Fleet& fleet) {
    Snapshot s;
    s.clocks = {fleet.trader_clock,      fleet.yard_clock,    fleet.tools_boost,
                fleet.tools_boost_limit, fleet.name_cursor,   fleet.pirate_clock,
                fleet.pirate_cooldown,   fleet.pirates_armed, fleet.visit_count};
    s.markets = fleet.markets;
    s.visits = fleet.visits;
    for (const Ship& ship : fleet.world.ships) s.exploring.emplace_back(ship.exploring, ship.explore_due_ms);
    return s;
}

TEST(FleetState, VersionFourWithoutVisitsAndFiveWithThemRoundTripByteForByte) {
    for (const bool visited : {false, true}) {
        SCOPED_TRACE(visited);
        SavedFleet saved(visited);
        EXPECT_EQ(saved.sea.fleet->state_version(), visited ? 5 : 4);
        const Bytes bytes = saved.bytes();
        // The fixed part is seven 32-bit values and one byte, 29. Then come a count and 13 bytes
        // for each exploring ship (id 4, steps 1, due time 8), so the idle ship adds nothing, and
        // a count and 32 bytes for each market. That makes 127 bytes; the visits add their two
        // leading numbers and 8 bytes a pair, 151 in all.
        EXPECT_EQ(bytes.size(), 29u + 4 + 2 * 13 + 4 + 2 * 32 + (visited ? 8 + 2 * 8 : 0));

        FleetWorld other(64, 64);
        // Added in the same order as in SavedFleet, so the ship ids in the exploring rows find the
        // same ships here.
        other.add(0, 10, 10);
        other.add(0, 12, 10);
        other.add(1, 14, 10);
        Fleet& back = other.start();
        ByteReader in(bytes);
        ASSERT_TRUE(back.load(in, saved.sea.fleet->state_version()).ok());
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_EQ(snapshot(back), snapshot(*saved.sea.fleet));
        ByteWriter again;
        back.save(again);
        EXPECT_EQ(again.bytes, bytes);
    }
}

TEST(FleetState, FreeTradersMarketsVisitsAndToolsComeBackAfterTheirVoyage) {
    fixture::Voyage voyage;
    ASSERT_TRUE(voyage.built);
    voyage.rules.trader_prices = true;
    voyage.world.factions[1].reach_players = 1;  // two players: visits are kept
    Fleet& fleet = voyage.start();
    voyage.run(125);
    ASSERT_EQ(voyage.world.ships.size(), 1u);
    EXPECT_NE(fleet.visit_count, 0u);
    EXPECT_NE(fleet.tools_boost, 0u);
    EXPECT_NE(fleet.trader_clock, 0u);
    ASSERT_EQ(fleet.markets.size(), 25u);
    EXPECT_NE(fleet.markets[fixture::kCloth], Fleet::Market{});
    ByteWriter out;
    fleet.save(out);
    EXPECT_EQ(fleet.state_version(), 5);

    // The copy is taken at the moment of saving and the second fleet works on it, so the two can
    // run on side by side without touching each other's ships.
    World copy = voyage.world;
    Fleet back(copy, voyage.table, voyage.figures, voyage.rules);
    ByteReader in(out.bytes);
    ASSERT_TRUE(back.load(in, 5).ok());
    EXPECT_EQ(snapshot(back), snapshot(fleet));
    // Both go on alike.
    for (int i = 0; i < 20 * 60; ++i) {
        fleet.tick(50);
        back.tick(50);
    }
    EXPECT_EQ(snapshot(back), snapshot(fleet));
    EXPECT_TRUE(copy.ships == voyage.world.ships);
}

TEST(FleetState, TheRowsOfEachVersion) {
    struct Case {
        std::uint16_t version;
        Bytes bytes;
    };
    ByteWriter v1;
    // The first two values lie beyond their clocks' range and are reduced while loading: 12345
    // comes back as 2345 and 2500 as 500. The 20001 of version 2 comes back as 1 in the same way.
    for (const std::uint32_t v : {12345u, 2500u, 7u, 100u, 9u}) v1.u32(v);
    ByteWriter v2 = v1;
    v2.u32(20001);
    v2.u32(44);
    v2.u8(1);
    ByteWriter v3 = v2;
    v3.u32(2);
    v3.u32(1);  // the scout
    v3.u8(5);
    v3.i64(-1);
    // A row whose ship is missing is read through and dropped. Its 13 bytes still have to be
    // consumed, or the market count of version 4 would be read from the wrong place.
    v3.u32(999);  // no such ship
    v3.u8(5);
    v3.i64(1);
    ByteWriter v4 = v3;
    v4.u32(1);
    for (const std::int64_t v : {-1, 2, 3, 4}) v4.i64(v);
    ByteWriter v5 = v4;
    v5.u32(8);
    v5.u32(3);
    for (const std::uint32_t v : {9u, 1u, 3u, 2u, 9u, 4u}) v5.u32(v);  // key 9 twice: the last stays

    for (std::uint16_t version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        const ByteWriter* rows[] = {&v1, &v2, &v3, &v4, &v5};
        SavedFleet fleet(false);
        Fleet& f = *fleet.sea.fleet;
        // Set so that a version without visits has to bring it to 0 and not merely leave it alone.
        // SavedFleet's two markets serve the same end for versions 1 to 3.
        f.visit_count = 77;
        ByteReader in(rows[version - 1]->bytes);
        ASSERT_TRUE(f.load(in, version).ok());
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_EQ(f.trader_clock, 2345u);
        EXPECT_EQ(f.yard_clock, 500u);
        EXPECT_EQ(f.tools_boost, 7u);
        EXPECT_EQ(f.tools_boost_limit, 100u);
        EXPECT_EQ(f.name_cursor, 9u);
        // Version 1 keeps the pirates' values the fleet had.
        EXPECT_EQ(f.pirate_clock, version == 1 ? 1234u : 1u);
        EXPECT_EQ(f.pirate_cooldown, version == 1 ? 99u : 44u);
        EXPECT_EQ(f.pirates_armed, 1);
        const Ship& scout = fleet.sea.ship(fleet.scout);
        EXPECT_EQ(scout.exploring, version >= 3 ? 5 : 3);
        EXPECT_EQ(scout.explore_due_ms, version >= 3 ? -1 : -5);
        EXPECT_EQ(fleet.sea.ship(fleet.idle).exploring, 0);
        EXPECT_EQ(f.markets.size(), version >= 4 ? 1u : 0u);
        if (version >= 4) {
            EXPECT_EQ(f.markets[0], (Fleet::Market{~0ull, 2, 3, 4}));
        }
        EXPECT_EQ(f.visit_count, version >= 5 ? 8u : 0u);
        using Visits = std::map<std::uint32_t, std::uint32_t>;
        const Visits visits = {{9, 4}, {3, 2}};
        EXPECT_EQ(f.visits, version >= 5 ? visits : Visits{});
    }
}

TEST(FleetState, VersionsOutsideOneToFiveAreRefused) {
    for (const std::uint16_t version : {0, 6}) {
        SavedFleet fleet(true);
        const Snapshot before = snapshot(*fleet.sea.fleet);
        // These bytes are a complete version 5 part, so the version number alone is the reason for
        // the refusal.
        const Bytes bytes = fleet.bytes();
        ByteReader in(bytes);
        const auto loaded = fleet.sea.fleet->load(in, version);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, ErrorKind::unsupported);
        EXPECT_EQ(loaded.error().message, "FLET: version " + std::to_string(version));
        EXPECT_EQ(snapshot(*fleet.sea.fleet), before);
    }
}

TEST(FleetState, EveryCutOfAVersionFivePartFailsAndChangesNothing) {
    const Bytes whole = SavedFleet(true).bytes();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        SavedFleet target(false);
        // The target must differ from what the bytes hold. With its markets empty and the scout
        // idle, a load that stored these before it met the cut would show in the snapshot, so
        // load() has to read everything first and store afterwards.
        target.sea.fleet->markets.clear();
        target.sea.ship(target.scout).exploring = 0;
        const Snapshot before = snapshot(*target.sea.fleet);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        ByteReader in(cut);
        const auto loaded = target.sea.fleet->load(in, 5);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, ErrorKind::damaged);
        EXPECT_EQ(loaded.error().message, "FLET: cut off");
        EXPECT_EQ(snapshot(*target.sea.fleet), before);
    }
}

TEST(FleetState, HugeCountsAreRefusedBeforeAnythingIsMade) {
    ByteWriter rows;
    // These 29 bytes are the whole of version 2; the cases append the counts of the later versions
    // to them.
    for (int i = 0; i < 7; ++i) rows.u32(0);
    rows.u8(0);
    struct Case {
        const char* name;
        std::uint16_t version;
        Bytes bytes;
    };
    ByteWriter exploring = rows;
    exploring.u32(0xFFFFFFFF);
    ByteWriter one_short = rows;
    one_short.u32(2);
    one_short.bytes.resize(one_short.bytes.size() + 25, 0);  // 2 entries need 26 bytes
    ByteWriter markets = rows;
    markets.u32(0);
    markets.u32(0xFFFFFFFF);
    ByteWriter visits = markets;
    // The copy ends in the huge market count, so those last four bytes are overwritten with 0 to
    // let the reader get past the markets and reach the visits.
    visits.put_u32(visits.bytes.size() - 4, 0);
    visits.u32(0);
    visits.u32(0xFFFFFFFF);
    const Case cases[] = {
        {"exploring", 3, exploring.bytes},
        {"exploring one byte short", 3, one_short.bytes},
        {"markets", 4, markets.bytes},
        {"visits", 5, visits.bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FleetWorld sea(16, 16);
        Fleet& fleet = sea.start();
        ByteReader in(c.bytes);
        const auto loaded = fleet.load(in, c.version);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, "FLET: cut off");
    }
}

// With pirates at sea, a fleet loaded from the saved part in the middle of
// the cooldown and before arming goes on exactly as the one that was saved.
TEST(FleetState, PiratesGoOnAlikeAfterLoading) {
    const auto make = [] {
        auto sea = std::make_unique<FleetWorld>(80, 60);
        sea->world.players.push_back(fixture::make_player(PlayerKind::nobody, 2));
        sea->world.diplomacy.reset(sea->world.players, sea->world.factions);
        sea->world.players[0].unlocked[0] = 1u << 30;
        sea->world.scenario_value = 30;
        sea->world.seed_random(7);
        assets::FigureType& pirate = sea->figures.types[31];
        pirate = sea->figures.types[fixture::kSloop];
        // The line before copies the whole entry, number included, so the figure's own number has
        // to be put back.
        pirate.number = 31;
        pirate.cannons = 5;
        sea->add(2, 40, 30, 31);
        return sea;
    };
    auto saved = make();
    Fleet& a = saved->start();
    a.pirates_armed = 1;
    a.pirate_cooldown = 0;
    // 9950 + 50 reaches 10000, where the clock starts again from 0; the next tick adds 4321, which
    // is the value the loaded fleet must show.
    a.pirate_clock = 9950;
    a.pirates_tick(50);  // a second ship comes in; not yet armed
    a.pirates_tick(4321);
    ASSERT_EQ(saved->world.ships.size(), 2u);
    EXPECT_EQ(a.pirates_armed, 0);
    ByteWriter out;
    a.save(out);

    auto loaded = make();
    // Replaces the world from make() before start(), so the second fleet is built on the ships and
    // random streams as they stood at saving.
    loaded->world = saved->world;
    Fleet& b = loaded->start();
    ByteReader in(out.bytes);
    ASSERT_TRUE(b.load(in, a.state_version()).ok());
    EXPECT_EQ(b.pirate_clock, 4321u);
    EXPECT_EQ(b.pirate_cooldown, a.pirate_cooldown);
    EXPECT_EQ(b.pirates_armed, 0);
    for (int i = 0; i < 40; ++i) {
        a.pirates_tick(1000);
        b.pirates_tick(1000);
    }
    EXPECT_EQ(saved->world.ships, loaded->world.ships);
    EXPECT_EQ(saved->world.random, loaded->world.random);
    EXPECT_EQ(saved->world.ships[1].cannons, 5) << "armed after loading";
    // The third ship shows that the loop ran past the end of the cooldown and did not just compare
    // two fleets at rest.
    EXPECT_GE(saved->world.ships.size(), 3u);
}

}  // namespace
}  // namespace tavro::sim
