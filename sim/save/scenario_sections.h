#pragma once

// The scenario's description, its markers and the editor's notes: the
// sections SCNI and MARK (the scenario name, the edited flag and the notes
// are plain strings and bytes).

#include <cstdint>
#include <vector>

#include "sim/save/payload.h"
#include "sim/world/scenario_info.h"

namespace tavro::sim::save {

// The longest scenario name and editor notes a savegame holds.
inline constexpr std::size_t kMostScenarioName = 129;
inline constexpr std::size_t kMostEditorNotes = 4194304;

// A list of texts in their languages, each at least 8 bytes.
void read_scenario_texts(Reader& in, std::vector<ScenarioText>& texts);

void write_scenario_info(Writer& out, const ScenarioInfo& info);
// Fails the reader on a flag byte above 1 or on any problem of the
// description's own check; the rules stay empty (they have a section of
// their own).
void read_scenario_info(Reader& in, ScenarioInfo& info);

void write_markers(Writer& out, const std::vector<ScenarioMarker>& markers);
// Markers are checked against the largest world, not the World's own size,
// which the application checks.
void read_markers(Reader& in, std::vector<ScenarioMarker>& markers);

}  // namespace tavro::sim::save
