#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tavro_test {

// A raw deflate stream (no zlib header) made by zlib itself, as zip entries
// and zlib's own streams carry it. Free of the test framework, so that the
// benchmarks build their inputs with it too; zlib failing here is a broken
// build, not a test's failure.
inline std::vector<std::uint8_t> raw_deflate(const std::vector<std::uint8_t>& data) {
    z_stream s{};
    if (deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::vector<std::uint8_t> out(deflateBound(&s, data.size()));
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

}  // namespace tavro_test
