// The chains a goal can be reached by: which food chain a short city plans
// and how the random choice among the near-best falls, the processors behind
// the raw producers, the animal farms by stage, food and cloth for the home
// city, the luxury crops with the mines before them, the colony's luxury
// farms and a workshop for a missing ware.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/computer_slots.h"
#include "tests/sim/ai/town/chains_fixture.h"

namespace tavro::sim::ai::chains_test {
namespace {

using namespace fixture::chains;
using Tasks = std::vector<std::uint8_t>;

// Leaves every other rule at its default, so a test that runs this beside Rules{} differs in the
// AI alone.
Rules classic_rules() {
    Rules rules;
    rules.bugs.classic_ai = true;
    return rules;
}

// Steps the stream on until its next draw below n gives m.
void aim_draw(halvkit::core::Random& stream, std::uint32_t n, std::uint32_t m) {
    for (;;) {
        // The draw is tried on a copy, so the stream still has it ahead and the engine is the one
        // to take it. m must lie below n, or the loop never ends. n must also equal the number of
        // ways the engine will draw from, since a draw below another bound may fall differently.
        halvkit::core::Random copy = stream;
        if (copy.below(n) == m) return;
        stream.next();
    }
}

// With ahead set, the chain is asked for even while the stock is still sufficient. Without it, a
// shortage of food is needed.
bool more_food(ChainTown& t, bool ahead = false) {
    return t.e().more_food(t.p(), t.city(), t.plan(), ahead);
}

// A running count for the whole engine, so a test takes it before and after a call and compares
// the difference.
std::uint32_t need_calls(ChainTown& t) {
    return t.e().seam_calls[static_cast<std::size_t>(Engine::Seam::need)];
}

// --- more food ----------------------------------------------------------------

TEST(MoreFood, EqualScoresKeepFisherButcherBakeryBeforeTheSwap) {
    // The ways in their order before the draw, so a draw of m names first[m]. Equal scores must
    // not reorder them, or the expected task would shift.
    const std::array<std::uint8_t, 3> first = {kFisherTask, kCattleTask, kGrainTask};
    for (std::uint32_t m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        ChainTown t;
        t.fertile(45);
        // All three score the best, so all three are near it and the draw is below 3, the bound
        // the stream is aimed with.
        t.food_scores(50, 50, 50);
        aim_draw(t.stream(), 3, m);
        EXPECT_TRUE(more_food(t));
        // The drawn way swaps places with the first: it is the one planned.
        EXPECT_EQ(t.tasks(), Tasks{first[m]});
    }
}

TEST(MoreFood, OnlyTheWaysWithinTwoThirdsOfTheBestAreDrawnFromOnce) {
    for (std::uint32_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        ChainTown t;
        t.fertile(45);
        // Two thirds of 90 is 60, so the butcher at 60 is just inside and the bakery at 59 just
        // outside. Two ways are left, hence the draw below 2.
        t.food_scores(90, 60, 59);
        aim_draw(t.stream(), 2, m);
        // Copied after the aiming and moved on by one step: the state the town's stream must have
        // if the choice takes exactly one draw.
        halvkit::core::Random after = t.stream();
        after.next();
        EXPECT_TRUE(more_food(t));
        EXPECT_EQ(t.tasks(), Tasks{m == 0 ? kFisherTask : kCattleTask});
        EXPECT_EQ(t.stream(), after) << "one draw";
    }
    // One way alone near the best draws nothing.
    ChainTown t;
    t.fertile(45);
    // At 59 the butcher falls under the limit of 60 as well. With nothing to choose between, the
    // stream must stay where it was, because an extra draw would shift every later random choice.
    t.food_scores(90, 59, 59);
    const halvkit::core::Random before = t.stream();
    EXPECT_TRUE(more_food(t));
    EXPECT_EQ(t.tasks(), Tasks{kFisherTask});
    EXPECT_EQ(t.stream(), before);
}

// The answer and the task list are separate results: one strike on the slot makes the answer
// false, yet the task is in the list. A caller can't read false as nothing planned.
TEST(MoreFood, APlannedSlotWithAStrikeAnswersFalseThoughPushed) {
    ChainTown t;
    t.food_scores(90, 10, 10);
    t.slot(kFisherSlot).strikes = 1;
    EXPECT_FALSE(more_food(t));
    EXPECT_EQ(t.tasks(), Tasks{kFisherTask});
}

TEST(MoreFood, TheSlotBuiltAlongAChainFollowsWhatItsProcessorsFeed) {
    struct Case {
        const char* what;
        std::array<std::uint32_t, 3> scores;  // fisher, butcher, bakery
        std::uint16_t cattle, butchers, grain, mills, bakeries;
        std::uint8_t task;
    };
    // Two suppliers feed one processor, and in each row at most one processor is below its target.
    // With eight grain farms, three mills and two bakeries, the bakeries are enough (3 / 2 rounded
    // up is 2) but the mills are not (8 / 2 is 4), so a mill comes next. A fourth mill satisfies
    // both steps, and the chain grows at its raw end with another grain farm.
    const Case cases[] = {
        {"no butcher fed yet: its cattle", {10, 90, 10}, 0, 0, 0, 0, 0, kCattleTask},
        {"four cattle farms feed two butchers", {10, 90, 10}, 4, 0, 0, 0, 0, kButcherTask},
        {"three mills feed two bakeries", {10, 10, 90}, 0, 0, 0, 3, 0, kBakeryTask},
        {"eight grain farms feed four mills", {10, 10, 90}, 0, 0, 8, 3, 2, kMillTask},
        {"every mill fed: the last supplier", {10, 10, 90}, 0, 0, 8, 4, 2, kGrainTask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChainTown t;
        t.fertile(45);
        // One way scores 90 against 10 for the others, so no draw is involved and the built counts
        // alone decide the task.
        t.food_scores(c.scores[0], c.scores[1], c.scores[2]);
        t.slot(kCattleSlot).built = c.cattle;
        t.slot(kButcherSlot).built = c.butchers;
        t.slot(kGrainSlot).built = c.grain;
        t.slot(kMillSlot).built = c.mills;
        t.slot(kBakerySlot).built = c.bakeries;
        EXPECT_TRUE(more_food(t));
        EXPECT_EQ(t.tasks(), Tasks{c.task});
    }
}

TEST(MoreFood, TheCityMeasuredOutputCountsAndAWayWithoutOutputIsNone) {
    ChainTown t;
    t.food_scores(90, 60, 10);
    // A fisher of the city brought 60 over two minutes: 30 a minute, not 90.
    t.measured(kFisher, 1, 12, 60, 120);
    t.slot(kFisherSlot).built = 1;
    // At the measured 30 the fisher is below 40, two thirds of the butcher's 60, so the butcher is
    // alone and nothing is drawn. Taken at 90, the fisher would lead with the butcher still within
    // its two thirds, and the stream would move.
    const halvkit::core::Random before = t.stream();
    // The fisher feeds the city now: the chain is asked for ahead.
    EXPECT_TRUE(more_food(t, true));
    EXPECT_EQ(t.tasks(), Tasks{kCattleTask});
    EXPECT_EQ(t.stream(), before);

    ChainTown u;
    u.food_scores(90, 60, 30);
    // Without output the fisher is no way at all, whatever score it was given. The butcher's 60
    // then sets the limit at 40, which leaves the bakery's 30 out.
    u.output(kFisher, 0);
    EXPECT_TRUE(more_food(u));
    EXPECT_EQ(u.tasks(), Tasks{kCattleTask}) << "the butcher alone is near the best";
}

TEST(MoreFood, OnlyTheOwnAiFeedsAPeopledCityShortOfFoodOrAhead) {
    ChainTown fed;
    // Stock is counted 32 to the ton, so this is 20 tons, enough to refuse a plain request but not
    // one made ahead.
    fed.stock(kFood) = 640;
    EXPECT_FALSE(more_food(fed));
    EXPECT_TRUE(more_food(fed, true)) << "ahead of the shortage";
    ChainTown empty;
    // Without residents there is nobody to feed, and even the request ahead is refused.
    empty.city().residents = {0, 0};
    EXPECT_FALSE(more_food(empty, true));
    ChainTown classic(classic_rules());
    // The classic AI must refuse without touching the stream, so that its other random choices
    // stay the same.
    const halvkit::core::Random before = classic.stream();
    EXPECT_FALSE(more_food(classic, true));
    EXPECT_TRUE(classic.tasks().empty());
    EXPECT_EQ(classic.stream(), before);
}

// --- processors ----------------------------------------------------------------

TEST(Processing, TheFirstProcessorBelowItsTargetEndsTheWalkEvenWhenRefused) {
    ChainTown t;
    t.lock(kFlourMill);
    t.slot(kGrainSlot).built = 4;  // two mills wanted
    t.slot(kSheepSlot).built = 4;  // and two weaving huts, of a later rank
    // The mill is locked, so its need is refused. One more call in total shows that the walk
    // stopped there and did not go on to the weaving huts, which are also below their target.
    const std::uint32_t before = need_calls(t);
    EXPECT_FALSE(t.e().processing(t.p()));
    EXPECT_EQ(need_calls(t), before + 1);
    EXPECT_TRUE(t.tasks().empty());
}

TEST(Processing, ThreeMillsWantTwoBakeriesRoundedUpAndOneRoundedDown) {
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "rounded up" : "rounded down");
        ChainTown t;
        if (!up) {
            // The whole slot table is filled in first, so that the loop finds the bakery's row and
            // changes only its rounding.
            t.w().balance.computer_slots = original_computer_slots();
            for (ComputerSlot& slot : t.w().balance.computer_slots) {
                if (slot.number == kBakerySlot) slot.process_round_up = false;
            }
        }
        // Three mills at two to a bakery make 1.5: rounded up that is two bakeries, rounded down
        // one. The one already built is therefore enough only when rounding down, while with none
        // built both cases ask.
        t.slot(kMillSlot).built = 3;
        t.slot(kBakerySlot).built = 1;
        EXPECT_EQ(t.e().processing(t.p()), up);
        EXPECT_EQ(t.taken(), up ? Tasks{kBakeryTask} : Tasks{});
        t.slot(kBakerySlot).built = 0;
        EXPECT_TRUE(t.e().processing(t.p()));
        EXPECT_EQ(t.taken(), Tasks{kBakeryTask});
    }
}

TEST(Processing, RanksDecideBeforeTheListOrder) {
    ChainTown t;
    t.slot(kCattleSlot).built = 4;  // two butchers wanted, rank 5
    t.slot(kCottonSlot).built = 4;  // two weaving mills wanted, rank 4
    EXPECT_TRUE(t.e().processing(t.p()));
    // The task's name alone does not tell the weaving mill from the weaving hut, so the search is
    // checked as well.
    EXPECT_EQ(t.tasks(), Tasks{kWeavingHutTask}) << "the weaving mill's task";
    EXPECT_EQ(t.searched().second, 35);
    ChainTown none;
    none.p().has_city = false;
    EXPECT_FALSE(none.e().processing(none.p()));
}

// --- animal farms ----------------------------------------------------------------

TEST(FarmAnimals, CattleThenSheepByTheHighestStageScaledByLandAndCapped) {
    struct Case {
        std::uint8_t stage;
        std::uint32_t land;
        bool classic;
        std::uint16_t cattle;  // 0: none asked for
        std::uint16_t sheep;
    };
    // The stage sets the number and the land scales it: stage 40 on 3000 tiles wants 18 of each
    // under the own AI but 6 under the classic one. Stages 30 to 32 want sheep only.
    const Case cases[] = {
        {33, 1000, false, 4, 4},   {30, 1000, false, 0, 4}, {31, 1000, false, 0, 4}, {32, 1000, false, 0, 6},
        {40, 3000, false, 18, 18}, {40, 3000, true, 6, 6},  {50, 640, false, 5, 5},  {34, 1000, false, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "stage " << int{c.stage} << ", land " << c.land << (c.classic ? ", classic" : ""));
        ChainTown t(c.classic ? classic_rules() : Rules{});
        t.p().top_stage = c.stage;
        t.plan().land = c.land;
        // Skipped where no cattle is wanted, as 0 - 1 would wrap round in the unsigned count. One
        // farm below the target must bring cattle alone, although the sheep are missing too.
        if (c.cattle != 0) {
            t.slot(kCattleSlot).built = c.cattle - 1;
            EXPECT_TRUE(t.e().farm_animals(t.p(), t.plan()));
            EXPECT_EQ(t.taken(), Tasks{kCattleTask});
        }
        // With the cattle at its target the walk reaches the sheep, again tried one below and then
        // at the target, where nothing is left to ask for.
        t.slot(kCattleSlot).built = c.cattle;
        t.slot(kSheepSlot).built = c.sheep - 1;
        EXPECT_TRUE(t.e().farm_animals(t.p(), t.plan()));
        EXPECT_EQ(t.taken(), Tasks{kSheepTask});
        t.slot(kSheepSlot).built = c.sheep;
        EXPECT_FALSE(t.e().farm_animals(t.p(), t.plan()));
        EXPECT_TRUE(t.tasks().empty());
    }
    // Stages 35 and 42 lie above stages that do ask for farms, so the rule goes by particular
    // stages and not by a lower bound.
    for (const std::uint8_t stage : {29, 35, 42, 52}) {
        ChainTown t;
        t.p().top_stage = stage;
        t.plan().land = 1000;
        EXPECT_FALSE(t.e().farm_animals(t.p(), t.plan())) << int{stage};
        EXPECT_TRUE(t.tasks().empty());
    }
}

// --- food and cloth for the home city ---------------------------------------------

TEST(GrowForHome, FoodFirstThenClothWhileTheWeaversLackWool) {
    ChainTown t;
    t.at_home();
    t.food_scores(90, 10, 10);
    // The strikes are what opens each branch: those on cattle let food be grown for home, those on
    // cotton let sheep be planted for cloth.
    t.slot(kCattleSlot).strikes = 2;  // the home city gave its meat up
    t.slot(kCottonSlot).strikes = 2;  // and its cotton
    EXPECT_TRUE(t.e().grow_for_home(t.p(), t.city(), t.plan()));
    EXPECT_EQ(t.taken(), Tasks{kFisherTask});

    // Clearing the cattle's strikes closes the food branch, and the call moves on to cloth.
    t.slot(kCattleSlot).strikes = 0;
    EXPECT_TRUE(t.e().grow_for_home(t.p(), t.city(), t.plan()));
    EXPECT_EQ(t.taken(), Tasks{kSheepTask});
    t.slot(kSheepSlot).built = 2;  // wool for two weavers more than it has
    EXPECT_FALSE(t.e().grow_for_home(t.p(), t.city(), t.plan()));
    // Two sheep farms were enough without a hut. The hut raises the demand, so the same two farms
    // now fall short.
    t.slot(12).built = 1;  // a weaving hut
    EXPECT_TRUE(t.e().grow_for_home(t.p(), t.city(), t.plan()));
    EXPECT_EQ(t.taken(), Tasks{kSheepTask});
    t.slot(kCottonSlot).strikes = 0;
    EXPECT_FALSE(t.e().grow_for_home(t.p(), t.city(), t.plan())) << "no cloth short at home";

    ChainTown classic(classic_rules());
    classic.at_home();
    classic.slot(kCattleSlot).strikes = 2;
    classic.slot(kCottonSlot).strikes = 2;
    EXPECT_FALSE(classic.e().grow_for_home(classic.p(), classic.city(), classic.plan()));
}

// --- luxury -------------------------------------------------------------------------

// A home city that may grow luxury crops: grown to stage 21.
struct LuxuryTown : ChainTown {
    explicit LuxuryTown(Rules rules = {}) : ChainTown(std::move(rules)) { at_home(); }
    // wanted is the number of farms a crop should reach, which the own AI may exceed for demand
    // ahead. one_crop lets the walk end at a fertile row that has enough, instead of trying the
    // next crop.
    bool luxury(std::uint32_t wanted, bool one_crop) { return e().luxury(p(), wanted, one_crop); }
};

TEST(Luxury, OneCropStopsAtTheFirstFertileRowThatDoesNotHold) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        LuxuryTown t(classic ? classic_rules() : Rules{});
        t.grows_only({kSpicesCrop, kTobaccoCrop});
        // The spices have their four, so only a walk that passes their row can find the tobacco,
        // which has no farm yet.
        t.slot(kSpicesSlot).built = 4;
        EXPECT_FALSE(t.luxury(4, true));
        EXPECT_TRUE(t.tasks().empty());
        EXPECT_TRUE(t.luxury(4, false));
        EXPECT_EQ(t.taken(), Tasks{kTobaccoTask});
    }
}

TEST(Luxury, AfterTheSugarRowTheOneCropWalkGoesOn) {
    LuxuryTown t;
    // Alcohol is wanted ahead: sugar sorts before spices.
    t.grows_only({kSugarCrop, kSpicesCrop});
    // Sugar has enough and comes first, yet one_crop does not end the walk at its row, and the
    // spices behind it are still planned.
    t.slot(kSugarSlot).built = 4;
    EXPECT_TRUE(t.luxury(4, true));
    EXPECT_EQ(t.tasks(), Tasks{kSpicesTask});
}

TEST(Luxury, WhereWineGrowsNoSugarIsPlanted) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        LuxuryTown t(classic ? classic_rules() : Rules{});
        t.grows_only({kWineCrop, kSugarCrop});
        // Six vineyards cover the four wanted and the two more the own AI may add, so wine can't
        // be the answer itself. Sugar is then refused only because wine grows here, as the second
        // half shows without it.
        t.slot(kWineSlot).built = 6;
        EXPECT_FALSE(t.luxury(4, false));
        EXPECT_TRUE(t.tasks().empty());
        t.grows_only({kSugarCrop});
        EXPECT_TRUE(t.luxury(4, false));
        EXPECT_EQ(t.tasks(), Tasks{kSugarTask});
    }
}

TEST(Luxury, TheOwnAiSortsAWareNobodyWantsLast) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        LuxuryTown t(classic ? classic_rules() : Rules{});
        // The classic AI keeps spices before wine. The own AI moves spices behind it, since no one
        // is going to ask for them.
        t.grows_only({kSpicesCrop, kWineCrop});
        EXPECT_TRUE(t.luxury(1, false));
        EXPECT_EQ(t.tasks(), Tasks{classic ? kSpicesTask : kWineTask});
    }
}

TEST(Luxury, TheOwnAiAsksForWhatTheDemandAheadLacksAtMostTwoMore) {
    // Half the pioneers moving up would drink 4 a minute; a vineyard makes 2.
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        LuxuryTown t(classic ? classic_rules() : Rules{});
        t.grows_only({kWineCrop});
        t.output(kWineFarm, 2);
        // With one wanted, the own AI's limit is 1 + 2 = 3, so two vineyards still ask for a third
        // and three do not. The classic AI knows only the one wanted and is already past it.
        t.slot(kWineSlot).built = 2;
        EXPECT_EQ(t.luxury(1, false), !classic);
        EXPECT_EQ(t.taken(), classic ? Tasks{} : Tasks{kWineTask});
        t.slot(kWineSlot).built = 3;
        EXPECT_FALSE(t.luxury(1, false)) << "one wanted and two more at most";
    }
}

TEST(Luxury, ARowPlantsOnlyWhileStockAndBudgetAllowAndItsCropIsEnabled) {
    {
        LuxuryTown t;
        t.grows_only({kSpicesCrop});
        // Exactly half the capacity already refuses, and one unit less allows planting. The budget
        // check below therefore runs with the stock out of the way.
        t.stock(ai::town_ware::kSpices) = t.city().capacity / 2;
        EXPECT_FALSE(t.luxury(4, false)) << "half the store full";
        t.stock(ai::town_ware::kSpices) = t.city().capacity / 2 - 1;
        t.running(kSpiceFarm, 1'000'000);
        EXPECT_FALSE(t.luxury(4, false)) << "beyond the budget";
        t.running(kSpiceFarm, 0);
        EXPECT_TRUE(t.luxury(4, false));
    }
    {
        LuxuryTown t;
        t.grows_only({kCocoaCrop});
        t.grown_to(2, 21);
        EXPECT_FALSE(t.luxury(4, false));
        // Cocoa opens through either the highest level any computer has reached or the town's own.
        // top_era is put back to 0 before the town grows, so that each way is shown alone.
        t.e().state.top_era = 3;
        EXPECT_TRUE(t.luxury(4, false)) << "another computer reached the third level";
        EXPECT_EQ(t.taken(), Tasks{kCocoaTask});
        t.e().state.top_era = 0;
        t.grown_to(3, 21);
        EXPECT_TRUE(t.luxury(4, false));
        EXPECT_EQ(t.taken(), Tasks{kCocoaTask});
    }
    {
        LuxuryTown t;
        t.grows_only({49});
        // The level stays at 1 while the stage moves, so the step from 31 to 32 alone opens
        // cotton.
        t.grown_to(1, 31);
        EXPECT_FALSE(t.luxury(4, false));
        t.grown_to(1, 32);
        EXPECT_TRUE(t.luxury(4, false));
        EXPECT_EQ(t.taken(), Tasks{kCottonTask});
        t.grown_to(1, 20);
        EXPECT_FALSE(t.luxury(4, false)) << "below stage 21";
    }
}

TEST(Luxury, ATownEarningTooLittleNeedsSevenThousandGold) {
    LuxuryTown t;
    t.grows_only({kSpicesCrop});
    // Without tax income the town earns too little, and its gold decides instead: 7000 is just
    // enough.
    t.city().tax_rates.assign(2, 0);
    t.gold() = 6999;
    EXPECT_FALSE(t.luxury(4, false));
    t.gold() = 7000;
    EXPECT_TRUE(t.luxury(4, false));
    EXPECT_EQ(t.tasks(), Tasks{kSpicesTask});
}

TEST(Luxury, IronMinesFirstByTheWorldsLevel) {
    // Indexed by drought_level. At level 2, for example, one mine built still asks for a second,
    // and two end the request.
    const std::array<std::uint16_t, 5> mines_by_level = {1, 2, 2, 3, 3};
    for (std::uint8_t level = 0; level < mines_by_level.size(); ++level) {
        SCOPED_TRACE(int{level});
        LuxuryTown t;
        t.mountain();
        t.deposits({fixture::mines::deposit(fixture::mines::kIronOre, 10, 9, fixture::mines::kBigVein)});
        t.w().drought_level = level;
        t.grown_to(2, 21);
        t.slot(kIronSlot).built = mines_by_level[level] - 1;
        EXPECT_TRUE(t.luxury(4, false));
        EXPECT_EQ(t.taken(), Tasks{30});
        t.slot(kIronSlot).built = mines_by_level[level];
        EXPECT_FALSE(t.luxury(4, false));
        EXPECT_TRUE(t.tasks().empty());
    }
    LuxuryTown t;
    t.mountain();
    t.deposits({fixture::mines::deposit(fixture::mines::kIronOre, 10, 9, fixture::mines::kBigVein)});
    t.grown_to(1, 21);
    EXPECT_FALSE(t.luxury(4, false)) << "below the second level";
    t.grown_to(2, 21);
    // Ten tons of ore in store, at 32 to the ton, take the place of the missing mine.
    t.stock(fixture::mines::kIronOre) = 320;
    EXPECT_FALSE(t.luxury(4, false)) << "ore enough at home";
}

TEST(Luxury, AGoldMineOnlyAtTheFourthLevelWithinTheBudget) {
    for (const std::uint8_t level : {3, 4}) {
        LuxuryTown t;
        t.mountain();
        t.deposits({fixture::mines::deposit(3, 10, 9, fixture::mines::kBigVein)});
        t.grown_to(level, 21);
        EXPECT_EQ(t.luxury(4, false), level == 4);
        EXPECT_EQ(t.taken(), level == 4 ? Tasks{52} : Tasks{});
        // The town that has just planned a mine at the fourth level refuses the next one over its
        // running cost alone.
        t.running(fixture::mines::kGoldMine, 1'000'000);
        EXPECT_FALSE(t.luxury(4, false));
    }
}

// --- colony luxury --------------------------------------------------------------------

TEST(ColonyLuxury, TheHighestStageChoosesTheWalk) {
    struct Case {
        std::uint8_t stage;
        bool plans;  // tobacco after the spices that are enough
    };
    // The spices already have their 480 / 120 = 4 farms, so tobacco appears only at stages whose
    // walk goes on past a crop that has enough. The other stages must plan nothing.
    const Case cases[] = {{21, false}, {30, false}, {31, false}, {32, false}, {33, true}, {34, true},
                          {40, true},  {41, true},  {44, true},  {50, true},  {51, true}, {22, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.stage});
        LuxuryTown t;
        t.grows_only({kSpicesCrop, kTobaccoCrop});
        t.plan().land = 480;  // four farms of 120 tiles
        t.p().top_stage = c.stage;
        t.slot(kSpicesSlot).built = 4;
        EXPECT_EQ(t.e().colony_luxury(t.p(), t.city(), t.plan(), 120), c.plans);
        EXPECT_EQ(t.tasks(), c.plans ? Tasks{kTobaccoTask} : Tasks{});
    }
}

TEST(ColonyLuxury, AnIslandOfEveryCropGetsCattleForAHomeOfLittleLandAndFood) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        LuxuryTown t(classic ? classic_rules() : Rules{});
        t.grows_only({46, 47, 48, 49, 50, 51});
        t.grown_to(3, 34);
        for (const std::uint8_t slot :
             {kSpicesSlot, kTobaccoSlot, kWineSlot, kCocoaSlot, kCottonSlot, kSugarSlot})
            t.slot(slot).built = 6;
        // At 500 tiles a farm this makes four farms wanted, and the six of each crop cover even
        // the own AI's two more. No crop is left to plant, so a true answer can only come from the
        // cattle.
        t.plan().land = 2000;
        const auto colony = [&t] { return t.e().colony_luxury(t.p(), t.city(), t.plan(), 500); };
        EXPECT_EQ(colony(), classic) << "a home of 2000 tiles feeds itself under the own AI";
        EXPECT_EQ(t.taken(), classic ? Tasks{kCattleTask} : Tasks{});
        // Under 2000 tiles both AIs go by the food in store: 256 is the 8 tons that suffice, and
        // 255 brings the cattle.
        t.plan().land = 1999;
        t.stock(kFood) = 256;
        EXPECT_FALSE(colony()) << "8 t of food at home";
        t.stock(kFood) = 255;
        EXPECT_TRUE(colony());
        EXPECT_EQ(t.taken(), Tasks{kCattleTask});
        t.grows_only({46, 47, 48, 49, 50});
        EXPECT_FALSE(colony()) << "not every crop: the luxury's answer";
    }
}

// --- a workshop for a missing ware ---------------------------------------------------------

TEST(WorkshopFor, OnlyWithTenTonsOfItsRawMaterialAndNoneBuilt) {
    ChainTown t;
    // Ten tons are 320 units at 32 to the ton, so this is one unit short.
    t.stock(kCloth) = 319;
    EXPECT_FALSE(t.e().workshop_for(t.p(), t.city(), kClothes));
    t.stock(kCloth) = 320;
    EXPECT_TRUE(t.e().workshop_for(t.p(), t.city(), kClothes));
    EXPECT_EQ(t.taken(), Tasks{kTailorTask});
    t.slot(kTailorSlot).built = 1;
    EXPECT_FALSE(t.e().workshop_for(t.p(), t.city(), kClothes));
    // A farm is no workshop, whatever it has in store.
    t.stock(kSpicesCrop) = 640;
    EXPECT_FALSE(t.e().workshop_for(t.p(), t.city(), ai::town_ware::kSpices));
    EXPECT_TRUE(t.tasks().empty());
}

}  // namespace
}  // namespace tavro::sim::ai::chains_test
