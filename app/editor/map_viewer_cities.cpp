/*
 * Builds what the editor's panel shows for a picked city, ship or unit, and carries out the
 * requests the panel sends back. The model functions read the world into plain records; the
 * request functions ask the editor library for an edit, which holds either an operation or an
 * error, and give a good operation to the session's document. Both sides share the session's
 * selection and the route target list, whose order gives the panel's city numbers their meaning.
 * Some refusals reach the notice line, while others are dropped without a word.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_cities.h"
#include "app/editor/object_palette.h"
#include "app/screen/map_viewer.h"
#include "app/windows/display_names.h"
#include "editor/city_edits.h"
#include "editor/routes.h"
#include "editor/units.h"
#include "halvkit/core/text_encoding.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/trade_settings.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

using Kind = EditorRequest::Kind;
using Page = EditorPanel::Page;

// A trade cart shows only its first four stops; a ship shows its whole list.
constexpr std::size_t kCartStops = 4;
// Larger stop numbers are cut down to this one before they are narrowed to eight bits.
constexpr std::uint64_t kLastStop = 7;
constexpr std::uint64_t kLastEntry = 7;
// Caps the entries shown for a stop, so the shown places run from 0 to kLastEntry.
constexpr std::size_t kMostEntries = 8;

// The pages that show the city's stock; the trade list only the last two.
constexpr std::array kStockPages = {Page::selection, Page::city_goods, Page::city_trade, Page::city_ware};

// Empty when there is no hud or no panel; shows_stock and shows_trade read that case in opposite
// ways.
std::optional<Page> panel_page(const MapViewer& v) {
    if (!v.hud || !v.hud->editor_panel) return std::nullopt;
    return v.hud->editor_panel->page;
}

// No page counts as showing the stock, so the city's model is also filled without a panel.
bool shows_stock(std::optional<Page> page) {
    return !page || std::find(kStockPages.begin(), kStockPages.end(), *page) != kStockPages.end();
}

// An empty optional equals neither page, so without a panel the trade list is left out.
bool shows_trade(std::optional<Page> page) {
    return page == Page::city_trade || page == Page::city_ware;
}

// A package good's name, else the game's own, else its number.
std::string good_name(const MapViewer& v, const sim::World& world, std::uint8_t good) {
    if (const assets::OwnGood* own = world.goods.own(good)) return own->name(ui::current_language());
    if (v.hud && v.hud->texts) {
        const std::vector<std::string>& wares = v.hud->texts->section("WARE");
        // The good's number is its place in the section; a number past the end falls through to
        // the plain number.
        if (good < wares.size()) return wares[good];
    }
    return std::to_string(good);
}

// The stock list may be shorter than the good's number, and a good beyond its end counts as none
// in stock.
std::uint32_t stock_of(const sim::City& city, std::uint8_t good) {
    return good < city.stock.size() ? city.stock[good] : 0;
}

// Stored amounts are signed; a negative one counts as nothing.
std::uint32_t amount_of(std::int32_t stored) {
    // The cut at 0 must come before the cast: -1 cast directly would turn into 4294967295.
    return static_cast<std::uint32_t>(std::max<std::int32_t>(stored, 0));
}

// Mode 0 is neither, 1 sells and 2 buys. A good beyond the city's trade list keeps the row's
// default mode, price and limit, but still gets its stock and price range.
EditorTrade trade_row(const MapViewer& v, const sim::World& world, const sim::City& city, std::uint8_t good) {
    EditorTrade row;
    row.good = good;
    row.name = good_name(v, world, good);
    row.stock = stock_of(city, good);
    if (good < city.trade.size()) {
        const sim::City::Trade& trade = city.trade[good];
        // Selling is tested first, so a good with both flags set is shown as sold.
        if (trade.sell != 0) {
            row.mode = 1;
            row.price = trade.sell_price;
            row.limit = amount_of(trade.keep);
        } else {
            // With both flags off the row still carries the buying price and limit.
            row.mode = trade.buy != 0 ? 2 : 0;
            row.price = trade.buy_price;
            row.limit = amount_of(trade.buy_up_to);
        }
    }
    const std::uint32_t range = sim::trade_price_range(world, good);
    // Both bounds are packed in one number, the lowest in the low 16 bits and the highest in the
    // upper 16: 0x00C80032 gives 50 and 200.
    row.lowest = static_cast<std::uint16_t>(range & 0xFFFF);
    row.highest = static_cast<std::uint16_t>(range >> 16);
    return row;
}

void city_trade_rows(const MapViewer& v, const sim::World& world, const sim::City& city, EditorCity& record) {
    for (const std::uint8_t good : world.goods.wares)
        record.trades.push_back(trade_row(v, world, city, good));
    const sim::TradeSlots slots = sim::trade_slots(world, v.buildings, city);
    record.sells = slots.sells;
    record.buys = slots.buys;
    record.sell_limit = slots.max_sells;
    record.buy_limit = slots.max_buys;
}

// --- ships ------------------------------------------------------------------

EditorGood hold_of(const MapViewer& v, const sim::World& world, const sim::CargoSlot& slot) {
    // Ware 0 marks an empty slot, whatever amount is stored with it.
    if (slot.ware == 0) return EditorGood{};
    return EditorGood{slot.ware, good_name(v, world, slot.ware), slot.amount};
}

// Counts from 1 and keeps 0 for a target that is not in the list: the first target gives 1, the
// third gives 3. route_edit_for undoes this by taking 1 off again.
std::uint64_t stop_target(const std::vector<sim::Target>& targets, const sim::Target& target) {
    const auto found = std::find(targets.begin(), targets.end(), target);
    return found == targets.end() ? 0 : static_cast<std::uint64_t>(found - targets.begin()) + 1;
}

EditorRouteStop stop_record(const MapViewer& v, const sim::World& world, const sim::RouteStop& stop,
                            const std::vector<sim::Target>& targets, std::size_t entries) {
    EditorRouteStop shown;
    shown.target = stop_target(targets, stop.target);
    // The caller must keep `entries` within the stop's own array, as nothing here checks it.
    for (std::size_t k = 0; k < entries; ++k) {
        const sim::RouteEntry& entry = stop.entries[k];
        // An entry without a ware gets an empty name, since good_name would look up good 0; its
        // unload flag and amount are passed on as stored.
        shown.entries.push_back(
            EditorRouteEntry{entry.ware, entry.ware == 0 ? std::string() : good_name(v, world, entry.ware),
                             entry.unload, entry.amount});
    }
    return shown;
}

// --- requests ---------------------------------------------------------------

// The owner `step` places on from the city's own in the owner list, forward
// or back, wrapping round.
std::uint8_t owner_after(const std::vector<std::uint8_t>& owners, std::size_t own, std::size_t step,
                         bool forward) {
    const std::size_t n = owners.size();
    // Going back, n is added first so that the unsigned difference cannot fall below zero. With
    // four owners, own 1 and step 3, forward gives (1 + 3) % 4 = 0 and back gives (4 + 1 - 3) % 4
    // = 2. The list must not be empty, and the step must not exceed n + own.
    return owners[forward ? (own + step) % n : (n + own - step) % n];
}

// Any number other than 1 or 2 switches the trade off.
std::uint8_t trade_mode(std::uint8_t asked) {
    return asked == 1 || asked == 2 ? asked : 0;
}

// --- the city's and the ship's edits ---------------------------------------

// An edit done without a word: the notice line is cleared.
void perform_page_edit(EditorSession& session, std::unique_ptr<editor::Operation> operation) {
    session.document.perform(std::move(operation));
    session.notice.clear();
    session.notice_problem = false;
}

// A refusal shown as its own message.
void show_page_refusal(MapViewer& v, const hc::Error& refusal) {
    // The notice line takes the text in cp1252, while the log gets the UTF-8 message unchanged.
    v.editor_notice(hc::utf8_to_cp1252(refusal.message), true, refusal.message);
}

// Tries the other owners one after another and stops at the first to whom the edit library lets
// the city go.
void pass_city_on(MapViewer& v, std::uint16_t island, std::uint8_t city, bool forward) {
    EditorSession& session = *v.editor_session;
    const sim::World& world = *session.document.world;
    const std::vector<std::uint8_t> owners = object_owners(world, false, false, true);
    const std::uint8_t owner = world.city(island, city)->owner;
    const auto own = std::find(owners.begin(), owners.end(), owner);
    // An owner missing from the list is treated as standing at its first place.
    const std::size_t p = own == owners.end() ? 0 : static_cast<std::size_t>(own - owners.begin());
    // Steps run from 1 to one less than the list's length, so the starting place is not tried
    // again. With fewer than two owners nothing is tried and the closing notice appears.
    for (std::size_t i = 1; i < owners.size(); ++i) {
        const std::uint8_t next = owner_after(owners, p, i, forward);
        editor::CityEdit edit = editor::change_city_owner(world, island, city, next);
        if (!edit.ok()) continue;
        session.document.perform(std::move(edit).value());
        // Has the figures and the minimap rebuilt from the world as it is after the change of
        // owner.
        v.editor_islands_changed();
        const sim::World& changed = *v.editor_session->document.world;
        v.editor_notice(ui::tr("editor.city.owner_changed", {v.editor_player_label(changed.players[next])}),
                        false, "city owner changed");
        return;
    }
    v.editor_notice(ui::tr("editor.city.no_owner"), true, "no player can take the city");
}

void trade_setting_request(MapViewer& v, std::uint16_t island, std::uint8_t city,
                           const EditorRequest& request) {
    // Without this check the cast below would wrap, and 256 would change good 0.
    if (request.index > UINT8_MAX) return;
    EditorSession& session = *v.editor_session;
    sim::TradeSetting setting;
    setting.player = sim::kNoPlayer;
    setting.ware = static_cast<std::uint8_t>(request.index);
    setting.mode = trade_mode(request.trade.mode);
    setting.price = request.trade.price;
    setting.amount = request.trade.amount;
    editor::CityEdit edit =
        editor::set_city_trade(*session.document.world, v.buildings, island, city, setting);
    if (edit.ok()) return perform_page_edit(session, std::move(edit).value());
    // Switching a good on finds no free place in the Kontor's list.
    const bool switched_on = setting.mode != 0 && !setting.price && !setting.amount;
    // Only this refusal is put into words; any other leaves the notice line as it was.
    if (switched_on && edit.error().kind == hc::ErrorKind::unsupported)
        v.editor_notice(ui::tr("editor.trade.no_slot"), true, edit.error().message);
}

// Action 0 sets or clears a stop, 2 starts or stops the route, and any other number writes one
// entry of a stop.
sim::RouteEdit route_edit_for(const MapViewer& v, const sim::Ship& ship, const EditorRequest& request) {
    sim::RouteEdit edit;
    edit.player = sim::kNoPlayer;
    edit.ship = ship.id;
    // Cut down before the cast, so 256 means stop 7 and does not wrap to stop 0.
    edit.stop = static_cast<std::uint8_t>(std::min(request.route_stop, kLastStop));
    if (request.route_action == 0) {
        const std::vector<sim::Target> targets = v.editor_route_targets(ship);
        const std::uint64_t k = request.route_city;
        // The panel's number counts from 1. With three targets, 3 picks targets[2], while 0 or 4
        // clears the stop. The list must come out in the order the panel was shown, or another
        // city would be picked.
        edit.op = k >= 1 && k <= targets.size() ? sim::RouteEdit::kSetStop : sim::RouteEdit::kClearStop;
        if (edit.op == sim::RouteEdit::kSetStop) edit.target = targets[k - 1];
    } else if (request.route_action == 2) {
        edit.op = request.route_running != 0 ? sim::RouteEdit::kStartRoute : sim::RouteEdit::kStopRoute;
    } else {
        const EditorRouteEntry& entry = request.route_entry;
        edit.op = sim::RouteEdit::kSetEntry;
        edit.slot = static_cast<std::uint8_t>(std::min(request.route_entry_index, kLastEntry));
        edit.ware = entry.ware;
        edit.unload = entry.unload != 0;
        // Clearing an entry's ware clears its amount too.
        edit.amount = entry.ware == 0 ? 0 : entry.amount;
    }
    return edit;
}

}  // namespace

// --- the model --------------------------------------------------------------

const sim::City* MapViewer::editor_picked_city() const {
    // The city is found afresh from the picked tile at each call, so nothing has to be kept in
    // step when edits change the world. The result is null without a session, when the pick is no
    // building or its island is gone, or when no building or city is found there.
    if (!editor_session) return nullptr;
    const EditorPick& pick = editor_session->selection;
    const sim::World& world = *editor_session->document.world;
    if (pick.kind != EditorPick::building || pick.index >= world.islands.size()) return nullptr;
    const std::optional<sim::BuildingAt> found =
        sim::building_at(world, buildings, pick.index, sim::TilePos{pick.x, pick.y});
    if (!found) return nullptr;
    return world.city(pick.index, found->city);
}

void MapViewer::editor_city_model(EditorModel& model) const {
    const sim::City* city = editor_picked_city();
    if (city == nullptr) return;
    const sim::World& world = *editor_session->document.world;
    // The record is made only once a city is found, so an empty model.city means that none is
    // picked.
    EditorCity& record = model.city.emplace();
    record.name = city->name;
    record.owner = owner_label(world, city->owner);
    const std::optional<Page> page = panel_page(*this);
    // Pages without stock get only the name and owner; the room, the goods, the trades and the
    // natives and pirates marks keep their defaults.
    if (!shows_stock(page)) return;
    record.room = editor::city_room(world, buildings, city->island, city->number);
    for (const std::uint8_t good : world.goods.wares)
        record.goods.push_back(EditorGood{good, good_name(*this, world, good), stock_of(*city, good)});
    if (shows_trade(page)) city_trade_rows(*this, world, *city, record);
    record.natives = world.acts_as(city->owner, sim::FactionBehaviour::natives);
    record.pirates = world.acts_as(city->owner, sim::FactionBehaviour::pirates);
}

void MapViewer::editor_ship_model(EditorModel& model) const {
    if (!editor_session || editor_session->selection.kind != EditorPick::ship) return;
    const sim::World& world = *editor_session->document.world;
    const sim::Ship* ship = world.ship(editor_session->selection.id);
    if (ship == nullptr) return;
    EditorShip& record = model.ship.emplace();
    record.name = ship_name(*ship);
    record.cart = ship->figure == sim::Ship::kTradeCart;
    record.hold = sim::slot_size(*ship);
    for (const sim::CargoSlot& slot : ship->cargo) record.cargo.push_back(hold_of(*this, world, slot));
    // Lists every ware with amount 0: these are goods to choose from, not what the ship carries.
    for (const std::uint8_t good : world.goods.wares)
        record.wares.push_back(EditorGood{good, good_name(*this, world, good), 0});
    const std::vector<sim::Target> targets = editor_route_targets(*ship);
    // The line for no target takes place 0, so that a stop's target number, which counts from 1,
    // is directly the place in this list.
    record.targets.push_back(ui::tr("editor.ship.route_none"));
    for (const sim::Target& target : targets) {
        const sim::City* city = world.city(target.island, target.city);
        // A city that is not found still gets an empty name; leaving it out would shift the
        // numbers of those after it.
        record.targets.push_back(city != nullptr ? city->name : std::string());
    }
    const std::size_t stops = record.cart ? kCartStops : ship->route.stops.size();
    // The smaller of the ship's usable entries and eight, which stop_record then reads from each
    // stop.
    const std::size_t entries = std::min(sim::usable_route_entries(*ship, figures), kMostEntries);
    for (std::size_t i = 0; i < stops; ++i)
        record.stops.push_back(stop_record(*this, world, ship->route.stops[i], targets, entries));
    record.running = ship->route_active;
}

void MapViewer::editor_unit_model(EditorModel& model) const {
    if (!editor_session || editor_session->selection.kind != EditorPick::unit) return;
    const EditorSession& session = *editor_session;
    const sim::Soldier* unit = session.document.world->soldier(session.selection.id);
    if (unit == nullptr) return;
    // The second flag is set only when the patrol being picked belongs to this very unit.
    model.unit = EditorUnit{unit->patrolling != 0, session.picking_patrol && session.patrol_unit == unit->id};
}

// Lists the cities that have a Kontor, in the world's city order. The model and route_edit_for
// both call this, and the numbers passed between them hold only while both get the same order.
std::vector<sim::Target> MapViewer::editor_route_targets(const sim::Ship& ship) const {
    std::vector<sim::Target> targets;
    if (!editor_session) return targets;
    const sim::World& world = *editor_session->document.world;
    std::optional<std::uint16_t> island;
    if (ship.figure == sim::Ship::kTradeCart) {
        // A cart may go only to cities on the island beneath it; off the map or over no island it
        // gets no targets.
        if (ship.x >= world.width || ship.y >= world.height) return targets;
        const std::uint16_t under = world.cell(ship.x, ship.y).island;
        if (under == sim::kNoIsland) return targets;
        island = under;
    }
    for (const sim::City& city : world.cities) {
        if (!city.kontor_x || !city.kontor_y || (island && city.island != *island)) continue;
        targets.push_back(sim::city_target(city.island, city.number));
    }
    return targets;
}

// --- the city's requests ----------------------------------------------------

void MapViewer::editor_city_request(const EditorRequest& request) {
    const sim::City* city = editor_picked_city();
    if (city == nullptr) return;
    EditorSession& session = *editor_session;
    const sim::World& world = *session.document.world;
    // The edits name the city by island and number, not by pointer.
    const std::uint16_t island = city->island;
    const std::uint8_t number = city->number;
    if (request.is(Kind::city_name)) {
        editor::CityEdit edit = editor::rename_city(world, island, number, request.text);
        if (!edit.ok()) return show_page_refusal(*this, edit.error());
        session.document.perform(std::move(edit).value());
        editor_notice(ui::tr("editor.city.renamed", {request.text}), false, "city renamed");
    } else if (request.is(Kind::city_goods)) {
        // Keeps the cast to eight bits below from wrapping to another good.
        if (request.index > UINT8_MAX) return;
        editor::CityEdit edit = editor::set_city_goods(
            world, buildings, island, number, static_cast<std::uint8_t>(request.index), request.value);
        if (edit.ok()) perform_page_edit(session, std::move(edit).value());
    } else if (request.is(Kind::city_owner)) {
        // Index 1 goes forward through the owners; any other goes back.
        pass_city_on(*this, island, number, request.index == 1);
    } else if (request.is(Kind::city_trade)) {
        trade_setting_request(*this, island, number, request);
    } else if (request.is(Kind::city_trade_reset)) {
        editor::CityEdit edit = editor::reset_city_trade(world, island, number);
        if (!edit.ok()) return;
        session.document.perform(std::move(edit).value());
        editor_notice(ui::tr("editor.trade.reset"), false, "city trade reset");
    }
}

// --- the ship's requests ----------------------------------------------------

void MapViewer::editor_ship_request(const EditorRequest& request) {
    // Needs an open session, which it does not test for; the model functions do.
    EditorSession& session = *editor_session;
    if (session.selection.kind != EditorPick::ship) return;
    const std::uint32_t id = session.selection.id;
    const sim::World& world = *session.document.world;
    if (request.is(Kind::ship_cargo)) {
        editor::UnitEdit edit = editor::set_ship_cargo(world, id, request.index, request.good, request.value);
        if (!edit.ok()) return show_page_refusal(*this, edit.error());
        perform_page_edit(session, std::move(edit).value());
    } else if (request.is(Kind::ship_route)) {
        // The ship itself is needed here, as its figure and position decide which targets the
        // route numbers stand for.
        const sim::Ship* ship = world.ship(id);
        if (ship == nullptr) return;
        editor::RoutePatrolEdit edit =
            editor::edit_route(world, buildings, figures, id, route_edit_for(*this, *ship, request));
        if (edit.ok()) return perform_page_edit(session, std::move(edit).value());
        // The routes report a cart's missing road as an invalid stop.
        const bool no_way = edit.error().kind == hc::ErrorKind::invalid;
        editor_notice(ui::tr(no_way ? "editor.ship.route_no_way" : "editor.ship.route_refused"), true,
                      edit.error().message);
    }
}

// --- the unit's requests ----------------------------------------------------

void MapViewer::editor_unit_request(const EditorRequest& request) {
    EditorSession& session = *editor_session;
    if (session.selection.kind != EditorPick::unit) return;
    const std::uint32_t id = session.selection.id;
    if (session.document.world->soldier(id) == nullptr) return;
    if (request.is(Kind::unit_patrol)) {
        // A second request while picking calls the picking off and clears its prompt.
        if (session.picking_patrol) {
            session.picking_patrol = false;
            session.notice.clear();
            session.notice_problem = false;
            return;
        }
        // Placing an object and picking a patrol's end do not run side by side, so starting this
        // one drops the other.
        session.placing.reset();
        session.patrol_unit = id;
        session.picking_patrol = true;
        editor_notice(ui::tr("editor.unit.patrol_pick"), false, "choosing where a unit patrols to");
    } else if (request.is(Kind::unit_stop_patrol)) {
        session.picking_patrol = false;
        // editor_perform shows a refusal itself, so only success is reported here.
        if (editor_perform(editor::stop_patrol(*session.document.world, id)))
            editor_notice(ui::tr("editor.unit.patrol_ended"), false, "patrol ended");
    }
}

void MapViewer::editor_set_patrol(const render::TilePos& tile) {
    if (!editor_session) return;
    EditorSession& session = *editor_session;
    // Picking ends before the edit is tried, so a refused tile ends it as well and a new request
    // is needed for another try.
    session.picking_patrol = false;
    // Uses the unit remembered when picking began, not the current selection.
    editor::RoutePatrolEdit edit =
        editor::set_patrol(*session.document.world, buildings, session.patrol_unit, tile.x, tile.y);
    if (!edit.ok()) {
        // Here a missing way is reported as unsupported, while for routes it is invalid.
        const bool no_way = edit.error().kind == hc::ErrorKind::unsupported;
        editor_notice(ui::tr(no_way ? "editor.unit.patrol_no_way" : "editor.unit.patrol_refused"), true,
                      edit.error().message);
        return;
    }
    session.document.perform(std::move(edit).value());
    editor_notice(ui::tr("editor.unit.patrol_set"), false, "patrol set");
}

}  // namespace tavro::app
