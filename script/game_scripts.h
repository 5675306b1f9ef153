#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/mod_package.h"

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

// The scripts a game runs. There is no script sandbox yet: the scripts are
// kept but do not run.
class GameScripts {
public:
    explicit GameScripts(std::vector<PackageScript> scripts) : scripts_(std::move(scripts)) {}

    const std::vector<PackageScript>& scripts() const { return scripts_; }

private:
    std::vector<PackageScript> scripts_;
};

}  // namespace tavro::script
