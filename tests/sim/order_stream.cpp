/*
 * Turns seeded random draws into orders that fit the current World, mixed with values that match
 * nothing in it. of_kind chooses the order type, and the helpers after it fill single fields,
 * usually from the World's own lists and otherwise from wide ranges. The helpers ending in
 * _in_city start from a real tile or site, so that the fields of one order agree with each other.
 * All draws come from the one generator random_, so adding, removing or reordering a draw changes
 * the orders after it. The World is only read, but its contents also decide which draws are made.
 */
#include "tests/sim/order_stream.h"

#include <algorithm>
#include <iterator>

namespace tavro::sim::fixture {

OrderStream::OrderStream(std::uint64_t seed, std::vector<std::uint32_t> buildings)
    : buildings_(std::move(buildings)) {
    // The second argument is fixed, so the seed alone sets the sequence: two streams with equal
    // seeds and building lists, fed equal Worlds, give equal orders.
    random_.seed(seed, 0x5EED);
    // build_in_city draws an index below the size of this list, so it must not stay empty. The
    // fallback covers 20001 to 20008, the same ids that items() favours.
    if (buildings_.empty()) {
        for (std::uint32_t id = 20001; id <= 20008; ++id) buildings_.push_back(id);
    }
}

// The case numbers are the kinds that the binary form writes as its first byte, so they must keep
// the order of the Command alternatives. Kinds from 23 upward all fall to the default and become a
// cheat. Small fields that the reader limits are drawn with below(limit + 1), which keeps each
// order readable.
Command OrderStream::of_kind(std::size_t kind, const World& world) {
    switch (kind) {
        case 0: {
            // One build in three is made to fit a city; the others combine a player, island and
            // tiles that need not belong together.
            if (chance(3)) {
                BuildOrder o = build_in_city(world);
                o.blueprint_missing = chance(2);
                return o;
            }
            BuildOrder o;
            o.player = player(world);
            o.island = island(world);
            o.items = items();
            // The optional ship is left unset in half of the orders, so that both binary forms
            // occur.
            if (chance(2)) o.ship = ship(world);
            o.face_road = chance(2);
            o.independent_costs = chance(2);
            o.blueprint_missing = chance(2);
            return o;
        }
        case 1: {
            if (chance(3)) return demolish_in_city(world);
            DemolishOrder o;
            o.player = player(world);
            o.island = island(world);
            o.from = tile();
            o.to = tile();
            return o;
        }
        case 2: {
            ShipOrder o;
            o.player = player(world);
            o.ship = ship(world);
            o.target = target(world);
            o.attack = chance(2);
            o.attack_move = chance(2);
            o.queued = chance(2);
            return o;
        }
        case 3: {
            CargoTransfer o;
            o.player = player(world);
            o.ship = ship(world);
            o.ware = byte();
            o.to_ship = chance(2);
            o.amount = random_.next();
            o.slot = byte();
            if (chance(2)) o.city_island = island(world);
            o.city = byte();
            return o;
        }
        case 4: {
            RouteEdit o;
            o.player = player(world);
            o.ship = ship(world);
            // Values 0 to 6, the whole range that reads back; a 7 would make the order unreadable
            // instead of refused by its handler.
            o.op = static_cast<std::uint8_t>(random_.below(7));
            // 255 comes up about one time in four; the other draws give 0 to 9.
            o.stop = chance(4) ? 255 : static_cast<std::uint8_t>(random_.below(10));
            o.slot = static_cast<std::uint8_t>(random_.below(9));
            o.target = target(world);
            o.ware = byte();
            o.unload = chance(2);
            o.amount = random_.next();
            o.once = chance(2);
            return o;
        }
        case 5: {
            TradeSetting o;
            o.player = player(world);
            const auto [i, c] = city(world);
            o.island = i;
            o.city = c;
            o.ware = byte();
            o.mode = static_cast<std::uint8_t>(random_.below(3));
            if (chance(2)) o.price = static_cast<std::uint16_t>(random_.next());
            if (chance(2)) o.amount = random_.next();
            return o;
        }
        case 6: {
            ShipyardOrder o;
            o.player = player(world);
            o.island = island(world);
            o.x = small();
            o.y = small();
            // Half of them name a yard that stands.
            const auto yards = static_cast<std::uint32_t>(
                std::count_if(world.cost_buildings.begin(), world.cost_buildings.end(),
                              [](const CostBuilding& c) { return c.kind == CostBuilding::shipyard; }));
            // Without a yard the second test is not reached, so no number is drawn and below() is
            // not given a bound of 0. The random place from above then stands.
            if (yards != 0 && chance(2)) {
                std::uint32_t pick = random_.below(yards);
                for (const CostBuilding& c : world.cost_buildings) {
                    // pick counts down over shipyards alone, because the || skips the decrement
                    // for other buildings. With pick 1 and the list market, yard A, yard B, the
                    // market leaves pick at 1, yard A lowers it to 0, and yard B is taken.
                    if (c.kind != CostBuilding::shipyard || pick-- != 0) continue;
                    o.island = c.island;
                    o.x = c.x;
                    o.y = c.y;
                    break;
                }
            }
            o.action = static_cast<std::uint8_t>(random_.below(4));
            o.size = static_cast<std::uint8_t>(random_.below(5));
            o.active = chance(2);
            o.repair_ship = ship(world);
            o.figure = random_.below(100);
            return o;
        }
        case 7:
            return ExploreOrder{player(world), ship(world)};
        case 8: {
            DiplomacyOrder o;
            o.player = player(world);
            o.other = player(world);
            o.kind = static_cast<std::uint8_t>(random_.below(9));
            o.level = static_cast<std::uint8_t>(random_.below(4));
            o.friendly = chance(2);
            o.amount = random_.below(20000);
            o.ship = ship(world);
            o.third = player(world);
            return o;
        }
        case 9: {
            SoldierOrder o;
            o.player = player(world);
            // From 0 to 5 units, so an order without units occurs as well.
            const std::uint32_t n = random_.below(6);
            for (std::uint32_t k = 0; k < n; ++k) o.units.push_back(unit(world));
            o.target = target(world);
            o.attack = chance(2);
            o.attack_move = chance(2);
            o.formation = chance(2) ? 255 : byte();
            if (chance(2)) {
                // Offsets are either absent or as many as the units. The casts keep the low 16
                // bits, which gives the full signed range, and the braces fix the order of the two
                // draws.
                for (std::uint32_t k = 0; k < n; ++k) {
                    o.offsets.push_back(UnitOffset{static_cast<std::int16_t>(random_.next()),
                                                   static_cast<std::int16_t>(random_.next())});
                }
            }
            o.queued = chance(2);
            return o;
        }
        case 10: {
            SoldierCommand o;
            o.player = player(world);
            o.unit = unit(world);
            o.kind = static_cast<std::uint8_t>(random_.below(5));
            o.slot = static_cast<std::uint8_t>(random_.below(3));
            o.target = target(world);
            o.on = chance(2);
            o.one_way = chance(2);
            return o;
        }
        case 11: {
            CastleOrder o;
            o.player = player(world);
            o.island = island(world);
            o.x = small();
            o.y = small();
            o.action = static_cast<std::uint8_t>(random_.below(4));
            o.figure = static_cast<std::uint16_t>(random_.below(200));
            o.slot = static_cast<std::uint8_t>(random_.below(10));
            o.target = target(world);
            return o;
        }
        case 12:
            return UnloadOrder{player(world), ship(world), chance(3) ? std::uint8_t{255} : byte()};
        case 13: {
            ProductionSwitch o;
            o.player = player(world);
            o.island = island(world);
            o.x = small();
            o.y = small();
            o.value = chance(2);
            o.second = chance(2);
            return o;
        }
        case 14: {
            CityOrder o;
            // The player and the city come from separate draws, so a city's owner may still be
            // paired with a city of someone else.
            o.player = owner_or_other(world);
            const auto [i, c] = city(world);
            o.island = i;
            o.city = c;
            o.kind = static_cast<std::uint8_t>(random_.below(3));
            // The bound is itself drawn: one time in four the class may be any byte, otherwise it
            // is 0 to 7.
            o.resident_class = static_cast<std::uint8_t>(random_.below(chance(4) ? 256 : 8));
            // A short list makes each of these values come up one time in nine. Drawn from the
            // whole byte range, neighbours such as 63 and 64 or 192 and 193 would be rare.
            constexpr std::uint8_t kTaxes[] = {63, 64, 100, 128, 150, 192, 193, 0, 255};
            o.tax = kTaxes[random_.below(std::size(kTaxes))];
            o.lock = chance(2);
            o.name = name();
            return o;
        }
        case 15: {
            ShipCommand o;
            o.player = player(world);
            o.ship = ship(world);
            o.kind = static_cast<std::uint8_t>(random_.below(12));
            o.slot = byte();
            o.price_factor = static_cast<std::uint16_t>(random_.below(400));
            o.name = name();
            o.white_flag = chance(2);
            o.x = small();
            o.y = small();
            o.count = byte();
            return o;
        }
        case 16: {
            GameSpeedOrder o;
            o.player = player(world);
            // Pauses are short: most speed orders resume or set a speed.
            o.kind = static_cast<std::uint8_t>(chance(4) ? 1 : chance(3) ? 0 : 2);
            // The speed is 0 in a quarter of the draws, any number in three sixteenths, and 0 to 9
            // in the remaining nine sixteenths.
            o.speed = chance(4) ? 0 : chance(4) ? random_.next() : random_.below(10);
            return o;
        }
        case 17:
            return PlayerRename{player(world), name()};
        case 18: {
            PlayerControl o;
            o.player = player(world);
            o.computer = chance(2);
            // The draw is widened before 2^31 is taken off, so negative ids occur too: a draw of 0
            // gives -2147483648.
            o.player_id = chance(2) ? 0 : static_cast<std::int64_t>(random_.next()) - (1ll << 31);
            return o;
        }
        case 19:
            return GateOrder{player(world), chance(2)};
        case 20: {
            CartRequest o;
            o.player = player(world);
            const auto [i, c] = city(world);
            o.island = i;
            o.city = c;
            o.to_x = small();
            o.to_y = small();
            o.from_x = small();
            o.from_y = small();
            o.another = chance(2);
            return o;
        }
        case 21: {
            if (chance(2)) return blueprints_in_city(world);
            BlueprintOrder o;
            o.player = player(world);
            o.kind = static_cast<std::uint8_t>(random_.below(4));
            o.island = island(world);
            o.items = items();
            o.from = tile();
            o.to = tile();
            o.city = chance(2) ? 255 : byte();
            o.on = chance(2);
            return o;
        }
        case 22: {
            if (chance(2)) return move_in_city(world);
            MoveOrder o;
            o.player = player(world);
            o.island = island(world);
            o.from = tile();
            o.to_x = small();
            o.to_y = small();
            o.rotation = byte();
            o.face_road = chance(2);
            return o;
        }
        default:
            return cheat(world);
    }
}

// Reads the present relation first and then picks a level that follows from it. The two players
// are drawn independently, so they can be the same one or lie outside the World's list, and
// relation() is asked about such indexes too.
DiplomacyOrder OrderStream::diplomacy(const World& world) {
    DiplomacyOrder o;
    o.player = player(world);
    o.other = player(world);
    o.kind = static_cast<std::uint8_t>(random_.below(9));
    const Relation& r = world.diplomacy.relation(o.player, o.other);
    // Kind 0 looks at peace and kind 1 at trade; all later kinds use the alliance state, even
    // where the level may not matter to them.
    const std::uint8_t state = o.kind == 0 ? r.peace : o.kind == 1 ? r.trade : r.alliance;
    constexpr std::uint8_t kNext[] = {1, 0, 3, 0};
    // kNext maps state 0 to 1, 1 to 0, 2 to 3 and 3 to 0. A trade state of 2 therefore gives level
    // 3, unless the one in four chance replaces it with any level from 0 to 3. The mask keeps the
    // index inside the four entries.
    o.level = chance(4) ? static_cast<std::uint8_t>(random_.below(4)) : kNext[state & 3];
    o.friendly = chance(2);
    // Three draws in four give 1 to 600, so zero comes only from the wide range.
    o.amount = chance(4) ? random_.below(20000) : 1 + random_.below(600);
    o.ship = ship_of(world, o.player);
    o.third = player(world);
    return o;
}

TradeSetting OrderStream::trade_setting(const World& world) {
    TradeSetting o;
    o.player = owner_or_other(world);
    const auto [i, c] = city(world);
    o.island = i;
    o.city = c;
    // Seven draws in eight give a ware from 2 to 24; the rest give any byte.
    o.ware = chance(8) ? byte() : static_cast<std::uint8_t>(2 + random_.below(23));
    o.mode = static_cast<std::uint8_t>(random_.below(3));
    if (chance(2)) o.price = static_cast<std::uint16_t>(chance(4) ? random_.next() : random_.below(1000));
    // The usual amounts run from 0 to 3199, just short of 100 * 32. One in four of those set is
    // any number the generator gives.
    if (chance(2)) o.amount = chance(4) ? random_.next() : random_.below(100 * 32);
    return o;
}

// Collects the owner's ships and picks one evenly. An owner without ships, or a one in four
// chance, falls back to ship(), which may still return one of the owner's or an id that no ship
// has.
std::uint32_t OrderStream::ship_of(const World& world, std::uint8_t owner) {
    std::vector<std::uint32_t> own;
    for (const Ship& s : world.ships) {
        if (s.owner == owner) own.push_back(s.id);
    }
    if (own.empty() || chance(4)) return ship(world);
    return own[random_.below(static_cast<std::uint32_t>(own.size()))];
}

// Of eight equal outcomes, five give a valid index, and one each gives 255, the first index past
// the end and any byte. With two players these are 0 or 1, 255, 2, and 0 to 255.
std::uint8_t OrderStream::player(const World& world) {
    const auto n = static_cast<std::uint32_t>(world.players.size());
    switch (random_.below(8)) {
        case 0:
            return 255;
        case 1:
            return static_cast<std::uint8_t>(n);
        case 2:
            return byte();
        default:
            // Without players there is no valid index to draw, so 255 stands in and below() is not
            // called with 0.
            return n == 0 ? std::uint8_t{255} : static_cast<std::uint8_t>(random_.below(n));
    }
}

// Half of the draws choose a city and take its owner, so a player with more cities comes up more
// often. Without cities it is the same as player().
std::uint8_t OrderStream::owner_or_other(const World& world) {
    if (!world.cities.empty() && chance(2)) {
        return world.cities[random_.below(static_cast<std::uint32_t>(world.cities.size()))].owner;
    }
    return player(world);
}

std::uint16_t OrderStream::island(const World& world) {
    const auto n = static_cast<std::uint32_t>(world.islands.size());
    if (n == 0 || chance(4)) {
        // The first index past the end tests the exact bound; the other half can be any 16-bit
        // value.
        return chance(2) ? static_cast<std::uint16_t>(n) : static_cast<std::uint16_t>(random_.next());
    }
    return static_cast<std::uint16_t>(random_.below(n));
}

// Returns an island and number that belong to one city three times in four. Otherwise the two are
// drawn apart and rarely name a city.
std::pair<std::uint16_t, std::uint8_t> OrderStream::city(const World& world) {
    if (world.cities.empty() || chance(4)) {
        return {island(world), byte()};
    }
    const City& c = world.cities[random_.below(static_cast<std::uint32_t>(world.cities.size()))];
    return {c.island, c.number};
}

// Without ships the chance is not drawn at all, so an empty World and one with ships use up the
// generator differently.
std::uint32_t OrderStream::ship(const World& world) {
    if (world.ships.empty() || chance(4)) {
        return random_.next();
    }
    return world.ships[random_.below(static_cast<std::uint32_t>(world.ships.size()))].id;
}

std::uint32_t OrderStream::unit(const World& world) {
    if (world.soldiers.empty() || chance(4)) {
        return random_.below(1000);
    }
    return world.soldiers[random_.below(static_cast<std::uint32_t>(world.soldiers.size()))].id;
}

// Both coordinates run from -10 to 49, which reaches past the upper left edge of a map and beyond
// the lower right of a small one. The braces make x the first draw.
TilePos OrderStream::tile() {
    return TilePos{static_cast<std::int32_t>(random_.below(60)) - 10,
                   static_cast<std::int32_t>(random_.below(60)) - 10};
}

Target OrderStream::target(const World& world) {
    Target t;
    // Stops at 6 because a target of kind 7 does not read back. The other fields are filled
    // whatever the kind, so many of them do not fit it.
    t.kind = static_cast<std::uint8_t>(random_.below(7));
    t.island = island(world);
    t.city = byte();
    t.x = small();
    t.y = small();
    t.id = ship(world);
    t.extra = chance(2) ? 0 : random_.next();
    return t;
}

// Gives 0 to 4 items at -5 to 34 in both directions, half of them with ids from 20001 to 20008.
// Rotation may be any byte here, while build_in_city stays within 0 to 3.
std::vector<BuildItem> OrderStream::items() {
    std::vector<BuildItem> list(random_.below(5));
    for (BuildItem& item : list) {
        item.building = chance(2) ? 20001 + random_.below(8) : random_.next();
        item.x = static_cast<std::int32_t>(random_.below(40)) - 5;
        item.y = static_cast<std::int32_t>(random_.below(40)) - 5;
        item.rotation = byte();
        item.animation = byte();
    }
    return list;
}

CheatOrder OrderStream::cheat(const World& world) {
    CheatOrder o;
    o.player = player(world);
    o.kind = static_cast<std::uint8_t>(random_.below(5));
    // Each of the two fixed codes comes up in a third of the draws, the second as one half of the
    // remaining two thirds, and any number fills the last third.
    o.code = chance(3) ? 947 : chance(2) ? 9573 : random_.next();
    o.ware = chance(2) ? static_cast<std::uint8_t>(2 + random_.below(23)) : byte();
    if (chance(3)) o.ship = ship(world);
    o.cell_x = small();
    o.cell_y = small();
    // The tile is drawn whether or not it is used, so the chance after it does not alter how many
    // numbers this step takes.
    const auto at = city_tile(world);
    if (at && chance(2)) {
        // city_tile has already checked that the city's island exists, so the index is valid.
        // Cells count across the whole World: tile 4 of an island whose x is 30 becomes cell 34.
        const WorldIsland& island = world.islands[at->first->island];
        o.cell_x = island.x + static_cast<std::uint32_t>(at->second.x);
        o.cell_y = island.y + static_cast<std::uint32_t>(at->second.y);
    }
    // This runs last so that it can replace a city cell. The loop does not stop at a hit, so with
    // several cratered islands the last one chosen wins. The maximum with 1 keeps the bound above
    // zero for an island without width or height.
    for (const WorldIsland& island : world.islands) {
        if (!island.craters.empty() && o.kind == 4 && chance(2)) {
            o.cell_x = island.x + random_.below(std::max<std::uint32_t>(island.width, 1));
            o.cell_y = island.y + random_.below(std::max<std::uint32_t>(island.height, 1));
        }
    }
    return o;
}

// Chooses the city first and then scans its island's map for tiles with its number, each equally
// likely. A chosen city without land gives nothing, even if another city holds some. The pointer
// refers into world.cities, so it is good only until that list changes.
std::optional<std::pair<const City*, TilePos>> OrderStream::city_tile(const World& world) {
    if (world.cities.empty()) return std::nullopt;
    const City& c = world.cities[random_.below(static_cast<std::uint32_t>(world.cities.size()))];
    if (c.island >= world.islands.size()) return std::nullopt;
    const IslandMap& map = world.islands[c.island].map;
    std::vector<TilePos> held;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            if (map.cell(x, y).city == c.number) {
                held.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            }
        }
    }
    if (held.empty()) return std::nullopt;
    return std::pair{&c, held[random_.below(static_cast<std::uint32_t>(held.size()))]};
}

// Places 1 to 6 buildings up to 4 tiles from one city tile in each direction. Positions are not
// checked against the map or each other, so near an edge they may be negative, and items may
// overlap. Without a tile the order keeps its defaults.
BuildOrder OrderStream::build_in_city(const World& world) {
    BuildOrder o;
    const auto at = city_tile(world);
    if (!at) return o;
    o.player = at->first->owner;
    o.island = at->first->island;
    o.face_road = chance(4);
    const std::uint32_t n = 1 + random_.below(6);
    for (std::uint32_t k = 0; k < n; ++k) {
        BuildItem item;
        item.building = buildings_[random_.below(static_cast<std::uint32_t>(buildings_.size()))];
        item.x = at->second.x + static_cast<std::int32_t>(random_.below(9)) - 4;
        item.y = at->second.y + static_cast<std::int32_t>(random_.below(9)) - 4;
        item.rotation = static_cast<std::uint8_t>(random_.below(4));
        o.items.push_back(item);
    }
    return o;
}

BlueprintOrder OrderStream::blueprints_in_city(const World& world) {
    BlueprintOrder o;
    const auto at = city_tile(world);
    if (!at) return o;
    // Drawn before the kind is known, so the draws it takes are the same for all kinds; the items
    // are kept for kind 0 alone.
    const BuildOrder placed = build_in_city(world);
    o.player = at->first->owner;
    o.kind = static_cast<std::uint8_t>(random_.below(4));
    o.island = at->first->island;
    if (o.kind == 0) o.items = placed.items;
    o.from = at->second;
    // The second corner lies up to 6 tiles away on either side, so the pair is not sorted and to
    // may be smaller than from.
    o.to = TilePos{at->second.x + static_cast<std::int32_t>(random_.below(13)) - 6,
                   at->second.y + static_cast<std::int32_t>(random_.below(13)) - 6};
    o.city = chance(2) ? at->first->number : std::uint8_t{255};
    o.on = !chance(3);
    return o;
}

// Lists the houses and the productions in use, picks one as the start, and then looks up who owns
// the tile there. Without any site the order keeps its defaults.
MoveOrder OrderStream::move_in_city(const World& world) {
    MoveOrder o;
    std::vector<std::pair<std::uint16_t, TilePos>> sites;
    for (const House& h : world.houses) sites.push_back({h.island, {h.x, h.y}});
    for (const Production& p : world.productions) {
        if (p.in_use != 0) sites.push_back({p.island, {p.x, p.y}});
    }
    if (sites.empty()) return o;
    const auto [island, from] = sites[random_.below(static_cast<std::uint32_t>(sites.size()))];
    o.island = island;
    o.from = from;
    // A first choice, kept when the chance below fails, the site lies off its map, or its tile
    // names no city.
    o.player = player(world);
    if (island < world.islands.size() && !chance(4)) {
        const IslandMap& map = world.islands[island].map;
        // cell() is asked only for places inside the map. Widening x and y to 64 bits compares
        // them with the map's size by value, without mixing signed and unsigned.
        if (from.x >= 0 && from.y >= 0 && std::int64_t{from.x} < map.width &&
            std::int64_t{from.y} < map.height) {
            const std::uint8_t c =
                map.cell(static_cast<std::uint32_t>(from.x), static_cast<std::uint32_t>(from.y)).city;
            if (const City* owner = world.city(island, c)) o.player = owner->owner;
        }
    }
    // One decision covers both coordinates, so a move goes nearby or far off as a whole.
    const bool far = chance(6);
    // The target is unsigned, so a nearby move is held at 0. From x 2 with a draw of 0 the sum is
    // -4, which would otherwise turn into 4294967292.
    o.to_x = far ? random_.next()
                 : static_cast<std::uint32_t>(
                       std::max(0, from.x + static_cast<std::int32_t>(random_.below(13)) - 6));
    o.to_y = far ? random_.next()
                 : static_cast<std::uint32_t>(
                       std::max(0, from.y + static_cast<std::int32_t>(random_.below(13)) - 6));
    o.rotation = static_cast<std::uint8_t>(random_.below(4));
    o.face_road = chance(2);
    return o;
}

DemolishOrder OrderStream::demolish_in_city(const World& world) {
    DemolishOrder o;
    const auto at = city_tile(world);
    if (!at) return o;
    o.player = chance(4) ? player(world) : at->first->owner;
    o.island = at->first->island;
    o.from = at->second;
    // Half of the orders cover the single tile; the others stretch up to 3 tiles to either side,
    // so the corners may come in any order.
    o.to = chance(2) ? at->second
                     : TilePos{at->second.x + static_cast<std::int32_t>(random_.below(7)) - 3,
                               at->second.y + static_cast<std::int32_t>(random_.below(7)) - 3};
    return o;
}

// Four of the eight outcomes give plain lowercase names. The others are an empty name, one of 41
// bytes, just past the longest plain one, one that ends in a control byte, and one of 255 bytes,
// the longest that the binary form can carry.
std::string OrderStream::name() {
    switch (random_.below(8)) {
        case 0:
            return {};
        case 1:
            return std::string(41, 'n');
        case 2:
            return "Hafen\x1F";
        case 3:
            return std::string(255, 'z');
        default: {
            std::string text(1 + random_.below(40), 'a');
            for (char& c : text) c = static_cast<char>('a' + random_.below(26));
            return text;
        }
    }
}

}  // namespace tavro::sim::fixture
