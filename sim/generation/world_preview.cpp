/*
 * Turns a world into a small map with one tile per cell. preview_world starts a new game from the
 * options and gives its world to preview_of, which begins with a map of sea, lets fill_tiles
 * replace the tiles and count the land, and then gathers the ships' tiles. A cell's look is found
 * by going from the world cell to its island's cell, from there to the building type and on to
 * that type's kind.
 */
#include "sim/generation/world_preview.h"

#include <algorithm>

#include "sim/generation/new_game.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// The default Look is open sea, which look_of_cell returns as {} whenever a cell leads to no
// building type.
struct Look {
    WorldPreview::Tile tile = WorldPreview::Tile::sea;
    bool land = false;
};

// What a building of that kind shows on the small map.
Look look_of(std::int32_t kind) {
    using Tile = WorldPreview::Tile;
    switch (kind) {
        case 1:
        case 13:
        case 14:
        case 28:
        case 35:
            return {Tile::buildings, true};
        case 10:
            return {Tile::forest, true};
        case 15:
        case 31:
        case 32:
        case 33:
        case 34:
            return {Tile::rock, true};
        case 19:
            return {Tile::sea, false};
        case 20:
        case 21:
        case 22:
            // Surf has a tile of its own but adds nothing to the land count, while the beach kinds
            // below do.
            return {Tile::surf, false};
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
            return {Tile::beach, true};
        default:
            return {Tile::ground, true};
    }
}

Look look_of_cell(const World& world, const assets::BuildingTable& buildings, std::uint32_t x,
                  std::uint32_t y) {
    const World::Cell& cell = world.cell(x, y);
    if (cell.island == kNoIsland || cell.island >= world.islands.size()) return {};
    const IslandMap& map = world.islands[cell.island].map;
    if (cell.x >= map.width || cell.y >= map.height) return {};
    const MapCell& tile = map.cell(cell.x, cell.y);
    if (tile.graphic == MapCell::kEmpty) return {};
    const assets::BuildingType* type = type_of_graphic(buildings, tile.graphic);
    if (type == nullptr) return {};
    return look_of(type->kind);
}

void fill_tiles(WorldPreview& preview, const World& world, const assets::BuildingTable& buildings) {
    // Without types, or when the cells don't match width times height, the map stays all sea with
    // no land; islands and starts are filled in regardless.
    if (buildings.types.empty() || world.cells.size() != preview.tiles.size()) return;
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < preview.height; ++y) {
        for (std::uint32_t x = 0; x < preview.width; ++x, ++i) {
            const Look look = look_of_cell(world, buildings, x, y);
            preview.tiles[i] = look.tile;
            if (look.land) ++preview.land;
        }
    }
}

void list_starts(WorldPreview& preview, const World& world) {
    for (const Ship& ship : world.ships) {
        const WorldPreview::Start start{ship.x, ship.y};
        // Keeps the first ship's place in the order: ships at (5,5), (9,2), (5,5) give the starts
        // (5,5), (9,2).
        if (std::find(preview.starts.begin(), preview.starts.end(), start) == preview.starts.end()) {
            preview.starts.push_back(start);
        }
    }
}

}  // namespace

WorldPreview preview_of(const World& world, const assets::BuildingTable& buildings) {
    WorldPreview preview;
    preview.width = world.width;
    preview.height = world.height;
    preview.islands = static_cast<std::uint32_t>(world.islands.size());
    // One side is widened first so that the product isn't computed in 32 bits.
    preview.tiles.assign(static_cast<std::size_t>(world.width) * world.height, WorldPreview::Tile::sea);
    fill_tiles(preview, world, buildings);
    list_starts(preview, world);
    return preview;
}

halvkit::core::Result<WorldPreview> preview_world(const assets::GameDirectory& directory,
                                                  const assets::BuildingTable& buildings,
                                                  const assets::TextTable& texts,
                                                  const NewGameOptions& options) {
    HALVKIT_TRY(const World world, start_new_game(directory, buildings, texts, options, nullptr));
    return preview_of(world, buildings);
}

}  // namespace tavro::sim
