#pragma once

// Small building tables, islands and worlds built in code for the simulation
// tests.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "sim/land_map.h"
#include "sim/tile_pos.h"
#include "sim/world.h"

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
inline constexpr std::int32_t kProdClinic = 22;     // KLINIK
inline constexpr std::int32_t kProdFireWell = 26;   // BRUNNEN

// A building table filled type by type; each type gets the next free sprites
// and the next record number unless it brings its own.
struct TableBuilder {
    assets::BuildingTable table;
    std::uint32_t next_gfx = 0;
    std::uint32_t next_record = 0;

    TableBuilder() { table.id_index.assign(assets::id::kLast - assets::id::kFirst + 1, -1); }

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
        assets::BuildingType type;
        type.id = id;
        type.size_x = size_x;
        type.size_y = size_y;
        type.kind = kind;
        type.production_kind = production_kind;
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
inline constexpr std::uint32_t kShoreWall = 20331;    // 1 x 1 wall on the beach
inline constexpr std::uint32_t kRuin = 22601;         // ruin kind 0, left by houses
inline constexpr std::uint32_t kFieldRuin = 22621;    // ruin kind 4, left by fields

inline assets::BuildingTable standard_table() {
    TableBuilder builder;
    builder.add(kGrass, 1, 1, kKindGround);
    builder.add(kSea, 1, 1, kKindSea);
    builder.add(kRoad, 1, 1, kKindRoad);
    builder.add(kHouse, 2, 2, kKindBuilding, kProdHouse);
    builder.table.types.back().ruin = 0;
    builder.add(kMarket, 3, 2, kKindBuilding, kProdMarket);
    assets::BuildingType kontor;
    kontor.id = kKontor;
    kontor.size_x = 2;
    kontor.size_y = 2;
    kontor.kind = kKindBuilding;
    kontor.production_kind = kProdKontor;
    kontor.max_ware = {2, 0};
    builder.add(kontor);
    builder.add(kCrater, 2, 2, 40);

    const auto crop = [&builder](std::uint32_t id, std::int32_t kind, std::int32_t production_kind,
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
    assets::BuildingType plantation;
    plantation.id = kPlantation;
    plantation.size_x = 2;
    plantation.size_y = 2;
    plantation.kind = kKindBuilding;
    plantation.production_kind = kProdPlantation;
    plantation.ware = 6;
    plantation.raw = kCropWare;
    plantation.radius = 3;
    builder.add(plantation);

    builder.add(crop(kTreeGrowing, kKindForest, kProdGrowing, 3, 150, 5));
    assets::BuildingType tree = crop(kTreeRipe, kKindForest, kProdRaw, 1, 0, 0);
    tree.ware = kTreeWare;
    builder.add(tree);

    assets::BuildingType workshop;
    workshop.id = kWorkshop;
    workshop.size_x = 3;
    workshop.size_y = 2;
    workshop.kind = kKindBuilding;
    workshop.production_kind = kProdWorkshop;
    workshop.door_flag = true;
    builder.add(workshop);
    assets::BuildingType house2;
    house2.id = kHouse2;
    house2.size_x = 2;
    house2.size_y = 2;
    house2.kind = kKindBuilding;
    house2.production_kind = kProdHouse;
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
    return builder.table;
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
        assets::BuildingType type;
        type.id = id;
        type.size_x = w;
        type.size_y = h;
        type.kind = kind;
        type.walk_speed = {factor, factor, factor, factor};
        type.no_shot_flag = no_shot;
        type.production_kind = production_kind;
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
    builder.table.types[static_cast<std::size_t>(builder.table.id_index[kPathField - assets::id::kFirst])]
        .ground_flag = true;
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
    assets::BuildingType& type(std::uint32_t id) {
        return table.types[static_cast<std::size_t>(table.id_index[id - assets::id::kFirst])];
    }
};

}  // namespace tavro::sim::fixture
