#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/update/update_target.h"
#include "halvkit/core/result.h"
#include "halvkit/update/http_client.h"
#include "halvkit/update/manifest.h"

namespace tavro::app {

// The update worker: checks the release endpoint, downloads, verifies and
// installs on a thread of its own while the main thread polls `status`.
// Restoring and tidying run on the calling thread.
class Updater {
public:
    enum class Phase : std::uint8_t {
        idle = 0,
        checking = 1,
        up_to_date = 2,
        available = 3,
        downloading = 4,
        installing = 5,
        installed = 6,
        failed = 7,
    };
    enum class Problem : std::uint8_t {
        none = 0,
        offline = 1,
        no_release = 2,
        not_genuine = 3,
        newer_format = 4,
        no_package = 5,
        damaged = 6,
        install = 7,
        no_https = 8,
    };
    struct Status {
        Phase phase = Phase::idle;
        Problem problem = Problem::none;
        std::string latest;  // the newest release's version text
        std::string notes;   // its release notes' address
        std::uint64_t received = 0;
        std::uint64_t total = 0;
        bool automatic = false;  // the check at start, not one the user asked for
        friend bool operator==(const Status&, const Status&) = default;
    };
    using HttpMaker = std::function<halvkit::core::Result<std::unique_ptr<halvkit::update::HttpClient>>()>;
    struct Config {
        std::string version;  // the running program's
        UpdateTarget target;
        std::string manifest_url;
        std::string signature_url;
        std::vector<ReleaseKey> keys;
        HttpMaker http;  // empty: there is no client
    };

    explicit Updater(Config config);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Never changed after construction, so the worker reads it unlocked.
    const Config& config() const { return config_; }

    Status status() const;
    bool busy() const;
    // Checking, downloading or installing.
    static bool is_busy(Phase phase);
    void set(const std::function<void(Status&)>& change);

    void check(bool automatic);
    void install();
    void cancel();

    std::optional<std::string> previous_version() const;
    halvkit::core::Result<halvkit::core::Ok> restore_previous();
    void clean_up();

private:
    void finish(Phase phase, Problem problem);
    void run(bool install);
    void run_check(halvkit::update::HttpClient& client);
    void run_install(halvkit::update::HttpClient& client);
    // A request with the updater's user agent, time-outs and cancel flag.
    halvkit::update::HttpRequest request(const std::string& url, std::uint64_t max_bytes) const;
    // One worker at a time: the previous one ends before the next starts.
    void join_worker();
    void start_worker(bool install);

    Config config_;
    mutable std::mutex mutex_;
    Status status_;
    std::optional<halvkit::update::Manifest> manifest_;
    std::thread worker_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace tavro::app
