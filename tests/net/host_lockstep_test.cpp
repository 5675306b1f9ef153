// The host running a game: orders checked and shared into frames, frames
// closed ahead and sent, progress and hashes, divergence, stalls, the input
// delay and the start of a lobby's game. The test plays the peers by hand;
// a peer is put into the running state directly where receiving the game
// is not what is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "net/host_session.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/net/memory_network.h"
#include "tests/net/scripted_peer.h"

namespace tavro::net::lockstep_host_test {
namespace {

using fixture::HelloBuilder;
using fixture::ScriptedPeer;

constexpr std::uint64_t kGamePrint = 0xBEEF;

sim::Player party(sim::PlayerKind kind) {
    sim::Player player;
    player.kind = kind;
    player.state = sim::PlayerState::active;
    return player;
}

// Three parties: the host's person (0), another person (1), a computer (2).
struct Game {
    sim::World world{16, 16};
    assets::BuildingTable buildings;
    assets::FigureTable figures;
    // Declared last and therefore destroyed first, before the world and the tables it was built
    // from.
    std::unique_ptr<sim::Simulation> simulation;

    Game() {
        // The parties have to be in the world before the simulation is made from it. Their order
        // gives the seat numbers that the tests use.
        world.players = {party(sim::PlayerKind::human), party(sim::PlayerKind::human),
                         party(sim::PlayerKind::computer)};
        simulation = std::make_unique<sim::Simulation>(world, buildings, figures, sim::Rules{});
    }
};

// A host with a running game and the peers played by hand. peers[i] and links[i] belong to the
// same connection. host->peers has the same order only until the host removes a peer, after which
// its later entries move down. The host is declared after the game and the network, so it is
// destroyed before them.
struct Table {
    Game game;
    fixture::MemoryNetwork network;
    std::unique_ptr<HostSession> host;
    std::vector<std::unique_ptr<ScriptedPeer>> peers;
    std::vector<std::size_t> links;

    explicit Table(SessionConfig config = {}, std::uint8_t own = 0) {
        // The lambda shares ownership of the counter, so it outlives this constructor, and copies
        // of the function continue one sequence: 500, 501 and so on.
        auto next = std::make_shared<std::uint64_t>(500);
        host =
            std::make_unique<HostSession>(network.listen("h"), *game.simulation, game.buildings, own, "Hosta",
                                          kGamePrint, std::move(config), [next] { return (*next)++; });
    }
    // A peer at `seat` (255 watches) that the host takes as running at its
    // current frame.
    ScriptedPeer& running_peer(std::uint8_t seat) {
        auto connection = network.connect("h", "10.0.0." + std::to_string(peers.size() + 2));
        links.push_back(connection.link);
        peers.push_back(std::make_unique<ScriptedPeer>(std::move(connection.transport)));
        ScriptedPeer& peer = *peers.back();
        // An update of 0 ms adds no credit either, so the host cannot start a packing for this
        // peer before needs_game is cleared below.
        host->packing_credit = 0;  // the test stands in for the transfer
        peer.send(HelloBuilder{}
                      .fingerprint(kGamePrint)
                      .name("P" + std::to_string(seat))
                      .seat(seat)
                      .watch(seat == kNoSeat));
        host->update(0, {});
        HostSession::Peer& record = *host->peers.back();
        EXPECT_TRUE(record.admitted);
        EXPECT_EQ(record.seat, seat);
        // State 2 is a peer that runs the game, state 1 one that is still loading it. With the
        // frame set to the host's, the peer starts out neither behind nor in need of a transfer.
        record.state = 2;
        record.needs_game = false;
        record.frame = host->frame;
        peer.poll();
        return peer;
    }
    // Counts in the host's list, not in `peers`: after the host drops its first peer, index 0
    // means the next one. An index past the end throws.
    HostSession::Peer& record(std::size_t index) { return *host->peers.at(index); }
    void update(std::uint32_t ms) {
        // The host goes first, so that what it sends in this update is already with the peers when
        // the call returns.
        host->update(ms, {});
        for (auto& peer : peers) peer->poll();
    }
};

// The tax value serves as a mark: taxes_of() reads it back to show which orders were placed and in
// what order.
sim::Command tax(std::uint8_t seat, std::uint8_t value) {
    sim::CityOrder order;
    order.player = seat;
    order.kind = sim::CityOrder::kTax;
    order.tax = value;
    return order;
}

sim::Command speed(std::uint8_t seat, std::uint32_t value) {
    return sim::GameSpeedOrder{seat, sim::GameSpeedOrder::kSpeed, value};
}

// Orders of other kinds are skipped, so the result can be shorter than the list given.
std::vector<std::uint8_t> taxes_of(const std::vector<sim::Command>& orders) {
    std::vector<std::uint8_t> out;
    for (const sim::Command& order : orders) {
        if (const auto* city = std::get_if<sim::CityOrder>(&order)) out.push_back(city->tax);
    }
    return out;
}

// --- frames and orders ------------------------------------------------------------------

TEST(HostLockstep, FramesCloseDelayAheadAndAnOrderLandsAfterThem) {
    Table table;
    HostSession& host = *table.host;
    // All four counters are set together because closed has to equal first_frame plus the number
    // of kept frames, and no frame is kept yet.
    host.frame = 10;
    host.first_frame = 10;
    host.closed = 10;
    host.sent = 10;
    host.delay = 3;
    // No time passes, yet frames 10, 11 and 12 are closed to bring closed to frame + delay = 13.
    // The order submitted next lands in the open frame, which is 13: first_frame 10 plus 4 kept
    // frames minus 1.
    host.run(0, {});
    EXPECT_EQ(host.closed, 13u);
    EXPECT_EQ(host.frames.size(), 3u);
    host.submit(tax(0, 100));
    host.close_frame();
    ASSERT_EQ(host.frames.size(), 4u);
    EXPECT_EQ(host.first_frame + host.frames.size() - 1, 13u);
    EXPECT_EQ(taxes_of(host.frames.back().commands), (std::vector<std::uint8_t>{100}));
}

TEST(HostLockstep, ASeatsFloodIsSharedOutWaitedForAndDroppedInOneReport) {
    SessionConfig config;
    // With 60 orders a frame, the flood of 1000 splits into 60 placed at once, 240 waiting, which
    // is four more shares, and 700 dropped.
    config.order_share = 60;
    Table table(config);
    HostSession& host = *table.host;
    ScriptedPeer& peer = table.running_peer(1);
    host.refresh_shares();
    ASSERT_EQ(host.share_orders, 60u);
    // Starts from an empty open frame, so that the counts below cover the flood alone.
    host.open_frame.clear();
    // The marks run from 64 to 191 and then start over, which fits a byte. Neighbouring orders
    // always differ, so a swap or a gap would show in the final check.
    for (int i = 0; i < 1000; ++i) host.queue(1, tax(1, static_cast<std::uint8_t>(64 + i % 128)));
    EXPECT_EQ(host.open_frame.size(), 60u);
    EXPECT_EQ(host.waiting.size(), 240u);
    EXPECT_EQ(host.allowances[1].dropped, 700u);
    // Reports the whole count in one message and sets it back to 0, so the same drops are not told
    // twice.
    host.tell_dropped();
    host.transport->flush();
    peer.poll();
    EXPECT_EQ(peer.all<Dropped>(), (std::vector<Dropped>{{700}}));
    EXPECT_EQ(host.allowances[1].dropped, 0u);

    // The waiting ones follow, sixty a frame, in their order.
    std::vector<std::uint8_t> seen = taxes_of(host.open_frame);
    for (int f = 0; f < 4; ++f) {
        host.close_frame();
        EXPECT_EQ(taxes_of(host.open_frame).size(), 60u);
        const std::vector<std::uint8_t> more = taxes_of(host.open_frame);
        seen.insert(seen.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(host.waiting.empty());
    ASSERT_EQ(seen.size(), 300u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 64 + i % 128) << i;
}

TEST(HostLockstep, AHeavyOrderIsAdmittedAndTheSeatsNextOneWaits) {
    Table table;
    HostSession& host = *table.host;
    table.running_peer(1);
    host.refresh_shares();
    host.open_frame.clear();
    sim::BuildOrder build;
    build.player = 1;
    // Sized to be a little more than two shares of work. The first close takes one share off and
    // leaves more than one, so the tax order still waits; the second leaves a small rest, and the
    // tax order gets in.
    build.items.resize(2 * host.share_work / 16 + 10);
    // Admitted although it exceeds the share by itself; otherwise an order this large could not be
    // placed in any frame. The excess is charged to the seat's following frames instead.
    host.queue(1, build);
    host.queue(1, tax(1, 90));
    ASSERT_EQ(host.open_frame.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<sim::BuildOrder>(host.open_frame[0]));
    EXPECT_EQ(host.waiting.size(), 1u);
    // The carried work is still above one share after the next close.
    host.close_frame();
    EXPECT_TRUE(host.open_frame.empty());
    host.close_frame();
    EXPECT_EQ(taxes_of(host.open_frame), (std::vector<std::uint8_t>{90}));
}

TEST(HostLockstep, OwnOrdersBeyondTheFrameGoToTheNextOne) {
    Table table;
    HostSession& host = *table.host;
    host.open_frame.clear();
    // The open frame takes 1024 orders. The 1025th is kept in overflow, not dropped, and the close
    // moves it into the next open frame.
    for (int i = 0; i < 1025; ++i) host.insert(sim::PlayerRename{0, "x"});
    EXPECT_EQ(host.open_frame.size(), 1024u);
    EXPECT_EQ(host.overflow.size(), 1u);
    host.close_frame();
    EXPECT_EQ(host.frames.back().commands.size(), 1024u);
    EXPECT_EQ(host.open_frame.size(), 1u);
    EXPECT_TRUE(host.overflow.empty());
}

TEST(HostLockstep, OrdersArePassedOnlyWhenTheSenderMayGiveThem) {
    struct Case {
        const char* what;
        bool host_speed;
        bool spectator;
        std::vector<sim::Command> sent;
        std::size_t placed;
    };
    // In the last row the spectator names seat 9 in the speed orders. Four of the five are placed
    // with the sender rewritten to kNoSeat, the fifth exceeds the limit, and the tax order is
    // refused because a spectator has no party to give orders for.
    const std::vector<Case> cases = {
        {"an order for its own party", false, false, {tax(1, 70)}, 1},
        {"an order for another party", false, false, {tax(2, 70)}, 0},
        {"a control order from a peer", false, false, {sim::PlayerControl{1, true, 0}}, 0},
        {"a speed order when only the host may", true, false, {speed(1, 2)}, 0},
        {"a speed order when anyone may", false, false, {speed(1, 2)}, 1},
        {"five speed orders in a second",
         false,
         false,
         {speed(1, 2), speed(1, 3), speed(1, 2), speed(1, 3), speed(1, 2)},
         4},
        {"a spectator's speed orders within four",
         false,
         true,
         {speed(9, 2), speed(9, 3), speed(9, 2), speed(9, 3), speed(9, 2), tax(255, 70)},
         4},
    };
    for (const Case& c : cases) {
        SessionConfig config;
        config.host_speed = c.host_speed;
        // Set for all rows, though only the last one has a spectator; a player's speed orders
        // depend on host_speed.
        config.spectator_speed = true;
        Table table(config);
        table.running_peer(c.spectator ? kNoSeat : 1);
        table.host->open_frame.clear();
        CommandBatch batch{c.sent};
        table.host->commands(table.record(0), batch);
        // Waiting orders count as well: the case asks whether an order was let through, not
        // whether the seat's share had room for it at once.
        EXPECT_EQ(table.host->open_frame.size() + table.host->waiting.size(), c.placed) << c.what;
        if (c.spectator) {
            for (const sim::Command& order : table.host->open_frame) {
                EXPECT_EQ(std::get<sim::GameSpeedOrder>(order).player, kNoSeat) << c.what;
            }
        }
    }
}

TEST(HostLockstep, TurnsCarryTheFramesWithOrdersAndFramesStayUntilSentAndRun) {
    Table table;
    HostSession& host = *table.host;
    ScriptedPeer& peer = table.running_peer(1);
    host.open_frame.clear();
    // Nothing closed is unsent at this point, so the order submitted next belongs to the frame
    // with this number.
    const std::uint64_t before = host.sent;
    host.submit(tax(0, 80));
    host.close_frame();
    host.close_frame();
    table.update(0);
    const std::vector<Turn> turns = peer.all<Turn>();
    // One Turn covers both closed frames. Its end is exclusive, before + 2, and only the frame
    // with an order is listed; the empty one is implied by the range.
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].first, before);
    EXPECT_EQ(turns[0].end, host.closed);
    EXPECT_EQ(turns[0].end, before + 2);
    EXPECT_EQ(turns[0].delay, host.delay);
    ASSERT_EQ(turns[0].frames.size(), 1u);
    EXPECT_EQ(turns[0].frames[0].frame, before);
    EXPECT_EQ(taxes_of(turns[0].frames[0].commands), (std::vector<std::uint8_t>{80}));

    // Unsent frames are kept, and so are those since a packing.
    host.close_frame();
    // Pretends that the host has run all closed frames, including the one not yet sent.
    // forget_frames() still stops at `sent`, because the peers have not been given that last
    // frame.
    host.frame = host.closed;
    host.forget_frames();
    EXPECT_EQ(host.first_frame, host.sent);
    host.packing.emplace();
    // A packing of frame 1 needs the frames from 1 on for the peers who will get it. After the
    // broadcast `sent` is one higher, but the frame just sent stays, hence sent - 1.
    host.packing->frame = 1;
    host.broadcast_frames();
    host.forget_frames();
    EXPECT_EQ(host.first_frame, host.sent - 1);
    // This packing was put in by hand and has no task behind its result, so it is taken out before
    // the host is used or destroyed.
    host.packing.reset();
}

// --- progress, hashes and divergence --------------------------------------------------------

TEST(HostLockstep, ProgressFromAnOlderTransferOrAnImpossibleFrameIsNotBelieved) {
    Table table;
    HostSession& host = *table.host;
    table.running_peer(1);
    host.closed = 20;
    table.record(0).load = 3;
    // The peer's current transfer is 3, so a report for transfer 2 is ignored, even with the
    // impossible frame 999: it may have been under way when the game was sent anew.
    host.progress(table.record(0), Progress{2, 999, std::nullopt});
    EXPECT_FALSE(table.record(0).closing);
    host.progress(table.record(0), Progress{3, 15, std::nullopt});
    EXPECT_EQ(table.record(0).frame, 15u);
    // Only frames below 20 are closed, so a peer cannot have got to 21. Under the current transfer
    // number this ends the connection.
    host.progress(table.record(0), Progress{3, 21, std::nullopt});
    EXPECT_TRUE(table.record(0).closing);
}

TEST(HostLockstep, HashesAreComparedWhenTheHostHasThemAndEarlyOnesWhenItRunsThem) {
    Table table;
    HostSession& host = *table.host;
    table.running_peer(1);
    HostSession::Peer& peer = table.record(0);
    // Fills the 32 entries for frames 900 to 4000. A hash for frame 100 is older than all of them,
    // so there is nothing to compare it with, and the peer is not blamed.
    for (std::uint64_t f = 9; f <= 40; ++f) host.hashes.push_back(FrameHash{f * 100, f});
    host.frame = 4000;
    host.closed = 5000;
    peer.frame = 4900;
    host.compare(peer, FrameHash{100, 999});  // older than the newest 32
    EXPECT_EQ(host.hashes_compared, 0u);
    host.compare(peer, FrameHash{4000, 40});
    EXPECT_EQ(host.hashes_compared, 1u);
    EXPECT_EQ(host.hashes_matched, 1u);
    // The host is at 4000 and the peer says it has run to 4900, so 4100 is plausible but too early
    // to check; it is kept for later. 4950 lies beyond the peer's own progress and closes it.
    host.compare(peer, FrameHash{4100, 7});
    EXPECT_EQ(peer.early_hashes.size(), 1u);
    host.compare(peer, FrameHash{4950, 7});  // beyond what the peer ran
    EXPECT_TRUE(peer.closing);
}

TEST(HostLockstep, AnEarlyHashIsComparedOnceTheHostRunsItsFrame) {
    SessionConfig config;
    // Hashing each frame makes sure that the host has a hash for frame 2 once it gets there.
    config.hash_interval = 1;
    Table table(config);
    HostSession& host = *table.host;
    table.running_peer(1);
    HostSession::Peer& peer = table.record(0);
    peer.frame = 2;
    // An invented value that the host's own hash is not expected to equal. The comparison then
    // counts as made but not matched, and the peer is marked to get the game anew.
    peer.early_hashes.push_back(FrameHash{2, 12345});
    table.update(150);
    EXPECT_GE(host.frame, 2u);
    EXPECT_EQ(host.hashes_compared, 1u);
    EXPECT_EQ(host.hashes_matched, 0u);
    EXPECT_TRUE(peer.early_hashes.empty());
    EXPECT_TRUE(peer.needs_game);
}

TEST(HostLockstep, TwoDivergencesGetTheGameAnewAndTheThirdEndsThePeer) {
    Table table;
    HostSession& host = *table.host;
    // The watcher joins first, so the peer under test is record 1, and the watcher can collect the
    // Desync messages.
    ScriptedPeer& watcher = table.running_peer(kNoSeat);
    table.running_peer(1);
    HostSession::Peer& peer = table.record(1);
    host.hashes = {FrameHash{100, 1}, FrameHash{200, 2}, FrameHash{300, 3}, FrameHash{400, 4}};
    host.frame = 400;
    host.closed = 410;
    peer.frame = 400;
    host.compare(peer, FrameHash{100, 9});
    host.compare(peer, FrameHash{200, 9});
    EXPECT_EQ(peer.desyncs, 2u);
    // A matching hash sets the count back to 0. Without this the two divergences before it would
    // add up with the two after it, and the peer would be closed at the first of those.
    host.compare(peer, FrameHash{300, 3});
    EXPECT_EQ(peer.desyncs, 0u);
    host.compare(peer, FrameHash{300, 9});
    host.compare(peer, FrameHash{400, 9});
    EXPECT_FALSE(peer.closing);
    host.compare(peer, FrameHash{400, 9});
    EXPECT_TRUE(peer.closing);
    host.transport->flush();
    watcher.poll();
    // Five hashes differed. The first four each brought a Desync message; the fifth was the third
    // in a row and closed the peer instead. The host's own events report all five.
    EXPECT_EQ(watcher.all<Desync>().size(), 4u);
    std::size_t diverged = 0;
    for (const SessionEvent& report : host.take_events()) {
        if (report.kind == SessionEvent::Kind::Diverged) ++diverged;
    }
    EXPECT_EQ(diverged, 5u);
}

// --- stalls, the input delay and the start --------------------------------------------------

TEST(HostLockstep, AStalledGameMarksThePeerBehindLaggingAndGoesOn) {
    Table table;
    HostSession& host = *table.host;
    table.running_peer(1);
    HostSession::Peer& peer = table.record(0);
    std::uint32_t spent = 0;
    // The peer sends no progress, so the host runs on a little and then has to wait for it. The
    // cap of 20000 ms ends the loop should the peer never be marked.
    while (!peer.lagging && spent < 20000) {
        table.update(50);
        spent += 50;
    }
    EXPECT_TRUE(peer.lagging);
    EXPECT_GE(spent, 10000u);
    // The margin covers the frames the host could still run before it stalled, and the 50 ms
    // steps.
    EXPECT_LE(spent, 10000u + 1500u);
    EXPECT_EQ(peer.stalls, 1u);
    const std::uint64_t at = host.frame;
    table.update(500);
    EXPECT_GT(host.frame, at);  // goes on without the lagging peer

    // It catches up, then falls behind again: a quarter of the wait.
    peer.frame = host.frame;
    // Progress is believed only with the peer's current transfer number. Having caught up with the
    // host's frame clears the lagging mark, but the recorded stall remains and shortens the next
    // wait from 10000 to 2500 ms.
    host.progress(peer, Progress{peer.load, host.frame, std::nullopt});
    EXPECT_FALSE(peer.lagging);
    spent = 0;
    while (!peer.lagging && spent < 20000) {
        table.update(50);
        spent += 50;
    }
    EXPECT_GE(spent, 2500u);
    EXPECT_LE(spent, 2500u + 1500u);

    // Far behind, it gets the game anew.
    host.frame = peer.frame + host.resync_frames() + 1;
    host.watch_stalls(0, false);
    EXPECT_TRUE(peer.needs_game);
}

TEST(HostLockstep, TheInputDelayFollowsTheRoundTripAndShrinksSlowly) {
    Table table;
    HostSession& host = *table.host;
    table.running_peer(1);
    host.update_lead(16);
    EXPECT_EQ(host.delay, 2u);
    table.network.set_round_trip(table.links[0], 200);
    host.simulation->speed = 4;
    // The longer round trip and the higher speed raise the delay from 2 to 12 in a single call.
    // Growing cannot wait, as orders would otherwise miss their frames.
    host.update_lead(16);
    EXPECT_EQ(host.delay, 12u);
    table.network.set_round_trip(table.links[0], 0);
    host.simulation->speed = 1;
    // Shrinking takes 500 ms for each frame: 499 ms change nothing, the next 1 ms makes it 11, and
    // another 500 ms make it 10.
    host.update_lead(499);
    EXPECT_EQ(host.delay, 12u);
    host.update_lead(1);
    EXPECT_EQ(host.delay, 11u);
    host.update_lead(500);
    EXPECT_EQ(host.delay, 10u);
}

// As many seats as Game has parties, so each seat finds its party when the lobby's game starts.
Lobby three_seats() {
    Lobby lobby;
    for (std::uint16_t i = 0; i < 3; ++i) {
        LobbySeat place;
        place.banner = static_cast<std::uint16_t>(i + 1);
        lobby.seats.push_back(place);
        lobby.banners.push_back(static_cast<std::uint16_t>(i + 1));
    }
    return lobby;
}

TEST(HostLockstep, AStartWaitsForLoadingPlayersOnlyWhileTheyProgress) {
    // With no wait the game starts at once, although the guest still needs it. With 60000 ms the
    // start is held back for as long as the guest keeps making progress.
    for (const std::uint32_t wait : {0u, 60000u}) {
        Game game;
        fixture::MemoryNetwork network;
        SessionConfig config;
        config.start_wait_ms = wait;
        auto next = std::make_shared<std::uint64_t>(700);
        HostSession host(network.listen("h"), three_seats(), 0, "Hosta", kGamePrint, config,
                         [next] { return (*next)++; });
        auto connection = network.connect("h", "10.0.0.9");
        ScriptedPeer peer(std::move(connection.transport));
        peer.send(HelloBuilder{}.fingerprint(kGamePrint).name("Pia").seat(1));
        host.update(0, {});
        ASSERT_EQ(host.peers.size(), 1u);
        host.start(*game.simulation, game.buildings);
        EXPECT_EQ(host.starting, wait != 0);
        HostSession::Peer& record = *host.peers[0];
        EXPECT_TRUE(record.needs_game);
        EXPECT_EQ(record.awaited, wait != 0);
        if (wait == 0) {
            host.update(100, {});
            EXPECT_GT(host.frame, 0u);
            continue;
        }
        // Loading: the test stands in for the transfer.
        record.needs_game = false;
        record.state = 1;
        host.update(30000, {});
        EXPECT_EQ(host.frame, 0u);
        EXPECT_TRUE(host.stalled);
        // Half of the wait is used up by now. Setting the idle time back gives the guest the full
        // 60000 ms again: the next 59000 ms are not enough to end the start, and 1000 more are.
        record.load_idle_ms = 0;  // its load progress moved
        host.update(59000, {});
        EXPECT_TRUE(host.starting);
        host.update(1000, {});
        EXPECT_FALSE(host.starting);
        bool begins = false;
        for (const SessionEvent& report : host.take_events()) {
            begins = begins || report.kind == SessionEvent::Kind::Begins;
        }
        EXPECT_TRUE(begins);
        // The guest is still in the loading state, but it is no longer awaited, so the frames run.
        host.update(100, {});
        EXPECT_GT(host.frame, 0u);
    }
}

// --- the game for late joiners ------------------------------------------------------------

// Two newcomers admitted in one update, the game not yet packed.
struct Joiners {
    Table table;
    // Not owning: the table holds the peers. Each has its own allocation, so these pointers
    // survive the growth of its vector.
    ScriptedPeer* peers[2] = {};

    explicit Joiners(SessionConfig config = {}) : table(config) {}
    // Only sends the hellos. The host reads both in its next update, which is what admits the two
    // together.
    void join() {
        for (int i = 0; i < 2; ++i) {
            auto connection = table.network.connect("h", "10.0.1." + std::to_string(i + 2));
            table.links.push_back(connection.link);
            table.peers.push_back(std::make_unique<ScriptedPeer>(std::move(connection.transport)));
            peers[i] = table.peers.back().get();
            peers[i]->send(HelloBuilder{}.fingerprint(kGamePrint).name(i == 0 ? "Ada" : "Bo"));
        }
    }
};

// Between two updates: the packing runs on a thread of its own, which a
// loaded machine may hold up far longer than a few short sleeps add up to.
void let_packing_finish(HostSession& host) {
    // The result is only waited for here, not taken; the host's next update does that. Without a
    // packing, or once its result was taken, a short sleep is enough.
    if (host.packing && host.packing->result.valid()) {
        host.packing->result.wait_for(std::chrono::seconds(30));
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(HostLateJoin, PeersAdmittedTogetherShareOnePackingWithTheirOwnLoad) {
    Joiners joiners;
    HostSession& host = *joiners.table.host;
    int launched = 0;
    // Copied before host.launch is replaced. The counter calls this copy; going through
    // host.launch would make it call itself without end.
    const HostSession::Launch real = host.launch;
    host.launch = [&launched, real](std::function<HostSession::Packed()> task) {
        ++launched;
        return real(std::move(task));
    };
    joiners.join();
    for (int i = 0;
         i < 200 && (joiners.peers[0]->all<Snapshot>().empty() || joiners.peers[1]->all<Snapshot>().empty());
         ++i) {
        joiners.table.update(16);
        let_packing_finish(host);
    }
    EXPECT_EQ(launched, 1);
    for (ScriptedPeer* peer : joiners.peers) {
        ASSERT_EQ(peer->all<Snapshot>().size(), 1u);
        EXPECT_EQ(peer->all<Snapshot>()[0].load, 1u);
        EXPECT_FALSE(peer->all<Snapshot>()[0].game.empty());
        ASSERT_FALSE(peer->all<Turn>().empty());
        // The first frames a newcomer gets start exactly at the frame its snapshot shows, so it
        // neither misses a frame nor runs one twice.
        EXPECT_EQ(peer->all<Turn>()[0].first, peer->all<Snapshot>()[0].frame);
    }
    for (const auto& record : host.peers) EXPECT_EQ(record->state, 1);

    // Sent anew together, each keeps its own transfer number.
    host.peers[0]->load = 10;
    host.peers[0]->needs_game = true;
    host.peers[1]->needs_game = true;
    // Enough credit for a packing to start at once rather than after a pause.
    host.packing_credit = 4000;
    for (int i = 0; i < 200 && joiners.peers[1]->all<Snapshot>().size() < 2; ++i) {
        joiners.table.update(16);
        let_packing_finish(host);
    }
    EXPECT_EQ(launched, 2);
    ASSERT_EQ(joiners.peers[0]->all<Snapshot>().size(), 2u);
    ASSERT_EQ(joiners.peers[1]->all<Snapshot>().size(), 2u);
    EXPECT_EQ(joiners.peers[0]->all<Snapshot>()[1].load, 11u);
    EXPECT_EQ(joiners.peers[1]->all<Snapshot>()[1].load, 2u);
    EXPECT_EQ(joiners.peers[0]->all<Snapshot>()[1].game, joiners.peers[1]->all<Snapshot>()[1].game);
}

TEST(HostLateJoin, APackingThatFailsOrCannotStartRefusesTheWaitingPeersAndTheGameGoesOn) {
    // Three ways to fail: packing returns an error, it returns 0x8000001 bytes, which the host
    // does not send, and the launch itself throws, as std::async does when no thread can be had.
    const std::vector<std::function<void(HostSession&)>> failures = {
        [](HostSession& host) {
            host.pack_game = [](const std::vector<std::uint8_t>&,
                                const sim::SaveOptions&) -> HostSession::Packed {
                return halvkit::core::Error{halvkit::core::ErrorKind::io, "no room"};
            };
        },
        [](HostSession& host) {
            host.pack_game = [](const std::vector<std::uint8_t>&,
                                const sim::SaveOptions&) -> HostSession::Packed {
                return std::vector<std::uint8_t>(0x8000001, 0);
            };
        },
        [](HostSession& host) {
            host.launch = [](std::function<HostSession::Packed()>) -> std::future<HostSession::Packed> {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            };
        },
    };
    for (std::size_t c = 0; c < failures.size(); ++c) {
        Joiners joiners;
        HostSession& host = *joiners.table.host;
        failures[c](host);
        joiners.join();
        // The first pass is forced because host.peers is still empty until an update has read the
        // hellos; the loop would otherwise end before anyone had joined.
        for (int i = 0; i < 200 && (i == 0 || !host.peers.empty()); ++i) {
            joiners.table.update(16);
            let_packing_finish(host);
        }
        for (ScriptedPeer* peer : joiners.peers) {
            // A peer that got no Refused message is compared through a default one, so the check
            // needs no separate test for a missing answer.
            EXPECT_EQ(peer->last<Refused>().value_or(Refused{}).reason, RefuseReason::NotJoinable) << c;
            EXPECT_TRUE(peer->all<Snapshot>().empty()) << c;
        }
        const std::uint64_t at = host.frame;
        joiners.table.update(200);
        EXPECT_GT(host.frame, at) << c;
    }
}

TEST(HostLateJoin, APackingNotReadyInFiveSecondsIsWaitedFor) {
    Joiners joiners;
    HostSession& host = *joiners.table.host;
    // A deferred task is never ready by itself: only the blocking wait runs it.
    host.launch = [](std::function<HostSession::Packed()> task) {
        return std::async(std::launch::deferred, std::move(task));
    };
    joiners.join();
    // Starts the packing without using up any of the wait. The following four updates of 1000 ms
    // stay below five seconds; the fifth reaches them, and the blocking wait runs the deferred
    // task inside that update.
    joiners.table.update(0);
    ASSERT_TRUE(host.packing.has_value());
    for (int i = 0; i < 4; ++i) joiners.table.update(1000);
    EXPECT_TRUE(joiners.peers[0]->all<Snapshot>().empty());
    joiners.table.update(1000);
    EXPECT_EQ(joiners.peers[0]->all<Snapshot>().size(), 1u);
    EXPECT_EQ(joiners.peers[1]->all<Snapshot>().size(), 1u);
}

// Packings that finish only when the test lets them.
struct HeldPackings {
    std::vector<std::packaged_task<HostSession::Packed()>> tasks;

    // The launcher refers to this object, so it has to be alive whenever the host starts a
    // packing. The future belongs to the task just stored and becomes ready only in finish().
    HostSession::Launch launcher() {
        return [this](std::function<HostSession::Packed()> task) {
            tasks.emplace_back(std::move(task));
            return tasks.back().get_future();
        };
    }
    // Runs the tasks on the test's own thread. The results are ready on return, but the host hands
    // them out only in its next update.
    void finish() {
        for (auto& task : tasks) {
            if (task.valid()) task();
        }
        tasks.clear();
    }
};

TEST(HostLateJoin, APeerDroppedDuringItsPackingGetsNothingAndTheOthersTheGame) {
    Joiners joiners;
    HostSession& host = *joiners.table.host;
    HeldPackings held;
    host.launch = held.launcher();
    joiners.join();
    joiners.table.update(16);
    ASSERT_TRUE(host.packing.has_value());
    ASSERT_EQ(host.peers.size(), 2u);
    // The link is cut while the packing is held, so the host removes the first peer and the
    // packing goes on for the second alone. From then on host.peers[0] is the second newcomer.
    joiners.table.network.cut(joiners.table.links[0]);
    joiners.table.update(16);
    EXPECT_EQ(host.peers.size(), 1u);
    held.finish();
    joiners.table.update(16);
    EXPECT_FALSE(host.packing.has_value());
    EXPECT_TRUE(joiners.peers[0]->all<Snapshot>().empty());
    EXPECT_EQ(joiners.peers[1]->all<Snapshot>().size(), 1u);
    EXPECT_EQ(host.peers[0]->state, 1);
}

TEST(HostLateJoin, APeerJoiningDuringAPackingGetsTheNextOne) {
    Table table;
    HostSession& host = *table.host;
    HeldPackings held;
    host.launch = held.launcher();
    const auto newcomer = [&table](const std::string& name) -> ScriptedPeer& {
        auto connection = table.network.connect("h", "10.0.2." + std::to_string(table.peers.size() + 2));
        table.links.push_back(connection.link);
        table.peers.push_back(std::make_unique<ScriptedPeer>(std::move(connection.transport)));
        table.peers.back()->send(HelloBuilder{}.fingerprint(kGamePrint).name(name));
        return *table.peers.back();
    };
    ScriptedPeer& first = newcomer("Ada");
    table.update(16);
    ASSERT_TRUE(host.packing.has_value());
    // The frame is fixed when the packing starts. The snapshot still shows this one although the
    // game runs for another 500 ms before the packing finishes.
    const std::uint64_t first_frame = host.packing->frame;
    for (int i = 0; i < 10; ++i) table.update(50);
    ScriptedPeer& second = newcomer("Bo");
    table.update(50);
    ASSERT_EQ(host.peers.size(), 2u);
    // needs_game without awaits_snapshot is a peer that the current packing does not serve. Bo
    // came after its frame was taken, so no second task is launched until the first is delivered.
    EXPECT_TRUE(host.peers[1]->needs_game) << "waits for the next packing";
    EXPECT_FALSE(host.peers[1]->awaits_snapshot);
    EXPECT_EQ(held.tasks.size(), 1u);
    held.finish();
    table.update(50);
    ASSERT_EQ(first.all<Snapshot>().size(), 1u);
    EXPECT_EQ(first.all<Snapshot>()[0].frame, first_frame);
    EXPECT_TRUE(second.all<Snapshot>().empty());
    // The first delivered, the next one starts at once: the credit allows it.
    ASSERT_TRUE(host.packing.has_value());
    EXPECT_GT(host.packing->frame, first_frame);
    EXPECT_TRUE(host.peers[1]->awaits_snapshot);
    held.finish();
    table.update(50);
    ASSERT_EQ(second.all<Snapshot>().size(), 1u);
    EXPECT_GT(second.all<Snapshot>()[0].frame, first_frame);
    EXPECT_EQ(first.all<Snapshot>().size(), 1u);
    ASSERT_FALSE(second.all<Turn>().empty());
    EXPECT_EQ(second.all<Turn>()[0].first, second.all<Snapshot>()[0].frame);
}

// Bo comes while the lobby's spacing holds its broadcast back, and his game
// is packed at once: the lobby, which says that the game runs and where he
// sits, still reaches him before the game.
TEST(HostLateJoin, ANewcomerHasTheLobbyBeforeItsGameThoughTheSpacingHoldsTheBroadcast) {
    Table table;
    HostSession& host = *table.host;
    HeldPackings held;
    host.launch = held.launcher();
    const auto newcomer = [&table](const std::string& name) -> ScriptedPeer& {
        auto connection = table.network.connect("h", "10.0.3." + std::to_string(table.peers.size() + 2));
        table.links.push_back(connection.link);
        table.peers.push_back(std::make_unique<ScriptedPeer>(std::move(connection.transport)));
        table.peers.back()->send(HelloBuilder{}.fingerprint(kGamePrint).name(name));
        return *table.peers.back();
    };
    ScriptedPeer& first = newcomer("Ada");
    table.update(16);
    held.finish();
    table.update(16);
    ASSERT_EQ(first.all<Snapshot>().size(), 1u);
    ScriptedPeer& second = newcomer("Bo");
    table.update(16);
    held.finish();
    table.update(16);
    // Checked so that the test proves something: had the broadcast already gone out, Bo would have
    // the lobby before his game in any case.
    ASSERT_TRUE(host.lobby_dirty) << "the broadcast is still held back";
    ASSERT_EQ(second.all<Snapshot>().size(), 1u);
    const auto snapshot = std::find_if(second.received.begin(), second.received.end(),
                                       [](const Message& m) { return std::holds_alternative<Snapshot>(m); });
    // Searches only up to the snapshot, so a lobby that arrived after the game does not count; the
    // search then ends on the snapshot itself.
    const auto lobby = std::find_if(second.received.begin(), snapshot,
                                    [](const Message& m) { return std::holds_alternative<Lobby>(m); });
    ASSERT_TRUE(lobby != snapshot) << "no lobby before the game";
    const Lobby& told = std::get<Lobby>(*lobby);
    EXPECT_TRUE(told.running);
    const std::uint8_t seat = host.peers.at(1)->seat;
    ASSERT_LT(seat, told.seats.size());
    EXPECT_EQ(told.seats[seat].name, "Bo");
    // The lobby goes to the others at its time, as before.
    for (int i = 0; i < 10; ++i) table.update(16);
    EXPECT_FALSE(host.lobby_dirty);
    EXPECT_EQ(first.last<Lobby>().value().seats[seat].name, "Bo");
}

TEST(HostLateJoin, PackingsStartAtMostOnceASecondOnAverage) {
    Table table;
    HostSession& host = *table.host;
    int launched = 0;
    // Runs the task at once and returns a finished future, so the time a packing takes does not
    // limit the count: only the credit does.
    host.launch = [&launched](std::function<HostSession::Packed()> task) {
        ++launched;
        std::promise<HostSession::Packed> done;
        done.set_value(task());
        return done.get_future();
    };
    table.running_peer(1);
    table.host->packing_credit = 4000;
    // The peer needs the game anew in every update, as if it kept diverging.
    for (std::uint32_t spent = 0; spent < 20000; spent += 100) {
        host.peers[0]->needs_game = true;
        table.update(100);
    }
    // Four packings of the first credit, then one per second.
    EXPECT_GE(launched, 23);
    EXPECT_LE(launched, 24);
    EXPECT_LE(host.packing_credit, 1000u);

    // A long pause adds at most the full credit.
    launched = 0;
    // Nobody asks for the game during the pause, so nothing is spent. The 60000 ms fill the credit
    // only to its limit of 4000, and the eight requests after it, with no time passing, get four
    // packings.
    host.peers[0]->needs_game = false;
    table.update(60000);
    EXPECT_EQ(host.packing_credit, 4000u);
    for (int i = 0; i < 8; ++i) {
        host.peers[0]->needs_game = true;
        table.update(0);
    }
    EXPECT_EQ(launched, 4);
}

TEST(HostLateJoin, LoadProgressCountsOnlyWhileLoading) {
    Table table;
    table.running_peer(1);
    HostSession::Peer& peer = table.record(0);
    // The peer is running, so the report is ignored and its percentage stays 0. Once it is
    // loading, the same report is taken, ends its idle time and has the member list sent soon.
    table.host->load_progress(peer, LoadProgress{40});
    EXPECT_EQ(peer.percent, 0);
    peer.state = 1;
    peer.load_idle_ms = 900;
    table.host->load_progress(peer, LoadProgress{40});
    EXPECT_EQ(peer.percent, 40);
    EXPECT_EQ(peer.load_idle_ms, 0u);
    EXPECT_TRUE(table.host->roster_soon);
}

// --- chat -------------------------------------------------------------------------------------

TEST(HostChat, APrivateLineReachesThePlayedSeatsAndNamesTheOthers) {
    Table table;
    HostSession& host = *table.host;
    ScriptedPeer& sender = table.running_peer(1);
    ScriptedPeer& watcher = table.running_peer(kNoSeat);
    (void)host.take_events();
    // Seat and name are false on purpose: the host replaces them with the sender's own, 1 and P1,
    // and turns the control character into a space. Of the recipients the repeated 2, the 255 and
    // the sender's own seat fall away.
    Chat line{7, "Someone", std::string("hi\x01there", 8), false, {2, 2, 0, 7, 255, 1}, {}};
    host.chat(table.record(0), line);
    host.transport->flush();
    sender.poll();
    watcher.poll();
    // Only seat 0, the host's, is played by somebody else. Seat 2 is a computer and 7 does not
    // exist, so both are named as not reached. The sender gets a copy of the line as it was kept.
    const Chat kept{1, "P1", "hi there", false, {0}, {2, 7}};
    EXPECT_EQ(sender.all<Chat>(), (std::vector<Chat>{kept}));
    EXPECT_TRUE(watcher.all<Chat>().empty());
    const std::vector<SessionEvent> events = host.take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, SessionEvent::Kind::Chat);
    EXPECT_EQ(events[0].text, "hi there");
    EXPECT_EQ(events[0].seat, 1);
}

TEST(HostChat, SpectatorsSpeakWhenAllowedAndNobodyMoreThanFiveLinesASecond) {
    for (const bool allowed : {true, false}) {
        SessionConfig config;
        config.spectator_chat = allowed;
        Table table(config);
        HostSession& host = *table.host;
        ScriptedPeer& player = table.running_peer(1);
        table.running_peer(kNoSeat);
        host.chat(table.record(1), Chat{kNoSeat, "", "look", true, {}, {}});
        // No time passes between the six lines, so the sixth is over the limit and is dropped.
        for (int i = 0; i < 6; ++i) host.chat(table.record(0), Chat{1, "", "line", true, {}, {}});
        host.say("", {});
        // The empty line before this is not sent at all, and this one is cut to 200 characters.
        host.say(std::string(300, 'x'), {});
        host.transport->flush();
        player.poll();
        const std::vector<Chat> got = player.all<Chat>();
        // The spectator's line if allowed, five of the player's six, and the host's long one:
        // seven in all, or six without the spectator.
        ASSERT_EQ(got.size(), (allowed ? 1u : 0u) + 5u + 1u) << allowed;
        EXPECT_EQ(got.back().text.size(), 200u);
        EXPECT_EQ(got.back().seat, 0);
        EXPECT_EQ(got.front().text, allowed ? "look" : "line");
    }
}

}  // namespace
}  // namespace tavro::net::lockstep_host_test
