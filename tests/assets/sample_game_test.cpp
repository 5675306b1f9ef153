#include "tools/halvwrite/sample_game.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assets/chunk_file.h"
#include "assets/game_state.h"
#include "assets/island_file.h"
#include "assets/scenario_chunks.h"

namespace ta = tavro::assets;

// The sample scenario and savegame read back as exactly the records they were
// written from, so tests and the sample installation can rely on them.
TEST(SampleGame, ReadsBackAsWritten) {
    for (bool savegame : {false, true}) {
        SCOPED_TRACE(savegame ? "savegame" : "scenario");
        const halvwrite::SampleGame game =
            savegame ? halvwrite::sample_game() : halvwrite::sample_scenario_game();
        const auto bytes = savegame ? halvwrite::sample_savegame() : halvwrite::sample_scenario();
        const ta::ChunkFile file = ta::ChunkFile::from_bytes(bytes).value();

        auto islands = ta::load_islands(file).value();
        ASSERT_EQ(islands.size(), 4u);
        for (auto& island : islands) island.header.raw.clear();
        EXPECT_EQ(islands, game.islands);
        // Natural ground with the 3 x 3 cells of open sea of the bay, the
        // town's territory over all the land, then the warehouse, three
        // houses, four field tiles, the chapel, the market, 17 road tiles, the
        // farm, four ripe fields, the weaver and the distillery.
        ASSERT_EQ(islands[0].layers.size(), 3u);
        EXPECT_EQ(islands[0].layers[1].size() + 9, islands[0].layers[0].size());
        for (const ta::Island& island : islands) {
            const auto sea =
                std::count_if(island.layers[0].begin(), island.layers[0].end(),
                              [](const ta::IslandTile& t) { return t.id == halvwrite::kSampleSea; });
            EXPECT_EQ(sea, &island == &islands[0]   ? 9
                           : &island == &islands[1] ? 6
                                                    : 4)
                << "the bay's open sea";
        }
        // The town's 34 buildings and pieces of road, its shipyard and its
        // castle, its mine, smithy and stopped distillery; in the scenario
        // also two grain fields on its patch of stony ground, four tiles in
        // both ground layers, and a tobacco field.
        EXPECT_EQ(islands[0].layers[2].size(), savegame ? 39u : 42u);
        for (std::size_t layer = 0; layer < 2; ++layer) {
            const auto stony =
                std::count_if(islands[0].layers[layer].begin(), islands[0].layers[layer].end(),
                              [](const ta::IslandTile& t) { return t.id == halvwrite::kSampleStonyGround; });
            EXPECT_EQ(stony, savegame ? 0 : 4) << layer;
        }
        EXPECT_EQ(islands[1].header.deposits.size(), 1u);
        EXPECT_EQ(islands[0].header.deposits.size(), 2u) << "ore and a treasure";
        // The second island: its ground, Westhafen's and the village's
        // territory east of the three free columns by the bay, their two
        // Kontors, Westhafen's market, the village's castle and the road of
        // nine tiles between the Kontors.
        ASSERT_EQ(islands[1].layers.size(), 3u);
        EXPECT_EQ(islands[1].layers[0].size(), 16u * 8u);
        EXPECT_EQ(islands[1].layers[1].size(), 13u * 8u);
        EXPECT_EQ(islands[1].layers[2].size(), 13u);
        // The pirates' island: its ground, their hideout's territory, their
        // Kontor, and in the scenario a crater.
        ASSERT_EQ(islands[2].layers.size(), 3u);
        EXPECT_EQ(islands[2].layers[2].size(), savegame ? 1u : 2u);

        EXPECT_EQ(ta::load_players(file).value(), game.players);
        EXPECT_EQ(ta::load_missions(file).value(), game.missions);
        EXPECT_EQ(ta::load_ships(file).value(), game.ships);
        EXPECT_EQ(ta::load_traders(file).value(), game.traders);
        EXPECT_EQ(ta::load_scenario_plan(file).value(), game.plan);
        EXPECT_EQ(ta::load_random_table(file), game.random);
        EXPECT_EQ(ta::load_scenario_header(file), game.header);
        // The scenario was saved from a running game: its town comes with it.
        EXPECT_EQ(ta::load_game_state(file).value(), game.state);

        // The file ends with its checksum chunk.
        ASSERT_FALSE(file.chunks.empty());
        const ta::Chunk& last = file.chunks.back();
        EXPECT_EQ(last.name, "WIFF");
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i + 1 < file.chunks.size(); ++i)
            sum += ta::payload_checksum(file.payload(file.chunks[i]));
        EXPECT_EQ(ta::payload_checksum(file.payload(last)), sum);
    }
    const halvwrite::SampleGame game = halvwrite::sample_game();
    EXPECT_EQ(game.players.size(), 7u);
    EXPECT_EQ(game.missions.size(), 1u);
    // Three ships under way or at sea, Kormoran in the town's bay, Ilse's two
    // carts, the ships of the two players beyond the treaties and Bertram's
    // second ship.
    EXPECT_EQ(game.ships.size(), 9u);
    // Halvstad, the pirates' hideout, Westhafen and the natives' village.
    EXPECT_EQ(game.state.cities.size(), 4u);
    EXPECT_EQ(game.state.warehouses.size(), 4u);
    EXPECT_EQ(game.state.houses.size(), 3u);
}

// The players' records state the relations their factions start with, but
// for the person and the computer player, who keep peace and trade; the
// computer player's character minds the person's size and its own
// development; the person's second ship lies 5 tiles from the pirates' Kontor.
TEST(SampleGame, PlayersStandAsTheirFactionsButTheTwoSettlersTrade) {
    const halvwrite::SampleGame game = halvwrite::sample_game();
    ASSERT_EQ(game.players.size(), 7u);
    EXPECT_EQ(game.players[0].kind, 0);
    EXPECT_EQ(game.players[1].kind, 12);
    EXPECT_EQ(game.players[halvwrite::kSamplePirates].kind, 14);
    EXPECT_EQ(game.players[3].kind, 11);
    EXPECT_EQ(game.players[halvwrite::kSampleTradeOffer].kind, 12);
    EXPECT_EQ(game.players[halvwrite::kSampleAtWar].kind, 12);
    EXPECT_EQ(game.players[halvwrite::kSampleFreeTraders].kind, 13);
    // The two computer players after the natives: the first offers the
    // person a trade treaty, the second is at war with her; the free traders
    // last, at peace with all but the pirates and trading with nobody.
    const int peace[7][7] = {{3, 3, 0, 3, 3, 0, 3}, {3, 3, 0, 3, 3, 3, 3}, {0, 0, 3, 0, 0, 0, 0},
                             {3, 3, 0, 3, 3, 3, 3}, {3, 3, 0, 3, 3, 3, 3}, {0, 3, 0, 3, 3, 3, 3},
                             {3, 3, 0, 3, 3, 3, 3}};
    const int trade[7][7] = {{0, 3, 3, 3, 2, 0, 0}, {3, 0, 3, 3, 0, 0, 0}, {0, 0, 3, 0, 0, 0, 0},
                             {3, 3, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0},
                             {0, 0, 0, 0, 0, 0, 0}};
    for (std::size_t i = 0; i < 7; ++i) {
        for (std::size_t j = 0; j < 7; ++j) {
            SCOPED_TRACE(testing::Message() << i << " toward " << j);
            EXPECT_EQ(game.players[i].per_player_a[j], peace[i][j]);
            EXPECT_EQ(game.players[i].per_player_c[j], trade[i][j]);
        }
    }
    EXPECT_EQ(game.players[1].value_28, 0x110u);
    EXPECT_EQ(game.players[0].value_28, 0u);

    ASSERT_EQ(game.state.warehouses.size(), 4u);
    const ta::WarehouseRecord& hideout = game.state.warehouses[1];
    EXPECT_EQ(game.state.cities[1].owner, halvwrite::kSamplePirates);
    EXPECT_EQ(hideout.island, game.state.cities[1].island);
    const ta::IslandHeader& island = game.islands[2].header;
    ASSERT_GE(game.ships.size(), 3u);
    const ta::ShipRecord& envoy = game.ships[2];
    EXPECT_EQ(envoy.owner, 0);
    const int dx = envoy.x - (island.x + hideout.x);
    const int dy = envoy.y - (island.y + hideout.y);
    EXPECT_EQ(dx * dx + dy * dy, 25);
}

// Westhafen buys cloth and sells its tools, the village's Kontor gives spices
// and takes liquor and cloth, Bertram can pay for Wellenreiter's cloth, and
// Wellenreiter's route is written in its record: 10 t of cloth from Halvstad
// to Westhafen, 5 t of tools back, the stops as city references.
TEST(SampleGame, WellenreiterTradesBetweenHalvstadAndWesthafen) {
    const halvwrite::SampleGame game = halvwrite::sample_game();
    ASSERT_EQ(game.state.cities.size(), 4u);
    const ta::CityRecord& westhafen = game.state.cities[2];
    const ta::CityRecord& village = game.state.cities[3];
    EXPECT_EQ(westhafen.name, "Westhafen");
    EXPECT_EQ(westhafen.owner, 1);
    EXPECT_EQ(westhafen.island, 2);
    EXPECT_EQ(village.owner, halvwrite::kSampleNatives);
    EXPECT_EQ(village.island, 2);
    EXPECT_EQ(village.counts[0], halvwrite::kVillageGoodwill);
    EXPECT_EQ(village.counts[1], halvwrite::kVillageGoodwill);
    // A slot's first u32: keep in bits 0-9, buy-up-to in 10-19, sell and buy in 20 and 21.
    const auto bits = [](const ta::WarehouseRecord& w, int ware) {
        const auto& d = w.slots[static_cast<std::size_t>(ware - 2)].data;
        return std::uint32_t{d[0]} | std::uint32_t{d[1]} << 8 | std::uint32_t{d[2]} << 16 |
               std::uint32_t{d[3]} << 24;
    };
    const auto u16 = [](const ta::WarehouseRecord& w, int ware, int at) {
        const auto& d = w.slots[static_cast<std::size_t>(ware - 2)].data;
        return d[static_cast<std::size_t>(at)] | d[static_cast<std::size_t>(at) + 1] << 8;
    };
    const ta::WarehouseRecord& market = game.state.warehouses[2];
    EXPECT_EQ(market.city, halvwrite::kWesthafenCity);
    EXPECT_EQ(bits(market, halvwrite::kSampleCloth), 1u << 21 | 640u << 10);
    EXPECT_EQ(u16(market, halvwrite::kSampleCloth, 10), halvwrite::kWesthafenClothPrice);
    EXPECT_EQ(bits(market, halvwrite::kSampleTools), 1u << 20);
    EXPECT_EQ(u16(market, halvwrite::kSampleTools, 8), halvwrite::kWesthafenToolsPrice);
    EXPECT_EQ(u16(market, halvwrite::kSampleTools, 12), 320);
    const ta::WarehouseRecord& offer = game.state.warehouses[3];
    EXPECT_EQ(offer.city, halvwrite::kVillageCity);
    EXPECT_EQ(bits(offer, halvwrite::kSampleSpices), 1u << 20);
    EXPECT_EQ(bits(offer, 18), 1u << 21 | 320u << 10);
    EXPECT_EQ(bits(offer, halvwrite::kSampleCloth), 1u << 21 | 320u << 10);
    EXPECT_EQ(game.players[1].value_0, halvwrite::kBertramGold);
    EXPECT_GE(halvwrite::kBertramGold, 10 * halvwrite::kWesthafenClothPrice);

    const ta::ShipRecord& ship = game.ships.front();
    EXPECT_EQ(ship.name, "Wellenreiter");
    EXPECT_EQ(ship.flags, 2) << "the route runs";
    const std::uint32_t halvstad = 53 | 1u << 8;
    const std::uint32_t westhafen_ref = 53 | 2u << 8 | std::uint32_t{halvwrite::kWesthafenCity} << 16;
    EXPECT_EQ(ship.stops[0].target, halvstad);
    EXPECT_EQ(ship.stops[1].target, westhafen_ref);
    EXPECT_EQ(ship.stops[2].target, halvstad);
    EXPECT_EQ(ship.stops[3].target, 0u);
    EXPECT_EQ(ship.stops[0].goods[1], (ta::ShipStopGood{20019, 320, 0}));
    EXPECT_EQ(ship.stops[1].goods[1], (ta::ShipStopGood{20019, 320, 1}));
    EXPECT_EQ(ship.stops[1].goods[2], (ta::ShipStopGood{20022, 160, 0}));
    EXPECT_EQ(ship.stops[2].goods[2], (ta::ShipStopGood{20022, 160, 1}));
    EXPECT_EQ(ship.target_b, halvstad);
}
