#pragma once

// The smallest element of each list in the sections that the stream writer
// writes inline, and their limits: one number for the writer and the reading
// driver.

#include <cstddef>
#include <cstdint>

namespace tavro::sim::save {

inline constexpr std::uint32_t kScriptStateSize = 24;
inline constexpr std::uint32_t kGroupsSize = 40;
inline constexpr std::uint32_t kMemberSize = 9;
inline constexpr std::uint32_t kBlueprintSize = 17;
inline constexpr std::uint32_t kAutomaticSize = 4;
inline constexpr std::uint32_t kClaimedIslandSize = 6;
inline constexpr std::uint32_t kClaimedTileSize = 5;
inline constexpr std::uint32_t kIslandNumberSize = 2;

// The longest package or campaign id, and the longest scenario script.
inline constexpr std::size_t kMostName = 129;
inline constexpr std::size_t kMostScenarioScript = 1048576;
inline constexpr std::uint8_t kCampaignParts = 5;

}  // namespace tavro::sim::save
