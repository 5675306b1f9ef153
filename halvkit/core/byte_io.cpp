#include "halvkit/core/byte_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "halvkit/core/inline_calls.h"
#include "halvkit/core/little_endian.h"
#include "halvkit/core/untraced.h"

namespace halvkit::core {

void outside_record() {
    std::fputs("halvkit: a read or write outside a record of fixed size\n", stderr);
    std::abort();
}

// Untraced: a store of a few bytes runs alike for every value, and state
// hashes write millions of them; for the same reason the vector's growth is
// inlined rather than six calls deep in the sanitizer build.
HALVKIT_UNTRACED HALVKIT_INLINE_CALLS void ByteWriter::push_le(std::uint64_t v, std::size_t width) {
    // Grown first and stored in place: inserting a range costs several times
    // more where section streams of many small fields are hashed every tick.
    const std::size_t at = bytes.size();
    bytes.resize(at + width);
    store_le(bytes.data() + at, v, width);
}

HALVKIT_UNTRACED void ByteWriter::put(std::size_t at, std::uint64_t v, std::size_t width) {
    if (at > bytes.size() || bytes.size() - at < width) outside_record();
    store_le(bytes.data() + at, v, width);
}

void ByteWriter::u32_be(std::uint32_t v) {
    for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::string(std::string_view text) {
    u32(static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

void ByteWriter::put_bytes(std::size_t at, std::span<const std::uint8_t> data) {
    if (at > bytes.size() || bytes.size() - at < data.size()) outside_record();
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

void ByteWriter::put_text(std::size_t at, std::string_view text, std::size_t max) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    put_bytes(at, std::span<const std::uint8_t>(data, std::min(text.size(), max)));
}

}  // namespace halvkit::core
