#include "sim/save/extension.h"

#include <span>

namespace tavro::sim::save {

namespace {
constexpr std::uint32_t kMaxSide = 4096;

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> map_size(const assets::ChunkFile& file) {
    for (const auto& chunk : file.chunks) {
        if (chunk.name != "TAVROMAP" || chunk.size < 8) {
            continue;
        }
        const auto payload = file.payload(chunk);
        const std::uint32_t width = u32_at(payload, 0);
        const std::uint32_t height = u32_at(payload, 4);
        if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
            return std::nullopt;
        }
        return std::pair{width, height};
    }
    return std::nullopt;
}

}  // namespace tavro::sim::save
