/*
 * Exports Worlds with savegame_chunks, cuts the chunks into records of fixed size and checks bytes
 * at known offsets in them. The first test compares whole records with those of the files the
 * Worlds were loaded from; the others change World fields and look at what is written for them. A
 * World keeps its loaded file in `source`, and the exporter takes some bytes from there, so tests
 * that depend on stored bytes put a rewritten file into `source` before exporting. The record
 * helpers return views, so the chunks or the file must outlive the records.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/save/savegame.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro::sim::export_records {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Record = std::span<const std::uint8_t>;

const assets::BuildingTable& table() {
    return sample::Installation::get().buildings;
}

// Loads a new World on each call, so a test can overwrite its fields without changing what another
// test sees.
World sample_savegame() {
    auto read = sample::load(sample::file_of(halvwrite::sample_savegame()));
    EXPECT_TRUE(read.ok()) << read.error();
    return std::move(read.world).value();
}

// A failed export is recorded as a test failure and gives an empty list. ASSERT cannot be used in
// a function that returns a value, so callers guard their indexing with .at() or a size check
// where they need it.
std::vector<SavedChunk> exported(const World& world) {
    auto chunks = savegame_chunks(world, table());
    EXPECT_TRUE(chunks.ok()) << (chunks.ok() ? "" : chunks.error().message);
    return chunks.ok() ? std::move(chunks).value() : std::vector<SavedChunk>{};
}

// Collects the records of all chunks of that name in order, passing over a rest shorter than
// `size`. The records point into `chunks`: a temporary list may be passed only if the record is
// used up within the same expression.
std::vector<Record> records(const std::vector<SavedChunk>& chunks, std::string_view name, std::size_t size) {
    std::vector<Record> out;
    for (const SavedChunk& c : chunks) {
        if (c.name != name) continue;
        for (std::size_t at = 0; at + size <= c.bytes.size(); at += size) {
            out.push_back(Record(c.bytes).subspan(at, size));
        }
    }
    return out;
}

// The counterpart of records() for a loaded file. The views point into the file's bytes, so they
// end with it; replacing world.source can release them.
std::vector<Record> source_records(const assets::ChunkFile& file, std::string_view name, std::size_t size) {
    std::vector<Record> out;
    for (const assets::Chunk& c : file.chunks) {
        if (c.name != name) continue;
        const auto bytes = file.payload(c);
        for (std::size_t at = 0; at + size <= bytes.size(); at += size)
            out.push_back(bytes.subspan(at, size));
    }
    return out;
}

// Low byte first: the bytes 0x34, 0x12 give 0x1234.
std::uint16_t u16(Record r, std::size_t at) {
    return static_cast<std::uint16_t>(r[at] | r[at + 1] << 8);
}

// Two 16-bit halves, low half first. Each half is widened before the shift so the top bit does not
// land in a sign bit.
std::uint32_t u32(Record r, std::size_t at) {
    return static_cast<std::uint32_t>(u16(r, at)) | static_cast<std::uint32_t>(u16(r, at + 2)) << 16;
}

// Stops at the first zero or at the end of the field, so a field filled to its last byte comes
// back at its full width.
std::string text(Record r, std::size_t at, std::size_t field) {
    std::string out;
    for (std::size_t i = 0; i < field && r[at + i] != 0; ++i) out.push_back(static_cast<char>(r[at + i]));
    return out;
}

// Checks from `from` up to but not including `to`.
bool zeros(Record r, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (r[i] != 0) return false;
    }
    return true;
}

// Games exported straight after loading give back their source records, but
// for the fields the World fills where the sample files leave zeros: the
// cities' owners and the craters of an island's header, the index of a
// player record, a ship's code and island, a land unit's figure in its
// owner's colour, type byte, island and plan range, a tower's place, height,
// slot (two of one number take two), reference and type bytes, the
// supply level and producer of a market's unsupplied wares, and the count of
// craters.
TEST(ExportRecords, AnUnchangedGameGivesBackItsRecords) {
    struct Chunk {
        const char* name;
        std::size_t size;
        // Offsets within one record that are left out of the comparison. A field the World newly
        // fills on export has to be added here or the first test fails.
        std::set<std::size_t> filled;
    };
    // Eleven entries of 16 bytes follow the first 4 bytes, and bytes 12 to 14 of each are left
    // out: 16 to 18 for the first entry, 176 to 178 for the last.
    std::set<std::size_t> market;
    for (std::size_t e = 0; e < 11; ++e) {
        market.insert({4 + 16 * e + 12, 4 + 16 * e + 13, 4 + 16 * e + 14});
    }
    const std::vector<Chunk> chunks = {
        {"INSEL5", 116, {12, 13, 14, 15, 16, 17, 18, 19, 23, 61, 62, 63, 64, 65, 66, 67}},
        {"HIRSCH2", 8, {}},
        {"PRODLIST2", 24, {}},
        {"WERFT", 24, {}},
        {"MILITAR", 112, {}},
        {"SIEDLER", 16, {}},
        {"ROHWACHS2", 8, {}},
        {"STADT4", 168, {}},
        {"KONTOR2", 1004, {}},
        {"MARKT2", 260, market},
        {"PLAYER4", 1072, {5}},
        {"AUFTRAG4", 2244, {}},
        {"HANDLER", 604, {}},
        {"SHIP4", 436, {74, 77}},
        {"SOLDAT3", 68, {6, 22, 23, 26}},
        {"TURM", 36, {0, 1, 2, 3, 5, 8, 10, 22, 23}},
        {"TIMERS", 664, {208}},
    };
    std::vector<std::pair<std::string, World>> games;
    games.emplace_back("sample savegame", sample_savegame());
    for (const char* path : {halvwrite::kSampleScenarioPath, halvwrite::kSkirmishScenarioPath}) {
        auto read = sample::load_installed(path);
        ASSERT_TRUE(read.ok()) << read.error();
        games.emplace_back(path, std::move(read.world).value());
    }
    for (const auto& [name, world] : games) {
        SCOPED_TRACE(name);
        const auto out = exported(world);
        for (const Chunk& chunk : chunks) {
            SCOPED_TRACE(chunk.name);
            const auto from = source_records(*world.source, chunk.name, chunk.size);
            const auto to = records(out, chunk.name, chunk.size);
            // The export may hold more records than the source, as PLAYER4 is filled up to seven,
            // and the extra ones are not compared. Fewer would make to[i] run past the end.
            ASSERT_LE(from.size(), to.size());
            for (std::size_t i = 0; i < from.size(); ++i) {
                for (std::size_t b = 0; b < chunk.size; ++b) {
                    if (chunk.filled.contains(b)) continue;
                    EXPECT_EQ(from[i][b], to[i][b]) << "record " << i << ", byte " << b;
                }
            }
        }
        // Only the islands and the game state come from the World; the
        // name is the source's.
        const assets::Chunk* stored = world.source->find("NAME");
        ASSERT_NE(stored, nullptr);
        const auto named =
            std::find_if(out.begin(), out.end(), [](const SavedChunk& c) { return c.name == "NAME"; });
        ASSERT_NE(named, out.end());
        const auto bytes = world.source->payload(*stored);
        EXPECT_EQ(named->bytes, Bytes(bytes.begin(), bytes.end()));
    }
}

TEST(ExportRecords, ValuesWiderThanTheirFieldsAreCappedAndNamesCut) {
    World world = sample_savegame();
    ASSERT_FALSE(world.houses.empty());
    world.houses[0].residents = 70000;
    City& city = world.cities.at(0);
    // Above the 32-bit maximum of 4294967295, so it is written as 0xFFFFFFFF; the negative sales
    // below become 0 and do not wrap to a huge number.
    city.purchases = 5'000'000'000;
    city.sales = -5;
    city.name = std::string(30, 'c');
    Ship& ship = world.ships.at(0);
    ship.name = std::string(30, 's');
    // The amount shares its 16 bits with two others at the top, so 20000 is capped at 16383, the
    // largest value of 14 bits. The check masks the upper two bits away.
    ship.cargo.at(0) = CargoSlot{14, 20000, 7, 0};
    ship.hit_points = 70000;
    world.players.at(0).name = std::string(70, 'p');
    // All ten bits are set here, yet the record holds 0x03FE, bytes 0xFE and 0x03: the lowest bit
    // does not reach the file.
    world.players.at(0).set_character(0x3FF);
    world.players.at(0).scores[0] = 70000;
    world.time_ms = 1'000'000'000'000;
    const auto out = exported(world);

    const auto houses = records(out, "SIEDLER", 16);
    ASSERT_FALSE(houses.empty());
    EXPECT_EQ(u16(houses[0], 8), 65535);

    const Record stadt = records(out, "STADT4", 168).at(0);
    EXPECT_EQ(u32(stadt, 8), 0xFFFFFFFFu);
    EXPECT_EQ(u32(stadt, 12), 0u);
    // The field has 33 bytes, up to the record's end at 168, but a name keeps at most 23
    // characters. The rest must be zero, which text() alone would not show, as it stops at the
    // first zero.
    EXPECT_EQ(text(stadt, 135, 33), std::string(23, 'c'));
    EXPECT_TRUE(zeros(stadt, 135 + 23, 168));

    const Record ship4 = records(out, "SHIP4", 436).at(0);
    EXPECT_EQ(text(ship4, 0, 28), std::string(23, 's'));
    EXPECT_TRUE(zeros(ship4, 23, 28));
    EXPECT_EQ(u16(ship4, 372 + 2) & 0x3FFF, 16383);
    EXPECT_EQ(u16(ship4, 60), 65535);

    const Record player = records(out, "PLAYER4", 1072).at(0);
    // 63 of the 64 bytes are used, which leaves room for the terminating zero.
    EXPECT_EQ(text(player, 960, 64), std::string(63, 'p'));
    EXPECT_EQ(player[28], 0xFE);
    EXPECT_EQ(player[29], 0x03);
    EXPECT_EQ(u16(player, 20), 65535);

    const Record timers = records(out, "TIMERS", 664).at(0);
    EXPECT_EQ(u32(timers, 160), 0xFFFFFFFFu);
}

TEST(ExportRecords, ANameTheSourceHoldsKeepsItsBytesAfterTheZero) {
    World world = sample_savegame();
    const auto first = exported(world);
    const Record before = records(first, "SHIP4", 436).at(0);
    // Copied out of `first` so that the record can be changed.
    Bytes stored(before.begin(), before.end());
    // The same name with something after its terminating zero.
    const std::size_t end = world.ships.at(0).name.size();
    // The terminating zero is at `end`, so the marker goes to end + 1, which must still lie in the
    // 28-byte name field.
    ASSERT_LT(end + 2, 28u);
    stored[end + 1] = 0x5A;
    // Only the first SHIP4 record is overwritten, the one that ships.at(0) is written to; the
    // other chunks pass through as they are.
    auto file = sample::rewritten(*world.source, [&](const std::string& name, Bytes& payload) {
        if (name == "SHIP4") std::copy(stored.begin(), stored.end(), payload.begin());
    });
    world.source = std::make_shared<const assets::ChunkFile>(std::move(file));
    const auto second = exported(world);
    const Record after = records(second, "SHIP4", 436).at(0);
    EXPECT_EQ(after[end + 1], 0x5A);
    // With a name that differs from the stored one the old tail must not show through: everything
    // after the five letters is zero.
    world.ships.at(0).name = "Other";
    const auto third = exported(world);
    const Record renamed = records(third, "SHIP4", 436).at(0);
    EXPECT_EQ(text(renamed, 0, 28), "Other");
    EXPECT_TRUE(zeros(renamed, 5, 28));
}

TEST(ExportRecords, UnitsTakeThePlayersColourAndHalfCells) {
    World world = sample_savegame();
    world.players.at(0).colour = 2;
    world.players.at(1).colour = 5;
    world.soldiers.clear();
    // The list was emptied directly, past add_soldier, so the index must be told that it no longer
    // matches. Tests that clear the soldiers do both steps together.
    world.soldier_index.mark_stale();
    const auto unit = [&](std::int32_t x, std::uint16_t figure, std::uint8_t owner) {
        Soldier s;
        s.id = world.next_soldier_id;
        s.x = x;
        s.y = 5000;
        s.figure = figure;
        s.owner = owner;
        world.add_soldier(s);
    };
    // The colour is not simply added, as 6 + 2 would be 8: it picks the figure within a group. In
    // the castle test below, figure 1 in the same colour becomes 3.
    unit(1000, 6, 0);    // colour 2: figure 7
    unit(5000, 6, 255);  // nobody's: keeps 6
    unit(5000, 20, 0);   // outside the groups
    Soldier dying;
    dying.id = world.next_soldier_id;
    dying.activity = 3;
    world.add_soldier(dying);
    const auto out = exported(world);
    const auto units = records(out, "SOLDAT3", 68);
    ASSERT_EQ(units.size(), 3u);  // the dying unit is left out
    // Positions are written in half cells: x 1000 falls in half cell 0, x 5000 in 2, and so does y
    // 5000.
    EXPECT_EQ(u16(units[0], 0), 0);
    EXPECT_EQ(u16(units[1], 0), 2);
    EXPECT_EQ(u16(units[0], 2), 2);
    EXPECT_EQ(u16(units[0], 6), 7);
    EXPECT_EQ(u16(units[1], 6), 6);
    EXPECT_EQ(u16(units[2], 6), 20);
    // The unit with owner 255 carries 7 in this byte.
    EXPECT_EQ(units[1][24], 7);
    EXPECT_EQ(units[0][22], 4);
}

TEST(ExportRecords, TargetsBecomeTheOriginalsReferenceNumbers) {
    World world = sample_savegame();
    ASSERT_GE(world.ships.size(), 2u);
    world.soldiers.clear();
    world.soldier_index.mark_stale();
    Soldier on_land;
    on_land.id = 7;
    // An index into world.islands, while a reference carries the island's own number; n1 below
    // translates between them.
    on_land.island = 1;
    world.add_soldier(on_land);
    Soldier afloat;
    afloat.id = 8;
    afloat.island = kNoIsland;
    world.add_soldier(afloat);
    const Ship& other = world.ships[1];
    const auto make = [](std::uint8_t kind, std::uint16_t island, std::uint8_t city, std::uint32_t x,
                         std::uint32_t y, std::uint32_t id) {
        Target t;
        t.kind = kind;
        t.island = island;
        t.city = city;
        t.x = x;
        t.y = y;
        t.id = id;
        return t;
    };
    const std::uint32_t n1 = world.islands[1].number;
    struct Case {
        const char* what;
        Target target;
        std::uint32_t ref;
    };
    // The low byte of a reference tells its kind. Island references hold the island number in the
    // second byte, then x and y, or the city number. A world cell needs more than eight bits for
    // each coordinate, so the second byte holds their upper bits: x 0x1A3 and y 0x2B4 give
    // 0xB4A32137. The two units have 0 and 1 in the upper half, the order they were added in, not
    // their ids 7 and 8. Whatever cannot be found gives 0.
    const std::vector<Case> cases = {
        {"nothing", Target{}, 0},
        {"a world cell", make(Target::kPoint, 0, 0, 0x1A3, 0x2B4, 0),
         0x37u | 0x1u << 8 | 0x2u << 12 | 0xA3u << 16 | 0xB4u << 24},
        {"a half cell", make(Target::kHalfPoint, 0, 0, 5, 6, 0), 0x38u | 5u << 16 | 6u << 24},
        {"a city", make(Target::kCity, 1, 2, 0, 0, 0), n1 << 8 | 0x35u | 2u << 16},
        {"a city of no island", make(Target::kCity, 99, 2, 0, 0, 0), 0},
        {"an island cell", make(Target::kBuilding, 1, 0, 3, 4, 0), n1 << 8 | 0x33u | 3u << 16 | 4u << 24},
        {"a ship", make(Target::kShip, 0, 0, 0, 0, other.id), 0},
        {"a ship that is gone", make(Target::kShip, 0, 0, 0, 0, 999), 0},
        {"a unit on an island", make(Target::kSoldier, 0, 0, 0, 0, 7), n1 << 8 | 4u},
        {"a unit on no island", make(Target::kSoldier, 0, 0, 0, 0, 8), 0xFF04u | 1u << 16},
        {"a unit that is gone", make(Target::kSoldier, 0, 0, 0, 0, 99), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on its own copy, so no target carries over to the next and `other`, a
        // reference into `world`, stays valid.
        World w = world;
        w.ships[0].target = c.target;
        const auto out = exported(w);
        const auto ships = records(out, "SHIP4", 436);
        std::uint32_t expected = c.ref;
        // A ship's reference is made of numbers that the export itself writes, so the expected
        // value is put together from the target's own record: bytes 70 and 71 in the upper half,
        // byte 74 in the lowest.
        if (c.target.kind == Target::kShip && c.target.id == other.id) {
            expected = static_cast<std::uint32_t>(u16(ships[1], 70)) << 16 | 0xFF00u | ships[1][74];
        }
        EXPECT_EQ(u32(ships[0], 48), expected);
    }
    // A reference the target still gives is written as read; one that no
    // longer matches is built from the target's fields.
    World kept = world;
    Target read = make(Target::kBuilding, 1, 0, 3, 4, 0);
    // `extra` keeps the reference as it was read. The ASSERT shows that decoding it gives this
    // very target, which is the condition for writing it back unchanged.
    read.extra = n1 << 8 | 0x33u | 3u << 16 | 4u << 24;
    ASSERT_EQ(target_from_ref(kept, read.extra), read);
    kept.ships[0].target = read;
    EXPECT_EQ(u32(records(exported(kept), "SHIP4", 436)[0], 48), read.extra);
    // x is now 5 while `extra` still says 3, so decoding it no longer gives the target and the
    // stored reference is dropped.
    read.x = 5;
    kept.ships[0].target = read;
    EXPECT_EQ(u32(records(exported(kept), "SHIP4", 436)[0], 48), n1 << 8 | 0x33u | 5u << 16 | 4u << 24);
}

TEST(ExportRecords, PlayersAndMissionsFillTheirSevenAndFourRecords) {
    World world = sample_savegame();
    // Without a source file there are no stored records to fall back on, so the counts and bytes
    // below come from the World alone.
    world.source.reset();
    world.players.resize(3);
    // The table has to follow the new number of players, so this comes after the resize.
    world.diplomacy.reset(world.players, world.factions);
    world.players[0].kind = PlayerKind::human;
    world.players[0].faction = 0;
    world.players[1].kind = PlayerKind::computer;
    world.players[1].faction = 0;
    world.players[2].kind = PlayerKind::nobody;
    world.players[2].faction = world.first_of(FactionBehaviour::pirates);
    world.missions.assign(2, Mission{});
    world.missions[0].text = "Build";
    const auto out = exported(world);
    const auto players = records(out, "PLAYER4", 1072);
    ASSERT_EQ(players.size(), 7u);
    // Byte 4 combines kind, faction and state: 0 for the human, 12 for the computer player, 14 for
    // the pirates, 10 for a record without a player, and 9 once the computer player is defeated.
    EXPECT_EQ(players[0][4], 0);
    EXPECT_EQ(players[1][4], 12);
    EXPECT_EQ(players[2][4], 14);
    // The World has three players; records 3 to 6 are fillers that still carry their own index.
    for (std::size_t i = 3; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(players[i][4], 10);
        EXPECT_EQ(players[i][5], i);
        EXPECT_EQ(players[i][12], 255);
        EXPECT_EQ(u32(players[i], 60), 0xFFFFFFFFu);
    }
    world.players[1].state = PlayerState::defeated;
    EXPECT_EQ(records(exported(world), "PLAYER4", 1072).at(1)[4], 9);
    // The second mission has no goal: only the first is written.
    EXPECT_EQ(records(out, "AUFTRAG4", 2244).size(), 1u);
    // With both missions empty no record is written at all, not even a blank one.
    world.missions[0] = Mission{};
    EXPECT_TRUE(records(exported(world), "AUFTRAG4", 2244).empty());
}

TEST(ExportRecords, BuildingsCarryTheirQueuesTimersAndOwnColours) {
    World world = sample_savegame();
    // A castle on a cell of a player of colour 2, training a figure 6 of
    // health 5000 beside one more unit, over a record of four trained.
    auto castle = std::find_if(world.cost_buildings.begin(), world.cost_buildings.end(),
                               [](const CostBuilding& b) { return b.kind == CostBuilding::military; });
    ASSERT_NE(castle, world.cost_buildings.end());
    WorldIsland& island = world.islands[castle->island];
    const std::uint8_t owner = island.map.cell(castle->x, castle->y).owner;
    ASSERT_LT(owner, world.players.size());
    world.players[owner].colour = 2;
    castle->queue = {CastleSlot{6, 1, 0, 5000, 3}, CastleSlot{1, 0, 1, 10, 0}};
    const std::size_t at = static_cast<std::size_t>(castle - world.cost_buildings.begin());
    std::size_t militaries = 0;
    // A MILITAR record is found by the building's place among the military ones, since
    // cost_buildings mixes several kinds. find_if stopped at the first of them, so the count is 0
    // here.
    for (std::size_t i = 0; i < at; ++i) militaries += world.cost_buildings[i].kind == CostBuilding::military;
    Bytes four(112, 0);
    const auto stored = source_records(*world.source, "MILITAR", 112);
    ASSERT_GT(stored.size(), militaries);
    std::copy(stored[militaries].begin(), stored[militaries].end(), four.begin());
    // Nine slots of 8 bytes start at byte 16. The first four are marked as used and the other five
    // cleared, while the World's queue has two, so the export has to clear slots 2 and 3 itself.
    for (std::size_t s = 0; s < 4; ++s) four[16 + 8 * s] = 1;
    for (std::size_t s = 4; s < 9; ++s) std::fill_n(four.begin() + 16 + 8 * s, 8, 0);
    auto file = sample::rewritten(*world.source, [&](const std::string& name, Bytes& payload) {
        if (name == "MILITAR") std::copy(four.begin(), four.end(), payload.begin() + 112 * militaries);
    });
    world.source = std::make_shared<const assets::ChunkFile>(std::move(file));
    // A growth timer congruent to its stored value keeps it.
    Bytes timers(664, 0);
    const std::uint32_t stored_timer = 90000;
    for (std::size_t b = 0; b < 4; ++b) timers[536 + b] = static_cast<std::uint8_t>(stored_timer >> (8 * b));
    // 90000 and 10000 differ by 80000, whole turns of the timer, so the stored 90000 is kept.
    // 10001 does not match the same stored value and is written as it is.
    world.growth.timers[0] = 10000;
    world.growth.timers[1] = 10001;
    for (std::size_t b = 0; b < 4; ++b) timers[540 + b] = static_cast<std::uint8_t>(stored_timer >> (8 * b));
    // Starts from the source that already holds the changed MILITAR record, so both changes are in
    // the file that is exported against.
    file = sample::rewritten(*world.source, [&](const std::string& name, Bytes& payload) {
        if (name == "TIMERS") payload = timers;
    });
    world.source = std::make_shared<const assets::ChunkFile>(std::move(file));
    // Added at the end of the list, so its record is the last one, read below with towers.back().
    world.towers.push_back(Tower{0, 1, 1, 0, 39, 0, 0, 0, 0xFFFF});

    const auto out = exported(world);
    const Record military = records(out, "MILITAR", 112).at(militaries);
    EXPECT_EQ(military[16], 7);
    EXPECT_EQ(military[17] & 0x3F, 0x10);
    // The health of 5000 is capped at 4095, the largest value of 12 bits.
    EXPECT_EQ(u16(military, 20), 4095);
    EXPECT_EQ(military[24], 3);            // figure 1 in colour 2
    EXPECT_TRUE(zeros(military, 32, 48));  // slots 2 and 3 cleared
    EXPECT_TRUE(zeros(military, 48, 88));  // slots 4 to 8 stay zero
    const Record timer = records(out, "TIMERS", 664).at(0);
    EXPECT_EQ(u32(timer, 536), stored_timer);
    EXPECT_EQ(u32(timer, 540), 10001u);
    const auto towers = records(out, "TURM", 36);
    ASSERT_FALSE(towers.empty());
    EXPECT_EQ(u16(towers.back(), 4), 768);
    EXPECT_EQ(towers.back()[22], 6);
}

}  // namespace
}  // namespace tavro::sim::export_records
