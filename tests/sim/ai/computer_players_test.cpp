/*
 * Checks the facade that keeps the computer players' records, from their making in the first tick
 * through copied views, saving and loading to their place in the whole simulation's state. Sample
 * builds a simulation from the sample game; the tests then change its ai::State directly and look
 * at the result through the facade. Two byte images are compared throughout: one saved by the
 * facade and one written by ai::write_state in a chosen version. A load that fails must leave the
 * held state as it was, which the tests show by saving before and after.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/ai/ai_state_io.h"
#include "sim/ai/computer_players.h"
#include "sim/save/frame.h"
#include "sim/simulation.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using halvkit::core::ErrorKind;

// The sample game: its person, Bertram with Westhafen, the two treaty
// partners with a ship each, the pirates and the natives.
struct Sample {
    // Members are built in this order and destroyed in reverse, so the world and the figures exist
    // before the simulation made from them and outlast it.
    World world;
    assets::FigureTable figures = sample::installed_figures();
    std::unique_ptr<Simulation> sim;

    // With `started` false the simulation gets an empty Parts, which leaves the computers' state
    // not ready until a tick makes it.
    explicit Sample(bool started = true) : world(sample::load(halvwrite::sample_game()).value()) {
        const auto& buildings = sample::Installation::get().buildings;
        sim = started ? std::make_unique<Simulation>(world, buildings, figures, Rules{})
                      : std::make_unique<Simulation>(world, buildings, figures, Rules{}, Simulation::Parts{});
    }
    // Declaring the move constructor, even as deleted, also removes the implicit copy, so a Sample
    // stays where its simulation was built.
    Sample(Sample&&) = delete;

    ComputerPlayers& computers() { return sim->computers; }
    ai::State& state() { return *sim->computers.state; }
};

// The facade picks the version itself, the one state_version() reports.
Bytes saved(const ComputerPlayers& computers) {
    halvkit::core::ByteWriter out;
    computers.save(out);
    return out.bytes;
}

// Goes round the facade, so that its output can be compared with the writer's own in a version the
// caller names.
Bytes written(const ai::State& state, std::uint16_t version) {
    halvkit::core::ByteWriter out;
    ai::write_state(out, state, version);
    return out.bytes;
}

// The version travels beside the bytes, because the payload itself does not hold it.
halvkit::core::Result<halvkit::core::Ok> load(ComputerPlayers& computers, const Bytes& bytes,
                                              std::uint16_t version) {
    halvkit::core::ByteReader in(bytes);
    return computers.load(in, version);
}

// The running state's bytes with its computers' part left out.
Bytes without_computers(const Bytes& state) {
    halvkit::core::ByteReader in(state);
    (void)in.u16();
    while (in.remaining() > 0) {
        // Taken before the frame is read, so that the cut removes its header together with its
        // payload.
        const std::uint64_t at = in.position();
        const auto frame = save::read_frame(in);
        if (!frame) break;
        if (frame->tag == save::tag_code("AIST")) {
            Bytes cut(state.begin(), state.begin() + static_cast<long>(at));
            cut.insert(cut.end(), state.begin() + static_cast<long>(in.position()), state.end());
            return cut;
        }
    }
    // Reached when the frames run out or one cannot be read; the test then fails, and the bytes go
    // back uncut.
    ADD_FAILURE() << "no computers' part";
    return state;
}

TEST(ComputerPlayers, AFreshFacadeHoldsNothingUntilItsFirstTick) {
    Sample game(false);
    EXPECT_FALSE(game.state().ready);
    EXPECT_TRUE(game.computers().view().empty());
    EXPECT_FALSE(game.computers().directs(1));
    EXPECT_EQ(game.computers().city_limit(), 4u);

    game.computers().tick(50);
    const std::vector<ComputerPlayers::View> views = game.computers().view();
    ASSERT_EQ(views.size(), game.state().players.size());
    std::vector<std::uint8_t> players;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const ai::AiPlayer& p = game.state().players[i];
        players.push_back(views[i].player);
        EXPECT_EQ(views[i].tasks, p.tasks);
        EXPECT_EQ(views[i].city_count, p.city_count);
        ASSERT_EQ(views[i].cities.size(), p.plans.size());
        for (const ComputerPlayers::View::City& city : views[i].cities) {
            EXPECT_EQ(city.slots.size(), 55u);
        }
    }
    // Bertram, the pirates and the two treaty partners.
    EXPECT_EQ(players, (std::vector<std::uint8_t>{1, 2, 4, 5}));
    // Player 1 comes first in the list above, and its one city is the third in the world's list.
    EXPECT_EQ(views[0].city_count, 1u);
    ASSERT_EQ(views[0].cities.size(), 1u);
    EXPECT_EQ(views[0].cities[0].island, game.world.cities[2].island);
}

TEST(ComputerPlayers, TheViewIsACopy) {
    Sample game;
    ai::AiPlayer& bertram = game.state().players.at(0);
    bertram.tasks = {5, 7};
    bertram.plans.at(0).slots[3] = {1, 2, 1};
    bertram.plans.at(0).stage = 0x16;
    // Taken between two rounds of changes: the view must show the first round and nothing of the
    // second.
    const std::vector<ComputerPlayers::View> views = game.computers().view();
    bertram.tasks.push_back(8);
    bertram.plans.at(0).stage = 0x17;
    bertram.character = 2;
    EXPECT_EQ(views[0].tasks, (std::vector<std::uint8_t>{5, 7}));
    EXPECT_EQ(views[0].cities[0].stage, 0x16);
    EXPECT_EQ(views[0].cities[0].slots[3], (std::array<std::uint16_t, 3>{1, 2, 1}));
    EXPECT_EQ(views[0].character, 0);
}

TEST(ComputerPlayers, AFreshGameSavesInVersionFiveWithFiftyFiveSlotsAnArray) {
    Sample game;
    EXPECT_EQ(game.computers().state_version(), 5);
    // Counts one array for the player's record and one for each of its city plans.
    std::size_t arrays = 0;
    for (const ai::AiPlayer& p : game.state().players) arrays += 1 + p.plans.size();
    // Six arrays with a count of four bytes each make version 5 longer than version 4 by 24 bytes.
    EXPECT_EQ(arrays, 4u + 2u);  // Westhafen's and the hideout's plans
    // Version 4 holds 55 entries an array and no count.
    EXPECT_EQ(saved(game.computers()).size(), written(game.state(), 4).size() + 4 * arrays);
    EXPECT_EQ(saved(game.computers()), written(game.state(), 5));
}

// Two records filled in every field, which fit the sample game's players.
ai::State fitting_state() {
    ai::State s;
    s.players = {fixture::filled_record(1, 6), fixture::filled_record(4, 6)};
    s.players[1].pirate = false;
    s.top_era = 3;
    s.island_watch = {{5000}, {6000}};
    s.watch_cursor = 1;
    s.ready = true;
    return s;
}

TEST(ComputerPlayers, ALoadedStateReplacesTheOneHeld) {
    Sample game;
    const ai::State s = fitting_state();
    const auto loaded = load(game.computers(), written(s, 14), 14);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(game.state(), s);
    EXPECT_EQ(game.computers().state_version(), 14);
    // The version loaded stays in use for saving: the state goes out in 14 again, not in the 5 of
    // a fresh game.
    EXPECT_EQ(saved(game.computers()), written(s, 14));
}

TEST(ComputerPlayers, EveryCutOfAPayloadFailsAndKeepsTheStateHeld) {
    Sample game;
    const Bytes held = saved(game.computers());
    const Bytes payload = written(fitting_state(), 14);
    // Tries each length from 0 to one byte short of the whole, so no prefix may pass for a
    // complete payload.
    for (std::size_t length = 0; length < payload.size(); ++length) {
        const auto loaded =
            load(game.computers(), Bytes(payload.begin(), payload.begin() + static_cast<long>(length)), 14);
        ASSERT_FALSE(loaded.ok()) << length;
        ASSERT_EQ(loaded.error().kind, ErrorKind::damaged) << length;
        ASSERT_EQ(loaded.error().message, "AIST: cut off") << length;
    }
    EXPECT_EQ(saved(game.computers()), held);
}

TEST(ComputerPlayers, RefusesWhatCannotBeLoaded) {
    Sample game;
    const Bytes held = saved(game.computers());
    ai::State crowded = fitting_state();
    crowded.players[0].tasks.assign(300, 9);
    ai::State stranger = fitting_state();
    // One past the last valid index, the smallest number that has no player.
    stranger.players[1].player = static_cast<std::uint8_t>(game.world.players.size());
    // A count of all ones with ten bytes behind it: the loader must report the missing data
    // instead of believing the count.
    Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint16_t version;
        ErrorKind kind;
        std::string message;
    };
    // Versions 0 and 15 count as unsupported, while short data and records that do not fit the
    // world count as damaged.
    const Case cases[] = {
        {"version 0", written(fitting_state(), 5), 0, ErrorKind::unsupported, "AIST: version 0"},
        {"version 15", written(fitting_state(), 14), 15, ErrorKind::unsupported, "AIST: version 15"},
        {"2^32 - 1 records", huge, 14, ErrorKind::damaged, "AIST: cut off"},
        {"300 tasks", written(crowded, 14), 14, ErrorKind::damaged,
         "AIST: the computers' state does not fit the world"},
        {"a player the world lacks", written(stranger, 14), 14, ErrorKind::damaged,
         "AIST: the computers' state does not fit the world"},
        {"nothing", {}, 5, ErrorKind::damaged, "AIST: cut off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = load(game.computers(), c.bytes, c.version);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, c.kind);
        EXPECT_EQ(loaded.error().message, c.message);
        EXPECT_EQ(saved(game.computers()), held);
    }
}

TEST(ComputerPlayers, TheRunningStateCarriesThemAlike) {
    Sample game;
    // Lets the state move away from its fresh form, so that a simulation which merely made new
    // records would not match.
    for (int tick = 0; tick < 300; ++tick) game.sim->tick();
    halvkit::core::ByteWriter first;
    game.sim->save_state(first);

    World copy = game.world;
    // The second simulation takes its running state from these bytes in the world it is given.
    copy.simulation_state = first.bytes;
    Simulation again(copy, sample::Installation::get().buildings, game.figures, Rules{});
    EXPECT_EQ(again.state_damaged, 0);
    EXPECT_EQ(*again.computers.state, game.state());
    halvkit::core::ByteWriter second;
    again.save_state(second);
    EXPECT_EQ(second.bytes, first.bytes);
    EXPECT_EQ(again.state_hash(), game.sim->state_hash());
}

TEST(ComputerPlayers, ARunningStateWithoutThemMakesThemAnew) {
    Sample game;
    for (int tick = 0; tick < 300; ++tick) game.sim->tick();
    // A mark on the old records: if one of them came through, its task would show below.
    for (ai::AiPlayer& p : game.state().players) p.tasks = {5};
    halvkit::core::ByteWriter state;
    game.sim->save_state(state);

    World copy = game.world;
    copy.simulation_state = without_computers(state.bytes);
    Simulation again(copy, sample::Installation::get().buildings, game.figures, Rules{});
    // A missing computers' part is not counted as damage.
    EXPECT_EQ(again.state_damaged, 0);
    const ai::State& made = *again.computers.state;
    EXPECT_TRUE(made.ready);
    ASSERT_EQ(made.players.size(), game.state().players.size());
    for (const ai::AiPlayer& p : made.players) {
        EXPECT_TRUE(p.tasks.empty());
        // New records start at the time of the world loaded, which is 300 ticks after the start of
        // the first game.
        EXPECT_EQ(p.started_at, static_cast<std::int64_t>(copy.time_ms));
    }
}

}  // namespace
}  // namespace tavro::sim
