#pragma once

namespace tavro::render {

// The walkers and the carts as drawn between ticks. They hold nothing yet.
class WalkerFigures {};
class CartFigures {};

}  // namespace tavro::render
