/*
 * Gives three fixed requests: a plain island with one lake, a large rugged one with a volcano, and
 * a small one with climate 1. Fields not set here take ShapeRequest's defaults, so those defaults
 * are part of what is pinned.
 */
#pragma once

// The three islands whose layers the island shapes' tests pin; the stage
// draws the same three.

#include <vector>

#include "sim/generation/shapes/island_shape.h"

namespace tavro::sim::shapes::fixture {

inline std::vector<ShapeRequest> pinned_requests() {
    ShapeRequest natural;
    natural.width = 100;
    natural.height = 100;
    natural.number = 1;
    natural.big_mountains = 2;
    natural.small_mountains = 5;
    natural.lakes = 1;
    natural.lake_mountains = 1;
    natural.seed = 0x5EED0001;
    ShapeRequest rugged;
    rugged.width = 200;
    rugged.height = 120;
    rugged.number = 2;
    rugged.coast = Roughness::rugged;
    rugged.branched = true;
    rugged.lakes = 4;
    rugged.lake_mountains = 4;
    rugged.volcano = 1;
    rugged.big_mountains = 6;
    rugged.small_mountains = 12;
    rugged.seed = 0x5EED0002;
    ShapeRequest south;
    south.width = 60;
    south.height = 60;
    south.number = 3;
    south.climate = 1;
    south.forest = 2;
    south.big_mountains = 1;
    south.small_mountains = 2;
    south.lake_mountains = 0;
    south.seed = 0x5EED0003;
    // The order counts: make_island_test.cpp looks up each digest by the request's index.
    return {natural, rugged, south};
}

}  // namespace tavro::sim::shapes::fixture
