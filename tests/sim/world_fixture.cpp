/*
 * Builds the small building tables, islands and complete worlds that the simulation tests start
 * from. The table functions describe each building in a few fields and pass it to
 * TableBuilder::add, which gives it a record number, a range of sprites and its entries in the
 * lookup lists. The island functions load such types onto a map, either as one fill or from rows
 * of characters. LandWorld and BuildWorld then join a table, islands and players into a world.
 * Records and sprites are handed out in the order of the add calls, so a type put in the middle
 * moves those after it, and offsets between neighbouring records depend on that order.
 */
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

// Sets just the five fields that tell the fixture types apart; everything else keeps the defaults
// of BuildingType. That includes the record, which add assigns later, so a type made here is not
// yet part of a table.
assets::BuildingType building_type(std::uint32_t id, std::uint32_t size_x, std::uint32_t size_y,
                                   std::int32_t kind, std::int32_t production_kind) {
    assets::BuildingType type;
    type.id = id;
    type.size_x = size_x;
    type.size_y = size_y;
    type.kind = kind;
    type.production_kind = production_kind;
    return type;
}

// build_table starts from this table and continues its numbering, so a type added here also shifts
// the records and sprites over there. Types that need more than size and kind are filled in first
// and added whole, or corrected through types.back() right after the add.
assets::BuildingTable standard_table() {
    TableBuilder builder;
    builder.add(kGrass, 1, 1, kKindGround);
    builder.add(kSea, 1, 1, kKindSea);
    builder.add(kRoad, 1, 1, kKindRoad);
    builder.add(kHouse, 2, 2, kKindBuilding, kProdHouse);
    // add has stored its own copy at the end of the list, so back() is the house just added. The
    // correction has to come before the next add, or it would land on another type.
    builder.table.types.back().ruin = 0;
    builder.add(kMarket, 3, 2, kKindBuilding, kProdMarket);
    assets::BuildingType kontor = building_type(kKontor, 2, 2, kKindBuilding, kProdKontor);
    kontor.max_ware = {2, 0};
    builder.add(kontor);
    builder.add(kCrater, 2, 2, 40);

    // The size is not set here, so crops and trees keep the default one of BuildingType. All of
    // them share the same ruin value; a ware is set afterwards on the ripe ones alone.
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
    // Square buildings only, with the ruin value always given by the caller. Flags are added
    // afterwards through types.back().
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
    // Entered as a building and turned into a ruin afterwards, so it keeps the production kind of
    // a Kontor. The late change does no harm to the lookup lists, because add files a type by id,
    // record and size and not by kind.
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
    // Costs are written as multiples of 32, like the stocks in BuildWorld. The two houses mirror
    // each other: the timber house takes 64 wood and 32 bricks, the stone house 32 wood and 64
    // bricks, so a mix-up of the two materials shows.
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

// Position is stored twice, in the island and in its header, and size in both the island and its
// map; the copies must agree. The fill is loaded once for every cell, so it has to be a type of
// one cell such as kGrass. Without a fill the map stays as its constructor leaves it. The island's
// own size has 16 bits, while the map gets w and h uncut.
WorldIsland make_island(std::uint16_t number, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                        std::uint32_t h, const assets::BuildingType* fill) {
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

Player make_player(PlayerKind kind, std::uint8_t faction, PlayerState state) {
    Player player;
    player.kind = kind;
    player.faction = faction;
    player.state = state;
    return player;
}

// The island is given by its place in the world's list, not by its number: BuildWorld passes 0 for
// its only island, whose number is 3. The number of the city is the value that the map cells carry
// in their city field.
City make_city(std::uint16_t island, std::uint8_t number, std::uint8_t owner) {
    City city;
    city.island = island;
    city.number = number;
    city.owner = owner;
    return city;
}

// Every type has one walking value for all four entries of walk_speed: 32 unless stated, 48 for
// the slow road, 16 for the fast road and the fast ground. Walls, towers, the house and the watch
// tower also set no_shot_flag, while the field, the workshop and the fishery are buildings without
// it.
assets::BuildingTable path_table() {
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
    // The add helper has no parameter for this flag, so it is set in the finished table. type_of
    // gives a reference into the table, which makes the change stick.
    type_of(builder.table, kPathField).ground_flag = true;
    return builder.table;
}

// One character stands for one cell, and each piece listed here is a type of one cell, so
// neighbouring characters cannot overlap. The second value is the owner: 'A' and 'B' are the same
// wall for owners 0 and 1. The gate and the larger buildings of path_table have no character and
// must be placed separately.
std::map<char, Piece> path_legend() {
    return {
        {'r', {kPathRoad}},         {'s', {kPathSlowRoad}},   {'f', {kPathFastRoad}},   {'q', {kPathSquare}},
        {'b', {kPathBridge}},       {'p', {kPathPier}},       {'g', {kPathBareGround}}, {'u', {kPathRuin}},
        {'v', {kPathShoreRuin}},    {'h', {kPathFastGround}}, {'~', {kPathSea}},        {'w', {kPathSurf}},
        {'c', {kPathSurfCorner}},   {'m', {kPathMouth}},      {'A', {kPathWall, 0}},    {'B', {kPathWall, 1}},
        {'C', {kPathShoreWall, 1}}, {'T', {kPathTower, 0}},   {'F', {kPathForest}},     {'E', {kPathBeach}},
    };
}

// Rows and columns beyond the map are cut off, and a map larger than the drawing keeps its
// remaining cells. The table must contain the type of every legend character that the rows use,
// since the result of by_id is dereferenced directly.
void paint(IslandMap& map, const assets::BuildingTable& table, const std::vector<std::string>& rows,
           const std::map<char, Piece>& legend) {
    for (std::size_t y = 0; y < rows.size() && y < map.height; ++y) {
        for (std::size_t x = 0; x < rows[y].size() && x < map.width; ++x) {
            const auto found = legend.find(rows[y][x]);
            if (found == legend.end()) {
                // A character without a legend entry leaves the cell as it was, so a drawing can
                // be laid over an island that already has ground.
                continue;
            }
            (void)map.load(*table.by_id(found->second.id), static_cast<std::int32_t>(x),
                           static_cast<std::int32_t>(y), 0, 0, found->second.owner, 255, true, 0);
        }
    }
}

// The first row alone sets the width. A longer row below it is cut by paint, a shorter one leaves
// its last cells as make_island left them, and no rows at all give an island of size 0 by 0.
WorldIsland painted_island(std::uint16_t number, std::uint32_t x, std::uint32_t y,
                           const assets::BuildingTable& table, const std::vector<std::string>& rows) {
    WorldIsland island =
        make_island(number, x, y, rows.empty() ? 0 : static_cast<std::uint32_t>(rows[0].size()),
                    static_cast<std::uint32_t>(rows.size()));
    paint(island.map, table, rows);
    return island;
}

assets::BuildingTable build_table() {
    TableBuilder builder(standard_table());
    // The families of connecting pieces and Kontors name their own record.
    const auto family = [&builder](assets::BuildingType type) {
        type.cross_base = static_cast<std::int32_t>(builder.next_record);
        return builder.add(type);
    };
    // This reference points into the table's list of types, and the next add may move that list.
    // It must not be used after the first family or add call below.
    assets::BuildingType& road = type_of(builder.table, kRoad);
    road.cross_base = static_cast<std::int32_t>(road.record);

    assets::BuildingType road_b = building_type(kRoadB, 1, 1, build_kind::kRoad);
    road_b.cost_money = 5;
    family(road_b);
    builder.add(building_type(kGate, 3, 1, build_kind::kGate));
    // The four walls must stay next to each other in this order. With the cheap wall at record R,
    // the two others follow at R+1 and R+2 and the beach wall at R+3, which is where a
    // beach_offset of 3 leads.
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
    // Here next_record is R+3, the beach wall's own record, so subtracting 3 leads back to the
    // cheap wall at R. Another wall between them would need both threes changed.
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

    // Taken before the add so that the later variants can refer to it. With this record as R, the
    // beach form is R+1 and the mouth form R+2.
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
    // add works on a copy, so hq never received its number and copies of it ask for a fresh one. A
    // record other than 0 would be taken as given and would replace the entry already filed under
    // it.
    hq_beach.record = 0;
    hq_beach.beach_offset = 0;
    // Counted from the beach form's own record: R+1 and 1 more is the mouth form at R+2. The mouth
    // form sets this back to 0, which ends the chain, and keeps R as its variant_base.
    hq_beach.mouth_offset = 1;
    hq_beach.cost_money = 1;  // never read: it costs as its base
    hq_beach.variant_base = static_cast<std::int32_t>(hq_record);
    builder.add(hq_beach);
    assets::BuildingType hq_mouth = hq_beach;
    hq_mouth.id = kHqMouth;
    hq_mouth.mouth_offset = 0;
    builder.add(hq_mouth);
    // Copied from hq, so it keeps the place and upgrade flags and also the cross_base R of the
    // first headquarters, not its own record. The big one below inherits the same and differs from
    // it only in id and in being 4 cells wide.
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
    // The four unique buildings get the unlock levels 11, 12, 13 and 14 in the order of the list.
    // The last one matches the 14 levels that the table is given at the end and the 14 bits that
    // BuildWorld unlocks.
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
    // With the pine at record P, its ripe form is P+1, the second pine P+2 with its ripe form at
    // P+3, and the palm P+4 and P+5. An edge_count of 2 with a step of 2 therefore reaches P and
    // P+2, the two growing pines. The other trees carry the same step but a count of 0. Only ripe
    // trees have a ware.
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
// One entry for every id from kFirst to kLast, with -1 for an id that has no type yet; add relies
// on that sign to see whether an id is free.
TableBuilder::TableBuilder() {
    table.id_index.assign(assets::id::kLast - assets::id::kFirst + 1, -1);
}

// Continues the numbering of an existing table, which must hold at least one type. The sprite list
// ends exactly where the next sprite goes, and the next record follows that of the last type in
// the list, which need not be the highest. Both counters read the member table, so it has to be
// declared before them.
TableBuilder::TableBuilder(assets::BuildingTable base)
    : table(std::move(base)),
      next_gfx(static_cast<std::uint32_t>(table.sprite_owner.size())),
      next_record(table.types.back().record + 1) {}

// Files the type under its sprites, its record and its id, all three pointing to its place in the
// list. For example, a 3 by 2 market added at next_gfx 10 owns the sprites 10 to 15, and the next
// type starts at 16. The gfx of the caller is always replaced, and the id must lie between kFirst
// and kLast because it is used as an index.
std::uint32_t TableBuilder::add(assets::BuildingType type) {
    type.gfx = next_gfx;
    // 0 means not yet numbered, so record 0 itself cannot be asked for. A given record is kept,
    // and the numbering goes on from there.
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
    // The list only grows. Records that were skipped, such as the gap before the pines in
    // build_table, are filled with -1 and lead to no type.
    if (table.record_index.size() <= type.record) {
        table.record_index.resize(type.record + 1, -1);
    }
    table.record_index[type.record] = index;
    // If an id is added twice, lookup by id keeps finding the first type, while the later one can
    // still be reached by its record and sprites.
    if (table.id_index[type.id - assets::id::kFirst] < 0) {
        table.id_index[type.id - assets::id::kFirst] = index;
    }
    table.types.push_back(type);
    return type.id;
}

std::uint32_t TableBuilder::add(std::uint32_t id, std::uint32_t size_x, std::uint32_t size_y,
                                std::int32_t kind, std::int32_t production_kind, std::uint8_t ware) {
    assets::BuildingType type = building_type(id, size_x, size_y, kind, production_kind);
    type.ware = ware;
    return add(type);
}

// Places the islands in one line from x = 2, all at y = 2, each starting where the previous one
// ends: widths of 5 and 4 start at 2 and 7. No free column is left between them, so any water
// there has to be part of the rows. Each drawing needs at least one row.
LandWorld::LandWorld(std::uint32_t width, std::uint32_t height,
                     const std::vector<std::vector<std::string>>& islands)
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

// The map is completed first, with terrain, claims and both headquarters, and only then given to
// the world. Players, cities, the ship and the units follow and refer to that island as 0 and to
// the players by their place in the list.
BuildWorld::BuildWorld() {
    WorldIsland island = make_island(3, kOriginX, kOriginY, kWidth, kHeight, table.by_id(kGrass));
    IslandMap& map = island.map;
    const auto lay = [&](std::uint32_t id, std::int32_t x, std::int32_t y, bool ground = true) {
        (void)map.load(*table.by_id(id), x, y, 0, 0, 255, 255, ground, 0);
    };
    for (std::int32_t y = 0; y < kHeight; ++y) {
        lay(kSea, 0, y);
        lay(kBeach, 1, y);
    }
    // This cell already has beach from the loop above. The mouth is loaded over it as ground and
    // then beach once more with ground off, the only such call here, so the order of these two
    // lines matters.
    lay(kMouth, 1, 20);
    lay(kBeach, 1, 20, false);
    lay(kRock, 40, 30);
    lay(kOreMountain, 44, 30);
    // Each slope has different neighbours: 41,30 lies beside the rock at 40, 46,30 beside the ore
    // mountain that covers columns 44 and 45, 50,30 beside neither, and 41,32 between two rocks.
    for (const TilePos slope : {TilePos{41, 30}, TilePos{46, 30}, TilePos{50, 30}, TilePos{41, 32}}) {
        lay(kSlope, slope.x, slope.y);
    }
    lay(kRock, 40, 32);
    lay(kRock, 42, 32);
    for (std::int32_t y = 5; y <= 15; ++y) lay(kRiver, 33, y);
    // Lies on the first cell of the ore mountain and has the same kind, kOre, that the mine in
    // build_table has as its ware.
    assets::IslandHeader::Deposit ore;
    ore.kind = kOre;
    ore.x = 44;
    ore.y = 30;
    island.deposits.push_back(ore);
    // Columns 1 to 50 belong to city 0 and those from 54 on to city 1; columns 51 to 53, the sea
    // column and the rows below 35 stay without a claim. These numbers must match the cities added
    // further down.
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
        // Sets the bits 0 to 13, one for each of the 14 unlock levels in build_table.
        p.unlocked[0] = (1u << 14) - 1;
    }
    // The relations need their size before they can be accessed. Each direction is an entry of its
    // own, so both are set to leave players 0 and 1 without a treaty.
    world.diplomacy.resize(3);
    world.diplomacy.relation(0, 1).peace = treaty_none;
    world.diplomacy.relation(1, 0).peace = treaty_none;

    City home = make_city(0, 0, 0);
    // Makes 30 empty wares first, because the next two lines write by ware number and both numbers
    // must be below 30. The other city gets no such stock.
    home.stock.assign(30, 0);
    home.stock[table.tools_ware] = 10 * 32;
    home.stock[table.wood_ware] = 10 * 32;
    // Has to be the cell where the headquarters was built on the map, 3,2 here and 55,2 for the
    // other city.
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
    // The island's origin is added here, whereas the Kontor positions above count from the
    // island's corner.
    ship.x = static_cast<std::uint16_t>(kOriginX + 2);
    ship.y = static_cast<std::uint16_t>(kOriginY + 5);
    ship.cargo.push_back(CargoSlot{table.tools_ware, 5 * 32, 0, 0});
    world.add_ship(ship);

    // Both units stand on land claimed by city 0, since column 40 is still within its 50 columns;
    // the second one belongs to player 1.
    add_unit(0, 20, 20);
    add_unit(1, 40, 20);
}

// Takes a cell on the island and stores a world position in steps of 4096 to a cell. The added
// 2048 puts the unit in the middle of it: world column 30 becomes 30 * 4096 + 2048 = 124928.
void BuildWorld::add_unit(std::uint8_t owner, std::int32_t x, std::int32_t y) {
    Soldier unit;
    unit.owner = owner;
    unit.island = 0;
    unit.x = static_cast<std::int32_t>((kOriginX + x) * 4096 + 2048);
    unit.y = static_cast<std::int32_t>((kOriginY + y) * 4096 + 2048);
    world.add_soldier(unit);
}

}  // namespace tavro::sim::fixture
