#pragma once

// What the main menu's tests share: small scenario files written in code,
// and a user's data folder for the menu (its progress, a copy of a high
// score file, an own scenario folder and named savegame slots). Compiled
// once (menu_fixture.cpp, in the viewer fixtures).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/scenario_chunks.h"
#include "sim/rules.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/score_writer.h"

namespace tavro_test::menu {

namespace fs = std::filesystem;

// A scenario file of nothing but a NAME chunk (none when empty) and the
// header chunks; without a header it holds only the NAME chunk.
std::vector<std::uint8_t> scenario_bytes(const std::string& name, const tavro::assets::ScenarioHeader& header,
                                         bool with_header = true);
void write_scenario(const fs::path& file, const std::string& name,
                    const tavro::assets::ScenarioHeader& header, bool with_header = true);
tavro::assets::ScenarioHeader header_of(std::uint32_t mission, std::uint32_t campaign = 255,
                                        std::uint32_t ranking = 2);

// An own savegame of a small world, made by the program's savegame writer,
// whose META scenario is named `name` (in English) with that briefing and
// stars; with own_rules() when `rules` is set.
void write_own_scenario(const fs::path& file, const std::string& name, const std::string& briefing,
                        std::uint8_t stars, bool rules);
tavro::sim::Rules own_rules();

// The high scores the user's copy holds: another list than the sample's.
std::vector<halvwrite::HighScoreLine> user_high_scores();

// A user's data folder as the game screen keeps it.
struct MenuData {
    // The own scenarios: Cove.tavro (its META names it Bay, 3 stars, own
    // rules), Isle.szs (a free scenario) and sample.szs, whose name the
    // sample's installation list has.
    static constexpr const char* kOwnSavegame = "Cove.tavro";
    static constexpr const char* kOwnSavegameName = "Bay";
    static constexpr const char* kOwnBriefing = "A quiet bay to settle.";
    static constexpr const char* kOwnScenario = "Isle.szs";
    static constexpr const char* kOwnTaken = "sample.szs";
    // The user's copy of the sample scenario's high scores, under its NAME.
    static constexpr const char* kScoresCopy = "Sample islands.hss";
    // Named slots (1 Harbour, 2 Bay with 2 h 5 min played, 3 free) and
    // slot 0, the last game.
    static constexpr std::uint64_t kBayPlayTime = (2 * 60 + 5) * 60 * 1000;

    TempFolder temp;
    fs::path root;

    explicit MenuData(const std::string& name);

    fs::path scores() const { return root / "scores"; }
    fs::path progress_file() const { return root / "progress.cfg"; }
    fs::path own_folder() const { return root / "scenarios"; }
    fs::path saves() const { return root / "saves"; }

    // progress.cfg opening that many numbered scenarios.
    void write_progress(std::uint32_t numbered) const;
};

}  // namespace tavro_test::menu
