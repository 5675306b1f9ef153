/*
 * Checks the minute-by-minute records of a city: the flows and stocks of its wares, and its money
 * and inhabitants. In both, close_minute puts the ended minute into a ring that keeps the newest
 * 60 and adds it to the sums of the running quarter hour; each fifteenth close turns those sums
 * into one averaged quarter sample and clears them. Reads return the samples oldest first or total
 * the newest ones. Most expected numbers follow from test values that grow with the minute.
 */
#include "sim/towns/goods_ledger.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavro::sim {
namespace {

constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kProduced = static_cast<std::size_t>(GoodsFlow::produced);
constexpr std::size_t kResidents = static_cast<std::size_t>(GoodsFlow::residents);
constexpr std::size_t kLost = static_cast<std::size_t>(GoodsFlow::lost);

// Closes `count` minutes in which ware 3 produced `per_minute` and the
// residents ate 1, with a stock of the minute's number.
void run_minutes(GoodsLedger& ledger, std::uint32_t count, std::uint32_t per_minute) {
    for (std::uint32_t i = 0; i < count; ++i) {
        ledger.add(3, GoodsFlow::produced, per_minute);
        ledger.add(3, GoodsFlow::residents, 1);
        // The minute number is read before the close raises it, so the first minute has stock 0.
        // Later calls go on counting: 14 minutes and then 1 more end with stock 14.
        ledger.close_minute({0, 0, 0, ledger.minutes});
    }
}

TEST(GoodsLedger, EdgeCases) {
    // The checks are void lambdas, so a failed ASSERT leaves only its own case and the loop below
    // goes on with the next.
    struct Case {
        std::string name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"an amount of 0 books nothing, not even beyond the end",
         [] {
             GoodsLedger ledger;
             ledger.add(200, GoodsFlow::bought, 0);
             EXPECT_TRUE(ledger.wares.empty());
             ledger.add(2, GoodsFlow::bought, 5);
             const GoodsLedger before = ledger;
             ledger.add(2, GoodsFlow::bought, 0);
             // Ware 9 lies beyond the three records, so growing the list here would already make
             // the ledgers differ.
             ledger.add(9, GoodsFlow::bought, 0);
             EXPECT_EQ(ledger, before);
         }},
        {"a running counter saturates at 2^32 - 1",
         [] {
             GoodsLedger ledger;
             ledger.add(7, GoodsFlow::sold, kMax32);
             // Wrapping would leave 2^32 - 2 after this second booking.
             ledger.add(7, GoodsFlow::sold, kMax32);
             ASSERT_EQ(ledger.wares.size(), 8u);
             EXPECT_EQ(ledger.wares[7].running[8], kMax32);
             EXPECT_TRUE(ledger.wares[7].seen);
             // Growing to reach ware 7 also makes the records 0 to 6, but they stay unseen.
             EXPECT_FALSE(ledger.wares[6].seen);
         }},
        {"a minute keeps at most 65535 per flow, and so do the quarter sums",
         [] {
             GoodsLedger ledger;
             // The cut comes before the quarter sum: 4465 of the 70000 are missing from both, and
             // the running counter starts again at 0.
             ledger.add(1, GoodsFlow::produced, 70000);
             ledger.close_minute({});
             EXPECT_EQ(ledger.wares[1].by_minute[0].flows[kProduced], 65535);
             EXPECT_EQ(ledger.wares[1].quarter_sums[kProduced], 65535u);
             EXPECT_EQ(ledger.wares[1].running[kProduced], 0u);
         }},
        {"the first quarter hour closes with the fifteenth minute",
         [] {
             GoodsLedger ledger;
             run_minutes(ledger, 14, 30);
             EXPECT_TRUE(ledger.last_quarters(3).empty());
             // Beyond 60 minutes the totals are drawn from closed quarter hours, so 14 minutes
             // give nothing here although the quarter sums already hold 420.
             EXPECT_EQ(ledger.totals(3, 61).minutes, 0u);
             EXPECT_EQ(ledger.totals(3, 61).flows[kProduced], 0u);
             EXPECT_EQ(ledger.wares[3].quarter_sums[kProduced], 14u * 30);
             run_minutes(ledger, 1, 30);
             const auto quarters = ledger.last_quarters(3);
             ASSERT_EQ(quarters.size(), 1u);
             EXPECT_EQ(quarters[0].flows[kProduced], 30);
             // The flows are averaged, 450 / 15 = 30, while the stock is the one at the fifteenth
             // close.
             EXPECT_EQ(quarters[0].stock, 14u);
             EXPECT_EQ(ledger.wares[3].quarter_sums[kProduced], 0u);
             EXPECT_EQ(ledger.totals(3, 61).minutes, 15u);
             EXPECT_EQ(ledger.totals(3, 61).flows[kProduced], 15u * 30);
         }},
        {"a quarter sample is the average per minute, truncated",
         [] {
             GoodsLedger ledger;
             // Waits in the running counter and closes with the first minute below, whose own
             // production of 0 adds nothing.
             ledger.add(3, GoodsFlow::produced, 29);
             run_minutes(ledger, 15, 0);
             EXPECT_EQ(ledger.last_quarters(3)[0].flows[kProduced], 1);  // 29 / 15
             EXPECT_EQ(ledger.last_quarters(3)[0].flows[kResidents], 1);
         }},
        {"totals(61) after 100 minutes covers the 5 newest quarter hours",
         [] {
             GoodsLedger ledger;
             run_minutes(ledger, 100, 30);
             // 61 minutes round up to 5 quarter hours. Of the 6 closed by minute 90 the newest 5
             // count, and the 10 minutes since then are left out.
             const FlowTotals t = ledger.totals(3, 61);
             EXPECT_EQ(t.minutes, 75u);
             EXPECT_EQ(t.flows[kProduced], 75u * 30);
             EXPECT_EQ(t.in(), 75u * 30);
             EXPECT_EQ(t.out(), 75u);
         }},
        {"totals(1000) after 10000 minutes covers 48 quarter hours",
         [] {
             GoodsLedger ledger;
             run_minutes(ledger, 10000, 2);
             // 10000 minutes close 666 quarter hours, of which the ring keeps 48: 48 * 15 = 720.
             const FlowTotals t = ledger.totals(3, 1000);
             EXPECT_EQ(t.minutes, 720u);
             EXPECT_EQ(t.flows[kProduced], 720u * 2);
             // Rounding up by adding 14 in 32 bits would wrap 2^32 - 1 to 13 and so cover no
             // quarter hour.
             EXPECT_EQ(ledger.totals(3, kMax32).minutes, 720u);
         }},
        {"totals(5) after 3 minutes covers 3",
         [] {
             GoodsLedger ledger;
             run_minutes(ledger, 3, 4);
             const FlowTotals t = ledger.totals(3, 5);
             EXPECT_EQ(t.minutes, 3u);
             EXPECT_EQ(t.flows[kProduced], 12u);
         }},
        {"totals of minutes take the newest samples, beyond the ring's turn",
         [] {
             GoodsLedger ledger;
             // 130 minutes go round the ring of 60 twice and 10 further, so the newest 60 samples,
             // 70 to 129, lie across its end.
             for (std::uint32_t m = 0; m < 130; ++m) {
                 ledger.add(3, GoodsFlow::produced, m);
                 ledger.close_minute({});
             }
             const FlowTotals t = ledger.totals(3, 60);
             EXPECT_EQ(t.minutes, 60u);
             EXPECT_EQ(t.flows[kProduced], (70u + 129u) * 60 / 2);
             EXPECT_EQ(ledger.totals(3, 1).flows[kProduced], 129u);
             EXPECT_EQ(ledger.totals(3, 0), FlowTotals{});
             // Ware 4 is beyond the last record, so even the minutes stay 0.
             EXPECT_EQ(ledger.totals(4, 10), FlowTotals{});
         }},
        {"a ware never touched below the stocks' length gets a record of its stock",
         [] {
             GoodsLedger ledger;
             // Six stocks make six records. A stock above 0 marks ware 5 as seen; ware 4 stays
             // unseen but still gets a sample for the minute.
             ledger.close_minute({0, 0, 0, 0, 0, 96});
             ASSERT_EQ(ledger.wares.size(), 6u);
             EXPECT_TRUE(ledger.wares[5].seen);
             EXPECT_FALSE(ledger.wares[4].seen);
             EXPECT_EQ(ledger.last_minutes(5).at(0).stock, 96u);
             EXPECT_EQ(ledger.last_minutes(4).at(0).stock, 0u);
         }},
        {"a city without wares still counts the minute",
         [] {
             GoodsLedger ledger;
             ledger.close_minute({});
             EXPECT_TRUE(ledger.wares.empty());
             EXPECT_EQ(ledger.minutes, 1u);
         }},
        {"warnings: clearing beyond the end changes nothing, setting grows",
         [] {
             GoodsLedger ledger;
             ledger.set_warned(9, false);
             EXPECT_TRUE(ledger.wares.empty());
             ledger.set_warned(9, true);
             ASSERT_EQ(ledger.wares.size(), 10u);
             EXPECT_TRUE(ledger.wares[9].warned);
             EXPECT_FALSE(ledger.wares[9].seen);
             ledger.set_warned(9, false);
             EXPECT_FALSE(ledger.wares[9].warned);
         }},
        {"a stock list longer than the ware numbers grows the ledger to 256 wares",
         [] {
             GoodsLedger ledger;
             // The 744 stocks from index 256 on are dropped.
             ledger.close_minute(std::vector<std::uint32_t>(1000, 1));
             EXPECT_EQ(ledger.wares.size(), 256u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(GoodsLedger, StoredSamplesComeOldestFirst) {
    GoodsLedger ledger;
    EXPECT_TRUE(ledger.last_minutes(3).empty());
    run_minutes(ledger, 100, 15);
    const auto minutes = ledger.last_minutes(3);
    ASSERT_EQ(minutes.size(), 60u);
    for (std::uint32_t k = 0; k < 60; ++k) {
        EXPECT_EQ(minutes[k].stock, 40 + k);
    }
    const auto quarters = ledger.last_quarters(3);
    ASSERT_EQ(quarters.size(), 6u);
    for (std::uint32_t q = 0; q < 6; ++q) {
        EXPECT_EQ(quarters[q].stock, 15 * q + 14);  // the stock when the quarter closed
    }
    EXPECT_TRUE(ledger.last_minutes(9).empty());

    // 820 minutes in all close 54 quarter hours. The newest 48 are numbers 6 to 53, with stocks
    // from 15 * 6 + 14 = 104 up to 809.
    run_minutes(ledger, 48 * 15, 15);
    const auto later = ledger.last_quarters(3);
    ASSERT_EQ(later.size(), 48u);
    EXPECT_EQ(later.front().stock, 15u * 6 + 14);
    EXPECT_EQ(later.back().stock, 15u * 53 + 14);
}

// Ledgers are equal exactly when every member of every ware is, whatever the
// bytes between a sample's members hold.
TEST(GoodsLedger, LedgersCompareByEveryMember) {
    GoodsLedger base;
    run_minutes(base, 70, 9);
    // Stays in the running minute, so a counter that is not 0 takes part in the comparison. It
    // also brings the list to six records, which is why ware(6) below adds one.
    base.add(5, GoodsFlow::sold, 4);
    struct Case {
        std::string name;
        std::function<void(GoodsLedger&)> change;
    };
    const Case cases[] = {
        {"the minutes", [](GoodsLedger& l) { ++l.minutes; }},
        {"a running counter", [](GoodsLedger& l) { ++l.wares[5].running[8]; }},
        {"a quarter sum", [](GoodsLedger& l) { ++l.wares[3].quarter_sums[kResidents]; }},
        {"a minute's flow", [](GoodsLedger& l) { ++l.wares[3].by_minute[59].flows[kProduced]; }},
        {"a quarter's stock", [](GoodsLedger& l) { ++l.wares[3].by_quarter[0].stock; }},
        {"the seen flag", [](GoodsLedger& l) { l.wares[1].seen = !l.wares[1].seen; }},
        {"the warned flag", [](GoodsLedger& l) { l.wares[3].warned = !l.wares[3].warned; }},
        {"one ware more", [](GoodsLedger& l) { l.ware(6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoodsLedger changed = base;
        EXPECT_EQ(changed, base);
        c.change(changed);
        // Asked from both sides, so a comparison that walks only the left ledger's wares fails on
        // the case of one ware more.
        EXPECT_NE(changed, base);
        EXPECT_NE(base, changed);
    }

    // A ware's record written member by member over other bytes, as a
    // record laid out anew may hold them in its gaps.
    GoodsLedger gaps;
    gaps.wares.resize(base.wares.size());
    for (std::size_t w = 0; w < base.wares.size(); ++w) {
        const GoodsLedger::Ware& from = base.wares[w];
        GoodsLedger::Ware& to = gaps.wares[w];
        // Fills the padding as well as the members with 0xA5; the assignments below then restore
        // each member, so a comparison of raw bytes would fail. A member added to Ware needs its
        // own copy below, and the fill suits only members that own no memory.
        std::memset(static_cast<void*>(&to), 0xA5, sizeof to);
        to.running = from.running;
        to.quarter_sums = from.quarter_sums;
        for (std::size_t i = 0; i < GoodsLedger::kMinuteRing; ++i) {
            to.by_minute[i].flows = from.by_minute[i].flows;
            to.by_minute[i].stock = from.by_minute[i].stock;
        }
        for (std::size_t i = 0; i < GoodsLedger::kQuarterRing; ++i) {
            to.by_quarter[i].flows = from.by_quarter[i].flows;
            to.by_quarter[i].stock = from.by_quarter[i].stock;
        }
        to.seen = from.seen;
        to.warned = from.warned;
    }
    gaps.minutes = base.minutes;
    EXPECT_EQ(gaps, base);
    // The 70 minutes closed four quarter hours, so slot 47 has no sample yet, but it still counts
    // in the comparison.
    ++gaps.wares[3].by_quarter[47].flows[kLost];
    EXPECT_NE(gaps, base);
}

TEST(FlowTotals, SumsAndTheLongerPeriod) {
    FlowTotals a;
    a.flows[kProduced] = 5;
    a.flows[kLost] = 7;
    a.flows[static_cast<std::size_t>(GoodsFlow::demanded)] = 100;
    a.minutes = 10;
    FlowTotals b;
    b.flows[kProduced] = 1;
    b.flows[static_cast<std::size_t>(GoodsFlow::returned)] = 2;
    b.minutes = 30;
    // The flows add up, but the minutes take the larger value, 30 and not 40: the two periods are
    // taken as running side by side.
    a += b;
    EXPECT_EQ(a.flows[kProduced], 6u);
    // 6 produced and 2 returned.
    EXPECT_EQ(a.in(), 8u);
    EXPECT_EQ(a.out(), 7u);  // neither the demand nor the money counts
    EXPECT_EQ(a.minutes, 30u);
}

TEST(CitySample, ValuesAreClampedAndUnknownClassesIgnored) {
    CitySample sample;
    sample.set(CityFigure::sales, 3'000'000'000);
    sample.set(CityFigure::costs, -3'000'000'000);
    sample.set(CityFigure::taxes, -12);
    EXPECT_EQ(sample.figures[2], std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(sample.figures[1], std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(sample.figures[0], -12);
    const CitySample before = sample;
    sample.set_class(8, 5);
    // Read as a signed number this index is -1 and would pass a check for being below 8.
    sample.set_class(std::numeric_limits<std::uint64_t>::max(), 5);
    EXPECT_EQ(sample, before);
    sample.set_class(7, 40);
    EXPECT_EQ(sample.classes[7], 40);
}

TEST(CityHistory, MinutesAndQuarterHoursAlign) {
    CityHistory history;
    EXPECT_TRUE(history.last_minutes().empty());
    for (std::int32_t m = 0; m < 100; ++m) {
        CitySample sample;
        sample.set(CityFigure::taxes, m);
        sample.set(CityFigure::inhabitants, 1000 + m);
        sample.set_class(4, 2 * m);
        history.close_minute(sample);
        if (m == 13) {
            EXPECT_TRUE(history.last_quarters().empty());
        }
    }
    EXPECT_EQ(history.minutes, 100u);
    const auto minutes = history.last_minutes();
    ASSERT_EQ(minutes.size(), 60u);
    for (std::int32_t k = 0; k < 60; ++k) {
        EXPECT_EQ(minutes[k].figures[0], 40 + k);
    }
    const auto quarters = history.last_quarters();
    ASSERT_EQ(quarters.size(), 6u);
    for (std::int32_t q = 0; q < 6; ++q) {
        // The mean of the quarter's minutes 15q to 15q + 14.
        EXPECT_EQ(quarters[q].figures[0], 15 * q + 7);
        // Inhabitants are averaged too, 1007 for the first quarter, unlike a ledger's stock, which
        // is the one at the close.
        EXPECT_EQ(quarters[q].figures[4], 1000 + 15 * q + 7);
        EXPECT_EQ(quarters[q].classes[4], 2 * (15 * q + 7));
    }
    // Minutes 90 to 99 wait in the running quarter.
    EXPECT_EQ(history.quarter_sums[0], (90 + 99) * 10 / 2);
}

TEST(CityHistory, ANegativeQuarterAverageTruncatesTowardZero) {
    CityHistory history;
    for (int m = 0; m < 15; ++m) {
        CitySample sample;
        // The -29 falls in one minute only: -29 / 15 is -1.93, and rounding down would give -2.
        sample.set(CityFigure::taxes, m == 0 ? -29 : 0);
        sample.set(CityFigure::costs, m < 14 ? -2 : 0);  // -28: -1.87 truncates to -1
        history.close_minute(sample);
    }
    ASSERT_EQ(history.last_quarters().size(), 1u);
    EXPECT_EQ(history.last_quarters()[0].figures[0], -1);
    EXPECT_EQ(history.last_quarters()[0].figures[1], -1);
    EXPECT_EQ(history.quarter_sums, (std::array<std::int64_t, CityHistory::kValues>{}));
}

TEST(CityHistory, ARestoredHistoryWithHugeSumsDoesNotOverflow) {
    CityHistory history;
    history.quarter_sums[0] = std::numeric_limits<std::int64_t>::max();
    // With 14 minutes closed, the next close ends the quarter. A plain addition of 1000 to the
    // largest 64-bit sum would overflow, which is undefined for signed values, and a fifteenth of
    // that sum is still far above 32 bits, so the figure is cut to its maximum.
    history.minutes = 14;
    CitySample sample;
    sample.set(CityFigure::taxes, 1000);
    history.close_minute(sample);
    EXPECT_EQ(history.by_quarter[0].figures[0], std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace tavro::sim
