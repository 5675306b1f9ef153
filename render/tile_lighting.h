#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/fleet/harbour_reach.h"

namespace tavro::assets {
struct BuildingTable;
}
namespace tavro::sim {
struct Catchment;
struct MapCell;
struct World;
}  // namespace tavro::sim

namespace tavro::render {

// Which tiles a frame shows dimmed while the player places or inspects a
// building: the player's territory, catchment circles and harbour reach stay
// lit. It also holds the circle whose border is outlined and the switch for
// the borders of other players' land. Made fresh for every frame.
struct TileLighting {
    enum Mode : std::uint8_t { off = 0, territory_mode = 1, circles_mode = 2 };

    // A box of world tiles, both corners included; empty while min > max.
    struct Box {
        std::int64_t min_x = 0;
        std::int64_t min_y = 0;
        std::int64_t max_x = -1;
        std::int64_t max_y = -1;

        bool contains(std::int64_t x, std::int64_t y) const {
            return x >= min_x && x <= max_x && y >= min_y && y <= max_y;
        }
        // Grows to hold the other box too.
        void add(const Box& other);
    };

    // A catchment's circle in world tiles.
    struct Circle {
        std::int32_t x = 0;  // the centre tile
        std::int32_t y = 0;
        std::uint8_t radius = 0;
        std::uint8_t extra_x = 0;  // 1: the centre is two tiles wide
        std::uint8_t extra_y = 0;
        std::vector<std::uint8_t> widths;  // per row distance, the largest column distance inside

        // Copies the catchment; circles of radius 0 and 1 are squares.
        void set(const sim::Catchment& catchment);
        bool contains(std::int64_t tx, std::int64_t ty) const;
        // The smallest box holding every tile that contains() accepts.
        Box bounds() const;
        friend bool operator==(const Circle&, const Circle&) = default;
    };

    struct Footprint {
        std::int64_t x = 0;  // top-left world tile
        std::int64_t y = 0;
        std::uint32_t width = 1;
        std::uint32_t height = 1;
    };

    // An island-local cell of `harbour_island` whose building's reach is lit.
    struct Harbour {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        friend bool operator==(const Harbour&, const Harbour&) = default;
    };

    std::uint8_t mode = off;
    std::uint8_t player = 255;
    std::vector<Circle> circles;
    Circle outline;  // drawn when its widths are not empty
    bool foreign_borders = false;
    bool light_sea = false;
    const sim::World* harbour_world = nullptr;
    const assets::BuildingTable* harbour_buildings = nullptr;
    std::uint16_t harbour_island = 0;
    std::vector<Harbour> harbours;

    void territory(std::uint8_t lit_player);
    void circle(std::uint8_t lit_player, const sim::Catchment& catchment);
    void add_circle(const sim::Catchment& catchment);
    void harbours_only(std::uint8_t lit_player);
    // Another harbour of the same island joins the list; one of another
    // island replaces it.
    void harbour(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                 std::uint32_t x, std::uint32_t y);
    void set_outline(const sim::Catchment& catchment) { outline.set(catchment); }

    // Whether some tile of the rectangle lies in some circle.
    bool in_circle(std::int64_t x, std::int64_t y, std::uint32_t width, std::uint32_t height) const;
    // Whether world tile (x, y) is drawn dimmed. `cell` is the tile's island
    // cell, null for the sea and water; `footprint` the building's area.
    bool dimmed(std::int64_t x, std::int64_t y, const sim::MapCell* cell, const Footprint& footprint) const;
    bool dimmed(std::int64_t x, std::int64_t y, const sim::MapCell* cell) const;
    // The tiles where the sea may be lit: dimmed() dims every sea tile (a
    // null `cell`) outside it, so a frame need not ask there.
    Box lit_sea() const;

private:
    void clear_all();

    // The reach of each harbour, worked out once when it is added.
    std::vector<std::optional<sim::BuildingReach>> reaches_;
};

}  // namespace tavro::render
