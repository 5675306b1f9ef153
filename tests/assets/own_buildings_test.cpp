/*
 * Checks how a package's own_buildings.toml changes a game: one pass collects the buildings that
 * are services of their own, and another adds new buildings or replaces those of earlier packages.
 * The list of services is an input to the second pass, where a name's place in it decides the
 * service bit. Small helpers build a tiny game in memory, and a fixture keeps it together with the
 * lists the reader extends, so a second reading sees what the first one left. Warnings are
 * compared as whole strings with their line numbers, so moving a line in a test's text changes the
 * expected values too.
 */
#include "assets/own_buildings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/goods.h"
#include "assets/package_figures.h"

namespace own_buildings_test {

namespace ta = tavro::assets;

// own_services extends the list it is given: names already there keep their place and are not
// added twice. A bare header such as [chapel] gets the package in front, pack:chapel, while a
// quoted "other:inn" is taken as it stands. Only the boolean true declares a service, not the
// string "true" or the number 1.
TEST(OwnServices, CollectTheFullIdsOfServicesOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::string text;
        std::vector<std::string> services;
        std::vector<std::string> warnings;
    };
    std::vector<std::string> forty_nine;
    for (int i = 0; i < 49; ++i) forty_nine.push_back("other:s" + std::to_string(i));
    std::vector<std::string> fifty = forty_nine;
    fifty.push_back("pack:fiftieth");
    const std::vector<Case> cases = {
        {"a new building and a replacement",
         {},
         "[chapel]\nservice = true\n[\"other:inn\"]\nservice = true\n",
         {"pack:chapel", "other:inn"},
         {}},
        {"false, a string and a number are no services",
         {},
         "[a]\nservice = false\n[b]\nservice = \"true\"\n[c]\nservice = 1\n[d]\nlike = \"halvoria:castle\"\n",
         {},
         {}},
        {"a name already there", {"pack:chapel"}, "[chapel]\nservice = true\n", {"pack:chapel"}, {}},
        {"the name rule is not checked", {}, "[Chapel]\nservice = true\n", {"pack:Chapel"}, {}},
        {"keys before the first header", {}, "service = true\n", {}, {}},
        {"a file that does not parse is passed over silently", {}, "[chapel]\nservice = ", {}, {}},
        {"the 50th is taken, the 51st warned about",
         forty_nine,
         "[fiftieth]\nservice = true\n[fifty_first]\nlike = \"halvoria:castle\"\nservice = true\n"
         "[\"other:s0\"]\nservice = true\n",
         fifty,
         {"pack/own_buildings.toml line 5: pack:fifty_first: a game has at most 50 public buildings of a "
          "kind of "
          "their own; it counts as the building it copies"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is changed in place, so each call gets its own copy and c.before stays intact
        // for the second call below.
        std::vector<std::string> services = c.before;
        std::vector<std::string> warnings;
        ta::own_services(services, "pack", c.text, warnings);
        EXPECT_EQ(services, c.services);
        EXPECT_EQ(warnings, c.warnings);

        // Its tables, parsed by the caller, read the same.
        const auto tables = halvkit::core::parse_data_file(c.text);
        std::vector<std::string> from_tables = c.before;
        std::vector<std::string> table_warnings;
        // Text that does not parse yields no tables to pass on, so both lists stay as they were,
        // which is also what the case expects of the text overload.
        if (tables.ok()) ta::own_services(from_tables, "pack", tables.value(), table_warnings);
        EXPECT_EQ(from_tables, c.services);
        EXPECT_EQ(table_warnings, c.warnings);
    }
}

// Builds one record in which fields belong to the outer object and production to the nested one;
// the two EndObj lines close the inner and then the outer. Both arguments have to end with a line
// break, since nothing is put between them and the keyword that follows.
std::string house(int record, int id, const std::string& fields, const std::string& production) {
    return "Objekt: HAUS\nNummer: " + std::to_string(record) + "\nId: " + std::to_string(id) + "\n" + fields +
           "Objekt: HAUS_PRODTYP\n" + production + "EndObj\nEndObj\n";
}

// The castle (3 x 3 tiles from sprite 100), a house of class 1, the
// toolmaker (tools of ore and wood, one tile and three more views from 300:
// 4 sprites) and the chapel; three classes and four levels.
ta::BuildingTable game_buildings() {
    const std::string text = house(0, 20311, "Gfx: 100\nSize: 3, 3\n", "Kind: MILITAR\n") +
                             house(1, 20605, "Gfx: 200\n", "Kind: WOHNUNG\nBGruppe: 1\n") +
                             house(2, 20515, "Gfx: 300\nRotate: 1\n",
                                   "Kind: HANDWERK\nWare: 22\nRohstoff: 10\nRohmenge: 2\nWorkstoff: "
                                   "23\nWorkmenge: 3\nFigurnr: 80\n") +
                             house(3, 20803, "Gfx: 400\n", "Kind: KAPELLE\n");
    auto parsed = ta::BuildingTable::from_cod(ta::cod::parse(text, ta::cod_predefined_haeuser()));
    // ASSERT needs a function that returns void, so a failed parse is only recorded here, and an
    // empty table is returned instead of a value that does not exist.
    EXPECT_TRUE(parsed.ok());
    ta::BuildingTable table = parsed.ok() ? std::move(parsed).value() : ta::BuildingTable{};
    // The tests depend on these sizes: class halvoria:2 and level halvoria:3 are the last indexes
    // and are accepted, while class halvoria:9 lies outside and is refused.
    table.classes.assign(3, ta::ResidentClass{});
    table.levels.assign(4, ta::InfraLevel{});
    return table;
}

// Figures 0 to 40; 1 to 4 a unit family.
ta::FigureTable game_figures() {
    ta::FigureTable figures;
    // With 41 entries the last index is 40, which is the number of pack:diver below, and
    // halvoria:41 is the first number to be refused.
    figures.types.resize(41);
    for (std::size_t k = 0; k < figures.types.size(); ++k) {
        figures.types[k].present = true;
        figures.types[k].number = static_cast<std::int32_t>(k);
    }
    return figures;
}

// pack:pearls ends up as ware 59, the number expected of the diver further down. Checking the
// warnings here makes a problem with the goods show up at its source and not as a wrong ware
// there.
ta::Goods goods_with_pearls() {
    ta::Goods goods;
    std::vector<std::string> warnings;
    ta::apply_goods_file(goods, "pack",
                         "[pearls]\nprice = 120\nicon = \"halvoria:jewellery\"\nname.en = \"Pearls\"\n",
                         warnings, {});
    EXPECT_EQ(warnings, std::vector<std::string>{});
    return goods;
}

// The hut holds sprites 40000 to 40002 and the shop 40003 to 40006, so the two do not overlap. The
// toolmaker draws 4 sprites: the hut is one short and the shop just fits.
const std::vector<ta::PackageImage> kImages = {{"pack:hut", 40000, 3, 64, 32, {}},
                                               {"pack:shop", 40003, 4, 64, 32, {}}};
const std::vector<ta::PackageSound> kSounds = {{"pack:bell", 1000, {}, ""}};

// An earlier package's inn, a service of its own, is building 23500.
struct BuildingReading {
    ta::BuildingTable buildings = game_buildings();
    ta::FigureTable figures = game_figures();
    ta::Goods goods = goods_with_pearls();
    std::vector<ta::OwnBuilding> own;
    std::vector<ta::OwnFigure> own_figures = {{"pack:diver", 40}};
    std::vector<std::string> services = {"early:inn", "pack:church", "pack:temple"};
    std::vector<ta::ResidentClass> classes;
    std::vector<std::string> warnings;

    // The members above are initialised before this body runs, so buildings already holds the
    // chapel. Working on a copy leaves the chapel itself unchanged; the copy gets bit 13, which
    // belongs to the first name in services.
    BuildingReading() {
        ta::BuildingType inn = *buildings.by_id(20803);
        inn.service_mask = 1u << 13;
        own.push_back({"early:inn", buildings.add(inn).value()});
    }
    // Buildings, own and warnings pile up over several calls on one object, so a test that reads
    // twice clears the warnings in between. Without figures a null table is passed, though
    // own_figures is still handed over.
    void read(std::string_view text, bool with_figures = true) {
        ta::apply_own_buildings_file(buildings, own, "pack", text, warnings, goods, classes, {}, kImages,
                                     with_figures ? &figures : nullptr, own_figures, kSounds, services);
    }
    // A missing id fails the test but returns the first building, so the checks that follow do not
    // go through a null pointer.
    const ta::BuildingType& type(std::uint32_t id) const {
        const ta::BuildingType* type = buildings.by_id(id);
        EXPECT_NE(type, nullptr) << id;
        return type != nullptr ? *type : buildings.types.front();
    }
};

TEST(OwnBuildingsFile, AddsAndReplacesBuildings) {
    const std::string label = "pack/own_buildings.toml line ";
    const std::vector<ta::OwnBuilding> inn = {{"early:inn", 23500}};
    // The fixture's inn is in own before anything is read, so it goes in front of the added
    // buildings.
    const auto with = [&](std::vector<ta::OwnBuilding> added) {
        added.insert(added.begin(), inn.front());
        return added;
    };
    // A refused building uses up no id: in the sprite case a to d all fail, so e still gets 23499
    // and f 23498.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> warnings;
        std::vector<ta::OwnBuilding> own;
    };
    const std::vector<Case> cases = {
        {"a copy of the castle", "[keep]\nlike = \"halvoria:castle\"\n", {}, with({{"pack:keep", 23499}})},
        {"a new building without like",
         "[keep]\nsize_x = 2\n",
         {label + "1: pack:keep names no building to copy ('like')"},
         inn},
        {"an empty replacement", "[\"early:inn\"]\n", {}, inn},
        {"a class for a house only",
         "[keep]\nlike = \"halvoria:castle\"\nclass = \"halvoria:settlers\"\n"
         "[hut]\nlike = \"halvoria:house\"\nclass = \"halvoria:2\"\n",
         {label + "1: pack:keep: 'class' is for a house only"},
         with({{"pack:hut", 23499}})},
        {"sprite numbers and images",
         "[a]\nlike = \"halvoria:toolmaker\"\ngfx = 70000\n[b]\nlike = \"halvoria:toolmaker\"\ngfx = true\n"
         "[c]\nlike = \"halvoria:toolmaker\"\ngfx = \"pack:none\"\n[d]\nlike = \"halvoria:toolmaker\"\n"
         "gfx = \"pack:hut\"\n[e]\nlike = \"halvoria:toolmaker\"\ngfx = 65534\n"
         "[f]\nlike = \"halvoria:toolmaker\"\ngfx = \"pack:shop\"\n",
         {label + "3: 'gfx' is a number from 0 to 65534", label + "6: 'gfx' is a number from 0 to 65534",
          label + "9: 'gfx' names no image of a package (<package>:<name>, graphics.toml)",
          label + "10: pack:d: its image pack:hut holds 3 sprites, the building draws 4"},
         with({{"pack:e", 23499}, {"pack:f", 23498}})},
        {"sizes of 0 and 256",
         "[a]\nlike = \"halvoria:castle\"\nsize_x = 0\n[b]\nlike = \"halvoria:castle\"\nsize_y = 256\n"
         "[c]\nlike = \"halvoria:castle\"\nsize_x = 255\nsize_y = 1\n",
         {label + "3: 'size_x' is a number from 1 to 255", label + "6: 'size_y' is a number from 1 to 255"},
         with({{"pack:c", 23499}})},
        {"the sprites the building table refuses",
         "[keep]\nlike = \"halvoria:castle\"\ngfx = 65530\n",
         {label + "1: pack:keep: building 23499: sprites 65530 + 9 reach beyond sprite 65534"},
         inn},
        {"what a replacement may name",
         "[keep]\nlike = \"halvoria:castle\"\n[\"pack:keep\"]\n[\"early:nothing\"]\n[\"early:inn\"]\n"
         "like = \"halvoria:castle\"\n",
         {label + "3: [pack:keep]: names no building of an earlier package to replace (<package>:<name>)",
          label +
              "4: [early:nothing]: names no building of an earlier package to replace (<package>:<name>)"},
         with({{"pack:keep", 23499}})},
        {"refused values",
         "[a]\nlike = 5\nware = \"halvoria:gold_bars\"\nraw = 3\nraw2 = \"other:pearls\"\nclass = "
         "\"halvoria:9\"\n"
         "level = \"halvoria:0\"\nfigure = \"halvoria:swordsman\"\nservice = \"true\"\nbuild_sound = "
         "\"pack:horn\"\n"
         "[b]\nlike = \"halvoria:20000\"\nfigure = \"halvoria:41\"\nlevel = 1\n",
         {label + "2: 'like' is a string, a building of the original",
          label + "3: 'ware' names no good (halvoria:<name or number> or <package>:<name>, \"\" for none)",
          label + "4: 'raw' names no good (halvoria:<name or number> or <package>:<name>, \"\" for none)",
          label + "5: 'raw2' names no good (halvoria:<name or number> or <package>:<name>, \"\" for none)",
          label + "6: 'class' names no class (halvoria:<name or number> or <package>:<name>)",
          label + "7: 'level' names no unlock level (halvoria:<name or number> or <package>:<name>, \"\" for "
                  "always)",
          label + "8: 'figure' names no single figure (halvoria:<name or number> or <package>:<name>)",
          label + "9: 'service' is true or false",
          label + "10: 'build_sound' names no sound of a package (sounds.toml, <package>:<name>)",
          label + "12: 'like' names no building of the original (halvoria:<number or name>)",
          label + "13: 'figure' names no single figure (halvoria:<name or number> or <package>:<name>)",
          label + "14: 'level' names no unlock level (halvoria:<name or number> or <package>:<name>, \"\" "
                  "for always)"},
         inn},
        {"an unknown key only warns",
         "[keep]\nlike = \"halvoria:castle\"\nsize = 2\n",
         {label + "3: 'size' is no field of a building of a package and is passed over"},
         with({{"pack:keep", 23499}})},
        {"names the rule refuses",
         "like = \"halvoria:castle\"\n[Keep]\nlike = \"halvoria:castle\"\n",
         {label + "0: []: a building's name holds only lower case letters, digits and '_'",
          label + "2: [Keep]: a building's name holds only lower case letters, digits and '_'"},
         inn},
        {"a file that does not parse",
         "[keep]\nlike = ",
         {"pack/own_buildings.toml line 2: a value is missing"},
         inn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case lets the ids start again at 23499 and keeps warnings from
        // carrying over.
        BuildingReading reading;
        reading.read(c.text);
        EXPECT_EQ(reading.warnings, c.warnings);
        EXPECT_EQ(reading.own, c.own);
    }
}

TEST(OwnBuildingsFile, TheCopyTakesTheTablesValues) {
    BuildingReading reading;
    // Ids count down in the order of declaration: diver 23499, idle 23498, hut 23497, church
    // 23496, temple 23495 and shrine 23494. The replacement at the end takes none.
    reading.read(
        "[diver]\nlike = \"halvoria:toolmaker\"\nware = \"pack:pearls\"\nraw = \"\"\nraw2 = "
        "\"halvoria:tools\"\n"
        "gfx = \"pack:shop\"\nfigure = \"pack:diver\"\nlevel = \"halvoria:3\"\nbuild_sound = \"pack:bell\"\n"
        "[idle]\nlike = \"halvoria:20515\"\nware = \"\"\nraw2 = \"\"\nsize_x = 2\nsize_y = 3\nlevel = \"\"\n"
        "figure = \"halvoria:0x1f\"\n"
        "[hut]\nlike = \"halvoria:house\"\nclass = \"halvoria:2\"\n"
        "[church]\nlike = \"halvoria:chapel\"\nservice = true\n"
        "[temple]\nlike = \"halvoria:chapel\"\nservice = true\n"
        "[shrine]\nlike = \"halvoria:chapel\"\nservice = true\n"
        "[\"early:inn\"]\ngfx = 500\n");
    // ASSERT, because a refused building would shift the ids of those after it and the checks
    // below would look at the wrong ones.
    ASSERT_EQ(reading.warnings, std::vector<std::string>{});
    const ta::BuildingType& diver = reading.type(23499);
    EXPECT_EQ(diver.ware, 59);
    EXPECT_EQ(diver.raw, 0);
    // Amounts are held as 32 times the number in the record. With the raw ware gone, its 2 * 32 =
    // 64 is cleared as well.
    EXPECT_EQ(diver.raw_amount, 0u);
    // raw2 in the file is work_ware in the type; tools, 22, take the place of the toolmaker's 23.
    EXPECT_EQ(diver.work_ware, 22);
    EXPECT_EQ(diver.work_amount, 3u * 32);  // kept: raw2 names a good
    EXPECT_EQ(diver.gfx, 40003u);
    EXPECT_EQ(diver.figure, 40);
    EXPECT_EQ(diver.unlock_level, 3);
    EXPECT_EQ(diver.build_sound, 1000);
    EXPECT_EQ(diver.rotations, 1u);  // the rest is the toolmaker's
    EXPECT_EQ(diver.service_mask, 0u);
    const ta::BuildingType& idle = reading.type(23498);
    EXPECT_EQ(idle.ware, 0);
    EXPECT_EQ(idle.raw, 10);
    EXPECT_EQ(idle.raw_amount, 2u * 32);
    EXPECT_EQ(idle.work_ware, 0);
    EXPECT_EQ(idle.work_amount, 0u);
    EXPECT_EQ(idle.size_x, 2u);
    EXPECT_EQ(idle.size_y, 3u);
    EXPECT_EQ(idle.unlock_level, 0);
    // 0x1f is 31, so figure references accept hexadecimal as well.
    EXPECT_EQ(idle.figure, 31);
    EXPECT_EQ(idle.gfx, 300u);
    EXPECT_EQ(reading.type(23497).resident_class, 2);
    // The second service name has bit 14, the third bit 16; one that is no
    // service name counts as the building it copies.
    EXPECT_EQ(reading.type(23496).service_mask, std::uint64_t{1} << 14);
    EXPECT_EQ(reading.type(23495).service_mask, std::uint64_t{1} << 16);
    EXPECT_EQ(reading.type(23494).service_mask, 0u);
    // The replacement copies the inn as it is, keeps its id and loses its
    // service bit, since it does not declare its service again.
    const ta::BuildingType& inn = reading.type(23500);
    EXPECT_EQ(inn.gfx, 500u);
    EXPECT_EQ(inn.service_mask, 0u);
    // The inn and six new buildings; a replacement adds no entry.
    EXPECT_EQ(reading.own.size(), 7u);

    BuildingReading again;
    again.read("[\"early:inn\"]\nservice = true\n");
    EXPECT_EQ(again.type(23500).service_mask, std::uint64_t{1} << 13);
    EXPECT_EQ(again.type(23500).gfx, 400u);
}

TEST(OwnBuildingsFile, ClassesLevelsAndFiguresComeFromTheWorkingLists) {
    BuildingReading reading;
    // Three unnamed classes fill places 0 to 2, so pack:sailors lands at 3, the number the hut is
    // expected to get.
    reading.classes.assign(3, ta::ResidentClass{});
    reading.classes.push_back({});
    reading.classes.back().name = "pack:sailors";
    const char* text =
        "[hut]\nlike = \"halvoria:house\"\nclass = \"pack:sailors\"\n"
        "[diver]\nlike = \"halvoria:toolmaker\"\nfigure = \"pack:diver\"\n";
    // With no figure table even pack:diver cannot be resolved. Only the diver is refused; the hut
    // before it is added.
    reading.read(text, false);
    EXPECT_EQ(reading.warnings,
              std::vector<std::string>{"pack/own_buildings.toml line 6: 'figure' names no single figure "
                                       "(halvoria:<name or number> or <package>:<name>)"});
    EXPECT_EQ(reading.type(23499).resident_class, 3);
    EXPECT_EQ(reading.own.size(), 2u);

    // Read again with the figures: the hut is there already, the diver now
    // has its figure.
    reading.warnings.clear();
    reading.read(text);
    EXPECT_EQ(reading.warnings,
              std::vector<std::string>{"pack/own_buildings.toml line 1: pack:hut is declared "
                                       "twice; the second is passed over"});
    ASSERT_EQ(reading.own.size(), 3u);
    EXPECT_EQ(reading.own[2], (ta::OwnBuilding{"pack:diver", 23498}));
    EXPECT_EQ(reading.type(23498).figure, 40);
    // The lookup returns a pointer into the list itself, and the hut is at index 1 because the inn
    // is at 0.
    EXPECT_EQ(ta::find_own_building(reading.own, "pack:hut"), &reading.own[1]);
    EXPECT_EQ(ta::find_own_building(reading.own, "pack:Hut"), nullptr);
}

TEST(OwnBuildingsFile, APackageAddsAtMost256Buildings) {
    std::string text;
    for (int k = 0; k < 300; ++k) {
        text += "[b" + std::to_string(k) + "]\nlike = \"halvoria:chapel\"\n";
        // Neither a replacement nor a refused table counts.
        if (k == 10) text += "[\"early:inn\"]\n[Bad]\n[none]\n";
    }
    BuildingReading reading;
    reading.read(text);
    // 256 added buildings and the inn make 257. If the replacement or a refused table counted
    // towards the limit, the last one added would come before b255.
    ASSERT_EQ(reading.own.size(), 257u);
    EXPECT_EQ(reading.own.back().id, "pack:b255");
    const std::vector<std::string> warnings = {
        "pack/own_buildings.toml line 24: [Bad]: a building's name holds only lower case letters, digits and "
        "'_'",
        "pack/own_buildings.toml line 25: pack:none names no building to copy ('like')",
        "pack/own_buildings.toml line 516: a package declares at most 256 buildings; the rest are passed "
        "over"};
    EXPECT_EQ(reading.warnings, warnings);
}

}  // namespace own_buildings_test
