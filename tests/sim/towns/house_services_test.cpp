/*
 * Checks which public services reach a house, how these and the food supply set its growth rate,
 * and what a turn then does with the house. update_services writes the services, market distance
 * and met needs into each house; growth_rate reads them, and the house step uses the rate to
 * change residents and to raise, lower or abandon houses. The tests therefore place buildings
 * first, then update the services, then take a turn. Rising takes two turns with a step of the
 * city's house_round between them: a house claims the upgrade slot in the first and is rebuilt in
 * the second.
 */
#include "sim/towns/house_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"
#include "tests/sim/town_fixture.h"

namespace tavro::sim {
namespace {

using fixture::kChapel;
using fixture::kClothWare;
using fixture::kFirstMost;
using fixture::kHouse;
using fixture::kHouse2;
using fixture::kMarket;
using fixture::kSecondMost;
using fixture::LivingTown;

// Residents are counted in parts of kResidentUnit, so growth of less than one person can add up
// over several turns. These are the fullest values a house of each class can hold.
constexpr std::uint32_t kFirstFull = kFirstMost * kResidentUnit;
constexpr std::uint32_t kSecondFull = kSecondMost * kResidentUnit;

// The class is three eighths of the distance, rounded to the nearest whole number. At (16, 16)
// three times the distance is about 67.9, which lies between 8 x 8 - 4 = 60 and 8 x 8 + 4 = 68, so
// the class is 8.
TEST(DistanceClass, SmallestRingHoldingTheOffset) {
    const std::uint8_t row0[] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6};
    for (std::uint32_t dx = 0; dx <= 16; ++dx) {
        EXPECT_EQ(distance_class(dx, 0), row0[dx]) << dx;
        EXPECT_EQ(distance_class(0, dx), row0[dx]) << dx;
        for (std::uint32_t dy = 0; dy <= 16; ++dy) {
            const std::uint32_t d = distance_class(dx, dy);
            // Both sides are squared and scaled by 9, which compares 3 x distance with 8d + 4 in
            // whole numbers and needs no root.
            EXPECT_LT(9 * (dx * dx + dy * dy), (8 * d + 4) * (8 * d + 4));
            // Class 0 has no lower bound. With d = 0 the unsigned 8 * d - 4 would wrap around, and
            // its square would come out as 16.
            if (d > 0) {
                EXPECT_GE(9 * (dx * dx + dy * dy), (8 * d - 4) * (8 * d - 4));
            }
        }
    }
    EXPECT_EQ(distance_class(16, 16), 8);
    EXPECT_EQ(distance_class(40, 99), 8) << "both capped at 16";
}

// Houses are 2 wide, so the one at 7 ends in column 8, and 10 - 8 = 2 is within the radius. The
// one at 6 ends in column 7, 3 away. On the right, 13 - 11 = 2 is reached and 14 - 11 = 3 is not.
TEST(Services, EvenExtentsMeasureFromTheRightOfTheMiddle) {
    // A 2 x 2 tavern of radius 2 at (10, 6): its middle column counts as 10
    // towards houses on the left and 11 towards houses on the right.
    struct Case {
        std::uint16_t x;
        bool reached;
    };
    const Case cases[] = {{6, false}, {7, true}, {13, true}, {14, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        LivingTown t;
        // The radius belongs to the building type, so it is changed in this town's table before
        // the update reads it.
        t.edit(fixture::kTavern).radius = 2;
        t.service(fixture::kTavern, 10, 6);
        t.home(c.x, 6, 0, 64);
        update_services(t.world, t.table);
        EXPECT_EQ((t.house_at(c.x, 6).services & service::kTavern) != 0, c.reached);
    }
}

// The house at (6, 8) ends in column 7, 10 - 7 = 3 away, and is reached; at (5, 8) it is 4 away.
// At (6, 11) both offsets are 3, which is within the radius along either axis but outside the
// circle.
TEST(Services, TheCircleCutsTheCorners) {
    // A chapel of radius 3 at (10, 8) and 2 x 2 houses: the distance to a
    // house on the left is counted from its right column.
    struct Case {
        std::uint16_t x, y;
        bool reached;
    };
    const Case cases[] = {{6, 8, true}, {5, 8, false}, {10, 11, true}, {6, 11, false}, {13, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 100 + c.y);
        LivingTown t;
        t.edit(kChapel).radius = 3;
        t.service(kChapel, 10, 8);
        t.home(c.x, c.y, 0, 64);
        update_services(t.world, t.table);
        EXPECT_EQ((t.house_at(c.x, c.y).services & service::kChapel) != 0, c.reached);
    }
    // Entry 3 of the table is the reach left at an offset of 3.
    EXPECT_LT(circle_table(3)[3], 3) << "the corner (3, 3) lies outside radius 3";
}

TEST(Services, MarketsSetTheNearestDistanceClassAndNeedsFollow) {
    LivingTown t;
    t.service(kMarket, 2, 2);   // middle (3, 2) + 1 row: rows 2..3, middle row counts 3
    t.service(kMarket, 12, 2);  // farther
    t.service(kChapel, 9, 9);
    t.home(7, 2, 1, 64);
    t.home(20, 12, 0, 64);
    // The first house placed is number 0, the one at (7, 2). The update must rewrite the building
    // bits and leave the disaster bits as they are.
    t.world.houses[0].services = 0x1;  // a plague stays
    update_services(t.world, t.table);
    const House& near = t.house_at(7, 2);
    EXPECT_EQ(near.market, 1);
    // An offset of 4 columns and 0 rows, which is class 2.
    EXPECT_EQ(near.market_distance, distance_class(7 - 3, 0));
    EXPECT_EQ(near.services, 0x1 | service::kChapel);
    EXPECT_EQ(near.needs_met, 1);
    const House& far = t.house_at(20, 12);
    EXPECT_EQ(far.market, 0);
    EXPECT_EQ(far.market_distance, kNoMarket);
    EXPECT_EQ(far.needs_met, 0);

    // This form of the update is limited to the cities in the set. The services are cleared first,
    // so an update that skips the city leaves 0 behind and one that includes it brings the chapel
    // bit back. The plague bit was cleared too and does not return.
    CitySet none;
    t.house_at(7, 2).services = 0;
    update_services(t.world, t.table, 0, none);
    EXPECT_EQ(t.house_at(7, 2).services, 0u) << "an empty set changes nothing";
    CitySet other;
    other.insert(3);
    update_services(t.world, t.table, 0, other);
    EXPECT_EQ(t.house_at(7, 2).services, 0u);
    CitySet mine;
    mine.insert(0);
    update_services(t.world, t.table, 0, mine);
    EXPECT_EQ(t.house_at(7, 2).services, service::kChapel);
}

// A class takes its needs from a built-in row unless the table gives it another service class or a
// list of its own. This house meets rows 0 to 3 and fails row 4, which the later checks use to
// tell which row was read.
TEST(Services, NeedsByClassRowOrOwnList) {
    House h;
    h.market = 1;
    h.services = service::kChurch | service::kTavern | service::kUniversity | service::kBathHouse;
    const bool met[] = {true, true, true, true, false};
    for (std::uint8_t c = 0; c < 5; ++c) EXPECT_EQ(has_services(h, c), met[c]) << int{c};
    EXPECT_FALSE(has_services(h, 9)) << "above 4 uses the last row";
    House warehouse;
    warehouse.services = service::kWarehouse;
    // A warehouse alone meets the first class's needs, without a market.
    EXPECT_TRUE(has_services(warehouse, 0));

    assets::BuildingTable table;
    table.classes.resize(3);
    // Class 1 would pass on its own row, so the refusal below shows that row 4 was used instead.
    table.classes[1].service_class = 4;
    table.classes[2].public_buildings = std::vector<std::uint64_t>{service::kGallows};
    EXPECT_FALSE(has_services(h, table, 1)) << "its service class's row";
    EXPECT_EQ(service_class(table, 1), 4);
    // A class past the end of the table stands for itself.
    EXPECT_EQ(service_class(table, 7), 7);
    EXPECT_FALSE(has_services(h, table, 2));
    h.services |= service::kGallows;
    EXPECT_TRUE(has_services(h, table, 2));
    // A list that is set but empty differs from one that is not set: the first asks for nothing,
    // the second falls back on the row.
    table.classes[2].public_buildings = std::vector<std::uint64_t>{};
    EXPECT_TRUE(has_services(House{}, table, 2)) << "an empty list needs nothing";
}

// The panel has its own bit numbers, separate from the service masks, so the expected values are
// written out bit by bit. A class past the rows, such as 5, requires nothing here, whereas
// has_services treats it like the last row.
TEST(Services, PanelBits) {
    House h;
    h.market = 1;
    h.services = 0x3 | service::kChurch | service::kUniversity | service::kWarehouse | service::kFireWell |
                 service::kClinic | service::kGallows;
    EXPECT_EQ(panel_services(h),
              1u << 0 | 1u << 1 | 1u << 4 | 1u << 2 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 15);
    const std::uint32_t required[] = {
        1u << 0,
        1u << 0 | 1u << 1,
        1u << 0 | 1u << 3 | 1u << 1 | 1u << 2,
        1u << 0 | 1u << 3 | 1u << 4 | 1u << 2 | 1u << 5,
        1u << 0 | 1u << 3 | 1u << 4 | 1u << 7 | 1u << 5 | 1u << 6,
        0,
    };
    for (std::uint8_t c = 0; c < 6; ++c) EXPECT_EQ(required_panel_services(c), required[c]) << int{c};
    assets::BuildingTable table;
    table.classes.resize(1);
    // Each list item is a mask of buildings that can stand in for one another, so school or
    // university asks for the single bit 2.
    table.classes[0].public_buildings =
        std::vector<std::uint64_t>{service::kChurch, service::kSchool | service::kUniversity};
    EXPECT_EQ(required_panel_services(table, 0), 1u << 4 | 1u << 2);
    // The table has one class only, so class 3 uses the built-in row.
    EXPECT_EQ(required_panel_services(table, 3), required[3]);
}

// The rate is signed, and 128 stands for a full supply, which is why products are shifted right by
// 7. The hungry, unmet and far case is -64 - (36864 >> 7) = -64 - 288 = -352. One point of food
// below full already takes the rate from 160 to 0.
TEST(GrowthRate, BySupplyServicesDistanceAndDisaster) {
    City city;
    city.class_satisfaction = {128, 128};
    city.main_supply = 128;
    House fed;
    fed.market = 1;
    fed.needs_met = 1;
    fed.market_distance = 0;
    struct Case {
        const char* name;
        std::uint8_t food;
        std::uint64_t services;
        std::uint8_t needs;
        std::uint8_t distance;
        std::int32_t rate;
    };
    const Case cases[] = {
        {"full, market next door", 128, 0, 1, 0, 160},
        {"full, market far", 128, 0, 1, 6, 115},
        {"food 127", 127, 0, 1, 0, 0},
        {"fire", 128, 2, 1, 0, -192},
        {"plague", 128, 1, 1, 0, -256},
        {"needs unmet", 128, 0, 0, 0, -64},
        {"hungry, unmet, far", 0, 0, 0, 6, -64 - (192 * 192 >> 7)},
        {"food 87: the table gives 20 at distance class 3", 87, 0, 1, 3, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        city.main_supply = c.food;
        House h = fed;
        h.services = c.services;
        h.needs_met = c.needs;
        h.market_distance = c.distance;
        EXPECT_EQ(growth_rate(city, h), c.rate);
    }
    city.main_supply = 128;
    // The house has no disaster bit of its own here; the city's count alone takes its rate from
    // 160 to 0.
    city.disaster_count = 1;
    EXPECT_EQ(growth_rate(city, fed), 0) << "a disaster in the city stops growth";
    city.disaster_count = 0;
    House upper = fed;
    upper.resident_class = 1;
    upper.market = 0;
    upper.market_distance = kNoMarket;
    // 300 x 192 = 57600, shifted right by 7 is 450, so the rate comes to 64 - 450 - 64 = -450.
    EXPECT_EQ(growth_rate(city, upper), 64 - ((192 + 108) * 192 >> 7) - 64)
        << "no market: no food, no content";
    House lower = upper;
    lower.resident_class = 0;
    lower.services = service::kWarehouse;
    // The same rate as with a market at distance class 6, so being fed by a warehouse counts as
    // living far from one.
    EXPECT_EQ(growth_rate(city, lower), 115) << "the warehouse feeds a first-class house without a market";
}

// A town with a market and a chapel that reach the whole west of the island.
LivingTown served_town() {
    LivingTown t;
    t.service(kMarket, 6, 6);
    t.service(kChapel, 5, 5);
    return t;
}

// Reads what is booked as used for building in the running period of the ware's ledger.
std::uint32_t construction_booked(const City& city, std::uint8_t ware) {
    return city.ledger.wares[ware].running[static_cast<std::size_t>(GoodsFlow::construction)];
}

// 63 is one part short of a whole resident, and the house goes although its rate is positive. Each
// of its four tiles becomes a ruin picked by its own random draw, and a claim the house held on
// the upgrade slot is released.
TEST(HouseStep, AHouseBelowOneResidentIsLeftInRuinsOneDrawPerTile) {
    LivingTown t = served_town();
    // Gives the ruin two looks. The offset leads from its record to the field ruin's, so a draw of
    // 0 keeps the ruin and a draw of 1 gives the field ruin.
    t.edit(fixture::kRuin).edge_count = 2;
    t.edit(fixture::kRuin).edge_add = t.type(fixture::kFieldRuin).record - t.type(fixture::kRuin).record;
    t.ground(fixture::kBeachPiece, 3, 3);
    t.home(2, 2, 0, 63);
    update_services(t.world, t.table);
    t.town().upgrade_slots[1] = City::UpgradeSlot{1, 2, 2};
    ASSERT_GT(growth_rate(t.town(), t.house_at(2, 2)), 0) << "a growing house is left as well";
    // A copy of the generator from before the turn, so the test can replay the same draws.
    halvkit::core::Random draws = t.world.random[0];
    const std::vector<HouseEvent> events = t.turn();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (HouseEvent{HouseEvent::Kind::abandoned, 0, 2, 2, 0}));
    EXPECT_EQ(t.world.house(0, 2, 2), nullptr);
    EXPECT_EQ(t.town().upgrade_slots[1], City::UpgradeSlot{});
    // The order matters, since the draws are replayed in it: along the row first, then the next
    // row.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{3, 2}, std::pair{2, 3}, std::pair{3, 3}}) {
        SCOPED_TRACE(x * 10 + y);
        const bool beach = x == 3 && y == 3;
        // The beach tile has one look only but still uses up a draw, which keeps the tiles after
        // it and the comparison of the generators in step.
        const std::uint32_t v = draws.below(beach ? 1 : 2);
        const std::uint32_t expected =
            beach ? fixture::kRuinShore : (v == 0 ? fixture::kRuin : fixture::kFieldRuin);
        EXPECT_EQ(t.type_at(x, y)->id, expected);
    }
    EXPECT_EQ(t.world.random[0], draws);
    EXPECT_TRUE(fixture::class_counts_sound(t.world));
    EXPECT_TRUE(t.sound());
}

// Both houses are full and want to rise, but a target class has one slot per city. The first house
// claims it and rises a turn later, which frees it for the second.
TEST(HouseStep, TwoHousesOneSlotAndAClaimWaitsForTheCitiesStep) {
    LivingTown t = served_town();
    t.home(2, 2, 0, kFirstFull);
    t.home(2, 9, 0, kFirstFull);
    update_services(t.world, t.table);
    // Read before the claim, so the later checks also show that claiming costs nothing and the
    // price is paid once, on rising.
    const std::int32_t gold = t.world.players[0].gold;
    const std::uint32_t tools = t.town().stock[t.table.tools_ware];

    EXPECT_TRUE(t.turn().empty());
    // A reference to the live slot, so the checks at the end see the second house's claim through
    // it.
    City::UpgradeSlot& slot = t.town().upgrade_slots[1];
    EXPECT_EQ(slot.a, 2);
    EXPECT_EQ(slot.b, 2);
    const std::uint32_t rate = static_cast<std::uint32_t>(growth_rate(t.town(), t.house_at(2, 2)));
    // The slot stores whole residents, including the growth the house has no room for. At a rate
    // of 160 and two residents the growth is 160 x 2 x 6 >> 7 = 15 parts.
    EXPECT_EQ(slot.value, (kFirstFull + ((rate * kFirstMost * 6) >> 7)) / kResidentUnit);
    EXPECT_EQ(t.house_at(2, 2).residents, kFirstFull) << "held at its class's most";
    EXPECT_TRUE(fixture::class_counts_sound(t.world));

    EXPECT_TRUE(t.turn().empty()) << "the cities step has not run since the claim";
    EXPECT_EQ(slot.a, 2);

    // Stands in for the cities step. A claim is acted on only after the round has moved on.
    t.town().house_round = 1;
    const std::vector<HouseEvent> events = t.turn();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (HouseEvent{HouseEvent::Kind::upgraded, 0, 2, 2, 1}));
    EXPECT_EQ(t.house_at(2, 2).resident_class, 1);
    EXPECT_EQ(t.type_at(2, 2)->id, kHouse2);
    // The growth is worked out with the old class's residents and capped by the new class's most.
    EXPECT_EQ(t.house_at(2, 2).residents, std::min(kSecondFull, kFirstFull + ((rate * kFirstMost * 6) >> 7)));
    EXPECT_EQ(t.world.players[0].gold, gold - fixture::kUpgradeMoney);
    EXPECT_EQ(t.town().stock[t.table.tools_ware], tools - fixture::kUpgradeMaterial);
    EXPECT_EQ(construction_booked(t.town(), t.table.bricks_ware), fixture::kUpgradeMaterial);
    EXPECT_EQ(slot.a, 2) << "the second house claimed the freed slot in the same turn";
    EXPECT_EQ(slot.b, 9);
    EXPECT_TRUE(fixture::class_counts_sound(t.world));
    EXPECT_TRUE(t.sound());
}

// The locked house cannot rise, so it gives half of its grown residents to a house of the next
// class nearby and clears its claim.
TEST(HouseStep, TheMaterialLockStopsRisingButNotHandingOver) {
    LivingTown t = served_town();
    t.home(2, 2, 0, kFirstFull);
    t.home(2, 5, 1, 2 * kResidentUnit);
    t.town().material_lock = true;
    update_services(t.world, t.table);
    t.turn();
    ASSERT_EQ(t.town().upgrade_slots[1].a, 2);
    t.town().house_round = 1;
    // Read between the turns, because the first turn has already changed the neighbour's
    // residents.
    const std::uint32_t rate = static_cast<std::uint32_t>(growth_rate(t.town(), t.house_at(2, 2)));
    const std::uint32_t grown = kFirstFull + ((rate * kFirstMost * 6) >> 7);
    const std::uint32_t neighbour = t.house_at(2, 5).residents;
    const std::uint32_t before_rate = static_cast<std::uint32_t>(growth_rate(t.town(), t.house_at(2, 5)));
    EXPECT_TRUE(t.turn().empty());
    EXPECT_EQ(t.house_at(2, 2).resident_class, 0);
    // Halving rounds down and the odd part stays with the giver: of 143 parts, 71 go and 72
    // remain.
    EXPECT_EQ(t.house_at(2, 2).residents, std::min(kFirstFull, grown - grown / 2));
    // The neighbour took half, then had its own turn.
    const std::uint32_t took = neighbour + grown / 2;
    // The neighbour is visited after the giver, so its own growth is based on the residents it has
    // just received.
    EXPECT_EQ(t.house_at(2, 5).residents,
              std::min(kSecondFull, took + ((before_rate * (took / 64) * 6) >> 7)));
    EXPECT_EQ(t.town().upgrade_slots[1], City::UpgradeSlot{});
    EXPECT_TRUE(fixture::class_counts_sound(t.world));
}

// The second-class house is made 3 x 3 and the old one stands in the last two columns, so the
// larger one does not fit on the site. The house keeps its class and type, while the money and
// wood remain spent.
TEST(HouseStep, ARefusedRebuildKeepsTheMaterialsPaid) {
    LivingTown t = served_town();
    t.edit(kHouse2).size_x = 3;
    t.edit(kHouse2).size_y = 3;
    const auto x = static_cast<std::uint16_t>(fixture::Site::kWidth - 2);
    // The town's own market and chapel stand in the west, so a second pair is placed near this
    // house.
    t.service(kMarket, 17, 2);
    t.service(kChapel, 20, 5);
    t.home(x, 2, 0, kFirstFull);
    update_services(t.world, t.table);
    ASSERT_EQ(t.house_at(x, 2).needs_met, 1);
    t.turn();
    t.town().house_round = 1;
    const std::int32_t gold = t.world.players[0].gold;
    EXPECT_TRUE(t.turn().empty());
    EXPECT_EQ(t.house_at(x, 2).resident_class, 0);
    EXPECT_EQ(t.type_at(x, 2)->id, kHouse);
    EXPECT_EQ(t.world.players[0].gold, gold - fixture::kUpgradeMoney);
    EXPECT_EQ(construction_booked(t.town(), t.table.wood_ware), fixture::kUpgradeMaterial);
    EXPECT_TRUE(fixture::class_counts_sound(t.world));
}

// A class 1 house with a market but no chapel misses its needs, shrinks and drops to class 0.
// There the market is enough, so needs_met becomes 1 within the same turn. The event names the new
// class.
TEST(HouseStep, AnUnservedUpperHouseFallsBack) {
    LivingTown t;
    t.service(kMarket, 6, 6);
    t.home(2, 2, 1, kFirstFull);
    update_services(t.world, t.table);
    ASSERT_EQ(t.house_at(2, 2).needs_met, 0);
    const std::int32_t rate = growth_rate(t.town(), t.house_at(2, 2));
    ASSERT_LT(rate, 0);
    const std::vector<HouseEvent> events = t.turn();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (HouseEvent{HouseEvent::Kind::downgraded, 0, 2, 2, 0}));
    const House& h = t.house_at(2, 2);
    EXPECT_EQ(h.resident_class, 0);
    EXPECT_EQ(h.needs_met, 1);
    // Shrinking uses a factor of 4 where growing uses 6. The rate is negated before the cast, as a
    // negative number would turn into a huge unsigned one. At a rate of -64 the loss is 64 x 2 x 4
    // >> 7 = 4 parts.
    EXPECT_EQ(h.residents, kFirstFull - ((static_cast<std::uint32_t>(-rate) * kFirstMost * 4) >> 7));
    EXPECT_EQ(t.type_at(2, 2)->id, kHouse);
    EXPECT_TRUE(fixture::class_counts_sound(t.world));
}

// The house covers columns and rows 5 to 6. A road to the right gives rotation 0, below 1, to the
// left 2 and above 3. Without a road beside it, or with one touching only its corner at (4, 4),
// the rotation is 0.
TEST(Rebuild, FacesTheFirstSideWithARoad) {
    struct Case {
        std::int32_t x, y;
        std::uint8_t rotation;
    };
    // The house stands at (5, 5), 2 x 2.
    const Case cases[] = {{4, 6, 2}, {7, 5, 0}, {6, 4, 3}, {5, 7, 1}, {9, 9, 0}, {4, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 10 + c.y);
        LivingTown t;
        t.road(c.x, c.y);
        // Column 4 borders the house but row 9 lies below it, so counting this road would give 2.
        if (c.x == 7) t.road(4, 9);  // a road off every side does not count
        House& h = t.home(5, 5, 0, 64);
        HouseVisitor visitor(t.world, t.table);
        ASSERT_TRUE(visitor.rebuild(h, 1));
        EXPECT_EQ(t.house_at(5, 5).resident_class, 1);
        EXPECT_EQ(t.type_at(5, 5)->id, kHouse2);
        EXPECT_EQ(t.cell(5, 5).rotation, c.rotation);
    }
}

// Returns what could not be placed. With a limit of 99 only the house with 64 qualifies; it takes
// 64 to fill up, and 36 of the 100 remain. The listed tile (20, 20) has no house and is passed
// over.
TEST(HandOver, FillsListedHousesOfTheClassUpToTheLimit) {
    LivingTown t;
    t.home(2, 2, 0, 64);
    t.home(5, 2, 0, 100);
    t.home(8, 2, 1, 64);
    t.home(11, 2, 0, 120);
    HouseVisitor visitor(t.world, t.table);
    const std::vector<TilePos> listed = {{2, 2}, {5, 2}, {8, 2}, {11, 2}, {20, 20}};
    EXPECT_EQ(visitor.hand_over(t.town(), 0, listed, 0, 100, 99), 100u - 64);
    EXPECT_EQ(t.house_at(2, 2).residents, kFirstFull);
    EXPECT_EQ(t.house_at(5, 2).residents, 100u) << "above the limit";
    EXPECT_EQ(t.house_at(8, 2).residents, 64u) << "another class";
    // The raised limit lets in the houses with 100 and 120, which take 28 and 8. The first house
    // is full by now and takes none.
    EXPECT_EQ(visitor.hand_over(t.town(), 0, listed, 0, 100, kFirstFull), 100u - 28 - 8);
    EXPECT_TRUE(fixture::class_counts_sound(t.world));
}

// The house asked about is not in its own list, and class plays no part: the class 1 house at (2,
// 8) is listed too. The distances are 3, 5 and 6 tiles, which gives the order.
TEST(Neighbours, HousesOfTheCityInReachNearestFirst) {
    LivingTown t;
    t.add_city(1, 0);
    // Gives the columns from 16 eastwards to city 1, so the house at (16, 8) is left out for its
    // city.
    t.own(16, 0, fixture::Site::kWidth - 1, fixture::Site::kHeight - 1, 1);
    t.home(8, 8, 0, 64);
    t.home(11, 8, 0, 64);
    t.home(8, 3, 0, 64);
    t.home(2, 8, 1, 64);
    t.home(16, 8, 0, 64);   // of the other city
    t.home(22, 14, 0, 64);  // out of reach
    HouseVisitor visitor(t.world, t.table);
    const std::vector<TilePos> found = visitor.neighbours(t.house_at(8, 8));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], (TilePos{11, 8}));
    EXPECT_EQ(found[1], (TilePos{8, 3}));
    EXPECT_EQ(found[2], (TilePos{2, 8}));
}

}  // namespace
}  // namespace tavro::sim
