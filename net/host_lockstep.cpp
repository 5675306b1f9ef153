// The running game on the host: orders checked and shared fairly between the
// seats, frames closed ahead of the host's clock by the input delay and sent
// as one Turn, the host held back when it runs too far ahead of the slowest
// player, state hashes compared, stalls answered, and the start of a lobby's
// game with its wait for the loading players.
#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

#include "net/codec.h"
#include "net/host_session.h"
#include "net/identity.h"
#include "sim/orders/command_codec.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::net {

namespace {

// What one frame takes of the players' orders; the host's own fill it up to
// 1024 orders.
constexpr std::size_t kPlayerOrders = 960;
// admit compares the sum so far with this before it adds an order, so the last order let in may
// carry a frame past the limit. The same goes for the bytes.
constexpr std::uint64_t kFrameWork = 0x3fff;
constexpr std::uint64_t kFrameBytes = 0xffff;
constexpr std::uint32_t kWaitingShares = 4;
constexpr std::size_t kKeptHashes = 32;
constexpr std::size_t kKeptEarlyHashes = 16;
constexpr std::uint32_t kLimitedPerSecond = 4;
constexpr std::uint32_t kShrinkMs = 500;

}  // namespace

// --- figures the steps share ----------------------------------------------------------

std::uint32_t HostSession::speed_factor() const {
    // At least 1, as the figures below multiply by it: a paused game would otherwise allow no lead
    // at all.
    if (simulation == nullptr || simulation->paused != 0) return 1;
    return std::max<std::uint32_t>(simulation->speed, 1);
}

std::uint32_t HostSession::players() const {
    std::uint32_t count = seat != kNoSeat ? 1 : 0;
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (peer->admitted && !peer->closing && peer->seat != kNoSeat) ++count;
    }
    return count;
}

// Tells which peers the host waits for: those that have reported progress on their present game
// and are not marked as lagging.
bool HostSession::in_step(const Peer& peer) const {
    return peer.admitted && peer.state == 2 && !peer.closing && !peer.lagging && !peer.awaits_snapshot;
}

// The largest value means that no peer is in step; run takes that as having no limit.
std::uint64_t HostSession::slowest() const {
    std::uint64_t lowest = std::numeric_limits<std::uint64_t>::max();
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (in_step(*peer)) lowest = std::min(lowest, peer->frame);
    }
    return lowest;
}

// Counted in frames of the game, so at double speed the same config.ahead_ms allows twice as many.
std::uint64_t HostSession::ahead_frames() const {
    return delay + std::uint64_t{speed_factor()} * config.ahead_ms / kFrameMs;
}

std::uint64_t HostSession::resync_frames() const {
    return std::uint64_t{speed_factor()} * config.resync_frames;
}

void HostSession::refresh_shares() {
    const std::uint32_t count = players();
    share_orders = command_share(count);
    share_work = work_share(count);
}

// --- orders ---------------------------------------------------------------------------

void HostSession::submit(sim::Command order) {
    if (seat != kNoSeat) {
        queue(seat, std::move(order));
    } else {
        spectator_speed(&order);
    }
}

// Takes a change of speed from someone without a seat, the host included, and records it under no
// player. Returns true only if the order was inserted, which is what commands counts against the
// peer's limit.
bool HostSession::spectator_speed(sim::Command* order) {
    if (order == nullptr || !running() || !config.spectator_speed || config.host_speed) return false;
    sim::GameSpeedOrder* speed = std::get_if<sim::GameSpeedOrder>(order);
    if (speed == nullptr) return false;
    speed->player = kNoSeat;
    insert(std::move(*order));
    return true;
}

void HostSession::commands(Peer& peer, CommandBatch& batch) {
    if (peer.state == 0) return;
    if (peer.seat == kNoSeat) {
        for (sim::Command& order : batch.commands) {
            // Nothing but speed orders is of use from a spectator, so the rest of the batch can be
            // left. For seated peers below, the other orders still count, hence `continue` there.
            if (peer.limited_orders >= kLimitedPerSecond) break;
            if (spectator_speed(&order)) ++peer.limited_orders;
        }
        return;
    }
    for (sim::Command& order : batch.commands) {
        // These orders hand a party to a person or to the computer, and that is for the host to
        // decide.
        if (std::holds_alternative<sim::PlayerControl>(order)) continue;
        const bool speed = std::holds_alternative<sim::GameSpeedOrder>(order);
        if (speed && config.host_speed) continue;
        // Speed changes and renames share one count, which time_limits clears about once a second.
        if (speed || std::holds_alternative<sim::PlayerRename>(order)) {
            if (peer.limited_orders >= kLimitedPerSecond) continue;
            ++peer.limited_orders;
        }
        queue(peer.seat, std::move(order));
    }
}

void HostSession::queue(std::uint8_t party, sim::Command order) {
    // The party named in the order must be the seat it came from, so nobody can command another's
    // units.
    if (party == kNoSeat || !running() || command_player(order) != party) return;
    if (party != seat && peer_at(party) == nullptr) return;
    if (allowances.size() <= party) allowances.resize(std::size_t{party} + 1);
    Allowance& allowance = allowances[party];
    // With a share of 100 orders, 400 may wait and the next is dropped and counted for
    // tell_dropped.
    if (allowance.waiting >= kWaitingShares * share_orders) {
        ++allowance.dropped;
        return;
    }
    if (sim::SoldierOrder* soldiers = std::get_if<sim::SoldierOrder>(&order)) soldiers->target.city = 255;
    // An order without a size cannot be put into a Turn, so it is dropped here and does not reach
    // a frame.
    const std::optional<std::size_t> size = sim::command_size(order);
    if (!size) {
        ++allowance.dropped;
        return;
    }
    admit(Waiting{party, *size, std::move(order)});
}

void HostSession::admit(Waiting order) {
    if (allowances.size() <= order.seat) allowances.resize(std::size_t{order.seat} + 1);
    Allowance& allowance = allowances[order.seat];
    // As long as one order of a seat waits, its later ones have to wait too, even where they would
    // fit; otherwise they would overtake it and run in the wrong order.
    const bool room = allowance.waiting == 0 && allowance.orders < share_orders &&
                      allowance.work < share_work && open_work <= kFrameWork && open_bytes <= kFrameBytes &&
                      open_frame.size() < kPlayerOrders;
    if (!room) {
        ++allowance.waiting;
        waiting.push_back(std::move(order));
        return;
    }
    const std::uint64_t work = simulation != nullptr ? command_work(simulation->world, order.command) : 1;
    ++allowance.orders;
    allowance.work += work;
    open_work += work;
    open_bytes += order.bytes;
    open_frame.push_back(std::move(order.command));
}

// Drops are added up per seat and told as one number, to the host's own player as an event and to
// the others as a message. The count then starts again.
void HostSession::tell_dropped() {
    for (std::size_t i = 0; i < allowances.size(); ++i) {
        Allowance& allowance = allowances[i];
        if (allowance.dropped == 0) continue;
        const auto party = static_cast<std::uint8_t>(i);
        if (party == seat) {
            SessionEvent report;
            report.kind = SessionEvent::Kind::Dropped;
            report.seat = party;
            report.count = allowance.dropped;
            event(std::move(report));
        } else {
            for (const std::unique_ptr<Peer>& peer : peers) {
                if (peer->admitted && !peer->closing && peer->seat == party) {
                    send(peer->id, Dropped{allowance.dropped});
                }
            }
        }
        allowance.dropped = 0;
    }
}

// --- frames ---------------------------------------------------------------------------

void HostSession::close_frame() {
    // `closed` grows with `frames`, and forget_frames advances first_frame with each frame it
    // removes. That keeps frame f at index f - first_frame, which run and encode_frames rely on.
    frames.push_back(Frame{std::move(open_frame)});
    ++closed;
    // A vector that was moved from may hold anything, so it is cleared before the next frame is
    // filled.
    open_frame.clear();
    open_work = 0;
    open_bytes = 0;
    refresh_shares();
    for (Allowance& allowance : allowances) {
        allowance.orders = 0;
        // Work beyond the share is carried over as a debt: 150 used with a share of 100 leaves 50
        // counted against the new frame.
        allowance.work = allowance.work > share_work ? allowance.work - share_work : 0;
        // Counted anew by admit, which gets all the waiting orders again below. Left as it was, it
        // would make admit turn each of them away.
        allowance.waiting = 0;
    }
    // Taken into a local first, as an order that does not fit this time either may be put back
    // while the loop runs. The waiting orders below are handled alike and keep their sequence.
    std::deque<sim::Command> again = std::move(overflow);
    overflow.clear();
    for (sim::Command& order : again) insert(std::move(order));
    std::deque<Waiting> later = std::move(waiting);
    waiting.clear();
    for (Waiting& order : later) admit(std::move(order));
}

void HostSession::run(std::uint32_t ms, const std::function<bool()>& go_on) {
    while (closed < frame + delay) close_frame();
    // The limit is worked out once per call: with the slowest peer at 100 and 12 frames allowed
    // ahead, frames up to 111 may run and 112 is held back. If the sum would wrap, the peer's own
    // frame is the limit.
    const std::uint32_t due = frames_due(ms, *simulation);
    const std::uint64_t lowest = slowest();
    const bool limited = lowest != std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t ahead = ahead_frames();
    const std::uint64_t limit =
        limited ? (lowest > std::numeric_limits<std::uint64_t>::max() - ahead ? lowest : lowest + ahead) : 0;
    std::uint32_t n = 0;
    bool blocked = false;
    while (n < due) {
        if (limited && frame >= limit) {
            blocked = true;
            break;
        }
        // The caller can end the loop early; this does not count as being held back by a peer.
        if (go_on && !go_on()) break;
        std::optional<FrameHash> hash;
        if (frame >= first_frame && frame - first_frame < frames.size()) {
            hash =
                run_frame(*simulation, std::span<const sim::Command>(frames[frame - first_frame].commands));
        } else {
            hash = run_frame(*simulation, std::span<const sim::Command>{});
        }
        if (hash) {
            hashes.push_back(*hash);
            if (hashes.size() > kKeptHashes) hashes.pop_front();
            for (const std::unique_ptr<Peer>& peer : peers) {
                auto& early = peer->early_hashes;
                // Peers can be ahead of the host and send a hash for a frame it has not run yet.
                // compare put those aside, and they are checked here once the host has its own.
                const auto found = std::find_if(early.begin(), early.end(),
                                                [&](const FrameHash& h) { return h.frame == hash->frame; });
                if (found == early.end()) continue;
                // Copied, since erasing the entry makes `found` invalid.
                const FrameHash theirs = *found;
                early.erase(found);
                if (!peer->closing) compare(*peer, theirs);
            }
        }
        while (closed < frame + delay) close_frame();
        ++n;
    }
    ran(n);
    stalled = blocked;
    // A stall is an update that ran nothing because of a peer; one that ran even a single frame
    // resets the timer.
    watch_stalls(ms, n == 0 && blocked);
}

std::vector<std::uint8_t> HostSession::encode_frames(std::uint64_t from, std::uint64_t end) {
    // The frames' orders are lent to the Turn while it is encoded rather
    // than copied: a frame holds up to 1024 of them.
    Turn turn{from, end, delay, {}};
    const std::uint64_t start = std::max(from, first_frame);
    for (std::uint64_t f = start; f < end && f - first_frame < frames.size(); ++f) {
        std::vector<sim::Command>& orders = frames[f - first_frame].commands;
        // Empty frames are left out. The Turn still gives the whole range, so a frame in it that
        // is not listed has no orders.
        if (!orders.empty()) turn.frames.push_back(FrameCommands{f, std::move(orders)});
    }
    std::vector<std::uint8_t> bytes = encode(turn);
    // The orders must go back before the frames are used again, or the host would run these frames
    // without them.
    for (FrameCommands& lent : turn.frames)
        frames[lent.frame - first_frame].commands = std::move(lent.commands);
    return bytes;
}

void HostSession::broadcast_frames() {
    if (sent == closed) return;
    const std::vector<std::uint8_t> bytes = encode_frames(sent, closed);
    for (const std::unique_ptr<Peer>& peer : peers) {
        // Peers still waiting for a snapshot get these frames from send_game, counted from the
        // frame of the snapshot.
        if (peer->admitted && !peer->closing && peer->state != 0 && !peer->awaits_snapshot) {
            send_bytes(peer->id, bytes);
        }
    }
    sent = closed;
}

void HostSession::forget_frames() {
    // A frame is needed until it has been both run and sent, and during a packing from the packed
    // frame on: with 500 run, 510 sent and a game packed at 420, everything from 420 stays.
    std::uint64_t keep = std::min(frame, sent);
    if (packing) keep = std::min(keep, packing->frame);
    while (first_frame < keep && !frames.empty()) {
        frames.pop_front();
        ++first_frame;
    }
}

// --- progress and hashes ----------------------------------------------------------------

void HostSession::progress(Peer& peer, const Progress& report) {
    // A report about an earlier load arrived late and says nothing about the present game.
    if (report.load != peer.load || peer.state == 0) return;
    // A peer cannot go backwards within one load, nor run a frame the host has not closed.
    if (report.frame < peer.frame || report.frame > closed) return drop(peer, RefuseReason::Nonsense);
    peer.frame = report.frame;
    const std::uint64_t ahead = delay + std::uint64_t{speed_factor()} * config.ahead_ms / kFrameMs;
    // Formed so that no sum can wrap: the peer's frame is at most `closed`.
    const bool behind = report.frame + ahead < frame;
    // The first report ends the loading. A peer that is far behind by then starts out as lagging,
    // so the others do not have to wait while it catches up.
    if (peer.state == 1) {
        peer.state = 2;
        peer.percent = 100;
        peer.lagging = behind;
        roster_now = true;
    } else if (peer.lagging && !behind) {
        peer.lagging = false;
        roster_now = true;
    }
    // Comes after the update of peer.frame, because compare refuses a hash for a frame the peer
    // has not reached.
    if (report.hash) compare(peer, *report.hash);
}

void HostSession::compare(Peer& peer, const FrameHash& hash) {
    if (hash.frame > peer.frame) return drop(peer, RefuseReason::Nonsense);
    if (hash.frame > frame) {
        peer.early_hashes.push_back(hash);
        while (peer.early_hashes.size() > kKeptEarlyHashes) peer.early_hashes.pop_front();
        return;
    }
    const auto own =
        std::find_if(hashes.begin(), hashes.end(), [&](const FrameHash& h) { return h.frame == hash.frame; });
    // The host no longer has a hash for that frame, or had none, so there is no verdict and no
    // count changes.
    if (own == hashes.end()) return;
    ++hashes_compared;
    if (own->hash != hash.hash) return desync(peer, hash.frame);
    ++hashes_matched;
    // Counts divergences in a row: with desync_resends at 2, the third without a match in between
    // drops the peer.
    peer.desyncs = 0;
}

void HostSession::desync(Peer& peer, std::uint64_t at) {
    SessionEvent report;
    report.kind = SessionEvent::Kind::Diverged;
    report.seat = peer.seat;
    report.name = peer.name;
    report.frame = at;
    event(std::move(report));
    if (peer.desyncs < config.desync_resends) {
        ++peer.desyncs;
        // The cure is the same as for a newcomer: pack_when_due sends the host's whole game again.
        peer.needs_game = true;
        broadcast(Desync{at, {peer.seat}});
        return;
    }
    drop(peer, RefuseReason::Diverged);
}

// --- timing ---------------------------------------------------------------------------

void HostSession::watch_stalls(std::uint32_t ms, bool held) {
    const std::uint64_t ahead = delay + std::uint64_t{speed_factor()} * config.ahead_ms / kFrameMs;
    // The mirror of the limit in run: at an allowance of 12 and host frame 112, the peers at 100
    // or below are those holding it.
    const auto behind = [&](const Peer& peer) { return in_step(peer) && peer.frame + ahead <= frame; };
    bool again = false;
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (behind(*peer) && peer->stalls > 0) again = true;
    }
    // If a peer that stalled the game before does it again, the others wait only a quarter of the
    // time: 1000 ms instead of 4000.
    const std::uint32_t limit = again ? config.stall_ms / 4 : config.stall_ms;
    if (held) {
        stall_timer += ms;
        if (stall_timer >= limit) {
            stall_timer = 0;
            for (const std::unique_ptr<Peer>& peer : peers) {
                if (!behind(*peer)) continue;
                // This takes the peer out of step, so slowest passes over it and the game goes on
                // without it. progress clears the mark once it has caught up.
                peer->lagging = true;
                ++peer->stalls;
                roster_now = true;
                SessionEvent report;
                report.kind = SessionEvent::Kind::Lagging;
                report.seat = peer->seat;
                report.name = peer->name;
                report.frame = frame;
                event(std::move(report));
            }
        }
    } else {
        stall_timer = 0;
    }
    const std::uint64_t resync = resync_frames();
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (peer->closing || !peer->lagging || peer->needs_game) continue;
        // Up to this distance the peer may catch up by running the frames it gets; beyond it, a
        // new snapshot replaces them.
        if (peer->frame + resync < frame) peer->needs_game = true;
    }
}

void HostSession::update_lead(std::uint32_t ms) {
    std::uint32_t trip = 0;
    if (transport != nullptr) {
        // The peer with the longest way decides, since orders have to reach it before the frame
        // they are in is due.
        for (const std::unique_ptr<Peer>& peer : peers) {
            if (!peer->closing && peer->state != 0) trip = std::max(trip, transport->round_trip_ms(peer->id));
        }
    }
    // Half the round trip is the way in one direction. A trip of 100 ms at factor 1 gives 129 /
    // kFrameMs + 1 frames; a higher speed needs more frames for the same time.
    const std::uint64_t wanted_raw = (std::uint64_t{speed_factor()} * (trip / 2 + 30) + 49) / kFrameMs + 1;
    // std::clamp requires an upper bound no lower than the lower one, so max_lead is raised to
    // min_lead if set below it.
    const auto wanted = static_cast<std::uint16_t>(std::clamp<std::uint64_t>(
        wanted_raw, config.min_lead, std::max<std::uint64_t>(config.min_lead, config.max_lead)));
    // A longer delay applies at once, while a shorter one is reached by one frame per kShrinkMs,
    // so a brief dip in the round trip does not shake it. After a cut, run closes no frame until
    // frame + delay has caught up with `closed`.
    if (wanted < delay) {
        delay_timer += ms;
        if (delay_timer >= kShrinkMs) {
            --delay;
            delay_timer = 0;
        }
    } else {
        delay = wanted;
        delay_timer = 0;
    }
}

// --- the start ------------------------------------------------------------------------

void HostSession::start(sim::Simulation& game, const assets::BuildingTable& table) {
    if (running()) return;
    // Kept as pointers, so the game and the table have to outlive their use by this session.
    simulation = &game;
    buildings = &table;
    lobby.running = true;
    lobby_dirty = true;
    standby_dirty = true;
    const sim::World& world = game.world;
    for (std::size_t i = 0; i < lobby.seats.size() && i < world.players.size(); ++i) {
        if (lobby.seats[i].kind != LobbySeat::Kind::Open) continue;
        if (world.players[i].kind != sim::PlayerKind::computer) continue;
        const auto s = static_cast<std::uint8_t>(i);
        // Remembered so that drop can give the seat back to the computer if a person takes it and
        // leaves. The search keeps a seat from being listed twice.
        if (std::find(computer_seats.begin(), computer_seats.end(), s) == computer_seats.end()) {
            computer_seats.push_back(s);
        }
    }
    starting = config.start_wait_ms != 0;
    roster_now = true;
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (!peer->admitted || peer->closing) continue;
        // The peers from the lobby get the game the way late ones do, as a snapshot. Spectators
        // get it too, but the start does not wait for them.
        peer->needs_game = true;
        peer->awaited = peer->seat != kNoSeat && starting;
        peer->load_idle_ms = 0;
        if (peer->seat == kNoSeat) continue;
        insert(sim::PlayerRename{peer->seat, peer->name});
        if (peer->owner != 0) {
            insert(sim::PlayerControl{peer->seat, false, static_cast<std::int64_t>(peer->owner)});
        }
    }
    const std::uint64_t verifier = player_verifier(config.player);
    if (verifier != 0 && seat != kNoSeat) {
        insert(sim::PlayerControl{seat, false, static_cast<std::int64_t>(verifier)});
    }
}

void HostSession::start_now() {
    stop_starting();
}

// Returns true while the game should still be held for a loading player. A peer in state 0 has not
// been sent the game and is waited for without a limit here; in state 1 it has start_wait_ms
// without progress before it is given up.
bool HostSession::wait_for_start(std::uint32_t ms) {
    if (!starting) return false;
    bool wait = false;
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (peer->closing || !peer->awaited) continue;
        bool still = true;
        if (peer->state == 1) {
            if (!peer->needs_game && !peer->awaits_snapshot) {
                peer->load_idle_ms += ms;
                still = peer->load_idle_ms < config.start_wait_ms;
            }
        } else if (peer->state == 2) {
            // Loaded, so no longer waited for, unless the game is to be sent to it again.
            still = peer->needs_game || peer->awaits_snapshot;
        }
        if (!still) peer->awaited = false;
        // The loop goes on after the first one still loading, so that the idle time of the others
        // is counted as well.
        wait = wait || still;
    }
    if (wait) return true;
    stop_starting();
    return false;
}

void HostSession::stop_starting() {
    // Both the end of the wait and start_now lead here; the flag lets Begins be reported once per
    // start.
    if (!starting) return;
    starting = false;
    for (const std::unique_ptr<Peer>& peer : peers) peer->awaited = false;
    roster_now = true;
    SessionEvent report;
    report.kind = SessionEvent::Kind::Begins;
    report.seat = seat;
    event(std::move(report));
}

}  // namespace tavro::net
