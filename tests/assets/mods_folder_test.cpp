// Reading and loading a whole mods folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/load_order.h"
#include "assets/mod_package.h"
#include "assets/zip_packages.h"
#include "halvkit/core/files.h"
#include "tests/assets/package_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_snapshot.h"
#include "tools/halvwrite/sample_packages.h"
#include "tools/halvwrite/zip_writer.h"

namespace tavro::assets {
namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
using tavro_test::put_text;

// The paths are built from temp, so temp must stay declared first: members are initialised in the
// order of their declaration. Only mods is passed to the loading functions, which keep their
// copies of zip packages in the unpacked folder beside it.
struct DataFolder {
    tavro_test::TempFolder temp{"mods_folder"};
    fs::path mods = temp.path / "mods";
    fs::path unpacked = temp.path / "mods-unpacked";
};

std::vector<std::string> ids(const std::vector<ModPackage>& packages) {
    std::vector<std::string> out;
    for (const ModPackage& p : packages) out.push_back(p.id);
    return out;
}

TEST(ModsFolder, NoFolderNoPackages) {
    // The mods folder is not created here, and that alone must not give a warning.
    const DataFolder data;
    std::vector<std::string> warnings;
    std::vector<PackageProblem> problems;
    EXPECT_TRUE(load_mod_packages(data.mods, warnings, {}, &problems).empty());
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(problems.empty());
}

TEST(ModsFolder, PackagesThatCannotBeReadAreReported) {
    const DataFolder data;
    // The limit counts bytes and is inclusive: 64 pass and 65 are refused.
    const std::string longest(64, 'l');
    const std::string too_long(65, 'l');
    put_text(data.mods / longest / "mod.toml", "");
    put_text(data.mods / too_long / "mod.toml", "");
    put_text(data.mods / "twice" / "mod.toml", "name = \"a\"\nname = \"b\"\n");
    put_text(data.mods / "bare" / "readme.txt", "no manifest");
    // A mod.toml that is itself a folder makes the package unreadable, whereas bare, with no
    // mod.toml at all, is accepted with its id as its name.
    fs::create_directories(data.mods / "folder" / "mod.toml");
    put_text(data.mods / "broken.zip", "no zip");
    put_text(data.mods / "warned" / "mod.toml", "colour = 1\n");

    std::vector<std::string> warnings;
    std::vector<PackageProblem> problems;
    const auto packages = read_mod_packages(data.mods, warnings, &problems);
    EXPECT_EQ(ids(packages), (std::vector<std::string>{"bare", longest, "warned"}));
    ASSERT_EQ(packages.size(), 3u);
    EXPECT_EQ(packages[0].name, "bare");
    EXPECT_EQ(packages[0].folder, data.mods / "bare");
    // Reading leaves the hash of a folder package at 0; it is filled in by the time
    // load_mod_packages returns the package.
    EXPECT_EQ(packages[0].hash, 0u);
    const std::string not_loaded = "; the package is not loaded";
    // The warnings follow the ids, whether a package failed or not. The last one is about a single
    // field, so it lacks the ending about not being loaded and has no entry in the problem list.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "broken.zip: zip archive: no central directory (not a zip archive, or cut off)" +
                                not_loaded,
                            "not a file: " + hc::path_to_utf8(data.mods / "folder" / "mod.toml") + not_loaded,
                            too_long + ": a package's name has at most 64 bytes" + not_loaded,
                            "twice/mod.toml line 2: 'name' is given twice" + not_loaded,
                            "warned/mod.toml line 1: unknown field colour is passed over",
                        }));
    std::vector<std::string> unreadable;
    for (const PackageProblem& p : problems) {
        EXPECT_EQ(p.kind, PackageProblemKind::unreadable);
        // An unreadable package has no other package or version to name; the reason is found only
        // in the warning.
        EXPECT_TRUE(p.other.empty() && p.needed.empty() && p.found.empty());
        unreadable.push_back(p.package);
    }
    EXPECT_EQ(unreadable, (std::vector<std::string>{"broken", "folder", too_long, "twice"}));

    std::vector<std::string> again;
    EXPECT_EQ(read_mod_packages(data.mods, again), packages) << "the same without a problem list";
    EXPECT_EQ(again, warnings);
}

TEST(ModsFolder, CopiesNoLongerInUseAreRemoved) {
    const DataFolder data;
    fs::create_directories(data.mods);
    ASSERT_TRUE(hc::write_file(data.mods / "roads.zip",
                               halvwrite::make_zip({{halvwrite::zip_file("mod.toml", "version = \"1\"\n")}}))
                    .ok());
    // The name has the form of a copy: an id, a hyphen and sixteen lower-case hexadecimal digits.
    // No package has the id gone, so the folder must go.
    put_text(data.unpacked / "gone-0123456789abcdef" / "mod.toml", "");
    // A leftover with this ending is removed even though a package called roads is present.
    put_text(data.unpacked / "roads-0123456789abcdef.incoming" / "mod.toml", "");
    put_text(data.unpacked / "notes.txt", "kept");
    put_text(data.unpacked / "upper-0123456789ABCDEF" / "x", "kept: not a copy's name");
    put_text(data.unpacked / "-0123456789abcdef" / "x", "kept: no id");
    put_text(data.temp.path / "outside" / "keep", "never removed");
    // The link has the name of a copy and must go, but removing it must not reach through to the
    // files behind it.
    fs::create_directory_symlink(data.temp.path / "outside", data.unpacked / "linked-0123456789abcdef");

    std::vector<std::string> warnings;
    const auto packages = read_mod_packages(data.mods, warnings);
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_TRUE(warnings.empty());
    // The name contains a hash of the content, so it is taken from the package that was read
    // instead of being written out here.
    const std::string copy = hc::path_to_utf8(packages[0].folder.filename());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(data.unpacked)) left.push_back(entry.path().filename());
    // directory_iterator gives its entries in no fixed order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"-0123456789abcdef", "notes.txt", copy, "upper-0123456789ABCDEF"}));
    // The one entry is keep, which shows that only the link was removed.
    EXPECT_EQ(tavro_test::snapshot_tree(data.temp.path / "outside").size(), 1u);

    // A zip that fails to load this time loses its copy too.
    put_text(data.mods / "roads.zip", "damaged now");
    EXPECT_TRUE(read_mod_packages(data.mods, warnings).empty());
    EXPECT_FALSE(fs::exists(packages[0].folder));
}

TEST(ModsFolder, TheSamplePackagesLoadInOrderWithTheirHashes) {
    const DataFolder data;
    ASSERT_TRUE(halvwrite::write_sample_packages(data.mods).ok());
    std::vector<std::string> warnings;
    std::vector<PackageProblem> problems;
    const auto loaded = load_mod_packages(data.mods, warnings, {}, &problems);
    // banners needs harbour and has to wait, so harbour is the lowest id that is free. After it
    // banners goes before reefs by id.
    EXPECT_EQ(ids(loaded), (std::vector<std::string>{"harbour", "banners", "reefs"}));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"lighthouse: needs the package tides >=2, which is not there; "
                                        "the package is not loaded"}));
    EXPECT_EQ(problems,
              (std::vector<PackageProblem>{{"lighthouse", PackageProblemKind::missing, "tides", ">=2", ""}}));
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].name, "Harbour");
    EXPECT_EQ(loaded[0].version, "1.0");
    // A folder package is hashed where it lies in the mods folder.
    EXPECT_EQ(loaded[0].hash, package_hash(data.mods / "harbour"));
    const ModPackage& banners = loaded[1];
    EXPECT_EQ(banners.version, "2.1");
    EXPECT_EQ(banners.archive, data.mods / "banners.zip");
    EXPECT_EQ(banners.depends, (std::vector<PackageDependency>{{"harbour", ">=1.0"}}));
    // The version is left empty although the package has 2.1: the place of the copy depends on the
    // id and the hash only.
    EXPECT_EQ(banners.folder, cached_package_folder(data.unpacked, {"banners", "", banners.hash}));
    // The hash of a zip package equals that of its unpacked copy, so the same files give the same
    // hash in either form.
    EXPECT_EQ(banners.hash, package_hash(banners.folder));
    const tavro_test::TreeSnapshot copy = tavro_test::snapshot_tree(banners.folder);
    std::vector<std::string> files;
    for (const auto& [path, entry] : copy) {
        // The snapshot also has entries for folders such as gfx, which are not compared here.
        if (entry.type == fs::file_type::regular) files.push_back(path);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"arms.toml", "flags.toml", "gfx/pennant.png", "graphics.toml",
                                               "interface.toml", "mod.toml", "readme.txt"}))
        << "without the resource folder";

    std::vector<std::string> off_warnings;
    const std::vector<std::string> off = {"harbour"};
    EXPECT_EQ(ids(load_mod_packages(data.mods, off_warnings, off)), (std::vector<std::string>{"reefs"}));
    // One each for harbour, which is switched off, for banners, which needs it, and for
    // lighthouse, whose need is missing as before.
    EXPECT_EQ(off_warnings.size(), 3u);
}

TEST(ModsFolder, TheReadingsProblemsComeFirst) {
    const DataFolder data;
    put_text(data.mods / "a" / "mod.toml", "depends.b = \"\"\n");
    // Giving version twice makes the manifest fail to parse, so b is unreadable and a, which needs
    // it, cannot load either.
    put_text(data.mods / "b" / "mod.toml", "version = 1\nversion = 2\n");
    put_text(data.mods / "c" / "mod.toml", "");
    std::vector<std::string> warnings;
    // An entry from before the call must stay in front, as the list is added to and not cleared.
    std::vector<PackageProblem> problems = {{"earlier", PackageProblemKind::circle, "", "", ""}};
    const std::vector<std::string> off = {"c"};
    EXPECT_TRUE(load_mod_packages(data.mods, warnings, off, &problems).empty());
    // The reading has to report b before the ordering starts, or a's need would count as missing.
    // In the ordering the switched-off c comes before a, although a has the lower id.
    EXPECT_EQ(problems,
              (std::vector<PackageProblem>{{"earlier", PackageProblemKind::circle, "", "", ""},
                                           {"b", PackageProblemKind::unreadable, "", "", ""},
                                           {"c", PackageProblemKind::turned_off, "", "", ""},
                                           {"a", PackageProblemKind::needs_not_loaded, "b", "", ""}}));
    // One each for b, c and a; the entry that was already in the list adds no warning.
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[2], "a: needs b, which is not loaded itself; the package is not loaded");
}

}  // namespace
}  // namespace tavro::assets
