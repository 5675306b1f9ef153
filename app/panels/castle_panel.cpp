/*
 * Fills a castle's page from the simulation and turns clicks on it into castle orders. refresh
 * redraws queue, unit chooser, stocks and buttons from the current state, while the chosen slot,
 * kind and unit live in the panel between calls. A click on train or remove adds an order at once.
 * Release takes two steps: clicked sets wants_point, then picked builds the order from the map
 * point, or back drops it. Weapon amounts are kept in 32nds of the number shown.
 */
#include "app/panels/castle_panel.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/panels/shipyard_panel.h"
#include "app/windows/display_names.h"
#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/package_figures.h"
#include "halvkit/core/saturate.h"
#include "sim/simulation.h"
#include "sim/towns/cost_building.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"
#include "ui/format_text.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace {

namespace castle_ids {
// Names starting with kFirst open runs of neighbouring ids, so entry i is the first id plus i:
// queue slot 3 has its button at 40094 and its icon at 40034.
constexpr std::int32_t kTown = 40002, kRemove = 40003, kRelease = 40004, kUpkeep = 40006, kWeapon = 40007,
                       kWeaponAmount = 40008, kTrain = 40009, kFirstKind = 40021, kFirstIcon = 40031,
                       kFirstEnergy = 40051, kFirstProgress = 40071, kFirstSlot = 40091,
                       kFirstStockIcon = 40111, kFirstStock = 40121, kFirstStockHelp = 40131;
}

// These go out in CastleOrder::action, so the simulation has to read the same numbers.
constexpr std::uint8_t kTrainUnit = 0, kReleaseOne = 1, kRemoveUnit = 2, kReleaseAll = 3;
// Ware number of the first of three weapons; stock index k stands for ware 11 + k in names and
// sprites.
constexpr std::uint32_t kFirstWeapon = 11;

// The number stays 64 bits wide until it has passed the bounds check. A table entry with present
// unset counts as no figure, so callers test for null alone.
const assets::FigureType* castle_figure(const PanelContext& context, std::uint64_t number) {
    if (context.figures == nullptr || number >= context.figures->types.size()) return nullptr;
    const assets::FigureType& type = context.figures->types[static_cast<std::size_t>(number)];
    return type.present ? &type : nullptr;
}

// What a click or a pick needs: the castle, its town and the town owner's record.
struct CastleAt {
    const sim::CostBuilding* castle = nullptr;
    const sim::City* city = nullptr;
    const sim::Player* owner = nullptr;
    std::uint8_t owner_index = 0;
    // castle_at can return a partly filled value, which is false here. help still uses the castle
    // alone for slots and stocks.
    explicit operator bool() const { return castle != nullptr && city != nullptr && owner != nullptr; }
};

// A town whose owner number is outside the player list leaves owner null. The owner pointer refers
// into the world's player list, so the value is made afresh for each call and not kept.
CastleAt castle_at(const Selection& selection, const PanelContext& context) {
    CastleAt at;
    if (selection.kind != Selection::Kind::building) return at;
    at.castle = panel_detail::cost_building_at(selection, context, sim::CostBuilding::military);
    at.city = panel_detail::city_at(selection, context);
    if (at.city != nullptr && at.city->owner < context.world().players.size()) {
        at.owner = &context.world().players[at.city->owner];
        at.owner_index = at.city->owner;
    }
    return at;
}

// Colours above 3 are treated as 3, so the offset that shown_unit adds to a unit number stays
// within 0 to 3.
std::uint8_t castle_colour(const sim::Player& player) {
    return static_cast<std::uint8_t>(std::min<std::uint16_t>(player.colour, 3));
}

// A unit's full energy: its figure's kept combat value, at least 1.
std::uint32_t full_energy(const PanelContext& context, std::uint32_t figure) {
    const assets::FigureType* type = castle_figure(context, figure);
    // The floor of 1 matters because show_slot divides by this value; an unknown figure also
    // counts as 1.
    return type != nullptr ? std::max<std::uint32_t>(1, type->combat_health) : 1;
}

// Without a value the callers fall back to a sprite from the ware sheet or to the button's layout
// graphic.
std::optional<std::int32_t> own_icon(const assets::OwnUnit* unit) {
    if (unit == nullptr || unit->icon.empty()) return std::nullopt;
    return ui::package_icon_sprite(unit->icon);
}

// The order names the castle by island and position. The slot is clamped to a byte, so -3 becomes
// 0 and 300 becomes 255 instead of wrapping to 44.
sim::CastleOrder castle_order(const Selection& selection, const PanelContext& context, std::uint8_t action,
                              std::int32_t slot) {
    sim::CastleOrder order;
    order.player = context.player;
    order.island = selection.island;
    order.x = selection.x;
    order.y = selection.y;
    order.action = action;
    order.slot = static_cast<std::uint8_t>(std::clamp(slot, 0, 255));
    return order;
}

}  // namespace

// Reads the sprite numbers from the layout once; a missing constant or gadget leaves the default.
// The graphics of the four kind buttons are kept because show_kinds overwrites them with unit
// icons and has to put them back.
CastlePanel::CastlePanel(assets::GadgetLayout layout) : SimplePanel(std::move(layout)) {
    const assets::GadgetLayout& l = panel().layout();
    ware_sheet = l.constant("GFXWARE").value_or(192);
    // A GFXWARELEER of 188 gives sprite 193, the same as a layout without the constant.
    empty_slot = l.constant("GFXWARELEER").has_value()
                     ? halvkit::core::clamp_i32(std::int64_t{*l.constant("GFXWARELEER")} + 5)
                     : 193;
    if (const assets::Gadget* g = l.find(castle_ids::kWeapon)) weapon_graphic = g->graphic;
    for (std::size_t j = 0; j < kind_graphics.size(); ++j) {
        if (const assets::Gadget* g = l.find(castle_ids::kFirstKind + static_cast<std::int32_t>(j)))
            kind_graphics[j] = g->graphic;
    }
}

// The result tells the caller whether a pick was under way and has now been dropped.
bool CastlePanel::back() {
    const bool was = wants_point;
    wants_point = false;
    return was;
}

// chosen_unit holds the number for colour 0, and the colour is added to it, for package units as
// well. Before the first press on a kind button it is 0 and the family's first figure stands in: a
// family starting at 33 gives 35 for colour 2.
std::uint32_t CastlePanel::shown_unit(std::uint8_t colour) const {
    if (chosen_kind >= assets::figure::kUnitFamilies.size()) return 0;
    const std::uint32_t figure = assets::figure::kUnitFamilies[chosen_kind] + colour;
    return chosen_unit != 0 ? chosen_unit + colour : figure;
}

void CastlePanel::refresh(const Selection& selection, const PanelContext& context) {
    const panel_detail::SelectedBuilding building = panel_detail::selected_building(selection, context);
    const CastleAt at = castle_at(selection, context);
    // Without castle, town and owner the panel keeps what it last showed.
    if (building.type == nullptr || !at) return;
    panel().set_text(castle_ids::kTown, city_name(*at.city));
    // The building type sets the number of slots, but there are gadgets for nine at most.
    const std::int32_t count = std::min<std::int32_t>(building.type->max_ware[0], kSlots);
    const std::uint8_t colour = castle_colour(*at.owner);
    show_slots(context, *at.castle, count, at.owner_index);
    show_kinds(context, at.owner_index);
    show_unit(context, colour);
    show_weapons(context, *at.castle);
    show_buttons(*at.castle, count);
}

void CastlePanel::show_slots(const PanelContext& context, const sim::CostBuilding& castle, std::int32_t count,
                             std::uint8_t owner) {
    // Runs over the nine gadget sets and not just count, so that slots left from a larger castle
    // are hidden. Slot i is taken exactly when i is below the queue's size. With count 5 and 2
    // units, slots 0 and 1 show units, 2 to 4 the empty sprite, and 5 to 8 are hidden.
    for (std::int32_t i = 0; i < kSlots; ++i) {
        const bool used = static_cast<std::size_t>(i) < castle.queue.size();
        panel().set_visible(castle_ids::kFirstSlot + i, i < count);
        panel().set_visible(castle_ids::kFirstIcon + i, i < count);
        panel().set_visible(castle_ids::kFirstProgress + i, used);
        panel().set_visible(castle_ids::kFirstEnergy + i, used);
        panel().set_selected(castle_ids::kFirstSlot + i, i == chosen_slot);
        if (used) {
            show_slot(i, context, castle.queue[static_cast<std::size_t>(i)], owner);
        } else if (i < count) {
            panel().set_graphic(castle_ids::kFirstIcon + i, empty_slot, 0, std::nullopt);
            // show_slot may have disabled this icon for a unit in training, so an emptied slot has
            // to enable it again.
            panel().set_disabled(castle_ids::kFirstIcon + i, false);
        }
    }
}

void CastlePanel::show_slot(std::int32_t i, const PanelContext& context, const sim::CastleSlot& slot,
                            std::uint8_t owner) {
    const assets::OwnUnit* own = assets::find_own_unit(context.own_units, slot.figure);
    if (const std::optional<std::int32_t> icon = own_icon(own)) {
        panel().set_graphic(castle_ids::kFirstIcon + i, *icon, 0, panel_detail::banner_tint(context, owner));
    } else {
        // A package unit without an icon borrows the sprite of the figure it copies. The sprite is
        // the figure plus 24, wrapped at 256, counted from the ware sheet: figure 240 gives 264 %
        // 256 = 8, which is sprite 200 with the default sheet of 192.
        const std::uint32_t figure = own != nullptr ? own->copies : slot.figure;
        panel().set_graphic(castle_ids::kFirstIcon + i,
                            halvkit::core::clamp_i32(std::int64_t{ware_sheet} + (figure + 24) % 256), 0,
                            std::nullopt);
    }
    // The same field hides the release button in show_buttons, so a unit with a disabled icon
    // cannot be released from the panel.
    panel().set_disabled(castle_ids::kFirstIcon + i, slot.training != 0);
    // Progress is capped at kTrained, 320, so the text runs from 0 to 10; a progress of 200 shows
    // 6.
    panel().set_text(castle_ids::kFirstProgress + i, std::to_string(std::min(slot.progress, kTrained) / 32));
    const std::uint32_t full = full_energy(context, slot.figure);
    // The slider takes an i32 range: a larger one is scaled down with its value.
    const std::uint64_t shown = std::min(slot.health, full);
    // While full fits an i32, range equals full and the value is the health itself. With full
    // 4000000000 and health 2000000000 the range is 2147483647 and the value 1073741823. The
    // product of a 32-bit and a 31-bit number still fits into 64 bits.
    const std::uint64_t range = std::min<std::uint64_t>(full, std::numeric_limits<std::int32_t>::max());
    panel().set_slider(castle_ids::kFirstEnergy + i, 1, static_cast<std::int64_t>(shown * range / full),
                       static_cast<std::int32_t>(range));
}

// kind_icons remembers which buttons carry a unit icon, so the layout graphic is put back once,
// when another kind or a unit without an icon is chosen. Buttons that never had an icon are left
// as the layout made them.
void CastlePanel::show_kinds(const PanelContext& context, std::uint8_t owner) {
    const assets::OwnUnit* own =
        chosen_unit != 0 ? assets::find_own_unit(context.own_units, chosen_unit) : nullptr;
    const std::optional<std::int32_t> icon = own_icon(own);
    for (std::size_t j = 0; j < kind_graphics.size(); ++j) {
        const std::int32_t id = castle_ids::kFirstKind + static_cast<std::int32_t>(j);
        const bool chosen = j == chosen_kind;
        panel().set_selected(id, chosen);
        if (chosen && icon) {
            panel().set_graphic(id, *icon, 0, panel_detail::banner_tint(context, owner));
            kind_icons[j] = true;
        } else if (kind_icons[j]) {
            const assets::Gadget* g = panel().layout().find(id);
            panel().set_graphic(id, kind_graphics[j], g != nullptr ? g->press_step : 0, std::nullopt);
            kind_icons[j] = false;
        }
    }
}

void CastlePanel::show_unit(const PanelContext& context, std::uint8_t colour) {
    const assets::FigureType* figure = castle_figure(context, shown_unit(colour));
    if (figure == nullptr) return;
    // Kinds outside 0 to 7 are not looked up in the upkeep table and show 0. context.figures needs
    // no test of its own, as castle_figure has just found a figure in it.
    const bool known_kind = figure->kind >= 0 && figure->kind < 8;
    const std::int32_t upkeep =
        known_kind ? context.figures->soldier_upkeep[static_cast<std::size_t>(figure->kind)] : 0;
    panel().set_text(castle_ids::kUpkeep, std::to_string(upkeep));
    // The layout's picture belongs to ware 11 and the other weapons follow it: with a
    // weapon_graphic of 432, combat material 13 gives 434.
    panel().set_graphic(castle_ids::kWeapon,
                        halvkit::core::clamp_i32(std::int64_t{weapon_graphic} + figure->combat_material -
                                                 static_cast<std::int64_t>(kFirstWeapon)),
                        0, std::nullopt);
    panel().set_text(castle_ids::kWeaponAmount, std::to_string(figure->combat_material_amount / 32));
}

// Stocks are shown in whole weapons and rounded down, so a stock of 100 reads as 3.
void CastlePanel::show_weapons(const PanelContext& context, const sim::CostBuilding& castle) {
    for (std::int32_t k = 0; k < 3; ++k) {
        panel().set_graphic(castle_ids::kFirstStockIcon + k,
                            halvkit::core::clamp_i32(std::int64_t{ware_sheet} + kFirstWeapon + k), 0,
                            std::nullopt);
        panel().set_text(
            castle_ids::kFirstStock + k,
            ui::format_text(context.text("GAME", 49),
                            {static_cast<long long>(castle.weapons[static_cast<std::size_t>(k)] / 32)}));
    }
}

void CastlePanel::show_buttons(const sim::CostBuilding& castle, std::int32_t count) {
    // Training is no longer offered once the queue fills the slots. A negative count is raised to
    // 0 first, since the cast to size_t would turn it into a huge number and leave the button
    // enabled.
    panel().set_disabled(castle_ids::kTrain,
                         castle.queue.size() >= static_cast<std::size_t>(std::max(count, 0)));
    // The chosen slot can outlive its unit, so it is checked against the queue at each refresh.
    const bool held = chosen_slot >= 0 && static_cast<std::size_t>(chosen_slot) < castle.queue.size();
    panel().set_visible(castle_ids::kRemove, held);
    panel().set_visible(castle_ids::kRelease,
                        held && castle.queue[static_cast<std::size_t>(chosen_slot)].training == 0);
}

// k indexes kUnitFamilies unchecked; clicked passes 0 to 3. Pressing another kind selects it with
// its own unit, and further presses step through the package units that copy it.
void CastlePanel::press_kind(std::uint32_t k, const PanelContext& context) {
    const std::uint32_t own = assets::figure::kUnitFamilies[k];
    if (k != chosen_kind) {
        chosen_kind = k;
        chosen_unit = own;
        return;
    }
    // The kind's own unit, then its package units in list order, then round again.
    bool past_current = chosen_unit == own;
    // past_current turns true at the unit now chosen, so the next match becomes the new choice.
    // With package units A and B of this kind, presses give own unit, A, B, own unit. If the
    // chosen number is neither the own unit nor in the list, the choice returns to the own unit.
    for (const assets::OwnUnit& unit : context.own_units) {
        if (unit.copies != own) continue;
        if (past_current) {
            chosen_unit = unit.number;
            return;
        }
        if (unit.number == chosen_unit) past_current = true;
    }
    chosen_unit = own;
}

void CastlePanel::clicked(const ui::PanelEvent& event, const Selection& selection,
                          const PanelContext& context, std::vector<sim::Command>& orders) {
    if (event.kind != ui::PanelEvent::Kind::click || event.id == 0) return;
    const CastleAt at = castle_at(selection, context);
    if (!at) return;
    const std::int32_t id = event.id;
    if (id >= castle_ids::kFirstSlot && id < castle_ids::kFirstSlot + kSlots) {
        chosen_slot = id - castle_ids::kFirstSlot;
    } else if (id >= castle_ids::kFirstKind && id < castle_ids::kFirstKind + 4) {
        press_kind(static_cast<std::uint32_t>(id - castle_ids::kFirstKind), context);
    } else if (id == castle_ids::kTrain) {
        sim::CastleOrder order = castle_order(selection, context, kTrainUnit, chosen_slot);
        // The order's figure is 16 bits wide; a larger number is capped instead of wrapping round
        // to a different unit.
        order.figure = static_cast<std::uint16_t>(std::min<std::uint32_t>(
            shown_unit(castle_colour(*at.owner)), std::numeric_limits<std::uint16_t>::max()));
        orders.emplace_back(order);
    } else if (id == castle_ids::kRemove) {
        orders.emplace_back(castle_order(selection, context, kRemoveUnit, chosen_slot));
    } else if (id == castle_ids::kRelease) {
        // No order goes out yet: picking() now returns true, and picked completes the release.
        // Shift is noted here because it may be let go before the point is picked.
        wants_point = true;
        shift_at_press = context.shift;
    }
}

void CastlePanel::picked(std::uint32_t x, std::uint32_t y, const Selection& selection,
                         const PanelContext& context, std::vector<sim::Command>& orders) {
    // Cleared before the test below, so a pick that yields no order still ends the picking.
    wants_point = false;
    // A spectator gives no orders: the castle would take one from any owner.
    if (context.player == sim::kNoPlayer || !castle_at(selection, context)) return;
    // Shift held at the press or at the pick is enough to ask for kReleaseAll.
    sim::CastleOrder order = castle_order(
        selection, context, context.shift || shift_at_press ? kReleaseAll : kReleaseOne, chosen_slot);
    order.target.kind = sim::Target::kHalfPoint;
    // The target counts in half points, two to a tile, so 2 * x + 1 is the middle of the tile: x
    // 10 gives 21, or 10.5 tiles.
    order.target.x = 2 * x + 1;
    order.target.y = 2 * y + 1;
    orders.emplace_back(order);
}

// Needs an i of 0 or more; a slot past the queue has no text.
std::optional<std::string> CastlePanel::slot_help(const PanelContext& context,
                                                  const sim::CostBuilding& castle, std::int32_t i) const {
    if (static_cast<std::size_t>(i) >= castle.queue.size()) return std::nullopt;
    const sim::CastleSlot& slot = castle.queue[static_cast<std::size_t>(i)];
    std::string text =
        slot.progress >= kTrained
            ? context.text("GAME", 75)
            : ui::format_text(context.text("GAME", 74),
                              {static_cast<long long>(std::uint32_t{slot.progress} * 100 / kTrained)});
    if (slot.paid == 0) text += context.text("GAME", 76);
    return text;
}

// The buttons answer from fixed lines and need no castle. Slots and stocks need the castle, and
// the weapon amount also needs the owner, whose colour decides the figure.
std::optional<std::string> CastlePanel::help(std::int32_t gadget, const Selection& selection,
                                             const PanelContext& context) const {
    switch (gadget) {
        case castle_ids::kRemove:
            return panel_detail::bar_line(context, 85);
        case castle_ids::kRelease: {
            const std::string line = panel_detail::bar_line(context, 84);
            return ui::tr("castle.release", {std::string_view(line)});
        }
        case castle_ids::kUpkeep:
            return panel_detail::bar_line(context, 83);
        case castle_ids::kTrain:
            return panel_detail::bar_line(context, 86);
        default:
            break;
    }
    if (gadget >= castle_ids::kFirstKind && gadget < castle_ids::kFirstKind + 4) {
        std::string line = panel_detail::bar_line(context, 82);
        const auto j = static_cast<std::uint32_t>(gadget - castle_ids::kFirstKind);
        // chosen_unit belongs to chosen_kind alone, so the other kind buttons get the plain line.
        const assets::OwnUnit* own = j == chosen_kind && chosen_unit != 0
                                         ? assets::find_own_unit(context.own_units, chosen_unit)
                                         : nullptr;
        if (own == nullptr) return line;
        return own->name(ui::current_language()) + "\n" + line;
    }
    const bool slot = gadget >= castle_ids::kFirstSlot && gadget < castle_ids::kFirstSlot + kSlots;
    const bool stock = gadget >= castle_ids::kFirstStockHelp && gadget < castle_ids::kFirstStockHelp + 3;
    if (gadget != castle_ids::kWeaponAmount && !slot && !stock) return std::nullopt;
    const CastleAt at = castle_at(selection, context);
    if (slot) {
        if (at.castle == nullptr) return std::nullopt;
        return slot_help(context, *at.castle, gadget - castle_ids::kFirstSlot);
    }
    if (stock) {
        if (at.castle == nullptr) return std::nullopt;
        const auto k = static_cast<std::size_t>(gadget - castle_ids::kFirstStockHelp);
        const std::string name = context.text("WARE", kFirstWeapon + k);
        return ui::format_text(context.text("GAME", 50),
                               {static_cast<long long>(at.castle->weapons[k] / 32), std::string_view(name)});
    }
    if (!at) return std::nullopt;
    // Asks for the same figure as show_unit, so the text agrees with the amount on the panel.
    const assets::FigureType* figure = castle_figure(context, shown_unit(castle_colour(*at.owner)));
    if (figure == nullptr) return std::nullopt;
    const std::string name = context.text("WARE", figure->combat_material);
    return ui::format_text(
        context.text("GAME", 73),
        {static_cast<long long>(figure->combat_material_amount / 32), std::string_view(name)});
}

}  // namespace tavro::app
