/*
 * Translates between effect numbers and sample files through one constant table, where the
 * position of a name is its effect number. Both functions read that table, so adding or removing
 * an entry in the middle would shift the numbers after it; a number without a file keeps its place
 * as an empty entry.
 */
#include "audio/sample_table.h"

#include <array>

#include "halvkit/core/ascii.h"

namespace tavro::audio {

namespace {

// The names of the effect files by effect number; empty where there is none.
// Two names stand twice: schwertb (54, 55) and steinmtz (53, 68).
constexpr std::array<std::string_view, 93> kSamples = {
    "",         "kanone5",  "kanone7",  "kanone6",  "kanone8",  "muskete1", "schwert1", "schwert2",
    "schwert3", "schwert4", "schwert5", "arg1",     "",         "mahenW",   "dongelW",  "hack1",
    "hack2",    "stein1",   "stein2",   "muh1",     "muh2",     "muhle",    "",         "schaf1",
    "schaf2",   "schaf3",   "baumW",    "vogel1",   "vogel2",   "vogel3",   "vogel4",   "vogel5",
    "vogel6",   "wellenW",  "selectW",  "event",    "standard", "start",    "markt",    "schloss",
    "kapelle",  "kirche",   "dom",      "schule",   "theater",  "burg",     "arzt",     "badehaus",
    "denkmal",  "",         "fleischr", "forster",  "",         "steinmtz", "schwertb", "schwertb",
    "gieserei", "jagdhtte", "plantage", "piraten",  "",         "rumbnrei", "brunnen",  "triumph",
    "",         "",         "wirtshs",  "wohnhaus", "steinmtz", "vulkan1",  "vulkan2",  "vulkan3",
    "",         "sdtattk1", "sdtattk2", "sdtattk3", "sdtattk4", "sdtattk5", "sdtattk6", "shpattk1",
    "shpattk2", "shpattk3", "shpattk4", "sdtmove1", "sdtmove2", "sdtmove3", "sdtmove4", "shpmove1",
    "shpmove2", "shpmove3", "shpmove4", "shpmove5", "backer",
};

}  // namespace

// The bound is tested before the table is indexed. Effect 92 gives "SAMPLES/backer.wav", while 93
// lies past the end and 12 is a gap, so both give none.
std::optional<std::string> sample_file(std::uint16_t effect) {
    if (effect >= kSamples.size() || kSamples[effect].empty()) return std::nullopt;
    return "SAMPLES/" + std::string(kSamples[effect]) + ".wav";
}

// Searches to the end instead of stopping at the first match, because a name can stand twice:
// "SCHWERTB" gives 54 and 55. Gaps are skipped so that an empty name does not match them.
std::vector<std::uint16_t> samples_named(std::string_view name) {
    std::vector<std::uint16_t> found;
    for (std::size_t i = 0; i < kSamples.size(); ++i) {
        if (!kSamples[i].empty() && halvkit::core::equal_ascii_folded(kSamples[i], name)) {
            found.push_back(static_cast<std::uint16_t>(i));
        }
    }
    return found;
}

}  // namespace tavro::audio
