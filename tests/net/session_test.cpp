// The part both sides of a game share: the lockstep clock, the frame with
// its state hash, the order shares, the reports and the sending of long
// messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "net/codec.h"
#include "net/session.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/net/memory_network.h"
#include "tests/sim/order_stream.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/world_compare.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::net {
namespace {

using halvkit::net::TransportEvent;

// The base with nothing of either side's own.
class BareSession : public Session {
public:
    // The link may stay null because tests of the clock, the hashes, the shares and the reports
    // send nothing. The test of long messages passes the connected end of a MemoryNetwork instead,
    // and a new test that calls send or send_bytes has to do the same.
    explicit BareSession(SessionConfig config = {}, std::unique_ptr<halvkit::net::Transport> link = nullptr)
        : Session(std::move(link), std::move(config)) {}
    // The empty bodies let the class be instantiated and keep a test's view simple: a change in
    // backlog, frame, events or last_hash comes from the Session function that the test called.
    void submit(sim::Command) override {}
    void update(std::uint32_t, const std::function<bool()>&) override {}
    void say(std::string, std::vector<std::uint8_t>) override {}
};

// An empty world is enough for the clock, which reads only speed and pause.
struct EmptyGame {
    // Members are built in the order they are declared, so the world and both tables have to stay
    // above the simulation, whose constructor takes them.
    sim::World world{32, 32};
    assets::BuildingTable buildings;
    assets::FigureTable figures;
    sim::Simulation simulation{world, buildings, figures, sim::Rules{}};
};

// frames_due adds the elapsed time times the speed to backlog and returns how many whole 50 ms
// frames fit, at most 32. It does not take those frames out again; that is left to ran. With
// backlog 10, 100 ms and speed 3 the backlog becomes 10 + 300 = 310, which gives 6 frames.
TEST(Session, TheClockTurnsRealTimeIntoFramesWithinItsBounds) {
    const struct {
        const char* what;
        std::uint32_t backlog;
        std::uint32_t ms;
        std::uint32_t speed;
        bool paused;
        std::uint32_t due;
        std::uint32_t backlog_after;
    } cases[] = {
        {"three seconds at speed 1", 0, 3000, 1, false, 32, 3000},
        {"a longer frame counts as one frame", 0, 3001, 1, false, 1, 50},
        {"a longer frame ignores the speed", 0, 3001, 8, false, 1, 50},
        {"the speed multiplies", 10, 100, 3, false, 6, 310},
        {"speed 0 counts as 1", 0, 120, 0, false, 2, 120},
        {"paused runs at speed 1", 0, 100, 8, true, 2, 100},
        {"the backlog stops at 3200", 3000, 3000, 8, false, 32, 3200},
        {"less than a frame", 20, 29, 1, false, 0, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyGame game;
        game.simulation.speed = c.speed;
        game.simulation.paused = c.paused ? 1 : 0;
        BareSession session;
        session.backlog = c.backlog;
        EXPECT_EQ(session.frames_due(c.ms, game.simulation), c.due);
        EXPECT_EQ(session.backlog, c.backlog_after);
    }
}

// ran takes 50 ms off the backlog for each frame run, stops at 0 and caps the rest at 1600 ms, one
// batch of 32 frames. 3000 less 32 frames leaves 1400; 3200 less 10 frames would leave 2700 and is
// cut to 1600; 120 less 3 frames gives 0 instead of wrapping the unsigned value.
TEST(Session, RanFramesLeaveAtMostWhatCouldNotRunAndDrawingSitsBetweenTicks) {
    const struct {
        std::uint32_t backlog;
        std::uint32_t frames;
        std::uint32_t after;
    } cases[] = {{3000, 32, 1400}, {3200, 0, 1600}, {3200, 10, 1600}, {120, 2, 20}, {120, 3, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        BareSession session;
        session.backlog = c.backlog;
        session.ran(c.frames);
        EXPECT_EQ(session.backlog, c.after) << c.backlog << " " << c.frames;
    }
    // The fraction is the backlog over 50 ms, held at 0.999 so that it stays below 1 while whole
    // frames are still waiting: 25 gives 0.5, and 60 would give 1.2.
    const struct {
        std::uint32_t backlog;
        double fraction;
    } fractions[] = {{0, 0.0}, {25, 0.5}, {49, 0.98}, {60, 0.999}, {3200, 0.999}};
    for (const auto& c : fractions) {
        BareSession session;
        session.backlog = c.backlog;
        EXPECT_DOUBLE_EQ(session.tick_fraction(), c.fraction) << c.backlog;
    }
}

// Speed 3 is rounded up to 4, so with the default interval of 100 the hashes fall at frames 400
// and 800; speed 0 counts as 1. A hash carries the number of frames run so far, which is why the
// first one says 100 and not 99, and it describes the state after that frame.
TEST(Session, HashesComeAtTheIntervalTimesTheSpeedRoundedUpToAPowerOfTwo) {
    const struct {
        std::uint32_t speed;
        std::vector<std::uint64_t> hashed;
    } cases[] = {{1, {100, 200, 300, 400, 500, 600, 700, 800}},
                 {3, {400, 800}},
                 {2, {200, 400, 600, 800}},
                 {0, {100, 200, 300, 400, 500, 600, 700, 800}}};
    for (const auto& c : cases) {
        EmptyGame game;
        game.simulation.speed = c.speed;
        BareSession session;
        std::vector<std::uint64_t> hashed;
        std::optional<FrameHash> newest;
        for (int i = 0; i < 800; ++i) {
            const std::optional<FrameHash> hash =
                session.run_frame(game.simulation, std::span<const sim::Command>{});
            if (hash) newest = hash;
            // The session keeps the newest hash between the periods.
            EXPECT_EQ(session.last_hash, newest) << "frame " << session.frame;
            if (!hash) continue;
            hashed.push_back(hash->frame);
            EXPECT_EQ(hash->hash, game.simulation.state_hash());
        }
        EXPECT_EQ(hashed, c.hashed) << "speed " << c.speed;
        EXPECT_EQ(session.frame, 800u);
    }
    EXPECT_EQ(hash_period(100, 5), 800u);
    EXPECT_EQ(hash_period(100, 8), 800u);
    EXPECT_EQ(hash_period(1, 9), 16u);
}

// The figures fit 960 orders divided by the players, cut to the configured cap and never below 1.
// Four players get 960 / 4 = 240, two would get 480 and are cut to 256, and 961 players would get
// 0 without the lower bound. A count of 0 players gives the same share as one player.
TEST(Session, SharesSplitAFrameAmongThePlayers) {
    const struct {
        std::uint32_t cap;
        std::uint32_t players;
        std::uint32_t orders;
    } cases[] = {{256, 0, 256}, {256, 1, 256}, {256, 2, 256}, {256, 4, 240},
                 {256, 8, 120}, {256, 961, 1}, {0, 1, 1},     {100, 3, 100}};
    for (const auto& c : cases) {
        SessionConfig config;
        config.order_share = c.cap;
        const BareSession session(config);
        EXPECT_EQ(session.command_share(c.players), c.orders) << c.cap << " " << c.players;
    }
    // Here 16384 is divided by the players, with 0 counted as 1 and a lower bound of 1: eight
    // players get 2048 each, and 20000 players would otherwise get 0.
    EXPECT_EQ(Session::work_share(0), 16384u);
    EXPECT_EQ(Session::work_share(1), 16384u);
    EXPECT_EQ(Session::work_share(8), 2048u);
    EXPECT_EQ(Session::work_share(20000), 1u);

    BareSession session;
    session.members = {Member{0, "a"}, Member{kNoSeat, "watching"}, Member{3, "b"}};
    EXPECT_EQ(session.player_count(), 2u);
}

// An interval or lead of 0 is raised to 1, and a maximum lead below the minimum is raised to the
// minimum, so 9 and 4 become 9 and 9. Code that divides by the interval or relies on min_lead <=
// max_lead can therefore use the session's config, but not the one passed in.
TEST(Session, TheConfigurationIsNormalised) {
    const struct {
        std::uint32_t interval;
        std::uint16_t min_lead;
        std::uint16_t max_lead;
        std::uint32_t interval_after;
        std::uint16_t min_after;
        std::uint16_t max_after;
    } cases[] = {{100, 2, 50, 100, 2, 50}, {0, 0, 0, 1, 1, 1}, {7, 9, 4, 7, 9, 9}, {1, 0, 3, 1, 1, 3}};
    for (const auto& c : cases) {
        SessionConfig config;
        config.hash_interval = c.interval;
        config.min_lead = c.min_lead;
        config.max_lead = c.max_lead;
        config.password = "kept";
        const BareSession session(config);
        EXPECT_EQ(session.config.hash_interval, c.interval_after);
        EXPECT_EQ(session.config.min_lead, c.min_after);
        EXPECT_EQ(session.config.max_lead, c.max_after);
        EXPECT_EQ(session.config.password, "kept");
    }
    const BareSession fresh;
    EXPECT_EQ(fresh.seat, kNoSeat);
    EXPECT_EQ(fresh.successor, kNoSeat);
    EXPECT_EQ(fresh.config.share_limit, 268435456u);
    EXPECT_EQ(fresh.config.reconnect_ms, 10000u);
    EXPECT_EQ(fresh.config.migrate_ms, 30000u);
}

// The second end changes neither end_reason nor the event list, so the first reason is the one
// reported. A chat after the end is still queued, which makes three events, and take_events leaves
// the list empty.
TEST(Session, EndActsOnceAndReportsGoOutInOrder) {
    BareSession session;
    session.lobby_event();
    session.end(EndReason::Diverged);
    session.end(EndReason::Nonsense);
    session.chat_event(Chat{4, "Anna", "hallo", false, {1, 2}, {2}});
    EXPECT_TRUE(session.ended);
    EXPECT_EQ(session.end_reason, EndReason::Diverged);
    const std::vector<SessionEvent> events = session.take_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, SessionEvent::Kind::LobbyChanged);
    EXPECT_EQ(events[0].seat, kNoSeat);
    SessionEvent ended;
    ended.kind = SessionEvent::Kind::Ended;
    ended.end = EndReason::Diverged;
    EXPECT_EQ(events[1], ended);
    EXPECT_EQ(events[2].kind, SessionEvent::Kind::Chat);
    EXPECT_EQ(events[2].seat, 4);
    EXPECT_EQ(events[2].name, "Anna");
    EXPECT_EQ(events[2].text, "hallo");
    EXPECT_FALSE(events[2].to_all);
    EXPECT_EQ(events[2].to, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(events[2].missed, (std::vector<std::uint8_t>{2}));
    EXPECT_TRUE(session.events.empty());
}

TEST(Session, LongMessagesTravelAsPartsAndOthersWhole) {
    fixture::MemoryNetwork network;
    auto host = network.listen("h");
    BareSession session({}, network.connect("h", "10.0.0.2").transport);
    std::vector<TransportEvent> seen;
    host->poll(seen);
    ASSERT_EQ(seen.size(), 1u);  // connected

    // A message of exactly kPartThreshold bytes still goes out unchanged in one packet; one byte
    // more makes it travel as Part messages. The byte pattern makes a swapped or lost piece show
    // up in the comparison.
    std::vector<std::uint8_t> whole(kPartThreshold);
    for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<std::uint8_t>(i * 7);
    seen.clear();
    session.send_bytes(0, whole);
    host->poll(seen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].bytes, whole);

    whole.push_back(9);
    seen.clear();
    session.send_bytes(0, whole);
    host->poll(seen);
    ASSERT_EQ(seen.size(), 5u);
    std::vector<std::uint8_t> joined;
    for (const TransportEvent& packet : seen) {
        const std::optional<Message> message = decode(packet.bytes);
        ASSERT_TRUE(message && std::holds_alternative<Part>(*message));
        // Each part states the size of the whole message, not of its own piece. The pieces carry
        // no order that is checked here: joining them as they arrive has to give the message back.
        EXPECT_EQ(std::get<Part>(*message).total, whole.size());
        const std::vector<std::uint8_t>& piece = std::get<Part>(*message).bytes;
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(joined, whole);

    seen.clear();
    session.send(0, Dropped{3});
    host->poll(seen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(decode(seen[0].bytes), std::optional<Message>(Dropped{3}));
}

assets::FigureTable sample_figures() {
    auto figures = assets::FigureTable::load(sim::sample::Installation::get().directory);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns a table. On failure the test goes on with an empty table.
    EXPECT_TRUE(figures.ok());
    return figures.ok() ? std::move(figures).value() : assets::FigureTable{};
}

// A game run frame by frame by a session and its twin run by schedule and
// tick must stay equal, pauses, resumes and speed changes among the orders.
TEST(Session, ASessionDrivenGameStaysEqualToAPlainTwin) {
    const sim::sample::Loaded loaded = sim::sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    const assets::BuildingTable& buildings = sim::sample::Installation::get().buildings;
    sim::World driven_world = loaded.value();
    sim::World twin_world = loaded.value();
    sim::Simulation driven(driven_world, buildings, figures, sim::Rules{});
    sim::Simulation twin(twin_world, buildings, figures, sim::Rules{});
    BareSession session;
    sim::fixture::OrderStream stream(11);

    using Speed = sim::GameSpeedOrder;
    std::uint64_t paused_frames = 0;
    for (std::uint64_t f = 0; f < 600; ++f) {
        std::vector<sim::Command> orders;
        if (f % 4 == 1) {
            // The orders are drawn from the driven world and given to both games, which makes
            // sense for the twin just as long as the two are equal.
            for (int i = 0; i < 3; ++i) orders.push_back(stream.next(driven.world));
        }
        if (f == 100) orders.push_back(Speed{0, Speed::kSpeed, 3});
        if (f == 200) orders.push_back(Speed{0, Speed::kPause, 0});
        if (f == 260) orders.push_back(Speed{0, Speed::kResume, 0});
        if (f == 400) orders.push_back(Speed{0, Speed::kSpeed, 1});
        const bool was_paused = driven.paused != 0;
        const std::uint64_t clock = driven.clock_ms;
        const std::size_t queued = driven.queued();
        if (was_paused) {
            // A paused game still gets a frame per 50 ms of real time.
            EXPECT_EQ(session.frames_due(50, driven), 1u);
            // The speed is 3 during this pause, yet 50 ms yields one frame and not three. Taking
            // that frame off again brings the backlog back to 0 for the next round.
            session.ran(1);
        }
        (void)session.run_frame(driven, orders);
        if (was_paused && driven.paused != 0) {
            ++paused_frames;
            EXPECT_EQ(driven.clock_ms, clock);
            // Its orders were applied all the same.
            EXPECT_EQ(driven.queued(), queued);
        }
        // The tick comes from the twin's own clock and not from f. The clock stands still during a
        // pause while f goes on, so after it an order scheduled at f would wait in the queue and
        // the twin would fall behind.
        const std::uint64_t tick = twin.clock_ms / kFrameMs;
        for (const sim::Command& order : orders) twin.schedule(tick, order);
        twin.tick();
        if (f % 50 == 49 || f == 599) {
            ASSERT_EQ(driven.state_hash(), twin.state_hash()) << "frame " << f;
        }
    }
    // The pause ordered in frame 200 and the resume in frame 260 leave frames 201 to 259, 59 in
    // number, that are paused both before and after they run. The bound makes sure that the paused
    // checks above were really reached.
    EXPECT_GT(paused_frames, 50u);
    EXPECT_EQ(driven.paused, 0);
    EXPECT_EQ(driven.speed, 1u);
    EXPECT_EQ(session.frame, 600u);
    EXPECT_EQ(sim::fixture::world_differences(driven.world, twin.world), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavro::net
