#pragma once

#include <cstdint>

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::render {

// The life on the map that the game does not keep: townsfolk, animals and
// sea creatures. None of it walks yet; it only counts the ticks it is told of.
class Ambient {
public:
    static constexpr std::uint32_t kSeed = 1719;

    void tick(const sim::World&, const assets::BuildingTable&, const assets::FigureTable&) { ++ticks_; }
    void set_sea_creatures_every(std::uint64_t milliseconds) { sea_creatures_every_ms_ = milliseconds; }

    std::uint32_t seed() const { return seed_; }
    std::uint64_t sea_creatures_every() const { return sea_creatures_every_ms_; }
    std::uint64_t ticks() const { return ticks_; }

private:
    std::uint32_t seed_ = kSeed;
    std::uint64_t sea_creatures_every_ms_ = 60000;
    std::uint64_t ticks_ = 0;
};

}  // namespace tavro::render
