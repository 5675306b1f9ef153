#include "sim/save/section_stream.h"

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/save/frame.h"
#include "sim/save/payload.h"
#include "sim/save/player_section.h"
#include "sim/save/rules_section.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Section {
    std::string tag;
    std::uint16_t version = 0;
    std::uint16_t flags = 0;
    Bytes payload;
    friend bool operator==(const Section&, const Section&) = default;
};

// The stream walked by its frames, checked to end exactly.
std::vector<Section> sections_of(const Bytes& stream) {
    halvkit::core::ByteReader in(stream);
    std::vector<Section> sections;
    while (in.remaining() > 0) {
        const auto frame = read_frame(in);
        if (!frame) {
            ADD_FAILURE() << "damaged frame at " << in.position();
            break;
        }
        sections.push_back({tag_name(frame->tag), frame->version, frame->flags,
                            Bytes(frame->payload.begin(), frame->payload.end())});
    }
    return sections;
}

Bytes rules_payload(const Rules& rules) {
    halvkit::core::ByteWriter out;
    Writer writer{out};
    write_rules(writer, rules);
    return out.bytes;
}

TEST(Frame, TagsReadLowByteFirst) {
    EXPECT_EQ(tag_code("META"), 0x4154454Du);
    EXPECT_EQ(tag_name(0x4154454D), "META");
    EXPECT_EQ(tag_name(tag_code("WRL2")), "WRL2");
    EXPECT_EQ(tag_name(0x43004953), "SI?C");
    EXPECT_EQ(tag_name(0x7F1F2041), "A ??");
}

TEST(Frame, WritesTheLengthBehindThePayload) {
    halvkit::core::ByteWriter out;
    out.u8(0xEE);  // a stream that already holds bytes
    write_frame(out, tag_code("ABCD"), 3, kRequired, [&] {
        out.u16(0x0201);
        out.u8(3);
    });
    write_frame(out, tag_code("EMPT"), 1, 0, [] {});
    EXPECT_EQ(out.bytes, (Bytes{0xEE, 'A', 'B', 'C', 'D', 3,   0, 1, 0, 3, 0, 0, 0, 1,
                                2,    3,   'E', 'M', 'P', 'T', 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Frame, ACutFrameIsNotRead) {
    Bytes stream = {'A', 'B', 'C', 'D', 1, 0, 0, 0, 2, 0, 0, 0, 7, 8};
    for (std::size_t size = 0; size < stream.size(); ++size) {
        SCOPED_TRACE(size);
        halvkit::core::ByteReader in(std::span<const std::uint8_t>(stream).first(size));
        EXPECT_FALSE(read_frame(in).has_value());
        EXPECT_EQ(in.position(), 0u);
    }
    halvkit::core::ByteReader whole(stream);
    const auto frame = read_frame(whole);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(Bytes(frame->payload.begin(), frame->payload.end()), (Bytes{7, 8}));
    EXPECT_EQ(whole.remaining(), 0u);
}

TEST(Payload, AShortReadGivesZeroAndStaysFailed) {
    const Bytes bytes = {1, 2, 3};
    halvkit::core::ByteReader in(bytes);
    StateIn state(in);
    Reader reader{state};
    EXPECT_EQ(reader.u32(), 0u);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(in.position(), 0u);
    // A narrower read still finds its bytes, but the payload stays damaged.
    EXPECT_EQ(reader.u8(), 1);
    EXPECT_EQ(reader.u16(), 0x0302);
    EXPECT_FALSE(reader.ok());

    halvkit::core::ByteWriter out;
    Writer writer{out};
    writer.i32(-2);
    writer.boolean(true);
    writer.i64(-1);
    halvkit::core::ByteReader back(out.bytes);
    StateIn back_state(back);
    Reader back_reader{back_state};
    EXPECT_EQ(back_reader.i32(), -2);
    EXPECT_TRUE(back_reader.boolean());
    EXPECT_EQ(back_reader.i64(), -1);
    EXPECT_TRUE(back_reader.ok());
}

struct StreamCase : ::testing::Test {
    assets::BuildingTable buildings;
    assets::FigureTable figures;
    World world{16, 16};
};

TEST_F(StreamCase, AWorldWithoutRulesOrRunningStateWritesNoSection) {
    EXPECT_TRUE(encode_sections(world, buildings, nullptr, TileMode::FullMap, {}, Origin::Savegame).empty());
}

TEST_F(StreamCase, TheWorldsRulesAndKeptStateWithoutASimulation) {
    Rules rules;
    rules.ships = 12;
    world.scenario_rules = rules;
    world.simulation_state = {7, 0, 0xAB};
    EXPECT_EQ(
        sections_of(encode_sections(world, buildings, nullptr, TileMode::FullMap, {}, Origin::Savegame)),
        (std::vector<Section>{{"RULE", 1, 1, rules_payload(rules)}, {"SIMU", 2, 1, {7, 0, 0xAB}}}));

    // Kept bytes of an older layout are marked as such.
    world.simulation_state = {6, 0};
    EXPECT_EQ(
        sections_of(encode_sections(world, buildings, nullptr, TileMode::Overrides, {}, Origin::Savegame))[1],
        (Section{"SIMU", 1, 1, {6, 0}}));
    world.simulation_state = {7};
    EXPECT_EQ(
        sections_of(encode_sections(world, buildings, nullptr, TileMode::FullMap, {}, Origin::Savegame))[1],
        (Section{"SIMU", 1, 1, {7}}));
}

TEST_F(StreamCase, ASimulationWritesItsRulesAndItsState) {
    Rules rules;
    rules.game_speed = 16;
    Simulation simulation(world, buildings, figures, rules);
    world.scenario_rules = Rules{};  // the Simulation's own rules win
    halvkit::core::ByteWriter state;
    simulation.save_state(state);

    halvkit::core::ByteWriter out;
    out.u8(0x55);
    std::vector<std::vector<BlockHash>> cache;
    encode_sections(out, world, buildings, &simulation, TileMode::FullMap, {}, Origin::StateHash, &cache);
    ASSERT_EQ(out.bytes[0], 0x55);
    // The state hash's stream carries the map's fingerprint (the size and no
    // island) and the players as well.
    halvkit::core::ByteWriter players;
    Writer player_writer{players};
    write_players(player_writer, world);
    EXPECT_EQ(sections_of(Bytes(out.bytes.begin() + 1, out.bytes.end())),
              (std::vector<Section>{{"MAPW", 2, 1, {16, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}},
                                    {"RULE", 1, 1, rules_payload(simulation.rules)},
                                    {"PLAY", 1, 1, players.bytes},
                                    {"SIMU", 2, 1, state.bytes}}));
}

// A player's entry: its kind code (a party of a faction that does not settle
// counts by its behaviour + 1), banner, money, name, first unlock word and
// special buildings.
TEST_F(StreamCase, PlayersAreWrittenInTheirOrder) {
    world.factions.resize(4);
    world.factions[3].behaviour = FactionBehaviour::natives;
    Player person;
    person.colour = 0x0102;
    person.gold = -2;
    person.name = "Ann";
    person.unlocked[0] = 0x0A0B0C0D;
    person.built_once_a = 1;
    person.group13_limit = 3;
    person.group14_count = 0x0506;
    Player computer;
    computer.kind = PlayerKind::computer;
    Player natives;
    natives.kind = PlayerKind::computer;
    natives.faction = 3;
    world.players = {person, computer, natives};
    halvkit::core::ByteWriter out;
    Writer writer{out};
    write_players(writer, world);
    const Bytes entry_tail(18, 0);  // no name, no unlock word, no special buildings
    Bytes expected = {3,   0,   0,    0,    0,    2,    1, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'A',
                      'n', 'n', 0x0D, 0x0C, 0x0B, 0x0A, 1, 0,    3,    0,    0,    0, 0, 0, 6, 5};
    for (const std::uint8_t code : {1, 4}) {
        expected.insert(expected.end(), {code, 0, 0, 0, 0, 0, 0});
        expected.insert(expected.end(), entry_tail.begin(), entry_tail.end());
    }
    EXPECT_EQ(out.bytes, expected);
}

}  // namespace
}  // namespace tavro::sim::save
