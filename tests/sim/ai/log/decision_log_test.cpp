// What the computer players write to the decision log about their money and
// their strategy. The switch is read once, on the first line; it is set
// here before any test runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::AiGame;
using fixture::Game;
using fixture::make_city;
using fixture::make_player;

const bool kLogSwitchedOn = ::setenv("TAVRO_AI_LOG", "1", 1) == 0;

constexpr std::uint8_t kLogged = 1;  // the computer whose lines are read
constexpr std::uint8_t kNeighbour = 2;
constexpr std::uint64_t kAtTwoMinutes = 120000;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct LogGame {
    AiGame g{{make_player(PlayerKind::human), make_player(PlayerKind::computer),
              make_player(PlayerKind::computer)},
             {},
             kAtTwoMinutes,
             [](Game& game) { game.figures = fixture::army_figures(); }};
    Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    AiPlayer& p() { return g.record(0); }
};

TEST(DecisionLog, IsOn) {
    ASSERT_TRUE(kLogSwitchedOn);
    EXPECT_TRUE(Engine::logging());
}

TEST(DecisionLog, OneRefusalLineASpendKindAndGameMinute) {
    LogGame l;
    const Commitment c{100, 7, 3, 10};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(l.e().can_commit(l.p(), c, Spend::building));
    EXPECT_FALSE(l.e().can_commit(l.p(), c, Spend::building));
    EXPECT_FALSE(l.e().can_commit(l.p(), c, Spend::room_colony));
    l.w().time_ms += 59999;  // still the third minute
    EXPECT_FALSE(l.e().can_commit(l.p(), c, Spend::building));
    l.w().time_ms += 1;
    EXPECT_FALSE(l.e().can_commit(l.p(), c, Spend::building));
    l.w().players[kLogged].gold = 100000;
    EXPECT_TRUE(l.e().can_commit(l.p(), c, Spend::ship));
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStderr());
    // At 0 the cost breaks the first limit; 10 minutes of upkeep later -170,
    // at the horizon -100 - 30 × 7 + 20 × 3.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "[ai 1 120s] budget refuses building (now): cash 0 reserved 0 cost 100 upkeep 7 value 3 "
                  "net 0 cushion 0 war 0 at0 -100 atD -170 atH -250",
                  "[ai 1 120s] budget refuses room colony (now): cash 0 reserved 0 cost 100 upkeep 7 value 3 "
                  "net 0 cushion 0 war 0 at0 -100 atD -170 atH -250",
                  "[ai 1 180s] budget refuses building (now): cash 0 reserved 0 cost 100 upkeep 7 value 3 "
                  "net 0 cushion 0 war 0 at0 -100 atD -170 atH -250",
              }));
}

TEST(DecisionLog, TheLimitsAndFiguresOfARefusal) {
    LogGame l;
    l.w().players[kLogged].gold = 5000;
    l.p().settlement.active = true;  // 3000 held back
    testing::internal::CaptureStderr();
    EXPECT_FALSE(l.e().can_commit(l.p(), Commitment{2000, 10, 0, 30}, Spend::army));
    EXPECT_FALSE(l.e().can_commit(l.p(), Commitment{1000, 40, 0, 30}, Spend::war));
    EXPECT_FALSE(l.e().can_commit(l.p(), Commitment{1000, 40, 0, 10}, Spend::tower));
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStderr());
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "[ai 1 120s] budget refuses army (delivery): cash 5000 reserved 3000 cost 2000 upkeep 10 "
                  "value 0 net 0 cushion 0 war 0 at0 0 atD -300 atH -300",
                  "[ai 1 120s] budget refuses war (delivery): cash 5000 reserved 3000 cost 1000 upkeep 40 "
                  "value 0 net 0 cushion 0 war 0 at0 1000 atD -200 atH -200",
                  "[ai 1 120s] budget refuses tower (horizon): cash 5000 reserved 3000 cost 1000 upkeep 40 "
                  "value 0 net 0 cushion 0 war 0 at0 1000 atD 600 atH -200",
              }));
}

TEST(DecisionLog, APlanInDebtReportsItsCities) {
    LogGame l;
    AiPlayer& p = l.p();
    p.settled = true;
    l.w().players[kLogged].gold = -5;
    City a = make_city(0, 0, kLogged);
    a.residents = {10, 0, 3};
    a.class_satisfaction = {100, 0, 128};
    a.tax_rates = {96};
    a.stock.assign(20, 0);
    a.stock[14] = 100;
    a.stock[19] = 64;
    a.stock[15] = 32;
    a.stock[16] = 31;
    City b = make_city(1, 4, kLogged);
    City theirs = make_city(2, 0, kNeighbour);
    theirs.residents = {50};
    l.w().set_cities({a, b, theirs});
    testing::internal::CaptureStderr();
    l.e().plan_strategy(p);
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[ai 1 120s] character " + std::to_string(p.character));
    EXPECT_EQ(
        lines[1],
        "[ai 1 120s] in debt, city 0/0: class 0: 10 at 100% tax 96; class 2: 3 at 128% tax 128; stock food 3 "
        "cloth 2 alcohol 0 tobacco 1 spices 0");
    EXPECT_EQ(lines[2], "[ai 1 120s] in debt, city 1/4: stock food 0 cloth 0 alcohol 0 tobacco 0 spices 0");
}

TEST(DecisionLog, StancesAndGoalsAreWrittenWhenTheyChange) {
    LogGame l;
    AiPlayer& p = l.p();
    p.settled = true;
    p.character = Character::expander;
    p.has_home = true;
    City home = make_city(0, 0, kLogged);
    home.kontor_x = 2;
    home.kontor_y = 2;
    l.w().set_cities({home, make_city(1, 0, kNeighbour)});
    l.w().players[kLogged].gold = 5000;
    for (int i = 0; i < 10; ++i)
        l.w().add_soldier(fixture::soldier_at(kNeighbour, fixture::kSwordsman, 2, 22, 2));
    l.w().diplomacy.relation(kLogged, kNeighbour).damage = 280;
    testing::internal::CaptureStderr();
    l.e().plan_strategy(p);
    l.w().time_ms += 40000;
    l.e().plan_strategy(p);
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStderr());
    // Hostile, near and stronger: a threat.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[ai 1 120s] stance towards player 2: 3 (mood -70, strength 0 against 100)",
                         "[ai 1 120s] goal: military",
                     }));
}

}  // namespace
}  // namespace tavro::sim::ai
