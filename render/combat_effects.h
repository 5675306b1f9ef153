#pragma once

namespace tavro::render {

// The flashes, hits and smoke of fights. It holds nothing yet.
class CombatEffects {};

}  // namespace tavro::render
