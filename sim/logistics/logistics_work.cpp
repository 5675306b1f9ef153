// What walkers do at the ends of their walks: carriers and carts pick goods up
// and hand them over at home, farm workers work their tiles, every walker
// finds its way home; and the walkers of removed buildings and of shipyards
// and castles.
#include <algorithm>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/logistics/logistics.h"
#include "sim/logistics/logistics_common.h"
#include "sim/rules.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using namespace logistics_common;

constexpr std::int32_t kRoadKind = 1;
constexpr std::int32_t kSeaKind = 19;
constexpr std::int32_t kSurfKind = 20;
constexpr std::int32_t kMouthKind = 22;
constexpr std::uint8_t kGrass = 52;

// The tile in front of a fishery, from its home tile, by rotation.
constexpr TilePos kFront[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};

// The casts turn a negative coordinate into a huge one, so callers check on_map first.
const MapCell& cell_at(const IslandMap& map, TilePos tile) {
    return map.cell(static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y));
}

bool farm_worker(WalkerKind kind) {
    return kind == WalkerKind::farmer || kind == WalkerKind::grazer || kind == WalkerKind::fisher;
}

// Responders carry no goods, so deliver passes over them; buildings_removed ends them with their
// building even under the goldsheep rule that spares other walkers.
bool responder(WalkerKind kind) {
    return kind == WalkerKind::doctor || kind == WalkerKind::firefighter;
}

WalkClass walk_class_of(WalkerKind kind) {
    switch (kind) {
        case WalkerKind::cart:
        case WalkerKind::firefighter:
            return WalkClass::road;
        case WalkerKind::fisher:
            return WalkClass::water;
        default:
            return WalkClass::ground;
    }
}

}  // namespace

// --- arrivals and work ---------------------------------------------------------------

void Logistics::arrive(Handle handle, Walker& w) {
    // The switch deals with the kinds that behave in their own way and returns. Kinds that break
    // out share the rest: a returning walker hands over its load and ends, and one at the outer
    // end of its walk picks up or starts work, then plans the way home.
    switch (w.kind) {
        case WalkerKind::robber:
            if (w.returning) {
                finish(handle, w);
            } else {
                robber_chase(handle, w);
            }
            return;
        case WalkerKind::hunter:
            if (!w.returning) {
                hunter_arrive(handle, w);
                return;
            }
            break;
        case WalkerKind::deer:
            if (w.work_tile && w.pos == *w.work_tile) {
                const assets::FigureType* figure = figure_of(w.figure);
                // A missing figure or a work time of 0 still gives a wait of 1, so wait_ms is
                // never left at 0 here.
                w.wait_ms = figure != nullptr && figure->work_time != 0 ? figure->work_time : 1;
                w.phase = 1;
                if (w.ware == kGrass) {
                    hunter_calls.push_back(handle);
                }
            } else if (!plan_deer(w)) {
                fall(w);
            }
            return;
        case WalkerKind::doctor:
        case WalkerKind::firefighter:
            if (!w.returning) {
                begin_response(w);
                return;
            }
            break;
        default:
            break;
    }
    if (w.returning) {
        deliver(w);
        finish(handle, w);
        return;
    }
    // Whatever pick_up finds, even nothing, the walker goes on to plan_home below. A farm worker
    // on its tile returns instead, because finish_work sends it on once the work is done.
    if (w.kind == WalkerKind::carrier || w.kind == WalkerKind::cart) {
        pick_up(w);
    } else if (farm_worker(w.kind) && w.work_tile && w.pos == *w.work_tile) {
        const assets::FigureType* figure = figure_of(w.figure);
        w.wait_ms = figure != nullptr && figure->work_time != 0 ? figure->work_time : 1;
        w.phase = w.kind == WalkerKind::farmer ? 2 : 1;
        return;
    }
    if (!plan_home(w)) {
        finish(handle, w);
    }
}

// Kinds with their own follow-up leave through the switch. For the others the worked tile is
// harvested into the load, then the walker either looks for another tile through find_crop or
// heads home.
void Logistics::finish_work(Handle handle, Walker& w) {
    switch (w.kind) {
        case WalkerKind::deer:
            deer_done(handle, w);
            return;
        case WalkerKind::hunter:
            w.phase = 1;
            return;
        case WalkerKind::robber:
            robber_wait(handle, w);
            return;
        case WalkerKind::doctor:
        case WalkerKind::firefighter:
            responder_done(handle, w);
            return;
        default:
            break;
    }
    if (w.work_tile) {
        const TilePos tile = *w.work_tile;
        // The reservation that find_crop made is dropped whether or not the harvest counts;
        // otherwise prepare_area would never offer this tile as a target again.
        reserved_tiles.erase(tile_key(w.island, tile));
        bool counts = harvest_tile(world, buildings, w.island, static_cast<std::uint16_t>(tile.x),
                                   static_cast<std::uint16_t>(tile.y), w.ware);
        if (!counts) {
            // A quarry is worked without being used up.
            const std::optional<BuildingAt> quarry = building_at(world, buildings, w.island, tile);
            counts = quarry && quarry->type->production_kind == production_kind::kQuarry &&
                     quarry->type->ware == w.ware;
        }
        w.work_tile.reset();
        if (counts) {
            w.load = added16(w.load, kTon);
            harvested += kTon;
        }
    }
    const std::optional<BuildingAt> b = building_of(w.production);
    const assets::FigureType* figure = figure_of(w.figure);
    // A farmer goes home after one tile. Grazers and fishers go on while they have room and their
    // production is switched on, and head home when find_crop has nothing more for them.
    if (b && figure != nullptr && w.kind != WalkerKind::farmer && w.load < figure->max_carry &&
        world.productions[w.production].on == 1) {
        w.phase = 0;
        if (find_crop(w, *b, *figure)) {
            return;
        }
    }
    if (!plan_home(w)) {
        finish(handle, w);
    }
}

// Takes goods either from the city's stock or from a production's output. Both branches first give
// back the walker's own reservation, so that it doesn't count against the walker itself, and then
// leave alone what is still promised to others.
void Logistics::pick_up(Walker& w) {
    const assets::FigureType* figure = figure_of(w.figure);
    // The comparison comes before the subtraction because a load above max_carry would wrap
    // around; such a walker simply has no room.
    std::uint64_t room = figure != nullptr && figure->max_carry > w.load ? figure->max_carry - w.load : 0;
    // A figure of a package may carry more than a walker's load can count.
    room = std::min<std::uint64_t>(room, kMost16 - w.load);
    if (w.from_store) {
        City* city = city_of(w);
        if (city == nullptr) {
            return;
        }
        city->ensure_ware(w.ware);
        lower(city->reserved[w.ware], w.reserved);
        w.reserved = 0;
        const std::uint32_t stock = city->stock[w.ware];
        const std::uint32_t out = city->reserved[w.ware];
        // Stock reserved by others stays put. If the reservations exceed the stock, nothing is
        // taken.
        const std::uint64_t taken = std::min<std::uint64_t>(room, stock > out ? stock - out : 0);
        city->stock[w.ware] = static_cast<std::uint32_t>(stock - taken);
        w.load = added16(w.load, taken);
        return;
    }
    if (!w.source || *w.source >= world.productions.size()) {
        return;
    }
    Production& p = world.productions[*w.source];
    // With an output of 100 and 80 promised, 60 of them to this walker, the promise drops to 20
    // and up to 80 may be taken below. The min keeps the unsigned count from wrapping below zero.
    p.promised = static_cast<std::uint16_t>(p.promised - std::min(p.promised, w.reserved));
    w.reserved = 0;
    const std::optional<BuildingAt> b = building_of(*w.source);
    // The record may belong to a different building by the time the walker arrives, so origin and
    // ware must still match what it set out for. The promise has been given back by then, and the
    // load stays as it was.
    if (!b || b->origin != w.target || b->type->ware != w.ware) {
        return;
    }
    const std::uint64_t available =
        std::min<std::uint64_t>(room, p.output > p.promised ? p.output - p.promised : 0);
    std::uint64_t taken = available;
    // A cart takes no more than the city's store can hold. Its earlier announcement in incoming is
    // withdrawn and replaced by the amount really loaded: with 200 available and room for 120, it
    // takes 120 and announces 120. Without a city, or with delivery switched off, it takes
    // nothing.
    if (w.kind == WalkerKind::cart) {
        taken = 0;
        City* city = city_of(w);
        if (city != nullptr && (p.flags & kDeliveryOff) == 0) {
            city->ensure_ware(w.ware);
            std::uint32_t& coming = city->incoming[w.ware];
            lower(coming, w.incoming);
            const std::uint64_t fit = store_room(*city, w.ware);
            taken = std::min(available, fit);
            coming = static_cast<std::uint32_t>(std::min<std::uint64_t>(coming + taken, 0xFFFFFFFF));
            w.incoming = static_cast<std::uint16_t>(taken);
        }
    }
    p.output = static_cast<std::uint16_t>(p.output - taken);
    w.load = added16(w.load, taken);
}

// Hands the load to one of three receivers: a yard through the yard_deliveries queue, the city's
// stock for a cart, or the input of the home production for the rest. The load is cleared once
// handed over, so it can't be counted twice.
void Logistics::deliver(Walker& w) {
    if (w.yard) {
        yard_deliveries.push_back(YardDelivery{w.island, *w.yard, w.ware, w.load});
        delivered_to_buildings += w.load;
        w.yard.reset();
        w.load = 0;
    }
    if (responder(w.kind) || w.production == kNoProduction) {
        return;
    }
    // Must come before building_of, since the production the walker set out from may be gone.
    rehome(w);
    const std::optional<BuildingAt> b = building_of(w.production);
    if (!b) {
        return;
    }
    Production& p = world.productions[w.production];
    if (w.kind == WalkerKind::cart) {
        City* city = city_of(w);
        if (city == nullptr) {
            return;
        }
        city->ensure_ware(w.ware);
        // The announced amount is withdrawn as the goods arrive; left in place it would go on
        // counting as still under way.
        lower(city->incoming[w.ware], w.incoming);
        w.incoming = 0;
        std::uint32_t& stock = city->stock[w.ware];
        // With a capacity of 300, 250 in stock and a load of 80, 50 go in and the other 30 are
        // booked as lost. A stock already above capacity takes nothing.
        const std::uint32_t put =
            std::min<std::uint32_t>(w.load, city->capacity > stock ? city->capacity - stock : 0);
        stock += put;
        if (w.load > put) {
            city->ledger.add(w.ware, GoodsFlow::lost, w.load - put);
        }
        if (b->type->production_kind == production_kind::kMarket) {
            p.work = added16(p.work, put);
        }
        delivered_to_stores += put;
        w.load = 0;
        return;
    }
    // A ware that is both raw and work_ware goes to input1, as does a ware that is neither; input2
    // gets only a work_ware that differs from raw.
    const bool second = w.ware == b->type->work_ware && w.ware != b->type->raw;
    std::uint16_t& input = second ? p.input2 : p.input1;
    input = added16(input, w.load);
    // At a rate of 0 the countdown is taken off time at once: a time of 500 with a countdown of
    // 200 becomes 300 and 0. The min stops time at zero.
    if (p.rate == 0) {
        p.time = static_cast<std::uint16_t>(p.time - std::min(p.time, p.countdown));
        p.countdown = 0;
    }
    delivered_to_buildings += w.load;
    w.load = 0;
}

// --- homes and work areas --------------------------------------------------------------

std::optional<BuildingAt> Logistics::home_building(const Walker& w) const {
    // A yard carrier is tied to a tile, not to a production. The origin must match, because
    // another building may cover that tile by now, and its owner is not this walker's home.
    if (w.yard) {
        std::optional<BuildingAt> yard = building_at(world, buildings, w.island, *w.yard);
        if (!yard || yard->origin != *w.yard) {
            return std::nullopt;
        }
        return yard;
    }
    return building_of(w.production);
}

// Under the goldsheep rule walkers outlive their building. One whose production no longer resolves
// takes on the production of whatever building now covers its home tile; if there is none, it
// keeps its old index. Yard carriers are left out, having no production to replace.
void Logistics::rehome(Walker& w) const {
    if (!world.rule_copy.bugs.goldsheep || w.yard || w.production == kNoProduction ||
        building_of(w.production)) {
        return;
    }
    const std::optional<BuildingAt> b = building_at(world, buildings, w.island, w.home);
    if (!b) {
        return;
    }
    if (const auto index = world.production_index(w.island, static_cast<std::uint16_t>(b->origin.x),
                                                  static_cast<std::uint16_t>(b->origin.y))) {
        w.production = *index;
    }
}

// Returns false if there is no home building, no figure or no way back, and the callers then
// finish the walker. By the time the search runs, the old path is cleared and returning is set, so
// a failure doesn't restore the former walk.
bool Logistics::plan_home(Walker& w) {
    rehome(w);
    const std::optional<BuildingAt> b = home_building(w);
    const assets::FigureType* figure = figure_of(w.figure);
    if (!b || figure == nullptr) {
        return false;
    }
    w.returning = true;
    w.phase = 0;
    w.path.clear();
    w.step = 0;
    // Already at home: the empty path counts as success.
    if (w.pos == w.home) {
        return true;
    }
    // With mark_targets false, crops are passable but are not marked as goals.
    prepare_area(w, *b, *figure, false);
    if (!farm_worker(w.kind)) {
        // So that a walker can leave the building it stands in.
        const std::optional<BuildingAt> inside = building_at(world, buildings, w.island, w.pos);
        if (inside && inside->type->kind != kRoadKind) {
            finder.open_footprint(inside->origin, inside->width, inside->height);
        }
    }
    // Marked last, so that none of the steps above can paint over the goal.
    finder.set(w.home, PathFinder::Cell::goal);
    if (!finder.start_search(w.pos)) {
        return false;
    }
    TilePos tile;
    // Other goals are passed over; the search stops at home or when it runs out, and path_to then
    // decides the result.
    while (finder.next_goal(tile)) {
        if (tile == w.home) {
            break;
        }
    }
    return finder.path_to(w.home, w.path);
}

// Lays out the finder's cells for one walker within the catchment of its home. For farm workers a
// pass over the cells opens fields and quarries or marks them as goals; for fishers it marks
// fishing tiles and blocks some coast. The home footprint is opened at the very end, so nothing
// set earlier can shut the walker in.
void Logistics::prepare_area(const Walker& w, const BuildingAt& home, const assets::FigureType& figure,
                             bool mark_targets) {
    const IslandMap& map = world.islands[w.island].map;
    finder.begin(map, buildings, catchment_of(*home.type, home.rotation, home.origin), walk_class_of(w.kind),
                 figure.speed_type, true);
    const std::uint8_t o = on_map(map, w.home) ? cell_at(map, w.home).rotation : 0;
    if (farm_worker(w.kind)) {
        // Keeps the index into walk_speed at 3 or below.
        const std::size_t speed = std::min<std::size_t>(figure.speed_type, 3);
        const bool fisher = w.kind == WalkerKind::fisher;
        const std::uint64_t cells = std::uint64_t{finder.width()} * finder.height();
        for (std::uint64_t i = 0; i < cells; ++i) {
            const TilePos tile = finder.tile_of(static_cast<std::uint32_t>(i));
            if (!on_map(map, tile) || !finder.inside(tile)) {
                continue;
            }
            const MapCell& cell = cell_at(map, tile);
            const assets::BuildingType* t = type_of_cell(buildings, cell);
            if (t == nullptr) {
                continue;
            }
            const bool quarry = t->production_kind == production_kind::kQuarry && t->ware == w.ware;
            // Only ripe fields and quarries of the right ware are targets, and a tile reserved by
            // another worker is not, so two workers don't head for the same one.
            const bool target = mark_targets && (t->production_kind == production_kind::kRipe || quarry) &&
                                t->ware == w.ware && !reserved_tiles.contains(tile_key(w.island, tile));
            if (fisher) {
                // Blocks coast tiles turned one step further than the home tile. The mask wraps
                // the rotation: a home at 3 blocks tiles at 0.
                if ((t->kind == kSurfKind || t->kind == kMouthKind) && cell.rotation == ((o + 1) & 3)) {
                    finder.set(tile, PathFinder::Cell::blocked);
                } else if (target && t->kind == kSeaKind) {
                    finder.set(tile, PathFinder::Cell::goal, 32);
                }
            } else if (cell.city == w.city && (quarry || crop_ware(buildings, *t) == w.ware)) {
                finder.set(tile, target ? PathFinder::Cell::goal : PathFinder::Cell::open,
                           t->walk_speed[speed]);
            }
        }
        // Opens the whole building in front of the fishery. With rotation 1 and home at (10, 5),
        // that is the one covering (9, 5). It has to follow the loop, which may have blocked those
        // very tiles.
        if (fisher) {
            const TilePos step = kFront[o & 3];
            const TilePos front{w.home.x + step.x, w.home.y + step.y};
            if (const std::optional<BuildingAt> b = building_at(world, buildings, w.island, front)) {
                finder.open_footprint(b->origin, b->width, b->height);
            }
        }
    }
    finder.open_footprint(home.origin, home.width, home.height);
}

// Takes the first goal the finder hands out and reserves it. The walker is changed only on
// success, so a caller that gets false can still plan the way home from its unchanged state. If
// the path to that first goal fails, no further goal is tried.
bool Logistics::find_crop(Walker& w, const BuildingAt& home, const assets::FigureType& figure) {
    prepare_area(w, home, figure, true);
    if (!finder.start_search(w.pos)) {
        return false;
    }
    TilePos tile;
    while (finder.next_goal(tile)) {
        if (!finder.path_to(tile, path_)) {
            return false;
        }
        adopt_path(w);
        w.step = 0;
        w.work_tile = tile;
        w.returning = false;
        // Held until finish_work erases it.
        reserved_tiles.insert(tile_key(w.island, tile));
        return true;
    }
    return false;
}

bool Logistics::field_reserved(std::uint16_t island, TilePos tile) const {
    return reserved_tiles.contains(tile_key(island, tile));
}

// --- removed buildings ---------------------------------------------------------------

void Logistics::city_dissolved(std::uint16_t island, std::uint8_t city) {
    for (Pool::Slot& slot : walkers.slots) {
        if (!slot.walker || slot.walker->island != island || slot.walker->city != city) {
            continue;
        }
        Walker& w = *slot.walker;
        // Only a reservation in the store belongs to the city; one with a production is still
        // valid and must be given back there. Clearing these counts keeps the walker from later
        // lowering the totals of another city that uses the same number.
        if (w.from_store) {
            w.reserved = 0;
        }
        w.incoming = 0;
    }
}

void Logistics::buildings_removed(std::span<const std::uint32_t> productions) {
    if (productions.empty()) {
        return;
    }
    // For productions 7, 3, 7 the sorted list is (3, 1), (7, 0), (7, 2), so looking up 7 gives
    // position 0.
    removed_.clear();
    for (std::uint32_t i = 0; i < productions.size(); ++i) {
        removed_.emplace_back(productions[i], i);
    }
    // By index, the first occurrence first, so a lookup finds each index's first position.
    std::stable_sort(removed_.begin(), removed_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto position = [this](std::uint32_t production) -> std::optional<std::uint32_t> {
        const auto at =
            std::lower_bound(removed_.begin(), removed_.end(), production,
                             [](const auto& entry, std::uint32_t value) { return entry.first < value; });
        if (at == removed_.end() || at->first != production) {
            return std::nullopt;
        }
        return at->second;
    };

    const bool goldsheep = world.rule_copy.bugs.goldsheep;
    doomed_.clear();
    for (std::uint32_t i = 0; i < walkers.slots.size(); ++i) {
        Pool::Slot& slot = walkers.slots[i];
        if (!slot.walker) {
            continue;
        }
        Walker& w = *slot.walker;
        const std::optional<std::uint32_t> home = position(w.production);
        const std::optional<std::uint32_t> source = w.source ? position(*w.source) : std::nullopt;
        if (goldsheep && !responder(w.kind) && w.kind != WalkerKind::robber) {
            // It lives on, but the promise of a removed source must not reach
            // whatever production takes that record next.
            if (source) {
                w.reserved = 0;
                w.source.reset();
            }
            continue;
        }
        if (!home && !source) {
            continue;
        }
        // If both ends of a walk were removed, the earlier position counts: a home at 4 and a
        // source at 1 give 1. Walkers thus end in the order their buildings were passed in, and by
        // slot within one building.
        const std::uint32_t p = home && source ? std::min(*home, *source) : home ? *home : *source;
        doomed_.emplace_back(p, Handle{i, slot.generation});
    }
    std::stable_sort(doomed_.begin(), doomed_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [p, handle] : doomed_) {
        // Walkers are ended after the pass over the slots and looked up again by handle, so one
        // that has gone in the meantime is skipped. The load is cleared first, so that it ends
        // empty-handed.
        if (Walker* w = walkers.find(handle)) {
            w->load = 0;
            finish(handle, *w);
        }
    }
    for (const std::uint32_t production : productions) {
        if (production < job_counts.size()) {
            job_counts[production] = 0;
        }
    }
}

// --- shipyards and castles -------------------------------------------------------------

bool Logistics::send_yard_carrier(std::uint16_t island, TilePos yard, std::uint8_t ware,
                                  std::uint16_t figure_number) {
    // Searches outward from the yard's door and sends a carrier to the first store that can
    // reserve enough of the ware. False means that no carrier was launched.
    const assets::FigureType* figure = figure_of(figure_number);
    if (figure == nullptr || figure->speed == 0 || figure->max_carry == 0) {
        return false;
    }
    const std::optional<BuildingAt> b = building_at(world, buildings, island, yard);
    if (!b || b->origin != yard) {
        return false;
    }
    const IslandMap& map = world.islands[island].map;
    begin_yard_search(finder, map, buildings, *b, figure->speed_type);

    Walker carrier;
    carrier.kind = WalkerKind::carrier;
    carrier.island = island;
    carrier.figure = figure_number;
    carrier.city = b->city;
    carrier.yard = yard;
    carrier.home = door_tile(*b);
    carrier.pos = carrier.home;
    carrier.ware = ware;
    carrier.phase = 1;
    const auto most = static_cast<std::uint16_t>(std::min<std::uint64_t>(figure->max_carry, kMost16));
    // The smallest load worth a walk is half of what the figure carries, but at most 64: a figure
    // carrying 100 needs 50, one carrying 500 needs 64.
    const auto least = static_cast<std::uint16_t>(std::min(most / 2, 64));
    if (!finder.start_search(carrier.home)) {
        return false;
    }
    TilePos tile;
    while (finder.next_goal(tile)) {
        const std::optional<BuildingAt> store = building_at(world, buildings, island, tile);
        if (!store || !(store->type->production_kind == production_kind::kMarket ||
                        store->type->production_kind == production_kind::kKontor ||
                        store->type->production_kind == production_kind::kMainBuilding)) {
            continue;
        }
        carrier.reserved = reserve(*store, island, ware, least, most, carrier.from_store, carrier.source);
        if (carrier.reserved == 0) {
            continue;
        }
        // pick_up compares this origin with the building it finds, to notice a replaced source.
        carrier.target = store->origin;
        // The goods are already reserved here, so the carrier goes through finish, without a
        // handle, instead of just being dropped. The search ends too, without trying the next
        // store.
        if (!finder.path_to(tile, path_) || path_.empty()) {
            carrier.yard.reset();
            finish(kNoWalker, carrier);
            return false;
        }
        adopt_path(carrier);
        ++carriers_sent;
        launch(std::move(carrier));
        return true;
    }
    return false;
}

}  // namespace tavro::sim
