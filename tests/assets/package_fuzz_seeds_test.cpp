// The seed corpora of the manifest and zip package fuzz targets come from the
// builders here. With TAVRO_WRITE_FUZZ_SEEDS=1 the test writes them into
// fuzz/corpus; otherwise it checks that the stored seeds still read as they
// were made to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/mod_package.h"
#include "assets/zip_packages.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/halvwrite/sample_packages.h"
#include "tools/halvwrite/zip_writer.h"

namespace {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
using SeedBytes = std::vector<std::uint8_t>;

struct PackageSeed {
    std::string name;
    SeedBytes bytes;
};

SeedBytes seed_text(std::string_view text) {
    return SeedBytes(text.begin(), text.end());
}

std::vector<PackageSeed> manifest_seeds() {
    using namespace std::string_literals;
    return {
        {"harbour", seed_text(halvwrite::kHarbourManifest)},
        {"banners", seed_text(halvwrite::kBannersManifest)},
        {"lighthouse", seed_text(halvwrite::kLighthouseManifest)},
        {"bad_entries",
         seed_text("name = 5\nversion = \"1.2.3.4.5\"\ndepends.pack = \"\"\nafter.x = false\nafter.y = true\n"
                   "depends.\"\" = \"1\"\ncolour = \"red\"\n[extra]\nkey = 1\n")},
        {"twice", seed_text("name = \"a\"\nname = \"b\"\n")},
        {"version_and_requirement", seed_text("1.9.9\0>=1.2, <2"s)},
        {"numbers_not_text", seed_text("1.10\0 > 1.9 "s)},
    };
}

std::vector<PackageSeed> zip_seeds() {
    using halvwrite::make_zip;
    using halvwrite::zip_file;
    return {
        {"banners.zip", halvwrite::sample_banners_zip()},
        {"top_folder.zip",
         make_zip({{halvwrite::zip_folder("roads/"), zip_file("roads/mod.toml", "version = \"1\"\n"),
                    zip_file("roads/images/a.png", "png")}})},
        {"macosx.zip",
         make_zip({{zip_file("__MACOSX/._a", "fork"), zip_file("a/x", "1"), zip_file("b/y", "2")}})},
        {"traversal.zip", make_zip({{zip_file("mod.toml", ""), zip_file("../../x", "out")}})},
        {"link.zip", make_zip({{zip_file("mod.toml", ""), zip_file("link", "/etc", 0120777)}})},
    };
}

// Writes the seeds, or reads the stored ones back for the comparison.
std::vector<PackageSeed> kept(std::string_view target, const std::vector<PackageSeed>& seeds) {
    std::vector<PackageSeed> found;
    for (const PackageSeed& seed : seeds) {
        found.push_back({seed.name, tavro_test::kept_fuzz_seed(target, seed.name, seed.bytes)});
    }
    return found;
}

std::string manifest_outcome(const SeedBytes& bytes) {
    ta::ModPackage package;
    package.id = "pack";
    package.name = "pack";
    std::vector<std::string> warnings;
    const auto read = ta::read_manifest(
        package, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), warnings);
    if (!read.ok()) return read.error().message;
    return package.name + " " + package.version + ", " + std::to_string(package.depends.size()) + " needs, " +
           std::to_string(warnings.size()) + " warnings";
}

std::string zip_outcome(const SeedBytes& bytes) {
    const auto read = ta::zip_package_files("pack", bytes);
    if (!read.ok()) return read.error().message;
    std::string outcome;
    for (const ta::PackageFile& f : read.value().files) outcome += f.path + " ";
    return outcome;
}

TEST(PackageFuzzSeeds, TheManifestSeedsReadAsMade) {
    const std::vector<PackageSeed> made = manifest_seeds();
    const std::vector<PackageSeed> stored = kept("fuzz_manifest", made);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].name);
        EXPECT_EQ(manifest_outcome(stored[i].bytes), manifest_outcome(made[i].bytes));
    }
    EXPECT_EQ(manifest_outcome(made[1].bytes), "Banners 2.1, 1 needs, 0 warnings");
    EXPECT_EQ(manifest_outcome(made[3].bytes), "pack , 0 needs, 6 warnings");
}

TEST(PackageFuzzSeeds, TheZipSeedsReadAsMade) {
    const std::vector<PackageSeed> made = zip_seeds();
    const std::vector<PackageSeed> stored = kept("fuzz_zip_package", made);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].name);
        EXPECT_EQ(zip_outcome(stored[i].bytes), zip_outcome(made[i].bytes));
    }
    EXPECT_EQ(zip_outcome(made[0].bytes), "mod.toml readme.txt ");
    EXPECT_EQ(zip_outcome(made[2].bytes), "a/x b/y ");
    EXPECT_EQ(zip_outcome(made[4].bytes),
              "pack.zip: \"link\" is a link or a special file, not a file of the package");
}

}  // namespace
