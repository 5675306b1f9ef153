#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/result.h"

namespace tavro::sim {

class Simulation;

namespace ai {
struct State;
class Engine;
}  // namespace ai

// The computer opponents as the rest of the program sees them: the saved
// state of every computer and pirate player, and the engine that works on it
// once a tick. The Simulation owns one and forwards its calls.
class ComputerPlayers {
public:
    // A copy of one record, for looking at; it does not follow the state.
    struct View {
        struct City {
            std::uint16_t island = 0;
            std::uint8_t number = 0;
            std::uint8_t stage = 0;
            std::uint64_t flags = 0;
            // Built, fails and strikes of the built-in and the package slots.
            std::vector<std::array<std::uint16_t, 3>> slots;
        };
        std::uint8_t player = 255;
        std::uint32_t city_count = 0;
        std::uint8_t top_stage = 0;
        std::uint8_t era = 0;
        bool settling = false;
        bool exploring = false;
        std::vector<std::uint8_t> tasks;  // bottom first
        bool settled = false;
        std::uint8_t character = 0;
        std::uint8_t goal = 0;
        std::vector<std::uint8_t> stances;  // by player
        std::vector<City> cities;
    };

    // An empty state, not ready until the first tick or `reset`.
    explicit ComputerPlayers(Simulation& simulation);
    ~ComputerPlayers();
    ComputerPlayers(const ComputerPlayers&) = delete;
    ComputerPlayers& operator=(const ComputerPlayers&) = delete;

    // The computers' work for `ms` of game time.
    void tick(std::uint32_t ms);
    // Makes the records anew from the world.
    void reset();
    // The building table's storage was replaced; what points into it is
    // found again by id.
    void table_replaced();
    // Puts off every computer player's first task step and logistics round.
    void delay_first_step(std::uint32_t ticks);
    // Whether a computer player's colonisation attempt uses the ship.
    bool directs(std::uint32_t ship) const;
    // The most cities a computer player may hold.
    std::uint32_t city_limit() const;
    void city_founded(std::uint16_t island, std::uint8_t city);
    void land_freed(std::uint16_t island);
    // A player asks whether it may found a city on the island.
    void founding_query(std::uint8_t player, std::uint16_t island);
    std::vector<View> view() const;

    // The saved state: written in the lowest version that holds it, read from
    // every version; a loaded state is kept only when it reads whole and fits
    // the world, else the one held stays.
    std::uint16_t state_version() const;
    static std::uint16_t max_state_version();
    void save(halvkit::core::ByteWriter& out) const;
    halvkit::core::Result<halvkit::core::Ok> load(halvkit::core::ByteReader& in, std::uint16_t version);

    std::unique_ptr<ai::State> state;
    std::unique_ptr<ai::Engine> engine;  // works on `state`; destroyed first
};

}  // namespace tavro::sim
