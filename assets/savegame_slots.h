#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::assets {

// A savegame named in "Game.dat".
struct SavegameSlot {
    std::uint32_t number = 0;  // 0 to 99
    std::string name;          // Windows-1252, as written between the quotes
    std::string file;          // relative to the installation: "Savegame/game07.gam"

    bool operator==(const SavegameSlot&) const = default;
};

inline constexpr std::uint32_t kSavegameSlots = 100;

// The savegame file of a slot, relative to the installation.
std::string savegame_file(std::uint32_t number);

// The slots named in the SPIELNAME block of "Game.dat", in the order of their
// lines; neither sorted nor merged. Never fails.
std::vector<SavegameSlot> parse_savegame_slots(std::string_view text);

}  // namespace tavro::assets
