#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/panels/selection_panel.h"
#include "assets/gadget_layout.h"

namespace tavro::sim {
struct CargoSlot;
}

namespace tavro::app {

// The layouts of the ship panel: eight that must be there and two that may.
struct ShipLayouts {
    assets::GadgetLayout ship;                  // "SHIP.GAD"
    assets::GadgetLayout transfer;              // "TRANSFER.GAD"
    assets::GadgetLayout trade;                 // "TRADE.GAD"
    assets::GadgetLayout route;                 // "ROUTE.GAD"
    assets::GadgetLayout stock;                 // "LAGER.GAD"
    assets::GadgetLayout lists;                 // "HANDEL.GAD"
    assets::GadgetLayout pirates;               // "PIRAT.GAD"
    assets::GadgetLayout deal;                  // "PIRATORD.GAD"
    std::optional<assets::GadgetLayout> music;  // "MUSIK.GAD": two arrow templates
    std::optional<assets::GadgetLayout> cart;   // "TRADER.GAD": the trade cart's page
};

// The panel of a selected ship or trade cart.
std::unique_ptr<SelectionPanel> make_ship_panel(ShipLayouts layouts);

namespace panel_detail {

// The line of a hold: empty, a land unit's name, or its tons of a ware.
std::string hold_help(const sim::CargoSlot& hold, const PanelContext& context);
// The unmount button's line, with the Shift hint while cannons are mounted.
std::string unmount_cannon_help(const PanelContext& context, bool mounted);
// The mounted cannons' line, with the Shift hint for the owner.
std::string mounted_cannons_help(const PanelContext& context, std::uint32_t count, bool own);

}  // namespace panel_detail

}  // namespace tavro::app
