#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/png.h"

namespace {

// Gives every whole chunk after the signature its right CRC, so that mutated
// inputs reach the decoder instead of stopping at the checksum.
void mend_crcs(std::vector<std::uint8_t>& bytes) {
    std::size_t at = 8;
    while (bytes.size() >= at + 12) {
        const std::uint64_t length = *halvkit::core::ByteReader(bytes).u32_be_at(at);
        if (length > bytes.size() - at - 12) break;
        const std::size_t crc_at = at + 8 + static_cast<std::size_t>(length);
        const std::uint32_t crc =
            halvkit::core::crc32(std::span<const std::uint8_t>(bytes.data() + at + 4, length + 4));
        for (int i = 0; i < 4; ++i) bytes[crc_at + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at = crc_at + 4;
    }
}

}  // namespace

// A decoded image has exactly its pixels, and the header reader agrees with
// the full decoder on the size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hc = halvkit::core;
    std::vector<std::uint8_t> input(data, data + size);
    mend_crcs(input);
    const std::span<const std::uint8_t> bytes(input);
    auto image = hc::decode_png(bytes);
    auto header = hc::png_size(bytes);
    if (image.ok()) {
        const hc::PngImage& p = image.value();
        if (p.pixels.size() != std::uint64_t{p.width} * p.height * 4) std::abort();
        if (header.ok() && (header.value().width != p.width || header.value().height != p.height)) {
            std::abort();
        }
    }
    return 0;
}
