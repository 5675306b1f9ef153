// Any bytes as orders, each build order checked on a fixture island: the
// check answers one entry per item, never accepts more than it was given, and
// gives every accepted item a type on the island, whatever the coordinates,
// ids, ship or player.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <variant>

#include "halvkit/core/byte_io.h"
#include "sim/construction/build_check.h"
#include "sim/orders/command_codec.h"
#include "tests/sim/world_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavro::sim;
    static const fixture::BuildWorld world;
    static BuildPlan plan;
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data, size));
    while (in.remaining() > 0) {
        const std::optional<Command> order = read_command(in);
        if (!order) {
            break;
        }
        const BuildOrder* build = std::get_if<BuildOrder>(&*order);
        if (build == nullptr) {
            continue;
        }
        for (int blueprint = 0; blueprint < 2; ++blueprint) {
            if (blueprint == 0) {
                plan_build(world.world, world.table, *build, plan);
            } else {
                plan_blueprint(world.world, world.table, *build, plan);
            }
            if (plan.items.size() != build->items.size() || plan.accepted > plan.items.size()) {
                std::abort();
            }
            const IslandMap* map = build->island < world.world.islands.size()
                                       ? &world.world.islands[build->island].map
                                       : nullptr;
            for (const PlannedBuild& entry : plan.items) {
                if (entry.refusal != BuildRefusal::ok) {
                    continue;
                }
                if (entry.type == nullptr || map == nullptr || entry.position.x < 0 || entry.position.y < 0 ||
                    entry.position.x >= static_cast<std::int64_t>(map->width) ||
                    entry.position.y >= static_cast<std::int64_t>(map->height) || entry.rotation > 3) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
