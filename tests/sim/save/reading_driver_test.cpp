/*
 * Checks how a stream of framed sections is walked and turned into a World. The walk itself looks
 * at headers only: it hands on the sections it knows, skips unknown optional ones with a warning
 * and stops at a fault. Loading goes over the stream twice, first with world_from_sections, which
 * builds the islands from the map section, and then with apply_sections, which puts the remaining
 * state onto that World. The second step must be given a World from the first or an equal one, and
 * it changes nothing if it fails.
 */
#include "sim/save/reading_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/halvwrite/sample_install.h"

#include "sim/save/decoded.h"
#include "sim/save/island_section.h"
#include "sim/save/map_section.h"
#include "sim/save/save_info.h"
#include "sim/save/section_stream.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fixture::StreamBuilder;

// What a walk reports: its error (empty when it went through) and its warnings.
struct Walked {
    std::string error;
    // Starts at a value that no case here expects, so the kind seen in a test was set by a real
    // error.
    halvkit::core::ErrorKind kind = halvkit::core::ErrorKind::io;
    std::vector<std::string> warnings;
    std::vector<std::string> handed;  // the sections handed on
};

// The handler accepts every section without looking at its payload. The cases built on it can
// therefore use empty or senseless payloads and still see how the header alone was judged.
Walked walk(const Bytes& stream) {
    Walked walked;
    const auto result = walk_sections(stream, &walked.warnings,
                                      [&](const Frame& frame) -> halvkit::core::Result<halvkit::core::Ok> {
                                          walked.handed.push_back(tag_name(frame.tag));
                                          return halvkit::core::Ok{};
                                      });
    if (!result.ok()) {
        walked.error = result.error().message;
        walked.kind = result.error().kind;
    }
    return walked;
}

// The members are initialised in the order they are declared, so saved has to stay first: stream,
// meta and map are all written from it. Each test gets its own copy and may change it.
struct DriverCase : ::testing::Test {
    fixture::SavedWorld saved;
    Bytes stream =
        encode_sections(saved.world, saved.table, nullptr, TileMode::FullMap, {}, Origin::Savegame);
    const Bytes meta = fixture::payload_of([&](Writer& w) { write_meta(w, saved.world, saved.table); });
    const Bytes map = fixture::payload_of([&](Writer& w) { write_map(w, saved.world, saved.table); });
};

TEST(SectionWalk, FramesThatCannotBeWalked) {
    const Bytes empty;
    const Bytes cut_off = StreamBuilder{}.section("EDTD", 1, 0, Bytes{1}).bytes();
    // A header takes twelve bytes: four of tag, two of version, two of flags and four of length.
    // One to eleven bytes behind the last section are thus always a header cut short.
    for (std::size_t trailing = 1; trailing <= 11; ++trailing) {
        SCOPED_TRACE(trailing);
        Bytes stream = cut_off;
        stream.insert(stream.end(), trailing, 0);
        EXPECT_EQ(walk(stream).error, "TAVRO: damaged section header");
    }
    Bytes beyond = cut_off;
    // The length starts at byte 8 of the header. The section holds one byte, so a claimed 2
    // reaches past the end of the stream.
    beyond[8] = 2;  // a length one beyond the end
    EXPECT_EQ(walk(beyond).error, "TAVRO: damaged section header");
    // An empty stream is no error to the walk; only the loading steps demand certain sections.
    const Walked nothing = walk(empty);
    EXPECT_EQ(nothing.error, "");
    EXPECT_TRUE(nothing.handed.empty());
    // An empty payload is framed like any other.
    EXPECT_EQ(walk(StreamBuilder{}.section("EDTD", 1, 0, Bytes{}).bytes()).handed,
              std::vector<std::string>{"EDTD"});
}

TEST(SectionWalk, UnknownTagsAndVersions) {
    const Walked optional =
        walk(StreamBuilder{}.section("ABCD", 1, 0, Bytes{1, 2}).section("EDTD", 1, 0, Bytes{1}).bytes());
    EXPECT_EQ(optional.error, "");
    EXPECT_EQ(optional.warnings,
              std::vector<std::string>{"section ABCD (version 1) is of a newer Tavrolan and was skipped"});
    EXPECT_EQ(optional.handed, std::vector<std::string>{"EDTD"});

    // The same unknown tag with the first flag bit set stops the walk, since the stream declares
    // that it cannot be understood without that section.
    const Walked required = walk(StreamBuilder{}.section("ABCD", 1, 1, Bytes{}).bytes());
    EXPECT_EQ(required.kind, halvkit::core::ErrorKind::unsupported);
    EXPECT_EQ(required.error, "TAVRO: section ABCD (version 1) needs a newer Tavrolan");

    // Bytes that cannot be printed are shown as question marks in the message, while the tag
    // itself stays what it was.
    const Bytes odd = {0x01, 'B', 'C', 0x7F};
    const Walked unprintable =
        walk(StreamBuilder{}
                 .section(std::string_view(reinterpret_cast<const char*>(odd.data()), 4), 3, 0, Bytes{})
                 .bytes());
    EXPECT_EQ(unprintable.warnings,
              std::vector<std::string>{"section ?BC? (version 3) is of a newer Tavrolan and was skipped"});

    // Version 0 and a version above the table's are skipped alike; bits
    // other than the first of the flags are not looked at.
    const Walked versions = walk(StreamBuilder{}
                                     .section("EDTD", 0, 2, Bytes{})
                                     .section("ISLE", 4, 0, Bytes{})
                                     .section("MAPW", 2, 6, Bytes{})
                                     .bytes());
    EXPECT_EQ(versions.warnings,
              (std::vector<std::string>{"section EDTD (version 0) is of a newer Tavrolan and was skipped",
                                        "section ISLE (version 4) is of a newer Tavrolan and was skipped"}));
    EXPECT_EQ(versions.handed, std::vector<std::string>{"MAPW"});
    // A known tag does not help when its version is too high and it is required: MAPW is read up
    // to version 2, so 3 is refused like an unknown tag.
    EXPECT_EQ(walk(StreamBuilder{}.section("MAPW", 3, 1, Bytes{}).bytes()).error,
              "TAVRO: section MAPW (version 3) needs a newer Tavrolan");
}

// The short ship section has its reader: it is handed on whether or not it
// is flagged required.
TEST(SectionWalk, TheShortShipSectionIsRead) {
    for (const std::uint16_t flags : {0, 1}) {
        SCOPED_TRACE(flags);
        const Walked ships = walk(StreamBuilder{}.section("SHIP", 1, flags, Bytes(4, 0)).bytes());
        EXPECT_EQ(ships.error, "");
        EXPECT_TRUE(ships.warnings.empty());
        EXPECT_EQ(ships.handed, std::vector<std::string>{"SHIP"});
    }
}

TEST(SectionWalk, ATagTwiceEvenWhenSkipped) {
    EXPECT_EQ(
        walk(StreamBuilder{}.section("META", 1, 0, Bytes{}).section("META", 1, 0, Bytes{}).bytes()).error,
        "TAVRO: section META twice");
    const Walked skipped =
        walk(StreamBuilder{}.section("ABCD", 1, 0, Bytes{}).section("ABCD", 1, 0, Bytes{}).bytes());
    EXPECT_EQ(skipped.error, "TAVRO: section ABCD twice");
    // The first ABCD was skipped with a warning, and the second is refused for the repeated tag
    // before it can add another.
    EXPECT_EQ(skipped.warnings.size(), 1u);
}

// A newer layout needs its number raised in this table too. ABCD stands for tags nobody knows:
// their highest version is 0, which puts every real version above it.
TEST(SectionWalk, HighestVersionsOfEveryTag) {
    const struct {
        const char* tag;
        std::uint16_t highest;
    } cases[] = {
        {"BALA", 9}, {"FLEE", 7}, {"PSTA", 5}, {"ISLE", 3}, {"CLIM", 3}, {"SLOT", 3},
        {"MAPW", 2}, {"FACT", 2}, {"GLDG", 2}, {"SCOR", 2}, {"HOUS", 2}, {"VOLC", 2},
        {"EPOC", 2}, {"DIPL", 2}, {"XPLR", 2}, {"SCRP", 2}, {"CPUB", 2}, {"SIMU", 2},
        {"META", 1}, {"SOLD", 1}, {"ORIG", 1}, {"WRL2", 1}, {"ABCD", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The fifth character stays zero, so the four letters also end as a string.
        char four[5] = {};
        std::copy(c.tag, c.tag + 4, four);
        EXPECT_EQ(highest_version(tag_code(four)), c.highest);
    }
    const char* all[] = {"META", "EDTD", "SRUL", "SCNI", "MAPW", "RULE", "WRLD", "WRL2", "TUTR", "ISLE",
                         "TILE", "PLAY", "FACT", "BALA", "BLDV", "FIGV", "AIOR", "AIPR", "SLOT", "CLIM",
                         "GOOD", "GPIC", "CLAS", "CPUB", "LEVL", "LMSG", "UNLK", "OWNB", "OWNF", "PACK",
                         "PSTA", "MISN", "CITY", "CSTA", "MLCK", "CPOP", "CGUP", "GLDG", "SCOR", "PROD",
                         "HOUS", "GROW", "COST", "SHIP", "ANIM", "DISA", "VOLC", "FLEE", "EPOC", "ARMY",
                         "DIPL", "XPLR", "QUEU", "STNC", "ORIG", "SCRP", "SCEN", "CAMP", "MARK", "SLUA",
                         "EDIT", "PLAN", "RFRT", "CLMD", "UGRP", "BLUE", "SIMU", "SOLD"};
    // The number is checked so that a tag lost from or added to this list is noticed; the loop
    // below would pass with a tag missing.
    EXPECT_EQ(std::size(all), 68u);
    for (const char* tag : all) {
        SCOPED_TRACE(tag);
        char four[5] = {};
        std::copy(tag, tag + 4, four);
        EXPECT_GE(highest_version(tag_code(four)), 1);
    }
}

TEST_F(DriverCase, TheFirstWalkBuildsTheWorldFromTheMap) {
    std::vector<std::string> warnings;
    const auto base = world_from_sections(stream, saved.table, &warnings);
    ASSERT_TRUE(base.ok()) << base.error().message;
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(base.value().islands.size(), 2u);
    EXPECT_TRUE(base.value().islands[0].map == saved.world.islands[0].map);

    // The map section alone is enough for the first walk. The islands come from it, and META is
    // only asked about the game data.
    const auto only_map =
        world_from_sections(StreamBuilder{}.section("MAPW", 2, 1, map).bytes(), saved.table, &warnings);
    ASSERT_TRUE(only_map.ok());
    EXPECT_TRUE(warnings.empty());  // no META, no word of other game data

    // META by itself gives no World, and neither does a stream without any section.
    const auto no_map =
        world_from_sections(StreamBuilder{}.section("META", 1, 0, meta).bytes(), saved.table, &warnings);
    ASSERT_FALSE(no_map.ok());
    EXPECT_EQ(no_map.error().message, "save: no map");
    const auto empty = world_from_sections({}, saved.table, &warnings);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().message, "save: no map");

    Bytes broken = map;
    // The last three bytes belong to the last island, so the map is refused while that island is
    // read.
    broken.resize(broken.size() - 3);
    const auto damaged =
        world_from_sections(StreamBuilder{}.section("MAPW", 2, 1, broken).bytes(), saved.table, &warnings);
    ASSERT_FALSE(damaged.ok());
    EXPECT_EQ(damaged.error().message, "save: damaged island");
}

// Either fingerprint of the table in use matches; anything else warns once.
TEST_F(DriverCase, OtherGameDataIsNamedOnce) {
    // Puts a fingerprint into META, which holds it in bytes 16 to 23 with the lowest byte first,
    // and then cuts META to the given size. The map is always intact, so the World must be built
    // whatever the fingerprint says.
    const auto with_print = [&](std::uint64_t print, std::size_t size) {
        Bytes changed = meta;
        for (int i = 0; i < 8; ++i) changed[16 + i] = static_cast<std::uint8_t>(print >> (8 * i));
        changed.resize(size);
        std::vector<std::string> warnings;
        const auto base = world_from_sections(
            StreamBuilder{}.section("META", 1, 0, changed).section("MAPW", 2, 1, map).bytes(), saved.table,
            &warnings);
        EXPECT_TRUE(base.ok());
        return warnings;
    };
    const std::vector<std::string> other = {
        "the save was made with other game data (haeuser.cod); buildings are matched by id"};
    // META was written before this change, so its own fingerprint is of no use here; with_print
    // overwrites it with one taken from the changed table.
    saved.table.installed_count = 4;
    EXPECT_TRUE(with_print(buildings_fingerprint(saved.table), meta.size()).empty());
    EXPECT_TRUE(with_print(original_buildings_fingerprint(saved.table), meta.size()).empty());
    EXPECT_EQ(with_print(12345, meta.size()), other);
    // The fingerprint would match, but 23 bytes cut off its last one. A META too short to hold it
    // is treated as other game data and not as a damaged save.
    EXPECT_EQ(with_print(buildings_fingerprint(saved.table), 23), other);
}

TEST_F(DriverCase, TheSecondWalkWantsTheWorldItsIslandsAndPlayers) {
    const World base = saved.world;
    // None of these streams holds a damaged section that gets reported; each merely lacks a part
    // that must be there. The last case also shows that the odd lengths of ORIG and SIMU are not
    // what is complained about.
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"an empty stream", {}},
        {"META and MAPW", StreamBuilder{}.section("META", 1, 0, meta).section("MAPW", 2, 1, map).bytes()},
        {"a savegame without WRLD", fixture::without_sections(stream, {"WRLD"})},
        {"a savegame without ISLE", fixture::without_sections(stream, {"ISLE"})},
        {"a savegame without PLAY", fixture::without_sections(stream, {"PLAY"})},
        {"ORIG and SIMU of any length",
         StreamBuilder{}.section("ORIG", 1, 0, Bytes{1, 2, 3}).section("SIMU", 1, 1, Bytes(7, 9)).bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings;
        World world = base;
        const auto applied = apply_sections(world, saved.table, c.stream, &warnings);
        ASSERT_FALSE(applied.ok());
        EXPECT_EQ(applied.error().kind, halvkit::core::ErrorKind::damaged);
        EXPECT_EQ(applied.error().message, "TAVRO: the world, its islands or its players are missing");
        EXPECT_TRUE(warnings.empty());
        // The World was handed over for changing, so it has to be compared with the one before the
        // call.
        EXPECT_EQ(fixture::world_differences(world, base), std::vector<std::string>{});
    }
    // The same World takes the complete stream, which shows that the refusals above came from the
    // streams.
    World world = base;
    const auto whole = apply_sections(world, saved.table, stream, nullptr);
    EXPECT_TRUE(whole.ok()) << whole.error().message;
}

TEST_F(DriverCase, ADamagedSectionRefusesTheStreamAndChangesNothing) {
    // Version 1 of the island section is written to match the version the frames below announce.
    const Bytes islands = fixture::payload_of([&](Writer& w) { write_islands(w, saved.world, 1); });
    Bytes short_islands = islands;
    short_islands.pop_back();
    struct Case {
        const char* what;
        Bytes stream;
        std::string error;
    };
    // These streams also lack the world and the players, yet the damaged section is the error
    // named, so sections are decoded before their presence is checked. A payload must be used up
    // exactly: too few bytes and bytes left over are both damage. In the third case ISLE is good
    // and comes first, but nothing of it may reach the World because XPLR fails after it. An
    // optional unknown section does not end the walk either, so the fault behind it is still
    // found.
    const std::vector<Case> cases = {
        {"a byte more than EDTD reads", StreamBuilder{}.section("EDTD", 1, 0, Bytes{1, 0}).bytes(),
         "TAVRO: damaged section EDTD"},
        {"an empty EDTD", StreamBuilder{}.section("EDTD", 1, 0, Bytes{}).bytes(),
         "TAVRO: damaged section EDTD"},
        {"a short island section after a good one",
         StreamBuilder{}.section("ISLE", 1, 1, islands).section("XPLR", 1, 1, Bytes{2, 0, 0}).bytes(),
         "TAVRO: damaged section XPLR"},
        {"islands cut short", StreamBuilder{}.section("ISLE", 1, 1, short_islands).bytes(),
         "TAVRO: damaged section ISLE"},
        {"rules whose count the bytes cannot hold",
         StreamBuilder{}.section("RULE", 1, 1, Bytes{9, 0, 0, 0, 1}).bytes(), "TAVRO: damaged section RULE"},
        {"scenario rules of a byte too many",
         StreamBuilder{}.section("SRUL", 1, 0, Bytes{0, 0, 0, 0, 1}).bytes(), "TAVRO: damaged section SRUL"},
        {"an empty scenario name", StreamBuilder{}.section("SCEN", 1, 0, Bytes{0, 0, 0, 0}).bytes(),
         "TAVRO: damaged section SCEN"},
        {"a damaged section after an unknown one",
         StreamBuilder{}.section("ABCD", 1, 0, Bytes{}).section("EDIT", 1, 0, Bytes{0, 0, 0, 0}).bytes(),
         "TAVRO: damaged section EDIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings;
        const World built = saved.world;
        World world = built;
        const auto applied = apply_sections(world, saved.table, c.stream, &warnings);
        ASSERT_FALSE(applied.ok());
        EXPECT_EQ(applied.error().message, c.error);
        EXPECT_EQ(fixture::world_differences(world, built), std::vector<std::string>{});
        for (std::size_t i = 0; i < world.islands.size(); ++i) {
            // Equal map contents are not enough: the revisions must also stand where they stood
            // before the call.
            EXPECT_EQ(world.islands[i].map.revisions, built.islands[i].map.revisions);
        }
    }
}

// The sample game as the installation holds it: its map comes back whole
// from the first walk, every section it holds decodes whole, and the second
// walk applies them.
TEST(SampleGame, ReadsBackThroughBothWalks) {
    // The table must be the one of the same installation, because the buildings of the game are
    // encoded and read back against it.
    const sample::Loaded loaded = sample::load_installed(halvwrite::kSampleSavegamePath);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const World& game = loaded.value();
    const assets::BuildingTable& table = sample::Installation::get().buildings;
    const Bytes stream = encode_sections(game, table, nullptr, TileMode::FullMap, {}, Origin::Savegame);

    std::vector<std::string> warnings;
    const auto base = world_from_sections(stream, table, &warnings);
    ASSERT_TRUE(base.ok()) << base.error().message;
    // A stream just written with the same table may warn neither of unknown sections nor of other
    // game data.
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(base.value().width, game.width);
    EXPECT_EQ(base.value().cells, game.cells);
    ASSERT_EQ(base.value().islands.size(), game.islands.size());
    for (std::size_t i = 0; i < game.islands.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(base.value().islands[i].map == game.islands[i].map);
        EXPECT_EQ(base.value().islands[i].number, game.islands[i].number);
        EXPECT_EQ(base.value().islands[i].chunk, game.islands[i].chunk);
    }

    Decoded decoded;
    // The handler returns Ok even when a section fails to decode, so one run names every bad tag
    // and not just the first.
    ASSERT_TRUE(
        walk_sections(stream, nullptr, [&](const Frame& frame) -> halvkit::core::Result<halvkit::core::Ok> {
            EXPECT_TRUE(decode_section(decoded, frame, game.islands.size(), table)) << tag_name(frame.tag);
            return halvkit::core::Ok{};
        }).ok());
    // These parts are present only if their section was decoded, so this has to come before they
    // are dereferenced below.
    ASSERT_TRUE(decoded.islands && decoded.explored && decoded.world && decoded.players);
    EXPECT_EQ(decoded.islands->size(), game.islands.size());
    EXPECT_EQ(decoded.players->size(), game.players.size());

    // The second walk works on a copy of what the first one built. The time and the factions
    // compared at the end are therefore seen after both steps, as in a real load.
    World world = base.value();
    const auto applied = apply_sections(world, table, stream, nullptr);
    ASSERT_TRUE(applied.ok()) << applied.error().message;
    EXPECT_EQ(world.time_ms, game.time_ms);
    EXPECT_EQ(world.factions, game.factions);
}

}  // namespace
}  // namespace tavro::sim::save
