/*
 * Shares the byte buffer type and the declaration for writing one file into a tree, with a helper
 * that turns text into bytes.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"

namespace halvwrite {

using Bytes = std::vector<std::uint8_t>;

// The span views the text's own storage, so that storage must outlive it.
inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes root/relative, creating the folders on the way.
halvkit::core::Result<halvkit::core::Ok> write_tree_file(const std::filesystem::path& root,
                                                         std::string_view relative,
                                                         std::span<const std::uint8_t> bytes);

}  // namespace halvwrite
