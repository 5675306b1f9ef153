#pragma once

#include <filesystem>
#include <string_view>

#include "halvkit/core/result.h"
#include "tools/halvwrite/output.h"

namespace halvwrite {

// The sample's content packages, as a user's mods folder holds them: the
// folder "harbour", the zip "banners.zip" (everything under one top folder,
// beside the resource folder one zip tool adds), which needs harbour, and the
// folder "lighthouse", which needs a package that is not there.
inline constexpr std::string_view kHarbourManifest =
    "name = \"Harbour\"\n"
    "version = \"1.0\"\n"
    "description = \"Quays and cranes for the sample's ports\"\n";
inline constexpr std::string_view kBannersManifest =
    "name = \"Banners\"\n"
    "version = \"2.1\"\n"
    "description = \"Flags over the harbour\"\n"
    "depends.harbour = \">=1.0\"\n";
inline constexpr std::string_view kLighthouseManifest =
    "name = \"Lighthouse\"\n"
    "version = \"0.3\"\n"
    "depends.tides = \">=2\"\n";

// The bytes of banners.zip.
Bytes sample_banners_zip();

// Writes the three packages into the mods folder, made when missing.
halvkit::core::Result<halvkit::core::Ok> write_sample_packages(const std::filesystem::path& mods);

}  // namespace halvwrite
