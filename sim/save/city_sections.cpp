/*
 * Packs the World's cities into one list of full records and into four small lists with a single
 * kind of value per city, and unpacks them into fresh vectors. Each small record starts with the
 * island index and city number, put down by write_key and taken up by read_key, so it names its
 * city without relying on the order of the list. The values stand bare one after another, so a
 * writer and its reader must keep the same order and widths.
 */
#include "sim/save/city_sections.h"

#include <algorithm>

#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// The least each record takes, counted from its first byte.
constexpr std::uint32_t kSmallestCity = 16;
// Two u64 take 16 bytes, which leaves 4 for the rates at one byte each.
constexpr std::uint32_t kSupplySize = 20;
constexpr std::uint32_t kSlotSize = 8;
// The key takes 3 bytes, a u16 and a u8, and the two sums 8 each: 3 + 16 = 19. The two sizes below
// follow the same way, 3 + 8 and 3 + 1.
constexpr std::uint32_t kCityStatsSize = 19;
constexpr std::uint32_t kClockSize = 11;
constexpr std::uint32_t kByteValueSize = 4;

void write_supply(Writer& out, const City::Supply& supply) {
    out.u64(supply.wanted);
    out.u64(supply.served);
    for (const std::uint8_t rate : supply.rates) out.u8(rate);
}

void read_supply(Reader& in, City::Supply& supply) {
    supply.wanted = in.u64();
    supply.served = in.u64();
    // No count of rates is in the data; both sides go by the size of the member, so changing that
    // size changes the layout.
    for (std::uint8_t& rate : supply.rates) rate = in.u8();
}

void write_city(Writer& out, const City& city) {
    out.u16(city.island);
    out.u8(city.number);
    out.u8(city.owner);
    out.string(city.name);
    out.u32s(city.stock);
    // Half a Kontor position is none: its value goes along, its flag says so.
    out.u8(city.kontor_x && city.kontor_y ? 1 : 0);
    // Both words are written even without a position, with 0 for an empty one, so the record keeps
    // its shape. With x 12 and y unset the output is flag 0, then 12, then 0.
    out.u16(city.kontor_x.value_or(0));
    out.u16(city.kontor_y.value_or(0));
    out.u32s(city.reserved);
    out.u32s(city.incoming);
    out.u32(city.capacity);
    out.u32s(city.residents);
    out.u8s(city.class_satisfaction);
    out.u8s(city.tax_rates);
    out.list(city.supplies, kSupplySize, [&](const City::Supply& s) { write_supply(out, s); });
    out.u8(city.main_supply);
    out.u16(city.pressure);
    out.list(city.upgrade_slots, kSlotSize, [&](const City::UpgradeSlot& slot) {
        out.u32(slot.value);
        out.u16(slot.a);
        out.u16(slot.b);
    });
    out.u8(city.house_round);
    out.boolean(city.material_lock);
    out.u8(city.supply_summary);
    out.i64(city.event_time);
}

void read_city(Reader& in, City& city) {
    city.island = in.u16();
    city.number = in.u8();
    city.owner = in.u8();
    in.string(city.name);
    in.u32s(city.stock);
    const bool kontor = in.u8() != 0;
    // Read whatever the flag says, since the words are there in either case; skipping them would
    // shift all the fields that follow.
    const std::uint16_t x = in.u16();
    const std::uint16_t y = in.u16();
    // Sets both or neither: with the flag off the two words are dropped, so a position of 12 and
    // none comes back as none.
    if (kontor) {
        city.kontor_x = x;
        city.kontor_y = y;
    }
    in.u32s(city.reserved);
    in.u32s(city.incoming);
    city.capacity = in.u32();
    in.u32s(city.residents);
    in.u8s(city.class_satisfaction);
    in.u8s(city.tax_rates);
    in.list(city.supplies, kSupplySize, [&](City::Supply& s) { read_supply(in, s); });
    city.main_supply = in.u8();
    city.pressure = in.u16();
    in.list(city.upgrade_slots, kSlotSize, [&](City::UpgradeSlot& slot) {
        slot.value = in.u32();
        slot.a = in.u16();
        slot.b = in.u16();
    });
    city.house_round = in.u8();
    city.material_lock = in.boolean();
    city.supply_summary = in.u8();
    city.event_time = in.i64();
}

// The city's key in every small section.
template <typename Keyed>
void read_key(Reader& in, Keyed& record) {
    // The order has to mirror write_key, which takes the second value from the city's number.
    record.island = in.u16();
    record.city = in.u8();
}

void write_key(Writer& out, const City& city) {
    out.u16(city.island);
    out.u8(city.number);
}

}  // namespace

// Records vary in length with the name and the lists inside them, so the size passed here is a
// floor and not a stride.
void write_cities(Writer& out, const World& world) {
    out.list(world.cities, kSmallestCity, [&](const City& city) { write_city(out, city); });
}

std::vector<City> read_cities(Reader& in) {
    std::vector<City> cities;
    in.list(cities, kSmallestCity, [&](City& city) { read_city(in, city); });
    return cities;
}

// The trade sums keep their sign through the bits of the section's word.
void write_city_state(Writer& out, const World& world) {
    out.list(world.cities, kCityStatsSize, [&](const City& city) {
        write_key(out, city);
        out.u64(static_cast<std::uint64_t>(city.purchases));
        out.u64(static_cast<std::uint64_t>(city.sales));
    });
}

std::vector<Decoded::CityStats> read_city_state(Reader& in) {
    std::vector<Decoded::CityStats> stats;
    in.list(stats, kCityStatsSize, [&](Decoded::CityStats& s) {
        read_key(in, s);
        // A sum written as -1 arrives here as 0xFFFFFFFFFFFFFFFF; a cast back to a signed 64-bit
        // type gives the -1 again.
        s.bought = in.u64();
        s.sold = in.u64();
    });
    return stats;
}

void write_material_clocks(Writer& out, const World& world) {
    out.list(world.cities, kClockSize, [&](const City& city) {
        write_key(out, city);
        out.u64(city.material_clock);
    });
}

std::vector<Decoded::MaterialClock> read_material_clocks(Reader& in) {
    std::vector<Decoded::MaterialClock> clocks;
    in.list(clocks, kClockSize, [&](Decoded::MaterialClock& c) {
        read_key(in, c);
        c.clock_ms = in.u64();
    });
    return clocks;
}

void write_population_marks(Writer& out, const World& world) {
    out.list(world.cities, kByteValueSize, [&](const City& city) {
        write_key(out, city);
        out.u8(city.population_mark);
    });
}

std::vector<Decoded::PopulationMark> read_population_marks(Reader& in) {
    std::vector<Decoded::PopulationMark> marks;
    in.list(marks, kByteValueSize, [&](Decoded::PopulationMark& m) {
        read_key(in, m);
        m.mark = in.u8();
    });
    return marks;
}

// One city with a count other than 0 is enough; a World without cities or with zeros alone gives
// false.
bool has_give_up_counts(const World& world) {
    return std::any_of(world.cities.begin(), world.cities.end(),
                       [](const City& city) { return city.give_up_count != 0; });
}

void write_give_up_counts(Writer& out, const World& world) {
    out.list(world.cities, kByteValueSize, [&](const City& city) {
        write_key(out, city);
        out.u8(city.give_up_count);
    });
}

std::vector<Decoded::GiveUpCount> read_give_up_counts(Reader& in) {
    std::vector<Decoded::GiveUpCount> counts;
    in.list(counts, kByteValueSize, [&](Decoded::GiveUpCount& c) {
        read_key(in, c);
        c.count = in.u8();
    });
    return counts;
}

}  // namespace tavro::sim::save
