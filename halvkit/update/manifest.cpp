/*
 * Turns a signed update manifest into a Manifest value, or an error that names the first thing
 * wrong with it. The signed entry point checks the signature over the raw bytes and only then
 * hands the text to the parser. The parser splits it into tables: the unnamed one fills in the
 * release, and each named one becomes a package in file order. Field checks share one typed
 * lookup, and a half-filled manifest is dropped on error.
 */
#include "halvkit/update/manifest.h"

#include <optional>

#include "halvkit/core/data_file.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/update/hex.h"
#include "halvkit/update/signature.h"

namespace halvkit::update {

namespace hc = halvkit::core;

namespace {

hc::Error manifest_error(std::string_view what) {
    return hc::Error{hc::ErrorKind::damaged, "update manifest: " + std::string(what)};
}

// The value of the key when it is of the type asked for; any other type
// counts as missing.
template <typename T>
const T* value_of(const hc::DataTable& table, std::string_view key) {
    const hc::DataValue* value = table.find(key);
    // The pointer refers into the table, so it is usable only while the table lives.
    return value != nullptr ? std::get_if<T>(value) : nullptr;
}

// The table of the keys before any header: format, version and notes.
hc::Result<hc::Ok> read_release(const hc::DataTable& table, Manifest& manifest) {
    const std::int64_t* format = value_of<std::int64_t>(table, "format");
    if (format == nullptr) return manifest_error("no format");
    // Checked before the other fields, so a manifest of another format is reported as unsupported
    // even when its remaining keys would not pass.
    if (*format != 1) {
        return hc::Error{hc::ErrorKind::unsupported, "update manifest: format " + std::to_string(*format) +
                                                         " (this program reads format 1)"};
    }
    const std::string* version_text = value_of<std::string>(table, "version");
    const std::optional<Version> version =
        version_text != nullptr ? parse_version(*version_text) : std::optional<Version>{};
    if (!version) return manifest_error("no version, or not one of the form 1.2.3");
    manifest.version = *version;
    // The notes are optional, but a key that is present with the wrong type is an error. That is
    // why presence is tested apart from value_of, which gives null in both cases.
    if (table.find("notes") != nullptr) {
        const std::string* notes = value_of<std::string>(table, "notes");
        if (notes == nullptr || !is_https_address(*notes)) {
            return manifest_error("the notes are not an https address");
        }
        manifest.notes = *notes;
    }
    return hc::Ok{};
}

// A named table: one platform's package.
hc::Result<ManifestPackage> read_package_table(const hc::DataTable& table) {
    const std::string prefix = "[" + table.name + "]: ";
    const std::string* url = value_of<std::string>(table, "url");
    if (url == nullptr || !is_https_address(*url)) {
        return manifest_error(prefix + "the url is missing or not an https address");
    }
    const std::int64_t* size = value_of<std::int64_t>(table, "size");
    // The value is signed, so zero and negatives are refused here; the cast below would turn -1
    // into 2^64 - 1.
    if (size == nullptr || *size <= 0) return manifest_error(prefix + "the size is missing");
    const std::string* sha256 = value_of<std::string>(table, "sha256");
    const auto digest = sha256 != nullptr ? from_hex<32>(*sha256) : std::nullopt;
    if (!digest) return manifest_error(prefix + "the sha256 is missing or not 64 hexadecimal digits");
    return ManifestPackage{table.name, *url, static_cast<std::uint64_t>(*size), *digest};
}

}  // namespace

bool is_https_address(std::string_view text) {
    constexpr std::string_view kScheme = "https://";
    if (text.size() <= kScheme.size() || text.substr(0, kScheme.size()) != kScheme) return false;
    for (const char c : text) {
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '<' || c == '>') return false;
    }
    return true;
}

const ManifestPackage* Manifest::package(std::string_view platform) const {
    for (const ManifestPackage& p : packages) {
        // With two tables for one platform the earlier wins. The pointer is into `packages` and
        // dangles once that vector grows or the manifest is gone.
        if (p.platform == platform) return &p;
    }
    return nullptr;
}

hc::Result<Manifest> parse_manifest(std::string_view text) {
    auto tables = hc::parse_data_file(text);
    if (!tables.ok()) return manifest_error(tables.error().message);
    if (tables.value().empty()) return manifest_error("no format");
    Manifest manifest;
    bool release_read = false;
    for (const hc::DataTable& table : tables.value()) {
        if (table.name.empty()) {
            HALVKIT_TRY(std::ignore, read_release(table, manifest));
            release_read = true;
        } else {
            HALVKIT_TRY(ManifestPackage package, read_package_table(table));
            manifest.packages.push_back(std::move(package));
        }
    }
    // Package tables alone are not enough: without the unnamed table no format number was checked.
    if (!release_read) return manifest_error("no format");
    return manifest;
}

hc::Result<Manifest> read_signed_manifest(std::span<const std::uint8_t> manifest, std::string_view signature,
                                          std::span<const std::array<std::uint8_t, 32>> keys) {
    const auto signature_bytes = from_hex<64>(signature);
    if (!signature_bytes) return manifest_error("the signature is not 128 hexadecimal digits");
    bool verified = false;
    // With an empty key list nothing can verify, so the manifest is refused.
    for (const auto& key : keys) {
        if (verify_signature(*signature_bytes, key, manifest)) {
            verified = true;
            break;
        }
    }
    if (!verified) return manifest_error("the signature does not match");
    // A view over the same bytes that were verified. A byte order mark is skipped only now,
    // because the signature covers it too.
    const std::string_view text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
    return parse_manifest(hc::skip_utf8_bom(text));
}

}  // namespace halvkit::update
