// Sending walkers: carts that collect finished goods for a store, carriers
// that fetch a workshop's input, farm workers, responders, and the ore a mine
// digs; with the reservations that keep two walkers from counting on the same
// goods, and the capacity of every city's store.
#include <algorithm>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/logistics/logistics.h"
#include "sim/logistics/logistics_common.h"
#include "sim/rules.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using namespace logistics_common;

// Each counted store after a city's first adds this much to the city's capacity; city_capacities
// also takes one step off when no store counts.
constexpr std::uint32_t kStoreStep = 320;
// Bit in a production's flags. mine_ore sets it when it lists a mine as exhausted, so the same
// mine isn't listed again at every later request.
constexpr std::uint8_t kReportedExhausted = 0x20;
constexpr std::uint16_t kGameCarrier = 80;
constexpr std::uint8_t kAllWares = 1;
constexpr std::uint8_t kGold = 3;
// A vein holding at least this much counts as big, and so does one whose deposit flag is 1.
// mine_ore treats big and small veins by different rules.
constexpr std::uint32_t kBigVein = 3840;
constexpr std::uint32_t kKeptVein = 0x4FF;
// A deposit that sinks to this value or below is dropped from the island. It is one less than
// kTon, so a vein with less than a ton left doesn't linger.
constexpr std::uint16_t kVeinGone = 31;

// The tile of a mine that lies against its ore mountain, by rotation.
constexpr TilePos kSide[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

bool is_store(const assets::BuildingType& type) {
    using namespace production_kind;
    return type.production_kind == kMarket || type.production_kind == kKontor ||
           type.production_kind == kMainBuilding;
}

// City lists grow only as wares are first used, so a ware past the end of the list reads as zero
// rather than out of bounds.
std::uint32_t entry(const std::vector<std::uint32_t>& list, std::uint8_t ware) {
    return ware < list.size() ? list[ware] : 0;
}

// The sum is made in 64 bits and held at the 32-bit maximum, so a counter sticks at its top
// instead of wrapping to a small number.
std::uint32_t added(std::uint32_t value, std::uint64_t by) {
    return static_cast<std::uint32_t>(std::min(value + by, kMost32));
}

// The largest output stock as a 16-bit stock can reach it.
std::uint32_t largest_stock(const assets::BuildingType& type) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(type.max_store, kMost16));
}

}  // namespace

// Room left for one ware after counting what carts are already bringing. Free space below one ton
// counts as none: with capacity 320, a stock of 290 leaves 30 and gives 0, while a stock of 250
// with 50 coming gives 70 - 50 = 20. The result can thus be under a ton, which is why send_cart
// compares it with kTon again.
std::uint32_t Logistics::store_room(const City& city, std::uint8_t ware) {
    const std::uint32_t stock = entry(city.stock, ware);
    // Capacity is compared with stock before subtracting, because a city whose stores were lost
    // can hold more than its capacity and the unsigned difference would wrap.
    const std::uint32_t free =
        city.capacity >= stock && city.capacity - stock >= kTon ? city.capacity - stock : 0;
    const std::uint32_t coming = entry(city.incoming, ware);
    return free > coming ? free - coming : 0;
}

// Turns a production index into its building, or nothing when the index is out of range, the
// record is not in use, or the building found there has a different origin. Callers index
// world.productions with the same number only after this succeeds.
std::optional<BuildingAt> Logistics::building_of(std::uint32_t production) const {
    if (production >= world.productions.size()) {
        return std::nullopt;
    }
    const Production& p = world.productions[production];
    if (p.in_use != 1) {
        return std::nullopt;
    }
    const TilePos origin{p.x, p.y};
    std::optional<BuildingAt> found = building_at(world, buildings, p.island, origin);
    if (!found || found->origin != origin) {
        return std::nullopt;
    }
    // The city is read from the map cell under the origin; the senders use it to pick the goals
    // and the store's books.
    found->city = world.islands[p.island].map.cell(p.x, p.y).city;
    return found;
}

// Marks as goals the tiles of one city's buildings whose production kind lies from 1 to max_kind.
// The kinds are numbered so that a single bound picks a group: kFishery stops before the market
// and the kontor, kKontor takes them in. The finder must already have begun its search area, since
// the loop runs over that area and not over the whole island.
void mark_city_goals(PathFinder& finder, const IslandMap& map, const assets::BuildingTable& buildings,
                     std::uint8_t city, int max_kind, std::uint8_t speed_type) {
    // Speed types above 3 use entry 3, which keeps the index into walk_speed bounded.
    const std::size_t speed = std::min<std::size_t>(speed_type, 3);
    const std::uint64_t cells = std::uint64_t{finder.width()} * finder.height();
    for (std::uint64_t i = 0; i < cells; ++i) {
        const TilePos tile = finder.tile_of(static_cast<std::uint32_t>(i));
        // Both tests are needed before the map is read: the search area can reach past the
        // island's edge, and the cell lookup takes unsigned coordinates, where -1 would become a
        // huge number.
        if (!on_map(map, tile) || !finder.inside(tile)) {
            continue;
        }
        const MapCell& cell =
            map.cell(static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y));
        if (cell.city != city) {
            continue;
        }
        const assets::BuildingType* type = type_of_cell(buildings, cell);
        if (type != nullptr && type->production_kind >= 1 && type->production_kind <= max_kind) {
            finder.set(tile, PathFinder::Cell::goal, type->walk_speed[speed]);
        }
    }
}

void Logistics::mark_goals(const IslandMap& map, std::uint8_t city, int max_kind, std::uint8_t speed_type) {
    mark_city_goals(finder, map, buildings, city, max_kind, speed_type);
}

// Prepares a ground search from a yard. The steps must stay in this order: begin sets up the area,
// the goals are marked in it, and the yard's footprint is opened last, because marking may have
// touched the yard's own tiles when its kind is within range.
void begin_yard_search(PathFinder& finder, const IslandMap& map, const assets::BuildingTable& buildings,
                       const BuildingAt& yard, std::uint8_t speed_type) {
    finder.begin(map, buildings, catchment_of(*yard.type, yard.rotation, yard.origin), WalkClass::ground,
                 speed_type, true);
    mark_city_goals(finder, map, buildings, yard.city, production_kind::kKontor, speed_type);
    finder.open_footprint(yard.origin, yard.width, yard.height);
}

// Tells whether a walker leaving the yard's door can get to a store of the same city. The island
// and the type are checked first, as begin_yard_search dereferences the type without asking.
bool yard_reaches_store(PathFinder& finder, const World& world, const assets::BuildingTable& buildings,
                        std::uint16_t island, const BuildingAt& yard, std::uint8_t speed_type) {
    if (island >= world.islands.size() || yard.type == nullptr) {
        return false;
    }
    const IslandMap& map = world.islands[island].map;
    begin_yard_search(finder, map, buildings, yard, speed_type);
    const auto found = finder.search(door_tile(yard), [&](TilePos tile) {
        if (!on_map(map, tile)) {
            return false;
        }
        const MapCell& cell =
            map.cell(static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y));
        const std::optional<BuildingAt> store = building_at(world, buildings, island, tile);
        // The goals marked for this search also include workshops, farms and the like, so the
        // building is looked up and only a store of the yard's own city ends the search.
        return cell.city == yard.city && store && is_store(*store->type);
    });
    return found.has_value();
}

// Works out every city's capacity from the stores standing now. Keys are the island shifted left
// by 8 bits plus the city number, so island 2, city 3 is 515; update_storage must build its keys
// the same way.
std::map<std::uint32_t, std::uint32_t> city_capacities(const World& world,
                                                       const assets::BuildingTable& buildings) {
    struct Stores {
        std::uint64_t count = 0;
        std::uint64_t largest = 0;
    };
    std::map<std::uint32_t, Stores> found;
    for (const Production& p : world.productions) {
        if (p.in_use != 1 || p.island >= world.islands.size()) {
            continue;
        }
        const IslandMap& map = world.islands[p.island].map;
        if (p.x >= map.width || p.y >= map.height) {
            continue;
        }
        const SubTile covering = map.sub_tile(buildings, p.x, p.y);
        // A record counts only when the building covering its tile starts on that very tile, so a
        // record lying under some other building adds nothing.
        if (covering.type == nullptr || covering.x != p.x || covering.y != p.y || !is_store(*covering.type)) {
            continue;
        }
        const std::uint8_t city = map.cell(p.x, p.y).city;
        if (world.city(p.island, city) == nullptr) {
            continue;
        }
        Stores& stores = found[std::uint32_t{p.island} << 8 | city];
        // A store with uncounted_flag doesn't raise the count, yet its max_store may still become
        // the largest below.
        if (!covering.type->uncounted_flag) {
            ++stores.count;
        }
        // Markets raise the count but never set the base size; that comes from the other kinds of
        // store.
        if (covering.type->production_kind != production_kind::kMarket) {
            stores.largest = std::max<std::uint64_t>(stores.largest, covering.type->max_store);
        }
    }
    std::map<std::uint32_t, std::uint32_t> capacities;
    for (const auto& [key, stores] : found) {
        // The largest store gives the base and each further counted store adds one step: three
        // counted stores with a largest of 640 give 640 + 2 * 320 = 1280. With none counted, one
        // step is taken off, so 640 gives 320. That case has its own branch because count - 1
        // would wrap at zero.
        const std::uint64_t capacity = stores.count > 0 ? stores.largest + (stores.count - 1) * kStoreStep
                                       : stores.largest > kStoreStep ? stores.largest - kStoreStep
                                                                     : 0;
        capacities.emplace(key, static_cast<std::uint32_t>(std::min(capacity, kMost32)));
    }
    return capacities;
}

void Logistics::update_storage() {
    const std::map<std::uint32_t, std::uint32_t> capacities = city_capacities(world, buildings);
    for (City& city : world.cities) {
        const auto found = capacities.find(std::uint32_t{city.island} << 8 | city.number);
        // A city without any store is set to 0 explicitly, so the capacity of a lost store doesn't
        // stay behind. send_cart sends nothing for such a city.
        city.capacity = found == capacities.end() ? 0 : found->second;
    }
}

// --- requests ----------------------------------------------------------------------

void Logistics::handle(const ProductionEvent& event) {
    using namespace production_kind;
    if (event.kind != ProductionEvent::Kind::input_wanted) {
        return;
    }
    const std::optional<BuildingAt> b = building_of(event.production);
    if (!b) {
        return;
    }
    const assets::BuildingType& type = *b->type;
    const std::uint8_t w = event.ware;
    const std::int32_t k = type.production_kind;
    // True for a building's second input, its work ware, when that differs from the raw material.
    // Such a ware is fetched by a carrier even for mines and farms, whose raw input comes in
    // another way.
    const bool second = w != 0 && w == type.work_ware && w != type.raw;
    // Mines, wells and clinics are tested before the ware, because their requests are served even
    // when the ware is 0. For the kinds below, ware 0 means there is nothing to fetch.
    if (k == kMine && !second) {
        mine_ore(event.production);
    } else if (k == kWell) {
        send_responder(event.production, WalkerKind::firefighter);
    } else if (k == kClinic) {
        send_responder(event.production, WalkerKind::doctor);
    } else if (w == 0) {
        return;
    } else if (w == kAllWares) {
        if (is_store(type)) {
            send_cart(event.production);
        }
    } else if (second) {
        // Only a workshop has its own figure for carrying; other kinds borrow the common carrier,
        // since their figure is the one that works the field or the water.
        send_carrier(event.production, w, k == kWorkshop ? type.figure : kGameCarrier);
    } else if (k == kWorkshop) {
        send_carrier(event.production, w, type.figure);
    } else if (k == kPlantation) {
        send_worker(event.production, w, WalkerKind::farmer);
    } else if (k == kPasture) {
        send_worker(event.production, w, WalkerKind::grazer);
    } else if (k == kFishery) {
        send_worker(event.production, w, WalkerKind::fisher);
    }
}

// Sends one cart from a store to the producer whose stock is fullest in proportion. It compares
// all reachable producers first, then finds the path, and only then books the goods at both ends,
// so that giving up early leaves nothing to undo.
void Logistics::send_cart(std::uint32_t store) {
    const std::optional<BuildingAt> b = building_of(store);
    if (!b || jobs(store) >= b->type->figure_count) {
        return;
    }
    const assets::FigureType* figure = figure_of(b->type->figure);
    if (figure == nullptr || figure->speed == 0 || figure->max_carry == 0) {
        return;
    }
    const Production& home = world.productions[store];
    City* city = world.city(home.island, b->city);
    if (city == nullptr || city->capacity == 0) {
        return;
    }
    const IslandMap& map = world.islands[home.island].map;
    finder.begin(map, buildings, catchment_of(*b->type, b->rotation, b->origin), WalkClass::road,
                 figure->speed_type, true);
    // The bound kFishery keeps markets and kontors from being goals, so a cart doesn't collect
    // from another store.
    mark_goals(map, b->city, production_kind::kFishery, figure->speed_type);
    finder.open_footprint(b->origin, b->width, b->height);
    const TilePos start = centre_tile(*b);
    if (!finder.start_search(start)) {
        return;
    }

    // Goal is the tile the search reached and is what path_to needs; origin is the building's
    // corner and becomes the cart's target. In a building of several tiles the two can differ.
    struct Candidate {
        TilePos goal;
        TilePos origin;
        std::uint32_t production = 0;
        std::uint32_t available = 0;
        std::uint64_t score = 0;
        std::uint8_t ware = 0;
    };
    std::optional<Candidate> best;
    TilePos tile;
    while (finder.next_goal(tile)) {
        const std::optional<BuildingAt> producer = building_at(world, buildings, home.island, tile);
        if (!producer) {
            continue;
        }
        const auto at = world.production_index(home.island, static_cast<std::uint16_t>(producer->origin.x),
                                               static_cast<std::uint16_t>(producer->origin.y));
        const std::uint8_t ware = producer->type->ware;
        // Wares 0 and 1 are no single good that a cart could load, and kDeliveryOff marks a
        // producer that is not to be collected from.
        if (!at || ware < 2 || (world.productions[*at].flags & kDeliveryOff) != 0) {
            continue;
        }
        const Production& p = world.productions[*at];
        // Output already promised to other walkers is still in the building but no longer free.
        // The comparison guards the unsigned subtraction.
        const std::uint32_t available = p.output > p.promised ? p.output - p.promised : 0u;
        if (store_room(*city, ware) < kTon || available < kTon) {
            continue;
        }
        const std::uint32_t largest = largest_stock(*producer->type);
        // Wares from 11 to 24 and above 58 are collected as soon as a ton is free. Any other ware
        // waits until the producer's output has reached its largest stock.
        const bool finished_good = (ware >= 11 && ware <= 24) || ware > 58;
        if (!finished_good && p.output < largest) {
            continue;
        }
        // The free goods as a share of the largest stock, in 128ths: 96 of 192 scores 64, while 64
        // of 64 scores 128 and wins although it is less. The divisor is at least 1 for types
        // without a stock limit. On equal scores the producer found first stays.
        const std::uint64_t score = std::uint64_t{available} * 128 / std::max<std::uint32_t>(largest, 1);
        if (!best || score > best->score) {
            best = Candidate{tile, producer->origin, *at, available, score, ware};
        }
    }
    if (!best) {
        return;
    }
    // The load is the least of what the figure carries, what is free and what the store can take.
    // The 16-bit cap on the first term makes the casts below lossless.
    const std::uint64_t amount = std::min<std::uint64_t>({std::min<std::uint64_t>(figure->max_carry, kMost16),
                                                          best->available, store_room(*city, best->ware)});
    Walker cart;
    cart.kind = WalkerKind::cart;
    cart.island = home.island;
    cart.figure = b->type->figure;
    cart.city = b->city;
    cart.production = store;
    cart.home = start;
    cart.pos = start;
    cart.source = best->production;
    cart.target = best->origin;
    cart.ware = best->ware;
    cart.phase = 1;
    if (!finder.path_to(best->goal, path_) || path_.empty()) {
        return;
    }
    adopt_path(cart);
    cart.reserved = static_cast<std::uint16_t>(amount);
    cart.incoming = static_cast<std::uint16_t>(amount);
    Production& source = world.productions[best->production];
    // The same amount is booked twice, as promised at the producer and as incoming in the city.
    // The next call then sees less free output and less room, and two carts can't count on the
    // same goods or the same space.
    source.promised = added16(source.promised, amount);
    city->ensure_ware(best->ware);
    city->incoming[best->ware] = added(city->incoming[best->ware], amount);
    ++carts_sent;
    launch(std::move(cart));
}

// Sets goods aside for one walker and returns how much, or 0 without changing anything. In a store
// the city's books are used, stock less reserved; in any other building it is output less
// promised. From_store and source are written only on success and record which of the two books
// holds the reservation.
std::uint16_t Logistics::reserve(const BuildingAt& target, std::uint16_t island, std::uint8_t ware,
                                 std::uint16_t least, std::uint16_t most, bool& from_store,
                                 std::optional<std::uint32_t>& source) {
    const bool store = is_store(*target.type);
    City* city = nullptr;
    std::optional<std::uint32_t> at;
    std::uint32_t available = 0;
    if (store) {
        city = world.city(island, target.city);
        if (city == nullptr) {
            return 0;
        }
        const std::uint32_t stock = entry(city->stock, ware);
        const std::uint32_t out = entry(city->reserved, ware);
        available = stock > out ? stock - out : 0;
    } else {
        at = world.production_index(island, static_cast<std::uint16_t>(target.origin.x),
                                    static_cast<std::uint16_t>(target.origin.y));
        if (!at) {
            return 0;
        }
        const Production& p = world.productions[*at];
        available = p.output > p.promised ? p.output - p.promised : 0u;
    }
    // With least 32 and most 64, 200 free goods give 64, 50 give 50, and 20 give 0, so nobody
    // walks for a trifle.
    const std::uint16_t amount = available > most    ? most
                                 : available < least ? 0
                                                     : static_cast<std::uint16_t>(available);
    if (amount == 0) {
        return 0;
    }
    if (store) {
        city->ensure_ware(ware);
        city->reserved[ware] = added(city->reserved[ware], amount);
        from_store = true;
        source.reset();
    } else {
        Production& p = world.productions[*at];
        p.promised = added16(p.promised, amount);
        from_store = false;
        source = *at;
    }
    return amount;
}

// Sends a building's single carrier to fetch one ware. Unlike send_cart it doesn't weigh the
// sources but takes the first one the search reaches that can spare enough, and it walks over open
// ground, not only roads.
void Logistics::send_carrier(std::uint32_t production, std::uint8_t ware, std::uint16_t figure_number) {
    if (jobs(production) != 0) {
        return;
    }
    const assets::FigureType* figure = figure_of(figure_number);
    const std::optional<BuildingAt> b = building_of(production);
    if (figure == nullptr || !b || figure->speed == 0 || figure->max_carry == 0) {
        return;
    }
    const std::uint16_t island = world.productions[production].island;
    const IslandMap& map = world.islands[island].map;
    finder.begin(map, buildings, catchment_of(*b->type, b->rotation, b->origin), WalkClass::ground,
                 figure->speed_type, true);
    mark_goals(map, b->city, production_kind::kKontor, figure->speed_type);
    finder.open_footprint(b->origin, b->width, b->height);
    const TilePos door = door_tile(*b);
    if (!finder.start_search(door)) {
        return;
    }
    const auto most = static_cast<std::uint16_t>(std::min<std::uint64_t>(figure->max_carry, kMost16));
    // A trip must bring at least half a load, but never more than 64 is demanded: a figure
    // carrying 40 needs 20, one carrying 200 needs 64.
    const auto least = static_cast<std::uint16_t>(std::min(most / 2, 64));

    Walker carrier;
    carrier.kind = WalkerKind::carrier;
    carrier.island = island;
    carrier.figure = figure_number;
    carrier.city = b->city;
    carrier.production = production;
    carrier.home = door;
    carrier.pos = door;
    carrier.ware = ware;
    carrier.phase = 1;
    TilePos tile;
    while (finder.next_goal(tile)) {
        const std::optional<BuildingAt> source = building_at(world, buildings, island, tile);
        if (!source ||
            !(source->type->ware == ware || (source->type->ware == kAllWares && is_store(*source->type)))) {
            continue;
        }
        // The reservation is made before the path is known and is written into the carrier itself,
        // so finish has what it needs to give it back.
        carrier.reserved = reserve(*source, island, ware, least, most, carrier.from_store, carrier.source);
        if (carrier.reserved == 0) {
            continue;
        }
        carrier.target = source->origin;
        // What was reserved goes back at once when no walk leads there.
        if (!finder.path_to(tile, path_) || path_.empty()) {
            finish(kNoWalker, carrier);
            return;
        }
        adopt_path(carrier);
        ++carriers_sent;
        launch(std::move(carrier));
        return;
    }
}

// Sends a farmer, grazer or fisher from the middle of its building. A building has one such worker
// at a time, except that grazers may number up to figure_count, with at least one allowed even if
// the table says 0.
void Logistics::send_worker(std::uint32_t production, std::uint8_t ware, WalkerKind kind) {
    const std::optional<BuildingAt> b = building_of(production);
    if (!b) {
        return;
    }
    const std::uint32_t limit =
        kind == WalkerKind::grazer ? std::max<std::uint32_t>(b->type->figure_count, 1) : 1;
    if (jobs(production) >= limit) {
        return;
    }
    const assets::FigureType* figure = figure_of(b->type->figure);
    if (figure == nullptr || figure->speed == 0) {
        return;
    }
    Walker worker;
    worker.kind = kind;
    worker.island = world.productions[production].island;
    worker.figure = b->type->figure;
    worker.city = b->city;
    worker.production = production;
    worker.home = centre_tile(*b);
    worker.pos = worker.home;
    worker.ware = ware;
    worker.phase = kind == WalkerKind::farmer ? 1 : 0;
    // The worker is launched only if find_crop succeeds; otherwise the request lapses without
    // changing any count.
    if (!find_crop(worker, *b, *figure)) {
        return;
    }
    ++workers_sent;
    launch(std::move(worker));
}

void Logistics::send_responder(std::uint32_t production, WalkerKind kind) {
    const std::optional<BuildingAt> b = building_of(production);
    if (!b || jobs(production) != 0) {
        return;
    }
    const std::uint16_t island = world.productions[production].island;
    const IslandMap& map = world.islands[island].map;
    const std::uint8_t wanted = kind == WalkerKind::doctor ? Disaster::plague : Disaster::fire;
    // A scan of the disasters comes before any search, so a well or clinic asks for a route only
    // when its own city has a fire or plague. The range test must precede the cell lookup.
    const bool any = std::any_of(world.disasters.begin(), world.disasters.end(), [&](const Disaster& d) {
        return d.island == island && d.kind == wanted && d.x < map.width && d.y < map.height &&
               map.cell(d.x, d.y).city == b->city;
    });
    if (!any) {
        return;
    }
    const assets::FigureType* figure = figure_of(b->type->figure);
    if (figure == nullptr || figure->speed == 0) {
        return;
    }
    Walker responder;
    responder.kind = kind;
    responder.island = island;
    responder.figure = b->type->figure;
    responder.city = b->city;
    responder.production = production;
    responder.home = centre_tile(*b);
    responder.pos = responder.home;
    if (!find_disaster(responder, *b, *figure)) {
        return;
    }
    // An empty path after a successful find means there is nowhere to walk, so the work begins
    // before launch.
    if (responder.path.empty()) {
        begin_response(responder);
    }
    launch(std::move(responder));
}

// Moves one yield of ore from the mountain beside the mine straight into the mine's input; no
// walker is involved. The deposit is looked up by the mountain's origin and the mine's ware.
void Logistics::mine_ore(std::uint32_t production) {
    const std::optional<BuildingAt> b = building_of(production);
    if (!b) {
        return;
    }
    Production& p = world.productions[production];
    WorldIsland& island = world.islands[p.island];
    // Rotation 1 gives (0, -1), so a mine at (10, 5) looks for its mountain at (10, 4). The mask
    // keeps the index within the four entries.
    const TilePos side = kSide[b->rotation & 3];
    const TilePos mountain_tile{b->origin.x + side.x, b->origin.y + side.y};
    const std::optional<BuildingAt> mountain = building_at(world, buildings, p.island, mountain_tile);
    if (!mountain) {
        return;
    }
    const assets::BuildingType& type = *b->type;
    auto& deposits = island.deposits;
    const auto deposit = std::find_if(deposits.begin(), deposits.end(), [&](const auto& d) {
        return d.x == mountain->origin.x && d.y == mountain->origin.y && d.kind == type.ware;
    });
    const std::uint32_t yield = type.raw_amount;
    // A missing deposit, a type without a yield and a vein smaller than one yield all end here.
    // The mine is reported only after it has waited max_no_raw, with a negative limit taken as 0.
    if (deposit == deposits.end() || yield == 0 || yield > deposit->value) {
        if (p.wait >= static_cast<std::uint32_t>(std::max(type.max_no_raw, 0)) &&
            (p.flags & kReportedExhausted) == 0) {
            p.flags |= kReportedExhausted;
            exhausted_mines.push_back(production);
        }
        return;
    }
    const std::uint16_t left = deposit->value;
    const bool big = left >= kBigVein || deposit->flag == 1;
    // A type with ore_mountain set digs only in big veins; on a small one it gets nothing, and
    // this is not reported as exhaustion.
    if (!big && type.ore_mountain != 0) {
        return;
    }
    p.input1 = added16(p.input1, yield);
    ore_mined += yield;

    bool shrinks = true;
    if (!big) {
        // A small vein stays endless when ore_veins is 2, or when it is 0 and the world's own flag
        // says so. Without rules it shrinks.
        shrinks =
            !(rules != nullptr && (rules->ore_veins == 2 ||
                                   (rules->ore_veins == 0 && (world.flags & World::kEndlessVeinsFlag) != 0)));
    } else if (type.ware == kGold) {
        shrinks = false;
    } else if (const City* city = world.city(p.island, b->city)) {
        const bool person =
            city->owner < world.players.size() && world.players[city->owner].kind == PlayerKind::human;
        const bool computer = city->owner < world.players.size() && !person;
        // A big vein of another ware stops shrinking at kKeptVein for a computer player, if there
        // are no rules or classic_ai is on. As kKeptVein lies below kBigVein, this can only
        // concern deposits whose flag is 1. An owner outside the player list counts as neither
        // human nor computer.
        shrinks = !(left <= kKeptVein && computer && (rules == nullptr || rules->bugs.classic_ai));
    }
    if (!shrinks) {
        return;
    }
    // This can't wrap, since a yield above the remaining value returned earlier.
    deposit->value = static_cast<std::uint16_t>(left - yield);
    // The last deposit takes the place of the spent one, so the order of the list changes and the
    // iterator must not be used afterwards. For example, 60 left with a yield of 32 leaves 28, and
    // the vein goes.
    if (deposit->value <= kVeinGone) {
        *deposit = deposits.back();
        deposits.pop_back();
    }
}

}  // namespace tavro::sim
