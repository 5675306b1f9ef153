// The fleet's tick with ships sailing, yielding and planning allocates
// nothing once its square lists, its request and the ships' step buffers
// have grown.
#include <gtest/gtest.h>

#include "sim/fleet/fleet.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/fleet_fixture.h"

namespace tavro::sim {
namespace {

// Ships that sail back and forth between two points, so that they keep
// planning; some in a crowd that makes them yield and steer round each other.
struct Crowd {
    fixture::FleetWorld sea{128, 96, {{60, 30, std::vector<std::string>(20, std::string(8, 'g'))}}};

    Crowd() {
        for (int i = 0; i < 24; ++i) {
            const std::uint32_t id =
                sea.add(static_cast<std::uint8_t>(i % 2), 20 + (i % 6) * 2, 40 + (i / 6) * 2);
            Ship& ship = sea.ship(id);
            ship.target = fixture::point_target(100u + static_cast<std::uint32_t>(i % 4), 45);
            for (std::uint32_t leg = 0; leg < 16; ++leg) {
                ship.queue.push_back(leg % 2 == 0 ? fixture::point_target(20, 40 + leg)
                                                  : fixture::point_target(100, 50 - leg));
            }
        }
        sea.start();
    }

    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            sea.fleet->tick(50);
            sea.fleet->events.clear();  // the Simulation takes them each tick
            sea.world.time_ms += 50;
        }
    }
};

TEST(FleetAllocations, AWarmTickAllocatesNothing) {
    Crowd crowd;
    crowd.run(1600);  // every ship has planned, turned, yielded and sailed both ways
    std::size_t sailing = 0;
    for (const Ship& ship : crowd.sea.world.ships) sailing += ship.activity == 1 ? 1 : 0;
    ASSERT_GT(sailing, 0u);
    const auto stats = tavro_test::count_allocations([&] { crowd.run(400); });
    EXPECT_EQ(stats.count, 0u) << stats.bytes << " bytes, the largest " << stats.largest;
}

}  // namespace
}  // namespace tavro::sim
