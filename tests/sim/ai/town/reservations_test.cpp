/*
 * Checks how the engine sets a building's price aside for a computer player and when it plans a
 * building at all. In the first tests, reserve takes gold from the player and wares from the city,
 * writes what it took into the player's reservation record, and refund pays that record back and
 * clears it. The processor test then looks at how many processors a source building and its stock
 * can feed. The package tests run one need entry through package_need, which either refuses or
 * pushes a task, fills the search and makes a reservation, so they rely on the reserving behaviour
 * checked before them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/computer_slots.h"
#include "tests/sim/ai/town/slot_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;

constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();

// Gives the workshop a price of 300 gold, 64 wood and 32 tools. The capacity of 3200 puts three
// quarters of a full stock at 2400, the limit the package cases test from both sides.
struct Reserving : SlotTown {
    Reserving() {
        costly().cost_money = 300;
        costly().cost_wood = 64;
        costly().cost_tools = 32;
        city().capacity = 3200;
    }
    // The lookup yields a const reference, but the tests must set prices. Writing through the cast
    // is defined only while the table object itself is not const.
    assets::BuildingType& costly() { return const_cast<assets::BuildingType&>(type(kWorkshop)); }
    std::int32_t& gold() { return w().players[kComputer].gold; }
    std::uint32_t& stock(std::uint8_t ware) { return city().stock[ware]; }
    const assets::BuildingTable& table() { return g.game.buildings; }
};

TEST(Reservations, MoneySaturatesAtTheLowestAndComesBackInFull) {
    Reserving t;
    // Only 1000 lies above the lowest value, while 300 for the building and 5000 extra fall due,
    // so a plain subtraction would overflow.
    t.gold() = kLeast + 1000;
    t.e().reserve(t.p(), t.costly(), 5000);
    EXPECT_EQ(t.p().reservation.gold, 5300);
    EXPECT_EQ(t.gold(), kLeast);
    t.e().refund(t.p());
    // The refund adds the recorded 5300, not the 1000 by which the gold really fell, so the player
    // ends 4300 above the starting amount.
    EXPECT_EQ(t.gold(), kLeast + 5300);
    EXPECT_EQ(t.p().reservation, Reservation{});
}

TEST(Reservations, TheGoodsTakenAreStoredAndGivenBackExactly) {
    Reserving t;
    const std::uint8_t wood = t.table().wood_ware;
    const std::uint8_t tools = t.table().tools_ware;
    t.stock(wood) = 10;
    t.stock(tools) = 100;
    const std::int32_t gold = t.gold();
    t.e().reserve(t.p(), t.costly(), 0);
    // A reference to the live record, not a copy: it is read here because the later reserve and
    // refund change what it shows.
    const Reservation& r = t.p().reservation;
    // The price is 64 wood but the city holds 10, so 10 are taken and recorded. Recording 64 would
    // make the refund create 54 out of nothing.
    EXPECT_EQ(r.wood, 10u);
    EXPECT_EQ(r.tools, 32u);
    EXPECT_EQ(r.bricks, 0u);
    EXPECT_EQ(r.city_island, kIsland);
    EXPECT_EQ(r.city_number, 0);
    EXPECT_EQ(t.stock(wood), 0u);
    EXPECT_EQ(t.stock(tools), 68u);
    EXPECT_EQ(t.gold(), gold - 300);
    // A second reservation gives the first back before it takes.
    t.e().reserve(t.p(), t.costly(), 0);
    // Without that refund the gold would stand at 600 below the start and the tools at 36.
    EXPECT_EQ(t.gold(), gold - 300);
    EXPECT_EQ(t.stock(tools), 68u);
    t.e().refund(t.p());
    EXPECT_EQ(t.stock(wood), 10u);
    EXPECT_EQ(t.stock(tools), 100u);
    EXPECT_EQ(t.gold(), gold);
}

TEST(Reservations, ARefundAfterTheCityWasLostReturnsOnlyTheGold) {
    Reserving t;
    const std::uint8_t tools = t.table().tools_ware;
    const std::int32_t gold = t.gold();
    t.e().reserve(t.p(), t.costly(), 0);
    const std::uint32_t left = t.stock(tools);
    // The city passes to another player between reserve and refund. The goods are then not
    // returned, yet the record is still cleared, so they cannot come back later.
    t.city().owner = 0;
    t.e().refund(t.p());
    EXPECT_EQ(t.gold(), gold);
    EXPECT_EQ(t.stock(tools), left);
    EXPECT_EQ(t.p().reservation, Reservation{});
}

TEST(Reservations, APlayerBeyondTheWorldsListPaysFromTheSpareRecord) {
    Reserving t;
    const std::vector<Player> before = t.w().players;
    const std::int32_t spare = t.e().blank_player.gold;
    // Index 9 lies past the end of the players list, so the charge goes to blank_player, and the
    // copy taken above shows that no listed player changed.
    t.p().player = 9;
    t.e().reserve(t.p(), t.costly(), 0);
    EXPECT_EQ(t.e().blank_player.gold, spare - 300);
    t.e().refund(t.p());
    // The refund does not pay the spare record back, although it clears the reservation.
    EXPECT_EQ(t.e().blank_player.gold, spare - 300);
    EXPECT_EQ(t.w().players, before);
    EXPECT_EQ(t.p().reservation, Reservation{});
}

TEST(Reservations, NothingIsReservedWithoutACity) {
    Reserving t;
    const std::int32_t gold = t.gold();
    t.p().has_city = false;
    t.e().reserve(t.p(), t.costly(), 0);
    EXPECT_EQ(t.gold(), gold);
    EXPECT_EQ(t.p().reservation, Reservation{});
}

TEST(Reservations, ProcessorsAreFedByTheirSourcesBuildingsAndStock) {
    struct Case {
        std::uint8_t per, most;
        bool stocked;
        std::uint32_t fed;
    };
    // With three sources built and two per processor, 2 are fed; a process_max of 1 and a
    // sufficient stock add one each, giving 4 together. A process_per of 0 means no limit,
    // returned as the largest 32-bit value.
    const Case cases[] = {
        {2, 0, false, 2}, {2, 0, true, 3}, {2, 1, false, 3}, {2, 1, true, 4}, {0, 0, true, 4294967295u}};
    const ComputerSlot* source = computer_slot(original_computer_slots(), 1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->ware, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.per} << " " << int{c.most} << " " << c.stocked);
        Reserving t;
        t.w().balance.computer_slots.clear();
        t.slot(1).built = 3;
        // 640 is the smallest stock that counts; 639 adds nothing.
        t.stock(source->ware) = c.stocked ? 640 : 639;
        ComputerSlot slot;
        slot.process_from = 1;
        slot.process_per = c.per;
        slot.process_max = c.most;
        EXPECT_EQ(t.e().processors_fed(t.city(), t.plan(), slot), c.fed);
    }
    Reserving t;
    // process_from keeps its default, so no source is named and the result is unlimited even with
    // a process_per of 2.
    ComputerSlot unfed;
    unfed.process_per = 2;
    EXPECT_EQ(t.e().processors_fed(t.city(), t.plan(), unfed), 4294967295u);
}

struct PackageTown : Reserving {
    PackageNeed entry;
    PackageTown() {
        entry.slot = 56;
        entry.building = kWorkshop;
        entry.ware = kCloth;
        entry.task = 19;
        p().push_budget = 4;
    }
    bool run(std::uint32_t wanted) { return e().package_need(p(), city(), plan(), entry, wanted); }
    // Counts calls through the need seam, which shows whether package_need turned to its input
    // instead of planning its own building.
    std::uint32_t asked() { return e().seam_calls[static_cast<std::size_t>(Engine::Seam::need)]; }
};

TEST(PackageNeeds, ABuildingWithoutInputIsPlannedAndReserved) {
    PackageTown t;
    const std::int32_t gold = t.gold();
    EXPECT_TRUE(t.run(1));
    EXPECT_EQ(t.p().tasks, std::vector<std::uint8_t>{19});
    EXPECT_EQ(t.p().search.building, kWorkshop);
    EXPECT_EQ(t.p().search.slot, 56);
    EXPECT_EQ(t.gold(), gold - 300);
    EXPECT_EQ(t.asked(), 0u);
}

TEST(PackageNeeds, TheInputDecidesWhetherTheNeedIsAsked) {
    {
        SCOPED_TRACE("a package input without a building");
        PackageTown t;
        t.entry.input_slot = 57;
        EXPECT_FALSE(t.run(1));
        EXPECT_EQ(t.asked(), 0u);
        EXPECT_TRUE(t.p().tasks.empty());
    }
    {
        SCOPED_TRACE("a built-in input without a building");
        PackageTown t;
        t.entry.input_slot = 11;
        EXPECT_FALSE(t.run(1));  // the need planned nothing: the stack did not grow
        EXPECT_EQ(t.asked(), 1u);
    }
    {
        SCOPED_TRACE("an input with a building");
        PackageTown t;
        t.entry.input_slot = 57;
        t.slot(57).built = 1;
        EXPECT_TRUE(t.run(1));
        EXPECT_EQ(t.asked(), 0u);
    }
}

TEST(PackageNeeds, EnoughBuiltAFullStockOrAGivenUpSlotWantNothing) {
    struct Case {
        const char* what;
        std::uint16_t built, fails;
        std::uint32_t stock, wanted;
        bool classic;
        bool planned;
    };
    // A full stock stops a further building only if one already stands, and not under the classic
    // AI. Two fails stop the slot even when nothing is built.
    const Case cases[] = {
        {"enough built", 2, 0, 0, 2, false, false},
        {"two misses", 0, 2, 0, 1, false, false},
        {"full stock and one built", 1, 0, 2400, 2, false, false},
        {"full stock, none built", 0, 0, 2400, 2, false, true},
        {"full stock under the classic AI", 1, 0, 2400, 2, true, true},
        {"a stock below three quarters", 1, 0, 2399, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageTown t;
        t.g.sim->rules.bugs.classic_ai = c.classic;
        t.slot(56).built = c.built;
        t.slot(56).fails = c.fails;
        t.stock(kCloth) = c.stock;
        EXPECT_EQ(t.run(c.wanted), c.planned);
        EXPECT_EQ(t.p().tasks.empty(), !c.planned);
    }
}

TEST(PackageNeeds, MoneyAndTheFieldReserveMustBeLeft) {
    PackageTown t;
    t.entry.fields = fixture::kCropWare;
    const assets::BuildingType* crop = t.e().producer(fixture::kCropWare, 0);
    ASSERT_NE(crop, nullptr);
    const_cast<assets::BuildingType*>(crop)->cost_money = 10;
    // The field reserve is 640, 64 times the crop building's price of 10. The gold must exceed
    // reserve and price together, so 940 is refused and 941 is enough.
    t.gold() = 940;  // 640 + 300 would not stay below it
    EXPECT_FALSE(t.run(1));
    t.gold() = 941;
    EXPECT_TRUE(t.run(1));
    // The reservation holds the field reserve as well as the price, which leaves 1 gold.
    EXPECT_EQ(t.p().reservation.gold, 940);
    EXPECT_EQ(t.gold(), 1);
}

TEST(PackageNeeds, AnOrderForAWareTakesTheFirstNeedThatMakesIt) {
    PackageTown t;
    EXPECT_FALSE(
        t.e().package_order(t.p(), t.city(), t.plan(), kCloth, 1));  // the table has no package goods
    // The entry of PackageTown is only handed to package_need directly and is not in the engine's
    // table, so the lookup by ware comes back empty.
    EXPECT_FALSE(t.e().package_slot(kCloth).has_value());
    EXPECT_FALSE(t.e().package_chains(t.p(), t.city(), t.plan()));
}

}  // namespace
}  // namespace tavro::sim::ai
