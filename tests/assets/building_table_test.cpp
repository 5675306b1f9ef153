/*
 * Checks how haeuser.cod text becomes a BuildingTable, and how that table is searched, extended
 * and corrected afterwards. Small COD texts built by house() go through from_text or table_of when
 * only the conversion matters, and through load_text when the file lookup and the game's own
 * requirements matter too. Expected values follow the table's indexes: by_id and by_record lead to
 * entries of types, while sprite_owner holds positions in types. The tests on add and replace
 * change one table step by step, so their order counts.
 */
#include "assets/building_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "assets/game_directory.h"
#include "tests/assets/object_table_loading.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/installation.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
namespace object_tables = tavro_test::object_tables;

namespace {

// Builds one HAUS record. The production and cost parts become nested objects and are left out
// when empty, so a test can tell an absent object from one with odd values. `fields` must end in a
// newline, or the next line would run into it.
std::string house(int record, int id, const std::string& fields = "", const std::string& production = "",
                  const std::string& costs = "") {
    std::string t =
        "Objekt: HAUS\nNummer: " + std::to_string(record) + "\nId: " + std::to_string(id) + "\n" + fields;
    if (!production.empty()) t += "Objekt: HAUS_PRODTYP\n" + production + "EndObj\n";
    if (!costs.empty()) t += "Objekt: HAUS_BAUKOST\n" + costs + "EndObj\n";
    return t + "EndObj\n";
}

// Converts without the checks that load makes, so a text with a single building is enough. The
// predefined constants supply names the text does not define itself.
hc::Result<ta::BuildingTable> from_text(const std::string& text) {
    return ta::BuildingTable::from_cod(ta::cod::parse(text, ta::cod_predefined_haeuser()));
}

// For texts that must convert; the tests on errors use from_text and look at the result.
ta::BuildingTable table_of(const std::string& text) {
    return object_tables::value_or_failure(from_text(text));
}

using tavro_test::TempFolder;

// Writes the text as the folder's only table and loads it as the game would. Repeated calls reuse
// the same name, so one folder serves a whole list of cases. The mixed case of the name also shows
// that the lookup ignores case.
hc::Result<ta::BuildingTable> load_text(const TempFolder& folder, const std::string& text) {
    EXPECT_TRUE(halvwrite::write_tree_file(folder.path, "HAEUSER.Cod", ta::encode_cod(text)).ok());
    ta::GameDirectory directory;
    directory.root = folder.path;
    return ta::BuildingTable::load(directory);
}

// Changes the first match only. A pattern that is not found fails the test, since the case would
// otherwise run on unchanged text and check nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The table's first building's value as `Read` gives it, -999 without one:
// a plain function per reader, where a wrapping lambda held in a
// std::function compiled some twenty functions of its own.
template <typename Read>
std::int64_t first_type_value(const ta::BuildingTable& t) {
    // Read{} creates the lambda anew from its type, which C++20 allows only for lambdas without
    // captures.
    return t.types.empty() ? -999 : static_cast<std::int64_t>(Read{}(t.types[0]));
}

}  // namespace

TEST(BuildingTable, LoadsTheMinimalTable) {
    TempFolder folder("buildings_load");
    auto loaded = object_tables::load_installed<ta::BuildingTable>(folder.path, "Haeuser.COD",
                                                                   halvwrite::minimal_haeuser_cod());
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const ta::BuildingTable& table = loaded.value();

    EXPECT_EQ(table.types.size(), 10u);
    // The number of buildings that came from the file; later calls of add leave it as it is.
    EXPECT_EQ(table.installed_count, 10u);
    // One slot for each Id from 20000 to 23500, both included: 23500 - 20000 + 1 = 3501.
    EXPECT_EQ(table.id_index.size(), 3501u);
    EXPECT_FALSE(table.missing());
    EXPECT_EQ(table.sea_resource, 0);
    EXPECT_EQ(table.types[0].kind, 19);
    // 0.5 × 8192 / 600 is 6.83, and the fraction is dropped.
    EXPECT_EQ(table.food_consumption, 6u);  // 0.5 × 8192 / 600

    const ta::BuildingType* road = table.by_id(20301);
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->kind, 1);
    EXPECT_EQ(road->walk_speed[2], 64);
    EXPECT_EQ(road->ruin, 6);
    EXPECT_EQ(road->cost_money, 5);
    EXPECT_EQ(table.by_record(2), road);
    // The owner is a position in types. Here it equals the record number, which does not hold once
    // the numbers have gaps.
    EXPECT_EQ(table.sprite_owner[120], 2);

    const ta::BuildingType* warehouse = table.by_id(20501);
    ASSERT_NE(warehouse, nullptr);
    EXPECT_EQ(warehouse->production_kind, 8);
    EXPECT_EQ(warehouse->figure, 80);
    EXPECT_EQ(warehouse->radius, 16);
    // Store and ware amounts are kept in 32nds, so 960 stands for 30.
    EXPECT_EQ(warehouse->max_store, 960u);
    EXPECT_EQ(warehouse->cost_tools, 96u);
    EXPECT_EQ(warehouse->cost_wood, 64u);
    // Sprites 200 to 203 all lead back to the warehouse, at position 3 in types, not just the
    // first of them.
    for (std::uint32_t s = 200; s < 204; ++s) EXPECT_EQ(table.sprite_owner[s], 3);

    const ta::BuildingType* workshop = table.by_id(21101);
    ASSERT_NE(workshop, nullptr);
    EXPECT_EQ(workshop->production_kind, 1);
    EXPECT_EQ(workshop->ware, 19);
    EXPECT_EQ(workshop->raw, 4);
    EXPECT_EQ(workshop->produce_amount, 32u);
    EXPECT_EQ(workshop->raw_amount, 48u);
    EXPECT_EQ(workshop->interval, 30);
    EXPECT_EQ(workshop->workers, 4);
    EXPECT_EQ(workshop->unlock_level, 15);
    EXPECT_EQ(workshop->smoke_figures[0], 51);
    EXPECT_EQ(workshop->running_costs, (std::array<std::int32_t, 2>{20, 8}));
    EXPECT_EQ(workshop->cost_money, 300);
    EXPECT_EQ(workshop->cost_bricks, 128u);

    const ta::BuildingType* house_kind = table.first_house(0);
    ASSERT_NE(house_kind, nullptr);
    EXPECT_EQ(house_kind->id, 20401u);
    // A class without a house of its own gives null, so callers have to check the pointer.
    EXPECT_EQ(table.first_house(1), nullptr);

    ASSERT_EQ(table.classes.size(), 2u);
    EXPECT_EQ(table.classes[0].share, 128u);
    // 1.2 × 16 / 3 is 6.4, cut to 6.
    EXPECT_EQ(table.classes[0].tax, 6u);  // 1.2 × 16 / 3
    EXPECT_EQ(table.classes[1].number, 1);
    EXPECT_EQ(table.classes[1].max_per_house, 4u);
    ASSERT_EQ(table.classes[0].needs.size(), 2u);
    EXPECT_EQ(table.classes[0].needs[0].ware, 14);
    EXPECT_EQ(table.classes[0].needs[0].amount, 4u);  // 0.3 × 8192 / 600
    EXPECT_EQ(table.classes[0].needs[1].ware, 19);
    EXPECT_EQ(table.classes[0].needs[1].amount, 2u);
    // Levels are indexed by their number, so a highest level of 15 needs 16 entries.
    ASSERT_EQ(table.levels.size(), 16u);
    EXPECT_EQ(table.levels[15].min_residents, 30u);
    EXPECT_EQ(table.ruin_record(0, false), table.by_id(22601));
}

TEST(BuildingTable, ConversionRules) {
    using Get = std::int64_t (*)(const ta::BuildingTable&);
    // Turns a lambda that reads one building into a plain function pointer. The argument serves
    // only to deduce its type; the value itself is never used, so the lambda must have no
    // captures.
    const auto kind = []<typename Read>(Read) -> Get { return &first_type_value<Read>; };
    struct Case {
        const char* label;
        std::string text;
        Get get;
        std::int64_t expected;
    };
    // The rows fit speed × 32 / 100, kept between 1 and 126: 4 gives 1.28 and so 1, 3 gives 0.96
    // but still 1, and 1000 would be 320 but stops at 126.
    const auto walk0 = kind([](const ta::BuildingType& t) { return t.walk_speed[0]; });
    // Reads the last of the slots when the text gives a single value: the slots not written keep
    // the default 32 and do not repeat the first.
    const auto walk3 = kind([](const ta::BuildingType& t) { return t.walk_speed[3]; });
    // Percent to 128ths: 100 gives 128, and 200 would give 256, which is held at 255. An absent
    // value counts as 100, a negative one as 0.
    const auto growth = kind([](const ta::BuildingType& t) { return t.edge_growth; });
    // Amounts are multiplied by 32, so 1.5 becomes 48. Negative values and NaN end at 0, and
    // values too large for 32 bits end at 4294967295. These limits matter because converting an
    // out-of-range double to an integer is undefined in C++.
    const auto raw = kind([](const ta::BuildingType& t) { return t.raw_amount; });
    // 134217727 × 32 = 4294967264 still fits in 32 bits. One more makes 4294967296, exactly 2^32,
    // which must stop at 4294967295 and not wrap to 0.
    const auto store = kind([](const ta::BuildingType& t) { return t.max_store; });
    // 255 means no ruin. Both an absent and a negative number end there, while 14 is kept as
    // written.
    const auto ruin = kind([](const ta::BuildingType& t) { return t.ruin; });
    // The class rises with the interval, from 0 at 46 to 1 at 47 and 2 at 54, and stops at 31.
    // Without animation frames it stays 0 whatever the interval is.
    const auto growth_class = kind([](const ta::BuildingType& t) { return t.growth_class; });
    // Packs both sides into one number, so 3002 is 3 by 2. A side of 0 is raised to 1, which makes
    // 0, 0 read as 1001.
    const auto size = kind([](const ta::BuildingType& t) { return t.size_x * 1000 + t.size_y; });
    // Tax is scaled by 16 / 3, so 3 becomes 16. The -1 marks a missing class, which keeps it apart
    // from a real tax of 0.
    const auto tax = [](const ta::BuildingTable& t) -> std::int64_t {
        return t.classes.empty() ? -1 : t.classes[0].tax;
    };
    // Percent to 128ths, cut down: 33 × 128 / 100 is 42.24 and gives 42.
    const auto share = [](const ta::BuildingTable& t) -> std::int64_t {
        return t.classes.empty() ? -1 : t.classes[0].share;
    };
    // Returns 0 for a class without needs and -1 without a class. 0.05 × 8192 / 600 is 0.68, which
    // cuts to 0, so that need is not stored; 0.1 gives 1.37 and is stored as 1.
    const auto need = [](const ta::BuildingTable& t) -> std::int64_t {
        if (t.classes.empty()) return -1;
        return t.classes[0].needs.empty() ? 0 : t.classes[0].needs[0].amount;
    };
    // Uses the same × 8192 / 600 as the needs, with the same limits for huge, infinite and NaN
    // values.
    const auto food = [](const ta::BuildingTable& t) -> std::int64_t { return t.food_consumption; };
    const std::string base = house(0, 20000);
    // Reads as +infinity: far beyond the range of a double.
    const std::string huge = std::string(400, '9') + ".0";
    // The building in front is required, because a text without any HAUS record is refused before
    // its classes could be looked at.
    auto cls = [&](const std::string& fields) { return base + "Objekt: BGRUPPE\n" + fields + "EndObj\n"; };
    // Sets one animation frame, without which the growth class would be 0 in every row.
    auto plant = [](const std::string& prod) {
        return house(0, 20000, "AnimAnz: 1\n", "Kind: ROHSTWACHS\n" + prod);
    };
    // Negative values are written as a subtraction, and `huge` minus `huge` is infinity minus
    // infinity, hence NaN. Fields differ in how they treat excess: Strandoff and Bausample are
    // held at 255 and 65535, while Rauchfignr keeps its low 16 bits, so 65537 becomes 1. Highflg
    // looks at bit 0 alone, so 2 reads as 0 and 3 as 1. A single Kosten value leaves the second
    // one 0.
    const Case cases[] = {
        {"walk speed absent", base, walk0, 32},
        {"walk speed 3", house(0, 20000, "Wegspeed: 3\n"), walk0, 1},
        {"walk speed 4", house(0, 20000, "Wegspeed: 4\n"), walk0, 1},
        {"walk speed 100", house(0, 20000, "Wegspeed: 100\n"), walk0, 32},
        {"walk speed 1000", house(0, 20000, "Wegspeed: 1000\n"), walk0, 126},
        {"walk speed one value", house(0, 20000, "Wegspeed: 3\n"), walk3, 32},
        {"edge growth 200", house(0, 20000, "Randwachs: 200\n"), growth, 255},
        {"edge growth 100", house(0, 20000, "Randwachs: 100\n"), growth, 128},
        {"edge growth absent", base, growth, 128},
        {"edge growth negative", house(0, 20000, "Randwachs: 0 - 5\n"), growth, 0},
        {"size 0, 0", house(0, 20000, "Size: 0, 0\n"), size, 1001},
        {"size 3, 2", house(0, 20000, "Size: 3, 2\n"), size, 3002},
        {"×32 of 1.5", house(0, 20000, "", "Rohmenge: 1.5\n"), raw, 48},
        {"×32 negative", house(0, 20000, "", "Rohmenge: 0 - 1\n"), raw, 0},
        {"×32 saturates", house(0, 20000, "", "Rohmenge: 999999999999.0\n"), raw, 4294967295},
        {"×32 infinite", house(0, 20000, "", "Rohmenge: " + huge + "\n"), raw, 4294967295},
        {"×32 minus infinite", house(0, 20000, "", "Rohmenge: 0 - " + huge + "\n"), raw, 0},
        {"×32 not a number", house(0, 20000, "", "Rohmenge: " + huge + " - " + huge + "\n"), raw, 0},
        {"max store", house(0, 20000, "", "Maxlager: 30\n"), store, 960},
        {"max store negative", house(0, 20000, "", "Maxlager: 0 - 1\n"), store, 0},
        {"max store below the limit", house(0, 20000, "", "Maxlager: 134217727\n"), store, 4294967264},
        {"max store at the limit", house(0, 20000, "", "Maxlager: 134217728\n"), store, 4294967295},
        {"ware negative", house(0, 20000, "", "Ware: 0 - 3\n"),
         kind([](const ta::BuildingType& t) { return t.ware; }), 0},
        {"ruin absent", base, ruin, 255},
        {"ruin negative", house(0, 20000, "Ruinenr: 0 - 1\n"), ruin, 255},
        {"ruin 14", house(0, 20000, "Ruinenr: 14\n"), ruin, 14},
        {"growth interval 47", plant("Interval: 47\n"), growth_class, 1},
        {"growth interval 46", plant("Interval: 46\n"), growth_class, 0},
        {"growth interval 54", plant("Interval: 54\n"), growth_class, 2},
        {"growth interval 264", plant("Interval: 264\n"), growth_class, 31},
        {"growth interval 9999", plant("Interval: 9999\n"), growth_class, 31},
        {"growth without frames", house(0, 20000, "", "Kind: ROHSTWACHS\nInterval: 99\n"), growth_class, 0},
        {"flag bit 0", house(0, 20000, "Highflg: 2\n"),
         kind([](const ta::BuildingType& t) { return t.high_flag; }), 0},
        {"flag 3", house(0, 20000, "Highflg: 3\n"),
         kind([](const ta::BuildingType& t) { return t.high_flag; }), 1},
        {"beach offset clamps", house(0, 20000, "Strandoff: 300\n"),
         kind([](const ta::BuildingType& t) { return t.beach_offset; }), 255},
        {"smoke figure in 16 bits", house(0, 20000, "", "Rauchfignr: 65537\n"),
         kind([](const ta::BuildingType& t) { return t.smoke_figures[0]; }), 1},
        {"running costs one value", house(0, 20000, "", "Kosten: 7\n"),
         kind([](const ta::BuildingType& t) { return t.running_costs[0] * 1000 + t.running_costs[1]; }),
         7000},
        {"energy ×32", house(0, 20000, "Maxenergy: 2.5\n"),
         kind([](const ta::BuildingType& t) { return t.max_energy; }), 80},
        {"build sound clamps", house(0, 20000, "Bausample: 70000\n"),
         kind([](const ta::BuildingType& t) { return t.build_sound; }), 65535},
        {"tax 1.2", cls("Steuer: 1.2\n"), tax, 6},
        {"tax 3", cls("Steuer: 3\n"), tax, 16},
        {"tax absent", cls("Prozent: 10\n"), tax, 0},
        {"tax negative", cls("Steuer: 0 - 1\n"), tax, 0},
        {"share 100", cls("Prozent: 100\n"), share, 128},
        {"share 33", cls("Prozent: 33\n"), share, 42},
        {"share negative", cls("Prozent: 0 - 5\n"), share, 0},
        {"need 0.05 is passed over", cls("Objekt: BGRUPPE_WARE\nWare: 14, 0.05\nEndObj\n"), need, 0},
        {"need 0.1", cls("Objekt: BGRUPPE_WARE\nWare: 14, 0.1\nEndObj\n"), need, 1},
        {"need later line wins", cls("Objekt: BGRUPPE_WARE\nWare: 14, 0.1\nWare: 14, 0.3\nEndObj\n"), need,
         4},
        {"food per minute", "Nahrung: 0.5\n" + base, food, 6},
        {"food too small", "Nahrung: 0.05\n" + base, food, 0},
        {"food absent", base, food, 0},
        {"food huge saturates", "Nahrung: 99999999999999999999.0\n" + base, food, 4294967295},
        {"food infinite", "Nahrung: " + huge + "\n" + base, food, 4294967295},
        {"food minus infinite", "Nahrung: 0 - " + huge + "\n" + base, food, 0},
        {"food not a number", "Nahrung: " + huge + " - " + huge + "\n" + base, food, 0},
        {"need infinite", cls("Objekt: BGRUPPE_WARE\nWare: 14, " + huge + "\nEndObj\n"), need, 4294967295},
        {"tax infinite", cls("Steuer: " + huge + "\n"), tax, 4294967295},
        {"tools ware from the file", "WERKZEUG: 40\n" + base,
         [](const ta::BuildingTable& t) -> std::int64_t { return t.tools_ware; }, 40},
        {"wood ware predefined", base, [](const ta::BuildingTable& t) -> std::int64_t { return t.wood_ware; },
         23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ta::BuildingTable table = table_of(c.text);
        EXPECT_EQ(c.get(table), c.expected);
    }
}

TEST(BuildingTable, FromCodErrorsInTheirOrder) {
    struct Case {
        const char* label;
        std::string text;
        std::string error;
    };
    // Many rows carry two or three faults, and the expected message shows which check comes first:
    // Ruinenr before Ware, the production fields before Money, Money before the sprites. The last
    // row writes record 1 ahead of record 0, yet the fault of record 0 is reported, so records are
    // checked by number and not by place in the text. In the large kind, 255 × 255 gives the 65025
    // sprites of the message.
    const Case cases[] = {
        {"no records", "A: 1\n", "haeuser.cod contains no HAUS records"},
        {"Id below", house(0, 19999), "HAUS #0 has invalid Id 19999"},
        {"Id above", house(4, 23501), "HAUS #4 has invalid Id 23501"},
        {"negative Nummer", "Objekt: HAUS\nNummer: 0 - 1\nId: 20000\nEndObj\n",
         "HAUS #-1 has a negative Nummer"},
        {"Size above 255", house(0, 20000, "Size: 256, 1\n"), "HAUS #0 has an invalid Size or Nummer"},
        {"Nummer above 65535", house(65536, 20000), "HAUS #65536 has an invalid Size or Nummer"},
        {"Ruinenr", house(0, 20000, "Ruinenr: 256\n", "Ware: 300\n"), "HAUS #0: Ruinenr 256 is beyond 255"},
        {"Ware", house(0, 20000, "", "Ware: 300\nRohstoff: 300\n"), "HAUS #0: Ware 300 is beyond 255"},
        {"Rohstoff", house(0, 20000, "", "Rohstoff: 256\nWorkstoff: 300\n"),
         "HAUS #0: Rohstoff 256 is beyond 255"},
        {"Workstoff", house(0, 20000, "", "Erzbergnr: 300\nWorkstoff: 257\n"),
         "HAUS #0: Workstoff 257 is beyond 255"},
        {"BGruppe", house(0, 20000, "", "Figurnr: 70000\nBGruppe: 999\nErzbergnr: 300\n"),
         "HAUS #0: BGruppe 999 is beyond 255"},
        {"Erzbergnr", house(0, 20000, "", "Figurnr: 70000\nErzbergnr: 300\n"),
         "HAUS #0: Erzbergnr 300 is beyond 255"},
        {"Figurnr", house(0, 20000, "", "Figurnr: 65536\n"), "HAUS #0: Figurnr 65536 is beyond 65535"},
        {"Money", house(0, 20000, "", "Ware: 1\n", "Money: 0 - 1\n"), "HAUS #0 has a negative Money"},
        {"production before money", house(0, 20000, "", "Ware: 300\n", "Money: 0 - 1\n"),
         "HAUS #0: Ware 300 is beyond 255"},
        {"sprites", house(0, 20000, "Gfx: 65535\n"),
         "building 20000: sprites 65535 + 1 reach beyond sprite 65534"},
        {"sprites of a large kind", house(0, 20000, "Gfx: 65000\nSize: 255, 255\n"),
         "building 20000: sprites 65000 + 65025 reach beyond sprite 65534"},
        {"money before sprites", house(0, 20000, "Gfx: 65535\n", "", "Money: 0 - 1\n"),
         "HAUS #0 has a negative Money"},
        {"records in order", house(1, 5) + house(0, 20000, "", "", "Money: 0 - 1\n"),
         "HAUS #0 has a negative Money"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto r = from_text(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, c.error);
    }
    // The highest start that still fits: one sprite at 65534 ends exactly on the limit.
    EXPECT_TRUE(from_text(house(0, 20000, "Gfx: 65534\n")).ok());
}

// ObjFill rows are read once per row; each number still gets its own kind,
// the first failing number is the one named, and a number written after the
// copy reads as itself.
TEST(BuildingTable, RowsOfCopies) {
    // Record 100 is the source; `row` copies it to first ... first + count - 1.
    const auto row = [](const std::string& source, int first, int count) {
        return source + "Objekt: HAUS\nNummer: " + std::to_string(first) + "\nObjFill: 100, " +
               std::to_string(count) + "\nEndObj\n";
    };
    const std::string good = house(100, 20001, "Gfx: 5\nSize: 2, 1\n", "Ware: 4\n");
    struct Case {
        const char* label;
        std::string text;
        std::string error;
    };
    // The number named is the lowest that fails. A bad source also fails as record 100, but 20
    // comes first. The row from 65530 runs to 65539, and 65536 is the first number beyond the
    // limit. For the row from -3 it is -3 itself. Sprite faults are named by Id instead, which is
    // the same for all copies.
    const Case cases[] = {
        {"Id", row(house(100, 19999), 20, 5), "HAUS #20 has invalid Id 19999"},
        {"negative numbers", row(good, -3, 5), "HAUS #-3 has a negative Nummer"},
        {"Size", row(house(100, 20001, "Size: 300, 1\n"), 20, 5), "HAUS #20 has an invalid Size or Nummer"},
        {"past the highest number", row(good, 65530, 10), "HAUS #65536 has an invalid Size or Nummer"},
        {"read from the record", row(house(100, 20001, "", "", "Money: 0 - 1\n"), 20, 5),
         "HAUS #20 has a negative Money"},
        {"one number written after", row(good, 20, 5) + "Objekt: HAUS\nNummer: 22\nRuinenr: 256\nEndObj\n",
         "HAUS #22: Ruinenr 256 is beyond 255"},
        {"sprites", row(house(100, 20001, "Gfx: 65535\n"), 20, 5),
         "building 20001: sprites 65535 + 1 reach beyond sprite 65534"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto r = from_text(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, c.error);
    }

    // Records 20 ... 24 copy 100, then 22 is given sprites of its own; 30 ...
    // 32 copy 101, which has no Id.
    const ta::BuildingTable table = table_of(row(good, 20, 5) + "Objekt: HAUS\nNummer: 22\nGfx: 40\n" +
                                             "Nummer: 101\nGfx: 60\nNummer: 30\nObjFill: 101, 3\nEndObj\n");
    // Five copies and the source make six. Record 101 and its three copies have no Id and so give
    // no building.
    ASSERT_EQ(table.types.size(), 6u);
    const std::uint32_t records[] = {20, 21, 22, 23, 24, 100};
    for (std::size_t i = 0; i < table.types.size(); ++i) {
        const ta::BuildingType& t = table.types[i];
        SCOPED_TRACE(t.record);
        EXPECT_EQ(t.record, records[i]);
        // Compares addresses, not values: by_record must lead to this very entry although the
        // copies look alike.
        EXPECT_EQ(table.by_record(t.record), &t);
        EXPECT_EQ(t.ware, 4u);
        EXPECT_EQ(t.gfx, t.record == 22 ? 40u : 5u);
    }
    // 25 lies just past the row of five; the others exist in the text but have no Id.
    for (std::uint32_t record : {25u, 30u, 31u, 32u, 101u}) EXPECT_EQ(table.by_record(record), nullptr);
    // All six share Id 20001, and the lowest record wins.
    EXPECT_EQ(table.by_id(20001), &table.types[0]);
    // Sprites 40 and 41 are the last ones claimed, so 42 entries are needed; the assertion stops
    // the test before the reads below could pass the end.
    ASSERT_GE(table.sprite_owner.size(), 42u);
    // Five records draw sprites 5 and 6, and the first of them, at position 0, keeps both.
    EXPECT_EQ(table.sprite_owner[5], 0);
    EXPECT_EQ(table.sprite_owner[6], 0);
    // Record 22 is at position 2 and is two tiles wide, so it owns 40 and 41.
    EXPECT_EQ(table.sprite_owner[40], 2);
    EXPECT_EQ(table.sprite_owner[41], 2);
}

TEST(BuildingTable, LoadChecksWhatTheGameNeeds) {
    TempFolder folder("buildings_needs");
    const std::string minimal = halvwrite::minimal_haeuser_text();
    struct Case {
        const char* label;
        std::string text;
        hc::ErrorKind kind;
        std::string error;
    };
    // The minimal text already has classes 0 and 1; numbers 2 to 5 bring the total to six, one
    // above the limit.
    std::string six_classes = minimal;
    for (int n = 2; n < 6; ++n)
        six_classes += "Objekt: BGRUPPE\nNummer: " + std::to_string(n) + "\nMaxwohn: 1\nEndObj\n";
    // These texts mostly pass from_cod and fail in load. With no kinds at all, 22722 is the Id
    // reported, so it is looked for ahead of the other two. House 0 with Id 0 is a valid record
    // that gives no building, which is why the message is not the one about missing HAUS records.
    // An unlock level is refused both where it is defined and where a building merely asks for it.
    const Case cases[] = {
        {"22722", replaced(minimal, "Id: 22722", "Id: 22723"), hc::ErrorKind::damaged,
         "haeuser.cod has no HAUS with Id 22722, which the game needs"},
        {"21108", replaced(minimal, "Id: 21108", "Id: 21109"), hc::ErrorKind::damaged,
         "haeuser.cod has no HAUS with Id 21108, which the game needs"},
        {"22601", replaced(minimal, "Id: 22601", "Id: 22602"), hc::ErrorKind::damaged,
         "haeuser.cod has no HAUS with Id 22601, which the game needs"},
        {"no kinds at all", house(0, 0), hc::ErrorKind::damaged,
         "haeuser.cod has no HAUS with Id 22722, which the game needs"},
        {"from_cod error as it is", house(0, 19999), hc::ErrorKind::damaged, "HAUS #0 has invalid Id 19999"},
        {"six classes", six_classes, hc::ErrorKind::limit, "haeuser.cod: 6 resident classes, at most 5"},
        {"level 33", minimal + "Objekt: BAUINFRA\nNummer: 33\nMinwohn: 1\nEndObj\n", hc::ErrorKind::limit,
         "haeuser.cod: unlock level 33, at most 32"},
        {"a kind's level 40", minimal + house(20, 20020, "", "Bauinfra: 40\n"), hc::ErrorKind::limit,
         "haeuser.cod: unlock level 40, at most 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto r = load_text(folder, c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.error);
    }
    // Exactly at both limits. Class 4 makes five entries though 2 and 3 are never written, and
    // level 32 makes 33 entries, because both lists are indexed by number.
    const auto five = load_text(folder, minimal +
                                            "Objekt: BGRUPPE\nNummer: 4\nMaxwohn: 1\nEndObj\n"
                                            "Objekt: BAUINFRA\nNummer: 32\nMinwohn: 1\nEndObj\n");
    ASSERT_TRUE(five.ok()) << five.error().message;
    EXPECT_EQ(five.value().classes.size(), 5u);
    EXPECT_EQ(five.value().levels.size(), 33u);

    // The folder itself remains, so the error is about the file and not about the directory.
    std::filesystem::remove(folder.path / "HAEUSER.Cod");
    ta::GameDirectory empty;
    empty.root = folder.path;
    const auto none = ta::BuildingTable::load(empty);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, hc::ErrorKind::not_found);
    EXPECT_EQ(none.error().message, "haeuser.cod not found in the game directory");
}

TEST(BuildingTable, LookupsDuplicatesAndVariants) {
    // Record 6 has Id 0 and gives no building, so positions in types fall behind the record
    // numbers: record 10 is at position 2 and record 14 at position 5. The expected owners below
    // depend on this.
    const ta::BuildingTable table = table_of(
        house(3, 20010, "Gfx: 10\n") + house(5, 20010, "Gfx: 11\n") + house(6, 0, "Gfx: 12\n") +
        house(10, 20100, "Gfx: 20\nStrandoff: 2\n") + house(12, 20102, "Gfx: 22\nMundoff: 1\n") +
        house(13, 20103, "Gfx: 23\n") + house(14, 20104, "Gfx: 21\nSize: 3, 1\n") +
        house(20, 22601, "Gfx: 30\n") + house(21, 22610, "Gfx: 31\n") + house(22, 22620, "Gfx: 32\n") +
        house(23, 22621, "Gfx: 33\n") + house(30, 21500, "Gfx: 40\n", "Kind: ROHSTOFF\n") +
        house(31, 21501, "Kind: MEER\nGfx: 41\n", "Kind: ROHSTOFF\n"));
    ASSERT_EQ(table.types.size(), 12u);
    // Two records share Id 20010. The first one answers by_id, and the second can still be reached
    // through its record number.
    EXPECT_EQ(table.by_id(20010)->record, 3u);
    EXPECT_EQ(table.by_record(5)->id, 20010u);
    EXPECT_EQ(table.by_record(6), nullptr);
    // 7 is an unused number between used ones, while 100000 is past the end of the index. Both
    // must give null, as do the Ids just outside the range, 19999 and 23501.
    EXPECT_EQ(table.by_record(7), nullptr);
    EXPECT_EQ(table.by_record(100000), nullptr);
    EXPECT_EQ(table.by_id(19999), nullptr);
    EXPECT_EQ(table.by_id(23501), nullptr);
    EXPECT_EQ(table.by_id(20011), nullptr);

    EXPECT_EQ(table.by_record(10)->variant_base, -1);
    // variant_base holds a record number, not a position: the base is record 10, which sits at
    // position 2.
    EXPECT_EQ(table.by_record(12)->variant_base, 10);
    EXPECT_EQ(table.by_record(13)->variant_base, 10);
    EXPECT_EQ(table.by_record(14)->variant_base, -1);

    // Sprites belong to the first kind that claims them.
    EXPECT_EQ(table.sprite_owner[21], 5);
    EXPECT_EQ(table.sprite_owner[22], 3);
    EXPECT_EQ(table.sprite_owner[23], 4);
    // Drawn only by record 6, which gives no building, so it has no owner.
    EXPECT_EQ(table.sprite_owner[12], -1);
    EXPECT_EQ(table.sprite_owner.size(), 42u);

    EXPECT_EQ(table.ruin_record(0, false)->id, 22601u);
    EXPECT_EQ(table.ruin_record(0, true)->id, 22610u);
    EXPECT_EQ(table.ruin_record(2, true)->id, 22620u);
    EXPECT_EQ(table.ruin_record(4, true)->id, 22621u);
    // A ruin number that leads to no building in the table gives null.
    EXPECT_EQ(table.ruin_record(5, false), nullptr);
    EXPECT_EQ(table.ruin_record(15, false), nullptr);
    // Position of record 31, the one of the two ROHSTOFF buildings that also has kind MEER.
    EXPECT_EQ(table.sea_resource, 11);
    // Several needed Ids are absent here; missing() names just the first it looks for.
    EXPECT_EQ(table.missing(), std::optional<std::uint32_t>(22722));
}

TEST(BuildingTable, AddNumbersAndReplaceKeepsOtherSprites) {
    // Ids 23498 to 23500 are taken, so add has to look below them.
    ta::BuildingTable table = table_of(house(0, 20000, "Gfx: 100\n") + house(1, 20001, "Gfx: 101\n") +
                                       house(2, 23498, "Gfx: 102\n") + house(3, 23499, "Gfx: 103\n") +
                                       house(4, 23500, "Gfx: 104\n"));
    ta::BuildingType extra;
    extra.gfx = 300;
    extra.size_x = 2;
    // Both of these are values that add must reset, as the checks below show: the new building
    // starts without a beach offset and without a variant base.
    extra.beach_offset = 4;
    extra.variant_base = 7;
    auto first = table.add(extra);
    ASSERT_TRUE(first.ok());
    // Ids are handed out from the top down, while record numbers go up from the highest one in
    // use.
    EXPECT_EQ(first.value(), 23497u);
    auto second = table.add(extra);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), 23496u);
    const ta::BuildingType* added = table.by_id(23497);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->record, 5u);
    EXPECT_EQ(table.by_record(6)->id, 23496u);
    EXPECT_EQ(added->beach_offset, 0);
    EXPECT_EQ(added->variant_base, -1);
    EXPECT_EQ(table.sprite_owner[300], 5);
    EXPECT_EQ(table.sprite_owner[301], 5);
    // Added buildings do not count as installed.
    EXPECT_EQ(table.installed_count, 5u);

    // A larger footprint at 100 takes 100 back and leaves 101 and 102 with their kinds.
    ta::BuildingType wide;
    wide.gfx = 100;
    wide.size_x = 3;
    // Like the beach offset in add, the edge count of the given type is not taken over.
    wide.edge_count = 9;
    ASSERT_TRUE(table.replace(20000, wide).ok());
    EXPECT_EQ(table.by_id(20000)->size_x, 3u);
    EXPECT_EQ(table.by_id(20000)->record, 0u);
    EXPECT_EQ(table.by_id(20000)->edge_count, 0);
    // The footprint covers 100 to 102, but replace claims only sprites that have no other owner.
    EXPECT_EQ(table.sprite_owner[100], 0);
    EXPECT_EQ(table.sprite_owner[101], 1);
    EXPECT_EQ(table.sprite_owner[102], 2);
    ta::BuildingType moved;
    moved.gfx = 500;
    ASSERT_TRUE(table.replace(20000, moved).ok());
    // Moving away releases the old sprite instead of leaving it with a building that no longer
    // draws it.
    EXPECT_EQ(table.sprite_owner[100], -1);
    EXPECT_EQ(table.sprite_owner[500], 0);

    // Each refusal below runs on the same table, so a single snapshot is enough to show that none
    // of them changes anything.
    const ta::BuildingTable before = table;
    struct Refusal {
        const char* label;
        std::function<std::optional<hc::Error>()> run;
        hc::ErrorKind kind;
        std::string message;
    };
    // Reduces the result to its error, so that replace and add, whose success values may differ,
    // fit one list of cases. The table is captured by reference, so the calls act on the real one.
    auto replace = [&](std::uint32_t id, ta::BuildingType t) -> std::optional<hc::Error> {
        auto r = table.replace(id, t);
        if (r.ok()) return std::nullopt;
        return r.error();
    };
    auto add = [&](ta::BuildingType t) -> std::optional<hc::Error> {
        auto r = table.add(t);
        if (r.ok()) return std::nullopt;
        return r.error();
    };
    ta::BuildingType beyond;
    beyond.gfx = 65535;
    ta::BuildingType huge;
    huge.size_x = 256;
    huge.size_y = 1;
    ta::BuildingType wrap;
    // In 32 bits, 4294967295 + 65025 would wrap to 65024 and look valid, so the sum must be formed
    // in 64 bits.
    wrap.gfx = 4294967295u;
    wrap.size_x = 255;
    wrap.size_y = 255;
    // The message for add names 23495, the Id the building would have received. An Id of 5 lies
    // below the range and must be turned away before it is used as an index.
    const Refusal refusals[] = {
        {"no such kind", [&] { return replace(20999, moved); }, hc::ErrorKind::not_found,
         "there is no building 20999"},
        {"id out of range", [&] { return replace(5, moved); }, hc::ErrorKind::not_found,
         "there is no building 5"},
        {"replace beyond sprites", [&] { return replace(20001, beyond); }, hc::ErrorKind::damaged,
         "building 20001: sprites 65535 + 1 reach beyond sprite 65534"},
        {"replace with a 64-bit sum", [&] { return replace(20001, wrap); }, hc::ErrorKind::damaged,
         "building 20001: sprites 4294967295 + 65025 reach beyond sprite 65534"},
        {"replace too large", [&] { return replace(20001, huge); }, hc::ErrorKind::invalid,
         "building 20001: size 256 x 1 is beyond 255"},
        {"add beyond sprites", [&] { return add(beyond); }, hc::ErrorKind::damaged,
         "building 23495: sprites 65535 + 1 reach beyond sprite 65534"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.label);
        const std::optional<hc::Error> e = r.run();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind, r.kind);
        EXPECT_EQ(e->message, r.message);
        EXPECT_EQ(table.types.size(), before.types.size());
        // The indexes are compared as a whole, since a refusal that came after a partial update
        // would show here first.
        EXPECT_EQ(table.sprite_owner, before.sprite_owner);
        EXPECT_EQ(table.record_index, before.record_index);
        EXPECT_EQ(table.id_index, before.id_index);
        EXPECT_EQ(table.by_id(20001)->gfx, 101u);
    }
}

TEST(BuildingTable, AddRunsOutOfIdsAndRecords) {
    ta::BuildingTable table = table_of(house(0, 20000));
    // The range has 3501 Ids and one is in use, so exactly 3500 more fit and the next add has to
    // fail.
    for (std::uint32_t i = 0; i < 3500; ++i) ASSERT_TRUE(table.add(ta::BuildingType{}).ok());
    const auto full = table.add(ta::BuildingType{});
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().kind, hc::ErrorKind::unsupported);
    EXPECT_EQ(full.error().message, "haeuser.cod has no Id free below 23500 for another building");

    // All the record numbers below 65535 are free, yet add refuses: a new building goes after the
    // highest record and does not fill gaps.
    ta::BuildingTable high = table_of(house(65535, 20000));
    const auto no_record = high.add(ta::BuildingType{});
    ASSERT_FALSE(no_record.ok());
    EXPECT_EQ(no_record.error().kind, hc::ErrorKind::unsupported);
    EXPECT_EQ(no_record.error().message, "haeuser.cod has no record number free below 65536");
    EXPECT_EQ(high.types.size(), 1u);
}

TEST(BuildingTable, FixBuildingsAppliesOnce) {
    ta::BuildingTable table = table_of(house(0, 20503) + house(1, 22221, "Gfx: 5\n", "Kind: KONTOR\n"));
    // The result names the fixes that were applied, so a caller can report them.
    EXPECT_EQ(ta::fixes::fix_buildings(table), (std::vector<std::string_view>{"D-001", "D-002"}));
    EXPECT_EQ(table.by_id(20503)->build_sound, 92);
    EXPECT_EQ(table.by_id(22221)->smoke_figures[0], 60);
    // The second run finds the corrected values and must change nothing.
    EXPECT_TRUE(ta::fixes::fix_buildings(table).empty());

    // The same Ids in other circumstances: a build sound that is already set must be kept, and the
    // second building has another production kind.
    ta::BuildingTable other =
        table_of(house(0, 20503, "Bausample: 3\n") + house(1, 22221, "", "Kind: HANDWERK\n"));
    EXPECT_TRUE(ta::fixes::fix_buildings(other).empty());
    EXPECT_EQ(other.by_id(20503)->build_sound, 3);
    // With neither building present, the fixes have to pass over the missing entries without
    // failing.
    ta::BuildingTable none = table_of(house(0, 20000));
    EXPECT_TRUE(ta::fixes::fix_buildings(none).empty());
}
