// References and the ship chunks of the export: HANDLER and SHIP4.
#include "assets/goods.h"
#include "assets/scenario_fields.h"
#include "sim/save/export_writer.h"

namespace tavro::sim::exporting {

namespace {

constexpr std::size_t kTraderGoods = 25;
constexpr std::uint16_t kCarriedFigureCode = 9876;

constexpr std::uint32_t kShipRef = 1;
constexpr std::uint32_t kTraderRef = 2;
constexpr std::uint32_t kPirateRef = 3;
constexpr std::uint32_t kSoldierRef = 4;
constexpr std::uint32_t kCartRef = 5;
constexpr std::uint32_t kCellRef = 0x33;
constexpr std::uint32_t kCityRef = 0x35;
constexpr std::uint32_t kPointRef = 0x37;
constexpr std::uint32_t kHalfPointRef = 0x38;

// Packs two 12-bit coordinates above a type byte: bits 8 to 11 share the second byte, the low
// bytes fill the top half. Type 0x37 with x 0x123 and y 0x245 gives 0x45232137. Higher coordinate
// bits are lost.
std::uint32_t map_point(std::uint32_t low, const Target& t) {
    return low | (t.x >> 8 & 0xFu) << 8 | (t.y >> 8 & 0xFu) << 12 | (t.x & 0xFFu) << 16 | (t.y & 0xFFu) << 24;
}

}  // namespace

// The order of the tests is the rule: a free trader stays 2 even if its figure or owner would
// match a later test. The result serves both as the ship's own state byte and as the type byte of
// references to it, so the two agree.
std::uint8_t Writer::ship_code(const Ship& ship) const {
    if (ship.free_trader == 1) return kTraderRef;
    if (ship.figure == Ship::kTradeCart) return kCartRef;
    if (ship.owner < world.players.size() && world.acts_as(ship.owner, FactionBehaviour::pirates))
        return kPirateRef;
    return kShipRef;
}

// A raw reference kept in the target is written back while it still decodes to an equal target,
// which preserves its exact bits. Otherwise the reference is rebuilt from the target's fields, and
// a target that cannot be resolved is written as 0.
void Writer::put_ref(std::vector<std::uint8_t>& record, std::size_t offset, const Target& target) const {
    if (target.extra != 0 && target_from_ref(world, target.extra) == target) {
        put32(record, offset, target.extra);
        return;
    }
    const bool island = target.island < world.islands.size();
    std::uint32_t ref = 0;
    switch (target.kind) {
        case Target::kPoint:
            ref = map_point(kPointRef, target);
            break;
        case Target::kHalfPoint:
            ref = map_point(kHalfPointRef, target);
            break;
        case Target::kCity:
            // City 2 on the island numbered 4 gives 0x00020435. The island's own number goes in,
            // not its index in the World.
            if (island) ref = island_number(target.island) << 8 | kCityRef | std::uint32_t{target.city} << 16;
            break;
        case Target::kShip:
            // References carry the export's table number, not the World id, so the ship must both
            // exist and have a slot. Slot 5 of a plain ship gives 0x0005FF01, where 0xFF fills the
            // island byte.
            if (const Ship* ship = world.ship(target.id)) {
                const auto slot = ship_slots.find(ship->id);
                if (slot != ship_slots.end())
                    ref = std::uint32_t{slot->second} << 16 | 0xFF00u | ship_code(*ship);
            }
            break;
        case Target::kBuilding:
            if (island) {
                // The cell is relative to its island and each coordinate has one byte: cell 10, 20
                // on island number 3 gives 0x140A0333.
                ref = island_number(target.island) << 8 | kCellRef | (target.x & 0xFFu) << 16 |
                      (target.y & 0xFFu) << 24;
            }
            break;
        case Target::kSoldier:
            if (const Soldier* soldier = world.soldier(target.id)) {
                const auto slot = soldier_slots.find(soldier->id);
                if (slot != soldier_slots.end()) {
                    // A soldier on no island gets 0xFF in the island byte, as ships do.
                    const std::uint32_t where = soldier->island < world.islands.size()
                                                    ? island_number(soldier->island) << 8 | kSoldierRef
                                                    : 0xFF00u | kSoldierRef;
                    ref = std::uint32_t{slot->second} << 16 | where;
                }
            }
            break;
        default:
            break;
    }
    put32(record, offset, ref);
}

// Writes one record for each ship that has a trader number, in the order of the World's ships.
void Writer::traders() {
    namespace f = assets::handler;
    const auto stored = source.records("HANDLER", f::kSize);
    std::vector<std::uint8_t> out;
    for (const Ship& ship : world.ships) {
        const auto number = trader_numbers.find(ship.id);
        if (number == trader_numbers.end()) continue;
        std::vector<std::uint8_t> r(f::kSize, 0);
        bool fresh = true;
        for (const auto& record : stored) {
            // The stored record is found by the number the ship had in the source file. The new
            // slot may differ, and replaces it after the copy.
            if (record[f::kUsed] != 0 && (record[f::kShip] | record[f::kShip + 1] << 8) == ship.export_slot) {
                std::copy(record.begin(), record.end(), r.begin());
                fresh = false;
                break;
            }
        }
        put8(r, f::kUsed, 1);
        // The lookup throws if the ship has no slot, so slots must be assigned before this runs.
        put16(r, f::kShip, ship_slots.at(ship.id));
        put8(r, f::kNumber, number->second);
        for (std::size_t k = 0; k < kTraderGoods; ++k) {
            const std::size_t at = f::kGoods + f::kGoodSize * k;
            const TraderGood good = k < ship.trader_goods.size() ? ship.trader_goods[k] : TraderGood{};
            // The price has ten bits and spills into the age byte, so the two fields must be
            // adjacent. Price 600 with age 3 is written as 0x58 and 0x0E: the low byte, then 2
            // from the price plus 3 shifted left by two.
            static_assert(f::kGoodAge == f::kGoodPrice + 1);
            put8(r, at + f::kGoodPrice, good.price);
            put8(r, at + f::kGoodAge, (good.price >> 8 & 0x03u) | (good.age & 0x1Fu) << 2);
            put16(r, at + 2, 0);
            put32(r, at + f::kGoodAmount, good.amount);
            // A copied record keeps its own good code; a new one gets the producer of ware k, as
            // the position in the list is also the ware number.
            if (fresh) put16(r, at + f::kGoodGood, producer(k));
        }
        out.insert(out.end(), r.begin(), r.end());
    }
    add("HANDLER", std::move(out));
}

void Writer::ships() {
    namespace f = assets::ship4;
    // Keyed by the number in the source file. Where two records share a number, the first is used.
    const RecordIndex stored = index_records(
        source.records("SHIP4", f::kSize), [](std::span<const std::uint8_t> r) -> std::uint64_t {
            return static_cast<std::uint64_t>(r[f::kNumber] | r[f::kNumber + 1] << 8);
        });
    // Ships without a source look in this empty index, so a stored record numbered 0xFFFF cannot
    // be taken for theirs.
    const RecordIndex none;
    // Whether a stored producer field names the building of that ware.
    const auto names_ware = [&](std::uint16_t value, std::uint8_t ware) {
        // Producer fields hold a building id less 20000, so 431 is looked up as 20431.
        const assets::BuildingType* type = buildings.by_id(value + 20000u);
        return type != nullptr && type->ware == ware;
    };
    std::vector<std::uint8_t> out;
    for (const Ship& ship : world.ships) {
        std::vector<std::uint8_t> r =
            start(ship.export_slot != kNoSource ? stored : none, ship.export_slot, f::kSize);
        put_name(r, f::kName, f::kNameField, 23, ship.name);
        put16(r, f::kX, ship.x);
        put16(r, f::kY, ship.y);
        put_ref(r, f::kOrderTarget, ship.order_target);
        put_ref(r, f::kTarget, ship.target);
        put_ref(r, f::kPreviousTarget, ship.previous_target);
        put16(r, f::kHitPoints, cap(ship.hit_points, 0xFFFF));
        put8(r, f::kCannons, ship.cannons);
        // The four flags are set or cleared together under the mask, while bit 0 and bits 5 to 7
        // stay as stored. An active route run once gives 0x0A.
        put_bits(r, f::kFlags, 0x1E,
                 (ship.route_active ? 0x02u : 0u) | (ship.plundered ? 0x04u : 0u) |
                     (ship.route_once ? 0x08u : 0u) | (ship.white_flag ? 0x10u : 0u));
        // A record value of 0 is left alone when the World has 128, so a default factor does not
        // alter the record.
        if (!(get16(r, f::kSaleFactor) == 0 && ship.sale_factor == 128))
            put16(r, f::kSaleFactor, ship.sale_factor);
        // The new number goes in after start() has used the old one to find the record.
        put16(r, f::kNumber, ship_slots.at(ship.id));
        put16(r, f::kFigure, ship.figure);
        put8(r, f::kState, ship_code(ship));
        put8(r, f::kOwner, owner_byte(ship.owner));
        const auto trader = trader_numbers.find(ship.id);
        put8(r, f::kTrader, trader != trader_numbers.end() ? trader->second : 0);
        // 255 remains when the ship is outside the map or its cell belongs to no island. The
        // bounds are tested first because the cell lookup needs a position on the map.
        std::uint8_t on_island = 255;
        if (ship.x < world.width && ship.y < world.height) {
            const World::Cell& cell = world.cell(ship.x, ship.y);
            if (cell.island < world.islands.size()) on_island = island_number(cell.island);
        }
        put8(r, f::kIsland, on_island);
        put8(r, f::kRouteStop, ship.route_stop < 4 ? ship.route_stop : 0);
        put_bits(r, f::kDirection, 0x07, ship.direction);
        for (std::size_t s = 0; s < f::kStopCount; ++s) {
            const std::size_t at = f::kStops + f::kStopSize * s;
            const RouteStop& stop = ship.route.stops[s];
            put_ref(r, at + f::kStopTarget, stop.target);
            for (std::size_t e = 0; e < f::kStopGoodCount; ++e) {
                const std::size_t slot = at + f::kStopGoods + f::kStopGoodSize * e;
                const RouteEntry& entry = stop.entries[e];
                const std::uint16_t kept = get16(r, slot + f::kStopGood);
                const bool named = buildings.by_id(kept + 20000u) != nullptr;
                // A stored code is kept if it names a building of the same ware, even if
                // producer() would choose another. An unknown code is also kept for an empty
                // entry. In other cases it is rewritten, with 0 for no ware.
                if (!((named && names_ware(kept, entry.ware)) || (!named && entry.ware == 0))) {
                    put16(r, slot + f::kStopGood, entry.ware == 0 ? 0 : producer(entry.ware));
                }
                put16(r, slot + f::kStopAmount, cap(entry.amount, 0xFFFF));
                put_bits(r, slot + f::kStopUnload, 0x01, entry.unload);
            }
        }
        for (std::size_t h = 0; h < f::kHoldCount; ++h) {
            const std::size_t at = f::kHolds + f::kHoldSize * h;
            if (h < ship.cargo.size() && ship.cargo[h].ware != 0) {
                const CargoSlot& hold = ship.cargo[h];
                std::uint16_t code = producer(hold.ware);
                // Goods of group 2 are coded by figure, coloured for the owner, instead of by
                // producer. The sum wraps within 256 codes: a figure of 1 gives 9901, and 240
                // gives 9884.
                if (assets::kWareGroups[hold.ware] == 2) {
                    const auto f = coloured(ship.owner, static_cast<std::uint16_t>(hold.ware - 24), 0);
                    code = static_cast<std::uint16_t>(kCarriedFigureCode + (24 + f) % 256);
                }
                const std::uint16_t kept = get16(r, at + f::kHoldGood);
                if (kept == 0 || !names_ware(kept, hold.ware)) put16(r, at + f::kHoldGood, code);
                // The amount has 14 bits and is capped; the top two bits stay. With 0x4000 stored,
                // an amount of 20000 gives 0x7FFF. The price below is masked to ten bits instead,
                // so 1025 would become 1.
                put16(r, at + f::kHoldAmount,
                      (get16(r, at + f::kHoldAmount) & 0xC000u) | cap(hold.amount, 0x3FFF));
                put16(r, at + f::kHoldPrice,
                      (get16(r, at + f::kHoldPrice) & 0xFC00u) | (hold.price & 0x3FFu));
            } else if (get16(r, at + f::kHoldGood) != 0) {
                // The good, the amount and the price's low byte; the price's
                // top two bits go, the other bits of its byte stay.
                std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(at + f::kHoldGood),
                            f::kHoldPrice + 1 - f::kHoldGood, std::uint8_t{0});
                r[at + f::kHoldPrice + 1] = static_cast<std::uint8_t>(r[at + f::kHoldPrice + 1] & 0xFC);
            }
        }
        out.insert(out.end(), r.begin(), r.end());
    }
    add("SHIP4", std::move(out));
}

}  // namespace tavro::sim::exporting
