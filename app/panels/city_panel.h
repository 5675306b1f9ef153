/*
 * Declares the selection panel of a city, which keeps between calls the page, list side and slot
 * the player is on. The owner drives it through the SelectionPanel overrides: refresh and clicked
 * get the current selection and context, and clicked and picked also get a list to which they can
 * add simulation commands. The private methods split that work by page; those that take a city
 * need it looked up before the call.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/selection_panel.h"
#include "app/panels/stock_list.h"

namespace tavro::app {

// The panel of the player's Kontor or market: the city page, the trade page
// with its ware chooser, and the stock page.
class CityPanel : public SelectionPanel {
public:
    static constexpr std::uint8_t kCityPage = 0, kTradePage = 1, kStockPage = 2;
    // Values of `side`.
    static constexpr std::uint8_t kBuyList = 0, kSellList = 1;

    // The layouts come by value, so a caller that is done with them can move them in.
    CityPanel(assets::GadgetLayout city, assets::GadgetLayout trade, assets::GadgetLayout stock);

    void set_scale(double scale) override;
    ui::Panel& panel() override;
    void refresh(const Selection& selection, const PanelContext& context) override;
    void clicked(const ui::PanelEvent& event, const Selection& selection, const PanelContext& context,
                 std::vector<sim::Command>& orders) override;
    std::optional<std::string> help(std::int32_t gadget, const Selection& selection,
                                    const PanelContext& context) const override;
    // Answers from picking_cart alone: setting or clearing that flag changes the answer at once.
    bool picking() const override { return picking_cart; }
    void picked(std::uint32_t x, std::uint32_t y, const Selection& selection, const PanelContext& context,
                std::vector<sim::Command>& orders) override;
    bool back() override;
    std::optional<PanelRequest> take_request() override;

    // The side's list: trade wares the city has a record of with the side's flag.
    std::vector<std::uint8_t> wares(const sim::City& city, const assets::Goods& goods) const;
    // The next cart to go to: nearest first, then outward, round again.
    const sim::Ship* next_cart(const std::vector<std::uint32_t>& carts, const Selection& selection,
                               const PanelContext& context);

    ui::Panel city_page;
    ui::Panel trade_page;
    panel_detail::StockList stock;
    // Holds one request at most; storing a second before the first is taken replaces it.
    std::optional<PanelRequest> request;
    std::int32_t ware_sheet = 192;
    std::int32_t empty_sprite = 193;
    std::int32_t balance_sprite = 0;
    std::int32_t cart_sprite = 0;
    bool picking_cart = false;
    bool another_cart = false;
    std::int32_t cart_serial = 0;
    std::uint64_t cart_count = 0;
    std::uint64_t cart_counter = 0;
    std::uint8_t page = kCityPage;
    // Starts at 1, not 0: zeroing this field would switch the panel to the buy list.
    std::uint8_t side = kSellList;
    bool choosing = false;
    std::int32_t slot = 0;
    // Empty until a selection has been stored, so a comparison must allow for the first one.
    std::optional<Selection> last;
    ToggleMemory lock_memory;

private:
    // Gets no context, so the choice rests on the selection and the panel's own members.
    void choose_page(const Selection& selection);
    void refresh_trade(const sim::City& city, const PanelContext& context);
    void show_selected_ware(const sim::City& city, const PanelContext& context, std::uint8_t ware);
    void refresh_city(const sim::City& city, const PanelContext& context);
    void city_click(std::int32_t id, const sim::City& city, const Selection& selection,
                    const PanelContext& context, std::vector<sim::Command>& orders);
    // Has no order list, unlike city_click, so it passes no simulation command to the caller.
    void cart_click(const sim::City& city, const Selection& selection, const PanelContext& context);
    void choose_click(std::int32_t id, const sim::City& city, const PanelContext& context,
                      std::vector<sim::Command>& orders);
    // Takes the whole event where the click handlers take a gadget id, so the event's kind is
    // still known here.
    void trade_event(const ui::PanelEvent& event, const sim::City& city, const PanelContext& context,
                     std::vector<sim::Command>& orders);
    void stock_click(std::int32_t id, const sim::City& city, const PanelContext& context);
    std::string ware_text(const sim::City& city, const PanelContext& context, std::uint8_t ware) const;
    bool cart_more(const PanelContext& context, const sim::City& city, std::size_t carts) const;
};

}  // namespace tavro::app
