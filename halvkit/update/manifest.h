#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"
#include "halvkit/update/version.h"

namespace halvkit::update {

// One platform's update package as the manifest describes it.
struct ManifestPackage {
    std::string platform;  // the name of its table
    std::string url;       // an https address
    std::uint64_t size = 0;
    std::array<std::uint8_t, 32> sha256{};
};

// The release that update.toml describes.
struct Manifest {
    Version version;
    std::string notes;  // the release notes' https address, or empty
    std::vector<ManifestPackage> packages;

    // The first package of exactly this platform name, or null.
    const ManifestPackage* package(std::string_view platform) const;
};

// An https address with nothing in it that could end or break out of a
// quoted address: what the manifest's addresses must be, and what the
// program hands to the browser.
bool is_https_address(std::string_view text);

// The manifest text's release and package tables, each field checked for its
// form. Kind unsupported for a foreign format number, damaged for the rest.
core::Result<Manifest> parse_manifest(std::string_view text);

// The manifest as fetched, accepted only when the hexadecimal signature text
// verifies over its exact bytes with one of the keys (tried in order).
core::Result<Manifest> read_signed_manifest(std::span<const std::uint8_t> manifest,
                                            std::string_view signature,
                                            std::span<const std::array<std::uint8_t, 32>> keys);

}  // namespace halvkit::update
