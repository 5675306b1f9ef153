#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::render {

// A sound the ambient life makes: a bird (kind 0, variants 0 to 5) or the
// waves (any other kind), at a world position in tiles.
struct AmbientSound {
    std::uint8_t kind = 0;
    std::uint8_t variant = 0;
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const AmbientSound&, const AmbientSound&) = default;
};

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
    // The sounds made since they were last taken.
    std::vector<AmbientSound> take_sounds() { return std::exchange(sounds_, {}); }

private:
    std::uint32_t seed_ = kSeed;
    std::uint64_t sea_creatures_every_ms_ = 60000;
    std::uint64_t ticks_ = 0;
    std::vector<AmbientSound> sounds_;
};

}  // namespace tavro::render
