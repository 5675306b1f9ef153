// The city chunks of the export: STADT4, KONTOR2 and MARKT2.
#include "assets/game_state_fields.h"
#include "sim/save/export_writer.h"

namespace tavro::sim::exporting {

namespace {

constexpr std::uint8_t kUnset = 0x80;

// The island sits above bit 32, so island 3 with city 2 gives 0x300000002 and doesn't meet another
// pair as long as the number fits in 32 bits.
std::uint64_t city_key(std::uint64_t island, std::uint64_t number) {
    return island << 32 | number;
}

// A class value the list lacks counts as 0x80, which never covers a 0 byte.
template <typename T>
void put_class_byte(std::vector<std::uint8_t>& r, std::size_t at, const std::vector<T>& list, std::size_t c) {
    // A listed 0x80 is treated like a missing value: over a stored 0 the byte stays 0, over a
    // stored 5 it becomes 0x80. Other values are written as they are.
    const std::uint64_t v = c < list.size() ? list[c] : kUnset;
    if (v != kUnset || r[at] != 0) put8(r, at, v);
}

}  // namespace

// Each city adds one record to each of three buffers, and these become chunks only after the loop,
// so the three chunks list the same cities in the same order.
void Writer::cities() {
    namespace st = assets::stadt4;
    namespace ko = assets::kontor2;
    namespace ma = assets::markt2;
    const RecordIndex stored_cities = index_records(
        source.records("STADT4", st::kSize),
        [](std::span<const std::uint8_t> r) { return city_key(r[st::kIsland], r[st::kNumber]); });
    // The city shares its byte with other bits here and in MARKT2, so only the low four go into
    // the key. The same mask is used when the number is written back.
    const RecordIndex stored_kontors = index_records(
        source.records("KONTOR2", ko::kSize),
        [](std::span<const std::uint8_t> r) { return city_key(r[ko::kIsland], r[ko::kCity] & 0x0F); });
    const RecordIndex stored_markets = index_records(
        source.records("MARKT2", ma::kSize),
        [](std::span<const std::uint8_t> r) { return city_key(r[ma::kIsland], r[ma::kCity] & 0x0F); });
    std::vector<std::uint8_t> cities_out;
    std::vector<std::uint8_t> kontors_out;
    std::vector<std::uint8_t> markets_out;
    for (const City& city : world.cities) {
        // A city without a kontor position is left out of all three chunks, and this test also
        // guards the reads of kontor_x and kontor_y below.
        if (!city.kontor_x || !city.kontor_y || city.island >= world.islands.size()) continue;
        const std::uint8_t n = island_number(city.island);

        std::vector<std::uint8_t> s = start(stored_cities, city_key(n, city.number), st::kSize);
        put8(s, st::kIsland, n);
        put8(s, st::kNumber, city.number);
        put8(s, st::kOwner, owner_byte(city.owner));
        put_bits(s, st::kFlags, 0x01, city.material_lock ? 1 : 0);
        put8(s, st::kPopulationMark, city.population_mark);
        put32(s, st::kPurchases, cap_signed(city.purchases, 0xFFFFFFFF));
        put32(s, st::kSales, cap_signed(city.sales, 0xFFFFFFFF));
        // Goodwill past the end of the city's list keeps its stored value, while residents of a
        // class the city lacks are written as 0.
        for (std::size_t p = 0; p < 7 && p < city.goodwill.size(); ++p)
            put32(s, st::kGoodwill + 4 * p, city.goodwill[p]);
        for (std::size_t c = 0; c < 5; ++c) {
            put32(s, st::kResidents + 4 * c, c < city.residents.size() ? city.residents[c] : 0);
            put_class_byte(s, st::kGrowthLevels + c, city.class_satisfaction, c);
            put_class_byte(s, st::kTaxRates + c, city.tax_rates, c);
        }
        // The single value is wrapped in a list so that it follows the same 0x80 rule as the class
        // values.
        const std::vector<std::uint8_t> main{city.main_supply};
        put_class_byte(s, st::kExtraLevel, main, 0);
        put_name(s, st::kName, st::kNameField, 23, city.name);
        cities_out.insert(cities_out.end(), s.begin(), s.end());

        std::vector<std::uint8_t> k = start(stored_kontors, city_key(n, city.number), ko::kSize);
        put8(k, ko::kIsland, n);
        put8(k, ko::kX, *city.kontor_x);
        put8(k, ko::kY, *city.kontor_y);
        put_bits(k, ko::kCity, 0x0F, city.number);
        for (std::size_t w = ko::kFirstWare; w < ko::kFirstWare + ko::kSlotCount; ++w) {
            const std::size_t at = ko::kSlots + ko::kSlotSize * (w - ko::kFirstWare);
            // A ware without a trade entry keeps the limits and prices of the stored record; only
            // its stock is still written.
            if (w < city.trade.size()) {
                // The limits sit in the packed word and the prices in the two
                // fields after it, where the reader takes them.
                const City::Trade& t = city.trade[w];
                // keep takes bits 0 to 9, buy_up_to bits 10 to 19, sell bit 20 and buy bit 21.
                // With keep 50, buy_up_to 100 and selling on, the word is 0x119032, stored as the
                // bytes 0x32, 0x90 and 0x11. The third byte goes through a mask, as its top two
                // bits are not part of the word.
                const std::uint32_t word = (static_cast<std::uint32_t>(t.keep) & 0x3FFu) |
                                           (static_cast<std::uint32_t>(t.buy_up_to) & 0x3FFu) << 10 |
                                           (t.sell != 0 ? 1u << 20 : 0u) | (t.buy != 0 ? 1u << 21 : 0u);
                put8(k, at + ko::kSlotLimits, word);
                put8(k, at + ko::kSlotLimits + 1, word >> 8);
                put_bits(k, at + ko::kSlotLimits + 2, 0x3F, word >> 16);
                put16(k, at + ko::kSlotSellPrice, t.sell_price);
                put16(k, at + ko::kSlotBuyPrice, t.buy_price);
            }
            const std::uint64_t stock = w < city.stock.size() ? cap(city.stock[w], 0xFFFF) : 0;
            put16(k, at + ko::kSlotStock, stock);
            // A slot that has stock but names no good gets one from producer. A good already named
            // stays, and an empty slot is not given one.
            if (stock != 0 && get16(k, at + ko::kSlotGood) == 0) put16(k, at + ko::kSlotGood, producer(w));
        }
        kontors_out.insert(kontors_out.end(), k.begin(), k.end());

        std::vector<std::uint8_t> m = start(stored_markets, city_key(n, city.number), ma::kSize);
        put8(m, ma::kIsland, n);
        put_bits(m, ma::kCity, 0x0F, city.number);
        // The eleven entries stand for wares 14 to 24, so ware 20 is entry 6. Entries past the end
        // of the supplies list keep their stored or zero bytes.
        for (std::size_t w = 14; w <= 24 && w < city.supplies.size(); ++w) {
            const std::size_t at = ma::kEntries + ma::kEntrySize * (w - 14);
            const City::Supply& supply = city.supplies[w];
            put32(m, at + ma::kEntryWanted, cap(supply.wanted, 0xFFFFFFFF));
            put32(m, at + ma::kEntryServed, cap(supply.served, 0xFFFFFFFF));
            if (get16(m, at + ma::kEntryGood) == 0) put16(m, at + ma::kEntryGood, producer(w));
            // Only the first of the supply's rates goes into the record.
            put8(m, at + ma::kEntryRate, supply.rates[0]);
        }
        markets_out.insert(markets_out.end(), m.begin(), m.end());
    }
    add("STADT4", std::move(cities_out));
    add("KONTOR2", std::move(kontors_out));
    add("MARKT2", std::move(markets_out));
}

}  // namespace tavro::sim::exporting
