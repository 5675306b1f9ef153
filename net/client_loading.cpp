// The client's taking over of the host's game, its received packages, its
// way back after a broken connection and the session that follows the game
// to the next host.
#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>

#include "net/client_session.h"
#include "sim/simulation.h"

namespace tavro::net {

namespace {

// Empty files count as well: 1000 of them with paths of 10 bytes come to 74,000 bytes against the
// share limit.
constexpr std::uint64_t kFileOverhead = 64;  // counted per received file besides its path and contents

// Keeps what `loaded` needs of a snapshot and leaves out the game's bytes, which go to the loader.
Snapshot header_of(const Snapshot& snapshot) {
    return Snapshot{snapshot.load, snapshot.frame, snapshot.speed, snapshot.paused, {}};
}

}  // namespace

// Calls the connector at once for the first transport and announces the old seat and token with
// `migrating` set. The connector is copied before it is moved into `retry_connection`; in the
// other order the copy could come out empty.
ClientSession::ClientSession(const ClientSession& old, Connector connector_)
    : ClientSession(connector_(), old.hello, old.loader, old.config) {
    background_loader = old.background_loader;
    package_installer = old.package_installer;
    connector = connector_;
    retry_connection = std::move(connector_);
    hello.seat = old.seat;
    hello.token = old.token;
    hello.migrating = true;
}

// --- loading ------------------------------------------------------------------

std::future<ClientSession::Finisher> ClientSession::start_background(std::vector<std::uint8_t>& game) {
    // The bytes stay here until the thread has really started.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(game));
    try {
        // The launch policy is needed: a deferred task would never become ready for
        // `finish_pending`, which asks without waiting.
        return std::async(std::launch::async,
                          [load = background_loader, bytes] { return load(std::move(*bytes)); });
    } catch (const std::system_error&) {
        // The bytes go back to the caller's vector, from which `load` then loads the game on its
        // own thread.
        game = std::move(*bytes);
        throw;
    }
}

void ClientSession::load(Snapshot& snapshot) {
    if (!background_loader) {
        loaded(loader ? loader(snapshot.game) : nullptr, snapshot);
        return;
    }
    const Snapshot header = header_of(snapshot);
    std::future<Finisher> result;
    try {
        result = start_background(snapshot.game);
    } catch (const std::system_error&) {
        // No thread to be had: the game is loaded here and now, as the
        // game screen's frame could not take the error.
        sim::Simulation* game = nullptr;
        // A loader that throws or gives an empty Finisher leaves `game` null, and `loaded` then
        // ends the session with LoadFailed.
        try {
            const Finisher finish = background_loader(std::move(snapshot.game));
            if (finish) game = finish();
        } catch (const std::exception&) {
            game = nullptr;
        }
        loaded(game, header);
        return;
    }
    pending.reset();  // waits for an earlier load given up
    pending = Pending{std::move(result), header};
}

// Returns true once the game is taken over and the update may go on, false while the load still
// runs or after it failed and ended the session.
bool ClientSession::finish_pending() {
    if (pending->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // What arrives during the load is gathered in the inbox but not handled yet, as it follows
        // the game being loaded.
        if (transport != nullptr) transport->poll(inbox);
        report_loading(0);
        if (transport != nullptr) transport->flush();
        return false;
    }
    Finisher finish;
    try {
        // Throws here what the loader threw in its thread. The Finisher it returns runs further
        // down, on the calling thread.
        finish = pending->result.get();
    } catch (const std::exception&) {
        finish = nullptr;
    }
    const Snapshot header = std::move(pending->snapshot);
    pending.reset();
    sim::Simulation* game = nullptr;
    try {
        if (finish) game = finish();
    } catch (const std::exception&) {
        game = nullptr;
    }
    loaded(game, header);
    return !ended;
}

// Makes the game the current one and starts the counts anew from the snapshot. `confirmed` equals
// `frame` and `frames` is empty, so nothing runs until a Turn arrives; orders still queued from
// before are dropped.
void ClientSession::loaded(sim::Simulation* game, const Snapshot& snapshot) {
    if (game == nullptr) {
        simulation = nullptr;
        return end(EndReason::LoadFailed);
    }
    simulation = game;
    const std::uint32_t speed = std::max<std::uint32_t>(snapshot.speed, 1);
    game->set_speed(speed);
    if (snapshot.paused != (game->paused != 0)) {
        using Speed = sim::GameSpeedOrder;
        (void)game->execute(Speed{kNoSeat, snapshot.paused ? Speed::kPause : Speed::kResume, snapshot.speed});
    }
    load_number = snapshot.load;
    frame = snapshot.frame;
    confirmed = snapshot.frame;
    frames.clear();
    orders.clear();
    backlog = 0;
    sent_in_frame = 0;
    work_sent = 0;
    SessionEvent report;
    report.kind = SessionEvent::Kind::Loaded;
    report.seat = seat;
    report.frame = frame;
    event(std::move(report));
    send_progress(Progress{load_number, frame, std::nullopt});
    reported_frame = frame;
    report_elapsed = 0;
    // No percentage is 255, so the first figure of the next load counts as new.
    load_percent = 255;
}

[[gnu::hot]] void ClientSession::report_loading(std::uint32_t ms) {
    const std::uint64_t since = std::uint64_t{load_elapsed} + ms;
    load_elapsed = static_cast<std::uint32_t>(std::min<std::uint64_t>(since, config.report_ms));
    std::uint8_t percent = 0;
    if (!assembled.empty() || pending) {
        percent = 100;
    } else if (!part_buffer.empty() && part_total > 0) {
        // For example, 700,000 bytes of 2,000,000 make 35. The 100 is kept for a message received
        // whole or a load under way.
        percent =
            static_cast<std::uint8_t>(std::min<std::uint64_t>(part_buffer.size() * 100 / part_total, 99));
    } else {
        return;
    }
    // A figure already sent is not repeated, and one below 100 waits until `report_ms` has passed;
    // 100 goes out at once.
    if (percent == load_percent || (percent != 100 && since < config.report_ms)) return;
    send(0, LoadProgress{percent});
    load_percent = percent;
    load_elapsed = 0;
}

// Gives 0 when no join is in progress, 1 before the first Part, 2 while Parts come in, and 3 when
// the message is whole or its game is loading.
std::uint8_t ClientSession::join_stage() const {
    if (!welcomed || ended || !lobby.running || simulation != nullptr) return 0;
    if (!assembled.empty() || pending) return 3;
    return part_buffer.empty() ? 1 : 2;
}

// --- content packages -----------------------------------------------------------

void ClientSession::package_files(PackageFiles& message) {
    // Packages are taken before the welcome, and just when the hello asked for them and there is
    // an installer.
    if (!hello.download || !package_installer || welcomed) return end(EndReason::Nonsense);
    if (download) {
        // Parts must follow one another without a gap: after part 1 nothing but part 2 of the same
        // package, with the same total, is accepted.
        if (!(message.package == download->package) || message.parts != download->parts ||
            message.part != download->part + 1) {
            return end(EndReason::Nonsense);
        }
    } else if (message.part != 0) {
        return end(EndReason::Nonsense);
    } else {
        download_bytes = 0;
    }
    // A host could announce parts without end; no honest one offers more
    // than this in all.
    for (const assets::PackageFile& file : message.files) {
        download_bytes += file.bytes.size() + file.path.size() + kFileOverhead;
    }
    if (download_bytes > config.share_limit) return end(EndReason::Nonsense);
    if (download) {
        download->part = message.part;
        std::move(message.files.begin(), message.files.end(), std::back_inserter(download->files));
    } else {
        download = std::move(message);
    }
    if (download->part + 1 < download->parts) return;
    // The download is closed before the installer runs, since `receive` refuses other messages
    // while one is open.
    const PackageFiles done = std::move(*download);
    download.reset();
    download_bytes = 0;
    if (!package_installer(done.package, done.files)) return end(EndReason::LoadFailed);
    SessionEvent report;
    report.kind = SessionEvent::Kind::PackageInstalled;
    report.packages = {done.package};
    event(std::move(report));
}

// --- getting back, and following the game on --------------------------------------

void ClientSession::reconnect() {
    connector = retry_connection;
    reconnecting = true;
    connected = false;
    welcomed = false;
    transport.reset();
    connect_elapsed = 0;
    // Starts out full, so the next update tries to connect without first waiting `kRetryMs`.
    retry_elapsed = kRetryMs;
    hello.seat = seat;
    hello.token = token;
    hello.migrating = false;
    // Frames received but not yet run are given up. Setting `confirmed` back to `frame` keeps the
    // count in step with the emptied list; the simulation itself stays.
    frames.clear();
    confirmed = frame;
    load_number = 0;
    // A half-received message cannot go on over a new connection, and its remains would make
    // `receive` refuse the next message.
    part_buffer.clear();
    part_total = 0;
    load_percent = 255;
    SessionEvent report;
    report.kind = SessionEvent::Kind::Reconnecting;
    report.seat = seat;
    event(std::move(report));
}

void ClientSession::connect_attempts(std::uint32_t ms) {
    connect_elapsed =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{connect_elapsed} + ms, 0xFFFFFFFFu));
    const std::uint32_t limit = reconnecting ? config.reconnect_ms : config.migrate_ms;
    if (connect_elapsed >= limit) {
        transport.reset();
        if (reconnecting) {
            reconnecting = false;
            reconnect_failed = true;
            return end(EndReason::ConnectionEnded);
        }
        return end(EndReason::Unreachable);
    }
    // One attempt at a time: the wait for the next one starts counting after `handle` has dropped
    // this transport.
    if (transport != nullptr) return;
    retry_elapsed =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{retry_elapsed} + ms, 0xFFFFFFFFu));
    if (retry_elapsed < kRetryMs) return;
    retry_elapsed = 0;
    transport = connector();
}

bool ClientSession::hosts_next() const {
    const bool gone = ended && end_reason == EndReason::ConnectionEnded && (host_leaving || reconnect_failed);
    return gone && simulation != nullptr && lobby.running && seat != kNoSeat && seat == successor &&
           standby.has_value();
}

bool ClientSession::can_migrate() const {
    const bool gone = ended && end_reason == EndReason::ConnectionEnded && (host_leaving || reconnect_failed);
    if (!gone || simulation == nullptr || !lobby.running || successor == kNoSeat) return false;
    // The successor itself needs the standby data to go on, any other client an address to connect
    // to.
    if (successor == seat) return hosts_next();
    return !successor_address.empty();
}

std::string ClientSession::successor_name() const {
    for (const Member& member : members) {
        if (!member.host && member.seat == successor) return member.name;
    }
    return {};
}

}  // namespace tavro::net
