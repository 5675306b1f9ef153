#pragma once

// The pieces of island editing that need no game screen: the notice of an
// island in use, the sizes a placeholder change tries, and the own island
// files, written so that none ever replaces another.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::app {

// The highest running number of an own island file.
inline constexpr std::uint32_t kIslandFileLimit = 10000;

// The notice for an island of that use (sim::World::island_use); empty for
// 0 and for values above 4.
std::string use_note(std::uint8_t use);

// The size classes a placeholder change tries, in order: the wanted one,
// then on in the direction of the change (one forward when it is one up,
// else one back, modulo 5) at most three more, stopping before the old one.
std::vector<std::uint8_t> placeholder_size_tries(std::uint8_t old_class, std::uint8_t wanted);

// The file name (UTF-8) of an own island file's running number.
using IslandFileName = std::function<std::string(std::uint32_t)>;

// The catalogue's island file name of the number with the own ending.
std::string island_file_name(std::uint32_t number);

// The first number from `from` up to kIslandFileLimit whose file does not
// exist in the folder, or whose status cannot be told.
std::optional<std::uint32_t> free_island_file(const std::filesystem::path& folder, std::uint32_t from,
                                              const IslandFileName& name_of);

// Writes the bytes as a new file of the folder under the first free name and
// answers its path. The bytes go to "<name>.tmp" first and are moved to the
// name only while it is free; a name taken meanwhile sends the search on to
// the next number. The temporary file never outlives a failure.
// `before_move` runs between the writing and each move (for tests).
halvkit::core::Result<std::filesystem::path> write_island_file(
    const std::filesystem::path& folder, std::span<const std::uint8_t> bytes, const IslandFileName& name_of,
    const std::function<void(const std::filesystem::path&)>& before_move = {});

}  // namespace tavro::app
