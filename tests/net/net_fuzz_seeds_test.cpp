// The seed corpora of the network message and LAN datagram fuzz targets come
// from the builders here. With TAVRO_WRITE_FUZZ_SEEDS=1 the test writes them
// into fuzz/corpus; otherwise it checks that the stored seeds are still the
// bytes the builders make.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "net/codec.h"
#include "net/lan.h"
#include "tests/net/sample_messages.h"
#include "tests/support/fuzz_seeds.h"

namespace tavro::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The name picks the stored seed within a fuzz target, so two seeds of one target must not share a
// name.
struct Seed {
    std::string name;
    Bytes bytes;
};

// Seeds stay small: the samples of each kind up to 16 KiB, small messages of
// the kinds whose samples are larger, and faulty bytes next to the limits.
std::vector<Seed> message_seeds() {
    std::vector<Seed> seeds;
    for (const auto& sample : fixture::sample_messages()) {
        Bytes bytes = encode(sample.message);
        // The 5000-byte snapshot sample passes this limit, while the lobby with its 65536 setup
        // bytes and the part of 0x40000 bytes do not. Those two kinds get the small seeds below
        // instead.
        if (bytes.size() <= 16384) seeds.push_back({sample.name, std::move(bytes)});
    }
    Lobby lobby;
    lobby.name = "Isle";
    lobby.seats = {{LobbySeat::Kind::Person, "Ada", true, 2, 0}, {LobbySeat::Kind::Open, "", false, 3, 0}};
    lobby.setup = {'g', 'a', 'm', 'e'};
    lobby.banners = {1, 2, 3};
    seeds.push_back({"09_lobby_small", encode(lobby)});
    seeds.push_back({"17_part_small", encode(Part{0x110001, {1, 2, 3, 4}})});
    // Written field by field: the count claims 0xFFFFFFFF entries, but just two bytes follow it.
    halvkit::core::ByteWriter huge_count;
    huge_count.u8(8);
    huge_count.u64(1);
    huge_count.u32(0xFFFFFFFF);
    huge_count.u16(0);
    seeds.push_back({"edge_huge_count", huge_count.bytes});
    // Both frames lie within 10 to 20, but 15 is listed before 12, and that order alone makes the
    // turn faulty.
    Bytes falling = encode(Turn{10, 20, 2, {{15, {}}, {12, {}}}});
    seeds.push_back({"edge_turn_falling", falling});
    // Contradicts itself: the chat is marked as going to all and also names seat 2.
    Bytes all_with_seat = encode(Chat{1, "a", "b", true, {2}, {}});
    seeds.push_back({"edge_chat_to_all_and_a_seat", all_with_seat});
    Bytes bool_two = encode(SetReady{true});
    // Byte 0 is the message's kind and byte 1 the flag, which becomes neither 0 nor 1.
    bool_two[1] = 2;
    seeds.push_back({"edge_bool_two", bool_two});
    PackageFiles climbing;
    // The path goes down one directory and up two, so it ends outside the directory it starts
    // from.
    climbing.files = {{"a/../../b", {1}}};
    seeds.push_back({"edge_climbing_path", encode(climbing)});
    // The reasons with a text end at 9, so 10 is the first value past them.
    seeds.push_back({"edge_reason_ten", encode(Refused{static_cast<RefuseReason>(10), {}, 0})});
    return seeds;
}

std::vector<Seed> datagram_seeds() {
    GameInfo full;
    full.name = std::string(64, 'n');
    full.host = std::string(40, 'h');
    full.summary = std::string(64, 's');
    full.persons = 2;
    full.places = 6;
    full.running = true;
    const Bytes answer = encode_answer(77, full);
    // answer_cut keeps 40 bytes of the full answer, fewer than its 64-letter name alone needs, so
    // it breaks off early. search_cut is typed out by hand and does not follow a change of
    // encode_search; the other seeds do follow their encoders.
    return {
        {"search", encode_search(1234)},
        {"answer_empty", encode_answer(5, GameInfo{})},
        {"answer_full", answer},
        {"answer_cut", Bytes(answer.begin(), answer.begin() + 40)},
        {"search_cut", Bytes{'T', 'A', 'V', 'R', 'O', '?', 30, 0, 1, 2, 3}},
    };
}

// What a host says to a client, as records of an update time, a 24-bit
// length and a message.
void put_record(Bytes& out, std::uint16_t ms, const Bytes& message) {
    // The low byte goes first, here and in the length: a time of 500, 0x01F4, is stored as F4 01.
    // The length keeps 24 bits, so a message must stay below 16 MiB.
    out.push_back(static_cast<std::uint8_t>(ms));
    out.push_back(static_cast<std::uint8_t>(ms >> 8));
    for (int shift = 0; shift < 24; shift += 8)
        out.push_back(static_cast<std::uint8_t>(message.size() >> shift));
    out.insert(out.end(), message.begin(), message.end());
}

// Each seed starts as a copy of an earlier one: admission leads to lobby, lobby to snapshot and to
// parts, and snapshot to turns. A change to an early record therefore changes all the seeds built
// on it, and their stored bytes must be written again.
std::vector<Seed> client_seeds() {
    Bytes admission;
    put_record(admission, 16, encode(Welcome{kProtocol, 1, 77}));
    Bytes lobby = admission;
    Lobby running;
    running.running = true;
    running.seats = {{LobbySeat::Kind::Person, "Ada", true, 2, 0}};
    put_record(lobby, 16, encode(running));
    put_record(lobby, 16,
               encode(Roster{{Member{0, "host", 0, true}, Member{1, "Ada"}}, 1, "10.0.0.2", true}));
    put_record(lobby, 16, encode(Chat{0, "host", "hello", true, {}, {}}));
    Bytes snapshot = lobby;
    put_record(snapshot, 16, encode(Snapshot{1, 10, 1, false, {1, 2, 3}}));
    Bytes turns = snapshot;
    // The turn begins at frame 10, the frame of the snapshot before it, and carries orders for
    // frame 12.
    put_record(turns, 50, encode(Turn{10, 20, 2, {{12, fixture::sample_orders(4, 3)}}}));
    // Starts at 15 although the turn before it reached up to 20, so frames 15 to 19 are covered
    // twice.
    put_record(turns, 500, encode(Turn{15, 30, 3, {}}));
    put_record(turns, 100, encode(Desync{20, {1}}));
    Bytes parts = lobby;
    // The first pieces of a game sent in Parts; a whole one would not be small.
    const Bytes start = encode(Snapshot{2, 5, 2, true, Bytes(64, 4)});
    // Both pieces carry the same first value and meet at byte 20, so joined in order they give
    // back the start of the encoded Snapshot.
    put_record(parts, 16, encode(Part{0x110001, Bytes(start.begin(), start.begin() + 20)}));
    put_record(parts, 200, encode(Part{0x110001, Bytes(start.begin() + 20, start.end())}));
    return {{"admission", admission},
            {"lobby", lobby},
            {"snapshot", snapshot},
            {"turns", turns},
            {"parts", parts}};
}

// What two peers say to a host, as records of a peer byte (bit 0 the peer,
// bit 1 its connection lost), a 24-bit length and a message.
void put_peer_record(Bytes& out, std::uint8_t head, const Bytes& message) {
    out.push_back(head);
    for (int shift = 0; shift < 24; shift += 8)
        out.push_back(static_cast<std::uint8_t>(message.size() >> shift));
    out.insert(out.end(), message.begin(), message.end());
}

// Ada speaks as peer 0 and Cy as peer 1 in the join and running seeds. The other seeds reuse Ada's
// Hello for either peer, so there the name does not tell which peer is speaking.
std::vector<Seed> host_seeds() {
    Hello ada;
    ada.fingerprint = 7;  // the fuzz hosts' own
    ada.name = "Ada";
    ada.seat = 1;
    // Copied from Ada to keep the matching fingerprint; Cy asks for no seat and wants to watch.
    Hello cy = ada;
    cy.name = "Cy";
    cy.seat = kNoSeat;
    cy.watch = true;
    Bytes join;
    put_peer_record(join, 0, encode(ada));
    put_peer_record(join, 1, encode(cy));
    put_peer_record(join, 0, encode(TakeSeat{3}));
    put_peer_record(join, 0, encode(SetReady{true}));
    put_peer_record(join, 0, encode(SetBanner{4}));
    // Cy, who came to watch, asks for seat 1, which Ada's Hello named before she asked for 3.
    put_peer_record(join, 1, encode(TakeSeat{1}));
    Bytes edges;
    // A message of kind 0, a Hello's, that ends after two more bytes. Peer 0 sends it without a
    // whole Hello before it, and peer 1 sends it after one.
    put_peer_record(edges, 0, Bytes{0, 31, 0});
    put_peer_record(edges, 1, encode(ada));
    put_peer_record(edges, 1, Bytes{0, 31, 0});
    Bytes twice;
    put_peer_record(twice, 0, encode(ada));
    put_peer_record(twice, 0, encode(ada));
    // Differs from Ada in its player id and password; other, below, differs in its fingerprint, 8
    // where the fuzz hosts have 7.
    Hello owner = ada;
    owner.player = 1;
    owner.password = "x";
    Hello other = ada;
    other.fingerprint = 8;
    Bytes leaving;
    put_peer_record(leaving, 0, encode(owner));
    put_peer_record(leaving, 1, encode(other));
    // The first Hello is already encoded, so this changes only the second one, which peer 0 sends
    // without the password.
    owner.password.clear();
    put_peer_record(leaving, 0, encode(owner));
    // Head 2 has bit 0 clear and bit 1 set: peer 0 has lost its connection, and the message is
    // empty. Peer 1 then sends a Hello with the matching fingerprint.
    put_peer_record(leaving, 2, {});
    put_peer_record(leaving, 1, encode(ada));

    // The running game's messages, once the fuzz host's first transfer
    // (load 1, from frame 0) reached both peers.
    Bytes running;
    put_peer_record(running, 0, encode(ada));
    put_peer_record(running, 1, encode(cy));
    put_peer_record(running, 0, encode(LoadProgress{40}));
    put_peer_record(running, 0, encode(Progress{1, 0, std::nullopt}));
    put_peer_record(running, 1, encode(Progress{1, 0, std::nullopt}));
    sim::CityOrder tax;
    tax.player = 1;
    tax.kind = sim::CityOrder::kTax;
    tax.tax = 30;
    std::vector<sim::Command> orders = {tax, sim::PlayerRename{1, "Ada"}, sim::PlayerControl{1, true, 0},
                                        sim::GameSpeedOrder{1, sim::GameSpeedOrder::kSpeed, 2}};
    for (sim::Command& order : fixture::sample_orders(5, 6)) orders.push_back(std::move(order));
    put_peer_record(running, 0, encode(CommandBatch{orders}));
    // Cy holds no seat, and this speed order names player 255 where Ada's names player 1.
    put_peer_record(running, 1,
                    encode(CommandBatch{{sim::GameSpeedOrder{255, sim::GameSpeedOrder::kSpeed, 4}}}));
    // These three differ in how they fit the running load: at frame 2 with the hash of frame 1, at
    // frame 6 with its own hash, and a report for load 0 while load 1 runs.
    put_peer_record(running, 0, encode(Progress{1, 2, FrameHash{1, 99}}));
    put_peer_record(running, 0, encode(Progress{1, 6, FrameHash{6, 5}}));
    put_peer_record(running, 0, encode(Progress{0, 1, std::nullopt}));
    // Peer 0 is Ada, but the message claims seat 7 and the name Eve, and its text ends in a
    // control byte.
    put_peer_record(running, 0, encode(Chat{7, "Eve", std::string("hi\x01", 3), true, {}, {}}));
    // The list of receivers holds seat 0 twice, 255, and seat 1, which the message names as its
    // sender.
    put_peer_record(running, 0, encode(Chat{1, "Ada", "psst", false, {0, 0, 4, 255, 1}, {}}));
    put_peer_record(running, 1, encode(Chat{kNoSeat, "Cy", "watching", true, {}, {}}));
    put_peer_record(running, 1, encode(LoadProgress{100}));
    Bytes diverging;
    put_peer_record(diverging, 0, encode(ada));
    put_peer_record(diverging, 0, encode(Progress{1, 0, std::nullopt}));
    // Each round reports hash 1 for frame f under load 1, then progress under load f + 1: the
    // first round uses loads 1 and 2, the fourth loads 1 and 5.
    for (std::uint64_t f = 1; f <= 4; ++f) {
        put_peer_record(diverging, 0, encode(Progress{1, f, FrameHash{f, 1}}));
        put_peer_record(diverging, 0, encode(Progress{static_cast<std::uint32_t>(f + 1), f, std::nullopt}));
    }
    // The highest frame number there is: adding 1 to it wraps to 0.
    put_peer_record(diverging, 0, encode(Progress{1, 0xFFFFFFFFFFFFFFFF, FrameHash{0xFFFFFFFFFFFFFFFF, 1}}));
    return {{"join", join},       {"edges", edges},     {"twice", twice},
            {"leaving", leaving}, {"running", running}, {"diverging", diverging}};
}

void expect_kept(const char* target, const std::vector<Seed>& seeds) {
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(tavro_test::kept_fuzz_seed(target, seed.name, seed.bytes), seed.bytes);
    }
}

TEST(NetFuzzSeeds, TheMessageSeedsAreAsMade) {
    const std::vector<Seed> seeds = message_seeds();
    std::size_t decoded = 0;
    for (const Seed& seed : seeds) decoded += decode(seed.bytes).has_value() ? 1 : 0;
    // The six are the seeds named edge_. Just their number is checked, so a new faulty seed needs
    // this number raised.
    EXPECT_EQ(decoded, seeds.size() - 6) << "every seed but the faulty ones decodes";
    expect_kept("fuzz_net_message", seeds);
}

TEST(NetFuzzSeeds, TheClientSessionSeedsAreAsMade) {
    expect_kept("fuzz_client_session", client_seeds());
}

TEST(NetFuzzSeeds, TheHostSeedsAreAsMade) {
    expect_kept("fuzz_host_messages", host_seeds());
}

TEST(NetFuzzSeeds, TheDatagramSeedsAreAsMade) {
    expect_kept("fuzz_lan_datagram", datagram_seeds());
}

}  // namespace
}  // namespace tavro::net
