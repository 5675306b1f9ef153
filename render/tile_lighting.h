#pragma once

namespace tavro::render {

// Which tiles a frame shows dimmed while the player places or inspects a
// building, and the outline and border edges it asks for. It holds nothing
// yet, so the draw list lights no tile.
struct TileLighting {};

}  // namespace tavro::render
