#include "sim/orders/target.h"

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
    // Mostly the whole target is there: one length check for all fields.
    if (const auto r = in.record<kTargetBytes>()) {
        target.kind = r->u8(0);
        target.island = r->u16(1);
        target.city = r->u8(3);
        target.x = r->u32(4);
        target.y = r->u32(8);
        target.id = r->u32(12);
        target.extra = r->u32(16);
        return target.kind <= Target::kHalfPoint;
    }
    bool whole = true;
    const auto field = [&](auto read, auto& value) {
        if (read) {
            value = *read;
        } else {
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
