#pragma once

// A computer's large town for the site search benchmarks: one island of
// 120 x 120 tiles, all of city 0 of computer player 1, with a Kontor and a
// market on a road ring round 500 houses and one road across them, and its
// free land half forest, half meadow. The table holds the kinds the town
// needs under the ids the computers name. Made before timing; `error` says
// what could not be made.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tools/halvwrite/building_types.h"

namespace tavro_bench {

struct TownGame {
    static constexpr std::uint32_t kGround = 22722;
    static constexpr std::uint32_t kMeadow = 20328;
    static constexpr std::uint32_t kForest = 21402;
    static constexpr std::uint32_t kRoad = 20411;
    static constexpr std::uint32_t kHouse = 20605;
    static constexpr std::uint32_t kMarket = 20809;
    static constexpr std::uint32_t kKontor = 22101;
    static constexpr std::uint32_t kWeaver = 20531;
    static constexpr std::uint32_t kSheepFarm = 21311;
    static constexpr std::uint32_t kChapel = 22301;
    static constexpr std::uint32_t kSea = 20631;
    static constexpr std::uint32_t kSide = 120;
    static constexpr std::uint8_t kComputer = 1;
    static constexpr std::uint32_t kHouses = 500;
    static constexpr std::int32_t kAcross = 60;  // the road across the houses

    tavro::assets::BuildingTable table;
    tavro::assets::FigureTable figures;
    std::unique_ptr<tavro::sim::World> world;
    std::unique_ptr<tavro::sim::Simulation> simulation;
    tavro::sim::ai::AiPlayer* player = nullptr;
    std::string error;

    static constexpr std::uint32_t kWallPiece = 22501;
    static constexpr std::uint32_t kGate = 20304;
    static constexpr std::uint32_t kOpenRows = 10;  // of no city at the bottom, with `walled`

    // With `walled` the table has the wall piece and the gate, and the
    // island's last rows are open land of no city along the town's edge.
    explicit TownGame(bool walled = false) {
        namespace ts = tavro::sim;
        make_table();
        if (walled) {
            add(kWallPiece, 1, 1, tavro::sim::ai::town_kind::kWall);
            // More bricks than any store holds: a wall order is checked and
            // refused, and the town stays as it is.
            table.types.back().cost_bricks = 1u << 30;
            add(kGate, 1, 1, 3);
        }
        world = std::make_unique<ts::World>(256, 256);
        ts::WorldIsland island;
        island.number = 1;
        island.width = kSide;
        island.height = kSide;
        island.x = 10;
        island.y = 10;
        island.header().x = 10;
        island.header().y = 10;
        island.map = ts::IslandMap(kSide, kSide);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                const std::uint32_t id = x < kSide / 2 ? kForest : kMeadow;
                const bool outside = walled && y >= kSide - kOpenRows;
                (void)island.map.load(*table.by_id(id), static_cast<std::int32_t>(x),
                                      static_cast<std::int32_t>(y), 0, 0, outside ? 255 : kComputer,
                                      outside ? 255 : 0, true, 0);
            }
        }
        if (!world->add_island(std::move(island), &table).ok()) {
            error = "the island does not fit the world";
            return;
        }
        for (int p = 0; p < 2; ++p) {
            ts::Player player_record;
            player_record.kind = p == 0 ? ts::PlayerKind::human : ts::PlayerKind::computer;
            player_record.gold = 1000000;
            player_record.unlocked[0] = ~0u;
            world->players.push_back(player_record);
        }
        world->diplomacy.reset(world->players, world->factions);
        ts::City city;
        city.island = 0;
        city.number = 0;
        city.owner = kComputer;
        city.stock.assign(64, 100 * 32);
        city.kontor_x = 19;
        city.kontor_y = 16;
        world->set_cities({city});
        lay_town();
        simulation = std::make_unique<ts::Simulation>(*world, table, figures, ts::Rules{});
        for (ts::ai::AiPlayer& p : simulation->computers.state->players) {
            if (p.player == kComputer) player = &p;
        }
        if (player == nullptr) {
            error = "the computer has no record";
            return;
        }
        player->has_city = true;
        player->city_island = 0;
        player->city_number = 0;
        engine().build_segments(*player);
    }
    TownGame(TownGame&&) = delete;

    tavro::sim::ai::Engine& engine() { return *simulation->computers.engine; }
    const tavro::assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }

private:
    void add(std::uint32_t id, std::uint32_t w, std::uint32_t h, std::int32_t kind, std::int32_t prod = 0,
             std::uint8_t ware = 0, std::uint8_t raw = 0, std::uint8_t radius = 0) {
        tavro::assets::BuildingType t;
        t.id = id;
        t.size_x = w;
        t.size_y = h;
        t.kind = kind;
        t.production_kind = prod;
        t.ware = ware;
        t.raw = raw;
        t.radius = radius;
        halvwrite::append_building_type(table, t);
    }

    void make_table() {
        namespace ai = tavro::sim::ai;
        table.id_index.assign(tavro::assets::id::kLast - tavro::assets::id::kFirst + 1, -1);
        add(kGround, 1, 1, ai::town_kind::kGround);
        add(kMeadow, 1, 1, ai::town_kind::kGround, ai::town_prod::kRaw, ai::town_ware::kGrass);
        add(kForest, 1, 1, ai::town_kind::kForest, ai::town_prod::kRaw, ai::town_ware::kTrees);
        add(kRoad, 1, 1, ai::town_kind::kRoad);
        add(kHouse, 2, 2, ai::town_kind::kBuilding, ai::town_prod::kHouse);
        add(kMarket, 4, 3, ai::town_kind::kBuilding, ai::town_prod::kMarket, ai::town_ware::kAll, 0, 10);
        add(kKontor, 3, 3, 35, ai::town_prod::kKontor, ai::town_ware::kAll, 0, 12);
        add(kWeaver, 2, 2, ai::town_kind::kBuilding, 1, 19, ai::town_ware::kWool, 4);
        add(kSheepFarm, 2, 2, ai::town_kind::kBuilding, 4, ai::town_ware::kWool, ai::town_ware::kGrass, 3);
        add(kChapel, 1, 1, ai::town_kind::kBuilding, ai::town_prod::kChapel, 0, 0, 5);
        add(kSea, 1, 1, ai::town_kind::kSea);
    }

    void put(std::uint32_t id, std::int32_t x, std::int32_t y) {
        (void)world->islands[0].map.build(*table.by_id(id), x, y, 0, 0, kComputer, 0);
    }
    void producing(std::uint32_t id, std::int32_t x, std::int32_t y) {
        put(id, x, y);
        tavro::sim::Production record;
        record.x = static_cast<std::uint16_t>(x);
        record.y = static_cast<std::uint16_t>(y);
        record.in_use = 1;
        world->set_production(record);
    }

    // Houses in 13 rows of 40 from (20, 20), the ring road round them at
    // rows 19 and 46 and columns 19 and 100, the road across at column 60.
    void lay_town() {
        for (std::int32_t x = 19; x <= 100; ++x) {
            put(kRoad, x, 19);
            put(kRoad, x, 46);
        }
        for (std::int32_t y = 20; y <= 45; ++y) {
            put(kRoad, 19, y);
            put(kRoad, 100, y);
            put(kRoad, kAcross, y);
        }
        std::uint32_t houses = 0;
        for (std::int32_t y = 20; y < 46 && houses < kHouses; y += 2) {
            for (std::int32_t x = 20; x + 1 < 100 && houses < kHouses; x += 2) {
                if (x == kAcross || x + 1 == kAcross) {
                    x -= 1;
                    continue;
                }
                put(kHouse, x, y);
                tavro::sim::House house;
                house.x = static_cast<std::uint16_t>(x);
                house.y = static_cast<std::uint16_t>(y);
                house.services = houses % 3 == 0 ? 0x10 : 0;
                world->add_house(house);
                ++houses;
            }
        }
        producing(kKontor, 19, 16);
        producing(kMarket, 40, 16);
    }
};

}  // namespace tavro_bench
