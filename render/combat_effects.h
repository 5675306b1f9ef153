#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "render/effect_figure.h"
#include "render/ship_smoke.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
struct FigureType;
}  // namespace tavro::assets

namespace tavro::sim {
struct MilitaryEvent;
struct ShipEvent;
struct World;
}  // namespace tavro::sim

namespace tavro::render {

// Where a wreck stands in its four phases: whether it still shows and with
// which animation and frame.
struct WreckFrame {
    bool shown = false;
    std::uint8_t anim = 0;
    std::uint8_t frame = 0;
    friend bool operator==(const WreckFrame&, const WreckFrame&) = default;
};
WreckFrame wreck_frame(const assets::FigureType& type, std::uint64_t age);

// The pictures of fighting: bursts where shots land, towers' muzzle flashes,
// cannon smoke beside firing ships and the wrecks of sunk ships. Each is
// stamped with the game time it was made at and lives as long as its figure
// says; nothing here touches the game.
class CombatEffects {
public:
    // A hit burst or a tower's flash.
    struct Burst {
        double x = 0.0;
        double y = 0.0;
        double height = 0.0;
        double ground = 0.0;
        std::uint16_t figure = 0;
        std::uint8_t anim = 0;
        std::uint32_t time_offset = 0;
        std::uint8_t sheet = 0;
        std::uint8_t direction = 0;
        std::uint16_t island = 0xFFFF;
        std::uint64_t start = 0;  // game milliseconds
        std::uint32_t duration = 0;
        friend bool operator==(const Burst&, const Burst&) = default;
    };
    struct Smoke {
        std::uint16_t figure = 0;
        bool side = false;
        std::uint64_t start = 0;
        std::uint32_t duration = 0;
        friend bool operator==(const Smoke&, const Smoke&) = default;
    };
    struct Wreck {
        double x = 0.0;
        double y = 0.0;
        std::uint64_t start = 0;
        friend bool operator==(const Wreck&, const Wreck&) = default;
    };
    // A sunk ship still in the world, where it was last drawn.
    struct Sinking {
        double x = 0.0;
        double y = 0.0;
        bool seen = false;
        friend bool operator==(const Sinking&, const Sinking&) = default;
    };

    // The figure of a wreck in the figure table.
    static constexpr std::uint16_t kWreckFigure = 67;

    std::vector<Burst> bursts;
    std::unordered_map<std::uint32_t, Smoke> smokes;  // by ship id: its latest shot
    std::vector<Wreck> wrecks;
    std::unordered_map<std::uint32_t, Sinking> sinking;       // by ship id
    std::unordered_map<std::uint32_t, ShipSmoke> ship_smoke;  // this frame's, by ship id

    // Bursts for landed shots and flashes for towers that fired.
    void military(const sim::World& world, const assets::BuildingTable& buildings,
                  const assets::FigureTable& figures, std::span<const sim::MilitaryEvent> events);
    // Smoke beside ships whose cannons fired.
    void ships(const sim::World& world, const assets::FigureTable& figures,
               std::span<const sim::ShipEvent> events);
    // Ages every effect to a display time one tick behind the game and
    // rebuilds `figures()` and `ship_smoke`.
    void frame(const sim::World& world, const assets::FigureTable& figures, double fraction);
    // Drops everything: a new game state.
    void reset();

    // This frame's effect figures.
    const std::vector<EffectFigure>& figures() const { return figures_; }

private:
    void track_sinking(const sim::World& world);
    void show_bursts(const assets::FigureTable& figures, std::uint64_t now);
    void show_wrecks(const assets::FigureTable& figures, std::uint64_t now);
    void age_smokes(const sim::World& world, std::uint64_t now);
    void show_smokes(const assets::FigureTable& figures, std::uint64_t now);

    std::vector<EffectFigure> figures_;
    std::vector<std::uint32_t> gone_;  // ships that left the world this frame
};

}  // namespace tavro::render
