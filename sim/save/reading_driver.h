#pragma once

// A section stream into a World, in two walks: the first builds the base
// World from the map section, the second decodes every other section into one
// Decoded record and, only when all of it reads, applies that to the World.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/content_package.h"
#include "halvkit/core/result.h"
#include "sim/save/frame.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {
struct World;
}

namespace tavro::sim::save {

struct Decoded;

// The highest version the reader takes of a tag, whether this build reads it
// yet or not; 0 for a tag that no save holds.
std::uint16_t highest_version(std::uint32_t tag);

// Steps through the stream's frames: a damaged frame, a tag seen before or an
// unsupported section marked required ends the walk with its error; another
// unsupported section is named in `warnings` (when given) and skipped. Every
// supported section goes to `section`, whose error ends the walk.
halvkit::core::Result<halvkit::core::Ok> walk_sections(
    std::span<const std::uint8_t> stream, std::vector<std::string>* warnings,
    const std::function<halvkit::core::Result<halvkit::core::Ok>(const Frame&)>& section);

// The section switch of the second walk: the section's reader over exactly
// its payload into its member of `decoded`; false when the section is
// damaged (its reader failed or left bytes over) or has no reader. Island
// lists are checked against `island_count`, the World's being loaded, and
// building ids against `buildings`, the table the load runs with.
bool decode_section(Decoded& decoded, const Frame& frame, std::size_t island_count,
                    const assets::BuildingTable& buildings);

// The base World of the map section. Warns when the save was made with other
// building data than `buildings`.
halvkit::core::Result<World> world_from_sections(std::span<const std::uint8_t> stream,
                                                 const assets::BuildingTable& buildings,
                                                 std::vector<std::string>* warnings);

// Every other section decoded and applied; on any failure before the
// application the World stays as it was.
halvkit::core::Result<halvkit::core::Ok> apply_sections(World& world, const assets::BuildingTable& buildings,
                                                        std::span<const std::uint8_t> stream,
                                                        std::vector<std::string>* warnings);

// The packages the PACK section names, without reading the other sections
// (none when it is absent): what the tables to read the rest with need.
halvkit::core::Result<std::optional<std::vector<assets::ContentPackage>>> packages_from_sections(
    std::span<const std::uint8_t> stream);

}  // namespace tavro::sim::save
