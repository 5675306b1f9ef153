// A colony planned: the crops it could be for and their ranks, the plan
// with its reserved ship, the steps of wanting a colony, the ship chosen for
// it, and loading that ship at home; and the city limit and room tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/world/world.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/ai/town/colony_fixture.h"

namespace tavro::sim::colony_plan_test {
namespace {

using ai::ColonyChain;
using ai::Engine;
namespace town = fixture::town;
using namespace fixture::colony;
using Crops = std::vector<std::uint8_t>;

// These ids are given to building_type in add_chain_types and looked up again through t.type(...),
// so the expectations can name the exact building a chain should hold.
constexpr std::uint32_t kVineyard = 20670;      // alcohol from grapes
constexpr std::uint32_t kTobaccoFarm = 20671;   // tobacco from its crop
constexpr std::uint32_t kTobaccoWorks = 20672;  // tobacco goods from tobacco
constexpr std::uint8_t kTobacco = 6;
constexpr std::uint8_t kTobaccoCrop = 46;
constexpr std::uint8_t kSpiceCrop = 47;
constexpr std::uint8_t kSugarCrop = 48;
constexpr std::uint8_t kCottonCrop = 49;
constexpr std::uint8_t kCocoaCrop = 51;
// Differs from 0, which stands for no plan at all: colony_plan stores 255 when the candidate list
// is empty, and a chain asked for it has no entries.
constexpr std::uint8_t kNoCrop = 255;
constexpr std::uint32_t kCostly = 20673;  // 1 x 1, 50 gold a minute to run

// Leaves the other rules at their defaults, so a different result between the two AIs in these
// tests comes from this one switch.
Rules classic_rules() {
    Rules rules;
    rules.bugs.classic_ai = true;
    return rules;
}

// The producers of two colony chains, each with its running cost.
void add_chain_types(assets::BuildingTable& table) {
    // The table is moved into the builder and stays moved-from until b.table is moved back below,
    // so the loop over table.types has to come after that.
    fixture::TableBuilder b(std::move(table));
    const auto add = [&b](std::uint32_t id, std::uint8_t ware, std::uint8_t raw, std::int32_t cost) {
        assets::BuildingType t =
            fixture::building_type(id, 2, 2, ai::town_kind::kBuilding, fixture::kProdWorkshop);
        // ware is what the building makes and raw what it uses up. kTobacco is the ware of the
        // farm and the raw of the works, which is what joins the two into one chain of two
        // entries.
        t.ware = ware;
        t.raw = raw;
        // The upkeep figures expected later, such as 4 * 10 for grapes and 4 * 7 + 25 for tobacco,
        // are formed from this first running cost alone.
        t.running_costs[0] = cost;
        b.add(t);
    };
    add(kVineyard, kAlcohol, kGrapes, 10);
    add(kTobaccoFarm, kTobacco, kTobaccoCrop, 7);
    add(kTobaccoWorks, kTobaccoGoods, kTobacco, 25);
    table = std::move(b.table);
    // A tobacco plantation of the standard table comes first.
    for (assets::BuildingType& type : table.types) {
        // With the same cost of 7 on whichever matching farm the engine picks, the tobacco upkeep
        // comes out the same. The chain test therefore asks producer() for the farm instead of
        // naming kTobaccoFarm.
        if (type.ware == kTobacco && type.raw == kTobaccoCrop) type.running_costs[0] = 7;
    }
}

// --- the crops ---------------------------------------------------------------------

TEST(ColonyCandidates, TheHomeCitysUnmetDemandFirstThenWhatGrowsNowhereThenTheSlots) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table can capture nothing and must reach
        // whatever they change through the town they are handed.
        void (*change)(ColonyTown&);
        Crops expected;
    };
    // The lists are compared in full and in order, since the front entry is also what
    // choose_colony_crop has to return. The first row leaves the town untouched and is the base
    // the others vary.
    const Case cases[] = {
        {"the wares that run out soonest first: tobacco goods and spices have no stock",
         [](ColonyTown&) {},
         {kTobaccoCrop, kSpiceCrop, kGrapes, kSugarCrop, kCocoaCrop, kCottonCrop}},
        {"rows of equal keys keep the table's order",
         [](ColonyTown& t) { t.stock(kAlcohol) = 0; },
         {kGrapes, kSugarCrop, kTobaccoCrop, kSpiceCrop, kCocoaCrop, kCottonCrop}},
        {"the last crop is never listed",
         [](ColonyTown& t) { t.s().last_crop = kTobaccoCrop; },
         {kSpiceCrop, kGrapes, kSugarCrop, kCocoaCrop, kCottonCrop}},
        {"a crop the player grows skips its row; its slot adds it last",
         [](ColonyTown& t) { make_fertile(t.w().islands[town::kIsland], {kTobaccoCrop}); },
         {kSpiceCrop, kGrapes, kSugarCrop, kCocoaCrop, kCottonCrop, kTobaccoCrop}},
        {"pioneers alone: only the drink their ascent asks for is short",
         [](ColonyTown& t) {
             // With nobody in the two higher classes, tobacco goods and spices lose their lead
             // from the first row and the two alcohol crops, grapes and sugar, move to the front.
             t.city().residents = {200, 0, 0};
         },
         {kGrapes, kSugarCrop, kSpiceCrop, kTobaccoCrop, kCocoaCrop, kCottonCrop}},
        {"without a home city no demand is asked",
         [](ColonyTown& t) { t.p().has_home = false; },
         {kSpiceCrop, kTobaccoCrop, kGrapes, kCocoaCrop, kCottonCrop, kSugarCrop}},
        {"the classic AI asks no demand",
         [](ColonyTown& t) { t.s().last_crop = kGrapes; },
         {kSpiceCrop, kTobaccoCrop, kCocoaCrop, kCottonCrop, kSugarCrop}},
        {"every crop grown: the slots not built, late ones at level 3 and above",
         [](ColonyTown& t) {
             // With the six crops growing at home the demand rows are skipped, so what remains in
             // the list comes from the slots alone.
             make_fertile(t.w().islands[town::kIsland], {46, 47, 48, 49, 50, 51});
             // Slot 15 is the one that adds spices: marked built here it leaves them out, while in
             // the next row, where it is not built, they head the list.
             t.p().built_slots[15] = true;
         },
         {kTobaccoCrop, kGrapes, kCocoaCrop, kCottonCrop, kSugarCrop}},
        {"below level 3 the late slots wait",
         [](ColonyTown& t) {
             make_fertile(t.w().islands[town::kIsland], {46, 47, 48, 49, 50, 51});
             // Lowers the level the engine reads. Cotton and sugar, the late slots of the row
             // above, then drop out and the four early ones are left.
             t.w().players[town::kComputer].unlocked[0] = 0;
         },
         {kSpiceCrop, kTobaccoCrop, kGrapes, kCocoaCrop}},
        {"while cities are not surveyed every slot counts as built",
         [](ColonyTown& t) {
             make_fertile(t.w().islands[town::kIsland], {46, 47, 48, 49, 50, 51});
             // Leads to the one empty list in the table, the case in which the crop chosen below
             // has to be 0.
             t.p().city_count = 1;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rules are picked by the wording of the case: the word "classic" in a name switches
        // the classic AI on, so it has to stay in that row's name and out of the others.
        const bool classic = std::string(c.what).find("classic") != std::string::npos;
        ColonyTown t(classic ? classic_rules() : Rules{});
        c.change(t);
        EXPECT_EQ(t.e().colony_candidates(t.p()), c.expected);
        // front() on an empty vector is undefined, so the empty list is handled first; the engine
        // answers it with crop 0.
        EXPECT_EQ(t.e().choose_colony_crop(t.p()), c.expected.empty() ? 0 : c.expected.front());
    }
}

// The first entry of a chain is the plantation, counted once per field; a workshop that refines
// its ware follows as a second entry. The upkeep is the sum of count times running cost over the
// entries.
TEST(ColonyChain, ThePlantationsFieldsAndTheirWorkshopCostAMinute) {
    ColonyTown t(Rules{}, add_chain_types);
    const std::int64_t fields = Engine::colony_fields(t.p().top_stage);
    // An ASSERT, because the worked sums below have this 4 written into them: 4 * 10 = 40 for
    // grapes, 4 * 7 + 25 = 53 for tobacco.
    ASSERT_EQ(fields, 4);
    const ColonyChain grapes = t.e().colony_chain(t.p(), kGrapes);
    ASSERT_EQ(grapes.size, 1u);
    EXPECT_EQ(grapes.entries[0].type, &t.type(kVineyard));
    EXPECT_EQ(grapes.entries[0].count, fields);
    EXPECT_EQ(t.e().chain_upkeep(t.p(), kGrapes), 4 * 10);
    const ColonyChain tobacco = t.e().colony_chain(t.p(), kTobaccoCrop);
    ASSERT_EQ(tobacco.size, 2u);
    EXPECT_EQ(tobacco.entries[0].type, t.e().producer(kTobacco, kTobaccoCrop));
    EXPECT_EQ(tobacco.entries[1].type, &t.type(kTobaccoWorks));
    EXPECT_EQ(t.e().chain_upkeep(t.p(), kTobaccoCrop), 4 * 7 + 25);
    // A producer the table lacks leaves its entry without a building.
    const ColonyChain spices = t.e().colony_chain(t.p(), kSpiceCrop);
    // The entry is still counted although its type is null, so code that walks a chain has to test
    // the type before reading its cost. Such an entry adds 0 to the upkeep.
    ASSERT_EQ(spices.size, 1u);
    EXPECT_EQ(spices.entries[0].type, nullptr);
    EXPECT_EQ(t.e().chain_upkeep(t.p(), kSpiceCrop), 0);
    EXPECT_EQ(t.e().colony_chain(t.p(), kNoCrop).size, 0u);
}

// --- the rank --------------------------------------------------------------------------

TEST(ColonyRank, NoHomeCityRanksNothing) {
    ColonyTown t(Rules{}, add_chain_types);
    // The chain types are in the table and grapes would otherwise have a rank, so the 0 comes from
    // the missing home city and not from a missing producer.
    t.p().has_home = false;
    EXPECT_EQ(t.e().colony_rank(t.p(), kGrapes), 0);
}

// The rank is the sum of two gains, taxes from houses that move up a class and taxes from new
// land, less the upkeep of the chain. Without an island for the crop the land part falls away.
TEST(ColonyRank, ACropThatGrowsNowhereGainsOnlyTheUpgradeLessTheChain) {
    ColonyTown t(Rules{}, add_chain_types);
    // The plan's land and this built count form the ratio by which free tiles are turned into
    // houses, 20 to every 1000 tiles. The next test uses it for its income.
    t.plan().land = 1000;
    t.plan().slots[9].built = 20;
    // Citizens lack spices: two of their three other goods are in store, so
    // two thirds of the settlers' 16 houses move up, each paying 60 for 18.
    EXPECT_EQ(t.e().colony_upgrade(t.city(), kTobaccoCrop), (60 - 18) * 10);
    // Checked on its own so that the rank below can be read as upgrade less upkeep: 420 - 53 =
    // 367, with no income from land in it.
    EXPECT_FALSE(t.e().colony_island(t.p(), t.city(), kTobaccoCrop));
    EXPECT_EQ(t.e().colony_rank(t.p(), kTobaccoCrop), (60 - 18) * 10 - (4 * 7 + 25));
}

// Here both gains are present. The expected income is rebuilt step by step from the free land, so
// the test still holds if the fixture's island changes size.
TEST(ColonyRank, TheNearestFertileIslandsLandBringsTheTaxesOfTheClassThatLacksNothing) {
    ColonyTown t(Rules{}, add_chain_types);
    t.plan().land = 1000;
    t.plan().slots[9].built = 20;
    ASSERT_EQ(t.e().colony_island(t.p(), t.city(), kGrapes), kFertileIsland);
    const std::uint32_t free = t.e().free_land(kFertileIsland, 255, nullptr);
    // The crop's own fields come off the free land first, four of them at colony_luxury_tiles()
    // each; houses can stand only on what is left.
    const std::uint32_t left = free - 4 * t.w().balance.colony_luxury_tiles();
    // The figures below are worked out for land that reaches this bound, so the test stops here if
    // the island no longer does.
    ASSERT_GE(left, t.w().balance.colony_below_land());
    // Settlers lack nothing once alcohol is the colony's; citizens lack tobacco goods.
    const std::int64_t income = std::int64_t{18} * (20 * left / 1000);
    // Comes to 1200. The rank then takes off 40, the upkeep of four vineyards at 10 each.
    const std::int64_t upgrade = (18 - 6) * 100;
    EXPECT_EQ(t.e().colony_income(t.p(), t.city(), kGrapes, kFertileIsland), income);
    EXPECT_EQ(t.e().colony_rank(t.p(), kGrapes), upgrade + income - 40);
    // Unexplored under the own AI, or held by the player, the island gives nothing.
    t.w().islands[kFertileIsland].explored.clear();
    EXPECT_FALSE(t.e().colony_island(t.p(), t.city(), kGrapes));
    // With the island gone from consideration the income term vanishes and 1200 - 40 = 1160
    // remains, so the crop is still ranked, only lower.
    EXPECT_EQ(t.e().colony_rank(t.p(), kGrapes), upgrade - 40);
}

// A wrapped sum could turn negative and put the most rewarding crop last, so the rank has to stop
// at the largest 64-bit value.
TEST(ColonyRank, ExtremeTaxesHoldTheRankAtTheTopInsteadOfWrapping) {
    ColonyTown t(Rules{}, [](assets::BuildingTable& table) {
        // Multiplied together, 2^28 for the tax, 2^28 per house and 200000 residents come to about
        // 1.4e22, far beyond the 9.2e18 a signed 64-bit number can hold.
        table.classes[1].tax = 1u << 28;
        table.classes[1].max_per_house = 1u << 28;
    });
    t.city().residents = {200000, 100, 50};
    EXPECT_EQ(t.e().colony_rank(t.p(), kGrapes), std::numeric_limits<std::int64_t>::max());
}

// --- the plan --------------------------------------------------------------------------

struct Planned : ColonyTown {
    // Sets the same land and house count as the rank tests, so the ranks worked out there carry
    // over and grapes come out best.
    Planned() : ColonyTown(Rules{}, add_chain_types) {
        long_after_the_last();
        plan().land = 1000;
        plan().slots[9].built = 20;
    }
    // The clock is set before the call because the planner acts once per game time; a repeated
    // time makes the call do nothing. With active true a plan may be started, with false an
    // existing one is merely kept or dropped.
    void plan_at(std::uint64_t time, bool active) {
        w().time_ms = time;
        e().colony_plan(p(), active);
    }
};

// Walks one plan through its life: started at time 0, skipped when the time repeats, chosen anew
// at 10, kept by the round at 20, and left without its ship at 30.
TEST(ColonyPlan, ChoosesTheBestCropAndKeepsTheShipWhileTheLoadIsInStore) {
    Planned t;
    const std::uint8_t best = kGrapes;  // the upgrade of alcohol outweighs the others
    t.plan_at(0, true);
    EXPECT_EQ(t.s().colony_crop, best);
    // A stored 0 means that no plan is running, as the dropped plan in the next test shows, so a
    // plan started at time 0 has to be stamped 1.
    EXPECT_EQ(t.s().colony_since, 1u) << "game time 0 counts as 1";
    EXPECT_EQ(t.s().colony_ship, t.ship_id);
    // Once per game time.
    t.s().colony_crop = 0;
    // The crop was wiped by hand just before. Finding it still 0 shows that the second call at the
    // same time left before choosing anything.
    t.plan_at(0, true);
    EXPECT_EQ(t.s().colony_crop, 0);
    t.plan_at(10, true);
    EXPECT_EQ(t.s().colony_crop, best);
    EXPECT_EQ(t.s().colony_since, 10u);
    // The logistics round keeps a plan whose crop is still affordable.
    t.plan_at(20, false);
    EXPECT_EQ(t.s().colony_crop, best);
    // Still 10 and not 20: keeping a plan must not restart its clock.
    EXPECT_EQ(t.s().colony_since, 10u);
    EXPECT_EQ(t.s().colony_ship, t.ship_id);
    // Without the load in store the ship goes back to work.
    t.stock(kWood) = 0;
    t.plan_at(30, false);
    EXPECT_EQ(t.s().colony_crop, best);
    // Only the reservation is given up. The crop stays planned, so a ship can be reserved again
    // once the wood is back.
    EXPECT_EQ(t.s().colony_ship, 0u);
}

// Dropping a plan clears its three fields together, the crop, the start time and the ship, so no
// ship stays reserved for a plan that is gone.
TEST(ColonyPlan, DropsThePlanWhenNothingIsAffordableOrTheRoundAloneWouldStartOne) {
    Planned t;
    t.plan_at(0, true);
    ASSERT_EQ(t.s().colony_crop, kGrapes);
    t.gold() = 0;
    t.plan_at(10, false);
    EXPECT_EQ(t.s().colony_crop, 0);
    EXPECT_EQ(t.s().colony_since, 0u);
    EXPECT_EQ(t.s().colony_ship, 0u);
    // The round alone starts no plan.
    t.gold() = kColonyGold;
    // The gold is back, yet active is false, so the planner may look after a plan but not begin
    // one; the crop remains 0.
    t.plan_at(20, false);
    EXPECT_EQ(t.s().colony_crop, 0);
}

TEST(ColonyPlan, WithoutCandidatesAColonyWithoutACropIsRanked) {
    Planned t;
    // Growing the six crops at home skips the demand rows, and the slots marked built on the next
    // line take away the rest, so both sources of candidates are closed.
    make_fertile(t.w().islands[town::kIsland], {46, 47, 48, 49, 50, 51});
    for (const std::uint8_t slot : {15, 21, 13, 17, 11, 29}) t.p().built_slots[slot] = true;
    ASSERT_TRUE(t.e().colony_candidates(t.p()).empty());
    t.plan_at(0, true);
    // 255 rather than 0: there is a plan, but one for a colony with no crop of its own.
    EXPECT_EQ(t.s().colony_crop, kNoCrop);
}

TEST(ColonyPlan, WaitsWhileASettlementRunsAndForgetsAShipItLost) {
    Planned t;
    t.plan_at(0, true);
    ASSERT_EQ(t.s().colony_ship, t.ship_id);
    t.s().active = true;
    // Grapes are what the planner would pick here, so a crop it would not choose shows plainly
    // whether the plan was touched while the settlement runs.
    t.s().colony_crop = kCocoaCrop;
    // The ownership test has to come before the early return for a running settlement; otherwise
    // the reservation would outlive the loss of the ship.
    t.ship().owner = 0;
    t.plan_at(10, true);
    EXPECT_EQ(t.s().colony_ship, 0u) << "the ship changed hands";
    EXPECT_EQ(t.s().colony_crop, kCocoaCrop) << "the running settlement keeps its plan";
}

// A reserved ship ties the planner to its crop. This keeps the plan from swinging between crops of
// close rank while the ship is already set aside.
TEST(ColonyPlan, ANewBestCropKeepsTheReservedShipOfTheOldOneWhileItStaysAffordable) {
    Planned t;
    t.plan_at(0, true);
    ASSERT_EQ(t.s().colony_crop, kGrapes);
    // Another crop is now ahead but the planned one is still affordable.
    t.s().colony_crop = kSpiceCrop;
    t.plan_at(10, true);
    EXPECT_EQ(t.s().colony_crop, kSpiceCrop);
    EXPECT_EQ(t.s().colony_ship, t.ship_id);
    // Without a reserved ship the best crop takes over.
    t.s().colony_ship = 0;
    t.plan_at(20, true);
    EXPECT_EQ(t.s().colony_crop, kGrapes);
    EXPECT_EQ(t.s().colony_since, 20u);
}

// --- wanting a colony ---------------------------------------------------------------------

struct Wanting : ColonyTown {
    explicit Wanting(bool classic = false) : ColonyTown(classic ? classic_rules() : Rules{}) {
        long_after_the_last();
        // Records the orders the engine gives so that tests can check them. The lambda keeps a
        // pointer to this object, so a Wanting must stay where it was built and not be copied or
        // moved.
        e().order_watch = [this](const Command& order, const CommandResult&) {
            if (const auto* o = std::get_if<ShipOrder>(&order)) sails.push_back(*o);
            if (const auto* c = std::get_if<CargoTransfer>(&order)) transfers.push_back(*c);
        };
    }
    // A second city of the computer on the island.
    void second_city() {
        std::vector<City> cities = w().cities;
        City c = fixture::make_city(town::kIsland, 2, town::kComputer);
        c.stock.assign(64, 0);
        cities.push_back(c);
        w().set_cities(cities);
    }
    std::vector<ShipOrder> sails;
    std::vector<CargoTransfer> transfers;
};

// Without any change the call succeeds, as the row with the empty lambda shows. Each failing row
// therefore spoils something in a town that would otherwise send its ship.
TEST(WantColony, EachStepInTurn) {
    struct Case {
        const char* what;
        bool classic;
        void (*change)(Wanting&);
        bool result;
        std::uint32_t ship;  // the settling ship afterwards: 1 the sloop
    };
    const Case cases[] = {
        {"no further cities for the player", false,
         [](Wanting& t) { t.w().players[town::kComputer].no_further_cities = true; }, false, 0},
        {"a minute after the last settlement ended", false, [](Wanting& t) { t.s().changed_at = -59'999; },
         false, 0},
        {"a settling ship and too little gold for a colony", false,
         [](Wanting& t) {
             t.s().ship = t.ship_id;
             // One gold below the sum needed. The settling ship is expected to remain set although
             // the call fails, so the wait for money does not lose it.
             t.gold() = t.e().colony_money(t.p()) - 1;
         },
         false, 1},
        {"the classic AI poor with two cities", true,
         [](Wanting& t) {
             t.second_city();
             t.city().residents = {0, 0, 0};
             t.gold() = 15000;
         },
         false, 0},
        {"a settlement whose ship sails on", false,
         [](Wanting& t) {
             t.s().active = true;
             // Together with active this is the stage where nothing is left to decide until the
             // ship arrives, so the call answers false.
             t.s().sailing = true;
         },
         false, 0},
        {"the city limit reached", false,
         [](Wanting& t) {
             for (int i = 0; i < 3; ++i) t.second_city();
         },
         false, 0},
        {"a second city within twenty minutes of the last settlement", false,
         [](Wanting& t) {
             t.second_city();
             // One millisecond short of twenty minutes, which is 1,200,000 ms; the clock of the
             // fixture stands at 0, so earlier times are negative.
             t.s().changed_at = -1'199'999;
         },
         false, 0},
        {"every wanted crop grows and no room is wanted", false,
         [](Wanting& t) { make_fertile(t.w().islands[town::kIsland], {kGrapes}); }, false, 0},
        {"no crop affordable", false, [](Wanting& t) { t.gold() = 0; }, false, 0},
        {"no free ship", false, [](Wanting& t) { t.ship().hold = true; }, false, 0},
        {"no load in store", false, [](Wanting& t) { t.stock(kWood) = 0; }, false, 0},
        {"the ship goes home to load", false, [](Wanting&) {}, true, 1},
        {"the classic ship goes home at once", true, [](Wanting& t) { t.stock(kWood) = 0; }, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wanting t(c.classic);
        c.change(t);
        // Mode 0 with both flags off is the plain request; the flags and mode 2 have a test of
        // their own further down.
        EXPECT_EQ(t.e().want_colony(t.p(), 0, false, false), c.result);
        EXPECT_EQ(t.s().ship, c.ship == 0 ? 0 : t.ship_id);
    }
}

// The settlement opens over several calls, each doing one step: send the ship home, order the
// load, find it aboard and open the settlement, then hand over to the choice of an island.
TEST(WantColony, TheShipSentHomeLoadsThereAndOpensTheSettlement) {
    Wanting t;
    t.ship().x = 30;  // away from the Kontor
    ASSERT_TRUE(t.e().want_colony(t.p(), 0, false, false));
    EXPECT_EQ(t.s().ship, t.ship_id);
    // Time 0 is stored as 1 here too, because 0 in this field means that no loading is under way,
    // as the end of the test expects.
    EXPECT_EQ(t.s().load_started, 1u);
    EXPECT_FALSE(t.s().load_mode);
    ASSERT_EQ(t.sails.size(), 1u);
    EXPECT_EQ(t.sails[0].target, city_target(town::kIsland, 0));
    // At home: the next step loads, the one after finds the load aboard.
    t.ship().x = kAtKontorX;
    // The test moves the ship by hand, so its target has to be cleared as well; with one still set
    // it would count as under way.
    t.ship().target = Target{};
    t.w().time_ms = 10;
    EXPECT_TRUE(t.e().want_colony(t.p(), 0, false, false));
    ASSERT_EQ(t.transfers.size(), 3u);
    for (const CargoTransfer& c : t.transfers) {
        EXPECT_TRUE(c.to_ship);
        // Two thirds of the classic 960, which is what colony_load gives the own AI: 960 * 2 / 3 =
        // 640.
        EXPECT_EQ(c.amount, 640u);
        EXPECT_EQ(c.slot, 255);
    }
    // Ordering the load does not open the settlement in the same call; that waits for the next
    // call, which checks what the ship carries.
    EXPECT_FALSE(t.s().active);
    t.w().time_ms = 20;
    EXPECT_TRUE(t.e().want_colony(t.p(), 0, false, false));
    EXPECT_TRUE(t.s().active);
    EXPECT_EQ(t.s().crop, kGrapes);
    EXPECT_EQ(t.s().need, Engine::kColonyNeed);
    // Back to 0, so the loading step is not taken up again once the settlement has begun.
    EXPECT_EQ(t.s().load_started, 0u);
    // While the settlement runs the island choice takes over.
    EXPECT_TRUE(t.e().want_colony(t.p(), 0, false, false));
    EXPECT_FALSE(t.p().tasks.empty());
    EXPECT_EQ(t.p().tasks.back(), Engine::kSettleArea);
}

TEST(WantColony, ForceAndRoomLookPastTheCropsGrown) {
    Wanting t;
    make_fertile(t.w().islands[town::kIsland], {kGrapes});
    EXPECT_FALSE(t.e().want_colony(t.p(), 0, false, false));
    // The same town refuses the plain request on the line above, so the flag alone makes the
    // difference.
    EXPECT_TRUE(t.e().want_colony(t.p(), 0, true, false));
    // Mode 2 also looks for tobacco and spices.
    Wanting u;
    make_fertile(u.w().islands[town::kIsland], {kGrapes});
    EXPECT_TRUE(u.e().want_colony(u.p(), 2, false, false));
}

TEST(PrepareColonyShip, TheClassicGiftsComeOnlyWhenBehindAndNotThreatened) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        Wanting t(classic);
        t.s().ship = t.ship_id;
        // With no wood in store, whatever is there after the call can only be the gift.
        t.stock(kWood) = 0;
        // The person's city is far larger.
        City& person = *t.w().city(town::kIsland, 1);
        person.residents = {100000};
        // The gift depends on this, so it is checked first; without it a classic run could fail
        // for reasons that have nothing to do with the gift.
        ASSERT_TRUE(t.e().behind(t.p()));
        const std::uint32_t gift = static_cast<std::uint32_t>(t.e().cheats().colony_wood) * 32;
        EXPECT_TRUE(t.e().prepare_colony_ship(t.p(), kGrapes, false));
        // Stock never goes above what the city can hold, so a gift larger than the capacity is cut
        // to it. The own AI gets none and its wood stays at 0.
        EXPECT_EQ(t.stock(kWood), classic ? std::min(gift, t.city().capacity) : 0u);
        EXPECT_EQ(t.transfers.empty(), classic) << "without a gift the ship loads";
    }
}

// --- the ship ------------------------------------------------------------------------------

TEST(ColonyShipCandidate, TheFreeShipWithTheFewestCannonsBelow25) {
    struct Case {
        const char* what;
        void (*change)(Wanting&, Ship& second);
        int expected;  // 0 none, 1 the fixture's sloop, 2 the second ship
    };
    const Case cases[] = {
        {"fewest cannons", [](Wanting&, Ship&) {}, 2},
        {"the first of equal ones", [](Wanting& t, Ship&) { t.ship().cannons = 3; }, 1},
        {"a held ship is passed over", [](Wanting&, Ship& second) { second.hold = true; }, 1},
        {"so is one with the white flag", [](Wanting&, Ship& second) { second.white_flag = true; }, 1},
        {"and one on a mission", [](Wanting& t, Ship& second) { Engine::note(t.p(), second.id).mission = 3; },
         1},
        {"a ship on its way is busy", [](Wanting&, Ship& second) { second.target.kind = 1; }, 1},
        {"unless it runs a supply route",
         [](Wanting& t, Ship& second) {
             second.route_active = true;
             // The route alone would bar the ship, as the next row shows; the supply_run mark in
             // the player's note is what makes it free to take.
             Engine::note(t.p(), second.id).supply_run = true;
         },
         2},
        {"a route of its own keeps it", [](Wanting&, Ship& second) { second.route_active = true; }, 1},
        {"25 cannons are too many",
         [](Wanting& t, Ship& second) {
             // The limit itself is out: 25 is already too many and 30 all the more, so no ship is
             // found and the answer is 0.
             t.ship().cannons = 25;
             second.cannons = 30;
         },
         0},
        {"the settling ship first", [](Wanting& t, Ship&) { t.s().ship = t.ship_id; }, 1},
        {"then the planned one", [](Wanting& t, Ship&) { t.s().colony_ship = t.ship_id; }, 1},
        {"not while it is held",
         [](Wanting& t, Ship&) {
             t.s().colony_ship = t.ship_id;
             // A reservation gives no right to a ship that is held. The search then goes on as
             // usual and finds the second ship.
             t.ship().hold = true;
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wanting t;
        t.ship().cannons = 5;
        t.w().add_ship(fixture::sloop_with(town::kComputer, {0, 0}, 3, kAtKontorX + 1, kAtKontorY));
        // The id is given out when the ship is added, so it is read back from the end of the list
        // and the ship is then looked up by it.
        const std::uint32_t second = t.w().ships.back().id;
        c.change(t, *t.w().ship(second));
        const std::uint32_t expected = c.expected == 0 ? 0 : c.expected == 1 ? t.ship_id : second;
        EXPECT_EQ(t.e().colony_ship_candidate(t.p()), expected);
    }
}

// --- loading ----------------------------------------------------------------------------

TEST(LoadColonyShip, TheOwnAiIsDoneAtNinetyPercent) {
    struct Case {
        bool classic;
        std::uint32_t wood;
        bool done;
    };
    // Both sides of each limit: 90 percent of 640 is 576, so 575 falls short, while the classic AI
    // wants the full 960 and is not content with 959.
    const Case cases[] = {{false, 576, true}, {false, 575, false}, {true, 959, false}, {true, 960, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wood) + (c.classic ? " classic" : " own"));
        Wanting t(c.classic);
        const std::uint32_t h = c.classic ? 960 : 640;
        // Only the wood varies. Tools and bricks are full, so the wood alone decides whether the
        // load is done, and the cloth in between is cargo that does not belong to a colony.
        t.ship().cargo = {
            {kWood, c.wood, 0, 0}, {kTools, h, 0, 0}, {town::kCloth, 32, 0, 0}, {kBricks, h, 0, 0}};
        EXPECT_EQ(t.e().load_colony_ship(t.p(), t.city(), t.ship(), false, kGrapes), c.done);
        EXPECT_EQ(t.s().active, c.done);
        EXPECT_EQ(t.transfers.size(), c.done ? 0u : 1u);
        if (!c.done) {
            EXPECT_EQ(t.transfers[0].ware, kWood);
            // The own AI orders just what is missing, 640 - 575 = 65. The classic AI asks for 160
            // even though a single unit is missing.
            EXPECT_EQ(t.transfers[0].amount, c.classic ? 160u : h - c.wood);
        }
        // The own AI unloads what is not for the colony.
        EXPECT_EQ(t.ship().cargo[2].ware, c.classic ? town::kCloth : 0);
    }
}

TEST(LoadColonyShip, ShortStockLoadsWhatThereIsUnderTheOwnAiOnly) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        Wanting t(classic);
        t.stock(kWood) = 100;  // below the 480 the city keeps first
        t.stock(kBricks) = 0;
        // Four empty slots, so nothing aboard counts toward the load and each ware in stock has to
        // be ordered.
        t.ship().cargo = {{}, {}, {}, {}};
        EXPECT_FALSE(t.e().load_colony_ship(t.p(), t.city(), t.ship(), false, kGrapes));
        std::vector<std::uint8_t> wares;
        for (const CargoTransfer& c : t.transfers) wares.push_back(c.ware);
        // Bricks are missing from both lists because there are none. Wood is below what the city
        // keeps, so the classic AI leaves it alone while the own AI takes it.
        const std::vector<std::uint8_t> expected =
            classic ? std::vector<std::uint8_t>{kTools} : std::vector<std::uint8_t>{kWood, kTools};
        EXPECT_EQ(wares, expected);
        // With the food mode food goes instead of bricks.
        t.transfers.clear();
        t.stock(kFood) = 1000;
        EXPECT_FALSE(t.e().load_colony_ship(t.p(), t.city(), t.ship(), true, kGrapes));
        ASSERT_FALSE(t.transfers.empty());
        EXPECT_EQ(t.transfers.back().ware, kFood);
        EXPECT_EQ(t.transfers.back().amount, classic ? 96u : 320u);
    }
}

TEST(ContinueColonyLoad, SendsTheShipHomeThenLoadsItThere) {
    Wanting t;
    t.s().ship = t.ship_id;
    // Any value other than 0 marks a loading in progress, which is what this call picks up again.
    t.s().load_started = 5;
    t.ship().x = 30;
    t.e().continue_colony_load(t.p());
    ASSERT_EQ(t.sails.size(), 1u);
    EXPECT_TRUE(t.transfers.empty());
    t.ship().x = kAtKontorX;
    t.ship().target = Target{};
    t.e().continue_colony_load(t.p());
    EXPECT_EQ(t.transfers.size(), 3u);
    // The third call gives no new cargo order that the test looks for; it finds the load aboard
    // and opens the settlement.
    t.e().continue_colony_load(t.p());
    EXPECT_TRUE(t.s().active);
    // Nothing under the classic AI.
    Wanting classic(true);
    classic.s().ship = classic.ship_id;
    classic.s().load_started = 5;
    classic.e().continue_colony_load(classic.p());
    EXPECT_TRUE(classic.transfers.empty());
}

// --- the load and the deficit ----------------------------------------------------------------

TEST(ColonyLoad, TheClassicAiTakesTheAmountTheOwnTwoThirdsRoundedDown) {
    struct Case {
        std::uint32_t amount;
        std::uint32_t own;
    };
    // Twice the amount divided by 3, rounded down: 1 gives 2 / 3 = 0 and 640 gives 1280 / 3 = 426.
    // In 32 bits the doubling in the last row would wrap and give 1,431,655,764.
    const Case cases[] = {{0, 0},
                          {1, 0},
                          {2, 1},
                          {3, 2},
                          {640, 426},
                          {1600, 1066},
                          {0xFFFFFFFFu, 2'863'311'530u}};  // formed in 64 bits
    ColonyTown own;
    ColonyTown classic(classic_rules());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(own.e().colony_load(c.amount), c.own);
        EXPECT_EQ(classic.e().colony_load(c.amount), c.amount);
    }
}

// Cities of the computer on the small islands beside the home city, each
// with `costly` running workshops.
struct Deficits : ColonyTown {
    explicit Deficits(bool classic)
        : ColonyTown(classic ? classic_rules() : Rules{}, [](assets::BuildingTable& table) {
              fixture::TableBuilder b(std::move(table));
              assets::BuildingType t =
                  fixture::building_type(kCostly, 1, 1, ai::town_kind::kBuilding, fixture::kProdWorkshop);
              t.ware = 6;
              // The first cost is the one the expected deficits rest on: two running workshops in
              // a city without residents lose 100, three lose 150.
              t.running_costs = {50, 10};
              b.add(t);
              table = std::move(b.table);
          }) {}
    // The minutes are the age of the city in its ledger, which decides whether the own AI counts
    // it; the cases pass 100 for an old city and 0 for a young one.
    void add(std::uint16_t island, std::uint8_t owner, std::uint32_t residents, std::uint32_t costly,
             std::uint32_t minutes) {
        City c = fixture::make_city(island, 0, owner);
        c.residents = {residents};
        w().add_city(c);
        w().city(island, 0)->ledger.minutes = minutes;
        for (std::uint32_t i = 0; i < costly; ++i) {
            // The workshops stand side by side in row 1. They are 1 x 1, so stepping x by one is
            // enough to keep them from overlapping.
            const auto x = static_cast<std::uint16_t>(i);
            EXPECT_TRUE(w().islands[island].map.build(*table().by_id(kCostly), x, 1, 0, 0, owner, 0).ok());
            // Building on the map is only half of it: the production record carries the in_use and
            // on flags that mark the workshop as running, and its position has to match the
            // building's.
            Production prod;
            prod.island = island;
            prod.x = x;
            prod.y = 1;
            prod.in_use = 1;
            prod.on = 1;
            w().set_production(prod);
        }
    }
    const assets::BuildingTable& table() { return g.game.buildings; }
};

// The average is taken over the losing cities alone. A city that earns is left out and does not
// pull the figure down, so 100 beside an earning city stays 100 and does not become 50.
TEST(ColonyDeficit, TheAverageLossOfTheOlderCitiesThatLoseBesideTheHome) {
    constexpr std::uint32_t kOld = 100;
    constexpr std::uint32_t kYoung = 0;
    struct Case {
        const char* what;
        void (*cities)(Deficits&);
        std::int64_t own;
        std::int64_t classic;
    };
    const Case cases[] = {
        {"the home city alone", [](Deficits&) {}, 0, 0},
        {"one losing 100", [](Deficits& t) { t.add(0, town::kComputer, 0, 2, kOld); }, 100, 100},
        {"losing 100 and 50 average 75",
         [](Deficits& t) {
             t.add(0, town::kComputer, 0, 2, kOld);
             t.add(1, town::kComputer, 0, 1, kOld);
         },
         75, 75},
        {"one whose taxes pay its 50 is not counted",
         [](Deficits& t) {
             t.add(0, town::kComputer, 0, 2, kOld);
             t.add(1, town::kComputer, 1000, 1, kOld);
             // Confirms that the taxes of 1000 residents really cover the workshop; otherwise the
             // row would test a second losing city instead.
             EXPECT_GT(tax_income(*t.w().city(1, 0), t.table()), 50);
         },
         100, 100},
        {"a young colony counts under the classic AI only",
         [](Deficits& t) {
             t.add(0, town::kComputer, 0, 1, kOld);
             // Loses 150 beside the older city's 50. The classic AI averages both to 100, while
             // the own AI passes over the young one and stays at 50.
             t.add(1, town::kComputer, 0, 3, kYoung);
         },
         50, 100},
        {"a young colony alone", [](Deficits& t) { t.add(1, town::kComputer, 0, 3, kYoung); }, 0, 150},
        {"another player's losing city", [](Deficits& t) { t.add(0, 0, 0, 2, kOld); }, 0, 0},
        {"the home city losing is skipped",
         [](Deficits& t) {
             t.add(0, town::kComputer, 0, 2, kOld);
             // Makes the losing city the home. The town city is now an ordinary one, but it earns,
             // so neither adds to the deficit.
             t.p().home_island = 0;
         },
         0, 0},
    };
    for (const Case& c : cases) {
        for (const bool classic : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (classic ? ", classic AI" : ", own AI"));
            Deficits t(classic);
            c.cities(t);
            // The town city earns, so that moving the home away from it adds no loss.
            ASSERT_GT(tax_income(t.city(), t.table()), running_cost(t.w(), t.table(), t.city()));
            EXPECT_EQ(t.e().colony_deficit(t.p()), classic ? c.classic : c.own);
        }
    }
}

// --- limits and room ------------------------------------------------------------------------

TEST(CityLimit, TheNonTinyIslandsPerPlayerWithinTheLevelsBounds) {
    struct Case {
        std::size_t islands;
        std::uint8_t level;
        bool more_cities;
        std::uint32_t limit;
    };
    // Four of the five players are not defeated, so 30 islands give 30 / 4 = 7. Ten give 2, raised
    // to the lower bound of 4; sixty give 15, cut to 6 at level 0 and to 12 at levels 3 and 9.
    // Without the rule for more cities the limit is 4.
    const Case cases[] = {{30, 1, true, 7},  {10, 1, true, 4},  {60, 0, true, 6},
                          {60, 3, true, 12}, {60, 9, true, 12}, {60, 3, false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.islands) + " islands, level " + std::to_string(c.level));
        Rules rules;
        rules.computer_cities = c.more_cities;
        fixture::AiGame g(
            {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer),
             fixture::make_player(PlayerKind::computer), fixture::make_player(PlayerKind::computer),
             fixture::make_player(PlayerKind::computer, 0, PlayerState::defeated)},
            rules, 0, [&c](fixture::Game& game) {
                // This field is where city_limit gets the level from, so it has to be set before
                // the engine is asked.
                game.world.drought_level = c.level;
                EXPECT_TRUE(game.world.resize(200, 200, &game.buildings).ok());
                for (std::size_t i = 0; i < c.islands; ++i) {
                    // A grid of ten islands to a row, each 4 x 4 and 15 tiles from the next. Sixty
                    // of them reach x 148 and y 118, which fits the 200 x 200 world set above.
                    WorldIsland island = fixture::make_island(
                        static_cast<std::uint16_t>(20 + i), static_cast<std::uint32_t>(10 + (i % 10) * 15),
                        static_cast<std::uint32_t>(40 + (i / 10) * 15), 4, 4);
                    island.template_number = 1;
                    // Makes the islands count as more than tiny ones; the limits expected above
                    // are worked out from their number.
                    island.size_class = 1;
                    EXPECT_TRUE(game.world.add_island(std::move(island), &game.buildings).ok());
                }
            });
        EXPECT_EQ(g.engine().city_limit(), c.limit);
    }
}

TEST(WantsRoom, OnlyAGrownTownWithTheRulesAndTheMoneyForIt) {
    struct Case {
        const char* what;
        bool classic;
        void (*change)(Wanting&);
        bool room;
    };
    const Case cases[] = {
        {"a grown town with gold", false, [](Wanting&) {}, true},
        {"the classic AI with gold and income", true, [](Wanting& t) { t.gold() = 20000; }, true},
        {"the classic AI below 20000", true, [](Wanting& t) { t.gold() = 19999; }, false},
        {"in a tutorial", false, [](Wanting& t) { t.w().tutorial = 1; }, false},
        {"before stage 32", false, [](Wanting& t) { t.p().top_stage = 31; }, false},
        {"while settling", false, [](Wanting& t) { t.s().active = true; }, false},
        {"within ten minutes of the last", false, [](Wanting& t) { t.s().changed_at = -599'999; }, false},
        {"the pirate", false, [](Wanting& t) { t.p().pirate = true; }, false},
        {"without the money", false, [](Wanting& t) { t.gold() = 0; }, false},
        {"a settling ship set", false,
         [](Wanting& t) {
             // The row before shows that no gold means no room. The ship set on the next line
             // lifts that condition, so the answer turns to true with the gold still at 0.
             t.gold() = 0;
             t.s().ship = t.ship_id;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wanting t(c.classic);
        // Set before the change is applied, so that the row testing stage 31 can lower it again.
        t.p().top_stage = 32;
        c.change(t);
        EXPECT_EQ(t.e().wants_room(t.p()), c.room);
    }
}

}  // namespace
}  // namespace tavro::sim::colony_plan_test
