/*
 * Converts the chunks of a scenario or savegame into plain records, and missions and the island
 * plan back into bytes. The loaders for players, missions, ships and traders share read_records,
 * which checks the chunk's size and hands each fixed-size record to a decoder. The plan, the
 * random table and the header numbers have layouts of their own and are read directly. A missing
 * chunk is no error: it gives an empty result or leaves the defaults. The two writers use the same
 * offsets as their readers, so a change to one side needs the same change to the other.
 */
#include "assets/scenario_chunks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "assets/goods.h"
#include "assets/read_error.h"
#include "halvkit/core/byte_io.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

// The records of the first chunk of this name; `hex_size` is how the message
// names the record size.
template <typename Record, std::size_t N, typename Decode>
hc::Result<std::vector<Record>> read_records(const ChunkFile& file, std::string_view name,
                                             std::string_view hex_size, Decode decode) {
    // Returned empty when the chunk is missing, so a caller cannot tell that from a chunk without
    // records.
    std::vector<Record> out;
    const Chunk* chunk = file.find(name);
    if (chunk == nullptr) return out;
    const auto payload = file.payload(*chunk);
    // Checked before anything is decoded, so the loop below ends exactly at the chunk's end and no
    // partial record is dropped unnoticed.
    if (payload.size() % N != 0) {
        return damaged(std::string(name) + " size is not a multiple of " + std::string(hex_size));
    }
    // An upper bound, as a decoder may append nothing for a record.
    out.reserve(payload.size() / N);
    hc::ByteReader in(payload);
    while (const auto record = in.record<N>()) decode(*record, out);
    return out;
}

// The record arrives complete from read_records, so the field reads here have no failure path.
PlayerRecord read_player(hc::ByteRecord<kPlayerRecordSize> p) {
    namespace f = player4;
    PlayerRecord r;
    r.value_0 = p.u32(f::kGold);
    r.kind = p.u8(f::kKind);
    r.byte_5 = p.u8(f::kSeat);
    // Larger stored values become 6, so a 9 is read as 6; the record therefore need not hold the
    // stored byte.
    r.byte_7 = std::min<std::uint8_t>(p.u8(f::kColour), 6);
    r.name = p.text(f::kName, f::kNameField);
    r.value_52 = p.u32(f::kUnlocked);
    r.byte_14 = p.u8(f::kBuiltOnceA);
    r.byte_15 = p.u8(f::kBuiltOnceB);
    r.value_56 = p.u16(f::kSecondGroupLimit);
    r.value_58 = p.u16(f::kSecondGroupCount);
    for (std::size_t i = 0; i < f::kCounterCount; ++i) r.values_16[i] = p.u16(f::kCounters + 2 * i);
    // One pass per other player. Some values lie interleaved, kRelationStep bytes apart, while
    // others are packed arrays with a stride of 2 or 4 bytes, so the strides must not be mixed up.
    for (std::size_t k = 0; k < 7; ++k) {
        const std::size_t step = f::kRelationStep * k;
        r.per_player_a[k] = p.u8(f::kPeace + step);
        r.per_player_b[k] = p.u32(f::kWarTime + step);
        r.per_player_c[k] = p.u8(f::kTrade + step);
        r.per_player_d[k] = p.u16(f::kTribute + 2 * k);
        r.per_player_e[k] = p.u16(f::kTraded + 2 * k);
        r.per_player_f[k] = p.u32(f::kDamage + 4 * k);
        const auto e = p.record<f::kEventSize>(f::kEvents + f::kEventSize * k);
        r.events[k] = PlayerRecord::Event{e.u8(f::kEventKind), e.u8(f::kEventPlayer), e.u32(f::kEventTime)};
    }
    r.byte_8 = p.u8(f::kLink);
    r.mission = p.u8(f::kMission);
    r.value_10 = p.u16(f::kBankruptRounds);
    r.value_28 = p.u32(f::kCharacter);
    r.value_32 = p.u16(f::kStateShortA);
    r.value_34 = p.u16(f::kStateShortB);
    r.byte_36 = p.u8(f::kStateBytes);
    r.byte_37 = p.u8(f::kStateBytes + 1);
    return r;
}

// encode_mission mirrors this field by field; a field added here must be written there too, or it
// is lost on the way back.
MissionRecord read_mission(hc::ByteRecord<kMissionRecordSize> p) {
    namespace f = auftrag4;
    MissionRecord r;
    r.slot = p.u32(f::kSlot);
    r.goal_bits = p.u32(f::kGoalBits);
    r.loss_bits = p.u32(f::kLossBits);
    r.byte_32 = p.u8(f::kByte32);
    r.byte_34 = p.u8(f::kByte34);
    r.byte_33 = p.u8(f::kByte33);
    r.byte_35 = p.u8(f::kByte35);
    r.player = p.u8(f::kPlayer);
    r.byte_43 = p.u8(f::kByte43);
    for (std::size_t k = 0; k < 7; ++k) r.player_flags[k] = p.u8(f::kPlayerFlags + k);
    for (std::size_t k = 0; k < 7; ++k) r.values_64[k] = p.u32(f::kValues64 + 4 * k);
    r.value_92 = p.u16(f::kValue92);
    r.text = p.text(f::kText, kMissionTextMax);
    r.byte_2152 = p.u8(f::kByte2152);
    r.value_2154 = p.u16(f::kValue2154);
    r.byte_2156 = p.u8(f::kByte2156);
    r.value_2158 = p.u16(f::kValue2158);
    // The six goals have their offsets in a table rather than at a fixed stride. The first three
    // fill city_goals, the rest more_city_goals: i = 4 lands in more_city_goals[1].
    for (std::size_t i = 0; i < 6; ++i) {
        const auto g = p.record<f::kCityGoalSize>(f::kCityGoals[i]);
        MissionRecord::CityGoal goal{g.u32(f::kGoalAmount), g.u32(f::kGoalClass), g.u32(f::kGoalCount)};
        (i < 3 ? r.city_goals[i] : r.more_city_goals[i - 3]) = goal;
    }
    return r;
}

ShipRecord read_ship(hc::ByteRecord<kShipRecordSize> p) {
    namespace f = ship4;
    ShipRecord r;
    r.name = p.text(f::kName, f::kNameField);
    r.x = p.u16(f::kX);
    r.y = p.u16(f::kY);
    r.figure = p.u16(f::kFigure);
    r.owner = p.u8(f::kOwner);
    r.byte_80 = p.u8(f::kDirection);
    r.byte_77 = p.u8(f::kIsland);
    for (std::size_t k = 0; k < f::kHoldCount; ++k) {
        const auto c = p.record<f::kHoldSize>(f::kHolds + f::kHoldSize * k);
        const std::uint16_t stored = c.u16(f::kHoldGood);
        // An empty hold keeps its default entry, so cargo[k] still matches hold k of the ship.
        if (stored == 0) continue;
        // The upper bits of each second byte are masked off. Amount bytes 0x34 0xD2 give 0x12 << 8
        // | 0x34 = 4660, and price bytes 0x2C 0x05 give 0x01 << 8 | 0x2C = 300.
        r.cargo[k] = ShipCargo{
            good_from_stored(stored),
            static_cast<std::uint16_t>(c.u8(f::kHoldAmount) | (c.u8(f::kHoldAmount + 1) & 0x3F) << 8),
            static_cast<std::uint16_t>(c.u8(f::kHoldPrice) | (c.u8(f::kHoldPrice + 1) & 0x03) << 8)};
    }
    r.id = p.u16(f::kNumber);
    r.state = p.u8(f::kState);
    r.value_60 = p.u16(f::kHitPoints);
    r.byte_66 = p.u8(f::kCannons);
    r.flags = p.u8(f::kFlags);
    r.value_68 = p.u16(f::kSaleFactor);
    r.value_36 = p.u16(36);
    r.value_62 = p.u16(62);
    r.byte_64 = p.u8(64);
    r.byte_76 = p.u8(f::kTrader);
    r.byte_79 = p.u8(f::kRouteStop);
    r.target_a = p.u32(f::kOrderTarget);
    r.target_b = p.u32(f::kTarget);
    r.target_c = p.u32(f::kPreviousTarget);
    for (std::size_t s = 0; s < f::kStopCount; ++s) {
        const auto stop = p.record<f::kStopSize>(f::kStops + f::kStopSize * s);
        r.stops[s].target = stop.u32(f::kStopTarget);
        for (std::size_t e = 0; e < f::kStopGoodCount; ++e) {
            const auto g = stop.record<f::kStopGoodSize>(f::kStopGoods + f::kStopGoodSize * e);
            // Unlike the holds, a stored 0 is not skipped here but goes through good_from_stored
            // as well. Of the last byte only the lowest bit counts: 3 gives 1, 2 gives 0.
            r.stops[s].goods[e] = ShipStopGood{good_from_stored(g.u16(f::kStopGood)), g.u16(f::kStopAmount),
                                               static_cast<std::uint8_t>(g.u8(f::kStopUnload) & 1)};
        }
    }
    return r;
}

// Appends to the list itself instead of returning a record, because an unused record must leave no
// entry. Positions in the result can therefore differ from those in the chunk.
void read_trader(hc::ByteRecord<kTraderRecordSize> p, std::vector<TraderRecord>& out) {
    namespace f = handler;
    if (p.u8(f::kUsed) == 0) return;
    TraderRecord r;
    r.ship = p.u16(f::kShip);
    r.byte_3 = p.u8(f::kNumber);
    for (std::size_t m = 0; m < f::kGoodCount; ++m) {
        const auto g = p.record<f::kGoodSize>(f::kGoods + f::kGoodSize * m);
        const std::uint16_t stored = g.u16(f::kGoodGood);
        // Empty entries are left out and the later ones move up, so the index in `goods` is not
        // the stored index m.
        if (stored == 0) continue;
        // Mind the member order: `amount` takes the ten price bits and `value_b` the number at
        // kGoodAmount. `value_a` is bits 2 to 6 of its byte: 0xAC >> 2 is 0x2B, and & 0x1F leaves
        // 11.
        r.goods.push_back(TraderRecord::Good{
            good_from_stored(stored),
            static_cast<std::uint16_t>(g.u8(f::kGoodPrice) | (g.u8(f::kGoodPrice + 1) & 3) << 8),
            static_cast<std::uint8_t>((g.u8(f::kGoodAge) >> 2) & 0x1F), g.u32(f::kGoodAmount)});
    }
    out.push_back(std::move(r));
}

// Reads the number at the start of the chunk's payload; a missing chunk gives nothing, so the
// caller picks the default.
std::optional<std::uint32_t> header_number(const ChunkFile& file, std::string_view name) {
    const Chunk* chunk = file.find(name);
    if (chunk == nullptr) return std::nullopt;
    return hc::ByteReader(file.payload(*chunk)).u32_at(0);
}

}  // namespace

hc::Result<std::vector<PlayerRecord>> load_players(const ChunkFile& file) {
    return read_records<PlayerRecord, kPlayerRecordSize>(
        file, "PLAYER4", "0x430", [](auto p, auto& out) { out.push_back(read_player(p)); });
}

hc::Result<std::vector<MissionRecord>> load_missions(const ChunkFile& file) {
    return read_records<MissionRecord, kMissionRecordSize>(
        file, "AUFTRAG4", "0x8C4", [](auto p, auto& out) { out.push_back(read_mission(p)); });
}

hc::Result<std::vector<ShipRecord>> load_ships(const ChunkFile& file) {
    return read_records<ShipRecord, kShipRecordSize>(file, "SHIP4", "0x1B4",
                                                     [](auto p, auto& out) { out.push_back(read_ship(p)); });
}

hc::Result<std::vector<TraderRecord>> load_traders(const ChunkFile& file) {
    // read_trader fits the decoder's signature as it is, so it needs no lambda to append its
    // result.
    return read_records<TraderRecord, kTraderRecordSize>(file, "HANDLER", "0x25C", read_trader);
}

// Has three outcomes: an empty optional without a SZENE chunk, an error for a damaged one, and
// otherwise the plan.
hc::Result<std::optional<ScenarioPlan>> load_scenario_plan(const ChunkFile& file) {
    const Chunk* chunk = file.find("SZENE");
    if (chunk == nullptr) return std::optional<ScenarioPlan>{};
    const hc::ByteReader in(file.payload(*chunk));
    // The fixed part must be there in full; the reads from `p` below all lie within these 372
    // bytes.
    const auto head = in.record_at<kScenarioPlanMinSize>(0);
    if (!head) return damaged("SZENE chunk too short");
    const auto p = *head;
    ScenarioPlan plan;
    plan.value_64 = p.u32(64);
    plan.value_68 = p.u32(68);
    plan.value_96 = p.u32(96);
    plan.value_104 = p.u32(104);
    plan.value_108 = p.u32(108);
    // Twenty entries of 8 bytes from offset 148, so entry 3 starts at 172. An empty one keeps its
    // place, because the index tells ores, crops and treasures apart. From entry 4 on the last
    // four bytes are ignored and `amount` is 0.
    for (int k = 0; k < 20; ++k) {
        const auto g = p.record<8>(148 + 8 * k);
        const std::uint16_t stored = g.u16(0);
        if (stored == 0) continue;
        plan.goods[k] = PlanGood{good_from_stored(stored), g.u16(2), k < 4 ? g.u32(4) : 0};
    }
    // A stored count above 50 is cut to 50 without an error, which also bounds the loop for any
    // stored number.
    const std::uint64_t count = std::min<std::uint64_t>(p.u32(100), kMaxPlanIslands);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Island i starts at 372 + 16 * i, so island 2 at 404. A list shorter than its count fails
        // the whole load instead of giving a partial plan.
        const auto island = in.record_at<16>(kScenarioPlanMinSize + 16 * i);
        if (!island) return damaged("SZENE island list exceeds the chunk");
        const auto r = *island;
        plan.islands.push_back(
            ScenarioPlan::Island{r.u8(0), r.u8(1), r.u8(2), r.u8(3), r.u16(4), r.u32(8), r.u32(12)});
    }
    return std::optional<ScenarioPlan>{std::move(plan)};
}

std::optional<RandomTable> load_random_table(const ChunkFile& file) {
    const Chunk* chunk = file.find("RANDTAB");
    // At least one number is needed: with none, `count` would be 0 and the remainder below a
    // division by zero.
    if (chunk == nullptr || chunk->size < 2) return std::nullopt;
    const hc::ByteReader in(file.payload(*chunk));
    const std::size_t count = in.size() / 2;
    RandomTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        // A short table is repeated until all 512 entries are filled: with 100 numbers, entry 250
        // takes number 50. Numbers past the 512th and an odd last byte are not used.
        table[i] = *in.u16_at(2 * (i % count));
    }
    return table;
}

std::optional<std::uint32_t> load_mission_number(const ChunkFile& file) {
    return header_number(file, "SZENE_MISSNR");
}

ScenarioHeader load_scenario_header(const ChunkFile& file) {
    ScenarioHeader h;
    // Overwrites a member only when its chunk gives a number, so the defaults of ScenarioHeader
    // stand for missing chunks.
    const auto take = [&](std::string_view name, std::uint32_t& into) {
        if (auto v = header_number(file, name)) into = *v;
    };
    take("SZENE_MISSNR", h.mission_number);
    take("SZENE_KAMPAGNE", h.campaign);
    take("SZENE_GAMEID", h.game_id);
    take("SZENE_RANKING", h.ranking);
    take("SZENE_PLAYERMIN", h.players_min);
    take("SZENE_PLAYERMAX", h.players_max);
    return h;
}

// The inverse of read_mission, on a buffer of one record's size.
std::vector<std::uint8_t> encode_mission(const MissionRecord& r) {
    namespace f = auftrag4;
    hc::ByteWriter p(kMissionRecordSize);
    p.put_u32(f::kSlot, r.slot);
    p.put_u32(f::kGoalBits, r.goal_bits);
    p.put_u32(f::kLossBits, r.loss_bits);
    p.put_u8(f::kByte32, r.byte_32);
    p.put_u8(f::kByte33, r.byte_33);
    p.put_u8(f::kByte34, r.byte_34);
    p.put_u8(f::kByte35, r.byte_35);
    p.put_u8(f::kPlayer, r.player);
    p.put_u8(f::kByte43, r.byte_43);
    for (std::size_t k = 0; k < 7; ++k) p.put_u8(f::kPlayerFlags + k, r.player_flags[k]);
    for (std::size_t k = 0; k < 7; ++k) p.put_u32(f::kValues64 + 4 * k, r.values_64[k]);
    p.put_u16(f::kValue92, r.value_92);
    p.put_text(f::kText, r.text, kMissionTextMax);
    p.put_u8(f::kByte2152, r.byte_2152);
    p.put_u16(f::kValue2154, r.value_2154);
    p.put_u8(f::kByte2156, r.byte_2156);
    p.put_u16(f::kValue2158, r.value_2158);
    for (std::size_t i = 0; i < 6; ++i) {
        // The same split as in read_mission: indices 3 to 5 come from more_city_goals[0] to [2].
        const MissionRecord::CityGoal& goal = i < 3 ? r.city_goals[i] : r.more_city_goals[i - 3];
        p.put_u32(f::kCityGoals[i] + f::kGoalAmount, goal.amount);
        p.put_u32(f::kCityGoals[i] + f::kGoalClass, goal.resident_class);
        p.put_u32(f::kCityGoals[i] + f::kGoalCount, goal.count);
    }
    // The move is needed: `p.bytes` is a member, not a local variable, so a plain return would
    // copy it.
    return std::move(p.bytes);
}

std::vector<std::uint8_t> write_scenario_plan(std::span<const std::uint8_t> current,
                                              const ScenarioPlan& plan) {
    hc::ByteWriter p;
    // Starts from the existing payload so that bytes without a member in the plan survive.
    p.bytes.assign(current.begin(), current.end());
    // Only grows, with zeros, up to the full list of 50 islands (372 + 50 * 16 = 1172). A longer
    // payload keeps its tail, and the fill below relies on this size.
    if (p.bytes.size() < kScenarioPlanWrittenSize) p.bytes.resize(kScenarioPlanWrittenSize, 0);
    p.put_u32(64, plan.value_64);
    p.put_u32(68, plan.value_68);
    p.put_u32(96, plan.value_96);
    p.put_u32(104, plan.value_104);
    p.put_u32(108, plan.value_108);
    for (std::size_t k = 0; k < 20; ++k) {
        const PlanGood& good = plan.goods[k];
        const std::size_t g = 148 + 8 * k;
        // Signed 64-bit arithmetic keeps small ids from wrapping round. Good 20117 is stored as
        // 117; 0 gives -20000 and 90000 gives 70000, both outside 16 bits, so they are written as
        // 0, which load_scenario_plan reads as an empty entry.
        const std::int64_t stored = std::int64_t{good.good} - 20000;
        p.put_u16(g, stored >= 0 && stored <= 65535 ? static_cast<std::uint16_t>(stored) : 0);
        p.put_u16(g + 2, good.extra);
        // For the later entries these four bytes keep what `current` held, matching the reader,
        // which ignores them.
        if (k < 4) p.put_u32(g + 4, good.amount);
    }
    // Islands past the fiftieth are not written, and the stored count is the cut one, so count and
    // list agree.
    const std::size_t n = std::min(plan.islands.size(), kMaxPlanIslands);
    p.put_u32(100, static_cast<std::uint32_t>(n));
    // Clears the whole island area first, so that no islands of a longer earlier list remain
    // behind a shorter one. It also zeroes bytes 6 and 7 of each entry, which the loop does not
    // write.
    std::fill(p.bytes.begin() + kScenarioPlanMinSize, p.bytes.begin() + kScenarioPlanWrittenSize, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const ScenarioPlan::Island& island = plan.islands[i];
        const std::size_t r = kScenarioPlanMinSize + 16 * i;
        p.put_u8(r, island.climate);
        p.put_u8(r + 1, island.size_class);
        p.put_u8(r + 2, island.flags);
        p.put_u8(r + 3, island.number);
        p.put_u16(r + 4, island.template_number);
        p.put_u32(r + 8, island.x);
        p.put_u32(r + 12, island.y);
    }
    return std::move(p.bytes);
}

}  // namespace tavro::assets
