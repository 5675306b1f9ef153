/*
 * Checks how the bytes of a package become a list of files in memory, first in single steps and
 * then as a whole. The tests build tar, gzip and zip archives with helpers, run them through the
 * readers, and compare paths, contents and the executable flag, or the error kind and message.
 * read_package picks its reader by the ending of the name and keeps to the given limits. Its list
 * can then go through top_folder and files_below, which find and remove the folder that wraps an
 * archive's contents.
 */
#include "halvkit/update/package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gzip_builder.h"
#include "tests/support/tar_builder.h"
#include "tools/halvwrite/zip_writer.h"

namespace hc = halvkit::core;
namespace hu = halvkit::update;

namespace {

using PackageBytes = std::vector<std::uint8_t>;

PackageBytes package_bytes(std::string_view text) {
    return PackageBytes(text.begin(), text.end());
}

// Up to 100 entries and 1 MiB of unpacked data, far more than the small archives here need, so
// that no limit decides a test that is about something else.
constexpr hu::PackageLimits kRoomyPackage{100, 1 << 20};

// The result is stored, not the input, so the calls under test have already run when the table is
// built, before the loop sets its trace.
struct PackageRefusal {
    std::string what;
    hc::Result<std::vector<std::uint8_t>> result;
    hc::ErrorKind kind;
    std::string message;
};

using halvwrite::zip_file;

// The paths of a package's files, for comparing whole lists.
std::vector<std::string> paths_of(const std::vector<hu::PackageFile>& files) {
    std::vector<std::string> paths;
    for (const hu::PackageFile& f : files) paths.push_back(f.path);
    return paths;
}

std::vector<hu::PackageFile> files_named(std::initializer_list<const char*> paths) {
    std::vector<hu::PackageFile> files;
    // Each file's content is its own original path. After files_below has shortened the paths, the
    // bytes still tell which file an entry came from.
    for (const char* p : paths) files.push_back({p, package_bytes(p), false});
    return files;
}

}  // namespace

TEST(Package, SafePathsStayBelowTheFolder) {
    // Only a whole part equal to . or .. is refused, so ..a and b.. pass. The length limit counts
    // bytes: 1024 pass and 1025 do not. Control characters, backslashes and colons are refused,
    // while 0x7F and higher bytes are allowed. The string with a zero byte needs its explicit
    // length, or it would end after the a.
    const struct {
        std::string path;
        bool safe;
    } cases[] = {
        {"bin/tavrolan", true},
        {"..a/b", true},
        {"a/b..", true},
        {"a.b/.c", true},
        {std::string(1024, 'x'), true},
        {"caf\xC3\xA9/\x7F\xFF", true},
        {"", false},
        {std::string(1025, 'x'), false},
        {"/etc/passwd", false},
        {"a//b", false},
        {"a/", false},
        {"./a", false},
        {"a/./b", false},
        {".", false},
        {"..", false},
        {"../a", false},
        {"a/../b", false},
        {"a/..", false},
        {"a\\b", false},
        {"c:x", false},
        {"a\tb", false},
        {"a\nb", false},
        {std::string("a\0b", 3), false},
        {"a\x1F", false},
    };
    for (const auto& c : cases) {
        // Very long paths appear in the trace by their length, to keep a failure readable.
        SCOPED_TRACE(c.path.size() > 40 ? std::to_string(c.path.size()) + " bytes" : c.path);
        EXPECT_EQ(hu::is_safe_path(c.path), c.safe);
    }
}

TEST(Package, GunzipReadsEveryHeaderField) {
    const PackageBytes data = package_bytes(std::string(5000, 'm') + "the mill grinds");
    // An absent extra field and an empty one are separate cases, because the empty one still sets
    // its flag and writes a two-byte length of 0 that the reader must step over.
    const struct {
        std::string what;
        tavro_test::GzipTestOptions options;
    } cases[] = {
        {"plain", {}},
        {"extra field", {PackageBytes{1, 2, 3, 4, 5}, {}, {}, false}},
        {"empty extra field", {PackageBytes{}, {}, {}, false}},
        {"name", {{}, "tavrolan.tar", {}, false}},
        {"comment", {{}, {}, "made for a test", false}},
        {"header checksum", {{}, {}, {}, true}},
        {"everything", {PackageBytes(300, 7), "n", "c", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit equals the size of the data, 5015 bytes, so each case also shows that reaching
        // the limit exactly is allowed.
        const auto r = hu::gunzip(tavro_test::make_gzip(data, c.options), data.size());
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r.value(), data);
    }
    // Empty data with a limit of 0 is a valid member, not an error.
    const auto empty = hu::gunzip(tavro_test::make_gzip({}), 0);
    ASSERT_TRUE(empty.ok()) << empty.error().message;
    EXPECT_TRUE(empty.value().empty());
}

TEST(Package, GunzipRefusesWhatIsNotOneGoodMember) {
    const PackageBytes data = package_bytes(std::string(3000, 'a') + "tail");
    const PackageBytes good = tavro_test::make_gzip(data);
    auto changed = [&](std::size_t at, std::uint8_t value) {
        PackageBytes b = good;
        b[at] = value;
        return b;
    };
    PackageBytes wrong_crc = good;
    // A gzip member ends in 8 bytes, the CRC-32 and then the length. Flipping one bit at the start
    // of those leaves the deflate data intact, so only the checksum can fail.
    wrong_crc[wrong_crc.size() - 8] ^= 1;
    PackageBytes damaged_body = good;
    // The header without optional fields takes 10 bytes, so index 10 is the first byte of the
    // deflate data. All its bits are set, which gives the block type 3.
    damaged_body[10] = 0xFF;  // a reserved block type
    // An extra field that claims more than the input holds.
    PackageBytes cut_extra = {31, 139, 8, 4, 0, 0, 0, 0, 0, 3, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    // A name without its end runs into the trailer.
    const PackageBytes open_name = {31,  139, 8,   8,   0,   0,   0,   0,   0,   3,   'n',
                                    'a', 'm', 'e', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // A header checksum that ends past the trailer's start.
    PackageBytes long_header = {31, 139, 8, 2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    // Repeated bytes pack very small, so a short input unpacks to 3 MiB and the limit has to act
    // on the output.
    const PackageBytes bigger = tavro_test::make_gzip(PackageBytes(3 * 1048576, 'z'));

    // The smallest possible input is 18 bytes, a 10-byte header and an 8-byte trailer, hence the
    // case with 17. Optional fields must end before the trailer: in 19 bytes it starts at 11, but
    // the extra field's length would reach to 12. The limit is shown in whole MiB, rounded down,
    // so 3003 bytes read as 0 MiB.
    const std::vector<PackageRefusal> cases = {
        {"17 bytes", hu::gunzip(PackageBytes(good.begin(), good.begin() + 17), 1 << 20),
         hc::ErrorKind::damaged, "gzip: not a gzip file"},
        {"wrong first byte", hu::gunzip(changed(0, 30), 1 << 20), hc::ErrorKind::damaged,
         "gzip: not a gzip file"},
        {"wrong second byte", hu::gunzip(changed(1, 138), 1 << 20), hc::ErrorKind::damaged,
         "gzip: not a gzip file"},
        {"method 7", hu::gunzip(changed(2, 7), 1 << 20), hc::ErrorKind::unsupported,
         "gzip: not packed with deflate"},
        {"flags 32", hu::gunzip(changed(3, 32), 1 << 20), hc::ErrorKind::damaged,
         "gzip: unknown header flags"},
        {"a cut extra field", hu::gunzip(cut_extra, 1 << 20), hc::ErrorKind::damaged, "gzip: cut off"},
        {"extra field in 19 bytes",
         hu::gunzip(PackageBytes{31, 139, 8, 4, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1 << 20),
         hc::ErrorKind::damaged, "gzip: cut off"},
        {"a name into the trailer", hu::gunzip(open_name, 1 << 20), hc::ErrorKind::damaged, "gzip: cut off"},
        {"a header checksum into the trailer", hu::gunzip(long_header, 1 << 20), hc::ErrorKind::damaged,
         "gzip: cut off"},
        {"over the limit", hu::gunzip(bigger, 2 * 1048576 + 5), hc::ErrorKind::limit,
         "gzip: its data is larger than 2 MiB"},
        {"one byte over", hu::gunzip(good, data.size() - 1), hc::ErrorKind::limit,
         "gzip: its data is larger than 0 MiB"},
        {"wrong checksum", hu::gunzip(wrong_crc, 1 << 20), hc::ErrorKind::damaged,
         "gzip: damaged (checksum)"},
        {"damaged deflate", hu::gunzip(damaged_body, 1 << 20), hc::ErrorKind::damaged,
         "gzip: zlib: damaged stream"},
    };
    for (const PackageRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.result.ok());
        EXPECT_EQ(c.result.error().kind, c.kind);
        EXPECT_EQ(c.result.error().message, c.message);
    }
    // Exactly the limit passes.
    EXPECT_TRUE(hu::gunzip(good, data.size()).ok());
}

TEST(Package, TheNameEndingChoosesTheFormat) {
    const PackageBytes tar = tavro_test::make_tar({tavro_test::tar_file_entry("bin/tool", "#!", 0755)});
    const PackageBytes tar_gz = tavro_test::make_gzip(tar);
    const PackageBytes zip = halvwrite::make_zip({{zip_file("bin/tool", "#!", 0100755)}});
    // The ending alone decides, so a name that is nothing but .zip is enough.
    for (const auto& [name, bytes] : {std::pair{"tavrolan-1.2.3.tar.gz", tar_gz}, std::pair{"t.tgz", tar_gz},
                                      std::pair{"Tavrolan.zip", zip}, std::pair{".zip", zip}}) {
        SCOPED_TRACE(name);
        const auto r = hu::read_package(bytes, name, kRoomyPackage);
        ASSERT_TRUE(r.ok()) << r.error().message;
        ASSERT_EQ(r.value().size(), 1u);
        EXPECT_EQ(r.value()[0].path, "bin/tool");
        EXPECT_EQ(r.value()[0].bytes, package_bytes("#!"));
        EXPECT_TRUE(r.value()[0].executable);
    }
    // The bytes are a good .tar.gz throughout, so only the name can cause the refusal. Endings are
    // case-sensitive, and zip without its dot does not count.
    for (const char* name : {"t.TGZ", "t.tar", "t.gz", "t.ZIP", "zip", "", "t.tar.gz.sig"}) {
        SCOPED_TRACE(name);
        const auto r = hu::read_package(tar_gz, name, kRoomyPackage);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::unsupported);
        EXPECT_EQ(r.error().message, "package: " + std::string(name) + " is neither .zip nor .tar.gz");
    }
    // Errors of the readers pass through unchanged.
    const auto not_gzip = hu::read_package(zip, "t.tgz", kRoomyPackage);
    // The content is not used to guess the format: a zip archive under a .tgz name goes to the
    // gzip reader and fails there.
    ASSERT_FALSE(not_gzip.ok());
    EXPECT_EQ(not_gzip.error().message, "gzip: not a gzip file");
    const auto not_zip = hu::read_package(tar_gz, "t.zip", kRoomyPackage);
    ASSERT_FALSE(not_zip.ok());
    EXPECT_EQ(not_zip.error().message.rfind("zip archive: ", 0), 0u) << not_zip.error().message;
}

TEST(Package, ZipEntriesMustBeRegularFilesWithSafePaths) {
    halvwrite::ZipArchiveEntry dos = zip_file("README.TXT", "from elsewhere", 0);
    // The high byte of made_by names the system that wrote the entry, and 0 stands for MS-DOS. The
    // upper half of external then holds no Unix mode, and 0x20 is the DOS archive attribute, so
    // the file counts as regular and not executable.
    dos.made_by = 0 << 8 | 20;
    dos.external = 0x20;
    const auto r = hu::read_package(
        halvwrite::make_zip({{zip_file("bin/tavrolan", "elf", 0100755), zip_file("lib/x.so", "so", 0100100),
                              zip_file("data/a.txt", "a", 0100644), zip_file("bare", "b", 0), dos}}),
        "p.zip", kRoomyPackage);
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r.value().size(), 5u);
    // The order follows the archive's entries. Mode 0100100 shows that the owner's execute bit
    // alone is enough, and mode 0 that missing type bits still pass as a regular file.
    const bool executable[] = {true, true, false, false, false};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(r.value()[i].path);
        EXPECT_EQ(r.value()[i].executable, executable[i]);
    }
    EXPECT_EQ(r.value()[0].bytes, package_bytes("elf"));

    // The leading digits of the mode give the type: 0120000 is a symbolic link and 0020000 a
    // character device.
    const struct {
        std::string what;
        halvwrite::ZipArchiveEntry entry;
        hc::ErrorKind kind;
        std::string message;
    } refused[] = {
        {"a link", zip_file("bin/link", "target", 0120777), hc::ErrorKind::unsupported,
         "zip archive: bin/link is not a regular file"},
        {"a device", zip_file("dev", "", 0020644), hc::ErrorKind::unsupported,
         "zip archive: dev is not a regular file"},
        {"a path that leaves", zip_file("../escape", "x"), hc::ErrorKind::damaged,
         "zip archive: the path \"../escape\" leaves the folder"},
        {"an absolute path", zip_file("/etc/x", "x"), hc::ErrorKind::damaged,
         "zip archive: the path \"/etc/x\" leaves the folder"},
        {"a backslash", zip_file("a\\b", "x"), hc::ErrorKind::damaged,
         "zip archive: the path \"a\\b\" leaves the folder"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // A good entry stands before the bad one, so the test shows that one bad entry refuses the
        // whole package and is not just skipped.
        const auto bad = hu::read_package(halvwrite::make_zip({{zip_file("ok", "fine"), c.entry}}), "p.zip",
                                          kRoomyPackage);
        ASSERT_FALSE(bad.ok());
        EXPECT_EQ(bad.error().kind, c.kind);
        EXPECT_EQ(bad.error().message, c.message);
    }
}

TEST(Package, ZipLimitsCountFolderEntries) {
    // The slash at the end of the name and the directory type in the mode both mark this entry as
    // a folder.
    halvwrite::ZipArchiveEntry folder = zip_file("data/", "", 040755);
    folder.method = 0;
    const PackageBytes zip = halvwrite::make_zip({{zip_file("a", "12"), folder, zip_file("data/b", "345")}});
    // The archive has three entries with 2 + 0 + 3 = 5 bytes, so these limits are met exactly.
    // Lowering either by one must fail, the first because the folder counts although it yields no
    // file.
    EXPECT_TRUE(hu::read_package(zip, "p.zip", {3, 5}).ok());
    const auto files = hu::read_package(zip, "p.zip", {2, 5});
    ASSERT_FALSE(files.ok());
    EXPECT_EQ(files.error().kind, hc::ErrorKind::limit);
    const auto bytes = hu::read_package(zip, "p.zip", {3, 4});
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().kind, hc::ErrorKind::limit);
}

TEST(Package, TopFolderIsTheFirstPartEveryPathShares) {
    // Whole parts are compared, not characters, so ab/x and a/x share nothing. One file lying
    // outside any folder is enough to leave no common folder, and an empty list has none either.
    const struct {
        std::vector<hu::PackageFile> files;
        std::string top;
    } cases[] = {
        {files_named({"tavrolan-1.2/bin/t", "tavrolan-1.2/README"}), "tavrolan-1.2"},
        {files_named({"tavrolan-1.2/bin/t", "tavrolan-1.2/README", "loose"}), ""},
        {files_named({"a/x", "b/x"}), ""},
        {files_named({"a/x"}), "a"},
        {files_named({"ab/x", "a/x"}), ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        EXPECT_EQ(hu::top_folder(c.files), c.top);
    }
}

TEST(Package, FilesBelowTakeTheFolderOffTheirPaths) {
    // Only A/x and A/sub/z lie below A. Ax merely starts with the same letter, A has nothing below
    // it, A/ would leave an empty path, and B/A/w has the folder in the wrong place.
    const auto files = files_named({"A/x", "Ax/y", "A/sub/z", "A", "A/", "B/A/w"});
    for (const char* folder : {"A", "A/"}) {
        SCOPED_TRACE(folder);
        const auto r = hu::files_below(files, folder);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(paths_of(r.value()), (std::vector<std::string>{"x", "sub/z"}));
        // Only the path is shortened; the content stays that of the original entry.
        EXPECT_EQ(r.value()[1].bytes, package_bytes("A/sub/z"));
    }
    const auto nested = hu::files_below(files, "A/sub");
    ASSERT_TRUE(nested.ok());
    EXPECT_EQ(paths_of(nested.value()), (std::vector<std::string>{"z"}));
    // An empty folder name means no filtering, so even A and A/ remain in the list.
    const auto all = hu::files_below(files, "");
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all.value().size(), files.size());

    // Finding nothing is an error and not an empty list, and the message repeats the folder as it
    // was given, slash included.
    const auto none = hu::files_below(files, "C/");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, hc::ErrorKind::not_found);
    EXPECT_EQ(none.error().message, "package: nothing in C/");
}
