#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/panels/selection_panel.h"
#include "sim/world/city.h"

namespace tavro::assets {
struct Goods;
}

namespace tavro::app {
namespace panel_detail {

// A ware's record in the city's lists; none beyond their ends.
const sim::City::Trade* trade_of(const sim::City& city, std::uint32_t ware);
std::uint32_t stock_of(const sim::City& city, std::uint32_t ware);
std::uint32_t reserved_of(const sim::City& city, std::uint32_t ware);
// A price's level 0 to 4 between the ware's lowest and base price.
std::int32_t price_level(std::int64_t price, std::int64_t base);
// The lowest price of a ware: base × 300 ÷ 1024.
std::int64_t lowest_price(std::int64_t base);
// A vertical bar of value against the range, the range clamped to 1 … i32.
void set_bar(ui::Panel& panel, std::int32_t id, std::int64_t value, std::int64_t range);

// A city's stock over "LAGER.GAD": 23 wares a page with stock bars, trade
// marks, price levels and per-minute trends.
class StockList {
public:
    static constexpr std::int32_t kSlots = 23;
    static constexpr std::int32_t kTitle = 44002, kIcon = 44021, kStockBar = 44051, kButton = 44081,
                                  kAmountBar = 44111, kPrice = 44141, kTrendBox = 44363, kTrendUp = 44303,
                                  kTrendDown = 44333, kPageTurn = 44391, kNoWare = 44104;

    explicit StockList(assets::GadgetLayout layout);

    void refresh(const sim::City& city, const assets::Goods& goods, bool choosing, bool show_trend);
    std::optional<std::uint8_t> ware_of(std::int32_t gadget) const;
    bool turn_page(std::int32_t gadget);
    static std::string trend_text(const sim::City& city, std::uint8_t ware);

    ui::Panel panel;
    std::uint64_t page = 0;
    std::uint64_t page_count = 1;
    std::array<std::uint8_t, kSlots> wares{};
    std::int32_t ware_sheet = 192;
    std::int32_t empty_sprite = 193;
    std::int32_t price_base = 634;

private:
    void show_slot(std::int32_t i, const sim::City& city, const assets::Goods& goods, bool trends,
                   std::int64_t capacity);
};

// What another player's city buys and sells, over "HANDEL.GAD".
class TradeLists {
public:
    explicit TradeLists(assets::GadgetLayout layout);

    void refresh(const sim::City& city, const PanelContext& context);
    std::optional<std::pair<std::uint8_t, bool>> ware_of(std::int32_t gadget) const;
    std::optional<std::string> help(std::int32_t gadget, const sim::City& city,
                                    const PanelContext& context) const;
    // What the city would buy (reserved + buying level − stock) or sell
    // (stock − reserved − kept), in 32nds; below a ton counts as 0.
    static std::uint32_t amount(const sim::City& city, std::uint8_t ware, bool buying);

    ui::Panel panel;
    std::int32_t ware_sheet = 192;
    std::int32_t empty_sprite = 193;
    std::vector<std::uint8_t> buy_list;
    std::vector<std::uint8_t> sell_list;

private:
    // The plate gadgets, found once: a refresh that walked every gadget of the
    // layout for them was most of a refresh on a layout of thousands.
    std::vector<std::int32_t> plates;
    struct ListGadgets {
        std::int32_t icons;
        std::int32_t bars;
        std::int32_t buttons;
        std::int32_t shown;
    };
    void fill(std::vector<std::uint8_t>& list, const ListGadgets& gadgets, bool buying, std::uint32_t slots,
              const sim::City& city, const PanelContext& context);
};

// The plate gadgets show the faction of the city's owner. The plates are the
// panel's enabled gadgets of kind 2 whose picture is its GFXOVERHEAD.
std::vector<std::int32_t> city_plates(const ui::Panel& panel);
void set_city_plate(ui::Panel& panel, std::span<const std::int32_t> plates, const sim::City& city,
                    const PanelContext& context);
void set_city_plate(ui::Panel& panel, const sim::City& city, const PanelContext& context);

}  // namespace panel_detail

// A foreign Kontor or market of a player one may trade with: its buy and
// sell lists. Only the lists so far.
class ForeignKontorPanel : public SelectionPanel {
public:
    explicit ForeignKontorPanel(assets::GadgetLayout layout) : lists(std::move(layout)) {}
    void set_scale(double scale) override { lists.panel.scale = scale; }
    ui::Panel& panel() override { return lists.panel; }
    void refresh(const Selection& selection, const PanelContext& context) override;
    void clicked(const ui::PanelEvent&, const Selection&, const PanelContext&,
                 std::vector<sim::Command>&) override {}
    std::optional<std::string> help(std::int32_t gadget, const Selection& selection,
                                    const PanelContext& context) const override;

    panel_detail::TradeLists lists;
};

}  // namespace tavro::app
