/*
 * Defines Soldier's copies, moves and destructor, all defaulted, so a new field needs no line
 * here.
 */
#include "sim/world/soldier.h"

namespace tavro::sim {

Soldier::Soldier(const Soldier& other) = default;
Soldier::Soldier(Soldier&& other) noexcept = default;
Soldier& Soldier::operator=(const Soldier& other) = default;
Soldier& Soldier::operator=(Soldier&& other) noexcept = default;
Soldier::~Soldier() = default;

}  // namespace tavro::sim
