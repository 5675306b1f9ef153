// Orders travel between computers many times a second: reading one that holds
// no list and no long name allocates nothing, and once warmed up the queue
// takes a frame's orders and applies them without allocating.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/orders/command_codec.h"
#include "sim/simulation.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/order_stream.h"
#include "tests/sim/simulation_fixture.h"

namespace tavro::sim {
namespace {

// Orders of every kind with their lists emptied and their names short
// enough to be kept inside the string.
std::vector<std::vector<std::uint8_t>> small_orders() {
    World world(16, 16);
    world.players.resize(2);
    fixture::OrderStream stream(5);
    std::vector<std::vector<std::uint8_t>> out;
    for (int round = 0; round < 20; ++round) {
        for (std::size_t kind = 0; kind < kCommandKinds; ++kind) {
            Command order = stream.of_kind(kind, world);
            std::visit(
                [](auto& o) {
                    using T = std::decay_t<decltype(o)>;
                    if constexpr (std::is_same_v<T, BuildOrder> || std::is_same_v<T, BlueprintOrder>) {
                        o.items.clear();
                    } else if constexpr (std::is_same_v<T, SoldierOrder>) {
                        o.units.clear();
                        o.offsets.clear();
                    } else if constexpr (std::is_same_v<T, CityOrder> || std::is_same_v<T, ShipCommand> ||
                                         std::is_same_v<T, PlayerRename>) {
                        o.name = "Nordhafen";
                    }
                },
                order);
            out.push_back(encode_command(order));
        }
    }
    return out;
}

TEST(CommandAllocations, NoneReadingAnOrderWithoutListsOrLongNames) {
    const std::vector<std::vector<std::uint8_t>> messages = small_orders();
    std::size_t read = 0;
    const auto stats = tavro_test::count_allocations([&] {
        for (const auto& bytes : messages) {
            halvkit::core::ByteReader in(bytes);
            const std::optional<Command> order = read_command(in);
            read += order.has_value() ? 1 : 0;
            read += decode_command(bytes).has_value() ? 1 : 0;
        }
    });
    EXPECT_EQ(stats.count, 0u);
    EXPECT_EQ(read, 2 * messages.size());
}

TEST(CommandAllocations, NoneQueueingAndApplyingAFramesOrdersAfterWarmUp) {
    fixture::Game game(3, 8);
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    // 960 orders a frame: names short, no lists.
    std::vector<Command> frame;
    for (int i = 0; i < 960; ++i) {
        switch (i % 4) {
            case 0:
                frame.push_back(PlayerRename{static_cast<std::uint8_t>(i % 8), "Kapitaen"});
                break;
            case 1:
                frame.push_back(GateOrder{static_cast<std::uint8_t>(i % 9), i % 3 == 0});
                break;
            case 2:
                frame.push_back(
                    GameSpeedOrder{255, GameSpeedOrder::kSpeed, 1 + static_cast<std::uint32_t>(i % 5)});
                break;
            default:
                frame.push_back(ProductionSwitch{static_cast<std::uint8_t>(i % 8), 1, 2, 3, true, false});
                break;
        }
    }
    const auto run_frames = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            for (const Command& order : frame) sim.submit(order);
            sim.apply_commands();
            sim.clock_ms += Simulation::kTickMs;
        }
    };
    run_frames(30);
    // Copying the frame's orders into the queue is the caller's; count only
    // the queue's own work.
    std::vector<std::vector<Command>> copies(20, frame);
    std::size_t next = 0;
    const auto stats = tavro_test::count_allocations([&] {
        for (int f = 0; f < 20; ++f) {
            for (Command& order : copies[next++]) sim.submit(std::move(order));
            sim.apply_commands();
            sim.clock_ms += Simulation::kTickMs;
        }
    });
    EXPECT_EQ(stats.count, 0u);
    EXPECT_EQ(sim.command_results.next_position(), 50u * 960u);
}

}  // namespace
}  // namespace tavro::sim
