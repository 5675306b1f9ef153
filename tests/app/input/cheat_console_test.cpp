/*
 * Checks the cheat console twice: alone, by passing keys to CheatConsole::key, and behind the
 * game's key input, by pressing SDL keys and reading the commands sent. The console collects
 * digits while its entry is open, keeps them when it closes, and turns them into an order on the
 * apply key. Its result says whether the key was taken, and a key not taken is left to the
 * ordinary bindings. Whether cheats are allowed is handed in with each key and decides for most
 * orders whether they are made.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/input/cheat_console.h"
#include "tests/app/input/key_fixture.h"

namespace {

using namespace tavro_test::input;
using Key = tapp::CheatConsole::Key;

// One console runs through all the rows, so each row depends on those before it. Opening empties
// the digits, close keeps them for repeated use, and cancel empties them and closes. 947 goes out
// in `code` as kind 0 even while cheats are not allowed; 22 becomes a good of kind 2 only once
// they are, and 0 gives the same kind as the money key.
TEST(CheatConsole, TheEntryOpensTakesDigitsAndAppliesTheNumber) {
    struct Step {
        Key key;
        char digit;
        bool allowed;
        bool taken;
        int kind;  // -1 no order
        std::uint32_t code;
        std::uint8_t ware;
        const char* digits_after;
    };
    const Step steps[] = {
        {Key::apply, 0, true, false, -1, 0, 0, ""},    // nothing typed: A is an ordinary key
        {Key::digit, '5', true, false, -1, 0, 0, ""},  // closed: digits go to the bindings
        {Key::open, 0, false, true, -1, 0, 0, ""},
        {Key::digit, '9', false, true, -1, 0, 0, "9"},
        {Key::digit, '4', false, true, -1, 0, 0, "94"},
        {Key::erase, 0, false, true, -1, 0, 0, "9"},
        {Key::digit, '4', false, true, -1, 0, 0, "94"},
        {Key::digit, '7', false, true, -1, 0, 0, "947"},
        {Key::apply, 0, false, true, -1, 0, 0, "947"},  // open: every key is taken
        {Key::other, 0, false, true, -1, 0, 0, "947"},
        {Key::close, 0, false, true, -1, 0, 0, "947"},
        {Key::apply, 0, false, true, 0, 947, 0, "947"},
        {Key::apply, 0, false, true, 0, 947, 0, "947"},
        {Key::close, 0, false, false, -1, 0, 0, "947"},
        {Key::open, 0, false, true, -1, 0, 0, ""},
        {Key::digit, '2', false, true, -1, 0, 0, "2"},
        {Key::digit, '2', false, true, -1, 0, 0, "22"},
        {Key::close, 0, false, true, -1, 0, 0, "22"},
        {Key::apply, 0, false, false, -1, 0, 0, "22"},  // goods need cheats allowed
        {Key::apply, 0, true, true, 2, 0, 22, "22"},
        {Key::open, 0, true, true, -1, 0, 0, ""},
        {Key::digit, '0', true, true, -1, 0, 0, "0"},
        {Key::close, 0, true, true, -1, 0, 0, "0"},
        {Key::apply, 0, true, true, 1, 0, 0, "0"},
        {Key::open, 0, true, true, -1, 0, 0, ""},
        {Key::digit, '2', true, true, -1, 0, 0, "2"},
        {Key::digit, '5', true, true, -1, 0, 0, "25"},
        {Key::digit, '6', true, true, -1, 0, 0, "256"},
        {Key::close, 0, true, true, -1, 0, 0, "256"},
        {Key::apply, 0, true, false, -1, 0, 0, "256"},  // no good 256
        {Key::open, 0, true, true, -1, 0, 0, ""},
        {Key::digit, '3', true, true, -1, 0, 0, "3"},
        {Key::cancel, 0, true, true, -1, 0, 0, ""},
        {Key::apply, 0, true, false, -1, 0, 0, ""},
        {Key::eruption, 0, false, false, -1, 0, 0, ""},
        {Key::eruption, 0, true, true, 4, 0, 0, ""},
        {Key::money, 0, true, true, 1, 0, 0, ""},
        {Key::bricks, 0, true, true, 2, 0, 24, ""},
        {Key::tools, 0, true, true, 2, 0, 22, ""},
        {Key::wood, 0, true, true, 2, 0, 23, ""},
        {Key::wood, 0, false, false, -1, 0, 0, ""},
        {Key::cannons, 0, true, true, 2, 0, 13, ""},
        {Key::cannons, 0, false, false, -1, 0, 0, ""},
    };
    tapp::CheatConsole console;
    // No ship, so the cannons key gives ware 13 as kind 2 here; with a ship it becomes kind 3.
    const tapp::CheatConsole::Target target{std::nullopt, 7, 9};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        const auto result = console.key(s.key, s.digit, s.allowed, 2, target);
        EXPECT_EQ(result.taken, s.taken);
        EXPECT_EQ(console.digits, s.digits_after);
        // A kind of -1 expects no order, so the code and ware of such a row are never compared.
        ASSERT_EQ(result.order.has_value(), s.kind >= 0);
        // Without an order there is nothing to dereference, and the fields below are skipped.
        if (!result.order) continue;
        EXPECT_EQ(result.order->kind, s.kind);
        EXPECT_EQ(result.order->code, s.code);
        EXPECT_EQ(result.order->ware, s.ware);
        EXPECT_EQ(result.order->player, 2);
        EXPECT_EQ(result.order->cell_x, 7u);
        EXPECT_EQ(result.order->cell_y, 9u);
        EXPECT_FALSE(result.order->ship.has_value());
    }
}

TEST(CheatConsole, TheSeventeenthDigitAndNumbersOfTenDigitsAreNoCheat) {
    tapp::CheatConsole console;
    (void)console.key(Key::open, 0, true, 0, {});
    // i % 9 runs through the digits 1 to 9 and starts over. The seventeenth key is an 8 and is
    // dropped, as sixteen digits are the most the entry holds.
    for (int i = 0; i < 17; ++i) (void)console.key(Key::digit, static_cast<char>('1' + i % 9), true, 0, {});
    EXPECT_EQ(console.digits, "1234567891234567");
    (void)console.key(Key::close, 0, true, 0, {});
    // Sixteen digits are far beyond the 32 bits of an order's code, so the key is refused rather
    // than sent with a wrapped number.
    EXPECT_FALSE(console.key(Key::apply, 0, true, 0, {}).taken);
    // The cannons key needs no digits, so the refused number still in the console does not get in
    // its way.
    const auto ship = console.key(Key::cannons, 0, true, 0, {5u, 0, 0});
    ASSERT_TRUE(ship.order);
    EXPECT_EQ(ship.order->kind, 3);
    EXPECT_EQ(ship.order->ship, std::optional<std::uint32_t>(5));
}

struct CheatKeys : KeyRig {
    void allow(bool on) { state.simulation.rules.cheats = on ? 1 : 0; }
    // Picks the cheat orders out of everything sent, in the order they went out. Tests that must
    // rule out other commands look at `sent` itself.
    std::vector<ts::CheatOrder> cheats() const {
        std::vector<ts::CheatOrder> found;
        for (const ts::Command& order : sent) {
            if (const auto* cheat = std::get_if<ts::CheatOrder>(&order)) found.push_back(*cheat);
        }
        return found;
    }
};

TEST_F(CheatKeys, TheSwitchCodeTypedBlindIsSentAndRepeated) {
    ASSERT_FALSE(state.simulation.cheats_allowed(0));
    // With a chat window and a running session, a Return that got past the console would open the
    // chat.
    hud.chat_window = std::make_unique<tavro::app::ChatWindow>();
    hud.chat_model.in_session = true;
    press(SDLK_W, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT | SDL_KMOD_LALT);
    for (const SDL_Keycode digit : {SDLK_9, SDLK_5, SDLK_7, SDLK_3}) press(digit);
    // Return closes the entry and keeps 9573; only the A after it sends the order.
    press(SDLK_RETURN);
    EXPECT_FALSE(hud.chat_open()) << "the code's Return is no chat key";
    press(SDLK_A);
    ASSERT_EQ(cheats().size(), 1u);
    EXPECT_EQ(cheats()[0].kind, 0);
    EXPECT_EQ(cheats()[0].code, 9573u);
    EXPECT_EQ(cheats()[0].player, 0);
    press(SDLK_A);
    ASSERT_EQ(cheats().size(), 2u);
    // The digits outlive the first order, so a second A sends an equal one without opening the
    // entry again.
    EXPECT_EQ(cheats()[1], cheats()[0]);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(CheatKeys, AnOpenEntryTakesEveryKeyAndEscapeForgetsTheDigits) {
    press(SDLK_W, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT | SDL_KMOD_LALT);
    press(SDLK_B);
    press(SDLK_F12);
    // The keypad counts as digits too, while B and F12 are swallowed without changing the page or
    // reaching a binding.
    press(SDLK_KP_4);
    EXPECT_EQ(hud.mode, tapp::Hud::kInformationPage);
    EXPECT_TRUE(keys.calls.empty());
    EXPECT_EQ(input->cheats.digits, "4");
    press(SDLK_ESCAPE);
    EXPECT_FALSE(input->cheats.open);
    EXPECT_EQ(input->cheats.digits, "");
    // Escape is used up by the entry, so the page behind it stays as it was.
    EXPECT_EQ(hud.mode, tapp::Hud::kInformationPage);
    // Closed again: digits are group keys, B the build page.
    press(SDLK_B);
    EXPECT_EQ(hud.mode, tapp::Hud::kBuildPage);
}

TEST_F(CheatKeys, VErruptsWhenAllowedAndOpensDiplomacyOtherwise) {
    press(SDLK_V);
    EXPECT_EQ(hud.selection.kind, tapp::Selection::Kind::diplomacy);
    EXPECT_TRUE(cheats().empty());
    // The money key makes no order either while cheats are not allowed.
    press(SDLK_M, SDL_KMOD_LSHIFT);
    EXPECT_TRUE(sent.empty());

    allow(true);
    ASSERT_TRUE(state.simulation.cheats_allowed(0));
    // Diplomacy is still selected from the first V. A V that also reached its binding would close
    // it, so the unchanged selection shows that the console took the key.
    press(SDLK_V);
    EXPECT_EQ(hud.selection.kind, tapp::Selection::Kind::diplomacy) << "not toggled closed";
    ASSERT_EQ(cheats().size(), 1u);
    EXPECT_EQ(cheats()[0].kind, 4);
}

TEST_F(CheatKeys, ShiftKPutsCannonsOnTheSelectedShipElseGivesThemToTheCity) {
    allow(true);
    // The ship stands second in the selection and is still found, so the cannons do not depend on
    // the first unit being a ship.
    select({UnitRef{UnitRef::kSoldier, kOwnUnit}, UnitRef{UnitRef::kShip, fx::BuildWorld::kShip}});
    press(SDLK_K, SDL_KMOD_LSHIFT);
    select({UnitRef{UnitRef::kSoldier, kOwnUnit}});
    // The right shift key works like the left one. Only a soldier is selected now, so the order
    // names ware 13 and no ship.
    press(SDLK_K, SDL_KMOD_RSHIFT);
    ASSERT_EQ(cheats().size(), 2u);
    EXPECT_EQ(cheats()[0].kind, 3);
    EXPECT_EQ(cheats()[0].ship, std::optional<std::uint32_t>(fx::BuildWorld::kShip));
    EXPECT_EQ(cheats()[1].kind, 2);
    EXPECT_EQ(cheats()[1].ware, 13);
    EXPECT_FALSE(cheats()[1].ship.has_value());
}

}  // namespace
