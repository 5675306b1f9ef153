#pragma once

// What the tests of game screens playing together on loopback share: a LAN
// browser that finds nothing (their joins go by address) and the fixed clock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "halvkit/core/result.h"
#include "halvkit/platform/clock.h"
#include "net/client_session.h"
#include "net/lan.h"

namespace tavro_test::loopback {

class NoGames : public tavro::net::LanBrowser {
public:
    void search(const std::vector<std::string>&) override {}
    void update(std::uint32_t, std::uint32_t) override {}
    const std::vector<tavro::net::FoundGame>& games() const override { return none; }
    std::vector<tavro::net::FoundGame> none;
};

inline halvkit::core::Result<std::unique_ptr<tavro::net::LanBrowser>> open_no_games() {
    return std::unique_ptr<tavro::net::LanBrowser>(std::make_unique<NoGames>());
}

// The fixed clock for one test, handed back to SDL's afterwards.
struct FixedClock {
    explicit FixedClock(unsigned step_ms) { halvkit::platform::use_fixed_clock(step_ms); }
    ~FixedClock() { halvkit::platform::use_fixed_clock(0); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

// The first open seat of the lobby a client was sent.
inline std::optional<std::uint8_t> first_open_seat(const tavro::net::ClientSession& client) {
    for (std::size_t i = 0; i < client.lobby.seats.size(); ++i)
        if (client.lobby.seats[i].kind == tavro::net::LobbySeat::Kind::Open)
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

}  // namespace tavro_test::loopback
