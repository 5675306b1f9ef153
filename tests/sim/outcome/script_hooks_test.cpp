/*
 * Checks the script_* calls of Simulation against a small fixture game: money, treaties,
 * demolition, units, goods, missions, victory and defeat. The tests edit the world directly, make
 * the call, and then read the return value together with the world, which works because the
 * simulation acts on the same world object. Bad players, islands, tiles and wares must be refused
 * with a false result, while amounts that are merely too large are clamped. The last test goes the
 * other way and lets a ScriptHost watch what the ticks of the simulation produce.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "sim/simulation.h"
#include "tests/sim/outcome/outcome_fixture.h"

namespace tavro::sim {
namespace {

using namespace outcome_names;

// The fixture game with a Simulation running on top of it. Members are initialised in declaration
// order after the base, so rules has to stay above sim, whose initialiser uses it along with the
// base's world and tables.
struct Hooked : fixture::OutcomeGame {
    Rules rules;
    std::unique_ptr<Simulation> sim = std::make_unique<Simulation>(world, buildings, figures, rules);
};

TEST(ScriptHooks, MoneyAndTreaties) {
    Hooked g;
    // Two below the 32-bit maximum, so adding 5 must stop at 2147483647 instead of wrapping to a
    // negative amount.
    g.world.players[kFirstHuman].gold = 2147483645;
    EXPECT_TRUE(g.sim->script_money(kFirstHuman, 5));
    EXPECT_EQ(g.world.players[kFirstHuman].gold, 2147483647);
    // The amount is 64 bits wide while gold holds 32. The smallest 64-bit value has to saturate at
    // the 32-bit minimum, without overflowing in the sum on the way.
    EXPECT_TRUE(g.sim->script_money(kSecondHuman, std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(g.world.players[kSecondHuman].gold, std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(g.sim->script_money(99, 5));

    EXPECT_FALSE(g.sim->script_treaty(kFirstHuman, kFirstHuman, true, false));
    EXPECT_FALSE(g.sim->script_treaty(kFirstHuman, 99, true, false));
    // A treaty is made once and read from both sides, so trade is 3 in either direction. That is
    // also why the same request with the players swapped changes nothing and returns false.
    EXPECT_TRUE(g.sim->script_treaty(kFirstHuman, kComputer, false, true));
    EXPECT_EQ(g.world.diplomacy.relation(kFirstHuman, kComputer).trade, 3);
    EXPECT_EQ(g.world.diplomacy.relation(kComputer, kFirstHuman).trade, 3);
    EXPECT_FALSE(g.sim->script_treaty(kComputer, kFirstHuman, false, true));  // already so
    EXPECT_TRUE(g.sim->script_treaty(kComputer, kFirstHuman, true, false));
    EXPECT_EQ(g.world.diplomacy.relation(kFirstHuman, kComputer).peace, 0);
}

TEST(ScriptHooks, DestroyOnlyWhatStandsAboveTheGround) {
    struct Case {
        const char* name;
        // An id for the buildings table. With 0 the test skips placing anything and leaves the
        // tile as the fixture made it.
        std::uint32_t type;  // 0: nothing placed
        bool with_ground;    // the piece is the ground itself
        bool destroyed;
    };
    const Case cases[] = {
        {"grass", 0, false, false},
        {"bare road", fixture::kRoad, true, false},
        {"forest", fixture::kTreeRipe, true, true},
        {"house", fixture::kHouse, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hooked g;
        IslandMap& map = g.world.islands[0].map;
        if (c.type != 0) {
            const assets::BuildingType& type = *g.buildings.by_id(c.type);
            if (c.with_ground) {
                // The ground flag is the second to last argument of load. The road and the forest
                // are both placed with it set, so the different outcomes come from the type and
                // not from how the piece was put there.
                ASSERT_TRUE(map.load(type, 2, 2, 0, 0, kFirstHuman, 0, true, 0).ok());
            } else {
                ASSERT_TRUE(map.build(type, 2, 2, 0, 0, kFirstHuman, 0).ok());
            }
        }
        // Counted after the piece is placed, so that only an event from script_destroy can make
        // the list longer. A refused call must leave its length as it was.
        const std::size_t before = g.sim->construction_events.entries.size();
        EXPECT_EQ(g.sim->script_destroy(0, 2, 2), c.destroyed);
        EXPECT_EQ(g.sim->construction_events.entries.size() > before, c.destroyed);
    }
    Hooked g;
    // An island index that does not exist, then a negative and a too large column. These have to
    // be rejected before they are used to look up an island or a cell.
    EXPECT_FALSE(g.sim->script_destroy(9, 2, 2));
    EXPECT_FALSE(g.sim->script_destroy(0, -1, 2));
    EXPECT_FALSE(g.sim->script_destroy(0, 200, 2));
}

TEST(ScriptHooks, UnitsOnLandWhereSoldiersWalk) {
    Hooked g;
    const WorldIsland& home = g.world.islands[0];
    ASSERT_TRUE(g.world.islands[0]
                    .map.build(*g.buildings.by_id(fixture::kShoreWall), 3, 3, 0, 0, kFirstHuman, 0)
                    .ok());
    g.world.islands[0].map.touch_all();
    const auto x = static_cast<std::int32_t>(home.x);
    const auto y = static_cast<std::int32_t>(home.y);
    // The first entry of kUnitFamilies is the figure id a script may ask for. The next id,
    // infantry + 1, is refused below although it belongs to the same family.
    const std::uint32_t infantry = assets::FigureTable::kUnitFamilies[0];
    struct Case {
        const char* name;
        std::uint8_t player;
        std::uint32_t figure;
        std::int32_t x, y;
    };
    // World tile coordinates, not island ones: the wall built at 3, 3 of the island is met at x +
    // 3, y + 3. The other arguments of a row are kept valid where possible, so that one cause
    // explains the refusal.
    const Case refused[] = {
        {"sea", kFirstHuman, infantry, 0, 0},
        {"wall", kFirstHuman, infantry, x + 3, y + 3},
        {"past the world", kFirstHuman, infantry, 64, y},
        {"negative", kFirstHuman, infantry, -1, y},
        {"second figure of a family", kFirstHuman, infantry + 1, x, y},
        {"family's figure missing", kFirstHuman, assets::FigureTable::kUnitFamilies[1], x, y},
        {"no player", 99, infantry, x, y},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(g.sim->script_unit(c.player, c.figure, c.x, c.y));
    }
    // A refusal must happen before a soldier is added, so seven failed calls leave the list empty.
    EXPECT_TRUE(g.world.soldiers.empty());
    // Read before the call, because the new soldier takes this id and the counter may move on.
    const std::uint32_t next = g.world.next_soldier_id;
    const std::optional<std::uint32_t> id = g.sim->script_unit(kSecondHuman, infantry, x + 1, y + 2);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, next);
    const Soldier* s = g.world.soldier(*id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->owner, kSecondHuman);
    EXPECT_EQ(s->island, 0);
    EXPECT_EQ(s->health, 0u);
    // Positions count 4096 to a tile, and a new unit stands 1024, a quarter of a tile, past the
    // tile's corner. On tile column 3 that is 3 * 4096 + 1024 = 13312.
    EXPECT_EQ(s->x, (x + 1) * 4096 + 1024);
    EXPECT_EQ(s->y, (y + 2) * 4096 + 1024);
}

TEST(ScriptHooks, GoodsWithinStockReservationsAndRoom) {
    struct Case {
        const char* name;
        std::uint32_t capacity, stock, reserved;
        std::int64_t amount, change;
    };
    // Removal is limited to stock minus reserved, and adding to capacity minus stock. With 30 in
    // stock and 10 reserved, a request for -50 takes 20; with room for 100 and 30 in stock, a
    // request for 500 adds 70. When 10 are reserved out of 5, the difference is below zero and
    // must count as nothing to take, not as a huge unsigned number.
    const Case cases[] = {
        {"remove what is not reserved", 320, 30, 10, -50, -20},
        {"remove a little", 320, 30, 10, -5, -5},
        {"remove the most", 320, 30, 0, std::numeric_limits<std::int64_t>::min(), -30},
        {"reserved beyond the stock", 320, 5, 10, -3, 0},
        {"add up to the room", 100, 30, 0, 500, 70},
        {"full", 100, 100, 0, 5, 0},
        {"no store", 0, 0, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hooked g;
        City& city = g.world.cities[0];
        city.capacity = c.capacity;
        // The ware lists are indexed directly in the next lines, so they must reach index 10
        // first.
        city.ensure_ware(10);
        city.stock[10] = c.stock;
        city.reserved[10] = c.reserved;
        EXPECT_EQ(g.sim->script_goods(0, 0, 10, c.amount), c.change);
        EXPECT_EQ(static_cast<std::int64_t>(city.stock[10]), c.stock + c.change);
    }
    Hooked g;
    EXPECT_FALSE(g.sim->script_goods(0, 7, 10, 5));
    EXPECT_FALSE(g.sim->script_goods(0, 0, 40, 5));
    g.world.cities[0].capacity = 320;                // the Simulation measured the stores: there are none
    EXPECT_EQ(g.sim->script_goods(0, 0, 24, 5), 5);  // the lists grow to hold the ware
}

TEST(ScriptHooks, Missions) {
    Hooked g;
    Mission m;
    m.goals = 1u << 5;
    m.text = "first";
    // No mission yet: the first free index, here a new one.
    EXPECT_TRUE(g.sim->script_mission(kFirstHuman, m));
    EXPECT_EQ(g.world.players[kFirstHuman].mission, 0);
    // Its own mission is replaced in place.
    m.text = "again";
    EXPECT_TRUE(g.sim->script_mission(kFirstHuman, m));
    ASSERT_EQ(g.world.missions.size(), 1u);
    EXPECT_EQ(g.world.missions[0].text, "again");
    // Shared missions are not replaced: the second player gets a free index.
    g.world.players[kSecondHuman].mission = 0;
    m.text = "second";
    EXPECT_TRUE(g.sim->script_mission(kSecondHuman, m));
    EXPECT_EQ(g.world.players[kSecondHuman].mission, 1);
    EXPECT_EQ(g.world.missions[0].text, "again");
    // A computer's mission counts for computers; an index no one uses is taken.
    g.world.players[kFirstHuman].mission = 255;
    EXPECT_TRUE(g.sim->script_mission(kComputer, m));
    EXPECT_EQ(g.world.players[kComputer].mission, 0);
    // For a computer player the call adds bit 11 to the goals it was given; bit 5 is the one set
    // in m.
    EXPECT_EQ(g.world.missions[0].goals, (1u << 5) | (1u << 11));
    // Without a mission.
    EXPECT_TRUE(g.sim->script_mission(kComputer, std::nullopt));
    EXPECT_EQ(g.world.players[kComputer].mission, 255);
    EXPECT_FALSE(g.sim->script_mission(kNatives, m));
    EXPECT_FALSE(g.sim->script_mission(99, m));

    Hooked full;
    // Indexes 0 to 254 are the whole range, as 255 is taken to mean no mission. Players left at 0
    // plus the added computers at 1 to 254 keep all of them in use, so the call must fail and
    // leave the player's 255 alone.
    full.world.missions.resize(255);
    for (Player& p : full.world.players) p.mission = 0;
    full.world.players[kSecondHuman].mission = 255;
    for (std::uint8_t i = 1; i < 255; ++i) {
        full.world.players.push_back(make_player(PlayerKind::computer));
        full.world.players.back().mission = i;
    }
    EXPECT_FALSE(full.sim->script_mission(kSecondHuman, m));
    EXPECT_EQ(full.world.players[kSecondHuman].mission, 255);
}

TEST(ScriptHooks, WinAndDefeat) {
    Hooked g;
    EXPECT_FALSE(g.sim->script_defeat(99));
    EXPECT_TRUE(g.sim->script_defeat(kComputer));
    // A player already defeated cannot be defeated again, so the call reports no change.
    EXPECT_FALSE(g.sim->script_defeat(kComputer));
    EXPECT_FALSE(g.sim->script_win(fixture::kPirates));
    EXPECT_TRUE(g.sim->script_win(kSecondHuman));
    // The whole list is compared, so it also shows that the refused calls for player 99, the
    // repeated defeat and the pirates added no event. A win is followed directly by game_over for
    // the same player, after which a further win is refused.
    const std::vector<GameEvent> expected = {
        {GameEvent::Kind::defeated, kComputer, 255, GameEvent::Reason::by_script, 0},
        {GameEvent::Kind::won, kSecondHuman, 255, GameEvent::Reason::none, 107},
        {GameEvent::Kind::game_over, kSecondHuman, 255, GameEvent::Reason::none, 107}};
    EXPECT_EQ(g.sim->game_events.entries, expected);
    EXPECT_FALSE(g.sim->script_win(kFirstHuman));
}

// A host that records what the Simulation hands it.
struct RecordingHost : ScriptHost {
    std::vector<GameEvent> seen;
    std::uint32_t calls = 0;
    void after_tick(Simulation&, const TickEvents& events) override {
        ++calls;
        // The events arrive by reference for one tick, so they are copied and gathered across
        // ticks.
        seen.insert(seen.end(), events.game.begin(), events.game.end());
    }
    std::vector<ScriptState> save_states() override { return {}; }
};

TEST(ScriptHooks, TheHostSeesTheOutcomeAfterTheTick) {
    Hooked g;
    // Leaves the first human without a city or a ship afloat, which is what ends in a landless
    // defeat. The second human is set to gone beforehand, so no event is expected for that player.
    g.world.players[kSecondHuman].state = PlayerState::gone;
    g.world.cities[0].owner = kNatives;
    g.world.ships[0].sunk = true;
    RecordingHost host;
    g.sim->script_host = &host;
    for (int t = 0; t < 100; ++t) g.sim->tick();
    EXPECT_EQ(host.calls, 100u);
    // One hundred ticks pass with the player still landless, yet the defeat must be reported just
    // once.
    EXPECT_EQ(host.seen, (std::vector<GameEvent>{
                             {GameEvent::Kind::defeated, kFirstHuman, 255, GameEvent::Reason::landless, 0}}));
    // script_host is a plain pointer and host, declared after g, is destroyed before it. Clearing
    // the pointer keeps the simulation from holding one to a dead object.
    g.sim->script_host = nullptr;
}

}  // namespace
}  // namespace tavro::sim
