#pragma once

// The ENet side of the LAN beacon and browser, for tests: the steps that
// take outside addresses are functions of their own, and the browser's
// network list and datagram sending can be replaced.

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/result.h"
#include "halvkit/net/enet_library.h"
#include "net/lan.h"

namespace tavro::net {

namespace detail {

struct LanUsers;
// The LAN sockets' own count of ENet's start-up, apart from the transports'.
using EnetLibrary = halvkit::net::detail::CountedEnet<LanUsers>;

}  // namespace detail

// A non-blocking UDP socket that may broadcast, bound to the port (0: any),
// holding one acquisition of the library.
halvkit::core::Result<ENetSocket> acquire_socket(std::uint16_t port);

// This computer's IPv4 addresses and the broadcast addresses of its
// networks, in network byte order.
struct LocalNetworks {
    std::set<std::uint32_t> local_addresses;
    std::set<std::uint32_t> broadcasts;
};

// From the system's interface list; empty when it cannot be read.
LocalNetworks local_networks();

class EnetBeacon final : public LanBeacon {
public:
    // Takes the socket and its acquisition.
    explicit EnetBeacon(ENetSocket socket);
    ~EnetBeacon() override;
    EnetBeacon(const EnetBeacon&) = delete;
    EnetBeacon& operator=(const EnetBeacon&) = delete;

    void set_info(GameInfo info) override { info_ = std::move(info); }
    void update() override;

    // Whether a search from the address (network byte order) is answered
    // now: addresses of private and local networks always; others at most
    // twice each and sixteen together in a second.
    bool may_answer(std::uint32_t address, std::chrono::steady_clock::time_point now);

private:
    ENetSocket socket_;
    GameInfo info_;
    std::chrono::steady_clock::time_point window_start_;
    std::uint32_t window_answers_ = 0;
    std::map<std::uint32_t, std::uint32_t> answered_;
};

class EnetBrowser final : public LanBrowser {
public:
    // One host name's lookup, shared with the thread that makes it.
    struct Lookup {
        std::atomic<bool> done = false;  // set last, once address and ok are written
        ENetAddress address{};
        bool ok = false;
        bool sent = false;  // the browser's own: searched since it was done
    };

    // Takes the socket and its acquisition; searches go to `port`.
    EnetBrowser(ENetSocket socket, std::uint16_t port);
    ~EnetBrowser() override;
    EnetBrowser(const EnetBrowser&) = delete;
    EnetBrowser& operator=(const EnetBrowser&) = delete;

    void search(const std::vector<std::string>& hosts) override;
    void update(std::uint32_t ms, std::uint32_t max_age_ms) override;
    const std::vector<FoundGame>& games() const override { return games_; }

    // One answer datagram from a sender.
    void take_answer(const ENetAddress& sender, std::span<const std::uint8_t> datagram);

    const std::map<std::string, std::shared_ptr<Lookup>>& lookups() const { return lookups_; }

    // How the networks of a search are found and its datagrams sent; a
    // datagram that cannot be sent is passed over.
    std::function<LocalNetworks()> gather_networks = local_networks;
    std::function<void(const ENetAddress&, std::span<const std::uint8_t>)> send_datagram;

private:
    void remember_nonce();
    void search_networks();
    void search_hosts(const std::vector<std::string>& hosts);
    void start_lookup(const std::string& name);
    void search_finished_lookups();
    void take_datagrams();
    void drop_old_games(std::uint32_t max_age_ms);
    void send_search(const ENetAddress& to, std::uint32_t nonce);

    ENetSocket socket_;
    std::uint16_t port_;
    std::uint32_t clock_ = 0;
    std::vector<std::uint32_t> nonces_;  // oldest first
    std::vector<FoundGame> games_;
    std::map<std::string, std::shared_ptr<Lookup>> lookups_;
    std::set<std::uint32_t> local_addresses_;
    std::set<std::uint32_t> broadcasts_;
};

}  // namespace tavro::net
