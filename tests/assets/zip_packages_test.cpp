/*
 * Checks the way from the bytes of a zip to a package folder on disk. The first tests build
 * archives in memory and look at which files, paths and hash zip_package_files gets from them, and
 * which archives it refuses. The later ones write archives into a mods folder, take the ModPackage
 * that mod_packages finds there and let unpack_package make a copy and set the package's folder to
 * it. The content hash ties both halves together: reading the zip, naming the copy and hashing the
 * copy have to agree on it.
 */
#include "assets/zip_packages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "halvkit/core/checksums.h"
#include "halvkit/core/files.h"
#include "tests/assets/package_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_snapshot.h"
#include "tools/halvwrite/zip_writer.h"

namespace tavro::assets {
namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
using halvwrite::make_zip;
using halvwrite::zip_file;
using halvwrite::zip_folder;
using halvwrite::ZipArchive;
using halvwrite::ZipArchiveEntry;
using Bytes = std::vector<std::uint8_t>;

using tavro_test::text_bytes;

// Path and text of each file, in order.
std::vector<std::pair<std::string, std::string>> contents(const std::vector<PackageFile>& files) {
    // Nothing is sorted here, so the expected lists also check the order of the files: in the
    // first case mod.toml comes first in the archive, yet images/a.png comes first in the result.
    std::vector<std::pair<std::string, std::string>> out;
    for (const PackageFile& f : files) out.emplace_back(f.path, std::string(f.bytes.begin(), f.bytes.end()));
    return out;
}

TEST(ZipPackages, TheFilesOfAZipAsItsCopyWillHoldThem) {
    using Files = std::vector<std::pair<std::string, std::string>>;
    // The resource folder has to go before the top folder is looked for. Otherwise roads and
    // __MACOSX would count as two top folders, and mod.toml would keep its "roads/" in front.
    const struct {
        std::string what;
        std::vector<ZipArchiveEntry> entries;
        Files files;
    } cases[] = {
        {"one top folder is taken away",
         {zip_folder("roads/"), zip_file("roads/mod.toml", "m"), zip_file("roads/images/a.png", "p")},
         {{"images/a.png", "p"}, {"mod.toml", "m"}}},
        {"two top folders are kept",
         {zip_file("a/x", "1"), zip_file("b/y", "2")},
         {{"a/x", "1"}, {"b/y", "2"}}},
        {"only one level goes",
         {zip_file("t/u/x", "1"), zip_file("t/u/y", "2")},
         {{"u/x", "1"}, {"u/y", "2"}}},
        {"a file beside the folder keeps it",
         {zip_file("t/x", "1"), zip_file("y", "2")},
         {{"t/x", "1"}, {"y", "2"}}},
        {"the resource folder is dropped first",
         {zip_file("__MACOSX/roads/._mod.toml", "r"), zip_file("roads/mod.toml", "m"),
          zip_file("__MACOSX/x", "r")},
         {{"mod.toml", "m"}}},
        {"a name that only begins like it stays",
         {zip_file("__MACOSX", "1"), zip_file("__MACOSXx/a", "2")},
         {{"__MACOSX", "1"}, {"__MACOSXx/a", "2"}}},
        {"folders only", {zip_folder("a/"), zip_folder("a/b/")}, {}},
        {"a stored file of no bytes and a plain mode",
         {[] {
             // Method 0 is the zip format's plain storage without compression. The mode 0 has no
             // file type bits, and such an entry still counts as an ordinary file.
             ZipArchiveEntry e = zip_file("empty", "", 0);
             e.method = 0;
             return e;
         }()},
         {{"empty", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = zip_package_files("roads", make_zip(ZipArchive(c.entries)));
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(contents(read.value().files), c.files);
        // The hash starts from the number of files and then takes in path and bytes of one file
        // after the other. It therefore depends on the order and on the paths after the top folder
        // is gone, not on how the zip was packed.
        std::uint64_t h = package_hash_start(c.files.size());
        for (const auto& [path, text] : c.files) h = package_hash_file(h, path, text_bytes(text));
        EXPECT_EQ(read.value().h, h);
    }
    // With no files the hash is that of the count alone, a zero of eight bytes. This pins the
    // starting value without the help of package_hash_start.
    EXPECT_EQ(zip_package_files("roads", make_zip({{zip_folder("a/")}})).value().h,
              hc::xxh64(Bytes(8, 0), 0));
}

TEST(ZipPackages, ArchivesThatCannotBeAPackage) {
    // In these octal Unix modes 0120000 marks a symbolic link and 0010000 a named pipe; the
    // remaining digits are permissions.
    ZipArchiveEntry link = zip_file("roads/link", "../../etc/passwd", 0120777);
    ZipArchiveEntry device = zip_file("fifo", "", 010644);
    ZipArchiveEntry huge = zip_file("big", "small");
    // One byte over 1 GiB is declared while the real content has five bytes, so the refusal can
    // come only from the declared size.
    huge.size = (1u << 30) + 1;
    ZipArchiveEntry longer = zip_file("a", std::string(1000, 'a'));
    // Here the declared size is one byte too small: 1000 bytes come out of the stream where 999
    // were announced.
    longer.size = 999;
    // Several bad paths are also tried alone, because the first part of a lone path could pass for
    // the top folder: with that taken away, "../x" would turn into a harmless "x". Path errors
    // therefore quote the full path. The checks for links and duplicates name the path without its
    // top folder, "link" and not "roads/link". In the case about archive order, "./a" would sort
    // before "z/../b", yet the earlier entry is the one reported.
    const struct {
        std::string what;
        std::vector<ZipArchiveEntry> entries;
        std::string message;
    } cases[] = {
        {"up and out",
         {zip_file("mod.toml", ""), zip_file("../x", "")},
         "\"../x\" is no path inside the package"},
        {"up and out alone", {zip_file("../x", "")}, "\"../x\" is no path inside the package"},
        {"absolute",
         {zip_file("mod.toml", ""), zip_file("/etc/x", "")},
         "\"/etc/x\" is no path inside the package"},
        {"absolute alone", {zip_file("/etc/x", "")}, "\"/etc/x\" is no path inside the package"},
        {"a backslash",
         {zip_file("mod.toml", ""), zip_file("a\\b", "")},
         "\"a\\b\" is no path inside the package"},
        {"a drive",
         {zip_file("mod.toml", ""), zip_file("C:/x", "")},
         "\"C:/x\" is no path inside the package"},
        {"a drive alone", {zip_file("C:/x", "")}, "\"C:/x\" is no path inside the package"},
        {"an empty part",
         {zip_file("mod.toml", ""), zip_file("a//b", "")},
         "\"a//b\" is no path inside the package"},
        {"a dot part",
         {zip_file("mod.toml", ""), zip_file("./a", "")},
         "\"./a\" is no path inside the package"},
        {"the first bad path in archive order",
         {zip_file("z/../b", ""), zip_file("./a", "")},
         "\"z/../b\" is no path inside the package"},
        {"a link",
         {zip_file("roads/mod.toml", ""), link},
         "\"link\" is a link or a special file, not a file of the package"},
        {"a special file", {device}, "\"fifo\" is a link or a special file, not a file of the package"},
        {"twice", {zip_file("b", "1"), zip_file("a", ""), zip_file("b", "2")}, "b is in the archive twice"},
        {"twice below the top folder",
         {zip_file("t/a", "1"), zip_file("t/a", "2")},
         "a is in the archive twice"},
        {"over 1 GiB in the directory, refused before inflating",
         {huge},
         "zip archive: its files are larger than 1024 MiB together"},
        {"more data than declared", {longer}, "zip archive: a: zlib: damaged stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = zip_package_files("roads", make_zip(ZipArchive(c.entries)));
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, hc::ErrorKind::damaged);
        // The caller passes the bare name "roads"; the ".zip" in the message is added by the
        // function.
        EXPECT_EQ(read.error().message, "roads.zip: " + c.message);
    }
}

TEST(ZipPackages, TheDirectoryLimits) {
    std::vector<ZipArchiveEntry> folders;
    // Folders count towards the limit although they yield no files: 16384 of them pass, and one
    // more is refused.
    for (int i = 0; i < 16384; ++i) folders.push_back(zip_folder("f" + std::to_string(i) + "/"));
    EXPECT_TRUE(zip_package_files("roads", make_zip(ZipArchive(folders))).ok());
    folders.push_back(zip_folder("one-more/"));
    const auto over = zip_package_files("roads", make_zip(ZipArchive(folders)));
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().message, "roads.zip: zip archive: more than 16384 files");

    // The byte limit at a size a test can hold: exactly the limit passes.
    const hc::ZipLimits small{8, 2u << 20};
    const std::vector<ZipArchiveEntry> exact = {zip_file("a", std::string(1u << 20, 'a')),
                                                zip_file("b", std::string(1u << 20, 'b'))};
    EXPECT_TRUE(zip_package_files("roads", make_zip(ZipArchive(exact)), small).ok());
    std::vector<ZipArchiveEntry> above = exact;
    above.push_back(zip_file("c", "c"));
    const auto refused = zip_package_files("roads", make_zip(ZipArchive(above)), small);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "roads.zip: zip archive: its files are larger than 2 MiB together");
}

// A mods folder and the place for its copies, both inside a temporary folder. The order of the
// fields matters, since the two paths are initialised from temp. Just mods is created here; the
// first unpacking has to make the other folder itself.
struct ModsFolder {
    tavro_test::TempFolder temp{"zip_packages"};
    fs::path mods = temp.path / "mods";
    fs::path unpacked = temp.path / "mods-unpacked";

    ModsFolder() { fs::create_directories(mods); }

    // Writes the archive and returns the package that a real scan of the folder finds for it, so
    // the tests work with fields as mod_packages fills them. An archive the scan passes over is
    // reported as a failure, and the empty package returned then has no use beyond letting the
    // test go on.
    ModPackage zip(const std::string& name, const Bytes& bytes) const {
        EXPECT_TRUE(hc::write_file(mods / name, bytes).ok());
        for (const ModPackage& p : mod_packages(mods)) {
            if (p.archive == mods / name) return p;
        }
        ADD_FAILURE() << name << " is no package";
        return {};
    }
};

// Gives the same entries on every call, so tests can write the archive again and expect the same
// hash.
Bytes roads_zip() {
    return make_zip(
        {{zip_file("roads/mod.toml", "version = \"1.0\"\n"), zip_file("roads/images/a.png", "png")}});
}

TEST(ZipPackages, UnpackedIntoACopyNamedByTheHash) {
    const ModsFolder f;
    EXPECT_EQ(unpacked_packages_folder(f.mods), f.unpacked);
    // Appending an empty path adds a trailing separator. The parent of such a path is mods itself,
    // so simply taking the parent would put the copies inside the mods folder.
    EXPECT_EQ(unpacked_packages_folder(f.mods / ""), f.unpacked);
    ModPackage package = f.zip("roads.zip", roads_zip());
    const ModPackage before = package;
    ASSERT_TRUE(unpack_package(package, f.unpacked).ok());
    const std::uint64_t h = zip_package_files("roads", roads_zip()).value().h;
    EXPECT_EQ(package.folder, cached_package_folder(f.unpacked, {"roads", "", h}));
    // Comparing with the old package plus the new folder shows that unpacking leaves the other
    // fields as they were.
    ModPackage changed_only_there = before;
    changed_only_there.folder = package.folder;
    EXPECT_EQ(package, changed_only_there);
    const tavro_test::TreeSnapshot tree = tavro_test::snapshot_tree(package.folder);
    // The paths in the copy have no "roads" level, as the archive's single top folder was taken
    // away.
    EXPECT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree.at("mod.toml").bytes, "version = \"1.0\"\n");
    EXPECT_EQ(tree.at("images/a.png").bytes, "png");
    EXPECT_EQ(package_hash(package.folder), h) << "the zip and its copy hash alike";
}

TEST(ZipPackages, AnUnchangedCopyIsReusedAndAChangedOneWrittenAgain) {
    const ModsFolder f;
    ModPackage package = f.zip("roads.zip", roads_zip());
    ASSERT_TRUE(unpack_package(package, f.unpacked).ok());
    const fs::path copy = package.folder;
    // The copy is dated back by a day so that a new write is sure to show. Without this, a rewrite
    // soon after the first could get the same time on a file system with coarse timestamps.
    const auto long_ago = fs::last_write_time(copy) - std::chrono::hours(24);
    for (const char* name : {"mod.toml", "images/a.png", "images", ""})
        fs::last_write_time(copy / name, long_ago);

    // The archive is written anew and scanned anew, so it is now younger than the copy. The copy
    // must still be reused, because the content and not the date decides.
    ModPackage again = f.zip("roads.zip", roads_zip());
    ASSERT_TRUE(unpack_package(again, f.unpacked).ok());
    EXPECT_EQ(again.folder, copy);
    // The empty name stands for the copy's own folder, whose time would move if an entry directly
    // inside it were added, removed or renamed.
    for (const char* name : {"mod.toml", "images/a.png", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::last_write_time(copy / name), long_ago) << "nothing is written";
    }

    // With one file missing the copy no longer matches its hash, so the same call has to write it
    // again, in the same place.
    fs::remove(copy / "images/a.png");
    ASSERT_TRUE(unpack_package(again, f.unpacked).ok());
    EXPECT_EQ(tavro_test::snapshot_tree(copy).at("images/a.png").bytes, "png");
    // A folder of this name beside the copy must not be left behind once unpacking has succeeded.
    EXPECT_FALSE(fs::exists(fs::path(copy.string() + ".incoming")));
}

TEST(ZipPackages, FailuresNameTheZipAndLeaveTheCopiesAlone) {
    const ModsFolder f;
    ModPackage roads = f.zip("roads.zip", roads_zip());
    ASSERT_TRUE(unpack_package(roads, f.unpacked).ok());
    // One good copy is there before the failures start, so the snapshot can show damage to it as
    // well as new leftovers.
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(f.unpacked);

    // "a:b.zip" holds a sound archive, so its name alone is the reason for the refusal.
    // "Roads.ZIP" is reported as "Roads.zip": the name keeps its capitals, the ending is written
    // in small letters.
    const struct {
        std::string file;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"Roads.ZIP", text_bytes("no zip"),
         "Roads.zip: zip archive: no central directory (not a zip archive, or cut off)"},
        {"a:b.zip", roads_zip(), "a:b.zip: a name that cannot be a package's"},
        {"bad.zip", make_zip({{zip_file("mod.toml", ""), zip_file("../../x", "out")}}),
         "bad.zip: \"../../x\" is no path inside the package"},
        {"link.zip", make_zip({{zip_file("mod.toml", ""), zip_file("x", "/etc", 0120777)}}),
         "link.zip: \"x\" is a link or a special file, not a file of the package"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ModPackage package = f.zip(c.file, c.bytes);
        const ModPackage unchanged = package;
        const auto unpacked = unpack_package(package, f.unpacked);
        ASSERT_FALSE(unpacked.ok());
        EXPECT_EQ(unpacked.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(unpacked.error().message, c.message);
        EXPECT_EQ(package, unchanged);
        EXPECT_EQ(tavro_test::snapshot_tree(f.unpacked), before);
        // Seen from a folder directly inside mods-unpacked, "../../x" would land here.
        EXPECT_FALSE(fs::exists(f.temp.path / "x"));
        fs::remove(f.mods / c.file);
    }

    ModPackage gone = f.zip("gone.zip", roads_zip());
    // The archive goes away after the scan, so the package is valid when found and the error comes
    // from reading it in unpack_package.
    fs::remove(gone.archive);
    const auto missing = unpack_package(gone, f.unpacked);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "gone.zip: cannot open file: " + hc::path_to_utf8(gone.archive));
}

}  // namespace
}  // namespace tavro::assets
