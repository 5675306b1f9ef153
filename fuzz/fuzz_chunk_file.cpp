/*
 * Parses arbitrary bytes as a chunk file and runs the checksum over each accepted chunk's payload.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/chunk_file.h"

// Every chunk the parser accepts lies inside the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto r = tavro::assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!r.ok()) return 0;
    const auto& file = r.value();
    for (const auto& chunk : file.chunks) {
        if (chunk.name.empty() || chunk.name.size() > 16) std::abort();
        // The first test keeps the subtraction from wrapping: with 100 bytes and offset 90, size
        // 11 exceeds the 10 left.
        if (chunk.offset > file.bytes.size() || chunk.size > file.bytes.size() - chunk.offset) std::abort();
        (void)tavro::assets::payload_checksum(file.payload(chunk));
    }
    return 0;
}
