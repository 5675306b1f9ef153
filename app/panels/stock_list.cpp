/*
 * Fills the goods displays of a town. StockList pages through the wares with stock, trade settings
 * and recent trend, while TradeLists gathers the wares the town buys or sells and the amounts
 * still open. Both remember at refresh which ware stands behind which gadget, and ware_of answers
 * from that memory, so a refresh must come before clicks or help are resolved. StockList adds
 * gadgets of its own to the layout before the panel is built from it. The city plate helpers
 * choose a picture by whether the town's owner is a native.
 */
#include "app/panels/stock_list.h"

#include <algorithm>
#include <limits>

#include "app/windows/display_names.h"
#include "app/windows/goods_window.h"
#include "assets/goods.h"
#include "halvkit/core/saturate.h"
#include "sim/simulation.h"
#include "sim/world/faction.h"
#include "sim/world/world.h"
#include "ui/format_text.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace panel_detail {
namespace {

// Each number is the first of a run of ids: entry i of a list uses base + i for its icon, bar and
// button.
constexpr std::int32_t kBuyIcons = 53011, kBuyBars = 53031, kBuyButtons = 53051;
constexpr std::int32_t kSellIcons = 53071, kSellBars = 53081, kSellButtons = 53091;
// How many entries of each list have gadgets. The lists themselves may grow longer.
constexpr std::int32_t kBuyShown = 11, kSellShown = 8;
constexpr std::uint32_t kTrendMinutes = 5;

using halvkit::core::clamp_i32;

// Saturates instead of wrapping, as a text offset holds only 16 bits: 40000 becomes 32767.
std::int16_t clamp16(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// The generated gadgets of one stock slot: the trend's box and its two texts.
void add_trend_gadgets(assets::GadgetLayout& layout, const assets::Gadget& slot, std::int32_t i) {
    // Held in 64 bits so that the sums below cannot overflow before they are clamped.
    const std::int64_t x = slot.position[0];
    const std::int64_t y = slot.position[1];
    const std::int64_t h = slot.size[1];
    assets::Gadget box;
    box.id = StockList::kTrendBox + i;
    box.kind = 8;
    // Puts the box near the slot's lower edge: a slot at y 100 with height 60 gets it at 100 + 60
    // - 15 = 145.
    box.position = {clamp_i32(x + 2), clamp_i32(y + h - 15)};
    box.size = {38, 13};
    box.no_select = true;
    box.alpha_flag = true;
    layout.gadgets.push_back(box);
    // Both texts lie in the same place and differ in id and colour. show_slot makes at most one of
    // them visible, depending on the direction of the trend.
    for (const auto& [id, colour] :
         {std::pair{StockList::kTrendUp + i, 14}, std::pair{StockList::kTrendDown + i, 15}}) {
        assets::Gadget text;
        text.id = id;
        text.kind = 5;
        text.colour = {colour, colour};
        text.position = {clamp_i32(x), clamp_i32(y)};
        text.size = {40, clamp_i32(h)};
        text.no_select = true;
        text.position_offset = {4, clamp16(h - 3)};
        text.block = 1;
        layout.gadgets.push_back(text);
    }
}

assets::GadgetLayout extended(assets::GadgetLayout layout) {
    for (std::int32_t i = 0; i < StockList::kSlots; ++i) {
        if (const assets::Gadget* slot = layout.find(StockList::kIcon + i)) {
            // A copy is needed because add_trend_gadgets appends to the same vector; growth may
            // move its elements and leave slot dangling.
            const assets::Gadget copy = *slot;
            add_trend_gadgets(layout, copy, i);
        }
    }
    if (const assets::Gadget* title = layout.find(StockList::kTitle)) {
        // The page control starts as a copy of the title, so it shares its place, but it is made
        // selectable and its text offset is moved to the title's width less 4. The title is last
        // read before push_back can invalidate it.
        assets::Gadget turn = *title;
        turn.id = StockList::kPageTurn;
        turn.kind = 7;
        turn.no_select = false;
        turn.menu_flag = true;
        turn.position_offset[0] = clamp16(std::int64_t{title->size[0]} - 4);
        layout.gadgets.push_back(turn);
    }
    return layout;
}

std::int32_t empty_ware_sprite(const assets::GadgetLayout& layout) {
    return clamp_i32(std::int64_t{layout.constant("GFXWARELEER").value_or(188)} + 5);
}

}  // namespace

// Cities may hold fewer entries than there are wares, so this and the two lookups below check the
// index; here the result is null, there it is 0.
const sim::City::Trade* trade_of(const sim::City& city, std::uint32_t ware) {
    return ware < city.trade.size() ? &city.trade[ware] : nullptr;
}

std::uint32_t stock_of(const sim::City& city, std::uint32_t ware) {
    return ware < city.stock.size() ? city.stock[ware] : 0;
}

std::uint32_t reserved_of(const sim::City& city, std::uint32_t ware) {
    return ware < city.reserved.size() ? city.reserved[ware] : 0;
}

// The bottom of the price scale, 300/1024 or about 29 percent of the base price, rounded down: a
// base of 100 gives 29.
std::int64_t lowest_price(std::int64_t base) {
    return base * 300 / 1024;
}

// Sorts a price into five steps, 0 to 4, between the lowest price and the base. With base 100 the
// span is 100 - 29 = 71; price 64 gives (5 * 35 - 1) / 71 = 2 and price 100 gives 354 / 71 = 4.
// Prices outside the span are clamped to the end steps.
std::int32_t price_level(std::int64_t price, std::int64_t base) {
    const std::int64_t low = lowest_price(base);
    std::int64_t d = base - low;
    // A base price of 0 leaves no span, and the division below would fail.
    if (d < 2) d = 1;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>((5 * (price - low) - 1) / d, 0, 4));
}

// Limits the range to 1 up to the 32-bit maximum, so a caller's zero or oversized range never
// reaches the slider. The value is passed on unchanged.
void set_bar(ui::Panel& panel, std::int32_t id, std::int64_t value, std::int64_t range) {
    const std::int32_t r = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(range, 1, std::numeric_limits<std::int32_t>::max()));
    panel.set_slider(id, 1, value, r);
}

StockList::StockList(assets::GadgetLayout layout) : panel(extended(std::move(layout)), 1.0) {
    // The layout argument has been moved from by now, so everything is read back from the panel,
    // which also holds the added gadgets.
    const assets::GadgetLayout& l = panel.layout();
    ware_sheet = l.constant("GFXWARE").value_or(192);
    empty_sprite = empty_ware_sprite(l);
    const assets::Gadget* price = l.find(kPrice);
    price_base = price != nullptr ? price->graphic : 634;
    for (const std::int32_t hidden : {44171, kPageTurn, 44134, 44164}) panel.set_hidden(hidden, true);
}

void StockList::refresh(const sim::City& city, const assets::Goods& goods, bool choosing, bool show_trend) {
    panel.set_text(kTitle, city_name(city));
    const std::uint64_t n = goods.wares.size();
    // Rounds up without adding an empty page: with at least 24 wares, exactly 2 * kSlots of them
    // give (2 * kSlots - 1) / kSlots + 1 = 2 pages.
    page_count = n >= 24 ? (n - 1) / kSlots + 1 : 1;
    // The ware list may have become shorter since the page was turned; the last page is then
    // shown.
    if (page >= page_count) page = page_count - 1;
    for (std::int32_t i = 0; i < kSlots; ++i) {
        const std::uint64_t entry = page * kSlots + static_cast<std::uint64_t>(i);
        // Ware 0 marks a slot with nothing in it, both for show_slot and for ware_of.
        wares[static_cast<std::size_t>(i)] = entry < n ? goods.wares[entry] : 0;
    }
    panel.set_visible(kPageTurn, n > kSlots);
    if (page_count > 1) {
        panel.set_text(kPageTurn, std::to_string(page + 1) + "/" + std::to_string(page_count) + " >");
    }
    // At least 1, as it is the range of the bars.
    const std::int64_t capacity = std::max<std::int64_t>(1, city.capacity);
    const bool trends = show_trend && !choosing;
    for (std::int32_t i = 0; i < kSlots; ++i) show_slot(i, city, goods, trends, capacity);
    // While a ware is being chosen, an extra entry with the empty picture stands for "no ware".
    panel.set_visible(44044, choosing);
    panel.set_visible(kNoWare, choosing);
    if (choosing) panel.set_graphic(44044, empty_sprite, 0, std::nullopt);
    for (const std::int32_t hidden : {44074, 44134, 44164}) panel.set_hidden(hidden, true);
}

void StockList::show_slot(std::int32_t i, const sim::City& city, const assets::Goods& goods, bool trends,
                          std::int64_t capacity) {
    const std::uint8_t w = wares[static_cast<std::size_t>(i)];
    // An empty text means no trend, and then the box and both texts are hidden.
    const std::string t = w != 0 && trends ? trend_text(city, w) : std::string();
    panel.set_visible(kTrendBox + i, !t.empty());
    // The sign at the front decides the direction; a text that is not empty and lacks a plus goes
    // to the downward gadget.
    const bool up = !t.empty() && t.front() == '+';
    panel.set_visible(kTrendUp + i, up);
    panel.set_visible(kTrendDown + i, !up && !t.empty());
    panel.set_text(up ? kTrendUp + i : kTrendDown + i, t);
    panel.set_visible(kIcon + i, true);
    panel.set_visible(kButton + i, w != 0);
    panel.set_visible(kStockBar + i, w != 0);
    // The icon stays as an empty picture, but the bar and price left by an earlier page must be
    // hidden, and there is no ware to look up below.
    if (w == 0) {
        panel.set_graphic(kIcon + i, empty_sprite, 0, std::nullopt);
        panel.set_hidden(kAmountBar + i, true);
        panel.set_hidden(kPrice + i, true);
        return;
    }
    panel.set_graphic(kIcon + i, ui::ware_sprite(ware_sheet, goods, w), 0, std::nullopt);
    set_bar(panel, kStockBar + i, stock_of(city, w), capacity);
    const sim::City::Trade* trade = trade_of(city, w);
    const bool traded = trade != nullptr && (trade->buy != 0 || trade->sell != 0);
    panel.set_visible(kAmountBar + i, traded);
    panel.set_visible(kPrice + i, traded);
    if (!traded) return;
    // If a ware is both bought and sold, buying wins: the bar then marks the level to buy up to,
    // otherwise the stock to keep.
    const bool buys = trade->buy != 0;
    set_bar(panel, kAmountBar + i, buys ? trade->buy_up_to : trade->keep, capacity);
    const std::int32_t level = price_level(buys ? trade->buy_price : trade->sell_price, goods.price(w));
    // Five pictures for buying are followed by five for selling: with a base of 634, a selling
    // price at level 2 shows 634 + 5 + 2 = 641.
    panel.set_graphic(kPrice + i, clamp_i32(std::int64_t{price_base} + (buys ? 0 : 5) + level), 0,
                      std::nullopt);
}

// Two results must be kept apart: 0 is the deliberate choice of "no ware", while nullopt means the
// gadget stands for no choice, as with the button of an empty slot.
std::optional<std::uint8_t> StockList::ware_of(std::int32_t gadget) const {
    if (gadget >= kButton && gadget < kButton + kSlots) {
        const std::uint8_t w = wares[static_cast<std::size_t>(gadget - kButton)];
        if (w != 0) return w;
        return std::nullopt;
    }
    if (gadget == kNoWare) return std::uint8_t{0};
    return std::nullopt;
}

bool StockList::turn_page(std::int32_t gadget) {
    if (gadget != kPageTurn || page_count <= 1) return false;
    // Wraps from the last page to the first. Only the number changes here; the slots and their
    // wares follow at the next refresh, which callers need to run after a true result.
    page = (page + 1) % page_count;
    return true;
}

std::string StockList::trend_text(const sim::City& city, std::uint8_t ware) {
    const sim::FlowTotals totals = city.ledger.totals(ware, kTrendMinutes);
    const std::uint64_t in = totals.in();
    const std::uint64_t out = totals.out();
    // The difference of two unsigned sums, saturated into the signed range.
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The smaller sum is taken from the larger, so the unsigned subtraction cannot wrap, and the
    // sign is added afterwards: 100 in and 130 out give -30.
    const std::int64_t change = in >= out ? static_cast<std::int64_t>(std::min(in - out, kMax))
                                          : -static_cast<std::int64_t>(std::min(out - in, kMax));
    std::string text = GoodsWindow::rate_text(change, totals.minutes, true);
    // A rate that comes out as nothing is turned into an empty text, which makes show_slot hide
    // the trend.
    if (text == "0" || text == "-") text.clear();
    return text;
}

TradeLists::TradeLists(assets::GadgetLayout layout) : panel(std::move(layout), 1.0) {
    // The plates are looked up once here, so refresh need not search the layout each time.
    plates = city_plates(panel);
    ware_sheet = panel.layout().constant("GFXWARE").value_or(192);
    empty_sprite = empty_ware_sprite(panel.layout());
}

void TradeLists::refresh(const sim::City& city, const PanelContext& context) {
    set_city_plate(panel, plates, city, context);
    panel.set_text(53002, city_name(city));
    panel.set_text(53003, context.text("GAME", 36));
    panel.set_text(53004, context.text("GAME", 35));
    const assets::BuildingType* kontor =
        context.buildings != nullptr ? sim::kontor_of(context.world(), *context.buildings, city) : nullptr;
    // Index 1 holds the slots for buying and index 0 those for selling. Without a kontor type both
    // are 0, and only wares actually traded are shown.
    const std::uint32_t buy_slots = kontor != nullptr ? kontor->max_ware[1] : 0;
    const std::uint32_t sell_slots = kontor != nullptr ? kontor->max_ware[0] : 0;
    fill(buy_list, {kBuyIcons, kBuyBars, kBuyButtons, kBuyShown}, true, buy_slots, city, context);
    fill(sell_list, {kSellIcons, kSellBars, kSellButtons, kSellShown}, false, sell_slots, city, context);
}

void TradeLists::fill(std::vector<std::uint8_t>& list, const ListGadgets& gadgets, bool buying,
                      std::uint32_t slots, const sim::City& city, const PanelContext& context) {
    const assets::Goods& goods = context.world().goods;
    // Rebuilt from nothing in the order of goods.wares. An entry's place in the list is also its
    // gadget's place, which ware_of depends on.
    list.clear();
    for (const std::uint8_t w : goods.wares) {
        const sim::City::Trade* trade = trade_of(city, w);
        if (trade != nullptr && (buying ? trade->buy : trade->sell) != 0) list.push_back(w);
    }
    const std::int64_t capacity = std::max<std::int64_t>(1, city.capacity);
    for (std::int32_t i = 0; i < gadgets.shown; ++i) {
        const auto at = static_cast<std::uint32_t>(i);
        const bool listed = at < list.size();
        // With 3 slots and 2 listed wares, entries 0 and 1 show a ware with its bar, entry 2 an
        // empty picture without one, and the rest are hidden. Listed wares beyond the slot count
        // still appear.
        panel.set_visible(gadgets.icons + i, at < slots || listed);
        panel.set_visible(gadgets.buttons + i, at < slots || listed);
        panel.set_visible(gadgets.bars + i, listed);
        if (listed) {
            const std::uint8_t w = list[at];
            panel.set_graphic(gadgets.icons + i, ui::ware_sprite(ware_sheet, goods, w), 0, std::nullopt);
            // The open amount can exceed the storage capacity, so it is cut to the bar's range.
            set_bar(panel, gadgets.bars + i, std::min<std::int64_t>(capacity, amount(city, w, buying)),
                    capacity);
        } else if (at < slots) {
            panel.set_graphic(gadgets.icons + i, empty_sprite, 0, std::nullopt);
        }
    }
}

std::uint32_t TradeLists::amount(const sim::City& city, std::uint8_t ware, bool buying) {
    const sim::City::Trade* trade = trade_of(city, ware);
    if (trade == nullptr) return 0;
    const std::int64_t stock = stock_of(city, ware);
    const std::int64_t reserved = reserved_of(city, ware);
    // Reserved goods do not count as available: they raise what is to be bought and lower what may
    // be sold. With stock 320 and 64 reserved, buying up to 640 leaves 64 + 640 - 320 = 384, and
    // selling down to 128 leaves 320 - 64 - 128 = 128. Signed 64 bits let the result go below
    // zero.
    const std::int64_t left = buying ? reserved + trade->buy_up_to - stock : stock - reserved - trade->keep;
    // Less than one whole unit, 32 parts, counts as nothing; this also catches negative results.
    if (left < 32) return 0;
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(left, std::numeric_limits<std::uint32_t>::max()));
}

// The flag in the result is true for buying. Buttons past the end of their list, such as those of
// empty slots, yield nothing.
std::optional<std::pair<std::uint8_t, bool>> TradeLists::ware_of(std::int32_t gadget) const {
    if (gadget >= kBuyButtons && gadget < kBuyButtons + kBuyShown) {
        const auto i = static_cast<std::size_t>(gadget - kBuyButtons);
        if (i < buy_list.size()) return std::pair{buy_list[i], true};
    }
    if (gadget >= kSellButtons && gadget < kSellButtons + kSellShown) {
        const auto i = static_cast<std::size_t>(gadget - kSellButtons);
        if (i < sell_list.size()) return std::pair{sell_list[i], false};
    }
    return std::nullopt;
}

std::optional<std::string> TradeLists::help(std::int32_t gadget, const sim::City& city,
                                            const PanelContext& context) const {
    const auto listed = ware_of(gadget);
    if (!listed) return std::nullopt;
    const auto [ware, buying] = *listed;
    const sim::City::Trade* trade = trade_of(city, ware);
    const long long price = trade == nullptr ? 0 : (buying ? trade->buy_price : trade->sell_price);
    const std::string name = context.text("WARE", ware);
    // The ware comes from the last refresh, but the amount is worked out anew from the city, in
    // whole units: 384 is given as 12.
    return ui::format_text(context.text("GAME", 58), {static_cast<long long>(amount(city, ware, buying) / 32),
                                                      std::string_view(name), price});
}

std::vector<std::int32_t> city_plates(const ui::Panel& panel) {
    std::vector<std::int32_t> plates;
    const std::optional<std::int32_t> plate = panel.layout().constant("GFXOVERHEAD");
    if (!plate) return plates;
    const auto& gadgets = panel.layout().gadgets;
    for (std::size_t k = 0; k < gadgets.size(); ++k) {
        const assets::Gadget& g = gadgets[k];
        if (g.kind != 2 || g.graphic != *plate) continue;
        // When several gadgets share an id, only the one the panel finds under it is kept, so each
        // id is listed at most once.
        if (panel.find(g.id) != &g) continue;
        plates.push_back(g.id);
    }
    return plates;
}

void set_city_plate(ui::Panel& panel, std::span<const std::int32_t> plates, const sim::City& city,
                    const PanelContext& context) {
    // A non-empty list from city_plates implies that the layout has the constant and the gadgets,
    // which the unchecked dereferences below rely on. The ids must therefore come from this same
    // panel.
    if (plates.empty()) return;
    const std::int32_t plate = *panel.layout().constant("GFXOVERHEAD");
    // A city owner without a player record counts as no native.
    const sim::World& world = context.world();
    const bool natives = city.owner < world.players.size() &&
                         world.behaviour_of_player(city.owner) == sim::FactionBehaviour::natives;
    // The picture for natives lies four places after the normal one.
    const std::int32_t picture = natives ? clamp_i32(std::int64_t{plate} + 4) : plate;
    for (const std::int32_t id : plates) {
        const assets::Gadget* g = panel.find(id);
        panel.set_graphic(id, picture, g->press_step, std::nullopt);
    }
}

// Searches the layout on every call; holders of a stored plate list use the overload above.
void set_city_plate(ui::Panel& panel, const sim::City& city, const PanelContext& context) {
    set_city_plate(panel, city_plates(panel), city, context);
}

}  // namespace panel_detail

void ForeignKontorPanel::refresh(const Selection& selection, const PanelContext& context) {
    // When the selection has no city, the lists keep what they last showed.
    if (const sim::City* city = panel_detail::city_at(selection, context)) lists.refresh(*city, context);
}

std::optional<std::string> ForeignKontorPanel::help(std::int32_t gadget, const Selection& selection,
                                                    const PanelContext& context) const {
    const sim::City* city = panel_detail::city_at(selection, context);
    if (city == nullptr) return std::nullopt;
    return lists.help(gadget, *city, context);
}

}  // namespace tavro::app
