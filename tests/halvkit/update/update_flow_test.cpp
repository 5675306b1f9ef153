// A release as the updater meets it: a signed manifest and a .tar.gz package
// made with a test key, checked, read, narrowed to this installation's
// files, installed file by file and taken back again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halvkit/core/checksums.h"
#include "halvkit/update/installation.h"
#include "halvkit/update/manifest.h"
#include "halvkit/update/package.h"
#include "tests/halvkit/update/test_keys.h"
#include "tests/support/gzip_builder.h"
#include "tests/support/tar_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_snapshot.h"

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hu = halvkit::update;

namespace {

// Needs a path with a parent folder, which is created along with those above it.
void put_installed(const fs::path& path, std::string_view text, fs::perms mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    // Sets the mode outright, because that of a newly created file depends on the umask and the
    // snapshots compare modes.
    fs::permissions(path, mode);
}

}  // namespace

TEST(UpdateFlow, ASignedReleaseIsCheckedInstalledAndRestored) {
    // The release: one top folder with the program, a library and texts.
    std::vector<tavro_test::TarTestEntry> entries = {
        tavro_test::tar_file_entry("tavrolan-1.3.0/", "", 0755, '5'),
        tavro_test::tar_file_entry("tavrolan-1.3.0/tavrolan", "new program", 0755),
        tavro_test::tar_file_entry("tavrolan-1.3.0/lib/libgame.so", "new library", 0755),
        tavro_test::tar_file_entry("tavrolan-1.3.0/share/README", "new readme", 0644),
        tavro_test::tar_file_entry("tavrolan-1.3.0/share/NEWS", "what is new", 0644),
        tavro_test::tar_file_entry("tavrolan-1.3.0/release.toml", "platform = \"linux-x86_64\"\n", 0644),
    };
    // Size and hash in the manifest are those of the compressed bytes, so the package has to be
    // finished before the manifest is put together.
    const std::vector<std::uint8_t> package = tavro_test::make_gzip(tavro_test::make_tar(entries));
    const std::string manifest =
        "format = 1\nversion = \"1.3.0\"\n\n[linux-x86_64]\n"
        "url = \"https://example.org/releases/tavrolan-1.3.0.tar.gz\"\nsize = " +
        std::to_string(package.size()) + "\nsha256 = \"" + hu::to_hex(hc::sha256(package)) + "\"\n";
    const hu::KeyPair old_key = tavro_test::random_key_pair();
    const hu::KeyPair release_key = tavro_test::random_key_pair();
    // The signature covers the manifest's exact bytes; changing the text after this line would
    // make the check fail.
    const std::string signature = tavro_test::signature_text(release_key, manifest);

    // The installed copy, updated file by file.
    const tavro_test::TempFolder temp("update_flow");
    // The staging folder lies inside the installed one, so snapshots of the installation include
    // it while it exists.
    const hu::Installation installation{temp.path / "tavrolan", temp.path / "tavrolan" / ".update", false};
    put_installed(installation.folder / "tavrolan", "old program", fs::perms(0755));
    put_installed(installation.folder / "lib/libgame.so", "old library", fs::perms(0755));
    put_installed(installation.folder / "share/README", "old readme", fs::perms(0644));
    put_installed(installation.folder / "release.toml", "platform = \"linux-x86_64\"\n", fs::perms(0644));
    // The release has no such file. It must keep its text and its unusual mode through the update
    // and the way back.
    put_installed(installation.folder / "share/only-old.txt", "stays", fs::perms(0640));
    // Taken before check_writable, so the comparison at the end would also show what that call
    // left behind.
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(installation.folder);
    ASSERT_TRUE(hu::check_writable(installation).ok());

    // The manifest is signed with the second key. Reading must go on after the first one fails, as
    // it has to when a release key replaces an older one.
    const std::array<std::uint8_t, 32> keys[] = {old_key.public_key, release_key.public_key};
    const auto checked = hu::read_signed_manifest(tavro_test::bytes_of(manifest), signature, keys);
    ASSERT_TRUE(checked.ok()) << checked.error().message;
    EXPECT_EQ(hu::to_string(checked.value().version), "1.3.0");
    EXPECT_GT(checked.value().version, *hu::parse_version("1.2.0"));
    const hu::ManifestPackage* release = checked.value().package("linux-x86_64");
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->size, package.size());
    EXPECT_EQ(release->sha256, hc::sha256(package));

    // Gives "tavrolan-1.3.0.tar.gz". Without a slash rfind returns npos, which plus one is 0, and
    // the whole text would be the name.
    const std::string name = release->url.substr(release->url.rfind('/') + 1);
    auto read = hu::read_package(package, name, hu::PackageLimits{4096, 536870912});
    ASSERT_TRUE(read.ok()) << read.error().message;
    // The top folder has to be worked out before the list is moved into files_below, which takes
    // that folder off the paths: "tavrolan-1.3.0/lib/libgame.so" becomes "lib/libgame.so".
    const std::string top = hu::top_folder(read.value());
    EXPECT_EQ(top, "tavrolan-1.3.0");
    auto files = hu::files_below(std::move(read).value(), top);
    ASSERT_TRUE(files.ok()) << files.error().message;

    // The version handed over is the one being replaced; previous_version must return it
    // afterwards.
    const auto installed = hu::install_files(installation, files.value(), "1.2.0");
    ASSERT_TRUE(installed.ok()) << installed.error().message;
    tavro_test::TreeSnapshot after = tavro_test::snapshot_tree(installation.folder);
    // Drops the entries whose path begins with ".update": until the restore, the staging folder
    // stays in place and is not part of the program's own files.
    std::erase_if(after, [](const auto& entry) { return entry.first.rfind(".update", 0) == 0; });
    // The two folders are taken from the earlier snapshot, since the update must leave them as
    // they were. NEWS is new, and only-old.txt is still there although the release lacks it.
    tavro_test::TreeSnapshot expected = {
        {"tavrolan", {fs::file_type::regular, "new program", 0755}},
        {"lib", before.at("lib")},
        {"lib/libgame.so", {fs::file_type::regular, "new library", 0755}},
        {"share", before.at("share")},
        {"share/README", {fs::file_type::regular, "new readme", 0644}},
        {"share/NEWS", {fs::file_type::regular, "what is new", 0644}},
        {"share/only-old.txt", {fs::file_type::regular, "stays", 0640}},
        {"release.toml", {fs::file_type::regular, "platform = \"linux-x86_64\"\n", 0644}},
    };
    EXPECT_EQ(after, expected);
    EXPECT_EQ(hu::previous_version(installation), "1.2.0");

    const auto restored = hu::restore_previous(installation);
    ASSERT_TRUE(restored.ok()) << restored.error().message;
    // Compared without a filter this time: NEWS, which the old copy did not have, must be gone
    // again, and so must the staging folder.
    EXPECT_EQ(tavro_test::snapshot_tree(installation.folder), before);
    EXPECT_FALSE(fs::exists(installation.staging));
}
