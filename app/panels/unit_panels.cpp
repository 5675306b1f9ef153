/*
 * Drives the panels for one selected ship, one selected soldier and a group of units. Each call
 * looks the unit up again through the context, so no pointer to a ship or soldier is kept between
 * calls. Refreshing writes state into gadgets by id, while clicks and picks append commands to the
 * caller's list instead of changing the world; a group's formations and filters do act on the
 * shared unit selection at once. A patrol takes two calls: a click turns choosing_patrol on, then
 * picked turns it off and gives the order, unless back cancels it first.
 */
#include "app/panels/unit_panels.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/panels/ship_panel.h"
#include "app/panels/stock_list.h"
#include "app/windows/display_names.h"
#include "assets/figure_table.h"
#include "assets/goods.h"
#include "sim/fleet/cargo.h"
#include "sim/simulation.h"
#include "sim/world/ship.h"
#include "sim/world/soldier.h"
#include "sim/world/world.h"
#include "ui/interface_sprites.h"
#include "ui/unit_selection.h"

namespace tavro::app {
// Named apart, since the ship panel names some of the same gadgets.
namespace unit_panels {
namespace {

// "SKSHIP.GAD".
constexpr std::int32_t kShipName = 51002, kUnmount = 51011, kCannons = 51012, kOwnMark = 51013,
                       kCondition = 51014, kOwnHelp = 51015, kShipStop = 51021, kShipPatrol = 51022,
                       kWhiteFlag = 51023, kDropCargo = 51024, kHoldIcons = 51051, kHoldBars = 51071,
                       kHoldButtons = 51091;
// "SKSOLDAT.GAD".
constexpr std::int32_t kUnitKind = 65002, kUnitStop = 65021, kUnitPatrol = 65022, kDisband = 65023,
                       kKindNumber = 65024, kUnitOwnMark = 65025;
// Group layouts, from their first id.
constexpr std::int32_t kFirstFormation = 11, kScatter = 14, kGroupStop = 21, kGroupWhiteFlag = 50022,
                       kFirstKindFilter = 31, kWoundedFilter = 35;

// A health of 0.5 becomes 500 of 1000 on the condition slider.
constexpr std::int32_t kConditionRange = 1000;
// A pressed hold of this ware gives a mount command instead of an unload order.
constexpr std::uint8_t kCannonWare = 13;
// Holds whose ware is in this group are put ashore with an UnloadOrder.
constexpr std::uint8_t kLandUnits = 2;
// The least a hold must contain before a press mounts from it: 32 is enough, 31 does nothing.
constexpr std::uint32_t kCannonsToMount = 32;
// Full length of a hold's bar, not a limit on cargo: 800 in a ship's hold fills half of it.
constexpr std::int64_t kCartHold = 320, kShipHold = 1600;
// ShipCommand kinds.
constexpr std::uint8_t kMountKind = 0, kUnmountKind = 1, kDropKind = 2, kWhiteFlagKind = 7, kPatrolKind = 9;
// SoldierCommand kinds.
constexpr std::uint8_t kStopKind = 0, kDisbandKind = 1, kPointKind = 2, kPatrolPoints = 3;
// Position units in one half cell, as patrol points are given in half cells: a position of 5000
// lies in half cell 2, and a whole map cell spans 4096.
constexpr std::int32_t kPositionPerCell = 2048;

// The one selected unit of that kind, when the World holds it.
std::optional<std::uint32_t> single(const PanelContext& context, std::uint8_t kind) {
    // Both an empty selection and one of several units give nothing. Callers use context.world()
    // only once they have an id, so this null test of the simulation covers them too.
    if (context.simulation == nullptr || context.units == nullptr || context.units->units.size() != 1)
        return std::nullopt;
    const ui::UnitRef& unit = context.units->units.front();
    // The kind must match, or the soldier panel would look up a ship's id among the soldiers.
    if (unit.kind != kind) return std::nullopt;
    return unit.id;
}

// Null when no single ship is selected or the lookup finds none, so every caller tests the result
// before using it.
const sim::Ship* selected_ship(const PanelContext& context) {
    const std::optional<std::uint32_t> id = single(context, ui::UnitRef::kShip);
    return id ? context.world().ship(*id) : nullptr;
}

const sim::Soldier* selected_soldier(const PanelContext& context) {
    const std::optional<std::uint32_t> id = single(context, ui::UnitRef::kSoldier);
    return id ? context.world().soldier(*id) : nullptr;
}

// A patrol: the route is on and its stops are map cells only.
bool patrols(const sim::Ship& ship) {
    // Stops of kind 0 are let through, but at least one must be of kind 1. Kinds {1, 0} make a
    // patrol; {0, 0} and {1, 2} do not. An empty list passes none_of but fails any_of, so it is no
    // patrol either.
    const auto& stops = ship.route.stops;
    return ship.route_active &&
           std::none_of(stops.begin(), stops.end(),
                        [](const sim::RouteStop& s) { return s.target.kind > 1; }) &&
           std::any_of(stops.begin(), stops.end(),
                       [](const sim::RouteStop& s) { return s.target.kind != 0; });
}

bool moves(const sim::Ship& ship) {
    // Either sign is enough: a ship whose target is cleared still moves while steps remain. With
    // no target and step_index 3 of 3 steps it is at rest.
    return ship.target.kind != sim::Target::kNothing || ship.step_index < ship.steps.size();
}

// The command is made out in the name of the ship's owner, not of the player at the panel, so
// callers compare the two first. Fields beyond these three keep their defaults until the caller
// sets what its kind needs.
sim::ShipCommand ship_command(const sim::Ship& ship, std::uint8_t kind) {
    sim::ShipCommand c;
    c.player = ship.owner;
    c.ship = ship.id;
    c.kind = kind;
    return c;
}

// As with ships, the player comes from the unit's owner and must be checked before. Slot and
// target stay at their defaults, which the stop and disband commands rely on.
sim::SoldierCommand soldier_command(const sim::Soldier& unit, std::uint8_t kind) {
    sim::SoldierCommand c;
    c.player = unit.owner;
    c.unit = unit.id;
    c.kind = kind;
    c.on = true;
    return c;
}

std::size_t holds_of(const sim::Ship& ship, const PanelContext& context) {
    const std::size_t n =
        context.figures != nullptr ? sim::usable_holds(ship, *context.figures) : ship.cargo.size();
    // An index below the result is valid both in ship.cargo and among the panel's eight hold
    // gadgets. Ten usable holds and a cargo list of 12 give 8; six usable holds give 6.
    return std::min<std::size_t>({n, ship.cargo.size(), 8});
}

// Shows one ship and turns clicks into its orders. A foreign ship still shows its name, but its
// holds and the owner's gadgets are hidden and clicks on it do nothing.
class ShipUnitPanel : public SimplePanel {
public:
    explicit ShipUnitPanel(assets::GadgetLayout layout) : SimplePanel(std::move(layout)) {
        ware_sheet = panel().layout().constant("GFXWARE").value_or(192);
        const std::optional<std::int32_t> empty = panel().layout().constant("GFXWARELEER");
        // The sum is done in 64 bits so that a layout number near the 32-bit limit cannot overflow
        // in the addition. A constant of 188 gives 193, the same as the fallback.
        empty_ware_sprite = empty ? static_cast<std::int32_t>(std::int64_t{*empty} + 5) : 193;
    }

    void refresh(const Selection&, const PanelContext& context) override {
        const sim::Ship* ship = selected_ship(context);
        // Without a ship the gadgets keep what they last showed.
        if (ship == nullptr) return;
        const bool own = ship->owner == context.player;
        ui::Panel& p = panel();
        const std::string name = ship_name(*ship);
        // While the context has a name edit, that edit decides the text; it is given the ship's
        // current name to work from.
        p.set_text(kShipName, context.name_edit != nullptr
                                  ? context.name_edit->shown(NameTarget::of(*ship), name)
                                  : name);
        p.set_no_select(kShipName, !can_rename(context.world(), context.player, NameTarget::of(*ship)));
        for (const std::int32_t id :
             {kUnmount, kCannons, kOwnMark, kCondition, kOwnHelp, kShipPatrol, kWhiteFlag, kDropCargo})
            p.set_visible(id, own);
        p.set_visible(kShipStop, own && moves(*ship));
        p.set_disabled(kUnmount, ship->cannons == 0);
        p.set_text(kCannons, std::to_string(ship->cannons));
        // The bar stays full when there is no figure table or no health is known. The cast below
        // drops the fraction, so 0.7558 shows as 755.
        std::int64_t condition = kConditionRange;
        if (context.figures != nullptr) {
            if (const std::optional<double> health =
                    ui::unit_health(context.world(), *context.figures, {ui::UnitRef::kShip, ship->id}))
                condition = static_cast<std::int64_t>(*health * kConditionRange);
        }
        p.set_slider(kCondition, 0, condition, kConditionRange);
        // The gadget is also lit while a place is still being chosen, before any patrol order
        // exists.
        p.set_selected(kShipPatrol, patrols(*ship) || choosing_patrol);
        p.set_selected(kWhiteFlag, ship->white_flag);
        show_holds(*ship, context, own);
    }

    void clicked(const ui::PanelEvent& event, const Selection&, const PanelContext& context,
                 std::vector<sim::Command>& orders) override {
        const sim::Ship* ship = selected_ship(context);
        // The owner test has to come before every case, since the commands below carry the ship's
        // owner as their player and would otherwise be given in another player's name.
        if (ship == nullptr || event.kind != ui::PanelEvent::Kind::click || ship->owner != context.player)
            return;
        const std::int32_t id = event.id;
        switch (id) {
            case kShipName:
                context.start_rename(NameTarget::of(*ship), orders);
                return;
            case kUnmount:
                // The same rule that disables the gadget in refresh, so a click with no cannons
                // adds no empty command.
                if (ship->cannons == 0) return;
                orders.emplace_back(unmount(*ship, context.shift));
                return;
            case kCannons:
                // On the cannon count only a click with shift acts, and it unmounts all of them.
                if (context.shift && ship->cannons != 0) orders.emplace_back(unmount(*ship, true));
                return;
            case kShipStop:
                orders.emplace_back(stop(*ship));
                return;
            case kShipPatrol:
                // A patrolling ship is stopped at once. Otherwise the click only switches the
                // choice of a place on, or off again at a second click; the order follows in
                // picked.
                if (patrols(*ship)) {
                    orders.emplace_back(stop(*ship));
                } else {
                    choosing_patrol = !choosing_patrol;
                }
                return;
            case kWhiteFlag: {
                sim::ShipCommand c = ship_command(*ship, kWhiteFlagKind);
                // The command names the wanted state rather than a change, so two clicks before
                // the flag has changed both ask for the same thing.
                c.white_flag = !ship->white_flag;
                orders.emplace_back(std::move(c));
                return;
            }
            case kDropCargo:
                orders.emplace_back(ship_command(*ship, kDropKind));
                return;
            default:
                break;
        }
        // The gadget's place after the first button is the hold's index: 51094 is hold 3.
        if (id >= kHoldButtons && id < kHoldButtons + 8)
            hold_press(*ship, id - kHoldButtons, context, orders);
    }

    std::optional<std::string> help(std::int32_t id, const Selection&,
                                    const PanelContext& context) const override {
        const sim::Ship* ship = selected_ship(context);
        if (ship == nullptr) return std::nullopt;
        switch (id) {
            case kUnmount:
                return panel_detail::unmount_cannon_help(context, ship->cannons != 0);
            case kCannons:
                return panel_detail::mounted_cannons_help(context, ship->cannons,
                                                          ship->owner == context.player);
            case kOwnHelp:
                return panel_detail::bar_line(context, 121);
            case kShipStop:
                return panel_detail::bar_line(context, 127);
            case kShipPatrol:
                // The line follows the ship's actual route, not choosing_patrol, so it stays at
                // 112 until the patrol has begun.
                return panel_detail::bar_line(context, patrols(*ship) ? 113 : 112);
            case kWhiteFlag:
                return panel_detail::bar_line(context, ship->white_flag ? 114 : 115);
            case kDropCargo:
                return panel_detail::bar_line(context, 126);
            default:
                break;
        }
        if (id >= kHoldButtons && id < kHoldButtons + 8) {
            const auto h = static_cast<std::size_t>(id - kHoldButtons);
            if (h < ship->cargo.size()) return panel_detail::hold_help(ship->cargo[h], context);
        }
        return std::nullopt;
    }

    bool picking() const override { return choosing_patrol; }
    // Returns whether a choice was pending and ends it: the first call gives true, the next one
    // false.
    bool back() override { return std::exchange(choosing_patrol, false); }

    void picked(std::uint32_t x, std::uint32_t y, const Selection&, const PanelContext& context,
                std::vector<sim::Command>& orders) override {
        // Cleared before the checks, so a pick ends the choice even when the ship has gone
        // meanwhile.
        choosing_patrol = false;
        const sim::Ship* ship = selected_ship(context);
        if (ship == nullptr || ship->owner != context.player) return;
        sim::ShipCommand c = ship_command(*ship, kPatrolKind);
        // The command holds 16-bit cells. Clamping turns 70000 into 65535, where a bare cast would
        // wrap it to 4464.
        c.x = static_cast<std::uint16_t>(std::min<std::uint32_t>(x, UINT16_MAX));
        c.y = static_cast<std::uint16_t>(std::min<std::uint32_t>(y, UINT16_MAX));
        orders.emplace_back(std::move(c));
    }

    std::int32_t ware_sheet = 192;
    std::int32_t empty_ware_sprite = 193;
    bool choosing_patrol = false;

private:
    // Without all, the count is left at the command's default.
    static sim::ShipCommand unmount(const sim::Ship& ship, bool all) {
        sim::ShipCommand c = ship_command(ship, kUnmountKind);
        if (all) c.count = 255;
        return c;
    }
    // A stop is a ShipOrder with only player and ship filled in, so it depends on the defaults of
    // the other fields.
    static sim::ShipOrder stop(const sim::Ship& ship) {
        sim::ShipOrder o;
        o.player = ship.owner;
        o.ship = ship.id;
        return o;
    }

    void hold_press(const sim::Ship& ship, std::int32_t h, const PanelContext& context,
                    std::vector<sim::Command>& orders) const {
        const auto at = static_cast<std::size_t>(h);
        // This bound must be tested before the hold is read, as the button's number may exceed the
        // holds this ship can use.
        if (at >= holds_of(ship, context)) return;
        const sim::CargoSlot& hold = ship.cargo[at];
        // Tested before the cannon case, so a hold of land units never reaches the mount command;
        // an empty one falls through and is turned away below.
        if (assets::kWareGroups[hold.ware] == kLandUnits && hold.amount != 0) {
            orders.emplace_back(sim::UnloadOrder{ship.owner, ship.id, static_cast<std::uint8_t>(h)});
            return;
        }
        if (hold.ware != kCannonWare || hold.amount < kCannonsToMount) return;
        sim::ShipCommand c = ship_command(ship, kMountKind);
        // Shift widens both slot and count to 255, but the pressed hold must still have passed the
        // cannon test above. Without it, one is mounted from this hold.
        c.slot = context.shift ? 255 : static_cast<std::uint8_t>(h);
        c.count = context.shift ? 255 : 1;
        orders.emplace_back(std::move(c));
    }

    void show_holds(const sim::Ship& ship, const PanelContext& context, bool own) {
        ui::Panel& p = panel();
        // Zero for a foreign ship, which makes the loop hide all its holds.
        const std::size_t n = own ? holds_of(ship, context) : 0;
        const std::int64_t range = ship.figure == sim::Ship::kTradeCart ? kCartHold : kShipHold;
        // Runs over all eight gadgets, not just n, so that those left from a ship with more holds
        // are hidden again.
        for (std::int32_t i = 0; i < 8; ++i) {
            const auto at = static_cast<std::size_t>(i);
            p.set_visible(kHoldIcons + i, at < n);
            p.set_visible(kHoldButtons + i, at < n);
            // Either a zero ware or a zero amount makes a hold empty; it then shows the empty
            // sprite and no bar.
            const bool loaded = at < n && ship.cargo[at].ware != 0 && ship.cargo[at].amount != 0;
            p.set_visible(kHoldBars + i, loaded);
            if (at >= n) continue;
            const std::int32_t sprite =
                loaded ? ui::ware_sprite(ware_sheet, context.world().goods, ship.cargo[at].ware)
                       : empty_ware_sprite;
            p.set_graphic(kHoldIcons + i, sprite, 0, std::nullopt);
            // An amount above the range shows a full bar: 400 in a cart's hold is drawn as 320 of
            // 320.
            if (loaded)
                panel_detail::set_bar(p, kHoldBars + i, std::min<std::int64_t>(ship.cargo[at].amount, range),
                                      range);
        }
    }
};

// Shows one soldier and turns clicks into its commands. Its patrol choice works as on the ship
// panel, but ends in three commands instead of one.
class SoldierUnitPanel : public SimplePanel {
public:
    explicit SoldierUnitPanel(assets::GadgetLayout layout) : SimplePanel(std::move(layout)) {}

    void refresh(const Selection&, const PanelContext& context) override {
        const sim::Soldier* unit = selected_soldier(context);
        if (unit == nullptr) return;
        const bool own = unit->owner == context.player;
        ui::Panel& p = panel();
        const std::optional<std::int32_t> kind = figure_kind(*unit, context);
        p.set_text(kUnitKind, kind && *kind >= 1 && *kind <= 4
                                  ? context.text("FIGKIND", static_cast<std::size_t>(*kind))
                                  : panel_detail::bar_line(context, 227));
        p.set_visible(kUnitStop, own && unit->target.kind != sim::Target::kNothing);
        for (const std::int32_t id : {kUnitPatrol, kDisband, kKindNumber, kUnitOwnMark})
            p.set_visible(id, own);
        p.set_selected(kUnitPatrol, unit->patrolling != 0 || choosing_patrol);
        // The kind field is signed: a kind outside the table shows 0.
        std::int32_t number = 0;
        // A kind is present only when figure_kind found the figure table, so context.figures is
        // not null here. The test for 0 to 7 keeps the index inside the cost table.
        if (kind && *kind >= 0 && *kind <= 7)
            number = context.figures->soldier_disband_cost[static_cast<std::size_t>(*kind)];
        p.set_text(kKindNumber, std::to_string(number));
    }

    void clicked(const ui::PanelEvent& event, const Selection&, const PanelContext& context,
                 std::vector<sim::Command>& orders) override {
        const sim::Soldier* unit = selected_soldier(context);
        if (unit == nullptr || event.kind != ui::PanelEvent::Kind::click || unit->owner != context.player)
            return;
        switch (event.id) {
            case kUnitStop:
                orders.emplace_back(soldier_command(*unit, kStopKind));
                break;
            case kUnitPatrol:
                // A patrol is ended with the same command as the stop gadget gives; otherwise the
                // click only toggles the choice of a place.
                if (unit->patrolling != 0) {
                    orders.emplace_back(soldier_command(*unit, kStopKind));
                } else {
                    choosing_patrol = !choosing_patrol;
                }
                break;
            case kDisband:
                orders.emplace_back(soldier_command(*unit, kDisbandKind));
                break;
            default:
                break;
        }
    }

    std::optional<std::string> help(std::int32_t id, const Selection&,
                                    const PanelContext& context) const override {
        const sim::Soldier* unit = selected_soldier(context);
        if (unit == nullptr) return std::nullopt;
        switch (id) {
            case kUnitStop:
                return panel_detail::bar_line(context, 135);
            case kUnitPatrol:
                return panel_detail::bar_line(context, unit->patrolling != 0 ? 134 : 133);
            case kDisband:
                return panel_detail::bar_line(context, 239);
            default:
                return std::nullopt;
        }
    }

    bool picking() const override { return choosing_patrol; }
    bool back() override { return std::exchange(choosing_patrol, false); }

    // Patrols between where the unit stands and the picked cell, both in
    // half cells.
    void picked(std::uint32_t x, std::uint32_t y, const Selection&, const PanelContext& context,
                std::vector<sim::Command>& orders) override {
        choosing_patrol = false;
        const sim::Soldier* unit = selected_soldier(context);
        if (unit == nullptr || unit->owner != context.player) return;
        sim::Target here;
        here.kind = sim::Target::kHalfPoint;
        here.x = static_cast<std::uint32_t>(unit->x / kPositionPerCell);
        here.y = static_cast<std::uint32_t>(unit->y / kPositionPerCell);
        sim::Target there;
        there.kind = sim::Target::kHalfPoint;
        // Picked cells are doubled into half cells: cell 10 becomes 20. The unit's own position
        // above is already divided down to half cells.
        there.x = static_cast<std::uint32_t>(std::uint64_t{x} * 2);
        there.y = static_cast<std::uint32_t>(std::uint64_t{y} * 2);
        sim::SoldierCommand first = soldier_command(*unit, kPointKind);
        first.target = here;
        sim::SoldierCommand second = soldier_command(*unit, kPointKind);
        second.slot = 1;
        second.target = there;
        // The start command repeats slot 1 and the far point.
        sim::SoldierCommand start = soldier_command(*unit, kPatrolPoints);
        start.slot = 1;
        start.target = there;
        // The order matters: both points are stored before the command that starts the patrol
        // between them.
        orders.emplace_back(std::move(first));
        orders.emplace_back(std::move(second));
        orders.emplace_back(std::move(start));
    }

    bool choosing_patrol = false;

private:
    // Empty without a figure table or when the unit's figure is not defined in it; refresh relies
    // on the first case before it reads the table.
    static std::optional<std::int32_t> figure_kind(const sim::Soldier& unit, const PanelContext& context) {
        if (context.figures == nullptr) return std::nullopt;
        const assets::FigureType* figure = assets::defined_figure(*context.figures, unit.figure);
        if (figure == nullptr) return std::nullopt;
        return figure->kind;
    }
};

// One class serves ship groups and land groups, whose layouts place the same gadgets at different
// first ids. Gadget numbers are therefore compared after taking off base: stop is 50021 for ships
// and 52021 for land units. The white flag is the exception, with its full id.
class GroupPanel : public SimplePanel {
public:
    GroupPanel(assets::GadgetLayout layout, bool ships_group)
        : SimplePanel(std::move(layout)), ships(ships_group), base(ships_group ? 50000 : 52000) {}

    void refresh(const Selection&, const PanelContext& context) override {
        if (context.units == nullptr || context.simulation == nullptr) return;
        const sim::World& world = context.world();
        ui::Panel& p = panel();
        p.set_visible(base + kGroupStop, context.units->any_moving(world));
        if (ships) {
            p.set_selected(kGroupWhiteFlag, context.units->any_white_flag(world));
            // The kind filters below belong to land groups only.
            return;
        }
        // Bit k stands for kind k. A mask of 6 has bits 1 and 2 set and shows gadgets 52031 and
        // 52032; without the figure table the mask is 0 and all four are hidden.
        const std::uint32_t mask =
            context.figures != nullptr ? context.units->kind_mask(world, *context.figures) : 0;
        for (std::int32_t k = 1; k <= 4; ++k)
            p.set_visible(base + kFirstKindFilter + k - 1, ((mask >> k) & 1U) != 0);
    }

    void clicked(const ui::PanelEvent& event, const Selection&, const PanelContext& context,
                 std::vector<sim::Command>& orders) override {
        // All pointers are tested here because the formation and filter branches below use the
        // figure table unchecked.
        if (context.units == nullptr || context.simulation == nullptr || context.figures == nullptr ||
            event.kind != ui::PanelEvent::Kind::click)
            return;
        const sim::World& world = context.world();
        ui::UnitSelection& units = *context.units;
        // A selection whose units all vanished has no owner to order for.
        const std::uint8_t owner = units.owner(world);
        // The second test matters when the context's player is itself kNoPlayer, which would match
        // a selection without an owner.
        if (owner != context.player || owner == sim::kNoPlayer) return;
        const std::int64_t d = offset(event.id);
        // Gives formations 0 to 2: on a land group, gadget 52012 has offset 12 and picks formation
        // 1. This only sets the arrangement; regroup then adds the orders that move the units into
        // it.
        if (d >= kFirstFormation && d < kScatter) {
            units.formation(world, *context.figures, static_cast<std::size_t>(d - kFirstFormation));
            regroup(units, context, orders);
        } else if (d == kScatter) {
            units.scatter(world);
            regroup(units, context, orders);
        } else if (d == kGroupStop) {
            for (sim::Command& c : units.stop_orders(world, owner)) orders.push_back(std::move(c));
        } else if (ships && event.id == kGroupWhiteFlag) {
            // Decided once for the whole group, so mixed flags end up alike: if any ship shows
            // one, all are told to lower it, otherwise all raise it.
            const bool raise = !units.any_white_flag(world);
            for (const ui::UnitRef& unit : units.units) {
                sim::ShipCommand c;
                c.player = context.player;
                c.ship = unit.id;
                c.kind = kWhiteFlagKind;
                c.white_flag = raise;
                orders.emplace_back(std::move(c));
            }
        } else if (!ships && d >= kFirstKindFilter && d < kWoundedFilter) {
            // The bit is the kind's number, as in refresh: offset 33 gives 1 << 3, the mask of
            // kind 3 alone.
            units.filter_kinds(world, *context.figures, 1U << (d - kFirstKindFilter + 1), !context.ctrl);
        } else if (!ships && d == kWoundedFilter) {
            units.filter_wounded(world, *context.figures, !context.ctrl);
        }
    }

    std::optional<std::string> help(std::int32_t id, const Selection&,
                                    const PanelContext& context) const override {
        const std::int64_t d = offset(id);
        // The four gadgets map to consecutive lines: offsets 11 to 14 give 129 to 132 for ships
        // and 137 to 140 for land units.
        if (d >= kFirstFormation && d <= kScatter)
            return panel_detail::bar_line(context, static_cast<std::size_t>(d + (ships ? 118 : 126)));
        if (d == kGroupStop) return panel_detail::bar_line(context, ships ? 128 : 136);
        if (ships && id == kGroupWhiteFlag) {
            const bool flag = context.units != nullptr && context.simulation != nullptr &&
                              context.units->any_white_flag(context.world());
            return panel_detail::bar_line(context, flag ? 114 : 115);
        }
        if (!ships && d >= kFirstKindFilter && d <= kWoundedFilter)
            return panel_detail::bar_line(context, static_cast<std::size_t>(d + 110));
        return std::nullopt;
    }

    bool ships = true;
    // Must agree with ships; the constructor sets both together and replaces these defaults.
    std::int32_t base = 50000;

private:
    // A gadget's place after the group's first Id; a layout's Id may be any
    // number, far below the base.
    std::int64_t offset(std::int32_t id) const { return std::int64_t{id} - base; }

    // The units move into their new arrangement round their centre.
    static void regroup(const ui::UnitSelection& units, const PanelContext& context,
                        std::vector<sim::Command>& orders) {
        const sim::World& world = context.world();
        const std::optional<ui::WorldPoint> centre = units.centre(world);
        // Without a centre there is no point to order the units to, so no commands are added.
        if (!centre) return;
        for (sim::Command& c : units.move_orders(world, context.player, centre->x, centre->y, false, false))
            orders.push_back(std::move(c));
    }
};

}  // namespace
}  // namespace unit_panels

// The caller owns the panel through its base type. The layout comes by value and is moved on, so
// passing an rvalue saves a copy.
std::unique_ptr<SelectionPanel> make_ship_unit_panel(assets::GadgetLayout layout) {
    return std::make_unique<unit_panels::ShipUnitPanel>(std::move(layout));
}

std::unique_ptr<SelectionPanel> make_soldier_unit_panel(assets::GadgetLayout layout) {
    return std::make_unique<unit_panels::SoldierUnitPanel>(std::move(layout));
}

// ships must suit the layout, true for ids from 50000 and false for ids from 52000. With the wrong
// value the stop gadget 50021 would get the offset -1979 and match no branch.
std::unique_ptr<SelectionPanel> make_group_panel(assets::GadgetLayout layout, bool ships) {
    return std::make_unique<unit_panels::GroupPanel>(std::move(layout), ships);
}

}  // namespace tavro::app
