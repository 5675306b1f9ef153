/*
 * Checks how the computer player takes stock of a city and then tidies it. The first tests cover
 * the lookups that turn a building, or its ware and raw material, into a slot number. The survey
 * uses slots to count buildings into the city's plan and sets kSurveyed, and the sweep does
 * nothing until that flag is set. Each sweep call resumes at a row and column kept in the plan,
 * and may demolish, order builds or mark a farm for moving. That mark waits in the plan until
 * relocate_farm hands it to the player's search and queues the build task. The fixtures run these
 * steps directly, without the engine's own scheduling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/survey.h"
#include "tests/sim/ai/town/upkeep_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::upkeep;
using fixture::type_of;

std::span<const ComputerSlot> original() {
    return original_computer_slots();
}

TEST(SlotMapping, ABuildingMapsToItsSlotByTheChangesThenByItsProduct) {
    // A change can claim a building in two ways: by its single building field or by its counts
    // list. 20619 matches the first way and 20650 the second. 20618 is in neither, so the result
    // is empty rather than a default slot, which leaves the choice to the lookup by product below.
    std::vector<ComputerProducer> changes(2);
    changes[0].slot = 3;
    changes[0].building = 20619;
    changes[1].slot = 11;
    changes[1].counts = {20640, 20650};
    EXPECT_EQ(counted_slot(20619, changes), std::optional<std::uint8_t>{3});
    EXPECT_EQ(counted_slot(20650, changes), std::optional<std::uint8_t>{11});
    EXPECT_EQ(counted_slot(20618, changes), std::nullopt);
    EXPECT_EQ(counted_slot(20619, {}), std::nullopt);

    struct Case {
        const char* name;
        std::uint8_t ware;
        std::uint8_t raw;
        std::uint32_t building;
        std::optional<std::uint8_t> slot;
    };
    // Building 1 stands in the rows where the ware and raw material alone decide. The two cloth
    // rows differ only in the building: 20507 is named by slot 12 and takes it, while 20531 is
    // named by none of the matching slots and falls through to slot 35.
    const Case cases[] = {
        {"wool from cotton: the slot that names its raw material", 4, 49, 1, 11},
        {"wool from grass: the slot that names neither", 4, 52, 1, 28},
        {"cloth of the weaving hut: the slot that names the building", 19, 4, 20507, 12},
        {"cloth of another building: the second pass", 19, 4, 20531, 35},
        {"grain", 8, 45, 1, 3},
        {"food from fish", 14, 57, 1, 31},
        {"alcohol from grain: the rum slot names neither", 18, 45, 1, 30},
        {"no ware", 0, 0, 1, std::nullopt},
        {"a ware no slot makes", 99, 0, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(producer_slot(original(), c.ware, c.raw, c.building), c.slot);
    }
}

TEST(SlotMapping, TheDefinitionOfAProducerOrTowerSlotTakesTheChangesSetFields) {
    // With no changes the definition comes straight from the slot table. A slot that waits for no
    // other has kNoSlot in after, not 0, because 0 is itself a valid slot number.
    const std::optional<NeedDef> grain = need_def(original(), 3, {});
    ASSERT_TRUE(grain);
    EXPECT_EQ(grain->number, 3);
    EXPECT_EQ(grain->task, 13);
    EXPECT_EQ(grain->ware, 8);
    EXPECT_EQ(grain->raw, 45);
    EXPECT_EQ(grain->fields, 45);
    EXPECT_EQ(grain->fertile, 45);
    EXPECT_EQ(grain->after, kNoSlot);

    // The change sets only building, attempts and after. Fields left unset must not overwrite the
    // table's values, so fertile stays 45 and wait stays 1.
    std::vector<ComputerProducer> changes(1);
    changes[0].slot = 3;
    changes[0].building = 20619;
    changes[0].attempts = 5;
    changes[0].after = 4;
    const std::optional<NeedDef> changed = need_def(original(), 3, changes);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->building, 20619u);
    EXPECT_EQ(changed->attempts, 5);
    EXPECT_EQ(changed->after, 4);
    EXPECT_EQ(changed->fertile, 45);  // not set: kept
    EXPECT_EQ(changed->wait, 1);

    EXPECT_TRUE(need_def(original(), 39, {}));   // a tower
    EXPECT_FALSE(need_def(original(), 8, {}));   // the market is special
    EXPECT_FALSE(need_def(original(), 10, {}));  // a public building
    EXPECT_FALSE(need_def(original(), 42, {}));  // no such slot
}

// A town on which the survey task can be run on its own. Setting tasks to kSurvey alone lets a
// test see that the task takes itself off the list when it is done.
struct Surveyed : UpkeepTown {
    explicit Surveyed(const std::vector<std::string>& rows = plain_rows()) : UpkeepTown(rows) {}
    void survey() {
        p().tasks = {Engine::kSurvey};
        e().task_survey(p());
    }
    std::uint16_t built(std::uint8_t slot) { return plan().slots[slot].built; }
};

TEST(Survey, CountsEveryBuildingOfTheCityIntoItsSlot) {
    Surveyed t;
    t.put(kHouse, 10, 10);
    t.put(kHouse, 12, 10);
    t.put(kHouse, 30, 20, 1);  // another city's
    t.put(kChapel, 14, 10);
    t.put(kYard, 16, 10);
    t.put(kYard, 18, 10);
    t.put(fixture::upkeep::kLargeYard, 20, 10);  // found last
    // The castles stand at x = 2, 5, 8 and 11, one more than the player's castle list takes. Slot
    // 46 still counts all 4, while the list stops at 3, so the list's size can't serve as the
    // count.
    for (int k = 0; k < 4; ++k) t.put(kCastle, 2 + 3 * k, 14);
    t.put(kStoneTower, 16, 14);
    t.put(kWoodTower, 17, 14);
    t.put(kTower, 18, 14);  // a tower kind of no tower slot
    // A producer can count in two slots at once: the fisher raises slot 31, chosen by ware and raw
    // material, and also slot 32, which counts food from any listed source. The brewery does the
    // same with slots 30 and 33.
    t.put(kFisher, 20, 14);
    t.put(kBrewery, 21, 14);
    t.put(kLodge, 22, 14);
    t.plan().slots[9].built = 7;  // counted anew
    t.p().city_count = 2;
    t.survey();
    EXPECT_TRUE(t.p().tasks.empty());
    EXPECT_EQ(t.built(0), 1);  // the Kontor's level
    EXPECT_EQ(t.built(8), 1);
    EXPECT_EQ(t.built(9), 2);
    EXPECT_EQ(t.built(10), 1);
    EXPECT_EQ(t.built(25), 2);  // set by the large yard, not added up
    EXPECT_TRUE(t.p().has_yard);
    EXPECT_EQ(t.p().yard_island, kIsland);
    EXPECT_EQ(t.p().yard_x, 20);  // the last one found
    EXPECT_EQ(t.built(46), 4);
    EXPECT_EQ(t.p().castles.size(), 3u);
    EXPECT_EQ(t.p().castle_island, std::optional<std::uint16_t>{kIsland});
    EXPECT_EQ(t.p().castles[0], (CastleEntry{2, 14, 2, 5}));
    EXPECT_EQ(t.built(40), 1);
    EXPECT_EQ(t.built(39), 1);
    EXPECT_EQ(t.built(41), 0);
    EXPECT_EQ(t.built(32), 1);  // the fisher's food
    EXPECT_EQ(t.built(31), 1);
    EXPECT_EQ(t.built(33), 1);  // the brewery's alcohol
    EXPECT_EQ(t.built(30), 1);
    EXPECT_EQ(t.built(2), 0);  // meat, no slot's product from raw 56 but the hunter's food
    EXPECT_TRUE(t.p().built_slots[9]);
    EXPECT_EQ(t.p().surveyed_cities, 1u);
    EXPECT_NE(t.plan().flags & CityPlan::kSurveyed, 0u);

    // Without a change the stored positions are looked at again, and the
    // counts come out the same; the survey counter stops at its target.
    const std::vector<GuardPost> cells = t.e().city_scans(kIsland, 0).survey_cells;
    // The whole slot array is compared, so a second survey that added to the old counts instead of
    // starting from zero would show up, for example as 4 houses in slot 9 instead of 2.
    const std::array<SlotState, kSlotIds> before = t.plan().slots;
    // Already at the city count of 2, so one more survey must leave it at 2 and not make it 3.
    t.p().surveyed_cities = 2;
    t.survey();
    EXPECT_EQ(t.e().city_scans(kIsland, 0).survey_cells, cells);
    EXPECT_EQ(t.plan().slots, before);
    EXPECT_EQ(t.p().surveyed_cities, 2u);
    EXPECT_EQ(t.p().castles.size(), 3u);
}

TEST(Survey, PackageSlotsAndTheFoodListsCount) {
    Surveyed t;
    // The survey reads its slots from the balance, so the edited copy has to be installed before
    // it runs. The added slot names the chapel and takes it from slot 10, which then stays at 0.
    // Listing meat in slot 32 makes the lodge count there, which it doesn't do with the original
    // table.
    std::vector<ComputerSlot> slots = original_computer_slots();
    slots.push_back(own_public_slot(0, "hall", kChapel, 1));
    for (ComputerSlot& slot : slots) {
        if (slot.number == 32) slot.counts = {ai::town_ware::kMeat};
    }
    t.w().balance.computer_slots = slots;
    t.put(kChapel, 14, 10);
    t.put(kLodge, 22, 14);
    t.survey();
    EXPECT_EQ(t.built(kLastOwnPublicSlot), 1);
    EXPECT_EQ(t.built(10), 0);
    EXPECT_EQ(t.built(32), 1);  // meat is listed as food
}

TEST(Survey, CottonTakesTwentyWoolBuildingsASurveyAndExhaustedMinesGo) {
    std::vector<std::string> rows = plain_rows();
    Surveyed t(rows);
    // Fertility is a bit set indexed by the raw material's number less 45, so this marks the
    // island as able to grow cotton.
    t.w().islands[kIsland].fertility |= 1u << (kCottonWare - 45);
    // Twenty farms fill row 10 at x = 0 to 38, and the other five stand in row 12 at x = 0 to 8.
    for (int k = 0; k < 25; ++k) t.put(kWoolFarm, (k % 20) * 2, 10 + (k / 20) * 2);
    t.put(fixture::upkeep::kCottonFarm, 0, 16);
    t.put(fixture::upkeep::kCottonFarm, 2, 16);
    t.put(fixture::upkeep::kWeavingMill, 4, 16);
    t.put(fixture::upkeep::kWeavingHut, 6, 16);
    t.put(fixture::upkeep::kWeavingHut, 8, 16);
    t.put(kOreMine, 30, 20);
    // A mine goes when its wait has reached 5; the one at 4 stays.
    t.record_at(30, 20).wait = 5;
    t.put(kOreMine, 32, 20);
    t.record_at(32, 20).wait = 4;
    t.watch_builds();
    t.survey();
    EXPECT_EQ(t.built(28), 25);
    EXPECT_EQ(t.built(12), 2);
    EXPECT_EQ(t.built(22), 2);
    // One mine and twenty wool farms: the mine doesn't use up any of the twenty. The counts above
    // still show 25 farms and 2 huts because buildings are counted before they are pulled down.
    // The next survey finds 5 farms and 2 huts left, which gives its 7 demolitions.
    ASSERT_EQ(t.demolitions.size(), 21u);
    EXPECT_EQ(t.demolitions[0].from, (TilePos{30, 20}));  // the mine first
    EXPECT_NE(t.id_at(30, 20), kOreMine);
    EXPECT_EQ(t.id_at(32, 20), kOreMine);  // one round short of its limit
    // The watcher appends to the list, so it is emptied to count each survey's orders separately.
    t.demolitions.clear();
    t.survey();
    EXPECT_EQ(t.built(28), 5);
    EXPECT_EQ(t.demolitions.size(), 7u);  // the last five farms and the two huts
    t.demolitions.clear();
    t.survey();
    EXPECT_TRUE(t.demolitions.empty());
    EXPECT_EQ(t.built(12), 0);
}

TEST(Survey, WoolStaysWithoutSureCottonOrTheMill) {
    // Each pass withholds one condition. The first doesn't add the cotton bit to the island's
    // fertility; the second adds it but takes the weaving mill out of the building index, where -1
    // means no such type. Either is enough to keep the wool farm.
    for (const bool sure : {false, true}) {
        Surveyed t;
        if (sure) t.w().islands[kIsland].fertility |= 1u << (kCottonWare - 45);
        t.put(kWoolFarm, 0, 10);
        t.put(fixture::upkeep::kCottonFarm, 0, 16);
        t.put(fixture::upkeep::kCottonFarm, 2, 16);
        if (sure) t.g.game.buildings.id_index[fixture::upkeep::kWeavingMill - assets::id::kFirst] = -1;
        t.watch_builds();
        t.survey();
        EXPECT_TRUE(t.demolitions.empty());
    }
}

// Rows 18 and below are land of no city, so that the sweep visits only what
// stands there for the city.
std::vector<std::string> swept_rows() {
    std::vector<std::string> rows = plain_rows();
    for (std::size_t y = 18; y < rows.size(); ++y) rows[y] = std::string(rows[y].size(), ',');
    return rows;
}

// A town whose sweep can be started at a chosen row. sweep() sets kSurveyed by hand, so these
// tests need no survey first.
struct Swept : Surveyed {
    explicit Swept(const std::vector<std::string>& rows = swept_rows()) : Surveyed(rows) {}
    void sweep() {
        plan().flags |= CityPlan::kSurveyed;
        e().sweep(p());
    }
    // sweep_round holds the map row and sweep_index the column to go on from. Both have to be set,
    // or the sweep would start partway along the new row.
    void at_row(std::uint16_t y) {
        plan().sweep_round = y;
        plan().sweep_index = 0;
    }
};

TEST(Sweep, LoneRoadsAndOwnRuinsGoWhileRoadsByTheKontorStay) {
    Swept t;
    t.put(kDirtRoad, 30, 20);  // lone
    t.put(kDirtRoad, 5, 6);    // beside the Kontor
    t.put(kDirtRoad, 33, 20);  // beside a bridge
    t.put(kBridge, 34, 20);
    ASSERT_TRUE(t.map().build(t.type(fixture::kRuin), 36, 20, 0, 0, 0, 0).ok());  // another player's ruin
    t.put(fixture::kRuin, 38, 20);
    t.watch_builds();
    // A call ends with its row at the latest, so row 20 is judged without touching the road in row
    // 6, which gets its own call below.
    t.at_row(20);
    t.sweep();
    EXPECT_NE(t.id_at(30, 20), kDirtRoad);
    EXPECT_EQ(t.id_at(33, 20), kDirtRoad);
    EXPECT_EQ(t.id_at(36, 20), fixture::kRuin);
    EXPECT_NE(t.id_at(38, 20), fixture::kRuin);
    EXPECT_EQ(t.demolitions.size(), 2u);
    EXPECT_EQ(t.plan().sweep_round, 21);  // the row is done
    EXPECT_EQ(t.plan().sweep_index, 0);
    t.at_row(6);
    t.sweep();
    EXPECT_EQ(t.id_at(5, 6), kDirtRoad);

    // Not before a survey.
    Swept u;
    u.put(kDirtRoad, 30, 20);
    u.at_row(20);
    // Calls the engine directly, because the fixture's sweep() would set the very flag whose
    // absence is tested here.
    u.e().sweep(u.p());
    EXPECT_EQ(u.id_at(30, 20), kDirtRoad);
}

TEST(Sweep, SixteenBuildingsACallAndTheCursorWrapsOverTheRows) {
    Swept t;
    // Houses at x = 0, 2, up to 38. The sixteenth is at 2 x 15 = 30, so the first call stops at
    // column 31 and the second deals with the last four and moves on to row 27.
    for (int k = 0; k < 20; ++k) t.put(kHouse, 2 * k, 26);
    t.at_row(26);
    t.sweep();
    EXPECT_EQ(t.plan().sweep_round, 26);
    EXPECT_EQ(t.plan().sweep_index, 31);  // past the sixteenth house at 30
    t.sweep();
    EXPECT_EQ(t.plan().sweep_round, 27);
    EXPECT_EQ(t.plan().sweep_index, 0);
    t.at_row(29);  // the last row
    t.sweep();
    EXPECT_EQ(t.plan().sweep_round, 0);
    // Beyond the map it starts over, on a row of the city's bare ground:
    // every piece of ground counts as one of the sixteen.
    t.plan().sweep_round = 500;
    t.plan().sweep_index = 0;
    t.sweep();
    EXPECT_EQ(t.plan().sweep_round, 0);
    // Sixteen bare tiles, x = 0 to 15, use up the call, so the cursor stays in row 0 at column 16.
    EXPECT_EQ(t.plan().sweep_index, 16);
}

TEST(Sweep, RazedMarketsAreOrderedAgainSevenItemsAtMost) {
    Swept t;
    // Nine sites are below the sixteen a call may visit, so it is the order's own limit of seven
    // that cuts them off. They are taken from left to right, which puts the last item at x = 2 x 6
    // = 12.
    for (int k = 0; k < 9; ++k) t.put(kRazedMarket, 2 * k, 20);
    t.watch_builds();
    t.at_row(20);
    t.sweep();
    ASSERT_EQ(t.builds.size(), 1u);
    ASSERT_EQ(t.builds[0].items.size(), 7u);
    for (const BuildItem& item : t.builds[0].items) EXPECT_EQ(item.building, kMarketplace);
    EXPECT_EQ(t.builds[0].items[6].x, 12);
}

// A grain farm at (10, 20) with n fields round it, and a road beside it.
struct Farm : Swept {
    // The fields lie in row 18 from x = 8 on, and the cursor is set to row 20. One sweep therefore
    // judges the farm alone, and not fields that may have lost their farm in the same call.
    Farm(int fields, bool road, Rules rules = {}) : Swept() {
        if (rules.moving != 0) sim_rules(rules);
        put(kGrainFarm, 10, 20);
        for (int k = 0; k < fields; ++k) put(kGrainField, 8 + k, 18);
        if (road) put(kDirtRoad, 12, 21);
        at_row(20);
    }
    void sim_rules(const Rules& rules) { g.sim->rules = rules; }
};

TEST(Sweep, AFarmNeedsItsFieldsAndARoad) {
    {
        Farm t(6, false);
        t.sweep();
        EXPECT_NE(t.id_at(10, 20), kGrainFarm);
    }
    {
        // Seven fields and a road are enough: the farm stays and nothing is demolished.
        Farm t(7, true);
        t.watch_builds();
        t.sweep();
        EXPECT_EQ(t.id_at(10, 20), kGrainFarm);
        EXPECT_TRUE(t.demolitions.empty());
    }
    {
        // Room for fields: they are planted.
        // Fewer fields with a road: it gets fields or waits for a move.
        Farm t(6, true);
        t.watch_builds();
        t.sweep();
        EXPECT_EQ(t.id_at(10, 20), kGrainFarm);
        // Either outcome will do: an order for more fields, or the farm's column noted in the plan
        // as a pending move.
        EXPECT_TRUE(!t.builds.empty() || t.plan().move_x == 10);
    }
    {
        // A field no farm works goes.
        Swept t;
        t.put(kGrainField, 30, 20);
        t.at_row(20);
        t.watch_builds();
        t.sweep();
        EXPECT_EQ(t.demolitions.size(), 1u);
        EXPECT_NE(t.id_at(30, 20), kGrainField);
    }
}

// Together move_x and move_lack name the tile of the one farm waiting to be moved, with move_lack
// holding its row; -1 in move_x means none is waiting. A true result means the farm is scheduled,
// including when it already was, and another farm's mark is never replaced.
TEST(Sweep, AFarmWithoutRoomIsScheduledForAMoveUnderTheMoveRules) {
    struct Case {
        const char* name;
        std::uint8_t moving;
        std::int32_t pending_x;
        bool scheduled;
    };
    const Case cases[] = {
        {"moving free", 0, -1, true},           {"moving paid and affordable", 1, -1, true},
        {"moving forbidden", 2, -1, false},     {"another farm pending", 0, 30, false},
        {"the same farm pending", 0, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpkeepGame t;
        t.kontor(2, 5);
        Rules rules;
        rules.moving = c.moving;
        t.g.sim->rules = rules;
        t.put(kGrainFarm, 10, 20);
        CityPlan& plan = t.plan();
        plan.move_x = c.pending_x;
        // Row 20 goes with column 10 so that the mark names exactly this farm. In the other cases
        // the row is 5, which shows that a newly scheduled farm writes both values.
        plan.move_lack = c.pending_x == 10 ? 20 : 5;
        const Tile farm = t.e().tile(kIsland, 10, 20);
        EXPECT_EQ(t.e().move_farm_later(t.p(), t.city(), plan, farm, 10, 20), c.scheduled);
        if (c.scheduled) {
            EXPECT_EQ(plan.move_x, 10);
            EXPECT_EQ(plan.move_lack, 20);
        }
    }
    // The farm being moved already, and the woodcutter, which never moves.
    UpkeepGame t;
    t.put(kGrainFarm, 10, 20);
    t.put(kWoodcutter, 20, 20);
    t.p().search.move_x = 10;
    t.p().search.move_lack = 20;
    // Another farm is pending in the plan, yet the call still succeeds, because the farm at (10,
    // 20) is the one the search is already moving.
    t.plan().move_x = 3;
    EXPECT_TRUE(t.e().move_farm_later(t.p(), t.city(), t.plan(), t.e().tile(kIsland, 10, 20), 10, 20));
    // Cleared so that the woodcutter is refused for its kind and not because another farm is
    // pending.
    t.plan().move_x = -1;
    EXPECT_FALSE(t.e().move_farm_later(t.p(), t.city(), t.plan(), t.e().tile(kIsland, 20, 20), 20, 20));
    EXPECT_EQ(t.plan().move_x, -1);
}

TEST(Sweep, RelocatingAFarmPlansItsBuildAndMarksIt) {
    UpkeepTown t;
    t.put(kGrainFarm, 10, 20);
    t.plan().move_x = 10;
    t.plan().move_lack = 20;
    t.p().push_budget = 3;
    // The mark moves from the plan to the search, which frees the plan for the next farm. Task 13
    // and slot 3 are the grain slot's own, as in the definition test above, so the new farm is
    // built as an ordinary need.
    EXPECT_TRUE(t.e().relocate_farm(t.p(), t.city(), t.plan()));
    EXPECT_EQ(t.plan().move_x, -1);
    EXPECT_EQ(t.plan().move_lack, -1);
    EXPECT_EQ(t.p().search.move_x, 10);
    EXPECT_EQ(t.p().search.move_lack, 20);
    EXPECT_EQ(t.p().tasks, (std::vector<std::uint8_t>{13}));  // the grain farm's task
    EXPECT_EQ(t.p().search.slot, 3);
    // Nothing there: the mark is still cleared.
    t.plan().move_x = 30;
    t.plan().move_lack = 25;
    EXPECT_FALSE(t.e().relocate_farm(t.p(), t.city(), t.plan()));
    EXPECT_EQ(t.plan().move_x, -1);
}

// Three fishers whose food fills the store: one is pulled down when keeping
// it is worth its price.
TEST(Sweep, ASurplusProducerGoesWhenItsRunningCostOutweighsItsValue) {
    // The building's money cost is 1,200. At surplus, 120 x 10 = 1,200 reaches it and 120 x 9 =
    // 1,080 does not. With a full store the factor doubles: 240 x 5 = 1,200 reaches it and 240 x 4
    // = 960 does not.
    struct Case {
        const char* name;
        std::int32_t running;
        bool full_to_the_top;
        bool pulled;
    };
    const Case cases[] = {
        {"120 times the running cost reaches the value", 10, false, true},
        {"it does not", 9, false, false},
        {"doubly surplus: 240 times", 5, true, true},
        {"doubly surplus: not even", 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpkeepGame t(plain_rows(), {}, [&c](assets::BuildingTable& table) {
            type_of(table, kFisher).cost_money = 1200;
            // Entry 1 is the cost of a producer that is switched off; entry 0 is the cost while it
            // runs.
            type_of(table, kFisher).running_costs[1] = c.running;
        });
        t.kontor(2, 5);
        for (int k = 0; k < 3; ++k) {
            t.put(kFisher, 10 + k, 20);
            t.record_at(10 + k, 20);
        }
        t.city().capacity = 100 * 32;
        // Amounts are in 1/32 t, so the store takes 100 t. 80 t of food already counts as surplus,
        // and the full 100 t as doubly surplus.
        t.city().stock[t.g.game.buildings.food_ware] = c.full_to_the_top ? 100 * 32 : 80 * 32;
        // No survey runs here, so the count is set by hand to match the three fishers.
        // demolish_surplus lowers it itself, to 2, so that later decisions don't rely on a fisher
        // that is gone.
        t.plan().slots[31].built = 3;
        const Tile fisher = t.e().tile(kIsland, 10, 20);
        EXPECT_EQ(t.e().demolish_surplus(t.p(), t.city(), t.plan(), fisher, 10, 20), c.pulled);
        EXPECT_EQ(t.id_at(10, 20) == kFisher, !c.pulled);
        EXPECT_EQ(t.plan().slots[31].built, c.pulled ? 2 : 3);
    }
    // Two of them are never too many.
    UpkeepGame t;
    t.kontor(2, 5);
    t.put(kFisher, 10, 20);
    t.record_at(10, 20);
    t.city().capacity = 100 * 32;
    t.city().stock[t.g.game.buildings.food_ware] = 100 * 32;
    t.plan().slots[31].built = 2;
    EXPECT_FALSE(t.e().demolish_surplus(t.p(), t.city(), t.plan(), t.e().tile(kIsland, 10, 20), 10, 20));
}

}  // namespace
}  // namespace tavro::sim::ai
