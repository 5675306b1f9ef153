/*
 * Plays a host step by step under a test's control: nothing moves until the test calls a method.
 * poll sorts what arrived, putting Hellos into peers, orders into planned, hashes into reports and
 * the rest into received. close_frame takes the planned orders of the next frame, broadcasts them
 * as a Turn and runs the same frame in the host's game. The hashes it keeps there are what poll
 * later sets beside the peers' reports.
 */
#include "tests/net/scripted_host.h"

#include <utility>

#include "net/codec.h"
#include "net/session.h"
#include "sim/save/savegame.h"
#include "sim/simulation.h"

namespace tavro::net::fixture {

// The game is held by reference and must outlive this object.
ScriptedHost::ScriptedHost(std::unique_ptr<halvkit::net::Transport> transport_, sim::Simulation& game_)
    : transport(std::move(transport_)), game(game_) {}

void ScriptedHost::poll() {
    std::vector<halvkit::net::TransportEvent> events;
    transport->poll(events);
    for (halvkit::net::TransportEvent& event : events) {
        using Kind = halvkit::net::TransportEvent::Kind;
        if (event.kind == Kind::Disconnected) {
            for (Peer& peer : peers) {
                // The entry stays in peers, so its seat and Hello can still be read, while
                // broadcast passes it over.
                if (peer.id == event.peer) peer.connected = false;
            }
            continue;
        }
        if (event.kind != Kind::Received) continue;
        std::optional<Message> message = decode(event.bytes);
        if (!message) continue;
        if (auto* hello = std::get_if<Hello>(&*message)) {
            Peer peer;
            peer.id = event.peer;
            peer.hello = *hello;
            // A seat named in the Hello is given as asked; next_seat moves on only when none is
            // named.
            peer.seat = hello->seat != kNoSeat ? hello->seat : next_seat++;
            peers.push_back(peer);
            send(event.peer, Welcome{kProtocol, peer.seat, token++});
        } else if (auto* batch = std::get_if<CommandBatch>(&*message)) {
            // With confirmed = 5 and delay = 2 the orders go to frame 7. Later batches for the
            // same frame are appended behind them.
            auto& due = planned[confirmed + delay];
            due.insert(due.end(), batch->commands.begin(), batch->commands.end());
        } else if (auto* progress = std::get_if<Progress>(&*message)) {
            if (progress->hash) {
                const auto own = own_hashes.find(progress->hash->frame);
                // Stays empty when the host kept no hash for that frame, either because it has not
                // run it or because the frame fell between two hash periods.
                std::optional<std::uint64_t> kept;
                if (own != own_hashes.end()) kept = own->second;
                reports.push_back({event.peer, *progress->hash, kept});
            }
        } else {
            received.push_back(std::move(*message));
        }
    }
}

void ScriptedHost::send(std::uint32_t peer, const Message& message) {
    for (const std::vector<std::uint8_t>& packet : packets(encode(message))) transport->send(peer, packet);
    transport->flush();
}

void ScriptedHost::broadcast(const Message& message) {
    for (const Peer& peer : peers) {
        if (peer.connected) send(peer.id, message);
    }
}

void ScriptedHost::send_game(std::uint32_t peer, std::size_t padding) {
    auto packed = sim::write_game(game.world, game.buildings, &game, sim::SaveOptions{});
    if (!packed.ok()) return;
    const std::vector<std::uint8_t>& file = packed.value();
    Snapshot snapshot;
    snapshot.load = load;
    snapshot.frame = ran;
    snapshot.speed = game.speed;
    snapshot.paused = game.paused != 0;
    const std::uint32_t length = static_cast<std::uint32_t>(file.size());
    for (int shift = 0; shift < 32; shift += 8)
        snapshot.game.push_back(static_cast<std::uint8_t>(length >> shift));
    snapshot.game.insert(snapshot.game.end(), file.begin(), file.end());
    // The padding lies beyond the stored length, so packed_game leaves it out: 300 packed bytes
    // with a padding of 1000 make 4 + 300 + 1000 = 1304.
    snapshot.game.resize(snapshot.game.size() + padding, 0xA5);
    send(peer, snapshot);
}

void ScriptedHost::close_frame() {
    Turn turn;
    turn.first = confirmed;
    turn.end = confirmed + 1;
    turn.delay = delay;
    const auto due = planned.find(confirmed);
    std::vector<sim::Command> orders;
    if (due != planned.end()) {
        orders = std::move(due->second);
        planned.erase(due);
        // The Turn gets a copy, as the orders are scheduled in the host's own game below. A frame
        // without orders gets no entry, but the Turn still confirms it.
        turn.frames.push_back({confirmed, orders});
    }
    broadcast(turn);
    ++confirmed;
    // The host's own frame, as a session runs one.
    const std::uint64_t tick = game.clock_ms / kFrameMs;
    for (const sim::Command& order : orders) game.schedule(tick, order);
    game.tick();
    ++ran;
    // ran is already raised, so the hash stored under n is the state after n frames.
    if (ran % hash_period(100, game.speed) == 0) own_hashes[ran] = game.state_hash();
}

std::span<const std::uint8_t> packed_game(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return {};
    const std::uint32_t length = bytes[0] | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
                                 (std::uint32_t{bytes[3]} << 24);
    // The size is at least 4 here, so the subtraction cannot wrap, whereas 4 + length could in 32
    // bits. The returned span points into bytes and is valid only as long as they are.
    if (bytes.size() - 4 < length) return {};
    return bytes.subspan(4, length);
}

}  // namespace tavro::net::fixture
