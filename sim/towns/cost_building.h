#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tavro::sim {

// One unit queued for training in a castle.
struct CastleSlot {
    std::uint16_t figure = 0;
    std::uint8_t training = 0;
    std::uint8_t paid = 0;
    std::uint32_t health = 0;
    std::uint16_t progress = 0;
    friend bool operator==(const CastleSlot&, const CastleSlot&) = default;
};

// A building with running costs and unit slots: a shipyard or a castle. The
// work fields' rules belong to the shipyards and the castles.
struct CostBuilding {
    enum Kind : std::uint8_t { shipyard = 0, military = 1 };

    std::uint8_t kind = shipyard;
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t flag = 0;     // a shipyard: 1 while it works
    std::uint8_t order = 255;  // a shipyard's ordered ship type; 255 = nothing being built or trained
    std::uint32_t value_a = 0;
    std::uint32_t value_b = 0;
    std::uint32_t ship = 0;          // the ship a yard repairs, 0 none
    std::uint16_t wait_s = 0;        // seconds until the next work cycle
    std::uint8_t fetch_pending = 0;  // a request for goods is open
    // A shipyard's work: the ordered figure (0: the type's own), the work
    // done on it, the two delivered materials, the running cycle's rate in
    // 128ths, the cycles in a row short of material and the failed launches.
    std::uint32_t ship_figure = 0;
    std::uint32_t progress = 0;
    std::uint32_t material_a = 0;
    std::uint32_t material_b = 0;
    std::uint8_t rate = 0;
    std::uint8_t short_cycles = 0;
    std::uint8_t launch_failures = 0;
    // A castle's stock of swords, muskets and cannons (wares 11 to 13), in 32nds of a ton.
    std::array<std::uint32_t, 3> weapons{};
    std::vector<CastleSlot> queue;

    friend bool operator==(const CostBuilding&, const CostBuilding&) = default;

    // Made, copied, moved and destroyed in cost_building.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    CostBuilding();
    CostBuilding(const CostBuilding& other);
    CostBuilding(CostBuilding&& other) noexcept;
    CostBuilding& operator=(const CostBuilding& other);
    CostBuilding& operator=(CostBuilding&& other) noexcept;
    ~CostBuilding();
};

}  // namespace tavro::sim
