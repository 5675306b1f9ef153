/*
 * Checks how computer players answer events around settling: a city founded near a colony of
 * theirs, land becoming free, and a player asking before founding. The engine calls leave their
 * traces in separate places, namely diplomacy events, city plans and diplomacy notices. A test
 * therefore prepares the world, saves the state or its size, makes the call and compares. The
 * cases without a reaction matter as much as the others, since they fix the limits at which a
 * computer stays silent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "tests/sim/ai/strategy_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::kStrategyOther;
using fixture::kStrategyPerson;
using fixture::kStrategyPlanner;
using fixture::kStrategyStart;
using fixture::make_city;
using fixture::StrategyGame;

// The planner at home on island 0 with a colony of `residents` on island 2.
AiPlayer& with_colony(StrategyGame& s, std::uint32_t residents) {
    AiPlayer& p = s.planner();
    City colony = make_city(2, 3, kStrategyPlanner);
    // A single entry in the list, so the colony's total is exactly the number given and the limit
    // between 9 and 10 can be hit.
    colony.residents = {residents};
    s.w().add_city(colony);
    return p;
}

bool remembers_city_nearby(StrategyGame& s, std::uint8_t founder) {
    const DiplomacyEvents& events = s.w().diplomacy.events(kStrategyPlanner);
    return std::any_of(events.begin(), events.end(), [&](const DiplomacyEvent& e) {
        // Type, founder and time must all match. The clock is not moved in these tests, so an
        // event made by the call carries the start time, and an older one of the same kind would
        // not pass for it.
        return e.type == static_cast<std::uint8_t>(DiplomacyEventType::city_nearby) && e.partner == founder &&
               e.time == kStrategyStart;
    });
}

TEST(CityFounded, ACityBesideASmallColonyAbroadIsRememberedAgainstItsFounder) {
    struct Case {
        const char* name;
        std::uint16_t island;  // of the city founded
        std::uint8_t founder;
        std::uint32_t colony = 9;
        std::uint8_t peace = treaty_in_force;
        bool allied = false;
        bool remembered;
    };
    // Each case after the second changes one thing from the first: the size of the colony, the
    // founder, the island, the peace or the alliance. The limit for a small colony lies between 9
    // and 10 residents.
    const Case cases[] = {
        {"a person beside a colony of 9", 2, kStrategyPerson, 9, treaty_in_force, false, true},
        {"another computer beside it", 2, kStrategyOther, 9, treaty_in_force, false, true},
        {"beside a colony of 10", 2, kStrategyPerson, 10, treaty_in_force, false, false},
        {"the computer itself", 2, kStrategyPlanner, 9, treaty_in_force, false, false},
        {"on its home island", 0, kStrategyPerson, 9, treaty_in_force, false, false},
        {"on an island without a colony of it", 1, kStrategyPerson, 9, treaty_in_force, false, false},
        {"an enemy", 2, kStrategyPerson, 9, treaty_none, false, false},
        {"an ally", 2, kStrategyPerson, 9, treaty_in_force, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        with_colony(s, c.colony);
        // The home city is small too: on the home island it never counts.
        s.w().add_city(make_city(c.island, 7, c.founder));
        s.w().diplomacy.relation(kStrategyPlanner, c.founder).peace = c.peace;
        if (c.allied) s.alliance(kStrategyPlanner, c.founder);
        // A copy, not a reference, which would change together with the list it is meant to check.
        const DiplomacyEvents before = s.w().diplomacy.events(kStrategyPlanner);
        s.e().city_founded(c.island, 7);
        EXPECT_EQ(remembers_city_nearby(s, c.founder), c.remembered);
        if (!c.remembered) {
            // The whole list is compared, so an event of another kind would be noticed too.
            EXPECT_EQ(s.w().diplomacy.events(kStrategyPlanner), before);
        }
    }
    // A city that is not there changes nothing.
    StrategyGame s;
    // One resident makes the colony small enough to react, so only the missing city 99 can be the
    // reason for silence.
    with_colony(s, 1);
    s.e().city_founded(2, 99);
    EXPECT_FALSE(remembers_city_nearby(s, kStrategyPerson));
}

TEST(LandFreed, TheOwnAiSearchesTheIslandsSitesAnewTheClassicAiNot) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        Rules rules;
        rules.bugs.classic_ai = classic;
        StrategyGame s(2, rules);
        AiPlayer& p = s.planner();
        for (const std::uint16_t island : {std::uint16_t{0}, std::uint16_t{1}}) {
            CityPlan& plan = s.e().plan_of(p, island, 0);
            // The first field must survive and the other two go back to 0, so they start with
            // values other than 0. A low and a high slot are filled to show that the reset is not
            // limited to the start of the table.
            plan.slots[9] = SlotState{3, 1, 2};
            plan.slots[254] = SlotState{1, 2, 1};
            // Two flags are set because they fare differently: the market's is cleared and the
            // survey's stays.
            plan.flags = CityPlan::kMarketPlaced | CityPlan::kSurveyed;
        }
        // Copied before the call; the classic AI must leave the plans equal to this, and the own
        // AI must leave the other island's plan so.
        const std::vector<CityPlan> before = p.plans;
        s.e().land_freed(0);
        // The plans stand in the order in which the loop asked for them, so index 0 belongs to
        // island 0, where land was freed.
        const CityPlan& freed = p.plans[0];
        if (classic) {
            EXPECT_EQ(p.plans, before);
            continue;
        }
        EXPECT_EQ(freed.slots[9], (SlotState{3, 0, 0}));
        EXPECT_EQ(freed.slots[254], (SlotState{1, 0, 0}));
        EXPECT_EQ(freed.flags, CityPlan::kSurveyed);
        EXPECT_EQ(p.plans[1], before[1]);  // another island
    }
}

// A person (0) asks about island 1, where computers 1 and 2 may have cities.
struct QueryCase {
    const char* name;
    std::uint8_t asker = kStrategyPerson;
    std::uint16_t island = 1;
    std::uint8_t size_class = 3;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> cities;  // number, owner
    std::uint8_t peace = treaty_in_force;
    bool home_there = false;  // the answering computer's home island is island 1
    bool has_home = true;
    // 0x29 is the lowest stage in the cases that still counts as grown; 0x28 already gives the
    // answer 7.
    std::uint8_t top_stage = 0x29;
    std::uint32_t residents = 9;  // of the answering city
    // Has no default, unlike the fields around it, so every case has to spell out the values
    // before it. Only the two fields after it may be left off.
    int code;                     // 0: no answer
    std::uint8_t from = kStrategyPlanner;
    std::uint8_t city = 4;
};

TEST(FoundingQuery, TheAnswersOfAComputerNeighbour) {
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> one = {{4, kStrategyPlanner}};
    // The computer city with the lowest number decides. If the asker owns it, nobody answers, even
    // though the planner has city 4 there; a person's city with a lower number is passed over
    // instead. The answers are 6 when the island is its home or it has no home city, 7 when its
    // towns are young or its city there has 10 residents, and 8 for a welcome.
    const QueryCase cases[] = {
        {"no island of that index", kStrategyPerson, 3, 3, one, treaty_in_force, false, true, 0x29, 9, 0},
        {"an island of size class 4", kStrategyPerson, 1, 4, one, treaty_in_force, false, true, 0x29, 9, 0},
        {"no computer city there", kStrategyPerson, 1, 3, {}, treaty_in_force, false, true, 0x29, 9, 0},
        {"the asker owns the lowest-numbered one",
         kStrategyOther,
         1,
         3,
         {{2, kStrategyOther}, {4, kStrategyPlanner}},
         treaty_in_force,
         false,
         true,
         0x29,
         9,
         0},
        {"no peace with the asker", kStrategyPerson, 1, 3, one, treaty_offered, false, true, 0x29, 9, 0},
        {"6: its home island", kStrategyPerson, 1, 3, one, treaty_in_force, true, true, 0x29, 9, 6},
        {"6: no home city", kStrategyPerson, 1, 3, one, treaty_in_force, false, false, 0x29, 9, 6},
        {"7: its towns young", kStrategyPerson, 1, 3, one, treaty_in_force, false, true, 0x28, 9, 7},
        {"7: its city there of 10", kStrategyPerson, 1, 3, one, treaty_in_force, false, true, 0x29, 10, 7},
        {"8: welcome", kStrategyPerson, 1, 3, one, treaty_in_force, false, true, 0x29, 9, 8},
        {"the smaller number answers",
         kStrategyPerson,
         1,
         3,
         {{6, kStrategyOther}, {4, kStrategyPlanner}},
         treaty_in_force,
         false,
         true,
         0x29,
         9,
         8,
         kStrategyPlanner,
         4},
        {"the other computer's smaller number",
         kStrategyPerson,
         1,
         3,
         {{2, kStrategyOther}, {4, kStrategyPlanner}},
         treaty_in_force,
         false,
         true,
         0x29,
         9,
         8,
         kStrategyOther,
         2},
        {"a person's city numbered lower does not answer",
         kStrategyOther,
         1,
         3,
         {{1, kStrategyPerson}, {4, kStrategyPlanner}},
         treaty_in_force,
         false,
         true,
         0x29,
         9,
         8},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        s.w().islands[1].size_class = c.size_class;
        // Added in the order listed, which is not always by number: 6 comes before 4 in one case,
        // so taking the first city found would give the wrong sender.
        for (const auto& [number, owner] : c.cities) {
            City city = make_city(1, number, owner);
            city.residents = {c.residents};
            s.w().add_city(city);
        }
        // Both computers get the same record, so which of them answers depends on the city numbers
        // alone.
        for (const std::uint8_t computer : {kStrategyPlanner, kStrategyOther}) {
            AiPlayer& p = s.record(computer);
            p.has_home = c.has_home;
            p.home_island = c.home_there ? 1 : 0;
            p.top_stage = c.top_stage;
            // Set from the computer's side towards the asker. An offered treaty is not enough for
            // an answer.
            s.w().diplomacy.relation(computer, c.asker).peace = c.peace;
        }
        // The notices are counted first, so the test holds whether or not the list starts empty.
        const std::size_t before = s.w().diplomacy.notices.entries.size();
        s.e().founding_query(c.asker, c.island);
        const std::vector<DiplomacyNotice>& notices = s.w().diplomacy.notices.entries;
        if (c.code == 0) {
            EXPECT_EQ(notices.size(), before);
            continue;
        }
        // Exactly one notice: a second computer on the island must not answer as well. This also
        // guards back() below.
        ASSERT_EQ(notices.size(), before + 1);
        const DiplomacyNotice& n = notices.back();
        EXPECT_EQ(static_cast<int>(n.kind), c.code);
        EXPECT_EQ(n.to, c.asker);
        EXPECT_EQ(n.from, c.from);
        EXPECT_EQ(n.island, c.island);
        EXPECT_EQ(n.city, c.city);
        EXPECT_EQ(n.third, kNoPlayer);
    }
}

TEST(FoundingQuery, AComputerWithoutARecordGivesNoAnswer) {
    StrategyGame s;
    s.w().add_city(make_city(1, 4, kStrategyPlanner));
    // The city keeps its owner while the owner's record is gone, so the query finds a city but
    // nobody to answer for it and has to give up without a notice.
    s.g.state().players.clear();  // no record of the owner
    const std::size_t before = s.w().diplomacy.notices.entries.size();
    s.g.sim->computers.founding_query(kStrategyPerson, 1);
    EXPECT_EQ(s.w().diplomacy.notices.entries.size(), before);
}

}  // namespace
}  // namespace tavro::sim::ai
