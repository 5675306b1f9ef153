// The player and mission chunks of the export: PLAYER4 and AUFTRAG4.
#include "assets/scenario_chunks.h"
#include "sim/outcome/mission.h"
#include "sim/save/export_writer.h"

namespace tavro::sim::exporting {

namespace {

constexpr std::size_t kPlayerSize = 1072;
constexpr std::size_t kPlayerSeats = 7;
constexpr std::size_t kNameAt = 960;
constexpr std::size_t kNameField = 64;
constexpr std::size_t kNameLongest = 63;
constexpr std::uint8_t kDefeatedKind = 9;
constexpr std::uint8_t kGoneKind = 10;
constexpr std::uint8_t kComputerKind = 12;

std::uint8_t kind_byte(FactionBehaviour behaviour, PlayerKind kind) {
    switch (behaviour) {
        case FactionBehaviour::free_trader:
            return 13;
        case FactionBehaviour::pirates:
            return 14;
        case FactionBehaviour::natives:
            return 11;
        case FactionBehaviour::neutral:
            return kGoneKind;
        default:
            return kind == PlayerKind::computer ? kComputerKind : 0;
    }
}

void mark_free_seat(std::vector<std::uint8_t>& r) {
    put8(r, 12, 255);
    put32(r, 60, 0xFFFFFFFF);
}

}  // namespace

void Writer::players() {
    const auto stored = source.records("PLAYER4", kPlayerSize);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < kPlayerSeats; ++i) {
        const bool from_source = i < stored.size();
        std::vector<std::uint8_t> r(kPlayerSize, 0);
        if (from_source) std::copy(stored[i].begin(), stored[i].end(), r.begin());
        put8(r, 5, i);
        if (i >= world.players.size()) {
            if (!from_source) {
                put8(r, 4, kGoneKind);
                mark_free_seat(r);
            }
            out.insert(out.end(), r.begin(), r.end());
            continue;
        }
        const Player& p = world.players[i];
        const FactionBehaviour behaviour = behaviour_of(world.factions, p.faction);
        const bool seated = p.kind == PlayerKind::human || p.kind == PlayerKind::computer;
        if (!from_source) {
            put8(r, 4, p.state == PlayerState::gone ? kGoneKind : kind_byte(behaviour, p.kind));
            put8(r, 6, 1);
            mark_free_seat(r);
            put8(r, 7, p.colour > 6 ? 6 : p.colour);
            put_name(r, kNameAt, kNameField, kNameLongest, p.name);
        } else if (p.state == PlayerState::active && seated) {
            if (r[4] == 0 || r[4] == kComputerKind) put8(r, 4, kind_byte(behaviour, p.kind));
            put_name(r, kNameAt, kNameField, kNameLongest, p.name);
        }
        put32(r, 0, static_cast<std::uint32_t>(p.gold));
        put32(r, 52, p.unlocked[0]);
        put8(r, 14, p.built_once_a);
        put8(r, 15, p.built_once_b);
        put16(r, 16, p.group13_limit);
        put16(r, 18, p.group13_count);
        put16(r, 56, p.group14_limit);
        put16(r, 58, p.group14_count);
        put16(r, 20, cap(p.scores[0], 0xFFFF));
        put16(r, 22, cap(p.scores[1], 0xFFFF));
        put16(r, 24, cap(p.scores[3], 0xFFFF));
        put16(r, 26, cap(p.scores[2], 0xFFFF));
        if (seated) {
            const std::uint32_t bits = p.character();
            put8(r, 12, p.mission < 4 ? p.mission : 255);
            put8(r, 10, p.bankrupt_rounds);
            put8(r, 11, 0);
            put8(r, 28, bits & 0xFE);
            put8(r, 29, bits >> 8 & 0x03);
            put16(r, 30, 0);
            put16(r, 32, p.state_short_a);
            put16(r, 34, p.state_short_b);
            put8(r, 36, p.state_bytes[0]);
            put8(r, 37, p.state_bytes[1]);
        }
        if (p.state == PlayerState::defeated) put8(r, 4, kDefeatedKind);
        const auto& links = world.diplomacy.player_link;
        put8(r, 8, owner_byte(i < links.size() ? links[i] : kNoPlayer));

        const auto a = static_cast<std::uint8_t>(i);
        if (world.diplomacy.player_count == world.players.size()) {
            for (std::size_t j = 0; j < kPlayerSeats && j < world.players.size(); ++j) {
                const Relation& rel = world.diplomacy.relation(a, static_cast<std::uint8_t>(j));
                put8(r, 192 + 8 * j, rel.peace);
                put32(r, 196 + 8 * j, tenths(rel.war_time));
                put8(r, 320 + 8 * j, rel.trade);
                put16(r, 64 + 2 * j, cap(rel.tribute, 0xFFFF));
                put16(r, 96 + 2 * j, cap(rel.traded, 0xFFFF));
                put32(r, 128 + 4 * j, rel.damage);
            }
            const DiplomacyEvents& events = world.diplomacy.events(a);
            for (std::size_t k = 0; k < 7 && k < events.size(); ++k) {
                const std::size_t at = 448 + 8 * k;
                std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(at), 8, std::uint8_t{0});
                if (events[k].type == 0) continue;
                put8(r, at, events[k].type);
                put8(r, at + 1, events[k].partner > 7 ? 7 : events[k].partner);
                put32(r, at + 4, tenths(events[k].time));
            }
        }
        out.insert(out.end(), r.begin(), r.end());
    }
    add("PLAYER4", std::move(out));
}

void Writer::missions() {
    std::vector<std::uint8_t> out;
    for (std::size_t n = 0; n < 4 && n < world.missions.size(); ++n) {
        const Mission& m = world.missions[n];
        const bool written = n == 0 ? (m.goals != 0 || !m.text.empty()) : m.goals != 0;
        if (!written) continue;
        const auto record = assets::encode_mission(mission_to_record(m, static_cast<std::uint32_t>(n)));
        out.insert(out.end(), record.begin(), record.end());
    }
    add("AUFTRAG4", std::move(out));
}

}  // namespace tavro::sim::exporting
