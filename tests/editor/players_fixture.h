#pragma once

// Worlds for the tests of who plays a map and how it ends: the player list
// with its gaps, the neutral parties, cities to claim land for and trade, the
// missions, and a world at the original game's limits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor::fixture {

using sim::City;
using sim::Player;
using sim::PlayerKind;
using sim::PlayerState;
using sim::World;
using sim::WorldIsland;

// A Kontor's store: 100 t.
inline constexpr std::uint32_t kKontorStore = 3200;
// A Kontor and a market together: the Kontor's store and one step more.
inline constexpr std::uint32_t kKontorAndMarketStore = kKontorStore + 320;
inline constexpr std::uint8_t kCloth = 19;
inline constexpr std::uint8_t kTools = 20;
inline constexpr std::uint8_t kLiquor = 17;
inline constexpr std::uint8_t kIronOre = 2;
inline constexpr std::uint8_t kGold = 3;
// The crop bits of the islands: bit (ware - 45).
inline constexpr std::uint32_t kTobaccoBit = 1u << 1;
inline constexpr std::uint32_t kSpicesBit = 1u << 2;
inline constexpr std::uint32_t kSugarBit = 1u << 3;
inline constexpr std::uint32_t kCottonBit = 1u << 4;
// The index of the package's settlers' faction in the scenario world.
inline constexpr std::uint8_t kOwnSettlers = 5;
// The world's time when the edits are made.
inline constexpr std::uint64_t kNow = 600'000;

// The standard test table with stores: the Kontor keeps 100 t and trades in
// at most two wares it sells.
inline assets::BuildingTable players_table() {
    assets::BuildingTable table = sim::fixture::standard_table();
    sim::fixture::type_of(table, sim::fixture::kKontor).max_store = kKontorStore;
    return table;
}

// What a slot holds when nobody plays it.
inline Player blank_player() {
    Player player;
    player.kind = PlayerKind::human;
    player.state = PlayerState::gone;
    player.mission = 255;
    return player;
}

inline Player seat(PlayerKind kind, std::uint16_t banner, std::uint8_t faction = 0) {
    Player player = sim::fixture::make_player(kind, faction);
    player.colour = banner;
    return player;
}

// A party or the neutral buildings' player.
inline Player party(std::uint16_t banner, sim::FactionBehaviour behaviour) {
    Player player = seat(PlayerKind::nobody, banner, static_cast<std::uint8_t>(behaviour));
    player.unlocked[0] =
        behaviour == sim::FactionBehaviour::natives || behaviour == sim::FactionBehaviour::pirates
            ? 0xFFFFFFFFu
            : 0u;
    return player;
}

// Gives the world the list and the default relations for it.
inline void give_players(World& world, std::vector<Player> players) {
    world.players = std::move(players);
    world.diplomacy.reset(world.players, world.factions);
}

// Slots 0 to 3: a human and three computers, nothing after them. Computer 1
// has a name, money, open building groups, counts, a character, the one
// mission and a win, of which a new computer copies what it may.
inline World four_players_world() {
    World world(64, 64);
    Player rich = seat(PlayerKind::computer, 1);
    rich.gold = 25'000;
    rich.unlocked[0] = 0x3FFF;
    rich.group13_limit = 2;
    rich.set_character(Player::kFixedArmyTarget);
    rich.name = "Merchant";
    rich.mission = 0;
    rich.won = 1;
    give_players(world, {seat(PlayerKind::human, 0), rich, seat(PlayerKind::computer, 2),
                         seat(PlayerKind::computer, 3)});
    world.missions.emplace_back();
    return world;
}

// Players in slots 0 to 3, 7 and 9; blank records in 4 to 6 and 8.
inline World spread_players_world() {
    World world = four_players_world();
    std::vector<Player> list = world.players;
    list.insert(list.end(), 3, blank_player());
    list.push_back(seat(PlayerKind::computer, 7));
    list.push_back(blank_player());
    list.push_back(seat(PlayerKind::human, 9));
    give_players(world, std::move(list));
    return world;
}

// A world with every kind of record the players', parties', cities' and
// missions' edits and checks look at, on a 200 x 120 map:
// - slots: 0 human "Anna" (mission 0), 1 computer (mission 1), 2 computer
//   (mission 2), 3 a gone human with banner 3, 4 blank, 5 the pirates, 6 the
//   natives, 7 a computer of the package's settlers (mission 4), 8 blank, 9 a
//   human without a mission at sea in a ship, 10 to 14 blank, 15 the neutral
//   buildings' player;
// - factions: the base factions and the package's settlers (kOwnSettlers);
// - island 0 (number 1) at (10, 10), 24 x 14 grass, tobacco and sugar cane,
//   an iron-ore deposit: city 0 of player 0 with a Kontor at (2, 2), a market
//   at (6, 2) and a ruin at (22, 12); the Kontor sells cloth and tools, as
//   many wares as it may; claims of city 0 at (7, 4) under the market, at
//   (21, 12) on bare grass and on the ruin; city 1 of player 1 with a Kontor
//   at (16, 2) on columns 14 to 19, rows 0 to 5;
// - island 1 (number 2) at (50, 10), 16 x 10, spices and a gold deposit used
//   up: native villages 0 and 1 with goodwill lists of 3 and 10 entries;
// - island 2 (number 3) at (90, 10), 12 x 10, random fertility, a gold
//   deposit: city 0 of the neutral buildings' player with a Kontor;
// - island 3 (number 4) at (130, 60), 14 x 10, cotton: city 0 of player 2
//   with a Kontor, two deposits of iron ore;
// - player 9's ship at (100, 80), player 7's trade cart at (60, 90);
// - the pirates remember a bought peace, a plunder and a bribe of players 0
//   and 1, and a war declared by player 0;
// - six missions: 0 cities, inhabitants, balance and trade balance; 1 the three
//   city goals and the every-city goal; 2 opponents, player 1 to defeat, castle,
//   cathedral, computers win too; 3 (held by nobody) two goods goals and two
//   island goals; 4 the target's city and both losses; 5 (held by nobody) only
//   computers win too.
struct ScenarioWorld {
    assets::BuildingTable table = players_table();
    World world{200, 120};
    bool built = true;  // every island and building went where it was put

    const assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }

    ScenarioWorld() {
        factions();
        players();
        islands();
        cities_on_island_0();
        villages_on_island_1();
        neutral_city_on_island_2();
        computer_city_on_island_3();
        ships();
        pirate_memories();
        missions();
        world.time_ms = kNow;
    }

    void factions() {
        std::vector<sim::Faction> list = sim::base_factions();
        sim::Faction own;
        own.id = "isles:settlers";
        own.behaviour = sim::FactionBehaviour::settlers;
        list.push_back(own);
        world.set_factions(std::move(list));
    }

    void players() {
        using B = sim::FactionBehaviour;
        Player anna = seat(PlayerKind::human, 0);
        anna.name = "Anna";
        anna.gold = 10'000;
        anna.mission = 0;
        Player first = seat(PlayerKind::computer, 1);
        first.mission = 1;
        first.gold = 8'000;
        Player second = seat(PlayerKind::computer, 2);
        second.mission = 2;
        Player gone = seat(PlayerKind::human, 3);
        gone.state = PlayerState::gone;
        Player own = seat(PlayerKind::computer, 7, kOwnSettlers);
        own.mission = 4;
        std::vector<Player> list = {anna,
                                    first,
                                    second,
                                    gone,
                                    blank_player(),
                                    party(4, B::pirates),
                                    party(5, B::natives),
                                    own,
                                    blank_player(),
                                    seat(PlayerKind::human, 9)};
        while (list.size() < 15) list.push_back(blank_player());
        list.push_back(party(5, B::neutral));
        give_players(world, std::move(list));
        // Player 0 is at war with player 1 and trades with player 2.
        for (const auto& [a, b] : {std::pair{0, 1}, std::pair{1, 0}}) {
            world.diplomacy.relation(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)).peace =
                sim::treaty_none;
        }
        for (const auto& [a, b] : {std::pair{0, 2}, std::pair{2, 0}}) {
            sim::Relation& relation =
                world.diplomacy.relation(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
            relation.trade = sim::treaty_in_force;
            relation.traded = 500;
            relation.damage = 20;
        }
    }

    void add(std::uint16_t number, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        WorldIsland island = sim::fixture::make_island(number, x, y, w, h, &type(sim::fixture::kGrass));
        if (!world.add_island(std::move(island), &table).ok()) built = false;
    }

    void islands() {
        add(1, 10, 10, 24, 14);
        add(2, 50, 10, 16, 10);
        add(3, 90, 10, 12, 10);
        add(4, 130, 60, 14, 10);
        WorldIsland& first = world.islands[0];
        first.fertility = kTobaccoBit | kSugarBit;
        first.deposits.push_back({kIronOre, 20, 8, {}, 0, 300});
        WorldIsland& second = world.islands[1];
        second.fertility = kSpicesBit;
        second.deposits.push_back({kGold, 4, 4, {}, 0, 0});
        WorldIsland& third = world.islands[2];
        third.fertility = 0;
        third.random_fertility = true;
        third.deposits.push_back({kGold, 3, 3, {}, 0, 500});
        WorldIsland& fourth = world.islands[3];
        fourth.fertility = kCottonBit;
        fourth.deposits.push_back({kIronOre, 2, 7, {}, 0, 200});
        fourth.deposits.push_back({kIronOre, 9, 7, {}, 1, 100});
    }

    // A building of the city at island cell (x, y); stores get their production.
    void put(std::uint16_t island, std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint8_t owner,
             std::uint8_t city) {
        sim::IslandMap& map = world.islands[island].map;
        if (!map.build(type(id), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, 0, owner,
                       city)
                 .ok()) {
            built = false;
        }
        if (id == sim::fixture::kKontor || id == sim::fixture::kMarket) {
            sim::Production production;
            production.island = island;
            production.x = static_cast<std::uint16_t>(x);
            production.y = static_cast<std::uint16_t>(y);
            production.in_use = 1;
            world.set_production(production);
        }
    }

    // The cells of the rectangle go to the city.
    void hand_over(std::uint16_t island, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                   std::uint32_t y1, std::uint8_t owner, std::uint8_t city) {
        sim::IslandMap& map = world.islands[island].map;
        for (std::uint32_t y = y0; y <= y1; ++y) {
            for (std::uint32_t x = x0; x <= x1; ++x) map.set_owner(x, y, owner, city);
        }
    }

    City town(std::uint16_t island, std::uint8_t number, std::uint8_t owner, std::string name,
              std::uint16_t x, std::uint16_t y) const {
        City city = sim::fixture::make_city(island, number, owner);
        city.name = std::move(name);
        city.kontor_x = x;
        city.kontor_y = y;
        city.ensure_ware(kTools);
        city.trade.resize(std::size_t{kTools} + 1);
        return city;
    }

    void cities_on_island_0() {
        hand_over(0, 0, 0, 12, 9, 0, 0);
        hand_over(0, 21, 12, 22, 12, 0, 0);
        hand_over(0, 14, 0, 19, 5, 1, 1);
        put(0, sim::fixture::kKontor, 2, 2, 0, 0);
        put(0, sim::fixture::kMarket, 6, 2, 0, 0);
        put(0, sim::fixture::kRuin, 22, 12, 0, 0);
        put(0, sim::fixture::kKontor, 16, 2, 1, 1);
        WorldIsland& isle = world.islands[0];
        isle.claims.assign(static_cast<std::size_t>(isle.map.width) * isle.map.height, 255);
        for (const auto& [x, y] : {std::pair{7u, 4u}, std::pair{21u, 12u}, std::pair{22u, 12u}}) {
            isle.claims[static_cast<std::size_t>(y) * isle.map.width + x] = 0;
        }
        City porto = town(0, 0, 0, "Porto", 2, 2);
        porto.stock[kCloth] = 20 * 32;
        porto.stock[kTools] = 5 * 32;
        porto.trade[kCloth] = {1, 0, 60, 0, 10 * 32, 0};
        porto.trade[kTools] = {1, 0, 90, 0, 0, 0};
        porto.residents = {120, 30};
        porto.ledger.add(kCloth, sim::GoodsFlow::produced, 64);
        porto.ledger.minutes = 3;
        porto.history.minutes = 3;
        porto.history.by_minute[0].figures[0] = 40;
        world.add_city(porto);
        City lindholm = town(0, 1, 1, "Lindholm", 16, 2);
        lindholm.trade[kTools] = {0, 1, 0, 80, 0, 40 * 32};
        world.add_city(lindholm);
    }

    void villages_on_island_1() {
        hand_over(1, 0, 0, 6, 9, 6, 0);
        hand_over(1, 9, 0, 15, 9, 6, 1);
        City east = town(1, 0, 6, "", 2, 3);
        east.goodwill = {300, 400, 500};
        world.add_city(east);
        City west = town(1, 1, 6, "", 11, 3);
        west.goodwill.assign(10, 250);
        world.add_city(west);
    }

    void neutral_city_on_island_2() {
        hand_over(2, 0, 0, 5, 5, 15, 0);
        put(2, sim::fixture::kKontor, 2, 2, 15, 0);
        world.add_city(town(2, 0, 15, "Freeport", 2, 2));
    }

    void computer_city_on_island_3() {
        hand_over(3, 0, 0, 7, 9, 2, 0);
        put(3, sim::fixture::kKontor, 3, 3, 2, 0);
        world.add_city(town(3, 0, 2, "Harrow", 3, 3));
    }

    sim::Ship ship_at(std::uint8_t owner, std::uint16_t x, std::uint16_t y, std::uint16_t figure) const {
        sim::Ship ship;
        ship.owner = owner;
        ship.figure = figure;
        ship.x = x;
        ship.y = y;
        ship.fine_x = x * 4096 + 2048;
        ship.fine_y = y * 4096 + 2048;
        ship.hit_points = 100;
        return ship;
    }

    void ships() {
        world.add_ship(ship_at(9, 100, 80, 1));
        world.add_ship(ship_at(7, 60, 90, sim::Ship::kTradeCart));
    }

    void pirate_memories() {
        using T = sim::DiplomacyEventType;
        sim::DiplomacyEvents events{};
        events[0] = {static_cast<std::uint8_t>(T::peace_bought), 0, 1000};
        events[1] = {static_cast<std::uint8_t>(T::plunder_victim), 0, 2000};
        events[2] = {static_cast<std::uint8_t>(T::bribe_paid), 1, 3000};
        events[3] = {static_cast<std::uint8_t>(T::war_declared), 0, 4000};
        events[4] = {static_cast<std::uint8_t>(T::peace_bought), 1, 5000};
        world.diplomacy.set_events(5, events);
    }

    void missions() {
        sim::Mission growth;
        growth.goals = 1u << 5 | 1u << 7 | 1u << 8 | 1u << 16;
        growth.cities = 3;
        growth.inhabitants = 1000;
        growth.balance = 50;
        growth.trade_balance = 25;
        growth.text = "Found three cities.\nKeep them fed.";
        sim::Mission towns;
        towns.goals = 1u << 0 | 1u << 1 | 1u << 2 | 1u << 3;
        towns.city_goals[0] = {200, 1, 50};
        towns.city_goals[1] = {500, 2, 100};
        towns.city_goals[2] = {1000, 3, 200};
        towns.city_goals[3] = {100, 0, 10};
        towns.message = 107;
        sim::Mission war;
        war.goals = 1u << 9 | 1u << 10 | 1u << 11 | 1u << 17 | 1u << 18;
        war.defeated = 2;
        war.defeat = {1};
        sim::Mission riches;
        riches.goals = 1u << 12 | 1u << 13 | 1u << 14 | 1u << 15;
        riches.goods[0] = {kCloth, 50 * 32};
        riches.goods[1] = {kTools, 10 * 32};
        riches.islands[0] = {kGold, {1}};
        riches.islands[1] = {46, {}};
        sim::Mission guard;
        guard.goals = 1u << 4;
        guard.losses = 1u << 0 | 1u << 1;
        guard.target = 2;
        guard.city_goals[4] = {500, 0, 0};
        guard.city_goals[5] = {100, 0, 0};
        guard.protected_cities = 2;
        sim::Mission computers;
        computers.goals = 1u << 11;
        world.missions = {growth, towns, war, riches, guard, computers};
    }
};

// The pirates' faction turned into a package's settlers and the pirates'
// record blanked: a world that has no pirates' faction at all.
inline void drop_pirates(World& world) {
    for (sim::Faction& faction : world.factions) {
        if (faction.behaviour == sim::FactionBehaviour::pirates) {
            faction.id = "isles:colonists";
            faction.behaviour = sim::FactionBehaviour::settlers;
        }
    }
    for (Player& player : world.players) {
        if (player.kind == PlayerKind::nobody && player.faction == 2) player = blank_player();
    }
}

// A plan of two islands kept in the world.
inline void plan_islands(World& world) {
    sim::PlannedIslands plan;
    plan.plan.islands.push_back({0, 1, 0, 40, 0xFFFF, 150, 20});
    plan.plan.islands.push_back({1, 2, 0, 41, 0xFFFF, 20, 80});
    world.set_planned_islands(plan);
}

// Halvoria's own map: 500 x 350 tiles, island 0 of 255 x 255 at (0, 0) and
// 49 islands of 20 x 20 in the columns right of it, numbered 1 to 50.
struct LimitsWorld {
    static constexpr std::size_t kIslands = 50;

    assets::BuildingTable table = players_table();
    World world{500, 350};
    bool built = true;

    // The free place of small island i, counted from 0: ten a row from x 260.
    static std::pair<std::uint32_t, std::uint32_t> spot(std::size_t i) {
        return {260 + static_cast<std::uint32_t>(i % 10) * 24, static_cast<std::uint32_t>(i / 10) * 24};
    }

    LimitsWorld() {
        give_players(world, {seat(PlayerKind::human, 0), seat(PlayerKind::computer, 1),
                             seat(PlayerKind::computer, 2), seat(PlayerKind::computer, 3)});
        add(1, 0, 0, 255, 255);
        for (std::size_t i = 0; i + 1 < kIslands; ++i) {
            const auto [x, y] = spot(i);
            add(static_cast<std::uint16_t>(i + 2), x, y, 20, 20);
        }
    }

    // A further island of the size at (x, y), numbered after the others.
    void add(std::uint16_t number, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        WorldIsland island = sim::fixture::make_island(number, x, y, w, h, table.by_id(sim::fixture::kGrass));
        if (!world.add_island(std::move(island), &table).ok()) built = false;
    }
};

}  // namespace tavro::editor::fixture
