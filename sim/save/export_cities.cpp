// The city chunks of the export: STADT4, KONTOR2 and MARKT2.
#include "sim/save/export_writer.h"

namespace tavro::sim::exporting {

namespace {

constexpr std::size_t kCitySize = 168;
constexpr std::size_t kKontorSize = 1004;
constexpr std::size_t kMarketSize = 260;
constexpr std::uint8_t kUnset = 0x80;

std::uint64_t city_key(std::uint64_t island, std::uint64_t number) {
    return island << 32 | number;
}

// A class value the list lacks counts as 0x80, which never covers a 0 byte.
template <typename T>
void put_class_byte(std::vector<std::uint8_t>& r, std::size_t at, const std::vector<T>& list, std::size_t c) {
    const std::uint64_t v = c < list.size() ? list[c] : kUnset;
    if (v != kUnset || r[at] != 0) put8(r, at, v);
}

}  // namespace

void Writer::cities() {
    const RecordIndex stored_cities =
        index_records(source.records("STADT4", kCitySize),
                      [](std::span<const std::uint8_t> r) { return city_key(r[0], r[1]); });
    const RecordIndex stored_kontors =
        index_records(source.records("KONTOR2", kKontorSize),
                      [](std::span<const std::uint8_t> r) { return city_key(r[0], r[3] & 0x0F); });
    const RecordIndex stored_markets =
        index_records(source.records("MARKT2", kMarketSize),
                      [](std::span<const std::uint8_t> r) { return city_key(r[0], r[1] & 0x0F); });
    std::vector<std::uint8_t> cities_out;
    std::vector<std::uint8_t> kontors_out;
    std::vector<std::uint8_t> markets_out;
    for (const City& city : world.cities) {
        if (!city.kontor_x || !city.kontor_y || city.island >= world.islands.size()) continue;
        const std::uint8_t n = island_number(city.island);

        std::vector<std::uint8_t> s = start(stored_cities, city_key(n, city.number), kCitySize);
        put8(s, 0, n);
        put8(s, 1, city.number);
        put8(s, 2, owner_byte(city.owner));
        put_bits(s, 4, 0x01, city.material_lock ? 1 : 0);
        put8(s, 5, city.population_mark);
        put32(s, 8, cap_signed(city.purchases, 0xFFFFFFFF));
        put32(s, 12, cap_signed(city.sales, 0xFFFFFFFF));
        for (std::size_t p = 0; p < 7 && p < city.goodwill.size(); ++p)
            put32(s, 24 + 4 * p, city.goodwill[p]);
        for (std::size_t c = 0; c < 5; ++c) {
            put32(s, 92 + 4 * c, c < city.residents.size() ? city.residents[c] : 0);
            put_class_byte(s, 120 + c, city.class_satisfaction, c);
            put_class_byte(s, 127 + c, city.tax_rates, c);
        }
        const std::vector<std::uint8_t> main{city.main_supply};
        put_class_byte(s, 134, main, 0);
        put_name(s, 135, 33, 23, city.name);
        cities_out.insert(cities_out.end(), s.begin(), s.end());

        std::vector<std::uint8_t> k = start(stored_kontors, city_key(n, city.number), kKontorSize);
        put8(k, 0, n);
        put8(k, 1, *city.kontor_x);
        put8(k, 2, *city.kontor_y);
        put_bits(k, 3, 0x0F, city.number);
        for (std::size_t w = 2; w <= 24; ++w) {
            const std::size_t at = 4 + 20 * w;
            if (w < city.trade.size()) {
                // The limits sit in the packed word and the prices in the two
                // fields after it, where the reader takes them.
                const City::Trade& t = city.trade[w];
                const std::uint32_t word = (static_cast<std::uint32_t>(t.keep) & 0x3FFu) |
                                           (static_cast<std::uint32_t>(t.buy_up_to) & 0x3FFu) << 10 |
                                           (t.sell != 0 ? 1u << 20 : 0u) | (t.buy != 0 ? 1u << 21 : 0u);
                put8(k, at, word);
                put8(k, at + 1, word >> 8);
                put_bits(k, at + 2, 0x3F, word >> 16);
                put16(k, at + 8, t.sell_price);
                put16(k, at + 10, t.buy_price);
            }
            const std::uint64_t stock = w < city.stock.size() ? cap(city.stock[w], 0xFFFF) : 0;
            put16(k, at + 12, stock);
            if (stock != 0 && get16(k, at + 16) == 0) put16(k, at + 16, producer(w));
        }
        kontors_out.insert(kontors_out.end(), k.begin(), k.end());

        std::vector<std::uint8_t> m = start(stored_markets, city_key(n, city.number), kMarketSize);
        put8(m, 0, n);
        put_bits(m, 1, 0x0F, city.number);
        for (std::size_t w = 14; w <= 24 && w < city.supplies.size(); ++w) {
            const std::size_t at = 4 + 16 * (w - 14);
            const City::Supply& supply = city.supplies[w];
            put32(m, at, cap(supply.wanted, 0xFFFFFFFF));
            put32(m, at + 4, cap(supply.served, 0xFFFFFFFF));
            if (get16(m, at + 12) == 0) put16(m, at + 12, producer(w));
            put8(m, at + 14, supply.rates[0]);
        }
        markets_out.insert(markets_out.end(), m.begin(), m.end());
    }
    add("STADT4", std::move(cities_out));
    add("KONTOR2", std::move(kontors_out));
    add("MARKT2", std::move(markets_out));
}

}  // namespace tavro::sim::exporting
