// Any bytes as the stored form of the game rules: a failed reader with the
// values of an empty form, or rules inside their fields' ranges that store and
// read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/save/rules_section.h"

namespace {

using tavro::sim::Rules;

Rules read(const std::uint8_t* data, std::size_t size, bool& ok) {
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data, size));
    tavro::sim::StateIn state(in);
    tavro::sim::save::Reader reader{state};
    const Rules rules = tavro::sim::save::read_rules(reader);
    ok = reader.ok();
    return rules;
}

bool in_range(const Rules& r) {
    return r.refund <= 2 && r.refund_percent <= 100 && r.moving <= 2 && r.cities_per_island >= 1 &&
           r.cities_per_island <= 31 && r.droughts <= 4 && r.volcanoes <= 3 && r.plagues <= 2 &&
           r.fires <= 2 && r.pirates <= 2 && r.ore_veins <= 2 && r.computers <= 2 &&
           static_cast<int>(r.reveal) <= 2 && r.cheats <= 2 && r.victory.class_ <= 4 &&
           r.victory.islands <= 100 && r.victory.monument <= 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool ok = false;
    const Rules rules = read(data, size, ok);
    if (!ok) {
        if (!(rules == tavro::sim::save::absent_rules())) std::abort();
        return 0;
    }
    if (!in_range(rules)) std::abort();
    halvkit::core::ByteWriter out;
    tavro::sim::save::Writer writer{out};
    tavro::sim::save::write_rules(writer, rules);
    bool again_ok = false;
    const Rules again = read(out.bytes.data(), out.bytes.size(), again_ok);
    if (!again_ok || !(again == rules)) std::abort();
    return 0;
}
