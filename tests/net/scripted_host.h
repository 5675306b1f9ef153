#pragma once

// A stand-in host for client tests, over any listening transport: it
// welcomes every Hello with the next seat and a token, sends lobbies,
// rosters and its own running game packed as an own savegame (the packed
// length as u32, the packed game, then padding so that a small world
// travels in Parts), closes frames with the orders of received batches
// `delay` frames ahead in arrival order, runs them in its own game and
// records every reported hash next to its own of that frame.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "halvkit/net/transport.h"
#include "net/messages.h"
#include "sim/orders/command.h"

namespace tavro::sim {
class Simulation;
}

namespace tavro::net::fixture {

class ScriptedHost {
public:
    struct Peer {
        std::uint32_t id = 0;
        std::uint8_t seat = kNoSeat;
        Hello hello;
        bool connected = true;
    };
    struct Report {
        std::uint32_t peer = 0;
        FrameHash reported;
        std::optional<std::uint64_t> own;  // the host's hash of that frame, when it ran it
    };

    ScriptedHost(std::unique_ptr<halvkit::net::Transport> transport, sim::Simulation& game);

    // Takes what arrived: welcomes Hellos, keeps orders and reports.
    void poll();
    void broadcast(const Message& message);
    void send(std::uint32_t peer, const Message& message);
    // The host's game as a Snapshot of `padding` extra bytes, in Parts when long.
    void send_game(std::uint32_t peer, std::size_t padding);
    // Confirms the next frame to every peer: the orders received since the
    // last one go to the frame `delay` ahead; the host runs the frame.
    void close_frame();

    std::unique_ptr<halvkit::net::Transport> transport;
    sim::Simulation& game;
    std::uint16_t delay = 2;
    std::uint32_t load = 1;
    std::uint8_t next_seat = 1;
    std::uint64_t token = 1000;
    std::uint64_t confirmed = 0;  // frames confirmed so far
    std::uint64_t ran = 0;        // frames the host ran
    std::vector<Peer> peers;
    std::map<std::uint64_t, std::vector<sim::Command>> planned;  // frame -> orders
    std::map<std::uint64_t, std::uint64_t> own_hashes;
    std::vector<Report> reports;
    std::vector<Message> received;  // everything else, in order
};

// The packed length as u32, then the packed game; the rest is padding.
std::span<const std::uint8_t> packed_game(std::span<const std::uint8_t> bytes);

}  // namespace tavro::net::fixture
