/*
 * Turns clicks on the map into building orders and orders for the selected units. For building,
 * place_with_tool finds the spot and place_at picks one action from the tool's state. For units,
 * map_order tries the narrowest target first: another unit, then a building, then the bare tile.
 * The two building functions return true once they have submitted an order, which keeps the move
 * order from following it. They and patrol_to use the world without a null test, so map_order has
 * to make that test before it calls them.
 */
#include "app/input/command_sink.h"
#include "app/input/map_input.h"
#include "app/input/order_question.h"
#include "app/screen/game_state.h"
#include "assets/building_table.h"
#include "sim/construction/build_check.h"
#include "sim/forces/destroyable.h"
#include "sim/paths/catchment.h"
#include "sim/world/building_at.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"

namespace tavro::app {
namespace {

// The owner byte of the island cell under a building's tile.
std::uint8_t cell_owner(const sim::World& world, std::uint16_t island, const sim::SubTile& sub) {
    const sim::IslandMap& map = world.islands[island].map;
    // A tile outside the island map counts as nobody's, which the callers do not treat as foreign.
    if (sub.x >= map.width || sub.y >= map.height) return sim::kNoPlayer;
    return map.cell(sub.x, sub.y).owner;
}

sim::Target building_target(std::uint16_t island, const sim::SubTile& sub) {
    sim::Target target;
    target.kind = sim::Target::kBuilding;
    target.island = island;
    target.x = sub.x;
    target.y = sub.y;
    return target;
}

}  // namespace

void MapInput::place_with_tool() {
    BuildTool& tool = parts.build_tool;
    const sim::World* w = world();
    const std::optional<BuildTool::Spot> spot = spot_at_mouse();
    if (w != nullptr && spot) place_at(*w, *spot);
    // The press ends and the counter rises even if no spot was found or no order came of it, so
    // placements counts tries and not buildings.
    tool.pressed.reset();
    ++tool.placements;
}

// The cases exclude each other and their order matters: moving, taking a layout, blueprints,
// building, and demolishing only when the tool yields no build order.
void MapInput::place_at(const sim::World& w, const BuildTool::Spot& spot) {
    BuildTool& tool = parts.build_tool;
    const std::uint8_t me = player();
    // A move takes two clicks: the first picks up, the second sets down. If no order comes of the
    // second, moving stays set and another spot can be tried.
    if (tool.mode == BuildTool::Mode::move) {
        if (!tool.moving) {
            (void)tool.take_move(w, parts.buildings, me, spot);
        } else if (std::optional<sim::MoveOrder> move = tool.move_order(me, spot)) {
            parts.commands.submit(std::move(*move));
            tool.moving.reset();
        }
        return;
    }
    // Copying needs a layout first. Once one is held, the click goes on to the blueprint or build
    // case below.
    if (tool.mode == BuildTool::Mode::copy && !tool.held) {
        (void)tool.take_layout(w, me, spot);
        return;
    }
    if (tool.blueprints && tool.places()) {
        if (std::optional<sim::BlueprintOrder> plan = tool.blueprint_order(w, me, spot))
            parts.commands.submit(std::move(*plan));
        // Returns even without a plan, so that a click in blueprint mode does not turn into a real
        // build order.
        return;
    }
    if (std::optional<sim::BuildOrder> order = tool.build_order(w, me, spot)) {
        // A Kontor paid from a ship founds a city: once it goes through the
        // tool has done its work.
        bool founded = false;
        // The plan has to be made before the submit, which moves the order away. A single refused
        // item leaves the tool as it is for another try.
        if (order->ship) {
            const sim::BuildPlan plan = sim::plan_build(w, parts.buildings, *order);
            founded = std::all_of(plan.items.begin(), plan.items.end(), [](const sim::PlannedBuild& item) {
                return item.refusal == sim::BuildRefusal::ok;
            });
        }
        parts.commands.submit(std::move(*order));
        if (founded) {
            tool.set_mode(BuildTool::Mode::none);
            if (parts.hud != nullptr && parts.hud->founding_kontor) set_mode(kInformationPage);
        }
        return;
    }
    if (std::optional<sim::DemolishOrder> demolish = tool.demolish_order(me, spot))
        submit({std::move(*demolish)}, false, parts.confirm);
}

void MapInput::map_order(double x, double y, bool queued, bool ctrl) {
    // The order mode lasts for one click. It is reset before any test, so a click that leads to
    // nothing uses it up too.
    const std::uint8_t mode = std::exchange(order_mode, kNormalOrder);
    const sim::World* w = world();
    const std::uint8_t me = player();
    if (w == nullptr || selection.units.empty() || selection.owner(*w) != me) return;
    const std::optional<render::TilePos> tile = tile_at(x, y);
    if (mode == kPatrolOrder) {
        if (tile) patrol_to(*tile);
        return;
    }
    // Ctrl and the attack mode both widen the choice of buildings, but only the attack mode is
    // passed on to the move orders and turns against own units.
    const bool attack = ctrl || mode == kAttackOrder;
    // A selected unit is no target for its own selection; the click then goes to what lies beneath
    // it.
    if (const std::optional<ui::UnitRef> unit = unit_at(x, y); unit && !selection.contains(*unit)) {
        sim::Target target;
        target.kind = unit->kind == ui::UnitRef::kSoldier ? sim::Target::kSoldier : sim::Target::kShip;
        target.id = unit->id;
        // A foreign unit is met as an enemy on a plain click; an own one only in attack mode, and
        // not with ctrl alone.
        const bool against = ui::unit_owner(*w, *unit) != me || mode == kAttackOrder;
        submit_orders(selection.target_orders(*w, me, target, queued, against), true);
        return;
    }
    if (!tile) return;
    if (selection.kind() == ui::UnitRef::kShip) {
        if (ships_at_building(x, y, queued, attack, mode == kAttackOrder)) return;
    } else if (units_at_building(x, y, queued, attack)) {
        return;
    }
    // The half aims at the middle of the tile: tile 12 becomes 12.5.
    submit_orders(selection.move_orders(*w, me, tile->x + 0.5, tile->y + 0.5, queued, mode == kAttackOrder),
                  true);
}

void MapInput::patrol_to(const render::TilePos& tile) {
    const sim::World& w = *world();
    const std::uint8_t me = player();
    std::vector<sim::Command> orders;
    sim::Target there;
    there.kind = sim::Target::kHalfPoint;
    // Half points count two to a tile, so tile 12 is half point 24.
    there.x = tile.x * 2;
    there.y = tile.y * 2;
    for (const ui::UnitRef& unit : selection.units) {
        if (unit.kind == ui::UnitRef::kShip) {
            sim::ShipCommand command;
            command.player = me;
            command.ship = unit.id;
            command.kind = 9;  // patrol from where the ship is to the tile
            command.x = static_cast<std::uint16_t>(tile.x);
            command.y = static_cast<std::uint16_t>(tile.y);
            orders.emplace_back(std::move(command));
            // A ship needs one command; a soldier needs the three below.
            continue;
        }
        const sim::Soldier* soldier = w.soldier(unit.id);
        if (soldier == nullptr) continue;
        sim::SoldierCommand place;
        place.player = me;
        place.unit = unit.id;
        place.kind = 2;  // store one of the two places
        place.on = true;
        place.target.kind = sim::Target::kHalfPoint;
        // Soldier positions have 2048 steps to a half point: x 10240 gives 5, which is two and a
        // half tiles.
        place.target.x = static_cast<std::uint32_t>(soldier->x / 2048);
        place.target.y = static_cast<std::uint32_t>(soldier->y / 2048);
        orders.emplace_back(place);
        // The list holds copies, so the same command can be changed and added again. Both places
        // have to be stored before the command that patrols between them.
        place.slot = 1;
        place.target = there;
        orders.emplace_back(place);
        place.kind = 3;  // patrol between the stored places
        orders.emplace_back(place);
    }
    submit_orders(std::move(orders), true);
}

bool MapInput::ships_at_building(double x, double y, bool queued, bool attack, bool attack_mode) {
    const sim::World& w = *world();
    const std::uint8_t me = player();
    // Set by the test below as a side effect, since the hit itself tells only the island and the
    // cell.
    const sim::City* kontor_city = nullptr;
    const auto kontor = [&](std::uint16_t island, const sim::SubTile& sub) {
        if (sub.type == nullptr) return false;
        for (const sim::City& city : w.cities) {
            if (city.island != island || !city.kontor_x || !city.kontor_y) continue;
            const auto at = sim::building_at(w, parts.buildings, island, {*city.kontor_x, *city.kontor_y});
            // The origin is signed and is tested before the casts, as a negative value would turn
            // into a huge one.
            if (at && at->origin.x >= 0 && at->origin.y >= 0 &&
                static_cast<std::uint32_t>(at->origin.x) == sub.x &&
                static_cast<std::uint32_t>(at->origin.y) == sub.y) {
                kontor_city = &city;
                return true;
            }
        }
        return false;
    };
    if (const auto hit = building_tile_at(x, y, kontor); hit && kontor_city != nullptr) {
        const sim::SubTile sub =
            w.islands[hit->island].map.sub_tile(parts.buildings, hit->cell_x, hit->cell_y);
        sim::Target target;
        bool against = false;
        // A Kontor is either attacked as a building or, failing that, visited as a city. This
        // comes before the general building test, so a click on a Kontor does not reach it.
        if (ship_attacks_kontor(w, me, kontor_city->owner, attack_mode)) {
            target = building_target(hit->island, sub);
            against = true;
        } else {
            target.kind = sim::Target::kCity;
            target.island = kontor_city->island;
            target.city = kontor_city->number;
        }
        submit_orders(selection.target_orders(w, me, target, queued, against), true);
        return true;
    }
    const auto foreign = [&](std::uint16_t island, const sim::SubTile& sub) {
        const std::uint8_t owner = cell_owner(w, island, sub);
        return owner != me && owner != sim::kNoPlayer;
    };
    // An own building other than a forest is not accepted, even with attack. A forest that is not
    // foreign needs attack; a foreign building that is destroyable without attack needs only a
    // plain click.
    const auto ship_target = [&](std::uint16_t island, const sim::SubTile& sub) {
        if (sub.type == nullptr) return false;
        const bool forest = sub.type->kind == sim::building_kind::kForest;
        return (forest && attack) || (sim::destroyable(*sub.type, false) && foreign(island, sub)) ||
               (attack && sim::destroyable(*sub.type, true) && (forest || foreign(island, sub)));
    };
    const auto hit = building_tile_at(x, y, ship_target);
    if (!hit) return false;
    const sim::SubTile sub = w.islands[hit->island].map.sub_tile(parts.buildings, hit->cell_x, hit->cell_y);
    submit_orders(selection.target_orders(w, me, building_target(hit->island, sub), queued, true), true);
    return true;
}

bool MapInput::units_at_building(double x, double y, bool queued, bool attack) {
    const sim::World& w = *world();
    const std::uint8_t me = player();
    // Unlike ships, soldiers may also be sent to an own building by a plain click. Whether they
    // come as enemies is settled after the hit.
    const auto unit_target = [&](std::uint16_t island, const sim::SubTile& sub) {
        if (sub.type == nullptr) return false;
        const bool forest = sub.type->kind == sim::building_kind::kForest;
        const std::uint8_t owner = cell_owner(w, island, sub);
        const bool foreign = owner != me && owner != sim::kNoPlayer;
        return (!forest && sim::destroyable(*sub.type, false)) ||
               (attack && sim::destroyable(*sub.type, true) && (forest || foreign)) || (attack && forest);
    };
    const auto hit = building_tile_at(x, y, unit_target);
    if (!hit) return false;
    const sim::SubTile sub = w.islands[hit->island].map.sub_tile(parts.buildings, hit->cell_x, hit->cell_y);
    const sim::Target target = building_target(hit->island, sub);
    const std::uint8_t owner = target_owner(w, target);
    // A plain click on an own or ownerless building gives false; with attack it gives true.
    const bool against = (owner != me && owner != sim::kNoPlayer) || attack;
    submit_orders(selection.target_orders(w, me, target, queued, against), true);
    return true;
}

// Takes x and y in tiles as they are, without adding a half, and leaves the order mode untouched.
void MapInput::order_to_tile(double x, double y, bool queued) {
    const sim::World* w = world();
    if (w == nullptr || selection.units.empty() || selection.owner(*w) != player()) return;
    submit_orders(selection.move_orders(*w, player(), x, y, queued, false), true);
}

}  // namespace tavro::app
