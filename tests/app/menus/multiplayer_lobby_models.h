#pragma once

// Real sessions for the lobby page's tests: a host's lobby over the
// in-memory network with peers the test plays, and a client joined to a
// stand-in host that sends the lobby and member list the test writes; and
// readers of the menu's widgets.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/menus/host_setup.h"
#include "app/menus/multiplayer_menu.h"
#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/net/memory_network.h"
#include "tests/net/scripted_host.h"
#include "tests/net/scripted_peer.h"
#include "ui/form.h"

namespace tavro_test::lobby {

namespace tapp = tavro::app;
namespace tnet = tavro::net;

inline constexpr std::uint64_t kLobbyPrint = 0x10BB;

// `count` open seats with banners 0, 1, … and those banners offered.
inline tnet::Lobby lobby_of_open_seats(std::size_t count) {
    tnet::Lobby lobby;
    lobby.name = "Isles";
    for (std::size_t i = 0; i < count; ++i) {
        tnet::LobbySeat seat;
        seat.banner = static_cast<std::uint16_t>(i);
        lobby.seats.push_back(seat);
        lobby.banners.push_back(static_cast<std::uint16_t>(i));
    }
    return lobby;
}

// The lobby setup text of a new world, a scenario or a savegame.
inline std::vector<std::uint8_t> lobby_setup_text(tapp::SetupScope scope) {
    return tapp::lobby_setup(tapp::EndlessSetup::defaults(scope), scope, 2);
}

// Banners 0 to 15 with swatch colours 100 + n and speech colours 200 + n.
inline std::vector<tapp::MenuBanner> lobby_banners() {
    std::vector<tapp::MenuBanner> out;
    const char* names[] = {"red",     "blue", "yellow", "white", "orange",   "green",    "teal",     "pink",
                           "magenta", "grey", "purple", "brown", "colour12", "colour13", "colour14", "odd"};
    for (std::int32_t n = 0; n < 16; ++n)
        out.push_back(tapp::MenuBanner{100 + n, std::string("base:") + names[n], 200 + n});
    return out;
}

// A host's lobby over the in-memory network; the host sits on `seat`.
struct LobbyHostRig {
    tnet::fixture::MemoryNetwork network;
    std::unique_ptr<tnet::HostSession> host;
    std::vector<std::unique_ptr<tnet::fixture::ScriptedPeer>> peers;
    tapp::MultiplayerModel model;
    std::string password;  // what the peers' Hellos carry

    explicit LobbyHostRig(tnet::Lobby lobby = lobby_of_open_seats(4), std::uint8_t seat = 0,
                          tnet::SessionConfig config = {}) {
        auto draws = std::make_shared<std::uint64_t>(500);
        host = std::make_unique<tnet::HostSession>(network.listen("h"), std::move(lobby), seat, "Hosta",
                                                   kLobbyPrint, std::move(config),
                                                   [draws] { return (*draws)++; });
        model.session = host.get();
        model.hosting = true;
        model.port = 2300;
    }
    void update() {
        host->update(16, {});
        for (auto& peer : peers) peer->poll();
    }
    // A peer that asks for `seat` (any with 255), or watches.
    tnet::fixture::ScriptedPeer& join(std::string name, std::uint8_t seat, bool watch = false) {
        auto connection = network.connect("h", "10.0.0." + std::to_string(peers.size() + 2));
        peers.push_back(std::make_unique<tnet::fixture::ScriptedPeer>(std::move(connection.transport)));
        tnet::fixture::ScriptedPeer& peer = *peers.back();
        peer.send(tnet::fixture::HelloBuilder{}
                      .fingerprint(kLobbyPrint)
                      .name(std::move(name))
                      .password(password)
                      .seat(seat)
                      .watch(watch));
        update();
        update();
        return peer;
    }
};

// A client joined to a stand-in host that sends what the test gives it.
struct LobbyClientRig {
    tavro::sim::World world{32, 32};
    tavro::assets::BuildingTable buildings;
    tavro::assets::FigureTable figures;
    tavro::sim::Simulation simulation{world, buildings, figures, tavro::sim::Rules{}};
    tnet::fixture::MemoryNetwork network;
    tnet::fixture::ScriptedHost host{network.listen("h"), simulation};
    std::unique_ptr<tnet::ClientSession> client;
    tapp::MultiplayerModel model;

    // Welcomed on `seat`.
    explicit LobbyClientRig(std::uint8_t seat) {
        tnet::Hello hello;
        hello.name = "Anna";
        hello.seat = seat;
        host.next_seat = seat;
        client = std::make_unique<tnet::ClientSession>(network.connect("h", "10.0.0.2").transport, hello,
                                                       nullptr, tnet::SessionConfig{});
        update();
        model.session = client.get();
    }
    void update() {
        for (int round = 0; round < 3; ++round) {
            client->update(16, {});
            host.poll();
        }
        client->update(16, {});
    }
    void send(const tnet::Message& message) {
        host.broadcast(message);
        update();
    }
};

inline const tavro::ui::Form::Widget* lobby_widget(const tavro::ui::Form& form, std::int32_t id) {
    for (const auto& w : form.widgets) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

// The first widget without an id whose text is `text`.
inline const tavro::ui::Form::Widget* lobby_text(const tavro::ui::Form& form, const std::string& text) {
    for (const auto& w : form.widgets) {
        if (w.text == text) return &w;
    }
    return nullptr;
}

}  // namespace tavro_test::lobby
