#pragma once

#include <cstdint>
#include <utility>

#include "tools/halvwrite/output.h"
#include "tools/halvwrite/sample_game.h"

namespace halvwrite {

// The rival game: one large island, Neuland, that nobody has settled yet, a
// person without a city and a computer player about to found its first town
// there. Neuland (island number kRivalIsland at the world cell kRivalIslandAt)
// is kRivalWidth x kRivalHeight tiles of meadow with a forest in its west,
// a beach all round, and a bay of open sea with fish in its south-west corner,
// columns 0 to kRivalBayRight and rows kRivalBayTop down to the island's
// last, open to its west and south edges: a Kontor on the bay's north shore
// looks south over it, one on its east shore west over it, and behind either
// lie more than 22 tiles of free land and, within 12 tiles, well over 61
// trees, the forest reaching the beach. Every crop of the sample's climate
// grows there in full, among them spices, the computer's first crop; both
// players know the island. The person (player 0) has one small ship anchored
// off the bay's mouth, where the first frame looks; the computer (player 1)
// has kRivalGold and a large trader of four holds west of the island, one
// hold with kRivalCloth of cloth, the others empty. No pirates, no natives.
// Island tiles are Neuland's own, ship cells the world's.
inline constexpr std::uint16_t kRivalIsland = 1;
inline constexpr std::pair<std::uint16_t, std::uint16_t> kRivalIslandAt{20, 12};
inline constexpr std::uint16_t kRivalWidth = 70;
inline constexpr std::uint16_t kRivalHeight = 60;
inline constexpr std::uint16_t kRivalBayRight = 9;
inline constexpr std::uint16_t kRivalBayTop = 36;
// The forest: the island's land in columns 1 to kRivalForestRight from row
// kRivalForestTop down.
inline constexpr std::uint16_t kRivalForestRight = 30;
inline constexpr std::uint16_t kRivalForestTop = 18;
inline constexpr std::uint8_t kRivalPerson = 0;
inline constexpr std::uint8_t kRivalComputer = 1;
inline constexpr std::int32_t kRivalGold = 20000;
inline constexpr std::uint16_t kRivalCloth = 20 * 32;
inline constexpr std::uint16_t kRivalPersonShipId = 0;
inline constexpr std::uint16_t kRivalComputerShipId = 1;
inline constexpr std::pair<std::uint16_t, std::uint16_t> kRivalPersonShipAt{16, 54};
inline constexpr std::pair<std::uint16_t, std::uint16_t> kRivalComputerShipAt{14, 46};

SampleGame rival_game();
Bytes rival_scenario();

// Where the sample installation keeps it, relative to its root.
inline constexpr const char* kRivalScenarioPath = "Szenes/Rival.szs";

}  // namespace halvwrite
