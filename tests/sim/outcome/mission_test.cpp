/*
 * Checks the conversions around Mission. A record is read into a Mission and written back, with
 * clamping on both ways; package goals become goal bits; a package scenario puts gold, factions
 * and a mission into a world; and prepare_missions fills in what a mission leaves open. The record
 * tests need no world, the others start from the shared OutcomeGame fixture. Problems in the input
 * come back as warning texts, compared word for word and in order, and a Mission is still made.
 */
#include "sim/outcome/mission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/package_scenarios.h"
#include "tests/sim/outcome/outcome_fixture.h"

namespace tavro::sim {
namespace {

using namespace outcome_names;

using Warnings = std::vector<std::string>;

// The values are picked to be read without a warning and to survive the way back. 0x7FFBF is bits
// 0 to 18 without bit 6, which the reader would drop; the loss bits stay below the unknown 4, and
// the first three city goals already stand in falling order, because the reader sorts them.
assets::MissionRecord full_record() {
    assets::MissionRecord r;
    r.slot = 4;
    r.goal_bits = 0x7FFBF;
    r.loss_bits = 3;
    r.byte_32 = 46;
    r.byte_33 = 2;
    r.player = 2;
    r.byte_43 = 3;
    r.player_flags = {0, 1, 0, 1, 0, 0, 1};
    r.values_64 = {3, 1500, 11, 250, 90, 120, 22};
    // The unsigned field holds 65534 here; the reader has to take it as signed to get -2 again.
    r.value_92 = static_cast<std::uint16_t>(-2);
    r.text = "Rule the sea.";
    r.byte_2152 = 10;
    r.value_2154 = 3200;
    r.byte_2156 = 19;
    r.value_2158 = 640;
    r.city_goals = {{{900, 2, 40}, {500, 1, 0}, {100, 4, 7}}};
    r.more_city_goals = {{{300, 0, 1}, {200, 1, 2}, {700, 3, 3}}};
    return r;
}

TEST(MissionRecord, ReadsEveryFieldAndWritesBackWhatItKeeps) {
    Warnings warnings;
    const assets::MissionRecord r = full_record();
    const Mission m = mission_from_record(r, &warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(m.target, 2);
    EXPECT_EQ(m.defeat, (std::vector<std::uint8_t>{1, 3, 6}));
    EXPECT_EQ(m.protected_cities, -2);
    // The second list is stored in another order than the mission keeps it: entry 1 (200) goes to
    // place 3, entry 2 (700) to place 4 and entry 0 (300) to place 5. Writing back has to undo
    // this turn, or the comparison of the whole record fails.
    EXPECT_EQ(m.city_goals[3].inhabitants, 200);  // every city
    EXPECT_EQ(m.city_goals[4].inhabitants, 700);  // target city
    EXPECT_EQ(m.city_goals[5].inhabitants, 300);  // protected city
    // Kept unchanged by the reader: written back as it was (island counts
    // are not read, so they come from the empty lists).
    EXPECT_EQ(mission_to_record(m, 4), r);
}

TEST(MissionRecord, EdgeCasesOfReading) {
    struct Case {
        const char* name;
        // Plain function pointers, so the lambdas in the table must not capture anything.
        void (*change)(assets::MissionRecord&);
        void (*check)(const Mission&);
        Warnings warnings;
    };
    const Case cases[] = {
        {"target 7 means every other player",
         [](assets::MissionRecord& r) { r.player = 7; },
         [](const Mission& m) { EXPECT_EQ(m.target, 255); },
         {}},
        {"city goals sorted, bits from the goals",
         [](assets::MissionRecord& r) {
             // The stored bit 2 does not count. Two goals with inhabitants remain after sorting,
             // so bits 0 and 1 are set, which is 3.
             r.goal_bits = 0x4;
             r.city_goals = {{{100, 0, 0}, {500, 0, 0}, {0, 0, 0}}};
         },
         [](const Mission& m) {
             EXPECT_EQ(m.city_goals[0].inhabitants, 500);
             EXPECT_EQ(m.city_goals[1].inhabitants, 100);
             EXPECT_EQ(m.goals & 7u, 3u);
         },
         {}},
        {"class 7 of an empty goal",
         [](assets::MissionRecord& r) {
             // The class is capped at 4 with or without inhabitants, but only a goal that asks for
             // some is worth a warning, as the next case shows.
             r.city_goals[0] = {0, 7, 0};
         },
         [](const Mission& m) { EXPECT_EQ(m.city_goals[0].class_, 4); },
         {}},
        {"class 7 of a goal",
         [](assets::MissionRecord& r) {
             r.city_goals[0] = {200, 7, 0};
         },
         [](const Mission& m) { EXPECT_EQ(m.city_goals[0].class_, 4); },
         {"mission: class 7 out of range"}},
        {"goal bit 6",
         [](assets::MissionRecord& r) { r.goal_bits = 1u << 6 | 1u << 8; },
         [](const Mission& m) { EXPECT_EQ(m.goals, 1u << 8); },
         {"mission: goal bits that can never be met dropped"}},
        {"loss 4",
         [](assets::MissionRecord& r) { r.loss_bits = 4; },
         [](const Mission& m) { EXPECT_EQ(m.losses, 0u); },
         {"mission: unknown loss conditions dropped"}},
        {"message 0",
         [](assets::MissionRecord& r) { r.values_64[4] = 0; },
         [](const Mission& m) { EXPECT_EQ(m.message, 0); },
         {}},
        {"message below 0",
         [](assets::MissionRecord& r) { r.values_64[4] = static_cast<std::uint32_t>(-5); },
         [](const Mission& m) { EXPECT_EQ(m.message, 0); },
         {}},
        {"message 70000",
         [](assets::MissionRecord& r) { r.values_64[4] = 70000; },
         [](const Mission& m) { EXPECT_EQ(m.message, 65535); },
         {}},
    };
    // Each case changes a fresh default record, so no change leaks into the next one. The second
    // reading without a list must give the same mission: a null list only loses the texts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assets::MissionRecord r;
        c.change(r);
        Warnings warnings;
        c.check(mission_from_record(r, &warnings));
        EXPECT_EQ(warnings, c.warnings);
        c.check(mission_from_record(r, nullptr));
    }
}

TEST(MissionRecord, ExportClampsWhatTheRecordCannotHold) {
    Mission m;
    m.islands[0].islands.assign(300, 1);
    m.protected_cities = 40000;
    m.goods[0].amount = 70000;
    m.defeated = 300;
    m.defeat = {2, 9};
    // The target was never set, so it is still 255 and goes out as 7, the reverse of the reader's
    // rule. Of the defeat list only player 2 has a flag; 9 lies beyond the seven flags and is left
    // out.
    const assets::MissionRecord r = mission_to_record(m, 1);
    EXPECT_EQ(r.player, 7);
    EXPECT_EQ(r.byte_34, 255);
    EXPECT_EQ(r.value_92, 32767);
    EXPECT_EQ(r.value_2154, 65535);
    EXPECT_EQ(r.byte_43, 255);
    EXPECT_EQ(r.player_flags, (std::array<std::uint8_t, 7>{0, 0, 1, 0, 0, 0, 0}));
    m.protected_cities = -40000;
    EXPECT_EQ(static_cast<std::int16_t>(mission_to_record(m, 1).value_92), -32768);
}

TEST(PackageGoals, SetGoalsBecomeBitsAndGoodsFillTwoGoals) {
    fixture::OutcomeGame g;
    assets::ScenarioGoals goals;
    goals.inhabitants = 1200;
    goals.cities = 3;
    goals.balance = -5;
    goals.trade_balance = 40;
    goals.defeated = 2;
    goals.castle = true;
    goals.cathedral = false;
    // Amounts are multiplied by 32: 5 iron become 160 and 3 cloth become 96. An unknown good takes
    // up no place, so iron still lands in the first goal and cloth in the second; tools find both
    // taken.
    goals.goods = {{"halvoria:spice", 1},
                   {"halvoria:iron", 5},
                   {"halvoria:25", 2},
                   {"halvoria:cloth", 3},
                   {"halvoria:tools", 4}};
    goals.city = assets::ScenarioGoals::CityGoal{300, 2, 40};
    Warnings warnings;
    const Mission m = mission_from_goals(g.world, goals, "Grow.", "pack:isle", &warnings);
    // Nine goals give nine bits: six single values, two goods and one city goal. The negative
    // balance counts as a goal, while the cathedral set to false adds no bit.
    EXPECT_EQ(m.goals, (1u << 0) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 12) | (1u << 13) |
                           (1u << 16) | (1u << 17));
    EXPECT_EQ(m.inhabitants, 1200);
    EXPECT_EQ(m.balance, -5);
    EXPECT_EQ(m.goods[0], (Mission::GoodsGoal{10, 160}));
    EXPECT_EQ(m.goods[1], (Mission::GoodsGoal{19, 96}));
    EXPECT_EQ(m.city_goals[0], (Mission::CityGoal{300, 2, 40}));
    EXPECT_EQ(m.text, "Grow.");
    EXPECT_EQ(m.target, 255);
    EXPECT_EQ(m.message, 84);
    EXPECT_EQ(warnings, (Warnings{"pack:isle: the goal names halvoria:spice, a good this game does not know",
                                  "pack:isle: the goal names halvoria:25, a good this game does not know",
                                  "pack:isle: the goal names halvoria:tools, a third good"}));
}

assets::PackageScenario scenario_with_goal() {
    assets::PackageScenario s;
    s.id = "pack:isle";
    s.money = 25000;
    s.goals.cities = 2;
    s.briefings = {{"de", "Baut."}, {"en", "Build."}};
    return s;
}

TEST(PackageScenario, GoldSlotsAndFactionsWithTheirWarnings) {
    fixture::OutcomeGame g;
    // Slot 2 starts without a player, so the kind found there later can only come from the
    // scenario.
    g.world.players[fixture::kComputer].kind = PlayerKind::nobody;
    assets::PackageScenario s = scenario_with_goal();
    // Slots count from 0 here and from 1 in the warnings: index 9 is reported as slot 10. A
    // refused entry does not stop the ones after it, so the last one still takes effect.
    s.slots = {{2, "halvoria:settlers"},
               {0, "halvoria:pirates"},
               {1, "halvoria:pirates_x"},
               {9, "halvoria:settlers"},
               {4, "halvoria:pirates"}};
    Warnings warnings;
    apply_package_scenario(g.world, s, "fr", &warnings);
    EXPECT_EQ(g.world.players[0].gold, 25000);
    EXPECT_EQ(g.world.players[2].gold, 0);
    EXPECT_EQ(g.world.players[2].kind, PlayerKind::computer);
    EXPECT_EQ(g.world.players[0].kind, PlayerKind::human);
    EXPECT_EQ(g.world.players[4].kind, PlayerKind::nobody);
    EXPECT_EQ(g.world.players[4].faction, 2);
    EXPECT_EQ(warnings,
              (Warnings{"pack:isle: slot 1 is a person's; only a faction of the settlers' behaviour takes it",
                        "pack:isle: slot 2 names no faction halvoria:pirates_x",
                        "pack:isle: slot 10 is not a slot of the map"}));
    ASSERT_EQ(g.world.missions.size(), 1u);
    // There is no French briefing, so the English one is used, although the German one stands
    // first in the list.
    EXPECT_EQ(g.world.missions[0].text, "Build.");
    EXPECT_EQ(g.world.players[0].mission, 0);
    EXPECT_EQ(g.world.players[1].mission, 0);
    EXPECT_EQ(g.world.players[2].mission, 255);
}

// A player's mission is a byte in which 255 means none, so 254 is the last index that can be given
// out. With 255 missions in place the new one overwrites that entry instead of growing the list.
TEST(PackageScenario, TheLastOf255MissionsIsReplaced) {
    fixture::OutcomeGame g;
    g.world.missions.resize(255);
    apply_package_scenario(g.world, scenario_with_goal(), "de", nullptr);
    ASSERT_EQ(g.world.missions.size(), 255u);
    EXPECT_EQ(g.world.missions[254].text, "Baut.");
    EXPECT_EQ(g.world.players[1].mission, 254);

    fixture::OutcomeGame without_goal;
    assets::PackageScenario s = scenario_with_goal();
    // A briefing alone makes no mission; at least one goal has to be set.
    s.goals = {};
    apply_package_scenario(without_goal.world, s, "de", nullptr);
    EXPECT_TRUE(without_goal.world.missions.empty());
}

TEST(PrepareMissions, FillsEmptyIslandListsAndMarksDefeatablePirates) {
    fixture::OutcomeGame g;
    Mission& m = g.give_mission(0, (1u << 14) | (1u << 15) | (1u << 10));
    m.islands[0].resource = 46;  // fertile on islands 0 and 2
    m.islands[1].resource = 2;   // ore: island 1 holds 32, island 3 only 31
    // Player 200 does not exist; the entry must be passed over while the pirates beside it still
    // count.
    m.defeat = {fixture::kPirates, 200};
    // give_mission appends to a vector, which may move the earlier missions. Finish with one
    // reference before asking for the next.
    Mission& filled = g.give_mission(1, 1u << 14);
    // Island 3 is not fertile for 46, yet it stays: a list that already has entries is not
    // searched anew.
    filled.islands[0] = {46, {3}};
    Mission& none = g.give_mission(2, 1u << 14);
    none.islands[0].resource = 57;
    prepare_missions(g.world);
    EXPECT_EQ(g.world.missions[0].islands[0].islands, (std::vector<std::uint16_t>{0, 2}));
    EXPECT_EQ(g.world.missions[0].islands[1].islands, (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(g.world.missions[1].islands[0].islands, (std::vector<std::uint16_t>{3}));
    EXPECT_TRUE(g.world.missions[2].islands[0].islands.empty());
    EXPECT_EQ(g.world.flags & 0x20u, 0x20u);

    fixture::OutcomeGame natives_only;
    natives_only.give_mission(0, 1u << 10).defeat = {fixture::kNatives};
    prepare_missions(natives_only.world);
    EXPECT_EQ(natives_only.world.flags & 0x20u, 0u);
}

}  // namespace
}  // namespace tavro::sim
