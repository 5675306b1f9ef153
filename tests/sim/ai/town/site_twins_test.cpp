/*
 * Checks that equal towns search and build alike. One search is saved after five steps, loaded
 * into a second town and run to its end beside the first; then one series of searches and orders
 * is carried out in two fresh towns and the orders are compared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/ai/engine.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;

// A town of three streets and twelve houses, some served: every search
// there takes several steps.
struct Streets : Town {
    Streets() : Town(plain_rows(40, 30)) {
        row(16, 2, 37);
        row(24, 2, 37);
        // The houses stand at x = 3, 6 and so on up to 36; those at 3, 12, 21 and 30 already have
        // 0x10, the bit the search mask below asks for.
        for (int i = 0; i < 12; ++i) house(3 + 3 * i, 12, i % 3 == 0 ? 0x10 : 0);
    }
};

TEST(SiteTwins, ASearchSavedHalfWayEndsAsTheOneThatRanOn) {
    Streets first;
    first.segments();
    first.e().start_search(first.p(), first.type(kChapel), 17, false);
    first.p().search.mask = 0x10;
    for (int i = 0; i < 5; ++i) ASSERT_FALSE(first.e().search_public(first.p()));
    halvkit::core::ByteWriter out;
    first.g.sim->computers.save(out);
    const std::uint16_t version = first.g.sim->computers.state_version();

    Streets second;
    // The streams are copied by hand, so that both searches go on from the same draws.
    second.w().random = first.w().random;
    halvkit::core::ByteReader in(out.bytes);
    ASSERT_TRUE(second.g.sim->computers.load(in, version).ok());
    EXPECT_EQ(second.p().search, first.p().search);

    // Counts up for the first town and down for the second, so 0 means equally many steps.
    int steps = 0;
    while (!first.e().search_public(first.p())) ++steps;
    while (!second.e().search_public(second.p())) --steps;
    EXPECT_EQ(steps, 0);
    EXPECT_GT(first.p().search.best_score, 0);
    EXPECT_EQ(second.p().search, first.p().search);
    EXPECT_EQ(second.w().random[Engine::kComputerStream], first.w().random[Engine::kComputerStream]);
}

TEST(SiteTwins, EqualTownsGetEqualBuildOrders) {
    std::vector<BuildOrder> orders[2];
    for (std::vector<BuildOrder>& list : orders) {
        Streets t;
        t.watch_builds();
        t.run(kHouse, 9, [&] { return t.e().search_houses(t.p()); });
        const Search& s = t.p().search;
        ASSERT_GT(s.best_score, 0);
        BuildItem item;
        item.building = kHouse;
        item.x = s.best_x;
        item.y = s.best_y;
        EXPECT_EQ(t.e().build(t.p(), {item}, true), 1u);
        t.run(kMarketplace, 8, [&] { return t.e().search_market(t.p()); });
        t.e().fill_fields(t.p(), 30, 26, 31, 27, 2, fixture::kCropWare, 3);
        list = t.builds;
    }
    EXPECT_EQ(orders[0], orders[1]);
    // Two empty lists would be equal as well.
    EXPECT_FALSE(orders[0].empty());
}

}  // namespace
}  // namespace tavro::sim::ai
