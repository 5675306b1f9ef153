#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "halvkit/core/byte_io.h"

// The first byte chooses the widths to read; the reader must never move past
// its end nor move on a failed read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    halvkit::core::ByteReader reader(std::span<const std::uint8_t>(data + 1, size - 1));
    std::uint8_t plan = data[0];
    for (int step = 0; step < 64; ++step) {
        const std::uint64_t before = reader.position();
        bool ok = false;
        switch ((plan >> (2 * (step % 4))) & 3) {
            case 0:
                ok = reader.u8().has_value();
                break;
            case 1:
                ok = reader.u16().has_value();
                break;
            case 2:
                ok = reader.u32().has_value();
                break;
            default:
                ok = reader.u64().has_value();
                break;
        }
        if (!ok && reader.position() != before) std::abort();
        if (reader.position() > reader.size()) std::abort();
        if (step % 4 == 3) plan = static_cast<std::uint8_t>(plan * 31 + 7);
    }
    return 0;
}
