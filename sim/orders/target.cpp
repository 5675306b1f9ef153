/*
 * Turns a Target into 20 bytes and back. The reader's fast path uses fixed offsets, so a change of
 * order or width in the writer has to be made in both of its paths too: 1 + 2 + 1 + 4 * 4 = 20.
 */
#include "sim/orders/target.h"

#include "halvkit/core/little_endian.h"

namespace tavro::sim {

void write_target(halvkit::core::ByteWriter& out, const Target& target) {
    out.u8(target.kind);
    out.u16(target.island);
    out.u8(target.city);
    out.u32(target.x);
    out.u32(target.y);
    out.u32(target.id);
    out.u32(target.extra);
}

bool read_target(halvkit::core::ByteReader& in, Target& target) {
    using halvkit::core::load_le;
    // Mostly the whole target is there: one length check for all fields.
    if (const auto all = in.bytes(kTargetBytes)) {
        const std::uint8_t* at = all->data();
        target.kind = at[0];
        target.island = load_le<std::uint16_t>(at + 1);
        target.city = at[3];
        target.x = load_le<std::uint32_t>(at + 4);
        target.y = load_le<std::uint32_t>(at + 8);
        target.id = load_le<std::uint32_t>(at + 12);
        target.extra = load_le<std::uint32_t>(at + 16);
        // The fields are stored before the kind is checked, so on false the target has still been
        // overwritten.
        return target.kind <= Target::kHalfPoint;
    }
    bool whole = true;
    const auto field = [&](auto read, auto& value) {
        if (read) {
            value = *read;
        } else {
            // A short input must not leave an old value from the caller's target behind.
            value = 0;
            whole = false;
        }
    };
    field(in.u8(), target.kind);
    field(in.u16(), target.island);
    field(in.u8(), target.city);
    field(in.u32(), target.x);
    field(in.u32(), target.y);
    field(in.u32(), target.id);
    field(in.u32(), target.extra);
    return whole && target.kind <= Target::kHalfPoint;
}

}  // namespace tavro::sim
