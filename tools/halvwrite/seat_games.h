#pragma once

#include <cstdint>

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

// Six parties, for a lobby made from a game: Ilse (0) the human, Bertram
// (1) and Cornelius (4) gone, the pirates (2) and the natives (3), and
// Dietlinde (5) a computer player with her ship "Hai", the last party still in
// the game. No party carries an owner mark.
SampleGame six_party_game();
// Its file, both the scenario's and the savegame's.
Bytes six_party_bytes();

// Where the sample installation keeps them, relative to its root. The six
// parties' savegame is the file of the Game.dat slot kSixPartySlot.
inline constexpr const char* kTwoSeatScenarioPath = "Szenes/TwoSeats.szs";
inline constexpr const char* kBareTutorialScenarioPath = "Szenes/Tutorial0.szs";
inline constexpr const char* kSixPartyScenarioPath = "Szenes/SixParties.szs";
inline constexpr std::int64_t kSixPartySlot = 6;
inline constexpr std::uint8_t kSixPartyLast = 5;

}  // namespace halvwrite
