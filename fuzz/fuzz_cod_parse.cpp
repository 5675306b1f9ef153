#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/figure_table.h"

namespace ta = tavro::assets;

namespace {

void check_building_table(const ta::BuildingTable& table) {
    const auto valid = [&](std::int32_t index) {
        return index >= -1 && (index < 0 || static_cast<std::size_t>(index) < table.types.size());
    };
    for (std::int32_t i : table.id_index) {
        if (!valid(i)) std::abort();
    }
    for (std::int32_t i : table.record_index) {
        if (!valid(i)) std::abort();
    }
    for (std::int32_t i : table.sprite_owner) {
        if (!valid(i)) std::abort();
    }
    for (const ta::BuildingType& t : table.types) {
        if (table.by_id(t.id) == nullptr || table.by_record(t.record) != &t) std::abort();
        if (std::uint64_t{t.gfx} + std::uint64_t{t.size_x} * t.size_y > 65535) std::abort();
    }
}

// The strings of the fields outside any block are as long as the pool says;
// only the short ones are viewed, as a joined string is made on its first view.
void check_strings(const ta::cod::Document& doc) {
    constexpr std::size_t kViewed = 4096;
    for (const auto& [name, field] : doc.root.fields) {
        for (const ta::cod::Value& v : field.values) {
            const std::size_t length = doc.strings.length(v.text);
            if (length <= kViewed && doc.text(v).size() != length) std::abort();
        }
    }
}

}  // namespace

// Any text as a .cod file. The reader never crashes, keeps at most 1001
// diagnostics, its strings are as long as it says, and the tables built from
// whatever it read keep their indexes inside their kinds. Every input is
// encoded and decoded; a text of odd length is then read as houses, one of
// even length as figures (a mutation that adds or drops a byte tries the
// other): the two readings are the same parser over other symbols, and
// reading each input twice was nearly all its time. Each seed is kept in
// both lengths.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (ta::decode_cod(ta::encode_cod(text)) != text) std::abort();

    if (size % 2 != 0) {
        const ta::cod::Document houses = ta::cod::parse(text, ta::cod_haeuser_symbols());
        if (houses.diagnostics.size() > 1001) std::abort();
        auto buildings = ta::BuildingTable::from_cod(houses);
        if (buildings.ok()) check_building_table(buildings.value());
        return 0;
    }
    ta::cod::ParseOptions options;
    options.min_values = size > 0 ? data[0] % 10 : 0;
    const ta::cod::Document figures = ta::cod::parse(text, ta::cod_figuren_symbols(), options);
    if (figures.diagnostics.size() > 1001) std::abort();
    const ta::cod::Document copy = figures;
    check_strings(copy);
    auto table = ta::FigureTable::from_cod(copy);
    if (table.ok()) {
        for (const ta::FigureType& f : table.value().types) {
            for (std::uint64_t a = 0; a <= f.anims.size(); ++a) (void)ta::figure_sprite(f, a, 7, 7, 3);
        }
    }
    return 0;
}
