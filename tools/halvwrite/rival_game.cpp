/*
 * Builds a two-player game around one unsettled island and serialises it. The island is generated,
 * then planted; the players and ships are filled in next, tied together by the index constants
 * from the header. The general state is copied from the sample game and emptied of its towns,
 * while the rest is set here.
 */
#include "tools/halvwrite/rival_game.h"

#include <vector>

#include "tools/halvwrite/trouble_game.h"

namespace halvwrite {

namespace ta = tavro::assets;

namespace {

// Every plantation crop of the sample's climate, spices among them.
constexpr std::uint32_t kAllCrops = 0x7F;

// Neuland's ground: meadow where the island builder laid bare ground, and
// ripe trees over it in the forest; the coast stays as it is.
void plant_neuland(ta::Island& island) {
    // The island needs separate first and last layers: the loop below walks one while appending to
    // the other, and growing the vector being walked would invalidate the loop.
    std::vector<ta::IslandTile>& ground = island.layers.front();
    std::vector<ta::IslandTile>& buildings = island.layers.back();
    for (ta::IslandTile& tile : ground) {
        // This reads the old id, so it must come before the change to meadow. Ground at column 30,
        // row 18 also gets a tree; at column 31 it becomes meadow only.
        if (tile.id != kSampleGround) continue;
        tile.id = kSampleMeadow;
        if (tile.x <= kRivalForestRight && tile.y >= kRivalForestTop)
            buildings.push_back(ta::IslandTile{kSampleTreeRipe, tile.x, tile.y, kSampleNoOwner});
    }
}

ta::PlayerRecord rival_player(std::uint8_t kind, const char* name, std::uint8_t banner, std::int32_t gold) {
    ta::PlayerRecord p;
    p.kind = kind;
    p.name = name;
    p.byte_7 = banner;
    p.value_0 = static_cast<std::uint32_t>(gold);
    p.mission = 255;
    return p;
}

ta::ShipRecord rival_ship(const char* name, std::pair<std::uint16_t, std::uint16_t> at, std::uint16_t figure,
                          std::uint8_t owner, std::uint16_t id) {
    ta::ShipRecord ship;
    ship.name = name;
    ship.x = at.first;
    ship.y = at.second;
    ship.figure = figure;
    ship.owner = owner;
    ship.id = id;
    return ship;
}

}  // namespace

SampleGame rival_game() {
    SampleGame g;
    const auto [ix, iy] = kRivalIslandAt;
    g.islands.push_back(make_island(kRivalIsland, kRivalWidth, ix, iy, 0, 0, kRivalBayRight, kRivalBayTop,
                                    kRivalHeight - 1, 7, kRivalHeight));
    ta::Island& neuland = g.islands.front();
    neuland.header.fertility = kAllCrops;
    // One bit per player index: 1 << 0 | 1 << 1 gives 3, so both know the island.
    neuland.header.explored = 1u << kRivalPerson | 1u << kRivalComputer;
    plant_neuland(neuland);

    ta::PlayerRecord person = rival_player(0, "Ilse", 0, 2500);
    ta::PlayerRecord computer = rival_player(12, "Bertram", 1, kRivalGold);
    // At peace and trading with each other.
    person.per_player_a[kRivalComputer] = 3;
    person.per_player_c[kRivalComputer] = 3;
    computer.per_player_a[kRivalPerson] = 3;
    computer.per_player_c[kRivalPerson] = 3;
    person.per_player_a[kRivalPerson] = 3;
    computer.per_player_a[kRivalComputer] = 3;
    // The order must match kRivalPerson (0) and kRivalComputer (1), which index the per-player
    // tables and name the ships' owners.
    g.players = {person, computer};

    ta::ShipRecord anchored =
        rival_ship("Wellenreiter", kRivalPersonShipAt, kSampleSmallShip, kRivalPerson, kRivalPersonShipId);
    ta::ShipRecord settler =
        rival_ship("Seeadler", kRivalComputerShipAt, kSampleLargeShip, kRivalComputer, kRivalComputerShipId);
    // The amount is 20 * 32 = 640; the other holds keep their defaults.
    settler.cargo[0] = ta::ShipCargo{20000 + kSampleCloth, kRivalCloth, 0};
    g.ships = {anchored, settler};

    g.plan.islands = {ta::ScenarioPlan::Island{0, 0, 0, kRivalIsland, 0, 0, 0}};
    // A fixed sequence that wraps at 16 bits: 7, 40510, then 81013 - 65536 = 15477.
    for (std::size_t i = 0; i < g.random.size(); ++i) {
        g.random[i] = static_cast<std::uint16_t>((i * 40503u + 7) & 0xFFFF);
    }
    g.name = "Rival";
    g.header.mission_number = 0;
    g.header.players_max = 2;

    // The sample's timers over a world without towns; no pirate ship comes.
    g.state = sample_game().state;
    // The whole state has to be copied before the lists are cleared, or the copy would bring the
    // towns back. Whatever is not reset below keeps the sample's value.
    ta::GameState& s = g.state;
    s.cities.clear();
    s.warehouses.clear();
    s.productions.clear();
    s.houses.clear();
    s.animals.clear();
    s.soldiers.clear();
    s.growing.clear();
    s.consumption.clear();
    s.shipyards.clear();
    s.military.clear();
    s.towers.clear();
    s.flag_165 = 0;
    s.value_184 = 0;
    return g;
}

Bytes rival_scenario() {
    return game_bytes(rival_game(), true);
}

}  // namespace halvwrite
