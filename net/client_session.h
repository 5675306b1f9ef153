#pragma once

// The side of a multiplayer game that joins a host (peer 0): it introduces
// itself, follows the lobby, sends the local player's orders and runs the
// frames the host confirms, reporting its progress and state hashes. It also
// takes over the host's game from a Snapshot (on a background thread when it
// can), installs content packages it lacks, gets back after a broken
// connection and, after the host left, makes the session that follows the
// game to the next host.

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/content_package.h"
#include "assets/received_packages.h"
#include "net/session.h"

namespace tavro::net {

class ClientSession : public Session {
public:
    using Loader = std::function<sim::Simulation*(std::span<const std::uint8_t>)>;
    using Finisher = std::function<sim::Simulation*()>;
    using BackgroundLoader = std::function<Finisher(std::vector<std::uint8_t>)>;
    using Installer =
        std::function<bool(const assets::ContentPackage&, std::span<const assets::PackageFile>)>;
    using Connector = std::function<std::unique_ptr<halvkit::net::Transport>()>;

    // A background load in progress; its game bytes went to the loader.
    struct Pending {
        std::future<Finisher> result;
        Snapshot snapshot;
    };

    ClientSession(std::unique_ptr<halvkit::net::Transport> transport, Hello hello, Loader loader,
                  SessionConfig config);
    // The session that follows the game to the next host; calls `connector`
    // at once for its first transport.
    ClientSession(const ClientSession& old, Connector connector);
    // Waits for a background load still running.
    ~ClientSession() override;

    void submit(sim::Command order) override;
    void update(std::uint32_t ms, const std::function<bool()>& go_on) override;
    void say(std::string text, std::vector<std::uint8_t> to) override;
    bool may_change_speed() const override;

    // Lobby requests; only while welcomed and the game does not run.
    void take_seat(std::uint8_t wanted);
    void set_ready(bool ready);
    void set_banner(std::uint16_t banner);
    std::uint32_t players() const;

    // 0 not joining a running game, 1 waiting for the host's game, 2
    // receiving it, 3 loading it.
    std::uint8_t join_stage() const;
    bool hosts_next() const;
    bool can_migrate() const;
    std::string successor_name() const;

    // --- the update's steps --------------------------------------------------

    void connect_attempts(std::uint32_t ms);
    // Handles inbox events until none are left or handling must pause.
    void handle_inbox();
    bool must_pause() const;
    void handle(const halvkit::net::TransportEvent& event);
    void receive(std::span<const std::uint8_t> bytes);
    void part(const Part& piece);
    void message(Message& message);
    // Takes the message's orders.
    void turn(Turn& message);
    void receive_turn(std::span<const std::uint8_t> bytes);
    void run(std::uint32_t ms, const std::function<bool()>& go_on);
    void send_commands();
    void report(std::uint32_t ms);
    // A report, written without the general encoder: one goes every few frames.
    void send_progress(const Progress& progress);

    // --- loading, packages, reconnection -------------------------------------

    void load(Snapshot& snapshot);
    // Starts the background loader on its own thread; replaced by tests to
    // make the start fail. Throws std::system_error when no thread starts,
    // leaving the bytes in place; takes them only when one does.
    virtual std::future<Finisher> start_background(std::vector<std::uint8_t>& game);
    bool finish_pending();
    void loaded(sim::Simulation* game, const Snapshot& snapshot);
    void report_loading(std::uint32_t ms);
    void package_files(PackageFiles& message);
    void reconnect();

    Hello hello;
    Loader loader;
    BackgroundLoader background_loader;
    std::optional<Pending> pending;
    sim::Simulation* simulation = nullptr;
    bool connected = false;
    bool welcomed = false;
    std::uint64_t token = 0;
    std::uint32_t load_number = 0;
    std::uint64_t confirmed = 0;
    std::uint16_t delay = 0;
    std::deque<std::vector<sim::Command>> frames;
    // The last Turn read and the emptied order lists of frames that ran,
    // kept for their room: a frame's orders then cost no allocation.
    Turn incoming_turn;
    std::vector<std::vector<sim::Command>> spare_orders;
    std::deque<sim::Command> orders;
    std::vector<std::uint8_t> part_buffer;
    std::uint32_t part_total = 0;
    std::vector<std::uint8_t> assembled;
    std::uint64_t inbox_index = 0;
    Installer package_installer;
    std::optional<PackageFiles> download;
    std::uint64_t download_bytes = 0;  // counted against share_limit
    std::uint32_t sent_in_frame = 0;
    std::uint64_t work_sent = 0;
    std::uint64_t reported_frame = 0;
    std::uint32_t report_elapsed = 0;
    std::uint8_t load_percent = 255;
    std::uint32_t load_elapsed = 0;
    std::optional<Standby> standby;
    Connector connector;
    Connector retry_connection;
    bool host_leaving = false;
    bool reconnecting = false;
    bool reconnect_failed = false;
    std::uint32_t connect_elapsed = 0;
    std::uint32_t retry_elapsed = 0;
};

// Orders in one batch stay at or below this, the most a host takes in one
// message from a peer; batches are never split into Parts.
inline constexpr std::size_t kBatchLimit = 0x100000;
// A turn may reach at most this many frames past those already run.
inline constexpr std::uint64_t kMostFramesAhead = 0x100000;
// Attempts to reach a host come this often.
inline constexpr std::uint32_t kRetryMs = 500;

}  // namespace tavro::net
