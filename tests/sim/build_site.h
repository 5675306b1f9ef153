#pragma once

// The build check's island as a loaded game holds it, for carrying orders
// out: both Kontors with their production records, the cities with one
// resident class and its upgrade slots, and their land given to them as the
// editor gives it, so that no territory step takes it away. And the towns of
// every kind of owner side by side, for destruction and capture.

#include <cstdint>

#include "sim/world/world.h"
#include "tests/sim/construction_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

struct BuildSite : BuildWorld {
    BuildSite() {
        for (const TilePos at : {TilePos{3, 2}, TilePos{55, 2}}) {
            Production kontor;
            kontor.x = static_cast<std::uint16_t>(at.x);
            kontor.y = static_cast<std::uint16_t>(at.y);
            kontor.in_use = 1;
            kontor.on = 1;
            world.set_production(kontor);
        }
        for (City& city : world.cities) {
            city.residents.assign(1, 0);
            city.upgrade_slots.assign(2, City::UpgradeSlot{});
        }
        table.classes.resize(1);
        WorldIsland& island = world.islands[0];
        island.claims.reserve(island.map.cells.size());
        for (const MapCell& cell : island.map.cells) island.claims.push_back(cell.city);
    }
};

// The construction site with a town of every kind of owner; every city holds
// its land by the editor's claims. Players: 0 a person, 1 a computer, 2 a
// neutral town's, 3 natives, 4 pirates.
// - city 0 of player 0 on columns 0 to 11, rows 0 to 7: its Kontor at (4, 4),
//   whose territory reaches down into the neutral town;
// - city 1 of player 1, columns 12 to 17, rows 0 to 7: a Kontor at (13, 1)
//   that falls to the razed Kontor, houses at (13, 4) and (15, 4);
// - city 2 of the natives, columns 18 to 23, rows 0 to 7: its razed trading
//   post (its Kontor position) at (22, 1), a watch tower at (19, 1), a hut at
//   (19, 4) and a tavern at (21, 4);
// - city 3 of the neutral town, columns 0 to 11, rows 8 to 15: a house at
//   (3, 9) inside city 0's territory and one at (4, 13) half outside it.
struct Settlements : Site {
    static constexpr std::uint8_t kPerson = 0, kComputer = 1, kNeutral = 2, kNatives = 3, kPirates = 4;
    static constexpr std::uint8_t kHome = 0, kTown = 1, kVillage = 2, kNeutralTown = 3;
    static constexpr TilePos kHomeKontorAt{4, 4}, kTownKontorAt{13, 1}, kPost{22, 1};
    static constexpr TilePos kTower{19, 1}, kHut{19, 4}, kInn{21, 4};
    static constexpr TilePos kCoveredHouse{3, 9}, kEdgeHouse{4, 13};
    static constexpr std::uint8_t kNativeFaction = 3, kPirateFaction = 2;

    Settlements() {
        // Natives and pirates take no seat, as a loaded game has them.
        world.players.push_back(make_player(PlayerKind::nobody, kNativeFaction));
        world.players.push_back(make_player(PlayerKind::nobody, kPirateFaction));
        world.diplomacy.reset(world.players, world.factions);
        add_city(kHome, kPerson, kHomeKontorAt);
        add_city(kTown, kComputer, kTownKontorAt);
        add_city(kVillage, kNatives, kPost);
        add_city(kNeutralTown, kNeutral);
        own(0, 0, 11, 7, kHome);
        own(12, 0, 17, 7, kTown);
        own(18, 0, 23, 7, kVillage);
        own(0, 8, 11, 15, kNeutralTown);
        stand(kKontor, kHomeKontorAt.x, kHomeKontorAt.y, kHome);
        stand(kTownKontor, kTownKontorAt.x, kTownKontorAt.y, kTown);
        stand(kHouse, 13, 4, kTown);
        stand(kHouse, 15, 4, kTown);
        stand(kOutpost, kPost.x, kPost.y, kVillage);
        stand(kLookout, kTower.x, kTower.y, kVillage);
        stand(kNativeHut, kHut.x, kHut.y, kVillage);
        stand(kTavern, kInn.x, kInn.y, kVillage);
        stand(kHouse, kCoveredHouse.x, kCoveredHouse.y, kNeutralTown);
        stand(kHouse, kEdgeHouse.x, kEdgeHouse.y, kNeutralTown);
        std::vector<std::uint8_t>& claims = world.islands[0].claims;
        claims.clear();
        for (const MapCell& cell : map().cells) claims.push_back(cell.city);
    }
};

}  // namespace tavro::sim::fixture
