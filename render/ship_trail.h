#pragma once

namespace tavro::render {

// Where the ships stood before the latest tick, so that they glide between
// ticks. It holds nothing yet: ships are drawn at their present places.
struct ShipTrail {};

}  // namespace tavro::render
