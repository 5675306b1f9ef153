/*
 * Checks file reading and writing, change stamps, name lookup that ignores case, and the listing
 * memory built on that lookup, all against real files in a scratch folder. The fixture makes the
 * folder before a test and removes it afterwards; in between, a test fills it, calls the library
 * and compares the value, the error kind or the exact message. Shortcuts are held to the plain
 * calls: read_file_if_there must agree with read_file, and FolderListings::find with
 * find_case_insensitive. Pipes, symbolic links and names that differ in case alone make the tests
 * depend on a POSIX system with a case-sensitive file system.
 */
#include "halvkit/core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>

#include "halvkit/core/folder_listings.h"

namespace hc = halvkit::core;
namespace fs = std::filesystem;

namespace {

// Gives a test a folder of its own under the system's temporary folder, so tests neither see each
// other's files nor depend on their order.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs of the test program apart, and the test's name keeps
        // the tests within one run apart.
        root_ = fs::temp_directory_path() / ("tavro-files-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a run that was killed may have left a folder of this
        // very name; its files would spoil tests that expect a name to be missing.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Creates the folders on the way and replaces a file that is already there. The path it
    // returns starts with root_, so it can be compared with paths the library returns.
    fs::path make_file(const fs::path& relative, std::string_view text) {
        const fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before the path is handed back.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Reads through the standard library, not through the code under test. A file that cannot be
    // opened also gives an empty string, so a comparison with "" does not prove that the file
    // exists.
    static std::string text_of(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root_;
};

// A view without a copy: the text must outlive the span. The callers here pass string literals,
// which do.
std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

TEST_F(Files, ReadFileFailuresHaveKindAndMessage) {
    // A folder exists and yet is no file, so it must come back as an io error, apart from the
    // not_found of the missing names below.
    const fs::path folder = root_ / "folder";
    fs::create_directories(folder);
    auto r = hc::read_file(folder);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::io);
    EXPECT_EQ(r.error().message, "not a file: " + folder.native());

    // Whatever keeps a name from naming anything, it is a missing file: no
    // name, no folder on the way, a plain file taken for a folder, a link
    // to nothing.
    const fs::path plain = make_file("plain.txt", "text");
    // The link exists while its target does not, so the answer has to come from following the
    // link.
    fs::create_symlink(root_ / "gone.bin", root_ / "dangling");
    for (const fs::path& missing : {root_ / "missing.bin", root_ / "no_folder" / "missing.bin",
                                    plain / "missing.bin", root_ / "dangling"}) {
        r = hc::read_file(missing);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::not_found) << missing;
        EXPECT_EQ(r.error().message, "cannot open file: " + missing.native());
        const auto missing_head = hc::read_file_head(missing, 4);
        ASSERT_FALSE(missing_head.ok());
        EXPECT_EQ(missing_head.error().kind, hc::ErrorKind::not_found) << missing;
    }

    // The head reader must refuse a folder with the same message as read_file, not return an empty
    // head.
    auto head = hc::read_file_head(folder, 4);
    ASSERT_FALSE(head.ok());
    EXPECT_EQ(head.error().message, "not a file: " + folder.native());

    // A pipe under a file's name is refused at once, never waited on for a
    // writer; so is a link to one.
    const fs::path pipe = root_ / "pipe";
    // Nothing ever opens the writing end. A plain blocking open for reading would hang the test
    // here instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, root_ / "to-pipe");
    for (const fs::path& name : {pipe, root_ / "to-pipe"}) {
        r = hc::read_file(name);
        ASSERT_FALSE(r.ok());
        // The message carries the name that was asked for: for the link it is the link's own path,
        // not that of the pipe behind it.
        EXPECT_EQ(r.error().message, "not a file: " + name.native());
        EXPECT_FALSE(hc::read_file_head(name, 4).ok());
    }
}

TEST_F(Files, ReadsWholeFilesAndHeads) {
    // An empty file is a success with no bytes, which callers must be able to tell from a failure.
    const fs::path empty = make_file("empty", "");
    auto r = hc::read_file(empty);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().empty());

    const fs::path ten = make_file("ten", "0123456789");
    // Asking for more than the file holds is no error: 100 are wanted, 10 come back.
    auto head = hc::read_file_head(ten, 100);
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(head.value().size, 10u);
    EXPECT_EQ(std::string(head.value().bytes.begin(), head.value().bytes.end()), "0123456789");

    head = hc::read_file_head(ten, 3);
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(head.value().bytes.size(), 3u);
    // size is the length of the whole file, not of the part that was read: 3 bytes in hand, 10 in
    // the file.
    EXPECT_EQ(head.value().size, 10u);

    // A head of no bytes is a way to learn the size alone, and it still has to succeed.
    head = hc::read_file_head(ten, 0);
    ASSERT_TRUE(head.ok());
    EXPECT_TRUE(head.value().bytes.empty());
    EXPECT_EQ(head.value().size, 10u);
}

// read_file_if_there reads what read_file reads from folder / relative, and
// nothing wherever read_file fails.
TEST_F(Files, ReadsFilesIfThere) {
    make_file("top.toml", "top = 1\n");
    make_file("gfx/deep/inner.png", "inner");
    make_file("empty", "");
    fs::create_directories(root_ / "folder");
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
    // With the trailing slash, a join by plain text would give a doubled separator; both spellings
    // of the folder must lead to the same files.
    const std::string slashed = root_.native() + "/";
    for (const fs::path& folder : {root_, fs::path(slashed)}) {
        for (const char* relative : {"top.toml", "gfx/deep/inner.png", "empty", "missing.toml", "gfx/missing",
                                     "top.toml/below", "folder", "pipe"}) {
            const auto whole = hc::read_file(folder / relative);
            const auto there = hc::read_file_if_there(folder, relative);
            // Stops before the dereference below when the two readers disagree on whether there is
            // a file.
            ASSERT_EQ(there.has_value(), whole.ok()) << folder << " " << relative;
            if (there) {
                EXPECT_EQ(*there, whole.value()) << folder << " " << relative;
            }
        }
    }
    // The loop compares two library calls, which would also agree if both failed for everything.
    // These two lines pin one real content and one real absence.
    EXPECT_EQ(hc::read_file_if_there(root_, "top.toml"),
              std::optional(std::vector<std::uint8_t>({'t', 'o', 'p', ' ', '=', ' ', '1', '\n'})));
    EXPECT_FALSE(hc::read_file_if_there(root_, "folder").has_value());
}

// A stamp read with the bytes is the file's stamp until the file is written
// again, whatever its length and modification time then; what is no file has
// none.
TEST_F(Files, StampsMoveWithEveryWrite) {
    const fs::path path = make_file("stamped", "0123456789");
    fs::create_directories(root_ / "folder");
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
    const auto read = hc::read_file_stamped(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(std::string(read.value().bytes.begin(), read.value().bytes.end()), "0123456789");
    // Kept as the reference for the comparisons below. file_stamp, which takes just the path, must
    // give the same stamp as the read did.
    const hc::FileStamp first = read.value().stamp;
    EXPECT_EQ(first.size, 10u);
    EXPECT_EQ(hc::file_stamp(path), first);

    // Rewritten to the same length with its modification time set back.
    const fs::file_time_type modified = fs::last_write_time(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "9876543210";
    // Now length and modification time both equal those of the first version. Setting the time
    // back itself moves the file's change time, which a program cannot set this way, so the stamp
    // can still differ.
    fs::last_write_time(path, modified);
    const auto again = hc::read_file_stamped(path);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(std::string(again.value().bytes.begin(), again.value().bytes.end()), "9876543210");
    // Shows that the time really was set back; otherwise the inequality on the next line would
    // prove nothing about rewrites that hide behind an old time.
    EXPECT_EQ(again.value().stamp.modified_ns, first.modified_ns);
    EXPECT_NE(again.value().stamp, first);
    EXPECT_EQ(hc::file_stamp(path), again.value().stamp);

    for (const char* name : {"missing", "folder", "pipe", "stamped/below"}) {
        EXPECT_FALSE(hc::file_stamp(root_ / name).has_value()) << name;
        EXPECT_FALSE(hc::read_file_stamped(root_ / name).ok()) << name;
    }
}

// A stamp settles once both its times lie more than the settling time back.
TEST_F(Files, StampsSettleOnceBothTimesLieFarEnoughBack) {
    // Large enough that the subtractions in the table stay positive.
    constexpr std::int64_t kNow = 100 * hc::kStampSettleNs;
    struct Case {
        std::int64_t modified_ns;
        std::int64_t changed_ns;
        bool settled;
    };
    // The limit is strict: a time exactly kStampSettleNs back has not settled, one nanosecond more
    // has. One fresh time is enough to keep a stamp unsettled, whichever of the two it is, and so
    // is a modification time in the future.
    const Case cases[] = {
        {kNow - 2 * hc::kStampSettleNs, kNow - 2 * hc::kStampSettleNs, true},
        {kNow - hc::kStampSettleNs - 1, kNow - hc::kStampSettleNs - 1, true},
        {kNow - hc::kStampSettleNs, kNow - 2 * hc::kStampSettleNs, false},
        {kNow - 2 * hc::kStampSettleNs, kNow - hc::kStampSettleNs, false},
        {kNow - 2 * hc::kStampSettleNs, kNow, false},
        {kNow + hc::kStampSettleNs, kNow - 2 * hc::kStampSettleNs, false},
    };
    for (const Case& c : cases) {
        hc::FileStamp stamp;
        stamp.modified_ns = c.modified_ns;
        stamp.changed_ns = c.changed_ns;
        EXPECT_EQ(stamp.settled_by(kNow), c.settled) << c.modified_ns << " " << c.changed_ns;
    }
    // The clock is read before the file is written, so the file's times cannot lie a whole
    // settling time before it.
    const std::int64_t now = hc::file_clock_ns();
    const auto written = hc::file_stamp(make_file("now", "x"));
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(written->settled_by(now));
    EXPECT_TRUE(written->settled_by(now + 2 * hc::kStampSettleNs));
}

TEST_F(Files, TheLimitIsTheLargestWholeRead) {
    const fs::path exact = root_ / "exact";
    const fs::path over = root_ / "over";
    // One file of exactly the limit and one a single byte over it, so that an off-by-one in either
    // direction shows. 64 must be read, 65 refused.
    ASSERT_TRUE(hc::write_file(exact, std::vector<std::uint8_t>(64, 1)).ok());
    ASSERT_TRUE(hc::write_file(over, std::vector<std::uint8_t>(65, 2)).ok());

    auto r = hc::detail::read_file_at_most(over, 64);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::io);
    EXPECT_EQ(r.error().message, "file too large: " + over.native());
    r = hc::detail::read_file_at_most(exact, 64);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), std::vector<std::uint8_t>(64, 1));
}

// A sparse file one byte over 1 GiB is refused before anything is read.
TEST_F(Files, OneGibibyteIsTheLimit) {
    const fs::path over = root_ / "over";
    std::ofstream(over).close();
    // Growing the file this way leaves a hole, so the test needs hardly any disk space for a
    // length above the limit.
    fs::resize_file(over, hc::kMaxFileSize + 1);

    const auto r = hc::read_file(over);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "file too large: " + over.native());
    // The head reader has no limit of its own.
    auto head = hc::read_file_head(over, 2);
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(head.value().size, hc::kMaxFileSize + 1);
}

TEST_F(Files, WriteFileReplacesContents) {
    // The old text has 28 bytes and the new one 3. A write that did not cut the file first would
    // leave 25 old bytes behind.
    const fs::path p = make_file("out.bin", "old contents that are longer");
    ASSERT_TRUE(hc::write_file(p, text_bytes("new")).ok());
    EXPECT_EQ(text_of(p), "new");

    // write_file does not create missing folders, and it names the path it could not create.
    const fs::path nowhere = root_ / "no-such-folder" / "x";
    auto r = hc::write_file(nowhere, text_bytes("x"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::io);
    EXPECT_EQ(r.error().message, "cannot create file: " + nowhere.native());
}

TEST_F(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    const fs::path p = make_file("settings.cfg", "old");
    ASSERT_TRUE(hc::write_file_atomic(p, text_bytes("new settings")).ok());
    EXPECT_EQ(text_of(p), "new settings");
    // The new text goes to the target's name with .tmp appended and is then renamed over the
    // target; after a success that name must be gone.
    EXPECT_FALSE(fs::exists(root_ / "settings.cfg.tmp"));

    // An empty span is valid data: it empties the file and is not taken for nothing to do.
    ASSERT_TRUE(hc::write_file_atomic(p, {}).ok());
    EXPECT_EQ(text_of(p), "");
}

TEST_F(Files, AtomicWriteIntoMissingFolderNamesTheTemporary) {
    const fs::path p = root_ / "missing" / "settings.cfg";
    auto r = hc::write_file_atomic(p, text_bytes("x"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::io);
    // The temporary is created first, so it is its name, not the target's, that the error carries.
    EXPECT_EQ(r.error().message, "cannot create file: " + p.native() + ".tmp");
}

TEST_F(Files, AtomicWriteWhoseRenameFailsRemovesTheTemporary) {
    // A folder that is not empty cannot be replaced by a file.
    const fs::path target = root_ / "taken";
    // Makes "taken" a folder with something in it. Creating taken.tmp beside it works, so the
    // failure comes from the rename, the last step.
    make_file("taken/inside", "x");
    auto r = hc::write_file_atomic(target, text_bytes("data"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::io);
    // Unlike a failed create, a failed rename names the target and adds the system's reason, here
    // the one for putting a file over a folder.
    EXPECT_EQ(r.error().message, "cannot write " + target.native() + ": " + std::strerror(EISDIR));
    EXPECT_FALSE(fs::exists(root_ / "taken.tmp"));
    EXPECT_TRUE(fs::is_directory(target));
}

TEST_F(Files, FindCaseInsensitiveMatchesNamesWhateverTheirCase) {
    const fs::path file = make_file("gfx/stadtfld.bsh", "x");
    make_file("Szenes/Das Atoll.szs", "x");

    struct Case {
        const char* name;
        std::optional<fs::path> expected;
    };
    // Either slash separates, and "." and empty parts are skipped. A leading separator or a ".."
    // is refused even where it would lead to an existing file, as in "gfx/../gfx/stadtfld.bsh", so
    // a lookup cannot leave the root.
    const Case cases[] = {
        {"gfx/stadtfld.bsh", file},
        {"GFX\\STADTFLD.BSH", file},
        {"Gfx\\StadtFld.bsh", file},
        {"./gfx//stadtfld.bsh", file},
        {"szenes/das atoll.szs", root_ / "Szenes" / "Das Atoll.szs"},
        {"gfx", root_ / "gfx"},
        {"gfx/missing.bsh", std::nullopt},
        {"/gfx/stadtfld.bsh", std::nullopt},
        {"\\gfx\\stadtfld.bsh", std::nullopt},
        {"gfx/../gfx/stadtfld.bsh", std::nullopt},
        {"..\\x", std::nullopt},
        {"/x", std::nullopt},
        {"a/../b", std::nullopt},
        {"..", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = hc::find_case_insensitive(root_, c.name);
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            // Compares the files meant, not the spelling of the paths, as the result may be put
            // together differently from the expected path.
            EXPECT_TRUE(fs::equivalent(*found, *c.expected));
        }
    }
}

TEST_F(Files, FindCaseInsensitiveWithCaseTwins) {
    // The two names can stand side by side because the file system tells case apart; on one that
    // does not, the second call would overwrite the first file.
    make_file("twins/Data.txt", "upper");
    make_file("twins/data.txt", "lower");
    // Written exactly like one twin: that one, before any listing.
    EXPECT_EQ(hc::find_case_insensitive(root_, "twins/Data.txt"), root_ / "twins/Data.txt");
    EXPECT_EQ(hc::find_case_insensitive(root_, "twins/data.txt"), root_ / "twins/data.txt");
    // Matching both without being either: whichever the folder lists first.
    fs::path first;
    // Takes the first entry of a real listing. The order is up to the file system, so the test
    // asks for it instead of assuming one.
    for (const auto& entry : fs::directory_iterator(root_ / "twins")) {
        first = entry.path();
        break;
    }
    EXPECT_EQ(hc::find_case_insensitive(root_, "TWINS/DATA.TXT"), first);
}

TEST_F(Files, FindCaseInsensitiveFoldsOnlyAscii) {
    make_file("\xC3\x84pfel.txt", "x");  // "Äpfel" in UTF-8
    // The letters p, f, e and l fold, while the two bytes of the umlaut match as they are. Its
    // small form differs in the second byte, 0x84 against 0xA4, and a fold that set bit 0x20 in
    // any byte would wrongly join the two.
    EXPECT_TRUE(hc::find_case_insensitive(root_, "\xC3\x84PFEL.TXT"));
    EXPECT_FALSE(hc::find_case_insensitive(root_, "\xC3\xA4pfel.txt"));  // "äpfel"
}

// Every stamp counts as settled by this clock, however fresh.
std::int64_t far_future() {
    // About 146 years in nanoseconds, and half the range of the type, so subtracting a stamp's
    // time from it does not overflow.
    return std::int64_t{1} << 62;
}

// Kept listings give find_case_insensitive's answers, and a name made
// afterwards in any case is found.
TEST_F(Files, FolderListingsAnswerAsTheFoldersDo) {
    make_file("Nat/med01.scp", "x");
    make_file("Twins/a.scp", "x");
    make_file("twins/b.scp", "x");
    make_file("file.scp", "x");
    struct Case {
        const char* asked;
        const char* made;  // then made, or empty
    };
    const Case cases[] = {
        {"Nat/med05.scp", "Nat/MED05.SCP"},
        {"nat\\MED06.scp", "Nat/med06.scp"},
        {"Gone/med05.scp", "gONE/Med05.Scp"},
        {"Nat/deeper/x.scp", "Nat/Deeper/X.scp"},
        {"./NAT//Med01.SCP", ""},
        {"nat/med01.scp", ""},
        {"Nat", ""},
        {"TWINS/a.scp", ""},  // two folders of that name: the first listed
        {"TWINS/c.scp", ""},
        {"file.scp/x", ""},  // a file where a folder is asked for
        {"../Nat/med05.scp", ""},
        {"/Nat/med05.scp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // A new memory for each row, so no row is answered from what another one left behind.
        hc::FolderListings listings(far_future);
        const auto expected = hc::find_case_insensitive(root_, c.asked);
        EXPECT_EQ(listings.find(root_, c.asked), expected);
        // The second call can be answered from the listings the first one kept, and must give the
        // same result.
        EXPECT_EQ(listings.find(root_, c.asked), expected);
        if (*c.made == '\0') continue;
        // The miss must have left something in the memory; otherwise the lookup after the next
        // step would not test a stale listing.
        EXPECT_GT(listings.size(), 0u);
        // The new name changes the folder it is made in. The kept listing no longer matches that
        // folder and must not go on answering that the name is missing.
        make_file(c.made, "x");
        const auto found = listings.find(root_, c.asked);
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(fs::equivalent(*found, root_ / c.made));
        EXPECT_EQ(found, hc::find_case_insensitive(root_, c.asked));
    }
}

TEST_F(Files, FolderListingsTrustOnlySettledStampsAndFollowReplacedFolders) {
    make_file("Nat/med01.scp", "x");
    // Folders made just now have not settled: none is kept.
    hc::FolderListings fresh;
    EXPECT_FALSE(fresh.find(root_, "Nat/med05.scp"));
    EXPECT_EQ(fresh.size(), 0u);

    hc::FolderListings listings(far_future);
    EXPECT_FALSE(listings.find(root_, "Nat/med05.scp"));
    // One listing for root_ and one for Nat, the two folders the lookup had to go through.
    EXPECT_EQ(listings.size(), 2u);
    // Another folder renamed over the listed one: its stamp is another.
    make_file("Other/MED05.scp", "x");
    fs::remove_all(root_ / "Nat");
    fs::rename(root_ / "Other", root_ / "Nat");
    const auto found = listings.find(root_, "Nat/med05.scp");
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::equivalent(*found, root_ / "Nat/MED05.scp"));

    // The memory starts again empty past its bound.
    for (std::size_t i = 0; i <= hc::FolderListings::kMostFolders; ++i) {
        const std::string folder = "f" + std::to_string(i);
        fs::create_directories(root_ / folder);
        EXPECT_FALSE(listings.find(root_, folder + "/x.scp"));
        EXPECT_LE(listings.size(), hc::FolderListings::kMostFolders);
    }
}

TEST(Environment, UnsetAndEmptyAreTheSame) {
    ::setenv("TAVRO_TEST_VARIABLE", "", 1);
    // A variable set to nothing gives no value at all, so callers need not check for an empty
    // string.
    EXPECT_FALSE(hc::environment_variable("TAVRO_TEST_VARIABLE"));
    ::setenv("TAVRO_TEST_VARIABLE", "value", 1);
    EXPECT_EQ(hc::environment_variable("TAVRO_TEST_VARIABLE"), "value");
    ::unsetenv("TAVRO_TEST_VARIABLE");
    EXPECT_FALSE(hc::environment_variable("TAVRO_TEST_VARIABLE"));
}

TEST(Paths, Utf8TextIsTheNativeForm) {
    const std::string text = "saves/M\xC3\xBCller\\slot 1.tavro";
    // The backslash and the two-byte letter must come back byte for byte: no separator is
    // converted and nothing is re-encoded on the way through a path.
    EXPECT_EQ(hc::path_to_utf8(hc::path_from_utf8(text)), text);
}
