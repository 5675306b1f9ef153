/*
 * Builds the slot-name list, keeping the slots in the order given, and the path of a savegame.
 */
#include "tools/halvwrite/game_dat_writer.h"

namespace halvwrite {

std::string game_dat_text(const std::vector<GameDatSlot>& slots) {
    std::string text = "Objekt: SPIELNAME\r\n";
    for (const GameDatSlot& slot : slots) {
        text += "\tName: " + std::to_string(slot.number) + ", \"" + slot.name + "\"\r\n";
    }
    text += "EndObj\r\n";
    return text;
}

std::string savegame_path(std::int64_t number) {
    const std::string digits = std::to_string(number);
    // Slot 7 becomes "game07.gam"; 123 keeps its three digits.
    return "Savegame/game" + std::string(digits.size() < 2 ? "0" : "") + digits + ".gam";
}

}  // namespace halvwrite
