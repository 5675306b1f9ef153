/*
 * Checks the two chunks that the game adds behind Halvoria's own: TAVROMAP with the map size and
 * TAVRO with the rest of the state. The MapSize test feeds small handmade files to the size
 * reader. The Exported fixture builds a complete savegame, loads it, plays it and then changes the
 * World. Its tests append an extension encoded from that World to either the original bytes or
 * altered ones, and check whether loading applies the extension or leaves it out with a warning.
 */
#include "sim/save/extension.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/world_compare.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim::save {
namespace {

// Writes width and then height as four little-endian bytes each, so 300 becomes 2C 01 00 00 in
// hex. `extra` appends filler bytes that a reader must ignore.
std::vector<std::uint8_t> size_payload(std::uint32_t width, std::uint32_t height, std::size_t extra = 0) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t v : {width, height}) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    bytes.resize(bytes.size() + extra, 0xAA);
    return bytes;
}

// Takes a list of pairs and not a map, since the order of the chunks matters and some cases hold
// two chunks of the same name.
assets::ChunkFile file_of(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& chunks) {
    halvwrite::ChunkFileWriter writer;
    for (const auto& [name, payload] : chunks) {
        writer.add(name, payload);
    }
    auto file = assets::ChunkFile::from_bytes(writer.bytes);
    EXPECT_TRUE(file.ok());
    return std::move(file).value();
}

TEST(MapSize, ReadsTheFirstChunkOfThatName) {
    using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks;
        Size expected;
    };
    // Each side must lie between 1 and 4096 and the payload needs at least eight bytes. If the
    // first TAVROMAP breaks a rule there is no size at all: with 5000 x 6 in front, the valid 5 x
    // 6 behind it is not used.
    const Case cases[] = {
        {"missing", {{"INSEL5", {1, 2, 3}}}, std::nullopt},
        {"plain", {{"TAVROMAP", size_payload(300, 200)}}, Size{{300, 200}}},
        {"longer payload", {{"TAVROMAP", size_payload(1, 4096, 5)}}, Size{{1, 4096}}},
        {"too short", {{"TAVROMAP", {1, 0, 0, 0, 1, 0, 0}}}, std::nullopt},
        {"a short first one counts", {{"TAVROMAP", {1}}, {"TAVROMAP", size_payload(5, 6)}}, std::nullopt},
        {"zero width", {{"TAVROMAP", size_payload(0, 6)}}, std::nullopt},
        {"too high", {{"TAVROMAP", size_payload(6, 4097)}}, std::nullopt},
        {"first wins", {{"TAVROMAP", size_payload(5000, 6)}, {"TAVROMAP", size_payload(5, 6)}}, std::nullopt},
        {"name must match", {{"TAVROMAP2", size_payload(5, 6)}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_size(file_of(c.chunks)), c.expected);
    }
}

// The sample game as a Halvoria-format savegame of 600 x 400 cells, played
// for 300 ticks and given what the players and the scenario add, then
// exported with its extension chunks.
struct Exported : ::testing::Test {
    const assets::BuildingTable& table = sample::Installation::get().buildings;
    const assets::FigureTable figures = sample::installed_figures();
    std::vector<std::uint8_t> original;  // every chunk in front of TAVRO
    // Declared before `running`, so the simulation is destroyed first and never outlives the World
    // it was built on.
    std::unique_ptr<World> world;
    std::unique_ptr<Simulation> running;

    void SetUp() override {
        halvwrite::ChunkFileWriter out;
        out.bytes = halvwrite::game_bytes(halvwrite::sample_game(), true);
        out.add("TAVROMAP", encode_map_size(600, 400));
        // Copied before any TAVRO chunk exists. The extension is encoded against exactly these
        // bytes, and it counts as stale if the bytes in front of it differ.
        original = out.bytes;
        const sample::Loaded loaded = sample::load(sample::file_of(original));
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        world = std::make_unique<World>(loaded.value());
        // Confirms that the size chunk took effect before the longer setup relies on it.
        ASSERT_EQ(world->width, 600u);
        running = std::make_unique<Simulation>(*world, table, figures, Rules{});
        for (int tick = 0; tick < 300; ++tick) running->tick();
        // The changes from here on are missing from `original`, so a loaded game can only get them
        // from the extension. No tick follows them, so they are encoded just as they are set.
        world->tutorial = 1;
        world->scripts = {ScriptState{"harbour", 5, 7, {1}, {2}}};
        world->campaign_part = World::CampaignPart{"voyage", 1, {3}};
        world->islands[0].random_fertility = true;
        // Needs one entry for each cell of the island's map. The cast makes the multiplication run
        // in std::size_t. Only cell 5 is then claimed, by city 0.
        world->islands[1].claims.assign(
            std::size_t{world->islands[1].map.width} * world->islands[1].map.height, kNoCity);
        world->islands[1].claims[5] = 0;
        world->set_unit_groups(
            0, UnitGroups{{{GroupMember{GroupMember::Kind::ship, world->ships.at(0).id, 1, 2}}}});
        world->blueprint_auto = {BlueprintAuto{0, 0, 0}};
        MapCell& cell = world->islands[0].map.cells[0];
        // Keeps the variant within 0 to 31 and still changes it: 4 becomes 5, and 31 wraps to 0.
        cell.variant = static_cast<std::uint8_t>((cell.variant + 1) & 31);
    }

    // `front` may differ from the bytes the extension was encoded for, which is how the tests
    // produce a stale one.
    std::vector<std::uint8_t> file(const std::vector<std::uint8_t>& front,
                                   const std::vector<std::uint8_t>& extension) const {
        halvwrite::ChunkFileWriter out;
        out.bytes = front;
        out.add("TAVRO", extension);
        return out.bytes;
    }
    // Encodes anew on each call, so changes that a test makes to the World beforehand are
    // included.
    std::vector<std::uint8_t> extension() const {
        return encode_extension(*world, table, running.get(), original);
    }
};

TEST_F(Exported, TheFileLoadsAtItsSizeWithEverythingItsExtensionCarries) {
    const sample::Loaded loaded = sample::load(sample::file_of(file(original, extension())));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
    World game = loaded.value();
    Simulation resumed(game, table, figures, Rules{});
    ASSERT_EQ(resumed.state_damaged, 0);
    EXPECT_EQ(resumed.state_hash(), running->state_hash());
    World expected = *world;
    expected.source = game.source;  // the file it was loaded from
    // The loaded World carries the rules the simulation ran with, so the expected copy has to be
    // given them too.
    expected.scenario_rules = running->rules;
    EXPECT_EQ(fixture::saved_world_differences(game, expected), std::vector<std::string>{});

    // A head of version 0 is read like one of version 1.
    std::vector<std::uint8_t> first = extension();
    // Byte 8 of the payload holds the version in the extension's head.
    first[8] = 0;
    const sample::Loaded zero = sample::load(sample::file_of(file(original, first)));
    ASSERT_TRUE(zero.ok()) << zero.error();
    EXPECT_EQ(zero.warnings, std::vector<std::string>{});
    EXPECT_EQ(zero.value().tutorial, 1);
}

TEST_F(Exported, AnyByteChangedInFrontMakesTheExtensionStale) {
    const assets::ChunkFile front = sample::file_of(original);
    std::size_t loads = 0;
    for (const assets::Chunk& chunk : front.chunks) {
        // An empty chunk has no last payload byte, and the index below would land in front of its
        // payload.
        if (chunk.size == 0) continue;
        SCOPED_TRACE(chunk.name);
        std::vector<std::uint8_t> changed = original;
        changed[chunk.offset + chunk.size - 1] ^= 0x01;
        // The changed file with the extension made for the original.
        const sample::Loaded loaded = sample::load(sample::file_of(file(changed, extension())));
        // Loads the same altered bytes without an extension as the baseline, because the altered
        // byte may itself cause warnings or make the file unreadable.
        const sample::Loaded plain = sample::load(sample::file_of(changed));
        ASSERT_EQ(loaded.ok(), plain.ok());
        if (!loaded.ok()) continue;
        ++loads;
        std::vector<std::string> warnings = plain.warnings;
        warnings.push_back("TAVRO: the original's chunks were changed since (loaded without it)");
        EXPECT_EQ(loaded.warnings, warnings);
        EXPECT_EQ(loaded.value().tutorial, 0);
    }
    // Altered files that cannot be loaded skip the checks above, so this makes sure that at least
    // three got through them.
    EXPECT_GE(loads, 3u);
}

TEST_F(Exported, AnExtensionThatLeavesTheWorldInconsistentIsLeftOut) {
    // Made before extension() is called, so the bad owner is part of the extension while the bytes
    // in front still match. It is therefore the check of the finished game that rejects it, not
    // the check for staleness.
    world->islands[0].map.set_owner(0, 0, 9, 0);
    const sample::Loaded plain = sample::load(sample::file_of(original));
    const sample::Loaded loaded = sample::load(sample::file_of(file(original, extension())));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_EQ(loaded.warnings.size(), 1u);
    // A result of 0 from rfind with start position 0 means that the warning begins with this text.
    EXPECT_EQ(loaded.warnings[0].rfind("game: tile of island ", 0), 0u) << loaded.warnings[0];
    EXPECT_NE(loaded.warnings[0].find("owned by an unknown player (loaded without it)"), std::string::npos);
    World expected = plain.value();
    expected.source = loaded.value().source;
    // The result must equal a load without any extension, so nothing of the rejected one may
    // remain in the World.
    EXPECT_EQ(fixture::saved_world_differences(loaded.value(), expected), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavro::sim::save
