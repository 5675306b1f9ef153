#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace halvkit::core {

// A file carried in the program itself, looked up by its exact name.
struct EmbeddedFile {
    const char* name;
    const std::uint8_t* data;
    std::size_t size;

    std::span<const std::uint8_t> bytes() const { return {data, size}; }
};

}  // namespace halvkit::core
