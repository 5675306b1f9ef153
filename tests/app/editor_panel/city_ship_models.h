#pragma once

// Cities and ships for the editor panel's city and ship pages, built in a
// few calls from what each case needs. Amounts are in 1/32 t.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_cities.h"
#include "app/editor/editor_model.h"

namespace tavro_test::editor_panel {

// A city named "Halvstad" with a store of `room` and the goods 1, 2, ...
// named "Good 1", ..., each holding `amount`.
inline tavro::app::EditorCity stocked_city(std::uint32_t room, std::size_t goods, std::uint32_t amount = 0) {
    tavro::app::EditorCity city;
    city.name = "Halvstad";
    city.owner = "Player 1";
    city.room = room;
    for (std::size_t i = 0; i < goods; ++i) {
        const auto good = static_cast<std::uint8_t>(i + 1);
        city.goods.push_back({good, "Good " + std::to_string(i + 1), amount});
    }
    return city;
}

// A trade row of good `good` in the mode with price bounds 10..35.
inline tavro::app::EditorTrade trade_of(std::uint8_t good, std::uint8_t mode, std::uint16_t price = 20,
                                        std::uint32_t limit = 640, std::uint32_t stock = 960) {
    return {good, "Good " + std::to_string(good), mode, price, limit, stock, 10, 35};
}

// A city whose trade list has the goods 1, 2, 3 in the modes none, sell
// and buy, then `more` untraded goods.
inline tavro::app::EditorCity trading_city(std::size_t more = 0) {
    tavro::app::EditorCity city = stocked_city(3200, 3 + more);
    city.trades = {trade_of(1, 0, 0, 0), trade_of(2, 1, 25, 320), trade_of(3, 2, 13, 640)};
    for (std::size_t i = 0; i < more; ++i)
        city.trades.push_back(trade_of(static_cast<std::uint8_t>(4 + i), 0));
    city.sells = 1;
    city.buys = 1;
    return city;
}

inline tavro::app::EditorCity with_limits(tavro::app::EditorCity city, std::uint64_t sell_limit,
                                          std::uint64_t buy_limit) {
    city.sell_limit = sell_limit;
    city.buy_limit = buy_limit;
    return city;
}

// A ship "Seeadler" with holds of `hold`, each as given (good 0 empty), the
// wares 3, 5 and 7 ("Wood", "Tools", "Cloth"), and the cities "No stop",
// "Halvstad", "Westhafen".
inline tavro::app::EditorShip loaded_ship(std::uint32_t hold, std::vector<tavro::app::EditorGood> holds) {
    tavro::app::EditorShip ship;
    ship.name = "Seeadler";
    ship.hold = hold;
    ship.cargo = std::move(holds);
    ship.wares = {{3, "Wood", 0}, {5, "Tools", 0}, {7, "Cloth", 0}};
    ship.targets = {"No stop", "Halvstad", "Westhafen"};
    return ship;
}

// The ship with `stops` route stops, each to city `target` with `entries`
// entries: the first loads 20 t of Wood, the others hold no ware.
inline tavro::app::EditorShip routed_ship(std::size_t stops, std::uint64_t target, std::size_t entries) {
    tavro::app::EditorShip ship = loaded_ship(1600, {{0, "", 0}, {0, "", 0}});
    for (std::size_t s = 0; s < stops; ++s) {
        tavro::app::EditorRouteStop stop;
        stop.target = target;
        for (std::size_t k = 0; k < entries; ++k) {
            stop.entries.push_back(k == 0 ? tavro::app::EditorRouteEntry{3, "Wood", 0, 640}
                                          : tavro::app::EditorRouteEntry{});
        }
        ship.stops.push_back(std::move(stop));
    }
    return ship;
}

inline tavro::app::EditorModel model_with(tavro::app::EditorCity city) {
    tavro::app::EditorModel model;
    model.city = std::move(city);
    return model;
}

inline tavro::app::EditorModel model_with(tavro::app::EditorShip ship) {
    tavro::app::EditorModel model;
    model.ship = std::move(ship);
    return model;
}

}  // namespace tavro_test::editor_panel
