// The players' check, which decides who wins and who is out; the cheat
// order; and the hooks through which the scripts act on the game.
#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/construction/destruction.h"
#include "sim/disasters/eruption.h"
#include "sim/outcome/mission.h"
#include "sim/outcome/mission_check.h"
#include "sim/outcome/victory.h"
#include "sim/paths/land_map.h"
#include "sim/simulation.h"
#include "sim/towns/upkeep.h"
#include "sim/world/building_at.h"
#include "sim/world/faction.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint16_t kSoloMessage = 84;
constexpr std::uint16_t kSeveralMessage = 107;
constexpr std::uint64_t kMinuteMs = 60000;
// Counted in checks in a row, since check_player sets the counters back to 0 as soon as the player
// recovers.
constexpr std::uint8_t kRoundsToDefeat = 40;
// Gold of exactly -1000 is still solvent.
constexpr std::int32_t kBankruptBelow = -1000;
constexpr std::uint32_t kPiratesMayFall = 0x20;
constexpr std::uint32_t kArchBit = 1u << 12;
constexpr std::uint64_t kArchResidents = 200;
// An index into a city's residents, counted from 0.
constexpr std::size_t kUpperClasses = 2;  // the third class and every one above it

constexpr std::uint8_t kCheatsByCode = 0;
constexpr std::uint8_t kCheatsAlways = 1;
constexpr std::uint8_t kCheatsOff = 2;
// States of a player's cheat_switch, which matters under kCheatsByCode. Plain on works in a solo
// game; lasting works in multiplayer too.
constexpr std::uint8_t kSwitchOff = 0;
constexpr std::uint8_t kSwitchOn = 1;
constexpr std::uint8_t kSwitchLasting = 2;
constexpr std::uint32_t kLastingCode = 947;
constexpr std::uint32_t kToggleCode = 9573;
constexpr std::uint8_t kCheatCode = 0;
constexpr std::uint8_t kCheatMoney = 1;
constexpr std::uint8_t kCheatGoods = 2;
constexpr std::uint8_t kCheatCannon = 3;
constexpr std::uint8_t kCheatEruption = 4;
constexpr std::int64_t kCheatGold = 500;
constexpr std::uint32_t kCheatAmount = 160;

constexpr std::int32_t kKindForest = 10;
constexpr std::int32_t kKindGround = 11;
constexpr std::uint8_t kTreatyInForce = 3;
constexpr std::uint8_t kTreatyNone = 0;
// Keeps mission indexes at 254 or lower, so that they fit the byte a player stores.
constexpr std::size_t kMissionIndexes = 255;

// Stops at 65535 instead of wrapping to 0, which would wipe out a conqueror's count.
std::uint16_t add_clamped(std::uint16_t v) {
    return v == std::numeric_limits<std::uint16_t>::max() ? v : static_cast<std::uint16_t>(v + 1);
}

bool is_person(const World& world, std::uint8_t player) {
    return player < world.players.size() && world.players[player].kind == PlayerKind::human;
}

}  // namespace

// --- the players' check ---------------------------------------------------------

std::uint16_t Simulation::victory_message() const {
    return multiplayer() ? kSeveralMessage : kSoloMessage;
}

// Gives 0 when the player has no mission.
std::uint16_t Simulation::mission_message(std::uint8_t player) const {
    if (player >= world.players.size() || world.players[player].mission >= world.missions.size()) return 0;
    return world.missions[world.players[player].mission].message;
}

// Runs one round of checks and does nothing once the game has an outcome. The time limit is judged
// first. If it names no winner, the round goes on as usual and the limit is asked again next time.
void Simulation::players_tick() {
    if (world.outcome) return;
    const std::uint16_t message = victory_message();
    const VictoryConditions& conditions = rules.victory;
    // Widened to 64 bits so the product with kMinuteMs cannot overflow: 90 minutes become
    // 5,400,000 ms.
    const std::uint64_t minutes = static_cast<std::uint32_t>(conditions.minutes);
    if (minutes != 0 && clock_ms >= minutes * kMinuteMs) {
        const std::uint8_t w = time_limit_winner(world, buildings, conditions);
        if (w != kNoPlayer) {
            if (w < world.players.size()) {
                world.players[w].won = 1;
                game_events.push({GameEvent::Kind::won, w, kNoPlayer, GameEvent::Reason::none, message});
            }
            world.outcome = World::Outcome{clock_ms, w};
            game_events.push({GameEvent::Kind::game_over, w, kNoPlayer, GameEvent::Reason::none, message});
            return;
        }
    }
    // No check of the round changes workers, running costs or upkeep, so
    // every player's check reads them from one pass over the World.
    town_figures(world, buildings, *figures, town_scratch_);
    // Seats are checked in order, and a defeat shows at once to the seats after it. If seat 3
    // falls to seat 1, seat 1's victories rise now but are tested in the next round, while seat 4
    // already sees seat 3 defeated.
    for (std::size_t i = 0; i < world.players.size() && i < World::kMaxSeats; ++i) {
        if (world.players[i].state != PlayerState::active) continue;
        // False means the game has just ended, so the remaining seats get no check and their trade
        // sums no decay.
        if (!check_player(static_cast<std::uint8_t>(i), message)) return;
    }
}

// Returns false when this player's win has ended the game. Winning is tested before losing, so a
// player whose mission is both accomplished and lost in the same check wins. Needs town_scratch_
// filled by town_figures beforehand, as players_tick does.
bool Simulation::check_player(std::uint8_t i, std::uint16_t message) {
    Player& p = world.players[i];
    // Both trade sums decay by 1/180 every check.
    const auto decay = [](std::int64_t sum) {
        // The product is taken in 128 bits because a large sum times 179 may not fit in 64. The
        // division drops the fraction, so small sums do reach zero: 180 becomes 179, 100 becomes
        // 99 and 1 becomes 0.
        return static_cast<std::int64_t>(static_cast<__int128>(sum) * 179 / 180);
    };
    p.sales = decay(p.sales);
    p.purchases = decay(p.purchases);
    // Comes after the decay, so a trade balance goal is judged on the decayed sums.
    const std::uint64_t mission = check_mission(world, buildings, town_scratch_, i, mission_scratch_);
    if ((mission & kMissionAccomplished) != 0) {
        accomplish(i, mission_message(i), true);
        return false;
    }
    // With no victory condition required, the mission is the one way to win here.
    if (victory_required(rules.victory) != 0 &&
        check_victory(world, buildings, town_scratch_, rules.victory, i).second) {
        accomplish(i, message, true);
        return false;
    }
    // One ship is enough to stay in the game, as a new city could still be founded from it.
    const bool landless = !owns_city(world, i) && !owns_ship(world, i);
    switch (p.kind) {
        case PlayerKind::human:
            // A lost mission defeats human players alone; for a computer player the flag has no
            // effect.
            if ((mission & kMissionLost) != 0) {
                defeat(i, GameEvent::Reason::mission_failed, true);
            } else if (landless) {
                // A solo player is out at the first landless check, and the counter is not
                // touched. In multiplayer the player falls at the 40th landless check in a row.
                // The bankruptcy count stands still meanwhile.
                if (!multiplayer() || ++p.empty_rounds >= kRoundsToDefeat) {
                    defeat(i, GameEvent::Reason::landless, true);
                }
            } else {
                p.empty_rounds = 0;
                // The balance is worked out just for players below the gold limit. A positive one
                // clears the count even in deep debt, so defeat takes 40 checks in a row with too
                // little gold and no surplus.
                if (p.gold >= kBankruptBelow || player_balance(world, buildings, town_scratch_, i) > 0) {
                    p.bankrupt_rounds = 0;
                } else if (++p.bankrupt_rounds >= kRoundsToDefeat) {
                    // No attacker is credited, since the debt and not a conquest ended this
                    // player.
                    defeat(i, GameEvent::Reason::bankrupt, false);
                }
            }
            break;
        case PlayerKind::computer:
            // In a tutorial, computer players stay active even with nothing left.
            if (landless && world.tutorial == 0) defeat(i, GameEvent::Reason::computer_landless, true);
            break;
        case PlayerKind::nobody:
            // Seats of kind nobody fall here only as pirates, and only while the World's flag
            // allows it.
            if (behaviour_of(world.factions, p.faction) == FactionBehaviour::pirates &&
                (world.flags & kPiratesMayFall) != 0 && landless) {
                defeat(i, GameEvent::Reason::computer_landless, true);
            }
            break;
    }
    return true;
}

// Ends the game in favour of `player`. With check_others, other active players who meet their own
// mission or the victory conditions at this moment are marked as winners too, each with the
// fitting message. The outcome still names the first player alone, and the game_over event follows
// the won events.
void Simulation::accomplish(std::uint8_t player, std::uint16_t message, bool check_others) {
    if (player < world.players.size()) {
        world.players[player].won = 1;
        game_events.push({GameEvent::Kind::won, player, kNoPlayer, GameEvent::Reason::none, message});
    }
    if (check_others) {
        const bool conditions = victory_required(rules.victory) != 0;
        // Gathered again because the one-argument form comes here without having filled the
        // figures itself.
        town_figures(world, buildings, *figures, town_scratch_);
        for (std::size_t j = 0; j < world.players.size() && j < World::kMaxSeats; ++j) {
            const auto other = static_cast<std::uint8_t>(j);
            if (other == player || world.players[j].state != PlayerState::active) continue;
            std::optional<std::uint16_t> won;
            if ((check_mission(world, buildings, town_scratch_, other, mission_scratch_) &
                 kMissionAccomplished) != 0) {
                won = mission_message(other);
            } else if (conditions &&
                       check_victory(world, buildings, town_scratch_, rules.victory, other).second) {
                won = message;
            }
            if (won) {
                world.players[j].won = 1;
                game_events.push({GameEvent::Kind::won, other, kNoPlayer, GameEvent::Reason::none, *won});
            }
        }
    }
    world.outcome = World::Outcome{clock_ms, player};
    game_events.push({GameEvent::Kind::game_over, player, kNoPlayer, GameEvent::Reason::none, message});
}

// Wins with the message of the player's own mission, which is 0 without one.
void Simulation::accomplish(std::uint8_t player) {
    accomplish(player, mission_message(player), true);
}

// Expects a player who is still active, as players_tick and script_defeat make sure. It does not
// look at the state itself, so a second call would push another event and could credit the
// conqueror twice.
void Simulation::defeat(std::uint8_t player, GameEvent::Reason reason, bool credit_attacker) {
    if (player >= world.players.size()) return;
    world.players[player].state = PlayerState::defeated;
    std::uint8_t by = kNoPlayer;
    if (credit_attacker && player < world.diplomacy.last_attacker.size()) {
        by = world.diplomacy.last_attacker[player];
    }
    // Nobody gains from a defeat when the last attacker is the player itself or no valid seat, or
    // when natives fall.
    if (by == player || by >= world.players.size() ||
        behaviour_of(world.factions, world.players[player].faction) == FactionBehaviour::natives) {
        by = kNoPlayer;
    }
    game_events.push({GameEvent::Kind::defeated, player, by, reason, 0});
    if (by != kNoPlayer) credit_conqueror(by, player);
}

// Rewards the conqueror. The victories counted here are what the mission goal of bit 9 compares.
// If the conqueror's largest city has at least 200 residents of the third class or above, the arch
// is unlocked; otherwise group13_count rises instead. `by` must be a valid seat.
void Simulation::credit_conqueror(std::uint8_t by, std::uint8_t defeated) {
    Player& conqueror = world.players[by];
    conqueror.group13_limit = add_clamped(conqueror.group13_limit);
    conqueror.victories = add_clamped(conqueror.victories);
    const std::optional<std::size_t> largest = largest_city(by);
    if (largest && residents_from(world.cities[*largest], kUpperClasses) >= kArchResidents) {
        conqueror.unlocked[0] |= kArchBit;
        game_events.push({GameEvent::Kind::arch_allowed, by, defeated, GameEvent::Reason::none, 0});
    } else {
        conqueror.group13_count = add_clamped(conqueror.group13_count);
    }
}

// Works out each city's workers itself, so it does not depend on town_scratch_. On a tie the
// earlier city stays.
std::optional<std::size_t> Simulation::largest_city(std::uint8_t player) const {
    std::optional<std::size_t> best;
    std::uint32_t most = 0;
    for (std::size_t c = 0; c < world.cities.size(); ++c) {
        const City& city = world.cities[c];
        if (city.owner != player) continue;
        const std::uint32_t e = city_einwohner(city, city_workers(world, buildings, city));
        // Without the test of best, a player whose cities are all empty would seem to have none.
        if (!best || e > most) {
            best = c;
            most = e;
        }
    }
    return best;
}

std::uint64_t Simulation::upper_inhabitants_of_largest_city(std::uint8_t player) const {
    const std::optional<std::size_t> largest = largest_city(player);
    if (!largest || world.cities[*largest].residents.size() <= kUpperClasses) return 0;
    return residents_from(world.cities[*largest], kUpperClasses);
}

// --- cheats ---------------------------------------------------------------------

bool Simulation::cheats_allowed(std::uint8_t player) const {
    // Rules out computer and defeated players before the cheat rules are looked at, even when
    // cheats are always on.
    if (!is_person(world, player) || world.players[player].state != PlayerState::active) return false;
    switch (rules.cheats) {
        case kCheatsAlways:
            return true;
        case kCheatsByCode: {
            const std::uint8_t on = world.players[player].cheat_switch();
            return on == kSwitchLasting || (on == kSwitchOn && !multiplayer());
        }
        default:
            return false;
    }
}

// Carries out one cheat order and tells whether it had an effect. Codes set the player's switch,
// an eruption goes by its cell alone, and the others act on a target: the ship if the order names
// one, otherwise the city at the cell.
bool Simulation::cheat(const CheatOrder& order) {
    if (!is_person(world, order.player) || world.players[order.player].state != PlayerState::active ||
        rules.cheats == kCheatsOff) {
        return false;
    }
    std::uint8_t& on = world.players[order.player].cheat_switch();
    // Handled before cheats_allowed is asked, because under kCheatsByCode that answer depends on
    // the switch a code sets. Asking first would keep it off forever.
    if (order.kind == kCheatCode) {
        if (order.code == kLastingCode) {
            on = kSwitchLasting;
        } else if (order.code == kToggleCode) {
            // Anything but off turns off, so this code also ends the lasting state.
            on = on == kSwitchOff ? kSwitchOn : kSwitchOff;
        } else {
            return false;
        }
        return true;
    }
    if (order.kind > kCheatEruption || !cheats_allowed(order.player)) return false;
    if (order.kind == kCheatEruption) return cheat_eruption(order);
    Ship* ship = nullptr;
    City* city = nullptr;
    if (order.ship) {
        ship = world.ship(*order.ship);
        if (ship == nullptr || ship->sunk || ship->figure == Ship::kTradeCart) return false;
    } else {
        if (order.cell_x >= world.width || order.cell_y >= world.height) return false;
        const World::Cell& cell = world.cell(order.cell_x, order.cell_y);
        // A cell on no island, or on land without a city, leaves city null. The cases below then
        // refuse the order.
        if (cell.island < world.islands.size()) {
            const IslandMap& map = world.islands[cell.island].map;
            if (cell.x < map.width && cell.y < map.height) {
                city = world.city(cell.island, map.cell(cell.x, cell.y).city);
            }
        }
    }
    switch (order.kind) {
        case kCheatMoney: {
            // The gold goes to the owner of the target, who need not be the player giving the
            // order.
            const std::uint8_t owner = ship != nullptr   ? ship->owner
                                       : city != nullptr ? city->owner
                                                         : kNoPlayer;
            if (owner >= world.players.size()) return false;
            add_gold(world.players[owner], kCheatGold);
            return true;
        }
        case kCheatGoods:
            return cheat_goods(order, ship, city);
        case kCheatCannon:
            return ship != nullptr && fleet.cheat_cannon(ship->id);
        default:
            return false;
    }
}

bool Simulation::cheat_goods(const CheatOrder& order, Ship* ship, City* city) {
    if (!world.goods.is_trade(order.ware)) return false;
    if (ship != nullptr) return fleet.cheat_cargo(ship->id, order.ware, kCheatAmount) != 0;
    // A city without a store (capacity 0) has no room.
    if (city == nullptr || city->owner >= world.players.size()) return false;
    // Done before the reference is taken, so that the entry exists and the reference points at the
    // final list.
    city->ensure_ware(order.ware);
    std::uint32_t& stock = city->stock[order.ware];
    if (stock >= city->capacity) return false;
    // Adds what fits, up to 160: with capacity 200 a stock of 150 gets 50, and a stock of 30 gets
    // the full 160.
    stock += std::min(kCheatAmount, city->capacity - stock);
    return true;
}

// Erupts the crater nearest to the cell on the cell's island; an island without craters refuses.
bool Simulation::cheat_eruption(const CheatOrder& order) {
    if (order.cell_x >= world.width || order.cell_y >= world.height) return false;
    const World::Cell& cell = world.cell(order.cell_x, order.cell_y);
    if (cell.island >= world.islands.size()) return false;
    const WorldIsland& island = world.islands[cell.island];
    const Crater* nearest = nullptr;
    std::int64_t best = 0;
    for (const Crater& crater : island.craters) {
        // Squared distances in 64 bits give the same order as real ones without a root or an
        // overflow. At equal distance the crater listed first is kept.
        const std::int64_t dx = std::int64_t{crater.x} - cell.x;
        const std::int64_t dy = std::int64_t{crater.y} - cell.y;
        const std::int64_t d = dx * dx + dy * dy;
        if (nearest == nullptr || d < best) {
            nearest = &crater;
            best = d;
        }
    }
    if (nearest == nullptr) return false;
    // Drawn after the last refusal, so a rejected order does not advance the random stream. The
    // mask limits the strength to 0 to 32767.
    const auto strength = static_cast<std::uint16_t>(world.random[5].next() & 0x7FFF);
    return erupt(world, {cell.island, nearest->x, nearest->y}, strength, true, &volcano_events.entries);
}

// --- the scripts' hooks ---------------------------------------------------------

bool Simulation::script_money(std::uint8_t player, std::int64_t amount) {
    if (player >= world.players.size()) return false;
    add_gold(world.players[player], amount);
    return true;
}

// Sets a peace or trade treaty in both directions, so the two relations agree afterwards. Returns
// false if both already hold the value; if just one differs, both are written and it counts as a
// change.
bool Simulation::script_treaty(std::uint8_t a, std::uint8_t b, bool peace, bool in_force) {
    if (a == b || a >= world.players.size() || b >= world.players.size()) return false;
    Relation& ab = world.diplomacy.relation(a, b);
    Relation& ba = world.diplomacy.relation(b, a);
    std::uint8_t& first = peace ? ab.peace : ab.trade;
    std::uint8_t& second = peace ? ba.peace : ba.trade;
    const std::uint8_t value = in_force ? kTreatyInForce : kTreatyNone;
    if (first == value && second == value) return false;
    first = value;
    second = value;
    return true;
}

// Destroys what stands on one tile of an island. Bare ground is refused.
bool Simulation::script_destroy(std::uint16_t island, std::int32_t x, std::int32_t y) {
    if (island >= world.islands.size() || x < 0 || y < 0) return false;
    // Clamped rather than cut to 16 bits: 65536 would otherwise turn into 0 and hit a tile at the
    // island's edge.
    const TilePos tile{static_cast<std::uint16_t>(std::min<std::int32_t>(x, 0xFFFF)),
                       static_cast<std::uint16_t>(std::min<std::int32_t>(y, 0xFFFF))};
    const std::optional<BuildingAt> found = building_at(world, buildings, island, tile);
    if (!found || found->type->kind == kKindGround) return false;
    const IslandMap& map = world.islands[island].map;
    const auto ux = static_cast<std::uint32_t>(x);
    // Forest is left out of this comparison, so it can be destroyed even where both layers agree.
    const auto uy = static_cast<std::uint32_t>(y);
    // Nothing stands above the ground where both layers hold the same piece.
    if (found->type->kind != kKindForest && map.cell(ux, uy) == map.ground_cell(ux, uy)) return false;
    // Remembers where the new events begin, so that handle works through those of this destruction
    // and not earlier ones.
    const std::uint64_t first = construction_events.entries.size();
    const bool done = destroy_building(world, buildings, island, found->origin, &construction_events.entries);
    handle(construction_events.entries, first);
    return done;
}

// Places one soldier on land and returns its id. The figure must be listed among the unit families
// and present in the table, and a building on the cell must be one that soldiers can walk on.
std::optional<std::uint32_t> Simulation::script_unit(std::uint8_t player, std::uint32_t figure,
                                                     std::int32_t x, std::int32_t y) {
    const auto& families = figures->unit_families;
    if (std::find(families.begin(), families.end(), figure) == families.end() ||
        figure >= figures->types.size() || !figures->types[figure].present ||
        player >= world.players.size() || x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= world.width ||
        static_cast<std::uint32_t>(y) >= world.height) {
        return std::nullopt;
    }
    const LandMap land(world, buildings);
    const std::uint16_t island = land.island_at(x, y);
    if (island == kNoIsland) return std::nullopt;
    if (const assets::BuildingType* type = land.building(x, y); type != nullptr && !soldiers_walk_on(*type)) {
        return std::nullopt;
    }
    Soldier soldier;
    soldier.owner = player;
    soldier.figure = static_cast<std::uint16_t>(figure);
    soldier.island = island;
    // A quarter of a cell in from the cell's corner, in fine units: cell 3 becomes three and a
    // quarter cells.
    soldier.x = static_cast<std::int32_t>(x * World::kFinePerCell + World::kFinePerCell / 4);
    soldier.y = static_cast<std::int32_t>(y * World::kFinePerCell + World::kFinePerCell / 4);
    // Read before the soldier is added, as the call may move the counter on.
    const std::uint32_t id = world.next_soldier_id;
    world.add_soldier(std::move(soldier));
    return id;
}

// Returns the amount really moved, negative for a removal. A result of 0 means there was nothing
// to take or no room, while nullopt means there is no such city or the ware is not traded.
std::optional<std::int64_t> Simulation::script_goods(std::uint16_t island, std::uint8_t number,
                                                     std::uint8_t ware, std::int64_t amount) {
    City* city = world.city(island, number);
    if (city == nullptr || !world.goods.is_trade(ware)) return std::nullopt;
    city->ensure_ware(ware);
    std::uint32_t& stock = city->stock[ware];
    // Reserved goods stay in the store. With stock 50, reserved 20 and amount -40, asked is 40 but
    // free is 30, so 30 go and -30 is returned.
    if (amount < 0) {
        const std::uint64_t free = stock > city->reserved[ware] ? stock - city->reserved[ware] : 0;
        // Asked as a positive number without negating the smallest i64.
        const std::uint64_t asked = static_cast<std::uint64_t>(-(amount + 1)) + 1;
        const auto removed = static_cast<std::uint32_t>(std::min(asked, free));
        stock -= removed;
        return -static_cast<std::int64_t>(removed);
    }
    // A store filled beyond its capacity has room 0; without the test the unsigned subtraction
    // would wrap to a huge number.
    const std::uint64_t room = city->capacity > stock ? city->capacity - stock : 0;
    const auto added = static_cast<std::uint32_t>(std::min(static_cast<std::uint64_t>(amount), room));
    stock += added;
    return added;
}

// Gives the player a mission, or takes it away when none is passed. Several players may hold the
// same mission index, so the new one must not overwrite a record another player uses.
bool Simulation::script_mission(std::uint8_t player, std::optional<Mission> mission) {
    if (player >= world.players.size()) return false;
    Player& p = world.players[player];
    if (p.kind != PlayerKind::human && p.kind != PlayerKind::computer) return false;
    if (!mission) {
        p.mission = kNoPlayer;
        return true;
    }
    // Without this bit mission_to_check would pass over a computer player's mission.
    if (p.kind == PlayerKind::computer) mission->goals |= kGoalComputers;
    const auto used_by_other = [&](std::size_t index) {
        for (std::size_t j = 0; j < world.players.size(); ++j) {
            if (j != player && world.players[j].mission == index) return true;
        }
        return false;
    };
    std::size_t index = 0;
    // Keeps the player's own record if nobody shares it, and otherwise looks for the first one no
    // player holds. With three missions, players 0 and 1 on index 0 and player 2 on index 1, a new
    // mission for player 0 goes to index 2. If every record is in use, the index ends at the
    // list's size and the mission is appended.
    if (p.mission < world.missions.size() && !used_by_other(p.mission)) {
        index = p.mission;
    } else {
        while (index < world.missions.size() && (used_by_other(index) || index == p.mission)) ++index;
    }
    // Checked before anything is stored, so on failure the player keeps the old mission.
    if (index >= kMissionIndexes) return false;
    if (index == world.missions.size()) {
        world.missions.push_back(std::move(*mission));
    } else {
        world.missions[index] = std::move(*mission);
    }
    p.mission = static_cast<std::uint8_t>(index);
    return true;
}

// Wins with the general victory message, not the mission's, and names no further winners, even if
// others have met their goals.
bool Simulation::script_win(std::uint8_t player) {
    if (world.outcome || !seated(player)) return false;
    accomplish(player, victory_message(), false);
    return true;
}

// Credits no conqueror, so a defeat by script adds to nobody's victories.
bool Simulation::script_defeat(std::uint8_t player) {
    if (world.outcome || player >= world.players.size() ||
        world.players[player].state != PlayerState::active) {
        return false;
    }
    defeat(player, GameEvent::Reason::by_script, false);
    return true;
}

}  // namespace tavro::sim
