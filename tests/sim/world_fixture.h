#pragma once

// Small building tables, islands and worlds built in code for the simulation
// tests.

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
inline assets::BuildingType building_type(std::uint32_t id, std::uint32_t size_x, std::uint32_t size_y,
                                          std::int32_t kind, std::int32_t production_kind = 0) {
    assets::BuildingType type;
    type.id = id;
    type.size_x = size_x;
    type.size_y = size_y;
    type.kind = kind;
    type.production_kind = production_kind;
    return type;
}

// A building table filled type by type; each type gets the next free sprites
// and the next record number unless it brings its own.
struct TableBuilder {
    assets::BuildingTable table;
    std::uint32_t next_gfx = 0;
    std::uint32_t next_record = 0;

    TableBuilder() { table.id_index.assign(assets::id::kLast - assets::id::kFirst + 1, -1); }
    // Goes on filling `base` after its last sprite and record.
    explicit TableBuilder(assets::BuildingTable base)
        : table(std::move(base)),
          next_gfx(static_cast<std::uint32_t>(table.sprite_owner.size())),
          next_record(table.types.back().record + 1) {}

    // Adds the type and returns its id.
    std::uint32_t add(assets::BuildingType type) {
        type.gfx = next_gfx;
        if (type.record == 0) {
            type.record = next_record;
        }
        next_record = type.record + 1;
        const auto index = static_cast<std::int32_t>(table.types.size());
        const std::uint32_t sprites = type.size_x * type.size_y;
        next_gfx += sprites;
        table.sprite_owner.resize(next_gfx, -1);
        for (std::uint32_t s = 0; s < sprites; ++s) {
            table.sprite_owner[type.gfx + s] = index;
        }
        if (table.record_index.size() <= type.record) {
            table.record_index.resize(type.record + 1, -1);
        }
        table.record_index[type.record] = index;
        if (table.id_index[type.id - assets::id::kFirst] < 0) {
            table.id_index[type.id - assets::id::kFirst] = index;
        }
        table.types.push_back(type);
        return type.id;
    }

    std::uint32_t add(std::uint32_t id, std::uint32_t size_x, std::uint32_t size_y,
                      std::int32_t kind = kKindGround, std::int32_t production_kind = 0,
                      std::uint8_t ware = 0) {
        assets::BuildingType type = building_type(id, size_x, size_y, kind, production_kind);
        type.ware = ware;
        return add(type);
    }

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

inline assets::BuildingTable standard_table() {
    TableBuilder builder;
    builder.add(kGrass, 1, 1, kKindGround);
    builder.add(kSea, 1, 1, kKindSea);
    builder.add(kRoad, 1, 1, kKindRoad);
    builder.add(kHouse, 2, 2, kKindBuilding, kProdHouse);
    builder.table.types.back().ruin = 0;
    builder.add(kMarket, 3, 2, kKindBuilding, kProdMarket);
    assets::BuildingType kontor = building_type(kKontor, 2, 2, kKindBuilding, kProdKontor);
    kontor.max_ware = {2, 0};
    builder.add(kontor);
    builder.add(kCrater, 2, 2, 40);

    const auto crop = [](std::uint32_t id, std::int32_t kind, std::int32_t production_kind,
                         std::uint32_t stages, std::int32_t anim_time, std::uint8_t growth_class) {
        assets::BuildingType type;
        type.id = id;
        type.kind = kind;
        type.production_kind = production_kind;
        type.anim_count = stages;
        type.anim_time = anim_time;
        type.growth_class = growth_class;
        type.ruin = 4;
        return type;
    };
    builder.add(crop(kFieldGrowing, kKindBuilding, kProdGrowing, 4, 0, 0));
    assets::BuildingType ripe = crop(kFieldRipe, kKindBuilding, kProdRaw, 1, 0, 0);
    ripe.ware = kCropWare;
    builder.add(ripe);
    assets::BuildingType withered = crop(kFieldWithered, kKindBuilding, kProdGrowing, 3, 0, 2);
    withered.dry_flag = true;
    builder.add(withered);
    assets::BuildingType plantation = building_type(kPlantation, 2, 2, kKindBuilding, kProdPlantation);
    plantation.ware = 6;
    plantation.raw = kCropWare;
    plantation.radius = 3;
    builder.add(plantation);

    builder.add(crop(kTreeGrowing, kKindForest, kProdGrowing, 3, 150, 5));
    assets::BuildingType tree = crop(kTreeRipe, kKindForest, kProdRaw, 1, 0, 0);
    tree.ware = kTreeWare;
    builder.add(tree);

    assets::BuildingType workshop = building_type(kWorkshop, 3, 2, kKindBuilding, kProdWorkshop);
    workshop.door_flag = true;
    builder.add(workshop);
    assets::BuildingType house2 = building_type(kHouse2, 2, 2, kKindBuilding, kProdHouse);
    house2.resident_class = 1;
    house2.ruin = 0;
    builder.add(house2);
    builder.add(kChapel, 1, 1, kKindBuilding, kProdChapel);
    builder.add(kFireWell, 1, 1, kKindBuilding, kProdFireWell);
    builder.add(kClinic, 2, 2, kKindBuilding, kProdClinic);
    builder.add(kLodge, 2, 2, kKindBuilding, kProdLodge);
    builder.add(kShoreWall, 1, 1, kKindShoreWall);
    builder.add(kRuin, 1, 1, kKindRuin);
    builder.add(kFieldRuin, 1, 1, kKindRuin);

    builder.add(kRuinShore, 1, 1, kKindShoreRuin);
    assets::BuildingType large_ruin = building_type(kRuinLarge, 2, 2, kKindRuin);
    large_ruin.edge_count = 2;
    large_ruin.edge_add = 1;
    builder.add(large_ruin);
    builder.add(kRuinLarge2, 2, 2, kKindRuin);
    builder.add(kRuinLargeShore, 2, 2, kKindShoreRuin);
    const auto building = [&builder](std::uint32_t id, std::uint32_t side, std::int32_t production_kind,
                                     std::uint8_t ruin) {
        assets::BuildingType type = building_type(id, side, side, kKindBuilding, production_kind);
        type.ruin = ruin;
        builder.add(type);
    };
    building(kShipyard, 3, kProdShipyard, 0);
    building(kCastle, 3, kProdMilitary, 255);
    building(kTavern, 2, kProdTavern, 2);
    building(kLookout, 1, kProdLookout, 255);
    building(kOutpost, 2, kProdKontor, 255);
    builder.table.types.back().destroy_flag = true;
    building(kNativeHut, 2, kProdNativeHut, 0);
    building(kTownKontor, 2, kProdKontor, 5);
    building(kKontorRuin, 2, kProdKontor, 255);
    builder.table.types.back().kind = kKindRuin;
    builder.table.types.back().destroy_flag = true;
    building(kHall, 3, kProdWorkshop, 6);
    builder.add(kRuinHall, 3, 3, kKindRuin);
    builder.add(kArchGate, 3, 1, kKindGateOfArch, kProdArch);

    assets::BuildingType young_grass = building_type(kYoungGrass, 1, 1, kKindGround, kProdGrowing);
    builder.add(young_grass);
    assets::BuildingType meadow = building_type(kMeadow, 1, 1, kKindGround, kProdRaw);
    meadow.ware = kGrassWare;
    builder.add(meadow);
    const auto service = [&builder](std::uint32_t id, std::uint32_t side, std::int32_t production_kind) {
        assets::BuildingType type = building_type(id, side, side, kKindBuilding, production_kind);
        type.radius = 6;
        builder.add(type);
    };
    service(kBathHouse, 2, kProdBathHouse);
    service(kGallows, 1, kProdGallows);
    const auto house = [&builder](std::uint32_t id, std::uint32_t wood, std::uint32_t bricks) {
        assets::BuildingType type = building_type(id, 2, 2, kKindBuilding, kProdHouse);
        type.ruin = 0;
        type.cost_wood = wood;
        type.cost_bricks = bricks;
        builder.add(type);
    };
    house(kTimberHouse, 2 * 32, 32);
    house(kStoneHouse, 32, 2 * 32);
    return builder.table;
}

// The type of `id` in `table`, to change.
inline assets::BuildingType& type_of(assets::BuildingTable& table, std::uint32_t id) {
    return table.types[static_cast<std::size_t>(table.id_index[id - assets::id::kFirst])];
}

// An island of w x h cells at world cell (x, y), filled with one 1 x 1 type
// when one is given. Both copies of the header fields are set.
inline WorldIsland make_island(std::uint16_t number, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                               std::uint32_t h, const assets::BuildingType* fill = nullptr) {
    WorldIsland island;
    island.number = number;
    island.width = static_cast<std::uint16_t>(w);
    island.height = static_cast<std::uint16_t>(h);
    island.header().x = static_cast<std::uint16_t>(x);
    island.header().y = static_cast<std::uint16_t>(y);
    island.x = x;
    island.y = y;
    island.map = IslandMap(w, h);
    if (fill != nullptr) {
        for (std::uint32_t row = 0; row < h; ++row) {
            for (std::uint32_t col = 0; col < w; ++col) {
                (void)island.map.load(*fill, static_cast<std::int32_t>(col), static_cast<std::int32_t>(row),
                                      0, 0, 255, 255, true, 0);
            }
        }
    }
    return island;
}

inline Player make_player(PlayerKind kind, std::uint8_t faction = 0,
                          PlayerState state = PlayerState::active) {
    Player player;
    player.kind = kind;
    player.faction = faction;
    player.state = state;
    return player;
}

inline City make_city(std::uint16_t island, std::uint8_t number, std::uint8_t owner = 0) {
    City city;
    city.island = island;
    city.number = number;
    city.owner = owner;
    return city;
}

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

inline assets::BuildingTable path_table() {
    TableBuilder builder;
    const auto add = [&builder](std::uint32_t id, std::uint32_t w, std::uint32_t h, std::int32_t kind,
                                std::uint8_t factor = 32, bool no_shot = false,
                                std::int32_t production_kind = 0, std::uint8_t radius = 0) {
        assets::BuildingType type = building_type(id, w, h, kind, production_kind);
        type.walk_speed = {factor, factor, factor, factor};
        type.no_shot_flag = no_shot;
        type.radius = radius;
        builder.add(type);
    };
    add(kPathRoad, 1, 1, path_kind::kRoad);
    add(kPathSlowRoad, 1, 1, path_kind::kRoad, 48);
    add(kPathFastRoad, 1, 1, path_kind::kRoad, 16);
    add(kPathSquare, 1, 1, path_kind::kSquare);
    add(kPathBridge, 1, 1, path_kind::kBridge);
    add(kPathPier, 1, 1, path_kind::kPier);
    add(kPathGate, 3, 1, path_kind::kGate);
    add(kPathBareGround, 1, 1, path_kind::kBareGround);
    add(kPathRuin, 1, 1, path_kind::kRuin);
    add(kPathShoreRuin, 1, 1, path_kind::kShoreRuin);
    add(kPathSea, 1, 1, path_kind::kSea);
    add(kPathSurf, 1, 1, path_kind::kSurf);
    add(kPathSurfCorner, 1, 1, path_kind::kSurfCorner);
    add(kPathMouth, 1, 1, path_kind::kMouth);
    add(kPathWall, 1, 1, path_kind::kWall, 32, true);
    add(kPathShoreWall, 1, 1, path_kind::kShoreWall, 32, true);
    add(kPathTower, 1, 1, path_kind::kTower, 32, true, 0, 6);
    add(kPathShoreTower, 1, 1, path_kind::kShoreTower, 32, true, 0, 6);
    add(kPathForest, 1, 1, path_kind::kForest);
    add(kPathHouse, 2, 2, path_kind::kBuilding, 32, true, kProdHouse, 5);
    add(kPathField, 2, 2, path_kind::kBuilding, 32, false, 2, 3);
    add(kPathWorkshop, 2, 3, path_kind::kBuilding, 32, false, 1, 4);
    add(kPathFishery, 1, 1, path_kind::kBuilding, 32, false, 6, 8);
    add(kPathWatchTower, 1, 1, path_kind::kBuilding, 32, true, 16, 8);
    add(kPathBeach, 1, 1, path_kind::kBeach);
    add(kPathFastGround, 1, 1, path_kind::kBareGround, 16);
    type_of(builder.table, kPathField).ground_flag = true;
    return builder.table;
}

// A piece the painter lays: a building id and the owner of its cell.
struct Piece {
    std::uint32_t id = 0;
    std::uint8_t owner = 255;
};

// The characters of painted islands: lower case walkable land, '~' and its
// neighbours water, upper case what blocks; a space (or any character not
// listed) leaves the cell empty.
inline std::map<char, Piece> path_legend() {
    return {
        {'r', {kPathRoad}},         {'s', {kPathSlowRoad}},   {'f', {kPathFastRoad}},   {'q', {kPathSquare}},
        {'b', {kPathBridge}},       {'p', {kPathPier}},       {'g', {kPathBareGround}}, {'u', {kPathRuin}},
        {'v', {kPathShoreRuin}},    {'h', {kPathFastGround}}, {'~', {kPathSea}},        {'w', {kPathSurf}},
        {'c', {kPathSurfCorner}},   {'m', {kPathMouth}},      {'A', {kPathWall, 0}},    {'B', {kPathWall, 1}},
        {'C', {kPathShoreWall, 1}}, {'T', {kPathTower, 0}},   {'F', {kPathForest}},     {'E', {kPathBeach}},
    };
}

// Lays one 1 x 1 piece per character of `rows` on both layers of the map.
inline void paint(IslandMap& map, const assets::BuildingTable& table, const std::vector<std::string>& rows,
                  const std::map<char, Piece>& legend = path_legend()) {
    for (std::size_t y = 0; y < rows.size() && y < map.height; ++y) {
        for (std::size_t x = 0; x < rows[y].size() && x < map.width; ++x) {
            const auto found = legend.find(rows[y][x]);
            if (found == legend.end()) {
                continue;
            }
            (void)map.load(*table.by_id(found->second.id), static_cast<std::int32_t>(x),
                           static_cast<std::int32_t>(y), 0, 0, found->second.owner, 255, true, 0);
        }
    }
}

// An island painted from `rows` (all of one length) at world tile (x, y).
inline WorldIsland painted_island(std::uint16_t number, std::uint32_t x, std::uint32_t y,
                                  const assets::BuildingTable& table, const std::vector<std::string>& rows) {
    WorldIsland island =
        make_island(number, x, y, rows.empty() ? 0 : static_cast<std::uint32_t>(rows[0].size()),
                    static_cast<std::uint32_t>(rows.size()));
    paint(island.map, table, rows);
    return island;
}

// Islands painted side by side from world tile (2, 2) eastward, so that land
// continues from one to the next, with sea around them; two players, of whom
// player 1 keeps its gates closed.
struct LandWorld {
    assets::BuildingTable table = path_table();
    World world;

    LandWorld(std::uint32_t width, std::uint32_t height, const std::vector<std::vector<std::string>>& islands)
        : world(width, height) {
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::computer)};
        world.players[1].gates_closed() = 1;
        std::uint32_t x = 2;
        for (const auto& rows : islands) {
            const auto number = static_cast<std::uint16_t>(world.islands.size() + 1);
            (void)world.add_island(painted_island(number, x, 2, table, rows), &table);
            x += static_cast<std::uint32_t>(rows[0].size());
        }
    }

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

inline assets::BuildingTable build_table() {
    TableBuilder builder(standard_table());
    // The families of connecting pieces and Kontors name their own record.
    const auto family = [&builder](assets::BuildingType type) {
        type.cross_base = static_cast<std::int32_t>(builder.next_record);
        return builder.add(type);
    };
    assets::BuildingType& road = type_of(builder.table, kRoad);
    road.cross_base = static_cast<std::int32_t>(road.record);

    assets::BuildingType road_b = building_type(kRoadB, 1, 1, build_kind::kRoad);
    road_b.cost_money = 5;
    family(road_b);
    builder.add(building_type(kGate, 3, 1, build_kind::kGate));
    assets::BuildingType wall = building_type(kWallCheap, 1, 1, build_kind::kWall);
    wall.cost_money = 10;
    wall.beach_offset = 3;  // kWallBeach
    family(wall);
    wall = building_type(kWallDear, 1, 1, build_kind::kWall);
    wall.cost_money = 20;
    family(wall);
    wall = building_type(kWallEqual, 1, 1, build_kind::kWall);
    wall.cost_money = 20;
    family(wall);
    wall = building_type(kWallBeach, 1, 1, build_kind::kShoreWall);
    wall.variant_base = static_cast<std::int32_t>(builder.next_record - 3);
    family(wall);
    builder.add(building_type(kTower, 1, 1, build_kind::kTower));
    assets::BuildingType watch = building_type(kWatchTower, 1, 1, build_kind::kBuilding, kProdWatchTower);
    watch.radius = 6;
    builder.add(watch);
    builder.add(building_type(kRock, 1, 1, build_kind::kRock));
    builder.add(building_type(kSlope, 1, 1, build_kind::kSlope));
    assets::BuildingType mine = building_type(kMine, 1, 1, build_kind::kMine, kProdMine);
    mine.ware = kOre;
    builder.add(mine);
    builder.add(building_type(kOreMountain, 2, 2, build_kind::kRock));
    builder.add(building_type(kRiver, 1, 1, build_kind::kRiver));
    builder.add(building_type(kMill, 2, 2, build_kind::kWaterMill, kProdWorkshop));
    assets::BuildingType bridge = building_type(kBridge, 1, 1, build_kind::kBridge);
    family(bridge);
    builder.add(building_type(kBeach, 1, 1, build_kind::kBeach));
    builder.add(building_type(kBeachCorner, 1, 1, build_kind::kBeachCorner));
    builder.add(building_type(kMouth, 1, 1, build_kind::kMouth));
    builder.add(building_type(kPier, 1, 1, build_kind::kPier));
    builder.add(building_type(kPier2, 1, 1, build_kind::kPier));
    builder.add(building_type(kHarbour, 2, 2, build_kind::kHarbour));
    builder.add(building_type(kBeachHouse, 1, 1, build_kind::kBeachHouse));

    const std::uint32_t hq_record = builder.next_record;
    assets::BuildingType hq = building_type(kHq, 3, 3, build_kind::kHq, kProdKontor);
    hq.place_flag = true;
    hq.upgrade_flag = true;
    hq.destroy_flag = true;
    hq.beach_offset = 1;
    hq.cost_money = 500;
    hq.cost_tools = 3 * 32;
    hq.cost_wood = 4 * 32;
    hq.max_ware = {2, 0};
    hq.cross_base = static_cast<std::int32_t>(hq_record);
    builder.add(hq);
    assets::BuildingType hq_beach = hq;
    hq_beach.id = kHqBeach;
    hq_beach.record = 0;
    hq_beach.beach_offset = 0;
    hq_beach.mouth_offset = 1;
    hq_beach.cost_money = 1;  // never read: it costs as its base
    hq_beach.variant_base = static_cast<std::int32_t>(hq_record);
    builder.add(hq_beach);
    assets::BuildingType hq_mouth = hq_beach;
    hq_mouth.id = kHqMouth;
    hq_mouth.mouth_offset = 0;
    builder.add(hq_mouth);
    assets::BuildingType hq2 = hq;
    hq2.id = kHq2;
    hq2.beach_offset = 0;
    hq2.destroy_flag = false;
    hq2.cost_money = 700;
    builder.add(hq2);
    assets::BuildingType big = hq2;
    big.id = kHqBig;
    big.size_x = 4;
    builder.add(big);

    assets::BuildingType fishery = building_type(kFishery, 2, 2, build_kind::kBuilding, 6);
    fishery.beach_flag = true;
    builder.add(fishery);
    assets::BuildingType house = building_type(kHouseB, 2, 2, build_kind::kBuilding, kProdHouse);
    house.door_flag = true;
    house.cost_money = 100;
    house.cost_tools = 2 * 32;
    house.cost_wood = 3 * 32;
    builder.add(house);
    std::uint8_t level = 11;
    for (std::uint32_t id : {kPalace, kCathedral, kArch, kMonument}) {
        assets::BuildingType unique = building_type(id, 1, 1, build_kind::kBuilding);
        unique.unlock_level = level++;
        builder.add(unique);
    }
    assets::BuildingType cannon_tower = building_type(kCannonTower, 1, 1, build_kind::kBuilding);
    cannon_tower.cost_cannons = 32;
    builder.add(cannon_tower);
    assets::BuildingType brick_house = building_type(kBrickHouse, 1, 1, build_kind::kBuilding);
    brick_house.cost_bricks = 32;
    builder.add(brick_house);
    assets::BuildingType forester = building_type(kForester, 2, 2, build_kind::kBuilding, kProdPlantation);
    forester.raw = kTreeWare;
    forester.ware = 23;
    forester.radius = 3;
    builder.add(forester);

    // Pines: two variants two records apart, and the palm four records on.
    builder.next_record += 2;
    const auto tree = [&builder](std::uint32_t id, std::int32_t production_kind, std::uint16_t variants) {
        assets::BuildingType t;
        t.id = id;
        t.kind = build_kind::kForest;
        t.production_kind = production_kind;
        t.ware = production_kind == kProdRaw ? kTreeWare : 0;
        t.edge_count = variants;
        t.edge_add = 2;
        builder.add(t);
    };
    tree(kPine, kProdGrowing, 2);
    tree(kPineRipe, kProdRaw, 0);
    tree(kPine2, kProdGrowing, 0);
    tree(kPine2Ripe, kProdRaw, 0);
    tree(kPalm, kProdGrowing, 0);
    tree(kPalmRipe, kProdRaw, 0);

    // Unlock levels up to 14.
    builder.table.levels.resize(14);
    return builder.table;
}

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

    BuildWorld() {
        WorldIsland island = make_island(3, kOriginX, kOriginY, kWidth, kHeight, table.by_id(kGrass));
        IslandMap& map = island.map;
        const auto lay = [&](std::uint32_t id, std::int32_t x, std::int32_t y, bool ground = true) {
            (void)map.load(*table.by_id(id), x, y, 0, 0, 255, 255, ground, 0);
        };
        for (std::int32_t y = 0; y < kHeight; ++y) {
            lay(kSea, 0, y);
            lay(kBeach, 1, y);
        }
        lay(kMouth, 1, 20);
        lay(kBeach, 1, 20, false);
        lay(kRock, 40, 30);
        lay(kOreMountain, 44, 30);
        for (const TilePos slope : {TilePos{41, 30}, TilePos{46, 30}, TilePos{50, 30}, TilePos{41, 32}}) {
            lay(kSlope, slope.x, slope.y);
        }
        lay(kRock, 40, 32);
        lay(kRock, 42, 32);
        for (std::int32_t y = 5; y <= 15; ++y) lay(kRiver, 33, y);
        assets::IslandHeader::Deposit ore;
        ore.kind = kOre;
        ore.x = 44;
        ore.y = 30;
        island.deposits.push_back(ore);
        for (std::uint32_t y = 0; y <= 35; ++y) {
            for (std::uint32_t x = 1; x < static_cast<std::uint32_t>(kWidth); ++x) {
                MapCell& cell = map.cell(x, y);
                if (x <= 50) {
                    cell.city = 0;
                    cell.owner = 0;
                } else if (x >= 54) {
                    cell.city = 1;
                    cell.owner = 1;
                }
            }
        }
        (void)map.build(*table.by_id(kHq), 3, 2, 0, 0, 0, 0);
        (void)map.build(*table.by_id(kHq), 55, 2, 0, 0, 1, 1);
        (void)world.add_island(island, &table);

        world.set_factions(base_factions());
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::computer),
                         make_player(PlayerKind::computer, 4)};
        for (Player& p : world.players) {
            p.gold = 1000;
            p.unlocked[0] = (1u << 14) - 1;
        }
        world.diplomacy.resize(3);
        world.diplomacy.relation(0, 1).peace = treaty_none;
        world.diplomacy.relation(1, 0).peace = treaty_none;

        City home = make_city(0, 0, 0);
        home.stock.assign(30, 0);
        home.stock[table.tools_ware] = 10 * 32;
        home.stock[table.wood_ware] = 10 * 32;
        home.kontor_x = 3;
        home.kontor_y = 2;
        world.add_city(home);
        City other = make_city(0, 1, 1);
        other.kontor_x = 55;
        other.kontor_y = 2;
        world.add_city(other);

        Ship ship;
        ship.id = kShip;
        ship.owner = 0;
        ship.x = static_cast<std::uint16_t>(kOriginX + 2);
        ship.y = static_cast<std::uint16_t>(kOriginY + 5);
        ship.cargo.push_back(CargoSlot{table.tools_ware, 5 * 32, 0, 0});
        world.add_ship(ship);

        add_unit(0, 20, 20);
        add_unit(1, 40, 20);
    }

    // A unit standing in the middle of an island tile.
    void add_unit(std::uint8_t owner, std::int32_t x, std::int32_t y) {
        Soldier unit;
        unit.owner = owner;
        unit.island = 0;
        unit.x = static_cast<std::int32_t>((kOriginX + x) * 4096 + 2048);
        unit.y = static_cast<std::int32_t>((kOriginY + y) * 4096 + 2048);
        world.add_soldier(unit);
    }

    IslandMap& map() { return world.islands[0].map; }
    assets::BuildingType& type(std::uint32_t id) { return type_of(table, id); }
};

}  // namespace tavro::sim::fixture
