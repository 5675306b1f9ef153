/*
 * Checks the text that describes a hosted game in a lobby, and the choices the host makes before
 * opening one. The setup goes through lobby_setup into bytes, and read_lobby_setup and
 * read_lobby_level take those bytes apart again, with fallbacks where a line is missing or
 * malformed. The remaining tests cover the seats and banners offered to players, typed addresses
 * and the game setup made from HostSetup. Most tests are tables of cases, each traced by its input
 * so that a failure names its row.
 */
#include "app/menus/host_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/startup/setup_lines.h"
#include "tests/app/random_values.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using SeatKind = net::LobbySeat::Kind;

// Copies just the characters of the view, with no terminating zero, so an empty text gives an
// empty vector.
std::vector<std::uint8_t> lobby_bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string lobby_string(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The setup lines are written once and expected unchanged after each head, so the scope given to
// lobby_setup may alter the head alone. The seed and level lines belong to multiplayer; the other
// scopes get one line.
TEST(LobbySetup, ANewWorldCarriesItsSeedAndLevelBeforeTheSetupLines) {
    EndlessSetup setup = EndlessSetup::defaults(SetupScope::multiplayer);
    setup.world_seed = 42;
    const std::string lines = write_setup(setup, "");
    struct Case {
        SetupScope scope;
        std::string head;
    };
    const Case cases[] = {
        {SetupScope::multiplayer, "game = multiplayer\nworld_seed = 42\nlevel = 2\n"},
        {SetupScope::scenario, "game = scenario\n"},
        {SetupScope::savegame, "game = savegame\n"},
        {SetupScope::endless, "game = endless\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        const std::string written = lobby_string(lobby_setup(setup, c.scope, 2));
        EXPECT_EQ(written, c.head + lines);
        // The setup lines can follow the head directly because each part ends in a newline. A
        // stray zero byte would pass unseen in printed output, so it is searched for separately.
        EXPECT_EQ(written.back(), '\n');
        EXPECT_EQ(written.find('\0'), std::string::npos);
    }
}

// Random setups must survive writing and reading. The generator is seeded with fixed numbers, so a
// failing round comes back on the next run.
TEST(LobbySetup, ReadsBackWhatWasWritten) {
    halvkit::core::Random random;
    random.seed(105, 26);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const auto scope = static_cast<SetupScope>(random.below(4));
        EndlessSetup setup = tavro_test::random_setup(random, scope);
        // Seed lines above 4294967295 are refused by the reader, so this check can hold only while
        // the drawn seed fits in 32 bits.
        setup.world_seed = random.next();
        const std::uint8_t level = static_cast<std::uint8_t>(random.below(4));
        const auto written = lobby_setup(setup, scope, level);
        const auto read = read_lobby_setup(written);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->second, scope);
        // Equality has to hold even in scopes whose seed is not written and reads back as 0, so it
        // cannot be relied on to compare seeds. That is why the seed gets its own check below.
        EXPECT_TRUE(read->first == setup) << lobby_string(written);
        // Only a new world carries its seed and level.
        const bool world = scope == SetupScope::multiplayer;
        EXPECT_EQ(read->first.world_seed, world ? setup.world_seed : 0u);
        // The other scopes write no level line, and the reader then answers 1 whatever level was
        // passed in.
        EXPECT_EQ(read_lobby_level(written), world ? level : 1u);
    }
}

// The first line is matched to the character: a space or carriage return after the name, missing
// spaces around the equals sign, a capital letter or a longer word all give no result. Only the
// closing newline may be absent.
TEST(LobbySetup, TheFirstLineMustNameAScopeExactly) {
    EndlessSetup changed = EndlessSetup::defaults(SetupScope::scenario);
    // The loop below picks its check by looking for the word refund in the text, so the last case
    // needs a setup whose refund differs from the default and is therefore written out.
    changed.rules.refund = 0;
    const std::string scenario_lines = write_setup(changed, "");
    struct Case {
        std::string text;
        std::optional<SetupScope> scope;
    };
    const Case cases[] = {
        {"game = scenario", SetupScope::scenario},
        {"game = savegame\n", SetupScope::savegame},
        {"game = endless\nrefund = 0\n", SetupScope::endless},
        {"", std::nullopt},
        {"game = ", std::nullopt},
        {"game =", std::nullopt},
        {"game = multiplayer \n", std::nullopt},
        {"game = multiplayer\r\n", std::nullopt},
        {"game=multiplayer\n", std::nullopt},
        {" game = multiplayer\n", std::nullopt},
        {"game = Multiplayer\n", std::nullopt},
        {"game = multiplayers\n", std::nullopt},
        {"refund = 0\ngame = scenario\n", std::nullopt},
        {"game = scenario\n" + scenario_lines, SetupScope::scenario},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = read_lobby_setup(lobby_bytes(c.text));
        ASSERT_EQ(read.has_value(), c.scope.has_value());
        // A refused text holds no setup, so the reads through the optional below must not be
        // reached.
        if (!read) continue;
        EXPECT_EQ(read->second, *c.scope);
        if (c.text.find("refund") == std::string::npos) {
            // The first line alone, or with nothing after it, keeps the scope's defaults.
            EXPECT_TRUE(read->first == EndlessSetup::defaults(*c.scope));
            EXPECT_EQ(read->first.world_seed, EndlessSetup::defaults(*c.scope).world_seed);
        } else {
            // Both accepted texts with a refund line set it to 0, which shows that the lines after
            // the head are applied over the scope's defaults.
            EXPECT_EQ(read->first.rules.refund, 0);
        }
    }
}

// A bad first seed line is not skipped in favour of a later one: x followed by 7 gives the
// fallback, while 7 followed by 8 gives 7. Leading zeros are decimal, so 0042 is 42, and
// 4294967295 is the largest value taken.
TEST(LobbySetup, TheFirstSeedLineDecidesAndMustBeA32BitNumber) {
    const std::uint64_t fallback = EndlessSetup::defaults(SetupScope::multiplayer).world_seed;
    struct Case {
        std::string lines;
        std::uint64_t seed;
    };
    const Case cases[] = {
        {"world_seed = 42\n", 42},
        {"world_seed = 0042\n", 42},
        {"world_seed = 4294967295\n", 4294967295u},
        {"world_seed = 4294967296\n", fallback},
        {"world_seed = 99999999999999999999999\n", fallback},
        {"world_seed = -1\n", fallback},
        {"world_seed = \n", fallback},
        {"world_seed = 42 \n", fallback},
        {"world_seed = 42\r\n", fallback},
        {"world_seed =42\n", fallback},
        {"world_seed = x\nworld_seed = 7\n", fallback},
        {"level = 2\nworld_seed = 7\nworld_seed = 8\n", 7},
        {"world_seed = 7", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The head is put before each case because read_lobby_setup refuses a text without it. The
        // seed need not come straight after; one case has a level line in between.
        const auto read = read_lobby_setup(lobby_bytes("game = multiplayer\n" + c.lines));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->first.world_seed, c.seed);
    }
}

// Levels 0 to 3 are taken and the rest become 1. The value 4294967296 would turn into 0 if cut to
// 32 bits, so the expected 1 shows that overflow is refused. As with seeds, a bad first line is
// final: 9 followed by 2 gives 1. The level is read even where no game line precedes it.
TEST(LobbySetup, TheLevelComesFromTheFirstLevelLine) {
    struct Case {
        std::string text;
        std::uint8_t level;
    };
    const Case cases[] = {
        {"game = multiplayer\nlevel = 3\n", 3},
        {"game = multiplayer\nlevel = 0\n", 0},
        {"game = multiplayer\nlevel = 4\n", 1},
        {"game = multiplayer\nlevel = -1\n", 1},
        {"game = multiplayer\nlevel = \n", 1},
        {"game = multiplayer\nlevel = 4294967296\n", 1},
        {"game = multiplayer\nlevel = 2\r\n", 1},
        {"game = multiplayer\nlevel = 2x\n", 1},
        {"game = multiplayer\nworld_seed = 5\n", 1},
        {"game = multiplayer\nlevel = 9\nlevel = 2\n", 1},
        {"level = 0", 0},
        {"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_lobby_level(lobby_bytes(c.text)), c.level);
    }
}

// Blocking needs both a readable multiplayer head and a lobby that is not running. An unreadable
// or empty setup counts as no new world, so the answer is false.
TEST(LobbySetup, SeatsMayBeBlockedInANewWorldBeforeItRuns) {
    const EndlessSetup setup = EndlessSetup::defaults(SetupScope::multiplayer);
    struct Case {
        std::vector<std::uint8_t> setup;
        bool running;
        bool may;
    };
    const Case cases[] = {
        {lobby_setup(setup, SetupScope::multiplayer, 1), false, true},
        {lobby_setup(setup, SetupScope::multiplayer, 1), true, false},
        {lobby_setup(setup, SetupScope::scenario, 1), false, false},
        {lobby_setup(setup, SetupScope::savegame, 1), false, false},
        {lobby_setup(setup, SetupScope::endless, 1), false, false},
        {lobby_bytes("game=multiplayer\n"), false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(lobby_string(c.setup));
        net::Lobby lobby;
        lobby.setup = c.setup;
        lobby.running = c.running;
        EXPECT_EQ(may_block_seats(lobby), c.may);
    }
}

// Seats 4 to 6 are Fixed and do not count as open. Five players therefore need eight seats: 0 to
// 3, the three fixed ones and 7. Up to four players get four seats, and above twelve the list
// stays at fifteen.
TEST(HostChoices, EndlessSeatsLeaveOutThePartiesOfNoPlayer) {
    struct Case {
        std::size_t players;
        std::size_t seats;
        std::size_t open;
    };
    const Case cases[] = {{0, 4, 4},    {3, 4, 4},    {4, 4, 4},     {5, 8, 5},
                          {12, 15, 12}, {13, 15, 12}, {1000, 15, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players);
        const auto seats = endless_seats(c.players);
        ASSERT_EQ(seats.size(), c.seats);
        std::size_t open = 0;
        for (std::size_t i = 0; i < seats.size(); ++i) {
            // A seat's banner equals its index. The Fixed seats keep this in step, since leaving
            // them out of the list would shift each later seat to a wrong banner.
            EXPECT_EQ(seats[i].banner, i);
            EXPECT_EQ(seats[i].kind, i >= 4 && i <= 6 ? SeatKind::Fixed : SeatKind::Open);
            EXPECT_TRUE(seats[i].name.empty());
            EXPECT_FALSE(seats[i].ready);
            EXPECT_EQ(seats[i].owner, 0u);
            if (seats[i].kind == SeatKind::Open) ++open;
        }
        EXPECT_EQ(open, c.open);
    }
    EXPECT_EQ(endless_seats(13), endless_seats(12));
}

// The gap at 4, 5 and 6 matches the Fixed seats of endless_seats. The two must change together, or
// players could choose a banner whose seat is not open.
TEST(HostChoices, PlayersChooseTwelveBanners) {
    const std::vector<std::uint16_t> banners = {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14};
    EXPECT_EQ(player_banners(), banners);
}

// The part up to the first colon is dropped and no more, so a:b:colour3 keeps b:colour3. A known
// colour gets its text, colour followed by digits alone gets a numbered name, and anything else is
// shown as it stands.
TEST(HostChoices, BannerNames) {
    // The expected names are the English texts, so the language must be loaded before the first
    // lookup; without it the remaining checks would mean nothing.
    ASSERT_TRUE(ui::set_language("en", {}, {}));
    struct Case {
        std::string_view id;
        std::string name;
    };
    const Case cases[] = {
        {"tavrolan:orange", "Orange"},
        {"halvoria:red", "Red"},
        {"brown", "Brown"},
        {"pack:colour12", "Colour 12"},
        {"colour12", "Colour 12"},
        {"a:b:colour3", "b:colour3"},
        {"colour", "colour"},
        {"pack:colour", "colour"},
        {"pack:colour1x", "colour1x"},
        {"pack:sunset", "sunset"},
        {"pack:", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(banner_name(c.id), c.name);
    }
    // Names without a text are not remembered as missing keys.
    EXPECT_FALSE(ui::has_text("net.colour.sunset"));
}

// Spaces at both ends are trimmed but a tab is kept. Ports run from 1 to 65535, may have leading
// zeros, and default to 17190 without a colon. A second colon refuses the whole text, so the last
// group of fe80::1:2000 is not mistaken for a port.
TEST(HostChoices, TypedAddresses) {
    struct Case {
        std::string_view text;
        std::optional<HostAddress> address;
    };
    const Case cases[] = {
        {"example.org:2000", HostAddress{"example.org", 2000}},
        {"127.0.0.1", HostAddress{"127.0.0.1", 17190}},
        {"  127.0.0.1  ", HostAddress{"127.0.0.1", 17190}},
        {" host:1 ", HostAddress{"host", 1}},
        {"host:65535", HostAddress{"host", 65535}},
        {"host:00080", HostAddress{"host", 80}},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:99999999999999999999", std::nullopt},
        {"host:", std::nullopt},
        {"host:-1", std::nullopt},
        {"host: 80", std::nullopt},
        {":2000", std::nullopt},
        {"my host", std::nullopt},
        {"my host:2000", std::nullopt},
        {"::1", std::nullopt},
        {"fe80::1:2000", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\thost", HostAddress{"\thost", 17190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_address(c.text), c.address);
    }
}

TEST(HostChoices, TheScopeAndTheSetupOfTheGame) {
    HostSetup host;
    // This number is above 2147483647, so a detour through a signed 32-bit value would change it
    // on the way to world_seed.
    host.world_number = 4000000000u;
    host.players = 5;
    host.settings.rules.victory.money = 100000;
    struct Case {
        std::uint8_t kind;
        SetupScope scope;
        bool victory;
    };
    const Case cases[] = {{0, SetupScope::multiplayer, true},
                          {1, SetupScope::scenario, false},
                          {2, SetupScope::savegame, true},
                          {9, SetupScope::multiplayer, true}};
    // The same host serves all rows. The savegame row expects the money goal again after the
    // scenario row dropped it, so game_settings must clear the victory conditions in the setup it
    // returns and leave host.settings alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        host.kind = c.kind;
        // An unknown kind such as 9 falls back to multiplayer and keeps the victory conditions.
        EXPECT_EQ(host.scope(), c.scope);
        const EndlessSetup game = host.game_settings();
        EXPECT_EQ(game.world_seed, 4000000000u);
        EXPECT_EQ(game.world.players, 5);
        EXPECT_EQ(game.own_world, 1);
        EXPECT_EQ(game.rules.victory.money, c.victory ? 100000 : 0);
        EXPECT_EQ(game.rules.victory == sim::VictoryConditions{}, !c.victory);
    }
}

// The port agrees with the one parse_address fills in, and the level with the one read_lobby_level
// falls back to.
TEST(HostChoices, DefaultsOfTheHostsChoices) {
    const HostSetup host;
    EXPECT_EQ(host.kind, 0);
    EXPECT_EQ(host.level, 1);
    EXPECT_EQ(host.players, 4);
    EXPECT_EQ(host.port, 17190);
    // The flags are joined into one condition, so a failure here tells that one of them is off but
    // not which.
    EXPECT_TRUE(host.show_on_lan && host.allow_join_running && host.allow_spectators &&
                host.allow_spectator_chat && host.computer_takes_over);
    EXPECT_FALSE(host.host_controls_speed || host.spectators_speed || host.host_only);
    EXPECT_TRUE(host.settings == EndlessSetup::defaults(SetupScope::multiplayer));
}

}  // namespace
}  // namespace tavro::app
