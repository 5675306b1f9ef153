#pragma once

// The files the document's tests read, each made by our own writers: the
// sample scenario, the same with a plan that leaves two islands open, and own
// files of the sample scenario, cut short and too short to be one.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/scenario_chunks.h"
#include "editor/document.h"
#include "halvkit/core/result.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::editor::document_files {

using Bytes = std::vector<std::uint8_t>;

inline Bytes sample_scenario() {
    return halvwrite::sample_scenario();
}

// The sample scenario's plan (its three islands) and two more, numbered 20
// and 21, in open sea.
inline constexpr assets::ScenarioPlan::Island kOpenIslands[2] = {{0, 1, 0, 20, 0xFFFF, 200, 100},
                                                                 {1, 3, 0, 21, 0xFFFF, 300, 200}};
inline Bytes planned_scenario() {
    halvwrite::SampleGame game = halvwrite::sample_scenario_game();
    for (const auto& island : kOpenIslands) game.plan.islands.push_back(island);
    return halvwrite::game_bytes(game, false);
}

// The own magic and 23 bytes: one byte short of an own file's header.
inline Bytes short_own_file() {
    constexpr std::string_view kMagic = "TAVROLAN";
    Bytes bytes(kMagic.begin(), kMagic.end());
    bytes.resize(31, 0);
    return bytes;
}

// The sample scenario opened in a document and saved as a scenario (or, with
// `game`, as a savegame).
inline halvkit::core::Result<Bytes> saved_sample(bool game) {
    const auto& install = sim::sample::Installation::get();
    HALVKIT_TRY(Document doc,
                Document::open(sample_scenario(), install.buildings, &install.directory, nullptr, nullptr));
    return game ? doc.save_game(install.buildings) : doc.save(install.buildings);
}

}  // namespace tavro::editor::document_files
