/*
 * Checks how the islands a mod package lists in its islands.toml become PackageIsland entries, and
 * how these are numbered behind the built-in templates. The Package fixture writes real island
 * files into a temporary folder. Most tests then pass TOML text straight to apply_islands_file,
 * which appends the accepted islands to one list and the problems to another. The last two go
 * through load_package_islands, which finds and reads the TOML file of each package itself.
 * Template numbers depend on an island's place in the shared list, so the order of packages and
 * tables matters.
 */
#include "sim/generation/package_islands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/island_shape_ids.h"
#include "assets/island_templates.h"
#include "assets/mod_package.h"
#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_templates.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro::sim::package_islands_test {
namespace {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace hw = halvwrite;

using Strings = std::vector<std::string>;

// An island file of that size and climate: one meadow tile, or no tile
// layer at all.
hw::Bytes island_file(std::uint16_t width, std::uint16_t height, std::uint8_t climate, bool tiles = true) {
    ta::Island island;
    island.header.chunk = "INSEL5";
    island.header.width = width;
    island.header.height = height;
    island.header.climate = climate;
    if (tiles) {
        // The tile record holds the shape's id less 20000, so the offset is taken off before
        // narrowing to 16 bits.
        const auto meadow = static_cast<std::uint16_t>(ta::id::island_shape::kMeadowNorth[0].id - 20000);
        island.layers.push_back({ta::IslandTile{meadow, 1, 1, hw::tile_bits(7, 7)}});
    }
    return hw::template_file(island);
}

// A package folder "reefs" holding island files of every kind the tests
// need.
struct Package {
    tavro_test::TempFolder folder{"package_islands"};
    ta::ModPackage package;

    Package() {
        package.id = "reefs";
        package.folder = folder.path / "reefs";
        // Creates "reefs" along with "sub", and must run before the first put, which writes into
        // both.
        fs::create_directories(package.folder / "sub");
        // The arguments are width, height and climate. large.scp meets the limit of 100 x 90
        // exactly, while wide.scp and high.scp pass it by one tile in a single direction, so each
        // limit is tested alone.
        put("atoll.scp", island_file(36, 36, 0));
        put("south.scp", island_file(30, 41, 1));
        put("large.scp", island_file(100, 90, 0));
        put("wide.scp", island_file(101, 10, 0));
        put("high.scp", island_file(10, 91, 0));
        put("bare.scp", island_file(20, 20, 0, false));
        put("sub/deep.scp", island_file(20, 20, 0));
        // none.scp loads but has no island in it, whereas the three bytes of broken.scp do not
        // load at all. The two lead to different warnings.
        hw::ChunkFileWriter none;
        none.add_wiff();
        put("none.scp", none.bytes);
        put("broken.scp", hw::Bytes{'I', 'N', 'S'});
    }
    // A void function of its own, because ASSERT_TRUE returns from the function it stands in and
    // cannot be used directly in a constructor.
    void put(const std::string& relative, const hw::Bytes& bytes) const {
        ASSERT_TRUE(halvkit::core::write_file(package.folder / relative, bytes).ok());
    }

    struct Read {
        std::vector<PackageIsland> islands;
        Strings warnings;
    };
    // Starts from empty lists on every call, so cases do not affect each other. The text is not
    // written to disk; only the island files it names are looked up in the package's folder.
    Read read(std::string_view text) const {
        Read out;
        apply_islands_file(out.islands, package, text, out.warnings);
        return out;
    }
};

std::string at(int line) {
    return "reefs/islands.toml line " + std::to_string(line) + ": ";
}

// Numbers run separately for each pair of climate and size class, so the same number can occur in
// several pairs.
TEST(PackageIslands, AnIslandIsSortedByItsSizeAndNumberedAfterTheTemplates) {
    const Package p;
    const auto read = p.read(
        "[atoll]\nfile = \"atoll.scp\"\n[lagoon]\nfile = \"south.scp\"\n"
        "[second]\nfile = \"atoll.scp\"\nclimate = \"south\"\n[third]\nfile = \"atoll.scp\"\n");
    EXPECT_EQ(read.warnings, Strings{});
    ASSERT_EQ(read.islands.size(), 4u);
    const PackageIsland& atoll = read.islands[0];
    EXPECT_EQ(atoll.id, "reefs:atoll");
    EXPECT_EQ(atoll.package, "reefs");
    EXPECT_EQ(atoll.file, p.package.folder / "atoll.scp");
    EXPECT_EQ(atoll.climate, 0);
    EXPECT_EQ(atoll.size_class, 1);
    EXPECT_EQ(atoll.width, 36);
    EXPECT_EQ(atoll.height, 36);
    EXPECT_EQ(read.islands[1].climate, 1) << "the header's climate";
    EXPECT_EQ(read.islands[1].size_class, 2);
    // atoll.scp has climate 0 in its header, and the key "south" overrides it with 1.
    EXPECT_EQ(read.islands[2].climate, 1) << "the key's climate";

    // Islands 0 and 3 share climate 0 and class 1, so they get 48 and 49 in list order. The two
    // between them belong to other pairs and use up no number here.
    EXPECT_EQ(package_template_number(read.islands, 0), 48);
    EXPECT_EQ(package_template_number(read.islands, 1), 48);  // south, class 2
    EXPECT_EQ(package_template_number(read.islands, 2), 45);  // south, class 1
    EXPECT_EQ(package_template_number(read.islands, 3), 49);
    // The way back: climate, size class and number lead to the entry in the list, and each hit
    // must be the island that was given that number above.
    EXPECT_EQ(package_template(read.islands, 0, 1, 48), &read.islands[0]);
    EXPECT_EQ(package_template(read.islands, 0, 1, 49), &read.islands[3]);
    EXPECT_EQ(package_template(read.islands, 1, 2, 48), &read.islands[1]);
    EXPECT_EQ(package_template(read.islands, 0, 1, 47), nullptr) << "one of Halvoria's templates";
    // No match gives null: here a climate and a size class that no island has, then 50, one past
    // the last number given out.
    EXPECT_EQ(package_template(read.islands, 2, 1, 48), nullptr);
    EXPECT_EQ(package_template(read.islands, 0, 5, 48), nullptr);
    EXPECT_EQ(package_template(read.islands, 0, 1, 50), nullptr);
}

// Both directions must fit. 30 x 41 is as narrow as class 0 allows, but its height puts it in
// class 2; 51 x 10 is low, but its width needs class 3. Beyond 100 x 90 there is no class, and the
// result is empty.
TEST(PackageIslands, SizeClassesAreTheSmallestRectangleThatHoldsTheIsland) {
    const struct {
        std::uint32_t width, height;
        std::optional<std::uint8_t> size_class;
    } cases[] = {
        {0, 0, 0},
        {30, 30, 0},
        {31, 30, 1},
        {30, 41, 2},
        {50, 52, 2},
        {51, 10, 3},
        {100, 90, 4},
        {101, 10, std::nullopt},
        {10, 91, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(size_class_of(c.width, c.height), c.size_class) << c.width << " x " << c.height;
    }
}

// Warnings are compared as a whole list, so their order counts: first those for single keys, each
// with its own line, then the one for the island, with the line of its table.
TEST(PackageIslands, EveryProblemIsAWarningAndPassesTheIslandOver) {
    const Package p;
    // Starts with the closing bracket, so that a case only puts the position, "[" and the name in
    // front of it.
    const std::string name_rule = "]: an island's name holds only lower case letters, digits and '_'";
    const std::string climate_rule =
        "'climate' is \"north\", \"south\" or a package's climate \"<package>:<name>\"";
    const std::string no_file = "'file' names no island file of the package (a .scp file in its folder)";
    // One bad key drops the whole island, even when its file is good. If no usable file is left,
    // the last warning says so instead of the general "is passed over". Paths must stay in the
    // folder as written: "../reefs/atoll.scp" is refused although it leads back to an existing
    // file. A package climate such as "reefs:warm" is accepted by its form alone, since nothing
    // here defines it.
    const struct {
        const char* name;
        std::string text;
        Strings warnings;
        std::size_t islands;
    } cases[] = {
        {"a capital", "[Atoll]\nfile = \"atoll.scp\"\n", {at(1) + "[Atoll" + name_rule}, 0},
        {"65 bytes",
         "[" + std::string(65, 'a') + "]\nfile = \"atoll.scp\"\n",
         {at(1) + "[" + std::string(65, 'a') + name_rule},
         0},
        {"keys before a table",
         "file = \"atoll.scp\"\n[a]\nfile = \"atoll.scp\"\n",
         {at(0) + "[" + name_rule},
         1},
        {"an unknown key and a good file",
         "[a]\nfile = \"atoll.scp\"\nsize = 3\n",
         {at(3) + "'size' is no field of an island and is passed over", at(1) + "reefs:a is passed over"},
         0},
        {"no file and an unknown key",
         "[a]\nsize = 3\n",
         {at(2) + "'size' is no field of an island and is passed over",
          at(1) + "reefs:a has no island file ('file'); it is passed over"},
         0},
        {"a package without its name",
         "[a]\nfile = \"atoll.scp\"\nclimate = \":warm\"\n",
         {at(3) + climate_rule, at(1) + "reefs:a is passed over"},
         0},
        {"a climate without its name",
         "[a]\nfile = \"atoll.scp\"\nclimate = \"reefs:\"\n",
         {at(3) + climate_rule, at(1) + "reefs:a is passed over"},
         0},
        {"a climate number",
         "[a]\nfile = \"atoll.scp\"\nclimate = 1\n",
         {at(3) + climate_rule, at(1) + "reefs:a is passed over"},
         0},
        {"a package climate", "[a]\nfile = \"atoll.scp\"\nclimate = \"reefs:warm\"\n", {}, 1},
        {"a path out of the folder",
         "[a]\nfile = \"../reefs/atoll.scp\"\n",
         {at(2) + no_file, at(1) + "reefs:a has no island file ('file'); it is passed over"},
         0},
        {"a backslash",
         "[a]\nfile = \"sub\\\\deep.scp\"\n",
         {at(2) + no_file, at(1) + "reefs:a has no island file ('file'); it is passed over"},
         0},
        {"a folder below", "[a]\nfile = \"sub/deep.scp\"\n", {}, 1},
        {"no such file",
         "[a]\nfile = \"gone.scp\"\n",
         {at(2) + no_file, at(1) + "reefs:a has no island file ('file'); it is passed over"},
         0},
        {"a folder",
         "[a]\nfile = \"sub\"\n",
         {at(2) + no_file, at(1) + "reefs:a has no island file ('file'); it is passed over"},
         0},
        {"no island", "[a]\nfile = \"none.scp\"\n", {at(1) + "reefs:a: its file holds no island"}, 0},
        {"no tile layer", "[a]\nfile = \"bare.scp\"\n", {at(1) + "reefs:a: its file holds no island"}, 0},
        {"too wide",
         "[a]\nfile = \"wide.scp\"\n",
         {at(1) +
          "reefs:a is 101 x 10 tiles, larger than the largest templates (100 x 90); it is passed over"},
         0},
        {"too high",
         "[a]\nfile = \"high.scp\"\n",
         {at(1) +
          "reefs:a is 10 x 91 tiles, larger than the largest templates (100 x 90); it is passed over"},
         0},
        {"the largest", "[a]\nfile = \"large.scp\"\n", {}, 1},
        {"a name that is no text",
         "[a]\nfile = \"atoll.scp\"\nname.de = 3\n",
         {at(3) + "'name.de' is a text", at(1) + "reefs:a is passed over"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is read on its own, so the line numbers in its warnings count from the start
        // of its own text.
        const auto read = p.read(c.text);
        EXPECT_EQ(read.warnings, c.warnings);
        EXPECT_EQ(read.islands.size(), c.islands);
    }
    // south.scp has climate 1 in its header. A package climate is kept beside that number and does
    // not replace it, unlike "north" or "south".
    const auto climate = p.read("[a]\nfile = \"south.scp\"\nclimate = \"reefs:warm\"\n");
    ASSERT_EQ(climate.islands.size(), 1u);
    EXPECT_EQ(climate.islands[0].package_climate, "reefs:warm");
    EXPECT_EQ(climate.islands[0].climate, 1) << "the header's climate stays the base";
}

TEST(PackageIslands, AFileThatDoesNotLoadNamesItsError) {
    const Package p;
    const auto read = p.read("[a]\nfile = \"broken.scp\"\n");
    ASSERT_EQ(read.warnings.size(), 1u);
    // The text in brackets comes from the loader, so only what surrounds it is compared.
    EXPECT_TRUE(read.warnings[0].starts_with(at(1) + "reefs:a: its file holds no island ("))
        << read.warnings[0];
    EXPECT_TRUE(read.warnings[0].ends_with(")"));
    // An unclosed table header is an error of the whole text: one warning and no islands. The
    // parser words the rest of the message, so only its start is checked.
    const auto parse = p.read("[a\n");
    ASSERT_EQ(parse.warnings.size(), 1u);
    EXPECT_TRUE(parse.warnings[0].starts_with("reefs/islands.toml ")) << parse.warnings[0];
    EXPECT_TRUE(parse.islands.empty());
}

TEST(PackageIslands, ThePackagesHoldAtMost1024Islands) {
    const Package p;
    // Leaves room for exactly one more island. The limit applies to the list handed in, which
    // several packages may fill together.
    std::vector<PackageIsland> islands(kMostPackageIslands - 1);
    Strings warnings;
    apply_islands_file(islands, p.package,
                       "[a]\nfile = \"atoll.scp\"\n[b]\nfile = \"atoll.scp\"\n[c]\nsize = 1\n", warnings);
    // [a] takes the last place, and [b] and [c] are refused at their table lines, 3 and 5. The
    // unknown key in [c] brings no warning of its own, because the table is already passed over.
    EXPECT_EQ(islands.size(), kMostPackageIslands);
    EXPECT_EQ(warnings,
              (Strings{at(3) + "[b]: the packages have more than 1024 islands; it is passed over",
                       at(5) + "[c]: the packages have more than 1024 islands; it is passed over"}));
}

TEST(PackageIslands, NamesFallBackToEnglishThenTheFirstThenTheId) {
    const Package p;
    // The names are written in UTF-8. The "c" after \xa9 is spelled \x63 because a hex escape
    // takes in every hex digit that follows, and a plain "c" would become part of it.
    const auto read = p.read(
        "[a]\nfile = \"atoll.scp\"\nname.fr = \"Atoll\xc3\xa9\"\nname.en = \"Reef\"\n"
        "[b]\nfile = \"atoll.scp\"\nname.fr = \"R\xc3\xa9\x63if\"\n[c]\nfile = \"atoll.scp\"\nname.en = "
        "\"\"\n"
        "[d]\nfile = \"atoll.scp\"\n");
    EXPECT_EQ(read.warnings, Strings{});
    ASSERT_EQ(read.islands.size(), 4u);
    // The two bytes C3 A9 have become the single byte E9, so names are held in a one-byte encoding
    // and not in UTF-8.
    EXPECT_EQ(read.islands[0].name("fr"), "Atoll\xe9");
    EXPECT_EQ(read.islands[0].name("de"), "Reef");
    EXPECT_EQ(read.islands[0].name("FR"), "Reef") << "the code is matched exactly";
    // There is neither a German nor an English name, so the first one listed is used. The literal
    // is split to keep the "c" out of the escape.
    EXPECT_EQ(read.islands[1].name("de"),
              "R\xe9"
              "cif");
    EXPECT_EQ(read.islands[2].name("en"), "");
    // Without any name the full id is shown, package included.
    EXPECT_EQ(read.islands[3].name("en"), "reefs:d");
    // The list keeps the order of the file, which decides what counts as the first name.
    EXPECT_EQ(read.islands[0].names,
              (std::vector<std::pair<std::string, std::string>>{{"fr", "Atoll\xe9"}, {"en", "Reef"}}));
}

TEST(PackageIslands, EveryPackagesFileIsReadInOrder) {
    const Package p;
    // This package has no islands.toml, which is allowed and must not give a warning.
    ta::ModPackage plain;
    plain.id = "plain";
    plain.folder = p.folder.path / "plain";
    fs::create_directories(plain.folder);
    // Same folder under another id: the file is read twice, and only the id in front of the colon
    // tells the two islands apart.
    ta::ModPackage second = p.package;
    second.id = "again";
    ta::ModPackage odd;
    odd.id = "odd";
    odd.folder = p.folder.path / "odd";
    fs::create_directories(odd.folder / "islands.toml");  // a folder, no file
    // The first three bytes are the UTF-8 byte order mark, which some editors put at the start of
    // a file. It must not count as part of the first line, or "[a]" would not be recognised.
    p.put("islands.toml", hw::Bytes{0xEF, 0xBB, 0xBF, '[', 'a', ']', '\n', 'f', 'i', 'l', 'e', '=',
                                    '"',  'a',  't',  'o', 'l', 'l', '.',  's', 'c', 'p', '"', '\n'});
    Strings warnings;
    const std::vector<ta::ModPackage> packages = {plain, p.package, odd, second};
    const auto islands = load_package_islands(packages, warnings);
    EXPECT_EQ(warnings, Strings{});
    ASSERT_EQ(islands.size(), 2u);
    EXPECT_EQ(islands[0].id, "reefs:a");
    EXPECT_EQ(islands[1].id, "again:a");
    // Numbering goes on across packages: "again:a" has the same climate and size class as
    // "reefs:a", which holds 48, so it gets 49.
    EXPECT_EQ(package_template_number(islands, 1), 49);
}

TEST(PackageIslands, AnUnreadableFileGivesTheReadError) {
    const Package p;
    const fs::path file = p.package.folder / "islands.toml";
    // Larger than any file is read whole (sparse: nothing is written).
    p.put("islands.toml", hw::Bytes{'#'});
    // resize_file needs an existing file, hence the put before it. One byte over the limit is
    // enough to make the read fail.
    fs::resize_file(file, halvkit::core::kMaxFileSize + 1);
    Strings warnings;
    const std::vector<ta::ModPackage> packages = {p.package};
    EXPECT_TRUE(load_package_islands(packages, warnings).empty());
    ASSERT_EQ(warnings.size(), 1u);
    // The file was never parsed, so the warning names it without a line number.
    EXPECT_TRUE(warnings[0].starts_with("reefs/islands.toml: ")) << warnings[0];
}

}  // namespace
}  // namespace tavro::sim::package_islands_test
