// The decision log's lines, in a program CTest runs with TAVRO_AI_LOG set to
// an empty value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/towns/goods_ledger.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/ai/debt_fixture.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/strategy_fixture.h"

namespace tavro::sim::ai {
namespace {

using log_test::logged;

using fixture::AiGame;
using fixture::kPirates;
using fixture::make_city;
using fixture::make_player;

std::size_t count_starting(const std::vector<std::string>& lines, const std::string& start) {
    std::size_t n = 0;
    // rfind with position 0 can match at the start of the line alone, so this is a prefix test
    // that does not scan the rest.
    for (const std::string& line : lines) n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

// A person (0), a computer (1) with a city on island 0 and the pirates (2).
AiGame game(std::uint64_t time_ms = 0) {
    // The first AI record belongs to player 1, the computer, which is why record(0) goes with
    // lines that start "[ai 1".
    return AiGame({make_player(PlayerKind::human), make_player(PlayerKind::computer),
                   make_player(PlayerKind::nobody, kPirates)},
                  {}, time_ms, [](fixture::Game& made) {
                      City city = make_city(0, 0, 1);
                      // Two classes, 12 and 3, which the report adds up to "people 15".
                      city.residents = {12, 3};
                      city.capacity = 3200;
                      made.world.set_cities({city});
                  });
}

// Holds the test program to its setup: the variable must be present and empty. Run by hand without
// it, this test fails at the null check before the text is compared.
TEST(DecisionLog, AnEmptyVariableSwitchesTheLogOn) {
    const char* value = std::getenv("TAVRO_AI_LOG");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "");
    EXPECT_TRUE(Engine::logging());
}

TEST(DecisionLog, TheLinesNameThePlayerAndTheWholeSeconds) {
    // 1999 ms must come out as 1s: the seconds are cut off, not rounded.
    AiGame g = game(1999);
    const AiPlayer& p = g.record(0);
    EXPECT_EQ(logged([&] { g.engine().log(p, "%s %d", "found", -3); }),
              (std::vector<std::string>{"[ai 1 1s] found -3"}));
}

TEST(DecisionLog, TheReportComesOnceAHalfHourFromTheFirstTickSettled) {
    AiGame g = game(10'000);
    AiPlayer& p = g.record(0);
    // Two ticks of 50 ms add up to the 100 of the timer. The computers are ticked directly and the
    // World's clock is left alone, so the lines of both ticks carry 10s.
    p.step_timer = 100;  // the first step, which takes the city up, at the second tick
    const std::vector<std::string> first = logged([&] { g.sim->computers.tick(50); });
    EXPECT_FALSE(p.settled);
    EXPECT_EQ(count_starting(first, "[ai 1 10s] report"), 0u);
    const std::vector<std::string> second = logged([&] { g.sim->computers.tick(50); });
    ASSERT_TRUE(p.settled);
    // The strategy, planned at once once settled, draws the character first.
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0], "[ai 1 10s] character " + std::to_string(p.character));
    EXPECT_EQ(second[1],
              "[ai 1 10s] report: gold 0, civil 0, net 0, earned 0, stage 0, last need kind -1 slot -1");
    EXPECT_EQ(
        second[2].rfind("[ai 1 10s] report city 0/0: stage 0, people 15, houses 0 (0/0/0/0/0), land 64, "
                        "grown16 16, wanted 0, house slot 0/0/0, market 0/0/0 flag 0, food 0 t short ",
                        0),
        0u)
        << second[2];
    EXPECT_EQ(second[3].rfind("[ai 1 10s] report goods 0/0: tax 0, costs 0, food ", 0), 0u) << second[3];
    // The list is indexed by player number, not by record: entry 1 is due at 1,810,000 ms, half an
    // hour after the report at 10,000.
    EXPECT_EQ(g.engine().next_report[1], 10'000u + 1'800'000u);

    // Not again until half an hour has passed.
    Engine& e = g.engine();
    // One millisecond short of the due time nothing is written; at 1,810,000 the report comes,
    // stamped 1810s. The call after it at the same time is silent, because a written report moves
    // the due time on.
    g.world().time_ms = 10'000 + 1'799'999;
    EXPECT_TRUE(logged([&] { e.report(p); }).empty());
    g.world().time_ms = 10'000 + 1'800'000;
    EXPECT_EQ(count_starting(logged([&] { e.report(p); }), "[ai 1 1810s] report: gold"), 1u);
    EXPECT_TRUE(logged([&] { e.report(p); }).empty());
}

TEST(DecisionLog, TheReportShowsTheRecordedNeedAndEveryOwnCity) {
    AiGame g = game(60'000);
    AiPlayer& p = g.record(0);
    g.world().players[1].gold = 4321;
    // Hexadecimal here, decimal in the line: 0x21 is the "stage 33" expected below.
    p.top_stage = 0x21;
    g.world().add_city(make_city(1, 2, 1));
    g.world().add_city(make_city(2, 0, 0));  // another's: planned but not reported
    // Asking for a plan makes it, and the report follows the order of the plans: 0/0, then 1/2.
    // City 2/0 has a plan as well but belongs to player 0, so five lines remain, one for the
    // player and two for each of the two own cities.
    g.engine().plan_of(p, 1, 2);
    g.engine().plan_of(p, 2, 0);
    CityPlan& plan = g.engine().plan_of(p, 0, 0);
    plan.stage = 3;
    plan.flags = CityPlan::kMarketPlaced;
    // Each slot shows up as three numbers in the order of its fields: slot 9 as "house slot
    // 4/1/0", slot 8 as "market 1/0/2". The built count of slot 31 is the 2 that opens "food
    // makers 2/0/0".
    plan.slots[9] = {4, 1, 0};
    plan.slots[8] = {1, 0, 2};
    plan.slots[31].built = 2;
    House house;
    house.island = 0;
    house.city = 0;
    // Five houses for the counts 2/1/0/0/2: two of class 0, one of class 1 and none of 2 or 3.
    // Class 6 lies beyond the five columns and is counted in the last one together with class 4.
    for (const std::uint8_t level : {0, 0, 1, 4, 6}) {
        // Moves each house two cells on, so that no two share a position.
        house.x = static_cast<std::uint16_t>(house.x + 2);
        house.resident_class = level;
        g.world().add_house(house);
    }
    City& city = g.world().cities[0];
    city.ensure_ware(21);
    city.stock[14] = 32 * 7;
    // 127 units are 3 t and 31 units over; the line must show 3, so the tons are rounded down. The
    // food above is 224 units, exactly 7 t.
    city.stock[19] = 32 * 3 + 31;
    city.class_satisfaction = {128, 100};
    city.tax_rates = {96};
    g.engine().last_need.assign(2, -1);
    // Kind and slot share one number: the kind above the low eight bits, the slot in them. 3 << 8
    // | 47 is 815 and reads back as kind 3, slot 47. The -1 the list is filled with stands for no
    // need and prints as -1 for both.
    g.engine().last_need[1] = 3 << 8 | 47;
    const std::vector<std::string> lines = logged([&] { g.engine().report(p); });
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "[ai 1 60s] report: gold 4321, civil 0, net 0, earned 0, stage 33, last need kind 3 slot 47");
    // The plans in their order: the first city's made with the record.
    EXPECT_EQ(lines[1],
              "[ai 1 60s] report city 0/0: stage 3, people 15, houses 5 (2/1/0/0/2), land 64, "
              "grown16 16, wanted 5, house slot 4/1/0, market 1/0/2 flag 1, food 7 t short 0");
    EXPECT_EQ(lines[2].rfind("[ai 1 60s] report goods 0/0: ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("food makers 2/0/0, stock t: cloth 3 alcohol 0"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("content 128/100/0/0/0, tax rate 96/0/0/0/0"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("yard savings 0, all cities short (1/32 t a min): alcohol 0 cloth 0"),
              std::string::npos)
        << lines[2];
    EXPECT_EQ(lines[3].rfind("[ai 1 60s] report city 1/2: stage 0, people 0, houses 0", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("[ai 1 60s] report goods 1/2: ", 0), 0u) << lines[4];

    // A record whose player the World does not have shows gold 0.
    AiPlayer stranger;
    // Player 9 lies beyond the World's players and beyond the two entries of last_need. The report
    // has to fall back to gold 0 and to no need instead of reading past either list.
    stranger.player = 9;
    EXPECT_EQ(
        logged([&] { g.engine().report(stranger); }),
        (std::vector<std::string>{
            "[ai 9 60s] report: gold 0, civil 0, net 0, earned 0, stage 0, last need kind -1 slot -1"}));
}

// A line comes when a city's ledger has closed 15 minutes since the last one, whatever the game
// clock says; the clock stays at 0 here.
TEST(DecisionLog, SupplyLinesEveryFifteenLedgerPeriods) {
    AiGame g = game(0);
    g.world().add_city(make_city(1, 0, 0));  // the person's: no lines
    const City& city = g.world().cities[0];
    std::vector<std::size_t> written_at;
    for (std::uint32_t minute = 1; minute <= 46; ++minute) {
        for (City& c : g.world().cities) {
            // 32 units a minute make 480 over 15 minutes. The lines at 30 and 45 show 480 again,
            // so the sum covers the last 15 minutes and not the whole ledger. Ware 20, which is
            // bought and not shipped in, gets no line.
            c.ledger.add(19, GoodsFlow::shipped_in, 32);
            c.ledger.add(20, GoodsFlow::bought, 32);
            c.ledger.close_minute(c.stock);
        }
        ASSERT_EQ(city.ledger.minutes, minute);
        const std::vector<std::string> lines = logged([&] {
            // Called twice in the same minute: the second call must not repeat the line, which the
            // check for exactly one line below relies on.
            g.engine().log_supply();
            g.engine().log_supply();
        });
        if (lines.empty()) continue;
        written_at.push_back(minute);
        ASSERT_EQ(lines.size(), 1u);
        // Skips the bracket and the space after it, leaving the text from "supply:" on.
        EXPECT_EQ(lines[0].substr(lines[0].find(']') + 2),
                  "supply: city 0/0 ware 19 shipped in 480 (demand 0, supply 0, stock 0)");
    }
    EXPECT_EQ(written_at, (std::vector<std::size_t>{15, 30, 45}));
    EXPECT_EQ(g.engine().supply_log.size(), 2u);
    // One entry for each city, in city order, with the ledger minute of its last line. It stays at
    // 45 after minute 46, and at 0 for the person's city, whose ledger ran just as long.
    EXPECT_EQ(g.engine().supply_log[0], 45u);
    EXPECT_EQ(g.engine().supply_log[1], 0u);
}

TEST(DecisionLog, TheStepsWriteTheirLines) {
    AiGame g = game(3000);
    AiPlayer& p = g.record(0);
    p.has_city = true;
    p.city_island = 0;
    p.city_number = 0;
    std::vector<std::string> lines;
    // Three failures pass in silence and the fourth writes the line, so the count is 1 first at i
    // == 3.
    for (int i = 0; i < 4; ++i) {
        const std::vector<std::string> more = logged([&] { g.engine().slot_fail(p, 9); });
        lines.insert(lines.end(), more.begin(), more.end());
        EXPECT_EQ(lines.size(), i == 3 ? 1u : 0u);
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"[ai 1 3s] city 0/0: no site for slot 9 after repeated tries"}));

    // A player with nothing but ships and no island hands them over, a line
    // each.
    g.world().set_cities({});
    Ship ship;
    ship.owner = 1;
    ship.figure = 21;
    g.world().add_ship(ship);
    g.world().add_ship(ship);
    // Undoes the city set for the first half; the ships are handed over from a state without a
    // city and with the settlement still exploring.
    p.has_city = false;
    p.settlement.exploring = true;
    const std::vector<std::string> handed = logged([&] { g.engine().root(p); });
    EXPECT_EQ(handed, (std::vector<std::string>{
                          "[ai 1 3s] no island for a city: ship " + std::to_string(g.world().ships[0].id) +
                              " goes to the pirates",
                          "[ai 1 3s] no island for a city: ship " + std::to_string(g.world().ships[1].id) +
                              " goes to the pirates",
                      }));
    // Player 2 holds the pirates in this game, so the ship has really changed hands and not just
    // been written about.
    EXPECT_EQ(g.world().ships[0].owner, 2);
}

// The money and strategy lines of the computers.

constexpr std::uint8_t kLogged = 1;  // the computer whose lines are read
// The second computer, whose city, soldiers and stance the tests set up but whose own record they
// leave alone.
constexpr std::uint8_t kNeighbour = 2;
// Exactly on a minute boundary: the game minute runs from 120,000 to 179,999 ms, and the lines
// show 120s.
constexpr std::uint64_t kAtTwoMinutes = 120000;

// A person and two computers at two minutes, with the army's figures in place of the default ones
// so that soldiers have a strength to compare. The AI record handed out is that of player 1.
struct LogGame {
    AiGame g{{make_player(PlayerKind::human), make_player(PlayerKind::computer),
              make_player(PlayerKind::computer)},
             {},
             kAtTwoMinutes,
             [](fixture::Game& game) { game.figures = fixture::army_figures(); }};
    Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    AiPlayer& p() { return g.record(0); }
};

TEST(DecisionLog, OneRefusalLineASpendKindAndGameMinute) {
    LogGame l;
    // Cost 100, upkeep 7 a minute, value 3 a minute and 10 minutes until delivery. With no gold
    // every one of these requests is refused.
    const Commitment c{100, 7, 3, 10};
    const std::vector<std::string> lines = logged([&] {
        EXPECT_FALSE(l.e().can_commit(l.p(), c, Spend::building));
        EXPECT_FALSE(l.e().can_commit(l.p(), c, Spend::building));
        EXPECT_FALSE(l.e().can_commit(l.p(), c, Spend::room_colony));
        // From 120,000 this gives 179,999 ms, the last moment of the minute, so the repeated
        // building request stays unwritten. The one millisecond added next starts minute 180 s and
        // a second building line.
        l.w().time_ms += 59999;  // still the third minute
        EXPECT_FALSE(l.e().can_commit(l.p(), c, Spend::building));
        l.w().time_ms += 1;
        EXPECT_FALSE(l.e().can_commit(l.p(), c, Spend::building));
        l.w().players[kLogged].gold = 100000;
        // A granted request writes nothing, although no line of this spend kind has come before.
        EXPECT_TRUE(l.e().can_commit(l.p(), c, Spend::ship));
    });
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

// One request for each later limit, with the line naming the first limit that breaks. Cash 5000
// less 3000 reserved leaves 2000 to spend.
TEST(DecisionLog, TheLimitsAndFiguresOfARefusal) {
    LogGame l;
    l.w().players[kLogged].gold = 5000;
    l.p().settlement.active = true;  // 3000 held back
    const std::vector<std::string> lines = logged([&] {
        // 2000 - 2000 leaves 0 now, which is not yet a breach; 30 minutes of upkeep at 10 make it
        // -300. Delivery falls on the 30 minute horizon here, so both figures agree and delivery
        // is the one named.
        EXPECT_FALSE(l.e().can_commit(l.p(), Commitment{2000, 10, 0, 30}, Spend::army));
        // 1000 are left now, and 30 × 40 of upkeep take them to -200 at delivery.
        EXPECT_FALSE(l.e().can_commit(l.p(), Commitment{1000, 40, 0, 30}, Spend::war));
        // The same cost and upkeep, but delivered after 10 minutes: 1000 - 400 is still 600, and
        // the breach at -200 comes with the horizon.
        EXPECT_FALSE(l.e().can_commit(l.p(), Commitment{1000, 40, 0, 10}, Spend::tower));
    });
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
    // The middle class is empty and is left out of the line, while classes 0 and 2 keep their own
    // numbers.
    a.residents = {10, 0, 3};
    a.class_satisfaction = {100, 0, 128};
    // One rate for three classes: class 2 has none of its own and is shown at 128, where the
    // half-hourly report prints 0 for a missing rate.
    a.tax_rates = {96};
    a.stock.assign(20, 0);
    // Whole tons, rounded down: 100 units are 3 t of food, 64 are 2 t of cloth, 32 are 1 t of
    // tobacco, and the 31 units of spices show as 0.
    a.stock[14] = 100;
    a.stock[19] = 64;
    a.stock[15] = 32;
    a.stock[16] = 31;
    // An own city without residents still gets its line, with the stock alone. The neighbour's
    // city next to it gets none, despite its 50 residents.
    City b = make_city(1, 4, kLogged);
    City theirs = make_city(2, 0, kNeighbour);
    theirs.residents = {50};
    l.w().set_cities({a, b, theirs});
    const std::vector<std::string> lines = logged([&] { l.e().plan_strategy(p); });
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
    // With the character set beforehand no character line is drawn, and the stance and the goal
    // are the whole log.
    p.character = Character::expander;
    p.has_home = true;
    City home = make_city(0, 0, kLogged);
    home.kontor_x = 2;
    home.kontor_y = 2;
    l.w().set_cities({home, make_city(1, 0, kNeighbour)});
    l.w().players[kLogged].gold = 5000;
    // Ten swordsmen count as strength 100 against none of the computer's own.
    for (int i = 0; i < 10; ++i)
        l.w().add_soldier(fixture::soldier_at(kNeighbour, fixture::kSwordsman, 2, 22, 2));
    // Damage of 280 shows as a mood of -70 in the line.
    l.w().diplomacy.relation(kLogged, kNeighbour).damage = 280;
    const std::vector<std::string> lines = logged([&] {
        l.e().plan_strategy(p);
        // The second plan runs 40 seconds later on the same state. Both expected lines carry 120s,
        // so a stance or a goal that stays as it was is not written again.
        l.w().time_ms += 40000;
        l.e().plan_strategy(p);
    });
    // Hostile, near and stronger: a threat.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[ai 1 120s] stance towards player 2: 3 (mood -70, strength 0 against 100)",
                         "[ai 1 120s] goal: military",
                     }));
}

// The lines of war, alliances, founding and the site tally.

TEST(DecisionLog, TheSiteTallyExplainsASearchWithoutASite) {
    AiGame g = game(5000);
    AiPlayer& p = g.record(0);
    p.has_city = true;
    p.city_island = 0;
    p.city_number = 0;
    Engine& e = g.engine();
    // The search's reset: the best score is the lowest, but with no site both
    // by a road and in reach the line shows 0 and 0.
    e.start_search(p, g.game.buildings.types.front(), 9, false);
    EXPECT_EQ(e.site_tally(p).best, std::numeric_limits<std::int32_t>::min());
    // The two flags are by a road and in market reach, then comes the score. These three sites
    // raise the count of free sites, but none has both flags, so their scores of 70 to 90 leave
    // the best alone.
    e.tally_site(p, true, false, 70);
    e.tally_site(p, false, true, 80);
    e.tally_site(p, false, false, 90);
    EXPECT_EQ(
        logged([&] { e.log_no_site(p, 20004); }),
        (std::vector<std::string>{"[ai 1 5s] city 0/0: no site for building 20004: 3 free sites, 1 by a "
                                  "road, 1 in market reach, 0 both, best 0"}));
    // Sites with both flags compete for the best, and -40 beats -60. Starting from the lowest
    // number matters here: a best that started at 0 would hide both. The tally goes on from the
    // three sites before, hence 5, 3, 3 and 2.
    e.tally_site(p, true, true, -40);
    e.tally_site(p, true, true, -60);
    EXPECT_EQ(
        logged([&] { e.log_no_site(p, 20004); }),
        (std::vector<std::string>{"[ai 1 5s] city 0/0: no site for building 20004: 5 free sites, 3 by a "
                                  "road, 3 in market reach, 2 both, best -40"}));
    // A new search counts afresh.
    e.start_search(p, g.game.buildings.types.front(), 9, false);
    EXPECT_EQ(e.site_tally(p).sites, 0u);
    EXPECT_EQ(e.site_tally(p).both, 0u);
}

TEST(DecisionLog, AWarItsLooksAndItsEnd) {
    using fixture::kStrategyOther;
    using fixture::kStrategyPlanner;
    fixture::StrategyGame s;
    AiPlayer& p = s.planner();
    p.top_stage = 31;
    p.character = Character::conqueror;
    s.w().players[kStrategyPlanner].gold = 20000;
    // Six swordsmen against one make the 60 against 10 of the declaration, a strength of 10 each.
    s.swordsmen(kStrategyPlanner, 6);
    s.neighbour(kStrategyOther);
    s.swordsmen(kStrategyOther, 1);
    p.stances.assign(3, Stance::neutral);
    p.stances[kStrategyOther] = Stance::rival;
    EXPECT_EQ(logged([&] { s.e().war_plan(p, false); }),
              (std::vector<std::string>{
                  "[ai 1 100s] declares war on player 2 (war plan, 6 soldiers, strength 60 against 10)"}));
    // Jumps to the time the war set for its next look, 700 s, rather than adding a fixed step.
    s.w().time_ms = p.war_next_look;
    // Forty residents lift the target's measure from 50 to 90. A measure that grows is no
    // progress, so the look counts against the war.
    s.w().city(1, kStrategyOther)->residents = {40};
    EXPECT_EQ(logged([&] { s.e().war_plan(p, false); }),
              (std::vector<std::string>{
                  "[ai 1 700s] war on player 2: measure 90 (was 50), 1 looks without progress"}));
    // Keeps the city 0/0 and drops the target's. The war ends at once, at the same 700 s, though
    // the enemy's soldier is not taken out of the World.
    s.w().set_cities({*s.w().city(0, 0)});
    EXPECT_EQ(logged([&] { s.e().war_plan(p, false); }),
              (std::vector<std::string>{"[ai 1 700s] ends the war on player 2: the target is gone"}));
}

TEST(DecisionLog, AlliancesOfferedAcceptedAndEndedWithTheEventsRemembered) {
    using fixture::kStrategyOther;
    using fixture::kStrategyPlanner;
    fixture::StrategyGame s(3);
    AiPlayer& p = s.planner();
    p.stances.assign(4, Stance::neutral);
    p.stances[kStrategyOther] = Stance::friendly;
    s.mood(kStrategyPlanner, kStrategyOther, 50);
    s.mood(kStrategyPlanner, 3, 30);
    // An offer stands in both directions of the relation, received on this side and offered on the
    // other. Player 3's is accepted with the stance still neutral, while player 2, rated friendly,
    // is made an offer.
    s.w().diplomacy.relation(kStrategyPlanner, 3).alliance = treaty_received;
    s.w().diplomacy.relation(3, kStrategyPlanner).alliance = treaty_offered;
    EXPECT_EQ(logged([&] { s.e().alliances(p, 40000, false); }),
              (std::vector<std::string>{"[ai 1 100s] offers an alliance to player 2 (mood 50)",
                                        "[ai 1 100s] accepts an alliance with player 3 (mood 30)"}));
    // The mood falls below zero and a broken trade is added on top. The expected mood is therefore
    // worked out from the diplomacy itself, not written as -20; the event is dated at the present
    // 100,000 ms, so its value is taken at age 0. Player 2 is not offered an alliance a second
    // time.
    s.mood(kStrategyPlanner, 3, -20);
    s.w().diplomacy.add_event(kStrategyPlanner, 3, DiplomacyEventType::trade_ended, 100000);
    const std::string events =
        "1:" + std::to_string(diplomacy_event_value(DiplomacyEventType::trade_ended, 0));
    EXPECT_EQ(logged([&] { s.e().alliances(p, 40000, false); }),
              (std::vector<std::string>{
                  "[ai 1 100s] ends the alliance with player 3 (mood " +
                  std::to_string(s.w().diplomacy.mood(s.w(), kStrategyPlanner, 3, 0, 100000)) +
                  ", damage 80, tribute 0, events " + events + ")"}));
}

TEST(DecisionLog, FoundingFreedLandAndAFoundingQuestion) {
    AiGame g = game(7000);
    AiPlayer& p = g.record(0);
    Engine& e = g.engine();
    p.has_home = true;
    p.home_island = 0;
    p.home_number = 0;
    p.top_stage = 0x29;
    // The computer's own colony on island 1; the person's city 1/5 beside it is the one reported
    // as founded.
    City colony = make_city(1, 3, 1);
    colony.residents = {4};
    g.world().add_city(colony);
    g.world().add_city(make_city(1, 5, 0));
    EXPECT_EQ(logged([&] { e.city_founded(1, 5); }),
              (std::vector<std::string>{"[ai 1 7s] 0 founded a city next to ours on island 1"}));
    // The plan of city 3 is made before the land is freed, so there is a site search to start
    // anew.
    e.plan_of(p, 1, 3);
    EXPECT_EQ(logged([&] { e.land_freed(1); }),
              (std::vector<std::string>{"[ai 1 7s] land freed on island 1: city 3 searches its sites anew"}));
    EXPECT_EQ(logged([&] { e.founding_query(0, 1); }),
              (std::vector<std::string>{"[ai 1 7s] 0 asks to found a city on island 1: answer 8"}));
}

TEST(DecisionLog, TheDiplomacyRoundsWarAndPeace) {
    using fixture::kStrategyOther;
    using fixture::kStrategyPerson;
    using fixture::kStrategyPlanner;
    // A hated person it can beat, and a computer at war that it holds no
    // rival; then that computer offers peace.
    fixture::StrategyGame s;
    AiPlayer& p = s.planner();
    s.swordsmen(kStrategyPlanner, 1);
    s.mood(kStrategyPlanner, kStrategyPerson, -91);
    s.war(kStrategyPlanner, kStrategyOther);
    // One remembered mood for each of the three players, all at 0.
    p.moods.assign(3, 0);
    EXPECT_EQ(logged([&] { s.e().diplomacy(p); }),
              (std::vector<std::string>{"[ai 1 100s] declares war on player 0 (mood -91)",
                                        "[ai 1 100s] offers peace to computer 2 (mood 0)"}));
    // The peace offer is entered on both sides, as received here and as offered there. The round
    // then signs it in spite of a mood of -19, and the war on the person, declared in the round
    // before, is not declared again.
    s.w().diplomacy.relation(kStrategyPlanner, kStrategyOther).peace = treaty_received;
    s.w().diplomacy.relation(kStrategyOther, kStrategyPlanner).peace = treaty_offered;
    s.mood(kStrategyPlanner, kStrategyOther, -19);
    EXPECT_EQ(logged([&] { s.e().diplomacy(p); }),
              (std::vector<std::string>{"[ai 1 100s] signs peace with computer 2 (mood -19)"}));
}

TEST(DecisionLog, AnAllyAskedForHelpAndAnAllysWarJoined) {
    using fixture::kStrategyPlanner;
    constexpr std::uint8_t kAlly = 2;
    constexpr std::uint8_t kEnemy = 3;
    constexpr std::uint8_t kAllysEnemy = 4;
    // Room for players 0 to 4: the planner, its ally, and an enemy for each of them.
    fixture::StrategyGame s(4);
    AiPlayer& p = s.planner();
    s.w().players[kStrategyPlanner].gold = 20000;
    s.alliance(kStrategyPlanner, kAlly);
    s.war(kStrategyPlanner, kEnemy);
    // Each war also gets its declaration as an event, dated one second before the game's 100 s.
    // The planner's own war leads to the call for help, the ally's to joining in.
    s.w().diplomacy.add_event(kStrategyPlanner, kEnemy, DiplomacyEventType::war_declared, 99000);
    s.war(kAlly, kAllysEnemy);
    s.w().diplomacy.add_event(kAlly, kAllysEnemy, DiplomacyEventType::war_declared, 99000);
    EXPECT_EQ(logged([&] { s.e().alliances(p, 40000, false); }),
              (std::vector<std::string>{"[ai 1 100s] asks its ally 2 for help against player 3",
                                        "[ai 1 100s] joins its ally 2 in the war on player 4"}));
}

TEST(DecisionLog, ACityGivenUpInDebt) {
    fixture::DebtGame d;
    // The whole output is compared, so in this game one call gives up one city and writes nothing
    // else.
    EXPECT_EQ(
        logged([&] { d.s.e().restructure(*d.p); }),
        (std::vector<std::string>{
            "[ai 1 100s] in debt (gold -5001, income -424): gives up city 2/2, which costs 194 a minute"}));
}

}  // namespace
}  // namespace tavro::sim::ai
