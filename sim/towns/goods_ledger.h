#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tavro::sim {

// The comparisons of these records are defined with the ledger's code: tests compare
// whole ledgers of thousands of samples, and are built unoptimised.

// The counter an amount of goods goes to: 0 to 3 inflows, 4 to 10 outflows,
// 11 to 16 neither.
enum class GoodsFlow : std::uint8_t {
    produced = 0,
    bought = 1,
    shipped_in = 2,
    returned = 3,
    residents = 4,
    workshops = 5,
    military = 6,
    construction = 7,
    sold = 8,
    shipped_out = 9,
    lost = 10,
    demanded = 11,
    earned = 12,
    paid = 13,
    earned_from_traders = 14,
    paid_to_traders = 15,
    held_back = 16,
};

inline constexpr std::size_t kGoodsFlows = 17;

// The sums of one ware (or of several) over a period.
struct FlowTotals {
    std::array<std::uint64_t, kGoodsFlows> flows{};
    std::uint32_t minutes = 0;  // the game minutes the sums cover

    // Flows 0 to 3.
    std::uint64_t in() const;
    // Flows 4 to 10.
    std::uint64_t out() const;
    FlowTotals& operator+=(const FlowTotals& other);

    friend bool operator==(const FlowTotals&, const FlowTotals&);
};

// What came into a city's store and went out of it, per ware and flow, minute
// by minute. The running minute counts freely; a closed minute keeps at most
// 65,535 per flow, and a closed quarter hour the average of its minutes.
struct GoodsLedger {
    static constexpr std::size_t kMinuteRing = 60;
    static constexpr std::size_t kQuarterRing = 48;  // 12 hours
    static constexpr std::uint32_t kQuarter = 15;    // minutes
    static constexpr std::size_t kMostWares = 256;

    struct Sample {
        std::array<std::uint16_t, kGoodsFlows> flows{};
        std::uint32_t stock = 0;
        friend bool operator==(const Sample&, const Sample&);
    };

    struct Ware {
        std::array<std::uint32_t, kGoodsFlows> running{};
        std::array<std::uint32_t, kGoodsFlows> quarter_sums{};
        std::array<Sample, kMinuteRing> by_minute{};    // by closed-minute number mod 60
        std::array<Sample, kQuarterRing> by_quarter{};  // by closed-quarter number mod 48
        bool seen = false;                              // has moved or been in stock at least once
        bool warned = false;                            // a running-low warning stands
        friend bool operator==(const Ware&, const Ware&);
    };

    std::vector<Ware> wares;  // indexed by ware number; grows on demand, never shrinks
    std::uint32_t minutes = 0;

    // The record of a ware, made when missing.
    Ware& ware(std::uint8_t ware);
    // Books an amount; 0 books nothing, not even the ware's record.
    void add(std::uint8_t ware, GoodsFlow flow, std::uint32_t amount);
    void set_warned(std::uint8_t ware, bool flag);
    // Makes the records of the first `count` wares (at most 256), as closing
    // a minute with that many stocks would.
    void make_records(std::size_t count);
    // Closes the running minute of every ware; `stocks[w]` is the city's stock
    // of ware w (0 beyond the vector's end).
    void close_minute(const std::vector<std::uint32_t>& stocks);
    // The sums of a ware over the last `minutes` game minutes: minute samples
    // up to an hour, whole closed quarter hours beyond.
    FlowTotals totals(std::uint8_t ware, std::uint32_t minutes) const;
    // The stored samples, oldest first.
    std::vector<Sample> last_minutes(std::uint8_t ware) const;
    std::vector<Sample> last_quarters(std::uint8_t ware) const;

    friend bool operator==(const GoodsLedger&, const GoodsLedger&);
};

// The index of a money or population figure in a CitySample.
enum class CityFigure : std::uint8_t {
    taxes = 0,
    costs = 1,
    sales = 2,
    purchases = 3,
    inhabitants = 4,
};

inline constexpr std::size_t kCityFigures = 5;
inline constexpr std::size_t kHistoryClasses = 8;

// One minute or quarter hour of a city's money and residents.
struct CitySample {
    std::array<std::int32_t, kCityFigures> figures{};
    std::array<std::int32_t, kHistoryClasses> classes{};  // residents of classes 0 to 7

    // Store the value clamped to 32 bits; a class above 7 is ignored.
    void set(CityFigure figure, std::int64_t value);
    void set_class(std::uint64_t resident_class, std::int64_t value);

    friend bool operator==(const CitySample&, const CitySample&);
};

// A city's money and population figures, minute by minute.
struct CityHistory {
    static constexpr std::size_t kValues = kCityFigures + kHistoryClasses;

    std::array<CitySample, GoodsLedger::kMinuteRing> by_minute{};
    std::array<CitySample, GoodsLedger::kQuarterRing> by_quarter{};
    std::array<std::int64_t, kValues> quarter_sums{};  // the 5 figures, then the 8 classes
    std::uint32_t minutes = 0;

    void close_minute(const CitySample& sample);
    // The stored samples, oldest first.
    std::vector<CitySample> last_minutes() const;
    std::vector<CitySample> last_quarters() const;

    friend bool operator==(const CityHistory&, const CityHistory&);
};

}  // namespace tavro::sim
