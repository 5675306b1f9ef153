/*
 * Sets up a host session in one of three ways, from a running game, from a lobby or from a client
 * that takes over, and then drives it through update(). All three share one base constructor and
 * end in init_lobby(), which copies the settings into the lobby and sends the first roster.
 * Changes to the lobby and the roster mostly just set flags, and update() sends them later at a
 * limited rate. A peer that leaves is marked closing and stays in the list until remove_closing(),
 * so loops over the peers must skip it.
 */
#include "net/host_session.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "net/client_session.h"
#include "net/codec.h"
#include "net/identity.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::net {

namespace {

// Keeps seat indexes at 254 or below, so casting them to std::uint8_t loses nothing.
constexpr std::size_t kHostMostSeats = 255;
constexpr std::size_t kHostMostBanners = 1024;
constexpr std::size_t kHostNameBytes = 40;
constexpr std::size_t kHostTextBytes = 64;
constexpr std::size_t kHostMostSetup = 65536;
constexpr std::uint32_t kLobbySpacingMs = 100;
constexpr std::uint32_t kRosterSpacingMs = 250;
constexpr std::size_t kHostMostOrders = 1023;

std::string cut_to(std::string text, std::size_t most) {
    if (text.size() > most) text.resize(most);
    return text;
}

long getrandom_call(void* buffer, std::size_t length, unsigned flags) {
    return getrandom(buffer, length, flags);
}

// Fills `out` from the device file; false when it cannot be read whole.
bool read_device(const std::filesystem::path& device, std::span<std::uint8_t> out) {
    std::ifstream in(device, std::ios::binary);
    if (!in) return false;
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return in.gcount() == static_cast<std::streamsize>(out.size());
}

}  // namespace

// Collects eight bytes from `call`, which may deliver them in parts: after a first answer of 3 it
// is asked for the other 5. It either returns a fully filled value or throws std::system_error.
std::uint64_t system_random_from(RandomCall call, const std::filesystem::path& device) {
    std::uint8_t bytes[8] = {};
    std::size_t have = 0;
    while (have < sizeof bytes) {
        const long got = call(bytes + have, sizeof bytes - have, 0);
        if (got > 0) {
            have += static_cast<std::size_t>(got);
            continue;
        }
        // A signal interrupted the call; what was gathered so far stays and the request is
        // repeated.
        if (got < 0 && errno == EINTR) continue;
        // The kernel lacks the call, so the device file supplies all eight bytes, overwriting any
        // already there.
        if (got < 0 && errno == ENOSYS) {
            if (read_device(device, bytes)) break;
            throw std::system_error(ENOENT, std::generic_category(), "no random device");
        }
        // An answer of 0 sets no errno, so it is reported as EIO instead of looping for ever.
        throw std::system_error(got < 0 ? errno : EIO, std::generic_category(), "no random device");
    }
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint64_t system_random() {
    return system_random_from(getrandom_call, "/dev/urandom");
}

// --- construction -------------------------------------------------------------

HostSession::HostSession(std::unique_ptr<halvkit::net::Transport> transport_, SessionConfig config_,
                         Draw draw_, sim::Simulation* simulation_, const assets::BuildingTable* buildings_,
                         std::string name, std::uint64_t fingerprint_)
    : Session(std::move(transport_), std::move(config_)),
      draw(std::move(draw_)),
      simulation(simulation_),
      buildings(buildings_),
      own_name(cut_to(std::move(name), kHostNameBytes)),
      fingerprint(fingerprint_),
      delay(config.min_lead) {
    // random_token() calls `draw`, so this waits for the body, when the members are initialised.
    salt = random_token();
}

HostSession::HostSession(std::unique_ptr<halvkit::net::Transport> transport_, sim::Simulation& simulation_,
                         const assets::BuildingTable& buildings_, std::uint8_t host_seat, std::string name,
                         std::uint64_t fingerprint_, SessionConfig config_, Draw draw_)
    : HostSession(std::move(transport_), std::move(config_), std::move(draw_), &simulation_, &buildings_,
                  std::move(name), fingerprint_) {
    host_running_game(host_seat);
}

HostSession::HostSession(std::unique_ptr<halvkit::net::Transport> transport_, Lobby given,
                         std::uint8_t wished, std::string name, std::uint64_t fingerprint_,
                         SessionConfig config_, Draw draw_)
    : HostSession(std::move(transport_), std::move(config_), std::move(draw_), nullptr, nullptr,
                  std::move(name), fingerprint_) {
    open_lobby(std::move(given), wished);
}

// Settings, simulation, name and fingerprint come from the client, which must still be intact when
// take_over() reads the rest of its state.
HostSession::HostSession(std::unique_ptr<halvkit::net::Transport> transport_, ClientSession& client,
                         const assets::BuildingTable& buildings_, Draw draw_)
    : HostSession(std::move(transport_), client.config, std::move(draw_), client.simulation, &buildings_,
                  client.hello.name, client.hello.fingerprint) {
    take_over(client);
}

void HostSession::host_running_game(std::uint8_t host_seat) {
    const sim::World& world = simulation->world;
    seat = host_seat;
    lobby.running = true;
    const std::size_t count = std::min(world.players.size(), kHostMostSeats);
    // Builds one lobby seat per player at the same index, so a seat number also names a player in
    // the world.
    for (std::size_t i = 0; i < count; ++i) {
        const sim::Player& player = world.players[i];
        LobbySeat place;
        place.banner = player.colour;
        const bool person = player.kind == sim::PlayerKind::human;
        const bool computer = player.kind == sim::PlayerKind::computer;
        const bool active = player.state == sim::PlayerState::active;
        if (i == host_seat) {
            place.kind = LobbySeat::Kind::Person;
            place.name = own_name;
            place.ready = true;
        } else if (!person && !computer) {
            place.kind = LobbySeat::Kind::Fixed;
        } else if (!active) {
            // A person or computer no longer active in the game leaves a seat nobody can take.
            place.kind = LobbySeat::Kind::Blocked;
        } else {
            place.kind = LobbySeat::Kind::Open;
            if (computer) computer_seats.push_back(static_cast<std::uint8_t>(i));
        }
        lobby.seats.push_back(std::move(place));
    }
    const std::uint64_t verifier = player_verifier(config.player);
    // The host's mark enters the game as an order in a frame, not as a direct write to the world.
    // Nothing is sent if the mark is 0 or already stands there.
    if (verifier != 0 && host_seat < world.players.size() && world.players[host_seat].player_id != verifier) {
        insert(sim::PlayerControl{host_seat, false, static_cast<std::int64_t>(verifier)});
    }
    init_lobby();
}

void HostSession::open_lobby(Lobby given, std::uint8_t wished) {
    lobby = std::move(given);
    if (lobby.seats.size() > kHostMostSeats) lobby.seats.resize(kHostMostSeats);
    lobby.running = false;
    // Nobody is connected yet, so seats marked as held by a person in the given lobby are opened
    // again.
    for (LobbySeat& place : lobby.seats) {
        if (place.kind != LobbySeat::Kind::Person) continue;
        place.kind = LobbySeat::Kind::Open;
        place.name.clear();
        place.ready = false;
    }
    if (lobby.banners.size() > kHostMostBanners) lobby.banners.resize(kHostMostBanners);
    // Must follow the trimming of the banner list, so that no seat keeps a banner that was cut
    // off.
    sort_out_banners();
    seat = in_lobby(wished) ? wished : kNoSeat;
    if (seat != kNoSeat) {
        LobbySeat& own = lobby.seats[seat];
        own.kind = LobbySeat::Kind::Person;
        own.name = own_name;
        own.ready = true;
    }
    init_lobby();
}

// Turns a client's state into a host's. The order matters: the settings come first because
// vacate() reads computer_takes_over, and seat and lobby must be set before `usable` tests the
// inherited entries.
void HostSession::take_over(ClientSession& client) {
    config.password = client.hello.password;
    const Lobby& old = client.lobby;
    config.join_running = old.join_running;
    config.spectators = old.spectators;
    config.computer_takes_over = old.computer_takes_over;
    config.host_speed = old.host_speed;
    config.spectator_chat = old.spectator_chat;
    config.spectator_speed = old.spectator_speed;

    seat = client.seat;
    frame = client.frame;
    first_frame = client.frame;
    // Frames the client had received but not yet run are kept, so the game goes on from the same
    // frame with the same orders.
    for (const std::vector<sim::Command>& orders : client.frames) frames.push_back(Frame{orders});
    closed = client.confirmed;
    sent = client.confirmed;
    lobby = old;

    const auto usable = [this](std::uint8_t s) {
        return in_lobby(s) && s != seat && lobby.seats[s].kind != LobbySeat::Kind::Blocked;
    };
    if (client.standby) {
        for (const SeatToken& check : client.standby->tokens) {
            if (usable(check.seat) && check.check != 0) inherited.push_back(check);
        }
        for (const std::uint8_t s : client.standby->computer_seats) {
            if (usable(s) &&
                std::find(computer_seats.begin(), computer_seats.end(), s) == computer_seats.end()) {
                computer_seats.push_back(s);
            }
        }
    }
    std::uint8_t old_host = kNoSeat;
    const auto host_entry = std::find_if(client.members.begin(), client.members.end(),
                                         [](const Member& member) { return member.host; });
    if (host_entry != client.members.end()) old_host = host_entry->seat;

    lobby.running = true;
    // Returning players get the longer of the two times. With 30000 and 60000, their seats are
    // held for 60000 ms.
    const std::uint32_t kept = std::max(config.reserve_ms, config.migrate_ms);
    for (std::size_t i = 0; i < lobby.seats.size(); ++i) {
        LobbySeat& place = lobby.seats[i];
        const auto s = static_cast<std::uint8_t>(i);
        if (s == seat) {
            place.kind = LobbySeat::Kind::Person;
            place.name = own_name;
            place.ready = true;
        } else if (place.kind == LobbySeat::Kind::Person) {
            place.kind = LobbySeat::Kind::Open;
            place.name.clear();
            place.ready = false;
            // The seat is both listed as vacant and reserved, so its player can still claim it
            // with the inherited token.
            vacate(s);
            reserve(s, kept);
        }
    }
    if (in_lobby(old_host) && old_host != seat) {
        // The former host's seat is not held: its token and reservation go, and an order hands the
        // party to the computer. This comes after the loop, which may just have reserved that
        // seat.
        forget_token(old_host);
        insert(sim::PlayerControl{old_host, true, 0});
        if (std::find(computer_seats.begin(), computer_seats.end(), old_host) == computer_seats.end()) {
            computer_seats.push_back(old_host);
        }
    }
    // The new host needs no token for its own seat, and one left here could be claimed by somebody
    // else.
    forget_token(seat);
    init_lobby();
}

HostSession::~HostSession() {
    // Must precede the disconnects, or the peers would never learn where to go next.
    broadcast(HostLeaving{successor_address});
    if (transport != nullptr) {
        for (const std::unique_ptr<Peer>& peer : peers) {
            if (!peer->closing) transport->disconnect(peer->id);
        }
        transport->flush();
    }
    packing.reset();
}

// Zero means "no token" to seat_of_token(), so it is drawn again. `draw` must therefore give a
// non-zero value sooner or later.
std::uint64_t HostSession::random_token() {
    for (;;) {
        const std::uint64_t value = draw();
        if (value != 0) return value;
    }
}

// --- lobby and roster -----------------------------------------------------------

void HostSession::init_lobby() {
    lobby.join_running = config.join_running;
    lobby.spectators = config.spectators;
    lobby.computer_takes_over = config.computer_takes_over;
    lobby.host_speed = config.host_speed;
    lobby.spectator_chat = config.spectator_chat;
    lobby.spectator_speed = config.spectator_speed;
    // The lobby goes out to every admitted peer, so it tells only that a password is set, not the
    // password.
    lobby.password = !config.password.empty();
    lobby.name = cut_to(std::move(lobby.name), kHostTextBytes);
    lobby.summary = cut_to(std::move(lobby.summary), kHostTextBytes);
    // An oversized setup is dropped whole, whereas the texts above are cut to length.
    if (lobby.setup.size() > kHostMostSetup) lobby.setup.clear();
    refresh_roster();
}

// Gives seats distinct banners from the list as far as it reaches. With banners 3, 5, 7 and seats
// holding 3, 3, 5, the first and third seat keep theirs and the second gets 7. Two passes are
// needed: in a single one the second seat would take 5 from the third. Fixed seats neither change
// nor use up a banner.
void HostSession::sort_out_banners() {
    const std::vector<std::uint16_t>& list = lobby.banners;
    if (list.empty()) return;
    std::vector<bool> used(list.size(), false);
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < lobby.seats.size(); ++i) {
        const LobbySeat& place = lobby.seats[i];
        if (place.kind == LobbySeat::Kind::Fixed) continue;
        const auto listed = std::find(list.begin(), list.end(), place.banner);
        const std::size_t at = static_cast<std::size_t>(listed - list.begin());
        if (listed != list.end() && !used[at]) {
            used[at] = true;
        } else {
            marked.push_back(i);
        }
    }
    std::size_t next = 0;
    for (const std::size_t i : marked) {
        while (next < list.size() && used[next]) ++next;
        if (next < list.size()) {
            used[next] = true;
            lobby.seats[i].banner = list[next];
        } else {
            // More seats than banners: those left over share the last one.
            lobby.seats[i].banner = list.back();
        }
    }
}

// Rebuilds the member list from the peers, picks the successor and sends both out. It clears the
// two request flags and restarts the timer, so a direct call also counts as the periodic one.
void HostSession::refresh_roster() {
    roster_now = false;
    roster_soon = false;
    roster_timer = kRosterSpacingMs;
    members.clear();
    member_peers.clear();
    // The host is entry 0 with peer id 0. Both lists must grow together, because kick_member()
    // uses one index for both.
    members.push_back(Member{seat, own_name, 0, true, 100});
    member_peers.push_back(0);
    const Peer* next_host = nullptr;
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (!peer->admitted || peer->closing) continue;
        Member member{peer->seat, peer->name, 0, false, 100};
        // Lagging is tested first, so it wins over a peer that is still loading or awaits a
        // snapshot.
        if (peer->lagging) {
            member.state = 2;
        } else if (peer->state != 2 || peer->awaits_snapshot) {
            member.state = 1;
            member.percent = peer->percent;
        }
        members.push_back(std::move(member));
        member_peers.push_back(peer->id);
        // Only a seated peer that is up to date and has a known address can become host. The
        // lowest seat wins: with seats 2 and 4 in step and seat 1 lagging, it is 2.
        const bool in_step = peer->seat != kNoSeat && peer->state == 2 && !peer->lagging &&
                             !peer->awaits_snapshot && !peer->address.empty();
        if (in_step && (next_host == nullptr || peer->seat < next_host->seat)) next_host = peer.get();
    }
    successor = next_host != nullptr ? next_host->seat : kNoSeat;
    successor_address = next_host != nullptr ? next_host->address : std::string{};
    standby_dirty = true;
    // Without a transport the lists and the successor are still brought up to date; only the
    // sending is left out.
    if (transport == nullptr) return;
    const std::vector<std::uint8_t> seated = encode(Roster{members, successor, successor_address, starting});
    // Spectators get the same roster with the successor's address left empty.
    const std::vector<std::uint8_t> watching = encode(Roster{members, successor, {}, starting});
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (!peer->admitted || peer->closing) continue;
        transport->send(peer->id, peer->seat != kNoSeat ? seated : watching);
    }
}

void HostSession::set_lobby_info(std::string name, std::string summary, std::vector<std::uint8_t> setup) {
    lobby.name = cut_to(std::move(name), kHostTextBytes);
    lobby.summary = cut_to(std::move(summary), kHostTextBytes);
    lobby.setup = setup.size() > kHostMostSetup ? std::vector<std::uint8_t>{} : std::move(setup);
    lobby_dirty = true;
}

// Finds peers that are not yet admitted too, so callers that need a member must check that
// themselves.
HostSession::Peer* HostSession::peer_of(std::uint32_t id) {
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (peer->id == id && !peer->closing) return peer.get();
    }
    return nullptr;
}

void HostSession::broadcast(const Message& message) {
    // Encoded once and reused, as every receiver gets the same bytes.
    const std::vector<std::uint8_t> bytes = encode(message);
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (peer->admitted && !peer->closing) send_bytes(peer->id, bytes);
    }
}

// --- the update -------------------------------------------------------------------

void HostSession::update(std::uint32_t ms, const std::function<bool()>& go_on) {
    // Connection events and time limits come first, so the rest of the step works with the peers
    // as they now stand.
    transport_events();
    time_limits(ms);
    send_lobby(ms);
    if (running()) {
        refresh_shares();
        // Stops at 0, since unsigned subtraction would wrap: 500 ms left and a step of 600 give 0,
        // and the next line ends the reservation.
        for (SeatTimer& entry : reservations) entry.second = ms >= entry.second ? 0 : entry.second - ms;
        std::erase_if(reservations, [](const SeatTimer& entry) { return entry.second == 0; });
        take_over_vacant(ms);
        update_lead(ms);
        // While the start is being waited for no frame is run, but the frame upkeep below still
        // takes place.
        const bool wait = starting && wait_for_start(ms);
        if (wait) {
            stalled = true;
        } else {
            run(ms, go_on);
        }
        broadcast_frames();
        pack_when_due(ms);
        forget_frames();
    }
    // Destroys the closing peers, so no pointer to one may be kept beyond this point.
    remove_closing();
    send_roster(ms);
    if (running()) hand_over();
    tell_dropped();
    if (transport != nullptr) transport->flush();
}

void HostSession::send_lobby(std::uint32_t ms) {
    // A change after a quiet spell goes out at once. Further ones within 100 ms are gathered into
    // a single message, because the flag stays set until the timer reaches 0.
    lobby_timer = ms >= lobby_timer ? 0 : lobby_timer - ms;
    if (!lobby_dirty || lobby_timer != 0) return;
    lobby_dirty = false;
    lobby_timer = kLobbySpacingMs;
    broadcast(lobby);
    lobby_event();
}

void HostSession::remove_closing() {
    std::erase_if(peers, [](const std::unique_ptr<Peer>& peer) { return peer->closing; });
}

void HostSession::send_roster(std::uint32_t ms) {
    roster_timer = ms >= roster_timer ? 0 : roster_timer - ms;
    // roster_now skips the wait, while roster_soon is held until 250 ms have passed since the last
    // roster.
    if (roster_now || (roster_soon && roster_timer == 0)) refresh_roster();
}

// --- frames -------------------------------------------------------------------------

void HostSession::insert(sim::Command order) {
    if (open_frame.size() > kHostMostOrders) {
        overflow.push_back(std::move(order));
    } else {
        open_frame.push_back(std::move(order));
    }
}

// --- the running game: these arrive with the lockstep ------------------------------

// --- content packages ---------------------------------------------------------------

std::span<const assets::ContentPackage> HostSession::packages() const {
    if (simulation != nullptr && simulation->world.packages) return *simulation->world.packages;
    return loaded_packages;
}

}  // namespace tavro::net
