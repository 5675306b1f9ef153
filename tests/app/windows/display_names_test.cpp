/*
 * Checks the names shown for cities, ships and players, the edit that renames a city or a ship,
 * and the rate text of the goods window. The naming cases call free functions on objects made by
 * hand. The renaming cases follow one path: start ties the edit to a target for one player, type
 * adds characters, and key, commit or end_frame closes it. A rename comes back as a command, which
 * the tests inspect and do not run on the world.
 */
#include "app/windows/display_names.h"

#include <gtest/gtest.h>

#include "app/windows/goods_window.h"
#include "sim/world/city.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace tp = tavro::app;
namespace ts = tavro::sim;

struct Named {
    ts::World world{32, 32};
    Named() {
        world.players = {ts::fixture::make_player(ts::PlayerKind::human),
                         ts::fixture::make_player(ts::PlayerKind::human)};
        world.add_city(ts::fixture::make_city(2, 0, 0));
        ts::Ship ship;
        ship.id = 12;
        ship.owner = 0;
        ship.figure = ts::Ship::kTradeCart;
        world.add_ship(ship);
    }
    ts::City& city() { return *world.city(2, 0); }
};

TEST(DisplayNames, DefaultsFromTheCatalogue) {
    Named n;
    // Island and city are counted from 0 and shown one higher, so island 2, city 0 reads as city 1
    // on island 3. A ship's id is shown unchanged.
    EXPECT_EQ(tp::city_name(n.city()), "City 1 on island 3");
    EXPECT_EQ(tp::ship_name(*n.world.ship(12)), "Cart 12");
    ts::Ship ship;
    ship.id = 5;
    EXPECT_EQ(tp::ship_name(ship), "Ship 5");
    ship.name = "Taube";
    EXPECT_EQ(tp::ship_name(ship), "Taube");
    // A banner without a colour name of its own shows its number plus one: 4 gives "Player 5",
    // while 7 and 14 do have names.
    const std::pair<std::uint16_t, const char*> banners[] = {
        {0, "Red player"},    {3, "White player"},  {4, "Player 5"},  {6, "Player 7"},
        {7, "Orange player"}, {14, "Brown player"}, {15, "Player 16"}};
    for (const auto& [banner, name] : banners) EXPECT_EQ(tp::colour_player_name(banner), name) << banner;
}

// The installation's lines name the first four banners; an empty or
// missing line leaves the built-in name.
TEST(DisplayNames, TheInstallationsColourNames) {
    // Banner 0 takes its line, banner 1 meets the empty one, and banner 2 is already past the end
    // of the list.
    const std::vector<std::string> playcol = {"Roter Spieler", ""};
    const std::pair<std::uint16_t, const char*> banners[] = {{0, "Roter Spieler"},
                                                             {1, "Blue player"},
                                                             {2, "Yellow player"},
                                                             {7, "Orange player"},
                                                             {15, "Player 16"}};
    for (const auto& [banner, name] : banners)
        EXPECT_EQ(tp::colour_player_name(banner, playcol), name) << banner;
}

TEST(DisplayNames, LobbyColours) {
    EXPECT_EQ(tp::player_colour_name(0), "Red");
    EXPECT_EQ(tp::player_colour_name(11), "Brown");
    // The fallback is again the number plus one. Lobby colours have their own numbering: brown is
    // 11 here but banner 14 above.
    EXPECT_EQ(tp::player_colour_name(12), "Colour 13");
}

// Only computer players 7 to 14 whose banner is their number and who have no
// name yet, and only before the clock has run.
TEST(DisplayNames, MorePlayersNamedByColour) {
    ts::World world{16, 16};
    for (std::uint16_t n = 0; n < 16; ++n) {
        world.players.push_back(ts::fixture::make_player(ts::PlayerKind::computer));
        world.players.back().colour = n;
    }
    // Each of these three changes breaks one condition for one player, who must then keep the name
    // he has.
    world.players[8].name = "Kept";
    world.players[9].kind = ts::PlayerKind::human;
    world.players[10].colour = 3;
    // Copied after the changes, so the two worlds differ in nothing but the clock.
    ts::World ran = world;
    ran.time_ms = 50;
    tp::name_more_players(ran);
    for (const ts::Player& player : ran.players) EXPECT_EQ(player.name, player.colour == 8 ? "Kept" : "");
    tp::name_more_players(world);
    std::string names;
    for (const ts::Player& player : world.players) names += player.name + "|";
    EXPECT_EQ(names, "|||||||Orange player|Kept|||Magenta player|Grey player|Purple player|Brown player||");
}

TEST(NameEdit, RenamesThroughAnOrder) {
    Named n;
    tp::NameEdit edit;
    const tp::NameTarget city = tp::NameTarget::of(n.city());
    EXPECT_FALSE(edit.start(n.world, 255, city));
    EXPECT_FALSE(edit.active());
    EXPECT_FALSE(edit.start(n.world, 1, city));  // not the owner
    EXPECT_FALSE(edit.active());
    // start gives no command here either, so its result does not tell success from refusal;
    // active() and shown() do.
    EXPECT_FALSE(edit.start(n.world, 0, city));
    EXPECT_EQ(edit.shown(city, "x"), "_");
    // Unchanged: no order.
    EXPECT_FALSE(edit.key(13));
    edit.start(n.world, 0, city);
    // The control character is dropped and the text stops at 16 characters, the two leading blanks
    // included.
    edit.type("  Hafen\x01stadt mit sehr langem Namen");
    EXPECT_EQ(edit.text, "  Hafenstadt mit");
    const std::optional<ts::Command> order = edit.key(13);
    ASSERT_TRUE(order);
    const auto& rename = std::get<ts::CityOrder>(*order);
    // The blanks stay in the edit's text and are trimmed when the order is made.
    EXPECT_EQ(rename.name, "Hafenstadt mit");
    EXPECT_EQ(rename.kind, ts::CityOrder::kRename);
    EXPECT_EQ(rename.island, 2);
    // Blanks only are refused.
    edit.start(n.world, 0, city);
    edit.type("   ");
    EXPECT_FALSE(edit.commit());
}

TEST(NameEdit, EndsWithTheFrameOrTheClick) {
    Named n;
    tp::NameEdit edit;
    const tp::NameTarget cart = tp::NameTarget::of(*n.world.ship(12));
    edit.start(n.world, 0, cart);
    edit.type("Esel");
    // The click that started it does not end it.
    EXPECT_FALSE(edit.end_click());
    EXPECT_FALSE(edit.end_frame(n.world));  // seen at the start
    // Not shown this frame: committed.
    const std::optional<ts::Command> order = edit.end_frame(n.world);
    ASSERT_TRUE(order);
    EXPECT_EQ(std::get<ts::ShipCommand>(*order).name, "Esel");
    edit.start(n.world, 0, cart);
    // The first end_frame after a start would keep the edit open, so it is the sinking that ends
    // it here, without an order.
    n.world.ship(12)->sunk = true;
    EXPECT_FALSE(edit.end_frame(n.world));
    EXPECT_FALSE(edit.active());
}

TEST(GoodsWindow, RateText) {
    // 32 units make 1.0 per minute: 320 over 5 minutes is 64 a minute, "+2.0". Results that round
    // to zero lose sign and decimals, and 0 minutes gives "-" instead of a division. INT64_MIN has
    // no positive counterpart, so its sign cannot be handled by plain negation.
    const struct {
        std::int64_t amount;
        std::uint32_t minutes;
        bool plus;
        const char* text;
    } cases[] = {{48, 1, false, "1.5"},   {-48, 1, true, "-1.5"},
                 {1, 5, false, "0"},      {-7, 5, false, "0"},
                 {-10, 5, false, "-0.1"}, {320, 5, true, "+2.0"},
                 {7, 0, true, "-"},       {INT64_MIN, 1, false, "-288230376151711744.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(tp::GoodsWindow::rate_text(c.amount, c.minutes, c.plus), c.text);
    }
}

}  // namespace
