/*
 * Tests the questions the game asks about what a player has: a city, a ship, or the right to put
 * up a building. Availability depends on the building's unlock group, on the player's unlock bits,
 * and for groups 11 to 14 on what the player has built already.
 */
#include "sim/construction/ownership.h"

#include <gtest/gtest.h>

#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

TEST(Ownership, CitiesAndShips) {
    World world(4, 4);
    world.set_cities({fixture::make_city(0, 0, 2)});
    EXPECT_TRUE(owns_city(world, 2));
    EXPECT_FALSE(owns_city(world, 1));

    // Neither a trade cart nor a sunk ship counts, so player 1 owns no ship until one afloat is
    // added.
    Ship cart;
    cart.owner = 1;
    cart.figure = Ship::kTradeCart;
    Ship sunk;
    sunk.owner = 1;
    sunk.sunk = true;
    world.add_ship(cart);
    world.add_ship(sunk);
    EXPECT_FALSE(owns_ship(world, 1));
    Ship afloat;
    afloat.owner = 1;
    afloat.figure = 3;
    world.add_ship(afloat);
    EXPECT_TRUE(owns_ship(world, 1));
    EXPECT_FALSE(owns_ship(world, 2));
}

TEST(Ownership, BuildingAvailable) {
    struct Case {
        const char* name;
        std::uint8_t group;
        bool unlocked;
        Player extra;
        bool expected;
    };
    Player built_a;
    built_a.built_once_a = 1;
    Player built_b;
    built_b.built_once_b = 1;
    Player room13;
    room13.group13_limit = 2;
    room13.group13_count = 1;
    Player full13;
    full13.group13_limit = 2;
    full13.group13_count = 2;
    Player room14;
    room14.group14_limit = 1;
    Player full14;
    full14.group14_limit = 1;
    full14.group14_count = 1;
    const Case cases[] = {
        {"group 0 always", 0, false, {}, true},
        {"closed group", 5, false, {}, false},
        {"open group", 5, true, {}, true},
        {"group 11 not built", 11, true, {}, true},
        {"group 11 built once", 11, true, built_a, false},
        {"group 12 built once", 12, true, built_b, false},
        {"group 12 closed", 12, false, {}, false},
        {"group 13 with room", 13, true, room13, true},
        {"group 13 full", 13, true, full13, false},
        {"group 14 with room", 14, true, room14, true},
        {"group 14 full", 14, true, full14, false},
        {"group 14 with room but closed", 14, false, room14, false},
        {"group 255", 255, true, {}, true},
        {"group 33", 33, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player = c.extra;
        // Group 0 has no bit; group n uses bit n - 1, in words of 32. Group 33 is bit 32, so word
        // 1, bit 0, and group 255 is bit 254, so word 7, bit 30.
        if (c.unlocked && c.group > 0) {
            const unsigned bit = c.group - 1u;
            player.unlocked[bit / 32] |= 1u << (bit % 32);
        }
        // A neighbouring bit never opens the group.
        if (!c.unlocked && c.group > 1) {
            // For closed group 5 this sets bit 3, which belongs to group 4, so an index off by one
            // would open it. Group 1 has no bit below it.
            const unsigned bit = c.group - 2u;
            player.unlocked[bit / 32] |= 1u << (bit % 32);
        }
        assets::BuildingType type;
        type.unlock_level = c.group;
        EXPECT_EQ(building_available(player, type), c.expected);
    }
}

}  // namespace
}  // namespace tavro::sim
