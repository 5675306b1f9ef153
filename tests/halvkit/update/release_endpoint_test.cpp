// A release as the release endpoint serves it, from a local HTTPS server:
// fetched with the updater's limits, verified, and installed file by file
// into a temporary installation.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "halvkit/core/checksums.h"
#include "halvkit/update/http_client.h"
#include "halvkit/update/installation.h"
#include "halvkit/update/manifest.h"
#include "halvkit/update/package.h"
#include "tests/halvkit/update/test_keys.h"
#include "tests/support/gzip_builder.h"
#include "tests/support/https_server.h"
#include "tests/support/tar_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_snapshot.h"

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hu = halvkit::update;

namespace {

// Binary mode keeps the bytes as they are, which the signature and the digest depend on. The
// stream is a temporary, so the file is closed before the next statement runs. The folder must
// already exist.
void put_release_file(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(ReleaseEndpoint, AServedReleaseIsFetchedVerifiedAndInstalled) {
    const tavro_test::TempFolder temp("release_endpoint");
    const fs::path served = temp.path / "served";
    fs::create_directories(served);
    std::string error;
    // A failed start gives null and leaves the reason in error.
    const auto server =
        tavro_test::HttpsServer::start(temp.path, served, tavro_test::ServerCertificate::address, error);
    ASSERT_NE(server, nullptr) << error;

    // The release: a package on the same server, its manifest signed with a
    // test key, and the signature.
    const std::vector<tavro_test::TarTestEntry> entries = {
        tavro_test::tar_file_entry("tavrolan-1.3.0/", "", 0755, '5'),
        tavro_test::tar_file_entry("tavrolan-1.3.0/tavrolan", "new program", 0755),
        tavro_test::tar_file_entry("tavrolan-1.3.0/share/README", "new readme", 0644),
        tavro_test::tar_file_entry("tavrolan-1.3.0/share/tool", "a tool", 0755),
    };
    // The package has to be finished before the manifest, which records its size and digest.
    const std::vector<std::uint8_t> package = tavro_test::make_gzip(tavro_test::make_tar(entries));
    const std::string package_url = server->url("/tavrolan-1.3.0.tar.gz");
    const std::string manifest = "format = 1\nversion = \"1.3.0\"\n\n[linux-x86_64]\nurl = \"" + package_url +
                                 "\"\nsize = " + std::to_string(package.size()) + "\nsha256 = \"" +
                                 hu::to_hex(hc::sha256(package)) + "\"\n";
    const hu::KeyPair release_key = tavro_test::random_key_pair();
    put_release_file(served / "update.toml", manifest);
    // The signature is made over the very string written as update.toml, so a change to one
    // without the other would fail the check below.
    put_release_file(served / "update.toml.sig", tavro_test::signature_text(release_key, manifest));
    // The packed data can contain zero bytes, so the view is given its length and does not rely on
    // a terminator.
    put_release_file(served / "tavrolan-1.3.0.tar.gz",
                     std::string_view(reinterpret_cast<const char*>(package.data()), package.size()));

    // The installed copy, updated file by file.
    const hu::Installation installation{temp.path / "tavrolan", temp.path / "tavrolan" / ".update", false};
    // Two files exist beforehand and share/tool does not, so the installation has to replace files
    // as well as add one.
    fs::create_directories(installation.folder / "share");
    put_release_file(installation.folder / "tavrolan", "old program");
    put_release_file(installation.folder / "share/README", "old readme");

    auto made = hu::system_http_client();
    ASSERT_TRUE(made.ok()) << made.error().message;
    const std::unique_ptr<hu::HttpClient> client = std::move(made).value();
    // The request names the test server's own authority file so that its certificate can be
    // checked. The limit is passed per call because manifest, signature and package differ widely
    // in size.
    const auto fetch = [&](const std::string& url, std::uint64_t max_bytes) {
        hu::HttpRequest request;
        request.url = url;
        request.user_agent = "Tavrolan/1.2.0";
        request.max_bytes = max_bytes;
        request.ca_file = server->ca_file();
        return client->get(request);
    };

    const std::string base = server->url("/update.toml");
    const auto manifest_bytes = fetch(base, 65536);
    ASSERT_TRUE(manifest_bytes.ok()) << manifest_bytes.error().message;
    // A signature is 128 digits and perhaps a line break, so 1024 bytes leave ample room.
    const auto signature = fetch(base + ".sig", 1024);
    ASSERT_TRUE(signature.ok()) << signature.error().message;
    const std::array<std::uint8_t, 32> keys[] = {release_key.public_key};
    // The check runs on the bytes as received, before anything in them is used.
    const auto checked = hu::read_signed_manifest(
        manifest_bytes.value(), std::string(signature.value().begin(), signature.value().end()), keys);
    ASSERT_TRUE(checked.ok()) << checked.error().message;
    // This points into the manifest held by checked, which therefore has to stay alive and unmoved
    // while release is in use.
    const hu::ManifestPackage* release = checked.value().package("linux-x86_64");
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->url, package_url);

    // The size from the signed manifest serves as the download limit. A shorter body would stay
    // within it, so the exact size is compared as well.
    const auto body = fetch(release->url, release->size);
    ASSERT_TRUE(body.ok()) << body.error().message;
    ASSERT_EQ(body.value().size(), release->size);
    // This is an ASSERT so that the test ends here on a mismatch and does not unpack or install
    // unverified bytes.
    ASSERT_EQ(hc::sha256(body.value()), release->sha256);
    // The part after the last slash, tavrolan-1.3.0.tar.gz, is kept because its ending tells
    // read_package which reader to use.
    const std::string name = release->url.substr(release->url.rfind('/') + 1);
    auto read = hu::read_package(body.value(), name, hu::PackageLimits{4096, 536870912});
    ASSERT_TRUE(read.ok()) << read.error().message;
    // The common folder must be found before the next line moves the list away. Here it is
    // tavrolan-1.3.0, so the program lands directly in the installation folder.
    const std::string top = hu::top_folder(read.value());
    auto files = hu::files_below(std::move(read).value(), top);
    ASSERT_TRUE(files.ok()) << files.error().message;
    const auto installed = hu::install_files(installation, files.value(), "1.2.0");
    ASSERT_TRUE(installed.ok()) << installed.error().message;

    tavro_test::TreeSnapshot after = tavro_test::snapshot_tree(installation.folder);
    // Whatever the installation keeps below .update is left out of the comparison, as is the entry
    // for the folder share itself, so that only the installed files count.
    std::erase_if(after, [](const auto& entry) { return entry.first.rfind(".update", 0) == 0; });
    after.erase("share");
    // A PackageFile carries just an executable flag, so the installed modes come down to 0755 with
    // it and 0644 without.
    const tavro_test::TreeSnapshot expected = {
        {"tavrolan", {fs::file_type::regular, "new program", 0755}},
        {"share/README", {fs::file_type::regular, "new readme", 0644}},
        {"share/tool", {fs::file_type::regular, "a tool", 0755}},
    };
    EXPECT_EQ(after, expected);

    const std::vector<tavro_test::SeenRequest> seen = {
        {"/update.toml", "Tavrolan/1.2.0"},
        {"/update.toml.sig", "Tavrolan/1.2.0"},
        {"/tavrolan-1.3.0.tar.gz", "Tavrolan/1.2.0"},
    };
    // Comparing the whole list shows that each file was requested once, in this order, with the
    // given user agent.
    EXPECT_EQ(server->requests(), seen);
}
