#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "halvkit/core/zlib_stream.h"

// The first byte picks the function, the next three the size asked for; the
// rest is the stream. A success must have exactly the size asked for (or at
// most it, for the prefix).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hc = halvkit::core;
    if (size < 4) return 0;
    const std::size_t want =
        static_cast<std::size_t>(data[1]) << 16 | static_cast<std::size_t>(data[2]) << 8 | data[3];
    const std::span<const std::uint8_t> stream(data + 4, size - 4);
    switch (data[0] % 3) {
        case 0: {
            auto r = hc::zlib_inflate(stream, want);
            if (r.ok() && r.value().size() != want) std::abort();
            // Reserving the whole size at once, or reading the stream in two
            // segments and uneven reads, must decide alike.
            auto whole = hc::zlib_inflate(stream, want, hc::InflateReserve::whole);
            if (whole.ok() != r.ok() || (r.ok() && whole.value() != r.value())) std::abort();
            if (hc::inflate_size_possible(stream.size(), want)) {
                const std::size_t cut = stream.empty() ? 0 : data[2] % stream.size();
                const std::size_t step = 1 + data[3] % 97 * 61;
                hc::InflateReader reader({stream.first(cut), stream.subspan(cut)});
                std::vector<std::uint8_t> out(want);
                bool good = true;
                for (std::size_t at = 0; at < want && good; at += step) {
                    good = reader.read(std::span<std::uint8_t>(out).subspan(at, std::min(step, want - at)));
                }
                good = good && reader.at_end();
                if (good != r.ok() || (good && out != r.value())) std::abort();
            }
            break;
        }
        case 1: {
            auto r = hc::raw_inflate(stream, want);
            if (r.ok() && r.value().size() != want) std::abort();
            break;
        }
        default: {
            // The prefix buffer is reserved whole, so keep it small enough to fuzz quickly.
            const std::size_t prefix = want & 0xFFFF;
            auto r = hc::zlib_inflate_prefix(stream, prefix);
            if (r.ok() && r.value().size() > prefix) std::abort();
            break;
        }
    }
    // Whatever the bytes, packing and unpacking them gives them back.
    auto packed = hc::zlib_deflate(stream, data[0] % 10);
    if (!packed.ok()) std::abort();
    auto back = hc::zlib_inflate(packed.value(), stream.size());
    if (!back.ok() || !std::equal(back.value().begin(), back.value().end(), stream.begin())) {
        std::abort();
    }
    return 0;
}
