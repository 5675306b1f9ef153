#pragma once

// Small building tables, islands and worlds built in code for the simulation
// tests. The builders' bodies are in world_fixture.cpp, compiled once into the
// fixtures' library instead of in every batch of tests that uses them.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/paths/land_map.h"
#include "sim/world/tile_pos.h"
#include "sim/world/world.h"

namespace tavro::sim {

// Tiles and cells in test messages.
inline void PrintTo(const TilePos& tile, std::ostream* out) {
    *out << "(" << tile.x << ", " << tile.y << ")";
}

}  // namespace tavro::sim

namespace tavro::sim::fixture {

// Building kinds and production kinds the tests use, by the object tables'
// numbers.
inline constexpr std::int32_t kKindRoad = 1;        // STRASSE
inline constexpr std::int32_t kKindShoreWall = 5;   // MAUERSTRAND
inline constexpr std::int32_t kKindForest = 10;     // WALD
inline constexpr std::int32_t kKindGround = 11;     // BODEN
inline constexpr std::int32_t kKindRuin = 12;       // RUINE
inline constexpr std::int32_t kKindBuilding = 14;   // GEBAEUDE
inline constexpr std::int32_t kKindSea = 19;        // MEER
inline constexpr std::int32_t kProdWorkshop = 1;    // HANDWERK
inline constexpr std::int32_t kProdPlantation = 2;  // PLANTAGE
inline constexpr std::int32_t kProdLodge = 5;       // JAGDHAUS
inline constexpr std::int32_t kProdMarket = 7;      // MARKT
inline constexpr std::int32_t kProdKontor = 8;      // KONTOR
inline constexpr std::int32_t kProdRaw = 9;         // ROHSTOFF: ripe
inline constexpr std::int32_t kProdGrowing = 10;    // ROHSTWACHS: growing or withered
inline constexpr std::int32_t kProdHouse = 13;      // WOHNUNG
inline constexpr std::int32_t kProdChapel = 18;     // KAPELLE
inline constexpr std::int32_t kProdBathHouse = 20;  // BADEHAUS
inline constexpr std::int32_t kProdClinic = 22;     // KLINIK
inline constexpr std::int32_t kProdGallows = 25;    // GALGEN
inline constexpr std::int32_t kProdFireWell = 26;   // BRUNNEN

// A type of the given id, size, building kind and production kind.
assets::BuildingType building_type(std::uint32_t id, std::uint32_t size_x, std::uint32_t size_y,
                                   std::int32_t kind, std::int32_t production_kind = 0);

// A building table filled type by type; each type gets the next free sprites
// and the next record number unless it brings its own.
struct TableBuilder {
    assets::BuildingTable table;
    std::uint32_t next_gfx = 0;
    std::uint32_t next_record = 0;

    TableBuilder();
    // Goes on filling `base` after its last sprite and record.
    explicit TableBuilder(assets::BuildingTable base);

    // Adds the type and returns its id.
    std::uint32_t add(assets::BuildingType type);

    std::uint32_t add(std::uint32_t id, std::uint32_t size_x, std::uint32_t size_y,
                      std::int32_t kind = kKindGround, std::int32_t production_kind = 0,
                      std::uint8_t ware = 0);

    const assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }
};

// Ids of the standard table below.
inline constexpr std::uint32_t kGrass = 22722;   // 1 x 1 natural ground, the grass the game needs
inline constexpr std::uint32_t kSea = 20002;     // 1 x 1 sea inside an island (MEER)
inline constexpr std::uint32_t kRoad = 20003;    // 1 x 1 road, a settlement piece
inline constexpr std::uint32_t kHouse = 20004;   // 2 x 2 house of resident class 0
inline constexpr std::uint32_t kMarket = 20005;  // 3 x 2 market, no door
inline constexpr std::uint32_t kKontor = 20006;  // 2 x 2 Kontor, trade limits (2, 0)
inline constexpr std::uint32_t kCrater = 21108;  // 2 x 2 volcano crater
// A field crop of three consecutive records, and the plantation that farms it.
inline constexpr std::uint32_t kFieldGrowing = 20301;   // 4 stages in the cell's animation byte, class 0
inline constexpr std::uint32_t kFieldRipe = 20302;      // bears kCropWare
inline constexpr std::uint32_t kFieldWithered = 20303;  // 3 withering stages, class 2
inline constexpr std::uint32_t kPlantation = 20304;     // 2 x 2, radius 3
inline constexpr std::uint8_t kCropWare = 46;           // TABAKBAUM, farmed into TABAK (6)
// Forest: a tree that animates by itself and has no withered form.
inline constexpr std::uint32_t kTreeGrowing = 20311;  // 3 stages, class 5
inline constexpr std::uint32_t kTreeRipe = 20312;     // bears kTreeWare
inline constexpr std::uint8_t kTreeWare = 53;         // BAUM
inline constexpr std::uint32_t kWorkshop = 20321;     // 3 x 2 with a door
inline constexpr std::uint32_t kHouse2 = 20322;       // 2 x 2 house of resident class 1
inline constexpr std::uint32_t kChapel = 20323;       // 1 x 1
inline constexpr std::uint32_t kFireWell = 20324;     // 1 x 1
inline constexpr std::uint32_t kClinic = 20325;       // 2 x 2
inline constexpr std::uint32_t kLodge = 20326;        // 2 x 2 hunting lodge
// Ripe grass, which deer and grazers eat, follows its growing form.
inline constexpr std::uint32_t kYoungGrass = 20327;  // grass growing again
inline constexpr std::uint32_t kMeadow = 20328;      // 1 x 1 ripe grass, bears kGrassWare
inline constexpr std::uint8_t kGrassWare = 52;       // GRAS
inline constexpr std::uint32_t kBathHouse = 20329;   // 2 x 2, radius 6: keeps plagues off
inline constexpr std::uint32_t kGallows = 20330;     // 1 x 1, radius 6: keeps robbers off
// Houses of class 0 whose building costs pick the two rows of the fire table.
inline constexpr std::uint32_t kTimberHouse = 20332;  // 2 x 2, more wood than bricks
inline constexpr std::uint32_t kStoneHouse = 20333;   // 2 x 2, more bricks than wood
inline constexpr std::uint32_t kShoreWall = 20331;    // 1 x 1 wall on the beach
inline constexpr std::uint32_t kRuin = 22601;         // ruin kind 0, left by houses
inline constexpr std::uint32_t kFieldRuin = 22621;    // ruin kind 4, left by fields
// Ruins of the buildings' sizes and what comes down into them.
inline constexpr std::uint32_t kRuinShore = 22610;       // 1 x 1 beach piece of ruin kind 0
inline constexpr std::uint32_t kRuinLarge = 22611;       // 2 x 2 ruin kind 2, two variants a record apart
inline constexpr std::uint32_t kRuinLarge2 = 22612;      // its second variant
inline constexpr std::uint32_t kRuinLargeShore = 22620;  // 2 x 2 beach form of ruin kind 2
inline constexpr std::uint32_t kShipyard = 20341;        // 3 x 3, falls to nine pieces of ruin kind 0
inline constexpr std::uint32_t kCastle = 20342;          // 3 x 3 military building, leaves no ruin
inline constexpr std::uint32_t kTavern = 20343;          // 2 x 2 public building, ruin kind 2
inline constexpr std::uint32_t kLookout = 20344;         // 1 x 1 watch tower
inline constexpr std::uint32_t kOutpost = 20345;         // 2 x 2 Kontor that can be destroyed
inline constexpr std::uint32_t kNativeHut = 20346;       // 2 x 2 dwelling of natives, ruin kind 0
inline constexpr std::uint32_t kTownKontor = 20347;      // 2 x 2 Kontor that falls to the razed Kontor
inline constexpr std::uint32_t kKontorRuin = 22631;      // ruin kind 5: the razed Kontor, 2 x 2, destroy flag
inline constexpr std::uint32_t kHall = 20348;            // 3 x 3 workshop whose ruin has its size
inline constexpr std::uint32_t kRuinHall = 22636;        // ruin kind 6, 3 x 3
inline constexpr std::uint32_t kArchGate = 20349;        // 3 x 1 gate of a triumphal arch
inline constexpr std::int32_t kProdNativeHut = 31;       // PIRATWOHN
inline constexpr std::int32_t kProdArch = 29;            // TRIUMPH
inline constexpr std::int32_t kKindGateOfArch = 3;       // TOR
inline constexpr std::int32_t kProdShipyard = 14;        // WERFT
inline constexpr std::int32_t kProdMilitary = 15;        // MILITAR
inline constexpr std::int32_t kProdTavern = 17;          // WIRT
inline constexpr std::int32_t kProdLookout = 16;         // WACHTURM
inline constexpr std::int32_t kKindShoreRuin = 29;       // STRANDRUINE
inline constexpr std::uint8_t kTreasureWare = 58;        // a deposit of this ware is a treasure

assets::BuildingTable standard_table();

// The type of `id` in `table`, to change.
inline assets::BuildingType& type_of(assets::BuildingTable& table, std::uint32_t id) {
    return table.types[static_cast<std::size_t>(table.id_index[id - assets::id::kFirst])];
}

// An island of w x h cells at world cell (x, y), filled with one 1 x 1 type
// when one is given. Both copies of the header fields are set.
WorldIsland make_island(std::uint16_t number, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                        std::uint32_t h, const assets::BuildingType* fill = nullptr);

Player make_player(PlayerKind kind, std::uint8_t faction = 0, PlayerState state = PlayerState::active);

City make_city(std::uint16_t island, std::uint8_t number, std::uint8_t owner = 0);

// Ids of the path table: one type of each kind that walkers, carts, ships'
// carts and land units treat differently.
inline constexpr std::uint32_t kPathRoad = 20101;        // road, walk factor 32
inline constexpr std::uint32_t kPathSlowRoad = 20102;    // road, walk factor 48
inline constexpr std::uint32_t kPathFastRoad = 20103;    // road, walk factor 16
inline constexpr std::uint32_t kPathSquare = 20104;      // square
inline constexpr std::uint32_t kPathBridge = 20105;      // bridge
inline constexpr std::uint32_t kPathPier = 20106;        // pier
inline constexpr std::uint32_t kPathGate = 20107;        // 3 x 1 gate, its middle piece the passage
inline constexpr std::uint32_t kPathBareGround = 20108;  // bare ground
inline constexpr std::uint32_t kPathRuin = 20109;        // ruin
inline constexpr std::uint32_t kPathShoreRuin = 20110;   // ruin on the shore
inline constexpr std::uint32_t kPathSea = 20111;         // sea
inline constexpr std::uint32_t kPathSurf = 20112;        // surf
inline constexpr std::uint32_t kPathSurfCorner = 20113;  // surf corner
inline constexpr std::uint32_t kPathMouth = 20114;       // river mouth
inline constexpr std::uint32_t kPathWall = 20115;        // wall
inline constexpr std::uint32_t kPathShoreWall = 20116;   // wall on the shore
inline constexpr std::uint32_t kPathTower = 20117;       // tower: stops shots
inline constexpr std::uint32_t kPathShoreTower = 20118;  // tower on the shore
inline constexpr std::uint32_t kPathForest = 20119;      // forest ground
inline constexpr std::uint32_t kPathHouse = 20120;       // 2 x 2 building that stops shots
inline constexpr std::uint32_t kPathField = 20121;       // 2 x 2 building standing on ground pieces
inline constexpr std::uint32_t kPathWorkshop = 20122;    // 2 x 3 building of radius 4
inline constexpr std::uint32_t kPathFishery = 20123;     // catchment over water
inline constexpr std::uint32_t kPathWatchTower = 20124;  // catchment over water
inline constexpr std::uint32_t kPathBeach = 20125;       // beach: nobody walks on it
inline constexpr std::uint32_t kPathFastGround = 20126;  // bare ground, walk factor 16 for land units

// Building kinds by the object tables' numbers.
namespace path_kind {
inline constexpr std::int32_t kRoad = 1, kGate = 3, kWall = 4, kShoreWall = 5, kTower = 6, kShoreTower = 7,
                              kForest = 10, kBareGround = 11, kRuin = 12, kSquare = 13, kBuilding = 14,
                              kBridge = 18, kSea = 19, kSurf = 20, kSurfCorner = 21, kMouth = 22, kBeach = 23,
                              kShoreRuin = 29, kPier = 30;
}  // namespace path_kind

assets::BuildingTable path_table();

// A piece the painter lays: a building id and the owner of its cell.
struct Piece {
    std::uint32_t id = 0;
    std::uint8_t owner = 255;
};

// The characters of painted islands: lower case walkable land, '~' and its
// neighbours water, upper case what blocks; a space (or any character not
// listed) leaves the cell empty.
std::map<char, Piece> path_legend();

// Lays one 1 x 1 piece per character of `rows` on both layers of the map.
void paint(IslandMap& map, const assets::BuildingTable& table, const std::vector<std::string>& rows,
           const std::map<char, Piece>& legend = path_legend());

// An island painted from `rows` (all of one length) at world tile (x, y).
WorldIsland painted_island(std::uint16_t number, std::uint32_t x, std::uint32_t y,
                           const assets::BuildingTable& table, const std::vector<std::string>& rows);

// Islands painted side by side from world tile (2, 2) eastward, so that land
// continues from one to the next, with sea around them; two players, of whom
// player 1 keeps its gates closed.
struct LandWorld {
    assets::BuildingTable table = path_table();
    World world;

    LandWorld(std::uint32_t width, std::uint32_t height,
              const std::vector<std::vector<std::string>>& islands);

    LandMap view() const { return LandMap(world, table); }
    IslandMap& island(std::size_t i) { return world.islands[i].map; }
    assets::BuildingType& type(std::uint32_t id) { return type_of(table, id); }
};

}  // namespace tavro::sim::fixture

namespace tavro::sim::fixture {

// Building kinds of the build check, by the object tables' numbers (ground is
// 11; kKindShoreWall, 5, is the wall on the beach).
namespace build_kind {
inline constexpr std::int32_t kRoad = 1, kGate = 3, kWall = 4, kShoreWall = 5, kTower = 6, kForest = 10,
                              kGround = 11, kSquare = 13, kBuilding = 14, kRock = 15, kRiver = 16,
                              kBridge = 18, kSea = 19, kBeach = 23, kMouth = 24, kBeachCorner = 25,
                              kBeachHouse = 28, kPier = 30, kSlope = 31, kMine = 34, kHq = 35, kHarbour = 36,
                              kWaterMill = 37;
}  // namespace build_kind
inline constexpr std::int32_t kProdMine = 3;         // BERGWERK
inline constexpr std::int32_t kProdWatchTower = 16;  // WACHTURM

// Ids of the build table: the standard table and what building needs.
inline constexpr std::uint32_t kRoadB = 20403;        // a second road family, money 5
inline constexpr std::uint32_t kGate = 20404;         // 3 x 1
inline constexpr std::uint32_t kWallCheap = 20405;    // wall family of money 10, beach variant kWallBeach
inline constexpr std::uint32_t kWallDear = 20406;     // wall family of money 20
inline constexpr std::uint32_t kWallEqual = 20407;    // wall family of money 20
inline constexpr std::uint32_t kWallBeach = 20408;    // kWallCheap on the beach: kind 5, costs as kWallCheap
inline constexpr std::uint32_t kTower = 20409;        // 1 x 1
inline constexpr std::uint32_t kWatchTower = 20410;   // 1 x 1, radius 6
inline constexpr std::uint32_t kRock = 20411;         // FELS
inline constexpr std::uint32_t kSlope = 20412;        // HANG
inline constexpr std::uint32_t kMine = 20413;         // 1 x 1 on a slope, digs kOre
inline constexpr std::uint32_t kOreMountain = 20414;  // 2 x 2 on which an ore deposit lies
inline constexpr std::uint32_t kRiver = 20415;        // FLUSS
inline constexpr std::uint32_t kMill = 20416;         // 2 x 2 water mill
inline constexpr std::uint32_t kBridge = 20417;
inline constexpr std::uint32_t kBeach = 20418;        // STRAND
inline constexpr std::uint32_t kBeachCorner = 20419;  // STRANDECKA
inline constexpr std::uint32_t kMouth = 20420;        // a river mouth on the beach, for the ground layer
inline constexpr std::uint32_t kPier = 20421;
inline constexpr std::uint32_t kPier2 = 20422;
inline constexpr std::uint32_t kHarbour = 20423;     // 2 x 2
inline constexpr std::uint32_t kBeachHouse = 20424;  // 1 x 1
inline constexpr std::uint32_t kHq = 20425;          // 3 x 3 Kontor: place flag, upgradable, destroyable
inline constexpr std::uint32_t kHqBeach = 20426;     // its beach variant
inline constexpr std::uint32_t kHqMouth = 20427;     // its mouth variant
inline constexpr std::uint32_t kHq2 = 20428;         // the upgraded Kontor, 3 x 3
inline constexpr std::uint32_t kHqBig = 20429;       // an upgrade of another size, 4 x 3
inline constexpr std::uint32_t kFishery = 20430;     // 2 x 2 with the beach flag
inline constexpr std::uint32_t kHouseB = 20431;     // 2 x 2 house with a door: money 100, 2 t tools, 3 t wood
inline constexpr std::uint32_t kPalace = 20432;     // unlock level 11
inline constexpr std::uint32_t kCathedral = 20433;  // 12
inline constexpr std::uint32_t kArch = 20434;       // 13
inline constexpr std::uint32_t kMonument = 20435;   // 14
inline constexpr std::uint32_t kCannonTower = 20436;  // 1 x 1 costing one ton of cannons
inline constexpr std::uint32_t kBrickHouse = 20437;   // 1 x 1 costing one ton of bricks
inline constexpr std::uint32_t kForester = 20438;     // 2 x 2, radius 3, plants kPine
inline constexpr std::uint32_t kPine = 20441;         // growing tree (kind 10) with 2 variants
inline constexpr std::uint32_t kPineRipe = 20442;
inline constexpr std::uint32_t kPine2 = 20443;  // its second variant
inline constexpr std::uint32_t kPine2Ripe = 20444;
inline constexpr std::uint32_t kPalm = 20445;  // the pine of the south
inline constexpr std::uint32_t kPalmRipe = 20446;
inline constexpr std::uint8_t kOre = 25;  // the ware kMine digs

assets::BuildingTable build_table();

}  // namespace tavro::sim::fixture

namespace tavro::sim::fixture {

// One island of 64 x 40 tiles (index 0, number 3, southern bit clear) at world
// tile (10, 10) for the build check, on the build table:
// - column 0 sea, column 1 beach with a river mouth under (1, 20);
// - city 0 of player 0 on columns 1 to 50, rows 0 to 35, with its Kontor at
//   (3, 2); city 1 of player 1 on columns 54 to 63, rows 0 to 35, with a
//   destroyable Kontor at (55, 2) and nothing to defend it;
// - rock at (40, 30); an ore mountain at (44, 30) on the island's ore deposit;
//   slopes at (41, 30), (46, 30), (50, 30) and (41, 32) between rocks at
//   (40, 32) and (42, 32); river in column 33, rows 5 to 15;
// - a unit of player 0 on tile (20, 20) and one of player 1 on (40, 20); the
//   two players are at war;
// - player 0 (person, 1000 gold, levels 1 to 14 open) with ship 10 at island
//   tile (2, 5) holding 5 t tools; city 0 stores 10 t tools and 10 t wood;
//   player 1 a computer; player 2 a neutral faction's.
struct BuildWorld {
    static constexpr std::int32_t kWidth = 64;
    static constexpr std::int32_t kHeight = 40;
    static constexpr std::uint32_t kOriginX = 10;
    static constexpr std::uint32_t kOriginY = 10;
    static constexpr std::uint32_t kShip = 10;

    assets::BuildingTable table = build_table();
    World world{256, 256};

    BuildWorld();

    // A unit standing in the middle of an island tile.
    void add_unit(std::uint8_t owner, std::int32_t x, std::int32_t y);

    IslandMap& map() { return world.islands[0].map; }
    assets::BuildingType& type(std::uint32_t id) { return type_of(table, id); }
};

}  // namespace tavro::sim::fixture
