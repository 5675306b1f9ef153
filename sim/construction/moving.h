#pragma once

// Picking a building up and checking where it may be set down.

#include <array>
#include <cstdint>
#include <vector>

#include "sim/construction/build_plan.h"
#include "sim/construction/construction.h"
#include "sim/orders/command.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;

// The building under a tile as the mover sees it.
struct MovablePiece {
    enum Status : std::uint8_t {
        movable = 0,
        none = 1,        // no building of the player there
        holds_land = 2,  // market, Kontor, military building, watch tower, tower, HQ
        fixed = 3,       // not movable by its kind or its destroy flag
        shipyard_busy = 4,
        disaster = 5,  // a fire or plague in the building
    };

    std::uint8_t status = none;
    const assets::BuildingType* type = nullptr;
    TilePos origin;
    std::uint8_t rotation = 0;
    std::uint8_t animation = 0;
    std::uint8_t city = 255;
    std::int32_t width = 1;  // on the map: exchanged with the height for odd rotations
    std::int32_t height = 1;
};

// The building kinds whose buildings may move: building, beach house, mine,
// water mill, harbour.
inline constexpr std::array<std::int32_t, 5> kMovable = {14, 28, 34, 37, 36};

MovablePiece movable_at(const World& world, const assets::BuildingTable& table, std::uint8_t player,
                        std::uint16_t island, TilePos tile);

// The order that builds the piece at its new place.
BuildOrder move_build_order(const MovablePiece& piece, const MoveOrder& order);

// The check of a move. The piece is lifted out of the map while its new place
// is checked, so that it is not in its own way, and put back before the call
// returns.
BuildPlan plan_move(World& world, const assets::BuildingTable& table, const MoveOrder& order, bool paid);

// What a move did.
struct MoveResult {
    bool moved = false;
    BuildBill cost;    // what the new place cost, when paid
    BuildBill refund;  // what the old place gave back, when paid
    friend bool operator==(const MoveResult&, const MoveResult&) = default;
};

// Moves the building with what it holds: its production, a house's residents,
// a yard's queue. Paid moves give `refund_percent` (at most 100) of the old
// building's costs back and pay the new place in full.
MoveResult execute_move(World& world, const assets::BuildingTable& table, const MoveOrder& order, bool paid,
                        std::uint32_t refund_percent, std::vector<ConstructionEvent>* events);

}  // namespace tavro::sim
