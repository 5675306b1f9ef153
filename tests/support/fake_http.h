#pragma once

// An HTTPS client for the updater's tests: it answers each address with bytes
// or an error of a given kind, can hold a body at a gate until the test opens
// it, and records every request. The test keeps the shared state; each client
// the updater makes answers from it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "halvkit/core/result.h"
#include "halvkit/update/http_client.h"

namespace tavro_test {

struct FakeAnswer {
    std::vector<std::uint8_t> body;
    std::optional<halvkit::core::Error> error;  // answered instead of the body
    bool held = false;                          // waits at the gate
};

struct FakeRequest {
    std::string url;
    std::uint64_t max_bytes = 0;
    std::string user_agent;
    std::int64_t connect_timeout = 0;
    std::int64_t stall_timeout = 0;
    friend bool operator==(const FakeRequest&, const FakeRequest&) = default;
};

class FakeHttp {
public:
    void answer(const std::string& url, std::string_view body, bool held = false) {
        const std::lock_guard lock(mutex_);
        answers_[url] = FakeAnswer{{body.begin(), body.end()}, std::nullopt, held};
    }
    void answer(const std::string& url, std::vector<std::uint8_t> body, bool held = false) {
        const std::lock_guard lock(mutex_);
        answers_[url] = FakeAnswer{std::move(body), std::nullopt, held};
    }
    void fail(const std::string& url, halvkit::core::ErrorKind kind, std::string message) {
        const std::lock_guard lock(mutex_);
        answers_[url] = FakeAnswer{{}, halvkit::core::Error{kind, std::move(message)}, false};
    }

    // Lets every held body go on, now and later.
    void open_gate() {
        const std::lock_guard lock(mutex_);
        gate_open_ = true;
        changed_.notify_all();
    }
    // Returns once a request waits at the gate (false after 30 s).
    bool wait_until_held() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return holding_ > 0; });
    }
    std::vector<FakeRequest> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

    halvkit::core::Result<std::vector<std::uint8_t>> get(const halvkit::update::HttpRequest& request) {
        std::unique_lock lock(mutex_);
        requests_.push_back({request.url, request.max_bytes, request.user_agent, request.connect_timeout,
                             request.stall_timeout});
        const auto found = answers_.find(request.url);
        if (found == answers_.end())
            return halvkit::core::Error{halvkit::core::ErrorKind::not_found, "http: 404 for " + request.url};
        const FakeAnswer answer = found->second;
        if (answer.error) return *answer.error;
        const std::uint64_t size = answer.body.size();
        if (size > request.max_bytes)
            return halvkit::core::Error{halvkit::core::ErrorKind::limit,
                                        "http: " + request.url + " is too large"};
        if (answer.held) {
            // Reports ever more bytes while it waits, as a slow transfer does,
            // and asks the progress function between: that is how a cancel or
            // the updater's end stops it.
            ++holding_;
            changed_.notify_all();
            std::uint64_t received = 0;
            while (!gate_open_) {
                received = received + 1 < size ? received + 1 : size / 2;
                lock.unlock();
                const bool go_on = !request.progress || request.progress(received, size);
                lock.lock();
                if (!go_on) {
                    --holding_;
                    return halvkit::core::Error{halvkit::core::ErrorKind::cancelled,
                                                "http: the transfer was cancelled"};
                }
                changed_.wait_for(lock, std::chrono::milliseconds(2));
            }
            --holding_;
        }
        lock.unlock();
        if (request.progress && !request.progress(size, size))
            return halvkit::core::Error{halvkit::core::ErrorKind::cancelled,
                                        "http: the transfer was cancelled"};
        return answer.body;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, FakeAnswer> answers_;
    std::vector<FakeRequest> requests_;
    bool gate_open_ = false;
    int holding_ = 0;
};

class FakeHttpClient : public halvkit::update::HttpClient {
public:
    explicit FakeHttpClient(std::shared_ptr<FakeHttp> fake) : fake_(std::move(fake)) {}
    halvkit::core::Result<std::vector<std::uint8_t>> get(
        const halvkit::update::HttpRequest& request) override {
        return fake_->get(request);
    }

private:
    std::shared_ptr<FakeHttp> fake_;
};

// What the updater's configuration calls to make its client.
inline auto fake_http_maker(std::shared_ptr<FakeHttp> fake) {
    return [fake = std::move(fake)]() -> halvkit::core::Result<std::unique_ptr<halvkit::update::HttpClient>> {
        return std::unique_ptr<halvkit::update::HttpClient>(std::make_unique<FakeHttpClient>(fake));
    };
}

}  // namespace tavro_test
