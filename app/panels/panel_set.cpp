/*
 * Picks the panel for the current selection or the selected units, and builds the panels from
 * their layouts. Choosing takes two stages: panel_name_for or military_panel_name derives a name
 * from the selection and the world, then find looks that name up in the panels map. A name whose
 * panel was not loaded therefore ends as null. The constructor fills the map through a loader, and
 * its keys must be the very strings the naming functions return, since nothing else ties the two
 * together.
 */
#include "app/panels/panel_set.h"

#include <array>
#include <utility>
#include <vector>

#include "app/panels/castle_panel.h"
#include "app/panels/city_panel.h"
#include "app/panels/diplomacy_panel.h"
#include "app/panels/infra_panel.h"
#include "app/panels/list_panel.h"
#include "app/panels/production_panel.h"
#include "app/panels/settler_panel.h"
#include "app/panels/ship_panel.h"
#include "app/panels/shipyard_panel.h"
#include "app/panels/stock_list.h"
#include "app/panels/unit_panels.h"
#include "assets/building_table.h"
#include "assets/gadget_layout.h"
#include "assets/game_directory.h"
#include "sim/simulation.h"
#include "sim/towns/cost_building.h"
#include "sim/world/world.h"

namespace tavro::app {
namespace {

// Halvoria's production kinds that choose a panel.
namespace kinds {
constexpr std::int32_t kWorkshop = 1, kPlantation = 2, kMine = 3, kPasture = 4, kHunter = 5, kFishery = 6,
                       kMarket = 7, kKontor = 8, kHouse = 13, kYard = 14, kMilitary = 15, kFirstInfra = 17,
                       kLastInfra = 27;
}

// Chooses by production kind, and for kinds other than public buildings gives a name only if the
// world also holds the records tested here. A house, for example, needs both its house record and
// a city; with either missing the player gets no panel.
std::optional<std::string_view> own_building_panel(const Selection& selection, const PanelContext& context,
                                                   const panel_detail::SelectedBuilding& at) {
    const sim::World& world = context.world();
    const bool producing = world.production(selection.island, selection.x, selection.y) != nullptr;
    const bool has_city = panel_detail::city_at(selection, context) != nullptr;
    const std::int32_t kind = at.type->production_kind;
    // Turns a test and a name into the result, so that a failed test gives none instead of falling
    // through to another panel.
    auto when = [](bool ok, std::string_view name) { return ok ? std::optional(name) : std::nullopt; };
    switch (kind) {
        case kinds::kWorkshop:
            return when(producing, "PROD");
        case kinds::kPlantation:
        case kinds::kPasture:
        case kinds::kHunter:
        case kinds::kFishery:
            return when(producing, "PLANTAGE");
        case kinds::kMine:
            return when(producing, "BERGWERK");
        case kinds::kMarket:
        case kinds::kKontor:
            return when(has_city, "STADT");
        case kinds::kHouse:
            return when(world.house(selection.island, selection.x, selection.y) != nullptr && has_city,
                        "SIEDLER");
        // The yard asks only for its shipyard record, while the military building below must also
        // stand in a city.
        case kinds::kYard:
            return when(
                panel_detail::cost_building_at(selection, context, sim::CostBuilding::shipyard) != nullptr,
                "WERFT");
        case kinds::kMilitary:
            return when(
                panel_detail::cost_building_at(selection, context, sim::CostBuilding::military) != nullptr &&
                    has_city,
                "MILITAR");
        default:
            // The range is inclusive: kind 17 and kind 27 both give INFRA. Kinds with no case and
            // outside the range, such as 9 or 16, end here too and give none.
            return when(kind >= kinds::kFirstInfra && kind <= kinds::kLastInfra, "INFRA");
    }
}

// The player's own buildings go on to own_building_panel. Somebody else's building has a panel
// only if it is a market or kontor whose city the player may trade with.
std::optional<std::string_view> building_panel(const Selection& selection, const PanelContext& context) {
    const panel_detail::SelectedBuilding at = panel_detail::selected_building(selection, context);
    if (at.type == nullptr) return std::nullopt;
    // The cell is read only after the type test above. With kNoPlayer as the local player, the
    // ownership test passes for whichever owner the cell names.
    const std::uint8_t owner = at.cell->owner;
    if (context.player == sim::kNoPlayer || context.player == owner) {
        return own_building_panel(selection, context, at);
    }
    const std::int32_t kind = at.type->production_kind;
    if (kind != kinds::kMarket && kind != kinds::kKontor) return std::nullopt;
    // The right to trade is asked for the city's owner, not for the owner of the cell, so a
    // building without a city gives no panel.
    const sim::City* city = panel_detail::city_at(selection, context);
    if (city == nullptr || !context.world().diplomacy.may_trade(context.player, city->owner))
        return std::nullopt;
    return "HANDEL";
}

// The ship panel's layouts; none unless the eight it needs are there.
std::optional<ShipLayouts> load_ship_layouts(const SelectionPanels::Loader& load) {
    // LAGER.GAD and HANDEL.GAD are also loaded for other panels. Each panel takes its layout by
    // move, so each needs a load of its own.
    auto ship = load("SHIP.GAD");
    auto transfer = load("TRANSFER.GAD");
    auto trade = load("TRADE.GAD");
    auto route = load("ROUTE.GAD");
    auto stock = load("LAGER.GAD");
    auto lists = load("HANDEL.GAD");
    auto pirates = load("PIRAT.GAD");
    auto deal = load("PIRATORD.GAD");
    if (!ship || !transfer || !trade || !route || !stock || !lists || !pirates || !deal) return std::nullopt;
    // The last two layouts are optional: they are passed on as loaded, empty or not, and their
    // absence does not cost the player the ship panel.
    return ShipLayouts{std::move(*ship),  std::move(*transfer), std::move(*trade),   std::move(*route),
                       std::move(*stock), std::move(*lists),    std::move(*pirates), std::move(*deal),
                       load("MUSIK.GAD"), load("TRADER.GAD")};
}

std::optional<assets::GadgetLayout> from_directory(const assets::GameDirectory& directory,
                                                   std::string_view name) {
    // The reason for a failed load is dropped here; callers see only that there is no layout.
    auto loaded = assets::load_gad(directory, name);
    if (!loaded.ok()) return std::nullopt;
    return std::move(loaded).value();
}

}  // namespace

std::optional<std::string_view> panel_name_for(const Selection& selection, const PanelContext& context) {
    // This test comes before the branches that read the world. It also means that the lists and
    // the diplomacy panel have no name without a simulation.
    if (context.simulation == nullptr) return std::nullopt;
    switch (selection.kind) {
        case Selection::Kind::ship:
            // The optional type is spelled out because a string literal and nullopt have no common
            // type for the conditional.
            return context.world().ship(selection.ship) != nullptr ? std::optional<std::string_view>("SHIP")
                                                                   : std::nullopt;
        case Selection::Kind::ship_list:
            return "SHIPLIST";
        case Selection::Kind::city_list:
            return "STADTLST";
        case Selection::Kind::diplomacy:
            return "VERTRAG";
        case Selection::Kind::building:
            return building_panel(selection, context);
        default:
            return std::nullopt;
    }
}

// The first unit decides for the whole group. Three units led by a ship give MKSHIP, and one ship
// alone gives SKSHIP; a group led by anything else gets the soldier names.
std::optional<std::string_view> military_panel_name(const PanelContext& context) {
    if (context.units == nullptr || context.units->units.empty()) return std::nullopt;
    const bool one = context.units->units.size() == 1;
    if (context.units->units.front().kind == ui::UnitRef::kShip) return one ? "SKSHIP" : "MKSHIP";
    return one ? "SKSOLDAT" : "MKSOLDAT";
}

// The lambda holds the directory by reference. That suffices because the other constructor calls
// the loader only while it runs and does not keep it.
SelectionPanels::SelectionPanels(const assets::GameDirectory& directory)
    : SelectionPanels(
          Loader([&directory](std::string_view name) { return from_directory(directory, name); })) {}

SelectionPanels::SelectionPanels(const Loader& load) {
    struct ProductionLayout {
        std::string_view name;
        std::string_view file;
        const ProductionIds* ids;
    };
    // The three producers share one panel class and differ only in layout and gadget table, so
    // each layout must be paired with the table holding its ids.
    const std::array<ProductionLayout, 3> productions = {{{"PROD", "PROD.GAD", &kProd},
                                                          {"PLANTAGE", "PLANTAGE.GAD", &kPlantage},
                                                          {"BERGWERK", "BERGWERK.GAD", &kMine}}};
    for (const ProductionLayout& p : productions) {
        if (auto layout = load(p.file)) {
            panels.emplace(std::string(p.name),
                           std::make_unique<ProductionPanel>(std::move(*layout), *p.ids));
        }
    }
    {
        // The city panel needs all three layouts. If one is missing the entry is left out, and a
        // selected market then finds no panel.
        auto city = load("STADT.GAD");
        auto trade = load("KONTOR.GAD");
        auto stock = load("LAGER.GAD");
        if (city && trade && stock) {
            panels.emplace(
                "STADT", std::make_unique<CityPanel>(std::move(*city), std::move(*trade), std::move(*stock)));
        }
    }
    if (auto handel = load("HANDEL.GAD")) {
        panels.emplace("HANDEL", std::make_unique<ForeignKontorPanel>(std::move(*handel)));
    }
    if (auto ship = load_ship_layouts(load)) panels.emplace("SHIP", make_ship_panel(std::move(*ship)));
    add_building_panels(load);
    {
        auto treaty = load("VERTRAG.GAD");
        auto tribute = load("TRIBUT.GAD");
        if (treaty && tribute)
            panels.emplace("VERTRAG", make_diplomacy_panel(std::move(*treaty), std::move(*tribute)));
    }
}

// Runs as a step of the constructor. Each block stands alone, so a failed layout costs only the
// panel built from it.
void SelectionPanels::add_building_panels(const Loader& load) {
    {
        auto yard = load("WERFT.GAD");
        auto build = load("BAUSHIP.GAD");
        if (yard && build) {
            panels.emplace("WERFT", std::make_unique<ShipyardPanel>(std::move(*yard), std::move(*build)));
        }
    }
    if (auto castle = load("MILITAR.GAD")) {
        panels.emplace("MILITAR", std::make_unique<CastlePanel>(std::move(*castle)));
    }
    if (auto house = load("SIEDLER.GAD")) {
        panels.emplace("SIEDLER", std::make_unique<SettlerPanel>(std::move(*house)));
    }
    if (auto infra = load("INFRA.GAD")) {
        panels.emplace("INFRA", std::make_unique<InfraPanel>(std::move(*infra)));
    }
    // The lists and the military tab's unit panels.
    if (auto ships = load("SHIPLIST.GAD"))
        panels.emplace("SHIPLIST", make_list_panel(std::move(*ships), true));
    // The flag tells the shared list class which list it is: true for ships, false for cities. The
    // group panels below use theirs the same way for ships and soldiers.
    if (auto cities = load("STADTLST.GAD"))
        panels.emplace("STADTLST", make_list_panel(std::move(*cities), false));
    if (auto ship = load("SKSHIP.GAD")) panels.emplace("SKSHIP", make_ship_unit_panel(std::move(*ship)));
    if (auto unit = load("SKSOLDAT.GAD"))
        panels.emplace("SKSOLDAT", make_soldier_unit_panel(std::move(*unit)));
    if (auto ships = load("MKSHIP.GAD")) panels.emplace("MKSHIP", make_group_panel(std::move(*ships), true));
    if (auto units = load("MKSOLDAT.GAD"))
        panels.emplace("MKSOLDAT", make_group_panel(std::move(*units), false));
}

void SelectionPanels::set_scale(double scale) {
    for (auto& [name, panel] : panels) panel->set_scale(scale);
}

// The map's transparent comparison lets a string_view be looked up without building a string. The
// map keeps ownership, so the pointer is good only as long as the entry exists.
SelectionPanel* SelectionPanels::find(std::string_view name) {
    const auto it = panels.find(name);
    return it != panels.end() ? it->second.get() : nullptr;
}

// Null has two causes: the selection has no panel name, or the set has no panel under that name.
SelectionPanel* SelectionPanels::panel_for(const Selection& selection, const PanelContext& context) {
    const std::optional<std::string_view> name = panel_name_for(selection, context);
    return name ? find(*name) : nullptr;
}

SelectionPanel* SelectionPanels::military_panel_for(const PanelContext& context) {
    const std::optional<std::string_view> name = military_panel_name(context);
    return name ? find(*name) : nullptr;
}

}  // namespace tavro::app
