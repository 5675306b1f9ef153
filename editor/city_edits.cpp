/*
 * Turns requests about a city's land, name, stock, trade list and owner into operations that can
 * be applied and reverted later. The request is checked against the const world first, and a
 * refused one answers an error without a world having been copied. Land changes take their own
 * path: walk_tiles picks the tiles whose claim changes, and a ClaimEdit keeps before and after
 * values for those alone. The other edits copy the world, change the city in the copy and wrap the
 * copy in a WorldEdit. The world passed in stays as it was until the operation is applied.
 */
#include "editor/city_edits.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "assets/building_table.h"
#include "editor/terrain_pieces.h"
#include "sim/construction/demolition.h"
#include "sim/fleet/trade_settings.h"
#include "sim/logistics/logistics.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using sim::FactionBehaviour;

namespace {

// A city byte holds 255 for none, and the coverage masks know cities below 32.
constexpr std::uint8_t kClaimableCities = 32;
// The one kind that is not terrain and yet gives its tile up when land is released; see
// released().
constexpr std::int32_t kRuinKind = 12;
constexpr std::size_t kCityNameLimit = 40;

// The island is shown counted from 1 and the city by its stored number: island index 0, city 3
// reads "no city 3 on island 1".
Error no_city(std::uint16_t island, std::uint8_t city) {
    return Error{ErrorKind::not_found, "no city " + std::to_string(city) + " on island " +
                                           std::to_string(std::uint32_t{island} + 1)};
}

Error no_trade_good(std::uint8_t ware) {
    return Error{ErrorKind::damaged, "ware " + std::to_string(ware) + " is no trade good"};
}

Error unsupported(const char* text) {
    return Error{ErrorKind::unsupported, text};
}

// Takes the world by value so that callers can move their finished copy in. The explicit
// unique_ptr<Operation> gives the Result its exact value type.
CityEdit city_edit(sim::World world, const char* kind) {
    return std::unique_ptr<Operation>(std::make_unique<WorldEdit>(std::move(world), kind));
}

// The width is widened before the multiplication, so the product is formed in size_t. Claims,
// coverage and the handled flags are all indexed against this count, row by row.
std::size_t tile_count(const sim::IslandMap& map) {
    return static_cast<std::size_t>(map.width) * map.height;
}

// --- claims --------------------------------------------------------------------

// The piece on a tile the brush may claim: a known piece above the water.
const assets::BuildingType* claimable_piece(const assets::BuildingTable& buildings,
                                            const sim::MapCell& cell) {
    // Empty cells are sorted out before the graphic is looked up. A null answer makes walk_tiles
    // skip the tile, both when claiming and when erasing.
    if (cell.graphic == sim::MapCell::kEmpty) return nullptr;
    const assets::BuildingType* type = sim::type_of_graphic(buildings, cell.graphic);
    // Level 0 is what counts as water here, so sea tiles inside a stroke drop out without refusing
    // the rest of it.
    if (type == nullptr || terrain_level(*type) == 0) return nullptr;
    return type;
}

// What one brush stroke needs for each of its tiles. The references point into the caller's world
// and table, so a step must not outlive the claim_land call that built it.
struct ClaimStep {
    const assets::BuildingTable& buildings;
    const sim::WorldIsland& island;
    const sim::City& city;
    std::vector<std::uint32_t> coverage;  // erasing only
};

// Answers nothing for a tile whose cell belongs to another city, or that this city claims already.
// A claim of another city on a cell that is free or this city's own is taken over; the old claim
// goes into the change so that a revert brings it back.
std::optional<ClaimEdit::Change> claimed(const ClaimStep& step, std::uint32_t x, std::uint32_t y,
                                         std::uint8_t claim, const sim::MapCell& cell) {
    if ((cell.city != sim::kNoCity && cell.city != step.city.number) || claim == step.city.number) {
        return std::nullopt;
    }
    // Filled by position: claim, city and owner, each before and then after. All six are bytes, so
    // a swapped pair would still compile and would corrupt undo.
    return ClaimEdit::Change{static_cast<std::uint16_t>(x),
                             static_cast<std::uint16_t>(y),
                             claim,
                             step.city.number,
                             cell.city,
                             step.city.number,
                             cell.owner,
                             step.city.owner};
}

// Released land stays the city's where one of its buildings still covers
// it, and under anything that is neither terrain nor a ruin.
std::optional<ClaimEdit::Change> released(const ClaimStep& step, std::uint32_t x, std::uint32_t y,
                                          std::uint8_t claim, const sim::MapCell& cell,
                                          const assets::BuildingType& piece) {
    // Only this city's own claims are released, so erasing across a border leaves the neighbour's
    // land alone.
    if (claim != step.city.number) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(y) * step.island.map.width + x;
    // Each coverage entry is a bit mask with one bit per city number. For city 3 the entry 0b1000
    // shifted right by 3 gives 1, so the tile is covered. The shift is defined only for numbers
    // below 32, which claim_land checks beforehand.
    const bool covered = (step.coverage[index] >> step.city.number & 1) != 0;
    const bool keeps = covered || (!is_terrain(step.buildings, piece) && piece.kind != kRuinKind);
    // The claim goes in either case; only the cell's city and owner may stay. A tile under a
    // standing house thus loses its claim but still belongs to the city.
    return ClaimEdit::Change{static_cast<std::uint16_t>(x),
                             static_cast<std::uint16_t>(y),
                             claim,
                             sim::kNoCity,
                             cell.city,
                             keeps ? cell.city : sim::kNoCity,
                             cell.owner,
                             keeps ? cell.owner : sim::kNoPlayer};
}

// Reads the unchanged world for every tile, so the result does not depend on the order of the
// tiles. Changes come out in the order of the stroke, and an empty list means that nothing would
// change.
std::vector<ClaimEdit::Change> walk_tiles(const ClaimStep& step,
                                          const std::vector<std::pair<std::uint32_t, std::uint32_t>>& tiles,
                                          bool erase) {
    const sim::IslandMap& map = step.island.map;
    // The same rule as in ClaimEdit::write: a claim list that does not match the map's size is
    // read as no claims, which also keeps the index below within the list.
    const bool has_claims = step.island.claims.size() == tile_count(map);
    std::vector<bool> handled(tile_count(map), false);
    std::vector<ClaimEdit::Change> changes;
    for (const auto& [x, y] : tiles) {
        // A brush reaching over the island's edge is cut off here. Without the test on x, a tile
        // past the right edge would be taken for one in the next row.
        if (x >= map.width || y >= map.height) continue;
        // Row by row: on a map 50 wide, tile (3, 2) has index 2 * 50 + 3 = 103.
        const std::size_t index = static_cast<std::size_t>(y) * map.width + x;
        if (handled[index]) continue;
        // A stroke may name a tile more than once. As the world does not change during the walk,
        // each repeat would otherwise record the same change again.
        handled[index] = true;
        const sim::MapCell& cell = map.cell(x, y);
        const assets::BuildingType* piece = claimable_piece(step.buildings, cell);
        if (piece == nullptr) continue;
        const std::uint8_t claim = has_claims ? step.island.claims[index] : sim::kNoCity;
        const std::optional<ClaimEdit::Change> change =
            erase ? released(step, x, y, claim, cell, *piece) : claimed(step, x, y, claim, cell);
        if (change) changes.push_back(*change);
    }
    return changes;
}

}  // namespace

ClaimEdit::ClaimEdit(std::uint16_t island, std::vector<Change> changes)
    : island_(island), changes_(std::move(changes)) {}

ClaimEdit::~ClaimEdit() = default;

void ClaimEdit::apply(sim::World& world) {
    write(world, true);
}

void ClaimEdit::revert(sim::World& world) {
    write(world, false);
}

// Counts the capacity rather than the size, since the vector's spare room is held as well.
std::uint64_t ClaimEdit::memory() const {
    return sizeof(*this) + sizeof(Change) * static_cast<std::uint64_t>(changes_.capacity());
}

// Shared by apply and revert. It writes stored values instead of working them out again, so
// applying and reverting bring back exactly what was recorded, provided that the operations are
// run in history order.
void ClaimEdit::write(sim::World& world, bool after) const {
    if (island_ >= world.islands.size()) return;
    sim::WorldIsland& island = world.islands[island_];
    sim::IslandMap& map = island.map;
    const std::size_t tiles = tile_count(map);
    // A list of any other size counts as no claims at all.
    if (island.claims.size() != tiles) island.claims.assign(tiles, sim::kNoCity);
    for (const Change& change : changes_) {
        if (change.x >= map.width || change.y >= map.height) continue;
        island.claims[static_cast<std::size_t>(change.y) * map.width + change.x] =
            after ? change.claim_after : change.claim_before;
        map.set_owner(change.x, change.y, after ? change.owner_after : change.owner_before,
                      after ? change.city_after : change.city_before);
    }
    // A list without a single claim is stored as an empty one. Reverting the first stroke on an
    // island that had no list therefore restores the empty list, not one full of "none" entries.
    if (std::all_of(island.claims.begin(), island.claims.end(),
                    [](std::uint8_t claim) { return claim == sim::kNoCity; })) {
        island.claims.clear();
    }
}

CityEdit claim_land(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                    std::uint8_t city, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& tiles,
                    bool erase) {
    const sim::City* found = world.city(island, city);
    // The bound on the city number protects the shift in released(), and the bound on the island
    // protects the indexing just below.
    if (found == nullptr || city >= kClaimableCities || island >= world.islands.size()) {
        return no_city(island, city);
    }
    ClaimStep step{buildings, world.islands[island], *found, {}};
    // Coverage is worked out only for erasing, the one case that reads it; when claiming, the
    // vector stays empty and must not be indexed.
    if (erase) step.coverage = sim::building_coverage(world, buildings, island);
    std::vector<ClaimEdit::Change> changes = walk_tiles(step, tiles, erase);
    if (changes.empty()) return unsupported("no tile changes");
    return std::unique_ptr<Operation>(std::make_unique<ClaimEdit>(island, std::move(changes)));
}

// --- names and goods -------------------------------------------------------------

CityEdit rename_city(const sim::World& world, std::uint16_t island, std::uint8_t city,
                     std::string_view name) {
    if (world.city(island, city) == nullptr) return no_city(island, city);
    if (!sim::valid_name(name, kCityNameLimit)) return Error{ErrorKind::damaged, "a city cannot be named so"};
    // Copied only after both checks. The city is then looked up again in the copy, because the
    // pointer from the first lookup leads into the const original.
    sim::World copy = world;
    copy.city(island, city)->name = std::string(name);
    return city_edit(std::move(copy), "city_rename");
}

std::uint32_t city_room(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                        std::uint8_t city) {
    const std::map<std::uint32_t, std::uint32_t> rooms = sim::city_capacities(world, buildings);
    // The key holds the island above the low eight bits and the city within them: island 3, city 2
    // gives 3 * 256 + 2 = 770. The shift binds tighter than the bitwise or.
    const auto found = rooms.find(std::uint32_t{island} << 8 | city);
    return found == rooms.end() ? 0 : found->second;
}

CityEdit set_city_goods(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                        std::uint8_t city, std::uint8_t ware, std::uint32_t amount) {
    if (world.city(island, city) == nullptr) return no_city(island, city);
    if (!world.goods.is_trade(ware)) return no_trade_good(ware);
    const std::uint32_t room = city_room(world, buildings, island, city);
    sim::World copy = world;
    sim::City& changed = *copy.city(island, city);
    // Has to come before the indexed write to the stock, which does no bounds check of its own.
    changed.ensure_ware(ware);
    // An amount above the room is lowered, not refused: 500 asked for with room for 300 stores
    // 300. A city without room ends up with 0.
    changed.stock[ware] = std::min(amount, room);
    return city_edit(std::move(copy), "city_goods");
}

// --- trade -----------------------------------------------------------------------

CityEdit set_city_trade(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                        std::uint8_t city, const sim::TradeSetting& setting) {
    const sim::City* found = world.city(island, city);
    if (found == nullptr) return no_city(island, city);
    const std::uint32_t room = city_room(world, buildings, island, city);
    if (room == 0) return no_city(island, city);
    if (!world.goods.is_trade(setting.ware)) return no_trade_good(setting.ware);
    // The setting is const, so the cap goes into a copy. Only an amount that is present is
    // lowered, for example 80 to 50 when the room is 50; an absent one stays absent.
    sim::TradeSetting capped = setting;
    if (capped.amount && *capped.amount > room) capped.amount = room;
    // Tried on the city alone: the world is copied only for a change.
    sim::City trial = *found;
    if (!sim::apply_trade_setting(world, buildings, trial, capped, room)) {
        return unsupported("the Kontor trades in no more wares");
    }
    // Compares the whole trade lists after the trial, so a setting that alters nothing leaves no
    // empty step in the undo history.
    if (trial.trade == found->trade) return unsupported("the trade is so already");
    sim::World copy = world;
    copy.city(island, city)->trade = std::move(trial.trade);
    return city_edit(std::move(copy), "city_trade");
}

namespace {

// Shared by the reset and the change of owner. A city whose island index is out of range keeps its
// trade list as it is.
void native_offer(const sim::World& world, sim::City& city) {
    if (city.island < world.islands.size()) {
        sim::native_village_offer(world, world.islands[city.island], city);
    }
}

}  // namespace

CityEdit reset_city_trade(const sim::World& world, std::uint16_t island, std::uint8_t city) {
    const sim::City* found = world.city(island, city);
    if (found == nullptr) return no_city(island, city);
    sim::World copy = world;
    sim::City& changed = *copy.city(island, city);
    // The owner's behaviour decides, not the city itself: the same city is reset differently once
    // it has passed to or from the natives.
    if (world.acts_as(found->owner, FactionBehaviour::natives)) {
        native_offer(world, changed);
    } else {
        for (sim::City::Trade& entry : changed.trade) {
            entry.sell = 0;
            entry.buy = 0;
        }
    }
    return city_edit(std::move(copy), "city_trade");
}

// --- owners ----------------------------------------------------------------------

namespace {

// Indexes the players without a check, so the caller has to test the slot first, as owner_refusal
// does.
bool may_take_cities(const sim::World& world, std::uint8_t player) {
    const sim::PlayerKind kind = world.players[player].kind;
    return kind == sim::PlayerKind::human || kind == sim::PlayerKind::computer ||
           world.acts_as(player, FactionBehaviour::pirates) ||
           world.acts_as(player, FactionBehaviour::natives);
}

// Answers the first reason against the change, or nothing when it may go ahead. The slot is tested
// first because the later checks rely on it.
std::optional<Error> owner_refusal(const sim::World& world, const sim::City& city, std::uint8_t player) {
    if (player >= world.players.size()) {
        return Error{ErrorKind::not_found, "no player " + std::to_string(player)};
    }
    if (!may_take_cities(world, player)) {
        return unsupported("only a human, a computer, the natives or the pirates take a city");
    }
    if (world.acts_as(city.owner, FactionBehaviour::neutral)) {
        return unsupported("the neutral buildings go over only to soldiers");
    }
    if (city.owner == player) return unsupported("the city is the player's already");
    // The city itself cannot match here, since the check above has already ruled out that the
    // player owns it. A hit is therefore another city of the player's on the same island.
    for (const sim::City& other : world.cities) {
        if (other.island == city.island && other.owner == player) {
            return unsupported("the player has a city on the island already");
        }
    }
    return std::nullopt;
}

// Finds the land by the city number in the cells and writes the same number back, so only the
// owner changes. The island's claims name cities, not players, and need no update.
void hand_over_cells(sim::World& world, std::uint16_t island, std::uint8_t city, std::uint8_t player) {
    if (island >= world.islands.size()) return;
    sim::IslandMap& map = world.islands[island].map;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            if (map.cell(x, y).city == city) map.set_owner(x, y, player, city);
        }
    }
}

// A village trades by barter and a town by prices: passing between the
// natives and anyone else starts the list afresh.
void hand_over_trade(const sim::World& world, sim::City& city, bool was_native, bool is_native) {
    if (is_native && !was_native) {
        native_offer(world, city);
    } else if (was_native && !is_native) {
        // Every entry goes back to its defaults, prices and amounts included, while the list keeps
        // its length. reset_city_trade is milder and clears only the two trading modes.
        for (sim::City::Trade& entry : city.trade) entry = sim::City::Trade{};
    }
}

// Keeps figures gathered under the old owner from being read as the new owner's.
void clear_statistics(sim::City& city) {
    city.ledger.wares.clear();
    city.ledger.minutes = 0;
    city.history = sim::CityHistory{};
}

}  // namespace

CityEdit change_city_owner(const sim::World& world, std::uint16_t island, std::uint8_t city,
                           std::uint8_t player) {
    const sim::City* found = world.city(island, city);
    if (found == nullptr) return no_city(island, city);
    if (std::optional<Error> refusal = owner_refusal(world, *found, player)) return std::move(*refusal);
    // Both flags are taken before anything changes: found still shows the old owner, and
    // hand_over_trade acts only when exactly one of the two is true.
    const bool was_native = world.acts_as(found->owner, FactionBehaviour::natives);
    const bool is_native = world.acts_as(player, FactionBehaviour::natives);
    sim::World copy = world;
    hand_over_cells(copy, island, city, player);
    sim::City& changed = *copy.city(island, city);
    // Set before the trade list is handed over, so a native offer is made for a city that already
    // bears its new owner.
    changed.owner = player;
    hand_over_trade(world, changed, was_native, is_native);
    clear_statistics(changed);
    return city_edit(std::move(copy), "city_owner");
}

}  // namespace tavro::editor
