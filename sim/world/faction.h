#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::sim {

enum class FactionBehaviour : std::uint8_t {
    settlers = 0,
    free_trader = 1,
    pirates = 2,
    natives = 3,
    neutral = 4,
};

// How many of something a faction keeps by the number of players.
struct Scaling {
    std::uint16_t base = 0;
    std::uint16_t per = 0;
    std::uint16_t from = 0;
    std::uint16_t min = 0;
    std::uint16_t max = 65535;
    friend bool operator==(const Scaling&, const Scaling&) = default;
};

struct Faction {
    std::string id;
    FactionBehaviour behaviour = FactionBehaviour::settlers;
    Scaling nest_scaling{0, 4, 0, 1, 65535};
    Scaling ship_scaling{0, 3, 2, 0, 65535};
    std::uint16_t reach_players = 4;
    bool scripted = false;
    std::vector<std::pair<std::string, std::string>> names;  // (language, name)

    friend bool operator==(const Faction&, const Faction&) = default;
};

// Moves the players of the faction named `from` to the faction named `to`.
struct FactionReplacement {
    std::string from;
    std::string to;
    friend bool operator==(const FactionReplacement&, const FactionReplacement&) = default;
};

// A faction list holds at most this many, so that an index is a byte.
inline constexpr std::size_t kMostFactions = 255;

// "halvoria:settlers", "halvoria:trader", "halvoria:pirates", "halvoria:natives",
// "halvoria:neutral" with the behaviours 0 to 4; Halvoria's seats use these
// indexes directly.
std::vector<Faction> base_factions();

// The word a behaviour is shown by: "settlers", "free trader", "pirates",
// "natives", "neutral"; "?" for a value beyond them.
std::string_view behaviour_name(FactionBehaviour behaviour);

// Index of the first faction with this id.
std::optional<std::uint8_t> find_faction(const std::vector<Faction>& factions, std::string_view id);

// The behaviour of faction `index`, an index out of range counting as 0.
FactionBehaviour behaviour_of(const std::vector<Faction>& factions, std::uint64_t index);

// Reads a package's "factions.toml": a table adds a faction under the
// package's name or changes one already in the list, whoever made it. A
// package's own faction may declare the faction of its behaviour that it
// replaces, recorded in `replacements` when there is a list. Never fails;
// each bad table or entry is a warning, and what came before it stays.
void apply_faction_file(std::vector<Faction>& factions, std::string_view package, std::string_view text,
                        std::vector<std::string>& warnings, std::vector<FactionReplacement>* replacements);

}  // namespace tavro::sim
