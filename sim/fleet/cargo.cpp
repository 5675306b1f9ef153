/*
 * Does the arithmetic of cargo slots: how much fits, where goods go and what comes out. The free
 * functions settle which slots count and how large they are, and the Fleet members build on them,
 * so goods beyond the usable holds are neither counted, filled nor taken. A slot with ware 0 is
 * empty, whatever its other fields say. Adding returns nothing and drops what does not fit, so a
 * caller that must know the amount asks for the space first, as cheat_cargo does.
 */
#include "sim/fleet/cargo.h"

#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/fleet/fleet.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// A saved ship may bring any number of holds, so room is summed wide and
// held at the largest amount.
std::uint32_t held(std::uint64_t room) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(room, std::numeric_limits<std::uint32_t>::max()));
}

// A slot with another ware has no room, and one filled to its size or beyond gives 0, as the
// subtraction would wrap there.
std::uint32_t room_of(const CargoSlot& slot, std::uint8_t ware, std::uint32_t size) {
    if (slot.ware == 0) return size;
    if (slot.ware == ware && slot.amount < size) return size - slot.amount;
    return 0;
}

// The slot's price becomes the average over what it held and what comes in.
void top_up(CargoSlot& slot, std::uint32_t amount, std::uint16_t price) {
    // The sum is made in 64 bits because price times amount can exceed 32. The total must not be
    // 0, which holds as callers pass at least 1. For example, 320 at price 10 plus 960 at price 20
    // gives 22400 / 1280, rounded down to 17.
    const std::uint64_t a = slot.amount;
    const std::uint64_t total = a + amount;
    slot.price =
        static_cast<std::uint16_t>((std::uint64_t{slot.price} * a + std::uint64_t{price} * amount) / total);
    slot.amount += amount;
}

void fill(CargoSlot& slot, std::uint8_t ware, std::uint32_t amount, std::uint16_t price) {
    slot.ware = ware;
    slot.amount = amount;
    slot.price = price;
    slot.reserved = 0;
}

}  // namespace

std::uint32_t slot_size(const Ship& ship) {
    return ship.figure == Ship::kTradeCart ? kCartSlotSize : kShipSlotSize;
}

std::size_t usable_holds(const Ship& ship, const assets::FigureTable& figures) {
    const std::size_t slots = ship.cargo.size();
    const assets::FigureType* type = defined_figure(figures, ship.figure);
    // Without a defined figure or a hold count there is no cap, and the slots the ship has decide.
    if (type == nullptr || type->holds == 0) return slots;
    return std::min<std::size_t>(slots, type->holds);
}

std::size_t usable_route_entries(const Ship& ship, const assets::FigureTable& figures) {
    // So 2 usable holds give 3 entries, 6 give 6 and 12 give 8. The result can exceed the ship's
    // slots, so it is no bound for indexing the cargo.
    const std::size_t entries = std::min<std::size_t>(usable_holds(ship, figures), 8);
    return entries < 4 ? 3 : entries;
}

void fit_holds(Ship& ship, std::uint64_t n) {
    if (ship.cargo.size() < n) {
        ship.cargo.resize(static_cast<std::size_t>(n));
        return;
    }
    // This index only moves forward, since slots below it are already taken. With n = 2 and slots
    // empty, wood, cloth, the cloth moves to slot 0.
    std::size_t empty = 0;
    for (std::size_t from = static_cast<std::size_t>(n); from < ship.cargo.size(); ++from) {
        if (ship.cargo[from].ware == 0) continue;
        while (empty < n && ship.cargo[empty].ware != 0) ++empty;
        // No room is left below n: the remaining goods stay where they are, beyond the slots that
        // count.
        if (empty == n) return;
        ship.cargo[empty] = ship.cargo[from];
        ship.cargo[from] = CargoSlot{};
    }
}

std::size_t fullest_hold(const Ship& ship, const assets::FigureTable& figures) {
    const std::size_t usable = usable_holds(ship, figures);
    std::size_t fullest = 0;
    std::uint32_t most = 0;
    for (std::size_t i = 0; i < usable; ++i) {
        const CargoSlot& slot = ship.cargo[i];
        // Comparing with >= lets a later slot win a tie: amounts 300, 500, 500 give slot 2.
        if (slot.ware != 0 && slot.amount >= most) {
            fullest = i;
            most = slot.amount;
        }
    }
    return fullest;
}

// --- the Fleet's cargo -----------------------------------------------------------

const assets::FigureType* Fleet::type_of(const Ship& ship) const {
    return defined_figure(figures, ship.figure);
}

std::size_t Fleet::holds(const Ship& ship) const {
    return usable_holds(ship, figures);
}

std::uint32_t Fleet::space_for(const Ship& ship, std::uint8_t ware, std::uint8_t slot) const {
    const std::size_t usable = holds(ship);
    const std::uint32_t size = slot_size(ship);
    // 255 stands for the whole ship, so it can't name a single slot. A slot beyond the usable ones
    // has no room.
    if (slot != kAllSlots) return slot < usable ? room_of(ship.cargo[slot], ware, size) : 0;
    std::uint64_t room = 0;
    for (std::size_t i = 0; i < usable; ++i) room += room_of(ship.cargo[i], ware, size);
    return held(room);
}

std::uint32_t Fleet::space_in(const Ship& ship, std::uint8_t ware,
                              std::span<const std::uint8_t> slots) const {
    const std::size_t usable = holds(ship);
    const std::uint32_t size = slot_size(ship);
    std::uint64_t room = 0;
    for (const std::uint8_t slot : slots) {
        if (slot < usable) room += room_of(ship.cargo[slot], ware, size);
    }
    return held(room);
}

void Fleet::add_cargo(Ship& ship, std::uint8_t ware, std::uint32_t amount, std::uint16_t price) const {
    // A slot of ware 0 holding goods would be an empty slot that takes up room.
    const std::size_t usable = holds(ship);
    if (amount == 0 || usable == 0 || ware == 0) return;
    const std::uint32_t size = slot_size(ship);
    std::uint32_t rest = amount;
    // Slots that already carry the ware are topped up before an empty one is opened, which keeps
    // holds free for other wares. On a ship with slot 0 empty and 1500 of the ware in slot 1,
    // adding 300 puts 100 into slot 1 and then 200 into slot 0.
    for (std::size_t i = 0; i < usable && rest > 0; ++i) {
        CargoSlot& slot = ship.cargo[i];
        if (slot.ware != ware || slot.amount >= size) continue;
        const std::uint32_t k = std::min(rest, size - slot.amount);
        top_up(slot, k, price);
        rest -= k;
    }
    for (std::size_t i = 0; i < usable && rest > 0; ++i) {
        CargoSlot& slot = ship.cargo[i];
        if (slot.ware != 0 || slot.amount >= size) continue;
        const std::uint32_t k = std::min(rest, size - slot.amount);
        fill(slot, ware, k, price);
        rest -= k;
    }
}

void Fleet::add_cargo_in(Ship& ship, std::uint8_t ware, std::uint32_t amount, std::uint16_t price,
                         std::span<const std::uint8_t> slots) const {
    const std::size_t usable = holds(ship);
    if (ware == 0) return;
    const std::uint32_t size = slot_size(ship);
    std::uint32_t rest = amount;
    // Here the order of the list decides, with no first pass for slots that already hold the ware.
    for (const std::uint8_t index : slots) {
        if (rest == 0) return;
        if (index >= usable) continue;
        CargoSlot& slot = ship.cargo[index];
        const std::uint32_t k = std::min(rest, room_of(slot, ware, size));
        // Slots with another ware drop out here, so the else branch below only meets empty slots.
        // It also keeps a zero amount away from the division in top_up.
        if (k == 0) continue;
        if (slot.ware == ware) {
            top_up(slot, k, price);
        } else {
            fill(slot, ware, k, price);
        }
        rest -= k;
    }
}

std::uint32_t Fleet::remove_cargo(Ship& ship, std::uint8_t ware, std::uint32_t amount,
                                  std::uint8_t slot) const {
    const std::size_t usable = holds(ship);
    if (usable == 0 || amount == 0) return 0;
    std::uint32_t removed = 0;
    const auto take = [&](CargoSlot& from) {
        if (from.ware != ware) return;
        // Taking no more than is still wanted keeps the subtraction from wrapping and `removed`
        // from passing `amount`.
        const std::uint32_t k = std::min(amount - removed, from.amount);
        from.amount -= k;
        removed += k;
        if (from.amount == 0) {
            // An emptied slot is free for any ware again; its price stays.
            from.ware = 0;
            from.reserved = 0;
        }
    };
    if (slot != kAllSlots) {
        if (slot < usable) take(ship.cargo[slot]);
        return removed;
    }
    // Takes from the front, so the lowest slots empty first; the result is below `amount` when the
    // goods run out.
    for (std::size_t i = 0; i < usable && removed < amount; ++i) take(ship.cargo[i]);
    return removed;
}

std::uint32_t Fleet::remove_cargo_in(Ship& ship, std::uint8_t ware, std::uint32_t amount,
                                     std::span<const std::uint8_t> slots) const {
    const std::size_t usable = holds(ship);
    std::uint32_t removed = 0;
    for (const std::uint8_t index : slots) {
        if (removed == amount) break;
        if (index >= usable || ship.cargo[index].ware != ware) continue;
        CargoSlot& slot = ship.cargo[index];
        const std::uint32_t k = std::min(amount - removed, slot.amount);
        slot.amount -= k;
        removed += k;
        // The whole slot is reset, its price included, whereas remove_cargo keeps the price.
        if (slot.amount == 0) slot = CargoSlot{};
    }
    return removed;
}

std::uint32_t Fleet::cheat_cargo(std::uint32_t id, std::uint8_t ware, std::uint32_t amount) {
    Ship* ship = world.ship(id);
    if (ship == nullptr || ware == 0) return 0;
    // Capping first makes the returned amount the one really loaded, since add_cargo does not
    // report what it drops.
    const std::uint32_t added = std::min(amount, space_for(*ship, ware, kAllSlots));
    // The goods come in at price 0 and pull down the average: 320 held at price 10 plus 320 more
    // leaves price 5.
    add_cargo(*ship, ware, added, 0);
    return added;
}

bool Fleet::cheat_cannon(std::uint32_t id) {
    Ship* ship = world.ship(id);
    if (ship == nullptr) return false;
    const assets::FigureType* type = type_of(*ship);
    // The figure's cannon count is the limit, and a ship without a defined figure gets none.
    if (type == nullptr || ship->cannons >= type->cannons) return false;
    ++ship->cannons;
    return true;
}

}  // namespace tavro::sim
