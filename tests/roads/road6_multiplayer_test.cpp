// Four copies of the program play one game over the loopback interface as
// four people on one computer would: a host, two players who join at once, a
// latecomer; the host quits and the game goes on under one of the others. A
// stranger that speaks nonsense to the host is sent away. A lobby opened from
// the menu is found by another menu's search of the local network. All of it
// runs inside a network namespace of its own with only `lo` up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "halvkit/net/transport.h"
#include "net/codec.h"
#include "tests/roads/road.h"
#include "tests/support/own_network.h"

namespace tavro_test::road {

namespace {

using namespace std::chrono_literals;
using road6_clock = std::chrono::steady_clock;

constexpr std::uint16_t kRoad6Port = 17200;

// The commands of the README, as a user types them.
constexpr std::string_view kRoad6Host =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --scenario Szenes/Sample.szs --host "
    "--port 17200 --name Anna --no-sound --size 640x480 --frames 6000 --input \"key 43@30;key 43@31;key "
    "43@32\"";
constexpr std::string_view kRoad6Ben =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --join 127.0.0.1:17200 --name Ben "
    "--no-sound --size 640x480 --frames 9000";
constexpr std::string_view kRoad6Cleo =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --join 127.0.0.1:17200 --name Cleo "
    "--no-sound --size 640x480 --frames 9000";
constexpr std::string_view kRoad6Dora =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --join 127.0.0.1:17200 --name Dora "
    "--no-sound --size 640x480 --frames 9000 --screenshot road6.png";
constexpr std::string_view kRoad6Lobby =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --menu --no-sound --size 1024x768 "
    "--frames 6000 --input \"move 512,264@5;down 512,264@6;up 512,264@7;move 842,368@11;down 842,368@12;up "
    "842,368@13;move 874,712@17;down 874,712@18;up 874,712@19\"";
constexpr std::string_view kRoad6Browse =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --menu --no-sound --size 1024x768 "
    "--frames 600 --input \"move 512,264@5;down 512,264@6;up 512,264@7\" --screenshot road6-browse.png";

// Two game minutes of 50 ms frames.
constexpr std::uint64_t kRoad6TwoMinutes = 2400;

// "multiplayer: state hash at frame F: H" lines, by frame.
std::map<std::uint64_t, std::string> road6_hashes(const std::string& log) {
    constexpr std::string_view kHead = "multiplayer: state hash at frame ";
    std::map<std::uint64_t, std::string> hashes;
    for (const std::string& line : lines(log)) {
        if (line.rfind(kHead, 0) != 0) continue;
        std::istringstream rest(line.substr(kHead.size()));
        std::uint64_t frame = 0;
        char colon = 0;
        std::string hash;
        if (rest >> frame >> colon >> hash && colon == ':') hashes[frame] = hash;
    }
    return hashes;
}

// The frames at which all the logs hashed, and whether they agree there.
struct Road6Agreement {
    std::vector<std::uint64_t> frames;
    std::vector<std::uint64_t> differing;
};

Road6Agreement road6_agreement(const std::vector<std::string>& logs) {
    Road6Agreement agreement;
    if (logs.empty()) return agreement;
    std::vector<std::map<std::uint64_t, std::string>> all;
    for (const std::string& log : logs) all.push_back(road6_hashes(log));
    for (const auto& [frame, hash] : all.front()) {
        bool everywhere = true;
        bool equal = true;
        for (const auto& other : all) {
            const auto found = other.find(frame);
            if (found == other.end()) {
                everywhere = false;
            } else if (found->second != hash) {
                equal = false;
            }
        }
        if (!everywhere) continue;
        agreement.frames.push_back(frame);
        if (!equal) agreement.differing.push_back(frame);
    }
    return agreement;
}

// The highest frame at which all agree, 0 when none.
std::uint64_t road6_agreed_to(const std::vector<std::string>& logs) {
    const Road6Agreement agreement = road6_agreement(logs);
    std::uint64_t last = 0;
    for (const std::uint64_t frame : agreement.frames) {
        if (std::find(agreement.differing.begin(), agreement.differing.end(), frame) ==
            agreement.differing.end())
            last = frame;
    }
    return last;
}

std::uint64_t road6_last_hash_frame(const std::string& log) {
    const auto hashes = road6_hashes(log);
    return hashes.empty() ? 0 : hashes.rbegin()->first;
}

std::string road6_first_line_with(const std::string& text, std::string_view part) {
    for (const std::string& line : lines(text))
        if (line.find(part) != std::string::npos) return line;
    return {};
}

std::string road6_read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits until `done` holds, up to the deadline; the step's name goes to
// `failed` when it never does.
bool road6_wait(const char* step, road6_clock::time_point deadline, const std::function<bool()>& done,
                std::string& failed) {
    while (!done()) {
        if (road6_clock::now() > deadline) {
            failed = step;
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// Garbage datagrams straight at the port, then a connection that says
// nonsense: what the host answered, as the refusal's text.
std::string road6_speak_nonsense() {
    const int raw = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (raw >= 0) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kRoad6Port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::uint8_t junk[] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0xff, 0x13, 0x37};
        for (int i = 0; i < 20; ++i)
            ::sendto(raw, junk, sizeof junk, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ::close(raw);
    }
    auto connected = halvkit::net::enet_connect("127.0.0.1", kRoad6Port);
    if (!connected.ok()) return "no connection: " + connected.error().message;
    std::unique_ptr<halvkit::net::Transport> transport = std::move(connected).value();
    std::vector<halvkit::net::TransportEvent> events;
    bool sent = false;
    std::string answer = "no answer";
    const auto deadline = road6_clock::now() + 10s;
    while (road6_clock::now() < deadline) {
        events.clear();
        transport->poll(events);
        for (const halvkit::net::TransportEvent& event : events) {
            using Kind = halvkit::net::TransportEvent::Kind;
            if (event.kind == Kind::Connected && !sent) {
                // No message of the game begins so.
                const std::vector<std::uint8_t> nonsense = {0xee, 0x01, 0x02, 0x03, 0x04};
                transport->send(0, nonsense);
                transport->flush();
                sent = true;
            } else if (event.kind == Kind::Received) {
                const std::optional<tavro::net::Message> message = tavro::net::decode(event.bytes);
                const tavro::net::Refused* refused =
                    message ? std::get_if<tavro::net::Refused>(&*message) : nullptr;
                answer = refused ? std::string("refused: ") + tavro::net::describe(refused->reason)
                                 : "another answer";
            } else if (event.kind == Kind::Disconnected) {
                return answer + (sent ? ", then cut off" : ", cut off before anything was sent");
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    return answer + ", still connected";
}

class Road6 : public testing::Test {
protected:
    fs::path logs_folder() const { return host.home() / "logs"; }
    fs::path log_of(const std::string& name) const { return logs_folder() / (name + ".log"); }
    std::string log(const std::string& name) const { return road6_read(log_of(name)); }

    User host{"road6_anna"};
    User ben{"road6_ben"};
    User cleo{"road6_cleo"};
    User dora{"road6_dora"};
    User lobby{"road6_lobby"};
    User browser{"road6_browser"};
};

TEST_F(Road6, FourPlayOneGameTheHostLeavesANonsenseSpeakerIsSentAwayAndTheLanSearchFindsALobby) {
    const Command host_command = documented(kRoad6Host);
    const Command ben_command = documented(kRoad6Ben);
    const Command cleo_command = documented(kRoad6Cleo);
    const Command dora_command = documented(kRoad6Dora);
    const Command lobby_command = documented(kRoad6Lobby);
    const Command browse_command = documented(kRoad6Browse);
    // Written before the namespace's child starts, so that every program
    // shares it.
    std::ignore = sample();
    fs::create_directories(logs_folder());
    const fs::path outcome_file = logs_folder() / "outcome";

    std::string why_not;
    const std::optional<int> ran = in_own_network(
        [&] {
            std::string failed;
            std::map<std::string, Running> running;
            std::map<std::string, int> exits;
            const auto text = [&](const std::string& name) { return log(name); };
            // Waits for a program's end, after asking it to quit when `stop`.
            const auto end_program = [&](const std::string& name, bool stop) {
                Running& program = running[name];
                if (program.pid < 0) return;
                if (stop) program.signal(SIGTERM);
                exits[name] = program.wait();
            };
            const auto finish = [&](int code) {
                // All at once, so that none of them sees another leave.
                for (auto& [name, program] : running) program.signal(SIGTERM);
                for (auto& [name, program] : running) end_program(name, false);
                std::ofstream out(outcome_file, std::ios::app);
                if (!failed.empty()) out << "failed at: " << failed << "\n";
                for (const auto& [name, exit] : exits) out << "exit " << name << " " << exit << "\n";
                return code;
            };
            const auto deadline = road6_clock::now() + 150s;

            // The lobby of the menu and its finder run beside the game.
            running["lobby"] = start(lobby, lobby_command, log_of("lobby"));
            running["anna"] = start(host, host_command, log_of("anna"));
            if (!road6_wait(
                    "hosting", deadline,
                    [&] { return has_line_with(text("anna"), "multiplayer: hosting on UDP port 17200"); },
                    failed))
                return finish(1);
            running["ben"] = start(ben, ben_command, log_of("ben"));
            running["cleo"] = start(cleo, cleo_command, log_of("cleo"));

            if (!road6_wait(
                    "lobby", deadline,
                    [&] { return has_line_with(text("lobby"), "multiplayer: lobby on UDP port 17190"); },
                    failed))
                return finish(1);
            running["browser"] = start(browser, browse_command, log_of("browser"));

            // Dora comes when the game has run a while.
            if (!road6_wait(
                    "first hashes", deadline,
                    [&] {
                        return road6_agreed_to({text("anna"), text("ben"), text("cleo")}) > 0;
                    },
                    failed))
                return finish(1);
            running["dora"] = start(dora, dora_command, log_of("dora"));
            if (!road6_wait(
                    "late join", deadline,
                    [&] {
                        return has_line_with(text("dora"), "multiplayer: game from the host loaded at frame");
                    },
                    failed))
                return finish(1);

            std::ofstream(outcome_file, std::ios::app)
                << "nonsense speaker: " << road6_speak_nonsense() << "\n";

            // Two game minutes, with Dora caught up.
            if (!road6_wait(
                    "two minutes", deadline,
                    [&] {
                        const std::vector<std::string> all = {text("anna"), text("ben"), text("cleo"),
                                                              text("dora")};
                        return road6_agreed_to(all) >= kRoad6TwoMinutes;
                    },
                    failed))
                return finish(1);
            // The browser ends by itself after its frames.
            end_program("browser", false);
            end_program("lobby", true);

            // Anna quits; the game goes on under Ben or Cleo.
            const std::uint64_t left_at = road6_last_hash_frame(text("anna"));
            std::ofstream(outcome_file, std::ios::app) << "host left after frame: " << left_at << "\n";
            end_program("anna", true);
            if (!road6_wait(
                    "after the host", deadline,
                    [&] {
                        const std::vector<std::string> rest = {text("ben"), text("cleo"), text("dora")};
                        return road6_agreed_to(rest) > left_at + 800;
                    },
                    failed))
                return finish(1);
            return finish(0);
        },
        why_not);
    if (!ran) GTEST_SKIP() << why_not;

    const std::string outcome = road6_read(outcome_file);
    const std::string anna = log("anna");
    const std::string ben_log = log("ben");
    const std::string cleo_log = log("cleo");
    const std::string dora_log = log("dora");
    ASSERT_EQ(*ran, 0) << outcome << "\n--- anna\n"
                       << anna << "\n--- ben\n"
                       << ben_log << "\n--- cleo\n"
                       << cleo_log << "\n--- dora\n"
                       << dora_log << "\n--- lobby\n"
                       << log("lobby") << "\n--- browser\n"
                       << log("browser");

    // Every program ended in order, the four players when asked to quit.
    for (const char* name : {"anna", "ben", "cleo", "dora", "lobby", "browser"})
        EXPECT_TRUE(has_line_with(outcome, std::string("exit ") + name + " 0")) << outcome;

    // Everyone agrees wherever two of them hashed the same frame.
    const std::vector<std::string> four = {anna, ben_log, cleo_log, dora_log};
    for (std::size_t i = 0; i < four.size(); ++i) {
        for (std::size_t j = i + 1; j < four.size(); ++j) {
            const Road6Agreement pair = road6_agreement({four[i], four[j]});
            EXPECT_TRUE(pair.differing.empty())
                << i << " and " << j << " differ at frame " << pair.differing.front();
        }
    }
    const std::uint64_t four_agreed = road6_agreed_to(four);
    EXPECT_GE(four_agreed, kRoad6TwoMinutes);
    for (const std::string* player : {&ben_log, &cleo_log, &dora_log}) {
        EXPECT_TRUE(has_line_with(*player, "multiplayer: game from the host loaded at frame")) << *player;
        EXPECT_FALSE(has_line_with(*player, "diverged")) << *player;
    }
    EXPECT_FALSE(has_line_with(anna, "diverged")) << anna;

    // The stranger was told why, the host said whom it sent away, and the
    // game went on.
    EXPECT_TRUE(has_line_with(
        outcome, "nonsense speaker: refused: this computer sent what makes no sense, then cut off"))
        << outcome;
    EXPECT_TRUE(
        has_line_with(anna, "multiplayer: refused 127.0.0.1 with \"this computer sent what makes no sense\""))
        << anna;

    // The host's leaving: one of the others hosts on, the others follow it.
    // (Their own ends at the close may move the game once more.)
    const std::string hosting_on = "multiplayer: the host left; hosting the game on UDP port 17200";
    const std::string following = "multiplayer: the host left; following 127.0.0.1:17200";
    int successors = 0;
    int followers = 0;
    for (const std::string* player : {&ben_log, &cleo_log, &dora_log}) {
        const std::string first = road6_first_line_with(*player, "multiplayer: the host left; ");
        successors += first == hosting_on ? 1 : 0;
        followers += first == following ? 1 : 0;
    }
    EXPECT_EQ(successors, 1) << ben_log << cleo_log << dora_log;
    EXPECT_EQ(followers, 2) << ben_log << cleo_log << dora_log;
    const std::uint64_t three_agreed = road6_agreed_to({ben_log, cleo_log, dora_log});

    // The lobby of the menu, found by the other menu's search.
    const std::string lobby_log = log("lobby");
    const std::string browse_log = log("browser");
    EXPECT_TRUE(has_line_with(lobby_log, "multiplayer: lobby on UDP port 17190")) << lobby_log;
    EXPECT_TRUE(has_line_with(browse_log, "on the local network at 127.0.0.1:17190")) << browse_log;
    EXPECT_TRUE(fs::exists(browser.work() / "road6-browse.png"));
    EXPECT_TRUE(fs::exists(dora.work() / "road6.png"));

    report("road 6: host and three clients agreed on state hashes up to frame " +
           std::to_string(four_agreed) +
           ", a nonsense speaker was refused with its reason, the game went on under a new host to frame " +
           std::to_string(three_agreed) + " with equal hashes, and the LAN search found the menu's lobby");
}

}  // namespace

}  // namespace tavro_test::road
