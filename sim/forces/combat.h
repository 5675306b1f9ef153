#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/forces/destroyable.h"
#include "sim/orders/target.h"
#include "sim/paths/land_map.h"
#include "sim/world/building_at.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct Tower;

// What a ship, building, tower or soldier is in a fight. Positions and
// ranges are in quarter cells, health and damage in 1/32 points.
struct Fighter {
    Target target;
    std::uint8_t owner = 255;
    std::uint16_t island = 0xFFFF;
    std::int32_t x = 0;
    std::int32_t y = 0;
    CellRect rect;
    std::uint32_t health = 0;
    std::uint32_t max_health = 1;
    std::int32_t range = 0;
    std::uint32_t damage = 0;
    std::uint32_t damage_rate = 0;  // per second
    std::uint8_t full_damage = 0;
    std::uint8_t naval = 0;
    std::uint8_t valid = 0;
};

// A hostile fighter near another, with its distance in quarter cells.
struct Neighbour {
    Target target;
    std::int32_t distance = 0;
};

// A fighter as `rank` scores it.
struct Candidate {
    Target target;
    std::int32_t distance = 0;
    std::int32_t score = 0;
    std::uint8_t in_reach = 0;
};

// The building a target's tile lies in; none for a tile off its island.
std::optional<BuildingAt> building_of(const World& world, const assets::BuildingTable& table,
                                      const Target& t);

// The per-tick index of everything that fights: what each fighter is, which
// hostile fighters are near it and which of them is best to shoot.
class Combat {
public:
    struct Entry {
        Target target;
        std::uint8_t owner = 255;
        std::uint16_t island = 0xFFFF;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint8_t is_ship = 0;
        std::uint8_t is_cart = 0;
    };
    struct Bucketed {
        std::int32_t cell_x = 0;
        std::int32_t cell_y = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint32_t entry = 0;
        std::uint8_t owner = 255;
        // The entry's, kept here so the search reads one list only.
        std::uint16_t island = 0xFFFF;
        std::uint8_t is_ship = 0;
        std::uint8_t is_cart = 0;
    };
    struct Cell {
        std::int32_t cell_x = 0;
        std::int32_t cell_y = 0;
        std::uint32_t first_group = 0;
        std::uint32_t end_group = 0;
    };
    struct Group {
        std::uint8_t owner = 255;
        std::uint32_t first = 0;
        std::uint32_t end = 0;
    };
    // The distance in the low 32 bits, the entry in the high 32 bits.
    using Seen = std::uint64_t;

    // Neighbours are searched within this many quarter cells on each axis,
    // which is also the side of a bucket.
    static constexpr std::int32_t kReach = 96;
    static constexpr std::size_t kMaxNeighbours = 32;
    static constexpr std::uint32_t kNoCell = 0xFFFFFFFF;

    Combat(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures);

    World& world;
    const assets::BuildingTable& buildings;
    const assets::FigureTable& figures;
    LandMap map;

    std::vector<Entry> entries;
    std::vector<Neighbour> neighbours;
    std::vector<std::uint32_t> offsets;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> index;
    std::vector<std::uint8_t> hostility;
    std::vector<std::uint8_t> present;
    std::vector<std::uint8_t> threatened;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> key_scratch;
    std::vector<Bucketed> bucketed;
    std::vector<Cell> cells;
    std::vector<Group> groups;
    // Cell indices by position over the box of all cells, when it is small
    // enough (`grid_width` 0 otherwise).
    std::vector<std::uint32_t> cell_grid;
    // The slots of `cell_grid` the last update set; all others hold kNoCell.
    std::vector<std::uint32_t> grid_set;
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::uint32_t grid_width = 0;
    std::uint32_t grid_height = 0;
    std::vector<Seen> seen;
    // Each entry's neighbours as they are found, with where they start and
    // how many there are by entry.
    std::vector<Neighbour> found;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found_spans;
    std::vector<std::uint32_t> histogram;
    mutable std::vector<Candidate> candidates;
    // The entries and hostility the index was last built from; no entries
    // while it is empty.
    std::vector<Entry> last_entries;
    std::vector<std::uint8_t> last_hostility;

    // The island's land changed.
    void island_changed(std::uint16_t island);
    // Rebuilds the snapshot for this tick.
    void update();

    Fighter fighter(const Target& target) const;
    Fighter tower_fighter(const Tower& tower) const;
    // At most the 32 nearest hostile fighters of the snapshot, nearest first.
    std::span<const Neighbour> hostiles(const Target& target) const;
    // The target's entry, or the number of entries when it has none.
    std::uint32_t list_index(const Target& target) const;
    // The neighbours within `max_distance`, best to shoot first; valid until
    // the next call.
    std::span<const Candidate> rank(const Fighter& me, std::span<const Neighbour> near,
                                    std::int32_t max_distance) const;
    // Puts a shot in flight.
    void shoot(const Fighter& shooter, const Fighter& victim, std::uint32_t flight_ms);
    // A forest of another player than `player`.
    bool fellable(const Target& target, std::uint8_t player) const;

    static std::uint32_t scaled_damage(std::uint32_t damage, std::uint32_t health, std::uint32_t max);
    static std::uint32_t cannon_factor(std::uint8_t cannons);
    static std::uint64_t key_of(const Target& target);

    // The scoring curves of `rank`, each evaluated at v.
    static std::int32_t kill_curve(std::int64_t v);
    static std::int32_t hurt_curve(std::int64_t v);
    static std::int32_t threat_curve(std::int64_t v);
    static std::int32_t near_curve(std::int64_t v);

private:
    bool add_entries();
    // Fills who is hostile to whom, who is present and who is threatened;
    // true when a present player is.
    bool weigh_sides();
    // The entries and hostility are those the index was built from.
    bool same_fighters() const;
    void sort_keys();
    void bucket_entries();
    void group_buckets();
    void find_neighbours(std::uint32_t i);
    void map_cells();
    // Lays the found lists out in entry order into `neighbours`.
    void lay_out_neighbours();
    // The cells of row `cell_y` from `first_x` to `last_x` as a range of
    // `cells`: from the table when there is one (inline, as the search asks
    // three times a fighter), else by searching the list.
    inline std::pair<std::uint32_t, std::uint32_t> row_cells(std::int32_t cell_y, std::int32_t first_x,
                                                             std::int32_t last_x) const;
    std::pair<std::uint32_t, std::uint32_t> searched_row_cells(std::int32_t cell_y, std::int32_t first_x,
                                                               std::int32_t last_x) const;
};

}  // namespace tavro::sim
