/*
 * Holds what the building tool knows between mouse events: the orderable types, the choice among
 * them, the rotation and whatever is in hand. The list is filtered out of the building table and
 * points into it, so a replaced table calls for table_replaced before the tool is used again.
 * Choosing sets an index into the list, and selected turns it back into a type for the drag tests
 * and the text. A change through set_mode empties the hand and forgets the drag.
 */
#include "app/input/build_tool.h"

#include <algorithm>

#include "assets/building_table.h"
#include "sim/construction/builder.h"
#include "sim/construction/moving.h"
#include "sim/paths/catchment.h"
#include "ui/build_menu.h"

namespace tavro::app {
namespace {

// Whether a build menu, the one in use or else Halvoria's, has a category for
// the id.
bool in_build_menu(std::uint32_t id) {
    return ui::build_menu().category_of(id) != nullptr ||
           ui::original_build_menu().category_of(id) != nullptr;
}

bool costs_something(const assets::BuildingType& type) {
    return type.cost_tools != 0 || type.cost_wood != 0 || type.cost_bricks != 0 || type.cost_money != 0;
}

bool plain_house(const assets::BuildingType& type) {
    return type.production_kind == sim::production_kind::kHouse && !type.native_flag;
}

}  // namespace

BuildTool::BuildTool(const assets::BuildingTable& buildings_table) : table(&buildings_table) {
    make_list();
}

// Filters the table into the list, sorts it and then picks the basic house from the result. A menu
// entry makes up for a missing cost or a missing graphic, but not for the other tests.
void BuildTool::make_list() {
    buildings.clear();
    for (const assets::BuildingType& type : table->types) {
        if (type.destroy_flag) continue;
        const bool in_menu = in_build_menu(type.id);
        if (!costs_something(type) && !in_menu) continue;
        if (type.variant_base >= 0) continue;
        // Of records sharing an id, the one that by_id finds is kept, so an id stands for a single
        // entry and select has no second match.
        if (table->by_id(type.id) != &type) continue;
        if (type.build_gfx == 0 && !in_menu) continue;
        buildings.push_back(&type);
    }
    // The graphic number compares as signed, so 0xFFFFFFFF counts as -1 and sorts ahead of 0.
    // Equal numbers keep their table order.
    std::stable_sort(
        buildings.begin(), buildings.end(), [](const assets::BuildingType* a, const assets::BuildingType* b) {
            return static_cast<std::int32_t>(a->build_gfx) < static_cast<std::int32_t>(b->build_gfx);
        });
    basic_house = nullptr;
    for (const assets::BuildingType* type : buildings) {
        if (!plain_house(*type)) continue;
        if (basic_house == nullptr || type->resident_class < basic_house->resident_class) basic_house = type;
    }
}

// The pointer in table is kept, so the new contents must sit in the same object. The index goes
// back to 0 because an old position could name another type in the new list.
void BuildTool::table_replaced() {
    set_mode(Mode::none);
    make_list();
    index = 0;
}

void BuildTool::set_mode(Mode next) {
    mode = next;
    held.reset();
    moving.reset();
    // The ship outlasts a switch to build mode, so select_kontor may be called before set_mode.
    if (next != Mode::build) kontor_ship.reset();
    pressed.reset();
}

bool BuildTool::select(std::uint32_t id) {
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        if (buildings[i]->id != id) continue;
        index = i;
        kontor_ship.reset();
        return true;
    }
    return false;
}

bool BuildTool::select_kontor(std::uint32_t ship) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        if (buildings[i]->kind != sim::building_kind::kHq) continue;
        if (!best || buildings[i]->id < buildings[*best]->id) best = i;
    }
    if (!best) return false;
    index = *best;
    kontor_ship = ship;
    return true;
}

const assets::BuildingType* BuildTool::selected() const {
    if (buildings.empty() || index >= buildings.size()) return nullptr;
    return buildings[index];
}

bool BuildTool::places() const {
    return (mode == Mode::build && selected() != nullptr) || (mode == Mode::copy && held.has_value());
}

bool BuildTool::multi_drag() const {
    const assets::BuildingType* type = selected();
    if (mode != Mode::build || !pressed || type == nullptr) return false;
    return type->production_kind == sim::production_kind::kHouse || type->kind == sim::building_kind::kPier;
}

bool BuildTool::hatched_drag() const {
    const assets::BuildingType* type = selected();
    return mode == Mode::build && pressed && type != nullptr &&
           type->production_kind == sim::production_kind::kGrowing;
}

void BuildTool::rotate(int turns) {
    // Masking turns -1 into 3, so one step back from rotation 0 ends at 3.
    const auto quarter = static_cast<unsigned>(turns) & 3u;
    rotation = static_cast<std::uint8_t>((rotation + quarter) & 3u);
    if (held && quarter != 0) held->rotate(turns);
}

// Each pass makes the left column the top row. In a layout 3 wide and 2 high, an item of 2 by 1 at
// (1, 0) moves to (2 - (0 + 1), 1) = (1, 1) and becomes 1 by 2, and the layout ends 2 wide and 3
// high.
void BuildTool::Layout::rotate(int turns) {
    const unsigned quarter = static_cast<unsigned>(turns) & 3u;
    for (unsigned turn = 0; turn < quarter; ++turn) {
        const std::int32_t old_height = height;
        for (Item& item : items) {
            const std::int32_t dx_before = item.dx;
            item.dx = old_height - (item.dy + item.height);
            item.dy = dx_before;
            std::swap(item.width, item.height);
            item.rotation = static_cast<std::uint8_t>((item.rotation + 1) & 3);
        }
        std::swap(width, height);
    }
}

// The drag is forgotten even when nothing is picked up. On success the tool takes over the piece's
// rotation, so it starts out turned as it stood; on a failed status the hand stays as it was.
std::uint8_t BuildTool::take_move(const sim::World& world, const assets::BuildingTable& buildings_table,
                                  std::uint8_t player, const Spot& spot) {
    pressed.reset();
    if (mode != Mode::move) return sim::MovablePiece::none;
    const sim::MovablePiece piece =
        sim::movable_at(world, buildings_table, player, spot.island, sim::TilePos{spot.x, spot.y});
    if (piece.status != sim::MovablePiece::movable) return piece.status;
    moving = Moving{spot.island, piece.origin, piece.type};
    rotation = piece.rotation;
    return sim::MovablePiece::movable;
}

std::string BuildTool::describe() const {
    switch (mode) {
        case Mode::demolish:
            return "demolish (drag: roads, fields, trees; click: buildings)";
        case Mode::copy:
            if (held) return "copy (" + std::to_string(held->items.size()) + " buildings in hand)";
            return "copy (drag over a piece of the city)";
        case Mode::move:
            if (moving) {
                const std::uint32_t id = moving->type != nullptr ? moving->type->id : 0;
                return "move (building " + std::to_string(id) + " in hand, rotation " +
                       std::to_string(rotation) + ")";
            }
            return "move (click a building of your own)";
        case Mode::build:
            break;
        case Mode::none:
            return {};
    }
    const assets::BuildingType* type = selected();
    if (type == nullptr) return {};
    std::string text = "build " + std::to_string(type->id) + " (" + std::to_string(index + 1) + "/" +
                       std::to_string(buildings.size()) + ", rotation " + std::to_string(rotation) + ") " +
                       std::to_string(type->cost_money) + " gold";
    const std::pair<std::uint32_t, const char*> materials[] = {{type->cost_tools, "tools"},
                                                               {type->cost_wood, "wood"},
                                                               {type->cost_bricks, "bricks"},
                                                               {type->cost_cannons, "cannons"}};
    // Material costs count 32 to one shown unit and the rest is cut off: 80 shows as 2, and a cost
    // below 32 still appears, as 0.
    for (const auto& [cost, name] : materials) {
        if (cost != 0) text += ", " + std::to_string(cost / 32) + " " + name;
    }
    return text;
}

bool BuildTool::drop_held() {
    if (mode == Mode::move && moving) {
        moving.reset();
        return true;
    }
    if (mode == Mode::copy && held) {
        held.reset();
        return true;
    }
    return false;
}

// The same seed, island and tile give the same look again, with no state kept. When no fitting
// variant is found, the type's own id is the answer.
std::uint32_t building_look(const assets::BuildingTable& table, const assets::BuildingType& type,
                            std::uint32_t seed, std::uint16_t island, std::int32_t x, std::int32_t y) {
    const bool forest = type.kind == sim::building_kind::kForest;
    if (type.edge_count < 2 || (!forest && !plain_house(type))) return type.id;
    const std::uint64_t key = std::uint64_t{static_cast<std::uint32_t>(y)} ^
                              (std::uint64_t{static_cast<std::uint32_t>(x)} << 12) ^
                              (std::uint64_t{island} << 24) ^ (std::uint64_t{seed} << 32);
    // These are the mixing steps of SplitMix64, which spread neighbouring tiles over unrelated
    // values; the low 32 bits then pick the variant.
    std::uint64_t z = key + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const std::uint64_t v = static_cast<std::uint32_t>(z) % type.edge_count;
    // With record 100, edge_add 1 and v 3 the variant is record 103. The sum is made in 64 bits so
    // that a result beyond 32 bits is noticed before the cast.
    const std::uint64_t record = v * type.edge_add + type.record;
    if (record > 0xFFFFFFFFull) return type.id;
    const assets::BuildingType* candidate = table.by_record(static_cast<std::uint32_t>(record));
    if (candidate == nullptr || candidate->size_x != type.size_x || candidate->size_y != type.size_y ||
        candidate->kind != type.kind || candidate->production_kind != type.production_kind) {
        return type.id;
    }
    return candidate->id;
}

}  // namespace tavro::app
