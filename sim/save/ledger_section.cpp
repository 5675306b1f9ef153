#include "sim/save/ledger_section.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "halvkit/core/little_endian.h"
#include "halvkit/core/untraced.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

namespace hc = halvkit::core;

constexpr std::uint32_t kSmallestLedger = 12;
constexpr std::size_t kHeldBack = static_cast<std::size_t>(GoodsFlow::held_back);
constexpr std::size_t kSamples = GoodsLedger::kMinuteRing + GoodsLedger::kQuarterRing;

// A ware's record with `Flows` flow kinds: its number and warned flag, the
// running counters and quarter sums, then the two rings of samples.
template <std::size_t Flows>
constexpr std::size_t kWareSize = 2 + Flows * 8 + kSamples*(Flows * 2 + 4);

// A history after its flag: minutes, the two rings, the running sums.
constexpr std::size_t kHistorySize = 4 + kSamples * CityHistory::kValues * 4 + CityHistory::kValues * 8;

// Puts values one after another into room already made at the writer's end;
// a ware's rings are written by the thousand, so each value is one store into
// that room rather than a call that finds its place in the writer again.
class Filler {
public:
    // Untraced, as the writers below: the state hash writes every ware of
    // every town on every call, in loops that run alike for any content.
    HALVKIT_UNTRACED Filler(hc::ByteWriter& out, std::size_t size) {
        const std::size_t at = out.bytes.size();
        out.bytes.resize(at + size);
        at_ = out.bytes.data() + at;
        end_ = at_ + size;
    }
    void u8(std::uint8_t v) { *step(1) = v; }
    void u16(std::uint16_t v) { hc::store_le(step(2), v); }
    void u32(std::uint32_t v) { hc::store_le(step(4), v); }
    void u64(std::uint64_t v) { hc::store_le(step(8), v); }
    // The first `count` values of an array of integers, each in its own
    // width (a signed one as its two's complement). Where the machine stores
    // them least significant byte first they are copied as one block: a
    // sample's seventeen flows stored one by one cost seventeen checked
    // stores and steps, and a state hash writes every sample of every ware.
    template <class T, std::size_t N>
    HALVKIT_UNTRACED void values(const std::array<T, N>& from, std::size_t count) {
        static_assert(std::is_integral_v<T>);
        if (count > N) hc::outside_record();
        std::uint8_t* const at = step(count * sizeof(T));
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, from.data(), count * sizeof(T));
        } else {
            for (std::size_t k = 0; k < count; ++k)
                hc::store_le(at + k * sizeof(T), static_cast<std::make_unsigned_t<T>>(from[k]));
        }
    }

private:
    HALVKIT_UNTRACED std::uint8_t* step(std::size_t width) {
        if (static_cast<std::size_t>(end_ - at_) < width) hc::outside_record();
        std::uint8_t* const at = at_;
        at_ += width;
        return at;
    }

    std::uint8_t* at_ = nullptr;
    std::uint8_t* end_ = nullptr;
};

// Takes values one after another from a record of fixed size.
template <std::size_t N>
class Taker {
public:
    explicit Taker(const hc::ByteRecord<N>& record) : record_(record) {}
    std::uint8_t u8() { return record_.u8(step(1)); }
    std::uint16_t u16() { return record_.u16(step(2)); }
    std::uint32_t u32() { return record_.u32(step(4)); }
    std::uint64_t u64() { return record_.u64(step(8)); }

private:
    std::size_t step(std::size_t width) {
        const std::size_t at = at_;
        at_ += width;
        return at;
    }

    const hc::ByteRecord<N>& record_;
    std::size_t at_ = 0;
};

bool in_use(const GoodsLedger::Ware& w) {
    return w.seen;
}

// A ware that never counted anything is all zero: its record, made ahead for
// every ware of the stock, holds nothing to save. A plain loop in an untraced
// body, as the state hash asks it of every ware of every town twice a call.
HALVKIT_UNTRACED bool holds_data(const City& city) {
    if (city.ledger.minutes != 0 || city.history.minutes != 0) return true;
    for (const GoodsLedger::Ware& w : city.ledger.wares) {
        if (w.seen) return true;
    }
    return false;
}

HALVKIT_UNTRACED bool holds_back(const GoodsLedger::Ware& w) {
    // Gathered without a test per sample: a ledger that holds nothing back,
    // the usual one, is read to its end either way, and the state hash asks
    // every ware of every town on every call.
    std::uint32_t held = w.running[kHeldBack] | w.quarter_sums[kHeldBack];
    for (const GoodsLedger::Sample& s : w.by_minute) held |= s.flows[kHeldBack];
    for (const GoodsLedger::Sample& s : w.by_quarter) held |= s.flows[kHeldBack];
    return held != 0;
}

// The samples in plain loops, which the untraced writer keeps in its own
// body.
template <std::size_t Flows>
HALVKIT_UNTRACED void write_ware(hc::ByteWriter& out, std::size_t number, const GoodsLedger::Ware& w) {
    Filler f(out, kWareSize<Flows>);
    f.u8(static_cast<std::uint8_t>(number));
    f.u8(w.warned ? 1 : 0);
    f.values(w.running, Flows);
    f.values(w.quarter_sums, Flows);
    for (const GoodsLedger::Sample& s : w.by_minute) {
        f.values(s.flows, Flows);
        f.u32(s.stock);
    }
    for (const GoodsLedger::Sample& s : w.by_quarter) {
        f.values(s.flows, Flows);
        f.u32(s.stock);
    }
}

// The ware's number; the flow kinds beyond `Flows` stay 0.
template <std::size_t Flows>
std::uint8_t read_ware(const hc::ByteRecord<kWareSize<Flows>>& record, GoodsLedger::Ware& w) {
    Taker<kWareSize<Flows>> t(record);
    const std::uint8_t number = t.u8();
    w.warned = t.u8() != 0;
    for (std::size_t k = 0; k < Flows; ++k) w.running[k] = t.u32();
    for (std::size_t k = 0; k < Flows; ++k) w.quarter_sums[k] = t.u32();
    const auto sample = [&](GoodsLedger::Sample& s) {
        for (std::size_t k = 0; k < Flows; ++k) s.flows[k] = t.u16();
        s.stock = t.u32();
    };
    std::for_each(w.by_minute.begin(), w.by_minute.end(), sample);
    std::for_each(w.by_quarter.begin(), w.by_quarter.end(), sample);
    w.seen = true;
    return number;
}

// Reads one ware record and puts it at its number, the list grown to reach it.
template <std::size_t Flows>
void place_ware(Reader& in, std::vector<GoodsLedger::Ware>& wares) {
    const auto record = in.record<kWareSize<Flows>>();
    if (!record) return;
    GoodsLedger::Ware ware;
    const std::uint8_t number = read_ware<Flows>(*record, ware);
    if (wares.size() <= number) wares.resize(std::size_t{number} + 1);
    wares[number] = ware;
}

void write_samples(Filler& f, const CitySample& s) {
    f.values(s.figures, s.figures.size());
    f.values(s.classes, s.classes.size());
}

HALVKIT_UNTRACED void write_history(hc::ByteWriter& out, const CityHistory& h) {
    Filler f(out, kHistorySize);
    f.u32(h.minutes);
    for (const CitySample& s : h.by_minute) write_samples(f, s);
    for (const CitySample& s : h.by_quarter) write_samples(f, s);
    for (const std::int64_t sum : h.quarter_sums) f.u64(static_cast<std::uint64_t>(sum));
}

void read_history(Reader& in, CityHistory& h) {
    const auto record = in.record<kHistorySize>();
    if (!record) return;
    Taker<kHistorySize> t(*record);
    h.minutes = t.u32();
    const auto sample = [&](CitySample& s) {
        for (std::int32_t& v : s.figures) v = static_cast<std::int32_t>(t.u32());
        for (std::int32_t& v : s.classes) v = static_cast<std::int32_t>(t.u32());
    };
    std::for_each(h.by_minute.begin(), h.by_minute.end(), sample);
    std::for_each(h.by_quarter.begin(), h.by_quarter.end(), sample);
    for (std::int64_t& sum : h.quarter_sums) sum = static_cast<std::int64_t>(t.u64());
}

void write_city_ledger(Writer& out, const City& city, std::uint16_t version) {
    const GoodsLedger& ledger = city.ledger;
    out.u16(city.island);
    out.u8(city.number);
    out.u32(ledger.minutes);
    out.u32(static_cast<std::uint32_t>(std::count_if(ledger.wares.begin(), ledger.wares.end(), in_use)));
    for (std::size_t number = 0; number < ledger.wares.size(); ++number) {
        if (!ledger.wares[number].seen) continue;
        if (version >= 2) {
            write_ware<kGoodsFlows>(out.out, number, ledger.wares[number]);
        } else {
            write_ware<kGoodsFlows - 1>(out.out, number, ledger.wares[number]);
        }
    }
    out.u8(city.history.minutes != 0 ? 1 : 0);
    if (city.history.minutes != 0) write_history(out.out, city.history);
}

}  // namespace

bool has_ledgers(const World& world) {
    return std::any_of(world.cities.begin(), world.cities.end(), holds_data);
}

std::uint16_t ledgers_version(const World& world) {
    for (const City& city : world.cities) {
        if (std::any_of(city.ledger.wares.begin(), city.ledger.wares.end(), holds_back)) return 2;
    }
    return 1;
}

void write_ledgers(Writer& out, const World& world, std::uint16_t version) {
    out.u32(static_cast<std::uint32_t>(std::count_if(world.cities.begin(), world.cities.end(), holds_data)));
    for (const City& city : world.cities) {
        if (holds_data(city)) write_city_ledger(out, city, version);
    }
}

std::vector<Decoded::CityLedger> read_ledgers(Reader& in, std::uint16_t version) {
    std::vector<Decoded::CityLedger> cities;
    in.list(cities, kSmallestLedger, [&](Decoded::CityLedger& c) {
        c.island = in.u16();
        c.city = in.u8();
        c.minutes = in.u32();
        const std::uint32_t wares = in.u32();
        if (wares > in.remaining()) {
            in.fail();
            return;
        }
        for (std::uint32_t k = 0; k < wares && in.ok(); ++k) {
            if (version >= 2) {
                place_ware<kGoodsFlows>(in, c.wares);
            } else {
                place_ware<kGoodsFlows - 1>(in, c.wares);
            }
        }
        if (in.u8() != 0) read_history(in, c.history);
    });
    return cities;
}

}  // namespace tavro::sim::save
