/*
 * Writes the whole sample installation into a temporary folder and reads it back through the
 * game's own loaders, checking that tables, maps, texts and sprites agree with each other. Most
 * tests follow the same path: write, open the directory, load the tables, then look records up by
 * id. The last test skips the folder and parses the building text directly. Ids in the building
 * table are 20000 plus the sample's number, which is also how tiles on the islands name their
 * kinds. Sprite checks compare the end of a record's run with the sheet's size, so a run may end
 * exactly there.
 */
#include "tools/halvwrite/sample_install.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/island_file.h"
#include "assets/island_shape_ids.h"
#include "halvkit/core/files.h"
#include "tools/halvwrite/endless_games.h"
#include "tools/halvwrite/sample_castle.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/trouble_game.h"

namespace {

namespace ta = tavro::assets;

// Gives a test an empty folder and removes it again, also when an assertion leaves the test early,
// since the destructor still runs. The process id keeps test programs running at the same time
// apart. Within one process every instance has the same path, so only one may be alive at a time.
struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tavro_sample_install_test_" + std::to_string(getpid()));
    // Clears whatever an earlier process with the same id may have left behind; the folder itself
    // is not created here.
    Folder() { std::filesystem::remove_all(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

TEST(SampleInstallation, IsOneConsistentGame) {
    Folder folder;
    // Has to succeed before anything is opened, because every later step reads the files it
    // leaves.
    ASSERT_TRUE(halvwrite::write_sample_installation(folder.path).ok());
    auto directory = ta::GameDirectory::open(folder.path);
    ASSERT_TRUE(directory.ok()) << directory.error().message;
    auto table = ta::BuildingTable::load(directory.value());
    ASSERT_TRUE(table.ok()) << table.error().message;
    const ta::BuildingTable& buildings = table.value();

    // Every tile of the sample islands names a kind drawn with a sample sprite.
    for (const char* name :
         {halvwrite::kSampleScenarioPath, halvwrite::kSampleSavegamePath, halvwrite::kSkirmishScenarioPath}) {
        SCOPED_TRACE(name);
        const auto path = directory.value().resolve(name);
        ASSERT_TRUE(path.has_value());
        auto file = ta::ChunkFile::load(*path);
        ASSERT_TRUE(file.ok());
        auto islands = ta::load_islands(file.value());
        ASSERT_TRUE(islands.ok());
        for (const ta::Island& island : islands.value()) {
            for (const auto& layer : island.layers) {
                for (const ta::IslandTile& tile : layer) {
                    // Tiles store the number without the 20000 that the table's ids carry, so it
                    // is added before each lookup.
                    const ta::BuildingType* type = buildings.by_id(20000u + tile.id);
                    ASSERT_NE(type, nullptr) << tile.id;
                    // Counts one sprite for each tile of the building's footprint. A 2 × 2 kind
                    // whose first sprite is kCount - 4 just fits; one further on would fail.
                    EXPECT_LE(type->gfx + type->size_x * type->size_y, halvwrite::sample_sprites::kCount);
                }
            }
        }
    }
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleWarehouse)->production_kind, 8);
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleWarehouse)->size_x, 2u);
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleHouse)->production_kind, 13);
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleField)->production_kind, 10);
    // The grain crop's three records follow each other.
    const ta::BuildingType& field = *buildings.by_id(20000u + halvwrite::kSampleField);
    // Looks the neighbours up by position in the table and not by id, as it is the order of the
    // records that is being tested. Inserting another record between the three would break it.
    const ta::BuildingType* ripe = buildings.by_record(field.record + 1);
    const ta::BuildingType* withered = buildings.by_record(field.record + 2);
    ASSERT_TRUE(ripe != nullptr && withered != nullptr);
    EXPECT_EQ(ripe->id, 20000u + halvwrite::kSampleFieldRipe);
    EXPECT_EQ(ripe->production_kind, 9);
    EXPECT_EQ(ripe->ware, 45);
    EXPECT_EQ(withered->id, 20000u + halvwrite::kSampleFieldWithered);
    EXPECT_EQ(withered->production_kind, 10);
    // Growing and withered field have the same production kind, so this flag is what tells the two
    // apart.
    EXPECT_TRUE(withered->dry_flag);
    EXPECT_FALSE(field.dry_flag);
    EXPECT_LE(withered->gfx + 1, halvwrite::sample_sprites::kCount);
    // The kinds the towns and their economy need, by building kind and production kind.
    struct Kind {
        std::uint32_t id;
        std::int32_t kind;
        std::int32_t production_kind;
    };
    // clang-format off
    const Kind kinds[] = {
        {22722, 11, 0},  {21311, 14, 2},  {22111, 14, 7},  {22101, 35, 8},  {20000u + halvwrite::kSampleWeaver, 14, 1},
        {21401, 10, 10}, {21402, 10, 9},  {22201, 14, 13}, {22202, 14, 13}, {22301, 14, 18},
        {20000u + halvwrite::kSampleFireWell, 14, 26}, {20000u + halvwrite::kSampleClinic, 14, 22}, {21501, 14, 5},  {22601, 12, 0},  {22621, 12, 0},
        {20601, 5, 0},   {20301, 1, 0},
    };
    // clang-format on
    for (const Kind& k : kinds) {
        // The loop covers many ids with the same checks, so the trace is what names the failing
        // one.
        SCOPED_TRACE(k.id);
        const ta::BuildingType* type = buildings.by_id(k.id);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->kind, k.kind);
        EXPECT_EQ(type->production_kind, k.production_kind);
    }
    EXPECT_TRUE(buildings.by_id(20000u + halvwrite::kSampleWeaver)->door_flag);
    EXPECT_EQ(buildings.by_id(22202)->resident_class, 1);
    // Compares addresses, so the first house of class 1 has to be this very record and not another
    // one with equal values.
    EXPECT_EQ(buildings.first_house(1), buildings.by_id(22202));
    EXPECT_NE(buildings.by_id(21401)->anim_time, 0);
    // Every kind has sprites of its own.
    std::vector<int> owners(buildings.sprite_owner.size(), 0);
    // Counts how many kinds claim each sprite, one for each tile of the footprint. Two kinds
    // starting at the same sprite would both raise its counter to 2 and fail below. A count of 0
    // is fine, since sprites may be unclaimed.
    for (const ta::BuildingType& type : buildings.types) {
        for (std::uint32_t s = 0; s < type.size_x * type.size_y; ++s) ++owners[type.gfx + s];
    }
    for (std::size_t s = 0; s < owners.size(); ++s) EXPECT_LE(owners[s], 1) << "sprite " << s;
    // For goods the sample's number serves twice, as the ware itself and, with 20000 added, as the
    // id of its record.
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleFood)->ware, halvwrite::kSampleFood);
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleCloth)->ware, halvwrite::kSampleCloth);

    const auto text = directory.value().resolve("text.cod");
    ASSERT_TRUE(text.has_value());
    auto bytes = halvkit::core::read_file(*text);
    ASSERT_TRUE(bytes.ok());
    // The file is stored encoded, so it is decoded first and then has to match the generator's
    // text exactly.
    EXPECT_EQ(ta::decode_cod(bytes.value()), halvwrite::sample_text_text());
    // Fixes the start of the ware list: the entry for no ware comes first, then a blank line, then
    // iron ore.
    EXPECT_NE(halvwrite::sample_text_text().find("[WARE]\nEmpty\n\nIron ore\n"), std::string::npos);

    const auto game_dat = directory.value().resolve("game.dat");
    ASSERT_TRUE(game_dat.has_value());
    auto slots = halvkit::core::read_file(*game_dat);
    ASSERT_TRUE(slots.ok());
    // Unlike text.cod, this file is searched as it stands, without decoding.
    const std::string slots_text(slots.value().begin(), slots.value().end());
    EXPECT_NE(slots_text.find("Objekt: SPIELNAME"), std::string::npos);
    EXPECT_NE(slots_text.find("Name: 0, \"Sample game\""), std::string::npos);
}

// The walkers of the sample game and of its trouble (hunter, doctor, fire
// fighter, deer, antelope, robber): each figure walks, carries and works, is
// drawn with the carrier's sprites that "traeger.bsh" holds, and a cart
// crosses a piece of the sample's road in under a game second.
// The buildings the computers build, by their ids or by what they make:
// the house and the market at their full size, the only town building that
// costs bricks the paved road, each drawn within the sample's sprites; the
// house and the market are heard when they are placed.
TEST(SampleInstallation, HoldsTheComputersTownBuildings) {
    // This test reads only the building table; the figures are covered by the walkers' test
    // further down.
    Folder folder;
    ASSERT_TRUE(halvwrite::write_sample_installation(folder.path).ok());
    auto directory = ta::GameDirectory::open(folder.path);
    ASSERT_TRUE(directory.ok()) << directory.error().message;
    auto table = ta::BuildingTable::load(directory.value());
    ASSERT_TRUE(table.ok()) << table.error().message;
    const ta::BuildingTable& buildings = table.value();
    // One expected record, named by the constants the computers build with. For ware, raw, radius
    // and sound a 0 is compared like any other value, so a record that gains one of them fails
    // too.
    struct Town {
        const char* what;
        std::int64_t id;
        std::int32_t kind;
        std::int32_t production_kind;
        std::uint32_t w, h;
        std::uint8_t ware, raw, radius;
        bool beach, bricks;
        std::uint16_t sound;  // heard when it is placed
    };
    const Town towns[] = {
        {"house", halvwrite::kSettleHouse, 14, 13, 2, 2, 0, 0, 0, false, false, 67},
        {"marketplace", halvwrite::kSettleMarket, 14, 7, 4, 3, 1, 0, 16, false, false, 38},
        {"dirt road", halvwrite::kSettleRoad, 1, 0, 1, 1, 0, 0, 0, false, false, 0},
        {"paved road", halvwrite::kTownPavedRoad, 1, 0, 1, 1, 0, 0, 0, false, true, 0},
        {"plaza", halvwrite::kTownSquare, 13, 0, 1, 1, 0, 0, 0, false, false, 0},
        {"woodcutter", halvwrite::kTownWoodcutter, 14, 1, 2, 2, 23, 53, 4, false, false, 0},
        {"fisher", halvwrite::kTownFisher, 28, 6, 1, 1, 14, 57, 4, false, false, 0},
    };
    for (const Town& t : towns) {
        SCOPED_TRACE(t.what);
        const ta::BuildingType* type = buildings.by_id(static_cast<std::uint32_t>(t.id));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->kind, t.kind);
        EXPECT_EQ(type->production_kind, t.production_kind);
        EXPECT_EQ(type->size_x, t.w);
        EXPECT_EQ(type->size_y, t.h);
        EXPECT_EQ(type->ware, t.ware);
        EXPECT_EQ(type->raw, t.raw);
        EXPECT_EQ(type->radius, t.radius);
        EXPECT_EQ(type->beach_flag, t.beach);
        // Only whether bricks are needed is compared, not how many, so the price can change
        // without touching this table.
        EXPECT_EQ(type->cost_bricks != 0, t.bricks);
        EXPECT_EQ(type->build_sound, t.sound);
        // Without rotations a building needs one sprite for each tile, 12 for the 4 × 3
        // marketplace. With rotations it needs four times that step: a step of 1 takes 4 sprites,
        // a step of 4 takes 16.
        const std::uint64_t pieces = std::uint64_t{type->size_x} * type->size_y;
        EXPECT_LE(type->gfx + (type->rotations == 0 ? pieces : 4 * type->rotations),
                  halvwrite::sample_sprites::kCount);
    }
    // The house is of the first class and unlocked from the start.
    const ta::BuildingType& house = *buildings.by_id(static_cast<std::uint32_t>(halvwrite::kSettleHouse));
    EXPECT_EQ(house.resident_class, 0);
    EXPECT_EQ(house.unlock_level, 0);
}

// Every building an endless game's plan names is there, producing the good
// its entry stands for; and each of the 24 endless files is in its place.
TEST(SampleInstallation, HoldsTheEndlessGamesAndTheBuildingsOfTheirPlans) {
    Folder folder;
    ASSERT_TRUE(halvwrite::write_sample_installation(folder.path).ok());
    auto directory = ta::GameDirectory::open(folder.path);
    ASSERT_TRUE(directory.ok()) << directory.error().message;
    auto table = ta::BuildingTable::load(directory.value());
    ASSERT_TRUE(table.ok()) << table.error().message;
    // Pairs each building's id with the ware it has to produce. The ids are used as they are, with
    // no 20000 added.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> producers = {{halvwrite::kEndlessOreMine, 2},
                                                                     {halvwrite::kEndlessGoldMine, 3},
                                                                     {halvwrite::kEndlessTreasures, 21}};
    // The six crops make consecutive wares, 46 for the first up to 51 for the last, so the order
    // of the crop ids matters.
    for (std::uint8_t i = 0; i < 6; ++i) producers.emplace_back(halvwrite::kEndlessCrops[i], 46 + i);
    for (const auto& [id, ware] : producers) {
        const ta::BuildingType* type = table.value().by_id(id);
        ASSERT_NE(type, nullptr) << id;
        EXPECT_EQ(type->ware, ware) << id;
    }
    for (std::uint8_t level = 0; level < halvwrite::kEndlessLevels; ++level) {
        for (std::uint8_t variant = 0; variant < halvwrite::kEndlessVariants; ++variant) {
            // Each level and variant exists twice, once for a single player and once for several.
            for (const bool multiplayer : {false, true}) {
                const std::string name = halvwrite::endless_scenario_path(level, variant, multiplayer);
                const auto path = directory.value().resolve(name);
                ASSERT_TRUE(path.has_value()) << name;
                auto file = ta::ChunkFile::load(*path);
                ASSERT_TRUE(file.ok()) << name;
                // Generates the scenario again and compares every byte, which works only while the
                // generator gives the same result for the same arguments.
                EXPECT_EQ(file.value().bytes, halvwrite::endless_scenario(level, variant, multiplayer))
                    << name;
            }
        }
    }
}

TEST(SampleInstallation, WalkersHaveTheirFiguresAndTheWarehouseSendsCarts) {
    Folder folder;
    ASSERT_TRUE(halvwrite::write_sample_installation(folder.path).ok());
    auto directory = ta::GameDirectory::open(folder.path);
    ASSERT_TRUE(directory.ok()) << directory.error().message;
    auto loaded_buildings = ta::BuildingTable::load(directory.value());
    auto loaded_figures = ta::FigureTable::load(directory.value());
    ASSERT_TRUE(loaded_buildings.ok() && loaded_figures.ok());
    const ta::BuildingTable& buildings = loaded_buildings.value();
    const ta::FigureTable& figures = loaded_figures.value();

    // Carriers, sheep and fishers walk as carriers, the cart is the handcart
    // after them on the same sheet, the farm worker walks and mows on his own.
    namespace fs = halvwrite::sample_figure_sprites;
    // Sheet numbers as the figure records store them in their block field.
    constexpr std::uint8_t kCarriersSheet = 3;
    constexpr std::uint8_t kMowersSheet = 4;
    // What is expected of one figure: its number in the table, whether it has a working time, the
    // sheet it is drawn from, and the range its sprites have to stay in.
    struct Walker {
        const char* name;
        std::size_t number;
        bool works;
        std::uint8_t sheet;
        halvwrite::SpriteRange sprites;
    };
    for (const Walker& w :
         {Walker{"farm worker", 74, true, kMowersSheet, {0, fs::kFarmWorkerWorking.first + 32}},
          Walker{"carrier", 80, false, kCarriersSheet, fs::kCarrier},
          Walker{"workshop carrier", 81, false, kCarriersSheet, fs::kCarrier},
          Walker{"cart", 82, false, kCarriersSheet, fs::kCart},
          Walker{"sheep", 88, true, kCarriersSheet, fs::kCarrier},
          Walker{"fisher", 90, true, kCarriersSheet, fs::kCarrier},
          Walker{"hunter", 79, true, kCarriersSheet, fs::kCarrier},
          Walker{"doctor", 84, true, kCarriersSheet, fs::kCarrier},
          Walker{"fire fighter", 85, true, kCarriersSheet, fs::kCarrier},
          Walker{"deer", 89, true, kCarriersSheet, fs::kCarrier},
          Walker{"antelope", 91, true, kCarriersSheet, fs::kCarrier},
          Walker{"robber", 92, true, kCarriersSheet, fs::kCarrier}}) {
        SCOPED_TRACE(w.name);
        ASSERT_LT(w.number, figures.types.size());
        const ta::FigureType& f = figures.types[w.number];
        ASSERT_TRUE(f.present);
        EXPECT_GT(f.speed, 0u);
        // At least 32, which is one ton: the castle test below expects the same amount for a
        // weapon costing a ton.
        EXPECT_GE(f.max_carry, 32u);
        EXPECT_EQ(f.work_time != 0, w.works);
        EXPECT_EQ(f.block, w.sheet);
        // With no animation at all, the loops below would run zero times and pass without checking
        // anything.
        ASSERT_FALSE(f.anims.empty());
        // The first and last frame of every animation in every direction are its sprites.
        for (std::size_t anim = 0; anim < f.anims.size(); ++anim) {
            for (std::uint8_t direction = 0; direction < 8; ++direction) {
                // Only the two ends are looked at: the first frame may not lie before the range,
                // and the last, numbered count - 1, may not reach its end. This is done for all
                // eight directions, since each may start at a different sprite.
                EXPECT_GE(ta::figure_sprite(f, anim, 0, direction, 0), w.sprites.first);
                EXPECT_LT(ta::figure_sprite(f, anim, f.anims[anim].count - 1, direction, 0),
                          w.sprites.first + w.sprites.count);
            }
        }
        EXPECT_NE(f.shadow, 0u);
    }

    // The lava a crater throws flies at its own speed.
    ASSERT_LT(69u, figures.types.size());
    EXPECT_TRUE(figures.types[69].present);
    EXPECT_GT(figures.types[69].speed, 0u);

    // Ticks of 50 ms per straight tile: 125 × ground byte / speed.
    const ta::FigureType& cart = figures.types[82];
    const ta::BuildingType& road = *buildings.by_id(20000u + halvwrite::kSampleRoad);
    const ta::BuildingType& grass = *buildings.by_id(20000u + halvwrite::kSampleGround);
    // A ground value of 8 and a speed of 100 would give 125 × 8 / 100 = 10 ticks, half a second.
    // The limit of 20 ticks is one second, and the division rounding down can't turn a slower cart
    // into a passing one.
    const std::uint64_t road_ticks = 125u * road.walk_speed[cart.speed_type] / cart.speed;
    EXPECT_LT(road_ticks, 20u);
    // The ground value is a cost, so the smaller number is the faster ground: a cart has to gain
    // from using the road.
    EXPECT_LT(road.walk_speed[cart.speed_type], grass.walk_speed[cart.speed_type]);

    // The warehouse asks for all wares (ware 1) with a first input, sends
    // carts and counts as a store; the distillery takes the farm's ware and
    // makes a finished good, one a cart fetches a ton at a time.
    const ta::BuildingType& warehouse = *buildings.by_id(20000u + halvwrite::kSampleWarehouse);
    EXPECT_EQ(warehouse.raw, 1);
    EXPECT_GT(warehouse.raw_amount, 0u);
    EXPECT_EQ(warehouse.figure, 82);
    EXPECT_GE(warehouse.figure_count, 1);
    EXPECT_FALSE(warehouse.uncounted_flag);
    const ta::BuildingType& farm = *buildings.by_id(20000u + halvwrite::kSampleFarm);
    const ta::BuildingType& distillery = *buildings.by_id(20000u + halvwrite::kSampleDistillery);
    // Checks the chain by comparing the records with each other: the farm takes what the ripe
    // field gives, and the distillery takes what the farm makes. Changing a ware in only one of
    // them breaks it.
    EXPECT_EQ(farm.raw, buildings.by_id(20000u + halvwrite::kSampleFieldRipe)->ware);
    EXPECT_GT(farm.raw_amount, 0u);
    EXPECT_EQ(distillery.raw, farm.ware);
    EXPECT_GE(distillery.ware, 11);
    EXPECT_LE(distillery.ware, 24);
}

// The castle trains a unit in two cycles with four places in its queue, its
// carrier fetching weapons; each soldier family costs a ton of its weapon;
// units leave in a square of nine places.
TEST(SampleInstallation, TheCastleTrainsUnitsPaidWithWeapons) {
    Folder folder;
    ASSERT_TRUE(halvwrite::write_sample_installation(folder.path).ok());
    auto directory = ta::GameDirectory::open(folder.path);
    ASSERT_TRUE(directory.ok());
    auto loaded_buildings = ta::BuildingTable::load(directory.value());
    auto loaded_figures = ta::FigureTable::load(directory.value());
    ASSERT_TRUE(loaded_buildings.ok() && loaded_figures.ok());
    const ta::BuildingTable& buildings = loaded_buildings.value();
    const ta::FigureTable& figures = loaded_figures.value();

    const ta::BuildingType* castle = buildings.by_id(20000u + halvwrite::kSampleCastle);
    ASSERT_NE(castle, nullptr);
    EXPECT_EQ(castle->production_kind, 15);  // MILITAR
    EXPECT_EQ(castle->size_x, 3u);
    // The first storage limit of the castle holds the length of its training queue.
    EXPECT_EQ(castle->max_ware[0], halvwrite::kSampleCastleQueue);
    EXPECT_EQ(castle->figure, 80);  // the carrier
    // A unit needs 320 training points.
    EXPECT_LT(castle->produce_amount, 320u);
    // Together with the check above this allows 160 to 319 points a cycle: one cycle is never
    // enough and two always are.
    EXPECT_GE(castle->produce_amount * 2, 320u);
    // Relies on the weapons having consecutive numbers from the swords to the cannons, as every
    // number between them is looked up.
    for (std::uint8_t ware = halvwrite::kSampleSwords; ware <= halvwrite::kSampleCannons; ++ware) {
        const ta::BuildingType* good = buildings.by_id(20000u + ware);
        ASSERT_NE(good, nullptr) << int{ware};
        EXPECT_EQ(good->ware, ware);
    }

    const struct {
        std::size_t figure;
        std::uint8_t weapon;
    } units[] = {{halvwrite::kSampleSwordsman, halvwrite::kSampleSwords},
                 {halvwrite::kSampleMusketeer, halvwrite::kSampleMuskets},
                 {halvwrite::kSampleCannon, halvwrite::kSampleCannons}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.figure);
        ASSERT_LT(u.figure, figures.types.size());
        EXPECT_EQ(figures.types[u.figure].combat_material, u.weapon);
        // The amount is in the same units as a carrier's load, where 32 make a ton, so one carrier
        // can bring a unit's whole price.
        EXPECT_EQ(figures.types[u.figure].combat_material_amount, 32u);
    }

    constexpr std::size_t kSquare = 2;  // FORM_QUAD
    ASSERT_GT(figures.formations.size(), kSquare);
    const auto& square = figures.formations[kSquare];
    ASSERT_EQ(square.size(), 9u);
    // Compares each pair of places once. Nine different places, none further than 1 from the
    // middle on either axis, leave no gap: they fill the 3 × 3 square exactly.
    for (std::size_t i = 0; i < square.size(); ++i) {
        for (std::size_t j = i + 1; j < square.size(); ++j) {
            EXPECT_FALSE(square[i].x == square[j].x && square[i].y == square[j].y) << i << ", " << j;
        }
        EXPECT_LE(std::abs(square[i].x), 1);
        EXPECT_LE(std::abs(square[i].y), 1);
    }
}

}  // namespace

namespace {

// Every piece the island shapes lay is a kind of the sample's table, of the
// kind and size the shapes give it, its sprites within the sheet, and no other
// record of the table has its id.
TEST(SampleInstallation, HoldsEveryPieceOfTheIslandShapes) {
    namespace ids = tavro::assets::id::island_shape;
    // Parses the generated text itself with the predefined names that file expects, so this test
    // needs no folder and fails on the table alone.
    auto table = ta::BuildingTable::from_cod(
        ta::cod::parse(halvwrite::sample_haeuser_text(), ta::cod_predefined_haeuser()));
    ASSERT_TRUE(table.ok()) << table.error().message;
    const ta::BuildingTable& buildings = table.value();
    // Pieces that share a building kind and a size. One number is enough for the size because
    // every piece here is square.
    struct Group {
        const char* what;
        std::vector<std::uint32_t> ids;
        std::int32_t kind;
        std::uint32_t size;
    };
    // Joins any number of weighted lists into one list of ids. Entries with id 0 name no piece and
    // are left out, as the lookup would otherwise fail on them. An id found in several lists stays
    // in several times and is simply checked again.
    const auto weighted = [](auto... lists) {
        std::vector<std::uint32_t> out;
        const auto add = [&out](const auto& list) {
            for (const ids::WeightedId& e : list) {
                if (e.id != 0) out.push_back(e.id);
            }
        };
        (add(lists), ...);
        return out;
    };
    // Copies one of the plain id arrays into the vector type that the groups hold.
    const auto of = [](const auto& list) { return std::vector<std::uint32_t>(list.begin(), list.end()); };
    constexpr std::int32_t kGebaeude = 14;
    const Group groups[] = {
        {"beaches", of(ids::kBeach), 23, 1},
        {"outer corners", of(ids::kOuterCorner), 25, 1},
        {"inner corners", of(ids::kInnerCorner), 26, 1},
        {"water",
         {ids::kShallowWater, ids::kMiddleWater, ids::kMiddleWaterEdge, ids::kDeepWater, ids::kDeepWaterEdge},
         19,
         1},
        {"surf", of(ids::kSurf), 20, 1},
        {"surf corners and bays", {ids::kSurfCorner[0], ids::kSurfBay[0], ids::kSurfBay[1]}, 21, 1},
        {"the volcano", {ids::kVolcano}, kGebaeude, 4},
        {"big mountains", of(ids::kBigMountain), 15, 4},
        {"small mountains", of(ids::kSmallMountain), 15, 3},
        {"slopes", of(ids::kSlope), 31, 1},
        {"the slope corner", {ids::kSlopeCorner}, 32, 1},
        {"the river source", {ids::kRiverSource}, 33, 1},
        {"rivers", of(ids::kRiver), 16, 1},
        {"river bends", of(ids::kRiverBend), 17, 2},
        {"the mouth on the beach", {ids::kBeachMouth}, 24, 1},
        {"the mouth in the surf", {ids::kSurfMouth}, 22, 1},
        {"dry ground",
         weighted(ids::kDryNorth.main, ids::kDryNorth.rare, ids::kDryNorth.decoration, ids::kDrySouth.main,
                  ids::kDrySouth.rare, ids::kDrySouth.decoration),
         11, 1},
        {"meadows", weighted(ids::kMeadowNorth, ids::kMeadowSouth), 11, 1},
        {"trees",
         [&] {
             // Unlike the weighted lists, these are plain ids, so the northern and southern trees
             // are joined by hand.
             std::vector<std::uint32_t> trees = of(ids::kForestNorth);
             trees.insert(trees.end(), ids::kForestSouth.begin(), ids::kForestSouth.end());
             return trees;
         }(),
         10, 1},
    };
    for (const Group& group : groups) {
        SCOPED_TRACE(group.what);
        for (const std::uint32_t id : group.ids) {
            SCOPED_TRACE(id);
            // Counts over all records because a lookup by id gives back one record and would hide
            // a second one with the same id.
            const auto count = std::count_if(buildings.types.begin(), buildings.types.end(),
                                             [id](const ta::BuildingType& t) { return t.id == id; });
            EXPECT_EQ(count, 1);
            const ta::BuildingType* type = buildings.by_id(id);
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(type->kind, group.kind);
            EXPECT_EQ(type->size_x, group.size);
            EXPECT_EQ(type->size_y, group.size);
            // The frames of an animation lie anim_add sprites apart: 6 frames with a step of 4
            // take 24 sprites. Records without animation may have 0 in either field, so both are
            // raised to at least 1.
            const std::uint64_t frames =
                std::max<std::uint64_t>(type->anim_count, 1) * std::max<std::uint32_t>(type->anim_add, 1);
            const std::uint64_t turns = type->rotations == 0 ? 1 : 4 * type->rotations;
            // The run has to be long enough for whichever needs most: frames, turned views or
            // tiles. A still 2 × 2 piece without rotations gives 1, 1 and 4, so 4 sprites have to
            // fit.
            EXPECT_LE(type->gfx + std::max({frames, turns, std::uint64_t{type->size_x} * type->size_y}),
                      halvwrite::sample_sprites::kCount);
        }
    }
    // The plain deep water's phases depend on its position in the world.
    EXPECT_GE(buildings.by_id(ids::kDeepWater)->anim_count, 2u);
    // These ids are in the mountain groups above, where a missing record would already have ended
    // the test, so they are dereferenced directly.
    for (const std::uint32_t id : {ids::kBigMountain[0], ids::kSmallMountain[0], ids::kSmallMountain[1]}) {
        SCOPED_TRACE(id);
        const ta::BuildingType& mountain = *buildings.by_id(id);
        EXPECT_EQ(mountain.production_kind, 12);
        EXPECT_EQ(mountain.ware, 55);
        // The big mountain has 0 in this field and both small ones have 1, although all three
        // share production kind and ware.
        EXPECT_EQ(mountain.ore_mountain, id == ids::kBigMountain[0] ? 0 : 1);
    }
}

}  // namespace
