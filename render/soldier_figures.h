#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "render/land_figures.h"
#include "render/tick_trail.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::render {

// The rectangle of visible tiles, bounds included.
struct TileBox {
    double min_x = 0.0;
    double min_y = 0.0;
    double max_x = 0.0;
    double max_y = 0.0;
};

// The land units as drawn between ticks, rebuilt every frame from the World.
// Only the animations live on, keyed by soldier id and pose.
class SoldierFigures : public LandFigures {
public:
    struct Entry {
        std::uint32_t id = 0;
        std::uint32_t index = 0;  // into `instances`
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    std::vector<std::uint8_t> poses;  // the pose each state was made for, parallel to `instances`
    std::vector<Entry> entries;       // ascending by id
    TickTrail trail;                  // where the soldiers stood before the latest tick
    std::vector<AnimState> previous_states;
    std::vector<std::uint8_t> previous_poses;
    std::vector<Entry> previous_entries;

    // Forgets every animation and rebuilds the list with every soldier awake.
    void reset(const sim::World& world, const assets::BuildingTable& buildings,
               const assets::FigureTable& figures);
    // Rebuilds the list for a frame `fraction` of the way through the tick;
    // soldiers outside `box` are not animated.
    void sync(const sim::World& world, const assets::BuildingTable& buildings,
              const assets::FigureTable& figures, double fraction, const TileBox& box);
    // Records where every soldier stands, just before a tick.
    void capture(const sim::World& world);

    // The index into `instances` of a soldier, or kNone. The hint makes a walk
    // through ascending ids cheap.
    static std::uint32_t lookup(const std::vector<Entry>& entries, std::uint32_t id, std::uint64_t& hint);
    static std::uint32_t lookup(const std::vector<Entry>& entries, std::uint32_t id);
    std::optional<FigureInstance> find(std::uint32_t id) const;
};

}  // namespace tavro::render
