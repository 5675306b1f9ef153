/*
 * Holds the whole state of the ship and cart panel in one object: a ui::Panel for each page, the
 * `page` value that picks the one shown, and the navigation state shared by refreshing, pressing,
 * help and stepping back. What lies around the ship is not kept as a member; context_of computes
 * it as a Context that is passed on to the functions needing it. Layout-dependent values are read
 * once at construction, after the pages have been built. The order in which the page members are
 * declared matters, because one page's layout is built from another's.
 */
#pragma once

// The ship panel's class, shared by its source files and its tests only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/banners.h"
#include "app/panels/selection_panel.h"
#include "app/panels/ship_panel.h"
#include "app/panels/stock_list.h"
#include "sim/towns/cost_building.h"
#include "sim/world/ship.h"

namespace tavro::app {

// A city by island and number.
struct CityKey {
    // A key rather than a pointer, so refresh looks the city up in the world each time and notices
    // when it is gone.
    std::uint16_t island = 0;
    std::uint8_t number = 0;
    friend bool operator==(const CityKey&, const CityKey&) = default;
};

// The amount per press of the step buttons: 1, 5, 10 and 50 t.
inline constexpr std::array<std::uint32_t, 4> kSteps = {32, 160, 320, 1600};

class ShipPanel : public SelectionPanel {
public:
    // The first three values equal the page numbers that describe() reports; the later ones are
    // reported together as 3.
    enum Page : std::uint8_t {
        ship = 0,
        transfer = 1,
        trade = 2,
        route = 3,
        own_stock = 4,
        foreign_lists = 5,
        pirates = 6,
        pirate_deal = 7
    };

    // What lies around the ship, worked out afresh for every refresh and press.
    struct Context {
        // When this is set, under_way and explore_state are the only other members filled in; the
        // rest keep their defaults.
        bool foreign = false;
        bool under_way = false;
        // Not set together with trade_store: a store of the ship's owner takes precedence.
        bool own_store = false;
        bool trade_store = false;
        // True beside a foreign city that can be taken over, or near a free kontor site on an
        // island where the owner has no city. It stays false for carts and moving ships.
        bool can_found = false;
        bool pirate_store = false;
        // The first yard in reach that stands on the owner's ground. It can be set while the ship
        // is under way if the remote_repair rule is on; carts get none.
        std::optional<sim::CostBuilding> repair_yard;
        std::uint8_t explore_state = 0;
        // Also set for a closed kontor, so a city here does not by itself mean a store can be
        // used; the flags decide that.
        std::optional<CityKey> store_city;
    };

    // The gadgets of one hold row set.
    struct HoldGadgets {
        std::int32_t icons = 0;
        std::int32_t bars = 0;
        std::int32_t buttons = 0;
    };

    explicit ShipPanel(ShipLayouts layouts);

    void set_scale(double scale) override;
    // The reference follows `page` and `is_cart`, so it must be fetched again after a refresh or
    // press instead of being kept.
    ui::Panel& panel() override;
    void refresh(const Selection& selection, const PanelContext& context) override;
    void clicked(const ui::PanelEvent& event, const Selection& selection, const PanelContext& context,
                 std::vector<sim::Command>& orders) override;
    std::optional<std::string> help(std::int32_t gadget, const Selection& selection,
                                    const PanelContext& context) const override;
    // Two separate states count as picking: a stop waiting for its place and a copy waiting for
    // its source. back() cancels the stop first.
    bool picking() const override { return armed_stop.has_value() || copy_picking; }
    void picked(std::uint32_t x, std::uint32_t y, const Selection& selection, const PanelContext& context,
                std::vector<sim::Command>& orders) override;
    bool back() override;
    bool steps_back() const override;
    bool wheel(std::int32_t steps) override;
    std::optional<PanelRequest> take_request() override;
    void describe(TutorialView& view) const override;

    // Static, so the result depends on the ship and the world passed in and not on the page being
    // shown.
    static Context context_of(const sim::Ship& ship, const PanelContext& context);
    // What a foreign city sells or buys of a ware, in 32nds; below a ton is 0.
    static std::uint32_t sellable(const sim::City& city, std::uint8_t ware);
    static std::uint32_t buyable(const sim::City& city, std::uint8_t ware);
    // The ware of a goods row of the transfer page's current tab; 0 for none.
    std::uint8_t kontor_ware(std::int32_t row) const;
    // Shows a hold row set; all hidden when `shown` is false.
    void holds(ui::Panel& page_panel, const sim::Ship& ship, const PanelContext& context,
               const HoldGadgets& gadgets, bool shown) const;

    ui::Panel ship_page;
    // Must stay declared before deal_page, whose construction reads this page's layout.
    ui::Panel transfer_page;
    ui::Panel trade_page;
    ui::Panel route_page_panel;
    ui::Panel pirates_page;
    ui::Panel deal_page;
    panel_detail::StockList stock;
    panel_detail::TradeLists lists;

    std::int32_t stop_sprite = 612;
    std::int32_t stop_banner_sprite = 548;
    std::int32_t mode_sprite = 605;
    std::int32_t deal_banner_sprite = 548;
    std::int32_t ware_sheet = 192;
    std::int32_t empty_ware_sprite = 193;
    std::int32_t ship_sheet = 363;
    // Fixed at construction. While false the route layout lacks the added bottom row, and wheel()
    // ignores the overview.
    bool route_extended = false;

    // Holds the stop being set while a pick is pending and is empty otherwise; to_ship_page and
    // back() clear it.
    std::optional<std::uint8_t> armed_stop;
    bool copy_picking = false;
    // Overview page of four stops each: 0 or 1 for a ship, 0 for a cart. A new selection returns
    // it to 0.
    std::uint8_t route_page = 0;
    // Index of the stop in the detail view; back() divides it by 4 to find the overview page to
    // return to.
    std::uint8_t detail_stop = 0;
    bool detail = false;
    std::uint8_t ware_stop = 0;
    std::uint8_t ware_slot = 0;

    bool bribe = false;
    std::int32_t target_row = 0;
    std::int32_t target_scroll = 0;
    std::vector<std::uint8_t> bribe_targets;

    // This and the next three are positions taken from the ship layout at construction, {0, 0}
    // where the gadget is missing.
    std::array<std::int32_t, 2> repair_at{};
    std::array<std::int32_t, 2> pirates_at{};
    std::array<std::int32_t, 2> explore_at{};
    std::array<std::int32_t, 2> progress_at{};
    // The header's y plus its height, so 40 and 120 give 160; 384 stands in when the layout has no
    // header.
    std::int32_t header_bottom = 384;

    std::optional<ui::Panel> cart_page;
    // Set together with cart_page in the constructor. Both it and is_cart must hold for the cart's
    // own page to be used.
    bool has_cart_page = false;
    bool is_cart = false;
    // Ends when another selection arrives or when back() cancels a pick.
    bool chain_stops = false;
    Selection last;
    // False until the first refresh, so that `last` is not compared before it has been filled.
    bool last_valid = false;
    // Starts at the ship page and returns there with each new selection. Refresh may also change
    // it, when a store is lost or the ship turns out to be foreign.
    std::uint8_t page = ship;
    std::int32_t hold = 0;
    std::int32_t sale_row = 0;
    std::array<std::int32_t, 4> tab_scroll{};
    std::vector<std::uint8_t> sale_wares;
    // A new selection does not clear it. Under the remote_trade rule its mere presence keeps the
    // transfer and trade pages allowed.
    std::optional<CityKey> trade_city;
    // Room for one request; take_request empties it as it hands it over.
    std::optional<PanelRequest> request;

private:
    // Building.
    static assets::GadgetLayout extend_route(assets::GadgetLayout route, const ShipLayouts& layouts);
    static assets::GadgetLayout extend_deal(assets::GadgetLayout deal, const assets::GadgetLayout& transfer);
    // Call after all pages, stock and lists exist: it reads the former and writes sprite numbers
    // into the latter two.
    void read_bases();

    // The frame.
    void remember(const Selection& selection);
    // Judges the page now in `page`; the ship, route and ware pages are allowed whatever the
    // surroundings.
    bool page_allowed(const Context& context, const PanelContext& panel_context) const;
    void to_ship_page();

    // The ship and cart page.
    void refresh_ship(const sim::Ship& ship, const Context& context, const PanelContext& panel_context);
    void place_buttons(const sim::Ship& ship, const Context& context, const PanelContext& panel_context);
    void refresh_cart(const sim::Ship& ship, const Context& context, const PanelContext& panel_context);
    void clicked_root(const ui::PanelEvent& event, const sim::Ship& ship, const PanelContext& context,
                      std::vector<sim::Command>& orders);
    void clicked_cart(const ui::PanelEvent& event, const sim::Ship& ship, const PanelContext& context,
                      std::vector<sim::Command>& orders);
    bool open_store_page(std::int32_t id, const sim::Ship& ship, const Context& context,
                         const PanelContext& panel_context);
    void open_route(const sim::Ship& ship, const PanelContext& context, std::vector<sim::Command>& orders);
    void hold_press(std::int32_t i, const sim::Ship& ship, const PanelContext& context,
                    std::vector<sim::Command>& orders) const;
    std::optional<std::string> ship_help(std::int32_t gadget, const sim::Ship& ship,
                                         const PanelContext& context) const;

    // Transfer and trade.
    std::int32_t current_tab() const;
    std::uint32_t step(const ui::Panel& page_panel, std::int32_t first) const;
    void show_ware(std::uint8_t ware);
    void refresh_transfer(const sim::Ship& ship, const sim::City& city, const PanelContext& context);
    void refresh_trade(const sim::Ship& ship, const sim::City& city, const PanelContext& context);
    void clicked_transfer(std::int32_t id, const sim::Ship& ship, const PanelContext& context,
                          std::vector<sim::Command>& orders);
    void clicked_trade(std::int32_t id, const sim::Ship& ship, const PanelContext& context,
                       std::vector<sim::Command>& orders);
    sim::CargoTransfer transfer_order(const sim::Ship& ship, const PanelContext& context, std::uint8_t ware,
                                      bool to_ship, std::uint32_t amount, std::uint8_t slot) const;
    std::optional<std::string> trade_help(std::int32_t gadget, const sim::Ship& ship,
                                          const PanelContext& context) const;

    // The route editor.
    struct EntryRecord {
        std::uint8_t stop = 0;
        std::uint8_t entry = 0;
        std::array<std::int32_t, 6> gadgets{};
    };
    std::vector<EntryRecord> entry_records() const;
    void refresh_route(const sim::Ship& ship, const PanelContext& context);
    void refresh_route_rows(const sim::Ship& ship, const PanelContext& context);
    void refresh_route_entries(const sim::Ship& ship, const PanelContext& context);
    void refresh_route_bottom(const sim::Ship& ship, const PanelContext& context);
    void refresh_ware_page(const sim::Ship& ship, const PanelContext& context);
    void clicked_route(const ui::PanelEvent& event, const sim::Ship& ship, const PanelContext& context,
                       std::vector<sim::Command>& orders);
    bool clicked_route_bottom(std::int32_t id, const sim::Ship& ship, const PanelContext& context);
    bool clicked_route_entry(const ui::PanelEvent& event, const sim::Ship& ship, const PanelContext& context,
                             std::vector<sim::Command>& orders);
    void clicked_route_stop(std::int32_t id, const sim::Ship& ship, const PanelContext& context,
                            std::vector<sim::Command>& orders);
    void clicked_ware_page(std::int32_t id, const sim::Ship& ship, const PanelContext& context,
                           std::vector<sim::Command>& orders);
    std::optional<std::string> route_help(std::int32_t gadget, const sim::Ship& ship,
                                          const PanelContext& context) const;

    // The pirates.
    void refresh_pirates(const PanelContext& context);
    void refresh_deal(const PanelContext& context);
    std::uint32_t deal_price(const PanelContext& context) const;
    void clicked_pirates(std::int32_t id, const sim::Ship& ship, const PanelContext& context,
                         std::vector<sim::Command>& orders);
};

}  // namespace tavro::app
