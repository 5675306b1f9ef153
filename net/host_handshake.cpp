// How the host meets its peers: the transport's events, the time a newcomer
// has to introduce itself, the handshake that admits or refuses it with a
// reason, dropping a peer, and the peers' requests in the lobby.
#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/mod_package.h"
#include "net/codec.h"
#include "net/host_session.h"
#include "net/identity.h"

namespace tavro::net {

namespace {

constexpr std::uint32_t kHostSecondMs = 1000;
// Requests for a seat that receive acts on between two resets of the counter in time_limits;
// further ones are ignored without dropping the peer.
constexpr std::uint32_t kHostSeatRequests = 4;
constexpr std::size_t kHostMostAdmitted = 255;
// receive compares this with the first byte of a message before decoding it, so it has to stay the
// index of Hello in Message; the assertion below stops the build if the variant is reordered.
constexpr std::uint8_t kHostHelloKind = 0;
static_assert(std::is_same_v<std::variant_alternative_t<kHostHelloKind, Message>, Hello>);

// Control bytes 0 to 31 turn into spaces one for one, so the length stays the same: a tab between
// "A" and "B" gives "A B". A name of nothing but such bytes becomes spaces, not "Player", because
// the test for an empty name comes first.
std::string host_shown_name(const std::string& name) {
    if (name.empty()) return "Player";
    std::string shown = name;
    for (char& c : shown) {
        // Without the cast, bytes of 128 and above would count as negative where char is signed,
        // and each byte of an accented letter would become a space.
        if (static_cast<unsigned char>(c) <= 31) c = ' ';
    }
    return shown;
}

}  // namespace

// --- transport events and time limits ---------------------------------------------

void HostSession::transport_events() {
    if (transport == nullptr) return;
    inbox.clear();
    transport->poll(inbox);
    for (halvkit::net::TransportEvent& event : inbox) {
        switch (event.kind) {
            case halvkit::net::TransportEvent::Kind::Connected: {
                // Peers are held by pointer, so a Peer& taken elsewhere stays valid when this list
                // grows. The new peer is not yet admitted, and time_limits starts counting its
                // handshake time.
                auto peer = std::make_unique<Peer>();
                peer->id = event.peer;
                peer->address = transport->address(event.peer);
                peers.push_back(std::move(peer));
                break;
            }
            case halvkit::net::TransportEvent::Kind::Disconnected:
                // No reason is given because the connection is already gone. After the host's own
                // disconnect the peer is marked closing, and drop returns at once.
                if (Peer* peer = peer_of(event.peer)) drop(*peer, std::nullopt);
                break;
            case halvkit::net::TransportEvent::Kind::Received:
                receive(event.peer, event.bytes);
                break;
        }
    }
    inbox.clear();
}

void HostSession::time_limits(std::uint32_t ms) {
    second_timer += ms;
    if (second_timer >= kHostSecondMs) {
        // The timer restarts from zero and the excess is lost: with updates of 400 ms the counters
        // are cleared at 1200 ms, not at 1000.
        second_timer = 0;
        for (const std::unique_ptr<Peer>& peer : peers) {
            peer->chats = 0;
            peer->limited_orders = 0;
            peer->seat_requests = 0;
        }
    }
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (peer->closing || peer->admitted) continue;
        peer->handshake_ms += ms;
        // A peer exactly at kHandshakeMs may stay, one past it goes. drop marks the peer as
        // closing and does not itself erase it from the list, which this loop is still walking.
        if (peer->handshake_ms > kHandshakeMs) drop(*peer, std::nullopt);
    }
}

// --- messages ------------------------------------------------------------------------

void HostSession::receive(std::uint32_t id, std::span<const std::uint8_t> bytes) {
    Peer* peer = peer_of(id);
    if (peer == nullptr) return;
    // The size is checked ahead of decode, so no work goes into reading an oversized message.
    if (bytes.size() > kMostPeerMessage) return drop(*peer, RefuseReason::Nonsense);
    // An older or newer program's Hello may not decode at all: its version
    // alone decides.
    if (!peer->admitted && bytes.size() >= 3 && bytes[0] == kHostHelloKind &&
        (bytes[1] | (bytes[2] << 8)) != kProtocol) {
        // The version is the two bytes after the kind, low byte first: 2 then 1 reads as 258.
        return drop(*peer, RefuseReason::OtherVersion);
    }
    std::optional<Message> decoded = decode(bytes);
    if (!decoded) return drop(*peer, RefuseReason::Nonsense);
    if (const Hello* greeting = std::get_if<Hello>(&*decoded)) {
        if (peer->admitted) return drop(*peer, RefuseReason::Nonsense);
        return hello(*peer, *greeting);
    }
    // Before admission a peer may send nothing but Hello, and after it no second Hello, so the
    // visitor below runs for admitted peers alone.
    if (!peer->admitted) return drop(*peer, RefuseReason::Nonsense);
    // The decoded message is handed on as mutable, which lets commands move the orders out of the
    // batch instead of copying them.
    std::visit(
        [this, peer](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, CommandBatch>) {
                commands(*peer, m);
            } else if constexpr (std::is_same_v<T, Progress>) {
                progress(*peer, m);
            } else if constexpr (std::is_same_v<T, TakeSeat>) {
                if (peer->seat_requests >= kHostSeatRequests) return;
                ++peer->seat_requests;
                take_seat(*peer, m.seat);
            } else if constexpr (std::is_same_v<T, SetReady>) {
                ready(*peer, m.ready);
            } else if constexpr (std::is_same_v<T, Chat>) {
                chat(*peer, m);
            } else if constexpr (std::is_same_v<T, SetBanner>) {
                set_banner(*peer, m.banner);
            } else if constexpr (std::is_same_v<T, LoadProgress>) {
                load_progress(*peer, m);
            } else {
                // What is left are kinds a peer has no business sending to the host. Hello is
                // compiled into this branch too but has been handled above.
                drop(*peer, RefuseReason::Nonsense);
            }
        },
        *decoded);
}

// --- the handshake -------------------------------------------------------------------

void HostSession::hello(Peer& peer, const Hello& greeting) {
    // The first check that fails decides the reason the peer is told, so these run from the
    // broadest mismatch to the narrowest. Until `admitted` is set further down, a refusal leaves
    // the lobby alone, since drop stops early for such a peer.
    if (greeting.protocol != kProtocol) return drop(peer, RefuseReason::OtherVersion);
    if (greeting.fingerprint != fingerprint) return drop(peer, RefuseReason::OtherGameData);
    if (greeting.password != config.password) return drop(peer, RefuseReason::WrongPassword);

    std::vector<assets::ContentPackage> missing = assets::missing_packages(packages(), greeting.packages);
    if (!missing.empty()) {
        const std::uint64_t bytes = share_bytes(missing);
        // Zero bytes means the packages cannot be shared. The packages are sent here, ahead of
        // Welcome; otherwise the refusal lists what is missing and how much it amounts to.
        if (!(greeting.download && bytes != 0 && send_packages(peer, missing))) {
            return drop(peer, RefuseReason::MissingPackages, std::move(missing), bytes);
        }
    }

    std::uint8_t s = seat_of_token(greeting);
    if (s != kNoSeat) {
        if (peer_at(s) != nullptr) return drop(peer, RefuseReason::SeatElsewhere);
        // An inherited entry holds a salted check, not the token. Now that the peer has shown the
        // token, it is stored in full in place of the old entry, and the next host's list is due
        // again.
        if (std::any_of(inherited.begin(), inherited.end(),
                        [s](const SeatToken& c) { return c.seat == s; })) {
            forget_token(s);
            tokens.emplace_back(s, greeting.token);
            standby_dirty = true;
        }
    }
    // A peer whose token gave it a seat is not held to the ban on its address.
    if (s == kNoSeat && !peer.address.empty() && banned_address(peer.address)) {
        return drop(peer, RefuseReason::SentAway);
    }

    peer.owner = player_verifier(greeting.player);
    const bool banned =
        std::find(banned_owners.begin(), banned_owners.end(), peer.owner) != banned_owners.end();
    // A banned owner is looked up as 0, which start treats as no owner, so the seat searches below
    // are not made in its name. peer.owner itself keeps the real value.
    const std::uint64_t owner = banned ? 0 : peer.owner;
    const bool watch = greeting.watch && s == kNoSeat && config.spectators;
    if (s == kNoSeat && !watch) {
        s = seat_of_owner(owner);
        if (s != kNoSeat) forget_token(s);
    }
    // A migrating peer without a seat of its own becomes a spectator where those are allowed,
    // rather than taking a free seat. The others look for one, and also end up watching if none is
    // free.
    if (s == kNoSeat && !watch && !(greeting.migrating && config.spectators)) {
        if (running() && !config.join_running) return drop(peer, RefuseReason::NotJoinable);
        s = free_seat(greeting.seat, owner);
        if (s == kNoSeat && !config.spectators) return drop(peer, RefuseReason::NoFreeSeat);
        if (s != kNoSeat) forget_token(s);
    }
    // The newcomer is left out of the count: with a limit of 2, two others already watching mean
    // refusal.
    if (s == kNoSeat && admitted_spectators(&peer) >= config.max_spectators) {
        return drop(peer, RefuseReason::NoFreeSeat);
    }
    if (admitted_peers(&peer) >= kHostMostAdmitted) return drop(peer, RefuseReason::NoFreeSeat);

    // From here on no check can refuse the peer, and drop will release the seat and report that it
    // left.
    peer.admitted = true;
    peer.needs_game = running();
    peer.seat = s;
    peer.name = host_shown_name(greeting.name);
    if (s != kNoSeat) {
        peer.token = token_of(s);
        LobbySeat& place = lobby.seats[s];
        place.kind = LobbySeat::Kind::Person;
        place.name = peer.name;
        place.ready = false;
        std::erase_if(vacant, [s](const SeatTimer& entry) { return entry.first == s; });
        std::erase_if(reservations, [s](const SeatTimer& entry) { return entry.first == s; });
        if (running()) {
            // Sent as orders in a frame rather than applied directly, so the change reaches the
            // simulation of each player at the same frame.
            insert(sim::PlayerControl{s, false, static_cast<std::int64_t>(peer.owner)});
            insert(sim::PlayerRename{s, peer.name});
        }
    }
    send(peer.id, Welcome{kProtocol, s, peer.token});
    lobby_dirty = true;
    SessionEvent report;
    report.kind = SessionEvent::Kind::Joined;
    report.seat = s;
    report.name = peer.name;
    report.frame = frame;
    event(std::move(report));
    roster_now = true;
}

// Closing peers no longer take up a place, although they are still in the list.
std::size_t HostSession::admitted_spectators(const Peer* except) const {
    return static_cast<std::size_t>(std::count_if(peers.begin(), peers.end(), [except](const auto& peer) {
        return peer.get() != except && peer->admitted && !peer->closing && peer->seat == kNoSeat;
    }));
}

std::size_t HostSession::admitted_peers(const Peer* except) const {
    return static_cast<std::size_t>(std::count_if(peers.begin(), peers.end(), [except](const auto& peer) {
        return peer.get() != except && peer->admitted && !peer->closing;
    }));
}

// --- dropping ------------------------------------------------------------------------

void HostSession::drop(Peer& peer, std::optional<RefuseReason> reason,
                       std::vector<assets::ContentPackage> missing, std::uint64_t bytes) {
    // Set before anything else is done, so a second drop, even one made from the `refused`
    // callback, does nothing.
    if (peer.closing) return;
    peer.closing = true;
    peer.needs_game = false;
    peer.awaits_snapshot = false;
    if (reason) {
        // The reason has to go out before the disconnect below.
        send(peer.id, Refused{*reason, std::move(missing), bytes});
        if (refused) refused(peer, *reason);
    }
    if (transport != nullptr) transport->disconnect(peer.id);
    // A peer that was not admitted holds no seat and was not reported as joined, so there is
    // nothing to undo or report.
    if (!peer.admitted) return;
    if (in_lobby(peer.seat)) {
        LobbySeat& place = lobby.seats[peer.seat];
        place.kind = LobbySeat::Kind::Open;
        place.name.clear();
        place.ready = false;
        lobby_dirty = true;
        // A seat the computer played when the game started goes straight back to it. A person's
        // seat is held for config.reserve_ms instead.
        const bool computer_seat =
            std::find(computer_seats.begin(), computer_seats.end(), peer.seat) != computer_seats.end();
        if (running() && computer_seat) {
            insert(sim::PlayerControl{peer.seat, true, 0});
        } else if (running()) {
            vacate(peer.seat);
            reserve(peer.seat, config.reserve_ms);
        }
    }
    SessionEvent report;
    report.kind = SessionEvent::Kind::Left;
    report.seat = peer.seat;
    report.name = peer.name;
    report.frame = frame;
    event(std::move(report));
    roster_now = true;
}

// --- the peers' lobby requests -----------------------------------------------------------

void HostSession::take_seat(Peer& peer, std::uint8_t s) {
    if (running() || s == peer.seat) return;
    // free_seat may answer with another seat than the one wished for: asked for 3, an answer of 5
    // counts as a refusal and the peer stays where it is.
    const bool granted = s == kNoSeat ? config.spectators : free_seat(s, 0) == s;
    if (granted) move(&peer, s);
}

void HostSession::ready(Peer& peer, bool is_ready) {
    if (running() || !in_lobby(peer.seat)) return;
    LobbySeat& place = lobby.seats[peer.seat];
    // Repeating the same state does not cause another lobby broadcast.
    if (place.ready == is_ready) return;
    place.ready = is_ready;
    lobby_dirty = true;
}

void HostSession::set_banner(Peer& peer, std::uint16_t banner) {
    if (!in_lobby(peer.seat)) return;
    change_banner(peer.seat, banner);
}

}  // namespace tavro::net
