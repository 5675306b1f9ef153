// How the computer players measure land forces and fleets: the census of the
// World's soldiers and ships, counted at most once a tick, and the army
// queries, answered from the census inside the tick and from the World
// outside it. Both ways give the same answers; nothing here changes the World.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "assets/figure_table.h"
#include "assets/goods.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/army_common.h"
#include "sim/ai/engine.h"
#include "sim/fleet/cargo.h"
#include "sim/forces/military.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Land units carried as cargo: one ware per unit figure, the figure's number
// plus 24.
constexpr std::uint8_t kUnitWareGroup = 2;
constexpr std::uint32_t kUnitWareOffset = 24;
// Figures 1 to 16 are classed by arithmetic alone, four to a class. Other numbers have to be
// looked up in the figure table.
constexpr std::uint32_t kBuiltInUnitFigures = 16;
constexpr std::uint32_t kFamilySize = 4;
constexpr std::uint64_t kFixedTargetUnits = 100;

bool carries_units(const CargoSlot& hold) {
    return assets::kWareGroups[hold.ware] == kUnitWareGroup;
}

// Call it only for a hold that carries_units accepts: a ware below 24 would wrap the unsigned
// subtraction to a huge figure number. Ware 29, for example, is figure 5, class 1.
std::uint8_t hold_class(const assets::FigureTable& figures, const CargoSlot& hold) {
    return unit_class_of(figures, hold.ware - kUnitWareOffset);
}

// The owner of the cell a castle stands on.
std::uint8_t castle_owner(const World& world, const CostBuilding& castle) {
    // An island or cell outside the World gives kNoPlayer, so such a castle's queue is credited to
    // no seated player. The owner is read from the map at each call and follows the cell when it
    // changes hands.
    if (castle.island >= world.islands.size()) return kNoPlayer;
    const IslandMap& map = world.islands[castle.island].map;
    if (castle.x >= map.width || castle.y >= map.height) return kNoPlayer;
    return map.cell(castle.x, castle.y).owner;
}

// Dying soldiers count nowhere. Healing ones count in their class but not on an island, which
// matches army_counts and soldiers_on_island when they read the World directly.
void count_soldiers(Engine::Census& c, const World& world, const assets::FigureTable& figures) {
    for (const Soldier& s : world.soldiers) {
        if (s.owner >= c.player_count || s.activity == Military::kDying) continue;
        if (s.activity != Military::kHealing && s.island < c.island_count) {
            // One row per player, one column per island: with 3 islands, player 2 on island 1 is
            // entry 2 * 3 + 1 = 7.
            ++c.soldiers_on[s.owner * c.island_count + s.island];
        }
        ++c.soldier_classes[s.owner][unit_class_of(figures, s.figure)];
    }
}

void count_ships(Engine::Census& c, const World& world, const assets::FigureTable& figures) {
    for (std::size_t i = 0; i < world.ships.size(); ++i) {
        const Ship& ship = world.ships[i];
        if (ship.owner >= c.player_count) continue;
        // The cargo is counted before the sunk test because army_counts, reading the World, does
        // not look at that flag either. Moving the test up would make the two paths differ.
        for (const CargoSlot& hold : ship.cargo) {
            if (carries_units(hold)) ++c.aboard_classes[ship.owner][hold_class(figures, hold)];
        }
        if (ship.sunk) continue;
        c.cannons[ship.owner] = held32(std::uint64_t{c.cannons[ship.owner]} + ship.cannons);
        // Indices are added in World order, so each list ascends; first_ship relies on its front
        // being the lowest.
        if (Engine::usable_ship(ship)) c.ships[ship.owner].push_back(static_cast<std::uint32_t>(i));
    }
}

// The lists keep their storage from one count to the next.
void make_census(Engine::Census& c, const World& world, const assets::FigureTable& figures) {
    // The two sizes are kept with the counts, since later queries check their player and island
    // against them rather than against the World's present lists.
    c.player_count = world.players.size();
    c.island_count = world.islands.size();
    c.soldiers_on.assign(c.player_count * c.island_count, 0);
    c.soldier_classes.assign(c.player_count, ArmyCounts{});
    c.aboard_classes.assign(c.player_count, ArmyCounts{});
    c.cannons.assign(c.player_count, 0);
    c.ships.resize(c.player_count);
    for (std::vector<std::uint32_t>& list : c.ships) list.clear();
    count_soldiers(c, world, figures);
    count_ships(c, world, figures);
    // Set last, once all the lists are filled; from here on census() hands out these counts
    // without looking at the World again.
    c.valid = true;
}

}  // namespace

// Gives a class from 0 to 3, which callers use unchecked as an index into ArmyCounts. Built-in
// figures divide evenly: 1 to 4 are class 0, 13 to 16 class 3. Any other figure takes its class
// from the first figure of its family, and one without a family is class 0.
std::uint8_t unit_class_of(const assets::FigureTable& figures, std::uint32_t figure) {
    if (figure >= 1 && figure <= kBuiltInUnitFigures)
        return static_cast<std::uint8_t>((figure - 1) / kFamilySize);
    const std::optional<assets::FigureTable::UnitFamily> family = figures.unit_of(figure);
    if (!family) return 0;
    const assets::FigureType* first = assets::defined_figure(figures, family->first);
    // A kind of 0 or less must stop here, as kind - 1 would turn negative and the cast would make
    // it a large class number.
    if (first == nullptr || first->kind <= 0) return 0;
    // Kinds count from 1 and classes from 0; higher kinds share the last class, so kind 2 gives
    // class 1 and kind 6 gives class 3.
    return static_cast<std::uint8_t>(std::min<std::int32_t>(first->kind - 1, kCannonClass));
}

// Null outside a tick, which sends the caller to the World. Inside one, the first query makes the
// count and later ones share it while it stays valid.
const Engine::Census* Engine::census() const {
    if (!in_tick) return nullptr;
    if (!world_census.valid) make_census(world_census, world, *sim.figures);
    return &world_census;
}

// Null also when the player lies beyond the counted ones, so a caller that gets a census may index
// its per-player lists without a further check.
const Engine::Census* Engine::census_of(std::uint8_t player) const {
    const Census* c = census();
    return c != nullptr && player < c->player_count ? c : nullptr;
}

// The pointers lead into world.ships, not to copies, so changes made through them reach the World.
// Both paths list the ships in World order.
std::vector<Ship*> Engine::own_ships(const AiPlayer& p) const {
    std::vector<Ship*> ships;
    if (const Census* c = census_of(p.player)) {
        const std::vector<std::uint32_t>& listed = c->ships[p.player];
        ships.reserve(listed.size());
        for (const std::uint32_t i : listed) {
            // Guards against a ship list that has become shorter since the count.
            if (i < world.ships.size()) ships.push_back(&world.ships[i]);
        }
        return ships;
    }
    for (Ship& ship : world.ships) {
        if (ship.owner == p.player && Engine::usable_ship(ship)) ships.push_back(&ship);
    }
    return ships;
}

const Ship* Engine::first_ship(std::uint8_t player) const {
    if (const Census* c = census_of(player)) {
        const std::vector<std::uint32_t>& listed = c->ships[player];
        // Testing the front alone is enough: the list ascends, so if its first index is past the
        // end, the others are too.
        return !listed.empty() && listed.front() < world.ships.size() ? &world.ships[listed.front()]
                                                                      : nullptr;
    }
    const auto first = std::find_if(world.ships.begin(), world.ships.end(), [player](const Ship& s) {
        return s.owner == player && Engine::usable_ship(s);
    });
    return first == world.ships.end() ? nullptr : &*first;
}

// Adds up three sources: soldiers in the field, units in the slots of castles on the player's
// cells, and units carried as cargo. Only the first and last are in the census; castles are read
// from the World on both paths.
ArmyCounts Engine::army_counts(std::uint8_t player) const {
    const assets::FigureTable& figures = *sim.figures;
    const Census* c = census_of(player);
    ArmyCounts counts{};
    if (c != nullptr) {
        counts = c->soldier_classes[player];
    } else {
        for (const Soldier& s : world.soldiers) {
            if (s.owner == player && s.activity != Military::kDying)
                ++counts[unit_class_of(figures, s.figure)];
        }
    }
    for (const CostBuilding& castle : world.cost_buildings) {
        if (castle.kind != CostBuilding::military || castle_owner(world, castle) != player) continue;
        for (const CastleSlot& slot : castle.queue) {
            // Figure 0 marks an empty slot. It has to be skipped, because unit_class_of falls back
            // to class 0 and could count it as a unit.
            if (slot.figure != 0) ++counts[unit_class_of(figures, slot.figure)];
        }
    }
    if (c != nullptr) {
        for (std::size_t k = 0; k < counts.size(); ++k) {
            counts[k] = held32(std::uint64_t{counts[k]} + c->aboard_classes[player][k]);
        }
    } else {
        // Must keep the same rules as count_ships: every ship of the owner, sunk or not, and one
        // unit per hold.
        for (const Ship& ship : world.ships) {
            if (ship.owner != player) continue;
            for (const CargoSlot& hold : ship.cargo) {
                if (carries_units(hold)) ++counts[hold_class(figures, hold)];
            }
        }
    }
    return counts;
}

// A class weighs its family's first figure's hit against its work time: hit 16 with work time 50
// gives 16000 / 1600 = 10. A missing figure or a work time of 0 leaves the weight 0, so units of
// that class add nothing to weighted_army.
ArmyCounts Engine::unit_weights() const {
    ArmyCounts weights{};
    for (std::size_t k = 0; k < weights.size(); ++k) {
        const assets::FigureType* type =
            assets::defined_figure(*sim.figures, assets::FigureTable::kUnitFamilies[k]);
        if (type == nullptr || type->work_time == 0) continue;
        weights[k] = held32(std::uint64_t{type->hit} * 1000 / (std::uint64_t{32} * type->work_time));
    }
    return weights;
}

std::uint32_t Engine::weighted_army(std::uint8_t player) const {
    const ArmyCounts counts = army_counts(player);
    const ArmyCounts weights = unit_weights();
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        // Capping at each step keeps the sum within 64 bits: the largest 32-bit product plus a sum
        // already held to 32 bits still fits.
        sum = std::min(sum + std::uint64_t{counts[k]} * weights[k], kMost32);
    }
    return static_cast<std::uint32_t>(sum);
}

std::uint32_t Engine::army_target(const AiPlayer& p) const {
    if ((player_of(p.player).character() & Player::kFixedArmyTarget) != 0) {
        // Players with this flag aim at the weight of 100 cannons whatever the others own; at a
        // cannon weight of 20 that is 2000. Neither the game level nor rivals alter it.
        return held32(kFixedTargetUnits * unit_weights()[kCannonClass]);
    }
    std::uint64_t target = 0;
    for (std::size_t id = 0; id < world.players.size() && id <= World::kMaxSeats; ++id) {
        if (world.players[id].kind != PlayerKind::human) continue;
        const std::uint64_t army = weighted_army(static_cast<std::uint8_t>(id));
        // Half as much again as the strongest human player. An army of 1000 gives 1500, which the
        // level below turns into 1500, 1875, 2250 or 3000. Without a human player the target stays
        // 0.
        target = std::max(target, army + army / 2);
    }
    switch (game_level()) {
        case 0:
            break;
        case 1:
            target += target / 4;
            break;
        case 2:
            target += target / 2;
            break;
        default:
            target *= 2;
            break;
    }
    // Compared after the level's increase, so the level does not scale the rivals' figure.
    if (rivals()) target = std::max<std::uint64_t>(target, rival_army_target(p));
    return held32(target);
}

// Takes the larger of two aims: keeping up with the strongest other active computer settler, and
// an army in proportion to the player's own inhabitants. The products are made in 128 bits and
// only the result is held to 32.
std::uint32_t Engine::rival_army_target(const AiPlayer& p) const {
    using Wide = unsigned __int128;
    const ArmyCounts weights = unit_weights();
    const Balance& balance = world.balance;
    const std::uint64_t per_unit = balance.inhabitants_per_unit();
    const std::uint64_t people =
        per_unit == 0 ? 0 : std::uint64_t{weights[0]} * total_population(p.player) / per_unit;

    std::uint64_t strongest = 0;
    for (std::size_t id = 0; id < world.players.size() && id <= World::kMaxSeats; ++id) {
        const Player& other = world.players[id];
        if (id == p.player || other.kind != PlayerKind::computer || other.state != PlayerState::active ||
            faction_of(other).behaviour != FactionBehaviour::settlers) {
            continue;
        }
        strongest = std::max<std::uint64_t>(strongest, weighted_army(static_cast<std::uint8_t>(id)));
    }
    const Wide share = Wide{strongest} * balance.rival_army_percent() / 100;
    const Wide percent = army_percent(p);
    // The player's percentage scales the share but cannot lift it above the larger of share and
    // strongest. With strongest 1000 and a balance of 120 percent, share is 1200: a player at 90
    // percent aims at 1080, one at 150 percent at 1200 instead of 1800.
    const Wide rival = std::min<Wide>(std::max<Wide>(strongest, share), percent * share / 100);
    // The percentage can only raise the army due to inhabitants: 500 stays 500 at 90 percent and
    // becomes 750 at 150.
    const Wide own = Wide{people} * std::max<Wide>(percent, 100) / 100;
    return static_cast<std::uint32_t>(std::min<Wide>(std::max(rival, own), kMost32));
}

std::uint32_t Engine::cannons_of(std::uint8_t player) const {
    if (const Census* c = census_of(player)) return c->cannons[player];
    std::uint64_t sum = 0;
    for (const Ship& ship : world.ships) {
        // Ships that are afloat count even when usable_ship would reject them, as in count_ships.
        if (ship.owner == player && !ship.sunk) sum += ship.cannons;
    }
    return held32(sum);
}

bool Engine::stronger(std::uint8_t a, std::uint8_t b) const {
    // Equal strength counts as stronger, so for two equal players the answer is true both ways
    // round.
    return strength(a) >= strength(b);
}

std::uint32_t Engine::soldiers_on_island(std::uint8_t player, std::uint16_t island) const {
    const Census* c = census_of(player);
    // An island outside the census falls through to the World scan, since its index would land in
    // another player's row or past the end.
    if (c != nullptr && island < c->island_count) return c->soldiers_on[player * c->island_count + island];
    std::uint64_t count = 0;
    for (const Soldier& s : world.soldiers) {
        if (s.owner == player && s.island == island && standing(s)) ++count;
    }
    return held32(count);
}

// Returns the first soldiers found in World order, up to the limit, not the nearest ones. The
// result is empty for a city without a Kontor or with an unknown island.
std::vector<Soldier*> Engine::soldiers_near(std::uint8_t player, const City& city, std::int32_t radius,
                                            std::size_t limit) const {
    std::vector<Soldier*> near;
    // A limit of 0 is handled here because the loop adds a soldier before it tests the limit.
    if (!city.kontor_x || !city.kontor_y || city.island >= world.islands.size() || limit == 0) return near;
    const WorldIsland& island = world.islands[city.island];
    const std::int64_t kx = std::int64_t{island.x} + *city.kontor_x;
    const std::int64_t ky = std::int64_t{island.y} + *city.kontor_y;
    for (Soldier& s : world.soldiers) {
        if (s.owner != player || s.island != city.island || !standing(s)) continue;
        const std::int64_t dx = std::abs(std::int64_t{s.x / kFinePerTile} - kx);
        const std::int64_t dy = std::abs(std::int64_t{s.y / kFinePerTile} - ky);
        // Approximate distance without a root: the longer axis plus a quarter of the shorter,
        // rounded down. With radius 8, offsets 8 and 3 give 8 and are near; 8 and 4 give 9 and are
        // not.
        if (std::max(dx, dy) + std::min(dx, dy) / 4 > radius) continue;
        near.push_back(&s);
        if (near.size() >= limit) break;
    }
    return near;
}

std::uint32_t Engine::soldiers_aboard(const Ship& ship) const {
    return static_cast<std::uint32_t>(std::count_if(ship.cargo.begin(), ship.cargo.end(), carries_units));
}

std::uint32_t Engine::free_holds(const Ship& ship) const {
    // The cap keeps the end iterator inside the cargo list. Empty slots beyond the usable holds
    // are not counted as free.
    const std::size_t usable = std::min(usable_holds(ship, *sim.figures), ship.cargo.size());
    return static_cast<std::uint32_t>(std::count_if(ship.cargo.begin(),
                                                    ship.cargo.begin() + static_cast<std::ptrdiff_t>(usable),
                                                    [](const CargoSlot& hold) { return hold.ware == 0; }));
}

}  // namespace tavro::sim::ai
