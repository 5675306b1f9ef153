/*
 * Writes four lists of World records and reads them back as plain decoded values, without touching
 * a World. Bad input shows in the Reader's failed state, so a caller has to look at that before
 * using a result. The fields carry no tags or names, so each writer and its reader must go through
 * the same fields in the same order and width. For houses, the version from houses_version has to
 * reach the writer and, on loading, the reader.
 */
#include "sim/save/building_sections.h"

#include <algorithm>

#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// Three u16 for the place, two flags, four bytes and seven u16: 6 + 2 + 4 + 14 = 26. A field added
// to both functions changes this number too.
constexpr std::uint32_t kProductionSize = 26;
// The size with the 16-bit services of version 1. The other version widens that field from 2 to 8
// bytes, so its records take 26 and 20 stays the lower bound for both.
constexpr std::uint32_t kSmallestHouse = 20;
constexpr std::uint32_t kGrowthSize = 9;
constexpr std::uint32_t kCostSize = 8;
constexpr std::uint64_t kNarrowStateBits = 0x10000;

void write_production(Writer& out, const Production& p) {
    out.u16(p.island);
    out.u16(p.x);
    out.u16(p.y);
    out.boolean(p.in_use != 0);
    out.boolean(p.on != 0);
    out.u8(p.rate);
    out.u8(p.phase);
    out.u8(p.wait);
    out.u8(p.flags);
    out.u16(p.countdown);
    out.u16(p.input1);
    out.u16(p.input2);
    out.u16(p.output);
    out.u16(p.work);
    out.u16(p.time);
    out.u16(p.promised);
}

// The flag for on is read before in_use is tested, so its byte is consumed for a free record too
// and rate still starts at the right place.
void read_production(Reader& in, Production& p) {
    p.island = in.u16();
    p.x = in.u16();
    p.y = in.u16();
    p.in_use = in.boolean() ? 1 : 0;
    // Only a production on the map can run.
    p.on = in.boolean() && p.in_use != 0 ? 1 : 0;
    p.rate = in.u8();
    p.phase = in.u8();
    p.wait = in.u8();
    p.flags = in.u8();
    p.countdown = in.u16();
    p.input1 = in.u16();
    p.input2 = in.u16();
    p.output = in.u16();
    p.work = in.u16();
    p.time = in.u16();
    p.promised = in.u16();
}

// Each free slot names a record off the map, once: a slot handed out twice
// would put two buildings into one record.
bool free_slots_fit(const std::vector<Production>& records, const std::vector<std::uint32_t>& free_slots) {
    std::vector<bool> listed(records.size(), false);
    for (const std::uint32_t slot : free_slots) {
        // The range test has to stand first, as it guards both lookups behind it. With three
        // records, slot 3 fails at once; slot 1 listed twice fails the second time, when listed
        // already holds true.
        if (slot >= records.size() || records[slot].in_use != 0 || listed[slot]) return false;
        listed[slot] = true;
    }
    return true;
}

void write_house(Writer& out, const House& h, std::uint16_t version) {
    out.u16(h.island);
    out.u16(h.x);
    out.u16(h.y);
    out.u8(h.city);
    out.u8(h.resident_class);
    out.u32(h.residents);
    out.u8(h.group);
    out.u8(h.cycle);
    out.u8(h.claim_step);
    out.u8(h.market_distance);
    out.boolean(h.market != 0);
    out.boolean(h.needs_met != 0);
    if (version == 1) {
        // Drops the bits above the lowest 16, so version 1 keeps the services whole only when
        // houses_version gave 1 for this World.
        out.u16(static_cast<std::uint16_t>(h.services));
    } else {
        out.u64(h.services);
    }
}

void read_house(Reader& in, House& h, std::uint16_t version) {
    h.island = in.u16();
    h.x = in.u16();
    h.y = in.u16();
    h.city = in.u8();
    h.resident_class = in.u8();
    h.residents = in.u32();
    h.group = in.u8();
    h.cycle = in.u8();
    h.claim_step = in.u8();
    h.market_distance = in.u8();
    h.market = in.boolean() ? 1 : 0;
    h.needs_met = in.boolean() ? 1 : 0;
    h.services = version == 1 ? in.u16() : in.u64();
}

}  // namespace

void write_productions(Writer& out, const World& world) {
    out.list(world.productions, kProductionSize, [&](const Production& p) { write_production(out, p); });
    out.u32s(world.free_productions);
}

Decoded::ProductionPart read_productions(Reader& in) {
    Decoded::ProductionPart part;
    in.list(part.records, kProductionSize, [&](Production& p) { read_production(in, p); });
    in.u32s(part.free_slots);
    if (!free_slots_fit(part.records, part.free_slots)) in.fail();
    return part;
}

std::uint16_t houses_version(const World& world) {
    // One house decides for the whole list: services of 0xFFFF still fit version 1, while 0x10000
    // in a single house moves all records to version 2. An empty list gives 1.
    const bool wide = std::any_of(world.houses.begin(), world.houses.end(),
                                  [](const House& h) { return h.services >= kNarrowStateBits; });
    return wide ? 2 : 1;
}

void write_houses(Writer& out, const World& world, std::uint16_t version) {
    out.list(world.houses, kSmallestHouse, [&](const House& h) { write_house(out, h, version); });
}

std::vector<House> read_houses(Reader& in, std::uint16_t version) {
    std::vector<House> houses;
    in.list(houses, kSmallestHouse, [&](House& h) { read_house(in, h, version); });
    return houses;
}

void write_growth(Writer& out, const World& world) {
    out.list(world.growth.entries, kGrowthSize, [&](const GrowthEntry& e) {
        out.u16(e.island);
        out.u16(e.x);
        out.u16(e.y);
        out.u8(e.class_);
        out.u8(e.phase);
        out.u8(e.stage);
    });
}

std::vector<GrowthEntry> read_growth(Reader& in) {
    std::vector<GrowthEntry> entries;
    in.list(entries, kGrowthSize, [&](GrowthEntry& e) {
        e.island = in.u16();
        e.x = in.u16();
        e.y = in.u16();
        e.class_ = in.u8();
        e.phase = in.u8();
        e.stage = in.u8();
    });
    return entries;
}

void write_costs(Writer& out, const World& world) {
    out.list(world.cost_buildings, kCostSize, [&](const CostBuilding& b) {
        out.u8(b.kind);
        out.u16(b.island);
        out.u16(b.x);
        out.u16(b.y);
        out.boolean(b.flag != 0);
    });
}

std::vector<CostBuilding> read_costs(Reader& in) {
    std::vector<CostBuilding> buildings;
    in.list(buildings, kCostSize, [&](CostBuilding& b) {
        b.kind = in.u8();
        b.island = in.u16();
        b.x = in.u16();
        b.y = in.u16();
        b.flag = in.boolean() ? 1 : 0;
    });
    return buildings;
}

}  // namespace tavro::sim::save
