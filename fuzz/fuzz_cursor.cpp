#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "assets/cursor.h"

// Any bytes give an error or a cursor whose pixels and hot spot fit its size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> dll(data, size);
    for (const std::uint16_t group : {1, 2}) {
        auto cursor = tavro::assets::read_cursor(dll, group);
        if (!cursor.ok()) continue;
        const auto& image = cursor.value();
        if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256 ||
            image.hot_x >= image.width || image.hot_y >= image.height ||
            image.rgba.size() != std::size_t{image.width} * image.height * 4) {
            std::abort();
        }
    }
    return 0;
}
