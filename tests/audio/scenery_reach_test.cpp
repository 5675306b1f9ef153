#include "audio/scenery_reach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using tavro::audio::scenery_place;
using tavro::audio::scenery_reach;

// Birds and waves carry 768 by 734 pixels at magnification 1; a smaller map
// (down to a quarter) carries them farther, a larger one no nearer.
TEST(SceneryReach, Table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double width;
        double height;
        double magnification;
        float horizontal;
        float vertical;
    };
    // clang-format off
    const Case cases[] = {
        {2000.0, 1000.0, 1.0,     0.384f,           0.734f},
        {500.0,  500.0,  0.1,     1.0f,             1.0f},   // 768 / 0.25 is beyond the view
        {4000.0, 4000.0, 0.0,     3072.0f / 4000.0f, 2936.0f / 4000.0f},  // counts as 0.25
        {4000.0, 4000.0, nan,     3072.0f / 4000.0f, 2936.0f / 4000.0f},
        {4000.0, 4000.0, inf,     3072.0f / 4000.0f, 2936.0f / 4000.0f},
        {4000.0, 4000.0, -2.0,    3072.0f / 4000.0f, 2936.0f / 4000.0f},
        {4000.0, 4000.0, 1e-310,  3072.0f / 4000.0f, 2936.0f / 4000.0f},  // not a normal number
        {1000.0, 1000.0, 2.0,     0.768f,           0.734f},  // no nearer than at 1
        {3072.0, 2936.0, 0.5,     0.5f,             0.5f},
        {768.0,  734.0,  1.0,     1.0f,             1.0f},    // exactly the view: all of it
        {769.0,  735.0,  1.0,     768.0f / 769.0f,  734.0f / 735.0f},
        {0.0,    0.0,    1.0,     1.0f,             1.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.magnification);
        const auto reach = scenery_reach(c.width, c.height, c.magnification);
        EXPECT_NEAR(reach.horizontal, c.horizontal, 1e-6);
        EXPECT_NEAR(reach.vertical, c.vertical, 1e-6);
    }
}

// Within the reach a place is stretched so the reach spans the view; at its
// edge and beyond, or with no reach, scenery is not heard.
TEST(SceneryPlace, Table) {
    const struct {
        tavro::audio::SceneryReach reach;
        float x;
        float y;
        bool heard;
        float px;
        float py;
    } cases[] = {
        {{0.5f, 0.5f}, 0.25f, 0.0f, true, 0.5f, 0.0f},
        {{0.5f, 0.5f}, 0.5f, 0.0f, false, 0, 0},
        {{0.5f, 0.5f}, -0.25f, -0.4f, true, -0.5f, -0.8f},
        {{0.5f, 0.5f}, 0.0f, -0.5f, false, 0, 0},
        {{1.0f, 1.0f}, 0.9f, -0.9f, true, 0.9f, -0.9f},
        {{1.0f, 1.0f}, 1.0f, 0.0f, false, 0, 0},
        {{0.0f, 1.0f}, 0.0f, 0.0f, false, 0, 0},
        {{1.0f, -0.1f}, 0.0f, 0.0f, false, 0, 0},
        {{0.384f, 0.734f}, 0.192f, 0.367f, true, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x << ", " << c.y << " in " << c.reach.horizontal << " x " << c.reach.vertical);
        const auto place = scenery_place(c.reach, c.x, c.y);
        ASSERT_EQ(place.has_value(), c.heard);
        if (!place) continue;
        EXPECT_NEAR(place->first, c.px, 1e-6);
        EXPECT_NEAR(place->second, c.py, 1e-6);
    }
}

}  // namespace
