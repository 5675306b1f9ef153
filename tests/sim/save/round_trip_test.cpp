// Own savegames of games of islands and players read back as they were
// saved: the World member by member, a running game with its state hash,
// and the parts a stream leaves out taken from the World it completes.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/eruption.h"
#include "sim/save/frame.h"
#include "sim/save/reading_driver.h"
#include "sim/save/savegame.h"
#include "sim/save/section_stream.h"
#include "sim/simulation.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/land_order_source.h"
#include "tests/sim/order_stream.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/skirmish_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/skirmish_game.h"
#include "tools/halvwrite/trouble_game.h"

namespace tavro::sim {
namespace {

namespace hc = halvkit::core;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

hc::Result<World> saved_and_read(const World& world, const assets::BuildingTable& table,
                                 const Simulation* running, SaveOptions options = {},
                                 const assets::FigureTable* figures = nullptr) {
    const auto file = write_game(world, table, running, options);
    if (!file.ok()) return file.error();
    return read_game(file.value(), table, nullptr, figures);
}

TEST(RoundTrip, AWorldOfIslandsAndPlayersComesBackWhole) {
    const fixture::PlayersWorld game;
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        const auto read = saved_and_read(game.world, game.table, nullptr, SaveOptions{compress, false});
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(fixture::saved_world_differences(read.value(), game.world), Names{});
    }
    // The base factions with a neutral player; no faction of a package.
    World based = game.world;
    based.set_factions({});
    based.players[3].faction = 2;
    const auto read = saved_and_read(based, game.table, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(fixture::saved_world_differences(read.value(), based), Names{});
    EXPECT_EQ(read.value().players[6].faction, 0);
}

// The sample game and the skirmish come back in every member their sections
// carry, their ships and land forces with them.
TEST(RoundTrip, TheSampleGameAndTheSkirmishInWhatTheirSectionsCarry) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const auto sample = saved_and_read(loaded.value(), sample::Installation::get().buildings, nullptr);
    ASSERT_TRUE(sample.ok()) << sample.error().message;
    EXPECT_EQ(fixture::saved_world_differences(sample.value(), loaded.value()), Names{});
    EXPECT_EQ(sample.value().players.size(), 7u);

    const fixture::Skirmish skirmish;
    const auto read = saved_and_read(skirmish.world, skirmish.table, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(fixture::saved_world_differences(read.value(), skirmish.world), Names{});
    EXPECT_EQ(fixture::saved_world_differences(read.value(), skirmish.world), Names{});
    EXPECT_EQ(read.value().players[1].kind, PlayerKind::computer);
}

// Every city with its stock, residents, supplies and statistics, every
// house, production, field and cost building, the missions and the scores
// come back as they were.
TEST(RoundTrip, TownsComeBackWithEveryValue) {
    const fixture::TownsWorld towns;
    const auto read = saved_and_read(towns.world, towns.table, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(fixture::saved_world_differences(read.value(), towns.world), Names{});
    EXPECT_EQ(read.value().cities[0].ledger, towns.world.cities[0].ledger);
    EXPECT_EQ(read.value().free_productions, (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(read.value().players[0].mission, 0);
    ASSERT_TRUE(read.value().outcome.has_value());
    EXPECT_EQ(read.value().outcome->time_ms, 7'200'000u);
}

// Every ship, yard, city, land unit, tower, damage, shot, relation, animal,
// disaster and the volcano come back as they were, also in a stream that
// completes Halvoria's own chunks.
TEST(RoundTrip, ShipsLandForcesDiplomacyAndTheWildComeBackWithEveryValue) {
    const fixture::ForcesWorld forces;
    const auto read = saved_and_read(forces.world, forces.table, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(fixture::saved_world_differences(read.value(), forces.world), Names{});
    EXPECT_EQ(read.value().ships[0].order_target.extra, 0x1234u);
    EXPECT_TRUE(read.value().volcanoes.skip_last);
    EXPECT_EQ(read.value().islands[0].header().player_bits, 5);

    const Bytes stream = save::encode_sections(forces.world, forces.table, nullptr, save::TileMode::FullMap,
                                               {}, save::Origin::Savegame);
    World base = save::world_from_sections(stream, forces.table, nullptr).value();
    ASSERT_TRUE(save::apply_sections(base, forces.table, stream, nullptr).ok());
    EXPECT_EQ(fixture::saved_world_differences(base, forces.world), Names{});
    // Without its ships, land forces, queues, stances and diplomacy the
    // stream leaves the base World's, all but the cities' booked traders
    // and army values, which come with the cities anew.
    World kept = forces.world;
    const auto applied = save::apply_sections(
        kept, forces.table, fixture::without_sections(stream, {"FLEE", "ARMY", "QUEU", "STNC", "DIPL"}),
        nullptr);
    ASSERT_TRUE(applied.ok()) << applied.error().message;
    EXPECT_EQ(fixture::saved_world_differences(kept, forces.world),
              (Names{"cities[0].trader_coming", "cities[0].attacked_time", "cities[2].attacked_time",
                     "cities[2].defence_byte"}));
}

// Saved at any moment, a game comes back whole with its state hash, and a
// save of the game read back is the first save's bytes. A running game's
// World keeps the rules it runs with, as its savegame does; the figures run
// the game read back.
void expect_whole_and_saved_alike(const World& world, const assets::BuildingTable& table,
                                  const assets::FigureTable* figures, Simulation* running) {
    const auto file = write_game(world, table, running, SaveOptions{});
    ASSERT_TRUE(file.ok()) << file.error().message;
    const auto read = read_game(file.value(), table, nullptr, figures);
    ASSERT_TRUE(read.ok()) << read.error().message;
    World loaded = read.value();
    std::unique_ptr<Simulation> resumed;
    if (running != nullptr) {
        resumed = std::make_unique<Simulation>(loaded, table, *figures, Rules{});
        ASSERT_EQ(resumed->state_damaged, 0);
        EXPECT_EQ(resumed->state_hash(), running->state_hash());
    }
    EXPECT_EQ(fixture::saved_world_differences(loaded, world), Names{});
    const auto again = write_game(loaded, table, resumed.get(), SaveOptions{});
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_TRUE(again.value() == file.value());
}

TEST(RoundTrip, EveryGameComesBackWholeAndSavesAlikeAgain) {
    const assets::BuildingTable& installed = sample::Installation::get().buildings;
    const assets::FigureTable figures = sample::installed_figures();
    {
        const sample::Loaded loaded = sample::load(halvwrite::sample_game());
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        World world = loaded.value();
        world.scenario_rules = Rules{};
        Simulation running(world, installed, figures, Rules{});
        std::uint64_t ticked = 0;
        for (const std::uint64_t at : {0, 300, 6000}) {
            SCOPED_TRACE(at);
            for (; ticked < at; ++ticked) running.tick();
            expect_whole_and_saved_alike(world, installed, &figures, &running);
        }
    }
    {
        SCOPED_TRACE("the skirmish in a fight");
        const sample::Loaded loaded = sample::load_installed(halvwrite::kSkirmishScenarioPath);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        World world = loaded.value();
        const WorldIsland& town = world.islands[0];
        for (int k = 0; k < 8; ++k) {
            Soldier unit;
            unit.owner = k < 4 ? 0 : halvwrite::kSamplePirates;
            unit.figure = halvwrite::kSampleSwordsman;
            unit.x = (2 * static_cast<std::int32_t>(town.x) + 6 + 2 * (k % 4)) * 2048 + 1024;
            unit.y = (2 * static_cast<std::int32_t>(town.y) + (k < 4 ? 2 : 5)) * 2048 + 1024;
            unit.island = 0;
            unit.aggressive = 1;
            world.add_soldier(unit);
        }
        world.scenario_rules = Rules{};
        Simulation running(world, installed, figures, Rules{});
        for (int tick = 0; tick < 200; ++tick) running.tick();
        expect_whole_and_saved_alike(world, installed, &figures, &running);
    }
    {
        SCOPED_TRACE("the tutorial");
        const sample::Loaded loaded = sample::load(halvwrite::tutorial_settling_game());
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        World world = loaded.value();
        EXPECT_NE(world.tutorial, 0);
        world.scenario_rules = Rules{};
        Simulation running(world, installed, figures, Rules{});
        for (int tick = 0; tick < 100; ++tick) running.tick();
        expect_whole_and_saved_alike(world, installed, &figures, &running);
    }
    const fixture::PlayersWorld players;
    const fixture::TownsWorld towns;
    const fixture::PackagesWorld packages;
    const fixture::ForcesWorld forces;
    const fixture::NotesWorld notes;
    const fixture::Skirmish skirmish;
    const struct {
        const char* what;
        const World& world;
        const assets::BuildingTable& table;
    } worlds[] = {
        {"players", players.world, players.table},
        {"towns", towns.world, towns.table},
        {"packages", packages.world, packages.table},
        {"forces", forces.world, forces.table},
        {"notes", notes.world, notes.table},
        {"the skirmish fixture", skirmish.world, skirmish.table},
    };
    for (const auto& w : worlds) {
        SCOPED_TRACE(w.what);
        expect_whole_and_saved_alike(w.world, w.table, nullptr, nullptr);
    }
}

// The notes of a game come back from a savegame; the groups of the state
// hash's stream are none of its business, its source neither.
TEST(RoundTrip, TheStateHashLeavesOutTheGroupsAndTheSource) {
    const fixture::NotesWorld notes;
    const assets::FigureTable figures;
    World a = notes.world;
    World b = notes.world;
    b.unit_groups.clear();
    b.source.reset();
    Simulation first(a, notes.table, figures, notes.rules);
    Simulation second(b, notes.table, figures, notes.rules);
    EXPECT_EQ(first.state_hash(), second.state_hash());
    b.blueprints.pop_back();
    EXPECT_NE(first.state_hash(), second.state_hash());
}

// An older save holds its land units in the older section alone: they come
// in at their positions, each with an id of its own.
TEST(RoundTrip, AnOlderSaveWithItsLandUnitsAloneLoads) {
    const fixture::PlayersWorld game;
    const Bytes stream = save::encode_sections(game.world, game.table, nullptr, save::TileMode::FullMap, {},
                                               save::Origin::Savegame);
    fixture::StreamBuilder older;
    older.raw(fixture::without_sections(stream, {"ARMY", "QUEU", "STNC"}));
    older.section("SOLD", 1, 1, fixture::payload_of([](save::Writer& w) {
                      w.u32(2);
                      for (const double x : {3.5, 20.0}) {
                          w.u64(std::bit_cast<std::uint64_t>(x));
                          w.u64(std::bit_cast<std::uint64_t>(6.25));
                          w.u16(5);
                          w.u8(0);
                          w.u8(3);
                          w.u8(1);
                      }
                  }));
    const auto read = read_game(pack_game(older.bytes(), {}).value(), game.table, nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const World& world = read.value();
    ASSERT_EQ(world.soldiers.size(), 2u);
    EXPECT_EQ(world.soldiers[0].id, 1u);
    EXPECT_EQ(world.soldiers[1].id, 2u);
    EXPECT_EQ(world.soldiers[0].x, 14336);
    EXPECT_EQ(world.soldiers[1].y, 25600);
    EXPECT_EQ(world.soldiers[1].facing, 3);
    EXPECT_EQ(world.next_soldier_id, 3u);
}

// Three islands of one crater each: the rolls go to the first, then, its
// crater passed over once, to the second, then to the first again. A save
// and load after each eruption keeps that turn.
TEST(RoundTrip, ThreeCratersEruptInTurnAcrossSavesAndLoads) {
    const assets::BuildingTable table = fixture::standard_table();
    World world(64, 64);
    for (std::uint16_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(world
                        .add_island(fixture::make_island(static_cast<std::uint16_t>(i + 1), 2 + 20 * i, 2, 10,
                                                         10, table.by_id(fixture::kGrass)),
                                    &table)
                        .ok());
        world.islands[i].craters = {Crater{4, 4, 0}};
    }
    const Rules rules;
    std::vector<std::uint16_t> order;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        world.time_ms = std::max(world.time_ms, world.volcanoes.next_eruption_ms);
        roll_eruptions(world, rules, nullptr);
        ASSERT_EQ(world.volcanoes.eruptions.size(), 1u);
        order.push_back(world.volcanoes.eruptions[0].island);
        world.time_ms += 30'000;
        advance_volcanoes(world, table, 600, nullptr, nullptr, nullptr);
        ASSERT_TRUE(world.volcanoes.eruptions.empty());
        ASSERT_TRUE(world.volcanoes.skip_last);
        auto read = saved_and_read(world, table, nullptr);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read.value().volcanoes, world.volcanoes);
        world = std::move(read).value();
    }
    EXPECT_EQ(order, (std::vector<std::uint16_t>{0, 1, 0, 1}));
}

// A game that runs with orders and actions of its own, saved at two ticks.
struct Course {
    World world{1, 1};
    Rules rules;
    // Before each tick, in the running game and in the one read back alike.
    std::function<void(Simulation&, std::uint64_t)> actions;
    // Asked with the running game's World before each tick.
    std::function<std::vector<Command>(const World&, std::uint64_t)> orders;
};

// Runs the course to tick 3000; at ticks 1000 and 3000 its own savegame is
// written and read back: the World read is the running one in everything the
// sections carry, the state hash is the same, and the game read at 1000 goes
// on alike with the same orders, compared every 250 ticks and at 3000.
// `check` sees the running game when it is saved.
void expect_saves_at_1000_and_3000(Course course, const assets::BuildingTable& table,
                                   const assets::FigureTable& figures,
                                   const std::function<void(const World&, std::uint64_t)>& check) {
    World world = course.world;
    Simulation running(world, table, figures, course.rules);
    std::unique_ptr<World> loaded;
    std::unique_ptr<Simulation> resumed;
    for (std::uint64_t tick = 0; tick < 3000; ++tick) {
        std::vector<Simulation*> games = {&running};
        if (resumed) games.push_back(resumed.get());
        for (Simulation* game : games) {
            if (course.actions) course.actions(*game, tick);
        }
        if (course.orders) {
            for (const Command& order : course.orders(world, tick)) {
                for (Simulation* game : games) game->submit(order);
            }
        }
        for (Simulation* game : games) game->tick();
        if (resumed && (tick + 1) % 250 == 0) {
            ASSERT_EQ(resumed->state_hash(), running.state_hash()) << "tick " << tick;
            ASSERT_EQ(fixture::saved_world_differences(*loaded, world), Names{}) << "tick " << tick;
        }
        if (tick + 1 != 1000 && tick + 1 != 3000) continue;
        SCOPED_TRACE(tick + 1);
        check(world, tick + 1);
        const auto read = saved_and_read(world, table, &running, SaveOptions{}, &figures);
        ASSERT_TRUE(read.ok()) << read.error().message;
        auto copy = std::make_unique<World>(read.value());
        auto game = std::make_unique<Simulation>(*copy, table, figures, Rules{});
        ASSERT_EQ(game->state_damaged, 0);
        EXPECT_EQ(fixture::saved_world_differences(*copy, world), Names{});
        ASSERT_EQ(game->state_hash(), running.state_hash());
        if (!resumed) {
            loaded = std::move(copy);
            resumed = std::move(game);
        }
    }
}

// The sample's town in trouble: its route ship between the two towns, the
// yard ordered a ship of a figure of its own, a ship sent exploring, the
// village cursed and the person allied with a computer that has no town (and
// so no alliance pass that would end it by her mood), fleet, trade and diplomacy orders
// every two game seconds, a fire and a plague and an eruption with its lava
// in flight at both saves.
TEST(RoundTrip, TheSampleInTroubleLoadsAtTicks1000And3000AndRunsOnAlike) {
    const sample::Loaded loaded = sample::load(halvwrite::trouble_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::BuildingTable& table = sample::Installation::get().buildings;
    const assets::FigureTable figures = sample::installed_figures();
    Course course;
    course.world = loaded.value();
    course.world.scenario_rules = course.rules;
    World& world = course.world;
    world.diplomacy.relation(0, halvwrite::kSampleTradeOffer).alliance = treaty_in_force;
    world.diplomacy.relation(halvwrite::kSampleTradeOffer, 0).alliance = treaty_in_force;
    const std::optional<std::uint16_t> second = world.island_index(2);
    ASSERT_TRUE(second.has_value());
    City* village = world.city(*second, halvwrite::kVillageCity);
    ASSERT_NE(village, nullptr);
    village->defence_byte = 1;
    const Crater crater = world.islands[0].craters.at(0);
    // Two of the person's ships: one explores, one shows the white flag.
    constexpr std::uint32_t kExplorer = 3;
    constexpr std::uint32_t kFlagged = 4;
    ASSERT_EQ(world.ship(kExplorer)->owner, 0);
    ASSERT_EQ(world.ship(kFlagged)->owner, 0);
    // The explorer lies in the open water inside the third island's rectangle.
    Ship& explorer = *world.ship(kExplorer);
    explorer.x = 46;
    explorer.y = 51;
    explorer.fine_x = 46 * 4096 + 2048;
    explorer.fine_y = 51 * 4096 + 2048;
    course.actions = [crater](Simulation& s, std::uint64_t tick) {
        if (tick == 700 || tick == 2700) {
            ASSERT_TRUE(erupt(s.world, {0, crater.x, crater.y}, 1000, true, &s.volcano_events.entries));
        }
        if (tick == 990 || tick == 2990) {
            (void)start_disaster(s.world, s.buildings, 0, {6, 6}, Disaster::fire, 25,
                                 &s.disaster_events.entries, 0);
            (void)start_disaster(s.world, s.buildings, 0, {7, 6}, Disaster::plague, 20,
                                 &s.disaster_events.entries, 0);
        }
    };
    auto stream = std::make_shared<fixture::OrderStream>(89);
    course.orders = [stream](const World& w, std::uint64_t tick) {
        std::vector<Command> orders;
        if (tick == 1) {
            ShipCommand flag;
            flag.ship = kFlagged;
            flag.kind = 7;
            orders.push_back(flag);
        }
        // Shortly before each save: the yard's ship anew, of a figure of its
        // own, and the explorer sent off.
        if (tick == 900 || tick == 2900) {
            const auto [x, y] = halvwrite::kSampleYardAt;
            orders.push_back(ShipyardOrder{0, 0, x, y, 1, 0, false, 0, 0});
            orders.push_back(ShipyardOrder{0, 0, x, y, 0, 0, false, 0, halvwrite::kSampleSmallShip});
            orders.push_back(ExploreOrder{0, kExplorer});
        }
        if (tick % 40 == 5) {
            // The alliance stands at both saves: no drawn order between its
            // two partners ends it.
            const DiplomacyOrder drawn = stream->diplomacy(w);
            const auto partner = [&](std::uint8_t p) { return p == 0 || p == halvwrite::kSampleTradeOffer; };
            if (!(partner(drawn.player) && partner(drawn.other))) orders.push_back(drawn);
            orders.push_back(stream->trade_setting(w));
        }
        return orders;
    };
    expect_saves_at_1000_and_3000(course, table, figures, [&](const World& w, std::uint64_t tick) {
        EXPECT_TRUE(
            std::any_of(w.ships.begin(), w.ships.end(), [](const Ship& s) { return s.route_active; }));
        const auto exploring =
            std::count_if(w.ships.begin(), w.ships.end(), [](const Ship& s) { return s.exploring != 0; });
        EXPECT_EQ(exploring, tick == 1000 ? 1 : 0);  // the second time it has seen everything
        EXPECT_EQ(w.cost_buildings.at(0).ship_figure, halvwrite::kSampleSmallShip);
        ASSERT_NE(w.ship(kFlagged), nullptr);
        EXPECT_TRUE(w.ship(kFlagged)->white_flag);
        EXPECT_FALSE(w.volcanoes.lumps.empty());
        EXPECT_FALSE(w.disasters.empty());
        EXPECT_FALSE(w.animals.empty());
        EXPECT_EQ(w.diplomacy.relation(0, halvwrite::kSampleTradeOffer).alliance, treaty_in_force);
    });
}

// The skirmish with land orders of every kind every six ticks, the castle
// training two units from the start: at each save soldiers queue, patrol
// and fight with shots in flight, towers stand and the castle trains.
TEST(RoundTrip, TheSkirmishLoadsAtTicks1000And3000AndRunsOnAlike) {
    const sample::Loaded loaded = sample::load_installed(halvwrite::kSkirmishScenarioPath);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::BuildingTable& table = sample::Installation::get().buildings;
    const assets::FigureTable figures = sample::installed_figures();
    Course course;
    course.world = loaded.value();
    course.world.scenario_rules = course.rules;
    const WorldIsland& town = course.world.islands[0];
    // Fresh troops of both sides meet on the town's north ground just before
    // each save.
    const std::int32_t hx = 2 * static_cast<std::int32_t>(town.x);
    const std::int32_t hy = 2 * static_cast<std::int32_t>(town.y);
    course.actions = [hx, hy](Simulation& s, std::uint64_t tick) {
        if (tick != 950 && tick != 2950) return;
        for (int k = 0; k < 8; ++k) {
            Soldier unit;
            unit.owner = k < 4 ? 0 : halvwrite::kSamplePirates;
            unit.figure = halvwrite::kSampleSwordsman;
            unit.x = (hx + 6 + 2 * (k % 4)) * 2048 + 1024;
            unit.y = (hy + (k < 4 ? 2 : 8)) * 2048 + 1024;
            unit.island = 0;
            unit.aggressive = 1;
            const auto point = [&](std::int32_t dx, std::int32_t dy) {
                return Target{Target::kHalfPoint,
                              0,
                              0,
                              static_cast<std::uint32_t>(hx + dx),
                              static_cast<std::uint32_t>(hy + dy),
                              0,
                              0};
            };
            if (k < 2) {
                // Two patrol the north ground, two walk a queue of points.
                unit.patrol = {point(4, 3), point(16, 3)};
                unit.patrolling = 1;
                unit.target = unit.patrol[0];
            } else if (k < 4) {
                unit.target = point(10, 12);
                unit.queue = {point(12, 14), point(6, 14), point(8, 4)};
            }
            s.world.add_soldier(unit);
        }
    };
    constexpr std::uint16_t kNoUnit = 200;
    auto orders = std::make_shared<fixture::LandOrders>(fixture::LandOrderPlaces{
        halvwrite::kSkirmishShipId,
        0,
        halvwrite::kSampleCastleAt.first,
        halvwrite::kSampleCastleAt.second,
        {halvwrite::kSampleSwordsman, halvwrite::kSampleMusketeer, halvwrite::kSampleCannon, kNoUnit},
        2 * town.x - 4,
        2 * town.y - 4,
        2 * town.map.width + 8,
        2 * town.map.height + 8});
    course.orders = [orders](const World& w, std::uint64_t tick) {
        std::vector<Command> out;
        if (tick == 0) {
            for (int k = 0; k < 2; ++k) {
                CastleOrder train;
                train.x = halvwrite::kSampleCastleAt.first;
                train.y = halvwrite::kSampleCastleAt.second;
                train.figure = halvwrite::kSampleSwordsman;
                out.push_back(train);
            }
        }
        // Not in the last ten seconds before a save: the troops that come
        // then keep their own orders.
        if (tick % 6 == 0 && tick % 1000 < 800) {
            for (Command& c : (*orders)(w)) out.push_back(std::move(c));
        }
        return out;
    };
    expect_saves_at_1000_and_3000(course, table, figures, [&](const World& w, std::uint64_t) {
        const auto count = [&](const auto& test) {
            return std::count_if(w.soldiers.begin(), w.soldiers.end(), test);
        };
        EXPECT_GE(count([](const Soldier& s) { return !s.queue.empty(); }), 1);
        EXPECT_GE(count([](const Soldier& s) { return s.patrolling != 0; }), 1);
        EXPECT_FALSE(w.towers.empty());
        EXPECT_FALSE(w.hits.empty());
        EXPECT_TRUE(std::any_of(w.cost_buildings.begin(), w.cost_buildings.end(),
                                [](const CostBuilding& c) { return c.queue.size() >= 2; }));
    });
}

// The sample's towns run for 150 game seconds, with their ledgers, histories
// and clocks filling, then saved and read back: every city, house,
// production, field and cost building and every player is as it was, the
// goods' books balance, and the loaded game goes on with the saved one.
TEST(RoundTrip, TheSampleTownsLoadAsTheyWereSavedAndKeepTheirBooks) {
    sample::Towns towns = sample::sample_towns();
    const assets::BuildingTable& table = sample::Installation::get().buildings;
    const assets::FigureTable figures = sample::installed_figures();
    World world = towns.world;
    Simulation running(world, table, figures, towns.rules);
    for (int tick = 0; tick < 3000; ++tick) running.tick();
    ASSERT_TRUE(world.ships.empty() && world.soldiers.empty() && world.disasters.empty());
    ASSERT_GT(world.cities[0].ledger.minutes, 0u);
    ASSERT_GT(world.cities[0].history.minutes, 0u);
    ASSERT_FALSE(world.houses.empty());

    const auto read = saved_and_read(world, table, &running, SaveOptions{}, &figures);
    ASSERT_TRUE(read.ok()) << read.error().message;
    World loaded = read.value();
    Simulation resumed(loaded, table, figures, Rules{});
    ASSERT_EQ(resumed.state_damaged, 0);
    EXPECT_EQ(fixture::saved_world_differences(loaded, world), Names{});
    EXPECT_EQ(resumed.state_hash(), running.state_hash());
    // The walkers' books balance; the sample's class counts, which its file
    // does not keep in step with its houses, are as the saved game's.
    fixture::expect_balanced_economy(resumed.logistics, loaded, "loaded");
    EXPECT_EQ(fixture::audit_class_counts(loaded), fixture::audit_class_counts(world));
    for (int tick = 0; tick < 100; ++tick) {
        running.tick();
        resumed.tick();
        ASSERT_TRUE(
            fixture::expect_balanced_economy(resumed.logistics, loaded, "tick " + std::to_string(tick)));
        ASSERT_EQ(resumed.state_hash(), running.state_hash()) << tick;
    }
}

// Saved at any tick, a game loads into a Simulation of the same state hash
// that goes on alike.
TEST(RoundTrip, ARunningGameLoadsWithItsStateHashAndGoesOnAlike) {
    const fixture::PlayersWorld game;
    const assets::FigureTable figures;
    World world = game.world;
    Simulation running(world, game.table, figures, game.rules);
    std::uint64_t ticked = 0;
    for (const std::uint64_t at : {0, 1, 37, 600, 1100}) {
        SCOPED_TRACE(at);
        for (; ticked < at; ++ticked) running.tick();
        const auto read = saved_and_read(world, game.table, &running, SaveOptions{}, &figures);
        ASSERT_TRUE(read.ok()) << read.error().message;
        World loaded = read.value();
        EXPECT_FALSE(loaded.simulation_state.empty());
        Simulation resumed(loaded, game.table, figures, Rules{});
        EXPECT_EQ(resumed.state_damaged, 0);
        EXPECT_EQ(resumed.rules, running.rules);
        EXPECT_EQ(fixture::saved_world_differences(loaded, world), Names{});
        ASSERT_EQ(resumed.state_hash(), running.state_hash());
        // Both go on alike for a while; the first goes on from where it was.
        World ahead = world;
        halvkit::core::ByteWriter state;
        running.save_state(state);
        ahead.simulation_state = state.bytes;
        Simulation twin(ahead, game.table, figures, Rules{});
        for (int t = 0; t < 40; ++t) {
            twin.tick();
            resumed.tick();
            ASSERT_EQ(resumed.state_hash(), twin.state_hash()) << t;
        }
    }
}

// The stream without PSTA, PLAY of as many players as the World it
// completes: the players keep their state. With PSTA they take the saved
// one, missions beyond the saved missions none; with other players the
// diplomacy is made anew for them.
TEST(RoundTrip, ThePlayersStateFromItsSectionOrTheWorldBefore) {
    const fixture::PlayersWorld game;
    World saved = game.world;
    for (Player& p : saved.players) {
        p.victories = 60;
        p.mission = 200;
        p.state_int = 0;
    }
    saved.players[0].mission = 1;
    saved.missions.resize(2);
    World before = game.world;
    const Bytes stream = save::encode_sections(saved, game.table, nullptr, save::TileMode::FullMap, {},
                                               save::Origin::Savegame);
    const auto applied = [&](const Bytes& s, World base) {
        const auto result = save::apply_sections(base, game.table, s, nullptr);
        EXPECT_TRUE(result.ok()) << result.error().message;
        return base;
    };

    World with_state = applied(stream, before);
    EXPECT_EQ(with_state.players[0].mission, 1);
    EXPECT_EQ(with_state.players[1].mission, 255);
    EXPECT_EQ(with_state.players[2].victories, 60);
    // The character comes with the section too, though it is none.
    EXPECT_EQ(with_state.players[0].state_int, 0);

    World kept = applied(fixture::without_sections(stream, {"PSTA"}), before);
    for (std::size_t i = 0; i < kept.players.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept.players[i].victories, before.players[i].victories);
        EXPECT_EQ(kept.players[i].state_int, before.players[i].state_int);
        EXPECT_EQ(kept.players[i].name, saved.players[i].name);
    }
    EXPECT_EQ(kept.diplomacy, before.diplomacy);

    // A version-1 PSTA keeps the characters of the World it completes.
    World plain = saved;
    for (Player& p : plain.players) {
        p.state_short_a = p.state_short_b = 0;
        p.state_bytes = {};
        p.player_id = 0;
    }
    const Bytes first_version = save::encode_sections(plain, game.table, nullptr, save::TileMode::FullMap, {},
                                                      save::Origin::Savegame);
    World characters = applied(first_version, before);
    EXPECT_EQ(characters.players[0].character(), before.players[0].character());
    EXPECT_EQ(characters.players[0].partner_size_limit(), 300);
    EXPECT_EQ(characters.players[0].victories, 60);

    // Other players: the state comes with the section or stays at its
    // defaults, and without a diplomacy of its own the stream's players get
    // one made for them.
    World fewer = saved;
    fewer.players.resize(3);
    const Bytes three = save::encode_sections(fewer, game.table, nullptr, save::TileMode::FullMap, {},
                                              save::Origin::Savegame);
    World moved = before;
    moved.diplomacy.relation(0, 1).peace = 0;
    World reset = applied(fixture::without_sections(three, {"PSTA", "DIPL"}), moved);
    ASSERT_EQ(reset.players.size(), 3u);
    EXPECT_EQ(reset.players[0].victories, 0);
    EXPECT_EQ(reset.diplomacy.player_count, 3u);
    Diplomacy fresh;
    fresh.reset(reset.players, reset.factions);
    EXPECT_EQ(reset.diplomacy, fresh);
}

TEST(RoundTrip, TheRulesAndTheScenariosRules) {
    const fixture::SavedWorld saved;
    World world(saved.world.width, saved.world.height);
    world.islands = saved.world.islands;
    world.cells = saved.world.cells;
    world.players = saved.world.players;
    world.scenario_info = saved.world.scenario_info;
    world.scenario_rules = Rules{};
    world.scenario_rules->fires = 2;
    const auto read = saved_and_read(world, saved.table, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value().scenario_rules, world.scenario_rules);
    EXPECT_EQ(read.value().scenario_info, world.scenario_info);
    ASSERT_TRUE(read.value().scenario_info->rules.has_value());

    const Bytes stream = save::encode_sections(world, saved.table, nullptr, save::TileMode::FullMap, {},
                                               save::Origin::Savegame);
    const auto read_stream = [&](const Bytes& s) {
        const Bytes file = pack_game(s, {}).value();
        const auto result = read_game(file, saved.table, nullptr, nullptr);
        EXPECT_TRUE(result.ok()) << result.error().message;
        return result.ok() ? result.value() : World(1, 1);
    };
    // The scenario's rules without its description go with nothing.
    EXPECT_FALSE(read_stream(fixture::without_sections(stream, {"SCNI"})).scenario_info.has_value());
    // A description without rules has none.
    const World bare = read_stream(fixture::without_sections(stream, {"SRUL"}));
    ASSERT_TRUE(bare.scenario_info.has_value());
    EXPECT_FALSE(bare.scenario_info->rules.has_value());
    // Without RULE the World keeps what it had: none.
    EXPECT_FALSE(read_stream(fixture::without_sections(stream, {"RULE"})).scenario_rules.has_value());
}

// The last steps of reading: the World's own checks, then whether the state
// of the running game it keeps can be restored (only when there are figures
// to run it with).
struct LastSteps : ::testing::Test {
    const fixture::PlayersWorld game;
    const assets::FigureTable figures;

    hc::Result<World> kept_state(const Bytes& bytes, bool with_figures) const {
        World world = game.world;
        world.simulation_state = bytes;
        return saved_and_read(world, game.table, nullptr, {}, with_figures ? &figures : nullptr);
    }
};

TEST_F(LastSteps, AWorldThatFailsItsChecksIsRefused) {
    World world = game.world;
    world.islands[2].map.set_owner(1, 1, 9, 0);
    const auto read = saved_and_read(world, game.table, nullptr);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(read.error().message, "game: tile of island 2 owned by an unknown player");
}

TEST_F(LastSteps, ARunningStateThatCannotBeRestored) {
    const struct {
        const char* what;
        Bytes bytes;
        hc::ErrorKind kind;
        std::string cause;
    } cases[] = {
        {"a single byte", {7}, hc::ErrorKind::damaged, "SIMU: empty"},
        {"no parts", {7, 0}, hc::ErrorKind::damaged, "SIMU: a part is missing"},
        {"a newer layout", {9, 0}, hc::ErrorKind::unsupported, "SIMU: version 9 needs a newer Tavrolan"},
        {"an older layout cut off", {5, 0, 1}, hc::ErrorKind::damaged, "SIMU: cut off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = kept_state(c.bytes, true);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, c.kind);
        EXPECT_EQ(read.error().message,
                  "savegame: the state of the running game is damaged (" + c.cause + ")");
        // Without figures nothing is run from the World: the step is skipped
        // and the bytes stay for whoever runs it.
        const auto unchecked = kept_state(c.bytes, false);
        ASSERT_TRUE(unchecked.ok()) << unchecked.error().message;
        EXPECT_EQ(unchecked.value().simulation_state, c.bytes);
    }
}

// The computers' part in its first layout: one record, of the player in
// that seat, every other value 0 and every list empty; then no era, no
// island watched, the cursor 0 and the state ready.
void computers_part(halvkit::core::ByteWriter& out, std::uint8_t seat) {
    const auto zeros = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out.u8(0);
    };
    out.u32(1);
    out.u8(seat);
    zeros(1 + 3 * 4 + 2 * 8 + 2 * 4);  // pirate, three timers, two times, two counts
    out.u32(0);                        // tasks
    zeros(4);                          // push budget
    // The settlement: two flags, a time, two needs, a ship, a cursor, rounds,
    // two crops, an island, a site and its turn, tries, sailing, regions.
    zeros(2 + 8 + 4 + 4 + 4 + 2 + 4 + 1 + 1 + 4 + 4 + 4 + 1 + 1 + 1);
    out.u32(0);
    // No colony, the city, settled, the city cursor, the home, the layout,
    // the top stage, the era, 55 slots without a count, no plans.
    zeros(1 + 1 + 2 + 1 + 1 + 4 + 1 + 2 + 1 + 1 + 1 + 1 + 55);
    out.u32(0);
    // The search: six positions, placement, building, mask, slot, ten values.
    zeros(6 * 4 + 1 + 4 + 4 + 1 + 10 * 4);
    out.u32(0);                     // segments
    zeros(27 + 1 + 2 + 2 + 2 + 1);  // reservation, the yard, no castle island
    out.u32(0);                     // castles
    zeros(1 + 4 + 4);               // recruiting and the scan
    out.u32(0);                     // moods
    out.u32(0);                     // attack plans
    zeros(4);                       // diplomacy timer
    out.u32(0);                     // relations seen
    zeros(1);                       // relations changed
    out.u32(0);                     // ship notes
    zeros(4 + 4);                   // fleet target, ships per city
    zeros(1);                       // top era
    out.u32(0);                     // island watch
    zeros(4);                       // watch cursor
    out.u8(1);                      // ready
}

// The computers' part of a running state, refused by the computer players,
// fails the load the same way. This one claims a computer player in seat
// 200, beyond every player of the World.
TEST_F(LastSteps, AComputersPartThatTheComputersRefuse) {
    World world = game.world;
    Simulation running(world, game.table, figures, game.rules);
    halvkit::core::ByteWriter state;
    running.save_state(state);
    // Every part up to the computers' as the game wrote them, then theirs.
    Bytes bytes;
    {
        halvkit::core::ByteReader in(state.bytes);
        halvkit::core::ByteWriter out;
        out.u16(*in.u16());
        while (const auto frame = save::read_frame(in)) {
            if (frame->tag == save::tag_code("AIST")) continue;
            save::write_frame(out, frame->tag, frame->version, frame->flags,
                              [&] { out.append(frame->payload); });
        }
        save::write_frame(out, save::tag_code("AIST"), 1, 0, [&] { computers_part(out, 200); });
        bytes = std::move(out.bytes);
    }
    const auto read = kept_state(bytes, true);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(
        read.error().message,
        "savegame: the state of the running game is damaged (SIMU: AIST: the computers' state does not fit "
        "the world)");
}

// SIMU's bytes are kept as they are: written back unchanged when no
// Simulation runs, in the version their first word gives; an empty SIMU
// leaves nothing to restore.
TEST_F(LastSteps, KeptStateIsWrittenBackUnchanged) {
    const auto simu_of = [&](const World& world) {
        const Bytes stream = save::encode_sections(world, game.table, nullptr, save::TileMode::FullMap, {},
                                                   save::Origin::Savegame);
        hc::ByteReader in(stream);
        std::pair<std::uint16_t, Bytes> found;
        while (const auto frame = save::read_frame(in)) {
            if (frame->tag == save::tag_code("SIMU"))
                found = {frame->version, Bytes(frame->payload.begin(), frame->payload.end())};
        }
        return found;
    };
    for (const Bytes& bytes : {Bytes{6, 0, 1, 2, 3}, Bytes{7, 0, 9, 9}}) {
        const auto read = kept_state(bytes, false);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(simu_of(read.value()), (std::pair<std::uint16_t, Bytes>{
                                             static_cast<std::uint16_t>(bytes[0] == 7 ? 2 : 1), bytes}));
    }

    fixture::StreamBuilder empty;
    empty
        .raw(save::encode_sections(game.world, game.table, nullptr, save::TileMode::FullMap, {},
                                   save::Origin::Savegame))
        .section("SIMU", 2, 1, Bytes{});
    const auto read = read_game(pack_game(empty.bytes(), {}).value(), game.table, nullptr, &figures);
    ASSERT_TRUE(read.ok()) << read.error().message;
    World loaded = read.value();
    EXPECT_TRUE(loaded.simulation_state.empty());
    Simulation fresh(loaded, game.table, figures, Rules{});
    EXPECT_EQ(fresh.state_damaged, 0);
}

}  // namespace
}  // namespace tavro::sim
