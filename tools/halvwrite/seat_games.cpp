/*
 * Derives special games from sample_game(), each a fresh copy changed in place, and turns them
 * into file bytes through game_bytes.
 */
#include "tools/halvwrite/seat_games.h"

#include <algorithm>

namespace halvwrite {

namespace ta = tavro::assets;

SampleGame two_seat_game() {
    SampleGame game = sample_game();
    game.players.at(1).kind = 0;
    return game;
}

Bytes two_seat_scenario() {
    return game_bytes(two_seat_game(), true);
}

SampleGame six_party_game() {
    SampleGame game = sample_game();
    // Without the free traders after them.
    game.players.resize(kSixPartyLast + 1u);
    constexpr std::uint8_t kGoneKind = 10;
    game.players.at(1).kind = kGoneKind;
    game.players.at(kSampleTradeOffer).kind = kGoneKind;
    return game;
}

Bytes six_party_bytes() {
    return game_bytes(six_party_game(), true);
}

SampleGame tutorial_game() {
    SampleGame game = sample_game();
    for (ta::Island& island : game.islands) {
        // Clears the tiles but keeps the layer itself; back() needs the check for an island
        // without layers.
        if (!island.layers.empty()) island.layers.back().clear();
    }
    game.ships.erase(std::remove_if(game.ships.begin(), game.ships.end(),
                                    [](const ta::ShipRecord& ship) { return ship.name != "Taube"; }),
                     game.ships.end());
    game.traders.clear();
    game.missions.clear();
    for (ta::PlayerRecord& player : game.players) player.mission = 255;
    // The reset has to come before flag_165 is set, or it would wipe the flag. It also drops the
    // cities and every other state list.
    game.state = ta::GameState{};
    game.state.flag_165 = 1;
    game.header.mission_number = 0;
    return game;
}

Bytes tutorial_scenario() {
    return game_bytes(tutorial_game(), true);
}

}  // namespace halvwrite
