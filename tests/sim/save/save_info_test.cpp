/*
 * Reads facts back out of packed saves through save_info, scenario_info_of and read_meta, and
 * compares them with the world or the bytes they were made from. Whole saves come from write_game.
 * Odd ones are put together section by section with StreamBuilder and wrapped by InfoCase's
 * packed, so that the header is sound and just the sections differ. META has to come first, and
 * EDTD, SRUL and SCNI are found behind it in that order. A bad section leaves facts out, while a
 * bad header makes save_info fail.
 */
#include "sim/save/save_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/save/map_section.h"
#include "sim/save/rules_section.h"
#include "sim/save/savegame.h"
#include "sim/save/scenario_sections.h"
#include "sim/save/section_stream.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

namespace hc = halvkit::core;
using Bytes = std::vector<std::uint8_t>;
using fixture::StreamBuilder;

struct InfoCase : ::testing::Test {
    fixture::SavedWorld saved;
    const Bytes meta =
        fixture::payload_of([&](save::Writer& w) { save::write_meta(w, saved.world, saved.table); });

    Bytes packed(const Bytes& stream, bool compress = false) const {
        return pack_game(stream, SaveOptions{compress, false}).value();
    }
};

TEST_F(InfoCase, ASavedGameTellsItsFacts) {
    // 3 hours and 7 minutes are 11220000 ms. meta was written before this line, so the test has to
    // go through write_game to see the new time.
    saved.world.time_ms = 3 * 3600000 + 7 * 60000;
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        const Bytes file =
            write_game(saved.world, saved.table, nullptr, SaveOptions{compress, false}).value();
        const auto info = save_info(file);
        ASSERT_TRUE(info.ok()) << info.error().message;
        EXPECT_EQ(info.value().format, 1);
        EXPECT_EQ(info.value().compressed, compress);
        // raw_size is the length before packing, so the same number is expected in both passes.
        EXPECT_EQ(info.value().raw_size,
                  save::encode_sections(saved.world, saved.table, nullptr, save::TileMode::FullMap, {},
                                        save::Origin::Savegame)
                      .size());
        ASSERT_TRUE(info.value().meta.has_value());
        const SaveMeta& facts = *info.value().meta;
        EXPECT_EQ(facts.width, 64u);
        EXPECT_EQ(facts.height, 48u);
        EXPECT_EQ(facts.game_time, saved.world.time_ms);
        EXPECT_EQ(facts.player_name, "Ann");
        EXPECT_TRUE(facts.edited);
        EXPECT_EQ(facts.scenario, saved.world.scenario_info);  // with its rules
        EXPECT_EQ(scenario_info_of(file, file.size()), saved.world.scenario_info);
    }
}

TEST_F(InfoCase, MetaFirstOrNothing) {
    // The bytes of this META are good; its version 2 alone hides the facts.
    Bytes v2 = StreamBuilder{}.section("META", 2, 0, meta).bytes();
    Bytes second = StreamBuilder{}.section("EDTD", 1, 0, Bytes{1}).section("META", 1, 0, meta).bytes();
    // The name's four length bytes start at offset 24, so 28 bytes are the least and 27 cut the
    // length short.
    Bytes short_meta(meta.begin(), meta.begin() + 27);
    Bytes long_name = meta;
    long_name[24] = 4;  // "Ann" claims 4 bytes
    for (const Bytes& stream : {v2, second, StreamBuilder{}.section("META", 1, 0, short_meta).bytes(),
                                StreamBuilder{}.section("META", 1, 0, long_name).bytes(), Bytes{}}) {
        const auto info = save_info(packed(stream));
        // The header of each file is sound, so save_info succeeds and just leaves meta empty, for
        // the empty stream too.
        ASSERT_TRUE(info.ok());
        EXPECT_FALSE(info.value().meta.has_value());
    }
    // Four numbers and an empty name are the least.
    Bytes least(meta.begin(), meta.begin() + 24);
    least.insert(least.end(), {0, 0, 0, 0});
    const auto info = save_info(packed(StreamBuilder{}.section("META", 1, 0, least).bytes()));
    ASSERT_TRUE(info.ok());
    ASSERT_TRUE(info.value().meta.has_value());
    EXPECT_EQ(info.value().meta->player_name, "");
}

TEST_F(InfoCase, TheNameIsTheFirstHumanPlayers) {
    World world = saved.world;
    // Player 0 is Ann. Once gone, she is passed over as long as another human is there, although
    // she comes first in the list.
    world.players[0].state = PlayerState::gone;
    world.players.push_back(fixture::make_player(PlayerKind::human));
    world.players.back().name = "Cy";
    // The name is picked when META is written, so each check saves the world anew and reads the
    // name back.
    const auto name = [&](const World& w) {
        const Bytes file = write_game(w, saved.table, nullptr, SaveOptions{}).value();
        return save_info(file).value().meta->player_name;
    };
    EXPECT_EQ(name(world), "Cy");
    world.players.pop_back();
    EXPECT_EQ(name(world), "Ann");  // gone, but the only human
    world.players[0].kind = PlayerKind::computer;
    EXPECT_EQ(name(world), "");
}

TEST_F(InfoCase, TheSectionsBehindMeta) {
    // write_scenario_info leaves the rules out, so rules found in the results below can come from
    // SRUL alone.
    const Bytes info = fixture::payload_of(
        [&](save::Writer& w) { save::write_scenario_info(w, *saved.world.scenario_info); });
    Rules rules;
    rules.ships = 5;
    const Bytes rule_bytes = fixture::payload_of([&](save::Writer& w) { save::write_rules(w, rules); });
    // read_meta takes the bare section stream, without header or packing. value() relies on the
    // good META that base puts first.
    const auto meta_of = [&](const StreamBuilder& stream) { return save::read_meta(stream.bytes()).value(); };
    const auto base = [&] { return StreamBuilder{}.section("META", 1, 0, meta); };

    EXPECT_FALSE(meta_of(base().section("EDTD", 1, 0, Bytes{0})).edited);
    // EDTD is read in version 3 as well as 1, and with no byte at all the save is taken as not
    // edited.
    EXPECT_TRUE(meta_of(base().section("EDTD", 3, 0, Bytes{1})).edited);
    EXPECT_FALSE(meta_of(base().section("EDTD", 1, 0, Bytes{})).edited);
    // SRUL without SCNI says nothing.
    EXPECT_FALSE(meta_of(base().section("SRUL", 1, 0, rule_bytes)).scenario.has_value());
    // SRUL stands ahead of SCNI, yet its rules end up inside the description that follows.
    const SaveMeta all = meta_of(
        base().section("EDTD", 1, 0, Bytes{1}).section("SRUL", 1, 0, rule_bytes).section("SCNI", 1, 0, info));
    ASSERT_TRUE(all.scenario.has_value());
    EXPECT_EQ(all.scenario->rules, rules);
    EXPECT_TRUE(all.edited);
    // Rules of a newer version, or damaged, are left out.
    Bytes bad_rules = rule_bytes;
    // The rules reader does not take a first byte of 200. The scenario itself has to survive this,
    // as the check below reaches through it to its rules.
    bad_rules[0] = 200;
    EXPECT_FALSE(meta_of(base().section("SRUL", 2, 0, rule_bytes).section("SCNI", 1, 0, info))
                     .scenario->rules.has_value());
    EXPECT_FALSE(meta_of(base().section("SRUL", 1, 0, bad_rules).section("SCNI", 1, 0, info))
                     .scenario->rules.has_value());
    // Out of their order they are not looked at.
    EXPECT_FALSE(meta_of(base().section("SCNI", 1, 0, info).section("EDTD", 1, 0, Bytes{1})).edited);
    EXPECT_FALSE(meta_of(base().section("SRUL", 1, 0, rule_bytes).section("EDTD", 1, 0, Bytes{1})).edited);
    // MAPW is not one of the sections looked for, and it ends the search: the SCNI behind it is
    // not reached.
    EXPECT_FALSE(
        meta_of(base().section("MAPW", 2, 1, Bytes{}).section("SCNI", 1, 0, info)).scenario.has_value());
}

TEST_F(InfoCase, TheDescriptionIsReadLeniently) {
    ScenarioInfo info;
    info.difficulty = 4;
    info.limits = true;
    // The first name ends a little past 9000 bytes and the second would end past 18000, so a cut
    // at 16384 falls in the second. Both are then dropped, even the first, which fits.
    info.names = {{"en", std::string(9000, 'n')}, {"de", std::string(9000, 'm')}};
    info.author = "A";
    const Bytes description =
        fixture::payload_of([&](save::Writer& w) { save::write_scenario_info(w, info); });
    const Bytes stream =
        StreamBuilder{}.section("META", 1, 0, meta).section("SCNI", 1, 0, description).bytes();
    // Cut by the 16 KiB of the save information inside its names: the stars
    // and the flag stay.
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        // Long runs of one letter pack to far less than 16 KiB, so the compressed pass shows that
        // the limit counts unpacked bytes.
        const Bytes file = packed(stream, compress);
        const auto facts = save_info(file).value().meta;
        ASSERT_TRUE(facts.has_value());
        ASSERT_TRUE(facts->scenario.has_value());
        EXPECT_EQ(facts->scenario->difficulty, 4);
        EXPECT_TRUE(facts->scenario->limits);
        EXPECT_TRUE(facts->scenario->names.empty());
        // The author is written behind the names and is lost with them.
        EXPECT_EQ(facts->scenario->author, "");
        // A scenario's own description reads up to 1 MiB.
        EXPECT_EQ(scenario_info_of(file, file.size()), info);
    }
    // What the section reader would refuse is held or masked.
    Bytes odd = fixture::payload_of([&](save::Writer& w) { save::write_scenario_info(w, ScenarioInfo{}); });
    // 9 stars are held to 5 and a flag byte of 3 still counts as set, whereas decode_section
    // refuses 6 stars or a flag byte of 2.
    odd[0] = 9;
    odd[1] = 3;
    const auto facts =
        save::read_meta(StreamBuilder{}.section("META", 1, 0, meta).section("SCNI", 1, 0, odd).bytes());
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->scenario->difficulty, 5);
    EXPECT_TRUE(facts->scenario->limits);
}

TEST_F(InfoCase, OnlyTheHeadersErrors) {
    const Bytes stream = StreamBuilder{}.section("META", 1, 0, meta).bytes();
    const Bytes file = packed(stream);
    // The head of a larger file, given its size.
    const auto head = save_info(std::span(file).first(40), file.size());
    ASSERT_TRUE(head.ok());
    EXPECT_FALSE(head.value().meta.has_value());  // META cut off
    const auto cut = save_info(std::span(file).first(40));
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().message, "savegame: cut off or damaged");
    // 64 bytes are enough for a header, so it is the name that fails.
    const Bytes nonsense(64, 'x');
    ASSERT_FALSE(save_info(nonsense).ok());
    EXPECT_EQ(save_info(nonsense).error().message, "not an Tavrolan savegame");
    EXPECT_FALSE(scenario_info_of(nonsense, nonsense.size()).has_value());
    EXPECT_FALSE(scenario_info_of(file, file.size()).has_value());  // no SCNI
    Bytes newer = file;
    // The format's low byte comes right after the eight bytes of the name.
    newer[8] = 3;
    EXPECT_EQ(save_info(newer).error().message, "savegame of a newer Tavrolan (format 3)");
    // A stream that does not inflate has no facts.
    Bytes damaged = packed(stream, true);
    // Offset 34 lies past the 32 bytes of the header and the two of zlib's own, so the header
    // still reads well and it is the inflating that fails.
    damaged[34] ^= 0xFF;
    const auto broken = save_info(damaged);
    ASSERT_TRUE(broken.ok());
    EXPECT_FALSE(broken.value().meta.has_value());
}

}  // namespace
}  // namespace tavro::sim
