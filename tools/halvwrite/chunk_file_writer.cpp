/*
 * Appends chunks, each a 20-byte header and its payload, to `bytes` while keeping in `sum` the
 * word sum that add_wiff stores; add goes through add_raw, whereas add_trailing leaves the sum
 * alone.
 */
#include "tools/halvwrite/chunk_file_writer.h"

#include "halvkit/core/byte_io.h"

namespace halvwrite {

namespace {

namespace hc = halvkit::core;

std::uint32_t word_sum(std::span<const std::uint8_t> payload) {
    std::uint32_t sum = 0;
    // Adds up the 32-bit words until a read gives none; the unsigned sum wraps at 2^32.
    hc::ByteReader in(payload);
    while (const auto word = in.u32()) sum += *word;
    return sum;
}

}  // namespace

void ChunkFileWriter::add_raw(const RawChunk& chunk) {
    hc::ByteWriter header(20);
    header.put_text(0, chunk.name_field, 16);
    header.put_u32(16, chunk.length_field.value_or(static_cast<std::uint32_t>(chunk.payload.size())));
    bytes.insert(bytes.end(), header.bytes.begin(), header.bytes.end());
    bytes.insert(bytes.end(), chunk.payload.begin(), chunk.payload.end());
    sum += word_sum(chunk.payload);
}

void ChunkFileWriter::add(std::string_view name, std::span<const std::uint8_t> payload) {
    add_raw(RawChunk{std::string(name), Bytes(payload.begin(), payload.end()), std::nullopt});
}

void ChunkFileWriter::add_wiff() {
    const std::uint32_t before = sum;
    hc::ByteWriter payload;
    payload.u32(before);
    add("WIFF", payload.bytes);
    // add has counted this payload too: a sum of 5 would now stand at 10, so the earlier value
    // returns.
    sum = before;
}

void ChunkFileWriter::add_trailing(std::span<const std::uint8_t> tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
}

}  // namespace halvwrite
