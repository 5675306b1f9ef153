#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/startup/endless_setup.h"

// What the setup screens show of a setup: the items' names, the texts of
// their choices and of the current values, the pages' one-line summaries and
// the sentence of the victory conditions. Every text comes from the
// catalogue, in Windows-1252 like the rest of the interface.
namespace tavro::app {

// Empty for `none` and above.
std::string_view setup_label_key(SetupItem item);
std::string setup_label(SetupItem item);

// Empty when the item has no such choice.
std::string setup_value(SetupItem item, std::size_t choice);
// The current value, also one that no choice lists.
std::string setup_value(const EndlessSetup& setup, SetupItem item);

std::string victory_summary(const sim::VictoryConditions& victory);
std::string balance_summary(const sim::Rules& rules);
std::string disasters_summary(const sim::Rules& rules);
std::string bugs_summary(const sim::OriginalBugs& bugs);
std::string islands_summary(const EndlessSetup& setup);

// "Victory conditions: ..." with every condition in force; empty without
// conditions and time limit.
std::string victory_text(const sim::VictoryConditions& victory);

}  // namespace tavro::app
