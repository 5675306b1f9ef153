#pragma once

// Builders for the host's tests: a Hello with every field at hand, and a
// peer that sends raw or encoded messages to a host through any transport
// and records what comes back, decoded.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "halvkit/net/transport.h"
#include "net/messages.h"

namespace tavro::net::fixture {

// A Hello for the host's tests; every setter returns the builder.
struct HelloBuilder {
    Hello hello;

    HelloBuilder& protocol(std::uint16_t v) { return hello.protocol = v, *this; }
    HelloBuilder& fingerprint(std::uint64_t v) { return hello.fingerprint = v, *this; }
    HelloBuilder& password(std::string v) { return hello.password = std::move(v), *this; }
    HelloBuilder& packages(std::vector<assets::ContentPackage> v) {
        return hello.packages = std::move(v), *this;
    }
    HelloBuilder& download(bool v) { return hello.download = v, *this; }
    HelloBuilder& seat(std::uint8_t v) { return hello.seat = v, *this; }
    HelloBuilder& token(std::uint64_t v) { return hello.token = v, *this; }
    HelloBuilder& watch(bool v) { return hello.watch = v, *this; }
    HelloBuilder& migrating(bool v) { return hello.migrating = v, *this; }
    HelloBuilder& player(std::uint64_t v) { return hello.player = v, *this; }
    HelloBuilder& name(std::string v) { return hello.name = std::move(v), *this; }
    operator Hello() const { return hello; }  // NOLINT: a builder stands in for its Hello
};

class ScriptedPeer {
public:
    explicit ScriptedPeer(std::unique_ptr<halvkit::net::Transport> transport);

    void send(const Message& message);
    void send_raw(std::span<const std::uint8_t> bytes);
    // Takes what arrived; notes when the host closed the connection.
    void poll();

    // The messages of one kind received so far, in order.
    template <typename T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const Message& m : received) {
            if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
        }
        return out;
    }
    template <typename T>
    std::optional<T> last() const {
        std::vector<T> found = all<T>();
        if (found.empty()) return std::nullopt;
        return found.back();
    }
    std::optional<RefuseReason> refusal() const;

    std::unique_ptr<halvkit::net::Transport> transport;
    std::vector<Message> received;
    bool connected = false;
    bool disconnected = false;
    bool undecodable = false;  // something came that did not decode
};

}  // namespace tavro::net::fixture
