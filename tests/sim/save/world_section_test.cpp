/*
 * Checks how the World's own values, such as its clock, random generators, drought and house
 * timers, are written, read back and applied. Most tests take the same path: world_written makes a
 * payload, some of its bytes may be patched, world_read decodes it, and apply_world puts the
 * result into another World. Reading and applying refuse different things, so a payload can read
 * whole and still fail to apply. The last test works on complete section streams instead, because
 * the pirates' period has a section to itself.
 */
#include "sim/save/world_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/disasters/drought.h"
#include "sim/save/apply.h"
#include "sim/save/reading_driver.h"
#include "sim/save/section_stream.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Offset 27, where the count of generators stands. The clock fills the first eight bytes, and the
// two bytes just before the offset are the drought phase's mark and the phase. The tests patch
// payloads by this offset, so it must move with any field added in front.
constexpr std::size_t kGeneratorsAt = 8 + 4 + 1 + 4 + 8 + 1 + 1;

Bytes world_written(const World& world) {
    return fixture::payload_of([&](Writer& w) { write_world(w, world); });
}

// The value is filled even when whole is false, and bytes left over make it false just as missing
// ones do.
fixture::ReadBack<Decoded::WorldPart> world_read(const Bytes& payload) {
    return fixture::read_payload(payload, [](Reader& in) { return read_world(in); });
}

// The payload with `count` generators in place of the nine.
Bytes with_generators(const Bytes& payload, std::uint32_t count) {
    // Keeps the 27 bytes in front of the count as they are.
    Bytes changed(payload.begin(), payload.begin() + kGeneratorsAt);
    halvkit::core::ByteWriter out;
    out.u32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        out.u64(1000 + i);
        // Odd, because reading back would change an even increment. Generator 7 becomes state 1007
        // with increment 15.
        out.u64(2 * i + 1);
    }
    changed.insert(changed.end(), out.bytes.begin(), out.bytes.end());
    // Skips the old count and nine generators of 16 bytes, resuming at byte 175. The payload given
    // must therefore hold exactly nine.
    changed.insert(changed.end(), payload.begin() + kGeneratorsAt + 4 + 9 * 16, payload.end());
    return changed;
}

// The World after the three parts a stream must hold, WRLD read from `payload`.
halvkit::core::Result<halvkit::core::Ok> apply_world(World& world, const Bytes& payload) {
    Decoded d;
    // Takes the value without looking at whole, so a test that cares must check the read itself.
    d.world = world_read(payload).value;
    d.islands.emplace();
    // The islands carry nothing but their numbers, taken from the World they are applied to.
    for (const WorldIsland& island : world.islands) d.islands->emplace_back().number = island.number;
    d.players = world.players;
    return apply_decoded(world, d);
}

TEST(WorldSection, ANewWorldIs419BytesThatComeBackWhole) {
    const World fresh(8, 8);
    const Bytes payload = world_written(fresh);
    EXPECT_EQ(payload.size(), 419u);
    fixture::PlayersWorld game;
    const Bytes values = world_written(game.world);
    // The same size as for a fresh World: the values held do not change the length.
    EXPECT_EQ(values.size(), 419u);
    const auto read = world_read(values);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.generators.size(), 9u);
    // The phase is read without its drawn flag; applying it sets the flag again, as checked below.
    EXPECT_EQ(read.value.drought_phase, std::optional<std::uint8_t>(21));

    World world(game.world.width, game.world.height);
    // apply_world lists the target's islands, so the target gets those of the game first.
    world.islands = game.world.islands;
    ASSERT_TRUE(apply_world(world, values).ok());
    EXPECT_EQ(world.time_ms, game.world.time_ms);
    EXPECT_EQ(world.random, game.world.random);
    EXPECT_EQ(world.house_clocks, game.world.house_clocks);
    EXPECT_EQ(world.house_phases, game.world.house_phases);
    EXPECT_EQ(world.growth.timers, game.world.growth.timers);
    EXPECT_EQ(world.growth.phases, game.world.growth.phases);
    EXPECT_EQ(world.city_name_cursor, 7u);
    EXPECT_EQ(world.drought_level, 3);
    EXPECT_EQ(world.flags, World::kNoFreeTradersFlag);
    EXPECT_EQ(world.next_drought_ms, game.world.next_drought_ms);
    EXPECT_EQ(world.drought_pattern, 21 | kDroughtPhaseDrawn);
    EXPECT_EQ(world.next_disaster_number, 41u);

    // A World at time 0 too.
    World zero(8, 8);
    // Not 0 beforehand, so the test shows that a clock of 0 is applied and not taken for a missing
    // one.
    zero.time_ms = 5;
    ASSERT_TRUE(apply_world(zero, payload).ok());
    EXPECT_EQ(zero.time_ms, 0u);
    EXPECT_EQ(zero.random, fresh.random);
    EXPECT_EQ(zero.drought_pattern, 0);  // no phase drawn yet
}

TEST(WorldSection, TheClockIsWholeTicks) {
    World world(8, 8);
    world.time_ms = 1025;
    Bytes payload = world_written(world);
    // What the Simulation would take it for, so the save stays readable.
    EXPECT_EQ(world_read(payload).value.clock_ms, 1000);
    EXPECT_TRUE(world_read(payload).whole);
    // The writer rounds the clock down, so a time between ticks has to be patched in: 1025 is
    // 0x0401, low byte first, and the higher bytes are 0 already.
    payload[0] = 1025 & 0xFF;
    payload[1] = 1025 >> 8;
    const auto read = world_read(payload);
    EXPECT_FALSE(read.whole);
    // The refused clock is handed back as it stood, not rounded.
    EXPECT_EQ(read.value.clock_ms, 1025);
}

TEST(WorldSection, IncrementsAreOdd) {
    World world(8, 8);
    // An even increment does not fail the load: its lowest bit is set, making 6 into 7, and the
    // state of 99 stays.
    world.random[4] = {99, 6};
    const auto read = world_read(world_written(world));
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.generators[4], (halvkit::core::Random{99, 7}));
}

TEST(WorldSection, FewerGeneratorsKeepTheRestAndMoreFailTheLoad) {
    fixture::PlayersWorld game;
    const Bytes payload = world_written(game.world);
    World world = game.world;
    const halvkit::core::Random ninth = world.random[8];
    const Bytes eight = with_generators(payload, 8);
    ASSERT_TRUE(world_read(eight).whole);
    ASSERT_TRUE(apply_world(world, eight).ok());
    EXPECT_EQ(world.random[7], (halvkit::core::Random{1007, 15}));
    // The payload says nothing of the ninth generator, so the World's own one stays.
    EXPECT_EQ(world.random[8], ninth);

    const Bytes ten = with_generators(payload, 10);
    // Ten generators are sound as bytes; only applying finds that the World has no place for the
    // tenth.
    ASSERT_TRUE(world_read(ten).whole);
    World before = game.world;
    const auto refused = apply_world(before, ten);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, halvkit::core::ErrorKind::damaged);
    EXPECT_EQ(refused.error().message, "TAVRO: random generators do not match");
    // A refused load must leave the World as it was, without the first nine of the ten copied in.
    EXPECT_EQ(fixture::world_differences(before, game.world), std::vector<std::string>{});

    // A count the bytes cannot hold reads none.
    Bytes claimed = payload;
    // The low byte of the count: 200 generators would need 3200 bytes, and only 388 follow. The
    // list stays empty and is not filled as far as the bytes go.
    claimed[kGeneratorsAt] = 200;
    EXPECT_FALSE(world_read(claimed).whole);
    EXPECT_TRUE(world_read(claimed).value.generators.empty());
}

TEST(WorldSection, TheDroughtPhaseKeepsItsLowFiveBits) {
    World world(8, 8);
    world.drought_pattern = 3 | kDroughtPhaseDrawn;
    Bytes payload = world_written(world);
    EXPECT_EQ(payload[kGeneratorsAt - 2], 1);
    EXPECT_EQ(payload[kGeneratorsAt - 1], 3);
    // 40 is 32 + 8, so the low five bits leave 8.
    payload[kGeneratorsAt - 1] = 40;
    World target(8, 8);
    ASSERT_TRUE(apply_world(target, payload).ok());
    EXPECT_EQ(target.drought_pattern, 8 | kDroughtPhaseDrawn);
    // Without its mark the phase is not there: both bytes 0, and the
    // World's phase stays.
    world.drought_pattern = 3;
    payload = world_written(world);
    EXPECT_EQ(payload[kGeneratorsAt - 2], 0);
    EXPECT_EQ(payload[kGeneratorsAt - 1], 0);
    // A phase unlike the payload's, to show that it is left alone and not cleared.
    target.drought_pattern = 9 | kDroughtPhaseDrawn;
    ASSERT_TRUE(apply_world(target, payload).ok());
    EXPECT_EQ(target.drought_pattern, 9 | kDroughtPhaseDrawn);
}

TEST(WorldSection, EveryCutIsDamaged) {
    const Bytes payload = world_written(fixture::PlayersWorld{}.world);
    // Stops short of the full size, the one length that reads whole.
    for (std::size_t size = 0; size < payload.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(
            world_read(Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(size))).whole);
    }
    Bytes longer = payload;
    longer.push_back(0);
    EXPECT_FALSE(world_read(longer).whole);
}

// The pirates' period rides in WRL2, in streams of the whole map only.
TEST(WorldSection, ThePiratesPeriod) {
    fixture::PlayersWorld game;
    const Bytes whole =
        encode_sections(game.world, game.table, nullptr, TileMode::FullMap, {}, Origin::Savegame);
    // Without its tiles: an extension holds no island numbered beyond a byte.
    const Bytes overrides = fixture::without_sections(
        encode_sections(game.world, game.table, nullptr, TileMode::Overrides, {}, Origin::Savegame),
        {"TILE"});
    // Loads the stream over a World whose period is base and returns the period it ends with. The
    // game's own is 2400, so a base of 1500 tells whether the stream brought one.
    const auto applied = [&](const Bytes& stream, std::uint32_t base) {
        World world = game.world;
        world.scenario_value = base;
        const auto result = apply_sections(world, game.table, stream, nullptr);
        EXPECT_TRUE(result.ok()) << result.error().message;
        return world.scenario_value;
    };
    EXPECT_EQ(applied(whole, 1500), 2400u);
    EXPECT_EQ(applied(overrides, 1500), 1500u);

    // The full stream without its period, to which with_period adds a section of its own making.
    const Bytes rest = fixture::without_sections(whole, {"WRL2"});
    const auto with_period = [&](const Bytes& payload) {
        fixture::StreamBuilder stream;
        stream.raw(rest).section("WRL2", 1, 1, payload);
        World world = game.world;
        const auto result = apply_sections(world, game.table, stream.bytes(), nullptr);
        // Gives the period or the error as text, so that one kind of check serves both outcomes.
        return result.ok() ? std::to_string(world.scenario_value) : result.error().message;
    };
    // A period of 0 is a value like any other: it replaces the 2400 the World starts with.
    EXPECT_EQ(with_period(Bytes{0, 0, 0, 0}), "0");
    // The section is exactly four bytes, so one more is refused like one fewer.
    EXPECT_EQ(with_period(Bytes{0, 0, 0, 0, 0}), "TAVRO: damaged section WRL2");
    EXPECT_EQ(with_period(Bytes{1, 0, 0}), "TAVRO: damaged section WRL2");
}

}  // namespace
}  // namespace tavro::sim::save
