#include "assets/scenario_chunks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "assets/le_bytes.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

hc::Error damaged(std::string message) {
    return hc::Error{hc::ErrorKind::damaged, std::move(message)};
}

// The records of the first chunk of this name; `hex_size` is how the message
// names the record size.
template <typename Record, typename Decode>
hc::Result<std::vector<Record>> read_records(const ChunkFile& file, std::string_view name,
                                             std::size_t record_size, std::string_view hex_size,
                                             Decode decode) {
    std::vector<Record> out;
    const Chunk* chunk = file.find(name);
    if (chunk == nullptr) return out;
    const auto payload = file.payload(*chunk);
    if (payload.size() % record_size != 0) {
        return damaged(std::string(name) + " size is not a multiple of " + std::string(hex_size));
    }
    out.reserve(payload.size() / record_size);
    for (std::size_t at = 0; at < payload.size(); at += record_size) {
        decode(payload.data() + at, out);
    }
    return out;
}

PlayerRecord read_player(const std::uint8_t* p) {
    PlayerRecord r;
    r.value_0 = le::u32(p);
    r.kind = p[4];
    r.byte_5 = p[5];
    r.byte_7 = std::min<std::uint8_t>(p[7], 6);
    r.name = le::text(p + 960, 64);
    r.value_52 = le::u32(p + 52);
    r.byte_14 = p[14];
    r.byte_15 = p[15];
    r.value_56 = le::u16(p + 56);
    r.value_58 = le::u16(p + 58);
    for (int i = 0; i < 6; ++i) r.values_16[i] = le::u16(p + 16 + 2 * i);
    for (int k = 0; k < 7; ++k) {
        r.per_player_a[k] = p[192 + 8 * k];
        r.per_player_b[k] = le::u32(p + 196 + 8 * k);
        r.per_player_c[k] = p[320 + 8 * k];
        r.per_player_d[k] = le::u16(p + 64 + 2 * k);
        r.per_player_e[k] = le::u16(p + 96 + 2 * k);
        r.per_player_f[k] = le::u32(p + 128 + 4 * k);
        r.events[k] = PlayerRecord::Event{p[448 + 8 * k], p[449 + 8 * k], le::u32(p + 452 + 8 * k)};
    }
    r.byte_8 = p[8];
    r.mission = p[12];
    r.value_10 = le::u16(p + 10);
    r.value_28 = le::u32(p + 28);
    r.value_32 = le::u16(p + 32);
    r.value_34 = le::u16(p + 34);
    r.byte_36 = p[36];
    r.byte_37 = p[37];
    return r;
}

constexpr std::size_t kCityGoalAt[6] = {2160, 2172, 2184, 2208, 2220, 2232};

MissionRecord read_mission(const std::uint8_t* p) {
    MissionRecord r;
    r.slot = le::u32(p);
    r.goal_bits = le::u32(p + 4);
    r.loss_bits = le::u32(p + 8);
    r.byte_32 = p[32];
    r.byte_34 = p[34];
    r.byte_33 = p[33];
    r.byte_35 = p[35];
    r.player = p[36];
    r.byte_43 = p[43];
    for (int k = 0; k < 7; ++k) r.player_flags[k] = p[44 + k];
    for (int k = 0; k < 7; ++k) r.values_64[k] = le::u32(p + 64 + 4 * k);
    r.value_92 = le::u16(p + 92);
    r.text = le::text(p + 104, kMissionTextMax);
    r.byte_2152 = p[2152];
    r.value_2154 = le::u16(p + 2154);
    r.byte_2156 = p[2156];
    r.value_2158 = le::u16(p + 2158);
    for (int i = 0; i < 6; ++i) {
        const std::uint8_t* g = p + kCityGoalAt[i];
        MissionRecord::CityGoal goal{le::u32(g), le::u32(g + 4), le::u32(g + 8)};
        (i < 3 ? r.city_goals[i] : r.more_city_goals[i - 3]) = goal;
    }
    return r;
}

ShipRecord read_ship(const std::uint8_t* p) {
    ShipRecord r;
    r.name = le::text(p, 28);
    r.x = le::u16(p + 28);
    r.y = le::u16(p + 30);
    r.figure = le::u16(p + 72);
    r.owner = p[75];
    r.byte_80 = p[80];
    r.byte_77 = p[77];
    for (int k = 0; k < 8; ++k) {
        const std::uint8_t* c = p + 372 + 8 * k;
        const std::uint16_t stored = le::u16(c);
        if (stored == 0) continue;
        r.cargo[k] = ShipCargo{le::ware(stored), static_cast<std::uint16_t>(c[2] | (c[3] & 0x3F) << 8),
                               static_cast<std::uint16_t>(c[4] | (c[5] & 0x03) << 8)};
    }
    r.id = le::u16(p + 70);
    r.state = p[74];
    r.value_60 = le::u16(p + 60);
    r.byte_66 = p[66];
    r.flags = p[67];
    r.value_68 = le::u16(p + 68);
    r.value_36 = le::u16(p + 36);
    r.value_62 = le::u16(p + 62);
    r.byte_64 = p[64];
    r.byte_76 = p[76];
    r.byte_79 = p[79];
    r.target_a = le::u32(p + 44);
    r.target_b = le::u32(p + 48);
    r.target_c = le::u32(p + 52);
    for (int s = 0; s < 4; ++s) {
        const std::uint8_t* stop = p + 82 + 36 * s;
        r.stops[s].target = le::u32(stop);
        for (int e = 0; e < 3; ++e) {
            const std::uint8_t* g = stop + 4 + 8 * e;
            r.stops[s].goods[e] =
                ShipStopGood{le::ware(le::u16(g)), le::u16(g + 2), static_cast<std::uint8_t>(g[4] & 1)};
        }
    }
    return r;
}

void read_trader(const std::uint8_t* p, std::vector<TraderRecord>& out) {
    if (p[0] == 0) return;
    TraderRecord r;
    r.ship = le::u16(p + 1);
    r.byte_3 = p[3];
    for (int m = 0; m < 50; ++m) {
        const std::uint8_t* g = p + 4 + 12 * m;
        const std::uint16_t stored = le::u16(g + 8);
        if (stored == 0) continue;
        r.goods.push_back(TraderRecord::Good{le::ware(stored),
                                             static_cast<std::uint16_t>(g[0] | (g[1] & 3) << 8),
                                             static_cast<std::uint8_t>((g[1] >> 2) & 0x1F), le::u32(g + 4)});
    }
    out.push_back(std::move(r));
}

std::optional<std::uint32_t> header_number(const ChunkFile& file, std::string_view name) {
    const Chunk* chunk = file.find(name);
    if (chunk == nullptr || chunk->size < 4) return std::nullopt;
    return le::u32(file.payload(*chunk).data());
}

}  // namespace

hc::Result<std::vector<PlayerRecord>> load_players(const ChunkFile& file) {
    return read_records<PlayerRecord>(
        file, "PLAYER4", kPlayerRecordSize, "0x430",
        [](const std::uint8_t* p, auto& out) { out.push_back(read_player(p)); });
}

hc::Result<std::vector<MissionRecord>> load_missions(const ChunkFile& file) {
    return read_records<MissionRecord>(
        file, "AUFTRAG4", kMissionRecordSize, "0x8C4",
        [](const std::uint8_t* p, auto& out) { out.push_back(read_mission(p)); });
}

hc::Result<std::vector<ShipRecord>> load_ships(const ChunkFile& file) {
    return read_records<ShipRecord>(file, "SHIP4", kShipRecordSize, "0x1B4",
                                    [](const std::uint8_t* p, auto& out) { out.push_back(read_ship(p)); });
}

hc::Result<std::vector<TraderRecord>> load_traders(const ChunkFile& file) {
    return read_records<TraderRecord>(file, "HANDLER", kTraderRecordSize, "0x25C", read_trader);
}

hc::Result<std::optional<ScenarioPlan>> load_scenario_plan(const ChunkFile& file) {
    const Chunk* chunk = file.find("SZENE");
    if (chunk == nullptr) return std::optional<ScenarioPlan>{};
    const auto payload = file.payload(*chunk);
    if (payload.size() < kScenarioPlanMinSize) return damaged("SZENE chunk too short");
    const std::uint8_t* p = payload.data();
    ScenarioPlan plan;
    plan.value_64 = le::u32(p + 64);
    plan.value_68 = le::u32(p + 68);
    plan.value_96 = le::u32(p + 96);
    plan.value_104 = le::u32(p + 104);
    plan.value_108 = le::u32(p + 108);
    for (int k = 0; k < 20; ++k) {
        const std::uint8_t* g = p + 148 + 8 * k;
        const std::uint16_t stored = le::u16(g);
        if (stored == 0) continue;
        plan.goods[k] = PlanGood{le::ware(stored), le::u16(g + 2), k < 4 ? le::u32(g + 4) : 0};
    }
    const std::uint64_t count = std::min<std::uint64_t>(le::u32(p + 100), kMaxPlanIslands);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (payload.size() < 388 + 16 * i) return damaged("SZENE island list exceeds the chunk");
        const std::uint8_t* r = p + 372 + 16 * i;
        plan.islands.push_back(
            ScenarioPlan::Island{r[0], r[1], r[2], r[3], le::u16(r + 4), le::u32(r + 8), le::u32(r + 12)});
    }
    return std::optional<ScenarioPlan>{std::move(plan)};
}

std::optional<RandomTable> load_random_table(const ChunkFile& file) {
    const Chunk* chunk = file.find("RANDTAB");
    if (chunk == nullptr || chunk->size < 2) return std::nullopt;
    const auto payload = file.payload(*chunk);
    const std::size_t count = payload.size() / 2;
    RandomTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = le::u16(payload.data() + 2 * (i % count));
    }
    return table;
}

std::optional<std::uint32_t> load_mission_number(const ChunkFile& file) {
    return header_number(file, "SZENE_MISSNR");
}

ScenarioHeader load_scenario_header(const ChunkFile& file) {
    ScenarioHeader h;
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

std::vector<std::uint8_t> encode_mission(const MissionRecord& r) {
    std::vector<std::uint8_t> out(kMissionRecordSize, 0);
    std::uint8_t* p = out.data();
    le::put32(p, r.slot);
    le::put32(p + 4, r.goal_bits);
    le::put32(p + 8, r.loss_bits);
    p[32] = r.byte_32;
    p[33] = r.byte_33;
    p[34] = r.byte_34;
    p[35] = r.byte_35;
    p[36] = r.player;
    p[43] = r.byte_43;
    for (int k = 0; k < 7; ++k) p[44 + k] = r.player_flags[k];
    for (int k = 0; k < 7; ++k) le::put32(p + 64 + 4 * k, r.values_64[k]);
    le::put16(p + 92, r.value_92);
    std::memcpy(p + 104, r.text.data(), std::min(r.text.size(), kMissionTextMax));
    p[2152] = r.byte_2152;
    le::put16(p + 2154, r.value_2154);
    p[2156] = r.byte_2156;
    le::put16(p + 2158, r.value_2158);
    for (int i = 0; i < 6; ++i) {
        const MissionRecord::CityGoal& goal = i < 3 ? r.city_goals[i] : r.more_city_goals[i - 3];
        std::uint8_t* g = p + kCityGoalAt[i];
        le::put32(g, goal.amount);
        le::put32(g + 4, goal.resident_class);
        le::put32(g + 8, goal.count);
    }
    return out;
}

std::vector<std::uint8_t> write_scenario_plan(std::span<const std::uint8_t> current,
                                              const ScenarioPlan& plan) {
    std::vector<std::uint8_t> out(current.begin(), current.end());
    if (out.size() < kScenarioPlanWrittenSize) out.resize(kScenarioPlanWrittenSize, 0);
    std::uint8_t* p = out.data();
    le::put32(p + 64, plan.value_64);
    le::put32(p + 68, plan.value_68);
    le::put32(p + 96, plan.value_96);
    le::put32(p + 104, plan.value_104);
    le::put32(p + 108, plan.value_108);
    for (int k = 0; k < 20; ++k) {
        const PlanGood& good = plan.goods[k];
        std::uint8_t* g = p + 148 + 8 * k;
        const std::int64_t stored = std::int64_t{good.good} - 20000;
        le::put16(g, stored >= 0 && stored <= 65535 ? static_cast<std::uint16_t>(stored) : 0);
        le::put16(g + 2, good.extra);
        if (k < 4) le::put32(g + 4, good.amount);
    }
    const std::size_t n = std::min(plan.islands.size(), kMaxPlanIslands);
    le::put32(p + 100, static_cast<std::uint32_t>(n));
    std::fill(p + 372, p + kScenarioPlanWrittenSize, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const ScenarioPlan::Island& island = plan.islands[i];
        std::uint8_t* r = p + 372 + 16 * i;
        r[0] = island.byte_0;
        r[1] = island.byte_1;
        r[2] = island.byte_2;
        r[3] = island.number;
        le::put16(r + 4, island.value_4);
        le::put32(r + 8, island.value_8);
        le::put32(r + 12, island.value_12);
    }
    return out;
}

}  // namespace tavro::assets
