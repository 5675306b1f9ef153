#pragma once

#include <cstdint>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {
struct BuildingTable;
struct GameDirectory;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct NewGameOptions;
struct World;

// A small map of a world: what each cell shows, its islands and land, and
// where its ships stand.
struct WorldPreview {
    enum class Tile : std::uint8_t {
        sea = 0,
        surf = 1,
        beach = 2,
        ground = 3,
        forest = 4,
        rock = 5,
        buildings = 6
    };

    struct Start {
        std::uint32_t x = 0;
        std::uint32_t y = 0;

        friend bool operator==(const Start&, const Start&) = default;
    };

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Tile> tiles;  // row by row
    std::uint32_t islands = 0;
    std::uint64_t land = 0;     // cells that count as land
    std::vector<Start> starts;  // the ships' distinct tiles, in ship order

    friend bool operator==(const WorldPreview&, const WorldPreview&) = default;
};

// The preview of a world as it stands.
WorldPreview preview_of(const World& world, const assets::BuildingTable& buildings);

// The preview of the world a new game with these options starts on. Reads
// the installation and the tables only, so it may run on a worker thread; a
// cancel flag set meanwhile gives the cancelled kind.
halvkit::core::Result<WorldPreview> preview_world(const assets::GameDirectory& directory,
                                                  const assets::BuildingTable& buildings,
                                                  const assets::TextTable& texts,
                                                  const NewGameOptions& options);

}  // namespace tavro::sim
