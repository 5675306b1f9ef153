/*
 * Tries arbitrary input on the update manifest reader and its helpers, and aborts when something
 * they accepted breaks a rule. The input is split at its first line feed and the manifest read
 * twice, once with its signature checked against one key and once without, so the parser is
 * reached even when the signature fails. Versions and hex digests are then parsed from the raw
 * input and must survive being written and read again.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "halvkit/update/hex.h"
#include "halvkit/update/manifest.h"
#include "halvkit/update/version.h"

namespace {

namespace hu = halvkit::update;

// The published key of RFC 8032, section 7.1, test 1; the stored seeds are
// signed with its pair.
constexpr std::string_view kSeedKey = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

// The address rule, written out again as the check of what was accepted.
bool is_plain_https(std::string_view text) {
    if (text.size() <= 8 || text.substr(0, 8) != "https://") return false;
    return text.find_first_of(std::string_view("\t\n\r \"<>", 7)) == std::string_view::npos;
}

void check_accepted(const hu::Manifest& manifest) {
    if (!manifest.notes.empty() && !is_plain_https(manifest.notes)) std::abort();
    for (const hu::ManifestPackage& p : manifest.packages) {
        if (!is_plain_https(p.url) || p.size == 0 || p.platform.empty()) std::abort();
        // Only a hit is demanded, not this very entry, so two packages for one platform would
        // pass.
        if (manifest.package(p.platform) == nullptr) std::abort();
    }
    if (hu::parse_version(hu::to_string(manifest.version)) != manifest.version) std::abort();
}

}  // namespace

// The input's first line is the signature's text, the rest the manifest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint8_t, 32> key = *hu::from_hex<32>(kSeedKey);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.find('\n');
    const std::string_view signature = input.substr(0, line_end);
    // Without a line feed the manifest is empty; npos + 1 would wrap to 0 and hand over the whole
    // input instead.
    const std::string_view manifest =
        line_end == std::string_view::npos ? std::string_view{} : input.substr(line_end + 1);
    const std::span<const std::uint8_t> manifest_bytes(reinterpret_cast<const std::uint8_t*>(manifest.data()),
                                                       manifest.size());

    auto signed_manifest = hu::read_signed_manifest(manifest_bytes, signature, std::span(&key, 1));
    if (signed_manifest.ok()) check_accepted(signed_manifest.value());
    auto parsed = hu::parse_manifest(manifest);
    if (parsed.ok()) check_accepted(parsed.value());

    if (const auto version = hu::parse_version(input)) {
        if (hu::parse_version(hu::to_string(*version)) != version) std::abort();
    }
    if (const auto digest = hu::from_hex<32>(input)) {
        if (hu::from_hex<32>(hu::to_hex(*digest)) != digest) std::abort();
    }
    if (const auto signature_bytes = hu::from_hex<64>(signature)) {
        if (hu::to_hex(*signature_bytes).size() != 128) std::abort();
    }
    return 0;
}
