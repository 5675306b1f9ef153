/*
 * Checks how the files of a content package are gathered, stored in a cache, found there again and
 * copied into the mods folder. A package is known by its id and the hash of its files, and that
 * hash is checked both when it is stored and when the cache is listed. Many tests take a snapshot
 * of the folder tree before a call that must fail and compare it afterwards, so leftovers count as
 * failures too. The last test covers the fingerprint of two game files, which shares no state with
 * the cache.
 */
#include "assets/received_packages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/game_directory.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/files.h"
#include "tests/assets/package_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_snapshot.h"

namespace tavro::assets {
namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

using tavro_test::files_hash;
using tavro_test::put_text;
using tavro_test::text_bytes;

const std::vector<PackageFile> kRoads = {{"mod.toml", text_bytes("name = \"Roads\"\nversion = \"1.2\"\n")},
                                         {"images/a.png", text_bytes("png")}};

TEST(ReceivedPackages, FilesAndSizesOfAFolder) {
    tavro_test::TempFolder temp("received_files");
    for (const PackageFile& f : kRoads)
        put_text(temp.path / "roads" / f.path, std::string(f.bytes.begin(), f.bytes.end()));
    const auto files = read_package_files(temp.path / "roads");
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(files.value(), (std::vector<PackageFile>{kRoads[1], kRoads[0]}));
    // Adds the bytes of all files, 31 for mod.toml and 3 for the picture. A folder that does not
    // exist has size 0 rather than an error.
    EXPECT_EQ(package_size(temp.path / "roads"), kRoads[0].bytes.size() + 3);
    EXPECT_EQ(package_size(temp.path / "none"), 0u);

    // One byte above the limit, made by growing the file so that the test need not write that much
    // data.
    fs::resize_file(temp.path / "roads" / "images/a.png", hc::kMaxFileSize + 1);
    const auto refused = read_package_files(temp.path / "roads");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "file too large: " + hc::path_to_utf8(temp.path / "roads" / "images/a.png"));
}

TEST(ReceivedPackages, StoredUnderTheIdAndHash) {
    tavro_test::TempFolder temp("received_store");
    const fs::path cache = temp.path / "mods-cache";
    const ContentPackage roads{"roads", "1.2", files_hash(kRoads)};
    // The hash is written as 16 lower-case hex digits with zeros in front, and listing the cache
    // later relies on that form.
    EXPECT_EQ(cached_package_folder(cache, {"roads", "", 0xABC}), cache / "roads-0000000000000abc");
    // The name and version in the result agree with the mod.toml among the stored files. Reading
    // the folder back shows that the files arrived complete.
    const auto stored = store_package(cache, roads, kRoads);
    ASSERT_TRUE(stored.ok()) << stored.error().message;
    EXPECT_EQ(stored.value().id, "roads");
    EXPECT_EQ(stored.value().name, "Roads");
    EXPECT_EQ(stored.value().version, "1.2");
    EXPECT_EQ(stored.value().folder, cached_package_folder(cache, roads));
    EXPECT_EQ(stored.value().hash, roads.hash);
    EXPECT_EQ(read_package_files(stored.value().folder).value(),
              (std::vector<PackageFile>{kRoads[1], kRoads[0]}));

    // A package without files is valid and still gets its folder, but the hash must be that of an
    // empty list; 5 is not.
    const ContentPackage none{"none", "", files_hash({})};
    const auto empty = store_package(cache, none, {});
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(fs::is_directory(empty.value().folder));
    EXPECT_TRUE(fs::is_empty(empty.value().folder));
    EXPECT_FALSE(store_package(cache, {"none", "", 5}, {}).ok()) << "an empty package has its hash too";
}

// Each case passes the right hash for its files, so the id or the path must be what is refused. In
// the second case a good file comes first, and the unchanged tree shows that no file is left
// behind when a later one is refused.
TEST(ReceivedPackages, RefusedBeforeAnythingIsTouched) {
    tavro_test::TempFolder temp("received_refused");
    const fs::path cache = temp.path / "mods-cache";
    put_text(cache / "other-0000000000000001" / "x", "x");
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(temp.path);
    const struct {
        std::string what;
        std::string id;
        std::vector<PackageFile> files;
        std::string message;
    } cases[] = {
        {"an id with a slash", "a/b", kRoads, "a package id that cannot name a folder"},
        {"a parent part",
         "roads",
         {kRoads[0], {"images/../../x", text_bytes("x")}},
         "roads: a file outside the package"},
        {"an absolute path", "roads", {{"/tmp/x", {}}}, "roads: a file outside the package"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto stored = store_package(cache, {c.id, "", files_hash(c.files)}, c.files);
        ASSERT_FALSE(stored.ok());
        EXPECT_EQ(stored.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(stored.error().message, c.message);
        EXPECT_EQ(tavro_test::snapshot_tree(temp.path), before);
    }
}

TEST(ReceivedPackages, AFailedStoreKeepsTheOlderCopy) {
    tavro_test::TempFolder temp("received_older");
    const fs::path cache = temp.path / "mods-cache";
    const ContentPackage roads{"roads", "", files_hash(kRoads)};
    ASSERT_TRUE(store_package(cache, roads, kRoads).ok());
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(cache);

    // The same package with the same hash but other files, so it would go to the folder that
    // already holds the good copy.
    const std::vector<PackageFile> other = {{"mod.toml", text_bytes("other files")}};
    const auto wrong = store_package(cache, roads, other);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().message, "roads: the files received do not have the package's hash");
    EXPECT_EQ(tavro_test::snapshot_tree(cache), before);

    // "a" as a file and as a folder cannot both be written.
    const std::vector<PackageFile> clash = {{"a", text_bytes("1")}, {"a/b", text_bytes("2")}};
    // The hash is right here, so the store gets as far as writing and fails there. The equal
    // snapshot afterwards shows that the half-written folder was cleared away.
    const auto unwritable = store_package(cache, {"clash", "", files_hash(clash)}, clash);
    ASSERT_FALSE(unwritable.ok());
    // Only the start is compared, since the rest of the message names the file.
    EXPECT_EQ(unwritable.error().message.rfind("clash: cannot create file: ", 0), 0u)
        << unwritable.error().message;
    EXPECT_EQ(tavro_test::snapshot_tree(cache), before);
}

// Both the final folder and the one with ".incoming" used while writing are links to folders
// elsewhere. Following either link would write into, or clear out, a folder outside the cache.
TEST(ReceivedPackages, LinksAtTheNamesAreReplacedNotWrittenThrough) {
    tavro_test::TempFolder temp("received_links");
    const fs::path cache = temp.path / "mods-cache";
    const ContentPackage roads{"roads", "", files_hash(kRoads)};
    const fs::path target = cached_package_folder(cache, roads);
    put_text(temp.path / "outside-a" / "keep", "a");
    put_text(temp.path / "outside-b" / "keep", "b");
    fs::create_directories(cache);
    fs::create_directory_symlink(temp.path / "outside-a", target);
    fs::create_directory_symlink(temp.path / "outside-b", target.string() + ".incoming");

    const auto stored = store_package(cache, roads, kRoads);
    ASSERT_TRUE(stored.ok()) << stored.error().message;
    // symlink_status looks at the entry itself; a plain status would follow a link and report a
    // directory in either case.
    EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::directory);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target.string() + ".incoming")));
    for (const char* outside : {"outside-a", "outside-b"}) {
        SCOPED_TRACE(outside);
        const tavro_test::TreeSnapshot tree = tavro_test::snapshot_tree(temp.path / outside);
        // The single entry left in each outside folder shows that nothing was added or removed
        // through the links.
        EXPECT_EQ(tree.size(), 1u);
        EXPECT_TRUE(tree.contains("keep"));
    }
}

TEST(ReceivedPackages, TheCacheIsFoundAgain) {
    tavro_test::TempFolder temp("received_cache");
    const fs::path cache = temp.path / "mods-cache";
    // This mod.toml gives the name twice, which must not lose the package: it is found with a
    // warning and its id serves as its name.
    const std::vector<PackageFile> trails = {
        {"mod.toml", text_bytes("name = \"Trails\"\nname = \"twice\"\n")}};
    const std::vector<PackageFile> bridges = {{"mod.toml", text_bytes("version = \"x\"\n")}};
    ASSERT_TRUE(store_package(cache, {"roads", "", files_hash(kRoads)}, kRoads).ok());
    // The id holds a hyphen itself, so the hash has to be split off at the last one.
    ASSERT_TRUE(store_package(cache, {"old-trails", "", files_hash(trails)}, trails).ok());
    ASSERT_TRUE(store_package(cache, {"bridges", "", files_hash(bridges)}, bridges).ok());
    const auto changed = store_package(cache, {"ships", "", files_hash(kRoads)}, kRoads);
    ASSERT_TRUE(changed.ok());
    // An extra file changes the hash of the contents while the folder name keeps the old one, so
    // the package is left out with a warning.
    put_text(changed.value().folder / "extra", "added later");
    // Has the shape of a package folder apart from the upper-case digits, and gets the same
    // warning as changed files. The entries made below it do not have that shape and are passed
    // over in silence.
    const fs::path upper = cache / ("upper-" + std::string("0123456789ABCDEF"));
    fs::create_directories(upper);
    fs::create_directories(cache / "unfinished-0123456789abcdef.incoming");
    fs::create_directories(cache / "notes");
    fs::create_directories(cache / "short-123");
    put_text(cache / "zip-0123456789abcdef.zip", "a zip");

    std::vector<std::string> warnings;
    const std::vector<ModPackage> found = cached_packages(cache, warnings);
    std::vector<std::string> ids;
    for (const ModPackage& p : found) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"bridges", "old-trails", "roads"}));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2].name, "Roads");
    EXPECT_EQ(found[2].version, "1.2");
    EXPECT_EQ(found[2].hash, files_hash(kRoads));
    EXPECT_EQ(found[2].folder, cached_package_folder(cache, {"roads", "", files_hash(kRoads)}));
    EXPECT_EQ(found[1].name, "old-trails");
    // Packages and warnings both come in the order of the folder names, whatever order the file
    // system lists them in.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "bridges/mod.toml line 1: version must be a string of one to four numbers with dots, "
                  "such as \"1.2\"",
                  "old-trails/mod.toml line 2: 'name' is given twice",
                  hc::path_to_utf8(changed.value().folder) + ": its files changed since it was received",
                  hc::path_to_utf8(upper) + ": its files changed since it was received",
              }));
    EXPECT_TRUE(fs::exists(changed.value().folder)) << "nothing is deleted";
    EXPECT_TRUE(cached_packages(temp.path / "none", warnings).empty());
}

TEST(ReceivedPackages, AdoptedIntoTheModsFolder) {
    tavro_test::TempFolder temp("received_adopt");
    const fs::path cache = temp.path / "mods-cache";
    const fs::path mods = temp.path / "mods";
    const auto roads = store_package(cache, {"roads", "", files_hash(kRoads)}, kRoads);
    ASSERT_TRUE(roads.ok());
    // The link planted in the cached copy leads to a folder outside it. Copying must leave the
    // link out, or outside files would become part of the adopted package.
    put_text(temp.path / "outside" / "secret", "s");
    fs::create_directory_symlink(temp.path / "outside", roads.value().folder / "planted");

    const auto adopted = adopt_package(mods, roads.value());
    ASSERT_TRUE(adopted.ok()) << adopted.error().message;
    EXPECT_EQ(adopted.value(), mods / "roads");
    tavro_test::TreeSnapshot copy = tavro_test::snapshot_tree(mods / "roads");
    EXPECT_EQ(copy.size(), 3u) << "mod.toml, images and images/a.png; the link stays behind";
    EXPECT_FALSE(copy.contains("planted"));
    EXPECT_EQ(copy.at("images/a.png").bytes, "png");
    EXPECT_TRUE(fs::exists(roads.value().folder)) << "the cache keeps its copy";
    // The copy is made under a temporary name first, which must be gone once the package has its
    // final one.
    EXPECT_FALSE(fs::exists(mods / "roads.incoming"));

    // Still points at the good cached folder, so in the cases below only the changed id can cause
    // a refusal.
    ModPackage other = roads.value();
    // An id is taken by a folder, by a plain file of that name, or by a .zip in any case of
    // letters, even when the .zip is a folder.
    const struct {
        std::string id;
        std::string entry;  // made in the mods folder first
        bool folder;
    } taken[] = {{"roads", "", false},
                 {"trees", "trees", false},
                 {"ships", "ships.zip", false},
                 {"boats", "boats.ZIP", false},
                 {"hills", "hills.zip", true}};
    for (const auto& c : taken) {
        SCOPED_TRACE(c.id);
        if (!c.entry.empty()) {
            if (c.folder) {
                fs::create_directories(mods / c.entry);
            } else {
                put_text(mods / c.entry, "here");
            }
        }
        other.id = c.id;
        // Taken after the blocking entry was made, so the comparison covers what the refused call
        // did and nothing else.
        const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(mods);
        const auto refused = adopt_package(mods, other);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().kind, hc::ErrorKind::unsupported);
        EXPECT_EQ(refused.error().message, c.id + ": the mods folder has this package already");
        EXPECT_EQ(tavro_test::snapshot_tree(mods), before);
    }
    // Joined to the mods folder, this id would name its parent.
    other.id = "..";
    const auto bad = adopt_package(mods, other);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "a package id that cannot name a folder");

    // The id is free but the source folder does not exist, so the failure comes from the copying
    // itself and must leave no ".incoming" folder behind.
    other.id = "lost";
    other.folder = cache / "lost-0000000000000000";
    const auto lost = adopt_package(mods, other);
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error().kind, hc::ErrorKind::io);
    EXPECT_EQ(lost.error().message.rfind("lost: cannot be copied: ", 0), 0u);
    EXPECT_FALSE(fs::exists(mods / "lost.incoming"));
}

// The files are hashed one after the other, with the result for the houses as the seed for the
// figures. A missing file counts as empty but with the constant mixed into its seed, which sets it
// apart from a file that is there and empty. The names are found in any case of letters.
TEST(ReceivedPackages, TheFingerprintOfTheObjectTables) {
    tavro_test::TempFolder temp("received_fingerprint");
    GameDirectory installation;
    installation.root = temp.path;
    const std::uint64_t constant = 0x9E3779B97F4A7C15;
    const std::uint64_t neither = hc::xxh64({}, hc::xxh64({}, 0 ^ constant) ^ constant);
    EXPECT_EQ(content_fingerprint(installation), neither);
    EXPECT_NE(neither, 0u);

    put_text(temp.path / "Haeuser.COD", "houses");
    put_text(temp.path / "FIGUREN.cod", "figures");
    const std::uint64_t both = hc::xxh64(text_bytes("figures"), hc::xxh64(text_bytes("houses"), 0));
    EXPECT_EQ(content_fingerprint(installation), both);
    fs::remove(temp.path / "Haeuser.COD");
    // With the houses gone, the first step hashes nothing with the seed 0 ^ constant, which is the
    // constant itself; the second step is unchanged.
    EXPECT_EQ(content_fingerprint(installation), hc::xxh64(text_bytes("figures"), hc::xxh64({}, constant)));
}

}  // namespace
}  // namespace tavro::assets
