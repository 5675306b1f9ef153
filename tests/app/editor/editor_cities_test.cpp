/*
 * Runs the map editor on the sample game and checks the city, ship, cart and unit parts both ways:
 * what editor_model() shows for the selected thing, and what a request changes in the world. A
 * test prepares its own copy of the game and hands it over with open_on, which enters the editor
 * first and sets page and selection after. It then reads editor_model(), or passes requests to
 * frame(), which carries them out and leaves a new model on the HUD. The outcome is read from the
 * session's world, notice, log and undo history: an accepted change to the world adds one undo
 * step, a refused one adds none.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_cities.h"
#include "app/editor/editor_model.h"
#include "assets/goods.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/trade_settings.h"
#include "tests/app/editor/editor_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace ta = tavro::assets;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
namespace ui = tavro::ui;
using tapp::EditorModel;
using tapp::EditorPanel;
using tapp::EditorPick;
using tapp::EditorRequest;
using tavro_test::editing::EditorScreen;

using Page = EditorPanel::Page;
using Kind = EditorRequest::Kind;

// The sample game's cities: Halvstad of player 0 on island 0 with its
// Kontor at (4, 4); on island 1 Westhafen of the computer 1 and the native
// village Birkengrund of slot 3; the pirates' nest of slot 2 on island 2.
// Slots 4 and 5 are computers, 6 the free trader.
constexpr std::uint16_t kHome = 0;
constexpr std::uint16_t kTwoCities = 1;
// City numbers count within one island: Halvstad on island 0 is number 0 just as Westhafen on
// island 1 is, so a city is named by the pair of island and number.
constexpr std::uint8_t kWesthafen = 0;
constexpr std::uint8_t kBirkengrund = 1;
// Ship 1 sails a route, ship 2 has eight holds, carts 5 and 6 stand on
// island 0; unit 101 stands at (21, 30) on island 0.
constexpr std::uint32_t kRouteShip = 1;
constexpr std::uint32_t kBigShip = 2;
// Carts share the id space of the ships and are looked up with world.ship() and picked with
// ship_pick().
constexpr std::uint32_t kCart = 6;
constexpr std::uint32_t kUnit = 101;

// The returned world belongs to the caller, who may edit it freely before open_on moves it into
// the editor. Its simulation_state is emptied; players, cities and ships stay as in the sample
// game.
ts::World halted_game(const EditorScreen& e) {
    ts::World world = e.game_world();
    world.simulation_state.clear();
    return world;
}

// The pair must name a city that the world holds. The check is an EXPECT because gtest's ASSERT
// macros return without a value and cannot stand in a function that returns a reference.
ts::City& city_of(ts::World& world, std::uint16_t island, std::uint8_t number) {
    ts::City* city = world.city(island, number);
    EXPECT_NE(city, nullptr);
    return *city;
}

// The editor on `world`, its panel on `page`, the selection `pick`.
void open_on(EditorScreen& e, ts::World world, const EditorPick& pick, Page page = Page::selection) {
    // Page and selection belong to the state that entering sets up, so they are set only after
    // enter() has succeeded. An ASSERT failing here leaves this helper alone; the calling test
    // goes on. The world is moved from, so references into it taken earlier must not be used
    // afterwards.
    ASSERT_TRUE(e.enter(std::move(world)).ok());
    e.panel().page = page;
    e.session().selection = pick;
}

// A building of the city: its Kontor, or for the village and the nest a
// building found on the island.
EditorPick building_of(const EditorScreen& e, std::uint16_t island, std::uint8_t number) {
    // Reads the session's world, so the editor must already be open: tests call open_on with an
    // empty pick and set the selection in a second step. A city that is missing, or that lacks
    // either Kontor coordinate, gives a default pick.
    const ts::World& world = *e.viewer->editor_session->document.world;
    const ts::City* city = world.city(island, number);
    if (city == nullptr || !city->kontor_x || !city->kontor_y) return {};
    return EditorPick{EditorPick::building, island, *city->kontor_x, *city->kontor_y, 0};
}

// The meaning of index and value depends on the kind. For city_goods they are the ware and the new
// amount, so (5, 640) sets ware 5 to 640; for city_owner an index of 1 steps forward through the
// owners and 0 steps back.
EditorRequest city_ask(Kind kind, std::uint64_t index = 0, std::uint32_t value = 0) {
    EditorRequest request(kind);
    request.index = index;
    request.value = value;
    return request;
}

// Comparing this count before and after a request tells an accepted change from a refused one,
// even where the refusal shows no notice.
std::uint64_t undo_steps(EditorScreen& e) {
    return e.session().document.history.undo_list().size();
}

// --- the city record ----------------------------------------------------------

TEST(EditorCityModel, FilledByThePageOpen) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    open_on(e, halted_game(e), {});
    e.session().selection = building_of(e, kHome, 0);
    const ts::World& world = e.world();
    const ts::City& city = *world.city(kHome, 0);
    // Walks the page values from 0 through test_as, so a page placed after test_as in the enum
    // would not be visited. The selection stays the same throughout; only the page decides which
    // lists are filled.
    for (std::uint8_t value = 0; value <= static_cast<std::uint8_t>(Page::test_as); ++value) {
        const Page page = static_cast<Page>(value);
        SCOPED_TRACE(int{value});
        e.panel().page = page;
        const EditorModel model = e.viewer->editor_model();
        ASSERT_TRUE(model.city);
        EXPECT_EQ(model.city->name, "Halvstad");
        EXPECT_EQ(model.city->owner, e.viewer->editor_player_label(world.players[city.owner]));
        const bool stock = page == Page::selection || page == Page::city_goods || page == Page::city_trade ||
                           page == Page::city_ware;
        // The trade pages are a subset of the stock pages: city_trade and city_ware need both
        // lists, while selection and city_goods need the stock alone. A page in neither set still
        // gets the city's name and owner.
        const bool trade = page == Page::city_trade || page == Page::city_ware;
        // A list is either complete, with one row for each ware of the world's goods table, or
        // empty. The room goes with the stock and the sell limit with the trade, and both stay 0
        // when their list is not filled.
        EXPECT_EQ(model.city->goods.size(), stock ? world.goods.wares.size() : 0u);
        EXPECT_EQ(model.city->room != 0, stock);
        EXPECT_EQ(model.city->trades.size(), trade ? world.goods.wares.size() : 0u) << "no trade lookups";
        EXPECT_EQ(model.city->sell_limit != 0, trade);
        EXPECT_FALSE(model.ship || model.unit);
    }
    // Without the panel the stock is shown, the trade is not.
    std::unique_ptr<EditorPanel> panel = std::move(e.viewer->hud->editor_panel);
    const EditorModel model = e.viewer->editor_model();
    // The panel goes back before the checks, because the ASSERT below can return from the test and
    // would otherwise leave the HUD without it.
    e.viewer->hud->editor_panel = std::move(panel);
    ASSERT_TRUE(model.city);
    EXPECT_EQ(model.city->goods.size(), world.goods.wares.size());
    EXPECT_TRUE(model.city->trades.empty());
}

// The city appears in the model exactly when editor_picked_city() finds one, so both are checked
// for each pick and must agree.
TEST(EditorCityModel, OnlyWhileACitysBuildingIsSelected) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    open_on(e, halted_game(e), {});
    const EditorPick kontor = building_of(e, kHome, 0);
    ASSERT_EQ(kontor.kind, EditorPick::building);
    struct Case {
        const char* what;
        EditorPick pick;
        bool city;
    };
    // The second row shows that a building is found from a tile other than its origin. The other
    // rows each spoil one part of a pick: the kind is an island though the tile is the Kontor's,
    // the ground has no city, the tile lies outside the island, or the island number is too high.
    const Case cases[] = {
        {"the Kontor's origin", kontor, true},
        {"another tile of the Kontor", {EditorPick::building, kHome, kontor.x + 1, kontor.y + 1, 0}, true},
        {"the island", {EditorPick::island, kHome, kontor.x, kontor.y, 0}, false},
        {"ground of no city", {EditorPick::building, 3, 0, 0, 0}, false},
        {"off the island", {EditorPick::building, kHome, -1, 400, 0}, false},
        {"an island past the last", {EditorPick::building, 9, kontor.x, kontor.y, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.session().selection = c.pick;
        EXPECT_EQ(e.viewer->editor_picked_city() != nullptr, c.city);
        EXPECT_EQ(e.viewer->editor_model().city.has_value(), c.city);
    }
}

TEST(EditorCityModel, StockTradeAndBounds) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = halted_game(e);
    ts::City& home = city_of(world, kHome, 0);
    home.stock.assign(25, 0);
    home.stock[5] = 100;
    // The fields of a Trade run: sell flag, buy flag, sell price, buy price, sell amount, buy
    // amount. Good 7 with {0, 1, 99, 45, 32, 640} is bought, so its row must show 45 and 640; 99
    // and 32 belong to the selling side and must not appear.
    home.trade.assign(25, ts::City::Trade{});
    home.trade[6] = {1, 0, 120, 99, 64, 900};  // sold: the sell price and the amount kept
    home.trade[7] = {0, 1, 99, 45, 32, 640};   // bought: the buy price and the amount bought up to
    home.trade[8] = {0, 0, 11, 22, -5, 96};    // neither: the buy side, mode 0
    home.trade.resize(9);                      // goods past the list are not traded
    // The stock now ends at good 19 and the trade at good 8. Good 21 in the cases below therefore
    // lies past both lists, and its row must read as zeros instead of being left out.
    home.stock.resize(20);
    open_on(e, std::move(world), {}, Page::city_trade);
    e.session().selection = building_of(e, kHome, 0);
    const EditorModel model = e.viewer->editor_model();
    ASSERT_TRUE(model.city);
    const tapp::EditorCity& city = *model.city;
    // Finds a row by its good number, since the position in the list differs from it: the rows
    // start at good 2. A missing row is reported once by ADD_FAILURE, and the default row returned
    // lets the remaining cases still run.
    const auto row = [&](std::uint8_t good) {
        for (const tapp::EditorTrade& trade : city.trades) {
            if (trade.good == good) return trade;
        }
        ADD_FAILURE() << "no row for good " << int{good};
        return tapp::EditorTrade{};
    };
    struct Case {
        std::uint8_t good;
        std::uint8_t mode;
        std::uint16_t price;
        std::uint32_t limit;
        std::uint32_t stock;
    };
    // The columns are good, mode, price, limit and stock, with mode 0 for not traded, 1 for sold
    // and 2 for bought. Good 5 has stock but a blank trade entry, good 8 keeps its buy price 22
    // and buy amount 96 although it is not traded.
    const Case cases[] = {
        {5, 0, 0, 0, 100}, {6, 1, 120, 64, 0}, {7, 2, 45, 640, 0}, {8, 0, 22, 96, 0}, {21, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.good});
        const tapp::EditorTrade trade = row(c.good);
        EXPECT_EQ(trade.mode, c.mode);
        EXPECT_EQ(trade.price, c.price);
        EXPECT_EQ(trade.limit, c.limit);
        EXPECT_EQ(trade.stock, c.stock);
        // trade_price_range packs both bounds in one number, the lowest price in the low 16 bits
        // and the highest in the high 16. A value of 0x00780020, say, would mean 32 to 120.
        const std::uint32_t range = ts::trade_price_range(e.world(), c.good);
        EXPECT_EQ(trade.lowest, range & 0xFFFF);
        EXPECT_EQ(trade.highest, range >> 16);
        EXPECT_LT(trade.lowest, trade.highest);
    }
    EXPECT_EQ(city.goods[3], (tapp::EditorGood{5, row(5).name, 100})) << "the goods start at good 2";
    EXPECT_EQ(city.goods.back().amount, 0u) << "past the stock list";
    // The expected limits are computed from the session's own world, as the local one was moved
    // away. They count slots for selling and buying separately; goods 6 and 7 take one of each,
    // and good 8 takes none.
    const ts::TradeSlots slots = ts::trade_slots(e.world(), e.viewer->buildings, *e.world().city(kHome, 0));
    EXPECT_EQ(city.sells, 1u);
    EXPECT_EQ(city.buys, 1u);
    EXPECT_EQ(city.sell_limit, slots.max_sells);
    EXPECT_EQ(city.buy_limit, slots.max_buys);
    EXPECT_NE(city.sell_limit, 0u);
    EXPECT_FALSE(city.natives || city.pirates);

    // Birkengrund belongs to slot 3, the natives, whose owner label is a text from the catalogue.
    // The two party flags must not both follow from the city being no player's.
    e.session().selection = building_of(e, kTwoCities, kBirkengrund);
    const EditorModel village = e.viewer->editor_model();
    ASSERT_TRUE(village.city);
    EXPECT_TRUE(village.city->natives);
    EXPECT_FALSE(village.city->pirates);
    EXPECT_EQ(village.city->owner, ui::tr("editor.objects.owner_natives"));
}

// A good's name comes from one of three places: an own good's names, the WARE section of the
// game's texts, or, when there are no texts, the good's number written out. The test goes through
// all three.
TEST(EditorCityModel, GoodNamesFromThePackageTheGameOrTheNumber) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_NE(e.viewer->hud->texts, nullptr);
    ts::World world = halted_game(e);
    ta::OwnGood spice;
    spice.id = "spices:saffron";
    spice.price = 300;
    spice.names = {{"en", "Saffron"}, {"de", "Safran"}};
    ASSERT_TRUE(world.goods.add(spice).ok());
    open_on(e, std::move(world), {});
    e.session().selection = building_of(e, kHome, 0);
    EditorModel model = e.viewer->editor_model();
    ASSERT_TRUE(model.city);
    const std::vector<std::string>& wares = e.viewer->hud->texts->section("WARE");
    ASSERT_GT(wares.size(), 5u);
    // An own good is numbered from kFirstOwnWare and stands at the end of the list, behind the
    // built-in goods. Entry 3 is good 5, because the list starts at good 2, so its name is
    // compared with wares[5].
    EXPECT_EQ(model.city->goods.back().good, ta::kFirstOwnWare);
    EXPECT_EQ(model.city->goods.back().name, "Saffron");
    EXPECT_EQ(model.city->goods[3].name, wares[5]);
    // The HUD is without texts for a single editor_model() call and gets the pointer back before
    // anything is checked. The own good keeps its name since that does not come from this table.
    const ta::TextTable* texts = std::exchange(e.viewer->hud->texts, nullptr);
    model = e.viewer->editor_model();
    e.viewer->hud->texts = texts;
    EXPECT_EQ(model.city->goods[3].name, "5") << "without the game's texts";
    EXPECT_EQ(model.city->goods.back().name, "Saffron");
}

// --- the city's requests -------------------------------------------------------

TEST(EditorCityRequests, RenameStoresTheTypedBytes) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    open_on(e, halted_game(e), {});
    e.session().selection = building_of(e, kHome, 0);
    EditorRequest rename = city_ask(Kind::city_name);
    // The literal is split because a hex escape takes in all hex digits that follow it: written
    // together, \xDFe would be the single value 0xDFE, which does not fit a char. The byte 0xDF
    // alone is not valid UTF-8, so the comparison would catch a conversion on the way.
    rename.text =
        "Hafenstra\xDF"
        "e";  // Windows-1252
    e.frame({rename});
    EXPECT_EQ(e.world().city(kHome, 0)->name, rename.text) << "stored as typed";
    EXPECT_EQ(e.session().notice, ui::tr("editor.city.renamed", {rename.text}));
    EXPECT_FALSE(e.session().notice_problem);
    EXPECT_NE(e.log.find("editor: city renamed"), std::string::npos) << e.log;
    // frame() fills the HUD's model after carrying out the requests, so the new name shows up in
    // the same frame.
    EXPECT_EQ(e.viewer->hud->editor_model.city->name, rename.text);
    EXPECT_EQ(undo_steps(e), 1u);

    // A control character makes the name unacceptable. No split is needed in this literal, as n is
    // not a hex digit. The refusal sets a problem notice and leaves the history at one step.
    rename.text = "Bad\x01name";
    e.frame({rename});
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_EQ(e.session().notice, "a city cannot be named so");
    EXPECT_EQ(undo_steps(e), 1u);
    // The refused name left no step behind, so a single undo takes back the accepted rename and
    // arrives at the original name.
    e.frame({e.ask(Kind::undo)});
    EXPECT_EQ(e.world().city(kHome, 0)->name, "Halvstad");
}

TEST(EditorCityRequests, GoodsAndTradeReset) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    open_on(e, halted_game(e), {});
    e.session().selection = building_of(e, kHome, 0);
    // The marker text makes the notice's fate visible: an accepted change of goods clears it,
    // while the quiet refusals further down must leave it standing.
    e.session().notice = "old";
    e.frame({city_ask(Kind::city_goods, 5, 640)});
    EXPECT_EQ(e.world().city(kHome, 0)->stock[5], 640u);
    EXPECT_TRUE(e.session().notice.empty());
    // An amount over the city's room is cut down to the room, not refused. It therefore still
    // counts as a change and adds the second undo step.
    e.frame({city_ask(Kind::city_goods, 5, 1'000'000)});
    EXPECT_EQ(e.world().city(kHome, 0)->stock[5], e.viewer->hud->editor_model.city->room)
        << "held at the room";
    e.session().notice = "old";
    // Good 1 is no trade ware. 256 + 5 = 261 would become the valid good 5 if it were cut to eight
    // bits, so this value shows that the index is checked at its full width before it is narrowed.
    for (const std::uint64_t good : {std::uint64_t{1}, std::uint64_t{256 + 5}}) {
        e.frame({city_ask(Kind::city_goods, good, 32)});
        EXPECT_EQ(e.session().notice, "old") << "a refusal shows nothing";
    }
    EXPECT_EQ(undo_steps(e), 2u);

    e.frame({city_ask(Kind::city_trade_reset)});
    const ts::City& reset = *e.world().city(kHome, 0);
    // The sum covers both flags at once: it is 0 when the good is neither sold nor bought. The
    // whole reset is one undo step, however many goods it touches.
    for (const ts::City::Trade& trade : reset.trade) EXPECT_EQ(trade.sell + trade.buy, 0);
    EXPECT_EQ(e.session().notice, ui::tr("editor.trade.reset"));
    EXPECT_NE(e.log.find("editor: city trade reset"), std::string::npos);
    EXPECT_EQ(undo_steps(e), 3u);

    // Without a city's building selected the city requests do nothing.
    e.session().selection = EditorPick{EditorPick::island, kHome, 0, 0, 0};
    e.frame({city_ask(Kind::city_goods, 5, 32)});
    EXPECT_EQ(undo_steps(e), 3u);
}

TEST(EditorCityRequests, TradeSwitchedOnWithoutRoomInTheKontor) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = halted_game(e);
    // Starting from blank trade entries leaves all slots free, so the counts below come from this
    // test's requests alone.
    city_of(world, kHome, 0).trade.assign(25, ts::City::Trade{});
    open_on(e, std::move(world), {}, Page::city_trade);
    e.session().selection = building_of(e, kHome, 0);
    // Price and amount are optional: a request without them only sets the mode, and one with them
    // also carries the new numbers.
    const auto trade = [](std::uint8_t ware, std::uint8_t mode, std::optional<std::uint16_t> price,
                          std::optional<std::uint32_t> amount) {
        EditorRequest request(Kind::city_trade);
        request.index = ware;
        request.trade.mode = mode;
        request.trade.price = price;
        request.trade.amount = amount;
        return request;
    };
    // The rest of the test is built on this limit: three buys must fill the Kontor exactly, so
    // that the fourth finds no slot. Another limit would make the later counts meaningless, hence
    // an ASSERT.
    ASSERT_EQ(e.viewer->editor_model().city->buy_limit, 3u);
    // Requests given together in one frame are carried out in order, and each adds its own undo
    // step, so this one frame adds three.
    e.frame({trade(2, 2, std::nullopt, std::nullopt), trade(3, 2, std::nullopt, std::nullopt),
             trade(4, 2, std::nullopt, std::nullopt)});
    EXPECT_EQ(e.viewer->hud->editor_model.city->buys, 3u) << e.session().notice;
    EXPECT_EQ(undo_steps(e), 3u);
    e.frame({trade(5, 2, std::nullopt, std::nullopt)});
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_EQ(e.session().notice, ui::tr("editor.trade.no_slot"));
    EXPECT_EQ(undo_steps(e), 3u);
    // The no-slot notice belongs to a plain attempt to switch a good on. Asking the same with a
    // price stays quiet, and so do mode 9, which is none of the modes 0 to 2, and an amount for a
    // good that is not traded.
    for (const EditorRequest& quiet : {trade(5, 2, 50, std::nullopt), trade(5, 9, std::nullopt, std::nullopt),
                                       trade(5, 0, std::nullopt, 320)}) {
        SCOPED_TRACE(int{quiet.trade.mode});
        e.session().notice = "old";
        e.frame({quiet});
        EXPECT_EQ(e.session().notice, "old") << "other refusals show nothing";
    }

    // A good bought already takes its price and amount; selling starts while
    // a sell is free.
    e.frame({trade(2, 2, 77, 320)});
    EXPECT_TRUE(e.session().notice.empty());
    const tapp::EditorCity after = *e.viewer->hud->editor_model.city;
    // Entry 0 is good 2. It already holds one of the three buy slots, so changing its price and
    // amount needs no free one and works while the buys are full.
    EXPECT_EQ(after.trades[0].mode, 2);
    EXPECT_EQ(after.trades[0].price, 77);
    EXPECT_EQ(after.trades[0].limit, 320u);
    // Sells have slots of their own, so a full set of buys does not stop good 21 from being sold.
    // With the change to good 2 before it, this brings the history from three steps to five.
    e.frame({trade(21, 1, std::nullopt, std::nullopt)});
    EXPECT_EQ(e.world().city(kHome, 0)->trade[21].sell, 1);
    EXPECT_EQ(e.viewer->hud->editor_model.city->sells, 1u);
    EXPECT_EQ(undo_steps(e), 5u);
}

// The owners the city may change to, in the list 0, 1, 4, 5, then the
// parties 2 and 3: owners with a city on the island are passed over, and
// the list wraps round both ways.
TEST(EditorCityRequests, OwnerChangesSkipAndWrap) {
    struct Case {
        const char* what;
        std::uint8_t westhafen;
        std::uint8_t birkengrund;
        std::uint8_t chosen;  // the city selected
        bool forward;
        std::optional<std::uint8_t> owner;  // none: no one can take it
        std::vector<std::uint8_t> gone;     // slots taken out of the game first
    };
    // With the order 0, 1, 4, 5, 2, 3, the third row goes from 1 to 4, finds it taken by
    // Birkengrund and ends at 5. The fifth starts at 3, the end of the list, wraps to 0, which
    // Westhafen holds, and ends at 1. The sixth steps back from 0 to 3, taken again, and ends at
    // 2.
    const Case cases[] = {
        {"the next", 1, 3, kWesthafen, true, 4, {}},
        {"the one before", 1, 3, kWesthafen, false, 0, {}},
        {"passing over the island's other owner", 1, 4, kWesthafen, true, 5, {}},
        {"passing over it backwards", 1, 4, kBirkengrund, false, 0, {}},
        {"wrapping forward past the first", 0, 3, kBirkengrund, true, 1, {}},
        {"wrapping backwards past a party", 3, 0, kBirkengrund, false, 2, {}},
        {"the owner alone", 1, 3, kWesthafen, true, std::nullopt, {0, 2, 3, 4, 5}},
        {"every other owner has a city there", 1, 3, kWesthafen, false, std::nullopt, {0, 2, 4, 5}},
    };
    // One screen for every row: each enters the editor again on its own copy
    // of the game, which starts a new session and history.
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    const ts::World game = halted_game(e);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ts::World world = game;
        city_of(world, kTwoCities, kWesthafen).owner = c.westhafen;
        city_of(world, kTwoCities, kBirkengrund).owner = c.birkengrund;
        for (const std::uint8_t slot : c.gone) {
            // Kind and state are both set, so that slots 2 and 3, too, become computer players out
            // of the game and no longer stand as parties that could take the city.
            world.players[slot].kind = ts::PlayerKind::computer;
            world.players[slot].state = ts::PlayerState::gone;
        }
        open_on(e, std::move(world), {});
        e.session().selection = building_of(e, kTwoCities, c.chosen);
        const std::uint8_t before = e.world().city(kTwoCities, c.chosen)->owner;
        e.frame({city_ask(Kind::city_owner, c.forward ? 1 : 0)});
        const ts::City& city = *e.world().city(kTwoCities, c.chosen);
        // When no one can take the city, the search must end with the owner unchanged and a
        // problem notice. There is no undo step in that case, so the undo check at the end of the
        // loop is skipped.
        if (!c.owner) {
            EXPECT_EQ(city.owner, before);
            EXPECT_TRUE(e.session().notice_problem);
            EXPECT_EQ(e.session().notice, ui::tr("editor.city.no_owner"));
            EXPECT_NE(e.log.find("editor: no player can take the city"), std::string::npos);
            EXPECT_EQ(undo_steps(e), 0u);
            continue;
        }
        EXPECT_EQ(city.owner, *c.owner);
        EXPECT_FALSE(e.session().notice_problem);
        EXPECT_EQ(e.session().notice, ui::tr("editor.city.owner_changed",
                                             {e.viewer->editor_player_label(e.world().players[*c.owner])}));
        EXPECT_NE(e.log.find("editor: city owner changed"), std::string::npos);
        EXPECT_EQ(undo_steps(e), 1u);
        e.frame({e.ask(Kind::undo)});
        EXPECT_EQ(e.world().city(kTwoCities, c.chosen)->owner, before) << "one step back";
    }
}

// --- ships and carts -------------------------------------------------------------

EditorPick ship_pick(std::uint32_t id) {
    // A ship or cart is found by its id alone, so island and tile stay 0. An id the world does not
    // hold is allowed in the selection and simply shows no ship.
    return EditorPick{EditorPick::ship, 0, 0, 0, id};
}

TEST(EditorShipModel, ShipsAndCarts) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = halted_game(e);
    // This refers into the local world, so the edits through it must all come before open_on moves
    // that world into the editor. Later reads go through e.world().
    ts::Ship& big = *world.ship(kBigShip);
    big.cargo[0] = {5, 400, 0, 0};
    big.cargo[1] = {0, 77, 0, 0};  // an empty hold shows no amount
    // Entry 7 is the last of the eight that this ship can use, and it is filled while entry 0
    // stays blank, to show that entries keep their position in the model instead of being packed
    // together.
    big.route.stops[1].target = ts::city_target(kTwoCities, kBirkengrund);
    big.route.stops[1].entries[7] = {9, 1, 320};
    big.route.stops[2].target.kind = ts::Target::kPoint;  // no city: no stop shown
    big.route_active = true;
    open_on(e, std::move(world), ship_pick(kBigShip), Page::ship_route);
    const ts::World& w = e.world();
    EditorModel model = e.viewer->editor_model();
    ASSERT_TRUE(model.ship);
    EXPECT_FALSE(model.city || model.unit);
    tapp::EditorShip ship = *model.ship;
    EXPECT_FALSE(ship.cart);
    EXPECT_EQ(ship.hold, 1600u);
    ASSERT_EQ(ship.cargo.size(), 8u);
    EXPECT_EQ(ship.cargo[0].good, 5);
    EXPECT_EQ(ship.cargo[0].amount, 400u);
    EXPECT_EQ(ship.cargo[0].name, ship.wares[3].name);
    EXPECT_EQ(ship.cargo[1], tapp::EditorGood{});
    EXPECT_EQ(ship.wares.size(), w.goods.wares.size());
    EXPECT_EQ(ship.wares[3], (tapp::EditorGood{5, ship.wares[3].name, 0}));
    // Entry 0 of the list is the line for no target, so a stop's target counts cities from 1:
    // Birkengrund, the fourth city, is 4. editor_route_targets() returns the cities without that
    // line, so Westhafen is 3 here and index 2 there.
    const std::vector<std::string> every_city = {ui::tr("editor.ship.route_none"), "Halvstad",
                                                 "Schmugglerbucht", "Westhafen", "Birkengrund"};
    EXPECT_EQ(ship.targets, every_city);
    ASSERT_EQ(ship.stops.size(), 8u);
    EXPECT_EQ(ship.stops[0].target, 0u);
    EXPECT_EQ(ship.stops[1].target, 4u);
    EXPECT_EQ(ship.stops[2].target, 0u) << "a stop at no city of the list";
    ASSERT_EQ(ship.stops[1].entries.size(), 8u);
    EXPECT_EQ(ship.stops[1].entries[7], (tapp::EditorRouteEntry{9, ship.wares[7].name, 1, 320}));
    EXPECT_EQ(ship.stops[1].entries[0], tapp::EditorRouteEntry{});
    EXPECT_TRUE(ship.running);

    // A ship with fewer holds shows fewer entries, but never under three.
    e.session().selection = ship_pick(kRouteShip);
    ship = *e.viewer->editor_model().ship;
    EXPECT_EQ(ship.stops[0].target, 1u) << "its first stop is Halvstad";
    // The number of entries shown must follow what the simulation lets this ship use; the next
    // check pins that number at three for the sample ship.
    EXPECT_EQ(ship.stops[0].entries.size(), ts::usable_route_entries(*w.ship(kRouteShip), e.viewer->figures));
    EXPECT_EQ(ship.stops[0].entries.size(), 3u);

    // A cart: only the cities of its island, four stops, small holds.
    e.session().selection = ship_pick(kCart);
    ship = *e.viewer->editor_model().ship;
    EXPECT_TRUE(ship.cart);
    EXPECT_EQ(ship.hold, 320u);
    EXPECT_EQ(ship.targets, (std::vector<std::string>{ui::tr("editor.ship.route_none"), "Halvstad"}));
    EXPECT_EQ(ship.stops.size(), 4u);

    // A city without a Kontor is no route target; a city whose name is empty
    // is listed by its stored name.
    e.world().city(kTwoCities, kWesthafen)->kontor_x.reset();
    e.world().city(kHome, 0)->name.clear();
    e.session().selection = ship_pick(kBigShip);
    ship = *e.viewer->editor_model().ship;
    EXPECT_EQ(ship.targets, (std::vector<std::string>{ui::tr("editor.ship.route_none"), "", "Schmugglerbucht",
                                                      "Birkengrund"}));
    // The stop still aims at Birkengrund, but its shown number drops from 4 to 3 because Westhafen
    // before it has left the list. These numbers hold only for the list of the moment and must not
    // be kept across a change to the cities.
    EXPECT_EQ(ship.stops[1].target, 3u);

    e.session().selection = ship_pick(999);
    EXPECT_FALSE(e.viewer->editor_model().ship);
}

TEST(EditorShipModel, ACartOffTheIslandsHasNoTargets) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = halted_game(e);
    world.ship(kCart)->x = 2;  // the sea
    open_on(e, std::move(world), ship_pick(kCart));
    ts::Ship& cart = *e.world().ship(kCart);
    EXPECT_TRUE(e.viewer->editor_route_targets(cart).empty());
    // The first position is water inside the map, this one lies far to the side. The cart is
    // edited in place in the session's world, and without an island under it there are no cities
    // to offer.
    cart.x = 60000;
    EXPECT_TRUE(e.viewer->editor_route_targets(cart).empty());
    ts::Ship& ship = *e.world().ship(kBigShip);
    // A ship is not bound to one island, so it is offered all four cities.
    EXPECT_EQ(e.viewer->editor_route_targets(ship).size(), 4u);
    EXPECT_EQ(e.viewer->editor_route_targets(ship)[2], ts::city_target(kTwoCities, kWesthafen));
}

TEST(EditorShipRequests, CargoOfTheHolds) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    open_on(e, halted_game(e), ship_pick(kBigShip), Page::ship_cargo);
    const auto cargo = [](std::uint64_t hold, std::uint8_t ware, std::uint32_t amount) {
        EditorRequest request(Kind::ship_cargo);
        request.index = hold;
        request.good = ware;
        request.value = amount;
        return request;
    };
    e.session().notice = "old";
    e.frame({cargo(2, 7, 960)});
    EXPECT_TRUE(e.session().notice.empty());
    EXPECT_EQ(e.viewer->hud->editor_model.ship->cargo[2].good, 7);
    EXPECT_EQ(e.viewer->hud->editor_model.ship->cargo[2].amount, 960u);
    struct Case {
        const char* what;
        EditorRequest request;
        std::string notice;
    };
    // Each refusal is just past a bound: the eight holds are numbered 0 to 7, so 8 is the first
    // that does not exist, and 1601 is one more than the 1600 a hold takes. The notice shows the
    // message of the refused edit itself, not a catalogue text.
    const Case refusals[] = {
        {"a hold past the last", cargo(8, 7, 32), "no such ship or hold"},
        {"more than a hold takes", cargo(0, 7, 1601), "more than a hold takes"},
        {"no trade ware", cargo(0, 1, 32), "ware 1 is no trade ware"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        e.frame({c.request});
        EXPECT_TRUE(e.session().notice_problem);
        EXPECT_EQ(e.session().notice, c.notice);
        EXPECT_NE(e.log.find("editor: " + c.notice), std::string::npos);
    }
    EXPECT_EQ(undo_steps(e), 1u);
    // An empty ware empties the hold.
    e.frame({cargo(2, 0, 960)});
    // With ware 0 the amount of 960 in the request is dropped, so no hold is left with an amount
    // of nothing. This counts as a change and is the second undo step.
    EXPECT_EQ(e.viewer->hud->editor_model.ship->cargo[2], tapp::EditorGood{});
    // Without a ship selected nothing is loaded.
    e.session().selection = EditorPick{EditorPick::unit, 0, 0, 0, kBigShip};
    // The selected unit carries the same number as the big ship. Nothing is loaded, which shows
    // that the kind of the selection is checked and not just its id.
    e.frame({cargo(2, 7, 960)});
    EXPECT_EQ(undo_steps(e), 2u);
}

// Action 0 gives the stop a city, action 2 starts or halts the route, and other values edit one
// entry of the stop. The fields that an action does not use keep their defaults.
EditorRequest route_ask(std::uint8_t action, std::uint64_t stop) {
    EditorRequest request(Kind::ship_route);
    request.route_action = action;
    request.route_stop = stop;
    return request;
}

// The city is counted as in the model's target list: 1 is the first city, and 0 leaves the stop
// without one.
EditorRequest route_city(std::uint64_t stop, std::uint64_t city) {
    EditorRequest request = route_ask(0, stop);
    request.route_city = city;
    return request;
}

TEST(EditorShipRequests, RouteStopsAndEntries) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    open_on(e, halted_game(e), ship_pick(kBigShip), Page::ship_route);
    // Looks the ship up anew at each call and returns a copy of the stop, so it shows the state
    // after the latest frame.
    const auto stop_of = [&](std::size_t stop) { return e.world().ship(kBigShip)->route.stops[stop]; };
    struct Case {
        const char* what;
        EditorRequest request;
        std::size_t stop;
        ts::Target target;
    };
    // The rows build on one another: the fourth clears stop 3, which the second filled, and the
    // fifth clears stop 7, filled by the third. Stop 40 is held at 7, the last of eight, while
    // city 5, past the four listed, is treated as no city.
    const Case cases[] = {
        {"the first city", route_city(0, 1), 0, ts::city_target(kHome, 0)},
        {"the last city", route_city(3, 4), 3, ts::city_target(kTwoCities, kBirkengrund)},
        {"a stop past the last is the last", route_city(40, 3), 7, ts::city_target(kTwoCities, kWesthafen)},
        {"city 0 clears", route_city(3, 0), 3, ts::Target{}},
        {"a city past the list clears", route_city(7, 5), 7, ts::Target{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.frame({c.request});
        EXPECT_TRUE(stop_of(c.stop).target == c.target) << e.session().notice;
        EXPECT_FALSE(e.session().notice_problem);
    }
    EXPECT_EQ(e.viewer->hud->editor_model.ship->stops[0].target, 1u);

    // Index 12 is held at 7, as with stops. The name in the request is left blank because the
    // stored route entry consists only of ware, action and amount.
    EditorRequest entry = route_ask(1, 0);
    entry.route_entry_index = 12;  // the last entry
    entry.route_entry = {5, "", 1, 640};
    e.frame({entry});
    EXPECT_EQ(stop_of(0).entries[7], (ts::RouteEntry{5, 1, 640}));
    entry.route_action = 9;  // any other action edits an entry too
    entry.route_entry_index = 1;
    entry.route_entry = {0, "", 0, 500};
    e.frame({entry});
    EXPECT_EQ(stop_of(0).entries[1], ts::RouteEntry{}) << "no ware, no amount";

    // Stop 0 still has Halvstad as its target from the first row above. That matters here, since a
    // route without any stop is refused when it is to start.
    EditorRequest running = route_ask(2, 0);
    running.route_running = 1;
    e.frame({running});
    EXPECT_TRUE(e.world().ship(kBigShip)->route_active);
    EXPECT_TRUE(e.viewer->hud->editor_model.ship->running);
    running.route_running = 0;
    e.frame({running});
    EXPECT_FALSE(e.world().ship(kBigShip)->route_active);
    // The five rows each add a step, and so do the two entry edits, the start and the halt: 5 + 4
    // = 9.
    EXPECT_EQ(undo_steps(e), std::size(cases) + 4);
}

TEST(EditorShipRequests, RouteRefusals) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = halted_game(e);
    // A cart beside the roads, on ground it cannot drive from.
    world.ship(kCart)->x = 21;
    world.ship(kCart)->y = 21;
    open_on(e, std::move(world), ship_pick(kCart), Page::ship_route);
    // City 1 is Halvstad, on the cart's own island, so it is in the cart's list. The refusal comes
    // from the search for a way from (21, 21), not from the choice of city.
    e.frame({route_city(0, 1)});
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_EQ(e.session().notice, ui::tr("editor.ship.route_no_way"));
    EXPECT_NE(e.log.find("editor: the cart finds no way to that city"), std::string::npos) << e.log;

    // A route without a stop does not run.
    e.session().selection = ship_pick(kBigShip);
    EditorRequest running = route_ask(2, 0);
    running.route_running = 1;
    e.frame({running});
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_EQ(e.session().notice, ui::tr("editor.ship.route_refused"));
    EXPECT_EQ(undo_steps(e), 0u);

    // A ship that is gone takes no route.
    e.session().selection = ship_pick(999);
    // The notice of the refusal before is wiped first, so that an empty notice afterwards proves
    // this request set none.
    e.session().notice.clear();
    e.frame({route_city(0, 1)});
    EXPECT_TRUE(e.session().notice.empty());
}

// --- land units ------------------------------------------------------------------

EditorPick unit_pick(std::uint32_t id) {
    return EditorPick{EditorPick::unit, 0, 0, 0, id};
}

TEST(EditorUnitRequests, PickingThePatrolTarget) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    open_on(e, halted_game(e), unit_pick(kUnit));
    // The first flag says that the unit patrols, the second that its patrol target is being picked
    // right now.
    EXPECT_EQ(e.viewer->editor_model().unit, (tapp::EditorUnit{false, false}));
    // An island in hand and the picking of a target both wait for the next click on the map, so
    // starting the one must end the other.
    e.session().placing = tapp::IslandPlacing{};
    e.frame({e.ask(Kind::unit_patrol)});
    EXPECT_TRUE(e.session().picking_patrol);
    EXPECT_EQ(e.session().patrol_unit, kUnit);
    EXPECT_FALSE(e.session().placing) << "the island in hand is dropped";
    EXPECT_EQ(e.session().notice, ui::tr("editor.unit.patrol_pick"));
    EXPECT_FALSE(e.session().notice_problem);
    EXPECT_NE(e.log.find("editor: choosing where a unit patrols to"), std::string::npos);
    EXPECT_EQ(e.viewer->hud->editor_model.unit, (tapp::EditorUnit{false, true}));
    e.frame({e.ask(Kind::unit_patrol)});
    EXPECT_FALSE(e.session().picking_patrol) << "a second press cancels";
    EXPECT_TRUE(e.session().notice.empty());
    EXPECT_EQ(e.viewer->hud->editor_model.unit, (tapp::EditorUnit{false, false}));

    // Another unit selected: it is not the one whose target is picked.
    e.frame({e.ask(Kind::unit_patrol)});
    // The picking goes on for kUnit, the id kept in patrol_unit; the flag in the model is shown
    // only when that same unit is selected.
    e.session().selection = unit_pick(kUnit + 1);
    EXPECT_EQ(e.viewer->editor_model().unit, (tapp::EditorUnit{false, false}));
    e.session().selection = unit_pick(999);
    EXPECT_FALSE(e.viewer->editor_model().unit);
}

TEST(EditorUnitRequests, ThePatrolTargetSetOrRefused) {
    struct Case {
        const char* what;
        tavro::render::TilePos tile;
        const char* notice;  // empty: set
        const char* log;
    };
    // Three of the refusals share one notice, so the log text is what tells their causes apart.
    // The unit stands at (21, 30): (21, 28) is two tiles away and can be reached, while (21, 21)
    // can be stood on but not reached.
    const Case cases[] = {
        {"ground it walks to", {21, 28}, "", "patrol set"},
        {"ground it finds no way to", {21, 21}, "editor.unit.patrol_no_way", "no way there"},
        {"the sea", {5, 5}, "editor.unit.patrol_refused", "no ground a unit walks on"},
        {"another island", {7, 45}, "editor.unit.patrol_refused", "another island"},
        {"where it stands", {21, 30}, "editor.unit.patrol_refused", "where the unit stands"},
    };
    // One screen for every row: each enters the editor again on its own copy
    // of the game.
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    const ts::World game = halted_game(e);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_on(e, game, unit_pick(kUnit));
        e.frame({e.ask(Kind::unit_patrol)});
        // editor_place is called directly and not through frame(), so what it logs is caught from
        // stderr here.
        testing::internal::CaptureStderr();
        // The call returns true for refused tiles as well: while a target is being picked, the
        // click is used up whatever comes of it.
        EXPECT_TRUE(e.viewer->editor_place(c.tile));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(e.session().picking_patrol) << "the click ends the picking";
        EXPECT_NE(log.find(std::string("editor: ") + c.log), std::string::npos) << log;
        const bool set = std::string(c.notice).empty();
        EXPECT_EQ(e.session().notice, ui::tr(set ? "editor.unit.patrol_set" : c.notice));
        EXPECT_EQ(e.session().notice_problem, !set);
        EXPECT_EQ(e.world().soldier(kUnit)->patrolling != 0, set);
        EXPECT_EQ(undo_steps(e), set ? 1u : 0u);
        // The rows that were refused end here, as they have no patrol to stop. For the one that
        // was set, stopping is a change of its own and adds a second undo step; stopping again is
        // refused and adds none.
        if (!set) continue;
        EXPECT_EQ(e.viewer->editor_model().unit, (tapp::EditorUnit{true, false}));
        e.frame({e.ask(Kind::unit_stop_patrol)});
        EXPECT_EQ(e.world().soldier(kUnit)->patrolling, 0);
        EXPECT_EQ(e.session().notice, ui::tr("editor.unit.patrol_ended"));
        EXPECT_NE(e.log.find("editor: patrol ended"), std::string::npos);
        EXPECT_EQ(undo_steps(e), 2u);
        e.frame({e.ask(Kind::unit_stop_patrol)});
        EXPECT_TRUE(e.session().notice_problem) << "no patrol to end";
        EXPECT_EQ(undo_steps(e), 2u);
    }
}

}  // namespace
