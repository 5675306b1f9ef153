/*
 * Builds the world the ship panel tests run in and wraps the panel so that a press returns the
 * orders it caused. ShipTown adds figure types, a yard and ships to PanelTown and calls start() at
 * the end; a test then changes ships through ship() and passes selected() and context() to a
 * ShipPanelUnderTest. Orders are collected and not carried out, so the world stays as the test
 * left it. The free functions read a gadget's state by its id.
 */
#pragma once

// The panel town with ships: an own ship at the player's Kontor, one at a
// shipyard, one at the pirates' market, carts on the island, and the ship
// panel made from the sample's layouts.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/panels/ship_panel_parts.h"
#include "sim/world/ship.h"
#include "tests/app/panels/panel_fixture.h"

namespace tavro_test::panels {

inline constexpr std::uint16_t kShipFigure = 21;
inline constexpr std::uint8_t kCloth = 19;
inline constexpr std::uint8_t kCannonWare = 13;
inline constexpr std::uint8_t kSoldiers = 25;

// Ship ids.
inline constexpr std::uint32_t kAtKontor = 1;     // world (12, 19): the Kontor of city 0
inline constexpr std::uint32_t kAtYard = 2;       // world (30, 17): the yard at island (19, 0)
inline constexpr std::uint32_t kAtPirates = 3;    // world (9, 28): the market of city 1, the pirates'
inline constexpr std::uint32_t kRival = 4;        // player 2's, beside the first
inline constexpr std::uint32_t kOwnCart = 5;      // world (14, 22), beside the Kontor
inline constexpr std::uint32_t kForeignCart = 6;  // world (15, 28), beside the pirates' market

// Music and cart layouts are optional to the panel, and the two flags leave them out. The others
// are required and are dereferenced here.
inline tp::ShipLayouts sample_ship_layouts(bool music = true, bool cart = true) {
    return tp::ShipLayouts{*sample_layout("SHIP.GAD"),
                           *sample_layout("TRANSFER.GAD"),
                           *sample_layout("TRADE.GAD"),
                           *sample_layout("ROUTE.GAD"),
                           *sample_layout("LAGER.GAD"),
                           *sample_layout("HANDEL.GAD"),
                           *sample_layout("PIRAT.GAD"),
                           *sample_layout("PIRATORD.GAD"),
                           music ? sample_layout("MUSIK.GAD") : std::nullopt,
                           cart ? sample_layout("TRADER.GAD") : std::nullopt};
}

struct ShipTown : PanelTown {
    ShipTown() {
        // The figure types are indexed by number, so the table must reach past the ship's and the
        // cart's.
        figures.types.resize(40);
        ta::FigureType& ship = figures.types[kShipFigure];
        ship.present = true;
        ship.holds = 4;
        ship.cannons = 6;
        ship.health = 1000;
        ta::FigureType& cart = figures.types[ts::Ship::kTradeCart];
        cart.present = true;
        cart.holds = 2;
        // The building on the map and its record below share island field (19, 0), the place the
        // tests expect back as the repair yard.
        put(town::kShipyard, 19, 0, 0, 0);
        ts::CostBuilding yard;
        yard.island = 0;
        yard.x = 19;
        yard.y = 0;
        world.add_cost_building(yard);
        add(kAtKontor, 12, 19, 0);
        add(kAtYard, 30, 17, 0);
        add(kAtPirates, 9, 28, 0);
        add(kRival, 13, 18, 2);
        add(kOwnCart, 14, 22, 0, ts::Ship::kTradeCart);
        add(kForeignCart, 15, 28, 0, ts::Ship::kTradeCart);
        start();
    }

    void add(std::uint32_t id, std::uint16_t x, std::uint16_t y, std::uint8_t owner,
             std::uint16_t figure = kShipFigure) {
        ts::Ship s;
        s.id = id;
        s.name = "Ship " + std::to_string(id);
        s.x = x;
        s.y = y;
        s.owner = owner;
        s.figure = figure;
        // Equal to the figure's health, so a new ship counts as undamaged. The holds below also
        // match the figure, four for a ship and two for a cart.
        s.hit_points = figure == kShipFigure ? 1000 : 0;
        s.cargo.resize(figure == kShipFigure ? 4 : 2);
        world.add_ship(s);
    }
    // The id must belong to a ship in the world.
    ts::Ship& ship(std::uint32_t id) { return *world.ship(id); }

    // The panel starts over on its first page when the serial changes and keeps its page while it
    // stays the same.
    static tp::Selection selected(std::uint32_t id, std::int32_t serial = 1) {
        tp::Selection s;
        s.kind = tp::Selection::Kind::ship;
        s.ship = id;
        s.serial = serial;
        return s;
    }
};

// The panel with its class in reach.
struct ShipPanelUnderTest {
    // Owns the panel. It has to be declared before the pointer below, which is initialised from it
    // and views the same object as a ShipPanel.
    std::unique_ptr<tp::SelectionPanel> owner;
    tp::ShipPanel* panel = nullptr;

    explicit ShipPanelUnderTest(tp::ShipLayouts layouts = sample_ship_layouts())
        : owner(tp::make_ship_panel(std::move(layouts))), panel(static_cast<tp::ShipPanel*>(owner.get())) {}
    tp::ShipPanel* operator->() const { return panel; }

    // Hands the event straight to the panel without going through the mouse, so gadgets that are
    // hidden can be pressed too. It does not refresh; a test does that itself when the page has to
    // follow.
    std::vector<ts::Command> click(std::int32_t id, const tp::Selection& s, const tp::PanelContext& c,
                                   tavro::ui::PanelEvent::Kind kind = tavro::ui::PanelEvent::Kind::click) {
        std::vector<ts::Command> orders;
        panel->clicked(tavro::ui::PanelEvent{kind, id}, s, c, orders);
        return orders;
    }
};

// An id the layout lacks counts as not shown.
inline bool shown(const tavro::ui::Panel& p, std::int32_t id) {
    const auto index = p.layout().index_of(id);
    return index && !p.states[*index].hidden;
}

// An id the layout lacks counts as not disabled.
inline bool disabled(const tavro::ui::Panel& p, std::int32_t id) {
    const auto index = p.layout().index_of(id);
    return index && p.states[*index].disabled;
}

// The id must be in the layout. The reference points into the panel's state and lives no longer
// than that.
inline const std::string& text_of(const tavro::ui::Panel& p, std::int32_t id) {
    return p.states[*p.layout().index_of(id)].text;
}

// The first number of the gadget's graphic; one must have been set by the panel.
inline std::int32_t graphic_of(const tavro::ui::Panel& p, std::int32_t id) {
    return (*p.states[*p.layout().index_of(id)].graphic)[0];
}

}  // namespace tavro_test::panels
