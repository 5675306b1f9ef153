// The HTTPS client over the system's libcurl. The library is opened at run
// time, so a system without it still runs the program and merely cannot
// fetch updates; its header is used for the names of its constants and
// types only.
#include "halvkit/update/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <exception>
#include <string>
#include <utility>

namespace halvkit::update {

namespace hc = halvkit::core;

// The members are named apart from libcurl's functions, for which its header
// defines macros of the same names.
struct Curl {
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    CURLcode (*global_init)(long) = nullptr;
    std::string reason;  // why it is not loaded; empty when it is
};

namespace {

#if defined(__APPLE__)
const std::string kCurlNames[] = {"/usr/lib/libcurl.4.dylib", "libcurl.4.dylib"};
#else
// Both are the same interface; the second is what some systems have instead.
const std::string kCurlNames[] = {"libcurl.so.4", "libcurl-gnutls.so.4"};
#endif

std::atomic<int> process_curl_loads{0};

// Loading, step 1: the first file that opens, its symbols kept to itself and
// bound at once.
void* open_curl_library(std::span<const std::string> names) {
    for (const std::string& name : names) {
        if (void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    }
    return nullptr;
}

template <typename Function>
bool find_curl_function(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Loading, step 2.
bool find_curl_functions(void* library, Curl& curl) {
    return find_curl_function(library, "curl_easy_init", curl.easy_init) &&
           find_curl_function(library, "curl_easy_setopt", curl.easy_setopt) &&
           find_curl_function(library, "curl_easy_perform", curl.easy_perform) &&
           find_curl_function(library, "curl_easy_getinfo", curl.easy_getinfo) &&
           find_curl_function(library, "curl_easy_cleanup", curl.easy_cleanup) &&
           find_curl_function(library, "curl_easy_strerror", curl.easy_strerror) &&
           find_curl_function(library, "curl_global_init", curl.global_init);
}

// Loading, step 3.
bool set_up_curl(const Curl& curl) {
    return curl.global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

// The process's one load, made on first use; concurrent first uses wait for
// it.
const Curl& curl() {
    static const detail::CurlLoad loaded = [] {
        ++process_curl_loads;
        return detail::load_curl(kCurlNames);
    }();
    return *loaded;
}

// What one transfer's callbacks share.
struct Transfer {
    explicit Transfer(const HttpRequest& asked) : request(asked) {}

    const HttpRequest& request;
    std::vector<std::uint8_t> body;
    bool too_large = false;
    bool cancelled = false;
    // What a callback threw, thrown again once libcurl's frames are left.
    std::exception_ptr failure;
};

std::uint64_t not_below_zero(curl_off_t value) {
    return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

// libcurl's write function: the body grows as data comes, never beyond
// `max_bytes`. Returning fewer bytes than given stops the transfer.
std::size_t on_write(char* data, std::size_t size, std::size_t count, void* state) {
    Transfer& transfer = *static_cast<Transfer*>(state);
    std::uint64_t bytes = 0;
    const std::uint64_t room = transfer.request.max_bytes - transfer.body.size();
    if (__builtin_mul_overflow(std::uint64_t{size}, std::uint64_t{count}, &bytes) || bytes > room) {
        transfer.too_large = true;
        return 0;
    }
    try {
        transfer.body.insert(transfer.body.end(), data, data + bytes);
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
    return static_cast<std::size_t>(bytes);
}

// libcurl's transfer-information function; non-zero stops the transfer.
int on_progress(void* state, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
    Transfer& transfer = *static_cast<Transfer*>(state);
    const std::uint64_t total = not_below_zero(expected);
    if (total > transfer.request.max_bytes) {
        transfer.too_large = true;
        return 1;
    }
    if (!transfer.request.progress) return 0;
    try {
        if (transfer.request.progress(not_below_zero(received), total)) return 0;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 1;
    }
    transfer.cancelled = true;
    return 1;
}

bool is_https(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    return url.size() >= kScheme.size() && url.substr(0, kScheme.size()) == kScheme;
}

// Only https, and in redirects too; the text form where libcurl knows it,
// else the older mask.
void allow_only_https(const Curl& c, CURL* handle, CURLoption as_text, CURLoption as_mask) {
    if (c.easy_setopt(handle, as_text, "https") != CURLE_OK) {
        c.easy_setopt(handle, as_mask, static_cast<long>(CURLPROTO_HTTPS));
    }
}

// get, step 4. libcurl's own checks of the peer's certificate and host name
// stay as they are: on.
void set_transfer_options(const Curl& c, CURL* handle, Transfer& transfer, char* error_text) {
    const HttpRequest& request = transfer.request;
    c.easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    c.easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    c.easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
    c.easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_write);
    c.easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    c.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
    c.easy_setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    c.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    c.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    c.easy_setopt(handle, CURLOPT_MAXREDIRS, 8L);
    c.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout));
    c.easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    c.easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout));
    // The masks are what libcurl before 7.85 knows; newer ones take the text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    allow_only_https(c, handle, CURLOPT_PROTOCOLS_STR, CURLOPT_PROTOCOLS);
    allow_only_https(c, handle, CURLOPT_REDIR_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS);
#pragma GCC diagnostic pop
    if (!request.ca_file.empty()) c.easy_setopt(handle, CURLOPT_CAINFO, request.ca_file.c_str());
}

// get, step 6.
hc::Result<std::vector<std::uint8_t>> transfer_result(const Curl& c, Transfer& transfer, CURLcode code,
                                                      long status, const char* error_text) {
    const std::string& url = transfer.request.url;
    if (transfer.cancelled) return hc::Error{hc::ErrorKind::cancelled, "http: cancelled"};
    if (transfer.too_large) {
        return hc::Error{hc::ErrorKind::limit, "http: " + url + " is larger than " +
                                                   std::to_string(transfer.request.max_bytes) + " bytes"};
    }
    if (code != CURLE_OK) {
        const bool stopped = code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_WRITE_ERROR;
        const std::string text = error_text[0] != '\0' ? error_text : c.easy_strerror(code);
        return hc::Error{stopped ? hc::ErrorKind::cancelled : hc::ErrorKind::io,
                         "http: " + url + ": " + text};
    }
    if (status == 200) return std::move(transfer.body);
    return hc::Error{status == 404 ? hc::ErrorKind::not_found : hc::ErrorKind::io,
                     "http: " + url + ": the server answered " + std::to_string(status)};
}

class CurlClient final : public HttpClient {
public:
    hc::Result<std::vector<std::uint8_t>> get(const HttpRequest& request) override {
        const Curl& c = curl();
        if (!c.reason.empty()) return hc::Error{hc::ErrorKind::platform, "http: " + c.reason};
        if (!is_https(request.url)) {
            return hc::Error{hc::ErrorKind::unsupported, "http: only https addresses are fetched"};
        }
        CURL* handle = c.easy_init();
        if (handle == nullptr) {
            return hc::Error{hc::ErrorKind::platform, "http: libcurl could not start a transfer"};
        }
        Transfer transfer(request);
        char error_text[CURL_ERROR_SIZE] = {};
        set_transfer_options(c, handle, transfer, error_text);
        const CURLcode code = c.easy_perform(handle);
        long status = 0;
        c.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        c.easy_cleanup(handle);
        if (transfer.failure) std::rethrow_exception(transfer.failure);
        return transfer_result(c, transfer, code, status, error_text);
    }
};

}  // namespace

namespace detail {

void CurlRelease::operator()(const Curl* curl) const {
    delete curl;
}

CurlLoad load_curl(std::span<const std::string> names) {
    auto curl = std::make_unique<Curl>();
    void* library = open_curl_library(names);
    if (library == nullptr) {
        curl->reason = "libcurl is not installed (libcurl.so.4)";
    } else if (!find_curl_functions(library, *curl)) {
        curl->reason = "libcurl lacks functions it should have";
    } else if (!set_up_curl(*curl)) {
        curl->reason = "libcurl could not be set up";
    }
    return CurlLoad(curl.release());
}

std::string_view curl_reason(const Curl& curl) {
    return curl.reason;
}

hc::Result<std::unique_ptr<HttpClient>> http_client_from(const Curl& curl) {
    if (!curl.reason.empty()) return hc::Error{hc::ErrorKind::platform, "http: " + curl.reason};
    return std::unique_ptr<HttpClient>(std::make_unique<CurlClient>());
}

int curl_loads() {
    return process_curl_loads.load();
}

}  // namespace detail

hc::Result<std::unique_ptr<HttpClient>> system_http_client() {
    return detail::http_client_from(curl());
}

}  // namespace halvkit::update
