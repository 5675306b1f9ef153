/*
 * Provides the built-in factions and lookups in a faction list. Packages extend such a list, so
 * positions past the five built-in ones vary, and callers turn an id into an index before asking
 * for a behaviour.
 */
#include "sim/world/faction.h"

namespace tavro::sim {

std::vector<Faction> base_factions() {
    static constexpr std::string_view kWords[] = {"settlers", "trader", "pirates", "natives", "neutral"};
    std::vector<Faction> factions;
    factions.reserve(std::size(kWords));
    for (std::size_t i = 0; i < std::size(kWords); ++i) {
        Faction faction;
        faction.id = "halvoria:";
        faction.id += kWords[i];
        // The position in kWords becomes the behaviour's number, so the words must stay in the
        // order of the enum.
        faction.behaviour = static_cast<FactionBehaviour>(i);
        factions.push_back(std::move(faction));
    }
    return factions;
}

std::string_view behaviour_name(FactionBehaviour behaviour) {
    static constexpr std::string_view kNames[] = {"settlers", "free trader", "pirates", "natives", "neutral"};
    const auto index = static_cast<std::size_t>(behaviour);
    return index < std::size(kNames) ? kNames[index] : std::string_view("?");
}

std::optional<std::uint8_t> find_faction(const std::vector<Faction>& factions, std::string_view id) {
    // Indexes are bytes: a faction beyond 255 cannot be referred to.
    for (std::size_t i = 0; i < factions.size() && i < 256; ++i) {
        if (factions[i].id == id) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return std::nullopt;
}

FactionBehaviour behaviour_of(const std::vector<Faction>& factions, std::uint64_t index) {
    if (index < factions.size()) {
        return factions[index].behaviour;
    }
    // An empty list has no faction 0 to fall back on, so settlers is the answer.
    return factions.empty() ? FactionBehaviour::settlers : factions.front().behaviour;
}

}  // namespace tavro::sim
