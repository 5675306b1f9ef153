#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/orders/command.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::app {

// A tile of an island under the mouse where something could be built.
struct BuildSpot {
    std::uint16_t island = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const BuildSpot&, const BuildSpot&) = default;
};

// One island tile that a tool preview marks.
struct IslandTile {
    std::uint16_t island = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// The build tool as the map's previews see it: its mode and what it would
// order at the spot under the mouse. The map input keeps the answers up to
// date as the mouse moves; the previews only read them.
struct BuildTool {
    enum class Mode : std::uint8_t { none = 0, build = 1, demolish = 2, copy = 3, move = 4 };

    // A group of buildings held for placing, as copied from the map or read
    // from a template.
    struct Layout {
        struct Item {
            std::uint32_t id = 0;
            std::int32_t dx = 0;  // the top-left tile's offset from the layout's
            std::int32_t dy = 0;
            std::uint8_t rotation = 0;
            std::int32_t width = 0;  // the footprint as placed, already turned
            std::int32_t height = 0;
            friend bool operator==(const Item&, const Item&) = default;
        };
        std::vector<Item> items;
        std::int32_t width = 0;
        std::int32_t height = 0;
        // Where it was copied from; zero for a layout from a template.
        std::int32_t origin_x = 0;
        std::int32_t origin_y = 0;
        friend bool operator==(const Layout&, const Layout&) = default;
    };

    BuildTool() = default;
    explicit BuildTool(const assets::BuildingTable& buildings) : table(&buildings) {}

    // Takes a template's layout into the tool, in copy mode. Buildings the
    // table does not know are left out; false, holding nothing, when none is
    // left or the layout has no size.
    bool hold_layout(Layout layout);

    const assets::BuildingTable* table = nullptr;

    Mode mode = Mode::none;
    std::uint8_t rotation = 0;
    bool blueprint_placement = false;
    bool layout_held = false;
    std::optional<std::uint32_t> chosen;  // the building id to place
    std::optional<Layout> held;

    // A drag of several buildings, and a drag of growing crops.
    bool multi = false;
    bool hatched = false;
    // What the tool orders at the spot: the placements, the rectangle a
    // demolish clears, the tiles it would clear and the tiles a copy takes.
    std::optional<sim::BuildOrder> order;
    std::optional<sim::DemolishOrder> demolish;
    std::vector<IslandTile> demolish_tiles;
    std::vector<IslandTile> copy_tiles;

    // The building in hand in move mode, as it was picked up, and the move
    // the tool orders at the spot.
    struct Moving {
        std::uint16_t island = 0;
        sim::TilePos origin;
        const assets::BuildingType* type = nullptr;
    };
    std::optional<Moving> moving;
    std::optional<sim::MoveOrder> move;

    // Drops the building in hand in move mode or the layout held in copy
    // mode; false when the tool holds neither.
    bool drop_held();

    std::optional<std::uint32_t> selected() const { return chosen; }
    bool multi_drag() const { return multi; }
    bool hatched_drag() const { return hatched; }
};

}  // namespace tavro::app
