#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "app/menus/multiplayer_menu.h"
#include "app/menus/multiplayer_texts.h"
#include "app/screen/map_viewer.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/net/transport.h"
#include "halvkit/platform/clock.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hn = halvkit::net;

namespace {

constexpr unsigned long kSuccessorPeerSlots = 32;
// A host that quits on this same computer holds its port until its process
// has ended, a moment after its peers heard it leave; the successor asks for
// the port again for that long before the game is saved instead.
constexpr int kListenTries = 15;
constexpr std::chrono::milliseconds kListenPause{100};

hc::Result<std::unique_ptr<hn::Transport>> listen_on_old_port(std::uint16_t port) {
    auto transport = hn::enet_listen(port, kSuccessorPeerSlots);
    for (int attempt = 1; attempt < kListenTries && !transport.ok(); ++attempt) {
        std::this_thread::sleep_for(kListenPause);
        transport = hn::enet_listen(port, kSuccessorPeerSlots);
    }
    return transport;
}

// A successor that named itself by a loopback address is reached where the
// old host was; "127" alone is no such address.
std::string successor_host(const std::string& address, const std::string& old_host) {
    if (address.size() > 3 && address.starts_with("127.")) return old_host;
    return address;
}

// A session line of the host's leaving, shown as a notice as well.
void tell_host_left(MapViewer& viewer, std::string text, std::string_view log) {
    viewer.session_line(text, log, net::kNoSeat);
    viewer.presenter.notify(std::move(text), {}, halvkit::platform::ticks_ms());
}

}  // namespace

bool MapViewer::migrate() {
    net::ClientSession* client = client_session();
    if (client == nullptr || !client->can_migrate()) return false;
    MpText key = MpText::host_moved_you;
    std::string argument;
    if (client->hosts_next()) {
        auto transport = listen_on_old_port(last_port);
        if (!transport.ok()) {
            std::fprintf(stderr, "multiplayer: cannot host the game on: %s\n",
                         transport.error().message.c_str());
            return false;
        }
        std::fprintf(stderr, "multiplayer: the host left; hosting the game on UDP port %u\n",
                     unsigned{last_port});
        std::unique_ptr<net::HostSession> host;
        try {
            host = std::make_unique<net::HostSession>(std::move(transport.value()), *client, buildings,
                                                      host_random);
        } catch (const std::system_error& error) {
            std::fprintf(stderr, "multiplayer: cannot host the game on: %s\n", error.what());
            return false;
        }
        host->shared_packages = shared_packages();
        log_refusals(*host);
        net_session = std::move(host);
    } else {
        const std::string address = successor_host(client->successor_address, last_host);
        last_host = address;
        std::fprintf(stderr, "multiplayer: the host left; following %s:%u\n", address.c_str(),
                     unsigned{last_port});
        new_host_name = client->successor_name();
        const std::uint16_t port = last_port;
        net::ClientSession::Connector connector = [connect = successor_connect, address,
                                                   port]() -> std::unique_ptr<hn::Transport> {
            auto transport = connect(address, port);
            if (!transport.ok()) return nullptr;
            return std::move(transport.value());
        };
        auto follower = std::make_unique<net::ClientSession>(*client, std::move(connector));
        net_session = std::move(follower);
        migrating = true;
        key = MpText::host_moving;
        argument = new_host_name;
    }
    commands.session = net_session.get();
    tell_host_left(*this, argument.empty() ? mp_text(key) : mp_text(key, argument), mp_log(key, argument));
    return true;
}

void MapViewer::save_after_host_left() {
    const fs::path path = save_folder() / "hostleft.tavro";
    // The others are saved as computer players, so that a lobby made from
    // this savegame offers their seats again; their owner marks stay.
    std::vector<std::size_t> persons;
    std::vector<sim::Player>& players = state->world.players;
    for (std::size_t i = 0; i < players.size() && i < net::kNoSeat; ++i) {
        if (i == local_player || players[i].kind != sim::PlayerKind::human) continue;
        players[i].kind = sim::PlayerKind::computer;
        persons.push_back(i);
    }
    const hc::Result<hc::Ok> saved = save_game(path);
    // Human again whatever the outcome: the running game goes on with them.
    for (const std::size_t i : persons) players[i].kind = sim::PlayerKind::human;
    const std::u8string file_name = path.filename().u8string();
    const std::string name = hc::utf8_to_cp1252(std::string(file_name.begin(), file_name.end()));
    if (!saved.ok()) {
        tell_host_left(*this, ui::tr("notice.save_failed", {ui::error_text(saved.error(), "save")}),
                       "notice.save_failed");
        return;
    }
    tell_host_left(*this, mp_text(MpText::host_left_saved, name), mp_log(MpText::host_left_saved, name));
}

void MapViewer::leave_session(std::string status) {
    end_session();
    if (hud) hud->open_multiplayer(status);
}

void MapViewer::leave_session() {
    leave_session(std::string());
}

}  // namespace tavro::app
