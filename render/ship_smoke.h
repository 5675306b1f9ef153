#pragma once

namespace tavro::render {

// The smoke figure burning at a ship. It holds nothing yet.
struct ShipSmoke {};

}  // namespace tavro::render
