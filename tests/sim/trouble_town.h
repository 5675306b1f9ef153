#pragma once

// A town of the chain's island in trouble: houses of two classes by a road
// with a fire well and a clinic, fields, a forest with meadows, a deer spot
// and a lodge, and a crater.

#include <cstdint>

#include "sim/disasters/volcano.h"
#include "tests/sim/logistics_fixture.h"

namespace tavro::sim::fixture {

struct TroubledTown : ChainWorld {
    static constexpr TilePos kCraterAt{26, 16};
    static constexpr TilePos kSpot{18, 17};
    static constexpr std::int32_t kHomesY = 6;  // homes at x = 2, 5, ... 17

    TroubledTown() {
        road(1, 5, 30, 5);
        fire_well = *place(kFireWell, 10, 4);
        clinic = *place(kClinic, 12, 3);
        for (std::int32_t i = 0; i < 6; ++i) home(2 + 3 * i, kHomesY, i % 2 == 0 ? kHouse : kHouse2);
        for (std::int32_t y = 14; y <= 20; ++y) {
            for (std::int32_t x = 14; x <= 22; ++x) place((x + y) % 3 == 0 ? kMeadow : kTreeRipe, x, y);
        }
        for (std::int32_t y = 10; y <= 11; ++y) {
            for (std::int32_t x = 2; x <= 9; ++x) place(kFieldRipe, x, y);
        }
        lodge = *place(kLodge, 10, 16);
        world.islands[0].slots[0] = {1, static_cast<std::uint16_t>(kSpot.x),
                                     static_cast<std::uint16_t>(kSpot.y), 0};
        place(kCrater, kCraterAt.x, kCraterAt.y);
        world.islands[0].craters = find_craters(map(), table);
        table.classes.resize(2);
        table.classes[0].max_per_house = 4;
        table.classes[1].max_per_house = 8;
        // Enough residents for every outbreak band of the city's rolls.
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

    // A cart on its way home along row 9 from x 20 to x 2 with `load` of
    // leaves.
    static Walker returning_cart(std::uint16_t load) {
        Walker cart;
        cart.kind = WalkerKind::cart;
        cart.figure = kCart;
        cart.city = 0;
        cart.returning = true;
        cart.load = load;
        cart.ware = kLeafWare;
        cart.pos = {20, 9};
        cart.home = {2, 9};
        for (std::int32_t x = 19; x >= 2; --x) cart.path.push_back({x, 9});
        return cart;
    }

    std::uint32_t fire_well = 0;
    std::uint32_t clinic = 0;
    std::uint32_t lodge = 0;
};

}  // namespace tavro::sim::fixture
