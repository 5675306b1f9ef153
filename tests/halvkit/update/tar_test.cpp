/*
 * Feeds read_tar archives built in memory and checks which entries become files, under which paths
 * and modes, where an archive ends and what is refused with which error. Cases that must succeed
 * go through read_tar_ok, which reports a failure itself; refusals call read_tar directly to
 * compare kind and message. Damaged number fields are written by with_field, which renews the
 * checksum, so that the check of the field is reached and not the one of the checksum before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvkit/update/package.h"
#include "tests/support/tar_builder.h"

namespace hc = halvkit::core;
namespace hu = halvkit::update;
using tavro_test::make_tar;
using tavro_test::tar_file_entry;
using tavro_test::TarTestEntry;

namespace {

using TarBytes = std::vector<std::uint8_t>;

// One hundred files and 1 MiB, so that the limits play no part outside the test made for them.
constexpr hu::PackageLimits kRoomyTar{100, 1 << 20};

TarBytes tar_bytes(std::string_view text) {
    return TarBytes(text.begin(), text.end());
}

// Type '5' marks a folder, which has no data.
TarTestEntry tar_folder(std::string name) {
    return tar_file_entry(std::move(name), "", 0755, '5');
}

// On an error this records a test failure and returns an empty list, and the calling test goes on.
// Callers therefore check the size before they index the result.
std::vector<hu::PackageFile> read_tar_ok(const TarBytes& tar, const hu::PackageLimits& limits = kRoomyTar) {
    auto r = hu::read_tar(tar, limits);
    if (!r.ok()) {
        ADD_FAILURE() << r.error().message;
        return {};
    }
    return std::move(r).value();
}

std::vector<std::string> tar_paths(const std::vector<hu::PackageFile>& files) {
    std::vector<std::string> paths;
    for (const hu::PackageFile& f : files) paths.push_back(f.path);
    return paths;
}

// The octal text of a number in a header field, checksum written anew.
TarBytes with_field(TarBytes tar, std::size_t offset, std::string_view text) {
    // Overwrites just as many bytes as the text has; the rest of the field keeps what the builder
    // wrote. The offset counts from the start of the archive, so it reaches the first entry's
    // header.
    std::copy(text.begin(), text.end(), tar.begin() + static_cast<std::ptrdiff_t>(offset));
    tavro_test::set_tar_checksum(tar, 0);
    return tar;
}

}  // namespace

TEST(Tar, ReadsRegularFilesWithTheirNamesModesAndData) {
    TarTestEntry prefixed = tar_file_entry("tool", "run me", 0755);
    // The prefix is joined to the name with a slash: "tavrolan-1.2/bin" and "tool" make the first
    // expected path.
    prefixed.prefix = "tavrolan-1.2/bin";
    TarTestEntry old_style = tar_file_entry("old/file", "pre-POSIX", 0644, '\0');
    // Without the ustar mark the prefix field does not belong to the name, so the path stays
    // "old/file".
    old_style.ustar = false;
    old_style.prefix = "ignored";
    TarTestEntry big = tar_file_entry("big.bin", std::string(1500, 'b'));
    // The size is stored in binary instead of octal digits. 1500 bytes fill three blocks of 512
    // with 36 bytes over, which must be skipped to find the next header.
    big.base256_size = true;
    const auto files = read_tar_ok(make_tar(
        {tar_folder("tavrolan-1.2/"), prefixed, tar_file_entry("a.txt", "a", 0644),
         tar_file_entry("contig", "seven", 0100, '7'), old_style, big, tar_file_entry("./dot/x", "dotted"),
         tar_file_entry("././twice", "2"), tar_folder("./"), tar_file_entry("./", "skipped"),
         tar_file_entry(".", "skipped too"), tar_file_entry("slash/", "one removed")}));
    // Twelve entries give eight files. The folders yield none, and neither do "./" and ".", from
    // which no name is left; leading "./" parts go however often they are repeated, and a slash at
    // the end goes too.
    EXPECT_EQ(tar_paths(files), (std::vector<std::string>{"tavrolan-1.2/bin/tool", "a.txt", "contig",
                                                          "old/file", "big.bin", "dot/x", "twice", "slash"}));
    ASSERT_EQ(files.size(), 8u);
    EXPECT_EQ(files[0].bytes, tar_bytes("run me"));
    EXPECT_EQ(files[4].bytes, TarBytes(1500, 'b'));
    // The third file, "contig", has mode 0100: the owner's execute bit alone makes a file
    // executable.
    const bool executable[] = {true, false, true, false, false, false, false, false};
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].path);
        EXPECT_EQ(files[i].executable, executable[i]);
    }
}

TEST(Tar, LongNamesNameOnlyTheNextEntry) {
    const std::string long_name = "tavrolan-1.2/" + std::string(150, 'd') + "/file.txt";
    TarTestEntry pax = tar_file_entry("short-pax", "p");
    // Of these records only the path counts. The size of 99 must not replace the header's size,
    // which is why the data is compared with the single byte "p" below.
    pax.pax = tavro_test::pax_record("mtime", "1700000000.5") + tavro_test::pax_record("path", long_name) +
              tavro_test::pax_record("size", "99");
    TarTestEntry gnu = tar_file_entry("short-gnu", "g");
    gnu.gnu_long_name = long_name + ".gnu";
    TarTestEntry last_wins = tar_file_entry("short-last", "l");
    last_wins.pax = tavro_test::pax_record("path", "first") + tavro_test::pax_record("path", "second");
    // Reading stops at a malformed record: the path after it is not seen.
    TarTestEntry malformed = tar_file_entry("short-malformed", "m");
    // The record "5 a=b\n" is six bytes long, so its stated length of 5 ends on the "b" and not on
    // the line end.
    malformed.pax = "5 a=b\n" + tavro_test::pax_record("path", "never");
    TarTestEntry no_line_end = tar_file_entry("short-no-line-end", "n");
    // The length is right, twelve bytes in all, but the last of them is "d" where a line end must
    // stand.
    no_line_end.pax = "12 path=abcd";
    TarTestEntry huge_length = tar_file_entry("short-huge", "h");
    // The length does not fit into 64 bits and must not wrap round to a small, plausible one.
    huge_length.pax = "99999999999999999999999999 path=x\n";
    TarTestEntry pax_folder = tar_folder("folder/");
    // A folder yields no file but still uses up the name given for it; otherwise "after-folder"
    // would be called "named-folder".
    pax_folder.pax = tavro_test::pax_record("path", "named-folder");
    const auto files = read_tar_ok(
        make_tar({pax, tar_file_entry("after-pax", "1"), gnu, tar_file_entry("after-gnu", "2"), last_wins,
                  malformed, no_line_end, huge_length, pax_folder, tar_file_entry("after-folder", "3")}));
    EXPECT_EQ(tar_paths(files), (std::vector<std::string>{
                                    long_name, "after-pax", long_name + ".gnu", "after-gnu", "second",
                                    "short-malformed", "short-no-line-end", "short-huge", "after-folder"}));
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files[0].bytes, tar_bytes("p"));
}

TEST(Tar, EndsAtAZeroBlockAndNeedsOne) {
    // A single block of zeros is a complete archive without files.
    EXPECT_TRUE(read_tar_ok(TarBytes(512, 0)).empty());
    const TarBytes one = make_tar({tar_file_entry("a", "a")});
    // Takes away one closing block; the one that remains is enough.
    EXPECT_EQ(read_tar_ok(TarBytes(one.begin(), one.end() - 512)).size(), 1u);
    // Whatever follows the zero block is not read.
    TarBytes trailing = one;
    trailing.insert(trailing.end(), 700, 0xEE);
    EXPECT_EQ(read_tar_ok(trailing).size(), 1u);

    const TarBytes unended = make_tar({tar_file_entry("a", "a")}, false);
    TarBytes data_cut = make_tar({tar_file_entry("big", std::string(1000, 'b'))}, false);
    // After the 512 bytes of the header 388 of the 1000 data bytes are left.
    data_cut.resize(900);
    // The size field starts at byte 124 and takes twelve bytes, the mode field at byte 100 and
    // takes eight.
    const TarBytes size_letter = with_field(unended, 124, "0000000001x");
    const TarBytes size_nine = with_field(unended, 124, "00000000009");
    const TarBytes mode_letter = with_field(unended, 100, "0644z  ");
    TarBytes checksum_changed = unended;
    // Byte 20 lies in the name field. The sum changes by one while the stored checksum stays.
    checksum_changed[20] ^= 1;
    TarBytes checksum_letter = unended;
    // The checksum field starts at byte 148, so this replaces its third digit.
    checksum_letter[150] = 'q';
    // Octal 2000 is 1024 bytes, more than the data block of a one-byte file holds.
    TarBytes past_input = with_field(unended, 124, "00000002000");
    TarTestEntry huge = tar_file_entry("huge", "h");
    huge.base256_size = true;
    TarBytes huge_base256 = make_tar({huge});
    // The top bit of the first byte marks a binary size, so filling the whole field keeps that
    // form and makes the number too large.
    std::fill(huge_base256.begin() + 124, huge_base256.begin() + 136, std::uint8_t{0xFF});
    tavro_test::set_tar_checksum(huge_base256, 0);
    // Twelve digits fill the size field with nothing after them.
    const TarBytes twelve_digits = with_field(make_tar({tar_file_entry("a", "a")}), 124, "000000000001");

    // The message depends on the stage that fails: no whole block where a header or the end should
    // be, a checksummed header whose numbers or data cannot be used, or a checksum that does not
    // match.
    const std::string cut = "tar archive: cut off";
    const std::string header = "tar archive: a damaged header or cut off";
    const std::string checksum = "tar archive: a damaged header (checksum)";
    const struct {
        std::string what;
        TarBytes tar;
        std::string message;
    } refused[] = {
        {"511 bytes", TarBytes(511, 0), cut},
        {"nothing", {}, cut},
        {"no zero block after the last entry", unended, cut},
        {"data cut off", data_cut, header},
        {"a letter after the size's digits", size_letter, header},
        {"a nine in the size", size_nine, header},
        {"a letter in the mode", mode_letter, header},
        {"data past the input", past_input, header},
        {"a base-256 size over 2^55", huge_base256, header},
        {"one header byte changed", checksum_changed, checksum},
        {"a letter in the checksum", checksum_letter, checksum},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const auto r = hu::read_tar(c.tar, kRoomyTar);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, c.message);
    }
    // The size must be read as 1 from exactly twelve digits, without running on into the next
    // field.
    EXPECT_EQ(read_tar_ok(twelve_digits).size(), 1u);
}

TEST(Tar, LinksAndOtherKindsRefuseThePackage) {
    // Symbolic link, hard link, character device, FIFO and the GNU sparse file, in this order.
    const struct {
        char type;
        hc::ErrorKind kind;
        std::string message;
    } cases[] = {
        {'2', hc::ErrorKind::unsupported, "tar archive: bin/link is not a regular file (type 2)"},
        {'1', hc::ErrorKind::unsupported, "tar archive: bin/link is not a regular file (type 1)"},
        {'3', hc::ErrorKind::unsupported, "tar archive: bin/link is not a regular file (type 3)"},
        {'6', hc::ErrorKind::unsupported, "tar archive: bin/link is not a regular file (type 6)"},
        {'S', hc::ErrorKind::unsupported, "tar archive: bin/link is not a regular file (type S)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The good file in front does not help: the whole read fails, and no partial list comes
        // back.
        const auto r = hu::read_tar(
            make_tar({tar_file_entry("ok", "fine"), tar_file_entry("bin/link", "", 0777, c.type)}),
            kRoomyTar);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
    }
    // A step to the parent, an absolute path, an empty part and a backslash are each refused, not
    // repaired.
    for (const std::string path : {"../escape", "/etc/passwd", "a//b", "a\\b"}) {
        SCOPED_TRACE(path);
        const auto r = hu::read_tar(make_tar({tar_file_entry(path, "x")}), kRoomyTar);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, "tar archive: the path \"" + path + "\" leaves the folder");
    }
    TarTestEntry pax_escape = tar_file_entry("harmless", "x");
    // The header's own name is harmless, so the path must be checked after the record has replaced
    // it.
    pax_escape.pax = tavro_test::pax_record("path", "../../escape");
    const auto r = hu::read_tar(make_tar({pax_escape}), kRoomyTar);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "tar archive: the path \"../../escape\" leaves the folder");
}

TEST(Tar, LimitsCountRegularFilesOnly) {
    TarTestEntry long_named = tar_file_entry("x", "22");
    long_named.gnu_long_name = "long/named";
    // Three files with 1 + 2 + 3 = 6 bytes. The folders and "./" count for nothing, and neither do
    // the ten characters of the long name.
    const TarBytes tar = make_tar({tar_folder("d/"), tar_file_entry("./", ""), tar_file_entry("d/a", "1"),
                                   tar_folder("d/e/"), long_named, tar_file_entry("d/e/b", "333")});
    // Both limits are inclusive: exactly three files and six bytes pass, one less of either fails
    // below.
    EXPECT_EQ(read_tar_ok(tar, {3, 6}).size(), 3u);
    const struct {
        std::string what;
        hu::PackageLimits limits;
    } over[] = {
        {"max_files + 1", {2, 100}},
        {"max_bytes + 1", {100, 5}},
        {"no files allowed", {0, 100}},
    };
    for (const auto& c : over) {
        SCOPED_TRACE(c.what);
        const auto r = hu::read_tar(tar, c.limits);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::limit);
        EXPECT_EQ(r.error().message, "tar archive: more files or bytes than a package may hold");
    }
}
