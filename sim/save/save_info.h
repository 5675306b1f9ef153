#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "halvkit/core/result.h"
#include "sim/world/scenario_info.h"

namespace tavro::sim {

// What an own savegame tells about itself in its first section.
struct SaveMeta {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t game_time = 0;  // milliseconds
    std::string player_name;
    std::optional<ScenarioInfo> scenario;
    bool edited = false;
    friend bool operator==(const SaveMeta&, const SaveMeta&) = default;
};

// The head of an own savegame.
struct SaveInfo {
    std::uint16_t format = 0;
    bool compressed = false;
    std::uint64_t raw_size = 0;
    std::optional<SaveMeta> meta;
};

// The head of an own savegame from its first bytes (the whole file's size
// given). The own savegame format is not readable yet: every head is refused
// as unsupported.
halvkit::core::Result<SaveInfo> save_info(std::span<const std::uint8_t> head, std::uint64_t file_size);
halvkit::core::Result<SaveInfo> save_info(std::span<const std::uint8_t> file);

}  // namespace tavro::sim
