/*
 * Checks how one island leaves a world as a file and comes back from one. Several tests start from
 * a placed island, detach or save it, and read the bytes back with the general game reader or with
 * load_island, which also takes whole own maps and Halvoria chunk files. A loaded island belongs
 * to no world yet: add_island makes an edit from it, and applying that edit puts the island in
 * place. Position, drought and similar values exist both in the island and in its header, so the
 * tests look at both copies.
 */
#include "editor/island_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/chunk_file.h"
#include "editor/document.h"
#include "editor/island_edits.h"
#include "editor/new_island.h"
#include "halvkit/core/files.h"
#include "sim/save/savegame.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tests/editor/document_files.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/island_fixture.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/world_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro::editor {
namespace {

using fixture::EditWorld;
using halvkit::core::ErrorKind;
using sim::sample::Installation;
using Bytes = std::vector<std::uint8_t>;

// A 40 x 40 island at (100, 200) that carries every per-game value and two
// deposits that players found.
struct PlacedIsland {
    assets::BuildingTable table = sim::fixture::edit_table();
    sim::World world{300, 300};

    PlacedIsland() {
        world.players = {sim::fixture::make_player(sim::PlayerKind::human)};
        sim::WorldIsland island =
            sim::fixture::make_island(7, 100, 200, 40, 40, table.by_id(sim::fixture::kEditLand));
        // The header has its own copy of position, drought and flag2. It is filled by hand here,
        // so that a later check for 0 cannot pass merely because that copy was never set.
        island.header().x = 100;
        island.header().y = 200;
        island.fertility = 1234;
        island.climate = 1;
        // The order is kind, x, y, known, flag, value. Both known sets are non-empty and the
        // values differ, so a cleared finder can be told from a lost or swapped deposit.
        island.deposits = {{2, 3, 4, assets::SlotSet(0x03), 1, 2560},
                           {3, 9, 9, assets::SlotSet(0x01), 0, 1600}};
        island.header().player_bits = 1;
        island.set_settled(0);
        island.set_explored(0);
        island.header().drought = 1;
        island.drought = 1;
        island.drought_time = 50;
        island.drought_end_ms = 5000;
        island.header().drought_start = 1;
        island.drought_start = 1;
        island.header().flag2 = 1;
        island.flag2 = 1;
        // ASSERT_TRUE cannot be used in a constructor because it returns from the function, so a
        // failed add is reported and the test still goes on.
        EXPECT_TRUE(world.add_island(std::move(island), &table).ok());
    }
};

TEST(IslandFile, ASavedIslandIsAWorldOfItsSizeWithTheIslandAtTheOrigin) {
    const PlacedIsland p;
    // The 0 is the index in world.islands, not the island's number, which is 7 and must survive
    // the round trip.
    const auto saved = save_island(p.world, 0, p.table);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    EXPECT_TRUE(sim::is_tavrolan_save(saved.value()));
    // Reading with the general reader shows that the bytes are a complete game. Its world is 40 x
    // 40, the island's size, not the 300 x 300 it was taken from.
    const auto read = sim::read_game(saved.value(), p.table, nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const sim::World& alone = read.value();
    EXPECT_EQ(alone.width, 40u);
    EXPECT_EQ(alone.height, 40u);
    ASSERT_EQ(alone.islands.size(), 1u);
    const sim::WorldIsland& island = alone.islands[0];
    EXPECT_EQ(island.x, 0u);
    EXPECT_EQ(island.y, 0u);
    EXPECT_EQ(island.header().x, 0);
    EXPECT_EQ(island.header().y, 0);
    EXPECT_EQ(island.number, 7);
    EXPECT_EQ(island.map, p.world.islands[0].map);
    EXPECT_EQ(island.fertility, 1234u);
    EXPECT_EQ(island.climate, 1);
    ASSERT_EQ(island.deposits.size(), 2u);
    // Who found a deposit belongs to one game and is cleared, while value and flag describe the
    // deposit itself and stay.
    for (const auto& deposit : island.deposits) EXPECT_EQ(deposit.known, assets::SlotSet{});
    EXPECT_EQ(island.deposits[0].value, 2560);
    EXPECT_EQ(island.deposits[0].flag, 1);
    EXPECT_EQ(island.flag2, 1) << "kept";
    EXPECT_EQ(island.drought, 0);
    // An empty vector and one filled with false both mean that nothing is explored, so either form
    // passes.
    EXPECT_TRUE(island.explored.empty() ||
                island.explored == std::vector<bool>(island.explored.size(), false));

    // Climate 0 is asked for although the island was saved with 1, which shows that the argument
    // does not override an own file.
    const auto loaded = load_island(saved.value(), p.table, nullptr, nullptr, 0);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(loaded.value().map, p.world.islands[0].map);
    EXPECT_EQ(loaded.value().fertility, 1234u);
    EXPECT_EQ(loaded.value().climate, 1) << "the saved climate, whatever is asked";
    EXPECT_EQ(loaded.value().x, 0u);
    EXPECT_EQ(loaded.value().header().x, 0);
    EXPECT_EQ(loaded.value().deposits.size(), 2u);
    for (const auto& deposit : loaded.value().deposits) EXPECT_EQ(deposit.known, assets::SlotSet{});
}

TEST(IslandFile, DetachingClearsThePerGameValuesInBothCopies) {
    const PlacedIsland p;
    // The result is a separate island and the source is const, so the source's map can still serve
    // as the expected value below.
    const sim::WorldIsland detached = detach_island(p.world.islands[0]);
    EXPECT_EQ(detached.x, 0u);
    EXPECT_EQ(detached.y, 0u);
    EXPECT_EQ(detached.header().x, 0);
    EXPECT_EQ(detached.header().y, 0);
    EXPECT_EQ(detached.header().player_bits, 0);
    EXPECT_TRUE(detached.player_bits.empty());
    // The header keeps explored as a number, which must become 0. The island keeps a vector, which
    // must become empty and not just all false.
    EXPECT_EQ(detached.header().explored, 0u);
    EXPECT_TRUE(detached.explored.empty());
    EXPECT_EQ(detached.header().drought, 0);
    EXPECT_EQ(detached.drought, 0);
    EXPECT_EQ(detached.drought_time, 0u);
    EXPECT_EQ(detached.drought_end_ms, 0u);
    EXPECT_EQ(detached.header().drought_start, 0);
    EXPECT_EQ(detached.drought_start, 0);
    // Only bit 0 is checked; the test says nothing about the other flags.
    EXPECT_EQ(detached.flags & 1, 0);
    EXPECT_EQ(detached.header().flag2, 1);
    EXPECT_EQ(detached.flag2, 1);
    ASSERT_EQ(detached.deposits.size(), 2u);
    EXPECT_EQ(detached.deposits[1].kind, 3);
    EXPECT_EQ(detached.deposits[1].x, 9);
    EXPECT_EQ(detached.deposits[1].known, assets::SlotSet{});
    EXPECT_EQ(detached.map, p.world.islands[0].map);
    EXPECT_EQ(detached.number, 7);
}

TEST(IslandFile, AnIslandInUseOrMissingIsNotSaved) {
    PlacedIsland p;
    // A city is enough to make the island count as in use. Removing it below makes the same world
    // savable again, so the refusal follows the present state and leaves nothing behind.
    p.world.add_city(sim::fixture::make_city(0, 0, 0));
    const auto in_use = save_island(p.world, 0, p.table);
    ASSERT_FALSE(in_use.ok());
    EXPECT_EQ(in_use.error().kind, ErrorKind::damaged);
    EXPECT_EQ(in_use.error().message, "the island is in use");
    p.world.remove_city(0, 0);
    EXPECT_TRUE(save_island(p.world, 0, p.table).ok());

    // The world has one island, so index 1 is the first that is missing. The message counts from 1
    // and therefore says 2.
    const auto missing = save_island(p.world, 1, p.table);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, ErrorKind::not_found);
    EXPECT_EQ(missing.error().message, "no island 2");
}

TEST(IslandFile, AWholeOwnMapGivesItsFirstIsland) {
    const EditWorld w;
    const auto bytes = sim::write_game(w.world, w.table, nullptr, sim::SaveOptions{true, false});
    ASSERT_TRUE(bytes.ok()) << bytes.error().message;
    const auto loaded = load_island(bytes.value(), w.table, nullptr, nullptr, 1);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(loaded.value().number, 10);
    EXPECT_EQ(loaded.value().map, w.world.islands[0].map);
    EXPECT_EQ(loaded.value().x, 0u);

    // A world without islands can be written without error, so the failure below comes from
    // load_island, which needs at least one island to return.
    const auto empty = sim::write_game(sim::World(20, 20), w.table, nullptr, sim::SaveOptions{true, false});
    ASSERT_TRUE(empty.ok());
    const auto none = load_island(empty.value(), w.table, nullptr, nullptr, 0);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, ErrorKind::damaged);
    EXPECT_EQ(none.error().message, "the file holds no island");
}

TEST(IslandFile, DamagedOwnBytesFailAsTheReaderSaysAndAreNotTriedAsAChunkFile) {
    const PlacedIsland p;
    const auto saved = save_island(p.world, 0, p.table);
    ASSERT_TRUE(saved.ok());
    Bytes flipped = saved.value();
    // XOR with a non-zero value changes the byte whatever it was, so this copy surely differs from
    // the saved one. The other copy keeps just the first 40 bytes.
    flipped[flipped.size() / 2] ^= 0x5A;
    Bytes cut(saved.value().begin(), saved.value().begin() + 40);
    for (const Bytes& damaged : {flipped, cut}) {
        // The reader's own error is the expected value. If load_island went on to try the bytes as
        // a chunk file, kind or message would come from that reader instead.
        const auto expected = sim::read_game(damaged, p.table, nullptr, nullptr);
        ASSERT_FALSE(expected.ok());
        const auto loaded = load_island(damaged, p.table, nullptr, nullptr, 0);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, expected.error().kind);
        EXPECT_EQ(loaded.error().message, expected.error().message);
    }
}

TEST(IslandFile, AHalvoriaIslandFileTakesTheGivenClimateAndLosesItsFinders) {
    const Installation& sample = Installation::get();
    const assets::Island record = fixture::full_island(2);
    const Bytes bytes = fixture::island_file(record);
    // The record carries climate 0 and the call asks for 3, yet the island gets 1: the stored
    // climate is not used, and the request is not taken over unchanged.
    const auto loaded = load_island(bytes, sample.buildings, nullptr, nullptr, 3);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const sim::WorldIsland& island = loaded.value();
    EXPECT_EQ(island.climate, 1);
    EXPECT_TRUE(island.no_template);
    EXPECT_EQ(island.number, 33) << "as the file has it";
    // Unlike a detached island, this one keeps the file's position in its header. Its own x and y
    // are 0 all the same.
    EXPECT_EQ(island.header().x, 500);
    EXPECT_EQ(island.header().y, 600);
    EXPECT_EQ(island.x, 0u);
    EXPECT_EQ(island.y, 0u);
    EXPECT_EQ(island.fertility, 99u);
    ASSERT_EQ(island.deposits.size(), 2u);
    for (const auto& deposit : island.deposits) EXPECT_EQ(deposit.known, assets::SlotSet{});
    EXPECT_EQ(island.deposits[0].value, 2560);
    EXPECT_TRUE(island.player_bits.empty());
    EXPECT_TRUE(island.explored.empty());
    // The expected map is built straight from the first island in the chunk file, so load_island
    // may neither lose nor alter a tile on the way.
    const auto file = assets::ChunkFile::from_bytes(bytes);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(island.map, sim::IslandMap::from_island(assets::load_islands(file.value()).value().front(),
                                                      sample.buildings, nullptr, nullptr));

    // The world is exactly as large as the island, so 0, 0 is the only position where it fits.
    sim::World world(island.map.width, island.map.height);
    auto placed = add_island(world, island, 0, 0, sample.buildings);
    ASSERT_TRUE(placed.ok()) << placed.error().message;
    // add_island only prepares the edit. Until apply runs, the world is still empty and both
    // checks below would look at the wrong state.
    placed.value()->apply(world);
    const auto valid = sim::validate(world);
    EXPECT_TRUE(valid.ok()) << valid.error().message;
    EXPECT_TRUE(save_island(world, 0, sample.buildings).ok());
}

TEST(IslandFile, AHalvoriaIslandFileWithoutTilesOrWithAHugeIslandIsRefused) {
    const Installation& sample = Installation::get();
    const auto bare = load_island(fixture::bare_island_file(), sample.buildings, nullptr, nullptr, 0);
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.error().kind, ErrorKind::damaged);
    EXPECT_EQ(bare.error().message, "island file without tiles: island file");

    halvwrite::ChunkFileWriter huge;
    assets::IslandHeader header;
    // The header gives a plain 1 x 1 island, so the size in the second chunk is the only reason
    // left for a refusal.
    header.width = 1;
    header.height = 1;
    huge.add("INSEL5", halvwrite::island_header(header));
    // Sizes are little-endian 16-bit numbers: 0x01, 0x10 is 0x1001, or 4096 + 1, one above the
    // limit.
    const Bytes widening = {0x01, 0x10, 0x01, 0x00, 0x00};  // 4097 x 1, no deposits
    huge.add("TAVROISL", widening);
    huge.add("INSELHAUS",
             halvwrite::island_tiles({assets::IslandTile{2722, 0, 0, halvwrite::tile_bits(7, 7)}}));
    // The chunk structure itself is sound and must parse; the refusal has to come from
    // load_islands.
    const auto file = assets::ChunkFile::from_bytes(huge.bytes);
    ASSERT_TRUE(file.ok());
    const auto expected = assets::load_islands(file.value());
    ASSERT_FALSE(expected.ok());
    const auto refused = load_island(huge.bytes, sample.buildings, nullptr, nullptr, 0);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, expected.error().kind);
    EXPECT_EQ(refused.error().message, expected.error().message);
    EXPECT_EQ(refused.error().message, "TAVROISL island size 4097 x 1 exceeds 4096");

    // These bytes are not an own save either, so they reach the chunk reader and its message is
    // the one returned. Damaged own saves never get that far.
    const Bytes junk = {'J', 'U', 'N', 'K'};
    const auto expected_junk = assets::ChunkFile::from_bytes(junk);
    const auto junk_loaded = load_island(junk, sample.buildings, nullptr, nullptr, 0);
    ASSERT_FALSE(junk_loaded.ok());
    ASSERT_FALSE(expected_junk.ok());
    EXPECT_EQ(junk_loaded.error().message, expected_junk.error().message);
}

// The sample scenario with a generated island and a template island added
// through a document, saved and read back.
TEST(IslandFile, NewIslandsGoIntoTheSampleScenarioAndAreSaved) {
    const Installation& sample = Installation::get();
    auto opened = Document::open(document_files::sample_scenario(), sample.buildings, &sample.directory,
                                 nullptr, nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Document doc = std::move(opened.value());
    const std::size_t before = doc.world->islands.size();
    NewIsland shape;
    shape.size_class = 1;
    shape.seed = 11;
    NewIsland from_template;
    from_template.kind = 0;
    from_template.size_class = 1;
    from_template.seed = 3;
    // The order matters for the numbers checked at the end: both requests ask for 90, and the
    // first one gets it.
    for (const NewIsland& request : {shape, from_template}) {
        auto island = make_island(request, 90, sample.buildings, &sample.directory, nullptr);
        ASSERT_TRUE(island.ok()) << island.error().message;
        const std::uint32_t w = island.value().map.width;
        const std::uint32_t h = island.value().map.height;
        // The free place nearest to the town's island, where the game's view starts.
        const sim::WorldIsland& town = doc.world->islands.front();
        // The town reference is taken anew in each pass, because performing the edit adds to the
        // islands vector and may move its elements.
        const std::int64_t town_x = town.x + town.map.width / 2;
        const std::int64_t town_y = town.y + town.map.height / 2;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> spot;
        std::int64_t nearest = 0;
        // The sizes are added on the left instead of subtracted from the world's height, since an
        // unsigned difference would wrap for an island larger than the world.
        for (std::uint32_t y = 0; y + h + 4 <= doc.world->height; y += 2) {
            for (std::uint32_t x = 0; x + w + 4 <= doc.world->width; x += 2) {
                // The signed 64-bit town position makes these differences signed, so places left
                // of or above the town give a negative number for abs and not a huge one.
                const std::int64_t distance =
                    std::abs(x + (w + 4) / 2 - town_x) + std::abs(y + (h + 4) / 2 - town_y);
                // The cheap distance test comes first and spares most searches of the world. With
                // a strict comparison, the first of two equally near places wins.
                if ((!spot || distance < nearest) &&
                    free_place(*doc.world, x, y, w + 4, h + 4, std::nullopt) &&
                    !ship_in_way(*doc.world, x, y, w + 4, h + 4, std::nullopt)) {
                    // The block searched is 4 larger than the island each way. A 30 wide island
                    // needs 34 free fields and starts at x + 2, which leaves 2 on either side.
                    spot.emplace(x + 2, y + 2);
                    nearest = distance;
                }
            }
        }
        ASSERT_TRUE(spot);
        // The island is moved away here, so its width and height had to be read before.
        auto edit =
            add_island(*doc.world, std::move(island.value()), spot->first, spot->second, sample.buildings);
        ASSERT_TRUE(edit.ok()) << edit.error().message;
        doc.perform(std::move(edit.value()));
    }
    ASSERT_EQ(doc.world->islands.size(), before + 2);
    EXPECT_EQ(doc.history.next_undo(), "island_new");
    const auto saved = doc.save_game(sample.buildings);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const auto read = sim::read_game(saved.value(), sample.buildings, nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    ASSERT_EQ(read.value().islands.size(), before + 2);
    // New islands are appended, so the old count is the index of the first one added.
    EXPECT_EQ(read.value().islands[before].number, 90);
    EXPECT_NE(read.value().islands[before + 1].number, 90) << "a taken number is replaced";
    EXPECT_TRUE(sim::validate(read.value()).ok());
}

}  // namespace
}  // namespace tavro::editor
