/*
 * Counts a city's goods per ware and flow, and its money and residents, in rings of 60 closed
 * minutes and 48 closed quarter hours. GoodsLedger::add books into running counters; close_minute
 * moves them into the minute ring and, at each fifteenth minute, writes the average to the quarter
 * ring. CityHistory works the same way, but is handed a finished sample instead of counting. In
 * both, `minutes` is the number of closed minutes and the only cursor into the rings, so it
 * advances last, and readers work back from it.
 */
#include "sim/towns/goods_ledger.h"

#include <algorithm>
#include <limits>

#include "halvkit/core/equal_records.h"

namespace tavro::sim {

namespace {

constexpr std::uint32_t kMostInSample = 65535;

std::int32_t clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// A restored history may hold any sums; they must not overflow.
std::int64_t add_saturated(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // A sum overflows only when both numbers have the same sign, so the sign of b tells which
    // limit was passed.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    return sum;
}

// The `count` newest entries of a ring that has had `written` entries
// written, oldest first; `count` is at most `written` and the ring's size.
template <typename T, std::size_t N>
std::vector<T> newest(const std::array<T, N>& ring, std::uint64_t written, std::uint64_t count) {
    std::vector<T> out;
    out.reserve(count);
    for (std::uint64_t k = 0; k < count; ++k) {
        // With 62 minutes written and 60 asked for, this starts at slot 2 and ends at slot 1, the
        // newest. A count above `written` would wrap below zero.
        out.push_back(ring[(written - count + k) % N]);
    }
    return out;
}

template <typename T, std::size_t N>
std::vector<T> newest_minutes(const std::array<T, N>& ring, std::uint32_t minutes) {
    return newest(ring, minutes, std::min<std::uint64_t>(minutes, N));
}

template <typename T, std::size_t N>
std::vector<T> newest_quarters(const std::array<T, N>& ring, std::uint32_t minutes) {
    // Only whole quarter hours count: 44 closed minutes give 2.
    const std::uint64_t quarters = minutes / GoodsLedger::kQuarter;
    return newest(ring, quarters, std::min<std::uint64_t>(quarters, N));
}

}  // namespace

std::uint64_t FlowTotals::in() const {
    return flows[0] + flows[1] + flows[2] + flows[3];
}

std::uint64_t FlowTotals::out() const {
    std::uint64_t sum = 0;
    for (std::size_t f = 4; f <= 10; ++f) {
        sum += flows[f];
    }
    return sum;
}

FlowTotals& FlowTotals::operator+=(const FlowTotals& other) {
    for (std::size_t f = 0; f < kGoodsFlows; ++f) {
        flows[f] += other.flows[f];
    }
    // The summed periods are taken to run side by side, not one after another: 5 minutes of one
    // city and 3 of another cover 5 minutes, not 8.
    minutes = std::max(minutes, other.minutes);
    return *this;
}

// The reference holds only until the next call that makes `wares` grow, since growing can move the
// records.
GoodsLedger::Ware& GoodsLedger::ware(std::uint8_t ware) {
    if (wares.size() <= ware) {
        wares.resize(static_cast<std::size_t>(ware) + 1);
    }
    return wares[ware];
}

void GoodsLedger::add(std::uint8_t ware, GoodsFlow flow, std::uint32_t amount) {
    const auto index = static_cast<std::size_t>(flow);
    // Checked before the record is made, so a refused booking leaves the ledger as it was; a flow
    // beyond the last counter would write outside the array.
    if (amount == 0 || index >= kGoodsFlows) {
        return;
    }
    Ware& record = this->ware(ware);
    std::uint32_t& counter = record.running[index];
    // The room left is compared before adding, because an unsigned sum would wrap to a small
    // number. A full counter stays at its maximum until the minute closes.
    counter = counter > std::numeric_limits<std::uint32_t>::max() - amount
                  ? std::numeric_limits<std::uint32_t>::max()
                  : counter + amount;
    record.seen = true;
}

void GoodsLedger::set_warned(std::uint8_t ware, bool flag) {
    // A missing record already counts as not warned, so clearing the flag must not create one.
    if (!flag && ware >= wares.size()) {
        return;
    }
    this->ware(ware).warned = flag;
}

void GoodsLedger::make_records(std::size_t count) {
    // Stocks are kept per ware number, so only the first 256 can have a record.
    const std::size_t wanted = std::min(count, kMostWares);
    if (wares.size() < wanted) {
        wares.resize(wanted);
    }
}

void GoodsLedger::close_minute(const std::vector<std::uint32_t>& stocks) {
    make_records(stocks.size());
    const std::uint32_t m = minutes;
    // Minutes count from 0, so number 14 ends the first quarter hour. The sum is widened because
    // the highest 32-bit number plus one would wrap to 0 and pass for a quarter's end.
    const bool quarter_ends = (static_cast<std::uint64_t>(m) + 1) % kQuarter == 0;
    for (std::size_t w = 0; w < wares.size(); ++w) {
        Ware& record = wares[w];
        const std::uint32_t stock = w < stocks.size() ? stocks[w] : 0;
        if (stock != 0) {
            record.seen = true;
        }
        Sample& minute = record.by_minute[m % kMinuteRing];
        for (std::size_t f = 0; f < kGoodsFlows; ++f) {
            // The cap comes before the quarter sum too, so both rings rest on the same values.
            // Starting from 0, fifteen capped minutes add up to at most 983,025.
            const std::uint32_t value = std::min(record.running[f], kMostInSample);
            record.quarter_sums[f] += value;
            minute.flows[f] = static_cast<std::uint16_t>(value);
            record.running[f] = 0;
        }
        minute.stock = stock;
        if (quarter_ends) {
            Sample& quarter = record.by_quarter[(m / kQuarter) % kQuarterRing];
            for (std::size_t f = 0; f < kGoodsFlows; ++f) {
                // The average rounds down: 29 goods in a quarter hour are kept as 1 per minute,
                // and 14 as 0.
                quarter.flows[f] =
                    static_cast<std::uint16_t>(std::min(record.quarter_sums[f] / kQuarter, kMostInSample));
                record.quarter_sums[f] = 0;
            }
            // The stock is the level at the end of the quarter hour, not an average.
            quarter.stock = stock;
        }
    }
    minutes = m + 1;
}

FlowTotals GoodsLedger::totals(std::uint8_t ware, std::uint32_t n) const {
    FlowTotals out;
    if (n == 0 || ware >= wares.size()) {
        return out;
    }
    const Ware& record = wares[ware];
    if (n <= kMinuteRing) {
        const std::uint32_t count = std::min(n, minutes);
        for (std::uint32_t k = 0; k < count; ++k) {
            // Walks back from the newest closed minute; count is at most `minutes`, so the index
            // never falls below zero.
            const Sample& sample = record.by_minute[(minutes - 1 - k) % kMinuteRing];
            for (std::size_t f = 0; f < kGoodsFlows; ++f) {
                out.flows[f] += sample.flows[f];
            }
        }
        out.minutes = count;
        return out;
    }
    const std::uint32_t quarters = minutes / kQuarter;
    // Rounds up to whole quarter hours: 61 minutes ask for 5, which is 75 minutes. out.minutes
    // reports the span really covered, so rates must be worked out from it and not from n.
    const std::uint64_t asked = (static_cast<std::uint64_t>(n) + kQuarter - 1) / kQuarter;
    const auto count =
        static_cast<std::uint32_t>(std::min<std::uint64_t>({quarters, asked, std::uint64_t{kQuarterRing}}));
    for (std::uint32_t k = 0; k < count; ++k) {
        const Sample& sample = record.by_quarter[(quarters - 1 - k) % kQuarterRing];
        for (std::size_t f = 0; f < kGoodsFlows; ++f) {
            // Quarter samples hold averages per minute, so each is multiplied by 15 to give a sum
            // again, less what the rounding dropped.
            out.flows[f] += std::uint64_t{kQuarter} * sample.flows[f];
        }
    }
    out.minutes = kQuarter * count;
    return out;
}

std::vector<GoodsLedger::Sample> GoodsLedger::last_minutes(std::uint8_t ware) const {
    if (ware >= wares.size()) {
        return {};
    }
    return newest_minutes(wares[ware].by_minute, minutes);
}

std::vector<GoodsLedger::Sample> GoodsLedger::last_quarters(std::uint8_t ware) const {
    if (ware >= wares.size()) {
        return {};
    }
    return newest_quarters(wares[ware].by_quarter, minutes);
}

void CitySample::set(CityFigure figure, std::int64_t value) {
    const auto index = static_cast<std::size_t>(figure);
    if (index < kCityFigures) {
        figures[index] = clamp32(value);
    }
}

void CitySample::set_class(std::uint64_t resident_class, std::int64_t value) {
    if (resident_class < kHistoryClasses) {
        classes[resident_class] = clamp32(value);
    }
}

void CityHistory::close_minute(const CitySample& sample) {
    const std::uint32_t m = minutes;
    by_minute[m % GoodsLedger::kMinuteRing] = sample;
    for (std::size_t i = 0; i < kCityFigures; ++i) {
        quarter_sums[i] = add_saturated(quarter_sums[i], sample.figures[i]);
    }
    for (std::size_t i = 0; i < kHistoryClasses; ++i) {
        // The classes follow the five figures in quarter_sums, so class 0 is at index 5.
        quarter_sums[kCityFigures + i] = add_saturated(quarter_sums[kCityFigures + i], sample.classes[i]);
    }
    if ((static_cast<std::uint64_t>(m) + 1) % GoodsLedger::kQuarter == 0) {
        CitySample& quarter = by_quarter[(m / GoodsLedger::kQuarter) % GoodsLedger::kQuarterRing];
        // The average truncates toward zero: minutes that sum to -29 give -1.
        for (std::size_t i = 0; i < kCityFigures; ++i) {
            quarter.figures[i] = clamp32(quarter_sums[i] / GoodsLedger::kQuarter);
        }
        for (std::size_t i = 0; i < kHistoryClasses; ++i) {
            quarter.classes[i] = clamp32(quarter_sums[kCityFigures + i] / GoodsLedger::kQuarter);
        }
        // The sums must start again at 0, or the next average would include this quarter hour.
        quarter_sums.fill(0);
    }
    minutes = m + 1;
}

std::vector<CitySample> CityHistory::last_minutes() const {
    return newest_minutes(by_minute, minutes);
}

std::vector<CitySample> CityHistory::last_quarters() const {
    return newest_quarters(by_quarter, minutes);
}

bool operator==(const FlowTotals&, const FlowTotals&) = default;
bool operator==(const GoodsLedger::Sample&, const GoodsLedger::Sample&) = default;
bool operator==(const GoodsLedger::Ware&, const GoodsLedger::Ware&) = default;
// A ware's record is four thousand bytes of counters, and twin games compare
// every town's ledger after every tick; the assertion keeps the members
// compared here those of the ledger.
static_assert(sizeof(GoodsLedger) == sizeof(std::vector<GoodsLedger::Ware>) + sizeof(std::uint64_t));
bool operator==(const GoodsLedger& a, const GoodsLedger& b) {
    return a.minutes == b.minutes && halvkit::core::equal_records(a.wares, b.wares);
}
bool operator==(const CitySample&, const CitySample&) = default;
bool operator==(const CityHistory&, const CityHistory&) = default;

}  // namespace tavro::sim
