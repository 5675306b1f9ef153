#pragma once

// Releases as the updater's tests make them: packages written in code, their
// manifests signed with a key pair made for the test, and an installed copy
// of the older version to update.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/checksums.h"
#include "halvkit/update/hex.h"
#include "halvkit/update/http_client.h"
#include "halvkit/update/signature.h"
#include "tests/halvkit/update/test_keys.h"
#include "tests/support/gzip_builder.h"
#include "tests/support/tar_builder.h"
#include "tests/support/tree_snapshot.h"
#include "tools/halvwrite/zip_writer.h"

namespace tavro_test {

inline constexpr char kReleasePlatform[] = "linux-x86_64";

inline std::string text_of(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The system's client, trusting the test's own authority.
class TrustingClient : public halvkit::update::HttpClient {
public:
    TrustingClient(std::unique_ptr<halvkit::update::HttpClient> inner, std::filesystem::path ca)
        : inner_(std::move(inner)), ca_(std::move(ca)) {}
    halvkit::core::Result<std::vector<std::uint8_t>> get(
        const halvkit::update::HttpRequest& request) override {
        halvkit::update::HttpRequest trusting = request;
        trusting.ca_file = ca_;
        return inner_->get(trusting);
    }

private:
    std::unique_ptr<halvkit::update::HttpClient> inner_;
    std::filesystem::path ca_;
};

// A maker of such clients, as the updater's configuration takes it.
inline auto trusting_http_maker(std::filesystem::path ca) {
    return [ca = std::move(ca)]() -> halvkit::core::Result<std::unique_ptr<halvkit::update::HttpClient>> {
        auto made = halvkit::update::system_http_client();
        if (!made.ok()) return made.error();
        return std::unique_ptr<halvkit::update::HttpClient>(
            std::make_unique<TrustingClient>(std::move(made).value(), ca));
    };
}

// The newer version's files below one top folder, as a .tar.gz.
inline std::vector<std::uint8_t> release_tar_gz(std::string_view top = "tavrolan-1.3.0") {
    const std::string t(top);
    return make_gzip(make_tar({
        tar_file_entry(t + "/", "", 0755, '5'),
        tar_file_entry(t + "/tavrolan", "new program", 0755),
        tar_file_entry(t + "/share/README", "new readme", 0644),
        tar_file_entry(t + "/share/NEWS", "what is new", 0644),
    }));
}

// The same files as a .zip.
inline std::vector<std::uint8_t> release_zip() {
    return halvwrite::make_zip(halvwrite::ZipArchive({
        halvwrite::zip_file("tavrolan-1.3.0/tavrolan", "new program", 0100755),
        halvwrite::zip_file("tavrolan-1.3.0/share/README", "new readme"),
        halvwrite::zip_file("tavrolan-1.3.0/share/NEWS", "what is new"),
    }));
}

struct ReleaseManifest {
    std::string version = "1.3.0";
    std::string url;
    std::span<const std::uint8_t> package;
    std::string platform = kReleasePlatform;
    int format = 1;
    std::string notes = "https://example.org/notes/1.3.0";
};

inline std::string manifest_text(const ReleaseManifest& m) {
    return "format = " + std::to_string(m.format) + "\nversion = \"" + m.version + "\"\nnotes = \"" +
           m.notes + "\"\n\n[" + m.platform + "]\nurl = \"" + m.url +
           "\"\nsize = " + std::to_string(m.package.size()) + "\nsha256 = \"" +
           halvkit::update::to_hex(halvkit::core::sha256(m.package)) + "\"\n";
}

inline void put_file(const std::filesystem::path& path, std::string_view text, unsigned mode = 0644) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, std::filesystem::perms(mode));
}

// The installed older version, updated file by file.
inline void put_old_copy(const std::filesystem::path& folder) {
    put_file(folder / "tavrolan", "old program", 0755);
    put_file(folder / "share/README", "old readme");
    put_file(folder / "release.toml", "platform = \"linux-x86_64\"\n");
}

// The folder after the newer version of the packages above went in.
inline TreeSnapshot updated_copy(const TreeSnapshot& before) {
    TreeSnapshot after = before;
    after["tavrolan"] = {std::filesystem::file_type::regular, "new program", 0755};
    after["share/README"] = {std::filesystem::file_type::regular, "new readme", 0644};
    after["share/NEWS"] = {std::filesystem::file_type::regular, "what is new", 0644};
    return after;
}

// The snapshot without the staging folder's entries.
inline TreeSnapshot without_staging(TreeSnapshot tree, std::string_view staging = ".update") {
    std::erase_if(tree, [&](const auto& entry) { return entry.first.rfind(staging, 0) == 0; });
    return tree;
}

}  // namespace tavro_test
