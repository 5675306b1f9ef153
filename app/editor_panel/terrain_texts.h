#pragma once

#include <array>

namespace tavro::app {

// The quarter turns by turn, shared by the terrain and the objects pages.
inline constexpr std::array<const char*, 4> kTerrainRotationTexts = {
    "editor.terrain.rotation.0", "editor.terrain.rotation.1", "editor.terrain.rotation.2",
    "editor.terrain.rotation.3"};

}  // namespace tavro::app
