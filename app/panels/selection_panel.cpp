#include "app/panels/selection_panel.h"

#include "app/windows/display_names.h"
#include "assets/building_table.h"
#include "assets/text_table.h"
#include "sim/simulation.h"
#include "sim/towns/cost_building.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"

namespace tavro::app {

const sim::World& PanelContext::world() const {
    return simulation->world;
}

std::string PanelContext::text(std::string_view section, std::size_t index) const {
    if ((section == "WARE" || section == "WAREM") && index < 256 && simulation != nullptr) {
        if (const assets::OwnGood* own = world().goods.own(static_cast<std::uint32_t>(index))) {
            return own->name(ui::current_language());
        }
    }
    if (texts == nullptr) return {};
    const std::vector<std::string>& lines = texts->section(section);
    return index < lines.size() ? lines[index] : std::string();
}

std::string PanelContext::class_name(std::size_t index) const {
    if (buildings != nullptr && index < buildings->classes.size()) {
        std::string name = assets::class_name(buildings->classes[index], ui::current_language());
        if (!name.empty()) return name;
    }
    if (index <= 4) return text("GAME", index + 3);
    return std::to_string(std::uint64_t{index} + 1);
}

void PanelContext::start_rename(const NameTarget& target, std::vector<sim::Command>& orders) const {
    if (name_edit == nullptr || simulation == nullptr) return;
    if (std::optional<sim::Command> ended = name_edit->start(world(), player, target)) {
        orders.push_back(std::move(*ended));
    }
}

bool ToggleMemory::seen(std::uint64_t thing, bool world_state, std::uint64_t now_ms) {
    if (valid &&
        (key != thing || now_ms < pressed_ms || now_ms - pressed_ms >= kLifeMs || state == world_state)) {
        valid = false;
    }
    return valid ? state : world_state;
}

bool ToggleMemory::press(std::uint64_t thing, bool world_state, std::uint64_t now_ms) {
    const bool wanted = !seen(thing, world_state, now_ms);
    key = thing;
    state = wanted;
    pressed_ms = now_ms;
    valid = true;
    return wanted;
}

std::string building_name(const assets::BuildingType& type, const PanelContext& context) {
    if (context.texts == nullptr) return {};
    for (const ui::BuildCategory& category : ui::build_menu().categories) {
        const std::optional<std::size_t> index = category.index_of(type.id);
        if (!index) continue;
        return category.name(*index, context.texts->section(category.section));
    }
    return {};
}

namespace panel_detail {

SelectedBuilding selected_building(const Selection& selection, const PanelContext& context) {
    SelectedBuilding found;
    if (selection.kind != Selection::Kind::building || context.simulation == nullptr) return found;
    const sim::World& world = context.world();
    if (selection.island >= world.islands.size()) return found;
    const sim::WorldIsland& island = world.islands[selection.island];
    if (selection.x >= island.map.width || selection.y >= island.map.height) return found;
    found.island = &island;
    found.cell = &island.map.cell(selection.x, selection.y);
    if (found.cell->graphic != sim::MapCell::kEmpty && context.buildings != nullptr) {
        found.type = sim::type_of_graphic(*context.buildings, found.cell->graphic);
    }
    return found;
}

const sim::City* city_at(const Selection& selection, const PanelContext& context) {
    const SelectedBuilding at = selected_building(selection, context);
    if (at.cell == nullptr) return nullptr;
    return context.world().city(selection.island, at.cell->city);
}

const sim::CostBuilding* cost_building_at(const Selection& selection, const PanelContext& context,
                                          std::uint8_t kind) {
    if (context.simulation == nullptr) return nullptr;
    for (const sim::CostBuilding& record : context.world().cost_buildings) {
        if (record.kind == kind && record.island == selection.island && record.x == selection.x &&
            record.y == selection.y) {
            return &record;
        }
    }
    return nullptr;
}

std::pair<std::uint32_t, std::uint32_t> map_position(const Selection& selection,
                                                     const PanelContext& context) {
    if (selection.kind != Selection::Kind::building || context.simulation == nullptr ||
        selection.island >= context.world().islands.size()) {
        return {0, 0};
    }
    const sim::WorldIsland& island = context.world().islands[selection.island];
    return {island.x + selection.x, island.y + selection.y};
}

std::string bar_line(const PanelContext& context, std::size_t line) {
    return context.text("LEISTE", line);
}

}  // namespace panel_detail

}  // namespace tavro::app
