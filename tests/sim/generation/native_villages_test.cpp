/*
 * Checks how a Generator turns a native village template into the state records and tiles of a
 * planned island. village_slot builds a slot with two separate sources: a chunk file, from which
 * village_records takes its records, and an island, from which village_tiles and village_flags
 * work. The flags say which town slots count as native, and both records and tiles change with
 * them. The expected bytes are built by hand and compared whole, so a byte changed by mistake
 * fails too. The last test leaves the slots aside and reads template sizes from files through
 * village_fits.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sim/generation/generator.h"
#include "tests/sim/generation/generator_fixture.h"

namespace tavro::sim::native_villages_test {
namespace {

namespace gf = generator_fixture;
using Bytes = std::vector<std::uint8_t>;
using Chunks = std::vector<std::pair<std::string, Bytes>>;

// The chunks go through the real writer and parser in list order, and a name may occur more than
// once, which the WERFT test uses.
std::shared_ptr<const assets::ChunkFile> file_of(const Chunks& chunks) {
    halvwrite::ChunkFileWriter writer;
    for (const auto& [name, bytes] : chunks) writer.add(name, bytes);
    auto file = assets::ChunkFile::from_bytes(writer.bytes);
    EXPECT_TRUE(file.ok());
    return std::make_shared<const assets::ChunkFile>(std::move(file).value());
}

// A misspelt name throws and so fails the test, where a default chunk could let it pass. The
// reference points into kStateChunks.
const StateChunk& state_chunk(std::string_view name) {
    for (const StateChunk& chunk : kStateChunks) {
        if (chunk.name == name) return chunk;
    }
    throw std::logic_error("no such state chunk");
}

// Byte 0 starts as 99, which is not the island number 5 used by the slots, so a record whose
// number was not rewritten is noticed. The size must be at least 3.
Bytes record(std::size_t size, std::uint8_t x, std::uint8_t y, std::uint8_t fill = 0) {
    Bytes r(size, fill);
    r[0] = 99;
    r[1] = x;
    r[2] = y;
    return r;
}

Bytes joined(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A village slot: island 5 in the north, the village template's file given.
Slot village_slot(const Chunks& chunks, bool own_shape = false) {
    // The planned island number 5 is what the tests expect in byte 0 of each record and from bit 6
    // of each tile word.
    Slot slot(gf::planned(5));
    slot.island = gf::island_of(30, 20, {});
    // The castle's place and owner matter to the tests: growth is checked against its ground, and
    // owner 3 matches flags_of({3}).
    slot.native_island = std::make_shared<const assets::Island>(
        gf::island_of(30, 20, {gf::tile(gf::kVillageCastle, 5, 5, gf::owned_by(3))}, false));
    slot.native_file = file_of(chunks);
    slot.own_shape = own_shape;
    return slot;
}

VillageFlags flags_of(std::initializer_list<int> owners) {
    VillageFlags flags{};
    for (const int owner : owners) flags[static_cast<std::size_t>(owner)] = true;
    return flags;
}

TEST(VillageRecords, OldTownsAreWidenedToTheNewLayout) {
    Bytes old(250, 0);
    // Rising values make nearly every source byte different, so a field copied from the wrong
    // offset shows. The 250 bytes hold two old records of 100 bytes each.
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i + 1);
    old[1] = 0x9A;  // slot 10 (no native town), owner bit 0 set
    old[2] = 0x35;
    const Slot slot = village_slot({{"STADT3", old}});
    const Generator generator = gf::generator_for();
    const Bytes records = generator.village_records(slot, state_chunk("STADT4"), flags_of({3}));
    ASSERT_EQ(records.size(), 2u * 168);  // the last 50 bytes make no record
    // Each new byte from the old one: {new, old, count}.
    const struct {
        std::size_t to, from, count;
    } moved[] = {{88, 20, 4},  {92, 24, 16}, {108, 40, 4}, {120, 54, 4}, {124, 58, 1},
                 {127, 59, 4}, {131, 63, 1}, {134, 66, 1}, {135, 67, 32}};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const std::uint8_t* r = records.data() + 168 * k;
        const std::uint8_t* o = old.data() + 100 * k;
        Bytes expected(168, 0);
        // The old record packs the town slot in the low four bits of byte 1 and a five-bit value
        // from bit 7 of byte 1 upwards into byte 2. With 0x9A and 0x35 the slot is 10, the value
        // is (0x6A | 1) & 0x1F = 11, and bit 4 of 0x35 gives 1 for byte 4. The second record reads
        // 0x66 and 0x67, hence 6, 14 and 0.
        expected[0] = 5;
        expected[1] = o[1] & 0x0F;
        expected[2] = static_cast<std::uint8_t>(((o[2] << 1) | (o[1] >> 7)) & 0x1F);
        expected[4] = (o[2] >> 4) & 1;
        for (const auto& m : moved) {
            for (std::size_t i = 0; i < m.count; ++i) expected[m.to + i] = o[m.from + i];
        }
        EXPECT_EQ(Bytes(r, r + 168), expected);
    }
    EXPECT_EQ(records[1], 0x0A);
    EXPECT_EQ(records[2], 0x0B);
    EXPECT_EQ(records[4], 1);
}

TEST(VillageRecords, MovedRecordsWrapTheirBytePositions) {
    Slot slot =
        village_slot({{"WERFT", joined({record(24, 250, 3), record(24, 7, 8)})}, {"WERFT", Bytes(30, 1)}});
    // The shift is added in eight bits: 250 + 10 = 260 becomes 4, and 3 - 5 = -2 becomes 254. The
    // second record moves from (7, 8) to (17, 3) without wrapping.
    slot.native_dx = 10;
    slot.native_dy = -5;
    const Generator generator = gf::generator_for();
    Bytes first = record(24, 4, 254);
    first[0] = 5;
    Bytes second = record(24, 17, 3);
    second[0] = 5;
    Bytes third(24, 1);  // a second chunk of the name; its last 6 bytes are no record
    third[0] = 5;
    third[1] = 11;
    third[2] = 252;
    // Chunks of the same name are read one after the other, and their whole records end up in a
    // single result.
    EXPECT_EQ(generator.village_records(slot, state_chunk("WERFT"), {}), joined({first, second, third}));
    // Markets and towns stay where they are.
    slot = village_slot({{"MARKT2", record(260, 250, 3)}});
    slot.native_dx = 10;
    Bytes market = record(260, 250, 3);
    market[0] = 5;
    EXPECT_EQ(generator.village_records(slot, state_chunk("MARKT2"), {}), market);
}

TEST(VillageRecords, GrowthOnAnOwnShapeStaysOnTheVillagesBuildings) {
    // The castle covers (5..7, 5..6); unrotated, then turned (3 high, 2 wide).
    const Chunks chunks = {
        {"ROHWACHS2", joined({record(8, 1, 1), record(8, 3, 2), record(8, 0, 0), record(8, 200, 1)})}};
    const Generator generator = gf::generator_for();
    // Bit 0 of the tile's bits turns the castle, which then covers (5..6, 5..7) and no longer
    // reaches (7, 6).
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "unturned");
        Slot slot = village_slot(chunks, true);
        // The slot holds a const island, so the test changes a copy and puts that in its place.
        assets::Island native = *slot.native_island;
        native.layers[0][0].bits |= turned ? 1u : 0u;
        slot.native_island = std::make_shared<const assets::Island>(std::move(native));
        slot.native_dx = 4;
        slot.native_dy = 4;
        // (1, 1) moves to (5, 5), on the castle; (3, 2) to (7, 6), on the
        // castle unturned only; (0, 0) to (4, 4) beside it; (200, 1) off the island.
        Bytes kept = record(8, 5, 5);
        kept[0] = 5;
        Bytes corner = record(8, 7, 6);
        corner[0] = 5;
        EXPECT_EQ(generator.village_records(slot, state_chunk("ROHWACHS2"), {}),
                  turned ? kept : joined({kept, corner}));
    }
    // On a template island every record stays.
    Slot slot = village_slot(chunks, false);
    // Without own_shape there is no check against the buildings, so even the record at (200, 1) is
    // kept.
    EXPECT_EQ(generator.village_records(slot, state_chunk("ROHWACHS2"), {}).size(), 4u * 8);
}

TEST(VillageRecords, NativeTownsAndTheirKontors) {
    Bytes flagged = record(168, 3, 1);
    // This 9 is there to be overwritten: the amounts at 24, 28, 32 and 36 become 200 whatever they
    // held, unlike the bytes from 120 on, where a value already set wins.
    flagged[24] = 9;
    flagged[121] = 5;  // a set byte is kept
    Bytes other = record(168, 9, 1, 0x21);
    const Slot slot = village_slot({{"STADT4", joined({flagged, other})}});
    const Generator generator = gf::generator_for();
    const Bytes towns = generator.village_records(slot, state_chunk("STADT4"), flags_of({3}));
    ASSERT_EQ(towns.size(), 2u * 168);
    Bytes town(towns.begin(), towns.begin() + 168);
    EXPECT_EQ(town[0], 5);
    EXPECT_EQ(town[1], 3);
    EXPECT_EQ(town[2], 6);
    // Each amount is four bytes, low byte first, so the three upper bytes must be zero.
    for (const std::size_t at : {24, 28, 32, 36}) {
        EXPECT_EQ(town[at], 200);
        EXPECT_EQ(town[at + 1] | town[at + 2] | town[at + 3], 0);
    }
    // The loop runs a little past the raised ranges, so it also shows that 118, 119, 125, 126,
    // 132, 133, 135 and 136 stay zero.
    for (std::size_t i = 118; i < 137; ++i) {
        const bool raised = (i >= 120 && i <= 124) || (i >= 127 && i <= 131) || i == 134;
        EXPECT_EQ(town[i], i == 121 ? 5 : raised ? 128 : 0) << i;
    }
    // Town slot 9 is no slot of the natives: only the island number changes.
    other[0] = 5;
    EXPECT_EQ(Bytes(towns.begin() + 168, towns.end()), other);

    // A fill of 0xFF makes cleared bits visible. The second record belongs to town slot 4, which
    // is not flagged, so its island number is all that changes.
    Bytes kontor = record(1004, 1, 1, 0xFF);
    kontor[3] = 0x13;  // town slot 3
    Bytes foreign = record(1004, 1, 1, 0xFF);
    foreign[3] = 0x14;
    for (const std::uint8_t climate : {0, 1}) {
        SCOPED_TRACE(climate);
        Slot on = village_slot({{"KONTOR2", joined({kontor, foreign})}});
        on.entry.climate = climate;
        const Bytes both = generator.village_records(on, state_chunk("KONTOR2"), flags_of({3}));
        ASSERT_EQ(both.size(), 2u * 1004);
        Bytes expected = kontor;
        expected[0] = 5;
        // The climate selects which block is emptied, at 300 or at 320; the changes at 365 and 385
        // are the same for both climates.
        const std::size_t b = climate == 0 ? 300 : 320;
        expected[b + 4] = 0;
        expected[b + 5] = 0xFC;
        expected[b + 12] = 0;
        expected[b + 13] = 0;
        // From 0xFF bytes, 0x03 and 0xF0 mean that bits 2 to 11 of the pair were cleared and the
        // others kept. The bytes 64 and 1 form 320, low byte first.
        for (const std::size_t o : {365, 385}) {
            expected[o] = 0x03;
            expected[o + 1] = 0xF0;
            expected[o + 9] = 64;
            expected[o + 10] = 1;
        }
        EXPECT_EQ(Bytes(both.begin(), both.begin() + 1004), expected);
        Bytes untouched = foreign;
        untouched[0] = 5;
        EXPECT_EQ(Bytes(both.begin() + 1004, both.end()), untouched);
    }
}

// Losing the file empties the records of each chunk kind but not the tiles; those vanish once the
// island is gone too.
TEST(VillageRecords, NothingWithoutAVillageFile) {
    Slot slot = village_slot({{"STADT4", record(168, 3, 1)}});
    slot.native_file.reset();
    const Generator generator = gf::generator_for();
    for (const StateChunk& chunk : kStateChunks)
        EXPECT_TRUE(generator.village_records(slot, chunk, flags_of({3})).empty());
    EXPECT_FALSE(generator.village_tiles(slot, flags_of({3})).empty());
    slot.native_island.reset();
    EXPECT_TRUE(generator.village_tiles(slot, flags_of({3})).empty());
}

struct VillageTile {
    std::uint16_t id = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint32_t bits = 0;
    friend bool operator==(const VillageTile&, const VillageTile&) = default;
};

// Splits the output into eight-byte tiles: a two-byte id, x, y and a four-byte word, low byte
// first. The top byte is widened to unsigned before the shift, since a set high bit would
// otherwise land in the sign bit of an int.
std::vector<VillageTile> tiles_of(const Bytes& bytes) {
    EXPECT_EQ(bytes.size() % 8, 0u);
    std::vector<VillageTile> tiles;
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        VillageTile t;
        t.id = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
        t.x = bytes[at + 2];
        t.y = bytes[at + 3];
        t.bits = static_cast<std::uint32_t>(bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                                            static_cast<std::uint32_t>(bytes[at + 7]) << 24);
        tiles.push_back(t);
    }
    return tiles;
}

constexpr std::uint32_t kNumber5 = 5u << 6;

// Builds the expected tile word: island number from bit 6, owner from bit 14, player from bit 22,
// and rest for bits to be carried over. For example, word(2, 6) is 320 + 32768 + 25165824.
std::uint32_t word(std::uint32_t owner, std::uint32_t player, std::uint32_t rest = 0) {
    return rest | kNumber5 | owner << 14 | player << 22;
}

TEST(VillageTiles, BuildingsOutsideTheirTownsCatchmentsBelongToNobody) {
    // 0xFF fills all eight island bits, so merely OR-ing in the 5 would leave 255 there.
    const std::uint32_t garbage = 0xFFu << 6 | 1u << 17;  // island bits to clear, a variation kept
    const std::vector<assets::IslandTile> layer = {
        gf::tile(gf::kVillageKontor, 10, 10, gf::owned_by(2)),  // radius 2, counted as 8
        gf::tile(gf::kVillageMarket, 40, 10, gf::owned_by(2)),  // radius 3
        gf::tile(gf::kVillageCastle, 60, 10, gf::owned_by(2)),  // not 1 x 1
        gf::tile(gf::kVillageHut, 18, 10, gf::owned_by(2) | garbage),
        gf::tile(gf::kVillageHut, 25, 10, gf::owned_by(2)),
        gf::tile(gf::kVillageHut, 44, 10, gf::owned_by(2)),
        gf::tile(gf::kVillageHut, 45, 10, gf::owned_by(2)),
        gf::tile(gf::kVillageRoad, 300, 11, gf::owned_by(4)),  // owner 4 has no anchor
        gf::tile(gf::kVillageHut, 12, 11, gf::owned_by(5)),    // owner 5 is no native
    };
    // The hut at 18 is 8 fields from the kontor and stays with its town, while the one at 25 is
    // out of reach of both anchors and gets owner 7 and player 7. For the market, 44 is still
    // inside and 45 is not. The castle stands far from both but keeps its owner.
    Slot slot = village_slot({});
    slot.native_island = std::make_shared<const assets::Island>(gf::island_of(310, 20, layer, false));
    const Generator generator = gf::generator_for();
    const std::vector<VillageTile> expected = {
        {402, 10, 10, word(2, 6)},           {401, 40, 10, word(2, 6)}, {403, 60, 10, word(2, 6)},
        {404, 18, 10, word(2, 6, 1u << 17)}, {404, 25, 10, word(7, 7)}, {404, 44, 10, word(2, 6)},
        {404, 45, 10, word(7, 7)},           {405, 44, 11, word(7, 7)},  // x keeps its low byte
        {404, 12, 11, word(5, 0)},
    };
    // Owners 2 and 4 are flagged as native and 5 is not, so the hut of owner 5 keeps its owner and
    // gets player 0, with no catchment check.
    EXPECT_EQ(tiles_of(generator.village_tiles(slot, flags_of({2, 4}))), expected);
}

// The hut lies far from the castle and still keeps owner 3, because this village has no anchor at
// all. In the test above, owner 4 lost its road because the village did have anchors, though none
// of its own.
TEST(VillageTiles, WithoutAnchorsTheVillageKeepsItsOwners) {
    Slot slot = village_slot({});
    slot.native_island = std::make_shared<const assets::Island>(
        gf::island_of(30, 20,
                      {gf::tile(gf::kVillageCastle, 5, 5, gf::owned_by(3)),
                       gf::tile(gf::kVillageHut, 25, 15, gf::owned_by(3))},
                      false));
    const Generator generator = gf::generator_for();
    EXPECT_EQ(generator.village_flags(slot), flags_of({3}));
    EXPECT_EQ(tiles_of(generator.village_tiles(slot, generator.village_flags(slot))),
              (std::vector<VillageTile>{{403, 5, 5, word(3, 6)}, {404, 25, 15, word(3, 6)}}));
    assets::Island bare = *slot.native_island;
    bare.layers[0].clear();
    slot.native_island = std::make_shared<const assets::Island>(std::move(bare));
    // An island with an empty layer behaves like no village: no tiles and no flags.
    EXPECT_TRUE(generator.village_tiles(slot, flags_of({3})).empty());
    EXPECT_EQ(generator.village_flags(slot), VillageFlags{});
}

TEST(VillageFits, ReadsTheFirstIslandOfTheTemplate) {
    gf::Installation installation;
    installation.put_template(0, 1, 3, false, gf::island_of(32, 24, {}));
    installation.put_template(0, 1, 3, true, gf::island_of(32, 24, {}));
    installation.put_template(1, 1, 3, true, gf::island_of(30, 24, {}));
    installation.put("NordNat/mit04.scp", {1, 2, 3});
    // This file parses as a chunk file but holds no island, which is a different failure from the
    // three stray bytes above.
    halvwrite::ChunkFileWriter no_island;
    no_island.add("PLAYER4", Bytes(4, 0));
    installation.put("Nord/mit05.scp", no_island.bytes);
    Generator generator = gf::generator_for(&installation.directory);
    const IslandSize size{32, 24};
    // The last argument chooses the native folder. The southern variant is 30 wide, so its result
    // shows that the climate selects the file as well.
    EXPECT_EQ(generator.village_fits(gf::planned(1, 0, 1, 3), false), size);
    EXPECT_EQ(generator.village_fits(gf::planned(1, 0, 1, 3), true), size);
    EXPECT_EQ(generator.village_fits(gf::planned(1, 1, 1, 3), true), (IslandSize{30, 24}));
    EXPECT_EQ(generator.village_fits(gf::planned(1, 1, 1, 3), false), std::nullopt);  // missing
    EXPECT_EQ(generator.village_fits(gf::planned(1, 0, 1, 4), true), std::nullopt);   // not a chunk file
    EXPECT_EQ(generator.village_fits(gf::planned(1, 0, 1, 5), false), std::nullopt);  // no island
    // Each file is read once and kept, a missing one as nothing.
    EXPECT_EQ(generator.templates.size(), 6u);
    // at throws for an unknown key, so this also proves that the missing file has an entry, one
    // that holds a null pointer.
    EXPECT_EQ(generator.templates.at("Sued/mit03.scp"), nullptr);
    EXPECT_FALSE(generator.has_file("Sued/mit03.scp"));
    EXPECT_TRUE(generator.has_file("Nord/mit03.scp"));
}

}  // namespace
}  // namespace tavro::sim::native_villages_test
