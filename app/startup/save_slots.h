#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/save/save_info.h"

namespace tavro::app {

inline constexpr std::size_t kFewestSlots = 12;
inline constexpr std::size_t kMostSlots = 10000;  // slots 0 to 9999
// The name of slot 0 when a game is left for the main menu.
inline constexpr const char* kLastGameName = "lastgame";

// The numbered savegame slots of the "saves" folder, as slots.cfg names them:
// slot 0 is "lastgame", slots from 1 on are the user's. The three lists always
// have the same length; index = slot number.
struct SaveSlots {
    std::vector<std::string> names;  // Windows-1252; empty: the slot is free
    std::vector<std::uint8_t> humans;
    std::vector<std::optional<sim::SaveMeta>> metas;

    SaveSlots();

    // Names a slot (an empty name frees it) and keeps one free slot after the
    // last named one. Slots above 9999 are ignored.
    void set(std::size_t slot, std::string name, std::uint8_t humans);
};

// Never fails; malformed lines are passed over.
SaveSlots parse_slots(std::string_view text);
std::string write_slots(const SaveSlots& slots);

std::filesystem::path slot_file(const std::filesystem::path& folder, std::size_t slot);

// Names slot 0 "lastgame" when its file is there, frees it otherwise.
void find_last_game(SaveSlots& slots, const std::filesystem::path& folder);

// Fills the metas from the heads of the slots' files (only that of `only`
// when given); an unreadable file leaves its slot without one.
void read_slot_meta(SaveSlots& slots, const std::filesystem::path& folder, std::optional<std::size_t> only);

// One detail text per slot: save_details of its meta, empty without one.
std::vector<std::string> slot_details(const SaveSlots& slots);

// The game's name, its play time and its map's size, in the current language.
std::string save_details(const sim::SaveMeta& meta);

// A play time as hours and two-digit minutes.
std::string save_time(std::uint64_t milliseconds);

}  // namespace tavro::app
