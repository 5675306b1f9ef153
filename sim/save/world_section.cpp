#include "sim/save/world_section.h"

#include "sim/disasters/drought.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::int64_t kTickMs = 50;
constexpr std::uint32_t kGeneratorSize = 16;
constexpr std::uint16_t kPhaseBits = 31;

template <std::size_t N>
void read_cycles(Reader& in, std::array<Decoded::WorldPart::Cycle, N>& cycles) {
    for (Decoded::WorldPart::Cycle& cycle : cycles) {
        cycle.elapsed_ms = in.u32();
        cycle.step = in.u8();
    }
}

}  // namespace

// The World's values in the order of the section's fields, straight from
// the World: the state hash writes them at every call and must not
// allocate. A clock between two ticks (which a running game never has) is
// saved as the tick it lies in, as the Simulation takes it, so that no save
// is one its reader refuses.
void write_world(Writer& out, const World& world) {
    out.i64(static_cast<std::int64_t>(world.time_ms / kTickMs * kTickMs));
    out.u32(world.city_name_cursor);
    out.u8(world.drought_level);
    out.u32(world.flags);
    out.i64(static_cast<std::int64_t>(world.next_drought_ms));
    const bool phase_drawn = (world.drought_pattern & kDroughtPhaseDrawn) != 0;
    out.boolean(phase_drawn);
    out.u8(phase_drawn ? static_cast<std::uint8_t>(world.drought_pattern & kPhaseBits) : 0);
    out.list(world.random, kGeneratorSize, [&](const halvkit::core::Random& generator) {
        out.u64(generator.state);
        out.u64(generator.increment);
    });
    for (std::size_t k = 0; k < world.house_clocks.size(); ++k) {
        out.u32(world.house_clocks[k]);
        out.u8(world.house_phases[k]);
    }
    for (std::size_t k = 0; k < world.growth.timers.size(); ++k) {
        out.u32(world.growth.timers[k]);
        out.u8(world.growth.phases[k]);
    }
    out.u32(world.next_disaster_number);
}

Decoded::WorldPart read_world(Reader& in) {
    Decoded::WorldPart part;
    part.clock_ms = in.i64();
    if (part.clock_ms % kTickMs != 0) in.fail();
    part.next_city_name = in.u32();
    part.level = in.u8();
    part.level_flags = in.u32();
    part.droughts_from_ms = in.i64();
    const bool phase_present = in.u8() != 0;
    const std::uint8_t phase = in.u8();
    if (phase_present) part.drought_phase = phase;
    in.list(part.generators, kGeneratorSize, [&](halvkit::core::Random& generator) {
        generator.state = in.u64();
        generator.increment = in.u64() | 1;
    });
    read_cycles(in, part.house_cycles);
    read_cycles(in, part.growth_cycles);
    part.next_disaster_number = in.u32();
    return part;
}

}  // namespace tavro::sim::save
