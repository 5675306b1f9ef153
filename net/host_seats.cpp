// Who sits where and who may come back: the host's seat operations, its seat
// tokens, reservations, vacant seats and bans.
#include <algorithm>
#include <utility>

#include "net/host_session.h"
#include "net/identity.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::net {

namespace {

// Works on tokens, reservations and vacant alike, since each keeps the seat number in `first`. A
// miss gives end(), so callers compare against end() of the same list.
template <typename Entries>
auto seat_entry(Entries& entries, std::uint8_t seat) {
    return std::find_if(entries.begin(), entries.end(),
                        [seat](const auto& entry) { return entry.first == seat; });
}

bool has_inherited(const std::vector<SeatToken>& checks, std::uint8_t seat) {
    return std::any_of(checks.begin(), checks.end(),
                       [seat](const SeatToken& check) { return check.seat == seat; });
}

}  // namespace

// The host has no Peer, so its own seat has to be tested against `seat` separately. Spectators all
// share kNoSeat, and asking for that would return just the first of them; callers that act on the
// result must rule it out.
HostSession::Peer* HostSession::peer_at(std::uint8_t s) {
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (peer->admitted && !peer->closing && peer->seat == s) return peer.get();
    }
    return nullptr;
}

const HostSession::Peer* HostSession::peer_at(std::uint8_t s) const {
    return const_cast<HostSession*>(this)->peer_at(s);
}

// While the game runs only a party that plays on, by a person or the
// computer, can be given to someone.
bool HostSession::seat_playable(std::uint8_t s) const {
    // This test must come first: a lobby may have no simulation to look into.
    if (!running()) return true;
    const sim::World& world = simulation->world;
    if (s >= world.players.size()) return false;
    const sim::Player& player = world.players[s];
    return player.state == sim::PlayerState::active &&
           (player.kind == sim::PlayerKind::human || player.kind == sim::PlayerKind::computer);
}

// --- the host's own seat operations ------------------------------------------------

void HostSession::set_seat(std::uint8_t s, LobbySeat::Kind kind) {
    if (running() || !in_lobby(s) || s == seat) return;
    // Person is set by seating somebody through move(), so it cannot be chosen here.
    if (kind == LobbySeat::Kind::Person || kind == LobbySeat::Kind::Fixed) return;
    if (lobby.seats[s].kind == LobbySeat::Kind::Fixed) return;
    // The occupant has to leave before the kind is written, because move() sets the old seat to
    // Open and would undo the host's choice.
    if (Peer* peer = peer_at(s)) {
        if (config.spectators) {
            move(peer, kNoSeat);
        } else {
            drop(*peer, RefuseReason::NoFreeSeat);
        }
    }
    LobbySeat& place = lobby.seats[s];
    place.kind = kind;
    place.name.clear();
    place.ready = false;
    lobby_dirty = true;
}

// The seat takes the banner; a seat that held it gets the seat's old one,
// unless a person holds it there.
bool HostSession::swap_banner(std::uint8_t s, std::uint16_t banner, bool refuse_person_seat) {
    if (!in_lobby(s) || running() || lobby.seats[s].kind == LobbySeat::Kind::Fixed) return false;
    if (refuse_person_seat && s != seat && lobby.seats[s].kind == LobbySeat::Kind::Person) return false;
    if (std::find(lobby.banners.begin(), lobby.banners.end(), banner) == lobby.banners.end()) return false;
    LobbySeat& place = lobby.seats[s];
    if (place.banner == banner) return true;
    // Example: seat 1 holds banner 4, open seat 2 holds 7, and seat 1 asks for 7. Seat 2 gets 4,
    // then seat 1 gets 7. Were seat 2 held by a person, the call would return false before
    // anything is written. Fixed seats are passed over, so they keep their banner even if it
    // equals the new one.
    for (std::size_t i = 0; i < lobby.seats.size(); ++i) {
        LobbySeat& other = lobby.seats[i];
        if (i == s || other.kind == LobbySeat::Kind::Fixed || other.banner != banner) continue;
        if (other.kind == LobbySeat::Kind::Person) return false;
        other.banner = place.banner;
        break;
    }
    place.banner = banner;
    lobby_dirty = true;
    return true;
}

// Refuses to change the banner of a seat held by another person; change_banner() allows that.
bool HostSession::set_banner(std::uint8_t s, std::uint16_t banner) {
    return swap_banner(s, banner, true);
}

bool HostSession::change_banner(std::uint8_t s, std::uint16_t banner) {
    return swap_banner(s, banner, false);
}

bool HostSession::take_seat(std::uint8_t s) {
    if (running()) return false;
    if (s == seat) return true;
    // free_seat() may answer with a different seat, so the result is compared with s. kNoSeat
    // skips the test, as the host may always step back to watching.
    if (s != kNoSeat && free_seat(s, 0) != s) return false;
    move(nullptr, s);
    return true;
}

// Both bans are taken from the peer before drop() gets it.
void HostSession::send_away(Peer& peer) {
    ban(peer.address);
    ban_owner(peer.owner);
    drop(peer, RefuseReason::SentAway);
}

void HostSession::kick(std::uint8_t s) {
    // Without this, peer_at() would find the first spectator and send that one away.
    if (s == kNoSeat) return;
    Peer* peer = peer_at(s);
    if (peer == nullptr) return;
    send_away(*peer);
    // Takes the token and any reservation away, so the old token no longer leads back to the seat.
    forget_token(s);
}

// Can also remove spectators, which kick() cannot. The index refers to the roster as the caller
// saw it, and entry 0 is the host.
void HostSession::kick_member(std::size_t index, std::uint8_t s, std::string_view name) {
    if (index == 0 || index >= members.size() || index >= member_peers.size()) return;
    const Member& member = members[index];
    // The roster may have been rebuilt since the caller chose an entry, so seat and name must
    // still match. The peer's own seat is checked next, because it can change before the roster
    // follows.
    if (member.seat != s || member.name != name) return;
    Peer* peer = peer_of(member_peers[index]);
    if (peer == nullptr || !peer->admitted || peer->seat != s) return;
    send_away(*peer);
    if (s != kNoSeat) forget_token(s);
}

void HostSession::ban(const std::string& address) {
    // An empty address is not stored, as it would match every peer whose address is unknown.
    if (address.empty() || banned_address(address)) return;
    banned_addresses.push_back(address);
}

void HostSession::ban_owner(std::uint64_t owner) {
    if (owner == 0 || std::find(banned_owners.begin(), banned_owners.end(), owner) != banned_owners.end())
        return;
    banned_owners.push_back(owner);
}

bool HostSession::banned_address(const std::string& address) const {
    return std::find(banned_addresses.begin(), banned_addresses.end(), address) != banned_addresses.end();
}

// --- queries -------------------------------------------------------------------------

bool HostSession::everyone_ready() const {
    // Spectators and peers not yet admitted hold nobody up. The host is not among the peers, so
    // with no peers the answer is true.
    return std::all_of(peers.begin(), peers.end(), [this](const std::unique_ptr<Peer>& peer) {
        if (!peer->admitted || peer->closing || peer->seat == kNoSeat) return true;
        return in_lobby(peer->seat) && lobby.seats[peer->seat].ready;
    });
}

bool HostSession::seat_taken(std::uint8_t s) const {
    return seat == s || peer_at(s) != nullptr;
}

bool HostSession::played_by_person(std::uint8_t s) const {
    // A watching host has `seat` equal to kNoSeat, which seat_taken() would report as taken.
    return s != kNoSeat && seat_taken(s);
}

std::uint64_t HostSession::owner_of(std::uint8_t s) const {
    if (running()) {
        const sim::World& world = simulation->world;
        return s < world.players.size() ? world.players[s].player_id : 0;
    }
    return in_lobby(s) ? lobby.seats[s].owner : 0;
}

// A reservation counts only while some token, own or inherited, can still claim the seat.
bool HostSession::reserved(std::uint8_t s) const {
    return seat_entry(reservations, s) != reservations.end() &&
           (seat_entry(tokens, s) != tokens.end() || has_inherited(inherited, s));
}

std::uint8_t HostSession::free_seat(std::uint8_t wanted, std::uint64_t owner) const {
    const auto free = [this](std::uint8_t s) {
        return in_lobby(s) && s != seat && peer_at(s) == nullptr && !reserved(s) &&
               lobby.seats[s].kind == LobbySeat::Kind::Open && seat_playable(s);
    };
    // The wanted seat is given even if it is marked for another owner; marks matter only in the
    // search below.
    if (free(wanted)) return wanted;
    std::uint8_t any = kNoSeat;
    for (std::size_t i = 0; i < lobby.seats.size(); ++i) {
        const auto s = static_cast<std::uint8_t>(i);
        if (!free(s)) continue;
        const std::uint64_t mark = owner_of(s);
        // Seats without a mark or with the caller's own come first, and one marked for somebody
        // else is the last resort. Example: owner 9 finds seat 1 marked 55 and seat 2 unmarked,
        // and gets 2; if seat 2 is not free, it gets 1.
        if (mark == 0 || mark == owner) return s;
        if (any == kNoSeat) any = s;
    }
    return any;
}

// Does not ask reserved(), unlike free_seat(), so an owner can return to a seat that is being
// held.
std::uint8_t HostSession::seat_of_owner(std::uint64_t owner) const {
    if (owner == 0) return kNoSeat;
    for (std::size_t i = 0; i < lobby.seats.size(); ++i) {
        const auto s = static_cast<std::uint8_t>(i);
        if (owner_of(s) != owner || s == seat || peer_at(s) != nullptr) continue;
        if (lobby.seats[s].kind == LobbySeat::Kind::Open && seat_playable(s)) return s;
    }
    return kNoSeat;
}

std::uint8_t HostSession::seat_of_token(const Hello& hello) {
    if (hello.token == 0) return kNoSeat;
    std::uint8_t found = kNoSeat;
    const auto own = std::find_if(tokens.begin(), tokens.end(),
                                  [&hello](const SeatEntry& entry) { return entry.second == hello.token; });
    if (own != tokens.end()) {
        found = own->first;
    } else if (hello.migrating) {
        // For inherited seats only a salted check value is known, not the token. The offered token
        // is therefore run through token_verifier() with each entry's own salt.
        const auto check = std::find_if(inherited.begin(), inherited.end(), [&hello](const SeatToken& entry) {
            return entry.check == token_verifier(hello.token, entry.salt);
        });
        if (check != inherited.end()) found = check->seat;
    }
    if (!in_lobby(found) || found == seat) return kNoSeat;
    if (running() || free_seat(found, 0) == found) return found;
    return kNoSeat;
}

// --- tokens, reservations, vacant seats ---------------------------------------------

std::uint64_t HostSession::token_of(std::uint8_t s) {
    const auto held = seat_entry(tokens, s);
    if (held != tokens.end()) return held->second;
    std::uint64_t value = 0;
    // Tokens must differ between seats, because seat_of_token() takes the first match.
    do {
        value = random_token();
    } while (
        std::any_of(tokens.begin(), tokens.end(), [value](const SeatEntry& e) { return e.second == value; }));
    tokens.emplace_back(s, value);
    standby_dirty = true;
    return value;
}

void HostSession::forget_token(std::uint8_t s) {
    std::erase_if(reservations, [s](const SeatTimer& entry) { return entry.first == s; });
    const std::size_t removed =
        std::erase_if(tokens, [s](const SeatEntry& entry) { return entry.first == s; }) +
        std::erase_if(inherited, [s](const SeatToken& entry) { return entry.seat == s; });
    if (removed != 0) standby_dirty = true;
}

void HostSession::reserve(std::uint8_t s, std::uint32_t ms) {
    // Replaces an earlier reservation, so each seat has one entry and its time starts afresh.
    std::erase_if(reservations, [s](const SeatTimer& entry) { return entry.first == s; });
    reservations.emplace_back(s, ms);
}

void HostSession::vacate(std::uint8_t s) {
    // A seat already listed keeps its entry, so a repeated call does not set its count back to 0.
    if (!config.computer_takes_over || seat_entry(vacant, s) != vacant.end()) return;
    vacant.emplace_back(s, 0);
}

// A null peer means the host itself. The old seat is cleared before the new one is filled, so
// moving to the same seat still ends as Person, with a new token.
void HostSession::move(Peer* peer, std::uint8_t s) {
    const std::uint8_t from = peer != nullptr ? peer->seat : seat;
    if (in_lobby(from)) {
        LobbySeat& old = lobby.seats[from];
        old.kind = LobbySeat::Kind::Open;
        old.name.clear();
        old.ready = false;
        forget_token(from);
    }
    (peer != nullptr ? peer->seat : seat) = s;
    std::uint64_t token = 0;
    if (in_lobby(s)) {
        LobbySeat& place = lobby.seats[s];
        place.kind = LobbySeat::Kind::Person;
        place.name = peer != nullptr ? peer->name : own_name;
        // The host is ready as soon as it sits; anyone else has to declare it again after a move.
        place.ready = peer == nullptr;
        token = token_of(s);
    }
    if (peer != nullptr) {
        peer->token = token;
        // The peer learns its new seat and token here; a spectator gets token 0, which
        // seat_of_token() never accepts.
        send(peer->id, Welcome{kProtocol, s, token});
    }
    lobby_dirty = true;
    roster_now = true;
}

}  // namespace tavro::net
