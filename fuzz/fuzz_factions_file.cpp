#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/package_folder.h"
#include "sim/world/faction.h"
#include "tools/halvwrite/sample_packages.h"

namespace ts = tavro::sim;

namespace factions_file_fuzz {

// The base factions first with their ids and behaviours, at most 255 in
// all, each id once, scripted only where the game lets a script steer, and
// every replacement between two factions of one behaviour in the list.
void check(const std::vector<ts::Faction>& factions,
           const std::vector<ts::FactionReplacement>& replacements) {
    const std::vector<ts::Faction> base = ts::base_factions();
    if (factions.size() < base.size() || factions.size() > ts::kMostFactions) std::abort();
    std::set<std::string> ids;
    for (std::size_t i = 0; i < factions.size(); ++i) {
        const ts::Faction& faction = factions[i];
        if (i < base.size() && (faction.id != base[i].id || faction.behaviour != base[i].behaviour))
            std::abort();
        if (!ids.insert(faction.id).second || static_cast<unsigned>(faction.behaviour) > 4) std::abort();
        if (faction.scripted && faction.behaviour != ts::FactionBehaviour::settlers &&
            faction.behaviour != ts::FactionBehaviour::pirates) {
            std::abort();
        }
    }
    for (const ts::FactionReplacement& replacement : replacements) {
        const auto from = ts::find_faction(factions, replacement.from);
        const auto to = ts::find_faction(factions, replacement.to);
        if (!from || !to || *from == *to || replacement.to.rfind("pack:", 0) != 0) std::abort();
        if (factions[*from].behaviour != factions[*to].behaviour) std::abort();
    }
}

}  // namespace factions_file_fuzz

// Any text, over the base factions and the sample harbour's smugglers: the
// list stays one a game can hold, and reading the same text again adds no
// faction.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<ts::Faction> earlier = [] {
        std::vector<ts::Faction> factions = ts::base_factions();
        std::vector<std::string> warnings;
        ts::apply_faction_file(factions, "harbour", halvwrite::kHarbourFactions, warnings, nullptr);
        if (!warnings.empty() || factions.size() != 6) std::abort();
        return factions;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ts::Faction> factions = earlier;
    std::vector<std::string> warnings;
    std::vector<ts::FactionReplacement> replacements;
    ts::apply_faction_file(factions, "pack", text, warnings, &replacements);
    if (!tavro_fuzz::labelled(warnings, "pack/factions.toml")) std::abort();
    factions_file_fuzz::check(factions, replacements);
    const std::size_t kept = factions.size();
    ts::apply_faction_file(factions, "pack", text, warnings, nullptr);
    if (factions.size() != kept) std::abort();
    factions_file_fuzz::check(factions, replacements);
    return 0;
}
