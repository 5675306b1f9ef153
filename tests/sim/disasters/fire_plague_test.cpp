/*
 * Checks how fires and plagues start, spread and end, and how the periodic city check starts them
 * or sends robbers. Town builds one city whose resident counts, rules and random stream the tests
 * set, and passes them to start_disaster, advance_disasters and advance_city_events. Many tests
 * copy random stream 1, make the expected draws on the copy and compare the generators afterwards,
 * so one draw too many, too few or out of place fails even when the outcome agrees. The city's
 * resident counts choose which rolls are made, while the residents of a single house decide
 * whether it can fall sick.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/construction/construction.h"
#include "sim/disasters/disasters.h"
#include "sim/rules.h"
#include "sim/towns/house_services.h"
#include "tests/sim/construction_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// Whether a fire takes hold, by the row of its building and a draw & 7: row 1
// for wooden buildings (wood >= bricks, so kHouse, which costs neither) and
// row 0 for brick ones; the fire-risk rule swaps the two.
constexpr std::uint8_t kFireRows[2][8] = {{0, 0, 1, 0, 1, 0, 0, 1}, {1, 1, 1, 1, 0, 1, 1, 1}};
// Whether a plague takes hold, by the number of bath house and clinic
// reaching the house, and a draw & 15.
constexpr std::uint8_t kPlagueRows[3][16] = {{0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1},
                                             {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1},
                                             {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}};

// The reference of up to `picks` picks among one candidate house, each
// drawing whether the disaster takes by row[draw & mask]; answers whether one
// took.
bool picks_take(halvkit::core::Random& ref, int picks, const std::uint8_t* row, std::uint32_t mask) {
    // Stops at the first pick that takes, so the number of draws varies: a take on the second pick
    // uses two below calls and two next calls, and the third pick draws nothing.
    for (int pick = 0; pick < picks; ++pick) {
        ref.below(1);
        // With mask 7, fire row 1 misses only on a draw & 7 of 4, while row 0 takes on 2, 4 and 7.
        if (row[ref.next() & mask] != 0) return true;
    }
    return false;
}

// A town of city 0 (a person's) over the whole site, three resident classes
// of at most 2, 4 and 8 per house, and kHouse2 made a house of class 2.
struct Town {
    Site site;
    Rules rules;
    std::vector<DisasterEvent> events;
    std::vector<ConstructionEvent> constructions;

    Town() {
        // Classes and types are set before a test stands its houses, and the city gets one
        // resident count per class, because the checks index them by class.
        site.table.classes.resize(3);
        site.table.classes[0].max_per_house = 2;
        site.table.classes[1].max_per_house = 4;
        site.table.classes[2].max_per_house = 8;
        site.edit(kHouse2).resident_class = 2;
        site.add_city(0, 0).residents.assign(3, 0);
        site.own(0, 0, Site::kWidth - 1, Site::kHeight - 1, 0);
    }
    World& world() { return site.world; }
    bool start(std::int32_t x, std::int32_t y, Disaster::Kind kind, std::uint8_t duration = 20) {
        return start_disaster(site.world, site.table, 0, {x, y}, kind, duration, &events, 0);
    }
    // One call ages each running disaster by one; the world clock plays no part in these tests.
    void step() { advance_disasters(site.world, site.table, rules, &events, &constructions); }
    // City 0 with those residents per class and its check due, stream 1
    // seeded; answers the stream as it stands, for a reference to draw from.
    halvkit::core::Random due(std::vector<std::uint32_t> residents, std::uint64_t seed) {
        City& city = *site.world.city(0, 0);
        city.residents = std::move(residents);
        // Any nonzero time that has passed makes the check due. At 0 the check would only schedule
        // the next one and draw nothing.
        city.event_time = 1;
        site.world.time_ms = 5000;
        // Seeded last, so draws made while the town was set up, such as by starting a disaster, do
        // not shift the sequence. The second number must match the one the plague test gives its
        // probe.
        site.world.random[1].seed(seed, 7);
        return site.world.random[1];
    }
    std::uint64_t house_bits(std::uint16_t x, std::uint16_t y) {
        // The two low bits mark the running disaster: 1 for a plague, 2 for a fire.
        return site.world.house(0, x, y)->services & 3;
    }
};

TEST(StartDisaster, MarksTheBuildingAndCountsAndAFireReplacesAPlague) {
    Town t;
    t.site.stand(kHouse, 2, 2, 0);
    t.site.stand(kWorkshop, 6, 2, 0);
    t.site.stand(kOutpost, 12, 2, 0);  // its type cannot be destroyed
    // A nonzero rate, so that the fire resetting it to 0 shows.
    t.world().productions[*t.world().production_index(0, 6, 2)].rate = 9;

    EXPECT_FALSE(t.start(12, 3, Disaster::fire));
    EXPECT_FALSE(t.start(30, 12, Disaster::fire));  // off the island
    EXPECT_TRUE(t.start(3, 3, Disaster::plague));   // any tile of the house names its origin
    EXPECT_EQ(t.house_bits(2, 2), 1u);
    EXPECT_TRUE(t.start(7, 3, Disaster::fire));
    const Production& p = t.world().productions[*t.world().production_index(0, 6, 2)];
    EXPECT_EQ(p.rate, 0);
    EXPECT_EQ(p.flags & 0x80, 0x80);
    EXPECT_EQ(t.world().city(0, 0)->disaster_count, 2);

    // The plague in this house gives way without an ended event: there are three events for three
    // successful starts, and still two disasters.
    EXPECT_TRUE(t.start(2, 2, Disaster::fire));
    EXPECT_EQ(t.house_bits(2, 2), 2u);
    ASSERT_EQ(t.world().disasters.size(), 2u);
    // Numbers go up with each success and are not reused: the plague had 0, the workshop's fire 1
    // and this one 2. The refused starts used none.
    EXPECT_EQ(t.world().disasters[1], (Disaster{Disaster::fire, 0, 2, 2, 0, 20, 2}));
    EXPECT_EQ(t.world().next_disaster_number, 3u);
    ASSERT_EQ(t.events.size(), 3u);
    EXPECT_EQ(t.events[0], (DisasterEvent{DisasterEvent::Kind::started, Disaster::plague, 0, 2, 2, 0, 0, 0}));

    // Ending answers only for the kind that runs there.
    EXPECT_FALSE(end_disaster(t.world(), 0, {2, 2}, Disaster::plague, &t.events));
    EXPECT_TRUE(end_disaster(t.world(), 0, {2, 2}, Disaster::fire, &t.events));
    EXPECT_EQ(t.house_bits(2, 2), 0u);
    EXPECT_EQ(t.events.back().kind, DisasterEvent::Kind::ended);
    // Only the workshop's fire is left, so replacing the plague did not count the house twice.
    EXPECT_EQ(t.world().city(0, 0)->disaster_count, 1);
}

TEST(AdvanceDisasters, AFireBurnsItsHouseToARuinAtItsDurationAndAPlagueEnds) {
    Town t;
    t.world().balance.general[5] = 0;  // no spreading
    t.world().balance.general[6] = 0;
    t.site.stand(kHouse, 2, 2, 0);
    t.site.stand(kHouse, 10, 2, 0);
    t.world().house(0, 10, 2)->residents = 0;  // density 0: chance 0, a draw each step
    ASSERT_TRUE(t.start(2, 2, Disaster::fire, 25));
    ASSERT_TRUE(t.start(10, 2, Disaster::plague, 20));
    // Copied after both starts, so only the draws of the steps are compared.
    halvkit::core::Random reference = t.world().random[1];
    for (int s = 1; s <= 24; ++s) {
        t.step();
        reference.next();              // the fire's spread roll
        // On step 20 the plague ends before it rolls, so it draws 19 times. The fire draws on all
        // 24 steps, spreading being impossible or not, which makes 43 draws in all.
        if (s < 20) reference.next();  // the plague's
    }
    EXPECT_EQ(t.world().random[1], reference);
    EXPECT_EQ(t.world().disasters.size(), 1u);
    EXPECT_EQ(t.events.back(),
              (DisasterEvent{DisasterEvent::Kind::ended, Disaster::plague, 0, 10, 2, 0, 0, 0}));
    EXPECT_EQ(t.world().disasters[0].age, 24);
    EXPECT_TRUE(t.constructions.empty());

    // Step 25 brings the age to the duration, and the house becomes a ruin in the same step.
    t.step();
    EXPECT_TRUE(t.world().disasters.empty());
    EXPECT_EQ(t.events.back(),
              (DisasterEvent{DisasterEvent::Kind::burned_down, Disaster::fire, 0, 2, 2, 0, 0, 0}));
    EXPECT_EQ(t.world().house(0, 2, 2), nullptr);
    ASSERT_NE(t.site.type_at(2, 2), nullptr);
    EXPECT_EQ(t.site.type_at(2, 2)->kind, kKindRuin);
    EXPECT_FALSE(t.constructions.empty());
    EXPECT_EQ(t.world().city(0, 0)->disaster_count, 0);
}

TEST(AdvanceDisasters, AFailedDestructionForgetsTheFire) {
    Town t;
    // Put into the list by hand, since starting one needs a building. Age 19 of 20 makes it due on
    // the next step; if the entry stayed after the destruction failed, it would come up again on
    // every later step.
    t.world().disasters = {{Disaster::fire, 0, 20, 12, 19, 20, 7}};  // no building stands there
    t.step();
    EXPECT_TRUE(t.world().disasters.empty());
    EXPECT_EQ(t.events.back().kind, DisasterEvent::Kind::burned_down);
}

TEST(AdvanceDisasters, FiresSpreadToTouchingBuildingsAndNewOnesWaitForTheNextStep) {
    Town t;
    t.world().balance.general[5] = 128;  // every fire tries
    t.site.stand(kHouse, 2, 2, 0);
    t.site.stand(kHouse, 4, 2, 0);
    t.site.stand(kHouse, 14, 2, 0);  // far off, across grass: never reached
    ASSERT_TRUE(t.start(2, 2, Disaster::fire));
    // Twelve steps stay below the duration of 20, so the first fire cannot burn its house down,
    // and so leave the list, before the second appears.
    for (int s = 0; s < 12 && t.world().disasters.size() < 2; ++s) t.step();
    ASSERT_EQ(t.world().disasters.size(), 2u);
    EXPECT_EQ(t.world().disasters[1].x, 4);
    // A step ages only the disasters that were there when it began; a new one counted at once
    // would lose a step of its duration.
    EXPECT_EQ(t.world().disasters[1].age, 0);  // started during the step, not aged in it
    EXPECT_EQ(t.world().disasters[1].duration, 20);
    // Tells a fire that spread from one started directly, whose event carries 0 here.
    EXPECT_EQ(t.events.back().spread, 1);
    EXPECT_EQ(disaster_at(t.world(), 0, 14, 2), nullptr);
}

TEST(AdvanceDisasters, APlagueSpreadsOnlyToFullEnoughHousesWithoutADisaster) {
    Town t;
    t.world().balance.general[6] = 6;
    t.site.stand(kHouse2, 2, 2, 0);
    t.site.stand(kHouse2, 5, 2, 0);
    t.site.stand(kHouse2, 8, 2, 0);
    for (House& h : t.world().houses) h.residents = 8 * 64;  // full: D = 128, chance 64
    // House residents are kept in 64ths, so a full house of class 2 holds 8 * 64 = 512 and half is
    // 256; this one has 255. It stands as near to the second house as that does to the first, so
    // the count is what spares it, not the distance.
    t.world().house(0, 8, 2)->residents = 8 * 32 - 1;        // below half
    ASSERT_TRUE(t.start(2, 2, Disaster::plague));
    // A plague of duration 20 ends on its 20th step, so these are all the steps in which the first
    // one can spread.
    for (int s = 0; s < 19; ++s) t.step();
    EXPECT_NE(disaster_at(t.world(), 0, 5, 2), nullptr);
    EXPECT_EQ(disaster_at(t.world(), 0, 8, 2), nullptr);
}

// The draws of one city-events check, made again on a reference generator.
struct CityCase {
    const char* name;
    std::uint32_t c0, c1, c2;
    std::uint8_t plagues;
    bool gallows_bug;
};

TEST(AdvanceCityEvents, DrawsFromStreamOneInTheGivenOrder) {
    const CityCase cases[] = {
        {"plague setting 2 still draws", 0, 200, 0, 2, false},
        {"outbreak roll", 0, 100, 250, 0, false},
        {"robber, gallows bug off", 0, 0, 320, 0, false},
        {"robber, gallows bug on", 0, 0, 320, 0, true},
        {"fire band 1", 100, 0, 0, 0, false},
        {"fire band 2", 60, 220, 0, 0, false},
        {"fire band 3, rare", 10, 100, 200, 1, false},
    };
    for (const CityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Forty seeds let the rolls go both ways, so the draws are compared on the short paths as
        // well as the long ones.
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            Town t;
            t.rules.plagues = c.plagues;
            // One column sets both rules: 1 makes each roll rarer and 2 stops the disaster but not
            // the roll for it.
            t.rules.fires = c.plagues;
            t.rules.bugs.gallows = c.gallows_bug;
            t.site.stand(kHouse2, 2, 2, 0);
            t.site.stand(kHouse, 6, 2, 0);
            t.site.stand(kGallows, 2, 6, 0);
            t.site.stand(kWorkshop, 10, 2, 0);
            // The gallows counts for a house only through its service bits, which have to be
            // brought up to date after the buildings are placed.
            update_services(t.world(), t.site.table);
            ASSERT_NE(t.world().house(0, 2, 2)->services & service::kGallows, 0u);
            t.world().house(0, 2, 2)->residents = 0;  // never sick
            if (c.c2 >= 300) {
                ASSERT_TRUE(t.start(10, 2, Disaster::fire));  // a running disaster: no outbreak roll
            }
            halvkit::core::Random ref = t.due({c.c0, c.c1, c.c2}, seed);
            const bool busy = c.c2 >= 300;
            const std::uint32_t u1 = c.c1 + c.c2, u2 = c.c2;
            // The plague: the only upper house has no residents, so no pick draws.
            if (u1 >= 200 && !busy) {
                // More residents of the top class make an outbreak likelier: with 250 of them n is
                // 250 and 13 of its 250 results start one. The rare setting doubles n, so the last
                // case draws from 500.
                std::uint32_t n = u2 < 200 ? 400 : u2 < 400 ? 250 : 180;
                if (c.plagues == 1) n *= 2;
                const std::uint32_t r = ref.below(n);
                if (r <= 12 && c.plagues != 2) {
                    // Each failed pick still draws its house, but no second number, because a
                    // house without residents is passed over before the plague table is read. That
                    // is why picks_take does not serve here.
                    for (int pick = 0; pick < 4; ++pick) ref.below(1);
                }
            }
            std::vector<RobberSpawn> robbers;
            bool robbed = false;
            if (u2 >= 300) {
                const std::uint32_t r = ref.below(u2 < 500 ? 400 : 250);
                if (r <= 150) {
                    for (int pick = 0; pick < (c.gallows_bug ? 3 : 1) && !robbed; ++pick) {
                        ref.below(1);
                        // The shift binds before the mask, so this reads one bit of 0x84. Bits 2
                        // and 7 are set, and a robber appears on a draw & 7 of 2 or 7.
                        robbed = (0x84u >> (ref.next() & 7) & 1) != 0;
                    }
                }
            }
            const std::uint32_t twice = c.plagues == 1 ? 2 : 1;
            bool fire = false;
            // Only the first matching band rolls; a miss does not fall through to the next. With
            // 100 residents of class 0 the roll is 31 in 200. Note that this band includes its
            // limit of 30, while the next one stops below 16.
            if (c.c0 >= 80) {
                fire = ref.below((c.c0 < 120 ? 200 : c.c0 < 150 ? 150 : 100) * twice) <= 30;
            } else if (c.c0 + c.c1 >= 250) {
                const std::uint32_t s = c.c0 + c.c1;
                fire = ref.below((s < 300 ? 250 : s < 350 ? 180 : 100) * twice) < 16;
            } else if (u1 >= 250) {
                // The masks test five bits or, when rare, six: 248 is zero for one draw in 32 and
                // 504 for one in 64.
                fire = (ref.next() & (c.plagues == 1 ? 504u : 248u)) == 0;
            }
            // The order of the conditions matters: with no fire, or with setting 2, picks_take is
            // not called and draws nothing. Its single candidate is kHouse at (6, 2), although
            // kHouse2 also stands.
            const bool burning = fire && c.plagues != 2 && picks_take(ref, 3, kFireRows[1], 7);
            // Made on every check, whatever came before, and always last. A draw of 13 gives 13 &
            // 7 = 5, so the next check comes 65 seconds later.
            const std::uint32_t last = ref.next();
            advance_city_events(t.world(), t.site.table, t.rules, &t.events, &robbers);
            EXPECT_EQ(t.world().random[1], ref) << "seed " << seed;
            EXPECT_EQ(robbers.size(), robbed ? 1u : 0u) << "seed " << seed;
            EXPECT_EQ(disaster_at(t.world(), 0, 6, 2) != nullptr, burning) << "seed " << seed;
            EXPECT_EQ(t.world().city(0, 0)->event_time, 5000 + 60000 + (last & 7) * 1000);
        }
    }
}

TEST(AdvanceCityEvents, AnOutbreakFireTakesByTheRowOfItsHousesBuildingCosts) {
    struct Case {
        const char* name;
        std::uint32_t house;
        bool fire_risk;
        std::uint8_t row;
    };
    const Case cases[] = {
        {"more wood than bricks", kTimberHouse, false, 1},
        {"more bricks than wood", kStoneHouse, false, 0},
        {"more wood than bricks, fire-risk rule", kTimberHouse, true, 0},
        {"more bricks than wood, fire-risk rule", kStoneHouse, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fires = 0;
        for (std::uint64_t seed = 1; seed <= 120; ++seed) {
            Town t;
            t.rules.bugs.fire_risk = c.fire_risk;
            t.site.stand(c.house, 6, 2, 0);
            // Class 0 alone reaches no plague or robber threshold, so the fire roll is the first
            // draw of the check.
            halvkit::core::Random ref = t.due({100, 0, 0}, seed);  // fire band 1 alone
            // Three picks make row 0 take in about three outbreaks of four and row 1 in nearly
            // all, so a swapped row shows over 120 seeds.
            const bool burning = ref.below(200) <= 30 && picks_take(ref, 3, kFireRows[c.row], 7);
            ref.next();
            advance_city_events(t.world(), t.site.table, t.rules, &t.events, nullptr);
            EXPECT_EQ(t.world().random[1], ref) << "seed " << seed;
            EXPECT_EQ(disaster_at(t.world(), 0, 6, 2) != nullptr, burning) << "seed " << seed;
            fires += burning ? 1 : 0;
        }
        // Without this the comparison could pass on seeds that never light anything.
        EXPECT_GT(fires, 0);
    }
}

TEST(AdvanceCityEvents, AnOutbreakPlagueTakesByTheBathHouseAndClinicReachingTheHouse) {
    struct Case {
        const char* name;
        bool bath_house;
        bool clinic;
        std::uint8_t row;
    };
    const Case cases[] = {
        {"neither", false, false, 0},
        {"a bath house", true, false, 1},
        {"a bath house and a clinic", true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int outbreaks = 0, plagues = 0;
        for (std::uint64_t seed = 1; seed <= 1500; ++seed) {
            halvkit::core::Random probe;
            // The same seed as in due, and with these residents the plague roll is the first draw,
            // so the probe foretells it and spares building a town for seeds without an outbreak.
            probe.seed(seed, 7);
            if (probe.below(400) > 12) continue;  // no outbreak: nothing to tell the rows apart
            ++outbreaks;
            Town t;
            t.site.stand(kHouse2, 2, 2, 0);
            // This makes the house itself able to fall sick; the 200 residents given to due only
            // make the city roll.
            t.world().house(0, 2, 2)->residents = 8 * 64;  // full
            if (c.bath_house) t.site.stand(kBathHouse, 6, 2, 0);
            if (c.clinic) {
                t.site.edit(kClinic).radius = 6;  // the table's reaches no house
                t.site.stand(kClinic, 2, 6, 0);
            }
            update_services(t.world(), t.site.table);
            const std::uint64_t services = t.world().house(0, 2, 2)->services;
            ASSERT_EQ((services & service::kBathHouse) != 0, c.bath_house);
            ASSERT_EQ((services & service::kClinic) != 0, c.clinic);
            // An outbreak roll of 400, no robber, no fire.
            halvkit::core::Random ref = t.due({0, 200, 0}, seed);
            ref.below(400);
            // The rows take on 8, 5 and 3 of the 16 draws, so each service that reaches the house
            // lowers the chance.
            const bool sick = picks_take(ref, 4, kPlagueRows[c.row], 15);
            ref.next();
            advance_city_events(t.world(), t.site.table, t.rules, &t.events, nullptr);
            EXPECT_EQ(t.world().random[1], ref) << "seed " << seed;
            const Disaster* d = disaster_at(t.world(), 0, 2, 2);
            EXPECT_EQ(d != nullptr && d->kind == Disaster::plague, sick) << "seed " << seed;
            plagues += sick ? 1 : 0;
        }
        // About 13 in 400 of the 1500 seeds, near 49, should pass the probe. The two checks after
        // this one ask for at least one pick that took and one outbreak that failed, so both
        // results are really compared.
        EXPECT_GE(outbreaks, 20);
        EXPECT_GT(plagues, 0);
        EXPECT_LT(plagues, outbreaks);
    }
}

TEST(AdvanceCityEvents, TheFirstCheckOnlySchedulesTheNextAndNobodysTownsNeverRoll) {
    Town t;
    t.world().time_ms = 700;
    // Enough residents in each class for every roll, so the unchanged stream shows that the check
    // was not made, not that the thresholds were missed.
    t.world().cities[0].residents = {500, 500, 500};
    const halvkit::core::Random before = t.world().random[1];
    advance_city_events(t.world(), t.site.table, t.rules, &t.events, nullptr);
    // 700 + 60,000, without the random seconds that a real check adds.
    EXPECT_EQ(t.world().city(0, 0)->event_time, 60700);
    EXPECT_EQ(t.world().random[1], before);
    t.world().players[0].kind = PlayerKind::nobody;
    // Past the scheduled 60,700, so the check would be due and only the player's kind holds it
    // back.
    t.world().time_ms = 100000;
    advance_city_events(t.world(), t.site.table, t.rules, &t.events, nullptr);
    EXPECT_EQ(t.world().random[1], before);
}

}  // namespace
}  // namespace tavro::sim
