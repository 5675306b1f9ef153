#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/generation/package_islands.h"
#include "sim/world/climate.h"

namespace tavro::sim {

class TemplateShelf;

// How a world is started.
struct WorldStart {
    bool ignore_random_table = false;
    std::uint64_t seed = 0;
    std::vector<PackageIsland> package_islands;  // the island templates of the loaded packages
    std::vector<Climate> climates;               // the climates of the loaded packages
    bool resources = false;
    bool climate_crops = false;
    bool big_ore_veins = false;
    bool keep_plan = false;  // keep a scenario's island plan instead of generating its islands
    std::shared_ptr<std::atomic<bool>> cancel;  // shared with the owner of a background start
    // Island templates kept from earlier starts with the same object table, or
    // null: each start then reads and makes them anew.
    std::shared_ptr<TemplateShelf> templates;

    // Copied, moved and destroyed in new_game.cpp: inline, every file that
    // starts a world would compile its templates' and climates' copies again.
    WorldStart() = default;
    WorldStart(const WorldStart& other);
    WorldStart(WorldStart&& other) noexcept;
    WorldStart& operator=(const WorldStart& other);
    WorldStart& operator=(WorldStart&& other) noexcept;
    ~WorldStart();
};

}  // namespace tavro::sim
