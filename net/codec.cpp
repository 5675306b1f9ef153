/*
 * Encoding visits a Message and calls the put overload for its kind; decoding uses the kind byte
 * to pick a decoder from a table, which calls the matching get. The get functions do not stop at a
 * fault: they clear a flag in In, and the flag is judged once at the end, so a half-read message
 * never gets out. A put and its get must list the same fields in the same order, as nothing on the
 * wire names them. Progress has a second writer that must produce the same bytes, and Turn a
 * second entry point that reuses memory. Long encoded messages are cut up by packets.
 */
#include "net/codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/package_path.h"
#include "halvkit/core/byte_io.h"
#include "halvkit/core/little_endian.h"
#include "net/codec_detail.h"
#include "sim/orders/command_codec.h"

namespace tavro::net {

namespace detail {

namespace {

// 0 with the flag cleared when the bytes run short.
template <typename T>
T little(In& in) {
    // Takes all the bytes of the value in one step, so load_le below never reads past the end of
    // the message.
    const auto span = in.reader.bytes(sizeof(T));
    if (!span) {
        in.fail();
        return 0;
    }
    return halvkit::core::load_le<T>(span->data());
}

}  // namespace

std::uint8_t In::u8() {
    return little<std::uint8_t>(*this);
}

std::uint16_t In::u16() {
    return little<std::uint16_t>(*this);
}

std::uint32_t In::u32() {
    return little<std::uint32_t>(*this);
}

std::uint64_t In::u64() {
    return little<std::uint64_t>(*this);
}

// Only 0 and 1 are accepted, so a flag has just one encoding for each value. A 2 fails the message
// rather than counting as true, and a read past the end gives false.
bool In::boolean() {
    const std::uint8_t v = u8();
    if (v > 1) fail();
    return v == 1;
}

// Reads the length of a string, block or list. Each element takes at least one byte, so a count
// above the bytes left cannot be honest: with 10 bytes remaining, 11 fails even if the limit is
// 1024. Callers can therefore reserve room for the answer without a short message making them
// allocate a huge list. After any earlier fault it answers 0, so loops over it do not run.
std::uint32_t In::count(std::uint32_t limit) {
    const std::uint32_t n = u32();
    if (!ok) return 0;
    if (n > limit || n > reader.remaining()) {
        fail();
        return 0;
    }
    return n;
}

// A failed count gives 0 and so an empty string, which is also a valid value; only the flag tells
// the two apart.
std::string In::string(std::uint32_t limit) {
    const std::uint32_t n = count(limit);
    const auto span = reader.bytes(n);
    if (!span) return {};
    return std::string(reinterpret_cast<const char*>(span->data()), span->size());
}

// Copies the block, so the result does not depend on the packet's memory. The allocation is never
// larger than what arrived, because count has compared the length with the bytes left.
std::vector<std::uint8_t> In::bytes(std::uint32_t limit) {
    const std::uint32_t n = count(limit);
    const auto span = reader.bytes(n);
    if (!span) return {};
    return std::vector<std::uint8_t>(span->begin(), span->end());
}

std::vector<sim::Command> In::commands() {
    std::vector<sim::Command> out;
    commands(out);
    return out;
}

// Replaces the contents of `out` but keeps its room, which is what lets a reused Turn take new
// orders cheaply. At most 1024 orders are read for one list, and an order that cannot be read
// fails the whole message.
[[gnu::hot]] void In::commands(std::vector<sim::Command>& out) {
    out.clear();
    const std::uint32_t n = count(1024);
    out.reserve(n);
    if (ok && !sim::append_commands(reader, out, n)) fail();
}

}  // namespace detail

namespace {

using detail::In;
using halvkit::core::ByteWriter;

// Limits that the readers enforce. The writers do not check them, so a sender must keep within
// them itself or the other side rejects the whole message. Those for text count bytes, not
// characters: 20 two-byte letters already fill a name of 40.
constexpr std::uint32_t kMostPackages = 1024;
constexpr std::uint32_t kMostSeats = 255;
constexpr std::uint32_t kMostNameBytes = 40;
constexpr std::uint32_t kMostTextBytes = 64;
constexpr std::uint32_t kMostGameBytes = 0x8000000;
constexpr std::uint32_t kMostFrames = 65536;
constexpr std::uint32_t kMostMembers = 256;
constexpr std::uint32_t kMostLobbySeats = 255;
constexpr std::uint32_t kMostSetupBytes = 65536;
constexpr std::uint32_t kMostBanners = 1024;
constexpr std::uint32_t kMostChatBytes = 200;
constexpr std::uint32_t kMostTokens = 255;
// Leaves 0x10000 bytes above kMostGameBytes, so the largest Snapshot still fits: its kind byte,
// other fields and length add 22 bytes to the game.
constexpr std::uint32_t kMostPartTotal = 0x8010000;
constexpr std::uint32_t kMostFiles = 4096;
constexpr std::uint32_t kMostPathBytes = 255;
constexpr std::uint32_t kMostFileBytes = 0x1000000;
// The highest values the readers accept for these fields. A new refuse reason numbered 10 would be
// rejected by decode until this limit is raised, and the same goes for the seat kinds and member
// states below.
constexpr std::uint8_t kMostRefuseReason = 9;
constexpr std::uint8_t kMostSeatKind = 4;
constexpr std::uint8_t kMostMemberState = 2;
constexpr std::uint8_t kMostPercent = 100;
// put_part writes this byte directly, while decode finds the reader by position in Message. It
// must stay equal to message_kind<Part>(), so inserting a kind ahead of Part means changing it
// too.
constexpr std::uint8_t kPartKind = 17;

std::uint32_t size32(std::size_t n) {
    return static_cast<std::uint32_t>(n);
}

void put_bool(ByteWriter& out, bool v) {
    out.u8(v ? 1 : 0);
}

void put_bytes(ByteWriter& out, std::span<const std::uint8_t> bytes) {
    out.u32(size32(bytes.size()));
    out.append(bytes);
}

void put_package(ByteWriter& out, const assets::ContentPackage& package) {
    out.string(package.id);
    out.string(package.version);
    out.u64(package.hash);
}

void put_packages(ByteWriter& out, const std::vector<assets::ContentPackage>& packages) {
    out.u32(size32(packages.size()));
    for (const auto& package : packages) put_package(out, package);
}

// Writes lists of any length, but In::commands takes no more than 1024, so a caller with more
// orders has to split them first.
void put_commands(ByteWriter& out, const std::vector<sim::Command>& commands) {
    out.u32(size32(commands.size()));
    for (const auto& order : commands) sim::write_command(out, order);
}

void put_seats(ByteWriter& out, const std::vector<std::uint8_t>& seats) {
    put_bytes(out, seats);
}

assets::ContentPackage get_package(In& in) {
    assets::ContentPackage package;
    package.id = in.string(64);
    package.version = in.string(32);
    package.hash = in.u64();
    return package;
}

// The loop ends at the first fault. The package being read then is still added, which does no harm
// because decode_kind drops the message.
std::vector<assets::ContentPackage> get_packages(In& in) {
    std::vector<assets::ContentPackage> packages;
    const std::uint32_t n = in.count(kMostPackages);
    packages.reserve(n);
    for (std::uint32_t i = 0; i < n && in.ok; ++i) packages.push_back(get_package(in));
    return packages;
}

// Seats are one byte each, so a list of them travels as a plain byte block.
std::vector<std::uint8_t> get_seats(In& in) {
    return in.bytes(kMostSeats);
}

// One writer and one reader per kind, fields in wire order.

void put(ByteWriter& out, const Hello& m) {
    out.u16(m.protocol);
    out.u64(m.fingerprint);
    out.string(m.name);
    out.u8(m.seat);
    out.u64(m.token);
    out.u64(m.player);
    out.string(m.password);
    put_bool(out, m.migrating);
    put_packages(out, m.packages);
    put_bool(out, m.download);
    put_bool(out, m.watch);
}

void get(In& in, Hello& m) {
    m.protocol = in.u16();
    m.fingerprint = in.u64();
    m.name = in.string(kMostNameBytes);
    m.seat = in.u8();
    m.token = in.u64();
    m.player = in.u64();
    m.password = in.string(kMostTextBytes);
    m.migrating = in.boolean();
    m.packages = get_packages(in);
    m.download = in.boolean();
    m.watch = in.boolean();
}

void put(ByteWriter& out, const CommandBatch& m) {
    put_commands(out, m.commands);
}
void get(In& in, CommandBatch& m) {
    m.commands = in.commands();
}

// The fixed-size encode for Progress further down writes the same layout by hand; a change to the
// fields here has to be made there and in kMostProgressBytes as well.
void put(ByteWriter& out, const Progress& m) {
    out.u32(m.load);
    out.u64(m.frame);
    put_bool(out, m.hash.has_value());
    if (m.hash) {
        out.u64(m.hash->frame);
        out.u64(m.hash->hash);
    }
}

void get(In& in, Progress& m) {
    m.load = in.u32();
    m.frame = in.u64();
    // Without the flag, `hash` is left alone and stays empty, since decode_kind hands in a new
    // message.
    if (in.boolean()) {
        FrameHash hash;
        hash.frame = in.u64();
        hash.hash = in.u64();
        m.hash = hash;
    }
}

void put(ByteWriter& out, const Welcome& m) {
    out.u16(m.protocol);
    out.u8(m.seat);
    out.u64(m.token);
}

void get(In& in, Welcome& m) {
    m.protocol = in.u16();
    m.seat = in.u8();
    m.token = in.u64();
}

void put(ByteWriter& out, const Refused& m) {
    out.u8(static_cast<std::uint8_t>(m.reason));
    put_packages(out, m.packages);
    out.u64(m.bytes);
}

void get(In& in, Refused& m) {
    const std::uint8_t reason = in.u8();
    // Checked on the raw byte. The cast below still happens after a fault, but the cleared flag
    // keeps the value from reaching a caller.
    if (reason > kMostRefuseReason) in.fail();
    m.reason = static_cast<RefuseReason>(reason);
    m.packages = get_packages(in);
    m.bytes = in.u64();
}

void put(ByteWriter& out, const Snapshot& m) {
    out.u32(m.load);
    out.u64(m.frame);
    out.u32(m.speed);
    put_bool(out, m.paused);
    put_bytes(out, m.game);
}

void get(In& in, Snapshot& m) {
    m.load = in.u32();
    m.frame = in.u64();
    m.speed = in.u32();
    m.paused = in.boolean();
    m.game = in.bytes(kMostGameBytes);
}

void put(ByteWriter& out, const Turn& m) {
    out.u64(m.first);
    out.u64(m.end);
    out.u16(m.delay);
    out.u32(size32(m.frames.size()));
    for (const FrameCommands& frame : m.frames) {
        out.u64(frame.frame);
        put_commands(out, frame.commands);
    }
}

// Unlike the other readers of lists, this one may be given a message that was used before, so it
// must overwrite every field and may not append.
[[gnu::hot]] void get(In& in, Turn& m) {
    m.first = in.u64();
    m.end = in.u64();
    m.delay = in.u16();
    // Equal values are allowed and mean an empty range, in which any listed frame fails the test
    // below.
    if (m.end < m.first) in.fail();
    const std::uint32_t n = in.count(kMostFrames);
    // The frames of a reused Turn keep the room of their orders.
    m.frames.resize(n);
    for (std::uint32_t i = 0; i < n && in.ok; ++i) {
        FrameCommands& frame = m.frames[i];
        frame.frame = in.u64();
        // Frames must lie in [first, end) and strictly ascend, though gaps are fine. With first
        // 100 and end 110, frames 103 and 107 pass, while 103 twice or 110 fails. A reader of the
        // Turn can thus go through the list once, in order, without meeting a duplicate.
        if (frame.frame < m.first || frame.frame >= m.end ||
            (i > 0 && frame.frame <= m.frames[i - 1].frame)) {
            in.fail();
        }
        // Also runs after a bad frame number: count then answers 0, and the orders left from the
        // previous Turn are cleared.
        in.commands(frame.commands);
    }
}

void put(ByteWriter& out, const Roster& m) {
    out.u32(size32(m.members.size()));
    for (const Member& member : m.members) {
        out.u8(member.seat);
        out.string(member.name);
        out.u8(member.state);
        put_bool(out, member.host);
        out.u8(member.percent);
    }
    out.u8(m.successor);
    out.string(m.address);
    put_bool(out, m.starting);
}

// Appends to `members` without clearing it, so it needs a new message, as decode_kind provides.
// The same holds for the lists in Lobby, Standby and PackageFiles.
void get(In& in, Roster& m) {
    const std::uint32_t n = in.count(kMostMembers);
    m.members.reserve(n);
    for (std::uint32_t i = 0; i < n && in.ok; ++i) {
        Member member;
        member.seat = in.u8();
        member.name = in.string(kMostNameBytes);
        member.state = in.u8();
        member.host = in.boolean();
        member.percent = in.u8();
        if (member.state > kMostMemberState || member.percent > kMostPercent) in.fail();
        m.members.push_back(std::move(member));
    }
    m.successor = in.u8();
    m.address = in.string(kMostTextBytes);
    m.starting = in.boolean();
}

void put(ByteWriter& out, const Desync& m) {
    out.u64(m.frame);
    put_seats(out, m.seats);
}

void get(In& in, Desync& m) {
    m.frame = in.u64();
    m.seats = get_seats(in);
}

void put(ByteWriter& out, const Lobby& m) {
    out.string(m.name);
    out.string(m.summary);
    out.u32(size32(m.seats.size()));
    for (const LobbySeat& seat : m.seats) {
        out.u8(static_cast<std::uint8_t>(seat.kind));
        out.string(seat.name);
        put_bool(out, seat.ready);
        out.u16(seat.banner);
    }
    put_bool(out, m.running);
    put_bool(out, m.join_running);
    put_bool(out, m.spectators);
    put_bool(out, m.password);
    put_bytes(out, m.setup);
    out.u32(size32(m.banners.size()));
    for (const std::uint16_t banner : m.banners) out.u16(banner);
    put_bool(out, m.computer_takes_over);
    put_bool(out, m.host_speed);
    put_bool(out, m.spectator_chat);
    put_bool(out, m.spectator_speed);
}

void get(In& in, Lobby& m) {
    m.name = in.string(kMostTextBytes);
    m.summary = in.string(kMostTextBytes);
    const std::uint32_t seats = in.count(kMostLobbySeats);
    m.seats.reserve(seats);
    for (std::uint32_t i = 0; i < seats && in.ok; ++i) {
        LobbySeat seat;
        const std::uint8_t kind = in.u8();
        // Tested before the cast, so a kind above the limit clears the flag and the lobby is never
        // handed out.
        if (kind > kMostSeatKind) in.fail();
        seat.kind = static_cast<LobbySeat::Kind>(kind);
        seat.name = in.string(kMostNameBytes);
        seat.ready = in.boolean();
        seat.banner = in.u16();
        m.seats.push_back(std::move(seat));
    }
    m.running = in.boolean();
    m.join_running = in.boolean();
    m.spectators = in.boolean();
    m.password = in.boolean();
    m.setup = in.bytes(kMostSetupBytes);
    const std::uint32_t banners = in.count(kMostBanners);
    m.banners.reserve(banners);
    for (std::uint32_t i = 0; i < banners && in.ok; ++i) m.banners.push_back(in.u16());
    m.computer_takes_over = in.boolean();
    m.host_speed = in.boolean();
    m.spectator_chat = in.boolean();
    m.spectator_speed = in.boolean();
}

void put(ByteWriter& out, const TakeSeat& m) {
    out.u8(m.seat);
}
void get(In& in, TakeSeat& m) {
    m.seat = in.u8();
}

void put(ByteWriter& out, const SetReady& m) {
    put_bool(out, m.ready);
}
void get(In& in, SetReady& m) {
    m.ready = in.boolean();
}

void put(ByteWriter& out, const Chat& m) {
    out.u8(m.seat);
    out.string(m.name);
    out.string(m.text);
    put_bool(out, m.to_all);
    put_seats(out, m.to);
    put_seats(out, m.missed);
}

void get(In& in, Chat& m) {
    m.seat = in.u8();
    m.name = in.string(kMostNameBytes);
    m.text = in.string(kMostChatBytes);
    m.to_all = in.boolean();
    m.to = get_seats(in);
    m.missed = get_seats(in);
    // A message to everyone must leave both seat lists empty, so `to_all` and a list can never
    // contradict each other. With `to_all` false, either list may be empty.
    if (m.to_all && (!m.to.empty() || !m.missed.empty())) in.fail();
}

void put(ByteWriter& out, const Standby& m) {
    out.u32(size32(m.tokens.size()));
    for (const SeatToken& token : m.tokens) {
        out.u8(token.seat);
        out.u64(token.salt);
        out.u64(token.check);
    }
    put_seats(out, m.computer_seats);
}

void get(In& in, Standby& m) {
    const std::uint32_t n = in.count(kMostTokens);
    m.tokens.reserve(n);
    // count only promises one byte per token, while a token takes 17. A count of 3 with 20 bytes
    // left passes it, then the second token runs short and the loop ends.
    for (std::uint32_t i = 0; i < n && in.ok; ++i) {
        SeatToken token;
        token.seat = in.u8();
        token.salt = in.u64();
        token.check = in.u64();
        m.tokens.push_back(token);
    }
    m.computer_seats = get_seats(in);
}

void put(ByteWriter& out, const SetBanner& m) {
    out.u16(m.banner);
}
void get(In& in, SetBanner& m) {
    m.banner = in.u16();
}

void put(ByteWriter& out, const Dropped& m) {
    out.u32(m.count);
}
void get(In& in, Dropped& m) {
    m.count = in.u32();
}

void put(ByteWriter& out, const HostLeaving& m) {
    out.string(m.address);
}
void get(In& in, HostLeaving& m) {
    m.address = in.string(kMostTextBytes);
}

void put(ByteWriter& out, const Part& m) {
    out.u32(m.total);
    put_bytes(out, m.bytes);
}

// Bounds one piece on its own: the claimed total and the piece's length. Whether the pieces add up
// to that total cannot be seen here and is left to the code that joins them.
void get(In& in, Part& m) {
    m.total = in.u32();
    if (m.total > kMostPartTotal) in.fail();
    m.bytes = in.bytes(static_cast<std::uint32_t>(kPartSize));
}

void put(ByteWriter& out, const PackageFiles& m) {
    // The package is written as a list of one, because the reader uses get_packages and insists on
    // exactly one entry.
    out.u32(1);
    put_package(out, m.package);
    out.u32(m.part);
    out.u32(m.parts);
    out.u32(size32(m.files.size()));
    for (const assets::PackageFile& file : m.files) {
        out.string(file.path);
        put_bytes(out, file.bytes);
    }
}

void get(In& in, PackageFiles& m) {
    std::vector<assets::ContentPackage> packages = get_packages(in);
    if (packages.size() == 1) {
        m.package = std::move(packages.front());
    } else {
        in.fail();
    }
    m.part = in.u32();
    m.parts = in.u32();
    // `part` counts from 0, so the last of 3 parts is 2. Zero parts is rejected as well.
    if (m.parts == 0 || m.part >= m.parts) in.fail();
    const std::uint32_t n = in.count(kMostFiles);
    m.files.reserve(n);
    // Sums the files of this message, as kMostFileBytes limits them together and not only singly:
    // 10 MiB followed by 7 MiB fails at the second file. 64 bits hold the sum of 4096 files at the
    // limit without overflow.
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < n && in.ok; ++i) {
        assets::PackageFile file;
        file.path = in.string(kMostPathBytes);
        const std::uint32_t length = in.count(kMostFileBytes);
        total += length;
        // The length, the running total and the path are all checked before any contents are
        // copied, so a file with an unacceptable path never enters the list.
        if (!in.ok || total > kMostFileBytes || !assets::safe_package_path(file.path)) {
            in.fail();
            break;
        }
        const auto contents = in.reader.bytes(length);
        if (!contents) {
            in.fail();
            break;
        }
        file.bytes.assign(contents->begin(), contents->end());
        m.files.push_back(std::move(file));
    }
}

void put(ByteWriter& out, const LoadProgress& m) {
    out.u8(m.percent);
}

void get(In& in, LoadProgress& m) {
    m.percent = in.u8();
    if (m.percent > kMostPercent) in.fail();
}

template <std::size_t I>
std::optional<Message> decode_kind(In& in) {
    // Builds a new, empty alternative, on which the appending readers rely.
    Message message(std::in_place_index<I>);
    get(in, std::get<I>(message));
    // The one place where a general decode is judged: any fault on the way, or a byte left over,
    // discards everything.
    if (!in.ok || !in.at_end()) return std::nullopt;
    return message;
}

// Turns the run-time kind into a compile-time index through a table with one function per index.
// It does not check `kind`; decode has already compared it with kMessageKinds.
template <std::size_t... I>
std::optional<Message> decode_kind(std::size_t kind, In& in, std::index_sequence<I...>) {
    using Decoder = std::optional<Message> (*)(In&);
    static constexpr Decoder kDecoders[] = {&decode_kind<I>...};
    return kDecoders[kind](in);
}

void put_part(std::vector<std::uint8_t>& packet, std::uint32_t total, std::span<const std::uint8_t> piece) {
    ByteWriter out;
    // 9 bytes precede the piece: the kind, the u32 total and the u32 length of the piece.
    out.bytes.reserve(9 + piece.size());
    out.u8(kPartKind);
    out.u32(total);
    put_bytes(out, piece);
    packet = std::move(out.bytes);
}

}  // namespace

std::vector<std::uint8_t> encode(const Message& message) {
    std::vector<std::uint8_t> bytes;
    encode(message, bytes);
    return bytes;
}

// Lends the caller's buffer to the writer and moves it back afterwards. clear keeps the capacity,
// so repeated calls with one buffer seldom allocate. Whatever the buffer held before is lost.
void encode(const Message& message, std::vector<std::uint8_t>& bytes) {
    ByteWriter out;
    out.bytes = std::move(bytes);
    out.bytes.clear();
    out.u8(static_cast<std::uint8_t>(message.index()));
    std::visit([&](const auto& m) { put(out, m); }, message);
    bytes = std::move(out.bytes);
}

// Fills the caller's fixed array and answers 14 without a hash or 30 with one; only that many
// bytes are valid. The result must match the put for Progress byte for byte, as the same reader
// decodes both.
std::size_t encode(const Progress& progress, std::span<std::uint8_t, kMostProgressBytes> out) {
    std::uint8_t* at = out.data();
    *at++ = message_kind<Progress>();
    halvkit::core::store_le(at, progress.load, 4);
    at += 4;
    halvkit::core::store_le(at, progress.frame, 8);
    at += 8;
    *at++ = progress.hash ? 1 : 0;
    if (progress.hash) {
        halvkit::core::store_le(at, progress.hash->frame, 8);
        halvkit::core::store_le(at + 8, progress.hash->hash, 8);
        at += 16;
    }
    return static_cast<std::size_t>(at - out.data());
}

std::optional<Message> decode(std::span<const std::uint8_t> bytes) {
    In in(bytes);
    // The empty test has to come first, since the kind is read from bytes[0]. The upper bound
    // protects the table lookup in decode_kind.
    if (bytes.empty() || bytes[0] >= kMessageKinds) return std::nullopt;
    // Steps past the kind byte, so the reader starts at the first field.
    in.u8();
    return decode_kind(bytes[0], in, std::make_index_sequence<kMessageKinds>{});
}

// Reads straight into `turn` instead of building a Message, which would start with empty lists
// each time. Another kind answers false and leaves `turn` untouched; a faulty Turn may already
// have overwritten part of it.
[[gnu::hot]] bool decode(std::span<const std::uint8_t> bytes, Turn& turn) {
    if (bytes.empty() || bytes[0] != message_kind<Turn>()) return false;
    In in(bytes);
    in.u8();
    get(in, turn);
    return in.ok && in.at_end();
}

// Pieces are cut from the encoded message, kind byte included, so joining them in order gives
// bytes that decode accepts.
std::vector<std::vector<std::uint8_t>> packets(std::span<const std::uint8_t> message) {
    std::vector<std::vector<std::uint8_t>> out;
    if (message.size() <= kPartThreshold) {
        out.emplace_back(message.begin(), message.end());
        return out;
    }
    const auto total = size32(message.size());
    // Rounds up. A message of 0x110001 bytes becomes 5 pieces: four of 0x40000 and a last one of
    // 0x10001. Each carries the same total, and with its 9 extra bytes stays far below
    // kPartThreshold, so a piece never needs splitting itself.
    out.resize((message.size() + kPartSize - 1) / kPartSize);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t from = i * kPartSize;
        put_part(out[i], total, message.subspan(from, std::min(kPartSize, message.size() - from)));
    }
    return out;
}

}  // namespace tavro::net
