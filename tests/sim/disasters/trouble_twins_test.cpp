#include <gtest/gtest.h>

#include <vector>

#include "sim/disasters/disasters.h"
#include "sim/disasters/eruption.h"
#include "sim/simulation.h"
#include "tests/sim/logistics_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// A town of the chain's island in trouble: houses of two classes by a road
// with a fire well and a clinic, a forest with meadows, a deer spot and a
// lodge, and a crater.
struct TroubledTown : ChainWorld {
    TroubledTown() {
        road(1, 5, 30, 5);
        place(kFireWell, 10, 4);
        place(kClinic, 12, 3);
        for (std::int32_t i = 0; i < 6; ++i) home(2 + 3 * i, 6, i % 2 == 0 ? kHouse : kHouse2);
        for (std::int32_t y = 14; y <= 20; ++y) {
            for (std::int32_t x = 14; x <= 22; ++x) place((x + y) % 3 == 0 ? kChainMeadow : kTreeRipe, x, y);
        }
        place(kLodge, 10, 16);
        world.islands[0].slots[0] = {1, 18, 17, 0};
        place(kCrater, 26, 16);
        world.islands[0].craters = find_craters(map(), table);
        table.classes.resize(2);
        table.classes[0].max_per_house = 4;
        table.classes[1].max_per_house = 8;
        city().residents = {300, 300};
    }
    void home(std::int32_t x, std::int32_t y, std::uint32_t id) {
        place(id, x, y);
        House h;
        h.x = static_cast<std::uint16_t>(x);
        h.y = static_cast<std::uint16_t>(y);
        h.resident_class = table.by_id(id)->resident_class;
        h.residents = 64 * 4;
        world.add_house(h);
    }
};

TEST(Determinism, FiresPlaguesDeerRobbersDroughtAndLavaRunAlikeInTwinsAndAfterReloading) {
    TroubledTown town;
    fixture::TwinRun run(town.world, town.table, town.figures, Rules{});
    run.at(5, [](Simulation& s) {
        start_disaster(s.world, s.buildings, 0, {2, 6}, Disaster::fire, 25, nullptr, 0);
        start_disaster(s.world, s.buildings, 0, {5, 6}, Disaster::plague, 20, nullptr, 0);
        s.world.islands[0].drought_start = 1;
        erupt(s.world, {0, 26, 16}, 1234, true, nullptr);
        s.logistics.spawn_robber({0, 8, 6, 0});
        Walker cart;
        cart.kind = WalkerKind::cart;
        cart.figure = kCart;
        cart.city = 0;
        cart.returning = true;
        cart.load = 32;
        cart.ware = kLeafWare;
        cart.pos = {20, 9};
        for (std::int32_t x = 19; x >= 2; --x) cart.path.push_back({x, 9});
        s.logistics.launch(std::move(cart));
    });
    run.run(3000, 130);
    EXPECT_EQ(run.games(), 4u);
    const Logistics& l = run.first().logistics;
    EXPECT_EQ(l.robbers_spawned, 1u);
    EXPECT_GE(l.deer_spawned, 1u);
}

}  // namespace
}  // namespace tavro::sim
