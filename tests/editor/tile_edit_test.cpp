/*
 * Checks how single cell writes are gathered into one undoable tile edit. A builder collects the
 * writes over an unchanged world, lets reads see them, and on finish drops the cells that end as
 * they began and hands out an operation, or null if none is left. The world changes only when a
 * history performs that operation. The last test follows it through apply and undo by the revision
 * stamps of the map's blocks, whose order shows the order of the writes.
 */
#include "editor/tile_edit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/history.h"
#include "sim/world/world.h"
#include "tests/editor/editor_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor {
namespace {

using Change = TileEdit::Change;
using sim::MapCell;

// The other fields keep MapCell's defaults. Cells are compared whole, so setting one of these also
// sets rotation, owner and the rest.
MapCell graphic(std::uint16_t index) {
    MapCell cell;
    cell.graphic = index;
    return cell;
}

// Pins the layout of the key that tells cells apart: y in bits 0 to 15, x from bit 16, the layer
// from bit 32 and the island from bit 40.
TEST(TileEditBuilder, Keys) {
    EXPECT_EQ(TileEditBuilder::key(0, Layer::buildings, 0, 0), 0u);
    EXPECT_EQ(TileEditBuilder::key(1, Layer::ground, 2, 3),
              (std::uint64_t{1} << 40) | (std::uint64_t{1} << 32) | (2u << 16) | 3u);
    // Coordinates are cut to 16 bits, 0x12345 to 0x2345, so that a large x cannot spill into the
    // layer's bits. Two such values of x share a key, which makes the key unique only for
    // coordinates within 16 bits.
    EXPECT_EQ(TileEditBuilder::key(0xFFFF, Layer::buildings, 0x12345, 0x6789A),
              (std::uint64_t{0xFFFF} << 40) | (std::uint64_t{0x2345} << 16) | 0x789Au);
}

// One set on a cell of the edit world: island, layer, x, y, the graphic.
struct Set {
    std::uint16_t island;
    Layer layer;
    std::uint32_t x;
    std::uint32_t y;
    std::uint16_t graphic;
};

// The changes a finish keeps: island, layer, x, y, graphic before and after.
struct Kept {
    std::uint16_t island;
    Layer layer;
    std::uint16_t x;
    std::uint16_t y;
    std::uint16_t before;
    std::uint16_t after;
};

TEST(TileEditBuilder, KeepsTheCellsThatChange) {
    fixture::EditWorld w;
    // Read from one cell but expected as the old graphic of cells on other islands too; the
    // assertion on k.before below checks that this holds.
    const std::uint16_t land = w.world.islands[0].map.cell(1, 1).graphic;
    const std::uint16_t ground = w.world.islands[0].map.ground_cell(1, 1).graphic;
    struct Case {
        const char* name;
        std::vector<Set> sets;
        std::vector<Kept> kept;
    };
    // In the case with five writes, island 1's cell ends at its old value and goes. Cell (3, 4) is
    // set to 5 and then to 9: it keeps the place of its first write, ahead of (1, 1), with the
    // last value.
    const Case cases[] = {
        {"the value it has already", {{0, Layer::buildings, 1, 1, land}}, {}},
        {"one cell", {{0, Layer::buildings, 1, 1, 7}}, {{0, Layer::buildings, 1, 1, land, 7}}},
        {"the first before and the last after",
         {{0, Layer::buildings, 1, 1, 7}, {0, Layer::buildings, 1, 1, 8}},
         {{0, Layer::buildings, 1, 1, land, 8}}},
        {"a cell set back is dropped, the others keep their order",
         {{1, Layer::buildings, 2, 2, 7},
          {0, Layer::buildings, 3, 4, 5},
          {1, Layer::buildings, 2, 2, land},
          {0, Layer::buildings, 1, 1, 6},
          {0, Layer::buildings, 3, 4, 9}},
         {{0, Layer::buildings, 3, 4, land, 9}, {0, Layer::buildings, 1, 1, land, 6}}},
        {"two layers, two changes",
         {{0, Layer::ground, 1, 1, 7}, {0, Layer::buildings, 1, 1, 8}},
         {{0, Layer::ground, 1, 1, ground, 7}, {0, Layer::buildings, 1, 1, land, 8}}},
        {"the last cell of an island",
         {{5, Layer::ground, 11, 9, 3}},
         {{5, Layer::ground, 11, 9, ground, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileEditBuilder builder(w.world);
        for (const Set& set : c.sets) {
            // Setting the value a cell already has is still accepted; such a write is sorted out
            // by finish, not refused here.
            EXPECT_TRUE(builder.set(set.island, set.layer, set.x, set.y, graphic(set.graphic)));
        }
        std::unique_ptr<Operation> edit = builder.finish();
        // Finishing empties the builder, whether or not an operation came out.
        EXPECT_TRUE(builder.changes().empty());
        if (c.kept.empty()) {
            EXPECT_EQ(edit, nullptr);
            continue;
        }
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->kind(), "tiles");
        // A cast to a reference throws if the operation is of another type, which fails the test.
        const auto& tiles = dynamic_cast<const TileEdit&>(*edit);
        std::vector<Change> expected;
        for (const Kept& k : c.kept) {
            // The old cell can still be read from the world at this point, because neither the
            // builder nor finish has written to it.
            MapCell before = k.layer == Layer::ground ? w.world.islands[k.island].map.ground_cell(k.x, k.y)
                                                      : w.world.islands[k.island].map.cell(k.x, k.y);
            ASSERT_EQ(before.graphic, k.before);
            MapCell after = graphic(k.after);
            expected.push_back(Change{k.island, k.layer, k.x, k.y, before, after});
        }
        EXPECT_EQ(tiles.changes(), expected);
        // The size counts the capacity of the list, not its length, so room reserved but unused is
        // included.
        EXPECT_EQ(tiles.memory(), sizeof(TileEdit) + sizeof(Change) * tiles.changes().capacity());
    }
}

// Any field of the cell counts as a change.
TEST(TileEditBuilder, EveryFieldOfACellCounts) {
    fixture::EditWorld w;
    const MapCell original = w.world.islands[0].map.cell(2, 3);
    // Graphic is left out, as the test above covers it. The list compiles only while these members
    // share one type.
    const auto fields = {&MapCell::rotation, &MapCell::stage, &MapCell::owner, &MapCell::city,
                         &MapCell::variant};
    for (auto field : fields) {
        TileEditBuilder builder(w.world);
        MapCell changed = original;
        // Adding one always gives a different value: even 255 becomes 0 through the cast.
        changed.*field = static_cast<std::uint8_t>(changed.*field + 1);
        ASSERT_TRUE(builder.set(0, Layer::buildings, 2, 3, changed));
        EXPECT_NE(builder.finish(), nullptr);
    }
}

// A read returns the pending value if there is one and the world's otherwise, so code that builds
// an edit in steps sees its own earlier writes.
TEST(TileEditBuilder, CellsReadThroughThePendingEdit) {
    fixture::EditWorld w;
    TileEditBuilder builder(w.world);
    const MapCell world_value = w.world.islands[2].map.cell(4, 5);
    EXPECT_EQ(builder.cell(2, Layer::buildings, 4, 5), world_value);
    ASSERT_TRUE(builder.set(2, Layer::buildings, 4, 5, graphic(42)));
    EXPECT_EQ(builder.cell(2, Layer::buildings, 4, 5), graphic(42));
    // The same x and y on the other layer is a separate cell and still comes from the world.
    EXPECT_EQ(builder.cell(2, Layer::ground, 4, 5), w.world.islands[2].map.ground_cell(4, 5));
    EXPECT_EQ(w.world.islands[2].map.cell(4, 5), world_value);
    (void)builder.finish();
    // The operation was thrown away without being applied, and the builder has forgotten its
    // writes, so the world's old value shows again.
    EXPECT_EQ(builder.cell(2, Layer::buildings, 4, 5), world_value);
}

TEST(TileEditBuilder, RefusesCellsOffTheIslands) {
    fixture::EditWorld w;
    const std::uint16_t count = static_cast<std::uint16_t>(w.world.islands.size());
    struct Case {
        const char* name;
        std::uint16_t island;
        std::uint32_t x;
        std::uint32_t y;
    };
    // Island 0 has 12 by 10 cells, so 11 and 9 are the last valid coordinates. The limits are
    // those of the island named: x = 10 fits island 0 but not island 3.
    const Case cases[] = {
        {"x at the width", 0, 12, 0},
        {"y at the height", 0, 0, 10},
        {"beyond island 3's smaller grid", 3, 10, 0},
        {"an island index at the count", count, 0, 0},
        {"far off", 0, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileEditBuilder builder(w.world);
        for (const Layer layer : {Layer::buildings, Layer::ground}) {
            // A refused write returns false and leaves no trace, so finish below has nothing to
            // hand out.
            EXPECT_FALSE(builder.set(c.island, layer, c.x, c.y, graphic(7)));
            EXPECT_EQ(builder.cell(c.island, layer, c.x, c.y), std::nullopt);
        }
        EXPECT_TRUE(builder.changes().empty());
        EXPECT_EQ(builder.finish(), nullptr);
    }
}

// Copies the stamps, one list per island with one entry per block, so that a snapshot stays as it
// was while the world changes.
std::vector<std::vector<std::uint64_t>> revisions(const sim::World& world) {
    std::vector<std::vector<std::uint64_t>> all;
    for (const sim::WorldIsland& island : world.islands) {
        all.push_back(island.map.revisions);
    }
    return all;
}

// A large island beside the edit world's: 40 x 20 cells, 3 x 2 blocks.
struct LargeIsland : fixture::EditWorld {
    // The edit world has six islands, so this one gets index 6. Blocks are numbered row by row:
    // cell (39, 19) lies in column 2 of row 1, which is block 1 * 3 + 2 = 5.
    LargeIsland() {
        (void)world.add_island(sim::fixture::make_island(30, 0, 20, 40, 20, &type(sim::fixture::kEditLand)),
                               &table);
    }
};

// The changes reach the world in the order of their first recording, and go
// back in the opposite order: each write renews its block's revision.
TEST(TileEdit, ApplyAndRevertStampOnlyTheTouchedBlocks) {
    LargeIsland w;
    ASSERT_EQ(w.world.islands.size(), 7u);
    const sim::World before = w.world;
    const auto original = revisions(w.world);
    TileEditBuilder builder(w.world);
    // The blocks are touched in the order 5, 0, 1, unlike their numbering, so an apply that sorted
    // its writes would fail the comparisons below.
    ASSERT_TRUE(builder.set(6, Layer::buildings, 39, 19, graphic(1)));  // block 5
    ASSERT_TRUE(builder.set(6, Layer::ground, 0, 0, graphic(2)));       // block 0
    ASSERT_TRUE(builder.set(6, Layer::buildings, 17, 3, graphic(3)));   // block 1
    ASSERT_TRUE(builder.set(1, Layer::ground, 5, 5, graphic(4)));
    std::unique_ptr<Operation> edit = builder.finish();
    ASSERT_NE(edit, nullptr);
    History history(1u << 20);
    // Here the history applies the edit itself, since the builder has left the world alone.
    history.perform(w.world, std::move(edit));

    EXPECT_EQ(w.world.islands[6].map.cell(39, 19), graphic(1));
    EXPECT_EQ(w.world.islands[6].map.ground_cell(0, 0), graphic(2));
    EXPECT_EQ(w.world.islands[6].map.cell(17, 3), graphic(3));
    EXPECT_EQ(w.world.islands[1].map.ground_cell(5, 5), graphic(4));
    const auto applied = revisions(w.world);
    const std::vector<std::uint64_t>& big = applied[6];
    EXPECT_GT(big[5], original[6][5]);
    // A later write carries a higher stamp, so the chain block 5, block 0, block 1, island 1
    // repeats the order of recording. It also shows that stamps can be compared across islands.
    EXPECT_LT(big[5], big[0]);
    EXPECT_LT(big[0], big[1]);
    EXPECT_LT(big[1], applied[1][0]);
    // Blocks without a write keep their stamps, so whoever compares stamps sees no change there.
    for (std::size_t block : {2, 3, 4}) {
        EXPECT_EQ(big[block], original[6][block]);
    }
    for (std::size_t i : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(applied[i], original[i]) << "island " << i;
    }

    history.undo(w.world);
    // Equal here means equal content: the stamps differ after an undo, as checked next, and must
    // not count as a difference.
    EXPECT_EQ(fixture::world_differences(before, w.world), std::vector<std::string>{});
    const auto reverted = revisions(w.world);
    const std::vector<std::uint64_t>& back = reverted[6];
    // Undo writes the old cells with new stamps and does not bring the old stamps back. Island 1
    // was written last, so it goes back first, followed by blocks 1, 0 and 5.
    EXPECT_GT(reverted[1][0], applied[1][0]);
    EXPECT_LT(reverted[1][0], back[1]);
    EXPECT_LT(back[1], back[0]);
    EXPECT_LT(back[0], back[5]);
    for (std::size_t block : {2, 3, 4}) {
        EXPECT_EQ(back[block], original[6][block]);
    }
    for (std::size_t i : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(reverted[i], original[i]) << "island " << i;
    }
}

}  // namespace
}  // namespace tavro::editor
