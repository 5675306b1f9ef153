// The HTTPS client against a local server on 127.0.0.1 whose certificate
// comes from an authority made for the run; requests trust it by `ca_file`.
#include "halvkit/update/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/https_server.h"
#include "tests/support/temp_folder.h"

namespace hc = halvkit::core;
namespace hu = halvkit::update;

namespace {

// One server serves the whole suite, while SetUp makes a new client for each test. The server's
// record of requests therefore grows from test to test, and tests compare counts before and after
// or look at its end.
class HttpsClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new tavro_test::TempFolder("https_client");
        server_ = tavro_test::HttpsServer::start(folder_->path, folder_->path,
                                                 tavro_test::ServerCertificate::address, start_error_)
                      .release();
    }

    static void TearDownTestSuite() {
        // server_ is a plain pointer, so this calls the server's own release(), which has to come
        // before the delete. The pointer is null if the start failed. The folder goes last because
        // the server was started on it.
        if (server_ != nullptr) server_->release();
        delete server_;
        server_ = nullptr;
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        // A failed start is reported here, before request() or a test body would use the null
        // pointer.
        ASSERT_NE(server_, nullptr) << start_error_;
        auto made = hu::system_http_client();
        ASSERT_TRUE(made.ok()) << made.error().message;
        client_ = std::move(made).value();
    }

    // Trusts the test's authority through ca_file and leaves the limit, progress function and user
    // agent at their defaults, for the test to change.
    hu::HttpRequest request(const std::string& path) const {
        hu::HttpRequest asked;
        asked.url = server_->url(path);
        asked.ca_file = server_->ca_file();
        return asked;
    }

    static tavro_test::TempFolder* folder_;
    static tavro_test::HttpsServer* server_;
    static std::string start_error_;
    std::unique_ptr<hu::HttpClient> client_;
};

tavro_test::TempFolder* HttpsClient::folder_ = nullptr;
tavro_test::HttpsServer* HttpsClient::server_ = nullptr;
std::string HttpsClient::start_error_;

// The server's bodies count up from 0, modulo 256.
bool counts_up(const std::vector<std::uint8_t>& body) {
    // The cast wraps the index as the server's count does, so byte 256 has to be 0 again. An empty
    // body passes, which is why the size is checked as well.
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != static_cast<std::uint8_t>(i)) return false;
    }
    return true;
}

}  // namespace

TEST_F(HttpsClient, AnswersAndRefusalsAreTheirKindsWithTheirMessages) {
    struct Case {
        const char* name;
        std::string url;  // a path of the server, or a whole address
        std::uint64_t max_bytes;
        bool cancel_once_data_came;
        bool ok;
        hc::ErrorKind kind;
        std::string message;  // {url} stands for the address; a leading '~' asks only for the start
        // Compared for the counting bodies; a redirect case is compared with the text "arrived"
        // instead.
        std::size_t body_size;
        // A redirect costs one request for each hop: eight redirects and the final answer make 9.
        // With nine redirects the count is 9 as well, because the ninth is not followed.
        std::size_t requests;  // that reach the server
    };
    // The port is the server's own, which leaves the scheme as the reason for the refusal.
    const std::string plain = "http://127.0.0.1:" + std::to_string(server_->port()) + "/sized/10";
    const Case cases[] = {
        {"plain http", plain, 1000, false, false, hc::ErrorKind::unsupported,
         "http: only https addresses are fetched", 0, 0},
        {"shorter than https://", "https:/", 1000, false, false, hc::ErrorKind::unsupported,
         "http: only https addresses are fetched", 0, 0},
        {"redirect to http", "/to-http/sized/10", 1000, false, false, hc::ErrorKind::io, "~http: {url}: ", 0,
         1},
        {"length announced above the limit", "/announced/1001", 1000, false, false, hc::ErrorKind::limit,
         "http: {url} is larger than 1000 bytes", 0, 1},
        {"body above the limit without a length", "/unsized/1001", 1000, false, false, hc::ErrorKind::limit,
         "http: {url} is larger than 1000 bytes", 0, 1},
        {"exactly the limit", "/sized/1000", 1000, false, true, {}, "", 1000, 1},
        {"exactly the limit without a length", "/unsized/1000", 1000, false, true, {}, "", 1000, 1},
        {"a long body", "/sized/200000", 67108864, false, true, {}, "", 200000, 1},
        {"not found", "/status/404", 1000, false, false, hc::ErrorKind::not_found,
         "http: {url}: the server answered 404", 0, 1},
        {"server error", "/status/500", 1000, false, false, hc::ErrorKind::io,
         "http: {url}: the server answered 500", 0, 1},
        {"other status", "/status/403", 1000, false, false, hc::ErrorKind::io,
         "http: {url}: the server answered 403", 0, 1},
        {"cancelled by the progress function", "/held/5000", 10000, true, false, hc::ErrorKind::cancelled,
         "http: cancelled", 0, 1},
        {"eight redirects", "/redirects/8", 1000, false, true, {}, "", 7, 9},
        {"nine redirects", "/redirects/9", 1000, false, false, hc::ErrorKind::io, "~http: {url}: ", 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hu::HttpRequest asked = request("");
        asked.url = c.url.front() == '/' ? server_->url(c.url) : c.url;
        asked.max_bytes = c.max_bytes;
        if (c.cancel_once_data_came) {
            // Returning true at zero bytes lets the transfer go on until data has come; the first
            // report above zero then cancels it.
            asked.progress = [](std::uint64_t received, std::uint64_t) { return received == 0; };
        }
        // Earlier cases and tests have left their requests in the list, so the difference is what
        // counts.
        const std::size_t seen_before = server_->requests().size();
        const auto got = client_->get(asked);
        EXPECT_EQ(server_->requests().size() - seen_before, c.requests);
        // Stops before value() or error() is called on an answer of the wrong kind.
        ASSERT_EQ(got.ok(), c.ok) << (got.ok() ? "" : got.error().message);
        if (c.ok) {
            if (c.url.rfind("/redirects/", 0) == 0) {
                EXPECT_EQ(std::string(got.value().begin(), got.value().end()), "arrived");
            } else {
                EXPECT_EQ(got.value().size(), c.body_size);
                EXPECT_TRUE(counts_up(got.value()));
            }
            continue;
        }
        EXPECT_EQ(got.error().kind, c.kind) << got.error().message;
        std::string message = c.message;
        const bool only_start = !message.empty() && message.front() == '~';
        if (only_start) message.erase(0, 1);
        // Messages without the placeholder are left as they are. After a redirect the address
        // expected is the one asked for, not the redirect's target.
        if (const auto at = message.find("{url}"); at != std::string::npos) message.replace(at, 5, asked.url);
        if (only_start) {
            EXPECT_EQ(got.error().message.substr(0, message.size()), message);
            // Something has to follow the address and colon; its wording is left open.
            EXPECT_GT(got.error().message.size(), message.size());
        } else {
            EXPECT_EQ(got.error().message, message);
        }
    }
}

TEST_F(HttpsClient, TheUserAgentArrivesAsGiven) {
    hu::HttpRequest asked = request("/sized/10");
    ASSERT_TRUE(client_->get(asked).ok());
    asked.user_agent = "Tavrolan/1.2.3 (test run)";
    ASSERT_TRUE(client_->get(asked).ok());
    const std::vector<tavro_test::SeenRequest> seen = server_->requests();
    ASSERT_GE(seen.size(), 2u);
    // The first request set no user agent, so "halvkit" is the default. Counting from the end
    // passes over requests of earlier tests.
    EXPECT_EQ(seen[seen.size() - 2], (tavro_test::SeenRequest{"/sized/10", "halvkit"}));
    EXPECT_EQ(seen.back(), (tavro_test::SeenRequest{"/sized/10", "Tavrolan/1.2.3 (test run)"}));
}

TEST_F(HttpsClient, ProgressGrowsToTheBodyWithTheAnnouncedTotal) {
    constexpr std::uint64_t kSize = 300000;
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "with a length" : "without a length");
        std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
        hu::HttpRequest asked = request(announced ? "/sized/300000" : "/unsized/300000");
        asked.progress = [&](std::uint64_t received, std::uint64_t total) {
            reports.emplace_back(received, total);
            return true;
        };
        const auto got = client_->get(asked);
        ASSERT_TRUE(got.ok()) << got.error().message;
        EXPECT_EQ(got.value().size(), kSize);
        ASSERT_FALSE(reports.empty());
        // Orders by the received count alone and accepts equal neighbours, so the same count may
        // be reported twice but may not go down.
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }));
        EXPECT_EQ(reports.back().first, kSize);
        for (const auto& [received, total] : reports) {
            // A report made before the first byte may come without the total, so it is not held to
            // it.
            if (received > 0) {
                // A total of 0 stands for a length that was not announced.
                EXPECT_EQ(total, announced ? kSize : 0) << received;
            }
        }
    }
}

TEST_F(HttpsClient, WhatTheProgressFunctionThrowsReachesTheCaller) {
    // Thrown through libcurl's frames it would be undefined; it is thrown
    // again once the transfer has ended, and the client goes on working.
    hu::HttpRequest asked = request("/sized/10000");
    asked.progress = [](std::uint64_t, std::uint64_t) -> bool {
        throw std::runtime_error("progress failed");
    };
    EXPECT_THROW(static_cast<void>(client_->get(asked)), std::runtime_error);
    asked.progress = nullptr;
    EXPECT_TRUE(client_->get(asked).ok());
}

TEST_F(HttpsClient, CertificatesAreChecked) {
    // Without the test's authority the system's store knows nothing of it.
    hu::HttpRequest asked = request("/sized/10");
    asked.ca_file.clear();
    // The handshake fails before an HTTP request is sent, so the server's list must not grow.
    const std::size_t seen_before = server_->requests().size();
    const auto untrusted = client_->get(asked);
    ASSERT_FALSE(untrusted.ok());
    EXPECT_EQ(untrusted.error().kind, hc::ErrorKind::io);
    EXPECT_EQ(untrusted.error().message.rfind("http: " + asked.url + ": ", 0), 0u)
        << untrusted.error().message;
    EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos);
    EXPECT_EQ(server_->requests().size(), seen_before);

    // A certificate that names only "localhost" does not do for 127.0.0.1,
    // though its authority is trusted.
    const tavro_test::TempFolder root("https_localhost");
    std::string error;
    const auto localhost = tavro_test::HttpsServer::start(
        folder_->path, root.path, tavro_test::ServerCertificate::localhost_only, error);
    ASSERT_NE(localhost, nullptr) << error;
    hu::HttpRequest elsewhere;
    elsewhere.url = localhost->url("/sized/10");
    elsewhere.ca_file = localhost->ca_file();
    // The client made in SetUp serves this request too, so the ca_file setting of one request must
    // not stick to the next.
    const auto wrong_name = client_->get(elsewhere);
    ASSERT_FALSE(wrong_name.ok());
    EXPECT_EQ(wrong_name.error().kind, hc::ErrorKind::io);
    EXPECT_EQ(wrong_name.error().message.rfind("http: " + elsewhere.url + ": ", 0), 0u)
        << wrong_name.error().message;
    EXPECT_NE(wrong_name.error().message.find("certificate"), std::string::npos);
    EXPECT_TRUE(localhost->requests().empty());
}

TEST(CurlLoading, FailuresGiveTheirReasons) {
    struct Case {
        std::vector<std::string> names;
        std::string reason;
    };
    // The names are tried in order until one loads, as the last case shows with a missing library
    // ahead of the real one. libc.so.6 loads but has none of libcurl's functions. The message
    // names libcurl.so.4 whichever names were tried.
    const Case cases[] = {
        {{"libcurl-that-is-not-there.so.9"}, "libcurl is not installed (libcurl.so.4)"},
        {{"/nowhere/libcurl.so.4", "libcurl-that-is-not-there.so.9"},
         "libcurl is not installed (libcurl.so.4)"},
        {{"libc.so.6"}, "libcurl lacks functions it should have"},
        {{"libcurl-that-is-not-there.so.9", "libcurl.so.4"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        const hu::detail::CurlLoad loaded = hu::detail::load_curl(c.names);
        EXPECT_EQ(hu::detail::curl_reason(*loaded), c.reason);
        const auto client = hu::detail::http_client_from(*loaded);
        // An empty reason means that loading succeeded, and a client can then be made.
        EXPECT_EQ(client.ok(), c.reason.empty());
        if (!client.ok()) {
            EXPECT_EQ(client.error().kind, hc::ErrorKind::platform);
            EXPECT_EQ(client.error().message, "http: " + c.reason);
        }
    }
}

// The latch holds both threads until the second arrives, so that their first uses overlap as far
// as possible. If HttpsClient tests ran before in the same process, the library is loaded already
// and the count must still be 1.
TEST(CurlLoading, FirstUsesFromTwoThreadsLoadOnce) {
    std::latch start(2);
    // Each thread writes its own element, and both are read after the joins, so no lock is needed.
    bool made[2] = {false, false};
    auto use = [&](int i) {
        start.arrive_and_wait();
        made[i] = hu::system_http_client().ok();
    };
    std::thread first(use, 0);
    std::thread second(use, 1);
    first.join();
    second.join();
    EXPECT_TRUE(made[0]);
    EXPECT_TRUE(made[1]);
    EXPECT_EQ(hu::detail::curl_loads(), 1);
}
