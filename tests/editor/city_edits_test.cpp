/*
 * Checks the functions that turn a wish for a city (its land, name, goods, trade or owner) into an
 * edit, or refuse it with an error of a fixed kind and text. The tests write out the expected
 * world by hand from a copy of the current one and give both, with the edit, to expect_undoable.
 * An accepted edit stays applied, so cases of a table may build on each other; where that is
 * unwanted, the world is taken anew from a copy.
 */
#include "editor/city_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/history.h"
#include "sim/fleet/trade_settings.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"
#include "tests/editor/edit_checks.h"
#include "tests/editor/players_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::editor::city_test {
namespace {

using fixture::kCloth;
using fixture::kKontorAndMarketStore;
using fixture::kKontorStore;
using fixture::kLiquor;
using fixture::kTools;
using halvkit::core::ErrorKind;
using sim::City;
using sim::fixture::world_differences;
using Change = ClaimEdit::Change;
using Differences = std::vector<std::string>;
using Tiles = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

using fixture::expect_undoable;

void expect_refused(const CityEdit& edit, ErrorKind kind, const std::string& text) {
    ASSERT_FALSE(edit.ok());
    EXPECT_EQ(edit.error().kind, kind);
    EXPECT_EQ(edit.error().message, text);
}

// The scenario world with water, an empty cell and an unknown piece in the
// last column of island 0, and a road of city 0 far from its stores, claimed.
struct CityWorld : fixture::ScenarioWorld {
    // Island 0 is 24 cells wide, so x = 23 is its last column. None of these changes goes through
    // an edit.
    CityWorld() {
        sim::WorldIsland& isle = world.islands[0];
        const std::uint16_t sea = static_cast<std::uint16_t>(type(sim::fixture::kSea).gfx);
        isle.map.cell(23, 0).graphic = sea;
        isle.map.cell(23, 1).graphic = sea;
        isle.map.cell(23, 2).graphic = sim::MapCell::kEmpty;
        isle.map.cell(23, 3).graphic = 0xFFF0;
        built = built && isle.map.build(type(sim::fixture::kRoad), 20, 12, 0, 0, 0, 0).ok();
        // Claims are kept row by row: (20, 12) on an island 24 wide is entry 12 * 24 + 20 = 308.
        // The value is the number of the claiming city, 255 for none.
        isle.claims[12 * isle.map.width + 20] = 0;
    }
};

// The world as the changes leave it, written without the edit.
sim::World with_changes(sim::World world, std::uint16_t island, const std::vector<Change>& changes) {
    sim::WorldIsland& isle = world.islands[island];
    const std::size_t tiles = static_cast<std::size_t>(isle.map.width) * isle.map.height;
    // An empty list means that nothing is claimed, so it must get one entry for each tile before
    // the loop may index it.
    if (isle.claims.empty()) isle.claims.assign(tiles, 255);
    for (const Change& change : changes) {
        isle.claims[static_cast<std::size_t>(change.y) * isle.map.width + change.x] = change.claim_after;
        isle.map.set_owner(change.x, change.y, change.owner_after, change.city_after);
    }
    // A list without a claim left goes back to empty, the form the edit leaves too; otherwise a
    // list full of 255 would be compared with none.
    if (std::all_of(isle.claims.begin(), isle.claims.end(), [](std::uint8_t c) { return c == 255; })) {
        isle.claims.clear();
    }
    return world;
}

// Each case starts from its own copy of the scenario world. Tiles the brush may not change are
// passed over without an error; the edit is refused when none is left.
TEST(CityEdits, TheTerritoryBrushChangesOnlyTheTilesItMay) {
    CityWorld scenario;
    ASSERT_TRUE(scenario.built);
    struct Case {
        const char* name;
        std::uint16_t island;
        std::uint8_t city;
        Tiles tiles;
        bool erase;
        // After x and y come three pairs of before and after, for the claim and for the cell's
        // owner and city. {7, 4, 0, 255, 0, 0, 0, 0} gives up the claim and leaves owner and city
        // at 0, while {21, 12, 0, 255, 0, 255, 0, 255} sets all three to 255, nobody.
        std::vector<Change> changes;  // empty: refused with "no tile changes"
    };
    // The largest coordinate: y * width + x would wrap around in 32 bits, so such a tile has to be
    // turned away by the island's bounds and not by its index.
    const std::uint32_t far = std::numeric_limits<std::uint32_t>::max();
    // clang-format off
    const std::vector<Case> cases = {
        {"only water", 0, 0, {{23, 0}, {23, 1}}, false, {}},
        {"outside the island", 0, 0, {{24, 0}, {0, 14}, {far, far}}, false, {}},
        {"an empty cell and an unknown piece", 0, 0, {{23, 2}, {23, 3}}, false, {}},
        {"tiles the city claimed already", 0, 0, {{7, 4}, {21, 12}}, false, {}},
        {"no tiles", 0, 0, {}, false, {}},
        {"another city's tile left alone, a free one claimed", 0, 0, {{15, 3}, {20, 10}}, false,
         {{20, 10, 255, 0, 255, 0, 255, 0}}},
        {"a tile given twice changes once", 0, 0, {{20, 10}, {20, 11}, {20, 10}}, false,
         {{20, 10, 255, 0, 255, 0, 255, 0}, {20, 11, 255, 0, 255, 0, 255, 0}}},
        {"the city's own land claimed", 0, 0, {{1, 1}}, false, {{1, 1, 255, 0, 0, 0, 0, 0}}},
        {"another city claims for its owner", 0, 1, {{20, 10}, {12, 3}}, false,
         {{20, 10, 255, 1, 255, 1, 255, 1}}},
        {"released under the market keeps city and owner", 0, 0, {{7, 4}}, true, {{7, 4, 0, 255, 0, 0, 0, 0}}},
        {"released bare ground and a ruin go to nobody", 0, 0, {{21, 12}, {22, 12}}, true,
         {{21, 12, 0, 255, 0, 255, 0, 255}, {22, 12, 0, 255, 0, 255, 0, 255}}},
        {"released under a road keeps city and owner", 0, 0, {{20, 12}}, true, {{20, 12, 0, 255, 0, 0, 0, 0}}},
        {"release of tiles not claimed", 0, 0, {{1, 1}, {20, 10}}, true, {}},
        {"release of another city's claims", 0, 1, {{7, 4}}, true, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::World world = scenario.world;
        CityEdit edit = claim_land(world, scenario.table, c.island, c.city, c.tiles, c.erase);
        if (c.changes.empty()) {
            expect_refused(edit, ErrorKind::unsupported, "no tile changes");
            continue;
        }
        ASSERT_TRUE(edit.ok()) << edit.error().message;
        const auto* claim = dynamic_cast<const ClaimEdit*>(edit.value().get());
        ASSERT_NE(claim, nullptr);
        EXPECT_EQ(claim->island(), c.island);
        EXPECT_EQ(claim->changes(), c.changes);
        EXPECT_GE(claim->memory(), sizeof(ClaimEdit) + c.changes.size() * sizeof(Change));
        const Change& first = c.changes.front();
        // Read before expect_undoable changes the world; a revision that has grown is how the map
        // shows that the cell was changed.
        const std::uint64_t revision = world.islands[c.island].map.revision_of(first.x, first.y);
        const sim::World expected = with_changes(world, c.island, c.changes);
        expect_undoable(world, std::move(edit), expected, "territory");
        EXPECT_GT(world.islands[c.island].map.revision_of(first.x, first.y), revision);
    }
}

// The messages count islands from 1 while the code counts from 0, so island 9 is reported as
// island 10. The city's number is given as it is.
TEST(CityEdits, AClaimNamesAnExistingCityBelow32) {
    const CityWorld scenario;
    const Tiles tiles = {{20, 10}};
    expect_refused(claim_land(scenario.world, scenario.table, 0, 5, tiles, false), ErrorKind::not_found,
                   "no city 5 on island 1");
    expect_refused(claim_land(scenario.world, scenario.table, 9, 0, tiles, false), ErrorKind::not_found,
                   "no city 0 on island 10");
    sim::World world = scenario.world;
    City high = sim::fixture::make_city(0, 32, 0);
    // City 32 does exist in this world and is still refused with the text for a missing city:
    // claims take numbers up to 31.
    world.add_city(high);
    expect_refused(claim_land(world, scenario.table, 0, 32, tiles, false), ErrorKind::not_found,
                   "no city 32 on island 1");
    // A release is checked for its city just as a claim is, and before its tiles are weighed;
    // otherwise the answer would be "no tile changes".
    expect_refused(claim_land(sim::World(8, 8), scenario.table, 0, 0, tiles, true), ErrorKind::not_found,
                   "no city 0 on island 1");
}

// Applies and reverts by hand, since the states in between matter: the list of claims has to
// appear with the first claim and vanish with the last.
TEST(CityEdits, ClaimsComeAndGoWithTheirLastTile) {
    CityWorld scenario;
    sim::World& world = scenario.world;
    // Island 3 has no claims: the first fills them, its undo empties them.
    ASSERT_TRUE(world.islands[3].claims.empty());
    CityEdit first = claim_land(world, scenario.table, 3, 0, {{9, 5}}, false);
    ASSERT_TRUE(first.ok()) << first.error().message;
    std::vector<std::uint8_t> claims(14 * 10, 255);
    // Island 3 is 14 wide and 10 high, so (9, 5) is entry 5 * 14 + 9 = 79 of 140.
    claims[5 * 14 + 9] = 0;
    std::unique_ptr<Operation> operation = std::move(first.value());
    operation->apply(world);
    EXPECT_EQ(world.islands[3].claims, claims);
    // City 0 of this island belongs to player 2: the tile takes the city's owner, while its claim
    // holds the city's number.
    EXPECT_EQ(world.islands[3].map.cell(9, 5).owner, 2);
    operation->revert(world);
    EXPECT_TRUE(world.islands[3].claims.empty());
    EXPECT_EQ(world.islands[3].map.cell(9, 5).city, 255);

    // A list of another size counts as none and is replaced whole.
    world.islands[3].claims = {0, 0, 0};
    // The same operation is applied a second time, now to a list of 3 entries instead of 140. Its
    // revert leaves an empty list, not the three entries it found.
    operation->apply(world);
    EXPECT_EQ(world.islands[3].claims, claims);
    operation->revert(world);
    EXPECT_TRUE(world.islands[3].claims.empty());

    // Releasing the last claims of island 0 empties its list.
    CityEdit release = claim_land(world, scenario.table, 0, 0, {{7, 4}, {21, 12}, {22, 12}, {20, 12}}, true);
    ASSERT_TRUE(release.ok()) << release.error().message;
    const std::vector<std::uint8_t> before = world.islands[0].claims;
    release.value()->apply(world);
    EXPECT_TRUE(world.islands[0].claims.empty());
    release.value()->revert(world);
    EXPECT_EQ(world.islands[0].claims, before);
}

TEST(CityEdits, NamesAndGoodsWithinTheRoom) {
    const fixture::ScenarioWorld scenario;
    const assets::BuildingTable& table = scenario.table;
    sim::World world = scenario.world;
    // The room is the limit for each ware. It is 0 for a city without a store and also for a
    // number that no city has, so neither is an error here.
    EXPECT_EQ(city_room(world, table, 0, 0), kKontorAndMarketStore);
    EXPECT_EQ(city_room(world, table, 0, 1), kKontorStore);
    EXPECT_EQ(city_room(world, table, 1, 0), 0u);
    EXPECT_EQ(city_room(world, table, 0, 7), 0u);

    sim::World expected = world;
    expected.city(0, 0)->name = std::string(40, 'N');
    expect_undoable(world, rename_city(world, 0, 0, std::string(40, 'N')), expected, "city_rename");
    for (const std::string& name : {std::string(), std::string(41, 'N'), std::string("New\tPort")}) {
        expect_refused(rename_city(world, 0, 0, name), ErrorKind::damaged, "a city cannot be named so");
    }
    expect_refused(rename_city(world, 2, 4, "Nowhere"), ErrorKind::not_found, "no city 4 on island 3");

    struct Case {
        const char* name;
        std::uint16_t island;
        std::uint8_t ware;
        std::uint32_t amount;
        std::uint32_t stored;
    };
    const Case cases[] = {
        {"within the room", 0, kCloth, 900, 900},
        {"above the room", 0, kCloth, 1'000'000, kKontorAndMarketStore},
        {"a city without room", 1, kTools, 500, 0},
        {"a ware beyond the stock list", 3, 24, 4000, kKontorStore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expected = world;
        City& city = *expected.city(c.island, 0);
        // The stock list may be shorter than the ware's number, as in the case of ware 24, so it
        // has to grow before it is indexed.
        city.ensure_ware(c.ware);
        city.stock[c.ware] = c.stored;
        expect_undoable(world, set_city_goods(world, table, c.island, 0, c.ware, c.amount), expected,
                        "city_goods");
    }
    expect_refused(set_city_goods(world, table, 0, 0, 25, 10), ErrorKind::damaged,
                   "ware 25 is no trade good");
    expect_refused(set_city_goods(world, table, 0, 0, 1, 10), ErrorKind::damaged, "ware 1 is no trade good");
    expect_refused(set_city_goods(world, table, 0, 9, kCloth, 10), ErrorKind::not_found,
                   "no city 9 on island 1");
}

// A price or amount that is not given leaves the one in the city's list. Mode 1 sells, 2 buys and
// 0 stops the trade in the ware.
sim::TradeSetting trade(std::uint8_t ware, std::uint8_t mode,
                        std::optional<std::uint16_t> price = std::nullopt,
                        std::optional<std::uint32_t> amount = std::nullopt) {
    // The player, island and city of the order are not read.
    return sim::TradeSetting{77, 9, 9, ware, mode, price, amount};
}

TEST(CityEdits, TradeListsTakeWhatTheKontorAllows) {
    const fixture::ScenarioWorld scenario;
    const assets::BuildingTable& table = scenario.table;
    sim::World world = scenario.world;
    struct Case {
        const char* name;
        std::uint8_t city;
        sim::TradeSetting setting;
        std::uint8_t ware;
        // An entry holds sell, buy, the two prices and the two amounts, selling first in each
        // pair. The first case gives only a price, so cloth keeps its 320. The third builds on the
        // second, which cut 1,000,000 to the city's room; that amount stays when the sale stops.
        City::Trade entry;
    };
    const Case cases[] = {
        {"a new price", 0, trade(kCloth, 1, 40), kCloth, {1, 0, 40, 0, 320, 0}},
        {"an amount above the room lowered to it",
         0,
         trade(kTools, 1, std::nullopt, 1'000'000),
         kTools,
         {1, 0, 90, 0, static_cast<std::int32_t>(kKontorAndMarketStore), 0}},
        {"a sale stopped, its amount kept",
         0,
         trade(kTools, 0),
         kTools,
         {0, 0, 90, 0, static_cast<std::int32_t>(kKontorAndMarketStore), 0}},
        {"a purchase changed where the Kontor buys nothing",
         1,
         trade(kTools, 2, std::nullopt, 1000),
         kTools,
         {0, 1, 0, 80, 0, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::World expected = world;
        expected.city(0, c.city)->trade[c.ware] = c.entry;
        expect_undoable(world, set_city_trade(world, table, 0, c.city, c.setting), expected, "city_trade");
    }
    // Porto sells cloth and tools again: as many wares as its Kontor may.
    world = scenario.world;
    expect_refused(set_city_trade(world, table, 0, 0, trade(kLiquor, 1)), ErrorKind::unsupported,
                   "the Kontor trades in no more wares");
    // Cloth is traded already, but mode 3 asks for more than the sale that mode 1 stands for, and
    // so falls under the same limit.
    expect_refused(set_city_trade(world, table, 0, 0, trade(kCloth, 3)), ErrorKind::unsupported,
                   "the Kontor trades in no more wares");
    expect_refused(set_city_trade(world, table, 0, 0, trade(kCloth, 1)), ErrorKind::unsupported,
                   "the trade is so already");
    // Price 90 and amount 0 are what the scenario's list holds for tools, so giving them outright
    // changes nothing either.
    expect_refused(set_city_trade(world, table, 0, 0, trade(kTools, 1, 90, 0)), ErrorKind::unsupported,
                   "the trade is so already");
    expect_refused(set_city_trade(world, table, 0, 0, trade(1, 1)), ErrorKind::damaged,
                   "ware 1 is no trade good");
    // A native village exists but has no store.
    expect_refused(set_city_trade(world, table, 1, 0, trade(kCloth, 1)), ErrorKind::not_found,
                   "no city 0 on island 2");
    expect_refused(set_city_trade(world, table, 0, 3, trade(kCloth, 1)), ErrorKind::not_found,
                   "no city 3 on island 1");
}

// What a reset does depends on the city. City 0 of island 0 only has sell and buy cleared and
// keeps its prices and amounts; a native village gets its offer worked out anew.
TEST(CityEdits, ResetTradeStopsTradingOrGivesTheVillageOffer) {
    const fixture::ScenarioWorld scenario;
    sim::World world = scenario.world;
    sim::World expected = world;
    for (City::Trade& entry : expected.city(0, 0)->trade) {
        entry.sell = 0;
        entry.buy = 0;
    }
    expect_undoable(world, reset_city_trade(world, 0, 0), expected, "city_trade");

    expected = world;
    sim::native_village_offer(expected, expected.islands[1], *expected.city(1, 1));
    // Guards the test itself: were the offer equal to the present list, an edit that does nothing
    // would pass as well.
    ASSERT_NE(expected.city(1, 1)->trade, world.city(1, 1)->trade);
    expect_undoable(world, reset_city_trade(world, 1, 1), expected, "city_trade");
    // Nothing to change is still an edit.
    const sim::World same = world;
    // set_city_trade refuses a trade that is so already; a reset gives an edit even then, one that
    // leaves the world as it was.
    expect_undoable(world, reset_city_trade(world, 2, 0), same, "city_trade");
    expect_refused(reset_city_trade(world, 1, 2), ErrorKind::not_found, "no city 2 on island 2");
}

// The new owner takes the tiles that carry the city's number. The number and the claims stay,
// since claims name the city and not the player.
TEST(CityEdits, CitiesChangeHandsWithTheirLand) {
    fixture::ScenarioWorld scenario;
    sim::World& world = scenario.world;
    City& east = *world.city(1, 0);
    east.trade[15] = {1, 0, 5, 0, 64, 0};
    east.trade[kCloth] = {0, 1, 0, 7, 0, 320};
    east.ledger.add(kCloth, sim::GoodsFlow::bought, 32);
    struct Case {
        const char* name;
        std::uint16_t island;
        std::uint8_t player;
        std::function<void(sim::World&, City&)> trade;  // what becomes of the trade list
    };
    const auto kept = [](sim::World&, City&) {};
    const Case cases[] = {
        {"to a computer", 0, 2, kept},
        {"to the pirates", 0, 5, kept},
        {"to the natives, with their offer", 0, 6,
         [](sim::World& w, City& city) { sim::native_village_offer(w, w.islands[0], city); }},
        {"from the natives, the list cleared", 1, 0,
         [](sim::World&, City& city) {
             // The whole entry goes, prices and amounts too, where a reset of the trade clears
             // only sell and buy.
             for (City::Trade& entry : city.trade) entry = City::Trade{};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handover stays applied after the check, so this copy puts the world back and each
        // case starts from the same owners.
        sim::World before = world;
        sim::World expected = world;
        sim::IslandMap& map = expected.islands[c.island].map;
        std::size_t handed = 0;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) {
                // Land is picked by the cell's city number: tiles of other cities and those of
                // nobody, 255, keep their owner.
                if (map.cell(x, y).city != 0) continue;
                map.set_owner(x, y, c.player, 0);
                ++handed;
            }
        }
        ASSERT_GT(handed, 0u);
        City& city = *expected.city(c.island, 0);
        city.owner = c.player;
        c.trade(expected, city);
        city.ledger = sim::GoodsLedger{};
        city.history = sim::CityHistory{};
        expect_undoable(world, change_city_owner(world, c.island, 0, c.player), expected, "city_owner");
        world = before;
    }
}

// Two cases break two rules at once and so fix which is reported first: for the neutral city on
// island 2, player 40 is answered as missing and player 15 as a wrong taker, both ahead of the
// rule about neutral buildings.
TEST(CityEdits, OwnersAreRefusedInTheirOrder) {
    const fixture::ScenarioWorld scenario;
    const sim::World& world = scenario.world;
    struct Case {
        const char* name;
        std::uint16_t island;
        std::uint8_t city;
        std::uint8_t player;
        ErrorKind kind;
        const char* text;
    };
    const char* const only = "only a human, a computer, the natives or the pirates take a city";
    // clang-format off
    const Case cases[] = {
        {"no such city",               0, 4, 0,  ErrorKind::not_found,   "no city 4 on island 1"},
        {"no such player",             0, 0, 16, ErrorKind::not_found,   "no player 16"},
        {"no player before a neutral", 2, 0, 40, ErrorKind::not_found,   "no player 40"},
        {"the neutral buildings' player", 0, 0, 15, ErrorKind::unsupported, only},
        {"taker before the neutral city", 2, 0, 15, ErrorKind::unsupported, only},
        {"a neutral player's city",    2, 0, 0,  ErrorKind::unsupported, "the neutral buildings go over only to soldiers"},
        {"the owner already",          0, 0, 0,  ErrorKind::unsupported, "the city is the player's already"},
        {"a city there already",       0, 0, 1,  ErrorKind::unsupported, "the player has a city on the island already"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(change_city_owner(world, c.island, c.city, c.player), c.kind, c.text);
    }
}

}  // namespace
}  // namespace tavro::editor::city_test
