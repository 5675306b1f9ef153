#pragma once

#include <memory>
#include <optional>

#include "app/panels/selection_panel.h"
#include "assets/gadget_layout.h"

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

}  // namespace tavro::app
