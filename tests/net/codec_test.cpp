// Messages survive their bytes exactly, and any fault in the bytes rejects
// the whole message.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "net/codec.h"
#include "sim/orders/command_codec.h"
#include "tests/net/sample_messages.h"

namespace tavro::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fixture::sample_messages;
using fixture::text_of;

// Proves two things at once: each sample round-trips, and the samples together cover the whole
// Message variant. Without the second check, a new kind with no sample would go untested and
// nothing would fail.
TEST(MessageCodec, EverySampleSurvivesItsBytes) {
    std::vector<bool> kinds(kMessageKinds, false);
    for (const auto& sample : sample_messages()) {
        SCOPED_TRACE(sample.name);
        // The variant index doubles as the kind number, so marking it here lets the loop at the
        // end name a kind that no sample has.
        kinds[sample.message.index()] = true;
        const Bytes bytes = encode(sample.message);
        ASSERT_FALSE(bytes.empty());
        // The first byte on the wire is the variant index. Reordering the alternatives of Message
        // therefore changes the protocol, even when every type in it stays the same.
        EXPECT_EQ(bytes[0], sample.message.index());
        const std::optional<Message> decoded = decode(bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(*decoded == sample.message);
        // Equality of the decoded values alone would miss a second spelling of the same value, so
        // encoding the result again must give back the identical bytes.
        EXPECT_EQ(encode(*decoded), bytes);
    }
    for (std::size_t kind = 0; kind < kMessageKinds; ++kind)
        EXPECT_TRUE(kinds[kind]) << "no sample of kind " << kind;
}

// A message has no slack at its end: decode must consume exactly the bytes it is given, so a
// trailing zero is as fatal as a missing last byte.
TEST(MessageCodec, OneByteMoreOrLessIsNothing) {
    for (const auto& sample : sample_messages()) {
        SCOPED_TRACE(sample.name);
        Bytes bytes = encode(sample.message);
        bytes.push_back(0);
        EXPECT_FALSE(decode(bytes).has_value());
        // The first pop takes off the added zero and the second takes the message's own last byte.
        // For a message of n bytes, the sizes tried are n + 1 and then n - 1.
        bytes.pop_back();
        bytes.pop_back();
        EXPECT_FALSE(decode(bytes).has_value());
    }
}

TEST(MessageCodec, EmptyOrUnknownKindIsNothing) {
    EXPECT_FALSE(decode(Bytes{}).has_value());
    // The braces make a list of one byte with value 20, not twenty zeros. Kinds run from 0 to 19,
    // so 20 is the first number with no kind.
    EXPECT_FALSE(decode(Bytes{20}).has_value());
    EXPECT_FALSE(decode(Bytes{255, 0, 0, 0}).has_value());
    // Kind 11 is SetReady, whose body is a single bool. This positive case shows that such short
    // inputs are not refused merely for their length.
    EXPECT_TRUE(decode(Bytes{11, 1}).has_value());
}

// Writers of the wire forms straight from the layout, for faults no message
// value can express.
struct Wire {
    // The writers below append here in call order and return the same Wire, so a chain of calls
    // reads as the layout itself, field after field.
    halvkit::core::ByteWriter out;
    Wire& u8(std::uint8_t v) { return out.u8(v), *this; }
    Wire& u16(std::uint16_t v) { return out.u16(v), *this; }
    Wire& u32(std::uint32_t v) { return out.u32(v), *this; }
    Wire& u64(std::uint64_t v) { return out.u64(v), *this; }
    Wire& text(const std::string& v) { return out.string(v), *this; }
    // A block is a u32 count of bytes followed by the bytes themselves: a block of 9 and 8 takes
    // six bytes, four for the count 2 and two for the content.
    Wire& block(const Bytes& v) {
        out.u32(static_cast<std::uint32_t>(v.size()));
        out.append(v);
        return *this;
    }
    Wire& package(const std::string& id, const std::string& version, std::uint64_t hash) {
        return text(id).text(version).u64(hash);
    }
    // Returns a copy, so the result outlives the temporary Wire that most chains start from.
    Bytes bytes() const { return out.bytes; }
};

// A PackageFiles value holds exactly one package, while the wire carries a count before it.
// Writing the bytes by hand is what makes counts of 0 and 2 possible, and part numbers go in
// unchecked.
Bytes package_files(std::uint32_t packages, std::uint32_t part, std::uint32_t parts,
                    const std::vector<std::pair<std::string, std::uint32_t>>& files) {
    Wire w;
    w.u8(18).u32(packages);
    for (std::uint32_t i = 0; i < packages; ++i) w.package("p" + std::to_string(i), "1", 7);
    w.u32(part).u32(parts).u32(static_cast<std::uint32_t>(files.size()));
    // Each file is filled with size bytes of 0x5A, so callers steer only the sizes and paths; the
    // content plays no part in the cases.
    for (const auto& [path, size] : files) w.text(path).block(Bytes(size, 0x5A));
    return w.bytes();
}

// Changes a copy and encodes it, leaving the caller's message as it was, so the bytes before and
// after the change can be compared.
Bytes with_change(const Message& message, const std::function<void(Message&)>& change) {
    Message changed = message;
    change(changed);
    return encode(changed);
}

// Adapts a change to one message type into a change to the whole variant. T has to be named at the
// call because a lambda offers nothing to deduce it from, and std::get throws if the message holds
// another type.
template <typename T>
std::function<void(Message&)> on(std::function<void(T&)> change) {
    return [change](Message& m) { change(std::get<T>(m)); };
}

struct EdgeCase {
    const char* name;
    Bytes bytes;
    // Whether decode is expected to accept the bytes, not whether the value was sensible to
    // encode.
    bool decodes;
};

// Builds a Turn whose entries carry no orders, so only the frame numbers are on trial. With first
// 10 and end 20, entries must rise strictly and lie from 10 up to but not including 20: 10, 11, 19
// passes, while 9, 20 or a repeated 12 fails.
Bytes turn_of(std::uint64_t first, std::uint64_t end, const std::vector<std::uint64_t>& frames) {
    Turn turn{first, end, 2, {}};
    for (const std::uint64_t frame : frames) turn.frames.push_back({frame, {}});
    return encode(turn);
}

Hello hello_named(std::string name) {
    Hello hello;
    hello.name = std::move(name);
    return hello;
}

// The members keep their default values, so the count alone decides whether the roster decodes.
Bytes roster_of(std::size_t members) {
    Roster roster;
    roster.members.resize(members);
    return encode(roster);
}

// As with the roster, default seats leave the count as the only thing that can be refused.
Bytes lobby_of(std::size_t seats) {
    Lobby lobby;
    lobby.seats.resize(seats);
    return encode(lobby);
}

std::vector<EdgeCase> edge_cases() {
    // Half of the 0x1000000 bytes allowed for the files of one message. Two files of this size
    // just fit, and one byte more in the second is refused, which shows that the limit is on the
    // sum.
    const std::uint64_t big = 0x800000;
    // Limits mostly come in pairs, the last accepted value beside the first refused one, so a
    // limit moved by one fails a case. Many refused inputs come from encode itself: it writes
    // values out of range as they are, and the checking is done by decode. A count of 0xFFFFFFFF
    // with only two bytes behind it must also be refused.
    std::vector<EdgeCase> cases = {
        {"hello name of 41 bytes", encode(hello_named(text_of(41))), false},
        {"hello name of 40 bytes", encode(hello_named(text_of(40))), true},
        {"chat line of 201 bytes", encode(Chat{1, "a", text_of(201), false, {}, {}}), false},
        {"chat line of 200 bytes", encode(Chat{1, "a", text_of(200), false, {}, {}}), true},
        {"lobby of 256 seats", lobby_of(256), false},
        {"lobby of 255 seats", lobby_of(255), true},
        {"roster of 257 members", roster_of(257), false},
        {"roster of 256 members", roster_of(256), true},
        {"refusal reason 10", encode(Refused{static_cast<RefuseReason>(10), {}, 0}), false},
        {"refusal reason 9", encode(Refused{static_cast<RefuseReason>(9), {}, 0}), true},
        {"load progress 101", encode(LoadProgress{101}), false},
        {"load progress 100", encode(LoadProgress{100}), true},
        {"turn ending before it begins", turn_of(10, 9, {}), false},
        {"turn with first equal to end and no entries", turn_of(10, 10, {}), true},
        {"turn entries not ascending", turn_of(10, 20, {12, 12}), false},
        {"turn entries falling", turn_of(10, 20, {15, 12}), false},
        {"turn entry before first", turn_of(10, 20, {9}), false},
        {"turn entry at end", turn_of(10, 20, {20}), false},
        {"turn entries inside", turn_of(10, 20, {10, 11, 19}), true},
        {"chat to all with a seat", encode(Chat{1, "a", "b", true, {2}, {}}), false},
        {"chat to all with a missed seat", encode(Chat{1, "a", "b", true, {}, {2}}), false},
        {"chat to some", encode(Chat{1, "a", "b", false, {2}, {3}}), true},
        {"package files of two packages", package_files(2, 0, 1, {{"a", 1}}), false},
        {"package files of no package", package_files(0, 0, 1, {{"a", 1}}), false},
        {"package files in 0 parts", package_files(1, 0, 0, {{"a", 1}}), false},
        {"package files at part = parts", package_files(1, 3, 3, {{"a", 1}}), false},
        {"package files at the last part", package_files(1, 2, 3, {{"a", 1}}), true},
        {"package file path climbing out", package_files(1, 0, 1, {{"a/../../b", 1}}), false},
        {"package file path from the root", package_files(1, 0, 1, {{"/etc/x", 1}}), false},
        {"package files of 0x1000001 bytes", package_files(1, 0, 1, {{"a", big}, {"b", big + 1}}), false},
        {"package files of 0x1000000 bytes", package_files(1, 0, 1, {{"a", big}, {"b", big}}), true},
        {"part total 0x8010001", Wire{}.u8(17).u32(0x8010001).block({1}).bytes(), false},
        {"part total 0x8010000", Wire{}.u8(17).u32(0x8010000).block({1}).bytes(), true},
        {"part of more than 0x40000 bytes", Wire{}.u8(17).u32(0x200000).block(Bytes(0x40001)).bytes(), false},
        {"roster state 3", with_change(Roster{{Member{}}, 255, "", false}, on<Roster>([](Roster& r) {
                                           // The member exists because the Roster above is built
                                           // with one; indexing an empty list here would be
                                           // undefined.
                                           r.members[0].state = 3;
                                       })),
         false},
        {"roster percent 101", with_change(Roster{{Member{}}, 255, "", false}, on<Roster>([](Roster& r) {
                                               r.members[0].percent = 101;
                                           })),
         false},
        {"lobby seat kind 5", with_change(Lobby{}, on<Lobby>([](Lobby& l) {
                                              l.seats.resize(1);
                                              // The cast makes a value outside the named kinds,
                                              // which the encoder writes as a plain byte and
                                              // decode has to refuse.
                                              l.seats[0].kind = static_cast<LobbySeat::Kind>(5);
                                          })),
         false},
        {"lobby seat kind 4", with_change(Lobby{}, on<Lobby>([](Lobby& l) {
                                              l.seats.resize(1);
                                              l.seats[0].kind = LobbySeat::Kind::Fixed;
                                          })),
         true},
        {"an order of tag 24", Wire{}.u8(1).u32(1).u8(24).bytes(), false},
        {"an order cut short", Wire{}.u8(1).u32(1).u8(16).u8(0).bytes(), false},
        {"1025 orders", Wire{}.u8(1).u32(1025).block(Bytes(5000)).bytes(), false},
        {"a count of 0xFFFFFFFF", Wire{}.u8(8).u64(1).u32(0xFFFFFFFF).u16(0).bytes(), false},
        {"banners counted by bytes, not pairs", with_change(Lobby{}, on<Lobby>([](Lobby& l) {
                                                                // The count on the wire is of u16 entries, as the
                                                                // layout test shows. Three banners are written as
                                                                // the count 3 and then six bytes, and an odd number
                                                                // of them is valid.
                                                                l.banners = {1, 2, 3};
                                                            })),
         true},
    };
    return cases;
}

TEST(MessageCodec, EdgeCases) {
    for (const EdgeCase& edge : edge_cases()) {
        SCOPED_TRACE(edge.name);
        const std::optional<Message> decoded = decode(edge.bytes);
        EXPECT_EQ(decoded.has_value(), edge.decodes);
        if (decoded) {
            // Also holds the accepted inputs written by hand to a single spelling: whatever decode
            // takes, encode must reproduce byte for byte.
            EXPECT_EQ(encode(*decoded), edge.bytes);
        }
    }
}

// The client reads Turns into one it keeps: what the kept one held before
// (more frames, more orders) never shows through, and whatever decode
// refuses it refuses too.
TEST(MessageCodec, ATurnReadIntoAKeptOneReadsAsAFreshOne) {
    // Every sample and every edge case goes in, so the kept Turn meets valid turns, refused turns
    // and messages of other kinds in one run.
    std::vector<Bytes> inputs;
    for (const auto& sample : sample_messages()) inputs.push_back(encode(sample.message));
    for (const EdgeCase& edge : edge_cases()) inputs.push_back(edge.bytes);
    Turn kept;
    for (const auto& sample : sample_messages()) {
        // Starts from the sample Turn with the most frames, so that later, shorter turns have
        // something left over to get rid of.
        if (const Turn* turn = std::get_if<Turn>(&sample.message);
            turn && turn->frames.size() > kept.frames.size())
            kept = *turn;
    }
    // With an empty kept Turn the first reads would have nothing to hide, and the test would prove
    // less than it claims.
    ASSERT_FALSE(kept.frames.empty());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::optional<Message> fresh = decode(inputs[i]);
        // Null both when decode refused the bytes and when they hold another kind. The read into
        // the kept Turn has to fail in both cases.
        const Turn* turn = fresh ? std::get_if<Turn>(&*fresh) : nullptr;
        // The same kept Turn is used on every pass and is never reset, so whatever an earlier read
        // left in it, even a refused one, must not affect the next turn. Its content after a
        // refusal is not checked.
        ASSERT_EQ(decode(inputs[i], kept), turn != nullptr);
        if (turn) {
            EXPECT_TRUE(kept == *turn);
        }
    }
}

// The client writes its reports without the general encoder: the bytes must
// be the general encoder's, with and without a hash and at the fields' ends.
TEST(MessageCodec, AReportWrittenInPlaceIsTheEncodedOne) {
    // All 64 bits set, the largest frame or hash a field can hold.
    constexpr std::uint64_t kTop = ~std::uint64_t{0};
    // The last report has a different value in nearly every byte, so swapped bytes or fields show
    // up; the one before it puts the fields at their largest with no hash.
    const std::vector<Progress> reports = {
        Progress{},
        Progress{3, 40, FrameHash{39, 77}},
        Progress{0xFFFFFFFFu, kTop, std::nullopt},
        Progress{0x01020304u, 0x0102030405060708ull, FrameHash{kTop, 0x8877665544332211ull}},
    };
    for (const Progress& report : reports) {
        SCOPED_TRACE(report.frame);
        std::array<std::uint8_t, kMostProgressBytes> room{};
        // Filling with a byte other than zero makes a byte the writer skipped show up as a
        // mismatch, where a zeroed buffer could hide it.
        room.fill(0xEE);
        const std::size_t length = encode(report, room);
        // Must come before the comparison, which builds a range of this length over the array. By
        // the layout a report takes 1 + 4 + 8 + 1 = 14 bytes, and a hash adds 16 for 30.
        ASSERT_LE(length, room.size());
        EXPECT_EQ(Bytes(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(length)), encode(report));
    }
}

// Every bool of every kind: set to 2 where it lies, the message is nothing.
struct BoolField {
    const char* name;
    Message message;  // with the bool false
    // Must change only this one bool, since the test finds its place from the first byte that
    // differs.
    std::function<void(Message&)> set;
};

// Some Lobby entries flip the bool instead of setting it, so the two encodings differ whatever
// value a default Lobby starts with. A new bool in any message needs an entry here to be covered.
std::vector<BoolField> bool_fields() {
    Lobby seated;
    // The change for the seat's bool indexes seat 0, so the message needs one; the Roster below
    // has a member for the same reason.
    seated.seats.resize(1);
    Roster one{{Member{}}, 255, "", false};
    return {
        {"hello migrating", Hello{}, on<Hello>([](Hello& m) { m.migrating = true; })},
        {"hello download", Hello{}, on<Hello>([](Hello& m) { m.download = true; })},
        {"hello watch", Hello{}, on<Hello>([](Hello& m) { m.watch = true; })},
        {"progress hash", Progress{}, on<Progress>([](Progress& m) { m.hash = FrameHash{}; })},
        {"snapshot paused", Snapshot{}, on<Snapshot>([](Snapshot& m) { m.paused = true; })},
        {"roster member host", one, on<Roster>([](Roster& m) { m.members[0].host = true; })},
        {"roster starting", one, on<Roster>([](Roster& m) { m.starting = true; })},
        {"lobby seat ready", seated, on<Lobby>([](Lobby& m) { m.seats[0].ready = true; })},
        {"lobby running", seated, on<Lobby>([](Lobby& m) { m.running = true; })},
        {"lobby join running", seated, on<Lobby>([](Lobby& m) { m.join_running = !m.join_running; })},
        {"lobby spectators", seated, on<Lobby>([](Lobby& m) { m.spectators = !m.spectators; })},
        {"lobby password", seated, on<Lobby>([](Lobby& m) { m.password = true; })},
        {"lobby computer takes over", seated,
         on<Lobby>([](Lobby& m) { m.computer_takes_over = !m.computer_takes_over; })},
        {"lobby host speed", seated, on<Lobby>([](Lobby& m) { m.host_speed = true; })},
        {"lobby spectator chat", seated, on<Lobby>([](Lobby& m) { m.spectator_chat = !m.spectator_chat; })},
        {"lobby spectator speed", seated, on<Lobby>([](Lobby& m) { m.spectator_speed = true; })},
        {"set ready", SetReady{}, on<SetReady>([](SetReady& m) { m.ready = true; })},
        {"chat to all", Chat{}, on<Chat>([](Chat& m) { m.to_all = true; })},
    };
}

// Finds each bool without knowing the layout: it encodes the message before and after the change
// and takes the first differing byte as the bool's place.
TEST(MessageCodec, ABoolOfTwoIsNothing) {
    for (const BoolField& field : bool_fields()) {
        SCOPED_TRACE(field.name);
        const Bytes plain = encode(field.message);
        const Bytes set = with_change(field.message, field.set);
        // The first byte where the two differ is the bool's (a present hash
        // adds its fields after it).
        std::size_t at = 0;
        while (at < plain.size() && at < set.size() && plain[at] == set[at]) ++at;
        // Fails when the change altered nothing in the shared bytes, and keeps the write below in
        // bounds. For Progress the flag is the last of 14 bytes, so the place found is 13.
        ASSERT_LT(at, plain.size());
        Bytes two = plain;
        two[at] = 2;
        // Shows that the message is valid before the byte is touched, so the refusal that follows
        // can only come from the 2.
        EXPECT_TRUE(decode(plain).has_value());
        EXPECT_FALSE(decode(two).has_value());
    }
}

// One message of every kind against bytes written from the layout.
TEST(MessageCodec, WireLayoutOfEveryKind) {
    const std::vector<sim::Command> orders = fixture::sample_orders(9, 2);
    Bytes order_bytes;
    for (const auto& order : orders) {
        // Orders lie back to back with no length between them. Their bytes come from the sim
        // encoder, so this test fixes how orders are framed in a message, not how each order is
        // written.
        const Bytes one = sim::encode_command(order);
        order_bytes.insert(order_bytes.end(), one.begin(), one.end());
    }
    // Writes the count and then the orders, so it suits only messages that end with them, as
    // CommandBatch and a Turn of one entry do. The 2 must match the number of orders made above.
    auto with_orders = [&](Wire w) {
        w.u32(2);
        w.out.append(order_bytes);
        return w;
    };
    Lobby lobby;
    lobby.name = "Isle";
    lobby.summary = "s";
    lobby.seats = {{LobbySeat::Kind::Person, "Ada", true, 7, 0}};
    lobby.setup = {1, 2};
    lobby.banners = {3, 4};
    struct Layout {
        Message message;
        Bytes bytes;
    };
    // The wire order is not always the order of the struct's fields: the last value of Hello,
    // 0x2222, is written directly after 0x1111 and before the password text. Values differ between
    // neighbours where they can, so a swap shows.
    const std::vector<Layout> layouts = {
        {Hello{30, 0x0102030405060708ull, "Ada", 4, 0x1111, "pw", true, {{"p", "1", 5}}, false, true, 0x2222},
         Wire{}
             .u8(0)
             .u16(30)
             .u64(0x0102030405060708ull)
             .text("Ada")
             .u8(4)
             .u64(0x1111)
             .u64(0x2222)
             .text("pw")
             .u8(1)
             .u32(1)
             .package("p", "1", 5)
             .u8(0)
             .u8(1)
             .bytes()},
        {CommandBatch{orders}, with_orders(Wire{}.u8(1)).bytes()},
        {Progress{3, 40, FrameHash{39, 77}}, Wire{}.u8(2).u32(3).u64(40).u8(1).u64(39).u64(77).bytes()},
        {Welcome{30, 2, 9}, Wire{}.u8(3).u16(30).u8(2).u64(9).bytes()},
        {Refused{RefuseReason::MissingPackages, {{"p", "2", 6}}, 100},
         Wire{}.u8(4).u8(9).u32(1).package("p", "2", 6).u64(100).bytes()},
        {Snapshot{5, 6, 7, true, {9, 8}}, Wire{}.u8(5).u32(5).u64(6).u32(7).u8(1).block({9, 8}).bytes()},
        {Turn{10, 20, 3, {{12, orders}}},
         with_orders(Wire{}.u8(6).u64(10).u64(20).u16(3).u32(1).u64(12)).bytes()},
        {Roster{{Member{2, "Bo", 1, true, 50}}, 2, "10.0.0.2", true},
         Wire{}.u8(7).u32(1).u8(2).text("Bo").u8(1).u8(1).u8(50).u8(2).text("10.0.0.2").u8(1).bytes()},
        {Desync{8, {1, 2}}, Wire{}.u8(8).u64(8).block({1, 2}).bytes()},
        {lobby, Wire{}
                    .u8(9)
                    .text("Isle")
                    .text("s")
                    .u32(1)
                    .u8(1)
                    .text("Ada")
                    .u8(1)
                    .u16(7)
                    .u8(0)
                    .u8(1)
                    .u8(1)
                    .u8(0)
                    .block({1, 2})
                    .u32(2)
                    .u16(3)
                    .u16(4)
                    .u8(1)
                    .u8(0)
                    .u8(1)
                    .u8(0)
                    .bytes()},
        {TakeSeat{6}, Wire{}.u8(10).u8(6).bytes()},
        {SetReady{true}, Wire{}.u8(11).u8(1).bytes()},
        {Chat{1, "Ada", "hi", false, {2}, {3}},
         Wire{}.u8(12).u8(1).text("Ada").text("hi").u8(0).block({2}).block({3}).bytes()},
        {Standby{{{1, 2, 3}}, {4}}, Wire{}.u8(13).u32(1).u8(1).u64(2).u64(3).block({4}).bytes()},
        {SetBanner{0x1234}, Wire{}.u8(14).u16(0x1234).bytes()},
        {Dropped{5}, Wire{}.u8(15).u32(5).bytes()},
        {HostLeaving{"h"}, Wire{}.u8(16).text("h").bytes()},
        {Part{0x110001, {1}}, Wire{}.u8(17).u32(0x110001).block({1}).bytes()},
        {PackageFiles{{"p", "3", 4}, 1, 2, {{"a/b", {5}}}},
         Wire{}.u8(18).u32(1).package("p", "3", 4).u32(1).u32(2).u32(1).text("a/b").block({5}).bytes()},
        {LoadProgress{42}, Wire{}.u8(19).u8(42).bytes()},
    };
    // A kind added to Message stops the test here until its layout is written down.
    ASSERT_EQ(layouts.size(), kMessageKinds);
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.message.index());
        // Both directions are held to the same handwritten bytes, so neither encode nor decode can
        // drift alone.
        EXPECT_EQ(encode(layout.message), layout.bytes);
        const std::optional<Message> decoded = decode(layout.bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(*decoded == layout.message);
    }
    // A host reads the protocol from a new peer's first three bytes.
    Hello newer;
    // The two bytes differ, so their order is visible: the low byte 0x02 comes first, then 0x1E,
    // right after the kind byte 0. Moving the protocol away from this place would keep a host from
    // reading it out of a Hello of another version.
    newer.protocol = 0x1E02;
    const Bytes hello = encode(newer);
    EXPECT_EQ(Bytes(hello.begin(), hello.begin() + 3), (Bytes{0, 0x02, 0x1E}));
}

// The threshold itself still counts as fitting: a message of exactly kPartThreshold bytes is sent
// whole, without a Part around it.
TEST(MessagePackets, AMessageThatFitsIsOnePacketUnchanged) {
    Bytes message(kPartThreshold);
    // The pattern runs through all 256 byte values before it repeats, so lost or shifted bytes
    // would show in the comparison.
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 13);
    const auto out = packets(message);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], message);
}

// Decodes each packet as a Part, in order. On a packet that is something else it records a failure
// and returns an empty list, so the callers' check of the number of parts stops them too.
std::vector<Part> parts_of(const std::vector<Bytes>& out) {
    std::vector<Part> parts;
    for (const Bytes& packet : out) {
        // The 9 bytes around the content are the kind, the u32 total and the u32 length of the
        // block: 1 + 4 + 4.
        EXPECT_LE(packet.size(), 9 + kPartSize);
        std::optional<Message> decoded = decode(packet);
        if (!decoded || !std::holds_alternative<Part>(*decoded)) {
            ADD_FAILURE() << "a packet is no Part";
            return {};
        }
        parts.push_back(std::move(std::get<Part>(*decoded)));
    }
    return parts;
}

// One byte over the threshold is enough to split. The 0x110001 bytes make four parts of 0x40000,
// which is 0x100000, and a fifth with the remaining 0x10001.
TEST(MessagePackets, ALongerMessageGoesInParts) {
    Bytes message(kPartThreshold + 1);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 31 + 1);
    const std::vector<Part> parts = parts_of(packets(message));
    ASSERT_EQ(parts.size(), 5u);
    Bytes joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Every part carries the size of the whole message, not its own, so the total is known
        // from whichever part is read.
        EXPECT_EQ(parts[i].total, 0x110001u);
        EXPECT_EQ(parts[i].bytes.size(), i < 4 ? 0x40000u : 0x10001u);
        joined.insert(joined.end(), parts[i].bytes.begin(), parts[i].bytes.end());
    }
    EXPECT_EQ(joined, message);
}

TEST(MessagePackets, TheLargestSnapshotGoesIn513Parts) {
    const Bytes message = encode(fixture::largest_snapshot());
    // The 22 bytes are the Snapshot's fields around its data: kind 1, u32 4, u64 8, u32 4, bool 1
    // and the block's length 4. The sum stays below the largest total a Part may carry, 0x8010000.
    ASSERT_EQ(message.size(), 0x8000000u + 22);
    const std::vector<Part> parts = parts_of(packets(message));
    // 0x8000000 bytes fill exactly 512 parts of 0x40000, and the 22 left over need one more.
    ASSERT_EQ(parts.size(), 513u);
    std::size_t at = 0;
    bool same = true;
    for (const Part& part : parts) {
        EXPECT_EQ(part.total, message.size());
        // Compares each part in place against the message, so no second copy of this size is
        // built, and a mismatch is reported as one failed bool instead of a dump of the bytes.
        same = same && std::equal(part.bytes.begin(), part.bytes.end(),
                                  message.begin() + static_cast<std::ptrdiff_t>(at));
        at += part.bytes.size();
    }
    // Together with the comparison this shows that the parts cover the message to its end, with no
    // gap and no overlap.
    EXPECT_EQ(at, message.size());
    EXPECT_TRUE(same);
}

}  // namespace
}  // namespace tavro::net
