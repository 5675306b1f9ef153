#pragma once

// Orders of every kind drawn from a seeded generator, for the tests that feed
// games alike: orders that name what the World holds and may be carried out
// (builds, blueprints and moves in cities), orders the handlers refuse, and
// hostile values (unknown players, islands, cities and ids, limits passed, bad
// names, places far off every map). Every one survives its binary
// form, as orders from another computer do: no kind out of range and never a
// map editor's placement.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim::fixture {

class OrderStream {
public:
    // `buildings` are the ids that builds in a city are made of; the first
    // ids of the object tables when none are given.
    explicit OrderStream(std::uint64_t seed, std::vector<std::uint32_t> buildings = {});

    Command next(const World& world) { return of_kind(random_.below(kCommandKinds), world); }

    Command of_kind(std::size_t kind, const World& world);

    // A diplomacy order of any kind between the World's players: mostly the
    // step the present relation allows, tributes the payer can afford and
    // deals made with the payer's own ship, with refused and hostile ones
    // among them.
    DiplomacyOrder diplomacy(const World& world);

    // A city's trade setting, mostly by its owner for a trade ware, with
    // prices and amounts inside and outside their bounds.
    TradeSetting trade_setting(const World& world);

private:
    bool chance(std::uint32_t one_in) { return random_.below(one_in) == 0; }
    // Mostly a ship of that player, else any ship or none.
    std::uint32_t ship_of(const World& world, std::uint8_t owner);
    std::uint8_t byte() { return static_cast<std::uint8_t>(random_.next()); }
    std::uint16_t small() { return static_cast<std::uint16_t>(random_.below(chance(8) ? 65536 : 40)); }

    // Mostly a player of the World; else 255, the first index beyond, or any byte.
    std::uint8_t player(const World& world);
    // For city orders: the owner of a city most of the time, so that some are carried out.
    std::uint8_t owner_or_other(const World& world);
    std::uint16_t island(const World& world);
    std::pair<std::uint16_t, std::uint8_t> city(const World& world);
    std::uint32_t ship(const World& world);
    std::uint32_t unit(const World& world);
    TilePos tile();
    Target target(const World& world);
    std::vector<BuildItem> items();
    // A cheat: access codes, and money, goods, cannons and eruptions on a
    // city's cell, a crater's island, a ship or the open sea, sent by a person
    // for itself or for another, or refused for a bad code, cell or ware.
    CheatOrder cheat(const World& world);

    // A tile of a city and the city's owner, mostly; none when no city holds land.
    std::optional<std::pair<const City*, TilePos>> city_tile(const World& world);
    // Buildings near a tile of a city, ordered by its owner: often carried out.
    BuildOrder build_in_city(const World& world);
    // Blueprints of every kind near a tile of a city, by its owner: placed,
    // dropped, built and switched to automatic building.
    BlueprintOrder blueprints_in_city(const World& world);
    // A house or production building of a city moved nearby by the city's
    // owner, or by another player, or to a place far off any map.
    MoveOrder move_in_city(const World& world);
    // A click or a small drag on a city's tile by its owner or another player.
    DemolishOrder demolish_in_city(const World& world);
    // Valid names of 1 to 40 bytes, and the names every handler refuses.
    std::string name();

    halvkit::core::Random random_;
    std::vector<std::uint32_t> buildings_;
};

}  // namespace tavro::sim::fixture
