#pragma once

// The own savegame container: a 32-byte header ("TAVROLAN", format, flags,
// the stream's size and CRC-32, the payload's size) around the section
// stream, packed with zlib or not.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/content_package.h"
#include "halvkit/core/result.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
class Simulation;

// How an own savegame is packed.
struct SaveOptions {
    bool compress = true;
    bool fast = false;  // fast compression for streams above 64 MiB
};

// Whether the bytes begin as an own savegame: 32 bytes at least, starting
// with "TAVROLAN".
bool is_tavrolan_save(std::span<const std::uint8_t> bytes);

// The game's section stream, refused (kind limit) when it is larger than a
// world of its size can be. `simulation` may be null: then only the running
// state the World keeps is saved.
halvkit::core::Result<std::vector<std::uint8_t>> encode_game(const World& world,
                                                             const assets::BuildingTable& buildings,
                                                             const Simulation* simulation);
// The container around a stream; any thread may pack.
halvkit::core::Result<std::vector<std::uint8_t>> pack_game(const std::vector<std::uint8_t>& raw,
                                                           const SaveOptions& options);
halvkit::core::Result<std::vector<std::uint8_t>> write_game(const World& world,
                                                            const assets::BuildingTable& buildings,
                                                            const Simulation* simulation,
                                                            const SaveOptions& options);
// The World of a savegame, checked whole before anything of it is taken.
// Skipped sections and other game data go to `warnings` (when given);
// `figures` (null where no game runs from the World) lets the package figures
// and the running state be checked too.
halvkit::core::Result<World> read_game(std::span<const std::uint8_t> file,
                                       const assets::BuildingTable& buildings,
                                       std::vector<std::string>* warnings,
                                       const assets::FigureTable* figures);

// The content packages a savegame names (none when it names none), found
// without any table: a game is read with the tables its packages make. The
// container's and the stream's faults are read_game's.
halvkit::core::Result<std::optional<std::vector<assets::ContentPackage>>> game_packages(
    std::span<const std::uint8_t> file);

// One chunk of the export to Halvoria's format, in emission order.
struct SavedChunk {
    std::string name;  // at most 15 characters are written
    std::vector<std::uint8_t> bytes;
};

// The export's chunks without the checksum and extension chunks; refused
// (unsupported) for package content and (limit) where Halvoria's fixed
// tables cannot hold the world. The World is left as it is.
halvkit::core::Result<std::vector<SavedChunk>> savegame_chunks(const World& world,
                                                               const assets::BuildingTable& buildings);
// The world as a whole savegame in Halvoria's own format, closed by the
// checksum and the program's extension. `simulation` may be null.
halvkit::core::Result<std::vector<std::uint8_t>> write_savegame(const World& world,
                                                                const assets::BuildingTable& buildings,
                                                                const Simulation* simulation);

namespace save {

inline constexpr std::size_t kHeaderSize = 32;

// The container's header as the reader keeps it.
struct Header {
    std::uint16_t format = 0;
    std::uint16_t flags = 0;
    std::uint64_t raw_size = 0;
    std::uint32_t checksum = 0;
    std::uint32_t stored_size = 0;

    bool compressed() const { return (flags & 1) != 0; }
};

// The header of a file of `file_size` bytes from its first bytes: refused
// when it is none, of a newer format, or cut off.
halvkit::core::Result<Header> read_header(std::span<const std::uint8_t> bytes, std::uint64_t file_size);

// The bound on the stream of a world of that size: 20 bytes a cell up to
// 896 MiB, and 128 MiB more.
std::uint64_t raw_size_cap(std::uint32_t width, std::uint32_t height);

}  // namespace save

}  // namespace tavro::sim
