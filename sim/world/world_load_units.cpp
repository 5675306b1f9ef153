// Ships, cost buildings, towers, land units and missions of a Halvoria file.
#include <algorithm>
#include <map>
#include <unordered_set>

#include "sim/construction/ownership.h"
#include "sim/outcome/mission.h"
#include "sim/world/search_steps.h"
#include "sim/world/ship_targets.h"
#include "sim/world/world_load_steps.h"

namespace tavro::sim::load {

namespace {
// Builds ships, cost buildings, towers, soldiers and missions from their file records. The order
// of calls matters, because records refer to each other: towers must stand before
// resolve_tower_targets and load_soldiers turn references into positions, and cities and ships
// must be there before load_missions decides which players are still in the game. SeaSearch and
// TowerRefs are short-lived helpers that remember earlier work, so that files with many ships or
// references do not cause repeated walks over the world.
constexpr std::uint32_t kCarriedFigureBase = 29900;
constexpr std::uint8_t kFigureWareBase = 24;
constexpr std::uint8_t kTraderState = 2;
constexpr std::uint8_t kCartState = 5;
constexpr std::int64_t kSearchRadius = 64;
constexpr std::int64_t kEdge = 2;

std::string signed_text(std::int64_t value) {
    return std::to_string(value);
}

// Puts y in the upper 32 bits and x in the lower, so different cells never share a key. Both must
// be non-negative and fit 32 bits.
constexpr std::uint64_t cell_of(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(y) << 32 | static_cast<std::uint64_t>(x);
}

// The j-th cell of ring r around (cx, cy), in reading order: rows from the top,
// columns from the left. A ring holds 8r cells (one for r = 0).
std::pair<std::int64_t, std::int64_t> ring_cell(std::int64_t cx, std::int64_t cy, std::int64_t r,
                                                std::int64_t j) {
    // For r = 1 the top row is j 0 to 2, the two side cells are j 3 and 4, and the bottom row is j
    // 5 to 7. For r = 0 the side is 1 and the only cell is the centre.
    const std::int64_t side = 2 * r + 1;
    if (j < side) {
        return {cx - r + j, cy - r};
    }
    j -= side;
    const std::int64_t sides = 2 * (2 * r - 1);
    if (j < sides) {
        // Side cells alternate left and right, moving down one row after each pair. With r = 2, j
        // = 7 leaves 2 here, which is the left cell in row cy.
        return {j % 2 == 0 ? cx - r : cx + r, cy - r + 1 + j / 2};
    }
    return {cx - r + (j - sides), cy + r};
}

std::int64_t ring_size(std::int64_t r) {
    // Ring 0 is the start cell itself; 8r would give 0 and leave it out.
    return r == 0 ? 1 : 8 * r;
}

// Finds the nearest free sea cell for ships off the map, ring by ring. Ships
// are only added while it is in use, so a cell that failed once fails again:
// each search from a start cell goes on where the last one from there stopped.
class SeaSearch {
public:
    // Cells of ships already in the world count as taken; ships added later must be reported
    // through take.
    explicit SeaSearch(const World& world) {
        for (const Ship& s : world.ships) {
            taken_.insert(cell_of(s.x, s.y));
        }
    }

    // Call this after each added ship, even one that was not moved, or a later search may hand out
    // its cell again.
    void take(std::int64_t x, std::int64_t y) { taken_.insert(cell_of(x, y)); }

    // Returns the first free sea cell in ring order around the start cell, or nothing once ring 64
    // is used up. It does not mark the cell as taken; the caller does that once the ship is added.
    std::optional<std::pair<std::int64_t, std::int64_t>> near(const World& world, std::int64_t x,
                                                              std::int64_t y) {
        const std::int64_t w = world.width;
        const std::int64_t h = world.height;
        // Brings the start cell into the area the search accepts, 2 to w - 3: in a world 100 wide,
        // x = 250 starts at 97. The clamp needs a lower bound no greater than the upper, so width
        // and height must be at least 5, which load_ships checks.
        const std::int64_t cx = std::min<std::int64_t>(std::clamp<std::int64_t>(x, kEdge, w - 3), 32767);
        const std::int64_t cy = std::min<std::int64_t>(std::clamp<std::int64_t>(y, kEdge, h - 3), 32767);
        // A new start cell begins at ring 0, position 0. These are references into the map, so
        // advancing them in the loops saves the place for the next search. After a hit they stay
        // on the found cell, which the next search finds taken and passes. After a failure r stays
        // at 65 and later searches end at once.
        auto& [r, j] = resume_[{cx, cy}];
        // j returns to 0 only when moving to the next ring, not on entry; a reset on entry would
        // lose the saved place within the ring.
        for (; r <= kSearchRadius; ++r, j = 0) {
            for (; j < ring_size(r); ++j) {
                ++search_steps;
                const auto [col, row] = ring_cell(cx, cy, r, j);
                // Keeps ships two cells away from the border, and also keeps world.cell below from
                // being asked for a cell off the map.
                if (col < kEdge || col >= w - kEdge || row < kEdge || row >= h - kEdge) {
                    continue;
                }
                if (world.cell(static_cast<std::uint32_t>(col), static_cast<std::uint32_t>(row)).island !=
                    kNoIsland) {
                    continue;
                }
                if (!taken_.contains(cell_of(col, row))) {
                    return std::pair{col, row};
                }
            }
        }
        return std::nullopt;
    }

private:
    std::unordered_set<std::uint64_t> taken_;
    std::map<std::pair<std::int64_t, std::int64_t>, std::pair<std::int64_t, std::int64_t>> resume_;
};

// A reference as target_from_ref reads it, with the towers found through their
// tags rather than by walking every tower for every reference.
class TowerRefs {
public:
    // emplace does not replace an entry, so when towers share a tag the first one wins. The map
    // stores indexes into world.towers, so the object must be built after the towers are loaded
    // and not outlive a change to their order.
    explicit TowerRefs(const World& world) {
        for (std::size_t i = 0; i < world.towers.size(); ++i) {
            first_.emplace(world.towers[i].spare_tag, i);
        }
    }

    // A low byte of 6 marks a tower reference, with the tag in the upper 16 bits: 0x00050006 names
    // the tower with tag 5. Other references go to target_from_ref.
    Target target(const World& world, std::uint32_t ref) const {
        constexpr std::uint32_t kTowerRef = 6;
        if ((ref & 0xFF) != kTowerRef) {
            return target_from_ref(world, ref);
        }
        Target target;
        // The reference is kept even if no tower has the tag; the target then stays without a
        // building.
        target.extra = ref;
        const auto it = first_.find(ref >> 16);
        if (it != first_.end()) {
            const Tower& tower = world.towers[it->second];
            target.kind = Target::kBuilding;
            target.island = tower.island;
            target.x = tower.x;
            target.y = tower.y;
        }
        return target;
    }

private:
    std::map<std::uint32_t, std::size_t> first_;  // the first tower of each tag
};

// Gives 0 for no good, for an unknown id and for a building without a ware; callers treat 0 as
// nothing to store.
std::uint8_t ware_of_good(const assets::BuildingTable& buildings, std::uint32_t good) {
    if (good == 0) {
        return 0;
    }
    const assets::BuildingType* type = buildings.by_id(good);
    return type != nullptr ? type->ware : 0;
}
}  // namespace

// Figures 1 to 16 form groups of four: 7 becomes 5, and 13 to 16 become 13. 0 and figures above 16
// pass unchanged.
std::uint16_t first_of_group(std::uint16_t figure) {
    if (figure >= 1 && figure <= 16) {
        return static_cast<std::uint16_t>((figure - 1) / 4 * 4 + 1);
    }
    return figure;
}

// If the ship records cannot be read, no ship is added. If only the trader records fail, ships
// still load, but free traders have no goods.
void load_ships(World& world, const assets::ChunkFile& file, const assets::BuildingTable& buildings,
                const WarningSink& sink) {
    auto ships = assets::load_ships(file);
    if (!ships.ok()) {
        sink.warn("SHIP4: " + ships.error().message);
        return;
    }
    auto traders = assets::load_traders(file);
    const bool have_traders = traders.ok();
    if (!have_traders) {
        sink.warn("HANDLER: " + traders.error().message);
    }
    // The traders of each ship, in the order of the file.
    std::map<std::uint16_t, std::vector<const assets::TraderRecord*>> traders_of;
    if (have_traders) {
        for (const assets::TraderRecord& t : traders.value()) {
            // The pointers reach into traders, which must stay alive and unchanged until the ships
            // are done.
            traders_of[t.ship].push_back(&t);
        }
    }
    SeaSearch sea(world);
    std::unordered_set<std::uint32_t> ids;
    for (const Ship& s : world.ships) {
        ids.insert(s.id);
    }
    for (const assets::ShipRecord& r : ships.value()) {
        std::int64_t x = r.x;
        std::int64_t y = r.y;
        if (x >= world.width || y >= world.height) {
            const std::string off = "ship '" + r.name + "' outside the world map";
            // A cart does not belong on the sea, so it is dropped instead of moved. A world
            // smaller than 5 cells either way has no cell that SeaSearch could accept.
            if (r.state == kCartState || world.width < 5 || world.height < 5) {
                sink.warn(off);
                continue;
            }
            const auto cell = sea.near(world, x, y);
            if (!cell) {
                sink.warn(off);
                continue;
            }
            x = cell->first;
            y = cell->second;
            sink.warn(off + ": moved to the sea at " + signed_text(x) + ", " + signed_text(y));
        }
        Ship s;
        // The id is the file number plus one, so number 0 becomes 1. If that id is already in use,
        // 0 is handed to add_ship instead, and the id the ship ends up with is read back below.
        s.id = ids.contains(r.id + 1u) ? 0 : r.id + 1u;
        s.name = r.name;
        s.x = static_cast<std::uint16_t>(x);
        s.y = static_cast<std::uint16_t>(y);
        // A cell is 4096 fine units wide and the ship is put in its middle: x = 10 gives 43008.
        s.fine_x = static_cast<std::int32_t>(x * 4096 + 2048);
        s.fine_y = static_cast<std::int32_t>(y * 4096 + 2048);
        s.figure = r.state == kCartState ? Ship::kTradeCart : r.figure;
        s.owner = r.owner < 7 ? r.owner : kNoPlayer;
        if (s.owner != kNoPlayer && s.owner >= world.players.size()) {
            sink.warn("ship '" + r.name + "' of unknown player " + signed_text(s.owner) + ": owned by none");
            s.owner = kNoPlayer;
        }
        s.direction = r.byte_80 & 7;
        s.hit_points = r.value_60;
        s.cannons = r.byte_66;
        s.cargo.assign(8, CargoSlot{});
        // Counts the filled slots only, so cargo closes up without gaps while the order of the
        // holds stays the same.
        std::size_t next = 0;
        for (const assets::ShipCargo& hold : r.cargo) {
            std::uint8_t ware = ware_of_good(buildings, hold.good);
            // Goods 29901 to 29920 are carried figures, not building ids. 29907 is figure 7, whose
            // group starts at 5, so it becomes ware 29. The range test keeps other unknown goods
            // out, and they are skipped below.
            if (ware == 0 && hold.good > kCarriedFigureBase && hold.good - kCarriedFigureBase <= 20) {
                ware = static_cast<std::uint8_t>(kFigureWareBase + first_of_group(static_cast<std::uint16_t>(
                                                                       hold.good - kCarriedFigureBase)));
            }
            if (ware == 0 || hold.amount == 0) {
                continue;
            }
            s.cargo[next++] = {ware, hold.amount, hold.value, 0};
        }
        s.route_stop = r.byte_79 & 3;
        // Bit 1 is the active route, bit 2 plundered, bit 3 a route sailed once, bit 4 the white
        // flag. Flags of 0x0A mean an active route sailed once.
        s.route_active = (r.flags >> 1 & 1) != 0;
        s.route_once = (r.flags >> 3 & 1) != 0;
        s.white_flag = (r.flags >> 4 & 1) != 0;
        s.plundered = (r.flags >> 2 & 1) != 0;
        s.sale_factor = r.value_68 == 0 ? 128 : r.value_68;
        // A job exists only if at least one of its three values is set; otherwise the ship has
        // none.
        if (r.value_36 != 0 || r.value_62 != 0 || r.byte_64 != 0) {
            s.job = ShipJob{r.value_36, r.value_62, r.byte_64, 1};
        }
        for (std::size_t k = 0; k < r.stops.size(); ++k) {
            RouteStop& stop = s.route.stops[k];
            stop.target = target_from_ref(world, r.stops[k].target);
            for (std::size_t g = 0; g < r.stops[k].goods.size(); ++g) {
                const auto& good = r.stops[k].goods[g];
                stop.entries[g] = {ware_of_good(buildings, good.good), good.flag, good.amount};
            }
        }
        // The record's order differs: its second target is the current one and its first the
        // ordered one. Tower references cannot be resolved yet and are read again by
        // resolve_tower_targets.
        s.target = target_from_ref(world, r.target_b);
        s.order_target = target_from_ref(world, r.target_a);
        s.previous_target = target_from_ref(world, r.target_c);
        s.free_trader = r.state == kTraderState ? 1 : 0;
        const auto own_traders = traders_of.find(r.id);
        // Only ships in the trader state take goods; trader records that name another ship are
        // ignored. If a ware appears twice, the later entry in the file stands.
        if (r.state == kTraderState && own_traders != traders_of.end()) {
            for (const assets::TraderRecord* t : own_traders->second) {
                for (const auto& good : t->goods) {
                    const std::uint8_t w = ware_of_good(buildings, good.good);
                    if (w == 0) {
                        continue;
                    }
                    if (s.trader_goods.size() <= w) {
                        s.trader_goods.resize(static_cast<std::size_t>(w) + 1);
                    }
                    s.trader_goods[w] = {good.amount, good.value_a, good.value_b};
                }
            }
        }
        s.export_slot = r.id;
        world.add_ship(std::move(s));
        // s was moved from, so id and position are taken from the stored ship. Both sets must be
        // updated before the next record, or a repeated id or cell would go unnoticed.
        ids.insert(world.ships.back().id);
        sea.take(world.ships.back().x, world.ships.back().y);
    }
}

// Records off the map are skipped without a warning, as there is no sink here. Shipyards fill the
// order and ship fields, other kinds the weapons and the queue.
void add_cost_buildings(World& world, const std::vector<assets::CostRecord>& records,
                        CostBuilding::Kind kind) {
    for (const assets::CostRecord& r : records) {
        const auto island = island_of(world, r.island);
        if (!island || !on_island(world, *island, r.x, r.y)) {
            continue;
        }
        CostBuilding b;
        b.kind = kind;
        b.island = *island;
        b.x = r.x;
        b.y = r.y;
        b.flag = r.flag;
        b.wait_s = r.value_c;
        if (kind == CostBuilding::shipyard) {
            // Orders 0 to 3 are kept; anything else becomes 255, the value other kinds of building
            // get as well.
            b.order = r.kind < 4 ? r.kind : 255;
            b.value_a = r.value_a;
            b.value_b = r.value_b;
            // Ships get their file number plus one as id in load_ships, so the same shift is made
            // here: reference 4 means ship 5. 0xFFFF stands for no ship and becomes 0.
            b.ship = r.ref == 0xFFFF ? 0 : r.ref + 1u;
        } else {
            b.order = 255;
            b.weapons = {r.value_d, r.value_e, r.value_f};
            for (const assets::CostSlot& slot : r.slots) {
                // Empty slots are left out, so the queue has no gaps.
                if (slot.figure != 0) {
                    b.queue.push_back(
                        {first_of_group(slot.figure), slot.flag_a, slot.flag_b, slot.value, slot.raw});
                }
            }
        }
        world.add_cost_building(b);
    }
}

// The position comes from the building that the reference names, so the map must be loaded; a
// reference to anything else drops the tower.
void load_towers(World& world, const assets::GameState& state, const WarningSink& sink) {
    for (const assets::TowerRecord& r : state.towers) {
        const Target at = target_from_ref(world, r.ref);
        if (at.kind != Target::kBuilding) {
            sink.warn("tower without its building");
            continue;
        }
        Tower t;
        t.island = at.island;
        t.x = static_cast<std::uint16_t>(at.x);
        t.y = static_cast<std::uint16_t>(at.y);
        t.owner = r.owner < 7 ? r.owner : kNoPlayer;
        if (t.owner != kNoPlayer && t.owner >= world.players.size()) {
            sink.warn("tower of unknown player " + signed_text(t.owner) + ": owned by none");
            t.owner = kNoPlayer;
        }
        t.figure = r.value_6;
        t.facing = r.value_27;
        // TowerRefs finds towers by this tag; without it, ship and soldier targets could not be
        // matched.
        t.spare_tag = r.value_8;
        world.towers.push_back(t);
    }
}

// Goes over the targets of all ships once the towers are loaded and reads those with a tower
// reference again from the value kept in extra. Other targets stay untouched.
void resolve_tower_targets(World& world) {
    constexpr std::uint32_t kTowerRef = 6;
    const TowerRefs towers(world);
    const auto again = [&](Target& target) {
        if ((target.extra & 0xFF) == kTowerRef) {
            target = towers.target(world, target.extra);
        }
    };
    for (Ship& ship : world.ships) {
        for_each_ship_target(ship, again);
    }
}

// The first pass adds the soldiers, the second fills in their targets, so that references are read
// only when all soldiers are in the world.
void load_soldiers(World& world, const assets::GameState& state, const WarningSink& sink) {
    std::unordered_set<std::uint32_t> ids;
    for (const Soldier& s : world.soldiers) {
        ids.insert(s.id);
    }
    for (const assets::SoldierRecord& r : state.soldiers) {
        Soldier s;
        const std::uint32_t id = r.id + 1u;
        s.id = ids.contains(id) ? 0 : id;
        // Soldier positions count half cells of 2048 fine units, and the soldier stands in the
        // middle of one: x = 21 gives 44032, which lies in map cell 10.
        s.x = static_cast<std::int32_t>(r.x) * 2048 + 1024;
        s.y = static_cast<std::int32_t>(r.y) * 2048 + 1024;
        s.figure = first_of_group(r.figure);
        s.owner = r.owner < 7 ? r.owner : kNoPlayer;
        s.facing = r.value_27;
        s.pose = r.byte_25;
        s.health = r.value_4;
        s.plan_radius = r.byte_26 == 0 ? 45 : r.byte_26;
        s.aggressive = r.value_29 & 1;
        s.hold = r.value_29 >> 1 & 1;
        s.dismissed = r.value_28 & 1;
        // Keeps the file number, since the id may differ from it; the second pass finds the
        // soldier by this.
        s.spare_tag = r.id;
        // Two soldier units make one map cell, hence the halving. The test must precede
        // world.cell, which needs a position on the map.
        if (r.x / 2u >= world.width || r.y / 2u >= world.height) {
            sink.warn("soldier outside the world map");
            continue;
        }
        s.island = world.cell(r.x / 2u, r.y / 2u).island;
        if (s.owner != kNoPlayer && s.owner >= world.players.size()) {
            sink.warn("soldier of unknown player " + signed_text(s.owner) + ": owned by none");
            s.owner = kNoPlayer;
        }
        world.add_soldier(std::move(s));
        ids.insert(world.soldiers.back().id);
    }
    const TowerRefs towers(world);
    std::map<std::uint16_t, std::size_t> by_number;
    for (std::size_t i = 0; i < world.soldiers.size(); ++i) {
        by_number.emplace(world.soldiers[i].spare_tag, i);
    }
    for (const assets::SoldierRecord& r : state.soldiers) {
        // A soldier dropped in the first pass has no entry, so its targets are skipped.
        const auto it = by_number.find(r.id);
        if (it == by_number.end()) {
            continue;
        }
        Soldier& s = world.soldiers[it->second];
        s.home = towers.target(world, r.target_a);
        s.target = towers.target(world, r.target_b);
        s.patrol[0] = towers.target(world, r.target_c);
        s.patrol[1] = towers.target(world, r.target_d);
    }
}

// Loads the missions first, then gives each player a mission, state and counters. It reads the
// ownership of cities and ships, so both must be loaded before.
void load_missions(World& world, const assets::ChunkFile& file,
                   const std::vector<assets::PlayerRecord>& records, std::vector<std::string>* warnings,
                   const WarningSink& sink) {
    auto loaded = assets::load_missions(file);
    if (!loaded.ok()) {
        sink.warn(loaded.error().message);
    } else {
        std::vector<Mission> list;
        for (const assets::MissionRecord& r : loaded.value()) {
            // Slot 255 is refused because 255 in a player record means no mission.
            if (r.slot >= 255) {
                sink.warn("mission slot " + std::to_string(r.slot) + " out of range");
                continue;
            }
            // Slots may come in any order and with gaps; the list grows to the highest one, and
            // unnamed slots hold a default mission. Slot 2 alone gives a list of 3.
            if (list.size() <= r.slot) {
                list.resize(static_cast<std::size_t>(r.slot) + 1);
            }
            list[r.slot] = mission_from_record(r, warnings);
        }
        world.missions = std::move(list);
    }
    for (const assets::PlayerRecord& r : records) {
        // Missions 0 to 3 that a player refers to are added as default ones if the file lacks
        // them, so the lookup below succeeds. Higher numbers are not added and lead to the
        // warning.
        if (r.mission <= 3 && r.mission >= world.missions.size()) {
            world.missions.resize(static_cast<std::size_t>(r.mission) + 1);
        }
    }
    for (std::size_t i = 0; i < records.size() && i < world.players.size(); ++i) {
        const assets::PlayerRecord& r = records[i];
        Player& p = world.players[i];
        p.state = r.kind == 10  ? PlayerState::gone
                  : r.kind == 9 ? PlayerState::defeated
                                : PlayerState::active;
        const bool seated = p.kind != PlayerKind::nobody;
        if (r.mission < world.missions.size() && seated) {
            p.mission = r.mission;
        } else if (r.mission != 255 && seated) {
            sink.warn("player " + std::to_string(i) + ": mission " + std::to_string(r.mission) +
                      " not in the file");
        }
        p.victories = r.values_16[0];
        // Capped at 39 before narrowing to 8 bits; otherwise a large value would wrap, 256
        // becoming 0.
        p.bankrupt_rounds = static_cast<std::uint8_t>(std::min<std::uint16_t>(r.value_10, 39));
        const auto seat = static_cast<std::uint8_t>(i);
        // A seated player recorded as active but with neither city nor ship counts as gone.
        // Defeated players keep their state.
        if (p.state == PlayerState::active && seated && !owns_city(world, seat) && !owns_ship(world, seat)) {
            p.state = PlayerState::gone;
        }
    }
    // Comes last, when the mission list has its final size and each player's mission and state are
    // set.
    prepare_missions(world);
}

}  // namespace tavro::sim::load
