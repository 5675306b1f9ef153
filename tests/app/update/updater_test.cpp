// The update worker through a fake HTTPS client: every way a check or an
// install can end, what it asks the endpoint, and what it leaves on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/update/updater.h"
#include "halvkit/update/installation.h"
#include "tests/app/update/release_fixture.h"
#include "tests/support/fake_http.h"
#include "tests/support/temp_folder.h"

namespace updater_test {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hu = halvkit::update;
using tavro::app::Updater;
using tavro::app::UpdateTarget;
using Phase = Updater::Phase;
using Problem = Updater::Problem;

const std::string kManifestUrl = "https://example.org/releases/latest/download/update.toml";
// Built from kManifestUrl, so it has to stay below it: globals of one file are initialised in the
// order they are written.
const std::string kSignatureUrl = kManifestUrl + ".sig";
const std::string kPackageUrl = "https://example.org/releases/download/tavrolan-1.3.0.tar.gz";

// An installed 1.2.0 that updates itself, and the endpoint it asks.
struct Rig {
    tavro_test::TempFolder temp{"updater"};
    fs::path folder = temp.path / "tavrolan";
    // Shared with the client that the updater makes, so a test can change answers, open the gate
    // and read the requests while the updater is in use.
    std::shared_ptr<tavro_test::FakeHttp> http = std::make_shared<tavro_test::FakeHttp>();
    hu::KeyPair key = tavro_test::random_key_pair();
    std::vector<std::uint8_t> package = tavro_test::release_tar_gz();

    Rig() { tavro_test::put_old_copy(folder); }

    // `version` is the version the running program claims to be, which the updater compares with
    // the release.
    Updater::Config config(std::string version = "1.2.0") const {
        Updater::Config config;
        config.version = std::move(version);
        config.target.kind = UpdateTarget::Kind::updates_itself;
        config.target.platform = tavro_test::kReleasePlatform;
        config.target.installation = {folder, folder / ".update", false};
        config.target.restart_program = folder / "tavrolan";
        config.manifest_url = kManifestUrl;
        config.signature_url = kSignatureUrl;
        // The release key comes second, after one that signed nothing, so each check that succeeds
        // also shows that a signature is tried against more than the first key.
        config.keys = {tavro_test::random_key_pair().public_key, key.public_key};
        config.http = tavro_test::fake_http_maker(http);
        return config;
    }

    // The manifest and its signature (by `signer`, else the release key).
    void serve(tavro_test::ReleaseManifest manifest = {}, const hu::KeyPair* signer = nullptr) const {
        // Only fields left empty are filled in, so a case can bring its own URL or package.
        if (manifest.url.empty()) manifest.url = kPackageUrl;
        // The manifest describes `package` as it is at this moment. A change made before serve is
        // signed along with it; a change made afterwards gives a package that does not match.
        if (manifest.package.empty()) manifest.package = package;
        const std::string text = tavro_test::manifest_text(manifest);
        http->answer(kManifestUrl, text);
        http->answer(kSignatureUrl, tavro_test::signature_text(signer != nullptr ? *signer : key, text));
    }
    // With `held` set, the answer waits at the gate until open_gate is called or the transfer is
    // cancelled.
    void serve_package(bool held = false) const { http->answer(kPackageUrl, package, held); }
};

// The status once the worker is done.
Updater::Status settled(const Updater& updater) {
    // The limit turns a stuck worker into a failed phase check instead of an endless wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (updater.busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return updater.status();
}

Updater::Status checked(Updater& updater, bool automatic = false) {
    updater.check(automatic);
    return settled(updater);
}

// When the updater ignores the install, the worker is not busy and the unchanged status comes back
// at once. Tests use this to show that nothing was started.
Updater::Status installed(Updater& updater) {
    updater.install();
    return settled(updater);
}

struct ProblemCase {
    const char* name;
    // Runs before the updater is built, so it can change both the answers and the configuration.
    std::function<void(Rig&, Updater::Config&)> setup;
    bool install;  // the failure comes in the install, after a check that found the release
    Problem problem;
    // Looked for as a part of the log, so it may be just the start of a line. An ending \n pins
    // the end of the line as well.
    std::string log;  // a line of the log
};

TEST(Updater, EveryFailureEndsInItsProblemWithTheInstallationUntouched) {
    const auto offline = [](const std::string& url) {
        // The URL is captured by value, because the returned function is called long after the
        // argument is gone.
        return [url](Rig& rig, Updater::Config&) {
            rig.serve();
            rig.serve_package();
            // Comes after serve, so it replaces the good answer for this one URL and leaves the
            // others working.
            rig.http->fail(url, hc::ErrorKind::io, "http: cannot connect to example.org");
        };
    };
    const std::vector<ProblemCase> cases = {
        {"manifest io", offline(kManifestUrl), false, Problem::offline,
         "update: http: cannot connect to example.org"},
        {"manifest 404", [](Rig&, Updater::Config&) {}, false, Problem::no_release,
         "update: http: 404 for " + kManifestUrl},
        {"manifest over its limit",
         [](Rig& rig, Updater::Config&) {
             rig.serve();
             // One byte more than the 65536 that the updater allows for a manifest.
             rig.http->answer(kManifestUrl, std::string(65537, '#'));
         },
         false, Problem::no_release, "update: http: " + kManifestUrl + " is too large"},
        {"signature io", offline(kSignatureUrl), false, Problem::offline,
         "update: http: cannot connect to example.org"},
        {"signature 404",
         [](Rig& rig, Updater::Config&) {
             rig.serve();
             // A missing signature means the release cannot be shown to be genuine, while a
             // connection that fails on the same URL counts as offline.
             rig.http->fail(kSignatureUrl, hc::ErrorKind::not_found, "http: 404 for the signature");
         },
         false, Problem::not_genuine, "update: http: 404 for the signature"},
        {"another key",
         [](Rig& rig, Updater::Config&) {
             // The signature is well formed and fits the text, but its key is not among those in
             // the configuration.
             const hu::KeyPair stranger = tavro_test::random_key_pair();
             rig.serve({}, &stranger);
         },
         false, Problem::not_genuine, "update: update manifest: the signature does not match"},
        {"format 2",
         [](Rig& rig, Updater::Config&) {
             tavro_test::ReleaseManifest manifest;
             // Signed with the release key, so the format number is the only reason to refuse it.
             manifest.format = 2;
             rig.serve(manifest);
         },
         false, Problem::newer_format, "update: update manifest: format 2"},
        {"no package for the platform",
         [](Rig& rig, Updater::Config&) {
             tavro_test::ReleaseManifest manifest;
             // The check still ends in available: a missing package for the platform comes to
             // light only when the install looks for one.
             manifest.platform = "macos-arm64";
             rig.serve(manifest);
         },
         true, Problem::no_package, "update: the release has no package for linux-x86_64"},
        {"package io", offline(kPackageUrl), true, Problem::offline,
         "update: http: cannot connect to example.org"},
        {"package 404", [](Rig& rig, Updater::Config&) { rig.serve(); }, true, Problem::damaged,
         "update: http: 404 for " + kPackageUrl},
        {"package one byte short",
         [](Rig& rig, Updater::Config&) {
             rig.serve();
             // The manifest was signed for the full package by the line above, so this shortens
             // only what is served. Swapping the two steps would make the package valid again.
             rig.package.pop_back();
             rig.serve_package();
         },
         true, Problem::damaged, "update: " + kPackageUrl + " does not match its size or checksum"},
        {"package of another digest",
         [](Rig& rig, Updater::Config&) {
             rig.serve();
             // XOR with a value other than zero is sure to change the byte while the size stays
             // right, so this case reaches the checksum where the one before already has a wrong
             // size.
             rig.package[rig.package.size() / 2] ^= 0x55;
             rig.serve_package();
         },
         true, Problem::damaged, "update: " + kPackageUrl + " does not match its size or checksum"},
        {"package with a path that leaves the folder",
         [](Rig& rig, Updater::Config&) {
             // Replaced before serve, so size, checksum and signature all match and only the path
             // is wrong. From tavrolan-1.3.0 the first .. reaches the folder it is unpacked in,
             // and the second leaves it.
             rig.package = tavro_test::make_gzip(tavro_test::make_tar({
                 tavro_test::tar_file_entry("tavrolan-1.3.0/tavrolan", "new program", 0755),
                 tavro_test::tar_file_entry("tavrolan-1.3.0/../../escaped", "outside", 0644),
             }));
             rig.serve();
             rig.serve_package();
         },
         true, Problem::damaged, "update: tavrolan-1.3.0.tar.gz: tar archive: the path"},
        {"install failure",
         [](Rig& rig, Updater::Config&) {
             rig.serve();
             rig.serve_package();
             // Returning false makes the step fail, here once the package has been downloaded and
             // checked. The hook belongs to the whole process, not to the rig, so the loop below
             // has to clear it.
             hu::detail::set_placing_hook([](hu::detail::PlacingStep step, const fs::path&) {
                 return step != hu::detail::PlacingStep::put_in_place;
             });
         },
         true, Problem::install, "update: "},
        {"no client function",
         [](Rig& rig, Updater::Config& config) {
             rig.serve();
             // With no function to make a client, the check fails before any request and logs
             // "none" as the reason.
             config.http = nullptr;
         },
         false, Problem::no_https, "update: none\n"},
        {"no libcurl",
         [](Rig& rig, Updater::Config& config) {
             rig.serve();
             // Here the function exists but cannot deliver a client, and its own message ends up
             // in the log.
             config.http = []() -> hc::Result<std::unique_ptr<hu::HttpClient>> {
                 return hc::Error{hc::ErrorKind::platform, "http: libcurl is not installed (libcurl.so.4)"};
             };
         },
         false, Problem::no_https, "update: http: libcurl is not installed (libcurl.so.4)\n"},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps changed answers, packages and keys from reaching the next
        // one.
        Rig rig;
        Updater::Config config = rig.config();
        c.setup(rig, config);
        // Taken after the setup and before the updater exists, so any difference later on comes
        // from the updater.
        const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(rig.folder);
        Updater updater(std::move(config));
        testing::internal::CaptureStderr();
        Updater::Status status = checked(updater);
        if (c.install) {
            // An expectation rather than an assertion, so the loop always gets as far as clearing
            // the hook and ending the capture.
            EXPECT_EQ(status.phase, Phase::available);
            status = installed(updater);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        // Without this, the hook of the install failure case would also break installs in later
        // cases and tests.
        hu::detail::set_placing_hook({});
        EXPECT_EQ(status.phase, Phase::failed);
        EXPECT_EQ(status.problem, c.problem);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        // The staging folder is part of this comparison, so a failed run may not leave a partial
        // download there either.
        EXPECT_EQ(tavro_test::snapshot_tree(rig.folder), before);
        // A failed run offers nothing to install.
        const std::size_t asked = rig.http->requests().size();
        updater.install();
        EXPECT_EQ(settled(updater).phase, Phase::failed);
        // A second run that failed again would show the same phase, so the number of requests is
        // what proves that none was started.
        EXPECT_EQ(rig.http->requests().size(), asked);
    }
}

TEST(Updater, OnlyANewerReleaseIsOffered) {
    struct Case {
        const char* running;
        const char* release;
        Phase phase;
    };
    // Versions are ordered by their numbers from the left: 1.1.9 is older than 1.2.0 although 9 is
    // more than 0. A leading v makes no difference, and a running version that is no number, such
    // as "own build", is offered any release, even 0.0.1.
    const Case cases[] = {
        {"1.2.0", "1.3.0", Phase::available},   {"1.2.0", "1.2.1", Phase::available},
        {"1.2.0", "1.2.0", Phase::up_to_date},  {"1.2.0", "1.1.9", Phase::up_to_date},
        {"1.2.0", "0.9.0", Phase::up_to_date},  {"own build", "0.0.1", Phase::available},
        {"v1.2.0", "1.2.0", Phase::up_to_date},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " meets " + c.release);
        Rig rig;
        tavro_test::ReleaseManifest manifest;
        // Only the version changes. The package and its URL stay those of 1.3.0, which does no
        // harm because no case here downloads it.
        manifest.version = c.release;
        rig.serve(manifest);
        rig.serve_package();
        Updater updater(rig.config(c.running));
        testing::internal::CaptureStderr();
        const Updater::Status status = checked(updater, true);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status.phase, c.phase);
        EXPECT_EQ(status.problem, Problem::none);
        // The version and the notes are filled in even when the release is not newer.
        EXPECT_EQ(status.latest, c.release);
        EXPECT_EQ(status.notes, manifest.notes);
        EXPECT_TRUE(status.automatic);
        EXPECT_NE(
            log.find(std::string("update: the latest release is ") + c.release + ", this is " + c.running),
            std::string::npos)
            << log;
        if (c.phase == Phase::up_to_date) {
            // No install of a release that is not newer.
            updater.install();
            EXPECT_EQ(settled(updater).phase, Phase::up_to_date);
            // The two requests are the manifest and its signature; a third would mean that the
            // package was fetched.
            EXPECT_EQ(rig.http->requests().size(), 2u);
        }
    }
}

TEST(Updater, ARequestAsksWithTheProgramsNameAndTheLimitsOfEachFile) {
    Rig rig;
    rig.serve();
    rig.serve_package();
    Updater updater(rig.config());
    ASSERT_EQ(checked(updater).phase, Phase::available);
    testing::internal::CaptureStderr();
    const Updater::Status status = installed(updater);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status.phase, Phase::installed);
    EXPECT_EQ(status.received, rig.package.size());
    EXPECT_EQ(status.total, rig.package.size());
    EXPECT_EQ(status.latest, "1.3.0");
    EXPECT_NE(log.find("update: tavrolan-1.3.0.tar.gz installed (3 files), 1.2.0 kept"), std::string::npos)
        << log;
    // The package may be no larger than the size its manifest gives, while the other two files
    // have fixed limits. Comparing whole lists also fixes the order and rules out extra requests,
    // such as fetching the manifest again for the install.
    const std::vector<tavro_test::FakeRequest> expected = {
        {kManifestUrl, 65536, "Tavrolan/1.2.0", 10, 30},
        {kSignatureUrl, 1024, "Tavrolan/1.2.0", 10, 30},
        {kPackageUrl, rig.package.size(), "Tavrolan/1.2.0", 10, 30},
    };
    EXPECT_EQ(rig.http->requests(), expected);
    EXPECT_EQ(updater.previous_version(), "1.2.0");
}

TEST(Updater, APackageInstallsWhatLiesBelowItsTopFolderOrBundle) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> package;
        const char* url;
        bool bundle;
    };
    // The bundle archive has a README beside the bundle, which must not be installed. The file
    // names in the URLs also differ, so .tar.gz, .zip and .tgz are each tried.
    const Case cases[] = {
        {".tar.gz", tavro_test::release_tar_gz(), "https://example.org/d/tavrolan-1.3.0.tar.gz", false},
        {".zip", tavro_test::release_zip(), "https://example.org/d/tavrolan-1.3.0.zip", false},
        {"bundle",
         tavro_test::make_gzip(tavro_test::make_tar({
             tavro_test::tar_file_entry("tavrolan-1.3.0/README", "beside the bundle", 0644),
             tavro_test::tar_file_entry("tavrolan-1.3.0/Tavrolan.app/Contents/MacOS/tavrolan", "new program",
                                        0755),
             tavro_test::tar_file_entry("tavrolan-1.3.0/Tavrolan.app/Contents/Resources/release.toml",
                                        "platform = \"linux-x86_64\"\n", 0644),
         })),
         "https://example.org/d/tavrolan-1.3.0-bundle.tgz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Set before serve, so that the manifest describes this package and not the rig's own.
        rig.package = c.package;
        Updater::Config config = rig.config();
        fs::path root = rig.folder;
        if (c.bundle) {
            root = rig.temp.path / "Applications" / "Tavrolan.app";
            tavro_test::put_file(root / "Contents/MacOS/tavrolan", "old program", 0755);
            tavro_test::put_file(root / "Contents/Resources/release.toml", "platform = \"linux-x86_64\"\n");
            // The new bundle has no such file, so it must be gone afterwards: a bundle is replaced
            // as a whole, not merged with the old one.
            tavro_test::put_file(root / "Contents/Resources/old.txt", "only in the old bundle");
            // The staging folder lies beside the bundle instead of inside it, so the snapshots of
            // the bundle need no without_staging.
            config.target.installation = {root, root.parent_path() / ".Tavrolan-update", true};
            // Names the folder below the archive's top folder whose contents are installed.
            config.target.package_folder = "Tavrolan.app";
        }
        tavro_test::ReleaseManifest manifest;
        manifest.url = c.url;
        rig.serve(manifest);
        // Answered by hand, because serve_package only knows kPackageUrl.
        rig.http->answer(c.url, rig.package);
        const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(root);
        Updater updater(std::move(config));
        ASSERT_EQ(checked(updater).phase, Phase::available);
        testing::internal::CaptureStderr();
        const Updater::Status status = installed(updater);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(status.phase, Phase::installed) << log;
        if (c.bundle) {
            // Only the program differs from the old bundle. release.toml has the same text in
            // both, so its old entry serves as the expected one.
            const tavro_test::TreeSnapshot expected = {
                {"Contents", before.at("Contents")},
                {"Contents/MacOS", before.at("Contents/MacOS")},
                {"Contents/MacOS/tavrolan", {fs::file_type::regular, "new program", 0755}},
                {"Contents/Resources", before.at("Contents/Resources")},
                {"Contents/Resources/release.toml", before.at("Contents/Resources/release.toml")},
            };
            tavro_test::TreeSnapshot after = tavro_test::snapshot_tree(root);
            for (auto& [path, entry] : after) {
                // Puts the old entry in place of the new one, so differences in the folders' own
                // attributes are not compared. A folder that the old bundle did not have makes
                // at() throw, which fails the test.
                if (entry.type == fs::file_type::directory) entry = before.at(path);
            }
            EXPECT_EQ(after, expected);
        } else {
            EXPECT_EQ(tavro_test::without_staging(tavro_test::snapshot_tree(root)),
                      tavro_test::updated_copy(before));
        }
    }
}

TEST(Updater, ACheckOrInstallAtTheWrongTimeDoesNothing) {
    Rig rig;
    rig.serve();
    rig.serve_package();
    // Held: the check waits at the gate while a second check and an install
    // are asked for.
    rig.http->answer(kManifestUrl, tavro_test::manifest_text({.url = kPackageUrl, .package = rig.package}),
                     true);
    Updater updater(rig.config());
    // Before any check there is no release to install, so the call is ignored and the phase stays
    // idle.
    updater.install();
    EXPECT_EQ(updater.status().phase, Phase::idle);
    updater.check(false);
    // Once the request is held, the worker is certain to be in the middle of the check, so the
    // calls below cannot arrive too early or too late.
    ASSERT_TRUE(rig.http->wait_until_held());
    updater.check(true);
    updater.install();
    EXPECT_EQ(updater.status().phase, Phase::checking);
    // The second check asked for automatic. Had it replaced or followed the first, the flag would
    // be true.
    EXPECT_FALSE(updater.status().automatic);
    rig.http->open_gate();
    ASSERT_EQ(settled(updater).phase, Phase::available);
    // One manifest and one signature: the check and the install asked for meanwhile were dropped,
    // not queued for later.
    EXPECT_EQ(rig.http->requests().size(), 2u);

    ASSERT_EQ(installed(updater).phase, Phase::installed);
    const std::size_t asked = rig.http->requests().size();
    // After an install both calls are ignored: the phase stays at installed and no request is
    // added.
    updater.check(false);
    updater.install();
    EXPECT_EQ(settled(updater).phase, Phase::installed);
    EXPECT_EQ(rig.http->requests().size(), asked);
}

TEST(Updater, ACopyThatDoesNotUpdateItselfOnlyChecks) {
    Rig rig;
    rig.serve();
    rig.serve_package();
    Updater::Config config = rig.config();
    // All else is set up as for a copy that can update, so the differences below come from the
    // kind alone.
    config.target.kind = UpdateTarget::Kind::read_only;
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(rig.folder);
    Updater updater(std::move(config));
    ASSERT_EQ(checked(updater).phase, Phase::available);
    updater.install();
    // The install is ignored, not failed: the release stays on show and the package is never
    // requested.
    EXPECT_EQ(settled(updater).phase, Phase::available);
    EXPECT_EQ(rig.http->requests().size(), 2u);
    EXPECT_EQ(updater.previous_version(), std::nullopt);
    const auto restored = updater.restore_previous();
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error().kind, hc::ErrorKind::unsupported);
    EXPECT_EQ(restored.error().message, "update: this copy does not update itself");
    updater.clean_up();
    // Covers the install, the restore and clean_up together: none of them may touch a copy of this
    // kind.
    EXPECT_EQ(tavro_test::snapshot_tree(rig.folder), before);
}

TEST(Updater, ACancelledDownloadCanBeInstalledAgain) {
    Rig rig;
    rig.serve();
    rig.serve_package(true);
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(rig.folder);
    Updater updater(rig.config());
    ASSERT_EQ(checked(updater).phase, Phase::available);
    updater.install();
    ASSERT_TRUE(rig.http->wait_until_held());
    // Every copy read while the transfer runs is whole.
    for (int i = 0; i < 200; ++i) {
        // Read on the test's thread while the worker is inside the transfer, so a status copied
        // halfway through an update could show up as fields that do not fit together.
        const Updater::Status status = updater.status();
        EXPECT_EQ(status.phase, Phase::downloading);
        EXPECT_EQ(status.latest, "1.3.0");
        if (status.total != 0) {
            EXPECT_EQ(status.total, rig.package.size());
            EXPECT_LE(status.received, status.total);
        }
    }
    // The worker still has the installation in use, so a restore is turned down at once instead of
    // waiting for it.
    const auto busy = updater.restore_previous();
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error().kind, hc::ErrorKind::io);
    EXPECT_EQ(busy.error().message, "update: busy");

    testing::internal::CaptureStderr();
    // The gate is still closed, so the cancel itself has to end the held transfer; otherwise
    // settled would run into its time limit.
    updater.cancel();
    const Updater::Status cancelled = settled(updater);
    const std::string log = testing::internal::GetCapturedStderr();
    // Cancelling is no failure: the release is on offer again with no problem set, and only the
    // log tells of it.
    EXPECT_EQ(cancelled.phase, Phase::available);
    EXPECT_EQ(cancelled.problem, Problem::none);
    EXPECT_NE(log.find("update: http: the transfer was cancelled"), std::string::npos) << log;
    EXPECT_EQ(tavro_test::snapshot_tree(rig.folder), before);

    // Opened for the second download. It needs no new check, because the release found earlier is
    // still known.
    rig.http->open_gate();
    const Updater::Status again = installed(updater);
    EXPECT_EQ(again.phase, Phase::installed);
    EXPECT_EQ(again.received, rig.package.size());
    // The second install must give the full new copy, with no trace of the cancelled one.
    EXPECT_EQ(tavro_test::without_staging(tavro_test::snapshot_tree(rig.folder)),
              tavro_test::updated_copy(before));
}

TEST(Updater, EndingTheUpdaterStopsAHeldTransfer) {
    Rig rig;
    rig.serve();
    rig.serve_package(true);
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(rig.folder);
    {
        // The inner scope destroys the updater while its transfer is held and the gate stays
        // closed, so the destructor has to stop the worker by itself. If it waited for the
        // download, the test would never end.
        Updater updater(rig.config());
        ASSERT_EQ(checked(updater).phase, Phase::available);
        updater.install();
        ASSERT_TRUE(rig.http->wait_until_held());
        // Started inside the scope and ended outside it, so that anything logged during the
        // destruction is caught. The text is dropped, since this test makes no demand on it.
        testing::internal::CaptureStderr();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(tavro_test::snapshot_tree(rig.folder), before);
}

TEST(Updater, RestoringBringsThePreviousVersionBackAndForgetsTheRelease) {
    Rig rig;
    rig.serve();
    rig.serve_package();
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(rig.folder);
    Updater updater(rig.config());
    // Before the first install no older version has been kept.
    EXPECT_EQ(updater.previous_version(), std::nullopt);
    ASSERT_EQ(checked(updater).phase, Phase::available);
    testing::internal::CaptureStderr();
    ASSERT_EQ(installed(updater).phase, Phase::installed);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(updater.previous_version(), "1.2.0");

    const auto restored = updater.restore_previous();
    ASSERT_TRUE(restored.ok()) << restored.error().message;
    const Updater::Status status = updater.status();
    // The phase stays at installed after the restore, although the version and notes of the
    // release are cleared.
    EXPECT_EQ(status.phase, Phase::installed);
    EXPECT_EQ(status.problem, Problem::none);
    EXPECT_EQ(status.latest, "");
    EXPECT_EQ(status.notes, "");
    EXPECT_EQ(tavro_test::without_staging(tavro_test::snapshot_tree(rig.folder)), before);
}

}  // namespace updater_test
