#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/orders/command.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::app {

// One island tile that a tool preview marks.
struct IslandTile {
    std::uint16_t island = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// The game screen's tool for putting buildings on the map with the mouse: the
// orderable types, the chosen one and its rotation, the mode, the drag under
// way, a held layout of copied buildings and the building in hand. It never
// changes the world; it answers with orders that the map input submits and
// that the previews check every frame.
struct BuildTool {
    enum class Mode : std::uint8_t { none = 0, build = 1, demolish = 2, copy = 3, move = 4 };

    // Where the tool points: an island and a tile on it, checked where used.
    struct Spot {
        std::uint16_t island = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        friend bool operator==(const Spot&, const Spot&) = default;
    };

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
        // Where it was copied from; as given for a layout from elsewhere.
        std::int32_t origin_x = 0;
        std::int32_t origin_y = 0;

        // Quarter turns by the two low bits of `turns`; the origin stays.
        void rotate(int turns);
        friend bool operator==(const Layout&, const Layout&) = default;
    };

    // The building in hand in move mode, as it was picked up.
    struct Moving {
        std::uint16_t island = 0;
        sim::TilePos origin;
        const assets::BuildingType* type = nullptr;
    };

    // A building a copy found: the type placed for it, what stands on the
    // map and where it comes in the layout.
    struct Found {
        const assets::BuildingType* orderable = nullptr;
        const assets::BuildingType* type = nullptr;
        sim::TilePos origin;
        std::uint8_t rotation = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t priority = 0;
    };

    // Most items a drag makes; a copied layout holds at most `kMaxLayout`.
    static constexpr std::size_t kMaxDrag = 512;
    static constexpr std::size_t kMaxLayout = 4096;

    explicit BuildTool(const assets::BuildingTable& buildings);

    // The live table was replaced: the list is made anew from it and the tool
    // goes idle, as the old list points into the freed table.
    void table_replaced();

    void set_mode(Mode next);
    bool select(std::uint32_t id);
    bool select_kontor(std::uint32_t ship);
    const assets::BuildingType* selected() const;
    bool places() const;
    void press(const Spot& spot) { pressed = spot; }
    bool multi_drag() const;
    bool hatched_drag() const;
    void rotate(int turns);
    // Picks up the building under the spot in move mode; the status of
    // `sim::movable_at` (1 outside move mode).
    std::uint8_t take_move(const sim::World& world, const assets::BuildingTable& buildings,
                           std::uint8_t player, const Spot& spot);
    std::string describe() const;

    // The orders at the spot and the tiles the previews light.
    std::optional<sim::BuildOrder> build_order(const sim::World& world, std::uint8_t player,
                                               const Spot& spot) const;
    std::optional<sim::BlueprintOrder> blueprint_order(const sim::World& world, std::uint8_t player,
                                                       const Spot& spot) const;
    std::optional<sim::DemolishOrder> demolish_order(std::uint8_t player, const Spot& spot) const;
    std::vector<sim::TilePos> demolish_preview(const sim::World& world, std::uint8_t player,
                                               const Spot& spot) const;
    std::optional<sim::MoveOrder> move_order(std::uint8_t player, const Spot& spot) const;

    // Copying: the type ordered for a building found on the map, the copy
    // of the dragged rectangle, and the two ways a layout comes in.
    const assets::BuildingType* orderable(const assets::BuildingType& type) const;
    Layout copy_layout(const sim::World& world, std::uint8_t player, const Spot& spot) const;
    bool take_layout(const sim::World& world, std::uint8_t player, const Spot& spot);
    bool hold_layout(Layout layout);
    std::vector<sim::TilePos> copy_preview(const sim::World& world, std::uint8_t player,
                                           const Spot& spot) const;

    // Drops the building in hand in move mode or the layout held in copy
    // mode; false when the tool holds neither.
    bool drop_held();

    const assets::BuildingTable* table;
    std::vector<const assets::BuildingType*> buildings;
    std::uint64_t index = 0;
    std::uint8_t rotation = 0;
    Mode mode = Mode::none;
    bool plant_fields = false;
    bool blueprints = false;
    std::optional<std::uint32_t> kontor_ship;
    std::optional<Spot> pressed;
    std::optional<Layout> held;
    std::optional<Moving> moving;
    const assets::BuildingType* basic_house = nullptr;
    std::uint32_t placements = 0;

private:
    void make_list();
    // The drag's start: `pressed` on the spot's island, else the spot.
    Spot drag_start(const Spot& spot) const;
    std::optional<sim::BuildOrder> layout_order(std::uint8_t player, const Spot& spot) const;
    void drag_items(const sim::World& world, const assets::BuildingType& type, const Spot& spot,
                    std::vector<sim::BuildItem>& items) const;
    std::optional<std::uint32_t> kontor_payer(const sim::World& world, std::uint8_t player,
                                              const Spot& spot) const;
};

// The id of the look variant of a tree or house to place at a tile.
std::uint32_t building_look(const assets::BuildingTable& table, const assets::BuildingType& type,
                            std::uint32_t seed, std::uint16_t island, std::int32_t x, std::int32_t y);

}  // namespace tavro::app
