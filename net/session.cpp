/*
 * Holds the lockstep clock, the frame step, the event queue and the sending that both sides of a
 * session build on. Real time goes into a backlog of game milliseconds: frames_due adds to it and
 * says how many frames to run, run_frame runs one at a time, and ran takes the finished ones off.
 * Without the call to ran the same frames come due again.
 */
#include "net/session.h"

#include <algorithm>
#include <utility>

#include "net/codec.h"
#include "sim/simulation.h"

namespace tavro::net {

namespace {

constexpr std::uint32_t kLongestScreenFrameMs = 3000;  // a longer screen frame counts as one frame
constexpr std::uint64_t kBacklogCap = 3200;
constexpr std::uint32_t kBacklogKept = 1600;  // what survives frames that could not run
constexpr std::uint32_t kMostFramesDue = 32;
constexpr std::size_t kKeptSendingBytes = 0x10000;  // a send buffer larger than this is let go

// Runs once in the constructor. The interval must not be 0 because close_frame divides by a
// multiple of it, and min_lead is raised before max_lead is compared with it, so 0 and 0 become 1
// and 1.
SessionConfig normalised(SessionConfig config) {
    if (config.hash_interval == 0) config.hash_interval = 1;
    if (config.min_lead == 0) config.min_lead = 1;
    if (config.max_lead < config.min_lead) config.max_lead = config.min_lead;
    return config;
}

}  // namespace

Session::Session(std::unique_ptr<halvkit::net::Transport> transport_, SessionConfig config_)
    : transport(std::move(transport_)), config(normalised(std::move(config_))) {}

Session::~Session() = default;

bool Session::may_change_speed() const {
    return true;
}

// At speed 4, 20 ms add 80 ms, so one frame is due and 30 ms remain after ran(1). A paused game
// still collects time, at speed 1.
[[gnu::hot]] std::uint32_t Session::frames_due(std::uint32_t ms, const sim::Simulation& simulation) {
    const std::uint64_t factor = simulation.paused != 0 ? 1 : std::max<std::uint32_t>(simulation.speed, 1);
    const std::uint64_t step = ms <= kLongestScreenFrameMs ? std::uint64_t{ms} * factor : kFrameMs;
    backlog = static_cast<std::uint32_t>(std::min<std::uint64_t>(backlog + step, kBacklogCap));
    return std::min(backlog / kFrameMs, kMostFramesDue);
}

[[gnu::hot]] void Session::ran(std::uint32_t frames) {
    const std::uint64_t spent = std::uint64_t{frames} * kFrameMs;
    // The comparison comes first because the unsigned subtraction would wrap. With 3200 ms
    // waiting, ran(0) keeps 1600, which is 32 frames.
    backlog = spent >= backlog ? 0 : std::min(static_cast<std::uint32_t>(backlog - spent), kBacklogKept);
}

double Session::tick_fraction() const {
    // The backlog may hold whole frames still to run, so the fraction is held below 1.
    return std::min(backlog / static_cast<double>(kFrameMs), 0.999);
}

[[gnu::hot]] std::uint64_t hash_period(std::uint32_t hash_interval, std::uint32_t speed) {
    // Speed 3 rounds to 4, so an interval of 100 gives 400 frames. The 64-bit type lets the
    // doubling pass any 32-bit speed.
    std::uint64_t rounded = 1;
    while (rounded < speed) rounded *= 2;
    return std::uint64_t{hash_interval} * rounded;
}

std::optional<FrameHash> Session::run_frame(sim::Simulation& simulation,
                                            std::span<const sim::Command> orders) {
    // Read before close_frame runs the tick, so the orders are queued for the tick about to run.
    const std::uint64_t tick = simulation.clock_ms / kFrameMs;
    for (const sim::Command& order : orders) simulation.schedule(tick, order);
    return close_frame(simulation);
}

[[gnu::hot]] std::optional<FrameHash> Session::run_frame(sim::Simulation& simulation,
                                                         std::vector<sim::Command>&& orders) {
    const std::uint64_t tick = simulation.clock_ms / kFrameMs;
    for (sim::Command& order : orders) simulation.schedule(tick, std::move(order));
    orders.clear();
    return close_frame(simulation);
}

[[gnu::hot]] std::optional<FrameHash> Session::close_frame(sim::Simulation& simulation) {
    simulation.tick();
    ++frame;
    // The count already includes the frame just run, and the speed is the one in force after the
    // tick.
    if (frame % hash_period(config.hash_interval, simulation.speed) != 0) return std::nullopt;
    last_hash = FrameHash{frame, simulation.state_hash()};
    return last_hash;
}

[[gnu::cold]] void Session::end(EndReason reason) {
    if (ended) return;
    ended = true;
    end_reason = reason;
    SessionEvent report;
    report.kind = SessionEvent::Kind::Ended;
    report.end = reason;
    event(std::move(report));
}

void Session::event(SessionEvent report) {
    events.push_back(std::move(report));
}

void Session::lobby_event() {
    SessionEvent report;
    report.kind = SessionEvent::Kind::LobbyChanged;
    event(std::move(report));
}

void Session::chat_event(const Chat& chat) {
    SessionEvent report;
    report.kind = SessionEvent::Kind::Chat;
    report.seat = chat.seat;
    report.name = chat.name;
    report.text = chat.text;
    report.to_all = chat.to_all;
    report.to = chat.to;
    report.missed = chat.missed;
    event(std::move(report));
}

std::vector<SessionEvent> Session::take_events() {
    return std::exchange(events, {});
}

[[gnu::hot]] std::uint32_t Session::command_share(std::uint32_t players) const {
    // Two players would get 480 each, cut to order_share; four get 240. The result is at least 1,
    // even with more than 960 players.
    const std::uint32_t share = 960 / std::max<std::uint32_t>(players, 1);
    return std::max<std::uint32_t>(std::min(share, config.order_share), 1);
}

[[gnu::hot]] std::uint32_t Session::work_share(std::uint32_t players) {
    return std::max<std::uint32_t>(16384 / std::max<std::uint32_t>(players, 1), 1);
}

[[gnu::hot]] std::uint32_t Session::player_count() const {
    return static_cast<std::uint32_t>(std::count_if(
        members.begin(), members.end(), [](const Member& member) { return member.seat != kNoSeat; }));
}

void Session::send(std::uint32_t peer, const Message& message) {
    // The frequent small messages reuse one buffer; a large one's room is
    // not kept.
    encode(message, sending);
    send_bytes(peer, sending);
    if (sending.capacity() > kKeptSendingBytes) sending = {};
}

void Session::send_bytes(std::uint32_t peer, std::span<const std::uint8_t> bytes) {
    if (transport == nullptr) return;
    if (bytes.size() <= kPartThreshold) {
        transport->send(peer, bytes);
        return;
    }
    for (const std::vector<std::uint8_t>& packet : packets(bytes)) transport->send(peer, packet);
}

}  // namespace tavro::net
