// A lobby host and client sessions in one process over ENet on 127.0.0.1:
// they join, take seats and banners, declare themselves ready and watch,
// see the same lobby and member list, and are refused or sent away with the
// right reason.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "halvkit/net/transport.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "tests/net/free_port.h"

namespace tavro::net {
namespace {

constexpr std::uint64_t kLobbyPrint = 0xBEEF;

// Seats 0 to 3 get banners 1 to 4, which leaves 5 and 6 on offer but unassigned. Ada can therefore
// ask for 6 later without wanting a banner that another seat holds.
Lobby four_seats() {
    Lobby lobby;
    lobby.name = "Loopback isles";
    for (std::uint16_t banner = 1; banner <= 4; ++banner) {
        LobbySeat seat;
        seat.banner = banner;
        lobby.seats.push_back(seat);
    }
    lobby.banners = {1, 2, 3, 4, 5, 6};
    return lobby;
}

// Keeps what until() drains from the session, so a refusal can still be read many rounds after it
// arrived.
struct Guest {
    std::unique_ptr<ClientSession> session;
    std::vector<SessionEvent> events;

    std::optional<RefuseReason> refusal() const {
        for (const SessionEvent& e : events) {
            if (e.kind == SessionEvent::Kind::Ended && e.end == EndReason::Refused) return e.refusal;
        }
        return std::nullopt;
    }
};

struct LoopbackLobby {
    std::uint16_t port = 0;
    std::unique_ptr<HostSession> host;
    std::vector<std::unique_ptr<Guest>> guests;

    // Another program can take the port between the draw and enet_listen, so each of the 20
    // attempts draws a new one. Must succeed before join(), which connects to the stored port.
    bool open() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            port = fixture::free_udp_port();
            auto made = halvkit::net::enet_listen(port, 16);
            if (!made.ok()) continue;
            host = std::make_unique<HostSession>(std::move(made).value(), four_seats(), 0, "Hosta",
                                                 kLobbyPrint, SessionConfig{});
            return true;
        }
        return false;
    }
    // Only sets the session up: the handshake proceeds in the rounds of until(). The reference
    // stays valid when later guests make the vector grow, because each Guest has its own
    // allocation.
    Guest& join(Hello hello) {
        auto made = halvkit::net::enet_connect("127.0.0.1", port);
        EXPECT_TRUE(made.ok());
        auto guest = std::make_unique<Guest>();
        guest->session = std::make_unique<ClientSession>(made.ok() ? std::move(made).value() : nullptr,
                                                         std::move(hello), nullptr, SessionConfig{});
        guests.push_back(std::move(guest));
        return *guests.back();
    }
    // Runs everybody until `done` holds; false when it never did.
    bool until(const std::function<bool()>& done) {
        // Each round tells the sessions that 2 ms passed and really sleeps 1 ms, so giving up
        // takes 10 seconds of session time and at least five real ones.
        for (int round = 0; round < 5000; ++round) {
            host->update(2, {});
            for (auto& guest : guests) {
                guest->session->update(2, {});
                for (SessionEvent& e : guest->session->take_events()) guest->events.push_back(std::move(e));
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A few more rounds, for messages under way.
    void settle() {
        int rounds = 0;
        // The condition first holds on its 51st call, which makes 51 rounds or 102 ms of session
        // time.
        until([&rounds] { return ++rounds > 50; });
    }
};

Hello guest_hello(std::string name, std::uint8_t seat = kNoSeat, bool watch = false) {
    Hello hello;
    hello.fingerprint = kLobbyPrint;
    hello.name = std::move(name);
    hello.seat = seat;
    hello.watch = watch;
    return hello;
}

// Guests are expected to hold 0 as the owner of each seat, whatever the host's own lobby has
// there, so the host's copy is levelled before the two are compared.
Lobby as_sent(Lobby lobby) {
    for (LobbySeat& seat : lobby.seats) seat.owner = 0;
    return lobby;
}

TEST(HostLobby, GuestsOverLoopbackShareOneLobbyAndRoster) {
    LoopbackLobby game;
    ASSERT_TRUE(game.open());
    Guest& ada = game.join(guest_hello("Ada", 1));
    Guest& bo = game.join(guest_hello("Bo", 2));
    Guest& cy = game.join(guest_hello("Cy", kNoSeat, true));
    ASSERT_TRUE(
        game.until([&] { return ada.session->welcomed && bo.session->welcomed && cy.session->welcomed; }));
    EXPECT_EQ(ada.session->seat, 1);
    EXPECT_EQ(bo.session->seat, 2);
    EXPECT_EQ(cy.session->seat, kNoSeat);

    // Seats, banners and readiness.
    ada.session->take_seat(3);
    ASSERT_TRUE(game.until([&] { return ada.session->seat == 3; }));
    ada.session->set_banner(6);
    ada.session->set_ready(true);
    // The banner was sent before the readiness, so once seat 3 shows as ready the new banner can
    // be read from the host's lobby without another wait.
    ASSERT_TRUE(game.until([&] { return game.host->lobby.seats[3].ready; }));
    EXPECT_EQ(game.host->lobby.seats[3].banner, 6);
    EXPECT_EQ(game.host->lobby.seats[1].kind, LobbySeat::Kind::Open);
    EXPECT_FALSE(game.host->everyone_ready());
    bo.session->set_ready(true);
    // Cy never declares himself ready and the test never does so for the host: Ada and Bo are
    // enough to make this true.
    ASSERT_TRUE(game.until([&] { return game.host->everyone_ready(); }));
    // The condition above looks at the host alone. The guests need some further rounds to receive
    // the last change before their copies are compared.
    game.settle();

    // Every guest holds the host's lobby and member list.
    const Lobby expected = as_sent(game.host->lobby);
    EXPECT_EQ(expected.seats[0].name, "Hosta");
    EXPECT_EQ(expected.seats[2].name, "Bo");
    EXPECT_EQ(expected.seats[3].name, "Ada");
    for (const auto& guest : game.guests) {
        SCOPED_TRACE(guest->session->hello.name);
        EXPECT_EQ(guest->session->lobby, expected);
        EXPECT_EQ(guest->session->members, game.host->members);
        EXPECT_EQ(guest->session->successor, game.host->successor);
    }
    // The host, Ada, Bo and Cy, in that order; the watcher is a member without a seat.
    ASSERT_EQ(game.host->members.size(), 4u);
    EXPECT_EQ(game.host->members[3].seat, kNoSeat);
    EXPECT_EQ(game.host->peers.front()->address, "127.0.0.1");

    // Refusals, each with its reason.
    Hello other_data = guest_hello("Di");
    other_data.fingerprint = 1;
    Guest& di = game.join(other_data);
    Hello protected_game = guest_hello("Ed");
    // open() sets no password in the host's SessionConfig, and a guest who offers one is refused
    // all the same.
    protected_game.password = "guess";
    Guest& ed = game.join(protected_game);
    ASSERT_TRUE(game.until([&] { return di.session->ended && ed.session->ended; }));
    EXPECT_EQ(di.refusal(), RefuseReason::OtherGameData);
    EXPECT_EQ(ed.refusal(), RefuseReason::WrongPassword);

    // Last, as it bans 127.0.0.1 for every newcomer without a token.
    game.host->kick(2);
    ASSERT_TRUE(game.until([&] { return bo.session->ended; }));
    EXPECT_EQ(bo.refusal(), RefuseReason::SentAway);
    Guest& fi = game.join(guest_hello("Fi"));
    ASSERT_TRUE(game.until([&] { return fi.session->ended; }));
    EXPECT_EQ(fi.refusal(), RefuseReason::SentAway);
    EXPECT_FALSE(ada.session->ended);
    EXPECT_FALSE(cy.session->ended);
    game.settle();
    EXPECT_EQ(ada.session->lobby.seats[2].kind, LobbySeat::Kind::Open);
    EXPECT_EQ(ada.session->members, game.host->members);
    // The host, Ada and Cy remain; Di, Ed and Fi were refused and left no entry behind.
    EXPECT_EQ(game.host->members.size(), 3u);
}

}  // namespace
}  // namespace tavro::net
