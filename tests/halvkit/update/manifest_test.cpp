/*
 * Checks how the text of an update manifest becomes a release with its packages, and when it is
 * refused. Refusal cases stand in tables that run through one shared helper, while small text
 * builders supply a valid head so that the lines under test decide the outcome. The signature
 * tests draw fresh key pairs, sign a text and pass bytes, signature and key list to
 * read_signed_manifest, which parses what it has verified. Errors are compared by kind and by
 * message, since several different faults share the kind damaged.
 */
#include "halvkit/update/manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/halvkit/update/test_keys.h"

namespace hc = halvkit::core;
namespace hu = halvkit::update;
using tavro_test::bytes_of;
using tavro_test::signature_text;

namespace {

// Sixty-four hexadecimal digits decode to 32 bytes, here 0xaa throughout. Keep this above the
// strings built from it: objects at namespace scope in one file are initialized in the order of
// their definitions.
const std::string kManifestDigest(64, 'a');

// Besides plain values this holds two things the parser must tolerate: a digest in upper-case
// digits and an unknown key, extra. The signature test searches for 12345 and alters it, so the
// size must remain the first place where those digits occur.
const std::string kGoodManifest =
    "format = 1\nversion = \"v1.4.2\"\nnotes = \"https://example.org/notes\"\n\n"
    "[linux-x86_64]\nurl = \"https://example.org/tavrolan-1.4.2.tar.gz\"\nsize = 12345\n"
    "sha256 = \"" +
    kManifestDigest +
    "\"\n\n"
    "[macos]\nurl = \"https://example.org/Tavrolan-1.4.2.zip\"\nsize = 9\nsha256 = \"" +
    std::string(64, 'B') + "\"\nextra = \"ignored\"\n";

// The message is compared in full, so a change of wording in the parser has to be repeated in the
// tables.
struct ManifestRefusal {
    std::string what;
    std::string text;
    hc::ErrorKind kind;
    std::string message;
};

// ASSERT_FALSE returns from this helper at the first text that is wrongly accepted, before error()
// is asked of a successful result. The cases after it then do not run, and the trace names the one
// that failed.
void expect_manifest_refused(const std::vector<ManifestRefusal>& cases) {
    for (const ManifestRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = hu::parse_manifest(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
    }
}

// The head ends in a line break, so the rest may start with a release field such as notes or with
// a table header. Release fields have to come before the first table.
std::string release_text(std::string_view rest) {
    return "format = 1\nversion = \"1.0.0\"\n" + std::string(rest);
}

// The table name used here is the [linux] that appears in the expected package messages.
std::string package_text(std::string_view lines) {
    return release_text("[linux]\n" + std::string(lines));
}

// Both pieces end in a line break, so a case can leave one out or swap it for a broken line
// without touching the others.
const std::string kPackageUrl = "url = \"https://example.org/p.tgz\"\n";
const std::string kPackageSha = "sha256 = \"" + kManifestDigest + "\"\n";

}  // namespace

TEST(Manifest, ReadsTheReleaseAndItsPackagesInFileOrder) {
    const auto r = hu::parse_manifest(kGoodManifest);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const hu::Manifest& m = r.value();
    EXPECT_EQ(m.version, (hu::Version{1, 4, 2}));
    EXPECT_EQ(hu::to_string(m.version), "1.4.2");
    EXPECT_EQ(m.notes, "https://example.org/notes");
    ASSERT_EQ(m.packages.size(), 2u);
    EXPECT_EQ(m.packages[0].platform, "linux-x86_64");
    EXPECT_EQ(m.packages[0].url, "https://example.org/tavrolan-1.4.2.tar.gz");
    EXPECT_EQ(m.packages[0].size, 12345u);
    EXPECT_EQ(m.packages[0].sha256, *hu::from_hex<32>(kManifestDigest));
    EXPECT_EQ(m.packages[1].platform, "macos");
    // The manifest spells this digest with upper-case B, so equality here shows that digits are
    // compared as decoded bytes, not as text.
    EXPECT_EQ(m.packages[1].sha256, *hu::from_hex<32>(std::string(64, 'b')));

    // The lookup returns a pointer into the manifest's own list, not a copy, so it is good only
    // while the manifest lives. An unknown name gives null, and upper and lower case differ.
    EXPECT_EQ(m.package("macos"), &m.packages[1]);
    EXPECT_EQ(m.package("MacOS"), nullptr);
    EXPECT_EQ(m.package("windows"), nullptr);
    EXPECT_EQ(m.package(""), nullptr);
}

TEST(Manifest, ReleaseFieldsMustHaveTheirForm) {
    const std::string no_format = "update manifest: no format";
    const std::string no_version = "update manifest: no version, or not one of the form 1.2.3";
    const std::string bad_notes = "update manifest: the notes are not an https address";
    const auto damaged = hc::ErrorKind::damaged;
    // The format is judged before the version: format -1 comes without a version and is still
    // reported as unsupported, not as damaged. A format of the wrong type counts as none at all.
    expect_manifest_refused({
        {"empty", "", damaged, no_format},
        {"only comments", "# nothing\n", damaged, no_format},
        {"only package tables", "[linux]\n" + kPackageUrl + "size = 1\n" + kPackageSha, damaged, no_format},
        {"format as a string", "format = \"1\"\nversion = \"1.0.0\"\n", damaged, no_format},
        {"no format", "version = \"1.0.0\"\n", damaged, no_format},
        {"format 2", "format = 2\nversion = \"1.0.0\"\n", hc::ErrorKind::unsupported,
         "update manifest: format 2 (this program reads format 1)"},
        {"format -1", "format = -1\n", hc::ErrorKind::unsupported,
         "update manifest: format -1 (this program reads format 1)"},
        {"no version", "format = 1\n", damaged, no_version},
        {"version as a number", "format = 1\nversion = 1\n", damaged, no_version},
        {"two numbers", "format = 1\nversion = \"1.2\"\n", damaged, no_version},
        {"seven digits", "format = 1\nversion = \"1234567.0.0\"\n", damaged, no_version},
        {"plain http notes", release_text("notes = \"http://example.org/notes\"\n"), damaged, bad_notes},
        {"notes with a space", release_text("notes = \"https://example.org/the notes\"\n"), damaged,
         bad_notes},
        {"the scheme alone", release_text("notes = \"https://\"\n"), damaged, bad_notes},
        {"upper-case scheme", release_text("notes = \"HTTPS://example.org\"\n"), damaged, bad_notes},
        {"a quote", release_text("notes = \"https://example.org/\\\"x\"\n"), damaged, bad_notes},
        {"an angle bracket", release_text("notes = \"https://example.org/<x>\"\n"), damaged, bad_notes},
        {"a tab", release_text("notes = \"https://example.org/\\tx\"\n"), damaged, bad_notes},
        {"notes as a boolean", release_text("notes = true\n"), damaged, bad_notes},
    });
}

TEST(Manifest, ParserErrorsKeepTheirLineAndPrefix) {
    const auto r = hu::parse_manifest("format = 1\nversion = 1.0.0\n");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the parser's own wording open.
    EXPECT_EQ(r.error().message.rfind("update manifest: line 2", 0), 0u) << r.error().message;
    // The second [linux] header repeats a table name, which is refused with a line number instead
    // of being merged or replacing the first.
    const auto twice = hu::parse_manifest(release_text("[linux]\n" + kPackageUrl + "[linux]\n"));
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().message.rfind("update manifest: line ", 0), 0u) << twice.error().message;
}

TEST(Manifest, PackageFieldsMustHaveTheirForm) {
    const std::string url = "update manifest: [linux]: the url is missing or not an https address";
    const std::string size = "update manifest: [linux]: the size is missing";
    const std::string sha = "update manifest: [linux]: the sha256 is missing or not 64 hexadecimal digits";
    const auto damaged = hc::ErrorKind::damaged;
    // Fields are judged in the order url, size, sha256, so a package lacking both url and size is
    // reported for its url. In the last case nothing stands above the table, yet the url is
    // reported and not a missing format: the package's fields are judged first.
    expect_manifest_refused({
        {"no url and no size", package_text(kPackageSha), damaged, url},
        {"an http url", package_text("url = \"http://example.org/p.tgz\"\nsize = 1\n" + kPackageSha), damaged,
         url},
        {"a url as a number", package_text("url = 5\nsize = 1\n" + kPackageSha), damaged, url},
        {"size 0", package_text(kPackageUrl + "size = 0\n" + kPackageSha), damaged, size},
        {"a negative size", package_text(kPackageUrl + "size = -5\n" + kPackageSha), damaged, size},
        {"size as a string", package_text(kPackageUrl + "size = \"5\"\n" + kPackageSha), damaged, size},
        {"no sha256", package_text(kPackageUrl + "size = 5\n"), damaged, sha},
        {"63 digits", package_text(kPackageUrl + "size = 5\nsha256 = \"" + std::string(63, 'a') + "\"\n"),
         damaged, sha},
        {"not hexadecimal",
         package_text(kPackageUrl + "size = 5\nsha256 = \"" + std::string(64, 'x') + "\"\n"), damaged, sha},
        {"a broken package before the release", "[linux]\nsize = 1\nformat = 1\nversion = \"1.0.0\"\n",
         damaged, url},
    });
    // A release without packages is valid.
    const auto bare = hu::parse_manifest(release_text(""));
    // Absent notes are no error and read as an empty string, unlike notes that are present in a
    // wrong form.
    ASSERT_TRUE(bare.ok()) << bare.error().message;
    EXPECT_TRUE(bare.value().packages.empty());
    EXPECT_TRUE(bare.value().notes.empty());
}

TEST(Manifest, OnlyAGoodSignatureOfOneOfTheKeysIsAccepted) {
    const hu::KeyPair first = tavro_test::random_key_pair();
    const hu::KeyPair second = tavro_test::random_key_pair();
    const hu::KeyPair stranger = tavro_test::random_key_pair();
    const std::vector<std::array<std::uint8_t, 32>> keys = {first.public_key, second.public_key};
    // Signing with the second key shows that the search goes on after the first key fails to
    // match.
    const std::string by_second = signature_text(second, kGoodManifest);

    const auto accepted = hu::read_signed_manifest(bytes_of(kGoodManifest), by_second, keys);
    ASSERT_TRUE(accepted.ok()) << accepted.error().message;
    EXPECT_EQ(accepted.value().packages.size(), 2u);

    std::string upper = by_second;
    // The lambda takes unsigned char because toupper is undefined for negative values other than
    // EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    // A line break after the digits is tolerated, as a signature file usually ends in one, while
    // an extra digit is refused below.
    EXPECT_TRUE(hu::read_signed_manifest(bytes_of(kGoodManifest), by_second + "\n", keys).ok());
    EXPECT_TRUE(hu::read_signed_manifest(bytes_of(kGoodManifest), upper, keys).ok());

    const std::string no_match = "update manifest: the signature does not match";
    const std::string not_hex = "update manifest: the signature is not 128 hexadecimal digits";
    std::string changed = kGoodManifest;
    // The size turns from 12345 into 22345. The text still parses as a manifest, so only the
    // signature can refuse it.
    changed[changed.find("12345")] = '2';
    const struct {
        std::string what;
        std::string manifest;
        std::string signature;
        std::vector<std::array<std::uint8_t, 32>> keys;
        std::string message;
    } refused[] = {
        {"a key not in the list", kGoodManifest, signature_text(stranger, kGoodManifest), keys, no_match},
        {"no keys", kGoodManifest, by_second, {}, no_match},
        {"a changed manifest", changed, by_second, keys, no_match},
        {"127 digits", kGoodManifest, by_second.substr(1), keys, not_hex},
        {"129 digits", kGoodManifest, by_second + "0", keys, not_hex},
        {"no signature", kGoodManifest, "", keys, not_hex},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // An empty key list matches nothing, so it refuses even a genuine signature.
        const auto r = hu::read_signed_manifest(bytes_of(c.manifest), c.signature, c.keys);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST(Manifest, TheByteOrderMarkIsSignedAndDroppedBeforeParsing) {
    const hu::KeyPair pair = tavro_test::random_key_pair();
    const std::array<std::uint8_t, 32> keys[] = {pair.public_key};
    // These three bytes are the UTF-8 byte order mark. The signature covers the file as stored, so
    // they may be dropped only after it has been checked.
    const std::string marked = "\xEF\xBB\xBF" + kGoodManifest;
    const auto r = hu::read_signed_manifest(bytes_of(marked), signature_text(pair, marked), keys);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r.value().version, (hu::Version{1, 4, 2}));
    // A signature of the text without the mark does not cover the file.
    const auto unmarked =
        hu::read_signed_manifest(bytes_of(marked), signature_text(pair, kGoodManifest), keys);
    ASSERT_FALSE(unmarked.ok());
    EXPECT_EQ(unmarked.error().message, "update manifest: the signature does not match");
}

TEST(Manifest, AForeignFormatIsUnsupportedEvenWhenSigned) {
    const hu::KeyPair pair = tavro_test::random_key_pair();
    const std::array<std::uint8_t, 32> keys[] = {pair.public_key};
    const std::string text = "format = 2\nversion = \"9.0.0\"\n";
    // The signature is good here, so the parser's error must come through with its own kind. A
    // caller can then tell a release meant for a newer program from a damaged one.
    const auto r = hu::read_signed_manifest(bytes_of(text), signature_text(pair, text), keys);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::unsupported);
    EXPECT_EQ(r.error().message, "update manifest: format 2 (this program reads format 1)");
}
