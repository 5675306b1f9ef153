/*
 * Builds a world and keeps its records and their lookup indexes in step. The records lie in plain
 * vectors, and beside them stand indexes by id for ships and soldiers, by sorted key for cities
 * and by cell for houses and productions. A change made through the methods here updates both,
 * while a direct change to such a vector leaves its index behind. Islands are claimed on the world
 * grid first and written only when the whole claim holds. Grid memory passes from a dying World to
 * the next one through SpareGrid, and the free functions at the end answer questions about seats,
 * targets and cities.
 */
#include "sim/world/world.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "halvkit/core/sort.h"
#include "halvkit/core/untraced.h"
#include "sim/world/island_edit_steps.h"

#if defined(__SANITIZE_ADDRESS__)
// Set when the address sanitizer is on. GCC tells by a macro and Clang through __has_feature,
// which is asked in an #if of its own because other compilers cannot parse the call.
#define TAVRO_GRID_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRO_GRID_POISON 1
#endif
#endif

#ifdef TAVRO_GRID_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {

// Each new world is seeded from this same value, so two fresh worlds draw the same random numbers
// until one is seeded anew.
constexpr std::uint64_t kRandomStart = 1719;
constexpr std::uint64_t kRandomStream = 0x5DEECE66D;
constexpr std::int32_t kOpenSeaKind = 19;  // MEER: sea inside an island's rectangle
constexpr std::uint32_t kMaxGoodwill = 1'000'000;

static_assert(std::is_trivially_copyable_v<World::Cell>, "grid cells are copied as bytes");

// The first of cells [from, end) of a row that an island holds, or end.
// Untraced: a new island's rectangle is mostly open sea, and its cells are
// passed one after another alike.
HALVKIT_UNTRACED std::uint64_t next_held(const World::Cell* row, std::uint64_t from, std::uint64_t end) {
    while (from < end && row[from].island == kNoIsland) ++from;
    return from;
}

// The grid of the last World to go, kept for the next one: a grid of the
// default size is a megabyte, and fresh memory costs a page fault per page
// where the old grid's memory is already there. One is kept, of at most
// 2048 x 2048 cells (24 MB).
class SpareGrid {
public:
    static constexpr std::size_t kMaxCells = std::size_t{1} << 22;
    // 128 x 128 cells; a grid below this is left to the allocator.
    static constexpr std::size_t kSmallCells = std::size_t{1} << 14;

    // The kept grid when it holds `count` cells and not many times more, so
    // that a small world does not hold on to a large one's memory; else none.
    // Small grids come cheap from the allocator and are neither kept nor taken.
    std::vector<World::Cell> take(std::size_t count) {
        if (count < kSmallCells) return {};
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t room = grid_.capacity();
        // A kept grid with room for 1,000,000 cells serves a request for 250,000, as a quarter of
        // it is not more than that, but not one for 200,000.
        if (room < count || room / 4 > count) return {};
        std::vector<World::Cell> grid = std::move(grid_);
        // A vector that was moved from is only promised to be valid, so it is set to empty
        // outright. The grid handed out still has its old size and the dead World's cells.
        grid_ = {};
#ifdef TAVRO_GRID_POISON
        // The new owner must be able to write and free this memory, so the marking put on by give
        // is lifted over the whole capacity.
        __asan_unpoison_memory_region(grid.data(), grid.capacity() * sizeof(World::Cell));
#endif
        return grid;
    }

    // Keeps the grid in place of the one kept before: the latest size is the
    // likeliest next.
    void give(std::vector<World::Cell>& grid) {
        // A World that was moved from comes here with an empty grid, which is turned away too, so
        // it cannot push out a useful one. What is refused stays with the caller.
        if (grid.capacity() < kSmallCells || grid.capacity() > kMaxCells) return;
        const std::lock_guard<std::mutex> lock(mutex_);
#ifdef TAVRO_GRID_POISON
        // The grid kept until now goes back to the caller through the swap and is freed there, so
        // its marking has to come off first.
        __asan_unpoison_memory_region(grid_.data(), grid_.capacity() * sizeof(World::Cell));
#endif
        // A swap allocates nothing and cannot throw, as a call from a destructor needs. The old
        // grid's memory is freed only after the lock is released.
        grid_.swap(grid);
        // Reads through a stale pointer into the dead World's grid still
        // fail as they would on freed memory.
#ifdef TAVRO_GRID_POISON
        __asan_poison_memory_region(grid_.data(), grid_.capacity() * sizeof(World::Cell));
#endif
    }

    // The store outlives every World, those of static objects too.
    static SpareGrid& instance() {
        // Made on the first call, which the language keeps to one thread, and never deleted.
        static SpareGrid* const spare = new SpareGrid;
        return *spare;
    }

private:
    std::mutex mutex_;
    std::vector<World::Cell> grid_;
};

// An open-sea grid of w × h cells. The cells are copied in doubling blocks
// from the first rather than one by one: a fresh world's grid is most of its
// making, and one copy per cell is slow under the address sanitizer.
std::vector<World::Cell> sea_grid(std::uint32_t w, std::uint32_t h) {
    // Widened before the multiplication, which in 32 bits could wrap for large sides.
    const std::size_t count = std::size_t{w} * h;
    std::vector<World::Cell> grid = SpareGrid::instance().take(count);
    // Cells added here are sea already; only the kept ones need filling.
    const std::size_t kept = std::min(grid.size(), count);
    // A grid that was taken has room for count cells, so this does not move it; one that is too
    // long is cut.
    grid.resize(count);
    // Nothing old to overwrite, or no cells at all, in which case grid[0] would not exist.
    if (kept == 0) return grid;
    grid[0] = World::Cell{};
    // Each round doubles the filled part, and the last one copies what is left: 10 cells take
    // copies of 1, 2, 4 and 2. A copy is never longer than the part already filled, so source and
    // target do not overlap, as memcpy demands.
    for (std::size_t done = 1; done < kept;) {
        const std::size_t n = std::min(done, kept - done);
        std::memcpy(grid.data() + done, grid.data(), n * sizeof(World::Cell));
        done += n;
    }
    return grid;
}

std::string island_name(const WorldIsland& island) {
    return "island " + std::to_string(island.number);
}

// Island from bit 40 up, city number in bits 32 to 39, position in the list below. Sorted keys
// therefore go by island, then number, then position.
std::uint64_t city_key(const City& city, std::size_t position) {
    return static_cast<std::uint64_t>(city.island) << 40 | static_cast<std::uint64_t>(city.number) << 32 |
           static_cast<std::uint64_t>(position);
}

template <typename T>
void add_by_id(std::vector<T>& items, T item, std::uint32_t& next_id, IdIndex& index) {
    // Asked before the list or the counter changes, since the index can only be compared with the
    // state it was made for; the answer is handed on after the item is in.
    const bool was_in_sync = index.in_sync(items, next_id);
    if (item.id == 0) {
        // An item that brings its own id keeps it. With the counter at 5, an item with id 9 moves
        // it to 10 and one with id 3 leaves it at 5.
        item.id = next_id;
    }
    // Compared after the u32 addition: an id of 0xFFFFFFFF leaves the counter.
    next_id = std::max(next_id, static_cast<std::uint32_t>(item.id + 1));
    items.push_back(std::move(item));
    index.appended(items, was_in_sync, next_id);
}

template <typename T>
void erase_by(std::vector<T>& items, const std::function<bool(const T&)>& doomed, std::uint32_t next_id,
              IdIndex& index, std::vector<std::uint32_t>& erased) {
    const bool was_in_sync = index.in_sync(items, next_id);
    erased.clear();
    if (items.empty()) {
        return;
    }
    // Closes the gaps in one pass and keeps the order of what stays. From A B C D with B and D
    // doomed, C moves to place 1, j ends at 2 and erased holds 1 and 3, the places before the
    // move.
    std::size_t j = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (doomed(items[i])) {
            erased.push_back(static_cast<std::uint32_t>(i));
        } else {
            // Skips moving an item onto itself, which could empty its vectors and strings.
            if (i != j) {
                items[j] = std::move(items[i]);
            }
            ++j;
        }
    }
    // No item has moved, so the index needs no change.
    if (erased.empty()) {
        return;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(j), items.end());
    index.erased(items, was_in_sync, erased);
}

template <typename T>
T* find_by_id(std::vector<T>& items, std::uint32_t id, std::uint32_t next_id, const IdIndex& index) {
    const std::size_t at = index.find(items, id, next_id);
    // The pointer holds only until the list grows or items are erased.
    return at == IdIndex::kNone ? nullptr : &items[at];
}

template <typename T>
const T* find_by_id(const std::vector<T>& items, std::uint32_t id, std::uint32_t next_id,
                    const IdIndex& index) {
    const std::size_t at = index.find(items, id, next_id);
    return at == IdIndex::kNone ? nullptr : &items[at];
}

// Loops over seats end here even when the player list is longer.
std::size_t seat_count(const World& world) {
    return std::min(world.players.size(), World::kMaxSeats);
}

}  // namespace

bool is_open_sea(const assets::BuildingTable& buildings, const MapCell& cell) {
    // An empty cell has no graphic to look up and does not count as sea; nor does a graphic
    // without a building type.
    if (cell.graphic == MapCell::kEmpty) {
        return false;
    }
    const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
    return type != nullptr && type->kind == kOpenSeaKind;
}

// --- islands ---------------------------------------------------------------

void WorldIsland::set_player_flag(std::vector<bool>& flags, std::uint8_t player) {
    if (flags.size() <= player) {
        flags.resize(static_cast<std::size_t>(player) + 1, false);
    }
    flags[player] = true;
}

// Kept twice: the flag list grows to fit any player number, while the header's mask has room for
// 32. The test also keeps the shift within the width of the mask.
void WorldIsland::set_explored(std::uint8_t player) {
    set_player_flag(explored, player);
    if (player < 32) {
        header().explored |= std::uint32_t{1} << player;
    }
}

// As set_explored, but the header's mask has 8 bits: player 3 sets the bit worth 8, and player 8
// is found only in the flag list.
void WorldIsland::set_settled(std::uint8_t player) {
    set_player_flag(player_bits, player);
    if (player < 8) {
        header().player_bits = static_cast<std::uint8_t>(header().player_bits | 1u << player);
    }
}

// The size is taken as it comes; create is the way in that refuses sides over kMaxSide.
World::World(std::uint32_t w, std::uint32_t h)
    : width(w), height(h), factions(base_factions()), cells(sea_grid(w, h)) {
    seed_random(kRandomStart);
    house_index.max_load_factor(1.0f);
    production_cells.max_load_factor(1.0f);
}

World::World(const World& other) = default;
World::World(World&& other) noexcept = default;
World& World::operator=(const World& other) = default;
World& World::operator=(World&& other) noexcept = default;
World::~World() {
    // Runs before the members are destroyed, so the grid is still whole when it is handed over.
    // What cells holds afterwards is freed with the World.
    SpareGrid::instance().give(cells);
}

Result<World> World::create(std::uint32_t w, std::uint32_t h) {
    // Tested before any grid is allocated.
    if (w > kMaxSide || h > kMaxSide) {
        return Error{ErrorKind::limit, "world size " + std::to_string(w) + "x" + std::to_string(h) +
                                           " is over " + std::to_string(kMaxSide)};
    }
    return World(w, h);
}

void World::seed_random(std::uint64_t start) {
    for (std::size_t j = 0; j < random.size(); ++j) {
        // The generators share the start and differ in their stream, so each draws its own
        // sequence and the whole set follows from the one start value.
        random[j].seed(start, kRandomStream + j);
    }
}

// Decides which cells the island may take without writing to the world, so a refusal leaves
// everything as it was. The mask has one entry per island tile, row by row: true where the island
// takes the cell, false where the present holder keeps it.
Result<Ok> World::claim_cells(const WorldIsland& island, const assets::BuildingTable* buildings,
                              std::vector<bool>& mask) const {
    const std::uint64_t w = island.map.width;
    const std::uint64_t h = island.map.height;
    const std::uint64_t x = island.x;
    const std::uint64_t y = island.y;
    // Must come before the loop, which forms pointers into the grid from these numbers.
    if (x + w > width || w >= 65536 || h >= 65536 || y + h > height) {
        return Error{ErrorKind::invalid, island_name(island) + " leaves the world map"};
    }
    if (w == 0 || h == 0) {
        return Error{ErrorKind::damaged, island_name(island) + " has no tiles"};
    }
    mask.assign(static_cast<std::size_t>(w * h), true);
    const auto overlap = [&] {
        return Error{ErrorKind::damaged, island_name(island) + " overlaps another island"};
    };
    for (std::uint64_t i = 0; i < h; ++i) {
        const Cell* row = cells.data() + static_cast<std::size_t>((y + i) * width + x);
        // Jumps from one held cell to the next; free cells keep their true in the mask without a
        // closer look.
        for (std::uint64_t j = next_held(row, 0, w); j < w; j = next_held(row, j + 1, w)) {
            const Cell& there = row[j];
            // Without the building table no tile can be known as sea, so any shared cell counts as
            // an overlap.
            if (buildings == nullptr) {
                return overlap();
            }
            const std::size_t at = static_cast<std::size_t>(i * w + j);
            // The newcomer's sea gives way first. Where both islands have sea, the cell stays with
            // the one that was there before.
            if (is_open_sea(*buildings, island.map.cells[at])) {
                mask[at] = false;
                continue;
            }
            // The grid cell holds the tile's place on the island that owns it, so that island's
            // map can be asked directly. If its tile is sea, the newcomer's land takes the cell
            // over; land on land is refused.
            const IslandMap& other = islands[there.island].map;
            if (is_open_sea(*buildings, other.cell(there.x, there.y))) {
                continue;
            }
            return overlap();
        }
    }
    return Ok{};
}

Result<Ok> World::add_island(WorldIsland island, const assets::BuildingTable* buildings) {
    if (islands.size() >= kMaxIslands) {
        return Error{ErrorKind::limit, "more than " + std::to_string(kMaxIslands) + " islands"};
    }
    std::vector<bool> mask;
    auto claimed = claim_cells(island, buildings, mask);
    if (!claimed.ok()) {
        return claimed;
    }
    // The island's index is the size of the list before it is added, and its cells are written
    // first because the next line moves the island away.
    island_edit::write_cells(*this, static_cast<std::uint16_t>(islands.size()), island, mask);
    islands.push_back(std::move(island));
    return Ok{};
}

// Turns an island's number into its place in the list; the two need not agree. The first match
// wins.
std::optional<std::uint16_t> World::island_index(std::uint32_t number) const {
    for (std::size_t i = 0; i < islands.size(); ++i) {
        if (islands[i].number == number) {
            return static_cast<std::uint16_t>(i);
        }
    }
    return std::nullopt;
}

void World::reveal_islands(Reveal reveal, std::uint16_t island) {
    // Without a named island, Reveal::original does nothing, while Reveal::all goes on to look at
    // the cities of all islands.
    if (reveal == Reveal::none || (reveal == Reveal::original && island == kNoIsland)) {
        return;
    }
    for (const City& city : cities) {
        if (island != kNoIsland && city.island != island) {
            continue;
        }
        // A city without a known owner or island reveals nothing; the test also keeps the lookup
        // in islands below within the list.
        if (players.empty() || city.owner >= players.size() || city.island >= islands.size()) {
            continue;
        }
        const FactionBehaviour behaviour = behaviour_of_player(city.owner);
        // A settler's city reveals its island in either mode, one of pirates or natives only under
        // Reveal::all.
        const bool reveals = behaviour == FactionBehaviour::settlers ||
                             (reveal == Reveal::all && (behaviour == FactionBehaviour::pirates ||
                                                        behaviour == FactionBehaviour::natives));
        if (!reveals) {
            continue;
        }
        for (std::size_t p = 0; p < seat_count(*this); ++p) {
            islands[city.island].set_explored(static_cast<std::uint8_t>(p));
        }
    }
}

// Goes further than reveal_islands: it needs no city on the island and makes the deposits known to
// each seat as well.
void World::explore_islands() {
    for (WorldIsland& island : islands) {
        for (std::size_t p = 0; p < seat_count(*this); ++p) {
            island.set_explored(static_cast<std::uint8_t>(p));
            for (auto& deposit : island.deposits) {
                deposit.known.insert(p);
            }
        }
    }
}

// --- factions ----------------------------------------------------------------

void World::set_unit_groups(std::uint8_t player, UnitGroups groups) {
    // Players passed over by the growth get empty groups: for player 3, a list of 1 becomes 4
    // long.
    if (unit_groups.size() <= player) unit_groups.resize(std::size_t{player} + 1);
    unit_groups[player] = std::move(groups);
}

void World::set_players(std::vector<Player> list) {
    players = std::move(list);
    // Relations are kept when the new list is as long as the old one, even if the players in it
    // differ.
    if (diplomacy.player_count != players.size()) diplomacy.reset(players, factions);
}

void World::set_factions(std::vector<Faction> list) {
    // An empty list brings back the base factions. Players whose faction number lies past the new
    // list fall back to 0 below.
    factions = list.empty() ? base_factions() : std::move(list);
    for (Player& player : players) {
        if (player.faction >= factions.size()) {
            player.faction = 0;
        }
    }
}

// Pairs are applied in order and can chain: A to B followed by B to C takes a player from A to C.
// A pair with an unknown name on either side is passed over.
void World::replace_factions(const std::vector<FactionReplacement>& replacements) {
    for (const auto& replacement : replacements) {
        const auto from = find_faction(factions, replacement.from);
        const auto to = find_faction(factions, replacement.to);
        if (!from || !to) {
            continue;
        }
        for (Player& player : players) {
            if (player.faction == *from) {
                player.faction = *to;
            }
        }
    }
}

FactionBehaviour World::behaviour_of_player(std::uint8_t player) const {
    // A player outside the list is answered for as faction 0.
    return behaviour_of(factions, player < players.size() ? players[player].faction : 0);
}

bool World::acts_as(std::uint8_t player, FactionBehaviour behaviour) const {
    // The range test comes first because behaviour_of_player would give an unknown player the
    // behaviour of faction 0.
    return player < players.size() && behaviour_of_player(player) == behaviour;
}

std::uint8_t World::first_of(FactionBehaviour behaviour) const {
    for (std::size_t p = 0; p < seat_count(*this); ++p) {
        if (behaviour_of(factions, players[p].faction) == behaviour) {
            return static_cast<std::uint8_t>(p);
        }
    }
    return kNoPlayer;
}

// --- ships and land units ------------------------------------------------------

void World::add_ship(Ship item) {
    add_by_id(ships, std::move(item), next_ship_id, ship_index);
}

void World::add_soldier(Soldier item) {
    add_by_id(soldiers, std::move(item), next_soldier_id, soldier_index);
}

Ship* World::ship(std::uint32_t id) {
    return find_by_id(ships, id, next_ship_id, ship_index);
}

const Ship* World::ship(std::uint32_t id) const {
    return find_by_id(ships, id, next_ship_id, ship_index);
}

Soldier* World::soldier(std::uint32_t id) {
    return find_by_id(soldiers, id, next_soldier_id, soldier_index);
}

const Soldier* World::soldier(std::uint32_t id) const {
    return find_by_id(soldiers, id, next_soldier_id, soldier_index);
}

void World::erase_ships(const std::function<bool(const Ship&)>& doomed) {
    // The old places of the erased ships stay in erased_indexes until the next call of erase_ships
    // or erase_soldiers, which share the list.
    erase_by(ships, doomed, next_ship_id, ship_index, erased_indexes);
}

void World::erase_soldiers(const std::function<bool(const Soldier&)>& doomed) {
    erase_by(soldiers, doomed, next_soldier_id, soldier_index, erased_indexes);
}

// --- cities --------------------------------------------------------------------

void World::index_cities() {
    // Rebuilt from nothing, because an insertion or removal in cities shifts the positions stored
    // in the keys. It has to run after each such change.
    city_index.clear();
    city_index.reserve(cities.size());
    for (std::size_t i = 0; i < cities.size(); ++i) {
        city_index.push_back(city_key(cities[i], i));
    }
    halvkit::core::sort_ascending(city_index);
}

const City* World::city(std::uint16_t island, std::uint8_t number) const {
    // The lowest key this city can have, with position 0, so lower_bound lands on its first entry
    // if there is one.
    const std::uint64_t first = static_cast<std::uint64_t>(island) << 40 | static_cast<std::uint64_t>(number)
                                                                               << 32;
    const auto it = std::lower_bound(city_index.begin(), city_index.end(), first);
    // Compares all but the position: island 2 with number 3 gives 515 on both sides.
    if (it == city_index.end() || (*it >> 32) != (static_cast<std::uint64_t>(island) << 8 | number)) {
        return nullptr;
    }
    const std::uint64_t position = *it & 0xFFFFFFFFu;
    // Together with the comparison below, this makes an index left behind by a direct change to
    // cities give null and not the wrong city.
    if (position >= cities.size()) {
        return nullptr;
    }
    const City& found = cities[position];
    return found.island == island && found.number == number ? &found : nullptr;
}

City* World::city(std::uint16_t island, std::uint8_t number) {
    return const_cast<City*>(std::as_const(*this).city(island, number));
}

void World::add_city(City item) {
    cities.push_back(std::move(item));
    // Sorts all keys again for each city added; set_cities does so once for a whole list.
    index_cities();
}

void World::set_cities(std::vector<City> list) {
    cities = std::move(list);
    index_cities();
}

void World::remove_city(std::uint16_t island, std::uint8_t number) {
    std::erase_if(cities, [&](const City& c) { return c.island == island && c.number == number; });
    index_cities();
}

// --- houses and productions ------------------------------------------------------

const House* World::house(std::uint16_t island, std::uint16_t x, std::uint16_t y) const {
    const auto it = house_index.find(cell_key(island, x, y));
    return it == house_index.end() ? nullptr : &houses[it->second];
}

House* World::house(std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    return const_cast<House*>(std::as_const(*this).house(island, x, y));
}

void World::add_house(const House& item) {
    // The entry is made with the place at the end of the list, and only if the tile has none yet.
    // Otherwise the house there is overwritten where it is, so a tile keeps one house.
    const auto [it, inserted] = house_index.try_emplace(cell_key(item.island, item.x, item.y),
                                                        static_cast<std::uint32_t>(houses.size()));
    if (inserted) {
        houses.push_back(item);
    } else {
        houses[it->second] = item;
    }
}

void World::remove_house(std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    const auto it = house_index.find(cell_key(island, x, y));
    if (it == house_index.end()) {
        return;
    }
    const std::uint32_t k = it->second;
    house_index.erase(it);
    const std::size_t last = houses.size() - 1;
    // The last house fills the gap, so the order of the list is not kept: removing B from A B C D
    // gives A D C, with D's entry now 1. If the removed house is itself the last, writing the
    // entry would bring the erased key back.
    if (k != last) {
        houses[k] = houses[last];
        house_index[cell_key(houses[k].island, houses[k].x, houses[k].y)] = k;
    }
    houses.pop_back();
}

void World::set_houses(std::vector<House> list) {
    houses = std::move(list);
    house_index.clear();
    for (std::size_t i = 0; i < houses.size(); ++i) {
        // Of two houses on one tile, the later one is found by the index; both stay in the list.
        house_index[cell_key(houses[i].island, houses[i].x, houses[i].y)] = static_cast<std::uint32_t>(i);
    }
}

std::optional<std::uint32_t> World::production_index(std::uint16_t island, std::uint16_t x,
                                                     std::uint16_t y) const {
    const auto it = production_cells.find(cell_key(island, x, y));
    if (it == production_cells.end()) {
        return std::nullopt;
    }
    return it->second;
}

const Production* World::production(std::uint16_t island, std::uint16_t x, std::uint16_t y) const {
    const auto slot = production_index(island, x, y);
    return slot ? &productions[*slot] : nullptr;
}

void World::set_production(const Production& item) {
    // A production already on the tile is replaced in its slot, so its slot number stays the same.
    // in_use is set to 1 whatever the item brings.
    const std::uint64_t key = cell_key(item.island, item.x, item.y);
    const auto it = production_cells.find(key);
    if (it != production_cells.end()) {
        productions[it->second] = item;
        productions[it->second].in_use = 1;
        return;
    }
    std::uint32_t slot = 0;
    if (!free_productions.empty()) {
        // The slot freed last is used first, and the list grows only when none is free.
        slot = free_productions.back();
        free_productions.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(productions.size());
        productions.emplace_back();
    }
    productions[slot] = item;
    productions[slot].in_use = 1;
    production_cells.emplace(key, slot);
}

std::optional<std::uint32_t> World::remove_production(std::uint16_t island, std::uint16_t x,
                                                      std::uint16_t y) {
    const auto it = production_cells.find(cell_key(island, x, y));
    if (it == production_cells.end()) {
        return std::nullopt;
    }
    const std::uint32_t slot = it->second;
    production_cells.erase(it);
    // The slot is blanked but not taken out, so the slot numbers of the other productions hold.
    // Only its position survives, and the slot waits in free_productions.
    Production freed;
    freed.island = productions[slot].island;
    freed.x = productions[slot].x;
    freed.y = productions[slot].y;
    productions[slot] = freed;
    free_productions.push_back(slot);
    return slot;
}

void World::set_productions(std::vector<Production> slots, std::vector<std::uint32_t> free_slots) {
    productions = std::move(slots);
    // The free list is taken as given and must name only slots not in use, because set_production
    // writes over whatever it names.
    free_productions = std::move(free_slots);
    production_cells.clear();
    for (std::size_t i = 0; i < productions.size(); ++i) {
        const Production& p = productions[i];
        if (p.in_use == 1) {
            production_cells[cell_key(p.island, p.x, p.y)] = static_cast<std::uint32_t>(i);
        }
    }
}

// --- free functions --------------------------------------------------------------

bool valid_name(std::string_view name, std::size_t max) {
    if (name.empty() || name.size() > max) {
        return false;
    }
    // Through unsigned char, so that bytes from 128 up, as in UTF-8 letters, do not count as
    // negative and thus as control characters. The length limit is in bytes.
    return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// The lowest byte of a reference chooses how the rest is read. A form that is not known, or that
// names a tower or island that does not exist, leaves the default target with the whole reference
// in extra.
Target target_from_ref(const World& world, std::uint32_t ref) {
    Target target;
    target.extra = ref;
    const std::uint32_t byte1 = (ref >> 8) & 0xFF;
    const std::uint32_t byte2 = (ref >> 16) & 0xFF;
    const std::uint32_t byte3 = (ref >> 24) & 0xFF;
    switch (ref & 0xFF) {
        case 1:
        case 2:
        case 3:
        case 5:
            target.kind = Target::kShip;
            // References count from 0 and ids from 1: 0x00040001 is the ship with id 5.
            target.id = (ref >> 16) + 1;
            break;
        case 4:
            target.kind = Target::kSoldier;
            target.id = (ref >> 16) + 1;
            break;
        case 6:
            for (const Tower& tower : world.towers) {
                // Towers are matched by their tag, and the first match ends the search.
                if (tower.spare_tag == (ref >> 16)) {
                    target.kind = Target::kBuilding;
                    target.island = tower.island;
                    target.x = tower.x;
                    target.y = tower.y;
                    break;
                }
            }
            break;
        case 50:
        case 51:
        case 52:
            // The reference holds the island's number, while the target needs its index.
            // 0x0C0A0732 is form 50 on the island numbered 7, at x 10 and y 12.
            if (const auto island = world.island_index(byte1)) {
                target.kind = Target::kBuilding;
                target.island = *island;
                target.x = byte2;
                target.y = byte3;
            }
            break;
        case 53:
            if (const auto island = world.island_index(byte1)) {
                target.kind = Target::kCity;
                target.island = *island;
                target.city = static_cast<std::uint8_t>(byte2);
            }
            break;
        case 55:
        case 56:
            target.kind = (ref & 0xFF) == 55 ? Target::kPoint : Target::kHalfPoint;
            // Coordinates of 12 bits: the second byte lends its low half to x and its high half to
            // y. 0x05022137 is form 55 with x 2 + 256 = 258 and y 5 + 512 = 517.
            target.x = byte2 + 256 * ((ref >> 8) & 0xF);
            target.y = byte3 + 256 * ((ref >> 12) & 0xF);
            break;
        default:
            break;
    }
    return target;
}

std::uint8_t first_human_player(const World& world) {
    const std::size_t seats = seat_count(world);
    for (std::size_t p = 0; p < seats; ++p) {
        if (world.players[p].kind == PlayerKind::human && world.players[p].state != PlayerState::gone) {
            return static_cast<std::uint8_t>(p);
        }
    }
    // Only when all human players are gone is a gone one taken, so a world with any human seat
    // still gives one.
    for (std::size_t p = 0; p < seats; ++p) {
        if (world.players[p].kind == PlayerKind::human) {
            return static_cast<std::uint8_t>(p);
        }
    }
    return kNoPlayer;
}

std::vector<std::uint8_t> human_players(const World& world) {
    std::vector<std::uint8_t> humans;
    for (std::size_t p = 0; p < seat_count(world); ++p) {
        // Stricter than first_human_player: the state must be active, not merely other than gone.
        if (world.players[p].kind == PlayerKind::human && world.players[p].state == PlayerState::active) {
            humans.push_back(static_cast<std::uint8_t>(p));
        }
    }
    return humans;
}

void take_player(World& world, std::uint8_t seat, std::uint64_t player_id) {
    // Nothing changes unless the seat is a human one; otherwise the loop below would leave the
    // world without a human.
    if (seat >= seat_count(world) || world.players[seat].kind != PlayerKind::human) {
        return;
    }
    for (std::size_t p = 0; p < seat_count(world); ++p) {
        if (p != seat && world.players[p].kind == PlayerKind::human) {
            world.players[p].kind = PlayerKind::computer;
        }
    }
    // An id of 0 means none is known, and the seat keeps the one it has.
    if (player_id != 0) {
        world.players[seat].player_id = player_id;
    }
}

std::string_view role_name(PlayerKind kind) {
    switch (kind) {
        case PlayerKind::human:
            return "human";
        case PlayerKind::computer:
            return "computer";
        case PlayerKind::nobody:
            return "neutral";
    }
    // Reached only by a value outside the enum.
    return "?";
}

std::uint8_t take_single_player(World& world, std::uint64_t player_id) {
    const std::size_t seats = seat_count(world);
    std::uint8_t seat = kNoPlayer;
    // A known id finds its own seat again, whichever it is; without an id or a match, the first
    // human seat is used. With no human seat, the world stays as it is and kNoPlayer is returned.
    if (player_id != 0) {
        for (std::size_t p = 0; p < seats && seat == kNoPlayer; ++p) {
            if (world.players[p].kind == PlayerKind::human && world.players[p].player_id == player_id) {
                seat = static_cast<std::uint8_t>(p);
            }
        }
    }
    if (seat == kNoPlayer) {
        seat = first_human_player(world);
    }
    if (seat != kNoPlayer) {
        take_player(world, seat, player_id);
    }
    return seat;
}

const assets::BuildingType* kontor_of(const World& world, const assets::BuildingTable& buildings,
                                      const City& city) {
    // Position and island are tested in turn before the map is read, so a city without a kontor,
    // or with one off its island, gives null.
    if (!city.kontor_x || !city.kontor_y || city.island >= world.islands.size()) {
        return nullptr;
    }
    const IslandMap& map = world.islands[city.island].map;
    if (*city.kontor_x >= map.width || *city.kontor_y >= map.height) {
        return nullptr;
    }
    const MapCell& cell = map.cell(*city.kontor_x, *city.kontor_y);
    if (cell.graphic == MapCell::kEmpty) {
        return nullptr;
    }
    return type_of_graphic(buildings, cell.graphic);
}

void fit_goodwill(World& world) {
    for (City& city : world.cities) {
        if (city.owner >= world.players.size() ||
            world.behaviour_of_player(city.owner) != FactionBehaviour::natives) {
            continue;
        }
        // Only missing entries are added, 200 for a player and 0 for an empty seat: with 2 values
        // and 4 players, entries 2 and 3 are new. Values already there are kept up to the cap, so
        // a second call changes nothing.
        for (std::size_t p = city.goodwill.size(); p < world.players.size(); ++p) {
            city.goodwill.push_back(world.players[p].kind != PlayerKind::nobody ? 200 : 0);
        }
        for (auto& value : city.goodwill) {
            value = std::min(value, kMaxGoodwill);
        }
    }
}

}  // namespace tavro::sim

namespace tavro::sim {

WorldIsland::WorldIsland() = default;
WorldIsland::WorldIsland(const WorldIsland& other) = default;
// noexcept lets a std::vector move its islands when it grows; without it they would be copied,
// maps and all.
WorldIsland::WorldIsland(WorldIsland&& other) noexcept = default;
WorldIsland& WorldIsland::operator=(const WorldIsland& other) = default;
WorldIsland& WorldIsland::operator=(WorldIsland&& other) noexcept = default;
WorldIsland::~WorldIsland() = default;

}  // namespace tavro::sim
