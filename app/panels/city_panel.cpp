/*
 * Runs a city's panel with three pages: the city's figures, the lists of wares to sell and to buy,
 * and the stock. refresh lets choose_page settle the page from the selection and then fills it
 * from the simulation, while clicked passes events to the handler of the page in view. Changes
 * leave as commands in the orders list; jumps to a ship or to the goods window leave as a request
 * that take_request hands out once. On the trade page, slot is a position in the list that wares
 * rebuilds on each use.
 */
#include "app/panels/city_panel.h"

#include <algorithm>
#include <limits>

#include "app/windows/display_names.h"
#include "assets/building_table.h"
#include "assets/goods.h"
#include "halvkit/core/saturate.h"
#include "sim/fleet/trade_carts.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/upkeep.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"
#include "ui/format_text.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace {

using panel_detail::trade_of;

// The city page.
constexpr std::int32_t kCityName = 43002, kToSell = 43003, kToBuy = 43004, kDisabled = 43005,
                       kToStock = 43006, kBalancePicture = 43024, kLock = 43025, kCarts = 43026;
// The trade page.
constexpr std::int32_t kTradeName = 34002, kSellMark = 34003, kAmountSlider = 34005, kAmountShown = 34008,
                       kStockShown = 34007, kWareName = 34012, kPrice = 34013, kLabel = 34014,
                       kStockText = 34015, kUntrade = 34016, kCheaper = 34022, kDearer = 34023,
                       kPriceSlider = 34024, kSlotIcon = 34031, kSlotBar = 34051, kSlotButton = 34071;
// Slot icons, bars and buttons have eleven ids in a row each, so row 4 uses 34035, 34055 and
// 34075.
constexpr std::int32_t kTradeSlots = 11;
// Range of the price slider when it is drawn; trade_event reads the same gadget in kPriceSteps.
constexpr std::int32_t kPriceScale = 1024;
// trade_event adds 300 to the position, so the 724 steps stand for 300/1024 to 1024/1024 of the
// base price.
constexpr std::int32_t kPriceSteps = 724;
// The trade sums decay over this many periods.
constexpr std::int64_t kTradePeriod = 480;

// Island and number share one key, with the number in the low eight bits: island 3, city 2 gives
// 770. lock_memory must get the same key when the button is drawn and when it is pressed.
std::uint64_t city_key(const sim::City& city) {
    return std::uint64_t{city.island} * 256 + city.number;
}

// The two flags are separate, so a ware can stand on both lists at once.
bool side_flag(const sim::City::Trade& trade, std::uint8_t side) {
    return (side == CityPanel::kSellList ? trade.sell : trade.buy) != 0;
}

std::int64_t side_price(const sim::City::Trade& trade, std::uint8_t side) {
    return side == CityPanel::kSellList ? trade.sell_price : trade.buy_price;
}

// For selling this is the amount to keep back, for buying the amount to fill up to; help divides
// both by 32 for its text.
std::int64_t side_amount(const sim::City::Trade& trade, std::uint8_t side) {
    return side == CityPanel::kSellList ? trade.keep : trade.buy_up_to;
}

// Without building data or a Kontor there are no slots, though refresh_trade still shows wares
// already listed.
std::uint32_t side_slots(const sim::City& city, const PanelContext& context, std::uint8_t side) {
    if (context.buildings == nullptr) return 0;
    const assets::BuildingType* kontor = sim::kontor_of(context.world(), *context.buildings, city);
    if (kontor == nullptr) return 0;
    // A Kontor without limits offers every slot of both lists.
    if (kontor->max_ware[0] == 0 && kontor->max_ware[1] == 0) return kTradeSlots;
    // A 0 for one side alone is a real limit: max_ware values of 0 and 4 give no sell slots and
    // four buy slots.
    return std::min<std::uint32_t>(kontor->max_ware[side == CityPanel::kSellList ? 0 : 1], kTradeSlots);
}

// Fills in who, where and what. Price and amount stay at the defaults of TradeSetting, and a
// caller sets at most one of them, so a price change leaves the amount field untouched.
sim::TradeSetting trade_setting(const sim::City& city, const PanelContext& context, std::uint8_t ware,
                                std::uint8_t mode) {
    sim::TradeSetting order;
    order.player = context.player;
    order.island = city.island;
    order.city = city.number;
    order.ware = ware;
    order.mode = mode;
    return order;
}

std::string name_shown(const sim::City& city, const PanelContext& context) {
    const std::string name = city_name(city);
    // With a name edit in the context, its answer for this city is what both pages show; otherwise
    // it is the city's own name.
    return context.name_edit != nullptr ? context.name_edit->shown(NameTarget::of(city), name) : name;
}

}  // namespace

// The sprites of the balance and cart pictures are read once here because refresh_city adds an
// offset to them each time and must start from the layout's value, not from the one shown last.
CityPanel::CityPanel(assets::GadgetLayout city, assets::GadgetLayout trade, assets::GadgetLayout stock_layout)
    : city_page(std::move(city), 1.0), trade_page(std::move(trade), 1.0), stock(std::move(stock_layout)) {
    ware_sheet = trade_page.layout().constant("GFXWARE").value_or(192);
    // The 5 is added to the fallback as well, so a layout without the constant gets sprite 193.
    empty_sprite =
        halvkit::core::clamp_i32(std::int64_t{trade_page.layout().constant("GFXWARELEER").value_or(188)} + 5);
    const assets::Gadget* balance = city_page.layout().find(kBalancePicture);
    balance_sprite = balance != nullptr ? balance->graphic : 0;
    const assets::Gadget* carts = city_page.layout().find(kCarts);
    cart_sprite = carts != nullptr ? carts->graphic : 0;
    city_page.set_disabled(kDisabled, true);
}

// The three panels change together, since panel() can switch between them after any click or
// refresh.
void CityPanel::set_scale(double scale) {
    city_page.scale = scale;
    trade_page.scale = scale;
    stock.panel.scale = scale;
}

// The stock panel serves twice: as the stock page and as the ware chooser of the trade page.
ui::Panel& CityPanel::panel() {
    if (page == kStockPage || (page == kTradePage && choosing)) return stock.panel;
    return page == kTradePage ? trade_page : city_page;
}

// Drops a pending cart pick and tells whether there was one. another_cart may stay set, but
// cart_click sets it anew whenever it starts the next pick.
bool CityPanel::back() {
    return std::exchange(picking_cart, false);
}

std::optional<PanelRequest> CityPanel::take_request() {
    return std::exchange(request, std::nullopt);
}

// Keeps the order of goods.wares, which gives slot its meaning. When a trade starts or ends, the
// wares after it move by one row.
std::vector<std::uint8_t> CityPanel::wares(const sim::City& city, const assets::Goods& goods) const {
    std::vector<std::uint8_t> list;
    for (const std::uint8_t w : goods.wares) {
        const sim::City::Trade* trade = trade_of(city, w);
        if (trade != nullptr && side_flag(*trade, side)) list.push_back(w);
    }
    return list;
}

// Runs at each refresh, so it has to leave the page alone while nothing new is selected; otherwise
// the page the player has opened would close again at once.
void CityPanel::choose_page(const Selection& selection) {
    const auto same = [](const Selection& a, const Selection& b) {
        return a.serial == b.serial && a.kind == b.kind && a.island == b.island && a.x == b.x && a.y == b.y &&
               a.ship == b.ship;
    };
    if (last && same(*last, selection)) {
        const std::uint16_t before = last->repeat;
        last = selection;
        // Here the selections can differ in repeat alone. A change to a new nonzero value opens
        // the stock page: going from 0 to 1 does so, and later refreshes with 1 leave the player
        // free to open another page.
        if (selection.repeat != 0 && selection.repeat != before) {
            page = kStockPage;
            choosing = false;
            slot = 0;
        }
        return;
    }
    last = selection;
    // A new selection starts on the city page, or on the stock page if it already arrives with a
    // repeat.
    page = selection.repeat != 0 ? kStockPage : kCityPage;
    choosing = false;
    slot = 0;
}

void CityPanel::refresh(const Selection& selection, const PanelContext& context) {
    // Comes before the city test, so the selection is remembered even when it leads to no city.
    choose_page(selection);
    const sim::City* city = panel_detail::city_at(selection, context);
    if (city == nullptr) return;
    const assets::Goods& goods = context.world().goods;
    if (page == kStockPage) {
        stock.refresh(*city, goods, false, context.goods_trend);
    } else if (page == kTradePage && choosing) {
        stock.refresh(*city, goods, true, false);
    } else if (page == kTradePage) {
        refresh_trade(*city, context);
    } else {
        refresh_city(*city, context);
    }
}

void CityPanel::refresh_trade(const sim::City& city, const PanelContext& context) {
    trade_page.set_text(kTradeName, name_shown(city, context));
    trade_page.set_no_select(kTradeName, !can_rename(context.world(), context.player, NameTarget::of(city)));
    trade_page.set_selected(kSellMark, side == kSellList);
    const std::vector<std::uint8_t> list = wares(city, context.world().goods);
    const auto slots = static_cast<std::int64_t>(side_slots(city, context, side));
    const auto length = static_cast<std::int64_t>(list.size());
    // The slot can lie past the rows after a list has shrunk or the side's limit has changed; it
    // then goes back to 0.
    if (slot >= std::max(slots, length)) slot = 0;
    const std::int64_t capacity = std::max<std::int64_t>(1, city.capacity);
    // With 4 slots and 2 wares, rows 0 and 1 show wares, 2 and 3 the empty sprite, and the rest
    // are hidden. With 2 slots and 4 wares the four wares stay visible, so a trade beyond the
    // limit can still be changed or ended.
    for (std::int32_t i = 0; i < kTradeSlots; ++i) {
        trade_page.set_visible(kSlotIcon + i, i < slots || i < length);
        trade_page.set_visible(kSlotButton + i, i < slots || i < length);
        trade_page.set_visible(kSlotBar + i, i < length);
        trade_page.set_selected(kSlotButton + i, i == slot);
        if (i < length) {
            const std::uint8_t w = list[static_cast<std::size_t>(i)];
            trade_page.set_graphic(kSlotIcon + i, ui::ware_sprite(ware_sheet, context.world().goods, w), 0,
                                   std::nullopt);
            panel_detail::set_bar(trade_page, kSlotBar + i, panel_detail::stock_of(city, w), capacity);
        } else if (i < slots) {
            trade_page.set_graphic(kSlotIcon + i, empty_sprite, 0, std::nullopt);
        }
    }
    // The slot may stand on an empty row; the name and price are then hidden and the controls
    // faded.
    const bool selected = slot < length;
    trade_page.set_visible(kWareName, selected);
    trade_page.set_visible(kPrice, selected);
    trade_page.set_faded(kAmountSlider, !selected);
    // Goes over the ids 34006 to 34024 as one range, so a gadget placed among them in the layout
    // fades too.
    for (std::int32_t id = 34006; id <= kPriceSlider; ++id) trade_page.set_faded(id, !selected);
    trade_page.set_text(kLabel, context.text("GAME", 0));
    if (selected) {
        show_selected_ware(city, context, list[static_cast<std::size_t>(slot)]);
        return;
    }
    // Nothing is selected, so the sliders and the stock text go to neutral values and show nothing
    // of the ware selected before.
    trade_page.set_slider(kPriceSlider, 0, kPriceScale / 2, kPriceScale);
    trade_page.set_slider(kAmountSlider, 1, 0, 1);
    trade_page.set_slider(kAmountShown, 1, 0, 1);
    trade_page.set_slider(kStockShown, 1, 0, 1);
    trade_page.set_text(kStockText, ui::format_text(context.text("GAME", 49), {0LL}));
}

void CityPanel::show_selected_ware(const sim::City& city, const PanelContext& context, std::uint8_t ware) {
    // Works on a copy, so a ware without a trade entry is shown with the values of an empty one.
    const sim::City::Trade trade =
        trade_of(city, ware) != nullptr ? *trade_of(city, ware) : sim::City::Trade{};
    const std::int64_t price = side_price(trade, side);
    const std::int64_t base = context.world().goods.price(ware);
    const std::int64_t lowest = panel_detail::lowest_price(base);
    const std::int64_t capacity = std::max<std::int64_t>(1, city.capacity);
    trade_page.set_text(kWareName, context.text("WARE", ware));
    trade_page.set_text(kPrice, std::to_string(price));
    // While the player drags the slider it is left alone, as setting it from the simulation's
    // price would pull it out of the player's hand.
    if (trade_page.held() != kPriceSlider) {
        // Places the price between lowest and base: with lowest 30, base 100 and price 65 this is
        // 35 * 1024 / 70 = 512, the middle. The divisor is at least 1 in case base equals lowest,
        // and the clamp below holds prices outside the range at the ends.
        const std::int64_t at = (price - lowest) * kPriceScale / std::max<std::int64_t>(1, base - lowest);
        trade_page.set_slider(kPriceSlider, 0, std::clamp<std::int64_t>(at, 0, kPriceScale), kPriceScale);
    }
    const std::int64_t amount = side_amount(trade, side);
    if (trade_page.held() != kAmountSlider)
        panel_detail::set_bar(trade_page, kAmountSlider, amount, capacity);
    // Unlike the slider above, this bar follows the simulation's amount even during a drag.
    panel_detail::set_bar(trade_page, kAmountShown, amount, capacity);
    const std::uint32_t stocked = panel_detail::stock_of(city, ware);
    panel_detail::set_bar(trade_page, kStockShown, stocked, capacity);
    trade_page.set_text(kStockText,
                        ui::format_text(context.text("GAME", 49), {static_cast<long long>(stocked / 32)}));
}

void CityPanel::refresh_city(const sim::City& city, const PanelContext& context) {
    const sim::World& world = context.world();
    city_page.set_text(kCityName, name_shown(city, context));
    city_page.set_no_select(kCityName, !can_rename(world, context.player, NameTarget::of(city)));
    // The value's gadget has the id after its label: 43007 holds the text and 43008 the number.
    const auto line = [&](std::int32_t label, std::size_t game_line, std::int64_t value) {
        city_page.set_text(label, context.text("GAME", game_line));
        city_page.set_text(label + 1, std::to_string(value));
    };
    std::int64_t inhabitants = 0;
    std::int64_t taxes = 0;
    std::int64_t costs = 0;
    if (context.buildings != nullptr) {
        inhabitants = sim::city_einwohner(city, sim::city_workers(world, *context.buildings, city));
        taxes = sim::tax_income(city, *context.buildings);
        costs = sim::running_cost(world, *context.buildings, city);
    }
    // Sales and purchases are divided before they are added up, so the balance agrees with the
    // rounded numbers on the page. Sales of 4800 and purchases of 2400 give 10 and 5; with taxes
    // of 20 and costs of 30 the balance is -5.
    const std::int64_t income = city.sales / kTradePeriod;
    const std::int64_t spending = city.purchases / kTradePeriod;
    const std::int64_t balance = income + taxes - spending - costs;
    line(43007, 15, inhabitants);
    line(43010, 19, taxes);
    line(43013, 18, costs);
    line(43016, 64, income);
    line(43019, 65, spending);
    line(43022, 80, balance);
    // A balance below 0 uses the sprite after the layout's own; exactly 0 keeps the layout's.
    city_page.set_graphic(kBalancePicture,
                          halvkit::core::clamp_i32(std::int64_t{balance_sprite} + (balance < 0 ? 1 : 0)), 0,
                          std::nullopt);
    // city_click presses through the same lock_memory, so the button and the order it sends draw
    // on one state.
    city_page.set_selected(kLock, lock_memory.seen(city_key(city), city.material_lock, context.now_ms));
    const bool has_cart = sim::trade_cart_of(world, context.player, city.island) != nullptr;
    // A cart on this island moves the picture on by two sprites, while the selected state marks a
    // pick under way.
    city_page.set_graphic(kCarts, halvkit::core::clamp_i32(std::int64_t{cart_sprite} + (has_cart ? 2 : 0)), 0,
                          std::nullopt);
    city_page.set_selected(kCarts, picking_cart);
}

void CityPanel::clicked(const ui::PanelEvent& event, const Selection& selection, const PanelContext& context,
                        std::vector<sim::Command>& orders) {
    const sim::City* city = panel_detail::city_at(selection, context);
    if (city == nullptr) return;
    // Slides have a meaning on the trade page alone; the other pages react to clicks.
    const bool click = event.kind == ui::PanelEvent::Kind::click;
    if (page == kCityPage) {
        if (click) city_click(event.id, *city, selection, context, orders);
    } else if (page == kTradePage && choosing) {
        if (click) choose_click(event.id, *city, context, orders);
    } else if (page == kTradePage) {
        trade_event(event, *city, context, orders);
    } else if (click && !stock.turn_page(event.id)) {
        // A click that turned the list's page goes no further, so this one can be looked up as a
        // ware.
        stock_click(event.id, *city, context);
    }
}

void CityPanel::city_click(std::int32_t id, const sim::City& city, const Selection& selection,
                           const PanelContext& context, std::vector<sim::Command>& orders) {
    if (id == kCityName) {
        context.start_rename(NameTarget::of(city), orders);
    } else if (id == kToSell || id == kToBuy) {
        // The page set here lasts, because choose_page leaves it alone until the selection or its
        // repeat changes.
        page = kTradePage;
        side = id == kToSell ? kSellList : kBuyList;
        choosing = false;
        slot = 0;
    } else if (id == kToStock) {
        page = kStockPage;
    } else if (id == kLock) {
        sim::CityOrder order;
        order.player = context.player;
        order.island = city.island;
        order.city = city.number;
        order.kind = sim::CityOrder::kLock;
        order.resident_class = 0;
        order.tax = 0x80;
        order.lock = lock_memory.press(city_key(city), city.material_lock, context.now_ms);
        orders.emplace_back(std::move(order));
    } else if (id == kCarts) {
        cart_click(city, selection, context);
    }
}

// cart_click and help both ask this, so the text promises another cart just when a click with
// shift would start the pick for one.
bool CityPanel::cart_more(const PanelContext& context, const sim::City& city, std::size_t carts) const {
    return context.simulation->rules.trade_carts && context.buildings != nullptr &&
           carts < sim::cart_places(context.world(), *context.buildings, context.player, city.island);
}

void CityPanel::cart_click(const sim::City& city, const Selection& selection, const PanelContext& context) {
    const std::vector<std::uint32_t> carts =
        sim::trade_carts_of(context.world(), context.player, city.island);
    // Without carts a click starts a pick for the first one. With carts, shift starts a pick if
    // there is a place left; otherwise the click asks to go to an existing cart.
    const bool more = context.shift && cart_more(context, city, carts.size());
    if (carts.empty() || more) {
        picking_cart = true;
        another_cart = more;
        return;
    }
    // When none of the ids leads to a ship there is nowhere to go, and no request is made.
    if (const sim::Ship* cart = next_cart(carts, selection, context)) {
        PanelRequest go;
        go.kind = PanelRequest::go_to_ship;
        go.ship = cart->id;
        go.x = cart->x;
        go.y = cart->y;
        request = go;
    }
}

// Repeated clicks walk through the carts by distance from the selected position: with three carts
// at rest they give the nearest, the second, the third and then the nearest again.
const sim::Ship* CityPanel::next_cart(const std::vector<std::uint32_t>& carts, const Selection& selection,
                                      const PanelContext& context) {
    // A new selection or a changed number of carts starts again at the nearest.
    if (selection.serial != cart_serial || carts.size() != cart_count) {
        cart_serial = selection.serial;
        cart_count = carts.size();
        cart_counter = 0;
    }
    if (carts.empty()) return nullptr;
    const auto [rx, ry] = panel_detail::map_position(selection, context);
    struct Near {
        std::uint64_t distance;
        const sim::Ship* ship;
    };
    std::vector<Near> near;
    near.reserve(carts.size());
    for (const std::uint32_t id : carts) {
        const sim::Ship* ship = context.world().ship(id);
        if (ship == nullptr) continue;
        // Signed 64-bit differences keep a cart with smaller coordinates from wrapping round.
        // Differences of -3 and 4 give 25; comparing squares orders the carts without a root.
        const std::int64_t dx = std::int64_t{ship->x} - rx;
        const std::int64_t dy = std::int64_t{ship->y} - ry;
        near.push_back({static_cast<std::uint64_t>(dx * dx) + static_cast<std::uint64_t>(dy * dy), ship});
    }
    if (near.empty()) return nullptr;
    // Sorted anew on each click, so carts that move can change places in the round. The stable
    // sort leaves carts at equal distance in the order of the id list, which keeps them from being
    // skipped or repeated.
    std::stable_sort(near.begin(), near.end(),
                     [](const Near& a, const Near& b) { return a.distance < b.distance; });
    const sim::Ship* chosen = near[cart_counter % near.size()].ship;
    ++cart_counter;
    return chosen;
}

void CityPanel::picked(std::uint32_t x, std::uint32_t y, const Selection& selection,
                       const PanelContext& context, std::vector<sim::Command>& orders) {
    // Both flags are cleared before the returns below, so a pick without an order still ends and
    // cannot make a later one ask for another cart.
    picking_cart = false;
    const bool another = std::exchange(another_cart, false);
    // A spectator's pick would read as "any owner".
    if (context.player == sim::kNoPlayer) return;
    const sim::City* city = panel_detail::city_at(selection, context);
    if (city == nullptr) return;
    const auto [from_x, from_y] = panel_detail::map_position(selection, context);
    sim::CartRequest order;
    order.player = context.player;
    order.island = city->island;
    order.city = city->number;
    // Coordinates are capped at 65535, as a plain cast would wrap 70000 round to 4464.
    order.to_x = static_cast<std::uint16_t>(std::min<std::uint32_t>(x, 0xFFFF));
    order.to_y = static_cast<std::uint16_t>(std::min<std::uint32_t>(y, 0xFFFF));
    order.from_x = static_cast<std::uint16_t>(std::min<std::uint32_t>(from_x, 0xFFFF));
    order.from_y = static_cast<std::uint16_t>(std::min<std::uint32_t>(from_y, 0xFFFF));
    order.another = another;
    orders.emplace_back(order);
}

void CityPanel::choose_click(std::int32_t id, const sim::City& city, const PanelContext& context,
                             std::vector<sim::Command>& orders) {
    if (stock.turn_page(id)) return;
    const std::optional<std::uint8_t> ware = stock.ware_of(id);
    if (!ware) return;
    // A click on an entry with ware 0 closes the chooser too, but sends nothing.
    choosing = false;
    if (*ware == 0) return;
    // The mode is 2 - side, as in trade_event; kUntrade sends mode 0.
    orders.emplace_back(trade_setting(city, context, *ware, static_cast<std::uint8_t>(2 - side)));
    // The order has only been added to the list, so the city may not show the trade yet. Counting
    // the listed wares ahead of this one in goods.wares gives the row it will take: with the wares
    // at places 2 and 7 listed, one at place 5 gets slot 1.
    std::int32_t before = 0;
    for (const std::uint8_t w : context.world().goods.wares) {
        if (w == *ware) break;
        const sim::City::Trade* trade = trade_of(city, w);
        if (trade != nullptr && side_flag(*trade, side)) ++before;
    }
    slot = before;
}

void CityPanel::trade_event(const ui::PanelEvent& event, const sim::City& city, const PanelContext& context,
                            std::vector<sim::Command>& orders) {
    const bool click = event.kind == ui::PanelEvent::Kind::click;
    const std::vector<std::uint8_t> list = wares(city, context.world().goods);
    const auto length = static_cast<std::int64_t>(list.size());
    if (click && event.id == kTradeName) {
        context.start_rename(NameTarget::of(city), orders);
        return;
    }
    if (click && event.id >= kSlotButton && event.id < kSlotButton + kTradeSlots) {
        slot = event.id - kSlotButton;
        const auto slots = static_cast<std::int64_t>(side_slots(city, context, side));
        // An empty row within the side's slots opens the chooser; a row with a ware is merely
        // selected.
        if (slot >= length && slot < slots) choosing = true;
        return;
    }
    // The controls below act on the ware in the chosen slot, and an empty row has none.
    if (slot >= length) return;
    const std::uint8_t ware = list[static_cast<std::size_t>(slot)];
    const sim::City::Trade* trade = trade_of(city, ware);
    if (trade == nullptr) return;
    const auto mode = static_cast<std::uint8_t>(2 - side);
    const std::int64_t price = side_price(*trade, side);
    const std::int64_t base = context.world().goods.price(ware);
    const std::int64_t lowest = panel_detail::lowest_price(base);
    const auto send_price = [&](std::int64_t wanted) {
        sim::TradeSetting order = trade_setting(city, context, ware, mode);
        // Holds the price within the order's 16 bits instead of letting it wrap.
        order.price = static_cast<std::uint16_t>(std::clamp<std::int64_t>(wanted, 0, 0xFFFF));
        orders.emplace_back(order);
    };
    if (click && event.id == kUntrade) {
        orders.emplace_back(trade_setting(city, context, ware, 0));
    } else if (event.kind == ui::PanelEvent::Kind::slide && event.id == kPriceSlider) {
        // Position 0 gives 300/1024 of the base and 724 the full base, rounded down: with base
        // 100, positions 0, 362 and 724 give 29, 64 and 100.
        const std::int64_t wanted = base * (trade_page.slider(kPriceSlider, 0, kPriceSteps) + 300) / 1024;
        // Several positions can stand for the same price, so a slide sends an order just when the
        // price differs from the simulation's.
        if (wanted != price) send_price(wanted);
    } else if (event.kind == ui::PanelEvent::Kind::slide && event.id == kAmountSlider) {
        // The slider takes an i32 range, so the capacity is held between 1 and that type's largest
        // value.
        const std::int64_t capacity =
            std::clamp<std::int64_t>(city.capacity, 1, std::numeric_limits<std::int32_t>::max());
        const std::int64_t wanted = trade_page.slider(kAmountSlider, 1, static_cast<std::int32_t>(capacity));
        if (wanted != side_amount(*trade, side)) {
            sim::TradeSetting order = trade_setting(city, context, ware, mode);
            order.amount = static_cast<std::uint32_t>(std::max<std::int64_t>(wanted, 0));
            orders.emplace_back(order);
        }
    } else if (click && (event.id == kCheaper || event.id == kDearer)) {
        // Steps the price by 1 and keeps it between lowest and base. std::clamp needs a lower
        // bound that does not exceed the upper one, which max(lowest, base) ensures for a base
        // under the lowest price. With price and base both 100, kDearer sends 100 again.
        send_price(std::clamp(price + (event.id == kDearer ? 1 : -1), lowest, std::max(lowest, base)));
    }
}

void CityPanel::stock_click(std::int32_t id, const sim::City& city, const PanelContext& context) {
    const std::optional<std::uint8_t> ware = stock.ware_of(id);
    // The goods window opens for the player's own cities alone; in another owner's city a click on
    // a ware does nothing.
    if (!ware || *ware == 0 || city.owner != context.player) return;
    PanelRequest open;
    open.kind = PanelRequest::goods_window;
    open.ware = *ware;
    open.island = city.island;
    request = open;
}

// A stock below 32 is not one whole unit, so the name stands alone; a stock of 70 is given as 2.
std::string CityPanel::ware_text(const sim::City& city, const PanelContext& context,
                                 std::uint8_t ware) const {
    const std::uint32_t stocked = panel_detail::stock_of(city, ware);
    const std::string name = context.text("WARE", ware);
    if (stocked < 32) return name;
    return ui::format_text(context.text("GAME", 50),
                           {static_cast<long long>(stocked / 32), std::string_view(name)});
}

std::optional<std::string> CityPanel::help(std::int32_t gadget, const Selection& selection,
                                           const PanelContext& context) const {
    const sim::City* city = panel_detail::city_at(selection, context);
    if (city == nullptr) return std::nullopt;
    const auto bar = [&](std::size_t line) { return panel_detail::bar_line(context, line); };
    // The same test as in panel(), so the gadget id is looked up in the panel that is in view.
    if (page == kStockPage || (page == kTradePage && choosing)) {
        const std::optional<std::uint8_t> ware = stock.ware_of(gadget);
        if (!ware || *ware == 0) return std::nullopt;
        std::string text = ware_text(*city, context, *ware);
        // The trend goes with the stock page; the chooser leaves it out. An empty trend reads as
        // 0.
        if (page == kStockPage) {
            std::string trend = panel_detail::StockList::trend_text(*city, *ware);
            if (trend.empty()) trend = "0";
            text += " - " + ui::tr("stats.kontor_help", {trend, "5"});
        }
        return text;
    }
    if (page == kCityPage) {
        switch (gadget) {
            case kCityName:
                return bar(11);
            case kToSell:
                return bar(151);
            case kToBuy:
                return bar(152);
            case kToStock:
                return bar(153);
            case kLock:
                return bar(city->material_lock ? 155 : 154);
            case kCarts: {
                const std::size_t carts =
                    sim::trade_carts_of(context.world(), context.player, city->island).size();
                if (carts == 0) return bar(156);
                if (cart_more(context, *city, carts)) return ui::tr("city.cart_more", {bar(157)});
                return bar(157);
            }
            default:
                return std::nullopt;
        }
    }
    // Texts that differ by list are found by adding the side to a line number, so their order in
    // the text tables depends on the values of kSellList and kBuyList.
    const std::size_t s = side;
    const std::vector<std::uint8_t> list = wares(*city, context.world().goods);
    const bool selected = slot < static_cast<std::int64_t>(list.size());
    if (gadget == kTradeName) return bar(11);
    if (gadget == kAmountSlider) {
        if (!selected) return std::nullopt;
        const std::uint8_t ware = list[static_cast<std::size_t>(slot)];
        const sim::City::Trade* trade = trade_of(*city, ware);
        const long long amount = trade != nullptr ? side_amount(*trade, side) / 32 : 0;
        const std::string name = context.text("WARE", ware);
        return ui::format_text(context.text("GAME", 59 + s), {std::string_view(name), amount});
    }
    if (gadget == kUntrade) return bar(35 + s);
    if (gadget == kCheaper) return bar(37 + s);
    if (gadget == kDearer) return bar(39 + s);
    if (gadget == kPriceSlider) return bar(43 + s);
    if (gadget >= kSlotButton && gadget < kSlotButton + kTradeSlots) {
        const auto i = static_cast<std::size_t>(gadget - kSlotButton);
        // A row with a ware gives its name and stock, and an empty row the general line for this
        // side.
        if (i < list.size()) return ware_text(*city, context, list[i]);
        return bar(41 + s);
    }
    return std::nullopt;
}

}  // namespace tavro::app
