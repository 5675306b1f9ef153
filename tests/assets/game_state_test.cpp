/*
 * Checks how ta::load_game_state turns the named chunks of a file into the record lists and
 * optional values of a GameState. Most golden tests fill one record with a byte pattern, compare
 * the parsed fields with values computed from fixed byte offsets, then write the record through
 * halvwrite, load it again and expect the same result. The offsets pin the layout; the second load
 * shows that writer and reader agree on it. Later tests set single bytes by hand for payload
 * lengths, skipped records, number widening, chunk order and errors.
 */
#include "assets/game_state.h"

#include <gtest/gtest.h>

#include "tests/assets/record_pattern.h"
#include "tools/halvwrite/scenario_records.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
using namespace record_pattern;

namespace {

// A failed load is recorded with EXPECT, which does not stop the test, and yields a default
// GameState. Tests that index a list therefore ASSERT its size first or use at(0), which throws on
// an empty list instead of reading past its end. The message is fetched only on failure, because a
// successful result has no error to ask for.
ta::GameState load(const std::vector<std::pair<std::string, Bytes>>& chunks) {
    auto r = ta::load_game_state(file_of(chunks));
    EXPECT_TRUE(r.ok()) << (!r.ok() ? r.error().message : "");
    return r.ok() ? std::move(r).value() : ta::GameState{};
}

// The expected number for a stored 16-bit ware: 0 stays 0 and anything else moves up by 20000, so
// 1 becomes 20001. The sum is made in 64 bits and cannot wrap.
std::uint64_t ware(std::uint64_t stored) {
    return stored == 0 ? 0 : stored + 20000;
}

}  // namespace

// The record sizes of the format, as numbers: the reader's constants and the
// writers' output must both agree with them.
TEST(GameState, RecordSizesAreTheFormats) {
    namespace hw = halvwrite;
    struct Case {
        const char* chunk;
        std::size_t reader;
        std::size_t written;
        std::size_t size;
    };
    // The last column holds plain literals on purpose: comparing the reader's constant with the
    // writer's output alone would still pass if both changed together. The written sizes come from
    // default records. TIMERS is a single payload rather than a list of records, so its number is
    // the full length with both timer tables present.
    const Case cases[] = {
        {"STADT4", ta::kCityRecordSize, hw::city_record({}).size(), 168},
        {"KONTOR2", ta::kWarehouseRecordSize, hw::warehouse_record({}).size(), 1004},
        {"PRODLIST2", ta::kProductionRecordSize, hw::production_record({}).size(), 24},
        {"HIRSCH2", ta::kAnimalRecordSize, hw::animal_record({}).size(), 8},
        {"SOLDAT3", ta::kSoldierRecordSize, hw::soldier_record({}).size(), 68},
        {"TURM", ta::kTowerRecordSize, hw::tower_record({}).size(), 36},
        {"MARKT2", ta::kConsumptionRecordSize, hw::consumption_record({}).size(), 260},
        {"SIEDLER", ta::kHouseRecordSize, hw::house_record({}).size(), 16},
        {"WERFT", ta::kShipyardRecordSize, hw::shipyard_record({}).size(), 24},
        {"MILITAR", ta::kMilitaryRecordSize, hw::military_record({}).size(), 112},
        {"ROHWACHS2", ta::kGrowthRecordSize, hw::growth_record({}).size(), 8},
        {"TIMERS", ta::kTimersSize, hw::timers_payload({}).size(), 664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(c.reader, c.size);
        EXPECT_EQ(c.written, c.size);
    }
}

TEST(GameStateGolden, City) {
    using R = ta::CityRecord;
    const Bytes b = fill(ta::kCityRecordSize);
    const ta::GameState s = load({{"STADT4", b}});
    ASSERT_EQ(s.cities.size(), 1u);
    const R& c = s.cities[0];
    // Scalar fields with their byte offsets; bits(4, 0, 1) is one bit of byte 4, starting at bit
    // 0. The array elements are appended below, since each needs its index.
    std::vector<Field<R>> fields = {
        FIELD(R, island, u8(0)),        FIELD(R, number, u8(1)),         FIELD(R, owner, u8(2)),
        FIELD(R, extra_level, u8(134)), FIELD(R, flag_4, bits(4, 0, 1)), FIELD(R, byte_5, u8(5)),
        FIELD(R, income_a, u32(8)),     FIELD(R, income_b, u32(12)),
    };
    // The lambdas capture nothing: the index is stored in the Field beside the getter and comes
    // back as its second argument. The five residents are 32-bit values at 92 to 111, while growth
    // and tax levels are single bytes at 120 to 124 and 127 to 131.
    for (std::size_t i = 0; i < 5; ++i) {
        fields.push_back(
            {"residents " + std::to_string(i), u32(92 + 4 * i),
             [](const R& r, std::size_t i, std::size_t) -> std::uint64_t { return r.residents[i]; }, i});
        fields.push_back(
            {"growth " + std::to_string(i), u8(120 + i),
             [](const R& r, std::size_t i, std::size_t) -> std::uint64_t { return r.growth_levels[i]; }, i});
        fields.push_back(
            {"tax " + std::to_string(i), u8(127 + i),
             [](const R& r, std::size_t i, std::size_t) -> std::uint64_t { return r.tax_rates[i]; }, i});
    }
    for (std::size_t i = 0; i < 7; ++i) {
        fields.push_back({"count " + std::to_string(i), u32(24 + 4 * i),
                          [](const R& r, std::size_t i, std::size_t) -> std::uint64_t { return r.counts[i]; },
                          i});
    }
    expect_fields(c, fields);
    // The name takes the rest of the record, bytes 135 to 167. With no zero among them it must
    // come back at full length, so the reader may not count on a terminator.
    EXPECT_EQ(c.name, text(135, 33));
    EXPECT_EQ(c.name.size(), 33u);  // the pattern has no zero there: all 33 bytes
    // Compares whole records, so a field that the writer dropped or misplaced shows up here even
    // though the reader was right the first time.
    EXPECT_EQ(load({{"STADT4", halvwrite::city_record(c)}}).cities, s.cities);
}

TEST(GameStateGolden, Warehouse) {
    using R = ta::WarehouseRecord;
    const Bytes b = fill(ta::kWarehouseRecordSize);
    const ta::GameState s = load({{"KONTOR2", b}});
    ASSERT_EQ(s.warehouses.size(), 1u);
    const R& w = s.warehouses[0];
    expect_fields(
        w, {FIELD(R, island, u8(0)), FIELD(R, x, u8(1)), FIELD(R, y, u8(2)), FIELD(R, city, bits(3, 0, 4))});
    // The 23 slots are 20 bytes long and start at byte 44, so slot 0 covers 44 to 63 and the last
    // one ends at 503. A slot's ware number comes from its position (slot 0 is ware 2, slot 22 is
    // ware 24), while the good is a stored number at offset 16 of the slot, widened as in ware().
    // The 16 bytes before it are kept as they are.
    for (int k = 0; k < 23; ++k) {
        SCOPED_TRACE(k);
        const std::size_t at_slot = 44 + 20 * k;
        EXPECT_EQ(w.slots[k].ware, k + 2);
        EXPECT_EQ(w.slots[k].good, ware(u16(at_slot + 16)));
        for (int j = 0; j < 16; ++j) EXPECT_EQ(w.slots[k].data[j], u8(at_slot + j));
    }
    EXPECT_EQ(load({{"KONTOR2", halvwrite::warehouse_record(w)}}).warehouses, s.warehouses);
}

TEST(GameStateGolden, Production) {
    using R = ta::ProductionRecord;
    const Bytes b = fill(ta::kProductionRecordSize);
    const ta::GameState s = load({{"PRODLIST2", b}});
    ASSERT_EQ(s.productions.size(), 1u);
    const R& p = s.productions[0];
    // Byte 20 is split among four fields: bit 0 is on, bit 1 flag_b, bits 2 to 5 value_20 and bit
    // 6 flag_a. Note that output_stock starts at the odd offset 5, so it has to be put together
    // from bytes and not read through an aligned 16-bit view.
    expect_fields(p, {
                         FIELD(R, island, u8(0)),
                         FIELD(R, x, u8(1)),
                         FIELD(R, y, u8(2)),
                         FIELD(R, on, bits(20, 0, 1)),
                         FIELD(R, value_20, bits(20, 2, 4)),
                         FIELD(R, output_stock, u16(5)),
                         FIELD(R, value_8, u16(8)),
                         FIELD(R, input_b, u16(10)),
                         FIELD(R, input_a, u16(12)),
                         FIELD(R, byte_15, u8(15)),
                         FIELD(R, value_16, u16(16)),
                         FIELD(R, value_18, u16(18)),
                         FIELD(R, value_21, bits(21, 0, 4)),
                         FIELD(R, flag_a, bits(20, 6, 1)),
                         FIELD(R, flag_b, bits(20, 1, 1)),
                     });
    // raw skips the three position bytes: raw[0] is byte 3 of the record and raw[20] is byte 23,
    // the last one. It overlaps the parsed fields.
    for (int i = 0; i < 21; ++i) EXPECT_EQ(p.raw[i], u8(3 + i));
    EXPECT_EQ(load({{"PRODLIST2", halvwrite::production_record(p)}}).productions, s.productions);
}

// Sets byte 20 alone to show that its fields do not leak into each other, and that flags_byte()
// rearranges the flags instead of copying the byte. Stored bit 6 (flag_a) becomes 0x10 and stored
// bit 1 (flag_b) becomes 0x40, so 0x42 gives 0x50; on adds nothing to it.
TEST(GameStateGolden, ProductionFlagsShareOneByte) {
    struct Case {
        std::uint8_t byte_20;
        bool on, flag_a, flag_b;
        std::uint8_t value_20, flags_byte;
    };
    // 0xBC has bits 2 to 5 and bit 7 set: the four middle bits give value_20 = 15, and bit 7 must
    // show up in none of the checked fields.
    const Case cases[] = {
        {0x00, false, false, false, 0, 0x00}, {0x01, true, false, false, 0, 0x00},
        {0x40, false, true, false, 0, 0x10},  {0x02, false, false, true, 0, 0x40},
        {0x42, false, true, true, 0, 0x50},   {0xBC, false, false, false, 15, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.byte_20});
        Bytes b(ta::kProductionRecordSize, 0);
        b[20] = c.byte_20;
        const ta::ProductionRecord p = load({{"PRODLIST2", b}}).productions.at(0);
        EXPECT_EQ(p.on, c.on);
        EXPECT_EQ(p.flag_a, c.flag_a);
        EXPECT_EQ(p.flag_b, c.flag_b);
        EXPECT_EQ(p.value_20, c.value_20);
        EXPECT_EQ(p.flags_byte(), c.flags_byte);
    }
}

TEST(GameStateGolden, AnimalSoldierTower) {
    {
        using R = ta::AnimalRecord;
        const ta::GameState s = load({{"HIRSCH2", fill(ta::kAnimalRecordSize)}});
        ASSERT_EQ(s.animals.size(), 1u);
        expect_fields(s.animals[0], {FIELD(R, island, u8(0)), FIELD(R, x, u8(1)), FIELD(R, y, u8(2)),
                                     FIELD(R, timer, u32(4))});
        EXPECT_EQ(load({{"HIRSCH2", halvwrite::animal_record(s.animals[0])}}).animals, s.animals);
    }
    {
        using R = ta::SoldierRecord;
        const ta::GameState s = load({{"SOLDAT3", fill(ta::kSoldierRecordSize)}});
        ASSERT_EQ(s.soldiers.size(), 1u);
        // The four targets are 32-bit values at offsets that are not multiples of four. For bytes
        // 27 and 29 only the low three and low two bits belong to the field.
        expect_fields(s.soldiers[0], {
                                         FIELD(R, x, u16(0)),
                                         FIELD(R, y, u16(2)),
                                         FIELD(R, value_4, u16(4)),
                                         FIELD(R, figure, u16(6)),
                                         FIELD(R, id, u16(8)),
                                         FIELD(R, target_a, u32(10)),
                                         FIELD(R, target_b, u32(18)),
                                         FIELD(R, byte_23, u8(23)),
                                         FIELD(R, owner, u8(24)),
                                         FIELD(R, byte_25, u8(25)),
                                         FIELD(R, byte_26, u8(26)),
                                         FIELD(R, value_27, bits(27, 0, 3)),
                                         FIELD(R, value_28, u8(28)),
                                         FIELD(R, value_29, bits(29, 0, 2)),
                                         FIELD(R, target_c, u32(30)),
                                         FIELD(R, target_d, u32(34)),
                                     });
        // raw holds the full record, which is the only check here on the bytes outside the fields
        // above, such as 14 to 17, 22 and 38 to 67, and on the upper bits of bytes 27 and 29.
        EXPECT_EQ(Bytes(s.soldiers[0].raw.begin(), s.soldiers[0].raw.end()), fill(ta::kSoldierRecordSize));
        EXPECT_EQ(load({{"SOLDAT3", halvwrite::soldier_record(s.soldiers[0])}}).soldiers, s.soldiers);
    }
    {
        using R = ta::TowerRecord;
        const ta::GameState s = load({{"TURM", fill(ta::kTowerRecordSize)}});
        ASSERT_EQ(s.towers.size(), 1u);
        // Several bytes, for instance 14 to 22 and 28 to 35, belong to no field listed here and
        // are not compared. The second load below therefore vouches for the parsed fields, not for
        // an identical record.
        expect_fields(s.towers[0], {
                                       FIELD(R, value_0, u16(0)),
                                       FIELD(R, value_2, u16(2)),
                                       FIELD(R, value_4, u16(4)),
                                       FIELD(R, value_6, u16(6)),
                                       FIELD(R, value_8, u16(8)),
                                       FIELD(R, ref, u32(10)),
                                       FIELD(R, value_23, u8(23)),
                                       FIELD(R, owner, u8(24)),
                                       FIELD(R, value_25, u8(25)),
                                       FIELD(R, value_27, bits(27, 0, 3)),
                                   });
        EXPECT_EQ(load({{"TURM", halvwrite::tower_record(s.towers[0])}}).towers, s.towers);
    }
}

// A record is 4 header bytes followed by 16 entries of 16 bytes, which makes 260. An entry whose
// ware number, at offset 12 of the entry, is 0 is left out of the goods list.
TEST(GameStateGolden, Consumption) {
    using R = ta::ConsumptionRecord;
    Bytes b = fill(ta::kConsumptionRecordSize);
    // The pattern alone would leave no entry empty, so the number at byte 48 is cleared to make a
    // gap in the middle.
    put16(b, 4 + 16 * 2 + 12, 0);  // entry 2 is empty
    const ta::GameState s = load({{"MARKT2", b}});
    ASSERT_EQ(s.consumption.size(), 1u);
    const R& c = s.consumption[0];
    expect_fields(c, {FIELD(R, island, u8(0)), FIELD(R, city, bits(1, 0, 4))});
    ASSERT_EQ(c.goods.size(), 15u);
    // e walks the stored entries and g the parsed goods. They part at the gap: entry 3 is
    // goods[2], and entry 15 is goods[14].
    for (int e = 0, g = 0; e < 16; ++e) {
        if (e == 2) continue;
        SCOPED_TRACE(e);
        const std::size_t at_entry = 4 + 16 * e;
        EXPECT_EQ(c.goods[g].good, ware(u16(at_entry + 12)));
        EXPECT_EQ(c.goods[g].amount_a, u32(at_entry));
        EXPECT_EQ(c.goods[g].amount_b, u32(at_entry + 4));
        EXPECT_EQ(c.goods[g].byte_14, u8(at_entry + 14));
        ++g;
    }
    // The lists are compared after empty entries have been dropped, so this holds wherever the
    // writer leaves its gaps, as long as the goods keep their order.
    EXPECT_EQ(load({{"MARKT2", halvwrite::consumption_record(c)}}).consumption, s.consumption);
}

TEST(GameStateGolden, House) {
    using R = ta::HouseRecord;
    const Bytes b = fill(ta::kHouseRecordSize);
    const ta::GameState s = load({{"SIEDLER", b}});
    ASSERT_EQ(s.houses.size(), 1u);
    const R& h = s.houses[0];
    expect_fields(h, {
                         FIELD(R, island, u8(0)),
                         FIELD(R, x, u8(1)),
                         FIELD(R, y, u8(2)),
                         FIELD(R, value_3, bits(3, 0, 3)),
                         FIELD(R, value_4, bits(4, 0, 3)),
                         FIELD(R, value_5, u8(5)),
                         FIELD(R, value_6, bits(6, 0, 4)),
                         FIELD(R, residents, u16(8)),
                         FIELD(R, value_10, bits(10, 0, 4)),
                         FIELD(R, flag_10_5, bits(10, 5, 1)),
                         FIELD(R, flag_10_6, bits(10, 6, 1)),
                     });
    // raw is the unchanged 16-byte record, so it also carries the bits that the fields above mask
    // away, such as the upper four of byte 6.
    EXPECT_EQ(Bytes(h.raw.begin(), h.raw.end()), b);
    EXPECT_EQ(load({{"SIEDLER", halvwrite::house_record(h)}}).houses, s.houses);
}

// The flags are gathered from bit 7 of byte 10 and the eight bits of byte 11, in an order that
// follows neither the bytes nor the bits. Each case sets one stored bit and expects exactly one
// flag: byte 11 = 0x40 (bit 6) gives flags = 1 << 2 = 4. An exchanged pair in the mapping would
// pass a test that set several bits at once.
TEST(GameStateGolden, HouseFlagBits) {
    struct Case {
        int byte, bit, flag;
    };
    const Case cases[] = {{11, 6, 2}, {10, 7, 3}, {11, 0, 4}, {11, 4, 5}, {11, 1, 6},
                          {11, 2, 7}, {11, 5, 8}, {11, 7, 9}, {11, 3, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        Bytes b(ta::kHouseRecordSize, 0);
        b[c.byte] = static_cast<std::uint8_t>(1 << c.bit);
        const ta::HouseRecord h = load({{"SIEDLER", b}}).houses.at(0);
        EXPECT_EQ(h.flags, 1u << c.flag);
        // The writer has to invert the mapping exactly: the whole record is compared, so a stray
        // bit anywhere else fails too.
        EXPECT_EQ(halvwrite::house_record(h), b);
    }
    Bytes all(ta::kHouseRecordSize, 0);
    all[10] = 0x1F;  // value_10, bit 4 (carried unread) and no flag bits
    EXPECT_EQ(load({{"SIEDLER", all}}).houses.at(0).flags, 0u);
}

// Two chunk kinds share CostRecord but fill different parts of it. The same offsets land in
// different fields: bytes 8 and 10 are value_a and value_b of a shipyard, but value_d and value_e
// of a military record, and byte 12 is ref in one and value_f in the other. Loading both from one
// file also shows that they end up in separate lists.
TEST(GameStateGolden, ShipyardAndMilitary) {
    using R = ta::CostRecord;
    const ta::GameState s =
        load({{"WERFT", fill(ta::kShipyardRecordSize)}, {"MILITAR", fill(ta::kMilitaryRecordSize)}});
    ASSERT_EQ(s.shipyards.size(), 1u);
    ASSERT_EQ(s.military.size(), 1u);
    expect_fields(s.shipyards[0], {
                                      FIELD(R, island, u8(0)),
                                      FIELD(R, x, u8(1)),
                                      FIELD(R, y, u8(2)),
                                      FIELD(R, flag, bits(3, 3, 1)),
                                      FIELD(R, kind, u8(6)),
                                      FIELD(R, value_a, u16(8)),
                                      FIELD(R, value_b, u16(10)),
                                      FIELD(R, value_c, u16(4)),
                                      FIELD(R, ref, u16(12)),
                                      FIELD(R, value_d, 0),
                                      FIELD(R, value_e, 0),
                                      FIELD(R, value_f, 0),
                                  });
    // A shipyard record has no slots of its own, so the shared type must keep them at their
    // defaults.
    for (const ta::CostSlot& slot : s.shipyards[0].slots) EXPECT_EQ(slot, ta::CostSlot{});
    // The plain literals are values that the chunk does not supply: flag 1, kind 255, ref 65535
    // and zero for value_a and value_b. They are expected although the pattern has other bytes at
    // the places where a shipyard stores these fields.
    expect_fields(s.military[0], {
                                     FIELD(R, island, u8(0)),
                                     FIELD(R, x, u8(1)),
                                     FIELD(R, y, u8(2)),
                                     FIELD(R, flag, 1),
                                     FIELD(R, kind, 255),
                                     FIELD(R, value_a, 0),
                                     FIELD(R, value_b, 0),
                                     FIELD(R, value_c, u16(4)),
                                     FIELD(R, ref, 65535),
                                     FIELD(R, value_d, u16(8)),
                                     FIELD(R, value_e, u16(10)),
                                     FIELD(R, value_f, u16(12)),
                                 });
    // Nine slots of 8 bytes start at byte 16. figure and value are 12-bit numbers: a low byte plus
    // the low four bits of the next byte times 256. The byte that completes figure also holds
    // flag_a in bit 4 and flag_b in bit 5.
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const std::size_t o = 16 + 8 * k;
        const ta::CostSlot& slot = s.military[0].slots[k];
        EXPECT_EQ(slot.figure, u8(o) + bits(o + 1, 0, 4) * 256);
        EXPECT_EQ(slot.flag_a, bits(o + 1, 4, 1));
        EXPECT_EQ(slot.flag_b, bits(o + 1, 5, 1));
        EXPECT_EQ(slot.value, u8(o + 4) + bits(o + 5, 0, 4) * 256);
        EXPECT_EQ(slot.raw, u16(o + 6));
    }
    const ta::GameState again = load({{"WERFT", halvwrite::shipyard_record(s.shipyards[0])},
                                      {"MILITAR", halvwrite::military_record(s.military[0])}});
    EXPECT_EQ(again.shipyards, s.shipyards);
    EXPECT_EQ(again.military, s.military);

    // With both bytes at 0xFF, figure is 255 + 15 * 256 = 4095. A reader that took the full second
    // byte would get 65535, and one that did not mask the flags would get more than 1.
    Bytes full_slot(ta::kMilitaryRecordSize, 0);
    full_slot[16] = 0xFF;
    full_slot[17] = 0xFF;
    const ta::CostSlot slot = load({{"MILITAR", full_slot}}).military.at(0).slots[0];
    EXPECT_EQ(slot.figure, 4095);
    EXPECT_EQ(slot.flag_a, 1);
    EXPECT_EQ(slot.flag_b, 1);
}

TEST(GameStateGolden, Growth) {
    using R = ta::GrowthRecord;
    const ta::GameState s = load({{"ROHWACHS2", fill(ta::kGrowthRecordSize)}});
    ASSERT_EQ(s.growing.size(), 1u);
    // The fields take the first six of the eight bytes; the last two are not compared.
    expect_fields(s.growing[0], {FIELD(R, island, u8(0)), FIELD(R, x, u8(1)), FIELD(R, y, u8(2)),
                                 FIELD(R, stage, u8(3)), FIELD(R, kind, u8(4)), FIELD(R, value_5, u8(5))});
    EXPECT_EQ(load({{"ROHWACHS2", halvwrite::growth_record(s.growing[0])}}).growing, s.growing);
}

TEST(GameStateGolden, Timers) {
    const ta::GameState s = load({{"TIMERS", fill(ta::kTimersSize)}});
    EXPECT_EQ(s.epoch, bits(1, 0, 3));
    EXPECT_EQ(s.clock, u32(160));
    EXPECT_EQ(s.value_176, u32(176));
    EXPECT_EQ(s.flag_165, u8(165));
    EXPECT_EQ(s.drought_level, u8(166));
    // value_168 is not a plain copy of its bytes: a byte 164 other than 0 adds the bit 8 to it.
    EXPECT_EQ(s.value_168, u32(168) | 8);  // byte 164 is not 0
    EXPECT_EQ(s.event_time, u32(180));
    EXPECT_EQ(s.value_184, u32(184));
    EXPECT_FALSE(s.eruption_site);  // the pattern's markers are not '3'
    EXPECT_FALSE(s.volcano_site);
    EXPECT_EQ(s.volcano_time, u32(204));
    EXPECT_EQ(s.crater_count, u32(208));
    ASSERT_TRUE(s.house_timers);
    ASSERT_TRUE(s.growth_timers);
    // Phases and timers lie in separate tables: 16 phase bytes at 68 with 32-bit timers at 408 to
    // 471 for houses, and 32 phase bytes at 100 with timers at 536 to 663 for growth. Of a phase
    // byte only the low three bits count.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.house_timers->phases[i], bits(68 + i, 0, 3));
        EXPECT_EQ(s.house_timers->timers[i], u32(408 + 4 * i));
    }
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(s.growth_timers->phases[i], bits(100 + i, 0, 3));
        EXPECT_EQ(s.growth_timers->timers[i], u32(536 + 4 * i));
    }

    // A site exists only where its marker byte is '3'; the three bytes after the marker then form
    // the MapSite. Without the marker the optional stays empty, as checked above.
    Bytes sites = fill(ta::kTimersSize);
    sites[196] = '3';
    sites[200] = '3';
    const ta::GameState with_sites = load({{"TIMERS", sites}});
    EXPECT_EQ(with_sites.eruption_site, (ta::MapSite{at(197), at(198), at(199)}));
    EXPECT_EQ(with_sites.volcano_site, (ta::MapSite{at(201), at(202), at(203)}));

    // The timers writer takes a whole GameState, and whole states are compared. That works because
    // the loaded file had no other chunk, so the record lists are empty on both sides.
    ta::GameState written = with_sites;
    EXPECT_EQ(load({{"TIMERS", halvwrite::timers_payload(written)}}), written);
}

TEST(GameState, TimersValuesFollowThePayloadLength) {
    struct Case {
        std::size_t length;
        bool epoch, clock, value_176, at_184, value_184, at_212, house, growth;
    };
    // The lengths sit on both sides of each step. A single value needs its last byte: the clock at
    // 160 to 163 appears from length 164. Some values come in groups instead: flag_165 and
    // drought_level lie well before byte 184 but appear only together with event_time, which ends
    // there. House timers need 472 bytes and growth timers 664; a longer payload is accepted.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},   {1, 0, 0, 0, 0, 0, 0, 0, 0},   {2, 1, 0, 0, 0, 0, 0, 0, 0},
        {163, 1, 0, 0, 0, 0, 0, 0, 0}, {164, 1, 1, 0, 0, 0, 0, 0, 0}, {179, 1, 1, 0, 0, 0, 0, 0, 0},
        {180, 1, 1, 1, 0, 0, 0, 0, 0}, {183, 1, 1, 1, 0, 0, 0, 0, 0}, {184, 1, 1, 1, 1, 0, 0, 0, 0},
        {187, 1, 1, 1, 1, 0, 0, 0, 0}, {188, 1, 1, 1, 1, 1, 0, 0, 0}, {211, 1, 1, 1, 1, 1, 0, 0, 0},
        {212, 1, 1, 1, 1, 1, 1, 0, 0}, {471, 1, 1, 1, 1, 1, 1, 0, 0}, {472, 1, 1, 1, 1, 1, 1, 1, 0},
        {663, 1, 1, 1, 1, 1, 1, 1, 0}, {664, 1, 1, 1, 1, 1, 1, 1, 1}, {1000, 1, 1, 1, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Bytes b = fill(c.length);
        // The sites need their markers, or they would be missing for a reason other than length.
        // The condition keeps both writes inside the vector; at length 211 the markers are set and
        // the sites must still be absent.
        if (c.length > 200) b[196] = b[200] = '3';
        const ta::GameState s = load({{"TIMERS", b}});
        EXPECT_EQ(s.epoch.has_value(), c.epoch);
        EXPECT_EQ(s.clock.has_value(), c.clock);
        EXPECT_EQ(s.value_176.has_value(), c.value_176);
        for (bool present : {s.flag_165.has_value(), s.drought_level.has_value(), s.value_168.has_value(),
                             s.event_time.has_value()}) {
            EXPECT_EQ(present, c.at_184);
        }
        EXPECT_EQ(s.value_184.has_value(), c.value_184);
        for (bool present : {s.eruption_site.has_value(), s.volcano_site.has_value(),
                             s.volcano_time.has_value(), s.crater_count.has_value()}) {
            EXPECT_EQ(present, c.at_212);
        }
        EXPECT_EQ(s.house_timers.has_value(), c.house);
        EXPECT_EQ(s.growth_timers.has_value(), c.growth);
    }
}

TEST(GameState, TimersDetails) {
    // 184 zero bytes are just enough for value_168 to be present. Its own bytes are 0, so the 8
    // below comes from byte 164 alone.
    Bytes b(184, 0);
    b[164] = 1;
    EXPECT_EQ(load({{"TIMERS", b}}).value_168, 8u);

    // Only the first TIMERS chunk counts.
    Bytes first(2, 0), second(2, 0);
    // 0xFB is 1111 1011 in binary, so the low three bits give 3. The second chunk would give 2,
    // which tells the two apart.
    first[1] = 0xFB;  // only bits 0-2 are the epoch
    second[1] = 2;
    EXPECT_EQ(load({{"TIMERS", first}, {"TIMERS", second}}).epoch, 3);
}

TEST(GameState, AFileWithoutTheseChunksGivesAnEmptyState) {
    EXPECT_EQ(load({}), ta::GameState{});
    // Two of these names differ from known ones by a missing or an added character. Their sizes, 3
    // and 5, fit no record of TURM or STADT4, so matching by prefix would end in an error and not
    // in an empty state.
    EXPECT_EQ(load({{"INSEL5", Bytes(8, 0)}, {"TURMX", Bytes(3, 0)}, {"STADT", Bytes(5, 0)}}),
              ta::GameState{});
}

TEST(GameState, RecordsOfSeveralChunksFollowInChunkOrder) {
    Bytes one(ta::kCityRecordSize, 0), two(2 * ta::kCityRecordSize, 0);
    one[0] = 1;
    two[0] = 2;
    two[ta::kCityRecordSize] = 3;
    // Empty chunks are valid: 0 is a multiple of any record size, so they add no records, raise no
    // error and do not end the list. The second STADT4 chunk carries two records, which follow the
    // one from the first.
    const ta::GameState s = load({{"STADT4", one}, {"KONTOR2", {}}, {"STADT4", two}, {"STADT4", {}}});
    ASSERT_EQ(s.cities.size(), 3u);
    EXPECT_EQ(s.cities[0].island, 1);
    EXPECT_EQ(s.cities[1].island, 2);
    EXPECT_EQ(s.cities[2].island, 3);
    EXPECT_EQ(s.cities[0].name, "");
    EXPECT_TRUE(s.warehouses.empty());
}

// Ware numbers need more than 16 bits once 20000 is added: 65535 becomes 85535, where a 16-bit sum
// would wrap to 19999. Writing the record must bring back the stored numbers, and the comparison
// of all bytes shows that the ware numbers taken from slot positions are not written.
TEST(GameState, WareNumbersAreWidenedNotWrapped) {
    Bytes b(ta::kWarehouseRecordSize, 0);
    put16(b, 44 + 16, 0);
    put16(b, 44 + 20 + 16, 1);
    put16(b, 44 + 40 + 16, 50000);
    put16(b, 44 + 60 + 16, 65535);
    const ta::WarehouseRecord w = load({{"KONTOR2", b}}).warehouses.at(0);
    EXPECT_EQ(w.slots[0].good, 0u);
    EXPECT_EQ(w.slots[1].good, 20001u);
    EXPECT_EQ(w.slots[2].good, 70000u);
    EXPECT_EQ(w.slots[3].good, 85535u);
    EXPECT_EQ(halvwrite::warehouse_record(w), b);
}

TEST(GameState, EmptyConsumptionEntriesAreDroppedNotCompacted) {
    Bytes b(ta::kConsumptionRecordSize, 0);
    EXPECT_TRUE(load({{"MARKT2", b}}).consumption.at(0).goods.empty());
    // Entry 3 has its number at 4 + 48 + 12 = 64 and its first amount at 52, and entry 9 has its
    // number at 160. They become goods[0] and goods[1], so a position in the list says nothing
    // about the entry it came from.
    put16(b, 4 + 16 * 3 + 12, 7);
    b[4 + 16 * 3] = 33;
    put16(b, 4 + 16 * 9 + 12, 9);
    b[4 + 16 * 0] = 99;  // an amount in an empty entry is not read
    // Takes a copy, because the loaded state is a temporary that is gone after this statement.
    const auto goods = load({{"MARKT2", b}}).consumption.at(0).goods;
    ASSERT_EQ(goods.size(), 2u);
    EXPECT_EQ(goods[0], (ta::ConsumptionRecord::Good{20007, 33, 0, 0}));
    EXPECT_EQ(goods[1], (ta::ConsumptionRecord::Good{20009, 0, 0, 0}));
}

// A first byte of 255 marks an unused record in these three chunk kinds, and 254 is still an
// ordinary island number. The used record stands between two unused ones, so skipping must go on
// to the next record and not stop the reading.
TEST(GameState, UnusedRecordsAreSkipped) {
    struct Case {
        const char* chunk;
        std::size_t size;
        // Each kind has its own vector type, so the table stores a function that returns the size
        // in place of a member pointer.
        std::size_t (*count)(const ta::GameState&);
    };
    const Case cases[] = {
        {"WERFT", ta::kShipyardRecordSize, [](const ta::GameState& s) { return s.shipyards.size(); }},
        {"MILITAR", ta::kMilitaryRecordSize, [](const ta::GameState& s) { return s.military.size(); }},
        {"ROHWACHS2", ta::kGrowthRecordSize, [](const ta::GameState& s) { return s.growing.size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        Bytes b(3 * c.size, 0);
        b[0] = 255;
        b[c.size] = 254;
        b[2 * c.size] = 255;
        const ta::GameState s = load({{c.chunk, b}});
        ASSERT_EQ(c.count(s), 1u);
    }
    // Counting cannot tell which record survived; here the island number shows it was the second,
    // which starts at byte 8.
    Bytes growth(2 * ta::kGrowthRecordSize, 0);
    growth[0] = 255;
    growth[8] = 254;
    EXPECT_EQ(load({{"ROHWACHS2", growth}}).growing.at(0).island, 254);
}

TEST(GameState, ChunksOfAWrongSizeFailWithTheirRecordSize) {
    const std::pair<const char*, std::size_t> kinds[] = {
        {"STADT4", 168}, {"KONTOR2", 1004}, {"PRODLIST2", 24}, {"HIRSCH2", 8},
        {"SOLDAT3", 68}, {"TURM", 36},      {"MARKT2", 260},   {"SIEDLER", 16},
        {"WERFT", 24},   {"MILITAR", 112},  {"ROHWACHS2", 8},
    };
    const Bytes good_city(168, 0);
    for (const auto& [name, size] : kinds) {
        // One byte too many, one too few, and a remainder after two whole records: for size 8 that
        // is 9, 7 and 19. Whole records in front of the remainder do not save the chunk, and the
        // load fails as a whole.
        for (std::size_t length : {size + 1, size - 1, 2 * size + 3}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(length));
            // Sound chunks of other kinds before and after change nothing.
            auto r = ta::load_game_state(
                file_of({{"STADT4", good_city}, {name, Bytes(length, 1)}, {"SIEDLER", Bytes(16, 0)}}));
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
            EXPECT_EQ(r.error().message,
                      std::string(name) + " size is not a multiple of " + std::to_string(size));
        }
    }
    // The first kind in reading order names the error, whatever the file order.
    auto r = ta::load_game_state(file_of({{"KONTOR2", Bytes(1005, 0)}, {"STADT4", Bytes(169, 0)}}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "STADT4 size is not a multiple of 168");
    // A short TIMERS chunk is no error.
    EXPECT_TRUE(ta::load_game_state(file_of({{"TIMERS", Bytes(7, 0)}})).ok());
}
