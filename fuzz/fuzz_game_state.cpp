#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/game_state.h"

// The game-state records of any bytes: a whole number of records or an error,
// and the masked fields within their bits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = tavro::assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!parsed.ok()) return 0;
    auto read = tavro::assets::load_game_state(parsed.value());
    if (!read.ok()) return 0;
    const auto& s = read.value();
    for (const auto& w : s.warehouses) {
        if (w.city > 15) std::abort();
    }
    for (const auto& h : s.houses) {
        if ((h.flags & 0xF803) != 0) std::abort();
    }
    for (const auto& c : s.consumption) {
        if (c.goods.size() > 16) std::abort();
    }
    if (s.epoch && *s.epoch > 7) std::abort();
    return 0;
}
