/*
 * Builds a fixed list of network messages, and apart from it one very large Snapshot, from
 * formulas over an index and a seed instead of stored data. Both are made on the first call, kept
 * in function-local statics and handed out as const references, so callers share one copy. The
 * fuzz seed test encodes the samples and compares those up to 16 KiB with stored bytes. Changing a
 * helper, a sample's value or its name therefore also changes which seeds are expected.
 */
#include "tests/net/sample_messages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/world/world.h"
#include "tests/sim/order_stream.h"

namespace tavro::net::fixture {

namespace {

// Byte i is seed + 7 * i, cut to eight bits: seed 1 gives 1, 8, 15. As 7 is odd, all 256 values
// appear before the pattern repeats.
std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
    return out;
}

// package(1) is "pack1", "1.1" and 0x020406080A0C0E10. The factor i + 1 keeps the number from
// being zero for i = 0.
assets::ContentPackage package(int i) {
    return {"pack" + std::to_string(i), "1." + std::to_string(i), 0x0102030405060708ull * (i + 1)};
}

std::vector<SampleMessage> build_samples() {
    std::vector<SampleMessage> out;

    Hello hello;
    hello.protocol = 30;
    hello.fingerprint = 0xF1F2F3F4F5F6F7F8ull;
    hello.name = text_of(40);
    hello.seat = 3;
    hello.token = 0x1122334455667788ull;
    hello.password = text_of(64, 'p');
    hello.migrating = true;
    hello.packages = {package(1), {text_of(64, 'i'), text_of(32, 'v'), 9}};
    hello.download = true;
    hello.watch = true;
    hello.player = 0x8877665544332211ull;
    out.push_back({"00_hello", hello});
    Hello plain;
    plain.name = "Ada";
    out.push_back({"00_hello_plain", plain});

    out.push_back({"01_command_batch", CommandBatch{sample_orders(1, 48)}});

    out.push_back({"02_progress", Progress{7, 1234, FrameHash{1230, 0xDEADBEEFCAFEF00Dull}}});
    out.push_back({"02_progress_no_hash", Progress{7, 1235, std::nullopt}});

    out.push_back({"03_welcome", Welcome{30, 2, 0xABCDEF0123456789ull}});

    out.push_back(
        {"04_refused", Refused{RefuseReason::MissingPackages, {package(2), package(3)}, 123456789}});

    out.push_back({"05_snapshot", Snapshot{3, 99999, 4, true, bytes_of(5000, 1)}});

    Turn turn;
    turn.first = 100;
    turn.end = 120;
    turn.delay = 3;
    // The frames rise and stay below end: 119 is the last one that fits before 120. Frame 105 is
    // listed without orders.
    turn.frames = {{100, sample_orders(2, 5)}, {105, {}}, {119, sample_orders(3, 30)}};
    out.push_back({"06_turn", turn});
    out.push_back({"06_turn_empty", Turn{50, 50, 2, {}}});

    Roster roster;
    // The seats take every value of a byte. Name lengths run from 0 to 40, percents from 0 to 100,
    // and member 0 alone is the host.
    for (int i = 0; i < 256; ++i) {
        Member member;
        member.seat = static_cast<std::uint8_t>(i);
        member.name = text_of(i % 41, static_cast<char>('a' + i % 26));
        member.state = static_cast<std::uint8_t>(i % 3);
        member.host = i == 0;
        member.percent = static_cast<std::uint8_t>(i % 101);
        roster.members.push_back(member);
    }
    roster.successor = 4;
    roster.address = text_of(64, '1');
    roster.starting = true;
    out.push_back({"07_roster", roster});

    out.push_back({"08_desync", Desync{777, {0, 3, 254}}});

    Lobby lobby;
    lobby.name = text_of(64, 'n');
    lobby.summary = text_of(64, 's');
    for (int i = 0; i < 255; ++i) {
        LobbySeat seat;
        seat.kind = static_cast<LobbySeat::Kind>(i % 5);
        seat.name = text_of(i % 41);
        seat.ready = i % 2 == 1;
        // Multiplying by 257 repeats the byte, so seat 2 gets 0x0202; the highest, 254 * 257 =
        // 65278, still fits 16 bits.
        seat.banner = static_cast<std::uint16_t>(i * 257);
        lobby.seats.push_back(seat);
    }
    // This flag and the seven others set below are the opposite of a new Lobby's defaults, so a
    // flag lost on the way through the codec shows up as a difference.
    lobby.running = true;
    lobby.join_running = false;
    lobby.spectators = false;
    lobby.password = true;
    lobby.setup = bytes_of(65536, 3);
    // The highest value is 1023 * 61 = 62403, so nothing wraps and the 1024 banners all differ.
    for (int i = 0; i < 1024; ++i) lobby.banners.push_back(static_cast<std::uint16_t>(i * 61));
    lobby.computer_takes_over = false;
    lobby.host_speed = true;
    lobby.spectator_chat = false;
    lobby.spectator_speed = true;
    out.push_back({"09_lobby", lobby});

    out.push_back({"10_take_seat", TakeSeat{5}});
    out.push_back({"11_set_ready", SetReady{true}});

    out.push_back({"12_chat", Chat{2, text_of(40), text_of(200, 'c'), false, {0, 1, 7}, {7}}});
    out.push_back({"12_chat_all", Chat{255, "Bo", "hello", true, {}, {}}});

    Standby standby;
    for (int i = 0; i < 255; ++i) {
        // Each entry has its own numbers, so entries that are swapped or mixed up do not compare
        // equal.
        standby.tokens.push_back({static_cast<std::uint8_t>(i), 0x1000ull + i, 0xFFFF000000000000ull + i});
    }
    standby.computer_seats = {1, 4, 9};
    out.push_back({"13_standby", standby});

    out.push_back({"14_set_banner", SetBanner{0xBEEF}});
    out.push_back({"15_dropped", Dropped{0xFFFFFFFFu}});
    out.push_back({"16_host_leaving", HostLeaving{text_of(64, '9')}});
    out.push_back({"17_part", Part{0x110001, bytes_of(0x40000, 5)}});

    PackageFiles files;
    files.package = package(4);
    files.part = 2;
    files.parts = 3;
    // File sizes go round from 0 to 3 bytes, so every fourth file is empty.
    for (int i = 0; i < 4096; ++i) {
        files.files.push_back(
            {"data/f" + std::to_string(i) + ".bin", bytes_of(i % 4, static_cast<std::uint8_t>(i))});
    }
    // Replaces the path of the last file but keeps its content; the new path is 2 + 253 = 255
    // bytes long.
    files.files.back().path = "a/" + text_of(253, 'A');
    out.push_back({"18_package_files", files});
    PackageFiles one;
    one.package = package(5);
    one.files = {{"mod.toml", bytes_of(100, 9)}};
    out.push_back({"18_package_files_one", one});

    out.push_back({"19_load_progress", LoadProgress{100}});
    return out;
}

}  // namespace

std::string text_of(std::size_t n, char first) {
    // The bytes climb for 20 steps and start again: from 'a' they run to 't', and byte 20 is 'a'
    // once more. With n = 0 the text is empty.
    std::string out(n, first);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(first + i % 20);
    return out;
}

std::vector<sim::Command> sample_orders(std::uint64_t seed, std::size_t count) {
    // The orders are drawn against a new 32 by 32 world with four players on each call, so no call
    // depends on the ones before it.
    sim::World world(32, 32);
    world.players.resize(4);
    sim::fixture::OrderStream stream(seed);
    std::vector<sim::Command> out;
    // Goes through the kinds in order: a count of 5 gives the first five kinds, and it takes at
    // least kCommandKinds orders to have them all.
    for (std::size_t i = 0; i < count; ++i) out.push_back(stream.of_kind(i % sim::kCommandKinds, world));
    return out;
}

const std::vector<SampleMessage>& sample_messages() {
    static const std::vector<SampleMessage> kSamples = build_samples();
    return kSamples;
}

const Snapshot& largest_snapshot() {
    static const Snapshot kSnapshot = [] {
        // Load 9 at frame 1048576, at speed 8 and not paused.
        Snapshot s{9, 1 << 20, 8, false, {}};
        // 128 MiB, held until the program ends; take the reference rather than a copy.
        s.game = bytes_of(0x8000000, 11);
        return s;
    }();
    return kSnapshot;
}

}  // namespace tavro::net::fixture
