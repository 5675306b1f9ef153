#include "tools/halvwrite/skirmish_game.h"

#include "tools/halvwrite/sample_castle.h"
#include "tools/halvwrite/scenario_records.h"

namespace halvwrite {

namespace ta = tavro::assets;

namespace {

constexpr std::size_t kTownIsland = 0;    // among the game's islands
constexpr std::size_t kSecondIsland = 1;  // Westhafen's

// A player number in the tile bits (22-25) and a city number (14-16).

// A tower record points at its building: kind 50, island, x, y.
std::uint32_t tower_ref(std::uint16_t island, std::pair<std::uint8_t, std::uint8_t> at) {
    return 50u | std::uint32_t{island} << 8 | std::uint32_t{at.first} << 16 | std::uint32_t{at.second} << 24;
}

// Only swords in the castle, and its queue empty: the person trains the units.
void castle_with_swords(ta::GameState& state) {
    for (ta::CostRecord& castle : state.military) {
        castle.value_d = kSkirmishCastleSwords;
        castle.value_e = 0;
        castle.value_f = 0;
        castle.slots = {};
    }
}

// Ware w lives in slot w - 2; its stock in bytes 12 and 13.
void store_swords(ta::GameState& state) {
    ta::WarehouseRecord& store = state.warehouses.front();
    auto& data = store.slots[kSampleSwords - 2].data;
    data[12] = static_cast<std::uint8_t>(kSkirmishStoreSwords);
    data[13] = static_cast<std::uint8_t>(kSkirmishStoreSwords >> 8);
}

void empty_ship(SampleGame& game) {
    ta::ShipRecord ship;
    ship.name = "Sturmvogel";
    ship.x = kSkirmishShipAt.first;
    ship.y = kSkirmishShipAt.second;
    ship.figure = kSampleSmallShip;
    ship.owner = 0;
    ship.id = kSkirmishShipId;
    game.ships.push_back(ship);
}

void rival_tower(SampleGame& game) {
    ta::Island& island = game.islands[kSecondIsland];
    island.layers.back().push_back(ta::IslandTile{kSampleTower, kSkirmishRivalTower.first,
                                                  kSkirmishRivalTower.second,
                                                  tile_bits(kSkirmishRival, kWesthafenCity)});
    ta::TowerRecord tower;
    tower.ref = tower_ref(island.header.number, kSkirmishRivalTower);
    tower.owner = kSkirmishRival;
    tower.value_6 = kSampleTowerFigure;
    game.state.towers.push_back(tower);
}

}  // namespace

void arm_skirmish(SampleGame& game) {
    if (game.islands.size() <= kSecondIsland || game.islands[kTownIsland].layers.empty() ||
        game.state.warehouses.empty()) {
        return;
    }
    castle_with_swords(game.state);
    store_swords(game.state);
    empty_ship(game);
    rival_tower(game);
}

}  // namespace halvwrite
