// The joining side over an in-memory link, the test playing the host by
// hand: admission, the rules every host message must keep, the lockstep of
// orders and frames, loading the host's game, packages, getting back and
// following the game to the next host.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "net/client_session.h"
#include "net/codec.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/net/memory_network.h"
#include "tests/net/sample_messages.h"

namespace tavro::net {
namespace {

using halvkit::net::TransportEvent;

// A game small enough to run thousands of frames; the session reads only
// its clock, speed and pause.
struct SmallGame {
    // The member order matters: simulation is built from the three members above it, so it has to
    // be declared last and is destroyed first.
    sim::World world{32, 32};
    assets::BuildingTable buildings;
    assets::FigureTable figures;
    sim::Simulation simulation{world, buildings, figures, sim::Rules{}};
};

// The test is the host: peer 1 of the listening transport is the client.
struct Link {
    // Members are destroyed from the last to the first, so the client goes before the game and the
    // network. A loader thread that the client still waits for in its destructor therefore finds
    // the game alive.
    fixture::MemoryNetwork network;
    std::unique_ptr<halvkit::net::Transport> host = network.listen("h");
    // The number that network.cut needs to break the client's connection. A test whose client
    // connects again has to store the new number here, or a later cut would hit the old link.
    std::size_t link = 0;
    SmallGame game;
    std::unique_ptr<ClientSession> client;
    int loads = 0;

    // The loader captures this, so a Link must stay where it was built. It ignores the savegame
    // bytes and hands out the same simulation each time, counting the calls in loads.
    explicit Link(Hello hello = {}, SessionConfig config = {}) {
        hello.name = "Anna";
        auto connection = network.connect("h", "10.0.0.2");
        link = connection.link;
        client = std::make_unique<ClientSession>(
            std::move(connection.transport), std::move(hello),
            [this](std::span<const std::uint8_t>) {
                ++loads;
                return &game.simulation;
            },
            std::move(config));
    }

    // Takes everything waiting at the host and keeps only the decoded messages; connects and
    // disconnects are dropped. Since a call empties the queue, tests also use it to throw away
    // earlier traffic before the part they check.
    std::vector<Message> from_client() {
        std::vector<TransportEvent> seen;
        host->poll(seen);
        std::vector<Message> out;
        for (const TransportEvent& e : seen) {
            if (e.kind != TransportEvent::Kind::Received) continue;
            std::optional<Message> m = decode(e.bytes);
            EXPECT_TRUE(m.has_value());
            if (m) out.push_back(std::move(*m));
        }
        return out;
    }
    // The client handles the message only in its next update. The peer number is fixed at 1, so
    // after a reconnection, when the client is a new peer, tests must send through host directly.
    void send(const Message& m) { host->send(1, encode(m)); }
    // The empty second argument is the callback that could stop the frames between two of them.
    // With 0 ms no frame falls due, so messages are handled and only catching up can run frames.
    void update(std::uint32_t ms = 16) { client->update(ms, {}); }

    // Connected and welcomed to `seat`; the Hello and the reports taken.
    void welcome(std::uint8_t seat = 1) {
        // The first update gets the client connected before the host answers. The token 77 given
        // here is the one the reconnecting and migrating tests later expect back in the Hello.
        update();
        send(Welcome{kProtocol, seat, 77});
        update();
        (void)from_client();
        (void)client->take_events();
    }
    // Welcomed and running the host's game from `frame` on.
    void start(std::uint8_t seat = 1, std::uint64_t frame = 0) {
        // A default start leaves load number 1, speed 1 and no pause, with frame and confirmed
        // both at `frame`. Tests of turns count from there: their first Turn has to begin at that
        // frame.
        welcome(seat);
        Lobby lobby;
        lobby.running = true;
        send(lobby);
        send(Snapshot{1, frame, 1, false, {1, 2, 3}});
        update();
        (void)from_client();
        (void)client->take_events();
    }
};

// Picks the messages of one type and keeps the order in which they arrived; the other kinds are
// skipped without a failure.
template <typename T>
std::vector<T> all_of(const std::vector<Message>& messages) {
    std::vector<T> out;
    for (const Message& m : messages) {
        if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
    }
    return out;
}

// The first sample message of every kind.
std::vector<Message> one_of_each_kind() {
    // A sample is taken when its variant index equals the number taken so far, which skips second
    // samples of a kind. It relies on the samples being in index order: if kind 5 had none, the
    // result would stop at five entries, and the caller's size check would fail.
    std::vector<Message> out;
    for (const fixture::SampleMessage& sample : fixture::sample_messages()) {
        if (out.size() == sample.message.index()) out.push_back(sample.message);
    }
    return out;
}

// Each pair of state and kind gets a fresh Link, because a message that ends the session would
// spoil the next check. The outcome tables are indexed by the message's variant index, so a kind
// added in the middle shifts every later column.
TEST(ClientSession, EveryHostMessageIsHandledOnlyWhereItBelongs) {
    enum class State { Fresh, Welcomed, Reassembling, Downloading };
    enum Outcome { kHandled, kNonsense, kRefused };
    // What the session does with each kind, in kind order, per state.
    const struct {
        State state;
        const char* what;
        std::vector<Outcome> outcomes;
    } cases[] = {
        {State::Fresh, "before a Welcome", {kNonsense, kNonsense, kNonsense, kHandled,  kRefused,
                                            kNonsense, kNonsense, kNonsense, kNonsense, kNonsense,
                                            kNonsense, kNonsense, kNonsense, kNonsense, kNonsense,
                                            kNonsense, kNonsense, kHandled,  kNonsense, kNonsense}},
        {State::Welcomed, "welcomed", {kNonsense, kNonsense, kNonsense, kHandled,  kRefused,
                                       kHandled,  kHandled,  kHandled,  kHandled,  kHandled,
                                       kNonsense, kNonsense, kHandled,  kHandled,  kNonsense,
                                       kHandled,  kHandled,  kHandled,  kNonsense, kNonsense}},
        {State::Reassembling,
         "while Parts are collected",
         {kNonsense, kNonsense, kNonsense, kNonsense, kNonsense, kNonsense, kNonsense,
          kNonsense, kNonsense, kNonsense, kNonsense, kNonsense, kNonsense, kNonsense,
          kNonsense, kNonsense, kNonsense, kHandled,  kNonsense, kNonsense}},
        {State::Downloading,
         "while a package arrives",
         {kNonsense, kNonsense, kNonsense, kNonsense, kNonsense, kNonsense, kNonsense,
          kNonsense, kNonsense, kNonsense, kNonsense, kNonsense, kNonsense, kNonsense,
          kNonsense, kNonsense, kNonsense, kHandled,  kHandled,  kNonsense}},
    };
    const std::vector<Message> kinds = one_of_each_kind();
    ASSERT_EQ(kinds.size(), kMessageKinds);
    for (const auto& c : cases) {
        for (std::size_t kind = 0; kind < kMessageKinds; ++kind) {
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(kind));
            Hello hello;
            // The wish to download and an installer are both set so that a package is not turned
            // away merely because the client never asked for one.
            hello.download = true;
            Link link(hello);
            link.client->package_installer = [](const assets::ContentPackage&,
                                                std::span<const assets::PackageFile>) { return true; };
            link.update();
            Message sent = kinds[kind];
            if (c.state == State::Welcomed) link.welcome();
            // Only 100 of 0x200000 bytes are sent, so the session stays in the middle of
            // collecting and accepts nothing but a further Part.
            if (c.state == State::Reassembling) link.send(Part{0x200000, std::vector<std::uint8_t>(100, 1)});
            if (c.state == State::Downloading) {
                PackageFiles first;
                first.package = {"p", "1", 4};
                // Part 0 of 3 leaves the download open, with part 1 of the same package as the
                // next piece that fits.
                first.parts = 3;
                link.send(first);
                // The sample of this kind need not continue the download begun above, so the
                // expected next part, 1 of 3, takes its place.
                if (kind == 18) {
                    first.part = 1;
                    sent = first;
                }
            }
            // A lone Part has to announce a large enough total and not complete it. While Parts
            // are already being collected the total must also match the first one, hence 0x200000
            // again in the case below.
            if (kind == 17) sent = Part{0x300000, std::vector<std::uint8_t>(50, 2)};
            if (c.state == State::Reassembling && kind == 17)
                sent = Part{0x200000, std::vector<std::uint8_t>(9, 1)};
            link.update();
            // Guards the setup: an end seen after the next send then comes from the message under
            // test and not from reaching the state.
            ASSERT_FALSE(link.client->ended);
            link.send(sent);
            link.update();
            switch (c.outcomes[kind]) {
                case kHandled:
                    EXPECT_FALSE(link.client->ended);
                    break;
                case kNonsense:
                    EXPECT_TRUE(link.client->ended);
                    EXPECT_EQ(link.client->end_reason, EndReason::Nonsense);
                    break;
                case kRefused:
                    EXPECT_TRUE(link.client->ended);
                    EXPECT_EQ(link.client->end_reason, EndReason::Refused);
                    break;
            }
        }
    }
}

TEST(ClientSession, WelcomesMoveTheSeatInTheLobbyOnly) {
    {
        // A Welcome that names another protocol than kProtocol is treated as nonsense, even as the
        // first answer to the Hello.
        Link link;
        link.update();
        link.send(Welcome{29, 1, 5});
        link.update();
        EXPECT_EQ(link.client->end_reason, EndReason::Nonsense);
    }
    {
        Link link;
        link.welcome(1);
        // While the lobby is open a second Welcome is legal and moves the client from seat 1 to 4,
        // replacing its token as well.
        link.send(Welcome{kProtocol, 4, 9});
        link.update();
        EXPECT_FALSE(link.client->ended);
        EXPECT_EQ(link.client->seat, 4);
        EXPECT_EQ(link.client->token, 9u);
        const std::vector<SessionEvent> events = link.client->take_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, SessionEvent::Kind::Welcomed);
        EXPECT_EQ(events[0].seat, 4);
        Lobby running;
        running.running = true;
        // Both messages are handled in one update, in the order sent. The lobby is already running
        // when the Welcome is reached, so the move comes too late and ends the session.
        link.send(running);
        link.send(Welcome{kProtocol, 2, 9});
        link.update();
        EXPECT_EQ(link.client->end_reason, EndReason::Nonsense);
    }
}

// Of the four reasons only Diverged has an end reason of its own; the others end as Refused, and
// the precise reason is left to the event's refusal field.
TEST(ClientSession, ARefusalEndsTheSessionWithWhatItNamed) {
    const struct {
        RefuseReason reason;
        EndReason end;
    } cases[] = {{RefuseReason::Diverged, EndReason::Diverged},
                 {RefuseReason::MissingPackages, EndReason::Refused},
                 {RefuseReason::WrongPassword, EndReason::Refused},
                 {RefuseReason::SeatElsewhere, EndReason::Refused}};
    for (const auto& c : cases) {
        Link link;
        link.update();
        (void)link.from_client();
        // The package list and the byte count have to come out of the Ended event unchanged, since
        // the event is where a caller reads them.
        link.send(Refused{c.reason, {{"p", "2", 9}}, 1234});
        link.update();
        EXPECT_TRUE(link.client->ended);
        EXPECT_EQ(link.client->end_reason, c.end);
        const std::vector<SessionEvent> events = link.client->take_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, SessionEvent::Kind::Ended);
        EXPECT_EQ(events[0].end, c.end);
        EXPECT_EQ(events[0].refusal, c.reason);
        EXPECT_EQ(events[0].packages, (std::vector<assets::ContentPackage>{{"p", "2", 9}}));
        EXPECT_EQ(events[0].bytes, 1234u);
        // The ending update closed the connection: the host sees it go.
        std::vector<TransportEvent> seen;
        link.host->poll(seen);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, TransportEvent::Kind::Disconnected);
        // Nothing more is sent.
        link.client->say("hi", {});
        link.update();
        // poll appends to seen, which still holds the Disconnected event. A size that stays at 1
        // shows that neither the chat nor the later update reached the host.
        link.host->poll(seen);
        EXPECT_EQ(seen.size(), 1u);
    }
}

TEST(ClientSession, AFirstConnectionThatFailsIsUnreachable) {
    fixture::MemoryNetwork network;
    // Nobody listens under this name. Because no connection ever stood, the end is Unreachable and
    // not ConnectionEnded. The null loader does no harm, as no game can arrive.
    ClientSession client(network.connect("nobody", "10.0.0.2").transport, Hello{}, nullptr, {});
    client.update(16, {});
    EXPECT_EQ(client.end_reason, EndReason::Unreachable);
}

TEST(ClientSession, TurnsAddOnlyNewFramesWithinTheirBounds) {
    // A Turn holds the first frame, the frame after the last, the delay and the orders by frame.
    // With confirmed at 10, Turn{8, 12} overlaps by two and adds only frames 10 and 11, while
    // Turn{11, 14} would leave frame 10 missing and ends the session.
    const struct {
        const char* what;
        Turn turn;
        bool ends;
        std::uint64_t confirmed;
        std::size_t frames;
    } cases[] = {
        {"from the confirmed frame", Turn{10, 14, 3, {{11, {}}}}, false, 14, 4},
        {"overlapping", Turn{8, 12, 3, {}}, false, 12, 2},
        {"empty", Turn{10, 10, 5, {}}, false, 10, 0},
        {"above confirmed", Turn{11, 14, 2, {}}, true, 10, 0},
        {"ending below frame", Turn{0, 4, 2, {}}, true, 10, 0},
        {"0x100000 ahead", Turn{10, 10 + 0x100000, 2, {}}, false, 10 + 0x100000, 0x100000},
        {"0x100001 ahead", Turn{10, 10 + 0x100001, 2, {}}, true, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Link link;
        link.start(1, 5);
        // The delay of 20 is far more than the five frames waiting, so nothing is caught up, and
        // with 0 ms nothing is due. All five stay in the queue.
        link.send(Turn{5, 10, 20, {}});
        link.update(0);
        ASSERT_EQ(link.client->confirmed, 10u);
        ASSERT_EQ(link.client->frames.size(), 5u);
        // The queue and the frame are changed together, since the queue must hold exactly
        // confirmed minus frame entries. Clearing it alone would pair later orders with the wrong
        // frames.
        link.client->frames.clear();
        link.client->frame = 10;  // as if the five had run
        link.send(c.turn);
        link.update(0);
        EXPECT_EQ(link.client->ended, c.ends);
        // For a Turn that ends the session only the end is checked; the confirmed and frames
        // columns of those rows are not compared.
        if (c.ends) continue;
        EXPECT_EQ(link.client->delay, c.turn.delay);
        EXPECT_EQ(link.client->confirmed, c.confirmed);
        // Frames held, and those a catching up ran at once.
        EXPECT_EQ(link.client->frames.size() + (link.client->frame - 10), c.frames);
        // The queue's invariant holds whether or not catching up ran some frames: entry 0 belongs
        // to `frame`, and the last entry to confirmed - 1.
        EXPECT_EQ(link.client->frames.size(), link.client->confirmed - link.client->frame);
    }
}

// Shows that an order takes effect in the frame its Turn names, and that each confirmed frame gets
// a queue entry even when it has no orders.
TEST(ClientSession, TheOrdersOfATurnRunAtTheirFrames) {
    Link link;
    link.start(1, 0);
    const sim::Command order = sim::GameSpeedOrder{1, sim::GameSpeedOrder::kSpeed, 2};
    // Frame 0 is not named and frame 2 is named with an empty list. Both must give an empty entry,
    // or the order of frame 1 would slide to another frame.
    link.send(Turn{0, 3, 2, {{1, {order}}, {2, {}}}});
    link.update(0);
    ASSERT_EQ(link.client->frames.size(), 3u);
    EXPECT_TRUE(link.client->frames[0].empty());
    EXPECT_EQ(link.client->frames[1], std::vector<sim::Command>{order});
    EXPECT_TRUE(link.client->frames[2].empty());
    link.update(100);  // two frames due
    EXPECT_EQ(link.client->frame, 2u);
    // Frame 0 runs for the first 50 ms and frame 1 for the next, so the order placed at frame 1
    // has been carried out by now.
    EXPECT_EQ(link.game.simulation.speed, 2u);
}

// A frame lasts 50 ms here, and each row has a delay of 2. With 10 frames waiting 8 run at once,
// which leaves the delay; with 40 waiting 32 run in one update and 8 stay. With 4 waiting nothing
// is caught up and only the time passed counts.
TEST(ClientSession, ABehindClientCatchesUpAndStallsOnlyAtTheConfirmedFrame) {
    // In the row with 500 ms ten frames are due but four are confirmed. The client runs those four
    // and stalls, because it may not pass the confirmed frame without knowing its orders.
    const struct {
        std::uint64_t waiting;
        std::uint32_t ms;
        std::uint64_t ran;
        bool stalled;
    } cases[] = {
        {10, 16, 8, false}, {4, 16, 0, false}, {4, 100, 2, false}, {4, 500, 4, true}, {40, 0, 32, false}};
    for (const auto& c : cases) {
        Link link;
        link.start(1, 0);
        link.send(Turn{0, c.waiting, 2, {}});
        // Taken before the update, since the Turn just sent is not handled until then and cannot
        // have run any frames yet.
        const std::uint64_t before = link.client->frame;
        link.update(c.ms);
        EXPECT_EQ(link.client->frame - before, c.ran) << c.waiting << " " << c.ms;
        EXPECT_EQ(link.client->stalled, c.stalled) << c.waiting << " " << c.ms;
        EXPECT_EQ(link.client->frames.size(), link.client->confirmed - link.client->frame);
    }
    // A screen that says stop stops the frames, without a stall.
    Link link;
    link.start(1, 0);
    link.send(Turn{0, 10, 20, {}});
    link.update(0);
    int asked = 0;
    // 200 ms make four frames due. The callback answers true twice and false the third time, so
    // two frames run. Confirmed frames are still waiting, so this is not a stall.
    link.client->update(200, [&asked] { return ++asked < 3; });
    EXPECT_EQ(link.client->frame, 2u);
    EXPECT_FALSE(link.client->stalled);
}

TEST(ClientSession, HashesAndProgressGoToTheHost) {
    Link link;
    link.start(1, 0);
    link.send(Turn{0, 200, 2, {}});
    // 40 updates of 250 ms are 10000 ms, enough for 200 frames of 50 ms even without catching up.
    // The later updates find no confirmed frame left.
    for (int i = 0; i < 40; ++i) link.update(250);
    EXPECT_EQ(link.client->frame, 200u);
    const std::vector<Progress> reports = all_of<Progress>(link.from_client());
    std::vector<std::uint64_t> hashed;
    for (const Progress& p : reports) {
        // The load number comes from the Snapshot that start sent; every report carries it, so a
        // report can be matched to the game it speaks of.
        EXPECT_EQ(p.load, 1u);
        if (p.hash) hashed.push_back(p.hash->frame);
    }
    // In a run from frame 0 to 200 a hash goes along at 100 and 200 only; the other reports carry
    // a frame without one.
    EXPECT_EQ(hashed, (std::vector<std::uint64_t>{100, 200}));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().frame, 200u);
}

// submit decides at once whether an order is queued, judged by the seat and the lobby's flags at
// that moment. Nothing is sent here, so the orders queue shows the decision directly.
TEST(ClientSession, SubmittedOrdersFollowTheSeatAndTheLobbysRules) {
    using Speed = sim::GameSpeedOrder;
    const struct {
        const char* what;
        std::uint8_t seat;
        bool host_speed;
        bool spectator_speed;
        sim::Command order;
        std::size_t queued;
        // Left empty where the order is dropped without a word. A seated player is told that a
        // speed order was refused under host_speed, while a spectator's order disappears silently.
        std::optional<SessionEvent::Kind> reported;
    } cases[] = {
        {"own speed order", 1, false, false, Speed{1, Speed::kPause, 0}, 1, std::nullopt},
        {"another party's order", 1, false, false, Speed{2, Speed::kPause, 0}, 0, std::nullopt},
        {"a person under host_speed", 1, true, false, Speed{1, Speed::kPause, 0}, 0,
         SessionEvent::Kind::SpeedRefused},
        {"a spectator's speed order allowed", kNoSeat, false, true, Speed{kNoSeat, Speed::kPause, 0}, 1,
         std::nullopt},
        {"a spectator's speed order not allowed", kNoSeat, false, false, Speed{kNoSeat, Speed::kPause, 0}, 0,
         std::nullopt},
        {"a spectator under host_speed", kNoSeat, true, true, Speed{kNoSeat, Speed::kPause, 0}, 0,
         std::nullopt},
        {"a spectator's other order", kNoSeat, false, true, sim::PlayerRename{kNoSeat, "x"}, 0, std::nullopt},
        {"an editor's placement", 1, false, false,
         [] {
             sim::BuildOrder build;
             build.player = 1;
             // An order marked as coming from the editor does not pass even for the player's own
             // seat. Unlike another party's order it is reported, as Dropped with a count of 1.
             build.from_editor = true;
             return sim::Command{build};
         }(),
         0, SessionEvent::Kind::Dropped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Link link;
        link.start(c.seat, 0);
        // The flags are set on the client's own copy of the lobby, so they hold from the next line
        // on, without a message or an update.
        link.client->lobby.host_speed = c.host_speed;
        link.client->lobby.spectator_speed = c.spectator_speed;
        link.client->submit(c.order);
        EXPECT_EQ(link.client->orders.size(), c.queued);
        const std::vector<SessionEvent> events = link.client->take_events();
        ASSERT_EQ(events.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(events[0].kind, *c.reported);
            EXPECT_EQ(events[0].seat, c.seat);
            if (*c.reported == SessionEvent::Kind::Dropped) {
                EXPECT_EQ(events[0].count, 1u);
            }
        }
    }
    Link before;
    before.welcome(1);
    // This order would be queued in a running game, as the first row shows. A client that is
    // welcomed but has no game yet queues nothing.
    before.client->submit(Speed{1, Speed::kPause, 0});
    EXPECT_TRUE(before.client->orders.empty());
}

// With eight players a client may send 120 orders per frame, and 300 are queued. The first frame's
// share takes 120 and leaves 180, and after one more frame another 120 go out and leave 60.
TEST(ClientSession, OrdersAreSentWithinTheSharesAndTheRestWait) {
    Link link;
    link.start(0, 0);
    Roster roster;
    // The shares depend on the number of players, which the client learns from the Roster. It has
    // to be handled before any order is submitted and sent.
    for (std::uint8_t s = 0; s < 8; ++s) roster.members.push_back(Member{s, "p"});
    link.send(roster);
    link.update(0);
    (void)link.from_client();
    using Speed = sim::GameSpeedOrder;
    for (int i = 0; i < 300; ++i) link.client->submit(Speed{0, Speed::kSpeed, 1});
    link.update(0);
    std::vector<CommandBatch> batches = all_of<CommandBatch>(link.from_client());
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].commands.size(), 120u);
    EXPECT_EQ(link.client->orders.size(), 180u);
    // Nothing more until a frame has run.
    link.update(0);
    EXPECT_TRUE(all_of<CommandBatch>(link.from_client()).empty());
    link.send(Turn{0, 1, 2, {}});
    // 50 ms run exactly the one frame confirmed above, and a frame that has run renews the share.
    // Time alone, without a confirmed frame, would release no orders.
    link.update(50);
    batches = all_of<CommandBatch>(link.from_client());
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].commands.size(), 120u);

    // The work share stops the counting too.
    link.client->sent_in_frame = 0;
    // The counters are set by hand to an unused order count and one unit below the work share of
    // 2048. One order is still let through because the limit is not yet reached; it reaches it,
    // and the rest stay queued.
    link.client->work_sent = 2047;
    link.update(0);
    batches = all_of<CommandBatch>(link.from_client());
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].commands.size(), 1u);
}

// Among 8 players a frame's orders may cost 2048 of work: the order that
// reaches it exactly is the last one sent, the rest wait for the next frame.
TEST(ClientSession, AmongEightPlayersTheWorkShareStopsAt2048) {
    Link link;
    link.start(0, 0);
    Roster roster;
    for (std::uint8_t s = 0; s < 8; ++s) roster.members.push_back(Member{s, "p"});
    link.send(roster);
    link.update(0);
    (void)link.from_client();
    // Pins the number that the orders below are fitted to. If the share changed, their sums would
    // no longer meet the limit exactly.
    ASSERT_EQ(Session::work_share(8), 2048u);
    // The work of such an order grows with its units: 72 units cost 289 and 6 cost 25, which is
    // four for each unit and one for the order.
    const auto soldiers = [](std::size_t units) {
        sim::SoldierOrder order;
        order.player = 0;
        order.units.assign(units, 1);
        return order;
    };
    // Seven orders of 289 and one of 25: 2048 in all.
    for (int i = 0; i < 7; ++i) link.client->submit(soldiers(72));
    // 7 * 289 = 2023, and 25 more make exactly 2048. This order must still be sent, which tells a
    // limit that may be reached from one that must not be.
    link.client->submit(soldiers(6));
    using Speed = sim::GameSpeedOrder;
    // Cheap orders behind the full share. They must wait too, since orders leave the queue from
    // the front and none may overtake.
    for (int i = 0; i < 5; ++i) link.client->submit(Speed{0, Speed::kSpeed, 1});
    link.update(0);
    std::vector<CommandBatch> batches = all_of<CommandBatch>(link.from_client());
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].commands.size(), 8u);
    EXPECT_EQ(link.client->work_sent, 2048u);
    EXPECT_EQ(link.client->orders.size(), 5u);
    // No frame has run in between, so the share is still used up and no batch may appear.
    link.update(0);
    EXPECT_TRUE(all_of<CommandBatch>(link.from_client()).empty());
    link.send(Turn{0, 1, 2, {}});
    link.update(50);
    batches = all_of<CommandBatch>(link.from_client());
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].commands.size(), 5u);
    EXPECT_TRUE(link.client->orders.empty());
}

// Checks that a batch too large for one message is split until each part fits, and that no order
// is lost on the way.
TEST(ClientSession, LargeBatchesAreHalvedUnderOneMebibyte) {
    Link link;
    link.start(1, 0);
    // Blueprints of many items, each of little work, pass 1 MiB together.
    for (int i = 0; i < 120; ++i) {
        sim::BlueprintOrder blueprint;
        blueprint.player = 1;
        blueprint.items.assign(1000, sim::BuildItem{7, i, 2, 1, 0});
        // Pushed straight into the queue, past the checks of submit, since only the sending is
        // under test.
        link.client->orders.push_back(blueprint);
    }
    // Sending is called directly instead of through update, so no frames or reports mix in. The
    // flush is then needed to get the batches to the host.
    link.client->send_commands();
    link.client->transport->flush();
    std::size_t orders = 0;
    std::size_t batches = 0;
    for (const Message& m : link.from_client()) {
        const auto* batch = std::get_if<CommandBatch>(&m);
        if (batch == nullptr) continue;
        ++batches;
        // Encoded again to measure the size as sent, since the limit applies to the encoded
        // message and not to the number of orders.
        EXPECT_LE(encode(m).size(), kBatchLimit);
        orders += batch->commands.size();
    }
    // The total shows that splitting neither lost nor repeated an order; the count of batches
    // shows that a split really took place.
    EXPECT_EQ(orders, 120u);
    EXPECT_GT(batches, 1u);
}

// A message too large for one packet travels as Parts. The update that receives the last Part only
// puts the message together, and the next one handles it, with later messages waiting behind it.
TEST(ClientSession, PartsAreJoinedAndHandledAtTheNextUpdate) {
    // 22 bytes are what the encoded Snapshot adds to its savegame, so the whole message comes to
    // exactly 0x120000 bytes, which the next check confirms.
    Snapshot big{2, 0, 1, false, std::vector<std::uint8_t>(0x120000 - 22, 7)};
    const std::vector<std::uint8_t> whole = encode(big);
    ASSERT_EQ(whole.size(), 0x120000u);
    const std::vector<std::vector<std::uint8_t>> pieces = packets(whole);
    ASSERT_EQ(pieces.size(), 5u);
    {
        Link link;
        link.welcome(1);
        Lobby lobby;
        lobby.running = true;
        link.send(lobby);
        link.update();
        // The stage is 1 while the lobby runs but no byte of the game has come, 2 while Parts
        // arrive, 3 once the game is complete and to be loaded, and 0 when it is loaded.
        EXPECT_EQ(link.client->join_stage(), 1);
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) link.host->send(1, pieces[i]);
        link.update();
        EXPECT_EQ(link.client->join_stage(), 2);
        link.host->send(1, pieces.back());
        // Sent right behind the last piece on purpose. Handled before the Snapshot, this Turn
        // would speak of a game the client does not have.
        link.host->send(1, encode(Turn{0, 5, 2, {}}));
        link.update();
        EXPECT_EQ(link.client->assembled.size(), 0x120000u);
        EXPECT_EQ(link.client->join_stage(), 3);
        // The message is complete but not handled, so the loader has not run. Loading happens in
        // the following update.
        EXPECT_EQ(link.loads, 0);
        link.update();
        EXPECT_EQ(link.loads, 1);
        EXPECT_EQ(link.client->load_number, 2u);
        EXPECT_EQ(link.client->confirmed, 5u);  // the turn waited behind it
        EXPECT_EQ(link.client->join_stage(), 0);
    }
    const struct {
        const char* what;
        // Each list is sent in full before a single update, so the fault must be found while the
        // Parts are received, without the extra update a good message needs.
        std::vector<Message> sent;
    } faults[] = {
        {"total of the whole-message limit", {Part{0x110000, std::vector<std::uint8_t>(16, 1)}}},
        {"a piece past total",
         {Part{0x110001, std::vector<std::uint8_t>(0x40000, 1)},
          Part{0x110001, std::vector<std::uint8_t>(0x40000, 1)},
          Part{0x110001, std::vector<std::uint8_t>(0x40000, 1)},
          Part{0x110001, std::vector<std::uint8_t>(0x40000, 1)},
          Part{0x110001, std::vector<std::uint8_t>(0x40000, 1)}}},
        {"another total", {Part{0x120000, {1}}, Part{0x120001, {1}}}},
        {"a Welcome between Parts", {Part{0x120000, {1}}, Welcome{kProtocol, 1, 1}}},
        {"a Part inside a Part",
         [] {
             std::vector<std::uint8_t> inner(0x110001, 0);
             // Index 17 is the kind of Part, so the joined message would itself be a Part. That is
             // refused, which keeps Parts from being nested.
             inner[0] = 17;
             std::vector<Message> out;
             // The packets are decoded back into messages because the loop below sends messages
             // and encodes them again.
             for (const std::vector<std::uint8_t>& packet : packets(inner)) out.push_back(*decode(packet));
             return out;
         }()},
    };
    for (const auto& c : faults) {
        SCOPED_TRACE(c.what);
        Link link;
        link.welcome(1);
        for (const Message& m : c.sent) link.send(m);
        link.update();
        EXPECT_EQ(link.client->end_reason, EndReason::Nonsense);
    }
}

TEST(ClientSession, ChatAndLobbyRequestsGoOnlyWhenAllowed) {
    Link link;
    link.update();
    link.client->take_seat(2);
    link.client->say("early", {});
    link.update();
    (void)link.from_client();
    link.send(Welcome{kProtocol, 1, 5});
    link.update();
    (void)link.from_client();
    // Cut to 200 characters instead of being refused. The empty text on the next line is not sent
    // at all, so three calls give two Chats.
    link.client->say(std::string(300, 'x'), {});
    link.client->say("", {});
    link.client->say("to two", {2});
    link.client->take_seat(2);
    link.client->set_ready(true);
    link.client->set_banner(9);
    link.update();
    std::vector<Message> sent = link.from_client();
    const std::vector<Chat> chats = all_of<Chat>(sent);
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats[0].text, std::string(200, 'x'));
    EXPECT_TRUE(chats[0].to_all);
    EXPECT_EQ(chats[0].name, "Anna");
    // An empty list of receivers means everyone and sets to_all; a list with seats is passed on as
    // given, with to_all off.
    EXPECT_EQ(chats[1].to, (std::vector<std::uint8_t>{2}));
    EXPECT_FALSE(chats[1].to_all);
    EXPECT_EQ(all_of<TakeSeat>(sent).size(), 1u);
    EXPECT_EQ(all_of<SetReady>(sent).size(), 1u);
    EXPECT_EQ(all_of<SetBanner>(sent).size(), 1u);

    // A spectator writes only to everyone, and only with spectator chat.
    link.send(Welcome{kProtocol, kNoSeat, 5});
    link.update();
    (void)link.from_client();
    link.client->say("private", {1});
    link.client->set_banner(3);
    link.client->say("public", {});
    // say looks at the flag when it is called. The chat before this line therefore still goes out
    // in the coming update, while the one after it is dropped.
    link.client->lobby.spectator_chat = false;
    link.client->say("muted", {});
    link.update();
    sent = link.from_client();
    ASSERT_EQ(all_of<Chat>(sent).size(), 1u);
    EXPECT_EQ(all_of<Chat>(sent)[0].text, "public");
    EXPECT_TRUE(all_of<SetBanner>(sent).empty());
    EXPECT_FALSE(link.client->may_change_speed());

    // Once the game runs the lobby takes no requests.
    link.client->lobby.running = true;
    link.client->take_seat(1);
    link.client->set_ready(false);
    link.update();
    EXPECT_TRUE(all_of<TakeSeat>(link.from_client()).empty());
}

TEST(ClientSession, RostersReportTheBeginningAndKeepTheStandbyOnlyForTheSuccessor) {
    Link link;
    link.welcome(1);
    // The last field announces the beginning and gives one Begins event. The successor here is
    // seat 1, the client itself, which is why it may keep the Standby that follows.
    link.send(Roster{{Member{0, "host", 0, true}, Member{1, "Anna"}}, 1, "10.0.0.2", true});
    link.send(Standby{{SeatToken{1, 2, 3}}, {}});
    // The same successor again: the Standby must survive a repeated Roster, and without the
    // beginning flag there is no second Begins event.
    link.send(Roster{{Member{0, "host", 0, true}, Member{1, "Anna"}}, 1, "10.0.0.2", false});
    link.update();
    std::vector<SessionEvent> events = link.client->take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, SessionEvent::Kind::Begins);
    EXPECT_EQ(events[0].seat, 1);
    EXPECT_TRUE(link.client->standby.has_value());
    EXPECT_EQ(link.client->successor_name(), "Anna");
    // The successor is now seat 2, so this client has no further use for the Standby and lets go
    // of it. The change raises no event.
    link.send(Roster{{Member{0, "host", 0, true}, Member{1, "Anna"}, Member{2, "Bo"}}, 2, "10.0.0.3", false});
    link.update();
    EXPECT_FALSE(link.client->standby.has_value());
    EXPECT_EQ(link.client->successor_name(), "Bo");
    EXPECT_TRUE(link.client->take_events().empty());
    EXPECT_EQ(link.client->players(), 3u);
}

// --- loading ------------------------------------------------------------------

TEST(ClientSession, ALoadedGameTakesTheSnapshotsClockSpeedAndPause) {
    Link link;
    link.welcome(3);
    // An order left from before the load belongs to another state of the game, so loading has to
    // empty the queue instead of sending it.
    link.client->orders.push_back(sim::GameSpeedOrder{3, 0, 1});
    // The fields are load number 9, frame 1234, speed 3, paused, and the savegame. The client sets
    // clock, speed and pause from these fields, since the loader here hands back a simulation that
    // knows nothing of them.
    link.send(Snapshot{9, 1234, 3, true, {1}});
    link.update();
    EXPECT_EQ(link.client->simulation, &link.game.simulation);
    EXPECT_EQ(link.game.simulation.speed, 3u);
    EXPECT_NE(link.game.simulation.paused, 0);
    EXPECT_EQ(link.client->frame, 1234u);
    EXPECT_EQ(link.client->confirmed, 1234u);
    EXPECT_TRUE(link.client->orders.empty());
    const std::vector<SessionEvent> events = link.client->take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, SessionEvent::Kind::Loaded);
    EXPECT_EQ(events[0].seat, 3);
    EXPECT_EQ(events[0].frame, 1234u);
    const std::vector<Progress> reports = all_of<Progress>(link.from_client());
    ASSERT_FALSE(reports.empty());
    // The first report after a load names the load number and the starting frame, without a hash
    // as no frame has run yet.
    EXPECT_EQ(reports[0], (Progress{9, 1234, std::nullopt}));
}

TEST(ClientSession, AGameThatCannotBeReadEndsTheSession) {
    Link link;
    // A loader says that it could not read the savegame by returning null; the session then ends
    // as LoadFailed and never runs without a game.
    link.client->loader = [](std::span<const std::uint8_t>) { return nullptr; };
    link.welcome(1);
    link.send(Snapshot{1, 0, 1, false, {}});
    link.update();
    EXPECT_EQ(link.client->end_reason, EndReason::LoadFailed);
}

// A session whose background threads never start.
class NoThreads : public ClientSession {
public:
    using ClientSession::ClientSession;
    // Throws the error that the standard library raises when no thread can be created. The bytes
    // come by reference and are left untouched, so the session still has them for loading without
    // a thread.
    std::future<Finisher> start_background(std::vector<std::uint8_t>&) override {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread constructor failed");
    }
};

// A background load has two steps: the loader turns the bytes into a Finisher, and calling that
// gives the simulation. A failure in either step ends the session as LoadFailed, and an exception
// must not leave update.
TEST(ClientSession, BackgroundLoadsFinishOnTheMainThread) {
    const struct {
        const char* what;
        int kind;  // 0 loads, 1 throws, 2 gives null, 3 gives an empty function
        bool loads;
    } cases[] = {{"a load", 0, true}, {"a throw", 1, false}, {"null", 2, false}, {"nothing", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Link link;
        SmallGame* game = &link.game;
        const int kind = c.kind;
        link.client->background_loader = [game,
                                          kind](std::vector<std::uint8_t> bytes) -> ClientSession::Finisher {
            // A wrong number of bytes would show up as a failed load in the first row, so this
            // also checks that the Snapshot's bytes reach the loader whole.
            if (bytes.size() != 3) throw std::runtime_error("bytes");
            if (kind == 1) throw std::runtime_error("unreadable");
            if (kind == 3) return {};
            // The loader itself succeeds with kind 2; the failure appears only when the Finisher
            // is called and returns null.
            return [game, kind]() -> sim::Simulation* { return kind == 2 ? nullptr : &game->simulation; };
        };
        link.welcome(1);
        link.send(Snapshot{4, 50, 1, false, {1, 2, 3}});
        link.update();
        // Waits until the loader has returned, so the next update surely finds the result and the
        // test does not depend on the speed of a thread.
        link.client->pending->result.wait();
        link.update();
        EXPECT_EQ(link.client->simulation != nullptr, c.loads);
        EXPECT_EQ(link.client->ended, !c.loads);
        if (!c.loads) {
            EXPECT_EQ(link.client->end_reason, EndReason::LoadFailed);
        }
    }
}

TEST(ClientSession, WhileTheGameLoadsMessagesWaitAndTheHostHearsOfIt) {
    Link link;
    std::promise<void> release;
    // A shared future can be copied into the loader, while a plain one can only be moved.
    std::shared_future<void> released = release.get_future().share();
    SmallGame* game = &link.game;
    link.client->background_loader = [game, released](std::vector<std::uint8_t>) -> ClientSession::Finisher {
        // Holds the loader until the test lets go, so the state while loading can be checked for
        // as many updates as needed.
        released.wait();
        return [game] { return &game->simulation; };
    };
    link.welcome(1);
    Lobby lobby;
    lobby.running = true;
    link.send(lobby);
    link.send(Snapshot{4, 50, 1, false, {1, 2, 3}});
    // This Turn and the Chat below arrive while the game loads. They have to wait in order, since
    // the Turn can be applied only to the loaded game.
    link.send(Turn{50, 60, 2, {}});
    link.send(Chat{0, "host", "hi", true, {}, {}});
    link.update();
    EXPECT_TRUE(link.client->pending.has_value());
    EXPECT_EQ(link.client->join_stage(), 3);
    link.update();
    link.update();
    // Three updates have run, but the value of 100 is reported once, because it has not changed
    // since.
    EXPECT_EQ(all_of<LoadProgress>(link.from_client()), (std::vector<LoadProgress>{{100}}));
    EXPECT_EQ(link.client->confirmed, 0u);
    release.set_value();
    link.client->pending->result.wait();
    link.update();
    EXPECT_EQ(link.client->confirmed, 60u);
    const std::vector<SessionEvent> events = link.client->take_events();
    // The Chat comes after Loaded although it was received before the load ended: the waiting
    // messages are handled in their order once the game is there.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, SessionEvent::Kind::LobbyChanged);
    EXPECT_EQ(events[1].kind, SessionEvent::Kind::Loaded);
    EXPECT_EQ(events[2].kind, SessionEvent::Kind::Chat);
    link.update(200);
    EXPECT_TRUE(all_of<LoadProgress>(link.from_client()).empty());
}

TEST(ClientSession, ADestroyedSessionWaitsForItsLoader) {
    // Shared with the loader by value, so the flag stays valid for the thread however long it
    // runs.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> started;
    std::future<void> running = started.get_future();
    {
        Link link;
        link.client->background_loader = [finished,
                                          &started](std::vector<std::uint8_t>) -> ClientSession::Finisher {
            started.set_value();
            // Keeps the loader busy while the session is destroyed. A destructor that did not wait
            // would reach the check before the flag is set.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished->store(true);
            return {};
        };
        link.welcome(1);
        link.send(Snapshot{4, 50, 1, false, {1}});
        link.update();
        // Makes sure that the loader is really running; otherwise the session might be destroyed
        // before the thread had begun.
        running.wait();
        link.client.reset();
        EXPECT_TRUE(finished->load());
    }
}

TEST(ClientSession, WithoutAThreadTheGameLoadsAtOnce) {
    fixture::MemoryNetwork network;
    auto host = network.listen("h");
    SmallGame game;
    NoThreads client(network.connect("h", "10.0.0.2").transport, Hello{}, nullptr, {});
    client.background_loader = [&game](std::vector<std::uint8_t> bytes) -> ClientSession::Finisher {
        // The attempt to start a thread has failed before this call, and the bytes must have come
        // through it unharmed.
        EXPECT_EQ(bytes.size(), 2u);
        return [&game] { return &game.simulation; };
    };
    client.update(16, {});
    host->send(1, encode(Welcome{kProtocol, 1, 1}));
    host->send(1, encode(Snapshot{1, 7, 1, false, {1, 2}}));
    client.update(16, {});
    // With no thread the load is finished inside the update that received the Snapshot, so nothing
    // is pending and the clock already stands at frame 7.
    EXPECT_FALSE(client.pending.has_value());
    EXPECT_EQ(client.simulation, &game.simulation);
    EXPECT_EQ(client.frame, 7u);
}

TEST(ClientSession, CollectingTheGameReportsHowFarItGot) {
    Link link;
    link.welcome(1);
    Lobby lobby;
    lobby.running = true;
    link.send(lobby);
    link.update();
    (void)link.from_client();
    link.send(Part{1200000, std::vector<std::uint8_t>(0x40000, 5)});
    link.send(Part{1200000, std::vector<std::uint8_t>(0x40000, 5)});
    // The first two pieces make 524288 bytes and this one 75712, together 600000 of 1200000, which
    // is reported as 50 percent.
    link.send(Part{1200000, std::vector<std::uint8_t>(600000 - 2 * 0x40000, 5)});
    link.update(100);
    EXPECT_EQ(all_of<LoadProgress>(link.from_client()), (std::vector<LoadProgress>{{50}}));
    link.update(100);
    EXPECT_TRUE(all_of<LoadProgress>(link.from_client()).empty());  // unchanged
}

// --- packages -----------------------------------------------------------------

TEST(ClientSession, PackagesArriveInOrderAndAreInstalledOnce) {
    const assets::ContentPackage pkg{"ships", "1", 42};
    const auto files_of = [&pkg](std::uint32_t part, std::uint32_t parts) {
        PackageFiles m;
        m.package = pkg;
        m.part = part;
        m.parts = parts;
        // Each part carries one file named after its number, so the number of files handed to the
        // installer equals the number of parts sent.
        m.files = {{"f" + std::to_string(part), {static_cast<std::uint8_t>(part)}}};
        return m;
    };
    const struct {
        const char* what;
        std::vector<PackageFiles> sent;
        bool download;
        bool installer_ok;
        // Empty where the session goes on. A failing installer ends it as LoadFailed after one
        // call, while a part that breaks the order ends it as Nonsense without a call.
        std::optional<EndReason> end;
        int installs;
    } cases[] = {
        {"three parts", {files_of(0, 3), files_of(1, 3), files_of(2, 3)}, true, true, std::nullopt, 1},
        {"one part", {files_of(0, 1)}, true, true, std::nullopt, 1},
        {"part 1 first", {files_of(1, 3)}, true, true, EndReason::Nonsense, 0},
        {"out of order", {files_of(0, 3), files_of(2, 3)}, true, true, EndReason::Nonsense, 0},
        {"another count", {files_of(0, 3), files_of(1, 4)}, true, true, EndReason::Nonsense, 0},
        {"another package",
         {files_of(0, 3),
          [&] {
              PackageFiles other = files_of(1, 3);
              // The name and version stay the same and only the hash differs; that alone makes it
              // another package, whose files must not be mixed in.
              other.package.hash = 43;
              return other;
          }()},
         true,
         true,
         EndReason::Nonsense,
         0},
        {"without the wish", {files_of(0, 1)}, false, true, EndReason::Nonsense, 0},
        {"an installer that fails", {files_of(0, 1)}, true, false, EndReason::LoadFailed, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hello hello;
        hello.download = c.download;
        Link link(hello);
        int installs = 0;
        std::vector<assets::PackageFile> got;
        link.client->package_installer = [&](const assets::ContentPackage& p,
                                             std::span<const assets::PackageFile> files) {
            EXPECT_EQ(p, pkg);
            got.assign(files.begin(), files.end());
            ++installs;
            return c.installer_ok;
        };
        // No Welcome is sent in these rows: packages are taken only while the client waits to be
        // admitted.
        link.update();
        for (const PackageFiles& m : c.sent) link.send(m);
        link.update();
        EXPECT_EQ(installs, c.installs);
        EXPECT_EQ(link.client->ended, c.end.has_value());
        if (c.end) {
            EXPECT_EQ(link.client->end_reason, *c.end);
        }
        if (c.installs == 1) {
            // Checks that the installer was given the files of the earlier parts too, and not just
            // those of the last one.
            EXPECT_EQ(got.size(), c.sent.size());
        }
        if (!c.end) {
            const std::vector<SessionEvent> events = link.client->take_events();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, SessionEvent::Kind::PackageInstalled);
            EXPECT_EQ(events[0].packages, std::vector<assets::ContentPackage>{pkg});
        }
    }
    // After the Welcome no package is taken.
    Hello hello;
    hello.download = true;
    Link late(hello);
    late.client->package_installer = [](const assets::ContentPackage&, std::span<const assets::PackageFile>) {
        return true;
    };
    late.welcome(1);
    late.send(files_of(0, 1));
    late.update();
    EXPECT_EQ(late.client->end_reason, EndReason::Nonsense);
}

TEST(ClientSession, ADownloadPastTheShareLimitEndsTheSession) {
    Hello hello;
    hello.download = true;
    SessionConfig config;
    // The limit counts the whole download, not a single part. Three parts make 795 and still fit;
    // the fourth makes 1060, so the session ends at part index 3.
    config.share_limit = 1000;
    Link link(hello, config);
    link.client->package_installer = [](const assets::ContentPackage&, std::span<const assets::PackageFile>) {
        return true;
    };
    link.update();
    PackageFiles m;
    m.package = {"big", "1", 1};
    // Far more parts than the limit allows, so the download cannot complete before it is reached.
    m.parts = 100;
    for (std::uint32_t part = 0; part < 100 && !link.client->ended; ++part) {
        m.part = part;
        m.files = {{"f", std::vector<std::uint8_t>(200, 1)}};  // 265 bytes counted
        link.send(m);
        link.update();
        EXPECT_EQ(link.client->ended, part >= 3) << part;
    }
    EXPECT_EQ(link.client->end_reason, EndReason::Nonsense);
}

// --- getting back and following on ------------------------------------------------

TEST(ClientSession, ABrokenConnectionIsRejoinedWithTheSeatKept) {
    Link link;
    // Giving the client this callback is what lets it try to get back. Each attempt stores its
    // link number, so that a later cut would hit the current connection.
    link.client->retry_connection = [&link]() -> std::unique_ptr<halvkit::net::Transport> {
        auto again = link.network.connect("h", "10.0.0.2");
        link.link = again.link;
        return std::move(again.transport);
    };
    link.start(2, 0);
    link.send(Turn{0, 10, 2, {}});
    link.update(0);
    link.client->orders.push_back(sim::GameSpeedOrder{2, 0, 1});
    link.network.cut(link.link);
    link.update(0);
    EXPECT_TRUE(link.client->reconnecting);
    EXPECT_FALSE(link.client->ended);
    // Frames confirmed but not yet run are given up, so confirmed falls back to the frame reached.
    // The host's next game or Turn continues from a state the client really has.
    EXPECT_EQ(link.client->confirmed, link.client->frame);
    EXPECT_EQ(link.client->orders.size(), 1u);  // kept
    const std::vector<SessionEvent> events = link.client->take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, SessionEvent::Kind::Reconnecting);
    EXPECT_EQ(events[0].seat, 2);
    std::vector<TransportEvent> seen;
    link.host->poll(seen);  // the lost peer
    link.update(16);        // the attempt comes at once
    std::vector<Hello> hellos;
    seen.clear();
    link.host->poll(seen);
    for (const TransportEvent& e : seen) {
        if (e.kind != TransportEvent::Kind::Received) continue;
        const std::optional<Message> m = decode(e.bytes);
        if (m && std::holds_alternative<Hello>(*m)) hellos.push_back(std::get<Hello>(*m));
    }
    ASSERT_EQ(hellos.size(), 1u);
    // The seat and the token from the last Welcome go into the new Hello, which is how the host
    // can tell the returning member. It is the same host, so migrating stays false.
    EXPECT_EQ(hellos[0].seat, 2);
    EXPECT_EQ(hellos[0].token, 77u);
    EXPECT_FALSE(hellos[0].migrating);
    // The new peer is 2 on the host.
    link.host->send(2, encode(Welcome{kProtocol, 2, 78}));
    link.update(16);
    // The Welcome alone ends the reconnecting; no new Snapshot is needed for that.
    EXPECT_TRUE(link.client->welcomed);
    EXPECT_FALSE(link.client->reconnecting);
    EXPECT_FALSE(link.client->ended);
}

// The host may still hold the lost peer's seat: the attempt is dropped and
// the next one comes after the retry pause, still with the seat and token.
TEST(ClientSession, ASeatStillHeldWhileReconnectingIsAskedForAgain) {
    Link link;
    int attempts = 0;
    link.client->retry_connection = [&link, &attempts]() -> std::unique_ptr<halvkit::net::Transport> {
        ++attempts;
        auto again = link.network.connect("h", "10.0.0.2");
        link.link = again.link;
        return std::move(again.transport);
    };
    link.start(2, 0);
    link.network.cut(link.link);
    link.update(0);
    ASSERT_TRUE(link.client->reconnecting);
    (void)link.client->take_events();
    link.update(16);
    ASSERT_EQ(attempts, 1);
    const auto hellos = [&link] { return all_of<Hello>(link.from_client()); };
    ASSERT_EQ(hellos().size(), 1u);
    // Before the first Welcome a refusal like this ends the session. During a reconnection it only
    // costs the attempt, and no event is raised for it.
    link.host->send(2, encode(Refused{RefuseReason::SeatElsewhere, {}, 0}));
    link.update(16);
    EXPECT_FALSE(link.client->ended);
    EXPECT_TRUE(link.client->reconnecting);
    EXPECT_TRUE(link.client->take_events().empty());
    (void)link.from_client();  // the dropped peer
    link.update(400);
    EXPECT_EQ(attempts, 1);  // not before the pause is over
    // 400 ms were not enough, and 100 more complete the pause of 500 ms between attempts.
    link.update(100);
    EXPECT_EQ(attempts, 2);
    link.update(16);
    const std::vector<Hello> again = hellos();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].seat, 2);
    EXPECT_EQ(again[0].token, 77u);
    // The client is the third peer by now: the first was cut and the second dropped after the
    // refusal.
    link.host->send(3, encode(Welcome{kProtocol, 2, 79}));
    link.update(16);
    EXPECT_TRUE(link.client->welcomed);
    EXPECT_FALSE(link.client->reconnecting);
    EXPECT_FALSE(link.client->ended);
    EXPECT_EQ(link.client->seat, 2);
}

TEST(ClientSession, ReconnectingGivesUpAfterItsTimeAndNeverFollowsAHostLeaving) {
    {
        Link link;
        int attempts = 0;
        link.client->retry_connection = [&attempts]() -> std::unique_ptr<halvkit::net::Transport> {
            ++attempts;
            // A null transport counts as a failed attempt, and the session goes on trying until
            // its time is over.
            return nullptr;
        };
        link.start(1, 0);
        link.network.cut(link.link);
        link.update(0);
        ASSERT_TRUE(link.client->reconnecting);
        for (int ms = 0; ms < 9900; ms += 100) link.update(100);
        EXPECT_FALSE(link.client->ended);
        // In steps of 100 ms the first attempt comes at 100 and then one every 500 ms, the last at
        // 9600: twenty within 9900 ms. The step to 10000 ms gives up.
        EXPECT_EQ(attempts, 20);
        link.update(100);
        EXPECT_EQ(link.client->end_reason, EndReason::ConnectionEnded);
        EXPECT_TRUE(link.client->reconnect_failed);
    }
    {
        Link link;
        link.client->retry_connection = [] { return std::unique_ptr<halvkit::net::Transport>(); };
        link.start(1, 0);
        // Once the host has said that it is leaving, the cut is expected. The session ends at once
        // although a retry callback is set, and keeps the address for finding the next host.
        link.send(HostLeaving{"10.0.0.9"});
        link.update(0);
        link.network.cut(link.link);
        link.update(0);
        EXPECT_EQ(link.client->end_reason, EndReason::ConnectionEnded);
        EXPECT_FALSE(link.client->reconnecting);
        EXPECT_EQ(link.client->successor_address, "10.0.0.9");
    }
}

// hosts_next and can_migrate tell the program what to do after the end. The successor needs a
// Standby to host; the others can follow as soon as someone is named, and a spectator only with an
// address.
TEST(ClientSession, AfterTheHostLeftTheSuccessorHostsAndOthersMigrate) {
    const struct {
        const char* what;
        std::uint8_t seat;
        std::uint8_t successor;
        std::string address;
        bool standby;
        bool hosts_next;
        bool can_migrate;
    } cases[] = {
        {"the successor with a standby", 1, 1, "10.0.0.2", true, true, true},
        {"the successor without one", 1, 1, "10.0.0.2", false, false, false},
        {"another member", 2, 1, "10.0.0.2", false, false, true},
        {"a spectator, an address", kNoSeat, 1, "10.0.0.2", false, false, true},
        {"a spectator, no address", kNoSeat, 1, "", false, false, false},
        {"no successor", 2, kNoSeat, "10.0.0.2", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Link link;
        link.start(c.seat, 0);
        link.send(Roster{{Member{0, "host", 0, true}, Member{1, "Anna"}}, c.successor, c.address, false});
        // The Roster has to come first, because a Standby is kept only by the client it names as
        // successor.
        if (c.standby) link.send(Standby{{SeatToken{1, 2, 3}}, {}});
        link.send(HostLeaving{});
        link.update(0);
        EXPECT_FALSE(link.client->can_migrate());  // not before the connection ends
        link.network.cut(link.link);
        link.update(0);
        EXPECT_EQ(link.client->hosts_next(), c.hosts_next);
        EXPECT_EQ(link.client->can_migrate(), c.can_migrate);
    }
}

TEST(ClientSession, TheMigrationSessionAsksForItsSeatAndRetriesUntilItsTime) {
    Link link;
    link.start(2, 0);
    link.send(HostLeaving{});
    link.update(0);
    link.network.cut(link.link);
    link.update(0);
    int attempts = 0;
    // The new session takes seat, token and Hello from the ended one but not its game, and it
    // makes its first attempt already in the constructor.
    ClientSession follower(*link.client, [&attempts]() -> std::unique_ptr<halvkit::net::Transport> {
        ++attempts;
        return nullptr;
    });
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(follower.hello.seat, 2);
    EXPECT_EQ(follower.hello.token, 77u);
    EXPECT_TRUE(follower.hello.migrating);
    EXPECT_EQ(follower.simulation, nullptr);
    for (int ms = 0; ms < 29900; ms += 100) follower.update(100, {});
    EXPECT_FALSE(follower.ended);
    // One attempt at construction and one every 500 ms up to 29500 make 60. A migrating session
    // has 30000 ms in all, and if none succeeds it ends as Unreachable.
    EXPECT_EQ(attempts, 60);
    follower.update(100, {});
    EXPECT_EQ(follower.end_reason, EndReason::Unreachable);

    // A second host welcomes the one that reaches it; a first attempt that
    // is lost before its Welcome is tried again.
    fixture::MemoryNetwork network;
    auto next_host = network.listen("next");
    int tries = 0;
    ClientSession second(*link.client, [&]() -> std::unique_ptr<halvkit::net::Transport> {
        ++tries;
        // The first try gives a transport that fails as soon as it is used, not a null one. This
        // covers a connection lost before its Welcome, which for a migrating session is not the
        // end.
        return network.connect(tries == 1 ? "nobody" : "next", "10.0.0.5").transport;
    });
    second.update(16, {});
    EXPECT_EQ(second.transport, nullptr);
    // 600 ms more pass the pause of 500 ms once, so exactly one further try is made.
    for (int i = 0; i < 6; ++i) second.update(100, {});
    EXPECT_EQ(tries, 2);
    std::vector<TransportEvent> seen;
    next_host->poll(seen);
    // The connection itself and then the Hello, which is why the message is read from the second
    // event.
    ASSERT_EQ(seen.size(), 2u);
    const std::optional<Message> hello = decode(seen[1].bytes);
    ASSERT_TRUE(hello && std::holds_alternative<Hello>(*hello));
    EXPECT_TRUE(std::get<Hello>(*hello).migrating);
    next_host->send(1, encode(Welcome{kProtocol, 2, 5}));
    second.update(16, {});
    EXPECT_TRUE(second.welcomed);
    EXPECT_FALSE(second.ended);
}

TEST(ClientSession, AnEndedSessionSendsNothingMore) {
    Link link;
    link.start(1, 0);
    link.send(Progress{});  // a client's message from the host
    link.update();
    ASSERT_EQ(link.client->end_reason, EndReason::Nonsense);
    std::vector<TransportEvent> seen;
    link.host->poll(seen);
    // The only thing the host sees is the closed connection: the ending update sends no last
    // report or other message.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, TransportEvent::Kind::Disconnected);
    // An order given after the end is accepted without a failure but must neither reach the host
    // nor open anything again.
    link.client->submit(sim::GameSpeedOrder{1, 0, 1});
    link.update();
    seen.clear();
    link.host->poll(seen);
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace tavro::net
