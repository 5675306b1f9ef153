/*
 * Makes small artificial islands and writes them as the template files of both climates and all
 * five size classes. template_island() lays ground, mountains and at times a volcano into a single
 * layer; native_template_island() takes that island and replaces part of the ground with a
 * village. The two file functions turn an island into chunks, the native one adding the records of
 * the village's state. Island tiles and state records use the same position constants and the same
 * row function, so a change to the village's place has to go through those.
 */
#include "tools/halvwrite/sample_templates.h"

#include <string>
#include <vector>

#include "assets/game_state.h"
#include "assets/island_shape_ids.h"
#include "assets/island_templates.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/scenario_records.h"

namespace halvwrite {

namespace {

namespace ta = tavro::assets;
namespace ids = tavro::assets::id::island_shape;
namespace tt = tavro::assets::templates;

// Owner and city both 7 mark a tile as nobody's. A quarter turn of 0 to 3 is or-ed in later, so
// the lowest two bits have to be clear here.
constexpr std::uint32_t kTemplateUnowned = tile_bits(7, 7);
constexpr std::uint16_t kTemplateIdBase = 20000;  // tiles keep the id less this
// The first row below the forest, which fills rows 2 to 7; it has to move along with the forest's
// start and height.
constexpr std::uint16_t kTemplateFeatureRow = 8;
constexpr std::pair<std::uint16_t, std::uint16_t> kTemplateForestAt{2, 2};
// The forest runs across the island above the mountains: a first city
// wants a good stand of trees near its Kontor.
constexpr std::uint16_t kTemplateForestRows = 6;
// A large mountain is 4 wide, so a step of 5 leaves a free column: the mountains cover x 2 to 5, 7
// to 9 and 12 to 15.
constexpr std::uint16_t kTemplateMountainStep = 5;
constexpr std::uint8_t kTemplateCity = 0;
constexpr std::uint16_t kOldCityRecordSize = 100;

// The id must lie in the 65536 values from kTemplateIdBase up, or the cast wraps: 22722 is stored
// as 2722.
std::uint16_t template_tile_id(std::uint32_t id) {
    return static_cast<std::uint16_t>(id - kTemplateIdBase);
}

// A square given by its top left corner. The far edges are outside it, so side 4 at x = 2 holds 2
// to 5, and side 0 holds nothing.
struct TemplateFootprint {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t side = 0;

    bool holds(std::uint16_t tx, std::uint16_t ty) const {
        return tx >= x && tx < x + side && ty >= y && ty < y + side;
    }
};

// Keeps the full id; the base is taken off when the tile is made.
struct TemplateFeature {
    std::uint32_t id = 0;
    TemplateFootprint at;
};

// Ore mountains (large, then small, then large) and the volcano.
std::vector<TemplateFeature> template_features(std::uint8_t size_class, std::uint16_t number,
                                               std::uint16_t width) {
    std::vector<TemplateFeature> list;
    // One to three mountains by turns: numbers 0, 1, 2 and 3 give 1, 2, 3 and 1. Number 4 gets a
    // large one at x = 2 and a small one at x = 7.
    const int mountains = number % 3 + 1;
    for (int i = 0; i < mountains; ++i) {
        const bool large = i % 2 == 0;
        const auto x = static_cast<std::uint16_t>(2 + i * kTemplateMountainStep);
        list.push_back(TemplateFeature{
            large ? ids::kBigMountain[0] : ids::kSmallMountain[0],
            TemplateFootprint{x, kTemplateFeatureRow, static_cast<std::uint16_t>(large ? 4 : 3)}});
    }
    // The volcano covers width - 7 to width - 4 in rows 2 to 5, one column short of the coast.
    // Number 0 has a single mountain, in rows 8 to 11, so the two do not meet. The width must be
    // at least 7 for the subtraction not to wrap.
    if (size_class == 3 && number == 0) {
        list.push_back(
            TemplateFeature{ids::kVolcano, TemplateFootprint{static_cast<std::uint16_t>(width - 7), 2, 4}});
    }
    return list;
}

// The piece of ground at (x, y): open sea on the rim, as Halvoria's islands
// have it, so that a ship can sail up to the island inside its rectangle;
// coast on the ring inside it (a piece's quarter turn moves the water from
// east to south, west, north), forest in its patch, meadow elsewhere.
ta::IslandTile template_ground_tile(std::uint8_t climate, std::uint16_t x, std::uint16_t y,
                                    std::uint16_t width, std::uint16_t height) {
    if (x == 0 || y == 0 || x + 1 == width || y + 1 == height)
        return ta::IslandTile{template_tile_id(ids::kDeepWater), x, y, kTemplateUnowned};
    // The coast lies one tile in from the rim. The rim was dealt with above, so these flags
    // describe inner tiles alone.
    const bool n = y == 1, e = x + 2 == width, s = y + 2 == height, w = x == 1;
    std::uint32_t id = climate == 0 ? ids::kMeadowNorth[0].id : ids::kMeadowSouth[0].id;
    std::uint32_t turn = 0;
    // Two coasts meeting make a corner. On an island 20 wide, (18, 1) is north and east, which
    // leaves the last case, turn 3.
    if (n + e + s + w == 2) {
        id = ids::kOuterCorner[0];
        turn = e && s ? 0 : s && w ? 1 : w && n ? 2 : 3;
    } else if (n || e || s || w) {
        id = ids::kBeach[0];
        turn = e ? 0 : s ? 1 : w ? 2 : 3;
    } else if (x >= kTemplateForestAt.first && x + kTemplateForestAt.first < width &&
               y >= kTemplateForestAt.second && y < kTemplateForestAt.second + kTemplateForestRows) {
        // The patch reaches from column 2 to width - 3, the last one inside the coast. Coast is
        // tested first, so on a low island it wins over the forest.
        id = climate == 0 ? ids::kForestNorth[0] : ids::kForestSouth[0];
    }
    return ta::IslandTile{template_tile_id(id), x, y, kTemplateUnowned | turn};
}

// Where the village lies: its Kontor (2 x 2) and castle (3 x 3) on the
// south of the island, a road before them.
constexpr std::uint16_t kTemplateKontorX = 2;
// The castle covers x 6 to 8 and the Kontor x 2 to 3, so the road before both runs from 2 to 8.
constexpr std::uint16_t kTemplateCastleX = 6;
constexpr std::uint16_t kTemplateVillageRows = 6;  // from the south coast

// For a height of 20 the village starts at row 14: the castle fills 14 to 16, the road lies on 17,
// and the coast follows on 18. A height of 18 or more keeps it below the mountains, which end at
// row 11.
std::uint16_t template_village_row(std::uint16_t height) {
    return static_cast<std::uint16_t>(height - kTemplateVillageRows);
}

}  // namespace

ta::Island template_island(std::uint8_t climate, std::uint8_t size_class, std::uint16_t number,
                           std::uint16_t width, std::uint16_t height) {
    ta::Island island;
    ta::IslandHeader& h = island.header;
    h.chunk = "INSEL5";
    h.width = width;
    h.height = height;
    h.climate = climate;
    h.size_class = size_class;
    h.template_number = number;
    const std::vector<TemplateFeature> on_it = template_features(size_class, number, width);
    std::vector<ta::IslandTile> tiles;
    // An upper bound, since covered tiles are left out. The cast makes the product a size_t before
    // it can overflow an int.
    tiles.reserve(static_cast<std::size_t>(width) * height);
    for (std::uint16_t y = 0; y < height; ++y) {
        for (std::uint16_t x = 0; x < width; ++x) {
            bool covered = false;
            // Ground under a feature is skipped, because one tile at the feature's corner stands
            // for its whole square. A 20 x 20 island with number 1 has 400 - 16 - 9 + 2 = 377
            // tiles.
            for (const TemplateFeature& f : on_it) covered = covered || f.at.holds(x, y);
            if (!covered) tiles.push_back(template_ground_tile(climate, x, y, width, height));
        }
    }
    for (const TemplateFeature& f : on_it)
        tiles.push_back(ta::IslandTile{template_tile_id(f.id), f.at.x, f.at.y, kTemplateUnowned});
    island.layers.push_back(std::move(tiles));
    return island;
}

ta::Island native_template_island(std::uint8_t climate, std::uint8_t size_class, std::uint16_t number,
                                  std::uint16_t width, std::uint16_t height) {
    ta::Island island = template_island(climate, size_class, number, width, height);
    // The natives' owner number and the village's city; the records in native_template_file()
    // carry the same two values.
    const std::uint32_t village = tile_bits(kSampleNatives, kTemplateCity);
    const std::uint16_t row = template_village_row(height);
    std::vector<ta::IslandTile> buildings;
    buildings.push_back(ta::IslandTile{kSampleWarehouse, kTemplateKontorX, row, village});
    buildings.push_back(ta::IslandTile{kSampleVillageCastle, kTemplateCastleX, row, village});
    // Seven road tiles in the row right below the castle, from the Kontor's left edge to the
    // castle's right one.
    for (std::uint16_t x = kTemplateKontorX; x < kTemplateCastleX + 3; ++x) {
        buildings.push_back(ta::IslandTile{kSampleRoad, x, static_cast<std::uint16_t>(row + 3), village});
    }
    // One layer, as Halvoria's templates have: the village replaces the
    // ground under it.
    const TemplateFootprint kontor{kTemplateKontorX, row, 2};
    const TemplateFootprint castle{kTemplateCastleX, row, 3};
    std::vector<ta::IslandTile>& tiles = island.layers.front();
    // The ground goes before the buildings are added: they lie in the same squares and would be
    // erased with it. Kontor, castle and road clear 4 + 9 + 7 = 20 tiles and bring in 9.
    std::erase_if(tiles, [&](const ta::IslandTile& t) {
        const bool road = t.y == row + 3 && t.x >= kTemplateKontorX && t.x < kTemplateCastleX + 3;
        return road || kontor.holds(t.x, t.y) || castle.holds(t.x, t.y);
    });
    tiles.insert(tiles.end(), buildings.begin(), buildings.end());
    return island;
}

Bytes template_file(const ta::Island& island) {
    ChunkFileWriter out;
    add_island(out, island);
    return out.bytes;
}

// The village's state: its city, Kontor, castle, a work, a house, a yard, a
// growing field and its market.
Bytes native_template_file(const ta::Island& island, bool old_city) {
    // Worked out again from the island's height, so the records land on the tiles placed before.
    // Records hold positions in a byte, hence the cast.
    const auto row = static_cast<std::uint8_t>(template_village_row(island.header.height));
    ta::GameState state;
    ta::CityRecord city;
    city.number = kTemplateCity;
    city.owner = kSampleNatives;
    city.name = "Waldgrund";
    // With an old city the state has none, and the STADT3 record at the end takes its place, so
    // the file never holds both.
    if (!old_city) state.cities = {city};
    ta::WarehouseRecord kontor;
    kontor.x = kTemplateKontorX;
    kontor.y = row;
    kontor.city = kTemplateCity;
    state.warehouses = {kontor};
    ta::ProductionRecord work;
    work.x = kTemplateCastleX;
    work.y = row;
    work.on = true;
    state.productions = {work};
    ta::ConsumptionRecord market;
    market.city = kTemplateCity;
    state.consumption = {market};
    ta::HouseRecord house;
    house.x = kTemplateKontorX;
    // Just below the Kontor, which fills this row's two predecessors, and above the road.
    house.y = static_cast<std::uint8_t>(row + 2);
    state.houses = {house};
    ta::CostRecord yard;
    yard.x = kTemplateKontorX;
    yard.y = row;
    yard.kind = 255;
    yard.ref = 0xFFFF;
    state.shipyards = {yard};
    // Same kind and ref as the yard; the castle differs in its place, in flag and in going to the
    // military list.
    ta::CostRecord castle;
    castle.x = kTemplateCastleX;
    castle.y = row;
    castle.flag = 1;
    castle.kind = 255;
    castle.ref = 0xFFFF;
    state.military = {castle};
    ta::GrowthRecord field;
    // The corner of the forest patch, so the growing field sits on a forest tile.
    field.x = static_cast<std::uint8_t>(kTemplateForestAt.first);
    field.y = static_cast<std::uint8_t>(kTemplateForestAt.second);
    state.growing = {field};
    ChunkFileWriter out;
    add_island(out, island);
    add_game_state(out, state);
    if (old_city) {
        // Starts out as zeros; the two bytes set below are the ones that name city and owner.
        Bytes record(kOldCityRecordSize, 0);
        // The old record keeps the owner's lowest bit in byte 1's top bit.
        record[1] = static_cast<std::uint8_t>(kTemplateCity | (kSampleNatives & 1) << 7);
        // The rest of the owner's bits. An owner of 5 would be split into a set top bit in byte 1
        // and 2 in byte 2, read back as 2 x 2 + 1.
        record[2] = static_cast<std::uint8_t>(kSampleNatives >> 1);
        out.add("STADT3", record);
    }
    return out.bytes;
}

halvkit::core::Result<halvkit::core::Ok> write_templates(const std::filesystem::path& root,
                                                         const TemplateSizes& sizes, bool every_native) {
    for (std::uint8_t climate = 0; climate < 2; ++climate) {
        for (std::uint8_t size_class = 0; size_class < 5; ++size_class) {
            // Sizes go by size class alone, so both climates share them and the table needs an
            // entry for each of the five classes.
            const auto [width, height] = sizes[size_class];
            for (std::uint16_t number = 0; number < tt::kTemplateCount[climate][size_class]; ++number) {
                const ta::Island island = template_island(climate, size_class, number, width, height);
                HALVKIT_TRY(std::ignore,
                            write_tree_file(root, tt::template_path(climate, size_class, number, false),
                                            template_file(island)));
                // The range of classes includes both its ends, while the numbers stop below
                // kSampleNativeNumbers.
                const bool sample_native = size_class >= kSampleNativeClasses.first &&
                                           size_class <= kSampleNativeClasses.second &&
                                           number < kSampleNativeNumbers;
                // The plain template is already written at this point; skipping leaves out the
                // native one alone.
                if (!every_native && !sample_native) continue;
                // A single variant gets the old city record. Unless every_native is set, it also
                // has to lie within the sample natives' range to be written at all.
                const bool old_city = climate == kSampleOldCityVariant[0] &&
                                      size_class == kSampleOldCityVariant[1] &&
                                      number == kSampleOldCityVariant[2];
                const ta::Island native = native_template_island(climate, size_class, number, width, height);
                HALVKIT_TRY(std::ignore,
                            write_tree_file(root, tt::template_path(climate, size_class, number, true),
                                            native_template_file(native, old_city)));
            }
        }
    }
    return halvkit::core::Ok{};
}

halvkit::core::Result<halvkit::core::Ok> write_sample_templates(const std::filesystem::path& root) {
    // Passing false keeps the native islands to the sample's chosen classes and numbers.
    return write_templates(root, kSampleTemplateSizes, false);
}

}  // namespace halvwrite
