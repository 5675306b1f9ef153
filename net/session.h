#pragma once

// What the host's and the client's side of a multiplayer game share: the
// transport, the settings, the lockstep clock that turns real time into
// 50 ms frames of game time, the step that runs one frame with its state
// hash, and the reports the game screen collects once per screen frame.
// Everything here runs on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/content_package.h"
#include "halvkit/net/transport.h"
#include "net/lobby.h"
#include "net/messages.h"
#include "sim/orders/command.h"

namespace tavro::sim {
class Simulation;
}

namespace tavro::net {

// Game time of one frame; every frame runs exactly one simulation tick.
inline constexpr std::uint32_t kFrameMs = 50;

struct SessionConfig {
    std::uint32_t hash_interval = 100;  // frames between state hashes at speed 1
    std::uint16_t min_lead = 2;         // smallest input delay in frames
    std::uint16_t max_lead = 50;        // largest input delay in frames
    std::uint32_t ahead_ms = 1000;      // how far the host may run ahead of the slowest peer
    std::uint32_t stall_ms = 10000;     // how long a peer may hold the game back
    std::uint32_t resync_frames =
        600;                          // times the speed: how far a peer may lag before it gets the game anew
    std::uint32_t order_share = 256;  // upper bound of command_share
    std::uint32_t report_ms = 100;    // least interval between a client's reports
    bool spectators = true;
    std::uint32_t max_spectators = 8;
    bool join_running = true;
    bool computer_takes_over = true;
    std::uint32_t reserve_ms = 60000;  // how long a departed person's seat is kept
    bool host_speed = false;           // only the host may pause or change the speed
    std::uint32_t packing_wait_ms = 5000;
    std::uint32_t start_wait_ms = 0;  // 0: a starting game starts at once
    std::uint32_t desync_resends = 2;
    std::string password;
    std::uint64_t player = 0;  // the installation's player id
    std::uint32_t chats_per_second = 5;
    bool spectator_chat = true;
    bool spectator_speed = false;
    std::uint32_t migrate_ms = 30000;       // how long a client tries to reach the next host
    std::uint32_t reconnect_ms = 10000;     // how long a client tries to get back to its host
    std::uint64_t share_limit = 268435456;  // most bytes of content packages a host offers
};

struct SessionEvent {
    enum class Kind : std::uint8_t {
        Welcomed = 0,
        Loaded = 1,
        Joined = 2,
        Left = 3,
        Lagging = 4,
        Diverged = 5,
        Ended = 6,
        LobbyChanged = 7,
        Chat = 8,
        Dropped = 9,
        Reconnecting = 10,
        SpeedRefused = 11,
        PackageInstalled = 12,
        Begins = 13,
    };

    Kind kind = Kind::Welcomed;
    std::uint8_t seat = kNoSeat;
    std::string name;
    std::uint64_t frame = 0;
    EndReason end = EndReason{0};
    RefuseReason refusal = RefuseReason{0};
    std::vector<assets::ContentPackage> packages;
    std::uint64_t bytes = 0;
    std::string text;
    std::uint32_t count = 0;
    bool to_all = true;
    std::vector<std::uint8_t> to;
    std::vector<std::uint8_t> missed;
    friend bool operator==(const SessionEvent&, const SessionEvent&) = default;
};

class Session {
public:
    Session(std::unique_ptr<halvkit::net::Transport> transport, SessionConfig config);
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One order of the local player.
    virtual void submit(sim::Command order) = 0;
    // Runs the session for one screen frame of `ms` milliseconds of real
    // time; `go_on`, when set, is asked before every frame whether it may run.
    virtual void update(std::uint32_t ms, const std::function<bool()>& go_on) = 0;
    // A chat line to the seats `to`, or to everyone when `to` is empty.
    virtual void say(std::string text, std::vector<std::uint8_t> to) = 0;
    // Whether the local player may pause the game or change its speed.
    virtual bool may_change_speed() const;

    // --- the lockstep clock --------------------------------------------------

    // The frames to run now for `ms` of real time at the game's speed.
    std::uint32_t frames_due(std::uint32_t ms, const sim::Simulation& simulation);
    // Takes the frames that really ran off the backlog.
    void ran(std::uint32_t frames);
    // How far the game is into the next frame, below 1.
    double tick_fraction() const;
    // Applies the orders at the current tick, runs one tick and answers the
    // state hash when the frame closes a hash period.
    std::optional<FrameHash> run_frame(sim::Simulation& simulation, std::span<const sim::Command> orders);
    // The same, moving the orders into the simulation's queue.
    std::optional<FrameHash> run_frame(sim::Simulation& simulation, std::vector<sim::Command>&& orders);

    // --- ending and reports --------------------------------------------------

    // Acts once: a later call keeps the first reason. Cold, as the paths
    // that end a session are the rare ones.
    [[gnu::cold]] void end(EndReason reason);
    void event(SessionEvent report);
    void lobby_event();
    void chat_event(const Chat& chat);
    std::vector<SessionEvent> take_events();

    // --- what one member may put into one frame ------------------------------

    std::uint32_t command_share(std::uint32_t players) const;
    static std::uint32_t work_share(std::uint32_t players);
    // Members with a seat in the last roster.
    std::uint32_t player_count() const;

    // --- sending -------------------------------------------------------------

    void send(std::uint32_t peer, const Message& message);
    // Whole up to the transport's limit, else as Part messages in order.
    void send_bytes(std::uint32_t peer, std::span<const std::uint8_t> bytes);

    std::unique_ptr<halvkit::net::Transport> transport;
    SessionConfig config;
    std::vector<halvkit::net::TransportEvent> inbox;
    std::uint8_t seat = kNoSeat;
    std::uint64_t frame = 0;
    std::uint32_t backlog = 0;  // ms of game time not yet run as frames
    bool stalled = false;
    bool ended = false;
    EndReason end_reason = EndReason{0};
    std::vector<Member> members;
    std::uint8_t successor = kNoSeat;
    std::string successor_address;
    bool starting = false;
    Lobby lobby;
    std::vector<SessionEvent> events;
    // The newest state hash this side closed, so that the game screen can
    // show where the peers stand.
    std::optional<FrameHash> last_hash;

private:
    std::optional<FrameHash> close_frame(sim::Simulation& simulation);

    std::vector<std::uint8_t> sending;
};

// The frames between state hashes: the interval times the speed rounded up
// to a power of two, so peers at one speed hash at the same frames.
std::uint64_t hash_period(std::uint32_t hash_interval, std::uint32_t speed);

}  // namespace tavro::net
