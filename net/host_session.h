#pragma once

// The hosting side of a multiplayer game: it listens for peers, admits or
// refuses each newcomer with a reason, keeps the lobby, the seats and the
// member list, and closes the lockstep frames for everybody. The game screen
// makes it for a game that runs, for a lobby, or from a client session whose
// host has left, and calls `update` once per screen frame. Everything here
// runs on the main thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/content_package.h"
#include "halvkit/core/result.h"
#include "net/session.h"
#include "sim/save/savegame.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::net {

class ClientSession;

// A content package the host can send to a newcomer that lacks it.
struct SharedPackage {
    assets::ContentPackage package;
    std::filesystem::path path;  // the package's folder
    std::uint64_t size = 0;      // of all its files
};

// 64 bits from the system's random device: getrandom, or /dev/urandom where
// the call is missing. Throws std::system_error when neither can be read.
std::uint64_t system_random();

// The same over given sources, so a missing device can be shown: `call`
// behaves as getrandom(2), `device` names the file read when the call
// reports ENOSYS.
using RandomCall = long (*)(void* buffer, std::size_t length, unsigned flags);
std::uint64_t system_random_from(RandomCall call, const std::filesystem::path& device);

class HostSession : public Session {
public:
    // One connection.
    struct Peer {
        std::uint32_t id = 0;
        std::string address;     // empty when unknown
        std::uint8_t state = 0;  // 0 without the game, 1 loading it, 2 running
        bool closing = false;
        bool admitted = false;
        bool needs_game = false;
        bool awaits_snapshot = false;
        std::uint8_t seat = kNoSeat;
        std::string name;
        std::uint32_t load = 0;
        std::uint64_t frame = 0;
        bool lagging = false;
        std::uint32_t stalls = 0;
        std::uint64_t token = 0;  // the seat token last sent; 0 without a seat
        std::uint64_t owner = 0;  // player_verifier of its Hello's player id
        std::uint32_t chats = 0;
        std::uint32_t limited_orders = 0;
        std::uint32_t seat_requests = 0;
        std::uint32_t handshake_ms = 0;
        std::uint32_t desyncs = 0;
        std::uint8_t percent = 0;
        bool awaited = false;
        std::uint32_t load_idle_ms = 0;
        std::deque<FrameHash> early_hashes;
    };

    // One seat's use of the open frame.
    struct Allowance {
        std::uint32_t orders = 0;
        std::uint64_t work = 0;
        std::uint32_t waiting = 0;
        std::uint32_t dropped = 0;
    };

    // A player's order waiting for room in a later frame.
    struct Waiting {
        std::uint8_t seat = 0;
        std::uint64_t bytes = 0;
        sim::Command command;
    };

    struct Frame {
        std::vector<sim::Command> commands;
    };

    // A background packing of the game for late joiners.
    struct Packing {
        std::future<halvkit::core::Result<std::vector<std::uint8_t>>> result;
        std::uint64_t frame = 0;
        std::uint32_t speed = 0;
        bool paused = false;
        std::uint32_t elapsed_ms = 0;
    };

    using Packed = halvkit::core::Result<std::vector<std::uint8_t>>;
    // Packs an encoded game; any thread may run it.
    using PackGame = std::function<Packed(const std::vector<std::uint8_t>&, const sim::SaveOptions&)>;
    // Starts a task and answers its future; throws std::system_error when
    // no task can be started.
    using Launch = std::function<std::future<Packed>(std::function<Packed()>)>;
    using Draw = std::function<std::uint64_t()>;
    using SeatEntry = std::pair<std::uint8_t, std::uint64_t>;
    using SeatTimer = std::pair<std::uint8_t, std::uint32_t>;

    // Hosts a game that runs; `seat` is the host's party. The three
    // constructors throw std::system_error when the system has no random
    // device for the salt.
    HostSession(std::unique_ptr<halvkit::net::Transport> transport, sim::Simulation& simulation,
                const assets::BuildingTable& buildings, std::uint8_t seat, std::string name,
                std::uint64_t fingerprint, SessionConfig config, Draw draw = system_random);
    // Opens a lobby; `seat` is the seat the host wishes, 255 for none.
    HostSession(std::unique_ptr<halvkit::net::Transport> transport, Lobby lobby, std::uint8_t seat,
                std::string name, std::uint64_t fingerprint, SessionConfig config, Draw draw = system_random);
    // Hosts the game of a client session whose host has left.
    HostSession(std::unique_ptr<halvkit::net::Transport> transport, ClientSession& client,
                const assets::BuildingTable& buildings, Draw draw = system_random);
    // Tells the peers the host leaves and closes every connection.
    ~HostSession() override;

    void submit(sim::Command order) override;
    void update(std::uint32_t ms, const std::function<bool()>& go_on) override;
    void say(std::string text, std::vector<std::uint8_t> to) override;

    // --- lobby and roster ----------------------------------------------------

    void init_lobby();
    void sort_out_banners();
    void refresh_roster();
    void set_lobby_info(std::string name, std::string summary, std::vector<std::uint8_t> setup);
    Peer* peer_of(std::uint32_t id);
    void broadcast(const Message& message);
    std::uint64_t random_token();

    // --- seats, tokens, reservations and bans ---------------------------------

    void set_seat(std::uint8_t seat, LobbySeat::Kind kind);
    bool set_banner(std::uint8_t seat, std::uint16_t banner);
    bool change_banner(std::uint8_t seat, std::uint16_t banner);
    bool take_seat(std::uint8_t seat);
    void kick(std::uint8_t seat);
    void kick_member(std::size_t index, std::uint8_t seat, std::string_view name);
    void ban(const std::string& address);
    void ban_owner(std::uint64_t owner);
    bool everyone_ready() const;
    bool played_by_person(std::uint8_t seat) const;
    bool seat_taken(std::uint8_t seat) const;
    std::uint64_t owner_of(std::uint8_t seat) const;
    bool reserved(std::uint8_t seat) const;
    std::uint8_t free_seat(std::uint8_t wanted, std::uint64_t owner) const;
    std::uint8_t seat_of_owner(std::uint64_t owner) const;
    std::uint8_t seat_of_token(const Hello& hello);
    std::uint64_t token_of(std::uint8_t seat);
    void forget_token(std::uint8_t seat);
    void reserve(std::uint8_t seat, std::uint32_t ms);
    void vacate(std::uint8_t seat);
    void move(Peer* peer, std::uint8_t seat);

    // --- peers: events, handshake, requests -----------------------------------

    void transport_events();
    void time_limits(std::uint32_t ms);
    void receive(std::uint32_t id, std::span<const std::uint8_t> bytes);
    void hello(Peer& peer, const Hello& hello);
    void drop(Peer& peer, std::optional<RefuseReason> reason,
              std::vector<assets::ContentPackage> packages = {}, std::uint64_t bytes = 0);
    void take_seat(Peer& peer, std::uint8_t seat);
    void ready(Peer& peer, bool ready);
    void set_banner(Peer& peer, std::uint16_t banner);

    // --- the update's other steps ---------------------------------------------

    void send_lobby(std::uint32_t ms);
    void remove_closing();
    void send_roster(std::uint32_t ms);

    // --- frames ---------------------------------------------------------------

    void start(sim::Simulation& simulation, const assets::BuildingTable& buildings);
    void start_now();
    void queue(std::uint8_t seat, sim::Command order);
    void admit(Waiting order);
    void insert(sim::Command order);
    bool spectator_speed(sim::Command* order);
    void close_frame();
    void run(std::uint32_t ms, const std::function<bool()>& go_on);
    void broadcast_frames();
    // One Turn of the frames held from `from` up to `end`.
    std::vector<std::uint8_t> encode_frames(std::uint64_t from, std::uint64_t end);
    void forget_frames();
    void compare(Peer& peer, const FrameHash& hash);
    void desync(Peer& peer, std::uint64_t frame);
    void watch_stalls(std::uint32_t ms, bool stalled);
    void update_lead(std::uint32_t ms);
    bool wait_for_start(std::uint32_t ms);
    void stop_starting();
    void refresh_shares();
    void tell_dropped();
    std::uint64_t slowest() const;
    std::uint64_t ahead_frames() const;
    std::uint64_t resync_frames() const;

    // --- the running game's messages and packages ------------------------------

    void commands(Peer& peer, CommandBatch& batch);
    void progress(Peer& peer, const Progress& report);
    void chat(Peer& peer, const Chat& line);
    void deliver(Chat line, Peer* sender);
    void load_progress(Peer& peer, const LoadProgress& report);
    void start_packing();
    void deliver_packed(std::uint32_t ms);
    void send_game(Peer& peer, std::uint64_t frame);
    std::span<const assets::ContentPackage> packages() const;
    std::uint64_t share_bytes(std::span<const assets::ContentPackage> missing) const;
    bool send_packages(Peer& peer, std::span<const assets::ContentPackage> missing);
    void hand_over();
    void take_over_vacant(std::uint32_t ms);

    // Draws the random numbers of tokens and the salt; tests fix them.
    Draw draw;
    // How the running game is packed for late joiners; tests make a slow,
    // a failing or an unstartable packing.
    PackGame pack_game = sim::pack_game;
    Launch launch = [](std::function<Packed()> task) {
        return std::async(std::launch::async, std::move(task));
    };
    // Told of every refusal sent, so that the host can say whom it sent
    // away and why.
    std::function<void(const Peer&, RefuseReason)> refused;

    sim::Simulation* simulation = nullptr;
    const assets::BuildingTable* buildings = nullptr;
    std::string own_name;
    std::uint64_t fingerprint = 0;
    std::vector<assets::ContentPackage> loaded_packages;
    std::vector<SharedPackage> shared_packages;
    std::vector<std::unique_ptr<Peer>> peers;
    std::deque<Frame> frames;
    std::uint64_t first_frame = 0;
    std::uint64_t closed = 0;
    std::uint64_t sent = 0;
    std::vector<sim::Command> open_frame;
    std::uint64_t open_work = 0;
    std::uint64_t open_bytes = 0;
    std::deque<Waiting> waiting;
    std::deque<sim::Command> overflow;
    std::vector<Allowance> allowances;
    std::uint32_t share_orders = 1;
    std::uint64_t share_work = 16384;
    std::uint16_t delay = 0;
    std::uint32_t delay_timer = 0;
    std::deque<FrameHash> hashes;
    std::uint32_t stall_timer = 0;
    std::optional<Packing> packing;
    std::optional<std::vector<std::uint8_t>> snapshot_bytes;
    std::uint32_t packing_credit = 4000;
    // Secrets: never logged or written; the next host gets only checks.
    std::vector<SeatEntry> tokens;
    std::uint64_t salt = 0;
    std::vector<SeatToken> inherited;
    std::vector<std::uint8_t> computer_seats;
    std::vector<SeatTimer> vacant;
    std::vector<SeatTimer> reservations;
    std::uint64_t hashes_compared = 0;
    std::uint64_t hashes_matched = 0;
    std::vector<std::uint32_t> member_peers;
    std::vector<std::string> banned_addresses;
    std::vector<std::uint64_t> banned_owners;
    std::uint32_t standby_peer = 0;
    bool standby_sent = false;
    std::vector<SeatToken> standby_tokens;
    std::vector<std::uint8_t> standby_seats;
    bool standby_dirty = true;
    bool roster_now = true;
    bool roster_soon = false;
    std::uint32_t roster_timer = 0;
    bool lobby_dirty = true;
    std::uint32_t second_timer = 0;
    std::uint32_t lobby_timer = 0;

private:
    HostSession(std::unique_ptr<halvkit::net::Transport> transport, SessionConfig config, Draw draw,
                sim::Simulation* simulation, const assets::BuildingTable* buildings, std::string name,
                std::uint64_t fingerprint);
    void host_running_game(std::uint8_t host_seat);
    void open_lobby(Lobby given, std::uint8_t wished);
    void take_over(ClientSession& client);
    bool running() const { return simulation != nullptr; }
    std::uint32_t speed_factor() const;
    std::uint32_t players() const;
    bool in_step(const Peer& peer) const;
    void pack_when_due(std::uint32_t ms);
    void refuse_awaiting();
    bool in_lobby(std::uint8_t seat) const { return seat < lobby.seats.size(); }
    Peer* peer_at(std::uint8_t seat);
    const Peer* peer_at(std::uint8_t seat) const;
    bool seat_playable(std::uint8_t seat) const;
    bool banned_address(const std::string& address) const;
    std::size_t admitted_spectators(const Peer* except) const;
    std::size_t admitted_peers(const Peer* except) const;
    bool swap_banner(std::uint8_t seat, std::uint16_t banner, bool refuse_person_seat);
    void send_away(Peer& peer);
};

// How long a newcomer may take to be admitted, and its longest message.
inline constexpr std::uint32_t kHandshakeMs = 3000;
inline constexpr std::size_t kMostPeerMessage = 0x100000;

}  // namespace tavro::net
