#pragma once

// The sample installation written once per test process, and the sample game
// as a World, for the loader's tests. Compiled once (sample_world.cpp): the
// installation's writer and the checks behind these are large.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "sim/rules.h"
#include "sim/world/load_world.h"

namespace halvwrite {
struct SampleGame;
}

namespace tavro::sim::sample {

struct Installation {
    std::filesystem::path root;
    assets::GameDirectory directory;
    assets::BuildingTable buildings;
    bool owned = false;  // written by this process, removed with it

    Installation();
    ~Installation();

    static const Installation& get();
};

assets::ChunkFile file_of(const std::vector<std::uint8_t>& bytes);

// The file with each chunk's payload passed through `edit` (by name), in order;
// `extra` chunks are appended before the checksum.
assets::ChunkFile rewritten(const assets::ChunkFile& file,
                            const std::function<void(const std::string&, std::vector<std::uint8_t>&)>& edit,
                            const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& extra = {});

struct Loaded {
    halvkit::core::Result<World> world = halvkit::core::Error{halvkit::core::ErrorKind::io, "not loaded"};
    std::vector<std::string> warnings;
    const World& value() const { return world.value(); }
    bool ok() const { return world.ok(); }
    std::string error() const { return !world.ok() ? world.error().message : ""; }
};

Loaded load(const assets::ChunkFile& file, WorldStart start = {});

Loaded load(const halvwrite::SampleGame& game, bool savegame = true);

// A game file of the sample installation's folder ("Szenes/…"), as the
// program reads it there.
Loaded load_installed(std::string_view path);

// The sample installation's figure table.
assets::FigureTable installed_figures();

// The sample game's towns alone: its ships, land units, animals and fires
// taken out, the castles without their records and the yards idle (as their
// key and switch alone leave them), the cities without trade settings and
// the diplomacy as new; its rules keep free traders, pirates, the computer
// players, fires, plagues and volcanoes away, so that it goes on holding none
// of these, and the World keeps them as a saved game does.
struct Towns {
    World world;
    Rules rules;
};
Towns sample_towns();

}  // namespace tavro::sim::sample
