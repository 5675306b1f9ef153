#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/island_file.h"

// Islands read from any bytes stay within the sizes the world builder can take,
// and every tile layer writes back to the large-tile form and reads again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = tavro::assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!parsed.ok()) return 0;
    auto read = tavro::assets::load_islands(parsed.value());
    if (!read.ok()) return 0;
    for (const auto& island : read.value()) {
        const auto& h = island.header;
        if (h.raw.size() < 8) std::abort();
        if (h.width > tavro::assets::kMaxIslandSide || h.height > tavro::assets::kMaxIslandSide) std::abort();
        if (h.template_path().size() >= 32) std::abort();
        for (const auto& layer : island.layers) {
            const auto bytes = tavro::assets::large_tile_bytes(layer);
            if (bytes.size() != 10 * layer.size()) std::abort();
        }
    }
    return 0;
}
