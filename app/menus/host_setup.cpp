/*
 * Writes the host's choices as the lines of text a lobby carries and reads such lines back, and
 * works out the seats, banner names and typed addresses around it. lobby_setup puts the scope on
 * the first line, and read_lobby_setup needs it there: the scope picks the defaults, which the
 * lines after it then overwrite. read_lobby_level and may_block_seats start from the same bytes on
 * their own, so they need no earlier call. The functions keep no state between calls, and input
 * that does not read leaves an empty result, a default or the value as it was.
 */
#include "app/menus/host_setup.h"

#include <algorithm>
#include <array>

#include "app/startup/config_text.h"
#include "app/startup/setup_lines.h"
#include "halvkit/core/ascii.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

constexpr std::string_view kGameLine = "game = ";
constexpr std::string_view kSeedLine = "world_seed = ";
constexpr std::string_view kLevelLine = "level = ";
constexpr std::uint8_t kLobbyDefaultLevel = 1;
constexpr std::uint8_t kLobbyHighestLevel = 3;

// Halvoria's four player colours, then the pirates, the natives and the free
// trader, who belong to nobody.
constexpr std::size_t kHalvoriaLobbySeats = 4;
constexpr std::uint16_t kFirstUnplayedBanner = 4;
constexpr std::uint16_t kFirstMoreBanner = 7;
constexpr std::size_t kMostLobbyPlayers = 12;

constexpr std::string_view kBannerColourPrefix = "colour";
constexpr std::string_view kBannerColourKey = "net.colour.";

std::string_view lobby_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Digits only, filling the text, at most 32 bits.
std::optional<std::uint32_t> whole_u32(std::string_view text) {
    const auto value = halvkit::core::decimal_number(text, 0xFFFFFFFFu);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::string_view lobby_scope_name(SetupScope scope) {
    const auto index = static_cast<std::size_t>(scope);
    return kSetupScopes[index < kSetupScopes.size() ? index
                                                    : static_cast<std::size_t>(SetupScope::multiplayer)];
}

void append_text(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void append_lobby_line(std::vector<std::uint8_t>& out, std::string_view key, std::string_view value) {
    append_text(out, key);
    append_text(out, value);
    out.push_back('\n');
}

// The scope named by the first line, which must be exactly one of the words.
std::optional<SetupScope> first_line_scope(std::string_view text) {
    if (!text.starts_with(kGameLine)) return std::nullopt;
    const std::string_view rest = text.substr(kGameLine.size());
    // Without a line feed find gives npos and substr takes the whole rest, so a text of the game
    // line alone still names its scope.
    const std::string_view name = rest.substr(0, rest.find('\n'));
    for (std::size_t i = 0; i < kSetupScopes.size(); ++i) {
        // The index is cast straight to the enum, so kSetupScopes must keep the order of
        // SetupScope; lobby_scope_name relies on the same order.
        if (kSetupScopes[i] == name) return static_cast<SetupScope>(i);
    }
    return std::nullopt;
}

// The rest of the first line that begins with the key, or nothing when no
// line does.
std::optional<std::string_view> first_line_value(std::string_view text, std::string_view key) {
    std::string_view rest = text;
    std::string_view line;
    while (config_text::next_line(rest, line)) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    return std::nullopt;
}

// The first seed line decides, even when its number does not read.
void read_seed_line(EndlessSetup& setup, std::string_view text) {
    const auto rest = first_line_value(text, kSeedLine);
    if (!rest) return;
    if (const auto seed = whole_u32(*rest)) setup.world_seed = *seed;
}

void read_setup_lines(EndlessSetup& setup, std::string_view text) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return;
    read_setup(setup, text.substr(end + 1), "");
    // The seed is read after read_setup, so a seed line that reads has the last word on
    // world_seed.
    read_seed_line(setup, text);
}

net::LobbySeat new_seat(std::uint16_t banner, net::LobbySeat::Kind kind) {
    net::LobbySeat place;
    place.kind = kind;
    place.banner = banner;
    return place;
}

bool unplayed_banner(std::uint16_t banner) {
    return banner >= kFirstUnplayedBanner && banner < kFirstMoreBanner;
}

// "colour" and one or more digits, naming a banner by its number alone.
std::optional<std::string_view> banner_colour_number(std::string_view name) {
    // The length test also turns away the bare word, which all_of would accept because it is true
    // for an empty range.
    if (name.size() <= kBannerColourPrefix.size() || !name.starts_with(kBannerColourPrefix))
        return std::nullopt;
    const std::string_view digits = name.substr(kBannerColourPrefix.size());
    const bool all_digits =
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!all_digits) return std::nullopt;
    return digits;
}

std::string_view trim_address_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<std::uint16_t> address_port(std::string_view text) {
    const auto value = halvkit::core::decimal_number(text, 65535);
    if (!value || *value == 0) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

}  // namespace

SetupScope HostSetup::scope() const {
    if (kind == 1) return SetupScope::scenario;
    if (kind == 2) return SetupScope::savegame;
    return SetupScope::multiplayer;
}

EndlessSetup HostSetup::game_settings() const {
    EndlessSetup setup = multiplayer_setup(settings, players);
    // This and the victory rules are set after multiplayer_setup, so they win over whatever it
    // returned; the stored settings stay as they are.
    setup.world_seed = world_number;
    if (!victory_offered(scope())) setup.rules.victory = EndlessSetup::defaults(scope()).rules.victory;
    return setup;
}

std::vector<std::uint8_t> lobby_setup(const EndlessSetup& setup, SetupScope scope, std::uint8_t level) {
    const std::string_view name = lobby_scope_name(scope);
    const std::string lines = write_setup(setup, "");
    std::vector<std::uint8_t> out;
    append_lobby_line(out, kGameLine, name);
    // The name is compared, not the scope, so a scope outside the table, which is written as
    // multiplayer, gets the seed and level lines too.
    if (name == kSetupScopes[static_cast<std::size_t>(SetupScope::multiplayer)]) {
        append_lobby_line(out, kSeedLine, std::to_string(setup.world_seed));
        append_lobby_line(out, kLevelLine, std::to_string(level));
    }
    append_text(out, lines);
    return out;
}

std::optional<std::pair<EndlessSetup, SetupScope>> read_lobby_setup(std::span<const std::uint8_t> bytes) {
    const std::string_view text = lobby_text(bytes);
    const auto scope = first_line_scope(text);
    if (!scope) return std::nullopt;
    // Settings the text leaves out keep the defaults of the scope it names.
    EndlessSetup setup = EndlessSetup::defaults(*scope);
    read_setup_lines(setup, text);
    return std::pair{std::move(setup), *scope};
}

std::uint8_t read_lobby_level(std::span<const std::uint8_t> bytes) {
    const auto rest = first_line_value(lobby_text(bytes), kLevelLine);
    if (!rest) return kLobbyDefaultLevel;
    const auto level = whole_u32(*rest);
    // A level above 3 is not cut down to 3: "level = 7" gives 1.
    if (!level || *level > kLobbyHighestLevel) return kLobbyDefaultLevel;
    return static_cast<std::uint8_t>(*level);
}

bool may_block_seats(const net::Lobby& lobby) {
    if (lobby.running) return false;
    const auto read = read_lobby_setup(lobby.setup);
    return read && read->second == SetupScope::multiplayer;
}

std::vector<net::LobbySeat> endless_seats(std::size_t players) {
    using Kind = net::LobbySeat::Kind;
    std::vector<net::LobbySeat> seats;
    // One to four players, and 0 as well, get the same four open seats.
    if (players <= kHalvoriaLobbySeats) {
        for (std::uint16_t banner = 0; banner < kHalvoriaLobbySeats; ++banner)
            seats.push_back(new_seat(banner, Kind::Open));
        return seats;
    }
    // The three unplayed banners take up places in the row, so they are added to the count: 5
    // players give 5 + 3 = 8 seats, banners 0 to 7, with 4 to 6 fixed and five open. More than 12
    // players count as 12, which gives 15 seats.
    const std::size_t count =
        std::min(players, kMostLobbyPlayers) + (kFirstMoreBanner - kFirstUnplayedBanner);
    for (std::uint16_t banner = 0; banner < count; ++banner) {
        seats.push_back(new_seat(banner, unplayed_banner(banner) ? Kind::Fixed : Kind::Open));
    }
    return seats;
}

std::vector<std::uint16_t> player_banners() {
    // These are the banners endless_seats leaves open for 12 players, so the two must change
    // together; 4 to 6 are left out.
    return {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14};
}

std::string banner_name(std::string_view id) {
    const std::size_t colon = id.find(':');
    const std::string_view name = colon == std::string_view::npos ? id : id.substr(colon + 1);
    // A name such as colour12 has its number put into one shared text, so it needs no catalogue
    // entry of its own.
    if (const auto digits = banner_colour_number(name)) return ui::tr("net.colour.number", {*digits});
    std::string key(kBannerColourKey);
    key.append(name);
    if (ui::has_text(key)) return ui::tr(key);
    return std::string(name);
}

std::optional<HostAddress> parse_address(std::string_view text) {
    const std::string_view address = trim_address_blanks(text);
    if (address.empty()) return std::nullopt;
    HostAddress result;
    std::string_view host = address;
    // The last colon splits off the port. For "::1" the port is 1 and the host ":", which the
    // check on the host then refuses.
    if (const std::size_t colon = address.rfind(':'); colon != std::string_view::npos) {
        const auto port = address_port(address.substr(colon + 1));
        if (!port) return std::nullopt;
        result.port = *port;
        host = address.substr(0, colon);
    }
    // Only the outer blanks were trimmed, so "host :80" fails here on the blank before its colon,
    // and ":80" on its empty host.
    if (host.empty() || host.find_first_of(" :") != std::string_view::npos) return std::nullopt;
    result.host = std::string(host);
    return result;
}

}  // namespace tavro::app
