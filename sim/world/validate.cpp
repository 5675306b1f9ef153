/*
 * Walks a finished world and reports the first count, position, owner or id that does not fit the
 * rest of it. validate runs the checks in a fixed order: the number of players, then the islands,
 * then what stands on them or refers to them. That order matters, since the later tests measure
 * positions against the island maps and owners against the player list. Check carries the world
 * and the shared range tests, and a failure travels up as an optional Error made by fail.
 */
#include "sim/world/validate.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <string>

#include "halvkit/core/sort.h"
#include "halvkit/core/untraced.h"
#include "sim/world/world.h"

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {

// The length in fine units of one step in a soldier's run; a ship's run is counted in steps of
// World::kFinePerCell instead.
constexpr std::int64_t kHalfCell = 2048;
// The two activities that count as under way. For a ship, 1 is a run along its heading and 2 a
// turn on the spot; for a soldier both are checked as a run.
constexpr std::uint8_t kMoving1 = 1;
constexpr std::uint8_t kMoving2 = 2;

// Direction numbers clockwise from north, y growing to the south.
constexpr std::array<std::int64_t, 8> kDx = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::array<std::int64_t, 8> kDy = {-1, -1, 0, 1, 1, 1, 0, -1};

Error fail(const std::string& text) {
    return Error{ErrorKind::damaged, "game: " + text};
}

// Whether `player` is one of `players` players or nobody.
bool known_owner(std::uint32_t player, std::size_t players) {
    // With 4 players, 0 to 3 and kNoPlayer pass and 4 fails.
    return player == kNoPlayer || player < players;
}

struct Check {
    const World& world;

    bool island(std::uint32_t index) const { return index < world.islands.size(); }

    bool cell(std::uint32_t index, std::uint32_t x, std::uint32_t y) const {
        // The index is tested before it is used, so a record with a wild island number gives false
        // instead of a read past the list.
        if (!island(index)) {
            return false;
        }
        const IslandMap& map = world.islands[index].map;
        return x < map.width && y < map.height;
    }

    bool owner(std::uint32_t player) const { return known_owner(player, world.players.size()); }

    // Takes any list whose records have island, x and y; an empty list passes.
    template <typename Records>
    bool on_islands(const Records& records) const {
        return std::all_of(records.begin(), records.end(),
                           [&](const auto& r) { return cell(r.island, r.x, r.y); });
    }

    // A point and the point one step further along a heading, both on the map.
    bool path_on_map(std::int64_t x, std::int64_t y, std::uint8_t heading, std::int64_t step) const {
        // Worked in 64 bits, so that neither the map's size in fine units nor the end of a long
        // run can overflow.
        const std::int64_t w = static_cast<std::int64_t>(world.width) * World::kFinePerCell;
        const std::int64_t h = static_cast<std::int64_t>(world.height) * World::kFinePerCell;
        const auto inside = [&](std::int64_t px, std::int64_t py) {
            return px >= 0 && py >= 0 && px < w && py < h;
        };
        // Keeps the table index within 0 to 7 whatever byte was stored: a heading of 9 is read as
        // 1.
        const std::size_t d = heading & 7;
        // Two points are enough: the way between them is straight and the map is a rectangle, so
        // nothing in between can lie outside. Heading 3 with a step of 10 from (5, 5) ends at (15,
        // 15).
        return inside(x, y) && inside(x + kDx[d] * step, y + kDy[d] * step);
    }

    template <typename Units>
    static bool ids_ok(const Units& units, std::uint32_t next) {
        // A counter at the highest value cannot go on: add_by_id would hand out 0xFFFFFFFF, the id
        // after it would wrap to 0, and the counter would stay and give the same id again.
        if (next == 0xFFFFFFFFu) {
            return false;
        }
        std::vector<std::uint32_t> ids;
        ids.reserve(units.size());
        for (const auto& u : units) {
            // 0 is what add_by_id takes as "no id yet", and an id at or above the counter would
            // later be handed out a second time.
            if (u.id == 0 || u.id >= next) {
                return false;
            }
            ids.push_back(u.id);
        }
        // Sorting puts equal ids side by side, so one pass over neighbours finds them: 3, 1, 3
        // becomes 1, 3, 3. Only this copy is sorted; the units keep their order.
        halvkit::core::sort_ascending(ids);
        return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
    }
};

// Whether a cell is owned by neither nobody nor one of `players` players.
// Untraced: it looks at every cell of an island alike, and only what it finds
// tells.
HALVKIT_UNTRACED bool unknown_owner(const std::vector<MapCell>& cells, std::size_t players) {
    for (const MapCell& cell : cells) {
        if (!known_owner(cell.owner, players)) return true;
    }
    return false;
}

std::optional<Error> check_islands(const Check& c) {
    const World& world = c.world;
    // One bit for each number from 0 to 65535, 8 KB in all, kept on the heap and not on the stack.
    auto seen = std::make_unique<std::bitset<65536>>();
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const WorldIsland& isle = world.islands[i];
        const std::string n = std::to_string(i);
        // World::island_index stops at the first match, so a second island with the same number
        // could never be found by it.
        if (seen->test(isle.number)) {
            return fail("two islands with the number " + std::to_string(isle.number));
        }
        seen->set(isle.number);
        const IslandMap& map = isle.map;
        if (map.width == 0 || map.height == 0) {
            return fail("island " + n + " has no tiles");
        }
        // Added in 64 bits so the sum cannot wrap. In a world 100 wide, an island 10 wide fits at
        // x 90 and not at 91.
        if (static_cast<std::uint64_t>(isle.x) + map.width > world.width ||
            static_cast<std::uint64_t>(isle.y) + map.height > world.height) {
            return fail("island " + n + " lies outside the map");
        }
        for (const Crater& crater : isle.craters) {
            if (crater.x >= map.width || crater.y >= map.height) {
                return fail("crater outside island " + n);
            }
        }
        for (const WorldIsland::DeerSpot& spot : isle.slots) {
            // The position of a spot without a deer is not looked at, so it may hold anything.
            if (spot.present != 0 && (spot.x >= map.width || spot.y >= map.height)) {
                return fail("deer spot outside island " + n);
            }
        }
        if (unknown_owner(map.cells, world.players.size())) {
            return fail("tile of island " + n + " owned by an unknown player");
        }
    }
    return std::nullopt;
}

std::optional<Error> check_units(const Check& c) {
    const World& world = c.world;
    for (const Ship& s : world.ships) {
        const std::string id = std::to_string(s.id);
        if (s.x >= world.width || s.y >= world.height || !c.owner(s.owner)) {
            return fail("ship " + id + " outside the map or of an unknown player");
        }
        // A running ship's run lies on the map from where it began to where it
        // ends; from the ship's place a whole run further would pass the edge
        // for every ship half way to it. A turning ship stands on its tile.
        const bool off = s.activity == kMoving1   ? !c.path_on_map(s.run_start_x, s.run_start_y, s.direction,
                                                                   s.run_cells * World::kFinePerCell)
                         : s.activity == kMoving2 ? !c.path_on_map(s.fine_x, s.fine_y, s.direction, 0)
                                                  : false;
        if (off) {
            return fail("ship " + id + " under way off the map");
        }
        // An index equal to the number of steps is allowed and means that none are left: with 3
        // steps, 0 to 3 pass. The path_index of a soldier follows the same rule.
        if (s.step_index > s.steps.size()) {
            return fail("ship " + id + " under way off the map");
        }
    }
    for (const Soldier& u : world.soldiers) {
        const std::string id = std::to_string(u.id);
        // Soldiers stand in fine units. The sign is tested before the division into cells, because
        // a signed division rounds toward zero and would turn -1 into cell 0.
        const bool inside = u.x >= 0 && u.y >= 0 && u.x / World::kFinePerCell < world.width &&
                            u.y / World::kFinePerCell < world.height;
        // A soldier may stand on no island at all, but an island that is named must exist.
        if (!inside || !c.owner(u.owner) || (u.island != kNoIsland && !c.island(u.island))) {
            return fail("unit " + id + " outside the map or of an unknown player");
        }
        const bool moving = u.activity == kMoving1 || u.activity == kMoving2;
        if (moving &&
            !c.path_on_map(u.run_start_x, u.run_start_y, u.run_direction, u.run_cells * kHalfCell)) {
            return fail("unit " + id + " under way off the map");
        }
        if (u.path_index > u.path.size()) {
            return fail("unit " + id + " under way off the map");
        }
    }
    // Ships and soldiers count their ids apart, so a ship and a soldier may share one.
    if (!Check::ids_ok(world.ships, world.next_ship_id) ||
        !Check::ids_ok(world.soldiers, world.next_soldier_id)) {
        return fail("ship or unit ids twice, 0 or not below the next id");
    }
    return std::nullopt;
}

}  // namespace

Result<Ok> validate(const World& world) {
    const Check c{world};
    // A longer list would be cut short elsewhere without a word, as loops over seats stop at
    // kMaxSeats.
    if (world.players.size() > World::kMaxSeats) {
        return fail("more than " + std::to_string(World::kMaxSeats) + " players");
    }
    if (auto error = check_islands(c)) {
        return *error;
    }
    for (const City& city : world.cities) {
        if (!c.island(city.island) || !c.owner(city.owner)) {
            return fail("city " + city.name + " on an unknown island or of an unknown player");
        }
        // Numbers 0 to 31 pass.
        if (city.number >= 32) {
            return fail("city " + city.name + " has number " + std::to_string(city.number) +
                        ", more than an island holds");
        }
    }
    if (auto error = check_units(c)) {
        return *error;
    }
    for (const Tower& t : world.towers) {
        if (!c.cell(t.island, t.x, t.y) || !c.owner(t.owner)) {
            return fail("tower outside its island or of an unknown player");
        }
    }
    if (!c.on_islands(world.houses) || !c.on_islands(world.growth.entries) ||
        !c.on_islands(world.cost_buildings) || !c.on_islands(world.animals) ||
        !c.on_islands(world.disasters) || !c.on_islands(world.building_damage)) {
        return fail("a building or record outside its island");
    }
    // Only slots with in_use 1 are entered in the cell index. A freed slot keeps its old position,
    // which no longer has to fit an island.
    for (const Production& p : world.productions) {
        if (p.in_use == 1 && !c.cell(p.island, p.x, p.y)) {
            return fail("production outside its island");
        }
    }
    for (const Eruption& e : world.volcanoes.eruptions) {
        if (!c.cell(e.island, e.x, e.y)) {
            return fail("eruption of an unknown crater");
        }
    }
    for (const LavaLump& lump : world.volcanoes.lumps) {
        if (!c.island(lump.island)) {
            return fail("lava of an unknown island");
        }
    }
    // last_island means something only once an eruption has been recorded, so it is left alone
    // before that.
    if (world.volcanoes.last_recorded && !c.island(world.volcanoes.last_island)) {
        return fail("last eruption on an unknown island");
    }
    for (std::size_t i = 0; i < world.players.size(); ++i) {
        // 255 stands for no mission and passes even when the world holds none; with 2 missions, 0
        // and 1 pass and 2 fails.
        const std::uint8_t m = world.players[i].mission;
        if (m != 255 && m >= world.missions.size()) {
            return fail("player " + std::to_string(i) + " has mission " + std::to_string(m) +
                        ", which the world does not hold");
        }
    }
    return Ok{};
}

}  // namespace tavro::sim
