// The running game for peers that join it, diverged or lag too far behind:
// the host encodes the game on the main thread, packs it on a background
// task, and sends it with the frames since then. The main thread only polls
// the task, and blocks on it only once it has taken too long. Chat lines
// are delivered here as well, content packages sent to newcomers that lack
// them, and the next host kept ready to take over.
#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "assets/mod_package.h"
#include "assets/received_packages.h"
#include "halvkit/core/sort.h"
#include "net/codec.h"
#include "net/host_session.h"
#include "net/identity.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::net {

namespace {

constexpr std::uint32_t kPackingCost = 1000;
// Credit grows by one per millisecond, so after a quiet spell four games can be packed in close
// succession, and after that about one a second.
constexpr std::uint32_t kMostPackingCredit = 4000;
constexpr std::size_t kMostPackedGame = 0x8000000;

}  // namespace

// Runs the packing from one update to the next: a finished one is delivered first, which frees the
// slot, and then one is started if a peer needs the game and the credit allows it. Peers that ask
// while a packing runs wait for the next one.
void HostSession::pack_when_due(std::uint32_t ms) {
    deliver_packed(ms);
    // The time is capped before it is added, so the sum is at most 8000 and cannot wrap. Stored
    // 3900 plus 500 ms gives 4400, kept as 4000, and 3000 after a packing is paid for.
    const std::uint32_t credit = packing_credit + std::min(ms, kMostPackingCredit);
    packing_credit = std::min(kMostPackingCredit, credit);
    const bool wanted = std::any_of(peers.begin(), peers.end(), [](const std::unique_ptr<Peer>& peer) {
        return peer->needs_game && !peer->closing;
    });
    if (!wanted || packing || credit < kPackingCost) return;
    packing_credit -= kPackingCost;
    start_packing();
    // A result that is ready already goes out in this same update. The 0 keeps the update's time
    // from being counted against the new packing; with packing_wait_ms at 0 this call waits for
    // the task.
    deliver_packed(0);
}

// Encodes the world here, where no frame can run meanwhile, and gives the task nothing but the
// resulting bytes. One packing serves every peer that needs the game at this moment, which moves
// from needs_game to awaits_snapshot.
void HostSession::start_packing() {
    halvkit::core::Result<std::vector<std::uint8_t>> stream =
        sim::encode_game(simulation->world, *buildings, simulation);
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (!peer->needs_game) continue;
        peer->needs_game = false;
        if (peer->closing) continue;
        if (!stream.ok()) {
            drop(*peer, RefuseReason::NotJoinable);
            continue;
        }
        peer->awaits_snapshot = true;
        peer->percent = 0;
        // The new number makes progress ignore reports the peer still sends about the game it had
        // before. Hashes kept from that game are thrown away for the same reason.
        ++peer->load;
        peer->lagging = false;
        peer->early_hashes.clear();
        roster_now = true;
    }
    if (!stream.ok()) return;
    packing.reset();  // releasing an earlier one waits for it
    Packing next;
    // forget_frames keeps the frames from this number on while the packing lasts, because
    // send_game has to send them after the snapshot.
    next.frame = frame;
    next.speed = simulation->speed;
    next.paused = simulation->paused != 0;
    try {
        // Copied to a local so that the task captures no pointer to the session and does not read
        // its members from another thread.
        PackGame packer = pack_game;
        next.result = launch([packer, raw = std::move(stream).value()]() {
            return packer(raw, sim::SaveOptions{true, false});
        });
    } catch (const std::system_error&) {
        // No task could be started: the packing has failed, the game goes on.
        refuse_awaiting();
        return;
    }
    // Stored after the launch has succeeded, so a set `packing` stands for a task that was
    // started.
    packing = std::move(next);
}

void HostSession::refuse_awaiting() {
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (!peer->awaits_snapshot) continue;
        // Cleared here as well as in drop, since drop returns early for a peer that is already
        // closing.
        peer->awaits_snapshot = false;
        drop(*peer, RefuseReason::NotJoinable);
    }
}

void HostSession::deliver_packed(std::uint32_t ms) {
    if (!packing) return;
    packing->elapsed_ms += ms;
    // Waiting on a future without a shared state is undefined, so this is checked before the poll.
    if (!packing->result.valid()) {
        packing.reset();
        return refuse_awaiting();
    }
    // Polls without waiting until the time is used up; then the test falls through and get()
    // blocks. With a wait of 5000 ms and updates of 50 ms, the hundredth update blocks if the task
    // is still not done.
    if (packing->elapsed_ms < config.packing_wait_ms &&
        packing->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    Packed result = [this]() -> Packed {
        // get() rethrows what the task threw. It is turned into an error here, so a failed packing
        // costs the waiting peers their place but not the host its game.
        try {
            return packing->result.get();
        } catch (const std::exception& failure) {
            return halvkit::core::Error{halvkit::core::ErrorKind::platform, failure.what()};
        }
    }();
    // The figures are copied out before the reset destroys them; the future has been used up by
    // then and is left empty.
    const Packing done = {{}, packing->frame, packing->speed, packing->paused, packing->elapsed_ms};
    packing.reset();
    if (!result.ok() || result.value().size() > kMostPackedGame) return refuse_awaiting();
    // The load number is 0 for now: the game is encoded once for all waiting peers, and send_game
    // writes each peer's own number into the same bytes.
    snapshot_bytes = encode(Snapshot{0, done.frame, done.speed, done.paused, std::move(result).value()});
    for (const std::unique_ptr<Peer>& peer : peers) {
        if (!peer->awaits_snapshot) continue;
        peer->awaits_snapshot = false;
        if (!peer->closing) send_game(*peer, done.frame);
    }
    // The encoded game can be large, and it is out of date once the game moves on.
    snapshot_bytes.reset();
}

void HostSession::send_game(Peer& peer, std::uint64_t since) {
    // The kind byte and the four bytes of the load number must be there to be patched below.
    if (!snapshot_bytes || snapshot_bytes->size() < 5) return;
    // A newcomer learns that the game runs, and where it sits, only from the
    // lobby; while the spacing holds the broadcast back, it would play the
    // game without knowing it runs and could neither get back to its host
    // nor follow the game to the next one.
    if (lobby_dirty) send(peer.id, lobby);
    std::vector<std::uint8_t>& bytes = *snapshot_bytes;
    // Low byte first: load 258 is written as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<std::uint8_t>(peer.load >> (8 * i));
    send_bytes(peer.id, bytes);
    // Covers the frames closed while the task was packing. The peer had been left out of
    // broadcast_frames since awaits_snapshot was set.
    send_bytes(peer.id, encode_frames(since, closed));
    // State 1 means the game was sent and no progress on it has come back; progress moves the peer
    // to 2. Until then slowest does not count it, so a loading peer does not hold the game back.
    peer.state = 1;
    peer.percent = 0;
    peer.load_idle_ms = 0;
    peer.frame = since;
    peer.lagging = false;
    peer.early_hashes.clear();
    roster_now = true;
}

void HostSession::load_progress(Peer& peer, const LoadProgress& report) {
    if (peer.state != 1 || peer.awaits_snapshot) return;
    // A repeated figure does not reset the idle time, so a peer stuck at one percentage still runs
    // out of time in wait_for_start.
    if (report.percent == peer.percent) return;
    peer.percent = report.percent;
    peer.load_idle_ms = 0;
    roster_soon = true;
}

}  // namespace tavro::net

namespace tavro::net {

// --- chat ----------------------------------------------------------------------------------

namespace {

constexpr std::size_t kOwnChatBytes = 200;

}  // namespace

// Seat and name come from the host's own record of the peer, not from the message, so a line
// cannot be sent under another player's name. Empty lines and those beyond the limit vanish
// without an answer.
void HostSession::chat(Peer& peer, const Chat& line) {
    if (line.text.empty() || peer.chats >= config.chats_per_second) return;
    ++peer.chats;
    Chat made;
    made.seat = peer.seat;
    made.name = peer.name;
    made.text = line.text;
    for (char& c : made.text) {
        if (static_cast<unsigned char>(c) <= 31) c = ' ';
    }
    made.to_all = line.to_all;
    made.to = line.to;
    deliver(std::move(made), &peer);
}

void HostSession::say(std::string text, std::vector<std::uint8_t> to) {
    if (text.size() > kOwnChatBytes) text.resize(kOwnChatBytes);
    if (text.empty()) return;
    Chat line;
    line.seat = seat;
    line.name = own_name;
    line.text = std::move(text);
    // Has to be read before the list is moved away on the next line. No recipients given means the
    // line is for everybody.
    line.to_all = to.empty();
    line.to = std::move(to);
    deliver(std::move(line), nullptr);
}

// Sends a line to everybody or to chosen seats. For chosen seats it sorts out who is present: `to`
// ends up with those who get the line and `missed` with those who are not there. The sender gets
// its own copy back, so it sees both lists.
void HostSession::deliver(Chat line, Peer* sender) {
    if (line.to_all) {
        // The host's own lines have no sender and pass even when it sits in no seat.
        if (line.seat == kNoSeat && sender != nullptr && !config.spectator_chat) return;
        line.to.clear();
        line.missed.clear();
        broadcast(line);
        chat_event(line);
        return;
    }
    if (line.seat == kNoSeat) return;
    std::vector<std::uint8_t> asked = std::move(line.to);
    // unique removes neighbours only, so equal seats must be brought together first: 3, 1, 3
    // becomes 1, 3, 3 and then 1, 3.
    halvkit::core::sort_ascending(asked);
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    line.to.clear();
    line.missed.clear();
    for (const std::uint8_t s : asked) {
        if (s == kNoSeat || s == line.seat) continue;
        if (s == seat || peer_at(s) != nullptr) {
            line.to.push_back(s);
        } else {
            line.missed.push_back(s);
        }
    }
    if (line.to.empty() && line.missed.empty()) return;
    if (!line.to.empty()) {
        // Encoded once for all recipients. The sender is skipped in the loop because it gets its
        // copy below.
        const std::vector<std::uint8_t> bytes = encode(line);
        for (const std::unique_ptr<Peer>& peer : peers) {
            if (!peer->admitted || peer->closing || peer.get() == sender) continue;
            if (std::find(line.to.begin(), line.to.end(), peer->seat) != line.to.end()) {
                send_bytes(peer->id, bytes);
            }
        }
        if (std::find(line.to.begin(), line.to.end(), seat) != line.to.end()) chat_event(line);
    }
    if (sender != nullptr) {
        send(sender->id, line);
    } else {
        // The host does not see its own line twice: its seat was taken out of `to` above as the
        // line's own.
        chat_event(line);
    }
}

}  // namespace tavro::net

namespace tavro::net {

// --- content packages ---------------------------------------------------------------

namespace {

constexpr std::uint64_t kMostPackageFile = 0x1000000;
constexpr std::uint64_t kMostFilesBytes = 0x1000000;
constexpr std::size_t kMostFilesPerMessage = 4096;

bool same_package(const assets::ContentPackage& a, const assets::ContentPackage& b) {
    return a.id == b.id && a.version == b.version && a.hash == b.hash;
}

const SharedPackage* shared_entry(std::span<const SharedPackage> shared,
                                  const assets::ContentPackage& wanted) {
    for (const SharedPackage& entry : shared) {
        if (same_package(entry.package, wanted)) return &entry;
    }
    return nullptr;
}

// The files in the order read, grouped into messages; none when one file
// alone is too long for a message.
std::optional<std::vector<PackageFiles>> group_files(const assets::ContentPackage& package,
                                                     std::vector<assets::PackageFile> files) {
    std::vector<PackageFiles> messages;
    std::uint64_t bytes = 0;
    for (assets::PackageFile& file : files) {
        // A file over the limit ends the whole grouping. A smaller one is sure to fit into a
        // message of its own, so no message is opened in vain. With a limit of 16 MiB, files of
        // 10, 5 and 4 MiB make two messages, the 4 going into the second.
        const std::uint64_t size = file.bytes.size();
        if (size > kMostPackageFile) return std::nullopt;
        const bool fits = !messages.empty() && bytes + size <= kMostFilesBytes &&
                          messages.back().files.size() < kMostFilesPerMessage;
        if (!fits) {
            PackageFiles next;
            next.package = package;
            next.part = static_cast<std::uint32_t>(messages.size());
            messages.push_back(std::move(next));
            bytes = 0;
        }
        bytes += size;
        messages.back().files.push_back(std::move(file));
    }
    if (messages.empty()) {
        // A package without files still gives one message, part 0 of 1, so the receiver hears of
        // it.
        PackageFiles empty;
        empty.package = package;
        messages.push_back(std::move(empty));
    }
    for (PackageFiles& message : messages) message.parts = static_cast<std::uint32_t>(messages.size());
    return messages;
}

}  // namespace

// Total size of the missing packages, with 0 meaning that they cannot be shared: one is not on
// offer, or the limit is passed. A total that really is zero is therefore returned as 1.
std::uint64_t HostSession::share_bytes(std::span<const assets::ContentPackage> missing) const {
    if (missing.empty()) return 1;
    if (shared_packages.empty()) return 0;
    std::uint64_t total = 0;
    for (const assets::ContentPackage& wanted : missing) {
        const SharedPackage* entry = shared_entry(shared_packages, wanted);
        if (entry == nullptr) return 0;
        // Written as a subtraction so the sum cannot wrap, with the first test keeping the
        // subtraction from going below zero. With a limit of 100 and 70 so far, a package of 40
        // fails because 70 is above 60.
        if (entry->size > config.share_limit || total > config.share_limit - entry->size) return 0;
        total += entry->size;
    }
    return total == 0 ? 1 : total;
}

bool HostSession::send_packages(Peer& peer, std::span<const assets::ContentPackage> missing) {
    for (const assets::ContentPackage& wanted : missing) {
        const SharedPackage* entry = shared_entry(shared_packages, wanted);
        if (entry == nullptr) return false;
        halvkit::core::Result<std::vector<assets::PackageFile>> files =
            assets::read_package_files(entry->path);
        if (!files.ok()) return false;
        // The fingerprint is taken of the very bytes that go out, so a file
        // that changes while the package is read is not sent as the package.
        std::uint64_t hash = assets::package_hash_start(files.value().size());
        for (const assets::PackageFile& file : files.value()) {
            hash = assets::package_hash_file(hash, file.path, file.bytes);
        }
        if (hash != wanted.hash) return false;
        // The files are moved away here, so the hash has to be finished before.
        std::optional<std::vector<PackageFiles>> messages = group_files(wanted, std::move(files).value());
        if (!messages) return false;
        for (const PackageFiles& message : *messages) send(peer.id, message);
    }
    return true;
}

// --- the hand-over ----------------------------------------------------------------

void HostSession::hand_over() {
    if (!standby_dirty) return;
    standby_dirty = false;
    Peer* next = successor != kNoSeat ? peer_at(successor) : nullptr;
    if (next == nullptr) {
        // Forgotten so that the list goes out again when a successor is back, even if nothing in
        // it has changed.
        standby_sent = false;
        return;
    }
    std::vector<SeatToken> checks;
    checks.reserve(tokens.size() + inherited.size());
    for (const SeatEntry& entry : tokens) {
        // The next host gets a salted check of each token, not the token. Inherited ones are
        // passed on below as they came, each with the salt it was made with.
        checks.push_back(SeatToken{entry.first, salt, token_verifier(entry.second, salt)});
    }
    checks.insert(checks.end(), inherited.begin(), inherited.end());
    // The flag says that something may have changed; this comparison finds out whether the same
    // peer already has exactly these lists.
    if (standby_sent && standby_peer == next->id && checks == standby_tokens &&
        computer_seats == standby_seats) {
        return;
    }
    send(next->id, Standby{checks, computer_seats});
    standby_peer = next->id;
    standby_sent = true;
    standby_tokens = std::move(checks);
    standby_seats = computer_seats;
}

void HostSession::take_over_vacant(std::uint32_t ms) {
    std::vector<SeatTimer> kept;
    kept.reserve(vacant.size());
    for (SeatTimer entry : vacant) {
        const std::uint8_t s = entry.first;
        // Somebody sits there again, so the entry is left out and the time away starts afresh the
        // next time.
        if (s == seat || peer_at(s) != nullptr) continue;
        // Counted so that the party goes to the computer in the update in
        // which its person has been away for the whole reserve.
        const std::uint64_t away = std::uint64_t{entry.second} + ms;
        // Summed in 64 bits and then capped, so a long update cannot wrap it: with a reserve of
        // 60000, 59900 plus 200 becomes 60000 and the computer takes over in this update.
        entry.second = static_cast<std::uint32_t>(std::min<std::uint64_t>(away, config.reserve_ms));
        if (entry.second < config.reserve_ms) {
            kept.push_back(entry);
            continue;
        }
        const sim::World& world = simulation->world;
        // A party that is out of the game or no longer a person's is left as it is; its entry ends
        // here all the same.
        if (s < world.players.size() && world.players[s].state == sim::PlayerState::active &&
            world.players[s].kind == sim::PlayerKind::human) {
            insert(sim::PlayerControl{s, true, 0});
        }
    }
    vacant = std::move(kept);
}

}  // namespace tavro::net
