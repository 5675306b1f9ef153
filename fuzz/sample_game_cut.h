#pragma once

// The sample game cut down to some of its islands and the game state on
// them, for the fuzz targets whose input reaches no further: the other
// islands and their towns would cost every input their loading, running
// and hashing and answer nothing of it.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "assets/game_state.h"
#include "assets/island_file.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro_fuzz {

// Drops the records of a list that names islands when they name none of `keep`.
template <typename Records>
void keep_records_on(Records& records, const std::vector<std::uint16_t>& keep) {
    if constexpr (requires { records.front().island; }) {
        std::erase_if(records, [&keep](const auto& record) {
            return std::find(keep.begin(), keep.end(), record.island) == keep.end();
        });
    }
}

// Keeps only the islands numbered in `keep` and the state records on them;
// the players, the ships and the rest of the game stay as they are.
inline void keep_islands(halvwrite::SampleGame& game, std::initializer_list<std::uint16_t> numbers) {
    const std::vector<std::uint16_t> keep(numbers);
    std::erase_if(game.islands, [&keep](const tavro::assets::Island& island) {
        return std::find(keep.begin(), keep.end(), island.header.number) == keep.end();
    });
    tavro::assets::GameState& state = game.state;
    keep_records_on(state.cities, keep);
    keep_records_on(state.warehouses, keep);
    keep_records_on(state.productions, keep);
    keep_records_on(state.animals, keep);
    keep_records_on(state.soldiers, keep);
    keep_records_on(state.growing, keep);
    keep_records_on(state.consumption, keep);
    keep_records_on(state.houses, keep);
    keep_records_on(state.shipyards, keep);
    keep_records_on(state.military, keep);
    keep_records_on(state.towers, keep);
}

}  // namespace tavro_fuzz
