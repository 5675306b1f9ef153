// The player and mission chunks of the export: PLAYER4 and AUFTRAG4.
#include "assets/scenario_chunks.h"
#include "sim/outcome/mission.h"
#include "sim/save/export_writer.h"

namespace tavro::sim::exporting {

namespace {

namespace f = assets::player4;

// The export writes this many player records whatever the World holds, so players past the seventh
// get none.
constexpr std::size_t kPlayerSeats = 7;
constexpr std::size_t kNameLongest = 63;
constexpr std::uint8_t kDefeatedKind = 9;
constexpr std::uint8_t kGoneKind = 10;
constexpr std::uint8_t kComputerKind = 12;

// The faction's behaviour decides first; the player kind counts only in the default branch. A
// computer player of a pirate faction therefore becomes 14, not 12.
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

// Meant for records built from zero. players() later overwrites the mission byte for a seated
// player, while the four bytes at 60 are set here alone.
void mark_free_seat(std::vector<std::uint8_t>& r) {
    put8(r, f::kMission, 255);
    put32(r, 60, 0xFFFFFFFF);
}

}  // namespace

// Each record is layered: zeros, then the stored bytes of the same seat, then the fields the World
// knows. Bytes no step below touches therefore survive a load and a save.
void Writer::players() {
    const auto stored = source.records("PLAYER4", f::kSize);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < kPlayerSeats; ++i) {
        const bool from_source = i < stored.size();
        std::vector<std::uint8_t> r(f::kSize, 0);
        if (from_source) std::copy(stored[i].begin(), stored[i].end(), r.begin());
        put8(r, f::kSeat, i);
        // A seat without a World player passes its stored record through, apart from the seat
        // number. With no stored record either, it is written as gone.
        if (i >= world.players.size()) {
            if (!from_source) {
                put8(r, f::kKind, kGoneKind);
                mark_free_seat(r);
            }
            out.insert(out.end(), r.begin(), r.end());
            continue;
        }
        const Player& p = world.players[i];
        const FactionBehaviour behaviour = behaviour_of(world.factions, p.faction);
        const bool seated = p.kind == PlayerKind::human || p.kind == PlayerKind::computer;
        if (!from_source) {
            put8(r, f::kKind, p.state == PlayerState::gone ? kGoneKind : kind_byte(behaviour, p.kind));
            put8(r, 6, 1);
            mark_free_seat(r);
            put8(r, f::kColour, p.colour > 6 ? 6 : p.colour);
            put_name(r, f::kName, f::kNameField, kNameLongest, p.name);
        } else if (p.state == PlayerState::active && seated) {
            // A stored kind other than 0 or 12 stays, so a special seat loaded from a file is not
            // flattened. A seat stored as 0 and now run by the computer becomes 12.
            if (r[f::kKind] == 0 || r[f::kKind] == kComputerKind)
                put8(r, f::kKind, kind_byte(behaviour, p.kind));
            put_name(r, f::kName, f::kNameField, kNameLongest, p.name);
        }
        // Gold is cut to its low 32 bits, unlike the scores below, which are held at 65535.
        put32(r, f::kGold, static_cast<std::uint32_t>(p.gold));
        put32(r, f::kUnlocked, p.unlocked[0]);
        put8(r, f::kBuiltOnceA, p.built_once_a);
        put8(r, f::kBuiltOnceB, p.built_once_b);
        put16(r, f::kCounters, p.group13_limit);
        put16(r, f::kCounters + 2, p.group13_count);
        put16(r, f::kSecondGroupLimit, p.group14_limit);
        put16(r, f::kSecondGroupCount, p.group14_count);
        put16(r, f::kCounters + 4, cap(p.scores[0], 0xFFFF));
        put16(r, f::kCounters + 6, cap(p.scores[1], 0xFFFF));
        // The record keeps the last two scores in the opposite order to the World, hence index 3
        // before index 2.
        put16(r, f::kCounters + 8, cap(p.scores[3], 0xFFFF));
        put16(r, f::kCounters + 10, cap(p.scores[2], 0xFFFF));
        // Other kinds of player keep these bytes as stored, or zero in a new record.
        if (seated) {
            const std::uint32_t bits = p.character();
            put8(r, f::kMission, p.mission < 4 ? p.mission : 255);
            put16(r, f::kBankruptRounds, p.bankrupt_rounds);
            // Bit 0 is dropped and bits 8 and 9 go to the next byte: 0x355 is written as 0x54 and
            // 0x03.
            put8(r, f::kCharacter, bits & 0xFE);
            put8(r, f::kCharacter + 1, bits >> 8 & 0x03);
            put16(r, f::kCharacter + 2, 0);
            put16(r, f::kStateShortA, p.state_short_a);
            put16(r, f::kStateShortB, p.state_short_b);
            put8(r, f::kStateBytes, p.state_bytes[0]);
            put8(r, f::kStateBytes + 1, p.state_bytes[1]);
        }
        // This comes after the kind writes above because defeat must win over both a fresh and a
        // stored kind.
        if (p.state == PlayerState::defeated) put8(r, f::kKind, kDefeatedKind);
        const auto& links = world.diplomacy.player_link;
        put8(r, f::kLink, owner_byte(i < links.size() ? links[i] : kNoPlayer));

        const auto a = static_cast<std::uint8_t>(i);
        // The relation table must have been sized for the present players before pairs are looked
        // up in it. If the counts differ, relations and events stay as the record had them.
        if (world.diplomacy.player_count == world.players.size()) {
            for (std::size_t j = 0; j < kPlayerSeats && j < world.players.size(); ++j) {
                const Relation& rel = world.diplomacy.relation(a, static_cast<std::uint8_t>(j));
                // Peace, war time and trade share one block per partner, while tribute, traded and
                // damage are separate arrays. For partner 3 the offsets grow by three steps, 6
                // bytes and 12 bytes.
                const std::size_t step = f::kRelationStep * j;
                put8(r, f::kPeace + step, rel.peace);
                put32(r, f::kWarTime + step, tenths(rel.war_time));
                put8(r, f::kTrade + step, rel.trade);
                put16(r, f::kTribute + 2 * j, cap(rel.tribute, 0xFFFF));
                put16(r, f::kTraded + 2 * j, cap(rel.traded, 0xFFFF));
                put32(r, f::kDamage + 4 * j, rel.damage);
            }
            const DiplomacyEvents& events = world.diplomacy.events(a);
            for (std::size_t k = 0; k < 7 && k < events.size(); ++k) {
                const std::size_t at = f::kEvents + f::kEventSize * k;
                // The slot is cleared before the type is tested, so an event that has gone does
                // not leave its stored bytes behind. Slots past the end of the list are not
                // cleared.
                std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(at), f::kEventSize, std::uint8_t{0});
                if (events[k].type == 0) continue;
                put8(r, at + f::kEventKind, events[k].type);
                put8(r, at + f::kEventPlayer, events[k].partner > 7 ? 7 : events[k].partner);
                put32(r, at + f::kEventTime, tenths(events[k].time));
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
        // The first mission is written for its text alone; the others need goals.
        const bool written = n == 0 ? (m.goals != 0 || !m.text.empty()) : m.goals != 0;
        if (!written) continue;
        // The encoder gets the World's index, not the count of records written. If missions 0 and
        // 2 qualify, the two adjacent records still carry 0 and 2.
        const auto record = assets::encode_mission(mission_to_record(m, static_cast<std::uint32_t>(n)));
        out.insert(out.end(), record.begin(), record.end());
    }
    add("AUFTRAG4", std::move(out));
}

}  // namespace tavro::sim::exporting
