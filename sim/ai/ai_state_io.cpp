// The computer players' saved state. Integers are little-endian in the width
// of their field, a bool one byte, a list a u32 count and its items; the
// version travels in the part's header, not here.
#include "sim/ai/ai_state_io.h"

#include <array>
#include <span>
#include <type_traits>

#include "halvkit/core/untraced.h"
#include "sim/save/payload.h"

namespace tavro::sim::ai {

namespace {

// A record as an adapter sees it: read into, or written from.
template <typename A, typename T>
using Ref = std::conditional_t<A::kReads, T&, const T&>;

using LeftIsland = std::pair<std::uint16_t, std::uint64_t>;

}  // namespace

// The field lists, declared before the adapters that call them for list items.
template <typename A>
void io(A& a, Ref<A, State> s);
template <typename A>
void io(A& a, Ref<A, IslandWatch> w);
template <typename A>
void io(A& a, Ref<A, AiPlayer> p);
template <typename A>
void io(A& a, Ref<A, Settlement> s);
template <typename A>
void io(A& a, Ref<A, Region> r);
template <typename A>
void io(A& a, Ref<A, CityPlan> c);
template <typename A>
void io(A& a, Ref<A, SlotState> s);
template <typename A>
void io(A& a, Ref<A, GuardPost> g);
template <typename A>
void io(A& a, Ref<A, Search> s);
template <typename A>
void io(A& a, Ref<A, Segment> s);
template <typename A>
void io(A& a, Ref<A, Reservation> r);
template <typename A>
void io(A& a, Ref<A, CastleEntry> c);
template <typename A>
void io(A& a, Ref<A, AttackPlan> p);
template <typename A>
void io(A& a, Ref<A, AttackPlan::Candidate> c);
template <typename A>
void io(A& a, Ref<A, ShipNote> n);
template <typename A>
void io(A& a, Ref<A, LeftIsland> l);

// Writes the fields of a record in a version.
struct Saver {
    // Ref turns records into const references when this is false, and the branches on A::kReads
    // pick the half that uses out. Loader has no out and Saver has no in, so those branches must
    // stay `if constexpr`, or one of the two adapters will not compile.
    static constexpr bool kReads = false;

    halvkit::core::ByteWriter& out;
    std::uint16_t version;

    // The width comes from the field's type, so changing the type of a saved field changes the
    // format. Signed values of up to four bytes go out as their two's complement bits: an island
    // of -1 becomes 0xFFFFFFFF, and the Loader's cast turns it back into -1. Only integers and
    // bools fit here, as a float would be cut to a whole number by the casts.
    template <typename T>
    void value(const T& v) {
        // Tested before the sizes, because a bool is normally one byte too and would otherwise
        // take the next branch.
        if constexpr (std::is_same_v<T, bool>) {
            out.u8(v ? 1 : 0);
        } else if constexpr (sizeof(T) == 1) {
            out.u8(static_cast<std::uint8_t>(v));
        } else if constexpr (sizeof(T) == 2) {
            out.u16(static_cast<std::uint16_t>(v));
        } else if constexpr (sizeof(T) == 4) {
            out.u32(static_cast<std::uint32_t>(v));
        } else if constexpr (std::is_signed_v<T>) {
            out.i64(v);
        } else {
            out.u64(v);
        }
    }

    // Plain numbers are written directly. Anything else goes to its io overload, which is how
    // lists of records nest: a player's plans call io for each CityPlan, which in turn lists its
    // markets.
    template <typename T>
    void item(const T& v) {
        if constexpr (std::is_arithmetic_v<T>) {
            value(v);
        } else {
            io(*this, v);
        }
    }

    template <typename T>
    void list(const std::vector<T>& items) {
        out.u32(static_cast<std::uint32_t>(items.size()));
        for (const T& v : items) item(v);
    }

    // Gives the same bytes as list would for single bytes, a u32 count and then the items, but
    // appends them in one go.
    void bytes(const std::vector<std::uint8_t>& list) {
        out.u32(static_cast<std::uint32_t>(list.size()));
        out.append(list);
    }

    // One byte says whether a value follows; an absent value takes that byte alone.
    template <typename T>
    void optional(const std::optional<T>& v) {
        out.u8(v ? 1 : 0);
        if (v) item(*v);
    }
};

namespace {

// The bytes a default item takes in that version: the least any item of its
// list can take there, as default items hold empty lists and the shortest
// slot arrays.
template <typename T>
std::uint32_t encoded_size(std::uint16_t version) {
    // Writes a default item into a throwaway buffer and measures it, so the size follows the field
    // lists by itself. A default CityPlan takes 368 bytes in version 4, 372 in version 5 with the
    // slot count, 376 in version 6 with the wider flags and 384 from version 7 with the two move
    // fields.
    halvkit::core::ByteWriter out;
    Saver saver{out, version};
    const T item{};
    saver.item(item);
    return static_cast<std::uint32_t>(out.bytes.size());
}

}  // namespace

// Reads the fields of a record in a version, failing soft: a count that the
// bytes left cannot hold fails before anything is allocated for it.
struct Loader {
    static constexpr bool kReads = true;

    StateIn in;
    // Built from in, so it has to be declared after it.
    save::Reader reader{in};
    std::uint16_t version;

    // The four sizes are measured once here and not for each list, since every measurement writes
    // a whole default record.
    Loader(halvkit::core::ByteReader& bytes, std::uint16_t v)
        : in(bytes),
          version(v),
          player_size_(encoded_size<AiPlayer>(v)),
          plan_size_(encoded_size<CityPlan>(v)),
          attack_size_(encoded_size<AttackPlan>(v)),
          watch_size_(encoded_size<IslandWatch>(v)) {}

    // Mirrors Saver::value: the same type picks the same width, and the cast restores the sign.
    template <typename T>
    void value(T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            v = in.boolean();
        } else if constexpr (sizeof(T) == 1) {
            v = static_cast<T>(in.u8());
        } else if constexpr (sizeof(T) == 2) {
            v = static_cast<T>(in.u16());
        } else if constexpr (sizeof(T) == 4) {
            v = static_cast<T>(in.u32());
        } else {
            v = static_cast<T>(in.u64());
        }
    }

    template <typename T>
    void item(T& v) {
        if constexpr (std::is_arithmetic_v<T>) {
            value(v);
        } else {
            io(*this, v);
        }
    }

    // The minimum is what lets a bad count fail early. With 100 bytes left, a count of 6 regions
    // would need at least 6 * 20 = 120 bytes and is refused, while 5 regions just fit.
    template <typename T>
    void list(std::vector<T>& items) {
        in.list(items, minimum<T>(), [this](T& v) { item(v); });
    }

    void bytes(std::vector<std::uint8_t>& list) { reader.u8s(list); }

    template <typename T>
    void optional(std::optional<T>& v) {
        // Cleared first, so that an absent value also removes what the target held before. Any
        // flag byte other than 0 counts as present.
        v.reset();
        if (in.u8() == 0) return;
        T read{};
        item(read);
        v = read;
    }

private:
    // The least bytes one list item can take. The fixed numbers below are sums of the field widths
    // in the matching io functions, which have no version checks; a field added there changes the
    // number here. A number too large would refuse valid lists that end close to the end of the
    // data.
    template <typename T>
    std::uint32_t minimum() const {
        if constexpr (std::is_arithmetic_v<T>) {
            return sizeof(T);
        } else if constexpr (std::is_same_v<T, AiPlayer>) {
            return player_size_;
        } else if constexpr (std::is_same_v<T, CityPlan>) {
            return plan_size_;
        } else if constexpr (std::is_same_v<T, AttackPlan>) {
            return attack_size_;
        } else if constexpr (std::is_same_v<T, IslandWatch>) {
            return watch_size_;
        } else if constexpr (std::is_same_v<T, Region>) {
            return 20;
        } else if constexpr (std::is_same_v<T, GuardPost>) {
            return 4;
        } else if constexpr (std::is_same_v<T, Segment>) {
            // Six 4-byte coordinates and steps, the kind, the 4-byte length and the flag: 24 + 1 +
            // 4 + 1.
            return 30;
        } else if constexpr (std::is_same_v<T, CastleEntry>) {
            return 8;
        } else if constexpr (std::is_same_v<T, ShipNote>) {
            // Three bytes pairs of fields aside, the sum is 4 + 1 + 4 + 1 + 1 + 1 + 2 + 1 + 1 in
            // the order of the ShipNote field list.
            return 16;
        } else if constexpr (std::is_same_v<T, AttackPlan::Candidate>) {
            return 9;
        } else {
            // A list of a new record type stops the build here instead of silently getting the
            // size of a LeftIsland.
            static_assert(std::is_same_v<T, LeftIsland>);
            return 10;
        }
    }

    // Measured for the Loader's version. The player, plan and watch sizes differ between versions.
    std::uint32_t player_size_;
    std::uint32_t plan_size_;
    std::uint32_t attack_size_;
    std::uint32_t watch_size_;
};

namespace {

bool empty_slot(bool built) {
    return !built;
}

// A slot with nothing built still counts as in use while it has fails or strikes, so that a slot
// given up in a city stays given up after a load.
bool empty_slot(const SlotState& s) {
    return s.built == 0 && s.fails == 0 && s.strikes == 0;
}

// The entries' bytes, put together first: the arrays are most of a save.
std::size_t encode_slot(std::uint8_t* to, bool built) {
    to[0] = built ? 1 : 0;
    return 1;
}

// Must give the same bytes as io for SlotState, since the Loader reads the entries back through
// that function: built, fails, strikes, each low byte first. A built of 300 is 0x012C and goes out
// as 2C 01.
std::size_t encode_slot(std::uint8_t* to, const SlotState& s) {
    for (const std::uint16_t v : {s.built, s.fails, s.strikes}) {
        *to++ = static_cast<std::uint8_t>(v);
        *to++ = static_cast<std::uint8_t>(v >> 8);
    }
    return 6;
}

// The writing half of slot_array. Untraced: the state hash writes every
// computer's arrays on every call, in loops that run alike for any entries.
template <typename A, typename T>
HALVKIT_UNTRACED void write_slot_array(A& a, const std::array<T, kSlotIds>& slots) {
    std::uint32_t count = kBuiltInSlots;
    if (a.version >= 5) {
        // Looks from the top for the last entry in use and never goes below the 55 built-in slots.
        // If slot 205 is the highest in use, i stops at 206, so 206 entries are written, empty
        // ones between included.
        for (std::size_t i = kSlotIds; i > kBuiltInSlots; --i) {
            if (!empty_slot(slots[i - 1])) {
                count = static_cast<std::uint32_t>(i);
                break;
            }
        }
        a.out.u32(count);
    }
    // Room for 256 of the larger entry, 6 bytes each; a bool entry needs only one. It is not
    // cleared, so only the first size bytes, those just encoded, may be appended.
    std::array<std::uint8_t, kSlotIds * 6> bytes;
    std::size_t size = 0;
    for (std::uint32_t i = 0; i < count; ++i) size += encode_slot(bytes.data() + size, slots[i]);
    a.out.append(std::span<const std::uint8_t>(bytes.data(), size));
}

}  // namespace

// The 256 entries by slot id: from version 5 a count, then that many entries
// (55 when every entry from 55 on is empty, else up to the last one in use);
// before, always 55 entries. Entries past the count keep their defaults.
template <typename A, typename T>
void slot_array(A& a, Ref<A, std::array<T, kSlotIds>> slots) {
    if constexpr (A::kReads) {
        std::uint32_t count = kBuiltInSlots;
        if (a.version >= 5) {
            count = a.in.u32();
            // Stops a count above 256 before the loop could write past the array. The rest of the
            // field list still runs after this return; the failure shows in the result of
            // read_state.
            if (count < kBuiltInSlots || count > kSlotIds) {
                a.in.ok = false;
                return;
            }
        }
        for (std::uint32_t i = 0; i < count; ++i) a.item(slots[i]);
    } else {
        write_slot_array(a, slots);
    }
}

// A 64-bit field, kept as its low 32 bits before version 6.
template <typename A>
void wide_from_6(A& a, Ref<A, std::uint64_t> v) {
    if (a.version >= 6) {
        a.value(v);
    } else if constexpr (A::kReads) {
        v = a.in.u32();
    } else {
        a.out.u32(static_cast<std::uint32_t>(v));
    }
}

// The order of the calls in the io functions is the format, for reading and writing alike. Moving
// a line breaks every existing save, and a new field needs a version check so that older data
// still lines up.
template <typename A>
void io(A& a, Ref<A, State> s) {
    a.list(s.players);
    a.value(s.top_era);
    a.list(s.island_watch);
    a.value(s.watch_cursor);
    a.value(s.ready);
}

template <typename A>
void io(A& a, Ref<A, IslandWatch> w) {
    // Version 1 has one more byte before the time. It is written as 0, and on reading its value is
    // thrown away.
    if (a.version == 1) {
        std::uint8_t unused = 0;
        a.value(unused);
    }
    a.value(w.next_look);
}

template <typename A>
void io(A& a, Ref<A, AiPlayer> p) {
    a.value(p.player);
    a.value(p.pirate);
    a.value(p.step_timer);
    a.value(p.logistics_timer);
    a.value(p.recruit_timer);
    a.value(p.started_at);
    a.value(p.developed_at);
    a.value(p.city_count);
    a.value(p.surveyed_cities);
    a.bytes(p.tasks);
    a.value(p.push_budget);
    io(a, p.settlement);
    a.value(p.no_colony_island);
    a.value(p.has_city);
    a.value(p.city_island);
    a.value(p.city_number);
    a.value(p.settled);
    a.value(p.city_cursor);
    a.value(p.has_home);
    a.value(p.home_island);
    a.value(p.home_number);
    a.value(p.layout_done);
    a.value(p.top_stage);
    a.value(p.era);
    // Ref hides the element type from deduction, so both template arguments have to be named.
    slot_array<A, bool>(a, p.built_slots);
    a.list(p.plans);
    io(a, p.search);
    a.list(p.segments);
    io(a, p.reservation);
    a.value(p.has_yard);
    a.value(p.yard_island);
    a.value(p.yard_x);
    a.value(p.yard_y);
    a.optional(p.castle_island);
    a.list(p.castles);
    a.value(p.recruit_turn);
    a.value(p.recruit_cursor);
    a.value(p.scan_cursor);
    a.list(p.moods);
    // Reading consumes the old plans so that the fields after them line up; writing version 1 puts
    // out an empty list, which is just a count of 0.
    if (a.version == 1) {
        std::vector<AttackPlan> dropped;
        a.list(dropped);
    }
    a.value(p.diplomacy_timer);
    a.bytes(p.relations_seen);
    a.value(p.relations_changed);
    a.list(p.ship_notes);
    a.value(p.fleet_target);
    a.value(p.ships_per_city);
    // From here on, later versions add their fields at the end of the player. Fields that the
    // data's version lacks are left as they are, so in a fresh player read from version 10
    // war_target stays 255.
    if (a.version >= 3) a.value(p.yard_wanted);
    if (a.version >= 8) a.value(p.style_seed);
    if (a.version >= 9) {
        a.value(p.fleet_changed_at);
        a.list(p.left_islands);
    }
    if (a.version >= 10) {
        a.value(p.character);
        a.value(p.goal);
        a.value(p.next_strategy);
        a.value(p.goal_changed_at);
        a.bytes(p.stances);
    }
    if (a.version >= 11) {
        a.value(p.war_target);
        a.value(p.war_started);
        a.value(p.war_next_look);
        a.value(p.war_looks);
        a.value(p.war_measure);
        a.value(p.war_ended);
    }
    if (a.version >= 13) a.value(p.arming);
}

template <typename A>
void io(A& a, Ref<A, Settlement> s) {
    a.value(s.active);
    a.value(s.exploring);
    a.value(s.changed_at);
    a.value(s.need);
    a.value(s.min_need);
    a.value(s.ship);
    a.value(s.island_cursor);
    a.value(s.rounds);
    a.value(s.crop);
    a.value(s.last_crop);
    a.value(s.island);
    a.value(s.site_x);
    a.value(s.site_y);
    a.value(s.site_rotation);
    a.value(s.approach_tries);
    a.value(s.sailing);
    a.list(s.regions);
    // The settlement lies in the middle of a player, so these 9 bytes, and the 13 of version 14
    // below, shift all that follows. Data read with the wrong version goes out of step from here.
    if (a.version >= 12) {
        a.value(s.load_started);
        a.value(s.load_mode);
    }
    if (a.version >= 14) {
        a.value(s.colony_crop);
        a.value(s.colony_since);
        a.value(s.colony_ship);
    }
}

template <typename A>
void io(A& a, Ref<A, Region> r) {
    a.value(r.x0);
    a.value(r.y0);
    a.value(r.x1);
    a.value(r.y1);
    a.value(r.size);
}

template <typename A>
void io(A& a, Ref<A, CityPlan> c) {
    a.value(c.island);
    a.value(c.number);
    a.value(c.sweep_index);
    a.value(c.sweep_round);
    a.value(c.tower_ring);
    a.value(c.paving_ring);
    a.value(c.stage);
    a.value(c.stage_at);
    a.value(c.land);
    a.value(c.land2);
    // Bits above the low 32 survive only from version 6.
    wide_from_6(a, c.flags);
    slot_array<A, SlotState>(a, c.slots);
    a.optional(c.doctor_tile);
    a.list(c.markets);
    a.value(c.market_cursor);
    if (a.version >= 7) {
        a.value(c.move_x);
        a.value(c.move_lack);
    }
}

template <typename A>
void io(A& a, Ref<A, SlotState> s) {
    a.value(s.built);
    a.value(s.fails);
    a.value(s.strikes);
}

template <typename A>
void io(A& a, Ref<A, GuardPost> g) {
    a.value(g.x);
    a.value(g.y);
}

template <typename A>
void io(A& a, Ref<A, Search> s) {
    a.value(s.segment);
    a.value(s.x);
    a.value(s.y);
    a.value(s.left);
    a.value(s.start_x);
    a.value(s.start_y);
    a.value(s.placement);
    a.value(s.building);
    wide_from_6(a, s.mask);
    a.value(s.slot);
    a.value(s.progress);
    a.value(s.best_x);
    a.value(s.best_y);
    a.value(s.end_x);
    a.value(s.end_y);
    a.value(s.best_score);
    a.value(s.market_distance);
    a.value(s.turned);
    a.value(s.aux_x);
    a.value(s.aux_y);
    // The search lies inside the player as well, with its segments right after it, so these checks
    // have to match the version the bytes were written in.
    if (a.version >= 4) {
        a.value(s.claim_x);
        a.value(s.claim_y);
    }
    if (a.version >= 7) {
        a.value(s.move_x);
        a.value(s.move_lack);
    }
}

template <typename A>
void io(A& a, Ref<A, Segment> s) {
    a.value(s.x0);
    a.value(s.y0);
    a.value(s.x1);
    a.value(s.y1);
    a.value(s.dx);
    a.value(s.dy);
    a.value(s.kind);
    a.value(s.length);
    a.value(s.flag);
}

template <typename A>
void io(A& a, Ref<A, Reservation> r) {
    a.value(r.gold);
    a.value(r.wood);
    a.value(r.bricks);
    a.value(r.tools);
    a.value(r.cannons);
    a.value(r.city_island);
    a.value(r.city_number);
}

template <typename A>
void io(A& a, Ref<A, CastleEntry> c) {
    a.value(c.x);
    a.value(c.y);
    a.value(c.ref_x);
    a.value(c.ref_y);
}

template <typename A>
void io(A& a, Ref<A, AttackPlan> p) {
    a.value(p.flag);
    a.value(p.island);
    a.value(p.number);
    a.value(p.value);
    a.list(p.posts);
    a.value(p.stage);
    a.value(p.since);
    a.list(p.candidates);
    a.value(p.first);
    a.value(p.second);
    a.value(p.third);
    a.value(p.last);
}

template <typename A>
void io(A& a, Ref<A, AttackPlan::Candidate> c) {
    a.value(c.first);
    a.value(c.second);
    a.value(c.kind);
}

template <typename A>
void io(A& a, Ref<A, ShipNote> n) {
    a.value(n.ship);
    a.value(n.mission);
    a.value(n.target);
    a.value(n.timer);
    a.value(n.reserved);
    a.value(n.patrol);
    a.value(n.patrol_island);
    a.value(n.route_mark);
    a.value(n.supply_run);
}

template <typename A>
void io(A& a, Ref<A, LeftIsland> l) {
    a.value(l.first);
    a.value(l.second);
}

// Picks the lowest version that the fields tested here call for. Each version also holds the
// additions of those below it, so the tests run from the newest down and the first hit decides: a
// player with both a style_seed and arming set gives 13, not 8.
std::uint16_t state_version(const State& state) {
    const auto any = [&](auto&& test) {
        for (const AiPlayer& p : state.players) {
            if (test(p)) return true;
        }
        return false;
    };
    constexpr std::uint64_t kLow32 = 0xFFFFFFFFull;
    if (any([](const AiPlayer& p) { return p.settlement.colony_since != 0; })) return 14;
    if (any([](const AiPlayer& p) { return p.arming; })) return 13;
    if (any([](const AiPlayer& p) { return p.settlement.load_started != 0; })) return 12;
    if (any([](const AiPlayer& p) { return p.war_target != 255 || p.war_ended != 0; })) return 11;
    if (any([](const AiPlayer& p) { return p.character != 0; })) return 10;
    if (any([](const AiPlayer& p) { return p.fleet_changed_at != 0 || !p.left_islands.empty(); })) return 9;
    if (any([](const AiPlayer& p) { return p.style_seed != 0; })) return 8;
    if (any([](const AiPlayer& p) {
            // -1 means no farm to move, while 0 is a valid coordinate, hence the test for 0 and
            // above.
            if (p.search.move_x >= 0) return true;
            for (const CityPlan& c : p.plans) {
                if (c.move_x >= 0) return true;
            }
            return false;
        })) {
        return 7;
    }
    if (any([&](const AiPlayer& p) {
            // A mask of 0x100000000 has only bit 32 set and would be saved as 0 before version 6.
            if (p.search.mask > kLow32) return true;
            for (const CityPlan& c : p.plans) {
                if (c.flags > kLow32) return true;
            }
            return false;
        })) {
        return 6;
    }
    return kLowestWrittenVersion;
}

// The version is not written here, so the caller has to store it and hand the same one to
// read_state. One below state_version loses fields: at version 12 arming is left out.
void write_state(halvkit::core::ByteWriter& out, const State& state, std::uint16_t version) {
    Saver saver{out, version};
    io(saver, state);
}

// Fills state directly as it reads, so after a false result it may be partly overwritten and must
// not be used as a complete state.
bool read_state(halvkit::core::ByteReader& in, std::uint16_t version, State& state) {
    Loader loader(in, version);
    io(loader, state);
    return loader.in.ok;
}

}  // namespace tavro::sim::ai
