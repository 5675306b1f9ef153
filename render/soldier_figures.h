#pragma once

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::render {

// The land units as drawn between ticks. They hold nothing yet: units are
// drawn at their places in the World.
class SoldierFigures {
public:
    void reset(const sim::World&, const assets::BuildingTable&, const assets::FigureTable&) {}
    void capture(const sim::World&) {}
};

}  // namespace tavro::render
