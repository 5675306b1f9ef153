/*
 * Tests read_zip on two kinds of input: archives that make_zip builds in memory, where single
 * header fields can be set to false values, and archives written by the zip program. read_ok and
 * expect_refused carry the checks for accepted and refused input. The expected messages also show
 * the order of the work: the end record is found first, then the whole directory is read and held
 * against the limits, and only then are entries unpacked.
 */
#include "halvkit/core/zip.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include "halvkit/core/files.h"
#include "tools/halvwrite/zip_writer.h"

namespace hc = halvkit::core;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// At most 100 entries, folders included, and 1 MiB of unpacked data together.
constexpr hc::ZipLimits kRoomy{100, 1 << 20};

Bytes zip_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

using halvwrite::make_zip;
using TestArchive = halvwrite::ZipArchive;
using TestEntry = halvwrite::ZipArchiveEntry;

// A refusal is recorded as a test failure and gives an empty list. The test itself goes on, so a
// caller must check the size before it indexes the result. A test that expects no entries still
// fails on a refusal.
std::vector<hc::ZipEntry> read_ok(const Bytes& zip, const hc::ZipLimits& limits = kRoomy) {
    auto r = hc::read_zip(zip, limits);
    if (!r.ok()) {
        ADD_FAILURE() << r.error().message;
        return {};
    }
    return std::move(r).value();
}

// A refused archive and why: the kind and the message of the error.
struct Refused {
    std::string what;
    Bytes zip;
    hc::ErrorKind kind;
    std::string message;
    hc::ZipLimits limits = kRoomy;
};

// The message is compared in full, so a changed wording in read_zip has to be changed here as
// well. The ASSERT leaves only this helper: the cases after it are skipped, but the calling test
// continues.
void expect_refused(const std::vector<Refused>& cases) {
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = hc::read_zip(c.zip, c.limits);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
    }
}

Bytes text_data(std::size_t n) {
    Bytes b(n);
    // The phrase is 16 characters long, so i % 16 stays clear of the literal's closing NUL. The
    // same n gives the same bytes again, which lets a test rebuild the expected data instead of
    // keeping it.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>("the mill grinds "[i % 16]);
    return b;
}

// Method 8 is deflate and 0 is stored. The remaining fields keep their defaults, which the reader
// reports as mode 0100644; tests change single fields on the returned entry.
TestEntry file(std::string name, Bytes data, std::uint16_t method = 8) {
    TestEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    e.method = method;
    return e;
}

TestEntry folder(std::string name) {
    TestEntry e = file(std::move(name), {}, 0);
    // The upper 16 bits of the external attributes hold the Unix mode, here a directory with 0755.
    e.external = 040755u << 16;
    return e;
}

}  // namespace

TEST(Zip, ReadsEntriesInDirectoryOrderWithoutFolders) {
    TestEntry tool = file("bin/tool", zip_bytes("#!/bin/sh\n"), 0);
    tool.external = 0100755u << 16;
    TestEntry dos = file("DOS.TXT", zip_bytes("from elsewhere"));
    // The high byte names the system the entry was made on. Zero is MS-DOS, whose attributes hold
    // no Unix mode, so the reader must report mode 0 instead of taking one from `external`.
    dos.made_by = 0 << 8 | 20;
    dos.external = 0x20;
    TestEntry streamed = file("streamed.txt", text_data(5000));
    streamed.descriptor = true;
    TestEntry extra = file("extra.bin", zip_bytes("behind a local extra field"), 0);
    // The extra field moves the data 40 bytes further from its local header, so its start has to
    // be worked out from the lengths in that header.
    extra.local_extra = Bytes(40, 0xAB);
    const Bytes zip = make_zip(
        {{file("readme.txt", text_data(3000)), folder("data/"), file("data/raw.bin", zip_bytes("raw"), 0),
          file("data/empty", {}, 0), file("../escape", zip_bytes("x")), tool, dos, streamed, extra},
         "made for a test"});
    const auto entries = read_ok(zip);
    // Nine entries go in and the folder is left out. This has to be an ASSERT, because the loop
    // below indexes `expected` by the position in `entries`. Names come back just as they were
    // stored, "../escape" included.
    ASSERT_EQ(entries.size(), 8u);
    const struct {
        std::string name;
        Bytes data;
        std::uint32_t mode;
    } expected[] = {{"readme.txt", text_data(3000), 0100644},
                    {"data/raw.bin", zip_bytes("raw"), 0100644},
                    {"data/empty", {}, 0100644},
                    {"../escape", zip_bytes("x"), 0100644},
                    {"bin/tool", zip_bytes("#!/bin/sh\n"), 0100755},
                    {"DOS.TXT", zip_bytes("from elsewhere"), 0},
                    {"streamed.txt", text_data(5000), 0100644},
                    {"extra.bin", zip_bytes("behind a local extra field"), 0100644}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].data, expected[i].data);
        EXPECT_EQ(entries[i].mode, expected[i].mode);
    }
}

TEST(Zip, FindsTheEndRecordOnlyWhereItsCommentEndsTheFile) {
    const TestEntry one = file("a.txt", zip_bytes("a"));
    // The comment length is a 16-bit field, so 65535 is its largest value. The 22-byte end record
    // then starts 65557 bytes before the end of the file, the furthest back a search has to go.
    const Bytes longest = make_zip({{one}, std::string(65535, 'c')});
    EXPECT_EQ(read_ok(longest).size(), 1u);
    // A comment that holds something like an end record does not confuse it.
    Bytes inner = make_zip({{}, ""});
    // The copied end record declares an empty comment, yet four more bytes follow it. It therefore
    // does not reach the end of the file, and the search must go on back to the real one.
    const Bytes decoy = make_zip({{one}, std::string(inner.begin(), inner.end()) + "tail"});
    EXPECT_EQ(read_ok(decoy).size(), 1u);

    Bytes appended = longest;
    appended.push_back('x');
    Bytes short_comment = make_zip({{one}, "comment"});
    // The record still declares seven bytes of comment, but only six are left.
    short_comment.pop_back();
    const std::string none = "zip archive: no central directory (not a zip archive, or cut off)";
    // An end record takes 22 bytes, so 21 zeros are one too few. In the text after the bare
    // signature, "e " falls where the comment length belongs and reads as 0x2065 = 8293, while
    // only 7 bytes follow.
    expect_refused({
        {"a byte after the comment", appended, hc::ErrorKind::damaged, none},
        {"a comment shorter than declared", short_comment, hc::ErrorKind::damaged, none},
        {"21 zeros", Bytes(21, 0), hc::ErrorKind::damaged, none},
        {"nothing", {}, hc::ErrorKind::damaged, none},
        {"a signature alone", zip_bytes("PK\x05\x06 but nothing else is here"), hc::ErrorKind::damaged, none},
    });
    // The smallest archive: an end record alone.
    EXPECT_TRUE(read_ok(make_zip({})).empty());
}

TEST(Zip, LimitsAreCheckedOnTheWholeDirectoryFirst) {
    // Four entries, two of them files, with 1 + 2 = 3 bytes of data: the limits below are set
    // around these numbers.
    const std::vector<TestEntry> four = {file("a", zip_bytes("1")), folder("d/"),
                                         file("d/b", zip_bytes("22")), folder("e/")};
    EXPECT_EQ(read_ok(make_zip({four}), {4, 100}).size(), 2u);
    // Folders count as entries though none comes back.
    EXPECT_TRUE(read_ok(make_zip({{folder("x/"), folder("x/y/")}}), {2, 0}).empty());
    // Sizes as declared: exactly the limit passes, one byte more does not.
    EXPECT_EQ(read_ok(make_zip({four}), {10, 3}).size(), 2u);

    // Two entries declaring half a GiB each and one byte more, with almost no
    // data: refused from the directory, nothing is unpacked.
    TestEntry big1 = file("big1", zip_bytes("x"));
    // Only the declared size changes; the data stays one byte long.
    big1.size = 1u << 29;
    TestEntry big2 = file("big2", zip_bytes("y"));
    big2.size = (1u << 29) + 1;
    // 1073741824 is 2^30. big1 and big2 declare 2^29 + 2^29 + 1 together, one byte too many.
    const hc::ZipLimits gib{16384, 1073741824};
    // A damaged first entry does not hide the limit of a later one.
    TestEntry broken = file("broken", zip_bytes("z"));
    // This offset lies far outside the archive, which would be reported as damaged if entries were
    // opened before all sizes had been added up.
    broken.local_offset = 0x7FFFFFFF;
    TestEntry half = big2;
    // With big1 this makes 2^30 exactly, so the limit lets the pair pass. The error then comes
    // from unpacking big1, whose stream ends long before its declared size.
    half.size = 1u << 29;
    // The limit is printed in whole MiB, so a limit of 2 bytes appears as 0 MiB.
    expect_refused({
        {"four entries, three allowed",
         make_zip({four}),
         hc::ErrorKind::limit,
         "zip archive: more than 3 files",
         {3, 100}},
        {"two folders, one allowed",
         make_zip({{folder("x/"), folder("x/y/")}}),
         hc::ErrorKind::limit,
         "zip archive: more than 1 files",
         {1, 0}},
        {"a byte over the size",
         make_zip({four}),
         hc::ErrorKind::limit,
         "zip archive: its files are larger than 0 MiB together",
         {10, 2}},
        {"a GiB and a byte", make_zip({{big1, big2}}), hc::ErrorKind::limit,
         "zip archive: its files are larger than 1024 MiB together", gib},
        {"after a damaged entry", make_zip({{broken, big1, big2}}), hc::ErrorKind::limit,
         "zip archive: its files are larger than 1024 MiB together", gib},
        {"a GiB exactly, then unpacked", make_zip({{big1, half}}), hc::ErrorKind::damaged,
         "zip archive: big1: zlib: damaged stream", gib},
    });
}

TEST(Zip, DamagedOrUnsupportedArchivesGetTheirMessage) {
    const TestEntry good = file("good.txt", text_data(700));
    // The unchanged archive serves for measuring. Offsets taken from it also hold for the variants
    // that use them, as those alter field values and not the length of anything. A local header at
    // base.size() - 29 has 29 bytes left, one fewer than its fixed part needs.
    const Bytes base = make_zip({{good}});
    // A directory header has 46 fixed bytes, and the name adds 8, which makes 54. Three bytes less
    // still hold the fixed part but not the whole name.
    const auto directory_size = static_cast<std::uint32_t>(46 + good.name.size());
    // The directory lies directly before the 22-byte end record, so its start is counted back from
    // the end.
    const auto directory_offset = static_cast<std::uint32_t>(base.size() - 22 - directory_size);

    // Builds an archive from a copy of `good` after `change` has altered the entry, the archive's
    // own fields or both. The entry is inserted only after the call, since changes made to `e`
    // later would not reach the copy in the list.
    auto with = [&](auto change) {
        TestEntry e = good;
        TestArchive a{{}, ""};
        change(e, a);
        a.entries.insert(a.entries.begin(), e);
        return make_zip(a);
    };
    using E = TestEntry&;
    using A = TestArchive&;
    // The values 0xFFFF and 0xFFFFFFFF are the format's markers for a number kept in a zip64
    // record, so they are refused as unsupported and not taken as sizes. The declared size must
    // match the unpacked data exactly: for 700 bytes both 699 and 701 fail.
    std::vector<Refused> refused = {
        {"disk 1", with([](E, A a) { a.disk = 1; }), hc::ErrorKind::unsupported,
         "zip archive: spread over several files"},
        {"directory disk 1", with([](E, A a) { a.directory_disk = 1; }), hc::ErrorKind::unsupported,
         "zip archive: spread over several files"},
        {"entries here", with([](E, A a) { a.entries_here = 0; }), hc::ErrorKind::unsupported,
         "zip archive: spread over several files"},
        {"zip64 count", with([](E, A a) { a.entries_here = a.entries_total = 0xFFFF; }),
         hc::ErrorKind::unsupported, "zip archive: zip64 is not supported"},
        {"zip64 directory size", with([](E, A a) { a.directory_size = 0xFFFFFFFF; }),
         hc::ErrorKind::unsupported, "zip archive: zip64 is not supported"},
        {"zip64 directory offset", with([](E, A a) { a.directory_offset = 0xFFFFFFFF; }),
         hc::ErrorKind::unsupported, "zip archive: zip64 is not supported"},
        {"zip64 size", with([](E e, A) { e.size = 0xFFFFFFFF; }), hc::ErrorKind::unsupported,
         "zip archive: zip64 is not supported"},
        {"zip64 packed size", with([](E e, A) { e.packed_size = 0xFFFFFFFF; }), hc::ErrorKind::unsupported,
         "zip archive: zip64 is not supported"},
        {"zip64 offset", with([](E e, A) { e.local_offset = 0xFFFFFFFF; }), hc::ErrorKind::unsupported,
         "zip archive: zip64 is not supported"},
        {"directory past the end record", with([&](E, A a) { a.directory_size = directory_size + 1; }),
         hc::ErrorKind::damaged, "zip archive: the central directory is outside the archive"},
        {"directory far away", with([&](E, A a) { a.directory_offset = 0x7FFFFFFF; }), hc::ErrorKind::damaged,
         "zip archive: the central directory is outside the archive"},
        {"more entries than headers", with([](E, A a) { a.entries_here = a.entries_total = 2; }),
         hc::ErrorKind::damaged, "zip archive: a damaged central directory"},
        {"name past the directory", with([&](E, A a) { a.directory_size = directory_size - 3; }),
         hc::ErrorKind::damaged, "zip archive: a damaged central directory"},
        {"no header signature", with([&](E, A a) {
             // Offset and size move together, so the directory still ends at the same place and
             // passes the range check. Only its first four bytes are no longer a header signature.
             a.directory_offset = directory_offset + 1;
             a.directory_size = directory_size - 1;
         }),
         hc::ErrorKind::damaged, "zip archive: a damaged central directory"},
        {"encrypted", with([](E e, A) { e.flags = 1; }), hc::ErrorKind::unsupported,
         "zip archive: good.txt is encrypted"},
        {"local header outside", with([](E e, A) { e.local_offset = 0x7FFFFFFF; }), hc::ErrorKind::damaged,
         "zip archive: good.txt: a damaged local header"},
        {"local header signature", with([&](E e, A) { e.local_offset = directory_offset; }),
         hc::ErrorKind::damaged, "zip archive: good.txt: a damaged local header"},
        {"local header too short",
         with([&](E e, A) { e.local_offset = static_cast<std::uint32_t>(base.size() - 29); }),
         hc::ErrorKind::damaged, "zip archive: good.txt: a damaged local header"},
        {"local extra too long", with([](E e, A) { e.local_extra_length = 0xFFFF; }), hc::ErrorKind::damaged,
         "zip archive: good.txt: a damaged local header"},
        {"cut off", with([&](E e, A) { e.packed_size = static_cast<std::uint32_t>(base.size()); }),
         hc::ErrorKind::damaged, "zip archive: good.txt: cut off"},
        {"one byte more than declared", with([](E e, A) { e.size = 699; }), hc::ErrorKind::damaged,
         "zip archive: good.txt: zlib: damaged stream"},
        {"one byte less than declared", with([](E e, A) { e.size = 701; }), hc::ErrorKind::damaged,
         "zip archive: good.txt: zlib: damaged stream"},
        {"deflate cut short", with([](E e, A) { e.packed_size = 5; }), hc::ErrorKind::damaged,
         "zip archive: good.txt: zlib: damaged stream"},
        {"stored sizes", with([](E e, A) { e.method = 0, e.size = 701; }), hc::ErrorKind::damaged,
         "zip archive: good.txt: sizes that do not match"},
        {"method 12", with([](E e, A) { e.method = 12; }), hc::ErrorKind::unsupported,
         "zip archive: good.txt is packed with method 12 (stored and deflate are supported)"},
        {"checksum", with([](E e, A) { e.crc = 0x12345678; }), hc::ErrorKind::damaged,
         "zip archive: good.txt: damaged (checksum)"},
        {"stored checksum", with([](E e, A) { e.method = 0, e.crc = 0; }), hc::ErrorKind::damaged,
         "zip archive: good.txt: damaged (checksum)"},
    };
    // The first failure ends the read: a good entry before a bad one is not returned.
    TestEntry bad = good;
    bad.name = "bad";
    bad.crc = 1;
    refused.push_back({"a bad entry after a good one", make_zip({{good, bad}}), hc::ErrorKind::damaged,
                       "zip archive: bad: damaged (checksum)"});
    expect_refused(refused);
    // Folders are not checked at all.
    TestEntry odd_folder = folder("odd/");
    // On a file, each of these three settings would end the read: the encryption flag, an
    // unsupported method and a local header outside the archive.
    odd_folder.flags = 1;
    odd_folder.method = 99;
    odd_folder.local_offset = 0x7FFFFFFF;
    EXPECT_EQ(read_ok(make_zip({{odd_folder, good}})).size(), 1u);
}

namespace {

// Holds a small file tree on disk and what should come back from it. put() writes a file and notes
// its data and mode, archive() runs a command in the tree and loads the result, and expect_tree()
// compares the two. A new fixture object is made for each test, so the notes start out empty.
class ZipTool : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(fs::exists("/usr/bin/zip")) << "zip is missing: run scripts/bootstrap";
        // The process id keeps test processes that run at the same time apart. Whatever an earlier
        // process with the same id left behind is removed first.
        root_ = fs::temp_directory_path() / ("tavro-zip-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        // The folders must exist before put() runs, as opening a file for writing does not create
        // them. The archive goes to root_, beside the tree, so zip does not pack its own output.
        fs::create_directories(root_ / "tree" / "sub");
        put("hello.txt", text_data(10000), fs::perms(0644));
        put("run.sh", zip_bytes("#!/bin/sh\necho hi\n"), fs::perms(0755));
        // mt19937 gives the same sequence everywhere for a given seed. Such noise hardly shrinks
        // under deflate, unlike the repeated phrase in hello.txt.
        std::mt19937 rng(9);
        Bytes noise(3000);
        for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
        put("sub/noise.bin", noise, fs::perms(0600));
        put("sub/empty", {}, fs::perms(0644));
    }
    void TearDown() override { fs::remove_all(root_); }

    void put(const std::string& name, const Bytes& data, fs::perms perms) {
        const fs::path p = root_ / "tree" / name;
        // The stream is a temporary that closes at the end of this statement, so the data is
        // written out before the permissions change.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Setting the mode explicitly overrides the process umask, which would otherwise decide
        // what zip records.
        fs::permissions(p, perms);
        // 0100000 marks a regular file, so 0644 is expected back as 0100644.
        expected_[name] = {data, 0100000u | static_cast<std::uint32_t>(perms)};
    }

    // Runs zip in the tree with the given options and returns the archive.
    Bytes archive(const std::string& command) {
        const std::string line = "cd '" + (root_ / "tree").string() + "' && " + command;
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        auto r = hc::read_file(root_ / "out.zip");
        EXPECT_TRUE(r.ok());
        // A failed read gives empty bytes, which then fail the caller's own checks.
        return r.ok() ? r.value() : Bytes{};
    }

    void expect_tree(const Bytes& zip) {
        const auto entries = read_ok(zip);
        ASSERT_EQ(entries.size(), expected_.size());
        // Entries are looked up by name, because the order in which zip walks a folder depends on
        // the file system. The entry for "sub" itself is left out by read_zip, so the count is
        // that of the files alone.
        for (const hc::ZipEntry& e : entries) {
            SCOPED_TRACE(e.name);
            const auto found = expected_.find(e.name);
            ASSERT_NE(found, expected_.end());
            EXPECT_EQ(e.data, found->second.first);
            EXPECT_EQ(e.mode, found->second.second);
        }
    }

    fs::path root_;
    std::map<std::string, std::pair<Bytes, std::uint32_t>> expected_;
};

}  // namespace

TEST_F(ZipTool, ReadsArchivesMadeByZip) {
    expect_tree(archive("zip -q -r ../out.zip hello.txt run.sh sub"));
}

TEST_F(ZipTool, ReadsStoredArchivesMadeByZip) {
    // With -0 zip stores the data without compressing it, which takes the reader past inflate.
    expect_tree(archive("zip -q -0 -r ../out.zip hello.txt run.sh sub"));
}

// Written to a pipe, zip cannot go back to fill in sizes: they follow each
// entry's data, and only the directory has them.
TEST_F(ZipTool, ReadsStreamedArchivesWithDataDescriptors) {
    // The shell reports the status of the last command in a pipe, here cat. If zip itself fails,
    // that shows only in the checks below.
    const Bytes zip = archive("zip -q -r - hello.txt run.sh sub | cat > ../out.zip");
    ASSERT_GE(zip.size(), 8u);
    // Byte 6 is the low byte of the first local header's flags, and bit 3, value 8, announces a
    // data descriptor. Without this check the test could pass on an archive that has none.
    EXPECT_TRUE(zip[6] & 8) << "expected a data descriptor";
    expect_tree(zip);
}
