/*
 * Runs the hidden entry as two states. While it is open each key is taken and edits the digits at
 * most; once closed, the kept digits or a single shortcut become a cheat order, which is returned
 * and left to the caller to send. A number is therefore typed and closed first and applied
 * afterwards.
 */
#include "app/input/cheat_console.h"

namespace tavro::app {
namespace {

// The order kinds and Halvoria's numbers of the goods the shortcuts give.
constexpr std::uint8_t kCheatSwitch = 0;
constexpr std::uint8_t kCheatMoney = 1;
constexpr std::uint8_t kCheatGoods = 2;
constexpr std::uint8_t kCheatShipCannons = 3;
constexpr std::uint8_t kCheatEruption = 4;
constexpr std::uint8_t kCannonGoods = 13;
constexpr std::uint8_t kToolGoods = 22;
constexpr std::uint8_t kWoodGoods = 23;
constexpr std::uint8_t kBrickGoods = 24;

CheatConsole::Result cheat_order(std::uint8_t kind, std::uint32_t code, std::uint8_t ware,
                                 std::uint8_t player, const CheatConsole::Target& target) {
    sim::CheatOrder order;
    order.player = player;
    order.kind = kind;
    order.code = code;
    order.ware = ware;
    order.ship = target.ship;
    order.cell_x = target.x;
    order.cell_y = target.y;
    return {true, order};
}

}  // namespace

CheatConsole::Result CheatConsole::key(Key kind, char digit, bool allowed, std::uint8_t player,
                                       const Target& target) {
    // Tested ahead of the open state, so opening again starts over with no digits.
    if (kind == Key::open) {
        open = true;
        digits.clear();
        return {true, std::nullopt};
    }
    if (open) {
        switch (kind) {
            case Key::digit:
                if (digits.size() < kMostDigits) digits.push_back(digit);
                break;
            case Key::erase:
                if (!digits.empty()) digits.pop_back();
                break;
            // Closing keeps the digits for a later apply, while cancel throws them away.
            case Key::close:
                open = false;
                break;
            case Key::cancel:
                open = false;
                digits.clear();
                break;
            default:
                break;
        }
        return {true, std::nullopt};
    }
    switch (kind) {
        case Key::apply: {
            // Nine digits reach 999999999 at most, which fits 32 bits. A longer entry is kept but
            // gives no order.
            if (digits.empty() || digits.size() > 9) return {};
            std::uint32_t number = 0;
            for (const char d : digits) number = number * 10 + static_cast<std::uint32_t>(d - '0');
            // The codes are compared before the permission is asked, since both lie above 255 and
            // would be turned away by the next test.
            if (number == kSwitchCode || number == kLastingCode)
                return cheat_order(kCheatSwitch, number, 0, player, target);
            if (number >= 256 || !allowed) return {};
            // Zero stands for money, and 1 to 255 is the number of a ware, so 023 gives ware 23.
            if (number == 0) return cheat_order(kCheatMoney, 0, 0, player, target);
            return cheat_order(kCheatGoods, 0, static_cast<std::uint8_t>(number), player, target);
        }
        case Key::eruption:
            // Without permission the key is reported as not taken, so the caller can use it for
            // something else.
            return allowed ? cheat_order(kCheatEruption, 0, 0, player, target) : Result{};
        case Key::money:
            return allowed ? cheat_order(kCheatMoney, 0, 0, player, target) : Result{};
        case Key::bricks:
            return allowed ? cheat_order(kCheatGoods, 0, kBrickGoods, player, target) : Result{};
        case Key::tools:
            return allowed ? cheat_order(kCheatGoods, 0, kToolGoods, player, target) : Result{};
        case Key::wood:
            return allowed ? cheat_order(kCheatGoods, 0, kWoodGoods, player, target) : Result{};
        case Key::cannons:
            if (!allowed) return {};
            if (target.ship) return cheat_order(kCheatShipCannons, 0, 0, player, target);
            return cheat_order(kCheatGoods, 0, kCannonGoods, player, target);
        default:
            return {};
    }
}

}  // namespace tavro::app
