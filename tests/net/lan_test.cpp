// Hosted games found on the local network: the datagrams, the beacon's
// answer limits, the browser's list, and both ends on 127.0.0.1. No test
// datagram leaves this computer: the browser's network list is replaced and
// everything not for 127.0.0.1 is recorded instead of sent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "net/lan.h"
#include "net/lan_detail.h"
#include "tests/net/free_port.h"
#include "tests/support/own_network.h"

namespace tavro::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Tests the search and answer datagrams of the local network game list, first as bytes, then
// through a beacon and a browser on real UDP sockets. A browser sends a search whose nonce is its
// own clock; the beacon returns that nonce with the game's details, and the browser lists the game
// and takes the ping from the nonce. Nothing moves unless update() is called, so the list tests
// set the clock by hand and the end-to-end tests call update in a loop. Answers are also handed
// straight to take_answer, which needs an earlier search with the same nonce.
std::uint32_t ip(const char* dotted) {
    ENetAddress address{};
    EXPECT_EQ(enet_address_set_host_ip(&address, dotted), 0);
    return address.host;
}

// The sender's port does not reach the list: a found game's port comes from the answer itself, so
// the default of 40000 is arbitrary.
ENetAddress sender(const char* dotted, std::uint16_t port = 40000) {
    ENetAddress address{};
    address.host = ip(dotted);
    address.port = port;
    return address;
}

std::string text(std::size_t n, char c = 'x') {
    return std::string(n, c);
}

// The three texts are exactly at their limits of 64, 40 and 64 bytes. The last two flags are false
// because a fresh GameInfo has them true, so a field lost on the way shows up in a comparison.
GameInfo full_info() {
    GameInfo info;
    info.protocol = 30;
    info.port = 17192;
    info.name = text(64, 'n');
    info.host = text(40, 'h');
    info.summary = text(64, 's');
    info.persons = 3;
    info.places = 5;
    info.running = true;
    info.password = true;
    info.join_running = false;
    info.spectators = false;
    return info;
}

// Writes an answer field by field without encode_answer, so the tests do not check the encoder
// against itself. Nothing is cut or checked here, which allows texts over the limit and flags
// other than 0 and 1. The tail holds persons, places, running, password, join_running and
// spectators, one byte each.
Bytes answer_bytes(std::uint32_t nonce, std::uint16_t protocol, std::uint16_t port, const std::string& name,
                   const std::string& host, const std::string& summary, std::vector<std::uint8_t> tail) {
    halvkit::core::ByteWriter out;
    for (const char c : std::string("TAVRO!")) out.u8(static_cast<std::uint8_t>(c));
    out.u32(nonce);
    out.u16(protocol);
    out.u16(port);
    out.string(name);
    out.string(host);
    out.string(summary);
    out.append(tail);
    return out.bytes;
}

TEST(LanDatagrams, SearchLayout) {
    const Bytes search = encode_search(0x04030201);
    // Six bytes of magic, the protocol in two bytes and the nonce in four, both lowest byte first:
    // 30 becomes 30, 0 and 0x04030201 becomes 1, 2, 3, 4.
    EXPECT_EQ(search, (Bytes{'T', 'A', 'V', 'R', 'O', '?', 30, 0, 1, 2, 3, 4}));
    const struct {
        const char* name;
        Bytes bytes;
        std::optional<std::uint32_t> nonce;
    } cases[] = {
        {"a search", search, 0x04030201},
        {"11 bytes", Bytes(search.begin(), search.end() - 1), std::nullopt},
        {"wrong magic", Bytes{'T', 'A', 'V', 'R', 'O', '!', 30, 0, 1, 2, 3, 4}, std::nullopt},
        {"protocol 29", Bytes{'T', 'A', 'V', 'R', 'O', '?', 29, 0, 9, 0, 0, 0}, 9},
        {"bytes after the twelfth", Bytes{'T', 'A', 'V', 'R', 'O', '?', 30, 0, 5, 0, 0, 0, 7, 7}, 5},
        {"empty", Bytes{}, std::nullopt},
    };
    // A search of another protocol still yields its nonce, and bytes after the twelfth are
    // ignored; only a short datagram or a wrong magic gives nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_search(c.bytes), c.nonce);
    }
}

TEST(LanDatagrams, AnswerLayout) {
    GameInfo info;
    info.port = 0x1234;
    info.name = "Isle";
    info.host = "Ada";
    info.summary = "";
    info.persons = 1;
    info.places = 4;
    info.running = false;
    info.password = true;
    // The protocol of 30 and the last two ones of the tail are never set above: they are the
    // defaults of GameInfo.
    const Bytes expected = answer_bytes(7, 30, 0x1234, "Isle", "Ada", "", {1, 4, 0, 1, 1, 1});
    EXPECT_EQ(encode_answer(7, info), expected);
    const auto decoded = decode_answer(expected);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->first, 7u);
    EXPECT_EQ(decoded->second, info);
}

TEST(LanDatagrams, AnswerTextsAtTheirLimitsRoundTripAndLongerAreCut) {
    const GameInfo info = full_info();
    const auto decoded = decode_answer(encode_answer(3, info));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->second, info);
    GameInfo longer = info;
    longer.name += "more";
    longer.host += "more";
    longer.summary += "more";
    // The encoder cuts a long text instead of failing, so both calls must give the same bytes. The
    // decoder is stricter and refuses a text over its limit.
    EXPECT_EQ(encode_answer(3, longer), encode_answer(3, info));
}

TEST(LanDatagrams, FaultyAnswersAreRefused) {
    const Bytes good = answer_bytes(1, 30, 1, "n", "h", "s", {0, 0, 0, 0, 0, 0});
    // Shows that the base datagram is accepted, so each case made from it below is refused for its
    // own change.
    ASSERT_TRUE(decode_answer(good).has_value());
    std::vector<std::pair<std::string, Bytes>> cases = {
        {"a host of 41 bytes", answer_bytes(1, 30, 1, "n", text(41), "s", {0, 0, 0, 0, 0, 0})},
        {"a name of 65 bytes", answer_bytes(1, 30, 1, text(65), "h", "s", {0, 0, 0, 0, 0, 0})},
        {"a summary of 65 bytes", answer_bytes(1, 30, 1, "n", "h", text(65), {0, 0, 0, 0, 0, 0})},
        {"an extra byte", answer_bytes(1, 30, 1, "n", "h", "s", {0, 0, 0, 0, 0, 0, 0})},
        {"a wrong magic", Bytes{'T', 'A', 'V', 'R', 'O', '?', 1, 0, 0, 0}},
    };
    for (int b = 0; b < 4; ++b) {
        std::vector<std::uint8_t> tail = {0, 0, 0, 0, 0, 0};
        // Bytes 0 and 1 of the tail are the counts, so the four flags are at 2 to 5. A flag must
        // be 0 or 1; a 2 is refused rather than read as true.
        tail[2 + b] = 2;
        cases.push_back({"bool " + std::to_string(b) + " of 2", answer_bytes(1, 30, 1, "n", "h", "s", tail)});
    }
    Bytes count_too_long = good;
    // The name's count starts after magic, nonce, protocol and port: 6 + 4 + 2 + 2 = 14.
    count_too_long[14] = 200;  // the name's count, beyond the bytes left
    cases.push_back({"a count beyond the bytes", count_too_long});
    // Tries each shorter length, from the empty datagram to one byte missing, so that a cut inside
    // any field is refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
        cases.push_back({"cut at " + std::to_string(n), Bytes(good.begin(), good.begin() + n)});
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decode_answer(bytes).has_value());
    }
}

TEST(LanGameInfo, CountsPersonsAndPlacesAndNamesTheLastHost) {
    Lobby lobby;
    lobby.name = "Isle";
    lobby.summary = "big";
    using Kind = LobbySeat::Kind;
    // Two Person seats make persons 2. Places are the Person and Open seats together, 2 + 2 = 4;
    // Computer, Blocked and Fixed seats count in neither.
    for (const Kind kind :
         {Kind::Open, Kind::Person, Kind::Person, Kind::Computer, Kind::Blocked, Kind::Fixed, Kind::Open}) {
        LobbySeat seat;
        seat.kind = kind;
        lobby.seats.push_back(seat);
    }
    lobby.running = true;
    lobby.password = true;
    lobby.join_running = false;
    lobby.spectators = false;
    // Two members are marked as host and the later one must win. With no members at all the host's
    // name stays empty, as the last check shows.
    std::vector<Member> members(3);
    members[0].name = "first";
    members[0].host = true;
    members[1].name = "guest";
    members[2].name = "second";
    members[2].host = true;
    const GameInfo info = game_info(lobby, members, 17192);
    EXPECT_EQ(info.protocol, 30);
    EXPECT_EQ(info.port, 17192);
    EXPECT_EQ(info.name, "Isle");
    EXPECT_EQ(info.summary, "big");
    EXPECT_EQ(info.host, "second");
    EXPECT_EQ(info.persons, 2);
    EXPECT_EQ(info.places, 4);
    EXPECT_TRUE(info.running);
    EXPECT_TRUE(info.password);
    EXPECT_FALSE(info.join_running);
    EXPECT_FALSE(info.spectators);
    EXPECT_EQ(game_info(Lobby{}, {}, 1).host, "");
}

// Another process can take the port between finding it free and opening it, so up to 20 ports are
// tried. On success `port` holds the one in use; after nullptr it is only the last one tried.
std::unique_ptr<EnetBeacon> beacon_on_free_port(std::uint16_t& port) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        port = fixture::free_udp_port();
        auto socket = acquire_socket(port);
        if (socket.ok()) return std::make_unique<EnetBeacon>(socket.value());
    }
    return nullptr;
}

TEST(LanBeaconLimits, OutsideSendersAreLimitedPrivateOnesNot) {
    std::uint16_t port = 0;
    auto beacon = beacon_on_free_port(port);
    ASSERT_NE(beacon, nullptr);
    // may_answer takes the time as an argument, so the test steps through the one-second windows
    // without sleeping.
    const auto t0 = Clock::now() + std::chrono::seconds(5);
    // 8.8.8.8 three times within a second: two answers.
    EXPECT_TRUE(beacon->may_answer(ip("8.8.8.8"), t0));
    EXPECT_TRUE(beacon->may_answer(ip("8.8.8.8"), t0 + std::chrono::milliseconds(10)));
    EXPECT_FALSE(beacon->may_answer(ip("8.8.8.8"), t0 + std::chrono::milliseconds(20)));
    // A new window after a second.
    const auto t1 = t0 + std::chrono::seconds(1);
    // Exactly one second after the window began already counts as a new window.
    EXPECT_TRUE(beacon->may_answer(ip("8.8.8.8"), t1));
    // Seventeen outside senders: sixteen answers, the 8.8.8.8 above included.
    int answered = 1;
    for (int i = 1; i <= 16; ++i) {
        const std::string address = "203.0.113." + std::to_string(i);
        answered += beacon->may_answer(ip(address.c_str()), t1 + std::chrono::milliseconds(i)) ? 1 : 0;
    }
    EXPECT_EQ(answered, 16);
    // The total for outside senders is used up by now, so a yes here shows that these addresses
    // are not counted at all. Five calls each also exceed the limit of two for one address.
    for (const char* inside : {"10.1.2.3", "127.0.0.1", "127.9.9.9", "169.254.3.4", "192.168.1.5",
                               "172.16.0.1", "172.20.5.5", "172.31.255.255"}) {
        SCOPED_TRACE(inside);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(beacon->may_answer(ip(inside), t1 + std::chrono::milliseconds(50)));
    }
    EXPECT_FALSE(beacon->may_answer(ip("172.32.0.1"), t1 + std::chrono::milliseconds(60)));
    EXPECT_FALSE(beacon->may_answer(ip("172.15.0.1"), t1 + std::chrono::milliseconds(60)));
}

// A browser whose datagrams go only to 127.0.0.1; the rest is recorded.
struct TestBrowser {
    std::unique_ptr<EnetBrowser> browser;
    std::vector<ENetAddress> sent;
};

// `port` is where the browser sends its searches, not the port of its own socket. Both hooks must
// be replaced before the first search, or it would use the computer's real networks. Returns
// nullptr if no socket could be opened.
std::unique_ptr<TestBrowser> test_browser(std::uint16_t port, LocalNetworks networks = {}) {
    auto socket = acquire_socket(0);
    if (!socket.ok()) return nullptr;
    auto out = std::make_unique<TestBrowser>();
    out->browser = std::make_unique<EnetBrowser>(socket.value(), port);
    out->browser->gather_networks = [networks] { return networks; };
    // Keeps the real sender before the hook is overwritten, as the replacement still needs it for
    // 127.0.0.1.
    auto send = out->browser->send_datagram;
    // The hook keeps a plain pointer to the TestBrowser. That holds because the object lives on
    // the heap and stays in place when the unique_ptr is returned.
    TestBrowser* self = out.get();
    out->browser->send_datagram = [self, send](const ENetAddress& to, std::span<const std::uint8_t> bytes) {
        // Recorded before the address is tested, so `sent` also lists the datagrams that really go
        // out.
        self->sent.push_back(to);
        if (to.host == htonl(INADDR_LOOPBACK)) send(to, bytes);
    };
    return out;
}

std::size_t sent_to(const TestBrowser& b, const char* dotted) {
    std::size_t n = 0;
    for (const ENetAddress& a : b.sent) n += a.host == ip(dotted) ? 1 : 0;
    return n;
}

Bytes answer(std::uint32_t nonce, std::uint16_t port, const std::string& name = "g") {
    GameInfo info;
    info.port = port;
    info.name = name;
    return encode_answer(nonce, info);
}

TEST(LanBrowserList, SearchGoesToEveryBroadcastEverywhereAndHereOnce) {
    LocalNetworks networks;
    networks.local_addresses = {ip("192.168.7.9"), ip("10.1.1.1")};
    networks.broadcasts = {ip("192.168.7.255"), ip("10.1.255.255")};
    auto b = test_browser(fixture::free_udp_port(), networks);
    ASSERT_NE(b, nullptr);
    b->browser->search({});
    EXPECT_EQ(b->sent.size(), 4u);
    for (const char* to : {"192.168.7.255", "10.1.255.255", "255.255.255.255", "127.0.0.1"}) {
        EXPECT_EQ(sent_to(*b, to), 1u) << to;
    }
}

TEST(LanBrowserList, Answers) {
    LocalNetworks networks;
    networks.local_addresses = {ip("192.168.7.9")};
    auto b = test_browser(fixture::free_udp_port(), networks);
    ASSERT_NE(b, nullptr);
    EnetBrowser& browser = *b->browser;
    // Moves the clock to 100, which becomes the nonce of the next search. The second argument is
    // the age in milliseconds after which a game leaves the list.
    browser.update(100, 6000);
    browser.take_answer(sender("192.168.7.20"), answer(100, 1));
    EXPECT_TRUE(browser.games().empty()) << "no search made with that nonce";
    browser.search({});
    // The clock is now 125, so an answer to nonce 100 gets a ping of 125 - 100 = 25.
    browser.update(25, 6000);
    browser.take_answer(sender("192.168.7.20"), answer(100, 17190, "first"));
    browser.take_answer(sender("192.168.7.9"), answer(100, 17190, "own"));
    browser.take_answer(sender("127.0.0.1"), answer(100, 17190, "own again"));
    browser.take_answer(sender("127.0.0.1"), answer(100, 17192, "second port"));
    browser.take_answer(sender("192.168.7.20"), answer(100, 17190, "first again"));
    const auto& games = browser.games();
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].address, "192.168.7.20");
    EXPECT_EQ(games[0].info.name, "first again");
    EXPECT_EQ(games[1].address, "127.0.0.1");
    EXPECT_EQ(games[1].info.name, "own again");
    EXPECT_EQ(games[2].address, "127.0.0.1");
    EXPECT_EQ(games[2].info.port, 17192);
    EXPECT_EQ(games[0].ping, 25u);
    EXPECT_EQ(games[0].age, 0u);
    // A faulty answer changes nothing.
    Bytes faulty = answer(100, 17190, "faulty");
    // One byte too many makes the whole answer invalid, although its nonce and port match a listed
    // game.
    faulty.push_back(0);
    browser.take_answer(sender("192.168.7.20"), faulty);
    EXPECT_EQ(browser.games()[0].info.name, "first again");
}

TEST(LanBrowserList, OnlyTheLast16NoncesCount) {
    auto b = test_browser(fixture::free_udp_port());
    ASSERT_NE(b, nullptr);
    EnetBrowser& browser = *b->browser;
    for (int i = 0; i < 17; ++i) {
        browser.search({});
        // If this second search took up a place of its own, the 16 remembered nonces would reach
        // back only half as far and nonce 1 below would be forgotten.
        browser.search({});  // the same clock: no new nonce
        browser.update(1, 60000);
    }
    // The searches used nonces 0 to 16, seventeen in all, so 0 has dropped out and 1 is the oldest
    // left. The clock stands at 17, which gives nonce 1 a ping of 17 - 1 = 16.
    browser.take_answer(sender("10.0.0.5"), answer(0, 1));
    EXPECT_TRUE(browser.games().empty());
    browser.take_answer(sender("10.0.0.5"), answer(1, 1));
    EXPECT_EQ(browser.games().size(), 1u);
    EXPECT_EQ(browser.games()[0].ping, 16u);
}

TEST(LanBrowserList, AtMost64GamesAndOldOnesLeave) {
    auto b = test_browser(fixture::free_udp_port());
    ASSERT_NE(b, nullptr);
    EnetBrowser& browser = *b->browser;
    browser.search({});
    for (int i = 0; i < 65; ++i)
        browser.take_answer(sender("10.0.0.5"), answer(0, static_cast<std::uint16_t>(i)));
    ASSERT_EQ(browser.games().size(), 64u);
    // Ports 0 to 64 are 65 games. The last one is turned away; no earlier game makes room for it.
    EXPECT_EQ(browser.games().back().info.port, 63);
    browser.update(5000, 6000);
    // A repeated answer sets the age of port 7 back to 0 while the others stay at 5000. After 1000
    // ms more they are at 6000 and still listed; one more removes them and leaves port 7 at 1001.
    browser.take_answer(sender("10.0.0.5"), answer(0, 7));
    browser.update(1000, 6000);
    EXPECT_EQ(browser.games().size(), 64u) << "6000 ms is not too old";
    browser.update(1, 6000);
    ASSERT_EQ(browser.games().size(), 1u);
    EXPECT_EQ(browser.games()[0].info.port, 7);
    EXPECT_EQ(browser.games()[0].age, 1001u);
}

// Runs both until the browser lists a game or `limit` passes.
bool wait_for_games(EnetBeacon* beacon, EnetBrowser& browser, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (beacon != nullptr) beacon->update();
        // Passing 0 keeps the browser's clock still, so real waiting time adds nothing to ages or
        // pings and the tests can compare them exactly.
        browser.update(0, 60000);
        if (!browser.games().empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(LanEndToEnd, ABrowserFindsABeacon) {
    std::uint16_t port = 0;
    auto beacon = beacon_on_free_port(port);
    ASSERT_NE(beacon, nullptr);
    const GameInfo info = full_info();
    beacon->set_info(info);
    auto b = test_browser(port);
    ASSERT_NE(b, nullptr);
    b->browser->search({});
    ASSERT_TRUE(wait_for_games(beacon.get(), *b->browser, std::chrono::seconds(10)));
    const FoundGame& game = b->browser->games()[0];
    EXPECT_EQ(game.address, "127.0.0.1");
    EXPECT_EQ(game.info, info);
    EXPECT_EQ(game.age, 0u);
}

// A plain socket on 127.0.0.1 that sends to the beacon and reads its answers.
struct Asker {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ~Asker() { close(fd); }
    void send(std::uint16_t port, const Bytes& bytes) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    std::optional<Bytes> answer(EnetBeacon& beacon) const {
        Bytes buffer(2048);
        // Drives the beacon and looks for an answer without blocking, up to 500 times with a 1 ms
        // pause. Silence is therefore reported only after half a second or more.
        for (int i = 0; i < 500; ++i) {
            beacon.update();
            const ssize_t got = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got >= 0) return Bytes(buffer.begin(), buffer.begin() + got);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
};

TEST(LanEndToEnd, TheBeaconAnswersSearchesOnly) {
    std::uint16_t port = 0;
    auto beacon = beacon_on_free_port(port);
    ASSERT_NE(beacon, nullptr);
    Asker asker;
    Bytes search = encode_search(5);
    asker.send(port, Bytes(search.begin(), search.end() - 1));
    Bytes wrong = search;
    wrong[5] = '!';
    asker.send(port, wrong);
    // The wait also lets the beacon take in both bad datagrams, so they are behind it when the
    // valid search is sent.
    EXPECT_FALSE(asker.answer(*beacon).has_value());
    // Byte 6 is the low byte of the protocol. A search from protocol 29 is still answered, and the
    // answer carries the beacon's own 30.
    search[6] = 29;
    asker.send(port, search);
    const auto got = asker.answer(*beacon);
    ASSERT_TRUE(got.has_value());
    const auto decoded = decode_answer(*got);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->first, 5u);
    EXPECT_EQ(decoded->second.protocol, 30);
}

TEST(LanEndToEnd, ASecondBeaconOnThePortFails) {
    std::uint16_t port = 0;
    auto beacon = beacon_on_free_port(port);
    ASSERT_NE(beacon, nullptr);
    // The first beacon must still be alive here, since it is what keeps the port taken.
    const auto second = LanBeacon::open(port);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().kind, halvkit::core::ErrorKind::platform);
    EXPECT_EQ(second.error().message, "cannot open UDP port " + std::to_string(port) + " (in use?)");
}

// Only watches the lookup; it does not call update, so a finished name has not been searched yet
// when this returns true. The acquire load is meant to come before any reading of the lookup's ok
// and address, which its thread fills in.
bool wait_done(const EnetBrowser& browser, const std::string& name) {
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
        const auto found = browser.lookups().find(name);
        if (found != browser.lookups().end() && found->second->done.load(std::memory_order_acquire))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(LanEndToEnd, AHostNameIsLookedUpOnceOnItsThreadAndSearchedOnceDone) {
    std::uint16_t port = 0;
    auto beacon = beacon_on_free_port(port);
    ASSERT_NE(beacon, nullptr);
    auto b = test_browser(port);
    ASSERT_NE(b, nullptr);
    EnetBrowser& browser = *b->browser;
    browser.search({"localhost", "localhost"});
    // The same name twice in one call shares one lookup, and so does the later search for it at
    // the end of the test.
    ASSERT_EQ(browser.lookups().size(), 1u);
    ASSERT_TRUE(wait_done(browser, "localhost"));
    // The lookup's result is acted on in update, on the caller's thread: this call sends the
    // search to the resolved address and marks it as sent.
    browser.update(0, 6000);
    const EnetBrowser::Lookup& lookup = *browser.lookups().at("localhost");
    EXPECT_TRUE(lookup.ok);
    EXPECT_TRUE(lookup.sent);
    EXPECT_EQ(lookup.address.host, ip("127.0.0.1"));
    EXPECT_EQ(lookup.address.port, port);
    const std::size_t sent = sent_to(*b, "127.0.0.1");
    EXPECT_GE(sent, 2u) << "the search of this computer and the one of the name";
    browser.update(0, 6000);
    EXPECT_EQ(sent_to(*b, "127.0.0.1"), sent) << "a finished lookup is searched once";
    EXPECT_TRUE(wait_for_games(beacon.get(), browser, std::chrono::seconds(10)));
    browser.search({"localhost"});
    EXPECT_EQ(browser.lookups().size(), 1u);
}

TEST(LanEndToEnd, ADottedAddressIsSearchedAtOnce) {
    auto b = test_browser(fixture::free_udp_port());
    ASSERT_NE(b, nullptr);
    b->browser->search({"127.0.0.1"});
    // One for this computer and one for the address given. No update is needed in between, as a
    // dotted address does not wait for a lookup.
    EXPECT_EQ(sent_to(*b, "127.0.0.1"), 2u);
    EXPECT_TRUE(b->browser->lookups().at("127.0.0.1")->sent);
}

TEST(LanEndToEnd, ABrowserMayGoWhileItsLookupRuns) {
    auto b = test_browser(fixture::free_udp_port());
    ASSERT_NE(b, nullptr);
    b->browser->search({"localhost"});
    // Drops the browser without waiting for the name, so its lookup may still be running and must
    // not depend on the browser.
    b.reset();
    const auto until = Clock::now() + std::chrono::seconds(20);
    // The count can reach 0 only when the lookup thread has given back its hold as well, so the
    // loop waits for that, up to 20 seconds.
    while (detail::EnetLibrary::count() != 0 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(detail::EnetLibrary::count(), 0u) << "the lookup thread gives its hold of ENet back";
}

TEST(LanEndToEnd, AnUnresolvableNameIsNeverSearched) {
    std::string why_not;
    // The body reports through its return value, a different number for each failure and 0 for
    // success. No result means that the separate network could not be had, and the test is skipped
    // with the reason.
    const std::optional<int> result = tavro_test::in_own_network(
        [] {
            auto b = test_browser(fixture::free_udp_port());
            if (b == nullptr) return 1;
            b->browser->search({"no-such-host.invalid"});
            if (!wait_done(*b->browser, "no-such-host.invalid")) return 2;
            b->browser->update(0, 6000);
            b->browser->search({"no-such-host.invalid"});
            const EnetBrowser::Lookup& lookup = *b->browser->lookups().at("no-such-host.invalid");
            // `sent` is true even though the name failed: it marks the lookup as dealt with, so
            // neither update nor a second search tries to send to it.
            if (lookup.ok || !lookup.sent) return 3;
            // Each search: 255.255.255.255 and 127.0.0.1, nothing else.
            return b->sent.size() == 4 ? 0 : 4;
        },
        why_not);
    if (!result) GTEST_SKIP() << why_not;
    EXPECT_EQ(*result, 0);
}

}  // namespace
}  // namespace tavro::net
