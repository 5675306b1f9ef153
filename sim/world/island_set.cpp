// Changing the set of islands and the size of the map: joining two islands,
// taking one out, copying one under a new number, resizing the world map and
// finding a free island number.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/generation/planned_islands.h"
#include "sim/world/island_edit_steps.h"
#include "sim/world/ship_targets.h"
#include "sim/world/world.h"

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {

using namespace island_edit;

constexpr std::string_view kRemovePrefix = "the island cannot be taken out: ";
constexpr std::string_view kCopyPrefix = "the island cannot be copied: ";

// --- joining -----------------------------------------------------------------

// The margins by which a grows to cover b's rectangle.
struct Cover {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
};
Cover cover(const WorldIsland& a, const WorldIsland& b) {
    const std::int64_t ax = a.x, ay = a.y, aw = a.map.width, ah = a.map.height;
    const std::int64_t bx = b.x, by = b.y, bw = b.map.width, bh = b.map.height;
    const auto margin = [](std::int64_t v) {
        return static_cast<std::uint32_t>(std::max<std::int64_t>(v, 0));
    };
    return {margin(ax - bx), margin(ay - by), margin((bx + bw) - (ax + aw)), margin((by + bh) - (ay + ah))};
}

// b's land onto a's empty or open-sea cells, both layers, b's per-tile claims
// with it.
void copy_land(WorldIsland& a, const WorldIsland& b, std::uint64_t dx, std::uint64_t dy,
               const assets::BuildingTable* table) {
    // The claims are indexed like the cells, so they are carried over only when both islands keep
    // them per tile; otherwise a's stay as they are.
    const bool claims = claims_per_tile(a) && claims_per_tile(b);
    for (std::uint32_t y = 0; y < b.map.height; ++y) {
        for (std::uint32_t x = 0; x < b.map.width; ++x) {
            const MapCell& land = b.map.cell(x, y);
            // Without a building table open sea cannot be told from land, so then just the empty
            // cells of b are passed over.
            if (land.graphic == MapCell::kEmpty || (table != nullptr && is_open_sea(*table, land))) {
                continue;
            }
            // The sum fits the grid because a has already been grown to cover b's whole rectangle.
            const auto tx = static_cast<std::uint32_t>(x + dx);
            const auto ty = static_cast<std::uint32_t>(y + dy);
            // Where the two islands overlap on land, a's own tile wins. The answer is worked out
            // before the write below, since `there` refers to the very cell that is overwritten.
            const MapCell& there = a.map.cell(tx, ty);
            const bool free =
                there.graphic == MapCell::kEmpty || (table != nullptr && is_open_sea(*table, there));
            if (!free) {
                continue;
            }
            // The grids have different widths, so the same tile has a different place in each and
            // needs two indexes.
            const std::size_t from = static_cast<std::size_t>(y) * b.map.width + x;
            const std::size_t to = static_cast<std::size_t>(ty) * a.map.width + tx;
            a.map.cells[to] = land;
            a.map.ground[to] = b.map.ground[from];
            // The cell was written directly and not through write or set_owner, so its block's
            // revision has to be renewed here for caches to notice.
            a.map.touch(tx, ty);
            if (claims) {
                a.claims[to] = b.claims[from];
            }
        }
    }
}

// Appends b's records to a's with their coordinates moved by (dx, dy), the place of b's corner
// inside the grown a. Deposits and craters lengthen a's lists, while the deer spots can only take
// over slots that are unused.
void append_lists(WorldIsland& a, const WorldIsland& b, std::uint64_t dx, std::uint64_t dy) {
    for (auto deposit : b.deposits) {
        deposit.x = shifted(deposit.x, dx);
        deposit.y = shifted(deposit.y, dy);
        a.deposits.push_back(deposit);
    }
    for (Crater crater : b.craters) {
        crater.x = shifted(crater.x, dx);
        crater.y = shifted(crater.y, dy);
        a.craters.push_back(crater);
    }
    for (auto crater : b.header().craters) {
        // The header keeps crater coordinates in single bytes, hence the bound of 255 handed to
        // shifted before the cast.
        crater.x = static_cast<std::uint8_t>(shifted(crater.x, dx, 255));
        crater.y = static_cast<std::uint8_t>(shifted(crater.y, dy, 255));
        a.header().craters.push_back(crater);
    }
    auto free_spot = a.slots.begin();
    for (WorldIsland::DeerSpot spot : b.slots) {
        if (spot.present == 0) {
            continue;
        }
        // The search goes on from the last slot filled, which now counts as present and is passed
        // over, so a's slots are walked once for all of b's spots. When no slot is left, b's
        // remaining spots are dropped.
        free_spot = std::find_if(free_spot, a.slots.end(), [](const auto& s) { return s.present == 0; });
        if (free_spot == a.slots.end()) {
            break;
        }
        spot.x = shifted(spot.x, dx);
        spot.y = shifted(spot.y, dy);
        *free_spot = spot;
    }
}

// Must run before b is removed, because remove_island erases whatever still names b. Animals,
// growth entries and eruptions go over to a, and b's lumps are dropped.
void hand_over_records(World& world, std::uint16_t a, std::uint16_t b, std::uint64_t dx, std::uint64_t dy) {
    const auto move = [&](std::uint16_t& x, std::uint16_t& y) {
        x = shifted(x, dx);
        y = shifted(y, dy);
    };
    const auto hand_over = [&](auto& records) {
        for (auto& record : records) {
            // Position and island index change together: coordinates count from the island's
            // corner, so a record with just one of them changed would point at the wrong tile.
            if (record.island == b) {
                move(record.x, record.y);
                record.island = a;
            }
        }
    };
    hand_over(world.animals);
    hand_over(world.growth.entries);
    hand_over(world.volcanoes.eruptions);
    if (last_eruption_on(world.volcanoes, b)) {
        move(world.volcanoes.last_x, world.volcanoes.last_y);
        world.volcanoes.last_island = a;
    }
    erase_records(world.volcanoes.lumps, b);
}

// --- taking out --------------------------------------------------------------

void forget_records(World& world, std::uint16_t index) {
    // Takes the index as it was before renumbering. Renumber leaves an index equal to the removed
    // one alone, so a record kept here would afterwards name the island that moved into its place.
    erase_records(world.animals, index);
    erase_records(world.growth.entries, index);
    erase_records(world.volcanoes.eruptions, index);
    erase_records(world.volcanoes.lumps, index);
    if (last_eruption_on(world.volcanoes, index)) {
        clear_last_eruption(world.volcanoes);
    }
}

// Island indexes above the removed one move down one; "no island" stays.
struct Renumber {
    std::uint16_t removed = 0;

    void operator()(std::uint16_t& island) const {
        // With island 3 removed, 5 becomes 4 and 2 stays 2. An index of exactly 3 also stays, so
        // callers must first deal with whatever names the removed island.
        if (island != kNoIsland && island > removed) {
            --island;
        }
    }
    // Only cities and buildings name an island; one on the removed island
    // becomes the empty Target rather than naming the next island.
    void operator()(Target& target) const {
        // For other kinds the island field has no meaning, so it is left untouched.
        if (target.kind != Target::kCity && target.kind != Target::kBuilding) {
            return;
        }
        if (target.island == removed) {
            target = Target{};
            return;
        }
        (*this)(target.island);
    }
    template <typename Records>
    void records(Records& list) const {
        for (auto& record : list) {
            (*this)(record.island);
        }
    }
    void targets(std::vector<Target>& list) const {
        for (Target& target : list) {
            (*this)(target);
        }
    }
};

void renumber_town_records(World& world, const Renumber& renumber) {
    renumber.records(world.cities);
    // The cities carry new island indexes from here on, so the index over them is built again at
    // once.
    world.index_cities();
    renumber.records(world.animals);
    renumber.records(world.growth.entries);
    renumber.records(world.towers);
    renumber.records(world.building_damage);
    renumber.records(world.disasters);
    renumber.records(world.cost_buildings);
    renumber.records(world.blueprints);
    renumber.records(world.blueprint_auto);
    renumber.records(world.volcanoes.lumps);
    renumber.records(world.volcanoes.eruptions);
    renumber(world.volcanoes.last_island);
    std::vector<House> houses = std::move(world.houses);
    renumber.records(houses);
    world.set_houses(std::move(houses));
    // Renumbering changes neither the order nor the number of the slots, so free_productions can
    // be handed back as it was.
    std::vector<Production> slots = std::move(world.productions);
    renumber.records(slots);
    world.set_productions(std::move(slots), std::move(world.free_productions));
}

// The type of each field picks the overload: a plain index moves down, while a Target on the
// removed island is emptied. Queued orders and pending hits hold Targets of their own and need the
// same pass as the current ones.
void renumber_units(World& world, const Renumber& renumber) {
    for (Soldier& unit : world.soldiers) {
        renumber(unit.island);
        renumber(unit.home);
        renumber(unit.target);
        renumber(unit.patrol[0]);
        renumber(unit.patrol[1]);
        renumber.targets(unit.queue);
    }
    for (PendingHit& hit : world.hits) {
        renumber(hit.shooter);
        renumber(hit.victim);
    }
    for (Ship& ship : world.ships) {
        // The queue is gone through separately on the next line, as it is a list of Targets.
        for_each_ship_target(ship, [&renumber](Target& target) { renumber(target); });
        renumber.targets(ship.queue);
        // The plain index overload would leave this value alone, and it would then name the island
        // that followed the removed one.
        if (ship.near_island == renumber.removed) {
            ship.near_island = kNoIsland;
        } else {
            renumber(ship.near_island);
        }
    }
}

void renumber_missions(World& world, const Renumber& renumber) {
    for (Mission& mission : world.missions) {
        for (Mission::IslandGoal& goal : mission.islands) {
            // The removed index has to go before the others move down. With 3 removed, the list
            // {3, 4} becomes {4} and then {3}; in the other order the moved 4 would be erased as
            // well.
            std::erase(goal.islands, renumber.removed);
            for (std::uint16_t& island : goal.islands) {
                renumber(island);
            }
        }
    }
}

// --- copying -----------------------------------------------------------------

// The copy knows nobody: no player explored or settled it, nobody knows its
// deposits, no drought and no eruption runs on it.
void forget_history(WorldIsland& copy) {
    // What players know of an island is held both in the header's bits and in the island's own
    // explored and player_bits, so both are wiped.
    copy.header().player_bits = 0;
    copy.header().explored = 0;
    for (auto& deposit : copy.deposits) {
        deposit.known = {};
    }
    // Craters are also kept twice, in the header and in the island's list. Their places stay, as
    // the copied tiles still show them; just the value or state of each goes back to 0.
    for (auto& crater : copy.header().craters) {
        crater.value = 0;
    }
    copy.explored.clear();
    copy.player_bits.clear();
    copy.drought = 0;
    copy.drought_end_ms = 0;
    copy.drought_start = 0;
    copy.flag2 = 0;
    copy.header().flag2 = 0;
    for (Crater& crater : copy.craters) {
        crater.state = 0;
    }
}

template <typename Records>
void duplicate_records(Records& records, std::uint16_t from, std::uint16_t to) {
    // The count is taken before anything is appended, so the loop visits the old records alone.
    const std::size_t before = records.size();
    for (std::size_t r = 0; r < before; ++r) {
        if (records[r].island == from) {
            // The record is copied out before push_back, which may reallocate the list. Its
            // coordinates need no change, because the copy has the same grid and they count from
            // the island's corner.
            auto copy = records[r];
            copy.island = to;
            records.push_back(copy);
        }
    }
}

// --- resizing ----------------------------------------------------------------

std::optional<Error> outside_new_map(const World& world, std::uint64_t w, std::uint64_t h) {
    // Returns the first thing that would not fit, or nothing when all fits. It only reads the
    // world, so resize can refuse before it has changed anything.
    const auto invalid = [](std::string text) { return Error{ErrorKind::invalid, std::move(text)}; };
    for (const WorldIsland& island : world.islands) {
        // The sum is taken in 64 bits so that it cannot wrap. An island may end exactly at the
        // edge: x 450 with width 50 fits a map 500 wide.
        if (island.x + std::uint64_t{island.map.width} > w ||
            island.y + std::uint64_t{island.map.height} > h) {
            return invalid("an island would lie outside the map");
        }
    }
    for (const Ship& ship : world.ships) {
        if (ship.x >= w || ship.y >= h) {
            return invalid("a ship would lie outside the map");
        }
    }
    for (const Soldier& unit : world.soldiers) {
        // The sign is tested before dividing, because integer division rounds toward zero and
        // would put a unit slightly left of the map into column 0.
        if (unit.x < 0 || unit.y < 0 || static_cast<std::uint64_t>(unit.x / World::kFinePerCell) >= w ||
            static_cast<std::uint64_t>(unit.y / World::kFinePerCell) >= h) {
            return invalid("a land unit would stand outside the map");
        }
    }
    for (const ScenarioMarker& marker : world.markers) {
        if (std::uint64_t{marker.x} + marker.width > w || std::uint64_t{marker.y} + marker.height > h) {
            return invalid("the marker " + marker.name + " would lie outside the map");
        }
    }
    // check_planned_islands returns a list of problems, so an empty one means that the plan still
    // fits the new size.
    if (world.planned_islands && !check_planned_islands(*world.planned_islands, static_cast<std::uint32_t>(w),
                                                        static_cast<std::uint32_t>(h))
                                      .empty()) {
        return invalid("an island of the world plan would lie outside the map");
    }
    return std::nullopt;
}

}  // namespace

// Works on a copy of the whole world and moves it back at the very end, so a failure in growing or
// removing leaves this world as it was. Island a grows to cover both rectangles and takes b's land
// and records, and then b is removed.
Result<Ok> World::merge_islands(std::uint64_t a, std::uint64_t b, const assets::BuildingType& fill,
                                const assets::BuildingTable* table) {
    if (a >= islands.size() || b >= islands.size() || a == b) {
        return Error{ErrorKind::invalid, "no two islands to join"};
    }
    for (const std::uint64_t index : {a, b}) {
        if (const std::uint8_t use = island_use(index); use != 0) {
            return refused("the islands cannot be joined: ", use);
        }
    }
    World joined = *this;
    const auto ia = static_cast<std::uint16_t>(a);
    const auto ib = static_cast<std::uint16_t>(b);
    // The towers of both islands are dropped first; hand_over_records moves none.
    erase_towers(joined, ia);
    erase_towers(joined, ib);
    const Cover c = cover(joined.islands[a], joined.islands[b]);
    auto grown = joined.grow_island(a, c.left, c.top, c.right, c.bottom, fill, table);
    if (!grown.ok()) {
        return grown;
    }
    WorldIsland& into = joined.islands[a];
    const WorldIsland& from = joined.islands[b];
    // Taken after growing, when a's corner lies at or before b's, so neither difference can go
    // below zero. With a at x 100 and b at x 90, a grows 10 to the left and dx is 0; with b at x
    // 130, dx is 30.
    const std::uint64_t dx = from.x - std::uint64_t{into.x};
    const std::uint64_t dy = from.y - std::uint64_t{into.y};
    copy_land(into, from, dx, dy, table);
    append_lists(into, from, dx, dy);
    hand_over_records(joined, ia, ib, dx, dy);
    // Ends the use of `into` and `from`, which refer into the list that shrinks here. If b lies
    // before a, the joined island also moves down one: joining 4 with 2 leaves it at index 3.
    auto removed = joined.remove_island(b, table);
    if (!removed.ok()) {
        return removed;
    }
    *this = std::move(joined);
    return Ok{};
}

Result<Ok> World::remove_island(std::uint64_t index, const assets::BuildingTable* table) {
    if (index >= islands.size()) {
        return no_island(index);
    }
    if (const std::uint8_t use = island_use(index); use != 0) {
        return refused(kRemovePrefix, use);
    }
    const auto i = static_cast<std::uint16_t>(index);
    // Done while the index still names the island that is going.
    erase_towers(*this, i);
    islands.erase(islands.begin() + static_cast<std::ptrdiff_t>(index));
    auto placed = place_islands(table);
    if (!placed.ok()) {
        return placed;
    }
    // Erasing comes before renumbering. Once the next island's records carry this index, erasing
    // by it would take them too.
    forget_records(*this, i);
    const Renumber renumber{i};
    renumber_town_records(*this, renumber);
    renumber_units(*this, renumber);
    renumber_missions(*this, renumber);
    return Ok{};
}

Result<Ok> World::copy_island(std::uint64_t index, std::uint32_t x, std::uint32_t y, std::uint16_t number,
                              const assets::BuildingTable* table) {
    if (index >= islands.size()) {
        return no_island(index);
    }
    if (const std::uint8_t use = island_use(index); use != 0) {
        return refused(kCopyPrefix, use);
    }
    // Islands are looked up by number, so a second one with the same number is refused.
    if (island_index(number)) {
        return Error{ErrorKind::damaged, "an island has the number " + std::to_string(number)};
    }
    WorldIsland copy = islands[index];
    copy.number = number;
    set_position(copy, x, y);
    forget_history(copy);
    // The records are duplicated only after the island is in, so a refused island leaves no
    // records naming an index that does not exist.
    auto added = add_island(std::move(copy), table);
    if (!added.ok()) {
        return added;
    }
    const auto from = static_cast<std::uint16_t>(index);
    // Relies on add_island having put the copy at the end of the list.
    const auto to = static_cast<std::uint16_t>(islands.size() - 1);
    // Animals and growth are carried over; eruptions are not, in keeping with forget_history.
    duplicate_records(animals, from, to);
    duplicate_records(growth.entries, from, to);
    return Ok{};
}

Result<Ok> World::resize(std::uint32_t new_width, std::uint32_t new_height,
                         const assets::BuildingTable* table) {
    if (new_width < 1 || new_width > kMaxSide || new_height < 1 || new_height > kMaxSide) {
        return Error{ErrorKind::invalid,
                     "a map of " + std::to_string(new_width) + " x " + std::to_string(new_height) + " tiles"};
    }
    if (!simulation_state.empty()) {
        return Error{ErrorKind::damaged, "the size of a running game's map stays"};
    }
    // The last check that can refuse before width, height and cells are changed.
    if (auto outside = outside_new_map(*this, new_width, new_height)) {
        return *outside;
    }
    width = new_width;
    height = new_height;
    // Each cell starts out blank, as its place in the list depends on the width; place_islands
    // then enters the islands again.
    cells.assign(static_cast<std::size_t>(new_width) * new_height, Cell{});
    return place_islands(table);
}

// Returns the lowest number used by neither an island nor the world plan, found in a table with
// one bit per 16-bit number. None when all 65536 are taken.
std::optional<std::uint16_t> World::free_island_number() const {
    std::array<std::uint64_t, 65536 / 64> taken{};
    const auto mark = [&taken](std::uint32_t number) {
        // Number 130, for example, sets bit 2 of word 2.
        taken[number / 64] |= std::uint64_t{1} << (number % 64);
    };
    for (const WorldIsland& island : islands) {
        mark(island.number);
    }
    if (planned_islands) {
        for (const auto& planned : planned_islands->plan.islands) {
            mark(planned.number);
        }
    }
    for (std::size_t word = 0; word < taken.size(); ++word) {
        // A word with all bits set is skipped. Otherwise the count of set bits from the bottom is
        // the place of the first free one: if word 0 holds 0, 1 and 2, the result is 3.
        if (taken[word] != ~std::uint64_t{0}) {
            return static_cast<std::uint16_t>(word * 64 +
                                              static_cast<std::size_t>(std::countr_one(taken[word])));
        }
    }
    return std::nullopt;
}

}  // namespace tavro::sim
