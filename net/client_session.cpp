/*
 * Runs the client's side of a game kept in step with the host: received Turns queue orders by
 * frame, and the simulation advances only through frames confirmed that way. `update` drives it,
 * from connection attempts and a pending load through the inbox to the simulation, the outgoing
 * orders and the progress reports. Handling of messages pauses while a load or a message joined
 * from Parts is waiting, so what follows is applied after it. `frames` holds one entry for each
 * frame from `frame` up to `confirmed`, so the three must change together. Once the session has
 * ended, an update returns at once.
 */
#include "net/client_session.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <variant>

#include "net/codec.h"
#include "net/identity.h"
#include "sim/orders/command_codec.h"
#include "sim/simulation.h"

namespace tavro::net {

namespace {

constexpr std::size_t kNameBytes = 40;
constexpr std::size_t kPasswordBytes = 64;
constexpr std::size_t kChatBytes = 200;
constexpr std::uint32_t kCatchUpMost = 32;
// The most room made ahead for a message coming in Parts.
constexpr std::size_t kMostReservedForParts = std::size_t{128} << 20;
// The first byte of an encoded Part: one inside another is refused.
constexpr std::uint8_t kPartMessageKind = 17;
// `part` compares a raw byte with the constant, so the build must stop if the kind of Part ever
// changes.
static_assert(message_kind<Part>() == kPartMessageKind);
// What is kept for reuse between Turns; beyond it, room is let go.
constexpr std::size_t kMostSpareLists = 8;
constexpr std::size_t kMostSpareOrders = 256;
constexpr std::size_t kMostKeptFrames = 64;

// The protocol is overwritten whatever the caller put there; name and password are cut to their
// limits, and shorter ones stay as they are.
Hello hello_fixed(Hello hello) {
    hello.protocol = kProtocol;
    if (hello.name.size() > kNameBytes) hello.name.resize(kNameBytes);
    if (hello.password.size() > kPasswordBytes) hello.password.resize(kPasswordBytes);
    return hello;
}

// Stops at the largest value instead of wrapping: 0xFFFFFFF0 and 0x20 give 0xFFFFFFFF, not 0x10.
std::uint32_t saturated_sum(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, 0xFFFFFFFFu));
}

}  // namespace

ClientSession::ClientSession(std::unique_ptr<halvkit::net::Transport> transport_, Hello hello_,
                             Loader loader_, SessionConfig config_)
    : Session(std::move(transport_), std::move(config_)),
      hello(hello_fixed(std::move(hello_))),
      loader(std::move(loader_)) {}

ClientSession::~ClientSession() {
    // A future of an asynchronous task waits for its thread as it goes.
    pending.reset();
}

// --- the local player's orders, chat and lobby requests ---------------------

void ClientSession::submit(sim::Command order) {
    // An order is merely queued here for `send_commands`. `run` takes its orders from received
    // Turns, not from this queue.
    if (ended || simulation == nullptr) return;
    const bool speed_order = std::holds_alternative<sim::GameSpeedOrder>(order);
    if (seat == kNoSeat && !speed_order) return;
    if (command_player(order) != seat) return;
    // An order without an encoded size cannot be sent, so its loss is reported to the player
    // instead.
    if (!sim::command_size(order)) {
        SessionEvent report;
        report.kind = SessionEvent::Kind::Dropped;
        report.seat = seat;
        report.count = 1;
        event(std::move(report));
        return;
    }
    if (speed_order) {
        // A spectator's refused speed order vanishes silently, while a player is told with
        // SpeedRefused.
        if (seat == kNoSeat) {
            if (lobby.host_speed || !lobby.spectator_speed) return;
        } else if (lobby.host_speed) {
            SessionEvent report;
            report.kind = SessionEvent::Kind::SpeedRefused;
            report.seat = seat;
            event(std::move(report));
            return;
        }
    }
    orders.push_back(std::move(order));
}

void ClientSession::say(std::string text, std::vector<std::uint8_t> to) {
    if (text.size() > kChatBytes) text.resize(kChatBytes);
    if (!welcomed || ended || text.empty()) return;
    // A spectator may speak to everyone if the lobby allows it, but not to chosen seats.
    if (seat == kNoSeat && (!to.empty() || !lobby.spectator_chat)) return;
    Chat chat;
    chat.seat = seat;
    chat.name = hello.name;
    chat.text = std::move(text);
    // Must be read before the list is moved away on the next line; an empty list means everyone.
    chat.to_all = to.empty();
    chat.to = std::move(to);
    send(0, chat);
}

bool ClientSession::may_change_speed() const {
    if (lobby.host_speed) return false;
    if (seat == kNoSeat) return lobby.spectator_speed;
    return true;
}

void ClientSession::take_seat(std::uint8_t wanted) {
    if (welcomed && !ended && !lobby.running) send(0, TakeSeat{wanted});
}

void ClientSession::set_ready(bool ready) {
    if (welcomed && !ended && !lobby.running) send(0, SetReady{ready});
}

void ClientSession::set_banner(std::uint16_t banner) {
    if (welcomed && !ended && !lobby.running && seat != kNoSeat) send(0, SetBanner{banner});
}

[[gnu::hot]] std::uint32_t ClientSession::players() const {
    return player_count();
}

// --- the update ---------------------------------------------------------------

// What every frame passes through is marked hot and so lies together, away
// from the rest: between two frames the tick pushes it all out of the
// instruction cache, and the fewer lines it spans the less it costs to
// bring back. Messages other than Turns, and Parts, are the rare ones.

[[gnu::hot]] void ClientSession::update(std::uint32_t ms, const std::function<bool()>& go_on) {
    if (ended) return;
    if (connector && !welcomed) connect_attempts(ms);
    if (transport == nullptr) return;
    if (pending && !finish_pending()) {
        if (ended) {
            transport->disconnect(0);
            transport->flush();
        }
        return;
    }
    if (!assembled.empty() && !ended) {
        // Emptied before it is handled, since a filled `assembled` makes `must_pause` hold the
        // inbox back.
        const std::vector<std::uint8_t> whole = std::exchange(assembled, {});
        receive(whole);
    }
    handle_inbox();
    // Handling may have dropped the connection or ended the session. Events left over from the old
    // connection must not be handled on a new one, so they are cleared here.
    if (transport == nullptr || ended) {
        inbox.clear();
        inbox_index = 0;
        assembled.clear();
        if (transport != nullptr) {
            transport->disconnect(0);
            transport->flush();
        }
        return;
    }
    // The old game stands still while its replacement loads. Otherwise frames run before orders
    // are sent, since each frame run frees a new share for them.
    if (!pending) {
        if (simulation != nullptr) run(ms, go_on);
        send_commands();
        report(ms);
    }
    report_loading(ms);
    transport->flush();
}

// True while later messages have to wait: Turns that follow a Snapshot belong to the game it
// brings, not to the one before.
[[gnu::hot]] bool ClientSession::must_pause() const {
    return !assembled.empty() || pending.has_value() || ended || transport == nullptr;
}

[[gnu::hot]] void ClientSession::handle_inbox() {
    const auto handle_waiting = [this] {
        while (inbox_index < inbox.size()) {
            if (must_pause()) return false;
            const halvkit::net::TransportEvent next = std::move(inbox[inbox_index]);
            ++inbox_index;
            handle(next);
        }
        return !must_pause();
    };
    // After a pause the rest of the inbox stays, and `inbox_index` marks where the next update
    // goes on. Clearing it here would lose those events.
    if (!handle_waiting()) return;
    inbox.clear();
    inbox_index = 0;
    transport->poll(inbox);
    (void)handle_waiting();
}

[[gnu::hot]] void ClientSession::handle(const halvkit::net::TransportEvent& event) {
    using Kind = halvkit::net::TransportEvent::Kind;
    switch (event.kind) {
        case Kind::Connected:
            connected = true;
            send(0, hello);
            return;
        case Kind::Received:
            receive(event.bytes);
            return;
        case Kind::Disconnected:
            // Before the welcome a lost connection is just a failed attempt; with the transport
            // gone, `connect_attempts` tries again until its time limit.
            if (connector && !welcomed) {
                connected = false;
                transport.reset();
            } else if (welcomed) {
                // Getting back needs a running game, a connector and a host that has not announced
                // its leaving; in other cases the session ends.
                if (!host_leaving && retry_connection && simulation != nullptr && lobby.running) {
                    reconnect();
                } else {
                    end(EndReason::ConnectionEnded);
                }
            } else {
                end(EndReason::Unreachable);
            }
            return;
    }
}

[[gnu::hot]] void ClientSession::receive(std::span<const std::uint8_t> bytes) {
    // Turns skip the general decoding and are read into a kept message. A Turn joined from Parts
    // comes this way too.
    if (!bytes.empty() && bytes[0] == message_kind<Turn>()) return receive_turn(bytes);
    std::optional<Message> decoded = decode(bytes);
    if (!decoded) return end(EndReason::Nonsense);
    if (const Part* piece = std::get_if<Part>(&*decoded)) return part(*piece);
    // Between the Parts of one message nothing else may arrive; `receive_turn` holds Turns to the
    // same rule.
    if (!part_buffer.empty()) return end(EndReason::Nonsense);
    if (PackageFiles* files = std::get_if<PackageFiles>(&*decoded)) return package_files(*files);
    if (download) return end(EndReason::Nonsense);
    if (Refused* refused = std::get_if<Refused>(&*decoded)) {
        // During a reconnect this refusal does not end the session: dropping the transport lets
        // `connect_attempts` ask again later.
        if (refused->reason == RefuseReason::SeatElsewhere && reconnecting) {
            connected = false;
            transport.reset();
            return;
        }
        // Sets the end here instead of calling `end`, as the event also carries the refusal's
        // reason, packages and byte count.
        ended = true;
        end_reason = refused->reason == RefuseReason::Diverged ? EndReason::Diverged : EndReason::Refused;
        SessionEvent report;
        report.kind = SessionEvent::Kind::Ended;
        report.end = end_reason;
        report.refusal = refused->reason;
        report.packages = std::move(refused->packages);
        report.bytes = refused->bytes;
        event(std::move(report));
        return;
    }
    if (const Welcome* welcome = std::get_if<Welcome>(&*decoded)) {
        // A further Welcome may change seat and token in the lobby, but not once the game runs.
        // `reconnect` clears `welcomed` first, so the Welcome after it passes.
        if ((welcomed && lobby.running) || welcome->protocol != kProtocol) return end(EndReason::Nonsense);
        welcomed = true;
        reconnecting = false;
        seat = welcome->seat;
        token = welcome->token;
        SessionEvent report;
        report.kind = SessionEvent::Kind::Welcomed;
        report.seat = seat;
        event(std::move(report));
        return;
    }
    if (!welcomed) return end(EndReason::Nonsense);
    message(*decoded);
}

// The checks `receive` makes of any message, in its order, for a Turn read
// into the kept one.
[[gnu::hot]] void ClientSession::receive_turn(std::span<const std::uint8_t> bytes) {
    const bool read = decode(bytes, incoming_turn);
    if (read && part_buffer.empty() && !download && welcomed) {
        turn(incoming_turn);
    } else {
        end(EndReason::Nonsense);
    }
    if (incoming_turn.frames.capacity() > kMostKeptFrames) incoming_turn = Turn{};
}

[[gnu::cold]] void ClientSession::part(const Part& piece) {
    const bool fresh = part_buffer.empty();
    // The total must be above the threshold, stay the same from Part to Part and not be exceeded:
    // with 900,000 of 1,000,000 bytes held, a piece of 200,000 is refused.
    if (piece.total <= kPartThreshold || (!fresh && piece.total != part_total) ||
        part_buffer.size() + piece.bytes.size() > piece.total) {
        return end(EndReason::Nonsense);
    }
    // Room for the whole message at once saves copying it while it grows;
    // the announced length is the host's word, so only up to a bound.
    if (fresh) part_buffer.reserve(std::min<std::size_t>(piece.total, kMostReservedForParts));
    part_buffer.insert(part_buffer.end(), piece.bytes.begin(), piece.bytes.end());
    part_total = piece.total;
    if (part_buffer.size() != piece.total) return;
    std::vector<std::uint8_t> whole = std::exchange(part_buffer, {});
    // There is a first byte to read, since the total was checked to be above `kPartThreshold`.
    if (whole.front() == kPartMessageKind) return end(EndReason::Nonsense);
    // Left for the next update to handle, so that this one can still report 100 percent and flush
    // before a load begins.
    assembled = std::move(whole);
}

[[gnu::cold]] void ClientSession::message(Message& received) {
    std::visit(
        [this](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Snapshot>) {
                load(m);
            } else if constexpr (std::is_same_v<T, Turn>) {
                turn(m);
            } else if constexpr (std::is_same_v<T, Roster>) {
                members = std::move(m.members);
                successor = m.successor;
                successor_address = std::move(m.address);
                // `hosts_next` needs standby data and the successor's seat together, so the data
                // goes as soon as another seat is named.
                if (successor != seat) standby.reset();
                // Begins is raised when `starting` turns from true to false, so the old value is
                // compared before it is replaced below.
                if (starting && !m.starting) {
                    SessionEvent report;
                    report.kind = SessionEvent::Kind::Begins;
                    report.seat = seat;
                    event(std::move(report));
                }
                starting = m.starting;
            } else if constexpr (std::is_same_v<T, Desync>) {
                for (const std::uint8_t diverged : m.seats) {
                    SessionEvent report;
                    report.kind = SessionEvent::Kind::Diverged;
                    report.seat = diverged;
                    report.frame = m.frame;
                    event(std::move(report));
                }
            } else if constexpr (std::is_same_v<T, Lobby>) {
                lobby = std::move(m);
                lobby_event();
            } else if constexpr (std::is_same_v<T, Chat>) {
                chat_event(m);
            } else if constexpr (std::is_same_v<T, Standby>) {
                standby = std::move(m);
            } else if constexpr (std::is_same_v<T, Dropped>) {
                SessionEvent report;
                report.kind = SessionEvent::Kind::Dropped;
                report.seat = seat;
                report.count = m.count;
                event(std::move(report));
            } else if constexpr (std::is_same_v<T, HostLeaving>) {
                host_leaving = true;
                // An empty address leaves the one from the last Roster in place.
                if (!m.address.empty()) successor_address = std::move(m.address);
            } else {
                // What only a client or a peer's own side sends.
                end(EndReason::Nonsense);
            }
        },
        received);
}

// --- frames -------------------------------------------------------------------

[[gnu::hot]] void ClientSession::turn(Turn& message) {
    if (simulation == nullptr) return;
    // A first frame beyond `confirmed` would leave a gap, an end before `frame` is already past,
    // and the last check bounds how far the list can grow ahead.
    if (message.first > confirmed || message.end < frame || message.end - frame > kMostFramesAhead) {
        return end(EndReason::Nonsense);
    }
    delay = message.delay;
    std::size_t next = 0;
    // Frames the message does not list get an empty entry. With `confirmed` at 100, a message from
    // 98 to 103 skips 98 and 99, adds 100 to 102 and moves `confirmed` to 103.
    for (std::uint64_t f = message.first; f < message.end; ++f) {
        const bool listed = next < message.frames.size() && message.frames[next].frame == f;
        if (listed) ++next;
        if (f < confirmed) continue;
        std::vector<sim::Command>& due = frames.emplace_back();
        if (!listed) continue;
        // The message takes a spare list in return for its orders.
        if (!spare_orders.empty()) {
            due = std::move(spare_orders.back());
            spare_orders.pop_back();
        }
        due.swap(message.frames[next - 1].commands);
    }
    confirmed = std::max(confirmed, message.end);
}

[[gnu::hot]] void ClientSession::run(std::uint32_t ms, const std::function<bool()>& go_on) {
    std::uint64_t due = frames_due(ms, *simulation);
    const std::uint64_t waiting = confirmed - frame;
    if (waiting > std::uint64_t{delay} + 2) {
        // Catches up when too much is waiting, leaving `delay` frames in hand: with a delay of 4,
        // 12 waiting frames raise `due` to at least 8, and 40 raise it to at least 32, the cap.
        due = std::max(due, std::min<std::uint64_t>(waiting - delay, kCatchUpMost));
    }
    const std::uint64_t share = work_share(players());
    std::uint32_t count = 0;
    bool stopped = false;
    for (std::uint64_t i = 0; i < due; ++i) {
        if (frame >= confirmed || (go_on && !go_on())) {
            stopped = true;
            break;
        }
        // The orders go from their place in the list; run_frame leaves it
        // empty with its room, which is kept for a later Turn.
        std::vector<sim::Command>& due_orders = frames.front();
        const std::optional<FrameHash> hash = run_frame(*simulation, std::move(due_orders));
        if (due_orders.capacity() != 0 && due_orders.capacity() <= kMostSpareOrders &&
            spare_orders.size() < kMostSpareLists) {
            spare_orders.push_back(std::move(due_orders));
        }
        // Comes after the list was saved as a spare, since `due_orders` refers into this entry and
        // dies with it.
        frames.pop_front();
        ++count;
        if (hash) {
            send_progress(Progress{load_number, frame, hash});
            reported_frame = frame;
            report_elapsed = 0;
        }
        sent_in_frame = 0;
        // Work beyond one frame's share is carried over: with a share of 1000, 2500 sent goes down
        // to 1500, 500 and then 0 over three frames.
        work_sent = work_sent > share ? work_sent - share : 0;
    }
    // A stop asked for by `go_on` while confirmed frames remain is no stall; running out of
    // confirmed frames is.
    stalled = stopped && frame == confirmed;
    ran(count);
}

[[gnu::hot]] void ClientSession::send_commands() {
    if (simulation == nullptr || orders.empty() || transport == nullptr) return;
    const std::uint32_t share = command_share(players());
    const std::uint64_t work = work_share(players());
    std::size_t n = 0;
    // The limits are tested before an order is added, so one costlier than the whole share can
    // still go; its excess then holds back later orders.
    while (sent_in_frame < share && work_sent < work && n < orders.size()) {
        ++sent_in_frame;
        work_sent += command_work(simulation->world, orders[n]);
        ++n;
    }
    while (n > 0) {
        std::size_t k = n;
        CommandBatch batch;
        batch.commands.assign(orders.begin(), orders.begin() + static_cast<std::ptrdiff_t>(k));
        std::vector<std::uint8_t> bytes = encode(batch);
        // Halves the batch until it fits, for example 10, 5, 2, 1 orders. The outer loop encodes
        // the rest in further batches, so their sequence is kept.
        while (bytes.size() > kBatchLimit && k > 1) {
            k /= 2;
            batch.commands.resize(k);
            bytes = encode(batch);
        }
        orders.erase(orders.begin(), orders.begin() + static_cast<std::ptrdiff_t>(k));
        n -= k;
        // A single order too large for a batch goes nowhere.
        if (bytes.size() <= kBatchLimit) transport->send(0, bytes);
    }
}

[[gnu::hot]] void ClientSession::send_progress(const Progress& progress) {
    if (transport == nullptr) return;
    std::array<std::uint8_t, kMostProgressBytes> bytes;
    // `encode` writes into the fixed buffer and returns the length used, which bounds the span
    // that is sent.
    transport->send(0, std::span<const std::uint8_t>(bytes.data(), encode(progress, bytes)));
}

[[gnu::hot]] void ClientSession::report(std::uint32_t ms) {
    if (simulation == nullptr) return;
    report_elapsed = saturated_sum(report_elapsed, ms);
    // A frame already reported is not sent again. Reports with a hash from `run` restart the same
    // clock, so this one fills in between them.
    if (frame == reported_frame || report_elapsed < config.report_ms) return;
    send_progress(Progress{load_number, frame, std::nullopt});
    reported_frame = frame;
    report_elapsed = 0;
}

}  // namespace tavro::net
