/*
 * Keeps a list of selected ships and soldiers with a formation offset for each, holds numbered
 * groups of them, and turns the selection into commands for the simulation. Changes such as set,
 * toggle, box and the filters end in take, which drops absent and repeated units, recomputes the
 * offsets and raises `changed`. `units` and `offsets` run in parallel, the offsets in eighths of a
 * tile; formation, scatter and recentre rewrite only the offsets. The World is only read here, and
 * the order methods check each unit against it again, since a unit can vanish while it is
 * selected.
 */
#include "ui/unit_selection.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "halvkit/core/sort.h"
#include "sim/orders/command_codec.h"
#include "sim/world/world.h"
#include "ui/place_table.h"

namespace tavro::ui {

namespace {

constexpr double kFine = 4096.0;  // position units per tile
// A soldier in either of these two activities still has a record in the World, but counts as
// absent for the selection.
constexpr std::uint8_t kDying = 3;
constexpr std::uint8_t kDead = 4;
constexpr std::uint8_t kStepping = 1;  // a ship between two tiles
// Tiles per step of a formation slot: a slot at x = 2 puts a soldier 2 tiles from the centre and a
// ship 7.
constexpr double kSoldierSpacing = 1.0;
constexpr double kShipSpacing = 3.5;

// The kind is tested before the look-up, so a soldier's id is never taken for a ship's. Null means
// either the other kind or a unit the World does not have, and callers treat both alike.
const sim::Ship* ship_of(const sim::World& world, const UnitRef& unit) {
    return unit.kind == UnitRef::kShip ? world.ship(unit.id) : nullptr;
}
const sim::Soldier* soldier_of(const sim::World& world, const UnitRef& unit) {
    return unit.kind == UnitRef::kSoldier ? world.soldier(unit.id) : nullptr;
}

bool present(const sim::World& world, const UnitRef& unit) {
    if (const sim::Ship* ship = ship_of(world, unit)) return !ship->sunk;
    if (const sim::Soldier* soldier = soldier_of(world, unit)) {
        return soldier->activity != kDying && soldier->activity != kDead;
    }
    return false;
}

// Carts are kept among the ships and told apart only by their figure, so comparing the kinds of
// two units does not separate a cart from a ship.
bool trade_cart(const sim::World& world, const UnitRef& unit) {
    const sim::Ship* ship = ship_of(world, unit);
    return ship != nullptr && ship->figure == sim::Ship::kTradeCart;
}

std::uint16_t figure_type(const sim::World& world, const UnitRef& unit) {
    if (const sim::Ship* ship = ship_of(world, unit)) return ship->figure;
    if (const sim::Soldier* soldier = soldier_of(world, unit)) return soldier->figure;
    return 0;
}

// Null for a number past the table's end and for an entry marked as not present, so callers need
// only the one check.
const assets::FigureType* figure_of(const assets::FigureTable& figures, std::uint32_t number) {
    if (number >= figures.types.size() || !figures.types[number].present) return nullptr;
    return &figures.types[number];
}

// The figure's "Kind" for a land unit; ships and vanished units have 0.
std::int32_t kind_value(const sim::World& world, const assets::FigureTable& figures, const UnitRef& unit) {
    const sim::Soldier* soldier = soldier_of(world, unit);
    if (soldier == nullptr) return 0;
    const assets::FigureType* type = figure_of(figures, soldier->figure);
    return type != nullptr ? type->kind : 0;
}

// 0 for ships, the kind value within 0 to 31 for land units.
unsigned kind_bit(const sim::World& world, const assets::FigureTable& figures, const UnitRef& unit) {
    if (unit.kind == UnitRef::kShip) return 0;
    // The clamp keeps the shifts in kind_mask and filter_kinds within 32 bits: a kind of 40 uses
    // bit 31, and a negative one shares bit 0 with the ships.
    return static_cast<unsigned>(std::clamp(kind_value(world, figures, unit), 0, 31));
}

// Clamped while still a double, so that no conversion sees a value out of range.
std::int16_t eighths(double value) {
    // Truncation goes towards zero, so 12.9 gives 12 and -12.9 gives -12, and offsets on both
    // sides of the centre are treated alike. Callers pass the value already multiplied; in eighths
    // the upper limit is just under 4096 tiles.
    return static_cast<std::int16_t>(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

// Units without a position are left out of the sum and of the count. No result, rather than a
// division by zero, when none has one. A sunk ship the World still holds does count.
std::optional<WorldPoint> mean_position(const sim::World& world, const std::vector<UnitRef>& units) {
    double x = 0.0;
    double y = 0.0;
    std::size_t count = 0;
    for (const UnitRef& unit : units) {
        if (const auto at = unit_position(world, unit)) {
            x += at->x;
            y += at->y;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return WorldPoint{x / static_cast<double>(count), y / static_cast<double>(count)};
}

// The kind stands above the low 32 bits, so a ship and a soldier with the same id get different
// keys: kind 1 with id 5 gives 0x100000005. While the kind fits in a byte the top bits stay zero,
// and no key can be the all-ones mark of a free cell in PlaceTable.
std::uint64_t key_of(const UnitRef& unit) {
    return std::uint64_t{unit.kind} << 32 | unit.id;
}

// All that the selection asks of a unit, from one look-up in the World: the
// look-ups, not the rules, are what a box over thousands of units spends its
// time on.
struct Found {
    bool present = false;
    bool cart = false;
    std::uint8_t owner = sim::kNoPlayer;
    WorldPoint at{};
};

// Owner and position are filled in for a sunk ship or a dying soldier too, so `present` must be
// read before they are used. A unit the World does not have keeps the defaults.
Found find_unit(const sim::World& world, const UnitRef& unit) {
    if (const sim::Ship* ship = ship_of(world, unit)) {
        return Found{!ship->sunk, ship->figure == sim::Ship::kTradeCart, ship->owner,
                     WorldPoint{ship->fine_x / kFine, ship->fine_y / kFine}};
    }
    if (const sim::Soldier* soldier = soldier_of(world, unit)) {
        return Found{soldier->activity != kDying && soldier->activity != kDead, false, soldier->owner,
                     WorldPoint{soldier->x / kFine, soldier->y / kFine}};
    }
    return Found{};
}

// Offsets from the common centre of units that all have a position.
void offsets_about_centre(const std::vector<WorldPoint>& at, std::vector<UnitOffset>& offsets) {
    offsets.assign(at.size(), UnitOffset{0, 0});
    if (at.empty()) return;
    double x = 0.0;
    double y = 0.0;
    for (const WorldPoint& point : at) {
        x += point.x;
        y += point.y;
    }
    const double count = static_cast<double>(at.size());
    const WorldPoint middle{x / count, y / count};
    for (std::size_t i = 0; i < at.size(); ++i) {
        // Units at x = 10 and x = 13 have their middle at 11.5 and get -12 and 12 eighths.
        offsets[i] = {eighths((at[i].x - middle.x) * 8.0), eighths((at[i].y - middle.y) * 8.0)};
    }
}

// floor(value) within 0 .. size - 1, limited while still a double: NaN
// gives 0 and the infinities the edges; on an axis of size 0 it is 0.
std::uint32_t clamped_floor(double value, std::uint64_t size) {
    // Written as a negated comparison because every comparison with NaN is false; `value <= 0.0`
    // would let it through to the conversion.
    if (size == 0 || !(value > 0.0)) return 0;
    const double last = static_cast<double>(std::min<std::uint64_t>(size - 1, 0xFFFFFFFFu));
    return static_cast<std::uint32_t>(std::min(std::floor(value), last));
}

// The kind decides the grid of the coordinates: move_orders passes half tiles with kHalfPoint and
// whole tiles with kPoint.
sim::Target point_target(std::uint8_t kind, std::uint32_t x, std::uint32_t y) {
    sim::Target target;
    target.kind = kind;
    target.x = x;
    target.y = y;
    return target;
}

// Only the player's own units that are there may be ordered: a vanished
// unit counts as nobody's, and nobody is player 255.
bool orderable(const sim::World& world, const UnitRef& unit, std::uint8_t player) {
    const Found found = find_unit(world, unit);
    // Presence is tested on its own because a sunk ship in the World still names its owner.
    return found.present && found.owner == player;
}

// Ids are compared only when the kinds agree, with UnitRef's kinds translated to those of
// sim::Target.
bool targets(const sim::Target& target, const UnitRef& unit) {
    const std::uint8_t kind = unit.kind == UnitRef::kShip ? sim::Target::kShip : sim::Target::kSoldier;
    return target.kind == kind && target.id == unit.id;
}

}  // namespace

// In tiles. There is no test for sunk or dying units; only a unit missing from the World has no
// position.
std::optional<WorldPoint> unit_position(const sim::World& world, const UnitRef& unit) {
    if (const sim::Ship* ship = ship_of(world, unit))
        return WorldPoint{ship->fine_x / kFine, ship->fine_y / kFine};
    if (const sim::Soldier* soldier = soldier_of(world, unit)) {
        return WorldPoint{soldier->x / kFine, soldier->y / kFine};
    }
    return std::nullopt;
}

// Whoever the record names, even for a sunk ship or a dying soldier; kNoPlayer only when the World
// has no such unit.
std::uint8_t unit_owner(const sim::World& world, const UnitRef& unit) {
    if (const sim::Ship* ship = ship_of(world, unit)) return ship->owner;
    if (const sim::Soldier* soldier = soldier_of(world, unit)) return soldier->owner;
    return sim::kNoPlayer;
}

std::optional<double> unit_health(const sim::World& world, const assets::FigureTable& figures,
                                  const UnitRef& unit) {
    std::uint32_t current = 0;
    std::uint16_t figure = 0;
    if (const sim::Ship* ship = ship_of(world, unit)) {
        current = ship->hit_points;
        figure = ship->figure;
    } else if (const sim::Soldier* soldier = soldier_of(world, unit)) {
        current = soldier->health;
        figure = soldier->figure;
    } else {
        return std::nullopt;
    }
    const assets::FigureType* type = figure_of(figures, figure);
    const std::uint32_t most = type != nullptr ? type->health : 0;
    // Without a known maximum there is nothing to divide by, and a current value of 0 is reported
    // as full too. Otherwise 30 of 120 gives 0.25, and values above the maximum are limited to 1.
    if (most == 0 || current == 0) return 1.0;
    return std::min(1.0, static_cast<double>(current) / static_cast<double>(most));
}

bool UnitSelection::contains(const UnitRef& unit) const {
    return std::find(units.begin(), units.end(), unit) != units.end();
}

// The first unit speaks for the whole list, here and in owner. The setters do not check that the
// units agree, so code that builds a list must see to it, as toggle and box do.
std::optional<std::uint8_t> UnitSelection::kind() const {
    if (units.empty()) return std::nullopt;
    return units.front().kind;
}

std::uint8_t UnitSelection::owner(const sim::World& world) const {
    return units.empty() ? sim::kNoPlayer : unit_owner(world, units.front());
}

void UnitSelection::clear() {
    // Raised only when something was selected, so clearing an empty selection does not report a
    // change. The groups stay; reset empties them as well.
    if (!units.empty()) changed = true;
    units.clear();
    offsets.clear();
    cycle_base.clear();
    cycle_index = 0;
}

void UnitSelection::reset() {
    clear();
    for (auto& group : groups) group.clear();
}

// Keeps the first of each unit and the order: A, B, A, C becomes A, B, C. The table serves as a
// set, its places unused, and the list is packed in place, since `kept` never runs ahead of the
// unit being read.
std::vector<UnitRef> UnitSelection::without_repeats(std::vector<UnitRef> refs) {
    PlaceTable seen(refs.size());
    std::size_t kept = 0;
    for (const UnitRef& unit : refs) {
        if (seen.try_set(key_of(unit), 0)) refs[kept++] = unit;
    }
    refs.resize(kept);
    return refs;
}

void UnitSelection::set(const sim::World& world, std::vector<UnitRef> refs) {
    // With no known positions every distinct unit is looked up.
    take(world, std::move(refs), {});
}

// `known[i]` belongs to `refs[i]` as passed in, and may be shorter than the list or hold gaps. A
// position given there also vouches that the unit is present, so only a caller that has just
// checked the unit may give one.
void UnitSelection::take(const sim::World& world, std::vector<UnitRef> refs,
                         const std::vector<std::optional<WorldPoint>>& known) {
    // Repeats go together with the absent, which keeps the same units in the
    // same order, so that the one look-up that tells whether a unit is
    // present also gives its position for the offsets.
    PlaceTable seen(refs.size());
    std::vector<WorldPoint> at;
    at.reserve(refs.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const UnitRef unit = refs[i];
        // Marked as seen before the look-up, so a repeated absent unit is not looked up again.
        if (!seen.try_set(key_of(unit), 0)) continue;
        if (i < known.size() && known[i]) {
            at.push_back(*known[i]);
        } else {
            const Found found = find_unit(world, unit);
            if (!found.present) continue;
            at.push_back(found.at);
        }
        // A unit and its position are added in the same round, which keeps `at` in step with the
        // packed list and so the offsets in step with `units`.
        refs[kept++] = unit;
    }
    refs.resize(kept);
    units = std::move(refs);
    offsets_about_centre(at, offsets);
    changed = true;
    // cycle_types sets `cycling` around its own call, since it still needs the base list; a change
    // from elsewhere ends the cycle here.
    if (!cycling) {
        cycle_base.clear();
        cycle_index = 0;
    }
}

void UnitSelection::select(const sim::World& world, const UnitRef& unit) {
    set(world, {unit});
}

// A selected unit is taken out. Another joins only when it matches the first unit in kind and
// owner and neither is a trade cart; otherwise it replaces the selection.
void UnitSelection::toggle(const sim::World& world, const UnitRef& unit) {
    if (contains(unit)) {
        remove(world, unit);
        return;
    }
    if (!units.empty()) {
        const UnitRef& first = units.front();
        if (first.kind == unit.kind && unit_owner(world, unit) == owner(world) && !trade_cart(world, unit) &&
            !trade_cart(world, first)) {
            std::vector<UnitRef> list = units;
            list.push_back(unit);
            set(world, std::move(list));
            return;
        }
    }
    select(world, unit);
}

// The rest goes through set again, so the offsets are taken anew about the centre of those that
// remain and an earlier formation is given up.
void UnitSelection::remove(const sim::World& world, const UnitRef& unit) {
    std::vector<UnitRef> list = units;
    std::erase(list, unit);
    set(world, std::move(list));
}

// Picks a leader, the unit with the largest overlap, and selects the boxed units of its kind.
// Units are looked up once at the start, and the results are carried along to take.
void UnitSelection::box(const sim::World& world, std::vector<UnitCandidate> candidates, std::uint8_t player,
                        bool add) {
    struct Boxed {
        UnitRef unit;
        std::int64_t overlap;
        Found found;
    };
    std::vector<Boxed> boxed;
    boxed.reserve(candidates.size());
    bool own_box = false;
    for (const UnitCandidate& c : candidates) {
        const Found found = find_unit(world, c.unit);
        if (!found.present) continue;
        boxed.push_back(Boxed{c.unit, c.overlap, found});
        own_box = own_box || found.owner == player;
    }
    // A box over nothing present leaves the selection as it is.
    if (boxed.empty()) return;
    // One own unit in the box is enough to drop everybody else's; without one, a single foreign
    // unit may still be selected below.
    if (own_box) std::erase_if(boxed, [&](const Boxed& b) { return b.found.owner != player; });

    bool adding = false;
    if (add && !units.empty() && owner(world) == player) {
        if (!trade_cart(world, units.front())) {
            // Carts cannot join a selection led by another unit. When the box held nothing else,
            // the selection stays untouched.
            std::erase_if(boxed, [](const Boxed& b) { return b.found.cart; });
            if (boxed.empty()) return;
        }
        adding = true;
    }

    std::size_t lead = 0;
    for (std::size_t i = 1; i < boxed.size(); ++i) {
        // On a tie the later candidate wins: overlaps of 5, 9 and 9 choose the third.
        if (boxed[i].overlap >= boxed[lead].overlap) lead = i;
    }
    const UnitRef leader = boxed[lead].unit;
    // Foreign units and trade carts are selected one at a time.
    if (!own_box || boxed[lead].found.cart) {
        select(world, leader);
        return;
    }
    std::vector<UnitRef> list;
    // When the leader is of the other kind the list starts empty, and the box replaces the
    // selection even though adding was asked for. When kept, the old units come first, so the
    // first unit still gives kind and owner.
    if (adding && units.front().kind == leader.kind) list = units;
    // The boxed units were looked up already; the selection's own are not.
    std::vector<std::optional<WorldPoint>> known(list.size());
    list.reserve(list.size() + boxed.size());
    known.reserve(list.size() + boxed.size());
    for (const Boxed& b : boxed) {
        if (b.unit.kind == leader.kind && !b.found.cart) {
            list.push_back(b.unit);
            known.emplace_back(b.found.at);
        }
    }
    take(world, std::move(list), known);
}

void UnitSelection::select_alike(const sim::World& world, const std::vector<UnitCandidate>& candidates,
                                 const UnitRef& unit) {
    const std::uint8_t who = unit_owner(world, unit);
    const std::uint16_t type = figure_type(world, unit);
    // The unit itself leads the list even if it is not among the candidates; when it is, set drops
    // the second mention.
    std::vector<UnitRef> list{unit};
    for (const UnitCandidate& c : candidates) {
        if (c.unit.kind == unit.kind && unit_owner(world, c.unit) == who &&
            figure_type(world, c.unit) == type) {
            list.push_back(c.unit);
        }
    }
    set(world, std::move(list));
}

bool UnitSelection::select_kind(const sim::World& world, const assets::FigureTable& figures,
                                const std::vector<UnitCandidate>& candidates, std::uint8_t player,
                                int kind_wanted) {
    std::vector<UnitRef> list;
    for (const UnitCandidate& c : candidates) {
        if (c.unit.kind == UnitRef::kSoldier && unit_owner(world, c.unit) == player &&
            kind_value(world, figures, c.unit) == kind_wanted) {
            list.push_back(c.unit);
        }
    }
    list = without_repeats(std::move(list));
    // Nothing of this kind found: the selection stays as it was, and the caller is told so.
    if (list.empty()) return false;
    set(world, std::move(list));
    return true;
}

// Steps through the figure types of a mixed selection, one type per call and then all together.
// With figures 7, 3 and 7 the calls select the 3, then both 7s, then all three. The list it
// started from is kept in `cycle_base`, because `units` holds only one type in between.
bool UnitSelection::cycle_types(const sim::World& world) {
    if (cycle_base.empty()) {
        cycle_base = units;
        cycle_index = 0;
    }
    // The base can be several calls old, so units lost since then are removed before the types are
    // counted.
    std::erase_if(cycle_base, [&](const UnitRef& unit) { return !present(world, unit); });
    std::vector<std::uint16_t> types;
    types.reserve(cycle_base.size());
    for (const UnitRef& unit : cycle_base) types.push_back(figure_type(world, unit));
    halvkit::core::sort_ascending(types);
    // std::unique merges only neighbours, so the types must be sorted first. The sorting also
    // fixes the order in which they come up.
    types.erase(std::unique(types.begin(), types.end()), types.end());
    if (types.size() < 2) {
        cycle_base.clear();
        cycle_index = 0;
        return false;
    }
    // 0 stands for the whole base and 1 to n for the n types. The remainder uses the current
    // count, so the index stays valid when a type has died out since the last call.
    cycle_index = (cycle_index + 1) % (types.size() + 1);
    std::vector<UnitRef> list;
    if (cycle_index == 0) {
        list = cycle_base;
    } else {
        const std::uint16_t type = types[cycle_index - 1];
        for (const UnitRef& unit : cycle_base) {
            if (figure_type(world, unit) == type) list.push_back(unit);
        }
    }
    cycling = true;
    set(world, std::move(list));
    cycling = false;
    // Back at the whole selection, so the next call takes a new base from what is selected then.
    if (cycle_index == 0) cycle_base.clear();
    return true;
}

bool UnitSelection::prune(const sim::World& world) {
    if (units.empty()) return false;
    const std::uint8_t who = owner(world);
    const auto keeps = [&](const UnitRef& unit) {
        const Found found = find_unit(world, unit);
        return found.present && found.owner == who;
    };
    // Leaving early matters: set would recompute the offsets and so undo a formation each time
    // nothing was lost. A unit that has changed its owner is dropped like one that is gone.
    if (std::all_of(units.begin(), units.end(), keeps)) return false;
    std::vector<UnitRef> list;
    for (const UnitRef& unit : units) {
        if (keeps(unit)) list.push_back(unit);
    }
    set(world, std::move(list));
    return true;
}

std::optional<WorldPoint> UnitSelection::centre(const sim::World& world) const {
    return mean_position(world, units);
}

bool UnitSelection::any_moving(const sim::World& world) const {
    for (const UnitRef& unit : units) {
        if (const sim::Soldier* soldier = soldier_of(world, unit)) {
            if (soldier->target.kind != sim::Target::kNothing) return true;
        } else if (const sim::Ship* ship = ship_of(world, unit)) {
            // A ship without a target may still have steps left to go, or be between two tiles,
            // and counts as moving in both cases.
            if (ship->target.kind != sim::Target::kNothing || ship->step_index < ship->steps.size() ||
                ship->activity == kStepping) {
                return true;
            }
        }
    }
    return false;
}

bool UnitSelection::any_white_flag(const sim::World& world) const {
    return std::any_of(units.begin(), units.end(), [&](const UnitRef& unit) {
        const sim::Ship* ship = ship_of(world, unit);
        return ship != nullptr && ship->white_flag;
    });
}

// Units of kinds 2 and 5 give 4 | 32 = 36; a ship sets bit 0.
std::uint32_t UnitSelection::kind_mask(const sim::World& world, const assets::FigureTable& figures) const {
    std::uint32_t mask = 0;
    for (const UnitRef& unit : units) mask |= std::uint32_t{1} << kind_bit(world, figures, unit);
    return mask;
}

void UnitSelection::filter_kinds(const sim::World& world, const assets::FigureTable& figures,
                                 std::uint32_t mask, bool keep) {
    std::vector<UnitRef> list;
    for (const UnitRef& unit : units) {
        // The shift binds tighter than the `&`: with mask 36 and kind 5, 36 >> 5 is 1 and the unit
        // is in the mask. `keep` then says whether such units stay or go.
        const bool in_mask = (mask >> kind_bit(world, figures, unit) & 1u) != 0;
        if (in_mask == keep) list.push_back(unit);
    }
    set(world, std::move(list));
}

void UnitSelection::filter_wounded(const sim::World& world, const assets::FigureTable& figures,
                                   bool wounded) {
    std::vector<UnitRef> list;
    for (const UnitRef& unit : units) {
        const double health = unit_health(world, figures, unit).value_or(1.0);
        // The limit lies at 65/128, just over half: a unit at exactly half gives 64 and counts as
        // wounded. One without a health value counts as full.
        const bool healthy = std::trunc(health * 128.0) >= 65.0;
        if (healthy != wounded) list.push_back(unit);
    }
    set(world, std::move(list));
}

void UnitSelection::recentre(const sim::World& world) {
    // Sized before the early return, so that `offsets` matches `units` even when no unit has a
    // position. A unit without one keeps the zero offset.
    offsets.assign(units.size(), UnitOffset{0, 0});
    const auto middle = mean_position(world, units);
    if (!middle) return;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (const auto at = unit_position(world, units[i])) {
            offsets[i] = {eighths((at->x - middle->x) * 8.0), eighths((at->y - middle->y) * 8.0)};
        }
    }
}

// Gives each unit a slot of the numbered formation. An unknown number, an empty formation or a
// selection without any position leaves the offsets alone. Units choose in list order, so an early
// one can take the slot that a later one stands nearer to.
void UnitSelection::formation(const sim::World& world, const assets::FigureTable& figures,
                              std::size_t number) {
    const auto middle = mean_position(world, units);
    if (number >= figures.formations.size() || !middle) return;
    const std::vector<assets::FigureTable::FormationSlot>& slots = figures.formations[number];
    if (slots.empty()) return;
    const double spacing = units.front().kind == UnitRef::kShip ? kShipSpacing : kSoldierSpacing;
    // Too few slots for one each: the formation is repeated in blocks instead.
    if (slots.size() < units.size()) {
        rows_behind(world, slots, spacing);
        return;
    }
    std::vector<bool> taken(units.size(), false);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto at = unit_position(world, units[i]);
        // A unit without a position keeps its old offset and takes no slot.
        if (!at) continue;
        std::optional<std::size_t> best;
        double best_distance = 0.0;
        // Only as many slots as there are units, from the front of the table, are on offer, so
        // later slots stay empty.
        for (std::size_t k = 0; k < units.size(); ++k) {
            if (taken[k]) continue;
            const double a = std::abs(middle->x + spacing * slots[k].x - at->x);
            const double b = std::abs(middle->y + spacing * slots[k].y - at->y);
            // Close to the straight distance without a square root: 4 across and 2 down give 4.5,
            // where the true value is about 4.47.
            const double distance = std::max(a, b) + 0.25 * std::min(a, b);
            if (!best || distance < best_distance) {
                best = k;
                best_distance = distance;
            }
        }
        if (!best) continue;
        taken[*best] = true;
        offsets[i] = {eighths(slots[*best].x * spacing * 8.0), eighths(slots[*best].y * spacing * 8.0)};
    }
    changed = true;
}

// Repeats the formation along y until each unit has a slot. Unlike formation it does not look for
// the nearest slot, but hands the slots out in the order of the units' y.
void UnitSelection::rows_behind(const sim::World& world,
                                const std::vector<assets::FigureTable::FormationSlot>& slots,
                                double spacing) {
    if (slots.empty() || units.empty()) return;
    const auto [low, high] = std::minmax_element(slots.begin(), slots.end(),
                                                 [](const auto& a, const auto& b) { return a.y < b.y; });
    const std::int64_t depth = std::int64_t{high->y} - low->y + 1;
    const std::size_t count = slots.size();
    // Rounded up, so a last block that is only partly filled still counts: 12 units on 5 slots
    // make 3 blocks.
    const std::size_t blocks = (units.size() + count - 1) / count;
    // Half the way from the first block to the last, to keep the blocks centred. With 3 blocks of
    // depth 2 the shift is 2, and the blocks are moved by -2, 0 and 2 rows.
    const double shift =
        static_cast<double>(static_cast<std::int64_t>(blocks) - 1) * static_cast<double>(depth) / 2.0;

    std::vector<double> ys(units.size(), 0.0);
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (const auto at = unit_position(world, units[i])) ys[i] = at->y;
    }
    std::vector<std::size_t> order(units.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Units with small y fill the first blocks, which limits crossing paths. Being stable, the
    // sort leaves units on the same y in selection order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ys[a] < ys[b]; });

    offsets.resize(units.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& slot = slots[i % count];
        const double block = static_cast<double>(i / count);
        const double y = static_cast<double>(slot.y) + block * static_cast<double>(depth) - shift;
        // `order[i]` leads back to the unit's own index, so the offsets stay in step with `units`,
        // which is not reordered.
        offsets[order[i]] = {eighths(slot.x * spacing * 8.0), eighths(y * spacing * 8.0)};
    }
    changed = true;
}

// Multiplies by 13.36 instead of the 8 of plain eighths, which puts each unit 1.67 times as far
// from the centre: 1.5 tiles become 20 eighths, or 2.5 tiles. It starts from where the units
// stand, not from their offsets, so a second call before they move gives the same result. Units on
// one spot are not spread.
void UnitSelection::scatter(const sim::World& world) {
    const auto middle = mean_position(world, units);
    if (!middle) return;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (const auto at = unit_position(world, units[i])) {
            offsets[i] = {eighths((at->x - middle->x) * 13.36), eighths((at->y - middle->y) * 13.36)};
        }
    }
    changed = true;
}

void UnitSelection::store_group(std::size_t number) {
    if (number >= kGroups) return;
    // The selected units leave every group first, so that a unit belongs to one group at most.
    for (auto& group : groups) {
        std::erase_if(group, [&](const Member& member) { return contains(member.unit); });
    }
    std::vector<Member>& group = groups[number];
    group.clear();
    // The offsets are stored too, so that recall_group brings the formation back with the units.
    for (std::size_t i = 0; i < units.size(); ++i) group.push_back(Member{units[i], offsets[i]});
}

void UnitSelection::add_to_group(const sim::World& world, std::size_t number) {
    if (number >= kGroups) return;
    std::vector<UnitRef> list;
    // The group's present members come before the selection, so a unit in both keeps its place
    // among them.
    for (const Member& member : groups[number]) {
        if (present(world, member.unit)) list.push_back(member.unit);
    }
    list.insert(list.end(), units.begin(), units.end());
    list = without_repeats(std::move(list));
    // This includes the target group, whose present members are put back below with new offsets.
    for (auto& group : groups) {
        std::erase_if(group, [&](const Member& member) {
            return std::find(list.begin(), list.end(), member.unit) != list.end();
        });
    }
    // A temporary selection works out the offsets about the common centre of old and new members,
    // so the player's own selection is not touched.
    UnitSelection scratch;
    scratch.set(world, std::move(list));
    for (std::size_t i = 0; i < scratch.units.size(); ++i) {
        groups[number].push_back(Member{scratch.units[i], scratch.offsets[i]});
    }
}

bool UnitSelection::recall_group(const sim::World& world, std::size_t number) {
    if (number >= kGroups) return false;
    std::vector<Member>& group = groups[number];
    // A group read from a damaged savegame may name a unit twice; the
    // selection never does.
    PlaceTable seen(group.size());
    // The test has a side effect, as it marks the unit as seen, so it must run just once for each
    // member. The group itself is cleaned, not only the copy that gets selected.
    std::erase_if(group, [&](const Member& member) {
        return !present(world, member.unit) || !seen.try_set(key_of(member.unit), 0);
    });
    // The current selection survives a group with nobody left.
    if (group.empty()) return false;
    units.clear();
    offsets.clear();
    // The stored offsets are used instead of going through set, which would replace them with the
    // units' present positions.
    for (const Member& member : group) {
        units.push_back(member.unit);
        offsets.push_back(member.offset);
    }
    changed = true;
    return true;
}

std::optional<std::size_t> UnitSelection::group_of(const UnitRef& unit) const {
    // The lowest number wins should a unit be in several groups, as restored groups may have it.
    for (std::size_t n = 0; n < kGroups; ++n) {
        for (const Member& member : groups[n]) {
            if (member.unit == unit) return n;
        }
    }
    return std::nullopt;
}

sim::UnitGroups UnitSelection::saved_groups() const {
    sim::UnitGroups saved;
    for (std::size_t n = 0; n < kGroups; ++n) {
        for (const Member& member : groups[n]) {
            const sim::GroupMember::Kind kind = member.unit.kind == UnitRef::kShip
                                                    ? sim::GroupMember::Kind::ship
                                                    : sim::GroupMember::Kind::land_unit;
            saved[n].push_back(
                sim::GroupMember{kind, member.unit.id, member.offset.first, member.offset.second});
        }
    }
    return saved;
}

// Takes over the saved members unchecked, without a World to ask; recall_group removes the absent
// and the repeated when a group is used.
void UnitSelection::restore_groups(const sim::UnitGroups& saved) {
    for (std::size_t n = 0; n < kGroups; ++n) {
        groups[n].clear();
        for (const sim::GroupMember& member : saved[n]) {
            const std::uint8_t kind =
                member.kind == sim::GroupMember::Kind::ship ? UnitRef::kShip : UnitRef::kSoldier;
            groups[n].push_back(
                Member{UnitRef{kind, member.id}, UnitOffset{member.offset_x, member.offset_y}});
        }
    }
}

// Soldiers share an order that carries one target and a list of offsets, while each ship gets its
// own order with the offset already added to the point. Ship orders come first in the result.
std::vector<sim::Command> UnitSelection::move_orders(const sim::World& world, std::uint8_t player, double x,
                                                     double y, bool queued, bool attack_move) const {
    std::vector<sim::Command> orders;
    const std::uint64_t width = world.width;
    const std::uint64_t height = world.height;
    sim::SoldierOrder soldiers;
    soldiers.player = player;
    // The soldiers' point is in half tiles, so both the position and the map's size are doubled:
    // 10.3 becomes 20.6 and then 20. With 64-bit sizes the doubling cannot wrap.
    soldiers.target = point_target(sim::Target::kHalfPoint, clamped_floor(2.0 * x, 2 * width),
                                   clamped_floor(2.0 * y, 2 * height));
    soldiers.attack_move = attack_move;
    soldiers.queued = queued;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const UnitRef& unit = units[i];
        if (!orderable(world, unit, player)) continue;
        const UnitOffset offset = i < offsets.size() ? offsets[i] : UnitOffset{0, 0};
        if (unit.kind == UnitRef::kSoldier) {
            soldiers.units.push_back(unit.id);
            // Added together with the id, also when it is zero, because push_soldier_orders cuts
            // both lists at the same indices.
            soldiers.offsets.push_back(sim::UnitOffset{offset.first, offset.second});
            continue;
        }
        // Each ship to its own tile, so that the ships keep their formation.
        sim::ShipOrder order;
        order.player = player;
        order.ship = unit.id;
        // 0.125 turns eighths back into tiles: 10.3 with an offset of 12 is 11.8, so tile 11. Near
        // the edge the ships are held on the map and may share a tile.
        order.target = point_target(sim::Target::kPoint, clamped_floor(x + offset.first * 0.125, width),
                                    clamped_floor(y + offset.second * 0.125, height));
        order.attack_move = attack_move;
        order.queued = queued;
        orders.emplace_back(std::move(order));
    }
    push_soldier_orders(orders, soldiers);
    return orders;
}

std::vector<sim::Command> UnitSelection::target_orders(const sim::World& world, std::uint8_t player,
                                                       const sim::Target& target, bool queued,
                                                       bool attack) const {
    std::vector<sim::Command> orders;
    sim::SoldierOrder soldiers;
    soldiers.player = player;
    soldiers.target = target;
    soldiers.attack = attack;
    soldiers.queued = queued;
    for (const UnitRef& unit : units) {
        // A unit that is itself the target gets no order, while the rest of the selection still
        // does.
        if (!orderable(world, unit, player) || targets(target, unit)) continue;
        if (unit.kind == UnitRef::kSoldier) {
            soldiers.units.push_back(unit.id);
            continue;
        }
        orders.emplace_back(sim::ShipOrder{player, unit.id, target, attack, false, queued});
    }
    // No offsets were collected, so the pieces go out with an empty offset list.
    push_soldier_orders(orders, soldiers);
    return orders;
}

std::vector<sim::Command> UnitSelection::hold_orders(const sim::World& world, std::uint8_t player) const {
    // Soldiers and ships number the command to hold differently, so the two values cannot be
    // exchanged.
    constexpr std::uint8_t kHoldSoldier = 4;
    constexpr std::uint8_t kHoldShip = 10;
    std::vector<sim::Command> orders;
    for (const UnitRef& unit : units) {
        if (!orderable(world, unit, player)) continue;
        if (unit.kind == UnitRef::kSoldier) {
            orders.emplace_back(
                sim::SoldierCommand{player, unit.id, kHoldSoldier, 0, sim::Target{}, true, false});
        } else {
            sim::ShipCommand hold;
            hold.player = player;
            hold.ship = unit.id;
            hold.kind = kHoldShip;
            orders.emplace_back(std::move(hold));
        }
    }
    return orders;
}

std::vector<sim::Command> UnitSelection::stop_orders(const sim::World& world, std::uint8_t player) const {
    constexpr std::uint8_t kStopSoldier = 0;
    std::vector<sim::Command> orders;
    for (const UnitRef& unit : units) {
        if (!orderable(world, unit, player)) continue;
        if (unit.kind == UnitRef::kSoldier) {
            orders.emplace_back(
                sim::SoldierCommand{player, unit.id, kStopSoldier, 0, sim::Target{}, true, false});
        } else {
            // A ship's order without a target stops it.
            orders.emplace_back(sim::ShipOrder{player, unit.id, sim::Target{}, false, false, false});
        }
    }
    return orders;
}

// Cuts a long order into several, since one may carry at most kMaxOrderList units: were the limit
// 100, 250 units would make orders of 100, 100 and 50. Without units nothing is added.
void UnitSelection::push_soldier_orders(std::vector<sim::Command>& result, const sim::SoldierOrder& order) {
    const std::size_t count = order.units.size();
    if (count == 0) return;
    // Target and flags are copied into each piece from this emptied copy; copying `order` itself
    // would carry the full lists along each time.
    sim::SoldierOrder shell = order;
    shell.units.clear();
    shell.offsets.clear();
    for (std::size_t first = 0; first < count; first += sim::kMaxOrderList) {
        const std::size_t end = std::min<std::size_t>(first + sim::kMaxOrderList, count);
        sim::SoldierOrder piece = shell;
        piece.units.assign(order.units.begin() + static_cast<std::ptrdiff_t>(first),
                           order.units.begin() + static_cast<std::ptrdiff_t>(end));
        // The offset list must be either empty or as long as the unit list, as the same range is
        // cut from both.
        if (!order.offsets.empty()) {
            piece.offsets.assign(order.offsets.begin() + static_cast<std::ptrdiff_t>(first),
                                 order.offsets.begin() + static_cast<std::ptrdiff_t>(end));
        }
        result.emplace_back(std::move(piece));
    }
}

}  // namespace tavro::ui
