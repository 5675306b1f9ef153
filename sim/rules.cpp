/*
 * Fills rule records with presets: the full one resets every field but the victory conditions,
 * then applies the balance and disaster presets, which set just their own fields and can be used
 * alone.
 */
#include "sim/rules.h"

namespace tavro::sim {

Rules::Rules() = default;

void use_halvoria_rules(Rules& rules) {
    // Saved first, because the fresh record assigned next would wipe them.
    const VictoryConditions victory = rules.victory;
    rules = Rules{};
    rules.moving = 2;
    rules.ships = 33;
    rules.units = 100;
    rules.resources = false;
    rules.game_speed = 4;
    rules.pirate_nests = false;
    rules.trader_reach = false;
    rules.ship_purchases = false;
    rules.computer_cities = false;
    rules.trade_carts = false;
    use_halvoria_balance(rules);
    use_halvoria_disasters(rules);
    // Filled by position: a switch added to the struct stays false here until it gets its own
    // value.
    rules.bugs = OriginalBugs{true, true, true, true, true, true, true, true,
                              true, true, true, true, true, true, true};
    rules.victory = victory;
}

void use_halvoria_balance(Rules& rules) {
    rules.cities_per_island = 7;
    rules.bread = false;
    rules.hunting = false;
    rules.large_ship_holds = false;
}

void use_tavrolan_balance(Rules& rules) {
    rules.cities_per_island = 16;
    rules.bread = true;
    rules.hunting = true;
    rules.large_ship_holds = true;
}

void use_halvoria_disasters(Rules& rules) {
    rules.droughts = 0;
    rules.volcanoes = 0;
    rules.plagues = 0;
    rules.fires = 0;
}

}  // namespace tavro::sim
