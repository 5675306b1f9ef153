#pragma once

#include "tools/halvwrite/output.h"
#include "tools/halvwrite/sample_game.h"

namespace halvwrite {

// The sample game with a second person: Bertram (player 1, the blue banner)
// plays as a human beside Ilse.
SampleGame two_seat_game();
Bytes two_seat_scenario();

// A tutorial world (its tutorial flag 1, mission 0): the sample's islands
// bare, no city, and Ilse's ship "Taube" at sea; the tutorial's chapter 0.
SampleGame tutorial_game();
Bytes tutorial_scenario();

// Where the sample installation keeps them, relative to its root.
inline constexpr const char* kTwoSeatScenarioPath = "Szenes/TwoSeats.szs";
inline constexpr const char* kBareTutorialScenarioPath = "Szenes/Tutorial0.szs";

}  // namespace halvwrite
