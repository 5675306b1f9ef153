#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/ship_routes.h"

namespace tavro::app {

// What the city, ship and unit pages of the editor panel show of the
// selected object. Amounts are in 1/32 t, names in Windows-1252.

// A good with an amount: a city's stock, a hold's load, or a ware a ship
// may carry (amount 0).
struct EditorGood {
    std::uint8_t good = 0;  // 0 none
    std::string name;
    std::uint32_t amount = 0;

    friend bool operator==(const EditorGood&, const EditorGood&) = default;
};

// A good of the city's trade list.
struct EditorTrade {
    std::uint8_t good = 0;
    std::string name;
    std::uint8_t mode = 0;    // 0 not traded, 1 sold, 2 bought
    std::uint16_t price = 0;  // gold per ton
    std::uint32_t limit = 0;  // kept back when selling, bought up to when buying
    std::uint32_t stock = 0;
    std::uint16_t lowest = 0;  // the bounds a price may take
    std::uint16_t highest = 0;

    friend bool operator==(const EditorTrade&, const EditorTrade&) = default;
};

// The city of the selected building. Only the name and owner are filled
// while a page that shows neither stock nor trade is open, and the trade
// list only on the trade pages.
struct EditorCity {
    std::string name;  // as stored, empty when it has none
    std::string owner;
    std::uint32_t room = 0;  // the most a good may hold; 0 without a store
    std::vector<EditorGood> goods;
    std::vector<EditorTrade> trades;
    bool natives = false;
    bool pirates = false;
    std::uint64_t sells = 0;
    std::uint64_t buys = 0;
    std::uint64_t sell_limit = 0;  // 0 sets no limit
    std::uint64_t buy_limit = 0;

    friend bool operator==(const EditorCity&, const EditorCity&) = default;
};

// One stop of a trade route: its city as 1 + its position in the ship's
// route targets (0 no stop), and the entries the ship can use.
struct EditorRouteStop {
    std::uint64_t target = 0;
    std::vector<EditorRouteEntry> entries;

    friend bool operator==(const EditorRouteStop&, const EditorRouteStop&) = default;
};

// The selected ship or trade cart.
struct EditorShip {
    std::string name;
    std::uint32_t hold = 0;         // what one hold takes
    std::vector<EditorGood> cargo;  // one per hold
    std::vector<EditorGood> wares;  // the wares it may carry
    bool cart = false;
    std::vector<std::string> targets;  // "no stop", then the cities its route may visit
    std::vector<EditorRouteStop> stops;
    bool running = false;  // the route runs from the start of the game

    friend bool operator==(const EditorShip&, const EditorShip&) = default;
};

// The selected land unit.
struct EditorUnit {
    bool patrols = false;  // from the start of the game
    bool picking = false;  // its patrol target is being chosen on the map

    friend bool operator==(const EditorUnit&, const EditorUnit&) = default;
};

}  // namespace tavro::app
