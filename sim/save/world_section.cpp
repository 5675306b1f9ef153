#include "sim/save/world_section.h"

#include "sim/disasters/drought.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::int64_t kTickMs = 50;
constexpr std::uint32_t kGeneratorSize = 16;
constexpr std::uint16_t kPhaseBits = 31;

// The World's values as the section holds them. A clock between two ticks
// (which a running game never has) is saved as the tick it lies in, as the
// Simulation takes it, so that no save is one its reader refuses.
Decoded::WorldPart part_of(const World& world) {
    Decoded::WorldPart part;
    part.clock_ms = static_cast<std::int64_t>(world.time_ms / kTickMs * kTickMs);
    part.next_city_name = world.city_name_cursor;
    part.level = world.drought_level;
    part.level_flags = world.flags;
    part.droughts_from_ms = static_cast<std::int64_t>(world.next_drought_ms);
    if ((world.drought_pattern & kDroughtPhaseDrawn) != 0) {
        part.drought_phase = static_cast<std::uint8_t>(world.drought_pattern & kPhaseBits);
    }
    part.generators.assign(world.random.begin(), world.random.end());
    for (std::size_t k = 0; k < part.house_cycles.size(); ++k) {
        part.house_cycles[k] = {world.house_clocks[k], world.house_phases[k]};
    }
    for (std::size_t k = 0; k < part.growth_cycles.size(); ++k) {
        part.growth_cycles[k] = {world.growth.timers[k], world.growth.phases[k]};
    }
    part.next_disaster_number = world.next_disaster_number;
    return part;
}

template <std::size_t N>
void write_cycles(Writer& out, const std::array<Decoded::WorldPart::Cycle, N>& cycles) {
    for (const Decoded::WorldPart::Cycle& cycle : cycles) {
        out.u32(cycle.elapsed_ms);
        out.u8(cycle.step);
    }
}

template <std::size_t N>
void read_cycles(Reader& in, std::array<Decoded::WorldPart::Cycle, N>& cycles) {
    for (Decoded::WorldPart::Cycle& cycle : cycles) {
        cycle.elapsed_ms = in.u32();
        cycle.step = in.u8();
    }
}

}  // namespace

void write_world(Writer& out, const World& world) {
    const Decoded::WorldPart part = part_of(world);
    out.i64(part.clock_ms);
    out.u32(part.next_city_name);
    out.u8(part.level);
    out.u32(part.level_flags);
    out.i64(part.droughts_from_ms);
    out.boolean(part.drought_phase.has_value());
    out.u8(part.drought_phase.value_or(0));
    out.list(part.generators, kGeneratorSize, [&](const halvkit::core::Random& generator) {
        out.u64(generator.state);
        out.u64(generator.increment);
    });
    write_cycles(out, part.house_cycles);
    write_cycles(out, part.growth_cycles);
    out.u32(part.next_disaster_number);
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
