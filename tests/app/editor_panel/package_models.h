#pragma once

// Editor models for the packages, package-save and campaign pages: the
// package members the game screen fills, built from what a case needs.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_model.h"

namespace tavro_test::editor_panel {

struct PackageModel {
    tavro::app::EditorModel model;

    // `count` packages the scenario needs, "pkg_<n> 1.0", every `missing_every`th
    // one (from the first) missing; 0 misses none.
    PackageModel& required(std::size_t count, std::size_t missing_every = 0) {
        model.required_packages.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const bool missing = missing_every != 0 && i % missing_every == 0;
            model.required_packages.push_back(
                {"pkg_" + std::to_string(i + 1) + " 1.0", missing ? "missing" : "installed", !missing, {}});
        }
        return *this;
    }
    // Packages installed as folders, by id; the map's package among them.
    PackageModel& folders(std::vector<std::string> ids, std::uint64_t bound = 0) {
        model.folder_packages = std::move(ids);
        model.package_index = bound;
        return *this;
    }
    PackageModel& scenarios(std::vector<std::string> keys) {
        model.package_scenarios = std::move(keys);
        return *this;
    }
    // The map's own key and the proposed name.
    PackageModel& own(std::string key, std::string proposed = {}) {
        model.package_scenario = std::move(key);
        model.package_scenario_name = std::move(proposed);
        return *this;
    }
    // A campaign of the map's package "north_sea" with parts named by their
    // scenario names.
    PackageModel& campaign(std::string name, std::vector<std::string> parts) {
        tavro::app::EditorModel::Campaign c{std::move(name), {}};
        for (std::string& part : parts) c.parts.push_back("north_sea:" + std::move(part));
        model.campaigns.push_back(std::move(c));
        return *this;
    }
};

}  // namespace tavro_test::editor_panel
