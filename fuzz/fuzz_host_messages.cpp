// Any bytes as what two peers say to a host: records of a peer byte (bit 0:
// which peer; bit 1: the peer's connection is lost instead), a 24-bit length
// and that many bytes of one message, fed one update at a time to a fresh
// lobby host and to a fresh host of a small running game. After every
// update each seat is listed at most once in every seat list, token values
// are unique, and no two admitted peers (or a peer and the host) share a seat;
// in the running game the frames held run up to the last closed one, no peer
// is believed beyond it, and the kept hashes stay within their bounds. The
// running host packs its game at once on the fuzzing thread, so that a peer
// gets it in the update that admits it and its orders, progress, chat and
// load progress count.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "halvkit/net/transport.h"
#include "net/host_session.h"
#include "net/identity.h"
#include "sim/fleet/sea_map.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace fuzz_host_messages {

using halvkit::net::TransportEvent;

// The peers' side as a queue: what the input says arrives at the next poll.
class QueueTransport : public halvkit::net::Transport {
public:
    void poll(std::vector<TransportEvent>& out) override {
        for (TransportEvent& event : waiting) out.push_back(std::move(event));
        waiting.clear();
    }
    void send(std::uint32_t, std::span<const std::uint8_t>) override {}
    void flush() override {}
    void disconnect(std::uint32_t) override {}
    std::uint32_t round_trip_ms(std::uint32_t) const override { return 0; }
    std::string address(std::uint32_t peer) const override { return "10.0.0." + std::to_string(peer); }

    std::vector<TransportEvent> waiting;
};

// One small world of five parties made once; every input runs a copy over
// the sea map charted once for it, which charted for every input was a tenth
// of an input's time.
struct Game {
    tavro::assets::BuildingTable buildings;
    tavro::assets::FigureTable figures;
    tavro::sim::World start{32, 32};
    tavro::sim::SeaMap sea;

    Game() {
        using tavro::sim::PlayerKind;
        using tavro::sim::PlayerState;
        const PlayerKind kinds[] = {PlayerKind::human, PlayerKind::computer, PlayerKind::human,
                                    PlayerKind::nobody, PlayerKind::human};
        for (std::size_t i = 0; i < 5; ++i) {
            tavro::sim::Player player;
            player.kind = kinds[i];
            player.state = i == 2 ? PlayerState::defeated : PlayerState::active;
            player.colour = static_cast<std::uint16_t>(i + 1);
            start.players.push_back(player);
        }
        start.players[4].player_id = tavro::net::player_verifier(1);
        tavro::sim::World world = start;
        sea = tavro::sim::Simulation(world, buildings, figures, tavro::sim::Rules{}).fleet.sea_map();
    }
};

Game& game() {
    static Game* made = new Game();  // kept for the process, as the simulations' tables are
    return *made;
}

tavro::net::Lobby lobby() {
    tavro::net::Lobby lobby;
    for (std::uint16_t i = 0; i < 4; ++i) {
        tavro::net::LobbySeat seat;
        seat.banner = i;
        seat.owner = i == 3 ? tavro::net::player_verifier(1) : 0;
        lobby.seats.push_back(seat);
    }
    lobby.seats[2].kind = tavro::net::LobbySeat::Kind::Fixed;
    lobby.banners = {0, 1, 2, 3, 4, 5};
    return lobby;
}

std::uint64_t next_number() {
    static std::uint64_t number = 0;
    return ++number;
}

void once(std::vector<std::uint8_t> seats) {
    std::sort(seats.begin(), seats.end());
    if (std::adjacent_find(seats.begin(), seats.end()) != seats.end()) std::abort();
}

void check(const tavro::net::HostSession& host) {
    std::vector<std::uint8_t> seats;
    std::vector<std::uint64_t> values;
    for (const auto& [seat, token] : host.tokens) {
        seats.push_back(seat);
        values.push_back(token);
    }
    once(seats);
    std::sort(values.begin(), values.end());
    if (std::adjacent_find(values.begin(), values.end()) != values.end()) std::abort();
    seats.clear();
    for (const tavro::net::SeatToken& check : host.inherited) seats.push_back(check.seat);
    once(seats);
    for (const auto* list : {&host.vacant, &host.reservations}) {
        seats.clear();
        for (const auto& entry : *list) seats.push_back(entry.first);
        once(seats);
    }
    once(host.computer_seats);
    seats.clear();
    if (host.seat != tavro::net::kNoSeat) seats.push_back(host.seat);
    for (const auto& peer : host.peers) {
        if (peer->admitted && !peer->closing && peer->seat != tavro::net::kNoSeat)
            seats.push_back(peer->seat);
    }
    once(seats);
    if (host.simulation == nullptr) return;
    if (host.first_frame + host.frames.size() != host.closed || host.sent > host.closed) std::abort();
    if (host.hashes.size() > 32 || host.hashes_matched > host.hashes_compared) std::abort();
    for (const auto& peer : host.peers) {
        if (peer->closing) continue;
        if (peer->frame > host.closed || peer->early_hashes.size() > 16) std::abort();
    }
}

// The packing without compression or a thread: the same steps, faster.
void pack_at_once(tavro::net::HostSession& host) {
    host.pack_game = [](const std::vector<std::uint8_t>& stream, const tavro::sim::SaveOptions&) {
        return tavro::net::HostSession::Packed(stream);
    };
    host.launch = [](std::function<tavro::net::HostSession::Packed()> task) {
        std::promise<tavro::net::HostSession::Packed> done;
        done.set_value(task());
        return done.get_future();
    };
}

void feed(tavro::net::HostSession& host, QueueTransport& link, std::span<const std::uint8_t> data) {
    link.waiting.push_back({TransportEvent::Kind::Connected, 1, {}});
    link.waiting.push_back({TransportEvent::Kind::Connected, 2, {}});
    std::size_t at = 0;
    while (at + 4 <= data.size()) {
        const std::uint8_t head = data[at];
        const std::size_t length =
            data[at + 1] | (std::size_t{data[at + 2]} << 8) | (std::size_t{data[at + 3]} << 16);
        at += 4;
        const std::size_t taken = std::min(length, data.size() - at);
        const std::uint32_t peer = 1 + (head & 1);
        if ((head & 2) != 0) {
            link.waiting.push_back({TransportEvent::Kind::Disconnected, peer, {}});
        } else {
            link.waiting.push_back({TransportEvent::Kind::Received, peer,
                                    std::vector<std::uint8_t>(data.begin() + at, data.begin() + at + taken)});
        }
        at += taken;
        host.update(16, {});
        check(host);
    }
}

}  // namespace fuzz_host_messages

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzz_host_messages;
    const std::span<const std::uint8_t> input(data, size);
    {
        auto transport = std::make_unique<QueueTransport>();
        QueueTransport& link = *transport;
        tavro::net::HostSession host(std::move(transport), lobby(), 0, "fuzz", 7, {}, next_number);
        feed(host, link, input);
    }
    tavro::sim::World world = game().start;
    tavro::sim::Simulation simulation(world, game().buildings, game().figures, tavro::sim::Rules{},
                                      tavro::sim::Simulation::LentSeaMap{game().sea});
    auto transport = std::make_unique<QueueTransport>();
    QueueTransport& link = *transport;
    tavro::net::HostSession host(std::move(transport), simulation, game().buildings, 0, "fuzz", 7, {},
                                 next_number);
    pack_at_once(host);
    feed(host, link, input);
    return 0;
}
