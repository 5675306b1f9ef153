#include "assets/chunk_file.h"

#include <algorithm>
#include <cstring>

#include "assets/le_bytes.h"
#include "halvkit/core/files.h"

namespace tavro::assets {

namespace hc = halvkit::core;

hc::Result<ChunkFile> ChunkFile::from_bytes(std::vector<std::uint8_t> bytes) {
    ChunkFile file;
    const std::uint64_t n = bytes.size();
    std::uint64_t p = 0;
    while (p < n) {
        if (n - p < 20) {
            return hc::Error{hc::ErrorKind::damaged, "truncated chunk header at offset " + std::to_string(p)};
        }
        const std::uint8_t* header = bytes.data() + p;
        const std::uint64_t length = le::u32(header + 16);
        if (length > n - (p + 20)) {
            return hc::Error{hc::ErrorKind::damaged,
                             "chunk at offset " + std::to_string(p) + " exceeds file size"};
        }
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(header, 0, 16));
        const std::size_t name_length = end == nullptr ? 16 : static_cast<std::size_t>(end - header);
        if (name_length == 0) {
            return hc::Error{hc::ErrorKind::damaged, "unnamed chunk at offset " + std::to_string(p)};
        }
        file.chunks.push_back(
            Chunk{std::string(reinterpret_cast<const char*>(header), name_length), p + 20, length});
        p += 20 + length;
    }
    file.bytes = std::move(bytes);
    return file;
}

hc::Result<ChunkFile> ChunkFile::load(const std::filesystem::path& path) {
    auto read = hc::read_file(path);
    if (read.index() == 1) {
        return std::get<1>(std::move(read));
    }
    auto parsed = from_bytes(std::get<0>(std::move(read)));
    if (parsed.index() == 1) {
        return hc::with_context(std::get<1>(std::move(parsed)), hc::path_to_utf8(path));
    }
    return parsed;
}

const Chunk* ChunkFile::find(std::string_view name) const {
    for (const Chunk& chunk : chunks) {
        if (chunk.name == name) {
            return &chunk;
        }
    }
    return nullptr;
}

std::uint32_t payload_checksum(std::span<const std::uint8_t> payload) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 4 <= payload.size(); i += 4) {
        sum += le::u32(payload.data() + i);
    }
    return sum;
}

void ChunkWriter::add(std::string_view name, std::span<const std::uint8_t> payload) {
    const std::size_t start = bytes.size();
    bytes.resize(start + 20 + payload.size(), 0);
    std::memcpy(bytes.data() + start, name.data(), std::min<std::size_t>(name.size(), 15));
    le::put32(bytes.data() + start + 16, static_cast<std::uint32_t>(payload.size()));
    if (!payload.empty()) {
        std::memcpy(bytes.data() + start + 20, payload.data(), payload.size());
    }
    sum += payload_checksum(payload);
}

void ChunkWriter::add_checksum() {
    const std::uint32_t remembered = sum;
    std::uint8_t value[4];
    le::put32(value, remembered);
    add("WIFF", value);
    sum = remembered;
}

}  // namespace tavro::assets
