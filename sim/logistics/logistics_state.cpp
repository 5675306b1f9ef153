// The walkers' part of the saved running state: the whole pool with its slot
// generations, the job counts, the reserved tiles and the counters.
#include <algorithm>
#include <array>
#include <string>

#include "sim/logistics/logistics.h"
#include "sim/save/payload.h"
#include "sim/world/world.h"

namespace tavro::sim {

using halvkit::core::ByteReader;
using halvkit::core::ByteWriter;
using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {

// The smallest slot on file: four bytes of generation and one byte telling whether a walker
// follows. load uses it to bound the slot count.
constexpr std::uint64_t kLeastSlot = 5;
constexpr std::uint64_t kTileBytes = 8;

// Coordinates are signed but stored as their 32-bit pattern, so -1 is written as 0xFFFFFFFF and
// read_tile casts it back.
void put_tile(ByteWriter& out, TilePos tile) {
    out.u32(static_cast<std::uint32_t>(tile.x));
    out.u32(static_cast<std::uint32_t>(tile.y));
}

void put_optional(ByteWriter& out, const std::optional<TilePos>& tile) {
    out.u8(tile ? 1 : 0);
    if (tile) {
        put_tile(out, *tile);
    }
}

// Writes one walker field by field with no tags or lengths, so read_walker must read exactly the
// same fields, widths and order. A new field needs a higher state version and a version test when
// reading.
void put_walker(ByteWriter& out, const Walker& w) {
    out.u8(static_cast<std::uint8_t>(w.kind));
    out.u16(w.island);
    out.u16(w.figure);
    out.u8(w.city);
    out.u32(w.production);
    put_tile(out, w.home);
    out.u8(w.source ? 1 : 0);
    // The number is written even without a source, as 0, so this part has a fixed size;
    // read_walker likewise reads it every time and then ignores it.
    out.u32(w.source.value_or(0));
    put_tile(out, w.target);
    out.u8(w.from_store ? 1 : 0);
    out.u8(w.ware);
    out.u16(w.reserved);
    out.u16(w.load);
    out.u16(w.incoming);
    out.u8(w.returning ? 1 : 0);
    put_optional(out, w.work_tile);
    out.u32(w.wait_ms);
    out.u8(w.phase);
    out.u8(w.grazings);
    out.u8(w.fallen ? 1 : 0);
    out.u8(w.shot ? 1 : 0);
    out.u8(w.retried ? 1 : 0);
    put_handle(out, w.partner);
    put_optional(out, w.disaster);
    out.u8(w.waits);
    put_tile(out, w.pos);
    out.u32(static_cast<std::uint32_t>(w.path.size()));
    for (const TilePos tile : w.path) {
        put_tile(out, tile);
    }
    out.u32(w.step);
    out.u32(w.progress);
    out.u32(w.step_length);
    out.u32(w.speed);
    out.u8(w.direction);
    out.u8(w.ground);
    // The yard stands at the end because version 1 records don't have it; read_walker reads it
    // from version 2 on.
    put_optional(out, w.yard);
}

TilePos read_tile(StateIn& in) {
    const auto x = static_cast<std::int32_t>(in.u32());
    const auto y = static_cast<std::int32_t>(in.u32());
    return TilePos{x, y};
}

std::optional<TilePos> read_optional(StateIn& in) {
    if (!in.boolean()) {
        return std::nullopt;
    }
    return read_tile(in);
}

// False when the record is cut off or names no kind of walker.
bool read_walker(StateIn& in, std::uint16_t version, Walker& w) {
    const std::uint8_t kind = in.u8();
    // The kind is checked before the cast, so no walker gets an enum value outside the known
    // kinds.
    if (!in.ok || kind >= kWalkerKinds) {
        return false;
    }
    w.kind = static_cast<WalkerKind>(kind);
    w.island = in.u16();
    w.figure = in.u16();
    w.city = in.u8();
    w.production = in.u32();
    w.home = read_tile(in);
    const bool source = in.boolean();
    const std::uint32_t source_value = in.u32();
    if (source) {
        w.source = source_value;
    }
    w.target = read_tile(in);
    w.from_store = in.boolean();
    w.ware = in.u8();
    w.reserved = in.u16();
    w.load = in.u16();
    w.incoming = in.u16();
    w.returning = in.boolean();
    w.work_tile = read_optional(in);
    w.wait_ms = in.u32();
    w.phase = in.u8();
    w.grazings = in.u8();
    w.fallen = in.boolean();
    w.shot = in.boolean();
    w.retried = in.boolean();
    w.partner.index = in.u32();
    w.partner.generation = in.u32();
    w.disaster = read_optional(in);
    w.waits = in.u8();
    w.pos = read_tile(in);
    const std::uint32_t length = in.u32();
    // The length is held against the bytes left before memory is reserved: with 80 bytes
    // remaining, at most 10 tiles are accepted. A damaged count thus can't cause a huge
    // allocation.
    if (!in.ok || length > in.remaining() / kTileBytes) {
        return false;
    }
    w.path.reserve(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        w.path.push_back(read_tile(in));
    }
    w.step = in.u32();
    w.progress = in.u32();
    w.step_length = in.u32();
    w.speed = in.u32();
    w.direction = in.u8();
    w.ground = in.u8();
    if (version >= 2) {
        w.yard = read_optional(in);
    }
    return in.ok;
}

// Whether a read walker fits the world it is loaded into.
bool fits(const Walker& w, const World& world) {
    const std::uint64_t productions = world.productions.size();
    const std::uint64_t length = w.path.size();
    // A step equal to the path's length is allowed and means the walker has come to the end of its
    // path.
    if (w.island >= world.islands.size() || w.step > length) {
        return false;
    }
    // A nonzero step_length means a walker between two tiles. It then needs a tile still ahead, a
    // speed, and progress short of the step's length.
    if (w.step_length != 0 && (w.step >= length || w.speed == 0 || w.step_length <= w.progress)) {
        return false;
    }
    if (w.production != kNoProduction && w.production >= productions) {
        return false;
    }
    return !(w.source && *w.source >= productions);
}

}  // namespace

// Empty slots are written too, with their generation. Handles such as partner name a slot by index
// and generation, so each slot must come back in its old place.
void Logistics::save(ByteWriter& out) const {
    out.u32(static_cast<std::uint32_t>(walkers.slots.size()));
    for (const Pool::Slot& slot : walkers.slots) {
        out.u32(slot.generation);
        out.u8(slot.walker ? 1 : 0);
        if (slot.walker) {
            put_walker(out, *slot.walker);
        }
    }
    // The counts grow as productions send walkers, so a running game can hold
    // fewer (or, after demolitions, more) entries than a loaded one; the saved
    // form always covers exactly the world's productions.
    const std::size_t productions = world.productions.size();
    out.u32(static_cast<std::uint32_t>(productions));
    for (std::size_t p = 0; p < productions; ++p) {
        out.u8(p < job_counts.size() ? job_counts[p] : 0);
    }
    out.u32(static_cast<std::uint32_t>(reserved_tiles.size()));
    for (const std::uint64_t key : reserved_tiles) {
        out.u64(key);
    }
    // The order here is the file format: load assigns the counters by position, from 0 to 13, and
    // its array size must match this list.
    for (const std::uint64_t counter :
         {carriers_sent, carts_sent, delivered_to_buildings, delivered_to_stores, workers_sent, harvested,
          ore_mined, deer_spawned, deer_shot, robbers_spawned, thefts, goods_stolen, plagues_cured,
          fires_put_out}) {
        out.u64(counter);
    }
}

// Reads everything into local variables and touches the running state only after all of it has
// passed, so a refused file leaves the current walkers as they were.
Result<Ok> Logistics::load(ByteReader& reader, std::uint16_t version) {
    if (version < 1 || version > kStateVersion) {
        return Error{ErrorKind::unsupported, "LOGI: version " + std::to_string(version)};
    }
    StateIn in(reader);
    bool sound = true;

    Pool::Saved slots;
    const std::uint32_t slot_count = in.u32();
    if (!in.ok || slot_count > in.remaining() / kLeastSlot) {
        sound = false;
    }
    if (sound) {
        slots.reserve(slot_count);
    }
    // The loop stops at the first walker that is cut off or doesn't fit the world, since nothing
    // after it could be read at the right position.
    for (std::uint32_t i = 0; sound && i < slot_count; ++i) {
        const std::uint32_t generation = in.u32();
        const bool full = in.boolean();
        if (!in.ok) {
            sound = false;
            break;
        }
        std::optional<Walker> walker;
        if (full) {
            walker.emplace();
            sound = read_walker(in, version, *walker) && fits(*walker, world);
        }
        slots.emplace_back(std::move(walker), generation);
    }

    std::vector<std::uint8_t> counts;
    if (sound) {
        const std::uint32_t count = in.u32();
        // Fewer counts than productions are accepted and filled with zeros further down; more are
        // refused, because they would belong to productions this world doesn't have.
        if (!in.ok || count > in.remaining() || count > world.productions.size()) {
            sound = false;
        } else {
            counts.resize(count);
            for (std::uint8_t& c : counts) {
                c = in.u8();
            }
        }
    }
    std::vector<std::uint64_t> tiles;
    if (sound) {
        const std::uint32_t count = in.u32();
        if (!in.ok || count > in.remaining() / kTileBytes) {
            sound = false;
        } else {
            tiles.resize(count);
            for (std::uint64_t& tile : tiles) {
                tile = in.u64();
            }
        }
    }
    std::array<std::uint64_t, 14> counters{};
    if (sound) {
        for (std::uint64_t& counter : counters) {
            counter = in.u64();
        }
    }
    // This last test also catches the values read since the previous check, such as job counts,
    // tiles and counters that run past the end of the data.
    if (!sound || !in.ok) {
        return Error{ErrorKind::damaged, "LOGI: figures cut off or not fitting the world"};
    }

    walkers.restore(std::move(slots));
    counts.resize(world.productions.size(), 0);
    job_counts = std::move(counts);
    reserved_tiles.assign(std::move(tiles));
    carriers_sent = counters[0];
    carts_sent = counters[1];
    delivered_to_buildings = counters[2];
    delivered_to_stores = counters[3];
    workers_sent = counters[4];
    harvested = counters[5];
    ore_mined = counters[6];
    deer_spawned = counters[7];
    deer_shot = counters[8];
    robbers_spawned = counters[9];
    thefts = counters[10];
    goods_stolen = counters[11];
    plagues_cured = counters[12];
    fires_put_out = counters[13];
    // Hunter calls are not in the saved form, so those from the game before loading are dropped.
    hunter_calls.clear();
    return Ok{};
}

}  // namespace tavro::sim
