/*
 * Checks the reader of RDA archives of version 2.2: the chain of blocks, the directories, the
 * names and the bytes of single entries. Most tests let the archive writer make a good layout,
 * change a few fields at the offsets the layout records, and then compare the exact error or
 * entries. The same reader is driven from a file, from bytes in memory and from a callback, and
 * the callback tests use an archive that exists only as a sparse map. Tests that need real files
 * share a fixture with a folder of its own for each test.
 */
#include "assets/rda_archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "halvkit/core/files.h"
#include "tools/halvwrite/rda_writer.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
namespace hw = halvwrite;

using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The unpacked size is not set here; a test that wants a compressed entry sets it to something
// other than the data's length.
hw::RdaFile plain_file(std::string name, std::string_view data) {
    hw::RdaFile file;
    file.name = std::move(name);
    file.data = text_bytes(data);
    return file;
}

// A failed ASSERT leaves only this helper, so the calling test goes on with its next case. It has
// to come first, because a good result has no error to look at.
void expect_error(const hc::Result<ta::RdaArchive>& r, hc::ErrorKind kind, const std::string& message) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, kind);
    EXPECT_EQ(r.error().message, message);
}

// Appends a block header after the last one and links it into the chain.
void append_block(hw::RdaLayout& layout, std::uint32_t flags, std::uint32_t count,
                  std::uint64_t directory_size) {
    // The new header begins at the present end of the archive, so the offset must be taken before
    // the bytes grow.
    const std::uint64_t header = layout.bytes.size();
    layout.set_u64(layout.block_headers.back() + hw::kRdaBlockNext, header);
    layout.bytes.resize(header + 32, 0);
    layout.set_u32(header + hw::kRdaBlockFlags, flags);
    layout.set_u32(header + hw::kRdaBlockCount, count);
    layout.set_u64(header + hw::kRdaBlockDirectorySize, directory_size);
    // Pointing at the archive's end closes the chain: header + 32 is exactly the new size. The
    // link from the former last header was set above through block_headers.back(), so this header
    // may join that list only after it.
    layout.set_u64(header + hw::kRdaBlockNext, header + 32);
    layout.block_headers.push_back(header);
}

// Gives each test a temporary folder named after the process and the test, so that tests running
// side by side do not touch each other's files.
class RdaFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("tavro-rda-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path write(const std::string& name, const Bytes& bytes) {
        const auto path = dir_ / name;
        EXPECT_TRUE(hc::write_file(path, bytes).ok());
        return path;
    }

    std::filesystem::path dir_;
};

}  // namespace

// An archive opened from a path keeps the path and no bytes, one made from bytes the reverse; all
// else must agree. Entries come in the order of the blocks and of the files within them, with
// backslashes turned into slashes and the case of the letters kept.
TEST_F(RdaFiles, OpenAndFromBytesAgree) {
    hw::RdaBlock first;
    first.files = {plain_file("data\\texts.xml", "<texts/>"), plain_file("gfx\\empty.bin", "")};
    hw::RdaBlock second;
    second.files = {plain_file("Readme.TXT", "hello"), plain_file("packed.bin", "zz")};
    second.files[1].size = 100;  // stored 2 bytes, unpacked 100: compressed
    const hw::RdaLayout layout = hw::write_rda_archive({first, second});
    const auto path = write("h1ve0.rda", layout.bytes);

    auto opened = ta::RdaArchive::open(path);
    auto made = ta::RdaArchive::from_bytes(layout.bytes);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    ASSERT_TRUE(made.ok()) << made.error().message;
    const ta::RdaArchive& a = opened.value();
    const ta::RdaArchive& b = made.value();
    EXPECT_EQ(a.path, path);
    EXPECT_TRUE(a.bytes.empty());
    EXPECT_TRUE(b.path.empty());
    EXPECT_EQ(b.bytes, layout.bytes);

    const std::vector<std::string> names = {"data/texts.xml", "gfx/empty.bin", "Readme.TXT", "packed.bin"};
    ASSERT_EQ(a.entries.size(), names.size());
    ASSERT_EQ(b.entries.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(a.entries[i].name, names[i]);
        EXPECT_EQ(b.entries[i].name, names[i]);
        EXPECT_EQ(a.entries[i].offset, b.entries[i].offset);
        EXPECT_EQ(a.entries[i].stored_size, b.entries[i].stored_size);
        EXPECT_EQ(a.entries[i].size, b.entries[i].size);
        EXPECT_EQ(a.entries[i].plain, b.entries[i].plain);
        // Only packed.bin has a stored size that differs from its full size, 2 against 100. The
        // empty file has 0 for both and so counts as plain.
        EXPECT_EQ(a.entries[i].plain, names[i] != "packed.bin");
    }
    // The names asked for differ from the stored ones in case and slashes, so reading must find
    // entries in the same tolerant way as the lookup.
    for (const ta::RdaArchive* archive : {&a, &b}) {
        SCOPED_TRACE(archive->path.empty() ? "from bytes" : "from the file");
        auto texts = archive->read("DATA\\TEXTS.XML");
        ASSERT_TRUE(texts.ok()) << texts.error().message;
        EXPECT_EQ(texts.value(), text_bytes("<texts/>"));
        auto readme = archive->read("readme.txt");
        ASSERT_TRUE(readme.ok());
        EXPECT_EQ(readme.value(), text_bytes("hello"));
        // An empty entry is a good result without bytes, not an error.
        auto empty = archive->read("GFX/Empty.bin");
        ASSERT_TRUE(empty.ok());
        EXPECT_TRUE(empty.value().empty());
    }
}

TEST_F(RdaFiles, OpenNamesTheArchiveInItsErrors) {
    const auto missing = dir_ / "missing.rda";
    // The text of the system error is fetched rather than written out, because its wording differs
    // between C libraries.
    expect_error(
        ta::RdaArchive::open(missing), hc::ErrorKind::not_found,
        missing.native() + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message());

    // One byte less than the 792 bytes of the archive's header, whose last field takes bytes 784
    // to 791.
    const auto short_file = write("short.rda", Bytes(791, 0));
    expect_error(ta::RdaArchive::open(short_file), hc::ErrorKind::damaged,
                 short_file.native() + ": not an RDA archive of version 2.2");

    // An archive that shrank after it was opened: the entry's bytes are gone.
    hw::RdaBlock block;
    block.files = {plain_file("data\\texts.xml", "some text")};
    hw::RdaLayout layout = hw::write_rda_archive({block});
    const auto path = write("shrinking.rda", layout.bytes);
    auto opened = ta::RdaArchive::open(path);
    ASSERT_TRUE(opened.ok());
    // The header survives with three bytes after it, too few for the nine bytes of "some text".
    // The entry is still listed, because the directory was read at opening; the fault shows only
    // when the contents are fetched, and the message then names the entry and not the archive.
    std::filesystem::resize_file(path, 795);
    auto read = opened.value().read("data/texts.xml");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(read.error().message, "data/texts.xml: the archive is cut off");
}

// Each case damages its own copy of one good archive, so a single fault is present at a time and
// its message shows which check caught it.
TEST(RdaArchive, RefusesADamagedDirectoryWithTheExactMessage) {
    hw::RdaBlock block;
    block.files = {plain_file("a.txt", "A"), plain_file("b.txt", "BB")};
    const hw::RdaLayout good = hw::write_rda_archive({block});
    const std::uint64_t header = good.block_headers[0];
    const std::uint64_t size = good.bytes.size();

    struct Case {
        const char* label;
        std::function<void(hw::RdaLayout&)> damage;
        std::string message;
    };
    // A first block at the archive's end means there is none, while one at size - 31 leaves too
    // little room for a 32-byte header. Offset 792 is a possible place for a header but lies
    // before the current one, and a chain may only move forwards, which also rules out endless
    // loops. 1121 is one more than the 2 x 560 bytes of the two entries.
    const Case cases[] = {
        {"791 bytes", [](hw::RdaLayout& l) { l.bytes.resize(791); }, "not an RDA archive of version 2.2"},
        {"version 2.0", [](hw::RdaLayout& l) { l.bytes[17] = '0'; }, "not an RDA archive of version 2.2"},
        {"no block", [&](hw::RdaLayout& l) { l.set_u64(hw::kRdaFirstBlockField, size); },
         "RDA archive has no block"},
        {"header past the end", [&](hw::RdaLayout& l) { l.set_u64(hw::kRdaFirstBlockField, size - 31); },
         "RDA block chain is broken"},
        {"next is itself", [&](hw::RdaLayout& l) { l.set_u64(header + hw::kRdaBlockNext, header); },
         "RDA block chain runs backwards"},
        {"next lies before", [&](hw::RdaLayout& l) { l.set_u64(header + hw::kRdaBlockNext, 792); },
         "RDA block chain runs backwards"},
        {"directory size not count x 560",
         [&](hw::RdaLayout& l) { l.set_u64(header + hw::kRdaBlockDirectorySize, 1121); },
         "RDA directory has an invalid size"},
        {"directory before the file's start",
         [&](hw::RdaLayout& l) {
             // Count and size are changed together so that they agree and the check of one against
             // the other passes. What fails is the place: a directory ends where its header
             // begins, and 2240 bytes do not fit ahead of this header.
             l.set_u32(header + hw::kRdaBlockCount, 4);
             l.set_u64(header + hw::kRdaBlockDirectorySize, 4 * 560);
         },
         "RDA directory has an invalid size"},
        {"directory above 64 MiB",
         [&](hw::RdaLayout& l) {
             // The product is computed in 64 bits, so the two fields agree here as well and only
             // the range of the size is at fault.
             l.set_u32(header + hw::kRdaBlockCount, 0xFFFFFFFFu);
             l.set_u64(header + hw::kRdaBlockDirectorySize, 0xFFFFFFFFull * 560);
         },
         "RDA directory has an invalid size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hw::RdaLayout damaged = good;
        c.damage(damaged);
        expect_error(ta::RdaArchive::from_bytes(damaged.bytes), hc::ErrorKind::damaged, c.message);
    }
    // Changes each of the 18 signature bytes in turn. Flipping 0x20 swaps the case of a letter, so
    // this also shows that the signature is compared exactly.
    for (std::size_t i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        hw::RdaLayout damaged = good;
        damaged.bytes[i] ^= 0x20;
        expect_error(ta::RdaArchive::from_bytes(damaged.bytes), hc::ErrorKind::damaged,
                     "not an RDA archive of version 2.2");
    }
}

// Blocks without files keep the archive small and valid, so the number of headers is the only
// difference between the two runs. The limit itself is allowed and one more is refused.
TEST(RdaArchive, WalksAtMost4096BlockHeaders) {
    for (const std::size_t blocks : {std::size_t{4096}, std::size_t{4097}}) {
        SCOPED_TRACE(blocks);
        hw::RdaLayout layout = hw::write_rda_archive(std::vector<hw::RdaBlock>(blocks));
        auto r = ta::RdaArchive::from_bytes(layout.bytes);
        if (blocks == 4096) {
            ASSERT_TRUE(r.ok());
            EXPECT_TRUE(r.value().entries.empty());
        } else {
            expect_error(r, hc::ErrorKind::damaged, "RDA block chain is broken");
        }
    }
}

// Directories may overlap, so each small block header can claim the same large
// directory again; their sum may not exceed the archive.
TEST(RdaArchive, RefusesDirectoriesLargerThanTheArchiveTogether) {
    hw::RdaBlock block;
    block.files.resize(4);
    for (hw::RdaFile& f : block.files) f.name = "x";

    // The first directory takes 4 x 560 = 2240 bytes, and with the extra entry the sum is 2800.
    // The archive has about 3096 bytes, from its header, that directory and two block headers, so
    // this passes. Claiming four entries again makes 4480, which is more than the archive.
    hw::RdaLayout fits = hw::write_rda_archive({block});
    append_block(fits, 0, 1, 560);  // one entry, overlapping the first directory
    auto r = ta::RdaArchive::from_bytes(fits.bytes);
    ASSERT_TRUE(r.ok()) << r.error().message;
    // The fifth entry is decoded from bytes that belong to the first directory and header, so its
    // contents mean nothing and only the count is checked.
    EXPECT_EQ(r.value().entries.size(), 5u);

    hw::RdaLayout repeated = hw::write_rda_archive({block});
    append_block(repeated, 0, 4, 4 * 560);
    expect_error(ta::RdaArchive::from_bytes(repeated.bytes), hc::ErrorKind::damaged,
                 "RDA directories exceed the archive size");
}

// 17 is skipped because of its lowest bit, while 16 and the top bit alone change nothing. The
// second block must still be found, so a skipped block drops its own entries but the walk goes on
// to the next header.
TEST(RdaArchive, SkipsBlocksMarkedByTheLowFourFlagBits) {
    for (const std::uint32_t flags : {0u, 1u, 2u, 4u, 8u, 16u, 17u, 0x80000000u}) {
        SCOPED_TRACE(flags);
        hw::RdaBlock marked;
        marked.flags = flags;
        marked.files = {plain_file("marked.txt", "M")};
        hw::RdaBlock plain;
        plain.files = {plain_file("plain.txt", "P")};
        auto r = ta::RdaArchive::from_bytes(hw::write_rda_archive({marked, plain}).bytes);
        ASSERT_TRUE(r.ok());
        const ta::RdaArchive& archive = r.value();
        const bool skipped = (flags & 0xF) != 0;
        EXPECT_EQ(archive.find("marked.txt") == nullptr, skipped);
        EXPECT_NE(archive.find("plain.txt"), nullptr);
        EXPECT_EQ(archive.entries.size(), skipped ? 1u : 2u);
    }
}

// A name field holds 260 units and may be full without a closing zero. Surrogates without a
// partner do not make the name invalid: each is written as three bytes like any other unit in that
// range, so 0xD83D gives ED A0 BD. With a high surrogate as the last unit, the reader must not
// look for its partner beyond the field.
TEST(RdaArchive, ConvertsUtf16NamesToUtf8) {
    struct Case {
        const char* label;
        std::u16string units;
        std::string name;
    };
    std::u16string full(260, u'a');
    std::u16string high_last(259, u'a');
    high_last += char16_t{0xD83D};
    const Case cases[] = {
        {"backslashes", u"Data\\Sub\\File.xml", "Data/Sub/File.xml"},
        {"two-byte letter", u"\u00e4.txt", "\xC3\xA4.txt"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"unpaired high surrogate", std::u16string{char16_t{0xD800}, u'x'}, "\xED\xA0\x80x"},
        {"unpaired low surrogate", std::u16string{char16_t{0xDC00}}, "\xED\xB0\x80"},
        {"260 units without end", full, std::string(260, 'a')},
        {"high surrogate as the 260th unit", high_last, std::string(259, 'a') + "\xED\xA0\xBD"},
    };
    // All cases go into one block, so entry i of the directory belongs to case i.
    hw::RdaBlock block;
    for (const Case& c : cases) {
        hw::RdaFile file;
        // Set as raw UTF-16 units, because a lone surrogate has no valid UTF-8 form to start from.
        file.name_units = c.units;
        block.files.push_back(file);
    }
    auto r = ta::RdaArchive::from_bytes(hw::write_rda_archive({block}).bytes);
    ASSERT_TRUE(r.ok());
    const auto& entries = r.value().entries;
    ASSERT_EQ(entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(entries[i].name, cases[i].name);
    }
}

// An entry that cannot be read does not spoil the archive: it stays in the list with its sizes,
// marked as not plain, and only reading it fails. The message is the same for a packed entry and
// for one that reaches past the end.
TEST(RdaArchive, ListsButRefusesEntriesThatAreNotPlain) {
    hw::RdaBlock block;
    block.files = {plain_file("packed.bin", "abcd"), plain_file("beyond.bin", "abcd"),
                   plain_file("far.bin", "abcd"), plain_file("fits.bin", "abcd")};
    block.files[0].size = 8;
    hw::RdaLayout layout = hw::write_rda_archive({block});
    const std::uint64_t size = layout.bytes.size();
    // Entry i begins at directory + i x 560, so 560, 1120 and 1680 below are the second, third and
    // fourth entry. The first was made unreadable above by a full size of 8 against 4 stored
    // bytes.
    const std::uint64_t directory = layout.directories[0];
    layout.set_u64(directory + 560 + hw::kRdaEntryOffset, size - 3);   // ends one byte beyond the archive
    layout.set_u64(directory + 1120 + hw::kRdaEntryOffset, size + 1);  // begins beyond it
    layout.set_u64(directory + 1680 + hw::kRdaEntryOffset, size - 4);  // ends exactly at its end
    auto r = ta::RdaArchive::from_bytes(layout.bytes);
    ASSERT_TRUE(r.ok());
    const ta::RdaArchive& archive = r.value();
    ASSERT_EQ(archive.entries.size(), 4u);
    for (const char* name : {"packed.bin", "beyond.bin", "far.bin"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(archive.find(name), nullptr);
        EXPECT_FALSE(archive.find(name)->plain);
        auto read = archive.read(name);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(read.error().message, std::string(name) + " is compressed or encrypted");
    }
    EXPECT_EQ(archive.find("packed.bin")->stored_size, 4u);
    EXPECT_EQ(archive.find("packed.bin")->size, 8u);
    auto fits = archive.read("fits.bin");
    ASSERT_TRUE(fits.ok());
    // The entry was moved, so the archive's last four bytes come back and not the "abcd" it was
    // written with.
    EXPECT_EQ(fits.value(), Bytes(layout.bytes.end() - 4, layout.bytes.end()));

    // A name that is not listed gives not_found, which lets a caller tell it from an entry that is
    // there but unusable.
    auto missing = archive.read("data/missing.xml");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, hc::ErrorKind::not_found);
    EXPECT_EQ(missing.error().message, "data/missing.xml is not in the archive");
}

// The first two entries have the same name once folded, and the earlier one wins. Comparing the
// address with the first entry shows which of the two was returned.
TEST(RdaArchive, FindFoldsCaseAndSlashesOnBothSides) {
    hw::RdaBlock block;
    block.files = {plain_file("Data\\Texts.XML", "1"), plain_file("data/texts.xml", "2"),
                   plain_file("\xC3\x84.txt", "3")};
    auto r = ta::RdaArchive::from_bytes(hw::write_rda_archive({block}).bytes);
    ASSERT_TRUE(r.ok());
    const ta::RdaArchive& archive = r.value();
    for (const char* name : {"data/texts.xml", "DATA\\TEXTS.XML", "Data/Texts.xml"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(archive.find(name), nullptr);
        EXPECT_EQ(archive.find(name), &archive.entries[0]);
    }
    EXPECT_EQ(archive.find("data/texts.xm"), nullptr);
    // Slashes are unified but not merged, so a doubled slash is a different name.
    EXPECT_EQ(archive.find("data//texts.xml"), nullptr);
    // Only ASCII letters fold.
    EXPECT_NE(archive.find("\xC3\x84.TXT"), nullptr);
    // The second bytes, 0x84 and 0xA4, differ by 0x20 just like the two cases of an ASCII letter,
    // so folding every byte that way would wrongly match them.
    EXPECT_EQ(archive.find("\xC3\xA4.txt"), nullptr);
}

namespace {

// An archive of any size that exists only as a few fields; every other byte is zero.
struct SparseArchive {
    std::uint64_t size = 0;
    std::map<std::uint64_t, std::uint8_t> bytes;
    std::optional<std::uint64_t> unreadable;  // a read that covers this offset fails

    // Stores the lowest bytes of the value first: 1352, which is 0x548, written with width 8
    // becomes 48 05 and six zeros.
    void put(std::uint64_t at, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }

    // The callback keeps a pointer to this object, so the archive must outlive it and must not be
    // a temporary.
    ta::RdaByteSource source() const {
        return [this](std::uint64_t offset, std::uint64_t count, std::uint8_t* out) {
            // Compares by subtraction after checking the offset, since offset + count could wrap
            // around for large values. The test for the unreadable byte below is built the same
            // way.
            if (offset > size || size - offset < count) return false;
            if (unreadable && *unreadable >= offset && *unreadable - offset < count) return false;
            std::fill(out, out + count, 0);
            // Starts at the first stored byte of the range, so long stretches of zeros cost no
            // lookups.
            for (auto it = bytes.lower_bound(offset); it != bytes.end() && it->first - offset < count; ++it) {
                out[it->first - offset] = it->second;
            }
            return true;
        };
    }
};

// Builds an archive with one block whose directory ends where the header begins. The entries are
// all zero, which is still a readable directory, and the next field points at the archive's end to
// close the chain.
SparseArchive sparse_archive(std::uint64_t size, std::uint64_t header, std::uint32_t count) {
    SparseArchive a;
    a.size = size;
    for (std::size_t i = 0; i < 18; ++i) a.bytes[i] = static_cast<std::uint8_t>("Resource File V2.2"[i]);
    a.put(784, header, 8);
    a.put(header + 4, count, 4);
    a.put(header + 8, std::uint64_t{count} * 560, 8);
    a.put(header + 24, size, 8);
    return a;
}

}  // namespace

// Each offset lies in just one of the reads: 5 in the signature, 790 in the field that leads to
// the first block, header + 20 in the block header and 800 in the directory that starts at 792.
// The message therefore tells which read failed.
TEST(RdaArchive, ReportsASourceThatCannotRead) {
    const std::uint64_t header = 792 + 560;
    struct Case {
        std::uint64_t unreadable;
        const char* message;
    };
    const Case cases[] = {
        {5, "not an RDA archive of version 2.2"},
        {790, "RDA header cut off"},
        {header + 20, "RDA block header cut off"},
        {800, "RDA directory cut off"},
    };
    // The undamaged archive is read first, so the failures below can only come from the unreadable
    // byte.
    SparseArchive good = sparse_archive(header + 32, header, 1);
    auto read = ta::read_directory(good.size, good.source());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SparseArchive a = good;
        a.unreadable = c.unreadable;
        auto r = ta::read_directory(a.size, a.source());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, c.message);
    }
}

// 64 MiB are 67108864 bytes. 119837 entries take 67108720 and fit; one more takes 67109280 and
// does not.
TEST(RdaArchive, ADirectoryHoldsAtMost64MiB) {
    // At 100 MiB the header leaves room for either directory within the archive, so neither its
    // place nor the sum of the directories can be what fails.
    const std::uint64_t header = std::uint64_t{100} << 20;
    for (const std::uint32_t count : {119837u, 119838u}) {
        SCOPED_TRACE(count);
        const SparseArchive a = sparse_archive(header + 32, header, count);
        auto r = ta::read_directory(a.size, a.source());
        if (count == 119837u) {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(r.value().size(), count);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message, "RDA directory has an invalid size");
        }
    }
}
