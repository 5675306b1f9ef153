// The hosting side over an in-memory network, the test playing the peers by
// hand with raw messages: making the host, the lobby and member list, seats
// and tokens, reservations and bans, and the handshake that admits or
// refuses every newcomer, the content packages it sends newcomers, and the
// next host kept ready to take over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/mod_package.h"
#include "assets/received_packages.h"
#include "halvkit/core/files.h"
#include "net/client_session.h"
#include "net/codec.h"
#include "net/host_session.h"
#include "net/identity.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/net/memory_network.h"
#include "tests/net/scripted_host.h"
#include "tests/net/scripted_peer.h"
#include "tests/support/temp_folder.h"

namespace tavro::net {
namespace {

using fixture::HelloBuilder;
using fixture::ScriptedPeer;
using Kind = LobbySeat::Kind;

// The fingerprint given to the hosts made here and to the Hello messages that should pass; a Hello
// with another one, such as 1 in the handshake table, is refused with OtherGameData.
constexpr std::uint64_t kPrint = 0xF00D;

// Draws 1001, 1002, … so that tokens and the salt are known.
HostSession::Draw counting_draw(std::uint64_t first = 1001) {
    // The counter lives on the heap behind a shared pointer, so copies of the returned function go
    // on drawing from one sequence. A counter held by value would start again in each copy and
    // could hand out the same token twice.
    auto next = std::make_shared<std::uint64_t>(first);
    return [next] { return (*next)++; };
}

// A lobby of `count` open seats with banners 1, 2, … and those banners listed.
Lobby open_lobby(std::size_t count) {
    Lobby lobby;
    lobby.name = "Isles";
    for (std::size_t i = 0; i < count; ++i) {
        LobbySeat seat;
        // Seat i gets banner i + 1, so the banner tests can be read off directly: four seats start
        // with banners 1, 2, 3 and 4. The seat's kind is left at its default, which the tests
        // expect to be Open.
        seat.banner = static_cast<std::uint16_t>(i + 1);
        lobby.seats.push_back(seat);
        lobby.banners.push_back(static_cast<std::uint16_t>(i + 1));
    }
    return lobby;
}

sim::Player player_of(sim::PlayerKind kind, sim::PlayerState state, std::uint16_t colour,
                      std::uint64_t id = 0) {
    sim::Player player;
    player.kind = kind;
    player.state = state;
    player.colour = colour;
    // The id is stored as it is given. A party meant to belong to player 77 must therefore be
    // passed player_verifier(77), the form in which the host compares owners, and 0 leaves the
    // party without an owner.
    player.player_id = id;
    return player;
}

// A running game of six parties: the host's person (0), an active computer
// (1), a defeated computer (2), another party (3), an active person (4)
// owned by player 77, and a person who left (5).
struct SmallWorld {
    sim::World world{32, 32};
    assets::BuildingTable buildings;
    assets::FigureTable figures;
    // Declared last so that it is destroyed first, while the world and the two tables it was made
    // from still exist.
    std::unique_ptr<sim::Simulation> simulation;

    explicit SmallWorld(std::uint64_t host_id = 0) {
        using sim::PlayerKind;
        using sim::PlayerState;
        // The position in this list is the seat number the tests use later, and the colours 10 to
        // 15 follow it, so seat 4 must show banner 14. The host's party takes its owner mark from
        // the constructor, which lets a test choose whether it already matches.
        world.players = {player_of(PlayerKind::human, PlayerState::active, 10, host_id),
                         player_of(PlayerKind::computer, PlayerState::active, 11),
                         player_of(PlayerKind::computer, PlayerState::defeated, 12),
                         player_of(PlayerKind::nobody, PlayerState::active, 13),
                         player_of(PlayerKind::human, PlayerState::active, 14, player_verifier(77)),
                         player_of(PlayerKind::human, PlayerState::gone, 15)};
        simulation = std::make_unique<sim::Simulation>(world, buildings, figures, sim::Rules{});
    }
};

// A host over the in-memory network and the peers the test plays.
struct Hosting {
    // A test calls open for a lobby or run for a running game, then connects peers and drives both
    // sides through update. The network is the first member and so is destroyed last, after the
    // host and the peers that talk over it.
    fixture::MemoryNetwork network;
    // Null until open or run has been called, and update and join use it without checking. A test
    // that resets the host must poll the peers itself afterwards.
    std::unique_ptr<HostSession> host;
    std::vector<std::unique_ptr<ScriptedPeer>> peers;
    // Runs parallel to the peers above: links[i] is the connection of peers[i], which a test cuts
    // to make that peer drop. The host's own peer list shrinks when somebody leaves, so after a
    // drop its indexes no longer match these.
    std::vector<std::size_t> links;

    void open(Lobby lobby = open_lobby(4), std::uint8_t seat = 0, SessionConfig config = {}) {
        // Each host gets a fresh counting_draw, so its draws begin at 1001 whatever ran before.
        // Seat 0 is the default for the host, which is why the first plain newcomer lands on seat
        // 1.
        host = std::make_unique<HostSession>(network.listen("h"), std::move(lobby), seat, "Hosta", kPrint,
                                             std::move(config), counting_draw());
    }
    void run(SmallWorld& game, std::uint8_t seat = 0, SessionConfig config = {}) {
        // The host works on the caller's simulation and tables rather than its own, so the
        // SmallWorld has to outlive it. The tests declare the game before the Hosting, which makes
        // it go last.
        host = std::make_unique<HostSession>(network.listen("h"), *game.simulation, game.buildings, seat,
                                             "Hosta", kPrint, std::move(config), counting_draw());
    }
    ScriptedPeer& connect(std::string address = {}) {
        // Peers without an address of their own get distinct ones numbered from 2: the first peer
        // ends in 2, the next in 3. A ban on one of them then does not touch the others.
        if (address.empty()) address = "10.0.0." + std::to_string(peers.size() + 2);
        auto connection = network.connect("h", address);
        links.push_back(connection.link);
        // The peers are held by pointer so that the reference returned here stays valid when the
        // vector grows. Tests keep such references while further guests connect.
        peers.push_back(std::make_unique<ScriptedPeer>(std::move(connection.transport)));
        return *peers.back();
    }
    void update(std::uint32_t ms = 16) {
        // The host goes first and the peers read afterwards, so whatever the host sends in this
        // update has arrived when the call returns. A message a peer sends between updates is read
        // by the host in the next one.
        host->update(ms, {});
        for (auto& peer : peers) peer->poll();
    }
    // Connects, says hello and lets the host answer.
    ScriptedPeer& join(const Hello& hello, std::string address = {}) {
        ScriptedPeer& peer = connect(std::move(address));
        peer.send(hello);
        // This update lets the default 16 ms pass, so joining also moves the host's timers. Tests
        // that count milliseconds have to add it.
        update();
        return peer;
    }
    ScriptedPeer& join_named(std::string name, std::uint8_t seat = kNoSeat) {
        return join(HelloBuilder{}.fingerprint(kPrint).name(std::move(name)).seat(seat));
    }
    HostSession::Peer& peer_record(std::size_t index) { return *host->peers.at(index); }
};

std::uint8_t welcomed_seat(const ScriptedPeer& peer) {
    // Looks at the latest Welcome, as a peer gets another one whenever its seat changes.
    const std::optional<Welcome> welcome = peer.last<Welcome>();
    // 254 stands for no Welcome at all. It must differ from kNoSeat, which is what a Welcome to a
    // spectator carries.
    return welcome ? welcome->seat : 254;
}

std::vector<Kind> kinds_of(const Lobby& lobby) {
    std::vector<Kind> out;
    for (const LobbySeat& seat : lobby.seats) out.push_back(seat.kind);
    return out;
}

// Orders of the host's own making in the frames it holds and the open
// frame, by kind: an update of a running game closes frames ahead.
template <typename T>
std::vector<T> open_orders(const HostSession& host) {
    std::vector<T> out;
    const auto take = [&out](const std::vector<sim::Command>& orders) {
        for (const sim::Command& order : orders) {
            if (const T* t = std::get_if<T>(&order)) out.push_back(*t);
        }
    };
    // The held frames come first, front to back, and the open frame last. Tests compare the whole
    // vector, so this order matters as much as the contents.
    for (const HostSession::Frame& held : host.frames) take(held.commands);
    take(host.open_frame);
    return out;
}

// Every seat listed once per list, no two admitted peers (or a peer and the
// host) on one seat, token values unique.
void expect_seat_invariants(const HostSession& host) {
    // The list is taken by value because it gets sorted, which brings equal seats side by side: 4,
    // 1, 4 becomes 1, 4, 4 and adjacent_find stops at the pair. The host's own list keeps its
    // order.
    const auto once = [](std::vector<std::uint8_t> seats, const char* list) {
        std::sort(seats.begin(), seats.end());
        EXPECT_EQ(std::adjacent_find(seats.begin(), seats.end()), seats.end()) << list;
    };
    std::vector<std::uint8_t> seats;
    std::vector<std::uint64_t> values;
    for (const auto& [s, token] : host.tokens) {
        // Seats and token values are checked separately: a seat may have one token at most, and a
        // token must lead to one seat, or a returning person could be given somebody else's.
        seats.push_back(s);
        values.push_back(token);
    }
    once(seats, "tokens");
    std::sort(values.begin(), values.end());
    EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end()) << "token values";
    seats.clear();
    for (const SeatToken& check : host.inherited) seats.push_back(check.seat);
    once(seats, "inherited");
    seats.clear();
    for (const auto& entry : host.vacant) seats.push_back(entry.first);
    once(seats, "vacant");
    seats.clear();
    for (const auto& entry : host.reservations) seats.push_back(entry.first);
    once(seats, "reservations");
    once(host.computer_seats, "computer seats");
    seats.clear();
    // A watching host has no seat to count. Spectators are left out for the same reason, since any
    // number of them share kNoSeat.
    if (host.seat != kNoSeat) seats.push_back(host.seat);
    for (const auto& peer : host.peers) {
        // A peer that is closing has already lost its claim, so its seat may belong to somebody
        // else by now without counting as held twice.
        if (peer->admitted && !peer->closing && peer->seat != kNoSeat) seats.push_back(peer->seat);
    }
    once(seats, "occupied seats");
}

// --- random numbers ----------------------------------------------------------------

TEST(HostRandom, TokensAreNeverZeroAndANoDeviceFailsTheHost) {
    // The two zeros must be thrown away before 42 becomes the salt. The list holds nothing beyond
    // that, and at() throws if the constructor draws a fourth time.
    std::vector<std::uint64_t> draws = {0, 0, 42};
    std::size_t next = 0;
    Hosting hosting;
    hosting.host = std::make_unique<HostSession>(hosting.network.listen("h"), open_lobby(2), 0, "H", kPrint,
                                                 SessionConfig{}, [&] { return draws.at(next++); });
    EXPECT_EQ(hosting.host->salt, 42u);

    // The call is missing and so is the device: no host.
    const RandomCall missing = [](void*, std::size_t, unsigned) -> long {
        // Answers as a kernel without this system call does. The device path given with it does
        // not exist either, so both sources of random numbers fail.
        errno = ENOSYS;
        return -1;
    };
    // The function reports the failure by throwing instead of returning some number. The next
    // check shows the same exception leaving the constructor, which draws its salt while the host
    // is being made.
    EXPECT_THROW(system_random_from(missing, "/nonexistent/urandom"), std::system_error);
    fixture::MemoryNetwork network;
    EXPECT_THROW(HostSession(network.listen("h2"), open_lobby(2), 0, "H", kPrint, SessionConfig{},
                             [missing] { return system_random_from(missing, "/nonexistent/urandom"); }),
                 std::system_error);

    // Short and interrupted reads are carried on.
    static int calls = 0;
    // A static keeps its value when the test is repeated in one process, so the count is set back
    // for the odd calls to be the failing ones again.
    calls = 0;
    const RandomCall halting = [](void* buffer, std::size_t, unsigned) -> long {
        // Odd calls fail with EINTR and even ones deliver a single byte. The eight bytes of the
        // result therefore take sixteen calls, and the value is 07 eight times over only if the
        // reader retries and continues behind the bytes it already has.
        if (++calls % 2 == 1) {
            errno = EINTR;
            return -1;
        }
        *static_cast<std::uint8_t*>(buffer) = 7;
        return 1;
    };
    EXPECT_EQ(system_random_from(halting, "/nonexistent/urandom"), 0x0707070707070707u);
    // Two real draws of 64 bits are equal with a chance of one in 2^64, so this can be treated as
    // certain.
    EXPECT_NE(system_random(), system_random());
}

// --- making the host ----------------------------------------------------------------

TEST(HostSession, HostingARunningGameMakesASeatPerParty) {
    const struct {
        const char* what;
        // The order is expected when the host has a player id and the party's mark is not its
        // verifier. Without an id there is nothing to write, and with a matching mark nothing to
        // change.
        std::uint64_t config_player;
        std::uint64_t world_mark;  // the host party's owner mark in the world
        bool control_order;
    } cases[] = {
        {"no player id", 0, 0, false},
        {"a player id the party lacks", 5, 0, true},
        {"a player id the party has", 5, player_verifier(5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The mark goes into the world before the host is made, as the constructor compares it
        // with the configured player and issues its order there; no update follows.
        SmallWorld game(c.world_mark);
        Hosting hosting;
        SessionConfig config;
        config.player = c.config_player;
        hosting.run(game, 0, config);
        const HostSession& host = *hosting.host;
        EXPECT_TRUE(host.lobby.running);
        // Party by party: the host's person is seated, the active computer's seat is open for a
        // guest, the defeated one is blocked, the party of neither kind is fixed, the active
        // person's seat waits for its owner, and the seat of the one who left is blocked.
        EXPECT_EQ(kinds_of(host.lobby), (std::vector<Kind>{Kind::Person, Kind::Open, Kind::Blocked,
                                                           Kind::Fixed, Kind::Open, Kind::Blocked}));
        EXPECT_EQ(host.lobby.seats[0].name, "Hosta");
        EXPECT_TRUE(host.lobby.seats[0].ready);
        EXPECT_EQ(host.lobby.seats[4].banner, 14);
        // Lists the seat the computer is playing now. Seat 2 was a computer's too, but it is
        // defeated and so not included.
        EXPECT_EQ(host.computer_seats, std::vector<std::uint8_t>{1});
        EXPECT_EQ(host.seat, 0);
        EXPECT_EQ(host.delay, host.config.min_lead);
        const std::vector<sim::PlayerControl> control = open_orders<sim::PlayerControl>(host);
        if (c.control_order) {
            ASSERT_EQ(control.size(), 1u);
            // The fields are the seat, whether the computer plays it, and the owner's mark. The
            // mark is cast because the order stores it signed, and braces refuse an implicit
            // narrowing.
            EXPECT_EQ(control[0],
                      (sim::PlayerControl{0, false, static_cast<std::int64_t>(player_verifier(5))}));
        } else {
            EXPECT_TRUE(control.empty());
        }
        EXPECT_EQ(host.members.size(), 1u);
        EXPECT_TRUE(host.members[0].host);
    }
}

TEST(HostSession, OpeningALobbyCutsWhatTheCodecCannotCarry) {
    // A seat number is one byte and 255 means no seat, so at most 255 seats, numbered 0 to 254,
    // can be addressed. The other 45 are cut off.
    Lobby lobby = open_lobby(300);
    // Nobody is connected yet, so a seat handed in as a person's cannot be right: it is opened and
    // loses its name and readiness. The computer's seat 5 below is kept as it is.
    lobby.seats[3].kind = Kind::Person;
    lobby.seats[3].name = "Ghost";
    lobby.seats[3].ready = true;
    lobby.seats[5].kind = Kind::Computer;
    lobby.name = std::string(70, 'n');
    lobby.summary = std::string(65, 's');
    // One byte above the limit of 65536. Names and summaries are shortened to what fits, but the
    // setup is dropped as a whole.
    lobby.setup.assign(65537, 1);
    lobby.banners.resize(2000, 9);
    // A lobby handed in as running is still hosted as a lobby: the flag is cleared and the host
    // has no simulation.
    lobby.running = true;
    Hosting hosting;
    hosting.host = std::make_unique<HostSession>(hosting.network.listen("h"), lobby, 2, std::string(50, 'h'),
                                                 kPrint, SessionConfig{}, counting_draw());
    const HostSession& host = *hosting.host;
    EXPECT_EQ(host.lobby.seats.size(), 255u);
    EXPECT_EQ(host.lobby.banners.size(), 1024u);
    EXPECT_FALSE(host.lobby.running);
    EXPECT_EQ(host.lobby.seats[3].kind, Kind::Open);
    EXPECT_EQ(host.lobby.seats[3].name, "");
    EXPECT_FALSE(host.lobby.seats[3].ready);
    EXPECT_EQ(host.lobby.seats[5].kind, Kind::Computer);
    EXPECT_EQ(host.lobby.name.size(), 64u);
    EXPECT_EQ(host.lobby.summary.size(), 64u);
    EXPECT_TRUE(host.lobby.setup.empty());
    EXPECT_EQ(host.own_name.size(), 40u);
    EXPECT_EQ(host.seat, 2);
    EXPECT_EQ(host.lobby.seats[2].kind, Kind::Person);
    EXPECT_EQ(host.lobby.seats[2].name, host.own_name);
    EXPECT_TRUE(host.lobby.seats[2].ready);
    // Stays empty although seat 5 is of kind Computer; opening a lobby does not fill this list as
    // hosting a running game does.
    EXPECT_TRUE(host.computer_seats.empty());
    EXPECT_TRUE(host.open_frame.empty());
    EXPECT_EQ(host.simulation, nullptr);

    Hosting watching;
    // Three seats are numbered 0 to 2, so 3 is out of range. The host then watches and leaves all
    // three seats open instead of failing.
    watching.open(open_lobby(3), 3);
    EXPECT_EQ(watching.host->seat, kNoSeat);
    EXPECT_EQ(kinds_of(watching.host->lobby), (std::vector<Kind>{Kind::Open, Kind::Open, Kind::Open}));
}

TEST(HostSession, LobbyInfoIsCutAsTheCodecNeeds) {
    Hosting hosting;
    hosting.open();
    hosting.update();
    // Each text limit is tried from one side: 65 letters are cut to 64, exactly 64 stay whole, and
    // a setup of 65536 bytes is still accepted.
    hosting.host->set_lobby_info(std::string(65, 'a'), std::string(64, 'b'),
                                 std::vector<std::uint8_t>(65536, 2));
    EXPECT_EQ(hosting.host->lobby.name, std::string(64, 'a'));
    EXPECT_EQ(hosting.host->lobby.summary, std::string(64, 'b'));
    EXPECT_EQ(hosting.host->lobby.setup.size(), 65536u);
    EXPECT_TRUE(hosting.host->lobby_dirty);
    // One byte more and the setup is emptied, also replacing the valid one set just before.
    hosting.host->set_lobby_info("x", "y", std::vector<std::uint8_t>(65537, 2));
    EXPECT_TRUE(hosting.host->lobby.setup.empty());
}

TEST(HostSession, BannersAreSortedOutPerSeat) {
    const auto seat = [](Kind kind, std::uint16_t banner) {
        LobbySeat s;
        s.kind = kind;
        s.banner = banner;
        return s;
    };
    // In the first case seat 0 keeps 5, seat 1 doubles it and gets the first free banner 3, and
    // seat 2 has the unlisted 9 and gets 7. The fixed seat keeps 5 although that is a double. With
    // the list holding 3 alone, both seats end on 3.
    const struct {
        const char* what;
        std::vector<std::uint16_t> banners;
        std::vector<LobbySeat> seats;
        std::vector<std::uint16_t> expected;
    } cases[] = {
        {"doubles and unlisted banners get free ones",
         {3, 5, 7},
         {seat(Kind::Open, 5), seat(Kind::Open, 5), seat(Kind::Open, 9), seat(Kind::Fixed, 5)},
         {5, 3, 7, 5}},
        {"all in use: the last banner", {3}, {seat(Kind::Open, 1), seat(Kind::Open, 2)}, {3, 3}},
        {"no list: nothing changes", {}, {seat(Kind::Open, 1), seat(Kind::Open, 1)}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lobby lobby;
        lobby.banners = c.banners;
        lobby.seats = c.seats;
        Hosting hosting;
        // The host watches here, so no seat is turned into a person's and the seats stay of the
        // kinds given in the table.
        hosting.open(lobby, kNoSeat);
        std::vector<std::uint16_t> banners;
        for (const LobbySeat& s : hosting.host->lobby.seats) banners.push_back(s.banner);
        EXPECT_EQ(banners, c.expected);
    }
}

TEST(HostSession, TakingOverAClientSessionKeepsItsGameAndSeats) {
    SmallWorld game;
    fixture::MemoryNetwork network;
    fixture::ScriptedHost old_host(network.listen("old"), *game.simulation);
    // The old host is scripted to hand out this seat, so the client's own seat is known in
    // advance. Everything inherited later is sorted by whether it concerns seat 1.
    old_host.next_seat = 1;
    Hello hello = HelloBuilder{}.fingerprint(kPrint).name("Bo").password("pw");
    // The snapshot bytes are ignored and the simulation at hand is returned. That is why the new
    // host can be checked for holding the very same pointer.
    ClientSession client(
        network.connect("old", "10.0.0.2").transport, hello,
        [&game](std::span<const std::uint8_t>) { return game.simulation.get(); }, SessionConfig{});
    // The first update sends the Hello, the old host answers it in its poll, and the second update
    // takes in the Welcome. In another order the client would have no seat at the check below.
    client.update(0, {});
    old_host.poll();
    client.update(0, {});
    ASSERT_EQ(client.seat, 1);

    Lobby lobby = open_lobby(6);
    lobby.running = true;
    lobby.seats[0].kind = Kind::Person;  // the old host
    lobby.seats[1].kind = Kind::Person;  // the client
    lobby.seats[2].kind = Kind::Blocked;
    lobby.seats[4].kind = Kind::Person;  // another guest
    // The rules of play are known to the client from the lobby alone. The new host must copy them
    // into its config, or the game would go on under different rules after the change.
    lobby.join_running = false;
    lobby.spectators = false;
    lobby.computer_takes_over = true;
    lobby.host_speed = true;
    lobby.spectator_chat = false;
    lobby.spectator_speed = true;
    old_host.broadcast(lobby);
    old_host.broadcast(Roster{
        {Member{0, "Old", 0, true, 100}, Member{1, "Bo", 0, false, 100}, Member{4, "Cy", 0, false, 100}},
        1,
        "10.0.0.2",
        false});
    // Of these tokens just the first survives: seat 2 is blocked, seat 1 is the new host's own,
    // seat 3 has an empty check, and seat 40 does not exist. Of the computer seats 5, 2, 1, 5 only
    // one 5 remains, and the old host's seat 0 is added.
    old_host.broadcast(Standby{{SeatToken{4, 9, 99}, SeatToken{2, 9, 98}, SeatToken{1, 9, 97},
                                SeatToken{3, 9, 0}, SeatToken{40, 9, 96}},
                               {5, 2, 1, 5}});
    // The client needs the snapshot at frame 10 before the turn below, which continues from that
    // frame.
    old_host.broadcast(Snapshot{1, 10, 1, false, {1, 2, 3}});
    client.update(0, {});
    ASSERT_NE(client.simulation, nullptr);
    // The turn starts at frame 10 and confirms up to 14, so it covers the frames 10, 11, 12 and
    // 13. The single order belongs to frame 12.
    old_host.broadcast(Turn{10, 14, 2, {FrameCommands{12, {sim::GameSpeedOrder{1, 0, 2}}}}});
    // With a callback that returns false the client takes the turn in but does not play it: its
    // frame stays 10 while 14 is confirmed. This leaves frames that the new host has to inherit
    // unplayed.
    client.update(0, [] { return false; });
    ASSERT_EQ(client.frame, 10u);
    ASSERT_EQ(client.confirmed, 14u);
    ASSERT_FALSE(client.ended);

    fixture::MemoryNetwork next;
    HostSession host(next.listen("new"), client, game.buildings, counting_draw());
    EXPECT_EQ(host.config.password, "pw");
    EXPECT_FALSE(host.config.join_running);
    EXPECT_FALSE(host.config.spectators);
    EXPECT_TRUE(host.config.host_speed);
    EXPECT_FALSE(host.config.spectator_chat);
    EXPECT_TRUE(host.config.spectator_speed);
    EXPECT_EQ(host.own_name, "Bo");
    EXPECT_EQ(host.fingerprint, kPrint);
    EXPECT_EQ(host.simulation, game.simulation.get());
    EXPECT_EQ(host.seat, 1);
    EXPECT_EQ(host.frame, 10u);
    EXPECT_EQ(host.first_frame, 10u);
    // The frames before 14 were already confirmed by the old host, so they count as closed and
    // sent. The new host goes on from there and may not put new orders into them.
    EXPECT_EQ(host.closed, 14u);
    EXPECT_EQ(host.sent, 14u);
    ASSERT_EQ(host.frames.size(), 4u);
    // Index 2 is frame 12, counted from the first held frame 10, and the speed order must have
    // kept its place there.
    EXPECT_EQ(host.frames[2].commands.size(), 1u);
    // Tokens of other open seats with a check; seats other than own and blocked.
    EXPECT_EQ(host.inherited, (std::vector<SeatToken>{SeatToken{4, 9, 99}}));
    EXPECT_EQ(host.computer_seats, (std::vector<std::uint8_t>{5, 0}));
    EXPECT_TRUE(host.lobby.running);
    // Both absent persons, the old host on seat 0 and the guest on seat 4, turn into open seats.
    // The new host sits on seat 1, and the blocked seat stays blocked.
    EXPECT_EQ(kinds_of(host.lobby), (std::vector<Kind>{Kind::Open, Kind::Person, Kind::Blocked, Kind::Open,
                                                       Kind::Open, Kind::Open}));
    EXPECT_EQ(host.lobby.seats[1].name, "Bo");
    EXPECT_TRUE(host.lobby.seats[1].ready);
    // Every person seat waits for its person; the old host's goes to the computer.
    EXPECT_EQ(host.vacant, (std::vector<HostSession::SeatTimer>{{0, 0}, {4, 0}}));
    // The reservation goes to seat 4 alone, as it is the one whose person can prove a token. The
    // old host's seat waits without one and is given to the computer at once by the order checked
    // next.
    EXPECT_EQ(host.reservations, (std::vector<HostSession::SeatTimer>{{4, 60000}}));
    EXPECT_EQ(open_orders<sim::PlayerControl>(host), (std::vector<sim::PlayerControl>{{0, true, 0}}));
    expect_seat_invariants(host);
}

TEST(HostSession, TheRosterNamesTheSuccessorOnlyToSeatedMembers) {
    Hosting hosting;
    hosting.open(open_lobby(6));
    ScriptedPeer& ann = hosting.join_named("Ann", 3);
    ScriptedPeer& bo = hosting.join_named("Bo", 2);
    ScriptedPeer& cy = hosting.join(HelloBuilder{}.fingerprint(kPrint).name("Cy").watch(true));
    ScriptedPeer& di = hosting.join_named("Di", 4);
    // The spectator matters further down, where its roster must lack the address; had Cy been
    // given a seat, that check would test nothing.
    ASSERT_EQ(welcomed_seat(cy), kNoSeat);
    // As if all had the game and run in step; Bo's address is not known.
    for (auto& peer : hosting.host->peers) peer->state = 2;
    // The host's peers are in the order of joining: 0 Ann, 1 Bo, 2 Cy, 3 Di. Bo has the lowest
    // seat but no address to reach him at, Di lags, and Cy has no seat, which leaves Ann on seat 3
    // as successor.
    hosting.host->peers[1]->address.clear();
    hosting.host->peers[3]->lagging = true;
    // Asks for the roster in the next update instead of waiting for its usual time, so the changes
    // made by hand above are seen at once.
    hosting.host->roster_now = true;
    hosting.update();
    EXPECT_EQ(hosting.host->successor, 3);
    EXPECT_EQ(hosting.host->successor_address, "10.0.0.2");
    const Roster seated = *ann.last<Roster>();
    EXPECT_EQ(seated.successor, 3);
    EXPECT_EQ(seated.address, "10.0.0.2");
    EXPECT_EQ(*bo.last<Roster>(), seated);
    const Roster watched = *cy.last<Roster>();
    EXPECT_EQ(watched.successor, 3);
    // The spectator learns who the successor is, and gets the same member list, but not where to
    // find it.
    EXPECT_EQ(watched.address, "");
    EXPECT_EQ(watched.members, seated.members);
    ASSERT_EQ(seated.members.size(), 5u);
    // The host comes first and the peers follow in the order of joining. Di's third field is 2 as
    // she lags, where the host's is 0.
    EXPECT_EQ(seated.members[0], (Member{0, "Hosta", 0, true, 100}));
    EXPECT_EQ(seated.members[4], (Member{4, "Di", 2, false, 100}));
    EXPECT_EQ(hosting.host->member_peers, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    (void)di;
}

TEST(HostSession, TheLobbyGoesOutAtMostEveryTenthOfASecondAndAfterEveryChange) {
    Hosting hosting;
    hosting.open();
    ScriptedPeer& ann = hosting.join_named("Ann");
    EXPECT_EQ(ann.all<Lobby>().size(), 1u);
    const auto lobbies = [&ann] { return ann.all<Lobby>().size(); };
    hosting.host->set_lobby_info("A", "", {});
    // After 40 and another 40 ms only 80 have passed since the lobby went out with Ann's
    // admission, so both changes wait. The next 20 ms complete the 100, and a single lobby goes
    // out with the later name B; A is never seen.
    hosting.update(40);
    EXPECT_EQ(lobbies(), 1u);
    hosting.host->set_lobby_info("B", "", {});
    hosting.update(40);
    EXPECT_EQ(lobbies(), 1u);
    hosting.update(20);
    EXPECT_EQ(lobbies(), 2u);
    EXPECT_EQ(ann.last<Lobby>().value().name, "B");
    EXPECT_EQ(ann.last<Lobby>().value().seats[1].name, "Ann");
    // Time alone sends nothing: without a change the lobby stays unsent however long the pause is.
    // The change that follows then goes out after 1 ms, as the spacing has long passed.
    hosting.update(500);
    EXPECT_EQ(lobbies(), 2u);
    hosting.host->set_lobby_info("C", "", {});
    hosting.update(1);
    EXPECT_EQ(lobbies(), 3u);
    const auto changes =
        std::count_if(hosting.host->events.begin(), hosting.host->events.end(),
                      [](const SessionEvent& e) { return e.kind == SessionEvent::Kind::LobbyChanged; });
    // One event for each lobby sent, not for each change: Ann's joining, B and C. The name A was
    // overwritten before it went out.
    EXPECT_EQ(changes, 3);
}

TEST(HostSession, LeavingTellsEveryPeerWhereTheGameGoes) {
    Hosting hosting;
    hosting.open();
    ScriptedPeer& ann = hosting.join_named("Ann");
    ScriptedPeer& cy = hosting.join(HelloBuilder{}.fingerprint(kPrint).name("Cy").watch(true));
    ScriptedPeer& late = hosting.connect();
    hosting.update();
    // Set by hand, since nobody here has the game and so no successor would be chosen.
    hosting.host->successor_address = "10.0.0.2";
    // Destroying the host is what says goodbye. The peers are polled directly afterwards because
    // Hosting::update would use the pointer that is now null.
    hosting.host.reset();
    for (auto& peer : hosting.peers) peer->poll();
    EXPECT_EQ(ann.last<HostLeaving>(), (HostLeaving{"10.0.0.2"}));
    EXPECT_EQ(cy.last<HostLeaving>(), (HostLeaving{"10.0.0.2"}));
    // The connection that never said Hello is closed like the others, but it is not told where the
    // game goes.
    EXPECT_FALSE(late.last<HostLeaving>());
    for (auto& peer : hosting.peers) EXPECT_TRUE(peer->disconnected);
}

// --- seats ---------------------------------------------------------------------------

TEST(HostSeats, AFreeSeatIsTheWishedOneThenOneOfTheOwnerThenAny) {
    Hosting hosting;
    Lobby lobby = open_lobby(5);
    lobby.seats[1].owner = 500;
    lobby.seats[3].owner = 600;
    hosting.open(lobby, 0);
    HostSession& host = *hosting.host;
    EXPECT_EQ(host.free_seat(1, 600), 1);  // wished and free, though another owner's
    EXPECT_EQ(host.free_seat(0, 600), 2);  // the host's seat: the first seat without an owner
    EXPECT_EQ(host.free_seat(255, 600), 2);
    // With seat 2 blocked and seat 4 the computer's, only seats 1 and 3 are left, and both have an
    // owner. This separates the last two choices: 600 gets its own seat 3, while 700 owns none and
    // gets the first free one.
    host.lobby.seats[2].kind = Kind::Blocked;
    host.lobby.seats[4].kind = Kind::Computer;
    EXPECT_EQ(host.free_seat(0, 600), 3);  // then the owner's own
    EXPECT_EQ(host.free_seat(0, 700), 1);  // then any free seat
    EXPECT_EQ(host.seat_of_owner(500), 1);
    // An owner of 0 means none. Seats 0, 2 and 4 have that value, and a newcomer without a player
    // id must not be matched to them.
    EXPECT_EQ(host.seat_of_owner(0), kNoSeat);

    // A reservation without a token does not block the seat; with one it does.
    host.reserve(1, 1000);
    EXPECT_FALSE(host.reserved(1));
    EXPECT_EQ(host.free_seat(1, 0), 1);
    // The first call for a seat draws its token and keeps it. From then on somebody can prove a
    // claim to the seat, and the reservation made above takes effect.
    host.token_of(1);
    EXPECT_TRUE(host.reserved(1));
    EXPECT_EQ(host.free_seat(1, 0), 3);
    // Forgetting the token removes the reservation along with it, as nobody could redeem it any
    // more.
    host.forget_token(1);
    EXPECT_TRUE(host.reservations.empty());
    EXPECT_EQ(host.free_seat(1, 0), 1);
    EXPECT_EQ(host.owner_of(3), 600u);
    EXPECT_EQ(host.owner_of(200), 0u);
}

TEST(HostSeats, TokensAreStablePerSeatAndUnique) {
    Hosting hosting;
    hosting.open(open_lobby(4));
    HostSession& host = *hosting.host;
    // Seat 1 takes the first 5. Its second call draws nothing, and seat 2 then uses up 5, 5 and 6.
    // The four values are exactly enough, so one draw too many would throw in at().
    std::vector<std::uint64_t> draws = {5, 5, 5, 6};
    std::size_t next = 0;
    host.draw = [&] { return draws.at(next++); };
    host.standby_dirty = false;
    EXPECT_EQ(host.token_of(1), 5u);
    EXPECT_TRUE(host.standby_dirty);
    EXPECT_EQ(host.token_of(1), 5u);
    EXPECT_EQ(host.token_of(2), 6u);  // 5 twice more, as seat 1 has it
    // Cleared by hand to see which call sets it again. Forgetting seat 3, which has no token,
    // changes nothing for the successor; forgetting seat 1 does.
    host.standby_dirty = false;
    host.forget_token(3);
    EXPECT_FALSE(host.standby_dirty);
    host.forget_token(1);
    EXPECT_TRUE(host.standby_dirty);
    // The lambda refers to this vector, so the new value is found by the next draw. Seat 1 must
    // get it rather than its old 5, as a forgotten token may not come back.
    draws.push_back(8);
    EXPECT_EQ(host.token_of(1), 8u);
    expect_seat_invariants(host);
}

TEST(HostSeats, TheHostMovesAndKicksWithinTheRules) {
    Hosting hosting;
    hosting.open(open_lobby(4), 0);
    ScriptedPeer& ann = hosting.join_named("Ann", 1);
    HostSession& host = *hosting.host;
    const std::size_t before = ann.received.size();
    // 255 gives the seat up and makes the host a spectator, which also opens the seat for others.
    // Asking again while already watching succeeds without any change.
    EXPECT_TRUE(host.take_seat(255));
    EXPECT_EQ(host.seat, kNoSeat);
    EXPECT_EQ(host.lobby.seats[0].kind, Kind::Open);
    EXPECT_TRUE(host.take_seat(255));
    EXPECT_FALSE(host.take_seat(1));  // Ann's
    EXPECT_TRUE(host.take_seat(2));
    EXPECT_EQ(host.lobby.seats[2].kind, Kind::Person);
    EXPECT_EQ(host.lobby.seats[2].name, "Hosta");
    EXPECT_TRUE(host.lobby.seats[2].ready);
    // None of these calls may hit anybody: nobody sits there, the member is the host itself, the
    // name or the second number is not Ann's, or the index is beyond the list. A kick by member
    // acts only if all three values fit one entry, so a list that changed meanwhile cannot strike
    // the wrong person.
    hosting.host->kick(255);
    hosting.host->kick(3);
    hosting.host->kick_member(0, 2, "Hosta");
    hosting.host->kick_member(1, 1, "Bob");
    hosting.host->kick_member(1, 2, "Ann");
    hosting.host->kick_member(9, 1, "Ann");
    EXPECT_FALSE(host.peers[0]->closing);
    EXPECT_TRUE(host.banned_addresses.empty());
    EXPECT_EQ(ann.received.size(), before);  // none of it was sent to Ann
    EXPECT_FALSE(host.everyone_ready());
    hosting.host->kick_member(1, 1, "Ann");
    EXPECT_TRUE(host.peers[0]->closing);
    // Kicking also bans the address, so the same person cannot simply connect again.
    EXPECT_EQ(host.banned_addresses, std::vector<std::string>{"10.0.0.2"});
}

TEST(HostSeats, SwitchingAnOccupiedSeatMovesItsPersonAway) {
    for (const bool spectators : {true, false}) {
        SCOPED_TRACE(spectators ? "with spectators" : "without spectators");
        Hosting hosting;
        SessionConfig config;
        config.spectators = spectators;
        hosting.open(open_lobby(3), 0, config);
        ScriptedPeer& ann = hosting.join_named("Ann", 1);
        const std::uint64_t token = ann.last<Welcome>().value().token;
        // Ann is not moved to seat 2 although it is open: she becomes a spectator, or is refused
        // with NoFreeSeat where the host admits none.
        hosting.host->set_seat(1, Kind::Computer);
        hosting.update();
        EXPECT_EQ(hosting.host->lobby.seats[1].kind, Kind::Computer);
        if (spectators) {
            EXPECT_EQ(ann.last<Welcome>(), (Welcome{kProtocol, kNoSeat, 0}));
            EXPECT_EQ(hosting.host->peers[0]->seat, kNoSeat);
        } else {
            EXPECT_EQ(ann.refusal(), RefuseReason::NoFreeSeat);
            EXPECT_TRUE(ann.disconnected);
        }
        // A seat the host closes never takes its old token again.
        EXPECT_EQ(hosting.host->seat_of_token(HelloBuilder{}.token(token)), kNoSeat);
        // No effect: own seat, a person or fixed kind, a seat out of range.
        hosting.host->set_seat(0, Kind::Blocked);
        hosting.host->set_seat(2, Kind::Person);
        hosting.host->set_seat(7, Kind::Blocked);
        EXPECT_EQ(kinds_of(hosting.host->lobby),
                  (std::vector<Kind>{Kind::Person, Kind::Computer, Kind::Open}));
    }
}

TEST(HostSeats, BannersSwapWithSeatsNoPersonHolds) {
    Hosting hosting;
    Lobby lobby = open_lobby(4);
    lobby.banners.push_back(9);
    lobby.seats[3].kind = Kind::Fixed;
    hosting.open(lobby, 0);
    ScriptedPeer& ann = hosting.join_named("Ann", 1);
    HostSession& host = *hosting.host;
    const auto banners = [&host] {
        std::vector<std::uint16_t> out;
        for (const LobbySeat& s : host.lobby.seats) out.push_back(s.banner);
        return out;
    };
    // The banners start as 1, 2, 3, 4. Seat 0 takes 3 and the open seat 2 gets the host's old 1 in
    // return, so no banner is doubled.
    EXPECT_TRUE(host.set_banner(0, 3));  // swaps with the open seat 2
    EXPECT_EQ(banners(), (std::vector<std::uint16_t>{3, 2, 1, 4}));
    EXPECT_FALSE(host.set_banner(0, 2));  // Ann's
    EXPECT_FALSE(host.set_banner(1, 9));  // Ann's seat
    // The same change that set_banner just refused for Ann's seat. set_banner keeps the host away
    // from a seat a peer holds, while change_banner checks whether the banner itself may be had.
    EXPECT_TRUE(host.change_banner(1, 9));
    EXPECT_FALSE(host.change_banner(2, 9));  // Ann holds it now
    EXPECT_FALSE(host.set_banner(3, 9));     // fixed
    EXPECT_FALSE(host.set_banner(2, 77));    // not listed
    // Seat 2 takes 4 and the fixed seat 3 does not swap, so both show 4 afterwards. Fixed seats
    // are the exception to having each banner once.
    EXPECT_TRUE(host.set_banner(2, 4));      // the fixed seat keeps its own
    EXPECT_EQ(banners(), (std::vector<std::uint16_t>{3, 9, 4, 4}));
    // Ann's own requests follow the same rules.
    ann.send(SetBanner{2});
    hosting.update();
    EXPECT_EQ(banners()[1], 2);
    ann.send(SetBanner{3});  // the host's
    hosting.update();
    EXPECT_EQ(banners()[1], 2);
    // Long enough for the spacing between two lobbies to pass, so Ann's copy shows the result as
    // well.
    hosting.update(200);
    EXPECT_EQ(ann.last<Lobby>().value().seats[1].banner, 2);
}

TEST(HostSeats, AKickedPersonStaysAwayButATokenOfAnotherSeatGetsIn) {
    Hosting hosting;
    Lobby lobby = open_lobby(4);
    lobby.seats[1].owner = player_verifier(5);
    lobby.seats[2].owner = 1234;
    hosting.open(lobby, 0);
    ScriptedPeer& ann =
        hosting.join(HelloBuilder{}.fingerprint(kPrint).name("Ann").seat(1).player(5), "10.0.0.9");
    ScriptedPeer& bo = hosting.join(HelloBuilder{}.fingerprint(kPrint).name("Bo").seat(2), "10.0.0.9");
    // Both tokens are noted while their seats are held. Ann and Bo share an address, so the ban
    // that follows hits Bo as well, and only his token can tell him from her.
    const std::uint64_t ann_token = ann.last<Welcome>().value().token;
    const std::uint64_t bo_token = bo.last<Welcome>().value().token;
    // Bo leaves; his seat keeps its token in the lobby.
    hosting.network.cut(hosting.links[1]);
    hosting.update();
    hosting.host->kick(1);
    hosting.update();
    EXPECT_EQ(ann.refusal(), RefuseReason::SentAway);
    EXPECT_EQ(hosting.host->banned_addresses, std::vector<std::string>{"10.0.0.9"});
    EXPECT_EQ(hosting.host->banned_owners, std::vector<std::uint64_t>{player_verifier(5)});

    ScriptedPeer& again =
        hosting.join(HelloBuilder{}.fingerprint(kPrint).name("Ann").token(ann_token).player(5), "10.0.0.9");
    // Her token does not help: a kick takes it away with the seat. Bo's token below still
    // overrides the same ban on the address.
    EXPECT_EQ(again.refusal(), RefuseReason::SentAway);
    ScriptedPeer& elsewhere =
        hosting.join(HelloBuilder{}.fingerprint(kPrint).name("Ann").player(5), "10.0.0.10");
    // Seat 1 is her own, but her owner mark is banned and no longer matched. Seat 2 has another
    // owner and is reserved for Bo, so the first seat without an owner is 3.
    EXPECT_EQ(welcomed_seat(elsewhere), 3);  // admitted, but not to its owner's seat
    // Index 3 counts the refused second attempt too: Ann, Bo, Ann again, and the one from
    // elsewhere.
    hosting.network.cut(hosting.links[3]);
    hosting.update();
    ScriptedPeer& returning =
        hosting.join(HelloBuilder{}.fingerprint(kPrint).name("Bo").token(bo_token), "10.0.0.9");
    EXPECT_EQ(welcomed_seat(returning), 2);
    EXPECT_EQ(returning.last<Welcome>().value().token, bo_token);
    expect_seat_invariants(*hosting.host);
}

TEST(HostSeats, MovingAPeerSendsANewWelcome) {
    Hosting hosting;
    hosting.open(open_lobby(4), 0);
    ScriptedPeer& ann = hosting.join_named("Ann", 1);
    const std::uint64_t first = ann.last<Welcome>().value().token;
    ann.send(TakeSeat{3});
    hosting.update();
    const Welcome moved = *ann.last<Welcome>();
    EXPECT_EQ(moved.seat, 3);
    // A token belongs to the seat and not to the person, so moving means getting another one.
    EXPECT_NE(moved.token, first);
    EXPECT_EQ(hosting.host->lobby.seats[1].kind, Kind::Open);
    EXPECT_EQ(hosting.host->lobby.seats[3].name, "Ann");
    ann.send(TakeSeat{0});  // the host's: ignored without an answer
    ann.send(TakeSeat{3});  // already there
    hosting.update();
    // One Welcome from the admission and one from the move. The request for the host's seat and
    // the one for the seat she already has are both passed over in silence.
    EXPECT_EQ(ann.all<Welcome>().size(), 2u);
    ann.send(TakeSeat{255});
    hosting.update();
    EXPECT_EQ(ann.last<Welcome>(), (Welcome{kProtocol, kNoSeat, 0}));
    // Leaving a seat by choice drops its token at once, unlike a lost connection, which keeps it
    // for the return.
    EXPECT_TRUE(hosting.host->tokens.empty());
    hosting.update(200);
    EXPECT_EQ(ann.last<Roster>().value().members[1].seat, kNoSeat);
}

TEST(HostSeats, ReadinessCountsTheSeatedPeersOnly) {
    Hosting hosting;
    hosting.open(open_lobby(4), 0);
    // With no peers there is nobody to wait for, so the host alone counts as ready.
    EXPECT_TRUE(hosting.host->everyone_ready());
    ScriptedPeer& ann = hosting.join_named("Ann", 1);
    ScriptedPeer& cy = hosting.join(HelloBuilder{}.fingerprint(kPrint).name("Cy").watch(true));
    EXPECT_FALSE(hosting.host->everyone_ready());
    cy.send(SetReady{true});
    hosting.update();
    // The spectator's readiness does not make up for Ann, who has a seat and is not ready yet.
    EXPECT_FALSE(hosting.host->everyone_ready());
    ann.send(SetReady{true});
    hosting.update();
    EXPECT_TRUE(hosting.host->everyone_ready());
    EXPECT_TRUE(hosting.host->lobby.seats[1].ready);
    // A number without a seat counts as taken, so nobody can be put there, and at the same time as
    // not played by a person.
    EXPECT_TRUE(hosting.host->seat_taken(255));
    EXPECT_FALSE(hosting.host->played_by_person(255));
    EXPECT_TRUE(hosting.host->played_by_person(1));
    EXPECT_FALSE(hosting.host->played_by_person(2));
}

// --- the handshake ----------------------------------------------------------------

// A batch of orders exactly `size` bytes long once encoded.
std::vector<std::uint8_t> batch_of_size(std::size_t size) {
    // Fills the batch roughly with build orders and then closes the gap to the byte with one
    // rename whose name has the missing length. The size must be at least that of a batch with one
    // empty rename, as the subtractions are unsigned and would wrap below it.
    CommandBatch batch;
    const auto encoded = [&batch] { return encode(batch).size(); };
    const std::size_t empty = encoded();
    batch.commands.push_back(sim::PlayerRename{1, ""});
    // What a rename adds without any letters, measured rather than assumed so that the helper
    // follows the codec. The probe is removed again before the filling starts.
    const std::size_t rename = encoded() - empty;
    batch.commands.clear();
    std::size_t now = empty;
    // Goes on until the rest fits one rename with a name of up to 255 letters. Beyond that the
    // last order could not close the gap.
    while (size - now > rename + 255) {
        sim::BuildOrder order;
        order.player = 1;
        const std::size_t room = size - now - rename - 255;
        // The estimate stays on the low side: a room of 1000 gives 71 and so 69 items, and a room
        // of 40 gives 2 and so none. Overshooting would make the next subtraction wrap, while
        // falling short only means another round.
        order.items.resize(std::min<std::size_t>(4096, room / 14 > 2 ? room / 14 - 2 : 0));
        batch.commands.push_back(order);
        now = encoded();
    }
    // The name takes exactly the bytes still missing, from 0 to 255 letters, so the total comes to
    // the size asked for.
    batch.commands.push_back(sim::PlayerRename{1, std::string(size - now - rename, 'r')});
    return encode(batch);
}

struct HandshakeCase {
    const char* what;
    // Prepares the host; may change the newcomer's Hello.
    std::function<void(Hosting&, Hello&)> arrange;
    Hello hello;
    std::string address;
    // Empty means the newcomer must be admitted, and then the seat below is checked, where kNoSeat
    // expects a spectator.
    std::optional<RefuseReason> refused;
    std::uint8_t seat = kNoSeat;  // when admitted
};

Hello newcomer() {
    return HelloBuilder{}.fingerprint(kPrint).name("Nia");
}

void open_default(Hosting& hosting, Hello&) {
    hosting.open(open_lobby(4), 0);
}

// A running game whose seats 1 and 4 are open (1 the computer's).
std::function<void(Hosting&, Hello&)> running(SmallWorld& game, SessionConfig config = {}) {
    // The config is copied into the function because the parameter is gone when the case is run.
    // The game is captured by reference and has to outlive the table.
    return [&game, config](Hosting& hosting, Hello&) { hosting.run(game, 0, config); };
}

TEST(HostHandshake, EveryNewcomerIsAdmittedOrRefusedWithItsReason) {
    SmallWorld game;
    SessionConfig no_spectators;
    no_spectators.spectators = false;
    SessionConfig closed_game;
    closed_game.join_running = false;
    SessionConfig with_password;
    with_password.password = "pw";
    const assets::ContentPackage package{"isles", "1", 7};
    // Two seats, one the host's and one Ann's, so nothing is free and only the rule on spectators
    // decides what becomes of the newcomer.
    const auto full = [](Hosting& hosting, SessionConfig config) {
        hosting.open(open_lobby(2), 0, config);
        hosting.join_named("Ann", 1);
    };
    const auto token_of_peer_left = [](Hosting& hosting, Hello& hello) {
        hosting.open(open_lobby(4), 0);
        ScriptedPeer& bo = hosting.join(HelloBuilder{}.fingerprint(kPrint).name("Bo").seat(2), "10.0.0.9");
        // The token is read before Bo's connection is cut, the update lets the host notice the
        // drop, and the ban comes last. Banned earlier, Bo would not have been admitted and there
        // would be no token.
        hello.token = bo.last<Welcome>().value().token;
        hosting.network.cut(hosting.links.back());
        hosting.update();
        hosting.host->ban("10.0.0.9");
    };
    const HandshakeCase cases[] = {
        {"a plain newcomer gets the first free seat", open_default, newcomer(), "", std::nullopt, 1},
        {"the wished seat", open_default, HelloBuilder{newcomer()}.seat(3), "", std::nullopt, 3},
        {"another program version", open_default, HelloBuilder{newcomer()}.protocol(29), "",
         RefuseReason::OtherVersion},
        {"other game data", open_default, HelloBuilder{newcomer()}.fingerprint(1), "",
         RefuseReason::OtherGameData},
        {"the fingerprint before the password",
         [&](Hosting& h, Hello&) { h.open(open_lobby(4), 0, with_password); },
         HelloBuilder{newcomer()}.fingerprint(1).password("no"), "", RefuseReason::OtherGameData},
        {"a wrong password", [&](Hosting& h, Hello&) { h.open(open_lobby(4), 0, with_password); },
         HelloBuilder{newcomer()}.password("PW"), "", RefuseReason::WrongPassword},
        {"no password for a game with one",
         [&](Hosting& h, Hello&) { h.open(open_lobby(4), 0, with_password); }, newcomer(), "",
         RefuseReason::WrongPassword},
        {"a password for a game without", open_default, HelloBuilder{newcomer()}.password("pw"), "",
         RefuseReason::WrongPassword},
        {"the right password", [&](Hosting& h, Hello&) { h.open(open_lobby(4), 0, with_password); },
         HelloBuilder{newcomer()}.password("pw"), "", std::nullopt, 1},
        {"a missing package",
         [&](Hosting& h, Hello&) {
             h.open(open_lobby(4), 0);
             // Set after opening, as there is no host to hold the list before. The newcomer
             // reports no packages, and none is offered for download, so even asking for them ends
             // in a refusal.
             h.host->loaded_packages = {package};
         },
         HelloBuilder{newcomer()}.download(true), "", RefuseReason::MissingPackages},
        {"the packages at hand",
         [&](Hosting& h, Hello&) {
             h.open(open_lobby(4), 0);
             h.host->loaded_packages = {package};
         },
         HelloBuilder{newcomer()}.packages({package}), "", std::nullopt, 1},
        {"a full lobby without spectators", [&](Hosting& h, Hello&) { full(h, no_spectators); }, newcomer(),
         "", RefuseReason::NoFreeSeat},
        {"a full lobby makes a spectator", [&](Hosting& h, Hello&) { full(h, {}); }, newcomer(), "",
         std::nullopt, kNoSeat},
        {"watching", open_default, HelloBuilder{newcomer()}.watch(true), "", std::nullopt, kNoSeat},
        {"watching without spectators is playing",
         [&](Hosting& h, Hello&) { h.open(open_lobby(4), 0, no_spectators); },
         HelloBuilder{newcomer()}.watch(true), "", std::nullopt, 1},
        {"the ninth spectator",
         [](Hosting& h, Hello&) {
             h.open(open_lobby(4), 0);
             // Eight spectators are the limit, and the ninth is refused although three seats are
             // free, because it asked to watch. The next case shows that this limit does not hold
             // up a player.
             for (int i = 0; i < 8; ++i) h.join(HelloBuilder{newcomer()}.watch(true));
         },
         HelloBuilder{newcomer()}.watch(true), "", RefuseReason::NoFreeSeat},
        {"a player beside eight spectators",
         [](Hosting& h, Hello&) {
             h.open(open_lobby(4), 0);
             for (int i = 0; i < 8; ++i) h.join(HelloBuilder{newcomer()}.watch(true));
         },
         newcomer(), "", std::nullopt, 1},
        {"a banned address",
         [](Hosting& h, Hello&) {
             h.open(open_lobby(4), 0);
             h.host->ban("10.0.0.9");
         },
         newcomer(), "10.0.0.9", RefuseReason::SentAway},
        {"a banned address with a token", token_of_peer_left, newcomer(), "10.0.0.9", std::nullopt, 2},
        {"a token whose seat another peer holds",
         [&](Hosting& h, Hello& hello) {
             // Bo is still connected on seat 4, so a second connection with his token may not take
             // the seat from him and gets SeatElsewhere.
             h.run(game);
             ScriptedPeer& bo = h.join(HelloBuilder{newcomer()}.seat(4));
             hello.token = bo.last<Welcome>().value().token;
         },
         newcomer(), "", RefuseReason::SeatElsewhere},
        {"a running game closed to newcomers", running(game, closed_game), newcomer(), "",
         RefuseReason::NotJoinable},
        {"a running game closed, but with a token",
         [&](Hosting& h, Hello& hello) {
             SessionConfig config;
             config.join_running = false;
             h.run(game, 0, config);
             // token_of makes the token without anybody having sat there, which is enough for a
             // valid claim. It lets the newcomer into a game that is closed to strangers.
             hello.token = h.host->token_of(4);
         },
         newcomer(), "", std::nullopt, 4},
        {"a running game closed, but the owner's party", running(game, closed_game),
         HelloBuilder{newcomer()}.player(77), "", std::nullopt, 4},
        {"a running game: the active parties only", running(game), HelloBuilder{newcomer()}.seat(2), "",
         std::nullopt, 1},
        {"the owner's seat over the wished one",
         [](Hosting& h, Hello&) {
             // The newcomer wishes for seat 1, but seat 3 carries its own mark and comes first.
             Lobby lobby = open_lobby(4);
             lobby.seats[3].owner = player_verifier(8);
             h.open(lobby, 0);
         },
         HelloBuilder{newcomer()}.seat(1).player(8), "", std::nullopt, 3},
        {"a banned owner's seat is not matched",
         [](Hosting& h, Hello&) {
             Lobby lobby = open_lobby(4);
             lobby.seats[1].owner = 500;
             lobby.seats[3].owner = player_verifier(8);
             h.open(lobby, 0);
             // With its mark banned the newcomer counts as a stranger. Seats 1 and 3 have owners
             // and are passed over, so it gets seat 2.
             h.host->ban_owner(player_verifier(8));
         },
         HelloBuilder{newcomer()}.player(8), "", std::nullopt, 2},
        {"migrating without a token watches, though seats are free", open_default,
         HelloBuilder{newcomer()}.migrating(true), "", std::nullopt, kNoSeat},
        {"an inherited token while migrating",
         [](Hosting& h, Hello& hello) {
             h.open(open_lobby(4), 0);
             // The host took over only a salt and a check from its predecessor, here made from 555
             // and 71. A newcomer shows the token itself, and the host works out the check again
             // to find seat 3.
             h.host->inherited.push_back(SeatToken{3, 71, token_verifier(555, 71)});
             hello.token = 555;
         },
         HelloBuilder{newcomer()}.migrating(true), "", std::nullopt, 3},
        {"an inherited token without migrating is no token",
         [](Hosting& h, Hello& hello) {
             h.open(open_lobby(4), 0);
             h.host->inherited.push_back(SeatToken{3, 71, token_verifier(555, 71)});
             hello.token = 555;
         },
         newcomer(), "", std::nullopt, 1},
    };
    for (const HandshakeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Hosting hosting;
        // A copy, because arranging a case may write a token into the Hello while the table stays
        // constant.
        Hello hello = c.hello;
        c.arrange(hosting, hello);
        ScriptedPeer& peer = hosting.join(hello, c.address);
        hosting.update(100);  // the lobby's spacing after the earlier guests
        if (c.refused) {
            EXPECT_EQ(peer.refusal(), c.refused);
            EXPECT_TRUE(peer.disconnected);
            EXPECT_FALSE(peer.last<Welcome>());
            EXPECT_FALSE(peer.last<Lobby>());
        } else {
            EXPECT_FALSE(peer.refusal());
            EXPECT_EQ(welcomed_seat(peer), c.seat);
            ASSERT_TRUE(peer.last<Lobby>());
            ASSERT_TRUE(peer.last<Roster>());
            // The newcomer joined after any guests of the arrangement, so it is the last in the
            // host's list.
            const HostSession::Peer& admitted = *hosting.host->peers.back();
            EXPECT_TRUE(admitted.admitted);
            EXPECT_EQ(admitted.seat, c.seat);
            // In a running game the same update starts packing it for the newcomer.
            EXPECT_EQ(admitted.needs_game || admitted.awaits_snapshot || admitted.state == 1,
                      hosting.host->simulation != nullptr);
            // The host keeps the verifier made from the player id, never the id as sent, and
            // compares seats by it.
            EXPECT_EQ(admitted.owner, player_verifier(hello.player));
            if (c.seat != kNoSeat) {
                // token_of returns the stored token if there is one. Had the Welcome not come from
                // that store, a new draw here would give a different number.
                EXPECT_EQ(peer.last<Welcome>().value().token, hosting.host->token_of(c.seat));
                EXPECT_EQ(hosting.host->lobby.seats[c.seat].kind, Kind::Person);
                EXPECT_EQ(peer.last<Lobby>().value().seats[c.seat].name, "Nia");
            } else {
                EXPECT_EQ(peer.last<Welcome>().value().token, 0u);
            }
        }
        expect_seat_invariants(*hosting.host);
    }
}

TEST(HostHandshake, AReturningOwnerGetsItsSeatWithANewToken) {
    Hosting hosting;
    Lobby lobby = open_lobby(4);
    lobby.seats[3].owner = player_verifier(8);
    hosting.open(lobby, 0);
    ScriptedPeer& first = hosting.join(HelloBuilder{newcomer()}.player(8));
    ASSERT_EQ(welcomed_seat(first), 3);
    const std::uint64_t old_token = first.last<Welcome>().value().token;
    // The drop leaves seat 3 reserved with a token, which would keep a stranger out. The owner
    // comes back by its player id alone and wishes for seat 1, yet gets seat 3.
    hosting.network.cut(hosting.links[0]);
    hosting.update();
    ScriptedPeer& back = hosting.join(HelloBuilder{newcomer()}.player(8).seat(1));
    EXPECT_EQ(welcomed_seat(back), 3);
    EXPECT_NE(back.last<Welcome>().value().token, old_token);
    // The new token replaced the old one; had both stayed, the earlier connection's token would
    // still open the seat.
    EXPECT_EQ(hosting.host->tokens.size(), 1u);
}

TEST(HostHandshake, AMissingPackageIsNamedInTheRefusal) {
    Hosting hosting;
    hosting.open();
    const assets::ContentPackage a{"a", "1", 1};
    const assets::ContentPackage b{"b", "2", 2};
    hosting.host->loaded_packages = {a, b};
    ScriptedPeer& peer =
        hosting.join(HelloBuilder{newcomer()}.packages({b, assets::ContentPackage{"a", "1", 9}}));
    // Id and version of a agree, but the hash is 9 instead of 1, so it counts as missing while b
    // is accepted. The refusal names the host's own a, and the size is 0 because nothing is
    // offered for download.
    EXPECT_EQ(peer.last<Refused>(), (Refused{RefuseReason::MissingPackages, {a}, 0}));
}

TEST(HostHandshake, ARunningGameTakesTheNewcomerByOrders) {
    SmallWorld game;
    Hosting hosting;
    hosting.run(game);
    ScriptedPeer& peer = hosting.join(HelloBuilder{newcomer()}.player(9).name(std::string("N\x01\x1f", 3)));
    ASSERT_EQ(welcomed_seat(peer), 1);
    // Party 1 was the computer's. The owner and the name reach the running game as orders in its
    // frames, and the two control characters of the name have become spaces by then.
    EXPECT_EQ(open_orders<sim::PlayerControl>(*hosting.host),
              (std::vector<sim::PlayerControl>{{1, false, static_cast<std::int64_t>(player_verifier(9))}}));
    EXPECT_EQ(open_orders<sim::PlayerRename>(*hosting.host),
              (std::vector<sim::PlayerRename>{{1, std::string("N  ", 3)}}));
    const std::vector<SessionEvent> events = hosting.host->take_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].kind, SessionEvent::Kind::Joined);
    EXPECT_EQ(events[0].seat, 1);
}

TEST(HostHandshake, NamesLoseTheirControlCharacters) {
    const struct {
        std::string sent;
        std::string kept;
    } cases[] = {
        {"", "Player"}, {std::string("\x01\x02", 2), "  "}, {"Ann\tB", "Ann B"}, {"\xe9t\xe9", "\xe9t\xe9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        Hosting hosting;
        hosting.open();
        hosting.join(HelloBuilder{newcomer()}.name(c.sent));
        EXPECT_EQ(hosting.host->peers[0]->name, c.kept);
        EXPECT_EQ(hosting.host->lobby.seats[1].name, c.kept);
    }
}

TEST(HostHandshake, RawBytesAreJudgedBeforeAndAfterAdmission) {
    // The first byte is the kind number of Hello. With 31 behind it the host can tell another
    // version without decoding the rest; the same length with 30 is judged as a broken message.
    // Once a peer is admitted, that distinction is no longer made.
    const std::vector<std::uint8_t> short_hello = {0, 31, 0};
    const struct {
        const char* what;
        bool admitted_first;
        std::vector<std::uint8_t> bytes;
        std::optional<RefuseReason> refused;
    } cases[] = {
        {"three bytes of another version first", false, short_hello, RefuseReason::OtherVersion},
        {"the same bytes after admission", true, short_hello, RefuseReason::Nonsense},
        {"undecodable bytes first", false, {0, 30, 0}, RefuseReason::Nonsense},
        {"nothing but a kind byte", false, {7}, RefuseReason::Nonsense},
        {"a batch before admission", false, encode(CommandBatch{}), RefuseReason::Nonsense},
        {"the longest message a peer may send", true, batch_of_size(0x100000), std::nullopt},
        {"one byte more", true, batch_of_size(0x100001), RefuseReason::Nonsense},
        {"a second Hello", true, encode(newcomer()), RefuseReason::Nonsense},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hosting hosting;
        hosting.open();
        std::vector<RefuseReason> told;
        hosting.host->refused = [&told](const HostSession::Peer&, RefuseReason reason) {
            told.push_back(reason);
        };
        // Both ways end with a connected peer, but only join has already sent a valid Hello. The
        // same bytes can thus be judged on either side of the admission.
        ScriptedPeer& peer = c.admitted_first ? hosting.join(newcomer()) : hosting.connect();
        peer.send_raw(c.bytes);
        hosting.update();
        EXPECT_EQ(peer.refusal(), c.refused);
        EXPECT_EQ(peer.disconnected, c.refused.has_value());
        // The host hears of each refusal it sends, with the reason sent.
        EXPECT_EQ(told, c.refused ? std::vector<RefuseReason>{*c.refused} : std::vector<RefuseReason>{});
    }
    // Checks the helper itself: the message at the limit really has 0x100000 bytes and can be
    // decoded. Otherwise the two cases around the limit could pass for the wrong reason.
    EXPECT_EQ(batch_of_size(0x100000).size(), 0x100000u);
    EXPECT_TRUE(decode(batch_of_size(0x100000)));
}

TEST(HostHandshake, KindsAPeerMayNotSendEndItsConnection) {
    // In kind order: what an admitted peer may send.
    const bool allowed[kMessageKinds] = {false, true, true, false, false, false, false, false, false, false,
                                         true,  true, true, false, true,  false, false, false, false, true};
    std::vector<Message> samples = {Hello{},     CommandBatch{}, Progress{}, Welcome{},      Refused{},
                                    Snapshot{},  Turn{},         Roster{},   Desync{},       Lobby{},
                                    TakeSeat{2}, SetReady{},     Chat{},     Standby{},      SetBanner{1},
                                    Dropped{},   HostLeaving{},  Part{},     PackageFiles{}, LoadProgress{}};
    // A new kind of message makes this fail until it has a sample here, and then a decision in the
    // table of what is allowed.
    ASSERT_EQ(samples.size(), kMessageKinds);
    for (std::size_t kind = 0; kind < kMessageKinds; ++kind) {
        SCOPED_TRACE(kind);
        // The table is read by kind number, which is the position of the type in Message. A sample
        // in the wrong place would be tested against another kind's rule.
        ASSERT_EQ(samples[kind].index(), kind);
        Hosting hosting;
        hosting.open();
        ScriptedPeer& peer = hosting.join(newcomer());
        peer.send(samples[kind]);
        hosting.update();
        EXPECT_EQ(peer.disconnected, !allowed[kind]);
        if (!allowed[kind]) {
            EXPECT_EQ(peer.refusal(), RefuseReason::Nonsense);
        }
    }
}

TEST(HostHandshake, ANewcomerHasThreeSecondsToIntroduceItself) {
    Hosting hosting;
    hosting.open();
    ScriptedPeer& silent = hosting.connect();
    ScriptedPeer& late = hosting.connect();
    hosting.update(1000);
    hosting.update(2000);
    EXPECT_FALSE(silent.disconnected);
    // 1000 and 2000 ms make exactly 3000, and both peers are still connected, so the limit itself
    // is within the time allowed. The next millisecond goes beyond it.
    EXPECT_EQ(hosting.host->peers[0]->handshake_ms, 3000u);
    late.send(newcomer());
    hosting.update(1);
    EXPECT_TRUE(silent.disconnected);
    // A connection that never spoke is closed without a reason or any other message.
    EXPECT_FALSE(silent.refusal());
    EXPECT_TRUE(silent.received.empty());
    EXPECT_FALSE(late.disconnected);  // admitted in the update before its time ran out
    EXPECT_EQ(welcomed_seat(late), 1);
    // The limit applies up to the admission; afterwards a peer may stay silent for longer than
    // three seconds.
    hosting.update(5000);
    EXPECT_FALSE(late.disconnected);
    EXPECT_EQ(hosting.host->peers.size(), 1u);
}

TEST(HostHandshake, AFifthSeatRequestInOneSecondIsIgnored) {
    Hosting hosting;
    hosting.open(open_lobby(8), 0);
    ScriptedPeer& peer = hosting.join_named("Ann", 1);
    // Five requests, for the seats 2 to 6, arrive in one update. The first four are carried out
    // and the last is ignored, which leaves Ann on seat 5 with five Welcomes, the one of her
    // admission included.
    for (std::uint8_t s = 2; s <= 6; ++s) peer.send(TakeSeat{s});
    hosting.update(10);
    EXPECT_EQ(welcomed_seat(peer), 5);
    EXPECT_EQ(peer.all<Welcome>().size(), 5u);
    // After a full second the count starts afresh and the next move works again.
    hosting.update(1000);
    peer.send(TakeSeat{7});
    hosting.update(10);
    EXPECT_EQ(welcomed_seat(peer), 7);
}

TEST(HostHandshake, ADroppedPersonLeavesItsSeatToComeBackOrToTheComputer) {
    SmallWorld game;
    Hosting hosting;
    hosting.run(game);
    ScriptedPeer& person = hosting.join(HelloBuilder{newcomer()}.seat(4));
    ScriptedPeer& computer_seat = hosting.join(HelloBuilder{newcomer()}.seat(1));
    ASSERT_EQ(welcomed_seat(person), 4);
    ASSERT_EQ(welcomed_seat(computer_seat), 1);
    const std::uint64_t token = person.last<Welcome>().value().token;
    // Joining has already put control orders into the frames. They and the events are cleared so
    // that the checks below see only what the two drops cause.
    hosting.host->open_frame.clear();
    hosting.host->frames.clear();
    (void)hosting.host->take_events();
    hosting.network.cut(hosting.links[0]);
    hosting.network.cut(hosting.links[1]);
    hosting.update();
    HostSession& host = *hosting.host;
    // Time away counts up and already includes the 16 ms of this update, while the reservation
    // counts down from 60000. Seat 1 is in neither list, since it was the computer's and goes
    // straight back to it.
    EXPECT_EQ(host.vacant, (std::vector<HostSession::SeatTimer>{{4, 16}}));
    // Kept for 60 s, less the update that noticed the drop.
    EXPECT_EQ(host.reservations, (std::vector<HostSession::SeatTimer>{{4, 60000 - 16}}));
    EXPECT_TRUE(host.reserved(4));
    EXPECT_EQ(open_orders<sim::PlayerControl>(host), (std::vector<sim::PlayerControl>{{1, true, 0}}));
    EXPECT_EQ(host.lobby.seats[4].kind, Kind::Open);
    const std::vector<SessionEvent> events = host.take_events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, SessionEvent::Kind::Left);
    EXPECT_EQ(events[0].seat, 4);
    EXPECT_TRUE(host.peers.empty());

    // Another newcomer does not get the reserved seat; its person does.
    ScriptedPeer& other = hosting.join(HelloBuilder{newcomer()}.seat(4));
    // The wish for seat 4 is not granted while it is reserved, and the newcomer gets the
    // computer's seat instead. The token then opens seat 4 and stays the same.
    EXPECT_EQ(welcomed_seat(other), 1);
    ScriptedPeer& back = hosting.join(HelloBuilder{newcomer()}.token(token));
    EXPECT_EQ(welcomed_seat(back), 4);
    EXPECT_EQ(back.last<Welcome>().value().token, token);
    EXPECT_TRUE(host.vacant.empty());
    EXPECT_TRUE(host.reservations.empty());
    expect_seat_invariants(host);
}

TEST(HostHandshake, TheOpenFrameTakesTheHostsOrdersUpToItsLimit) {
    SmallWorld game;
    Hosting hosting;
    hosting.run(game);
    // No update runs in between, so no frame is closed and all orders pile up in the open one. It
    // starts empty, as a host without a player id issues no order of its own.
    for (int i = 0; i < 1024; ++i) hosting.host->insert(sim::PlayerRename{0, "x"});
    EXPECT_EQ(hosting.host->open_frame.size(), 1024u);
    EXPECT_TRUE(hosting.host->overflow.empty());
    hosting.host->insert(sim::PlayerRename{0, "y"});
    EXPECT_EQ(hosting.host->open_frame.size(), 1024u);
    // The order above the limit of 1024 is not lost but set aside in the overflow.
    ASSERT_EQ(hosting.host->overflow.size(), 1u);
}

// --- vacant seats and the hand-over -------------------------------------------------------

TEST(HostHandOver, AVacantPersonSeatGoesToTheComputerOnceItsPersonStayedAwayTheReserve) {
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "the person comes back" : "the person stays away");
        SmallWorld game;
        Hosting hosting;
        hosting.run(game);
        ScriptedPeer& person = hosting.join(HelloBuilder{newcomer()}.seat(4));
        ASSERT_EQ(welcomed_seat(person), 4);
        const std::uint64_t token = person.last<Welcome>().value().token;
        hosting.network.cut(hosting.links[0]);
        hosting.update();  // notices the drop: 16 ms away
        HostSession& host = *hosting.host;
        ASSERT_EQ(host.vacant, (std::vector<HostSession::SeatTimer>{{4, 16}}));
        hosting.update(59000);
        hosting.update(900);
        const auto taken_over = [&host] {
            const std::vector<sim::PlayerControl> control = open_orders<sim::PlayerControl>(host);
            return std::count(control.begin(), control.end(), sim::PlayerControl{4, true, 0});
        };
        // The sum so far is 16, 59000 and 900 ms, which leaves 84 to the hand-over.
        EXPECT_EQ(host.vacant, (std::vector<HostSession::SeatTimer>{{4, 59916}}));
        if (back) {
            ScriptedPeer& again = hosting.join(HelloBuilder{newcomer()}.token(token));
            ASSERT_EQ(welcomed_seat(again), 4);
            // The return itself took 16 ms, so these 84 carry the clock past the old deadline.
            // Nothing may happen then, because coming back ended the wait.
            hosting.update(84);
            EXPECT_TRUE(host.vacant.empty());
            EXPECT_EQ(taken_over(), 0);
            continue;
        }
        // Brings the absence to 59999 ms, one short of the reserve, so the seat still waits for
        // its person.
        hosting.update(83);
        EXPECT_EQ(taken_over(), 0);
        EXPECT_EQ(host.vacant.size(), 1u);
        hosting.update(1);  // 60000 ms after the person left
        EXPECT_EQ(taken_over(), 1);
        EXPECT_TRUE(host.vacant.empty());
        EXPECT_EQ(host.lobby.seats[4].kind, Kind::Open);
        // The order is given once. Later updates do not put the seat back into the waiting list,
        // and the seat stays open for a guest.
        hosting.update(5000);
        EXPECT_TRUE(host.vacant.empty());
    }
}

TEST(HostHandOver, TheSuccessorGetsChecksOfTheTokensWheneverTheyChange) {
    SmallWorld game;
    Hosting hosting;
    hosting.run(game);
    HostSession& host = *hosting.host;
    host.packing_credit = 0;  // the test stands in for the transfer
    ScriptedPeer& next = hosting.join(HelloBuilder{newcomer()}.seat(4));
    ASSERT_EQ(welcomed_seat(next), 4);
    const std::uint64_t token = next.last<Welcome>().value().token;
    EXPECT_TRUE(next.all<Standby>().empty()) << "not before it runs the game";
    // Set by hand to a peer that has the game and runs it, which is what makes it eligible as
    // successor.
    host.peers[0]->state = 2;
    host.peers[0]->needs_game = false;
    host.peers[0]->awaits_snapshot = false;
    host.roster_now = true;
    hosting.update();
    ASSERT_EQ(host.successor, 4);
    ASSERT_EQ(next.all<Standby>().size(), 1u);
    // The standby carries a salted check for each token and the list of computer seats, here seat
    // 1. With these the successor can recognise returning persons after it takes over.
    const Standby first{{SeatToken{4, host.salt, token_verifier(token, host.salt)}}, {1}};
    EXPECT_EQ(next.all<Standby>()[0], first);

    // Nothing changed: nothing more, however often the roster goes out.
    for (int i = 0; i < 5; ++i) {
        // Forces five more rosters. The standby depends on changes to the tokens and not on the
        // roster, so the count must stay at one.
        host.roster_now = true;
        hosting.update();
    }
    EXPECT_EQ(next.all<Standby>().size(), 1u);

    // A person joins and gets a token: the successor hears of it.
    ScriptedPeer& other = hosting.join(HelloBuilder{newcomer()}.seat(1));
    ASSERT_EQ(welcomed_seat(other), 1);
    const std::uint64_t other_token = other.last<Welcome>().value().token;
    hosting.update();
    ASSERT_EQ(next.all<Standby>().size(), 2u);
    const Standby second = next.all<Standby>()[1];
    ASSERT_EQ(second.tokens.size(), 2u);
    EXPECT_EQ(second.tokens[1], (SeatToken{1, host.salt, token_verifier(other_token, host.salt)}));
    for (const SeatToken& check : second.tokens) {
        // The tokens themselves may appear nowhere in what the successor holds: with them it could
        // claim the seats of others, while a check is only good for comparing.
        EXPECT_NE(check.check, token);
        EXPECT_NE(check.check, other_token);
        EXPECT_NE(check.salt, token);
    }
    EXPECT_TRUE(other.all<Standby>().empty()) << "only the successor";
}

// --- content packages ---------------------------------------------------------------------

// A package folder written by the test and what the host knows of it.
struct WrittenPackage {
    SharedPackage shared;

    WrittenPackage(const std::filesystem::path& folder, std::string id, std::size_t files,
                   std::size_t file_bytes) {
        std::filesystem::create_directories(folder);
        for (std::size_t i = 0; i < files; ++i) {
            const std::vector<std::uint8_t> bytes(file_bytes, static_cast<std::uint8_t>('a' + i % 26));
            // Counting from 10000 keeps the names equally long, so their alphabetical order is the
            // order of writing, and 5000 files run from f10000 to f14999.
            const std::filesystem::path path = folder / ("f" + std::to_string(10000 + i));
            EXPECT_TRUE(halvkit::core::write_file(path, bytes).ok());
        }
        // Hash and size are taken from the folder after the files are written. They describe what
        // the host believes it has, whatever happens to the files later.
        shared = SharedPackage{
            {std::move(id), "1.0", assets::package_hash(folder)}, folder, assets::package_size(folder)};
    }
};

TEST(HostPackages, WhatTheHostCanSendIsAllOrNothingWithinTheLimit) {
    const auto offered = [](std::string id, std::uint64_t size) {
        // The folder stays empty because only the sizes are added up here. The hash is made from
        // the size to give these packages different ones.
        return SharedPackage{{std::move(id), "1", size + 100}, {}, size};
    };
    const SharedPackage ten = offered("ten", 10);
    const SharedPackage none = offered("none", 0);
    const SharedPackage big = offered("big", 0x9000000);
    const SharedPackage bigger = offered("bigger", 0x7000001);
    const assets::ContentPackage unknown{"other", "1", 5};
    const struct {
        const char* what;
        std::vector<assets::ContentPackage> missing;
        // 0 means that the packages cannot be sent, so a total of nothing is reported as 1. The
        // sizes 0x9000000 and 0x7000000 make exactly the limit of 0x10000000, and one byte more
        // gives 0. A single package that is not offered does the same for the whole list.
        std::uint64_t bytes;
    } cases[] = {
        {"nothing missing", {}, 1},
        {"10 and 0 bytes", {ten.package, none.package}, 10},
        {"an empty package", {none.package}, 1},
        {"above the limit", {big.package, bigger.package}, 0},
        {"at the limit", {big.package, offered("rest", 0x7000000).package}, 0x10000000},
        {"one not offered", {ten.package, unknown}, 0},
        {"another version", {assets::ContentPackage{"ten", "2", ten.package.hash}}, 0},
    };
    SmallWorld game;
    Hosting hosting;
    hosting.run(game);
    HostSession& host = *hosting.host;
    EXPECT_EQ(host.share_bytes(std::vector<assets::ContentPackage>{ten.package}), 0u) << "nothing offered";
    host.shared_packages = {ten, none, big, bigger, offered("rest", 0x7000000)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host.share_bytes(c.missing), c.bytes);
    }
}

TEST(HostPackages, ANewcomerGetsTheMissingPackagesInMessagesOfAtMost4096Files) {
    tavro_test::TempFolder temp("host_packages");
    const WrittenPackage many(temp.path / "many", "many", 5000, 3);
    const WrittenPackage empty(temp.path / "empty", "empty", 0, 0);
    SmallWorld game;
    Hosting hosting;
    hosting.run(game);
    HostSession& host = *hosting.host;
    host.loaded_packages = {many.shared.package, empty.shared.package};
    host.shared_packages = {many.shared, empty.shared};
    ScriptedPeer& peer = hosting.join(HelloBuilder{newcomer()}.download(true));
    ASSERT_EQ(welcomed_seat(peer), 1);
    const std::vector<PackageFiles> got = peer.all<PackageFiles>();
    // 5000 files make one full message of 4096 and one of 904. The empty package still takes a
    // message of its own, without files, so that the newcomer gets it too.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].package, many.shared.package);
    EXPECT_EQ(got[0].files.size(), 4096u);
    EXPECT_EQ(got[1].files.size(), 904u);
    EXPECT_EQ(got[0].part, 0u);
    EXPECT_EQ(got[1].part, 1u);
    EXPECT_EQ(got[0].parts, 2u);
    EXPECT_EQ(got[1].parts, 2u);
    EXPECT_EQ(got[0].files[0].path, "f10000");
    EXPECT_EQ(got[1].files.back().path, "f14999");
    // File 4999 is filled with the letter at 4999 % 26 = 7, an h. This shows that contents and
    // names still belong together in the second message.
    EXPECT_EQ(got[1].files.back().bytes, std::vector<std::uint8_t>(3, 'a' + 4999 % 26));
    EXPECT_EQ(got[2], (PackageFiles{empty.shared.package, 0, 1, {}}));
    // The files come before the Welcome.
    const auto welcome = std::find_if(peer.received.begin(), peer.received.end(),
                                      [](const Message& m) { return std::holds_alternative<Welcome>(m); });
    const auto files = std::find_if(peer.received.begin(), peer.received.end(),
                                    [](const Message& m) { return std::holds_alternative<PackageFiles>(m); });
    EXPECT_LT(files, welcome);
}

TEST(HostPackages, APackageThatCannotBeSentRefusesTheNewcomerWithItsSize) {
    tavro_test::TempFolder temp("host_packages_refused");
    const WrittenPackage fine(temp.path / "fine", "fine", 2, 10);
    // One byte above 0x1000000, so the package is within the total limit but its single file does
    // not fit into a message.
    const WrittenPackage huge(temp.path / "huge", "huge", 1, 0x1000001);
    // Its hash is taken now, and a file is overwritten just below with the same number of bytes.
    // The size still agrees, so only the hash can reveal the change.
    WrittenPackage changed(temp.path / "changed", "changed", 3, 10);
    ASSERT_TRUE(
        halvkit::core::write_file(temp.path / "changed" / "f10001", std::vector<std::uint8_t>(10, 'z')).ok());
    const struct {
        const char* what;
        const WrittenPackage* package;
    } cases[] = {{"a file too long for a message", &huge}, {"files changed since", &changed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallWorld game;
        Hosting hosting;
        hosting.run(game);
        HostSession& host = *hosting.host;
        host.loaded_packages = {fine.shared.package, c.package->shared.package};
        host.shared_packages = {fine.shared, c.package->shared};
        ScriptedPeer& peer = hosting.join(HelloBuilder{newcomer()}.download(true));
        // The good package has two files of 10 bytes. For the changed package the sum is 20 + 30 =
        // 50, and the refusal must name both packages, not just the failing one.
        const std::uint64_t size = 20 + c.package->shared.size;
        EXPECT_EQ(
            peer.last<Refused>(),
            (Refused{RefuseReason::MissingPackages, {fine.shared.package, c.package->shared.package}, size}));
        // The good package went out before the failing one was read.
        const std::vector<PackageFiles> got = peer.all<PackageFiles>();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].package, fine.shared.package);
        // The host may have dropped the peer already or still be closing the connection; both
        // count as refused.
        EXPECT_TRUE(host.peers.empty() || host.peers[0]->closing);
        EXPECT_EQ(welcomed_seat(peer), 254);
    }

    // Without asking for the download the newcomer gets only the refusal.
    SmallWorld game;
    Hosting hosting;
    hosting.run(game);
    hosting.host->loaded_packages = {fine.shared.package};
    hosting.host->shared_packages = {fine.shared};
    ScriptedPeer& peer = hosting.join(HelloBuilder{newcomer()});
    // The refusal still names the 20 bytes on offer, so the newcomer can learn what a download
    // would take before asking for it.
    EXPECT_EQ(peer.last<Refused>(), (Refused{RefuseReason::MissingPackages, {fine.shared.package}, 20}));
    EXPECT_TRUE(peer.all<PackageFiles>().empty());
}

}  // namespace
}  // namespace tavro::net
