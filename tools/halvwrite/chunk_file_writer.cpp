#include "tools/halvwrite/chunk_file_writer.h"

#include <algorithm>

namespace halvwrite {

namespace {

void append_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t word_sum(std::span<const std::uint8_t> payload) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 4 <= payload.size(); i += 4) {
        sum += static_cast<std::uint32_t>(payload[i]) | static_cast<std::uint32_t>(payload[i + 1]) << 8 |
               static_cast<std::uint32_t>(payload[i + 2]) << 16 | static_cast<std::uint32_t>(payload[i + 3]) << 24;
    }
    return sum;
}

}  // namespace

void ChunkFileWriter::add_raw(const RawChunk& chunk) {
    std::uint8_t field[16] = {};
    std::copy_n(chunk.name_field.begin(), std::min<std::size_t>(chunk.name_field.size(), 16), field);
    bytes.insert(bytes.end(), field, field + 16);
    append_u32(bytes, chunk.length_field.value_or(static_cast<std::uint32_t>(chunk.payload.size())));
    bytes.insert(bytes.end(), chunk.payload.begin(), chunk.payload.end());
    sum += word_sum(chunk.payload);
}

void ChunkFileWriter::add(std::string_view name, std::span<const std::uint8_t> payload) {
    add_raw(RawChunk{std::string(name), Bytes(payload.begin(), payload.end()), std::nullopt});
}

void ChunkFileWriter::add_wiff() {
    const std::uint32_t before = sum;
    Bytes payload;
    append_u32(payload, before);
    add("WIFF", payload);
    sum = before;
}

void ChunkFileWriter::add_trailing(std::span<const std::uint8_t> tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
}

}  // namespace halvwrite
