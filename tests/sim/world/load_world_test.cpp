/*
 * Builds a small game in memory, changes a few of its records, turns it into file bytes and loads
 * it, then compares the resulting world and its warnings with expected values. Most tests share
 * the same path: a fresh sample game, a change, the load helper, checks on the world. Larger tests
 * run tables of cases, each with its own game or file, so that a change made for one case does not
 * reach the next. Warnings are compared as whole ordered lists in most places, so an extra,
 * missing or reordered message fails a test. Outside their own cases the tests touch the running
 * search step counter and a temporary directory.
 */
#include "sim/world/load_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "halvkit/core/files.h"
#include "sim/world/building_at.h"
#include "sim/world/extension.h"
#include "sim/world/search_steps.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro::sim {
namespace {

namespace ta = tavro::assets;
using halvwrite::SampleGame;
using sample::load;
using Strings = std::vector<std::string>;

// A TIMERS-free game: the sample game as a scenario still carries the SZENE
// plan, so craters come from the tiles.
SampleGame game() {
    return halvwrite::sample_game();
}

// Pins the loaded form of the unchanged sample. Other tests alter one record of this same game and
// rely on the indices fixed here, such as city 0 being Halvstad and player 1 owning a ship, so a
// change to the sample has to be carried through them too.
TEST(LoadWorld, TheSampleSavegameBecomesItsWorld) {
    const auto loaded = load(game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.warnings, Strings{});
    const World& w = loaded.value();
    EXPECT_EQ(w.width, 500u);
    EXPECT_EQ(w.height, 350u);
    // The town's, the rivals', the pirates' and the free island.
    ASSERT_EQ(w.islands.size(), 4u);
    EXPECT_EQ(w.islands[0].number, 1);
    EXPECT_EQ(w.islands[0].x, 20u);
    EXPECT_EQ(w.islands[1].map.width, 16u);
    // Cells hold the position in the islands list, not the island's number from the file: the
    // island numbered 1 shows up here as 0. Numbers can have gaps once an island is dropped, while
    // positions cannot.
    EXPECT_EQ(w.cell(20, 20).island, 0);
    EXPECT_EQ(w.cell(61, 31).island, 1);

    ASSERT_EQ(w.players.size(), 7u);
    EXPECT_EQ(w.players[0].name, "Ilse");
    EXPECT_EQ(w.players[0].kind, PlayerKind::human);
    EXPECT_EQ(w.players[0].mission, 0);
    EXPECT_EQ(w.players[0].state, PlayerState::active);
    EXPECT_EQ(w.players[1].kind, PlayerKind::computer);
    EXPECT_EQ(w.players[1].mission, 255);
    EXPECT_EQ(w.players[1].state, PlayerState::active);  // owns a ship
    EXPECT_EQ(w.players[1].character(), Player::kPartnerSizeRule | Player::kOwnDevelopmentRule);
    EXPECT_EQ(w.players[1].partner_size_limit(), 40);
    EXPECT_EQ(w.players[1].own_development_target(), 40);
    EXPECT_EQ(w.players[2].faction, 2);
    EXPECT_EQ(w.players[3].faction, 3);
    EXPECT_EQ(w.first_of(FactionBehaviour::pirates), 2);
    // The free traders last: nobody plays them.
    EXPECT_EQ(w.players[6].kind, PlayerKind::nobody);
    EXPECT_EQ(w.players[6].faction, 1);
    EXPECT_EQ(w.first_of(FactionBehaviour::free_trader), 6);
    // The two settlers keep peace and trade; the others stand as their factions start.
    const Diplomacy& d = w.diplomacy;
    // A relation is stored per ordered pair, so both directions need a check. Between 0 and 2 they
    // differ: player 0 may trade with player 2, but not the other way round.
    EXPECT_EQ(d.relation(0, 1).trade, treaty_in_force);
    EXPECT_EQ(d.relation(1, 0).trade, treaty_in_force);
    EXPECT_TRUE(d.hostile(0, 2));
    EXPECT_TRUE(d.may_trade(0, 2));
    EXPECT_FALSE(d.may_trade(2, 0));
    EXPECT_FALSE(d.hostile(3, 1));
    EXPECT_TRUE(d.may_trade(3, 1));
    // Two more computer players: one offers the person a trade treaty, one is at war with her.
    EXPECT_EQ(w.players[4].kind, PlayerKind::computer);
    // One open offer is seen from both sides: it is received in the row of player 0 and offered in
    // the row of player 4. Reading the pair the wrong way round would swap who has to answer.
    EXPECT_EQ(d.relation(0, 4).trade, treaty_received);
    EXPECT_EQ(d.relation(4, 0).trade, treaty_offered);
    EXPECT_TRUE(d.hostile(0, 5));
    EXPECT_FALSE(d.hostile(1, 5));

    // Halvstad, the pirates' hideout, Westhafen and the natives' village.
    ASSERT_EQ(w.cities.size(), 4u);
    EXPECT_EQ(w.cities[1].owner, 2);
    EXPECT_EQ(w.cities[1].island, 2);
    EXPECT_EQ(w.cities[1].kontor_x, std::optional<std::uint16_t>(2));
    const City& city = w.cities[0];
    EXPECT_EQ(city.name, "Halvstad");
    EXPECT_EQ(city.island, 0);
    EXPECT_EQ(city.owner, 0);
    // The warehouse position counts from the island's corner, not from the map's: the island
    // starts at x 20, yet the value is 4.
    EXPECT_EQ(city.kontor_x, std::optional<std::uint16_t>(4));
    EXPECT_EQ(city.tax_rates, (std::vector<std::uint8_t>{128, 128, 128, 128, 128}));
    ASSERT_GT(city.stock.size(), 5u);
    EXPECT_EQ(city.stock[2], 10u);
    EXPECT_EQ(city.stock[5], 40u);
    ASSERT_GT(city.supplies.size(), 14u);
    EXPECT_EQ(city.supplies[14].wanted, 3u);
    EXPECT_EQ(w.city(0, 0), &w.cities[0]);

    ASSERT_EQ(w.houses.size(), 3u);
    EXPECT_EQ(w.house(0, 7, 6)->residents, 128u);
    EXPECT_EQ(w.house(0, 7, 6)->group, 9);
    EXPECT_EQ(w.growth.entries.size(), 4u);  // the field tiles, added as missing

    ASSERT_EQ(w.ships.size(), 9u);  // four ships, Kormoran, Ilse's two carts, two partners' ships
    EXPECT_EQ(w.ships[0].id, 1u);
    EXPECT_EQ(w.ships[0].name, "Wellenreiter");
    // Ship positions are fixed-point numbers with 4096 units to a tile. The added 2048 is half a
    // tile, so the ship at column 25 stands in the middle of its cell: 25 * 4096 + 2048 = 104448.
    EXPECT_EQ(w.ships[0].fine_x, 25 * 4096 + 2048);
    EXPECT_EQ(w.ships[0].cargo[0], (CargoSlot{14, 20, 0, 0}));
    EXPECT_EQ(w.ships[0].cargo.size(), 8u);
    EXPECT_EQ(w.ships[1].owner, 1);
    EXPECT_EQ(w.ships[1].cargo[0].ware, 19);
    EXPECT_EQ(w.ships[2].id, 3u);
    EXPECT_EQ(w.ships[2].owner, 0);

    ASSERT_EQ(w.missions.size(), 1u);
    EXPECT_EQ(w.missions[0].text, "Build a town of 200 settlers.");
    EXPECT_EQ(w.time_ms, 600'000u);
    EXPECT_EQ(w.island_epoch, 1);
    EXPECT_EQ(w.drought_level, 0);
    EXPECT_EQ(w.scenario_value, 120u);
    EXPECT_EQ(w.next_drought_ms, 900'000u);
    ASSERT_NE(w.source, nullptr);
    EXPECT_FALSE(w.planned_islands.has_value());
}

// The village's castle on the second island: a military cost building on
// the village's ground, its queue empty, its type training spear warriors
// in three slots.
TEST(LoadWorld, TheNativeVillageHasItsCastle) {
    const auto loaded = load(game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const World& w = loaded.value();
    const CostBuilding* castle = nullptr;
    for (const CostBuilding& c : w.cost_buildings) {
        // The island is again a list position, so 1 means the second island. The loop does not
        // stop at the first hit; with several matches the last would be checked.
        if (c.kind == CostBuilding::military && c.island == 1) castle = &c;
    }
    ASSERT_NE(castle, nullptr);
    EXPECT_EQ(castle->x, halvwrite::kVillageCastleAt.first);
    EXPECT_EQ(castle->y, halvwrite::kVillageCastleAt.second);
    EXPECT_TRUE(castle->queue.empty());
    // The island's own map takes coordinates relative to the island, the same ones the castle
    // record holds. The building lookup below gets them unchanged together with the island's
    // position in the list.
    const MapCell& cell = w.islands[1].map.cell(castle->x, castle->y);
    EXPECT_EQ(cell.owner, halvwrite::kSampleNatives);
    EXPECT_EQ(cell.city, halvwrite::kVillageCity);
    const std::optional<BuildingAt> b =
        building_at(w, sample::Installation::get().buildings, 1, TilePos{castle->x, castle->y});
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->type->id, 20000u + halvwrite::kSampleVillageCastle);
    EXPECT_EQ(b->type->figure, halvwrite::kSampleWarrior);
    EXPECT_EQ(b->type->max_ware[0], halvwrite::kVillageCastleSlots);
    EXPECT_EQ(b->width, 3u);
}

// One load meets a fault in nearly each kind of record, and the list must come out in the order in
// which the loader handles them: islands first, since the later records are placed on them, and
// the missions named by players last.
TEST(LoadWorld, WarningsComeInTheOrderOfTheSteps) {
    SampleGame g = game();
    // Added in the reverse order of the steps that report them.
    g.missions.push_back(g.missions[0]);
    g.missions.back().slot = 255;
    // No mission sits in slot 5. The sample gives this player 255, which stands for no mission and
    // raises no warning.
    g.players[1].mission = 5;
    g.state.growing.push_back({2, 9, 0, 0, 0, 0});
    g.state.animals.push_back({2, 0, 9, 0});
    g.state.soldiers.push_back(ta::SoldierRecord{});
    // Land units are recorded in half tiles, so the lowest y off a map 350 tiles high is 2 * 350 =
    // 700. A check against 350 would wrongly reject the lower half of the map.
    g.state.soldiers.back().y = 700;
    g.state.towers.push_back(ta::TowerRecord{});
    ta::ProductionRecord production;
    production.island = 4;
    g.state.productions.push_back(production);
    g.state.consumption[0].city = 9;
    g.state.houses[2].y = 200;
    g.ships[1].y = 360;
    g.state.warehouses[0].city = 8;
    g.state.cities.push_back(g.state.cities[0]);
    g.state.cities.back().island = 4;
    // The island is 16 wide, so it would reach 495 + 16 = 511 on a map 500 wide. Dropping it pulls
    // its towns, their warehouses and its production buildings along, which is why seven further
    // warnings about island 2's towns, warehouses and productions follow from this one line.
    g.islands[1].header.x = 495;
    const auto loaded = load(g);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // Towns and warehouses are named as island number/town number. The message about something
    // outside its island also covers an island that was not loaded, as for the production building
    // on island 4.
    EXPECT_EQ(loaded.warnings, (Strings{
                                   "island 2 leaves the world map",
                                   "city 'Westhafen' on unknown island 2",
                                   "city 'Birkengrund' on unknown island 2",
                                   "city 'Halvstad' on unknown island 4",
                                   "warehouse of unknown city 1/8",
                                   "warehouse of unknown city 2/0",
                                   "warehouse of unknown city 2/1",
                                   "ship 'Seeadler' outside the world map: moved to the sea at 75, 347",
                                   "house outside its island 1",
                                   "consumption of unknown city 1/9",
                                   "production building outside its island 2",
                                   "production building outside its island 2",
                                   "production building outside its island 2",
                                   "production building outside its island 4",
                                   "tower without its building",
                                   "soldier outside the world map",
                                   "animal outside its island 2",
                                   "growing tile outside its island 2",
                                   "mission slot 255 out of range",
                                   "player 1: mission 5 not in the file",
                               }));
    const World& w = loaded.value();
    EXPECT_EQ(w.islands.size(), 3u);
    // Five town records went in. The two on the dropped island 2 and the copy placed on island 4
    // are gone, which leaves Halvstad and the pirates' hideout.
    EXPECT_EQ(w.cities.size(), 2u);
    // The warehouse record of Halvstad was redirected to town 8 and dropped, so the town itself
    // stays but has no warehouse position. Code that uses the position has to expect an empty
    // optional.
    EXPECT_FALSE(w.cities[0].kontor_x.has_value());
    EXPECT_EQ(w.houses.size(), 2u);
    // The rescued ship does not land on the last row, 349, but on 347. The same distance shows up
    // at the right edge in the ship case further down, where x becomes 497 on a map 500 wide.
    EXPECT_EQ(w.ships[1].y, 347);
}

TEST(LoadWorld, TheSampleScenarioHasNoTownState) {
    // The second argument selects the kind of file: false writes the game as a scenario, without
    // the town records, although the game object still holds them.
    const auto loaded = load(game(), false);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.warnings, Strings{});
    const World& w = loaded.value();
    EXPECT_TRUE(w.cities.empty());
    EXPECT_TRUE(w.houses.empty());
    EXPECT_EQ(w.ships.size(), halvwrite::sample_game().ships.size());
    // Without a city the human still has a ship; nobody is gone.
    EXPECT_EQ(w.players[0].state, PlayerState::active);
    EXPECT_EQ(w.drought_level, 2);  // the World's default
}

// One row of the big table. The change edits a fresh game before it is written to bytes, the
// warnings are the complete expected list, and the check looks at the loaded world. Both functions
// are plain pointers, so their lambdas cannot capture anything; what a check needs has to come
// from the world or from constants.
struct RoadCase {
    const char* name;
    void (*change)(SampleGame&);
    Strings warnings;
    void (*check)(const World&);
};

ta::TowerRecord tower_at(std::uint8_t island, std::uint8_t x, std::uint8_t y) {
    ta::TowerRecord t;
    // The reference packs four bytes: 50 lowest, then island, x and y. Island 1 at 4, 4 gives
    // 0x04040132. The casts keep the shifts unsigned; without them a y of 128 or more would be
    // shifted into the sign bit of an int.
    t.ref = 50u | island << 8 | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 24;
    t.owner = 0;
    // This value comes back as the tower's figure, and the next one as its spare tag. The next one
    // is also the number by which a ship's target names the tower.
    t.value_6 = 7;
    t.value_8 = 3;
    return t;
}

// Takes x and y in half tiles, so 50, 50 is the tile 25, 25. The id is the number other records
// use to point at this unit; the loaded unit may get another one.
ta::SoldierRecord soldier_at(std::uint16_t x, std::uint16_t y, std::uint16_t id) {
    ta::SoldierRecord s;
    s.x = x;
    s.y = y;
    s.id = id;
    s.figure = 7;
    s.owner = 0;
    return s;
}

// Each row damages or varies one kind of record and states what survives. An ASSERT inside a check
// leaves just that lambda, so the loop still goes on to the next row.
TEST(LoadWorld, EveryRecordRoadWarnsAndDropsWhatDoesNotFit) {
    const RoadCase cases[] = {
        {"players: kinds and factions",
         [](SampleGame& g) {
             // The sample has seven players, so these become players 7, 8 and 9. Kind 13 ends up
             // in faction 1, kind 11 in faction 3 and kind 14 in faction 2.
             for (std::uint8_t kind : {13, 11, 14}) {
                 ta::PlayerRecord p;
                 p.kind = kind;
                 // This value is not taken over for these kinds: player 8 is expected to have 0,
                 // while player 0, a person, keeps the 77 set below.
                 p.value_28 = 9;
                 p.mission = 255;
                 g.players.push_back(p);
             }
             g.players[0].value_28 = 77;
             g.players[0].byte_36 = 5;
             // An event names a kind, a player and a time. Player 9 turns into 255, for none, even
             // though this game has a player at that index, and time 10 becomes 1000, a factor of
             // 100. The next event, of kind 14, is replaced by an empty one without a warning.
             g.players[0].events[0] = {5, 9, 10};
             g.players[0].events[1] = {14, 1, 10};
             g.players[0].per_player_a[4] = 7;
             // Times between players are scaled by the same factor of 100: the 3 stored here is
             // expected as a war time of 300.
             g.players[0].per_player_b[4] = 3;
             g.players[0].per_player_c[1] = 2;
         },
         {},
         [](const World& w) {
             ASSERT_EQ(w.players.size(), 10u);
             EXPECT_EQ(w.players[7].kind, PlayerKind::nobody);
             EXPECT_EQ(w.players[7].faction, 1);
             EXPECT_EQ(w.players[8].faction, 3);
             EXPECT_EQ(w.players[8].state_int, 0);
             EXPECT_EQ(w.players[9].faction, 2);
             EXPECT_EQ(w.players[0].state_int, 77);
             EXPECT_EQ(w.players[0].state_bytes[0], 5);
             EXPECT_EQ(w.diplomacy.events(0)[0], (DiplomacyEvent{5, 255, 1000}));
             EXPECT_EQ(w.diplomacy.events(0)[1], DiplomacyEvent{});
             EXPECT_EQ(w.diplomacy.relation(0, 4).peace, 3);
             EXPECT_EQ(w.diplomacy.relation(0, 4).war_time, 300u);
             EXPECT_EQ(w.diplomacy.relation(0, 1).trade, 2);
         }},
        {"players: tiles of a player the file lacks",
         // Tiles name players 0 to 6: the file keeps only the first six.
         [](SampleGame& g) {
             g.players.resize(6);
             // The owner of a tile starts at bit 22 of its bits, so this hands the tile to player
             // 6, the one just cut from the list. The tile itself must stay on the map, with 255
             // as its owner.
             g.islands[0].layers.back()[1].bits = 6u << 22;
         },
         {"island 1: tiles of unknown player 6 owned by none"},
         [](const World& w) { EXPECT_EQ(w.islands[0].map.cell(6, 6).owner, 255); }},
        {"islands: an overlapping island is left out",
         [](SampleGame& g) {
             // At 25, 25 the island lies over the first one, which begins at 20, 20. The copy with
             // number 4 at x 100 loads, which shows that the position and not the content is
             // refused.
             g.islands[1].header.x = 25;
             g.islands[1].header.y = 25;
             g.islands.push_back(g.islands[1]);
             g.islands.back().header.number = 4;
             g.islands.back().header.x = 100;
         },
         // Its towns go with it.
         {"island 2 overlaps another island", "city 'Westhafen' on unknown island 2",
          "city 'Birkengrund' on unknown island 2", "warehouse of unknown city 2/0",
          "warehouse of unknown city 2/1", "production building outside its island 2",
          "production building outside its island 2", "production building outside its island 2"},
         [](const World& w) {
             ASSERT_EQ(w.islands.size(), 4u);
             // The islands behind the dropped one move up, so number 3 now sits at position 1.
             // Records that name an island by number must therefore be translated after the
             // islands are settled.
             EXPECT_EQ(w.islands[1].number, 3);
             EXPECT_EQ(w.islands[2].number, halvwrite::kSampleFreeIsland);
             EXPECT_EQ(w.islands[3].number, 4);
         }},
        {"islands: one warning per missing template",
         [](SampleGame& g) {
             // A number past the templates of its class, which the
             // installation lacks.
             for (auto& island : g.islands) {
                 // All four islands now ask for the same template file. The missing file is
                 // reported once rather than four times, and the islands stay in the world without
                 // it.
                 island.header.no_template = false;
                 island.header.template_number = 51;
                 island.header.climate = 0;
                 island.header.size_class = 0;
             }
         },
         {"island template not found or invalid: Nord/lit51.scp"},
         [](const World& w) { EXPECT_EQ(w.islands.size(), 4u); }},
        {"cities: unknown island and owner",
         // Owners from 7 on mean none: the file keeps only the first six
         // players, so that 6 is one it lacks.
         [](SampleGame& g) {
             // Shortening the list makes 6 an owner that is named but not present, which warns. An
             // owner of 7 or more would be taken as none without a message.
             g.players.resize(6);
             auto extra = g.state.cities[0];
             extra.name = "Nirgends";
             extra.island = 9;
             g.state.cities.push_back(extra);
             g.state.cities[0].owner = 6;
             // A stored rate of 0 is replaced by 128, while 10 and 255 stay as they are. The check
             // below sees 128, 10, 128, 128, 255.
             g.state.cities[0].tax_rates = {0, 10, 0, 0, 255};
             g.state.warehouses.push_back(g.state.warehouses[0]);
             g.state.warehouses.back().city = 4;
             g.state.consumption.push_back(g.state.consumption[0]);
             g.state.consumption[1].island = 3;
             g.state.consumption[1].city = 1;
         },
         {"city 'Halvstad' of unknown player 6: owned by none", "city 'Nirgends' on unknown island 9",
          "warehouse of unknown city 1/4", "consumption of unknown city 3/1"},
         [](const World& w) {
             ASSERT_EQ(w.cities.size(), 4u);
             EXPECT_EQ(w.cities[0].owner, 255);
             EXPECT_EQ(w.cities[0].tax_rates, (std::vector<std::uint8_t>{128, 10, 128, 128, 255}));
         }},
        {"cities: warehouse trade bits",
         [](SampleGame& g) {
             auto& d = g.state.warehouses[0].slots[0].data;
             // Bits 0 to 9 hold the amount to keep, bits 10 to 19 the amount to buy up to, bit 20
             // the sell switch and bit 21 the buy switch. The sum is 0x300405, written lowest byte
             // first as 05 04 30 00, and reads back as keep 5, buy up to 1 and both switches on.
             const std::uint32_t bits = 1u | 4u | 1u << 10 | 1u << 20 | 1u << 21;
             for (int i = 0; i < 4; ++i) d[i] = static_cast<std::uint8_t>(bits >> (8 * i));
             d[8] = 40;
         },
         {},
         [](const World& w) {
             // Warehouse slot 0 lands in trade entry 2, slot 1 in entry 3 and so on up to slot 4
             // in entry 6, because the town's table is indexed by ware.
             const City::Trade& t = w.cities[0].trade[2];
             EXPECT_EQ(t.sell, 1);
             EXPECT_EQ(t.buy, 1);
             EXPECT_EQ(t.keep, 5);
             EXPECT_EQ(t.buy_up_to, 1);
             EXPECT_EQ(t.sell_price, 40);
         }},
        {"cities: the two limits of a warehouse slot, unscaled",
         [](SampleGame& g) {
             auto& d = g.state.warehouses[0].slots[1].data;
             // Gives 0x32064. Both limits pass 8 bits' worth of shifting across byte borders, so a
             // reader that took whole bytes instead of ten bits each would get wrong amounts.
             // Neither may spill into the switches at bits 20 and 21, which the last check of this
             // row confirms.
             const std::uint32_t bits = 100u | 200u << 10;
             for (int i = 0; i < 4; ++i) d[i] = static_cast<std::uint8_t>(bits >> (8 * i));
         },
         {},
         [](const World& w) {
             const City::Trade& t = w.cities[0].trade[3];
             EXPECT_EQ(t.keep, 100);
             EXPECT_EQ(t.buy_up_to, 200);
             EXPECT_EQ(t.sell + t.buy, 0);
         }},
        {"cities: too many trade switches for the warehouse are cleared",
         [](SampleGame& g) {
             // Byte 2 covers bits 16 to 23, so 0x10 there is bit 20. Five switches are more than
             // the town's warehouse allows, and then none survives; the loader does not keep the
             // first few.
             for (int k = 0; k < 5; ++k) g.state.warehouses[0].slots[k].data[2] = 0x10;  // bit 20: sell
         },
         {},
         [](const World& w) {
             for (const City::Trade& t : w.cities[0].trade) EXPECT_EQ(t.sell, 0);
         }},
        {"cities: a seat that does not settle keeps its switches",
         [](SampleGame& g) {
             for (int k = 0; k < 5; ++k) g.state.warehouses[0].slots[k].data[2] = 0x10;
             // Kind 13 makes the town's owner a player nobody plays. The same five switches as in
             // the row above then pass the limit unchanged, and the check looks at the fifth, in
             // trade entry 6.
             g.players[1].kind = 13;
             g.state.cities[0].owner = 1;
         },
         {},
         [](const World& w) {
             EXPECT_EQ(w.players[1].kind, PlayerKind::nobody);
             EXPECT_EQ(w.cities[0].trade[6].sell, 1);
         }},
        {"houses: outside and on a warehouse",
         [](SampleGame& g) {
             g.state.houses.push_back(g.state.houses[0]);
             // Column 12 lies past the island's edge and is reported. The other copy, at 4, 4,
             // stands on the warehouse and is dropped without a message, so five records leave
             // three houses but one warning.
             g.state.houses.back().x = 12;
             g.state.houses.push_back(g.state.houses[0]);
             g.state.houses.back().x = 4;
             g.state.houses.back().y = 4;
         },
         {"house outside its island 1"},
         [](const World& w) { EXPECT_EQ(w.houses.size(), 3u); }},
        {"clocks: house timers, the drought check and the volcano",
         [](SampleGame& g) {
             // The same value goes into both clocks and comes back as 0 from the first and 15000
             // from the second, so each clock has its own limit for what it accepts.
             g.state.house_timers->timers[0] = 15000;
             g.state.house_timers->timers[1] = 15000;
             g.state.event_time = 0;
             // The volcano time is scaled by 100, from 50 to 5000 ms. A drought time of 0 is not
             // taken as due at once: the next check is expected at 3,600,000 ms.
             g.state.volcano_time = 50;
             g.state.volcano_site = ta::MapSite{2, 1, 1};
             // Island 1 has no crater at 3, 3, so this eruption is refused with a warning. The
             // volcano site just above is recorded as the last one anyway, with island number 2
             // turned into position 1.
             g.state.eruption_site = ta::MapSite{1, 3, 3};
         },
         {"running eruption on an island without that crater"},
         [](const World& w) {
             EXPECT_EQ(w.house_clocks[0], 0u);
             EXPECT_EQ(w.house_clocks[1], 15000u);
             EXPECT_EQ(w.next_drought_ms, 3'600'000u);
             EXPECT_EQ(w.volcanoes.next_eruption_ms, 5000u);
             EXPECT_TRUE(w.volcanoes.last_recorded);
             EXPECT_EQ(w.volcanoes.last_island, 1);
             EXPECT_TRUE(w.volcanoes.eruptions.empty());
         }},
        {"clocks: an eruption under way at a crater of the tiles",
         [](SampleGame& g) {
             // The crater covers 4 x 4 tiles of the island's 16 x 8.
             g.islands[1].layers[1].push_back(ta::IslandTile{1108, 5, 2, 7u << 22 | 7u << 14});
             g.state.eruption_site = ta::MapSite{2, 5, 2};
         },
         {},
         [](const World& w) {
             // The eruption starts its crater and marks the island active.
             ASSERT_EQ(w.islands[1].craters, (std::vector<Crater>{{5, 2, 140}}));
             EXPECT_EQ(w.islands[1].flag2, 1);
             ASSERT_EQ(w.volcanoes.eruptions.size(), 1u);
             EXPECT_EQ(w.volcanoes.eruptions[0].island, 1);
             // A new world starts with the same random streams whatever its size, so a 1 x 1 world
             // is enough to predict the draw. The strength must be the first number taken from
             // stream 5, cut to 15 bits; another draw from that stream during loading would break
             // the match.
             World fresh(1, 1);
             EXPECT_EQ(w.volcanoes.eruptions[0].strength, fresh.random[5].next() & 0x7FFF);
         }},
        {"productions",
         [](SampleGame& g) {
             ta::ProductionRecord p;
             p.island = 1;
             p.x = 2;
             p.y = 8;
             p.on = true;
             // The record's three plain values come back as countdown 6, work 1 and time 2. The
             // check finds the building by island position 0, although the record says island 1.
             p.value_8 = 6;
             p.value_16 = 1;
             p.value_18 = 2;
             g.state.productions.push_back(p);
             p.island = 7;
             g.state.productions.push_back(p);
         },
         {"production building outside its island 7"},
         [](const World& w) {
             const Production* p = w.production(0, 2, 8);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->in_use, 1);
             EXPECT_EQ(p->countdown, 6);
             EXPECT_EQ(p->work, 1);
             EXPECT_EQ(p->time, 2);
         }},
        {"animals",
         [](SampleGame& g) {
             g.state.animals.push_back({2, 3, 3, 50});
             // The island is 16 wide, so its columns run from 0 to 15 and 16 is the first one
             // outside. The animal before it is kept and also fills the island's first deer slot,
             // with its 50 scaled to 5000.
             g.state.animals.push_back({2, 16, 3, 50});
         },
         {"animal outside its island 2"},
         [](const World& w) {
             ASSERT_EQ(w.animals.size(), 1u);
             EXPECT_EQ(w.animals[0], (Animal{1, 3, 3, 0x5B, 0}));  // bit 0 of header byte 100 set
             EXPECT_EQ(w.islands[1].slots[0], (WorldIsland::DeerSpot{1, 3, 3, 5000}));
         }},
        {"growth: clocks and a tile outside",
         [](SampleGame& g) {
             // Neither clock keeps its stored value: 47000 comes back as 7000 from the first and 0
             // from the second, so the reduction differs from clock to clock.
             g.state.growth_timers->timers[0] = 47000;
             g.state.growth_timers->timers[1] = 47000;
             // The 40 is capped at 31 and not wrapped, since its low five bits would give 8. The 9
             // after it comes back as 1. The island number 1 becomes position 0.
             g.state.growing.push_back({1, 2, 8, 40, 9, 2});
             g.state.growing.push_back({1, 20, 8, 1, 1, 1});
         },
         {"growing tile outside its island 1"},
         [](const World& w) {
             EXPECT_EQ(w.growth.timers[0], 7000u);
             EXPECT_EQ(w.growth.timers[1], 0u);
             ASSERT_EQ(w.growth.entries.size(), 4u);  // the stored one and three added
             EXPECT_EQ(w.growth.entries[0], (GrowthEntry{0, 2, 8, 31, 1, 2}));
         }},
        {"ships: moved to the sea, a cart reported, ids repeated",
         [](SampleGame& g) {
             // Cut to two ships so that the ids and positions checked below do not depend on the
             // sample's other ships and carts.
             g.ships.resize(2);  // Wellenreiter and Seeadler alone
             g.ships[0].x = 600;
             g.ships[0].y = 10;
             g.ships.push_back(g.ships[0]);
             g.ships.back().name = "Karren";
             // State 5 marks a cart. It stands at the same bad position as the ship it was copied
             // from, but a cart cannot be put on the sea, so it is reported and left out.
             g.ships.back().state = 5;
             // The copy carries the id of Seeadler as well. The first holder keeps it and the
             // second gets a free one, here 3.
             g.ships.push_back(g.ships[1]);
             g.ships.back().name = "Zwilling";
             // Numbers from 29900 on use another base than the wares from 20000 on: 29900 + 17
             // becomes ware 24 + 17 = 41. The cloth placed in record slot 3 is expected in loaded
             // slot 1, so cargo is not matched slot by slot.
             g.ships.back().cargo[0] = {29900 + 17, 1, 0};
             g.ships.back().cargo[3] = {20000 + halvwrite::kSampleCloth, 2, 0};
         },
         {"ship 'Wellenreiter' outside the world map: moved to the sea at 497, 10",
          "ship 'Karren' outside the world map"},
         [](const World& w) {
             ASSERT_EQ(w.ships.size(), 3u);
             EXPECT_EQ(w.ships[0].x, 497);
             EXPECT_EQ(w.ships[2].id, 3u);
             EXPECT_EQ(w.ships[2].export_slot, 1);
             EXPECT_EQ(w.ships[2].cargo[0].ware, 24 + 17);
             EXPECT_EQ(w.ships[2].cargo[1].ware, 19);
         }},
        {"free traders",
         [](SampleGame& g) {
             // State 2 makes the ship a free trader's, so that the trader record below has a ship
             // to attach to.
             g.ships[1].state = 2;
             ta::TraderRecord t;
             t.ship = 1;
             t.goods = {{20000 + halvwrite::kSampleFood, 30, 2, 9}, {21201, 5, 0, 0}};
             g.traders = {t};
         },
         {},
         [](const World& w) {
             EXPECT_EQ(w.ships[1].free_trader, 1);
             // The goods are a table indexed by ware, just long enough for the highest one kept:
             // food is ware 14, hence 15 entries. The second item, 21201, adds no entry and no
             // warning.
             ASSERT_EQ(w.ships[1].trader_goods.size(), 15u);
             EXPECT_EQ(w.ships[1].trader_goods[14], (TraderGood{30, 2, 9}));
         }},
        {"towers",
         [](SampleGame& g) {
             g.state.towers = {tower_at(1, 4, 4), tower_at(9, 1, 1)};
             // The target packs its kind in the low half and a number in the high half. The loader
             // looks up the tower with number 3 and stores its place, so the ship no longer
             // depends on the number.
             g.ships[0].target_b = 6u | 3u << 16;  // the tower numbered 3
         },
         {"tower without its building"},
         [](const World& w) {
             ASSERT_EQ(w.towers.size(), 1u);
             EXPECT_EQ(w.ships[0].target.kind, Target::kBuilding);
             EXPECT_EQ(w.ships[0].target.x, 4u);
             EXPECT_EQ(w.ships[0].target.y, 4u);
             EXPECT_EQ(w.towers[0].figure, 7);
             EXPECT_EQ(w.towers[0].spare_tag, 3);
         }},
        {"land units",
         [](SampleGame& g) {
             // The map is 500 tiles or 1000 half tiles wide, so 999 is the last column that counts
             // and 1000 the first one outside. The middle unit is dropped and the loaded list
             // closes up.
             g.state.soldiers = {soldier_at(999, 0, 4), soldier_at(1000, 0, 5), soldier_at(50, 50, 6)};
             // The unit points at itself by its recorded number 4. As it is loaded with id 5, the
             // reference has to be renumbered as well; keeping 4 would leave it pointing at nobody
             // or at another unit.
             g.state.soldiers[0].target_a = 4u | 4u << 16;  // the unit numbered 4
         },
         {"soldier outside the world map"},
         [](const World& w) {
             ASSERT_EQ(w.soldiers.size(), 2u);
             EXPECT_EQ(w.soldiers[0].id, 5u);
             EXPECT_EQ(w.soldiers[0].figure, 5);
             // A half tile is 2048 units, the same scale as the ships' 4096 to a tile, and 1024 is
             // the middle of it.
             EXPECT_EQ(w.soldiers[0].x, 999 * 2048 + 1024);
             EXPECT_NE(w.soldiers[1].id, 5u);
             EXPECT_EQ(w.soldiers[1].island, 0);
             EXPECT_EQ(w.soldiers[0].home.kind, Target::kSoldier);
             EXPECT_EQ(w.soldiers[0].home.id, 5u);
         }},
        {"missions: slots and players",
         [](SampleGame& g) {
             // Missions are stored at their slot, so slot 3 makes a list of four with empty
             // missions in front. Player 0 still names slot 0 and keeps it, as an empty slot
             // inside the list counts as present; slot 7 lies outside and becomes 255.
             g.missions[0].slot = 3;
             g.missions.push_back(g.missions[0]);
             g.missions.back().slot = 300;
             g.players[1].mission = 7;
         },
         {"mission slot 300 out of range", "player 1: mission 7 not in the file"},
         [](const World& w) {
             ASSERT_EQ(w.missions.size(), 4u);
             EXPECT_EQ(w.missions[0], Mission{});
             EXPECT_EQ(w.players[0].mission, 0);
             EXPECT_EQ(w.players[1].mission, 255);
         }},
        {"missions: goals converted, impossible ones dropped",
         [](SampleGame& g) {
             ta::MissionRecord& m = g.missions[0];
             // The high bit is a goal that cannot be met and is removed with a warning, while bit
             // 5 stays. The loss value 5 is bits 0 and 2; bit 2 is unknown, so 1 remains.
             m.goal_bits = 0x80000 | 1u << 5;
             m.loss_bits = 5;
             m.city_goals[1] = {500, 1, 2};
             m.more_city_goals[1] = {50, 7, 1};  // every city
             m.values_64 = {3, 400, 11, 1000, 0xFFFFFF, 20, 12};
         },
         {"mission: class 7 out of range", "mission: goal bits that can never be met dropped",
          "mission: unknown loss conditions dropped"},
         [](const World& w) {
             const Mission& m = w.missions[0];
             EXPECT_EQ(m.goals, 1u << 5 | 3u);
             EXPECT_EQ(m.losses, 1u);
             // The goal was stored at index 1 but is expected at index 0, so the town goals are
             // packed towards the front. Code must not assume that a goal keeps its place from the
             // record.
             EXPECT_EQ(m.city_goals[0].inhabitants, 500);
             EXPECT_EQ(m.city_goals[1].inhabitants, 1);
             EXPECT_EQ(m.city_goals[3].class_, 4);
             EXPECT_EQ(m.message, 65535);
             // These are the elements at index 2 and 6 of the record's values.
             EXPECT_EQ(m.kept, (std::array<std::int32_t, 2>{11, 12}));
             EXPECT_EQ(m.defeat, (std::vector<std::uint8_t>{0}));
         }},
        {"missions: a player without city or ship is gone",
         [](SampleGame& g) {
             // Both the ships and the town have to go, since either one keeps a player active. The
             // town's warehouse is erased with it, or the load would report a warehouse of an
             // unknown town and the empty warning list would not match.
             std::erase_if(g.ships, [](const auto& ship) { return ship.owner == 1; });  // Bertram's
             g.state.cities.erase(g.state.cities.begin() + 2);                          // Westhafen
             g.state.warehouses.erase(g.state.warehouses.begin() + 2);
             g.players[1].mission = 255;
         },
         {},
         [](const World& w) { EXPECT_EQ(w.players[1].state, PlayerState::gone); }},
    };
    for (const RoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, since the change edits it in place.
        SampleGame g = game();
        c.change(g);
        const auto loaded = load(g);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_EQ(loaded.warnings, c.warnings);
        c.check(loaded.value());
    }
}

ta::ChunkFile sample_file() {
    return sample::file_of(halvwrite::sample_savegame());
}

// Gives the sample file with the last byte of the named chunk cut off, so its records no longer
// fill it evenly. The chunk must not be empty, as removing a byte from an empty payload is
// undefined; a name the file lacks changes nothing.
ta::ChunkFile shortened(const std::string& chunk) {
    return sample::rewritten(sample_file(), [&](const std::string& name, std::vector<std::uint8_t>& payload) {
        if (name == chunk) payload.pop_back();
    });
}

TEST(LoadWorld, DamagedShipAndTraderChunksOnlyWarn) {
    const auto no_ships = load(shortened("SHIP4"));
    ASSERT_TRUE(no_ships.ok()) << no_ships.error();
    ASSERT_EQ(no_ships.warnings.size(), 1u);
    // The loader must pass on the reader's own message with the chunk's name in front. The
    // expected text is taken from the reader, so rewording that message does not break the test.
    EXPECT_EQ(no_ships.warnings[0], "SHIP4: " + ta::load_ships(shortened("SHIP4")).error().message);
    EXPECT_TRUE(no_ships.value().ships.empty());

    SampleGame g = game();
    // Gives the trader chunk a real record to lose. Without one, the empty goods at the end would
    // prove nothing.
    g.ships[1].state = 2;
    g.traders = {ta::TraderRecord{1, 0, {{20014, 1, 0, 0}}}};
    const auto file = sample::rewritten(sample::file_of(halvwrite::game_bytes(g, true)),
                                        [](const std::string& name, std::vector<std::uint8_t>& payload) {
                                            if (name == "HANDLER") payload.pop_back();
                                        });
    const auto no_traders = load(file);
    ASSERT_TRUE(no_traders.ok()) << no_traders.error();
    ASSERT_EQ(no_traders.warnings.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix.
    EXPECT_EQ(no_traders.warnings[0].rfind("HANDLER: ", 0), 0u);
    EXPECT_EQ(no_traders.value().ships.size(), g.ships.size());
    EXPECT_TRUE(no_traders.value().ships[1].trader_goods.empty());
}

// Players, town state and settlers cannot be replaced by an empty list the way ships can, so the
// load returns an error instead of a world with a warning.
TEST(LoadWorld, DamagedChunksTheWorldNeedsFailTheLoad) {
    for (const char* chunk : {"PLAYER4", "STADT4", "SIEDLER"}) {
        SCOPED_TRACE(chunk);
        const auto file = shortened(chunk);
        const auto loaded = load(file);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.world.error().kind, halvkit::core::ErrorKind::damaged);
    }
    EXPECT_EQ(load(shortened("PLAYER4")).error(), ta::load_players(shortened("PLAYER4")).error().message);
    EXPECT_EQ(load(shortened("STADT4")).error(), ta::load_game_state(shortened("STADT4")).error().message);
}

// Records that each need a search (ids given in falling order, ships off the
// map) cost a bounded number of steps each, not a walk over all the others.
TEST(LoadWorld, SearchesGrowWithTheRecords) {
    struct Case {
        const char* label;
        std::size_t ships;
        void (*place)(ta::ShipRecord&, std::size_t);
    };
    const Case cases[] = {
        {"ids in falling order", 32000,
         [](ta::ShipRecord& r, std::size_t i) {
             // Ids run from 32000 down to 1, so each new one belongs in front of those already
             // present. The positions fill 200 columns and 160 rows inside the map, so no ship
             // needs moving and the ids are the sole reason to search.
             r.id = static_cast<std::uint16_t>(32000 - i);
             r.x = static_cast<std::uint16_t>(200 + i % 200);
             r.y = static_cast<std::uint16_t>(100 + i / 200);
         }},
        {"off the map", 4000,
         [](ta::ShipRecord& r, std::size_t i) {
             r.id = static_cast<std::uint16_t>(i);
             // All ships start from one point off the map. Each needs a free sea cell near the
             // same place, so a search that began again from the middle for each ship would pass
             // the limit quickly.
             r.x = 600;
             r.y = 100;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SampleGame g = game();
        // A copy, not a reference: the list it comes from is cleared on the next line.
        ta::ShipRecord model = g.ships[0];
        g.ships.clear();
        for (std::size_t i = 0; i < c.ships; ++i) {
            g.ships.push_back(model);
            c.place(g.ships.back(), i);
        }
        // The counter keeps running across loads, so the cost of this one is the difference
        // between two readings.
        const std::uint64_t before = search_steps;
        const auto loaded = load(g);
        const std::uint64_t steps = search_steps - before;
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        const World& w = loaded.value();
        ASSERT_EQ(w.ships.size(), c.ships);
        // The rings of one search hold 16,641 cells; every ship adds a few steps.
        EXPECT_LT(steps, 16641 + 8 * c.ships);
        // Sets drop duplicates, so equal sizes mean that no two ships share a cell or an id. This
        // guards against a quick search that hands out the same place twice.
        std::set<std::pair<std::uint16_t, std::uint16_t>> cells;
        std::set<std::uint32_t> ids;
        for (const Ship& s : w.ships) {
            cells.emplace(s.x, s.y);
            ids.insert(s.id);
        }
        EXPECT_EQ(cells.size(), c.ships);
        EXPECT_EQ(ids.size(), c.ships);
    }
}

TEST(LoadWorld, RandomStreamsFollowTheSeed) {
    WorldStart start;
    start.seed = 77;
    const auto a = load(sample_file(), start);
    const auto b = load(sample_file(), start);
    start.seed = 78;
    const auto c = load(sample_file(), start);
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    EXPECT_EQ(a.value().random, b.value().random);
    // Compares stream by stream. Comparing the whole arrays would pass as soon as a single stream
    // differed, even if the others ignored the seed.
    for (std::size_t j = 0; j < World::kRandomStreams; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NE(a.value().random[j], c.value().random[j]);
    }
    World expected(10, 10);
    // The streams are seeded with the start's seed plus 1719, here 1796. Equality also shows that
    // loading this file draws no random number; a draw added to the loader would shift a stream
    // and fail here.
    expected.seed_random(77 + 1719);
    EXPECT_EQ(a.value().random, expected.random);
}

TEST(LoadWorld, MapSizeFromItsChunkOrTheDefault) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        std::uint32_t width;
        std::uint32_t height;
    };
    // A size is taken as a whole or not at all: with width 0 the valid height of 400 is dropped
    // too and the default 500 x 350 applies. An empty payload means that the chunk is not written.
    const Case cases[] = {
        {"none", {}, 500, 350},
        {"600 x 400", encode_map_size(600, 400), 600, 400},
        {"width 0", encode_map_size(0, 400), 500, 350},
        {"width 4097", encode_map_size(4097, 400), 500, 350},
        {"negative height", encode_map_size(600, 0xFFFFFFFFu), 500, 350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> extra;
        if (!c.payload.empty()) extra.emplace_back("TAVROMAP", c.payload);
        const auto loaded = load(sample::rewritten(
            sample_file(), [](auto&, auto&) {}, extra));
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_EQ(loaded.value().width, c.width);
        EXPECT_EQ(loaded.value().height, c.height);
    }
}

// Builds the 20-byte head of an extension chunk: eight letters, a two-byte version, two zero bytes
// and the eight-byte fingerprint, numbers lowest byte first. No world data follows, so even a head
// that passes the checks cannot be applied.
std::vector<std::uint8_t> extension_payload(std::span<const std::uint8_t> original, std::uint16_t version) {
    std::vector<std::uint8_t> p = {'T',
                                   'A',
                                   'V',
                                   'R',
                                   'O',
                                   'S',
                                   'A',
                                   'V',
                                   static_cast<std::uint8_t>(version),
                                   static_cast<std::uint8_t>(version >> 8),
                                   0,
                                   0};
    const std::uint64_t f = savegame_fingerprint(original);
    for (int i = 0; i < 8; ++i) p.push_back(static_cast<std::uint8_t>(f >> (8 * i)));
    return p;
}

TEST(LoadWorld, TheExtensionChunkIsCheckedAndRefusedWithoutChange) {
    const ta::ChunkFile plain = sample_file();
    const auto reference = load(plain);
    ASSERT_TRUE(reference.ok());
    // The bytes in front of the TAVRO chunk's header are the plain file's.
    const std::span<const std::uint8_t> original(plain.bytes);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        std::string warning;
    };
    auto stale = extension_payload(original, 1);
    // Byte 12 is the first one of the fingerprint, after 8 letters, 2 version bytes and 2 zeros.
    // Flipping one bit is enough to make the chunk look as if it belonged to other file contents.
    stale[12] ^= 1;
    // The rows also fix the order of the checks. Three letters are reported as a wrong magic and
    // not as too short, and version 0 passes the head's checks and fails at the missing world
    // data.
    const Case cases[] = {
        {"wrong magic", {'T', 'A', 'V'}, "TAVRO: not Tavrolan's chunk (loaded without it)"},
        {"too short",
         {'T', 'A', 'V', 'R', 'O', 'S', 'A', 'V', 1, 0},
         "TAVRO: chunk too short (loaded without it)"},
        {"newer", extension_payload(original, 2), "TAVRO: chunk of a newer Tavrolan (loaded without it)"},
        {"stale", stale, "TAVRO: the original's chunks were changed since (loaded without it)"},
        {"version 0 without a stream", extension_payload(original, 0),
         "TAVRO: the world, its islands or its players are missing (loaded without it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ta::ChunkFile file = plain;
        halvwrite::ChunkFileWriter out;
        out.bytes = plain.bytes;
        out.add("TAVRO", c.payload);
        // Version 7 would be refused as newer, so reading this chunk as well would add a second
        // message and break the comparison.
        out.add("TAVRO", extension_payload(original, 7));  // only the first counts
        const auto loaded = load(sample::file_of(out.bytes));
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_EQ(loaded.warnings, Strings{c.warning});
        // A refused extension must leave no trace: the towns and ships equal those of the file
        // loaded without one.
        EXPECT_EQ(loaded.value().cities, reference.value().cities);
        EXPECT_EQ(loaded.value().ships, reference.value().ships);
    }
    World world(10, 10);
    EXPECT_EQ(apply_extension(world, sample::Installation::get().buildings, extension_payload(original, 2),
                              original, nullptr)
                  .error()
                  .kind,
              halvkit::core::ErrorKind::unsupported);
    EXPECT_EQ(savegame_fingerprint({}), 0xcbf29ce484222325ull);
}

TEST(LoadWorld, PlannedIslandsAreGeneratedUnlessThePlanIsKept) {
    SampleGame g = game();
    g.plan.islands.push_back(ta::ScenarioPlan::Island{0, 0, 0, 9, 0, 0, 0});
    const ta::ChunkFile file = sample::file_of(halvwrite::game_bytes(g, false));
    const auto generated = load(file);
    ASSERT_TRUE(generated.ok()) << generated.error();
    ASSERT_EQ(generated.value().islands.size(), 5u);
    // Looks for the planned island by its number, so the test does not depend on where the loader
    // puts it in the list.
    const auto made = std::find_if(generated.value().islands.begin(), generated.value().islands.end(),
                                   [](const WorldIsland& island) { return island.number == 9; });
    ASSERT_NE(made, generated.value().islands.end());
    EXPECT_EQ(made->template_number, 0);
    EXPECT_FALSE(generated.value().planned_islands.has_value());

    WorldStart keep;
    // Keeping the plan turns generation off: the world has the four stored islands, and the plan
    // and the random table are handed back unchanged, so that the islands can still be made from
    // them later.
    keep.keep_plan = true;
    const auto kept = load(file, keep);
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_EQ(kept.value().islands.size(), 4u);
    ASSERT_TRUE(kept.value().planned_islands.has_value());
    EXPECT_EQ(kept.value().planned_islands->plan, g.plan);
    EXPECT_EQ(kept.value().planned_islands->random_table, std::optional<ta::RandomTable>(g.random));
}

TEST(LoadWorld, WithoutAListNothingIsReportedAndTheWorldIsTheSame) {
    SampleGame g = game();
    g.state.houses[0].x = 30;
    const ta::ChunkFile file = sample::file_of(halvwrite::game_bytes(g, true));
    const auto& i = sample::Installation::get();
    // Calls the loader directly because the helper used elsewhere collects warnings. A null list
    // must merely silence the messages; the house at column 30 is dropped in both loads.
    auto quiet = load_world(file, i.buildings, i.directory, nullptr, {});
    const auto loud = load(file);
    ASSERT_TRUE(quiet.ok());
    ASSERT_TRUE(loud.ok());
    EXPECT_EQ(loud.warnings.size(), 1u);
    EXPECT_EQ(quiet.value().houses, loud.value().houses);
    EXPECT_TRUE(quiet.value().islands == loud.value().islands);
}

TEST(LoadWorld, AnIslandTakesItsGroundFromTheTemplateItNames) {
    namespace fs = std::filesystem;
    const auto plain = load(game());
    ASSERT_TRUE(plain.ok()) << plain.error();
    const ta::ChunkFile file =
        sample::file_of(halvwrite::game_bytes(halvwrite::sample_game_on_template(), true));
    const std::vector<std::uint8_t> good = halvwrite::sample_island_template();
    halvwrite::SampleGame other = game();
    // One row more than the island that asks for the template, 16 x 9 against 16 x 8. Just the
    // first layer is kept for the template file.
    other.islands[1].header.height = 9;
    other.islands[1].layers.resize(1);
    halvwrite::ChunkFileWriter taller;
    halvwrite::add_island(taller, other.islands[1]);

    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> bytes;  // the template file, if there is one
        const char* warning;                             // the first, if any
    };
    const Case cases[] = {
        {"found", good, nullptr},
        {"missing", std::nullopt, "island template not found or invalid: Sued/lit49.scp"},
        {"damaged", std::vector<std::uint8_t>(good.begin(), good.begin() + 30),
         "island template not found or invalid: Sued/lit49.scp"},
        {"another size", taller.bytes, "template size 16x9 does not match island size (template ignored)"},
    };
    // The process id keeps test runs that go on at the same time from deleting each other's files.
    const fs::path root = fs::temp_directory_path() / ("tavro_island_template_" + std::to_string(getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's template; otherwise the row for a missing file would still
        // find one.
        fs::remove_all(root);
        fs::create_directories(root / "SUED");
        // The installation's case differs from the name the island gives.
        if (c.bytes) {
            ASSERT_TRUE(halvkit::core::write_file(root / "SUED" / "Lit49.SCP", *c.bytes).ok());
        }
        ta::GameDirectory directory;
        directory.root = root;
        Strings warnings;
        const auto loaded = load_world(file, sample::Installation::get().buildings, directory, &warnings, {});
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        if (c.warning == nullptr) {
            EXPECT_EQ(warnings, Strings{});
            EXPECT_TRUE(loaded.value().islands[1].map == plain.value().islands[1].map);
        } else {
            ASSERT_FALSE(warnings.empty());
            // Just the first warning is pinned, because an island without its ground may lead to
            // further ones.
            EXPECT_EQ(warnings.front(), c.warning);
            EXPECT_FALSE(loaded.value().islands[1].map == plain.value().islands[1].map);
        }
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace tavro::sim

namespace tavro::sim {
namespace {

TEST(LoadWorld, StoredCratersCountOnlyInSavegamesWithoutAPlan) {
    halvwrite::SampleGame g = halvwrite::sample_game();
    g.islands[1].header.craters = {{2, 2, 9}};
    const ta::ChunkFile with_plan = sample::file_of(halvwrite::game_bytes(g, true));
    halvwrite::ChunkFileWriter out;
    for (const ta::Chunk& chunk : with_plan.chunks) {
        // Leaving out SZENE makes a savegame without a plan. WIFF is skipped here and written anew
        // behind the copied chunks.
        if (chunk.name == "SZENE" || chunk.name == "WIFF") continue;
        out.add(chunk.name, with_plan.payload(chunk));
    }
    out.add_wiff();
    const auto stored = load(sample::file_of(out.bytes));
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(stored.value().islands[1].craters, (std::vector<Crater>{{2, 2, 9}}));
    // The same stored crater, now with the plan present: the loader goes by the tiles and ignores
    // the header's list.
    const auto found = load(with_plan);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_TRUE(found.value().islands[1].craters.empty());  // none on the tiles
}

// Whether a loaded file kept its extension decides whether the program lays
// today's rules over it.
TEST(LoadWorld, AFileTookItsExtensionWhenItHasOneAndNothingLeftItOut) {
    ta::ChunkFile with;
    // Name, offset and size are enough here: the file has no bytes, so the answer must come from
    // the chunk list and the warnings alone.
    with.chunks = {{"INSEL5", 20, 4}, {"TAVRO", 44, 8}};
    ta::ChunkFile without;
    without.chunks = {{"INSEL5", 20, 4}};
    const std::vector<std::string> none;
    const std::vector<std::string> other = {"a ship outside the world was left out"};
    // Shares the closing words "(loaded without it)" with the refusals tested above, while the
    // other warning lacks them. Rewording a refusal in the loader without them would make a
    // refused extension count as taken.
    const std::vector<std::string> refused = {"the extension's checksum is wrong (loaded without it)"};
    EXPECT_TRUE(took_extension(with, none));
    EXPECT_TRUE(took_extension(with, other));
    EXPECT_FALSE(took_extension(with, refused));
    EXPECT_FALSE(took_extension(without, none));
}

}  // namespace
}  // namespace tavro::sim
