#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/figure_table.h"
#include "sim/orders/command.h"
#include "sim/world/unit_groups.h"

namespace tavro::sim {
struct World;
}

namespace tavro::ui {

// A ship (kind 0, trade carts too) or a land unit (kind 1) of the World.
struct UnitRef {
    static constexpr std::uint8_t kShip = 0;
    static constexpr std::uint8_t kSoldier = 1;
    std::uint8_t kind = kShip;
    std::uint32_t id = 0;
    friend bool operator==(const UnitRef&, const UnitRef&) = default;
};

// A unit a click or a dragged box may take, with the area of its on-screen
// box inside the box in whole pixels.
struct UnitCandidate {
    UnitRef unit;
    std::int64_t overlap = 0;
};

// A position in tiles.
struct WorldPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const WorldPoint&, const WorldPoint&) = default;
};

// An offset from a selection's centre in eighths of a tile.
using UnitOffset = std::pair<std::int16_t, std::int16_t>;

// The unit's position in tiles; none when the World does not hold it.
std::optional<WorldPoint> unit_position(const sim::World& world, const UnitRef& unit);
// 255 when the World does not hold the unit.
std::uint8_t unit_owner(const sim::World& world, const UnitRef& unit);
// Its energy against its figure's most, 1.0 when either is 0; none when the
// World does not hold the unit.
std::optional<double> unit_health(const sim::World& world, const assets::FigureTable& figures,
                                  const UnitRef& unit);

// The ships or land units the local player has picked, with each one's place
// in the formation that move orders keep, and the ten numbered groups. It
// only reads the World; units that vanished are dropped as the selection
// changes.
class UnitSelection {
public:
    struct Member {
        UnitRef unit;
        UnitOffset offset{0, 0};
        friend bool operator==(const Member&, const Member&) = default;
    };
    static constexpr std::size_t kGroups = 10;

    std::vector<UnitRef> units;       // never two equal references
    std::vector<UnitOffset> offsets;  // one per unit, same index
    std::array<std::vector<Member>, kGroups> groups;
    bool changed = false;  // the caller reads and clears it
    std::vector<UnitRef> cycle_base;
    std::size_t cycle_index = 0;
    bool cycling = false;

    bool contains(const UnitRef& unit) const;
    std::optional<std::uint8_t> kind() const;
    std::uint8_t owner(const sim::World& world) const;

    void clear();
    void reset();
    void set(const sim::World& world, std::vector<UnitRef> refs);
    void select(const sim::World& world, const UnitRef& unit);
    void toggle(const sim::World& world, const UnitRef& unit);
    void remove(const sim::World& world, const UnitRef& unit);
    void box(const sim::World& world, std::vector<UnitCandidate> candidates, std::uint8_t player, bool add);
    void select_alike(const sim::World& world, const std::vector<UnitCandidate>& candidates,
                      const UnitRef& unit);
    bool select_kind(const sim::World& world, const assets::FigureTable& figures,
                     const std::vector<UnitCandidate>& candidates, std::uint8_t player, int kind_value);
    bool cycle_types(const sim::World& world);
    bool prune(const sim::World& world);

    std::optional<WorldPoint> centre(const sim::World& world) const;
    bool any_moving(const sim::World& world) const;
    bool any_white_flag(const sim::World& world) const;
    std::uint32_t kind_mask(const sim::World& world, const assets::FigureTable& figures) const;
    void filter_kinds(const sim::World& world, const assets::FigureTable& figures, std::uint32_t mask,
                      bool keep);
    void filter_wounded(const sim::World& world, const assets::FigureTable& figures, bool wounded);
    void recentre(const sim::World& world);

    // Formations: new offsets, after which the caller sends the units to
    // their centre.
    void formation(const sim::World& world, const assets::FigureTable& figures, std::size_t number);
    void rows_behind(const sim::World& world, const std::vector<assets::FigureTable::FormationSlot>& slots,
                     double spacing);
    void scatter(const sim::World& world);

    // Groups 0 to 9; other numbers are ignored.
    void store_group(std::size_t number);
    void add_to_group(const sim::World& world, std::size_t number);
    bool recall_group(const sim::World& world, std::size_t number);
    std::optional<std::size_t> group_of(const UnitRef& unit) const;
    sim::UnitGroups saved_groups() const;
    void restore_groups(const sim::UnitGroups& saved);

    // Orders for the selected units that are present and belong to
    // `player`, in selection order: the ships' orders first, then one order
    // for the land units. The simulation checks each again; these leave out
    // only what could never be carried out.
    //
    // To the point x, y in tiles, each ship to its own tile and the land units
    // in their formation.
    std::vector<sim::Command> move_orders(const sim::World& world, std::uint8_t player, double x, double y,
                                          bool queued, bool attack_move) const;
    // Against the target; a unit is not sent against itself.
    std::vector<sim::Command> target_orders(const sim::World& world, std::uint8_t player,
                                            const sim::Target& target, bool queued, bool attack) const;
    std::vector<sim::Command> hold_orders(const sim::World& world, std::uint8_t player) const;
    std::vector<sim::Command> stop_orders(const sim::World& world, std::uint8_t player) const;

private:
    // Appends the order in pieces of as many land units as one order carries.
    static void push_soldier_orders(std::vector<sim::Command>& result, const sim::SoldierOrder& order);
    static std::vector<UnitRef> without_repeats(std::vector<UnitRef> refs);
    // `set`, with the positions of the units already found present where
    // `known` holds one.
    void take(const sim::World& world, std::vector<UnitRef> refs,
              const std::vector<std::optional<WorldPoint>>& known);
};

}  // namespace tavro::ui
