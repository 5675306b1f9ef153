/*
 * Lays out the editor panel's pages for a city's name, stock and trade and for a ship's cargo and
 * route, and turns presses on them into requests. The layout methods read the model, draw the form
 * and correct page, scroll and chosen rows that no longer fit; a page whose subject is gone falls
 * back to another one. A press comes back as a control id, from which the press methods work out
 * row and action by the same id ranges and the same scroll that the layout used. They never change
 * the model: they answer an EditorRequest with the new value, or nothing when only the page or the
 * chosen row moves.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using CityShipTone = ui::Form::Tone;
using CityShipKind = EditorRequest::Kind;

// Amounts are in 1/32 t: a click steps 10 t, a right click 1 t.
constexpr std::uint32_t kCityShipAmountStep = 320;
constexpr std::uint32_t kCityShipFineAmountStep = 32;
// Price step of a left click; a right click moves by 1.
constexpr std::uint32_t kCityShipPriceStep = 10;
constexpr std::size_t kCityShipNameBytes = 40;
// Also the width of an id range: row ids start 20 apart, so a 21st row would run into the next
// control's ids.
constexpr std::int64_t kCityShipMostRows = 20;
// The three controls of a hold have ids 20 apart, which makes this the most holds that can be told
// apart.
constexpr std::uint64_t kCityShipMostHolds = 20;
// Must stay at 10 or below, because press_ship_route reads the row from the last digit of the id.
constexpr std::uint64_t kCityShipMostEntries = 8;
// What the rows of a page leave free under them: the back button's room.
constexpr std::int32_t kCityShipBottomRoom = 42;

// Ids 120 to 139 are "-" and 140 to 159 are "+", one for each row shown.
constexpr std::int32_t kCityShipGoodsMinusId = 120;
constexpr std::int32_t kCityShipGoodsPlusId = 140;
// Ids 100 to 119, one for each row shown.
constexpr std::int32_t kCityShipTradeRowId = 100;
constexpr std::int32_t kCityShipSellId = 176;
constexpr std::int32_t kCityShipBuyId = 177;
constexpr std::int32_t kCityShipTradeResetId = 178;
constexpr std::int32_t kCityShipWareBackId = 179;
constexpr std::int32_t kCityShipPriceMinusId = 184;
constexpr std::int32_t kCityShipPricePlusId = 185;
constexpr std::int32_t kCityShipLimitMinusId = 186;
constexpr std::int32_t kCityShipLimitPlusId = 187;
// The hold ids run in three blocks, ware, "-" and "+", and press_ship_cargo tells them apart by
// their lower ends, so the blocks must stay in this rising order.
constexpr std::int32_t kCityShipHoldWareId = 1010;
constexpr std::int32_t kCityShipHoldMinusId = 1030;
constexpr std::int32_t kCityShipHoldPlusId = 1050;
constexpr std::int32_t kCityShipRunningId = 1071;
constexpr std::int32_t kCityShipStopId = 1072;
constexpr std::int32_t kCityShipStopCityId = 1073;
// The four blocks of entry ids each start at a multiple of 10, which the decoding in
// press_ship_route depends on.
constexpr std::int32_t kCityShipEntryWareId = 1080;
constexpr std::int32_t kCityShipEntryUnloadId = 1090;
constexpr std::int32_t kCityShipEntryMinusId = 1100;
constexpr std::int32_t kCityShipEntryPlusId = 1110;
constexpr std::int32_t kCityShipSelectionBackId = 89;

// The shift divides by 32 and drops the rest: an amount of 100 shows as 3.
std::string city_ship_tons(std::uint32_t amount) {
    return ui::tr("editor.city.tons", {std::to_string(amount >> 5)});
}

// `forward` is true for a left click, which takes the large step.
std::uint32_t city_ship_amount_step(bool forward) {
    return forward ? kCityShipAmountStep : kCityShipFineAmountStep;
}

// "-": down to a multiple of the step, or a whole step from one; never
// below 0.
std::uint32_t city_ship_step_down(std::uint32_t value, std::uint32_t step) {
    // With a step of 320, 700 first drops to 640 and then to 320, while 100 drops to 0. The step
    // must not be 0.
    const std::uint32_t rest = value % step;
    if (rest != 0) return value - rest;
    return value >= step ? value - step : 0;
}

// "+": the next multiple of the step, at most `most`; formed in 64 bits so
// that no amount near the top wraps round.
std::uint32_t city_ship_step_up(std::uint32_t value, std::uint32_t step, std::uint32_t most) {
    // With a step of 320, both 640 and 700 go to 960, or to 800 when `most` is 800. A value
    // already above `most` comes down to it.
    const std::uint64_t next = (std::uint64_t{value} / step + 1) * step;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(next, most));
}

// Within the bounds even when they are the wrong way round, where
// std::clamp would be undefined: the lower bound wins.
std::uint32_t city_ship_within_bounds(std::uint32_t value, std::uint32_t lowest, std::uint32_t highest) {
    // With bounds of 50 and 40, a value of 45 is first cut to 40 and then raised to 50.
    return std::max(lowest, std::min(value, highest));
}

// Rows of one page: what the height gives, at least 1, at most 20, and no
// more than there are (1 when there are none).
std::uint64_t city_ship_rows_per_page(std::int32_t height, std::int32_t taken, std::int32_t row,
                                      std::uint64_t n) {
    // A height of 600 with 176 taken and rows of 26 leaves 424, which holds 16 rows. A list of 5
    // then gets 5, and an empty one still gets 1, so no caller divides by 0.
    const std::int64_t fit =
        std::clamp<std::int64_t>((std::int64_t{height} - taken) / row, 1, kCityShipMostRows);
    return std::max<std::uint64_t>(1, std::min(static_cast<std::uint64_t>(fit), n));
}

// The first row of the last page at most.
std::uint64_t city_ship_clamped_scroll(std::uint64_t scroll, std::uint64_t n, std::uint64_t rows) {
    // The empty list is answered first because n - 1 would wrap round. With 45 entries and 20 rows
    // the last page starts at 44 - 4 = 40, so a scroll of 60 becomes 40.
    if (n == 0) return 0;
    return std::min(scroll, (n - 1) - ((n - 1) % rows));
}

// A room of 0 counts as having no store, and the stock and trade pages then close.
bool city_ship_city_has_store(const EditorModel& model) {
    return model.city && model.city->room != 0;
}

// A slot is free for the good when it is traded that way already, the
// city is below its limit or has none.
bool city_ship_sell_free(const EditorCity& city, const EditorTrade& trade) {
    // With a limit of 3 and 3 goods sold, a fourth is barred, but the three keep their button so
    // that they can be switched off again.
    return trade.mode == 1 || city.sell_limit == 0 || city.sells < city.sell_limit;
}

bool city_ship_buy_free(const EditorCity& city, const EditorTrade& trade) {
    return trade.mode == 2 || city.buy_limit == 0 || city.buys < city.buy_limit;
}

// Null when there is no city or when the remembered row lies past the end of a list that has
// become shorter.
const EditorTrade* city_ship_chosen_trade(const EditorModel& model, std::uint64_t row) {
    if (!model.city || row >= model.city->trades.size()) return nullptr;
    return &model.city->trades[row];
}

// A hold's or a route entry's position in the wares the ship may carry: 0
// for none (or a ware it may not carry), else 1 + its place in the list.
std::uint64_t city_ship_ware_position(const EditorShip& ship, std::uint8_t ware) {
    // Ware 0 is settled before the search, so a list entry with the good 0 could never be taken
    // for a match.
    if (ware == 0) return 0;
    for (std::size_t i = 0; i < ship.wares.size(); ++i) {
        if (ship.wares[i].good == ware) return i + 1;
    }
    return 0;
}

// The ware after (or before) this one, "none" counting as the place before
// the first ware, wrapping round; null for "none".
const EditorGood* city_ship_next_ware(const EditorShip& ship, std::uint8_t ware, bool forward) {
    // One place more than there are wares, so it is at least 1 and the remainders below are
    // defined. With 3 wares, forward from the third gives place 0 and thus null, and back from
    // "none" gives (0 + 4 - 1) % 4 = 3, the third ware.
    const std::uint64_t places = ship.wares.size() + 1;
    const std::uint64_t at = city_ship_ware_position(ship, ware);
    const std::uint64_t to = forward ? (at + 1) % places : (at + places - 1) % places;
    return to == 0 ? nullptr : &ship.wares[to - 1];
}

// The route page needs stops and at least two cities besides "no stop".
bool city_ship_route_editable(const EditorModel& model) {
    // Both the layout and the press test this first. It also gives city_ship_chosen_stop the stop
    // it needs.
    return model.ship && !model.ship->stops.empty() && model.ship->targets.size() >= 3;
}

// Target 0 is the "no stop" entry, and a target past the list counts as no city as well.
bool city_ship_stop_has_city(const EditorShip& ship, const EditorRouteStop& stop) {
    return stop.target != 0 && stop.target < ship.targets.size();
}

// The ship must have at least one stop, as size() - 1 would wrap round otherwise.
std::uint64_t city_ship_chosen_stop(const EditorShip& ship, std::uint64_t route_row) {
    return std::min<std::uint64_t>(route_row, ship.stops.size() - 1);
}

// The actions used here are 0 to set the stop's city, 1 to replace an entry and 2 to switch the
// route on or off.
EditorRequest city_ship_route_request(std::uint8_t action, std::uint64_t stop) {
    EditorRequest request(CityShipKind::ship_route);
    request.route_action = action;
    request.route_stop = stop;
    return request;
}

// Fills in ware and mode only. press_city_ware then sets the price or the amount, whichever was
// stepped.
EditorRequest city_ship_trade_request(const EditorTrade& trade, std::uint8_t mode) {
    EditorRequest request(CityShipKind::city_trade);
    request.index = trade.good;
    request.trade.ware = trade.good;
    request.trade.mode = mode;
    return request;
}

}  // namespace

// --- City name ---------------------------------------------------------------

void EditorPanel::layout_city_name(const EditorModel& model) {
    if (!model.city) {
        // The page itself is changed, not just what is drawn, so the next press is read as one on
        // the selection page. The other layouts fall back in the same way.
        page = Page::selection;
        return layout_selection(model);
    }
    form.label({left, top + 6, width, 28}, ui::tr("editor.city.rename_title"), ui::Align::left,
               CityShipTone::highlight);
    form.label({left, top + 40, width, 24}, ui::tr("editor.city.name"), ui::Align::left,
               CityShipTone::normal);
    form.field(kTextField, {left, top + 64, width, 32}, text, false);
    // Two buttons with a gap of 6 between them: a width of 206 gives 100 each.
    const std::int32_t hw = (width - 6) / 2;
    // Can be pressed only while the typed text is a valid name of at most kCityShipNameBytes
    // bytes.
    form.button(17, {left, top + 102, hw, 30}, ui::tr("editor.city.rename_ok"),
                sim::valid_name(text, kCityShipNameBytes), false);
    form.button(kCityShipSelectionBackId, {left + hw + 6, top + 102, hw, 30}, ui::tr("editor.cancel"), true,
                false);
}

// --- City stock --------------------------------------------------------------

void EditorPanel::layout_city_goods(const EditorModel& model) {
    if (!city_ship_city_has_store(model)) {
        page = Page::selection;
        return layout_selection(model);
    }
    const EditorCity& city = *model.city;
    form.label({left, top + 6, width, 28}, ui::tr("editor.city.stock_title", {city.name}), ui::Align::left,
               CityShipTone::highlight);
    form.paragraph({left, top + 34, width, 60}, ui::tr("editor.city.room", {std::to_string(city.room >> 5)}),
                   CityShipTone::muted, 20, {});
    const std::uint64_t n = city.goods.size();
    // The 176 are the 98 above the rows and the 70 that the buttons take below them, with 8 to
    // spare.
    const std::uint64_t rows = city_ship_rows_per_page(height, 176, 26, n);
    // Stored in members because later presses depend on them: press_city_goods adds this same
    // scroll to the row of the id. Clamping it here brings a list that has shrunk back to its last
    // page.
    rows_shown = rows;
    scroll = city_ship_clamped_scroll(scroll, n, rows);
    // The second condition ends a last page that is only partly filled.
    for (std::uint64_t i = 0; i < rows && scroll + i < n; ++i) {
        const EditorGood& good = city.goods[scroll + i];
        const auto row = static_cast<std::int32_t>(i);
        const std::int32_t y = top + 98 + 26 * row;
        form.label({left, y, width - 124, 24}, good.name, ui::Align::left, CityShipTone::normal);
        form.label({left + width - 124, y, 64, 24}, city_ship_tons(good.amount), ui::Align::right,
                   CityShipTone::normal);
        // "-" and "+" go dead at the ends, 0 and the city's room, where a step could not move the
        // amount further.
        form.cycle_button(kCityShipGoodsMinusId + row, {left + width - 58, y, 28, 24}, "-", good.amount != 0);
        form.cycle_button(kCityShipGoodsPlusId + row, {left + width - 28, y, 28, 24}, "+",
                          good.amount < city.room);
    }
    // Counted from the full number of rows, so the buttons keep their place on a last page with
    // fewer entries.
    const std::int32_t below = top + 98 + 26 * static_cast<std::int32_t>(rows);
    const std::int32_t hw = (width - 6) / 2;
    form.button(18, {left, below + 4, hw, 30}, ui::tr("editor.previous"), scroll != 0, false);
    form.button(19, {left + hw + 6, below + 4, hw, 30}, ui::tr("editor.next"), scroll + rows < n, false);
    form.button(kCityShipSelectionBackId, {left, below + 40, width, 30}, ui::tr("editor.city.back"), true,
                false);
}

// --- City trade --------------------------------------------------------------

void EditorPanel::layout_city_trade(const EditorModel& model) {
    if (!city_ship_city_has_store(model)) {
        page = Page::selection;
        return layout_selection(model);
    }
    const EditorCity& city = *model.city;
    form.label({left, top + 6, width, 28}, ui::tr("editor.trade.title", {city.name}), ui::Align::left,
               CityShipTone::highlight);
    // The natives are asked about first, so a city with both marks gets their text.
    std::string hint = ui::tr(city.natives   ? "editor.trade.natives"
                              : city.pirates ? "editor.trade.pirates"
                                             : "editor.trade.hint");
    // The slot counts appear as soon as one of the two limits is set. A limit of 0 means there is
    // none, as in city_ship_sell_free.
    if (city.sell_limit != 0 || city.buy_limit != 0) {
        hint += ' ';
        hint += ui::tr("editor.trade.slots", {std::to_string(city.sells), std::to_string(city.sell_limit),
                                              std::to_string(city.buys), std::to_string(city.buy_limit)});
    }
    form.paragraph({left, top + 34, width, 60}, hint, CityShipTone::muted, 20, {});

    const std::uint64_t n = city.trades.size();
    // Takes 212 where the stock page takes 176, since a third line of buttons needs 36 more below
    // the rows.
    const std::uint64_t rows = city_ship_rows_per_page(height, 212, 24, n);
    rows_shown = rows;
    scroll = city_ship_clamped_scroll(scroll, n, rows);
    for (std::uint64_t k = 0; k < rows && scroll + k < n; ++k) {
        const EditorTrade& trade = city.trades[scroll + k];
        const auto row = static_cast<std::int32_t>(k);
        const std::int32_t y = top + 98 + 24 * row;
        // The row carries the id for the click. The entry drawn over it adds only the texts.
        form.row(kCityShipTradeRowId + row, {left, y, width, 22}, false);
        // Stays "-" for a good that is not traded. For natives no price is shown, in keeping with
        // the page of the single good, which offers none to set.
        std::string what = "-";
        if (trade.mode == 1) {
            what = city.natives ? ui::tr("editor.trade.sells")
                                : ui::tr("editor.trade.sells_for", {std::to_string(trade.price)});
        } else if (trade.mode == 2) {
            what = city.natives ? ui::tr("editor.trade.buys")
                                : ui::tr("editor.trade.buys_for", {std::to_string(trade.price)});
        }
        form.entry({left + 4, y, width - 8, 22}, trade.name, std::move(what), CityShipTone::normal,
                   trade.mode == 0 ? CityShipTone::muted : CityShipTone::normal);
    }
    const std::int32_t below = top + 98 + 24 * static_cast<std::int32_t>(rows);
    const std::int32_t hw = (width - 6) / 2;
    form.button(18, {left, below + 4, hw, 30}, ui::tr("editor.previous"), scroll != 0, false);
    form.button(19, {left + hw + 6, below + 4, hw, 30}, ui::tr("editor.next"), scroll + rows < n, false);
    form.button(kCityShipTradeResetId, {left, below + 40, width, 30},
                ui::tr(city.natives ? "editor.trade.village" : "editor.trade.none"), true, false);
    form.button(kCityShipSelectionBackId, {left, below + 76, width, 30}, ui::tr("editor.city.back"), true,
                false);
}

// --- One good of the trade ---------------------------------------------------

void EditorPanel::layout_city_ware(const EditorModel& model) {
    if (!city_ship_city_has_store(model)) {
        page = Page::selection;
        return layout_selection(model);
    }
    // city_good is a place in the trade list, not a good's number, so it has to be looked up again
    // in each model.
    const EditorTrade* chosen = city_ship_chosen_trade(model, city_good);
    if (chosen == nullptr) {
        // The city is still there and only the row is gone, so the page steps back to the list
        // rather than to the selection.
        page = Page::city_trade;
        return layout_city_trade(model);
    }
    const EditorCity& city = *model.city;
    const EditorTrade& trade = *chosen;
    form.label({left, top + 6, width, 28}, trade.name, ui::Align::left, CityShipTone::highlight);
    form.entry({left, top + 36, width, 24}, ui::tr("editor.trade.stock"),
               ui::tr("editor.trade.tons", {std::to_string(trade.stock >> 5)}), CityShipTone::muted,
               CityShipTone::muted);
    const std::int32_t hw = (width - 6) / 2;
    // Each direction is tested for itself: a city with all its selling slots taken can still buy
    // this good.
    const bool can_sell = city_ship_sell_free(city, trade);
    const bool can_buy = city_ship_buy_free(city, trade);
    form.button(kCityShipSellId, {left, top + 66, hw, 30}, ui::tr("editor.trade.sell"), can_sell,
                trade.mode == 1);
    form.button(kCityShipBuyId, {left + hw + 6, top + 66, hw, 30}, ui::tr("editor.trade.buy"), can_buy,
                trade.mode == 2);

    // Mode 1 is selling and 2 is buying. Any other value hides the price and limit rows.
    const bool traded = trade.mode == 1 || trade.mode == 2;
    std::string note;
    if (traded) {
        note = city.natives ? ui::tr("editor.trade.goodwill")
                            : ui::tr("editor.trade.range",
                                     {std::to_string(trade.lowest), std::to_string(trade.highest)});
    } else {
        // Says that the slots are full only when neither direction is free.
        note = ui::tr(!can_sell && !can_buy ? "editor.trade.full" : "editor.trade.off");
    }
    form.paragraph({left, top + 102, width, 60}, note, CityShipTone::muted, 20, {});

    // The back button follows the last row drawn: it sits at 166 when the good is not traded, at
    // 198 for natives, who have no price row, and at 226 otherwise.
    std::int32_t y = top + 166;
    if (traded) {
        if (!city.natives) {
            form.entry({left, y, width - 62, 24}, ui::tr("editor.trade.price"),
                       ui::tr("editor.trade.gold", {std::to_string(trade.price)}), CityShipTone::normal,
                       CityShipTone::normal);
            form.cycle_button(kCityShipPriceMinusId, {left + width - 58, y, 28, 24}, "-",
                              trade.price > trade.lowest);
            form.cycle_button(kCityShipPricePlusId, {left + width - 28, y, 28, 24}, "+",
                              trade.price < trade.highest);
            y = top + 194;
        }
        // One field with two readings: for a good sold it is labelled as what to keep, for a good
        // bought as the limit.
        form.entry({left, y, width - 62, 24},
                   ui::tr(trade.mode == 1 ? "editor.trade.keep" : "editor.trade.limit"),
                   ui::tr("editor.trade.tons", {std::to_string(trade.limit >> 5)}), CityShipTone::normal,
                   CityShipTone::normal);
        form.cycle_button(kCityShipLimitMinusId, {left + width - 58, y, 28, 24}, "-", trade.limit != 0);
        form.cycle_button(kCityShipLimitPlusId, {left + width - 28, y, 28, 24}, "+", trade.limit < city.room);
        y += 32;
    }
    form.button(kCityShipWareBackId, {left, y, width, 30}, ui::tr("editor.trade.back"), true, false);
}

// --- Ship cargo --------------------------------------------------------------

void EditorPanel::layout_ship_cargo(const EditorModel& model) {
    if (!model.ship || model.ship->wares.empty()) {
        page = Page::selection;
        return layout_selection(model);
    }
    const EditorShip& ship = *model.ship;
    form.label({left, top + 6, width, 28}, ui::tr("editor.ship.cargo_title", {ship.name}), ui::Align::left,
               CityShipTone::highlight);
    form.paragraph({left, top + 34, width, 100}, ui::tr("editor.ship.room", {std::to_string(ship.hold >> 5)}),
                   CityShipTone::muted, 20, {});
    // Formed in 64 bits, as is the row test below, so large panel positions can't overflow. The
    // back button ends 34 below the last row, within the 42 kept free.
    const std::int64_t bottom = std::int64_t{top} + height - kCityShipBottomRoom;
    std::int32_t y = top + 138;
    const std::uint64_t holds = std::min<std::uint64_t>(ship.cargo.size(), kCityShipMostHolds);
    // This page has no scrolling, so holds that do not fit are not drawn. With a height of 360 the
    // rows must end by 318, which leaves six, at 138 to 288.
    for (std::uint64_t i = 0; i < holds && std::int64_t{y} + 30 <= bottom; ++i) {
        const EditorGood& hold = ship.cargo[i];
        const auto row = static_cast<std::int32_t>(i);
        const bool has_ware = hold.good != 0;
        form.cycle_button(kCityShipHoldWareId + row, {left, y, width - 126, 26},
                          has_ware ? hold.name : ui::tr("editor.ship.empty"), true);
        form.label({left + width - 124, y, 64, 26}, city_ship_tons(hold.amount), ui::Align::right,
                   CityShipTone::normal);
        // An empty hold has neither "-" nor "+", so a ware has to be chosen before its amount can
        // be changed.
        form.cycle_button(kCityShipHoldMinusId + row, {left + width - 58, y, 28, 26}, "-",
                          has_ware && hold.amount != 0);
        form.cycle_button(kCityShipHoldPlusId + row, {left + width - 28, y, 28, 26}, "+",
                          has_ware && hold.amount < ship.hold);
        y += 30;
    }
    form.button(kCityShipSelectionBackId, {left, y + 4, width, 30}, ui::tr("editor.city.back"), true, false);
}

// --- Ship route --------------------------------------------------------------

void EditorPanel::layout_ship_route(const EditorModel& model) {
    if (!city_ship_route_editable(model)) {
        page = Page::selection;
        return layout_selection(model);
    }
    const EditorShip& ship = *model.ship;
    // Written back to the member, so a ship with fewer stops moves the choice to its last one and
    // the reference below stays in range.
    route_row = city_ship_chosen_stop(ship, route_row);
    const EditorRouteStop& stop = ship.stops[route_row];
    form.label({left, top + 6, width, 28}, ui::tr("editor.ship.route_title", {ship.name}), ui::Align::left,
               CityShipTone::highlight);
    form.paragraph({left, top + 34, width, 60},
                   ui::tr(ship.cart ? "editor.ship.route_note_cart" : "editor.ship.route_note"),
                   CityShipTone::muted, 20, {});
    // The route can be switched only when at least one stop has a city. With none, the button is
    // dead in both directions.
    const bool any_city = std::any_of(ship.stops.begin(), ship.stops.end(), [&](const EditorRouteStop& s) {
        return city_ship_stop_has_city(ship, s);
    });
    form.cycle_button(kCityShipRunningId, {left, top + 98, width, 30},
                      ui::tr(ship.running ? "editor.ship.route_on" : "editor.ship.route_off"), any_city);
    // Counted from 1 for the reader, while route_row counts from 0.
    form.cycle_button(
        kCityShipStopId, {left, top + 134, width, 30},
        ui::tr("editor.ship.route_stop", {std::to_string(route_row + 1), std::to_string(ship.stops.size())}),
        true);
    form.label({left, top + 170, width, 18}, ui::tr("editor.ship.route_city"), ui::Align::left,
               CityShipTone::normal);
    // A target outside the list shows the text of target 0, in line with city_ship_stop_has_city,
    // which counts it as no city.
    const std::string& city = ship.targets[stop.target < ship.targets.size() ? stop.target : 0];
    form.cycle_button(kCityShipStopCityId, {left, top + 188, width, 30}, city, true);

    const bool has_city = city_ship_stop_has_city(ship, stop);
    const std::int64_t bottom = std::int64_t{top} + height - kCityShipBottomRoom;
    std::int32_t y = top + 224;
    const std::uint64_t entries = std::min<std::uint64_t>(stop.entries.size(), kCityShipMostEntries);
    // An entry takes two lines, 56 in all. With a height of 400 the rows must end by 358, so two
    // fit, at 224 and 280.
    for (std::uint64_t k = 0; k < entries && std::int64_t{y} + 56 <= bottom; ++k) {
        const EditorRouteEntry& entry = stop.entries[k];
        const auto row = static_cast<std::int32_t>(k);
        const bool has_ware = entry.ware != 0;
        // Without a city at the stop all four controls of the entry are dead. Without a ware only
        // the ware button works.
        form.cycle_button(kCityShipEntryWareId + row, {left, y, width, 24},
                          has_ware ? entry.name : ui::tr("editor.ship.route_no_ware"), has_city);
        form.cycle_button(kCityShipEntryUnloadId + row, {left + 12, y + 26, width - 138, 24},
                          ui::tr(entry.unload != 0 ? "editor.ship.route_unload" : "editor.ship.route_load"),
                          has_ware && has_city);
        form.label({left + width - 126, y + 26, 64, 24}, city_ship_tons(entry.amount), ui::Align::right,
                   CityShipTone::normal);
        form.cycle_button(kCityShipEntryMinusId + row, {left + width - 58, y + 26, 28, 24}, "-",
                          has_city && has_ware && entry.amount != 0);
        form.cycle_button(kCityShipEntryPlusId + row, {left + width - 28, y + 26, 28, 24}, "+",
                          has_city && has_ware && entry.amount < ship.hold);
        y += 56;
    }
    form.button(kCityShipSelectionBackId, {left, y + 4, width, 30}, ui::tr("editor.city.back"), true, false);
}

// --- Presses -----------------------------------------------------------------

bool EditorPanel::city_ship_press(Page at, std::int32_t id) {
    switch (at) {
        case Page::city_goods:
            // Covers both blocks, 120 to 159.
            return id >= kCityShipGoodsMinusId && id < kCityShipGoodsPlusId + 20;
        case Page::city_trade:
            return (id >= kCityShipTradeRowId && id < kCityShipTradeRowId + 20) ||
                   id == kCityShipTradeResetId;
        case Page::city_ware:
            return (id >= kCityShipSellId && id <= kCityShipWareBackId) ||
                   (id >= kCityShipPriceMinusId && id <= kCityShipLimitPlusId);
        case Page::ship_cargo:
            return id >= kCityShipHoldWareId && id < kCityShipHoldPlusId + 20;
        case Page::ship_route:
            // Also lets the unused ids 1074 to 1079 through, which press_ship_route answers with
            // nothing.
            return id >= kCityShipRunningId && id < kCityShipEntryPlusId + 10;
        default:
            return false;
    }
}

// An empty answer does not mean that nothing happened: the press may have changed the page or the
// chosen stop.
std::optional<EditorRequest> EditorPanel::press_city_ship(std::int32_t id, const EditorModel& model,
                                                          bool forward) {
    switch (page) {
        case Page::city_goods:
            return press_city_goods(id, model, forward);
        case Page::city_trade:
            return press_city_trade(id, model);
        case Page::city_ware:
            return press_city_ware(id, model, forward);
        case Page::ship_cargo:
            return press_ship_cargo(id, model, forward);
        case Page::ship_route:
            return press_ship_route(id, model, forward);
        default:
            return std::nullopt;
    }
}

std::optional<EditorRequest> EditorPanel::press_city_goods(std::int32_t id, const EditorModel& model,
                                                           bool forward) {
    if (!model.city) return std::nullopt;
    // The "+" block lies above the "-" block, so one comparison tells them apart. With a scroll of
    // 20, the id 145 is "+" on entry 25. The id must be one that city_ship_press accepts, as a
    // smaller one would make the difference negative.
    const bool plus = id >= kCityShipGoodsPlusId;
    const std::uint64_t row =
        scroll + static_cast<std::uint64_t>(id - (plus ? kCityShipGoodsPlusId : kCityShipGoodsMinusId));
    if (row >= model.city->goods.size()) return std::nullopt;
    const EditorGood& good = model.city->goods[row];
    const std::uint32_t step = city_ship_amount_step(forward);
    EditorRequest request(CityShipKind::city_goods);
    request.index = good.good;
    // The request carries the finished amount, not the difference, so it can be applied without
    // knowing which button was pressed.
    request.value = plus ? city_ship_step_up(good.amount, step, model.city->room)
                         : city_ship_step_down(good.amount, step);
    return request;
}

std::optional<EditorRequest> EditorPanel::press_city_trade(std::int32_t id, const EditorModel& model) {
    if (!model.city) return std::nullopt;
    // Tested before the row is worked out, because 178 less the first row id would pass for row
    // 78.
    if (id == kCityShipTradeResetId) return EditorRequest(CityShipKind::city_trade_reset);
    const std::uint64_t row = scroll + static_cast<std::uint64_t>(id - kCityShipTradeRowId);
    if (row >= model.city->trades.size()) return std::nullopt;
    // Remembers the place in the whole list, scroll included, for the page of the single good. No
    // request is needed for that.
    city_good = row;
    page = Page::city_ware;
    return std::nullopt;
}

std::optional<EditorRequest> EditorPanel::press_city_ware(std::int32_t id, const EditorModel& model,
                                                          bool forward) {
    // Handled before the trade is looked up, so the way back works even when the good is no longer
    // in the list.
    if (id == kCityShipWareBackId) {
        page = Page::city_trade;
        return std::nullopt;
    }
    const EditorTrade* chosen = city_ship_chosen_trade(model, city_good);
    if (chosen == nullptr) return std::nullopt;
    const EditorTrade& trade = *chosen;
    const bool traded = trade.mode == 1 || trade.mode == 2;
    switch (id) {
        case kCityShipSellId:
        case kCityShipBuyId: {
            const std::uint8_t mode = id == kCityShipSellId ? 1 : 2;
            // Pressing the direction already in force sends mode 0 and ends the trade. Pressing
            // the other one switches over directly.
            return city_ship_trade_request(trade, trade.mode == mode ? 0 : mode);
        }
        case kCityShipPriceMinusId:
        case kCityShipPricePlusId: {
            if (!traded) return std::nullopt;
            const std::uint32_t step = forward ? kCityShipPriceStep : 1;
            const std::uint32_t moved = id == kCityShipPricePlusId
                                            ? city_ship_step_up(trade.price, step, UINT16_MAX)
                                            : city_ship_step_down(trade.price, step);
            EditorRequest request = city_ship_trade_request(trade, trade.mode);
            // The step comes first and the range second: with a highest price of 98, 95 steps to
            // 100 and is cut to 98, and with a lowest of 15, 20 steps down to 10 and is raised to
            // 15.
            request.trade.price =
                static_cast<std::uint16_t>(city_ship_within_bounds(moved, trade.lowest, trade.highest));
            return request;
        }
        case kCityShipLimitMinusId:
        case kCityShipLimitPlusId: {
            if (!traded) return std::nullopt;
            const std::uint32_t step = city_ship_amount_step(forward);
            EditorRequest request = city_ship_trade_request(trade, trade.mode);
            // model.city can be used unchecked, since city_ship_chosen_trade answers null without
            // a city.
            request.trade.amount = id == kCityShipLimitPlusId
                                       ? city_ship_step_up(trade.limit, step, model.city->room)
                                       : city_ship_step_down(trade.limit, step);
            return request;
        }
        default:
            return std::nullopt;
    }
}

std::optional<EditorRequest> EditorPanel::press_ship_cargo(std::int32_t id, const EditorModel& model,
                                                           bool forward) {
    if (!model.ship || model.ship->wares.empty()) return std::nullopt;
    const EditorShip& ship = *model.ship;
    // Tried from the highest block down, so the first lower end the id reaches is its own: 1034
    // belongs to 1030 and thus means "-" on hold 4.
    const std::int32_t base = id >= kCityShipHoldPlusId    ? kCityShipHoldPlusId
                              : id >= kCityShipHoldMinusId ? kCityShipHoldMinusId
                                                           : kCityShipHoldWareId;
    const auto i = static_cast<std::uint64_t>(id - base);
    if (i >= ship.cargo.size()) return std::nullopt;
    const EditorGood& hold = ship.cargo[i];
    EditorRequest request(CityShipKind::ship_cargo);
    request.index = i;
    // Ware and amount start out as they are, so each branch below changes only its own part and
    // the request still describes the whole hold.
    request.good = hold.good;
    request.value = hold.amount;
    if (base == kCityShipHoldWareId) {
        const EditorGood* ware = city_ship_next_ware(ship, hold.good, forward);
        request.good = ware != nullptr ? ware->good : 0;
        // Going on to "none" empties the hold, a ware put into an empty one fills it to the ship's
        // full hold, and a change from one ware to another keeps the amount.
        if (ware == nullptr) {
            request.value = 0;
        } else if (hold.amount == 0) {
            request.value = ship.hold;
        }
    } else if (base == kCityShipHoldMinusId) {
        request.value = city_ship_step_down(hold.amount, city_ship_amount_step(forward));
    } else {
        request.value = city_ship_step_up(hold.amount, city_ship_amount_step(forward), ship.hold);
    }
    return request;
}

std::optional<EditorRequest> EditorPanel::press_ship_route(std::int32_t id, const EditorModel& model,
                                                           bool forward) {
    if (!city_ship_route_editable(model)) return std::nullopt;
    const EditorShip& ship = *model.ship;
    // Limited again here, because route_row may no longer fit the stops of this model.
    const std::uint64_t stop_index = city_ship_chosen_stop(ship, route_row);
    const EditorRouteStop& stop = ship.stops[stop_index];
    switch (id) {
        case kCityShipRunningId: {
            EditorRequest request = city_ship_route_request(2, stop_index);
            // Sends the state wanted, the opposite of the one shown.
            request.route_running = ship.running ? 0 : 1;
            return request;
        }
        case kCityShipStopId: {
            const std::uint64_t n = ship.stops.size();
            // Only turns the page's view to another stop, wrapping at both ends, so there is no
            // request. Adding n - 1 steps back by one without going below 0.
            route_row = forward ? (stop_index + 1) % n : (stop_index + n - 1) % n;
            return std::nullopt;
        }
        case kCityShipStopCityId: {
            const std::uint64_t n = ship.targets.size();
            // The remainder brings a target past the list into range before it is stepped. Place 0
            // is part of the round, so a stop can be set back to no city.
            const std::uint64_t at = stop.target % n;
            EditorRequest request = city_ship_route_request(0, stop_index);
            request.route_city = forward ? (at + 1) % n : (at + n - 1) % n;
            return request;
        }
        default:
            break;
    }
    // Keeps the ids between the stop buttons and the entries away from the arithmetic below.
    if (id < kCityShipEntryWareId) return std::nullopt;
    // The last digit is the entry and the rest is the block: 1103 gives entry 3 and block 1100,
    // its "-".
    const auto k = static_cast<std::uint64_t>((id - kCityShipEntryWareId) % 10);
    const std::int32_t base = id - static_cast<std::int32_t>(k);
    if (k >= stop.entries.size() || k >= kCityShipMostEntries) return std::nullopt;
    // A copy to change, since the model stays as it is. The complete entry goes into the request,
    // including the parts this press left alone.
    EditorRouteEntry entry = stop.entries[k];
    const std::uint32_t step = city_ship_amount_step(forward);
    if (base == kCityShipEntryWareId) {
        const EditorGood* ware = city_ship_next_ware(ship, entry.ware, forward);
        if (ware == nullptr) {
            // Choosing "none" clears the direction and the amount too, not just the ware.
            entry = EditorRouteEntry{};
        } else {
            entry.ware = ware->good;
            entry.name = ware->name;
            // An entry without an amount starts with the ship's full hold, while one that has an
            // amount keeps it when the ware changes.
            if (entry.amount == 0) entry.amount = ship.hold;
        }
    } else if (base == kCityShipEntryUnloadId) {
        entry.unload = entry.unload != 0 ? 0 : 1;
    } else if (base == kCityShipEntryMinusId) {
        entry.amount = city_ship_step_down(entry.amount, step);
    } else {
        entry.amount = city_ship_step_up(entry.amount, step, ship.hold);
    }
    EditorRequest request = city_ship_route_request(1, stop_index);
    request.route_entry_index = k;
    request.route_entry = std::move(entry);
    return request;
}

}  // namespace tavro::app
