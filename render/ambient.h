#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "halvkit/core/random.h"
#include "render/animation.h"
#include "render/effect_figure.h"
#include "render/figure_instance.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct House;
struct World;
}  // namespace tavro::sim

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

// What the game screen shows of the world this frame.
struct AmbientView {
    std::vector<bool> islands;  // per island: it overlaps the visible tiles
    std::uint8_t player = 255;  // the viewer; 255 sees every island as found
    std::uint32_t speed = 1;
    double fraction = 0.0;  // of the running tick
    // The world points of the screen's corners, widened by 6 tiles.
    double min_x = 0.0;
    double min_y = 0.0;
    double max_x = 0.0;
    double max_y = 0.0;
};

// The target production kinds of a walker's first draw.
std::vector<std::uint32_t> walker_targets(std::uint32_t draw);
// The four figures that may walk to a building of that production kind.
std::array<std::uint16_t, 4> townsfolk_for(std::int32_t production_kind);

// The life on the map that the game does not keep: townsfolk strolling to
// public buildings, whales, dolphins and krakens, jugglers at busy markets
// and the birds and surf of the scenery. It is made only from the World, its
// game time and the seed, so every run of a game shows the same.
class Ambient {
public:
    static constexpr std::uint64_t kSeed = 1719;
    static constexpr std::uint32_t kDefaultSeaPeriod = 60000;

    struct TileXY {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        friend bool operator==(const TileXY&, const TileXY&) = default;
    };

    struct Walker {
        std::uint16_t island = 0;
        std::uint16_t figure = 0;
        std::uint64_t house = 0;
        std::vector<TileXY> path;          // island cells, house first
        std::vector<std::uint32_t> times;  // ms after `start` each tile is reached
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        double height = 0.0;
        std::uint64_t animated_until = 0;
        AnimState state;
        friend bool operator==(const Walker&, const Walker&) = default;
    };

    struct Creature {
        std::uint16_t figure = 0;
        double x = 0.0;
        double y = 0.0;
        double vx = 0.0;  // tiles per game millisecond
        double vy = 0.0;
        std::uint8_t direction = 0;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::uint64_t animated_until = 0;
        AnimState state;
        friend bool operator==(const Creature&, const Creature&) = default;
    };

    struct Juggler {
        std::uint64_t animated_until = 0;
        AnimState state;
        bool seen = false;
        friend bool operator==(const Juggler&, const Juggler&) = default;
    };

    struct Emitter {
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        bool tree = false;
        std::uint32_t hash = 0;
        friend bool operator==(const Emitter&, const Emitter&) = default;
    };

    struct IslandEmitters {
        std::uint64_t built = 0;
        bool valid = false;
        std::vector<Emitter> emitters;
    };

    Ambient() = default;
    explicit Ambient(std::uint64_t sea_period_ms) { set_sea_creatures_every(sea_period_ms); }

    // After every simulation tick, and once when a game is made or taken over.
    void tick(const sim::World& world, const assets::BuildingTable& buildings,
              const assets::FigureTable& figures);
    // Once per drawn frame of a running game.
    void frame(const sim::World& world, const assets::BuildingTable& buildings,
               const assets::FigureTable& figures, const AmbientView& view);
    // The random stream of one round or sound.
    halvkit::core::Random stream(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) const;

    // Milliseconds between sea creatures per block of sea; 0 turns them off.
    void set_sea_creatures_every(std::uint64_t milliseconds) {
        sea_period = static_cast<std::uint32_t>(std::min<std::uint64_t>(milliseconds, UINT32_MAX));
    }
    std::uint64_t sea_creatures_every() const { return sea_period; }
    // The sounds due this frame, moved out.
    std::vector<AmbientSound> take_sounds() { return std::exchange(sounds, {}); }

    // Steps of `tick`, open so that one placement can be driven with a chosen
    // generator. `walker_path`: the way from the house to a target of those
    // kinds at least `min_cost` away, or null.
    void send_walker(const sim::World& world, const assets::BuildingTable& buildings,
                     const assets::FigureTable& figures, const sim::House& house, halvkit::core::Random& r,
                     std::uint64_t time);
    const std::vector<TileXY>* walker_path(const sim::World& world, const assets::BuildingTable& buildings,
                                           const sim::House& house, const std::vector<std::uint32_t>& targets,
                                           std::uint32_t min_cost);
    void make_ship_blocks(const sim::World& world);
    void sea_block(const sim::World& world, const assets::FigureTable& figures, halvkit::core::Random& g,
                   std::uint32_t x0, std::uint32_t y0, std::uint64_t time);
    void juggler_round(const sim::World& world, const assets::BuildingTable& buildings,
                       const assets::FigureTable& figures, std::uint64_t time);

    std::uint64_t seed = kSeed;
    std::uint32_t sea_period = kDefaultSeaPeriod;
    bool started = false;
    std::uint64_t last_time = 0;
    std::uint64_t sound_time = 0;
    std::vector<Walker> walkers;
    std::unordered_set<std::uint64_t> busy_houses;
    std::vector<Creature> creatures;
    std::vector<std::vector<std::uint32_t>> ship_blocks;
    std::uint32_t block_columns = 0;
    bool ship_blocks_ready = false;
    std::vector<std::vector<std::uint8_t>> troops;
    bool troops_ready = false;
    std::map<std::uint64_t, Juggler> jugglers;
    std::vector<IslandEmitters> emitters;
    std::vector<FigureInstance> walker_figures;
    std::vector<EffectFigure> effects;
    std::vector<AmbientSound> sounds;

private:
    struct Round {
        std::uint64_t time = 0;
        std::uint32_t order = 0;  // equal times keep the order they were found in
        std::uint8_t kind = 0;    // 0 city, 1 sea, 2 jugglers
        std::uint64_t number = 0;
        std::uint32_t a = 0;  // the city's index, or the block's column
        std::uint32_t b = 0;  // the block's row
    };

    void collect_rounds(const sim::World& world, std::uint64_t previous, std::uint64_t now);
    void retire(std::uint64_t time);
    void city_round(const sim::World& world, const assets::BuildingTable& buildings,
                    const assets::FigureTable& figures, std::size_t city, std::uint64_t time,
                    std::uint64_t round);
    bool foreign_troops(const sim::World& world, std::uint16_t island, std::uint8_t owner);
    void sea_round(const sim::World& world, const assets::FigureTable& figures, std::uint64_t time,
                   std::uint64_t round, std::uint32_t column, std::uint32_t row);
    void walker_frame(const sim::World& world, const assets::BuildingTable& buildings,
                      const assets::FigureTable& figures, const AmbientView& view, std::uint64_t now,
                      double t);
    void creature_frame(const assets::FigureTable& figures, const AmbientView& view, std::uint64_t now,
                        double t);
    void juggler_frame(const sim::World& world, const assets::BuildingTable& buildings,
                       const assets::FigureTable& figures, const AmbientView& view, std::uint64_t now);
    void scenery_sounds(const sim::World& world, const assets::BuildingTable& buildings,
                        const AmbientView& view, std::uint64_t now);

    // Scratch room kept between calls so that warm frames allocate nothing.
    std::vector<Round> rounds_;
    std::vector<std::uint32_t> houses_;
    // The sea blocks (index row by row) by the offset of their rounds.
    struct SeaBlock {
        std::uint32_t offset = 0;
        std::uint32_t index = 0;
        friend auto operator<=>(const SeaBlock&, const SeaBlock&) = default;
    };
    std::vector<SeaBlock> sea_blocks_;
    std::uint64_t sea_blocks_size_ = 0;
    std::vector<Round> merged_;
    std::vector<std::uint8_t> marks_;
    std::vector<std::uint32_t> best_;
    std::vector<std::int32_t> from_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> queue_;
    std::vector<TileXY> path_;
};

}  // namespace tavro::render
