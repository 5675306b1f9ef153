// The updater against a local HTTPS server: a signed release is found,
// installed and taken back again, a package changed after signing is refused,
// and an install killed half-way is undone at the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/update/updater.h"
#include "halvkit/update/installation.h"
#include "halvkit/update/package.h"
#include "tests/app/update/release_fixture.h"
#include "tests/support/https_server.h"
#include "tests/support/temp_folder.h"

namespace updater_release_test {

namespace fs = std::filesystem;
namespace hu = halvkit::update;
using tavro::app::Updater;
using tavro::app::UpdateTarget;

// A served release of 1.3.0 and an installed 1.2.0.
struct Endpoint {
    // Members are built in this order and destroyed in reverse, so the paths below can use
    // temp.path, and the server is gone before its folder is.
    tavro_test::TempFolder temp{"updater_release"};
    fs::path served = temp.path / "served";
    fs::path folder = temp.path / "tavrolan";
    std::unique_ptr<tavro_test::HttpsServer> server;
    std::string error;
    hu::KeyPair key = tavro_test::random_key_pair();
    std::vector<std::uint8_t> package = tavro_test::release_tar_gz();

    Endpoint() {
        fs::create_directories(served);
        server =
            tavro_test::HttpsServer::start(temp.path, served, tavro_test::ServerCertificate::address, error);
        tavro_test::put_old_copy(folder);
        // The old copy is already in place here, so a test that needs no server can still use the
        // endpoint. Without a server there is no URL to write into a manifest.
        if (!server) return;
        tavro_test::ReleaseManifest manifest;
        manifest.url = server->url("/tavrolan-1.3.0.tar.gz");
        manifest.package = package;
        const std::string text = tavro_test::manifest_text(manifest);
        tavro_test::put_file(served / "update.toml", text);
        // The signature covers exactly the text written to update.toml, so the two files must come
        // from the same string.
        tavro_test::put_file(served / "update.toml.sig", tavro_test::signature_text(key, text));
        serve_package(package);
    }

    // Replaces the archive alone. The signed manifest still describes `package`, so other bytes
    // given here no longer match it.
    void serve_package(std::span<const std::uint8_t> bytes) const {
        tavro_test::put_file(served / "tavrolan-1.3.0.tar.gz", tavro_test::text_of(bytes));
    }

    // Reads the server's URLs and CA file, so a test must first assert that the server started.
    Updater::Config config() const {
        Updater::Config config;
        config.version = "1.2.0";
        config.target.kind = UpdateTarget::Kind::updates_itself;
        config.target.platform = tavro_test::kReleasePlatform;
        // The second path lies inside the installed folder, which is why comparisons after an
        // install go through without_staging.
        config.target.installation = {folder, folder / ".update", false};
        config.target.restart_program = folder / "tavrolan";
        config.manifest_url = server->url("/update.toml");
        config.signature_url = server->url("/update.toml.sig");
        config.keys = {key.public_key};
        config.http = tavro_test::trusting_http_maker(server->ca_file());
        return config;
    }
};

// Polls until the worker stops or 120 seconds have passed. On a timeout it returns the status of
// the unfinished run, so the caller's phase check fails instead of the test hanging.
Updater::Status settled_run(const Updater& updater) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (updater.busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return updater.status();
}

TEST(UpdaterRelease, ASignedReleaseIsInstalledAndTakenBack) {
    const Endpoint endpoint;
    ASSERT_NE(endpoint.server, nullptr) << endpoint.error;
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(endpoint.folder);
    Updater updater(endpoint.config());
    testing::internal::CaptureStderr();
    updater.check(false);
    const Updater::Status found = settled_run(updater);
    // Nothing is asserted between the check and the install, so a failure of either is reported
    // further down with the whole log beside it.
    updater.install();
    const Updater::Status done = settled_run(updater);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(found.phase, Updater::Phase::available) << log;
    EXPECT_EQ(found.latest, "1.3.0");
    ASSERT_EQ(done.phase, Updater::Phase::installed) << log;
    EXPECT_EQ(done.received, endpoint.package.size());
    EXPECT_EQ(tavro_test::without_staging(tavro_test::snapshot_tree(endpoint.folder)),
              tavro_test::updated_copy(before));
    EXPECT_EQ(updater.previous_version(), "1.2.0");
    for (const tavro_test::SeenRequest& seen : endpoint.server->requests())
        EXPECT_EQ(seen.user_agent, "Tavrolan/1.2.0") << seen.path;

    const auto restored = updater.restore_previous();
    ASSERT_TRUE(restored.ok()) << restored.error().message;
    EXPECT_EQ(tavro_test::without_staging(tavro_test::snapshot_tree(endpoint.folder)), before);
    // Taking the old version back does not reset the phase: it stays at installed.
    EXPECT_EQ(updater.status().phase, Updater::Phase::installed);
}

TEST(UpdaterRelease, APackageChangedAfterSigningIsRefused) {
    const Endpoint endpoint;
    ASSERT_NE(endpoint.server, nullptr) << endpoint.error;
    std::vector<std::uint8_t> changed = endpoint.package;
    // Flipping one bit keeps the size the same, so only the checksum can tell the difference.
    changed[changed.size() / 3] ^= 0x01;
    endpoint.serve_package(changed);
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(endpoint.folder);
    Updater updater(endpoint.config());
    testing::internal::CaptureStderr();
    updater.check(false);
    // The check still succeeds, because the signature covers the manifest and the archive is not
    // read until the install.
    ASSERT_EQ(settled_run(updater).phase, Updater::Phase::available);
    updater.install();
    const Updater::Status done = settled_run(updater);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(done.phase, Updater::Phase::failed);
    EXPECT_EQ(done.problem, Updater::Problem::damaged);
    EXPECT_NE(log.find("does not match its size or checksum"), std::string::npos) << log;
    // Compared without without_staging: a refused package must leave nothing behind in the staging
    // folder either.
    EXPECT_EQ(tavro_test::snapshot_tree(endpoint.folder), before);
}

TEST(UpdaterRelease, AnInstallKilledHalfWayIsUndoneAtTheNextStart) {
    const Endpoint endpoint;
    const tavro_test::TreeSnapshot before = tavro_test::snapshot_tree(endpoint.folder);
    // The package is read straight from memory, so this test makes no request and does not ask
    // whether the server started.
    auto files =
        hu::read_package(endpoint.package, "tavrolan-1.3.0.tar.gz", hu::PackageLimits{4096, 536870912});
    ASSERT_TRUE(files.ok()) << files.error().message;
    auto below = hu::files_below(std::move(files).value(), "tavrolan-1.3.0");
    ASSERT_TRUE(below.ok());
    const hu::Installation installation{endpoint.folder, endpoint.folder / ".update", false};

    // The child is killed once the second file is in place.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through SIGKILL or _exit. Neither runs destructors, so its copies of the
    // parent's objects clean nothing up, and it never goes on into the rest of the test.
    if (child == 0) {
        int placed = 0;
        hu::detail::set_placing_hook([&](hu::detail::PlacingStep step, const fs::path&) {
            // The counter moves only on a placed step, since && stops before it on the others. The
            // first file makes it 1 and the install goes on; the second makes it 2 and the process
            // dies. SIGKILL cannot be caught, so no code of the install gets a chance to tidy up.
            if (step == hu::detail::PlacingStep::placed && ++placed == 2) ::raise(SIGKILL);
            return true;
        });
        (void)hu::install_files(installation, below.value(), "1.2.0");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An install that ran to its end would leave through _exit(0) and fail here.
    ASSERT_TRUE(WIFSIGNALED(status));
    // The folder must really differ from the old copy at this point, or the undo below would prove
    // nothing.
    ASSERT_NE(tavro_test::without_staging(tavro_test::snapshot_tree(endpoint.folder)), before);

    // No URLs, keys or client are set: clean_up needs only the installation on disk.
    Updater::Config config;
    config.version = "1.2.0";
    config.target.kind = UpdateTarget::Kind::updates_itself;
    config.target.installation = installation;
    Updater updater(std::move(config));
    testing::internal::CaptureStderr();
    updater.clean_up();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "update: an install that was stopped half-way was undone\n");
    EXPECT_EQ(tavro_test::without_staging(tavro_test::snapshot_tree(endpoint.folder)), before);
    // An undone install does not count as one that can be taken back.
    EXPECT_EQ(updater.previous_version(), std::nullopt);

    testing::internal::CaptureStderr();
    // The first call left nothing to undo, so a second one must stay silent.
    updater.clean_up();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace updater_release_test
