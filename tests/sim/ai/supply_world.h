#pragma once

// The supply world: the sample game made over so that Bertram's home city
// Westhafen has residents and no cloth, his Seeadler lies free and empty
// where it started, every other ship is gone, and Ilse's Halvstad on the
// first island, with which he holds a trade treaty, sells 48 t of cloth
// above the 5 t it keeps. Westhafen has food enough, Bertram gold enough,
// and his trade treaty with the pirates is ended, so cloth from Halvstad is
// all there is to fetch. Header only: the tests and the stage make it from
// the sample they load.

#include <algorithm>
#include <cstdint>

#include "sim/forces/diplomacy.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim::fixture {

struct SupplyWorld {
    static constexpr std::uint8_t kPerson = 0;
    static constexpr std::uint8_t kBertram = 1;
    static constexpr std::uint16_t kHalvstadIsland = 0;
    static constexpr std::uint8_t kHalvstadCity = 0;
    static constexpr std::uint16_t kWesthafenIsland = 1;
    static constexpr std::uint8_t kWesthafenCity = halvwrite::kWesthafenCity;
    static constexpr std::uint8_t kCloth = 19;
    static constexpr std::uint8_t kFood = 14;
    static constexpr std::uint32_t kClothForSale = 48 * 32;
    static constexpr std::uint32_t kResidents = 30;
    static constexpr std::int32_t kBertramGold = 5000;

    // The sample's Seeadler; none when the world is not the sample's.
    static const Ship* seeadler(const World& world) {
        const auto found = std::find_if(world.ships.begin(), world.ships.end(),
                                        [](const Ship& s) { return s.name == "Seeadler"; });
        return found == world.ships.end() ? nullptr : &*found;
    }

    // False when the world lacks what the sample holds.
    static bool make(World& world) {
        City* westhafen = world.city(kWesthafenIsland, kWesthafenCity);
        City* halvstad = world.city(kHalvstadIsland, kHalvstadCity);
        const Ship* kept = seeadler(world);
        if (westhafen == nullptr || halvstad == nullptr || kept == nullptr ||
            world.players.size() <= kBertram)
            return false;
        const std::uint32_t ship = kept->id;
        world.erase_ships([ship](const Ship& s) { return s.id != ship; });
        Ship& seeadler = world.ships.front();
        seeadler.target = Target{};
        seeadler.order_target = Target{};
        seeadler.queue.clear();
        seeadler.steps.clear();
        seeadler.step_index = 0;
        seeadler.activity = 0;
        for (CargoSlot& hold : seeadler.cargo) hold = CargoSlot{};

        westhafen->residents.assign(std::max<std::size_t>(westhafen->residents.size(), 1), 0);
        westhafen->residents[0] = kResidents;
        westhafen->ensure_ware(kCloth);
        westhafen->stock[kCloth] = 0;
        westhafen->ensure_ware(kFood);
        westhafen->stock[kFood] = std::min<std::uint32_t>(50 * 32, westhafen->capacity);

        halvstad->ensure_ware(kCloth);
        if (halvstad->trade.size() <= kCloth) halvstad->trade.resize(std::size_t{kCloth} + 1);
        City::Trade& offer = halvstad->trade[kCloth];
        offer.sell = 1;
        offer.buy = 0;
        offer.keep = halvwrite::kHalvstadKeepsCloth;
        offer.sell_price = halvwrite::kHalvstadClothPrice;
        halvstad->stock[kCloth] = kClothForSale + halvwrite::kHalvstadKeepsCloth;

        world.players[kBertram].gold = kBertramGold;
        for (std::uint8_t other = 0; other < world.players.size(); ++other) {
            if (other == kBertram) continue;
            const std::uint8_t trade = other == kPerson ? treaty_in_force : treaty_none;
            world.diplomacy.relation(kBertram, other).trade = trade;
            world.diplomacy.relation(other, kBertram).trade = trade;
        }
        return true;
    }
};

}  // namespace tavro::sim::fixture
