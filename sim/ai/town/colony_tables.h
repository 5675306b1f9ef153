#pragma once

// What the mine, claim and colony rounds share: the luxury wares a home city
// asks for with the crops that give them, and the building a slot of the
// computers' plan stands for.

#include <array>
#include <cstdint>

namespace tavro::sim {
struct Balance;
struct ComputerSlot;
}  // namespace tavro::sim

namespace tavro::sim::ai {

// A luxury ware and the crops (0 none) whose colony gives it.
struct CropNeed {
    std::uint8_t ware;
    std::array<std::uint8_t, 2> crops;
};
inline constexpr std::array<CropNeed, 4> kCropNeeds = {
    {{18, {50, 48}}, {15, {46, 0}}, {16, {47, 0}}, {17, {51, 0}}}};

// The slot of that number when it is a producer or a tower, with its
// building and attempts as the packages' producer changes leave them; no
// slot (and building 0) otherwise.
struct SlotBuilding {
    const ComputerSlot* slot = nullptr;
    std::uint32_t building = 0;
    std::uint8_t attempts = 0;
};
SlotBuilding slot_building(const Balance& balance, std::uint8_t number);

}  // namespace tavro::sim::ai
