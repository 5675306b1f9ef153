/*
 * Writes the world's ships as a counted list of short entries and reads them back field for field
 * in the same order, so a change to one function needs its match in the other. What an entry
 * leaves out is derived from the tile or keeps its default. Failures stay recorded in the reader,
 * where the caller finds them.
 */
#include "sim/save/ship_section.h"

#include "sim/world/world.h"

namespace tavro::sim::save {

void write_ships(Writer& out, const World& world) {
    out.u32(static_cast<std::uint32_t>(world.ships.size()));
    for (const Ship& ship : world.ships) {
        out.string(ship.name);
        out.u16(ship.x);
        out.u16(ship.y);
        out.u16(ship.figure);
        out.u8(ship.owner);
        out.u8(ship.direction);
        // The count precedes the holds, hence a pass of its own. Empty slots are dropped: wares 0,
        // 5, 0, 7 give a count of 2 and come back as the first two slots.
        std::uint32_t loaded = 0;
        for (const CargoSlot& hold : ship.cargo) loaded += hold.ware != 0 ? 1 : 0;
        out.u32(loaded);
        for (const CargoSlot& hold : ship.cargo) {
            if (hold.ware == 0) continue;
            out.u8(hold.ware);
            out.u32(hold.amount);
        }
    }
}

std::vector<Ship> read_ships(Reader& in) {
    std::vector<Ship> ships;
    if (in.remaining() < 4) {
        in.fail();
        return ships;
    }
    const std::uint32_t count = in.u32();
    // Bounds the count before the loop: 30 bytes hold at most two entries of 14, so a count of 3
    // fails.
    if (count > in.remaining() / kShortShipSize) {
        in.fail();
        return ships;
    }
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        Ship ship;
        in.string(ship.name);
        ship.x = in.u16();
        ship.y = in.u16();
        ship.figure = in.u16();
        ship.owner = in.u8();
        ship.direction = in.u8();
        if (in.remaining() < 4) {
            in.fail();
        } else {
            const std::uint32_t holds = in.u32();
            if (holds > in.remaining() / kShortHoldSize) {
                in.fail();
            } else {
                for (std::uint32_t h = 0; h < holds && in.ok(); ++h) {
                    CargoSlot hold;
                    hold.ware = in.u8();
                    hold.amount = in.u32();
                    ship.cargo.push_back(hold);
                }
            }
        }
        // A ship on tile 3 lands three and a half cells along.
        ship.fine_x =
            static_cast<std::int32_t>(std::int64_t{ship.x} * World::kFinePerCell + World::kFinePerCell / 2);
        ship.fine_y =
            static_cast<std::int32_t>(std::int64_t{ship.y} * World::kFinePerCell + World::kFinePerCell / 2);
        if (!in.ok()) break;
        ships.push_back(std::move(ship));
    }
    return ships;
}

}  // namespace tavro::sim::save
