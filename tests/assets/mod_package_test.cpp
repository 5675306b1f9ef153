/*
 * Follows a package from its place in the mods folder to the comparison with the packages a game
 * names. mod_packages lists folders and zip files with little more than an id, read_manifest fills
 * in the fields from the text of mod.toml, and package_hash digests the files that files_of lists.
 * content_of then keeps the id, version and hash, which packages_for and missing_packages work
 * with. The hash helpers here rebuild the expected value step by step, so a change to the order or
 * the form of what is hashed shows up as a failure.
 */
#include "assets/mod_package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "halvkit/core/checksums.h"
#include "halvkit/core/files.h"
#include "tests/assets/package_fixture.h"
#include "tests/support/temp_folder.h"

namespace tavro::assets {
namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

using tavro_test::put_text;

// Hashes the number as eight bytes, lowest first, so the result does not depend on the byte order
// of the machine: 258 becomes 2, 1 and six zeros. The seed is the hash so far, which chains the
// steps.
std::uint64_t number_hash(std::uint64_t number, std::uint64_t seed) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
    return hc::xxh64(bytes, seed);
}

// Only the bytes of the text go in, with no length and no closing zero.
std::uint64_t text_hash(std::string_view text, std::uint64_t seed) {
    return hc::xxh64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), seed);
}

ModPackage package(std::string id, std::string version, std::uint64_t hash) {
    ModPackage p;
    p.id = std::move(id);
    p.name = p.id;
    p.version = std::move(version);
    p.hash = hash;
    return p;
}

TEST(ModPackages, ContentAndLabels) {
    const std::vector<ModPackage> packages = {package("roads", "1.2", 7), package("ships", "", 9)};
    // The order of the packages is kept, and an empty version stays empty.
    EXPECT_EQ(content_of(packages), (std::vector<ContentPackage>{{"roads", "1.2", 7}, {"ships", "", 9}}));
    EXPECT_EQ(package_label({"roads", "1.2", 7}), "roads 1.2");
    EXPECT_EQ(package_label({"ships", "", 9}), "ships");
}

TEST(ModPackages, AGamesPackagesAreMatchedByIdAndHash) {
    const std::vector<ModPackage> at_hand = {package("roads", "1.0", 1), package("roads", "2.0", 2),
                                             package("ships", "3", 5)};
    const std::vector<ContentPackage> wanted = {{"roads", "2.0", 2}, {"ships", "4", 6}, {"trees", "", 8}};
    std::vector<std::string> messages;
    // The result follows the order of the wanted list. No ships has the hash 6, so the installed
    // ships 3 stands in with a message; trees has no package at all, which gives a message and no
    // entry. The exact match for roads is silent.
    const auto used = packages_for(at_hand, wanted, messages);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0], at_hand[1]) << "the same hash wins over an earlier package of the id";
    EXPECT_EQ(used[1], at_hand[2]);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "the game uses the package ships 4; the installed one (ships 3) has other files and "
                  "is used instead",
                  "the game uses the package trees, which is not installed"}));
}

TEST(ModPackages, MissingPackagesKeepTheOrderOfTheFirstList) {
    const std::vector<ContentPackage> first = {{"a", "1", 1}, {"b", "1", 2}, {"c", "", 3}};
    const std::vector<ContentPackage> second = {{"c", "9", 3}, {"a", "1", 4}};
    // Id and hash decide, not the version: c counts as present although its version differs, while
    // a is missing because its hash is 4 in the second list and 1 in the first.
    EXPECT_EQ(missing_packages(first, second), (std::vector<ContentPackage>{{"a", "1", 1}, {"b", "1", 2}}));
    EXPECT_TRUE(missing_packages({}, second).empty());
}

}  // namespace
}  // namespace tavro::assets

namespace tavro::assets {
namespace {

TEST(ModsFolder, EachFolderAndZipFileIsAPackage) {
    tavro_test::TempFolder temp("mods_folder_listing");
    const fs::path mods = temp.path / "mods";
    put_text(mods / "roads" / "mod.toml", "");
    put_text(mods / "roads.zip", "a zip that loses to the folder");
    // The ending is recognised in either case, but the id keeps its spelling, so Roads and roads
    // are two packages. This needs a file system that tells the two names apart.
    put_text(mods / "Roads.ZIP", "upper case");
    // For std::filesystem a name that is only a leading dot and letters has no extension, so this
    // is not taken for a zip file.
    put_text(mods / ".zip", "no stem");
    // A folder needs neither a manifest nor a visible name to be listed.
    put_text(mods / ".hidden" / "x", "");
    put_text(mods / "notes.txt", "a plain file");
    put_text(temp.path / "elsewhere" / "mod.toml", "");
    // A link to a folder counts as a folder, and the package keeps the path of the link, not that
    // of its target.
    fs::create_directory_symlink(temp.path / "elsewhere", mods / "linked");

    const std::vector<ModPackage> packages = mod_packages(mods);
    std::vector<std::string> ids;
    for (const ModPackage& p : packages) ids.push_back(p.id);
    // Sorted by bytes: the dot comes before upper case, and upper case before lower case.
    EXPECT_EQ(ids, (std::vector<std::string>{".hidden", "Roads", "linked", "roads"}));
    ASSERT_EQ(packages.size(), 4u);
    EXPECT_EQ(packages[1].archive, mods / "Roads.ZIP");
    EXPECT_TRUE(packages[1].folder.empty());
    EXPECT_EQ(packages[2].folder, mods / "linked");
    EXPECT_EQ(packages[3].folder, mods / "roads");
    EXPECT_TRUE(packages[3].archive.empty()) << "the folder wins over roads.zip";
    // Listing does not look inside: the name is still the id and the hash is 0.
    for (const ModPackage& p : packages) {
        EXPECT_EQ(p.name, p.id);
        EXPECT_EQ(p.hash, 0u);
    }
    EXPECT_TRUE(mod_packages(temp.path / "none").empty());
}

// The package as it stands before its manifest is read, and also what must be left when no entry
// of the manifest is usable.
ModPackage roads() {
    ModPackage p;
    p.id = "roads";
    p.name = "roads";
    return p;
}

TEST(Manifests, EachBadEntryIsPassedOverWithAWarning) {
    // The same message serves for a value that is not a string and for a string that is not a
    // version range, such as "!" or ">=1.2," with nothing after the comma.
    const auto quoted = [](std::string key) {
        return key + " must be the versions needed, such as \"1.0\" (or later), \">=1.2, <2\" or \"\" (any)";
    };
    const struct {
        // Some entries are dropped without a warning: an after entry set to false, and one that
        // names the package itself. A dependency on itself does get a warning. Keys are
        // case-sensitive, so Name is an unknown field, and what stands below a table header is not
        // read as a field of the package.
        std::string text;
        std::vector<std::string> warnings;
        ModPackage read;
    } cases[] = {
        {"name = 5", {"roads/mod.toml line 1: name must be a string"}, roads()},
        {"description = true", {"roads/mod.toml line 1: description must be a string"}, roads()},
        {"# a comment\n[extra]\nname = \"x\"",
         {"roads/mod.toml line 2: a manifest has no tables; [extra] is passed over"},
         roads()},
        {"version = \"1.2.3.4.5\"",
         {"roads/mod.toml line 1: version must be a string of one to four numbers with dots, such as "
          "\"1.2\""},
         roads()},
        {"version = 2",
         {"roads/mod.toml line 1: version must be a string of one to four numbers with dots, such as "
          "\"1.2\""},
         roads()},
        {"depends.roads = \"\"", {"roads/mod.toml line 1: a package does not depend on itself"}, roads()},
        {"depends.roads = \"!\"", {"roads/mod.toml line 1: " + quoted("depends.roads")}, roads()},
        {"depends.bridges = 5", {"roads/mod.toml line 1: " + quoted("depends.bridges")}, roads()},
        {"depends.bridges = \">=1.2,\"", {"roads/mod.toml line 1: " + quoted("depends.bridges")}, roads()},
        {"after.x = false", {}, roads()},
        {"after.roads = true", {}, roads()},
        {"after.x = \"yes\"", {"roads/mod.toml line 1: after.x must be true or false"}, roads()},
        {"colour = \"red\"\nName = \"Roads\"",
         {"roads/mod.toml line 1: unknown field colour is passed over",
          "roads/mod.toml line 2: unknown field Name is passed over"},
         roads()},
        {"depends.\"\" = \"1\"\nafter.'' = true",
         {"roads/mod.toml line 1: unknown field depends. is passed over",
          "roads/mod.toml line 2: unknown field after. is passed over"},
         roads()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ModPackage package = roads();
        std::vector<std::string> warnings;
        // Bad entries do not make the reading fail; they show only in the warnings.
        ASSERT_TRUE(read_manifest(package, c.text, warnings).ok());
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(package, c.read);
    }
}

TEST(Manifests, AGoodManifestFillsThePackage) {
    ModPackage package = roads();
    std::vector<std::string> warnings;
    // The text starts with a UTF-8 byte order mark, which must not become part of the first key.
    // It also has a quoted key that is not ASCII.
    const std::string text =
        "\xEF\xBB\xBFname = \"Roads and Bridges\"\nversion = \"1.2\"\ndescription = \"Paved roads\"\n"
        "depends.bridges = \">=1.2, <2\"\ndepends.\"\xC3\xA9t\xC3\xA9\" = \"\"\nafter.trees = true\n"
        "after.ships = true\nhomepage = 7\n";
    ASSERT_TRUE(read_manifest(package, text, warnings).ok());
    ModPackage expected = roads();
    expected.name = "Roads and Bridges";
    expected.version = "1.2";
    expected.description = "Paved roads";
    expected.depends = {{"bridges", ">=1.2, <2"}, {"\xC3\xA9t\xC3\xA9", ""}};
    // In the order of the manifest, not sorted: trees stands before ships.
    expected.after = {"trees", "ships"};
    EXPECT_EQ(package, expected);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"roads/mod.toml line 8: unknown field homepage is passed over"}));
}

TEST(Manifests, AManifestThatDoesNotParseChangesNothing) {
    ModPackage package = roads();
    package.version = "3";
    std::vector<std::string> warnings;
    const auto read = read_manifest(package, "version = \"1.0\"\nname = \"a\"\nname = \"b\"\n", warnings);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(read.error().message, "roads/mod.toml line 3: 'name' is given twice");
    EXPECT_EQ(package.version, "3");
    EXPECT_TRUE(warnings.empty());
}

TEST(PackageFiles, ListedInByteOrderWithoutFollowingFolderLinks) {
    tavro_test::TempFolder temp("package_files");
    const fs::path folder = temp.path / "pack";
    // The names are chosen so that different ways of sorting disagree. The dot has a lower byte
    // than the slash, so a.txt comes before a/b/d, and the bytes of the accented letter must
    // compare as larger than ASCII.
    for (const char* name : {"b", "a/c", "B", "a.txt", "a/b/d", "\xC3\xA9"}) put_text(folder / name, name);
    put_text(temp.path / "outside" / "secret", "");
    fs::create_directory_symlink(temp.path / "outside", folder / "into");
    // A link to a file is listed like a file, under its own name and path, while the linked folder
    // above is neither entered nor listed.
    fs::create_symlink(folder / "b", folder / "c-link");
    std::vector<std::string> names;
    for (const auto& [name, path] : files_of(folder)) {
        names.push_back(name);
        EXPECT_EQ(path, folder / name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a.txt", "a/b/d", "a/c", "b", "c-link", "\xC3\xA9"}));
    EXPECT_TRUE(files_of(temp.path / "none").empty());
}

TEST(PackageHash, NamesAndBytesInPathOrder) {
    tavro_test::TempFolder temp("package_hash");
    const fs::path folder = temp.path / "pack";
    put_text(folder / "b", "bee");
    put_text(folder / "a" / "c", "sea!");
    // The hash starts from the number of files. Then each file adds its name, its size and its
    // bytes, with every result as the seed of the next step.
    std::uint64_t h = number_hash(2, 0);
    // a/c comes before b, as files_of lists them, and "sea!" is four bytes long.
    h = hc::xxh64(std::vector<std::uint8_t>{'s', 'e', 'a', '!'}, number_hash(4, text_hash("a/c", h)));
    h = hc::xxh64(std::vector<std::uint8_t>{'b', 'e', 'e'}, number_hash(3, text_hash("b", h)));
    EXPECT_EQ(package_hash(folder), h);

    // Eight zero bytes are the file count 0, so an empty folder and a missing one have the same
    // hash.
    const std::uint64_t nothing = hc::xxh64(std::vector<std::uint8_t>(8, 0), 0);
    fs::create_directories(temp.path / "empty");
    EXPECT_EQ(package_hash(temp.path / "empty"), nothing);
    EXPECT_EQ(package_hash(temp.path / "missing"), nothing);

    // A file read_file refuses (a sparse one above its limit) still counts,
    // by a constant in place of its size and bytes.
    const fs::path huge = temp.path / "huge";
    put_text(huge / "big", "");
    // One byte above the limit is the smallest size that is refused.
    fs::resize_file(huge / "big", hc::kMaxFileSize + 1);
    // The count of 1 and the name go in as usual; the constant is the last step, with no bytes
    // after it.
    EXPECT_EQ(package_hash(huge), number_hash(0x9E3779B97F4A7C15, text_hash("big", number_hash(1, 0))));
}

}  // namespace
}  // namespace tavro::assets
