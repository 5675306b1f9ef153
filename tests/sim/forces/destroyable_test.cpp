#include "sim/forces/destroyable.h"

#include <gtest/gtest.h>

namespace {

// Real buildings always fall to units; roads, forests, bridges and walls only
// to an explicit attack; the rest and anything marked indestructible never.
TEST(Destroyable, ByBuildingKindAndExplicitAttack) {
    const struct {
        std::int32_t kind;
        bool marked;
        bool plain;
        bool explicit_attack;
    } cases[] = {
        {3, false, true, true},    {7, false, true, true},   {14, false, true, true},
        {28, false, true, true},   {34, false, true, true},  {37, false, true, true},
        {1, false, false, true},   {10, false, false, true}, {18, false, false, true},
        {30, false, false, true},  {2, false, false, false}, {19, false, false, false},
        {38, false, false, false}, {5, true, false, false},  {10, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        tavro::assets::BuildingType type;
        type.kind = c.kind;
        type.destroy_flag = c.marked;
        EXPECT_EQ(tavro::sim::destroyable(type, false), c.plain);
        EXPECT_EQ(tavro::sim::destroyable(type, true), c.explicit_attack);
    }
}

}  // namespace
