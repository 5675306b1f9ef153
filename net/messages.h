#pragma once

// Everything copies of the program say to each other in a multiplayer game:
// one of twenty messages. The index of a message's kind in Message is the
// byte that opens it on the wire. Clients talk only to the host.
//
// A seat is an index into the lobby's seats; 255 is no seat (a spectator, or
// nobody). Names and chat lines are the game's Windows-1252 bytes. Frames are
// the 50 ms lockstep frames, counted from 0.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/content_package.h"
#include "assets/received_packages.h"
#include "net/lobby.h"
#include "sim/orders/command.h"

namespace tavro::net {

inline constexpr std::uint16_t kProtocol = 30;
inline constexpr std::uint8_t kNoSeat = 255;

struct FrameHash {
    std::uint64_t frame = 0;  // frames run when the hash was taken
    std::uint64_t hash = 0;   // the simulation's state hash then
    friend bool operator==(const FrameHash&, const FrameHash&) = default;
};

struct FrameCommands {
    std::uint64_t frame = 0;
    std::vector<sim::Command> commands;  // applied in this order
    friend bool operator==(const FrameCommands&, const FrameCommands&) = default;
};

struct Member {
    std::uint8_t seat = kNoSeat;
    std::string name;
    std::uint8_t state = 0;  // 0 in the game, 1 joining or loading, 2 lagging behind
    bool host = false;
    std::uint8_t percent = 100;  // load progress
    friend bool operator==(const Member&, const Member&) = default;
};

// What the next host keeps of a seat token: only its check, never the token.
struct SeatToken {
    std::uint8_t seat = 0;
    std::uint64_t salt = 0;
    std::uint64_t check = 0;  // token_verifier(token, salt)
    friend bool operator==(const SeatToken&, const SeatToken&) = default;
};

enum class RefuseReason : std::uint8_t {
    OtherVersion = 0,
    OtherGameData = 1,
    NoFreeSeat = 2,
    NotJoinable = 3,
    Diverged = 4,
    Nonsense = 5,
    WrongPassword = 6,
    SentAway = 7,
    SeatElsewhere = 8,
    MissingPackages = 9,
};

// Why a client's session ended.
enum class EndReason : std::uint8_t {
    Unreachable = 1,
    ConnectionEnded = 2,
    Refused = 3,
    Nonsense = 4,
    LoadFailed = 5,
    Diverged = 6,
};

// The English texts, for the log; "" for a value outside the list.
const char* describe(RefuseReason reason);
const char* describe(EndReason reason);

struct Hello {
    std::uint16_t protocol = kProtocol;
    std::uint64_t fingerprint = 0;  // the content fingerprint of the game data
    std::string name;
    std::uint8_t seat = kNoSeat;  // the seat wanted; 255 for any
    std::uint64_t token = 0;      // from an earlier Welcome of this game; 0 for none
    std::string password;
    bool migrating = false;  // coming back after the host left
    std::vector<assets::ContentPackage> packages;
    bool download = false;  // accepts missing packages from the host
    bool watch = false;
    std::uint64_t player = 0;  // the installation's player id
    friend bool operator==(const Hello&, const Hello&) = default;
};

struct CommandBatch {
    std::vector<sim::Command> commands;
    friend bool operator==(const CommandBatch&, const CommandBatch&) = default;
};

struct Progress {
    std::uint32_t load = 0;  // the Snapshot the running game came from
    std::uint64_t frame = 0;
    std::optional<FrameHash> hash;
    friend bool operator==(const Progress&, const Progress&) = default;
};

struct Welcome {
    std::uint16_t protocol = kProtocol;
    std::uint8_t seat = kNoSeat;
    std::uint64_t token = 0;
    friend bool operator==(const Welcome&, const Welcome&) = default;
};

struct Refused {
    RefuseReason reason = RefuseReason::OtherVersion;
    std::vector<assets::ContentPackage> packages;  // for MissingPackages
    std::uint64_t bytes = 0;                       // their size when the host can send them all
    friend bool operator==(const Refused&, const Refused&) = default;
};

struct Snapshot {
    std::uint32_t load = 0;
    std::uint64_t frame = 0;
    std::uint32_t speed = 0;
    bool paused = false;
    std::vector<std::uint8_t> game;  // the packed game
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

struct Turn {
    std::uint64_t first = 0;
    std::uint64_t end = 0;  // one past the last frame covered
    std::uint16_t delay = 0;
    std::vector<FrameCommands> frames;  // the frames with orders, ascending
    friend bool operator==(const Turn&, const Turn&) = default;
};

struct Roster {
    std::vector<Member> members;  // the host first
    std::uint8_t successor = kNoSeat;
    std::string address;  // the successor's address, for members with a seat
    bool starting = false;
    friend bool operator==(const Roster&, const Roster&) = default;
};

struct Desync {
    std::uint64_t frame = 0;
    std::vector<std::uint8_t> seats;
    friend bool operator==(const Desync&, const Desync&) = default;
};

struct TakeSeat {
    std::uint8_t seat = kNoSeat;  // 255: to watch
    friend bool operator==(const TakeSeat&, const TakeSeat&) = default;
};

struct SetReady {
    bool ready = false;
    friend bool operator==(const SetReady&, const SetReady&) = default;
};

struct Chat {
    std::uint8_t seat = kNoSeat;
    std::string name;
    std::string text;
    bool to_all = false;  // then both lists are empty
    std::vector<std::uint8_t> to;
    std::vector<std::uint8_t> missed;  // addressed seats nobody plays now
    friend bool operator==(const Chat&, const Chat&) = default;
};

struct Standby {
    std::vector<SeatToken> tokens;
    std::vector<std::uint8_t> computer_seats;
    friend bool operator==(const Standby&, const Standby&) = default;
};

struct SetBanner {
    std::uint16_t banner = 0;
    friend bool operator==(const SetBanner&, const SetBanner&) = default;
};

struct Dropped {
    std::uint32_t count = 0;
    friend bool operator==(const Dropped&, const Dropped&) = default;
};

struct HostLeaving {
    std::string address;  // empty: the last Roster's
    friend bool operator==(const HostLeaving&, const HostLeaving&) = default;
};

// One piece of a message too long for one packet.
struct Part {
    std::uint32_t total = 0;  // the whole message's length
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Part&, const Part&) = default;
};

struct PackageFiles {
    assets::ContentPackage package;
    std::uint32_t part = 0;
    std::uint32_t parts = 1;
    std::vector<assets::PackageFile> files;
    friend bool operator==(const PackageFiles&, const PackageFiles&) = default;
};

struct LoadProgress {
    std::uint8_t percent = 0;
    friend bool operator==(const LoadProgress&, const LoadProgress&) = default;
};

using Message = std::variant<Hello, CommandBatch, Progress, Welcome, Refused, Snapshot, Turn, Roster, Desync,
                             Lobby, TakeSeat, SetReady, Chat, Standby, SetBanner, Dropped, HostLeaving, Part,
                             PackageFiles, LoadProgress>;

inline constexpr std::size_t kMessageKinds = std::variant_size_v<Message>;
static_assert(kMessageKinds == 20);

}  // namespace tavro::net
