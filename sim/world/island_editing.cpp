// Reshaping one island as a whole: moving it, turning it by a quarter and
// growing it, with the cell grid rebuilt from all islands after each change.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "halvkit/core/untraced.h"
#include "sim/world/island_edit_steps.h"
#include "sim/world/world.h"

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace island_edit {

Error no_island(std::uint64_t index) {
    return Error{ErrorKind::invalid, "no island " + std::to_string(index)};
}

Error refused(std::string_view prefix, std::uint8_t use) {
    return Error{ErrorKind::unsupported, std::string(prefix) + std::string(island_use_reason(use))};
}

void erase_towers(World& world, std::uint16_t island) {
    erase_records(world.towers, island);
}

// The island keeps the full numbers, and the header gets them capped, not cut: 70000 is stored
// there as 65535, where a plain cast would leave 4464.
void set_position(WorldIsland& island, std::uint64_t x, std::uint64_t y) {
    island.x = static_cast<std::uint32_t>(x);
    island.y = static_cast<std::uint32_t>(y);
    island.header().x = static_cast<std::uint16_t>(std::min<std::uint64_t>(x, 0xFFFF));
    island.header().y = static_cast<std::uint16_t>(std::min<std::uint64_t>(y, 0xFFFF));
}

// Untraced: its loops follow the mask, which claim_cells made, cell by cell.
HALVKIT_UNTRACED void write_cells(World& world, std::uint16_t index, const WorldIsland& island,
                                  const std::vector<bool>& mask) {
    const std::uint32_t w = island.map.width;
    const std::uint32_t h = island.map.height;
    // The mask is walked bit after bit: finding each bit from its index cost
    // a division a cell.
    auto claimed = mask.begin();
    for (std::uint32_t i = 0; i < h; ++i) {
        // The island's rectangle must lie within the world, as nothing is checked here. In a world
        // 100 cells wide, row 2 of an island at (10, 5) starts at 7 * 100 + 10 = 710.
        World::Cell* row =
            world.cells.data() + static_cast<std::size_t>(island.y + i) * world.width + island.x;
        // The mask position advances for unclaimed cells as well, or later cells would read the
        // wrong bit. Unclaimed cells keep what is in the grid.
        for (std::uint32_t j = 0; j < w; ++j, ++claimed) {
            if (*claimed)
                row[j] = World::Cell{index, static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(i)};
        }
    }
}

}  // namespace island_edit

namespace {

using namespace island_edit;

constexpr std::string_view kMovePrefix = "the island cannot move: ";
constexpr std::string_view kTurnPrefix = "the island cannot turn: ";
constexpr std::string_view kGrowPrefix = "the island cannot grow: ";

// A tower stands while its cell shows something other than the ground under it.
bool tower_stands(const IslandMap& map, const Tower& tower) {
    if (tower.x >= map.width || tower.y >= map.height) {
        return false;
    }
    const MapCell& building = map.cell(tower.x, tower.y);
    const MapCell& ground = map.ground_cell(tower.x, tower.y);
    return building.graphic != ground.graphic || building.rotation != ground.rotation;
}

template <typename Records>
bool names_island(const Records& records, std::uint64_t index) {
    return std::any_of(records.begin(), records.end(), [index](const auto& r) { return r.island == index; });
}

// --- moving ------------------------------------------------------------------

// Ships float on open sea, and on an island's cell only where it shows a
// type that ships sail on; without a table nothing on an island floats.
bool floats_at(const World& world, std::uint64_t x, std::uint64_t y, const assets::BuildingTable* table) {
    // Reads the grid as it stands now, so a move asks only after place_islands has entered the
    // island at its new place.
    const World::Cell& cell = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (cell.island == kNoIsland) {
        return true;
    }
    if (table == nullptr) {
        return false;
    }
    const MapCell& piece = world.islands[cell.island].map.cell(cell.x, cell.y);
    if (piece.graphic == MapCell::kEmpty) {
        return false;
    }
    const assets::BuildingType* type = type_of_graphic(*table, piece.graphic);
    return type != nullptr && sailable_building(*type);
}

// The ships inside the island's rectangle: they belong to it and move with it.
std::vector<std::size_t> ships_of(const World& world, const WorldIsland& island) {
    std::vector<std::size_t> marked;
    for (std::size_t s = 0; s < world.ships.size(); ++s) {
        const Ship& ship = world.ships[s];
        // The lower bounds are tested first, so the unsigned differences cannot wrap. An island at
        // x 10 that is 5 wide takes ships from x 10 to 14. The whole rectangle counts, including
        // cells the island does not claim.
        if (ship.x >= island.x && ship.y >= island.y && ship.x - std::uint64_t{island.x} < island.map.width &&
            ship.y - std::uint64_t{island.y} < island.map.height) {
            marked.push_back(s);
        }
    }
    return marked;
}

bool is_marked(const std::vector<std::size_t>& marked, std::size_t s) {
    // The binary search needs ascending positions, which ships_of delivers because it walks the
    // ships from first to last.
    return std::binary_search(marked.begin(), marked.end(), s);
}

// Every other ship the moved island now covers must lie on a sailable piece.
bool foreign_ships_float(const World& world, std::uint64_t index, const std::vector<std::size_t>& marked,
                         const assets::BuildingTable* table) {
    for (std::size_t s = 0; s < world.ships.size(); ++s) {
        const Ship& ship = world.ships[s];
        // Marked ships still have their old positions here and are judged by marked_ships_float.
        // Ships outside the world have no grid cell to read.
        if (is_marked(marked, s) || ship.x >= world.width || ship.y >= world.height) {
            continue;
        }
        if (world.cell(ship.x, ship.y).island == index && !floats_at(world, ship.x, ship.y, table)) {
            return false;
        }
    }
    return true;
}

bool marked_ships_float(const World& world, const std::vector<std::size_t>& marked, std::int64_t dx,
                        std::int64_t dy, const assets::BuildingTable* table) {
    // The ships have not been moved yet, so each is tested at its position plus the offset. That
    // position lies in the island's new rectangle, which move_island has already found to fit the
    // world.
    return std::all_of(marked.begin(), marked.end(), [&](std::size_t s) {
        const Ship& ship = world.ships[s];
        return floats_at(world, static_cast<std::uint64_t>(ship.x + dx),
                         static_cast<std::uint64_t>(ship.y + dy), table);
    });
}

// The ship at its new place, at rest.
void carry_ship(Ship& ship, std::int64_t dx, std::int64_t dy) {
    const Ship rest;
    ship.x = static_cast<std::uint16_t>(ship.x + dx);
    ship.y = static_cast<std::uint16_t>(ship.y + dy);
    ship.fine_x = static_cast<std::int32_t>(ship.fine_x + World::kFinePerCell * dx);
    ship.fine_y = static_cast<std::int32_t>(ship.fine_y + World::kFinePerCell * dy);
    ship.steps.clear();
    // Taken after the fine position has moved; the other order would start the run at the old
    // place.
    ship.run_start_x = ship.fine_x;
    ship.run_start_y = ship.fine_y;
    ship.activity = rest.activity;
    ship.run_cells = rest.run_cells;
    ship.elapsed_us = rest.elapsed_us;
    ship.duration_us = rest.duration_us;
    ship.step_index = rest.step_index;
    ship.plan_radius = rest.plan_radius;
    ship.plan_failures = rest.plan_failures;
    ship.turn_to = rest.turn_to;
    ship.replan_at_us = rest.replan_at_us;
}

// --- turning -----------------------------------------------------------------

// Where a cell of a w x h map goes when the map turns a quarter: (h - 1 - y, x).
struct Turn {
    std::uint32_t h = 0;
    // Needs y < h, or the unsigned result wraps. In a map 5 wide and 3 high, cell (4, 0) goes to
    // (2, 4).
    std::uint32_t turned_x(std::uint32_t y) const { return h - 1 - y; }
};

// Both layers and the per-tile claims, each cell turned with its rotation.
WorldIsland turned_copy(const WorldIsland& island) {
    const IslandMap& old = island.map;
    const Turn turn{old.height};
    WorldIsland copy = island;
    copy.map = IslandMap(old.height, old.width);
    const bool claims = claims_per_tile(island);
    for (std::uint32_t y = 0; y < old.height; ++y) {
        for (std::uint32_t x = 0; x < old.width; ++x) {
            const std::size_t from = static_cast<std::size_t>(y) * old.width + x;
            // The turned map is old.height cells wide, and the old x counts its rows. In a map 5
            // wide and 3 high, cell (4, 0) lands at index 4 * 3 + 2 = 14, the last of the 15.
            const std::size_t to = static_cast<std::size_t>(x) * old.height + turn.turned_x(y);
            copy.map.cells[to] = old.cells[from];
            // Rotation counts quarters and wraps from 3 to 0. Both layers take the step, so a cell
            // that shows its ground before the turn still does afterwards.
            copy.map.cells[to].rotation = static_cast<std::uint8_t>((old.cells[from].rotation + 1) & 3);
            copy.map.ground[to] = old.ground[from];
            copy.map.ground[to].rotation = static_cast<std::uint8_t>((old.ground[from].rotation + 1) & 3);
            if (claims) {
                copy.claims[to] = island.claims[from];
            }
        }
    }
    copy.header().width = static_cast<std::uint16_t>(old.height);
    copy.header().height = static_cast<std::uint16_t>(old.width);
    return copy;
}

// The new x of an entry at (x, y): an entry on a building goes to the turned
// building's corner, found with the building's extent along y as placed.
std::uint64_t turned_entry_x(const IslandMap& old, std::uint32_t x, std::uint32_t y,
                             const assets::BuildingTable* table) {
    // The turn reverses the y axis, so the building's last row becomes its lowest x. A building at
    // y 2 with 3 rows in a map 10 high goes to x 10 - 2 - 3 = 5 and covers 5 to 7; turning its
    // corner alone would give 7.
    std::uint64_t v = 1;
    if (table != nullptr) {
        const SubTile covered = old.sub_tile(*table, x, y);
        if (covered.type != nullptr) {
            // An odd rotation lays the building on its side, so its extent along y is then size_x.
            // The minimum of 1 lets a type without a size turn like a single cell.
            const bool even = (old.cell(x, y).rotation & 1) == 0;
            v = std::max<std::uint64_t>(even ? covered.type->size_y : covered.type->size_x, 1);
        }
    }
    // Off the corner of a building the sum could fall below 0: such an entry
    // turns as its own cell.
    if (std::uint64_t{y} + v > old.height) {
        v = 1;
    }
    return old.height - y - v;
}

void turn_lists(WorldIsland& copy, const IslandMap& old, const assets::BuildingTable* table) {
    // An entry outside the old map stays as it is, as it has no cell to turn. The new x is
    // computed before y is overwritten, because it depends on the old y.
    const auto turn_entry = [&](auto& entry, std::uint64_t cap) {
        if (entry.x < old.width && entry.y < old.height) {
            const std::uint64_t nx = std::min(turned_entry_x(old, entry.x, entry.y, table), cap);
            entry.y = entry.x;
            entry.x = static_cast<std::remove_reference_t<decltype(entry.x)>>(nx);
        }
    };
    for (auto& deposit : copy.deposits) {
        turn_entry(deposit, 0xFFFF);
    }
    for (Crater& crater : copy.craters) {
        turn_entry(crater, 0xFFFF);
    }
    for (auto& crater : copy.header().craters) {
        turn_entry(crater, 255);
    }
    const Turn turn{old.height};
    for (WorldIsland::DeerSpot& spot : copy.slots) {
        if (spot.present != 0 && spot.x < old.width && spot.y < old.height) {
            const std::uint16_t nx = static_cast<std::uint16_t>(turn.turned_x(spot.y));
            spot.y = spot.x;
            spot.x = nx;
        }
    }
}

// The turned island keeps its centre, pushed back onto the world map.
struct Placement {
    std::int64_t x = 0;
    std::int64_t y = 0;
};
Placement turned_position(const World& world, const WorldIsland& island) {
    const std::int64_t w = island.map.width;
    const std::int64_t h = island.map.height;
    // Width and height swap, so the corner shifts by half their difference. A 10 by 4 island at
    // (20, 30) becomes 4 by 10 at (23, 27), and its centre stays at (25, 32).
    const std::int64_t nx = std::int64_t{island.x} + (w - h) / 2;
    const std::int64_t ny = std::int64_t{island.y} + (h - w) / 2;
    // The inner maximum keeps the upper bound from falling below 0, which std::clamp does not
    // allow. An island too large for the world ends at 0, and rotate_island refuses it by its
    // size.
    return {std::clamp<std::int64_t>(nx, 0, std::max<std::int64_t>(std::int64_t{world.width} - h, 0)),
            std::clamp<std::int64_t>(ny, 0, std::max<std::int64_t>(std::int64_t{world.height} - w, 0))};
}

void turn_records(World& world, std::uint16_t index, const IslandMap& old) {
    const Turn turn{old.height};
    const auto move = [&](std::uint16_t& x, std::uint16_t& y) {
        if (x < old.width && y < old.height) {
            const auto nx = static_cast<std::uint16_t>(turn.turned_x(y));
            y = x;
            x = nx;
        }
    };
    move_records(world.animals, index, move);
    move_records(world.growth.entries, index, move);
}

// Eruptions and lava follow no turned crater: they end.
void end_eruptions(World& world, std::uint16_t index) {
    erase_records(world.volcanoes.eruptions, index);
    erase_records(world.volcanoes.lumps, index);
    if (last_eruption_on(world.volcanoes, index)) {
        clear_last_eruption(world.volcanoes);
    }
}

// --- growing -----------------------------------------------------------------

struct Margins {
    std::uint64_t left = 0;
    std::uint64_t top = 0;
    std::uint64_t right = 0;
    std::uint64_t bottom = 0;
};

// The old cells at their place in the larger map, the new ones showing the
// fill, each a step of its animation further than its neighbour.
WorldIsland grown_copy(const WorldIsland& island, const Margins& m, const assets::BuildingType& fill) {
    const IslandMap& old = island.map;
    const std::uint64_t w = m.left + old.width + m.right;
    const std::uint64_t h = m.top + old.height + m.bottom;
    // The corner moves back by the left and top margins, so each old tile stays on its world cell.
    // grow_island checks beforehand that neither difference falls below 0.
    const std::uint64_t nx = island.x - m.left;
    const std::uint64_t ny = island.y - m.top;
    const std::uint64_t frames = std::max<std::uint64_t>(fill.anim_count, 1);
    WorldIsland copy = island;
    copy.map = IslandMap(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    const bool claims = claims_per_tile(island);
    if (claims) {
        copy.claims.assign(static_cast<std::size_t>(w * h), 255);
    }
    for (std::uint64_t i = 0; i < h; ++i) {
        for (std::uint64_t j = 0; j < w; ++j) {
            const std::size_t to = static_cast<std::size_t>(i * w + j);
            const bool old_cell =
                j >= m.left && i >= m.top && j - m.left < old.width && i - m.top < old.height;
            if (old_cell) {
                const std::size_t from = static_cast<std::size_t>((i - m.top) * old.width + (j - m.left));
                copy.map.cells[to] = old.cells[from];
                copy.map.ground[to] = old.ground[from];
                if (claims) {
                    copy.claims[to] = island.claims[from];
                }
                continue;
            }
            MapCell cell;
            cell.graphic = static_cast<std::uint16_t>(fill.gfx);
            // The stage follows the world position, so it does not depend on where the island's
            // corner lies. With 6 frames, world cell (10, 4) gets 34 % 6 = 4, its right neighbour
            // 37 % 6 = 1 and the one below 35 % 6 = 5.
            cell.stage = static_cast<std::uint8_t>(((3 * (nx + j) + (ny + i)) % frames) & 15);
            copy.map.cells[to] = cell;
            copy.map.ground[to] = cell;
        }
    }
    copy.header().width = static_cast<std::uint16_t>(w);
    copy.header().height = static_cast<std::uint16_t>(h);
    set_position(copy, nx, ny);
    return copy;
}

void shift_lists(WorldIsland& copy, const Margins& m) {
    for (auto& deposit : copy.deposits) {
        deposit.x = shifted(deposit.x, m.left);
        deposit.y = shifted(deposit.y, m.top);
    }
    for (Crater& crater : copy.craters) {
        crater.x = shifted(crater.x, m.left);
        crater.y = shifted(crater.y, m.top);
    }
    for (auto& crater : copy.header().craters) {
        // These coordinates are bytes: 250 with a margin of 10 becomes 255, where a bare cast
        // would give 4.
        crater.x = static_cast<std::uint8_t>(shifted(crater.x, m.left, 255));
        crater.y = static_cast<std::uint8_t>(shifted(crater.y, m.top, 255));
    }
    for (WorldIsland::DeerSpot& spot : copy.slots) {
        if (spot.present != 0) {
            spot.x = shifted(spot.x, m.left);
            spot.y = shifted(spot.y, m.top);
        }
    }
}

void shift_records(World& world, std::uint16_t index, const Margins& m) {
    const auto move = [&m](std::uint16_t& x, std::uint16_t& y) {
        x = shifted(x, m.left);
        y = shifted(y, m.top);
    };
    move_records(world.animals, index, move);
    move_records(world.growth.entries, index, move);
    // Unlike a turn, growth keeps the eruptions, since a shifted cell still shows the same tile.
    // The recorded last eruption moves with them, while the lumps are dropped.
    move_records(world.volcanoes.eruptions, index, move);
    if (last_eruption_on(world.volcanoes, index)) {
        move(world.volcanoes.last_x, world.volcanoes.last_y);
    }
    erase_records(world.volcanoes.lumps, index);
}

// Puts the changed island in place and rebuilds the grid; on failure the old
// island and the old grid come back.
Result<Ok> replace_island(World& world, std::uint64_t index, WorldIsland changed,
                          const assets::BuildingTable* table) {
    // The grid covers all islands, so a change to one needs it filled anew. Both copies are kept
    // because place_islands clears the grid before it can fail. Callers turn or shift animals,
    // growth and eruptions only after this succeeds, so on a refusal those still match the old
    // island.
    WorldIsland kept_island = std::exchange(world.islands[index], std::move(changed));
    std::vector<World::Cell> kept_cells = world.cells;
    auto placed = world.place_islands(table);
    if (!placed.ok()) {
        world.islands[index] = std::move(kept_island);
        world.cells = std::move(kept_cells);
    }
    return placed;
}

}  // namespace

std::string_view island_use_reason(std::uint8_t use) {
    static constexpr std::array<std::string_view, 5> kReasons = {
        "", "a city lies on it", "buildings of a game stand on it", "units stand on it",
        "a game is running in the world"};
    return use < kReasons.size() ? kReasons[use] : std::string_view{};
}

std::uint8_t World::island_use(std::uint64_t index) const {
    // The tests run in a fixed order and the first that holds decides: an island with a city and
    // houses reports 1, not 2. A running game comes first because it concerns the whole world,
    // whatever the index.
    if (!simulation_state.empty()) {
        return 4;
    }
    if (names_island(cities, index)) {
        return 1;
    }
    // A free production slot keeps its cell, so its island alone does not mean a building stands
    // there; in_use must be 1.
    const bool used_production =
        std::any_of(productions.begin(), productions.end(),
                    [index](const Production& p) { return p.in_use == 1 && p.island == index; });
    if (names_island(houses, index) || names_island(cost_buildings, index) ||
        names_island(disasters, index) || names_island(building_damage, index) ||
        names_island(blueprints, index) || names_island(blueprint_auto, index) || used_production) {
        return 2;
    }
    if (names_island(soldiers, index)) {
        return 3;
    }
    if (index >= islands.size()) {
        return 0;
    }
    const IslandMap& map = islands[index].map;
    if (std::any_of(towers.begin(), towers.end(),
                    [&](const Tower& t) { return t.island == index && tower_stands(map, t); })) {
        return 2;
    }
    if (std::any_of(map.cells.begin(), map.cells.end(), [](const MapCell& c) { return c.city != 255; })) {
        return 1;
    }
    return 0;
}

Result<Ok> World::place_islands(const assets::BuildingTable* table) {
    // All cells are reset first, or a moved island would leave its old cells behind.
    std::fill(cells.begin(), cells.end(), Cell{});
    std::vector<bool> mask;
    for (std::size_t i = 0; i < islands.size(); ++i) {
        auto claimed = claim_cells(islands[i], table, mask);
        if (!claimed.ok()) {
            // The grid is only partly filled at this point; move_island and replace_island put
            // their saved copy back.
            return claimed;
        }
        // Islands are written in list order, so a cell claimed by two belongs to the later one.
        write_cells(*this, static_cast<std::uint16_t>(i), islands[i], mask);
    }
    return Ok{};
}

Result<Ok> World::move_island(std::uint64_t index, std::uint32_t x, std::uint32_t y,
                              const assets::BuildingTable* table) {
    if (index >= islands.size()) {
        return no_island(index);
    }
    const std::uint8_t use = island_use(index);
    // Uses 1 and 2 do not stop a move, though they stop a turn or growth: the map keeps its shape,
    // so cells counted within the island stay right.
    if (use == 3 || use == 4) {
        return refused(kMovePrefix, use);
    }
    WorldIsland& island = islands[index];
    if (std::uint64_t{x} + island.map.width > width || std::uint64_t{y} + island.map.height > height) {
        return Error{ErrorKind::invalid, "the island would leave the world map"};
    }
    // Must be collected before the position changes, as the rectangle is taken from the island's
    // current corner.
    const std::vector<std::size_t> marked = ships_of(*this, island);
    const std::int64_t dx = std::int64_t{x} - island.x;
    const std::int64_t dy = std::int64_t{y} - island.y;
    const std::uint32_t old_x = island.x;
    const std::uint32_t old_y = island.y;
    // The move is tried out on the world itself: position and grid change first, the ship tests
    // read the new grid, and undo restores both on a refusal. Ships and the header change only
    // after the last test, so undo need not know them.
    std::vector<Cell> kept = cells;
    island.x = x;
    island.y = y;
    const auto undo = [&](Result<Ok> failure) {
        island.x = old_x;
        island.y = old_y;
        cells = std::move(kept);
        return failure;
    };
    auto placed = place_islands(table);
    if (!placed.ok()) {
        return undo(std::move(placed));
    }
    if (!foreign_ships_float(*this, index, marked, table)) {
        return undo(Error{ErrorKind::damaged, "the island would lie on a ship"});
    }
    if (!marked_ships_float(*this, marked, dx, dy, table)) {
        return undo(Error{ErrorKind::damaged, "a ship of the island would lie on land"});
    }
    for (std::size_t s : marked) {
        carry_ship(ships[s], dx, dy);
    }
    set_position(island, x, y);
    return Ok{};
}

Result<Ok> World::rotate_island(std::uint64_t index, const assets::BuildingTable* table) {
    if (index >= islands.size()) {
        return no_island(index);
    }
    if (const std::uint8_t use = island_use(index); use != 0) {
        return refused(kTurnPrefix, use);
    }
    const auto i = static_cast<std::uint16_t>(index);
    // Use 0 means no tower of the island stands, so only fallen ones are dropped; neither
    // turn_lists nor turn_records would turn them.
    erase_towers(*this, i);
    const WorldIsland& island = islands[index];
    WorldIsland copy = turned_copy(island);
    turn_lists(copy, island.map, table);
    const Placement at = turned_position(*this, island);
    // Needed because turned_position only pushes the corner back. In a world 40 wide, an island 50
    // high gets x 0, and 0 + 50 exceeds 40.
    if (at.x + copy.map.width > std::int64_t{width} || at.y + copy.map.height > std::int64_t{height}) {
        return Error{ErrorKind::invalid, "the turned island does not fit on the world map"};
    }
    set_position(copy, static_cast<std::uint64_t>(at.x), static_cast<std::uint64_t>(at.y));
    // A copy, not a reference: `island` refers to the slot in the list, which holds the turned
    // island after replace_island, and turn_records needs the old size.
    const IslandMap old = island.map;
    auto placed = replace_island(*this, index, std::move(copy), table);
    if (!placed.ok()) {
        return placed;
    }
    turn_records(*this, i, old);
    end_eruptions(*this, i);
    return Ok{};
}

Result<Ok> World::grow_island(std::uint64_t index, std::uint32_t left, std::uint32_t top, std::uint32_t right,
                              std::uint32_t bottom, const assets::BuildingType& fill,
                              const assets::BuildingTable* table) {
    if (index >= islands.size()) {
        return no_island(index);
    }
    if (const std::uint8_t use = island_use(index); use != 0) {
        return refused(kGrowPrefix, use);
    }
    const auto i = static_cast<std::uint16_t>(index);
    erase_towers(*this, i);
    const WorldIsland& island = islands[index];
    const Margins m{left, top, right, bottom};
    const std::uint64_t w = island.map.width;
    const std::uint64_t h = island.map.height;
    // The left and top tests also protect the subtractions in grown_copy. An island at x 3 can
    // take at most 3 columns on the left; the right side is limited by the world's width.
    if (island.x < m.left || island.y < m.top || island.x + w + m.right > width ||
        island.y + h + m.bottom > height) {
        return Error{ErrorKind::invalid, "the island would leave the world map"};
    }
    // The header stores width and height in 16 bits, and grid cells hold 16-bit positions within
    // the island, so 65535 is the largest size.
    if (m.left + w + m.right >= 65536 || m.top + h + m.bottom >= 65536) {
        return Error{ErrorKind::invalid, "the island would grow too large"};
    }
    WorldIsland copy = grown_copy(island, m, fill);
    shift_lists(copy, m);
    auto placed = replace_island(*this, index, std::move(copy), table);
    if (!placed.ok()) {
        return placed;
    }
    // Runs only after the replacement has succeeded, since shifting cannot be reversed: a capped
    // coordinate no longer tells its old value.
    shift_records(*this, i, m);
    return Ok{};
}

}  // namespace tavro::sim
