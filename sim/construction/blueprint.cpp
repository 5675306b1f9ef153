/*
 * Keeps the players' planned buildings as one flat list in the world and turns them into real ones
 * on request. execute_blueprints branches by order kind: adding checks the items through
 * plan_blueprints and replaces overlapped blueprints, while building copies the matching ones,
 * groups them by city and passes each group to execute_build. The construction events that come
 * back tell drop_covered_blueprints what to remove. Passes that work with list indices flag
 * blueprints first and compact the list once at the end. Overlaps are found through a temporary
 * grid of tiles built for one batch of footprints.
 */
#include "sim/construction/blueprint.h"

#include <algorithm>
#include <utility>

#include "assets/building_table.h"
#include "sim/construction/build_check.h"
#include "sim/construction/builder.h"
#include "sim/construction/planner.h"
#include "sim/orders/command.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Blueprints of an unknown building sort with the last group of build_priority, after roads (0)
// and growing fields (1).
constexpr int kUnknownPriority = 2;
// A grid of more tiles than this tests every blueprint instead.
constexpr std::int64_t kMostGridTiles = std::int64_t{1} << 22;

// The values are those of BlueprintOrder::kind, on which execute_blueprints switches; any other
// number there does nothing.
enum Kind : std::uint8_t { kAdd = 0, kDrop = 1, kBuild = 2, kAutomatic = 3 };

// A rectangle of tiles, corners included, in 64 bits: a saved blueprint may
// stand at any i32 position, and a rectangle of width 0 ends before it
// begins.
struct Area {
    // The defaults make an empty area, since x1 = -1 lies before x0 = 0.
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    std::int64_t x1 = -1;
    std::int64_t y1 = -1;

    bool empty() const { return x1 < x0 || y1 < y0; }
    // Two areas meet when they overlap on both axes, a shared edge tile included. An empty area is
    // not ruled out: x 5 to 4 still meets x 0 to 9 if the rows overlap too, which is why the grid
    // tests empty areas through this and not by tiles.
    bool meets(const Area& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    bool holds(TilePos tile) const { return tile.x >= x0 && tile.x <= x1 && tile.y >= y0 && tile.y <= y1; }
    // Empty areas are not skipped: joining the default area with 5..6 on both axes gives 0..6, so
    // callers start from a first footprint and not from the default.
    Area joined(const Area& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    // Areas that do not overlap give an empty result, which the tile loops pass without touching a
    // tile.
    Area clipped(const Area& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

Area area_of(const Footprint& f) {
    // The far corner is included, so x 10 with width 3 ends at 12. Widening before the sum keeps
    // positions near the i32 limit from overflowing.
    return {f.x, f.y, std::int64_t{f.x} + f.width - 1, std::int64_t{f.y} + f.height - 1};
}

// Gives nothing for a building id the table lacks. What that means is up to the caller: some drop
// such a blueprint, others skip it.
std::optional<Area> blueprint_area(const assets::BuildingTable& table, const Blueprint& blueprint) {
    const std::optional<Footprint> footprint = blueprint_footprint(table, blueprint);
    if (!footprint) return std::nullopt;
    return area_of(*footprint);
}

// The rectangle between two corners given in any order.
Area between(TilePos a, TilePos b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The blueprints of one island by the tiles they cover inside the rectangle
// that a batch of footprints spans, so that each footprint meets its few
// blueprints without a pass over all of them.
class BlueprintGrid {
public:
    // Sets up one chain head per tile of the bounds, unless they are empty or too large; queries
    // then fall back to testing entries one by one.
    explicit BlueprintGrid(const Area& bounds) : bounds_(bounds) {
        const std::int64_t width = bounds.x1 - bounds.x0 + 1;
        const std::int64_t height = bounds.y1 - bounds.y0 + 1;
        // The order of the tests matters: the first keeps width above 0 for the division, and
        // dividing instead of multiplying keeps width * height from overflowing.
        gridded_ = !bounds.empty() && width <= kMostGridTiles && height <= kMostGridTiles / width;
        if (gridded_) {
            width_ = width;
            // -1 marks a tile without a blueprint and, in Node::next, the end of a chain.
            heads_.assign(static_cast<std::size_t>(width * height), -1);
        }
    }

    // Chains the index into each covered tile inside the bounds, newest first. A 2 by 3 blueprint
    // wholly inside makes six nodes; one wholly outside makes none, as no area within the bounds
    // can meet it.
    void add(std::size_t index, const Area& area) {
        every_.push_back({index, area});
        if (!gridded_ || area.empty()) {
            loose_.push_back({index, area});
            return;
        }
        const Area inside = area.clipped(bounds_);
        for (std::int64_t y = inside.y0; y <= inside.y1; ++y) {
            for (std::int64_t x = inside.x0; x <= inside.x1; ++x) {
                std::int32_t& head = heads_[tile(x, y)];
                // The node takes over the old head before the head moves to it, so the rest of the
                // chain stays reachable.
                nodes_.push_back({index, head});
                head = static_cast<std::int32_t>(nodes_.size() - 1);
            }
        }
    }

    // Calls `visit` with the index of every blueprint that meets the area
    // (some more than once); the area lies within the bounds.
    template <typename Visit>
    void meeting(const Area& area, Visit&& visit) const {
        // An empty area covers no tile, so a walk over tiles would find nothing; testing all
        // entries by rectangle gives the answer that meets() defines.
        const bool every = !gridded_ || area.empty();
        for (const Entry& e : every ? every_ : loose_) {
            if (e.area.meets(area)) visit(e.index);
        }
        if (every) return;
        const Area inside = area.clipped(bounds_);
        for (std::int64_t y = inside.y0; y <= inside.y1; ++y) {
            for (std::int64_t x = inside.x0; x <= inside.x1; ++x) {
                for (std::int32_t n = heads_[tile(x, y)]; n >= 0;
                     n = nodes_[static_cast<std::size_t>(n)].next) {
                    // A blueprint that shares four tiles with the area is visited four times, so a
                    // visitor must tolerate repeats, as setting a flag does.
                    visit(nodes_[static_cast<std::size_t>(n)].index);
                }
            }
        }
    }

private:
    struct Entry {
        std::size_t index;
        Area area;
    };
    // One link of a tile's chain. The next link is a position in nodes_, which stays valid when
    // the vector grows, as a pointer would not.
    struct Node {
        std::size_t index;
        std::int32_t next;
    };

    // Row-major position. The tile must lie within the bounds, which both callers ensure by
    // clipping first.
    std::size_t tile(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>((y - bounds_.y0) * width_ + (x - bounds_.x0));
    }

    Area bounds_;
    bool gridded_ = false;
    std::int64_t width_ = 0;
    // One chain head per tile of the bounds, as a position in nodes_.
    std::vector<std::int32_t> heads_;
    std::vector<Node> nodes_;
    // Each added blueprint, gridded or not, for queries that cannot go by tiles.
    std::vector<Entry> every_;
    std::vector<Entry> loose_;  // without tiles in the grid: tested one by one
};

// Drops the flagged blueprints; the others keep their order.
void drop_flagged(World& world, const std::vector<bool>& dropped) {
    // Compacts in place: kept never passes i, so no blueprint is overwritten before it was looked
    // at. Flags no, yes, no move the third blueprint to the second place and leave a size of 2.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < world.blueprints.size(); ++i) {
        // If the flag list is shorter than the list of blueprints, the ones past its end are kept.
        if (i < dropped.size() && dropped[i]) continue;
        world.blueprints[kept++] = world.blueprints[i];
    }
    world.blueprints.resize(kept);
}

std::size_t count_of(const World& world, std::uint8_t player) {
    return static_cast<std::size_t>(
        std::count_if(world.blueprints.begin(), world.blueprints.end(),
                      [player](const Blueprint& b) { return b.player == player; }));
}

void subtract(BuildBill& total, const BuildBill& part) {
    // Stops at 0 instead of wrapping, because a total clamped to 32 bits can be smaller than the
    // parts it came from.
    const auto less = [](std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0u; };
    total.tools = less(total.tools, part.tools);
    total.wood = less(total.wood, part.wood);
    total.bricks = less(total.bricks, part.bricks);
    total.cannons = less(total.cannons, part.cannons);
    total.money -= part.money;
}

// The order that places the blueprint items: nothing paid from a ship, no
// turning to a road, no blueprints of its own.
BuildOrder placing(const BlueprintOrder& order) {
    BuildOrder build;
    build.player = order.player;
    build.island = order.island;
    build.items = order.items;
    build.face_road = false;
    return build;
}

// Appends the accepted items and drops the player's older blueprints that they overlap. Old and
// new ones share one index space until drop_flagged runs, so an item could also replace one added
// earlier in the same order.
std::size_t add_blueprints(World& world, const assets::BuildingTable& table, const BlueprintOrder& order) {
    const BuildOrder build = placing(order);
    const BuildPlan plan = plan_blueprints(world, table, build);
    std::size_t count = count_of(world, order.player);
    // A player at the limit is turned away before overlaps are looked at, so an item that would
    // replace an old blueprint does not get in either.
    if (plan.items.empty() || count >= kMaxBlueprints) return 0;

    // The footprints of the items that may become blueprints, and the
    // rectangle they span.
    std::vector<std::optional<Area>> footprints(plan.items.size());
    std::optional<Area> bounds;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const PlannedBuild& entry = plan.items[i];
        const assets::BuildingType* ordered = table.by_id(build.items[i].building);
        if (entry.refusal != BuildRefusal::ok || entry.type == nullptr || ordered == nullptr) continue;
        // Measures the ordered type and not the planned variant, because the blueprint stores the
        // ordered id and blueprint_footprint will measure that later.
        footprints[i] = area_of(footprint_of(*ordered, entry.position.x, entry.position.y, entry.rotation));
        bounds = bounds ? bounds->joined(*footprints[i]) : *footprints[i];
    }
    if (!bounds) return 0;

    BlueprintGrid grid(*bounds);
    for (std::size_t i = 0; i < world.blueprints.size(); ++i) {
        const Blueprint& b = world.blueprints[i];
        // Other players' blueprints stay, even on the same tiles.
        if (b.player != order.player || b.island != order.island) continue;
        if (const std::optional<Area> area = blueprint_area(table, b)) grid.add(i, *area);
    }
    // Runs parallel to world.blueprints, so a push_back there needs one here.
    std::vector<bool> dropped(world.blueprints.size(), false);
    std::size_t added = 0;
    // Stops at the limit in the middle of an order: with 19998 blueprints and no overlaps, two
    // items are added and the rest left out.
    for (std::size_t i = 0; i < plan.items.size() && count < kMaxBlueprints; ++i) {
        if (!footprints[i]) continue;
        grid.meeting(*footprints[i], [&](std::size_t index) {
            // The grid may report an index several times; the flag makes it lower the count once.
            if (!dropped[index]) {
                dropped[index] = true;
                --count;
            }
        });
        const PlannedBuild& entry = plan.items[i];
        // This is the index the blueprint gets from the push_back below, so the line must stay
        // before it.
        grid.add(world.blueprints.size(), *footprints[i]);
        world.blueprints.push_back(Blueprint{order.player, order.island, build.items[i].building,
                                             entry.position.x, entry.position.y, entry.rotation,
                                             entry.animation});
        dropped.push_back(false);
        ++count;
        ++added;
    }
    // No index has moved until here, which the grid and the flags rely on.
    drop_flagged(world, dropped);
    return added;
}

// Takes its answer from the change in list size. A blueprint of an unknown building has no tiles
// to compare, so any drop order of its player on its island removes it.
std::size_t drop_blueprints(World& world, const assets::BuildingTable& table, const BlueprintOrder& order) {
    const Area rectangle = between(order.from, order.to);
    const std::size_t before = world.blueprints.size();
    std::erase_if(world.blueprints, [&](const Blueprint& b) {
        if (b.player != order.player || b.island != order.island) return false;
        const std::optional<Area> area = blueprint_area(table, b);
        return !area || area->meets(rectangle);
    });
    return before - world.blueprints.size();
}

// The player's blueprints on the island that an order builds, in list order:
// those of a city, or with city 255 those meeting the rectangle.
std::vector<Blueprint> chosen(const World& world, const assets::BuildingTable& table, std::uint8_t player,
                              std::uint16_t island, std::uint8_t city, const Area& rectangle) {
    // Holds copies, because building erases from world.blueprints while the caller still works
    // through the list.
    std::vector<Blueprint> list;
    for (const Blueprint& b : world.blueprints) {
        if (b.player != player || b.island != island) continue;
        // Unknown buildings have no area and are left out here; the city branch keeps them, as it
        // needs just the origin.
        if (city == kNoCity) {
            const std::optional<Area> area = blueprint_area(table, b);
            if (area && area->meets(rectangle)) list.push_back(b);
        } else if (blueprint_city(world, b) == city) {
            list.push_back(b);
        }
    }
    return list;
}

int priority_of(const assets::BuildingTable& table, const Blueprint& blueprint) {
    const assets::BuildingType* type = table.by_id(blueprint.building);
    return type == nullptr ? kUnknownPriority : build_priority(*type);
}

// Groups the chosen blueprints by their city, the groups in the order of
// their first blueprint, each in the order in which it is built.
std::vector<std::vector<Blueprint>> groups_of(const World& world, const assets::BuildingTable& table,
                                              const std::vector<Blueprint>& list) {
    // cities[i] names the city of groups[i]. Each city needs an order of its own, because the
    // planner decides the city of an order from its first item alone.
    std::vector<std::uint8_t> cities;
    std::vector<std::vector<Blueprint>> groups;
    for (const Blueprint& b : list) {
        const std::uint8_t city = blueprint_city(world, b);
        const auto at = std::find(cities.begin(), cities.end(), city);
        if (at == cities.end()) {
            cities.push_back(city);
            groups.push_back({b});
        } else {
            groups[static_cast<std::size_t>(at - cities.begin())].push_back(b);
        }
    }
    for (std::vector<Blueprint>& group : groups) {
        // The stable sort keeps list order among equal priorities, so earlier blueprints are
        // offered the material first.
        std::stable_sort(group.begin(), group.end(), [&](const Blueprint& a, const Blueprint& b) {
            return priority_of(table, a) < priority_of(table, b);
        });
    }
    return groups;
}

// Builds the blueprints city by city as ordinary orders, each paid as far
// as it can be; those built are dropped, the others wait. Answers how many
// were built.
std::size_t build_blueprints(World& world, const assets::BuildingTable& table, std::uint8_t player,
                             std::uint16_t island, const std::vector<Blueprint>& list,
                             const std::vector<std::string>& names, std::vector<ConstructionEvent>* events) {
    // The events are needed even when the caller wants none, as they tell which blueprints to
    // drop.
    std::vector<ConstructionEvent> scratch;
    std::vector<ConstructionEvent>& sink = events != nullptr ? *events : scratch;
    std::size_t built = 0;
    for (const std::vector<Blueprint>& group : groups_of(world, table, list)) {
        BuildOrder order;
        order.player = player;
        order.island = island;
        order.face_road = false;
        // A blueprint that cannot be paid then does not hold back cheaper ones after it.
        order.independent_costs = true;
        for (const Blueprint& b : group)
            order.items.push_back({b.building, b.x, b.y, b.rotation, b.animation});
        // The sink may already hold events of the caller or of earlier groups; this mark limits
        // the drop to the order's own.
        const std::size_t first = sink.size();
        built += execute_build(world, table, order, names, &sink).accepted;
        // The span is made after the call, since execute_build may grow the vector and move its
        // storage.
        drop_covered_blueprints(world, table, std::span<const ConstructionEvent>(sink).subspan(first));
    }
    return built;
}

// The city must exist and belong to the player. Asking for the state already set answers 0, which
// also keeps duplicates out of the list.
std::size_t switch_automatic(World& world, const BlueprintOrder& order) {
    const City* city = world.city(order.island, order.city);
    if (city == nullptr || city->owner != order.player) return 0;
    const BlueprintAuto entry{order.player, order.island, order.city};
    const bool listed = blueprint_auto(world, order.player, order.island, order.city);
    if (order.on == listed) return 0;
    if (order.on) {
        world.blueprint_auto.push_back(entry);
    } else {
        std::erase(world.blueprint_auto, entry);
    }
    return 1;
}

}  // namespace

std::optional<Footprint> blueprint_footprint(const assets::BuildingTable& table, const Blueprint& blueprint) {
    const assets::BuildingType* type = table.by_id(blueprint.building);
    if (type == nullptr) return std::nullopt;
    return footprint_of(*type, blueprint.x, blueprint.y, blueprint.rotation);
}

BuildPlan plan_blueprints(const World& world, const assets::BuildingTable& table, const BuildOrder& order) {
    BuildPlan plan;
    plan_blueprints(world, table, order, plan);
    return plan;
}

// Runs the build check without costs first, then takes the items it should not have accepted for a
// blueprint back out of the count and the cost. Entry i of the plan belongs to item i of the
// order.
void plan_blueprints(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                     BuildPlan& plan) {
    plan_blueprint(world, table, order, plan);
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        PlannedBuild& entry = plan.items[i];
        if (entry.refusal != BuildRefusal::ok) continue;
        const assets::BuildingType* ordered = table.by_id(order.items[i].building);
        if (plan.city != kNoCity && ordered != nullptr && ordered->kind != kKontorKind) continue;
        entry.refusal = BuildRefusal::outside_city;
        --plan.accepted;
        // plan.bill stays as it was; the cost alone follows the accepted items.
        if (ordered != nullptr) subtract(plan.cost, build_costs(table, *ordered));
    }
}

std::size_t execute_blueprints(World& world, const assets::BuildingTable& table, const BlueprintOrder& order,
                               const std::vector<std::string>& names,
                               std::vector<ConstructionEvent>* events) {
    // An order that names an unknown island or player ends here with nothing changed.
    if (order.island >= world.islands.size() || order.player >= world.players.size()) return 0;
    switch (order.kind) {
        case kAdd:
            return add_blueprints(world, table, order);
        case kDrop:
            return drop_blueprints(world, table, order);
        case kBuild: {
            const std::vector<Blueprint> list =
                chosen(world, table, order.player, order.island, order.city, between(order.from, order.to));
            return build_blueprints(world, table, order.player, order.island, list, names, events);
        }
        case kAutomatic:
            return switch_automatic(world, order);
        default:
            return 0;
    }
}

std::optional<std::size_t> blueprint_at(const World& world, const assets::BuildingTable& table,
                                        std::uint8_t player, std::uint16_t island, TilePos tile) {
    // The decrement in the condition makes the body see size - 1 down to 0 and skips an empty
    // list.
    for (std::size_t i = world.blueprints.size(); i-- > 0;) {
        const Blueprint& blueprint = world.blueprints[i];
        if (blueprint.player != player || blueprint.island != island) continue;
        const std::optional<Area> area = blueprint_area(table, blueprint);
        if (area && area->holds(tile)) return i;
    }
    return std::nullopt;
}

// Reads the cell under the origin alone, whatever the rest of the footprint covers. A blueprint
// off its island's map counts as outside any city.
std::uint8_t blueprint_city(const World& world, const Blueprint& blueprint) {
    if (blueprint.island >= world.islands.size()) return kNoCity;
    const IslandMap& map = world.islands[blueprint.island].map;
    // Negative positions are ruled out before the casts to unsigned below, and 64 bits let an i32
    // be compared with the map size without a change of sign.
    if (blueprint.x < 0 || blueprint.y < 0 || std::int64_t{blueprint.x} >= map.width ||
        std::int64_t{blueprint.y} >= map.height)
        return kNoCity;
    return map.cell(static_cast<std::uint32_t>(blueprint.x), static_cast<std::uint32_t>(blueprint.y)).city;
}

// Unknown buildings add nothing, and city 255 sums the blueprints that lie outside a city.
BuildBill blueprint_costs(const World& world, const assets::BuildingTable& table, std::uint8_t player,
                          std::uint16_t island, std::uint8_t city) {
    // Blueprints come from saved games, so their sums stay within the field.
    const auto saturated_sum = [](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t sum = std::uint64_t{a} + b;
        return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
    };
    BuildBill sum;
    for (const Blueprint& blueprint : world.blueprints) {
        if (blueprint.player != player || blueprint.island != island) continue;
        if (blueprint_city(world, blueprint) != city) continue;
        const assets::BuildingType* type = table.by_id(blueprint.building);
        if (type == nullptr) continue;
        const BuildBill bill = build_costs(table, *type);
        sum.tools = saturated_sum(sum.tools, bill.tools);
        sum.wood = saturated_sum(sum.wood, bill.wood);
        sum.bricks = saturated_sum(sum.bricks, bill.bricks);
        sum.cannons = saturated_sum(sum.cannons, bill.cannons);
        // Gold costs are small; a saved game's blueprints cannot outgrow 64 bits.
        sum.money += bill.money;
    }
    return sum;
}

bool blueprint_auto(const World& world, std::uint8_t player, std::uint16_t island, std::uint8_t city) {
    return std::any_of(world.blueprint_auto.begin(), world.blueprint_auto.end(), [&](const BlueprintAuto& a) {
        return a.player == player && a.island == island && a.city == city;
    });
}

std::size_t build_auto_blueprints(World& world, const assets::BuildingTable& buildings,
                                  const std::vector<std::string>& names,
                                  std::vector<ConstructionEvent>* events) {
    // Works on a copy, because entries are erased from the world's list inside the loop.
    const std::vector<BlueprintAuto> list = world.blueprint_auto;
    std::size_t built = 0;
    for (const BlueprintAuto& entry : list) {
        const City* city = world.city(entry.island, entry.city);
        // A city that is gone or has changed hands loses its entry, so a player who wins it back
        // has to switch it on again.
        if (city == nullptr || city->owner != entry.player) {
            std::erase(world.blueprint_auto, entry);
            continue;
        }
        // chosen reads the rectangle just for city 255, so an empty one will do.
        const std::vector<Blueprint> waiting =
            chosen(world, buildings, entry.player, entry.island, entry.city, {});
        if (!waiting.empty()) {
            built += build_blueprints(world, buildings, entry.player, entry.island, waiting, names, events);
        }
    }
    return built;
}

// Blueprints of every player on the island are tested, since a finished building takes the tiles
// whoever planned there.
void drop_covered_blueprints(World& world, const assets::BuildingTable& buildings,
                             std::span<const ConstructionEvent> events) {
    if (world.blueprints.empty() || events.empty()) return;
    // The rectangles of the buildings written, by island.
    std::vector<std::pair<std::uint16_t, Area>> written;
    for (const ConstructionEvent& e : events) {
        if (e.kind != ConstructionEvent::Kind::placed || e.type == nullptr) continue;
        // The type's own size knows no rotation, so the size of the building now standing at that
        // origin replaces it: a 2 by 3 type given a quarter turn covers 3 by 2.
        Footprint footprint{e.x, e.y, e.type->size_x, e.type->size_y};
        const std::optional<BuildingAt> b = building_at(world, buildings, e.island, {e.x, e.y});
        if (b && b->origin == TilePos{e.x, e.y}) {
            footprint.width = b->width;
            footprint.height = b->height;
        }
        written.emplace_back(e.island, area_of(footprint));
    }
    if (written.empty()) return;
    // Sorting brings the rectangles of an island together, so one grid serves them all.
    std::stable_sort(written.begin(), written.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // One flag list covers all islands; its indices hold because nothing is removed before the
    // end.
    std::vector<bool> dropped(world.blueprints.size(), false);
    for (std::size_t first = 0; first < written.size();) {
        const std::uint16_t island = written[first].first;
        std::size_t last = first;
        Area bounds = written[first].second;
        while (last < written.size() && written[last].first == island) {
            bounds = bounds.joined(written[last++].second);
        }
        BlueprintGrid grid(bounds);
        for (std::size_t i = 0; i < world.blueprints.size(); ++i) {
            const Blueprint& b = world.blueprints[i];
            if (b.island != island) continue;
            // A blueprint of a building nobody knows goes with any building.
            if (const std::optional<Area> area = blueprint_area(buildings, b)) {
                grid.add(i, *area);
            } else {
                dropped[i] = true;
            }
        }
        for (std::size_t k = first; k < last; ++k) {
            grid.meeting(written[k].second, [&dropped](std::size_t index) { dropped[index] = true; });
        }
        first = last;
    }
    drop_flagged(world, dropped);
}

}  // namespace tavro::sim
