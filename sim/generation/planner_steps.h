#pragma once

// The world planner's working state and steps. Not for callers outside the
// planner: world_planner.h is its face; the tests drive single steps here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "halvkit/core/random.h"
#include "halvkit/core/result.h"
#include "sim/generation/island_templates.h"
#include "sim/generation/world_plan.h"
#include "sim/generation/world_settings.h"

namespace tavro::sim::planner {

// The sine of 0 to 90 degrees in steps of a 64th of a turn, times 10000.
inline constexpr std::array<std::int32_t, 17> kSine = {0,    980,  1951, 2903, 3827, 4714, 5556, 6344, 7071,
                                                       7730, 8315, 8819, 9239, 9569, 9808, 9952, 10000};

// Sine and cosine of a direction in 64ths of a turn, times 10000; y grows
// downward, so direction 16 points south.
std::int32_t sine(std::int32_t direction);
std::int32_t cosine(std::int32_t direction);

// The size class 0 to 4 of an own island whose longer side is `side`.
std::uint8_t size_class_of(std::int32_t side);

inline constexpr std::uint8_t kNorth = 0;
inline constexpr std::uint8_t kSouth = 1;
inline constexpr std::uint8_t kUndecided = 2;

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Dims {
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::uint8_t size_class = 0;

    friend bool operator==(const Dims&, const Dims&) = default;
};

struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
};

// One island as planned so far.
struct Planned {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::uint8_t size_class = 0;
    std::uint8_t climate = kUndecided;
    std::uint8_t home = 0;
    std::int16_t template_number = -1;
    std::uint8_t own = 0;
    std::uint8_t village = 0;
    std::uint8_t volcano = 0;

    friend bool operator==(const Planned&, const Planned&) = default;
};

// The islands placed so far, and which of them touch each square cell of the
// world: a placement try tests only the islands in the cells its box and gap
// cover instead of every island placed. A placed island's box never changes;
// its other values may.
class PlacedIslands {
public:
    using iterator = std::vector<Planned>::iterator;
    using const_iterator = std::vector<Planned>::const_iterator;

    // The world whose cells index the islands; the islands stay.
    void cover(std::int32_t width, std::int32_t height);
    // The islands replaced by `islands`.
    PlacedIslands& operator=(std::vector<Planned> islands);
    void push_back(const Planned& island);

    // Whether a placed island comes nearer than `gap` tiles to `rect`: its
    // box overlaps the rectangle grown by `gap` on every side.
    bool any_within(const Rect& rect, std::int64_t gap) const;

    std::size_t size() const { return islands_.size(); }
    bool empty() const { return islands_.empty(); }
    // Count the islands added and the times all were replaced: what was
    // learnt of the world holds while they stay the same, and where an
    // island found no room, none comes while islands are only added.
    std::uint64_t added() const { return added_; }
    std::uint64_t replaced() const { return replaced_; }
    // The islands' indexes by their top row, for sweeps down the world.
    const std::vector<std::uint32_t>& by_row() const { return by_row_; }
    Planned& operator[](std::size_t i) { return islands_[i]; }
    const Planned& operator[](std::size_t i) const { return islands_[i]; }
    Planned& back() { return islands_.back(); }
    const Planned& back() const { return islands_.back(); }
    iterator begin() { return islands_.begin(); }
    iterator end() { return islands_.end(); }
    const_iterator begin() const { return islands_.begin(); }
    const_iterator end() const { return islands_.end(); }

private:
    // A cell's islands as a list through `entries_`, newest first.
    struct Entry {
        std::uint32_t island = 0;
        std::int32_t next = -1;
    };
    struct Span {
        std::int32_t first = 0;
        std::int32_t last = 0;
    };

    Span columns_of(std::int64_t from, std::int64_t to) const;
    Span rows_of(std::int64_t from, std::int64_t to) const;
    void index(std::uint32_t island);

    std::vector<Planned> islands_;
    std::int32_t cell_ = 32;  // tiles a side
    std::int32_t columns_ = 1;
    std::int32_t rows_ = 1;
    std::vector<std::int32_t> heads_;  // per cell its newest entry; -1 none
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> by_row_;
    std::uint64_t added_ = 0;
    std::uint64_t replaced_ = 0;
    // The island that came near the last try, tested first: a step's tries
    // lie near one another. One planner's alone, so a const try may set it.
    mutable std::uint32_t last_near_ = 0;
};

// Lives for one plan. Every draw comes from `random` in the order of the
// steps, so the steps run exactly once each, in the order of run().
class Planner {
public:
    Planner(const WorldSettings& settings, const std::vector<TemplateInfo>& templates,
            std::vector<std::string>* warnings);

    halvkit::core::Result<WorldPlan> run();

    // The steps of run(), in their order.
    std::optional<halvkit::core::Error> refuse() const;
    void size_own_islands();
    void island_target();
    void place_starts();
    void place_homes();
    void place_locals();
    void band_climates();
    void balance_climates();
    void place_land();
    void fill_with_templates();
    void own_villages_and_volcanoes();
    void decide_climates();
    void choose_templates();
    WorldPlan finish();

    // The operations the steps share.
    static void warn(std::vector<std::string>* warnings, std::string text);
    Dims own_dims(std::int32_t side);
    Dims draw_dims();
    bool fits(const Rect& rect) const;
    // Whether `fits` takes an island of `dims` anywhere in the world as it
    // is. When it does not, a step skips its tries of those sides and only
    // takes their draws, so that the plan stays the same.
    bool room_for(const Dims& dims);
    bool place_near(Point point, Dims dims, std::int32_t min_distance, std::int32_t max_distance, bool home);
    std::vector<std::size_t> in_reach(std::size_t start) const;
    bool place_for_climate(std::size_t start, std::uint8_t climate, bool wide);
    // The placing step of place_land: one own island anywhere; its box is
    // added to `land`.
    bool place_anywhere(Dims dims, bool grid, std::int64_t& land);

    // Where player k starts when all start together.
    Point together_area(std::size_t player) const;

    WorldSettings settings;              // its sides may be enlarged for own shapes
    WorldSettings::Landscape landscape;  // as given; it goes into the plan
    std::uint32_t scale = 1000;          // per mille of the enlargement of own sides
    const std::vector<TemplateInfo>* templates = nullptr;
    std::vector<std::string>* warnings = nullptr;
    halvkit::core::Random random;
    std::vector<Point> starts;
    std::vector<std::int32_t> homes;  // per start its index in `planned`; -1 none
    std::int32_t reach = 0;
    PlacedIslands planned;
    std::uint32_t target = 0;       // the island target
    std::vector<Point> keep_clear;  // the points every island keeps 5 tiles from

private:
    bool own() const;
    std::int32_t width() const;
    std::int32_t height() const;
    std::uint64_t land_wanted() const;
    std::int32_t gap() const;
    std::int32_t shrink_limit() const;
    bool shrink_own(Dims& dims, std::int32_t limit) const;
    Dims class_dims(std::uint8_t size_class) const;
    std::uint8_t draw_template_class(bool local);
    std::uint32_t volcano_target() const;
    bool in_middle(const Planned& island) const;
    std::uint8_t band_climate(const Planned& island);
    void plan(const Rect& rect, std::uint8_t size_class, std::uint8_t climate, bool home, bool own_shape);
    bool reaches(std::size_t start, const Planned& island) const;
    bool switch_allowed(std::size_t island, const std::array<std::uint32_t, 2>& wanted) const;
    std::uint32_t count_in_reach(std::size_t start, std::uint8_t climate, std::size_t without) const;
    bool find_room(const Dims& dims);
    void mark_full(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1);
    // Whether no island of sides from 16 takes corner (x, y), as room_for
    // last marked it: a try there need not be tested.
    bool corner_full(std::int32_t x, std::int32_t y) const;

    // The corners a try of given sides may not take, for each island and
    // start, as found by find_room.
    struct Blocked {
        std::int64_t x0 = 0;
        std::int64_t x1 = 0;
        std::int64_t y0 = 0;
        std::int64_t y1 = 0;
    };
    // What room_for found: sides with room answer for all smaller ones
    // until an island is added, sides without for all larger ones until the
    // islands are replaced or the world's rules change.
    struct Room {
        std::int32_t w = 0;
        std::int32_t h = 0;
        bool some = false;
    };
    struct RoomsSeen {
        std::uint64_t added = 0;
        std::uint64_t replaced = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t gap = 0;
        std::vector<Point> keep_clear;
        std::vector<Point> starts_by_row;  // keep_clear by y
        std::vector<Room> rooms;
        // Per block of 8 x 8 corners (the world's first at 0, 0), whether no
        // island of sides from 16 takes any of them; the islands marked.
        std::vector<std::uint8_t> full;
        std::int32_t full_columns = 1;
        std::size_t marked = 0;
    };
    RoomsSeen rooms_;
    std::vector<Blocked> blocked_;
    std::vector<std::int64_t> columns_;
};

}  // namespace tavro::sim::planner
