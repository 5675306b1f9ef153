#include "app/editor/building_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/resident_classes.h"
#include "assets/text_table.h"

namespace {

namespace ta = tavro::assets;
using tavro::app::building_name;

constexpr std::int32_t kHouse = 13;
constexpr std::int32_t kGrowing = 10;
constexpr std::int32_t kRipe = 9;

// A building table made in code: types are added with their record numbers
// in order.
struct Table {
    ta::BuildingTable table;
    ta::TextTable texts;

    Table() { table.id_index.assign(ta::id::kLast - ta::id::kFirst + 1, -1); }

    ta::BuildingType& add(std::uint32_t id, std::int32_t kind, std::int32_t production_kind) {
        ta::BuildingType type;
        type.id = id;
        type.kind = kind;
        type.production_kind = production_kind;
        type.record = static_cast<std::uint32_t>(table.types.size());
        table.id_index[id - ta::id::kFirst] = static_cast<std::int32_t>(table.types.size());
        table.record_index.push_back(static_cast<std::int32_t>(table.types.size()));
        table.types.push_back(type);
        return table.types.back();
    }
    const ta::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }
};

// Every kind of the game and a few beyond: the kinds with a key give it with
// the id, the others the bare number; the pirates' house and a ruin record
// are named by what they are.
TEST(EditorBuildingName, KindsWithoutAMenuName) {
    Table t;
    struct Case {
        std::int32_t kind;
        std::string text;
    };
    const std::vector<Case> cases = {
        {1, "Road"},
        {2, ""},
        {3, "Fortification"},
        {4, "Fortification"},
        {5, "Fortification"},
        {6, "Fortification"},
        {7, "Fortification"},
        {8, ""},
        {9, ""},
        {10, "Forest"},
        {11, "Ground"},
        {12, "Ruin"},
        {13, "Road"},
        {14, ""},
        {15, "Rock"},
        {16, "River"},
        {17, "River"},
        {18, "Road"},
        {19, "Sea"},
        {20, "Sea"},
        {21, "Sea"},
        {22, "River"},
        {23, "Beach"},
        {24, "Beach"},
        {25, "Beach"},
        {26, "Beach"},
        {27, "Beach"},
        {28, ""},
        {29, "Ruin"},
        {30, "Harbour works"},
        {31, "Slope"},
        {32, "Slope"},
        {33, "Slope"},
        {34, ""},
        {35, ""},
        {36, "Harbour works"},
        {37, ""},
        {0, ""},
    };
    for (const Case& c : cases) t.add(23000 + static_cast<std::uint32_t>(c.kind), c.kind, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::uint32_t id = 23000 + static_cast<std::uint32_t>(c.kind);
        const std::string expected =
            c.text.empty() ? "Building " + std::to_string(id) : c.text + " (" + std::to_string(id) + ")";
        EXPECT_EQ(building_name(t.type(id), t.table, &t.texts), expected);
        EXPECT_EQ(building_name(t.type(id), t.table, nullptr), expected);
    }
    t.add(23100, 2, 31);
    EXPECT_EQ(building_name(t.type(23100), t.table, nullptr), "Pirates' house (23100)");
    t.add(ta::id::kRuins[3], 2, 0);
    EXPECT_EQ(building_name(t.type(ta::id::kRuins[3]), t.table, nullptr),
              "Ruin (" + std::to_string(ta::id::kRuins[3]) + ")");
}

// A house is named by the house button and its class: the class's own name,
// else the game's text of the class, else its number from 1; classes above 4
// have no text of the game.
TEST(EditorBuildingName, HousesByButtonAndClass) {
    Table t;
    t.add(20605, 0, kHouse);
    t.texts.sections["DIVERS"] = {"House"};
    t.texts.sections["GAME"] = {"g0", "g1", "g2", "Pioneers", "g4", "g5", "g6", "Aristocrats", "g8", "g9"};
    t.table.classes.resize(8);
    t.table.classes[1].names = {{"en", "Settlers"}};
    for (std::uint8_t c = 0; c < 8; ++c) t.add(20611 + c, 2, kHouse).resident_class = c;
    struct Case {
        std::uint8_t resident_class;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, "House (Pioneers)"}, {1, "House (Settlers)"}, {4, "House (Aristocrats)"}, {7, "House (8)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.resident_class});
        EXPECT_EQ(building_name(t.type(20611 + c.resident_class), t.table, &t.texts), c.text);
    }
    EXPECT_EQ(building_name(t.type(20605), t.table, &t.texts), "House") << "the button by its menu name";
    EXPECT_EQ(building_name(t.type(20611), t.table, nullptr), "Building 20611") << "without texts: by kind";

    // A game text that is missing gives the number too.
    t.texts.sections["GAME"] = {"g0", "g1", "g2"};
    EXPECT_EQ(building_name(t.type(20611), t.table, &t.texts), "House (1)");
}

TEST(EditorBuildingName, HousesWithoutTheButtonGoByKind) {
    Table t;
    t.add(20611, 2, kHouse);
    t.texts.sections["GAME"] = {"g0", "g1", "g2", "Pioneers"};
    EXPECT_EQ(building_name(t.type(20611), t.table, &t.texts), "Building 20611");
}

// The build menu names a building, or else its growing stage, its ripe stage
// or the type its record names, the first that has a name.
TEST(EditorBuildingName, BuildMenuCandidatesInOrder) {
    Table t;
    // The farm category's buttons 1 to 5: 22001, 21303, 21503, 21301, 21515.
    t.texts.sections["FARM"] = {"f0", "Fisher", "f2", "Ripe crop", "Growing crop", "Record crop"};
    t.add(22001, 0, 0);
    t.add(21301, 0, kGrowing);
    const std::uint32_t ripe_after_growing = 22900;
    t.add(ripe_after_growing, 0, kRipe);
    const std::uint32_t growing_before_ripe = 22901;
    t.add(growing_before_ripe, 0, kGrowing);
    t.add(21503, 0, kRipe);
    const ta::BuildingType& referenced = t.add(21515, 0, 0);
    const std::int32_t record = static_cast<std::int32_t>(referenced.record);
    t.add(22902, 0, 0).variant_base = record;
    t.add(22903, 11, 0).variant_base = -1;

    EXPECT_EQ(building_name(t.type(22001), t.table, &t.texts), "Fisher");
    EXPECT_EQ(building_name(t.type(ripe_after_growing), t.table, &t.texts), "Growing crop");
    EXPECT_EQ(building_name(t.type(growing_before_ripe), t.table, &t.texts), "Ripe crop");
    EXPECT_EQ(building_name(t.type(22902), t.table, &t.texts), "Record crop");
    EXPECT_EQ(building_name(t.type(22903), t.table, &t.texts), "Ground (22903)");

    // An empty name passes on to the next candidate, and to the kind.
    t.texts.sections["FARM"][4].clear();
    EXPECT_EQ(building_name(t.type(ripe_after_growing), t.table, &t.texts), "Building 22900");
}

}  // namespace
