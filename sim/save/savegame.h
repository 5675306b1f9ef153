#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// The own savegame format cannot be written or read yet: every call below is
// refused as unsupported, and nothing is written.
halvkit::core::Result<std::vector<std::uint8_t>> encode_game(const World& world,
                                                             const assets::BuildingTable& buildings,
                                                             const Simulation* simulation);
halvkit::core::Result<std::vector<std::uint8_t>> pack_game(const std::vector<std::uint8_t>& raw,
                                                           const SaveOptions& options);
halvkit::core::Result<std::vector<std::uint8_t>> write_game(const World& world,
                                                            const assets::BuildingTable& buildings,
                                                            const Simulation* simulation,
                                                            const SaveOptions& options);
halvkit::core::Result<World> read_game(std::span<const std::uint8_t> file,
                                       const assets::BuildingTable& buildings,
                                       std::vector<std::string>* warnings,
                                       const assets::FigureTable* figures);

// The world as a savegame in Halvoria's own format; refused likewise.
halvkit::core::Result<std::vector<std::uint8_t>> write_savegame(const World& world,
                                                                const assets::BuildingTable& buildings,
                                                                const Simulation& simulation);

}  // namespace tavro::sim
