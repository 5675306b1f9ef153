/*
 * Finds games over UDP: a beacon answers searches with a description of its game, and a browser
 * sends searches and collects the answers. A search carries the browser's clock as its nonce and
 * the answer brings it back, which both proves that the answer was asked for and gives the ping.
 * The browser's `search` sends at once to networks and to hosts already resolved; `update` moves
 * the clock, serves names resolved since, reads answers and drops games that have gone silent.
 * Beacon and browser each own a non-blocking socket together with one acquisition of the ENet
 * library, and both are given back together.
 */
#include "net/lan.h"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "net/lan_detail.h"

namespace tavro::net {

namespace {

using halvkit::core::ByteReader;
using halvkit::core::ByteWriter;

constexpr std::string_view kSearchMagic = "TAVRO?";
constexpr std::string_view kAnswerMagic = "TAVRO!";
// Six bytes of magic, two of protocol and four of nonce.
constexpr std::size_t kSearchBytes = 12;
constexpr std::size_t kAnswerNameBytes = 64;
constexpr std::size_t kAnswerHostBytes = 40;
constexpr std::size_t kAnswerSummaryBytes = 64;
constexpr std::size_t kDatagramBuffer = 1024;
// Bounds the work of one update when datagrams pour in; what is left over waits in the socket for
// the next one.
constexpr int kDatagramsPerUpdate = 64;
constexpr std::size_t kMostNonces = 16;
constexpr std::size_t kMostGames = 64;
constexpr std::uint32_t kAnswersPerWindow = 16;
constexpr std::uint32_t kAnswersPerAddress = 2;

void put_magic(ByteWriter& out, std::string_view magic) {
    for (const char c : magic) out.u8(static_cast<std::uint8_t>(c));
}

bool has_magic(std::span<const std::uint8_t> datagram, std::string_view magic) {
    // The size is compared first, so that memcmp never reads past a short datagram.
    return datagram.size() >= magic.size() && std::memcmp(datagram.data(), magic.data(), magic.size()) == 0;
}

std::string_view cut(std::string_view text, std::size_t most) {
    return text.substr(0, std::min(text.size(), most));
}

std::optional<std::string> get_text(ByteReader& in, std::size_t most) {
    const auto n = in.u32();
    // The length comes from the network, so it is held against the limit before any bytes are
    // taken. The encoder cuts to the same limits, so its own texts pass.
    if (!n || *n > most) return std::nullopt;
    const auto bytes = in.bytes(*n);
    if (!bytes) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

std::optional<bool> get_bool(ByteReader& in) {
    const auto v = in.u8();
    // Only 0 and 1 are accepted; another value makes the whole answer invalid.
    if (!v || *v > 1) return std::nullopt;
    return *v == 1;
}

// The address's four bytes in the order they are written.
std::array<std::uint8_t, 4> octets(std::uint32_t network_order) {
    std::array<std::uint8_t, 4> out{};
    // Copying the memory instead of shifting keeps the first part of the address at index 0 on
    // machines of either byte order.
    std::memcpy(out.data(), &network_order, 4);
    return out;
}

bool private_or_local(std::uint32_t address) {
    const auto o = octets(address);
    // The loopback, link-local and private IPv4 ranges. In the last one the second byte runs from
    // 16 to 31, so 172 followed by 32 is already public.
    return o[0] == 10 || o[0] == 127 || (o[0] == 169 && o[1] == 254) || (o[0] == 192 && o[1] == 168) ||
           (o[0] == 172 && o[1] >= 16 && o[1] <= 31);
}

std::uint32_t loopback() {
    return htonl(INADDR_LOOPBACK);
}

halvkit::core::Error platform_error(std::string message) {
    return halvkit::core::Error{halvkit::core::ErrorKind::platform, std::move(message)};
}

// Receives one pending datagram into a zeroed buffer: its length, or
// nothing when none is pending or receiving fails.
std::optional<std::size_t> receive(ENetSocket socket, ENetAddress& sender,
                                   std::array<std::uint8_t, kDatagramBuffer>& buffer) {
    buffer.fill(0);
    ENetBuffer target{};
    target.data = buffer.data();
    target.dataLength = buffer.size();
    const int got = enet_socket_receive(socket, &sender, &target, 1);
    if (got <= 0) return std::nullopt;
    return static_cast<std::size_t>(got);
}

void send_on(ENetSocket socket, const ENetAddress& to, std::span<const std::uint8_t> bytes) {
    ENetBuffer buffer{};
    // ENetBuffer has no const form; sending only reads the bytes.
    buffer.data = const_cast<std::uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    // The result is ignored: a datagram that cannot be sent is treated like one lost on the way,
    // and a later search asks again.
    enet_socket_send(socket, &to, &buffer, 1);
}

void close_socket(ENetSocket socket) {
    // The reverse of acquire_socket: the socket goes first, while the library is still held.
    enet_socket_destroy(socket);
    detail::EnetLibrary::release();
}

// Resolves the name into the lookup, then marks it done; a held acquisition
// of the library is released afterwards.
void resolve(const std::string& name, std::uint16_t port, bool acquired, EnetBrowser::Lookup& lookup) {
    // This may block on the name service, which is why start_lookup prefers to run it on a thread.
    // Without the library the lookup still ends, with `ok` left false.
    if (acquired && enet_address_set_host(&lookup.address, name.c_str()) == 0) {
        lookup.address.port = port;
        lookup.ok = true;
    }
    // The release order publishes `address` and `ok`, written before it, to whoever reads `done`
    // with acquire. Setting it earlier would let the browser read a half-written address.
    lookup.done.store(true, std::memory_order_release);
    if (acquired) detail::EnetLibrary::release();
}

}  // namespace

GameInfo game_info(const Lobby& lobby, const std::vector<Member>& members, std::uint16_t port) {
    GameInfo info;
    info.protocol = kProtocol;
    info.port = port;
    info.name = lobby.name;
    info.summary = lobby.summary;
    for (const Member& member : members) {
        if (member.host) info.host = member.name;
    }
    for (const LobbySeat& seat : lobby.seats) {
        // A seat with a person counts in both numbers, so two persons and one open seat give 2
        // persons and 3 places. Seats of other kinds count in neither.
        if (seat.kind == LobbySeat::Kind::Person) ++info.persons;
        if (seat.kind == LobbySeat::Kind::Open || seat.kind == LobbySeat::Kind::Person) ++info.places;
    }
    info.running = lobby.running;
    info.password = lobby.password;
    info.join_running = lobby.join_running;
    info.spectators = lobby.spectators;
    return info;
}

std::vector<std::uint8_t> encode_search(std::uint32_t nonce) {
    ByteWriter out;
    put_magic(out, kSearchMagic);
    out.u16(kProtocol);
    out.u32(nonce);
    return std::move(out.bytes);
}

std::optional<std::uint32_t> decode_search(std::span<const std::uint8_t> datagram) {
    if (datagram.size() < kSearchBytes || !has_magic(datagram, kSearchMagic)) return std::nullopt;
    // The nonce follows the magic and the protocol, at byte 8. The protocol is not compared, so a
    // searcher with another one is answered too and learns the host's protocol from the answer.
    // Bytes after the twelfth are ignored.
    return ByteReader(datagram).u32_at(8);
}

std::vector<std::uint8_t> encode_answer(std::uint32_t nonce, const GameInfo& info) {
    ByteWriter out;
    put_magic(out, kAnswerMagic);
    out.u32(nonce);
    out.u16(info.protocol);
    out.u16(info.port);
    // Cutting here keeps each text within what decode_answer accepts; a longer one would make the
    // browser discard the whole answer.
    out.string(cut(info.name, kAnswerNameBytes));
    out.string(cut(info.host, kAnswerHostBytes));
    out.string(cut(info.summary, kAnswerSummaryBytes));
    out.u8(info.persons);
    out.u8(info.places);
    out.u8(info.running ? 1 : 0);
    out.u8(info.password ? 1 : 0);
    out.u8(info.join_running ? 1 : 0);
    out.u8(info.spectators ? 1 : 0);
    return std::move(out.bytes);
}

// Reads the fields in the order encode_answer writes them, so the two must change together. The
// result is all or nothing: a field that is missing, too long or out of range refuses the
// datagram.
std::optional<std::pair<std::uint32_t, GameInfo>> decode_answer(std::span<const std::uint8_t> datagram) {
    if (!has_magic(datagram, kAnswerMagic)) return std::nullopt;
    ByteReader in(datagram);
    in.skip(kAnswerMagic.size());
    const auto nonce = in.u32();
    const auto protocol = in.u16();
    const auto port = in.u16();
    if (!nonce || !protocol || !port) return std::nullopt;
    GameInfo info;
    info.protocol = *protocol;
    info.port = *port;
    auto name = get_text(in, kAnswerNameBytes);
    if (!name) return std::nullopt;
    auto host = get_text(in, kAnswerHostBytes);
    if (!host) return std::nullopt;
    auto summary = get_text(in, kAnswerSummaryBytes);
    if (!summary) return std::nullopt;
    info.name = std::move(*name);
    info.host = std::move(*host);
    info.summary = std::move(*summary);
    const auto persons = in.u8();
    const auto places = in.u8();
    if (!persons || !places) return std::nullopt;
    info.persons = *persons;
    info.places = *places;
    const auto running = get_bool(in);
    const auto password = get_bool(in);
    const auto join_running = get_bool(in);
    const auto spectators = get_bool(in);
    // Unlike a search, an answer must end exactly here; trailing bytes refuse it.
    if (!running || !password || !join_running || !spectators || in.remaining() != 0) return std::nullopt;
    info.running = *running;
    info.password = *password;
    info.join_running = *join_running;
    info.spectators = *spectators;
    return std::pair{*nonce, std::move(info)};
}

// On success the caller owns the socket and one acquisition of the library, and returns both
// through close_socket. On failure nothing stays held. Port 0 lets the system choose a free port.
halvkit::core::Result<ENetSocket> acquire_socket(std::uint16_t port) {
    if (!detail::EnetLibrary::acquire()) return platform_error("ENet could not be initialised");
    const ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // The test for a null socket must come first, as the later calls use it. Non-blocking mode
    // lets the updates read until nothing is pending without stalling the caller, and the system
    // refuses to send to broadcast addresses without the broadcast option.
    if (socket == ENET_SOCKET_NULL || enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1) != 0 ||
        enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1) != 0 ||
        enet_socket_bind(socket, &address) != 0) {
        if (socket != ENET_SOCKET_NULL) enet_socket_destroy(socket);
        detail::EnetLibrary::release();
        return platform_error("cannot open UDP port " + std::to_string(port) + " (in use?)");
    }
    return socket;
}

LocalNetworks local_networks() {
    LocalNetworks found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read. Only IPv4 is taken.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        sockaddr_in address{};
        // Copied rather than cast, so that the generic sockaddr is not read through a pointer of
        // another type.
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        found.local_addresses.insert(address.sin_addr.s_addr);
        // The address is already noted above, so an interface without broadcast still counts as
        // this machine's own.
        if ((entry->ifa_flags & IFF_BROADCAST) == 0 || entry->ifa_netmask == nullptr) continue;
        sockaddr_in mask{};
        std::memcpy(&mask, entry->ifa_netmask, sizeof mask);
        const std::uint32_t netmask = mask.sin_addr.s_addr;
        // Neither mask gives a useful subnet broadcast: an empty one yields the general broadcast
        // address, which is searched anyway, and a full one yields the interface's own address.
        if (netmask == 0 || netmask == 0xFFFFFFFFu) continue;
        // Sets the host bits. Where the mask byte is 255 the address byte stays, and where it is 0
        // the byte becomes 255, so a last byte of 20 turns into 255. Address and mask share the
        // network order, so no conversion is needed.
        found.broadcasts.insert(address.sin_addr.s_addr | ~netmask);
    }
    freeifaddrs(list);
    return found;
}

halvkit::core::Result<std::unique_ptr<LanBeacon>> LanBeacon::open(std::uint16_t port) {
    HALVKIT_TRY(const ENetSocket socket, acquire_socket(port));
    return std::unique_ptr<LanBeacon>(std::make_unique<EnetBeacon>(socket));
}

halvkit::core::Result<std::unique_ptr<LanBrowser>> LanBrowser::open(std::uint16_t port) {
    // The browser's own socket takes whatever port is free, so it can run beside a beacon on the
    // same machine; `port` is only where its searches go.
    HALVKIT_TRY(const ENetSocket socket, acquire_socket(0));
    return std::unique_ptr<LanBrowser>(std::make_unique<EnetBrowser>(socket, port));
}

EnetBeacon::EnetBeacon(ENetSocket socket)
    : socket_(socket), window_start_(std::chrono::steady_clock::now()) {}

EnetBeacon::~EnetBeacon() {
    close_socket(socket_);
}

void EnetBeacon::update() {
    std::array<std::uint8_t, kDatagramBuffer> buffer{};
    for (int i = 0; i < kDatagramsPerUpdate; ++i) {
        ENetAddress sender{};
        const auto length = receive(socket_, sender, buffer);
        if (!length) return;
        const auto nonce = decode_search(std::span(buffer).first(*length));
        // The datagram is decoded first, so that one that is no search uses up none of the answers
        // counted in may_answer.
        if (!nonce || !may_answer(sender.host, std::chrono::steady_clock::now())) continue;
        send_on(socket_, sender, encode_answer(*nonce, info_));
    }
}

// Local and private addresses are answered without limit. Others share 16 answers per window, at
// most 2 for one address: a third search from the same address within the window gets none and
// does not count against the total.
bool EnetBeacon::may_answer(std::uint32_t address, std::chrono::steady_clock::time_point now) {
    if (private_or_local(address)) return true;
    // The window is not a fixed beat: it restarts at the first public search that comes a second
    // or more after the last start, and the counts per address are forgotten with it.
    if (now - window_start_ >= std::chrono::seconds(1)) {
        window_start_ = now;
        window_answers_ = 0;
        answered_.clear();
    }
    std::uint32_t& answers = answered_[address];
    if (window_answers_ >= kAnswersPerWindow || answers >= kAnswersPerAddress) return false;
    ++window_answers_;
    ++answers;
    return true;
}

EnetBrowser::EnetBrowser(ENetSocket socket, std::uint16_t port)
    : send_datagram([socket](const ENetAddress& to, std::span<const std::uint8_t> bytes) {
          // Captures the constructor's parameter rather than the member, so it does not depend on
          // the order in which members are initialised.
          send_on(socket, to, bytes);
      }),
      socket_(socket),
      port_(port) {}

EnetBrowser::~EnetBrowser() {
    // Lookups still running are not waited for: their threads share ownership of the Lookup, hold
    // their own acquisition of the library and never touch the browser.
    close_socket(socket_);
}

void EnetBrowser::search(const std::vector<std::string>& hosts) {
    // Must come first, since both searches send the newest nonce.
    remember_nonce();
    search_networks();
    search_hosts(hosts);
}

void EnetBrowser::remember_nonce() {
    // Two searches without an update between them have the same clock and share one nonce. Beyond
    // 16 the oldest goes, and answers to that search are no longer accepted.
    if (nonces_.empty() || nonces_.back() != clock_) nonces_.push_back(clock_);
    if (nonces_.size() > kMostNonces) nonces_.erase(nonces_.begin());
}

void EnetBrowser::search_networks() {
    // Gathered anew for each search, so that a network joined or left in the meantime is noticed.
    // take_answer uses the local addresses to recognise this machine.
    LocalNetworks networks = gather_networks();
    local_addresses_ = std::move(networks.local_addresses);
    broadcasts_ = std::move(networks.broadcasts);
    // A set, so that an address found in more than one way is searched once. Loopback is added to
    // reach a game on this machine even without a network.
    std::set<std::uint32_t> targets = broadcasts_;
    targets.insert(ENET_HOST_BROADCAST);
    targets.insert(loopback());
    for (const std::uint32_t host : targets) {
        ENetAddress to{};
        to.host = host;
        to.port = port_;
        send_search(to, nonces_.back());
    }
}

void EnetBrowser::search_hosts(const std::vector<std::string>& hosts) {
    for (const std::string& name : hosts) {
        // A name is looked up once; later searches reuse the result, including a failure.
        if (lookups_.find(name) == lookups_.end()) start_lookup(name);
        Lookup& lookup = *lookups_.at(name);
        // A name still being resolved is left to search_finished_lookups, which sends its search
        // from a later update.
        if (!lookup.done.load(std::memory_order_acquire)) continue;
        // Marks the result as dealt with even when it failed, so that the updates do not send this
        // search a second time.
        lookup.sent = true;
        if (lookup.ok) send_search(lookup.address, nonces_.back());
    }
}

void EnetBrowser::start_lookup(const std::string& name) {
    // Shared between the map and the detached thread, so the thread can finish writing after the
    // browser is gone.
    auto lookup = std::make_shared<Lookup>();
    lookups_.emplace(name, lookup);
    ENetAddress dotted{};
    // A numeric address needs no name service, so it is ready at once and the search that started
    // the lookup can already send to it.
    if (enet_address_set_host_ip(&dotted, name.c_str()) == 0) {
        lookup->address = dotted;
        lookup->address.port = port_;
        lookup->ok = true;
        lookup->done.store(true, std::memory_order_release);
        return;
    }
    // Acquired before the thread starts, so the library stays up for it even if the browser closes
    // meanwhile; `resolve` gives the acquisition back.
    const bool acquired = detail::EnetLibrary::acquire();
    try {
        std::thread([name, port = port_, acquired, lookup] {
            resolve(name, port, acquired, *lookup);
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the name is resolved here. The caller waits, but the lookup still
        // completes and the acquisition is released.
        resolve(name, port_, acquired, *lookup);
    }
}

void EnetBrowser::update(std::uint32_t ms, std::uint32_t max_age_ms) {
    // The order matters: the clock moves first so that pings include this step, and games age
    // before the answers are read, so that one heard from now has age 0 when old games are
    // dropped.
    clock_ += ms;
    search_finished_lookups();
    for (FoundGame& game : games_) game.age += ms;
    take_datagrams();
    drop_old_games(max_age_ms);
}

void EnetBrowser::search_finished_lookups() {
    if (nonces_.empty()) return;
    for (auto& [name, lookup] : lookups_) {
        // The acquire load pairs with the release store in `resolve`; `ok` and `address` may be
        // read only after it has shown true.
        if (lookup->sent || !lookup->done.load(std::memory_order_acquire)) continue;
        lookup->sent = true;
        if (lookup->ok) send_search(lookup->address, nonces_.back());
    }
}

void EnetBrowser::take_datagrams() {
    std::array<std::uint8_t, kDatagramBuffer> buffer{};
    for (int i = 0; i < kDatagramsPerUpdate; ++i) {
        ENetAddress sender{};
        const auto length = receive(socket_, sender, buffer);
        if (!length) return;
        take_answer(sender, std::span(buffer).first(*length));
    }
}

void EnetBrowser::take_answer(const ENetAddress& sender, std::span<const std::uint8_t> datagram) {
    auto answer = decode_answer(datagram);
    // Only answers that carry the nonce of a remembered search are taken, which shuts out stale
    // and unasked ones.
    if (!answer || std::find(nonces_.begin(), nonces_.end(), answer->first) == nonces_.end()) return;
    ENetAddress from = sender;
    // This machine may answer from several of its interfaces. Turning them all into loopback makes
    // those answers one game in the list instead of one per interface.
    if (local_addresses_.count(from.host) != 0) from.host = loopback();
    char text[64] = {};
    if (enet_address_get_host_ip(&from, text, sizeof text) != 0) return;
    const std::string address = text;
    // A game is known by its address and the port named in the answer, not the port the datagram
    // came from, so two games on one machine stay apart.
    auto game = std::find_if(games_.begin(), games_.end(), [&](const FoundGame& g) {
        return g.address == address && g.info.port == answer->second.port;
    });
    if (game == games_.end()) {
        // A full list takes no new games, but the ones already in it are still refreshed.
        if (games_.size() >= kMostGames) return;
        games_.push_back(FoundGame{address, {}, 0, 0});
        game = games_.end() - 1;
    }
    game->info = std::move(answer->second);
    // The nonce is the clock at the search: one sent at 1000 and answered when the clock shows
    // 1048 gives 48. The clock moves only in `update`, so the ping is no finer than the updates.
    game->ping = clock_ - answer->first;
    game->age = 0;
}

void EnetBrowser::drop_old_games(std::uint32_t max_age_ms) {
    // A game whose age equals the limit is kept; it goes once it is older.
    std::erase_if(games_, [&](const FoundGame& game) { return game.age > max_age_ms; });
}

void EnetBrowser::send_search(const ENetAddress& to, std::uint32_t nonce) {
    send_datagram(to, encode_search(nonce));
}

}  // namespace tavro::net
