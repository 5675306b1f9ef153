#pragma once

// Hosted games found on the local network. A host that shows its lobby runs
// a beacon that answers search datagrams with a GameInfo; the browse page
// runs a browser that searches every local subnet, this computer and the
// remembered hosts, and lists the answers. Searches always go to one fixed
// port, whatever port the game itself is hosted on.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "halvkit/core/result.h"
#include "net/lobby.h"
#include "net/messages.h"

namespace tavro::net {

inline constexpr std::uint16_t kLanPort = 17191;

struct GameInfo {
    std::uint16_t protocol = kProtocol;
    std::uint16_t port = kGamePort;  // where the game itself is hosted
    std::string name;
    std::string host;  // the hosting member's name
    std::string summary;
    std::uint8_t persons = 0;  // seats taken by a person
    std::uint8_t places = 0;   // seats open to persons, taken or not
    bool running = false;
    bool password = false;
    bool join_running = true;
    bool spectators = true;
    friend bool operator==(const GameInfo&, const GameInfo&) = default;
};

struct FoundGame {
    std::string address;  // dotted IPv4; 127.0.0.1 for one of this computer's own
    GameInfo info;        // the last answer
    std::uint32_t ping = 0;
    std::uint32_t age = 0;  // milliseconds since the last answer
    friend bool operator==(const FoundGame&, const FoundGame&) = default;
};

GameInfo game_info(const Lobby& lobby, const std::vector<Member>& members, std::uint16_t port);

// The 12-byte search: "TAVRO?", the protocol, the nonce.
std::vector<std::uint8_t> encode_search(std::uint32_t nonce);
// The nonce of anything that begins like a search; the protocol is not
// compared, so that an older program still learns of newer games.
std::optional<std::uint32_t> decode_search(std::span<const std::uint8_t> datagram);
// The texts are cut to what an answer may carry (64, 40 and 64 bytes).
std::vector<std::uint8_t> encode_answer(std::uint32_t nonce, const GameInfo& info);
std::optional<std::pair<std::uint32_t, GameInfo>> decode_answer(std::span<const std::uint8_t> datagram);

class LanBeacon {
public:
    virtual ~LanBeacon() = default;
    virtual void set_info(GameInfo info) = 0;
    // Answers the searches that came in, a bounded number per call.
    virtual void update() = 0;

    static halvkit::core::Result<std::unique_ptr<LanBeacon>> open(std::uint16_t port);
};

class LanBrowser {
public:
    virtual ~LanBrowser() = default;
    // Searches the local networks, this computer and the named hosts; a name
    // is looked up once, on a thread of its own, and searched once found.
    virtual void search(const std::vector<std::string>& hosts) = 0;
    // Takes the answers in; games silent for more than max_age_ms leave.
    virtual void update(std::uint32_t ms, std::uint32_t max_age_ms) = 0;
    virtual const std::vector<FoundGame>& games() const = 0;

    // Searches go to `port`; the browser's own socket takes any free port.
    static halvkit::core::Result<std::unique_ptr<LanBrowser>> open(std::uint16_t port);
};

}  // namespace tavro::net
