/*
 * Shows one producer's state and turns clicks on its two switches into orders for the simulation.
 * On refresh, the building type and its production record are looked up anew, then names, work,
 * switches and wares are written to the gadgets that the id table assigns to each role. Stocks are
 * counted in 32nds of a unit and the cycle's progress in 128ths. Clicks change nothing in the
 * simulation directly: they append an order, and two toggle memories, keyed by building, take part
 * in what the switches show.
 */
#include "app/panels/production_panel.h"

#include <algorithm>

#include "app/windows/display_names.h"
#include "assets/building_table.h"
#include "sim/simulation.h"
#include "sim/towns/production_cycle.h"
#include "sim/world/house.h"
#include "sim/world/world.h"
#include "ui/format_text.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace {

using Ids = ProductionIds;

// The bit of the production flags behind the second switch; display, order and help line must all
// test the same one.
constexpr std::uint8_t kSecondSwitchBit = 0x10;

// Producers whose utilisation is measured: workshops and farms of every kind.
bool measured_kind(std::int32_t kind) {
    // Kind 3, the mine, is left out and so counts as 100 percent; its gadget table has no
    // utilisation gadget either.
    return kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 6;
}

const sim::Production* production_of(const Selection& selection, const PanelContext& context) {
    if (selection.kind != Selection::Kind::building || context.simulation == nullptr) return nullptr;
    return context.world().production(selection.island, selection.x, selection.y);
}

std::uint64_t building_key(const Selection& selection) {
    // Packs the place into one number: island above bit 32, x from bit 16, y below. Island 2, x 5,
    // y 7 gives 8590262279. Keys stay distinct as long as x and y are below 65536.
    return (std::uint64_t{selection.island} << 32) | (std::uint64_t{selection.x} << 16) | selection.y;
}

// What the cycle in progress has not yet taken of an input, in 32nds.
std::int64_t left_of(std::uint32_t stock, std::uint32_t per_cycle, std::uint8_t progress) {
    // Progress counts to 128, so with 64 per cycle and progress 64 half is taken: a stock of 96
    // shows 64 left. The result is held at 0 when the stock is smaller than the share taken.
    const std::int64_t taken = static_cast<std::int64_t>(per_cycle) * progress / 128;
    return std::max<std::int64_t>(0, std::int64_t{stock} - taken);
}

std::string input_help(const PanelContext& context, std::uint32_t input, std::uint32_t stock,
                       std::uint32_t per_cycle, std::uint8_t progress, std::uint32_t output) {
    double cycles = 0.0;
    if (per_cycle != 0) {
        // Rounds down to whole units before dividing, to match the whole units the panel shows.
        // With 100 left and 64 per cycle, 96 count and give 1.5 cycles. An input with no amount
        // per cycle stays at 0 cycles, which avoids a division by zero.
        const std::int64_t whole = left_of(stock, per_cycle, progress) / 32 * 32;
        cycles = static_cast<double>(whole) / static_cast<double>(per_cycle);
    }
    // The names are kept in locals because the format arguments are only views of them.
    const std::string input_name = context.text("WARE", input);
    const std::string output_name = context.text("WARE", output);
    return ui::format_text(context.text("GAME", 21),
                           {std::string_view(input_name), cycles, std::string_view(output_name)});
}

}  // namespace

std::uint32_t production_utilisation(const sim::Production& production, const assets::BuildingType& type,
                                     const assets::FigureTable& figures) {
    if (!measured_kind(type.production_kind)) return 100;
    const std::uint64_t full = sim::full_speed_seconds(type, &figures);
    // Widened to 64 bits before the multiplication so that a long measured time cannot overflow.
    const std::uint64_t measured = std::uint64_t{production.time} * 32;
    // Before one full cycle could have been done there is nothing to compare, so the producer
    // counts as fully busy. This also keeps the divisor below at 1 or more.
    if (full == 0 || measured < full) return 100;
    // The number of whole cycles that fit into the measured time. With time 100 and full 640, 3200
    // / 640 gives 5, and work 4 then yields 80 percent. The result is capped at 100 because work
    // can exceed the rounded-down count.
    const std::uint64_t possible = measured / full;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(100, std::uint64_t{production.work} * 100 / possible));
}

ProductionPanel::ProductionPanel(assets::GadgetLayout layout, const ProductionIds& table)
    : SimplePanel(std::move(layout)), ids(table) {
    // Read through the panel, since the layout parameter has already been moved into the base.
    ware_sheet = panel().layout().constant("GFXWARE").value_or(192);
}

void ProductionPanel::refresh(const Selection& selection, const PanelContext& context) {
    const panel_detail::SelectedBuilding at = panel_detail::selected_building(selection, context);
    const sim::Production* production = production_of(selection, context);
    // Leaves the gadgets as they were last written if the building or its record is gone.
    if (at.type == nullptr || production == nullptr) return;
    show_names(selection, context, *at.type);
    show_work(context, *production, *at.type);
    show_switches(selection, context, *production);
    choose_group(*at.type);
    show_wares(context, *production, *at.type);
}

void ProductionPanel::show_names(const Selection& selection, const PanelContext& context,
                                 const assets::BuildingType& type) {
    const sim::City* city = panel_detail::city_at(selection, context);
    panel().set_text(ids[Ids::kCityName], city != nullptr ? city_name(*city) : std::string());
    panel().set_text(ids[Ids::kBuildingName], building_name(type, context));
    panel().set_text(ids[Ids::kWorkLabel], context.text("GAME", 11));
    panel().set_text(ids[Ids::kCostLabel], context.text("GAME", 18));
}

void ProductionPanel::show_work(const PanelContext& context, const sim::Production& production,
                                const assets::BuildingType& type) {
    const std::uint32_t percent =
        context.figures != nullptr ? production_utilisation(production, type, *context.figures) : 100;
    panel().set_text(ids[Ids::kUtilisation],
                     ui::format_text(context.text("GAME", 48), {static_cast<long long>(percent)}));
    // The first cost applies while the producer runs, the second while it is stopped.
    const std::int32_t cost = type.running_costs[production.on == 1 ? 0 : 1];
    panel().set_text(ids[Ids::kCost], std::to_string(cost));
}

void ProductionPanel::show_switches(const Selection& selection, const PanelContext& context,
                                    const sim::Production& production) {
    const std::uint64_t key = building_key(selection);
    // Selected means stopped here, the reverse of the run byte. The press in clicked must use the
    // same key and the same sense, or the memory would mix up the two states.
    panel().set_selected(ids[Ids::kRunSwitch], run_memory.seen(key, production.on == 0, context.now_ms));
    panel().set_selected(ids[Ids::kSecondSwitch],
                         second_memory.seen(key, (production.flags & kSecondSwitchBit) != 0, context.now_ms));
}

bool ProductionPanel::pair_group(const assets::BuildingType& type) const {
    // The layout has a say as well: the plantation and mine tables hold 0 for this role, so they
    // keep the single group even for a type with a second input.
    return type.work_ware != 0 && type.work_amount != 0 && ids[Ids::kSecondInput] != 0;
}

void ProductionPanel::choose_group(const assets::BuildingType& type) {
    const bool pair = pair_group(type);
    // The loops rely on the role constants being consecutive within a group: 15 to 25 for the
    // pair, 12 to 14 for the output, 8 to 11 for the single input. Inserting a role elsewhere
    // would show or hide the wrong gadgets.
    for (std::size_t role = Ids::kSecondInput; role <= Ids::kPairHelp; ++role) {
        panel().set_visible(ids[role], pair);
    }
    for (std::size_t role = Ids::kOutput; role <= Ids::kOutputHelp; ++role)
        panel().set_visible(ids[role], !pair);
    // A type without a raw ware shows its output alone.
    const bool one_input = !pair && type.raw != 0 && ids[Ids::kInput] != 0;
    for (std::size_t role = Ids::kInput; role <= Ids::kInputFourth; ++role) {
        panel().set_visible(ids[role], one_input);
    }
}

void ProductionPanel::show_ware(std::int32_t icon, std::int32_t amount_gadget, std::uint32_t ware,
                                std::int64_t amount, const PanelContext& context) {
    panel().set_graphic(icon, ui::ware_sprite(ware_sheet, context.world().goods, ware), 0, std::nullopt);
    // Amounts are cut down to whole units: 100 in 32nds shows as 3.
    panel().set_text(amount_gadget,
                     ui::format_text(context.text("GAME", 49), {static_cast<long long>(amount / 32)}));
}

void ProductionPanel::show_wares(const PanelContext& context, const sim::Production& production,
                                 const assets::BuildingType& type) {
    const std::int64_t first = left_of(production.input1, type.raw_amount, production.rate);
    // Uses the same tests as choose_group, so the gadgets filled are those of the visible group;
    // change them together. Only inputs are reduced by the running cycle, while the output is
    // shown as stored.
    if (pair_group(type)) {
        show_ware(ids[Ids::kSecondInput], ids[Ids::kSecondAmount], type.work_ware,
                  left_of(production.input2, type.work_amount, production.rate), context);
        show_ware(ids[Ids::kFirstInput], ids[Ids::kFirstAmount], type.raw, first, context);
        show_ware(ids[Ids::kPairOutput], ids[Ids::kPairAmount], type.ware, production.output, context);
        return;
    }
    if (type.raw != 0 && ids[Ids::kInput] != 0) {
        show_ware(ids[Ids::kInput], ids[Ids::kInputAmount], type.raw, first, context);
    }
    show_ware(ids[Ids::kOutput], ids[Ids::kOutputAmount], type.ware, production.output, context);
}

void ProductionPanel::clicked(const ui::PanelEvent& event, const Selection& selection,
                              const PanelContext& context, std::vector<sim::Command>& orders) {
    // Id 0 stands for a role the layout lacks, so it must not be compared with the switches.
    if (event.kind != ui::PanelEvent::Kind::click || event.id == 0) return;
    const sim::Production* production = production_of(selection, context);
    if (production == nullptr) return;
    sim::ProductionSwitch order;
    order.player = context.player;
    order.island = selection.island;
    order.x = selection.x;
    order.y = selection.y;
    const std::uint64_t key = building_key(selection);
    if (event.id == ids[Ids::kRunSwitch]) {
        // The state seen is "stopped"; the order carries the new run byte.
        order.value = !run_memory.press(key, production->on == 0, context.now_ms);
        order.second = false;
    } else if (event.id == ids[Ids::kSecondSwitch]) {
        // The simulation flips the bit only while it still has this value.
        order.value = !second_memory.press(key, (production->flags & kSecondSwitchBit) != 0, context.now_ms);
        order.second = true;
    } else {
        // A click on another gadget queues nothing; the order begun above is dropped.
        return;
    }
    orders.emplace_back(order);
}

std::optional<std::string> ProductionPanel::help(std::int32_t gadget, const Selection& selection,
                                                 const PanelContext& context) const {
    const panel_detail::SelectedBuilding at = panel_detail::selected_building(selection, context);
    const sim::Production* production = production_of(selection, context);
    // Gadget 0 is refused for the same reason as in clicked: it would match the first role the
    // table leaves at 0.
    if (at.type == nullptr || production == nullptr || gadget == 0) return std::nullopt;
    const assets::BuildingType& type = *at.type;
    if (gadget == ids[Ids::kCityName]) return panel_detail::bar_line(context, 11);
    // Both switch lines follow the production record itself, not the toggle memories.
    if (gadget == ids[Ids::kRunSwitch])
        return panel_detail::bar_line(context, production->on == 1 ? 147 : 148);
    if (gadget == ids[Ids::kSecondSwitch]) {
        return panel_detail::bar_line(context, (production->flags & kSecondSwitchBit) != 0 ? 150 : 149);
    }
    // The single and the paired group share their help lines, as only one of them is visible at a
    // time.
    if (gadget == ids[Ids::kOutputHelp] || gadget == ids[Ids::kPairHelp])
        return panel_detail::bar_line(context, 146);
    if (gadget == ids[Ids::kInputHelp] || gadget == ids[Ids::kFirstHelp]) {
        return input_help(context, type.raw, production->input1, type.raw_amount, production->rate,
                          type.ware);
    }
    if (gadget == ids[Ids::kSecondHelp]) {
        return input_help(context, type.work_ware, production->input2, type.work_amount, production->rate,
                          type.ware);
    }
    return std::nullopt;
}

}  // namespace tavro::app
