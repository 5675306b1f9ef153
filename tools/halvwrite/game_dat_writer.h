#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvwrite {

// A savegame name of "Game.dat": the slot number as written (it may be out of
// range on purpose) and the name, Windows-1252.
struct GameDatSlot {
    std::int64_t number = 0;
    std::string name;
};

// "Game.dat" as the game writes it: an object block SPIELNAME with one
// "Name:" line per slot, indented by a tab, lines ended by CR LF.
std::string game_dat_text(const std::vector<GameDatSlot>& slots);

// Where the game keeps a slot's savegame: "Savegame/game" and the number with
// at least two digits, ".gam".
std::string savegame_path(std::int64_t number);

}  // namespace halvwrite
