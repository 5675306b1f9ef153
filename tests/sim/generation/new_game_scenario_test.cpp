/*
 * Checks the steps that turn a scenario file into a new game. Most tests build a small chunk file
 * with Chunks, pass it through rewritten, which calls new_game_scenario, and read single chunks
 * back with payload. The expected bytes start from a fill pattern, so bytes that must stay as they
 * were are checked along with those that are set. Two further tests cover enrich_islands, which
 * changes a world in place, and the refusals of start_new_game.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/text_table.h"
#include "sim/generation/new_game.h"
#include "sim/world/world.h"
#include "tests/sim/generation/generator_fixture.h"
#include "tools/halvwrite/chunk_file_writer.h"

namespace tavro::sim::new_game_scenario_test {
namespace {

// Record sizes in bytes of the SHIP4 and PLAYER4 chunks; the tests step through the payloads with
// them.
constexpr std::size_t kShip = 436;
constexpr std::size_t kPlayer = 1072;

// Reads four bytes, low byte first. The last one is widened before its shift so that a high bit
// does not reach the sign of an int. The caller must make sure that at + 3 is inside the vector.
std::uint32_t u32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                      static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void set_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Keeps chunks in a list and not a map, because their order in the file is part of what is tested.
struct Chunks {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> list;

    assets::ChunkFile file() const {
        halvwrite::ChunkFileWriter writer;
        for (const auto& [name, bytes] : list) writer.add(name, bytes);
        auto parsed = assets::ChunkFile::from_bytes(writer.bytes);
        EXPECT_TRUE(parsed.ok());
        return std::move(parsed).value();
    }
};

// A missing chunk and an empty one both give an empty vector. The bytes are copied out, so callers
// may pass a temporary file, as most of them do.
std::vector<std::uint8_t> payload(const assets::ChunkFile& file, std::string_view name) {
    const assets::Chunk* chunk = file.find(name);
    if (chunk == nullptr) return {};
    const auto bytes = file.payload(*chunk);
    return {bytes.begin(), bytes.end()};
}

assets::TextTable colour_names() {
    assets::TextTable texts;
    // The position in this list is the colour number, so Gelb belongs to colour 2, the human's
    // colour in these tests.
    texts.sections["PLAYCOL"] = {"Rot", "Blau", "Gelb", "Gruen"};
    return texts;
}

NewGameOptions options_of(std::uint64_t seed = 5) {
    NewGameOptions options;
    options.level = 2;
    // The value is above the four colours on purpose: 6 modulo 4 is 2.
    options.colour = 6;  // colour 2
    options.player_name = "Anna";
    options.game_id = 0x12345678;
    options.start.seed = seed;
    return options;
}

assets::ChunkFile rewritten(const Chunks& chunks, const NewGameOptions& options = options_of(),
                            const assets::TextTable& texts = colour_names()) {
    auto made = new_game_scenario(chunks.file(), texts, options, "Partie");
    EXPECT_TRUE(made.ok()) << made.error().message;
    return std::move(made).value();
}

TEST(NewGameScenario, NamesItFirstDropsTheOldNameAndCopiesTheRest) {
    Chunks chunks;
    chunks.list = {{"NAME", {'o', 'l', 'd'}},
                   {"CUSTOM", {1}},
                   {"SHIP4", std::vector<std::uint8_t>(2 * kShip + 10, 0xAA)},
                   {"INSEL5", {1, 2, 3}}};
    const assets::ChunkFile made = rewritten(chunks);
    std::vector<std::string> names;
    for (const assets::Chunk& chunk : made.chunks) names.push_back(chunk.name);
    // CUSTOM is dropped as well as the old NAME, and the chunks that remain keep their order.
    EXPECT_EQ(names, (std::vector<std::string>{"NAME", "SHIP4", "INSEL5"}));
    EXPECT_EQ(payload(made, "NAME"), (std::vector<std::uint8_t>{'P', 'a', 'r', 't', 'i', 'e'}));
    EXPECT_EQ(payload(made, "INSEL5"), (std::vector<std::uint8_t>{1, 2, 3}));
    std::vector<std::uint8_t> ships(2 * kShip + 10, 0xAA);
    // The four bytes at 48 are cleared in both whole records, at 48 and at 484. The last 10 bytes
    // are no full record and stay 0xAA.
    for (const std::size_t record : {std::size_t{0}, kShip}) set_u32(ships, record + 48, 0);
    EXPECT_EQ(payload(made, "SHIP4"), ships);
}

TEST(NewGameScenario, TimersGetTheNewGamesValues) {
    Chunks chunks;
    chunks.list = {{"TIMERS", std::vector<std::uint8_t>(100, 0x11)}};
    const std::vector<std::uint8_t> timers = payload(rewritten(chunks), "TIMERS");
    ASSERT_EQ(timers.size(), 664u);
    // The 100 given bytes are kept, and the chunk is filled with zeros up to 664 before the values
    // are set.
    std::vector<std::uint8_t> expected(664, 0);
    std::fill_n(expected.begin(), 100, 0x11);
    expected[156] = 0x00;  // 12800
    expected[157] = 0x32;
    expected[167] = 1;
    set_u32(expected, 172, 0x12345678);
    set_u32(expected, 180, 54000);
    set_u32(expected, 184, 1500);
    set_u32(expected, 188, 2);
    // The input ends before 192, so that field is zero and receives 33; the longer chunk below has
    // a value there already.
    set_u32(expected, 192, 33);
    // This value depends on the seed, so it is copied from the result here and checked in the next
    // test.
    set_u32(expected, 204, u32(timers, 204));
    EXPECT_EQ(timers, expected);

    // A value at 192 stays; a longer chunk is cut.
    chunks.list = {{"TIMERS", std::vector<std::uint8_t>(700, 0x22)}};
    const std::vector<std::uint8_t> long_timers = payload(rewritten(chunks), "TIMERS");
    ASSERT_EQ(long_timers.size(), 664u);
    EXPECT_EQ(u32(long_timers, 192), 0x22222222u);
    EXPECT_EQ(long_timers[663], 0x22);
}

TEST(NewGameScenario, TheTimerValueFollowsTheSeed) {
    Chunks chunks;
    chunks.list = {{"TIMERS", {}}};
    const auto timer = [&](std::uint64_t seed) {
        return u32(payload(rewritten(chunks, options_of(seed)), "TIMERS"), 204);
    };
    std::vector<std::uint32_t> seen;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        const std::uint32_t t = timer(seed);
        // Multiples of 10 from 42000 to 51310 leave 932 possible values. The second call with the
        // same seed must give the same one.
        EXPECT_GE(t, 42000u);
        EXPECT_LE(t, 51310u);
        EXPECT_EQ(t % 10, 0u);
        EXPECT_EQ(timer(seed), t);
        seen.push_back(t);
    }
    // unique drops only neighbouring repeats, so the values are sorted first. More than 20
    // different ones out of 40 are enough, since two seeds may share a value.
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 20);
}

TEST(NewGameScenario, SeatsTheHumanTheComputersAndTheOthers) {
    Chunks chunks;
    chunks.list = {{"PLAYER4", std::vector<std::uint8_t>(8 * kPlayer, 0xCC)}};
    NewGameOptions options = options_of();
    // The name field runs from 960 to 1023, so 63 letters fit before the closing zero and the
    // other 7 are cut.
    options.player_name = std::string(70, 'n');
    const std::vector<std::uint8_t> records = payload(rewritten(chunks, options), "PLAYER4");
    ASSERT_EQ(records.size(), 8 * kPlayer);
    // The human has colour 2, so the three computers get 0, 1 and 3 with the matching names. The
    // later names end in their record number.
    const struct {
        std::uint8_t kind;
        std::uint8_t colour;
        std::uint32_t value_52;
        std::string name;
    } seats[] = {{0, 2, 0, std::string(63, 'n')},
                 {12, 0, 0, "Rot"},
                 {12, 1, 0, "Blau"},
                 {12, 3, 0, "Gruen"},
                 {13, 6, 0, "Trader4"},
                 {14, 4, 0xFFFFFFFF, "Pirat5"},
                 {11, 5, 0xFFFFFFFF, "Native6"}};
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const std::size_t at = k * kPlayer;
        EXPECT_EQ(records[at + 5], k);
        EXPECT_EQ(records[at + 6], 1);
        EXPECT_EQ(records[at + 8], 7);
        EXPECT_EQ(records[at + 12] | records[at + 13] << 8, 255);
        EXPECT_EQ(u32(records, at + 60), 0xFFFFFFFFu);
        EXPECT_TRUE(std::all_of(records.begin() + static_cast<std::ptrdiff_t>(at + 1024),
                                records.begin() + static_cast<std::ptrdiff_t>(at + kPlayer),
                                [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(records[at + 0], 0xCC);  // bytes the rewrite does not set are kept
        EXPECT_EQ(records[at + 9], 0xCC);
        EXPECT_EQ(records[at + 1023], 0);
        // The eighth record has no seat: it gets the common values above but keeps its kind and
        // colour bytes.
        if (k == 7) {
            EXPECT_EQ(records[at + 4], 0xCC);
            EXPECT_EQ(records[at + 7], 0xCC);
            continue;
        }
        EXPECT_EQ(records[at + 4], seats[k].kind);
        EXPECT_EQ(records[at + 7], seats[k].colour);
        EXPECT_EQ(u32(records, at + 52), seats[k].value_52);
        // Reading this as a C string relies on the closing zero, which was checked at 1023 just
        // before.
        const char* name = reinterpret_cast<const char*>(&records[at + 960]);
        EXPECT_EQ(std::string(name), seats[k].name);
    }
}

TEST(NewGameScenario, ShortPlayerChunksAndMissingColourNames) {
    Chunks chunks;
    // One byte short of a record, so nothing is rewritten.
    chunks.list = {{"PLAYER4", std::vector<std::uint8_t>(kPlayer - 1, 0xCC)}};
    EXPECT_EQ(payload(rewritten(chunks), "PLAYER4"), std::vector<std::uint8_t>(kPlayer - 1, 0xCC));
    chunks.list = {{"PLAYER4", std::vector<std::uint8_t>(2 * kPlayer, 0xCC)}};
    const std::vector<std::uint8_t> records =
        payload(rewritten(chunks, options_of(), assets::TextTable{}), "PLAYER4");
    // Without the PLAYCOL section the first computer's name field is all zero, with none of the
    // 0xCC fill left.
    EXPECT_TRUE(std::all_of(records.begin() + kPlayer + 960, records.begin() + kPlayer + 1024,
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(EnrichIslands, AddsClimateCropsAndWidensSmallIronVeins) {
    World world(100, 100);
    world.balance.climates.resize(1);
    // The crop becomes bit 51 - 45 = 6, the value 64. It is stored in entry 0 but reaches the
    // island with climate index 1.
    world.balance.climates[0].crops = 1u << (51 - 45);
    WorldIsland north;
    north.deposits = {
        {2, 1, 1, {}, 1, 9000}, {2, 5, 5, {}, 1, 2560}, {3, 9, 9, {}, 1, 1600}, {2, 7, 7, {}, 0, 100}};
    WorldIsland package;
    package.climate_index = 1;
    package.fertility = 1u << 1;
    world.islands = {north, package};
    WorldStart start;
    // The call changes its world in place, so the run with default options works on a copy, and
    // its deposits must equal the untouched original.
    World plain = world;
    enrich_islands(plain, start);
    EXPECT_EQ(plain.islands[0].deposits, world.islands[0].deposits);
    EXPECT_EQ(plain.islands[1].fertility, 2u);

    start.climate_crops = true;
    start.big_ore_veins = true;
    enrich_islands(world, start);
    EXPECT_EQ(world.islands[0].fertility, original_climate_crops(0));
    // The climate's crop is added to what the island already had: 2 | 64 = 66.
    EXPECT_EQ(world.islands[1].fertility, 2u | 1u << 6);
    const auto& veins = world.islands[0].deposits;
    // Both veins that start with 2 and have the flag set lose it. The stock of 2560 rises to 7680,
    // while 9000 is already higher and is not lowered. The deposit that starts with 3 is left
    // alone.
    EXPECT_EQ(veins[0].flag, 0);
    EXPECT_EQ(veins[0].value, 9000);
    EXPECT_EQ(veins[1].flag, 0);
    EXPECT_EQ(veins[1].value, 7680);
    EXPECT_EQ(veins[2].flag, 1);
    EXPECT_EQ(veins[2].value, 1600);
    EXPECT_EQ(veins[3].value, 100);  // a large vein keeps its stock
}

TEST(StartNewGame, RefusesLevelsAndVariantsBeyondTheFiles) {
    const generator_fixture::Installation empty;
    const assets::GameDirectory& nowhere = empty.directory;
    const assets::BuildingTable buildings{};
    // Each pair has one value just past its limit and the other at 0, so each limit is tested by
    // itself.
    for (const auto& [level, variant] : {std::pair{4, 0}, std::pair{0, 3}}) {
        NewGameOptions options;
        options.level = static_cast<std::uint8_t>(level);
        options.variant = static_cast<std::uint8_t>(variant);
        const auto world = start_new_game(nowhere, buildings, assets::TextTable{}, options, nullptr);
        ASSERT_FALSE(world.ok());
        EXPECT_EQ(world.error().kind, halvkit::core::ErrorKind::invalid);
        EXPECT_EQ(world.error().message, "no endless game with these settings");
    }
    // Level 3 and variant 2 are the highest accepted values. They pass the range check, and the
    // call then fails with not_found because the folder is empty.
    NewGameOptions last;
    last.level = 3;
    last.variant = 2;
    const auto world = start_new_game(nowhere, buildings, assets::TextTable{}, last, nullptr);
    ASSERT_FALSE(world.ok());
    EXPECT_EQ(world.error().kind, halvkit::core::ErrorKind::not_found);
}

}  // namespace
}  // namespace tavro::sim::new_game_scenario_test
