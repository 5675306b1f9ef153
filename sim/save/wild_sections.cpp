/*
 * Saves and restores the animals, the disasters and the volcanoes, with writers and readers that
 * mirror each other field by field. The volcano section has two widths: volcanoes_version derives
 * the number from the craters, write_volcanoes lays the bytes out by it, and read_volcanoes needs
 * the same number. That number is not among the bytes written here, so the caller has to carry it.
 * The readers return without asking whether the stream failed, which leaves that check to the
 * caller.
 */
#include "sim/save/wild_sections.h"

#include <algorithm>

namespace tavro::sim::save {

namespace {

// Bytes of one entry, to be kept in step with the writers below. A disaster takes 1 + 2 + 2 + 2 +
// 1 + 1 + 4 = 13, a lump 2 + 10 * 8 + 4 = 86.
constexpr std::uint32_t kAnimalSize = 8;
constexpr std::uint32_t kDisasterSize = 13;
constexpr std::uint32_t kLumpSize = 86;
constexpr std::uint16_t kWideCoordinate = 256;

// The mark before the last crater: bit 0 the crater is set, bit 1 it is
// passed over once. A pass without a set crater has nothing to pass over.
constexpr std::uint8_t kLastSet = 1;
constexpr std::uint8_t kSkipLast = 2;

// Only the two coordinates change width: 2 + 1 + 1 + 2 + 1 + 8 = 15 bytes, or 17 when each takes
// two.
std::uint32_t eruption_size(std::uint16_t version) {
    return version >= 2 ? 17 : 15;
}

// One large coordinate is enough, since both share a width: (255, 255) still fits a byte each,
// (256, 10) does not.
bool wide(std::uint16_t x, std::uint16_t y) {
    return x >= kWideCoordinate || y >= kWideCoordinate;
}

}  // namespace

// Below version 2 only the low byte is kept, so 300 would come back as 44. The version therefore
// has to come from volcanoes_version for the same world.
void io_coordinate(Writer& out, const std::uint16_t& value, std::uint16_t version) {
    if (version >= 2) {
        out.u16(value);
    } else {
        out.u8(static_cast<std::uint8_t>(value));
    }
}

// Takes the same arguments as the writing overload, so both directions of the volcano section are
// spelled alike.
void io_coordinate(Reader& in, std::uint16_t& value, std::uint16_t version) {
    value = version >= 2 ? in.u16() : in.u8();
}

// The animal's figure number carries its kind in the low byte and the extra
// value in the high one.
void write_animals(Writer& out, const World& world) {
    out.list(world.animals, kAnimalSize, [&](const Animal& animal) {
        out.u16(animal.island);
        out.u16(animal.x);
        out.u16(animal.y);
        // Kind 3 with extra 2 gives 2 * 256 + 3 = 515, which read_animals splits again with the
        // mask and the shift.
        out.u16(static_cast<std::uint16_t>(animal.kind | animal.extra << 8));
    });
}

std::vector<Animal> read_animals(Reader& in) {
    std::vector<Animal> animals;
    in.list(animals, kAnimalSize, [&](Animal& animal) {
        animal.island = in.u16();
        animal.x = in.u16();
        animal.y = in.u16();
        const std::uint16_t figure = in.u16();
        animal.kind = static_cast<std::uint8_t>(figure & 0xFF);
        animal.extra = static_cast<std::uint8_t>(figure >> 8);
    });
    return animals;
}

void write_disasters(Writer& out, const World& world) {
    out.list(world.disasters, kDisasterSize, [&](const Disaster& disaster) {
        out.u8(disaster.kind);
        out.u16(disaster.island);
        out.u16(disaster.x);
        out.u16(disaster.y);
        out.u8(disaster.age);
        out.u8(disaster.duration);
        out.u32(disaster.number);
    });
}

std::vector<Disaster> read_disasters(Reader& in) {
    std::vector<Disaster> disasters;
    in.list(disasters, kDisasterSize, [&](Disaster& disaster) {
        disaster.kind = in.u8();
        disaster.island = in.u16();
        disaster.x = in.u16();
        disaster.y = in.u16();
        disaster.age = in.u8();
        disaster.duration = in.u8();
        disaster.number = in.u32();
    });
    return disasters;
}

// Lava lumps hold no crater's tile: they never widen the section.
std::uint16_t volcanoes_version(const World& world) {
    const VolcanoState& v = world.volcanoes;
    // A last crater that is not recorded does not count, because write_volcanoes puts zeros in its
    // place.
    const bool last = v.last_recorded && wide(v.last_x, v.last_y);
    const bool erupting =
        std::any_of(v.eruptions.begin(), v.eruptions.end(), [](const Eruption& e) { return wide(e.x, e.y); });
    return last || erupting ? 2 : 1;
}

void write_volcanoes(Writer& out, const World& world, std::uint16_t version) {
    const VolcanoState& v = world.volcanoes;
    out.u64(v.next_eruption_ms);
    // The mark is 0, 1 or 3: the skip bit is written only together with the set bit.
    const std::uint8_t mark = v.last_recorded ? kLastSet | (v.skip_last ? kSkipLast : 0) : 0;
    out.u8(mark);
    // Without a recorded crater zeros are written, so leftover values in those fields never reach
    // the stream, and the section keeps the same layout either way.
    const std::uint16_t none = 0;
    out.u16(v.last_recorded ? v.last_island : none);
    io_coordinate(out, v.last_recorded ? v.last_x : none, version);
    io_coordinate(out, v.last_recorded ? v.last_y : none, version);
    out.list(v.eruptions, eruption_size(version), [&](const Eruption& e) {
        out.u16(e.island);
        io_coordinate(out, e.x, version);
        io_coordinate(out, e.y, version);
        out.u16(e.strength);
        out.u8(e.step);
        out.u64(e.next_us);
    });
    // The lumps have one layout in both versions.
    out.list(v.lumps, kLumpSize, [&](const LavaLump& lump) {
        out.u16(lump.island);
        out.i64(lump.x);
        out.i64(lump.y);
        out.i64(lump.z);
        out.i64(lump.vx);
        out.i64(lump.vy);
        out.i64(lump.vz);
        out.i64(lump.speed);
        out.u64(lump.launch_us);
        out.u64(lump.last_us);
        out.u64(lump.next_us);
        out.u8(lump.direction);
        out.u8(lump.elevation);
        out.boolean(lump.landing);
        out.u8(lump.size);
    });
}

VolcanoState read_volcanoes(Reader& in, std::uint16_t version) {
    VolcanoState v;
    v.next_eruption_ms = in.u64();
    const std::uint8_t mark = in.u8();
    const std::uint16_t island = in.u16();
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    io_coordinate(in, x, version);
    io_coordinate(in, y, version);
    // The island and the coordinates are read before this test even for a mark of 0, because the
    // writer always puts them there; here they are merely dropped and the defaults stay.
    if (mark != 0) {
        v.last_recorded = true;
        v.skip_last = (mark & kSkipLast) != 0;
        v.last_island = island;
        v.last_x = x;
        v.last_y = y;
    }
    // The version sets both the entry size and the coordinate width. With a wrong one each
    // eruption would be read two bytes off, and the lumps behind them would be misread as well.
    in.list(v.eruptions, eruption_size(version), [&](Eruption& e) {
        e.island = in.u16();
        io_coordinate(in, e.x, version);
        io_coordinate(in, e.y, version);
        e.strength = in.u16();
        e.step = in.u8();
        e.next_us = in.u64();
    });
    in.list(v.lumps, kLumpSize, [&](LavaLump& lump) {
        lump.island = in.u16();
        lump.x = in.i64();
        lump.y = in.i64();
        lump.z = in.i64();
        lump.vx = in.i64();
        lump.vy = in.i64();
        lump.vz = in.i64();
        lump.speed = in.i64();
        lump.launch_us = in.u64();
        lump.last_us = in.u64();
        lump.next_us = in.u64();
        lump.direction = in.u8();
        lump.elevation = in.u8();
        lump.landing = in.boolean();
        lump.size = in.u8();
    });
    return v;
}

}  // namespace tavro::sim::save
