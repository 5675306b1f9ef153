// The building chunks of the export: PRODLIST2, WERFT, MILITAR, SIEDLER and ROHWACHS2.
#include <algorithm>
#include <unordered_set>

#include "assets/game_state_fields.h"
#include "sim/save/export_writer.h"
#include "sim/towns/growth.h"

namespace tavro::sim::exporting {

namespace {

// The key is the island number with x and y, the same three values the writers below pass to
// site_key to find the earlier record of a building.
RecordIndex by_site(const Source& source, std::string_view name, std::size_t size) {
    return index_records(source.records(name, size),
                         [](std::span<const std::uint8_t> r) { return site_key(r); });
}

// The services mask's bits at their places in the house record's bit field.
std::uint32_t service_bits(std::uint64_t services) {
    // Each pair is the bit in the mask and its place in the record. Services 3 and 10 set bits 23
    // and 27, which gives 0x08800000. Bits of the mask that are not listed are dropped.
    constexpr std::pair<int, int> kPlaces[] = {{3, 23}, {4, 24}, {6, 25}, {7, 26}, {10, 27},
                                               {5, 28}, {8, 29}, {2, 30}, {9, 31}};
    std::uint32_t bits = 0;
    for (const auto& [from, to] : kPlaces) {
        if ((services >> from & 1) != 0) bits |= 1u << to;
    }
    return bits;
}

}  // namespace

// Builds each record on top of the stored one of the same site, so bytes without a field here
// carry over. Productions not in use, or on an island index outside the list, get no record.
void Writer::productions() {
    namespace f = assets::prodlist2;
    const RecordIndex stored = by_site(source, "PRODLIST2", f::kSize);
    std::vector<std::uint8_t> out;
    for (const Production& p : world.productions) {
        if (p.in_use == 0 || p.island >= world.islands.size()) continue;
        // The world refers to islands by index, the file by number, and stored records are keyed
        // by number too. The lookup therefore needs the converted value.
        const std::uint8_t n = island_number(p.island);
        std::vector<std::uint8_t> r = start(stored, site_key(n, p.x, p.y), f::kSize);
        put8(r, f::kIsland, n);
        put8(r, f::kX, p.x);
        put8(r, f::kY, p.y);
        put16(r, f::kOutput, p.output);
        put16(r, f::kCountdown, p.countdown);
        put16(r, f::kInputB, p.input2);
        put16(r, f::kInputA, p.input1);
        put8(r, f::kRate, p.rate);
        put16(r, f::kWork, p.work);
        put16(r, f::kTime, p.time);
        // Bit 0 is the on switch, bit 1 is flag 6, bits 2 to 5 are the phase and bit 6 is flag 4.
        // A running production with flags 0x50 and phase 3 gives 1 + 2 + 12 + 64 = 0x4F. The mask
        // 0x7F leaves bit 7 out.
        const std::uint32_t bits = (p.on != 0 ? 1u : 0u) | ((p.flags >> 6 & 1u) << 1) |
                                   ((p.phase & 0xFu) << 2) | ((p.flags >> 4 & 1u) << 6);
        put_bits(r, f::kBits, 0x7F, bits);
        put_bits(r, f::kWait, 0x0F, p.wait);
        out.insert(out.end(), r.begin(), r.end());
    }
    add("PRODLIST2", std::move(out));
}

// Serves two chunks with different layouts. The kind selects both the buildings and the fields, so
// name and record_size must belong to that kind, as in the two calls in run.
void Writer::cost_buildings(CostBuilding::Kind kind, const char* name, std::size_t record_size) {
    const RecordIndex stored = by_site(source, name, record_size);
    std::vector<std::uint8_t> out;
    for (const CostBuilding& b : world.cost_buildings) {
        if (b.kind != kind || b.island >= world.islands.size()) continue;
        const std::uint8_t n = island_number(b.island);
        std::vector<std::uint8_t> r = start(stored, site_key(n, b.x, b.y), record_size);
        if (kind == CostBuilding::shipyard) {
            namespace f = assets::werft;
            put8(r, f::kIsland, n);
            put8(r, f::kX, b.x);
            put8(r, f::kY, b.y);
            put16(r, f::kWait, b.wait_s);
            put_bits(r, f::kFlag, 0x08, b.flag != 0 ? 0x08 : 0);
            put8(r, f::kOrder, b.order);
            put16(r, f::kValueA, cap(b.value_a, 0xFFFF));
            put16(r, f::kValueB, cap(b.value_b, 0xFFFF));
            // The building holds the ship's id, while the record needs the table slot that
            // number_slots gave it. No ship, or an id without a slot, is written as 0xFFFF.
            const auto slot = b.ship != 0 ? ship_slots.find(b.ship) : ship_slots.end();
            put16(r, f::kShip, slot != ship_slots.end() ? slot->second : 0xFFFF);
        } else {
            namespace f = assets::militar;
            put8(r, f::kIsland, n);
            put8(r, f::kX, b.x);
            put8(r, f::kY, b.y);
            put16(r, f::kWait, b.wait_s);
            for (std::size_t k = 0; k < 3; ++k) put16(r, f::kWeapons + 2 * k, cap(b.weapons[k], 0xFFFF));
            const IslandMap& map = world.islands[b.island].map;
            // The owner comes from the map cell under the building, because coloured needs it to
            // choose the figure. A site outside the map counts as having no player.
            const std::uint8_t owner =
                b.x < map.width && b.y < map.height ? map.cell(b.x, b.y).owner : kNoPlayer;
            for (std::size_t i = 0; i < f::kSlotCount; ++i) {
                const std::size_t at = f::kSlots + f::kSlotSize * i;
                // The figure in the record before this export, in the low 12 bits of the word. It
                // must be read before the slot is overwritten, as coloured may fall back on it.
                const std::uint16_t starting =
                    static_cast<std::uint16_t>(get16(r, at + f::kSlotFigure) & 0x0FFF);
                if (i >= b.queue.size() || b.queue[i].figure == 0) {
                    // A place that is empty now is cleared only if the record had a figure there.
                    // A slot that was empty already keeps its other bytes as they were.
                    if (starting != 0)
                        std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(at), f::kSlotSize,
                                    std::uint8_t{0});
                    continue;
                }
                const CastleSlot& slot = b.queue[i];
                const std::uint16_t figure = coloured(owner, slot.figure, starting);
                put8(r, at + f::kSlotFigure, figure);
                // The figure is split: its low byte was written above and its upper four bits go
                // here, below the training and paid bits. Figure 0x123, in training and paid,
                // gives 0x23 there and 0x31 here.
                put_bits(r, at + f::kSlotFlags, 0x3F,
                         (figure >> 8 & 0x0Fu) | (slot.training != 0 ? 0x10u : 0u) |
                             (slot.paid != 0 ? 0x20u : 0u));
                // Health is held to 4095, the largest 12-bit value, so a higher one is cut to that
                // and doesn't wrap.
                put16(r, at + f::kSlotHealth, cap(slot.health, 4095));
                put16(r, at + f::kSlotProgress, slot.progress);
            }
        }
        out.insert(out.end(), r.begin(), r.end());
    }
    add(name, std::move(out));
}

void Writer::houses() {
    namespace f = assets::siedler;
    const RecordIndex stored = by_site(source, "SIEDLER", f::kSize);
    std::vector<std::uint8_t> out;
    for (const House& h : world.houses) {
        if (h.island >= world.islands.size()) continue;
        const std::uint8_t n = island_number(h.island);
        std::vector<std::uint8_t> r = start(stored, site_key(n, h.x, h.y), f::kSize);
        put8(r, f::kIsland, n);
        put8(r, f::kX, h.x);
        put8(r, f::kY, h.y);
        put_bits(r, f::kCycle, 0x07, h.cycle);
        put_bits(r, f::kClaimStep, 0x07, h.claim_step);
        put8(r, f::kClass, h.resident_class);
        put_bits(r, f::kMarketDistance, 0x0F, h.market_distance);
        // One word holds residents in bits 0 to 15, group in 16 to 19, needs met in 21, market in
        // 22 and services from 23 up. Bit 20 is taken over from the record, since put32 replaces
        // the whole word. Twelve residents of group 2 with their needs met give 0x0022000C, plus
        // bit 20 if it was set.
        std::uint32_t bits = static_cast<std::uint32_t>(cap(h.residents, 0xFFFF)) | (h.group & 0xFu) << 16 |
                             (get32(r, f::kResidents) & 1u << 20) | (h.needs_met != 0 ? 1u << 21 : 0u) |
                             (h.market != 0 ? 1u << 22 : 0u) | service_bits(h.services);
        put32(r, f::kResidents, bits);
        out.insert(out.end(), r.begin(), r.end());
    }
    add("SIEDLER", std::move(out));
}

// Writes the world's growth entries and adds those that missing_growth_entry reports for the
// remaining cells. It works on a copy of the list, so the world doesn't change.
void Writer::growth() {
    std::vector<GrowthEntry> entries = world.growth.entries;
    std::unordered_set<std::uint64_t> known;
    // Cells that have an entry are remembered, so that the scan below can't add a second one for
    // the same place.
    for (const GrowthEntry& g : entries) known.insert(World::cell_key(g.island, g.x, g.y));
    for (const std::uint16_t i : island_order()) {
        const IslandMap& map = world.islands[i].map;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) {
                const auto ix = static_cast<std::uint16_t>(x);
                const auto iy = static_cast<std::uint16_t>(y);
                if (known.contains(World::cell_key(i, ix, iy))) continue;
                const MapCell* cell = &map.cell(x, y);
                const SubTile piece = map.sub_tile(buildings, x, y);
                // The test must use the building's origin tile, since that is where island_layer
                // decides whether to write it. If the building has no city and only repeats the
                // ground, it is left out there, and the ground cell is what the exported map shows
                // at this place.
                if (piece.type != nullptr && piece.x < map.width && piece.y < map.height) {
                    const MapCell& top = map.cell(piece.x, piece.y);
                    const MapCell& below = map.ground_cell(piece.x, piece.y);
                    if (top.city == kNoCity && repeats_ground(top, below)) cell = &map.ground_cell(x, y);
                }
                if (auto entry = missing_growth_entry(world.growth, buildings, i, ix, iy, *cell)) {
                    entries.push_back(*entry);
                }
            }
        }
    }
    namespace f = assets::rohwachs2;
    const RecordIndex stored = by_site(source, "ROHWACHS2", f::kSize);
    std::vector<std::uint8_t> out;
    for (const GrowthEntry& g : entries) {
        if (g.island >= world.islands.size()) continue;
        const std::uint8_t n = island_number(g.island);
        std::vector<std::uint8_t> r = start(stored, site_key(n, g.x, g.y), f::kSize);
        put8(r, f::kIsland, n);
        put8(r, f::kX, g.x);
        put8(r, f::kY, g.y);
        put8(r, f::kClass, g.class_);
        put_bits(r, f::kPhase, 0x07, g.phase);
        put8(r, f::kStage, g.stage);
        out.insert(out.end(), r.begin(), r.end());
    }
    add("ROHWACHS2", std::move(out));
}

}  // namespace tavro::sim::exporting
