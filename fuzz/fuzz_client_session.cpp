// Any bytes as what a host says to a joining client: records of a 16-bit
// update time, a 24-bit length and that many bytes of one host message, fed
// to a fresh session one update at a time. After every update the session
// holds exactly the confirmed frames it has not run, and an ended session
// sends nothing more.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "halvkit/net/transport.h"
#include "net/client_session.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace fuzz_client_session {

using halvkit::net::TransportEvent;

// The host's side as a queue: what the input says arrives at the next poll.
class QueueTransport : public halvkit::net::Transport {
public:
    void poll(std::vector<TransportEvent>& out) override {
        for (TransportEvent& event : waiting) out.push_back(std::move(event));
        waiting.clear();
    }
    void send(std::uint32_t, std::span<const std::uint8_t>) override { ++*sent; }
    void flush() override {}
    void disconnect(std::uint32_t) override {}
    std::uint32_t round_trip_ms(std::uint32_t) const override { return 0; }
    std::string address(std::uint32_t) const override { return "10.0.0.1"; }

    std::vector<TransportEvent> waiting;
    std::shared_ptr<std::size_t> sent = std::make_shared<std::size_t>(0);
};

// One small world made once; every load runs a copy of it.
struct Game {
    tavro::assets::BuildingTable buildings;
    tavro::assets::FigureTable figures;
    tavro::sim::World start{32, 32};
    std::unique_ptr<tavro::sim::World> world;
    std::unique_ptr<tavro::sim::Simulation> simulation;

    tavro::sim::Simulation* load() {
        simulation.reset();
        world = std::make_unique<tavro::sim::World>(start);
        simulation =
            std::make_unique<tavro::sim::Simulation>(*world, buildings, figures, tavro::sim::Rules{});
        return simulation.get();
    }
};

Game& game() {
    static Game* made = new Game();  // kept for the process, as the loader's tables are
    return *made;
}

}  // namespace fuzz_client_session

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzz_client_session;
    using tavro::net::ClientSession;
    auto transport = std::make_unique<QueueTransport>();
    QueueTransport* link = transport.get();
    const std::shared_ptr<std::size_t> sent = link->sent;
    link->waiting.push_back({TransportEvent::Kind::Connected, 0, {}});
    tavro::net::Hello hello;
    hello.name = "fuzz";
    hello.download = true;
    ClientSession session(std::move(transport), hello,
                          [](std::span<const std::uint8_t>) { return game().load(); }, {});
    session.package_installer = [](const tavro::assets::ContentPackage&,
                                   std::span<const tavro::assets::PackageFile>) { return true; };
    std::size_t at = 0;
    while (at + 5 <= size) {
        const std::uint32_t ms = data[at] | (std::uint32_t{data[at + 1]} << 8);
        const std::size_t length =
            data[at + 2] | (std::size_t{data[at + 3]} << 8) | (std::size_t{data[at + 4]} << 16);
        at += 5;
        const std::size_t taken = std::min(length, size - at);
        if (session.transport != nullptr) {
            link->waiting.push_back(
                {TransportEvent::Kind::Received, 0, std::vector<std::uint8_t>(data + at, data + at + taken)});
        }
        at += taken;
        const bool ended = session.ended;
        const std::size_t before = *sent;
        session.update(ms, {});
        if (session.frames.size() != session.confirmed - session.frame) std::abort();
        if (ended && *sent != before) std::abort();
    }
    return 0;
}
