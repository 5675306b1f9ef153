#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"

namespace halvkit::update {

// One GET over HTTPS into memory.
struct HttpRequest {
    std::string url;  // must begin with "https://"
    std::string user_agent = "halvkit";
    std::uint64_t max_bytes = 67108864;  // the largest body accepted
    std::int64_t connect_timeout = 10;   // seconds
    std::int64_t stall_timeout = 30;     // seconds below 1024 bytes per second
    // Called while the transfer runs with the bytes received so far and the
    // announced total (0 while none is known); false cancels the transfer.
    std::function<bool(std::uint64_t received, std::uint64_t total)> progress;
    // The certificates to trust instead of the system's (empty: the system's);
    // only tests set it, for their own authority.
    std::filesystem::path ca_file;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // The body of a status 200 answer. Kinds: unsupported for an address that
    // is not https, not found for 404, limit for a body over `max_bytes`,
    // cancelled when `progress` stopped it, platform for a broken libcurl,
    // io for the rest.
    virtual core::Result<std::vector<std::uint8_t>> get(const HttpRequest& request) = 0;
};

// A client over the system's libcurl, loaded on first use (never linked);
// kind platform with "http: " and the reason when it cannot be loaded.
core::Result<std::unique_ptr<HttpClient>> system_http_client();

// libcurl's functions as loaded, or the reason they could not be.
struct Curl;

namespace detail {

struct CurlRelease {
    void operator()(const Curl* curl) const;
};
using CurlLoad = std::unique_ptr<const Curl, CurlRelease>;

// Tests only: libcurl loaded from the first of the files that opens, as the
// process's own load does from the platform's names (the library is never
// closed); its reason (empty when it loaded); the client made from it as
// `system_http_client` makes it from the process's own; and how often the
// process's own load ran.
CurlLoad load_curl(std::span<const std::string> names);
std::string_view curl_reason(const Curl& curl);
core::Result<std::unique_ptr<HttpClient>> http_client_from(const Curl& curl);
int curl_loads();

}  // namespace detail

}  // namespace halvkit::update
