#include "sim/outcome/victory.h"

namespace tavro::sim {

std::uint32_t victory_required(const VictoryConditions& conditions) {
    std::uint32_t bits = 0;
    if (conditions.inhabitants != 0) bits |= 1u << 0;
    if (conditions.class_inhabitants != 0) bits |= 1u << 1;
    if (conditions.money != 0) bits |= 1u << 2;
    if (conditions.balance != 0) bits |= 1u << 3;
    if (conditions.eliminate) bits |= 1u << 4;
    if (conditions.islands != 0) bits |= 1u << 5;
    if (conditions.score != 0) bits |= 1u << 6;
    if (conditions.monument != 0) bits |= 1u << 7;
    return bits;
}

}  // namespace tavro::sim
