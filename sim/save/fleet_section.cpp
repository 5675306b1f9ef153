/*
 * Saves and loads ships, shipyards, discovered islands and city trade through field lists that run
 * with either a FieldWriter or a FieldReader. io_fleet sets the order of the lists and hands every
 * element to the function for its record, so both directions stay in step. What differs between
 * them sits in overloads and in kReads branches, such as range checks and the tile worked out from
 * the fine position. fleet_version looks for the lowest version that holds a World, and its tests
 * have to match the version gates in the field lists.
 */
#include "sim/save/fleet_section.h"

#include "assets/goods.h"
#include "halvkit/core/untraced.h"
#include "sim/save/field_io.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// What each version adds, the first that a World needs.
constexpr std::uint16_t kEightStops = 2;
// The gates compare with >=, so a version also stores what the lower ones added: a section of
// version 4 has wide island numbers, eight settings and eight stops.
constexpr std::uint16_t kEightSettings = 3;
constexpr std::uint16_t kWideIslands = 4;
constexpr std::uint16_t kPlundered = 5;
constexpr std::uint16_t kHoldExtra = 6;
constexpr std::uint16_t kOrderedFigure = 7;

// The least each entry takes.
constexpr std::uint32_t kCityEntrySize = 12;
constexpr std::uint32_t kTradeSize = 14;
constexpr std::uint32_t kShipSize = 40;
constexpr std::uint32_t kTraderGoodSize = 7;

constexpr std::int32_t kMostFine = (std::int32_t{1} << 28) - 1;
constexpr std::uint32_t kMostExtra = 1023;
constexpr std::uint8_t kUnitWares = 2;  // the ware group of land units aboard
constexpr std::uint8_t kMostActivity = 4;
constexpr std::uint8_t kHeadingBits = 7;
constexpr std::uint8_t kStopBits = 7;

// This size and the next two have to follow the gates in io_island, io_yard and io_hold. A field
// added there under a gate raises the least an entry takes, as the ordered figure takes a yard
// from 23 to 27 bytes.
std::uint32_t island_entry_size(std::uint16_t version) {
    return version >= kWideIslands ? 6 : 5;
}
std::uint32_t yard_size(std::uint16_t version) {
    return version >= kOrderedFigure ? 27 : 23;
}
std::uint32_t hold_size(std::uint16_t version) {
    return version >= kHoldExtra ? 11 : 7;
}
std::size_t stops_of(std::uint16_t version) {
    return version >= kEightStops ? 8 : 4;
}
std::size_t settings_of(std::uint16_t version) {
    return version >= kEightSettings ? 8 : 3;
}

template <typename A, typename Number, typename Bits>
void io_island(A& a, Number& number, Bits& bits) {
    // Below version 4 the number is cut to one byte, so 300 would be stored as 44. fleet_version
    // asks for version 4 as soon as an island number passes 255.
    if (a.version >= kWideIslands) {
        a.value(number);
    } else {
        a.template as<std::uint8_t>(number);
    }
    a.bools(bits);
}

template <typename A, typename Trades>
void io_trades(A& a, Trades& trades) {
    a.list(trades, kTradeSize, [&](auto& t) {
        a.flag(t.sell);
        a.flag(t.buy);
        a.value(t.sell_price);
        a.value(t.buy_price);
        a.value(t.keep);
        a.value(t.buy_up_to);
    });
}

template <typename A, typename Island, typename Number, typename Trades, typename Goodwill, typename Booked>
void io_city(A& a, Island& island, Number& number, Trades& trades, Goodwill& goodwill, Booked& booked) {
    a.value(island);
    a.value(number);
    io_trades(a, trades);
    a.words(goodwill);
    a.flag(booked);
}

// The three state bytes stand third, first, second.
template <typename A>
void io_yard(A& a, FieldRef<A, CostBuilding> yard) {
    a.value(yard.order);
    // In a section older than version 7 the figure is absent, and reading leaves it as a new
    // CostBuilding has it. The writer loses nothing by this, since fleet_version returns 7 for any
    // figure other than 0.
    if (a.version >= kOrderedFigure) a.value(yard.ship_figure);
    a.value(yard.progress);
    a.value(yard.material_a);
    a.value(yard.material_b);
    a.value(yard.rate);
    a.value(yard.wait_s);
    a.value(yard.ship);
    a.value(yard.launch_failures);
    a.value(yard.short_cycles);
    a.flag(yard.fetch_pending);
}

// Only land units aboard of their own figure carry an extra.
template <typename A>
void io_hold(A& a, FieldRef<A, CargoSlot> hold) {
    a.value(hold.ware);
    a.value(hold.amount);
    a.value(hold.price);
    if (a.version >= kHoldExtra) {
        a.value(hold.reserved);
        if constexpr (A::kReads) {
            // An extra of 0 passes for every ware. Any other must be at most 1023 and lie on a
            // ware of the unit group, so 1023 passes there and 1024 fails. The ware has to be read
            // before this, as its group is looked up here.
            if (hold.reserved != 0 &&
                (hold.reserved > kMostExtra || assets::kWareGroups[hold.ware] != kUnitWares)) {
                a.fail();
            }
        }
    }
}

template <typename A>
void io_stop(A& a, FieldRef<A, RouteStop> stop) {
    a.target(stop.target);
    // Settings beyond the version's count are neither written nor read. With version 1 or 2 the
    // loop ends after entries[2], and entries[3] onwards keep the values of a new ship.
    for (std::size_t k = 0; k < settings_of(a.version); ++k) {
        auto& entry = stop.entries[k];
        a.value(entry.ware);
        a.value(entry.unload);
        a.value(entry.amount);
    }
}

// The tile follows from the fine position, which reading checks first.
void place_on_tile(FieldReader& a, Ship& ship) {
    // The check comes before the casts because 16 bits would turn a negative or too large quotient
    // into some other tile without notice. On failure x and y stay as they were.
    if (ship.fine_x < 0 || ship.fine_x > kMostFine || ship.fine_y < 0 || ship.fine_y > kMostFine) {
        a.fail();
        return;
    }
    ship.x = static_cast<std::uint16_t>(ship.fine_x / World::kFinePerCell);
    ship.y = static_cast<std::uint16_t>(ship.fine_y / World::kFinePerCell);
}
// The tile is not stored, so writing has nothing to do here; the overload lets io_ship make the
// same call in both directions.
void place_on_tile(FieldWriter&, const Ship&) {}

// A ship is plundered only under the white flag.
void io_plundered(FieldWriter& a, const Ship& ship) {
    // A plundered mark without the white flag is written as 0. fleet_version tests the same pair,
    // so such a mark alone does not raise the version.
    a.flag(ship.white_flag && ship.plundered);
}
void io_plundered(FieldReader& a, Ship& ship) {
    // The byte is read whether or not the white flag is set, or the fields after it would be read
    // from the wrong place.
    bool plundered = false;
    a.flag(plundered);
    ship.plundered = ship.white_flag && plundered;
}

template <typename A>
void io_ship(A& a, FieldRef<A, Ship> ship) {
    a.value(ship.id);
    a.string(ship.name);
    a.value(ship.fine_x);
    a.value(ship.fine_y);
    // Has to follow both fine positions, from which reading derives the tile.
    place_on_tile(a, ship);
    a.value(ship.figure);
    a.value(ship.owner);
    // Reading keeps the low three bits, so a stored 9 becomes 1.
    a.masked(ship.direction, kHeadingBits);
    a.value(ship.hit_points);
    a.value(ship.cannons);
    a.list(ship.cargo, hold_size(a.version), [&](auto& hold) { io_hold(a, hold); });
    for (std::size_t s = 0; s < stops_of(a.version); ++s) io_stop(a, ship.route.stops[s]);
    // The mask keeps a stop read from the section within 0 to 7, the range of the eight stops.
    a.masked(ship.route_stop, kStopBits);
    a.flag(ship.route_active);
    a.flag(ship.route_once);
    a.flag(ship.route_failed);
    a.value(ship.route_fail_rounds);
    a.target(ship.target);
    a.target(ship.order_target);
    a.target(ship.previous_target);
    a.flag(ship.white_flag);
    // Must come after white_flag, which the reader's io_plundered uses to decide whether the mark
    // counts.
    if (a.version >= kPlundered) io_plundered(a, ship);
    a.flag(ship.in_repair);
    a.flag(ship.for_sale);
    a.value(ship.sale_factor);
    a.flag(ship.free_trader);
    a.list(ship.trader_goods, kTraderGoodSize, [&](auto& good) {
        a.value(good.price);
        a.value(good.age);
        a.value(good.amount);
    });
    a.value(ship.tools_timer);
    a.value(ship.ore_timer);
    a.value(ship.near_island);
    a.value(ship.export_slot);
    a.value(ship.activity);
    if constexpr (A::kReads) {
        if (ship.activity > kMostActivity) a.fail();
    }
    a.value(ship.run_cells);
    a.value(ship.elapsed_us);
    a.value(ship.duration_us);
    a.value(ship.run_start_x);
    a.value(ship.run_start_y);
    a.bytes(ship.steps);
    a.value(ship.step_index);
    a.value(ship.plan_radius);
    a.value(ship.plan_failures);
    a.value(ship.turn_to);
    a.value(ship.replan_at_us);
}

// io_fleet calls this by one name for both directions, and the overload is chosen by the kind of
// element: a WorldIsland when writing, a pair of number and bits when reading. io_trade_city works
// the same way for cities.
void io_island_entry(FieldWriter& a, const WorldIsland& island) {
    io_island(a, island.number, island.player_bits);
}
void io_island_entry(FieldReader& a, std::pair<std::uint16_t, std::vector<bool>>& entry) {
    io_island(a, entry.first, entry.second);
}

void io_trade_city(FieldWriter& a, const City& city) {
    io_city(a, city.island, city.number, city.trade, city.goodwill, city.trader_coming);
}
void io_trade_city(FieldReader& a, Decoded::FleetPart::CityTrade& entry) {
    io_city(a, entry.island, entry.city, entry.trade, entry.goodwill, entry.trader_booked);
}

// The section's one field list: the writer hands it the World's lists, the
// reader the decoded part's.
template <typename A, typename Islands, typename Cities>
void io_fleet(A& a, FieldRef<A, std::uint32_t> next_ship_id, Islands& islands, Cities& cities,
              FieldRef<A, std::vector<CostBuilding>> yards, FieldRef<A, std::vector<Ship>> ships) {
    // The order of these five is the layout of the section. Moving one of them would make sections
    // already saved unreadable.
    a.value(next_ship_id);
    a.list(islands, island_entry_size(a.version), [&](auto& island) { io_island_entry(a, island); });
    a.list(cities, kCityEntrySize, [&](auto& city) { io_trade_city(a, city); });
    a.list(yards, yard_size(a.version), [&](auto& yard) { io_yard(a, yard); });
    a.list(ships, kShipSize, [&](auto& ship) { io_ship(a, ship); });
}

// Tests the three fields that io_stop stores for a setting. A field added there has to be tested
// here as well, or a setting that has only that field would be lost in a lower version.
bool empty_setting(const RouteEntry& entry) {
    return entry.ware == 0 && entry.unload == 0 && entry.amount == 0;
}

// A stop of some ship's route with a setting past its third.
HALVKIT_UNTRACED bool settings_past_third(const World& world) {
    for (const Ship& ship : world.ships) {
        for (const RouteStop& stop : ship.route.stops) {
            // Index 3 is the fourth setting, the first that versions 1 and 2 leave out.
            for (std::size_t e = 3; e < stop.entries.size(); ++e) {
                if (!empty_setting(stop.entries[e])) return true;
            }
        }
    }
    return false;
}

// A stop of some ship's route past its fourth with anything set, not only its
// target's kind: a route edit may give it settings first.
HALVKIT_UNTRACED bool stops_past_fourth(const World& world) {
    const RouteStop unset{};
    for (const Ship& ship : world.ships) {
        for (std::size_t s = 4; s < ship.route.stops.size(); ++s) {
            if (!(ship.route.stops[s] == unset)) return true;
        }
    }
    return false;
}

}  // namespace

// Untraced, with its tests in plain loops kept in its body: the state hash
// asks it on every call, over every hold and every stop of every ship, and
// its loops run alike for any content.
HALVKIT_UNTRACED std::uint16_t fleet_version(const World& world) {
    // The tests run from the highest version down and the first hit is the answer. A World with
    // both an ordered figure and an island number 300 gets 7, which holds the wide number too.
    for (const CostBuilding& b : world.cost_buildings) {
        if (b.ship_figure != 0) return kOrderedFigure;
    }
    for (const Ship& ship : world.ships) {
        for (const CargoSlot& hold : ship.cargo) {
            if (hold.reserved != 0) return kHoldExtra;
        }
    }
    for (const Ship& ship : world.ships) {
        if (ship.white_flag && ship.plundered) return kPlundered;
    }
    for (const WorldIsland& island : world.islands) {
        if (island.number > 255) return kWideIslands;
    }
    if (world.ships.empty()) return 1;
    // Tested before the stops because it needs the higher version: 3 stores all eight stops as
    // well, while 2 would drop the settings past the third.
    if (settings_past_third(world)) return kEightSettings;
    if (stops_past_fourth(world)) return kEightStops;
    return 1;
}

void write_fleet(Writer& out, const World& world, std::uint16_t version) {
    // The version must not be lower than fleet_version gives for this World, or the fields behind
    // the higher gates are left out without any error.
    FieldWriter a{out, version};
    io_fleet(a, world.next_ship_id, world.islands, world.cities, world.cost_buildings, world.ships);
}

Decoded::FleetPart read_fleet(Reader& in, std::uint16_t version) {
    Decoded::FleetPart part;
    FieldReader a{in, version};
    io_fleet(a, part.next_ship_id, part.island_bits, part.city_trades, part.shipyards, part.ships);
    return part;
}

}  // namespace tavro::sim::save
