#pragma once

// What an own savegame tells about itself from its first bytes: the META
// section first in its stream, and the edited flag, the scenario's rules and
// its description right behind it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "halvkit/core/result.h"
#include "sim/world/scenario_info.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;

// The game's facts that save lists show.
struct SaveMeta {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t game_time = 0;  // milliseconds
    std::string player_name;
    std::optional<ScenarioInfo> scenario;  // with the scenario's rules
    bool edited = false;
    friend bool operator==(const SaveMeta&, const SaveMeta&) = default;
};

// The head of an own savegame.
struct SaveInfo {
    std::uint16_t format = 0;
    bool compressed = false;
    std::uint64_t raw_size = 0;
    std::optional<SaveMeta> meta;  // none when the first bytes do not hold it
};

// The head of an own savegame from its first bytes (the whole file's size
// given): the header's errors, or what its first 16 KiB of stream tell.
halvkit::core::Result<SaveInfo> save_info(std::span<const std::uint8_t> head, std::uint64_t file_size);
halvkit::core::Result<SaveInfo> save_info(std::span<const std::uint8_t> file);

// The scenario description of a savegame, from at most 1 MiB of its stream;
// none for anything that is not a savegame with one.
std::optional<ScenarioInfo> scenario_info_of(std::span<const std::uint8_t> head, std::uint64_t file_size);

namespace save {

struct Writer;

// The META payload: the world's size, its clock, the building data's
// fingerprint and the name of the first human player.
void write_meta(Writer& out, const World& world, const assets::BuildingTable& buildings);

// META and the sections right behind it from the beginning of a stream,
// which may be cut anywhere: a cut-off section counts as absent, but without
// a whole META there is nothing.
std::optional<SaveMeta> read_meta(std::span<const std::uint8_t> stream);

// At most `limit` bytes of the stream in a container's payload (or its first
// bytes), inflated when it is compressed, read by read_meta.
std::optional<SaveMeta> meta_of(std::span<const std::uint8_t> payload, bool compressed, std::size_t limit);

}  // namespace save

}  // namespace tavro::sim
