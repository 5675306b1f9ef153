/*
 * Turns the text of "Game.dat" into a list of savegame slots. parse_savegame_slots walks the lines
 * and tracks whether it is within the SPIELNAME object; there it hands what follows "Name:" to
 * read_slot, which takes the number and the quoted name and asks savegame_file for the path. A
 * line that cannot be read is passed over.
 */
#include "assets/savegame_slots.h"

#include <optional>

#include "assets/digit_run.h"

namespace tavro::assets {

namespace {

// For ` 7, "Bay"` the result is number 7, name "Bay" and file "Savegame/game07.gam". Without a
// comma, two quotes or a digit before the comma there is no slot.
std::optional<SavegameSlot> read_slot(std::string_view rest) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::size_t open = rest.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = rest.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    // The digits before the comma, whatever stands between them.
    std::uint64_t number = 0;
    bool digits = false;
    for (const char c : rest.substr(0, comma)) {
        if (!is_decimal_digit(c)) continue;
        number = append_digit(number, c);
        digits = true;
    }
    // Two digits at most reach the file name, since numbers from 100 on are refused.
    if (!digits || number >= kSavegameSlots) return std::nullopt;
    SavegameSlot slot;
    slot.number = static_cast<std::uint32_t>(number);
    slot.name = std::string(rest.substr(open + 1, close - open - 1));
    slot.file = savegame_file(slot.number);
    return slot;
}

}  // namespace

std::string savegame_file(std::uint32_t number) {
    std::string digits = std::to_string(number);
    // Pads 7 to "07"; longer numbers stay as they are.
    if (digits.size() < 2) digits.insert(0, "0");
    return "Savegame/game" + digits + ".gam";
}

std::vector<SavegameSlot> parse_savegame_slots(std::string_view text) {
    std::vector<SavegameSlot> slots;
    bool inside = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // After a last line without a newline this lies past the end, which stops the loop.
        pos = end + 1;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        line = line.substr(first);
        constexpr std::string_view kObject = "Objekt:";
        constexpr std::string_view kName = "Name:";
        if (line.starts_with(kObject)) {
            // Each "Objekt:" line decides anew, so another object ends the block even without an
            // "EndObj".
            inside = line.substr(kObject.size()).find("SPIELNAME") != std::string_view::npos;
        } else if (inside && line.starts_with("EndObj")) {
            inside = false;
        } else if (inside && line.starts_with(kName) && line.size() > kName.size()) {
            if (auto slot = read_slot(line.substr(kName.size()))) slots.push_back(std::move(*slot));
        }
    }
    return slots;
}

}  // namespace tavro::assets
