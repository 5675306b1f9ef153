#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/package_scenarios.h"
#include "sim/script_state.h"

namespace tavro::script {

// One script of a running game: a package's "script.lua", a package
// scenario's script or the world's own.
struct PackageScript {
    std::string package;  // the package id, "scenario" for the world's own
    std::string source;
    std::string chunk;  // the name the script runs under
    friend bool operator==(const PackageScript&, const PackageScript&) = default;
};

// The packages' scripts; packages cannot be read yet, so none.
std::vector<PackageScript> read_package_scripts(std::span<const assets::ModPackage> packages,
                                                std::vector<std::string>& warnings);
// A package scenario's script; likewise none yet.
std::optional<PackageScript> read_scenario_script(const assets::PackageScenario& scenario,
                                                  std::vector<std::string>& warnings);

// What a script reported: a line for the log, and when it failed, for the
// player too.
struct ScriptNote {
    std::string package;  // "scenario" for the world's own script
    std::string text;     // UTF-8
    bool failure = false;
    friend bool operator==(const ScriptNote&, const ScriptNote&) = default;
};

// A message of the message table that a script asks to show.
struct ScriptMessage {
    std::string name;
    std::vector<std::pair<std::string, std::string>> arguments;  // placeholder, value (UTF-8)
    std::uint8_t player = 255;                                   // who sees it; 255 everybody
    std::uint8_t banner = 255;                                   // the banner it concerns; 255 none
    friend bool operator==(const ScriptMessage&, const ScriptMessage&) = default;
};

// The scripts a game runs. There is no script sandbox yet: the scripts are
// kept but do not run, so only `report` and `show` fill their output.
class GameScripts {
public:
    explicit GameScripts(std::vector<PackageScript> scripts) : scripts_(std::move(scripts)) {}

    const std::vector<PackageScript>& scripts() const { return scripts_; }

    void report(ScriptNote note) { notes_.push_back(std::move(note)); }
    void show(ScriptMessage message) { messages_.push_back(std::move(message)); }
    // The output since the last call, in order.
    std::vector<ScriptNote> take_notes() { return std::exchange(notes_, {}); }
    std::vector<ScriptMessage> take_messages() { return std::exchange(messages_, {}); }
    // Each script's saved state; scripts that never ran have none.
    std::vector<sim::ScriptState> save_states() const { return {}; }

private:
    std::vector<PackageScript> scripts_;
    std::vector<ScriptNote> notes_;
    std::vector<ScriptMessage> messages_;
};

}  // namespace tavro::script
