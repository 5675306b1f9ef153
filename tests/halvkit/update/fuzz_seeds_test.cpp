// The seed corpora of the update kit's fuzz targets come from the builders
// here. With TAVRO_WRITE_FUZZ_SEEDS=1 the test writes them into fuzz/corpus;
// otherwise it checks that the stored seeds still read as they were made to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halvkit/update/manifest.h"
#include "halvkit/update/package.h"
#include "tests/halvkit/update/test_keys.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/gzip_builder.h"
#include "tests/support/tar_builder.h"
#include "tools/halvwrite/zip_writer.h"

namespace fs = std::filesystem;
namespace hu = halvkit::update;

namespace {

using SeedBytes = std::vector<std::uint8_t>;

// RFC 8032, section 7.1, test 1: a published pair, never a release key.
const char kPublishedSeed[] = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";

// The name is more than a label: package_outcome passes it to read_package and picks the reader
// for the plain tar by it.
struct Seed {
    std::string name;
    SeedBytes bytes;
};

SeedBytes seed_bytes(std::string_view text) {
    return SeedBytes(text.begin(), text.end());
}

// The manifest target's input: the signature's line, then the manifest.
Seed signed_seed(std::string name, const std::string& manifest) {
    // The key comes from a constant, so the same manifest is signed with the same pair on each
    // run, and manifest_outcome can derive the matching public key. from_hex is dereferenced
    // unchecked, which holds only while the constant is 64 hex digits.
    const hu::KeyPair pair = hu::key_pair_from_seed(*hu::from_hex<32>(kPublishedSeed));
    // The signature covers the manifest alone, not its own line or the line break.
    // manifest_outcome cuts at the first line break to undo this.
    return {std::move(name), seed_bytes(tavro_test::signature_text(pair, manifest) + "\n" + manifest)};
}

std::vector<Seed> manifest_seeds() {
    // One digest is in lower case and the other in upper case, and both packages must be read.
    const std::string packages =
        "[linux-x86_64]\nurl = \"https://example.org/tavrolan-1.4.0.tar.gz\"\nsize = 4096\nsha256 = \"" +
        std::string(64, 'a') + "\"\n\n[macos]\nurl = \"https://example.org/Tavrolan-1.4.0.zip\"\nsize = 1\n" +
        "sha256 = \"" + std::string(64, 'F') + "\"\n";
    const std::string release = "format = 1\nversion = \"v1.4.0\"\nnotes = \"https://example.org/notes\"\n\n";
    // The byte order mark is part of the signed text, so a reader must check the signature before
    // dropping it. The last two manifests are signed properly too, so that the reading gets past
    // the signature and fails on the contents.
    return {
        signed_seed("signed", release + packages),
        signed_seed("signed_bom", "\xEF\xBB\xBF" + release + packages),
        signed_seed("format_2", "format = 2\nversion = \"2.0.0\"\n"),
        signed_seed("broken_package", release + "[linux]\nurl = \"https://example.org/p.tgz\"\nsize = 0\n"),
    };
}

std::vector<tavro_test::TarTestEntry> release_entries() {
    // Three ways of giving a path are covered: a PAX record, a GNU long name, and the prefix field
    // of the header, which is joined to the name with a slash. The first two paths are longer than
    // the 100 bytes of the name field, so the header says only "short" and the record has to win.
    tavro_test::TarTestEntry pax = tavro_test::tar_file_entry("short", "named by a PAX record");
    pax.pax = tavro_test::pax_record("path", "tavrolan-1.4.0/share/" + std::string(120, 'p') + ".txt");
    tavro_test::TarTestEntry gnu = tavro_test::tar_file_entry("short", "named by a GNU record");
    gnu.gnu_long_name = "tavrolan-1.4.0/share/" + std::string(110, 'g') + ".txt";
    tavro_test::TarTestEntry prefixed = tavro_test::tar_file_entry("libgame.so", "library", 0755);
    prefixed.prefix = "tavrolan-1.4.0/lib";
    // '5' is the tar type of a directory.
    return {tavro_test::tar_file_entry("tavrolan-1.4.0/", "", 0755, '5'),
            tavro_test::tar_file_entry("tavrolan-1.4.0/tavrolan", "program", 0755),
            tavro_test::tar_file_entry("tavrolan-1.4.0/release.toml", "platform = \"linux-x86_64\"\n"),
            pax,
            gnu,
            prefixed};
}

std::vector<Seed> package_seeds() {
    const SeedBytes tar = tavro_test::make_tar(release_entries());
    halvwrite::ZipArchiveEntry program;
    program.name = "Tavrolan/tavrolan";
    program.data = seed_bytes("program");
    // The upper 16 bits of a ZIP entry's external attributes hold the Unix mode: 0100755 is a
    // regular file that may be executed, and 040755 below is a directory.
    program.external = 0100755u << 16;
    halvwrite::ZipArchiveEntry folder;
    folder.name = "Tavrolan/share/";
    folder.method = 0;
    folder.external = 040755u << 16;
    halvwrite::ZipArchiveEntry text;
    text.name = "Tavrolan/share/README";
    text.data = seed_bytes(std::string(300, 'r'));
    // The plain tar and the gzip file hold the same archive.
    return {
        {"release.tar.gz", tavro_test::make_gzip(tar, {{}, "release.tar", {}, false})},
        {"release.tar", tar},
        {"release.zip", halvwrite::make_zip({{program, folder, text}})},
    };
}

// Writes the seeds, or reads the stored ones back for the comparison.
std::vector<Seed> stored(std::string_view target, const std::vector<Seed>& seeds) {
    // Keeps the order of the seeds, because the tests compare kept[i] with made[i].
    std::vector<Seed> found;
    for (const Seed& seed : seeds) {
        found.push_back({seed.name, tavro_test::kept_fuzz_seed(target, seed.name, seed.bytes)});
    }
    return found;
}

// What the manifest target sees of an input.
std::string manifest_outcome(const SeedBytes& input) {
    static const std::array<std::uint8_t, 32> key =
        hu::key_pair_from_seed(*hu::from_hex<32>(kPublishedSeed)).public_key;
    const std::string text(input.begin(), input.end());
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string::npos) return "no line";
    const auto r = hu::read_signed_manifest(tavro_test::bytes_of(std::string_view(text).substr(line_end + 1)),
                                            std::string_view(text).substr(0, line_end), std::span(&key, 1));
    // An error is an outcome like any other, so seeds made to fail can be compared by their
    // message.
    if (!r.ok()) return r.error().message;
    return hu::to_string(r.value().version) + " with " + std::to_string(r.value().packages.size()) +
           " packages";
}

std::string package_outcome(const Seed& seed) {
    // The plain tar goes straight to read_tar, past the choice by name that read_package makes for
    // the other two. Both ways use the same limits.
    const std::string name = seed.name == "release.tar" ? "" : seed.name;
    const auto r = name.empty() ? hu::read_tar(seed.bytes, {64, 4 << 20})
                                : hu::read_package(seed.bytes, name, {64, 4 << 20});
    if (!r.ok()) return r.error().message;
    std::string outcome;
    for (const hu::PackageFile& f : r.value()) {
        // Each file gives one line ending in a line break, for example a path, " (x) " and the
        // size for a program. The test below takes that line break as the sign of a successful
        // read.
        outcome += f.path + (f.executable ? " (x) " : " ") + std::to_string(f.bytes.size()) + "\n";
    }
    return outcome;
}

}  // namespace

TEST(FuzzSeeds, TheManifestSeedsReadAsMade) {
    const std::vector<Seed> made = manifest_seeds();
    const std::vector<Seed> kept = stored("fuzz_update_manifest", made);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].name);
        // Compares what is read and not the bytes, so a stored seed may differ from the built one
        // as long as it reads the same.
        EXPECT_EQ(manifest_outcome(kept[i].bytes), manifest_outcome(made[i].bytes));
    }
    // Fixed outcomes are needed besides the comparison, because two seeds that failed in the same
    // way would also be equal. The v of "v1.4.0" is gone from the version, and the byte order mark
    // makes no difference.
    EXPECT_EQ(manifest_outcome(made[0].bytes), "1.4.0 with 2 packages");
    EXPECT_EQ(manifest_outcome(made[1].bytes), "1.4.0 with 2 packages");
    EXPECT_EQ(manifest_outcome(made[2].bytes), "update manifest: format 2 (this program reads format 1)");
}

TEST(FuzzSeeds, ThePackageSeedsReadAsMade) {
    const std::vector<Seed> made = package_seeds();
    const std::vector<Seed> kept = stored("fuzz_update_package", made);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].name);
        EXPECT_EQ(package_outcome(kept[i]), package_outcome(made[i]));
        // Without this check two equal error messages would pass. A package with no files would
        // fail here too, as its outcome is empty.
        EXPECT_NE(package_outcome(made[i]).find('\n'), std::string::npos) << package_outcome(made[i]);
    }
}
