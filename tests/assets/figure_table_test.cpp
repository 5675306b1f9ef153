/*
 * Tests how figuren.cod becomes a FigureTable and what can be done with it afterwards. Most tests
 * write a few records as text, run them through cod::parse and from_cod, and look at the typed
 * fields; one goes through a game directory instead. The later tests compute sprites, add figures,
 * ships and unit families at the free numbers below 1024, and mend a formation. Many expected
 * values pack several fields into one number, so that a single table of cases can cover them.
 */
#include "assets/figure_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "assets/game_directory.h"
#include "tests/assets/object_table_loading.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/installation.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
namespace object_tables = tavro_test::object_tables;

namespace {

// Builds one FIGUR record. The animations go inside it, before its EndObj, because an ANIM object
// belongs to the figure that encloses it. Gfx is fixed at 1000, the base of the sprite numbers
// expected further down.
std::string figure(int number, const std::string& fields = "", const std::string& anims = "") {
    return "Objekt: FIGUR\nNummer: " + std::to_string(number) + "\nGfx: 1000\n" + fields + anims + "EndObj\n";
}

std::string anim(int number, const std::string& fields) {
    return "Objekt: ANIM\nNummer: " + std::to_string(number) + "\nAnimAdd: 1\n" + fields + "EndObj\n";
}

// Takes the same two steps for each text, parsing with the names predefined for figuren.cod and
// then conversion, and keeps the Result so that errors can be examined.
hc::Result<ta::FigureTable> figures_from_text(const std::string& text) {
    return ta::FigureTable::from_cod(ta::cod::parse(text, ta::cod_predefined_figuren()));
}

ta::FigureTable figure_table_of(const std::string& text) {
    return object_tables::value_or_failure(figures_from_text(text));
}

// A figure's first animation's value as `Read` gives it, -1 without one: a
// plain function per reader, where a wrapping lambda held in a std::function
// compiled some twenty functions of its own.
template <typename Read>
std::int64_t first_anim_value(const ta::FigureType& f) {
    // Read{} creates the reader anew from its type, which works only for lambdas without captures.
    // The -1 keeps a figure without animations apart from a value of 0.
    return f.anims.empty() ? -1 : static_cast<std::int64_t>(Read{}(f.anims[0]));
}

// Figures 0 to count - 1, all present.
ta::FigureTable table_with(int count) {
    return figure_table_of("Objekt: FIGUR\nNummer: 0\nGfx: 1\nObjFill: 0, " + std::to_string(count) +
                           "\nEndObj\n");
}

using tavro_test::TempFolder;

}  // namespace

TEST(FigureTable, LoadsTheMinimalTable) {
    TempFolder folder("figures_load");
    // The name is in mixed case on purpose: the file has to be found although the loader speaks of
    // figuren.cod.
    auto loaded = object_tables::load_installed<ta::FigureTable>(folder.path, "FIGUREN.cod",
                                                                 halvwrite::minimal_figuren_cod());
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const ta::FigureTable& table = loaded.value();

    // The table is as long as the highest number plus one. Numbers without a record, like 0 here,
    // remain as entries that are not present, so a figure's number is also its index.
    ASSERT_EQ(table.types.size(), 81u);
    EXPECT_FALSE(table.types[0].present);
    const ta::FigureType& carrier = table.types[80];
    EXPECT_TRUE(carrier.present);
    EXPECT_EQ(carrier.number, 80);
    EXPECT_EQ(carrier.gfx, 1000u);
    // Amounts are kept in thirty-seconds, so 192 stands for 6, and times in thousandths, so 1500
    // stands for 1.5.
    EXPECT_EQ(carrier.max_carry, 192u);
    EXPECT_EQ(carrier.work_time, 1500u);
    ASSERT_EQ(carrier.anims.size(), 2u);
    EXPECT_EQ(carrier.anims[0].frames, (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(carrier.anims[0].count, 8u);
    EXPECT_EQ(carrier.anims[1].offset, 64u);
    EXPECT_EQ(carrier.anims[1].rotations, 8u);

    const ta::FigureType& soldier = table.types[1];
    EXPECT_EQ(soldier.kind, 1);
    EXPECT_EQ(soldier.health, 320u);
    EXPECT_EQ(soldier.combat_health, 320u);
    EXPECT_EQ(soldier.hit, 48u);
    EXPECT_EQ(soldier.combat_range, 8u);
    EXPECT_EQ(soldier.die_time, 2000u);
    EXPECT_EQ(soldier.combat_die_time, 2000u);
    EXPECT_EQ(soldier.price, 100);

    EXPECT_EQ(table.soldier_upkeep[1], 5);
    EXPECT_EQ(table.soldier_disband_cost[1], 40);
    EXPECT_EQ(table.tower_upkeep, 3);
    ASSERT_EQ(table.formations.size(), 1u);
    ASSERT_EQ(table.formations[0].size(), 3u);
    EXPECT_EQ(table.formations[0][2].x, -1);
    EXPECT_EQ(table.unit_families, (std::vector<std::uint32_t>{1, 5, 9, 13}));
    EXPECT_TRUE(table.ships.empty());

    ta::GameDirectory empty;
    // A folder that does not exist, so the search finds nothing and load reports not_found, unlike
    // the `damaged` of a file with bad contents.
    empty.root = folder.path / "none";
    const auto none = ta::FigureTable::load(empty);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, hc::ErrorKind::not_found);
    EXPECT_EQ(none.error().message, "figuren.cod not found in the game directory");
}

// Values outside a field's range are moved to the nearest limit and do not make the table fail.
// Each case writes one figure with number 3 and reads back one number through its getter.
TEST(FigureTable, ClampsAndRoundings) {
    using Get = std::int64_t (*)(const ta::FigureType&);
    struct Case {
        const char* label;
        std::string fields;
        std::string anims;
        // A plain function pointer, so the getters must not capture. Each brings its field, or
        // several packed together, into one 64-bit number.
        Get get;
        std::int64_t expected;
    };
    const Get block = [](const ta::FigureType& f) -> std::int64_t { return f.block; };
    const Get speed_type = [](const ta::FigureType& f) -> std::int64_t { return f.speed_type; };
    const Get steps = [](const ta::FigureType& f) -> std::int64_t { return f.max_steps; };
    // Sample times 1000 plus count: 12001 is sample 12 with count 1. A missing count and a count
    // of 0 both become 1, and 400 becomes 255.
    const Get shot = [](const ta::FigureType& f) -> std::int64_t {
        return f.shot_sound * 1000 + f.shot_sound_count;
    };
    const Get hit = [](const ta::FigureType& f) -> std::int64_t {
        return f.hit_sound * 1000 + f.hit_sound_count;
    };
    const Get work = [](const ta::FigureType& f) -> std::int64_t { return f.work_time; };
    // Two times in one number. Without a Stirbtime the result is 2500: die_time is 0, while the
    // time used in combat falls back to 2500.
    const Get die = [](const ta::FigureType& f) -> std::int64_t {
        return f.die_time * 100000 + f.combat_die_time;
    };
    // The range in whole fields and the combat range in eighths: a radius of 3 gives 3 * 1000 + 3
    // * 8 = 3024, and 0.5 gives 0 and 4.
    const Get range = [](const ta::FigureType& f) -> std::int64_t { return f.range * 1000 + f.combat_range; };
    // The argument serves only to pass on the lambda's type; the result is the address of the
    // first_anim_value made for that type.
    const auto anim0 = []<typename Read>(Read) -> Get { return &first_anim_value<Read>; };
    // Widened before the multiplication, as sample numbers reach 65535 and times a million that
    // exceeds 32 bits. "AnimSmp: 7, 3" gives 7003003 because a missing third value repeats the
    // second.
    const Get sounds = anim0([](const ta::FigureAnim& a) {
        return std::int64_t{a.sound} * 1000000 + a.sound_count * 1000 + a.sound_count2;
    });
    // Yields -2 unless there are exactly two frames, so a dropped frame cannot look like a clamped
    // one. The frames 300 and -2 become 255 and 0, packed as 255000.
    const Get frames = anim0([](const ta::FigureAnim& a) -> std::int64_t {
        return a.frames.size() == 2 ? a.frames[0] * 1000 + a.frames[1] : -2;
    });
    // Reads as +infinity: far beyond the range of a double.
    const std::string huge = std::string(400, '9') + ".0";
    // Negative numbers are written as a subtraction, "0 - 5". Times round to the nearest
    // thousandth with halves going up: 0.0004 is 0.4 and gives 0, 0.0005 is 0.5 and gives 1.
    // Infinity ends at the largest 32-bit number, and infinity minus infinity, which is not a
    // number, gives 0. An animation without its own Rotate takes the figure's, so 8 is passed down
    // but an explicit -1 becomes 0. Animation 64 is the first number past the permitted ones and
    // is left out without an error.
    const Case cases[] = {
        {"Blocknr 9", "Blocknr: 9\n", "", block, 6},
        {"Speedtyp 7", "Speedtyp: 7\n", "", speed_type, 3},
        {"Maxstepcnt 0", "Maxstepcnt: 0\n", "", steps, 1},
        {"Maxstepcnt 20", "Maxstepcnt: 20\n", "", steps, 15},
        {"Maxstepcnt absent", "", "", steps, 1},
        {"Shotsample one value", "Shotsample: 12\n", "", shot, 12001},
        {"Shotsample count 0", "Shotsample: 12, 0\n", "", shot, 12001},
        {"Shotsample count 400", "Shotsample: 12, 400\n", "", shot, 12255},
        {"Hitsample", "Hitsample: 70000, 3\n", "", hit, 65535003},
        {"Worktime 1.25", "Worktime: 1.25\n", "", work, 1250},
        {"Worktime 0.0004", "Worktime: 0.0004\n", "", work, 0},
        {"Worktime 0.0005", "Worktime: 0.0005\n", "", work, 1},
        {"Worktime absent", "", "", work, 0},
        {"Worktime infinite", "Worktime: " + huge + "\n", "", work, 4294967295},
        {"Worktime minus infinite", "Worktime: 0 - " + huge + "\n", "", work, 0},
        {"Worktime not a number", "Worktime: " + huge + " - " + huge + "\n", "", work, 0},
        {"Stirbtime absent", "", "", die, 2500},
        {"Stirbtime 1", "Stirbtime: 1\n", "", die, 1000 * 100000 + 1000},
        {"Shotradius 3", "Shotradius: 3\n", "", range, 3024},
        {"Shotradius 0.5", "Shotradius: 0.5\n", "", range, 4},
        {"Shotradius infinite", "Shotradius: " + huge + "\n", "",
         [](const ta::FigureType& f) -> std::int64_t { return f.combat_range; }, 4294967295},
        {"Maxtrag", "Maxtrag: 6\n", "", [](const ta::FigureType& f) -> std::int64_t { return f.max_carry; },
         192},
        {"Maxtrag negative", "Maxtrag: 0 - 6\n", "",
         [](const ta::FigureType& f) -> std::int64_t { return f.max_carry; }, 0},
        {"Rohmenge", "Rohmenge: 0.5\n", "",
         [](const ta::FigureType& f) -> std::int64_t {
             return f.material_amount * 1000 + f.combat_material_amount;
         },
         16016},
        {"Rohstoff", "Rohstoff: 300\n", "",
         [](const ta::FigureType& f) -> std::int64_t { return f.material; }, 255},
        {"Gfx negative", "Gfx: 0 - 5\n", "", [](const ta::FigureType& f) -> std::int64_t { return f.gfx; },
         0},
        {"load slowdown", "", "", [](const ta::FigureType& f) -> std::int64_t { return f.load_slowdown; },
         100},
        {"Fahnoffs", "Fahnoffs: 1.5, 2\n", "",
         [](const ta::FigureType& f) -> std::int64_t {
             return static_cast<std::int64_t>(f.flag_offset[0] * 100 + f.flag_offset[1] * 10 +
                                              f.flag_offset[2]);
         },
         170},
        {"Hitfignr", "Hitfignr: 0 - 1\n", "",
         [](const ta::FigureType& f) -> std::int64_t { return f.hit_figure; }, 0},
        {"anim takes the figure's rotations", "Rotate: 8\n", anim(0, ""),
         anim0([](const ta::FigureAnim& a) { return a.rotations; }), 8},
        {"anim's own rotations", "Rotate: 8\n", anim(0, "Rotate: 0 - 1\n"),
         anim0([](const ta::FigureAnim& a) { return a.rotations; }), 0},
        {"AnimSpeed 0", "", anim(0, "AnimSpeed: 0\n"), anim0([](const ta::FigureAnim& a) { return a.speed; }),
         1},
        {"AnimSpeed absent", "", anim(0, ""), anim0([](const ta::FigureAnim& a) { return a.speed; }), 100},
        {"AnimNr 300, -2", "", anim(0, "AnimNr: 300, 0 - 2\n"), frames, 255000},
        {"AnimSmp 7, 3", "", anim(0, "AnimSmp: 7, 3\n"), sounds, 7003003},
        {"AnimSmp 7, 3, 9", "", anim(0, "AnimSmp: 7, 3, 9\n"), sounds, 7003009},
        {"AnimSmp 7", "", anim(0, "AnimSmp: 7\n"), sounds, 7001001},
        {"AnimSmp absent", "", anim(0, ""), sounds, 1001},
        {"AnimSmp 7, 0, 900", "", anim(0, "AnimSmp: 7, 0, 900\n"), sounds, 7001255},
        {"anim Kind 5", "", anim(0, "Kind: 5\n"), anim0([](const ta::FigureAnim& a) { return a.kind; }), 3},
        {"anim Kind absent", "", anim(0, ""), anim0([](const ta::FigureAnim& a) { return a.kind; }), 1},
        {"AnimAnz 0", "", anim(0, "AnimAnz: 0\n"), anim0([](const ta::FigureAnim& a) { return a.count; }), 1},
        {"AnimRept 900", "", anim(0, "AnimRept: 900\n"),
         anim0([](const ta::FigureAnim& a) { return a.repeat; }), 255},
        {"anim 64 passed over", "", anim(64, ""),
         [](const ta::FigureType& f) -> std::int64_t { return static_cast<std::int64_t>(f.anims.size()); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ta::FigureTable table = figure_table_of(figure(3, c.fields, c.anims));
        // Figure 3 must be the last entry; this guards the index in the next line.
        ASSERT_EQ(table.types.size(), 4u);
        EXPECT_EQ(c.get(table.types[3]), c.expected);
    }
}

// Field values are clamped, but the number of a figure is not: moved to a limit, it would
// overwrite another figure. So 1024 and -1 make the whole table fail, as does a file without FIGUR
// records.
TEST(FigureTable, NumbersOutOfRangeAreErrors) {
    struct Case {
        const char* label;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"no records", "A: 1\n", "figuren.cod contains no FIGUR records"},
        {"1024", figure(1024), "FIGUR number out of range: 1024"},
        {"negative", "Objekt: FIGUR\nNummer: 0 - 1\nGfx: 1\nEndObj\n", "FIGUR number out of range: -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto r = figures_from_text(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, c.error);
    }
    // The permitted edges, 0 and 1023, together give the largest table, with the numbers between
    // them not present.
    const ta::FigureTable edges = figure_table_of(figure(0) + figure(1023));
    EXPECT_EQ(edges.types.size(), 1024u);
    EXPECT_TRUE(edges.types[1023].present);
    EXPECT_FALSE(edges.types[1].present);
}

// A row of ObjFill copies is read once; each number is its own figure, a
// number written after the copy reads as itself, and a row past the last
// number fails there.
TEST(FigureTable, RowsOfCopies) {
    const std::string source = figure(2, "Kind: 4\n", anim(1, "AnimNr: 3, 4\n"));
    // "ObjFill: 2, count" copies figure 2 to `count` numbers in a row, beginning with the Nummer
    // just given.
    const auto row = [&](int first, int count) {
        return source + "Objekt: FIGUR\nNummer: " + std::to_string(first) + "\nObjFill: 2, " +
               std::to_string(count) + "\nEndObj\n";
    };
    // The row would run from 1020 to 1029. The error names 1024, the first number that no longer
    // fits, and not the start or the end of the row.
    const auto failed = figures_from_text(row(1020, 10));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "FIGUR number out of range: 1024");

    // The row fills 10 to 13, and a later record for 12 changes only its kind. The animations
    // copied before stay, as the loop checks for 12 too.
    const ta::FigureTable table =
        figure_table_of(row(10, 4) + "Objekt: FIGUR\nNummer: 12\nKind: 7\nEndObj\n");
    ASSERT_EQ(table.types.size(), 14u);
    for (int n : {2, 10, 11, 12, 13}) {
        SCOPED_TRACE(n);
        const ta::FigureType& f = table.types[static_cast<std::size_t>(n)];
        EXPECT_TRUE(f.present);
        EXPECT_EQ(f.number, n);
        EXPECT_EQ(f.kind, n == 12 ? 7 : 4);
        // The source defines animation 1 alone. Slot 0 exists as a filler, so an animation's
        // number is its index.
        ASSERT_EQ(f.anims.size(), 2u);
        EXPECT_EQ(f.anims[1].frames, (std::vector<std::uint8_t>{3, 4}));
    }
    EXPECT_FALSE(table.types[9].present);
}

// Soldat gives a kind, its upkeep and optionally the cost of disbanding. Kind 9 has no place among
// the 8 and is dropped. A later line replaces what it states and keeps the rest: kind 3 ends with
// upkeep 7 from the second line and cost 70 from the first.
TEST(FigureTable, UpkeepAndFormations) {
    const ta::FigureTable table = figure_table_of(
        "Soldat: 9, 5, 5\nSoldat: 2, 5\nSoldat: 3, 6, 70\nSoldat: 3, 7\nTurm: 0, 4\nTurm: 0, 9\n" +
        figure(0) +
        "Objekt: FORMATION\nNummer: 1\nOffs: 70, 1, 2\nOffs: 3, 1\nOffs: 1, 5, 6\nOffs: 1, 7, 8\nEndObj\n"
        "Objekt: FORMATION\nNummer: 64\nOffs: 0, 1, 1\nEndObj\n");
    EXPECT_EQ(table.soldier_upkeep, (std::array<std::int32_t, 8>{0, 0, 5, 7, 0, 0, 0, 0}));
    EXPECT_EQ(table.soldier_disband_cost, (std::array<std::int32_t, 8>{0, 0, 0, 70, 0, 0, 0, 0}));
    EXPECT_EQ(table.tower_upkeep, 9);
    // Formation 64 is out of range and passed over, so the list ends at 1; formation 0 is an empty
    // filler.
    ASSERT_EQ(table.formations.size(), 2u);
    EXPECT_TRUE(table.formations[0].empty());
    // Slot 70 is moved to the last one, 63, and so the formation grows to 64 slots. Slot 1 is
    // given twice and the later 7, 8 stays.
    ASSERT_EQ(table.formations[1].size(), 64u);
    EXPECT_EQ(table.formations[1][63].x, 1);
    EXPECT_EQ(table.formations[1][63].y, 2);
    EXPECT_EQ(table.formations[1][1].x, 7);
    EXPECT_EQ(table.formations[1][1].y, 8);
    // "Offs: 3, 1" lacks its third value, and the line is ignored; otherwise x would be 1.
    EXPECT_EQ(table.formations[1][3].x, 0);
}

// The sprite is gfx + offset + frame * step + d * rotations, where d is (direction + 2 * rotation)
// mod 8, as one turn of the map equals two directions. For direction 7 and rotation 1, d is 9 mod
// 8 = 1, so frame 3 of animation 0 gives 1000 + 64 + 3 * 2 + 1 * 4 = 1074.
TEST(FigureTable, SpriteByDirectionAndRotation) {
    const ta::FigureTable table = figure_table_of(figure(
        3, "Rotate: 8\n",
        "Objekt: ANIM\nNummer: 0\nAnimOffs: 64\nAnimAdd: 2\nRotate: 4\nEndObj\n" + anim(2, "AnimOffs: 5\n")));
    const ta::FigureType& f = table.types[3];
    ASSERT_EQ(f.anims.size(), 3u);
    struct Case {
        std::uint64_t anim;
        std::uint32_t frame;
        std::uint8_t direction;
        std::uint8_t rotation;
        std::uint32_t sprite;
    };
    // Animation 1 is a gap and 3 and ~0 lie past the list. For these the frame is ignored and the
    // figure's own Rotate of 8 is the step, so {1, 9, 1, 0} gives 1008. A direction and rotation
    // of 255 give 765 mod 8 = 5.
    const Case cases[] = {
        {0, 0, 0, 0, 1064},         {0, 3, 7, 1, 1000 + 64 + 6 + 4},
        {0, 0, 2, 3, 1064},         {0, 1, 255, 255, 1000 + 64 + 2 + 5 * 4},
        {1, 9, 1, 0, 1000 + 1 * 8}, {2, 1, 0, 0, 1000 + 5 + 1},
        {3, 0, 3, 0, 1000 + 3 * 8}, {~std::uint64_t{0}, 0, 0, 1, 1016},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.anim << " " << c.frame << " " << int(c.direction) << " " << int(c.rotation));
        EXPECT_EQ(ta::figure_sprite(f, c.anim, c.frame, c.direction, c.rotation), c.sprite);
    }
}

// New figures take the highest free numbers, which keeps them away from the file's own at the
// bottom. Each addition here depends on the ones before it: 1023, then 1019 to 1022, 1017 and 1018
// for the ship, 1013 to 1016 for the family.
TEST(FigureTable, AddedFiguresAreNumberedFromTheTop) {
    ta::FigureTable table = table_with(119);
    ASSERT_EQ(table.types.size(), 119u);
    ta::FigureType extra;
    extra.gfx = 77;
    // A number set by the caller does not count; add replaces the 5 with the place it has found.
    extra.number = 5;
    auto one = table.add(extra);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one.value(), 1023u);
    // Taking 1023 stretches the table from 119 entries to its full length, with the numbers
    // between left free for later additions.
    EXPECT_EQ(table.types.size(), 1024u);
    EXPECT_EQ(table.types[1023].number, 1023);
    EXPECT_TRUE(table.types[1023].present);
    EXPECT_EQ(table.types[1023].gfx, 77u);

    const std::vector<ta::FigureType> four(4, extra);
    EXPECT_EQ(table.add_block(four), std::optional<std::uint32_t>(1019));
    for (std::uint32_t n = 1019; n < 1023; ++n)
        EXPECT_EQ(table.types[n].number, static_cast<std::int32_t>(n));
    const std::vector<ta::FigureType> two(2, extra);
    // The two figures are the ship and its wreck. The value returned is the lower number, which is
    // also what the ships list records.
    auto ship = table.add_ship(two, 3);
    ASSERT_TRUE(ship.ok());
    EXPECT_EQ(ship.value(), 1017u);
    ASSERT_EQ(table.ships.size(), 1u);
    EXPECT_EQ(table.ships[0].number, 1017u);
    EXPECT_EQ(table.ships[0].type, 3u);
    auto family = table.add_unit_family(four);
    ASSERT_TRUE(family.ok());
    EXPECT_EQ(family.value(), 1013u);
    // The first four families come with each table; an added one goes to the end and is known by
    // its first figure.
    EXPECT_EQ(table.unit_families, (std::vector<std::uint32_t>{1, 5, 9, 13, 1013}));
    // A figure's unit: the first family that holds it, and its colour there.
    using Unit = ta::FigureTable::UnitFamily;
    // A family covers four numbers, one for each colour: 8 is the fourth of the family at 5, so
    // its colour is 3. The numbers 0 and 17 lie just outside the built-in families, and 0xFFFFFFFF
    // checks the far end of the range.
    const std::pair<std::uint32_t, std::optional<Unit>> units[] = {
        {0, std::nullopt},     {1, Unit{1, 0}},
        {4, Unit{1, 3}},       {8, Unit{5, 3}},
        {16, Unit{13, 3}},     {17, std::nullopt},
        {1013, Unit{1013, 0}}, {1016, Unit{1013, 3}},
        {1017, std::nullopt},  {0xFFFFFFFF, std::nullopt},
    };
    for (const auto& [figure, unit] : units) {
        EXPECT_EQ(table.unit_of(figure), unit) << figure;
    }
    // Now 1013 to 1016 and 1014 to 1017 overlap. Only 1017 belongs to the new family alone.
    table.unit_families.push_back(1014);  // overlapping: the first registered answers
    EXPECT_EQ(table.unit_of(1016), (Unit{1013, 3}));
    EXPECT_EQ(table.unit_of(1017), (Unit{1014, 3}));

    // A gap below the top is found again.
    ta::FigureTable gappy = figure_table_of(figure(1023) + figure(1021));
    // The single gap between 1021 and 1023 suits one figure. A block of two needs neighbours and
    // goes below 1021, to 1019 and 1020.
    EXPECT_EQ(gappy.add(extra).value(), 1022u);
    EXPECT_EQ(gappy.add_block(two), std::optional<std::uint32_t>(1019));
    // An empty block has no first number to return, and 1025 figures exceed even an empty table.
    EXPECT_EQ(gappy.add_block({}), std::nullopt);
    EXPECT_EQ(gappy.add_block(std::vector<ta::FigureType>(1025)), std::nullopt);
}

TEST(FigureTable, RefusedAdditionsChangeNothing) {
    struct Case {
        const char* label;
        int figures;  // in the table before
        // Runs the addition and gives its error, or nothing if it succeeded, so additions with
        // different arguments fit in one table.
        std::optional<hc::Error> (*run)(ta::FigureTable&);
        hc::ErrorKind kind;
        std::string message;
    };
    // Static, so that the cases use them without capturing.
    static const ta::FigureType f;
    // Static like f, which lets the lambdas in the cases name it and still convert to plain
    // function pointers.
    static const auto error = [](hc::Result<std::uint32_t> r) -> std::optional<hc::Error> {
        if (r.ok()) return std::nullopt;
        return r.error();
    };
    // The first three cases break a rule on the arguments although there is room, hence `invalid`;
    // the others ask correctly but find too little room, hence `unsupported`. With 1022 figures
    // two numbers are free for a family of four, with 1023 one for a ship of two.
    const Case cases[] = {
        {"family of three", 119,
         [](ta::FigureTable& t) { return error(t.add_unit_family(std::vector<ta::FigureType>(3, f))); },
         hc::ErrorKind::invalid, "a unit family has 4 colours"},
        {"ship type 4", 119,
         [](ta::FigureTable& t) { return error(t.add_ship(std::vector<ta::FigureType>(2, f), 4)); },
         hc::ErrorKind::invalid, "a ship of a package is a ship and its wreck, of one of 4 types"},
        {"ship of three", 119,
         [](ta::FigureTable& t) { return error(t.add_ship(std::vector<ta::FigureType>(3, f), 0)); },
         hc::ErrorKind::invalid, "a ship of a package is a ship and its wreck, of one of 4 types"},
        {"full table", 1024, [](ta::FigureTable& t) { return error(t.add(f)); }, hc::ErrorKind::unsupported,
         "figuren.cod has no number free below 1024 for another figure"},
        {"no room for a family", 1022,
         [](ta::FigureTable& t) { return error(t.add_unit_family(std::vector<ta::FigureType>(4, f))); },
         hc::ErrorKind::unsupported,
         "figuren.cod has no 4 numbers in a row free below 1024 for another unit"},
        {"no room for a ship", 1023,
         [](ta::FigureTable& t) { return error(t.add_ship(std::vector<ta::FigureType>(2, f), 1)); },
         hc::ErrorKind::unsupported,
         "figuren.cod has no 2 numbers in a row free below 1024 for another ship"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ta::FigureTable table = table_with(c.figures);
        const std::size_t size = table.types.size();
        const std::optional<hc::Error> e = c.run(table);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->message, c.message);
        // Checks each thing an addition could leave half done: the table's length, the ships, the
        // families and, below, the number of present figures.
        EXPECT_EQ(table.types.size(), size);
        EXPECT_TRUE(table.ships.empty());
        EXPECT_EQ(table.unit_families.size(), 4u);
        std::size_t present = 0;
        for (const auto& t : table.types) present += t.present ? 1 : 0;
        EXPECT_EQ(present, static_cast<std::size_t>(c.figures));
    }
}

// fix_figures changes one known place, slot 17 of formation 2, whose y is -1 and becomes 1, and
// returns the names of the corrections it made.
TEST(FigureTable, FixFiguresMendsOneFormationOnce) {
    std::string slots;
    for (int s = 0; s < 17; ++s) slots += "Offs: " + std::to_string(s) + ", 0, 0\n";
    // One FORMATION object starts three formations by repeating Nummer. The last gets the slots 0
    // to 16 and then whatever line for slot 17 the caller passes, possibly none.
    auto formations = [&](const std::string& slot17) {
        return figure(0) +
               "Objekt: FORMATION\nNummer: 0\nOffs: 0, 0, 0\nNummer: 1\nOffs: 0, 0, 0\nNummer: 2\n" + slots +
               slot17 + "EndObj\n";
    };
    ta::FigureTable table = figure_table_of(formations("Offs: 17, 2, 0 - 1\n"));
    ASSERT_EQ(table.formations.size(), 3u);
    ASSERT_EQ(table.formations[2].size(), 18u);
    // Loading leaves the value as the file has it; the change comes only from the call that
    // follows.
    EXPECT_EQ(table.formations[2][17].y, -1);
    EXPECT_EQ(ta::fixes::fix_figures(table), std::vector<std::string_view>{"D-014"});
    EXPECT_EQ(table.formations[2][17].x, 2);
    EXPECT_EQ(table.formations[2][17].y, 1);
    // A second run finds nothing to do and reports nothing, so calling it again is harmless.
    EXPECT_TRUE(ta::fixes::fix_figures(table).empty());

    ta::FigureTable right = figure_table_of(formations("Offs: 17, 2, 1\n"));
    EXPECT_TRUE(ta::fixes::fix_figures(right).empty());
    // Seventeen slots end at index 16, and the next table has no formations at all. Both must be
    // left alone without reaching for a slot that does not exist.
    ta::FigureTable short_one = figure_table_of(formations(""));
    EXPECT_TRUE(ta::fixes::fix_figures(short_one).empty());
    ta::FigureTable none = figure_table_of(figure(0));
    EXPECT_TRUE(ta::fixes::fix_figures(none).empty());
}
