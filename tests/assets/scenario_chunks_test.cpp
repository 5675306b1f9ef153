/*
 * Checks the readers and writers of the scenario chunks against fixed byte offsets. The golden
 * tests fill a record with a known byte pattern, load it through an in-memory chunk file and
 * compare the fields with values taken from the pattern at the expected offsets; they then write
 * the record and load it again. The other tests build small payloads by hand for the edges: caps,
 * empty entries, short or oversized chunks and absent ones. Loaders return a result that can fail,
 * and the plan loader's result holds an optional besides, so a missing plan differs from a damaged
 * one.
 */
#include "assets/scenario_chunks.h"

#include <gtest/gtest.h>

#include "tests/assets/record_pattern.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/scenario_records.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
using namespace record_pattern;

namespace {

// Wares are stored as 16-bit numbers less 20000, with 0 kept for no ware. A stored 9905 stands for
// 29905, while a stored 0 stays 0 and does not become 20000.
std::uint64_t ware_of(std::uint64_t stored) {
    return stored == 0 ? 0 : stored + 20000;
}

}  // namespace

// The record sizes of the format, as numbers: the reader's constants and the
// writers' output must both agree with them.
TEST(ScenarioChunks, RecordSizesAreTheFormats) {
    struct Case {
        const char* chunk;
        std::size_t reader;
        std::size_t written;
        std::size_t size;
    };
    // Reader and writer are both held against a literal. Comparing them with each other would miss
    // a change made to both at once.
    const Case cases[] = {
        {"PLAYER4", ta::kPlayerRecordSize, halvwrite::player_record({}).size(), 1072},
        {"AUFTRAG4", ta::kMissionRecordSize, halvwrite::mission_record({}).size(), 2244},
        {"AUFTRAG4 (encode_mission)", ta::kMissionRecordSize, ta::encode_mission({}).size(), 2244},
        {"SHIP4", ta::kShipRecordSize, halvwrite::ship_record({}).size(), 436},
        {"HANDLER", ta::kTraderRecordSize, halvwrite::trader_record({}).size(), 604},
        {"SZENE", ta::kScenarioPlanWrittenSize, halvwrite::scenario_plan_payload({}).size(), 1172},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(c.reader, c.size);
        EXPECT_EQ(c.written, c.size);
    }
    // The island list starts at byte 372. With its limit of 50 islands of 16 bytes it ends at 372
    // + 800 = 1172, the written size in the table above.
    EXPECT_EQ(ta::kScenarioPlanMinSize, 372u);
}

TEST(ScenarioGolden, Player) {
    using R = ta::PlayerRecord;
    const auto players = ta::load_players(file_of({{"PLAYER4", fill(ta::kPlayerRecordSize)}})).value();
    ASSERT_EQ(players.size(), 1u);
    const R& p = players[0];
    // The number given to u8, u16 or u32 is the byte offset in the record, so each line states
    // where a field lies and how wide it is.
    std::vector<Field<R>> fields = {
        FIELD(R, value_0, u32(0)),   FIELD(R, kind, u8(4)),       FIELD(R, byte_5, u8(5)),
        FIELD(R, byte_7, 6),  // stored 8: capped
        FIELD(R, value_52, u32(52)), FIELD(R, byte_14, u8(14)),   FIELD(R, byte_15, u8(15)),
        FIELD(R, value_56, u16(56)), FIELD(R, value_58, u16(58)), FIELD(R, byte_8, u8(8)),
        FIELD(R, mission, u8(12)),   FIELD(R, value_10, u16(10)), FIELD(R, value_28, u32(28)),
        FIELD(R, value_32, u16(32)), FIELD(R, value_34, u16(34)), FIELD(R, byte_36, u8(36)),
        FIELD(R, byte_37, u8(37)),
    };
    // Guards the byte_7 expectation above: the pattern has to store a value over 6 there, or the
    // cap would not be exercised.
    ASSERT_EQ(u8(7), 8u);
    // Six 16-bit values fill bytes 16 to 27, right up to value_28.
    for (std::size_t i = 0; i < 6; ++i) {
        fields.push_back(
            {"values_16 " + std::to_string(i), u16(16 + 2 * i),
             [](const R& r, std::size_t i, std::size_t) -> std::uint64_t { return r.values_16[i]; }, i});
    }
    // The seven entries use different strides. Groups a and b share 8-byte steps, the byte at +0
    // and the 32-bit value at +4, so for k = 2 they lie at 208 and 212. Groups d and e are packed
    // 16-bit arrays, f a packed 32-bit one. Events also take 8 bytes, with kind at +0, player at
    // +1 and time at +4.
    for (std::size_t k = 0; k < 7; ++k) {
        const std::string n = " " + std::to_string(k);
        fields.push_back(
            {"a" + n, u8(192 + 8 * k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.per_player_a[k]; }, k});
        fields.push_back(
            {"b" + n, u32(196 + 8 * k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.per_player_b[k]; }, k});
        fields.push_back(
            {"c" + n, u8(320 + 8 * k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.per_player_c[k]; }, k});
        fields.push_back(
            {"d" + n, u16(64 + 2 * k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.per_player_d[k]; }, k});
        fields.push_back(
            {"e" + n, u16(96 + 2 * k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.per_player_e[k]; }, k});
        fields.push_back(
            {"f" + n, u32(128 + 4 * k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.per_player_f[k]; }, k});
        fields.push_back(
            {"event kind" + n, u8(448 + 8 * k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.events[k].kind; }, k});
        fields.push_back(
            {"event player" + n, u8(449 + 8 * k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.events[k].player; }, k});
        fields.push_back(
            {"event time" + n, u32(452 + 8 * k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.events[k].time; }, k});
    }
    expect_fields(p, fields);
    EXPECT_EQ(p.name, text(960, 64));
    EXPECT_EQ(p.name.size(), 28u);  // the pattern has a zero at byte 988
    // The round trip compares records, not bytes, because the stored 8 in byte_7 was read as 6 and
    // cannot be written back as it was.
    EXPECT_EQ(ta::load_players(file_of({{"PLAYER4", halvwrite::player_record(p)}})).value(), players);
}

TEST(ScenarioGolden, Mission) {
    using R = ta::MissionRecord;
    Bytes b = fill(ta::kMissionRecordSize);
    const std::string text = "Baue eine Stadt mit 500 Einwohnern";
    // The text field runs from 104 up to 2151, which is 2047 bytes. Clearing it first puts a zero
    // behind the copied text, so the reader stops there and does not run on into the pattern.
    std::fill(b.begin() + 104, b.begin() + 2151, 0);
    std::copy(text.begin(), text.end(), b.begin() + 104);
    const auto missions = ta::load_missions(file_of({{"AUFTRAG4", b}})).value();
    ASSERT_EQ(missions.size(), 1u);
    const R& m = missions[0];
    std::vector<Field<R>> fields = {
        FIELD(R, slot, u32(0)),        FIELD(R, goal_bits, u32(4)),     FIELD(R, loss_bits, u32(8)),
        FIELD(R, byte_32, u8(32)),     FIELD(R, byte_34, u8(34)),       FIELD(R, byte_33, u8(33)),
        FIELD(R, byte_35, u8(35)),     FIELD(R, player, u8(36)),        FIELD(R, byte_43, u8(43)),
        FIELD(R, value_92, u16(92)),   FIELD(R, byte_2152, u8(2152)),   FIELD(R, value_2154, u16(2154)),
        FIELD(R, byte_2156, u8(2156)), FIELD(R, value_2158, u16(2158)),
    };
    for (std::size_t k = 0; k < 7; ++k) {
        fields.push_back(
            {"flag " + std::to_string(k), u8(44 + k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.player_flags[k]; }, k});
        fields.push_back(
            {"values_64 " + std::to_string(k), u32(64 + 4 * k),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.values_64[k]; }, k});
    }
    // Goals are 12 bytes each, but the two groups are not adjacent: the third ends at 2184 + 12 =
    // 2196 and the fourth starts at 2208. A single stride would misplace the last three.
    const std::size_t goal_at[6] = {2160, 2172, 2184, 2208, 2220, 2232};
    // Goals 0 to 2 stand in one array of the record, 3 to 5 in another.
    static constexpr auto goal = [](const R& r, std::size_t i) {
        // Index 4, for instance, is more_city_goals[1], stored at 2220. The function is static so
        // that the lambdas below can call it without a capture.
        return i < 3 ? r.city_goals[i] : r.more_city_goals[i - 3];
    };
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string n = " " + std::to_string(i);
        fields.push_back(
            {"amount" + n, u32(goal_at[i]),
             [](const R& r, std::size_t i, std::size_t) -> std::uint64_t { return goal(r, i).amount; }, i});
        fields.push_back({"class" + n, u32(goal_at[i] + 4),
                          [](const R& r, std::size_t i, std::size_t) -> std::uint64_t {
                              return goal(r, i).resident_class;
                          },
                          i});
        fields.push_back(
            {"count" + n, u32(goal_at[i] + 8),
             [](const R& r, std::size_t i, std::size_t) -> std::uint64_t { return goal(r, i).count; }, i});
    }
    expect_fields(m, fields);
    EXPECT_EQ(m.text, text);

    // The writer writes exactly the bytes the reader reads: every other byte is 0.
    Bytes expected = b;
    // Half-open ranges between the fields checked above. A field added to the reader and writer
    // has to be taken out of this list, or the byte comparison below fails on its bytes.
    const std::pair<std::size_t, std::size_t> unread[] = {
        {12, 32}, {37, 43}, {51, 64}, {94, 104}, {2151, 2152}, {2153, 2154}, {2157, 2158}, {2196, 2208}};
    for (const auto& [from, to] : unread) std::fill(expected.begin() + from, expected.begin() + to, 0);
    // This is stricter than the round trip on the next line, which could not notice stray values
    // in bytes the reader ignores.
    EXPECT_EQ(ta::encode_mission(m), expected);
    EXPECT_EQ(ta::load_missions(file_of({{"AUFTRAG4", ta::encode_mission(m)}})).value(), missions);
}

// The byte after the longest text must be zero, so 2047 characters fill 104 to 2150 and the
// terminator sits at 2151. Bytes 33 and 34 get different values to show that the two neighbours
// are not swapped.
TEST(ScenarioChunks, MissionTextIsCutTo2047Bytes) {
    ta::MissionRecord m;
    m.text = std::string(3000, 'x');
    m.byte_33 = 33;
    m.byte_34 = 34;
    const Bytes bytes = ta::encode_mission(m);
    ASSERT_EQ(bytes.size(), ta::kMissionRecordSize);
    EXPECT_EQ(bytes[104 + 2046], 'x');
    EXPECT_EQ(bytes[104 + 2047], 0);
    EXPECT_EQ(bytes[33], 33);
    EXPECT_EQ(bytes[34], 34);
    const auto read = ta::load_missions(file_of({{"AUFTRAG4", bytes}})).value();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].text, std::string(2047, 'x'));
    // The source text is shortened to what could be stored, so that the whole record can be
    // compared and the other fields prove unharmed by the cut.
    m.text.resize(2047);
    EXPECT_EQ(read[0], m);
}

TEST(ScenarioGolden, Ship) {
    using R = ta::ShipRecord;
    const auto ships = ta::load_ships(file_of({{"SHIP4", fill(ta::kShipRecordSize)}})).value();
    ASSERT_EQ(ships.size(), 1u);
    const R& s = ships[0];
    std::vector<Field<R>> fields = {
        FIELD(R, x, u16(28)),        FIELD(R, y, u16(30)),        FIELD(R, figure, u16(72)),
        FIELD(R, owner, u8(75)),     FIELD(R, byte_80, u8(80)),   FIELD(R, byte_77, u8(77)),
        FIELD(R, id, u16(70)),       FIELD(R, state, u8(74)),     FIELD(R, value_60, u16(60)),
        FIELD(R, byte_66, u8(66)),   FIELD(R, flags, u8(67)),     FIELD(R, value_68, u16(68)),
        FIELD(R, value_36, u16(36)), FIELD(R, value_62, u16(62)), FIELD(R, byte_64, u8(64)),
        FIELD(R, byte_76, u8(76)),   FIELD(R, byte_79, u8(79)),   FIELD(R, target_a, u32(44)),
        FIELD(R, target_b, u32(48)), FIELD(R, target_c, u32(52)),
    };
    // The eight holds take 8 bytes each from 372 and end at 436, the end of the record. An amount
    // has 14 bits, a full low byte and six bits of the next, so at most 16383. A value has 10
    // bits, so at most 1023. The remaining bits of those upper bytes must not leak into the
    // numbers.
    for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t o = 372 + 8 * k;
        const std::string n = " " + std::to_string(k);
        fields.push_back(
            {"cargo good" + n, ware_of(u16(o)),
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.cargo[k].good; }, k});
        fields.push_back(
            {"cargo amount" + n, u8(o + 2) + bits(o + 3, 0, 6) * 256,
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.cargo[k].amount; }, k});
        fields.push_back(
            {"cargo value" + n, u8(o + 4) + bits(o + 5, 0, 2) * 256,
             [](const R& r, std::size_t k, std::size_t) -> std::uint64_t { return r.cargo[k].value; }, k});
    }
    // Stops are 36 bytes apart. Within one, the target takes the first four bytes and three goods
    // of 8 bytes follow. Stop 1 starts at 118, so its last good lies at 118 + 4 + 16 = 138. The
    // flag is the lowest bit of the good's fifth byte.
    for (std::size_t st = 0; st < 4; ++st) {
        const std::size_t o = 82 + 36 * st;
        fields.push_back(
            {"stop target " + std::to_string(st), u32(o),
             [](const R& r, std::size_t st, std::size_t) -> std::uint64_t { return r.stops[st].target; },
             st});
        for (std::size_t e = 0; e < 3; ++e) {
            const std::size_t g = o + 4 + 8 * e;
            const std::string n = " " + std::to_string(st) + "." + std::to_string(e);
            fields.push_back({"stop good" + n, ware_of(u16(g)),
                              [](const R& r, std::size_t st, std::size_t e) -> std::uint64_t {
                                  return r.stops[st].goods[e].good;
                              },
                              st, e});
            fields.push_back({"stop amount" + n, u16(g + 2),
                              [](const R& r, std::size_t st, std::size_t e) -> std::uint64_t {
                                  return r.stops[st].goods[e].amount;
                              },
                              st, e});
            fields.push_back({"stop flag" + n, bits(g + 4, 0, 1),
                              [](const R& r, std::size_t st, std::size_t e) -> std::uint64_t {
                                  return r.stops[st].goods[e].flag;
                              },
                              st, e});
        }
    }
    expect_fields(s, fields);
    EXPECT_EQ(s.name, text(0, 28));
    EXPECT_EQ(ta::load_ships(file_of({{"SHIP4", halvwrite::ship_record(s)}})).value(), ships);
}

// Holds and route entries treat a missing ware differently. A hold without one is read as all
// zero, so the 5 and 6 stored here vanish, while a route entry keeps its amount and flag. The
// bytes set to 0xFF show the masks: the hold's amount stops at 0x3FFF and the flag becomes 1.
TEST(ScenarioChunks, ShipHoldsAndStopsWithoutAWare) {
    Bytes b(ta::kShipRecordSize, 0);
    b[372 + 2] = 5;  // amount of a hold whose ware_of is 0
    b[372 + 4] = 6;
    put16(b, 372 + 8, 29905 - 20000);  // soldiers of figure 5 on board
    b[372 + 8 + 2] = 0xFF;
    b[372 + 8 + 3] = 0xFF;
    put16(b, 82 + 4 + 2, 40);  // route entry with ware_of 0
    b[82 + 4 + 4] = 0xFF;
    const auto ships = ta::load_ships(file_of({{"SHIP4", b}})).value();
    ASSERT_EQ(ships.size(), 1u);
    EXPECT_EQ(ships[0].cargo[0], ta::ShipCargo{});
    EXPECT_EQ(ships[0].cargo[1], (ta::ShipCargo{29905, 0x3FFF, 0}));
    EXPECT_EQ(ships[0].stops[0].goods[0], (ta::ShipStopGood{0, 40, 1}));
}

TEST(ScenarioGolden, Trader) {
    using R = ta::TraderRecord;
    Bytes b = fill(ta::kTraderRecordSize);
    // Zeroing the ware number at byte 96 is enough to make the entry count as empty, whatever its
    // other bytes hold.
    put16(b, 4 + 12 * 7 + 8, 0);  // entry 7 is empty
    const auto traders = ta::load_traders(file_of({{"HANDLER", b}})).value();
    ASSERT_EQ(traders.size(), 1u);
    const R& t = traders[0];
    expect_fields(t, {FIELD(R, ship, u16(1)), FIELD(R, byte_3, u8(3))});
    ASSERT_EQ(t.goods.size(), 49u);
    // Here m counts stored entries and i those read. The reader closes the gap, so stored entry 8
    // is goods[7]; i therefore advances only past the skip.
    for (int m = 0, i = 0; m < 50; ++m) {
        if (m == 7) continue;
        SCOPED_TRACE(m);
        const std::size_t g = 4 + 12 * m;
        EXPECT_EQ(t.goods[i].good, ware_of(u16(g + 8)));
        // The byte at +1 is shared: its two lowest bits extend the amount to 10 bits, and the five
        // bits above them are value_a.
        EXPECT_EQ(t.goods[i].amount, u8(g) + bits(g + 1, 0, 2) * 256);
        EXPECT_EQ(t.goods[i].value_a, bits(g + 1, 2, 5));
        EXPECT_EQ(t.goods[i].value_b, u32(g + 4));
        ++i;
    }
    EXPECT_EQ(ta::load_traders(file_of({{"HANDLER", halvwrite::trader_record(t)}})).value(), traders);
}

// The first byte of a record marks it as used. The first slot is all zero and the third has a ware
// but no mark, so both are skipped. The second is kept although it trades nothing, with its ship
// number read from byte 1 on.
TEST(ScenarioChunks, EmptyTraderSlots) {
    Bytes b(3 * ta::kTraderRecordSize, 0);
    b[ta::kTraderRecordSize] = 1;
    b[ta::kTraderRecordSize + 1] = 9;
    put16(b, 2 * ta::kTraderRecordSize + 8 + 4, 17);  // a ware_of in a slot marked empty
    const auto traders = ta::load_traders(file_of({{"HANDLER", b}})).value();
    ASSERT_EQ(traders.size(), 1u);
    EXPECT_EQ(traders[0].ship, 9);
    EXPECT_TRUE(traders[0].goods.empty());
}

TEST(ScenarioGolden, Plan) {
    using R = ta::ScenarioPlan;
    Bytes b = fill(1172);
    // The island count is set by hand so that the list fills the payload exactly, from 372 to
    // 1172.
    put32(b, 100, 50);
    const auto plan = ta::load_scenario_plan(file_of({{"SZENE", b}})).value();
    ASSERT_TRUE(plan);
    expect_fields(*plan,
                  {FIELD(R, value_64, u32(64)), FIELD(R, value_68, u32(68)), FIELD(R, value_96, u32(96)),
                   FIELD(R, value_104, u32(104)), FIELD(R, value_108, u32(108))});
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        const std::size_t g = 148 + 8 * k;
        EXPECT_EQ(plan->goods[k].good, ware_of(u16(g)));
        EXPECT_EQ(plan->goods[k].extra, u16(g + 2));
        // Only the first four goods have an amount. In entries 4 to 19 those four bytes are not
        // read and the amount is 0.
        EXPECT_EQ(plan->goods[k].amount, k < 4 ? u32(g + 4) : 0);
    }
    ASSERT_EQ(plan->islands.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const std::size_t o = 372 + 16 * i;
        EXPECT_EQ(plan->islands[i],
                  (ta::ScenarioPlan::Island{
                      at(o), at(o + 1), at(o + 2), at(o + 3), static_cast<std::uint16_t>(u16(o + 4)),
                      static_cast<std::uint32_t>(u32(o + 8)), static_cast<std::uint32_t>(u32(o + 12))}));
    }
    EXPECT_EQ(ta::load_scenario_plan(file_of({{"SZENE", ta::write_scenario_plan({}, *plan)}})).value(), plan);
}

// A list fits when 372 + 16 * count does not exceed the chunk size. Two islands need 404 bytes, so
// 403 fails. The count is capped at 50 before this check: 80 islands pass at 1172 bytes but fail
// at 1171, and the huge count cannot overflow the product.
TEST(ScenarioChunks, PlanSizes) {
    struct Case {
        const char* label;
        std::size_t size;
        std::uint32_t count;
        std::size_t islands;
        std::string error;
    };
    const Case cases[] = {
        {"371 bytes", 371, 0, 0, "SZENE chunk too short"},
        {"372 bytes, no island", 372, 0, 0, ""},
        {"372 bytes, one island", 372, 1, 0, "SZENE island list exceeds the chunk"},
        {"388 bytes, one island", 388, 1, 1, ""},
        {"403 bytes, two islands", 403, 2, 0, "SZENE island list exceeds the chunk"},
        {"count 80 is capped at 50", 1172, 80, 50, ""},
        {"count 80 in a short chunk", 1171, 80, 0, "SZENE island list exceeds the chunk"},
        {"huge count", 1172, 0xFFFFFFFF, 50, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes b(c.size, 0);
        if (c.size >= 104) put32(b, 100, c.count);
        auto r = ta::load_scenario_plan(file_of({{"SZENE", b}}));
        if (!c.error.empty()) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
            EXPECT_EQ(r.error().message, c.error);
            continue;
        }
        ASSERT_TRUE(r.ok());
        // Success alone is not enough, since a result without a plan is a success too.
        ASSERT_TRUE(r.value());
        EXPECT_EQ(r.value()->islands.size(), c.islands);
    }
    // The chunk name has to match in full: SZENE2 is not taken for SZENE, and the absence of a
    // plan is no error.
    EXPECT_FALSE(ta::load_scenario_plan(file_of({{"SZENE2", Bytes(400, 0)}})).value());
}

TEST(ScenarioChunks, PlanGoodWithoutAWareIsAllZero) {
    Bytes b(372, 0);
    put16(b, 150, 7);  // extra of an entry with ware_of 0
    put32(b, 152, 9);
    const auto plan = ta::load_scenario_plan(file_of({{"SZENE", b}})).value();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->goods[0], ta::PlanGood{});
}

TEST(ScenarioChunks, WriteScenarioPlan) {
    ta::ScenarioPlan plan;
    plan.value_64 = 64;
    plan.value_68 = 68;
    plan.value_96 = 96;
    plan.value_104 = 104;
    plan.value_108 = 108;
    // The goods are chosen to survive the round trip. 85535 is the highest ware that fits, stored
    // as 65535. Entry 5 must have amount 0, because amounts past entry 3 are not stored and would
    // come back as 0.
    plan.goods[0] = ta::PlanGood{20401, 3, 70};
    plan.goods[3] = ta::PlanGood{85535, 4, 71};
    plan.goods[5] = ta::PlanGood{20402, 5, 0};
    plan.islands = {ta::ScenarioPlan::Island{1, 2, 3, 4, 5, 6, 7},
                    ta::ScenarioPlan::Island{8, 9, 10, 11, 12, 13, 14}};

    const Bytes fresh = ta::write_scenario_plan({}, plan);
    EXPECT_EQ(fresh.size(), 1172u);
    EXPECT_EQ(ta::load_scenario_plan(file_of({{"SZENE", fresh}})).value(), plan);

    // A longer payload keeps its length and every byte the plan does not cover.
    Bytes old = fill(2000);
    const Bytes updated = ta::write_scenario_plan(old, plan);
    ASSERT_EQ(updated.size(), 2000u);
    EXPECT_EQ(ta::load_scenario_plan(file_of({{"SZENE", updated}})).value(), plan);
    for (std::size_t i = 0; i < 2000; ++i) {
        // The ranges follow the layout: the range from 96 includes the island count at 100, the
        // first four goods are covered whole, and later ones only in their first four bytes. Byte
        // 184 gives (184 - 148) % 8 = 4, so it belongs to an amount that must stay.
        const bool covered = (i >= 64 && i < 72) || (i >= 96 && i < 112) || (i >= 148 && i < 180) ||
                             (i >= 180 && i < 308 && (i - 148) % 8 < 4) || (i >= 372 && i < 1172);
        if (!covered) {
            SCOPED_TRACE(i);
            EXPECT_EQ(updated[i], old[i]);
        }
    }
    EXPECT_EQ(updated[180 + 4], old[180 + 4]);  // amounts of entries 4 to 19 stay
    EXPECT_EQ(updated[372 + 16 * 2], 0);        // islands beyond the plan's are cleared
    EXPECT_EQ(updated[372 + 6], 0);             // so are the unread bytes of an island

    // Goods whose number does not fit are written as no ware_of.
    ta::ScenarioPlan odd;
    // One value too low, one too high and one that would be stored as 0. 85536 - 20000 is 65536,
    // which would need a seventeenth bit.
    odd.goods[0].good = 19999;
    odd.goods[1].good = 85536;
    odd.goods[2].good = 20000;
    const Bytes written = ta::write_scenario_plan({}, odd);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(written[148 + 8 * k] | written[149 + 8 * k], 0);

    // More than 50 islands: the first 50 are written.
    ta::ScenarioPlan many;
    many.islands.resize(60);
    // The numbers equal the indexes, so the last island read tells which of the sixty were kept.
    for (std::size_t i = 0; i < 60; ++i) many.islands[i].number = static_cast<std::uint8_t>(i);
    const auto back = ta::load_scenario_plan(file_of({{"SZENE", ta::write_scenario_plan({}, many)}})).value();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->islands.size(), 50u);
    EXPECT_EQ(back->islands[49].number, 49);
}

TEST(ScenarioChunks, RandomTable) {
    // No chunk and a chunk too small for one 16-bit entry both give no table.
    EXPECT_FALSE(ta::load_random_table(file_of({})));
    EXPECT_FALSE(ta::load_random_table(file_of({{"RANDTAB", Bytes{1}}})));
    // A short list is repeated until the table is full: index 511 gives 511 % 3 = 1, so 22. The
    // seventh byte is half an entry and is ignored; it must not shift the repetition.
    for (std::size_t size : {6u, 7u}) {
        SCOPED_TRACE(size);
        Bytes b(size, 0);
        put16(b, 0, 11);
        put16(b, 2, 22);
        put16(b, 4, 33);
        const auto table = ta::load_random_table(file_of({{"RANDTAB", b}}));
        ASSERT_TRUE(table);
        for (std::size_t i = 0; i < 512; ++i) EXPECT_EQ((*table)[i], (i % 3 + 1) * 11);
    }
    ta::RandomTable full{};
    // The step of 97 makes every entry different without overflow at index 511, which holds 49567.
    // A table that was repeated or shifted would not match.
    for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<std::uint16_t>(i * 97);
    EXPECT_EQ(ta::load_random_table(file_of({{"RANDTAB", halvwrite::random_table_payload(full)}})), full);
}

TEST(ScenarioChunks, HeaderNumbers) {
    // Absent chunks leave the defaults in place, and the default ranking is 2, not 0. The mission
    // number has no default and stays empty.
    EXPECT_EQ(ta::load_scenario_header(file_of({})), ta::ScenarioHeader{});
    EXPECT_EQ(ta::load_scenario_header(file_of({})).ranking, 2u);
    EXPECT_FALSE(ta::load_mission_number(file_of({})));

    // Six different values, so that two swapped chunks would show. The first is also what
    // load_mission_number returns.
    const ta::ScenarioHeader h{3, 4, 5, 6, 7, 8};
    halvwrite::ChunkFileWriter w;
    halvwrite::add_scenario_header(w, h);
    const ta::ChunkFile file = ta::ChunkFile::from_bytes(w.bytes).value();
    EXPECT_EQ(ta::load_scenario_header(file), h);
    EXPECT_EQ(ta::load_mission_number(file), 3u);

    // A chunk shorter than four bytes does not count.
    const ta::ChunkFile short_chunks =
        file_of({{"SZENE_RANKING", Bytes{9, 0, 0}}, {"SZENE_MISSNR", Bytes{1, 2, 3}}});
    EXPECT_EQ(ta::load_scenario_header(short_chunks).ranking, 2u);
    EXPECT_FALSE(ta::load_mission_number(short_chunks));
}

TEST(ScenarioChunks, RecordListsReadTheFirstChunkOfTheirName) {
    Bytes two(2 * ta::kPlayerRecordSize, 0);
    two[4] = 1;
    two[ta::kPlayerRecordSize + 4] = 2;
    two[7] = 9;
    // The second chunk's five bytes are no whole record, so the load would fail if it were looked
    // at.
    const auto players = ta::load_players(file_of({{"PLAYER4", two}, {"PLAYER4", Bytes(5, 0)}})).value();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].kind, 1);
    EXPECT_EQ(players[1].kind, 2);
    EXPECT_EQ(players[0].byte_7, 6);

    // A name may fill all 64 bytes without a terminator. The x right behind the field must not be
    // read into it.
    Bytes named(ta::kPlayerRecordSize, 0);
    std::fill(named.begin() + 960, named.begin() + 1024, 'n');
    named[1024] = 'x';
    EXPECT_EQ(ta::load_players(file_of({{"PLAYER4", named}})).value().at(0).name, std::string(64, 'n'));

    // A file without the chunks is valid: the lists are empty and the plan is absent, with no
    // error in either case.
    const ta::ChunkFile none = file_of({{"INSEL5", Bytes(8, 0)}});
    EXPECT_TRUE(ta::load_players(none).value().empty());
    EXPECT_TRUE(ta::load_missions(none).value().empty());
    EXPECT_TRUE(ta::load_ships(none).value().empty());
    EXPECT_TRUE(ta::load_traders(none).value().empty());
    EXPECT_FALSE(ta::load_scenario_plan(none).value());
}

TEST(ScenarioChunks, ChunksOfAWrongSizeFail) {
    struct Case {
        const char* chunk;
        std::size_t size;
        std::optional<hc::Error> (*load)(const ta::ChunkFile&);
        std::string message;
    };
    // Static, so that the cases use it without capturing it.
    static const auto error_of = [](auto r) -> std::optional<hc::Error> {
        if (!r.ok()) return r.error();
        return std::nullopt;
    };
    // The sizes miss a whole record by one byte, three above and one below. The messages give the
    // record size in hexadecimal: 0x430 is 1072, 0x8C4 is 2244, 0x1B4 is 436 and 0x25C is 604.
    const Case cases[] = {
        {"PLAYER4", 1073, [](const ta::ChunkFile& f) { return error_of(ta::load_players(f)); },
         "PLAYER4 size is not a multiple of 0x430"},
        {"AUFTRAG4", 2243, [](const ta::ChunkFile& f) { return error_of(ta::load_missions(f)); },
         "AUFTRAG4 size is not a multiple of 0x8C4"},
        {"SHIP4", 437, [](const ta::ChunkFile& f) { return error_of(ta::load_ships(f)); },
         "SHIP4 size is not a multiple of 0x1B4"},
        {"HANDLER", 605, [](const ta::ChunkFile& f) { return error_of(ta::load_traders(f)); },
         "HANDLER size is not a multiple of 0x25C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const auto error = c.load(file_of({{c.chunk, Bytes(c.size, 1)}}));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, hc::ErrorKind::damaged);
        EXPECT_EQ(error->message, c.message);
    }
}
