#pragma once

namespace tavro::render {

// One figure walking on land: a walker, soldier, cart or animal. It holds
// nothing yet, so the draw list has no land figures.
struct FigureInstance {};

}  // namespace tavro::render
