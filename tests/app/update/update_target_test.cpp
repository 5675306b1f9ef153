// What "itself" is for the updater: the three layouts a release package
// comes in, found from the program's path and the release marker, on
// folders the test makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/update/update_target.h"
#include "halvkit/update/hex.h"
#include "tests/app/update/release_fixture.h"
#include "tests/support/temp_folder.h"

namespace update_target_test {

namespace fs = std::filesystem;
using tavro::app::UpdateTarget;
using Kind = UpdateTarget::Kind;

// The smallest marker that counts: a platform as a non-empty string at the top level of the file.
constexpr char kMarker[] = "platform = \"linux-x86_64\"\n";

// One layout on disk and the target expected from it. Paths are relative to the case's own
// temporary folder, and the program file itself is written for every case without being listed in
// files.
struct LayoutCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // below the test folder
    std::vector<std::string> regular_files;                  // where a folder is expected
    std::string program;
    Kind kind;
    std::string platform;
    std::string folder;   // the installation's, empty for none
    std::string staging;  // empty for none
    // True for a bundle, which is replaced as one piece and so has its staging folder beside it;
    // false where the staging folder lies inside the installation.
    bool whole;
    std::string package_folder;
};

// The marker is looked for beside the program, below share of the prefix, or in the bundle's
// Resources. A marker without a usable platform does not end the search: with an empty platform
// beside the program, or one inside a table, the next place still counts. Only when no place gives
// a platform is the copy not_packaged, with empty folders. Translocation is decided by a whole
// folder name on the path, so MyAppTranslocation does not match.
TEST(UpdateTarget, EachLayoutIsFoundFromItsMarker) {
    const std::string bundle_program = "Applications/Tavrolan.app/Contents/MacOS/tavrolan";
    const std::string bundle_marker = "Applications/Tavrolan.app/Contents/Resources/release.toml";
    const std::vector<LayoutCase> cases = {
        {"own folder",
         {{"tavrolan/release.toml", kMarker}},
         {},
         "tavrolan/tavrolan",
         Kind::updates_itself,
         "linux-x86_64",
         "tavrolan",
         "tavrolan/.update",
         false,
         ""},
        {"below a prefix",
         {{"usr/share/tavrolan/release.toml", "platform = \"linux-arm64\"\nother = 3\n"}},
         {},
         "usr/bin/tavrolan",
         Kind::updates_itself,
         "linux-arm64",
         "usr",
         "usr/.update",
         false,
         ""},
        {"application bundle",
         {{bundle_marker, kMarker}},
         {},
         bundle_program,
         Kind::updates_itself,
         "linux-x86_64",
         "Applications/Tavrolan.app",
         "Applications/.Tavrolan-update",
         true,
         "Tavrolan.app"},
        {"an empty platform beside the program, a bundle marker with one",
         {{"Applications/Tavrolan.app/Contents/MacOS/release.toml", "platform = \"\"\n"},
          {bundle_marker, kMarker}},
         {},
         bundle_program,
         Kind::updates_itself,
         "linux-x86_64",
         "Applications/Tavrolan.app",
         "Applications/.Tavrolan-update",
         true,
         "Tavrolan.app"},
        {"the platform inside a named table",
         {{"usr/bin/release.toml", "[release]\nplatform = \"linux-x86_64\"\n"},
          {"usr/share/tavrolan/release.toml", kMarker}},
         {},
         "usr/bin/tavrolan",
         Kind::updates_itself,
         "linux-x86_64",
         "usr",
         "usr/.update",
         false,
         ""},
        {"a platform that is a number",
         {{"tavrolan/release.toml", "platform = 3\n"}},
         {},
         "tavrolan/tavrolan",
         Kind::not_packaged,
         "",
         "",
         "",
         false,
         ""},
        {"a platform that is a boolean",
         {{"tavrolan/release.toml", "platform = true\n"}},
         {},
         "tavrolan/tavrolan",
         Kind::not_packaged,
         "",
         "",
         "",
         false,
         ""},
        {"a marker that does not parse",
         {{"tavrolan/release.toml", "platform = \"linux\n"}},
         {},
         "tavrolan/tavrolan",
         Kind::not_packaged,
         "",
         "",
         "",
         false,
         ""},
        {"a marker that is a folder",
         {{"tavrolan/release.toml/platform", kMarker}},
         {},
         "tavrolan/tavrolan",
         Kind::not_packaged,
         "",
         "",
         "",
         false,
         ""},
        {"no marker anywhere",
         {{"tavrolan/README", "hand-made"}},
         {},
         "tavrolan/tavrolan",
         Kind::not_packaged,
         "",
         "",
         "",
         false,
         ""},
        {"a quarantined bundle",
         {{"private/var/folders/AppTranslocation/1A2B/d/Tavrolan.app/Contents/Resources/release.toml",
           kMarker}},
         {},
         "private/var/folders/AppTranslocation/1A2B/d/Tavrolan.app/Contents/MacOS/tavrolan",
         Kind::translocated,
         "linux-x86_64",
         "private/var/folders/AppTranslocation/1A2B/d/Tavrolan.app",
         "private/var/folders/AppTranslocation/1A2B/d/.Tavrolan-update",
         true,
         "Tavrolan.app"},
        {"a folder of that name on the way",
         {{"AppTranslocation/tavrolan/release.toml", kMarker}},
         {},
         "AppTranslocation/tavrolan/tavrolan",
         Kind::translocated,
         "linux-x86_64",
         "AppTranslocation/tavrolan",
         "AppTranslocation/tavrolan/.update",
         false,
         ""},
        {"a folder whose name only ends like it",
         {{"MyAppTranslocation/tavrolan/release.toml", kMarker}},
         {},
         "MyAppTranslocation/tavrolan/tavrolan",
         Kind::updates_itself,
         "linux-x86_64",
         "MyAppTranslocation/tavrolan",
         "MyAppTranslocation/tavrolan/.update",
         false,
         ""},
        {"a staging folder that cannot be made",
         {{"tavrolan/release.toml", kMarker}},
         {"tavrolan/.update"},
         "tavrolan/tavrolan",
         Kind::read_only,
         "linux-x86_64",
         "tavrolan",
         "tavrolan/.update",
         false,
         ""},
        {"a bundle whose neighbour cannot be made",
         {{bundle_marker, kMarker}},
         {"Applications/.Tavrolan-update"},
         bundle_program,
         Kind::read_only,
         "linux-x86_64",
         "Applications/Tavrolan.app",
         "Applications/.Tavrolan-update",
         true,
         "Tavrolan.app"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a marker or staging folder left by one layout cannot be
        // found by the next.
        const tavro_test::TempFolder temp("update_target");
        const fs::path program = temp.path / c.program;
        tavro_test::put_file(program, "the program", 0755);
        for (const auto& [path, text] : c.files) tavro_test::put_file(temp.path / path, text);
        // A regular file where the updater needs a folder: what a copy it may
        // not write looks like, without relying on permissions (root writes
        // everywhere).
        for (const std::string& path : c.regular_files) tavro_test::put_file(temp.path / path, "in the way");
        // Taken after the last file is written and before the target is located, so any difference
        // later comes from the call under test.
        const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(temp.path);

        const UpdateTarget target = tavro::app::locate_update_target(program);
        EXPECT_EQ(target.kind, c.kind);
        EXPECT_EQ(target.platform, c.platform);
        const auto below = [&](const std::string& path) {
            // An empty path must stay empty: joining "" to the temporary folder would give that
            // folder with a trailing separator, which is not equal to the empty path expected of a
            // copy that is not packaged.
            return path.empty() ? fs::path() : temp.path / path;
        };
        EXPECT_EQ(target.installation.folder, below(c.folder));
        EXPECT_EQ(target.installation.staging, below(c.staging));
        EXPECT_EQ(target.installation.whole, c.whole);
        EXPECT_EQ(target.package_folder, c.package_folder);
        // Off macOS the new bundle holds the program at the same path.
        EXPECT_EQ(target.restart_program, program);
        EXPECT_TRUE(target.restart_arguments.empty());
        // Finding the target changes nothing on disk but the staging folder
        // that the check of the copy's rights makes.
        tavro_test::TreeSnapshot after = tavro_test::snapshot_tree(temp.path);
        // Only the staging entry itself is forgiven, and only if it was not there before; anything
        // left inside it would still fail the comparison. In the read-only cases a regular file
        // already stands at that path, so it is kept and has to be unchanged.
        if (!before.contains(c.staging)) after.erase(c.staging);
        EXPECT_EQ(after, before);
    }
}

// The three kinds that cannot update themselves each give their reason and end in the same words.
// A value outside the four kinds gives an empty text.
TEST(UpdateTarget, EachKindHasItsLogText) {
    EXPECT_EQ(tavro::app::kind_log_text(Kind::updates_itself), "updates itself");
    EXPECT_EQ(tavro::app::kind_log_text(Kind::not_packaged),
              "not a release package, only told of new versions");
    EXPECT_EQ(tavro::app::kind_log_text(Kind::translocated),
              "run by macOS from a read-only copy, only told of new versions");
    EXPECT_EQ(tavro::app::kind_log_text(Kind::read_only),
              "its folder cannot be written, only told of new versions");
    EXPECT_EQ(tavro::app::kind_log_text(static_cast<Kind>(4)), "");
}

// A key is 64 hex digits, which is 32 bytes, and white space of any amount separates keys. One bad
// entry empties the whole list, even when a good key stands before it, so a caller never gets part
// of a list.
TEST(ReleaseKeys, AKeyListDecodesWholeOrNotAtAll) {
    const std::string a(64, 'a');
    // Mixes upper and lower case on purpose: both are read, and to_hex writes the bytes back in
    // lower case.
    const std::string b = "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef";
    struct Case {
        std::string text;
        std::size_t keys;
    };
    // The refused rows have 63 digits, 65 digits, a second key of 62 digits, a second word that is
    // no hex, and a "g" in the middle of a text that still has 64 characters. The 62 digits make
    // 31 whole bytes, so an even number of digits is not enough. An empty or blank text gives no
    // keys either.
    const Case cases[] = {
        {a, 1},
        {" " + a + "\n", 1},
        {a + " \t" + b, 2},
        {a + "\n" + b + "\r\n", 2},
        {"", 0},
        {"   ", 0},
        {a.substr(1), 0},
        {a + "0", 0},
        {a + " " + b.substr(2), 0},
        {a + " xyz", 0},
        {a.substr(0, 32) + "g" + a.substr(33), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto keys = tavro::app::decode_release_keys(c.text);
        // Has to stop the test on a wrong count, because keys[0] and keys[1] are read below.
        ASSERT_EQ(keys.size(), c.keys);
        if (c.keys >= 1) {
            EXPECT_EQ(halvkit::update::to_hex(keys[0]), a);
        }
        if (c.keys == 2) {
            EXPECT_EQ(halvkit::update::to_hex(keys[1]),
                      "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
        }
    }
}

TEST(ReleaseKeys, TheBuildsListIsDecodedOnce) {
    const auto first = tavro::app::release_keys();
    const auto second = tavro::app::release_keys();
    // Equal addresses mean that both calls look at the same stored keys and not at a list decoded
    // afresh each time.
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(first.size(), second.size());
    // The build refuses a list that does not decode, so it holds a key.
    EXPECT_GE(first.size(), 1u);
}

}  // namespace update_target_test
