/*
 * Checks for, downloads and installs releases on a worker thread while other threads read copies
 * of the status. A check or install tests the phase, joins the previous worker, sets a busy phase
 * and starts a new worker, which gets an HTTP client and ends by setting a final phase. A check
 * stores the verified manifest that a later install takes its package from. The mutex guards the
 * status and the manifest; the cancel flag is polled by the transfers. Testing the phase and
 * starting the worker are separate steps, so check, install and restore_previous belong on one
 * thread.
 */
#include "app/update/updater.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "halvkit/core/checksums.h"
#include "halvkit/update/installation.h"
#include "halvkit/update/package.h"
#include "halvkit/update/version.h"

namespace tavro::app {

namespace hc = halvkit::core;
namespace hu = halvkit::update;

namespace {

constexpr std::uint64_t kManifestLimit = 65536;
constexpr std::uint64_t kSignatureLimit = 1024;
constexpr hu::PackageLimits kPackageLimits{4096, 536870912};

// The kit's installation errors already carry the prefix; it is not doubled.
void log_line(const std::string& text) {
    const bool prefixed = text.rfind("update: ", 0) == 0;
    std::fprintf(stderr, "%s%s\n", prefixed ? "" : "update: ", text.c_str());
}

bool fetch_failed_offline(const hc::Error& error) {
    // Errors of kind io count as being offline; for other kinds the callers blame the release or
    // its package.
    return error.kind == hc::ErrorKind::io;
}

// The part of the address after its last "/", or the whole address.
std::string package_file_name(const std::string& url) {
    // "a/b/t.zip" gives "t.zip", and an address ending in "/" gives an empty name.
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// The folder inside the package that holds this installation's files.
std::string installation_folder(std::span<const hu::PackageFile> files, const std::string& package_folder) {
    // A top folder "t-1" and a package folder "X.app" give "t-1/X.app". When both are empty the
    // result is empty, and run_install takes the files as they are.
    std::string folder = hu::top_folder(files);
    if (!package_folder.empty()) {
        if (!folder.empty()) folder += '/';
        folder += package_folder;
    }
    return folder;
}

}  // namespace

Updater::Updater(Config config) : config_(std::move(config)) {}

Updater::~Updater() {
    // Raised before joining, so that a running transfer stops at its next progress call instead of
    // being waited for in full. The join is needed because the worker uses this object and a
    // joinable std::thread must not be destroyed.
    cancelled_ = true;
    if (worker_.joinable()) worker_.join();
}

void Updater::join_worker() {
    // A worker that has finished is still joinable, and assigning a new thread over it would
    // terminate the program, so each start has to come through here.
    if (worker_.joinable()) worker_.join();
    // Cleared only once the old worker is gone, which could otherwise miss its cancellation; left
    // set, it would stop the next transfer at once.
    cancelled_ = false;
}

void Updater::start_worker(bool install) {
    worker_ = std::thread([this, install] { run(install); });
}

Updater::Status Updater::status() const {
    const std::lock_guard lock(mutex_);
    return status_;
}

bool Updater::is_busy(Phase phase) {
    return phase == Phase::checking || phase == Phase::downloading || phase == Phase::installing;
}

bool Updater::busy() const {
    return is_busy(status().phase);
}

void Updater::set(const std::function<void(Status&)>& change) {
    const std::lock_guard lock(mutex_);
    change(status_);
}

void Updater::check(bool automatic) {
    if (busy()) return;
    // A new check would replace the `installed` phase, and with it the offer to restart into the
    // version now in place.
    if (status().phase == Phase::installed) return;
    join_worker();
    {
        const std::lock_guard lock(mutex_);
        // Replaces the whole status, which drops the version and notes of an earlier check. It
        // happens before the thread starts, so a second call right after this one already finds
        // the updater busy.
        status_ = Status{Phase::checking, Problem::none, {}, {}, 0, 0, automatic};
    }
    start_worker(false);
}

void Updater::install() {
    if (config_.target.kind != UpdateTarget::Kind::updates_itself) return;
    // This phase is set only after a manifest has been stored, by a check or by a cancelled
    // download, so the worker has a release to install.
    if (status().phase != Phase::available) return;
    join_worker();
    {
        const std::lock_guard lock(mutex_);
        // Fields are changed one by one, unlike in check, so the version and notes found by the
        // check stay on show.
        status_.phase = Phase::downloading;
        status_.problem = Problem::none;
        status_.received = 0;
        status_.total = 0;
        status_.automatic = false;
    }
    start_worker(true);
}

void Updater::cancel() {
    // Only raises the flag; the phase changes when the worker reacts. Once a download has
    // finished, the install no longer looks at it.
    cancelled_ = true;
}

std::optional<std::string> Updater::previous_version() const {
    if (config_.target.kind != UpdateTarget::Kind::updates_itself) return std::nullopt;
    return hu::previous_version(config_.target.installation);
}

hc::Result<hc::Ok> Updater::restore_previous() {
    // A worker may be changing the same installation. The restore itself runs on the calling
    // thread and blocks it.
    if (busy()) return hc::Error{hc::ErrorKind::io, "update: busy"};
    if (config_.target.kind != UpdateTarget::Kind::updates_itself)
        return hc::Error{hc::ErrorKind::unsupported, "update: this copy does not update itself"};
    auto restored = hu::restore_previous(config_.target.installation);
    if (!restored.ok()) return restored;
    // The release of an earlier check is no longer what is in place.
    {
        const std::lock_guard lock(mutex_);
        status_.latest.clear();
        status_.notes.clear();
    }
    // Ending in `installed` makes the page offer a restart and keeps later checks from starting.
    finish(Phase::installed, Problem::none);
    return restored;
}

void Updater::clean_up() {
    if (config_.target.kind != UpdateTarget::Kind::updates_itself) return;
    // An install that a crash or a kill stopped is put back first, so the
    // tidying below finds only what finished installs leave.
    const auto undone = hu::undo_interrupted_install(config_.target.installation);
    if (!undone.ok())
        log_line(undone.error().message);
    else if (undone.value())
        log_line("an install that was stopped half-way was undone");
    hu::clean_up(config_.target.installation);
}

void Updater::finish(Phase phase, Problem problem) {
    const std::lock_guard lock(mutex_);
    status_.phase = phase;
    status_.problem = problem;
}

hu::HttpRequest Updater::request(const std::string& url, std::uint64_t max_bytes) const {
    hu::HttpRequest request;
    request.url = url;
    request.user_agent = "Tavrolan/" + config_.version;
    request.max_bytes = max_bytes;
    request.connect_timeout = 10;
    request.stall_timeout = 30;
    // Returning false asks the client to stop. Capturing `this` is sound because the destructor
    // joins the worker before the object goes.
    request.progress = [this](std::uint64_t, std::uint64_t) { return !cancelled_.load(); };
    return request;
}

void Updater::run(bool install) {
    // An empty factory function is turned into an error, so it ends as no_https like a factory
    // that fails.
    auto client =
        config_.http
            ? config_.http()
            : hc::Result<std::unique_ptr<hu::HttpClient>>(hc::Error{hc::ErrorKind::platform, "none"});
    if (!client.ok() || !client.value()) {
        log_line(client.ok() ? std::string("none") : client.error().message);
        finish(Phase::failed, Problem::no_https);
        return;
    }
    if (install)
        run_install(*client.value());
    else
        run_check(*client.value());
}

void Updater::run_check(hu::HttpClient& client) {
    const auto manifest = client.get(request(config_.manifest_url, kManifestLimit));
    if (!manifest.ok()) {
        log_line(manifest.error().message);
        finish(Phase::failed,
               fetch_failed_offline(manifest.error()) ? Problem::offline : Problem::no_release);
        return;
    }
    const auto signature = client.get(request(config_.signature_url, kSignatureLimit));
    if (!signature.ok()) {
        log_line(signature.error().message);
        // Without its signature the manifest cannot be verified, so a failure other than io is
        // reported as not genuine, not as a missing release.
        finish(Phase::failed,
               fetch_failed_offline(signature.error()) ? Problem::offline : Problem::not_genuine);
        return;
    }
    const std::vector<std::uint8_t>& signature_bytes = signature.value();
    const std::string_view signature_text(reinterpret_cast<const char*>(signature_bytes.data()),
                                          signature_bytes.size());
    // Nothing in the manifest is used until this call has accepted it together with the signature
    // and the keys.
    auto signed_manifest = hu::read_signed_manifest(manifest.value(), signature_text, config_.keys);
    if (!signed_manifest.ok()) {
        log_line(signed_manifest.error().message);
        finish(Phase::failed, signed_manifest.error().kind == hc::ErrorKind::unsupported
                                  ? Problem::newer_format
                                  : Problem::not_genuine);
        return;
    }
    hu::Manifest release = std::move(signed_manifest).value();
    // The comparison is strict: running 1.2.0 with 1.2.0 or 1.1.0 released gives up_to_date, and
    // 1.3.0 gives available.
    const std::optional<hu::Version> running = hu::parse_version(config_.version);
    // A build whose version does not parse (made by hand) takes any release.
    const bool newer = !running || release.version > *running;
    const std::string latest = hu::to_string(release.version);
    log_line("the latest release is " + latest + ", this is " + config_.version);
    {
        const std::lock_guard lock(mutex_);
        status_.latest = latest;
        // Copied here, before the release is moved into manifest_ below.
        status_.notes = release.notes;
    }
    {
        const std::lock_guard lock(mutex_);
        manifest_ = std::move(release);
    }
    // Must come last: `available` lets install() start, and that needs the manifest already
    // stored.
    finish(newer ? Phase::available : Phase::up_to_date, Problem::none);
}

void Updater::run_install(hu::HttpClient& client) {
    // Copied out under the lock, so the long download neither holds the mutex nor depends on
    // manifest_.
    std::optional<hu::ManifestPackage> package;
    {
        const std::lock_guard lock(mutex_);
        if (manifest_) {
            if (const hu::ManifestPackage* found = manifest_->package(config_.target.platform))
                package = *found;
        }
    }
    if (!package) {
        log_line("the release has no package for " + config_.target.platform);
        finish(Phase::failed, Problem::no_package);
        return;
    }

    // The size from the verified manifest is also the request's byte limit.
    hu::HttpRequest fetch = request(package->url, package->size);
    const std::uint64_t size = package->size;
    // Replaces the progress function set by request(), so it has to poll the cancel flag itself.
    // It locks the mutex on each call, which is why the lock must not be held around client.get.
    fetch.progress = [this, size](std::uint64_t received, std::uint64_t) {
        const std::lock_guard lock(mutex_);
        // A client may count past the limit before it gives up.
        status_.received = std::min(received, size);
        // The total comes from the manifest, not from the client's own figure. With a size of 120
        // and 130 bytes counted, the page shows 120 of 120.
        status_.total = size;
        return !cancelled_.load();
    };
    const auto body = client.get(fetch);
    if (!body.ok()) {
        log_line(body.error().message);
        // Cancelling is no failure: the release stays on offer and can be installed without
        // another check.
        if (body.error().kind == hc::ErrorKind::cancelled)
            finish(Phase::available, Problem::none);
        else
            finish(Phase::failed, fetch_failed_offline(body.error()) ? Problem::offline : Problem::damaged);
        return;
    }
    // Set before the checks below, so the page stops offering to cancel as soon as the flag is no
    // longer read.
    finish(Phase::installing, Problem::none);

    const std::vector<std::uint8_t>& bytes = body.value();
    // Compared before unpacking, so a body that differs from what the signed manifest names is
    // never parsed. The size test comes first and spares hashing a body of the wrong length.
    if (bytes.size() != package->size || hc::sha256(bytes) != package->sha256) {
        log_line(package->url + " does not match its size or checksum");
        finish(Phase::failed, Problem::damaged);
        return;
    }
    const std::string name = package_file_name(package->url);
    auto files = hu::read_package(bytes, name, kPackageLimits);
    if (!files.ok()) {
        log_line(name + ": " + files.error().message);
        finish(Phase::failed, Problem::damaged);
        return;
    }
    const std::string folder = installation_folder(files.value(), config_.target.package_folder);
    if (!folder.empty()) {
        files = hu::files_below(std::move(files).value(), folder);
        if (!files.ok()) {
            log_line(name + ": " + files.error().message);
            finish(Phase::failed, Problem::damaged);
            return;
        }
    }
    // The version passed is that of the running program, which the log line below names as kept,
    // not that of the new release.
    const auto installed = hu::install_files(config_.target.installation, files.value(), config_.version);
    if (!installed.ok()) {
        log_line(installed.error().message);
        finish(Phase::failed, Problem::install);
        return;
    }
    log_line(name + " installed (" + std::to_string(files.value().size()) + " files), " + config_.version +
             " kept");
    finish(Phase::installed, Problem::none);
}

}  // namespace tavro::app
