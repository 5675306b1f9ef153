/*
 * Changes the buildings, land and cities of one island while keeping the map, the world's records
 * and the event list in step. Registering and removing buildings changes records at once, but
 * effects on territory, services and growth are only noted in flags and city sets. finish() then
 * settles them in one go: it drops growth entries, passes land on, dissolves cities, updates
 * services and reports changed territories. Callers therefore make their changes first and call
 * finish() last. Removal leaves the map alone, so whoever removes a building must also write a new
 * one, a ruin or the ground.
 */
#include "sim/construction/builder.h"

#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "sim/construction/build_check.h"
#include "sim/construction/demolition.h"
#include "sim/disasters/disasters.h"
#include "sim/paths/catchment.h"
#include "sim/towns/growth.h"
#include "sim/towns/house_services.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using namespace production_kind;

// City numbers have to stay below 32, because each one is also a bit position in the 32-bit
// coverage masks.
constexpr std::uint8_t kMostCities = 31;     // city numbers 0 to 30
constexpr std::uint8_t kCoveredCities = 32;  // the coverage masks hold cities 0 to 31
constexpr std::uint8_t kReexamined = 7;      // cities above lose no land by coverage
constexpr std::uint32_t kGrass = 22722;
constexpr std::uint8_t kNewHouseDistance = 6;
constexpr std::uint8_t kTax = 128;

bool is_tower(const assets::BuildingType& type) {
    return type.kind == building_kind::kTower || type.kind == building_kind::kShoreTower;
}

// Accepts null, which the ground lookup in destroy gives for tiles off the map.
bool beach_piece(const assets::BuildingType* type) {
    return type != nullptr && type->kind >= 23 && type->kind <= 27;
}

// Both halves are set and cleared together. A city without them is a candidate for
// dissolve_landless_cities.
bool has_kontor_position(const City& city) {
    return city.kontor_x.has_value() && city.kontor_y.has_value();
}

// World records hold 16-bit coordinates. Without this test 65536 would be cut to 0 and name
// another tile.
bool fits_u16(TilePos tile) {
    return tile.x >= 0 && tile.y >= 0 && tile.x <= 0xFFFF && tile.y <= 0xFFFF;
}

}  // namespace

// growth_mark remembers how many growth entries existed at the start, so finish can tell old
// fields from those planted since. map_ points into world.islands, whose elements must not move
// while the Builder lives.
Builder::Builder(World& w, const assets::BuildingTable& table, std::uint16_t isle,
                 std::vector<ConstructionEvent>* sink)
    : world(w), buildings(table), island(isle), events(sink), growth_mark(w.growth.entries.size()) {
    if (isle < w.islands.size()) {
        map_ = &w.islands[isle].map;
    }
}

void Builder::emit(const ConstructionEvent& event) {
    if (events != nullptr) {
        events->push_back(event);
    }
}

// Takes 64-bit values so that callers can ask about positions such as -1 without wrapping. It is
// false everywhere when the island has no map, so a true result also allows map_ to be used.
bool Builder::on_map(std::int64_t x, std::int64_t y) const {
    return map_ != nullptr && x >= 0 && y >= 0 && x < map_->width && y < map_->height;
}

const assets::BuildingType* Builder::type_at(std::int64_t x, std::int64_t y) const {
    if (!on_map(x, y)) {
        return nullptr;
    }
    return type_of_cell(buildings, map_->cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
}

// --- construction -------------------------------------------------------------------

std::uint8_t Builder::found(std::uint8_t player, std::int32_t x, std::int32_t y,
                            const std::vector<std::string>& names, std::uint64_t classes, bool kontor) {
    // Takes the lowest number free on this island, so numbers of dissolved cities are used again.
    // With all 31 taken it returns kNoCity and has changed nothing.
    std::uint8_t number = kNoCity;
    for (std::uint8_t n = 0; n < kMostCities; ++n) {
        if (world.city(island, n) == nullptr) {
            number = n;
            break;
        }
    }
    if (number == kNoCity) {
        return kNoCity;
    }
    City city;
    city.island = island;
    city.number = number;
    city.owner = player;
    if (!names.empty()) {
        // Searches from the cursor for a name that no city in the world bears, on any island. With
        // three names, cursor 2 and the last name in use, it wraps to index 0 and leaves the
        // cursor at 1. If all are in use, the name at the cursor is given again.
        const std::size_t count = names.size();
        const std::size_t start = world.city_name_cursor % count;
        const auto borne = [this](const std::string& name) {
            return std::any_of(world.cities.begin(), world.cities.end(),
                               [&name](const City& c) { return c.name == name; });
        };
        std::size_t chosen = start;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = (start + i) % count;
            if (!borne(names[at])) {
                chosen = at;
                break;
            }
        }
        city.name = names[chosen];
        world.city_name_cursor = chosen + 1 == count ? 0 : static_cast<std::uint32_t>(chosen + 1);
    }
    // Each list has one entry per resident class, except the upgrade slots, which have one more.
    city.residents.assign(classes, 0);
    city.class_satisfaction.assign(classes, 0);
    city.tax_rates.assign(classes, kTax);
    city.upgrade_slots.assign(classes + 1, City::UpgradeSlot{});
    if (kontor) {
        city.kontor_x = static_cast<std::uint16_t>(x);
        city.kontor_y = static_cast<std::uint16_t>(y);
    }
    // The city is moved away here, so the event below uses the separate number.
    world.add_city(std::move(city));
    if (player < world.players.size() && world.players[player].kind != PlayerKind::nobody &&
        island < world.islands.size()) {
        world.islands[island].set_settled(player);
    }
    ConstructionEvent event;
    event.kind = ConstructionEvent::Kind::city_founded;
    event.island = island;
    event.x = x;
    event.y = y;
    event.city = number;
    emit(event);
    return number;
}

// Creates the records that go with the building's production kind and notes what finish must
// update. The city must already exist. It does not touch the map, and destroy uses it for ruins as
// well.
void Builder::register_building(const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                                std::uint8_t city_number, std::uint32_t random,
                                const std::optional<Production>& carried) {
    City* city = world.city(island, city_number);
    // Without a city, or with a position that 16 bits cannot hold, no record is made.
    if (city == nullptr || !fits_u16({x, y})) {
        return;
    }
    const auto ux = static_cast<std::uint16_t>(x);
    const auto uy = static_cast<std::uint16_t>(y);
    const std::int32_t k = type.production_kind;
    if ((k >= 1 && k <= kKontor) || (k >= 17 && k <= 27) || k == 30) {
        Production production;
        production.island = island;
        production.x = ux;
        production.y = uy;
        production.in_use = 1;
        production.on = 1;
        // An upgrade keeps its switch, stores, work and time; a new building starts switched on
        // with the record's default values.
        if (carried) {
            production.on = carried->on;
            production.input1 = carried->input1;
            production.input2 = carried->input2;
            production.output = carried->output;
            production.work = carried->work;
            production.time = carried->time;
        }
        world.set_production(production);
        // These two shape the territory: finish will run the land passes, update the city's
        // services and send a territory event for it.
        if (k == kMarket || k == kKontor) {
            territory_dirty = true;
            touched.insert(city_number);
            territory.insert(city_number);
        }
        if (k == kKontor) {
            // The first Kontor fixes the city's position; a further one leaves it as it is.
            if (!has_kontor_position(*city)) {
                city->kontor_x = ux;
                city->kontor_y = uy;
            }
            trim_trade_settings(*city, type);
        }
        if (k >= kFirstPublic && k <= kLastPublic) {
            touched.insert(city_number);
        }
    } else if (k == kGrowing) {
        // Spreads fields of one type over three neighbouring growth classes: random 17 with class
        // 4 gives 2 + 4 = 6. The cap keeps the class within 0 to 31.
        const std::uint32_t growth_class = std::min<std::uint32_t>(random % 3 + type.growth_class, 31);
        push_growth(world, island, ux, uy, growth_class);
    } else if (k == kHouse) {
        House house;
        house.island = island;
        house.x = ux;
        house.y = uy;
        house.city = city_number;
        house.resident_class = type.resident_class;
        // The house starts with one unit of residents, and the city's count rises by 1 because it
        // is kept in units. Both must change together, since remove and lose_tile later divide by
        // kResidentUnit to take them off again.
        house.residents = kResidentUnit;
        house.group = static_cast<std::uint8_t>(random & 15);
        house.market_distance = kNewHouseDistance;
        world.add_house(house);
        raise_residents(*city, type.resident_class, 1);
        touched.insert(city_number);
    } else if (k == kShipyard || k == kMilitary) {
        CostBuilding building;
        building.kind = k == kShipyard ? CostBuilding::shipyard : CostBuilding::military;
        building.island = island;
        building.x = ux;
        building.y = uy;
        building.flag = k == kShipyard ? 0 : 1;
        world.add_cost_building(building);
    } else if (k == kWatchTower) {
        territory_dirty = true;
    }
    // Stands outside the chain because towers are told by their kind, whatever their production
    // kind.
    if (is_tower(type)) {
        territory_dirty = true;
    }
}

// Removes the records of buildings whose origin lies inside the footprint; one that merely reaches
// in from outside stays. The map is not changed. If several had a production record, the last one
// met, row by row, is returned.
std::optional<Production> Builder::unregister(const Footprint& footprint) {
    std::optional<Production> last;
    handled_.clear();
    const std::int64_t x0 = footprint.x;
    const std::int64_t y0 = footprint.y;
    const std::int64_t x1 = x0 + footprint.width;
    const std::int64_t y1 = y0 + footprint.height;
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            if (!on_map(x, y)) {
                continue;
            }
            const std::optional<BuildingAt> b = building_at(
                world, buildings, island, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            // The map still shows a removed building, so a 2 by 2 building turns up on four tiles.
            // The list of origins makes sure that it is removed once.
            if (!b || b->origin.x < x0 || b->origin.x >= x1 || b->origin.y < y0 || b->origin.y >= y1 ||
                std::find(handled_.begin(), handled_.end(), b->origin) != handled_.end()) {
                continue;
            }
            handled_.push_back(b->origin);
            if (std::optional<Production> production = remove(*b)) {
                last = production;
            }
        }
    }
    return last;
}

// Call it after register_building, otherwise the event cannot name the new production record. The
// event is also returned, so the caller can derive another from it.
ConstructionEvent Builder::placed(const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                                  std::uint8_t city) {
    ConstructionEvent event;
    event.kind = ConstructionEvent::Kind::placed;
    event.island = island;
    event.x = x;
    event.y = y;
    event.city = city;
    if (fits_u16({x, y})) {
        event.production =
            world.production_index(island, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    }
    event.type = &type;
    emit(event);
    return event;
}

// Gives one tile to another city, or to nobody when the number is kNoCity. A house on the tile
// changes city as a whole.
void Builder::lose_tile(std::uint32_t x, std::uint32_t y, std::uint8_t city_number) {
    if (!on_map(x, y)) {
        return;
    }
    const TilePos tile{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    const std::optional<BuildingAt> b = building_at(world, buildings, island, tile);
    if (city_number == kNoCity) {
        // destroy writes the old city back over the footprint, so the tile has to be cleared after
        // it.
        if (b && territory_building(buildings, *b->type)) {
            destroy(*b);
        }
        map_->set_owner(x, y, kNoCity, kNoCity);
        return;
    }
    City* to = world.city(island, city_number);
    map_->set_owner(x, y, to != nullptr ? to->owner : kNoCity, city_number);
    if (!b || !fits_u16(b->origin)) {
        return;
    }
    const auto ox = static_cast<std::uint16_t>(b->origin.x);
    const auto oy = static_cast<std::uint16_t>(b->origin.y);
    House* house = world.house(island, ox, oy);
    // The first tile of a house to change city moves the whole house. Its other tiles then find
    // the new number here and stop, so residents are moved once.
    if (house == nullptr || house->city == city_number) {
        return;
    }
    // The house and its residents move with the land; the old city's upgrade
    // slots let go of it.
    const std::uint32_t residents = house->residents / kResidentUnit;
    if (City* from = world.city(island, house->city)) {
        lower_residents(*from, house->resident_class, residents);
        free_upgrade_slots(*from, ox, oy);
    }
    if (to != nullptr) {
        raise_residents(*to, house->resident_class, residents);
    }
    // The old city is noted before house->city is overwritten; both need their services updated.
    touched.insert(house->city);
    touched.insert(city_number);
    house->city = city_number;
}

// --- finishing ----------------------------------------------------------------------

std::uint8_t Builder::successor(std::uint8_t c, std::uint32_t mask, std::uint32_t standing) const {
    // Picks who gets a tile that city c loses, from the cities whose bits are set in mask. Another
    // city of the same owner comes first, even if a foreign one has a lower number. Within each
    // group the lowest number wins.
    const City* city = world.city(island, c);
    if (city == nullptr) {
        return kNoCity;
    }
    const std::uint8_t owner = city->owner;
    for (std::uint8_t m = 0; m < kCoveredCities; ++m) {
        if (m == c || (mask >> m & 1) == 0) {
            continue;
        }
        const City* other = world.city(island, m);
        if (other != nullptr && other->owner == owner) {
            return m;
        }
    }
    // Land of an owner who is neither an active player nor neutral does not go to foreign cities;
    // it falls to nobody.
    if (owner >= world.players.size() || (world.players[owner].kind == PlayerKind::nobody &&
                                          !world.acts_as(owner, FactionBehaviour::neutral))) {
        return kNoCity;
    }
    // A foreign city must also be in the standing mask, which the owner's own cities above need
    // not be.
    const std::uint32_t held = mask & standing;
    for (std::uint8_t m = 0; m < kCoveredCities; ++m) {
        if (m != c && (held >> m & 1) != 0) {
            return m;
        }
    }
    return kNoCity;
}

// Cells of cities 0 to 7 that no territory covers any more pass to a
// neighbouring city or to none.
void Builder::pass_uncovered_land() {
    // One mask per cell, row by row, with bit n for city n. It is worked out once, so tiles handed
    // over in the loop do not affect later decisions.
    const std::vector<std::uint32_t> cover = territory_coverage(world, buildings, island, {}, true);
    const std::uint32_t standing = standing_cities(world, buildings, island, {});
    const std::uint32_t width = map_->width;
    for (std::uint32_t y = 0; y < map_->height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t c = map_->cell(x, y).city;
            const std::uint32_t mask = cover[static_cast<std::size_t>(y) * width + x];
            // kNoCity lies above the limit too, so unowned cells are skipped here and the shift
            // stays within 32 bits.
            if (c > kReexamined || (mask >> c & 1) != 0) {
                continue;
            }
            lose_tile(x, y, successor(c, mask, standing));
        }
    }
}

// Cities left without a Kontor are given up, except a neutral town that still
// holds land.
void Builder::dissolve_landless_cities() {
    // The numbers are gathered first, because dissolve_city removes entries from world.cities
    // while this loop would still be walking it.
    std::vector<std::uint8_t> doomed;
    for (const City& city : world.cities) {
        if (city.island != island || has_kontor_position(city)) {
            continue;
        }
        if (world.acts_as(city.owner, FactionBehaviour::neutral) &&
            std::any_of(map_->cells.begin(), map_->cells.end(),
                        [&city](const MapCell& cell) { return cell.city == city.number; })) {
            continue;
        }
        doomed.push_back(city.number);
    }
    for (const std::uint8_t number : doomed) {
        dissolve_city(number);
    }
}

bool Builder::defended(std::uint8_t city) const {
    return !city_defenceless(world, buildings, island, city);
}

// A city of a person or computer that lost its last defence gives its land up
// to the neighbours whose territory reaches it, all but its Kontor.
void Builder::pass_undefended_land() {
    CitySet undefended;
    defence_lost.for_each([&](std::uint8_t d) {
        // Keeps numbers that have no bit in the masks, kNoCity among them, out of the set.
        if (d >= kCoveredCities) {
            return;
        }
        const City* city = world.city(island, d);
        if (city == nullptr || city->owner >= world.players.size() ||
            world.players[city->owner].kind == PlayerKind::nobody) {
            return;
        }
        // Being listed in defence_lost is just a reason to look; a city that still has another
        // defence keeps its land.
        if (!defended(d)) {
            undefended.insert(d);
        }
    });
    defence_lost.clear();
    if (undefended.empty()) {
        return;
    }
    // Worked out afresh, since the two passes before this one may have moved land or dissolved
    // cities.
    const std::vector<std::uint32_t> cover = territory_coverage(world, buildings, island, {}, true);
    const std::uint32_t standing = standing_cities(world, buildings, island, {});
    const std::uint32_t width = map_->width;
    for (std::uint32_t y = 0; y < map_->height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t u = map_->cell(x, y).city;
            if (!undefended.contains(u)) {
                continue;
            }
            const City* city = world.city(island, u);
            if (city == nullptr) {
                continue;
            }
            const std::uint8_t owner = city->owner;
            if (has_kontor_position(*city)) {
                const std::optional<BuildingAt> b = building_at(
                    world, buildings, island, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
                // Compares the building's origin, so every tile of the Kontor stays, not just its
                // corner.
                if (b && b->origin == TilePos{*city->kontor_x, *city->kontor_y}) {
                    continue;
                }
            }
            // Unlike in successor, cities of the same owner must be standing here as well.
            const std::uint32_t held = cover[static_cast<std::size_t>(y) * width + x] & standing;
            std::uint8_t to = kNoCity;
            for (std::uint8_t m = 0; m < kCoveredCities && to == kNoCity; ++m) {
                if (m == u || (held >> m & 1) == 0) {
                    continue;
                }
                const City* other = world.city(island, m);
                if (other != nullptr && other->owner == owner) {
                    to = m;
                }
            }
            const bool anyone =
                owner < world.players.size() && (world.players[owner].kind != PlayerKind::nobody ||
                                                 world.acts_as(owner, FactionBehaviour::neutral));
            // Foreign cities get their turn when the loop above found none of the same owner, and
            // again the lowest number wins.
            for (std::uint8_t m = 0; m < kCoveredCities && to == kNoCity && anyone; ++m) {
                if (m != u && (held >> m & 1) != 0) {
                    to = m;
                }
            }
            // A tile that no other standing city covers stays with the undefended city, where
            // pass_uncovered_land would give it to nobody.
            if (to == kNoCity) {
                continue;
            }
            lose_tile(x, y, to);
            territory.insert(u);
            territory.insert(to);
            touched.insert(u);
            touched.insert(to);
        }
    }
}

// Settles everything noted since the last call, then resets the notes so that the Builder can be
// used again. Until it has run, services and growth entries can lag behind the buildings.
void Builder::finish() {
    // The mark separates old entries from new ones: a field removed and replanted on the same tile
    // loses its old entry and keeps the new one.
    forget_growth(world, island, removed_fields, growth_mark);
    removed_fields.clear();
    if (territory_dirty && map_ != nullptr) {
        // Fields that lose their land below are gone too; the growth entries
        // the passes themselves restore stay.
        const std::uint64_t mark = world.growth.entries.size();
        // The order matters: whether a neutral town still holds land is known only after uncovered
        // tiles are gone, and undefended land is shared out among the cities that remain.
        pass_uncovered_land();
        dissolve_landless_cities();
        pass_undefended_land();
        forget_growth(world, island, removed_fields, mark);
        removed_fields.clear();
    }
    if (!touched.empty()) {
        // Once territory has changed, the whole island is updated; otherwise the touched cities
        // are enough.
        if (territory_dirty) {
            update_services(world, buildings, island);
        } else {
            update_services(world, buildings, island, touched);
        }
    }
    // Sent after the passes and the services, so the events describe the settled state.
    territory.for_each([this](std::uint8_t city) {
        ConstructionEvent event;
        event.kind = ConstructionEvent::Kind::territory_changed;
        event.island = island;
        event.city = city;
        emit(event);
    });
    territory_dirty = false;
    touched.clear();
    territory.clear();
    defence_lost.clear();
    growth_mark = world.growth.entries.size();
}

// --- removal ------------------------------------------------------------------------

std::optional<Production> Builder::remove(const BuildingAt& b) {
    // Takes the building out of the world's records and notes the follow-up work for finish, but
    // leaves its tiles on the map. The removed production record is returned, so that an upgrade
    // can carry it over.
    const assets::BuildingType& type = *b.type;
    const std::int32_t k = type.production_kind;
    if (const City* city = world.city(island, b.city)) {
        // In a neutral player's city the loss of any building starts the land passes, not just
        // that of a Market, Kontor or tower.
        if (world.acts_as(city->owner, FactionBehaviour::neutral)) {
            territory_dirty = true;
        }
    }
    forget_disaster(world, island, b.origin);

    std::optional<Production> result;
    ConstructionEvent event;
    event.kind = ConstructionEvent::Kind::removed;
    event.island = island;
    event.x = b.origin.x;
    event.y = b.origin.y;
    event.city = b.city;
    event.type = b.type;
    const bool addressable = fits_u16(b.origin);
    const auto ox = static_cast<std::uint16_t>(b.origin.x);
    const auto oy = static_cast<std::uint16_t>(b.origin.y);
    if (addressable) {
        if (const std::optional<std::uint32_t> slot = world.production_index(island, ox, oy)) {
            // Copied before the record is removed in the next step.
            result = world.productions[*slot];
            event.production = world.remove_production(island, ox, oy);
        }
    }
    emit(event);

    if (k == kHouse) {
        if (const House* house = addressable ? world.house(island, ox, oy) : nullptr) {
            // Works on a copy, and lowers the city's count by the same units that the house had
            // added.
            const House gone = *house;
            if (City* home = world.city(island, gone.city)) {
                lower_residents(*home, gone.resident_class, gone.residents / kResidentUnit);
                free_upgrade_slots(*home, ox, oy);
            }
            touched.insert(gone.city);
            world.remove_house(island, ox, oy);
        }
        // The map cell can name another city than the house record does, so both are marked.
        touched.insert(b.city);
    } else if (k == kGrowing) {
        // The growth entries go later, all together, in finish.
        removed_fields.push_back(b.origin);
    } else if (k == kShipyard || k == kMilitary) {
        std::erase_if(world.cost_buildings, [&](const CostBuilding& c) {
            return addressable && c.island == island && c.x == ox && c.y == oy;
        });
    }
    if (k == kMarket || k == kKontor || k == kWatchTower || is_tower(type)) {
        territory_dirty = true;
        touched.insert(b.city);
        territory.insert(b.city);
        // Types with destroy_flag do not put the city up for the defence check.
        if (!type.destroy_flag) {
            defence_lost.insert(b.city);
        }
        City* city = world.city(island, b.city);
        // Clears the position only if this is the Kontor that the city remembers. In an upgrade,
        // register_building sets it again before finish looks for cities without one; otherwise
        // the city may be dissolved there.
        if (k == kKontor && city != nullptr && has_kontor_position(*city) && *city->kontor_x == b.origin.x &&
            *city->kontor_y == b.origin.y) {
            city->kontor_x.reset();
            city->kontor_y.reset();
        }
    }
    if (k >= kFirstPublic && k <= kLastPublic) {
        touched.insert(b.city);
    }
    return result;
}

// Shows the ground again tile by tile. Forest ground and ground of unknown type become grass,
// provided the table has a grass record; without one, forest is shown as it is and unknown tiles
// stay unchanged.
void Builder::restore_ground(const Footprint& footprint, std::uint8_t city) {
    if (map_ == nullptr) {
        return;
    }
    const assets::BuildingType* grass = buildings.by_id(kGrass);
    const std::int64_t x0 = footprint.x;
    const std::int64_t y0 = footprint.y;
    const std::int64_t x1 = x0 + footprint.width;
    const std::int64_t y1 = y0 + footprint.height;
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            if (!on_map(x, y)) {
                continue;
            }
            const auto ux = static_cast<std::uint32_t>(x);
            const auto uy = static_cast<std::uint32_t>(y);
            const MapCell ground = map_->ground_cell(ux, uy);
            const assets::BuildingType* type = type_of_cell(buildings, ground);
            if (type != nullptr && (grass == nullptr || type->kind != building_kind::kForest)) {
                map_->show_ground(ux, uy, city);
                if (type->production_kind == kGrowing) {
                    // A crop of the ground grows on from the stage it shows.
                    GrowthEntry entry;
                    entry.island = island;
                    entry.x = static_cast<std::uint16_t>(ux);
                    entry.y = static_cast<std::uint16_t>(uy);
                    entry.class_ = type->growth_class;
                    // The mask keeps the index within 32 phases: class 33 would read phase 1.
                    entry.phase = world.growth.phases[type->growth_class & 31];
                    entry.stage = ground.stage;
                    // Added behind the mark that finish passes on, so this entry outlives the
                    // removal of the field that stood here.
                    world.growth.entries.push_back(entry);
                }
            } else if (grass != nullptr) {
                (void)map_->build(*grass, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, 0,
                                  map_->cell(ux, uy).owner, city);
            }
        }
    }
    // The neighbours are fitted once the whole footprint has changed. For 2 by 2 tiles at (5, 5)
    // these are columns 4 and 7 and rows 4 and 7, eight tiles without the corners.
    for (std::int64_t y = y0; y < y1; ++y) {
        fit(static_cast<std::int32_t>(x0 - 1), static_cast<std::int32_t>(y));
        fit(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y));
    }
    for (std::int64_t x = x0; x < x1; ++x) {
        fit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y0 - 1));
        fit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y1));
    }
}

// --- destruction --------------------------------------------------------------------

const assets::BuildingType& Builder::ruin_variant(const assets::BuildingType& ruin) {
    // Variants lie edge_add records apart: record 100 with count 3 and step 2 offers 100, 102 and
    // 104. A count of 0 is treated as 1, and a record that the table lacks falls back to the ruin
    // itself.
    const std::uint32_t count = std::max<std::uint32_t>(ruin.edge_count, 1);
    const std::uint64_t v = world.random[4].below(count);
    const std::uint64_t record = ruin.record + v * ruin.edge_add;
    if (record <= std::numeric_limits<std::uint32_t>::max()) {
        if (const assets::BuildingType* variant = buildings.by_record(static_cast<std::uint32_t>(record))) {
            return *variant;
        }
    }
    return ruin;
}

// Removes the records first and then replaces what the map shows. A type without a ruin gives its
// ground back, a ruin of equal size is placed as one building, and in other cases each tile gets
// its own 1 by 1 piece.
void Builder::destroy(const BuildingAt& b) {
    remove(b);
    const assets::BuildingType& type = *b.type;
    const Footprint footprint{b.origin.x, b.origin.y, b.width, b.height};
    const assets::BuildingType* ruin =
        type.ruin == kNoCity ? nullptr : buildings.ruin_record(type.ruin, false);
    if (ruin == nullptr || map_ == nullptr) {
        restore_ground(footprint, b.city);
        return;
    }
    const auto same_size = [&type](const assets::BuildingType* r) {
        return r != nullptr && r->size_x == type.size_x && r->size_y == type.size_y;
    };
    const auto ground_type = [this](std::int64_t x, std::int64_t y) -> const assets::BuildingType* {
        if (!on_map(x, y)) {
            return nullptr;
        }
        return type_of_cell(buildings,
                            map_->ground_cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    };
    if (same_size(ruin)) {
        // The ground under the origin decides for the whole building, and the beach ruin is used
        // only if its size matches too.
        if (beach_piece(ground_type(b.origin.x, b.origin.y))) {
            const assets::BuildingType* beach = buildings.ruin_record(type.ruin, true);
            if (same_size(beach)) {
                ruin = beach;
            }
        }
        const assets::BuildingType& chosen = ruin_variant(*ruin);
        // The owner is read before build overwrites the cell.
        const std::uint8_t owner =
            on_map(b.origin.x, b.origin.y)
                ? map_->cell(static_cast<std::uint32_t>(b.origin.x), static_cast<std::uint32_t>(b.origin.y))
                      .owner
                : kNoCity;
        (void)map_->build(chosen, b.origin.x, b.origin.y, b.rotation, 0, owner, b.city);
        // The ruin is registered like any building, but with random value 0 and nothing carried
        // over, so old stores are lost.
        register_building(chosen, b.origin.x, b.origin.y, b.city, 0, std::nullopt);
        return;
    }
    const auto piece_of = [](const assets::BuildingType* r) {
        return r != nullptr && r->size_x == 1 && r->size_y == 1 ? r : nullptr;
    };
    for (std::int64_t y = footprint.y; y < footprint.y + std::int64_t{footprint.height}; ++y) {
        for (std::int64_t x = footprint.x; x < footprint.x + std::int64_t{footprint.width}; ++x) {
            if (!on_map(x, y)) {
                continue;
            }
            const assets::BuildingType* piece = nullptr;
            // A beach tile tries the beach piece first and falls back to the ordinary one, so one
            // building can leave both sorts.
            if (beach_piece(ground_type(x, y))) {
                piece = piece_of(buildings.ruin_record(type.ruin, true));
            }
            if (piece == nullptr) {
                piece = piece_of(buildings.ruin_record(type.ruin, false));
            }
            const auto tx = static_cast<std::int32_t>(x);
            const auto ty = static_cast<std::int32_t>(y);
            if (piece == nullptr) {
                // No ruin piece for this tile: it shows its ground rather
                // than a building without records.
                restore_ground({tx, ty, 1, 1}, b.city);
                continue;
            }
            const assets::BuildingType& chosen = ruin_variant(*piece);
            // Each piece takes the rotation and owner of its own cell, read before it is
            // overwritten.
            const MapCell cell = map_->cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            (void)map_->build(chosen, tx, ty, cell.rotation, 0, cell.owner, b.city);
        }
    }
}

void Builder::dissolve_city(std::uint8_t city) {
    // Two walks over the map are needed: destroy writes the city's number back onto its tiles, so
    // ownership can be cleared only when the last building is gone.
    if (map_ != nullptr) {
        for (std::uint32_t y = 0; y < map_->height; ++y) {
            for (std::uint32_t x = 0; x < map_->width; ++x) {
                if (map_->cell(x, y).city != city) {
                    continue;
                }
                const TilePos tile{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
                const std::optional<BuildingAt> b = building_at(world, buildings, island, tile);
                // Acting on the origin tile alone destroys each building once.
                if (b && b->origin == tile && territory_building(buildings, *b->type)) {
                    destroy(*b);
                }
            }
        }
        for (std::uint32_t y = 0; y < map_->height; ++y) {
            for (std::uint32_t x = 0; x < map_->width; ++x) {
                if (map_->cell(x, y).city == city) {
                    map_->set_owner(x, y, kNoCity, kNoCity);
                }
            }
        }
        // found hands out freed numbers again, so an old claim would pass to the next city with
        // this number.
        for (std::uint8_t& claim : world.islands[island].claims) {
            if (claim == city) {
                claim = kNoCity;
            }
        }
    }
    // Follows the destruction, because remove still looks the city up to lower its residents and
    // clear its Kontor.
    world.remove_city(island, city);
    ConstructionEvent event;
    event.kind = ConstructionEvent::Kind::city_dissolved;
    event.island = island;
    event.city = city;
    emit(event);
    touched.insert(city);
}

// Moves the footprint's tiles that belong to old_city, with the houses on them; tiles of other
// cities stay as they are. finish must follow, since the land passes, services and the territory
// event for new_city are only noted here.
void Builder::take_over(const Footprint& footprint, std::uint8_t old_city, std::uint8_t new_city) {
    const std::int64_t x1 = std::int64_t{footprint.x} + footprint.width;
    const std::int64_t y1 = std::int64_t{footprint.y} + footprint.height;
    for (std::int64_t y = footprint.y; y < y1; ++y) {
        for (std::int64_t x = footprint.x; x < x1; ++x) {
            if (on_map(x, y) &&
                map_->cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).city == old_city) {
                lose_tile(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), new_city);
            }
        }
    }
    territory_dirty = true;
    territory.insert(new_city);
    touched.insert(old_city);
    touched.insert(new_city);
}

}  // namespace tavro::sim
