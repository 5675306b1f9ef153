#pragma once

// How the computers read their cities back from the map: what one survey
// finds to pull down, and which build slot a building counts under.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/computer_slots.h"

namespace tavro::sim::ai {

// What one survey found to pull down afterwards, in the order found.
struct SurveyFinds {
    std::vector<Point> exhausted_mines;
    std::vector<Point> sheep_farms;
    std::vector<Point> weaving_huts;
};

// How a producer or tower slot is built, with the game's changes applied.
struct NeedDef {
    std::uint8_t number = 0;
    std::uint8_t task = 0;
    std::uint8_t ware = 0;
    std::uint8_t raw = 0;
    std::uint32_t building = 0;
    std::uint8_t fields = 0;
    std::uint8_t wait = 0;
    std::uint8_t attempts = 0;
    std::uint8_t fertile = 0;
    std::uint8_t mountain = 0;
    std::uint8_t after = kNoSlot;
    friend bool operator==(const NeedDef&, const NeedDef&) = default;
};

// The slot of the first producer change that names the building, as its
// own or among those it counts.
std::optional<std::uint8_t> counted_slot(std::uint32_t building,
                                         const std::vector<ComputerProducer>& changes);
// The slot whose product the building makes: first one that names its raw
// material or the building, then one that names neither.
std::optional<std::uint8_t> producer_slot(std::span<const ComputerSlot> slots, std::uint8_t ware,
                                          std::uint8_t raw, std::uint32_t building);
// How slot s is built, when it is a producer or tower slot.
std::optional<NeedDef> need_def(std::span<const ComputerSlot> slots, std::uint8_t s,
                                const std::vector<ComputerProducer>& changes);

}  // namespace tavro::sim::ai
